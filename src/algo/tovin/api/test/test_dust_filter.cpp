// The DUST query filter: DUST intervals land on the query location's
// coordinates and merge with the query's own masks.

#include <algo/dust/symdust.hpp>
#include <algo/tovin/api/dust_filter.hpp>
#include <algo/tovin/api/mask_locations.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <corelib/vorndiag.hpp>

#include "scope_fixture.hpp"

#include "scrambled_bases.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::tovin::test;

namespace {

using vorn::dust_test::Scrambled;

// Closed intervals, first and last position both included, in a form that gtest can compare.
typedef std::vector<std::pair<TSeqPos, TSeqPos>> TRanges;

// A null location, meaning no mask, gives an empty list. Any other mask is expected to be a packed
// interval list.
TRanges Ranges(const CSeq_loc* loc)
{
    TRanges r;
    if (loc == nullptr)
        return r;
    EXPECT_TRUE(loc->IsPacked_int());
    for (const auto& itv : loc->GetPacked_int().Get())
        r.push_back({itv->GetFrom(), itv->GetTo()});
    return r;
}

// One pair per region, whatever its strand, so an interval masked on both strands shows up twice.
TRanges Ranges(const TMaskedQueryRegions& regions)
{
    TRanges r;
    for (const auto& info : regions)
        r.push_back({info->GetInterval().GetFrom(), info->GetInterval().GetTo()});
    return r;
}

struct SDustFixture : SScopeFixture
{
    // "low": a run of 40 A at 100 .. 139; "plain": nothing to mask;
    // "poly": one run throughout.
    SDustFixture(void)
    {
        Add(MakeNucleotide("low", Scrambled(100) + std::string(40, 'A') + Scrambled(100, 5)));
        Add(MakeNucleotide("plain", Scrambled(200)));
        Add(MakeNucleotide("poly", std::string(100, 'A')));
    }
    // A mask in the coordinates of the whole sequence, not of a query location that starts further
    // in.
    CRef<CSeq_loc> UserMask(const std::string& id, TSeqPos from, TSeqPos to)
    {
        CRef<CSeq_loc> m(new CSeq_loc);
        m->SetPacked_int().AddInterval(*Whole(id)->GetId(), from, to);
        return m;
    }
    // What DUST finds in the location, in its own coordinates.
    CSymDustMasker::TMaskList Dust(const CSeq_loc& loc)
    {
        // The masker runs with its default settings, whereas the tests hand 20, 64 and 1 to the
        // filter. The expected ranges hold only while the two agree.
        CSymDustMasker m;
        return *m(CSeqVector(loc, *scope, CBioseq_Handle::eVectorCoding_Iupac));
    }
};

}  // namespace

// Covers how found intervals are shifted onto the sequence and joined with a mask that is already
// there: none, overlapping, apart, and nothing found.
TEST(DustFilter, LocationVectorMasks)
{
    SDustFixture f;
    // The location starts at 30, so the run of A at 100 to 139 appears at 70 to 109 within it.
    CRef<CSeq_loc> inner = SScopeFixture::Interval("low", 30, 219, eNa_strand_plus);
    const CSymDustMasker::TMaskList dust = f.Dust(*inner);
    ASSERT_EQ(dust.size(), 1u);
    // Back to sequence coordinates by adding the start of the location: 70 becomes 100.
    const TSeqPos from = dust[0].first + 30, to = dust[0].second + 30;
    // DUST may take in some bases next to the run, so the test asks only that the run is covered
    // and uses the real ends from here on.
    ASSERT_LE(from, 100u);
    ASSERT_GE(to, 139u);

    TSeqLocVector v;
    v.push_back(SSeqLoc(*inner, *f.scope));                               // no mask
    v.push_back(SSeqLoc(*inner, *f.scope, *f.UserMask("low", 130, 150)));  // overlapping
    v.push_back(SSeqLoc(*inner, *f.scope, *f.UserMask("low", 200, 210)));  // apart
    v.push_back(SSeqLoc(*SScopeFixture::Whole("plain"), *f.scope));
    // Kept in a variable so that the test can later check that the very same mask object is still
    // in place.
    CRef<CSeq_loc> plain_mask = f.UserMask("plain", 5, 9);
    v.push_back(SSeqLoc(*SScopeFixture::Whole("plain"), *f.scope, *plain_mask));
    Tovin_FindDustFilterLoc(v, 20, 64, 1);

    EXPECT_EQ(Ranges(v[0].mask.GetPointer()), (TRanges{{from, to}}));
    // The user mask 130 to 150 overlaps the run, so one interval results, reaching to whichever
    // end lies further right.
    EXPECT_EQ(Ranges(v[1].mask.GetPointer()), (TRanges{{from, std::max<TSeqPos>(to, 150)}}));
    // 200 to 210 does not touch the run, so the two stay separate, in increasing order.
    EXPECT_EQ(Ranges(v[2].mask.GetPointer()), (TRanges{{from, to}, {200, 210}}));
    // Nothing low-complex: the masks stay exactly as they were.
    EXPECT_TRUE(v[3].mask.Empty());
    EXPECT_EQ(v[4].mask.GetPointer(), plain_mask.GetPointer());
    EXPECT_EQ(Ranges(v[4].mask.GetPointer()), (TRanges{{5, 9}}));
}

