#ifndef ALGO_TOVIN_API___QUERY_SETUP__HPP
#define ALGO_TOVIN_API___QUERY_SETUP__HPP

/// @file query_setup.hpp
/// Queries and subjects into the engine's records: the query information
/// (contexts and offsets), the concatenated query buffer with its masks,
/// and one sequence block per subject.

#include <algo/tovin/api/query_source.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <vector>

namespace vorn {
namespace tovin {

class CTovinOptions;

/// Contexts per query: 6 translated, 2 nucleotide, 1 protein.
unsigned int GetNumberOfContexts(ETovinProgramType program);

void SetupQueryInfo_OMF(const ITovinQuerySource& queries, ETovinProgramType program,
                        objects::ENa_strand strand_option, TovinQueryInfo** qinfo);
TovinQueryInfo* SafeSetupQueryInfo(const ITovinQuerySource& queries,
                                   const CTovinOptions* options);

/// A query that cannot be set up becomes a warning in its own message
/// list and its contexts invalid; only a batch without a valid context
/// fails.
void SetupQueries_OMF(ITovinQuerySource& queries, TovinQueryInfo* qinfo,
                      TOVIN_SequenceBlk** seqblk, ETovinProgramType program,
                      objects::ENa_strand strand_option, TSearchMessages& messages);
TOVIN_SequenceBlk* SafeSetupQueries(ITovinQuerySource& queries, const CTovinOptions* options,
                                    TovinQueryInfo* qinfo, TSearchMessages& messages);

/// One block per subject, appended in order; the caller owns them.
void SetupSubjects_OMF(ITovinQuerySource& subjects, ETovinProgramType program,
                       std::vector<TOVIN_SequenceBlk*>* seqblk_vec,
                       unsigned int* max_subjlen);

} // namespace tovin
} // namespace vorn

#endif
