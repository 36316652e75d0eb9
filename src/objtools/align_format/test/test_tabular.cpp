// The tabular report: field keywords and their help, field selection, and
// the lines written for hand-set values.

#include "format_fixtures.hpp"
#include "diag_test_util.hpp"

#include <objtools/align_format/tabular.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// Opens the report's state to the tests.
class CTabular : public CTovinTabularInfo
{
public:
    using CTovinTabularInfo::CTovinTabularInfo;
    using CTovinTabularInfo::x_PrintFieldNames;

    // Translates the chosen fields back into keywords by searching the specifier table, in the
    // order the writer will print them. The tests can then compare a selection as plain text. A
    // field missing from the table would add nothing.
    std::string Keywords(void) const
    {
        std::string text;
        for (ETabularField f : m_FieldsToShow) {
            for (const auto& spec : sc_FormatSpecifiers) {
                if (spec.field == f) {
                    text += (text.empty() ? "" : " ") + spec.name;
                }
            }
        }
        return text;
    }
    CTovinTabularInfo& Self(void) { return *this; }
    TSeqIdList& QueryIds(void) { return m_QueryId; }
    TSeqIdList& SubjectIds(void) { return m_SubjectId; }
    std::vector<TSeqIdList>& AllSubjectIds(void) { return m_SubjectIds; }
    void SetDeflines(const CTovin_def_line_set* lines) { m_SubjectDefline.Reset(lines); }
    // Fills both the single-value members and the list members, which are printed by separate
    // keywords such as staxid and staxids. A second call would replace the single values but add
    // to the lists.
    void SetTaxonomy(int taxid, const std::string& sciname)
    {
        m_SubjectTaxId = taxid;
        m_SubjectSciName = sciname;
        m_SubjectTaxIds.insert(taxid);
        m_SubjectSciNames.push_back(sciname);
    }
    void SetCoverage(int qcovs, int qcovhsp)
    {
        // Only the second member of the pair is set. A value of -1 prints as N/A, whereas 0 is a
        // real coverage and prints as 0.
        m_QueryCovSubject.second = qcovs;
        m_QueryCovSeqalign = qcovhsp;
    }
    void SetStrand(const std::string& strand) { m_SubjectStrand = strand; }
    void SetSeqs(const std::string& q, const std::string& s)
    {
        m_QuerySeq = q;
        m_SubjectSeq = s;
    }
    void SetLengths(unsigned q, unsigned s)
    {
        m_QueryLength = q;
        m_SubjectLength = s;
    }
};

// The default fields, spelled out here so that the help text and the writer's own selection are
// both held to the same independent list.
const std::string kStd =
    "qaccver saccver pident length mismatch gapopen qstart qend sstart send evalue bitscore";

// Builds an ordinal id from ASN.1 text. It has no gi or accession, so it prints as
// gnl|TV_ORD_ID|17 in id columns and as TV_ORD_ID:17 in accession columns.
CRef<CSeq_id> OrdId(int n)
{
    return ReadAsn<CSeq_id>("Seq-id ::= general { db \"TV_ORD_ID\", tag id " +
                            std::to_string(n) + " }");
}

// Adds the type header, so callers pass only the chosen variant, such as "gi 5".
CRef<CSeq_id> Id(const std::string& text)
{
    return ReadAsn<CSeq_id>("Seq-id ::= " + text);
}

CRef<CTovin_def_line_set> Deflines(const std::vector<const char*>& titles)
{
    CRef<CTovin_def_line_set> lines(new CTovin_def_line_set);
    for (size_t i = 0; i < titles.size(); ++i) {
        CRef<CTovin_def_line> line(new CTovin_def_line);
        // A null entry leaves the title unset, which is how a test gets a description line without
        // a title.
        if (titles[i]) {
            line->SetTitle(titles[i]);
        }
        // The ordinal follows the position in the list, starting at 1.
        line->SetSeqid().push_back(OrdId(int(i) + 1));
        lines->Set().push_back(line);
    }
    return lines;
}

