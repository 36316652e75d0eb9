// The mbed TLS provider: client sessions over the socket layer's raw I/O.

#include <connect/vorn_connutil.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_tls.hpp>
#include "vorn_mbedtls.hpp"
#include "vorn_priv.hpp"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/debug.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/threading.h>
#include <mbedtls/version.h>
#include <mbedtls/x509_crt.h>

#include <arpa/inet.h>
#include <errno.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace vorn {

// Provides client TLS sessions to the socket layer through a table of methods built on mbed TLS.
// s_MbedTlsInit must run first: it fills the static configuration, certificate store and random
// generator that the sessions share by pointer, and keeps the pull and push functions. The library
// then does its raw I/O through s_MbedTlsRecv and s_MbedTlsSend, which turn socket statuses into
// library errors, and x_ErrorToStatus turns the library's results back into statuses. Sessions
// must be deleted before s_MbedTlsExit frees the shared state.
static mbedtls_ssl_config       s_Conf;
static mbedtls_entropy_context  s_Entropy;
static mbedtls_ctr_drbg_context s_Drbg;
static mbedtls_x509_crt         s_CA;
// Both are set in the last steps of a successful s_MbedTlsInit and cleared by s_MbedTlsExit. While
// they are null, the I/O callbacks take the status as eIO_NotSupported.
static FTlsPull                 s_Pull = nullptr;
static FTlsPush                 s_Push = nullptr;
static int                      s_DebugLevel = 0;

/// Trusted authorities: the TLS_CAFILE setting, else the system bundle.
static const char kSystemCAFile[] = "/etc/ssl/certs/ca-certificates.crt";

// The direction says which side of the socket to ask for the real reason when the library reports
// only that it wants more I/O.
static EIO_Status x_ErrorToStatus(int error, SOCK sock, EIO_Event direction)
{
    switch (error) {
    case MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY:
    case MBEDTLS_ERR_SSL_FATAL_ALERT_MESSAGE:
    case MBEDTLS_ERR_SSL_CONN_EOF:
    case MBEDTLS_ERR_NET_CONN_RESET:
        return eIO_Closed;
    case MBEDTLS_ERR_SSL_BAD_INPUT_DATA:
    case MBEDTLS_ERR_THREADING_BAD_INPUT_DATA:
        return eIO_InvalidArg;
    case MBEDTLS_ERR_SSL_FEATURE_UNAVAILABLE:
    case MBEDTLS_ERR_SSL_INTERNAL_ERROR:
    case MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE:
        return eIO_NotSupported;
    case MBEDTLS_ERR_SSL_WANT_READ:
    case MBEDTLS_ERR_SSL_WANT_WRITE: {
        EIO_Status st;
        if (direction == eIO_ReadWrite) {
            // A handshake reads and writes, so either side may hold the reason; the numerically
            // greater status is taken.
            EIO_Status r = SOCK_Status(sock, eIO_Read), w = SOCK_Status(sock, eIO_Write);
            st = r > w ? r : w;
        } else {
            st = SOCK_Status(sock, direction);
        }
        // The operation did not complete, so an Ok from the socket would mislead the caller and
        // becomes a time-out.
        return st == eIO_Ok ? eIO_Timeout : st;
    }
    case MBEDTLS_ERR_SSL_TIMEOUT:
        return eIO_Timeout;
    case MBEDTLS_ERR_NET_SEND_FAILED: {
        EIO_Status st = SOCK_Status(sock, eIO_Write);
        // A socket that reports Ok cannot explain the failed send, so the result stays unknown.
        return st == eIO_Ok || st == eIO_Unknown ? eIO_Unknown : st;
    }
    case MBEDTLS_ERR_NET_RECV_FAILED: {
        EIO_Status st = SOCK_Status(sock, eIO_Read);
        return st == eIO_Ok || st == eIO_Unknown ? eIO_Unknown : st;
    }
    default:
        return eIO_Unknown;
    }
}

