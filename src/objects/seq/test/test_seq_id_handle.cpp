// Interned Seq-ids: handles, the process-wide mapper, the index tree of
// each variant with its packed records, matching, and labels.

#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/seq_id_mapper.hpp>
#include <objects/seq/seq_id_tree.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Date_std.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <corelib/vorn_param.hpp>
#include "../../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>

// Checks how Seq-ids become shared handles and how those handles are found, matched, ordered and
// written as text. Small helpers build ids from FASTA text or from single fields, and most tests
// ask a private mapper with chosen packing settings for handles, so records of other tests cannot
// mix in. They then compare record addresses, packed numbers and FASTA texts. A record leaves its
// index when its last handle goes, so a test has to keep its handles in variables for as long as
// it expects searches to find them.
VORN_PARAM_DECL(bool, OBJECTS, PACK_TEXTID);
VORN_PARAM_DECL(bool, OBJECTS, PACK_GENERAL);

using namespace vorn;
using namespace vorn::objects;

namespace {

// Each call parses the text into a new object, so equal handles later on come from equal content
// and not from a shared id.
CRef<CSeq_id> s_Id(const char* text)
{
    return CRef<CSeq_id>(new CSeq_id(text, 0x06));
}

// Uses the process-wide mapper, which other tests use too. Tests that need a tree to start empty
// take one from s_Mapper instead.
CSeq_id_Handle s_H(const char* text)
{
    return CSeq_id_Handle::GetHandle(*s_Id(text));
}

// A null text or a version of 0 leaves that field unset. This matters for matching, where an id
// without a version behaves differently from one that has a version.
CRef<CSeq_id> s_Text(CSeq_id::E_Choice type, const char* acc, int version = 0,
                     const char* name = nullptr, const char* release = nullptr)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->Select(type);
    // The text variants share one field type, reached here through a const accessor whatever the
    // variant is. The id was made non-const just above, so writing through the cast is allowed.
    CTextseq_id& t = const_cast<CTextseq_id&>(*id->GetTextseq_Id());
    if (acc) t.SetAccession(acc);
    if (version) t.SetVersion(version);
    if (name) t.SetName(name);
    if (release) t.SetRelease(release);
    return id;
}

// The tag is a string when str is given and an integer otherwise. "42" and 42 are different ids,
// though they can match each other.
CRef<CSeq_id> s_General(const char* db, const char* str, int num = 0)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetGeneral().SetDb(db);
    if (str) {
        id->SetGeneral().SetTag().SetStr(str);
    } else {
        id->SetGeneral().SetTag().SetId(num);
    }
    return id;
}

/// The FASTA texts of a handle set, sorted.
std::string s_Texts(const TSeq_id_HandleSet& set)
{
    // The set sorts the texts, which makes the result independent of handle order, but it also
    // merges equal texts. Tests that care about the number of handles check size() instead.
    std::set<std::string> texts;
    for (const CSeq_id_Handle& h : set) {
        texts.insert(h.AsString());
    }
    std::string s;
    for (const std::string& t : texts) {
        s += (s.empty() ? "" : " ") + t;
    }
    return s;
}

/// A mapper of its own, made under the given packing settings (through
/// their environment variables); kept for the process like the
/// process-wide one, which its gi record holds too.
CRef<CSeq_id_Mapper> s_Mapper(bool pack_text, bool pack_general)
{
    // The last argument 1 overwrites a value already in the environment, so the caller's choice
    // wins.
    setenv("OBJECTS_PACK_TEXTID", pack_text ? "1" : "0", 1);
    setenv("OBJECTS_PACK_GENERAL", pack_general ? "true" : "false", 1);
    // The parameters have to be reset after the variables change, or a value taken up earlier
    // could still be in force when the mapper is made.
    VORN_PARAM_TYPE(OBJECTS, PACK_TEXTID)::ResetDefault();
    VORN_PARAM_TYPE(OBJECTS, PACK_GENERAL)::ResetDefault();
    // never destroyed: a mapper and its gi record hold each other
    static std::vector<CRef<CSeq_id_Mapper>>* s_Kept = new std::vector<CRef<CSeq_id_Mapper>>;
    // The mapper must be made between the two rounds of resets: it takes the settings at this
    // point and keeps them after the variables are gone.
    s_Kept->emplace_back(new CSeq_id_Mapper);
    unsetenv("OBJECTS_PACK_TEXTID");
    unsetenv("OBJECTS_PACK_GENERAL");
    // Returns both parameters to their defaults, so the choice made here does not reach mappers
    // made later.
    VORN_PARAM_TYPE(OBJECTS, PACK_TEXTID)::ResetDefault();
    VORN_PARAM_TYPE(OBJECTS, PACK_GENERAL)::ResetDefault();
    return s_Kept->back();
}

} // namespace

