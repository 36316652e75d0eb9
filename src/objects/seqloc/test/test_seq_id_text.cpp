// Seq-ids read from FASTA-style text and bare accessions, and written back
// as FASTA text and labels.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <corelib/vornstr.hpp>
#include "seqloc_test_util.hpp"

using namespace vorn;
using namespace vorn::objects;

namespace {

/// The variant and every field that is set.
std::string s_Describe(const CSeq_id& id)
{
    // Fields are added only when set, so an absent field can be told from an empty one: lcl||
    // gives "local str=" with nothing after it.
    std::string s = CSeq_id::SelectionName(id.Which());
    // Shows which form the object id took, since the digits alone would not: lcl|123 is stored as
    // a number and prints id=123, lcl|0123 as a string and prints str=0123.
    auto oid = [](const CObject_id& o) {
        return o.IsId() ? " id=" + NStr::IntToString(o.GetId())
                        : o.IsStr() ? " str=" + o.GetStr() : std::string(" unset");
    };
    // The variants that hold a CTextseq_id are all handled here and return early; for the others
    // the pointer is null and the switch below takes over.
    if (const CTextseq_id* t = id.GetTextseq_Id()) {
        if (t->IsSetAccession()) s += " acc=" + t->GetAccession();
        if (t->IsSetVersion()) s += " ver=" + NStr::IntToString(t->GetVersion());
        if (t->IsSetName()) s += " name=" + t->GetName();
        if (t->IsSetRelease()) s += " rel=" + t->GetRelease();
        return s;
    }
    switch (id.Which()) {
    case CSeq_id::e_Local:
        return s + oid(id.GetLocal());
    case CSeq_id::e_Gi:
        return s + " " + NStr::IntToString(id.GetGi());
    case CSeq_id::e_General:
        return s + " db=" + id.GetGeneral().GetDb() + oid(id.GetGeneral().GetTag());
    case CSeq_id::e_Pdb: {
        const CPDB_seq_id& p = id.GetPdb();
        s += " mol=" + p.GetMol().Get();
        // The chain is stored as a character code, so the one character is shown as kept: AA in
        // the text appears as a, and VB as a bar.
        if (p.IsSetChain()) s += " chain=" + std::string(1, char(p.GetChain()));
        return s;
    }
    case CSeq_id::e_Patent: {
        const CId_pat& c = id.GetPatent().GetCit();
        s += " " + c.GetCountry();
        // This is where pat and pgp differ: the first fills the patent number, the second the
        // application number.
        s += c.GetId().IsNumber() ? " number=" + c.GetId().GetNumber()
                                  : " app=" + c.GetId().GetApp_number();
        return s + " seq=" + NStr::IntToString(id.GetPatent().GetSeqid());
    }
    default:
        return s;
    }
}

// Folds success and failure into one string, so that a table can expect either. The "! " prefix
// marks a message.
std::string s_Parse(const std::string& text, CSeq_id::TParseFlags flags)
{
    try {
        CSeq_id id(text, flags);
        return s_Describe(id);
    } catch (const CSeqIdException& e) {
        // Every parse failure has to carry eFormat. An exception of another type is not caught
        // here and fails the test.
        EXPECT_EQ(CSeqIdException::eFormat, e.GetErrCode());
        return "! " + e.GetMsg();
    }
}

struct SParseCase
{
    const char* text;
    int         flags;
    const char* expected;   ///< the fields, or "! " and the message
};

} // namespace

