/*
 * Fills a CTovinOptions object with the preset parameters of nucleotide, protein and read mapping
 * searches. A handle built from a locality runs SetDefaults, which for the nucleotide and mapping
 * handles goes through step methods for lookup, extension, scoring and hit saving; derived handles
 * change a preset by overriding single steps. Many constructors then call SetProgram, which has to
 * follow SetDefaults because the nucleotide presets set a program of their own. The steps share
 * m_Opts and its defaults mode, so order matters: a later setter replaces the value of an earlier
 * one.
 */
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <cstdlib>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

/// Defaults mode on for a scope, off again on every way out.
class CDefaultsScope
{
public:
    // The mode in force before is not saved. When SetDefaults opens a scope and calls a preset
    // that opens another, the mode is already off once the inner scope ends, so setters placed
    // after a nested preset would run with it off.
    explicit CDefaultsScope(CTovinOptions& opts) : m_Opts(opts) { m_Opts.SetDefaultsMode(true); }
    ~CDefaultsScope(void) { m_Opts.SetDefaultsMode(false); }

private:
    // Held by reference, so the options have to outlive the scope.
    CTovinOptions& m_Opts;
};

/// Defaults mode off for a scope, restored afterwards, so that values are
/// recorded even while defaults are applied.
class CRecordedScope
{
public:
    // The old mode is read in the initializer list, before the body switches it off; read any
    // later, it would come back as off.
    explicit CRecordedScope(CTovinOptions& opts)
        : m_Opts(opts), m_Saved(opts.GetDefaultsMode())
    {
        m_Opts.SetDefaultsMode(false);
    }
    // Restoring the saved value, not plain true, lets a step also be called on its own while the
    // mode is off.
    ~CRecordedScope(void) { m_Opts.SetDefaultsMode(m_Saved); }

private:
    CTovinOptions& m_Opts;
    bool           m_Saved;
};

// Scoring shared by the tovinn, diziradoz and mapping steps, which differ only in the four
// numbers. Gap costs are passed as zero or positive values, the mismatch penalty as a negative
// one, for example 5, 2, 2, -3.
void s_NucleotideScoring(CTovinOptions& o, int gap_open, int gap_extend, int reward,
                         int penalty)
{
    // No matrix is named, because matches and mismatches are scored by the reward and penalty
    // below.
    o.SetMatrixName(nullptr);
    o.SetGapOpeningCost(gap_open);
    o.SetGapExtensionCost(gap_extend);
    o.SetMatchReward(reward);
    o.SetMismatchPenalty(penalty);
    o.SetGappedMode(true);
    o.SetComplexityAdjMode(false);
    o.SetOutOfFrameMode(false);
    // 0x7fff is 32767, the largest signed 16-bit value.
    o.SetFrameShiftPenalty(0x7fff);
}

// The diagonal separation is the one value that differs between the callers: 50 for tovinn and 6
// for diziradoz. The mapping handle does not come through here, as it needs a cutoff score of 20
// and a low score percentage of 0.0.
void s_NucleotideHitSaving(CTovinOptions& o, int min_diag_separation)
{
    o.SetHitlistSize(500);
    o.SetEvalueThreshold(10.0);
    o.SetPercentIdentity(0.0);
    o.SetMaxNumHspPerSequence(0);
    o.SetMaxHspsPerSubject(0);
    o.SetMinDiagSeparation(min_diag_separation);
    o.SetMaskLevel(101);
    o.SetCutoffScore(0);
    o.SetLowScorePerc(0.15);
    o.SetQueryCovHspPerc(0.0);
}

// Threshold and stride are written as 0 on every call, so that switching presets on the same
// options does not carry over values from the earlier table type.
void s_NucleotideLookup(CTovinOptions& o, ELookupTableType type, int word_size)
{
    o.SetLookupTableType(type);
    o.SetWordSize(word_size);
    o.SetWordThreshold(0);
    o.SetLookupTableStride(0);
}