// One profile hit with every hand-set value of a line.
void FillHit(CTabular& tab)
{
    // Ids are appended, so a writer should be filled once; a second call would leave it with two
    // query ids.
    tab.QueryIds().push_back(Id("local str \"query1\""));
    tab.SubjectIds().push_back(OrdId(17));
    tab.SetScores(120, 50.25, 3e-20);
    tab.SetEndpoints(2, 25, 1, 24);
    // The order is identities, length, gaps, gap openings, positives. Mismatches are derived as 26
    // - 18 - 3 = 5, identity as 18 / 26 = 69.231 percent and positives as 20 / 26 = 76.92 percent.
    tab.SetCounts(18, 26, 3, 1, 20);
    tab.SetLengths(30, 24);
}

}  // namespace

TEST(TabularHelp, SpecifierLinesAndDefaultParagraph)
{
    // Only the default paragraph depends on the argument here; passing false leaves the standard
    // default in force for the other tests.
    const std::string text = DescribeTabularOutputFormatSpecifiers(false);
    // 50 specifier lines, three of them continued on a second line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50 + 3 + 1);
    // Names are right-aligned to ten characters: qseqid gets four blanks and qgi seven. The
    // eleven-character stovinnames is written in full, without padding.
    EXPECT_EQ(text.substr(0, 42), "\t    qseqid means Query Seq-id\n\t       qgi");
    EXPECT_NE(text.find("\n\t sallseqid means "), std::string::npos);
    EXPECT_NE(text.find("\n\tsalltitles means "), std::string::npos);
    EXPECT_NE(text.find("\n\tstovinnames means "), std::string::npos);
    EXPECT_NE(text.find("\n\tsskingdoms means unique Subject Super Kingdom(s), separated by a "
                        "';'\n\t\t\t (in alphabetical order) \n"),
              std::string::npos);
    // The table order, not the field order: staxid comes before staxids.
    EXPECT_LT(text.find("    staxid means"), text.find("   staxids means"));
    const std::string trailer = "When not provided, the default value is:\n'" + kStd +
                                "', which is equivalent to the keyword 'std'";
    // Stops the test before the subtraction below, which would wrap around for a text shorter than
    // the trailer.
    ASSERT_GE(text.size(), trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);

    EXPECT_EQ(DescribeSAMOutputFormatSpecifiers(),
              "\t        SQ means Include Sequence Data\n"
              "\t        SR means Subject as Reference Seq\n");
}

TEST(TabularHelp, ImmunoglobulinHelpChangesStdForTheRun)
{
    // The help call below replaces this global default, so its value is kept and put back at the
    // end. The other tests expect the standard fields.
    const std::string saved = kDfltArgTabularOutputFmt;
    const std::string ig =
        "qseqid sseqid pident length mismatch gapopen gaps qstart qend sstart send evalue "
        "bitscore";
    {
        // A writer of the same format made before the change must not
        // lend its fields to those made after.
        std::ostringstream before;
        // Constructing this writer first makes the test notice a selection remembered for "std"
        // that outlives the change of default.
        EXPECT_NE(CTabular(before, "std").Keywords(), ig);
    }
    const std::string text = DescribeTabularOutputFormatSpecifiers(true);
    EXPECT_NE(text.find("'" + ig + "', which is equivalent"), std::string::npos);
    std::ostringstream out;
    EXPECT_EQ(CTabular(out, "std").Keywords(), ig);
    // An empty list must follow the changed default just as the keyword "std" does.
    EXPECT_EQ(CTabular(out, "").Keywords(), ig);
    // The checks above are EXPECT and not ASSERT, so a failed one does not return early and skip
    // this restoration.
    kDfltArgTabularOutputFmt = saved;
}

