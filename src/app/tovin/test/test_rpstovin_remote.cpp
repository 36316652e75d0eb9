// The built program with -remote against a stub of the remote search
// service on the loopback interface: a search queued, pending and done, a
// service that refuses it, replies that are garbage and a service that is
// not there.
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_residue_type_.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_database_info.hpp>
#include <objects/tovin/Tovin4_error_code_.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_request.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>

#include <algo/tovin/api/remote_tovin.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include "../../../objects/tovin/test/tovin4_stub.hpp"
#include "rpstovin_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::SStub;
using vorn_test::s_Encode;
using vorn_test::s_Http;

namespace fs = std::filesystem;

namespace {

// Drives the built program through scripted exchanges with a stub of the search service and checks
// what comes out. Reply objects are encoded into HTTP texts and handed to a stub, which serves
// them in order and keeps the requests it got for decoding. The fixture gives each test a
// directory of its own and points the program at the stub's port through environment variables. A
// test therefore sets up its stub first, then runs the program, then compares exit status, output,
// error text and recorded requests. One test leaves the service out and reads an archive back
// through the client library.
typedef vorn_test::SProgramRun SResult;

// Builds the body from its variant alone, so results without content stand for a finished search
// with no hits. An `error` of 0 means no error entry, and `message` is then dropped; `rid` counts
// for a queue-search reply and is ignored for other variants. Reply(e_Get_search_results,
// kPending) thus gives an empty results body with one error entry.
std::string Reply(CTovin4_reply_body::E_Choice variant, int error = 0,
                  const std::string& message = "", const std::string& rid = "")
{
    CTovin4_reply reply;
    reply.SetBody().Select(variant);
    if (variant == CTovin4_reply_body::e_Queue_search && !rid.empty())
        reply.SetBody().SetQueue_search().SetRequest_id(rid);
    if (error != 0) {
        CRef<CTovin4_error> err(new CTovin4_error);
        err->SetCode(error);
        if (!message.empty())
            err->SetMessage(message);
        reply.SetErrors().push_back(err);
    }
    return s_Http(s_Encode(reply));
}

// The service's description of the example's database, for the report.
std::string DatabaseInfoReply()
{
    CTovin4_reply reply;
    CRef<CTovin4_database_info> info(new CTovin4_database_info);
    // The description is fixed: it names "profiles" even in the test that searches "domains".
    info->SetDatabase().SetName("profiles");
    info->SetDatabase().SetType(eTovin4_residue_type_protein);
    info->SetDescription("Example profiles");
    info->SetLast_updated("01/02/2024 10:00:00");
    info->SetTotal_length(1000);
    info->SetNum_sequences(3);
    info->SetSeqtech(0);
    info->SetTaxid(0);
    reply.SetBody().SetGet_databases_ex().Set().push_back(info);
    return s_Http(s_Encode(reply));
}

/// A stub of the service that also describes the database.
std::unique_ptr<SStub> Service(std::vector<std::string> replies, int seconds = 10)
{
    // Held by pointer, the stub stays in place while its ownership passes to the test or into a
    // vector. Tests that go on to ask for results pass 60 for `seconds`, because the client waits
    // before it asks.
    std::unique_ptr<SStub> stub(new SStub(std::move(replies), seconds, 4));
    // Kept apart from the scripted replies, so a request for the description does not use up one
    // meant for the search. It has to be set before the program starts.
    stub->AnswerDatabaseInfo(DatabaseInfoReply());
    return stub;
}

class RpsTovinRemote : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        // Process id and test name together keep tests apart, also when several test processes run
        // at once.
        m_Dir = fs::temp_directory_path()
                / ("rpstovin_remote_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a directory of the same name, and copy_file fails on
        // a target that exists.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        // The iterator does not descend and copy_file takes regular files, so the example
        // directory has to stay flat.
        for (const auto& entry : fs::directory_iterator(EXAMPLE_DIR))
            fs::copy_file(entry.path(), m_Dir / entry.path().filename());
        // Written after the copying, so it replaces an rpstovin.ini that came with the example.
        // The temporary stream closes at the end of the statement, which puts the text on disk
        // before a program starts.
        std::ofstream(m_Dir / "rpstovin.ini") << "[TOVIN]\nDATA_LOADERS=none\n";
    }
    void TearDown(void) override { fs::remove_all(m_Dir); }

