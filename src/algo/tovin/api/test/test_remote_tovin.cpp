// The remote search client: how it is made, the request it builds, and its
// exchanges with a stub of the service on the loopback interface (a queued
// search, one still pending, one done, error replies and garbage).
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/remote_tovin.hpp>
#include <connect/vorn_socket.hpp>
#include <algo/tovin/api/remote_tovin_exception.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_error_code_.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_get_request_info_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_request.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_result_types_.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/Tovin4_value.hpp>

#include "../../../../corelib/test/diag_test_util.hpp"
#include "../../../../objects/tovin/test/tovin4_stub.hpp"
#include "remote_fixture.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::tovin::test;
using vorn_test::CServiceSettings;
using vorn_test::SStub;
using vorn_test::s_Encode;
using vorn_test::s_Http;

namespace {

const CSearchDatabase& Db(void)
{
    static const CSearchDatabase db("profiles", CSearchDatabase::eProteinDatabase);
    return db;
}

CTovin4_queue_search_request& Body(CRemoteTovin& client)
{
    return client.GetSearchStrategy()->SetBody().SetQueue_search();
}

/// A reply of the service: the body variant and its errors (code, message;
/// an empty message is left unset).
std::string Reply(CTovin4_reply_body::E_Choice variant,
                  const std::vector<std::pair<int, std::string>>& errors = {},
                  const std::string& rid = "")
{
    CTovin4_reply reply;
    reply.SetBody().Select(variant);
    if (variant == CTovin4_reply_body::e_Queue_search && !rid.empty())
        reply.SetBody().SetQueue_search().SetRequest_id(rid);
    for (const auto& e : errors) {
        CRef<CTovin4_error> err(new CTovin4_error);
        err->SetCode(e.first);
        if (!e.second.empty())
            err->SetMessage(e.second);
        reply.SetErrors().push_back(err);
    }
    return s_Http(s_Encode(reply));
}

}  // namespace

TEST(RemoteTovin, Construction)
{
    SProteinBatch batch;
    CRemoteTovin full(batch.Factory(), Handle(eRPSTovin), Db());
    EXPECT_EQ(full.x_GetState(), CRemoteTovin::eNotSubmitted);
    EXPECT_NO_THROW(full.x_CheckConfig());

    CRemoteTovin bare(Handle(eRPSTovin).GetPointer());
    EXPECT_EQ(bare.x_GetState(), CRemoteTovin::eNotSubmitted);
    try {
        bare.GetSearchStrategy();
        ADD_FAILURE() << "an incomplete request was accepted";
    } catch (const CRemoteTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CRemoteTovinException::eIncompleteConfig);
        EXPECT_EQ(e.GetMsg(), "Configuration required: <queries> <subject>");
    }

    CRemoteTovin by_rid("R-17");
    EXPECT_EQ(by_rid.x_GetState(), CRemoteTovin::ePending);
    EXPECT_EQ(by_rid.GetRID(), "R-17");

    std::istringstream asn("Tovin4-archive ::= { }");
    CRemoteTovin archive(asn);
    EXPECT_EQ(archive.x_GetState(), CRemoteTovin::eNotSubmitted);

    ExpectTovinFailures({
        {[] { CRemoteTovin c(static_cast<CTovinOptionsHandle*>(nullptr)); },
         "NULL argument specified: options handle"},
        {[] { CRemoteTovin c(Handle(eRPSTovin, eLocal).GetPointer()); },
         "CRemoteTovin: No remote API options."},
        {[] { CRemoteTovin c{std::string()}; }, "Empty RID string specified"},
        {[] {
             std::istringstream fasta(">q\nACDEFGHIK\n");
             CRemoteTovin c(fasta);
         },
         "TOVIN archive must be one of text ASN.1, binary ASN.1 or XML."},
        {[&] { CRemoteTovin c(batch.Factory(), CRef<CTovinOptionsHandle>(), Db()); },
         "Error: No options specified"},
        {[&] {
             CSearchDatabase none("", CSearchDatabase::eProteinDatabase);
             CRemoteTovin c(batch.Factory(), Handle(eRPSTovin), none);
         },
         "Error: No database specified"},
        {[] { CRemoteTovin c(CRef<CPssmWithParameters>(), Handle(eZEVOvezo), Db()); },
         "Error: No PSSM specified"},
        {[] { CRemoteTovin c(CRef<IQueryFactory>(), Handle(eRPSTovin), Db()); },
         "Error: No queries specified"},
    });
}