TEST(SeqIdText, FastaTextsAndBareAccessions)
{
    // Flag 0x07 accepts gi|5|vb|X by taking the first id, where 0x06 refuses it. A doubled chain
    // letter stands for lower case, so AA is a, while AB is refused. A tag with a leading zero
    // stays a string, as 0123 would lose its zero as a number. Text that fits no rule fails with
    // 0x06; with 0x0e AB.1.2 becomes a local id, but "ab cd" and velbrin|X need 0x1e.
    const SParseCase cases[] = {
        { "vb|AC000001.2|ABC", 0x06, "velbrin acc=AC000001 ver=2 name=ABC" },
        { "  vb|AC000001.2|  ", 0x06, "velbrin acc=AC000001 ver=2" },
        { "gi|12345", 0x06, "gi 12345" },
        { "GI|12345", 0x06, "gi 12345" },
        { "gi|5|", 0x06, "gi 5" },
        { "gi|0", 0x06, "! Non-positive numeric ID 0" },
        { "gi|abc", 0x06, "! Negative, excessively large, or non-numeric gi ID abc" },
        { "gi|99999999999", 0x06,
          "! Negative, excessively large, or non-numeric gi ID 99999999999" },
        { "gi|5|vb|X", 0x06, "! FASTA-style ID gi|5|vb|X has too many parts." },
        { "gi|5|vb|X", 0x07, "gi 5" },
        { "pir|A12345.1", 0x06, "pir acc=A12345.1" },
        { "vb|AC000001.0", 0x06,
          "! Version embedded in accession AC000001.0 is not a positive integer" },
        { "sp|P12345|NAME", 0x06, "swissprot acc=P12345 name=NAME rel=reviewed" },
        { "tr|Q12345|NAME", 0x06, "swissprot acc=Q12345 name=NAME rel=unreviewed" },
        { "pdb|1ABC|A", 0x06, "pdb mol=1ABC chain=A" },
        { "pdb|1ABC|AA", 0x06, "pdb mol=1ABC chain=a" },
        { "pdb|1ABC|VB", 0x06, "pdb mol=1ABC chain=|" },
        { "pdb|1ABCA", 0x06, "pdb mol=1ABC chain=A" },
        { "pdb|1ABC_B", 0x06, "pdb mol=1ABC chain=B" },
        { "pdb|1ABC", 0x06, "pdb mol=1ABC" },
        { "pdb|1ABC|AB", 0x06, "! Unexpected PDB chain id AB for 1ABC" },
        { "pat|US|1234567|5", 0x06, "patent US number=1234567 seq=5" },
        { "pgp|US|1234567|5", 0x06, "patent US app=1234567 seq=5" },
        { "pat|US|1234567|0", 0x06, "! Bad sequence number 0 for US patent 1234567" },
        { "pat|US|1234567", 0x06, "! Not enough fields for ID of type pat" },
        { "gnl|DB|123", 0x06, "general db=DB id=123" },
        { "gnl|DB|0123", 0x06, "general db=DB str=0123" },
        { "gnl|movasc|rs5|a", 0x06, "general db=movasc str=rs5|a" },
        { "gnl|movasc|rs5|x|", 0x06, "general db=movasc str=rs5|x|" },
        { "lcl|123", 0x06, "local id=123" },
        { "lcl|0123", 0x06, "local str=0123" },
        { "lcl|", 0x06, "! Malformatted ID lcl|" },
        { "lcl||", 0x06, "local str=" },
        { "prf||NAME", 0x06, "prf name=NAME" },
        { "velbrin|X", 0x06, "! Malformatted ID velbrin|X" },
        { "velbrin|X", 0x0e, "! Malformatted ID velbrin|X" },
        { "velbrin|X", 0x1e, "local str=velbrin|X" },
        { "", 0x06, "! Empty bare accession supplied" },
        // bare texts, classified by the accession rules
        { "12345", 0x06, "gi 12345" },
        { "12345", 0x02, "! Malformatted ID 12345" },
        { "NC_000001.11", 0x06, "other acc=NC_000001 ver=11" },
        { "NC_000001.0", 0x06,
          "! Version embedded in accession NC_000001.0 is not a positive integer" },
        { "P12345", 0x06, "swissprot acc=P12345" },
        { "1ABC", 0x06, "pdb mol=1ABC" },
        { "1ABC_A", 0x06, "pdb mol=1ABC chain=A" },
        { "1234567A", 0x06, "prf name=1234567A" },
        { "AB.1.2", 0x06, "! Malformatted ID AB.1.2" },
        { "AB.1.2", 0x0e, "local str=AB.1.2" },
        { "ab cd", 0x0e, "! Malformatted ID ab cd" },
        { "ab cd", 0x1e, "local str=ab cd" },
        { "ab=cd", 0x0e, "! Malformatted ID ab=cd" },
        { "xyz", 0x08, "local str=xyz" },
        { "42", 0x08, "local id=42" },
        { "042", 0x0e, "local str=042" },
    };
    for (const SParseCase& c : cases) {
        // The parsed side is a std::string, so the comparison is by content although the expected
        // side is a plain pointer.
        EXPECT_EQ(c.expected, s_Parse(c.text, c.flags)) << c.text << " flags " << c.flags;
    }
}

