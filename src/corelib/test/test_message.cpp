/*
 * Checks how messages turn into text, what the basic listener keeps, and how a posted message
 * walks the listener stack from the top down. The stack tests push listeners that append to a
 * shared log, post through the static Post, and read the visiting order back from that log. Pushed
 * listeners stay on the calling thread's stack until popped, so a test that uses the stack first
 * empties it with s_PopAll. Where warnings or progress notes matter, a CDiagCapture is created
 * before the calls whose output is inspected.
 */
#include <corelib/vorn_message.hpp>
#include <corelib/vornthr.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using std::string;

namespace {

using vorn_test::CDiagCapture;

// Records what it is offered and answers as told.
class CTestListener : public IMessageListener
{
public:
    CTestListener(const string& name, std::vector<string>* log, EPostResult answer)
        : m_Name(name), m_Log(log), m_Answer(answer) {}

    EPostResult PostMessage(const IMessage& message) override
    {
        // An entry is name, colon, text, such as "A:m". OfferingOrder picks entries apart by
        // position, so it needs names of one letter.
        m_Log->push_back(m_Name + ":" + message.GetText());
        return m_Answer;
    }
    EPostResult PostProgress(const IProgressMessage& progress) override
    {
        m_Log->push_back(m_Name + ":" + progress.GetText());
        return m_Answer;
    }
    // Count is zero, so no index is valid, and there is no stored message a reference could be
    // returned to.
    const IMessage& GetMessage(size_t) const override { throw std::logic_error("none"); }
    size_t Count(void) const override { return 0; }
    void Clear(void) override {}

    string               m_Name;
    // Borrowed, not owned: the vector must live for as long as a message can still be posted to
    // this listener.
    std::vector<string>* m_Log;
    EPostResult          m_Answer;
};

// The listener stack is per thread: empty it between tests
void s_PopAll(void)
{
    // Testing before each pop avoids the warning that popping an empty stack gives.
    while (IMessageListener::HaveListeners()) {
        IMessageListener::PopListener();
    }
}

// A message whose text is built by the derived class
class CDerivedMessage : public CMessage_Basic
{
public:
    // The text handed to the base must not show up in any output; if "base" appears, the
    // formatting has bypassed the override.
    CDerivedMessage() : CMessage_Basic("base", eDiag_Info) {}
    string GetText(void) const override { return "derived"; }
};

} // namespace


TEST(Message, Basic)
{
    // Code and subcode differ so that swapping them, here or in the clone, would be noticed.
    CMessage_Basic m("x", eDiag_Warning, 12, 34);
    EXPECT_EQ("x", m.GetText());
    EXPECT_EQ(eDiag_Warning, m.GetSeverity());
    EXPECT_EQ(12, m.GetCode());
    EXPECT_EQ(34, m.GetSubCode());
    EXPECT_EQ("Warning: x\n", m.Compose());

    std::unique_ptr<IMessage> copy(m.Clone());
    EXPECT_EQ("x", copy->GetText());
    EXPECT_EQ(eDiag_Warning, copy->GetSeverity());
    EXPECT_EQ(12, copy->GetCode());
    EXPECT_EQ(34, copy->GetSubCode());

    // Indexed by the numeric severity, so the order must follow EDiagSev from eDiag_Info to
    // eDiag_Trace. A severity added to that range needs an entry at the matching place.
    const char* names[] = { "Info", "Warning", "Error", "Critical", "Fatal", "Trace" };
    for (int sev = eDiag_Info;  sev <= eDiag_Trace;  ++sev) {
        std::ostringstream os;
        CMessage_Basic(string("t"), EDiagSev(sev)).Write(os);
        EXPECT_EQ(string(names[sev]) + ": t\n", os.str());
    }

    // Write and Compose go through the virtual GetText
    EXPECT_EQ("Info: derived\n", CDerivedMessage().Compose());
}


TEST(Message, Progress)
{
    CProgressMessage_Basic p("Loading", 3, 10);
    EXPECT_EQ("Loading", p.GetText());
    EXPECT_EQ(3u, p.GetCurrent());
    EXPECT_EQ(10u, p.GetTotal());
    std::ostringstream os;
    p.Write(os);
    EXPECT_EQ("Loading [3/10]\n", os.str());
    EXPECT_EQ("Loading [3/10]\n", p.Compose());

    // The largest unsigned 64-bit value shows up any narrowing or signed formatting, which would
    // print another number or -1. A total of zero is printed as it stands, so formatting must not
    // divide by it.
    CProgressMessage_Basic big("x", 18446744073709551615ull, 0);
    EXPECT_EQ("x [18446744073709551615/0]\n", big.Compose());
    std::unique_ptr<IProgressMessage> copy(big.Clone());
    EXPECT_EQ(18446744073709551615ull, copy->GetCurrent());
}


