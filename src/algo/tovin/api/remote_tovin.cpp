// The remote search client: request building, submission and polling;
// requests read from streams, remote program types, frames and masks.
#include <algo/tovin/api/remote_tovin.hpp>

#include "remote_results_file.hpp"

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/remote_tovin_exception.hpp>
#include <algo/tovin/api/search_strategy.hpp>
#include <algo/tovin/api/tovin_options_builder.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <connect/vorn_conn_stream.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/tovin/Tovin4Client.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_error_code_.hpp>
#include <objects/tovin/Tovin4_get_request_info_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_ka_block.hpp>
#include <objects/tovin/Tovin4_phi_alignments.hpp>
#include <objects/tovin/Tovin4_get_search_info_reply.hpp>
#include <objects/tovin/Tovin4_get_search_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_request.hpp>
#include <objects/tovin/Tovin4_parameter.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_result_types_.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/Tovin4_value.hpp>
#include <objects/tovin/names.hpp>
#include <serial/serial.hpp>
#include <util/util_exception.hpp>

#include <cstdlib>
#include <iostream>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/tovin/Tovin4_get_search_strategy_reply.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objistrxml.hpp>
#include <serial/objostr.hpp>
#include <util/format_guess.hpp>

#include <memory>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// The environment's reader clashes with the connection layer's switch
// values, so the process environment is read directly.
std::string s_Env(const char* name)
{
    // An unset variable and an empty one look the same to the callers, which test for an empty
    // string.
    const char* value = getenv(name);
    return value ? value : "";
}

// Servers that take requests by HTTP POST.
const TSERV_Type kHttpPostServer = 8;

// An unfinished search is reported through the reply's error list. One entry with the pending code
// is enough, whatever else the list holds. x_SearchErrors passes over the same code, so a pending
// search does not turn into a failed one.
bool s_SearchPending(const CTovin4_reply& reply)
{
    if (reply.IsSetErrors()) {
        for (const CRef<CTovin4_error>& err : reply.GetErrors()) {
            if (err->GetCode() == eTovin4_error_code_search_pending)
                return true;
        }
    }
    return false;
}

CRef<CTovin4_mask> s_MakeMask(const CPacked_seqint& ints, ETovinProgramType program)
{
    // Intervals and their ids are copied, so the mask shares no objects with `ints` and a later
    // change to one does not reach the other.
    CRef<CTovin4_mask> mask(new CTovin4_mask);
    CRef<CSeq_loc> loc(new CSeq_loc);
    for (const CRef<CSeq_interval>& itv : ints.Get()) {
        CRef<CSeq_interval> copy(new CSeq_interval);
        CRef<CSeq_id> id(new CSeq_id);
        id->Assign(itv->GetId());
        copy->SetId(*id);
        copy->SetFrom(itv->GetFrom());
        copy->SetTo(itv->GetTo());
        loc->SetPacked_int().Set().push_back(copy);
    }
    // Without an interval nothing above has selected the location's kind; this call makes it an
    // empty packed interval rather than an unset location.
    if (ints.Get().empty())
        loc->SetPacked_int();
    mask->SetLocations().push_back(loc);
    // Nucleotide and translated queries start out as plus1, others as notset. For translated
    // programs ConvertToRemoteMasks then overwrites this with the frame of the regions.
    const bool nucl = Tovin_QueryIsNucleotide(program) || Tovin_QueryIsTranslated(program);
    mask->SetFrame(nucl ? eTovin4_frame_type_plus1 : eTovin4_frame_type_notset);
    return mask;
}

/// Reads `obj` in the guessed format; false for a format that is none of
/// the three a request travels in.
bool s_ReadGuessed(CVornIstream& in, CSerialObject& obj)
{
    // ExtractTovin4Request may call this twice on one stream, so the flags and position left by a
    // failed first parse are reset here. They are reset again after the guess, which reads from
    // the stream itself. The input must therefore be seekable.
    in.clear();
    in.seekg(0);
    const CFormatGuess::EFormat fmt = CFormatGuess::Format(in);
    in.clear();
    in.seekg(0);
    if (fmt == CFormatGuess::eXml) {
        std::unique_ptr<CObjectIStreamXml> xml(new CObjectIStreamXml(in, eNoOwnership));
        xml->SetEnforcedStdXml(true);
        xml->Read(&obj, obj.GetThisTypeInfo());
        return true;
    }
    if (fmt == CFormatGuess::eTextAsn || fmt == CFormatGuess::eBinaryAsn) {
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(
            fmt == CFormatGuess::eTextAsn ? eSerial_AsnText : eSerial_AsnBinary, in, false));
        is->Read(&obj, obj.GetThisTypeInfo());
        return true;
    }
    return false;
}

}  // namespace

// Builds the network form of the masks, with no entry for a query that has no regions. For a
// translated program a query yields one mask per run of neighbouring regions in the same frame:
// frames 1, 1, -1 give a plus1 mask with two intervals and a minus1 mask with one. Other programs
// get one mask per query, whatever the frames say.
CRemoteTovin::TTovin4Masks
CRemoteTovin::ConvertToRemoteMasks(const TSeqLocInfoVector& masks, ETovinProgramType program,
                                   std::vector<std::string>* /*warnings*/)
{
    TTovin4Masks out;
    const bool translated = Tovin_QueryIsTranslated(program) != 0;
    for (const TMaskedQueryRegions& query : masks) {
        if (query.empty())
            continue;
        // The list is not empty here, so front() is valid; its frame opens the first run.
        int frame = query.front()->GetFrame();
        CRef<CPacked_seqint> ints(new CPacked_seqint);
        for (const CRef<CSeqLocInfo>& region : query) {
            // A change of frame closes the current run before the region is added to a new one.
            // Runs are not merged later, so frames 1, -1, 1 give three masks.
            if (translated && region->GetFrame() != frame) {
                CRef<CTovin4_mask> mask = s_MakeMask(*ints, program);
                mask->SetFrame(FrameNumber2NetworkFrame(frame, program));
                out.push_back(mask);
                frame = region->GetFrame();
                ints.Reset(new CPacked_seqint);
            }
            const CSeq_interval& itv = region->GetInterval();
            CRef<CSeq_interval> add(new CSeq_interval);
            CRef<CSeq_id> id(new CSeq_id);
            id->Assign(itv.GetId());
            add->SetId(*id);
            add->SetFrom(itv.GetFrom());
            add->SetTo(itv.GetTo());
            ints->Set().push_back(add);
        }
        // The last run has no following region to close it, so it is written out after the loop.
        // It holds at least one interval, as the query is not empty.
        CRef<CTovin4_mask> mask = s_MakeMask(*ints, program);
        if (translated)
            mask->SetFrame(FrameNumber2NetworkFrame(frame, program));
        out.push_back(mask);
    }
    return out;
}

// Accepts either a search strategy reply or a bare request, trying the reply first. A parse
// exception from the first attempt is swallowed and the stream is read again from the start; one
// from the second attempt reaches the caller. A format outside XML and the two ASN.1 forms fails
// both attempts and ends in the eInvalidData exception.
CRef<CTovin4_request> ExtractTovin4Request(CVornIstream& in)
{
    CRef<CTovin4_get_search_strategy_reply> reply(new CTovin4_get_search_strategy_reply);
    try {
        if (s_ReadGuessed(in, *reply))
            return CRef<CTovin4_request>(reply.GetPointer());
    } catch (const CException&) {
        // Not a reply: read as a plain request below.
    }
    CRef<CTovin4_request> request(new CTovin4_request);
    if (!s_ReadGuessed(in, *request))
        VORN_THROW(CSerialException, eInvalidData, "Unrecognized input format ");
    return request;
}

// Walks nested sets depth first and appends to `out` without clearing it, so sequences keep the
// order they have in the set. The list refers to the set's own sequences, not to copies: a change
// made through `out` changes the set.
void FlattenBioseqSet(const CBioseq_set& bss, std::list<CRef<CBioseq>>& out)
{
    if (!bss.IsSetSeq_set())
        return;
    for (const CRef<CSeq_entry>& entry : bss.GetSeq_set()) {
        if (entry->IsSeq())
            out.push_back(CRef<CBioseq>(const_cast<CBioseq*>(&entry->GetSeq())));
        else if (entry->IsSet())
            FlattenBioseqSet(entry->GetSet(), out);
    }
}

// The program name gives the type and the service may then override it. With "rpstovin", "tovinp"
// becomes eProgRpsTovin, while "ttovinn" and "tovinx" both become eProgRpsTtovinn. The service
// "psi" gives eProgZevOvezo whatever the program is. A name that is not recognised, with no
// override, ends as eProgUndefined.
ETovinProgramType NetworkProgram2TovinProgramType(const std::string& program,
                                                  const std::string& service)
{
    ETovinProgramType type = eProgUndefined;
    if (TovinProgram2Number(program.c_str(), &type) != 0)
        type = eProgUndefined;
    if (service == "rpstovin") {
        if (program == "tovinp")
            type = eProgRpsTovin;
        else if (program == "ttovinn" || program == "tovinx")
            type = eProgRpsTtovinn;
    }
    if (service == "psi")
        type = eProgZevOvezo;
    return type;
}

// Frames exist on the network only for translated queries; other programs, and numbers outside 1
// to 3 and -1 to -3, give notset. NetworkFrame2FrameNumber is the inverse, with 0 in the place of
// notset.
ETovin4_frame_type FrameNumber2NetworkFrame(int frame, ETovinProgramType program)
{
    if (!Tovin_QueryIsTranslated(program))
        return eTovin4_frame_type_notset;
    switch (frame) {
    case 1:  return eTovin4_frame_type_plus1;
    case 2:  return eTovin4_frame_type_plus2;
    case 3:  return eTovin4_frame_type_plus3;
    case -1: return eTovin4_frame_type_minus1;
    case -2: return eTovin4_frame_type_minus2;
    case -3: return eTovin4_frame_type_minus3;
    default: return eTovin4_frame_type_notset;
    }
}