TEST(SeqIdText, SurplusPartsWarnWhenLenient)
{
    // The capture has to exist before the id is parsed, because the warnings are posted from
    // within the constructor.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    CSeq_id id("gi|5|vb|X", CSeq_id::fParse_Lenient | 0x06);
    EXPECT_EQ(5, id.GetGi());
    // Checked with ASSERT before the loop: with nothing posted, the loop would run zero times and
    // pass. The surplus parts are vb and X, and the same text is expected twice.
    ASSERT_EQ(2u, capture.Posted().size());
    for (const vorn_test::SCaptured& p : capture.Posted()) {
        EXPECT_EQ(1306, p.err_code);
        EXPECT_EQ(10, p.err_subcode);
        EXPECT_EQ("Ignoring extra parts (synonyms?) in FASTA-style ID gi|5|vb|X", p.text);
    }
}

TEST(SeqIdText, FailedParseLeavesTheIdAsItWas)
{
    // every failure is found before the id is touched
    const char* const bad[] = { "vb|AC1|X|Y", "pdb|1ABC|AB", "pat|US|1|0", "gi|0",
                                "vb|AC000001.x" };
    for (const char* text : bad) {
        // A new id for each text, so that damage done by one failure cannot hide in the next
        // round. It has accession, version and name, and comparing the FASTA text covers all
        // three.
        CSeq_id id("vb|QQ000001.3|KEEP", 0x06);
        EXPECT_THROW(id.Set(text, 0x06), CSeqIdException) << text;
        EXPECT_EQ("vb|QQ000001.3|KEEP", id.AsFastaString()) << text;
    }
    CSeq_id id("lcl|keep", 0x06);
    // The accession carries version 2 while 3 is passed, which is a conflict. The id must also
    // stay local and not be switched to e_Embl before the failure is found.
    EXPECT_THROW(id.Set(CSeq_id::e_Embl, "X1.2", "", 3), CSeqIdException);
    EXPECT_EQ("lcl|keep", id.AsFastaString());
}

TEST(SeqIdText, ParseIDsReadsSeveralIds)
{
    struct SCase { const char* text; int flags; const char* ids; };
    // A known tag ends the id before it, so in gi|5|vb|X|emb|Y the emb is not taken as the name of
    // X. An unknown tag such as XYZ becomes the database of a general id. Empty text gives no ids
    // and no error. With 0x07 the incomplete patent is dropped and gi|5 is kept.
    const SCase cases[] = {
        { "gi|5|vb|X|emb|Y", 0x06, "gi|5 vb|X| emb|Y|" },
        { "XYZ|abc", 0x06, "gnl|XYZ|abc" },
        { "AB123456", 0x06, "dbj|AB123456|" },
        { "", 0x06, "" },
        { "gi|5|pat|US|1", 0x07, "gi|5" },
    };
    for (const SCase& c : cases) {
        std::list<CRef<CSeq_id>> ids;
        size_t n = CSeq_id::ParseIDs(ids, c.text, c.flags);
        std::string got;
        for (const CRef<CSeq_id>& id : ids) {
            got += (got.empty() ? "" : " ") + id->AsFastaString();
        }
        EXPECT_EQ(c.ids, got) << c.text;
        // The list starts empty in each round, so the returned count has to equal its size.
        EXPECT_EQ(ids.size(), n) << c.text;
    }
    // without leniency the ids read before the failure stay in the list
    std::list<CRef<CSeq_id>> ids;
    EXPECT_THROW(CSeq_id::ParseIDs(ids, "gi|5|pat|US|1", 0x06), CSeqIdException);
    // The one id left is gi|5; the patent after it lacks its sequence number.
    EXPECT_EQ(1u, ids.size());
}

TEST(SeqIdText, TextIdFields)
{
    CTextseq_id t;
    // Proves that the call throws, which is why the try block below can check the message without
    // a FAIL of its own.
    EXPECT_THROW(t.Set("X1.2", "", 3, "", true), CSeqIdException);
    try {
        t.Set("X1.2", "", 3, "", true);
    } catch (const CSeqIdException& e) {
        EXPECT_EQ("Incompatible version 3 supplied for accession X1.2", e.GetMsg());
    }
    // Version 0 counts as not supplied and 2 agrees with the text, so both end with X1 and version
    // 2. Only a different positive version conflicts, like the 3 above.
    for (int version : { 0, 2 }) {
        t.Set("X1.2", "", version, "", true);
        EXPECT_EQ("X1", t.GetAccession());
        EXPECT_EQ(2, t.GetVersion());
    }
    try {
        // A name of one blank counts as missing, and the message lists the fields that did arrive.
        t.Set("", " ", 4, "R", true);
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL();
    } catch (const CSeqIdException& e) {
        EXPECT_EQ("Accession and name missing for Textseq-id (but got version 4, release R)",
                  e.GetMsg());
    }
    try {
        // X has no version in its text, so nothing but the sign can be refused here.
        t.Set("X", "", -1, "", true);
        FAIL();
    } catch (const CSeqIdException& e) {
        EXPECT_EQ("Unexpected negative version -1 for accession X", e.GetMsg());
    }
}

