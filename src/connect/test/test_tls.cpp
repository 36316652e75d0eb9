// TLS over the socket layer: a server on the loopback interface with a
// certificate made at test time; the client verifies it by default.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_tls.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <arpa/inet.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;

namespace {

struct SRandom {
    mbedtls_entropy_context  entropy;
    mbedtls_ctr_drbg_context drbg;
    SRandom()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
    }
    ~SRandom()
    {
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

/// An EC key and a certificate signed by the issuer (itself when none).
struct SCert {
    mbedtls_pk_context key;
    std::string        subject;
    std::string        pem;
    std::string        key_pem;

    SCert(SRandom& rnd, const std::string& cn, const SCert* issuer, bool ca,
          const char* ip = nullptr)
        : subject("CN=" + cn)
    {
        mbedtls_pk_init(&key);
        mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
        mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key),
                            mbedtls_ctr_drbg_random, &rnd.drbg);
        mbedtls_x509write_cert crt;
        mbedtls_x509write_crt_init(&crt);
        mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
        mbedtls_x509write_crt_set_subject_key(&crt, &key);
        mbedtls_x509write_crt_set_issuer_key(&crt,
            issuer ? const_cast<mbedtls_pk_context*>(&issuer->key) : &key);
        mbedtls_x509write_crt_set_subject_name(&crt, subject.c_str());
        mbedtls_x509write_crt_set_issuer_name(&crt, issuer ? issuer->subject.c_str()
                                                           : subject.c_str());
        mbedtls_mpi serial;
        mbedtls_mpi_init(&serial);
        mbedtls_mpi_lset(&serial, ca ? 1 : 2);
        mbedtls_x509write_crt_set_serial(&crt, &serial);
        mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20991231235959");
        mbedtls_x509write_crt_set_basic_constraints(&crt, ca ? 1 : 0, -1);
        if (ip) {
            // subjectAltName: one iPAddress entry
            unsigned char san[8] = { 0x30, 0x06, 0x87, 0x04 };
            inet_pton(AF_INET, ip, san + 4);
            mbedtls_x509write_crt_set_extension(&crt, MBEDTLS_OID_SUBJECT_ALT_NAME,
                                                MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME),
                                                0, san, sizeof(san));
        }
        unsigned char buf[4096];
        if (mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random,
                                      &rnd.drbg) == 0)
            pem = reinterpret_cast<char*>(buf);
        if (mbedtls_pk_write_key_pem(&key, buf, sizeof(buf)) == 0)
            key_pem = reinterpret_cast<char*>(buf);
        mbedtls_mpi_free(&serial);
        mbedtls_x509write_crt_free(&crt);
    }
    ~SCert() { mbedtls_pk_free(&key); }
};

/// One TLS exchange on an accepted descriptor: handshake, read a request,
/// answer it, say goodbye.  Every step is bounded by socket time-outs.
void s_ServeTls(int fd, const SCert& cert, const std::string& reply,
                std::string* sni = nullptr)
{
    struct timeval tv = { 3, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    SRandom rnd;
    mbedtls_x509_crt crt;
    mbedtls_pk_context key;
    mbedtls_ssl_config conf;
    mbedtls_ssl_context ssl;
    mbedtls_x509_crt_init(&crt);
    mbedtls_pk_init(&key);
    mbedtls_ssl_config_init(&conf);
    mbedtls_ssl_init(&ssl);
    mbedtls_x509_crt_parse(&crt, reinterpret_cast<const unsigned char*>(cert.pem.c_str()),
                           cert.pem.size() + 1);
    mbedtls_pk_parse_key(&key, reinterpret_cast<const unsigned char*>(cert.key_pem.c_str()),
                         cert.key_pem.size() + 1, nullptr, 0);
    mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &rnd.drbg);
    mbedtls_ssl_conf_own_cert(&conf, &crt, &key);
    if (sni) {
        // the name the client indicated, if any
        mbedtls_ssl_conf_sni(&conf, [](void* out, mbedtls_ssl_context*,
                                       const unsigned char* name, size_t len) {
            static_cast<std::string*>(out)->assign(reinterpret_cast<const char*>(name), len);
            return 0;
        }, sni);
    }
    mbedtls_ssl_setup(&ssl, &conf);
    mbedtls_net_context net;
    net.fd = fd;
    mbedtls_ssl_set_bio(&ssl, &net, mbedtls_net_send, mbedtls_net_recv, nullptr);
    if (mbedtls_ssl_handshake(&ssl) == 0) {
        std::string req;
        unsigned char buf[1024];
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            int n = mbedtls_ssl_read(&ssl, buf, sizeof(buf));
            if (n <= 0)
                break;
            req.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        }
        size_t done = 0;
        while (done < reply.size()) {
            int n = mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(reply.data())
                                      + done, reply.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        mbedtls_ssl_close_notify(&ssl);
    }
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&conf);
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&crt);
}

