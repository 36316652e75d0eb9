#ifndef ALGO_TOVIN_CORE___TOVIN_TRACEBACK__HPP
#define ALGO_TOVIN_CORE___TOVIN_TRACEBACK__HPP

/// The traceback stage: every preliminary HSP list is aligned again with
/// traceback, given final scores and e-values, and filed into the result set.

#include <algo/tovin/core/tovin_engine.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_thread_data.hpp>

namespace vorn {

/// Realigns the HSPs of one subject with traceback, drops duplicates and
/// those failing the hit-saving tests, and gives the rest e-values, raw and
/// bit scores.  For the profile programs the query block is the profile (its
/// rows attached to the score block) and the subject the user's query; the
/// query information is the user query's and the HSPs leave in its
/// coordinates.  0; -1 for a translated subject without a genetic code (or
/// an out-of-frame translated query without its mixed-frame sequence); the
/// status of a failing interval-tree insertion or traceback.  A hit fence
/// leaves the list as it came, with the flag set.
int16_t Tovin_TracebackFromHSPList(ETovinProgramType program, TovinHSPList* hsp_list,
                                   const TOVIN_SequenceBlk* query_blk,
                                   const TovinQueryInfo* query_info,
                                   const TOVIN_SequenceBlk* subject_blk,
                                   TovinGapAlignStruct* gap_align, const TovinScoreBlk* sbp,
                                   const TovinScoringParameters* score_params,
                                   const TovinExtensionOptions* ext_options,
                                   const TovinHitSavingParameters* hit_params,
                                   const uint8_t* gen_code_string, Boolean* fence_hit);

/// The sequence-source encoding of the subjects for the traceback.
int Tovin_TracebackGetEncoding(ETovinProgramType program);

/// Turns HSPs of the profile road (profile as query) into user-query
/// coordinates and back: exchanges the two segments and the two gap kinds,
/// then sorts the list by score.
void s_RPSSwapQueryAndSubject(ETovinProgramType program, TovinHSPList* hsp_list);

// ----- the traceback stage --------------------------------------------------

/// Runs the traceback stage with `num_threads` threads (1 when 0): sets up
/// the per-thread data from the options, closes the stream for writing and
/// fills *results.  The status of the set-up, or of the stage.
int16_t Tovin_RunTracebackSearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const TovinDatabaseOptions* db_options,
    const ZEVOvezoOptions* psi_options, TovinScoreBlk* sbp, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    size_t num_threads);
int16_t Tovin_RunTracebackSearchWithInterrupt(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const TovinDatabaseOptions* db_options,
    const ZEVOvezoOptions* psi_options, TovinScoreBlk* sbp, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    TInterruptFnPtr interrupt, STovinProgress* progress, size_t num_threads);

/// The stage with one thread, from ready parameter records.
int16_t TOVIN_ComputeTraceback(
    ETovinProgramType program, TovinHSPStream* hsp_stream, TOVIN_SequenceBlk* query,
    TovinQueryInfo* query_info, const TovinSeqSrc* seq_src, TovinGapAlignStruct* gap_align,
    TovinScoringParameters* score_params, const TovinExtensionParameters* ext_params,
    TovinHitSavingParameters* hit_params, TovinEffectiveLengthsParameters* eff_len_params,
    const TovinDatabaseOptions* db_options, const ZEVOvezoOptions* psi_options,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    TInterruptFnPtr interrupt, STovinProgress* progress);

/// 0; -1 when the stream, the out pointer or the query information is
/// missing or a per-query set-up fails; 103 when interrupted (*results is
/// then null); the status of a set-up step or of the rescoring.
int16_t TOVIN_ComputeTraceback_MT(
    ETovinProgramType program, TovinHSPStream* hsp_stream, TOVIN_SequenceBlk* query,
    TovinQueryInfo* query_info, SThreadLocalDataArray* thread_data,
    const TovinDatabaseOptions* db_options, const ZEVOvezoOptions* psi_options,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    TInterruptFnPtr interrupt, STovinProgress* progress);

/// Gives the score block a PSSM record over the caller's rows (not copied):
/// `num_rows` rows of `alphabet_size` scores.  Null when the block already
/// has a PSSM or memory runs out.
SZevOvezoScoreMatrix* RPSPsiMatrixAttach(TovinScoreBlk* sbp, int32_t** rows, int32_t num_rows,
                                         int32_t alphabet_size);
/// Takes the record away again, leaving the rows to their owner.
void RPSPsiMatrixDetach(TovinScoreBlk* sbp);

/// Asks the source to fetch only the parts of one subject that the lists'
/// HSPs cover.
void TOVIN_SetupPartialFetching(ETovinProgramType program, TovinSeqSrc* seq_src,
                                const TovinHSPList** hsp_lists, int32_t num_hsplists);

}  // namespace vorn

#endif
