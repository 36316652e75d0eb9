#ifndef CONNECT___VORN_UTIL__HPP
#define CONNECT___VORN_UTIL__HPP

/// Shared vocabulary of the connection core: I/O status codes, time-outs,
/// composed log lines, printable dumps, and small text, checksum and
/// process utilities.

#include <connect/vorn_core.hpp>
#include <corelib/vorn_switch.hpp>

#include <cstdarg>
#include <cstdio>

namespace vorn {

/// Result of every I/O operation of the connection library.
enum EIO_Status {
    eIO_Ok = 0,
    eIO_Timeout,
    eIO_Closed,
    eIO_Interrupt,
    eIO_InvalidArg,
    eIO_NotSupported,
    eIO_Unknown
};

/// Direction or kind of an I/O event.
enum EIO_Event {
    eIO_Open = 0,
    eIO_Read,
    eIO_Write,
    eIO_ReadWrite,
    eIO_Close
};

// The connection core's switches are the toolkit's three-valued switch, so
// code that reads both kinds of setting sees one eOff, eOn and eDefault.
typedef EVornSwitch ESwitch;

enum EIO_ReadMethod  { eIO_ReadPeek = 0, eIO_ReadPlain, eIO_ReadPersist };
enum EIO_WriteMethod { eIO_WriteNone = 0, eIO_WritePlain, eIO_WritePersist,
                       eIO_WriteOutOfBand };

/// A finite time-out; a missing one (none) means wait forever.
struct STimeoutTag {
    unsigned int sec;
    unsigned int usec;
};
typedef STimeoutTag STimeout;

/// Marker for "the connector's default time-out".
static const STimeout* const kConnDefaultTimeout =
    reinterpret_cast<const STimeout*>(~static_cast<uintptr_t>(0));

/// Milliseconds standing for an infinite wait.
static const unsigned long kInfiniteMs = ~0UL;

const char*   IO_StatusStr(EIO_Status status);
unsigned long VornTimeoutToMs(const STimeout* timeout);
STimeout*     VornMsToTimeout(STimeout* timeout, unsigned long ms);

/// printf into a new 4096-byte allocation (free() it); none when out of memory.
char* g_CORE_Sprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
char* g_CORE_VSprintf(const char* fmt, va_list args);

/// Appends "{error=N,text}" to message; *dynamic tells (in and out)
/// whether the message is allocated.
const char* VornMessagePlusError(int* dynamic, const char* message,
                                 int error, const char* descr);

typedef unsigned int TLogFmtFlags;
enum ELogFmtFlag {
    fLogFmt_Level         = 0x0001,
    fLogFmt_Module        = 0x0002,
    fLogFmt_FileLine      = 0x0004,
    fLogFmt_DateTime      = 0x0008,
    fLogFmt_Function      = 0x0010,
    fLogFmt_FullOctal     = 0x2000,
    fLogFmt_OmitNoteLevel = 0x4000,
    fLogFmt_None          = 0x8000
};

/// One log line (newly allocated, no trailing newline).
char* LOG_ComposeMessage(const SLOG_Message* mess, TLogFmtFlags flags);

void LOG_ToFILE_Ex(LOG lg, FILE* fp, ELOG_Severity cut_off,
                   ELOG_Severity fatal_err, int auto_close);
void LOG_ToFILE(LOG lg, FILE* fp, int auto_close);
void CORE_SetLOGFILE_Ex(FILE* fp, ELOG_Severity cut_off,
                        ELOG_Severity fatal_err, int auto_close);
void CORE_SetLOGFILE(FILE* fp, int auto_close);
int  CORE_SetLOGFILE_NAME_Ex(const char* logfile, ELOG_Severity cut_off,
                             ELOG_Severity fatal_err);
int  CORE_SetLOGFILE_NAME(const char* logfile);
TLogFmtFlags CORE_SetLOGFormatFlags(TLogFmtFlags flags);

/// Upper bound of the printable form's length (size 0: data is a C string).
size_t UTIL_PrintableStringSize(const char* data, size_t size);
/// Writes the printable form (no terminator); returns the end position.
char*  UTIL_PrintableString(const char* data, size_t size, char* buf,
                            int full_octal);

// ---------------------------------------------------------------------------
// Text and numbers
// ---------------------------------------------------------------------------

char*       VORN_strupr(char* s);
char*       VORN_strlwr(char* s);
char*       strncpy0(char* dst, const char* src, size_t n);
const void* VORN_memcchr(const void* s, int c, size_t n);
char*       VORN_simple_ftoa(char* s, double f, int p);
double      VORN_simple_atof(const char* s, char** t);

// ---------------------------------------------------------------------------
// Base64
// ---------------------------------------------------------------------------

void CONNECT_BASE64_Encode(const void* src_buf, size_t src_size, size_t* src_read,
                           void* dst_buf, size_t dst_size, size_t* dst_written,
                           size_t* line_len);
int  CONNECT_BASE64_Decode(const void* src_buf, size_t src_size, size_t* src_read,
                           void* dst_buf, size_t dst_size, size_t* dst_written);

enum EBase64Result {
    eBase64_Done = 0,
    eBase64_ShortBuffer,
    eBase64_BadData
};
EBase64Result CONNECT_base64url_encode(const void* src_buf, size_t src_size,
                                       void* dst_buf, size_t dst_size,
                                       size_t* output_len);
EBase64Result CONNECT_base64url_decode(const void* src_buf, size_t src_size,
                                       void* dst_buf, size_t dst_size,
                                       size_t* output_len);

// ---------------------------------------------------------------------------
// Checksums
// ---------------------------------------------------------------------------

unsigned int UTIL_CRC32_Update(unsigned int checksum, const void* ptr, size_t len);
unsigned int UTIL_Adler32_Update(unsigned int checksum, const void* ptr, size_t len);

/// A hash for HMAC: init allocates the context, finish writes and frees it.
struct SHashDescriptor {
    size_t block_len;
    size_t digest_len;
    int  (*init)(void** ctx);
    void (*update)(void* ctx, const void* data, size_t len);
    void (*fini)(void* ctx, void* digest);
};
void* UTIL_GenerateHMAC(const SHashDescriptor* hash, const void* text, size_t text_len,
                        const void* key, size_t key_len, void* digest);

// ---------------------------------------------------------------------------
// Matching, names and process information
// ---------------------------------------------------------------------------

int   UTIL_MatchesMaskEx(const char* name, const char* mask, int ignore_case);
int   UTIL_MatchesMask(const char* name, const char* mask);
/// Strips an internal-network domain suffix in place; none when there is none.
char* UTIL_VornLocalHostName(char* hostname);

const char* CORE_GetAppName(void);
/// Newly allocated id text (free()), or none.
char*       CORE_GetVornRequestID(ERequestIdKind kind);
const char* CORE_GetPlatform(void);

enum ECoreUserName {
    eUserName_Effective = 0,
    eUserName_Login,
    eUserName_Real
};
const char* CORE_GetUsernameEx(char* buf, size_t bufsize, ECoreUserName how);
const char* CORE_GetUsername(char* buf, size_t bufsize);
size_t      CORE_GetVMPageSize(void);
void        CORE_Msdelay(unsigned long ms);

}  // namespace vorn

#endif  // CONNECT___VORN_UTIL__HPP
