/*
 * Fills search options with defaults through a fixed sequence in the base handle. SetDefaults
 * calls one method for each group of settings, and the profile and protein handles supply the
 * values. Their constructors taking a locality run it and then set the program; the values are
 * written to the options object held in m_Opts.
 */
#include <algo/tovin/api/tovin_options_handle.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

// Does not call SetDefaults: while the base is being constructed, calls do not reach the derived
// class's methods. Each derived constructor has to make the call itself.
CTovinOptionsHandle::CTovinOptionsHandle(EAPILocality locality)
    : m_Opts(new CTovinOptions(locality))
{
}

// Takes an existing options object and leaves its settings as they are.
CTovinOptionsHandle::CTovinOptionsHandle(CRef<CTovinOptions> opt)
    : m_Opts(opt)
{
}

void CTovinOptionsHandle::SetDefaults(void)
{
    // For a remote search the default values are not written; only the program and service names
    // are recorded.
    if (m_Opts->GetLocality() != eRemote) {
        // Stays on just for the group methods below, so setter calls made later by a caller run
        // with the mode off.
        m_Opts->SetDefaultsMode(true);
        SetLookupTableDefaults();
        SetQueryOptionDefaults();
        SetInitialWordOptionsDefaults();
        SetGappedExtensionDefaults();
        SetScoringOptionsDefaults();
        SetHitSavingOptionsDefaults();
        SetEffectiveLengthsOptionsDefaults();
        SetSubjectSequenceOptionsDefaults();
        m_Opts->SetDefaultsMode(false);
    }
    // Runs for both local and remote handles, after the mode has been switched off.
    SetRemoteProgramAndService_Tovin3();
}

// The profile search.  Matrix, word size, threshold and gap costs come from
// the profile database's files at search time.

CTovinRPSOptionsHandle::CTovinRPSOptionsHandle(EAPILocality locality)
    : CTovinOptionsHandle(locality)
{
    // The overrides of this class are reachable from here on, so the sequence uses the profile
    // values.
    SetDefaults();
    m_Opts->SetProgram(eRPSTovin);
}

// Sets neither defaults nor program, so the given options must already suit a profile search.
CTovinRPSOptionsHandle::CTovinRPSOptionsHandle(CRef<CTovinOptions> opt)
    : CTovinOptionsHandle(opt)
{
}

void CTovinRPSOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinp", "rpstovin");
}

// Only the table type is chosen here, whereas the protein handle also sets a word size and
// threshold.
void CTovinRPSOptionsHandle::SetLookupTableDefaults(void)
{
    m_Opts->SetLookupTableType(eLookupRps);
}

// SEG filtering is off, unlike in the protein handle.
void CTovinRPSOptionsHandle::SetQueryOptionDefaults(void)
{
    m_Opts->SetSegFiltering(false);
    m_Opts->SetStrandOption(eNa_strand_unknown);
}

void CTovinRPSOptionsHandle::SetInitialWordOptionsDefaults(void)
{
    m_Opts->SetXDropoff(7.0);
    m_Opts->SetWindowSize(40);
}

void CTovinRPSOptionsHandle::SetGappedExtensionDefaults(void)
{
    m_Opts->SetGapXDropoff(15.0);
    m_Opts->SetGapXDropoffFinal(25.0);
    m_Opts->SetGapTrigger(22.0);
    m_Opts->SetGapExtnAlgorithm(ePrelimGapDynProg);
    m_Opts->SetGapTracebackAlgorithm(eTbackDynProg);
    // The protein handle below makes no such call, so this setting is explicit only for the
    // profile search.
    m_Opts->SetCompositionBasedStats(eTovinCompoStatistics);
}

// Names no matrix and no gap costs, as these are read from the profile database.
void CTovinRPSOptionsHandle::SetScoringOptionsDefaults(void)
{
    m_Opts->SetGappedMode(true);
    m_Opts->SetOutOfFrameMode(false);
    m_Opts->SetFrameShiftPenalty(0x7fff);
}

void CTovinRPSOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    m_Opts->SetHitlistSize(500);
    m_Opts->SetEvalueThreshold(10.0);
    m_Opts->SetMinDiagSeparation(0);
    m_Opts->SetPercentIdentity(0.0);
    // Sum statistics are switched off explicitly here; the protein handle leaves the setting
    // untouched.
    m_Opts->SetSumStatisticsMode(false);
    m_Opts->SetMaxNumHspPerSequence(0);
    m_Opts->SetMaxHspsPerSubject(0);
    m_Opts->SetCutoffScore(0);
    m_Opts->SetQueryCovHspPerc(0.0);
    // The hit-saving record starts zeroed, and a mask level of 0 would keep
    // only the best hit of each stretch of the query: two domains side by
    // side would lose one.  101 is the engine's own default, no masking.
    m_Opts->SetMaskLevel(101);
}

void CTovinRPSOptionsHandle::SetEffectiveLengthsOptionsDefaults(void)
{
    m_Opts->SetDbLength(0);
    m_Opts->SetDbSeqNum(0);
    m_Opts->SetEffectiveSearchSpace(Int8(0));
}

// Empty because there is nothing to set, but SetDefaults calls it for each local handle.
void CTovinRPSOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
}

// The protein search.

CTovinProteinOptionsHandle::CTovinProteinOptionsHandle(EAPILocality locality)
    : CTovinOptionsHandle(locality)
{
    // A class derived from this one gets the protein values at this point, since its own overrides
    // are not active yet; it has to run SetDefaults again to apply them.
    SetDefaults();
    m_Opts->SetProgram(eTovinp);
}

void CTovinProteinOptionsHandle::SetRemoteProgramAndService_Tovin3(void)
{
    m_Opts->SetRemoteProgramAndService_Tovin3("tovinp", "plain");
}

// The three values are set together; the fast protein task later replaces the same three.
void CTovinProteinOptionsHandle::SetLookupTableDefaults(void)
{
    m_Opts->SetLookupTableType(eLookupAa);
    m_Opts->SetWordSize(3);
    m_Opts->SetWordThreshold(11.0);
}

void CTovinProteinOptionsHandle::SetQueryOptionDefaults(void)
{
    m_Opts->SetSegFiltering(true);
    m_Opts->SetStrandOption(eNa_strand_unknown);
}

void CTovinProteinOptionsHandle::SetInitialWordOptionsDefaults(void)
{
    m_Opts->SetXDropoff(7.0);
    m_Opts->SetWindowSize(40);
}

void CTovinProteinOptionsHandle::SetGappedExtensionDefaults(void)
{
    m_Opts->SetGapXDropoff(15.0);
    m_Opts->SetGapXDropoffFinal(25.0);
    m_Opts->SetGapTrigger(22.0);
    m_Opts->SetGapExtnAlgorithm(ePrelimGapDynProg);
    m_Opts->SetGapTracebackAlgorithm(eTbackDynProg);
}

// Unlike the profile handle, this one must supply the matrix and gap costs itself. Opening 11 and
// extension 1 are set with BLOSUM62, and a task that changes the matrix, such as "tovinp-short",
// sets new costs along with it.
void CTovinProteinOptionsHandle::SetScoringOptionsDefaults(void)
{
    m_Opts->SetMatrixName("BLOSUM62");
    m_Opts->SetGapOpeningCost(11);
    m_Opts->SetGapExtensionCost(1);
    m_Opts->SetGappedMode(true);
    m_Opts->SetOutOfFrameMode(false);
    m_Opts->SetFrameShiftPenalty(0x7fff);
}

void CTovinProteinOptionsHandle::SetHitSavingOptionsDefaults(void)
{
    m_Opts->SetHitlistSize(500);
    // A starting value only: the builder or a task can override it, as "tovinp-short" does with
    // 20000.
    m_Opts->SetEvalueThreshold(10.0);
    m_Opts->SetMinDiagSeparation(0);
    m_Opts->SetPercentIdentity(0.0);
    m_Opts->SetMaxNumHspPerSequence(0);
    m_Opts->SetMaxHspsPerSubject(0);
    m_Opts->SetCutoffScore(0);
    m_Opts->SetQueryCovHspPerc(0.0);
    m_Opts->SetMaskLevel(101);  // as the profile handle: no masking
}

void CTovinProteinOptionsHandle::SetEffectiveLengthsOptionsDefaults(void)
{
    m_Opts->SetDbLength(0);
    m_Opts->SetDbSeqNum(0);
    m_Opts->SetEffectiveSearchSpace(Int8(0));
}

void CTovinProteinOptionsHandle::SetSubjectSequenceOptionsDefaults(void)
{
}

} // namespace tovin
} // namespace vorn
