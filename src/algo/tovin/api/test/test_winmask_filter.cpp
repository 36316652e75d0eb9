// The window-masker query filter: the data directory, the statistics file
// lookup by taxonomy id and the masks it leaves on queries.

#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/winmask_filter.hpp>

#include "scope_fixture.hpp"
#include "stat_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <filesystem>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::tovin::test;
using vorn::winmask_test::CTempDir;

namespace {

namespace fs = std::filesystem;

// Only CCC is counted: the CCC run of kMasked is masked at 8 .. 20 of it
// (windows of 7 bases, t_extend 20, t_threshold 40: worked out in the
// masker's own tests).
const std::string kMasked = "ACGTACGTAC" "CCCCCCCCCC" "ATATATATAT";

// Unit 21 is CCC at two bits a base with C as 1: 16 + 4 + 1. It is the one entry in the counts,
// with a count of 50, so windows without a CCC have nothing counted in them.
std::string Stats(void)
{
    winmask_test::SStats st;
    st.counts = {{21, 50}};
    return winmask_test::OBinaryFile(st, 4, 1);
}

// Adds whole pairs and cuts the surplus, so odd lengths work: for 5 the loop stops at ATATAT and
// substr leaves ATATA. The result holds no C, so it adds no counted unit next to kMasked.
std::string AT(size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "AT";
    return s.substr(0, n);
}

typedef std::vector<std::pair<TSeqPos, TSeqPos>> TRanges;

// Flattens a mask into (from, to) pairs for comparison, both ends inclusive. A null location gives
// an empty list, so "no mask" compares equal to {}. A non-null one is read as a packed interval
// list, and each interval is also checked to carry no strand.
TRanges Ranges(const CSeq_loc* loc)
{
    TRanges r;
    if (loc != nullptr)
        for (const auto& itv : loc->GetPacked_int().Get()) {
            EXPECT_FALSE(itv->IsSetStrand());
            r.push_back({itv->GetFrom(), itv->GetTo()});
        }
    return r;
}

// Holds a data directory with statistics for taxonomy id 9606 and a scope with two sequences. The
// stored window-masker path is shared by the whole process, so both the constructor and the
// destructor clear it; otherwise a path set by one test would decide the lookups of the next.
struct SWinmaskFixture : SScopeFixture
{
    CTempDir dir;
    std::string stats;

    SWinmaskFixture(void)
    {
        fs::create_directories(dir.Path() + "/9606");
        // Keeps the value returned by Write as the path of the statistics file. The 9606 directory
        // has to be there before the file is written into it.
        stats = dir.Write("9606/wmasker.obinary", Stats());
        // The run at 108 .. 120 of "rep"; nothing to mask in "plain".
        Add(MakeNucleotide("rep", AT(100) + kMasked + AT(50)));
        Add(MakeNucleotide("plain", AT(80)));
        WindowMaskerPathReset();
    }
    ~SWinmaskFixture(void) { WindowMaskerPathReset(); }
    // Builds a packed mask with one interval and passes no strand. The strand check in Ranges
    // relies on that for masks that are merged or left as they were.
    static CRef<CSeq_loc> Mask(const std::string& id, TSeqPos from, TSeqPos to)
    {
        CRef<CSeq_loc> m(new CSeq_loc);
        m->SetPacked_int().AddInterval(*Whole(id)->GetId(), from, to);
        return m;
    }
};

/// Runs `f` in `dir` with WINDOW_MASKER_PATH as given (null: unset).
template <class F>
void InDirWithEnv(const std::string& dir, const char* env, F f)
{
    // The working directory and the environment belong to the process, so no other thread should
    // depend on them while `f` runs. The old directory is remembered here and put back after `f`
    // returns.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    // The last argument 1 makes setenv replace a value that is already there, so the outcome does
    // not depend on the caller's environment.
    if (env)
        setenv("WINDOW_MASKER_PATH", env, 1);
    else
        unsetenv("WINDOW_MASKER_PATH");
    f();
    unsetenv("WINDOW_MASKER_PATH");
    fs::current_path(cwd);
}

}  // namespace

