/*
 * Gives one typed interface, a getter and setter per option, over two private halves that are
 * present or absent according to the locality. The engine does not take this object itself: it
 * reads a memento whose pointers lead into the local records, so the options must stay alive while
 * a search uses one. The remote half is reached as a parameter object instead. Comparison and
 * snapshots depend on the local half, so code that may meet remote-only options should check
 * GetLocality() first.
 */
#ifndef ALGO_TOVIN_API___TOVIN_OPTIONS__HPP
#define ALGO_TOVIN_API___TOVIN_OPTIONS__HPP

/// @file tovin_options.hpp
/// Every option of one search: the engine's records (local half) and the
/// named remote-search parameters (remote half).

#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/composition/composition_adjust.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqloc/Na_strand_.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
// Declared only, because this header uses nothing but a pointer to it; code that reads the
// parameters must include the class's own header.
class CTovin4_parameters;
}
namespace tovin {

// Both halves stay incomplete types here, so their layout can change without touching the users of
// this header.
class CTovinOptionsLocal;
class CTovinOptionsRemote;

// The values are consecutive numbers, not bit flags: eLocal | eRemote gives 1, which is eRemote
// again and not eBoth. Compare for equality and count eBoth in wherever either half will do.
enum EAPILocality {
    eLocal = 0,
    eRemote = 1,
    eBoth = 2
};

/// A read-only view of the local records for the engine.  It owns nothing
/// and must not outlive the options it was taken from.
class CTovinOptionsMemento : public CObject
{
public:
    // Held by value, unlike the nine pointers below. A record changed in place after the snapshot
    // is seen through its pointer, but this field does not follow a later change of program.
    ETovinProgramType             m_ProgramType;
    QuerySetUpOptions*            m_QueryOpts;
    LookupTableOptions*           m_LutOpts;
    TovinInitialWordOptions*      m_InitWordOpts;
    TovinExtensionOptions*        m_ExtnOpts;
    TovinHitSavingOptions*        m_HitSaveOpts;
    ZEVOvezoOptions*              m_PsiOpts;
    TovinDatabaseOptions*         m_DbOpts;
    TovinScoringOptions*          m_ScoringOpts;
    TovinEffectiveLengthsOptions* m_EffLenOpts;
};

// Counted by reference, and a handle can wrap an existing object rather than a copy. Holders of
// the same object therefore see each other's setter calls; take a Clone() where changes must stay
// private.
class CTovinOptions : public CObject
{
public:
    // The default is eLocal, so a caller who needs remote parameters has to ask for eRemote or
    // eBoth here; no setter changes the locality afterwards.
    explicit CTovinOptions(EAPILocality locality = eLocal);
    // Must be defined where both halves are complete types, since unique_ptr cannot delete an
    // incomplete one. Defaulting it inside this class would break files that include only this
    // header.
    ~CTovinOptions(void) override;

    // Each half has a single owner, so a member-by-member copy is impossible. Clone() is the way
    // to a second object.
    CTovinOptions(const CTovinOptions&) = delete;
    CTovinOptions& operator=(const CTovinOptions&) = delete;

    EAPILocality GetLocality(void) const;
    /// Engine validation of the local half; throws CTovinException on
    /// invalid options.
    bool Validate(void) const;
    // The result comes in a counted reference and needs no explicit release, unlike the raw
    // pointer from CreateSnapshot().
    CRef<CTovinOptions> Clone(void) const;
    /// A new memento owned by the caller; throws without a local half.
    CTovinOptionsMemento* CreateSnapshot(void) const;

    /// Equality of the local halves; throws when either lacks one.
    bool operator==(const CTovinOptions& rhs) const;
    bool operator!=(const CTovinOptions& rhs) const;

    EProgram          GetProgram(void) const;
    void              SetProgram(EProgram p);
    // A different enumeration from EProgram. Only the EProgram value has a setter, so the two
    // cannot be set independently through this interface.
    ETovinProgramType GetProgramType(void) const;
    bool              IsIterativeSearch(void) const;