TEST(SeqIdHandle, EqualIdsShareOneRecord)
{
    CSeq_id_Handle a = s_H("lcl|ABC");
    CSeq_id_Handle b = s_H("lcl|abc");
    EXPECT_EQ(a, b);
    // Local names ignore case, and equal ids lead to the same record, not just to records that
    // compare equal.
    EXPECT_EQ(a.x_GetInfo(), b.x_GetInfo());
    EXPECT_NE(s_H("lcl|5"), CSeq_id_Handle::GetHandle(*s_General("x", "5")));
    // The text "lcl|5" gives an integer local id, while this one holds the string "5". They look
    // alike in FASTA but are different ids.
    CSeq_id local_str;
    local_str.SetLocal().SetStr("5");
    EXPECT_NE(s_H("lcl|5"), CSeq_id_Handle::GetHandle(local_str));
    // Counts exactly a and b, since the temporary handles above are gone. One more live handle for
    // this id would change the number.
    EXPECT_EQ(2, a.x_GetInfo()->GetLockCounter());
    EXPECT_TRUE(a == *s_Id("lcl|aBc"));
    EXPECT_FALSE(a == *s_Id("lcl|abd"));
    EXPECT_EQ(CSeq_id_Mapper::GetInstance(), CSeq_id_Mapper::GetInstance());
}

TEST(SeqIdHandle, GiHandles)
{
    CSeq_id_Handle g1 = CSeq_id_Handle::GetHandle(TGi(1));
    CSeq_id_Handle g2 = s_H("gi|2");
    // The gi handles share one record and the number sits in the handle as its packed value. Equal
    // record addresses therefore do not mean equal ids.
    EXPECT_EQ(g1.x_GetInfo(), g2.x_GetInfo());
    EXPECT_EQ(1, g1.GetPacked());
    EXPECT_EQ(2u, g2.GetHash());
    EXPECT_TRUE(g1 < g2);
    EXPECT_TRUE(g2 < s_H("lcl|z"));
    // Compared as numbers, 3 comes before 10; as text, "10" would come first.
    EXPECT_EQ(-1, CSeq_id_Handle::GetHandle(TGi(3)).CompareOrdered(CSeq_id_Handle::GetHandle(TGi(10))));
    EXPECT_EQ("gi|5", CSeq_id_Handle::GetHandle(TGi(5)).AsString());
    EXPECT_TRUE(CSeq_id_Handle::GetHandle(TGi(5)) == *s_Id("gi|5"));
    EXPECT_FALSE(CSeq_id_Handle::GetHandle(TGi(5)) == *s_Id("lcl|5"));
    CSeq_id zero;
    // Zero is a usable gi. Both ways of making the handle agree, and it gives back gi 0 rather
    // than acting as an empty handle.
    zero.SetGi(0);
    CSeq_id_Handle z1 = CSeq_id_Handle::GetHandle(zero);
    CSeq_id_Handle z2 = CSeq_id_Handle::GetHandle(TGi(0));
    EXPECT_EQ(z1, z2);
    EXPECT_EQ(0, z1.GetPacked());
    EXPECT_EQ(0, z1.GetSeqId()->GetGi());

    // one cached id, made anew while a caller still holds the last one
    CConstRef<CSeq_id> first = g1.GetSeqId();
    // The caller still holds the cached id through first, so it must not be rewritten; a second
    // object is made, and first keeps showing gi 1.
    CConstRef<CSeq_id> second = g2.GetSeqId();
    EXPECT_NE(first.GetPointer(), second.GetPointer());
    EXPECT_EQ(1, first->GetGi());
    EXPECT_EQ(2, second->GetGi());
    // Only the address is kept, without a reference. Once first and second are reset, the cached
    // object has no outside holder and is used again for g1, so the address that showed gi 2 comes
    // back.
    const CSeq_id* kept = second.GetPointer();
    first.Reset();
    second.Reset();
    EXPECT_EQ(kept, g1.GetSeqId().GetPointer());
}

TEST(SeqIdHandle, EmptyHandle)
{
    CSeq_id_Handle h;
    EXPECT_FALSE(h);
    EXPECT_EQ(0u, h.GetHash());
    // An empty handle has two spellings: AsString gives "unknown", while the stream output gives
    // "null".
    EXPECT_EQ("unknown", h.AsString());
    std::ostringstream out;
    out << h << " " << CSeq_id_Handle::GetHandle(TGi(7));
    EXPECT_EQ("null gi|7", out.str());
    EXPECT_THROW(h.GetSeqId(), CCoreException);
    // An id with no variant chosen gives an empty handle and no exception.
    EXPECT_FALSE(CSeq_id_Handle::GetHandle(CSeq_id()));
}