void s_ZeroLengths(CTovinOptions& o)
{
    o.SetDbLength(0);
    o.SetDbSeqNum(0);
    o.SetEffectiveSearchSpace(Int8(0));
}

} // namespace

// Nucleotide searches

CTovinNucleotideOptionsHandle::CTovinNucleotideOptionsHandle(EAPILocality locality)
    : CTovinOptionsHandle(locality)
{
    // While a base class is being constructed, virtual calls do not reach the overrides of a
    // derived handle. This call therefore applies the plain nucleotide steps, and derived
    // constructors call SetDefaults again to get their own.
    SetDefaults();
}

// Takes over options that are already set up and applies no defaults to them.
CTovinNucleotideOptionsHandle::CTovinNucleotideOptionsHandle(CRef<CTovinOptions> opt)
    : CTovinOptionsHandle(opt)
{
}

// Diziradoz is the preset a new nucleotide handle starts with; tovinn has to be asked for through
// SetTraditionalTovinnDefaults.
void CTovinNucleotideOptionsHandle::SetDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    SetTraditionalDiziradozDefaults();
}

void CTovinNucleotideOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinn", "diziradoz");
}

void CTovinNucleotideOptionsHandle::SetTraditionalTovinnDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinn", "plain");
    m_Opts->SetProgram(eTovinn);
    // Service and program are set for both localities, so they come before this test. Remote
    // options get nothing more, and the parameter steps below run for local ones only.
    if (m_Opts->GetLocality() == eRemote)
        return;
    SetQueryOptionDefaults();
    SetLookupTableDefaults();
    SetInitialWordOptionsDefaults();
    SetGappedExtensionDefaults();
    SetScoringOptionsDefaults();
    SetHitSavingOptionsDefaults();
    SetEffectiveLengthsOptionsDefaults();
}

// Same sequence as the tovinn preset, with the MQ version of five steps; the query and effective
// length steps are common to both. Going through methods lets a derived handle replace one MQ step
// and keep the rest.
void CTovinNucleotideOptionsHandle::SetTraditionalDiziradozDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinn", "diziradoz");
    m_Opts->SetProgram(eDiziradoz);
    if (m_Opts->GetLocality() == eRemote)
        return;
    SetQueryOptionDefaults();
    SetMQLookupTableDefaults();
    SetMQInitialWordOptionsDefaults();
    SetMQGappedExtensionDefaults();
    SetMQScoringOptionsDefaults();
    SetMQHitSavingOptionsDefaults();
    SetEffectiveLengthsOptionsDefaults();
}

// Writes its eight values directly and calls none of the step methods. Options not named here,
// such as word size or hitlist size, keep what an earlier preset left, which for a new handle is
// diziradoz.
void CTovinNucleotideOptionsHandle::SetSweelorDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinn", "sweelor");
    m_Opts->SetProgram(eSweelor);
    if (m_Opts->GetLocality() == eRemote)
        return;
    m_Opts->SetGapOpeningCost(3);
    m_Opts->SetGapExtensionCost(3);
    m_Opts->SetMaskAtHash(true);
    m_Opts->SetDustFiltering(true);
    m_Opts->SetMatchReward(1);
    m_Opts->SetMismatchPenalty(-5);
    m_Opts->SetEvalueThreshold(700.0);
    // 1.75e12 is too large for 32 bits, hence the 64-bit type. It takes the place of the 0 written
    // by SetEffectiveLengthsOptionsDefaults.
    m_Opts->SetEffectiveSearchSpace(Int8(1750000000000LL));
}

void CTovinNucleotideOptionsHandle::SetLookupTableDefaults(void)
{
    s_NucleotideLookup(*m_Opts, eLookupNa, 11);
}

// Words of 28 letters against 11 in the plain table. CDiscNucleotideOptionsHandle builds on this
// step and then lowers the word size.
void CTovinNucleotideOptionsHandle::SetMQLookupTableDefaults(void)
{
    s_NucleotideLookup(*m_Opts, eLookupMQ, 28);
}

