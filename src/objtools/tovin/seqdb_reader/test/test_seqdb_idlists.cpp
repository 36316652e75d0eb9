// Identifier simplification and the positive and negative identifier
// lists built on it.

#include "seqdb_test_util.hpp"

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::seqdb_test;

namespace {

// Checks how a sequence id reduces to a kind plus a number or a string, and how id lists sort,
// search and intersect on those reduced forms. The two builders make general ids with an integer
// or a text tag for the simplification table and the list lookups. String entries are put into the
// lists in lower case, the form an id takes when it is reduced for a lookup. The tests share no
// state, but order matters inside them: a lookup sorts the list, so indexes and OIDs read later
// depend on it. The last test covers the bit vector's growth.
CRef<CSeq_id> s_General(const char* db, int id)
{
    CRef<CSeq_id> s(new CSeq_id);
    s->SetGeneral().SetDb(db);
    s->SetGeneral().SetTag().SetId(id);
    return s;
}

// The tag's type changes the outcome, hence two overloads: "Db" with the number 3 reduces to the
// whole id "gnl|db|3", while "Db" with the text "TaG" reduces to "tag" alone.
CRef<CSeq_id> s_General(const char* db, const char* str)
{
    CRef<CSeq_id> s(new CSeq_id);
    s->SetGeneral().SetDb(db);
    s->SetGeneral().SetTag().SetStr(str);
    return s;
}

}  // namespace

TEST(SeqDBSimplify, SeqidByChoice)
{
    struct SCase {
        const char*   what;
        CRef<CSeq_id> id;
        ESeqDBIdType  kind;
        std::int64_t  number;   // for the numeric kinds
        std::string   str;      // for eStringId
        int           simplified;  // 1 true, 0 false, -1 unchanged
    };
    CRef<CSeq_id> local_num(new CSeq_id);
    local_num->SetLocal().SetId(5);
    CRef<CSeq_id> gibbsq(new CSeq_id);
    gibbsq->SetGibbsq(77);
    const SCase cases[] = {
        {"gi", CRef<CSeq_id>(new CSeq_id("gi|42")), eGiId, 42, "", 1},
        {"gibbsq", gibbsq, eStringId, 0, "77", 1},
        {"local number", local_num, eStringId, 0, "lcl|5", 1},
        {"local string", CRef<CSeq_id>(new CSeq_id("lcl|AbC")), eStringId, 0, "abc", 1},
        {"ordinal", s_General("TV_ORD_ID", 9), eOidId, 9, "", 1},
        {"pig", s_General("PIG", 11), ePigId, 11, "", 1},
        {"ti string tag", s_General("ti", "123456789012"), eTiId, 123456789012LL, "", 1},
        // Text where a number belongs names none of these: the whole id.
        {"ordinal, text tag", s_General("TV_ORD_ID", "abc"), eStringId, 0,
         "gnl|tv_ord_id|abc", 0},
        {"pig, text tag", s_General("PIG", "abc"), eStringId, 0, "gnl|pig|abc", 0},
        {"ti, text tag", s_General("ti", "abc"), eStringId, 0, "gnl|ti|abc", 0},
        {"kelvo any case", s_General("kElVo", "X1"), eStringId, 0, "gnl|kelvo|x1", -1},
        {"other general, string tag", s_General("Db", "TaG"), eStringId, 0, "tag", -1},
        {"other general, number", s_General("Db", 3), eStringId, 0, "gnl|db|3", 0},
        {"accession with version", CRef<CSeq_id>(new CSeq_id("qrb|WP_000001.2|")), eStringId,
         0, "wp_000001.2", 1},
        {"name only", CRef<CSeq_id>(new CSeq_id("sp||NAME_X")), eStringId, 0, "name_x", 1},
    };
    for (const SCase& c : cases) {
        // Both starting values are needed to tell "left alone" from "set". A case marked -1 must
        // hand back whatever went in, and the others must overwrite it either way.
        for (bool before : {false, true}) {
            // No case expects -7, so a numeric kind whose number was never written shows up as a
            // mismatch.
            std::int64_t number = -7;
            std::string str;
            bool simplified = before;
            // The null third argument supplies no fallback text, so ids that cannot be reduced
            // further come out as their own full text in lower case.
            EXPECT_EQ(c.kind, SeqDB_SimplifySeqid(*c.id, nullptr, number, str, simplified))
                << c.what;
            // Only the output that belongs to the kind is compared; for string kinds the number is
            // left unchecked here.
            if (c.kind == eStringId)
                EXPECT_EQ(c.str, str) << c.what;
            else
                EXPECT_EQ(c.number, number) << c.what;
            EXPECT_EQ(c.simplified < 0 ? before : c.simplified == 1, simplified) << c.what;
        }
    }
    // The fallback text is the caller's when given.
    std::int64_t number = 0;
    std::string str, text = "Whole|Text";
    bool simplified = true;
    // The same id gave "gnl|db|3" without a fallback. Now the caller's text replaces it, and it
    // too is lowercased.
    SeqDB_SimplifySeqid(*s_General("Db", 3), &text, number, str, simplified);
    EXPECT_EQ("whole|text", str);
}