TEST(SeqIdHandle, LastHandleUnindexesItsRecord)
{
    // A private mapper is needed because the checks below expect the local tree to be empty at the
    // start.
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CSeq_id_Which_Tree& local = mapper->x_GetTree(CSeq_id::e_Local);
    EXPECT_TRUE(local.Empty());
    const CSeq_id_Info* info;
    {
        CSeq_id_Handle h = mapper->GetHandle(*s_Id("lcl|gone"));
        info = h.x_GetInfo();
        EXPECT_FALSE(local.Empty());
        // The argument true means look up only. It finds the record here, and later returns an
        // empty handle for "gone" and "never" without creating a record.
        EXPECT_EQ(h, mapper->GetHandle(*s_Id("lcl|gone"), true));
    }
    // The inner block has ended and h was the last handle, so the record has been taken out of the
    // tree.
    EXPECT_TRUE(local.Empty());
    EXPECT_FALSE(mapper->GetHandle(*s_Id("lcl|gone"), true));
    EXPECT_FALSE(mapper->GetHandle(*s_Id("lcl|never"), true));
    EXPECT_TRUE(local.Empty());
    // An id that was dropped can be indexed again like a new one.
    CSeq_id_Handle again = mapper->GetHandle(*s_Id("lcl|gone"));
    EXPECT_TRUE(again);
    (void) info;
    // every other plain tree likewise
    for (const char* text : { "bbs|4", "bbm|4", "pat|US|1|2", "pdb|1ABC|A", "vb|A1|N" }) {
        // Taken from the handle inside the block and used after it, when the handle is gone and
        // the tree must be empty again.
        CSeq_id::E_Choice type;
        {
            CSeq_id_Handle h = mapper->GetHandle(*s_Id(text));
            type = h.Which();
            EXPECT_FALSE(mapper->x_GetTree(type).Empty()) << text;
        }
        EXPECT_TRUE(mapper->x_GetTree(type).Empty()) << text;
    }
}

TEST(SeqIdHandle, IntegerLocalAndGiimTrees)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CSeq_id_Handle bbs = mapper->GetHandle(*s_Id("bbs|12"));
    TSeq_id_HandleSet found;
    mapper->x_GetTree(CSeq_id::e_Gibbsq).FindMatchStr("12", found);
    // The set is not cleared between the two searches, so the single result shows both that "12"
    // is found and that "x12" adds nothing.
    mapper->x_GetTree(CSeq_id::e_Gibbsq).FindMatchStr("x12", found);
    EXPECT_EQ("bbs|12", s_Texts(found));

    CSeq_id str5;
    str5.SetLocal().SetStr("5");
    // Only the integer id exists at first, so a search for the text "5" falls back to it.
    CSeq_id_Handle int5 = mapper->GetHandle(*s_Id("lcl|5"));
    found.clear();
    mapper->x_GetTree(CSeq_id::e_Local).FindMatchStr("5", found);
    EXPECT_EQ(int5, *found.begin());
    CSeq_id_Handle s5 = mapper->GetHandle(str5);
    found.clear();
    mapper->x_GetTree(CSeq_id::e_Local).FindMatchStr("5", found);
    // Once the string id exists, the same search returns that one alone, although the integer id
    // is still held.
    EXPECT_EQ(1u, found.size());
    EXPECT_EQ(s5, *found.begin());

    CSeq_id g1, g2;
    g1.SetGiim().SetId(9);
    g1.SetGiim().SetDb("a");
    g2.SetGiim().SetId(9);
    g2.SetGiim().SetDb("b");
    CSeq_id_Handle h1 = mapper->GetHandle(g1), h2 = mapper->GetHandle(g2);
    // The number 9 is the same but the databases differ, so these are two ids. A search by number
    // alone returns both.
    EXPECT_NE(h1, h2);
    found.clear();
    mapper->x_GetTree(CSeq_id::e_Giim).FindMatchStr("9", found);
    EXPECT_EQ(2u, found.size());
    // Gi handles belong to the gi tree; asking another tree for one throws.
    EXPECT_THROW(mapper->x_GetTree(CSeq_id::e_Local).GetGiHandle(5), CSeq_id_MapperException);
}