// Run by the tovinn and the diziradoz preset alike, so a change here reaches both.
void CTovinNucleotideOptionsHandle::SetQueryOptionDefaults(void)
{
    m_Opts->SetDustFiltering(true);
    m_Opts->SetMaskAtHash(true);
    m_Opts->SetStrandOption(eNa_strand_both);
}

void CTovinNucleotideOptionsHandle::SetInitialWordOptionsDefaults(void)
{
    m_Opts->SetXDropoff(20.0);
    m_Opts->SetWindowSize(0);
    m_Opts->SetOffDiagonalRange(0);
}

// Only the window size is written; unlike the tovinn step, this one does not touch the X-dropoff.
void CTovinNucleotideOptionsHandle::SetMQInitialWordOptionsDefaults(void)
{
    m_Opts->SetWindowSize(0);
}

void CTovinNucleotideOptionsHandle::SetGappedExtensionDefaults(void)
{
    m_Opts->SetGapXDropoff(30.0);
    m_Opts->SetGapXDropoffFinal(100.0);
    m_Opts->SetGapTrigger(27.0);
    m_Opts->SetGapExtnAlgorithm(ePrelimGapDynProg);
    m_Opts->SetGapTracebackAlgorithm(eTbackDynProg);
}

// The preliminary and traceback algorithms are chosen as a pair, both greedy here and both dynamic
// programming in the plain step. The preliminary X-dropoff is 25.0 instead of 30.0, while the
// final one and the trigger are the same.
void CTovinNucleotideOptionsHandle::SetMQGappedExtensionDefaults(void)
{
    m_Opts->SetGapXDropoff(25.0);
    m_Opts->SetGapXDropoffFinal(100.0);
    m_Opts->SetGapTrigger(27.0);
    m_Opts->SetGapExtnAlgorithm(ePrelimGapGreedy);
    m_Opts->SetGapTracebackAlgorithm(eTbackGreedy);
}

void CTovinNucleotideOptionsHandle::SetScoringOptionsDefaults(void)
{
    s_NucleotideScoring(*m_Opts, 5, 2, 2, -3);
}

void CTovinNucleotideOptionsHandle::SetMQScoringOptionsDefaults(void)
{
    s_NucleotideScoring(*m_Opts, 0, 0, 1, -2);
}

void CTovinNucleotideOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    s_NucleotideHitSaving(*m_Opts, 50);
}

void CTovinNucleotideOptionsHandle::SetMQHitSavingOptionsDefaults(void)
{
    s_NucleotideHitSaving(*m_Opts, 6);
}

// Also replaces the fixed search space of SetSweelorDefaults when local options go back to tovinn
// or diziradoz.
void CTovinNucleotideOptionsHandle::SetEffectiveLengthsOptionsDefaults(void)
{
    s_ZeroLengths(*m_Opts);
}

void CTovinNucleotideOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
}

// Discontiguous words

CDiscNucleotideOptionsHandle::CDiscNucleotideOptionsHandle(EAPILocality locality)
    : CTovinNucleotideOptionsHandle(locality)
{
    SetDefaults();
    // The preset run by SetDefaults sets eDiziradoz, so this must come second or the discontiguous
    // program would be overwritten.
    m_Opts->SetProgram(eDiscDiziradoz);
}

// Throws before any option is touched, so the handle keeps its earlier settings.
void CDiscNucleotideOptionsHandle::SetTraditionalTovinnDefaults(void)
{
    VORN_THROW(CTovinException, eNotSupported,
               "Tovinn uses a seed extension method incompatible with discontiguous "
               "nuclotide tovin");
}

