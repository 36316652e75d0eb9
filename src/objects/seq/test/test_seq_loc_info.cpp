// Masked query regions: frames and strands, equality, conversion to packed
// intervals and restriction to a stretch of the query.

#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Regions are built from an interval plus a frame, and the tests follow how the two interact: the
// frame's sign decides a region's strand, whatever strand the interval itself carries. s_Interval
// makes the interval and s_Region wraps it with a frame. Conversion to packed intervals writes the
// strand taken from the frame and copies the id, whereas restriction to a stretch keeps frame,
// strand and the shared id object. Both leave the list they start from usable, and an illegal
// frame is refused with std::out_of_range.
CRef<CSeq_interval> s_Interval(CSeq_id& id, TSeqPos from, TSeqPos to,
                               int strand = -1)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId(id);
    itv->SetFrom(from);
    itv->SetTo(to);
    // The default of -1 leaves the strand field unset, which is a different state from a strand
    // set to eNa_strand_unknown.
    if (strand >= 0) {
        itv->SetStrand(ENa_strand(strand));
    }
    return itv;
}

CRef<CSeqLocInfo> s_Region(CSeq_id& id, TSeqPos from, TSeqPos to, int frame,
                           int strand = -1)
{
    // The temporary CRef lives until the end of the full expression, so the interval still exists
    // while the CSeqLocInfo is being constructed from the bare pointer.
    return CRef<CSeqLocInfo>(new CSeqLocInfo(s_Interval(id, from, to, strand).GetPointer(), frame));
}

} // namespace

TEST(MaskedRegions, FramesAndStrands)
{
    CRef<CSeq_id> id(new CSeq_id("lcl|q1"));
    struct { int frame; ENa_strand strand; } cases[] = {
        {0, eNa_strand_unknown}, {1, eNa_strand_plus}, {2, eNa_strand_plus},
        {3, eNa_strand_plus}, {-1, eNa_strand_minus}, {-3, eNa_strand_minus},
    };
    // Frame 0 gives an unknown strand, positive frames plus and negative frames minus; no strand
    // is set on the interval here, so the frame is the sole source.
    for (const auto& c : cases) {
        EXPECT_EQ(c.strand, s_Region(*id, 0, 9, c.frame)->GetStrand()) << c.frame;
    }

    CRef<CSeqLocInfo> r = s_Region(*id, 0, 9, 3);
    // Legal frames run from -3 to 3. The last value is the smallest int, written as a subtraction
    // because 2147483648 does not fit an int literal.
    for (int bad : {7, -4, 4, -2147483647 - 1}) {
        try {
            r->SetFrame(bad);
            ADD_FAILURE() << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ("CSeqLocInfo::SetFrame: input " + std::to_string(bad) + " out of range",
                      e.what());
        }
        // The check comes before the assignment: after a refused value the frame is still 3.
        EXPECT_EQ(3, r->GetFrame());
    }
    r->SetFrame(-3);
    EXPECT_EQ(-3, r->GetFrame());
    // The constructor applies the same range check as SetFrame.
    EXPECT_THROW(CSeqLocInfo(s_Interval(*id, 0, 9).GetPointer(), 9), std::out_of_range);
}

TEST(MaskedRegions, Equality)
{
    CRef<CSeq_id> id(new CSeq_id("lcl|q1"));
    // A separate object with the same text, so that ids are seen to be compared by value and not
    // by address.
    CRef<CSeq_id> same(new CSeq_id("lcl|q1"));
    CRef<CSeq_id> other(new CSeq_id("lcl|q2"));
    CRef<CSeqLocInfo> a = s_Region(*id, 10, 20, 1, eNa_strand_plus);
    EXPECT_TRUE(*a == *a);
    // the interval's own strand does not count, the frame does
    EXPECT_TRUE(*a == *s_Region(*same, 10, 20, 1, eNa_strand_minus));
    EXPECT_FALSE(*a == *s_Region(*id, 10, 20, 2, eNa_strand_plus));
    EXPECT_FALSE(*a == *s_Region(*other, 10, 20, 1, eNa_strand_plus));
    EXPECT_FALSE(*a == *s_Region(*id, 10, 21, 1, eNa_strand_plus));
    EXPECT_FALSE(*a == *s_Region(*id, 11, 20, 1, eNa_strand_plus));
}

