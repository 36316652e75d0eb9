#ifndef ALGO_TOVIN_CORE___TOVIN_LINK_HSPS__HPP
#define ALGO_TOVIN_CORE___TOVIN_LINK_HSPS__HPP

/// Sum statistics: HSPs of one query context against one subject that lie
/// in a consistent order on both sequences are evaluated together, from the
/// sum of their normalized scores.

#include <algo/tovin/core/tovin_hits.hpp>

namespace vorn {

/// Forms the linked sets of one subject's HSP list and writes to every HSP
/// the e-value of its set and the set's size (`num`); the list ends sorted
/// by score with its best e-value set.  The uneven-gap linker serves a
/// positive longest intron, the even-gap one otherwise.  Always 0.
int32_t TOVIN_LinkHsps(ETovinProgramType program, TovinHSPList* hsp_list,
                       const TovinQueryInfo* query_info, int32_t subject_length,
                       const TovinScoreBlk* sbp, const TovinLinkHSPParameters* link_hsp_params,
                       Boolean gapped_calculation);

}  // namespace vorn

#endif