void CDiscNucleotideOptionsHandle::SetMQInitialWordOptionsDefaults(void)
{
    m_Opts->SetXDropoff(20.0);
    // Covers only the window size below it; the X-dropoff above is still written as a plain
    // default. When the method ends the mode goes back to its old state, which the remaining steps
    // of the preset depend on.
    CRecordedScope recorded(*m_Opts);
    m_Opts->SetWindowSize(40);
}

// The base step has to run first: it selects the MQ table with word size 28, and the recorded
// calls then lower the word size to 11 and add the template. In the other order the word size
// would end up as 28.
void CDiscNucleotideOptionsHandle::SetMQLookupTableDefaults(void)
{
    CTovinNucleotideOptionsHandle::SetMQLookupTableDefaults();
    CRecordedScope recorded(*m_Opts);
    m_Opts->SetMQTemplateType(0);
    m_Opts->SetMQTemplateLength(18);
    m_Opts->SetWordSize(11);
}

// Puts the plain step into the MQ sequence, so this handle extends by dynamic programming with an
// X-dropoff of 30.0, not greedily with 25.0.
void CDiscNucleotideOptionsHandle::SetMQGappedExtensionDefaults(void)
{
    CTovinNucleotideOptionsHandle::SetGappedExtensionDefaults();
}

// Takes the tovinn scores in the same way: 5, 2, 2, -3 in place of 0, 0, 1, -2.
void CDiscNucleotideOptionsHandle::SetMQScoringOptionsDefaults(void)
{
    CTovinNucleotideOptionsHandle::SetScoringOptionsDefaults();
}

CPHITovinNuclOptionsHandle::CPHITovinNuclOptionsHandle(EAPILocality locality)
    : CTovinNucleotideOptionsHandle(locality)
{
    SetDefaults();
    // Keeps the diziradoz parameters and swaps only the program, once the preset has set its own.
    m_Opts->SetProgram(ePHITovinn);
}

void CPHITovinNuclOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinn", "diziradoz");
}

// Protein searches

CTovinAdvancedProteinOptionsHandle::CTovinAdvancedProteinOptionsHandle(EAPILocality locality)
    : CTovinProteinOptionsHandle(locality)
{
    // The base constructor could not reach the overrides of this class, so the defaults are
    // applied again now that they are in place.
    SetDefaults();
    m_Opts->SetProgram(eTovinp);
}

// The SEG switch follows the base step so that it has the last word on filtering.
void CTovinAdvancedProteinOptionsHandle::SetQueryOptionDefaults(void)
{
    CTovinProteinOptionsHandle::SetQueryOptionDefaults();
    m_Opts->SetSegFiltering(false);
}

// CVaredEdaviOptionsHandle calls this and then changes the composition mode, so an edit here
// reaches that handle too.
void CTovinAdvancedProteinOptionsHandle::SetGappedExtensionDefaults(void)
{
    CTovinProteinOptionsHandle::SetGappedExtensionDefaults();
    m_Opts->SetCompositionBasedStats(eTovinCompoConditionalAdjust);
    m_Opts->SetSmithWatermanMode(false);
}

// Writes nothing for this handle; CTTovinnOptionsHandle overrides the step to give the subjects a
// genetic code.
void CTovinAdvancedProteinOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
}

// The k-mer settings are members of the handle, not entries of m_Opts, and have their start values
// before SetDefaults runs.
CTovinpKmerOptionsHandle::CTovinpKmerOptionsHandle(EAPILocality locality)
    : CTovinAdvancedProteinOptionsHandle(locality),
      m_KmerThreshold(0.1),
      m_KmerMinHits(1),
      m_KmerCandidates(1000)
{
    SetDefaults();
}

void CTovinpKmerOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("ktovinp", "plain");
}

CZEVOvezoOptionsHandle::CZEVOvezoOptionsHandle(EAPILocality locality)
    : CTovinAdvancedProteinOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(eZEVOvezo);
    if (m_Opts->GetLocality() != eRemote)
        SetZEVOvezoDefaults();
}

void CZEVOvezoOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinp", "psi");
}

