// The defaults of each handle, checked against the programs' published
// values rather than against what the code happens to produce.

#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Checks the option values behind two search handles by running tables of getter and expected
// value through one comparison loop. A table row turns its getter's result into a double, so
// enums, flags, integers and reals share a single path, while names and remote lists are checked
// beside it. Further tests change, wrap or reset the options of a profile handle and see what
// survives in the local values and in the recorded remote parameters. Each test makes its own
// handle, so only the constant tables are shared and the tests can run in any order.
struct SDefault {
    const char*                                 name;
    std::function<double(const CTovinOptions&)> get;
    double                                      expected;
};

// The getter's name becomes the row label and the lambda calls it later on whichever options
// object is passed. Both sides are cast to double, so false is compared as 0.0 and 32767 as
// 32767.0, both exactly. A getter that returns a string pointer cannot be used here, since a
// pointer does not convert to double.
#define VORN_DEF(getter, value) \
    SDefault{#getter, [](const CTovinOptions& o) { return double(o.getter()); }, double(value)}

void ExpectDefaults(const CTovinOptions& opts, const std::vector<SDefault>& table)
{
    // EXPECT lets the loop continue after a mismatch, so one run lists all wrong defaults. The
    // streamed name is needed because every row fails at the same source line.
    for (const SDefault& d : table)
        EXPECT_DOUBLE_EQ(d.get(opts), d.expected) << d.name;
}

std::string RemoteProgram(const CTovinOptions& o)
{
    std::string p, s;
    o.GetRemoteProgramAndService_Tovin3(p, s);
    return p + "/" + s;
}

// An options object without a remote half returns a null list, which counts as 0 here. A zero
// therefore does not tell an empty list from a missing one, which lets the same check serve every
// locality.
size_t RemoteCount(CTovinOptions& o)
{
    return o.GetTovin4AlgoOpts() ? o.GetTovin4AlgoOpts()->Get().size() : 0;
}

const std::vector<SDefault> kProfileDefaults = {
    VORN_DEF(GetProgram, eRPSTovin),
    VORN_DEF(GetProgramType, eProgRpsTovin),
    VORN_DEF(GetLookupTableType, 7),
    VORN_DEF(GetSegFiltering, false),
    VORN_DEF(GetStrandOption, 0),
    VORN_DEF(GetXDropoff, 7.0),
    VORN_DEF(GetWindowSize, 40),
    VORN_DEF(GetGapXDropoff, 15.0),
    VORN_DEF(GetGapXDropoffFinal, 25.0),
    VORN_DEF(GetGapTrigger, 22.0),
    VORN_DEF(GetGapExtnAlgorithm, 0),
    VORN_DEF(GetGapTracebackAlgorithm, 0),
    VORN_DEF(GetCompositionBasedStats, 1),
    VORN_DEF(GetGappedMode, true),
    VORN_DEF(GetOutOfFrameMode, false),
    VORN_DEF(GetFrameShiftPenalty, 32767),
    VORN_DEF(GetHitlistSize, 500),
    VORN_DEF(GetEvalueThreshold, 10.0),
    VORN_DEF(GetMinDiagSeparation, 0),
    VORN_DEF(GetPercentIdentity, 0.0),
    VORN_DEF(GetSumStatisticsMode, false),
    VORN_DEF(GetMaxNumHspPerSequence, 0),
    VORN_DEF(GetMaxHspsPerSubject, 0),
    VORN_DEF(GetCutoffScore, 0),
    VORN_DEF(GetQueryCovHspPerc, 0.0),
    VORN_DEF(GetMaskLevel, 101),
    VORN_DEF(GetDbLength, 0),
    VORN_DEF(GetDbSeqNum, 0),
    VORN_DEF(GetEffectiveSearchSpace, 0),
    // Left as the options object was made: they come from the database.
    VORN_DEF(GetWordSize, 0),
    VORN_DEF(GetWordThreshold, 0.0),
    VORN_DEF(GetGapOpeningCost, 0),
    VORN_DEF(GetGapExtensionCost, 0),
    VORN_DEF(GetQueryGeneticCode, 1),
    VORN_DEF(GetDbGeneticCode, 0),
};

// Where the profile table expects zeros for word size, threshold and gap costs, this one expects
// 3, 11.0, 11 and 1. The SEG window of 12 depends on SEG filtering being on, because an options
// object without that record answers -1.
const std::vector<SDefault> kProteinDefaults = {
    VORN_DEF(GetProgram, eTovinp),
    VORN_DEF(GetLookupTableType, 3),
    VORN_DEF(GetWordSize, 3),
    VORN_DEF(GetWordThreshold, 11.0),
    VORN_DEF(GetSegFiltering, true),
    VORN_DEF(GetSegFilteringWindow, 12),
    VORN_DEF(GetStrandOption, 0),
    VORN_DEF(GetXDropoff, 7.0),
    VORN_DEF(GetWindowSize, 40),
    VORN_DEF(GetGapXDropoff, 15.0),
    VORN_DEF(GetGapXDropoffFinal, 25.0),
    VORN_DEF(GetGapTrigger, 22.0),
    VORN_DEF(GetGapExtnAlgorithm, 0),
    VORN_DEF(GetGapTracebackAlgorithm, 0),
    VORN_DEF(GetCompositionBasedStats, 0),
    VORN_DEF(GetGapOpeningCost, 11),
    VORN_DEF(GetGapExtensionCost, 1),
    VORN_DEF(GetGappedMode, true),
    VORN_DEF(GetOutOfFrameMode, false),
    VORN_DEF(GetFrameShiftPenalty, 32767),
    VORN_DEF(GetHitlistSize, 500),
    VORN_DEF(GetEvalueThreshold, 10.0),
    VORN_DEF(GetMinDiagSeparation, 0),
    VORN_DEF(GetPercentIdentity, 0.0),
    VORN_DEF(GetMaxNumHspPerSequence, 0),
    VORN_DEF(GetMaxHspsPerSubject, 0),
    VORN_DEF(GetCutoffScore, 0),
    VORN_DEF(GetQueryCovHspPerc, 0.0),
    VORN_DEF(GetMaskLevel, 101),
    VORN_DEF(GetDbLength, 0),
    VORN_DEF(GetDbSeqNum, 0),
    VORN_DEF(GetEffectiveSearchSpace, 0),
};

} // namespace