    // CTovinOptionsHandle::SetDefaults() writes its program's defaults in this mode, which lets
    // code ask through GetDefaultsMode() whether a value is a default being filled in or a
    // caller's choice.
    void SetDefaultsMode(bool dmode);
    bool GetDefaultsMode(void) const;
    void DoneDefaults(void);

    /// The remote parameters, or null without a remote half.
    objects::CTovin4_parameters* GetTovin4AlgoOpts(void);

    // These getters are const yet return writable records. A write through such a pointer runs no
    // setter, so whatever a setter does beyond storing the value is skipped.
    QuerySetUpOptions*            GetQueryOpts(void) const;
    LookupTableOptions*           GetLutOpts(void) const;
    TovinInitialWordOptions*      GetInitWordOpts(void) const;
    TovinExtensionOptions*        GetExtnOpts(void) const;
    TovinHitSavingOptions*        GetHitSaveOpts(void) const;
    ZEVOvezoOptions*              GetZEVOvezoOpts(void) const;
    TovinDatabaseOptions*         GetDbOpts(void) const;
    TovinScoringOptions*          GetScoringOpts(void) const;
    TovinEffectiveLengthsOptions* GetEffLenOpts(void) const;

    void SetRemoteProgramAndService_Tovin3(const std::string& p, const std::string& s);
    // Both strings are results, written through the references. Only this getter is virtual, so a
    // derived class that overrides it does not change what the setter above does.
    virtual void GetRemoteProgramAndService_Tovin3(std::string& p, std::string& s) const;

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

    // Lookup table
    double GetWordThreshold(void) const;
    void   SetWordThreshold(double w);
    ELookupTableType GetLookupTableType(void) const;
    void   SetLookupTableType(ELookupTableType type);
    int    GetWordSize(void) const;
    void   SetWordSize(int ws);
    unsigned int GetLookupTableStride(void) const;
    void   SetLookupTableStride(unsigned int val);
    bool   GetLookupDbFilter(void) const;
    void   SetLookupDbFilter(bool val);
    unsigned char GetMQTemplateLength(void) const;
    // The parameter is an unsigned char, so a larger integer is narrowed on the way in: with 8-bit
    // chars, 256 arrives as 0 without an error.
    void   SetMQTemplateLength(unsigned char len);
    unsigned char GetMQTemplateType(void) const;
    void   SetMQTemplateType(unsigned char type);
    const char* GetPHIPattern(void) const;
    void   SetPHIPattern(const char* pattern, bool is_dna);

    // Query setup and filtering
    /// A new text; the caller frees it.
    char*  GetFilterString(void) const;
    // CTovinOptionsHandle::SetFilterString() repeats this default and always passes the flag on
    // explicitly. Changing the default here alone would leave calls through a handle as they were.
    void   SetFilterString(const char* f, bool clear = true);
    void   ClearFilterOptions(void);
    bool   GetMaskAtHash(void) const;
    void   SetMaskAtHash(bool val = true);
    bool   GetDustFiltering(void) const;
    void   SetDustFiltering(bool val);
    int    GetDustFilteringLevel(void) const;
    void   SetDustFilteringLevel(int m);
    int    GetDustFilteringWindow(void) const;
    void   SetDustFilteringWindow(int m);
    int    GetDustFilteringLinker(void) const;
    void   SetDustFilteringLinker(int m);
    bool   GetSegFiltering(void) const;
    void   SetSegFiltering(bool val);
    int    GetSegFilteringWindow(void) const;
    void   SetSegFilteringWindow(int window);
    double GetSegFilteringLocut(void) const;
    void   SetSegFilteringLocut(double locut);
    double GetSegFilteringHicut(void) const;
    void   SetSegFilteringHicut(double hicut);
    bool   GetRepeatFiltering(void) const;
    void   SetRepeatFiltering(bool val);
    const char* GetRepeatFilteringDB(void) const;
    void   SetRepeatFilteringDB(const char* db);
    int    GetWindowMaskerTaxId(void) const;
    void   SetWindowMaskerTaxId(int taxid);
    const char* GetWindowMaskerDatabase(void) const;
    void   SetWindowMaskerDatabase(const char* db);
    bool   GetReadQualityFiltering(void) const;
    void   SetReadQualityFiltering(bool val = true);
    double GetReadMaxFractionAmbiguous(void) const;
    void   SetReadMaxFractionAmbiguous(double val);
    int    GetReadMinDimerEntropy(void) const;
    void   SetReadMinDimerEntropy(int val);
    objects::ENa_strand GetStrandOption(void) const;
    void   SetStrandOption(objects::ENa_strand strand);
    int    GetQueryGeneticCode(void) const;
    void   SetQueryGeneticCode(int gc);

