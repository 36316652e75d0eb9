// The socket layer: settings and initialisation, TLS hookup, stream and
// listening sockets, triggers, waiting and polling, host names.

#include <connect/vorn_socket.hpp>
#include "vorn_priv.hpp"

#include <arpa/inet.h>
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

// First argument of the log calls in this layer. The number after it tells the kind of message:
// 109 marks data events and 112 opening events wherever they are logged. A few messages about
// initialisation, TLS and connection progress pass 0, 0 instead.
static const int kSockCode = 302;

// Tells which record stands behind a POLLABLE. Zero is a valid kind, so a zeroed record reads as a
// listening socket until its creator sets the field: s_NewSock marks the record as a stream, and
// DSOCK_CreateEx turns that into a datagram socket afterwards. s_Select, s_ID and the POLLABLE_To
// functions choose their cast by this value.
enum ESockKind { eKindListening = 0, eKindTrigger = 1, eKindStream = 2, eKindDatagram = 3 };

/// Common head of every pollable record.
struct SPollHead {
    // These three fields must open SOCK_tag, LSOCK_tag and TRIGGER_tag in the same order and with
    // the same types, since a pointer to any of them is cast to SPollHead before its kind is
    // known. TRIGGER_tag names the first one fd, yet it is read through sock all the same. A
    // negative descriptor means that the record is closed.
    int           sock;
    unsigned int  id;
    unsigned char kind;
};

// State of a stream or datagram socket. The record outlives its descriptor: after a close sock is
// -1, while address, switches, time-outs and totals stay for SOCK_Reconnect. The memory comes from
// calloc() in s_NewSock, with room for the path at its end, and goes back with free() in
// s_Destroy, so members that need a constructor or destructor cannot be added. No lock guards the
// fields.
struct SOCK_tag {
    int            sock;
    unsigned int   id;
    unsigned char  kind;
    unsigned int   host;        // peer, network byte order
    unsigned short port;        // peer, host byte order
    // Local port in host byte order, 0 while unknown. s_DoLog and SOCK_GetLocalPortEx fill it in
    // on demand from getsockname(); an accepted socket takes over the port of its listener.
    unsigned short myport;
    // This switch and the next two may hold eDefault, which defers to s_Log, s_ReadOnWrite and
    // s_InterruptOnSignal at the moment of use. A later change of a process-wide setting therefore
    // also reaches sockets that already exist.
    ESwitch        log;
    ESwitch        r_on_w;
    ESwitch        i_on_sig;
    // Last result for input, with w_status as its counterpart for output. On a stream eIO_Closed
    // is lasting: nothing more is taken from or given to the system in that direction until
    // s_Connect_ resets both fields. A value such as eIO_Timeout merely records how the last
    // attempt ended.
    EIO_Status     r_status;
    EIO_Status     w_status;
    // Has two meanings. On a stream it says that the peer has ended its output. On a datagram
    // socket it says that the message in w_buf has been through DSOCK_SendMsg, so that the next
    // write has to start a new one.
    bool           eof;
    // Set while connect() or the TLS handshake is still to be completed. Reading, writing and
    // waiting go through s_IsConnected_ as long as it is set, and that function clears it on
    // success.
    bool           pending;
    bool           client;
    // The descriptor stays open when the socket is closed; it belongs to the caller then. Aborting
    // a socket closes the descriptor regardless.
    bool           keep;
    // Asks for the descriptor to survive exec(). It is overruled for secure sockets, whose
    // descriptors are marked close-on-exec in any case.
    bool           cxec;
    // The transport connection has been confirmed. It is kept apart from pending because a secure
    // socket may be connected while its handshake is still under way, and the pending socket error
    // must not be asked for again then.
    bool           connected;
    bool           keepalive;
    // Whether the matching r_tv, w_tv or c_tv holds a limit. False, as in a new record, means to
    // wait without limit, which is something else than a time-out of zero.
    bool           r_tv_set, w_tv_set, c_tv_set;
    // Three states: null for a plain socket, kSessionMarker for a secure socket without a live
    // provider session, and otherwise the session made by the provider's Create. Code that hands
    // it to the provider has to rule out the marker first.
    void*          session;
    VORN_CRED      cred;
    STimeout       r_tv, w_tv, c_tv;
    // Storage behind the pointers that SOCK_GetTimeout returns. It is separate from r_tv, w_tv and
    // c_tv, which are swapped for a while during handshakes and flushes.
    STimeout       r_to, w_to, c_to;
    // Input that has arrived but has not been taken by the caller: surplus of a read, peeked or
    // pushed-back data, or the rest of the current datagram. Reads serve it before they turn to
    // the system.
    BUF            r_buf;
    // On a stream, the initial data given at creation, which goes out ahead of what the user
    // writes. On a datagram socket, the message being put together.
    BUF            w_buf;
    size_t         r_len;       // datagrams: size of the last message received
    size_t         w_len;       // pending bytes at the end of w_buf (datagrams:
                                // size of the last message sent)
    uint64_t       n_read, n_written, n_in, n_out;
    uint64_t       n_plain;     // bytes written through the secure session
    unsigned int   log_mask;    // credential masking of the write log ...
    uint64_t       log_mask_at; // ... valid at this offset of the stream
    // Allocated longer than declared, so that the path and its terminator fit. An empty string
    // marks an Internet socket, and much of the code tells the two families apart by this first
    // character.
    char           path[1];
};

// A listening socket, laid out like SOCK_tag with a trailing path in the same calloc() block. Its
// id is the plain counter value, not multiplied as for a SOCK, because LSOCK_AcceptEx scales it up
// to form the ids of accepted sockets.
struct LSOCK_tag {
    int            sock;
    unsigned int   id;
    unsigned char  kind;
    unsigned int   n_accept;
    // Host byte order. Holds the port really bound, also when 0 was asked for; stays 0 for a UNIX
    // socket.
    unsigned short port;
    ESwitch        log;
    ESwitch        i_on_sig;
    bool           keep;
    char           path[1];
};

// A wake-up signal built on a pipe: fd is the read end, which poll() can watch, and out is the
// write end. Made with new and released with delete, unlike the other two records, since it has a
// std::atomic member.
struct TRIGGER_tag {
    int              fd;
    unsigned int     id;
    unsigned char    kind;
    ESwitch          log;
    // The true state of the trigger. The pipe merely serves to wake a waiting poll() and may be
    // drained while the trigger is still set, so the state must not be derived from the pipe
    // alone.
    std::atomic<int> isset;
    int              out;
};

// An address with all bits set, which stands for a secure socket that has no session of its own at
// present. Being non-null, it keeps tests of session true, so a closed socket is still known to be
// secure and s_Connect_ makes a new session for it.
static void* const kSessionMarker = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------

static int                s_Initialized = 0;   // 0 not yet, 1 yes, -1 shut down
// Lets the exit handler be registered a single time.
static std::atomic<bool>  s_AtExitSet(false);
// Looked at by s_InitAPI_ alone, so a change after the first initialisation has no effect.
static bool               s_AllowSigPipe = false;
static ESwitch            s_ReadOnWrite = eOff;
static ESwitch            s_InterruptOnSignal = eOff;
static ESwitch            s_ReuseAddress = eOff;
static ESwitch            s_Log = eOff;
// Read anew by each s_Select call, so a change takes effect with the next wait.
static ESOCK_IOWaitSysAPI s_IOWaitSysAPI = eSOCK_IOWaitSysAPIAuto;
static STimeout           s_SelectTimeoutStorage;
// Either null, for waits in one piece, or the address of s_SelectTimeoutStorage. Callers'
// structures are copied, not pointed to.
static const STimeout*    s_SelectTimeout = nullptr;
// The hook and its data belong together and are both read and written under the core lock;
// otherwise a new hook might be called with the data of the old one.
static FSOCK_ErrHook      s_ErrHook = nullptr;
static void*              s_ErrData = nullptr;
// Function that supplies the provider's table. Registering it starts nothing: it is called by
// s_InitSSL when a secure socket is first needed or when SOCK_SetupSSLEx asks for it.
static FTlsSetup          s_SSLSetup = nullptr;
// Null until TLS has been tried, the address of kNoSSL after a failed try, and the provider's
// table after a successful one. Keeping the failure makes later secure sockets fail at once
// instead of running the setup again.
static SOCKSSL            s_SSL = nullptr;
static std::atomic<bool>  s_SSLWarned(false);
// Source of the ids in log messages. Streams and datagram sockets multiply the value by 1000,
// which leaves the last three digits to count reconnections: the fifth object may be 5000, and
// 5001 after its first SOCK_Reconnect.
static std::atomic<unsigned int> s_ID_Counter(0);

// Stands in s_SSL for "tried without success". All its function pointers are null, so code that
// finds it there must test a pointer before calling through it, as the callers of Read, Write,
// Open and Delete do.
static const SOCKSSL_struct kNoSSL = {
    "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
};

static bool s_IsLogOn(ESwitch sw)
{
    // eOn and eOff decide for the one socket, while eDefault follows the process-wide switch. Some
    // error messages test for eOff instead, so they appear under eDefault even with data logging
    // off.
    return sw == eOn || (sw == eDefault && s_Log == eOn);
}

static ESwitch s_FlagsLog(TSOCK_Flags flags)
{
    // The two lowest flag bits hold an ESwitch value as it is, so the flag constants for logging
    // and the ESwitch numbers must stay in step.
    return static_cast<ESwitch>(flags & 3);
}

// ---------------------------------------------------------------------------
// Error texts and the error hook
// ---------------------------------------------------------------------------

static const char* s_StrError(int error)
{
    // Searched by exact number when the library lookups have given no text. A code such as 99998
    // lies below both ranges tested first and is found here directly; 200001 to 200004 get here
    // when hstrerror() has nothing useful to say.
    static const struct { int code; const char* text; } kErrors[] = {
        { 99991, "Address family not supported" },
        { 99997, "Temporary failure in name resolution" },
        { 99999, "Invalid value for lookup flags" },
        { 99996, "Non-recoverable failure in name resolution" },
        { 99994, "Address family not supported" },
        { 99990, "Memory allocation failure" },
        { 99995, "No address associated with nodename" },
        { 99998, "Host/service name not known" },
        { 99988, "Buffer overflow" },
        { 99992, "Service name not supported for socket type" },
        { 99993, "Socket type not supported" },
        { 99897, "All requests done" },
        { 99899, "Request canceled" },
        { 99900, "Processing request in progress" },
        { 99896, "Interrupted by a signal" },
        { 99898, "Request not canceled" },
        { 200001, "Host not found" },
        { 200002, "DNS server failure" },
        { 200003, "Unrecoverable DNS error" },
        { 200004, "No address record found in DNS" },
    };
    // No error yields no text, so that callers can pass the result on as it is.
    if (!error)
        return nullptr;
    // Resolver errors carry an offset of 200000, added in s_gethostbyname_: an h_errno of 1
    // arrives as 200001 and is looked up as 1. An answer that starts with "Unknown" is passed over
    // in favour of the table.
    if (error > 200000) {
        const char* t = hstrerror(error - 200000);
        if (t && *t && std::strncmp(t, "Unknown", 7) != 0)
            return t;
    }
    // Codes between the two offsets are turned into the negative numbers that gai_strerror() takes
    // on Linux: 100002 becomes -2.
    if (error > 100000 && error < 200000) {
        const char* t = gai_strerror(100000 - error);
        if (t && *t)
            return t;
    }
    for (auto& e : kErrors) {
        if (e.code == error)
            return e.text;
    }
    // Whatever is left is taken as an ordinary errno value.
    return std::strerror(error);
}

static const char* s_StrErrorInternal(const SOCK sock, int error, char buf[256])
{
    // The provider is asked first, because an error from a secure session may be one of its own
    // numbers and not an errno. The marker is replaced by null as it must not be dereferenced. The
    // text may lie in buf, so buf has to live as long as the result is used.
    if (sock->session && s_SSL && s_SSL->Error) {
        const char* t = s_SSL->Error(sock->session == kSessionMarker ? nullptr
                                     : sock->session, error, buf, 256);
        if (t && *t)
            return t;
    }
    return s_StrError(error);
}

static void s_ErrorCallback(const SSOCK_ErrInfo* info)
{
    // Hook and data are copied together under the lock, and the hook is called after the lock is
    // released. It may therefore call functions that take the lock themselves, SOCK_SetErrHookAPI
    // among them.
    CORE_LOCK_READ();
    FSOCK_ErrHook hook = s_ErrHook;
    void* data = s_ErrData;
    CORE_UNLOCK();
    if (hook)
        hook(info, data);
}

static void s_ReportInit(EIO_Status status)
{
    // Failures of this sort belong to no socket, so all fields but type and status stay zero.
    SSOCK_ErrInfo info{};
    info.type = eSOCK_ErrInit;
    info.status = status;
    s_ErrorCallback(&info);
}

static void s_ReportIO(SOCK sock, EIO_Event event, EIO_Status status, const char* host)
{
    // Lives on the stack, and info.host may point into it: a hook that wants to keep the host has
    // to copy it.
    char addr[64];
    SSOCK_ErrInfo info{};
    info.type = eSOCK_ErrIO;
    info.sock = sock;
    // Picks the most definite name there is: the UNIX path, then the numeric peer address, and
    // last the name that the caller tried to use. The last one matters when a connection attempt
    // fails before the address is known.
    if (sock->path[0]) {
        info.host = sock->path;
    } else if (sock->host && SOCK_ntoa(sock->host, addr, sizeof(addr)) == 0) {
        info.host = addr;
    } else {
        info.host = host;
    }
    info.port = sock->port;
    info.event = event;
    info.status = status;
    s_ErrorCallback(&info);
}

// ---------------------------------------------------------------------------
// Identification and event logging
// ---------------------------------------------------------------------------

static const char* s_ID(const void* obj, char buf[128])
{
    // A null object gives an empty prefix. This is why the checks for invalid arguments can log
    // through s_ID without testing the pointer first.
    if (!obj) {
        buf[0] = '\0';
        return buf;
    }
    const SPollHead* h = static_cast<const SPollHead*>(obj);
    const char* cls;
    char addr[256] = "";
    // The kind decides which record obj really is, so it has to be read through the common head
    // before any cast.
    switch (h->kind) {
    case eKindListening: {
        const LSOCK_tag* l = static_cast<const LSOCK_tag*>(obj);
        cls = "LSOCK";
        if (l->path[0])
            strncpy0(addr, l->path, sizeof(addr) - 1);
        else if (l->port)
            std::sprintf(addr, ":%hu", l->port);
        break;
    }
    case eKindTrigger:
        cls = "TRIGGER";
        break;
    case eKindDatagram: {
        const SOCK_tag* s = static_cast<const SOCK_tag*>(obj);
        cls = "DSOCK";
        int n = s->myport ? std::sprintf(addr, "(:%hu)", s->myport) : 0;
        if (s->host || s->port)
            SOCK_HostPortToString(s->host, s->port, addr + n, sizeof(addr) - n);
        break;
    }
    default: {
        const SOCK_tag* s = static_cast<const SOCK_tag*>(obj);
        bool unix_sock = s->path[0] != '\0';
        // The class name tells the variety: S in front for a secure socket and U for a UNIX one,
        // or SU for both.
        cls = s->session ? (unix_sock ? "SUSOCK" : "SSOCK") : (unix_sock ? "USOCK" : "SOCK");
        if (unix_sock)
            strncpy0(addr, s->path, sizeof(addr) - 1);
        else
            SOCK_HostPortToString(s->host, s->port, addr, sizeof(addr));
        break;
    }
    }
    // Without a descriptor there is "[?]" in its place, and the address is dropped.
    if (h->sock < 0) {
        std::snprintf(buf, 128, "%s#%u[?]: ", cls, h->id);
        return buf;
    }
    size_t len = std::strlen(addr);
    const char* shown = addr;
    const char* dots = "";
    // Long addresses keep their end, the more telling part of a path. One of 50 characters is
    // shown from its 12th character on: three dots and the last 39. The bound keeps the whole
    // prefix well within the 128 bytes that callers provide.
    if (len >= 40) {
        shown = addr + len - 39;
        dots = "...";
    }
    std::snprintf(buf, 128, "%s#%u[%u]%s%s%.39s: ", cls, h->id,
                  static_cast<unsigned int>(h->sock), *addr ? "@" : "", dots, shown);
    return buf;
}

/// Data and connection events of a stream socket.
static void s_DoLog(ELOG_Severity level, SOCK sock, EIO_Event event, const void* data,
                    size_t size, const char* extra)
{
    // Leaves before any of the work below, which includes a system call for the local port, when
    // nobody takes the log.
    if (!g_CORE_Log)
        return;
    char id[128];
    s_ID(sock, id);
    switch (event) {
    case eIO_Open: {
        char where[32] = "";
        // Has a lasting effect: the port found for the message is kept in myport and serves
        // SOCK_GetLocalPortEx later on.
        if (!sock->myport && !sock->path[0]) {
            struct sockaddr_in sin;
            socklen_t len = sizeof(sin);
            if (getsockname(sock->sock, reinterpret_cast<sockaddr*>(&sin), &len) == 0)
                sock->myport = ntohs(sin.sin_port);
        }
        if (sock->myport)
            std::sprintf(where, " @:%hu", sock->myport);
        CORE_LOGF(kSockCode, 112, level, "SOCK::DoLog", "%s%s%s", id,
                  extra ? extra : "Connected", where);
        break;
    }
    case eIO_Read:
    case eIO_Write: {
        bool rd = event == eIO_Read;
        const char* verb = rd ? "Read" : "Written";
        char etext[256];
        const char* middle = "";
        bool error = false;
        // The failure paths of s_Recv and s_Send report with size 0 and the address of their errno
        // value. That number is turned into a text, which takes the place of the verb.
        if (!size) {
            if (data) {
                const char* t = s_StrErrorInternal(sock, *static_cast<const int*>(data),
                                                   etext);
                verb = t ? t : "Error";
                error = true;
                middle = rd ? " while reading" : " while writing";
            } else if (rd) {
                verb = "EOF Hit";
            } else {
                middle = " 0 bytes";
            }
        }
        char where[64];
        // Three uses of extra: null prints the stream offset, an empty string prints the offset
        // with the mark for out-of-band data, and any other text, such as " [decrypt]", replaces
        // the offset.
        if (extra && *extra)
            std::snprintf(where, sizeof(where), "%s", extra);
        else
            std::snprintf(where, sizeof(where), " at offset %lu%s",
                          static_cast<unsigned long>(rd ? sock->n_read : sock->n_written),
                          extra ? " [OOB]" : "");
        size_t verb_len = std::strlen(verb);
        if (error) {
            // the line goes on after the text: no trailing blanks or period
            while (verb_len && isspace(static_cast<unsigned char>(verb[verb_len - 1])))
                --verb_len;
            if (verb_len && verb[verb_len - 1] == '.')
                --verb_len;
        }
        // The verb is printed by length because it may be a library's constant text, which cannot
        // be cut in place.
        CORE_LOGF_RAW(kSockCode, 109, level, "SOCK::DoLog", size ? data : nullptr, size,
                      "%s%.*s%s%s", id, static_cast<int>(verb_len), verb, middle, where);
        break;
    }
    case eIO_Close: {
        const char* what = extra ? extra : sock->keep ? "Leaving" : "Closing";
        unsigned long out = static_cast<unsigned long>(sock->n_written);
        unsigned long in = static_cast<unsigned long>(sock->n_read);
        // The totals are n_out and n_in of earlier connections plus the counts of the present one,
        // which works because s_Close_ logs before it adds the latter to the former. After 100
        // bytes on a first connection and 20 on a second, the output reads "20 bytes/120 total
        // bytes".
        unsigned long tout = static_cast<unsigned long>(sock->n_out + sock->n_written);
        unsigned long tin = static_cast<unsigned long>(sock->n_in + sock->n_read);
        char ostat[64], istat[64];
        int n = std::sprintf(ostat, "%lu byte%s", out, out == 1 ? "" : "s");
        // For datagram sockets n_out and n_in count messages, not bytes of earlier connections,
        // and are shown as such.
        if (sock->kind == eKindDatagram) {
            unsigned long mo = static_cast<unsigned long>(sock->n_out);
            unsigned long mi = static_cast<unsigned long>(sock->n_in);
            std::sprintf(ostat + n, "/%lu msg%s", mo, mo == 1 ? "" : "s");
            n = std::sprintf(istat, "%lu byte%s", in, in == 1 ? "" : "s");
            std::sprintf(istat + n, "/%lu msg%s", mi, mi == 1 ? "" : "s");
        } else {
            if (tout != out)
                std::sprintf(ostat + n, "/%lu total byte%s", tout, tout == 1 ? "" : "s");
            n = std::sprintf(istat, "%lu byte%s", in, in == 1 ? "" : "s");
            if (tin != in)
                std::sprintf(istat + n, "/%lu total byte%s", tin, tin == 1 ? "" : "s");
        }
        CORE_LOGF(kSockCode, 113, level, "SOCK::DoLog", "%s%s (out: %s, in: %s)", id,
                  what, ostat, istat);
        break;
    }
    default:
        CORE_LOGF(kSockCode, 1, eSev_Error, "SOCK::DoLog", "%s[SOCK::DoLog]  Invalid event #%u",
                  id, static_cast<unsigned int>(event));
        break;
    }
}

// ---------------------------------------------------------------------------
// Initialisation and TLS activation
// ---------------------------------------------------------------------------

static EIO_Status s_InitAPI_(void)
{
    // The state is looked at again under the lock, since two threads may both have seen 0 in
    // s_InitAPI. The loser of that race returns the state the winner has left.
    CORE_LOCK_WRITE();
    if (s_Initialized) {
        EIO_Status st = s_Initialized > 0 ? eIO_Ok : eIO_NotSupported;
        CORE_UNLOCK();
        return st;
    }
    // By default SIGPIPE would end the process when the peer has gone. It is set to be ignored
    // unless the program has installed a handler or a setting of its own, which is left in place.
    if (!s_AllowSigPipe) {
        struct sigaction sa;
        if (sigaction(SIGPIPE, nullptr, &sa) != 0 || sa.sa_handler == SIG_DFL) {
            std::memset(&sa, 0, sizeof(sa));
            sa.sa_handler = SIG_IGN;
            sigemptyset(&sa.sa_mask);
            sigaction(SIGPIPE, &sa, nullptr);
        }
    }
    // The exchange keeps the handler from being registered twice. At exit it moves the API to its
    // shut-down state, after which closing calls do no more than is needed.
    if (!s_AtExitSet.exchange(true))
        std::atexit([] { SOCK_ShutdownAPI(); });
    // Set last and still under the lock, so that a thread that sees 1 without locking finds the
    // signal set-up done.
    s_Initialized = 1;
    CORE_UNLOCK();
    return eIO_Ok;
}

static EIO_Status s_InitAPI(void)
{
    // The common case costs one comparison and no lock. A shut-down API stays that way: -1 leads
    // to eIO_NotSupported and not to a new initialisation. Each failing call is reported to the
    // error hook.
    EIO_Status st = s_Initialized > 0 ? eIO_Ok
        : s_Initialized < 0 ? eIO_NotSupported : s_InitAPI_();
    if (st != eIO_Ok)
        s_ReportInit(st);
    return st;
}

// The two functions that the provider gets from s_InitSSL for moving encrypted bytes. Through them
// TLS traffic shares the byte counts, time-outs and closed states of the plain socket.
static EIO_Status x_TlsPull(SOCK sock, void* buf, size_t size, size_t* done, int logdata);
static EIO_Status x_TlsPush(SOCK sock, const void* data, size_t size, size_t* done,
                            int logdata);

