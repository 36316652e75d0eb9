#ifndef ALGO_TOVIN_API___TOVIN_AUX_PRIV__HPP
#define ALGO_TOVIN_API___TOVIN_AUX_PRIV__HPP

// Conversions between the engine's records and the data objects: status
// codes and message chains to search messages, and the results' records;
// the masked-region conversions defined here are declared in
// mask_locations.hpp.

#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <list>
#include <string>

namespace vorn {
namespace objects {
class CScope;
class CPssmWithParameters;
}
namespace tovin {

class IQueryFactory;
class CTovinOptions;

/// The engine's text for a status code; empty for 0.
std::string TovinErrorCode2String(int16_t error_code);

/// Resizes `messages` to the queries of `query_info` and adds every
/// record of the chain to its query, or to all for context -1.
void Tovin_Message2TSearchMessages(const Tovin_Message* msgs, const TovinQueryInfo* query_info,
                                   TSearchMessages& messages);

/// Length of a location in its scope; 0xFFFFFFFF when it cannot be found.
TSeqPos GetLocationLength(const objects::CSeq_loc& loc, objects::CScope& scope);

/// A whole location on a copy of the first id.
CRef<objects::CSeq_loc> CreateWholeSeqLocFromIds(const std::list<CRef<objects::CSeq_id>> seqids);

/// One statistics object per alignment set; the results of one query
/// share theirs.
void BuildTovinAncillaryData(ETovinProgramType program,
                             const std::vector<CConstRef<objects::CSeq_id>>& query_ids,
                             const TovinScoreBlk* sbp, const TovinQueryInfo* qinfo,
                             const std::vector<CRef<objects::CSeq_align_set>>& alignments,
                             const EResultType result_type,
                             std::vector<CRef<CTovinAncillaryData>>& retval);

/// Grows `messages` to one entry per alignment set.
CRef<CSearchResultSet>
TovinBuildSearchResultSet(const std::vector<CConstRef<objects::CSeq_id>>& query_ids,
                          const TovinScoreBlk* sbp, const TovinQueryInfo* qinfo,
                          ETovinProgramType program,
                          const std::vector<CRef<objects::CSeq_align_set>>& alignments,
                          TSearchMessages& messages,
                          const std::vector<std::vector<objects::TMaskedQueryRegions>>& subj_masks,
                          const objects::TSeqLocInfoVector* query_masks,
                          const EResultType result_type);

}  // namespace tovin
}  // namespace vorn

#endif