// The same filter on a CTovinQueryVector, where masks are lists of regions and not locations.
TEST(DustFilter, QueryVectorMasks)
{
    SDustFixture f;
    CTovinQueryVector qv;
    qv.AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*SScopeFixture::Whole("poly"),
                                                              *f.scope)));
    // Made by the same conversion for a nucleotide program, so the regions have the form the query
    // vector expects; they must come back unchanged.
    TMaskedQueryRegions kept = PackedSeqLocToMaskedQueryRegions(
        CConstRef<CSeq_loc>(f.UserMask("plain", 5, 9)), eProgTovinn, false);
    qv.AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*SScopeFixture::Whole("plain"), *f.scope, kept)));
    Tovin_FindDustFilterLoc(qv, 20, 64, 1);
    // A run throughout is masked from 0 to length - 1, on both strands.
    EXPECT_EQ(Ranges(qv.GetMaskedRegions(0)), (TRanges{{0, 99}, {0, 99}}));
    ASSERT_EQ(qv.GetMaskedRegions(1).size(), kept.size());
    EXPECT_EQ(Ranges(qv.GetMaskedRegions(1)), Ranges(kept));
}

TEST(DustFilter, OptionsFormAndMissingParts)
{
    SDustFixture f;
    TSeqLocVector v;
    v.push_back(SSeqLoc(*SScopeFixture::Whole("poly"), *f.scope));
    // Null options leave the query alone, just like options with DUST switched off; the single
    // check after both calls covers the two.
    Tovin_FindDustFilterLoc(v, nullptr);
    CTovinNucleotideOptionsHandle handle;
    handle.SetOptions().SetDustFiltering(false);
    Tovin_FindDustFilterLoc(v, &handle);
    EXPECT_TRUE(v[0].mask.Empty());
    handle.SetOptions().SetDustFiltering(true);
    Tovin_FindDustFilterLoc(v, &handle);
    EXPECT_EQ(Ranges(v[0].mask.GetPointer()), (TRanges{{0, 99}}));

    TSeqLocVector no_scope(1);
    // Only the location is set. The scope stays a null reference, so the sequence cannot be
    // fetched and the call throws.
    no_scope[0].seqloc = SScopeFixture::Whole("poly");
    EXPECT_THROW(Tovin_FindDustFilterLoc(no_scope, 20, 64, 1), CCoreException);
}

// The filter must leave the process-wide diagnostics post filter as it found it, whether one was
// set or not.
TEST(DustFilter, RestoresThePostFilter)
{
    SDustFixture f;
    SetDiagFilter(eDiagFilter_Post, "!(42.1)");
    TSeqLocVector v;
    v.push_back(SSeqLoc(*SScopeFixture::Whole("poly"), *f.scope));
    Tovin_FindDustFilterLoc(v, 20, 64, 1);
    // Shows that masking really ran, so the comparison of the filter text is not an empty one.
    EXPECT_FALSE(v[0].mask.Empty());
    EXPECT_EQ(GetDiagFilterText(eDiagFilter_Post), "!(42.1)");
    SetDiagFilter(eDiagFilter_Post, "");
    // Second round with no filter set: nothing may be left behind, neither in the text nor in the
    // value returned by GetDiagFilter.
    Tovin_FindDustFilterLoc(v, 20, 64, 1);
    EXPECT_EQ(GetDiagFilterText(eDiagFilter_Post), "");
    EXPECT_EQ(GetDiagFilter(eDiagFilter_Post), "");
}
