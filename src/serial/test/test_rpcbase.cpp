// Request-reply client base: retries by count and by time, server
// instructions, affinity, cancellation and recursive requests, against a
// scripted connection.

#include <serial/rpcbase.hpp>
#include <serial/serialimpl.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/util_exception.hpp>

#include "serial_test_util.hpp"
#include "../../corelib/test/diag_test_util.hpp"

#include <chrono>
#include <functional>
#include <stdexcept>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Msg ::= SEQUENCE { n INTEGER }
class CMsg : public CSerialObject
{
public:
    static TTypeInfo GetTypeInfo(void);
    virtual TTypeInfo GetThisTypeInfo(void) const { return GetTypeInfo(); }
    int n = 0;
};

TTypeInfo CMsg::GetTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        typedef CClassInfoHelper<CMsg> H;
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Msg", sizeof(CMsg), static_cast<const CObject*>(0),
            &H::CreateCObject, typeid(CMsg), &H::GetTypeId);
        SetModuleName(c, "Rpc-Test");
        AddMember(c, "n", MemberOffsetOf(&CMsg::n), &CStdTypeInfo<int>::GetTypeInfo);
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// A connection that answers every request with the same reply and keeps
/// what was sent.
class CScriptBuf : public std::streambuf
{
public:
    CScriptBuf(const string& reply, bool repeat) : m_Reply(reply), m_Repeat(repeat)
    {
        char* p = &m_Reply[0];
        setg(p, p, p + m_Reply.size());
    }
    string m_Sent;
protected:
    virtual int_type underflow(void)
    {
        if ( !m_Repeat ) {
            return traits_type::eof();
        }
        char* p = &m_Reply[0];
        setg(p, p, p + m_Reply.size());
        return traits_type::to_int_type(*p);
    }
    virtual int_type overflow(int_type c)
    {
        if (c != traits_type::eof()) m_Sent += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    virtual std::streamsize xsputn(const char* s, std::streamsize n)
    {
        m_Sent.append(s, size_t(n));
        return n;
    }
private:
    string m_Reply;
    bool   m_Repeat;
};

struct SScriptBufHolder
{
    SScriptBufHolder(const string& reply, bool repeat) : m_Buf(reply, repeat) {}
    CScriptBuf m_Buf;
};

class CScriptStream : private SScriptBufHolder, public std::iostream
{
public:
    CScriptStream(const string& reply, bool repeat)
        : SScriptBufHolder(reply, repeat), std::iostream(&m_Buf) {}
    CScriptBuf& Buf(void) { return m_Buf; }
};

/// What the service does on one exchange.
typedef std::function<void(void)> TBehaviour;

class CTestClient : public CRPCClient_Base
{
public:
    explicit CTestClient(unsigned int limit)
        : CRPCClient_Base("test_service", eSerial_AsnText, limit) {}
    ~CTestClient(void) { Disconnect(); }

    void Ask(const CMsg& request, CMsg& reply) { x_Ask(request, reply); }

    std::vector<TBehaviour> m_Script;   // by exchange; past the end: reply
    int                     m_Exchanges = 0;
    int                     m_Connects = 0;
    int                     m_FailConnects = 0;
    string                  m_Affinity;
    std::vector<string>     m_Sent;
    std::function<void(CTestClient&)> m_OnRead;
    bool                    m_RepeatReply = true;

