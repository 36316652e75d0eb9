#ifndef ALGO_TOVIN_API___SUBJECT_SEQSRC__HPP
#define ALGO_TOVIN_API___SUBJECT_SEQSRC__HPP

/// @file subject_seqsrc.hpp
/// The engine's sequence sources over subjects given as sequences rather
/// than a database: every subject is set up once and served from memory.
/// A failure while building leaves a complete table with an init error.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

namespace vorn {
namespace tovin {

TovinSeqSrc* MultiSeqTovinSeqSrcInit(TSeqLocVector& seq_vector, ETovinProgramType program,
                                     bool dbscan_mode = false);

/// Throws CTovinException (eInvalidArgument) when given neither a factory
/// nor subjects.
TovinSeqSrc* QueryFactoryTovinSeqSrcInit(CRef<IQueryFactory> query_factory,
                                         ETovinProgramType program);
TovinSeqSrc* QueryFactoryTovinSeqSrcInit(const TSeqLocVector& subj_seqs,
                                         ETovinProgramType program);

/// Subject setup over locations in scopes: one block per subject, the
/// caller owns them.
void SetupSubjects(TSeqLocVector& subjects, ETovinProgramType program,
                   std::vector<TOVIN_SequenceBlk*>* seqblk_vec, unsigned int* max_subjlen);

} // namespace tovin
} // namespace vorn

#endif
