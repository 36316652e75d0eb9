/*
 * Setup runs from the queries towards single subjects. TOVIN_MainSetUp hands out the score block,
 * which TOVIN_GapAlignSetUp then takes, together with the query information and the sequence
 * source, to produce the parameter records. TOVIN_OneSubjectUpdateParameters later adjusts such
 * records for one subject's length. The query information is shared, writable state along this
 * path, so the order of the calls matters.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_SETUP__HPP
#define ALGO_TOVIN_CORE___TOVIN_SETUP__HPP

/// Search setup: masked queries, the score block with its Karlin blocks,
/// effective lengths and the derived parameter records.

#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_parameters.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

namespace vorn {

struct TovinGapAlignStruct;

// Lookup segments, mask, score block and messages come back through double pointers, while the
// query block and query information are passed writable and may differ after the call.
int16_t TOVIN_MainSetUp(ETovinProgramType program, const QuerySetUpOptions* qsup_options,
                        const TovinScoringOptions* scoring_options, TOVIN_SequenceBlk* query_blk,
                        TovinQueryInfo* query_info, double scale_factor,
                        TovinSeqLoc** lookup_segments, TovinMaskLoc** mask,
                        TovinScoreBlk** sbpp, Tovin_Message** messages,
                        GET_MATRIX_PATH get_path);
// Program, scoring options, scale factor and path callback have the same types as in
// TOVIN_MainSetUp, and the new block leaves through sbpp. The matrix and gapped steps below take
// an existing block instead.
int16_t TovinSetup_ScoreBlkInit(TOVIN_SequenceBlk* query_blk, TovinQueryInfo* query_info,
                                const TovinScoringOptions* scoring_options,
                                ETovinProgramType program, TovinScoreBlk** sbpp,
                                Tovin_Message** messages, double scale_factor,
                                GET_MATRIX_PATH get_path);
int16_t Tovin_ScoreBlkMatrixInit(ETovinProgramType program,
                                 const TovinScoringOptions* scoring_options, TovinScoreBlk* sbp,
                                 GET_MATRIX_PATH get_path);
int16_t Tovin_ScoreBlkKbpGappedCalc(TovinScoreBlk* sbp,
                                    const TovinScoringOptions* scoring_options,
                                    ETovinProgramType program, const TovinQueryInfo* query_info,
                                    Tovin_Message** messages);
// Both arguments are const, so this check can only report through its status and cannot repair a
// context.
int16_t TovinSetup_Validate(const TovinQueryInfo* query_info, const TovinScoreBlk* sbp);
// Reads the score block and writes the query information, so the block's Karlin parameters must be
// ready first. In Karlin-Altschul statistics the length adjustment comes off the query once and
// off the database once per sequence: query 300, database 1,000,000 in 2,000 sequences and
// adjustment 50 give 250 * 900,000 = 225,000,000.
int16_t TOVIN_CalcEffLengths(ETovinProgramType program,
                             const TovinScoringOptions* scoring_options,
                             const TovinEffectiveLengthsParameters* eff_len_params,
                             const TovinScoreBlk* sbp, TovinQueryInfo* query_info,
                             Tovin_Message** messages);
// There is no status to test; both results come back only through the pointers. The length is
// 64-bit because it sums over the whole source, while the count stays 32-bit.
void TOVIN_GetSubjectTotals(const TovinSeqSrc* seqsrc, int64_t* total_length, int32_t* num_seqs);
/// Builds the parameter records; the gapped alignment workspace is made by its
/// own module, so *gap_align is left null here.
int16_t TOVIN_GapAlignSetUp(ETovinProgramType program, const TovinSeqSrc* seq_src,
                            const TovinScoringOptions* scoring_options,
                            const TovinEffectiveLengthsOptions* eff_len_options,
                            const TovinExtensionOptions* ext_options,
                            const TovinHitSavingOptions* hit_options,
                            TovinQueryInfo* query_info, TovinScoreBlk* sbp,
                            TovinScoringParameters** scoring_params,
                            TovinExtensionParameters** ext_params,
                            TovinHitSavingParameters** hit_params,
                            TovinEffectiveLengthsParameters** eff_len_params,
                            TovinGapAlignStruct** gap_align);
// The hit, word and effective-length records and the query information are writable and updated in
// place, so threads working on different subjects need their own copies. The score block is const
// here and can be shared.
int16_t TOVIN_OneSubjectUpdateParameters(ETovinProgramType program, uint32_t subject_length,
                                         const TovinScoringOptions* scoring_options,
                                         TovinQueryInfo* query_info, const TovinScoreBlk* sbp,
                                         TovinHitSavingParameters* hit_params,
                                         TovinInitialWordParameters* word_params,
                                         TovinEffectiveLengthsParameters* eff_len_params);

}  // namespace vorn

#endif
