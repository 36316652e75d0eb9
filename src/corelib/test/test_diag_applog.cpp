// Application-log records and the builder of their pairs.

#include "diag_test_util.hpp"

#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <regex>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {

// New line format for the scope, and a capture of what is posted.
struct SAppLog
{
    // Members are initialized in the order they are declared, so the old format and state are
    // saved before the capture starts and before the body changes the format.
    SAppLog(void)
        : m_Old(CDiagContext::IsSetOldPostFormat()),
          m_State(GetDiagContext().GetGlobalAppState())
    {
        CDiagContext::SetOldPostFormat(false);
    }
    // A request a test left open ends here
    ~SAppLog(void)
    {
        // The capture is a member and is destroyed only after this body, so it is still in place
        // while the request is stopped. The state is set last, to override whatever stopping the
        // request did to it.
        CDiagContext::SetOldPostFormat(m_Old);
        CDiagContext::GetRequestContext().StopRequest();
        GetDiagContext().SetAppState(m_State);
    }
    bool          m_Old;
    EDiagAppState m_State;
    CDiagCapture m_Cap{eDiag_Info};

    // Returns the live list, which grows with each post. Tests that want a fixed view copy it and
    // copy again after posting more.
    const std::vector<vorn_test::SCaptured>& Posted(void) const
    {
        return m_Cap.Posted();
    }
};

} // namespace

TEST(DiagAppLog, NothingInTheOldFormat)
{
    // Uses a bare capture, because SAppLog would switch to the new format.
    CDiagCapture cap(eDiag_Info);
    CDiagContext::SetOldPostFormat(true);
    GetDiagContext().Extra().Print("a", 1).Flush();
    GetDiagContext().PrintExtra("x=1");
    GetDiagContext().PrintStop();
    EXPECT_TRUE(cap.Posted().empty());
}

TEST(DiagAppLog, ExtraBuilder)
{
    SAppLog log;
    CDiagContext& ctx = GetDiagContext();
    ctx.Extra().Flush();                       // no pairs: nothing
    EXPECT_TRUE(log.Posted().empty());

    CDiagContext_Extra extra = ctx.Extra();
    // Each type has its own text form in the expected line: a bool is written as true, 2.5 without
    // padding zeros, and the space in "a b" as a plus sign.
    extra.Print("flag", true).Print("c", 'c').Print("d", 2.5)
         .Print("n", -3).Print("u", 7u).Print("s", "a b");
    extra.Flush();
    extra.Print("again", 1);                   // an extra builder is reused
    extra.Flush();
    ASSERT_EQ(2u, log.Posted().size());
    EXPECT_NE(string::npos, log.Posted()[0].line.find(
        "extra         flag=true&c=c&d=2.5&n=-3&u=7&s=a+b")) << log.Posted()[0].line;
    // The second record starts directly with again=1, so the flush had emptied the builder.
    EXPECT_NE(string::npos, log.Posted()[1].line.find("extra         again=1"));

    // copies share the pairs; the last one writes them all
    {
        CDiagContext_Extra first = ctx.Extra();
        first.Print("one", 1);
        {
            // Destroying this copy must write nothing, as the first builder still holds the shared
            // pairs; the count stays at 2 until that one goes too.
            CDiagContext_Extra copy(first);
            copy.Print("two", 2);
        }
        EXPECT_EQ(2u, log.Posted().size());
        // The type is written as one more pair, after those already added.
        first.SetType("x");
    }
    ASSERT_EQ(3u, log.Posted().size());
    EXPECT_NE(string::npos, log.Posted()[2].line.find("one=1&two=2&VORNEXTRATYPE=x"));
}

TEST(DiagAppLog, RecordsWithoutPairs)
{
    SAppLog log;
    SDiagMessage::TExtraArgs args;
    args.push_back(SDiagMessage::TExtraArg("res", "ok"));
    g_PostPerf(200, 1.5, args).Flush();
    // The pairs are taken out of the caller's list, which is left empty.
    EXPECT_TRUE(args.empty());
    {
        CDiagContext_Extra stop(SDiagMessage::eEvent_RequestStop);
    }                                          // written without pairs
    CDiagContext_Extra start(SDiagMessage::eEvent_RequestStart);
    // Unlike an extra record, a request start is written even when it has no pairs.
    start.Flush();
    start.Print("late", 1);                    // refused and reported once
    start.Print("later", 2);
    std::vector<vorn_test::SCaptured> posted = log.Posted();
    // Perf, stop and start records plus a single error for the two late pairs.
    ASSERT_EQ(4u, posted.size());
    // The text holds only the status and the time with six decimals; the pair appears in the
    // composed line.
    EXPECT_EQ("200 1.500000", posted[0].text);
    EXPECT_NE(string::npos, posted[0].line.find("perf          200 1.500000 res=ok"));
    EXPECT_NE(string::npos, posted[1].line.find("request-stop"));
    EXPECT_NE(string::npos, posted[2].line.find("request-start"));
    EXPECT_EQ("Attempt to set request start/stop arguments after flushing",
              posted[3].text);
}