static EIO_Status s_InitSSL(void)
{
    // An earlier outcome is final until SOCK_SetupSSLInternal clears s_SSL.
    if (s_SSL)
        return s_SSL == &kNoSSL ? eIO_NotSupported : eIO_Ok;
    // Without a setup function the failure is kept right away. The exchange on s_SSLWarned limits
    // the critical message to one per process.
    if (!s_SSLSetup) {
        s_SSL = &kNoSSL;
        if (!s_SSLWarned.exchange(true)) {
            CORE_LOGF(0, 0, eSev_Critical, "s_InitAPI_",
                      "Secure socket layer (SSL) has not been properly initialized in the"
                      " VORN Toolkit.  Have you forgotten to call SOCK_SetupSSL()?");
        }
        return eIO_NotSupported;
    }
    EIO_Status status = eIO_Ok;
    CORE_LOCK_WRITE();
    // Another thread may have finished the set-up while this one waited for the lock; then its
    // result is used. The setup pointer is tested again as well because it may have been withdrawn
    // in the meantime.
    if (!s_SSL) {
        SOCKSSL ssl = s_SSLSetup ? s_SSLSetup() : nullptr;
        if (!ssl || !ssl->Init) {
            s_SSL = &kNoSSL;
            status = eIO_NotSupported;
        } else if ((status = ssl->Init(x_TlsPull, x_TlsPush)) != eIO_Ok) {
            s_SSL = &kNoSSL;
            s_ReportInit(status);
            status = eIO_NotSupported;
        } else {
            s_SSL = ssl;
        }
    } else if (s_SSL == &kNoSSL) {
        status = eIO_NotSupported;
    }
    CORE_UNLOCK();
    return status;
}

EIO_Status SOCK_InitializeAPI(void)
{
    return s_InitAPI();
}

EIO_Status SOCK_ShutdownAPI(void)
{
    // Takes effect on a running API alone: a state of 0 stays 0, so that a later call can still
    // initialise. Open descriptors are not closed here; from now on SOCK_CloseEx simply forgets
    // them, and new sockets are refused.
    CORE_LOCK_WRITE();
    if (s_Initialized > 0)
        s_Initialized = -1;
    CORE_UNLOCK();
    return eIO_Ok;
}

void SOCK_AllowSigPipeAPI(void)
{
    // Must come before the first call that initialises the API, as the signal is dealt with there
    // and nowhere else.
    s_AllowSigPipe = true;
}

size_t SOCK_OSHandleSize(void)
{
    // The size that callers must pass along with an OS handle; the functions taking one compare
    // against the same sizeof(int).
    return sizeof(int);
}

void SOCK_SetErrHookAPI(FSOCK_ErrHook hook, void* data)
{
    CORE_LOCK_WRITE();
    s_ErrHook = hook;
    // Data without a hook would have no use, so it is dropped together with it.
    s_ErrData = hook ? data : nullptr;
    CORE_UNLOCK();
}

static ESwitch s_SetSwitch(ESwitch& sw, ESwitch on_off)
{
    // eDefault makes the call a mere query: it returns the present value and changes nothing. The
    // setters for a single socket differ, since there eDefault is a real setting and gets stored.
    ESwitch old = sw;
    if (on_off != eDefault)
        sw = on_off;
    return old;
}

ESwitch SOCK_SetReadOnWriteAPI(ESwitch on_off)       { return s_SetSwitch(s_ReadOnWrite, on_off); }
ESwitch SOCK_SetInterruptOnSignalAPI(ESwitch on_off) { return s_SetSwitch(s_InterruptOnSignal, on_off); }
ESwitch SOCK_SetReuseAddressAPI(ESwitch on_off)      { return s_SetSwitch(s_ReuseAddress, on_off); }
ESwitch SOCK_SetDataLoggingAPI(ESwitch on_off)       { return s_SetSwitch(s_Log, on_off); }

ESOCK_IOWaitSysAPI SOCK_SetIOWaitSysAPI(ESOCK_IOWaitSysAPI api)
{
    ESOCK_IOWaitSysAPI old = s_IOWaitSysAPI;
    s_IOWaitSysAPI = api;
    return old;
}

const STimeout* SOCK_SetSelectInternalRestartTimeout(const STimeout* timeout)
{
    // Holds the former value for the caller until the next call. That call overwrites it before it
    // reads its argument, so a value to be restored later must be copied out of it first.
    static STimeout s_Old;
    const STimeout* old = nullptr;
    if (s_SelectTimeout) {
        s_Old = *s_SelectTimeout;
        old = &s_Old;
    }
    if (timeout) {
        // Excess microseconds move into seconds: 1 s and 2500000 us become 3 s and 500000 us.
        s_SelectTimeoutStorage.sec = timeout->sec + timeout->usec / 1000000;
        s_SelectTimeoutStorage.usec = timeout->usec % 1000000;
        s_SelectTimeout = &s_SelectTimeoutStorage;
    } else {
        s_SelectTimeout = nullptr;
    }
    return old;
}

void SOCK_SetupSSLInternal(FTlsSetup setup, int init)
{
    // Remembers the provider to be ended, so that its Exit runs after the lock has been released.
    // The table may also be kNoSSL, whose Exit is null, hence the test before the call.
    SOCKSSL exit_ssl = nullptr;
    CORE_LOCK_WRITE();
    // A null setup withdraws the provider. The same function given once more is accepted without
    // effect, and a first one is stored unless the API has been shut down. In the remaining cases
    // s_SSLSetup stays as it was and a message is logged.
    if (!setup) {
        if (s_Initialized > 0) {
            if (s_SSLSetup && s_SSL) {
                exit_ssl = s_SSL;
                s_SSLSetup = nullptr;
                s_SSL = nullptr;
            } else if (s_SSLSetup) {
                s_SSLSetup = nullptr;
            } else {
                s_SSL = nullptr;
            }
        } else {
            s_SSLSetup = nullptr;
            s_SSL = nullptr;
        }
        g_CORE_Set |= eCORE_SetSSL;
    } else if (setup == s_SSLSetup && (!s_SSL || !init)) {
        g_CORE_Set |= eCORE_SetSSL;
    } else if (!s_SSLSetup) {
        if (s_Initialized >= 0)
            s_SSLSetup = setup;
        g_CORE_Set |= eCORE_SetSSL;
    } else {
        if (init)
            s_SSL = nullptr;
        CORE_LOGF(0, 0, eSev_Critical, "SOCK_SetupSSL", "Cannot reset SSL while it is in use");
    }
    CORE_UNLOCK();
    if (exit_ssl && exit_ssl->Exit)
        exit_ssl->Exit();
}

void SOCK_SetupSSL(FTlsSetup setup)
{
    // Registers without starting anything, so it is cheap, and a failure of the provider shows up
    // when the first secure socket is created.
    SOCK_SetupSSLInternal(setup, 0);
}

EIO_Status SOCK_SetupSSLEx(FTlsSetup setup)
{
    // Unlike SOCK_SetupSSL, this starts the provider at once and tells the caller whether it
    // works. Registration has to come first because s_InitSSL calls the function stored by it.
    SOCK_SetupSSLInternal(setup, 0);
    if (!setup)
        return eIO_Ok;
    if (s_InitAPI() != eIO_Ok || s_InitSSL() != eIO_Ok) {
        s_ReportInit(eIO_NotSupported);
        return eIO_NotSupported;
    }
    return eIO_Ok;
}

const char* SOCK_SSLName(void)
{
    // Three answers: null when no provider is registered, an empty string when one is registered
    // but not yet started, and the name from its table afterwards.
    if (!s_SSLSetup)
        return nullptr;
    if (!s_SSL)
        return "";
    return s_SSL->Name;
}

// ---------------------------------------------------------------------------
// Time-outs
// ---------------------------------------------------------------------------

static const STimeout* s_GetTmo(const SOCK sock, EIO_Event event, STimeout* out)
{
    // A null result stands for waiting without limit. Otherwise the value is copied to out, since
    // callers go on to use it while s_SetTmo temporarily replaces the socket's own fields; a
    // pointer into the socket would change under them.
    bool set;
    const STimeout* tv;
    switch (event) {
    case eIO_Read:  set = sock->r_tv_set; tv = &sock->r_tv; break;
    case eIO_Write: set = sock->w_tv_set; tv = &sock->w_tv; break;
    default:        set = sock->c_tv_set; tv = &sock->c_tv; break;
    }
    if (!set)
        return nullptr;
    *out = *tv;
    return out;
}

static void s_SetTmo(SOCK sock, EIO_Event event, const STimeout* t)
{
    // A null time-out clears the flag and leaves the old numbers alone. Other values are stored
    // with less than a million microseconds: 0 s and 1500000 us become 1 s and 500000 us.
    // SOCK_GetTimeout relies on this when it compares two time-outs field by field.
    bool* set;
    STimeout* tv;
    switch (event) {
    case eIO_Read:  set = &sock->r_tv_set; tv = &sock->r_tv; break;
    case eIO_Write: set = &sock->w_tv_set; tv = &sock->w_tv; break;
    default:        set = &sock->c_tv_set; tv = &sock->c_tv; break;
    }
    *set = t != nullptr;
    if (t) {
        tv->sec = t->sec + t->usec / 1000000;
        tv->usec = t->usec % 1000000;
    }
}

static bool s_IsZero(const STimeout* t)
{
    // Null means no limit and so is not zero; mixing up the two would turn an endless wait into
    // none at all.
    return t && !t->sec && !t->usec;
}

static bool s_InterruptApplies(ESwitch sw)
{
    // The socket's own switch first, then the process-wide one for eDefault.
    return sw == eOn || (sw == eDefault && s_InterruptOnSignal == eOn);
}

static double s_Now(void)
{
    // A monotonic clock, so that setting the system time neither cuts short nor extends a running
    // wait. The values are good for differences alone.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// ---------------------------------------------------------------------------
// Polling engine: poll(), or select() when asked for
// ---------------------------------------------------------------------------

/// poll() or select() over the prepared entries; select() reports into the
/// same revents fields (descriptors below FD_SETSIZE only).
static int s_SysWait(struct pollfd* pfd, size_t m, int ms, bool use_select)
{
    // poll() gets the prepared entries as they are and fills in revents itself.
    if (!use_select)
        return poll(pfd, m, ms);
    fd_set rfds, wfds, efds;
    FD_ZERO(&rfds);
    FD_ZERO(&wfds);
    FD_ZERO(&efds);
    int maxfd = -1;
    for (size_t i = 0; i < m; ++i) {
        if (pfd[i].events & POLLIN)
            FD_SET(pfd[i].fd, &rfds);
        if (pfd[i].events & POLLOUT)
            FD_SET(pfd[i].fd, &wfds);
        // Every descriptor is watched for exceptions too, since select() has no other way to
        // report trouble on an entry that is neither readable nor writable.
        FD_SET(pfd[i].fd, &efds);
        if (pfd[i].fd > maxfd)
            maxfd = pfd[i].fd;
    }
    struct timeval tv, *tvp = nullptr;
    // A negative ms leaves tvp null, which makes select() wait without limit just as poll() does.
    // 1500 ms become 1 s and 500000 us.
    if (ms >= 0) {
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
        tvp = &tv;
    }
    int k = select(maxfd + 1, &rfds, &wfds, &efds, tvp);
    // Results are translated when there are any; after a time-out or failure the sets tell
    // nothing. An exception counts as an error when the descriptor is not ready for anything else.
    for (size_t i = 0; k > 0 && i < m; ++i) {
        pfd[i].revents = 0;
        if (FD_ISSET(pfd[i].fd, &rfds))
            pfd[i].revents |= POLLIN;
        if (FD_ISSET(pfd[i].fd, &wfds))
            pfd[i].revents |= POLLOUT;
        if (!pfd[i].revents && FD_ISSET(pfd[i].fd, &efds))
            pfd[i].revents |= POLLERR;
    }
    return k;
}

/// Moves a pollable's descriptor below FD_SETSIZE so that select() can take
/// it.  A descriptor the caller keeps on close is not ours to replace.
static bool x_TryLowerSockFileno(void* pollable)
{
    SPollHead* h = static_cast<SPollHead*>(pollable);
    if ((h->kind == eKindStream || h->kind == eKindDatagram)
        ? static_cast<SOCK>(pollable)->keep
        : h->kind == eKindListening && static_cast<LSOCK>(pollable)->keep)
        return false;
    // Asks for the lowest free number from 3 up, which keeps clear of the standard streams.
    int fd = fcntl(h->sock, F_DUPFD, 3);
    if (fd < 0)
        return false;
    // All low numbers are taken. The duplicate is no better than the original, so it is given up
    // and the socket left as it was.
    if (fd >= FD_SETSIZE) {
        close(fd);
        errno = 0;
        return false;
    }
    // The duplicate comes without the close-on-exec mark, so that must be carried over by hand, or
    // the socket would leak into child programs.
    int fl = fcntl(h->sock, F_GETFD, 0);
    if (fl != -1 && (fl & FD_CLOEXEC))
        fcntl(fd, F_SETFD, fl);
    char id[128];
    CORE_LOGF(kSockCode, 111, eSev_Trace, "SOCK::Select",
              "%s[SOCK::Select]  File descriptor has been lowered to %d", s_ID(pollable, id), fd);
    // From here on the old number is invalid and may be reused by the system. Copies of it must be
    // refreshed, as s_Select does with its pollfd entries.
    close(h->sock);
    h->sock = fd;
    return true;
}

static EIO_Status s_Select(size_t n, SSOCK_Poll polls[], const STimeout* tmo, bool asis)
{
    // Up to this many entries live on the stack, so that the waits made for single sockets during
    // reads and writes need no memory allocation.
    static const size_t kLocal = 48;
    struct pollfd local[kLocal];
    std::vector<struct pollfd> heap;
    struct pollfd* pfd = local;
    if (n > kLocal) {
        try {
            heap.resize(n);
        } catch (...) {
            CORE_LOGF(kSockCode, 146, eSev_Critical, "SOCK::Select",
                      "[SOCK::Select]  Cannot allocate poll vector(%lu)",
                      static_cast<unsigned long>(n));
            return eIO_Unknown;
        }
        pfd = heap.data();
    }
    std::vector<size_t> index;   // pfd slot -> poll entry
    size_t idx_local[kLocal];
    size_t* idx = idx_local;
    if (n > kLocal) {
        index.resize(n);
        idx = index.data();
    }

    // A wrong event does not end the loop: every offending entry gets marked with eIO_Close before
    // the call fails as a whole.
    bool bad = false;
    size_t ready = 0, m = 0;
    for (size_t i = 0; i < n; ++i) {
        SSOCK_Poll& p = polls[i];
        // An entry without pollable or event is passed over, which lets callers keep gaps in their
        // array.
        if (!p.pollable || !p.event)
            continue;
        if (p.event > eIO_ReadWrite) {
            p.revent = eIO_Close;
            bad = true;
            continue;
        }
        SPollHead* h = static_cast<SPollHead*>(p.pollable);
        // A closed socket counts as ready, so the caller learns of it now and not when the time
        // runs out.
        if (h->sock < 0) {
            p.revent = eIO_Close;
            ++ready;
            continue;
        }
        // SOCK_Poll has already found this entry ready, for instance because of buffered input. It
        // is counted, which makes the wait below a mere check, but the events not yet reported are
        // still asked for.
        if (p.revent) {
            ++ready;
            if (p.revent == eIO_Close)
                continue;
        }
        unsigned int want = p.event & ~p.revent;
        short events = 0;
        if (h->kind == eKindListening || h->kind == eKindTrigger) {
            if (want & eIO_Read)
                events |= POLLIN;
        } else {
            SOCK s = static_cast<SOCK>(p.pollable);
            bool stream = s->kind == eKindStream;
            // A direction that is closed on a stream is not polled, since the system would report
            // it as ready over and over again.
            bool w_open = !stream || s->w_status != eIO_Closed;
            bool r_open = !stream || (s->r_status != eIO_Closed && !s->eof);
            if ((want & eIO_Write) && w_open) {
                events |= POLLOUT;
                // Read-on-write: while waiting to send, arriving input is watched too. A peer that
                // is itself blocked in sending can then be relieved. The extra event may end up in
                // revent although it was not asked for; s_SelectStallsafe deals with that.
                if (!(want & eIO_Read) && !asis && stream
                    && (s->r_on_w == eOn || (s->r_on_w == eDefault && s_ReadOnWrite == eOn))
                    && r_open)
                    events |= POLLIN;
            }
            if ((want & eIO_Read) && r_open) {
                events |= POLLIN;
                // The reverse case: while waiting for input, an unfinished connection or queued
                // output is pushed on, because the peer may answer only after it has received that
                // output.
                if (!(want & eIO_Write) && !asis && stream && w_open
                    && (s->pending || s->w_len))
                    events |= POLLOUT;
            }
        }
        // Nothing left to watch for this entry. It takes no slot, so m may be smaller than n and
        // idx leads back to the entry.
        if (!events)
            continue;
        pfd[m].fd = h->sock;
        pfd[m].events = events;
        pfd[m].revents = 0;
        idx[m++] = i;
    }
    if (bad) {
        errno = EINVAL;
        return eIO_InvalidArg;
    }
    // select() when asked for, or automatically when there is nothing to
    // wait on or many entries that it can take (after moving descriptors
    // down); more than 1024 entries always go to poll().
    bool use_select = m <= 1024 && (s_IOWaitSysAPI == eSOCK_IOWaitSysAPISelect
                                    || (s_IOWaitSysAPI == eSOCK_IOWaitSysAPIAuto
                                        && (!m || m > 48)));
    if (use_select) {
        // The two ways of getting here differ in what happens to a descriptor that cannot be
        // lowered: an automatic choice falls back to poll(), whereas select() on explicit request
        // has to fail.
        bool auto_api = s_IOWaitSysAPI != eSOCK_IOWaitSysAPISelect;
        bool too_high = false, lowered = false;
        for (size_t j = 0; j < m; ++j) {
            SPollHead* h = static_cast<SPollHead*>(polls[idx[j]].pollable);
            if (h->sock >= FD_SETSIZE && x_TryLowerSockFileno(h))
                lowered = true;
            // Reads the descriptor again after the attempt to lower it, which may have changed it.
            if (h->sock < FD_SETSIZE)
                continue;
            if (auto_api) {
                use_select = false;       // poll() takes it
                break;
            }
            char id[128];
            CORE_LOGF(kSockCode, 145, eSev_Error, "SOCK::Select",
                      "%s[SOCK::Select]  Socket file descriptor must  be less than %d",
                      s_ID(h, id), FD_SETSIZE);
            // Marks the entries at fault before failing, so that the caller can tell which ones
            // they were.
            polls[idx[j]].revent = eIO_Close;
            too_high = true;
        }
        if (too_high) {
            errno = ENFILE;
            return eIO_Unknown;
        }
        // the same pollable may stand in several entries
        for (size_t j = 0; lowered && j < m; ++j)
            pfd[j].fd = static_cast<SPollHead*>(polls[idx[j]].pollable)->sock;
    }

    // A fixed end time, so that interruptions, slices and early returns do not prolong the wait.
    double deadline = tmo ? s_Now() + tmo->sec + tmo->usec / 1e6 : 0.0;
    for (;;) {
        int ms;
        bool sliced = false;
        // With something to report already, the poll just collects what else is ready and does not
        // wait.
        if (ready) {
            ms = 0;
        } else if (!tmo) {
            ms = -1;
        } else {
            double left = deadline - s_Now();
            // Rounds to the nearest millisecond: 0.0126 s left are waited as 13 ms, and less than
            // half a millisecond as 0.
            ms = left > 0 ? static_cast<int>(left * 1000.0 + 0.5) : 0;
        }
        // Cuts long waits into slices of the internal restart time-out. With a slice of 100 ms a
        // wait of 250 ms becomes up to three polls, and an endless wait becomes a series of them.
        // Callers do not notice, as an empty slice starts the next round.
        if (s_SelectTimeout && !ready) {
            int slice = static_cast<int>(VornTimeoutToMs(s_SelectTimeout));
            if (ms < 0 || ms > slice) {
                ms = slice;
                sliced = true;
            }
        }
        int k = s_SysWait(pfd, m, ms, use_select);
        if (k < 0) {
            int err = errno;
            // A signal has arrived. For a single socket its own switch decides whether to give up;
            // with several entries no one socket can decide, so the process-wide setting applies.
            // Otherwise the wait resumes with the time that is left.
            if (err == EINTR) {
                ESwitch sw = eDefault;
                if (n == 1 && polls[0].pollable) {
                    SPollHead* h = static_cast<SPollHead*>(polls[0].pollable);
                    if (h->kind == eKindStream || h->kind == eKindDatagram)
                        sw = static_cast<SOCK>(polls[0].pollable)->i_on_sig;
                    else if (h->kind == eKindListening)
                        sw = static_cast<LSOCK>(polls[0].pollable)->i_on_sig;
                }
                if (s_InterruptApplies(sw))
                    return eIO_Interrupt;
                continue;
            }
            char id[128];
            if (use_select)
                CORE_LOGF_ERRNO(kSockCode, 5, eSev_Warning, "SOCK::Select", err, nullptr,
                                "%s[SOCK::Select]  Failed select()",
                                n == 1 ? s_ID(polls[0].pollable, id) : "");
            else
                CORE_LOGF_ERRNO(kSockCode, 147, ready ? eSev_Warning : eSev_Error,
                                "SOCK::Select", err, nullptr, "%s[SOCK::Select]  Failed poll()",
                                n == 1 ? s_ID(polls[0].pollable, id) : "");
            // Entries found ready before the failing call are still valid, so they are delivered
            // and the failure is merely logged.
            return ready ? eIO_Ok : eIO_Unknown;
        }
        if (k == 0 && !ready) {
            if (sliced && (!tmo || deadline - s_Now() > 0))
                continue;
            // Makes up for rounding and early returns. A wait of 12.4 ms was made as 12, and the
            // 0.4 ms left over count as expired; with more than half a millisecond left another
            // round follows.
            if (!tmo || deadline - s_Now() > 0.0005)
                continue;
            return eIO_Timeout;
        }
        break;
    }
    for (size_t j = 0; j < m; ++j) {
        SSOCK_Poll& p = polls[idx[j]];
        SPollHead* h = static_cast<SPollHead*>(p.pollable);
        if (h->sock < 0) {
            p.revent = eIO_Close;
            continue;
        }
        short ev = pfd[j].revents;
        unsigned int r = p.revent;
        // A hang-up counts as readable and, below, as writable, so that the caller performs the
        // operation and gets the end of input or the error from it.
        if ((pfd[j].events & POLLIN) && (ev & (POLLIN | POLLPRI | POLLHUP)))
            r |= eIO_Read;
        if ((pfd[j].events & POLLOUT) && (ev & (POLLOUT | POLLHUP)))
            r |= eIO_Write;
        // An error is passed on as eIO_Close if nothing else is reported. When the descriptor is
        // readable or writable as well, the following recv() or send() brings the error to light.
        if (!r && (ev & (POLLERR | POLLNVAL)))
            r = eIO_Close;
        // Triggers are watched for input alone, but the caller may have asked for any event. The
        // event asked for is what it gets back.
        if (h->kind == eKindTrigger && r)
            r = p.event;
        p.revent = static_cast<EIO_Event>(r);
    }
    return eIO_Ok;
}

// Declared ahead because waiting and transferring call each other: a blocked send waits, the wait
// may fetch input, and a wait for input may send queued output.
static EIO_Status s_WritePending(SOCK sock, const STimeout* tmo, bool writable, bool oob);
static EIO_Status s_Read_(SOCK sock, void* buf, size_t size, size_t* n_read, int mode);
// How s_Read_ treats input: eRead consumes it, ePeek copies it and leaves it in the read buffer,
// and eFetch moves what is there now into the read buffer without waiting or delivering anything.
enum { eRead = 0, ePeek = 1, eFetch = 2 };

/// Waits without stalling against the peer: flushes own output while
/// waiting to read, and takes in input while waiting to write.
static EIO_Status s_SelectStallsafe(size_t n, SSOCK_Poll polls[], const STimeout* tmo,
                                    size_t* n_ready)
{
    double deadline = tmo ? s_Now() + tmo->sec + tmo->usec / 1e6 : 0.0;
    STimeout left;
    const STimeout* t = tmo;
    for (;;) {
        EIO_Status status = s_Select(n, polls, t, false);
        if (status != eIO_Ok) {
            if (n_ready)
                *n_ready = 0;
            return status;
        }
        // Looks for a result the caller asked for. As long as there is one, the extra events are
        // left alone, because the caller must not be kept waiting by work done on the side.
        bool real = false;
        for (size_t i = 0; i < n; ++i) {
            if (polls[i].revent == eIO_Close || (polls[i].revent & polls[i].event)) {
                real = true;
                break;
            }
        }
        if (!real) {
            bool any = false;
            for (size_t i = 0; i < n; ++i) {
                SSOCK_Poll& p = polls[i];
                if (!p.revent || !p.pollable)
                    continue;
                // The cast holds since s_Select adds extra events to stream sockets only;
                // listeners and triggers do not get here with them.
                SOCK s = static_cast<SOCK>(p.pollable);
                if (p.event == eIO_Read && (p.revent & eIO_Write)) {
                    // A zero time-out, as the flush is done in passing and must not block the wait
                    // for the other sockets.
                    STimeout zero = {0, 0};
                    s_WritePending(s, &zero, true, false);
                    // If the flush has brought to light that no more input will come, the entry is
                    // reported as readable so that the caller finds out. Otherwise the event is
                    // erased and the wait goes on.
                    p.revent = s->r_status == eIO_Closed || s->eof ? eIO_Read
                        : static_cast<EIO_Event>(0);
                } else if (p.event == eIO_Write && (p.revent & eIO_Read)) {
                    size_t dummy;
                    // Takes the input into r_buf, where later reads find it. The peer can go on
                    // sending and so get round to receiving what this side wants to write.
                    s_Read_(s, nullptr, 0, &dummy, eFetch);
                    // A reset seen while fetching also closes the output side. It is reported as
                    // writable, since waiting on for it would be in vain.
                    p.revent = s->w_status == eIO_Closed ? eIO_Write
                        : static_cast<EIO_Event>(0);
                }
                if (p.revent)
                    any = true;
            }
            if (!any) {
                if (tmo) {
                    // The side work took time, so the remaining time is worked out afresh from the
                    // fixed deadline: 1.25 s left become 1 s and 250000 us.
                    double rem = deadline - s_Now();
                    if (rem <= 0) {
                        if (n_ready)
                            *n_ready = 0;
                        return eIO_Timeout;
                    }
                    left.sec = static_cast<unsigned int>(rem);
                    left.usec = static_cast<unsigned int>((rem - left.sec) * 1e6);
                    t = &left;
                }
                continue;
            }
        }
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            // Removes extra events that came along with real ones, so that revent holds nothing
            // but what was asked for, or eIO_Close. Entries that end up empty are not counted.
            if (polls[i].revent != eIO_Close)
                polls[i].revent = static_cast<EIO_Event>(polls[i].revent & polls[i].event);
            if (polls[i].revent)
                ++count;
        }
        if (n_ready)
            *n_ready = count;
        return count ? eIO_Ok : eIO_Timeout;
    }
}

