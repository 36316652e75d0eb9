#ifndef ALGO_TOVIN_API___TRACEBACK_STAGE__HPP
#define ALGO_TOVIN_API___TRACEBACK_STAGE__HPP

/// @file traceback_stage.hpp
/// The second stage of a local search: the preliminary hits become final
/// alignments and a result set.

#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/threadable.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

namespace vorn {
namespace tovin {

class CTovinTracebackSearch : public CObject, public CThreadable
{
public:
    /// Over the records the preliminary stage filled.
    CTovinTracebackSearch(CRef<IQueryFactory> qf, CRef<SInternalData> internal_data,
                          CRef<CTovinOptions> opts, CRef<ITovinSeqInfoSrc> seqinfo_src,
                          TSearchMessages& search_msgs);
    /// Over a ready HSP stream; the sequence source stays the caller's.
    CTovinTracebackSearch(CRef<IQueryFactory> qf, CRef<CTovinOptions> opts, TovinSeqSrc* seqsrc,
                          CRef<ITovinSeqInfoSrc> seqinfo_src,
                          CRef<CStructWrapper<TovinHSPStream>> hsp_stream,
                          CConstRef<objects::CPssmWithParameters> pssm =
                              CConstRef<objects::CPssmWithParameters>());
    ~CTovinTracebackSearch(void) override;

    void SetResultType(EResultType type) { m_ResultKind = type; }
    void SetDBScanInfo(CRef<SDatabaseScanData> dbscan_info) { m_ScanData = dbscan_info; }

    CRef<CSearchResultSet> Run(void);
    /// The engine's results, the caller's to free.
    TovinHSPResults* RunSimple(void);

    TSearchMessages GetSearchMessages(void) const { return m_StageMessages; }

private:
    void x_Init(CRef<IQueryFactory> qf, CRef<CTovinOptions> opts,
                CConstRef<objects::CPssmWithParameters> pssm, const std::string& dbname,
                CRef<CStructWrapper<TovinHSPStream>> hsp_stream);
    /// Steps shared by Run and RunSimple: the engine's traceback, the
    /// hit-list size of a position-specific search left as the engine
    /// needs it.
    TovinHSPResults* x_RunEngine(int* saved_hitlist_size);

    CRef<IQueryFactory>     m_Factory;
    CRef<CTovinOptions>     m_SearchOptions;
    CRef<SInternalData>     m_StageData;
    CTovinOptionsMemento*   m_OptionsSnapshot;
    TSearchMessages         m_StageMessages;
    CRef<ITovinSeqInfoSrc>  m_SubjectInfo;
    EResultType             m_ResultKind;
    CRef<SDatabaseScanData> m_ScanData;
};

}  // namespace tovin
}  // namespace vorn

#endif