    CScriptStream* Stream(void) { return static_cast<CScriptStream*>(x_GetStream()); }

protected:
    virtual void x_Connect(void)
    {
        ++m_Connects;
        if (m_FailConnects > 0) {
            --m_FailConnects;
            throw std::runtime_error("no route");
        }
        x_SetStream(new CScriptStream("Msg ::= { n 42 }\n", m_RepeatReply));
    }
    virtual void x_Disconnect(void)
    {
        if (Stream()) m_Sent.push_back(Stream()->Buf().m_Sent);
        CRPCClient_Base::x_Disconnect();
    }
    virtual void x_WriteRequest(CObjectOStream& out, const CSerialObject& request)
    {
        out.Write(&request, request.GetThisTypeInfo());
    }
    virtual void x_ReadReply(CObjectIStream& in, CSerialObject& reply)
    {
        int exchange = m_Exchanges++;
        if (m_OnRead) m_OnRead(*this);
        if (size_t(exchange) < m_Script.size()  &&  m_Script[exchange]) {
            m_Script[exchange]();
        }
        in.Read(&reply, reply.GetThisTypeInfo());
    }
    virtual string x_GetAffinity(const CSerialObject&) const { return m_Affinity; }
};

void s_IoFailure(void)
{
    VORN_THROW(CIOException, eRead, "connection dropped");
}

TBehaviour s_RetryWith(std::function<void(CRetryContext&)> fill)
{
    return [fill] {
        CRef<CRetryContext> ctx(new CRetryContext);
        fill(*ctx);
        throw CRPCClientException(DIAG_COMPILE_INFO, 0, ctx.GetPointer(), "retry");
    };
}

/// Runs the request; the message of the eFailed failure, or "" on success.
string s_Ask(CTestClient& client, CMsg* reply = 0)
{
    CMsg request, local;
    request.n = 1;
    try {
        client.Ask(request, reply ? *reply : local);
        return "";
    } catch (const CRPCClientException& e) {
        EXPECT_EQ(CRPCClientException::eFailed, e.GetErrCode());
        EXPECT_EQ(eDiag_Error, e.GetSeverity());
        EXPECT_EQ(nullptr, e.GetRetryContext());
        return e.GetMsg();
    }
}

double s_Seconds(std::function<void(void)> f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace


TEST(RPCClient, RepliesAndReconnectsAfterRetries)
{
    CTestClient client(3);
    CMsg reply;
    EXPECT_EQ("", s_Ask(client, &reply));
    EXPECT_EQ(42, reply.n);
    EXPECT_EQ(1, client.m_Connects);
    // A clean exchange keeps the connection for the next request.
    ASSERT_NE(nullptr, client.Stream());
    EXPECT_NE(string::npos, client.Stream()->Buf().m_Sent.find("n 1")) <<
        client.Stream()->Buf().m_Sent;

    client.m_Script = {&s_IoFailure};
    client.m_Exchanges = 0;
    EXPECT_EQ("", s_Ask(client, &reply));
    EXPECT_EQ(2, client.m_Exchanges);
    // One retry: reconnected once, and closed after the reply.
    EXPECT_EQ(nullptr, client.Stream());
    EXPECT_EQ(2, client.m_Connects);
    client.m_Script.clear();
    EXPECT_EQ("", s_Ask(client, &reply));
    EXPECT_EQ(3, client.m_Connects);
}

TEST(RPCClient, RetryLimitByCount)
{
    struct { unsigned int limit; int exchanges; const char* message; } cases[] = {
        {3, 3, "Failed to receive reply after 3 tries"},
        {1, 1, "Failed to receive reply after 1 try"},
        {0, 1, "Failed to receive reply after 1 try"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        CTestClient client(c.limit);
        client.m_Script.assign(5, [] {
            SERIAL_THROW(eFormatError, "garbled reply");
        });
        EXPECT_EQ(c.message, s_Ask(client));
        EXPECT_EQ(c.exchanges, client.m_Exchanges);
    }
}

TEST(RPCClient, FailuresThatAreNotRetried)
{
    CTestClient client(5);
    client.m_Script = {[] {
        throw CRPCClientException(DIAG_COMPILE_INFO, 0, CRPCClientException::eFailed,
                                  "refused");
    }};
    CMsg request, reply;
    try {
        client.Ask(request, reply);
        ADD_FAILURE() << "no exception";
    } catch (const CRPCClientException& e) {
        EXPECT_EQ("refused", e.GetMsg());
    }
    EXPECT_EQ(1, client.m_Exchanges);

    client.m_Exchanges = 0;
    client.m_Script = {[] { throw std::logic_error("bug"); }};
    EXPECT_THROW(client.Ask(request, reply), std::logic_error);
    // The client is usable again: the recursion count came back.
    client.m_Script.clear();
    client.m_Exchanges = 0;
    EXPECT_EQ("", s_Ask(client));

    // eRetry is retried; the server may ask to stop at once.
    CTestClient stop(5);
    stop.m_Script = {s_RetryWith([](CRetryContext&) {}),
                     s_RetryWith([](CRetryContext& c) { c.SetStop("maintenance"); })};
    EXPECT_EQ("Retrying request stopped by the server: maintenance", s_Ask(stop));
    EXPECT_EQ(2, stop.m_Exchanges);
}

TEST(RPCClient, RetryLimitByTime)
{
    // 0.1 s between tries, limit 3: the budget of 0.3 s is spent after the
    // third pause.
    CTestClient client(3);
    client.SetRetryDelay(CTimeSpan(0.1));
    client.m_Script.assign(10, &s_IoFailure);
    string message;
    double took = s_Seconds([&] { message = s_Ask(client); });
    EXPECT_EQ("Failed to receive reply in " + CTimeSpan(0.3).AsString(), message);
    EXPECT_EQ(3, client.m_Exchanges);
    EXPECT_GE(took, 0.29);

    // A server delay longer than what is left pauses only for what is left.
    CTestClient slow(2);
    slow.SetRetryDelay(CTimeSpan(0.2));
    slow.m_Script = {
        &s_IoFailure,
        s_RetryWith([](CRetryContext& c) { c.SetDelay(CTimeSpan(10.0)); }),
    };
    took = s_Seconds([&] { message = s_Ask(slow); });
    EXPECT_EQ("Failed to receive reply in " + CTimeSpan(0.4).AsString(), message);
    EXPECT_GE(took, 0.39);
    EXPECT_LT(took, 2.0);

    // Immediate retries the server asks for are bounded by the limit.
    CTestClient eager(4);
    eager.SetRetryDelay(CTimeSpan(1.0));
    eager.m_Script.assign(10, s_RetryWith([](CRetryContext& c) { c.SetDelay(CTimeSpan()); }));
    took = s_Seconds([&] { message = s_Ask(eager); });
    EXPECT_EQ("Failed to receive reply after 4 tries", message);
    EXPECT_LT(took, 0.5);
}

TEST(RPCClient, ServerContentInstructions)
{
    CTestClient client(3);
    client.m_Script = {s_RetryWith([](CRetryContext& c) { c.SetContent("RAW"); })};
    CMsg reply;
    EXPECT_EQ("", s_Ask(client, &reply));
    EXPECT_EQ(42, reply.n);
    // The first connection carried the request, the second the content.
    ASSERT_EQ(2u, client.m_Sent.size());
    EXPECT_NE(string::npos, client.m_Sent[0].find("Msg ::="));
    EXPECT_EQ("RAW", client.m_Sent[1]);
}

TEST(RPCClient, ResendingTheReplyContentSendsNothingAndReadsNoObject)
{
    // The server asks for the content of its reply to be fetched: the next
    // exchange sends nothing and keeps the reply's bytes instead of
    // reading an object.
    CTestClient client(3);
    client.m_RepeatReply = false;
    client.m_Script = {s_RetryWith([](CRetryContext& c) {
        c.SetContentMode(CRetryContext::eFromResponse);
    })};
    CMsg reply;
    EXPECT_EQ("", s_Ask(client, &reply));
    EXPECT_EQ(1, client.m_Exchanges);
    EXPECT_EQ(0, reply.n);
    EXPECT_EQ(2, client.m_Connects);
    ASSERT_EQ(2u, client.m_Sent.size());
    EXPECT_EQ("", client.m_Sent[1]);
}

TEST(RPCClient, CancellationAndFailedReconnects)
{
    class CCancel : public ICanceled
    {
    public:
        mutable int m_Asked = 0;
        int         m_CancelAt = 1;
        virtual bool IsCanceled(void) const { return ++m_Asked >= m_CancelAt; }
    };
    CRef<CCancel> cancel(new CCancel);
    CTestClient client(3);
    client.SetCanceledCallback(cancel.GetPointer());
    EXPECT_EQ("Request canceled", s_Ask(client));
    EXPECT_EQ(0, client.m_Exchanges);

    // Cancelled before the reconnect that would follow the first failure.
    cancel->m_Asked = 0;
    cancel->m_CancelAt = 2;
    client.m_Script = {&s_IoFailure};
    EXPECT_EQ("Request canceled", s_Ask(client));
    EXPECT_EQ(1, client.m_Exchanges);

    // A reconnect that throws is reported and the loop goes on.
    CTestClient flaky(3);
    flaky.m_Script = {&s_IoFailure};
    flaky.m_OnRead = [](CTestClient& c) {
        if (c.m_Exchanges == 1) c.m_FailConnects = 1;
    };
    CDiagCapture capture(eDiag_Info);
    CMsg reply;
    EXPECT_EQ("", s_Ask(flaky, &reply));
    EXPECT_EQ(42, reply.n);
    std::vector<SCaptured> posts = capture.Posts();
    const SCaptured* post = FindPost(posts, "[CRPCClient_Base::Reset()] Exception: ");
    ASSERT_NE(nullptr, post);
    EXPECT_EQ(817, post->err_code);
    EXPECT_EQ(1, post->err_subcode);
    EXPECT_EQ(eDiag_Error, post->severity);
}

TEST(RPCClient, AffinityAndRecursiveRequests)
{
    CTestClient client(3);
    EXPECT_EQ("", s_Ask(client));
    EXPECT_EQ(1, client.m_Connects);
    client.SetAffinity("");          // the same: nothing happens
    EXPECT_NE(nullptr, client.Stream());
    client.m_Affinity = "node-7";
    EXPECT_EQ("", s_Ask(client));
    EXPECT_EQ("node-7", client.GetAffinity());
    EXPECT_EQ(2, client.m_Connects);

    // A request from inside the reply: it uses the open connection, cannot
    // change the affinity and is not retried.
    CDiagCapture capture(eDiag_Info);
    bool inner = false;
    string innerResult;
    client.m_OnRead = [&](CTestClient& c) {
        if (inner) {
            s_IoFailure();
        }
        inner = true;
        c.m_Affinity = "elsewhere";
        innerResult = s_Ask(c);
        c.m_Affinity = "node-7";
    };
    EXPECT_EQ("", s_Ask(client));
    EXPECT_EQ("", innerResult);
    EXPECT_EQ("node-7", client.GetAffinity());
    std::vector<SCaptured> posts = capture.Posts();
    const SCaptured* post = FindPost(posts,
                                     "Affinity can not be changed on a recursive request");
    ASSERT_NE(nullptr, post);
    EXPECT_EQ(eDiag_Error, post->severity);
}

TEST(RPCClient, ExceptionKeepsItsRetryContext)
{
    CRef<CRetryContext> ctx(new CRetryContext);
    ctx->SetStop("why");
    CRPCClientException e(DIAG_COMPILE_INFO, 0, ctx.GetPointer(), "again");
    EXPECT_EQ(CRPCClientException::eRetry, e.GetErrCode());
    EXPECT_STREQ("eRetry", e.GetErrCodeString());
    EXPECT_STREQ("CRPCClientException", e.GetType());
    CRPCClientException copy(e);
    EXPECT_EQ(ctx.GetPointer(), copy.GetRetryContext());
    try {
        e.Throw();
    } catch (const CRPCClientException& thrown) {
        EXPECT_EQ(ctx.GetPointer(), thrown.GetRetryContext());
    }
}
