// Collect guards: what they hold back, and what they post or drop.

#include "vorndiag_data.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {
// Checks how CDiagCollectGuard sorts messages into printed now, held back or lost, using a
// CDiagCapture to record what really gets posted. Texts reduces the capture to its message texts
// in posting order, so a test can compare the whole sequence at once. Each test looks at the
// capture both while a guard is alive and after it has been released or destroyed, because held
// messages show up only then.
std::vector<string> Texts(const CDiagCapture& cap)
{
    std::vector<string> texts;
    for (const auto& p : cap.Posted()) {
        texts.push_back(p.text);
    }
    return texts;
}
} // namespace

TEST(DiagCollect, PrintOrDiscardOnRelease)
{
    CDiagCapture cap(eDiag_Error);
    {
        CDiagCollectGuard guard;
        EXPECT_EQ(eDiag_Critical, guard.GetPrintSeverity());
        EXPECT_EQ(eDiag_Error, guard.GetCollectSeverity());
        ERR_POST("held");
        ERR_POST(Critical << "printed at once");
        // Warning is under the collect severity Error as well as the print severity Critical, so
        // it is neither printed nor held, and the later release does not bring it back.
        ERR_POST(Warning << "below both");
        EXPECT_EQ((std::vector<string>{ "printed at once" }), Texts(cap));
        guard.Release(CDiagCollectGuard::eAction_Print);
        guard.Release();                         // twice: nothing more
    }
    // The held message comes out behind the later Critical one: order follows the time of
    // printing, not of posting.
    EXPECT_EQ((std::vector<string>{ "printed at once", "held" }), Texts(cap));
    {
        CDiagCollectGuard guard;
        ERR_POST("dropped");
    }                                            // the default action
    // Still two: a guard destroyed without an explicit action discards what it held.
    EXPECT_EQ(2u, cap.Posted().size());
    ERR_POST("after");
    EXPECT_EQ(3u, cap.Posted().size());
}

TEST(DiagCollect, NestedGuardsAndSeverities)
{
    CDiagCapture cap(eDiag_Error);
    CDiagCollectGuard outer(eDiag_Critical, eDiag_Warning,
                            CDiagCollectGuard::eAction_Print);
    {
        // nested: prints no more than the outer one, collects no less
        CDiagCollectGuard inner(eDiag_Error, eDiag_Error,
                                CDiagCollectGuard::eAction_Print);
        // The stricter print severity wins, Critical over the requested Error; for collecting the
        // lower one wins, Warning over Error.
        EXPECT_EQ(eDiag_Critical, inner.GetPrintSeverity());
        EXPECT_EQ(eDiag_Warning, inner.GetCollectSeverity());
        ERR_POST(Warning << "w");
        inner.SetPrintSeverity(eDiag_Info);      // lower: ignored
        EXPECT_EQ(eDiag_Critical, inner.GetPrintSeverity());
        inner.SetPrintSeverity(eDiag_Fatal);
        EXPECT_EQ(eDiag_Fatal, inner.GetPrintSeverity());
    }
    // The inner guard's print action has run by now, but its message only moved on to the outer
    // guard.
    EXPECT_TRUE(cap.Posted().empty());           // waits for the outer guard
    outer.Release();
    // A Warning comes out although the capture was made with eDiag_Error; the guard's collect
    // severity let it in.
    EXPECT_EQ((std::vector<string>{ "w" }), Texts(cap));
}

TEST(DiagCollect, LimitKeepsTheNewest)
{
    setenv("DIAG_COLLECT_LIMIT", "2", 1);
    // Drops the value already loaded so that the limit is taken from the environment again.
    VORN_PARAM_TYPE(Diag, Collect_Limit)::ResetDefault();
    {
        CDiagCapture cap(eDiag_Warning);        // the notice is a Warning
        {
            CDiagCollectGuard guard(eDiag_Critical, eDiag_Error,
                                    CDiagCollectGuard::eAction_Print);
            for (int i = 0;  i < 5;  ++i) {
                ERR_POST("m" << i);
            }
        }
        // Five messages against a limit of two: m0, m1 and m2 go, m3 and m4 stay, and the notice
        // counting the three follows them.
        ASSERT_EQ(3u, cap.Posted().size());
        EXPECT_EQ("m3", cap.Posted()[0].text);
        EXPECT_EQ("m4", cap.Posted()[1].text);
        EXPECT_EQ("Discarded 3 messages due to collection limit. "
                  "Set DIAG_COLLECT_LIMIT to increase the limit.",
                  cap.Posted()[2].text);
        EXPECT_EQ(18, cap.Posted()[2].err_subcode);
    }
    // The variable is removed before the reset, or the reset would pick up the limit of 2 again
    // for later tests.
    unsetenv("DIAG_COLLECT_LIMIT");
    VORN_PARAM_TYPE(Diag, Collect_Limit)::ResetDefault();
}