// Works in two steps: the status becomes an errno value, and that value selects the library error.
// Time-outs and interrupts become WANT_READ or WANT_WRITE, which leave the session usable for
// another call, whereas the other errors are final for the library.
static int x_StatusToError(EIO_Status status, bool writing)
{
    int value;
    const char* label = "error";
    switch (status) {
    case eIO_Timeout:      value = EAGAIN;     break;
    case eIO_Closed:       value = ENOTCONN;   break;
    case eIO_Interrupt:    value = EINTR;      break;
    case eIO_NotSupported: value = EOPNOTSUPP; break;
    case eIO_Unknown:      value = errno; label = "errno"; break;
    default:               value = EINVAL;     break;
    }
    CORE_LOGF(0, 0, eSev_Trace, "MBEDTLS", "CONNECT MBEDTLS status %s -> %s %d",
              IO_StatusStr(status), label, value);
    // Set after the logging, which might change errno; for eIO_Unknown this puts back the value
    // read above.
    errno = value;
    // Tests the errno value and not the status, so an eIO_Unknown that came with EAGAIN also
    // counts as worth repeating.
    if (value == EINTR || value == EAGAIN)
        return writing ? MBEDTLS_ERR_SSL_WANT_WRITE : MBEDTLS_ERR_SSL_WANT_READ;
    if (value == ENOTCONN)
        return MBEDTLS_ERR_NET_CONN_RESET;
    return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
}

static int s_MbedTlsRecv(void* ctx, unsigned char* buf, size_t size)
{
    SOCK sock = static_cast<SOCK>(ctx);
    size_t n = 0;
    EIO_Status status = s_Pull ? s_Pull(sock, buf, size, &n, s_DebugLevel > 4)
                               : eIO_NotSupported;
    // Bytes go before the status: data that arrived together with an error is still delivered.
    if (n)
        return static_cast<int>(n);
    // Ok without any bytes is the end of the stream, which the library expects as 0.
    if (status == eIO_Ok)
        return 0;
    return x_StatusToError(status, false);
}

static int s_MbedTlsSend(void* ctx, const unsigned char* data, size_t size)
{
    SOCK sock = static_cast<SOCK>(ctx);
    size_t total = 0;
    for (;;) {
        size_t n = 0;
        EIO_Status status = s_Push ? s_Push(sock, data + total, size - total, &n,
                                            s_DebugLevel > 4)
                                   : eIO_NotSupported;
        // A short push is continued from here: with 100 bytes to send and 60 taken, the next round
        // offers the 40 from offset 60.
        total += n;
        if (total == size)
            return static_cast<int>(total);
        if (n)
            continue;
        if (status == eIO_Ok && size == total)
            return static_cast<int>(total);
        // bytes the socket took before failing are counted by the caller's retry
        return x_StatusToError(status == eIO_Ok ? eIO_Unknown : status, true);
    }
}

// Empty messages are skipped and one trailing newline is left off. The precision in the format
// limits the output to len characters, so the library's text need not be copied or changed.
static void x_MbedTlsLogger(void*, int level, const char*, int, const char* text)
{
    if (!text || !*text || *text == '\n')
        return;
    size_t len = std::strlen(text);
    if (text[len - 1] == '\n')
        --len;
    CORE_LOGF(0, 0, eSev_Note, "MBEDTLS", "MBEDTLS%d: %.*s", level, static_cast<int>(len),
              text);
}

static void s_MbedTlsExit(void);

// Takes a reference to the core lock instead of making a new lock. The reference keeps that lock
// alive until s_MbedTlsMutexFree, even if the core changes to another one meanwhile.
void s_MbedTlsMutexInit(SMbedTlsMutex* mutex)
{
    if (mutex)
        mutex->lock = MT_LOCK_AddRef(CORE_GetLOCK());
}

