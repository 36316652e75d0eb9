#ifndef ALGO_TOVIN_API___SEQSRC_SEQDB__HPP
#define ALGO_TOVIN_API___SEQSRC_SEQDB__HPP

/// @file seqsrc_seqdb.hpp
/// The engine's sequence source over an open sequence database.

#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace vorn {
namespace tovin {

/// The first failure of a reader call made for the engine, which sees only
/// an error status; kept for the caller that ran the engine.
struct SSeqDbSrcError
{
    std::mutex         lock;
    std::exception_ptr first;
};

/// Per source and per copy; copies share the reader, which serialises its
/// own state, and the record of its failures.
struct SSeqDbSrcData
{
    CRef<CSeqDB> seqdb;
    int mask_algo_id;
    ESubjectMaskingType mask_type;
    /// The sequence last handed out is a private copy, not a mapped view.
    bool copied;
    bool is_protein;
    CSeqDB::TSequenceRanges seq_ranges;
    std::shared_ptr<SSeqDbSrcError> error;

    SSeqDbSrcData(void)
        : mask_algo_id(-1), mask_type(eNoSubjectMasking), copied(false), is_protein(false),
          error(std::make_shared<SSeqDbSrcError>())
    {
    }
};

struct SSeqDbSrcNewArgs
{
    std::string dbname;
    bool is_protein;
    Uint4 first_db_seq;
    Uint4 final_db_seq;
    int mask_algo_id;
    ESubjectMaskingType mask_type;
};

/// Never throws for a failed open: the source's init error tells.
TovinSeqSrc* SeqDbTovinSeqSrcInit(CSeqDB* seqdb, int mask_algo_id = -1,
                                  ESubjectMaskingType mask_type = eNoSubjectMasking);
TovinSeqSrc* SeqDbTovinSeqSrcInit(const std::string& dbname, bool is_protein,
                                  Uint4 first_db_seq = 0, Uint4 final_db_seq = 0,
                                  int mask_algo_id = -1,
                                  ESubjectMaskingType mask_type = eNoSubjectMasking);

/// Rethrows the first exception a reader call of `seq_src` or of one of its
/// copies met, the engine having been told only that the call failed.
/// Nothing for a source of another kind or without failures.
void SeqDbTovinSeqSrcRethrowError(const TovinSeqSrc* seq_src);

} // namespace tovin
} // namespace vorn

#endif