TEST(SeqIdHandle, TextPacking)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    struct SCase { const char* acc; bool packed; const char* prefix; size_t digits; int number; };
    // Packing splits an accession into a prefix and a short number. In QX000000123 the last six
    // digits give 123 and the extra zeros join the prefix, "QX000". The unpacked rows include ones
    // with too many digits, too few digits, no digits and only zeros.
    const SCase cases[] = {
        { "QQ_000123", true, "QQ_", 6, 123 },
        { "QX000000123", true, "QX000", 6, 123 },
        { "Q12345", true, "Q", 5, 12345 },
        { "QR123456", true, "QR", 6, 123456 },
        { "QWXYZ12345", false, "", 0, 0 },
        { "QX1234567890", false, "", 0, 0 },
        { "QZ_ABCD01000001", false, "", 0, 0 },
        { "QRS", false, "", 0, 0 },
        { "QX00000", false, "", 0, 0 },
        { "Q1", false, "", 0, 0 },
        { "12345678", true, "", 8, 12345678 },
    };
    for (const SCase& c : cases) {
        CSeq_id_Textseq_Info::TKey key = CSeq_id_Textseq_Info::ParseAcc(c.acc, nullptr);
        EXPECT_EQ(c.packed, key.IsSet()) << c.acc;
        if (key.IsSet()) {
            EXPECT_EQ(c.prefix, key.m_Prefix) << c.acc;
            EXPECT_EQ(c.digits, key.GetAccDigits()) << c.acc;
            EXPECT_EQ(c.number, CSeq_id_Textseq_Info::ParseAccNumber(c.acc, key)) << c.acc;
        }
        CSeq_id_Handle h = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, c.acc, 1));
        EXPECT_EQ(c.packed, h.IsPacked()) << c.acc;
        // The text must be the same whether or not the id was packed. For QQ_000123 the stored
        // number is 123, and the digit count 6 in the key brings back the three zeros.
        EXPECT_EQ(std::string("vb|") + c.acc + ".1|", h.AsString()) << c.acc;
    }
    CSeq_id_Handle a = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456"));
    CSeq_id_Handle b = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR654321"));
    // Accessions with the same prefix and digit count share one record, and the packed number
    // alone tells them apart.
    EXPECT_EQ(a.x_GetInfo(), b.x_GetInfo());
    EXPECT_EQ(123456, a.GetPacked());
    EXPECT_EQ(654321, b.GetPacked());
    CSeq_id_Handle v1 = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456", 1));
    CSeq_id_Handle v2 = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456", 2));
    // The version belongs to the record and not to the packed number, so .1 and .2 need separate
    // records.
    EXPECT_NE(v1.x_GetInfo(), v2.x_GetInfo());
    // a name keeps an accession unpacked, and equal such ids meet
    CSeq_id_Handle named = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR1", 1, "N", "R"));
    EXPECT_FALSE(named.IsPacked());
    // Accession and name are compared without regard to case, but the release is not: "R" and "r"
    // give different handles.
    EXPECT_EQ(named, mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "qr1", 1, "n", "R")));
    EXPECT_NE(named, mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR1", 1, "N", "r")));
}

// The variants sharing a tree keep their own records, so a handle always
// gives back the variant it was made of.
TEST(SeqIdHandle, SharedTreeKeepsTheVariant)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CSeq_id_Handle vb = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QS123456", 1));
    CSeq_id_Handle embl = mapper->GetHandle(*s_Text(CSeq_id::e_Embl, "QS123456", 1));
    // The same accession under two variants gives two handles that still match each other in both
    // directions.
    EXPECT_NE(vb, embl);
    EXPECT_EQ("vb|QS123456.1|", vb.AsString());
    EXPECT_EQ("emb|QS123456.1|", embl.AsString());
    EXPECT_TRUE(mapper->x_Match(vb, embl));
    EXPECT_TRUE(mapper->x_Match(embl, vb));
    // A gi lives in a different tree, so it cannot match a text id.
    EXPECT_FALSE(mapper->x_Match(vb, mapper->GetGiHandle(5)));
    TSeq_id_HandleSet found;
    vb.GetMatchingHandles(found);
    EXPECT_EQ("emb|QS123456.1| vb|QS123456.1|", s_Texts(found));
}

TEST(SeqIdHandle, TextMatching)
{
    // Packing is only a way of storing, so each result below must be the same with it on and off.
    for (bool pack : { true, false }) {
        CRef<CSeq_id_Mapper> mapper = s_Mapper(pack, true);
        CSeq_id_Handle bare = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456"));
        CSeq_id_Handle v1 = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456", 1));
        CSeq_id_Handle v2 = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456", 2));
        // This neighbour differs in the last digit only. With packing on it shares a record with
        // bare, so a search that compared records without the number would wrongly return it.
        CSeq_id_Handle other = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123457"));
        EXPECT_EQ(pack, bare.IsPacked());
        TSeq_id_HandleSet found;
        // An id without a version matches each version of its accession as well as itself.
        mapper->GetMatchingHandles(bare, found);
        EXPECT_EQ("vb|QR123456.1| vb|QR123456.2| vb|QR123456|", s_Texts(found)) << pack;
        found.clear();
        // With a version given, the match is exact: neither .2 nor the form without a version is
        // returned.
        mapper->GetMatchingHandles(v1, found);
        EXPECT_EQ("vb|QR123456.1|", s_Texts(found)) << pack;
        found.clear();
        // The reverse search asks which ids would have matched this one: the form without a
        // version and v2 itself, but not v1.
        mapper->GetReverseMatchingHandles(v2, found);
        EXPECT_EQ("vb|QR123456.2| vb|QR123456|", s_Texts(found)) << pack;
        found.clear();
        // No id here has version 7, yet three are found: the text search drops the version and
        // goes by accession.
        mapper->GetMatchingHandlesStr("QR123456.7", found);
        EXPECT_EQ("vb|QR123456.1| vb|QR123456.2| vb|QR123456|", s_Texts(found)) << pack;
        // A higher version is better, equal versions are not, and having a version beats having
        // none.
        EXPECT_TRUE(mapper->x_IsBetter(mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456", 3)), v2));
        EXPECT_FALSE(mapper->x_IsBetter(v2, v2));
        EXPECT_FALSE(mapper->x_IsBetter(v1, v2));
        EXPECT_FALSE(mapper->x_IsBetter(bare, v1));
        EXPECT_TRUE(mapper->x_IsBetter(v1, bare));
        // Matching goes one way: an id without a version matches a versioned one, but not the
        // reverse.
        EXPECT_TRUE(bare.MatchesTo(v1));
        EXPECT_FALSE(v1.MatchesTo(bare));
        (void) other;
    }
}

TEST(SeqIdHandle, NameMatching)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CSeq_id_Handle stored = mapper->GetHandle(*s_Text(CSeq_id::e_Swissprot, nullptr, 0, "NAME_H"));
    // The id asked for has an accession and a release that the stored one lacks, so the name is
    // all they share. For this variant that is enough.
    CSeq_id_Handle asked = mapper->GetHandle(*s_Text(CSeq_id::e_Swissprot, "P1", 0, "NAME_H",
                                                     "reviewed"));
    TSeq_id_HandleSet found;
    mapper->GetMatchingHandles(asked, found);
    EXPECT_TRUE(found.count(stored));
    CSeq_id_Handle vb_stored = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, nullptr, 0, "NM1"));
    // The same arrangement under e_Velbrin must not match, so the name rule depends on the
    // variant.
    CSeq_id_Handle vb_asked = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "A1", 0, "NM1",
                                                        "reviewed"));
    found.clear();
    mapper->GetMatchingHandles(vb_asked, found);
    EXPECT_FALSE(found.count(vb_stored));
}