    /// The program on the example's queries with -remote, its service at
    /// `port` of the loopback interface.
    SResult Run(unsigned short port, const std::vector<std::string>& extra = {},
                bool remote = true, const std::string& env = "")
    {
        // Without `remote` just the flag is left out; the service variables below are set all the
        // same, and callers pass port 0.
        std::vector<std::string> args{"-query", "query.fa", "-db", m_Db};
        if (remote)
            args.push_back("-remote");
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::pair<std::string, std::string>> set{
            {"TOVIN4_SEARCH_CONN_HOST", "127.0.0.1"},
            {"TOVIN4_SEARCH_CONN_PORT", std::to_string(port)},
            {"TOVIN4_SEARCH_CONN_SCHEME", "http"},
            {"TOVIN4_SEARCH_CONN_PATH", "/tovin"},
            {"TOVIN4_SEARCH_CONN_TIMEOUT", "5"}};
        for (auto& kv : vorn_test::LocalServiceEnv(
                 "TOVIN4_SEARCH", "HTTP_POST 127.0.0.1:" + std::to_string(port) + " /tovin"))
            set.push_back(kv);
        // Settings are split at white space, so a value cannot hold a blank.
        // "DIAG_POST_LEVEL=Warning" has its first '=' at 15, which gives the name before it and
        // "Warning" after it; a word without '=' becomes a name with an empty value.
        std::istringstream words(env);
        for (std::string word; words >> word;) {
            const size_t eq = word.find('=');
            set.emplace_back(word.substr(0, eq),
                             eq == std::string::npos ? std::string() : word.substr(eq + 1));
        }
        return vorn_test::RunRpsTovin(m_Dir.string(), args, set);
    }

    fs::path m_Dir;
    // A test may change this before it calls Run. The change stays within that test, since gtest
    // builds a new fixture object for each one.
    std::string m_Db = "profiles";
};

// Sent as an error entry, yet the client is expected to ask again and not to fail.
const int kPending = eTovin4_error_code_search_pending;

// A finished search whose one alignment, of the first query (290 residues)
// with the example's first profile, is the single segment given.
std::string AlignmentReply(int query_start, int subject_start, int length)
{
    // The numbers go in unchecked, because most callers want an alignment that does not fit.
    // Starts count from 0: start 200 with length 91 covers 200 to 290, one past the last residue,
    // 289.
    CTovin4_reply reply;
    CTovin4_get_search_results_reply& results = reply.SetBody().SetGet_search_results();
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    CDense_seg& seg = align->SetSegs().SetDenseg();
    seg.SetDim(2);
    seg.SetNumseg(1);
    CRef<CSeq_id> query(new CSeq_id);
    query->SetLocal().SetStr("Query_1");
    CRef<CSeq_id> subject(new CSeq_id);
    subject->SetGeneral().SetDb("TV_ORD_ID");
    // The subject is named by its ordinal in the database, counted from 0.
    subject->SetGeneral().SetTag().SetId(0);
    seg.SetIds().push_back(query);
    seg.SetIds().push_back(subject);
    // Starts follow the order of the ids, query then subject. Two rows and one segment need two
    // starts and one length.
    seg.SetStarts().push_back(query_start);
    seg.SetStarts().push_back(subject_start);
    seg.SetLens().push_back(length);
    results.SetAlignments().Set().push_back(align);
    return s_Http(s_Encode(reply));
}

}  // namespace