    // Initial word
    int    GetWindowSize(void) const;
    void   SetWindowSize(int w);
    int    GetOffDiagonalRange(void) const;
    void   SetOffDiagonalRange(int r);
    double GetXDropoff(void) const;
    void   SetXDropoff(double x);
    double GetGapTrigger(void) const;
    void   SetGapTrigger(double g);

    // Gapped extension
    double GetGapXDropoff(void) const;
    void   SetGapXDropoff(double x);
    double GetGapXDropoffFinal(void) const;
    void   SetGapXDropoffFinal(double x);
    ETovinPrelimGapExt GetGapExtnAlgorithm(void) const;
    void   SetGapExtnAlgorithm(ETovinPrelimGapExt a);
    ETovinTbackExt GetGapTracebackAlgorithm(void) const;
    void   SetGapTracebackAlgorithm(ETovinTbackExt a);
    bool   GetSmithWatermanMode(void) const;
    // Called without an argument this passes false, whereas SetMaskAtHash(),
    // SetSumStatisticsMode() and SetGappedMode() pass true. Write the argument out to avoid the
    // mix-up.
    void   SetSmithWatermanMode(bool m = false);
    ECompoAdjustModes GetCompositionBasedStats(void) const;
    void   SetCompositionBasedStats(ECompoAdjustModes mode);
    int    GetUnifiedP(void) const;
    void   SetUnifiedP(int u = 0);
    int    GetMaxMismatches(void) const;
    void   SetMaxMismatches(int m);
    int    GetMismatchWindow(void) const;
    void   SetMismatchWindow(int w);

    // Hit saving
    int    GetHitlistSize(void) const;
    void   SetHitlistSize(int s);
    int    GetMaxNumHspPerSequence(void) const;
    void   SetMaxNumHspPerSequence(int m);
    int    GetMaxHspsPerSubject(void) const;
    void   SetMaxHspsPerSubject(int m);
    int    GetCullingLimit(void) const;
    void   SetCullingLimit(int s);
    double GetBestHitOverhang(void) const;
    void   SetBestHitOverhang(double overhang);
    double GetBestHitScoreEdge(void) const;
    void   SetBestHitScoreEdge(double score_edge);
    double GetEvalueThreshold(void) const;
    void   SetEvalueThreshold(double eval);
    int    GetCutoffScore(void) const;
    void   SetCutoffScore(int s);
    // Returned by value: editing the vector changes nothing until it is handed back to
    // SetCutoffScoreCoeffs().
    std::vector<double> GetCutoffScoreCoeffs(void) const;
    void   SetCutoffScoreCoeffs(const std::vector<double>& c);
    double GetPercentIdentity(void) const;
    void   SetPercentIdentity(double p);
    int    GetMaxEditDistance(void) const;
    void   SetMaxEditDistance(int e);
    double GetQueryCovHspPerc(void) const;
    void   SetQueryCovHspPerc(double p);
    int    GetMinDiagSeparation(void) const;
    void   SetMinDiagSeparation(int d);
    bool   GetSumStatisticsMode(void) const;
    void   SetSumStatisticsMode(bool m = true);
    int    GetLongestIntronLength(void) const;
    void   SetLongestIntronLength(int l);
    int    GetMaskLevel(void) const;
    void   SetMaskLevel(int s);
    double GetLowScorePerc(void) const;
    void   SetLowScorePerc(double p = 0.0);
    bool   GetPaired(void) const;
    void   SetPaired(bool p);
    bool   GetSpliceAlignments(void) const;
    void   SetSpliceAlignments(bool s);