void s_MbedTlsMutexFree(SMbedTlsMutex* mutex)
{
    // The core lock itself is left alone: it may have been replaced since.
    if (mutex) {
        MT_LOCK_Delete(mutex->lock);
        // A later lock attempt then gets an error instead of reaching a lock that this mutex no
        // longer holds.
        mutex->lock = nullptr;
    }
}

// Translates between two conventions: the lock answers 1 for success, where the library wants 0. A
// missing lock gives the same error as the answer -1.
static int x_MutexDo(SMbedTlsMutex* mutex, EMT_Lock how)
{
    if (!mutex)
        return MBEDTLS_ERR_THREADING_BAD_INPUT_DATA;
    if (!mutex->lock)
        return MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE;
    switch (MT_LOCK_Do(mutex->lock, how)) {
    case 1:  return 0;
    case 0:  return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    case -1: return MBEDTLS_ERR_THREADING_FEATURE_UNAVAILABLE;
    default: return MBEDTLS_ERR_THREADING_BAD_INPUT_DATA;
    }
}

int s_MbedTlsMutexLock(SMbedTlsMutex* mutex)
{
    // A write lock, because the library's mutexes are exclusive.
    return x_MutexDo(mutex, eMT_WriteLock);
}

int s_MbedTlsMutexUnlock(SMbedTlsMutex* mutex)
{
    return x_MutexDo(mutex, eMT_Release);
}

// Undoes the early part of s_MbedTlsInit, for failures before the entropy and random contexts
// exist. Later failures go through s_MbedTlsExit, which frees those as well.
static void s_ResetConfig(void)
{
    mbedtls_ssl_config_free(&s_Conf);
    mbedtls_x509_crt_free(&s_CA);
    s_DebugLevel = 0;
    mbedtls_debug_set_threshold(0);
    std::memset(&s_Conf, 0, sizeof(s_Conf));
}

