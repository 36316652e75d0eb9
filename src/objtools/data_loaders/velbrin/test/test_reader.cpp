/*
 * Drives the connection pool of CReader through CScriptedReader, whose public flags and counters
 * let a test make slot creation, removal or connecting fail and then see what happened. Reader()
 * configures one from keys, Seconds() and Failure() turn a call into a duration or an error text,
 * and CDiagCapture collects the posted messages. The ReaderTest cases also need a request result,
 * because CReaderAllocatedConnection ties a slot to one. Lower time bounds sit a little under the
 * nominal wait.
 */
#include "scripted_reader.hpp"
#include "request_fixture.hpp"
#include "diag_test_util.hpp"

#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorntime.hpp>

#include "bounded.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using vorn_test::CDiagCapture;

namespace {

typedef CVBDataLoader::TParamTree TTree;


// A reader configured from the keys of its own node.
CRef<CScriptedReader> Reader(const std::vector<std::pair<std::string, std::string> >& keys,
                             int limit = 4)
{
    TTree node(TTree::TValueType("scripted", ""));
    for (const auto& kv : keys) {
        CVBDataLoader::SetParam(&node, kv.first, kv.second);
    }
    CRef<CScriptedReader> reader(new CScriptedReader("scripted", nullptr, limit));
    // Emptying the pool before InitParams makes the slot count read afterwards come from the keys
    // and `limit`, not from the constructor.
    reader->SetMaximumConnections(0);
    CConfig conf(static_cast<const TTree*>(&node));
    reader->InitParams(conf, "scripted", 1);
    return reader;
}

// Short waits after failed connects: 0.05 s, then 0.1, 0.2, ...
const std::vector<std::pair<std::string, std::string> > kFastWaits = {
    {"wait_time", "0.05"}, {"wait_time_multiplier", "2"}, {"wait_time_increment", "0"},
    {"wait_time_max", "0.2"}};

double Seconds(const std::function<void()>& f)
{
    CStopWatch sw(true);
    f();
    return sw.Elapsed();
}

// Message of the CException that f throws, or an empty string when f returns normally. Other
// exception types pass through to the test.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "";
}

// Google Test builds a new fixture for each test, so nothing recorded by one test is seen by
// another.
struct ReaderTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};
};

} // namespace

// The configured number is cut down to the reader's limit: 5 with limit 1 gives 1, while 3 with
// limit 4 stays 3. A negative number gives an empty pool, and `no_conn` is read as another key for
// the same number.
TEST(ReaderPool, SlotCountFollowsTheLimitAndTheKeys)
{
    struct {
        int limit;
        std::vector<std::pair<std::string, std::string> > keys;
        int expected;
    } cases[] = {
        {1, {{"max_number_of_connections", "5"}}, 1},
        {4, {{"max_number_of_connections", "-3"}}, 0},
        {4, {{"max_number_of_connections", "3"}}, 3},
        {4, {{"max_number_of_connections", "0"}}, 1},   // the default count
        {4, {}, 1},
        {4, {{"no_conn", "2"}}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reader(c.keys, c.limit)->GetMaximumConnections(), c.expected)
            << c.limit << (c.keys.empty() ? "" : " " + c.keys[0].second);
    }
    CRef<CScriptedReader> reader(new CScriptedReader("scripted", nullptr, 4));
    // The second argument is the count used when the first is zero.
    EXPECT_EQ(reader->SetMaximumConnections(0, 4), 4);
    EXPECT_EQ(reader->SetMaximumConnections(2), 2);
    EXPECT_EQ(reader->m_Slots.size(), 2u);
    EXPECT_EQ(Reader({{"retry", "7"}})->GetRetryCount(), 7);
    EXPECT_FALSE(Reader({{"preopen", "false"}})->GetPreopenConnection());
}

// Growing from one slot to three while additions fail gives up after the three tries allowed, with
// a warning for each, and keeps the old slot. An empty pool has no slot to fall back on, so there
// the failure goes to the caller.
TEST(ReaderPool, FailingSlotsAreRetriedWithABound)
{
    CDiagCapture capture(eDiag_Warning);
    CRef<CScriptedReader> reader(new CScriptedReader("scripted", nullptr, 4));
    reader->SetMaximumConnections(1);
    reader->SetMaximumRetryCount(3);
    reader->m_AddFails = true;
    RunBounded([&] { EXPECT_EQ(reader->SetMaximumConnections(3), 1); });
    EXPECT_EQ(capture.Posted().size(), 3u);

    CRef<CScriptedReader> none(new CScriptedReader("scripted", nullptr, 4));
    none->SetMaximumConnections(0);
    none->m_AddFails = true;
    EXPECT_THROW(none->SetMaximumConnections(2), std::runtime_error);
    EXPECT_EQ(Failure([&] { none->x_AllocConnection(); }), "connections limit is 0");
}