/// Certificates for the whole test program; the client trusts only the CA.
struct STlsEnvironment : public ::testing::Environment {
    SRandom rnd;
    SCert*  ca = nullptr;
    SCert*  good = nullptr;     // CN=localhost, signed by the CA
    SCert*  wrong_name = nullptr;
    SCert*  self_signed = nullptr;
    SCert*  loopback_ip = nullptr;   // iPAddress 127.0.0.1, signed by the CA
    SCert*  other_ip = nullptr;      // iPAddress 127.0.0.2
    std::string ca_file;

    void SetUp() override
    {
        ca = new SCert(rnd, "Vorn Test CA", nullptr, true);
        good = new SCert(rnd, "localhost", ca, false);
        wrong_name = new SCert(rnd, "other.invalid", ca, false);
        self_signed = new SCert(rnd, "localhost", nullptr, false);
        loopback_ip = new SCert(rnd, "127.0.0.1", ca, false, "127.0.0.1");
        other_ip = new SCert(rnd, "127.0.0.1", ca, false, "127.0.0.2");
        char path[] = "/tmp/vorn_caXXXXXX";
        int fd = mkstemp(path);
        ca_file = path;
        write(fd, ca->pem.data(), ca->pem.size());
        close(fd);
        setenv("CONN_TLS_CAFILE", ca_file.c_str(), 1);
        SOCK_SetupSSL(VornSetupTls);
    }
    void TearDown() override
    {
        std::remove(ca_file.c_str());
        delete other_ip;
        delete loopback_ip;
        delete self_signed;
        delete wrong_name;
        delete good;
        delete ca;
    }
};
STlsEnvironment* s_Env = static_cast<STlsEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new STlsEnvironment));

const STimeout kTmo = { 3, 0 };

/// A GET of the URL through the HTTP connector (via the proxy when its
/// port is given); the body read and the final status.
std::string s_HttpsGet(const std::string& url, unsigned short proxy_port, EIO_Status* st)
{
    SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
    EXPECT_TRUE(ConnNetInfo_ParseURL(ni, url.c_str()));
    if (proxy_port) {
        std::strcpy(ni->http_proxy_host, "127.0.0.1");
        ni->http_proxy_port = proxy_port;
    }
    ni->req_method = eHttpMethod_Get;
    ni->max_try = 1;
    ConnNetInfo_SetTimeout(ni, &kTmo);
    CONN conn = nullptr;
    CONN_Create(HTTP_CreateConnector(ni, nullptr, 0), &conn);
    ConnNetInfo_Destroy(ni);
    char buf[8];
    size_t n = 0;
    *st = conn ? CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPersist) : eIO_Unknown;
    CONN_Close(conn);
    return std::string(buf, n);
}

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
    CLoopbackServer server([&](int fd, int) { s_ServeTls(fd, *s_Env->good, reply, &sni); });
    SOCK sock = nullptr;
    const char req[] = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(SOCK_CreateEx("localhost", server.Port(), &kTmo, &sock, req, sizeof(req) - 1,
                            fSOCK_Secure), eIO_Ok);
    EXPECT_TRUE(SOCK_IsSecure(sock));
    EXPECT_STREQ(SOCK_SSLName(), "MBEDTLS");
    SOCK_SetTimeout(sock, eIO_ReadWrite, &kTmo);
    char buf[256];
    size_t n = 0, total = 0;
    EIO_Status st;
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
    EXPECT_EQ(st, eIO_Closed);
}

