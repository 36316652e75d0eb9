// Identifier sets: sense, set operations and the lists they become.

#include "seqdb_test_util.hpp"

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;

namespace {

// Checks the algebra of id sets, where a set is a group of ids plus a sense: positive admits those
// ids, negative excludes them. Compute combines two sets of one id type and changes the left one
// in place, both ids and sense. Results are read through the list that fits the sense, because
// asking for the other one throws. GIs run through a table of operations, and strings get a
// shorter check.
typedef std::vector<int> TIds;

// The GIs of a set through the list of its sense.
TIds s_Gis(CSeqDBIdSet set)
{
    std::vector<int> gis;
    if (set.IsPositive()) {
        set.GetPositiveList()->GetGiList(gis);
    } else {
        CRef<CSeqDBNegativeList> neg = set.GetNegativeList();
        for (int i = 0; i < neg->GetNumGis(); ++i)
            gis.push_back(neg->GetGi(i));
    }
    return gis;
}

}  // namespace

TEST(SeqDBIdSet, SenseAndOperations)
{
    CSeqDBIdSet blank;
    EXPECT_TRUE(blank.Blank());
    // Negating a blank set leaves a positive set with no ids, which admits nothing. That is a real
    // restriction, so it no longer counts as blank.
    blank.Negate();
    EXPECT_FALSE(blank.Blank());
    EXPECT_TRUE(blank.IsPositive());

    EXPECT_EQ((TIds{1, 2, 3}), s_Gis(CSeqDBIdSet(TIds{3, 1, 3, 2}, CSeqDBIdSet::eGiIds)));

    // Rows follow set logic. Not {1} or {1, 2} covers everything, hence negative with no ids. {1,
    // 2} xor not {2, 3} is the complement of {1, 3}. The unknown operation 7 yields an empty
    // positive set.
    const struct {
        TIds                    a;
        bool                    a_pos;
        CSeqDBIdSet::EOperation op;
        TIds                    b;
        bool                    b_pos;
        bool                    pos;
        TIds                    ids;
    } cases[] = {
        {{1, 2, 3}, true, CSeqDBIdSet::eOpAnd, {2, 3, 4}, true, true, {2, 3}},
        {{1, 2, 3}, true, CSeqDBIdSet::eOpAnd, {2}, false, true, {1, 3}},
        {{1, 2}, false, CSeqDBIdSet::eOpAnd, {2, 3}, false, false, {1, 2, 3}},
        {{1}, false, CSeqDBIdSet::eOpOr, {1, 2}, true, false, {}},
        {{1, 2}, true, CSeqDBIdSet::eOpOr, {2, 3}, true, true, {1, 2, 3}},
        {{1, 2}, false, CSeqDBIdSet::eOpOr, {2, 3}, false, false, {2}},
        {{1, 2}, true, CSeqDBIdSet::eOpXor, {2, 3}, false, false, {1, 3}},
        {{1, 2}, false, CSeqDBIdSet::eOpXor, {2, 3}, false, true, {1, 3}},
        {{1, 2}, true, CSeqDBIdSet::EOperation(7), {2, 3}, true, true, {}},
    };
    for (const auto& c : cases) {
        CSeqDBIdSet a(c.a, CSeqDBIdSet::eGiIds, c.a_pos);
        CSeqDBIdSet copy(a);
        a.Compute(c.op, CSeqDBIdSet(c.b, CSeqDBIdSet::eGiIds, c.b_pos));
        EXPECT_EQ(c.pos, a.IsPositive()) << c.op;
        EXPECT_EQ(c.ids, s_Gis(a)) << c.op;
        // Copies share no change.
        EXPECT_EQ(c.a, s_Gis(copy));
        CSeqDBIdSet b(c.a, CSeqDBIdSet::eGiIds, c.a_pos);
        // This overload takes bare ids and a sense, and must agree with passing a ready-made set.
        b.Compute(c.op, c.b, c.b_pos);
        EXPECT_EQ(c.ids, s_Gis(b)) << c.op;
    }

    CSeqDBIdSet gis(TIds{1}, CSeqDBIdSet::eGiIds);
    EXPECT_EQ("Set operation requested but ID types don't match.", ReaderError([&] {
                  gis.Compute(CSeqDBIdSet::eOpOr, CSeqDBIdSet(TIds{2}, CSeqDBIdSet::eTiIds));
              }).second);
    // The type mismatch must be detected before anything changes, so the left set still holds 1.
    EXPECT_EQ(TIds{1}, s_Gis(gis));
    EXPECT_EQ("Negative ID list requested but only positive exists.",
              ReaderError([&] { gis.GetNegativeList(); }).second);
    gis.Negate();
    EXPECT_EQ("Positive ID list requested but only negative exists.",
              ReaderError([&] { gis.GetPositiveList(); }).second);
}

TEST(SeqDBIdSet, SeqIdStringsSurviveOperations)
{
    typedef std::vector<std::string> TStrs;
    CSeqDBIdSet neg(TStrs{"p12345", "wp_000001.1"}, CSeqDBIdSet::eSeqIdStrings, false);
    CRef<CSeqDBNegativeList> nl = neg.GetNegativeList();
    EXPECT_EQ(2, nl->GetNumSis());
    EXPECT_EQ(0, nl->GetNumGis());

    // A positive set of strings admits its strings, also after an operation.
    CSeqDBIdSet a(TStrs{"b", "a", "c"}, CSeqDBIdSet::eSeqIdStrings, true);
    // Both inputs are unsorted; the common strings come out in ascending order, "b" then "c".
    a.Compute(CSeqDBIdSet::eOpAnd, CSeqDBIdSet(TStrs{"c", "b", "d"}, CSeqDBIdSet::eSeqIdStrings));
    TStrs sis;
    a.GetPositiveList()->GetSiList(sis);
    EXPECT_EQ((TStrs{"b", "c"}), sis);
}
