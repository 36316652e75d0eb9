// Dates in order and in time, person labels and name suffixes, record
// addresses of database tags, and the shared Object-id read hook.

#include <objects/general/Date.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Name_std.hpp>
#include <objects/general/Person_id.hpp>
#include <objects/general/read_shared_object_id_hook.hpp>
#include <serial/objectinfo.hpp>
#include "../../seqloc/test/seqloc_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks what the general records do beyond holding data: dates are ordered, converted and
// written, person names become labels, database tags become web addresses, and a read hook lets
// equal Object-ids share one object. Most tests walk a table whose rows hold an input and the
// expected result, with small builders making the objects. The address tests take their sites from
// environment variables that last as long as the objects that set them. The hook tests write
// objects to binary text, read them back through a stream and compare addresses to prove sharing.
struct SDate { int year, month, day, hour, minute, second; const char* season; };

// Marks a part that s_Date leaves out. The year is not tested against it and is set in every case.
const int kUnset = -100;

// Calls a setter just for the parts that are given, so a part left out is truly unset and not a
// number. A null season is left out in the same way.
CRef<CDate> s_Date(const SDate& d)
{
    CRef<CDate> date(new CDate);
    CDate_std& s = date->SetStd();
    s.SetYear(d.year);
    if (d.month != kUnset) s.SetMonth(d.month);
    if (d.day != kUnset) s.SetDay(d.day);
    if (d.hour != kUnset) s.SetHour(d.hour);
    if (d.minute != kUnset) s.SetMinute(d.minute);
    if (d.second != kUnset) s.SetSecond(d.second);
    if (d.season) s.SetSeason(d.season);
    return date;
}

// The words go into the text variant as they stand. Nothing is parsed here, so "2001" made this
// way is not the structured year 2001.
CRef<CDate> s_Text(const char* text)
{
    CRef<CDate> date(new CDate);
    date->SetStr(text);
    return date;
}

/// Sets an environment variable for the life of the object.
class CSetting
{
public:
    CSetting(const std::string& name, const char* value) : m_Name(name)
    {
        // The name is changed to upper case before use, so a site such as taxon ends up in a
        // variable ending in TAXON. The member keeps that form because the destructor needs the
        // same name.
        NStr::ToUpper(m_Name);
        setenv(m_Name.c_str(), value, 1);
    }
    // The variable is removed, not put back to an earlier value.
    ~CSetting(void) { unsetenv(m_Name.c_str()); }

private:
    std::string m_Name;
};

} // namespace

// The largest part that differs decides: 2020-5 comes before 2020-6-1 because the months settle
// it, whatever the missing day. If one date lacks a part the other has, with nothing larger
// differing, the order is unknown, as for 2020 against 2020-5. Different seasons in the same month
// have no order either. Text dates are the same when the texts match exactly, and otherwise
// unknown, even if they differ just in case. Two unset dates are not called the same.
TEST(Date, Compare)
{
    const int U = kUnset;
    struct SCase { CRef<CDate> a; CRef<CDate> b; EDateOrder order; };
    const SCase cases[] = {
        { s_Date({ 2000, U, U, U, U, U, nullptr }), s_Date({ 2001, U, U, U, U, U, nullptr }),
          eDateOrder_Before },
        { s_Date({ 2001, 5, U, U, U, U, nullptr }), s_Date({ 2001, 5, U, U, U, U, "spring" }),
          eDateOrder_Unknown },
        { s_Date({ 2001, 5, U, U, U, U, "spring" }), s_Date({ 2001, 6, U, U, U, U, "spring" }),
          eDateOrder_Before },
        { s_Date({ 2001, 5, U, U, U, U, "spring" }), s_Date({ 2001, 5, U, U, U, U, "fall" }),
          eDateOrder_Unknown },
        { s_Date({ 2001, 2, 3, U, U, U, nullptr }), s_Date({ 2001, 2, 3, U, U, U, nullptr }),
          eDateOrder_Same },
        { s_Date({ 2020, U, U, U, U, U, nullptr }), s_Date({ 2020, 5, U, U, U, U, nullptr }),
          eDateOrder_Unknown },
        { s_Date({ 2020, 5, U, U, U, U, nullptr }), s_Date({ 2020, 6, 1, U, U, U, nullptr }),
          eDateOrder_Before },
        { s_Date({ 2020, 5, 1, 10, 30, 7, nullptr }), s_Date({ 2020, 5, 1, 10, 30, 5, nullptr }),
          eDateOrder_After },
        { s_Date({ 2020, 5, 1, 10, U, U, nullptr }), s_Date({ 2020, 5, 1, 10, 30, U, nullptr }),
          eDateOrder_Unknown },
        { s_Text("May 2001"), s_Text("May 2001"), eDateOrder_Same },
        { s_Text("May 2001"), s_Text("may 2001"), eDateOrder_Unknown },
        { s_Text("2001"), s_Date({ 2001, U, U, U, U, U, nullptr }), eDateOrder_Unknown },
        { CRef<CDate>(new CDate), CRef<CDate>(new CDate), eDateOrder_Unknown },
    };
    for (const SCase& c : cases) {
        std::string a, b;
        // The text serves to name the failing row. The groups drop missing parts together with
        // their separators, so May 2020 without a day reads 2020-5.
        c.a->GetDate(&a, "%Y%{-%M%}%{-%D%}%{ %S%}");
        EXPECT_EQ(c.order, c.a->Compare(*c.b)) << a;
    }
}

