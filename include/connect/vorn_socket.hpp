/*
 * Declares opaque handles and the calls that work on them; the work of a call is reported mostly
 * as an EIO_Status, with byte counts and new handles coming back through pointers. A stream handle
 * comes from one of the SOCK_Create calls or from accepting on a listening one, then passes
 * through timeouts, reads, writes and waits until it is closed. Datagram sockets use the same SOCK
 * type, so shared calls such as SOCK_Write and SOCK_Read serve both kinds. Stream, listening and
 * trigger handles can be turned into one generic pointer, so a single poll can wait on a mixture.
 * The calls ending in API and the SSL setup act on the whole process, not on one socket.
 */
#ifndef CONNECT___VORN_SOCKET__HPP
#define CONNECT___VORN_SOCKET__HPP

/// The socket layer of the connection core: process-wide settings, stream
/// sockets (optionally over TLS), listening sockets, triggers, waiting and
/// polling, and IPv4 host names and addresses.  A socket is used by one
/// thread at a time; the layer itself only locks its process-wide state.

#include <connect/vorn_buffer.hpp>
#include <corelib/vorn_ownership.hpp>
#include <connect/vorn_tls.hpp>

namespace vorn {

// Only the tag is declared, so callers can hold and pass the pointer but cannot create, copy or
// inspect the record. Because the tags differ, the compiler rejects an LSOCK where a TRIGGER is
// expected; that check is lost once a handle becomes a POLLABLE.
struct LSOCK_tag;
typedef LSOCK_tag* LSOCK;
struct TRIGGER_tag;
typedef TRIGGER_tag* TRIGGER;
/// Any of SOCK, LSOCK, TRIGGER (they share the record's head).
typedef void* POLLABLE;

// An unsigned integer instead of the enum itself, because combining enumerators with | gives an
// integer that C++ does not convert back to an enum without a cast.
typedef unsigned int TSOCK_Flags;
enum ESOCK_Flags {
    // The three log values are alternatives held in the low bits, not flags to combine. Logging is
    // off when flags are 0, so a caller who wants the process-wide behaviour has to pass
    // fSOCK_LogDefault explicitly.
    fSOCK_LogOff            = 0,
    fSOCK_LogOn             = 1,
    fSOCK_LogDefault        = 2,
    // From here on each value is a bit of its own and can be joined with one log value:
    // fSOCK_LogOn | fSOCK_KeepAlive | fSOCK_Secure is 0x01 | 0x08 | 0x40 = 0x49.
    fSOCK_KeepAlive         = 0x08,
    fSOCK_BindLocal         = 0x10,
    fSOCK_KeepOnExec        = 0x20,
    fSOCK_Secure            = 0x40,
    fSOCK_KeepOnClose       = 0x80,
    fSOCK_ReadOnWrite       = 0x100,
    fSOCK_InterruptOnSignal = 0x200
};

enum ESOCK_IOWaitSysAPI {
    eSOCK_IOWaitSysAPIAuto = 0,
    eSOCK_IOWaitSysAPIPoll,
    eSOCK_IOWaitSysAPISelect
};

enum ESOCK_ErrType {
    // Numbering starts at 1, so a zero-filled SSOCK_ErrInfo does not pass for a real error kind.
    eSOCK_ErrInit = 1,
    eSOCK_ErrDns,
    eSOCK_ErrIO
};

struct SSOCK_ErrInfo {
    ESOCK_ErrType type;
    SOCK          sock;
    const char*   host;
    unsigned short port;
    EIO_Event     event;
    EIO_Status    status;
};
// The hook returns nothing and gets the record as const, so it can observe a failure but has no
// result through which to alter it. One hook and one data pointer serve the process while
// different sockets may be in use by different threads, so whatever data points to must allow for
// that.
typedef void (*FSOCK_ErrHook)(const SSOCK_ErrInfo* info, void* data);

// Selects the form of returned ports and addresses. Port 80 is 0x0050; in network order a
// little-endian machine sees it as 0x5000, or 20480, so mixing the two forms gives a plausible but
// wrong number.
enum ENH_ByteOrder { eNH_HostByteOrder = 0, eNH_NetworkByteOrder };
enum ESOCK_AddressFormat { eSAF_Full = 0, eSAF_Port, eSAF_IP };

// ---------------------------------------------------------------------------
// Process-wide settings
// ---------------------------------------------------------------------------

EIO_Status SOCK_InitializeAPI(void);
EIO_Status SOCK_ShutdownAPI(void);
void       SOCK_AllowSigPipeAPI(void);
// Handles cross this interface as a void pointer and a size, which keeps the platform's own type
// out of the header. This gives the room a buffer needs for SOCK_GetOSHandle.
size_t     SOCK_OSHandleSize(void);
void       SOCK_SetErrHookAPI(FSOCK_ErrHook hook, void* data);
ESwitch    SOCK_SetReadOnWriteAPI(ESwitch on_off);
ESwitch    SOCK_SetInterruptOnSignalAPI(ESwitch on_off);
ESwitch    SOCK_SetReuseAddressAPI(ESwitch on_off);
ESwitch    SOCK_SetDataLoggingAPI(ESwitch on_off);
ESOCK_IOWaitSysAPI SOCK_SetIOWaitSysAPI(ESOCK_IOWaitSysAPI api);
const STimeout* SOCK_SetSelectInternalRestartTimeout(const STimeout* timeout);
void       SOCK_SetupSSL(FTlsSetup setup);
void       SOCK_SetupSSLInternal(FTlsSetup setup, int init);
// Unlike the two forms above, which return void, this one lets the caller learn from its status
// whether the setup worked.
EIO_Status SOCK_SetupSSLEx(FTlsSetup setup);
const char* SOCK_SSLName(void);

// ---------------------------------------------------------------------------
// Stream sockets
// ---------------------------------------------------------------------------

struct SSOCK_Init {
    // The first three members have no default initialiser, so a plain local SSOCK_Init leaves them
    // indeterminate, while host starts as null. Use empty braces or set each one before passing
    // the record on.
    const void* data;
    size_t      size;
    VORN_CRED   cred;
    /// For a secure socket made on top of a tunnel: the server's name or
    /// address, checked against its certificate (a name is also indicated).
    const char* host = nullptr;
};

EIO_Status SOCK_Create(const char* host, unsigned short port, const STimeout* timeout,
                       SOCK* sock);
EIO_Status SOCK_CreateEx(const char* host, unsigned short port, const STimeout* timeout,
                         SOCK* sock, const void* data, size_t size, TSOCK_Flags flags);
EIO_Status SOCK_CreateInternal(const char* host, unsigned short port,
                               const STimeout* timeout, SOCK* sock,
                               const SSOCK_Init* init, TSOCK_Flags flags);
EIO_Status SOCK_CreateUNIX(const char* path, const STimeout* timeout, SOCK* sock,
                           const void* data, size_t size, TSOCK_Flags flags);
// The handle is passed by value, so the caller's variable and any copies of it keep the same value
// across the reconnection.
EIO_Status SOCK_Reconnect(SOCK sock, const char* host, unsigned short port,
                          const STimeout* timeout);
EIO_Status SOCK_CreateOnTop(const void* handle, size_t handle_size, SOCK* sock);
EIO_Status SOCK_CreateOnTopEx(const void* handle, size_t handle_size, SOCK* sock,
                              const void* data, size_t size, TSOCK_Flags flags);
EIO_Status SOCK_CreateOnTopInternal(const void* handle, size_t handle_size, SOCK* sock,
                                    const SSOCK_Init* init, TSOCK_Flags flags);

EIO_Status SOCK_SetTimeout(SOCK sock, EIO_Event event, const STimeout* timeout);
const STimeout* SOCK_GetTimeout(SOCK sock, EIO_Event event);
// The status and the byte count are separate results; look at n_read as well as the status to know
// how much of buf was filled.
EIO_Status SOCK_Read(SOCK sock, void* buf, size_t size, size_t* n_read,
                     EIO_ReadMethod how);
EIO_Status SOCK_ReadLine(SOCK sock, char* line, size_t size, size_t* n_read);
EIO_Status SOCK_Pushback(SOCK sock, const void* data, size_t size);
EIO_Status SOCK_Write(SOCK sock, const void* data, size_t size, size_t* n_written,
                      EIO_WriteMethod how);
EIO_Status SOCK_Shutdown(SOCK sock, EIO_Event dir);
// The call cannot clear the caller's variable, since the handle is passed by value. Once the
// record has been destroyed, drop every copy of the handle, including those placed in a poll
// array.
EIO_Status SOCK_CloseEx(SOCK sock, int destroy);
EIO_Status SOCK_Close(SOCK sock);
EIO_Status SOCK_Abort(SOCK sock);
EIO_Status SOCK_GetOSHandleEx(SOCK sock, void* handle_buf, size_t handle_size,
                              EVornOwnership ownership);
EIO_Status SOCK_GetOSHandle(SOCK sock, void* handle_buf, size_t handle_size);
EIO_Status SOCK_CloseOSHandle(const void* handle, size_t handle_size);
EIO_Status SOCK_Status(SOCK sock, EIO_Event direction);
EIO_Status SOCK_Wait(SOCK sock, EIO_Event event, const STimeout* timeout);
EIO_Status SOCK_StripToPattern(SOCK sock, const void* pattern, size_t pattern_size,
                               BUF* discard, size_t* n_discarded);

void     SOCK_GetPeerAddress(SOCK sock, unsigned int* host, unsigned short* port,
                             ENH_ByteOrder order);
unsigned short SOCK_GetRemotePort(SOCK sock, ENH_ByteOrder order);
unsigned short SOCK_GetLocalPortEx(SOCK sock, int trueport, ENH_ByteOrder order);
unsigned short SOCK_GetLocalPort(SOCK sock, ENH_ByteOrder order);
char*    SOCK_GetPeerAddressStringEx(SOCK sock, char* buf, size_t size,
                                     ESOCK_AddressFormat format);
char*    SOCK_GetPeerAddressString(SOCK sock, char* buf, size_t size);
int      SOCK_IsDatagram(SOCK sock);
int      SOCK_IsClientSide(SOCK sock);
int      SOCK_IsServerSide(SOCK sock);
int      SOCK_IsUNIX(SOCK sock);
int      SOCK_IsSecure(SOCK sock);
// Counts are 64 bits wide, so a long-lived connection can pass 4 GiB without the value wrapping;
// storing it in a 32-bit variable would lose that.
uint64_t SOCK_GetPosition(SOCK sock, EIO_Event direction);
uint64_t SOCK_GetCount(SOCK sock, EIO_Event direction);
uint64_t SOCK_GetTotalCount(SOCK sock, EIO_Event direction);
ESwitch  SOCK_SetReadOnWrite(SOCK sock, ESwitch on_off);
ESwitch  SOCK_SetInterruptOnSignal(SOCK sock, ESwitch on_off);
ESwitch  SOCK_SetDataLogging(SOCK sock, ESwitch on_off);
void     SOCK_SetReuseAddress(SOCK sock, int on_off);
void     SOCK_SetCork(SOCK sock, int on_off);
void     SOCK_DisableOSSendDelay(SOCK sock, int on_off);

// ---------------------------------------------------------------------------
// Listening sockets
// ---------------------------------------------------------------------------

EIO_Status LSOCK_Create(unsigned short port, unsigned short backlog, LSOCK* lsock);
EIO_Status LSOCK_CreateEx(unsigned short port, unsigned short backlog, LSOCK* lsock,
                          TSOCK_Flags flags);
EIO_Status LSOCK_CreateUNIX(const char* path, unsigned short backlog, LSOCK* lsock,
                            TSOCK_Flags flags);
// The accepted connection is a separate SOCK with its own lifetime: closing it leaves the
// listening socket open, and LSOCK_Close does not stand in for closing it.
EIO_Status LSOCK_Accept(LSOCK lsock, const STimeout* timeout, SOCK* sock);
EIO_Status LSOCK_AcceptEx(LSOCK lsock, const STimeout* timeout, SOCK* sock,
                          TSOCK_Flags flags);
EIO_Status LSOCK_Close(LSOCK lsock);
EIO_Status LSOCK_GetOSHandleEx(LSOCK lsock, void* handle_buf, size_t handle_size,
                               EVornOwnership ownership);
EIO_Status LSOCK_GetOSHandle(LSOCK lsock, void* handle_buf, size_t handle_size);
unsigned short LSOCK_GetPort(LSOCK lsock, ENH_ByteOrder order);

// ---------------------------------------------------------------------------
// Datagram sockets: a message is composed with SOCK_Write and sent whole
// with DSOCK_SendMsg; the rest of a received message is read with SOCK_Read.
// ---------------------------------------------------------------------------

EIO_Status DSOCK_Create(SOCK* sock);
EIO_Status DSOCK_CreateEx(SOCK* sock, TSOCK_Flags flags);
EIO_Status DSOCK_Bind(SOCK sock, unsigned short port);
EIO_Status DSOCK_Connect(SOCK sock, const char* host, unsigned short port);
EIO_Status DSOCK_WaitMsg(SOCK sock, const STimeout* timeout);
// bufsize is the room in buf, which may be smaller than the message. With a 512-byte buffer and a
// 1200-byte message, the remaining 688 bytes are left for SOCK_Read.
EIO_Status DSOCK_RecvMsg(SOCK sock, void* buf, size_t bufsize, size_t msgsize,
                         size_t* msglen, unsigned int* sender_addr,
                         unsigned short* sender_port);
// One message must fit one datagram. Over IPv4, UDP carries at most 65535 - 20 - 8 = 65507 bytes
// of data after the IP and UDP headers.
EIO_Status DSOCK_SendMsg(SOCK sock, const char* host, unsigned short port,
                         const void* data, size_t datalen);
EIO_Status DSOCK_WipeMsg(SOCK sock, EIO_Event direction);
// The system refuses to send to a broadcast address until the socket has broadcasting enabled, so
// this comes before such a DSOCK_SendMsg.
EIO_Status DSOCK_SetBroadcast(SOCK sock, int on_off);
uint64_t   DSOCK_GetMessageCount(SOCK sock, EIO_Event direction);

// ---------------------------------------------------------------------------
// Polling and triggers
// ---------------------------------------------------------------------------

struct SSOCK_Poll {
    // As a void pointer this accepts any object pointer without a compile-time check; fill it
    // through the POLLABLE_From calls.
    POLLABLE  pollable;
    EIO_Event event;
    EIO_Event revent;
};

EIO_Status SOCK_Poll(size_t n, SSOCK_Poll polls[], const STimeout* timeout,
                     size_t* n_ready);
EIO_Status POLLABLE_Poll(size_t n, SSOCK_Poll polls[], const STimeout* timeout,
                         size_t* n_ready);
POLLABLE POLLABLE_FromSOCK(SOCK sock);
POLLABLE POLLABLE_FromLSOCK(LSOCK lsock);
POLLABLE POLLABLE_FromTRIGGER(TRIGGER trigger);
SOCK     POLLABLE_ToSOCK(POLLABLE p);
LSOCK    POLLABLE_ToLSOCK(POLLABLE p);
TRIGGER  POLLABLE_ToTRIGGER(POLLABLE p);

EIO_Status TRIGGER_Create(TRIGGER* trigger, ESwitch log);
EIO_Status TRIGGER_Close(TRIGGER trigger);
EIO_Status TRIGGER_Set(TRIGGER trigger);
// The answer is a status, not a truth value, so compare it with an EIO_Status constant instead of
// testing it directly.
EIO_Status TRIGGER_IsSet(TRIGGER trigger);
EIO_Status TRIGGER_Reset(TRIGGER trigger);

// ---------------------------------------------------------------------------
// Host names and addresses (IPv4, network byte order; 0 is "none")
// ---------------------------------------------------------------------------

int          SOCK_ntoa(unsigned int addr, char* buf, size_t size);
int          SOCK_isipEx(const char* str, int fullquad);
int          SOCK_isip(const char* str);
int          SOCK_IsLoopbackAddress(unsigned int addr);
unsigned int SOCK_GetLoopbackAddress(void);
unsigned int SOCK_HostToNetLong(unsigned int value);
unsigned short SOCK_HostToNetShort(unsigned short value);
unsigned int SOCK_htonl(unsigned int value);
unsigned short SOCK_htons(unsigned short value);
int          SOCK_gethostnameEx(char* name, size_t namesize, ESwitch log);
int          SOCK_gethostname(char* name, size_t namesize);
unsigned int SOCK_gethostbynameEx(const char* host, ESwitch log);
unsigned int SOCK_gethostbyname(const char* host);
const char*  SOCK_gethostbyaddrEx(unsigned int addr, char* name, size_t namesize,
                                  ESwitch log);
const char*  SOCK_gethostbyaddr(unsigned int addr, char* name, size_t namesize);
unsigned int SOCK_GetLocalHostAddress(ESwitch reget);
const char*  SOCK_StringToHostPortEx(const char* str, unsigned int* host,
                                     unsigned short* port, int flag);
const char*  SOCK_StringToHostPort(const char* str, unsigned int* host,
                                   unsigned short* port);
size_t       SOCK_HostPortToString(unsigned int host, unsigned short port,
                                   char* buf, size_t size);

}  // namespace vorn

#endif  // CONNECT___VORN_SOCKET__HPP
