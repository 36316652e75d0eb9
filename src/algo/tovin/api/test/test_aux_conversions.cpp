// Engine status codes and message chains to search messages; masks to and
// from packed-interval locations.

#include "tovin_aux_priv.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// A strand of -1 leaves the field unset. That needs a value of its own because eNa_strand_unknown
// is 0, and the conversion treats an unset strand and an explicit unknown one differently.
CRef<CSeq_interval> s_Interval(int from, int to, int strand = -1)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId().SetLocal().SetStr("q");
    itv->SetFrom(from);
    itv->SetTo(to);
    if (strand >= 0)
        itv->SetStrand(static_cast<ENa_strand>(strand));
    return itv;
}

// The intervals are added by reference, not copied, which the pointer comparison in
// PackedLocationToMasks relies on.
CRef<CSeq_loc> s_Packed(const std::vector<CRef<CSeq_interval>>& intervals)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    for (const CRef<CSeq_interval>& itv : intervals)
        loc->SetPacked_int().Set().push_back(itv);
    return loc;
}

typedef std::vector<std::pair<int, int>> TEntries;   // (from, frame)

// Only the start and frame of each mask are kept, in list order, so comparisons made through this
// do not check where a mask ends.
TEntries s_Entries(const TMaskedQueryRegions& masks)
{
    TEntries out;
    for (const CRef<CSeqLocInfo>& m : masks)
        out.emplace_back(m->GetInterval().GetFrom(), m->GetFrame());
    return out;
}

}  // namespace

TEST(AuxConversions, ErrorCodeTexts)
{
    // Code 0 stands for success and has no text; a code the table lacks is quoted in the message
    // instead of raising an error.
    EXPECT_EQ("", TovinErrorCode2String(0));
    EXPECT_EQ("Out of memory", TovinErrorCode2String(50));
    EXPECT_EQ("Unknown error code 999", TovinErrorCode2String(999));
}

TEST(AuxConversions, MessagesGoToTheirQueries)
{
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinp, 2);
    ASSERT_NE(nullptr, qi);
    Tovin_Message* chain = nullptr;
    // The context -1 ties the message to no single query. A protein query has one context, so
    // context 1 is the second query.
    Tovin_MessageWrite(&chain, eSeverityWarning, -1, "careful");
    Tovin_MessageWrite(&chain, eSeverityError, 1, "broken");
    Tovin_MessageWrite(&chain, eSeverityError, 1, "broken");

    TSearchMessages out;
    // Five is deliberately not the number of queries: the conversion must bring the list to the
    // two that qi describes.
    out.resize(5);
    Tovin_Message2TSearchMessages(chain, qi, out);
    ASSERT_EQ(2u, out.size());
    ASSERT_EQ(1u, out[0].size());
    EXPECT_EQ("careful", out[0][0]->GetMessage());
    EXPECT_EQ(-1, out[0][0]->GetErrorId());
    // The second query ends up with two messages although three were written. The loop accepts
    // them in either order: "broken" must carry its context 1 as id, any other text -1.
    ASSERT_EQ(2u, out[1].size());
    for (const CRef<CSearchMessage>& m : out[1])
        EXPECT_EQ(m->GetMessage() == "broken" ? 1 : -1, m->GetErrorId());

    // Without a message chain the output must be left alone, so it stays at 3 entries even though
    // qi has two queries.
    TSearchMessages untouched;
    untouched.resize(3);
    Tovin_Message2TSearchMessages(nullptr, qi, untouched);
    EXPECT_EQ(3u, untouched.size());
    Tovin_MessageFree(chain);
    TovinQueryInfoFree(qi);
}

