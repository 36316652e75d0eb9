// Status codes, time-outs, log lines and the small utilities of the
// connection core.

#include <connect/vorn_util.hpp>
#include "vorn_priv.hpp"

#include <ctype.h>
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vorn {

// ---------------------------------------------------------------------------
// Status codes and time-outs
// ---------------------------------------------------------------------------

const char* IO_StatusStr(EIO_Status status)
{
    // The status value itself is the index into this table, so the order of the strings has to
    // follow the numbering of EIO_Status.
    static const char* const kStr[] = {
        "Success", "Timeout", "Closed", "Interrupt", "Invalid argument",
        "Not supported", "Unknown"
    };
    // The unsigned conversion turns a negative status into a huge index, so one bound check covers
    // both ends and such a value yields null.
    unsigned int n = static_cast<unsigned int>(status);
    return n < sizeof(kStr) / sizeof(kStr[0]) ? kStr[n] : nullptr;
}

// A null timeout stands for an endless wait and maps to kInfiniteMs. Microseconds are rounded to
// the nearest millisecond: 2 s and 1500 us give 2000 + (1500 + 500) / 1000 = 2002, while 499 us
// alone give 0.
unsigned long VornTimeoutToMs(const STimeout* timeout)
{
    if (!timeout)
        return kInfiniteMs;
    uint32_t ms = timeout->sec * 1000u + (timeout->usec + 500u) / 1000u;
    return ms;
}

// Inverse of VornTimeoutToMs. For kInfiniteMs it returns null and leaves the caller's structure
// untouched, so callers must use the returned pointer rather than assume the structure was filled.
// 2500 ms becomes 2 s and 500000 us.
STimeout* VornMsToTimeout(STimeout* timeout, unsigned long ms)
{
    if (ms == kInfiniteMs)
        return nullptr;
    timeout->sec  = static_cast<unsigned int>(ms / 1000);
    timeout->usec = static_cast<unsigned int>((ms % 1000) * 1000);
    return timeout;
}

// ---------------------------------------------------------------------------
// Message composition
// ---------------------------------------------------------------------------

char* g_CORE_VSprintf(const char* fmt, va_list args)
{
    // The buffer has a fixed size, so text past 4095 characters is cut off; vsnprintf still
    // terminates it. The result comes from malloc and the caller must free it, or handle null when
    // allocation fails.
    static const size_t kSize = 4096;
    char* buf = static_cast<char*>(std::malloc(kSize));
    if (!buf)
        return nullptr;
    int n = std::vsnprintf(buf, kSize, fmt, args);
    // After a formatting error the buffer contents cannot be relied on, so the result becomes an
    // empty string.
    if (n < 0)
        *buf = '\0';
    return buf;
}

char* g_CORE_Sprintf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char* buf = g_CORE_VSprintf(fmt, args);
    va_end(args);
    return buf;
}

// Appends the error details to a message, as in "Open failed {error=2,No such file or directory}".
// On entry *dynamic tells whether message is a heap block that may be resized; on return it tells
// whether the result must be freed. A dynamic message is consumed by the call, so the caller must
// go on with the returned pointer alone.
const char* VornMessagePlusError(int* dynamic, const char* message,
                                 int error, const char* descr)
{
    // With neither a code nor a description there is nothing to append, so the message goes back
    // as it came, with its ownership flag unchanged.
    if (!error && (!descr || !*descr)) {
        if (!message) {
            *dynamic = 0;
            return "";
        }
        return message;
    }
    // Only positive codes are looked up with strerror. A negative code without a description is
    // shown as a bare number, for example "{error=-5}".
    if (!descr)
        descr = error > 0 ? std::strerror(error) : "";
    size_t dlen = std::strlen(descr);
    // Trailing white space and then one full stop are dropped from the description, because a
    // closing brace follows it. A description that is just "." is kept.
    while (dlen && isspace(static_cast<unsigned char>(descr[dlen - 1])))
        --dlen;
    if (dlen > 1 && descr[dlen - 1] == '.')
        --dlen;

    size_t mlen = message ? std::strlen(message) : 0;
    // The fixed part covers the separating space, "{error=", a sign and up to ten digits, the
    // comma, the closing brace and the terminator: 22 bytes at most, well within the 40 allowed.
    size_t room = mlen + dlen + (dlen == 1 ? 41 : 40);
    char* buf;
    if (message && *dynamic) {
        buf = static_cast<char*>(std::realloc(const_cast<char*>(message), room));
        // A failed realloc leaves the old block allocated, and the caller has given it up, so it
        // is freed here.
        if (!buf)
            std::free(const_cast<char*>(message));
    } else {
        buf = static_cast<char*>(std::malloc(room));
        if (buf && mlen)
            std::memcpy(buf, message, mlen);
    }
    if (!buf) {
        *dynamic = 0;
        // This is a literal, which is why *dynamic is cleared just before: freeing it would be an
        // error.
        return "Ouch! Out of memory";
    }
    char* p = buf + mlen;
    if (message)
        *p++ = ' ';
    p += std::sprintf(p, "{error=");
    if (error)
        p += std::sprintf(p, "%d%s", error, dlen ? "," : "");
    std::memcpy(p, descr, dlen);
    p += dlen;
    *p++ = '}';
    *p = '\0';
    *dynamic = 1;
    return buf;
}

