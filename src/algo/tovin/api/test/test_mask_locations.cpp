// Locations into engine range lists, the engine's per-context masks back
// into regions per query, and ranges mapped into a target.

#include <gtest/gtest.h>

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/impl/scope_info.hpp>
#include "query_fixture.hpp"

#include <stdexcept>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::tovin::test;

namespace {

// Left and right ends of each engine range, both inclusive: a single position 12 reads as {12,
// 12}.
typedef std::vector<std::pair<int, int>> TRanges;

// Copies the linked list into a vector in list order, so a comparison checks order as well as
// values. A null head gives an empty vector. The list is only read; the caller keeps it and its
// release.
TRanges Ranges(const TovinSeqLoc* list)
{
    TRanges out;
    for (; list != nullptr; list = list->next_loc)
        out.emplace_back(list->seq_range->left, list->seq_range->right);
    return out;
}

CRef<CSeq_id> Id(const std::string& name)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(name);
    return id;
}

// Plain values of one returned region, so that whole lists can be compared with ==. Both ends are
// inclusive.
struct SRegion {
    TSeqPos from, to;
    int frame;
    bool operator==(const SRegion& o) const
    {
        return from == o.from && to == o.to && frame == o.frame;
    }
};

// Found by gtest through the type's own namespace, so a failed comparison prints the fields
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SRegion& r)
{
    return os << "[" << r.from << ", " << r.to << "] frame " << r.frame;
}

std::vector<SRegion> Regions(const TMaskedQueryRegions& regions)
{
    std::vector<SRegion> out;
    for (const CRef<CSeqLocInfo>& r : regions)
        out.push_back({r->GetInterval().GetFrom(), r->GetInterval().GetTo(), r->GetFrame()});
    return out;
}

/// One packed interval per query, 0..length-1.
CRef<CPacked_seqint> Queries(const std::vector<TSeqPos>& lengths)
{
    CRef<CPacked_seqint> q(new CPacked_seqint);
    // Ids are q0, q1 and so on by position. A length must be at least 1, because the unsigned 0 -
    // 1 would wrap to the largest position.
    for (size_t i = 0; i < lengths.size(); ++i)
        q->AddInterval(*Id("q" + std::to_string(i)), 0, lengths[i] - 1);
    return q;
}

} // namespace

// Runs the conversion on each location form in turn. Null and whole locations have no bounded
// range to list, so both give a null list rather than an error.
TEST(MaskLocations, LocationIntoRangeList)
{
    EXPECT_EQ(nullptr, CSeqLoc2TovinSeqLoc(nullptr));
    CSeq_loc whole;
    whole.SetWhole(*Id("a"));
    EXPECT_EQ(nullptr, CSeqLoc2TovinSeqLoc(&whole));

    CSeq_loc mix;
    CRef<CSeq_loc> itv(new CSeq_loc), w(new CSeq_loc), pnt(new CSeq_loc);
    itv->SetInt(*MakeInterval(*Id("a"), 5, 9));
    w->SetWhole(*Id("a"));
    pnt->SetPnt().SetPoint(12);
    pnt->SetPnt().SetId(*Id("a"));
    // The whole part between the interval and the point adds no range and does not end the walk:
    // the list goes straight from 5..9 to the point, which becomes 12..12.
    mix.SetMix().Set() = {itv, w, pnt};
    CTovinSeqLoc list(CSeqLoc2TovinSeqLoc(&mix));
    EXPECT_EQ((TRanges{{5, 9}, {12, 12}}), Ranges(list));

    CSeq_loc packed;
    packed.SetPacked_int().AddInterval(*Id("a"), 1, 2);
    packed.SetPacked_int().AddInterval(*Id("a"), 7, 8);
    CTovinSeqLoc plist(CSeqLoc2TovinSeqLoc(&packed));
    EXPECT_EQ((TRanges{{1, 2}, {7, 8}}), Ranges(plist));

    CSeq_loc point;
    point.SetPnt().SetPoint(3);
    point.SetPnt().SetId(*Id("a"));
    // A point is accepted as part of a mix, as above, but refused when it is the location itself.
    try {
        CSeqLoc2TovinSeqLoc(&point);
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eNotSupported, e.GetErrCode());
        EXPECT_EQ("Unsupported CSeq_loc type", e.GetMsg());
    }
}

