#ifndef ALGO_TOVIN_API___REMOTE_TOVIN__HPP
#define ALGO_TOVIN_API___REMOTE_TOVIN__HPP

/// @file remote_tovin.hpp
/// The remote search client, and what saved strategies share with it:
/// reading a request from a stream, the program type of a remote program
/// name, query masks in their remote form and flattened subject sets.

#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstre.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/tovin/Tovin4_frame_type_.hpp>
#include <objects/tovin/Tovin4_mask.hpp>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
class CObjectIStream;
namespace objects {
class CBioseq;
class CBioseq_set;
class CPssmWithParameters;
class CSeq_align_set;
class CSeq_loc;
class CTovin4Field;
class CTovin4_archive;
class CTovin4_database;
class CTovin4_get_search_results_reply;
class CTovin4_ka_block;
class CTovin4_phi_alignments;
class CTovin4_mask;
class CTovin4_parameters;
class CTovin4_queries;
class CTovin4_queue_search_request;
class CTovin4_reply;
class CTovin4_request;
class CTovin4_request_body;
class CTovin4_value;
}
namespace tovin {

class CTovinOptionsHandle;
class CSearchDatabase;
class IQueryFactory;

/// The client of the remote search service: builds one queue-search
/// request, submits it, follows it by its request id and holds the reply.
/// A client can also follow an earlier search from its id alone, or read
/// an archive from a stream, in which case nothing is sent.
class CRemoteTovin : public CObject
{
public:
    typedef std::list<CRef<objects::CTovin4_mask>> TTovin4Masks;

    enum EDebugMode {
        eDebug = 0,
        eSilent = 1
    };

    enum EState {
        eNotSubmitted = 0,
        eFailed = 1,
        ePending = 2,
        eDone = 3
    };

    enum EImmediacy {
        ePollNow = 0,
        eSleepFirst = 1
    };

    enum ESearchStatus {
        eStatus_Unknown = 0,
        eStatus_Done = 1,
        eStatus_Pending = 2,
        eStatus_Failed = 3
    };

    /// The parts of a request still to be set, as bits of m_NeedConfig.
    enum EConfigPart {
        fConfigProgram = 1,
        fConfigService = 2,
        fConfigQueries = 4,
        fConfigSubject = 8,
        fConfigAll = 15
    };

    explicit CRemoteTovin(CTovinOptionsHandle* options);
    explicit CRemoteTovin(const std::string& rid);
    explicit CRemoteTovin(CVornIstream& in);
    CRemoteTovin(CRef<IQueryFactory> queries, CRef<CTovinOptionsHandle> options,
                 const CSearchDatabase& db);
    CRemoteTovin(CRef<IQueryFactory> queries, CRef<CTovinOptionsHandle> options,
                 CRef<IQueryFactory> subjects);
    CRemoteTovin(CRef<objects::CPssmWithParameters> pssm, CRef<CTovinOptionsHandle> options,
                 const CSearchDatabase& db);
    ~CRemoteTovin(void) override;

    const std::string& GetRID(void) const { return m_RID; }
    void SetVerbose(EDebugMode mode = eDebug) { m_Verbose = mode; }
    void SetClientId(const std::string& client_id) { m_ClientId = client_id; }
    ESubjectMaskingType GetSubjectMaskingType(void) const { return m_SubjectMaskingType; }

    // Queries, masks and subjects of the request.
    void SetQueries(CRef<objects::CBioseq_set> bioseqs);
    void SetQueries(CRef<objects::CBioseq_set> bioseqs, const objects::TSeqLocInfoVector& masks);
    void SetQueries(std::list<CRef<objects::CSeq_loc>>& seqlocs);
    void SetQueries(std::list<CRef<objects::CSeq_loc>>& seqlocs,
                    const objects::TSeqLocInfoVector& masks);
    void SetQueries(CRef<objects::CPssmWithParameters> pssm);
    void SetQueryMasks(const objects::TSeqLocInfoVector& masks);
    void SetDatabase(const std::string& name);
    void SetSubjectSequences(const std::list<CRef<objects::CBioseq>>& subj);
    void SetSubjectSequences(CRef<IQueryFactory> subj);

    // Limitations of the database.
    void SetGIList(const std::list<int>& gi_list);
    void SetNegativeGIList(const std::list<int>& gi_list);
    void SetPorvaneQuery(const char* x);
    void SetDbFilteringAlgorithmId(int algo_id, ESubjectMaskingType mask_type);
    void SetDbFilteringAlgorithmKey(std::string algo_key, ESubjectMaskingType mask_type);