/// One socket, one direction; as-is waits ignore read-on-write and pending output.
static EIO_Status s_WaitOne(SOCK sock, EIO_Event event, const STimeout* tmo, bool asis)
{
    SSOCK_Poll p = { sock, event, static_cast<EIO_Event>(0) };
    EIO_Status status = asis ? s_Select(1, &p, tmo, true)
                             : s_SelectStallsafe(1, &p, tmo, nullptr);
    if (status != eIO_Ok)
        return status;
    // For a single socket eIO_Close means an error on the descriptor and not an orderly end, hence
    // the general failure.
    if (p.revent == eIO_Close)
        return eIO_Unknown;
    if (!(p.revent & event))
        return eIO_Timeout;
    return eIO_Ok;
}

// ---------------------------------------------------------------------------
// Raw I/O
// ---------------------------------------------------------------------------

static bool s_IsConnReset(int err)
{
    // Errors after which the connection is gone for both directions. EPIPE is not among them,
    // because it concerns output alone and s_Send treats it separately.
    return err == ENETRESET || err == ECONNABORTED || err == ECONNRESET
        || err == ENOTCONN || err == ETIMEDOUT;
}

/// After a failed recv()/send(): true to try again (the socket became ready
/// or a signal is to be ignored); otherwise *status is the result, or
/// eIO_Ok when the error is not one of those handled here.
static bool s_Retry(SOCK sock, EIO_Event dir, int err, EIO_Status* status, bool asis)
{
    // A reference to the field of the direction in question, so that time-outs and interruptions
    // are recorded in the right one.
    EIO_Status& dir_status = dir == eIO_Read ? sock->r_status : sock->w_status;
    *status = eIO_Ok;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        STimeout tb;
        const STimeout* tmo = s_GetTmo(sock, dir, &tb);
        // With a zero time-out the answer is known without asking the system again: the call has
        // just said that it would block.
        EIO_Status st = s_IsZero(tmo) ? eIO_Timeout
            : s_WaitOne(sock, dir, tmo, asis);
        if (st == eIO_Ok)
            return true;
        if (st == eIO_Timeout)
            dir_status = eIO_Timeout;
        *status = st;
        return false;
    }
    if (err == EINTR) {
        // The signal is to be ignored, so the same system call is simply made again.
        if (!s_InterruptApplies(sock->i_on_sig))
            return true;
        dir_status = eIO_Interrupt;
        *status = eIO_Interrupt;
    }
    return false;
}

static EIO_Status s_Recv(SOCK sock, void* buf, size_t size, size_t* n_read, int flag)
{
    *n_read = 0;
    EIO_Status status;
    for (;;) {
        // The socket is non-blocking, so this returns at once; waiting is left to s_Retry, which
        // applies the read time-out.
        ssize_t x = recv(sock->sock, buf, size, 0);
        if (x >= 0) {
            // On a secure socket these bytes are encrypted. They are logged if the provider asks
            // for it by a positive flag, while the readable data is logged by s_Read_ after
            // decryption.
            if (s_IsLogOn(sock->log) && (!sock->session || flag > 0))
                s_DoLog(eSev_Note, sock, eIO_Read, buf, static_cast<size_t>(x), nullptr);
            if (x > 0) {
                sock->n_read += static_cast<uint64_t>(x);
                *n_read = static_cast<size_t>(x);
            } else {
                // Zero bytes mean that the peer has finished sending. The status is still eIO_Ok
                // with a count of 0, and it is for the callers to turn that into the end of input.
                sock->eof = true;
            }
            sock->r_status = eIO_Ok;
            return eIO_Ok;
        }
        int err = errno;
        if (s_IsConnReset(err)) {
            // A connection that breaks after data has gone both ways is logged as an error; one
            // that hardly got started rates a trace message.
            if (sock->log != eOff)
                s_DoLog(sock->n_read && sock->n_written ? eSev_Error : eSev_Trace,
                        sock, eIO_Read, &err, 0, nullptr);
            sock->eof = true;
            // A reset ends both directions, so that a later write fails at once as well.
            sock->r_status = sock->w_status = eIO_Closed;
            return eIO_Closed;
        }
        // Waits as-is, without flushing output, since s_Read_ has already tried to flush before it
        // came here.
        if (s_Retry(sock, eIO_Read, err, &status, true))
            continue;
        if (status != eIO_Ok)
            return status;
        char id[128];
        CORE_LOGF_ERRNO(kSockCode, 7, eSev_Trace, "SOCK::Recv", err, nullptr,
                        "%s[SOCK::Recv]  Failed recv()", s_ID(sock, id));
        sock->r_status = eIO_Unknown;
        return eIO_Unknown;
    }
}

/// Logs written data with the credentials of header lines masked; offset
/// is where the data starts in the stream the socket's user writes.
static void s_LogWritten(SOCK sock, const void* data, size_t size, uint64_t offset,
                         const char* extra)
{
    if (!g_CORE_Log)
        return;
    // The mask state describes the middle of a line at a certain offset. Say bytes 0 to 99 were
    // logged and the next 50 were not: data then starts at 150 while the state is valid at 100, so
    // the position within a line is unknown. At offset 0 a fresh line is certain.
    if (sock->log_mask_at != offset)     // bytes went by unlogged
        sock->log_mask = offset ? kMaskUnknownLine : 0;
    // Masking overwrites characters in place, so it works on a copy; the caller's data must stay
    // as it was sent.
    std::string copy(static_cast<const char*>(data), size);
    CORE_MaskCredentials(&copy[0], size, &sock->log_mask);
    sock->log_mask_at = offset + size;
    s_DoLog(eSev_Note, sock, eIO_Write, copy.data(), size, extra);
}

static EIO_Status s_Send(SOCK sock, const void* data, size_t size, size_t* n_written,
                         int flag)
{
    *n_written = 0;
    // The flag has three uses: negative for out-of-band data, positive from a provider that wants
    // the encrypted bytes logged, and 0 for ordinary data.
    bool oob = flag < 0;
    EIO_Status status;
    for (;;) {
        // MSG_NOSIGNAL turns a broken connection into an EPIPE error even where SIGPIPE has been
        // left at its default.
        ssize_t x = send(sock->sock, data, size, MSG_NOSIGNAL | (oob ? MSG_OOB : 0));
        if (x >= 0) {
            if (s_IsLogOn(sock->log) && sock->session && flag > 0)   // encrypted
                s_DoLog(eSev_Note, sock, eIO_Write, data, static_cast<size_t>(x), nullptr);
            else if (s_IsLogOn(sock->log) && !sock->session)
                s_LogWritten(sock, data, static_cast<size_t>(x), sock->n_written,
                             oob ? "" : nullptr);
            // Counted after logging, because the log entry needs the offset at which the data
            // begins.
            sock->n_written += static_cast<uint64_t>(x);
            *n_written = static_cast<size_t>(x);
            sock->w_status = eIO_Ok;
            // Nothing accepted out of a non-empty request is a failure; otherwise loops that write
            // until all is gone could spin.
            return x || !size ? eIO_Ok : eIO_Unknown;
        }
        int err = errno;
        if (err == EPIPE || s_IsConnReset(err)) {
            if (sock->log != eOff)
                s_DoLog(sock->n_read && sock->n_written ? eSev_Error : eSev_Trace,
                        sock, eIO_Write, &err, 0, nullptr);
            sock->w_status = eIO_Closed;
            // EPIPE leaves the input side open: the peer may have sent data that can still be
            // read. A reset closes both.
            if (err != EPIPE)
                sock->r_status = eIO_Closed;
            return eIO_Closed;
        }
        // Urgent data is tried once and not waited for.
        if (oob)
            return eIO_Unknown;
        // This wait may take in input when read-on-write is set, unlike the one in s_Recv.
        if (s_Retry(sock, eIO_Write, err, &status, false))   // writes may read meanwhile
            continue;
        if (status != eIO_Ok)
            return status;
        char id[128];
        CORE_LOGF_ERRNO(kSockCode, 11, eSev_Trace, "SOCK::Send", err, nullptr,
                        "%s[SOCK::Send]  Failed send()", s_ID(sock, id));
        sock->w_status = eIO_Unknown;
        return eIO_Unknown;
    }
}

static EIO_Status x_TlsPull(SOCK sock, void* buf, size_t size, size_t* done, int logdata)
{
    // Once input has ended the provider is told so without a system call. It would otherwise go on
    // to recv() on a finished stream whenever it looks for more records.
    if (sock->r_status == eIO_Closed || sock->eof) {
        *done = 0;
        return eIO_Closed;
    }
    return s_Recv(sock, buf, size, done, logdata);
}

static EIO_Status x_TlsPush(SOCK sock, const void* data, size_t size, size_t* done,
                            int logdata)
{
    // Keeps the provider from sending on a side that is closed, for example a farewell message
    // after a reset.
    if (sock->w_status == eIO_Closed) {
        *done = 0;
        return eIO_Closed;
    }
    return s_Send(sock, data, size, done, logdata);
}

// ---------------------------------------------------------------------------
// Connection completion
// ---------------------------------------------------------------------------