TEST(SeqIdHandle, WeakMatching)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CSeq_id_Handle vb = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QT123456"));
    // This handle and oth are not searched for directly, but they must stay alive or their records
    // would leave the index and the weak search could not return them.
    CSeq_id_Handle tpg = mapper->GetHandle(*s_Text(CSeq_id::e_Tpg, "QT123456"));
    CSeq_id_Handle oth = mapper->GetHandle(*s_Text(CSeq_id::e_Other, "QT123456", 1));
    TSeq_id_HandleSet found;
    mapper->GetMatchingHandles(vb, found);
    EXPECT_EQ("vb|QT123456|", s_Texts(found));
    found.clear();
    // Weak matching crosses to other text variants, and the id found there may have a version
    // although vb has none.
    mapper->GetMatchingHandles(vb, found, CSeq_id_Handle::eAllowWeakMatch);
    EXPECT_EQ("qrb|QT123456.1| tpg|QT123456| vb|QT123456|", s_Texts(found));
    EXPECT_TRUE(mapper->HaveMatchingHandles(vb, CSeq_id_Handle::eAllowWeakMatch));
    (void) tpg;
    (void) oth;
}

TEST(SeqIdHandle, GeneralPacking)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    struct SCase { int tag; int number; };
    // Keeps the handles alive through the loop, so that the comparison with the first record is
    // against one still in use.
    std::vector<CSeq_id_Handle> held;
    // Positive tags are packed as they are, while zero and negative ones move down by one: 0
    // becomes -1 and -5 becomes -6. So 0 is not used as a packed number for a tag.
    for (SCase c : { SCase{ 1, 1 }, SCase{ 0, -1 }, SCase{ -5, -6 } }) {
        held.push_back(mapper->GetHandle(*s_General("ABC", nullptr, c.tag)));
        EXPECT_EQ(c.number, held.back().GetPacked());
        EXPECT_EQ(c.tag, held.back().GetSeqId()->GetGeneral().GetTag().GetId());
        EXPECT_EQ(held.front().x_GetInfo(), held.back().x_GetInfo());
    }
    // Moving INT_MIN down by one would overflow an int, so this tag is kept in a record of its
    // own, unpacked.
    CSeq_id_Handle min = mapper->GetHandle(*s_General("ABC", nullptr, INT_MIN));
    EXPECT_FALSE(min.IsPacked());
    EXPECT_EQ(INT_MIN, min.GetSeqId()->GetGeneral().GetTag().GetId());

    CSeq_id_Handle s1 = mapper->GetHandle(*s_General("DB", "QZ000123"));
    CSeq_id_Handle s2 = mapper->GetHandle(*s_General("DB", "QZ000124"));
    CSeq_id_Handle s0 = mapper->GetHandle(*s_General("DB", "QZ000000"));
    EXPECT_EQ(s1.x_GetInfo(), s2.x_GetInfo());
    // The number in QZ000000 is 0 and is stored as -1 by the same shift. The prefix and the digit
    // count 6 are enough to rebuild the text.
    EXPECT_EQ(-1, s0.GetPacked());
    EXPECT_EQ("gnl|DB|QZ000000", s0.AsString());
    EXPECT_EQ("gnl|DB|QZ000124", s2.AsString());
    // Two digits are too few to pack, so this tag gets a plain record.
    EXPECT_FALSE(mapper->GetHandle(*s_General("DB", "QZ12")).IsPacked());
    // Both the database and the tag ignore case.
    EXPECT_EQ(mapper->GetHandle(*s_General("ABC", "qz1")),
              mapper->GetHandle(*s_General("abc", "QZ1")));

    // In x1234567y89 the run 1234567 is chosen, and "y89" stays as the suffix. Of the eleven
    // digits in a12345678901 only the last nine form the number and "12" joins the prefix; nine
    // digits always fit in a 32-bit int.
    struct SParse { const char* tag; const char* prefix; size_t digits; const char* suffix; };
    for (SParse c : { SParse{ "QZ1234", "QZ", 4, "" }, SParse{ "q12x", "q", 2, "x" },
                      SParse{ "x1234567y89", "x", 7, "y89" },
                      SParse{ "a12345678901", "a12", 9, "" } }) {
        CDbtag tag;
        tag.SetDb("D");
        tag.SetTag().SetStr(c.tag);
        CSeq_id_General_Str_Info::TKey key = CSeq_id_General_Str_Info::Parse(tag);
        EXPECT_EQ(c.prefix, key.m_StrPrefix) << c.tag;
        EXPECT_EQ(c.digits, key.GetStrDigits()) << c.tag;
        EXPECT_EQ(c.suffix, key.m_StrSuffix) << c.tag;
    }

    CSeq_id unset;
    unset.SetGeneral().SetDb("X");
    // The tag is present but neither its string nor its integer form is chosen, so there is
    // nothing to index and the mapper throws.
    unset.SetGeneral().SetTag();
    try {
        mapper->GetHandle(unset);
        FAIL();
    } catch (const CSeq_id_MapperException& e) {
        EXPECT_EQ(CSeq_id_MapperException::eEmptyError, e.GetErrCode());
        EXPECT_EQ("Can not create index for an empty db-tag", e.GetMsg());
    }
}