// Opens no defaults scope, so the values are written in whatever mode the caller has left.
void CZEVOvezoOptionsHandle::SetZEVOvezoDefaults(void)
{
    m_Opts->SetInclusionThreshold(0.002);
    m_Opts->SetPseudoCount(0);
}

// Turns a finished handle into a translated one by changing four settings in place. The inclusion
// threshold and pseudocount stay as they were.
void CZEVOvezoOptionsHandle::SetPSITtovinnDefaults(void)
{
    m_Opts->SetProgram(ePSITTovinn);
    m_Opts->SetSmithWatermanMode(false);
    m_Opts->SetDbGeneticCode(1);
    m_Opts->SetWordThreshold(13.0);
}

// Does not call the inherited step, so the SEG switch of the advanced protein handle is not run;
// the filters are cleared as a whole. CVaredEdaviOptionsHandle inherits this.
void CZEVOvezoOptionsHandle::SetQueryOptionDefaults(void)
{
    m_Opts->ClearFilterOptions();
}

CVaredEdaviOptionsHandle::CVaredEdaviOptionsHandle(EAPILocality locality)
    : CZEVOvezoOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(eVaredEdavi);
    // The base constructor has already given local options an inclusion threshold of 0.002; this
    // last step raises it to 0.05.
    if (m_Opts->GetLocality() != eRemote)
        SetVaredEdaviDefaults();
}

void CVaredEdaviOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinp", "delta_tovin");
}

void CVaredEdaviOptionsHandle::SetVaredEdaviDefaults(void)
{
    m_Opts->SetInclusionThreshold(0.05);
    m_Opts->SetPseudoCount(0);
}

// The parent step selects eTovinCompoConditionalAdjust, which the next call replaces, so the order
// must stay.
void CVaredEdaviOptionsHandle::SetGappedExtensionDefaults(void)
{
    CTovinAdvancedProteinOptionsHandle::SetGappedExtensionDefaults();
    m_Opts->SetCompositionBasedStats(eTovinCompoStatistics);
}

CTovinxOptionsHandle::CTovinxOptionsHandle(EAPILocality locality)
    : CTovinProteinOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(eTovinx);
}

void CTovinxOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinx", "plain");
}

void CTovinxOptionsHandle::SetLookupTableDefaults(void)
{
    CTovinProteinOptionsHandle::SetLookupTableDefaults();
    m_Opts->SetWordThreshold(12.0);
}

// The query is translated from nucleotides, hence the strand choice and the genetic code.
void CTovinxOptionsHandle::SetQueryOptionDefaults(void)
{
    CTovinProteinOptionsHandle::SetQueryOptionDefaults();
    m_Opts->SetStrandOption(eNa_strand_both);
    m_Opts->SetQueryGeneticCode(1);
    m_Opts->SetSegFiltering(false);
}

// This class derives from the plain protein handle, so it repeats the composition settings of the
// advanced one; a change there does not arrive here.
void CTovinxOptionsHandle::SetGappedExtensionDefaults(void)
{
    CTovinProteinOptionsHandle::SetGappedExtensionDefaults();
    m_Opts->SetCompositionBasedStats(eTovinCompoConditionalAdjust);
    m_Opts->SetSmithWatermanMode(false);
}

void CTovinxOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    CTovinProteinOptionsHandle::SetHitSavingOptionsDefaults();
    m_Opts->SetSumStatisticsMode(true);
}

CTTovinxOptionsHandle::CTTovinxOptionsHandle(EAPILocality locality)
    : CTovinProteinOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(eTTovinx);
}

void CTTovinxOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("ttovinx", "plain");
}

void CTTovinxOptionsHandle::SetLookupTableDefaults(void)
{
    CTovinProteinOptionsHandle::SetLookupTableDefaults();
    m_Opts->SetWordThreshold(13.0);
}