TEST(SeqIdText, FromNumbersAndDbtags)
{
    EXPECT_EQ("gim|7", CSeq_id(CSeq_id::e_Giim, 7).AsFastaString());
    EXPECT_EQ("lcl|9", CSeq_id(CSeq_id::e_Local, 9).AsFastaString());
    struct SCase { CSeq_id::E_Choice type; int id; const char* message; };
    // A gi has to be above zero, and velbrin ids are made of text, so they cannot be built from a
    // number at all.
    const SCase bad[] = {
        { CSeq_id::e_Gi, 0, "Non-positive numeric ID 0" },
        { CSeq_id::e_Gi, -3, "Non-positive numeric ID -3" },
        { CSeq_id::e_Velbrin, 5, "Invalid numeric ID type velbrin" },
    };
    for (const SCase& c : bad) {
        try {
            CSeq_id id(c.type, c.id);
            // ADD_FAILURE lets the loop go on, so that the remaining rows are still checked.
            ADD_FAILURE() << c.message;
        } catch (const CSeqIdException& e) {
            EXPECT_EQ(c.message, e.GetMsg());
        }
    }

    // A null str means that num is used for the tag. The general field says whether an unknown
    // database may become a gnl id.
    struct STagCase { const char* db; int num; const char* str; bool general; const char* expected; };
    // Known databases are turned into their own id types, and an accession is split as in parsed
    // text. GI takes its number from either form of tag, 42 or "42". The name taxon has no type of
    // its own, so it gives gnl|taxon|9606 when general ids are allowed and an error when they are
    // not.
    const STagCase tags[] = {
        { "EMBL", 0, "AJ000001.3", false, "emb|AJ000001.3|" },
        { "DDBJ", 0, "AB000001", false, "dbj|AB000001|" },
        { "GI", 42, nullptr, false, "gi|42" },
        { "GI", 0, "42", false, "gi|42" },
        // a gi of 0 or below is refused like any other
        { "GI", 0, nullptr, false, "! Non-positive numeric ID 0" },
        { "GI", -7, nullptr, false, "! Non-positive numeric ID -7" },
        { "taxon", 9606, nullptr, true, "gnl|taxon|9606" },
        { "taxon", 9606, nullptr, false, "! Unrecognized Dbtag DB taxon" },
        { "EMBL", 0, "AJ1.x", false,
          "! Version embedded in accession AJ1.x is not a positive integer" },
    };
    for (const STagCase& c : tags) {
        CDbtag tag;
        tag.SetDb(c.db);
        if (c.str) {
            tag.SetTag().SetStr(c.str);
        } else {
            tag.SetTag().SetId(c.num);
        }
        std::string got;
        try {
            got = CSeq_id(tag, c.general).AsFastaString();
        } catch (const CSeqIdException& e) {
            // Uses the same "! " form as s_Parse, so one column can hold ids and messages.
            got = "! " + e.GetMsg();
        }
        EXPECT_EQ(c.expected, got) << c.db;
    }
    CDbtag unset;
    unset.SetDb("X");
    try {
        // General ids are allowed here, so the unknown database X is not the reason for the
        // failure; the tag without a value is.
        CSeq_id id(unset, true);
        FAIL();
    } catch (const CSeqIdException& e) {
        EXPECT_EQ("Bad CDbtag tag type not set", e.GetMsg());
    }
}