// Ranges here are half-open and the second is relative to the start of the first. The result is
// clipped to the target.
TEST(MaskLocations, MapIntoTarget)
{
    typedef CRange<TSeqPos> R;
    // With target 100..200, range 10..20 shifts to 110..120. Range 90..150 shifts to 190..250 and
    // its end is cut to 200. Range 150..160 would start at 250, past the target, so the whole
    // target comes back, as it does for an empty range.
    struct SCase {
        R target, range, expected;
    } cases[] = {
        {R(100, 200), R(10, 20), R(110, 120)},
        {R(100, 200), R(90, 150), R(190, 200)},
        {R(100, 200), R(150, 160), R(100, 200)},
        {R(100, 200), R(), R(100, 200)},
        {R(0, 10), R(0, 10), R(0, 10)},
    };
    for (const SCase& c : cases) {
        R got = Map(c.target, c.range);
        EXPECT_EQ(c.expected.GetFrom(), got.GetFrom()) << c.range.GetFrom();
        EXPECT_EQ(c.expected.GetToOpen(), got.GetToOpen()) << c.range.GetFrom();
    }
    try {
        // From 5 to open end 5 holds no position, so there is nothing to map into, and the call
        // throws instead of returning an empty range.
        Map(R(5, 5), R(0, 1));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Target range is empty", e.what());
    }
}

// Each nucleotide query owns two contexts, plus strand then minus, so query i has contexts 2i and
// 2i + 1. Three queries therefore need the six lists allocated here.
TEST(MaskLocations, NucleotideMasksBackPerQuery)
{
    CRef<CPacked_seqint> queries = Queries({100, 100, 100});
    CTovinMaskLoc mask(TovinMaskLocNew(6));
    TovinSeqLocNew(&mask->context_masks[0], 10, 19);
    TovinSeqLocNew(&mask->context_masks[2], 0, 99);   // the whole query
    TovinSeqLocNew(&mask->context_masks[5], 5, 6);     // minus strand only
    TovinSeqLocNew(&mask->context_masks[5], 50, 60);
    TSeqLocInfoVector out;
    Tovin_GetSeqLocInfoVector(eProgTovinn, *queries, mask, out);
    // Fatal on a mismatch, since the checks below index up to out[2].
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ((std::vector<SRegion>{{10, 19, 0}}), Regions(out[0]));
    EXPECT_EQ("lcl|q0", out[0].front()->GetInterval().GetId().AsFastaString());
    // The mask 0..99 covers all 100 bases of q1, and such a query comes back with no regions at
    // all.
    EXPECT_TRUE(out[1].empty());
    // Context 5 is the minus strand of q2. Its ranges come back in the reverse of the order they
    // were added, with unchanged coordinates and frame 0.
    EXPECT_EQ((std::vector<SRegion>{{50, 60, 0}, {5, 6, 0}}), Regions(out[2]));
}

// A translated query owns six contexts, so the same mask size of 6 now stands for one query.
TEST(MaskLocations, TranslatedMasksKeepTheirFrames)
{
    CRef<CPacked_seqint> queries = Queries({90});
    CTovinMaskLoc mask(TovinMaskLocNew(6));
    TovinSeqLocNew(&mask->context_masks[0], 1, 2);
    TovinSeqLocNew(&mask->context_masks[3], 4, 8);
    TSeqLocInfoVector out;
    Tovin_GetSeqLocInfoVector(eProgTovinx, *queries, mask, out);
    ASSERT_EQ(1u, out.size());
    // Context 0 is reported as frame 1 and context 3 as frame -1; the coordinates pass through
    // unchanged.
    EXPECT_EQ((std::vector<SRegion>{{1, 2, 1}, {4, 8, -1}}), Regions(out[0]));

    // Two translated queries would need twelve contexts, but the mask still has six, which is one
    // query's worth. The message gives both counts.
    CRef<CPacked_seqint> two = Queries({90, 90});
    try {
        Tovin_GetSeqLocInfoVector(eProgTovinx, *two, mask, out);
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ("Tovin_GetSeqLocInfoVector: number of query ids 2 not equal to number of "
                  "queries in mask 1",
                  e.GetMsg());
    }
    // The failed call left the earlier result in place.
    EXPECT_EQ(1u, out.size());
}

