// Each program's handle and the factory: defaults as the programs publish
// them, remote names, tasks and their documentation.

#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Compares option handles with tables of expected values, then exercises presets, the factory and
// the task names. Each table row names getters as text; the Defaults test looks the text up in
// kGetters and calls the getter on a handle made by the row's own function, so one loop serves
// handles of different classes. A second theme is defaults mode: values set while it is on leave
// no remote parameter, values set while it is off do, and the names in the remote list show which
// happened.
typedef std::function<double(const CTovinOptions&)> TGetter;

// Makes one map entry whose key is the getter's own name as text, so table rows must spell it
// exactly. Integers, enums and booleans all become double, which holds the integers used here
// exactly, up to 1750000000000.
#define VORN_G(getter) {#getter, [](const CTovinOptions& o) { return double(o.getter()); }}

const std::map<std::string, TGetter> kGetters = {
    VORN_G(GetProgram),           VORN_G(GetLookupTableType),    VORN_G(GetWordSize),
    VORN_G(GetWordThreshold),     VORN_G(GetSegFiltering),       VORN_G(GetDustFiltering),
    VORN_G(GetMaskAtHash),        VORN_G(GetStrandOption),       VORN_G(GetQueryGeneticCode),
    VORN_G(GetXDropoff),          VORN_G(GetWindowSize),         VORN_G(GetGapXDropoff),
    VORN_G(GetGapXDropoffFinal),  VORN_G(GetGapTrigger),         VORN_G(GetGapExtnAlgorithm),
    VORN_G(GetGapTracebackAlgorithm), VORN_G(GetCompositionBasedStats),
    VORN_G(GetGapOpeningCost),    VORN_G(GetGapExtensionCost),   VORN_G(GetMatchReward),
    VORN_G(GetMismatchPenalty),   VORN_G(GetGappedMode),         VORN_G(GetHitlistSize),
    VORN_G(GetEvalueThreshold),   VORN_G(GetMinDiagSeparation),  VORN_G(GetMaskLevel),
    VORN_G(GetLowScorePerc),      VORN_G(GetSumStatisticsMode),  VORN_G(GetDbGeneticCode),
    VORN_G(GetInclusionThreshold), VORN_G(GetPseudoCount),       VORN_G(GetMQTemplateLength),
    VORN_G(GetMQTemplateType),    VORN_G(GetEffectiveSearchSpace), VORN_G(GetCutoffScore),
    VORN_G(GetReadQualityFiltering), VORN_G(GetLookupDbFilter),  VORN_G(GetSpliceAlignments),
    VORN_G(GetMaxMismatches),     VORN_G(GetMismatchWindow),     VORN_G(GetMaxEditDistance),
    VORN_G(GetLongestIntronLength), VORN_G(GetSmithWatermanMode),
};

// One handle and what it should report. The make function returns a new object that the caller
// must put into a CRef. Values list only the getters worth checking for that handle; a getter left
// out is not compared.
struct SHandleCase {
    const char*                                  label;
    std::function<CTovinOptionsHandle*()>        make;
    const char*                                  remote;
    std::vector<std::pair<const char*, double>> values;
};

// Joins program and service with a slash, as in "tovinp/psi". If both stay empty the result is a
// lone "/", which is what the read mapping row expects.
std::string Remote(const CTovinOptions& o)
{
    std::string p, s;
    o.GetRemoteProgramAndService_Tovin3(p, s);
    return p + "/" + s;
}

// Must stay above kHandles, which copies it: objects at namespace scope in one source file are
// initialized in the order of their definitions, so a later position would hand over an empty
// list.
const std::vector<std::pair<const char*, double>> kPlainNucleotide = {
    {"GetProgram", eTovinn}, {"GetLookupTableType", 2}, {"GetWordSize", 11},
    {"GetWordThreshold", 0}, {"GetDustFiltering", 1}, {"GetMaskAtHash", 1},
    {"GetStrandOption", 3}, {"GetXDropoff", 20}, {"GetWindowSize", 0},
    {"GetGapXDropoff", 30}, {"GetGapXDropoffFinal", 100}, {"GetGapTrigger", 27},
    {"GetGapExtnAlgorithm", 0}, {"GetGapTracebackAlgorithm", 0}, {"GetGapOpeningCost", 5},
    {"GetGapExtensionCost", 2}, {"GetMatchReward", 2}, {"GetMismatchPenalty", -3},
    {"GetGappedMode", 1}, {"GetHitlistSize", 500}, {"GetEvalueThreshold", 10},
    {"GetMinDiagSeparation", 50}, {"GetMaskLevel", 101}, {"GetLowScorePerc", 0.15},
};