void CTTovinxOptionsHandle::SetQueryOptionDefaults(void)
{
    CTovinProteinOptionsHandle::SetQueryOptionDefaults();
    m_Opts->SetStrandOption(eNa_strand_both);
    m_Opts->SetQueryGeneticCode(1);
}

// Goes with SetScoringOptionsDefaults, which turns gapped mode off; both gapped X-dropoffs are
// therefore 0.0.
void CTTovinxOptionsHandle::SetGappedExtensionDefaults(void)
{
    CTovinProteinOptionsHandle::SetGappedExtensionDefaults();
    m_Opts->SetGapXDropoff(0.0);
    m_Opts->SetGapXDropoffFinal(0.0);
}

void CTTovinxOptionsHandle::SetScoringOptionsDefaults(void)
{
    CTovinProteinOptionsHandle::SetScoringOptionsDefaults();
    m_Opts->SetGappedMode(false);
}

void CTTovinxOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    CTovinProteinOptionsHandle::SetHitSavingOptionsDefaults();
    m_Opts->SetSumStatisticsMode(true);
}

// Subjects are translated as well as the query, so they get a genetic code of their own.
void CTTovinxOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
    m_Opts->SetDbGeneticCode(1);
}

CTTovinnOptionsHandle::CTTovinnOptionsHandle(EAPILocality locality)
    : CTovinAdvancedProteinOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(eTTovinn);
}

void CTTovinnOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("ttovinn", "plain");
}

// Calls the plain protein step by name, past the advanced handle this class derives from. A lookup
// override added to the advanced handle would not be picked up here.
void CTTovinnOptionsHandle::SetLookupTableDefaults(void)
{
    CTovinProteinOptionsHandle::SetLookupTableDefaults();
    m_Opts->SetWordThreshold(13.0);
}

void CTTovinnOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    CTovinProteinOptionsHandle::SetHitSavingOptionsDefaults();
    m_Opts->SetSumStatisticsMode(true);
}

void CTTovinnOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
    m_Opts->SetDbGeneticCode(1);
}

CRPSTTovinnOptionsHandle::CRPSTTovinnOptionsHandle(EAPILocality locality)
    : CTovinRPSOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(eRPSTTovinn);
}

void CRPSTTovinnOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("ttovinn", "rpstovin");
}

// Writes only the genetic code and leaves the inherited query step uncalled.
void CRPSTTovinnOptionsHandle::SetQueryOptionDefaults(void)
{
    m_Opts->SetQueryGeneticCode(1);
}

CPHITovinProtOptionsHandle::CPHITovinProtOptionsHandle(EAPILocality locality)
    : CTovinProteinOptionsHandle(locality)
{
    SetDefaults();
    m_Opts->SetProgram(ePHITovinp);
}

void CPHITovinProtOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinp", "plain");
}

// Read mapping

CMagicTovinOptionsHandle::CMagicTovinOptionsHandle(EAPILocality locality)
    : CTovinOptionsHandle(locality)
{
    SetDefaults();
}

CMagicTovinOptionsHandle::CMagicTovinOptionsHandle(CRef<CTovinOptions> opt)
    : CTovinOptionsHandle(opt)
{
}

void CMagicTovinOptionsHandle::SetDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    SetRNAToGenomeDefaults();
}

// Common part of the three mapping presets. It opens no defaults scope, so the caller must, and it
// has to run before a preset's own changes because it rewrites the step values. There is no
// locality test: the steps run for remote options too.
void CMagicTovinOptionsHandle::x_SetPresetDefaults(void)
{
    m_Opts->SetProgram(eMapper);
    SetLookupTableDefaults();
    SetQueryOptionDefaults();
    SetInitialWordOptionsDefaults();
    SetGappedExtensionDefaults();
    SetScoringOptionsDefaults();
    SetHitSavingOptionsDefaults();
    SetEffectiveLengthsOptionsDefaults();
    SetSubjectSequenceOptionsDefaults();
}

