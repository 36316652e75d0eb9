#ifndef CONNECT___VORN_TLS__HPP
#define CONNECT___VORN_TLS__HPP

/// The contract between the socket layer and a TLS provider, and the
/// setup functions that choose a provider.

#include <connect/vorn_util.hpp>

namespace vorn {

enum ESOCK_Side {
    eSOCK_Server = 0,
    eSOCK_Client = 1
};

struct SOCK_tag;
typedef SOCK_tag* SOCK;

/// Raw I/O of the socket layer handed to the provider; with logdata set,
/// the socket also logs the raw (encrypted) bytes when its logging is on.
typedef EIO_Status (*FTlsPull)(SOCK sock, void* buf, size_t size, size_t* done,
                               int logdata);
typedef EIO_Status (*FTlsPush)(SOCK sock, const void* data, size_t size, size_t* done,
                               int logdata);

/// Credentials: the provider's kind tag and its own object.
struct STlsCred {
    uint32_t type;
    void*    data;
};
typedef STlsCred* VORN_CRED;

static const uint32_t kTlsCredMbedTls = 0xC12CC16C;
static const uint32_t kTlsCredGnuTls  = 0x484FFB94;

/// Zero-filled credentials (free() them); none when out of memory.
VORN_CRED VornCredMbedTls(void* object);
VORN_CRED VornCredGnuTls(void* object);

/// A provider: its name and operations (unused ones empty).  Create gets
/// the host the socket was asked to reach (empty for UNIX sockets): a name
/// is indicated to the server, and a name or a numeric address must match
/// the server's certificate.
struct SOCKSSL_struct {
    const char* Name;
    EIO_Status  (*Init)(FTlsPull pull, FTlsPush push);
    void*       (*Create)(ESOCK_Side side, SOCK sock, const char* host,
                          VORN_CRED cred, int* error);
    EIO_Status  (*Open)(void* session, int* error, char** desc);
    EIO_Status  (*Read)(void* session, void* buf, size_t size, size_t* done,
                        int* error);
    EIO_Status  (*Write)(void* session, const void* data, size_t size, size_t* done,
                         int* error);
    EIO_Status  (*Close)(void* session, int how, int* error);
    void        (*Delete)(void* session);
    void        (*Exit)(void);
    const char* (*Error)(void* session, int error, char* buf, size_t size);
};
typedef const SOCKSSL_struct* SOCKSSL;

typedef SOCKSSL (*FTlsSetup)(void);

/// The default setup: chooses the provider by the USESSL setting.
SOCKSSL VornSetupTls(void);
SOCKSSL VornSetupMbedTls(void);
SOCKSSL VornSetupGnuTls(void);

}  // namespace vorn

#endif  // CONNECT___VORN_TLS__HPP