// Builds one log line in two passes: the first picks the parts to show and adds up an upper bound
// of their sizes, the second writes them in the same order with no further bound checks. A change
// to an output format therefore needs a matching change in the size sums. The caller frees the
// result; null means allocation failed.
char* LOG_ComposeMessage(const SLOG_Message* mess, TLogFmtFlags flags)
{
    static const char kRawBegin[] =
        "\n#################### [BEGIN] Raw Data (%lu byte%s):\n";
    static const char kRawEnd[] = "\n#################### [END] Raw Data\n";

    // Trace messages gain level, module and file position on top of the requested flags unless
    // fLogFmt_None is set. For other severities, an empty flag set falls back to the level alone.
    if (mess->level == eSev_Trace && !(flags & fLogFmt_None))
        flags |= fLogFmt_Level | fLogFmt_Module | fLogFmt_FileLine;
    else if (!flags)
        flags = fLogFmt_Level;

    char datetime[32];
    size_t datetime_len = 0;
    if (flags & fLogFmt_DateTime) {
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        datetime_len = strftime(datetime, sizeof(datetime), "%m/%d/%y %H:%M:%S ", &tm);
    }
    const char* file = (flags & fLogFmt_FileLine) && mess->file && *mess->file
        ? mess->file : nullptr;
    const char* module = (flags & fLogFmt_Module) && mess->module && *mess->module
        ? mess->module : nullptr;
    const char* func = nullptr;
    if ((flags & fLogFmt_Function) && mess->func) {
        func = mess->func;
        // A leading "::" is removed because the formats below supply their own. With module "M",
        // the function "::Run" prints as "[M::Run] ", and without a module as "[::Run] ".
        if (func[0] == ':' && func[1] == ':')
            func += 2;
        if (!*func)
            func = nullptr;
    }
    const char* level = nullptr;
    if ((flags & fLogFmt_Level)
        && !(mess->level == eSev_Note && (flags & fLogFmt_OmitNoteLevel)))
        level = LOG_LevelStr(mess->level);
    const char* text = mess->message && *mess->message ? mess->message : nullptr;

    // The extra byte is for the terminator, which s_LOG_FileHandler later overwrites with a line
    // break.
    size_t total = datetime_len + 1;
    // The 23 bytes cover the quotes, ", line ", ": " and an int of up to 11 characters including
    // its sign.
    if (file)
        total += std::strlen(file) + 23;
    if (module || func)
        total += (module ? std::strlen(module) : 0) + (func ? std::strlen(func) : 0) + 6;
    if (level)
        total += std::strlen(level) + 2;
    if (text)
        total += std::strlen(text);
    // The 112 bytes hold both banner lines, including a byte count of up to 20 digits. A nonzero
    // raw_size requires a non-null raw_data, since UTIL_PrintableString returns null for null data
    // and that result becomes the write position.
    if (mess->raw_size)
        total += UTIL_PrintableStringSize(static_cast<const char*>(mess->raw_data),
                                          mess->raw_size) + 112;

    char* buf = static_cast<char*>(std::malloc(total));
    if (!buf)
        return nullptr;
    char* p = buf;
    if (datetime_len) {
        std::memcpy(p, datetime, datetime_len);
        p += datetime_len;
    }
    if (file)
        p += std::sprintf(p, "\"%s\", line %d: ", file, mess->line);
    if (module && func)
        p += std::sprintf(p, "[%s::%s] ", module, func);
    else if (module)
        p += std::sprintf(p, "[%s] ", module);
    else if (func)
        p += std::sprintf(p, "[::%s] ", func);
    if (level)
        p += std::sprintf(p, "%s: ", level);
    if (text) {
        size_t n = std::strlen(text);
        std::memcpy(p, text, n);
        p += n;
    }
    if (mess->raw_size) {
        p += std::sprintf(p, kRawBegin, static_cast<unsigned long>(mess->raw_size),
                          mess->raw_size == 1 ? "" : "s");
        // UTIL_PrintableString writes no terminator and returns the position after its last
        // character, so the closing banner continues from there.
        p = UTIL_PrintableString(static_cast<const char*>(mess->raw_data),
                                 mess->raw_size, p, flags & fLogFmt_FullOctal);
        std::memcpy(p, kRawEnd, sizeof(kRawEnd) - 1);
        p += sizeof(kRawEnd) - 1;
    }
    *p = '\0';
    return buf;
}

// ---------------------------------------------------------------------------
// Log to a standard I/O stream
// ---------------------------------------------------------------------------

static TLogFmtFlags s_LogFormatFlags = 0;

// Sets the format used by every handler that s_LOG_FileHandler serves, whichever log it belongs
// to. The former flags are returned so that a caller can restore them.
TLogFmtFlags CORE_SetLOGFormatFlags(TLogFmtFlags flags)
{
    TLogFmtFlags old = s_LogFormatFlags;
    s_LogFormatFlags = flags;
    return old;
}

namespace {
// Per-log state of the file handler. LOG_ToFILE_Ex allocates it with malloc and s_LOG_FileCleanup
// releases it; the stream is closed along with it only when auto_close is set.
struct SLogFileData {
    FILE*         fp;
    ELOG_Severity cut_off;
    ELOG_Severity fatal_err;
    int           auto_close;
};
}  // namespace