TEST(WindowMaskerPath, InitGetReset)
{
    CTempDir dir;
    const std::string file = dir.Write("file", "x");
    fs::create_symlink(dir.Path(), dir.Path() + "/link");
    WindowMaskerPathReset();
    // The link points to a directory that exists, so it is refused for being a link and not for
    // its target. Each refusal returns 1 and leaves nothing stored.
    for (const std::string& bad : {file, dir.Path() + "/missing", dir.Path() + "/link"})
        EXPECT_EQ(WindowMaskerPathInit(bad), 1) << bad;
    EXPECT_EQ(WindowMaskerPathGet(), "");
    EXPECT_EQ(WindowMaskerPathInit(dir.Path()), 0);
    EXPECT_EQ(WindowMaskerPathGet(), dir.Path());
    // A failed call must not disturb the directory stored by the earlier successful one.
    EXPECT_EQ(WindowMaskerPathInit(file), 1);
    EXPECT_EQ(WindowMaskerPathGet(), dir.Path());
    WindowMaskerPathReset();
    EXPECT_EQ(WindowMaskerPathGet(), "");
}

// Two threads store `a` and two store `b`, and each also resets at rounds 0, 50, 100 and 150. A
// reader may therefore see either path or an empty string whatever it stored itself; what must not
// appear is a mixture of the two.
TEST(WindowMaskerPath, SetAndReadFromSeveralThreads)
{
    CTempDir a, b;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The counter `t` is captured by value because the loop goes on changing it while the
        // thread runs; the directories are captured by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                WindowMaskerPathInit(t % 2 ? a.Path() : b.Path());
                const std::string got = WindowMaskerPathGet();
                EXPECT_TRUE(got.empty() || got == a.Path() || got == b.Path()) << got;
                if (i % 50 == 0)
                    WindowMaskerPathReset();
            }
        });
    }
    // The joins must come before `a` and `b` leave scope, since the threads use both.
    for (std::thread& th : threads)
        th.join();
    WindowMaskerPathReset();
}

TEST(WindowMaskerPath, TaxidLookup)
{
    CTempDir d;
    const std::string D = d.Path();
    fs::create_directories(D + "/9606");
    fs::create_directories(D + "/10090/wmasker.obinary");
    fs::create_directories(D + "/7227/1.0");
    fs::create_directories(D + "/511145");
    const std::string human = d.Write("9606/wmasker.obinary", "x");
    d.Write("7227/1.0/wmasker.obinary", "x");
    // A link to a statistics file is accepted by the lookup, unlike a link given as the data
    // directory itself.
    fs::create_symlink(human, D + "/511145/wmasker.obinary");
    EXPECT_EQ(WindowMaskerTaxidToDb(D, 9606), D + "/9606/wmasker.obinary");
    EXPECT_EQ(WindowMaskerTaxidToDb(D, 511145), D + "/511145/wmasker.obinary");
    EXPECT_EQ(WindowMaskerTaxidToDb(D, 10090), "");  // a directory of that name
    EXPECT_EQ(WindowMaskerTaxidToDb(D, 7227), "");   // versioned layout
    EXPECT_EQ(WindowMaskerTaxidToDb(D, 1), "");

    // The set starts with 42 to show that the call replaces the old content and does not add to
    // it.
    std::set<int> ids = {42};
    ASSERT_EQ(WindowMaskerPathInit(D), 0);
    GetTaxIdWithWindowMaskerSupport(ids);
    // 10090 is left out because its wmasker.obinary is a directory, and 7227 because its file lies
    // one level deeper.
    EXPECT_EQ(ids, (std::set<int>{9606, 511145}));
    // A first-level name that is not a number counts as 0.
    fs::create_directories(D + "/human");
    d.Write("human/wmasker.obinary", "x");
    GetTaxIdWithWindowMaskerSupport(ids);
    EXPECT_EQ(ids, (std::set<int>{0, 9606, 511145}));

    // Versioned directories only count when no id directory holds the file.
    CTempDir v;
    fs::create_directories(v.Path() + "/7227/1.0");
    v.Write("7227/1.0/wmasker.obinary", "x");
    ASSERT_EQ(WindowMaskerPathInit(v.Path()), 0);
    GetTaxIdWithWindowMaskerSupport(ids);
    EXPECT_EQ(ids, (std::set<int>{7227}));
    WindowMaskerPathReset();

    // Without a stored directory: the variable, else the working directory.
    InDirWithEnv(v.Path(), D.c_str(), [&] {
        // The working directory is `v`, which would give 7227, so getting the ids of `D` proves
        // that the variable comes first.
        GetTaxIdWithWindowMaskerSupport(ids);
        EXPECT_EQ(ids, (std::set<int>{0, 9606, 511145}));
    });
    InDirWithEnv(v.Path(), nullptr, [&] {
        GetTaxIdWithWindowMaskerSupport(ids);
        EXPECT_EQ(ids, (std::set<int>{7227}));
        // The overload without a path searches the same fallback directory, and `v` has no 9606.
        EXPECT_EQ(WindowMaskerTaxidToDb(9606), "");
    });
}