TEST(RemoteTovin, RequestBuilding)
{
    SProteinBatch batch;
    CRemoteTovin client(batch.Factory(), Handle(eRPSTovin), Db());
    client.SetClientId("me");
    CRef<CTovin4_request> req = client.GetSearchStrategy();
    EXPECT_EQ(req->GetIdent(), "me");
    CTovin4_queue_search_request& body = req->SetBody().SetQueue_search();
    EXPECT_EQ(body.GetProgram(), "tovinp");
    EXPECT_EQ(body.GetService(), "rpstovin");
    EXPECT_EQ(body.GetSubject().GetDatabase(), "profiles");
    ASSERT_TRUE(body.GetQueries().IsBioseq_set());
    EXPECT_TRUE(body.IsSetAlgorithm_options());

    // Masks must match the queries, one entry each.
    TSeqLocInfoVector two(2), three(3);
    client.SetQueryMasks(two);
    EXPECT_EQ(Failure([&] { client.SetQueryMasks(three); }),
              "Mismatched number of queries (2) and masking locations (3)");

    ExpectTovinFailures({{[&] { client.SetGIList({1}); },
                          "Submitting gi lists remotely is currently not supported"},
                         {[&] { client.SetNegativeGIList({1}); },
                          "Submitting negative gi lists remotely is currently not supported"}},
                        CTovinException::eNotSupported);
    ExpectTovinFailures({{[&] { client.SetPorvaneQuery(nullptr); },
                          "NULL specified for porvane query."},
                         {[&] { client.SetDatabase(""); }, "NULL specified for database."}});

    // Both filtering setters write the masking type; -1 and "" write nothing.
    CRemoteTovin limited(batch.Factory(), Handle(eRPSTovin), Db());
    limited.SetDbFilteringAlgorithmId(-1, eHardSubjectMasking);
    limited.SetDbFilteringAlgorithmKey("", eHardSubjectMasking);
    limited.SetPorvaneQuery("");
    EXPECT_TRUE(Names(Body(limited)).empty());
    limited.SetDbFilteringAlgorithmId(5, eHardSubjectMasking);
    limited.SetDbFilteringAlgorithmKey("seg", eHardSubjectMasking);
    EXPECT_EQ(limited.GetSubjectMaskingType(), eHardSubjectMasking);
    EXPECT_EQ(Names(Body(limited)),
              (std::vector<std::string>{"DbFilteringAlgorithmId", "SubjectMaskingType",
                                        "DbFilteringAlgorithmKey", "SubjectMaskingType"}));
}

TEST(RemoteTovin, QueryRangeAndMasksReachTheRequest)
{
    SScopeFixture fx;
    fx.Add(MakeProtein("q", std::string(500, 'A')));
    CRef<CSeq_loc> loc = SScopeFixture::Interval("q", 100, 199, eNa_strand_unknown);
    CRef<CSeq_loc> mask(new CSeq_loc);
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId().SetLocal().SetStr("q");
    itv->SetFrom(120);
    itv->SetTo(129);
    mask->SetPacked_int().Set().push_back(itv);
    TSeqLocVector v{SSeqLoc(loc.GetPointer(), fx.scope.GetPointer(), mask.GetPointer())};
    CRef<IQueryFactory> f(new CObjMgr_QueryFactory(v));
    CRemoteTovin client(f, Handle(eRPSTovin), Db());
    CTovin4_queue_search_request& body = Body(client);
    EXPECT_EQ(Names(body),
              (std::vector<std::string>{"RequiredStart", "RequiredEnd", "LCaseMask"}));
    const CTovin4_parameters& opts = body.GetProgram_options();
    EXPECT_EQ(opts.GetParamByName("RequiredStart")->GetValue().GetInteger(), 100);
    EXPECT_EQ(opts.GetParamByName("RequiredEnd")->GetValue().GetInteger(), 199);
}