    /// The request as a saved strategy; fails while a part is missing.
    CRef<objects::CTovin4_request> GetSearchStrategy(void);
    bool IsErrMsgArchive(void);

    // Submission and status.
    bool Submit(void);
    bool SubmitSync(void);
    bool SubmitSync(int seconds);
    bool CheckDone(void);
    ESearchStatus CheckStatus(void);
    std::string GetErrors(void);
    std::string GetWarnings(void);
    const std::vector<std::string>& GetErrorVector(void) { return m_Errors; }
    const std::vector<std::string>& GetWarningVector(void) { return m_Warnings; }
    std::string GetTitle(void);
    int GetPsiNumberOfIterations(void);

    // The request, recovered from the service or from the archive on
    // first use.
    std::string GetProgram(void);
    std::string GetService(void);
    std::string GetCreatedBy(void);
    CRef<objects::CTovin4_queries> GetQueries(void);
    CRef<objects::CTovin4_database> GetDatabases(void);
    bool IsDbSearch(void);
    std::list<CRef<objects::CBioseq>> GetSubjectSequences(void);
    std::list<CRef<objects::CSeq_loc>> GetSubjectSeqLocs(void);
    CRef<CTovinOptionsHandle> GetSearchOptions(void);
    /// The next archive of the stream; false at the end of the data.
    bool LoadFromArchive(void);

    // Readers of the results.
    CRef<objects::CSeq_align_set> GetAlignments(void);
    CRef<objects::CTovin4_phi_alignments> GetPhiAlignments(void);
    std::list<CRef<objects::CTovin4_ka_block>> GetKABlocks(void);
    std::list<std::string> GetSearchStats(void);
    CRef<objects::CPssmWithParameters> GetPSSM(void);
    CSearchResultSet::TSeqAlignVector GetSeqAlignSets(void);
    objects::TSeqLocInfoVector GetMasks(void);
    CRef<CSearchResultSet> GetResultSet(void);

    /// Query by query; a query without regions contributes nothing, and a
    /// translated query starts a new mask at each change of frame.
    static TTovin4Masks ConvertToRemoteMasks(const objects::TSeqLocInfoVector& masks,
                                             ETovinProgramType program,
                                             std::vector<std::string>* warnings = nullptr);

    EState x_GetState(void);
    void x_CheckConfig(void);

private:
    void x_Init(CTovinOptionsHandle* options, const std::string& program,
                const std::string& service);
    void x_Init(CTovinOptionsHandle* options);
    void x_Init(CRef<CTovinOptionsHandle> options, const CSearchDatabase& db);
    void x_Init(const std::string& rid);
    void x_Init(CVornIstream& in);
    void x_InitDiskCache(void);

    void x_InitQueries(CRef<IQueryFactory> queries);
    void x_ExtractUserSpecifiedMasks(CRef<IQueryFactory> query_factory,
                                     objects::TSeqLocInfoVector& masks);
    void x_SetMaskingLocationsForQueries(const objects::TSeqLocInfoVector& masks);
    void x_QueryMaskingLocationsToNetwork(void);
    void x_SetDatabase(const std::string& x);
    void x_SetSubjectSequences(const std::list<CRef<objects::CBioseq>>& subj);
    void x_GetSubjects(void);

    void x_GetRequestInfo(void);
    void x_GetRequestInfoFromRID(void);
    void x_GetRequestInfoFromFile(void);
    objects::CTovin4_get_search_results_reply* x_GetGSRR(void);
    TTovin4Masks x_GetMasks(void);
    void x_ExtractQueryIds(CSearchResultSet::TQueryIdVector& query_ids);

    void x_SetOneParam(const objects::CTovin4Field& field, const int* x);
    void x_SetOneParam(const objects::CTovin4Field& field, const char** x);
    void x_SetOneParam(const objects::CTovin4Field& field, const std::list<int>* x);
    void x_SetOneParam(const objects::CTovin4Field& field, const std::list<Int8>* x);
    void x_SetOneParam(const objects::CTovin4Field& field, objects::CTovin4_mask& mask);
    void x_SetOneParam(const objects::CTovin4Field& field, CRef<objects::CTovin4_value> value);
    void x_SetAlgoOpts(void);
    CRef<objects::CTovin4_request_body> x_GetTovin4SearchRequestBody(void);