    // Scoring
    bool   GetGappedMode(void) const;
    void   SetGappedMode(bool m = true);
    bool   GetComplexityAdjMode(void) const;
    void   SetComplexityAdjMode(bool m = true);
    const char* GetMatrixName(void) const;
    void   SetMatrixName(const char* matrix);
    int    GetMatchReward(void) const;
    void   SetMatchReward(int r);
    int    GetMismatchPenalty(void) const;
    void   SetMismatchPenalty(int p);
    int    GetGapOpeningCost(void) const;
    void   SetGapOpeningCost(int g);
    int    GetGapExtensionCost(void) const;
    void   SetGapExtensionCost(int e);
    int    GetFrameShiftPenalty(void) const;
    void   SetFrameShiftPenalty(int p);
    bool   GetOutOfFrameMode(void) const;
    void   SetOutOfFrameMode(bool m = true);

    // Effective lengths and database
    Int8   GetDbLength(void) const;
    void   SetDbLength(Int8 l);
    unsigned int GetDbSeqNum(void) const;
    void   SetDbSeqNum(unsigned int n);
    Int8   GetEffectiveSearchSpace(void) const;
    void   SetEffectiveSearchSpace(Int8 eff);
    // Accepts several values, but GetEffectiveSearchSpace() returns a single Int8, so a longer
    // list cannot be read back in full through that getter.
    void   SetEffectiveSearchSpace(const std::vector<Int8>& eff);
    int    GetDbGeneticCode(void) const;
    void   SetDbGeneticCode(int gc);

    // Position-specific searches
    double GetInclusionThreshold(void) const;
    void   SetInclusionThreshold(double u);
    int    GetPseudoCount(void) const;
    void   SetPseudoCount(int u);
    bool   GetIgnoreMsaMaster(void) const;
    void   SetIgnoreMsaMaster(bool val);
    double GetDomainInclusionThreshold(void) const;
    void   SetDomainInclusionThreshold(double th);

    // Database index
    bool   GetUseIndex(void) const;
    bool   GetForceIndex(void) const;
    bool   GetIsOldStyleMQIndex(void) const;
    std::string GetIndexName(void) const;
    // Four settings travel in one call and none has a setter of its own. SetUseIndex(true, "x")
    // also passes false for force and old_style, so a caller who wants an earlier force kept must
    // pass it again.
    void   SetUseIndex(bool use = true, const std::string& name = "",
                       bool force = false, bool old_style = false);
    // Not among the arguments of SetUseIndex(): asking for an index and having one loaded are
    // recorded by separate calls.
    bool   GetMQIndexLoaded(void) const;
    void   SetMQIndexLoaded(bool index_loaded = true);

private:
    // The attribute lets a function with a result end in this call without a return statement. The
    // body must therefore leave by throwing on every path; returning would be undefined behaviour.
    [[noreturn]] void x_Throwx(const std::string& msg) const;
    // Returns a reference, so a missing local half cannot be signalled through the result as a
    // null pointer would. The getter passes its own name as text.
    const CTovinOptionsLocal& x_Local(const char* getter) const;
    // The halves cannot be shared between two unique_ptr owners, so this object needs halves of
    // its own rather than the source's pointers.
    void x_DoDeepCopy(const CTovinOptions& opts);

    // Either pointer can be null, depending on the locality. Test it before use in any new member
    // function.
    std::unique_ptr<CTovinOptionsLocal>  m_Local;
    std::unique_ptr<CTovinOptionsRemote> m_Remote;
    // Kept outside both halves, as is the service name, so the two strings exist whatever the
    // locality.
    std::string                          m_ProgramName;
    std::string                          m_ServiceName;
    // Lives exactly as long as the options object. As the last member it is constructed after the
    // halves and destroyed before them, so a half's destructor must not count on it.
    CAutomaticGenCodeSingleton           m_GenCodes;
};

} // namespace tovin
} // namespace vorn

#endif