TEST(Date, TimeConversions)
{
    // The hour and the season are set beforehand to show which parts a conversion to day precision
    // leaves alone.
    CRef<CDate> date = s_Date({ 1999, kUnset, kUnset, 7, kUnset, kUnset, "winter" });
    CTime t(2024, 3, 5, 14, 15, 16);
    // Day precision writes the year, month and day. The old hour 7 and the winter season stay, so
    // the result mixes new and old parts.
    date->SetToTime(t, CDate_std::ePrecisionDay);
    std::string text;
    date->GetDate(&text, "%Y-%2M-%2D %h %S");
    EXPECT_EQ("2024-03-05 7 winter", text) << "the hour stays";
    date->SetToTime(t, CDate_std::ePrecisionSecond);
    text.clear();
    date->GetDate(&text, "%h:%2m:%2s");
    EXPECT_EQ("14:15:16", text);
    // The year is moved away from 2024 first. Otherwise a conversion that wrongly went ahead would
    // leave the same year and pass unnoticed.
    date->SetStd().SetYear(1);
    date->SetToTime(t, CDate_std::EPrecision(5));
    EXPECT_EQ(1, date->GetStd().GetYear()) << "an unknown precision changes nothing";

    // Parts a date lacks are filled with the start of the period: 1999 alone becomes the first of
    // January at midnight.
    CTime year = s_Date({ 1999, kUnset, kUnset, kUnset, kUnset, kUnset, nullptr })->AsCTime();
    EXPECT_EQ(1999, year.Year());
    EXPECT_EQ(1, year.Month());
    EXPECT_EQ(1, year.Day());
    // None of the three numbers can be negative, so a sum of zero means that each of them is zero.
    EXPECT_EQ(0, year.Hour() + year.Minute() + year.Second());
    CTime full = s_Date({ 2024, 3, 5, 14, 15, 16, nullptr })->AsCTime(CTime::eZoneUniversal);
    EXPECT_EQ(CTime::eZoneUniversal, full.GetTimeZone());
    EXPECT_EQ(16, full.Second());
    EXPECT_TRUE(CDate().AsCTime().IsEmpty());

    // a text date holds the time in the default format and reads it back
    CRef<CDate> as_text = s_Text("old");
    // A date that already holds text stays text. It is not turned into a structured date by the
    // conversion.
    as_text->SetToTime(t);
    EXPECT_EQ(t.AsString(), as_text->GetStr());
    CTime back = as_text->AsCTime();
    EXPECT_EQ(2024, back.Year());
    EXPECT_EQ(5, back.Day());
    CDate unset;
    // A date with nothing selected becomes a structured one, as the month read below shows.
    unset.SetToTime(t, CDate_std::ePrecisionDay);
    EXPECT_EQ(3, unset.GetStd().GetMonth());
}