static void s_LOG_FileHandler(void* data, const SLOG_Message* mess)
{
    SLogFileData* d = static_cast<SLogFileData*>(data);
    // A message is dropped only if it is below both thresholds, so one that reaches fatal_err is
    // written even when cut_off is set higher.
    if (mess->level < d->cut_off && mess->level < d->fatal_err)
        return;
    if (char* line = LOG_ComposeMessage(mess, s_LogFormatFlags)) {
        size_t n = std::strlen(line);
        // The line break takes the place of the terminator, so from here on line is no longer a C
        // string and has to be written by its length, n + 1.
        line[n] = '\n';
        std::fwrite(line, 1, n + 1, d->fp);
        // Flushing after each message gets the text out of the stream buffer before a later crash
        // could lose it.
        std::fflush(d->fp);
        std::free(line);
    }
    // This check stands outside the block above, so a fatal message ends the process even if its
    // text could not be composed.
    if (mess->level >= d->fatal_err)
        std::exit(1);
}

static void s_LOG_FileCleanup(void* data)
{
    SLogFileData* d = static_cast<SLogFileData*>(data);
    if (d->auto_close)
        std::fclose(d->fp);
    else
        std::fflush(d->fp);
    std::free(d);
}

// Directs a log to a stream. A null stream leaves the log with no handler at all. With auto_close
// set, the stream belongs to the log from this call on, which is why it is closed even when the
// handler data cannot be allocated.
void LOG_ToFILE_Ex(LOG lg, FILE* fp, ELOG_Severity cut_off,
                   ELOG_Severity fatal_err, int auto_close)
{
    if (!fp) {
        LOG_Reset(lg, nullptr, nullptr, nullptr);
        return;
    }
    // Pushes out what the program has already buffered in the stream before the log starts to use
    // it.
    std::fflush(fp);
    SLogFileData* d = static_cast<SLogFileData*>(std::malloc(sizeof(*d)));
    if (!d) {
        LOG_Reset(lg, nullptr, nullptr, nullptr);
        if (auto_close)
            std::fclose(fp);
        return;
    }
    d->fp = fp;
    d->cut_off = cut_off;
    d->fatal_err = fatal_err;
    d->auto_close = auto_close;
    LOG_Reset(lg, d, s_LOG_FileHandler, s_LOG_FileCleanup);
}

void LOG_ToFILE(LOG lg, FILE* fp, int auto_close)
{
    LOG_ToFILE_Ex(lg, fp, eSev_Trace, eSev_Fatal, auto_close);
}

// Creates a new log, sets it up on the stream first and only then installs it as the core log, so
// that the core does not see it half configured.
void CORE_SetLOGFILE_Ex(FILE* fp, ELOG_Severity cut_off,
                        ELOG_Severity fatal_err, int auto_close)
{
    LOG lg = LOG_Create(nullptr, nullptr, nullptr, nullptr);
    if (!lg)
        return;
    LOG_ToFILE_Ex(lg, fp, cut_off, fatal_err, auto_close);
    CORE_SetLOG(lg);
}

void CORE_SetLOGFILE(FILE* fp, int auto_close)
{
    CORE_SetLOGFILE_Ex(fp, eSev_Trace, eSev_Fatal, auto_close);
}

int CORE_SetLOGFILE_NAME_Ex(const char* logfile, ELOG_Severity cut_off,
                            ELOG_Severity fatal_err)
{
    FILE* fp = std::fopen(logfile, "a");
    if (!fp) {
        // errno is saved at once, because the logging that follows may change it.
        int err = errno;
        // The failure is reported through the core log currently in place, which stays installed.
        CORE_LOGF_ERRNO(303, 1, eSev_Error, "CORE_SetLOGFILE_NAME_Ex", err, nullptr,
                        "Cannot open \"%s\"", logfile);
        return 0;
    }
    // Nothing else holds this stream, so auto_close is passed as 1 to let the log close it on
    // cleanup.
    CORE_SetLOGFILE_Ex(fp, cut_off, fatal_err, 1);
    return 1;
}

int CORE_SetLOGFILE_NAME(const char* logfile)
{
    return CORE_SetLOGFILE_NAME_Ex(logfile, eSev_Trace, eSev_Fatal);
}

// Masking credentials in logged header text.  The state carries a line
// across the pieces of one stream: 0 at a line start, 1 in a line of no
// interest, 2 in a credential value, 3 + 32 * tag + count while a tag is
// being matched.
static const char* const kSecretTags[] = { "authorization:", "proxy-authorization:" };

// Masks in place and keeps the length, so the data may arrive in pieces of any size, even split
// inside a tag. Use one state variable per stream, starting at 0, and pass the pieces in order;
// otherwise a tag that spans two pieces is missed.
void CORE_MaskCredentials(char* data, size_t size, unsigned int* state)
{
    unsigned int st = *state;
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        // A line feed restarts matching from whatever state the line was in.
        if (c == '\n') {
            st = 0;
            continue;
        }
        if (st == 2) {
            // Carriage return, spaces and tabs are kept, so the line structure and the word
            // lengths stay visible. The scheme word in front of the credential is masked as well.
            if (c == '\r')
                st = 1;
            else if (c != ' ' && c != '\t')
                data[i] = '*';
            continue;
        }
        if (st == 1)
            continue;
        // Unpacks the state. After "pro" it is 3 + 32 * 1 + 3 = 38, which gives tag (38 - 3) / 32
        // = 1 and count 35 % 32 = 3. The packing needs tags shorter than 32 characters; the longer
        // one has 20.
        unsigned int tag = st ? (st - 3) / 32 : 0, count = st ? (st - 3) % 32 : 0;
        char l = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (!st) {
            // The first letter alone selects the tag, so no backtracking is needed. A new tag that
            // begins with the same letter as an existing one would break this scheme.
            tag = l == 'p' ? 1 : 0;
            if (l != 'a' && l != 'p') {
                st = 1;
                continue;
            }
        } else if (l != kSecretTags[tag][count]) {
            st = 1;
            continue;
        }
        ++count;
        // Reaching the end of the tag, which includes its colon, switches to masking from the next
        // character on.
        st = kSecretTags[tag][count] ? 3 + 32 * tag + count : 2;
    }
    *state = st;
}