// Rows are shared by Defaults and WhatConstructionRecords, and the second finds its expectations
// by label, so renaming a label here means renaming it there too.
const std::vector<SHandleCase> kHandles = {
    {"nucleotide (large word)", [] { return new CTovinNucleotideOptionsHandle(eBoth); },
     "tovinn/diziradoz",
     {{"GetProgram", eDiziradoz}, {"GetLookupTableType", 0}, {"GetWordSize", 28},
      {"GetDustFiltering", 1}, {"GetMaskAtHash", 1}, {"GetStrandOption", 3},
      {"GetWindowSize", 0}, {"GetGapXDropoff", 25}, {"GetGapXDropoffFinal", 100},
      {"GetGapTrigger", 27}, {"GetGapExtnAlgorithm", 1}, {"GetGapTracebackAlgorithm", 1},
      {"GetGapOpeningCost", 0}, {"GetGapExtensionCost", 0}, {"GetMatchReward", 1},
      {"GetMismatchPenalty", -2}, {"GetMinDiagSeparation", 6}, {"GetMaskLevel", 101},
      {"GetLowScorePerc", 0.15}, {"GetHitlistSize", 500}}},
    {"plain nucleotide",
     [] {
         // The constructor alone gives the large-word defaults of the first row, with word size
         // 28; this call changes the program and brings the word size down to 11.
         auto* h = new CTovinNucleotideOptionsHandle(eBoth);
         h->SetTraditionalTovinnDefaults();
         return h;
     },
     "tovinn/plain", kPlainNucleotide},
    {"vector screen",
     [] {
         // Starts from the same constructor and keeps word size 28, but moves the gap costs from 0
         // and 0 to 3 and 3, and the mismatch penalty from -2 to -5.
         auto* h = new CTovinNucleotideOptionsHandle(eBoth);
         h->SetSweelorDefaults();
         return h;
     },
     "tovinn/sweelor",
     {{"GetProgram", eSweelor}, {"GetWordSize", 28}, {"GetGapOpeningCost", 3},
      {"GetGapExtensionCost", 3}, {"GetMatchReward", 1}, {"GetMismatchPenalty", -5},
      {"GetEvalueThreshold", 700}, {"GetEffectiveSearchSpace", 1750000000000.0}}},
    {"discontiguous", [] { return new CDiscNucleotideOptionsHandle(eBoth); },
     "tovinn/diziradoz",
     {{"GetProgram", eDiscDiziradoz}, {"GetLookupTableType", 0}, {"GetWordSize", 11},
      {"GetMQTemplateType", 0}, {"GetMQTemplateLength", 18}, {"GetWindowSize", 40},
      {"GetXDropoff", 20}, {"GetGapXDropoff", 30}, {"GetGapExtnAlgorithm", 0},
      {"GetGapTracebackAlgorithm", 0}, {"GetGapOpeningCost", 5}, {"GetGapExtensionCost", 2},
      {"GetMatchReward", 2}, {"GetMismatchPenalty", -3}, {"GetMinDiagSeparation", 6}}},
    {"pattern nucleotide", [] { return new CPHITovinNuclOptionsHandle(eBoth); },
     "tovinn/diziradoz", {{"GetProgram", ePHITovinn}, {"GetWordSize", 28}}},
    {"advanced protein", [] { return new CTovinAdvancedProteinOptionsHandle(eBoth); },
     "tovinp/plain",
     {{"GetProgram", eTovinp}, {"GetSegFiltering", 0}, {"GetCompositionBasedStats", 2},
      {"GetSmithWatermanMode", 0}, {"GetWordSize", 3}, {"GetWordThreshold", 11},
      {"GetGapOpeningCost", 11}, {"GetGapExtensionCost", 1}}},
    {"k-mer protein", [] { return new CTovinpKmerOptionsHandle(eBoth); }, "ktovinp/plain",
     {{"GetProgram", eTovinp}, {"GetSegFiltering", 0}, {"GetCompositionBasedStats", 2}}},
    {"position-specific", [] { return new CZEVOvezoOptionsHandle(eBoth); }, "tovinp/psi",
     {{"GetProgram", eZEVOvezo}, {"GetSegFiltering", 0}, {"GetCompositionBasedStats", 2},
      {"GetInclusionThreshold", 0.002}, {"GetPseudoCount", 0}}},
    {"domain-enhanced", [] { return new CVaredEdaviOptionsHandle(eBoth); },
     "tovinp/delta_tovin",
     {{"GetProgram", eVaredEdavi}, {"GetCompositionBasedStats", 1},
      {"GetInclusionThreshold", 0.05}, {"GetPseudoCount", 0}}},
    {"translated query", [] { return new CTovinxOptionsHandle(eBoth); }, "tovinx/plain",
     {{"GetProgram", eTovinx}, {"GetWordThreshold", 12}, {"GetStrandOption", 3},
      {"GetQueryGeneticCode", 1}, {"GetSegFiltering", 0}, {"GetCompositionBasedStats", 2},
      {"GetSumStatisticsMode", 1}, {"GetDbGeneticCode", 0}}},
    {"both translated", [] { return new CTTovinxOptionsHandle(eBoth); }, "ttovinx/plain",
     {{"GetProgram", eTTovinx}, {"GetWordThreshold", 13}, {"GetStrandOption", 3},
      {"GetSegFiltering", 1}, {"GetGapXDropoff", 0}, {"GetGapXDropoffFinal", 0},
      {"GetGappedMode", 0}, {"GetSumStatisticsMode", 1}, {"GetDbGeneticCode", 1}}},
    {"translated database", [] { return new CTTovinnOptionsHandle(eBoth); }, "ttovinn/plain",
     {{"GetProgram", eTTovinn}, {"GetWordThreshold", 13}, {"GetSegFiltering", 0},
      {"GetCompositionBasedStats", 2}, {"GetSumStatisticsMode", 1}, {"GetDbGeneticCode", 1}}},
    {"profile translated", [] { return new CRPSTTovinnOptionsHandle(eBoth); },
     "ttovinn/rpstovin",
     {{"GetProgram", eRPSTTovinn}, {"GetLookupTableType", 7}, {"GetSegFiltering", 0},
      {"GetQueryGeneticCode", 1}, {"GetCompositionBasedStats", 1}, {"GetDbGeneticCode", 0}}},
    {"pattern protein", [] { return new CPHITovinProtOptionsHandle(eBoth); }, "tovinp/plain",
     {{"GetProgram", ePHITovinp}, {"GetSegFiltering", 1}, {"GetWordSize", 3}}},
    {"read mapping", [] { return new CMagicTovinOptionsHandle(eLocal); }, "/",
     {{"GetProgram", eMapper}, {"GetLookupTableType", 10}, {"GetWordSize", 18},
      {"GetReadQualityFiltering", 1}, {"GetDustFiltering", 0}, {"GetMaskAtHash", 1},
      {"GetStrandOption", 3}, {"GetLookupDbFilter", 1}, {"GetGapExtnAlgorithm", 2},
      {"GetMaxMismatches", 5}, {"GetMismatchWindow", 10}, {"GetSpliceAlignments", 1},
      {"GetGapOpeningCost", 0}, {"GetGapExtensionCost", 4}, {"GetMatchReward", 1},
      {"GetMismatchPenalty", -4}, {"GetCutoffScore", 20}, {"GetMaxEditDistance", 2147483647.0},
      {"GetLongestIntronLength", 500000}, {"GetLowScorePerc", 0}}},
};