// Sends masks through query setup and reads them back from the sequence block, so both conversions
// must agree on context numbering and coordinates.
TEST(MaskLocations, QueryMasksRoundTripThroughSetup)
{
    CRef<CBioseq_set> set =
        MakeSet({MakeProtein("a", std::string(40, 'A')), MakeProtein("b", std::string(30, 'W'))});
    CBentQuerySource src(*set, true);
    CRef<CSeqLocInfo> r1(new CSeqLocInfo(MakeInterval(*src.GetSeqId(0), 3, 9).GetPointer(), 0));
    CRef<CSeqLocInfo> r2(new CSeqLocInfo(MakeInterval(*src.GetSeqId(1), 0, 4).GetPointer(), 0));
    CRef<CSeqLocInfo> r3(new CSeqLocInfo(MakeInterval(*src.GetSeqId(1), 20, 25).GetPointer(), 0));
    src.masks[0].push_back(r1);
    src.masks[1].push_back(r2);
    src.masks[1].push_back(r3);
    CTovinQueryInfo info;
    CTOVIN_SequenceBlk blk;
    TSearchMessages messages;
    // This call fills the query info that SetupQueries_OMF takes next, so the order matters.
    SetupQueryInfo_OMF(src, eProgRpsTovin, eNa_strand_unknown, &info.Slot());
    SetupQueries_OMF(src, info, &blk.Slot(), eProgRpsTovin, eNa_strand_unknown, messages);

    CPacked_seqint queries;
    // Inclusive ends taken from the lengths above: 40 residues give 0..39 and 30 give 0..29.
    queries.AddInterval(*src.GetSeqId(0), 0, 39);
    queries.AddInterval(*src.GetSeqId(1), 0, 29);
    TSeqLocInfoVector back;
    Tovin_GetSeqLocInfoVector(eProgRpsTovin, queries, blk->lcase_mask, back);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ((std::vector<SRegion>{{3, 9, 0}}), Regions(back[0]));
    EXPECT_EQ((std::vector<SRegion>{{0, 4, 0}, {20, 25, 0}}), Regions(back[1]));
}

TEST(MaskLocations, QueriesIntoOneSetAndIntoAScope)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CBioseq> a = MakeProtein("a", "MKV");
    CRef<CBioseq> b = MakeProtein("b", "WW");
    CRef<CSeq_entry> ea(new CSeq_entry), eb(new CSeq_entry);
    ea->SetSeq(*a);
    eb->SetSeq(*b);
    scope->AddTopLevelSeqEntry(*ea);
    scope->AddTopLevelSeqEntry(*eb);

    // No queries gives a null reference, not an empty set.
    EXPECT_TRUE(TSeqLocVector2Bioseqs(TSeqLocVector()).Empty());
    TSeqLocVector queries;
    CRef<CSeq_loc> la(new CSeq_loc), lb(new CSeq_loc), lmix(new CSeq_loc);
    la->SetWhole(*Id("a"));
    lb->SetInt(*MakeInterval(*Id("b"), 0, 1));
    CRef<CSeq_loc> p1(new CSeq_loc), p2(new CSeq_loc);
    p1->SetWhole(*Id("a"));
    p2->SetWhole(*Id("b"));
    lmix->SetMix().Set() = {p1, p2};   // names two sequences: skipped
    queries.push_back(SSeqLoc(la.GetPointer(), scope.GetPointer()));
    queries.push_back(SSeqLoc(lmix.GetPointer(), scope.GetPointer()));
    queries.push_back(SSeqLoc(lb.GetPointer(), scope.GetPointer()));
    queries.push_back(SSeqLoc(la.GetPointer(), scope.GetPointer()));
    CRef<CBioseq_set> set = TSeqLocVector2Bioseqs(queries);
    // Of four queries the mix is left out. The sequence named twice stays twice, so the set holds
    // a, b, a.
    ASSERT_EQ(3u, set->GetSeq_set().size());
    // The addresses match: the set shares the scope's entries instead of copying them.
    EXPECT_EQ(ea.GetPointer(), set->GetSeq_set().front().GetPointer());
    EXPECT_EQ(ea.GetPointer(), set->GetSeq_set().back().GetPointer());

    std::vector<CSeq_id_Handle> ids = {CSeq_id_Handle::GetHandle(*Id("a")),
                                       CSeq_id_Handle::GetHandle(*Id("b"))};
    // Half-open ranges, one for each id in the same order: three residues of a and two of b.
    std::vector<CRange<TSeqPos>> ranges = {CRange<TSeqPos>(0, 3), CRange<TSeqPos>(0, 2)};
    EXPECT_NO_THROW(LoadSequencesToScope(ids, ranges, scope));
    EXPECT_TRUE(scope->GetBioseqHandle(*Id("b")));
}
