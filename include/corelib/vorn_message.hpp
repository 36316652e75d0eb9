#ifndef CORELIB___VORN_MESSAGE__HPP
#define CORELIB___VORN_MESSAGE__HPP

/// @file vorn_message.hpp
/// Messages and progress reports posted by library code to per-thread
/// stacks of listeners pushed by its callers.

#include <corelib/vorn_autoptr.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstre.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class IMessage
{
public:
    virtual ~IMessage(void) {}

    virtual std::string GetText(void) const = 0;
    /// Print the message (with an end of line).
    virtual void        Write(CVornOstream& out) const = 0;
    /// What Write prints, as a string.
    virtual std::string Compose(void) const = 0;
    /// A copy owned by the caller.
    virtual IMessage*   Clone(void) const = 0;
    virtual EDiagSev    GetSeverity(void) const = 0;
    virtual int         GetCode(void) const = 0;
    virtual int         GetSubCode(void) const = 0;
};


class CMessage_Basic : public IMessage
{
public:
    CMessage_Basic(const std::string& txt, EDiagSev sev,
                   int err_code = 0, int sub_code = 0);

    virtual std::string GetText(void) const;
    virtual void        Write(CVornOstream& out) const;
    virtual std::string Compose(void) const;
    virtual IMessage*   Clone(void) const;
    virtual EDiagSev    GetSeverity(void) const;
    virtual int         GetCode(void) const;
    virtual int         GetSubCode(void) const;

private:
    std::string m_Text;
    EDiagSev    m_Severity;
    int         m_ErrCode;
    int         m_SubCode;
};


class IProgressMessage
{
public:
    virtual ~IProgressMessage(void) {}

    virtual std::string       GetText(void) const = 0;
    virtual void              Write(CVornOstream& out) const = 0;
    virtual std::string       Compose(void) const = 0;
    virtual IProgressMessage* Clone(void) const = 0;
    virtual std::uint64_t     GetCurrent(void) const = 0;
    virtual std::uint64_t     GetTotal(void) const = 0;
};


class CProgressMessage_Basic : public IProgressMessage
{
public:
    CProgressMessage_Basic(const std::string& txt,
                           std::uint64_t current, std::uint64_t total);

    virtual std::string       GetText(void) const;
    virtual void              Write(CVornOstream& out) const;
    virtual std::string       Compose(void) const;
    virtual IProgressMessage* Clone(void) const;
    virtual std::uint64_t     GetCurrent(void) const;
    virtual std::uint64_t     GetTotal(void) const;

private:
    std::string   m_Text;
    std::uint64_t m_Current;
    std::uint64_t m_Total;
};


/// Listeners are held by counted references while on a stack, so they
/// must be heap objects.
class IMessageListener : public CObject
{
public:
    enum EPostResult {
        eHandled   = 0,   ///< a listener took care of the message
        eUnhandled = 1    ///< nobody did
    };

    virtual EPostResult     PostMessage(const IMessage& message) = 0;
    virtual EPostResult     PostProgress(const IProgressMessage& progress) = 0;
    /// Stored message `index` (below Count()).
    virtual const IMessage& GetMessage(size_t index) const = 0;
    virtual size_t          Count(void) const = 0;
    virtual void            Clear(void) = 0;

    enum EListenFlag : int {
        eListen_Unhandled = 0,  ///< offered only what the ones above let through
        eListen_All       = 1   ///< offered every message that reaches it
    };

    // The calling thread's stack.

    /// Returns the new depth, which is the listener's number for PopListener.
    static size_t      PushListener(IMessageListener& listener,
                                    EListenFlag flag = eListen_Unhandled);
    /// Remove the listener at `depth` (0: the top one) and all above it.
    static void        PopListener(size_t depth = 0);
    static bool        HaveListeners(void);
    static EPostResult Post(const IMessage& message);
    static EPostResult Post(const IProgressMessage& progress);
};


/// Keeps copies of the messages posted to it; progress is logged.
class CMessageListener_Basic : public IMessageListener
{
public:
    CMessageListener_Basic(void) {}
    ~CMessageListener_Basic(void) override;

    EPostResult     PostMessage(const IMessage& message) override;
    EPostResult     PostProgress(const IProgressMessage& progress) override;
    const IMessage& GetMessage(size_t index) const override;
    size_t          Count(void) const override;
    void            Clear(void) override;

private:
    std::vector< AutoPtr<IMessage> > m_Messages;
};


/// A stack of listeners; the first node is the top.
class CMessageListener_Stack
{
public:
    CMessageListener_Stack(void) {}

    size_t PushListener(IMessageListener& listener,
                        IMessageListener::EListenFlag flag =
                            IMessageListener::eListen_Unhandled);
    void   PopListener(size_t depth = 0);
    bool   HaveListeners(void) const { return !m_Stack.empty(); }

    IMessageListener::EPostResult Post(const IMessage& message);
    IMessageListener::EPostResult Post(const IProgressMessage& progress);

private:
    struct SListenerNode
    {
        SListenerNode(IMessageListener& listener,
                      IMessageListener::EListenFlag flag)
            : m_Listener(&listener), m_Flag(flag) {}
        CRef<IMessageListener>        m_Listener;
        IMessageListener::EListenFlag m_Flag;
    };

    std::list<SListenerNode> m_Stack;
};

} // namespace vorn

#endif // CORELIB___VORN_MESSAGE__HPP