size_t RemoteCount(CTovinOptions& o)
{
    // An absent remote list counts as zero parameters.
    return o.GetTovin4AlgoOpts() ? o.GetTovin4AlgoOpts()->Get().size() : 0;
}

// Lists the recorded parameters in the order they were set down, each followed by a space, so
// expected texts end in a space too. The list must exist, since it is used without the null test
// that RemoteCount makes.
std::string RemoteNames(CTovinOptions& o)
{
    std::string names;
    for (const auto& p : o.GetTovin4AlgoOpts()->Get())
        names += p->GetName() + " ";
    return names;
}

} // namespace

TEST(ProgramHandles, Defaults)
{
    for (const SHandleCase& c : kHandles) {
        SCOPED_TRACE(c.label);
        CRef<CTovinOptionsHandle> h(c.make());
        EXPECT_EQ(Remote(h->GetOptions()), c.remote);
        for (const auto& v : c.values) {
            auto g = kGetters.find(v.first);
            // A getter name missing from kGetters ends the test here, before the end iterator
            // would be dereferenced on the next line.
            ASSERT_NE(g, kGetters.end()) << v.first;
            EXPECT_DOUBLE_EQ(g->second(h->GetOptions()), v.second) << c.label << " " << v.first;
        }
        // Construction has to finish with defaults mode off, or settings made later by the user
        // would not be recorded for the remote side.
        EXPECT_FALSE(h->GetOptions().GetDefaultsMode());
    }
}