TEST(SeqDBSimplify, AccessionText)
{
    struct SCase {
        const char*  text;
        ESeqDBIdType kind;
        std::int64_t number;
        std::string  str;
        bool         simplified;
    };
    const SCase cases[] = {
        // A bare accession is kept as given, case and all.
        {"WP_000001", eStringId, 4294967295LL, "WP_000001", false},
        {"gi|17", eGiId, 17, "", true},
        // The better ranked of several ids decides.
        {"qrb|NP_5.1|gi|17", eGiId, 17, "", true},
        {"gnl|TV_ORD_ID|8", eOidId, 8, "", true},
        // A first piece that names no id type: no candidates.
        {"zz|Q1", eStringId, 4294967295LL, "zz|Q1", false},
    };
    for (const SCase& c : cases) {
        // Starting from 0 shows that the number is written even when the result is a string: those
        // cases expect 4294967295, not the initial value.
        std::int64_t number = 0;
        std::string str;
        // Starts as the opposite of the expected flag, so a call that forgot to set it would fail.
        bool simplified = !c.simplified;
        EXPECT_EQ(c.kind, SeqDB_SimplifyAccession(c.text, number, str, simplified)) << c.text;
        EXPECT_EQ(c.number, number) << c.text;
        EXPECT_EQ(c.str, str) << c.text;
        EXPECT_EQ(c.simplified, simplified) << c.text;
    }
    EXPECT_EQ("WP_000001", SeqDB_SimplifyAccession("WP_000001"));
    EXPECT_EQ("", SeqDB_SimplifyAccession("gi|17"));
}