// Posting discipline shared by every module.
void CORE_Post(int code, int subcode, ELOG_Severity level, const char* func,
               const char* file, int line, int error, const char* errtext,
               const void* raw, size_t raw_size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char* text = g_CORE_VSprintf(fmt, args);
    va_end(args);
    // Tracks whether msg is on the heap. VornMessagePlusError may change it, for instance when
    // memory runs out and it returns a literal.
    int dynamic = text != nullptr;
    const char* msg = text;
    if (error || (errtext && *errtext))
        msg = VornMessagePlusError(&dynamic, text, error, errtext);
    SLOG_Message m;
    m.dynamic     = dynamic;
    m.message     = msg;
    m.level       = level;
    m.module      = nullptr;
    m.func        = func;
    m.file        = file;
    m.line        = line;
    m.raw_data    = raw;
    // A size without data is forced to zero, because LOG_ComposeMessage decides by raw_size alone
    // whether to dump raw data.
    m.raw_size    = raw ? raw_size : 0;
    m.err_code    = code;
    m.err_subcode = subcode;
    // The read lock spans both the test of g_CORE_Log and its use, so the two refer to the same
    // log as far as writers honour the lock.
    CORE_LOCK_READ();
    if (g_CORE_Log) {
        LOG_WriteInternal(g_CORE_Log, &m);
    } else {
        if (dynamic)
            std::free(const_cast<char*>(msg));
        if (level == eSev_Fatal)
            LOG_WriteInternal(nullptr, &m);
    }
    CORE_UNLOCK();
}

// ---------------------------------------------------------------------------
// Printable dumps
// ---------------------------------------------------------------------------

static bool s_NeedsOctal(unsigned char c)
{
    // Bytes from 128 up are escaped whatever the locale's isprint says, which keeps the dumps
    // plain ASCII.
    return c >= 128 || !isprint(c);
}

// Gives an upper bound for the output of UTIL_PrintableString, without a terminator. Octal escapes
// are counted at their full four characters although the shorter form may be written. A zero size
// means that data is a C string to be measured.
size_t UTIL_PrintableStringSize(const char* data, size_t size)
{
    if (!data)
        return 0;
    if (!size)
        size = std::strlen(data);
    size_t n = size;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        switch (c) {
        case '\a': case '\b': case '\t': case '\v': case '\f': case '\r':
        case '"': case '\'': case '\\':
            n += 1;
            break;
        case '\n':
            // A line feed grows to four characters: the escape "\n", then a backslash and a real
            // line break.
            n += 3;
            break;
        default:
            if (s_NeedsOctal(c))
                n += 3;
            break;
        }
    }
    return n;
}

// Writes the escaped text and returns the position just past it, with no terminator. The buffer
// must hold at least UTIL_PrintableStringSize bytes for the same data and size. The two functions
// have to escape the same characters, or that bound no longer holds.
char* UTIL_PrintableString(const char* data, size_t size, char* buf, int full_octal)
{
    if (!data || !buf)
        return nullptr;
    if (!size)
        size = std::strlen(data);
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        switch (c) {
        case '\a': *buf++ = '\\'; *buf++ = 'a'; continue;
        case '\b': *buf++ = '\\'; *buf++ = 'b'; continue;
        case '\t': *buf++ = '\\'; *buf++ = 't'; continue;
        case '\v': *buf++ = '\\'; *buf++ = 'v'; continue;
        case '\f': *buf++ = '\\'; *buf++ = 'f'; continue;
        case '\r': *buf++ = '\\'; *buf++ = 'r'; continue;
        case '\n':
            *buf++ = '\\'; *buf++ = 'n'; *buf++ = '\\'; *buf++ = '\n';
            continue;
        case '"': case '\'': case '\\':
            *buf++ = '\\'; *buf++ = static_cast<char>(c);
            continue;
        default:
            break;
        }
        if (!s_NeedsOctal(c)) {
            *buf++ = static_cast<char>(c);
            continue;
        }
        *buf++ = '\\';
        // An octal escape may be shortened only when no octal digit follows, or that digit would
        // be read as part of it. Byte 1 before "A" becomes "\1", but before "7" it becomes "\001".
        bool full = full_octal
            || (i + 1 < size && data[i + 1] >= '0' && data[i + 1] <= '7');
        if (full || c >= 64)
            *buf++ = static_cast<char>('0' + (c >> 6));
        if (full || c >= 8)
            *buf++ = static_cast<char>('0' + ((c >> 3) & 7));
        *buf++ = static_cast<char>('0' + (c & 7));
    }
    return buf;
}

// ---------------------------------------------------------------------------
// Text and numbers
// ---------------------------------------------------------------------------

char* VORN_strupr(char* s)
{
    // The cast to unsigned char matters here and in VORN_strlwr: passing a negative char to
    // toupper or tolower is undefined.
    for (char* p = s; *p; ++p)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return s;
}

char* VORN_strlwr(char* s)
{
    for (char* p = s; *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return s;
}

// Copies at most n characters and terminates the result, so dst needs room for n + 1 bytes. Unlike
// strncpy, it does not pad the remainder with zeros.
char* strncpy0(char* dst, const char* src, size_t n)
{
    *dst = '\0';
    return std::strncat(dst, src, n);
}

// The complement of memchr: finds the first byte that differs from c, and returns null if all n
// bytes equal it or n is zero.
const void* VORN_memcchr(const void* s, int c, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != static_cast<unsigned char>(c))
            return p + i;
    }
    return nullptr;
}

