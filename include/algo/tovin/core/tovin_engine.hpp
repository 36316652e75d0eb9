#ifndef ALGO_TOVIN_CORE___TOVIN_ENGINE__HPP
#define ALGO_TOVIN_CORE___TOVIN_ENGINE__HPP

/// The preliminary search stage: seeds, ungapped extension and score-only
/// gapped extension of every subject, with the surviving HSP lists written
/// to the HSP stream.

#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hspstream.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_parameters.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>
#include <algo/tovin/core/tovin_ungapped.hpp>
#include <algo/tovin/core/tovin_util.hpp>

namespace vorn {

/// Asks the search to stop when it returns true.
typedef Boolean (*TInterruptFnPtr)(STovinProgress* progress);

/// Runs the preliminary stage: the profile road (profiles as the query side,
/// each user query a subject), the ordinary road of gapped protein searches
/// and read mapping (the jump-table method, its HSPs going to the stream's
/// mapper writer); other programs get 101.  103 when interrupted, -3 when
/// the profile database is too large for 32-bit offsets.
int16_t TOVIN_PreliminarySearchEngine(
    ETovinProgramType program, TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, TovinGapAlignStruct* gap_align,
    TovinScoringParameters* score_params, LookupTableWrap* lookup_wrap,
    const TovinInitialWordOptions* word_options, TovinExtensionParameters* ext_params,
    TovinHitSavingParameters* hit_params, TovinEffectiveLengthsParameters* eff_len_params,
    const void* psi_options, const TovinDatabaseOptions* db_options,
    TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
    STovinProgress* progress);

/// The preliminary stage with its parameter records made from the options
/// and freed again; its counts are added to `diagnostics` (which may be null).
int16_t Tovin_RunPreliminarySearchWithInterrupt(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options, TovinScoreBlk* sbp,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt, STovinProgress* progress);
int16_t Tovin_RunPreliminarySearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options, TovinScoreBlk* sbp,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    TovinDiagnostics* diagnostics);

/// Both stages in one call, the traceback in one thread; *results_out gets
/// the result set.  The last status.
int16_t Tovin_RunFullSearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, TovinScoreBlk* sbp, const TovinScoringOptions* score_options,
    LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const ZEVOvezoOptions* psi_options,
    const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, TovinDiagnostics* diagnostics, TovinHSPResults** results_out,
    TInterruptFnPtr interrupt, STovinProgress* progress);

}  // namespace vorn

#endif