static EIO_Status s_IsConnected_(SOCK sock, const STimeout* tmo, const char** what,
                                 int* error, bool writable)
{
    *what = nullptr;
    *error = 0;
    // An attempt that has failed for good is not repeated; SOCK_Reconnect has to start a new one.
    if (sock->w_status == eIO_Closed)
        return eIO_Closed;
    // A non-blocking connect() is finished when the socket becomes writable. The wait is skipped
    // if the caller already knows it to be so.
    if (!writable) {
        EIO_Status st = s_WaitOne(sock, eIO_Write, tmo, true);
        if (st == eIO_Timeout)
            return eIO_Timeout;
        if (st != eIO_Ok) {
            int err = 0;
            socklen_t len = sizeof(err);
            // Fetches the reason of the failure from the socket, which the wait itself does not
            // tell. Reading it also clears it in the system, so it has to be handed to the caller
            // here.
            getsockopt(sock->sock, SOL_SOCKET, SO_ERROR, &err, &len);
            *error = err;
            if (err == ETIMEDOUT || err == ECONNREFUSED) {
                sock->r_status = sock->w_status = eIO_Closed;
                return eIO_Closed;
            }
            return st != eIO_Ok ? st : eIO_Unknown;
        }
    }
    // Writable does not yet mean connected: a refused connection becomes writable as well. The
    // socket error decides, 0 being success. This is asked once, and connected remembers the
    // answer across several handshake attempts.
    if (!sock->connected) {
        int err = 0;
        socklen_t len = sizeof(err);
        if (getsockopt(sock->sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err) {
            *error = err ? err : errno;
            // Refused, timed out or no such UNIX path: the peer is not there, which is reported as
            // eIO_Closed. Anything else is a general failure.
            if (err == ETIMEDOUT || err == ECONNREFUSED || err == ENOENT) {
                sock->r_status = sock->w_status = eIO_Closed;
                return eIO_Closed;
            }
            return eIO_Unknown;
        }
        char id[128];
        if (s_IsLogOn(sock->log))
            CORE_LOGF(0, 0, eSev_Trace, "SOCK::IsConnected", "%sConnection established%s",
                      s_ID(sock, id), "");
        if (s_ReuseAddress == eOn && !sock->path[0]) {
            int on = 1;
            if (setsockopt(sock->sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
                CORE_LOGF_ERRNO(kSockCode, 6, eSev_Trace, "SOCK::IsConnected", errno,
                                nullptr, "%s[SOCK::IsConnected]  Failed setsockopt(REUSEADDR)",
                                s_ID(sock, id));
        }
        sock->connected = true;
    }
    if (!sock->pending)
        return eIO_Ok;
    // A plain socket is ready at this point; a secure one has its handshake still ahead.
    if (!sock->session) {
        sock->pending = false;
        return eIO_Ok;
    }
    if (!s_SSL || !s_SSL->Open)
        return eIO_NotSupported;
    // The provider does its I/O through x_TlsPull and x_TlsPush, which wait by the socket's own
    // time-outs. Those are replaced by the time-out of this call for the duration of the handshake
    // and put back right after it, whatever the outcome.
    bool r_set = sock->r_tv_set, w_set = sock->w_tv_set;
    STimeout r_tv = sock->r_tv, w_tv = sock->w_tv;
    s_SetTmo(sock, eIO_Read, tmo);
    s_SetTmo(sock, eIO_Write, tmo);
    char* desc = nullptr;
    EIO_Status status = s_SSL->Open(sock->session, error, &desc);
    sock->r_tv_set = r_set;
    sock->w_tv_set = w_set;
    sock->r_tv = r_tv;
    sock->w_tv = w_tv;
    // The socket stays pending, so after a time-out the next operation calls Open again for the
    // same session. The description is released on this path too.
    if (status != eIO_Ok) {
        *what = "SSL hello";
        std::free(desc);
        return status;
    }
    sock->pending = false;
    char id[128];
    if (s_IsLogOn(sock->log))
        CORE_LOGF(0, 0, eSev_Trace, "SOCK::IsConnected", "%sSSL session created%s%s",
                  s_ID(sock, id), desc ? " " : "", desc ? desc : "");
    std::free(desc);
    return eIO_Ok;
}

static const char* s_TimeoutText(EIO_Status status, const STimeout* tmo, char* buf)
{
    // A time-out is shown together with its limit, so that 5 s and 250000 us add "[5.250000]". buf
    // is not checked for size; the callers pass 64 bytes.
    if (status == eIO_Timeout && tmo)
        std::sprintf(buf, "%s[%u.%06u]", IO_StatusStr(status), tmo->sec, tmo->usec);
    else
        std::strcpy(buf, IO_StatusStr(status));
    return buf;
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

enum ECloseMode { eClose, eAbort, eAbortSilent };

// Declared ahead because s_Close_ flushes and ends the session through it.
static EIO_Status s_Shutdown(SOCK sock, EIO_Event how, const STimeout* tmo);

static void s_Linger(SOCK sock, int onoff, int secs, const char* op)
{
    // With onoff set and secs 0, close() discards unsent data and resets the connection. With a
    // positive number it may take up to that many seconds to deliver the data.
    struct linger lgr;
    lgr.l_onoff = onoff;
    lgr.l_linger = secs;
    // Failure is not worth a message if the connection was not established in the first place.
    if (setsockopt(sock->sock, SOL_SOCKET, SO_LINGER, &lgr, sizeof(lgr)) != 0
        && sock->connected) {
        char id[128];
        CORE_LOGF_ERRNO(kSockCode, 17, eSev_Trace, "SOCK::Close", errno, nullptr,
                        "%s[SOCK::%s]  Failed setsockopt(SO_LINGER)", s_ID(sock, id), op);
    }
}

// Ends a connection without freeing the record. eClose flushes output and says goodbye within the
// close time-out, while the abort modes drop everything and make the system reset the connection.
// The order matters: output is flushed while the session still exists, the session is deleted
// before the descriptor goes, and the log entry is written before the counts move into the totals.
// Whatever the outcome, sock ends up as -1.
static EIO_Status s_Close_(SOCK sock, ECloseMode mode)
{
    EIO_Status status = eIO_Ok;
    // Input not yet read is lost, also when the descriptor itself is handed over to the caller.
    BUF_Erase(sock->r_buf);
    STimeout cb;
    const STimeout* ctmo = s_GetTmo(sock, eIO_Close, &cb);
    bool lingered = false;
    if (sock->kind == eKindDatagram) {
        BUF_Erase(sock->w_buf);   // nothing is flushed: messages go out whole
        sock->w_len = 0;
    } else if (mode != eClose) {
        // A zero linger makes close() send a reset, and the negative TCP_LINGER2 keeps the system
        // from holding on to the half-closed connection. Neither has a meaning for UNIX sockets.
        if (sock->w_status != eIO_Closed && !sock->path[0]) {
            s_Linger(sock, 1, 0, "Abort");
            int minus = -1;
            setsockopt(sock->sock, IPPROTO_TCP, TCP_LINGER2, &minus, sizeof(minus));
        }
        // Marks both directions as done, so nothing below tries to use the connection again.
        sock->r_status = sock->w_status = eIO_Closed;
    } else if (sock->keep) {
        // The descriptor lives on with the caller, so this flushes output and ends a TLS session
        // but sends no shutdown() for the connection.
        status = s_Shutdown(sock, eIO_Open, ctmo);
    } else {
        if (sock->w_status != eIO_Closed && !sock->path[0]) {
            // No close time-out means patience but not for ever: close() may spend up to 120 s on
            // delivery.
            if (!ctmo) {
                s_Linger(sock, 1, 120, "Close");
                lingered = true;
            } else if (ctmo->sec || ctmo->usec) {
                // Whole seconds are all that linger knows, so the time-out is rounded: 2.6 s
                // become 3, whereas 0.3 s become 0. For 0 linger is left unset, since on with 0
                // seconds would cause a reset and lose data.
                int secs = static_cast<int>(ctmo->sec + (ctmo->usec + 500000) / 1000000);
                if (secs) {
                    s_Linger(sock, 1, secs, "Close");
                    lingered = true;
                }
            } else {
                int minus = -1;
                if (setsockopt(sock->sock, IPPROTO_TCP, TCP_LINGER2, &minus, sizeof(minus))
                    != 0 && sock->connected) {
                    char id[128];
                    CORE_LOGF_ERRNO(kSockCode, 18, eSev_Trace, "SOCK::Close", errno, nullptr,
                                    "%s[SOCK::Close]  Failed setsockopt(TCP_LINGER2)",
                                    s_ID(sock, id));
                }
            }
        }
        status = s_Shutdown(sock, eIO_Close, ctmo);
        // The socket is put back into blocking mode for a lingering close(). A failure to do so is
        // logged but does not stop the close.
        if (lingered && s_Initialized > 0) {
            int fl = fcntl(sock->sock, F_GETFL, 0);
            if (fl == -1 || fcntl(sock->sock, F_SETFL, fl & ~O_NONBLOCK) != 0) {
                char id[128];
                CORE_LOGF_ERRNO(kSockCode, 19, eSev_Trace, "SOCK::Close", errno, nullptr,
                                "%s[SOCK::Close]  Cannot set socket back to blocking mode",
                                s_ID(sock, id));
            }
        }
    }
    // Output still queued at this point could not be delivered within the time-out and is given
    // up.
    BUF_Erase(sock->w_buf);
    sock->w_len = 0;
    // The session is deleted, but the marker remains in its place. It tells SOCK_Reconnect that
    // the socket is a secure one and needs a new session.
    if (sock->session && sock->session != kSessionMarker) {
        if (s_SSL && s_SSL->Delete)
            s_SSL->Delete(sock->session);
        sock->session = kSessionMarker;
    }
    if (mode != eAbortSilent && s_IsLogOn(sock->log))
        s_DoLog(eSev_Note, sock, eIO_Close, nullptr, 0,
                mode == eAbort ? "Aborting" : nullptr);
    // Moves the byte counts into the totals over all connections. Datagram sockets are left out
    // because n_in and n_out hold their message counts.
    if (sock->kind == eKindStream) {
        sock->n_in += sock->n_read;
        sock->n_out += sock->n_written;
    }
    // The descriptor now belongs to someone else, so it is forgotten but not closed. An abort does
    // not stop here and closes it even if it was to be kept.
    if (sock->keep && mode == eClose) {
        sock->sock = -1;
        sock->myport = 0;
        return status;
    }
    if (s_Initialized > 0) {
        for (int tries = 0;; ++tries) {
            if (close(sock->sock) == 0)
                break;
            int err = errno;
            // The peer or the network was faster: the connection is gone already, and that is no
            // failure of closing. The resets are overlooked only if no byte went either way.
            if (err == ENOTCONN
                || ((err == ENETRESET || err == ECONNABORTED || err == ECONNRESET)
                    && !sock->n_read && !sock->n_written))
                break;
            if (err == EINTR && (mode == eClose || tries < 1))
                continue;
            if (err == EINTR)
                break;
            char id[128];
            CORE_LOGF_ERRNO(kSockCode, 21, mode == eClose ? eSev_Error : eSev_Warning,
                            "SOCK::Close", err, nullptr, "%s[SOCK::%s]  Failed close()",
                            s_ID(sock, id), mode == eClose ? "Close" : "Abort");
            status = err == ETIMEDOUT ? eIO_Timeout : eIO_Unknown;
            break;
        }
    } else {
        // After the API has been shut down the result no longer matters to anyone, so it is
        // neither checked nor logged.
        close(sock->sock);
    }
    sock->sock = -1;
    sock->myport = 0;
    return status;
}

static void s_Destroy(SOCK sock)
{
    // Frees the buffers and the record, nothing more. Descriptor and session have to be given up
    // before, normally by s_Close_.
    BUF_Destroy(sock->r_buf);
    BUF_Destroy(sock->w_buf);
    std::free(sock);
}

// ---------------------------------------------------------------------------
// Host names and addresses
// ---------------------------------------------------------------------------

static std::atomic<unsigned int> s_LocalHostAddress(0);
// Each of these warnings is given once per process, however often its cause comes up again.
static std::atomic<bool> s_WarnedNoLocal(false), s_WarnedLoopback(false),
                         s_WarnedReverse(false);

static int s_gethostname(char* name, size_t size, ESwitch log)
{
    // The last byte serves as a sentinel. gethostname() may cut a long name without ending it, in
    // which case this byte is no longer zero and the name is rejected as too long instead of being
    // used in part.
    name[0] = name[size - 1] = '\0';
    if (gethostname(name, size) != 0) {
        if (s_IsLogOn(log) || log == eDefault)
            CORE_LOGF_ERRNO(kSockCode, 103, eSev_Error, "SOCK_gethostname", errno, nullptr,
                            "[SOCK_gethostname]  Failed gethostname()");
        name[0] = '\0';
        return -1;
    }
    if (name[size - 1]) {
        if (log != eOff)
            CORE_LOGF(kSockCode, 104, eSev_Error, "SOCK_gethostname",
                      "[SOCK_gethostname]  Buffer too small (%lu)",
                      static_cast<unsigned long>(size));
        name[0] = '\0';
        return -1;
    }
    // An empty name counts as a failure too, so callers can rely on a usable one after 0.
    return name[0] ? 0 : -1;
}

static unsigned int s_gethostbyname_(const char* host, ESwitch log)
{
    char local[65];
    // No name means this machine, whose own name is then looked up.
    if (!host || !*host) {
        if (s_gethostname(local, sizeof(local), log) != 0)
            return 0;
        host = local;
    }
    struct in_addr a;
    // A numeric address is converted without the resolver. Results are in network byte order
    // throughout, with 0 for failure.
    if (inet_aton(host, &a))
        return a.s_addr;
    struct hostent he, *res = nullptr;
    char work[1024];
    int herr = 0;
    int rc = gethostbyname_r(host, &he, work, sizeof(work), &res, &herr);
    int error = 0;
    unsigned int addr = 0;
    if (rc == 0 && res) {
        // Only IPv4 addresses fit the interface; any other answer is an error.
        if (res->h_addrtype != AF_INET || res->h_length != 4)
            error = EINVAL;
        else
            std::memcpy(&addr, res->h_addr_list[0], 4);
        if (!addr && !error)
            error = EINVAL;
    } else {
        // Brings three sources of errors into one number for s_StrError: the return code, errno
        // when herr is -1, and otherwise herr raised by 200000.
        error = rc ? rc : herr == -1 ? errno : herr + 200000;
    }
    if (!addr) {
        // ERANGE says that the work area was too small, which is a matter of this function and not
        // of the name. It is logged even when logging is off.
        if (log != eOff || error == ERANGE)
            CORE_LOGF_ERRNO(kSockCode, 106, eSev_Warning, "SOCK_gethostbyname", error,
                            s_StrError(error),
                            "[SOCK_gethostbyname]  Failed gethostbyname%s(\"%.*s\")", "_r",
                            64, host);
    }
    return addr;
}

static unsigned int s_gethostbyname(const char* host, ESwitch log)
{
    // Adds to the plain lookup what callers from outside should see: a warning, once, if the local
    // host name leads to a loopback address, and a report of failed lookups to the error hook.
    // s_getlocalhostaddress bypasses it by calling the inner function.
    unsigned int addr = s_gethostbyname_(host, log);
    if (addr && (!host || !*host) && SOCK_IsLoopbackAddress(addr)
        && !s_WarnedLoopback.exchange(true)) {
        char ip[16];
        SOCK_ntoa(addr, ip, sizeof(ip));
        CORE_LOGF(kSockCode, 155, eSev_Warning, "SOCK::gethostbyname",
                  "[SOCK::gethostbyname]  Got loopback address%s%s for local host name",
                  " ", ip);
    }
    if (!addr) {
        SSOCK_ErrInfo info{};
        info.type = eSOCK_ErrDns;
        info.host = host && *host ? host : nullptr;
        info.status = eIO_Unknown;
        s_ErrorCallback(&info);
    }
    return addr;
}

static unsigned int s_getlocalhostaddress(ESwitch reget, ESwitch log)
{
    unsigned int addr = s_LocalHostAddress;
    // eOn looks the address up anew, eDefault does so while none is stored, and eOff goes by the
    // stored one alone. The result is stored even if it is 0, so a failed lookup under eOn clears
    // what was known before.
    if (reget == eOn || (reget == eDefault && !addr)) {
        addr = s_gethostbyname_(nullptr, log);
        s_LocalHostAddress = addr;
    }
    if (addr)
        return addr;
    if (reget == eOff)
        return 0;
    if (!s_WarnedNoLocal.exchange(true)) {
        CORE_LOGF(kSockCode, 9, reget == eDefault ? eSev_Warning : eSev_Error,
                  "SOCK::GetLocalHostAddress",
                  "[SOCK::GetLocalHostAddress]  Cannot obtain local host address%s",
                  reget == eDefault ? ", using loopback instead" : "");
    }
    // Only eDefault falls back to the loopback address. That is not stored, so the next call tries
    // the lookup again.
    return reget == eDefault ? SOCK_GetLoopbackAddress() : 0;
}

int SOCK_ntoa(unsigned int addr, char* buf, size_t size)
{
    if (!buf || !size)
        return -1;
    // The address is in network byte order, so its bytes in memory are already in the order in
    // which they are written, on any machine.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&addr);
    char tmp[16];
    int n = std::sprintf(tmp, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    if (static_cast<size_t>(n) >= size) {
        buf[0] = '\0';
        return -1;
    }
    std::memcpy(buf, tmp, n + 1);
    return 0;
}

int SOCK_isipEx(const char* str, int fullquad)
{
    // The first character must be a digit, which rules out the blanks and signs that strtoul()
    // would accept.
    if (!str || !isdigit(static_cast<unsigned char>(*str)))
        return 0;
    int dots = 0;
    for (;;) {
        char* end;
        errno = 0;
        // Base 0 admits octal and hexadecimal parts, as the classic address notation does:
        // "0x7f.1" passes.
        unsigned long v = std::strtoul(str, &end, 0);
        if (errno || end == str)
            return 0;
        if (*end == '.') {
            // Every part before a dot stands for one byte, and there can be three dots at most.
            if (v > 255 || ++dots > 3)
                return 0;
            str = end + 1;
            if (!isdigit(static_cast<unsigned char>(*str)))
                return 0;
            continue;
        }
        if (*end)
            return 0;
        if (fullquad && dots != 3)
            return 0;
        // With fewer than four parts the last one fills all remaining bytes. So "127.1" is an
        // address, the 1 covering 24 bits, and "1.2.65536" is not, as only 16 bits are left for
        // its last part. With fullquad set, anything but four parts has been refused above.
        unsigned long limit = dots == 0 ? 0xFFFFFFFFUL : dots == 1 ? 0xFFFFFFUL
                            : dots == 2 ? 0xFFFFUL : 0xFFUL;
        return v <= limit;
    }
}

int SOCK_isip(const char* str)
{
    return SOCK_isipEx(str, 0);
}

int SOCK_IsLoopbackAddress(unsigned int addr)
{
    // The whole 127.x.x.x block counts, not just 127.0.0.1. The address comes in network byte
    // order and is turned round to get at its first byte.
    return addr && (ntohl(addr) >> 24) == 127;
}

unsigned int SOCK_GetLoopbackAddress(void)
{
    return htonl(INADDR_LOOPBACK);
}

unsigned int   SOCK_HostToNetLong(unsigned int value)    { return htonl(value); }
unsigned short SOCK_HostToNetShort(unsigned short value) { return htons(value); }
unsigned int   SOCK_htonl(unsigned int value)            { return htonl(value); }
unsigned short SOCK_htons(unsigned short value)          { return htons(value); }

int SOCK_gethostnameEx(char* name, size_t namesize, ESwitch log)
{
    if (!name || !namesize)
        return -1;
    if (s_InitAPI() != eIO_Ok) {
        name[0] = '\0';
        return -1;
    }
    return s_gethostname(name, namesize, log);
}

int SOCK_gethostname(char* name, size_t namesize)
{
    return SOCK_gethostnameEx(name, namesize, s_Log);
}

unsigned int SOCK_gethostbynameEx(const char* host, ESwitch log)
{
    if (s_InitAPI() != eIO_Ok)
        return 0;
    return s_gethostbyname(host, log);
}

unsigned int SOCK_gethostbyname(const char* host)
{
    return SOCK_gethostbynameEx(host, s_Log);
}

const char* SOCK_gethostbyaddrEx(unsigned int addr, char* name, size_t namesize,
                                 ESwitch log)
{
    if (!name || !namesize)
        return nullptr;
    name[0] = '\0';
    if (s_InitAPI() != eIO_Ok)
        return nullptr;
    // Remembers that the caller gave no address, because addr is replaced by that of the local
    // host and the check at the end needs to know.
    bool local = !addr;
    if (!addr && !(addr = s_getlocalhostaddress(eDefault, log)))
        return nullptr;
    struct hostent he, *res = nullptr;
    char work[1024];
    int herr = 0;
    const char* result = nullptr;
    int rc = gethostbyaddr_r(&addr, sizeof(addr), AF_INET, &he, work, sizeof(work),
                             &res, &herr);
    if (rc == 0 && res && res->h_name) {
        size_t len = std::strlen(res->h_name);
        // A name is given in full or not at all. One that does not fit makes the call fail with
        // ENOSPC; it does not fall back to the numeric form, which is for addresses without a
        // name.
        if (len < namesize) {
            std::memcpy(name, res->h_name, len + 1);
            result = name;
        } else {
            errno = ENOSPC;
        }
    } else if (SOCK_ntoa(addr, name, namesize) == 0) {
        result = name;
    } else {
        errno = ENOSPC;
    }
    if (!result) {
        name[0] = '\0';
        if (log != eOff) {
            char ip[16];
            if (SOCK_ntoa(addr, ip, sizeof(ip)) != 0)
                std::sprintf(ip, "0x%08X", addr);
            CORE_LOGF_ERRNO(kSockCode, 108, eSev_Warning, "SOCK_gethostbyaddr", ENOSPC,
                            nullptr, "[SOCK_gethostbyaddr]  Failed gethostbyaddr%s(%s)",
                            "_r", ip);
        }
        return nullptr;
    }
    // Compares the first 9 characters, so names such as "localhost.localdomain" count as well.
    bool is_localhost = strncasecmp(name, "localhost", 9) == 0;
    // Points out two odd set-ups, once per process: a loopback address with some other name, and a
    // local host that goes by the name of localhost. The result is returned all the same.
    if (((SOCK_IsLoopbackAddress(addr) && !is_localhost) || (local && is_localhost))
        && !s_WarnedReverse.exchange(true)) {
        CORE_LOGF(kSockCode, 10, eSev_Warning, "SOCK::gethostbyaddr",
                  "[SOCK::gethostbyaddr]  Got \"%.*s\" for %s address", 64, name,
                  local ? "local host" : "loopback");
    }
    return result;
}

const char* SOCK_gethostbyaddr(unsigned int addr, char* name, size_t namesize)
{
    return SOCK_gethostbyaddrEx(addr, name, namesize, s_Log);
}

unsigned int SOCK_GetLocalHostAddress(ESwitch reget)
{
    if (s_InitAPI() != eIO_Ok)
        return 0;
    return s_getlocalhostaddress(reget, s_Log);
}

const char* SOCK_StringToHostPortEx(const char* str, unsigned int* host,
                                    unsigned short* port, int flag)
{
    // Results tell three cases apart: null for an empty string or an overlong host, str itself for
    // text that cannot be used, and otherwise a pointer behind the parsed part. "localhost:80
    // rest" yields a pointer to " rest". Both outputs are zeroed first, so a missing part reads as
    // 0.
    if (host)
        *host = 0;
    if (port)
        *port = 0;
    if (!str || !*str)
        return nullptr;
    const char* s = str;
    while (*s && !isspace(static_cast<unsigned char>(*s)) && *s != ':')
        ++s;
    size_t hlen = static_cast<size_t>(s - str);
    // The host has to fit into the 65 bytes of name further down.
    if (hlen > 64)
        return nullptr;
    unsigned short p = 0;
    if (*s == ':') {
        ++s;
        // A colon calls for a number right behind it, so "host:" is an error and not a host
        // without port.
        if (!isdigit(static_cast<unsigned char>(*s)))
            return str;
        char* end;
        errno = 0;
        unsigned long v = std::strtoul(s, &end, 10);
        // The number must fit a port and be followed by a blank or the end; "80x" and 65536 are
        // refused.
        if (errno || v > 65535 || (*end && !isspace(static_cast<unsigned char>(*end))))
            return str;
        p = static_cast<unsigned short>(v);
        s = end;
    }
    unsigned int addr = 0;
    if (hlen) {
        char name[65];
        std::memcpy(name, str, hlen);
        name[hlen] = '\0';
        addr = s_InitAPI() == eIO_Ok ? s_gethostbyname(name, s_Log) : 0;
        if (!addr) {
            // With flag set a host that cannot be resolved is no error: it yields the address with
            // all bits set, and parsing goes on to the end.
            if (!flag)
                return str;
            addr = 0xFFFFFFFFu;
        }
        if (host)
            *host = addr;
    }
    if (port && p)
        *port = p;
    return s;
}

const char* SOCK_StringToHostPort(const char* str, unsigned int* host,
                                  unsigned short* port)
{
    return SOCK_StringToHostPortEx(str, host, port, 0);
}

size_t SOCK_HostPortToString(unsigned int host, unsigned short port, char* buf,
                             size_t size)
{
    if (!buf || !size)
        return 0;
    // Holds the longest form, 15 characters of address with a colon and 5 digits.
    char tmp[32];
    size_t n = 0;
    // Without a host the result is ":port", even for port 0. It is the same notation that
    // SOCK_StringToHostPort understands.
    if (host) {
        SOCK_ntoa(host, tmp, sizeof(tmp));
        n = std::strlen(tmp);
        if (port)
            n += std::sprintf(tmp + n, ":%hu", port);
    } else {
        n = std::sprintf(tmp, ":%hu", port);
    }
    // Too small a buffer yields an empty string and 0, not a shortened address.
    if (n >= size) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, tmp, n + 1);
    return n;
}

// ---------------------------------------------------------------------------
// Creation and connection
// ---------------------------------------------------------------------------

static SOCK s_NewSock(const char* path, TSOCK_Flags flags)
{
    size_t plen = path ? std::strlen(path) : 0;
    // One byte for the path is part of the record already, so adding the plain length makes room
    // for the terminator as well. Zeroed memory also gives the right start for counters, buffers
    // and time-outs, which begin as unlimited.
    SOCK s = static_cast<SOCK>(std::calloc(1, sizeof(*s) + plen));
    if (!s)
        return nullptr;
    s->sock = -1;
    s->kind = eKindStream;
    s->log = s_FlagsLog(flags);
    // The flags can turn these switches on but not off; without the flag the process-wide setting
    // applies.
    s->r_on_w = flags & fSOCK_ReadOnWrite ? eOn : eDefault;
    s->i_on_sig = flags & fSOCK_InterruptOnSignal ? eOn : eDefault;
    s->keep = (flags & fSOCK_KeepOnClose) != 0;
    s->cxec = (flags & fSOCK_KeepOnExec) != 0;
    s->keepalive = (flags & fSOCK_KeepAlive) != 0;
    // Just a note that the socket is to be secure. The session proper is created when the socket
    // connects or takes over a handle.
    s->session = flags & fSOCK_Secure ? kSessionMarker : nullptr;
    s->r_status = s->w_status = eIO_Ok;
    if (plen)
        std::memcpy(s->path, path, plen + 1);
    BUF_SetChunkSize(&s->r_buf, 4096);
    return s;
}

static bool s_SetNonblock(int fd, bool cloexec)
{
    // The other flags of the descriptor are preserved. Non-blocking mode is essential here, as all
    // waiting is done by s_Select and not in recv() or send(); the close-on-exec mark is set as
    // far as possible, and a failure of it is ignored.
    int fl = fcntl(fd, F_GETFL, 0);
    if (fl == -1 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0)
        return false;
    int fd_fl = fcntl(fd, F_GETFD, 0);
    if (fd_fl != -1)
        fcntl(fd, F_SETFD, cloexec ? (fd_fl | FD_CLOEXEC) : (fd_fl & ~FD_CLOEXEC));
    return true;
}

static bool s_StoreInitData(SOCK sock, const SSOCK_Init* init)
{
    if (!init || !init->size)
        return true;
    // Puts the data into w_buf as one piece. The caller then has to set w_len to the size of the
    // buffer; only with that do the bytes count as pending and get sent by s_WritePending ahead of
    // the user's data.
    BUF_SetChunkSize(&sock->w_buf, init->size);
    if (!BUF_Write(&sock->w_buf, init->data, init->size))
        return false;
    return true;
}

static EIO_Status s_Connect_(SOCK sock, const char* host, unsigned short port,
                             const STimeout* tmo, const SSOCK_Init* init)
{
    char id[128];
    EIO_Status status = s_InitAPI();
    if (status != eIO_Ok)
        return eIO_NotSupported;
    // Checked before anything is opened, so that a missing provider costs neither a name lookup
    // nor a connection.
    if (sock->session && s_InitSSL() != eIO_Ok)
        return eIO_NotSupported;
    if (sock->session) {
        // The host goes to the provider also when it is an address: no
        // name is indicated for it, but the certificate must carry it.
        const char* sni = sock->path[0] ? "" : host;
        int error = 0;
        // The session gets the socket itself, through which it does its I/O later; no data is
        // exchanged until Open is called.
        void* session = s_SSL->Create
            ? s_SSL->Create(eSOCK_Client, sock, sni, sock->cred, &error) : nullptr;
        if (!session) {
            CORE_LOGF_ERRNO(kSockCode, 131, eSev_Error, "SOCK::Connect", error, nullptr,
                            "%s[SOCK::Connect]  %s to initialize secure session%s%s",
                            s_ID(sock, id), s_SSL->Create ? "Unable" : "Failed",
                            sni && *sni ? " with " : "", sni && *sni ? sni : "");
            return eIO_NotSupported;
        }
        sock->session = session;
    }

    struct sockaddr_storage ss;
    socklen_t sslen;
    std::memset(&ss, 0, sizeof(ss));
    if (sock->path[0]) {
        size_t plen = std::strlen(sock->path);
        struct sockaddr_un* un = reinterpret_cast<sockaddr_un*>(&ss);
        // The path has to fit with its terminator. The message therefore reports the length plus
        // one.
        if (plen >= sizeof(un->sun_path)) {
            CORE_LOGF(kSockCode, 142, eSev_Error, "SOCK::Connect",
                      "%s[SOCK::Connect]  Path too long (%lu vs %lu bytes allowed)",
                      s_ID(sock, id), static_cast<unsigned long>(plen + 1),
                      static_cast<unsigned long>(sizeof(un->sun_path)));
            return eIO_InvalidArg;
        }
        un->sun_family = AF_UNIX;
        std::memcpy(un->sun_path, sock->path, plen + 1);
        sslen = sizeof(*un);
    } else {
        // A port of 0 and a null host leave the stored values in place. That is how SOCK_Reconnect
        // gets back to the same peer without naming it.
        if (port)
            sock->port = port;
        if (host) {
            unsigned int addr = s_gethostbyname(host, sock->log);
            if (!addr) {
                CORE_LOGF(kSockCode, 22, eSev_Error, "SOCK::Connect",
                          "%s[SOCK::Connect]  Failed SOCK_gethostbyname(\"%.*s\")",
                          s_ID(sock, id), 64, host);
                return eIO_Unknown;
            }
            sock->host = addr;
        }
        struct sockaddr_in* sin = reinterpret_cast<sockaddr_in*>(&ss);
        sin->sin_family = AF_INET;
        sin->sin_addr.s_addr = sock->host;
        sin->sin_port = htons(sock->port);
        sslen = sizeof(*sin);
    }

    int fd = socket(sock->path[0] ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
    // Non-blocking mode must be on before connect(), or that call would wait by the system's own
    // time limit and not by tmo.
    if (fd < 0 || !s_SetNonblock(fd, !(sock->cxec && !sock->session))) {
        int err = errno;
        if (fd >= 0)
            close(fd);
        CORE_LOGF_ERRNO(kSockCode, 23, eSev_Error, "SOCK::Connect", err, nullptr,
                        "%s[SOCK::Connect]  Cannot create socket", s_ID(sock, id));
        return eIO_Unknown;
    }
    // Clears the marks of a former connection, without which every operation on a reconnected
    // socket would fail as closed.
    sock->r_status = sock->w_status = eIO_Ok;
    sock->eof = false;
    sock->sock = fd;
    if (!sock->path[0]) {
        int on = 1;
        if (sock->keepalive
            && setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0)
            CORE_LOGF_ERRNO(kSockCode, 151, eSev_Warning, "SOCK::Connect", errno, nullptr,
                            "%s[SOCK::Connect]  Failed setsockopt(KEEPALIVE)", s_ID(sock, id));
        // Urgent data stays within the normal stream, so reading needs no special call for it.
        if (setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof(on)) != 0)
            CORE_LOGF_ERRNO(kSockCode, 135, eSev_Warning, "SOCK::Connect", errno, nullptr,
                            "%s[SOCK::Connect]  Failed setsockopt(OOBINLINE)", s_ID(sock, id));
    }
    sock->connected = false;

    int rc, err = 0;
    for (;;) {
        rc = connect(fd, reinterpret_cast<sockaddr*>(&ss), sslen);
        err = rc ? errno : 0;
        // Unless signals are to interrupt, the call is repeated. The system may answer EALREADY
        // then because the first attempt goes on in the background, and this is taken as "in
        // progress" below.
        if (rc && err == EINTR) {
            if (s_InterruptApplies(sock->i_on_sig)) {
                s_Close_(sock, eAbortSilent);
                return eIO_Interrupt;
            }
            continue;
        }
        break;
    }
    if (s_IsLogOn(sock->log))
        s_DoLog(eSev_Note, sock, eIO_Open, nullptr, 0, rc ? "Connecting" : "Connected");
    if (rc == 0) {
        // A plain socket is finished with this. A secure one stays pending because of its
        // handshake.
        sock->pending = sock->session != nullptr;
    } else if (err == EINPROGRESS || err == EALREADY || err == EAGAIN) {
        sock->pending = true;
        // A zero time-out asks not to wait at all. The call succeeds with the connection still
        // under way, and the first read, write or wait completes it. Success here does not prove
        // that the peer can be reached.
        if (s_IsZero(tmo)) {
            if (!s_StoreInitData(sock, init))
                return eIO_Unknown;
            sock->w_len = BUF_Size(sock->w_buf);
            return eIO_Ok;
        }
    } else {
        CORE_LOGF_ERRNO(kSockCode, 25, sock->log != eOff ? eSev_Error : eSev_Trace,
                        "SOCK::Connect", err, nullptr, "%s[SOCK::Connect]  Failed connect()",
                        s_ID(sock, id));
        // A refusal, or a UNIX path that does not exist, means that nobody listens there:
        // eIO_Closed, as distinct from other failures.
        status = err == ECONNREFUSED || (sock->path[0] && err == ENOENT)
            ? eIO_Closed : eIO_Unknown;
        s_ReportIO(sock, eIO_Open, status, host);
        s_Close_(sock, eAbortSilent);
        return status;
    }

    const char* what;
    int error;
    // Completes the connection and the handshake within tmo. The last argument spares a plain
    // socket that connected at once the wait for becoming writable.
    status = s_IsConnected_(sock, tmo, &what, &error, rc == 0 && !sock->pending);
    if (status != eIO_Ok) {
        char st[64], etext[256];
        CORE_LOGF_ERRNO(kSockCode, 26, sock->log != eOff ? eSev_Error : eSev_Trace,
                        "SOCK::Connect", error,
                        error ? s_StrErrorInternal(sock, error, etext) : nullptr,
                        "%s[SOCK::Connect]  Failed %s: %s", s_ID(sock, id),
                        what ? what : "pending connect()", s_TimeoutText(status, tmo, st));
        // Reported before closing, so that the hook still finds the socket's address and state as
        // they were.
        s_ReportIO(sock, eIO_Open, status, host);
        s_Close_(sock, eAbortSilent);
        return status;
    }
    // Queued and not sent yet: the data leaves with the first write, or with a read or wait that
    // flushes pending output, and at the latest when the socket is closed.
    if (!s_StoreInitData(sock, init))
        return eIO_Unknown;
    sock->w_len = BUF_Size(sock->w_buf);
    return eIO_Ok;
}

static EIO_Status s_Create(const char* host, unsigned short port, const char* path,
                           const STimeout* tmo, SOCK* out, const SSOCK_Init* init,
                           TSOCK_Flags flags)
{
    // Taken even if the creation fails later, so gaps in the sequence are normal.
    unsigned int id = (++s_ID_Counter) * 1000;
    SOCK sock = s_NewSock(path, flags);
    if (!sock)
        return eIO_Unknown;
    sock->id = id;
    sock->client = true;
    // Credentials matter to a secure socket only, and have to be in place before s_Connect_
    // creates the session.
    if (sock->session && init)
        sock->cred = init->cred;
    EIO_Status status = s_Connect_(sock, host, port, tmo, init);
    if (status != eIO_Ok) {
        // s_Connect_ has closed the socket itself on some of its failures, which shows by the
        // negative descriptor. The record is freed in either case, and *out is not touched.
        if (sock->sock >= 0)
            s_Close_(sock, eAbortSilent);
        s_Destroy(sock);
        return status;
    }
    *out = sock;
    return eIO_Ok;
}

EIO_Status SOCK_CreateInternal(const char* host, unsigned short port,
                               const STimeout* timeout, SOCK* sock,
                               const SSOCK_Init* init, TSOCK_Flags flags)
{
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    // Both parts are required here, unlike in SOCK_Reconnect, where a missing one is taken from
    // the record.
    if (!host || !port)
        return eIO_InvalidArg;
    return s_Create(host, port, nullptr, timeout, sock, init, flags);
}

EIO_Status SOCK_CreateEx(const char* host, unsigned short port, const STimeout* timeout,
                         SOCK* sock, const void* data, size_t size, TSOCK_Flags flags)
{
    // Data and size describe bytes to be sent first of all once the connection is up; they are
    // copied before this call returns successfully.
    SSOCK_Init init = { data, size, nullptr };
    return SOCK_CreateInternal(host, port, timeout, sock, &init, flags);
}

EIO_Status SOCK_Create(const char* host, unsigned short port, const STimeout* timeout,
                       SOCK* sock)
{
    return SOCK_CreateInternal(host, port, timeout, sock, nullptr, fSOCK_LogDefault);
}

EIO_Status SOCK_CreateUNIX(const char* path, const STimeout* timeout, SOCK* sock,
                           const void* data, size_t size, TSOCK_Flags flags)
{
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    if (!path || !*path)
        return eIO_InvalidArg;
    // UNIX sockets go the same way as Internet ones, told apart by the path alone.
    SSOCK_Init init = { data, size, nullptr };
    return s_Create(nullptr, 0, path, timeout, sock, &init, flags);
}

EIO_Status SOCK_Reconnect(SOCK sock, const char* host, unsigned short port,
                          const STimeout* timeout)
{
    char id[128];
    if (!sock)
        return eIO_InvalidArg;
    if (sock->kind == eKindDatagram) {
        CORE_LOGF(kSockCode, 52, eSev_Error, "SOCK::Reconnect",
                  "%s[SOCK::Reconnect]  Datagram socket", s_ID(sock, id));
        return eIO_InvalidArg;
    }
    // A UNIX socket can go back to its own path but cannot change into an Internet socket, because
    // the path is a fixed part of the record.
    if (sock->path[0] && (host || port)) {
        CORE_LOGF(kSockCode, 53, eSev_Error, "SOCK::Reconnect",
                  "%s[SOCK::Reconnect]  Unable to reconnect UNIX socket as INET at \"%s:%hu\"",
                  s_ID(sock, id), host ? host : "", port);
        return eIO_InvalidArg;
    }
    // The address of a server-side socket is where the peer happened to connect from, and normally
    // nothing listens there. So such a socket needs both host and port, and becomes a client by
    // that.
    if (!sock->client && (sock->path[0] || !host || !port)) {
        CORE_LOGF(kSockCode, 51, eSev_Error, "SOCK::Reconnect",
                  "%s[SOCK::Reconnect]  Attempt to reconnect server-side socket as client"
                  " one to its peer address", s_ID(sock, id));
        return eIO_InvalidArg;
    }
    if (sock->sock >= 0) {
        // Flushes and closes the old connection first. A failure is reported to the hook but does
        // not prevent the new connection.
        EIO_Status st = s_Close_(sock, eClose);
        if (st != eIO_Ok)
            s_ReportIO(sock, eIO_Close, st, nullptr);
    }
    // Makes the log tell the connections of one socket apart: 5000 becomes 5001.
    sock->id++;
    sock->client = true;
    sock->myport = 0;
    // Offsets start afresh with the new stream. The former counts are not lost, since s_Close_ has
    // added them to the totals, and the mask state has to start over along with the offsets.
    sock->n_read = sock->n_written = sock->n_plain = 0;
    sock->log_mask = 0;
    sock->log_mask_at = 0;
    return s_Connect_(sock, host, port, timeout, nullptr);
}

// Builds a socket on a descriptor that is connected already. On failure the descriptor stays open
// and remains the caller's, but it may have been switched to non-blocking mode. The connection is
// checked and a handshake made on first use, since the socket starts out as pending.
static EIO_Status s_CreateOnTop(const void* handle, size_t handle_size, SOCK* out,
                                const SSOCK_Init* init, TSOCK_Flags flags)
{
    unsigned int id = (++s_ID_Counter) * 1000;
    if (!handle || handle_size != sizeof(int)) {
        char sz[32] = "";
        if (handle)
            std::sprintf(sz, " size");
        CORE_LOGF(kSockCode, 47, eSev_Error, "SOCK::CreateOnTop",
                  "SOCK#%u[?]: [SOCK::CreateOnTop]  Invalid handle%s %lu", id, sz,
                  static_cast<unsigned long>(handle ? handle_size : 0));
        return eIO_InvalidArg;
    }
    int fd = *static_cast<const int*>(handle);
    if (s_InitAPI() != eIO_Ok)
        return eIO_NotSupported;
    if ((flags & fSOCK_Secure) && s_InitSSL() != eIO_Ok)
        return eIO_NotSupported;
    struct sockaddr_storage ss;
    socklen_t len = sizeof(ss);
    // Serves as a test that the descriptor is a connected socket, and yields the peer's address at
    // the same time.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
        CORE_LOGF_ERRNO(kSockCode, 148, eSev_Error, "SOCK::CreateOnTop", errno, nullptr,
                        "SOCK#%u[%u]: [SOCK::CreateOnTop]  Invalid OS socket handle", id,
                        static_cast<unsigned int>(fd));
        return eIO_Closed;
    }
    char path[sizeof(sockaddr_un::sun_path) + 1] = "";
    if (ss.ss_family == AF_UNIX) {
        const sockaddr_un* un = reinterpret_cast<const sockaddr_un*>(&ss);
        strncpy0(path, un->sun_path, sizeof(un->sun_path));
        // The connecting end of a UNIX connection usually has no name. In that case the socket's
        // own name is taken, which is the path the server is bound to. Here un points into ss, so
        // the second call refreshes what it sees. Some path is needed because an empty one would
        // mark an Internet socket.
        if (!path[0]) {
            len = sizeof(ss);
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
                return eIO_Closed;
            strncpy0(path, un->sun_path, sizeof(un->sun_path));
            if (!path[0]) {
                CORE_LOGF(kSockCode, 48, eSev_Error, "SOCK::CreateOnTop",
                          "SOCK#%u[%u]: [SOCK::CreateOnTop]  Unbound UNIX socket", id,
                          static_cast<unsigned int>(fd));
                return eIO_InvalidArg;
            }
        }
    } else if (ss.ss_family != AF_INET) {
        return eIO_NotSupported;
    }
    if (!s_SetNonblock(fd, !((flags & fSOCK_KeepOnExec) && !(flags & fSOCK_Secure)))) {
        CORE_LOGF_ERRNO(kSockCode, 50, eSev_Error, "SOCK::CreateOnTop", errno, nullptr,
                        "SOCK#%u[%u]: [SOCK::CreateOnTop]  Cannot set socket to non-blocking"
                        " mode", id, static_cast<unsigned int>(fd));
        return eIO_Unknown;
    }
    SOCK sock = s_NewSock(path, flags);
    if (!sock)
        return eIO_Unknown;
    sock->id = id;
    sock->sock = fd;
    if (ss.ss_family == AF_INET) {
        const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(&ss);
        sock->host = sin->sin_addr.s_addr;
        sock->port = ntohs(sin->sin_port);
    }
    // The socket does not know who made the connection, so it is not taken for a client. For
    // SOCK_Reconnect this means that host and port have to be given.
    sock->client = false;
    sock->pending = true;
    sock->connected = false;
    if (!s_StoreInitData(sock, init)) {
        CORE_LOGF(kSockCode, 49, eSev_Error, "SOCK::CreateOnTop",
                  "SOCK#%u[%u]: [SOCK::CreateOnTop]  Cannot store initial data", id,
                  static_cast<unsigned int>(fd));
        // Detaches the descriptor from the record that is thrown away: it goes back to the caller.
        sock->sock = -1;
        s_Destroy(sock);
        return eIO_Unknown;
    }
    sock->w_len = BUF_Size(sock->w_buf);
    char sid[128];
    if (sock->session) {
        if (init)
            sock->cred = init->cred;
        int error = 0;
        // Without a host the server's certificate could not be matched to it.
        const char* sni = init && init->host && *init->host ? init->host : nullptr;
        void* session = s_SSL->Create
            ? s_SSL->Create(eSOCK_Client, sock, sni, sock->cred, &error) : nullptr;
        if (!session) {
            CORE_LOGF(kSockCode, 132, eSev_Error, "SOCK::CreateOnTop",
                      "%s[SOCK::CreateOnTop]  %s to initialize secure session",
                      s_ID(sock, sid), s_SSL->Create ? "Unable" : "Failed");
            sock->sock = -1;
            s_Destroy(sock);
            return eIO_NotSupported;
        }
        sock->session = session;
    }
    if (ss.ss_family == AF_INET) {
        // Keep-alive is set either way, as the descriptor may have come with any setting.
        int on = sock->keepalive ? 1 : 0;
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
        on = 1;
        setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof(on));
    }
    // Turns off a linger setting that came with the descriptor; s_Close_ makes its own according
    // to the close time-out.
    struct linger lgr = { 0, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lgr, sizeof(lgr));
    if (s_IsLogOn(sock->log))
        s_DoLog(eSev_Note, sock, eIO_Open, nullptr, 0, "Created");
    *out = sock;
    return eIO_Ok;
}

EIO_Status SOCK_CreateOnTopInternal(const void* handle, size_t handle_size, SOCK* sock,
                                    const SSOCK_Init* init, TSOCK_Flags flags)
{
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    // A size of 0 says that handle is not an OS handle but a SOCK, whose descriptor is to move to
    // the new socket.
    if (handle_size)
        return s_CreateOnTop(handle, handle_size, sock, init, flags);
    SOCK old = const_cast<SOCK>(static_cast<const SOCK_tag*>(handle));
    if (!old)
        return eIO_InvalidArg;
    int fd = -1;
    // Flushes the old socket, ends its TLS session and detaches the descriptor. Unread input of
    // the old socket is dropped on the way. The record itself survives with sock at -1 and is
    // still the caller's to destroy.
    EIO_Status status = SOCK_GetOSHandleEx(old, &fd, sizeof(fd), eTakeOwnership);
    if (fd < 0 || (status != eIO_Ok && status != eIO_Closed)) {
        if (old->sock >= 0)
            SOCK_Abort(old);
        SOCK_CloseEx(old, 0);
        return status != eIO_Ok ? status : eIO_Closed;
    }
    status = s_CreateOnTop(&fd, sizeof(fd), sock, init, flags);
    // At this point nobody else owns the descriptor, so it has to be closed here.
    if (status != eIO_Ok)
        SOCK_CloseOSHandle(&fd, sizeof(fd));
    return status;
}

EIO_Status SOCK_CreateOnTopEx(const void* handle, size_t handle_size, SOCK* sock,
                              const void* data, size_t size, TSOCK_Flags flags)
{
    SSOCK_Init init = { data, size, nullptr };
    return SOCK_CreateOnTopInternal(handle, handle_size, sock, &init, flags);
}

EIO_Status SOCK_CreateOnTop(const void* handle, size_t handle_size, SOCK* sock)
{
    return SOCK_CreateOnTopInternal(handle, handle_size, sock, nullptr, fSOCK_LogDefault);
}

// ---------------------------------------------------------------------------
// Reading and writing
// ---------------------------------------------------------------------------

static EIO_Status s_WriteData(SOCK sock, const void* data, size_t size, size_t* n_written,
                              bool oob)
{
    // With a live session the data is handed to the provider, which encrypts it and sends the
    // result through x_TlsPush and s_Send. Urgent data has no place in a TLS stream and is
    // refused.
    if (sock->session && sock->session != kSessionMarker) {
        *n_written = 0;
        if (oob)
            return eIO_NotSupported;
        if (!s_SSL || !s_SSL->Write)
            return eIO_NotSupported;
        int error = 0;
        EIO_Status st = s_SSL->Write(sock->session, data, size, n_written, &error);
        // Logged with an offset counted in plain bytes. n_written would not do, because it counts
        // the encrypted bytes, of which there are more, and the masking of credentials needs
        // positions in the text that the user writes. n_plain is therefore raised after logging.
        if (*n_written && s_IsLogOn(sock->log))
            s_LogWritten(sock, data, *n_written, sock->n_plain, " [encrypt]");
        sock->n_plain += *n_written;
        if (st == eIO_Closed)
            sock->w_status = eIO_Closed;
        return st;
    }
    if (sock->w_status == eIO_Closed) {
        *n_written = 0;
        return eIO_Closed;
    }
    return s_Send(sock, data, size, n_written, oob ? -1 : 0);
}

static EIO_Status s_WritePending(SOCK sock, const STimeout* tmo, bool writable, bool oob)
{
    // Completes the connection first. A time-out leaves the socket pending for another attempt,
    // while any other failure is logged and kept in w_status.
    if (sock->pending) {
        const char* what;
        int error;
        EIO_Status st = s_IsConnected_(sock, tmo, &what, &error, writable);
        if (st != eIO_Ok) {
            if (st != eIO_Timeout) {
                char id[128], sbuf[64];
                CORE_LOGF_ERRNO(kSockCode, 12, sock->log == eOff ? eSev_Trace : eSev_Error,
                                "SOCK::WritePending", error, nullptr,
                                "%s[SOCK::WritePending]  Failed %s: %s", s_ID(sock, id),
                                what ? what : "pending connect()",
                                s_TimeoutText(st, tmo, sbuf));
                sock->w_status = st;
            }
            return st;
        }
    }
    // On a plain socket urgent data overtakes what is queued. The connection must still be
    // complete, which has been seen to above.
    if (oob && !sock->session)
        return eIO_Ok;
    if (!sock->w_len)
        return eIO_Ok;
    if (sock->w_status == eIO_Closed)
        return eIO_Closed;
    // s_WriteData waits by the socket's write time-out, so tmo takes its place for the duration of
    // the flush. Both fields are restored at the single exit below.
    bool set = sock->w_tv_set;
    STimeout saved = sock->w_tv;
    s_SetTmo(sock, eIO_Write, tmo);
    EIO_Status status = eIO_Ok;
    char chunk[4096];
    while (sock->w_len) {
        // w_len counts from the end of the buffer, and sent bytes are not removed one by one. With
        // 10000 bytes queued and 4096 sent, w_len is 5904 and the next chunk starts at 4096.
        size_t off = BUF_Size(sock->w_buf) - sock->w_len;
        size_t n = BUF_PeekAt(sock->w_buf, off, chunk, sizeof(chunk));
        size_t done = 0;
        while (done < n) {
            size_t k;
            status = s_WriteData(sock, chunk + done, n - done, &k, false);
            done += k;
            // Adjusted after each partial write, also when an error follows, so that a later call
            // resumes exactly behind the last byte sent.
            sock->w_len -= k;
            if (status != eIO_Ok)
                break;
        }
        if (status != eIO_Ok)
            break;
    }
    // The buffer is emptied in one go when everything is out. Until then it must stay whole, or
    // the offsets would be wrong.
    if (!sock->w_len)
        BUF_Erase(sock->w_buf);
    sock->w_tv_set = set;
    sock->w_tv = saved;
    return status;
}

static EIO_Status s_Read_(SOCK sock, void* buf, size_t size, size_t* n_read, int mode)
{
    *n_read = 0;
    if (sock->kind == eKindDatagram) {
        // reading on in the current message only
        if (mode == eFetch)
            return eIO_Ok;
        size_t got = mode == ePeek ? BUF_Peek(sock->r_buf, buf, size)
                                   : BUF_Read(sock->r_buf, buf, size);
        *n_read = got;
        // An exhausted message reads as eIO_Closed, which marks the end of this message and not of
        // the socket.
        if (got || !size)
            return sock->r_status;
        sock->r_status = eIO_Closed;
        return eIO_Closed;
    }
    STimeout tb;
    if (sock->kind == eKindStream && mode != eFetch) {
        // Finishes the connection and sends queued output before reading, since the peer may be
        // waiting for just that output. A failed flush does not stop the read; an unfinished
        // connection does. eFetch skips this step: it is called while a write waits, and flushing
        // there would lead back into sending.
        EIO_Status st = s_WritePending(sock, s_GetTmo(sock, eIO_Read, &tb), false, false);
        if (sock->pending)
            return st;
        // A read of no bytes flushes and then tells the state of the input side.
        if (!size)
            return sock->eof ? eIO_Closed : sock->r_status;
    }
    char* dst = static_cast<char*>(buf);
    size_t got = 0;
    if (mode != eFetch) {
        got = mode == ePeek ? BUF_Peek(sock->r_buf, dst, size)
                            : BUF_Read(sock->r_buf, dst, size);
        if (got) {
            // Buffered data satisfies a read at once, even if it is less than was asked for. A
            // peek that comes up short goes on to look for more, as long as input has not ended.
            if (got == size || mode != ePeek || sock->r_status == eIO_Closed || sock->eof) {
                *n_read = got;
                return eIO_Ok;
            }
        } else {
            if (sock->r_status == eIO_Closed)
                return eIO_Closed;
            if (sock->eof)
                return eIO_Closed;
        }
    }

    // The read time-out is changed below, first for eFetch and later once data has arrived, so it
    // is kept here and put back after the loop.
    bool set = sock->r_tv_set;
    STimeout saved = sock->r_tv;
    if (mode == eFetch) {
        STimeout zero = {0, 0};
        s_SetTmo(sock, eIO_Read, &zero);
    }
    EIO_Status status = eIO_Ok;
    char local[4096];
    for (;;) {
        size_t want = mode == eFetch ? sizeof(local) : size - got;
        // Requests of 4096 bytes and more are read straight into the caller's memory. Smaller ones
        // go through local, so that many short reads share one system call; the surplus waits in
        // r_buf.
        bool direct = mode == eRead && dst && want > 4095;
        char* area = direct ? dst + got : local;
        size_t cap = direct ? want : sizeof(local);
        size_t x = 0;
        if (sock->session && sock->session != kSessionMarker) {
            if (!s_SSL || !s_SSL->Read) {
                status = eIO_NotSupported;
                break;
            }
            int error = 0;
            status = s_SSL->Read(sock->session, area, cap, &x, &error);
            if (x && s_IsLogOn(sock->log))
                s_DoLog(eSev_Note, sock, eIO_Read, area, x, " [decrypt]");
            if (status == eIO_Closed) {
                // Tells two endings apart: if the transport has reported its end already, eof
                // alone is set; if the session ended by itself, the input side is marked as closed
                // too.
                if (!sock->eof)
                    sock->r_status = eIO_Closed;
                sock->eof = true;
                break;
            }
        } else {
            if (sock->r_status == eIO_Closed || sock->eof) {
                status = eIO_Closed;
                break;
            }
            status = s_Recv(sock, area, cap, &x, 0);
        }
        // No data and no error is how s_Recv reports the end of the stream. Readers are to see it
        // as eIO_Closed.
        if (!x) {
            if (status == eIO_Ok)
                status = eIO_Closed;
            break;
        }
        // Deliver: copy what fits to the caller, keep the rest (or, when
        // peeking, the whole pass) in the read buffer.
        size_t fit = 0;
        if (mode != eFetch && dst && !direct) {
            fit = x < size - got ? x : size - got;
            std::memcpy(dst + got, area, fit);
        } else if (direct) {
            fit = x;
        } else if (mode != eFetch && !dst) {
            // Without a destination the data is skipped: it counts as read but is stored nowhere.
            fit = x < size - got ? x : size - got;
        }
        const char* keep = area;
        size_t keep_n = 0;
        if (mode == ePeek || mode == eFetch) {
            keep_n = x;
        } else if (!direct) {
            keep = area + fit;
            keep_n = x - fit;
        }
        if (keep_n && !BUF_Write(&sock->r_buf, keep, keep_n)) {
            char id[128];
            CORE_LOGF_ERRNO(kSockCode, 8, eSev_Error, "SOCK::Read", errno, nullptr,
                            "%s[SOCK::Read]  Cannot save unread data", s_ID(sock, id));
            // The bytes have been taken from the system and could not be kept, so the stream now
            // has a hole. Closing the input side keeps later reads from carrying on behind it.
            sock->r_status = eIO_Closed;
            status = eIO_Unknown;
            break;
        }
        got += fit;
        // Something has been delivered, so further passes take what is there but do not wait for
        // more.
        if (mode != eFetch) {
            STimeout zero = {0, 0};
            s_SetTmo(sock, eIO_Read, &zero);
        }
        // A pass that did not fill its area has emptied the input for now.
        if (x < cap)
            break;
        // Ordinary reads and peeks make one pass. Only fetching and skipping go on, since they
        // have no caller's buffer that limits them to a fixed area.
        if (!(mode == eFetch || (mode == eRead && !dst && got < size)))
            break;
    }
    sock->r_tv_set = set;
    sock->r_tv = saved;
    *n_read = got;
    // Data wins over a status: if bytes were read before a failure, the call succeeds, and the
    // next one meets the failure again through r_status or eof.
    return got ? eIO_Ok : status;
}

static const char* s_InvalidSocket(const char* op, SOCK sock, int subcode)
{
    // Used also with a null socket, for which s_ID gives an empty prefix.
    char id[128];
    CORE_LOGF(kSockCode, subcode, eSev_Error, op, "%s[%s]  Invalid socket", s_ID(sock, id), op);
    return nullptr;
}

EIO_Status SOCK_SetTimeout(SOCK sock, EIO_Event event, const STimeout* timeout)
{
    switch (event) {
    case eIO_Read:
    case eIO_Write:
    case eIO_Close:
        s_SetTmo(sock, event, timeout);
        return eIO_Ok;
    // Sets both directions to the same limit; a null time-out makes both unlimited.
    case eIO_ReadWrite:
        s_SetTmo(sock, eIO_Read, timeout);
        s_SetTmo(sock, eIO_Write, timeout);
        return eIO_Ok;
    default: {
        char id[128];
        CORE_LOGF(kSockCode, 63, eSev_Error, "SOCK::SetTimeout",
                  "%s[SOCK::SetTimeout]  Invalid event #%u", s_ID(sock, id),
                  static_cast<unsigned int>(event));
        return eIO_InvalidArg;
    }
    }
}

const STimeout* SOCK_GetTimeout(SOCK sock, EIO_Event event)
{
    switch (event) {
    case eIO_Read:
        // The result points into the socket, at a copy that the next query for the same event
        // overwrites. Null means no limit.
        return s_GetTmo(sock, eIO_Read, &sock->r_to);
    case eIO_Write:
        return s_GetTmo(sock, eIO_Write, &sock->w_to);
    case eIO_Close:
        return s_GetTmo(sock, eIO_Close, &sock->c_to);
    case eIO_ReadWrite: {
        const STimeout* r = s_GetTmo(sock, eIO_Read, &sock->r_to);
        const STimeout* w = s_GetTmo(sock, eIO_Write, &sock->w_to);
        // For both directions together the shorter limit counts, and a missing one is longer than
        // any other: with 5 s for reading and none for writing the answer is 5 s.
        if (!r)
            return w;
        if (!w)
            return r;
        return (w->sec < r->sec || (w->sec == r->sec && w->usec < r->usec)) ? w : r;
    }
    default: {
        char id[128];
        CORE_LOGF(kSockCode, 64, eSev_Error, "SOCK::GetTimeout",
                  "%s[SOCK::GetTimeout]  Invalid event #%u", s_ID(sock, id),
                  static_cast<unsigned int>(event));
        return nullptr;
    }
    }
}

EIO_Status SOCK_Read(SOCK sock, void* buf, size_t size, size_t* n_read,
                     EIO_ReadMethod how)
{
    size_t dummy;
    // The count is optional for the caller but used throughout below, so a local variable stands
    // in.
    if (!n_read)
        n_read = &dummy;
    *n_read = 0;
    if (!sock || sock->sock < 0) {
        s_InvalidSocket("SOCK::Read", sock, 66);
        return eIO_Closed;
    }
    switch (how) {
    case eIO_ReadPeek:
        return s_Read_(sock, buf, size, n_read, ePeek);
    case eIO_ReadPlain:
        return s_Read_(sock, buf, size, n_read, eRead);
    // Repeats plain reads until the request is filled or one fails. The count may be positive
    // along with a failure, and callers have to look at both. The read time-out applies to each
    // round anew, not to the whole. A null buffer skips the given number of bytes.
    case eIO_ReadPersist: {
        EIO_Status status = eIO_Ok;
        char* p = static_cast<char*>(buf);
        do {
            size_t n;
            status = s_Read_(sock, p ? p + *n_read : nullptr, size - *n_read, &n, eRead);
            *n_read += n;
        } while (status == eIO_Ok && *n_read < size);
        return status;
    }
    }
    char id[128];
    CORE_LOGF(kSockCode, 65, eSev_Error, "SOCK::Read",
              "%s[SOCK::Read]  Unsupported read method #%u", s_ID(sock, id),
              static_cast<unsigned int>(how));
    return eIO_NotSupported;
}

EIO_Status SOCK_ReadLine(SOCK sock, char* line, size_t size, size_t* n_read)
{
    size_t dummy;
    if (!n_read)
        n_read = &dummy;
    *n_read = 0;
    if (!sock || sock->sock < 0) {
        s_InvalidSocket("SOCK::ReadLine", sock, 125);
        return eIO_Closed;
    }
    size_t len = 0;
    // A CR can be judged only by the character after it, which may come in a later pass: before a
    // line feed it is dropped, otherwise it belongs to the line.
    bool cr = false;     // a carriage return held back from the last pass
    EIO_Status status = eIO_Ok;
    char area[1024];
    for (;;) {
        size_t want = cr ? 1023 : 1024;
        size_t have = BUF_Size(sock->r_buf);
        if (have && have < want)
            want = have;
        size_t n;
        // Asks for up to 1024 bytes; whatever else comes in with them waits in r_buf, so reading a
        // line character by character costs few system calls.
        status = s_Read_(sock, area, want, &n, eRead);
        if (!n)
            break;
        size_t i = 0;
        bool done = false;
        for (; i < n; ++i) {
            char c = area[i];
            // A zero byte ends a line just as a line feed does.
            if (c == '\n' || c == '\0') {
                if (len == size) {
                    // the line is full: its end (with a held-back CR, which
                    // is in this pass) is left for the next line
                    if (cr)
                        --i;
                    cr = false;
                    done = true;
                    break;
                }
                cr = false;   // a CR right before the line feed is dropped
                ++i;
                done = true;
                break;
            }
            if (cr) {
                // No room for the held-back CR: cr stays set, and the step after the loop hands
                // the CR back together with what follows it.
                if (len == size) {
                    done = true;
                    break;
                }
                line[len++] = '\r';
                cr = false;
            }
            if (c == '\r') {
                cr = true;
                continue;
            }
            if (len == size) {
                done = true;
                break;
            }
            line[len++] = c;
        }
        // Sees to it that a CR is not carried into the next pass when the line is full. So
        // whenever one is held over, there is room for it.
        if (cr && len == size) {
            // keep the held-back carriage return with the rest
            --i;
            while (i < n && area[i] != '\r')
                ++i;
            cr = false;
            done = true;
        }
        // Everything behind the line returns to the front of r_buf, where the next read of any
        // kind will find it first.
        if (i < n && !BUF_Pushback(&sock->r_buf, area + i, n - i)) {
            status = eIO_Unknown;
            break;
        }
        if (done) {
            status = eIO_Ok;
            break;
        }
        if (status != eIO_Ok)
            break;
    }
    // Input ended or failed right after the CR, so it was no line ending and becomes part of the
    // line.
    if (cr && len < size)
        line[len++] = '\r';
    // The terminator is written if there is room. A line of exactly size characters has none, so
    // callers must go by *n_read: with a size of 80 and 80 characters read, line is not a C
    // string.
    if (len < size)
        line[len] = '\0';
    *n_read = len;
    return status;
}

EIO_Status SOCK_Pushback(SOCK sock, const void* data, size_t size)
{
    if (!sock || sock->sock < 0) {
        s_InvalidSocket("SOCK::Pushback", sock, 67);
        return eIO_Closed;
    }
    // The data goes in front of what is buffered and will be read next. It need not have come from
    // this socket.
    return BUF_Pushback(&sock->r_buf, data, size) ? eIO_Ok : eIO_Unknown;
}

static EIO_Status s_Write_(SOCK sock, const void* data, size_t size, size_t* n_written,
                           bool oob)
{
    *n_written = 0;
    if (sock->kind == eKindDatagram) {
        if (sock->eof) {            // the previous message went out
            BUF_Erase(sock->w_buf);
            sock->eof = false;
        }
        // Writing to a datagram socket sends nothing: the pieces add up in w_buf until
        // DSOCK_SendMsg sends them as one message.
        if (!BUF_Write(&sock->w_buf, data, size)) {
            sock->w_status = eIO_Unknown;
            return eIO_Unknown;
        }
        *n_written = size;
        sock->w_status = eIO_Ok;
        return eIO_Ok;
    }
    if (sock->w_status == eIO_Closed)
        return eIO_Closed;
    STimeout tb;
    // Queued output goes first so that the order of the stream is kept. New data is not accepted
    // while the old is stuck; the caller then gets the status with a count of 0.
    EIO_Status st = s_WritePending(sock, s_GetTmo(sock, eIO_Write, &tb), false, oob);
    if (st != eIO_Ok || !size) {
        // A write of no bytes serves to complete the connection and flush. Here only a time-out or
        // a closed connection counts as a failure.
        if (!size && st != eIO_Timeout && st != eIO_Closed)
            return eIO_Ok;
        return st;
    }
    return s_WriteData(sock, data, size, n_written, oob);
}

EIO_Status SOCK_Write(SOCK sock, const void* data, size_t size, size_t* n_written,
                      EIO_WriteMethod how)
{
    size_t dummy;
    if (!n_written)
        n_written = &dummy;
    *n_written = 0;
    char id[128];
    if (!sock || sock->sock < 0) {
        s_InvalidSocket("SOCK::Write", sock, 70);
        return eIO_Closed;
    }
    switch (how) {
    case eIO_WritePlain:
        return s_Write_(sock, data, size, n_written, false);
    // Repeats until all is written or a write fails; on failure the count tells how much went out,
    // and the caller has to resume from there. The time-out applies to each round.
    case eIO_WritePersist: {
        EIO_Status status;
        const char* p = static_cast<const char*>(data);
        do {
            size_t n;
            status = s_Write_(sock, p + *n_written, size - *n_written, &n, false);
            *n_written += n;
        } while (status == eIO_Ok && *n_written < size);
        return status;
    }
    // One attempt without repetition, so fewer bytes may go out than were given.
    case eIO_WriteOutOfBand:
        if (sock->kind == eKindDatagram) {
            CORE_LOGF(kSockCode, 68, eSev_Error, "SOCK::Write",
                      "%s[SOCK::Write]  OOB not supported for datagrams", s_ID(sock, id));
            return eIO_NotSupported;
        }
        return s_Write_(sock, data, size, n_written, true);
    default:
        break;
    }
    CORE_LOGF(kSockCode, 69, eSev_Error, "SOCK::Write",
              "%s[SOCK::Write]  Unsupported write method #%u", s_ID(sock, id),
              static_cast<unsigned int>(how));
    return eIO_NotSupported;
}

static EIO_Status s_Shutdown(SOCK sock, EIO_Event how, const STimeout* tmo)
{
    // Stays negative for the two closing calls from s_Close_, which pass eIO_Open or eIO_Close.
    // They flush and end the TLS session but leave the connection itself to close() or to the new
    // owner.
    int sys = -1;
    char id[128];
    switch (how) {
    case eIO_Read:
        // A peer's end of output that was noted in eof is turned into a closed input side, and
        // there is nothing left to shut down then.
        if (sock->eof) {
            sock->eof = false;
            sock->r_status = eIO_Closed;
        }
        if (sock->r_status == eIO_Closed)
            return eIO_Ok;
        sock->r_status = eIO_Closed;
        sys = SHUT_RD;
        break;
    case eIO_Write:
        if (sock->w_status == eIO_Closed)
            return eIO_Ok;
        // w_status is not set yet, because pending output still has to go out and writing would be
        // refused. It is closed further down.
        sys = SHUT_WR;
        break;
    case eIO_ReadWrite:
        if (sock->eof) {
            sock->eof = false;
            sock->r_status = eIO_Closed;
        }
        if (sock->r_status == eIO_Closed && sock->w_status == eIO_Closed)
            return eIO_Ok;
        // Output is closed already, so just the input half is left for the system.
        if (sock->w_status == eIO_Closed) {
            sock->r_status = eIO_Closed;
            sys = SHUT_RD;
            break;
        }
        sys = sock->r_status == eIO_Closed ? SHUT_WR : SHUT_RDWR;
        break;
    default:   // closing
        break;
    }
    EIO_Status status = eIO_Ok;
    if (how != eIO_Read && sock->w_status != eIO_Closed) {
        EIO_Status st = s_WritePending(sock, tmo, false, false);
        // Output that could not be delivered is worth a message if the connection had been made.
        // Without one the failure is passed on just for an explicit shutdown, not for closing.
        if (st != eIO_Ok && !sock->pending && sock->w_len) {
            const char* what = how == eIO_Write ? "Shutting down for write"
                : how == eIO_ReadWrite ? "Shutting down for read/write"
                : sock->keep ? "Leaving " : "Closing";
            CORE_LOGF(kSockCode, 13, s_IsZero(tmo) ? eSev_Trace : eSev_Warning,
                      "SOCK::Shutdown",
                      "%s[SOCK::%s]  %s with output (%lu byte%s) still pending (%s)",
                      s_ID(sock, id), how == eIO_Write || how == eIO_ReadWrite
                      ? "Shutdown" : "Close", what, static_cast<unsigned long>(sock->w_len),
                      sock->w_len == 1 ? "" : "s", IO_StatusStr(st));
            status = st;
        } else if (st != eIO_Ok && (how == eIO_Write || how == eIO_ReadWrite)) {
            status = st;
        }
        if (sock->session && sock->session != kSessionMarker && !sock->pending
            && s_SSL && s_SSL->Close) {
            // As in the handshake, the provider waits by the socket's time-outs, so they are
            // replaced by the one of this call and restored right after it.
            bool r_set = sock->r_tv_set, w_set = sock->w_tv_set;
            STimeout r_tv = sock->r_tv, w_tv = sock->w_tv;
            s_SetTmo(sock, eIO_Read, tmo);
            s_SetTmo(sock, eIO_Write, tmo);
            int error = 0;
            // Ends the TLS session while the connection can still carry the message, which is why
            // this stands before shutdown() below.
            EIO_Status bye = s_SSL->Close(sock->session, sys < 0 ? SHUT_RDWR : sys, &error);
            sock->r_tv_set = r_set;
            sock->w_tv_set = w_set;
            sock->r_tv = r_tv;
            sock->w_tv = w_tv;
            if (bye != eIO_Ok) {
                CORE_LOGF(kSockCode, 127, eSev_Trace, "SOCK::Shutdown",
                          "%s[SOCK::%s]  Failed SSL bye", s_ID(sock, id),
                          sys < 0 ? "Close" : "Shutdown");
                status = bye;
            }
        }
    }
    if (how == eIO_Write || how == eIO_ReadWrite)
        sock->w_status = eIO_Closed;
    if (how == eIO_ReadWrite)
        sock->r_status = eIO_Closed;
    // For closing, both directions are now done and no system call follows.
    if (sys < 0) {
        sock->r_status = sock->w_status = eIO_Closed;
        return status;
    }
    if (!sock->path[0] && s_Initialized > 0 && shutdown(sock->sock, sys) != 0) {
        CORE_LOGF_ERRNO(kSockCode, 16, eSev_Trace, "SOCK::Shutdown", errno, nullptr,
                        "%s[SOCK::Shutdown]  Failed shutdown(%s)", s_ID(sock, id),
                        sys == SHUT_RD ? "R" : sys == SHUT_WR ? "W" : "RW");
        status = eIO_Unknown;
    }
    return status;
}

EIO_Status SOCK_Shutdown(SOCK sock, EIO_Event dir)
{
    char id[128];
    if (!sock || sock->sock < 0) {
        s_InvalidSocket("SOCK::Shutdown", sock, 54);
        return eIO_Closed;
    }
    if (sock->kind == eKindDatagram) {
        CORE_LOGF(kSockCode, 55, eSev_Error, "SOCK::Shutdown",
                  "%s[SOCK::Shutdown]  Datagram socket", s_ID(sock, id));
        return eIO_InvalidArg;
    }
    if (dir != eIO_Read && dir != eIO_Write && dir != eIO_ReadWrite) {
        CORE_LOGF(kSockCode, 15, eSev_Error, "SOCK::Shutdown",
                  "%s[SOCK::Shutdown]  Invalid direction #%u", s_ID(sock, id),
                  static_cast<unsigned int>(dir));
        return eIO_InvalidArg;
    }
    STimeout tb;
    // Goes by the close time-out, also when just one direction is shut down.
    EIO_Status status = s_Shutdown(sock, dir, s_GetTmo(sock, eIO_Close, &tb));
    if (status != eIO_Ok)
        s_ReportIO(sock, eIO_Close, status, nullptr);
    return status;
}

EIO_Status SOCK_CloseEx(SOCK sock, int destroy)
{
    if (!sock)
        return eIO_InvalidArg;
    EIO_Status status;
    // A socket closed before yields eIO_Closed, yet its record is still freed on request.
    // SOCK_Close may therefore follow SOCK_Abort.
    if (sock->sock < 0) {
        status = eIO_Closed;
    } else if (s_Initialized > 0) {
        status = s_Close_(sock, eClose);
        if (status != eIO_Ok)
            s_ReportIO(sock, eIO_Close, status, nullptr);
    } else {
        // After the API has been shut down there is no flushing and no close(); the descriptor is
        // left to the end of the process.
        sock->sock = -1;
        status = eIO_Ok;
    }
    // Without destroy the record remains usable for SOCK_Reconnect, and the caller must free it
    // later.
    if (destroy)
        s_Destroy(sock);
    return status;
}

EIO_Status SOCK_Close(SOCK sock)
{
    return SOCK_CloseEx(sock, 1);
}

EIO_Status SOCK_Abort(SOCK sock)
{
    char id[128];
    if (!sock || sock->sock < 0) {
        CORE_LOGF(kSockCode, 71, eSev_Warning, "SOCK::Abort", "%s[SOCK::Abort]  Invalid socket",
                  s_ID(sock, id));
        return eIO_Closed;
    }
    if (sock->kind == eKindDatagram) {
        CORE_LOGF(kSockCode, 72, eSev_Error, "SOCK::Abort", "%s[SOCK::Abort]  Datagram socket",
                  s_ID(sock, id));
        return eIO_InvalidArg;
    }
    // Drops queued output and the pending state first, so that nothing is sent or completed any
    // more. The record stays and has to be released with SOCK_CloseEx.
    BUF_Erase(sock->w_buf);
    sock->w_len = 0;
    sock->pending = false;
    sock->eof = false;
    return s_Close_(sock, eAbort);
}

EIO_Status SOCK_GetOSHandleEx(SOCK sock, void* handle_buf, size_t handle_size,
                              EVornOwnership ownership)
{
    char id[128];
    if (!handle_buf || handle_size != sizeof(int)) {
        CORE_LOGF(kSockCode, 73, eSev_Error, "SOCK::GetOSHandle",
                  "%s[SOCK::GetOSHandle]  Invalid handle%s %lu", s_ID(sock, id),
                  handle_buf ? " size" : "", static_cast<unsigned long>(handle_size));
        return eIO_InvalidArg;
    }
    if (!sock) {
        *static_cast<int*>(handle_buf) = -1;
        return eIO_InvalidArg;
    }
    *static_cast<int*>(handle_buf) = sock->sock;
    // The handle has been written by now: -1 for a closed socket, and the real number after the
    // API was shut down.
    if (sock->sock < 0 || s_Initialized <= 0)
        return eIO_Closed;
    if (ownership != eTakeOwnership)
        return eIO_Ok;
    // With keep set, closing flushes the output and lets go of the descriptor without closing it.
    // From then on the caller owns it, and the socket is closed for this record.
    sock->keep = true;
    return s_Close_(sock, eClose);
}

EIO_Status SOCK_GetOSHandle(SOCK sock, void* handle_buf, size_t handle_size)
{
    return SOCK_GetOSHandleEx(sock, handle_buf, handle_size, eNoOwnership);
}

EIO_Status SOCK_CloseOSHandle(const void* handle, size_t handle_size)
{
    if (!handle || handle_size != sizeof(int))
        return eIO_InvalidArg;
    int fd = *static_cast<const int*>(handle);
    if (fd < 0)
        return eIO_Closed;
    // A descriptor closed this way is reset instead of being ended in order, and unsent data is
    // discarded.
    struct linger lgr = { 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lgr, sizeof(lgr));
    int minus = -1;
    setsockopt(fd, IPPROTO_TCP, TCP_LINGER2, &minus, sizeof(minus));
    for (;;) {
        if (close(fd) == 0)
            return eIO_Ok;
        if (s_Initialized <= 0)
            return eIO_Ok;
        int err = errno;
        if (err == EINTR)
            continue;
        // The connection was gone before; the descriptor is released nonetheless.
        if (err == ENETRESET || err == ECONNABORTED || err == ECONNRESET || err == ENOTCONN)
            return eIO_Closed;
        return err == ETIMEDOUT ? eIO_Timeout : eIO_Unknown;
    }
}

EIO_Status SOCK_Status(SOCK sock, EIO_Event direction)
{
    if (!sock || direction > eIO_Write)
        return eIO_InvalidArg;
    if (sock->sock < 0)
        return eIO_Closed;
    // An unfinished connection answers eIO_Timeout for every direction, which means "not yet" and
    // not failure. No system call is made here.
    if (sock->pending)
        return eIO_Timeout;
    switch (direction) {
    case eIO_Open:
        return eIO_Ok;
    case eIO_Read:
        return sock->kind == eKindStream && sock->eof ? eIO_Closed : sock->r_status;
    default:
        return sock->w_status;
    }
}

EIO_Status SOCK_Wait(SOCK sock, EIO_Event event, const STimeout* timeout)
{
    char id[128];
    if (!sock || sock->sock < 0) {
        s_InvalidSocket("SOCK::Wait", sock, 56);
        return eIO_Closed;
    }
    bool dgram = sock->kind == eKindDatagram;
    // The event really waited for. It may be narrowed below when one direction is closed, while
    // reports still name the event asked for.
    EIO_Event wait = event;
    switch (event) {
    case eIO_Open: {
        if (dgram)
            return eIO_Ok;
        // With nothing pending the two directions decide: both fine is open, both closed is
        // closed, and a mixture is neither.
        if (!sock->pending) {
            if (sock->r_status == eIO_Ok && sock->w_status == eIO_Ok)
                return eIO_Ok;
            if (sock->r_status == eIO_Closed && sock->w_status == eIO_Closed)
                return eIO_Closed;
            return eIO_Unknown;
        }
        const char* what;
        int error;
        EIO_Status st = s_IsConnected_(sock, timeout, &what, &error, false);
        if (st != eIO_Ok && st != eIO_Timeout)
            s_ReportIO(sock, eIO_Open, st, nullptr);
        return st;
    }
    case eIO_Read:
        // Buffered input can be read without waiting, even if the connection has ended since.
        if (BUF_Size(sock->r_buf))
            return eIO_Ok;
        // Reading is confined to the current message, so an empty buffer means its end. Waiting
        // for the next message is the task of DSOCK_WaitMsg.
        if (dgram)
            return eIO_Closed;
        if (sock->r_status == eIO_Closed) {
            CORE_LOGF(kSockCode, 57, eSev_Warning, "SOCK::Wait",
                      "%s[SOCK::Wait(R)]  Socket already %s", s_ID(sock, id),
                      sock->eof ? "closed" : "shut down");
            return eIO_Closed;
        }
        if (sock->eof)
            return eIO_Closed;
        break;
    case eIO_Write:
        if (dgram)
            return eIO_Ok;
        if (sock->w_status == eIO_Closed) {
            CORE_LOGF(kSockCode, 58, eSev_Warning, "SOCK::Wait",
                      "%s[SOCK::Wait(W)]  Socket already shut down", s_ID(sock, id));
            return eIO_Closed;
        }
        break;
    case eIO_ReadWrite:
        if (dgram || BUF_Size(sock->r_buf))
            return eIO_Ok;
        // With one direction closed the wait goes on for the other alone. Otherwise the closed one
        // would be reported as ready at once, again and again.
        if (sock->r_status == eIO_Closed) {
            if (sock->w_status == eIO_Closed) {
                CORE_LOGF(kSockCode, 59, eSev_Warning, "SOCK::Wait",
                          "%s[SOCK::Wait(RW)]  Socket already shut down", s_ID(sock, id));
                return eIO_Closed;
            }
            CORE_LOGF(kSockCode, 60, eSev_Warning, "SOCK::Wait",
                      "%s[SOCK::Wait(RW)]  Socket already %s", s_ID(sock, id),
                      sock->eof ? "closed" : "shut down for reading");
            wait = eIO_Write;
        } else if (sock->eof) {
            if (sock->w_status == eIO_Closed)
                return eIO_Closed;
            wait = eIO_Write;
        } else if (sock->w_status == eIO_Closed) {
            CORE_LOGF(kSockCode, 61, eSev_Warning, "SOCK::Wait",
                      "%s[SOCK::Wait(RW)]  Socket already shut down for writing",
                      s_ID(sock, id));
            wait = eIO_Read;
        }
        break;
    default:
        CORE_LOGF(kSockCode, 62, eSev_Error, "SOCK::Wait", "%s[SOCK::Wait]  Invalid event #%u",
                  s_ID(sock, id), static_cast<unsigned int>(event));
        return eIO_InvalidArg;
    }
    SSOCK_Poll p = { sock, wait, static_cast<EIO_Event>(0) };
    // Waits in the way that avoids stalls, so queued output may be sent and input be taken in
    // before this returns.
    EIO_Status status = s_SelectStallsafe(1, &p, timeout, nullptr);
    if (status == eIO_Ok && p.revent == eIO_Close)
        status = eIO_Unknown;
    if (status != eIO_Ok && status != eIO_Timeout)
        s_ReportIO(sock, event, status, nullptr);
    return status;
}

static EIO_Status s_SockStripReader(void* stream, void* buf, size_t size, size_t* n_read)
{
    // Adapters that give CORE_StripToPattern a stream interface to a socket. Input read beyond the
    // pattern can go back through the second one.
    return SOCK_Read(static_cast<SOCK>(stream), buf, size, n_read, eIO_ReadPlain);
}

static EIO_Status s_SockStripPushback(void* stream, const void* buf, size_t size)
{
    return SOCK_Pushback(static_cast<SOCK>(stream), buf, size);
}

EIO_Status SOCK_StripToPattern(SOCK sock, const void* pattern, size_t pattern_size,
                               BUF* discard, size_t* n_discarded)
{
    return CORE_StripToPattern(sock, s_SockStripReader, s_SockStripPushback, pattern,
                               pattern_size, discard, n_discarded);
}

// ---------------------------------------------------------------------------
// Datagram sockets
// ---------------------------------------------------------------------------

static bool s_DgramCheck(SOCK sock, const char* op, int sub_invalid, int sub_stream,
                         EIO_Status* status)
{
    // Common entry check of the datagram functions. The two numbers are the log codes of the
    // calling function for a closed socket and for a stream, and *status is set only when the
    // check fails.
    char id[128];
    if (!sock || sock->sock < 0) {
        CORE_LOGF(kSockCode, sub_invalid, eSev_Error, op, "%s[%s]  Invalid socket",
                  s_ID(sock, id), op);
        *status = eIO_Closed;
        return false;
    }
    if (sock->kind != eKindDatagram) {
        CORE_LOGF(kSockCode, sub_stream, eSev_Error, op, "%s[%s]  Not a datagram socket",
                  s_ID(sock, id), op);
        *status = eIO_InvalidArg;
        return false;
    }
    return true;
}

/// The datagram events of the event log ("Read from ...", "Written to ...").
static void s_DgramLog(SOCK sock, EIO_Event event, const void* data, size_t size,
                       unsigned int host, unsigned short port)
{
    char id[128], addr[64];
    SOCK_HostPortToString(host, port, addr, sizeof(addr));
    bool rd = event == eIO_Read;
    // The message number is the count before this message, since callers log first and count
    // afterwards: the first one is number 0.
    CORE_LOGF_RAW(kSockCode, 109, eSev_Note, "SOCK::DoLog", size ? data : nullptr, size,
                  "%s%s%s%s, msg# %lu", s_ID(sock, id), rd ? "Read" : "Written",
                  rd ? " from " : " to ", addr,
                  static_cast<unsigned long>(rd ? sock->n_in : sock->n_out));
}

EIO_Status DSOCK_CreateEx(SOCK* sock, TSOCK_Flags flags)
{
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    unsigned int id = (++s_ID_Counter) * 1000;
    if (flags & fSOCK_Secure)
        return eIO_NotSupported;
    if (s_InitAPI() != eIO_Ok)
        return eIO_NotSupported;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || !s_SetNonblock(fd, !(flags & fSOCK_KeepOnExec))) {
        int err = errno;
        if (fd >= 0)
            close(fd);
        CORE_LOGF_ERRNO(kSockCode, 76, eSev_Error, "DSOCK::Create", err, nullptr,
                        "DSOCK#%u[?]: [DSOCK::Create]  Cannot create socket", id);
        return eIO_Unknown;
    }
    // The two flags taken out make sense for connections only.
    SOCK s = s_NewSock(nullptr, flags & ~(fSOCK_ReadOnWrite | fSOCK_KeepAlive));
    if (!s) {
        close(fd);
        return eIO_Unknown;
    }
    s->sock = fd;
    s->id = id;
    // s_NewSock has made the record a stream; the change must come before any use, as reading,
    // writing and closing all branch on it.
    s->kind = eKindDatagram;
    s->client = true;
    s->r_on_w = eOff;
    BUF_SetChunkSize(&s->w_buf, 4096);
    if (s_IsLogOn(s->log)) {
        char sid[128];
        CORE_LOGF(kSockCode, 112, eSev_Note, "SOCK::DoLog", "%sCreated", s_ID(s, sid));
    }
    *sock = s;
    return eIO_Ok;
}

EIO_Status DSOCK_Create(SOCK* sock)
{
    return DSOCK_CreateEx(sock, fSOCK_LogDefault);
}

EIO_Status DSOCK_Bind(SOCK sock, unsigned short port)
{
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::Bind", 79, 78, &status))
        return status;
    char id[128];
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    sin.sin_port = htons(port);
    if (bind(sock->sock, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) {
        int err = errno;
        CORE_LOGF_ERRNO(kSockCode, 80, err == EADDRINUSE ? eSev_Trace : eSev_Error,
                        "DSOCK::Bind", err, nullptr, "%s[DSOCK::Bind]  Failed bind(:%hu)",
                        s_ID(sock, id), port);
        // A port in use is an expected outcome, say in a search for a free one. It gets a status
        // of its own and just a trace message.
        return err == EADDRINUSE ? eIO_Closed : eIO_Unknown;
    }
    // For port 0 the system has picked one, which must be asked for so that myport shows the real
    // number.
    if (!port) {
        socklen_t len = sizeof(sin);
        if (getsockname(sock->sock, reinterpret_cast<sockaddr*>(&sin), &len) != 0
            || !(port = ntohs(sin.sin_port))) {
            CORE_LOGF_ERRNO(kSockCode, 114, eSev_Error, "DSOCK::Bind", errno, nullptr,
                            "%s[DSOCK::Bind]  Cannot obtain free socket port", s_ID(sock, id));
            return eIO_Closed;
        }
    }
    sock->myport = port;
    if (s_IsLogOn(sock->log))
        CORE_LOGF(kSockCode, 112, eSev_Note, "SOCK::DoLog", "%sBound @(:%hu)", s_ID(sock, id),
                  port);
    return eIO_Ok;
}

EIO_Status DSOCK_Connect(SOCK sock, const char* host, unsigned short port)
{
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::Connect", 82, 81, &status))
        return status;
    char id[128];
    // Both messages at hand belong to the old association and are dropped, even if the call fails
    // later on.
    BUF_Erase(sock->r_buf);
    BUF_Erase(sock->w_buf);
    sock->eof = false;
    sock->w_len = 0;
    sock->id++;
    unsigned int addr = 0;
    if (host && *host) {
        if (!(addr = s_gethostbyname(host, sock->log))) {
            CORE_LOGF(kSockCode, 83, eSev_Error, "DSOCK::Connect",
                      "%s[DSOCK::Connect]  Failed SOCK_gethostbyname(\"%.*s\")", s_ID(sock, id),
                      64, host);
            return eIO_Unknown;
        }
    }
    // True if exactly one of the two is given. Both together set a peer, and neither removes it.
    if ((addr != 0) != (port != 0)) {
        char what[80];
        if (addr)
            std::snprintf(what, sizeof(what), "%.64s", host);
        else
            std::snprintf(what, sizeof(what), ":%hu", port);
        CORE_LOGF(kSockCode, 84, eSev_Error, "DSOCK::Connect",
                  "%s[DSOCK::Connect]  Address \"%s\" incomplete, missing %s", s_ID(sock, id),
                  what, addr ? "port" : "host");
        return eIO_InvalidArg;
    }
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    if (addr) {
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = addr;
        sin.sin_port = htons(port);
    } else {
        // Connecting a datagram socket to AF_UNSPEC dissolves its association.
        sin.sin_family = AF_UNSPEC;
    }
    if (connect(sock->sock, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) {
        char hp[64] = "";
        if (addr)
            SOCK_HostPortToString(addr, port, hp, sizeof(hp));
        CORE_LOGF_ERRNO(kSockCode, 85, eSev_Error, "DSOCK::Connect", errno, nullptr,
                        "%s[DSOCK::Connect]  Failed %sconnect%s%s%s", s_ID(sock, id),
                        addr ? "" : "to dis", addr ? "(" : "", hp, addr ? ")" : "");
        return eIO_Unknown;
    }
    // The pair becomes the default destination in DSOCK_SendMsg, or 0 and 0 for none.
    sock->host = addr;
    sock->port = port;
    if (s_IsLogOn(sock->log)) {
        char hp[64];
        SOCK_HostPortToString(addr, port, hp, sizeof(hp));
        CORE_LOGF(kSockCode, 112, eSev_Note, "SOCK::DoLog", "%s%s%s", s_ID(sock, id),
                  addr ? "Associated with " : "Disassociated", addr ? hp : "");
    }
    return eIO_Ok;
}

EIO_Status DSOCK_WaitMsg(SOCK sock, const STimeout* timeout)
{
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::WaitMsg", 96, 95, &status))
        return status;
    SSOCK_Poll p = { sock, eIO_Read, static_cast<EIO_Event>(0) };
    // Looks at the socket alone, not at what is left of the last message in r_buf, and touches no
    // queued output.
    status = s_Select(1, &p, timeout, true);
    if (status != eIO_Ok)
        return status;
    if (p.revent == eIO_Close)
        return eIO_Unknown;
    return p.revent & eIO_Read ? eIO_Ok : eIO_Timeout;
}

EIO_Status DSOCK_RecvMsg(SOCK sock, void* buf, size_t bufsize, size_t msgsize,
                         size_t* msglen, unsigned int* sender_addr,
                         unsigned short* sender_port)
{
    if (msglen) *msglen = 0;
    if (sender_addr) *sender_addr = 0;
    if (sender_port) *sender_port = 0;
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::RecvMsg", 93, 92, &status))
        return status;
    char id[128];
    // What was not read of the previous message is given up, so that parts of two messages cannot
    // mix.
    BUF_Erase(sock->r_buf);
    sock->r_len = 0;
    static const size_t kMax = 65535, kLocal = 1536;
    // 0 or a very large msgsize means the full 65535 bytes. A smaller value saves memory, but a
    // longer message loses its tail in recvfrom().
    size_t want = !msgsize || msgsize > kMax - 1 ? kMax : msgsize;
    char local[kLocal];
    char* area;
    char* heap = nullptr;
    // Receives directly into the caller's buffer if any message allowed by want fits; otherwise
    // through the stack for small messages or the heap for larger ones.
    if (buf && bufsize >= want && (want < kMax || bufsize > kMax - 1)) {
        area = static_cast<char*>(buf);
    } else if (want <= kLocal) {
        area = local;
    } else if (!(area = heap = static_cast<char*>(std::malloc(want)))) {
        sock->r_status = eIO_Unknown;
        return eIO_Unknown;
    }
    struct sockaddr_in sin;
    ssize_t x;
    for (;;) {
        socklen_t len = sizeof(sin);
        x = recvfrom(sock->sock, area, want, 0, reinterpret_cast<sockaddr*>(&sin), &len);
        if (x >= 0)
            break;
        int err = errno;
        // Waits by the socket's read time-out and returns here for another try.
        if (s_Retry(sock, eIO_Read, err, &status, true))
            continue;
        if (status == eIO_Ok) {
            CORE_LOGF_ERRNO(kSockCode, 94, eSev_Trace, "DSOCK::RecvMsg", err, nullptr,
                            "%s[DSOCK::RecvMsg]  Failed recvfrom()", s_ID(sock, id));
            status = sock->r_status = eIO_Unknown;
        }
        std::free(heap);
        s_ReportIO(sock, eIO_Read, status, nullptr);
        return status;
    }
    size_t n = static_cast<size_t>(x);
    sock->r_status = eIO_Ok;
    sock->r_len = n;
    if (msglen) *msglen = n;
    if (sender_addr) *sender_addr = sin.sin_addr.s_addr;
    if (sender_port) *sender_port = ntohs(sin.sin_port);
    // The caller gets the front of the message and the rest goes to r_buf for SOCK_Read: with a
    // buffer of 100 and a message of 300 bytes, 100 are copied and 200 kept. Without a buffer the
    // whole message is kept.
    size_t fit = buf ? (n < bufsize ? n : bufsize) : 0;
    if (area != buf && fit)
        std::memcpy(buf, area, fit);
    status = eIO_Ok;
    if (n > fit && !BUF_Write(&sock->r_buf, area + fit, n - fit)) {
        CORE_LOGF(kSockCode, 20, eSev_Error, "DSOCK::RecvMsg",
                  "%s[DSOCK::RecvMsg]  Message truncated: %lu/%u", s_ID(sock, id),
                  static_cast<unsigned long>(bufsize), static_cast<unsigned int>(n));
        status = eIO_Unknown;
    }
    if (s_IsLogOn(sock->log))
        s_DgramLog(sock, eIO_Read, area, n, sin.sin_addr.s_addr, ntohs(sin.sin_port));
    sock->n_in++;
    sock->n_read += n;
    std::free(heap);
    return status;
}

EIO_Status DSOCK_SendMsg(SOCK sock, const char* host, unsigned short port, const void* data,
                         size_t datalen)
{
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::SendMsg", 87, 86, &status))
        return status;
    char id[128];
    // Adds the data to what SOCK_Write has collected for this message. With no data the collected
    // part is sent as it is, possibly as an empty message.
    if (datalen) {
        size_t n;
        status = s_Write_(sock, data, datalen, &n, false);
        if (status != eIO_Ok) {
            CORE_LOGF(kSockCode, 154, eSev_Error, "DSOCK::SendMsg",
                      "%s[DSOCK::SendMsg]  Failed to finalize message (%lu byte%s)",
                      s_ID(sock, id), static_cast<unsigned long>(datalen),
                      datalen == 1 ? "" : "s");
            return status;
        }
    } else {
        sock->w_len = 0;
    }
    // Set before the sending is tried and kept if it fails. The buffer is not emptied on failure,
    // so a further call without data sends the same message again, while one with data starts
    // afresh.
    sock->eof = true;           // the next write starts a new message
    // Host and port each fall back to the associated peer separately, so a caller may override
    // just one of them.
    unsigned int addr = sock->host;
    if (!port)
        port = sock->port;
    if (host && *host) {
        if (!(addr = s_gethostbyname(host, sock->log))) {
            CORE_LOGF(kSockCode, 88, eSev_Error, "DSOCK::SendMsg",
                      "%s[DSOCK::SendMsg]  Failed SOCK_gethostbyname(\"%.*s\")", s_ID(sock, id),
                      64, host);
            return eIO_Unknown;
        }
    }
    if (!addr || !port) {
        char hp[64];
        SOCK_HostPortToString(addr, port, hp, sizeof(hp));
        CORE_LOGF(kSockCode, 89, eSev_Error, "DSOCK::SendMsg",
                  "%s[DSOCK::SendMsg]  Address \"%s\" incomplete, missing %s", s_ID(sock, id),
                  hp, !addr && !port ? "host:port" : !addr ? "host" : "port");
        return eIO_Unknown;
    }
    size_t size = BUF_Size(sock->w_buf);
    char local[1536];
    // The message has to be in one piece for a single sendto(); up to 1536 bytes need no
    // allocation.
    char* heap = size > sizeof(local) ? static_cast<char*>(std::malloc(size)) : nullptr;
    char* msg = size > sizeof(local) ? heap : local;
    if (!msg)
        return eIO_Unknown;
    BUF_Peek(sock->w_buf, msg, size);
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = addr;
    sin.sin_port = htons(port);
    // Matters for the log texts only: the destination is named if it is not the associated one.
    bool explicit_dest = (host && *host) || port != sock->port;
    char dest[64] = "";
    if (explicit_dest)
        SOCK_HostPortToString(addr, port, dest, sizeof(dest));
    ssize_t x;
    for (;;) {
        x = sendto(sock->sock, msg, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sin),
                   sizeof(sin));
        if (x >= 0)
            break;
        int err = errno;
        if (s_Retry(sock, eIO_Write, err, &status, true))
            continue;
        if (status == eIO_Ok) {
            CORE_LOGF_ERRNO(kSockCode, 91, eSev_Trace, "DSOCK::SendMsg", err, nullptr,
                            "%s[DSOCK::SendMsg]  Failed sendto(%s)", s_ID(sock, id), dest);
            status = sock->w_status = eIO_Unknown;
        }
        std::free(heap);
        s_ReportIO(sock, eIO_Write, status, nullptr);
        return status;
    }
    size_t n = static_cast<size_t>(x);
    if (s_IsLogOn(sock->log))
        s_DgramLog(sock, eIO_Write, msg, n, addr, port);
    std::free(heap);
    sock->n_written += n;
    sock->n_out++;
    sock->w_len = n;
    // A datagram goes out whole or not properly at all, so a short count is a failure, and the
    // rest is not sent separately.
    if (n == size) {
        sock->w_status = eIO_Ok;
        BUF_Erase(sock->w_buf);
        return eIO_Ok;
    }
    sock->w_status = eIO_Closed;
    CORE_LOGF(kSockCode, 90, eSev_Error, "DSOCK::SendMsg",
              "%s[DSOCK::SendMsg]  Partial datagram sent (%lu out of %lu)%s%s", s_ID(sock, id),
              static_cast<unsigned long>(n), static_cast<unsigned long>(size),
              *dest ? " to " : "", dest);
    return eIO_Closed;
}

EIO_Status DSOCK_WipeMsg(SOCK sock, EIO_Event direction)
{
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::WipeMsg", 98, 97, &status))
        return status;
    switch (direction) {
    case eIO_Read:
        // Also resets the status, which an exhausted message has left at eIO_Closed.
        BUF_Erase(sock->r_buf);
        sock->r_len = 0;
        sock->r_status = eIO_Ok;
        return eIO_Ok;
    case eIO_Write:
        BUF_Erase(sock->w_buf);
        sock->w_len = 0;
        // The buffer is empty now, so the next write has nothing old to discard.
        sock->eof = false;
        sock->w_status = eIO_Ok;
        return eIO_Ok;
    default: {
        char id[128];
        CORE_LOGF(kSockCode, 99, eSev_Error, "DSOCK::WipeMsg",
                  "%s[DSOCK::WipeMsg]  Invalid direction #%u", s_ID(sock, id),
                  static_cast<unsigned int>(direction));
        return eIO_InvalidArg;
    }
    }
}

EIO_Status DSOCK_SetBroadcast(SOCK sock, int on_off)
{
    EIO_Status status;
    if (!s_DgramCheck(sock, "DSOCK::SetBroadcast", 101, 100, &status))
        return status;
    int v = on_off ? 1 : 0;
    if (setsockopt(sock->sock, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) != 0) {
        char id[128];
        CORE_LOGF_ERRNO(kSockCode, 102, eSev_Error, "DSOCK::SetBroadcast", errno, nullptr,
                        "%s[DSOCK::SetBroadcast]  Failed setsockopt(%sBROADCAST)",
                        s_ID(sock, id), on_off ? "" : "NO");
        return eIO_Unknown;
    }
    return eIO_Ok;
}

uint64_t DSOCK_GetMessageCount(SOCK sock, EIO_Event direction)
{
    if (!sock || sock->kind != eKindDatagram)
        return 0;
    // Uses the fields that hold message counts on datagram sockets; on streams they are byte
    // totals, hence the check of the kind.
    return direction == eIO_Read ? sock->n_in : direction == eIO_Write ? sock->n_out : 0;
}

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

static bool s_Usable(SOCK sock)
{
    return sock && sock->sock >= 0;
}

void SOCK_GetPeerAddress(SOCK sock, unsigned int* host, unsigned short* port,
                         ENH_ByteOrder order)
{
    if (!sock) {
        if (host) *host = 0;
        if (port) *port = 0;
        return;
    }
    // The record keeps the host in network order and the port in host order, so each request
    // converts exactly one of the two.
    if (host)
        *host = order == eNH_HostByteOrder ? ntohl(sock->host) : sock->host;
    if (port)
        *port = order == eNH_HostByteOrder ? sock->port : htons(sock->port);
}

unsigned short SOCK_GetRemotePort(SOCK sock, ENH_ByteOrder order)
{
    unsigned short port;
    SOCK_GetPeerAddress(sock, nullptr, &port, order);
    return port;
}

unsigned short SOCK_GetLocalPortEx(SOCK sock, int trueport, ENH_ByteOrder order)
{
    if (!s_Usable(sock) || sock->path[0])
        return 0;
    unsigned short port = sock->myport;
    // trueport asks the system each time and leaves the cached value alone. Without it the cached
    // port is returned and looked up once if unknown.
    if (trueport || !port) {
        struct sockaddr_in sin;
        socklen_t len = sizeof(sin);
        port = getsockname(sock->sock, reinterpret_cast<sockaddr*>(&sin), &len) == 0
            ? ntohs(sin.sin_port) : 0;
        if (!trueport)
            sock->myport = port;
    }
    return order == eNH_HostByteOrder ? port : htons(port);
}

unsigned short SOCK_GetLocalPort(SOCK sock, ENH_ByteOrder order)
{
    return SOCK_GetLocalPortEx(sock, 0, order);
}

char* SOCK_GetPeerAddressStringEx(SOCK sock, char* buf, size_t size,
                                  ESOCK_AddressFormat format)
{
    if (!buf || !size)
        return nullptr;
    if (!sock) {
        *buf = '\0';
        return nullptr;
    }
    char tmp[256];
    switch (format) {
    case eSAF_Full:
        if (sock->path[0])
            strncpy0(tmp, sock->path, sizeof(tmp) - 1);
        else
            SOCK_HostPortToString(sock->host, sock->port, tmp, sizeof(tmp));
        break;
    case eSAF_Port:
        // A UNIX peer has neither port nor IP address, so these two formats give an empty string,
        // which is a success.
        if (sock->path[0])
            tmp[0] = '\0';
        else
            std::sprintf(tmp, "%hu", sock->port);
        break;
    case eSAF_IP:
        if (sock->path[0])
            tmp[0] = '\0';
        else
            SOCK_ntoa(sock->host, tmp, sizeof(tmp));
        break;
    default:
        return nullptr;
    }
    size_t n = std::strlen(tmp);
    // Null for a result that does not fit; a shortened address would be misleading.
    if (n >= size)
        return nullptr;
    std::memcpy(buf, tmp, n + 1);
    return buf;
}

char* SOCK_GetPeerAddressString(SOCK sock, char* buf, size_t size)
{
    return SOCK_GetPeerAddressStringEx(sock, buf, size, eSAF_Full);
}

int SOCK_IsDatagram(SOCK sock)   { return s_Usable(sock) && sock->kind == eKindDatagram; }
int SOCK_IsClientSide(SOCK sock) { return s_Usable(sock) && sock->client; }
int SOCK_IsServerSide(SOCK sock) { return s_Usable(sock) && !sock->client; }
int SOCK_IsUNIX(SOCK sock)       { return s_Usable(sock) && sock->path[0]; }
// True for the marker as well, so the answer does not depend on how far the session has come.
int SOCK_IsSecure(SOCK sock)     { return s_Usable(sock) && sock->session; }

uint64_t SOCK_GetPosition(SOCK sock, EIO_Event direction)
{
    if (!s_Usable(sock))
        return 0;
    bool dgram = sock->kind == eKindDatagram;
    // Position as seen by the caller: bytes received less those still buffered. With 1000 received
    // and 200 in r_buf the position is 800. For datagrams it is the place within the current
    // message.
    if (direction == eIO_Read)
        return (dgram ? sock->r_len : sock->n_read) - BUF_Size(sock->r_buf);
    // Counts queued bytes as written already, since from the user's point of view they have been
    // handed over.
    if (direction == eIO_Write)
        return dgram ? BUF_Size(sock->w_buf) : sock->n_written + sock->w_len;
    return 0;
}

uint64_t SOCK_GetCount(SOCK sock, EIO_Event direction)
{
    if (!s_Usable(sock))
        return 0;
    bool dgram = sock->kind == eKindDatagram;
    // Bytes of the present connection, or the size of the last message for datagram sockets.
    return direction == eIO_Read ? (dgram ? sock->r_len : sock->n_read)
        : direction == eIO_Write ? (dgram ? sock->w_len : sock->n_written) : 0;
}

uint64_t SOCK_GetTotalCount(SOCK sock, EIO_Event direction)
{
    if (!s_Usable(sock))
        return 0;
    bool dgram = sock->kind == eKindDatagram;
    // On streams n_in and n_out grow in s_Close_, when a connection ends. On datagram sockets
    // those two count messages, and the byte totals are in n_read and n_written.
    return direction == eIO_Read ? (dgram ? sock->n_read : sock->n_in)
        : direction == eIO_Write ? (dgram ? sock->n_written : sock->n_out) : 0;
}

ESwitch SOCK_SetReadOnWrite(SOCK sock, ESwitch on_off)
{
    // Has no meaning for datagrams, whose switch stays off as set at creation.
    if (sock->kind == eKindDatagram)
        return eDefault;
    ESwitch old = sock->r_on_w;
    sock->r_on_w = on_off;
    return old;
}

ESwitch SOCK_SetInterruptOnSignal(SOCK sock, ESwitch on_off)
{
    ESwitch old = sock->i_on_sig;
    sock->i_on_sig = on_off;
    return old;
}

ESwitch SOCK_SetDataLogging(SOCK sock, ESwitch on_off)
{
    ESwitch old = sock->log;
    sock->log = on_off;
    return old;
}

void SOCK_SetReuseAddress(SOCK sock, int on_off)
{
    if (!s_Usable(sock))
        return;
    int v = on_off ? 1 : 0;
    if (setsockopt(sock->sock, SOL_SOCKET, SO_REUSEADDR, &v, sizeof(v)) != 0) {
        char id[128];
        CORE_LOGF_ERRNO(kSockCode, 74, eSev_Warning, "SOCK::SetReuseAddress", errno, nullptr,
                        "%s[SOCK::SetReuseAddress]  Failed setsockopt(%sREUSEADDR)",
                        s_ID(sock, id), on_off ? "" : "NO");
    }
}

static void s_SetTcpOption(SOCK sock, int on_off, int option, const char* op,
                           const char* name, int sub_invalid, int sub_dgram, int sub_fail)
{
    // Shared by the TCP switches below. The three numbers are the caller's log codes for a closed
    // socket, a datagram socket and a failed system call; no status is returned, so the log is the
    // only sign of failure.
    char id[128];
    if (!s_Usable(sock)) {
        CORE_LOGF(kSockCode, sub_invalid, eSev_Warning, op, "%s[%s]  Invalid socket",
                  s_ID(sock, id), op);
        return;
    }
    if (sock->kind == eKindDatagram) {
        CORE_LOGF(kSockCode, sub_dgram, eSev_Error, op, "%s[%s]  Datagram socket",
                  s_ID(sock, id), op);
        return;
    }
    int v = on_off ? 1 : 0;
    if (setsockopt(sock->sock, IPPROTO_TCP, option, &v, sizeof(v)) != 0)
        CORE_LOGF_ERRNO(kSockCode, sub_fail, eSev_Warning, op, errno, nullptr,
                        "%s[%s]  Failed setsockopt(%s%s)", s_ID(sock, id), op,
                        on_off ? "" : "!", name);
}

void SOCK_SetCork(SOCK sock, int on_off)
{
    s_SetTcpOption(sock, on_off, TCP_CORK, "SOCK::SetCork", "TCP_CORK", 158, 159, 160);
}

void SOCK_DisableOSSendDelay(SOCK sock, int on_off)
{
    s_SetTcpOption(sock, on_off, TCP_NODELAY, "SOCK::DisableOSSendDelay", "TCP_NODELAY",
                   156, 157, 75);
}

// ---------------------------------------------------------------------------
// Listening sockets
// ---------------------------------------------------------------------------

static EIO_Status s_CreateListening(const char* path, unsigned short port,
                                    unsigned short backlog, LSOCK* out, TSOCK_Flags flags)
{
    // Not multiplied by 1000 as for sockets, because ids of accepted sockets are built from it.
    unsigned int id = ++s_ID_Counter;
    size_t plen = path ? std::strlen(path) : 0;
    char where[128];
    if (path)
        std::snprintf(where, sizeof(where), "%s", path);
    else if (port)
        std::snprintf(where, sizeof(where), ":%hu", port);
    else
        std::strcpy(where, ":?");
    // Checked before anything is created. A null path counts as length 0 and passes.
    if (plen >= sizeof(sockaddr_un::sun_path)) {
        CORE_LOGF(kSockCode, 144, eSev_Error, "LSOCK::Create",
                  "LSOCK#%u[?]@%s: [LSOCK::Create]  Path too long (%lu vs %lu bytes allowed)",
                  id, path, static_cast<unsigned long>(plen + 1),
                  static_cast<unsigned long>(sizeof(sockaddr_un::sun_path)));
        return eIO_InvalidArg;
    }
    if (s_InitAPI() != eIO_Ok)
        return eIO_NotSupported;
    if (flags & fSOCK_Secure) {
        s_InitSSL();
        return eIO_NotSupported;
    }
    int fd = socket(path ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || !s_SetNonblock(fd, !(flags & fSOCK_KeepOnExec))) {
        int err = errno;
        if (fd >= 0)
            close(fd);
        CORE_LOGF_ERRNO(kSockCode, 34, eSev_Error, "LSOCK::Create", err, nullptr,
                        "LSOCK#%u[?]@%s: [LSOCK::Create]  Failed socket()", id, where);
        return eIO_Unknown;
    }
    int rc;
    if (path) {
        struct sockaddr_un un;
        std::memset(&un, 0, sizeof(un));
        un.sun_family = AF_UNIX;
        std::memcpy(un.sun_path, path, plen + 1);
        // With the mask cleared the socket file gets all permission bits. The mask belongs to the
        // whole process, so it is put back right after bind().
        mode_t u = umask(0);
        rc = bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof(un));
        umask(u);
    } else {
        int on = 1;
        // Lets a restarted server bind its port while connections of the former one still linger
        // in the system.
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
            CORE_LOGF_ERRNO(kSockCode, 35, eSev_Error, "LSOCK::Create", errno, nullptr,
                            "LSOCK#%u[%u]@:%s: [LSOCK::Create]  Failed setsockopt(%s)", id,
                            static_cast<unsigned int>(fd), where + 1, "REUSEADDR");
            close(fd);
            return eIO_Unknown;
        }
        struct sockaddr_in sin;
        std::memset(&sin, 0, sizeof(sin));
        sin.sin_family = AF_INET;
        // fSOCK_BindLocal limits the listener to connections from this machine.
        sin.sin_addr.s_addr = htonl(flags & fSOCK_BindLocal ? INADDR_LOOPBACK : INADDR_ANY);
        sin.sin_port = htons(port);
        rc = bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    }
    if (rc != 0) {
        int err = errno;
        CORE_LOGF_ERRNO(kSockCode, 36, err == EADDRINUSE ? eSev_Trace : eSev_Error,
                        "LSOCK::Create", err, nullptr,
                        "LSOCK#%u[%u]@%s: [LSOCK::Create]  Failed bind()", id,
                        static_cast<unsigned int>(fd), where);
        close(fd);
        // An address in use is told apart from other failures, so that a caller can try another
        // one.
        return err == EADDRINUSE ? eIO_Closed : eIO_Unknown;
    }
    // For port 0 the system chose a free port; without asking for it nobody could tell clients
    // where to connect.
    if (!path && !port) {
        struct sockaddr_in sin;
        socklen_t len = sizeof(sin);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0
            || !(port = ntohs(sin.sin_port))) {
            CORE_LOGF_ERRNO(kSockCode, 150, eSev_Error, "LSOCK::Create", errno, nullptr,
                            "LSOCK#%u[%u]@:?: [LSOCK::Create]  Cannot obtain free socket port",
                            id, static_cast<unsigned int>(fd));
            close(fd);
            return eIO_Closed;
        }
    }
    if (listen(fd, backlog) != 0) {
        CORE_LOGF_ERRNO(kSockCode, 37, eSev_Error, "LSOCK::Create", errno, nullptr,
                        "LSOCK#%u[%u]@%s: [LSOCK::Create]  Failed listen(%hu)", id,
                        static_cast<unsigned int>(fd), where, backlog);
        close(fd);
        return eIO_Unknown;
    }
    // The record is made last, when listening has succeeded, so that every earlier failure has
    // just the descriptor to close.
    LSOCK l = static_cast<LSOCK>(std::calloc(1, sizeof(*l) + plen));
    if (!l) {
        close(fd);
        return eIO_Unknown;
    }
    l->sock = fd;
    l->id = id;
    l->kind = eKindListening;
    l->port = path ? 0 : port;
    l->log = s_FlagsLog(flags);
    l->i_on_sig = flags & fSOCK_InterruptOnSignal ? eOn : eDefault;
    l->keep = (flags & fSOCK_KeepOnClose) != 0;
    if (plen)
        std::memcpy(l->path, path, plen + 1);
    if (s_IsLogOn(l->log)) {
        char sid[128];
        CORE_LOGF(kSockCode, 115, eSev_Note, "LSOCK::Create", "%sListening", s_ID(l, sid));
    }
    *out = l;
    return eIO_Ok;
}