TEST(SeqIdText, InverseTagsAndLocalIds)
{
    // Tags are found without regard to case, and sp and tr share one variant. The checks below add
    // a full variant name, the short form oth, and pgp, which shares its variant with pat.
    EXPECT_EQ(CSeq_id::e_Swissprot, CSeq_id::WhichInverseSeqId("TR"));
    EXPECT_EQ(CSeq_id::e_Named_annot_track, CSeq_id::WhichInverseSeqId("named_annot_track"));
    EXPECT_EQ(CSeq_id::e_Other, CSeq_id::WhichInverseSeqId("oth"));
    EXPECT_EQ(CSeq_id::e_Patent, CSeq_id::WhichInverseSeqId("pgp"));
    for (const char* unknown : { "???", "not_set", "xyz", "" }) {
        EXPECT_EQ(CSeq_id::e_not_set, CSeq_id::WhichInverseSeqId(unknown)) << unknown;
    }
    EXPECT_TRUE(CSeq_id::IsValidLocalID("abc"));
    // Blank, equals sign, bar, double quote and a byte outside ASCII are each refused inside an
    // otherwise good id. A bar, for one, would be read as a field separator in FASTA text.
    for (const char* bad : { "", "a b", "a=b", "a|b", "a\"b", "a\x80" }) {
        EXPECT_FALSE(CSeq_id::IsValidLocalID(bad)) << bad;
    }
}

TEST(SeqIdText, ValidIdsReadBack)
{
    EXPECT_TRUE(CSeq_id::IsValid(CSeq_id("vb|AC000001.2|ABC", 0x06)));
    EXPECT_TRUE(CSeq_id::IsValid(CSeq_id("gnl|DB|x1", 0x06)));
    EXPECT_FALSE(CSeq_id::IsValid(CSeq_id()));
    CSeq_id zero;
    // SetGi stores 0 without complaint, whereas the parser refuses gi|0, so IsValid has to catch
    // it.
    zero.SetGi(0);
    EXPECT_FALSE(CSeq_id::IsValid(zero));
    CSeq_id empty_text;
    // Selects the variant but sets neither accession nor name, which leaves nothing to identify.
    empty_text.SetVelbrin();
    EXPECT_FALSE(CSeq_id::IsValid(empty_text));
    std::list<CRef<CSeq_id>> ids;
    ids.push_back(CRef<CSeq_id>(new CSeq_id("gi|5", 0x06)));
    EXPECT_TRUE(CSeq_id::IsValid(ids));
    CRef<CSeq_id> bad(new CSeq_id);
    bad->SetGi(0);
    // One bad id makes the whole list invalid, even though it follows a good one.
    ids.push_back(bad);
    EXPECT_FALSE(CSeq_id::IsValid(ids));
}

TEST(SeqIdText, AccessionRanges)
{
    SSeqIdRange r("AB000100-AB000150");
    EXPECT_EQ("AB", r.prefix);
    EXPECT_EQ(100, r.start);
    EXPECT_EQ(150, r.stop);
    EXPECT_EQ(6, r.digits);
    // Both ends belong to the range: 150 - 100 + 1 = 51.
    EXPECT_EQ(51u, r.size());
    // The iterators build each accession from the prefix and the number padded to the stored digit
    // count, so 100 becomes AB000100. The end lies one past stop, which makes AB000150 the last
    // element.
    std::vector<std::string> accs(r.begin(), r.end());
    EXPECT_EQ("AB000100", accs.front());
    EXPECT_EQ("AB000150", accs.back());
    // GetID runs the accession through the classification rules; that is how the bare text obtains
    // its dbj tag.
    EXPECT_EQ("dbj|AB000100|", r.begin().GetID()->AsFastaString());
    // The prefix may be left out after the hyphen, but the digit count must still agree: 000150
    // has six digits like 000100. In the bad rows below, 1500 has four against three.
    SSeqIdRange short_form("AB000100-000150");
    EXPECT_EQ(150, short_form.stop);
    struct SCase { const char* text; const char* message; };
    const SCase bad[] = {
        { "AB100-AC150", "Mismatched prefixes in range AB100-AC150" },
        { "AB100-1500", "Mismatched digit counts in range AB100-1500" },
        { "AB100+5", "Expected hyphen in range AB100+5" },
    };
    for (const SCase& c : bad) {
        try {
            SSeqIdRange range(c.text);
            ADD_FAILURE() << c.text;
        } catch (const CSeqIdException& e) {
            EXPECT_EQ(c.message, e.GetMsg());
        }
    }
}