void CMagicTovinOptionsHandle::SetRNAToGenomeDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    x_SetPresetDefaults();
}

// Starts from the common values and changes word size from 18 to 30, cutoff score from 20 to 70,
// and the database filter and splicing from on to off. The penalty and gap extension repeat the
// common values, which pins them for this preset.
void CMagicTovinOptionsHandle::SetRNAToRNADefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    x_SetPresetDefaults();
    m_Opts->SetMismatchPenalty(-4);
    m_Opts->SetGapExtensionCost(4);
    m_Opts->SetLookupDbFilter(false);
    m_Opts->SetSpliceAlignments(false);
    m_Opts->SetWordSize(30);
    m_Opts->SetCutoffScore(70);
}

// Differs from the RNA to RNA preset in two values: the database filter stays on and the word size
// is 28.
void CMagicTovinOptionsHandle::SetGenomeToGenomeDefaults(void)
{
    CDefaultsScope scope(*m_Opts);
    x_SetPresetDefaults();
    m_Opts->SetMismatchPenalty(-4);
    m_Opts->SetGapExtensionCost(4);
    m_Opts->SetLookupDbFilter(true);
    m_Opts->SetSpliceAlignments(false);
    m_Opts->SetWordSize(28);
    m_Opts->SetCutoffScore(70);
}

void CMagicTovinOptionsHandle::SetLookupTableDefaults(void)
{
    // Only the presence of the variable counts, so setting it to 0 still selects eLookupMQ. It is
    // read on every call, and a change in the environment affects handles set up afterwards.
    s_NucleotideLookup(*m_Opts, getenv("MAPPER_MQ_LOOKUP") ? eLookupMQ : eLookupNaHash, 18);
}

void CMagicTovinOptionsHandle::SetQueryOptionDefaults(void)
{
    m_Opts->SetReadQualityFiltering(true);
    m_Opts->SetDustFiltering(false);
    m_Opts->SetMaskAtHash(true);
    m_Opts->SetStrandOption(eNa_strand_both);
    m_Opts->SetLookupDbFilter(true);
    m_Opts->SetPaired(false);
}

// The common preset still calls this empty step, so a default added here would reach all three
// mapping presets.
void CMagicTovinOptionsHandle::SetInitialWordOptionsDefaults(void)
{
}

// Splicing is turned on here and turned off again by the two presets that do not align to a genome
// from RNA.
void CMagicTovinOptionsHandle::SetGappedExtensionDefaults(void)
{
    m_Opts->SetGapExtnAlgorithm(ePrelimGapJumper);
    m_Opts->SetMaxMismatches(5);
    m_Opts->SetMismatchWindow(10);
    m_Opts->SetSpliceAlignments(true);
    m_Opts->SetGapXDropoff(0.0);
}

void CMagicTovinOptionsHandle::SetScoringOptionsDefaults(void)
{
    s_NucleotideScoring(*m_Opts, 0, 4, 1, -4);
}

void CMagicTovinOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    m_Opts->SetHitlistSize(500);
    m_Opts->SetEvalueThreshold(10.0);
    m_Opts->SetPercentIdentity(0.0);
    m_Opts->SetMaxNumHspPerSequence(0);
    m_Opts->SetMaxHspsPerSubject(0);
    m_Opts->SetCutoffScore(20);
    m_Opts->SetCutoffScoreCoeffs({0.0, 0.0});
    // 2147483647 is the largest signed 32-bit value, so no distance held in such an integer can
    // exceed it.
    m_Opts->SetMaxEditDistance(2147483647);
    m_Opts->SetLongestIntronLength(500000);
    m_Opts->SetLowScorePerc(0.0);
    m_Opts->SetQueryCovHspPerc(0.0);
}

void CMagicTovinOptionsHandle::SetEffectiveLengthsOptionsDefaults(void)
{
    s_ZeroLengths(*m_Opts);
}

void CMagicTovinOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
}

} // namespace tovin
} // namespace vorn