TEST(SeqDBGiList, OrderAndLookups)
{
    CSeqDBGiList list;
    auto err = ReaderError([&] { list.InsureOrder(CSeqDBGiList::eNoOrder); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_EQ("Out of sequence sort order requested.", err.second);
    // The cast makes a value that is no known order; it must be refused with its own message, not
    // treated as eNoOrder.
    err = ReaderError([&] { list.InsureOrder(CSeqDBGiList::ESortOrder(2)); });
    EXPECT_EQ("Unrecognized sort order requested.", err.second);

    for (int gi : {9, 3, 3, 7})
        list.AddGi(gi);
    std::vector<int> gis;
    // GetGiList reports storage order. The FindGi call below sorts the list in place, so the same
    // getter then returns 3, 3, 7, 9 with the duplicate kept.
    list.GetGiList(gis);
    EXPECT_EQ((std::vector<int>{9, 3, 3, 7}), gis);
    EXPECT_TRUE(list.FindGi(7));
    list.GetGiList(gis);
    EXPECT_EQ((std::vector<int>{3, 3, 7, 9}), gis);

    // One of two equal GIs is found; the other keeps its own OID.
    int oid = 0, index = 0;
    // After the sort the two 3s sit at indexes 0 and 1, and the search may land on either. The
    // returned index is therefore used, and the other entry must still have OID -1.
    ASSERT_TRUE(list.GiToOid(3, oid, index));
    list.SetGiOid(index, 40);
    EXPECT_EQ(-1, list.GetGiEntry(index == 0 ? 1 : 0).oid);
    // A miss must reset both outputs, which still hold values from the hit on 3.
    EXPECT_FALSE(list.GiToOid(4, oid, index));
    EXPECT_EQ(-1, oid);
    EXPECT_EQ(-1, index);

    // This value does not fit in 32 bits, so a TI narrowed on the way in or during lookup would
    // not be found.
    list.AddTi(5000000000ULL);
    list.AddSi("wp_1");
    // Entries after the sort stay where they are appended.
    EXPECT_TRUE(list.FindTi(5000000000ULL));
    EXPECT_TRUE(list.FindSi("wp_1"));
}

TEST(SeqDBGiList, FindIdByKind)
{
    CSeqDBGiList list;
    list.AddGi(2);
    list.AddTi(77);
    // Traced: "NP_1.4" reduces to "np_1.4" and matches "np_1" once the version is dropped. "XP_9"
    // reduces to "xp_9", and no version is guessed to reach "xp_9.3".
    list.AddSi("np_1");
    list.AddSi("xp_9.3");
    struct SCase {
        CRef<CSeq_id> id;
        bool          found;
    };
    const SCase cases[] = {
        {CRef<CSeq_id>(new CSeq_id("gi|2")), true},
        {s_General("ti", 77), true},
        {s_General("ti", "77"), true},
        // A versioned accession matches the unversioned entry, not back.
        {CRef<CSeq_id>(new CSeq_id("qrb|NP_1.4|")), true},
        {CRef<CSeq_id>(new CSeq_id("qrb|XP_9|")), false},
        {CRef<CSeq_id>(new CSeq_id("qrb|XP_9.3|")), true},
        {CRef<CSeq_id>(new CSeq_id("gi|3")), false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.found, list.FindId(*c.id)) << c.id->AsFastaString();
}

TEST(SeqDBNegativeList, KindFlagAndResort)
{
    CSeqDBNegativeList neg;
    // Starts true so that the first lookup, on an empty list, has to clear it.
    bool listed = true;
    EXPECT_FALSE(neg.FindId(CSeq_id("gi|2"), listed));
    EXPECT_FALSE(listed);
    // Added in descending order, so finding 2 relies on the lookup sorting first.
    neg.AppendGi(5);
    neg.AppendGi(2);
    EXPECT_TRUE(neg.FindId(CSeq_id("gi|2"), listed));
    EXPECT_TRUE(listed);
    EXPECT_FALSE(neg.FindId(CSeq_id("qrb|NP_1|"), listed));
    EXPECT_FALSE(listed);
    // Appending after a lookup sorts again.
    neg.AppendGi(1);
    EXPECT_TRUE(neg.FindGi(1));
    neg.AppendSi("np_1");
    EXPECT_TRUE(neg.FindId(CSeq_id("qrb|NP_1.2|"), listed));
    EXPECT_TRUE(listed);

    // Kept and listed are separate marks: 70 is inside the span yet not kept. The span is one past
    // the highest OID marked either way, here 70 + 1.
    neg.MarkKeptOid(3);
    neg.MarkListedOid(70);
    EXPECT_TRUE(neg.IsKeptOid(3));
    EXPECT_FALSE(neg.IsKeptOid(70));
    EXPECT_TRUE(neg.IsListedOid(70));
    EXPECT_EQ(71, neg.GetOidSpan());
}

TEST(SeqDBIntersectionGiList, WithPositiveAndNegativeLists)
{
    CSeqDBGiList positive;
    for (int gi : {9, 3, 3, 4})
        positive.AddGi(gi);
    positive.InsureOrder(CSeqDBGiList::eIdOrder);
    // Each OID is derived from its GI, so 9 gets 109 and can be recognised after the intersection.
    for (int i = 0; i < positive.GetGiCount(); ++i)
        positive.SetGiOid(i, 100 + positive.GetGiEntry(i).gi);
    std::vector<int> gis = {3, 9, 8, 3, 3};
    // The constructor also sorts the caller's vector. Against 3, 3, 4, 9 two of its three 3s find
    // partners, the third is dropped, 4 and 8 match nothing, and 9 brings its OID along.
    CIntersectionGiList both(positive, gis);
    EXPECT_EQ((std::vector<int>{3, 3, 3, 8, 9}), gis);
    std::vector<int> got;
    both.GetGiList(got);
    // Duplicates pair up one to one.
    EXPECT_EQ((std::vector<int>{3, 3, 9}), got);
    EXPECT_EQ(109, both.GetGiEntry(2).oid);

    CSeqDBNegativeList neg;
    neg.AppendGi(3);
    gis = {7, 3, 3, 9};
    // Against a negative list the GIs that are not listed survive. There is no pairing here: the
    // single listed 3 removes both 3s. The survivors have no OID to inherit, so theirs is -1.
    CIntersectionGiList kept(neg, gis);
    EXPECT_EQ((std::vector<int>{3, 3, 7, 9}), gis);
    kept.GetGiList(got);
    EXPECT_EQ((std::vector<int>{7, 9}), got);
    EXPECT_EQ(-1, kept.GetGiEntry(0).oid);

    std::vector<int> none;
    CIntersectionGiList empty(neg, none);
    EXPECT_EQ(0, empty.GetGiCount());
    // Still unordered: asking for no order fails only from eIdOrder down.
    EXPECT_NO_THROW(empty.InsureOrder(CSeqDBGiList::eIdOrder));
}

TEST(SeqDBBitVector, GrowsInPowersOfTwoFrom1024Words)
{
    CSeqDBBitVector bits;
    EXPECT_FALSE(bits.GetBit(0));
    bits.SetBit(0);
    EXPECT_EQ(1024u, bits.GetWordCount());
    EXPECT_EQ(1, bits.GetSize());
    // Bit 40000 falls in 32-bit word 1250, beyond the first 1024, so the storage doubles. The size
    // follows the highest bit set, not the capacity, and bit 0 must survive the growth.
    bits.SetBit(40000);
    EXPECT_EQ(2048u, bits.GetWordCount());
    EXPECT_EQ(40001, bits.GetSize());
    EXPECT_TRUE(bits.GetBit(40000));
    EXPECT_FALSE(bits.GetBit(39999));
    EXPECT_TRUE(bits.GetBit(0));
}
