// The feature whose location covers a range most tightly.

#include <objtools/readers/best_feat_finder.hpp>

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

CRef<CSeq_feat> Feat(TSeqPos from, TSeqPos to, const char* id = "lcl|a")
{
    CRef<CSeq_feat> feat(new CSeq_feat);
    feat->SetData().SetRegion("r");
    CSeq_interval& i = feat->SetLocation().SetInt();
    i.SetId().Set(id);
    i.SetFrom(from);
    i.SetTo(to);
    return feat;
}

TEST(BestFeatFinder, TightestCover)
{
    CBestFeatFinder empty;
    EXPECT_FALSE(empty.FindBestFeatForLoc(1, 2));

    struct {
        std::vector<std::pair<TSeqPos, TSeqPos>> feats;
        int start, stop;
        int expected;  // index into feats, -1 for none
    } cases[] = {
        {{{100, 200}, {120, 180}, {130, 170}}, 140, 160, 2},
        {{{100, 200}, {120, 180}, {130, 170}}, 130, 170, 2},
        {{{5, 20}, {10, 25}}, 10, 20, 1},          // a tie goes to the larger start
        {{{5, 20}, {5, 20}}, 10, 15, 1},           // and then to the later one
        {{{5, 20}, {10, 25}}, 0, 30, -1},          // partial overlaps never count
        {{{5, 20}}, -1, 10, -1},
        {{{5, 20}}, 10, -1, -1},
        {{{0, 0x7FFFFFFE}}, 0, 0x7FFFFFFE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        CBestFeatFinder finder;
        std::vector<CRef<CSeq_feat>> feats;
        for (const auto& r : c.feats) {
            feats.push_back(Feat(r.first, r.second));
            EXPECT_TRUE(finder.AddFeat(*feats.back()));
        }
        CConstRef<CSeq_feat> found = finder.FindBestFeatForLoc(c.start, c.stop);
        EXPECT_EQ(c.expected < 0 ? nullptr : feats[c.expected].GetPointer(),
                  found.GetPointerOrNull());
    }

    // Sequences play no part; the location form asks with its extremes.
    CBestFeatFinder finder;
    CRef<CSeq_feat> other = Feat(0, 100, "lcl|b");
    finder.AddFeat(*other);
    CRef<CSeq_feat> query = Feat(10, 20);
    EXPECT_EQ(other.GetPointer(),
              finder.FindBestFeatForLoc(query->GetLocation()).GetPointerOrNull());
}

} // namespace
