/*
 * Searches queries against a database or a set of subject sequences in two stages: a preliminary
 * search built by the constructors, then a traceback search that Run builds from the first stage's
 * output. The constructors differ in where the subjects come from, which decides how Run obtains
 * the subject information the traceback needs. If the preliminary stage's internal check returns
 * nonzero, Run starts neither search and hands back a result set with empty alignments. The
 * diagnostics getters read what the preliminary run left in m_StageData, so they depend on Run
 * having got that far.
 */
#include <algo/tovin/api/local_tovin.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

// m_SearchOptions is taken from the address of the options inside the handle. Neither m_LocalDb
// nor m_SubjectInfo is given a value here, so Run has to find the subject information through the
// name of the sequence source.
CLocalTovin::CLocalTovin(CRef<IQueryFactory> query_factory,
                         CRef<CTovinOptionsHandle> opts_handle, const CSearchDatabase& dbinfo)
    : m_Factory(query_factory), m_SearchOptions(&opts_handle.GetObject().SetOptions())
{
    m_PrelimStage.Reset(new CTovinPrelimSearch(m_Factory, m_SearchOptions, dbinfo));
}

CLocalTovin::CLocalTovin(CRef<IQueryFactory> query_factory,
                         CRef<CTovinOptionsHandle> opts_handle, CRef<CLocalDbAdapter> db)
    : m_Factory(query_factory), m_SearchOptions(&opts_handle.GetObject().SetOptions()),
      m_LocalDb(db)
{
    m_PrelimStage.Reset(new CTovinPrelimSearch(m_Factory, m_SearchOptions, db, 1));
}

// A null seqInfoSrc is possible: Run then falls back to the name of the sequence source, as it
// does for the database constructor. No PSSM takes part, hence the empty reference.
CLocalTovin::CLocalTovin(CRef<IQueryFactory> query_factory,
                         CRef<CTovinOptionsHandle> opts_handle, TovinSeqSrc* seqsrc,
                         CRef<ITovinSeqInfoSrc> seqInfoSrc)
    : m_Factory(query_factory), m_SearchOptions(&opts_handle.GetObject().SetOptions()),
      m_SubjectInfo(seqInfoSrc)
{
    m_PrelimStage.Reset(new CTovinPrelimSearch(m_Factory, m_SearchOptions, seqsrc,
                                               CConstRef<CPssmWithParameters>()));
}

// Decides the layout of the results: one entry per query and subject pair when this holds, one per
// query otherwise. Run and x_NothingToSearch both ask it, so that a search and an empty outcome
// are laid out by the same rule.
bool CLocalTovin::x_SubjectsAreSequences(void) const
{
    return m_LocalDb && m_LocalDb->GetDatabaseName().empty() && !m_LocalDb->IsDbScanMode();
}

CRef<CSearchResultSet> CLocalTovin::Run(void)
{
    CTovinPrelimSearch& prelim = m_PrelimStage.GetObject();
    if (prelim.CheckInternalData() != 0)
        return x_NothingToSearch();

    // Every failure of the preliminary stage reaches the caller as itself:
    // absorbing one would only end the run later, as a null reference and
    // with the wrong exit status.
    prelim.SetNumberOfThreads(m_ThreadCount);
    m_StageData = prelim.Run();

    TSearchMessages messages = prelim.GetStageMessages();
    // The caller's own subject information wins, then the local adapter's; the name of the
    // sequence source is the last resort.
    CRef<ITovinSeqInfoSrc> seqinfo_src = m_SubjectInfo;
    if (!seqinfo_src && m_LocalDb) {
        seqinfo_src.Reset(m_LocalDb->MakeSeqInfoSrc());
    } else if (!seqinfo_src) {
        const TovinSeqSrc* seqsrc = m_StageData.GetObject().m_SubjectSource.GetObject().GetPointer();
        const char* name = TovinSeqSrcGetName(seqsrc);
        // The name is all that CSeqDbSeqInfoSrc gets to find the database by, so a null or empty
        // one ends the run here.
        if (!name || !*name)
            VORN_THROW(CTovinException, eNotSupported,
                       "TovinSeqSrc does not provide a name, probably it is not a TOVIN database");
        seqinfo_src.Reset(new CSeqDbSeqInfoSrc(name, TovinSeqSrcGetIsProt(seqsrc)));
    }

    m_TracebackStage.Reset(
        new CTovinTracebackSearch(m_Factory, m_StageData, m_SearchOptions, seqinfo_src, messages));
    if (x_SubjectsAreSequences())
        m_TracebackStage->SetResultType(ePerQuerySubject);
    m_TracebackStage->SetNumberOfThreads(m_ThreadCount);
    CRef<CSearchResultSet> retval = m_TracebackStage->Run();
    retval.GetObject().SetFilteredQueryRegions(prelim.GetQueryMaskList());
    m_StageMessages = m_TracebackStage->GetSearchMessages();
    return retval;
}

