/// @file vorn_message.cpp
/// Message listeners and their per-thread stacks.

#include <corelib/vorn_message.hpp>
#include <corelib/vornthr.hpp>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// CMessage_Basic

CMessage_Basic::CMessage_Basic(const std::string& txt, EDiagSev sev,
                               int err_code, int sub_code)
    : m_Text(txt), m_Severity(sev), m_ErrCode(err_code), m_SubCode(sub_code)
{
}

std::string CMessage_Basic::GetText(void) const  { return m_Text; }
EDiagSev    CMessage_Basic::GetSeverity(void) const { return m_Severity; }
int         CMessage_Basic::GetCode(void) const  { return m_ErrCode; }
int         CMessage_Basic::GetSubCode(void) const { return m_SubCode; }

// The caller owns the copy.
IMessage* CMessage_Basic::Clone(void) const
{
    return new CMessage_Basic(*this);
}

void CMessage_Basic::Write(CVornOstream& out) const
{
    // The severity serves as an array index, so it must be one of the values the name table
    // covers.
    out << CDiagBuffer::sm_SeverityName[GetSeverity()] << ": " << GetText()
        << std::endl;
}

// Built on Write(), so the text ends with the line break written there.
std::string CMessage_Basic::Compose(void) const
{
    CVornOstrstream out;
    Write(out);
    return CVornOstrstreamToString(out);
}


/////////////////////////////////////////////////////////////////////////////
// CProgressMessage_Basic

CProgressMessage_Basic::CProgressMessage_Basic(const std::string& txt,
                                               std::uint64_t current,
                                               std::uint64_t total)
    : m_Text(txt), m_Current(current), m_Total(total)
{
}

std::string   CProgressMessage_Basic::GetText(void) const    { return m_Text; }
std::uint64_t CProgressMessage_Basic::GetCurrent(void) const { return m_Current; }
std::uint64_t CProgressMessage_Basic::GetTotal(void) const   { return m_Total; }

IProgressMessage* CProgressMessage_Basic::Clone(void) const
{
    return new CProgressMessage_Basic(*this);
}

void CProgressMessage_Basic::Write(CVornOstream& out) const
{
    // Text "Copy" with 3 and 10 gives "Copy [3/10]" and a line break. No ratio is computed, so a
    // total of 0 does no harm.
    out << GetText() << " [" << m_Current << "/" << m_Total << "]" << std::endl;
}

std::string CProgressMessage_Basic::Compose(void) const
{
    CVornOstrstream out;
    Write(out);
    return CVornOstrstreamToString(out);
}


/////////////////////////////////////////////////////////////////////////////
// CMessageListener_Basic

CMessageListener_Basic::~CMessageListener_Basic(void)
{
}

IMessageListener::EPostResult
CMessageListener_Basic::PostMessage(const IMessage& message)
{
    // A clone is kept because the message belongs to the poster and may be gone once this call
    // returns.
    m_Messages.emplace_back(message.Clone());
    // Always handled, so on the stack this listener keeps messages from older ones pushed with
    // eListen_Unhandled.
    return eHandled;
}

IMessageListener::EPostResult
CMessageListener_Basic::PostProgress(const IProgressMessage& progress)
{
    // Progress is logged and not stored, so Count() and GetMessage() do not reflect it.
    CVornOstrstream out;
    progress.Write(out);
    LOG_POST(std::string(CVornOstrstreamToString(out)));
    return eHandled;
}

const IMessage& CMessageListener_Basic::GetMessage(size_t index) const
{
    // There is no range check: `index` must be below Count().
    return *m_Messages[index];
}

size_t CMessageListener_Basic::Count(void) const
{
    return m_Messages.size();
}

void CMessageListener_Basic::Clear(void)
{
    m_Messages.clear();
}


/////////////////////////////////////////////////////////////////////////////
// CMessageListener_Stack

// Error code of the messages posted here
static const int kListenerErrCode = 123;

// The newest listener goes to the front. The returned depth is what PopListener() needs to remove
// this listener together with those pushed after it.
size_t CMessageListener_Stack::PushListener(IMessageListener& listener,
                                            IMessageListener::EListenFlag flag)
{
    m_Stack.emplace_front(listener, flag);
    return m_Stack.size();
}