EIO_Status LSOCK_CreateEx(unsigned short port, unsigned short backlog, LSOCK* lsock,
                          TSOCK_Flags flags)
{
    if (!lsock)
        return eIO_InvalidArg;
    *lsock = nullptr;
    return s_CreateListening(nullptr, port, backlog, lsock, flags);
}

EIO_Status LSOCK_Create(unsigned short port, unsigned short backlog, LSOCK* lsock)
{
    return LSOCK_CreateEx(port, backlog, lsock, fSOCK_LogDefault);
}

EIO_Status LSOCK_CreateUNIX(const char* path, unsigned short backlog, LSOCK* lsock,
                            TSOCK_Flags flags)
{
    if (!lsock)
        return eIO_InvalidArg;
    *lsock = nullptr;
    if (!path || !*path)
        return eIO_InvalidArg;
    return s_CreateListening(path, 0, backlog, lsock, flags);
}

EIO_Status LSOCK_AcceptEx(LSOCK lsock, const STimeout* timeout, SOCK* sock,
                          TSOCK_Flags flags)
{
    char id[128];
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    if (!lsock || lsock->sock < 0) {
        CORE_LOGF(kSockCode, 39, eSev_Error, "LSOCK::Accept",
                  "%s[LSOCK::Accept]  Invalid socket", s_ID(lsock, id));
        return eIO_Unknown;
    }
    // Refused before waiting, so no connection is taken from the queue in vain.
    if (flags & fSOCK_Secure)
        return eIO_NotSupported;
    SSOCK_Poll p = { lsock, eIO_Read, static_cast<EIO_Event>(0) };
    // The listening descriptor is non-blocking, so the time-out is applied here and accept()
    // returns at once.
    EIO_Status status = s_Select(1, &p, timeout, true);
    if (status != eIO_Ok)
        return status;
    if (p.revent == eIO_Close)
        return eIO_Unknown;
    if (!(p.revent & eIO_Read))
        return eIO_Timeout;
    // Combines both origins in one number: listener 7 and counter value 12 give 7012000.
    unsigned int sid = lsock->id * 1000000 + (++s_ID_Counter) * 1000;
    struct sockaddr_storage ss;
    socklen_t len = sizeof(ss);
    int fd = accept(lsock->sock, reinterpret_cast<sockaddr*>(&ss), &len);
    if (fd < 0) {
        int err = errno;
        // The waiting connection has gone again, or another thread or process took it. That is as
        // good as none having come.
        if (err == EAGAIN || err == EWOULDBLOCK)
            return eIO_Timeout;
        CORE_LOGF_ERRNO(kSockCode, 40, eSev_Error, "LSOCK::Accept", err, nullptr,
                        "%s[LSOCK::Accept]  Failed accept()", s_ID(lsock, id));
        return eIO_Unknown;
    }
    lsock->n_accept++;
    if (!s_SetNonblock(fd, !(flags & fSOCK_KeepOnExec))) {
        CORE_LOGF_ERRNO(kSockCode, 41, eSev_Error, "LSOCK::Accept", errno, nullptr,
                        "SOCK#%u[%u]@%s: [LSOCK::Accept]  Cannot set socket to non-blocking"
                        " mode", sid, static_cast<unsigned int>(fd), lsock->path);
        SOCK_CloseOSHandle(&fd, sizeof(fd));
        return eIO_Unknown;
    }
    // On a UNIX listener the accepted socket takes over its path, since the client end normally
    // has no name to show.
    SOCK s = s_NewSock(lsock->path[0] ? lsock->path : nullptr, flags & ~fSOCK_Secure);
    if (!s) {
        SOCK_CloseOSHandle(&fd, sizeof(fd));
        return eIO_Unknown;
    }
    s->sock = fd;
    s->id = sid;
    if (!lsock->path[0]) {
        const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(&ss);
        s->host = sin->sin_addr.s_addr;
        s->port = ntohs(sin->sin_port);
    }
    s->myport = lsock->port;
    s->client = false;
    // An accepted connection is established by nature. With pending left at false the checks for a
    // connection in progress are skipped.
    s->connected = true;
    if (!lsock->path[0]) {
        int on = 1;
        if (s_ReuseAddress == eOn)
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (s->keepalive)
            setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
        setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof(on));
    }
    if (s_IsLogOn(s->log))
        s_DoLog(eSev_Note, s, eIO_Open, nullptr, 0, "Accepted");
    *sock = s;
    return eIO_Ok;
}