TEST(ProgramHandles, WhatConstructionRecords)
{
    // The discontiguous words and the position-specific values are set
    // outside defaults mode; everything else is not recorded.
    const std::map<std::string, std::string> recorded = {
        {"discontiguous", "MQTemplateType MQTemplateLength WordSize WindowSize "},
        {"position-specific", "InclusionThreshold PseudoCountWeight "},
        {"domain-enhanced", "InclusionThreshold PseudoCountWeight "},
    };
    for (const SHandleCase& c : kHandles) {
        // This row is built with eLocal, unlike the others, and RemoteNames needs a remote list to
        // walk.
        if (std::string(c.label) == "read mapping")
            continue;
        CRef<CTovinOptionsHandle> h(c.make());
        auto r = recorded.find(c.label);
        // A label missing from the map expects an empty text, meaning that construction recorded
        // nothing.
        EXPECT_EQ(RemoteNames(h->SetOptions()), r == recorded.end() ? "" : r->second) << c.label;
    }
}

TEST(ProgramHandles, TaskMethodsLeaveDefaultsModeOff)
{
    CRef<CTovinNucleotideOptionsHandle> h(new CTovinNucleotideOptionsHandle(eBoth));
    h->SetSweelorDefaults();
    EXPECT_FALSE(h->GetOptions().GetDefaultsMode());
    h->SetOptions().SetHitlistSize(3);
    // A count of exactly 1 proves two things: the preset's own values were not recorded, and the
    // hit list size set after it was. With defaults mode left on the count would be 0.
    EXPECT_EQ(RemoteCount(h->SetOptions()), 1u);

    CRef<CDiscNucleotideOptionsHandle> d(new CDiscNucleotideOptionsHandle(eLocal));
    // The discontiguous handle refuses the plain nucleotide preset by throwing, and the check
    // after it shows that the program is still its own.
    EXPECT_THROW(d->SetTraditionalTovinnDefaults(), CTovinException);
    EXPECT_EQ(d->GetOptions().GetProgram(), eDiscDiziradoz);
}

TEST(ProgramHandles, NucleotideValidationAndIndex)
{
    CRef<CTovinNucleotideOptionsHandle> h(new CTovinNucleotideOptionsHandle(eLocal));
    // The last argument is the one read back through GetForceIndex.
    h->SetOptions().SetUseIndex(true, "idx", true);
    EXPECT_TRUE(h->Validate());
    EXPECT_TRUE(h->GetOptions().GetForceIndex());
    EXPECT_EQ(h->GetOptions().GetIndexName(), "idx");
}