TEST(Date, TripThroughEveryFormat)
{
    for (CRef<CDate> date : { s_Date({ 2024, 3, 5, 14, 15, 16, "spring" }), s_Text("5 May") }) {
        // The text form serves as the yardstick: after a trip through any of the formats, the
        // object is written in this form again and must give the same characters.
        const std::string text = seqloc_test::Write(*date, eSerial_AsnText);
        for (ESerialDataFormat f : { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml,
                                     eSerial_Json }) {
            CRef<CDate> back = seqloc_test::Read<CDate>(seqloc_test::Write(*date, f), f);
            EXPECT_EQ(text, seqloc_test::Write(*back, eSerial_AsnText)) << int(f);
            // The comparison is a second check beside the text. It also shows that no part was
            // lost, since a missing part would make the order unknown.
            EXPECT_EQ(eDateOrder_Same, back->Compare(*date));
        }
    }
}

/////////////////////////////////////////////////////////////////////////////
// Person ids and names

TEST(PersonId, Labels)
{
    // A null argument leaves the part unset, while an empty string sets it to nothing. The
    // difference shows in the table: Smith with empty initials and an empty suffix gives "Smith "
    // with a trailing blank and no comma.
    auto name = [](const char* last, const char* initials, const char* suffix,
                   const char* full) {
        CRef<CPerson_id> p(new CPerson_id);
        CName_std& n = p->SetName();
        n.SetLast(last);
        if (initials) n.SetInitials(initials);
        if (suffix) n.SetSuffix(suffix);
        if (full) n.SetFull(full);
        return p;
    };
    auto str = [](const char* text) {
        CRef<CPerson_id> p(new CPerson_id);
        p->SetStr(text);
        return p;
    };
    CRef<CPerson_id> ml(new CPerson_id), cons(new CPerson_id), tag(new CPerson_id);
    ml->SetMl("Doe,J,,");
    cons->SetConsortium("A, B and C");
    // A database tag has no label form, so it ends in the same fixed text as a person with nothing
    // selected.
    tag->SetDbtag().SetDb("x");
    struct SCase { CRef<CPerson_id> p; int type; const char* before; const char* label; };
    // Style 0 puts a comma between last name and initials, the other two a blank. Style 1 also
    // turns commas in plain and ml text into blanks, one for one, so "Doe, J" becomes "Doe  J"
    // with two blanks. When the last name is empty the full name is used, and without that the
    // label gets nothing, even if there are initials.
    const SCase cases[] = {
        { name("Smith", "J.R.", nullptr, nullptr), 0, "", "Smith,J.R." },
        { name("Smith", "J.R.", nullptr, nullptr), 2, "", "Smith J.R." },
        { name("Smith", "J.R.", nullptr, nullptr), 1, "A,B ", "A,B Smith J.R." },
        { name("Smith", "J.R.", "Jr.", nullptr), 0, "", "Smith,J.R. Jr." },
        { name("Smith", "", "", nullptr), 0, "", "Smith " },
        { name("", "J.", nullptr, "John Smith"), 0, "", "John Smith" },
        { name("", "J.", nullptr, nullptr), 0, "x", "x" },
        { str("Doe, J"), 1, "", "Doe  J" },
        { str("Doe, J"), 0, "", "Doe, J" },
        // the caller's text is not rewritten
        { str("Doe, J"), 1, "A,B", "A,BDoe  J" },
        { ml, 1, "", "Doe J  " },
        { cons, 2, "", "A, B and C" },
        { tag, 0, "", "Unsupported PersonID" },
        { CRef<CPerson_id>(new CPerson_id), 1, "", "Unsupported PersonID" },
    };
    for (const SCase& c : cases) {
        // The label starts with text of the caller's because GetLabel() adds to the end. Commas
        // already there must survive the styles that replace them.
        std::string label = c.before;
        c.p->GetLabel(&label, CPerson_id::ETypeLabel(c.type));
        EXPECT_EQ(c.label, label) << c.label;
    }
    // A null label is accepted. There is no result to compare, so the call has just to return.
    cases[0].p->GetLabel(nullptr, CPerson_id::eLastCommaInitials);
}