// Removes the listener at `depth` and all newer ones; 0 means just the newest. With three
// listeners, PopListener(2) removes the third and the second and leaves one, with a warning that
// one listener was lost.
void CMessageListener_Stack::PopListener(size_t depth)
{
    size_t size = m_Stack.size();
    if ( !depth ) {
        depth = size;
    }
    // Covers an empty stack as well as a depth that is already gone; nothing is removed.
    if (!size  ||  depth > size) {
        ERR_POST_XX_ONCE(kListenerErrCode, 1,
                         Warning << "Unbalanced PushListener/PopListener calls: "
                         "listener index " << depth << " has been already removed");
        return;
    }
    if (depth < size) {
        ERR_POST_XX_ONCE(kListenerErrCode, 2,
                         Warning << "Unbalanced PushListener/PopListener calls: "
                         "removing " << size - depth << " lost listeners");
    }
    // `depth` is at least 1 here, so the unsigned `size` cannot wrap: the loop ends when it
    // reaches depth - 1.
    while (size >= depth) {
        m_Stack.pop_front();
        --size;
    }
}


// Offers the message from the newest listener to the oldest. Once one has handled it, those
// registered with eListen_Unhandled are skipped while the others still get it. A later eUnhandled
// does not undo the result.
IMessageListener::EPostResult CMessageListener_Stack::Post(const IMessage& message)
{
    IMessageListener::EPostResult ret = IMessageListener::eUnhandled;
    for (SListenerNode& node : m_Stack) {
        if (ret == IMessageListener::eUnhandled
            ||  node.m_Flag != IMessageListener::eListen_Unhandled) {
            if (node.m_Listener->PostMessage(message) == IMessageListener::eHandled) {
                ret = IMessageListener::eHandled;
            }
        }
    }
    return ret;
}


// Follows the same order and skipping rule as for messages, but calls PostProgress().
IMessageListener::EPostResult
CMessageListener_Stack::Post(const IProgressMessage& progress)
{
    IMessageListener::EPostResult ret = IMessageListener::eUnhandled;
    for (SListenerNode& node : m_Stack) {
        if (ret == IMessageListener::eUnhandled
            ||  node.m_Flag != IMessageListener::eListen_Unhandled) {
            if (node.m_Listener->PostProgress(progress) == IMessageListener::eHandled) {
                ret = IMessageListener::eHandled;
            }
        }
    }
    return ret;
}


/////////////////////////////////////////////////////////////////////////////
// The calling thread's stack

static CStaticTls<CMessageListener_Stack> s_Listeners;

// Given to SetValue() as the cleanup for the stack allocated in s_GetListenerStack().
static void s_DeleteListenerStack(CMessageListener_Stack* stack, void*)
{
    delete stack;
}

static CMessageListener_Stack& s_GetListenerStack(void)
{
    CMessageListener_Stack* stack = s_Listeners.GetValue();
    // A thread's stack is made on its first use, so even HaveListeners() allocates one. As each
    // thread has its own, no lock is needed, and a listener pushed on one thread sees nothing
    // posted on another.
    if ( !stack ) {
        stack = new CMessageListener_Stack;
        s_Listeners.SetValue(stack, s_DeleteListenerStack);
    }
    return *stack;
}


size_t IMessageListener::PushListener(IMessageListener& listener,
                                      EListenFlag flag)
{
    return s_GetListenerStack().PushListener(listener, flag);
}

void IMessageListener::PopListener(size_t depth)
{
    s_GetListenerStack().PopListener(depth);
}

bool IMessageListener::HaveListeners(void)
{
    return s_GetListenerStack().HaveListeners();
}

IMessageListener::EPostResult IMessageListener::Post(const IMessage& message)
{
    return s_GetListenerStack().Post(message);
}

IMessageListener::EPostResult IMessageListener::Post(const IProgressMessage& progress)
{
    return s_GetListenerStack().Post(progress);
}

} // namespace vorn