TEST(Message, BasicListener)
{
    CRef<CMessageListener_Basic> listener(new CMessageListener_Basic);
    {
        // The message dies at the end of this block, yet GetMessage(0) is read further down: the
        // listener has to keep a copy of its own, not a pointer to what was posted.
        CMessage_Basic m("x", eDiag_Warning);
        EXPECT_EQ(IMessageListener::eHandled, listener->PostMessage(m));
    }
    listener->PostMessage(CMessage_Basic("y", eDiag_Error, 1, 2));
    ASSERT_EQ(2u, listener->Count());
    EXPECT_EQ("Warning: x\n", listener->GetMessage(0).Compose());
    EXPECT_EQ("y", listener->GetMessage(1).GetText());
    EXPECT_EQ(2, listener->GetMessage(1).GetSubCode());
    listener->Clear();
    EXPECT_EQ(0u, listener->Count());

    // Progress is logged as a note, not stored
    CDiagCapture capture(eDiag_Info);
    EXPECT_EQ(IMessageListener::eHandled,
              listener->PostProgress(CProgressMessage_Basic("Loading", 3, 10)));
    EXPECT_EQ(0u, listener->Count());
    ASSERT_EQ(1u, capture.Posted().size());
    // The captured severity is eDiag_Error even though this is a note; the flag checked next is
    // what tells the two apart.
    EXPECT_EQ(eDiag_Error, capture.Posted()[0].severity);
    EXPECT_TRUE(capture.Posted()[0].flags & ePostFlag_IsNote);
    EXPECT_NE(string::npos, capture.Posted()[0].text.find("Loading [3/10]"));
}


TEST(MessageListener, NoListeners)
{
    s_PopAll();
    EXPECT_FALSE(IMessageListener::HaveListeners());
    // With nobody to offer to, both overloads of Post report eUnhandled to the caller instead of
    // throwing.
    EXPECT_EQ(IMessageListener::eUnhandled,
              IMessageListener::Post(CMessage_Basic("m", eDiag_Error)));
    EXPECT_EQ(IMessageListener::eUnhandled,
              IMessageListener::Post(CProgressMessage_Basic("p", 1, 2)));
}


TEST(MessageListener, OfferingOrder)
{
    const IMessageListener::EPostResult H = IMessageListener::eHandled;
    const IMessageListener::EPostResult U = IMessageListener::eUnhandled;
    // A listener pushed with eListen_Unhandled is passed over once one above it has handled the
    // message; with eListen_All it is offered the message regardless.
    const IMessageListener::EListenFlag kUnh = IMessageListener::eListen_Unhandled;
    const IMessageListener::EListenFlag kAll = IMessageListener::eListen_All;
    struct {
        IMessageListener::EListenFlag a_flag; IMessageListener::EPostResult a_answer;
        IMessageListener::EListenFlag b_flag; IMessageListener::EPostResult b_answer;
        // Letters in the order of the visit, top of the stack first. In the fourth row B handles
        // the message and A, listening to all, answers unhandled, but the result stays handled.
        // The cast value 5 in the last row acts like eListen_All, since A is still asked after B
        // has handled the message.
        const char* offered; IMessageListener::EPostResult result;
    } cases[] = {
        // A pushed first (bottom), B on top
        { kUnh, H, kUnh, H, "B", H },
        { kUnh, H, kUnh, U, "BA", H },
        { kUnh, U, kUnh, U, "BA", U },
        { kAll, U, kUnh, H, "BA", H },   // handled stays handled
        { kAll, H, kAll, H, "BA", H },
        { IMessageListener::EListenFlag(5), U, kUnh, H, "BA", H },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        // Listeners of the previous round still point at that round's log, which no longer exists,
        // so they must go before anything is posted again.
        s_PopAll();
        std::vector<string> log;
        // No CRef is kept here: the stack holds the sole reference, and popping the entry destroys
        // the listener.
        IMessageListener::PushListener(*new CTestListener("A", &log, c.a_answer), c.a_flag);
        IMessageListener::PushListener(*new CTestListener("B", &log, c.b_answer), c.b_flag);
        EXPECT_EQ(c.result, IMessageListener::Post(CMessage_Basic("m", eDiag_Error)));
        EXPECT_EQ(c.result, IMessageListener::Post(CProgressMessage_Basic("p", 1, 2)));
        string offered;
        for (const string& e : log) {
            // Position 2 is the first letter of the text: 'm' for the message, 'p' for the
            // progress post. Filtering on it leaves the visiting order of the message alone.
            if (e[2] == 'm') offered += e[0];
        }
        EXPECT_EQ(c.offered, offered);
        // For "BA" the log holds B:m, A:m, B:p and A:p, which is twice two entries.
        EXPECT_EQ(2 * offered.size(), log.size());   // progress offered alike
    }
    s_PopAll();
}