TEST(SeqIdHandle, GeneralMatching)
{
    for (bool pack : { true, false }) {
        CRef<CSeq_id_Mapper> mapper = s_Mapper(true, pack);
        CSeq_id_Handle num = mapper->GetHandle(*s_General("ABC", nullptr, 42));
        CSeq_id_Handle str = mapper->GetHandle(*s_General("ABC", "42"));
        CSeq_id_Handle zero_str = mapper->GetHandle(*s_General("ABC", "042"));
        EXPECT_EQ(pack, num.IsPacked());
        TSeq_id_HandleSet found;
        mapper->GetMatchingHandles(num, found);
        // The integer 42 matches itself and the string "42", in both storage modes.
        EXPECT_EQ(2u, found.size()) << pack;
        EXPECT_TRUE(found.count(str)) << pack;
        found.clear();
        mapper->GetMatchingHandles(zero_str, found);
        // "042" is not how the integer 42 is written, so it matches only itself.
        EXPECT_EQ(1u, found.size()) << pack;
        found.clear();
        mapper->GetMatchingHandlesStr("42", found);
        EXPECT_TRUE(found.count(str)) << pack;
    }
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CSeq_id_Handle suffixed = mapper->GetHandle(*s_General("ABC", "QZ123x"));
    // False although the handle itself is indexed, so the question is about matches with other
    // forms. It is true for "123" although no integer tag 123 was made in this mapper.
    EXPECT_FALSE(mapper->HaveMatchingHandles(suffixed));
    EXPECT_TRUE(mapper->HaveMatchingHandles(mapper->GetHandle(*s_General("ABC", "123"))));
}

TEST(SeqIdHandle, PatentAndPdbTrees)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    CRef<CSeq_id> p1 = s_Id("pat|US|1234567|1");
    CRef<CSeq_id> p1doc = s_Id("pat|us|1234567|1");
    p1doc->SetPatent().SetCit().SetDoc_type("A");
    CSeq_id_Handle h1 = mapper->GetHandle(*p1);
    // The country ignores case and the document type plays no part in the lookup, so both ids give
    // one handle.
    EXPECT_EQ(h1, mapper->GetHandle(*p1doc));
    CSeq_id_Handle h2 = mapper->GetHandle(*s_Id("pat|US|1234567|2"));
    EXPECT_NE(h1, h2);
    CSeq_id_Handle app = mapper->GetHandle(*s_Id("pgp|US|7654321|1"));
    TSeq_id_HandleSet found;
    CSeq_id_Which_Tree& patents = mapper->x_GetTree(CSeq_id::e_Patent);
    // Applications and granted patents are kept in the same tree, and a text search reaches both
    // kinds of number.
    patents.FindMatchStr("7654321", found);
    EXPECT_EQ("pgp|US|7654321|1", s_Texts(found));
    found.clear();
    patents.FindMatchStr("1234567", found);
    // The number alone is searched for, so sequences 1 and 2 of the same patent both come back.
    EXPECT_EQ(2u, found.size());
    CSeq_id empty_pat;
    // A country without a patent or application number cannot be indexed. Making a handle throws,
    // while a lookup only returns an empty handle.
    empty_pat.SetPatent().SetCit().SetCountry("US");
    EXPECT_THROW(mapper->GetHandle(empty_pat), CSeq_id_MapperException);
    EXPECT_FALSE(mapper->GetHandle(empty_pat, true));

    CPDB_seq_id key_id;
    key_id.SetMol().Set("1abc");
    key_id.SetChain('A');
    EXPECT_EQ("1abcA", CSeq_id_PDB_Tree::x_IdToStrKey(key_id));
    // A lower-case chain is written as its capital letter twice, so chains "a" and "A" stay apart
    // even where case is ignored. An unset chain of 0 becomes a space and "|" becomes "VB".
    key_id.SetChain('a');
    EXPECT_EQ("1abcAA", CSeq_id_PDB_Tree::x_IdToStrKey(key_id));
    key_id.SetChain(0);
    EXPECT_EQ("1abc ", CSeq_id_PDB_Tree::x_IdToStrKey(key_id));
    key_id.SetChain('|');
    EXPECT_EQ("1abcVB", CSeq_id_PDB_Tree::x_IdToStrKey(key_id));

    CRef<CSeq_id> plain = s_Id("pdb|1XYZ|A");
    CRef<CSeq_id> dated = s_Id("pdb|1XYZ|A");
    // The three ids have the same molecule and chain and differ only in the release date: none,
    // 2001 and 2002.
    dated->SetPdb().SetRel().SetStd().SetYear(2001);
    CRef<CSeq_id> dated2 = s_Id("pdb|1XYZ|A");
    dated2->SetPdb().SetRel().SetStd().SetYear(2002);
    CSeq_id_Handle hp = mapper->GetHandle(*plain), hd = mapper->GetHandle(*dated);
    CSeq_id_Handle hd2 = mapper->GetHandle(*dated2);
    found.clear();
    mapper->GetMatchingHandles(hp, found);
    // Without a date the id matches each release, so all three are found. The dated one matches
    // only itself.
    EXPECT_EQ(3u, found.size());
    found.clear();
    mapper->GetMatchingHandles(hd, found);
    EXPECT_EQ(1u, found.size());
    found.clear();
    mapper->GetReverseMatchingHandles(hd, found);
    // In reverse, the 2001 id is reached from itself and from the undated id, but not from the
    // 2002 one.
    EXPECT_EQ(2u, found.size());
    EXPECT_TRUE(found.count(hp));
    (void) hd2;
    (void) app;
}