// Builds the shared state in stages, and a failure after the first stage undoes what was built. A
// version mismatch and an unreadable certificate file are only logged here, and the setup goes on.
static EIO_Status s_MbedTlsInit(FTlsPull pull, FTlsPush push)
{
    char version[32];
    mbedtls_version_get_string(version);
    // Built over the system library: compare what the headers promised.
    if (strcasecmp(version, MBEDTLS_VERSION_STRING) != 0)
        CORE_LOGF(0, 0, eSev_Critical, "s_MbedTlsInit",
                  "%s version mismatch: %s headers vs. %s runtime", "MBEDTLS",
                  MBEDTLS_VERSION_STRING, version);
    if (!pull || !push)
        return eIO_InvalidArg;

    mbedtls_ssl_config_init(&s_Conf);
    mbedtls_x509_crt_init(&s_CA);
    if (mbedtls_ssl_config_defaults(&s_Conf, MBEDTLS_SSL_IS_CLIENT,
                                    MBEDTLS_SSL_TRANSPORT_STREAM,
                                    MBEDTLS_SSL_PRESET_DEFAULT) != 0) {
        s_ResetConfig();
        return eIO_Unknown;
    }
    // The handshake itself then fails on a bad certificate, instead of leaving the result for the
    // caller to query.
    mbedtls_ssl_conf_authmode(&s_Conf, MBEDTLS_SSL_VERIFY_REQUIRED);
    char cafile[1024];
    ConnNetInfo_GetValue(nullptr, "TLS_CAFILE", cafile, sizeof(cafile), kSystemCAFile);
    // A missing store leaves no trusted authority: every server then fails.
    if (*cafile && mbedtls_x509_crt_parse_file(&s_CA, cafile) < 0)
        CORE_LOGF(0, 0, eSev_Warning, "s_MbedTlsInit",
                  "Cannot load trusted certificates from \"%s\"", cafile);
    // The configuration keeps a pointer to s_CA, so the store must live as long as it does. A
    // bundle that parsed only in part gives a positive count above, no warning, and is used for
    // what it holds.
    mbedtls_ssl_conf_ca_chain(&s_Conf, &s_CA, nullptr);

    char level[32];
    ConnNetInfo_GetValue(nullptr, "TLS_LOGLEVEL", level, sizeof(level), nullptr);
    if (*level) {
        CORE_LOCK_WRITE();
        // Text that does not start with a number gives 0, which leaves the library's messages off.
        s_DebugLevel = static_cast<int>(std::strtol(level, nullptr, 10));
        if (s_DebugLevel) {
            mbedtls_debug_set_threshold(s_DebugLevel);
            mbedtls_ssl_conf_dbg(&s_Conf, x_MbedTlsLogger, nullptr);
        }
        CORE_UNLOCK();
        CORE_LOGF(0, 0, s_DebugLevel ? eSev_Note : eSev_Trace, "s_MbedTlsInit",
                  "%s V%s (LogLevel=%d)", "MBEDTLS", version, s_DebugLevel);
    }

    // Asks the linked library, not the headers: 0 means that threading is built in, -1 that it is
    // not, and -2 that the library carries no feature list.
    int thr = mbedtls_version_check_feature("MBEDTLS_THREADING_C");
    if (thr) {
        s_ResetConfig();
        return thr == -1 ? eIO_NotSupported : thr == -2 ? eIO_InvalidArg : eIO_Unknown;
    }
    MT_LOCK lock = CORE_GetLOCK();
    // A core lock is demanded even where the library brings its own mutexes.
    if (!lock) {
        s_ResetConfig();
        return eIO_NotSupported;
    }
#if defined(MBEDTLS_THREADING_ALT)
    // A lock without a handler cannot be taken: the library's mutexes then
    // stay unmapped.
    if (MT_LOCK_Do(lock, eMT_WriteLock) > 0) {
        // This must come before the entropy and random contexts are set up, since they create
        // mutexes through these functions.
        mbedtls_threading_set_alt(s_MbedTlsMutexInit, s_MbedTlsMutexFree, s_MbedTlsMutexLock,
                                  s_MbedTlsMutexUnlock);
        MT_LOCK_Do(lock, eMT_Release);
    }
#endif
    // Otherwise the library brings its own (pthread) mutexes: nothing to map.

    mbedtls_entropy_init(&s_Entropy);
    mbedtls_ctr_drbg_init(&s_Drbg);
    // The generator keeps a pointer to s_Entropy for later reseeding, so the two must live and be
    // freed together.
    if (mbedtls_ctr_drbg_seed(&s_Drbg, mbedtls_entropy_func, &s_Entropy, nullptr, 0) != 0) {
        s_MbedTlsExit();
        return eIO_Unknown;
    }
    mbedtls_ssl_conf_rng(&s_Conf, mbedtls_ctr_drbg_random, &s_Drbg);
    s_Pull = pull;
    s_Push = push;
    return eIO_Ok;
}

/// A session: the context first, so that the session is the context, and
/// the numeric address the server's certificate must carry, if any.
struct SMbedTlsSession {
    // The methods cast the session pointer straight to this type, which works only while the field
    // is at offset 0.
    mbedtls_ssl_context ssl;
    // In network byte order, as inet_aton gives it and as certificates store it. It is filled only
    // for a numeric host.
    unsigned char       addr[4];
};

/// Whether the certificate lists the IPv4 address among its alternative names.
static bool x_CertHasAddress(const mbedtls_x509_crt* crt, const unsigned char addr[4])
{
    for (const mbedtls_x509_sequence* san = &crt->subject_alt_names; san; san = san->next) {
        // The tag combines the context-specific class with the number of the IP address choice.
        // The length test passes over IPv6 entries, which have 16 bytes.
        if (san->buf.tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_X509_SAN_IP_ADDRESS)
            && san->buf.len == 4 && std::memcmp(san->buf.p, addr, 4) == 0)
            return true;
    }
    return false;
}

