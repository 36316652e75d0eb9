// Segments of an alignment mix ordered into columns: placement of gapped
// segments, gap joining and minimising, end gaps and unaligned regions.

#include "mix_fixtures.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// Lays out small sets of segments by hand, has CAlnMixSegments order them into columns, and
// compares the result as text. SLayout holds the rows and the segments: a test makes its rows with
// Row, ties segments to them with Seg, calls Build and reads Columns. The tie runs both ways, from
// a row's m_StartMap to the segment and from the segment's m_RowStarts back to that map entry, and
// the last test breaks one such tie on purpose.
struct SLayout {
    // Must stay ahead of segs: members are initialised in declaration order, and segs is built
    // from seqs.
    CRef<CAlnMixSequences> seqs;
    CAlnMixSegments segs;
    explicit SLayout(CAlnMixSegments::TScoreFunc func = 0, CScope* scope = 0)
        : seqs(scope ? new CAlnMixSequences(*scope) : new CAlnMixSequences), segs(seqs, func)
    {}

    /// A row of the result, numbered and ordered in the order made.
    CAlnMixSeq& Row(bool plus = true, const char* name = 0)
    {
        CRef<CAlnMixSeq> row;
        // A name needs a layout made with a scope, since x_IdentifyAlnMixSeq throws without one.
        // Unnamed rows carry no id, which is enough while no letters are read.
        if (name) {
            seqs->x_IdentifyAlnMixSeq(row, CSeq_id(std::string("lcl|") + name));
        } else {
            row.Reset(new CAlnMixSeq);
        }
        row->m_PlusStrand = plus;
        // Taken before the push_back, so the first row gets number 0.
        row->m_SeqOrder = row->m_RowNo = int(seqs->m_OutRows.size());
        seqs->m_OutRows.push_back(row);
        return *row;
    }
    /// A segment of len units over (row, start) pairs.
    CRef<CAlnMixSegment> Seg(TSeqPos len,
                             std::initializer_list<std::pair<CAlnMixSeq*, TSeqPos>> rows)
    {
        CRef<CAlnMixSegment> seg(new CAlnMixSegment);
        seg->m_Length = len;
        for (const auto& r : rows) {
            // emplace keeps an entry that is already there, so a row may use a start once. A
            // second segment at the same start would be tied to the first one's entry, which the
            // check in Columns reports.
            auto it = r.first->m_StartMap->emplace(r.second, seg).first;
            seg->m_RowStarts[r.first] = it;
        }
        return seg;
    }
    /// The list as "length[row@start ...]" per segment.
    std::vector<std::string> Columns(void) const
    {
        std::vector<std::string> out;
        for (const auto& seg : segs.m_SegmentList) {
            std::string text = std::to_string(seg->m_Length) + "[";
            for (const auto& rs : seg->m_RowStarts) {
                text += (text.back() == '[' ? "" : " ") + std::to_string(rs.first->m_RowNo) +
                    "@" + std::to_string(rs.second->first);
                // After splitting and joining, the map entry a segment points to must still lead
                // back to that segment.
                EXPECT_EQ(seg, rs.second->second) << "row " << rs.first->m_RowNo;
            }
            out.push_back(text + "]");
        }
        return out;
    }
};

typedef std::vector<std::string> TCols;

TEST(MixSegments, SharedSegmentsFollowTheFirstRow)
{
    SLayout l;
    CAlnMixSeq& a = l.Row();
    CAlnMixSeq& b = l.Row(false);
    l.Seg(4, {{&a, 0}, {&b, 20}});
    // On the minus row b the starts fall along the alignment, 20 then 10, while those of a rise,
    // so both rows agree on the order.
    l.Seg(3, {{&a, 4}, {&b, 10}});
    l.segs.Build();
    EXPECT_EQ(TCols({"4[0@0 1@20]", "3[0@4 1@10]"}), l.Columns());
}

TEST(MixSegments, SegmentOfALaterRowGoesBeforeItsFirstSharedSegment)
{
    SLayout l;
    CAlnMixSeq& a = l.Row();
    CAlnMixSeq& b = l.Row();
    l.Seg(5, {{&a, 0}});
    l.Seg(2, {{&b, 0}});
    l.Seg(4, {{&a, 5}, {&b, 2}});
    l.Seg(6, {{&b, 6}});
    l.segs.Build();
    // b's trailing segment is only reached from b as reference.
    EXPECT_EQ(TCols({"5[0@0]", "2[1@0]", "4[0@5 1@2]", "6[1@6]"}), l.Columns());

    SLayout d;
    CAlnMixSeq& da = d.Row();
    CAlnMixSeq& db = d.Row();
    d.Seg(5, {{&da, 0}});
    d.Seg(4, {{&da, 5}, {&db, 2}});
    d.Seg(1, {{&da, 9}});
    d.Seg(3, {{&da, 10}, {&db, 6}});
    d.Seg(6, {{&db, 9}});
    // The third flag drops single-row segments at both ends: a's 5 units at 0 and b's 6 at 9 go,
    // while the 1 unit at 9 of a stays because shared columns enclose it.
    d.segs.Build(false, false, true);
    EXPECT_EQ(TCols({"4[0@5 1@2]", "1[0@9]", "3[0@10 1@6]"}), d.Columns());
}

