// Retry instructions read from reply headers and written back.

#include <corelib/http_retry_ctx.hpp>

#include <gtest/gtest.h>

using namespace vorn;

TEST(HttpRetry, ParseHeaders)
{
    CHttpRetryContext ctx;
    // Names match in any letter case, and blanks around a value are dropped.
    ctx.ParseHeader("X-VORN-Retry-Delay: 2.5\r\nx-vorn-retry-url:   http://h/x  \r\n\r\n");
    EXPECT_EQ(2, ctx.GetDelay().GetCompleteSeconds());
    // The fraction is kept apart from the whole seconds: 2.5 gives 2 and 500000000 nanoseconds.
    EXPECT_EQ(500000000, ctx.GetDelay().GetNanoSecondsAfterSecond());
    EXPECT_EQ("http://h/x", ctx.GetUrl());
    EXPECT_TRUE(ctx.GetRetryRequested());
    EXPECT_TRUE(ctx.GetReconnectRequested());
    EXPECT_EQ(CRetryContext::eNotSet, ctx.GetContentMode());

    CHttpRetryContext stop;
    // Lines may end in a bare newline, and the last one needs none. A line without a colon, one
    // with an empty name and an unknown header are passed over without harm to the valid one.
    stop.ParseHeader("X-VORN-RETRY-STOP: go away\nno colon here\n: no name\nOther: x");
    EXPECT_TRUE(stop.GetFlags() & CRetryContext::fStop);
    EXPECT_EQ("go away", stop.GetStopReason());
    // A stop instruction does not count as a request to retry.
    EXPECT_FALSE(stop.GetRetryRequested());

    // a bad delay keeps the old one but still asks for a retry
    ctx.ParseHeader("X-VORN-Retry-Delay: soon");
    EXPECT_EQ(2, ctx.GetDelay().GetCompleteSeconds());
    EXPECT_TRUE(ctx.GetRetryRequested());
    // A null header is accepted as one without instructions. The retry request reflects the latest
    // parse only, so it is cleared here.
    ctx.ParseHeader(nullptr);
    EXPECT_FALSE(ctx.GetRetryRequested());
    EXPECT_EQ("http://h/x", ctx.GetUrl());     // earlier instructions stay
}

TEST(HttpRetry, ContentAndValues)
{
    CHttpRetryContext ctx;
    // The "content:" prefix is recognized in any case, and the rest is URL-decoded: "a%20b"
    // becomes "a b".
    ctx.ParseHeader("X-VORN-Retry-Content: CONTENT:a%20b");
    EXPECT_EQ(CRetryContext::eData, ctx.GetContentMode());
    EXPECT_EQ("a b", ctx.GetContent());
    CRetryContext::TValues v;
    ctx.GetValues(v);
    // Written back, the prefix is in lower case and the space becomes "+", so the text may differ
    // from what was received.
    EXPECT_EQ("content:a+b", v["X-VORN-Retry-Content"]);

    ctx.ParseHeader("X-VORN-Retry-Content: From_Response\nX-VORN-Retry-Args: a=1");
    ctx.GetValues(v);
    EXPECT_EQ("from_response", v["X-VORN-Retry-Content"]);
    EXPECT_EQ("a=1", v["X-VORN-Retry-Args"]);
    // An unknown content mode, unlike a bad delay, drops the earlier setting, but it still asks
    // for a retry.
    ctx.ParseHeader("X-VORN-Retry-Content: whatever");
    EXPECT_EQ(CRetryContext::eNotSet, ctx.GetContentMode());
    EXPECT_TRUE(ctx.GetRetryRequested());

    CHttpRetryContext empty;
    empty.SetContentMode(CRetryContext::eData);
    empty.SetDelay(CTimeSpan(1, 250000000));
    empty.GetValues(v);
    // Data mode without any content is still written, as the bare prefix.
    EXPECT_EQ("content:", v["X-VORN-Retry-Content"]);
    // 1 second and 250000000 nanoseconds are joined into one decimal number.
    EXPECT_EQ("1.25", v["X-VORN-Retry-Delay"]);

    // the headers read back give the same instructions
    CHttpRetryContext back;
    string block;
    for (const auto& kv : v) block += kv.first + ": " + kv.second + "\r\n";
    back.ParseHeader(block.c_str());
    CRetryContext::TValues again;
    back.GetValues(again);
    EXPECT_EQ(v, again);
    CHttpRetryContext copy(back);
    copy.GetValues(again);
    EXPECT_EQ(v, again);
}

// A server may slow the client down but not stall it, nor make it send
// arguments or content of any size; what is out of bounds is passed over.
TEST(HttpRetry, InstructionsAreBounded)
{
    struct SCase {
        const char* header;
        // False means that the value was ignored and the delay column is not compared.
        bool        delaySet;
        double      delay;
    } cases[] = {
        { "X-VORN-Retry-Delay: 1e9",  true,  CRetryContext::kMaxDelay },
        { "X-VORN-Retry-Delay: -5",   true,  0.0 },
        { "X-VORN-Retry-Delay: nan",  false, 0.0 },
        { "X-VORN-Retry-Delay: 0.25", true,  0.25 },
    };
    for (const SCase& c : cases) {
        // A new context for each row, because a delay from the row before would otherwise stay
        // set.
        CHttpRetryContext ctx;
        ctx.ParseHeader(c.header);
        EXPECT_TRUE(ctx.GetRetryRequested()) << c.header;
        EXPECT_EQ(c.delaySet, (ctx.GetFlags() & CRetryContext::fDelay) != 0) << c.header;
        if (c.delaySet) {
            // Too large a delay is cut to the maximum and a negative one raised to 0, while one
            // within bounds is kept as it is.
            EXPECT_DOUBLE_EQ(c.delay, ctx.GetDelay().GetAsDouble()) << c.header;
        }
    }

    CHttpRetryContext ctx;
    // One character over the limit: the arguments are dropped whole, not shortened, yet the retry
    // request stands.
    string args(CRetryContext::kMaxArgsSize + 1, 'a');
    ctx.ParseHeader(("X-VORN-Retry-Args: " + args).c_str());
    EXPECT_FALSE(ctx.GetFlags() & CRetryContext::fArgs);
    EXPECT_TRUE(ctx.GetRetryRequested());
    // Now exactly kMaxArgsSize characters, which is still accepted.
    args.pop_back();
    ctx.ParseHeader(("X-VORN-Retry-Args: " + args).c_str());
    EXPECT_EQ(args, ctx.GetArgs());

    // The letter "c" decodes to itself, so the content is one over the limit both before and after
    // decoding.
    string content(CRetryContext::kMaxContentSize + 1, 'c');
    ctx.ParseHeader(("X-VORN-Retry-Content: content:" + content).c_str());
    EXPECT_NE(CRetryContext::eData, ctx.GetContentMode());
    EXPECT_TRUE(ctx.GetContent().empty());
}