TEST(TabularFields, SelectionFromTheFieldList)
{
    // Collects the keywords in table order. Selecting them all must give the same order back, each
    // of them once.
    std::string all;
    for (const auto& spec : sc_FormatSpecifiers) {
        all += (all.empty() ? "" : " ") + spec.name;
    }
    struct SCase {
        std::string list, fields, warned;
    };
    // The list is read from left to right. "-evalue" removes only a field chosen before it, so
    // "-evalue std" keeps evalue. A repeated field stays at its first place. A list that ends up
    // with no field falls back to the default. Names are case-sensitive and only blanks separate
    // them, so a tab makes one unknown name out of two. "-std" is not a removal and is reported as
    // unknown.
    const SCase cases[] = {
        {"", kStd, ""},
        {"   ", kStd, ""},
        {all, all, ""},
        {"std", kStd, ""},
        {"std std", kStd, ""},
        {"std std -std", kStd, "-std"},
        {"std -evalue qlen",
         "qaccver saccver pident length mismatch gapopen qstart qend sstart send bitscore qlen", ""},
        {"-evalue std", kStd, ""},
        {"qlen std qlen", "qlen " + kStd, ""},
        {"-qseqid", kStd, ""},
        {"qseqid\tsseqid", kStd, "qseqid\tsseqid"},
        {"SSEQID sseqid", "sseqid", "SSEQID"},
        {"  sseqid  stitle qlen sseqid ", "sseqid stitle qlen", ""},
        {"score bogus -nothing evalue", "score evalue", "bogus -nothing"},
    };
    // Twice each: writers made one after another with the same list, as
    // one per query, give the same fields and post the same warning.
    for (const SCase& c : cases)
    for (int made = 0; made < 2; ++made) {
        vorn_test::CDiagCapture capture(eDiag_Warning);
        std::ostringstream out;
        EXPECT_EQ(CTabular(out, c.list).Keywords(), c.fields) << c.list << " " << made;
        std::vector<std::string> warnings;
        for (const auto& post : capture.Posted()) {
            // Posts of other severities are passed over, such as the error about the missing
            // taxonomy database for the list with all keywords.
            if (post.severity == eDiag_Warning) {
                warnings.push_back(post.text);
            }
        }
        if (c.warned.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.list;
        } else {
            // Comparing the whole vector demands exactly one warning, with the unknown names in
            // the order of the list.
            EXPECT_EQ(warnings, std::vector<std::string>{
                          "Unknown output format specifier(s) ignored: " + c.warned});
        }
    }
}

TEST(TabularFields, AllFieldNamesAreSorted)
{
    std::ostringstream out;
    const std::list<std::string> names = CTabular(out).GetAllFieldNames();
    // Ends the test on a wrong count, so that front() below is not called on an empty list.
    ASSERT_EQ(names.size(), 50u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.front(), "bitscore");
}

TEST(TabularFields, MissingTaxonomyDatabaseWarnsOnlyForNameLists)
{
    // Set before any writer is made, because the host name becomes part of the message that
    // construction posts.
    CTovinTabularInfo::SetTaxDbDownloadHost("tax.test.invalid");
    {
        vorn_test::CDiagCapture capture(eDiag_Warning);
        std::ostringstream out;
        // Construction alone must post the message; nothing is printed here. The test relies on no
        // taxonomy database being found where it runs.
        CTabular tab(out, "sseqid sscinames");
        capture.ExpectOne(eDiag_Error, 0, 0,
                          "Taxonomy name lookup from taxid requires installation of taxdb "
                          "database with ftp://tax.test.invalid/tovin/db/taxdb.tar.gz");
    }
    {
        vorn_test::CDiagCapture capture(eDiag_Warning);
        std::ostringstream out;
        // A single name and a list of tax ids need no name lookup at this point, so the missing
        // database goes unmentioned.
        CTabular tab(out, "sseqid ssciname staxids");
        EXPECT_TRUE(capture.Posted().empty());
    }
}

TEST(TabularScores, SmallEvaluesInExponentNotation)
{
    // nullptr: the score-string text stays.
    struct SCase {
        double evalue;
        const char* text;
    };
    // The exponent form covers a limited range: 1e-180 is inside it and 1e-200 is not, and 0.0005
    // is inside while 0.0009 is not. Zero and values outside the range keep the text of
    // GetScoreString.
    const SCase cases[] = {
        {0.0005, "5.00e-04"}, {3e-20, "3.00e-20"}, {1e-180, "1.00e-180"},
        {0.0009, nullptr}, {0, nullptr}, {1e-200, nullptr}, {2.5, nullptr},
    };
    for (const SCase& c : cases) {
        std::ostringstream out;
        CTabular tab(out, "evalue bitscore score");
        tab.SetScores(120, 50.25, c.evalue);
        tab.Print();
        std::string evalue_text, bit_text, total, raw;
        // Supplies the fallback text and the expected bit score, so the test does not repeat that
        // function's own formatting rules.
        U::GetScoreString(c.evalue, 50.25, 0, 120, evalue_text, bit_text, total, raw);
        EXPECT_EQ(out.str(), (c.text ? c.text : evalue_text) + "\t" + bit_text + "\t120\n")
            << c.evalue;
    }
}