TEST(WindowMaskerFilter, LocationVectorMergesMasks)
{
    SWinmaskFixture f;
    // Covers exactly the 30 bases of kMasked within "rep", whose first 100 bases are AT filler.
    // Run positions 8 .. 20 therefore become 108 .. 120 in sequence coordinates.
    CRef<CSeq_loc> inner = SScopeFixture::Interval("rep", 100, 129, eNa_strand_plus);
    TSeqLocVector v;
    v.push_back(SSeqLoc(*inner, *f.scope));
    // Overlapping the masker's interval: one interval, without a strand.
    v.push_back(SSeqLoc(*inner, *f.scope, *f.Mask("rep", 115, 125)));
    v.push_back(SSeqLoc(*inner, *f.scope, *f.Mask("rep", 0, 3)));
    v.push_back(SSeqLoc(*SScopeFixture::Whole("plain"), *f.scope));
    CRef<CSeq_loc> plain_mask = f.Mask("plain", 5, 9);
    v.push_back(SSeqLoc(*SScopeFixture::Whole("plain"), *f.scope, *plain_mask));
    // An interval mask keeps its range when the masker's are added.
    CRef<CSeq_loc> single = SScopeFixture::Interval("rep", 140, 145, eNa_strand_minus);
    v.push_back(SSeqLoc(*inner, *f.scope));
    // Assigned directly because the mask is a plain interval here, not the packed list that Mask
    // builds. Its range 140 .. 145 lies outside the query's 100 .. 129, so it cannot merge with
    // the masker's interval.
    v.back().mask = single;
    Tovin_FindWindowMaskerLoc(v, f.stats);

    EXPECT_EQ(Ranges(v[0].mask.GetPointer()), (TRanges{{108, 120}}));
    // 108 .. 120 and 115 .. 125 overlap and become 108 .. 125. In the next case 0 .. 3 is far from
    // the run, so both intervals stay, in ascending order.
    EXPECT_EQ(Ranges(v[1].mask.GetPointer()), (TRanges{{108, 125}}));
    EXPECT_EQ(Ranges(v[2].mask.GetPointer()), (TRanges{{0, 3}, {108, 120}}));
    EXPECT_TRUE(v[3].mask.Empty());
    EXPECT_EQ(Ranges(v[4].mask.GetPointer()), (TRanges{{5, 9}}));
    // These two are assertions because the lines after them dereference the mask and read it as a
    // packed list.
    ASSERT_TRUE(v[5].mask.NotEmpty());
    ASSERT_TRUE(v[5].mask->IsPacked_int());
    EXPECT_EQ(v[5].mask->GetPacked_int().Get().size(), 2u);
}