TEST(AuxConversions, PackedLocationToMasks)
{
    CRef<CSeq_interval> first = s_Interval(10, 20, eNa_strand_plus);
    CRef<CSeq_interval> second = s_Interval(30, 40);
    CRef<CSeq_loc> loc = s_Packed({first, second});

    const TMaskedQueryRegions protein =
        PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(loc), eProgTovinp, false);
    // A protein mask has frame 0 whether its strand is set, as in the first interval, or unset, as
    // in the second.
    EXPECT_EQ((TEntries{{10, 0}, {30, 0}}), s_Entries(protein));
    EXPECT_EQ(first.GetPointer(), &protein.front()->GetInterval()) << "the interval is shared";

    struct SCase {
        int      strand;    // -1: not set
        bool     both;
        TEntries expected;
    };
    // For a nucleotide query the strand picks the frames: plus gives 1, minus gives -1, and both
    // or unset gives the two, 1 first. The both flag widens a minus interval to the two frames as
    // well.
    const SCase cases[] = {
        {-1, false, {{30, 1}, {30, -1}}},
        {eNa_strand_plus, false, {{30, 1}}},
        {eNa_strand_minus, false, {{30, -1}}},
        {eNa_strand_minus, true, {{30, 1}, {30, -1}}},
        {eNa_strand_both, false, {{30, 1}, {30, -1}}},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_loc> single(new CSeq_loc);
        // A plain interval is used here, so the cases also show that the conversion takes more
        // than packed intervals.
        single->SetInt(*s_Interval(30, 40, c.strand));
        EXPECT_EQ(c.expected, s_Entries(PackedSeqLocToMaskedQueryRegions(
                                  CConstRef<CSeq_loc>(single), eProgTovinn, c.both)))
            << c.strand << " " << c.both;
    }
    // Each interval is decided on its own strand: the plus one at 10 gives one mask, the unset one
    // at 30 gives two.
    EXPECT_EQ((TEntries{{10, 1}, {30, 1}, {30, -1}}),
              s_Entries(PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(loc), eProgTovinn,
                                                         false)));
}

TEST(AuxConversions, LocationsRefused)
{
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole().SetLocal().SetStr("q");
    try {
        PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(whole), eProgTovinp, false);
        ADD_FAILURE() << "whole accepted";
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eNotSupported, e.GetErrCode());
        EXPECT_EQ("Unsupported Seq-loc type used for mask", e.GetMsg());
    }
    // The first interval is valid, so the refusal must come from the second. Asking for both
    // strands does not excuse a bad one, hence the inner loop.
    for (int strand : {eNa_strand_unknown, eNa_strand_both_rev, eNa_strand_other}) {
        CRef<CSeq_loc> loc = s_Packed({s_Interval(1, 2, eNa_strand_plus), s_Interval(5, 6, strand)});
        for (bool both : {false, true})
            EXPECT_THROW(PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(loc), eProgTovinn,
                                                          both),
                         CTovinException)
                << strand;
    }
    // An empty location and a null reference both mean no masks, and neither throws.
    CRef<CSeq_loc> empty(new CSeq_loc);
    empty->SetEmpty().SetLocal().SetStr("q");
    EXPECT_TRUE(PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(empty), eProgTovinp, false)
                    .empty());
    EXPECT_TRUE(PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(), eProgTovinp, false)
                    .empty());
}

TEST(AuxConversions, MasksToPackedLocationAndWholeLocations)
{
    // An empty mask list gives a null reference, not an empty packed location.
    EXPECT_TRUE(MaskedQueryRegionsToPackedSeqLoc(TMaskedQueryRegions()).Empty());
    TMaskedQueryRegions masks;
    // The interval has no strand of its own, so the minus strand expected below can only come from
    // the frame -1.
    masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(s_Interval(3, 9).GetPointer(), -1)));
    CRef<CSeq_loc> packed = MaskedQueryRegionsToPackedSeqLoc(masks);
    ASSERT_TRUE(packed->IsPacked_int());
    ASSERT_EQ(1u, packed->GetPacked_int().Get().size());
    EXPECT_EQ(eNa_strand_minus, packed->GetPacked_int().Get().front()->GetStrand());

    CRef<CSeq_id> a(new CSeq_id), b(new CSeq_id);
    a->SetLocal().SetStr("a");
    b->SetLocal().SetStr("b");
    CRef<CSeq_loc> whole = CreateWholeSeqLocFromIds({a, b});
    // Changing the id after the call shows that the location holds a copy. Of the two ids given,
    // the first is the one used.
    a->SetLocal().SetStr("changed");
    EXPECT_EQ("a", whole->GetWhole().GetLocal().GetStr());
    // With no ids there is nothing to choose from, so the call must throw; the exception type is
    // left open.
    EXPECT_ANY_THROW(CreateWholeSeqLocFromIds({}));
}