/// An address has no name to indicate or check: the server's own
/// certificate must name the address instead.
static int x_MbedTlsVerifyAddress(void* data, mbedtls_x509_crt* crt, int depth,
                                  uint32_t* flags)
{
    // The library calls this for each certificate of the chain, and depth 0 is the server's own,
    // so issuers need not carry the address. Adding the flag fails the verification as a wrong
    // host name would and keeps the faults already found.
    if (depth == 0 && !x_CertHasAddress(crt, static_cast<const unsigned char*>(data)))
        *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
    return 0;
}

// A null result with *error still 0 means that the arguments were refused: not the client side, or
// credentials that are empty or of another provider. Failed allocations and library calls leave
// their code in *error.
static void* s_MbedTlsCreate(ESOCK_Side side, SOCK sock, const char* host, VORN_CRED cred,
                             int* error)
{
    *error = 0;
    if (side != eSOCK_Client)
        return nullptr;
    if (cred && (cred->type != kTlsCredMbedTls || !cred->data)) {
        CORE_LOGF(0, 0, eSev_Error, "s_MbedTlsCreate", "%s credentials in MBEDTLS session",
                  cred->type == kTlsCredMbedTls ? "Empty" : "Foreign");
        return nullptr;
    }
    SMbedTlsSession* session =
        static_cast<SMbedTlsSession*>(std::malloc(sizeof(SMbedTlsSession)));
    if (!session) {
        *error = errno;
        return nullptr;
    }
    mbedtls_ssl_context* ssl = &session->ssl;
    mbedtls_ssl_init(ssl);
    struct in_addr in;
    bool numeric = host && SOCK_isip(host) && inet_aton(host, &in);
    // The host name is set only for a host that is not numeric. Both failures share one exit,
    // because mbedtls_ssl_free also accepts a context that was initialised but not fully set up.
    if ((*error = mbedtls_ssl_setup(ssl, &s_Conf)) != 0
        || (host && *host && !numeric && (*error = mbedtls_ssl_set_hostname(ssl, host)) != 0)) {
        mbedtls_ssl_free(ssl);
        std::free(session);
        return nullptr;
    }
    if (numeric) {
        std::memcpy(session->addr, &in.s_addr, 4);
        // The callback receives a pointer to addr during the handshake, so the address is kept in
        // the session and not on this stack.
        mbedtls_ssl_set_verify(ssl, x_MbedTlsVerifyAddress, session->addr);
    }
    // The socket becomes the context argument of both callbacks. No callback for timed reads is
    // given, as the pull function does the waiting.
    mbedtls_ssl_set_bio(ssl, sock, s_MbedTlsSend, s_MbedTlsRecv, nullptr);
    return session;
}

// Reads the library's own field in which mbedtls_ssl_set_bio stored the socket, so the session
// needs no copy.
static SOCK s_Sock(void* session)
{
    return static_cast<SOCK>(static_cast<mbedtls_ssl_context*>(session)->p_bio);
}

// The common end of failed handshakes, reads and writes: the caller gets the translated status,
// and *error keeps the library's code, which s_MbedTlsError can turn into text.
static EIO_Status s_Failed(int r, void* session, EIO_Event dir, int* error)
{
    EIO_Status status = x_ErrorToStatus(r, s_Sock(session), dir);
    CORE_LOGF(0, 0, eSev_Trace, "MBEDTLS", "MBEDTLS error %d -> CONNECT MBEDTLS status %s",
              r, IO_StatusStr(status));
    *error = r;
    return status;
}

static EIO_Status s_MbedTlsOpen(void* session, int* error, char** desc)
{
    *desc = nullptr;
    // The raw I/O waits within the socket's time-outs, so one call either
    // completes the handshake or reports why not.
    int r = mbedtls_ssl_handshake(static_cast<mbedtls_ssl_context*>(session));
    return r >= 0 ? eIO_Ok : s_Failed(r, session, eIO_ReadWrite, error);
}