TEST(WindowMaskerFilter, QueryVectorKeepsEarlierMasks)
{
    SWinmaskFixture f;
    CTovinQueryVector qv;
    // The mask has no strand and the program takes nucleotide queries, so the conversion makes one
    // plus and one minus entry for the single interval.
    const TMaskedQueryRegions dust = PackedSeqLocToMaskedQueryRegions(
        CConstRef<CSeq_loc>(f.Mask("rep", 0, 5)), eProgTovinn, false);
    qv.AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(
        *SScopeFixture::Interval("rep", 100, 129, eNa_strand_plus), *f.scope, dust)));
    qv.AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*SScopeFixture::Whole("plain"), *f.scope, dust)));
    Tovin_FindWindowMaskerLoc(qv, f.stats);

    const TMaskedQueryRegions& r = qv.GetMaskedRegions(0);
    // The new entries come after the earlier ones: two from `dust`, then plus and minus for the
    // masked run, four in total.
    ASSERT_EQ(r.size(), dust.size() + 2);
    const CSeqLocInfo& plus = **std::next(r.begin(), dust.size());
    const CSeqLocInfo& minus = **std::next(r.begin(), dust.size() + 1);
    EXPECT_EQ(plus.GetInterval().GetFrom(), 108u);
    EXPECT_EQ(plus.GetInterval().GetTo(), 120u);
    EXPECT_EQ(plus.GetFrame(), CSeqLocInfo::eFramePlus1);
    EXPECT_EQ(minus.GetFrame(), CSeqLocInfo::eFrameMinus1);
    // Compares addresses, not values: both strand entries must refer to the same interval object.
    EXPECT_EQ(&minus.GetInterval(), &plus.GetInterval());
    // No repeats: the earlier masks stay.
    EXPECT_EQ(qv.GetMaskedRegions(1).size(), dust.size());
}

TEST(WindowMaskerFilter, OptionsAndFailures)
{
    SWinmaskFixture f;
    // Needed for the lookup by taxonomy id, since the fixture's constructor leaves no directory
    // stored.
    ASSERT_EQ(WindowMaskerPathInit(f.dir.Path()), 0);
    // Runs the filter on a fresh query that is known to contain the run, so the result depends on
    // the options alone.
    auto masked = [&](const CTovinOptionsHandle& h) {
        TSeqLocVector v;
        v.push_back(SSeqLoc(*SScopeFixture::Interval("rep", 100, 129, eNa_strand_plus),
                            *f.scope));
        Tovin_FindWindowMaskerLoc(v, &h);
        return v[0].mask.NotEmpty();
    };
    CTovinNucleotideOptionsHandle neither;
    EXPECT_FALSE(masked(neither));
    CTovinNucleotideOptionsHandle by_taxid;
    by_taxid.SetOptions().SetWindowMaskerTaxId(9606);
    EXPECT_TRUE(masked(by_taxid));
    CTovinNucleotideOptionsHandle by_db;
    by_db.SetOptions().SetWindowMaskerDatabase(f.stats.c_str());
    EXPECT_TRUE(masked(by_db));
    // The database wins: a missing one fails even with a good taxonomy id.
    CTovinNucleotideOptionsHandle both;
    both.SetOptions().SetWindowMaskerTaxId(9606);
    both.SetOptions().SetWindowMaskerDatabase((f.dir.Path() + "/missing").c_str());
    try {
        masked(both);
        // Reached when the call returns normally, which would mean that the taxonomy id was used
        // in place of the missing database.
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ(int(e.GetErrCode()), 7);
    }
    // A taxonomy id without statistics: the empty name fails the same way.
    TSeqLocVector v;
    v.push_back(SSeqLoc(*SScopeFixture::Whole("plain"), *f.scope));
    EXPECT_THROW(Tovin_FindWindowMaskerLocTaxId(v, 1), CTovinException);
    // Null options must be accepted without an exception. The casts choose the overload, as a bare
    // nullptr would fit both pointer types.
    Tovin_FindWindowMaskerLoc(v, static_cast<const CTovinOptionsHandle*>(nullptr));
    Tovin_FindWindowMaskerLoc(v, static_cast<const CTovinOptions*>(nullptr));
}