TEST(NameStd, Suffixes)
{
    const CName_std::TSuffixes& std_suffixes = CName_std::GetStandardSuffixes();
    EXPECT_EQ(12u, std_suffixes.size());
    // The set is sorted by character code, which puts digits before letters, so "2nd" comes first
    // and "VI" last.
    EXPECT_EQ("2nd", *std_suffixes.begin());
    EXPECT_EQ("VI", *std_suffixes.rbegin());
    EXPECT_EQ(1u, std_suffixes.count("Jr."));
    // "1st" is not a standard suffix, although FixSuffix() below does produce it from "1d.".
    EXPECT_EQ(0u, std_suffixes.count("1st"));
    // Equal addresses show that both calls return one shared set, so a caller may keep the
    // reference.
    EXPECT_EQ(&std_suffixes, &CName_std::GetStandardSuffixes());

    struct SFix { const char* in; const char* out; };
    // Blanks go, also those inside, and so do dots at the end; what is left is then matched
    // without regard to case. " j r " shrinks to "jr" and becomes "Jr.", and "Jr.." ends with a
    // single dot. A suffix that is not recognized, such as "Esq.", just loses its dot, and input
    // made of blanks or a dot ends up empty.
    const SFix fixes[] = {
        { " j r ", "Jr." }, { "3D", "3rd" }, { "III.", "III" }, { "1d.", "1st" },
        { "Esq.", "Esq" }, { "sr", "Sr." }, { "2d", "2nd" }, { "   ", "" }, { ".", "" },
        { "Jr..", "Jr." },
    };
    for (const SFix& f : fixes) {
        std::string s = f.in;
        CName_std::FixSuffix(s);
        EXPECT_EQ(f.out, s) << '"' << f.in << '"';
    }

    struct SExtract { const char* last; const char* suffix; bool moved; const char* new_last;
                      const char* new_suffix; };
    // A suffix is moved when it is the last word of the name, with or without its dot, and is
    // stored in the standard form. The match minds case and the very end of the text, so "Smith
    // jr" and "Smith Jr " stay as they are. "Smith V" stays too. A suffix already present blocks
    // the move, unless it consists of blanks.
    const SExtract extracts[] = {
        { "Smith Jr", nullptr, true, "Smith", "Jr." },
        { "Smith Jr.", nullptr, true, "Smith", "Jr." },
        { "van der Berg III", nullptr, true, "van der Berg", "III" },
        { "Smith Sr", nullptr, true, "Smith", "Sr." },
        { "Smith V", nullptr, false, "Smith V", nullptr },
        { "Smith Jr ", nullptr, false, "Smith Jr ", nullptr },
        { "Smith jr", nullptr, false, "Smith jr", nullptr },
        { "Smith", nullptr, false, "Smith", nullptr },
        { "Smith II", "III", false, "Smith II", "III" },
        { "Smith II", "  ", true, "Smith", "II" },
    };
    for (const SExtract& e : extracts) {
        CName_std n;
        n.SetLast(e.last);
        if (e.suffix) n.SetSuffix(e.suffix);
        EXPECT_EQ(e.moved, n.ExtractSuffixFromLastName()) << e.last;
        EXPECT_EQ(e.new_last, n.GetLast()) << e.last;
        // A null in the table means that the suffix must still be unset afterwards, which is
        // different from being set to an empty string.
        EXPECT_EQ(e.new_suffix != nullptr, n.IsSetSuffix()) << e.last;
        if (e.new_suffix) {
            EXPECT_EQ(e.new_suffix, n.GetSuffix()) << e.last;
        }
    }
}

/////////////////////////////////////////////////////////////////////////////
// Record addresses

namespace {

// The type of the second argument picks the variant, and that can change the address: for taxon,
// text becomes a search by name and a number a search by id.
CRef<CDbtag> s_Tag(const char* db, const char* tag)
{
    CRef<CDbtag> t(new CDbtag);
    t->SetDb(db);
    t->SetTag().SetStr(tag);
    return t;
}

// Fills the numeric variant, which some sites pad with zeros: 123 becomes GO:0000123 with seven
// digits and 00000123 with eight for NBRC.
CRef<CDbtag> s_Tag(const char* db, int tag)
{
    CRef<CDbtag> t(new CDbtag);
    t->SetDb(db);
    t->SetTag().SetId(tag);
    return t;
}

} // namespace