TEST(Tls, HttpsThroughAProxyTunnelIsVerified)
{
    if (!s_HaveLocalhost())
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1";
    for (SCert* cert : { s_Env->good, s_Env->wrong_name }) {
        std::string connect_line;
        CLoopbackServer proxy([&](int fd, int) {
            connect_line = vorn_test::RecvUntil(fd, "\r\n\r\n");
            vorn_test::SendAll(fd, "HTTP/1.0 200 Connection established\r\n\r\n");
            s_ServeTls(fd, *cert, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nvia");
        });
        EIO_Status st;
        std::string body = s_HttpsGet("https://localhost:4433/p", proxy.Port(), &st);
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
    for (SCert* cert : { s_Env->wrong_name, s_Env->self_signed }) {
        CLoopbackServer server([&](int fd, int) { s_ServeTls(fd, *cert, "HTTP/1.0 200 OK\r\n"); });
        SOCK sock = nullptr;
        CLogCapture log;
        EIO_Status st = SOCK_CreateEx("localhost", server.Port(), &kTmo, &sock, nullptr, 0,
                                      fSOCK_Secure);
        EXPECT_NE(st, eIO_Ok) << cert->subject;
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
        std::string sni = "unset";
        CLoopbackServer server([&](int fd, int) { s_ServeTls(fd, *c.cert, reply, &sni); });
        SOCK sock = nullptr;
        EIO_Status st = SOCK_CreateEx("127.0.0.1", server.Port(), &kTmo, &sock, nullptr, 0,
                                      fSOCK_Secure);
        EXPECT_EQ(st == eIO_Ok, c.ok) << c.cert->subject << ": " << IO_StatusStr(st);
        EXPECT_EQ(sock != nullptr, c.ok);
        SOCK_Close(sock);
        ASSERT_TRUE(server.WaitServed(1));
        EXPECT_EQ(sni, "unset");                 // no name indicated for an address

        // the same through a proxy tunnel, where the peer is the proxy
        CLoopbackServer proxy([&](int fd, int) {
            vorn_test::RecvUntil(fd, "\r\n\r\n");
            vorn_test::SendAll(fd, "HTTP/1.0 200 Connection established\r\n\r\n");
            s_ServeTls(fd, *c.cert, reply);
        });
        std::string body = s_HttpsGet("https://127.0.0.1:4433/p", proxy.Port(), &st);
        EXPECT_EQ(body, c.ok ? "ok" : "") << c.cert->subject;
    }
}

TEST(Tls, PeerThatIsNotTlsFails)
{
    CLoopbackServer server([](int fd, int) { vorn_test::SendAll(fd, "plain text, no TLS\r\n"); });
    SOCK sock = nullptr;
    EXPECT_NE(SOCK_CreateEx("127.0.0.1", server.Port(), &kTmo, &sock, nullptr, 0,
                            fSOCK_Secure), eIO_Ok);
    EXPECT_EQ(sock, nullptr);
}

TEST(Tls, ForeignCredentialsAreRefused)
{
    CLoopbackServer server([](int, int) {});
    VORN_CRED cred = VornCredGnuTls(reinterpret_cast<void*>(1));
    ASSERT_NE(cred, nullptr);
    EXPECT_EQ(cred->type, kTlsCredGnuTls);
    SSOCK_Init init = { nullptr, 0, cred };
    SOCK sock = nullptr;
    CLogCapture log;
    EXPECT_EQ(SOCK_CreateInternal("127.0.0.1", server.Port(), &kTmo, &sock, &init,
                                  fSOCK_Secure), eIO_NotSupported);
    EXPECT_EQ(log.Count("Foreign credentials in MBEDTLS session"), 1u) << log.All();
    std::free(cred);
    VORN_CRED empty = VornCredMbedTls(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->type, 0u);
    std::free(empty);
}

namespace {
/// Runs the selection in a child with USESSL set; exit 0 when the provider
/// has the expected name (or none is chosen and none was expected).
void s_ExpectProvider(const char* usessl, const char* expect)
{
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
    s_ExpectProvider("MbedTls", "MBEDTLS");
    s_ExpectProvider("FALSE", "NONE");
    s_ExpectProvider("Off", "NONE");
    s_ExpectProvider("gnutls", "GNUTLS");
    s_ExpectProvider("00", nullptr);
    s_ExpectProvider("openssl", nullptr);
}

TEST(TlsDeathTest, DisabledProviderFailsSecureSockets)
{
    EXPECT_EXIT({
        SOCK_SetupSSL(nullptr);
        SOCK_SetupSSL([]() -> SOCKSSL {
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
    SOCK_SetupSSL(VornSetupGnuTls);
    EXPECT_EQ(log.Count("Cannot reset SSL while it is in use"), 1u) << log.All();
    const char* name = SOCK_SSLName();
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(!*name || std::strcmp(name, "MBEDTLS") == 0) << name;
}