    CRef<objects::CTovin4_reply> x_SendRequest(CRef<objects::CTovin4_request_body> body);
    /// One request and its reply over a protocol client of its own.
    CRef<objects::CTovin4_reply> x_Exchange(const objects::CTovin4_request& request);
    CRef<objects::CTovin4_reply> x_GetSearchResults(void);
    /// The search statistics only, which the disk cache polls with.
    CRef<objects::CTovin4_reply> x_GetSearchStatsOnly(void);
    void x_SubmitSearch(void);
    int x_DefaultTimeout(void) const { return 12600; }
    void x_PollUntilDone(EImmediacy immediacy, int seconds);
    /// One results check with `fetch`: the reply of a done search, or null
    /// while it is pending or once it failed.
    CRef<objects::CTovin4_reply> x_PollResults(CRef<objects::CTovin4_reply> (CRemoteTovin::*fetch)(void));
    void x_CheckResults(void);
    void x_CheckResultsDC(void);
    /// The complete results, fetched into a temporary file and read from
    /// it; any trouble with the file turns the disk cache off and asks again
    /// through the common exchange.
    CRef<objects::CTovin4_reply> x_GetSearchResultsHTTP(void);
    void x_SearchErrors(CRef<objects::CTovin4_reply> reply);
    bool x_IsUnknownRID(void);
    std::string x_GetStringFromSearchInfoReply(CRef<objects::CTovin4_reply> reply,
                                               const std::string& name,
                                               const std::string& value);
    CRef<objects::CTovin4_reply> x_AskSearchInfo(const std::string& value, bool checked);

    CRef<CTovinOptionsHandle>                   m_OptionsHandle;
    CRef<objects::CTovin4_queue_search_request> m_QueueSearchRequest;
    CRef<objects::CTovin4_reply>                m_Reply;
    CRef<objects::CTovin4_archive>              m_Archive;
    bool                                        m_ReadFile = false;
    std::unique_ptr<CObjectIStream>             m_ObjectStream;
    std::vector<std::string>                    m_Errors;
    std::vector<std::string>                    m_Warnings;
    std::string                                 m_RID;
    int                                         m_NoResponseRetries = 0;
    bool                                        m_Pending = false;
    EDebugMode                                  m_Verbose = eSilent;
    unsigned int                                m_NeedConfig = 0;
    CRef<objects::CTovin4_database>             m_Dbs;
    std::list<CRef<objects::CBioseq>>           m_SubjectSequences;
    std::list<CRef<objects::CSeq_loc>>          m_SubjectSeqLocs;
    std::string                                 m_Program;
    std::string                                 m_Service;
    std::string                                 m_CreatedBy;
    CRef<objects::CTovin4_queries>              m_Queries;
    CRef<objects::CTovin4_parameters>           m_AlgoOpts;
    CRef<objects::CTovin4_parameters>           m_ProgramOpts;
    CRef<objects::CTovin4_parameters>           m_FormatOpts;
    objects::TSeqLocInfoVector                  m_QueryMasks;
    std::string                                 m_PorvaneQuery;
    std::list<int>                              m_GiList;
    std::list<int>                              m_NegativeGiList;
    int                                         m_DbFilteringAlgorithmId = -1;
    std::string                                 m_DbFilteringAlgorithmKey;
    ESubjectMaskingType                         m_SubjectMaskingType = eNoSubjectMasking;
    std::string                                 m_Task;
    std::string                                 m_ClientId;
    bool                                        m_UseDiskCache = false;
};

/// A request as a get-search-strategy reply or as a plain request, in XML,
/// ASN.1 text or ASN.1 binary.  Throws CSerialException for any other
/// input.
CRef<objects::CTovin4_request> ExtractTovin4Request(CVornIstream& in);

/// Every Bioseq of the set, depth first, in order.
void FlattenBioseqSet(const objects::CBioseq_set& bss,
                      std::list<CRef<objects::CBioseq>>& out);

/// A sequence's length, kInvalidSeqPos when it is not known.
typedef std::function<TSeqPos(const objects::CSeq_id&)> TSequenceLengthOf;

/// Whether every segment of the alignment lies inside its sequences: no
/// start below 0 other than a gap's -1, no length below 1, and a start
/// plus length within each sequence whose length is known.  The rows of a
/// dense segment must match its count of segments.
bool AlignmentWithinSequences(const objects::CSeq_align& align,
                              const TSequenceLengthOf& length_of);

ETovinProgramType NetworkProgram2TovinProgramType(const std::string& program,
                                                  const std::string& service);

objects::ETovin4_frame_type FrameNumber2NetworkFrame(int frame, ETovinProgramType program);
int NetworkFrame2FrameNumber(objects::ETovin4_frame_type frame, ETovinProgramType program);

} // namespace tovin
} // namespace vorn

#endif
