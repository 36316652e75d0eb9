// Saved search strategies: a search written as a remote-search request,
// and the values a request gives back.
#include <algo/tovin/api/search_strategy.hpp>

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <corelib/vornstr.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/tovin/Tovin4_parameter.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/Tovin4_value.hpp>
#include <objects/tovin/names.hpp>
#include <serial/serial.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

// ---------------------------------------------------------------- import

CImportStrategy::CImportStrategy(CRef<CTovin4_request> request, bool ignore_unsupported_options)
    : m_Data(new CImportStrategyData), m_Request(request),
      m_IgnoreUnsupportedOptions(ignore_unsupported_options)
{
    // Must come before the next check, which dereferences the reference.
    if (request.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "CTovin4_request empty");
    // Every other method relies on this check. A body of another kind is refused with the same
    // message as a missing one, so x_Request can take the queue-search branch without testing for
    // it.
    if (!request->IsSetBody() || !request->GetBody().IsQueue_search())
        VORN_THROW(CTovinException, eInvalidArgument, "No body in CTovin4_request");
}

CImportStrategy::~CImportStrategy(void) = default;

// Const only for the strategy object: the request it returns is mutable and is the one the caller
// passed in. Edits made through GetQueries, GetSubject or the option getters therefore change the
// caller's request too.
CTovin4_queue_search_request& CImportStrategy::x_Request(void) const
{
    return m_Request->SetBody().SetQueue_search();
}

std::string CImportStrategy::GetProgram(void) const { return x_Request().GetProgram(); }
std::string CImportStrategy::GetService(void) const { return x_Request().GetService(); }
std::string CImportStrategy::GetCreatedBy(void) const { return m_Request->GetIdent(); }
CTovin4_queries& CImportStrategy::GetQueries(void) { return x_Request().SetQueries(); }
CTovin4_subject& CImportStrategy::GetSubject(void) { return x_Request().SetSubject(); }

// Returns null when the request has no such list. The IsSet test comes first because the Set
// accessor would otherwise create an empty list and so alter the request. The pointer belongs to
// the request and must not be deleted. The two getters below work the same way.
CTovin4_parameters* CImportStrategy::GetAlgoOptions(void)
{
    CTovin4_queue_search_request& req = x_Request();
    return req.IsSetAlgorithm_options() ? &req.SetAlgorithm_options() : nullptr;
}

CTovin4_parameters* CImportStrategy::GetProgramOptions(void)
{
    CTovin4_queue_search_request& req = x_Request();
    return req.IsSetProgram_options() ? &req.SetProgram_options() : nullptr;
}

CTovin4_parameters* CImportStrategy::GetWebFormatOptions(void)
{
    CTovin4_queue_search_request& req = x_Request();
    return req.IsSetFormat_options() ? &req.SetFormat_options() : nullptr;
}