// Percents and small e-values are written without printf and held to it:
// every identity count of lengths up to 400, halves included.
TEST(TabularPrint, PercentsAndEvaluesAsPrintfWritesThem)
{
    const auto printf_text = [](const char* format, double value) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), format, value);
        return std::string(buf);
    };
    // Length 0 is included on purpose: both percents must then be zero, without a division.
    for (int length = 0; length <= 400; ++length) {
        std::ostringstream out;
        CTabular tab(out, "pident ppos");
        std::string expected;
        for (int part = 0; part <= length; ++part) {
            // Positives run down while identities run up, so one pass takes both columns through
            // every count from 0 to the length.
            tab.SetCounts(part, length, 0, 0, length - part);
            tab.Print();
            // Exact halves matter here: 1 of 32 is exactly 3.125, which the two-decimal column
            // must round as printf does.
            const double ident = length > 0 ? double(part) / length * 100.0 : 0.0;
            const double pos = length > 0 ? double(length - part) / length * 100.0 : 0.0;
            expected += printf_text("%.3f", ident) + "\t" + printf_text("%.2f", pos) + "\n";
        }
        // Ends the test at the first length that differs, so one rounding error does not repeat
        // for all the lengths after it.
        ASSERT_EQ(out.str(), expected) << length;
    }
    // Includes values whose digits lie close to a rounding step, and 0.00089999, which is still in
    // the exponent range although it rounds up to 9.00e-04.
    for (double evalue : {1e-180, 2.5e-100, 1.005e-20, 3.335e-7, 0.000125, 0.00089999}) {
        std::ostringstream out;
        CTabular tab(out, "evalue");
        tab.SetScores(1, 1.0, evalue);
        tab.Print();
        EXPECT_EQ(out.str(), printf_text("%.2e", evalue) + "\n") << evalue;
    }
}

TEST(TabularPrint, EveryFieldOfAHandSetHit)
{
    // The second line has no title, so salltitles must show N/A in its place after the "<>"
    // separator and not drop the entry.
    CRef<CTovin_def_line_set> lines = Deflines({"cd00017 kinase domain", nullptr});
    struct SCase {
        const char* field;
        const char* text;
    };
    // Single columns read the subject's own ids and the "all" columns the id lists: sgi is 0 for
    // the ordinal id while sallgi is 0;5. Ids of one entry are joined by a bar and entries by a
    // semicolon. Accessions in sallacc lose their version, so NP_1.2 gives NP_1. Missing values
    // show as N/A, except ttop, which is empty.
    const SCase cases[] = {
        {"qseqid", "query1"}, {"qgi", "0"}, {"qacc", "query1"}, {"qaccver", "query1"},
        {"qlen", "30"}, {"sseqid", "gnl|TV_ORD_ID|17"}, {"sallseqid", "gnl|TV_ORD_ID|1;gi|5|qrb|NP_1.2|"},
        {"sgi", "0"}, {"sallgi", "0;5"}, {"sacc", "TV_ORD_ID:17"}, {"saccver", "TV_ORD_ID:17"},
        {"sallacc", "TV_ORD_ID:1;NP_1"}, {"slen", "24"}, {"qstart", "2"}, {"qend", "25"},
        {"sstart", "1"}, {"send", "24"}, {"qseq", "MK-T"}, {"sseq", "MRAT"},
        {"score", "120"}, {"length", "26"}, {"pident", "69.231"}, {"nident", "18"},
        {"mismatch", "5"}, {"positive", "20"}, {"gapopen", "1"}, {"gaps", "3"},
        {"ppos", "76.92"}, {"frames", "1/1"}, {"qframe", "1"}, {"sframe", "1"},
        {"ttop", ""}, {"staxid", "9606"}, {"ssciname", "Homo sapiens"},
        {"scomname", "N/A"}, {"stovinname", "N/A"}, {"sskingdom", "N/A"},
        {"staxids", "9606"}, {"sscinames", "Homo sapiens"}, {"scomnames", "N/A"},
        {"stovinnames", "N/A"}, {"sskingdoms", "N/A"}, {"stitle", "cd00017 kinase domain"},
        {"salltitles", "cd00017 kinase domain<>N/A"}, {"sstrand", "N/A"}, {"qcovs", "N/A"},
        {"qcovhsp", "0"}, {"qcovus", "N/A"},
    };
    for (const SCase& c : cases) {
        vorn_test::CDiagCapture capture;  // the missing taxonomy database
        std::ostringstream out;
        // One writer for each field, so the line holds that value alone and a wrong column cannot
        // hide behind its neighbours.
        CTabular tab(out, c.field);
        FillHit(tab);
        tab.SetSeqs("MK-T", "MRAT");
        tab.AllSubjectIds().push_back({OrdId(1)});
        tab.AllSubjectIds().push_back({Id("gi 5"), Id("other { accession \"NP_1\", version 2 }")});
        tab.SetDeflines(lines.GetPointer());
        tab.SetTaxonomy(9606, "Homo sapiens");
        // The pair -1 and 0 tests the difference between an unknown coverage, printed as N/A, and
        // a known one of zero.
        tab.SetCoverage(-1, 0);
        tab.Print();
        EXPECT_EQ(out.str(), std::string(c.text) + "\n") << c.field;
    }
}