TEST(Dbtag, LooksLikeAccession)
{
    struct SCase { const char* tag; bool yes; int letters, digits, underscores; };
    // The counts leave out a leading "NZ_", a version after a dot and whatever follows a blank:
    // "NZ_ABCD12345678" has 4 letters, 8 digits and no underscore. A tag may be refused after
    // counting, like "AB12345" with its 2 letters and 5 digits. With an underscore the two letters
    // matter as well, so NM_ passes and QQ_ does not.
    const SCase cases[] = {
        { "AB123456", true, 2, 6, 0 },
        { "NZ_ABCD12345678", true, 4, 8, 0 },
        { "NM_123456", true, 2, 6, 1 },
        { "AP_123456", true, 2, 6, 1 },
        { "YP_12345678", true, 2, 8, 1 },
        { "QQ_123456", false, 2, 6, 1 },
        { "NA_123456", false, 2, 6, 1 },
        { "A12345.1", true, 1, 5, 0 },
        { "CAA12345 x", true, 3, 5, 0 },
        { "ABCDE1234567", true, 5, 7, 0 },
        { "AB12345", false, 2, 5, 0 },
        { "ABC", false, 3, 0, 0 },
        { "NM__123456", false, 2, 6, 2 },
        { "A12345-1", false, -1, -1, -1 },
        { "abc", false, -1, -1, -1 },
        { "AB1234567890123456", false, -1, -1, -1 },
        { "", false, -1, -1, -1 },
    };
    for (const SCase& c : cases) {
        // The counters start at -1 to show whether they were written at all. Tags refused early,
        // such as the empty one or "A12345-1", must leave them untouched.
        int letters = -1, digits = -1, underscores = -1;
        EXPECT_EQ(c.yes, CDbtag::x_LooksLikeAccession(c.tag, letters, digits, underscores))
            << c.tag;
        EXPECT_EQ(c.letters, letters) << c.tag;
        EXPECT_EQ(c.digits, digits) << c.tag;
        EXPECT_EQ(c.underscores, underscores) << c.tag;
    }
}

