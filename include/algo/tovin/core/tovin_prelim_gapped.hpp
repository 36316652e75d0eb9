#ifndef ALGO_TOVIN_CORE___TOVIN_PRELIM_GAPPED__HPP
#define ALGO_TOVIN_CORE___TOVIN_PRELIM_GAPPED__HPP

/// The preliminary stage's gapped extension: initial hits of one subject
/// become score-only gapped HSPs, or, in ungapped searches, HSPs directly.

#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>

namespace vorn {

/// 0; 1 for a missing argument; 50 when memory runs out; -1 when the greedy
/// extension's memory cannot grow; 101 for the out-of-frame extension,
/// which this stage does not run.
int16_t TOVIN_GetGappedScore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                             const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                             TovinGapAlignStruct* gap_align,
                             const TovinScoringParameters* score_params,
                             const TovinExtensionParameters* ext_params,
                             const TovinHitSavingParameters* hit_params,
                             TovinInitHitList* init_hitlist, TovinHSPList** hsp_list_ptr,
                             TovinGappedStats* gapped_stats, Boolean* fence_hit);

/// Query offset at which to start a gapped extension inside an ungapped
/// segment: the middle of the best-scoring window of 11 pairs.
int32_t TovinGetStartForGappedAlignment(const uint8_t* query, const uint8_t* subject,
                                        const TovinScoreBlk* sbp, uint32_t q_start,
                                        uint32_t q_length, uint32_t s_start, uint32_t s_length);

/// Narrows a very long subject to a window around the extension.
void AdjustSubjectRange(int32_t* subject_offset_ptr, int32_t* subject_length_ptr,
                        int32_t query_offset, int32_t query_length, int32_t* start_shift);

int16_t TOVIN_GetUngappedHSPList(TovinInitHitList* init_hitlist,
                                 const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                                 const TovinHitSavingOptions* hit_options,
                                 TovinHSPList** hsp_list_ptr);

}  // namespace vorn

#endif