EIO_Status LSOCK_Accept(LSOCK lsock, const STimeout* timeout, SOCK* sock)
{
    return LSOCK_AcceptEx(lsock, timeout, sock, fSOCK_LogDefault);
}

static EIO_Status s_CloseListening(LSOCK l)
{
    if (s_IsLogOn(l->log)) {
        char where[128];
        if (l->path[0])
            std::snprintf(where, sizeof(where), "%s", l->path);
        else
            std::snprintf(where, sizeof(where), ":%hu", l->port);
        CORE_LOGF(kSockCode, 44, eSev_Note, "LSOCK::Close",
                  "LSOCK#%u[%u]: %s at %s (%u accept%s total)", l->id,
                  static_cast<unsigned int>(l->sock), l->keep ? "Leaving" : "Closing", where,
                  l->n_accept, l->n_accept == 1 ? "" : "s");
    }
    // The descriptor has a new owner who goes on listening, so the socket file must stay as well.
    if (l->keep) {
        l->sock = -1;
        return eIO_Ok;
    }
    EIO_Status status = eIO_Ok;
    while (close(l->sock) != 0) {
        if (errno == EINTR)
            continue;
        if (s_Initialized > 0) {
            CORE_LOGF_ERRNO(kSockCode, 45, eSev_Error, "LSOCK::Close", errno, nullptr,
                            "LSOCK#%u[%u]: [LSOCK::Close]  Failed close()", l->id,
                            static_cast<unsigned int>(l->sock));
            status = eIO_Unknown;
        }
        break;
    }
    l->sock = -1;
    // Closing does not remove the file of a UNIX socket, and a leftover would make the next bind()
    // to this path fail.
    if (l->path[0])
        unlink(l->path);
    return status;
}

