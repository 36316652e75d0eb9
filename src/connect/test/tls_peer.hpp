/*
 * Generates EC certificates in memory and runs the server half of a TLS session over a descriptor
 * that someone else accepted. SCert draws on an SRandom for its key and signature and keeps both
 * certificate and key as PEM text; ServeTls parses that text anew for each session, so one
 * certificate can serve many connections. The session function is called only after a completed
 * handshake and talks through the receive and send helpers. These stop early on an error or
 * time-out without reporting it, so a test has to judge by the data that arrived.
 */
#ifndef CONNECT_TEST___TLS_PEER__HPP
#define CONNECT_TEST___TLS_PEER__HPP

// The server side of TLS for tests: certificates made at test time, and a
// session on an accepted descriptor of a loopback server.  Every step is
// bounded by socket time-outs.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace vorn_test {

// The generator keeps a pointer to the entropy context beside it. An SRandom therefore has to stay
// where it was built, and the generator is freed before its source.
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

    // The issuer is needed only during construction: its key signs the certificate and its subject
    // becomes the issuer name. With a null issuer the new key signs itself. The address, if given,
    // becomes the only alternative name.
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
        // The library takes a non-const key, although the issuer's key is merely used for signing;
        // hence the cast.
        mbedtls_x509write_crt_set_issuer_key(&crt,
            issuer ? const_cast<mbedtls_pk_context*>(&issuer->key) : &key);
        mbedtls_x509write_crt_set_subject_name(&crt, subject.c_str());
        // This name has to equal the subject in the issuer's own certificate, or a verifying
        // client could not link the two.
        mbedtls_x509write_crt_set_issuer_name(&crt, issuer ? issuer->subject.c_str()
                                                           : subject.c_str());
        mbedtls_mpi serial;
        mbedtls_mpi_init(&serial);
        mbedtls_mpi_lset(&serial, ca ? 1 : 2);
        mbedtls_x509write_crt_set_serial(&crt, &serial);
        mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20991231235959");
        // The value -1 sets no limit on the length of the chain below a CA.
        mbedtls_x509write_crt_set_basic_constraints(&crt, ca ? 1 : 0, -1);
        if (ip) {
            // subjectAltName: one iPAddress entry
            unsigned char san[8] = { 0x30, 0x06, 0x87, 0x04 };
            // The four address bytes go in network order behind the 4 bytes already set and fill
            // the array of 8 exactly, so only an IPv4 address fits.
            inet_pton(AF_INET, ip, san + 4);
            mbedtls_x509write_crt_set_extension(&crt, MBEDTLS_OID_SUBJECT_ALT_NAME,
                                                MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME),
                                                0, san, sizeof(san));
        }
        unsigned char buf[4096];
        // The buffer serves for the certificate first and the key afterwards, so each text is
        // copied out before the next call. If writing fails, the string stays empty.
        if (mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random,
                                      &rnd.drbg) == 0)
            pem = reinterpret_cast<char*>(buf);
        if (mbedtls_pk_write_key_pem(&key, buf, sizeof(buf)) == 0)
            key_pem = reinterpret_cast<char*>(buf);
        mbedtls_mpi_free(&serial);
        mbedtls_x509write_crt_free(&crt);
    }
    ~SCert() { mbedtls_pk_free(&key); }
    // A copy would share the key context, and both destructors would free it.
    SCert(const SCert&) = delete;
    SCert& operator=(const SCert&) = delete;
};

/// A CA in a file named by CONN_TLS_CAFILE for as long as it lives.
struct STrustedCa {
    // The order of these members matters: the generator has to be ready when the CA certificate is
    // built from it.
    SRandom     rnd;
    SCert       ca{rnd, "Vorn Test CA", nullptr, true};
    std::string file;

    STrustedCa()
    {
        char path[] = "/tmp/vorn_caXXXXXX";
        int fd = mkstemp(path);
        file = path;
        if (write(fd, ca.pem.data(), ca.pem.size()) < 0)
            file.clear();
        close(fd);
        setenv("CONN_TLS_CAFILE", file.c_str(), 1);
    }
    ~STrustedCa() { std::remove(file.c_str()); }
    STrustedCa(const STrustedCa&) = delete;
    STrustedCa& operator=(const STrustedCa&) = delete;
};