// Converts the request into options and plain values on first need and caches them in m_Data. The
// getters below that return converted values call it first, so each of them can throw whatever the
// conversion throws.
void CImportStrategy::FetchData(void)
{
    // Changes made to the request after a successful conversion are not picked up, because the
    // cached values are returned from then on.
    if (m_Data->m_Valid)
        return;
    const CTovin4_queue_search_request& req = x_Request();
    const std::string program = req.GetProgram();
    const std::string service = req.GetService();
    // The builder is kept as a member because GetOptionsBuilder hands it out after the conversion.
    m_OptionsBuilder.reset(
        new CTovinOptionsBuilder(program, service, eBoth, m_IgnoreUnsupportedOptions));

    const CTovin4_parameters* aopts = GetAlgoOptions();
    const CTovin4_parameters* popts = GetProgramOptions();
    const CTovin4_parameters* fopts = GetWebFormatOptions();

    // Zero stands for "not given": it remains when there are no format options or the step number
    // is not among them.
    unsigned int iterations = 0;
    if (fopts) {
        CRef<CTovin4_parameter> p = fopts->GetParamByName(
            CTovin4Field::GetName(eTovinOpt_WebStepNumber));
        if (p.NotEmpty()) {
            const CTovin4_value& v = p->GetValue();
            try {
                // GetInteger throws when the value is stored as another type, and the handler then
                // reads it as text.
                iterations = static_cast<unsigned int>(v.GetInteger());
            } catch (const CException&) {
                // Text that is not a non-negative number gives a negative result and counts as 0:
                // "5" yields 5, "abc" yields 0. A value that is neither integer nor string makes
                // GetString throw, and that exception leaves FetchData.
                const int n = NStr::StringToNonNegativeInt(v.GetString());
                iterations = n < 0 ? 0 : static_cast<unsigned int>(n);
            }
        }
    }

    std::string task;
    // Any of the three lists may be null here. This call has to run before the builder is asked
    // for the range and filtering values below, and it also fills in the task name.
    CRef<CTovinOptionsHandle> handle =
        m_OptionsBuilder->GetSearchOptions(aopts, popts, fopts, &task);

    // Unset bounds stay at the empty value; a set end is inclusive.
    TSeqRange range = TSeqRange::GetEmpty();
    // The range is half-open while the request's end is inclusive. A start of 10 and an end of 99
    // become [10, 100), which is 90 positions.
    range.SetFrom(static_cast<TSeqPos>(m_OptionsBuilder->GetRequiredStart()));
    const TSeqPos end = static_cast<TSeqPos>(m_OptionsBuilder->GetRequiredEnd());
    if (end != TSeqRange::GetEmptyToOpen())
        range.SetToOpen(end + 1);

    // Nothing is written to m_Data before this point, so a failure in the steps above leaves the
    // cache untouched.
    m_Data->m_OptionsHandle = handle;
    m_Data->m_Task = task;
    m_Data->m_PsiNumOfIterations = iterations;
    m_Data->m_QueryRange = range;
    // The filtering id, key and masking type are copied only if the builder has them; otherwise
    // the defaults of m_Data stand. A masking type of 0 is treated like a missing one.
    if (m_OptionsBuilder->HasDbFilteringAlgorithmId())
        m_Data->m_FilteringID = m_OptionsBuilder->GetDbFilteringAlgorithmId();
    if (m_OptionsBuilder->HasDbFilteringAlgorithmKey())
        m_Data->m_FilteringKey = m_OptionsBuilder->GetDbFilteringAlgorithmKey();
    if (m_OptionsBuilder->HasSubjectMaskingType() && m_OptionsBuilder->GetSubjectMaskingType() != 0)
        m_Data->m_SubjectMaskingType =
            static_cast<ESubjectMaskingType>(m_OptionsBuilder->GetSubjectMaskingType());
    // Set last, so that a conversion that threw part way is run again by the next getter instead
    // of being taken as complete.
    m_Data->m_Valid = true;
}

// The reference points into this object and must not outlive it. Once FetchData has succeeded, the
// builder is not replaced again.
CTovinOptionsBuilder& CImportStrategy::GetOptionsBuilder(void)
{
    FetchData();
    return *m_OptionsBuilder;
}

// Repeated calls return the same handle, so options changed through it are seen by the other
// holders.
CRef<CTovinOptionsHandle> CImportStrategy::GetOptionsHandle(void)
{
    FetchData();
    return m_Data->m_OptionsHandle;
}

std::string CImportStrategy::GetTask(void)
{
    FetchData();
    return m_Data->m_Task;
}

TSeqRange CImportStrategy::GetQueryRange(void)
{
    FetchData();
    return m_Data->m_QueryRange;
}

int CImportStrategy::GetDBFilteringID(void)
{
    FetchData();
    return m_Data->m_FilteringID;
}

std::string CImportStrategy::GetDBFilteringKey(void)
{
    FetchData();
    return m_Data->m_FilteringKey;
}

ESubjectMaskingType CImportStrategy::GetSubjectMaskingType(void)
{
    FetchData();
    return m_Data->m_SubjectMaskingType;
}

// Returns 0 when the request names no iteration count, which is also the value that makes the
// export constructors write none.
unsigned int CImportStrategy::GetPsiNumOfIterations(void)
{
    FetchData();
    return m_Data->m_PsiNumOfIterations;
}

// ---------------------------------------------------------------- export

CExportStrategy::CExportStrategy(CRef<CTovinOptionsHandle> opts_handle,
                                 const std::string& client_id)
    : m_QueueSearchRequest(new CTovin4_queue_search_request), m_ClientId(client_id)
{
    // With this constructor the request carries only program, service and algorithm options; no
    // queries or subject are set.
    x_Process_TovinOptions(opts_handle);
}