EIO_Status LSOCK_Close(LSOCK lsock)
{
    if (!lsock)
        return eIO_InvalidArg;
    // The record is freed in any case, also after a failure or if the descriptor was given away
    // before.
    EIO_Status status = lsock->sock < 0 ? eIO_Closed : s_CloseListening(lsock);
    std::free(lsock);
    return status;
}

EIO_Status LSOCK_GetOSHandleEx(LSOCK lsock, void* handle_buf, size_t handle_size,
                               EVornOwnership ownership)
{
    if (!handle_buf || handle_size != sizeof(int)) {
        CORE_LOGF(kSockCode, 46, eSev_Error, "LSOCK::GetOSHandle",
                  "LSOCK#%u[%u]: [LSOCK::GetOSHandle]  Invalid handle%s %lu",
                  lsock ? lsock->id : 0u, lsock ? static_cast<unsigned int>(lsock->sock) : 0u,
                  handle_buf ? " size" : "", static_cast<unsigned long>(handle_size));
        return eIO_InvalidArg;
    }
    if (!lsock) {
        *static_cast<int*>(handle_buf) = -1;
        return eIO_InvalidArg;
    }
    *static_cast<int*>(handle_buf) = lsock->sock;
    if (lsock->sock < 0 || s_Initialized <= 0)
        return eIO_Closed;
    if (ownership != eTakeOwnership)
        return eIO_Ok;
    // Gives up the descriptor without closing it. The record remains and still has to be freed
    // with LSOCK_Close.
    lsock->keep = true;
    return s_CloseListening(lsock);
}