TEST(MaskedRegions, ConvertToPackedAndNegativeStrand)
{
    TMaskedQueryRegions none;
    // An empty list converts to a null reference, not to an empty packed interval, so callers have
    // to test for it.
    EXPECT_TRUE(none.ConvertToCPacked_seqint().IsNull());
    EXPECT_FALSE(none.HasNegativeStrandMasks());

    CRef<CSeq_id> id(new CSeq_id("lcl|q1"));
    TMaskedQueryRegions masks;
    masks.push_back(s_Region(*id, 1, 5, 0, eNa_strand_minus));
    masks.push_back(s_Region(*id, 7, 9, 2, eNa_strand_minus));
    // Both intervals lie on the minus strand, yet their frames are 0 and 2; only a negative frame
    // counts here.
    EXPECT_FALSE(masks.HasNegativeStrandMasks());
    masks.push_back(s_Region(*id, 3, 4, -3, eNa_strand_plus));
    EXPECT_TRUE(masks.HasNegativeStrandMasks());

    CRef<CPacked_seqint> packed = masks.ConvertToCPacked_seqint();
    ASSERT_FALSE(packed.IsNull());
    ASSERT_EQ(3u, packed->Get().size());
    auto it = packed->Get().begin();
    // Frame 0 leaves the strand unset although the interval had minus; frame 2 then gives plus and
    // frame -3 minus, each overriding the interval's own strand.
    EXPECT_FALSE((*it)->IsSetStrand());
    EXPECT_EQ(1u, (*it)->GetFrom());
    EXPECT_EQ(5u, (*it)->GetTo());
    ++it;
    EXPECT_EQ(eNa_strand_plus, (*it)->GetStrand());
    ++it;
    EXPECT_EQ(eNa_strand_minus, (*it)->GetStrand());
    EXPECT_EQ(3u, (*it)->GetFrom());
    // the converted intervals carry copies of the id
    EXPECT_NE(id.GetPointer(), &(*it)->GetId());
    EXPECT_EQ(CSeq_id::eSeqIdMatch_Yes, (*it)->GetId().Compare(*id));
}

TEST(MaskedRegions, RestrictToSeqInt)
{
    CRef<CSeq_id> id(new CSeq_id("lcl|q1"));
    struct {
        TSeqPos loc_from, loc_to, from, to;
        bool kept;
        TSeqPos new_from, new_to;
    } cases[] = {
        {100, 200, 50, 150, true, 100, 151},
        {100, 200, 150, 250, true, 150, 200},
        {0, 100, 10, 20, true, 10, 21},
        {100, 200, 200, 300, false, 0, 0},
        {100, 200, 0, 99, false, 0, 0},
        {100, 200, 0, 100, true, 100, 101},
        // a closed end at the top of the positions wraps and is left out
        {0, 100, 50, 0xFFFFFFFF, false, 0, 0},
    };
    for (const auto& c : cases) {
        TMaskedQueryRegions masks;
        masks.push_back(s_Region(*id, c.from, c.to, -2, eNa_strand_minus));
        TMaskedQueryRegions got = masks.RestrictToSeqInt(*s_Interval(*id, c.loc_from, c.loc_to));
        ASSERT_EQ(c.kept ? 1u : 0u, got.size()) << c.from << ".." << c.to;
        // The restriction builds a new list; the region in the old one must keep its start.
        ASSERT_EQ(1u, masks.size());
        EXPECT_EQ(c.from, masks.front()->GetInterval().GetFrom());
        if (!c.kept) {
            continue;
        }
        const CSeqLocInfo& r = *got.front();
        EXPECT_EQ(c.new_from, r.GetInterval().GetFrom());
        EXPECT_EQ(c.new_to, r.GetInterval().GetTo());
        EXPECT_EQ(-2, r.GetFrame());
        EXPECT_EQ(eNa_strand_minus, r.GetInterval().GetStrand());
        // The cut interval shares the id object with the one it came from, in contrast to the
        // packed conversion above.
        EXPECT_EQ(id.GetPointer(), &r.GetInterval().GetId());
    }

    // order kept, strand absent stays absent
    TMaskedQueryRegions masks;
    masks.push_back(s_Region(*id, 30, 40, 0));
    masks.push_back(s_Region(*id, 5, 15, 1));
    TMaskedQueryRegions got = masks.RestrictToSeqInt(*s_Interval(*id, 0, 100));
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(30u, got.front()->GetInterval().GetFrom());
    EXPECT_FALSE(got.front()->GetInterval().IsSetStrand());
    EXPECT_EQ(5u, got.back()->GetInterval().GetFrom());
}