int NetworkFrame2FrameNumber(ETovin4_frame_type frame, ETovinProgramType program)
{
    if (!Tovin_QueryIsTranslated(program))
        return 0;
    switch (frame) {
    case eTovin4_frame_type_plus1:  return 1;
    case eTovin4_frame_type_plus2:  return 2;
    case eTovin4_frame_type_plus3:  return 3;
    case eTovin4_frame_type_minus1: return -1;
    case eTovin4_frame_type_minus2: return -2;
    case eTovin4_frame_type_minus3: return -3;
    default:                        return 0;
    }
}

// ---------------------------------------------------------------- client

CRemoteTovin::CRemoteTovin(CTovinOptionsHandle* options)
{
    x_Init(options);
    x_InitDiskCache();
}

CRemoteTovin::CRemoteTovin(const std::string& rid)
{
    x_Init(rid);
    x_InitDiskCache();
}

CRemoteTovin::CRemoteTovin(CVornIstream& in)
{
    // Only opens the stream; an archive is read by LoadFromArchive, which has to be called before
    // queries or results can be asked for.
    x_Init(in);
    x_InitDiskCache();
}

CRemoteTovin::CRemoteTovin(CRef<IQueryFactory> queries, CRef<CTovinOptionsHandle> options,
                           const CSearchDatabase& db)
{
    // The order matters: x_Init creates the queue request and records program and service, and
    // x_InitQueries then writes the queries and their range into that request.
    x_Init(options, db);
    x_InitQueries(queries);
    x_InitDiskCache();
}

CRemoteTovin::CRemoteTovin(CRef<IQueryFactory> queries, CRef<CTovinOptionsHandle> options,
                           CRef<IQueryFactory> subjects)
{
    // With subject sequences in place of a database, SetSubjectSequences clears the subject flag
    // that SetDatabase would otherwise clear.
    x_Init(&*options);
    x_InitQueries(queries);
    SetSubjectSequences(subjects);
    x_InitDiskCache();
}