TEST(Dbtag, RecordAddressesFromSettings)
{
    // Setting names have an underscore where the tag's database name has a dash or a slash, so
    // SK-FST is looked up as SK_FST and IMGT/HLA as IMGT_HLA.
    const char* const kSites[] = {
        "GO", "taxon", "DDBJ", "SK_FST", "FLYBASE", "Fungorum", "HGNC", "HOMD", "H_InvDB",
        "NBRC", "IMGT_GENE_DB", "IMGT_HLA", "IRD", "MGI", "MaizeGDB", "REBASE", "RGD", "SRPDB",
        "Bemrast", "WormBase", "dictyBase", "miRBase", "niaEST", "ViPR", "Quorbel",
        "ISHAM_ITS", "VGNC", "EPDnew", "ATCC", "BEI", "ENSEMBL", "AFTOL",
    };
    // The settings are held by pointer because the vector moves its elements as it grows. A
    // CSetting copied in that way would remove its variable when the old copy was destroyed.
    std::vector<std::unique_ptr<CSetting>> settings;
    for (const char* site : kSites) {
        settings.emplace_back(new CSetting(std::string("VORN_CONFIG__DBTAGURL__") + site,
                                           "https://db.example"));
    }
    // For this site the path comes from a setting as well as the base. AFTOL has a base but no
    // path, and its row expects an empty address.
    settings.emplace_back(new CSetting("VORN_CONFIG__DBTAGURLPATH__ENSEMBL", "/id/"));

    const std::string B = "https://db.example";
    struct SCase { CRef<CDbtag> tag; std::string url; };
    // An address needs more than a setting: DDBJ has one and still gives nothing. Velbrin has none
    // of its own and gets the address of Quorbel. Several sites rewrite the tag first: "hgnc:5"
    // becomes HGNC:5, "IF12345" loses its letters, and "tax_123" turns into taxon=123. Reserved
    // characters are percent-encoded, so the blank and brackets in "12 [Bemrast ID]" become %20,
    // %5B and %5D.
    const SCase cases[] = {
        { s_Tag("GO", 123), B + "/amigo/term/GO:0000123" },
        { s_Tag("GO", "1234567"), B + "/amigo/term/GO:1234567" },
        { s_Tag("taxon", "Homo sapiens"), B + "/Taxonomy/Browser/darude.cgi?name=Homo%20sapiens" },
        { s_Tag("taxon", 9606), B + "/Taxonomy/Browser/darude.cgi?id=9606" },
        { s_Tag("DDBJ", "AB1"), "" },
        { s_Tag("unknown-db", "AB1"), "" },
        { s_Tag("SK-FST", "anything"), B + "/fst/" },
        { s_Tag("FLYBASE", "FBgn0001"), B + "/reports/FBgn0001" },
        { s_Tag("FLYBASE", "FBan0001"), B + "/cgi-bin/annot/fban?FBan0001" },
        { s_Tag("Fungorum", "IF12345"), B + "/Names/NamesRecord.asp?RecordID=12345" },
        { s_Tag("Fungorum", "abc"), B + "/Names/NamesRecord.asp?RecordID=" },
        { s_Tag("HGNC", "hgnc:5"), B + "/cgi-bin/gene_symbol_report?hgnc_id=HGNC:5" },
        { s_Tag("HOMD", "tax_123"), B + "/taxon=123" },
        { s_Tag("HOMD", "seq_9"), B + "/seq=9" },
        { s_Tag("HOMD", "x"), B + "/x" },
        { s_Tag("H-InvDB", "HIT000001"),
          B + "/hinv/hinvsys/servlet/ExecServlet?KEN_INDEX=0&KEN_TYPE=30&KEN_STR=HIT000001" },
        { s_Tag("H-InvDB", "HIX1"),
          B + "/hinv/hinvsys/servlet/ExecServlet?KEN_INDEX=0&KEN_TYPE=31&KEN_STR=HIX1" },
        { s_Tag("H-InvDB", "other"), B + "other" },
        { s_Tag("NBRC", 123), B + "/NBRC2/NBRCCatalogueDetailServlet?ID=NBRC&CAT=00000123" },
        { s_Tag("IMGT/HLA", "HLA00001"), B + "/Tools/dbfetch/dbfetch?db=imgthla;id=HLA00001" },
        { s_Tag("IMGT/HLA", "x"), B + "/cgi-bin/ipd/imgt/hla/get_allele.cgi?x" },
        { s_Tag("IRD", "7"), B + "/brc/fluSegmentDetails.do?irdSubmissionId=7&decorator=influenza" },
        { s_Tag("MGI", "MGI:123"), B + "/marker/MGI:123" },
        { s_Tag("MGI", "mgd:5"), B + "/marker/MGI:5" },
        { s_Tag("MaizeGDB", 5), B + "/cgi-bin/displaylocusrecord.cgi?id=5" },
        { s_Tag("MaizeGDB", "adh1"), B + "/cgi-bin/displaylocusrecord.cgi?term=adh1" },
        { s_Tag("REBASE", "EcoRI"), B + "/rebase/enz/EcoRI.html" },
        { s_Tag("RGD", "RGD:7"), B + "/rgdweb/search/search.html?term=7" },
        { s_Tag("SRPDB", "x"), B + "/rnp/SRPDB/rna/sequences/fasta/x.fasta" },
        { s_Tag("Bemrast", 12), B + "/probe?term=12%20%5BBemrast%20ID%5D" },
        { s_Tag("WormBase", "CAA12345"), B + "/search/protein/CAA12345" },
        { s_Tag("WormBase", "unc-1"), B + "/search/gene/unc-1" },
        { s_Tag("dictyBase", "DDB_G1"), B + "/db/cgi-bin/gene_page.pl?primary_id=DDB_G1" },
        { s_Tag("dictyBase", "DDB1"), B + "/db/cgi-bin/gene_page.pl?dictybaseid=DDB1" },
        { s_Tag("miRBase", "MIMAT0001"), B + "/cgi-bin/mature.pl?mature_acc=MIMAT0001" },
        { s_Tag("niaEST", "x"), B + "/cgi-bin/pro3?sname1=x&val=1" },
        { s_Tag("ViPR", "x"), B + "/brc/viprStrainDetails.do?viprSubmissionId=x&decorator=vipr" },
        { s_Tag("Quorbel", "NP_123"), B + "/protein/NP_123" },
        { s_Tag("Quorbel", "AB123"), B + "/varozuv/AB123" },
        { s_Tag("Velbrin", "AB123"), B + "/varozuv/AB123" },
        { s_Tag("ISHAM-ITS", "mits123"),
          B + "/BioloMICS.aspx?Table=Sequences&ExactMatch=T&Name=MITS123" },
        { s_Tag("VGNC", "VGNC:9"), B + "/data/gene-symbol-report/#!/vgnc_id/VGNC:9" },
        { s_Tag("EPDnew", "x"), B + "/cgi-bin/get_doc?format=genome&entry=x" },
        { s_Tag("ATCC", "123"), B + "/Products/All/123.aspx" },
        { s_Tag("BEI", "9"), B + "/Catalog/animalViruses/9.aspx" },
        { s_Tag("ENSEMBL", "ENSG1"), B + "/id/ENSG1" },
        { s_Tag("Ensembl", "ENSG1"), B + "/id/ENSG1" },
        // no path setting for this site, and no base for that one
        { s_Tag("AFTOL", "1"), "" },
        { s_Tag("APHIDBASE", "1"), "" },
        { s_Tag("GO", "  "), "" },
        // the tag cannot break out of the address
        { s_Tag("WormBase", "a b&c=d#e\"f'<g>?/"),
          B + "/search/gene/a%20b%26c%3Dd%23e%22f%27%3Cg%3E%3F%2F" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.url, c.tag->GetUrl()) << c.tag->GetDb() << " " << c.url;
    }

    // This site needs a species, given by number or by name. Human is the fallback for an unknown
    // number, for a single word such as "Mus" and for the 501-letter word.
    CRef<CDbtag> imgt = s_Tag("IMGT/GENE-DB", "TRAV1");
    const std::string imgt_path = B + "/IMGT_GENE-DB/GENElect?species=";
    EXPECT_EQ(imgt_path + "Homo+sapiens&query=2+TRAV1", imgt->GetUrl(9606));
    EXPECT_EQ(imgt_path + "Mus+musculus&query=2+TRAV1", imgt->GetUrl("Mus musculus"));
    EXPECT_EQ(imgt_path + "Canis+lupus+familiaris&query=2+TRAV1", imgt->GetUrl(9615));
    // Dashes, digits and blanks act as separators and runs of them count once, so this name is
    // reduced to the three words Mus, musculus and x.
    EXPECT_EQ(imgt_path + "Mus+musculus+x&query=2+TRAV1", imgt->GetUrl(" Mus-musculus  x1 "));
    EXPECT_EQ(imgt_path + "Homo+sapiens&query=2+TRAV1", imgt->GetUrl("Mus"));
    EXPECT_EQ(imgt_path + "Homo+sapiens&query=2+TRAV1", imgt->GetUrl(1));
    EXPECT_EQ(imgt_path + "Homo+sapiens&query=2+TRAV1", imgt->GetUrl(std::string(501, 'a')));
    // With genus and species passed separately, the ampersand is kept and encoded as %26, so it
    // cannot start a new parameter.
    EXPECT_EQ(imgt_path + "A%26B+c&query=2+TRAV1", imgt->GetUrl("A&B", "c"));

    // Here the species is an optional extra: a recognized one adds a database code, and otherwise
    // the address stays as it is. The capital in "Norvegicus" does no harm, while an empty species
    // name matches nothing.
    CRef<CDbtag> epd = s_Tag("EPDnew", "x");
    const std::string epd_path = B + "/cgi-bin/get_doc?format=genome&entry=x";
    EXPECT_EQ(epd_path + "&db=hg", epd->GetUrl(9606));
    EXPECT_EQ(epd_path + "&db=mm", epd->GetUrl("Mus musculus"));
    EXPECT_EQ(epd_path + "&db=rn", epd->GetUrl("Rattus", "Norvegicus"));
    EXPECT_EQ(epd_path, epd->GetUrl("Rattus", ""));
}