// A holder destroyed without Release() gives its slot up as broken. After Restart() this is posted
// as Info about an old connection, otherwise as a Warning about a failed one; either way the pool
// keeps three slots.
TEST_F(ReaderTest, AbortedSlotsReconnectOrAreReplaced)
{
    CRef<CScriptedReader> reader(new CScriptedReader("scripted", nullptr, 4));
    reader->SetMaximumConnections(3);
    EXPECT_EQ(reader->m_Slots, (std::set<CReader::TConn>{0, 1, 2}));

    CDiagCapture capture(eDiag_Info);
    CTestRequestResult result(*dispatcher, *manager, *ds);
    {
        CReaderAllocatedConnection conn(result, reader.GetPointer());
        EXPECT_EQ(result.GetAllocatedConnection(), &conn);
        // A second holder for the same request takes the slot over.
        CReaderAllocatedConnection again(result, reader.GetPointer());
        EXPECT_EQ(again.GetConn(), conn.GetConn());
        EXPECT_EQ(result.GetAllocatedConnection(), &again);
        CRef<CScriptedReader> other(new CScriptedReader);
        EXPECT_EQ(Failure([&] { CReaderAllocatedConnection third(result, other.GetPointer()); }),
                  "Only one reader can allocate connection for a result");
        again.Restart();
    }
    EXPECT_EQ(result.GetAllocatedConnection(), nullptr);
    // Two holders left the scope but one message came: `conn` had lost the slot to `again` and had
    // nothing to give up.
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_EQ(capture.Posted()[0].severity, eDiag_Info);
    EXPECT_NE(capture.Posted()[0].text.find("):  Velbrin connection too old: reconnecting..."),
              std::string::npos);
    {
        CReaderAllocatedConnection conn(result, reader.GetPointer());
    }
    EXPECT_EQ(capture.Posted()[1].severity, eDiag_Warning);
    EXPECT_NE(capture.Posted()[1].text.find("):  Velbrin connection failed: reconnecting..."),
              std::string::npos);
    EXPECT_EQ(reader->GetMaximumConnections(), 3);

    // A slot that cannot even be closed is replaced by a new number.
    reader->m_FailRemove = 1;
    CReader::TConn conn = reader->x_AllocConnection();
    reader->x_AbortConnection(conn, true);
    EXPECT_EQ(reader->GetMaximumConnections(), 3);
    EXPECT_EQ(reader->m_Slots.count(3), 1u);
    EXPECT_EQ(reader->m_Slots.size(), 3u);
}

// A retry delay set on the result goes with the slot when Release() returns it, and the next user
// of that slot waits it out.
TEST_F(ReaderTest, ServerDelaysAreSleptOutsideThePool)
{
    CRef<CScriptedReader> reader(new CScriptedReader("scripted", nullptr, 4));
    reader->SetMaximumConnections(2);
    {
        CTestRequestResult result(*dispatcher, *manager, *ds);
        CReaderAllocatedConnection conn(result, reader.GetPointer());
        result.SetRetryDelay(0.4);
        conn.Release();
    }
    RunBounded([&] {
        CDiagCapture capture(eDiag_Warning);
        std::atomic<bool> waiting(false);
        std::thread sleeper([&] {
            waiting = true;
            // The slot just released comes first and waits out its delay.
            double t = Seconds([&] { reader->x_ReleaseConnection(reader->x_AllocConnection(), 0); });
            EXPECT_GE(t, 0.3);
        });
        while (!waiting) std::this_thread::yield();
        // `waiting` is set before the allocation starts, so this pause gives the thread time to
        // take the delayed slot. Otherwise this thread could be handed that slot and measure its
        // delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // That wait holds no lock: the other slot is had at once.
        double t = Seconds([&] {
            CReader::TConn c = reader->x_AllocConnection(true);
            reader->x_ReleaseClosedConnection(c);
        });
        // If the wait blocked the pool, this would take what is left of the 0.4 s, about 0.35 s.
        EXPECT_LT(t, 0.2);
        sleeper.join();
        bool logged = false;
        for (const auto& p : capture.Posts()) {
            logged = logged || p.text.find("s before next command") != std::string::npos;
        }
        EXPECT_TRUE(logged);
    });
}

