// Rate limits of the three log kinds, their text form, and the queue of
// early messages.

#include "vorndiag_data.hpp"
#include "diag_test_util.hpp"

#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using vorn_test::CDiagCapture;

TEST(DiagRate, LimitText)
{
    struct {
        const char*  text;
        unsigned int value;
    } cases[] = {
        { "off", CLogRateLimit::kMax }, { "OFF", CLogRateLimit::kMax },
        { "Off", CLogRateLimit::kMax }, { "0", 0 }, { "12", 12 },
        { "4294967295", CLogRateLimit::kMax },
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        CLogRateLimit lim(7);
        in >> lim;
        EXPECT_EQ(c.value, (unsigned int) lim) << c.text;
    }
    for (const char* bad : { "12 ", "x", "-1" }) {
        std::istringstream in(bad);
        CLogRateLimit lim;
        EXPECT_THROW(in >> lim, CStringException) << bad;
    }
}

TEST(DiagRate, ErrorsBeyondTheLimitAreDroppedWithOneNotice)
{
    CDiagContext& ctx = GetDiagContext();
    CDiagCapture cap(eDiag_Info);
    ctx.SetLogRate_Period(CDiagContext::eLogRate_Error, 1000);  // one long period
    ctx.SetLogRate_Limit(CDiagContext::eLogRate_Error, 3);
    EXPECT_EQ(3u, ctx.GetLogRate_Limit(CDiagContext::eLogRate_Error));
    for (int i = 0;  i < 6;  ++i) {
        ERR_POST("error " << i);
    }
    LOG_POST(Info << "a trace-kind message still passes");
    ASSERT_EQ(5u, cap.Posted().size());
    EXPECT_EQ("error 2", cap.Posted()[2].text);
    EXPECT_EQ("Maximum logging rate for error (3 messages per 1000 sec) exceeded, "
              "suspending the output.", cap.Posted()[3].text);
    EXPECT_EQ(107, cap.Posted()[3].err_code);
    EXPECT_EQ(23, cap.Posted()[3].err_subcode);

    // "off": everything passes, uncounted
    ctx.SetLogRate_Limit(CDiagContext::eLogRate_Error, CLogRateLimit::kMax);
    for (int i = 0;  i < 10;  ++i) {
        ERR_POST("free " << i);
    }
    EXPECT_EQ(15u, cap.Posted().size());

    VORN_PARAM_TYPE(Diag, ErrLog_Rate_Limit)::ResetDefault();
    VORN_PARAM_TYPE(Diag, ErrLog_Rate_Period)::ResetDefault();
    ctx.ResetLogRates();
    EXPECT_EQ(5000u, ctx.GetLogRate_Limit(CDiagContext::eLogRate_Error));
    EXPECT_EQ(1u, ctx.GetLogRate_Period(CDiagContext::eLogRate_Error));
}

TEST(DiagRate, EarlyMessageQueue)
{
    CDiagContext& ctx = GetDiagContext();
    CDiagCapture cap(eDiag_Info);
    // The set-up at program start keeps early messages already: start anew
    ctx.DiscardMessages();
    ctx.InitMessages(3);
    for (int i = 0;  i < 5;  ++i) {
        ERR_POST("early " << i);
    }
    vorn_test::CCaptureHandler later;
    ctx.FlushMessages(later);
    ASSERT_EQ(3u, later.m_Posted.size());     // the first 3 were kept
    EXPECT_EQ("early 2", later.m_Posted[2].text);

    // a tee without an original handler would copy them twice: untouched
    CTeeDiagHandler tee(0, false);
    ctx.FlushMessages(tee);
    vorn_test::CCaptureHandler again;
    ctx.FlushMessages(again);                  // still kept after a flush
    EXPECT_EQ(3u, again.m_Posted.size());

    ctx.DiscardMessages();
    vorn_test::CCaptureHandler none;
    ctx.FlushMessages(none);
    EXPECT_TRUE(none.m_Posted.empty());
    ERR_POST("not kept");
    ctx.FlushMessages(none);
    EXPECT_TRUE(none.m_Posted.empty());
}