CRemoteTovin::CRemoteTovin(CRef<CPssmWithParameters> pssm, CRef<CTovinOptionsHandle> options,
                           const CSearchDatabase& db)
{
    if (pssm.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No PSSM specified");
    // x_Init has to run before SetQueries, which reads the program and service from the request to
    // decide whether a PSSM is allowed.
    x_Init(options, db);
    SetQueries(pssm);
    x_InitDiskCache();
}

CRemoteTovin::~CRemoteTovin(void) = default;

// Starts a new search: it makes an empty queue request, names program and service in it and resets
// the polling state. Those two flags are dropped from m_NeedConfig; the rest stay until the
// setters for queries and subject clear them, and x_CheckConfig throws while one is left.
void CRemoteTovin::x_Init(CTovinOptionsHandle* options, const std::string& program,
                          const std::string& service)
{
    if (!options)
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: options handle");
    if (program.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: program");
    if (service.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: service");

    m_OptionsHandle.Reset(options);
    m_NoResponseRetries = 5;
    m_Pending = false;
    m_Verbose = eSilent;
    m_NeedConfig = fConfigAll;
    m_QueryMasks.clear();
    m_ReadFile = false;
    m_DbFilteringAlgorithmId = -1;
    m_DbFilteringAlgorithmKey.clear();

    m_QueueSearchRequest.Reset(new CTovin4_queue_search_request);
    m_Program = program;
    m_QueueSearchRequest->SetProgram(program);
    m_Service = service;
    m_QueueSearchRequest->SetService(service);
    m_NeedConfig &= ~(fConfigProgram | fConfigService);

    // x_SetAlgoOpts later reads this list through the pointer without a check of its own, so a
    // handle that has none is refused here.
    if (!options->SetOptions().GetTovin4AlgoOpts())
        VORN_THROW(CTovinException, eInvalidArgument, "CRemoteTovin: No remote API options.");
    m_ClientId.clear();
}

void CRemoteTovin::x_Init(CTovinOptionsHandle* options)
{
    if (!options)
        VORN_THROW(CTovinException, eInvalidArgument, "NULL argument specified: options handle");
    std::string program, service;
    options->GetOptions().GetRemoteProgramAndService_Tovin3(program, service);
    x_Init(options, program, service);
}

// Applies the database and its limits on top of the plain option setup. x_Init comes first because
// SetDatabase derives the residue type from the program and service it stores. An empty Porvane
// query, an empty filtering key and a filtering id of -1 are ignored by their setters, so they are
// passed on without a test.
void CRemoteTovin::x_Init(CRef<CTovinOptionsHandle> options, const CSearchDatabase& db)
{
    if (options.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No options specified");
    if (db.GetDatabaseName().empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No database specified");
    x_Init(&*options);
    SetDatabase(db.GetDatabaseName());
    const std::string porvane = db.GetPorvaneQueryLimitation();
    SetPorvaneQuery(porvane.c_str());
    const std::vector<int> gis = db.GetGiListLimitation();
    // SetGIList throws for a list that is not empty, so a database limited this way makes the
    // constructor fail.
    if (!gis.empty())
        SetGIList(std::list<int>(gis.begin(), gis.end()));
    const std::vector<int> negative = db.GetNegativeGiListLimitation();
    if (!negative.empty())
        SetNegativeGIList(std::list<int>(negative.begin(), negative.end()));
    SetDbFilteringAlgorithmKey(db.GetFilteringAlgorithmKey(), eSoftSubjectMasking);
    SetDbFilteringAlgorithmId(db.GetFilteringAlgorithm(), eSoftSubjectMasking);
}

// Attaches to a search that has been submitted before. m_Pending starts true, so x_GetState says
// ePending and the first check asks the server. m_NeedConfig is 0 because there is nothing left to
// configure, which lets x_SendRequest through. No queue request is made;
// x_GetTovin4SearchRequestBody reports its absence as an error.
void CRemoteTovin::x_Init(const std::string& rid)
{
    if (rid.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty RID string specified");
    m_RID = rid;
    m_NoResponseRetries = 5;
    m_Pending = true;
    m_Verbose = eSilent;
    m_NeedConfig = 0;
    m_QueryMasks.clear();
    m_ReadFile = false;
    m_DbFilteringAlgorithmId = -1;
    m_DbFilteringAlgorithmKey.clear();
}

void CRemoteTovin::x_Init(CVornIstream& in)
{
    const CFormatGuess::EFormat fmt = CFormatGuess::Format(in);
    ESerialDataFormat serial;
    if (fmt == CFormatGuess::eBinaryAsn)
        serial = eSerial_AsnBinary;
    else if (fmt == CFormatGuess::eXml)
        serial = eSerial_Xml;
    else if (fmt == CFormatGuess::eTextAsn)
        serial = eSerial_AsnText;
    else
        VORN_THROW(CTovinException, eInvalidArgument,
                   "TOVIN archive must be one of text ASN.1, binary ASN.1 or XML.");
    // The object stream keeps reading from `in` in later LoadFromArchive calls, so the caller's
    // stream must outlive them.
    m_ObjectStream.reset(CObjectIStream::Open(serial, in, false));
    m_ReadFile = true;
    m_NoResponseRetries = 5;
    m_Verbose = eSilent;
    m_DbFilteringAlgorithmId = -1;
    m_DbFilteringAlgorithmKey.clear();
}

// The cache is on only when the variable reads "ON" in any letter case; "1" or "yes" leave it off.
// The choice is not final: x_GetSearchResultsHTTP switches it off after the first failure of the
// file.
void CRemoteTovin::x_InitDiskCache(void)
{
    m_UseDiskCache = false;
    const std::string value = s_Env("TOVIN4_DISK_CACHE");
    if (!value.empty() && NStr::EqualNocase(value, "ON")) {
        m_UseDiskCache = true;
        LOG_POST(Info << "CRemoteTovin: DISK CACHE IS ON");
    }
}

// Derives the state from the errors, the RID and the pending flag rather than storing it. Errors
// come first, so a search with an RID that has collected an error is eFailed even while m_Pending
// is still set. Without errors, an RID tells a submitted search from one not yet sent.
CRemoteTovin::EState CRemoteTovin::x_GetState(void)
{
    if (!m_Errors.empty())
        return eFailed;
    if (!m_RID.empty())
        return m_Pending ? ePending : eDone;
    return eNotSubmitted;
}

// Each setter clears its own bit in m_NeedConfig, so what is left names the missing parts. They
// are gathered into one message, so a caller sees several omissions at once.
void CRemoteTovin::x_CheckConfig(void)
{
    if (m_NeedConfig == 0)
        return;
    std::string msg = "Configuration required:";
    if (m_NeedConfig & fConfigProgram) msg += " <program>";
    if (m_NeedConfig & fConfigService) msg += " <service>";
    if (m_NeedConfig & fConfigQueries) msg += " <queries>";
    if (m_NeedConfig & fConfigSubject) msg += " <subject>";
    VORN_THROW(CRemoteTovinException, eIncompleteConfig, msg);
}

// ------------------------------------------------------- request building

void CRemoteTovin::x_InitQueries(CRef<IQueryFactory> queries)
{
    if (queries.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No queries specified");
    // The factory may supply the queries as sequences, as locations or as both; at least one form
    // is needed. Which one is sent is decided further down by the ids.
    CRef<IRemoteQueryData> remote = queries->MakeRemoteQueryData();
    CRef<CBioseq_set> bss = remote->GetBioseqSet();
    IRemoteQueryData::TSeqLocs locs = remote->GetSeqLocs();
    if (bss.Empty() && locs.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No query data.");

    // Only the first query may be a part of its sequence.
    if (!locs.empty() && locs.front()->IsInt()) {
        const CSeq_interval& itv = locs.front()->GetInt();
        const CBioseq& seq = (*bss).GetSeq_set().front()->GetSeq();
        const TSeqPos length = seq.GetInst().GetLength();
        // GetTo is inclusive, hence the + 1. For a sequence of length 100, the interval 0 to 99
        // covers it and adds nothing, while 10 to 59 has length 50 and sends 10 as the required
        // start and 59 as the required end.
        if (itv.GetTo() - itv.GetFrom() + 1 != length) {
            const int start = static_cast<int>(itv.GetFrom());
            const int stop = static_cast<int>(itv.GetTo());
            x_SetOneParam(CTovin4Field::Get(eTovinOpt_RequiredStart), &start);
            x_SetOneParam(CTovin4Field::Get(eTovinOpt_RequiredEnd), &stop);
        }
    }

    // The service knows database ids only: a local one sends the sequences.
    bool has_local_ids = false;
    // One local id is enough to send sequence data for the whole set, as the queries travel either
    // as locations or as sequences and not as a mixture.
    for (const CRef<CSeq_loc>& loc : locs) {
        if (IsLocalId(loc->GetId())) {
            has_local_ids = true;
            break;
        }
    }

    TSeqLocInfoVector masks;
    x_ExtractUserSpecifiedMasks(queries, masks);
    if (has_local_ids)
        SetQueries(bss, masks);
    else
        SetQueries(locs, masks);
}

// Only an object manager factory carries user masks. For another kind the cast gives null and the
// list stays empty, which x_SetMaskingLocationsForQueries takes as no masks.
void CRemoteTovin::x_ExtractUserSpecifiedMasks(CRef<IQueryFactory> query_factory,
                                               TSeqLocInfoVector& masks)
{
    masks.clear();
    if (CObjMgr_QueryFactory* om = dynamic_cast<CObjMgr_QueryFactory*>(query_factory.GetPointer()))
        masks = om->ExtractUserSpecifiedMasks();
}

// Puts the queries into the queue request and also keeps them in m_Queries, so that GetQueries
// answers without going to the server. Calling it again replaces the earlier queries.
void CRemoteTovin::SetQueries(CRef<CBioseq_set> bioseqs)
{
    if (bioseqs.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty reference for query.");
    CRef<CTovin4_queries> queries(new CTovin4_queries);
    queries->SetBioseq_set(*bioseqs);
    m_Queries = queries;
    m_QueueSearchRequest->SetQueries(*queries);
    m_NeedConfig &= ~fConfigQueries;
}

void CRemoteTovin::SetQueries(CRef<CBioseq_set> bioseqs, const TSeqLocInfoVector& masks)
{
    // The queries have to go in first, because the number of masks is checked against the queries
    // in the request.
    SetQueries(bioseqs);
    x_SetMaskingLocationsForQueries(masks);
}

void CRemoteTovin::SetQueries(std::list<CRef<CSeq_loc>>& seqlocs)
{
    if (seqlocs.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty list for query.");
    CRef<CTovin4_queries> queries(new CTovin4_queries);
    // The list is copied but its elements are references, so the request shares the location
    // objects with the caller.
    queries->SetSeq_loc_list().assign(seqlocs.begin(), seqlocs.end());
    m_Queries = queries;
    m_QueueSearchRequest->SetQueries(*queries);
    m_NeedConfig &= ~fConfigQueries;
}

void CRemoteTovin::SetQueries(std::list<CRef<CSeq_loc>>& seqlocs, const TSeqLocInfoVector& masks)
{
    SetQueries(seqlocs);
    x_SetMaskingLocationsForQueries(masks);
}

// Makes a PSSM the query of a "tovinp" search. The matrix is validated first, then the program and
// service are checked, so a refused call leaves the request as it was. The service "plain" or
// "psi" ends as "psi", while "delta_tovin" is kept.
void CRemoteTovin::SetQueries(CRef<CPssmWithParameters> pssm)
{
    if (pssm.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty reference for query pssm.");
    CZevOvezoValidate::Pssm(*pssm, false);
    if (m_QueueSearchRequest->GetProgram() != "tovinp")
        VORN_THROW(CTovinException, eNotSupported, "PSI-Tovin is only supported for tovinp.");
    const std::string service = m_QueueSearchRequest->GetService();
    if (service.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Internal error: service is not set.");
    if (service != "plain" && service != "psi" && service != "delta_tovin")
        VORN_THROW(CTovinException, eInvalidArgument, "PSI-Tovin cannot also be " + service + ".");
    CRef<CTovin4_queries> queries(new CTovin4_queries);
    queries->SetPssm(*pssm);
    m_QueueSearchRequest->SetQueries(*queries);
    m_NeedConfig &= ~fConfigQueries;
    if (service != "delta_tovin")
        m_QueueSearchRequest->SetService("psi");
}

void CRemoteTovin::SetQueryMasks(const TSeqLocInfoVector& masks)
{
    if (!m_QueueSearchRequest->IsSetQueries())
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Queries must be set before setting the masks.");
    x_SetMaskingLocationsForQueries(masks);
}

void CRemoteTovin::x_SetMaskingLocationsForQueries(const TSeqLocInfoVector& masks)
{
    // An empty list means that there is nothing to mask and is not a mismatch; masks set earlier
    // stay in place.
    if (masks.empty())
        return;
    // The masks are matched to the queries by position, so there must be one entry per query. With
    // three queries of which one is masked, the list still has three entries, two of them empty.
    const size_t num_queries = m_QueueSearchRequest->GetQueries().GetNumQueries();
    if (masks.size() != num_queries)
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Mismatched number of queries (" + NStr::SizetToString(num_queries) +
                   ") and masking locations (" + NStr::SizetToString(masks.size()) + ")");
    m_QueryMasks = masks;
}

void CRemoteTovin::x_QueryMaskingLocationsToNetwork(void)
{
    if (m_QueryMasks.empty())
        return;
    // The program and service are read back from the options before the conversion, because the
    // program type decides whether masks carry frames. Each mask then becomes an option of its own
    // in the request.
    m_OptionsHandle->GetOptions().GetRemoteProgramAndService_Tovin3(m_Program, m_Service);
    const ETovinProgramType program = NetworkProgram2TovinProgramType(m_Program, m_Service);
    for (const CRef<CTovin4_mask>& mask : ConvertToRemoteMasks(m_QueryMasks, program))
        x_SetOneParam(CTovin4Field::Get(eTovinOpt_LCaseMask), *mask);
}

// Sets the database in two places: in the queue request, which is what gets sent, and through
// x_SetDatabase in m_Dbs, which answers GetDatabases and IsDbSearch locally.
void CRemoteTovin::SetDatabase(const std::string& name)
{
    if (name.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "NULL specified for database.");
    CRef<CTovin4_subject> subject(new CTovin4_subject);
    subject->SetDatabase(name);
    m_QueueSearchRequest->SetSubject(*subject);
    m_NeedConfig &= ~fConfigSubject;
    x_SetDatabase(name);
}

void CRemoteTovin::x_SetDatabase(const std::string& x)
{
    // The subject type follows from program and service, so both must be stored before this call.
    // "tovinp" and "tovinx" search proteins; "ttovinn" does so only under "rpstovin" and otherwise
    // searches nucleotides.
    const bool protein = m_Program == "tovinp" || m_Program == "tovinx" ||
                         (m_Program == "ttovinn" && m_Service == "rpstovin");
    m_Dbs.Reset(new CTovin4_database);
    m_Dbs->SetName(x);
    m_Dbs->SetType(protein ? eTovin4_residue_type_protein : eTovin4_residue_type_nucleotide);
    // A search runs against a database or against sequences, so setting one drops the other;
    // x_SetSubjectSequences does the reverse.
    m_SubjectSequences.clear();
}

void CRemoteTovin::SetSubjectSequences(const std::list<CRef<CBioseq>>& subj)
{
    CRef<CTovin4_subject> subject(new CTovin4_subject);
    subject->SetSequences().assign(subj.begin(), subj.end());
    m_QueueSearchRequest->SetSubject(*subject);
    m_NeedConfig &= ~fConfigSubject;
    x_SetSubjectSequences(subj);
}

// Takes the subjects from a factory and flattens nested sets into the plain list that the request
// holds. A null factory and one without sequence data end in the same exception.
void CRemoteTovin::SetSubjectSequences(CRef<IQueryFactory> subj)
{
    CRef<CBioseq_set> bss;
    if (subj.NotEmpty())
        bss = subj->MakeRemoteQueryData()->GetBioseqSet();
    if (bss.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Error: No query data.");
    std::list<CRef<CBioseq>> seqs;
    FlattenBioseqSet(*bss, seqs);
    SetSubjectSequences(seqs);
}

void CRemoteTovin::x_SetSubjectSequences(const std::list<CRef<CBioseq>>& subj)
{
    m_SubjectSequences = subj;
    // Leaving m_Dbs null is what makes IsDbSearch answer false for a search against sequences.
    m_Dbs.Reset();
}

void CRemoteTovin::x_GetSubjects(void)
{
    if (!m_SubjectSequences.empty() && !m_SubjectSeqLocs.empty())
        return;
    CRef<CTovin4_reply> reply = x_AskSearchInfo(kTovin4SearchInfoReqValue_Subjects, false);
    if (!reply->GetBody().IsGet_search_info())
        return;
    const CTovin4_get_search_info_reply& info = reply->GetBody().GetGet_search_info();
    // An answer for another RID, or one without information, is passed over without an error and
    // leaves the subjects as they were.
    if (info.GetRequest_id() != m_RID || !info.IsSetInfo())
        return;
    CRef<CTovin4_parameter> p = info.GetInfo().GetParamByName(
        Tovin4SearchInfo_BuildReplyName(kTovin4SearchInfoReqName_Search,
                                        kTovin4SearchInfoReqValue_Subjects));
    // The server may send the subjects as locations or as whole sequences, and each form goes to
    // its own member. A missing parameter or a value of another type raises the exception below.
    if (p.NotEmpty() && p->GetValue().IsSeq_loc_list()) {
        const CTovin4_value::TSeq_loc_list& locs = p->GetValue().GetSeq_loc_list();
        m_SubjectSeqLocs.assign(locs.begin(), locs.end());
    } else if (p.NotEmpty() && p->GetValue().IsBioseq_list()) {
        const CTovin4_value::TBioseq_list& seqs = p->GetValue().GetBioseq_list();
        x_SetSubjectSequences(std::list<CRef<CBioseq>>(seqs.begin(), seqs.end()));
    } else {
        VORN_THROW(CRemoteTovinException, eIncompleteConfig,
                   "Obtained database name for remote tv2seq search");
    }
}

void CRemoteTovin::SetGIList(const std::list<int>& gi_list)
{
    // An empty list is accepted as no restriction, so callers need not test for it; one with
    // entries is refused.
    if (!gi_list.empty())
        VORN_THROW(CTovinException, eNotSupported,
                   "Submitting gi lists remotely is currently not supported");
}

void CRemoteTovin::SetNegativeGIList(const std::list<int>& gi_list)
{
    if (!gi_list.empty())
        VORN_THROW(CTovinException, eNotSupported,
                   "Submitting negative gi lists remotely is currently not supported");
}

void CRemoteTovin::SetPorvaneQuery(const char* x)
{
    // Null is a caller's mistake and throws, while an empty string means no limitation and adds no
    // option.
    if (!x)
        VORN_THROW(CTovinException, eInvalidArgument, "NULL specified for porvane query.");
    if (*x == '\0')
        return;
    x_SetOneParam(CTovin4Field::Get(eTovinOpt_PorvaneQuery), &x);
    m_PorvaneQuery = x;
}

void CRemoteTovin::SetDbFilteringAlgorithmId(int algo_id, ESubjectMaskingType mask_type)
{
    // -1 stands for no filtering algorithm, the same value x_Init stores. Another id adds two
    // options to the request, the id and the masking type that goes with it.
    if (algo_id == -1)
        return;
    x_SetOneParam(CTovin4Field::Get(eTovinOpt_DbFilteringAlgorithmId), &algo_id);
    m_DbFilteringAlgorithmId = algo_id;
    const int type = static_cast<int>(mask_type);
    x_SetOneParam(CTovin4Field::Get(eTovinOpt_SubjectMaskingType), &type);
    m_SubjectMaskingType = mask_type;
}

void CRemoteTovin::SetDbFilteringAlgorithmKey(std::string algo_key, ESubjectMaskingType mask_type)
{
    if (algo_key.empty())
        return;
    // `key` points into algo_key, which is this call's own copy and stays unchanged while the
    // option is written.
    const char* key = algo_key.c_str();
    x_SetOneParam(CTovin4Field::Get(eTovinOpt_DbFilteringAlgorithmKey), &key);
    m_DbFilteringAlgorithmKey = algo_key;
    const int type = static_cast<int>(mask_type);
    x_SetOneParam(CTovin4Field::Get(eTovinOpt_SubjectMaskingType), &type);
    m_SubjectMaskingType = mask_type;
}

// The other overloads wrap their argument in a value and end here. The parameter is appended, not
// looked up and replaced, so a field may occur more than once in the request; several masks rely
// on that.
void CRemoteTovin::x_SetOneParam(const CTovin4Field& field, CRef<CTovin4_value> value)
{
    CRef<CTovin4_parameter> p(new CTovin4_parameter);
    p->SetName(field.GetName());
    p->SetValue(*value);
    m_QueueSearchRequest->SetProgram_options().Set().push_back(p);
}

void CRemoteTovin::x_SetOneParam(const CTovin4Field& field, const int* x)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetInteger(*x);
    x_SetOneParam(field, v);
}

void CRemoteTovin::x_SetOneParam(const CTovin4Field& field, const char** x)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    // A null pointer, or a pointer to null, is sent as an empty string, as std::string cannot be
    // built from null.
    v->SetString((x && *x) ? *x : "");
    x_SetOneParam(field, v);
}

void CRemoteTovin::x_SetOneParam(const CTovin4Field& field, const std::list<int>* x)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetInteger_list().assign(x->begin(), x->end());
    x_SetOneParam(field, v);
}

void CRemoteTovin::x_SetOneParam(const CTovin4Field& field, const std::list<Int8>* x)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetBig_integer_list().assign(x->begin(), x->end());
    x_SetOneParam(field, v);
}

void CRemoteTovin::x_SetOneParam(const CTovin4Field& field, CTovin4_mask& mask)
{
    CRef<CTovin4_value> v(new CTovin4_value);
    v->SetQuery_mask(mask);
    x_SetOneParam(field, v);
}

// Copies the algorithm options into the request when it is built, so changes made to the handle
// until then are sent. The request's own list is assigned rather than extended, which drops what
// an earlier build left there. A forwarded client address found in the environment travels as one
// more option.
void CRemoteTovin::x_SetAlgoOpts(void)
{
    CTovin4_parameters* algo = m_OptionsHandle->SetOptions().GetTovin4AlgoOpts();
    const std::string fwd = s_Env("HTTP_X_FORWARDED_FOR_IPV6");
    if (!fwd.empty())
        algo->Add("HTTP_X_FORWARDED_FOR_IPV6", fwd);
    m_QueueSearchRequest->SetAlgorithm_options().Set().assign(algo->Get().begin(),
                                                              algo->Get().end());
}

// Completes the queue request with options and masks and wraps it in a body. A client made from an
// RID has no such request: it gets a null body and an entry in m_Errors, and callers have to deal
// with both. GetSearchStrategy throws the error text, x_SubmitSearch a null pointer exception.
CRef<CTovin4_request_body> CRemoteTovin::x_GetTovin4SearchRequestBody(void)
{
    CRef<CTovin4_request_body> body;
    if (m_QueueSearchRequest.Empty()) {
        m_Errors.push_back("No request exists and no RID was specified.");
        return body;
    }
    x_SetAlgoOpts();
    x_QueryMaskingLocationsToNetwork();
    body.Reset(new CTovin4_request_body);
    body->SetQueue_search(*m_QueueSearchRequest);
    return body;
}

// Returns the request that a submission would send, without sending it. The body is built first,
// so that a missing request shows up in the error text tested below. That test also sees errors
// collected earlier, so a failed search gives no strategy.
CRef<CTovin4_request> CRemoteTovin::GetSearchStrategy(void)
{
    CRef<CTovin4_request_body> body = x_GetTovin4SearchRequestBody();
    x_CheckConfig();
    const std::string errors = GetErrors();
    if (!errors.empty())
        VORN_THROW(CRemoteTovinException, eIncompleteConfig, errors);
    CRef<CTovin4_request> request(new CTovin4_request);
    if (!m_ClientId.empty())
        request->SetIdent(m_ClientId);
    request->SetBody(*body);
    return request;
}

// Recognises an archive that carries only messages: its request is a get-request-info one whose id
// is the word "Error". LoadFromArchive uses this to skip the recovery of queries and options,
// which such a request does not hold. A missing part on the way answers false.
bool CRemoteTovin::IsErrMsgArchive(void)
{
    if (m_Archive.Empty() || !m_Archive->IsSetRequest())
        return false;
    const CTovin4_request& request = m_Archive->GetRequest();
    if (!request.IsSetBody() || !request.GetBody().IsGet_request_info())
        return false;
    const CTovin4_get_request_info_request& info = request.GetBody().GetGet_request_info();
    return info.IsSetRequest_id() && info.GetRequest_id() == "Error";
}

// ------------------------------------------------- submission and polling

CRef<CTovin4_reply> CRemoteTovin::x_SendRequest(CRef<CTovin4_request_body> body)
{
    // Checks the configuration before a message leaves; x_Exchange alone does not, which the
    // requests for stored subjects and request information rely on.
    x_CheckConfig();
    CRef<CTovin4_request> request(new CTovin4_request);
    if (!m_ClientId.empty())
        request->SetIdent(m_ClientId);
    request->SetBody(*body);
    return x_Exchange(*request);
}

// Both kinds of request, with and without the configuration check, meet here for the round trip to
// the server. In debug mode the request, the timing and the reply are printed as text ASN.1.
CRef<CTovin4_reply> CRemoteTovin::x_Exchange(const CTovin4_request& request)
{
    const bool debug = m_Verbose == eDebug;
    if (debug)
        std::cout << MSerial_Format_AsnText() << request << std::endl;
    CRef<CTovin4_reply> reply(new CTovin4_reply);
    const double start = CStopWatch::GetTimeMark();
    // Clamped at 0 so that a clock set back during the call does not print a negative time.
    auto elapsed = [start]() { return std::max(0.0, CStopWatch::GetTimeMark() - start); };
    if (debug)
        std::cout << "Starting network transaction (" << elapsed() << ")" << std::endl;
    try {
        CTovin4Client client;
        client.Ask(request, *reply);
    } catch (const CEofException&) {
        // The end of the stream where a reply should start means that the server did not answer.
        // It is turned into the client's own exception type; other exceptions pass through
        // unchanged.
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "No response from server, cannot complete request.");
    }
    if (debug) {
        std::cout << "Done network transaction (" << elapsed() << ")" << std::endl;
        std::cout << MSerial_Format_AsnText() << *reply << std::endl;
    }
    return reply;
}

CRef<CTovin4_reply> CRemoteTovin::x_GetSearchResults(void)
{
    CRef<CTovin4_request_body> body(new CTovin4_request_body);
    body->SetGet_search_results().SetRequest_id(m_RID);
    return x_SendRequest(body);
}

CRef<CTovin4_reply> CRemoteTovin::x_GetSearchStatsOnly(void)
{
    CRef<CTovin4_request_body> body(new CTovin4_request_body);
    body->SetGet_search_results().SetRequest_id(m_RID);
    // Limits the answer to the search statistics, so that polling does not transfer the
    // alignments; x_CheckResultsDC fetches the whole reply once this one shows the search as
    // finished.
    body->SetGet_search_results().SetResult_types(eTovin4_result_types_search_stats);
    return x_SendRequest(body);
}

// Sends the search and records the outcome. The RID is kept when there is one, the reply's errors
// are gathered, and only without errors does the search become pending. A reply with neither RID
// nor error leaves x_GetState at eNotSubmitted.
void CRemoteTovin::x_SubmitSearch(void)
{
    CRef<CTovin4_request_body> body = x_GetTovin4SearchRequestBody();
    if (body.Empty())
        CObject::ThrowNullPointerException();
    CRef<CTovin4_reply> reply = x_SendRequest(body);
    const CTovin4_queue_search_reply& queued = reply->GetBody().GetQueue_search();
    if (queued.IsSetRequest_id())
        m_RID = queued.GetRequest_id();
    x_SearchErrors(reply);
    if (m_Errors.empty())
        m_Pending = true;
}

bool CRemoteTovin::Submit(void)
{
    // Submits at most once: with an RID or errors present nothing is sent, and the result just
    // tells whether errors are known. True therefore means accepted or finished, not finished
    // alone.
    if (x_GetState() == eNotSubmitted)
        x_SubmitSearch();
    return m_Errors.empty();
}

bool CRemoteTovin::SubmitSync(void)
{
    return SubmitSync(x_DefaultTimeout());
}

// Submits if needed and then waits, for about `seconds` of sleeping. A new search sleeps before
// its first check, as it has only just been queued, while one already pending is checked at once.
// After a timeout the result is false but the state stays ePending, so the call can be repeated. A
// finished or failed search causes no traffic.
bool CRemoteTovin::SubmitSync(int seconds)
{
    switch (x_GetState()) {
    case eNotSubmitted:
        x_SubmitSearch();
        if (m_Errors.empty())
            x_PollUntilDone(eSleepFirst, seconds);
        break;
    case ePending:
        x_PollUntilDone(ePollNow, seconds);
        break;
    default:
        break;
    }
    return x_GetState() == eDone;
}

// Polls with growing pauses of 10, 13, 16.9 and so on, up to 300 seconds, until the search is no
// longer pending or the limit is used up. With a limit of 30 it sleeps 10 and 13, then the
// remaining 7 in place of 16.9, and checks after each. A limit of 0 gives a single check with
// ePollNow and none otherwise.
void CRemoteTovin::x_PollUntilDone(EImmediacy immediacy, int seconds)
{
    const bool debug = m_Verbose == eDebug;
    const double limit = seconds;
    const double start_sleep = 10.0, increment = 1.3, max_sleep = 300.0;
    if (debug) {
        std::cout << "polling " << 0 << std::endl;
        std::cout << "polling " << start_sleep << "/" << increment << "/" << max_sleep << "/"
                  << limit << "/" << std::endl;
        std::cout << "line " << 749 << " sleep next " << start_sleep << " sleep totl " << 0
                  << std::endl;
    }
    // The flag is read at each check and not once before the loop, because x_CheckResultsDC can
    // lead to the disk cache being switched off between two checks.
    auto check = [this]() {
        if (m_UseDiskCache)
            x_CheckResultsDC();
        else
            x_CheckResults();
    };
    if (immediacy == ePollNow)
        check();

    double next = start_sleep, total = 0.0;
    while (m_Pending && limit > total) {
        if (debug)
            std::cout << " about to sleep " << next << std::endl;
        const double remaining = limit - total;
        if (next > remaining) {
            // A remainder under 2 seconds is rounded up to a sleep of 2, as a fraction below one
            // second would be cut to no sleep at all. With a limit of 11, the first 10 leave 1;
            // this branch brings the total to 12, checks once more, and the loop ends.
            if (remaining < 2.0) {
                SleepSec(2, eInterruptSleep);
                total += 2.0;
                next = 2.6;
                if (debug)
                    std::cout << " done, total = " << total << std::endl
                              << " next sleep time = " << next << std::endl;
                check();
                continue;
            }
            next = remaining;
        }
        // The cast drops fractions, while `total` adds the planned value. The limit thus counts
        // planned sleep, not elapsed time, and time spent in the checks comes on top.
        SleepSec(static_cast<unsigned long>(next), eInterruptSleep);
        total += next;
        if (debug)
            std::cout << " done, total = " << total << std::endl;
        if (next < max_sleep) {
            next = std::min(next * increment, max_sleep);
            if (debug)
                std::cout << " next sleep time = " << next << std::endl;
        }
        check();
    }
}

// One polling step shared by both ways of getting results; `fetch` decides what is asked for. A
// reply comes back only when the search is finished, without recorded errors and with results of
// the expected kind. Null covers the other cases, and the caller tells them apart by m_Pending and
// m_Errors.
CRef<CTovin4_reply> CRemoteTovin::x_PollResults(CRef<CTovin4_reply> (CRemoteTovin::*fetch)(void))
{
    if (!m_Errors.empty()) {
        // Ends the wait in x_PollUntilDone, which looks at m_Pending and not at the errors.
        m_Pending = false;
        return CRef<CTovin4_reply>();
    }
    if (!m_Pending)
        return CRef<CTovin4_reply>();
    CRef<CTovin4_reply> reply = (this->*fetch)();
    // The pending test comes before x_SearchErrors, so errors are gathered only from the reply of
    // a finished search.
    m_Pending = s_SearchPending(*reply);
    if (m_Pending)
        return CRef<CTovin4_reply>();
    x_SearchErrors(reply);
    if (!m_Errors.empty())
        return CRef<CTovin4_reply>();
    if (!reply->GetBody().IsGet_search_results()) {
        m_Errors.push_back("Results were not a get-search-results reply");
        return CRef<CTovin4_reply>();
    }
    return reply;
}

void CRemoteTovin::x_CheckResults(void)
{
    CRef<CTovin4_reply> reply = x_PollResults(&CRemoteTovin::x_GetSearchResults);
    // m_Reply changes only for a usable reply; after a null one it keeps its earlier value.
    if (reply.NotEmpty())
        m_Reply = reply;
}

void CRemoteTovin::x_CheckResultsDC(void)
{
    LOG_POST(Info << "CRemoteTovin::x_CheckResultsDC");
    // Polled with the statistics alone; the results come once, when done.
    if (x_PollResults(&CRemoteTovin::x_GetSearchStatsOnly).Empty())
        return;
    CRef<CTovin4_reply> full = x_GetSearchResultsHTTP();
    if (full.Empty()) {
        m_Errors.push_back("Results were not a get-search-results reply 3");
    } else if (!full->GetBody().IsGet_search_results()) {
        m_Errors.push_back("Results were not a get-search-results reply 4");
    } else {
        // The full reply may still carry the pending code. Polling then goes on, and a later round
        // replaces m_Reply.
        m_Pending = s_SearchPending(*full);
        m_Reply = full;
    }
}

// Fetches the complete results by way of a temporary file. If the file cannot be made, written or
// parsed, the cache is disabled for this client and the results are asked for again over the
// ordinary path, so the caller sees a slower call, not an error. Exceptions from the connection
// are not caught.
CRef<CTovin4_reply> CRemoteTovin::x_GetSearchResultsHTTP(void)
{
    CRef<CTovin4_reply> reply(new CTovin4_reply);
    std::string service = CTovin4Client().GetService();
    // The variable's name is built from the service: for a service called "tovin4" it would be
    // TOVIN4_CONN_SERVICE_NAME. If it is set, its value replaces the service to connect to.
    const std::string redirect = s_Env((NStr::ToUpper(service) + "_CONN_SERVICE_NAME").c_str());
    if (!redirect.empty())
        service = redirect;

    // The file first: without one the service is not asked for the results.
    std::unique_ptr<std::iostream> file = MakeResultsFile();
    EResultsFile got = eResultsFileNotWritten;
    if (file) {
        CRef<CTovin4_request> request(new CTovin4_request);
        request->SetBody().SetGet_search_results().SetRequest_id(m_RID);
        CConn_ServiceStream conn(service, kHttpPostServer, nullptr, nullptr,
                                 kConnDefaultTimeout, 4096);
        {
            // The inner block destroys the object stream before conn.flush(), so that what it
            // still buffers is in the connection when the request is flushed.
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, conn));
            out->Write(request.GetPointer(), request->GetThisTypeInfo());
        }
        conn.flush();
        got = ReadResultsThroughFile(conn, *file, *reply);
    }
    // The file goes with its stream, so its space is given back before a possible second transfer.
    file.reset();
    switch (got) {
    case eResultsFileRead:
        return reply;
    case eResultsFileNotWritten:
        LOG_POST(Info << "CRemoteTovin::x_GetSearchResultsHTTP: DISABLE CACHE, RE-READ");
        break;
    case eResultsFileNotRead:
        LOG_POST(Info << "CRemoteTovin::x_GetSearchResultsHTTP: DISABLE CACHE, CAN'T READ "
                      << "CACHED FILE, RE-READ");
        break;
    }
    m_UseDiskCache = false;
    return x_GetSearchResults();
}

// Sorts the reply's entries into m_Warnings and m_Errors, adding the server's text after a colon
// when there is one. The lists grow with each call and are not cleared here. Codes not named
// below, the pending one among them, leave no trace.
void CRemoteTovin::x_SearchErrors(CRef<CTovin4_reply> reply)
{
    if (!reply->IsSetErrors())
        return;
    for (const CRef<CTovin4_error>& err : reply->GetErrors()) {
        std::string suffix;
        if (err->IsSetMessage() && !err->GetMessage().empty())
            suffix = ": " + err->GetMessage();
        switch (err->GetCode()) {
        case eTovin4_error_code_conversion_warning:
            m_Warnings.push_back("conversion_warning" + suffix);
            break;
        case eTovin4_error_code_internal_error:
            m_Errors.push_back("internal_error" + suffix);
            break;
        case eTovin4_error_code_not_implemented:
            m_Errors.push_back("not_implemented" + suffix);
            break;
        case eTovin4_error_code_not_allowed:
            m_Errors.push_back("not_allowed" + suffix);
            break;
        case eTovin4_error_code_bad_request:
            m_Errors.push_back("bad_request" + suffix);
            break;
        case eTovin4_error_code_bad_request_id:
            // x_IsUnknownRID searches the joined errors for "bad_request_id", so that part of the
            // text must stay.
            m_Errors.push_back("Invalid/unknown RID (bad_request_id)" + suffix);
            break;
        default:
            break;
        }
    }
}

// Takes one step without sleeping: an unsent search is submitted, a pending one is checked once.
// True means that there is no more to wait for, which includes a failed search. The exception is
// an unknown RID, which answers false and is told apart by CheckStatus.
bool CRemoteTovin::CheckDone(void)
{
    switch (x_GetState()) {
    case eNotSubmitted:
        Submit();
        break;
    case ePending:
        if (m_UseDiskCache)
            x_CheckResultsDC();
        else
            x_CheckResults();
        break;
    default:
        break;
    }
    const EState state = x_GetState();
    if (state == eDone)
        return true;
    if (state == eFailed)
        return !x_IsUnknownRID();
    return false;
}

CRemoteTovin::ESearchStatus CRemoteTovin::CheckStatus(void)
{
    // CheckDone goes first because it may add the errors read on the next line.
    const bool done = CheckDone();
    const bool texts = !GetErrors().empty();
    // The two flags give four states: done without errors is Done, done with errors is Failed, not
    // done without errors is Pending. Not done with errors arises for an unknown RID and is
    // reported as Unknown.
    if (done)
        return texts ? eStatus_Failed : eStatus_Done;
    return texts ? eStatus_Unknown : eStatus_Pending;
}

bool CRemoteTovin::x_IsUnknownRID(void)
{
    return GetErrors().find("bad_request_id") != std::string::npos;
}

std::string CRemoteTovin::GetErrors(void)
{
    return NStr::Join(m_Errors, "\n");
}

std::string CRemoteTovin::GetWarnings(void)
{
    return NStr::Join(m_Warnings, "\n");
}

// Asks the server for one named piece of information about the search in m_RID. The answer comes
// back under a name built from the request name and value, which the readers rebuild with
// Tovin4SearchInfo_BuildReplyName.
CRef<CTovin4_reply> CRemoteTovin::x_AskSearchInfo(const std::string& value, bool checked)
{
    CRef<CTovin4_request_body> body(new CTovin4_request_body);
    CTovin4_get_search_info_request& info = body->SetGet_search_info();
    info.SetRequest_id(m_RID);
    info.SetInfo().Add(kTovin4SearchInfoReqName_Search, value);
    if (checked)
        return x_SendRequest(body);
    // The subjects of an earlier search are asked for without the
    // configuration check and without the client id.
    CRef<CTovin4_request> request(new CTovin4_request);
    request->SetBody(*body);
    return x_Exchange(*request);
}

// Picks one string out of a search-info reply. An answer of another kind, for another RID, without
// the parameter or with a value that is not a string gives an empty string, so callers cannot tell
// a missing value from an empty one.
std::string CRemoteTovin::x_GetStringFromSearchInfoReply(CRef<CTovin4_reply> reply,
                                                         const std::string& name,
                                                         const std::string& value)
{
    if (!reply->GetBody().IsGet_search_info())
        return std::string();
    const CTovin4_get_search_info_reply& info = reply->GetBody().GetGet_search_info();
    if (info.GetRequest_id() != m_RID || !info.IsSetInfo())
        return std::string();
    CRef<CTovin4_parameter> p =
        info.GetInfo().GetParamByName(Tovin4SearchInfo_BuildReplyName(name, value));
    if (p.NotEmpty() && p->GetValue().IsString())
        return p->GetValue().GetString();
    return std::string();
}

std::string CRemoteTovin::GetTitle(void)
{
    CRef<CTovin4_reply> reply = x_AskSearchInfo(kTovin4SearchInfoReqValue_Title, true);
    return x_GetStringFromSearchInfoReply(reply, kTovin4SearchInfoReqName_Search,
                                          kTovin4SearchInfoReqValue_Title);
}

int CRemoteTovin::GetPsiNumberOfIterations(void)
{
    // Format options, once loaded, are the final word: without the step number in them the answer
    // is 0 and the server is not asked. Otherwise an RID is needed, and without one the answer is
    // 0 too.
    if (m_FormatOpts.NotEmpty()) {
        CRef<CTovin4_parameter> p =
            m_FormatOpts->GetParamByName(CTovin4Field::GetName(eTovinOpt_WebStepNumber));
        return p.NotEmpty() ? p->GetValue().GetInteger() : 0;
    }
    if (m_RID.empty())
        return 0;
    CRef<CTovin4_reply> reply = x_AskSearchInfo(kTovin4SearchInfoReqValue_PsiIterationNum, true);
    const std::string answer = x_GetStringFromSearchInfoReply(
        reply, kTovin4SearchInfoReqName_Search, kTovin4SearchInfoReqValue_PsiIterationNum);
    // The flag keeps an empty or non-numeric answer from throwing.
    const unsigned int n = NStr::StringToUInt(answer, NStr::fS2N_NoThrow, 10);
    return static_cast<int>(n);
}

// ------------------------------------------------------- request recovery

std::string CRemoteTovin::GetProgram(void)
{
    // The getters here load on demand: an empty member triggers x_GetRequestInfo, which fills
    // several members at once. For a client with an RID this can block while the search is polled
    // to its end, and without an RID or a loaded archive it throws.
    if (m_Program.empty())
        x_GetRequestInfo();
    return m_Program;
}

std::string CRemoteTovin::GetService(void)
{
    if (m_Service.empty())
        x_GetRequestInfo();
    return m_Service;
}

std::string CRemoteTovin::GetCreatedBy(void)
{
    // A search whose creator is empty looks the same as one not yet loaded, so each call then asks
    // again.
    if (m_CreatedBy.empty())
        x_GetRequestInfo();
    return m_CreatedBy;
}

CRef<CTovin4_queries> CRemoteTovin::GetQueries(void)
{
    if (m_Queries.Empty())
        x_GetRequestInfo();
    return m_Queries;
}

CRef<CTovin4_database> CRemoteTovin::GetDatabases(void)
{
    // For a search against sequences m_Dbs stays null, so null is a regular answer here;
    // IsDbSearch is the direct test.
    if (m_Dbs.Empty())
        x_GetRequestInfo();
    return m_Dbs;
}

bool CRemoteTovin::IsDbSearch(void)
{
    // Any one of the three members being filled settles the question without a request.
    if (m_Dbs.Empty() && m_SubjectSequences.empty() && m_SubjectSeqLocs.empty())
        x_GetRequestInfo();
    return m_Dbs.NotEmpty();
}

std::list<CRef<CBioseq>> CRemoteTovin::GetSubjectSequences(void)
{
    if (m_SubjectSequences.empty() && m_SubjectSeqLocs.empty())
        x_GetRequestInfo();
    return m_SubjectSequences;
}

std::list<CRef<CSeq_loc>> CRemoteTovin::GetSubjectSeqLocs(void)
{
    if (m_SubjectSequences.empty() && m_SubjectSeqLocs.empty())
        x_GetRequestInfo();
    return m_SubjectSeqLocs;
}

void CRemoteTovin::x_GetRequestInfo(void)
{
    if (m_ReadFile)
        x_GetRequestInfoFromFile();
    else
        x_GetRequestInfoFromRID();
}

// Recovers the setup of a search from its RID. It first waits, up to the default timeout, until
// the search is done, and throws if it is not. The members filled below refer to parts of the
// reply and keep them alive after the reply itself is released.
void CRemoteTovin::x_GetRequestInfoFromRID(void)
{
    if (m_RID.empty())
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "Cannot fetch query info: No RID was specified.");
    x_PollUntilDone(ePollNow, x_DefaultTimeout());
    if (x_GetState() != eDone)
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "Polling terminated, but search is in incomplete state.");

    CRef<CTovin4_request> request(new CTovin4_request);
    request->SetBody().SetGet_request_info().SetRequest_id(m_RID);
    if (!m_ClientId.empty())
        request->SetIdent(m_ClientId);
    CRef<CTovin4_reply> reply = x_Exchange(*request);
    if (!reply->GetBody().IsGet_request_info())
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "Could not get information from search.");
    CTovin4_get_request_info_reply& info = reply->SetBody().SetGet_request_info();
    // The database name "n/a" marks a search against sequences, whose subjects need a request of
    // their own.
    if (info.GetDatabase().GetName() != "n/a")
        m_Dbs.Reset(&info.SetDatabase());
    else
        x_GetSubjects();
    m_Program = info.GetProgram();
    m_Service = info.GetService();
    m_CreatedBy = info.GetCreated_by();
    m_Queries.Reset(&info.SetQueries());
    m_AlgoOpts.Reset(&info.SetAlgorithm_options());
    m_ProgramOpts.Reset(&info.SetProgram_options());
    // Format options are optional in the reply; without them GetPsiNumberOfIterations asks the
    // server.
    if (info.IsSetFormat_options())
        m_FormatOpts.Reset(&info.SetFormat_options());
}

// The counterpart of x_GetRequestInfoFromRID for an archive: the same members are filled from the
// stored request, with CImportStrategy taking it apart, and no server is contacted.
// LoadFromArchive must have read an archive before.
void CRemoteTovin::x_GetRequestInfoFromFile(void)
{
    if (m_Archive.Empty())
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "Cannot fetch query info: No archive file.");
    CRef<CTovin4_request> request(&m_Archive->SetRequest());
    CImportStrategy strategy(request, false);
    m_Program = strategy.GetProgram();
    m_Service = strategy.GetService();
    m_CreatedBy = request->IsSetIdent() ? request->GetIdent() : std::string();
    m_Queries.Reset(&strategy.GetQueries());
    m_AlgoOpts.Reset(strategy.GetAlgoOptions());
    m_ProgramOpts.Reset(strategy.GetProgramOptions());

    CTovin4_subject& subject = strategy.GetSubject();
    if (subject.IsDatabase()) {
        // x_SetDatabase works out the residue type from m_Program and m_Service, which is why
        // those are assigned further up.
        x_SetDatabase(subject.GetDatabase());
    } else {
        const CTovin4_subject::TSequences& seqs = subject.SetSequences();
        m_SubjectSequences.assign(seqs.begin(), seqs.end());
    }
    if (m_Service == "psi")
        m_FormatOpts.Reset(strategy.GetWebFormatOptions());
    // Called for its side effects: it builds the options handle from the members just filled and
    // takes over the query limits found in them. It therefore has to come last.
    GetSearchOptions();
}

// Builds the options handle from the recovered parameters once and returns the same handle from
// then on. A client constructed with options gets those back.
CRef<CTovinOptionsHandle> CRemoteTovin::GetSearchOptions(void)
{
    if (m_OptionsHandle.NotEmpty())
        return m_OptionsHandle;
    // GetProgram and GetService may load the request information, which also fills the parameter
    // lists used on the next lines, so the builder has to be made first.
    CTovinOptionsBuilder builder(GetProgram(), GetService(), eRemote, false);
    m_OptionsHandle = builder.GetSearchOptions(m_AlgoOpts.GetPointerOrNull(),
                                               m_ProgramOpts.GetPointerOrNull(),
                                               m_FormatOpts.GetPointerOrNull(), &m_Task);
    if (builder.HavePorvaneQuery())
        m_PorvaneQuery = builder.GetPorvaneQuery();
    if (builder.HaveGiList())
        m_GiList = builder.GetGiList();
    // An id of -1 means none and is not copied; the member then keeps the -1 that the
    // initialisation gave it.
    if (builder.HasDbFilteringAlgorithmId() && builder.GetDbFilteringAlgorithmId() != -1)
        m_DbFilteringAlgorithmId = builder.GetDbFilteringAlgorithmId();
    if (builder.HasDbFilteringAlgorithmKey() && !builder.GetDbFilteringAlgorithmKey().empty())
        m_DbFilteringAlgorithmKey = builder.GetDbFilteringAlgorithmKey();
    if (builder.HaveNegativeGiList())
        m_NegativeGiList = builder.GetNegativeGiList();
    return m_OptionsHandle;
}

// Reads one archive per call and returns false when the stream has no more, so a caller can loop
// over a stream that holds several. Each call replaces m_Archive, posts the archive's messages
// and, unless it carries only an error, recovers the request from it.
bool CRemoteTovin::LoadFromArchive(void)
{
    if (!m_ObjectStream || m_ObjectStream->EndOfData())
        return false;
    m_Archive.Reset(new CTovin4_archive);
    m_ObjectStream->Read(m_Archive.GetPointer(), m_Archive->GetThisTypeInfo());
    if (m_Archive->IsSetMessages()) {
        for (const CRef<CTovin4_error>& msg : m_Archive->GetMessages()) {
            // A message needs both a text and a code to be posted; others are passed over.
            if (!msg->IsSetMessage() || !msg->IsSetCode())
                continue;
            // The codes of an archive's messages are severities.  A fatal
            // one is posted as critical: a post of that severity ends the
            // process, and an archive is outside input.
            static const EDiagSev kSeverities[] = {eDiag_Info, eDiag_Warning, eDiag_Error,
                                                   eDiag_Critical, eDiag_Critical, eDiag_Trace};
            const int code = msg->GetCode();
            // The table has six entries, so codes 0 to 5 are valid indexes; others are posted as
            // unknown together with their text.
            if (code >= 0 && code <= 5) {
                CVornDiag(DIAG_COMPILE_INFO, kSeverities[code]) << msg->GetMessage() << Endm;
            } else {
                ERR_POST(Error << "Unknown Error Code: " << msg->GetMessage());
            }
        }
    }
    // Still counts as an archive read, so the caller's loop goes on, but there are no queries or
    // options to recover.
    if (IsErrMsgArchive())
        return true;
    x_GetRequestInfoFromFile();
    return true;
}

// -------------------------------------------------------------- results

CTovin4_get_search_results_reply* CRemoteTovin::x_GetGSRR(void)
{
    // Results of an archive are at hand and nothing is sent. Otherwise SubmitSync may submit the
    // search and block until it is done. The pointer belongs to m_Archive or m_Reply and is valid
    // until that member is replaced; null means that there are no results.
    if (m_ReadFile)
        return m_Archive.Empty() ? nullptr : &m_Archive->SetResults();
    if (!SubmitSync() || m_Reply.Empty() || !m_Reply->GetBody().IsGet_search_results())
        return nullptr;
    return &m_Reply->SetBody().SetGet_search_results();
}

// Like the other result getters, this goes through x_GetGSRR and may therefore submit and wait.
// The set is shared with the reply, not copied, and is null when the reply has no alignments.
CRef<CSeq_align_set> CRemoteTovin::GetAlignments(void)
{
    CTovin4_get_search_results_reply* gsrr = x_GetGSRR();
    CRef<CSeq_align_set> result;
    if (gsrr && gsrr->IsSetAlignments())
        result.Reset(&gsrr->SetAlignments());
    return result;
}

CRef<CTovin4_phi_alignments> CRemoteTovin::GetPhiAlignments(void)
{
    CTovin4_get_search_results_reply* gsrr = x_GetGSRR();
    CRef<CTovin4_phi_alignments> result;
    if (gsrr && gsrr->IsSetPhi_alignments())
        result.Reset(&gsrr->SetPhi_alignments());
    return result;
}

CRemoteTovin::TTovin4Masks CRemoteTovin::x_GetMasks(void)
{
    CTovin4_get_search_results_reply* gsrr = x_GetGSRR();
    TTovin4Masks result;
    if (gsrr && gsrr->IsSetMasks())
        result.assign(gsrr->GetMasks().begin(), gsrr->GetMasks().end());
    return result;
}

std::list<CRef<CTovin4_ka_block>> CRemoteTovin::GetKABlocks(void)
{
    // Returns a new list of references to the reply's blocks; it is empty both for a failed search
    // and for a reply without blocks.
    CTovin4_get_search_results_reply* gsrr = x_GetGSRR();
    std::list<CRef<CTovin4_ka_block>> result;
    if (gsrr && gsrr->IsSetKa_blocks())
        result.assign(gsrr->GetKa_blocks().begin(), gsrr->GetKa_blocks().end());
    return result;
}

std::list<std::string> CRemoteTovin::GetSearchStats(void)
{
    CTovin4_get_search_results_reply* gsrr = x_GetGSRR();
    std::list<std::string> result;
    if (gsrr && gsrr->IsSetSearch_stats())
        result.assign(gsrr->GetSearch_stats().begin(), gsrr->GetSearch_stats().end());
    return result;
}

CRef<CPssmWithParameters> CRemoteTovin::GetPSSM(void)
{
    CTovin4_get_search_results_reply* gsrr = x_GetGSRR();
    CRef<CPssmWithParameters> result;
    if (gsrr && gsrr->IsSetPssm())
        result.Reset(&gsrr->SetPssm());
    return result;
}

namespace {

// Chooses the id with the lowest rank; on a tie the earlier one stays. A sequence without ids
// gives null.
CConstRef<CSeq_id> s_BestId(const CBioseq& seq)
{
    CConstRef<CSeq_id> best;
    int best_rank = 0;
    if (!seq.IsSetId())
        return best;
    for (const CRef<CSeq_id>& id : seq.GetId()) {
        const int rank = CSeq_id::BestRank(id);
        if (best.Empty() || rank < best_rank) {
            best.Reset(id.GetPointer());
            best_rank = rank;
        }
    }
    return best;
}

void s_SetIds(const CBioseq_set& set, CSearchResultSet::TQueryIdVector& ids)
{
    std::list<CRef<CBioseq>> seqs;
    FlattenBioseqSet(set, seqs);
    // Appends one entry per sequence, null ones included, so that positions in `ids` keep matching
    // the sequences.
    for (const CRef<CBioseq>& seq : seqs)
        ids.push_back(s_BestId(*seq));
}

bool s_SameId(const CSeq_id& a, const CSeq_id& b)
{
    // Only a definite match counts; ids that cannot be compared are treated as different.
    return a.Compare(b) == CSeq_id::eSeqIdMatch_Yes;
}

}  // namespace

// Fills one id per query in query order, for each of the three forms in which queries can be
// stored. GetResultSet and GetSeqAlignSets rely on that order to line up ids and alignments.
// GetQueries may contact the server first.
void CRemoteTovin::x_ExtractQueryIds(CSearchResultSet::TQueryIdVector& query_ids)
{
    query_ids.clear();
    CRef<CTovin4_queries> queries = GetQueries();
    query_ids.reserve((*queries).GetNumQueries());
    if (queries->IsPssm()) {
        const CSeq_entry& query = queries->GetPssm().GetPssm().GetQuery();
        if (query.IsSeq())
            query_ids.push_back(s_BestId(query.GetSeq()));
        else
            s_SetIds(query.GetSet(), query_ids);
    } else if (queries->IsSeq_loc_list()) {
        for (const CRef<CSeq_loc>& loc : queries->GetSeq_loc_list())
            query_ids.push_back(CConstRef<CSeq_id>(loc->GetId()));
    } else if (queries->IsBioseq_set()) {
        s_SetIds(queries->GetBioseq_set(), query_ids);
    }
}

// Tells whether the alignment's coordinates are well formed and stay within the sequences whose
// lengths `length_of` knows. Dense, standard and discontinuous segments are looked into; an
// alignment without segments, or with another kind, is accepted.
bool AlignmentWithinSequences(const CSeq_align& align, const TSequenceLengthOf& length_of)
{
    if (!align.IsSetSegs())
        return true;
    const CSeq_align::C_Segs& segs = align.GetSegs();
    // Within a known length, in 64 bits so that no sum wraps.
    auto inside = [&](const CSeq_id& id, Int8 start, Int8 length) {
        if (start < 0 || length < 1)
            return false;
        // With a known length of 100, start 90 and length 10 just fit, as 90 + 10 = 100, while
        // length 11 does not. For an unknown length only the sign checks above apply.
        const TSeqPos known = length_of(id);
        return known == kInvalidSeqPos || start + length <= Int8(known);
    };
    if (segs.IsDenseg()) {
        const CDense_seg& ds = segs.GetDenseg();
        const size_t dim = size_t(ds.GetDim());
        const size_t numseg = size_t(ds.GetNumseg());
        // The arrays are indexed by dim and numseg below, so their sizes are compared first. Two
        // rows and three segments need 2 ids, 3 lengths and 6 starts. The signed values are tested
        // as well, since a negative count would turn into a huge size_t.
        if (ds.GetDim() < 1 || ds.GetNumseg() < 0 || ds.GetIds().size() != dim
            || ds.GetLens().size() != numseg || ds.GetStarts().size() != dim * numseg)
            return false;
        for (size_t seg = 0; seg < numseg; ++seg) {
            for (size_t row = 0; row < dim; ++row) {
                // Starts are stored segment by segment, with one value per row. -1 marks a gap in
                // that row, which has no position to check.
                const Int8 start = ds.GetStarts()[seg * dim + row];
                if (start != -1 && !inside(*ds.GetIds()[row], start, ds.GetLens()[seg]))
                    return false;
            }
        }
        return true;
    }
    if (segs.IsStd()) {
        for (const CRef<CStd_seg>& seg : segs.GetStd()) {
            for (const CRef<CSeq_loc>& loc : seg->GetLoc()) {
                // Only intervals are checked; other locations pass. Ends are inclusive, and a
                // reversed interval such as 50 to 40 gives length -9 and is refused.
                if (loc->IsInt()
                    && !inside(loc->GetInt().GetId(), loc->GetInt().GetFrom(),
                               Int8(loc->GetInt().GetTo()) - loc->GetInt().GetFrom() + 1))
                    return false;
            }
        }
        return true;
    }
    if (segs.IsDisc()) {
        // A discontinuous alignment is made of whole alignments, so one bad part refuses it.
        for (const CRef<CSeq_align>& part : segs.GetDisc().Get())
            if (!AlignmentWithinSequences(*part, length_of))
                return false;
    }
    return true;
}

// Returns one alignment set per query, in query order, with an empty set for a query without
// alignments. For queries A, B, C and alignments of A and C the result is A's set, an empty set
// and C's set.
CSearchResultSet::TSeqAlignVector CRemoteTovin::GetSeqAlignSets(void)
{
    // Runs of consecutive alignments of one query, in the reply's order.
    std::vector<CRef<CSeq_align_set>> groups;
    CRef<CSeq_align_set> all = GetAlignments();
    if (all.NotEmpty() && all->IsSet()) {
        const CSeq_id* previous = nullptr;
        for (const CRef<CSeq_align>& align : all->Get()) {
            // `previous` points into the alignments held by `all`, so it stays valid for the whole
            // loop.
            const CSeq_id& query = align->GetSeq_id(0);
            if (!previous || !s_SameId(query, *previous))
                groups.push_back(CRef<CSeq_align_set>(new CSeq_align_set));
            groups.back()->Set().push_back(align);
            previous = &query;
        }
    }

    CSearchResultSet::TQueryIdVector query_ids;
    x_ExtractQueryIds(query_ids);
    CSearchResultSet::TSeqAlignVector result;
    size_t cursor = 0;
    for (const CConstRef<CSeq_id>& id : query_ids) {
        // The cursor moves only on a match, so one pass is enough as long as the runs come in
        // query order.
        if (cursor < groups.size() &&
            s_SameId(groups[cursor]->Get().front()->GetSeq_id(0), *id)) {
            result.push_back(groups[cursor++]);
        } else {
            result.push_back(CRef<CSeq_align_set>(new CSeq_align_set));
        }
    }
    return result;
}

TSeqLocInfoVector CRemoteTovin::GetMasks(void)
{
    // There is one entry per query from the start, so a search without masks still returns a
    // vector of the full size.
    TSeqLocInfoVector result((*GetQueries()).GetNumQueries());
    const TTovin4Masks masks = x_GetMasks();
    if (masks.empty())
        return result;
    const ETovinProgramType program = NetworkProgram2TovinProgramType(m_Program, m_Service);
    size_t slot = 0;
    const CSeq_id* current = nullptr;
    for (const CRef<CTovin4_mask>& mask : masks) {
        const CSeq_loc& loc = *mask->GetLocations().front();
        const CSeq_id& id = *loc.GetId();
        if (!current)
            current = &id;
        else if (!s_SameId(id, *current)) {
            ++slot;
            current = &id;
        }
        // A reply may name more queries than were sent: those masks have no
        // query to go to.
        if (slot >= result.size())
            break;
        // The frame belongs to the whole mask and is given to each of its intervals. It is 0 for a
        // program that does not translate its query.
        const int frame = NetworkFrame2FrameNumber(mask->GetFrame(), program);
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            // The interval and its id are copied, so the returned masks do not share them with the
            // reply.
            CRef<CSeq_interval> copy(new CSeq_interval);
            CRef<CSeq_id> copy_id(new CSeq_id);
            copy_id->Assign(itv->GetId());
            copy->SetId(*copy_id);
            copy->SetFrom(itv->GetFrom());
            copy->SetTo(itv->GetTo());
            result[slot].push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(copy.GetPointer(), frame)));
        }
    }
    return result;
}

