// Prefetch actions on the pool: outcomes, listeners, cancellation.

#include <objmgr/prefetch_manager.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Runs actions on the prefetch manager and compares the final state of the request with what the
// listener heard. The mode picks the outcome: 0 returns true, 1 returns false, and 2 lingers until
// it is cancelled. Actions run apart from the test thread, so the values both sides touch are
// atomic, and the test polls the token before it looks at results.
class CAction : public CObject, public IPrefetchAction
{
public:
    explicit CAction(int mode) : m_Mode(mode), m_Started(false) {}
    bool Execute(CRef<CPrefetchRequest> token) override
    {
        // Set first, so the cancelling test can tell a running action from a queued one.
        m_Started = true;
        token->SetProgress(1);
        if (m_Mode == 1) {
            return false;
        }
        if (m_Mode == 2) {
            // waits to be cancelled, noticing it at the cancellation point
            for (int i = 0; i < 2000; ++i) {
                // The result is ignored: on cancellation this call leaves Execute by throwing.
                // Without a cancellation the loop ends after 2000 rounds, at least two seconds,
                // and the action counts as completed.
                CPrefetchManager::IsActive();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }
    int m_Mode;
    std::atomic<bool> m_Started;
};

class CListener : public CObject, public IPrefetchListener
{
public:
    CListener(void) : m_Last(eInvalid), m_Advanced(0) {}
    void PrefetchNotify(CRef<CPrefetchRequest>, EState state) override
    {
        // Progress is counted apart so that it cannot overwrite the last real state. One
        // SetProgress call per action gives a count of 1.
        if (state == eAdvanced) {
            ++m_Advanced;
        }
        else {
            m_Last = state;
        }
    }
    std::atomic<int> m_Last;
    std::atomic<int> m_Advanced;
};

void s_WaitFinished(const CPrefetchRequest& token)
{
    // Gives up silently after 5000 sleeps of a millisecond, so callers must check the state
    // afterwards.
    for (int i = 0; i < 5000 && !token.IsFinished(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}

TEST(PrefetchManager, OutcomesReachTheListener)
{
    // The test thread is not running an action, so the answer here is plain false.
    EXPECT_FALSE(CPrefetchManager::IsActive());
    CRef<CPrefetchManager> manager(new CPrefetchManager);
    EXPECT_THROW(manager->AddAction(0), CObjMgrException);

    struct SCase {
        int mode;
        SPrefetchTypes::EState state;
    } cases[] = {
        { 0, SPrefetchTypes::eCompleted },
        { 1, SPrefetchTypes::eFailed },
    };
    for (const SCase& c : cases) {
        CRef<CAction> action(new CAction(c.mode));
        CRef<CListener> listener(new CListener);
        CRef<CPrefetchRequest> token = manager->AddAction(action.GetPointer(),
                                                          listener.GetPointer());
        s_WaitFinished(*token);
        EXPECT_EQ(token->GetState(), c.state);
        EXPECT_EQ(listener->m_Last.load(), c.state);
        EXPECT_EQ(listener->m_Advanced.load(), 1);
        EXPECT_EQ(token->GetProgress(), 1);
        // A finished request is frozen: neither progress nor listener may change any more.
        EXPECT_THROW(token->SetProgress(2), CObjMgrException);
        EXPECT_THROW(token->SetListener(listener.GetPointer()), CObjMgrException);
    }
    manager->Shutdown();
}

TEST(PrefetchManager, CancelledRequestStopsAtTheCancellationPoint)
{
    CRef<CPrefetchManager> manager(new CPrefetchManager);
    CRef<CAction> action(new CAction(2));
    CRef<CListener> listener(new CListener);
    CRef<CPrefetchRequest> token = manager->AddAction(action.GetPointer(),
                                                      listener.GetPointer());
    // Cancelling earlier could hit an action that has not begun and would not exercise the
    // cancellation point.
    for (int i = 0; i < 5000 && !action->m_Started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    manager->CancelAllTasks();
    s_WaitFinished(*token);
    EXPECT_EQ(token->GetState(), SPrefetchTypes::eCanceled);
    EXPECT_EQ(listener->m_Last.load(), SPrefetchTypes::eCanceled);
    manager->Shutdown();
}
