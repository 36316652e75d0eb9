#ifndef CONNECT___VORN_PRIV__HPP
#define CONNECT___VORN_PRIV__HPP

// Shared by the connection modules only.  Posting to the core log: nothing
// is composed unless a core log is installed, and the record is written
// under the core lock (read).

#include <connect/vorn_buffer.hpp>

#include <cstdlib>
#include <string>

namespace vorn {

/// Composes with printf rules (and, for error != 0 or a text, the system
/// error) and writes the record to the core log.
void CORE_Post(int code, int subcode, ELOG_Severity level, const char* func,
               const char* file, int line, int error, const char* errtext,
               const void* raw, size_t raw_size, const char* fmt, ...)
    __attribute__((format(printf, 11, 12)));

/// The stripping engine over any stream: a plain read and a pushback.
typedef EIO_Status (*FStripReader)(void* stream, void* buf, size_t size, size_t* n_read);
typedef EIO_Status (*FStripPushback)(void* stream, const void* buf, size_t size);
EIO_Status CORE_StripToPattern(void* stream, FStripReader reader, FStripPushback pushback,
                               const void* pattern, size_t pattern_size,
                               BUF* discard, size_t* n_discarded);

/// Masks the values of Authorization and Proxy-Authorization lines in
/// header text about to be logged; *state (0 at the start of the text)
/// carries a line split between pieces of one stream.
void CORE_MaskCredentials(char* data, size_t size, unsigned int* state);
/// The masked state to start a piece with when the stream's bytes before it
/// were not seen: the piece is masked up to its first line end.
static const unsigned int kMaskUnknownLine = 2;

/// Whether the text holds a control character (CR, LF, ...) or, when
/// asked, a blank: such text must not reach a request or command line.
inline bool CORE_HasControlChars(const char* text, bool blanks)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F || (blanks && *p == ' '))
            return true;
    }
    return false;
}

/// A normalised copy of `from` in *storage (none stays none): the stored
/// time-outs of the pipe classes.
inline const STimeout* CORE_StoreTimeout(const STimeout* from, STimeout* storage)
{
    if (!from)
        return nullptr;
    storage->sec  = from->sec + from->usec / 1000000;
    storage->usec = from->usec % 1000000;
    return storage;
}

/// `text` with the system error appended in the library's error form.
inline std::string CORE_TextPlusError(const std::string& text, int error)
{
    int dynamic = 0;
    const char* msg = VornMessagePlusError(&dynamic, text.c_str(), error, nullptr);
    std::string result = msg ? msg : text;
    if (dynamic)
        std::free(const_cast<char*>(msg));
    return result;
}

}  // namespace vorn

/// CORE_LOGF(code, subcode, level, func, fmt, ...)
#define CORE_LOGF(code, sub, lvl, func, ...)                                  \
    do {                                                                      \
        if (::vorn::g_CORE_Log)                                               \
            ::vorn::CORE_Post(code, sub, lvl, func, __FILE__, __LINE__, 0,    \
                              nullptr, nullptr, 0, __VA_ARGS__);              \
    } while (0)

/// The same with the system error number (and optional text) appended.
#define CORE_LOGF_ERRNO(code, sub, lvl, func, err, etext, ...)                \
    do {                                                                      \
        if (::vorn::g_CORE_Log)                                               \
            ::vorn::CORE_Post(code, sub, lvl, func, __FILE__, __LINE__, err,  \
                              etext, nullptr, 0, __VA_ARGS__);                \
    } while (0)

/// The same with raw data attached.
#define CORE_LOGF_RAW(code, sub, lvl, func, raw, rawsz, ...)                  \
    do {                                                                      \
        if (::vorn::g_CORE_Log)                                               \
            ::vorn::CORE_Post(code, sub, lvl, func, __FILE__, __LINE__, 0,    \
                              nullptr, raw, rawsz, __VA_ARGS__);              \
    } while (0)

#endif  // CONNECT___VORN_PRIV__HPP