// Assembles the complete result: alignments per query, messages, statistics and masks. Unless the
// data come from an archive, it first submits the search and waits. The alignments are checked
// against the lengths of the queries that were sent; the remaining parts are then gathered into
// vectors that run parallel to the queries.
CRef<CSearchResultSet> CRemoteTovin::GetResultSet(void)
{
    if (!m_ReadFile)
        SubmitSync();
    CSearchResultSet::TSeqAlignVector alignments = GetSeqAlignSets();

    // The queries sent give their lengths; an alignment past them is not
    // a result of this search.
    std::list<CRef<CBioseq>> sent;
    CRef<CTovin4_queries> queries = GetQueries();
    if (queries.NotEmpty() && queries->IsBioseq_set())
        FlattenBioseqSet(queries->GetBioseq_set(), sent);
    // Lengths are known only when the queries are held as sequences. For locations or a PSSM
    // `sent` is empty and kInvalidSeqPos is returned, which reduces the check to the shape of the
    // alignment. Subject ids are usually unknown here too, unless they match a query.
    const TSequenceLengthOf query_length = [&](const CSeq_id& id) -> TSeqPos {
        for (const CRef<CBioseq>& seq : sent) {
            if (!seq->IsSetInst() || !seq->GetInst().IsSetLength() || !seq->IsSetId())
                continue;
            for (const CRef<CSeq_id>& own : seq->GetId())
                if (s_SameId(*own, id))
                    return seq->GetInst().GetLength();
        }
        return kInvalidSeqPos;
    };
    for (const CRef<CSeq_align_set>& set : alignments) {
        for (const CRef<CSeq_align>& align : set->Get()) {
            // One alignment outside its sequences rejects the whole reply; no partial result is
            // returned.
            if (!AlignmentWithinSequences(*align, query_length))
                VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                           "Bad reply: an alignment of " + align->GetSeq_id(0).AsFastaString()
                               + " lies outside its sequences");
        }
    }

    TQueryMessages query_msgs;
    for (const std::string& w : GetWarningVector())
        query_msgs.push_back(CRef<CSearchMessage>(
            new CSearchMessage(eSeverityWarning, kTovinMessageNoContext, w)));
    for (const std::string& e : GetErrorVector())
        query_msgs.push_back(CRef<CSearchMessage>(
            new CSearchMessage(eSeverityError, kTovinMessageNoContext, e)));
    TSearchMessages messages;
    // Errors and warnings concern the search as a whole, so each query gets the same list. At
    // least one entry is made, so that the messages have a place even without queries.
    messages.resize(std::max<size_t>(alignments.size(), 1), query_msgs);
    if (m_Verbose == eDebug)
        std::cout << "Error/Warning messages: '" << messages.ToString() << "'" << std::endl;

    CSearchResultSet::TQueryIdVector query_ids;
    x_ExtractQueryIds(query_ids);
    if (alignments.empty())
        query_ids.resize(1);

    Int8 search_space = 0, length_adjustment = 0;
    const std::list<std::string> stats = GetSearchStats();
    // Parses the number left after the prefix is removed: "Length adjustment: 30" gives 30. A line
    // without the prefix leaves `out` alone, so a value the statistics do not mention stays 0.
    auto value_of = [](const std::string& text, const std::string& prefix, Int8& out) {
        if (text.find(prefix) == std::string::npos)
            return;
        std::string rest = text;
        NStr::ReplaceInPlace(rest, prefix, "");
        out = NStr::StringToInt8(rest, NStr::fS2N_NoThrow, 10);
    };
    for (const std::string& text : stats) {
        value_of(text, "Effective search space used: ", search_space);
        value_of(text, "Length adjustment: ", length_adjustment);
    }
    // For these two services the matrix name in the options is overwritten with the one from the
    // statistics; the first line that names one is used.
    if (m_Service == "rpstovin" || m_Service == "rpsttovinn") {
        for (const std::string& text : stats) {
            if (text.find("Matrix: ") == std::string::npos)
                continue;
            std::string name = text;
            NStr::ReplaceInPlace(name, "Matrix: ", "");
            m_OptionsHandle->SetOptions().SetMatrixName(name.c_str());
            break;
        }
    }

    // In each pair the first value is for ungapped and the second for gapped statistics. A kind
    // for which the reply has no block stays 0.
    std::pair<double, double> lambda(0.0, 0.0), k(0.0, 0.0), h(0.0, 0.0);
    bool seen_gapped = false, seen_ungapped = false;
    for (const CRef<CTovin4_ka_block>& block : GetKABlocks()) {
        if (block->GetGapped()) {
            lambda.second = block->GetLambda();
            k.second = block->GetK();
            h.second = block->GetH();
            seen_gapped = true;
        } else {
            lambda.first = block->GetLambda();
            k.first = block->GetK();
            h.first = block->GetH();
            seen_ungapped = true;
        }
        // Stops once both kinds have been seen; until then a later block of the same kind replaces
        // the earlier one.
        if (seen_gapped && seen_ungapped)
            break;
    }
    CRef<CTovinAncillaryData> ancillary(
        new CTovinAncillaryData(lambda, k, h, search_space, m_Task == "zevovezo"));
    // The same ancillary object is then entered for each query, so a change made through one entry
    // shows in the others.
    ancillary->SetLengthAdjustment(static_cast<int>(length_adjustment));
    CSearchResultSet::TAncillaryVector ancillary_vector(alignments.size(), ancillary);

    const TSeqLocInfoVector masks = GetMasks();
    CRef<CSearchResultSet> result(new CSearchResultSet(query_ids, alignments, messages,
                                                       ancillary_vector, &masks,
                                                       ePerQuery, nullptr));
    result->SetRID(GetRID());
    return result;
}

} // namespace tovin
} // namespace vorn