TEST(SeqIdHandle, MapperRefusals)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    TSeq_id_HandleSet found;
    try {
        // The text search takes a bare accession, name or number. FASTA text with its "|" is
        // refused with an exception instead of being parsed.
        mapper->GetMatchingHandlesStr("gi|5", found);
        FAIL();
    } catch (const CSeq_id_MapperException& e) {
        EXPECT_EQ(CSeq_id_MapperException::eSymbolError, e.GetErrCode());
        EXPECT_STREQ("eSymbolError", e.GetErrCodeString());
        EXPECT_EQ("Symbol '|' is not supported here", e.GetMsg());
    }
    vorn_test::CDiagCapture capture(eDiag_Warning);
    // An empty handle is not an error here: the search adds nothing and posts a warning, and the
    // capture collects it.
    mapper->GetMatchingHandles(CSeq_id_Handle(), found);
    mapper->GetReverseMatchingHandles(CSeq_id_Handle(), found);
    EXPECT_TRUE(found.empty());
    // An ASSERT is needed, because the checks below index into the list.
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(1303, capture.Posted()[0].err_code);
    EXPECT_EQ(3, capture.Posted()[0].err_subcode);
    EXPECT_EQ("CSeq_id_Mapper::GetMatchingHandles() -- uninitialized seq-id",
              capture.Posted()[0].text);
    // The two searches share error code 1303, and subcodes 3 and 4 tell them apart.
    EXPECT_EQ(4, capture.Posted()[1].err_subcode);
    // A record made directly and without a mapper is enough here, since a plain record refuses to
    // unpack an id before it needs one.
    CSeq_id_Info bare(CSeq_id::e_Local, nullptr);
    try {
        bare.GetPackedSeqId(1);
        FAIL();
    } catch (const CSeq_id_MapperException& e) {
        EXPECT_EQ("CSeq_id_Handle is not packed", e.GetMsg());
    }
}

TEST(SeqIdHandle, Dump)
{
    CRef<CSeq_id_Mapper> mapper = s_Mapper(true, true);
    // Both handles are held to the end so that their records are still listed at the most detailed
    // level.
    CSeq_id_Handle h = mapper->GetHandle(*s_Id("lcl|dumped"));
    CSeq_id_Handle p = mapper->GetHandle(*s_Text(CSeq_id::e_Velbrin, "QR123456", 3));
    std::ostringstream none, total, lines, all;
    size_t bytes = mapper->Dump(none, 0);
    EXPECT_EQ("", none.str());
    // Level 0 prints nothing but still returns the size. Level 1 must report the same figure, as
    // no handle is made or dropped in between.
    EXPECT_EQ(bytes, mapper->Dump(total, 1));
    EXPECT_EQ("Total CSeq_id_Mapper bytes: " + std::to_string(bytes) + "\n", total.str());
    // Level 2 adds a line for each tree, including those that hold no ordinary records, and level
    // 3 goes on to single records.
    mapper->Dump(lines, 2);
    EXPECT_NE(std::string::npos, lines.str().find("CSeq_id_Handles(gi): virtual, small constant memory"));
    EXPECT_NE(std::string::npos, lines.str().find("CSeq_id_Handles(not set): virtual, no memory"));
    mapper->Dump(all, 3);
    EXPECT_NE(std::string::npos, all.str().find("  lcl|dumped\n"));
    // A packed record is listed by prefix and version; the number 123456 belongs to the handle and
    // so does not appear.
    EXPECT_NE(std::string::npos, all.str().find("  packed prefix QR.3\n"));
}