TEST(ReaderPool, WaitsGrowWithFailedConnectsAndResetOnSuccess)
{
    CRef<CScriptedReader> reader = Reader(kFastWaits);
    struct { int failures; double min_wait; double max_wait; } cases[] = {
        {0, 0, 0.04}, {1, 0, 0.04}, {2, 0.045, 0.2}, {3, 0.09, 0.3}, {10, 0.19, 0.4},
    };
    for (const auto& c : cases) {
        reader->ConnectSucceeds(0);
        for (int i = 0; i < c.failures; ++i) reader->ConnectFailed(0);
        double t = Seconds([&] { reader->OpenConnection(0); });
        EXPECT_GE(t, c.min_wait) << c.failures;
        EXPECT_LT(t, c.max_wait) << c.failures;
    }
    // This 0.1 s delay is used up by the first wait, so the second returns at once.
    reader->SetNewConnectionDelayMicroSec(100000);
    EXPECT_GE(Seconds([&] { reader->WaitBeforeNewConnection(0); }), 0.09);
    EXPECT_LT(Seconds([&] { reader->WaitBeforeNewConnection(0); }), 0.05);
}

// With preopening off, an unforced call does not connect at all. A forced one tries `retry` times,
// here 3, and then reports eNoConnection in place of the single failures.
TEST(ReaderPool, InitialConnectionIsRetriedThenRefused)
{
    CDiagCapture capture(eDiag_Warning);
    std::vector<std::pair<std::string, std::string> > keys = kFastWaits;
    keys.push_back({"retry", "3"});
    CRef<CScriptedReader> reader = Reader(keys);
    reader->SetPreopenConnection(false);
    reader->OpenInitialConnection(false);
    EXPECT_EQ(reader->m_Connects.load(), 0);

    reader->m_ConnectFailures = 100;
    try {
        RunBounded([&] { reader->OpenInitialConnection(true); });
        ADD_FAILURE();
    } catch (const CLoaderException& e) {
        EXPECT_EQ(e.GetErrCode(), CLoaderException::eNoConnection);
        EXPECT_EQ(e.GetMsg(), "cannot open initial connection");
    }
    EXPECT_EQ(reader->m_Connects.load(), 3);
    // The slot came back each time: the pool is whole.
    EXPECT_EQ(reader->GetMaximumConnections(), 1);
    reader->m_ConnectFailures = 0;
    reader->OpenInitialConnection(true);
    EXPECT_EQ(reader->m_Connects.load(), 4);
}

// A failure that is no toolkit exception still returns the slot.
class CStrangeReader : public CScriptedReader
{
protected:
    // An int matches no handler for CException or std::exception, so the slot comes back only if
    // its return does not depend on the type caught.
    void x_ConnectAtSlot(TConn) override { throw 42; }
};

TEST(ReaderPool, AForeignFailureOfTheInitialConnectionKeepsTheSlot)
{
    CRef<CStrangeReader> reader(new CStrangeReader);
    EXPECT_THROW(reader->OpenInitialConnection(true), int);
    RunBounded([&] { reader->x_ReleaseConnection(reader->x_AllocConnection(), 0); });
}

// The text is gathered in the printer and posted when it is destroyed, hence the inner blocks:
// both printers must be gone before the messages are counted.
TEST(ReaderPool, DebugPrinterPostsOneLine)
{
    CDiagCapture capture(eDiag_Info);
    {
        CReader::CDebugPrinter out(7, "CId1Reader");
        out << "sent";
    }
    {
        CReader::CDebugPrinter out("CCacheReader");
        out << "hit";
    }
    ASSERT_EQ(capture.Posted().size(), 2u);
    EXPECT_EQ(capture.Posted()[0].text, "CId1Reader(7): sent");
    EXPECT_EQ(capture.Posted()[0].err_code, 1410);
    EXPECT_EQ(capture.Posted()[0].err_subcode, 9);
    EXPECT_EQ(capture.Posted()[1].text, "CCacheReader: hit");
}
