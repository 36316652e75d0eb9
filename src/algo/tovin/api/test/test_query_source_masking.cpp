// The object-manager query source computes the masks its options ask for,
// once, on the first request.

#include <algo/tovin/api/objmgr_query_source.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>

#include "scope_fixture.hpp"
#include "stat_files.hpp"

#include "scrambled_bases.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::tovin::test;

namespace {

typedef std::vector<std::pair<TSeqPos, TSeqPos>> TRanges;

TRanges Ranges(CConstRef<CSeq_loc> loc)
{
    TRanges r;
    if (loc.NotEmpty())
        for (const auto& itv : loc->GetPacked_int().Get())
            r.push_back({itv->GetFrom(), itv->GetTo()});
    return r;
}

using vorn::dust_test::Scrambled;

// A run of 40 A for DUST at 20 .. 59, CCC units for the window masker
// (statistics counting only CCC) masked at 108 .. 120.
struct SMaskingFixture : SScopeFixture
{
    winmask_test::CTempDir dir;
    std::string stats;
    TSeqLocVector v;

    SMaskingFixture(void)
    {
        winmask_test::SStats st;
        st.counts = {{21, 50}};
        stats = dir.Write("wm", winmask_test::OBinaryFile(st, 4, 1));
        Add(MakeNucleotide("q", Scrambled(20) + std::string(40, 'A') + Scrambled(40, 3) +
                                    "ACGTACGTACCCCCCCCCCCATATATATAT" + Scrambled(50, 9)));
        v.push_back(SSeqLoc(*Whole("q"), *scope));
    }
};

}  // namespace

TEST(QuerySourceMasking, DustThenWindowMaskerOnce)
{
    SMaskingFixture f;
    CTovinNucleotideOptionsHandle h;
    h.SetOptions().SetDustFiltering(true);
    h.SetOptions().SetWindowMaskerDatabase(f.stats.c_str());
    CTovinQuerySourceOM source(f.v, &h.GetOptions());
    const TRanges first = Ranges(source.GetMask(0));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_LE(first[0].first, 20u);
    EXPECT_GE(first[0].second, 59u);
    // DUST also finds the run of C; the window masker's interval holds it.
    EXPECT_LE(first[1].first, 108u);
    EXPECT_GE(first[1].second, 120u);
    // Computed once: a mask taken away is not computed again.
    f.v[0].mask.Reset();
    EXPECT_TRUE(source.GetMask(0).Empty());
    EXPECT_TRUE(source.GetMaskedRegions(0).empty());
}

TEST(QuerySourceMasking, OnlyWhatTheOptionsAsk)
{
    SMaskingFixture f;
    // DUST off and no window-masker statistics named: nothing.
    CTovinNucleotideOptionsHandle off;
    off.SetOptions().SetDustFiltering(false);
    CTovinQuerySourceOM plain(f.v, &off.GetOptions());
    EXPECT_TRUE(plain.GetMask(0).Empty());

    // Translated queries are never masked here, even with DUST on.
    CTovinxOptionsHandle x;
    x.SetOptions().SetDustFiltering(true);
    CTovinQuerySourceOM translated(f.v, &x.GetOptions());
    EXPECT_TRUE(translated.GetMask(0).Empty());
}

TEST(QuerySourceMasking, FailedFilterRunsAgain)
{
    SMaskingFixture f;
    CTovinNucleotideOptionsHandle h;
    h.SetOptions().SetDustFiltering(false);
    h.SetOptions().SetWindowMaskerDatabase((f.dir.Path() + "/missing").c_str());
    CTovinQuerySourceOM source(f.v, &h.GetOptions());
    EXPECT_THROW(source.GetMask(0), CTovinException);
    EXPECT_THROW(source.GetMaskedRegions(0), CTovinException);
}
