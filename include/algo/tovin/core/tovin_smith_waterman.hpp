#ifndef ALGO_TOVIN_CORE___TOVIN_SMITH_WATERMAN__HPP
#define ALGO_TOVIN_CORE___TOVIN_SMITH_WATERMAN__HPP

/// Exact local alignment with affine gaps, in place of the X-drop
/// extensions: a score-only form for the preliminary stage and a form that
/// reports every distinct local alignment with its edit script.

#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_extend.hpp>

namespace vorn {

/// Per valid query context, the best local score against the subject; a
/// score reaching the context's cutoff becomes an HSP covering both whole
/// sequences.  1 for a missing argument (the initial hits are only
/// checked), else 0.
int16_t TOVIN_SmithWatermanGetGappedScore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                          const TovinQueryInfo* query_info,
                                          TOVIN_SequenceBlk* subject,
                                          TovinGapAlignStruct* gap_align,
                                          const TovinScoringParameters* score_params,
                                          const TovinExtensionParameters* ext_params,
                                          const TovinHitSavingParameters* hit_params,
                                          TovinInitHitList* init_hitlist,
                                          TovinHSPList** hsp_list_ptr);

/// Appends to `hsp_list` every local alignment of the two sequences whose
/// score reaches `cutoff`, with context and frames from `hsp_template` and
/// subject offsets moved by `start_shift`.
void SmithWatermanScoreWithTraceback(ETovinProgramType program, const uint8_t* A,
                                     int32_t a_size, const uint8_t* B, int32_t b_size,
                                     const TovinHSP* hsp_template, TovinHSPList* hsp_list,
                                     const TovinScoringParameters* score_params,
                                     const TovinHitSavingParameters* hit_params,
                                     TovinGapAlignStruct* gap_align, int32_t start_shift,
                                     int32_t cutoff);

}  // namespace vorn

#endif