TEST(MessageListener, UnbalancedPops)
{
    s_PopAll();
    CDiagCapture capture(eDiag_Info);
    std::vector<string> log;
    // The test keeps its own reference to each listener, so ReferencedOnlyOnce turns true exactly
    // when the stack has let go of it.
    CRef<CTestListener> a(new CTestListener("A", &log, IMessageListener::eHandled));
    CRef<CTestListener> b(new CTestListener("B", &log, IMessageListener::eHandled));
    CRef<CTestListener> c(new CTestListener("C", &log, IMessageListener::eHandled));
    // PushListener returns the depth after the push, counted from 1. That number is what
    // PopListener later takes to remove the entry along with whatever lies above it.
    EXPECT_EQ(1u, IMessageListener::PushListener(*a));
    EXPECT_EQ(2u, IMessageListener::PushListener(*b));
    EXPECT_EQ(3u, IMessageListener::PushListener(*c));
    EXPECT_FALSE(c->ReferencedOnlyOnce());

    // With three entries, index 2 asks for B; C above it was never popped, so it goes too and is
    // counted as the 1 lost listener. Depth falls from 3 to 1.
    IMessageListener::PopListener(2);   // C is lost
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Warning, capture.Posted()[0].severity);
    EXPECT_EQ(123, capture.Posted()[0].err_code);
    EXPECT_EQ(2, capture.Posted()[0].err_subcode);
    EXPECT_EQ("Unbalanced PushListener/PopListener calls: removing 1 lost listeners",
              capture.Posted()[0].text);
    EXPECT_TRUE(b->ReferencedOnlyOnce());
    EXPECT_TRUE(c->ReferencedOnlyOnce());
    IMessageListener::Post(CMessage_Basic("m", eDiag_Error));
    EXPECT_EQ((std::vector<string>{ "A:m" }), log);

    // Depth is 1, so index 2 lies above the top. A must survive such a late pop, and the subcode
    // is 1 here against 2 for lost listeners.
    IMessageListener::PopListener(2);   // already gone: nothing removed
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(1, capture.Posted()[1].err_subcode);
    EXPECT_EQ("Unbalanced PushListener/PopListener calls: listener index 2 "
              "has been already removed", capture.Posted()[1].text);
    EXPECT_TRUE(IMessageListener::HaveListeners());

    // Index 5 is again beyond the top, and the pushes and pop below lose C a second time. Neither
    // adds a post, so the count stays at two. A test run earlier in the same process that provoked
    // either warning would use it up for this one.
    IMessageListener::PopListener(5);   // each warning only once per process
    IMessageListener::PushListener(*b);
    IMessageListener::PushListener(*c);
    IMessageListener::PopListener(2);
    EXPECT_EQ(2u, capture.Posted().size());
    // A return value of 2 proves that the pop before it cut the stack back to A alone.
    EXPECT_EQ(2u, IMessageListener::PushListener(*b));

    // Index 1 is the bottom entry, so B above it is removed as well and the stack ends up empty.
    IMessageListener::PopListener(1);
    EXPECT_FALSE(IMessageListener::HaveListeners());
    EXPECT_TRUE(a->ReferencedOnlyOnce());
}