TEST(ProgramHandles, MappingPresets)
{
    CRef<CMagicTovinOptionsHandle> h(new CMagicTovinOptionsHandle(eLocal));
    h->SetRNAToRNADefaults();
    EXPECT_EQ(h->GetOptions().GetWordSize(), 30);
    EXPECT_FALSE(h->GetOptions().GetLookupDbFilter());
    EXPECT_EQ(h->GetOptions().GetCutoffScore(), 70);
    // Applied to the handle that already holds the RNA preset, so it has to overwrite what that
    // one left: word size goes from 30 to 28 and the database filter from off to on. Splicing, on
    // after construction, is switched off.
    h->SetGenomeToGenomeDefaults();
    EXPECT_EQ(h->GetOptions().GetWordSize(), 28);
    EXPECT_TRUE(h->GetOptions().GetLookupDbFilter());
    EXPECT_FALSE(h->GetOptions().GetSpliceAlignments());

    // The variable has to be set while the constructor runs. It is removed straight afterwards so
    // that handles made later in the process are not affected.
    setenv("MAPPER_MQ_LOOKUP", "1", 1);
    CRef<CMagicTovinOptionsHandle> mq(new CMagicTovinOptionsHandle(eLocal));
    unsetenv("MAPPER_MQ_LOOKUP");
    EXPECT_EQ(mq->GetOptions().GetLookupTableType(), eLookupMQ);

    // The maximum edit distance has no remote form.
    EXPECT_THROW(CMagicTovinOptionsHandle both(eBoth), CTovinException);
}

TEST(OptionsFactory, CreateMatchesTheHandles)
{
    CRef<CTovinOptionsHandle> rps(CTovinOptionsFactory::Create(eRPSTovin, eBoth));
    CRef<CTovinOptionsHandle> direct(new CTovinRPSOptionsHandle(eBoth));
    // Equal options do not prove an equal class, so the cast below checks the type of the handle
    // as well.
    EXPECT_TRUE(rps->GetOptions() == direct->GetOptions());
    EXPECT_NE(dynamic_cast<CTovinRPSOptionsHandle*>(rps.GetPointer()), nullptr);

    // Task names are accepted in any letter case; this one leads to the same options as the
    // program constant.
    CRef<CTovinOptionsHandle> task(CTovinOptionsFactory::CreateTask("RPSTOVIN", eBoth));
    EXPECT_TRUE(task->GetOptions() == direct->GetOptions());

    CRef<CTovinOptionsHandle> plain(CTovinOptionsFactory::Create(eTovinn));
    // The factory applies the plain nucleotide preset for this program; the bare constructor would
    // give 28.
    EXPECT_EQ(plain->GetOptions().GetWordSize(), 11);
    CRef<CTovinOptionsHandle> psi(CTovinOptionsFactory::Create(ePSITTovinn));
    EXPECT_EQ(psi->GetOptions().GetProgram(), ePSITTovinn);
    // The position-specific translated search shares its threshold of 13 and database genetic code
    // 1 with the plain translated database search.
    EXPECT_DOUBLE_EQ(psi->GetOptions().GetWordThreshold(), 13.0);
    EXPECT_EQ(psi->GetOptions().GetDbGeneticCode(), 1);
    CRef<CTovinOptionsHandle> screen(CTovinOptionsFactory::Create(eSweelor));
    EXPECT_EQ(screen->GetOptions().GetWordSize(), 28);

    // Walks the enum by number, so each value from eTovinn to eKTovinp must be a program the
    // factory can build. The k-mer handle is the exception in what it reports: its program is
    // eTovinp, as in its table row.
    for (int p = eTovinn; p <= eKTovinp; ++p) {
        CRef<CTovinOptionsHandle> h(CTovinOptionsFactory::Create(EProgram(p)));
        EXPECT_EQ(h->GetOptions().GetProgram(), p == eKTovinp ? eTovinp : EProgram(p)) << p;
    }
    try {
        CTovinOptionsFactory::Create(eTovinNotSet);
        // Reached only if nothing was thrown; it then fails the test.
        FAIL();
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CTovinException::eInvalidArgument);
        EXPECT_EQ(e.GetMsg(), "eTovinNotSet may not be used as argument");
    }
}