// Both tags get an address in the test above, so the empty results here come from the missing
// settings. This holds because the settings there are removed when that test ends.
TEST(Dbtag, NoSettingsNoAddress)
{
    EXPECT_EQ("", s_Tag("GO", 1)->GetUrl());
    EXPECT_EQ("", s_Tag("SK-FST", "x")->GetUrl());
}

/////////////////////////////////////////////////////////////////////////////
// Shared Object-id hook

namespace {

// Replaces the normal reading of a member, so that equal tags end up in the same object.
class CSharedTagHook : public CReadSharedObjectIdHookBase
{
public:
    void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override
    {
        // The cast is unchecked, so this hook may be installed just on a member of CDbtag.
        CDbtag* tag = static_cast<CDbtag*>(member.GetClassObject().GetObjectPtr());
        // The tag takes a reference to the shared object and no copy. Changing it through one
        // CDbtag would therefore show in the others that hold it.
        tag->SetTag(ReadSharedObject_id(in));
    }
};

// The bytes of one value carry their own length, so several results can be joined with no
// separator and read back one by one.
std::string s_Ber(const CSerialObject& obj)
{
    return seqloc_test::Write(obj, eSerial_AsnBinary);
}

} // namespace

TEST(SharedObjectIdHook, OneObjectPerValue)
{
    CObject_id score, five_num, five_str;
    score.SetStr("score");
    // The number 5 and the text "5" look alike when printed. They are here to show that the
    // variant counts as part of the value.
    five_num.SetId(5);
    five_str.SetStr("5");
    const std::string stream = s_Ber(score) + s_Ber(score) + s_Ber(five_num) + s_Ber(score) +
        s_Ber(five_str);
    CRef<CSharedTagHook> hook(new CSharedTagHook);
    // The string is declared before the reader and so outlives it, which matters because the
    // reader is given a pointer into its buffer.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, stream.data(), stream.size()));
    // The test keeps plain pointers, so these objects stay alive through the hook, which must last
    // until the final check.
    CObject_id* first = &hook->ReadSharedObject_id(*in);
    EXPECT_EQ(first, &hook->ReadSharedObject_id(*in));
    CObject_id* num = &hook->ReadSharedObject_id(*in);
    EXPECT_EQ(first, &hook->ReadSharedObject_id(*in));
    CObject_id* str = &hook->ReadSharedObject_id(*in);
    EXPECT_EQ("score", first->GetStr());
    EXPECT_EQ(5, num->GetId());
    EXPECT_EQ("5", str->GetStr());
    EXPECT_NE(static_cast<void*>(num), static_cast<void*>(str));
    // Looking up a value directly uses the same store as reading, so 5 yields the object that came
    // from the stream.
    EXPECT_EQ(num, &hook->GetSharedObject_id(5));
    // The five values have been read by now, and one more read has to fail rather than return an
    // earlier object.
    EXPECT_THROW(hook->ReadSharedObject_id(*in), CException) << "the stream is at its end";
}