TEST(RemoteTovin, PssmQueries)
{
    struct SCase {
        EProgram    program;
        std::string service;   // after the PSSM is set; empty: refused
        std::string failure;
    } cases[] = {
        {eZEVOvezo, "psi", ""},
        {eTovinp, "psi", ""},
        {eVaredEdavi, "delta_tovin", ""},
        {eRPSTovin, "", "PSI-Tovin cannot also be rpstovin."},
        {eTovinx, "", "PSI-Tovin is only supported for tovinp."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.failure);
        if (c.service.empty()) {
            EXPECT_EQ(Failure([&] { CRemoteTovin r(TestPssm(), Handle(c.program), Db()); }),
                      c.failure);
            continue;
        }
        CRemoteTovin r(TestPssm(), Handle(c.program), Db());
        CTovin4_queue_search_request& body = Body(r);
        EXPECT_EQ(body.GetService(), c.service);
        EXPECT_TRUE(body.GetQueries().IsPssm());
    }
    // Sizes that do not match the lists are refused before anything reads them.
    CRef<CPssmWithParameters> short_list = TestPssm();
    short_list->SetPssm().SetNumColumns(30);
    EXPECT_NE(Failure([&] { CRemoteTovin r(short_list, Handle(eZEVOvezo), Db()); }),
              "no exception");
}

TEST(RemoteTovin, SubmissionAndPolling)
{
    SProteinBatch batch;
    const int pending = eTovin4_error_code_search_pending;
    // queued, still pending, done
    {
        SStub stub({Reply(CTovin4_reply_body::e_Queue_search, {}, "R1"),
                    Reply(CTovin4_reply_body::e_Get_search_results, {{pending, ""}}),
                    Reply(CTovin4_reply_body::e_Get_search_results)});
        CServiceSettings settings(stub.server.Port());
        CRemoteTovin client(batch.Factory(), Handle(eRPSTovin), Db());
        client.SetClientId("tester");
        EXPECT_TRUE(client.Submit());
        EXPECT_EQ(client.GetRID(), "R1");
        EXPECT_EQ(client.x_GetState(), CRemoteTovin::ePending);
        EXPECT_FALSE(client.CheckDone());
        EXPECT_EQ(client.x_GetState(), CRemoteTovin::ePending);
        EXPECT_TRUE(client.CheckDone());
        EXPECT_EQ(client.x_GetState(), CRemoteTovin::eDone);
        EXPECT_EQ(client.CheckStatus(), CRemoteTovin::eStatus_Done);
        ASSERT_EQ(stub.Count(), 3u);
        CRef<CTovin4_request> sent = stub.Decoded(0);
        EXPECT_EQ(sent->GetIdent(), "tester");
        EXPECT_TRUE(sent->GetBody().IsQueue_search());
        EXPECT_EQ(stub.Decoded(1)->GetBody().GetGet_search_results().GetRequest_id(), "R1");
    }
    // errors and warnings of a reply become texts, in order
    {
        SStub stub({Reply(CTovin4_reply_body::e_Get_search_results,
                          {{eTovin4_error_code_bad_request, "M"},
                           {eTovin4_error_code_conversion_warning, ""},
                           {eTovin4_error_code_internal_error, ""}})});
        CServiceSettings settings(stub.server.Port());
        CRemoteTovin client("R2");
        EXPECT_TRUE(client.CheckDone());
        EXPECT_EQ(client.x_GetState(), CRemoteTovin::eFailed);
        EXPECT_EQ(client.GetErrors(), "bad_request: M\ninternal_error");
        EXPECT_EQ(client.GetWarnings(), "conversion_warning");
        EXPECT_EQ(client.CheckStatus(), CRemoteTovin::eStatus_Failed);
    }
    // an unknown request id, and a done reply of the wrong kind
    {
        SStub stub({Reply(CTovin4_reply_body::e_Get_search_results,
                          {{eTovin4_error_code_bad_request_id, ""}}),
                    Reply(CTovin4_reply_body::e_Get_databases)});
        CServiceSettings settings(stub.server.Port());
        CRemoteTovin unknown("nope");
        EXPECT_EQ(unknown.CheckStatus(), CRemoteTovin::eStatus_Unknown);
        EXPECT_EQ(unknown.GetErrors(), "Invalid/unknown RID (bad_request_id)");
        CRemoteTovin wrong("R3");
        EXPECT_TRUE(wrong.CheckDone());
        EXPECT_EQ(wrong.GetErrors(), "Results were not a get-search-results reply");
    }
    // a submission refused by the service
    {
        SStub stub({Reply(CTovin4_reply_body::e_Queue_search,
                          {{eTovin4_error_code_not_allowed, "no"}})});
        CServiceSettings settings(stub.server.Port());
        CRemoteTovin client(batch.Factory(), Handle(eRPSTovin), Db());
        EXPECT_FALSE(client.Submit());
        EXPECT_EQ(client.x_GetState(), CRemoteTovin::eFailed);
        EXPECT_EQ(client.GetErrors(), "not_allowed: no");
    }
    // garbage: the exchange fails, and the search stays pending
    {
        SStub stub({s_Http("garbage"), s_Http("garbage"), s_Http("garbage")});
        CServiceSettings settings(stub.server.Port());
        CRemoteTovin client("R4");
        EXPECT_NE(Failure([&] { client.CheckDone(); }), "no exception");
        EXPECT_EQ(client.x_GetState(), CRemoteTovin::ePending);
    }
}