// Builds the result for a search that cannot start: null alignments and placeholder statistics for
// each query, with the query's own messages and those of the preliminary stage, so that the caller
// still learns why.
CRef<CSearchResultSet> CLocalTovin::x_NothingToSearch(void)
{
    CRef<ILocalQueryData> query_data = m_Factory.GetObject().MakeLocalQueryData(&*m_SearchOptions);
    EResultType result_type = ePerQuery;
    size_t subjects = 0;
    if (x_SubjectsAreSequences()) {
        result_type = ePerQuerySubject;
        const ITovinSeqInfoSrc* seqinfo_src = m_LocalDb->MakeSeqInfoSrc();
        subjects = seqinfo_src ? seqinfo_src->Size() : 0;
    }

    CSearchResultSet::TQueryIdVector ids;
    CSearchResultSet::TSeqAlignVector aligns;
    TSearchMessages messages;
    CSearchResultSet::TAncillaryVector ancillary;
    // Makes a new object per call, so that no two entries share their statistics.
    auto no_statistics = [] {
        const std::pair<double, double> none(-1.0, -1.0);
        return CRef<CTovinAncillaryData>(new CTovinAncillaryData(none, none, none, 0, false));
    };
    for (size_t q = 0; q < query_data->GetNumQueries(); ++q) {
        CConstRef<CSeq_id> id(query_data->GetSeq_loc(q)->GetId());
        TQueryMessages query_messages;
        query_data->GetQueryMessages(q, query_messages);
        messages.push_back(query_messages);
        ids.push_back(id);
        aligns.push_back(CRef<CSeq_align_set>());
        ancillary.push_back(no_statistics());
        // Starts at 1 because the entry for the first subject was pushed above. Two queries and
        // three subjects give 2 * 3 = 6 entries; with a subject count of 0 or 1 each query keeps
        // its single entry. The four vectors must grow together, as they are matched by position.
        for (size_t s = 1; s < subjects; ++s) {
            messages.push_back(TQueryMessages());
            ids.push_back(id);
            aligns.push_back(CRef<CSeq_align_set>());
            ancillary.push_back(no_statistics());
        }
    }
    messages.Combine(m_PrelimStage->GetStageMessages());
    return CRef<CSearchResultSet>(new CSearchResultSet(ids, aligns, messages, ancillary, nullptr,
                                                       result_type, nullptr));
}

// Yields 0 both when nothing was kept and when there are no counts to read, for instance before
// Run.
Int4 CLocalTovin::GetNumExtensions(void)
{
    if (!m_StageData)
        return 0;
    const TovinDiagnostics* diagnostics =
        m_StageData->m_EngineDiagnostics.GetObject().GetPointer();
    if (!diagnostics || !diagnostics->ungapped_counts)
        return 0;
    return diagnostics->ungapped_counts->ungapped_kept;
}

// Returns a copy, separate from the diagnostics that m_StageData holds, or null if there are none.
TovinDiagnostics* CLocalTovin::GetDiagnostics(void)
{
    if (!m_StageData)
        return nullptr;
    const TovinDiagnostics* diagnostics =
        m_StageData->m_EngineDiagnostics.GetObject().GetPointer();
    return diagnostics ? Tovin_DiagnosticsCopy(diagnostics) : nullptr;
}

}  // namespace tovin
}  // namespace vorn
