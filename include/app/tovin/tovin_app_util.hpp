#ifndef APP_TOVIN___TOVIN_APP_UTIL__HPP
#define APP_TOVIN___TOVIN_APP_UTIL__HPP

/// @file tovin_app_util.hpp
/// Small helpers the search programs share: the query stream and
/// command-line texts, report and subject options, PSSM statistics, the
/// remote search client of a batch and batch sizes.

#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/tovininput/tovin_args.hpp>
#include <corelib/vornobj.hpp>

#include <istream>
#include <string>

namespace vorn {
class CArgs;
class CVornArguments;

namespace objects {
class CPssmWithParameters;
class CSeq_id;
}

namespace tovin {

/// True when nothing but white space is left; a stream that cannot tell its
/// position (a pipe) is never empty.  Otherwise the stream is left where it was.
bool IsIStreamEmpty(std::istream& in);

/// Whether the query reader made `id` up for a query whose definition line
/// gave none: a local id of "Query_" and a number.
bool IsMadeUpQueryId(const objects::CSeq_id& id);

/// Every argument from the program name on, each followed by one blank.
std::string GetCmdlineArgs(const CVornArguments& arguments);

/// Refuses a run that would write over one of its own inputs, before any
/// output is opened: the report (-out, with the numbered files of formats 13
/// and 14) and the exported strategy against the query input, the imported
/// strategy and the files of the database's volumes and alias files.  Files
/// are compared by device and inode, so that no other name or link of an
/// input passes.  `strategy_recovered`: RecoverSearchStrategy has read a
/// strategy into `option_set`, which then says its database and queries.
void CheckOutputsSpareInputs(const CArgs& args, const CTovinAppArgs& option_set,
                             bool strategy_recovered);

/// Whether the multi-file reports (formats 13 and 14) write their parts next
/// to the named output file; standard output ("-") cannot hold them.
bool UseXInclude(const CFormattingArgs& formatting, const std::string& output_name);

/// The value of -subject, or an empty text.
std::string GetSubjectFile(const CArgs& args);

/// The statistics stored in a PSSM's final data.
CRef<CTovinAncillaryData> ExtractPssmAncillaryData(const objects::CPssmWithParameters& pssm);

/// The remote search client for a batch: against the search database when
/// the options have one (with the PSSM as query when one is given), else
/// against the subject sequences.
CRef<CRemoteTovin> InitializeRemoteTovin(CRef<IQueryFactory> queries,
                                         CRef<CTovinDatabaseArgs> db_args,
                                         CRef<CTovinOptionsHandle> opts_hndl, bool verbose,
                                         const std::string& client_id = std::string(),
                                         CRef<objects::CPssmWithParameters> pssm =
                                             CRef<objects::CPssmWithParameters>());

/// Chooses the next batch size from the hits of the last batch so that
/// batches yield about the target number of hits.
class CBatchSizeMixer
{
public:
    CBatchSizeMixer(int target_hits, int start_batch_size, int min_batch_size,
                    int max_batch_size, double mix_in_weight = 0.3)
        : m_MixInWeight(mix_in_weight), m_TargetHits(target_hits), m_CurrentRatio(-1.0),
          m_BatchSize(start_batch_size), m_MinBatchSize(min_batch_size),
          m_MaxBatchSize(max_batch_size)
    {}

    /// A negative number of hits only clamps the current size.
    int GetBatchSize(int hits);

private:
    double m_MixInWeight;
    int    m_TargetHits;
    double m_CurrentRatio;  // hits per unit of batch size; negative: no history
    int    m_BatchSize;
    int    m_MinBatchSize;
    int    m_MaxBatchSize;
};

}  // namespace tovin
}  // namespace vorn

#endif
