// The two search stages run from the options: parameter records made and
// freed around the engine calls.
#include <algo/tovin/core/tovin_traceback.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_phi.hpp>
#include "tovin_util_private.hpp"

namespace vorn {

namespace {

/// The parameter records and the workspace of one search, freed on every
/// way out; the score block stays the caller's.
struct SSearchRecords {
    // The fields start as null because the destructor runs even when SetUp fails partway, and it
    // must then read defined pointers, not leftover stack contents.
    TovinScoringParameters*          scoring = nullptr;
    TovinExtensionParameters*        extension = nullptr;
    TovinHitSavingParameters*        hit_saving = nullptr;
    TovinEffectiveLengthsParameters* eff_lengths = nullptr;
    TovinGapAlignStruct*             workspace = nullptr;

    // Hands the address of each field to the setup call, which fills them in, and passes its
    // status back unchanged, zero meaning success. Call it once per object: a second call would be
    // given fields that already own records, and nothing here frees those first.
    int16_t SetUp(ETovinProgramType program, const TovinSeqSrc* seq_src,
                  const TovinScoringOptions* score_options,
                  const TovinEffectiveLengthsOptions* eff_len_options,
                  const TovinExtensionOptions* ext_options,
                  const TovinHitSavingOptions* hit_options, TovinQueryInfo* query_info,
                  TovinScoreBlk* sbp)
    {
        return TOVIN_GapAlignSetUp(program, seq_src, score_options, eff_len_options, ext_options,
                                   hit_options, query_info, sbp, &scoring, &extension,
                                   &hit_saving, &eff_lengths, &workspace);
    }
    // Runs at the end of the enclosing function, after a failed SetUp as well as after a finished
    // search. The object owns its five pointers, so it must not be copied: both copies would free
    // the same records.
    ~SSearchRecords()
    {
        TOVIN_GapAlignStructFree(workspace);
        TovinScoringParametersFree(scoring);
        TovinExtensionParametersFree(extension);
        TovinHitSavingParametersFree(hit_saving);
        TovinEffectiveLengthsParametersFree(eff_lengths);
    }
};

}  // namespace

// Runs only the first stage and leaves its hits in hsp_stream, which is not closed here. The
// caller's diagnostics may be null, and they change only when the whole stage succeeds.
int16_t Tovin_RunPreliminarySearchWithInterrupt(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options, TovinScoreBlk* sbp,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt, STovinProgress* progress)
{
    // The engine counts into this private record, so a run that ends with a nonzero status leaves
    // the caller's counters as they were. It is made before the search records, so the early
    // return has nothing else to release.
    TovinDiagnostics* local = Tovin_DiagnosticsInit();
    if (!local)
        return kTovinStatusOutOfMemory;
    SSearchRecords r;
    int16_t status = r.SetUp(program, seq_src, score_options, eff_len_options, ext_options,
                             hit_options, query_info, sbp);
    // The engine may use the records only after a complete setup; a nonzero setup status skips it
    // and becomes the result.
    if (!status)
        status = TOVIN_PreliminarySearchEngine(
            program, query, query_info, seq_src, r.workspace, r.scoring, lookup_wrap,
            word_options, r.extension, r.hit_saving, r.eff_lengths, psi_options, db_options,
            hsp_stream, local, interrupt, progress);
    if (!status && diagnostics)
        Tovin_DiagnosticsUpdate(diagnostics, local);
    // Not owned by the search records, so it is released by hand on success and failure alike. A
    // new return placed above this line would have to free it too.
    Tovin_DiagnosticsFree(local);
    return status;
}

int16_t Tovin_RunPreliminarySearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options, TovinScoreBlk* sbp,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    TovinDiagnostics* diagnostics)
{
    // The two null arguments stand for the interrupt callback and the progress record.
    return Tovin_RunPreliminarySearchWithInterrupt(
        program, query, query_info, seq_src, score_options, sbp, lookup_wrap, word_options,
        ext_options, hit_options, eff_len_options, psi_options, db_options, hsp_stream,
        diagnostics, nullptr, nullptr);
}

// Runs both stages on one set of records. Here the engine gets the caller's diagnostics directly,
// with no private copy, so whatever it writes there stays even if a later step fails.
static int16_t s_RunFullSearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, TovinScoreBlk* sbp, const TovinScoringOptions* score_options,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, TovinDiagnostics* diagnostics, TovinHSPResults** results_out,
    TInterruptFnPtr interrupt, STovinProgress* progress)
{
    // Cleared before any step can fail, so a caller whose setup or first stage fails finds null
    // and not a stale pointer.
    if (results_out)
        *results_out = nullptr;
    // Must outlive the traceback, which uses the same workspace and parameter records as the
    // preliminary engine.
    SSearchRecords r;
    int16_t status = r.SetUp(program, seq_src, score_options, eff_len_options, ext_options,
                             hit_options, query_info, sbp);
    if (!status)
        status = TOVIN_PreliminarySearchEngine(
            program, query, query_info, seq_src, r.workspace, r.scoring, lookup_wrap,
            word_options, r.extension, r.hit_saving, r.eff_lengths, psi_options, db_options,
            hsp_stream, diagnostics, interrupt, progress);
    if (!status) {
        // The stream is closed after the first stage has succeeded and before the traceback
        // receives it; keep that order. After a failed setup or first stage it is left unclosed.
        TovinHSPStreamClose(hsp_stream);
        // Pattern e-values count the occurrences the preliminary stage found.
        SPHIPatternSearchBlk* pattern = nullptr;
        // The table pointer is cast without a check of what it points to, so the program test has
        // to come first. For other programs, or without a lookup table, the traceback gets a null
        // pattern.
        if (Tovin_ProgramIsPhiTovin(program) && lookup_wrap) {
            // This block belongs to the lookup table, so the count is written into the caller's
            // object and remains after the search. With 37 seed hits counted, num_db_occurrences
            // becomes 37; without diagnostics or ungapped counts it keeps its earlier value.
            pattern = static_cast<SPHIPatternSearchBlk*>(lookup_wrap->table);
            if (pattern && diagnostics && diagnostics->ungapped_counts)
                pattern->num_db_occurrences =
                    static_cast<int32_t>(diagnostics->ungapped_counts->seed_hits);
        }
        // From here the traceback's status is the result of the whole search.
        status = TOVIN_ComputeTraceback(program, hsp_stream, query, query_info, seq_src,
                                        r.workspace, r.scoring, r.extension, r.hit_saving,
                                        r.eff_lengths, db_options, psi_options, rps_info,
                                        pattern, results_out, interrupt, progress);
    }
    return status;
}

int16_t Tovin_RunFullSearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, TovinScoreBlk* sbp, const TovinScoringOptions* score_options,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, TovinDiagnostics* diagnostics, TovinHSPResults** results_out,
    TInterruptFnPtr interrupt, STovinProgress* progress)
{
    // The search records live inside the guarded call, so if an exception is caught there,
    // unwinding has already freed them by the time the out-of-memory status is returned.
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_RunFullSearch(program, query, query_info, seq_src, sbp, score_options,
                               lookup_wrap, word_options, ext_options, hit_options,
                               eff_len_options, psi_options, db_options, hsp_stream, rps_info,
                               diagnostics, results_out, interrupt, progress);
    });
}

}  // namespace vorn