EIO_Status LSOCK_GetOSHandle(LSOCK lsock, void* handle_buf, size_t handle_size)
{
    return LSOCK_GetOSHandleEx(lsock, handle_buf, handle_size, eNoOwnership);
}

unsigned short LSOCK_GetPort(LSOCK lsock, ENH_ByteOrder order)
{
    if (!lsock || lsock->sock < 0)
        return 0;
    return order == eNH_HostByteOrder ? lsock->port : htons(lsock->port);
}

// ---------------------------------------------------------------------------
// Polling and triggers
// ---------------------------------------------------------------------------

EIO_Status SOCK_Poll(size_t n, SSOCK_Poll polls[], const STimeout* timeout,
                     size_t* n_ready)
{
    if (n && !polls) {
        if (n_ready)
            *n_ready = 0;
        return eIO_InvalidArg;
    }
    // Settles before the wait what the system cannot know: triggers already set, input already
    // buffered, and directions already closed. Entries marked here make the wait below return at
    // once, though the others are still checked.
    for (size_t i = 0; i < n; ++i) {
        SSOCK_Poll& p = polls[i];
        p.revent = static_cast<EIO_Event>(0);
        if (!p.pollable)
            continue;
        SPollHead* h = static_cast<SPollHead*>(p.pollable);
        if (h->kind == eKindTrigger) {
            // The flag is asked and not the pipe, because TRIGGER_IsSet may have drained the pipe
            // while the trigger is still set.
            if (static_cast<TRIGGER>(p.pollable)->isset.load())
                p.revent = p.event;
        } else if ((h->kind == eKindStream || h->kind == eKindDatagram) && h->sock >= 0) {
            SOCK s = static_cast<SOCK>(p.pollable);
            // Buffered input is reported as readable. If writing was asked for too, s_Select still
            // checks that part, without waiting.
            if ((p.event & eIO_Read) && BUF_Size(s->r_buf))
                p.revent = eIO_Read;
            else if (s->kind == eKindStream
                     && ((p.event == eIO_Read && (s->r_status == eIO_Closed || s->eof))
                         || (p.event == eIO_Write && s->w_status == eIO_Closed)))
                p.revent = eIO_Close;
        }
    }
    return s_SelectStallsafe(n, polls, timeout, n_ready);
}

EIO_Status POLLABLE_Poll(size_t n, SSOCK_Poll polls[], const STimeout* timeout,
                         size_t* n_ready)
{
    return SOCK_Poll(n, polls, timeout, n_ready);
}

POLLABLE POLLABLE_FromSOCK(SOCK sock)          { return sock; }
POLLABLE POLLABLE_FromLSOCK(LSOCK lsock)       { return lsock; }
POLLABLE POLLABLE_FromTRIGGER(TRIGGER trigger) { return trigger; }

static unsigned char s_Kind(POLLABLE p)
{
    // Expects a non-null pointer; the callers below test that first.
    return static_cast<SPollHead*>(p)->kind;
}

SOCK POLLABLE_ToSOCK(POLLABLE p)
{
    return p && (s_Kind(p) == eKindStream || s_Kind(p) == eKindDatagram)
        ? static_cast<SOCK>(p) : nullptr;
}

LSOCK POLLABLE_ToLSOCK(POLLABLE p)
{
    return p && s_Kind(p) == eKindListening ? static_cast<LSOCK>(p) : nullptr;
}

TRIGGER POLLABLE_ToTRIGGER(POLLABLE p)
{
    return p && s_Kind(p) == eKindTrigger ? static_cast<TRIGGER>(p) : nullptr;
}

EIO_Status TRIGGER_Create(TRIGGER* trigger, ESwitch log)
{
    *trigger = nullptr;
    unsigned int id = ++s_ID_Counter;
    if (s_InitAPI() != eIO_Ok)
        return eIO_NotSupported;
    int fd[2];
    // The read end makes the trigger usable with poll(), next to sockets.
    if (pipe(fd) != 0) {
        CORE_LOGF_ERRNO(kSockCode, 28, eSev_Error, "TRIGGER::Create", errno, nullptr,
                        "TRIGGER#%u[?]: [TRIGGER::Create]  Cannot create pipe", id);
        return eIO_Closed;
    }
    // Keep low descriptors free for others: move the write end up.
    int hi = fcntl(fd[1], F_DUPFD, 1024);
    if (hi >= 0) {
        close(fd[1]);
        fd[1] = hi;
    } else {
        // Not fatal: the trigger works with a low descriptor just as well.
        CORE_LOGF_ERRNO(kSockCode, 143, eSev_Warning, "TRIGGER::Create", errno, nullptr,
                        "TRIGGER#%u[?]: [TRIGGER::Create]  Failed to dup(%d) to higher fd(%d+))",
                        id, fd[1], 1024);
    }
    // Both ends must not block: the read end because TRIGGER_IsSet reads until nothing is left,
    // the write end because setting a trigger must not wait for a full pipe.
    if (!s_SetNonblock(fd[0], true) || !s_SetNonblock(fd[1], true)) {
        CORE_LOGF_ERRNO(kSockCode, 29, eSev_Error, "TRIGGER::Create", errno, nullptr,
                        "TRIGGER#%u[?]: [TRIGGER::Create]  Failed to set non-blocking mode",
                        id);
        close(fd[0]);
        close(fd[1]);
        return eIO_Closed;
    }
    TRIGGER t = new (std::nothrow) TRIGGER_tag;
    if (!t) {
        close(fd[0]);
        close(fd[1]);
        return eIO_Unknown;
    }
    t->fd = fd[0];
    t->id = id;
    t->kind = eKindTrigger;
    t->log = log;
    t->isset = 0;
    t->out = fd[1];
    if (s_IsLogOn(log))
        CORE_LOGF(kSockCode, 116, eSev_Note, "TRIGGER::Create", "TRIGGER#%u[%u, %u]: Ready",
                  id, static_cast<unsigned int>(fd[0]), static_cast<unsigned int>(fd[1]));
    *trigger = t;
    return eIO_Ok;
}

EIO_Status TRIGGER_Close(TRIGGER trigger)
{
    if (s_IsLogOn(trigger->log))
        CORE_LOGF(kSockCode, 117, eSev_Note, "TRIGGER::Close", "TRIGGER#%u[%u]: Closing",
                  trigger->id, static_cast<unsigned int>(trigger->fd));
    // Needs a trigger that no other thread is about to set or poll, since its descriptors and
    // memory are gone after this.
    close(trigger->out);
    close(trigger->fd);
    delete trigger;
    return eIO_Ok;
}

EIO_Status TRIGGER_Set(TRIGGER trigger)
{
    // The exchange lets the first of several setters write a single byte; the others find the flag
    // up and do nothing. A full pipe is no failure, as it is readable already and wakes the poller
    // all the same.
    if (trigger->isset.exchange(1) == 0) {
        if (write(trigger->out, "", 1) < 0 && errno != EAGAIN)
            return eIO_Unknown;
    }
    return eIO_Ok;
}

EIO_Status TRIGGER_IsSet(TRIGGER trigger)
{
    char scratch[8192];   // contents never used
    // Empties the pipe so that it stops waking pollers, and raises the flag for any byte found.
    // The flag stays up until TRIGGER_Reset, so a second call gives the same answer.
    for (;;) {
        ssize_t x = read(trigger->fd, scratch, sizeof(scratch));
        if (x > 0) {
            trigger->isset = 1;
            continue;
        }
        // End of file means that the write end is gone, and the trigger cannot work any more.
        if (x == 0)
            return eIO_Unknown;
        break;
    }
    return trigger->isset.load() ? eIO_Ok : eIO_Closed;
}

EIO_Status TRIGGER_Reset(TRIGGER trigger)
{
    // Drains the pipe before lowering the flag; a byte left in it would make the next poll report
    // a trigger that is not set. eIO_Closed means that it was not set, which is fine for a reset.
    EIO_Status status = TRIGGER_IsSet(trigger);
    trigger->isset = 0;
    return status == eIO_Closed ? eIO_Ok : status;
}

}  // namespace vorn