TEST(SeqIdText, FastaForms)
{
    struct SCase { const char* text; const char* fasta; };
    // Text ids keep the bar after the accession even without a name, so the empty field stays
    // visible. The sp and tr tags survive although both are one variant, because the release field
    // tells them apart. A lower-case chain is written doubled, as AA, the bar chain as VB, and a
    // missing chain as a blank.
    const SCase cases[] = {
        { "vb|AC000001.2|ABC", "vb|AC000001.2|ABC" },
        { "vb|AC000001.2", "vb|AC000001.2|" },
        { "vb|AC000001", "vb|AC000001|" },
        { "tr|P12345|NAME", "tr|P12345|NAME" },
        { "sp|P12345|NAME", "sp|P12345|NAME" },
        { "lcl|5", "lcl|5" },
        { "lcl|abc", "lcl|abc" },
        { "gnl|DB|123", "gnl|DB|123" },
        { "pgp|US|1234567|5", "pgp|US|1234567|5" },
        { "pdb|1ABC|A", "pdb|1ABC|A" },
        { "pdb|1ABC|AA", "pdb|1ABC|AA" },
        { "pdb|1ABC|VB", "pdb|1ABC|VB" },
        { "pdb|1ABC", "pdb|1ABC| " },
        { "prf||NAME", "prf||NAME" },
        { "qrb|NC_000001.11", "qrb|NC_000001.11|" },
        { "zph|ZZ1", "zph|ZZ1|" },
        { "nat|NA1", "nat|NA1|" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.fasta, CSeq_id(c.text, 0x06).AsFastaString()) << c.text;
    }
    EXPECT_EQ("???|", CSeq_id().AsFastaString());
}

TEST(SeqIdText, Labels)
{
    const int kBoth = CSeq_id::eLabelType_Both, kContent = CSeq_id::eLabelType_Content;
    const int kTag = CSeq_id::eLabelType_TypeTag;
    struct SCase { const char* text; int type; int flags; const char* label; };
    // The version appears only with fLabel_WithVersion, and the name only when there is no
    // accession. Accessions are put in upper case, but the name abc stays as it is. Labels lose
    // some of what FASTA text keeps: tr shows as sp, and the bar chain is written as itself, not
    // as VB. The type 7 is none of the label types used here and adds nothing.
    const SCase cases[] = {
        { "vb|AC000001.2|ABC", kBoth, 0, "vb|AC000001" },
        { "vb|AC000001.2|ABC", kBoth, CSeq_id::fLabel_WithVersion, "vb|AC000001.2" },
        { "vb|ac000001.2|abc", kContent, 0, "AC000001" },
        { "vb||abc", kContent, CSeq_id::fLabel_WithVersion, "abc" },
        { "gnl|DB|123", kBoth, 0, "gnl|DB:123" },
        { "gnl|DB|123", kBoth, CSeq_id::fLabel_DbAsTypeTag, "DB|123" },
        { "pat|US|1234567|5", kBoth, 0, "pat|US1234567_5" },
        { "pgp|US|1234567|5", kTag, 0, "pgp" },
        { "tr|P12345|NAME", kTag, 0, "sp" },
        { "pdb|1ABC|A", kContent, 0, "1ABC_A" },
        { "pdb|1ABC|AA", kContent, 0, "1ABC_AA" },
        { "pdb|1ABC|VB", kContent, 0, "1ABC_|" },
        { "pdb|1ABC", kContent, 0, "1ABC" },
        { "gi|5", CSeq_id::eLabelType_Fasta, 0, "gi|5" },
        { "gi|5", 7, 0, "" },
    };
    for (const SCase& c : cases) {
        std::string label;
        CSeq_id(c.text, 0x06).GetLabel(&label, CSeq_id::ELabelType(c.type), c.flags);
        EXPECT_EQ(c.label, label) << c.text;
    }
    std::string label;
    CSeq_id().GetLabel(&label, CSeq_id::eLabelType_Both);
    EXPECT_EQ("???|", label);

    // Starts at -1, a value neither call below should leave, so that a version that was not
    // written would show.
    int version = -1;
    label = "x:";
    // This overload keeps the version out of the label and returns it separately. GetLabel
    // appends, so the x: already in the string stays in front.
    CSeq_id("vb|AC000001.2", 0x06).GetLabel(&label, &version, CSeq_id::eLabelType_Content);
    EXPECT_EQ("x:AC000001", label);
    EXPECT_EQ(2, version);
    CSeq_id("gi|5", 0x06).GetLabel(&label, &version, CSeq_id::eLabelType_Content);
    // A gi has no version, so 0 is written over the 2 left by the call before.
    EXPECT_EQ(0, version);
    EXPECT_EQ("AC000001.2", CSeq_id("vb|AC000001.2", 0x06).GetSeqIdString(true));
}