TEST(MixSegments, FewestGapsStacksGappedSegmentsOnSharedColumns)
{
    SLayout l;
    CAlnMixSeq& r = l.Row();
    CAlnMixSeq& x = l.Row();
    CAlnMixSeq& y = l.Row();
    CAlnMixSeq& z = l.Row(false);
    l.Seg(5, {{&x, 0}});
    l.Seg(3, {{&y, 0}});
    l.Seg(5, {{&z, 10}});
    l.Seg(2, {{&r, 0}, {&x, 5}, {&y, 3}, {&z, 0}});
    // z covers 10 to 14 and is read downwards, so its first 3 columns are 12 to 14 and the 2 left
    // over start at 10.
    l.segs.Build(false, true, false);
    // lengths 5, 3, 5 -> 3 on all three rows, then 2 on the rows of length 5;
    // the minus row fills its segment from the right.
    EXPECT_EQ(TCols({"3[1@0 2@0 3@12]", "2[1@3 3@10]", "2[0@0 1@5 2@3 3@0]"}), l.Columns());
}

TEST(MixSegments, FewestGapsCutsRunsWhereARowRepeats)
{
    SLayout l;
    CAlnMixSeq& r = l.Row();
    CAlnMixSeq& x = l.Row();
    l.Seg(4, {{&x, 0}});
    l.Seg(2, {{&x, 4}});
    l.Seg(3, {{&r, 0}, {&x, 6}});
    // Both gapped segments belong to x, and a row can stand in a column once, so they stay one
    // after the other instead of being stacked.
    l.segs.Build(false, true, false);
    EXPECT_EQ(TCols({"4[1@0]", "2[1@4]", "3[0@0 1@6]"}), l.Columns());
}

int s_SameLetters(const std::string& s1, const std::string& s2, bool, bool, int, int)
{
    int same = 0;
    for (size_t i = 0;  i < s1.size()  &&  i < s2.size();  ++i) {
        same += s1[i] == s2[i];
    }
    return same * 10;
}

TEST(MixSegments, GapJoiningMergesEqualSingleRowSegmentsUnlessTheScoreFalls)
{
    CSeqScope scope;
    scope.Add("r", "MMMM").Add("x", "AAAAKK").Add("y", "CCCCKK").Add("w", "AAAWKK");
    struct {
        const char* second;
        CAlnMixSegments::TScoreFunc func;
        TCols expected;
    } cases[] = {
        {"y", 0, {"4[1@0 2@0]", "2[0@0 1@4 2@4]"}},
        // 0 against 75 % of 40
        {"y", s_SameLetters, {"4[1@0]", "4[2@0]", "2[0@0 1@4 2@4]"}},
        // 30 is not below 30
        {"w", s_SameLetters, {"4[1@0 2@0]", "2[0@0 1@4 2@4]"}},
    };
    for (const auto& c : cases) {
        SLayout l(c.func, &*scope);
        CAlnMixSeq& r = l.Row(true, "r");
        CAlnMixSeq& x = l.Row(true, "x");
        CAlnMixSeq& y = l.Row(true, c.second);
        l.Seg(4, {{&x, 0}});
        l.Seg(4, {{&y, 0}});
        l.Seg(2, {{&r, 0}, {&x, 4}, {&y, 4}});
        // Joining and fewest gaps are both asked for. The second case still expects two separate
        // columns, so a join refused by the score is not made up for by stacking.
        l.segs.Build(true, true, false);
        EXPECT_EQ(c.expected, l.Columns()) << c.second;
    }
}

TEST(MixSegments, UnalignedRegionsBecomeSegmentsOfTheirRow)
{
    SLayout l;
    CAlnMixSeq& a = l.Row();
    CAlnMixSeq& b = l.Row(false);
    CAlnMixSeq& c = l.Row();
    // Starts of c count residues but lengths count units of 3: ten units end at 30, and the 2
    // residues before 32 give 2 / 3 = 0 units. A segment of length 0 is expected all the same.
    c.m_Width = 3;
    l.Seg(10, {{&a, 0}, {&b, 40}, {&c, 0}});
    l.Seg(4, {{&a, 15}, {&b, 30}, {&c, 32}});
    l.segs.Build();
    l.segs.FillUnalignedRegions();
    // a: [10, 15); b: [34, 40) read right to left; c: codons [30, 32) make
    // no whole unit.
    EXPECT_EQ(TCols({"10[0@0 1@40 2@0]", "5[0@10]", "6[1@34]", "0[2@30]",
                     "4[0@15 1@30 2@32]"}),
              l.Columns());
}

TEST(MixSegments, BrokenLayoutsAreReported)
{
    SLayout cycle;
    CAlnMixSeq& a = cycle.Row();
    CAlnMixSeq& b = cycle.Row();
    cycle.Seg(2, {{&a, 0}, {&b, 5}});
    // Row a wants the first segment before this one, 0 before 5, and b wants the reverse, so
    // neither can be placed first.
    cycle.Seg(2, {{&a, 5}, {&b, 0}});
    std::string what;
    EXPECT_EQ(CAlnException::eMergeFailure, AlnFailure([&] { cycle.segs.Build(); }, &what));
    EXPECT_EQ("CAlnMixSegments::Build(): Internal error: Infinite loop detected.", what);

    SLayout link;
    CAlnMixSeq& x = link.Row();
    CAlnMixSeq& y = link.Row(false);
    CRef<CAlnMixSegment> seg = link.Seg(2, {{&x, 0}, {&y, 7}});
    // AlnFailure gives -1 when nothing is thrown: the ties are still whole here.
    EXPECT_EQ(-1, AlnFailure([&] { link.seqs->RowsStartItsContsistencyCheck(3); }));
    (*y.m_StartMap)[7] = link.Seg(1, {});
    // The segment still points to y's entry at 7, but that entry now holds another segment. The
    // check starts from x, and the message names the broken row first.
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { seg->StartItsConsistencyCheck(x, 0, 3); }, &what));
    EXPECT_EQ("CAlnMixSegment::StartItsConsistencyCheck [match_idx=3] The internal "
              "consistency check failed for the segment containing [ row=1 seq=1 "
              "strand=minus start=7] aligned to: [ row=0 seq=0 strand=plus start=0].",
              what);
}

} // namespace