TEST(RemoteTovin, PollingLimit)
{
    // No time left: the submission is the only exchange.
    SProteinBatch batch;
    SStub stub({Reply(CTovin4_reply_body::e_Queue_search, {}, "R5")});
    CServiceSettings settings(stub.server.Port());
    CRemoteTovin client(batch.Factory(), Handle(eRPSTovin), Db());
    EXPECT_FALSE(client.SubmitSync(0));
    EXPECT_EQ(client.x_GetState(), CRemoteTovin::ePending);
    EXPECT_EQ(stub.Count(), 1u);
}

namespace {

std::string Align(const std::string& query, const std::string& subject)
{
    return "{ type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local str \"" + query +
           "\", local str \"" + subject + "\" }, starts { 0, 0 }, lens { 10 } } }";
}

std::string Mask(const std::string& id, int from, int to)
{
    return "{ locations { packed-int { { from " + std::to_string(from) + ", to " +
           std::to_string(to) + ", id local str \"" + id + "\" } } }, frame notset }";
}

/// An archive of a search of the queries q1, q2 and q3 with the given
/// results members.
std::string Archive(const std::string& results)
{
    return "Tovin4-archive ::= { request { body queue-search { program \"tovinp\", "
           "service \"rpstovin\", queries seq-loc-list { whole local str \"q1\", "
           "whole local str \"q2\", whole local str \"q3\" }, subject database \"profiles\" } }, "
           "results { " + results + " } }";
}

}  // namespace

TEST(RemoteTovin, ArchiveResults)
{
    std::istringstream in(Archive(
        "alignments { " + Align("q1", "s1") + ", " + Align("q1", "s2") + ", " +
        Align("q3", "s1") + ", " + Align("q1", "s3") + " }, "
        "masks { " + Mask("q1", 0, 4) + ", " + Mask("q1", 8, 9) + ", " + Mask("q3", 2, 3) + ", " +
        Mask("q7", 0, 1) + ", " + Mask("q8", 0, 1) + " }, "
        "ka-blocks { { lambda 0.3, k 0.1, h 0.5, gapped TRUE }, "
        "{ lambda 0.25, k 0.04, h 0.4, gapped TRUE }, "
        "{ lambda 0.32, k 0.13, h 0.6, gapped FALSE }, "
        "{ lambda 9.0, k 9.0, h 9.0, gapped TRUE } }, "
        "search-stats { \"Effective search space used: 12345\", \"Length adjustment: 17\" }"));
    CRemoteTovin client(in);
    ASSERT_TRUE(client.LoadFromArchive());
    EXPECT_EQ(client.GetProgram(), "tovinp");
    EXPECT_TRUE(client.IsDbSearch());

    CRef<CSearchResultSet> results = client.GetResultSet();
    ASSERT_EQ(results->size(), 3u);
    // q1's first run of hits, none for q2, q3's; q1's late hit is dropped.
    EXPECT_EQ((*results)[0].GetSeqAlign()->Get().size(), 2u);
    EXPECT_TRUE((*results)[1].GetSeqAlign()->Get().empty());
    EXPECT_EQ((*results)[2].GetSeqAlign()->Get().size(), 1u);

    const CTovinAncillaryData& data = *(*results)[0].GetAncillaryData();
    EXPECT_EQ(data.GetSearchSpace(), 12345);
    EXPECT_EQ(data.GetLengthAdjustment(), 17);
    EXPECT_DOUBLE_EQ(data.GetGappedKarlinBlk()->lambda, 0.25);
    EXPECT_DOUBLE_EQ(data.GetUngappedKarlinBlk()->lambda, 0.32);

    // Masks go by runs of ids: q3's run lands in the second slot, and runs
    // past the last query are dropped.
    const TSeqLocInfoVector masks = client.GetMasks();
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[0].size(), 2u);
    ASSERT_EQ(masks[1].size(), 1u);
    EXPECT_EQ(masks[1].front()->GetInterval().GetFrom(), 2u);
    EXPECT_EQ(masks[2].size(), 1u);

    EXPECT_FALSE(client.LoadFromArchive());
}

