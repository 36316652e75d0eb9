#ifndef ALGO_TOVIN_CORE___TOVIN_PHI_ALIGN__HPP
#define ALGO_TOVIN_CORE___TOVIN_PHI_ALIGN__HPP

/// Pattern-hit alignments: every alignment is anchored on one occurrence of
/// the pattern in the query and one in the subject, extended to both sides.

#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_ungapped.hpp>

namespace vorn {

/// Saves every occurrence of the pattern in the subject as an initial hit
/// (start in seed_q, inclusive end in seed_s).  Always 0.
int16_t PHITovinWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo* query_info, const LookupTableWrap* lookup_wrap,
                           int32_t** matrix, const TovinInitialWordParameters* word_params,
                           Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs,
                           int32_t max_hits, TovinInitHitList* init_hitlist,
                           TovinUngappedStats* ungapped_stats);

/// Score-only extension of every (query occurrence, subject occurrence)
/// pair; pairs reaching the cutoff become HSPs of *hsp_list_ptr, sorted by
/// score.  0, or -1 for a missing argument.
int16_t PHIGetGappedScore(ETovinProgramType program, const TOVIN_SequenceBlk* query,
                          const TovinQueryInfo* query_info, const TOVIN_SequenceBlk* subject,
                          TovinGapAlignStruct* gap_align,
                          const TovinScoringParameters* score_params,
                          const TovinExtensionParameters* ext_params,
                          const TovinHitSavingParameters* hit_params,
                          TovinInitHitList* init_hitlist, TovinHSPList** hsp_list_ptr,
                          TovinGappedStats* gapped_stats);

/// Aligns the two occurrences with each other along the pattern and extends
/// both sides with traceback; the result is in the workspace's ends,
/// best_score and script.  The block's one-word items serve as scratch for
/// segmented patterns.  0, or -1 for a missing argument.
int16_t PHIGappedAlignmentWithTraceback(const uint8_t* query, const uint8_t* subject,
                                        TovinGapAlignStruct* gap_align,
                                        const TovinScoringParameters* score_params,
                                        int32_t q_start, int32_t s_start, int32_t query_length,
                                        int32_t subject_length, int32_t q_pat_length,
                                        int32_t s_pat_length,
                                        SPHIPatternSearchBlk* pattern_blk);

}  // namespace vorn

#endif