// Prints f with p decimals, p being limited to 0 through 7, and returns the position of the
// terminator so that more text can follow. The caller provides the buffer, and the whole part must
// fit in a long.
char* VORN_simple_ftoa(char* s, double f, int p)
{
    static const double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7 };
    int prec = p < 0 ? 0 : p > 7 ? 7 : p;
    double x = std::fabs(f);
    // Half a unit of the last decimal is added before truncation so that rounding can carry into
    // the whole part. For 1.999 and two decimals, 2.004 truncates to 2; the fraction is then -0.1
    // + 0.5 = 0.4, which truncates to 0 and gives "2.00".
    long whole = static_cast<long>(x + 0.5 / kPow10[prec]);
    double fr = (x - static_cast<double>(whole)) * kPow10[prec] + 0.5;
    unsigned long frac = fr > 0.0 ? static_cast<unsigned long>(fr) : 0;
    // The sign comes from f, because whole may be zero and would lose it. With no decimals,
    // "%.0lu" prints nothing for a zero fraction, so no stray digit appears.
    int n = std::sprintf(s, f < 0.0 ? "-%ld%s%.*lu" : "%ld%s%.*lu", whole,
                         p > 0 ? "." : "", p > 0 ? prec : 0, frac);
    return s + n;
}

// Reads a plain decimal number with no exponent: "1e5" gives 1 and leaves *t at "e5". If nothing
// can be read, the result is zero and *t points to the original start, before any white space.
double VORN_simple_atof(const char* s, char** t)
{
    const char* start = s;
    if (t)
        *t = const_cast<char*>(start);
    while (isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool neg = false;
    if ((*s == '+' || *s == '-')
        && (isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.')) {
        neg = *s == '-';
        ++s;
    }
    // Cleared so that a caller can recognise a whole part too large for strtoul, which sets
    // ERANGE.
    errno = 0;
    double value = 0.0;
    const char* end = start;
    bool whole_digits = false;
    if (isdigit(static_cast<unsigned char>(*s))) {
        char* e;
        unsigned long w = std::strtoul(s, &e, 10);
        value = static_cast<double>(w);
        s = end = e;
        whole_digits = true;
    }
    if (*s == '.' && isdigit(static_cast<unsigned char>(s[1]))) {
        ++s;
        // The fraction digits are gathered as one number and divided once at the end: for ".34",
        // frac is 34 and scale 100.
        double frac = 0.0, scale = 1.0;
        while (isdigit(static_cast<unsigned char>(*s))) {
            frac = frac * 10.0 + (*s - '0');
            scale *= 10.0;
            ++s;
        }
        value += frac / scale;
        // A point directly after whole digits is consumed too, so "5." is read completely, while a
        // lone "." is not a number.
        end = s;
    } else if (*s == '.' && whole_digits) {
        end = s + 1;
    }
    if (t)
        *t = const_cast<char*>(end);
    return neg ? -value : value;
}

// ---------------------------------------------------------------------------
// Base64
// ---------------------------------------------------------------------------

static const char kB64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Differs from kB64 in the last two characters only; s_B64Value relies on that and looks up just
// positions 62 and 63 in the alphabet it is given.
static const char kB64Url[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

static int s_B64Value(unsigned char c, const char* alphabet)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == static_cast<unsigned char>(alphabet[62])) return 62;
    if (c == static_cast<unsigned char>(alphabet[63])) return 63;
    return -1;
}

// Encodes as much as fits and reports the bytes taken in *src_read, so a caller can continue with
// the rest. Lines have 76 characters if line_len is null, and a length of 0 turns line breaks off.
void CONNECT_BASE64_Encode(const void* src_buf, size_t src_size, size_t* src_read,
                           void* dst_buf, size_t dst_size, size_t* dst_written,
                           size_t* line_len)
{
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    char* dst = static_cast<char*>(dst_buf);
    size_t L = line_len ? *line_len : 76;
    // Space for line breaks is set aside first. With 100 bytes and lines of 76, one byte is
    // reserved and 99 remain, which allows 24 groups: 72 source bytes become 96 characters plus
    // one line break.
    size_t usable = dst_size;
    if (L)
        usable -= dst_size / (L + 1);
    size_t take = usable / 4 * 3;
    // The limit is a multiple of three, so padding can appear only when the whole source has been
    // taken.
    if (take > src_size)
        take = src_size;
    *src_read = *dst_written = 0;
    if (!take) {
        if (dst_size)
            *dst = '\0';
        return;
    }
    size_t j = 0, col = 0;
    auto put = [&](char c) {
        // The break is written just before the first character of the next line, so the output
        // does not end with one.
        if (L && col == L) {
            dst[j++] = '\n';
            col = 0;
        }
        dst[j++] = c;
        ++col;
    };
    size_t i = 0;
    for (; i + 3 <= take; i += 3) {
        unsigned int v = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
        put(kB64[(v >> 18) & 63]);
        put(kB64[(v >> 12) & 63]);
        put(kB64[(v >> 6) & 63]);
        put(kB64[v & 63]);
    }
    // One leftover byte gives two characters and "==", two leftover bytes give three characters
    // and "=".
    if (i < take) {
        unsigned int v = src[i] << 16;
        if (i + 1 < take)
            v |= src[i + 1] << 8;
        put(kB64[(v >> 18) & 63]);
        put(kB64[(v >> 12) & 63]);
        put(i + 1 < take ? kB64[(v >> 6) & 63] : '=');
        put('=');
    }
    // The terminator is added only if there is room, and *dst_written does not count it.
    if (j < dst_size)
        dst[j] = '\0';
    *src_read = take;
    *dst_written = j;
}

// Decodes until padding, the end of the source or a shortage of output space. It returns nonzero
// only when bytes were both consumed and produced. Sources under four bytes or outputs under three
// are refused with both counts at zero.
int CONNECT_BASE64_Decode(const void* src_buf, size_t src_size, size_t* src_read,
                          void* dst_buf, size_t dst_size, size_t* dst_written)
{
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    unsigned char* dst = static_cast<unsigned char*>(dst_buf);
    *src_read = *dst_written = 0;
    if (src_size < 4 || dst_size < 3)
        return 0;
    size_t i = 0, j = 0, n = 0;
    unsigned int acc = 0;
    while (i < src_size) {
        unsigned char c = src[i];
        if (c == '=')
            break;
        ++i;
        int v = s_B64Value(c, kB64);
        // Characters outside the alphabet, line breaks included, are skipped but still count as
        // read.
        if (v < 0)
            continue;
        acc = (acc << 6) | static_cast<unsigned int>(v);
        if (++n == 4) {
            dst[j++] = static_cast<unsigned char>(acc >> 16);
            dst[j++] = static_cast<unsigned char>(acc >> 8);
            dst[j++] = static_cast<unsigned char>(acc);
            n = 0;
            acc = 0;
            // A full group needs three free bytes, and the tail below relies on the same reserve
            // for its one or two bytes.
            if (dst_size - j < 3)
                break;
        }
    }
    // Two characters carry 12 bits, of which the lowest 4 are dropped; three carry 18, of which 2
    // are dropped. For "QUI=", acc is 66824: shifted by 10 it gives 65, and by 2 it gives 16706,
    // whose low byte is 66, so the output is "AB".
    if (n == 2) {
        dst[j++] = static_cast<unsigned char>(acc >> 4);
    } else if (n == 3) {
        dst[j++] = static_cast<unsigned char>(acc >> 10);
        dst[j++] = static_cast<unsigned char>(acc >> 2);
    }
    if (n >= 2 && i < src_size && src[i] == '=') {
        ++i;
        if (n == 2) {
            // a second pad may follow, possibly after a line break
            size_t k = i;
            while (k < src_size && (src[k] == '\n' || src[k] == '\r'))
                ++k;
            if (k < src_size && src[k] == '=')
                i = k + 1;
        }
    } else if (n < 2 && i < src_size && src[i] == '=') {
        // Padding that arrives where no byte is pending is consumed without output.
        ++i;
    }
    *src_read = i;
    *dst_written = j;
    return i && j;
}

EBase64Result CONNECT_base64url_encode(const void* src_buf, size_t src_size,
                                       void* dst_buf, size_t dst_size,
                                       size_t* output_len)
{
    // Rounds 4 * src_size / 3 up, since this form has no padding: 1, 2 and 3 bytes need 2, 3 and 4
    // characters. The size is stored before the check, so after eBase64_ShortBuffer the caller
    // knows how much to provide. No terminator is written.
    size_t need = (4 * src_size + 2) / 3;
    *output_len = need;
    if (dst_size < need)
        return eBase64_ShortBuffer;
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    char* dst = static_cast<char*>(dst_buf);
    size_t j = 0;
    for (size_t i = 0; i < src_size; i += 3) {
        unsigned int v = src[i] << 16;
        size_t left = src_size - i;
        if (left > 1) v |= src[i + 1] << 8;
        if (left > 2) v |= src[i + 2];
        dst[j++] = kB64Url[(v >> 18) & 63];
        dst[j++] = kB64Url[(v >> 12) & 63];
        if (left > 1) dst[j++] = kB64Url[(v >> 6) & 63];
        if (left > 2) dst[j++] = kB64Url[v & 63];
    }
    return eBase64_Done;
}

EBase64Result CONNECT_base64url_decode(const void* src_buf, size_t src_size,
                                       void* dst_buf, size_t dst_size,
                                       size_t* output_len)
{
    // Unpadded groups of 2, 3 and 4 characters give 1, 2 and 3 bytes, which is what the division
    // yields.
    size_t need = (3 * src_size) / 4;
    *output_len = need;
    if (dst_size < need)
        return eBase64_ShortBuffer;
    // A single leftover character holds just 6 bits, too few for a byte.
    if (src_size % 4 == 1)
        return eBase64_BadData;
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    unsigned char* dst = static_cast<unsigned char*>(dst_buf);
    size_t j = 0;
    for (size_t i = 0; i < src_size; i += 4) {
        size_t n = src_size - i < 4 ? src_size - i : 4;
        unsigned int v = 0;
        for (size_t k = 0; k < 4; ++k) {
            int d = 0;
            // Positions past the end count as zero bits. Unlike CONNECT_BASE64_Decode, a character
            // outside the alphabet, "=" included, ends the call with an error, and bytes of
            // earlier groups may already be in dst.
            if (k < n && (d = s_B64Value(src[i + k], kB64Url)) < 0)
                return eBase64_BadData;
            v = (v << 6) | static_cast<unsigned int>(d);
        }
        dst[j++] = static_cast<unsigned char>(v >> 16);
        if (n > 2) dst[j++] = static_cast<unsigned char>(v >> 8);
        if (n > 3) dst[j++] = static_cast<unsigned char>(v);
    }
    return eBase64_Done;
}

// ---------------------------------------------------------------------------
// Checksums
// ---------------------------------------------------------------------------

namespace {
// Table for a CRC that works from the highest bit down: entry i is the remainder of byte i after
// eight shifts. For i = 1 the bit reaches the top after seven shifts, so entry 1 is the polynomial
// itself.
struct SCrc32Table {
    unsigned int t[256];
    SCrc32Table()
    {
        for (unsigned int i = 0; i < 256; ++i) {
            unsigned int v = i << 24;
            for (int b = 0; b < 8; ++b)
                v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : v << 1;
            t[i] = v;
        }
    }
};
// Filled by a constructor at start-up, so static initialisers in other source files must not count
// on it being ready.
const SCrc32Table s_Crc32;
}  // namespace

// No inversion is applied at the start or the end, so a long buffer can be fed in pieces by
// passing each result into the next call.
unsigned int UTIL_CRC32_Update(unsigned int checksum, const void* ptr, size_t len)
{
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    for (size_t i = 0; i < len; ++i)
        checksum = (checksum << 8) ^ s_Crc32.t[(checksum >> 24) ^ p[i]];
    return checksum;
}

unsigned int UTIL_Adler32_Update(unsigned int checksum, const void* ptr, size_t len)
{
    // The block size limits how far the sums grow between reductions: even with 5548 bytes of 255,
    // b stays within 32 bits. A larger block could overflow it.
    static const unsigned int kMod = 65521, kBlock = 5548;
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    unsigned int a = checksum & 0xFFFF, b = checksum >> 16;
    while (len) {
        size_t n = len < kBlock ? len : kBlock;
        len -= n;
        for (size_t i = 0; i < n; ++i) {
            a += p[i];
            b += a;
        }
        p += n;
        // 65536 is 15 more than kMod, so the upper half can be folded in as 15 times its value
        // without changing the remainder. For 70000 this gives 15 * 1 + 4464 = 4479, which equals
        // 70000 - 65521.
        a = 15 * (a >> 16) + (a & 0xFFFF);
        b = 15 * (b >> 16) + (b & 0xFFFF);
    }
    if (a >= kMod) a -= kMod;
    if (b >= kMod) b -= kMod;
    return (b << 16) | a;
}

// Computes an HMAC with any hash described by the descriptor. The digest buffer must hold
// digest_len bytes and also carries the inner hash between the passes, so after a null return it
// may have been overwritten with an intermediate value.
void* UTIL_GenerateHMAC(const SHashDescriptor* hash, const void* text, size_t text_len,
                        const void* key, size_t key_len, void* digest)
{
    if (!hash || !text || !key || !digest)
        return nullptr;
    // The first block_len bytes hold the padded key; the rest holds the digest of a key that is
    // longer than a block.
    unsigned char* work = static_cast<unsigned char*>(
        std::malloc(hash->block_len + hash->digest_len));
    if (!work)
        return nullptr;
    void* ctx;
    const unsigned char* k = static_cast<const unsigned char*>(key);
    if (key_len > hash->block_len) {
        if (!hash->init(&ctx)) {
            std::free(work);
            return nullptr;
        }
        hash->update(ctx, key, key_len);
        hash->fini(ctx, work + hash->block_len);
        k = work + hash->block_len;
        key_len = hash->digest_len;
    }
    for (int pass = 0; pass < 2; ++pass) {
        unsigned char pad = pass ? 0x5C : 0x36;
        // The pad is applied to a fresh copy of the key in each pass, with zeros past its end.
        // This is why k must not point into the first block_len bytes of work.
        for (size_t i = 0; i < hash->block_len; ++i)
            work[i] = static_cast<unsigned char>((i < key_len ? k[i] : 0) ^ pad);
        if (!hash->init(&ctx)) {
            std::free(work);
            return nullptr;
        }
        hash->update(ctx, work, hash->block_len);
        // The first pass hashes the text into digest; the second hashes that digest and then
        // overwrites it with the final result.
        if (pass)
            hash->update(ctx, digest, hash->digest_len);
        else
            hash->update(ctx, text, text_len);
        hash->fini(ctx, digest);
    }
    std::free(work);
    return digest;
}

// ---------------------------------------------------------------------------
// Matching and names
// ---------------------------------------------------------------------------

int UTIL_MatchesMaskEx(const char* name, const char* mask, int ignore_case)
{
    for (;;) {
        char m = *mask++;
        if (!m)
            return !*name;
        if (m == '*') {
            while (*mask == '*')
                ++mask;
            if (!*mask)
                return 1;
            // Each remaining start position is tried by recursion: for "a.c" against "*.c", ".c"
            // fails at "a" and matches one step later. Stopping at the end of the name is correct,
            // because the rest of the mask needs at least one character.
            for (; *name; ++name) {
                if (UTIL_MatchesMaskEx(name, mask, ignore_case))
                    return 1;
            }
            return 0;
        }
        char c = *name++;
        if (!c)
            return 0;
        if (m == '?')
            continue;
        if (ignore_case) {
            m = static_cast<char>(tolower(static_cast<unsigned char>(m)));
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
        if (m != c)
            return 0;
    }
}

int UTIL_MatchesMask(const char* name, const char* mask)
{
    return UTIL_MatchesMaskEx(name, mask, 1);
}

// Cuts a known domain suffix off the name in place, ignoring case. Null means that nothing was
// removed, not that the name is invalid.
char* UTIL_VornLocalHostName(char* hostname)
{
    // The longer suffix first, so the shorter cannot hide it.
    static const char* const kSuffix[] = { ".intra.vorn.net", ".vorn.net" };
    if (!hostname)
        return nullptr;
    size_t len = std::strlen(hostname);
    for (const char* sfx : kSuffix) {
        size_t n = std::strlen(sfx);
        // The strict comparison makes sure that something is left: a name consisting of just the
        // suffix is not shortened to nothing.
        if (len > n && strcasecmp(hostname + len - n, sfx) == 0) {
            hostname[len - n] = '\0';
            return hostname;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Process information
// ---------------------------------------------------------------------------

const char* CORE_GetAppName(void)
{
    const char* name = g_CORE_GetAppName ? g_CORE_GetAppName() : nullptr;
    return name ? name : "";
}

// Returns a heap copy of the first variable that is set and not empty, trying a before b, or null
// if neither qualifies.
static char* s_EnvDup(const char* a, const char* b)
{
    for (const char* var : { a, b }) {
        const char* v = std::getenv(var);
        if (v && *v)
            return strdup(v);
    }
    return nullptr;
}

char* CORE_GetVornRequestID(ERequestIdKind kind)
{
    // The lock covers the hook as well as the environment lookup. The caller cannot tell which of
    // them supplied the id, so a hook has to return memory that can be released in the same way as
    // the strdup copy.
    CORE_LOCK_READ();
    char* id = g_CORE_GetRequestID ? g_CORE_GetRequestID(kind) : nullptr;
    if (!id) {
        if (kind == eRequestId_Hit)
            id = s_EnvDup("HTTP_VORN_PHID", "VORN_LOG_HIT_ID");
        else if (kind == eRequestId_Session)
            id = s_EnvDup("HTTP_VORN_SID", "VORN_LOG_SESSION_ID");
    }
    CORE_UNLOCK();
    return id;
}

const char* CORE_GetPlatform(void)
{
#if defined(__x86_64__)
    return "x86_64-unknown-linux-gnu";
#elif defined(__aarch64__)
    return "aarch64-unknown-linux-gnu";
#else
    return "unknown-linux-gnu";
#endif
}

const char* CORE_GetUsernameEx(char* buf, size_t bufsize, ECoreUserName how)
{
    if (!buf) {
        errno = EINVAL;
        return nullptr;
    }
    char loginbuf[1072];
    const char* name = nullptr;
    uid_t uid = static_cast<uid_t>(-1);
    switch (how) {
    case eUserName_Login: {
        struct stat st;
        if (isatty(STDIN_FILENO) && fstat(STDIN_FILENO, &st) == 0) {
            // For a login name, the owner of the terminal on standard input is preferred, then
            // getlogin_r, and the real user id comes last.
            uid = st.st_uid;
        } else if (getlogin_r(loginbuf, sizeof(loginbuf) - 1) == 0) {
            name = loginbuf;
        } else {
            uid = getuid();
        }
        break;
    }
    case eUserName_Effective:
        uid = geteuid();
        break;
    case eUserName_Real:
        uid = getuid();
        break;
    }
    struct passwd pwd, *res = nullptr;
    char pwbuf[1024];
    if (!name && uid != static_cast<uid_t>(-1)
        && getpwuid_r(uid, &pwd, pwbuf, sizeof(pwbuf), &res) == 0 && res) {
        name = res->pw_name;
    }
    // The environment is consulted only when no name was found. Since name then points straight
    // into it, the lock is held until the copy into buf is complete.
    bool locked = false;
    if (!name || !*name) {
        CORE_LOCK_READ();
        locked = true;
        name = std::getenv("USER");
        if (!name || !*name)
            name = std::getenv("LOGNAME");
        if (!name)
            name = "";
    }
    size_t len = std::strlen(name);
    const char* result = buf;
    // The name is copied whole or not at all, so a short buffer produces ERANGE and an empty
    // string rather than a truncated name.
    if (len < bufsize) {
        std::memcpy(buf, name, len + 1);
    } else {
        if (bufsize)
            *buf = '\0';
        errno = ERANGE;
        result = nullptr;
    }
    if (locked)
        CORE_UNLOCK();
    return result;
}

const char* CORE_GetUsername(char* buf, size_t bufsize)
{
    const char* name = CORE_GetUsernameEx(buf, bufsize, eUserName_Login);
    // CORE_GetUsernameEx returns an empty string when no name is known; here that becomes null.
    return name && *name ? name : nullptr;
}

size_t CORE_GetVMPageSize(void)
{
    // The size is looked up once and kept for later calls; zero marks it as not yet known.
    static size_t s_PageSize = 0;
    if (!s_PageSize) {
        long n = sysconf(_SC_PAGESIZE);
        if (n <= 0)
            n = getpagesize();
        s_PageSize = n > 0 ? static_cast<size_t>(n) : 4096;
    }
    return s_PageSize;
}

void CORE_Msdelay(unsigned long ms)
{
    if (usleep(static_cast<useconds_t>(static_cast<uint32_t>(ms * 1000))) != 0
        && errno == EINVAL) {
        // usleep may reject intervals of a million microseconds or more with EINVAL, and nanosleep
        // takes over then: 2500 ms becomes 2 s and 500000000 ns. An interruption by a signal ends
        // the delay early, as the remaining time is not waited for.
        struct timespec ts;
        ts.tv_sec  = static_cast<time_t>(ms / 1000);
        ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        nanosleep(&ts, nullptr);
    }
}

}  // namespace vorn
