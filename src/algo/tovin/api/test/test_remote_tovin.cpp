// The remote search client: how it is made, the request it builds, and its
// exchanges with a stub of the service on the loopback interface (a queued
// search, one still pending, one done, error replies and garbage).
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/remote_tovin_exception.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_error_code_.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_request.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/Tovin4_value.hpp>

#include "../../../../objects/tovin/test/tovin4_stub.hpp"
#include "remote_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
