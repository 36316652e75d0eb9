// TLS over the socket layer: a server on the loopback interface with a
// certificate made at test time; the client verifies it by default.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_tls.hpp>

#include "loopback_server.hpp"
#include "vorn_mbedtls.hpp"
#include "tls_peer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;

namespace {

using vorn_test::SCert;
using vorn_test::SRandom;

/// One TLS exchange on an accepted descriptor: handshake, read a request,
/// answer it, say goodbye.
void s_ServeTls(int fd, const SCert& cert, const std::string& reply,
                std::string* sni = nullptr)
{
    vorn_test::ServeTls(fd, cert, [&](mbedtls_ssl_context& ssl) {
        // Reading stops at the blank line that ends the header, or at about 64 KB. The empty
        // string is the text already received, which is none here.
        vorn_test::TlsRecvUntil(ssl, "\r\n\r\n", std::string(), 65536);
        vorn_test::TlsSendAll(ssl, reply);
    }, sni);
}

/// Certificates for the whole test program; the client trusts only the CA.
struct STlsEnvironment : public ::testing::Environment {
    SRandom rnd;
    SCert*  ca = nullptr;
    SCert*  good = nullptr;     // CN=localhost, signed by the CA
    // This one has a valid chain, so only the name check can refuse it.
    SCert*  wrong_name = nullptr;
    // Here the name is right and only the missing trust in the issuer can lead to a refusal.
    SCert*  self_signed = nullptr;
    SCert*  loopback_ip = nullptr;   // iPAddress 127.0.0.1, signed by the CA
    SCert*  other_ip = nullptr;      // iPAddress 127.0.0.2
    std::string ca_file;

    void SetUp() override
    {
        // The CA comes first because its key and subject go into the certificates it issues below.
        ca = new SCert(rnd, "Vorn Test CA", nullptr, true);
        good = new SCert(rnd, "localhost", ca, false);
        wrong_name = new SCert(rnd, "other.invalid", ca, false);
        self_signed = new SCert(rnd, "localhost", nullptr, false);
        loopback_ip = new SCert(rnd, "127.0.0.1", ca, false, "127.0.0.1");
        other_ip = new SCert(rnd, "127.0.0.1", ca, false, "127.0.0.2");
        // mkstemp writes the chosen name over the X characters, so the path has to be a writable
        // array.
        char path[] = "/tmp/vorn_caXXXXXX";
        int fd = mkstemp(path);
        ca_file = path;
        write(fd, ca->pem.data(), ca->pem.size());
        close(fd);
        // The trust file and the TLS hook are both in place before the first test runs, as
        // googletest sets up its environments ahead of all tests.
        setenv("CONN_TLS_CAFILE", ca_file.c_str(), 1);
        SOCK_SetupSSL(VornSetupTls);
    }
    void TearDown() override
    {
        std::remove(ca_file.c_str());
        // The order of deletion does not matter for the CA: a certificate uses its issuer during
        // construction and keeps no pointer to it.
        delete other_ip;
        delete loopback_ip;
        delete self_signed;
        delete wrong_name;
        delete good;
        delete ca;
    }
};
// Registration happens during static initialization, before the tests are run. Googletest owns the
// object and deletes it, so nothing here may do so; the cast is needed because the call returns
// the base class pointer.
STlsEnvironment* s_Env = static_cast<STlsEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new STlsEnvironment));

const STimeout kTmo = { 3, 0 };

/// A GET of the URL through the HTTP connector (via the proxy when its
/// port is given); the body read and the final status.
std::string s_HttpsGet(const std::string& url, unsigned short proxy_port, EIO_Status* st)
{
    SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
    EXPECT_TRUE(ConnNetInfo_ParseURL(ni, url.c_str()));
    // Zero stands for a direct connection; otherwise the connector is pointed at a proxy on the
    // loopback interface.
    if (proxy_port) {
        std::strcpy(ni->http_proxy_host, "127.0.0.1");
        ni->http_proxy_port = proxy_port;
    }
    ni->req_method = eHttpMethod_Get;
    // A single attempt keeps a refused handshake from being repeated against the test server.
    ni->max_try = 1;
    ConnNetInfo_SetTimeout(ni, &kTmo);
    CONN conn = nullptr;
    CONN_Create(HTTP_CreateConnector(ni, nullptr, 0), &conn);
    // The network info is released before the first read, so from here on the connection has to
    // live without it.
    ConnNetInfo_Destroy(ni);
    // Eight bytes are more than the two or three that the test servers send as a body. The
    // persistent read therefore runs into the end of the body, and a complete answer shows as
    // eIO_Closed together with the data.
    char buf[8];
    size_t n = 0;
    *st = conn ? CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPersist) : eIO_Unknown;
    CONN_Close(conn);
    // After a failure n is still 0 and the result is an empty string.
    return std::string(buf, n);
}