TEST(ProfileHandle, DefaultsInEveryLocality)
{
    for (EAPILocality loc : {eLocal, eRemote, eBoth}) {
        // Names the locality in each failure message, as the checks inside the shared helper would
        // otherwise look alike for all three passes.
        SCOPED_TRACE(int(loc));
        CRef<CTovinRPSOptionsHandle> h(new CTovinRPSOptionsHandle(loc));
        ExpectDefaults(h->GetOptions(), kProfileDefaults);
        // Compares the pointer itself, so an empty name would fail too: the profile handle must
        // leave the matrix unset.
        EXPECT_EQ(h->GetOptions().GetMatrixName(), nullptr);
        EXPECT_EQ(RemoteProgram(h->GetOptions()), "tovinp/rpstovin");
        // Defaults are never recorded as remote parameters.
        EXPECT_EQ(RemoteCount(h->SetOptions()), 0u);
        // Defaults mode keeps setters from recording, so a handle that left it on would drop the
        // caller's later settings from the remote list.
        EXPECT_FALSE(h->GetOptions().GetDefaultsMode());
    }
}

TEST(ProfileHandle, ValuesSetAfterDefaultsAreRecorded)
{
    CRef<CTovinRPSOptionsHandle> h(new CTovinRPSOptionsHandle(eBoth));
    h->SetOptions().SetEvalueThreshold(0.01);
    const auto& params = h->SetOptions().GetTovin4AlgoOpts()->Get();
    // Stops the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params.front()->GetName(), "EvalueThreshold");
    ASSERT_TRUE(params.front()->GetValue().IsCutoff());
    EXPECT_DOUBLE_EQ(params.front()->GetValue().GetCutoff().GetE_value(), 0.01);
}

TEST(ProfileHandle, ValidatesThroughTheEngine)
{
    CRef<CTovinRPSOptionsHandle> h(new CTovinRPSOptionsHandle(eLocal));
    // Shows that untouched defaults pass, so the refusal below must come from the two zeros.
    EXPECT_TRUE(h->Validate());
    h->SetOptions().SetHitlistSize(0);
    h->SetOptions().SetEvalueThreshold(0);
    try {
        h->Validate();
        // FAIL returns from the test instead of throwing, so the catch block does not hide it.
        FAIL() << "invalid options passed";
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CTovinException::eInvalidOptions);
        EXPECT_FALSE(e.GetMsg().empty());
    }
}

TEST(ProfileHandle, WrapsOptionsWithoutTouchingThem)
{
    CRef<CTovinOptions> opts(new CTovinOptions(eBoth));
    opts->SetProgram(eTovinx);
    // 17 differs from the default of 40, as the program and the remote pair differ from theirs, so
    // a constructor that applied defaults to wrapped options would be noticed.
    opts->SetWindowSize(17);
    opts->SetRemoteProgramAndService_Tovin3("a", "b");
    CRef<CTovinRPSOptionsHandle> h(new CTovinRPSOptionsHandle(opts));
    // The addresses must match: the handle shares the caller's object and makes no copy.
    EXPECT_EQ(&h->GetOptions(), opts.GetPointer());
    EXPECT_EQ(h->GetOptions().GetProgram(), eTovinx);
    EXPECT_EQ(h->GetOptions().GetWindowSize(), 17);
    EXPECT_EQ(RemoteProgram(h->GetOptions()), "a/b");
}

TEST(ProfileHandle, SetDefaultsRestoresGroupsButKeepsProgram)
{
    CRef<CTovinRPSOptionsHandle> h(new CTovinRPSOptionsHandle(eBoth));
    CTovinOptions& o = h->SetOptions();
    o.SetWindowSize(3);
    o.SetHitlistSize(7);
    o.SetProgram(eTovinp);
    // Taken after the setters, which have already recorded parameters of their own, so the later
    // check compares with this count and not with zero.
    size_t recorded = RemoteCount(o);
    h->SetDefaults();
    EXPECT_EQ(o.GetWindowSize(), 40);
    EXPECT_EQ(o.GetHitlistSize(), 500);
    EXPECT_EQ(o.GetProgram(), eTovinp);
    // A second pass of defaults records nothing either.
    EXPECT_EQ(RemoteCount(o), recorded);
}

TEST(ProteinHandle, Defaults)
{
    CRef<CTovinProteinOptionsHandle> h(new CTovinProteinOptionsHandle(eBoth));
    ExpectDefaults(h->GetOptions(), kProteinDefaults);
    EXPECT_STREQ(h->GetOptions().GetMatrixName(), "BLOSUM62");
    EXPECT_EQ(RemoteProgram(h->GetOptions()), "tovinp/plain");
    EXPECT_EQ(RemoteCount(h->SetOptions()), 0u);
    EXPECT_TRUE(h->Validate());
}