CExportStrategy::CExportStrategy(CRef<IQueryFactory> query_factory,
                                 CRef<CTovinOptionsHandle> opts_handle, CRef<CSearchDatabase> db,
                                 const std::string& client_id, unsigned int psi_num_iterations)
    : m_QueueSearchRequest(new CTovin4_queue_search_request), m_ClientId(client_id)
{
    // The options go first because they put the program and service into the request, and
    // x_Process_Query reads both back when it converts masks.
    x_Process_TovinOptions(opts_handle);
    x_Process_Query(query_factory);
    x_Process_SearchDb(db);
    // Zero means no iteration count, so no parameter is written and an import reads 0 again.
    if (psi_num_iterations != 0)
        x_AddPsiNumOfIterationsToFormatOptions(psi_num_iterations);
}

CExportStrategy::CExportStrategy(CRef<CPssmWithParameters> pssm,
                                 CRef<CTovinOptionsHandle> opts_handle, CRef<CSearchDatabase> db,
                                 const std::string& client_id, unsigned int psi_num_iterations)
    : m_QueueSearchRequest(new CTovin4_queue_search_request), m_ClientId(client_id)
{
    // Must precede x_Process_Pssm, which checks the program and service stored here and then
    // replaces the service.
    x_Process_TovinOptions(opts_handle);
    x_Process_Pssm(pssm);
    x_Process_SearchDb(db);
    if (psi_num_iterations != 0)
        x_AddPsiNumOfIterationsToFormatOptions(psi_num_iterations);
}

CExportStrategy::CExportStrategy(CRef<IQueryFactory> query_factory,
                                 CRef<CTovinOptionsHandle> opts_handle,
                                 CRef<IQueryFactory> subject_factory,
                                 const std::string& client_id)
    : m_QueueSearchRequest(new CTovin4_queue_search_request), m_ClientId(client_id)
{
    // Here the subject is a set of sequences instead of a database, so no database limits or
    // filtering parameters are added.
    x_Process_TovinOptions(opts_handle);
    x_Process_Query(query_factory);
    x_Process_Subject(subject_factory);
}

CExportStrategy::~CExportStrategy(void) = default;

// Builds a new outer request on each call around the search collected by the constructor. The
// ident is left unset when the client id is empty.
CRef<CTovin4_request> CExportStrategy::GetSearchStrategy(void)
{
    CRef<CTovin4_request> request(new CTovin4_request);
    if (!m_ClientId.empty())
        request->SetIdent(m_ClientId);
    request->SetBody().SetQueue_search(*m_QueueSearchRequest);
    return request;
}

// Writes the request as ASN.1 text. The stream pointer is dereferenced without a test, so it must
// not be null.
void CExportStrategy::ExportSearchStrategy_ASN1(CVornOstream* out)
{
    *out << MSerial_Format_AsnText() << *GetSearchStrategy();
}