TEST_F(RpsTovinRemote, QueuedPendingDone)
{
    std::unique_ptr<SStub> service =
        Service({Reply(CTovin4_reply_body::e_Queue_search, 0, "", "RID-1"),
                 Reply(CTovin4_reply_body::e_Get_search_results, kPending),
                 Reply(CTovin4_reply_body::e_Get_search_results)},
                60);
    SStub& stub = *service;
    SResult r = Run(stub.server.Port(), {"-outfmt", "6"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Fatal on failure, since the decoding below indexes the requests. Three means one to queue,
    // one answered as pending and one answered with results.
    ASSERT_EQ(stub.Count(), 3u);
    CRef<CTovin4_request> sent = stub.Decoded(0);
    ASSERT_TRUE(sent->GetBody().IsQueue_search());
    EXPECT_EQ(sent->GetBody().GetQueue_search().GetService(), "rpstovin");
    // The id handed out in the first reply has to come back in the last request.
    EXPECT_EQ(stub.Decoded(2)->GetBody().GetGet_search_results().GetRequest_id(), "RID-1");
    EXPECT_EQ(r.out, "") << r.out;
}

TEST_F(RpsTovinRemote, ServiceRefusesTheSearch)
{
    std::unique_ptr<SStub> service = Service({Reply(CTovin4_reply_body::e_Queue_search,
                                                    eTovin4_error_code_bad_request,
                                                    "unknown database")});
    SStub& stub = *service;
    SResult r = Run(stub.server.Port(), {"-outfmt", "6"});
    // A refusal is final: the search is neither queued again nor asked for.
    EXPECT_EQ(stub.Count(), 1u);
    EXPECT_NE((r.out + r.err).find("bad_request: unknown database"), std::string::npos)
        << r.out << r.err;
}

TEST_F(RpsTovinRemote, NetworkFailuresEndWithStatus5)
{
    {
        SCOPED_TRACE("garbage");
        // The HTTP around the text is well formed, so the failure comes from decoding the body.
        // Three copies are there because the client makes three tries.
        std::unique_ptr<SStub> service =
            Service({s_Http("garbage"), s_Http("garbage"), s_Http("garbage")});
        SStub& stub = *service;
        SResult r = Run(stub.server.Port(), {"-outfmt", "6"});
        EXPECT_EQ(r.status, 5) << r.err;
        // rfind with position 0 tests for a prefix; the newline count below then holds the report
        // to one line.
        EXPECT_EQ(r.err.rfind("Error: [rpstovin] Network error: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    {
        // Nobody listens on a port the stub held and gave up.
        unsigned short port = 0;
        {
            SStub none({});
            // The number outlives the stub, which is destroyed at the end of this inner block,
            // before the program runs.
            port = none.server.Port();
        }
        SResult r = Run(port, {"-outfmt", "6"});
        EXPECT_EQ(r.status, 5) << r.err;
        // The ending failure alone; each try's connection reports only at
        // a level asked for.
        EXPECT_EQ(r.err, "Error: [rpstovin] Network error: Failed to receive reply after 3 tries\n");
        SResult asked = Run(port, {"-outfmt", "6"}, true, "DIAG_POST_LEVEL=Warning");
        EXPECT_EQ(asked.status, 5) << asked.err;
        EXPECT_NE(asked.err.find("Connection refused"), std::string::npos) << asked.err;
    }
}

TEST_F(RpsTovinRemote, ArchiveReadBackGivesTheSearchThatWroteIt)
{
    // The tabular report's lines per query, and the archive of the same run.
    SResult table = Run(0, {"-outfmt", "6"}, false);
    ASSERT_EQ(table.status, 0) << table.err;
    // Parallel lists built from runs of equal query ids: lines of q1, q1, q2 give counts 2 and 1.
    // Queries without hits have no line and so no entry.
    std::vector<std::string> order;
    std::vector<size_t> per_query;
    std::istringstream lines(table.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string query = line.substr(0, line.find('\t'));
        if (order.empty() || order.back() != query) {
            order.push_back(query);
            per_query.push_back(0);
        }
        ++per_query.back();
    }
    // Without this, two empty lists of counts would compare equal below and prove nothing.
    ASSERT_FALSE(order.empty());
    SResult archive = Run(0, {"-outfmt", "11"}, false);
    ASSERT_EQ(archive.status, 0) << archive.err;

    std::istringstream in(archive.out);
    tovin::CRemoteTovin reader(in);
    ASSERT_TRUE(reader.LoadFromArchive());
    EXPECT_EQ(reader.GetProgram(), "tovinp");
    EXPECT_EQ(reader.GetService(), "rpstovin");
    CRef<tovin::CSearchResultSet> results = reader.GetResultSet();
    std::vector<size_t> hits;
    for (const auto& r : *results) {
        // Queries without hits are skipped to match the table's counts, though their search space
        // is still checked.
        if (!r->GetSeqAlign()->Get().empty())
            hits.push_back(r->GetSeqAlign()->Get().size());
        EXPECT_GT(r->GetAncillaryData()->GetSearchSpace(), 0);
    }
    EXPECT_EQ(hits, per_query);
    // The first load used up the one archive in the stream, so a second finds nothing.
    EXPECT_FALSE(reader.LoadFromArchive());
}

TEST_F(RpsTovinRemote, AlignmentOutsideItsSequencesIsABadReply)
{
    // The query has 290 residues, so start 290 is already outside and 200 + 91 = 291 ends one
    // past. 10 + 2147483647 does not fit a 32-bit int, which catches a check that adds in that
    // type. The last case shows that a fitting alignment is still reported.
    const struct {
        const char* name;
        const char* format;
        int         query_start;
        int         subject_start;
        int         length;
        int         status;
    } cases[] = {
        {"length of 2,000,000,000", "0", 0, 0, 2000000000, 5},
        {"length of 2,000,000,000", "5", 0, 0, 2000000000, 5},
        {"length of 2,000,000,000", "15", 0, 0, 2000000000, 5},
        {"start past the query", "0", 290, 0, 1, 5},
        {"query end one past", "6", 200, 0, 91, 5},
        {"start past the subject", "0", 0, 100000, 5, 5},
        {"start plus length overflowing", "6", 10, 10, 2147483647, 5},
        {"negative start", "6", -5, 0, 10, 5},
        {"inside both", "6", 0, 0, 20, 0},
    };
    // The client waits before it asks for the results: the runs go side
    // by side.
    std::vector<std::unique_ptr<SStub>> stubs;
    // Declared after the stubs and so destroyed before them. The destructor of a future from
    // std::async waits for its run, so an early exit takes away neither a stub nor the directory
    // from a running program.
    std::vector<std::future<SResult>> runs;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const auto& c = cases[i];
        stubs.push_back(Service({Reply(CTovin4_reply_body::e_Queue_search, 0, "", "RID-1"),
                                 AlignmentReply(c.query_start, c.subject_start, c.length)},
                                60));
        const unsigned short port = stubs.back()->server.Port();
        // `c` refers to an element of `cases`, which outlives the runs, while the port is local to
        // the iteration and is copied. Run just reads the fixture's members, so the calls can
        // overlap.
        runs.push_back(std::async(std::launch::async, [this, port, &c] {
            return Run(port, {"-outfmt", c.format});
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + ", format " + c.format);
        const SResult r = runs[i].get();
        EXPECT_EQ(r.status, c.status) << r.err;
        // Guards against a report that writes out the claimed 2,000,000,000 positions.
        EXPECT_LT(r.out.size(), 100000u);
        if (c.status != 0) {
            EXPECT_EQ(r.err.rfind("Error: [rpstovin] Network error: Bad reply: an alignment of "
                                  "lcl|Query_1", 0),
                      0u)
                << r.err;
            EXPECT_NE(r.err.find("lies outside its sequences"), std::string::npos) << r.err;
        } else {
            // The length of the one segment, as a whole field of the table.
            EXPECT_NE(r.out.find("\t20\t"), std::string::npos) << r.out;
        }
    }
}

TEST_F(RpsTovinRemote, ReplyOfTheWrongKindIsABadReply)
{
    // The database description asked for before the search is answered
    // with the reply to another request.
    std::unique_ptr<SStub> service(new SStub({}, 10, 4));
    service->AnswerDatabaseInfo(Reply(CTovin4_reply_body::e_Queue_search, 0, "", "RID-1"));
    SResult r = Run(service->server.Port(), {"-outfmt", "6"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, "Error: [rpstovin] Network error: Bad reply: queue-search reply to a "
                     "get-databases-ex request\n");
}

// A database that exists only on the service: nothing of it is looked for
// here, whatever the composition mode, and its loader's exchanges with the
// service report only at a level asked for.
TEST_F(RpsTovinRemote, DatabaseOfTheServiceOnly)
{
    m_Db = "domains";
    // Replaces the file from SetUp, which turned the loaders off; with one on, the quiet error
    // output checked below means something.
    std::ofstream(m_Dir / "rpstovin.ini") << "[TOVIN]\nDATA_LOADERS=tovindb\n";
    for (const char* compo : {"1", "0"}) {
        SCOPED_TRACE(compo);
        std::unique_ptr<SStub> service =
            Service({Reply(CTovin4_reply_body::e_Queue_search, 0, "", "RID-1"),
                     Reply(CTovin4_reply_body::e_Get_search_results)},
                    60);
        SResult r = Run(service->server.Port(), {"-outfmt", "6", "-comp_based_stats", compo});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Only the first request is decoded, so more of them do no harm.
        ASSERT_GE(service->Count(), 1u);
        EXPECT_EQ(service->Decoded(0)->GetBody().GetQueue_search().GetSubject().GetDatabase(),
                  "domains");

        unsigned short port = 0;
        {
            SStub none({});
            port = none.server.Port();
        }
        // The same settings with nobody listening: the loader must add no line of its own to the
        // final failure.
        SResult down = Run(port, {"-outfmt", "6", "-comp_based_stats", compo});
        EXPECT_EQ(down.status, 5) << down.err;
        EXPECT_EQ(down.err,
                  "Error: [rpstovin] Network error: Failed to receive reply after 3 tries\n");
    }
}