static EIO_Status s_MbedTlsRead(void* session, void* buf, size_t size, size_t* done,
                                int* error)
{
    int r = mbedtls_ssl_read(static_cast<mbedtls_ssl_context*>(session),
                             static_cast<unsigned char*>(buf), size);
    if (r > 0) {
        *done = static_cast<size_t>(r);
        return eIO_Ok;
    }
    *done = 0;
    // The end of the data is reported as Ok with *done 0. A close notification from the peer
    // arrives as a negative code instead and becomes eIO_Closed.
    if (r == 0) {
        *error = 0;
        return eIO_Ok;
    }
    return s_Failed(r, session, eIO_Read, error);
}

// One library call writes at most one record, so the data goes out in pieces: 40000 bytes with a
// limit of 16384 make pieces of 16384, 16384 and 7232.
static EIO_Status s_MbedTlsWrite(void* session, const void* data, size_t size, size_t* done,
                                 int* error)
{
    mbedtls_ssl_context* ssl = static_cast<mbedtls_ssl_context*>(session);
    *done = 0;
    int mx = mbedtls_ssl_get_max_out_record_payload(ssl);
    // The limit comes back negative when the library cannot tell it; the largest plain payload of
    // a TLS record then serves.
    size_t m = mx > 0 ? static_cast<size_t>(mx) : 16384;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (*done < size) {
        size_t piece = size - *done < m ? size - *done : m;
        int r = mbedtls_ssl_write(ssl, p + *done, piece);
        if (r > 0) {
            *done += static_cast<size_t>(r);
            if (static_cast<size_t>(r) < piece)
                return eIO_Ok;
            continue;
        }
        if (r == 0) {
            *error = 0;
            return eIO_Ok;
        }
        EIO_Status st = s_Failed(r, session, eIO_Write, error);
        // Once some bytes are out, the caller must learn their count, so the status is Ok and
        // *done is short. The code of the failure is still in *error.
        return *done ? eIO_Ok : st;
    }
    return eIO_Ok;
}

// Only sends the close notification; the session's memory stays until s_MbedTlsDelete.
static EIO_Status s_MbedTlsClose(void* session, int, int* error)
{
    *error = mbedtls_ssl_close_notify(static_cast<mbedtls_ssl_context*>(session));
    return *error ? eIO_Unknown : eIO_Ok;
}

static void s_MbedTlsDelete(void* session)
{
    mbedtls_ssl_free(static_cast<mbedtls_ssl_context*>(session));
    std::free(session);
}

// The generator goes before the entropy context it draws from. Also serves s_MbedTlsInit when
// seeding fails, so it must cope with a setup that is only partly done.
static void s_MbedTlsExit(void)
{
    s_Pull = nullptr;
    s_Push = nullptr;
    mbedtls_ctr_drbg_free(&s_Drbg);
    mbedtls_entropy_free(&s_Entropy);
    mbedtls_ssl_config_free(&s_Conf);
    mbedtls_x509_crt_free(&s_CA);
    s_DebugLevel = 0;
    mbedtls_debug_set_threshold(0);
    std::memset(&s_Conf, 0, sizeof(s_Conf));
    std::memset(&s_Entropy, 0, sizeof(s_Entropy));
    std::memset(&s_Drbg, 0, sizeof(s_Drbg));
#if defined(MBEDTLS_THREADING_ALT)
    // Comes last, because freeing the contexts above still calls the mapped mutex functions.
    mbedtls_threading_free_alt();
#endif
}

static const char* s_MbedTlsError(void*, int error, char* buf, size_t size)
{
    mbedtls_strerror(error, buf, size);
    return buf;
}

static const SOCKSSL_struct kMbedTls = {
    "MBEDTLS", s_MbedTlsInit, s_MbedTlsCreate, s_MbedTlsOpen, s_MbedTlsRead, s_MbedTlsWrite,
    s_MbedTlsClose, s_MbedTlsDelete, s_MbedTlsExit, s_MbedTlsError
};

// Hands out the table only; nothing is set up until s_MbedTlsInit is called through it.
SOCKSSL VornSetupMbedTls(void)
{
    return &kMbedTls;
}

}  // namespace vorn
