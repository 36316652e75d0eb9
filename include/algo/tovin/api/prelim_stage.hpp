#ifndef ALGO_TOVIN_API___PRELIM_STAGE__HPP
#define ALGO_TOVIN_API___PRELIM_STAGE__HPP

/// @file prelim_stage.hpp
/// The first stage of a local search: seeds, ungapped and score-only
/// gapped extensions, their HSP lists left in the HSP stream.

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/threadable.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seqalign/Std_seg.hpp>

#include <list>
#include <vector>

namespace vorn {
namespace tovin {

class CQuerySplitter;

class CTovinPrelimSearch : public CObject, public CThreadable
{
public:
    /// The stage owns the database's sequence source.
    CTovinPrelimSearch(CRef<IQueryFactory> query_factory, CRef<CTovinOptions> options,
                       const CSearchDatabase& dbinfo);
    /// The adapter owns the sequence source.
    CTovinPrelimSearch(CRef<IQueryFactory> query_factory, CRef<CTovinOptions> options,
                       CRef<CLocalDbAdapter> db, size_t num_threads = 1);
    /// The caller owns the sequence source.
    CTovinPrelimSearch(CRef<IQueryFactory> query_factory, CRef<CTovinOptions> options,
                       TovinSeqSrc* seqsrc, CConstRef<objects::CPssmWithParameters> pssm);

    /// Leaves the preliminary HSP lists in the stream of the returned record.
    CRef<SInternalData> Run(void);
    /// The preliminary hits of each query as Std-segs; drains the stream.
    bool Run(std::vector<std::list<CRef<objects::CStd_seg>>>& l);

    /// 0 when some query context can be searched.
    int CheckInternalData(void);

    /// Going multi-threaded locks the diagnostics and the HSP stream.
    void SetNumberOfThreads(size_t nthreads) override;

    /// Drains the stream into one hit list per query, sorted by e-value.
    /// With `max_num_hsps` above 0 a query keeps at most that many HSPs.
    TovinHSPResults* ComputeTovinHSPResults(TovinHSPStream* stream, Uint4 max_num_hsps = 0,
                                            bool* rm_hsps = nullptr,
                                            std::vector<bool>* rm_hsps_info = nullptr) const;

    TSearchMessages GetStageMessages(void) const { return m_StageMessages; }
    objects::TSeqLocInfoVector GetQueryMaskList(void) const { return m_QueryMaskList; }

private:
    void x_Init(CRef<IQueryFactory> query_factory, CRef<CTovinOptions> options,
                CConstRef<objects::CPssmWithParameters> pssm, TovinSeqSrc* seqsrc,
                size_t num_threads);
    int  x_LaunchMultiThreadedSearch(SInternalData& internal_data);
    /// Searches a cut batch chunk by chunk, gathering the hits in the
    /// whole batch's stream.
    void x_RunChunks(CQuerySplitter& splitter, CTovinOptionsMemento* memento);
    bool x_BuildStdSegList(std::vector<std::list<CRef<objects::CStd_seg>>>& l);

    CRef<IQueryFactory>        m_Factory;
    CRef<SInternalData>        m_StageData;
    CRef<CTovinOptions>        m_SearchOptions;
    CRef<CLocalDbAdapter>      m_LocalDb;
    const CSearchDatabase*     m_DatabaseDesc;
    TSearchMessages            m_StageMessages;
    objects::TSeqLocInfoVector m_QueryMaskList;
};

}  // namespace tovin
}  // namespace vorn

#endif