TEST(RemoteTovin, ArchiveStatisticsAndMessages)
{
    struct SCase {
        const char* stats;
        Int8        space;
    } cases[] = {
        {"\"Effective search space used: abc\"", 0},
        {"\"Effective search space used: 5\", \"Effective search space used: 7\"", 7},
        {"\"nothing\"", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stats);
        std::istringstream in(Archive(std::string("search-stats { ") + c.stats + " }"));
        CRemoteTovin client(in);
        ASSERT_TRUE(client.LoadFromArchive());
        CRef<CSearchResultSet> results = client.GetResultSet();
        ASSERT_EQ(results->size(), 3u);
        EXPECT_EQ((*results)[2].GetAncillaryData()->GetSearchSpace(), c.space);
        EXPECT_TRUE((*results)[2].GetSeqAlign()->Get().empty());
    }

    // An archive of error messages only: true, and nothing is recovered; a
    // fatal message of the archive does not end the reader.
    std::istringstream err("Tovin4-archive ::= { request { body get-request-info { "
                           "request-id \"Error\" } }, results { }, "
                           "messages { { code 1, message \"careful\" }, "
                           "{ code 4, message \"fatal in the run that wrote it\" }, "
                           "{ code 7, message \"odd\" }, { code 2 } } }");
    CRemoteTovin client(err);
    EXPECT_TRUE(client.LoadFromArchive());
    EXPECT_TRUE(client.IsErrMsgArchive());
}

TEST(RemoteTovin, RequestInfoFromTheService)
{
    CTovin4_reply info;
    CTovin4_get_request_info_reply& r = info.SetBody().SetGet_request_info();
    r.SetDatabase().SetName("profiles");
    r.SetDatabase().SetType(eTovin4_residue_type_protein);
    r.SetProgram("tovinp");
    r.SetService("rpstovin");
    r.SetCreated_by("someone");
    r.SetQueries().SetSeq_loc_list();
    r.SetAlgorithm_options();
    r.SetProgram_options();
    SStub stub({Reply(CTovin4_reply_body::e_Get_search_results), s_Http(s_Encode(info))});
    CServiceSettings settings(stub.server.Port());
    CRemoteTovin client("R9");
    EXPECT_EQ(client.GetProgram(), "tovinp");
    EXPECT_EQ(client.GetProgram(), "tovinp");
    EXPECT_EQ(client.GetCreatedBy(), "someone");
    EXPECT_TRUE(client.IsDbSearch());
    EXPECT_EQ(stub.Count(), 2u);
    EXPECT_EQ(stub.Decoded(1)->GetBody().GetGet_request_info().GetRequest_id(), "R9");

    std::istringstream empty("Tovin4-archive ::= { }");
    CRemoteTovin reader(empty);
    EXPECT_EQ(Failure([&] { reader.GetProgram(); }), "Cannot fetch query info: No archive file.");
}

