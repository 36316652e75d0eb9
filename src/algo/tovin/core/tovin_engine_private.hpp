#ifndef ALGO_TOVIN_CORE___TOVIN_ENGINE_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_ENGINE_PRIVATE__HPP

/// The roads of the preliminary stage, one per kind of subject.

#include <algo/tovin/core/tovin_engine.hpp>

namespace vorn {

/// The ordinary road for protein queries against protein subjects: every
/// subject of the source is scanned against the query table, extended and
/// scored, and its list written to the stream.  101 for searches this road
/// does not run (ungapped or linked ones, other tables).
int16_t TOVIN_ProteinRoadEngine(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                                TovinGapAlignStruct* gap_align,
                                TovinScoringParameters* score_params,
                                LookupTableWrap* lookup_wrap,
                                TovinInitialWordParameters* word_params,
                                TovinExtensionParameters* ext_params,
                                TovinHitSavingParameters* hit_params,
                                TovinEffectiveLengthsParameters* eff_len_params,
                                TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics,
                                TInterruptFnPtr interrupt, STovinProgress* progress);

/// The ordinary road for every other search: nucleotide subjects,
/// translated queries or subjects, pattern, ungapped and linked searches.
int16_t TOVIN_OrdinaryRoadEngine(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                 const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                                 TovinGapAlignStruct* gap_align,
                                 TovinScoringParameters* score_params,
                                 LookupTableWrap* lookup_wrap,
                                 TovinInitialWordParameters* word_params,
                                 TovinExtensionParameters* ext_params,
                                 TovinHitSavingParameters* hit_params,
                                 TovinEffectiveLengthsParameters* eff_len_params,
                                 const TovinDatabaseOptions* db_options,
                                 TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics,
                                 TInterruptFnPtr interrupt, STovinProgress* progress);

/// Reaps one subject's list after its statistics: by raw score when the
/// scores are plain match counts, otherwise by the preliminary e-value.
void TOVIN_ReapPrelim(TovinHSPList* list, const TovinScoreBlk* sbp,
                      const TovinHitSavingParameters* hit_params);

/// Ends one subject's search: a failed or empty list (null allowed) is freed,
/// a kept one is counted and handed out.  Returns `status`.
int16_t TOVIN_HandOutSubjectList(TovinHSPList* list, int16_t status,
                                 TovinDiagnostics* diagnostics, TovinHSPList** result);

/// Raises the per-query low-score bars from the hit lists that are full.
void TOVIN_RaiseLowScores(const TovinHSPStream* stream, const TovinHitSavingParameters* hit_params,
                          int32_t query_count);

/// Moves the HSPs of an ungapped search found on a subject whose data
/// starts b bases into its first packed byte back onto the subject.
void Tovin_HSPListShiftPackedStart(TovinHSPList* list, bool translated, int32_t subject_length,
                                   int32_t b);

}  // namespace vorn

#endif