TEST(DiagAppLog, StopRecord)
{
    SAppLog log;
    GetDiagContext().PrintStop();
    ASSERT_EQ(1u, log.Posted().size());
    // The second number is matched only by its shape, since it differs between runs.
    EXPECT_TRUE(std::regex_match(log.Posted()[0].text, std::regex("0 [0-9]+\\.[0-9]+")))
        << log.Posted()[0].text;
    // The leading space keeps "request-stop" from matching.
    EXPECT_NE(string::npos, log.Posted()[0].line.find(" stop          0 "));
}

TEST(DiagAppLog, RequestRecords)
{
    SAppLog log;
    CDiagContext& ctx = GetDiagContext();
    CRequestContext& rctx = CDiagContext::GetRequestContext();
    // Set before the start record, which has to contain the address.
    ctx.SetProperty(CDiagContext::kProperty_ClientIP, "10.2.3.4");
    ctx.PrintRequestStart("url=x");
    EXPECT_EQ(eAppState_RequestRunning, ctx.GetAppState());
    EXPECT_TRUE(rctx.IsRunning());
    rctx.SetHitID("HIT1");                    // logged at once in a request
    ctx.SetProperty(CDiagContext::kProperty_ReqStatus, "200");
    ctx.SetProperty(CDiagContext::kProperty_BytesRd, "10");
    EXPECT_EQ("10", ctx.GetProperty(CDiagContext::kProperty_BytesRd));
    // Some values go in through context properties and this one through the request context. Both
    // must meet in the stop record, which ends in "10 20".
    rctx.SetBytesWr(20);
    ERR_POST("inside");
    ctx.PrintRequestStop();
    EXPECT_EQ(eAppState_ProcessRunning, ctx.GetAppState());
    EXPECT_FALSE(rctx.IsRunning());
    // Stopping the request clears its values, so the address does not carry over to the next one.
    EXPECT_FALSE(rctx.IsSetClientIP());

    std::vector<vorn_test::SCaptured> posted = log.Posted();
    // In order: the start, the hit ID, the message and the stop.
    ASSERT_EQ(4u, posted.size());
    EXPECT_NE(string::npos, posted[0].line.find("/RB "));
    EXPECT_NE(string::npos, posted[0].line.find("10.2.3.4"));
    EXPECT_NE(string::npos, posted[0].line.find("request-start url=x"));
    EXPECT_NE(string::npos, posted[1].line.find("extra         vorn_phid=HIT1"));
    EXPECT_NE(string::npos, posted[2].line.find("/R  "));
    EXPECT_EQ("inside", posted[2].text);
    EXPECT_TRUE(std::regex_match(posted[3].text,
                                 std::regex("200 [0-9]+\\.[0-9]+ 10 20")))
        << posted[3].text;
    EXPECT_NE(string::npos, posted[3].line.find("/RE "));

    // a stop without a start is reported once and still written
    ctx.PrintRequestStop();
    posted = log.Posted();
    ASSERT_EQ(6u, posted.size());
    EXPECT_EQ("Duplicate request-stop or missing request-start", posted[4].text);
    // The status is 0 because the 200 belonged to the request that has already ended.
    EXPECT_NE(string::npos, posted[5].line.find("request-stop  0 "));
}

TEST(DiagAppLog, StopRecordLogsADefaultHitIdNotLoggedYet)
{
    SAppLog log;
    CDiagContext& ctx = GetDiagContext();
    ctx.SetAppState(eAppState_RequestRunning);
    // Only stored here: the loop below checks that no record posted so far contains it.
    ctx.SetDefaultHitID("DHIT1");              // not at application level
    ctx.SetAppState(eAppState_ProcessRunning);
    // Counted rather than assumed to be zero, so the checks below do not depend on what the steps
    // above posted.
    const size_t before = log.Posted().size();
    for (const auto& p : log.Posted()) {
        EXPECT_EQ(string::npos, p.line.find("vorn_phid=DHIT1")) << p.line;
    }
    ctx.PrintStop();
    std::vector<vorn_test::SCaptured> posted = log.Posted();
    // PrintStop adds exactly two records, the pending hit ID first and the stop after it, so the
    // ID is still logged before the application's last record.
    ASSERT_EQ(before + 2, posted.size());
    EXPECT_NE(string::npos, posted[before].line.find("extra         vorn_phid=DHIT1"))
        << posted[before].line;
    EXPECT_NE(string::npos, posted[before + 1].line.find(" stop "));
}