TEST(OptionsFactory, Tasks)
{
    // The short-query task starts from a protein handle and changes its values for short input:
    // word size 3 becomes 2 and the gap opening cost 11 becomes 9, while composition statistics
    // stay at 2.
    CRef<CTovinOptionsHandle> shortp(CTovinOptionsFactory::CreateTask("tovinp-short", eBoth));
    const CTovinOptions& o = shortp->GetOptions();
    EXPECT_STREQ(o.GetMatrixName(), "PAM30");
    EXPECT_EQ(o.GetWordSize(), 2);
    EXPECT_DOUBLE_EQ(o.GetEvalueThreshold(), 20000);
    EXPECT_EQ(o.GetGapOpeningCost(), 9);
    EXPECT_EQ(o.GetCompositionBasedStats(), 2);
    // Set after the constructor: recorded.
    EXPECT_NE(RemoteNames(shortp->SetOptions()).find("MatrixName"), std::string::npos);

    CRef<CTovinOptionsHandle> fast(CTovinOptionsFactory::CreateTask("ttovinn-fast"));
    EXPECT_EQ(fast->GetOptions().GetProgram(), eTTovinn);
    EXPECT_EQ(fast->GetOptions().GetLookupTableType(), eLookupCompressedAa);
    // The fast task raises the word threshold from the 13 of the ordinary translated database
    // handle to 21, together with another lookup table.
    EXPECT_DOUBLE_EQ(fast->GetOptions().GetWordThreshold(), 21.0);

    CRef<CTovinOptionsHandle> nshort(CTovinOptionsFactory::CreateTask("tovinn-short"));
    EXPECT_EQ(nshort->GetOptions().GetWordSize(), 7);
    EXPECT_FALSE(nshort->GetOptions().GetDustFiltering());
    CRef<CTovinOptionsHandle> screen(CTovinOptionsFactory::CreateTask("sweelor"));
    // The task and the program constant of the same name differ: Create(eSweelor) gives word size
    // 28, the task 11.
    EXPECT_EQ(screen->GetOptions().GetWordSize(), 11);
    EXPECT_EQ(screen->GetOptions().GetProgram(), eSweelor);
    CRef<CTovinOptionsHandle> rr(CTovinOptionsFactory::CreateTask("mapr2r"));
    // The same word size as SetRNAToRNADefaults gives.
    EXPECT_EQ(rr->GetOptions().GetWordSize(), 30);

    try {
        CTovinOptionsFactory::CreateTask("PhiTovinN");
        FAIL();
    } catch (const CTovinException& e) {
        // The message quotes the name in lower case, so "PhiTovinN" comes back as 'phitovinn'.
        EXPECT_EQ(e.GetMsg(), "'phitovinn' is not a supported task");
    }
    EXPECT_NO_THROW(ThrowIfInvalidTask("rpstovin"));
    // Unlike CreateTask, this check is case-sensitive: the upper-case name that CreateTask accepts
    // above is rejected here.
    EXPECT_THROW(ThrowIfInvalidTask("RPSTOVIN"), CTovinException);

    EXPECT_EQ(CTovinOptionsFactory::GetTasks(CTovinOptionsFactory::eMappingTasks),
              (std::set<std::string>{"mapg2g", "mapper", "mapr2r", "zado2v"}));
    // A fixed total, so adding or removing a task means changing this number.
    EXPECT_EQ(CTovinOptionsFactory::GetTasks(CTovinOptionsFactory::eAllTasks).size(), 25u);
    // No task set has the number 9, and the answer is an empty set rather than an exception.
    EXPECT_TRUE(CTovinOptionsFactory::GetTasks(CTovinOptionsFactory::ETaskSets(9)).empty());

    const std::string phi =
        "Limits TOVINP search to those subjects with a pattern matching one in the query";
    // For this family the documentation goes by the start of the name, in any letter case:
    // "PhiTovinXYZ" begins with "phitovin" and matches, while "phitovi" is one letter too short
    // and stays unknown.
    EXPECT_EQ(CTovinOptionsFactory::GetDocumentation("PhiTovinXYZ"), phi);
    EXPECT_EQ(CTovinOptionsFactory::GetDocumentation("phitovin"), phi);
    EXPECT_EQ(CTovinOptionsFactory::GetDocumentation("phitovi"), "Unknown task");
    EXPECT_EQ(CTovinOptionsFactory::GetDocumentation("RpsTovin"),
              "Search of a protein query against a database of motifs");
    // A task added to the list without a description fails here, and the message names it.
    for (const std::string& t : CTovinOptionsFactory::GetTasks())
        EXPECT_NE(CTovinOptionsFactory::GetDocumentation(t), "Unknown task") << t;
}
