// Diagonal collections: sorted inserts that merge continuing ranges, and
// the parts of one set of diagonals another leaves uncovered.

#include <objtools/alnmgr/align_range_coll.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

CAlignRange R(std::uint32_t first, std::uint32_t second, std::int32_t len, int flags = 0)
{
    return CAlignRange{first, second, len, flags};
}

// Writes each range as (first,second,length), with a trailing r when the two sequences run in
// opposite directions, so that one string compares start, length and direction at once.
std::string Ranges(const CAlignRangeCollection& coll)
{
    std::string out;
    for (const CAlignRange& r : coll.GetRanges()) {
        out += "(" + std::to_string(r.firstStart) + "," + std::to_string(r.secondStart) + "," +
            std::to_string(r.length) + (r.IsDirect() ? "" : "r") + ")";
    }
    return out;
}

TEST(DiagRangeCollection, DiffLeavesWhatNeitherSequenceCovers)
{
    // In the codon case starts count residues but lengths count units: with w1 = 3, (30,10,10)
    // spans [30, 60) and [10, 20), and cutting the middle ten units of (0,0,30) resumes at 20 * 3
    // = 60. In the reversed case first 0 pairs with second 129, so the piece before the cut, first
    // [0, 10), takes second [120, 130).
    struct {
        std::vector<CAlignRange> have;
        std::vector<CAlignRange> take;
        int w1, w2;
        const char* left;
    } cases[] = {
        {{}, {R(0, 100, 30), R(40, 140, 5)}, 1, 1, "(0,100,30)(40,140,5)"},
        {{R(10, 110, 10)}, {R(0, 100, 30)}, 1, 1, "(0,100,10)(20,120,10)"},
        // the second pass meets nothing of [110, 120)
        {{R(10, 110, 10)}, {R(0, 200, 30)}, 1, 1, "(0,200,10)(20,220,10)"},
        {{R(10, 110, 10)}, {R(12, 112, 5)}, 1, 1, ""},
        // covered on the second sequence only
        {{R(50, 100, 10)}, {R(0, 95, 20)}, 1, 1, "(0,95,5)(15,110,5)"},
        // codons on the first sequence: a cut removes whole units
        {{R(30, 10, 10)}, {R(0, 0, 30)}, 3, 1, "(0,0,10)(60,20,10)"},
        {{R(10, 110, 10)}, {R(0, 100, 30, CAlignRange::fRangeReversed)}, 1, 1,
         "(0,120,10r)(20,100,10r)"},
    };
    for (const auto& c : cases) {
        CDiagRangeCollection have(c.w1, c.w2);
        for (const CAlignRange& r : c.have) {
            have.insert(r);
        }
        CAlignRangeCollection take(CAlignRangeCollection::fKeepSorted), left;
        for (const CAlignRange& r : c.take) {
            take.insert(r);
        }
        // The collection called on is what gets subtracted; the remaining parts of take are added
        // to left.
        have.Diff(take, left);
        EXPECT_EQ(c.left, Ranges(left)) << Ranges(have) << " - " << Ranges(take);
    }
}

TEST(AlignRangeCollection, InsertsMergeContinuingRangesAndRefuseBreaches)
{
    CAlignRangeCollection sorted;
    sorted.insert(R(10, 20, 10));
    sorted.insert(R(20, 30, 5));
    EXPECT_EQ("(10,20,15)", Ranges(sorted));
    // filling the hole between two ranges joins all three
    sorted.insert(R(40, 50, 5));
    sorted.insert(R(35, 45, 5));
    EXPECT_EQ("(10,20,15)(35,45,10)", Ranges(sorted));
    // [25, 35) and [35, 45) touch the neighbours on both sides along the same diagonal, so lengths
    // 15, 10 and 10 become 35.
    sorted.insert(R(25, 35, 10));
    EXPECT_EQ("(10,20,35)", Ranges(sorted));

    CAlignRangeCollection apart(CAlignRangeCollection::fKeepSorted |
                                CAlignRangeCollection::fAbuttingOk);
    apart.insert(R(10, 20, 10));
    apart.insert(R(20, 30, 5));
    EXPECT_EQ("(10,20,10)(20,30,5)", Ranges(apart));
    EXPECT_TRUE(apart.GetFlags() & CAlignRangeCollection::fSeenAbutting);

    CAlignRangeCollection strict;
    strict.insert(R(10, 20, 10));
    // [15, 25) runs into [10, 20) on the first sequence, though [40, 50) is free on the second.
    EXPECT_THROW(strict.insert(R(15, 40, 10)), CAlignRangeCollException);
    EXPECT_TRUE(strict.GetFlags() & CAlignRangeCollection::fStateInvalid);
    // the breach stays recorded
    EXPECT_THROW(strict.insert(R(100, 100, 1)), CAlignRangeCollException);

    CAlignRangeCollection one_way;
    one_way.insert(R(0, 0, 5));
    // The two ranges do not overlap, so it is the mixed direction that is refused.
    EXPECT_THROW(one_way.insert(R(10, 10, 5, CAlignRange::fRangeReversed)),
                 CAlignRangeCollException);
}

} // namespace