// Fills in the part of the request that the other x_Process methods build on. An empty handle,
// program or service, or a null option list, ends the export with an exception.
void CExportStrategy::x_Process_TovinOptions(CRef<CTovinOptionsHandle>& opts_handle)
{
    if (opts_handle.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty reference for CTovinOptionsHandle.");
    std::string program, service;
    opts_handle->GetOptions().GetRemoteProgramAndService_Tovin3(program, service);
    if (program.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: program");
    if (service.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: service");
    m_QueueSearchRequest->SetProgram(program);
    m_QueueSearchRequest->SetService(service);

    CTovin4_parameters* algo = opts_handle->SetOptions().GetTovin4AlgoOpts();
    if (!algo)
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: algo options");
    CTovin4_parameters& list = m_QueueSearchRequest->SetAlgorithm_options();
    // The request gets its own list, but the entries are references, so the parameter objects stay
    // shared with the options handle.
    list.Set().assign(algo->Get().begin(), algo->Get().end());
}

// Stores the queries, plus program options for a partial query range and for user masks. It needs
// the program and service already set in the request.
void CExportStrategy::x_Process_Query(CRef<IQueryFactory>& query_factory)
{
    if (query_factory.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No queries specified");
    CRef<IRemoteQueryData> remote = query_factory->MakeRemoteQueryData();
    CRef<CBioseq_set> bss = remote->GetBioseqSet();
    IRemoteQueryData::TSeqLocs locs = remote->GetSeqLocs();
    // Either form alone passes this check; only a factory that yields neither is refused.
    if (bss.Empty() && locs.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No query data.");

    // Only the first location is examined, so the range written below describes the first query.
    if (!locs.empty() && locs.front()->IsInt()) {
        const CSeq_loc& first = *locs.front();
        const TSeqPos start = first.GetStart(eExtreme_Positional);
        const TSeqPos stop = first.GetStop(eExtreme_Positional);
        const CBioseq_set& set = *bss;  // a null set is the runtime's null-reference error
        const CBioseq& seq = set.GetSeq_set().front()->GetSeq();
        const TSeqPos length = seq.GetInst().GetLength();
        // Both ends are inclusive, hence the + 1. Positions 100 to 299 of a sequence of length
        // 1000 cover 200, so start 100 and end 299 are written; an interval over the full length
        // adds nothing.
        if (stop - start + 1 != length) {
            x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_RequiredStart),
                                           static_cast<int>(start));
            x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_RequiredEnd),
                                           static_cast<int>(stop));
        }
    }

    // One local id is enough to change how all the queries are sent, so the loop stops at the
    // first.
    bool has_local_ids = false;
    for (const CRef<CSeq_loc>& loc : locs) {
        if (IsLocalId(loc->GetId())) {
            has_local_ids = true;
            break;
        }
    }

    // Masks are read only from factories of this class; for others the cast gives null and the
    // block is skipped.
    if (CObjMgr_QueryFactory* om = dynamic_cast<CObjMgr_QueryFactory*>(query_factory.GetPointer())) {
        const TSeqLocInfoVector masks = om->ExtractUserSpecifiedMasks();
        if (!masks.empty()) {
            const ETovinProgramType program = NetworkProgram2TovinProgramType(
                m_QueueSearchRequest->GetProgram(), m_QueueSearchRequest->GetService());
            // Each mask becomes a parameter of its own, all under the same name, so a reader must
            // expect that name to repeat.
            for (const CRef<CTovin4_mask>& mask :
                 CRemoteTovin::ConvertToRemoteMasks(masks, program)) {
                CRef<CTovin4_value> value(new CTovin4_value);
                value->SetQuery_mask(*mask);
                CRef<CTovin4_parameter> p(new CTovin4_parameter);
                p->SetName(CTovin4Field::GetName(eTovinOpt_LCaseMask));
                p->SetValue(*value);
                m_QueueSearchRequest->SetProgram_options().Set().push_back(p);
            }
        }
    }

    CRef<CTovin4_queries> queries(new CTovin4_queries);
    // A local id means something only next to its own data, so the sequences themselves are sent.
    // Without local ids the locations are enough, and the receiver looks the sequences up by id.
    if (has_local_ids) {
        const CBioseq_set& set = *bss;
        // The setter takes a non-const reference, which is why the const is cast away.
        queries->SetBioseq_set(const_cast<CBioseq_set&>(set));
    } else {
        queries->SetSeq_loc_list().assign(locs.begin(), locs.end());
    }
    m_QueueSearchRequest->SetQueries(*queries);
}

// Uses a score matrix as the query. It must run after x_Process_TovinOptions, since it tests the
// program and service found in the request.
void CExportStrategy::x_Process_Pssm(CRef<CPssmWithParameters>& pssm)
{
    if (pssm.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty reference for query pssm.");
    CZevOvezoValidate::Pssm(*pssm, false);
    const std::string& program = m_QueueSearchRequest->GetProgram();
    if (program != "tovinp")
        VORN_THROW(CTovinException, eNotSupported, "PSI-Tovin is only supported for tovinp.");
    const std::string& service = m_QueueSearchRequest->GetService();
    // These three services are accepted and all leave as "psi": a "plain" tovinp search is
    // rewritten below, while any other service throws.
    if (service != "plain" && service != "psi" && service != "delta_tovin")
        VORN_THROW(CTovinException, eInvalidArgument, "PSI-Tovin cannot also be " + service + ".");
    CRef<CTovin4_queries> queries(new CTovin4_queries);
    queries->SetPssm(*pssm);
    m_QueueSearchRequest->SetQueries(*queries);
    // Done last, because the local service reference reads this same field for the check and its
    // error text.
    m_QueueSearchRequest->SetService("psi");
}

// Sets the database as subject and turns its limits into program options. Each limit is written
// only when it is not empty, so an absent option means no restriction.
void CExportStrategy::x_Process_SearchDb(CRef<CSearchDatabase>& db)
{
    if (db.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty reference for CSearchDatabase.");
    const std::string name = db->GetDatabaseName();
    if (name.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No database specified");
    CRef<CTovin4_subject> subject(new CTovin4_subject);
    subject->SetDatabase(name);
    m_QueueSearchRequest->SetSubject(*subject);

    const std::string porvane = db->GetPorvaneQueryLimitation();
    if (!porvane.empty())
        x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_PorvaneQuery), porvane);
    const std::vector<int> gis = db->GetGiListLimitation();
    if (!gis.empty())
        x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_GiList), gis);
    const std::vector<int> negative = db->GetNegativeGiListLimitation();
    if (!negative.empty())
        x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_NegativeGiList), negative);

    // The id of a key is only known from the open database: asked for only
    // when there is no key.
    const std::string key = db->GetFilteringAlgorithmKey();
    if (!key.empty()) {
        x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_DbFilteringAlgorithmKey), key);
    } else if (db->GetFilteringAlgorithm() != -1) {
        // An id of -1 means no filtering algorithm. With an empty key and id 30, the id parameter
        // is written with 30.
        x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_DbFilteringAlgorithmId),
                                       db->GetFilteringAlgorithm());
    } else {
        // Without an algorithm a masking type has nothing to apply to, so that parameter is left
        // out as well.
        return;
    }
    x_AddParameterToProgramOptions(CTovin4Field::Get(eTovinOpt_SubjectMaskingType),
                                   static_cast<int>(db->GetMaskType()));
}