TEST(MessageListener, PopTopAndEmpty)
{
    s_PopAll();
    std::vector<string> log;
    CRef<CTestListener> a(new CTestListener("A", &log, IMessageListener::eUnhandled));
    CRef<CTestListener> b(new CTestListener("B", &log, IMessageListener::eUnhandled));
    IMessageListener::PushListener(*a);
    IMessageListener::PushListener(*b);
    // Zero is no position but stands for the top entry: B goes and A stays.
    IMessageListener::PopListener(0);   // the top one only
    IMessageListener::Post(CMessage_Basic("m", eDiag_Error));
    EXPECT_EQ((std::vector<string>{ "A:m" }), log);
    IMessageListener::PopListener();
    EXPECT_FALSE(IMessageListener::HaveListeners());
    IMessageListener::PopListener(0);   // on an empty stack: a warning, no harm
    EXPECT_FALSE(IMessageListener::HaveListeners());

    // The same listener twice is two entries and two references
    IMessageListener::PushListener(*a);
    // A answers unhandled, so both entries are offered the message whatever their flags, and the
    // log shows it twice.
    IMessageListener::PushListener(*a, IMessageListener::eListen_All);
    EXPECT_FALSE(a->ReferencedOnlyOnce());
    log.clear();
    IMessageListener::Post(CMessage_Basic("n", eDiag_Error));
    EXPECT_EQ((std::vector<string>{ "A:n", "A:n" }), log);
    s_PopAll();
    EXPECT_TRUE(a->ReferencedOnlyOnce());
}


TEST(MessageListener, ExceptionStopsTheWalk)
{
    s_PopAll();
    // Just PostMessage is overridden; it throws before anything is logged.
    struct CThrowing : public CTestListener {
        using CTestListener::CTestListener;
        EPostResult PostMessage(const IMessage&) override { throw std::runtime_error("x"); }
    };
    std::vector<string> log;
    IMessageListener::PushListener(*new CTestListener("A", &log, IMessageListener::eHandled),
                                   IMessageListener::eListen_All);
    IMessageListener::PushListener(*new CThrowing("B", &log, IMessageListener::eHandled));
    // A sits below and listens to all, yet it is not reached: the exception leaves Post at once
    // and passes to the caller.
    EXPECT_THROW(IMessageListener::Post(CMessage_Basic("m", eDiag_Error)), std::runtime_error);
    EXPECT_TRUE(log.empty());
    // The throw removed nothing from the stack, so both listeners still have to be popped.
    s_PopAll();
}


namespace {
// Looks at the stack of a new thread before touching it, then pushes a listener and posts to it,
// leaving the findings in members for the test to read after Join.
class CListenerThread : public CThread
{
public:
    CListenerThread(CMessageListener_Basic& listener) : m_Listener(listener) {}
    void* Main(void) override
    {
        // Must be read before the push below, which would make it true in any case.
        m_HadListeners = IMessageListener::HaveListeners();
        IMessageListener::PushListener(m_Listener);
        m_Result = IMessageListener::Post(CMessage_Basic("thread", eDiag_Info));
        // left on the stack: released when the thread ends
        return 0;
    }
    // A plain reference: the creator has to keep the listener alive until the thread has ended.
    CMessageListener_Basic&       m_Listener;
    // Starts at the value the test rejects, as m_Result does, so a Main that did not run cannot
    // pass.
    bool                          m_HadListeners = true;
    IMessageListener::EPostResult m_Result = IMessageListener::eUnhandled;
};
} // namespace


TEST(MessageListener, PerThreadStacks)
{
    s_PopAll();
    CRef<CMessageListener_Basic> mine(new CMessageListener_Basic);
    CRef<CMessageListener_Basic> theirs(new CMessageListener_Basic);
    IMessageListener::PushListener(*mine);

    CRef<CListenerThread> thr(new CListenerThread(*theirs));
    thr->Run();
    // Joining comes before the reads below: it makes the thread's writes visible and lets its
    // stack be released before the reference count is checked.
    thr->Join();
    EXPECT_FALSE(thr->m_HadListeners);
    EXPECT_EQ(IMessageListener::eHandled, thr->m_Result);
    // A listener on this thread's stack must not see what another thread posts.
    EXPECT_EQ(0u, mine->Count());
    ASSERT_EQ(1u, theirs->Count());
    EXPECT_EQ("thread", theirs->GetMessage(0).GetText());
    EXPECT_TRUE(theirs->ReferencedOnlyOnce());   // the thread's stack is gone
    s_PopAll();
}