namespace {

/// A done reply whose one statistics line tells where it came from.
std::string Results(const std::string& origin)
{
    CTovin4_reply reply;
    reply.SetBody().SetGet_search_results().SetSearch_stats().push_back(origin);
    return s_Http(s_Encode(reply));
}

/// The environment variable `name` set (or unset, for null) for a scope.
class CEnvSetting
{
public:
    CEnvSetting(const char* name, const char* value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvSetting()
    {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
private:
    std::string m_Name, m_Old;
    bool m_Had;
};

bool AsksForStatisticsOnly(const CTovin4_request& request)
{
    const CTovin4_get_search_results_request& gsr = request.GetBody().GetGet_search_results();
    return gsr.IsSetResult_types() &&
           gsr.GetResult_types() == eTovin4_result_types_search_stats;
}

/// The severity of the one post that starts with `prefix`; -1 when there is
/// none.
int SeverityOf(const vorn_test::CDiagCapture& diag, const std::string& prefix)
{
    const vorn_test::SCaptured* post = vorn_test::FindPost(diag.Posted(), prefix);
    return post ? int(post->severity) : -1;
}

/// The posts of a file that could not be written, and of the cache's end.
void ExpectWriteFailureFallback(const vorn_test::CDiagCapture& diag)
{
    EXPECT_EQ(SeverityOf(diag, "CRemoteTovin::x_GetSearchResultsHTTP CAN'T WRITE CACHED DATA: "
                               "BAD/FAIL STATE"),
              eDiag_Error);
    EXPECT_EQ(SeverityOf(diag, "CRemoteTovin::x_GetSearchResultsHTTP: DISABLE CACHE, RE-READ"),
              eDiag_Info);
}

std::vector<std::string> Texts(const vorn_test::CDiagCapture& diag)
{
    std::vector<std::string> texts;
    for (const vorn_test::SCaptured& p : diag.Posted())
        texts.push_back(p.text);
    return texts;
}

}  // namespace

TEST(RemoteTovin, DiskCacheSwitch)
{
    const struct {
        const char* value;  // null: unset
        bool on;
    } cases[] = {{"ON", true}, {"on", true}, {"On", true}, {"", false},
                 {"off", false}, {"ON ", false}, {"yes", false}, {nullptr, false}};
    for (const auto& c : cases) {
        CEnvSetting cache("TOVIN4_DISK_CACHE", c.value);
        SStub stub({Results("first"), Results("second")});
        CServiceSettings settings(stub.server.Port());
        CRemoteTovin client("R1");
        EXPECT_TRUE(client.CheckDone()) << (c.value ? c.value : "unset");
        ASSERT_EQ(stub.Count(), c.on ? 2u : 1u) << (c.value ? c.value : "unset");
        EXPECT_EQ(AsksForStatisticsOnly(*stub.Decoded(0)), c.on);
        // With the cache the results are those of the second exchange.
        EXPECT_EQ(client.GetSearchStats(),
                  std::list<std::string>{c.on ? "second" : "first"});
    }
}

TEST(RemoteTovin, DiskCachePollsStatisticsThenFetchesTheResultsThroughAFile)
{
    CEnvSetting cache("TOVIN4_DISK_CACHE", "on");
    // The file lives in a directory of the test's own and leaves no trace.
    char dir[] = "/tmp/remote_cache_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    CEnvSetting tmpdir("TMPDIR", dir);
    const int pending = eTovin4_error_code_search_pending;
    SStub stub({Reply(CTovin4_reply_body::e_Get_search_results, {{pending, ""}}),
                Results("stats"), Results("from the file")});
    CServiceSettings settings(stub.server.Port());
    // The socket layer notes once per process how the local host is named;
    // that note is not the client's.
    char local_name[256];
    vorn::SOCK_gethostbyaddr(0, local_name, sizeof(local_name));
    vorn_test::CDiagCapture diag(eDiag_Info);
    CRemoteTovin client("R2");
    client.SetClientId("tester");
    // Still pending: the statistics request alone.
    EXPECT_FALSE(client.CheckDone());
    EXPECT_EQ(stub.Count(), 1u);
    EXPECT_EQ(client.x_GetState(), CRemoteTovin::ePending);
    EXPECT_TRUE(client.CheckDone());
    EXPECT_EQ(client.x_GetState(), CRemoteTovin::eDone);
    ASSERT_EQ(stub.Count(), 3u);
    EXPECT_TRUE(AsksForStatisticsOnly(*stub.Decoded(1)));
    CRef<CTovin4_request> full = stub.Decoded(2);
    EXPECT_FALSE(full->IsSetIdent());
    EXPECT_EQ(full->GetBody().GetGet_search_results().GetRequest_id(), "R2");
    EXPECT_FALSE(full->GetBody().GetGet_search_results().IsSetResult_types());
    EXPECT_NE(stub.Request(2).find("POST "), std::string::npos);
    EXPECT_EQ(client.GetSearchStats(), std::list<std::string>{"from the file"});
    EXPECT_EQ(rmdir(dir), 0) << "the temporary file is left";
    EXPECT_EQ(Texts(diag), (std::vector<std::string>{"CRemoteTovin: DISK CACHE IS ON",
                                                     "CRemoteTovin::x_CheckResultsDC",
                                                     "CRemoteTovin::x_CheckResultsDC"}));
    for (const vorn_test::SCaptured& p : diag.Posted()) {
        EXPECT_EQ(p.severity, eDiag_Info);
        EXPECT_TRUE(p.flags & ePostFlag_IsNote) << p.text;
    }

    // A statistics reply of the wrong kind ends the search.
    SStub wrong({Reply(CTovin4_reply_body::e_Get_databases)});
    CServiceSettings wrong_settings(wrong.server.Port());
    CRemoteTovin failed("R3");
    EXPECT_TRUE(failed.CheckDone());
    EXPECT_EQ(failed.GetErrors(), "Results were not a get-search-results reply");
    EXPECT_EQ(wrong.Count(), 1u);
}

TEST(RemoteTovin, DiskCacheTroubleFallsBackToTheCommonExchange)
{
    CEnvSetting cache("TOVIN4_DISK_CACHE", "ON");
    const int pending = eTovin4_error_code_search_pending;
    // A file whose content is not a reply: read once more without it.
    {
        SStub stub({Results("stats"), s_Http("garbage"), Results("common")});
        CServiceSettings settings(stub.server.Port());
        vorn_test::CDiagCapture diag(eDiag_Info);
        CRemoteTovin client("R4");
        EXPECT_TRUE(client.CheckDone());
        ASSERT_EQ(stub.Count(), 3u);
        EXPECT_FALSE(stub.Decoded(2)->GetBody().GetGet_search_results().IsSetResult_types());
        EXPECT_EQ(client.GetSearchStats(), std::list<std::string>{"common"});
        EXPECT_EQ(SeverityOf(diag, "CRemoteTovin::x_GetSearchResultsHTTP: DISABLE CACHE, "
                                   "CAN'T READ CACHED FILE, RE-READ"),
                  eDiag_Info);
    }
    // A temporary file that cannot be made: the service is not asked for
    // the results through it, the common exchange answers, and the next
    // check is a common one too.
    {
        CEnvSetting tmpdir("TMPDIR", "/nonexistent/for/the/cache");
        SStub stub({Results("stats"),
                    Reply(CTovin4_reply_body::e_Get_search_results, {{pending, ""}}),
                    Results("common")});
        CServiceSettings settings(stub.server.Port());
        vorn_test::CDiagCapture diag(eDiag_Info);
        CRemoteTovin client("R5");
        EXPECT_FALSE(client.CheckDone());
        EXPECT_TRUE(client.CheckDone());
        ASSERT_EQ(stub.Count(), 3u);
        EXPECT_FALSE(stub.Decoded(2)->GetBody().GetGet_search_results().IsSetResult_types());
        EXPECT_EQ(client.GetSearchStats(), std::list<std::string>{"common"});
        ExpectWriteFailureFallback(diag);
        int dc_checks = 0;
        for (const std::string& text : Texts(diag))
            dc_checks += text == "CRemoteTovin::x_CheckResultsDC";
        EXPECT_EQ(dc_checks, 1);
    }
    // A file that takes no more than a few bytes: the copy fails in the
    // write, and the common exchange answers.
    {
        SStub stub({Results("stats"), Results("cut short by the file size limit"),
                    Results("common")});
        CServiceSettings settings(stub.server.Port());
        vorn_test::CDiagCapture diag(eDiag_Info);
        CRemoteTovin client("R6");
        rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 16;
        void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool done = client.CheckDone();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
        EXPECT_TRUE(done);
        ASSERT_EQ(stub.Count(), 3u);
        EXPECT_EQ(client.GetSearchStats(), std::list<std::string>{"common"});
        ExpectWriteFailureFallback(diag);
    }
}