TEST(SeqIdHandle, MatchingIds)
{
    struct SCase { CRef<CSeq_id> id; const char* forms; };
    CRef<CSeq_id> dated = s_Id("pdb|1XYZ|A");
    dated->SetPdb().SetRel().SetStd().SetYear(2001);
    // The expected forms are the weaker ids obtained by leaving out parts. From accession, version
    // 2 and name ABC come four of them, and the full id is not repeated. An id with only an
    // accession or only a name has nothing to leave out, and a dated PDB id gives its undated
    // form.
    const SCase cases[] = {
        { s_Text(CSeq_id::e_Velbrin, "AC000001", 2, "ABC"),
          "vb|AC000001.2| vb|AC000001| vb|AC000001|ABC vb||ABC" },
        { s_Text(CSeq_id::e_Velbrin, "AC000001", 2), "vb|AC000001|" },
        { s_Text(CSeq_id::e_Velbrin, "AC000001"), "" },
        { s_Text(CSeq_id::e_Velbrin, nullptr, 0, "ABC"), "" },
        { s_Text(CSeq_id::e_Velbrin, "AC000001", 2, "ABC", "R1"),
          "vb|AC000001.2| vb|AC000001.2|ABC vb|AC000001| vb|AC000001|ABC vb|AC000001|ABC "
          "vb||ABC vb||ABC" },
        { s_Text(CSeq_id::e_Velbrin, nullptr, 3, "ABC"), "vb||ABC" },
        { dated, "pdb|1XYZ|A" },
        { s_Id("pdb|1XYZ|A"), "" },
        { s_Id("gi|5"), "" },
        { s_Id("lcl|x"), "" },
    };
    for (const SCase& c : cases) {
        TSeq_id_HandleSet found;
        c.id->GetMatchingIds(found);
        // the texts drop the release, so forms with and without it look alike
        std::string s;
        // A multiset is needed because repeated texts count: with a release there are seven forms,
        // two pairs of which look the same.
        std::multiset<std::string> texts;
        for (const CSeq_id_Handle& h : found) {
            texts.insert(h.AsString());
        }
        for (const std::string& t : texts) {
            s += (s.empty() ? "" : " ") + t;
        }
        EXPECT_EQ(c.forms, s) << c.id->AsFastaString();
    }
}

TEST(SeqIdHandle, Labels)
{
    // GetLabel puts the accession in capitals, while GetDirectLabel keeps "ab1.3" as it was given.
    EXPECT_EQ("AB123456.2", GetLabel(*s_Text(CSeq_id::e_Velbrin, "ab123456", 2)));
    EXPECT_EQ("xyz", GetLabel(*s_Text(CSeq_id::e_Velbrin, nullptr, 0, "xyz")));
    // A direct label needs a version for an accession; without one there is none to give.
    EXPECT_EQ("", GetDirectLabel(*s_Text(CSeq_id::e_Velbrin, "AB1")));
    EXPECT_EQ("ab1.3", GetDirectLabel(*s_Text(CSeq_id::e_Velbrin, "ab1", 3)));
    // The database name "LABEL" in capitals makes the tag itself the label. In lower case it is an
    // ordinary database, so the full "gnl|label|abc" is used and there is no direct label.
    EXPECT_EQ("abc", GetLabel(*s_General("LABEL", "abc")));
    EXPECT_EQ("abc", GetDirectLabel(*s_General("LABEL", "abc")));
    EXPECT_EQ("gnl|label|abc", GetLabel(*s_General("label", "abc")));
    EXPECT_EQ("", GetDirectLabel(*s_General("label", "abc")));
    EXPECT_EQ("", GetLabel(std::vector<CRef<CSeq_id>>()));
    std::vector<CRef<CSeq_id>> ids = { s_Id("gi|5"), s_Id("lcl|x"), s_Id("vb|AC1.1|") };
    // From several ids the best one is picked whatever its place in the list: here the versioned
    // accession, although it comes last.
    EXPECT_EQ("AC1.1", GetLabel(ids));
    EXPECT_EQ("gi|5", GetLabel(CSeq_id_Handle::GetHandle(TGi(5))));
    EXPECT_EQ("", GetDirectLabel(CSeq_id_Handle::GetHandle(TGi(5))));
    std::vector<CSeq_id_Handle> handles = { s_H("gi|5"), s_H("lcl|y") };
    // A local id is preferred to a gi, though the gi comes first.
    EXPECT_EQ("lcl|y", GetLabel(handles));
    // For different variants the result is the distance between their enum values and not just a
    // sign, so callers should test it against zero.
    EXPECT_EQ(int(CSeq_id::e_Local) - int(CSeq_id::e_Gi),
              s_H("lcl|q").CompareOrdered(s_H("gi|4")));
}