// The certificate names localhost while the server is reached over IPv4 loopback, so the tests
// that connect by name make sense only where the two agree; elsewhere they are skipped.
bool s_HaveLocalhost()
{
    return SOCK_gethostbyname("localhost") == SOCK_GetLoopbackAddress();
}

}  // namespace

TEST(Tls, VerifiedSessionCarriesData)
{
    if (!s_HaveLocalhost())
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1";
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecret";
    std::string sni;
    // The handler fills sni during the handshake, while the client is running. Look at it only
    // after WaitServed has returned.
    CLoopbackServer server([&](int fd, int) { s_ServeTls(fd, *s_Env->good, reply, &sni); });
    SOCK sock = nullptr;
    const char req[] = "GET / HTTP/1.0\r\n\r\n";
    // The request goes along as initial data of the new socket; the size leaves out the
    // terminating zero.
    ASSERT_EQ(SOCK_CreateEx("localhost", server.Port(), &kTmo, &sock, req, sizeof(req) - 1,
                            fSOCK_Secure), eIO_Ok);
    EXPECT_TRUE(SOCK_IsSecure(sock));
    EXPECT_STREQ(SOCK_SSLName(), "MBEDTLS");
    SOCK_SetTimeout(sock, eIO_ReadWrite, &kTmo);
    char buf[256];
    size_t n = 0, total = 0;
    EIO_Status st;
    // A plain read may return any part of the reply, so the pieces are collected. The reply has 44
    // bytes and the buffer 256, so the loop ends by the status and not by a full buffer.
    do {
        st = SOCK_Read(sock, buf + total, sizeof(buf) - total, &n, eIO_ReadPlain);
        total += n;
    } while (st == eIO_Ok && total < sizeof(buf));
    EXPECT_EQ(st, eIO_Closed);                       // the close notification
    EXPECT_EQ(std::string(buf, total), reply);
    SOCK_Close(sock);
    ASSERT_TRUE(server.WaitServed(1));
    EXPECT_EQ(sni, "localhost");
}