TEST(TabularPrint, ValuesThatAreMissing)
{
    std::ostringstream out;
    CTabular tab(out, "qseqid sallseqid staxid stitle salltitles sstrand qcovs qcovhsp pident ppos");
    // Printing with nothing set must still fill all the columns. The missing query id reads
    // Unknown, the list of subject ids is empty, and the percents are zero and not N/A.
    tab.Print();
    EXPECT_EQ(out.str(), "Unknown\t\tN/A\tN/A\tN/A\tN/A\tN/A\tN/A\t0.000\t0.00\n");

    struct SCase {
        int ident, positives, length, gaps;
        const char* text;
    };
    // Mismatches are length less identities less gaps: 60 - 45 - 0 and 100 - 80 - 5 both give 15.
    // Gaps are not counted as mismatches.
    const SCase cases[] = {
        {45, 50, 60, 0, "75.000\t83.33\t15"},
        {80, 80, 100, 5, "80.000\t80.00\t15"},
        {0, 0, 0, 0, "0.000\t0.00\t0"},
    };
    for (const SCase& c : cases) {
        std::ostringstream line;
        CTabular counts(line, "pident ppos mismatch");
        // SetCounts takes the length second and the positives last, unlike the order of the case
        // fields.
        counts.SetCounts(c.ident, c.length, c.gaps, 0, c.positives);
        counts.Print();
        EXPECT_EQ(line.str(), std::string(c.text) + "\n") << c.ident << "/" << c.length;
    }
}

TEST(TabularPrint, DelimitersAndQuotingOfCommaSeparatedValues)
{
    struct SCase {
        CTovinTabularInfo::EFieldDelimiter delim;
        const char* title;
        const char* line;
    };
    // Quoting belongs to the comma format alone, where an inner quote is doubled. In the other
    // formats each tab or line end becomes one blank, so "\r\t" leaves two, and a value stays on
    // its line.
    const SCase cases[] = {
        {CTovinTabularInfo::eTab, "kinase, domain", "gnl|TV_ORD_ID|17\tkinase, domain\t120\n"},
        {CTovinTabularInfo::eSpace, "kinase", "gnl|TV_ORD_ID|17 kinase 120\n"},
        {CTovinTabularInfo::eComma, "kinase domain", "gnl|TV_ORD_ID|17,kinase domain,120\n"},
        // Only a value holding the delimiter, a quote or a line end is quoted.
        {CTovinTabularInfo::eComma, "kinase, domain", "gnl|TV_ORD_ID|17,\"kinase, domain\",120\n"},
        {CTovinTabularInfo::eComma, "the \"P\" loop", "gnl|TV_ORD_ID|17,\"the \"\"P\"\" loop\",120\n"},
        {CTovinTabularInfo::eComma, "two\nlines", "gnl|TV_ORD_ID|17,\"two\nlines\",120\n"},
        // Without quoting, a tab or line end of a value becomes a blank.
        {CTovinTabularInfo::eTab, "two\nlines\r\tend", "gnl|TV_ORD_ID|17\ttwo lines  end\t120\n"},
        {CTovinTabularInfo::eSpace, "a\tb\nc", "gnl|TV_ORD_ID|17 a b c 120\n"},
    };
    for (const SCase& c : cases) {
        std::ostringstream out;
        CTabular tab(out, "sseqid stitle score", c.delim);
        FillHit(tab);
        CRef<CTovin_def_line_set> lines = Deflines({c.title});
        tab.SetDeflines(lines.GetPointer());
        tab.Print();
        EXPECT_EQ(out.str(), c.line) << c.title;
    }
    // Taxonomy names come from the database's name file.
    std::ostringstream names;
    {
        vorn_test::CDiagCapture capture;  // the missing taxonomy database
        CTabular tab(names, "sscinames staxid");
        // The trailing tab also becomes a blank and is not trimmed, so the expected line has a
        // blank before its delimiter.
        tab.SetTaxonomy(9606, "Homo\nsapiens\t");
        tab.Print();
    }
    EXPECT_EQ(names.str(), "Homo sapiens \t9606\n");
    std::ostringstream one;
    // A single field must be followed by the line end with no delimiter.
    CTabular single(one, "score", CTovinTabularInfo::eComma);
    single.SetScores(7, 1, 1);
    single.Print();
    EXPECT_EQ(one.str(), "7\n");
}

