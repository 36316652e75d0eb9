#ifndef ALGO_TOVIN_API___LOCAL_TOVIN__HPP
#define ALGO_TOVIN_API___LOCAL_TOVIN__HPP

/// @file local_tovin.hpp
/// One complete local search of a query batch against one subject source.

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/prelim_stage.hpp>
#include <algo/tovin/api/threadable.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/traceback_stage.hpp>
#include <algo/tovin/api/uniform_search.hpp>

namespace vorn {
namespace tovin {

class CLocalTovin : public CObject, public CThreadable
{
public:
    CLocalTovin(CRef<IQueryFactory> query_factory, CRef<CTovinOptionsHandle> opts_handle,
                const CSearchDatabase& dbinfo);
    CLocalTovin(CRef<IQueryFactory> query_factory, CRef<CTovinOptionsHandle> opts_handle,
                CRef<CLocalDbAdapter> db);
    /// The sequence source stays the caller's.
    CLocalTovin(CRef<IQueryFactory> query_factory, CRef<CTovinOptionsHandle> opts_handle,
                TovinSeqSrc* seqsrc, CRef<ITovinSeqInfoSrc> seqInfoSrc);

    /// Without any searchable query context nothing is searched: one empty
    /// result per query carries its messages.
    CRef<CSearchResultSet> Run(void);

    /// Ungapped extensions kept; 0 before Run.
    Int4 GetNumExtensions(void);
    /// A copy the caller frees with Tovin_DiagnosticsFree; null before Run.
    TovinDiagnostics* GetDiagnostics(void);

    TSearchMessages GetSearchMessages(void) const { return m_StageMessages; }

private:
    /// A list of subject sequences rather than a database.
    bool x_SubjectsAreSequences(void) const;
    CRef<CSearchResultSet> x_NothingToSearch(void);

    CRef<IQueryFactory>          m_Factory;
    CRef<CTovinOptions>          m_SearchOptions;
    CRef<SInternalData>          m_StageData;
    CRef<CTovinPrelimSearch>     m_PrelimStage;
    CRef<CTovinTracebackSearch>  m_TracebackStage;
    CRef<CLocalDbAdapter>        m_LocalDb;
    CRef<ITovinSeqInfoSrc>       m_SubjectInfo;
    TSearchMessages              m_StageMessages;
};

}  // namespace tovin
}  // namespace vorn

#endif