/// Reads from the session until the pattern was seen, the peer closed or
/// `limit` bytes came.
inline std::string TlsRecvUntil(mbedtls_ssl_context& ssl, const std::string& pattern,
                                std::string got = std::string(), size_t limit = 1 << 20)
{
    unsigned char buf[4096];
    // The text passed in counts towards the limit and is searched too. An empty pattern means
    // reading until the limit or the end of the session. The limit is checked between reads, so
    // the result may exceed it by up to 4095 bytes.
    while (got.size() < limit && (pattern.empty() || got.find(pattern) == std::string::npos)) {
        int n = mbedtls_ssl_read(&ssl, buf, sizeof(buf));
        // Zero or a negative value covers the peer's goodbye, a lost connection and a time-out
        // alike; what was received so far is returned.
        if (n <= 0)
            break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return got;
}

/// One HTTP request: the header and a body by Content-Length or chunks.
inline std::string TlsRecvHttpRequest(mbedtls_ssl_context& ssl)
{
    // The last read may already have brought part of the body, which stays in the string and is
    // counted below.
    std::string req = TlsRecvUntil(ssl, "\r\n\r\n");
    size_t end = req.find("\r\n\r\n");
    if (end == std::string::npos)
        return req;
    size_t cl = req.find("Content-Length: ");
    // The field counts only if it stands before the blank line, so the same words in a body are
    // not taken for a length.
    if (cl != std::string::npos && cl < end) {
        // The 4 skips the blank line and the 16 the field name with its blank. With the header
        // ending at 40 and a length of 5, the request is complete at 49 bytes.
        size_t want = end + 4 + std::strtoul(req.c_str() + cl + 16, nullptr, 10);
        while (req.size() < want) {
            size_t had = req.size();
            req = TlsRecvUntil(ssl, "", req, want);
            // No growth means that the peer closed or the time-out ran out; without this check the
            // loop would not end for a short body.
            if (req.size() == had)
                break;
        }
    } else if (req.find("Transfer-Encoding: chunked") != std::string::npos) {
        req = TlsRecvUntil(ssl, "0\r\n\r\n", req);
    }
    return req;
}

inline void TlsSendAll(mbedtls_ssl_context& ssl, const std::string& data)
{
    // One write may take only part of the data, so the rest is offered again from where it
    // stopped.
    size_t done = 0;
    while (done < data.size()) {
        int n = mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(data.data())
                                  + done, data.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

/// Handshake on an accepted descriptor with the certificate, then the
/// session, then goodbye.  `sni` receives the name the client indicated.
inline void ServeTls(int fd, const SCert& cert,
                     const std::function<void(mbedtls_ssl_context&)>& session,
                     std::string* sni = nullptr)
{
    // Three seconds for each receive and send keep a stuck client from blocking the server handler
    // for good.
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
    // For PEM the parser wants the terminating zero counted in the size, hence the added 1 here
    // and for the key.
    mbedtls_x509_crt_parse(&crt, reinterpret_cast<const unsigned char*>(cert.pem.c_str()),
                           cert.pem.size() + 1);
    mbedtls_pk_parse_key(&key, reinterpret_cast<const unsigned char*>(cert.key_pem.c_str()),
                         cert.key_pem.size() + 1, nullptr, 0);
    mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &rnd.drbg);
    mbedtls_ssl_conf_own_cert(&conf, &crt, &key);
    if (sni) {
        // The callback runs only if the client names a server, so the string is untouched
        // otherwise. Returning 0 accepts whatever name was sent, and the certificate stays the
        // same; judging the name is left to the client. A lambda without captures is needed for
        // the C callback, so the string travels as its user pointer.
        mbedtls_ssl_conf_sni(&conf, [](void* out, mbedtls_ssl_context*,
                                       const unsigned char* name, size_t len) {
            static_cast<std::string*>(out)->assign(reinterpret_cast<const char*>(name), len);
            return 0;
        }, sni);
    }
    mbedtls_ssl_setup(&ssl, &conf);
    // This is just a holder for the descriptor and is not freed, so the descriptor stays open and
    // remains the caller's to close.
    mbedtls_net_context net;
    net.fd = fd;
    mbedtls_ssl_set_bio(&ssl, &net, mbedtls_net_send, mbedtls_net_recv, nullptr);
    // A client that refuses the certificate usually makes the handshake fail. The session function
    // is then skipped, and no goodbye is sent.
    if (mbedtls_ssl_handshake(&ssl) == 0) {
        session(ssl);
        mbedtls_ssl_close_notify(&ssl);
    }
    // The context refers to the configuration, and that to the key and certificate, so they are
    // freed from the user down to what it uses.
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&conf);
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&crt);
}

}  // namespace vorn_test

#endif  // CONNECT_TEST___TLS_PEER__HPP