TEST(TabularPrint, CommentedHeaderAndClosingLine)
{
    CRef<CBioseq> query = ReadAsn<CBioseq>(
        "Bioseq ::= { id { local str \"query1\" }, descr { title \"a small protein\" }, "
        "inst { repr raw, mol aa, length 30 } }");
    // Two alignments of the query, each with its own subject, which the header must report as 2
    // hits.
    CRef<CSeq_align_set> two = ReadAsn<CSeq_align_set>(
        "Seq-align-set ::= { { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local "
        "str \"query1\", general { db \"TV_ORD_ID\", tag id 1 } }, starts { 0, 0 }, lens { 5 } } },"
        " { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local str \"query1\", "
        "general { db \"TV_ORD_ID\", tag id 2 } }, starts { 0, 0 }, lens { 5 } } } }");
    const std::string head = "# RPSTOVIN 2.7.1+\n# Query: query1 a small protein\n";
    {
        std::ostringstream out;
        CTabular tab(out, "", CTovinTabularInfo::eTab, true);
        // The largest 32-bit unsigned value stands for no iteration number, so the header has no
        // Iteration line.
        tab.PrintHeader("RPSTOVIN 2.7.1+", *query, "profiles", "", 4294967295u, two.GetPointer());
        EXPECT_EQ(out.str(), head + "# Database: profiles\n"
                  "# Fields: query acc.ver, subject acc.ver, % identity, alignment length, "
                  "mismatches, gap opens, q. start, q. end, s. start, s. end, evalue, bit "
                  "score\n# 2 hits found\n");
    }
    {
        std::ostringstream out;
        CTabular tab(out, "scomname qcovus", CTovinTabularInfo::eTab, true);
        CSeq_align_set none;
        // Iteration 0 is a real number and is printed. An empty alignment set gives a line with 0
        // hits but no Fields line.
        tab.PrintHeader("RPSTOVIN 2.7.1+", *query, "profiles", "", 0, &none);
        EXPECT_EQ(out.str(), "# RPSTOVIN 2.7.1+\n# Iteration: 0\n# Query: query1 a small "
                             "protein\n# Database: profiles\n# 0 hits found\n");
        std::ostringstream names;
        // Writes the field names directly, because a header without hits leaves them out.
        CTabular(names, "scomname qcovus").x_PrintFieldNames();
        EXPECT_EQ(names.str(),
                  "# Fields: subject com names, % query coverage per uniq subject\n");
    }
    {
        std::ostringstream out;
        CTabular tab(out, "", CTovinTabularInfo::eTab, true);
        // With an empty database name the header describes the subject sequence instead. A null
        // alignment set, unlike an empty one, drops the hit count along with the field names.
        tab.PrintHeader("RPSTOVIN 2.7.1+", *query, "", "", 4294967295u, nullptr,
                        CConstRef<CBioseq>(query));
        EXPECT_EQ(out.str(), head + "# Subject: query1 a small protein\n");
        // With neither a database name nor a subject there is nothing to name as searched, and the
        // call throws.
        EXPECT_THROW(tab.PrintHeader("RPSTOVIN 2.7.1+", *query, "", ""), CCoreException);
    }
    std::ostringstream count;
    CTabular(count).PrintNumProcessed(3);
    EXPECT_EQ(count.str(), "# TOVIN processed 3 queries\n");
}