TEST(Tls, HttpsThroughTheHttpConnector)
{
    if (!s_HaveLocalhost())
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1";
    CLoopbackServer server([&](int fd, int) {
        s_ServeTls(fd, *s_Env->good, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    EIO_Status st;
    EXPECT_EQ(s_HttpsGet("https://localhost:" + std::to_string(server.Port()) + "/x", 0, &st),
              "ok");
    // The closed status tells that the whole body was read, not that the request failed.
    EXPECT_EQ(st, eIO_Closed);
}

TEST(Tls, HttpsThroughAProxyTunnelIsVerified)
{
    if (!s_HaveLocalhost())
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1";
    // Both certificates come from the trusted CA. The second one shows that the name is still
    // checked inside a tunnel, against the host of the URL.
    for (SCert* cert : { s_Env->good, s_Env->wrong_name }) {
        std::string connect_line;
        CLoopbackServer proxy([&](int fd, int) {
            // The request to the proxy arrives in plain text. Only after the 200 answer does TLS
            // start, on the same descriptor, with this handler playing the target server as well.
            connect_line = vorn_test::RecvUntil(fd, "\r\n\r\n");
            vorn_test::SendAll(fd, "HTTP/1.0 200 Connection established\r\n\r\n");
            s_ServeTls(fd, *cert, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nvia");
        });
        EIO_Status st;
        // Nobody has to listen on port 4433: the port appears in the CONNECT line, and the
        // connection itself goes to the proxy.
        std::string body = s_HttpsGet("https://localhost:4433/p", proxy.Port(), &st);
        // Position 0 means that the request begins with this line; npos or a later position would
        // fail.
        EXPECT_EQ(connect_line.find("CONNECT localhost:4433 HTTP/1.0\r\n"), 0u) << connect_line;
        if (cert == s_Env->good) {
            EXPECT_EQ(st, eIO_Closed);
            EXPECT_EQ(body, "via");
        } else {
            EXPECT_NE(st, eIO_Closed);       // the name does not match: refused
            EXPECT_EQ(body, "");
        }
    }
}

TEST(Tls, UnverifiableServersAreRefused)
{
    if (!s_HaveLocalhost())
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1";
    // The two certificates fail for different reasons: the first has a good chain but another
    // name, the second the right name but no trusted issuer.
    for (SCert* cert : { s_Env->wrong_name, s_Env->self_signed }) {
        CLoopbackServer server([&](int fd, int) { s_ServeTls(fd, *cert, "HTTP/1.0 200 OK\r\n"); });
        SOCK sock = nullptr;
        // The capture has to exist before the connection is tried, since the failure is logged
        // during the call.
        CLogCapture log;
        EIO_Status st = SOCK_CreateEx("localhost", server.Port(), &kTmo, &sock, nullptr, 0,
                                      fSOCK_Secure);
        EXPECT_NE(st, eIO_Ok) << cert->subject;
        // A failed creation must leave no socket behind that a caller would have to close.
        EXPECT_EQ(sock, nullptr);
        EXPECT_GE(log.Count("Failed SSL hello"), 1u) << log.All();
    }
}

TEST(Tls, NumericHostsMustBeNamedByTheCertificate)
{
    // Only the address in the certificate's alternative names counts: not a
    // host name, not the common name.
    struct { SCert* cert; bool ok; } cases[] = {
        { s_Env->loopback_ip, true }, { s_Env->other_ip, false }, { s_Env->good, false },
    };
    for (const auto& c : cases) {
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
        // The handler's callback assigns this string only if the client sends a server name, so
        // the marker text survives when none was sent.
        std::string sni = "unset";
        CLoopbackServer server([&](int fd, int) { s_ServeTls(fd, *c.cert, reply, &sni); });
        SOCK sock = nullptr;
        EIO_Status st = SOCK_CreateEx("127.0.0.1", server.Port(), &kTmo, &sock, nullptr, 0,
                                      fSOCK_Secure);
        EXPECT_EQ(st == eIO_Ok, c.ok) << c.cert->subject << ": " << IO_StatusStr(st);
        EXPECT_EQ(sock != nullptr, c.ok);
        SOCK_Close(sock);
        // The handshake may still be under way on the server side, and sni is not final before the
        // handler is done.
        ASSERT_TRUE(server.WaitServed(1));
        EXPECT_EQ(sni, "unset");                 // no name indicated for an address

        // the same through a proxy tunnel, where the peer is the proxy
        CLoopbackServer proxy([&](int fd, int) {
            vorn_test::RecvUntil(fd, "\r\n\r\n");
            vorn_test::SendAll(fd, "HTTP/1.0 200 Connection established\r\n\r\n");
            s_ServeTls(fd, *c.cert, reply);
        });
        std::string body = s_HttpsGet("https://127.0.0.1:4433/p", proxy.Port(), &st);
        // Only the body is compared here: it is "ok" when the tunnelled session was accepted and
        // empty when it was refused.
        EXPECT_EQ(body, c.ok ? "ok" : "") << c.cert->subject;
    }
}

TEST(Tls, PeerThatIsNotTlsFails)
{
    // The handler answers with text that is no TLS record, so the handshake has to end with an
    // error instead of waiting for more.
    CLoopbackServer server([](int fd, int) { vorn_test::SendAll(fd, "plain text, no TLS\r\n"); });
    SOCK sock = nullptr;
    EXPECT_NE(SOCK_CreateEx("127.0.0.1", server.Port(), &kTmo, &sock, nullptr, 0,
                            fSOCK_Secure), eIO_Ok);
    EXPECT_EQ(sock, nullptr);
}

TEST(Tls, ForeignCredentialsAreRefused)
{
    CLoopbackServer server([](int, int) {});
    // The value 1 is merely a non-null pointer and does not point to an object. The session has to
    // be turned down by the credential type, before the pointer is followed.
    VORN_CRED cred = VornCredGnuTls(reinterpret_cast<void*>(1));
    ASSERT_NE(cred, nullptr);
    EXPECT_EQ(cred->type, kTlsCredGnuTls);
    SSOCK_Init init = { nullptr, 0, cred };
    SOCK sock = nullptr;
    CLogCapture log;
    EXPECT_EQ(SOCK_CreateInternal("127.0.0.1", server.Port(), &kTmo, &sock, &init,
                                  fSOCK_Secure), eIO_NotSupported);
    EXPECT_EQ(log.Count("Foreign credentials in MBEDTLS session"), 1u) << log.All();
    // The credential block is heap memory that belongs to the caller and is released with free.
    std::free(cred);
    VORN_CRED empty = VornCredMbedTls(nullptr);
    ASSERT_NE(empty, nullptr);
    // Even a null argument gives a block to be freed; it is marked by type 0.
    EXPECT_EQ(empty->type, 0u);
    std::free(empty);
}

namespace {
/// Runs the selection in a child with USESSL set; exit 0 when the provider
/// has the expected name (or none is chosen and none was expected).
void s_ExpectProvider(const char* usessl, const char* expect)
{
    // The environment change and the chosen provider stay in the child process and cannot reach
    // the other tests. Leaving by _exit skips static destructors and exit handlers there.
    EXPECT_EXIT({
        if (usessl)
            setenv("CONN_USESSL", usessl, 1);
        else
            unsetenv("CONN_USESSL");
        SOCKSSL ssl = VornSetupTls();
        bool ok = expect ? ssl && std::strcmp(ssl->Name, expect) == 0 : !ssl;
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "") << (usessl ? usessl : "(unset)");
}
}  // namespace

TEST(TlsDeathTest, ProviderSelection)
{
    s_ExpectProvider(nullptr, "MBEDTLS");
    s_ExpectProvider("yes", "MBEDTLS");
    s_ExpectProvider("1", "MBEDTLS");
    // The provider name is matched without regard to case.
    s_ExpectProvider("MbedTls", "MBEDTLS");
    // Switching TLS off gives a provider called NONE, which is not the same as a null result.
    s_ExpectProvider("FALSE", "NONE");
    s_ExpectProvider("Off", "NONE");
    s_ExpectProvider("gnutls", "GNUTLS");
    // A value that is neither a switch word nor a known provider selects nothing, and "00" is not
    // taken for a zero.
    s_ExpectProvider("00", nullptr);
    s_ExpectProvider("openssl", nullptr);
}

TEST(TlsDeathTest, DisabledProviderFailsSecureSockets)
{
    // The null hook goes first to take out the one that the test environment installed; the second
    // call then brings in the hook under test.
    EXPECT_EXIT({
        SOCK_SetupSSL(nullptr);
        SOCK_SetupSSL([]() -> SOCKSSL {
            // Setting the variable inside the hook makes sure that it is in place whenever the
            // selection runs. The lambda captures nothing, so it converts to a plain function
            // pointer.
            setenv("CONN_USESSL", "off", 1);
            return VornSetupTls();
        });
        CLoopbackServer server([](int, int) {});
        SOCK sock = nullptr;
        EIO_Status st = SOCK_CreateEx("127.0.0.1", server.Port(), &kTmo, &sock, nullptr, 0,
                                      fSOCK_Secure);
        _exit(st == eIO_NotSupported ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(Tls, SetupIsNotReplacedWhileInUse)
{
    CLogCapture log;
    SOCK_SetupSSL(VornSetupTls);                 // the same hook: harmless
    EXPECT_EQ(log.Count("Cannot reset SSL"), 0u);
    // A different hook is turned down with a logged message, and the earlier one stays.
    SOCK_SetupSSL(VornSetupGnuTls);
    EXPECT_EQ(log.Count("Cannot reset SSL while it is in use"), 1u) << log.All();
    const char* name = SOCK_SSLName();
    ASSERT_NE(name, nullptr);
    // The name may still be empty or may be MBEDTLS; what must not appear is the provider of the
    // refused hook.
    EXPECT_TRUE(!*name || std::strcmp(name, "MBEDTLS") == 0) << name;
}

namespace {

// Passed as user data of a lock: the handler returns the answer set here and records each action
// asked for, and the cleanup counts how often the lock was really destroyed.
struct SMutexLockProbe {
    int answer = 1;
    int cleanups = 0;
    std::vector<int> actions;
};

int s_MutexLockHandler(void* data, EMT_Lock how)
{
    SMutexLockProbe* probe = static_cast<SMutexLockProbe*>(data);
    probe->actions.push_back(how);
    return probe->answer;
}

// The probe lives on the stack of the test, so the cleanup counts the call and frees nothing.
void s_MutexLockCleanup(void* data)
{
    ++static_cast<SMutexLockProbe*>(data)->cleanups;
}

}  // namespace

TEST(TlsMutex, LockAnswersMapToThreadingErrors)
{
    SMutexLockProbe probe;
    MT_LOCK lk = MT_LOCK_Create(&probe, s_MutexLockHandler, s_MutexLockCleanup);
    ASSERT_NE(lk, nullptr);
    struct SCase {
        int answer;
        int expect;
    } cases[] = {
        {1, 0},
        {0, MBEDTLS_ERR_THREADING_MUTEX_ERROR},
        {7, MBEDTLS_ERR_THREADING_BAD_INPUT_DATA},
        {-1, MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE},
    };
    // The mutex is filled in by hand and borrows the lock without a reference of its own. It must
    // therefore not be passed to s_MbedTlsMutexFree; the lock is deleted directly below.
    SMbedTlsMutex mutex = {lk};
    // The handler's 1 means success, 0 a failed lock operation and -1 no locking available; the
    // odd 7 is reported as bad input. Unlocking follows the same mapping.
    for (const SCase& c : cases) {
        probe.answer = c.answer;
        EXPECT_EQ(s_MbedTlsMutexLock(&mutex), c.expect) << c.answer;
        EXPECT_EQ(s_MbedTlsMutexUnlock(&mutex), c.expect) << c.answer;
    }
    // Four answers with one lock and one unlock each make 8 recorded actions, alternating between
    // the two kinds.
    EXPECT_EQ(probe.actions.size(), 8u);
    EXPECT_EQ(probe.actions[0], eMT_WriteLock);
    EXPECT_EQ(probe.actions[1], eMT_Release);

    // A null mutex is bad input, while a mutex whose lock is null means that locking is not
    // available.
    SMbedTlsMutex empty = {nullptr};
    EXPECT_EQ(s_MbedTlsMutexLock(nullptr), MBEDTLS_ERR_THREADING_BAD_INPUT_DATA);
    EXPECT_EQ(s_MbedTlsMutexUnlock(nullptr), MBEDTLS_ERR_THREADING_BAD_INPUT_DATA);
    EXPECT_EQ(s_MbedTlsMutexLock(&empty), MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE);
    EXPECT_EQ(s_MbedTlsMutexUnlock(&empty), MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE);

    // A lock without a handler behaves like an absent one, yet its cleanup still runs on deletion.
    // That gives 2 cleanups at the end, one for each lock.
    MT_LOCK lockless = MT_LOCK_Create(&probe, nullptr, s_MutexLockCleanup);
    SMbedTlsMutex unhandled = {lockless};
    EXPECT_EQ(s_MbedTlsMutexLock(&unhandled), MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE);
    MT_LOCK_Delete(lockless);
    MT_LOCK_Delete(lk);
    EXPECT_EQ(probe.cleanups, 2);
}

TEST(TlsMutex, EachMutexHoldsOneReferenceToTheCoreLock)
{
    SMutexLockProbe probe;
    MT_LOCK lk = MT_LOCK_Create(&probe, s_MutexLockHandler, s_MutexLockCleanup);
    ASSERT_NE(lk, nullptr);
    // The extra reference keeps the present core lock alive while another one takes its place, so
    // that it can be put back later.
    MT_LOCK saved = MT_LOCK_AddRef(CORE_GetLOCK());
    // The core takes over the reference made by MT_LOCK_Create. The two mutexes add one each,
    // which makes 3; restoring the saved lock leaves 2, and freeing a and then b brings the count
    // to 0, where the cleanup runs.
    CORE_SetLOCK(lk);
    SMbedTlsMutex a = {nullptr}, b = {nullptr};
    s_MbedTlsMutexInit(&a);
    s_MbedTlsMutexInit(&b);
    EXPECT_EQ(a.lock, lk);
    EXPECT_EQ(b.lock, lk);
    // the core lock goes back; the mutexes keep ours alive
    CORE_SetLOCK(saved);
    EXPECT_EQ(probe.cleanups, 0);
    EXPECT_EQ(s_MbedTlsMutexLock(&a), 0);
    EXPECT_EQ(s_MbedTlsMutexUnlock(&a), 0);
    s_MbedTlsMutexFree(&a);
    // Freeing also clears the pointer, so the mutex no longer refers to the lock.
    EXPECT_EQ(a.lock, nullptr);
    EXPECT_EQ(probe.cleanups, 0);
    s_MbedTlsMutexFree(&b);
    EXPECT_EQ(probe.cleanups, 1);
    // freeing a mutex never touched the core lock
    EXPECT_EQ(CORE_GetLOCK(), saved);
}