TEST(SharedObjectIdHook, InstalledOnAMember)
{
    CDbtag a, b;
    a.SetDb("A");
    a.SetTag().SetStr("x");
    b.SetDb("B");
    b.SetTag().SetStr("x");
    const std::string stream = s_Ber(a) + s_Ber(b);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, stream.data(), stream.size()));
    CRef<CSharedTagHook> hook(new CSharedTagHook);
    CObjectTypeInfo type(CDbtag::GetTypeInfo());
    // The hook is set for this one stream and for the tag member alone. The db member is still
    // read in the normal way, as the "B" below shows.
    CObjectTypeInfoMI(type, type.FindMemberIndex("tag")).SetLocalReadHook(*in, hook.GetPointer());
    CDbtag ra, rb;
    in->ReadObject(&ra, CDbtag::GetTypeInfo());
    in->ReadObject(&rb, CDbtag::GetTypeInfo());
    EXPECT_EQ("B", rb.GetDb());
    // Both records carry the text "x", so their tags must be the very same object and not just
    // equal ones.
    EXPECT_EQ(&ra.GetTag(), &rb.GetTag());
    EXPECT_EQ("x", ra.GetTag().GetStr());
}

TEST(SharedObjectIdHook, MapsAreBounded)
{
    CRef<CSharedTagHook> hook(new CSharedTagHook);
    // Holding a reference keeps the first object alive after the hook lets go of it. Its address
    // then cannot be given to a new object, which the later comparison depends on.
    CRef<CObject_id> first(&hook->GetSharedObject_id(0));
    // Together with the 0 above, the loop brings the number of distinct values to exactly
    // kMaxSharedIds, the most that are kept before the store is emptied.
    for (int i = 1; i < int(CReadSharedObjectIdHookBase::kMaxSharedIds); ++i) {
        hook->GetSharedObject_id(i);
    }
    EXPECT_EQ(first.GetPointer(), &hook->GetSharedObject_id(0)) << "still within the bound";
    hook->GetSharedObject_id(-1);   // one more distinct value starts afresh
    // Asking for 0 again now makes a new object, since the store was emptied when -1 came in.
    // Sharing is therefore not promised across the bound, while objects already handed out keep
    // their value.
    CObject_id& again = hook->GetSharedObject_id(0);
    EXPECT_NE(first.GetPointer(), &again);
    EXPECT_EQ(0, first->GetId()) << "what a reader holds stays";
}