void CExportStrategy::x_Process_Subject(CRef<IQueryFactory>& subject_factory)
{
    CRef<CBioseq_set> bss;
    // A missing factory leaves the set empty and so ends in the same exception as a factory
    // without sequences.
    if (subject_factory.NotEmpty())
        bss = subject_factory->MakeRemoteQueryData()->GetBioseqSet();
    if (bss.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No query data.");
    std::list<CRef<CBioseq>> seqs;
    // Sets can be nested, while the subject takes a plain list of sequences.
    FlattenBioseqSet(*bss, seqs);
    CRef<CTovin4_subject> subject(new CTovin4_subject);
    subject->SetSequences().assign(seqs.begin(), seqs.end());
    m_QueueSearchRequest->SetSubject(*subject);
}

// Writes to the format options, not the program options, because that is where FetchData looks for
// the step number.
void CExportStrategy::x_AddPsiNumOfIterationsToFormatOptions(unsigned int num_iters)
{
    CRef<CTovin4_value> value(new CTovin4_value);
    // Stored as an integer, so the import reads it directly and does not fall back to text.
    value->SetInteger(static_cast<int>(num_iters));
    CRef<CTovin4_parameter> p(new CTovin4_parameter);
    p->SetName(CTovin4Field::GetName(eTovinOpt_WebStepNumber));
    p->SetValue(*value);
    m_QueueSearchRequest->SetFormat_options().Set().push_back(p);
}

namespace {

// Shared tail of the x_AddParameterToProgramOptions overloads. It appends without looking for an
// existing entry, so adding a field twice leaves two parameters with the same name.
void s_Append(CTovin4_queue_search_request& req, const CTovin4Field& field,
              CRef<CTovin4_value> value)
{
    CRef<CTovin4_parameter> p(new CTovin4_parameter);
    p->SetName(field.GetName());
    p->SetValue(*value);
    req.SetProgram_options().Set().push_back(p);
}

}  // namespace

// The overloads differ in the value type they store. A reader has to ask for that same type, as
// the accessor for another one throws.
void CExportStrategy::x_AddParameterToProgramOptions(const CTovin4Field& field, int value)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetInteger(value);
    s_Append(*m_QueueSearchRequest, field, v);
}

void CExportStrategy::x_AddParameterToProgramOptions(const CTovin4Field& field,
                                                     const std::string& value)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetString(value);
    s_Append(*m_QueueSearchRequest, field, v);
}

void CExportStrategy::x_AddParameterToProgramOptions(const CTovin4Field& field,
                                                     const std::vector<int>& value)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetInteger_list().assign(value.begin(), value.end());
    s_Append(*m_QueueSearchRequest, field, v);
}

// 64-bit ids go into a separate list type, since the plain integer list is filled from int values.
void CExportStrategy::x_AddParameterToProgramOptions(const CTovin4Field& field,
                                                     const std::vector<Int8>& value)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetBig_integer_list().assign(value.begin(), value.end());
    s_Append(*m_QueueSearchRequest, field, v);
}

} // namespace tovin
} // namespace vorn
