// Escaping, quoting, markup and web encodings, UTF-8 and character
// encodings of NStr and CUtf8.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vorndiag.hpp>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <utility>

namespace vorn {

namespace {

inline bool s_IsOctal(char c)  { return c >= '0'  &&  c <= '7'; }
inline bool s_IsDecimal(char c) { return c >= '0'  &&  c <= '9'; }
// A plain char may be signed, so a byte such as 0xE9 could come out negative. The conversion is
// needed before a byte is compared with 128, used as a table index or passed to the ctype
// functions.
inline unsigned char s_U(char c) { return static_cast<unsigned char>(c); }

// Used for character references and JSON escapes. The URL tables spell their escapes with
// upper-case digits of their own.
const char kHexLower[] = "0123456789abcdef";

// The noreturn mark on this and the other throw helpers lets functions such as EncodingToString
// and DecodeFirst end without a return, and lets switch cases end in a throw without a break. The
// pos argument is a byte offset into the text being parsed.
[[noreturn]] void s_ThrowFormat(const string& message, size_t pos)
{
    throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eFormat,
                           message, pos);
}

[[noreturn]] void s_ThrowStr(CStringException::EErrCode code,
                             const string& message, size_t pos = 0)
{
    throw CStringException(DIAG_COMPILE_INFO, 0, code, message, pos);
}

// Shared by PrintableString and JavaScriptEncode.  Nothing is copied until
// the first byte that needs an escape; plain runs are appended whole.
string s_PrintableString(const CTempString str, NStr::TPrintableMode mode,
                         bool javascript)
{
    const char*  src = str.data();
    const size_t n   = str.size();
    // Printable ASCII other than the quotes and the backslash stands as it
    // is in every locale: a text of only such bytes is its own form.
    size_t plain = 0;
    while (plain < n) {
        const unsigned char c = s_U(src[plain]);
        if (c < 0x20  ||  c > 0x7e  ||  c == '"'  ||  c == '\''  ||  c == '\\'
            ||  (javascript  &&  c == '&')) {
            break;
        }
        ++plain;
    }
    if (plain == n) {
        return string(src, n);
    }
    string out;
    bool   built = false;
    // The run starts at 0 although the loop starts at plain, so the first append also carries the
    // prefix that was already scanned. For "ab", a newline and "c", plain is 2: the newline
    // appends "ab" and its escape, run becomes 3, and the tail append after the loop adds "c".
    size_t run   = 0;   // start of the pending plain run
    for (size_t i = plain;  i < n;  ++i) {
        const unsigned char c = s_U(src[i]);
        char   esc[8];
        size_t len = 0;
        switch (c) {
        case '\a': esc[0] = '\\'; esc[1] = 'a'; len = 2; break;
        case '\b': esc[0] = '\\'; esc[1] = 'b'; len = 2; break;
        case '\t': esc[0] = '\\'; esc[1] = 't'; len = 2; break;
        case '\v': esc[0] = '\\'; esc[1] = 'v'; len = 2; break;
        case '\f': esc[0] = '\\'; esc[1] = 'f'; len = 2; break;
        case '\r': esc[0] = '\\'; esc[1] = 'r'; len = 2; break;
        case '\n':
            esc[0] = '\\'; esc[1] = 'n'; len = 2;
            // The escape is followed by a backslash and a real newline, which is a line
            // continuation in C. ParseEscapes drops such a pair, so the longer form reads back as
            // the same single newline.
            if (mode & NStr::fPrintable_NewlineContinued) {
                esc[2] = '\\'; esc[3] = '\n'; len = 4;
            }
            break;
        case '"': case '\'': case '\\':
            esc[0] = '\\'; esc[1] = char(c); len = 2;
            break;
        case '&':
            if (javascript) {
                esc[0] = '\\'; esc[1] = '&'; len = 2;
            }
            break;
        default:
            // The answer of isprint depends on the C locale, so a byte from 128 up may stay as it
            // is where the locale calls it printable. The OctalHighBytes flag forces the escape
            // whatever the locale says.
            if ( !isprint(c)
                 ||  ((mode & NStr::fPrintable_OctalHighBytes)  &&  c >= 128) ) {
                esc[len++] = '\\';
                // The digits are written from the highest down, as few as the value allows. Byte 1
                // gives \1 before an 'x' but \0012 before a '2'; byte 27 gives \33; byte 200 gives
                // \310, since 200 >> 6 is 3, (200 >> 3) & 7 is 1 and 200 & 7 is 0.
                const bool next_octal = i + 1 < n  &&  s_IsOctal(src[i + 1]);
                // a short escape must not swallow a following octal digit
                if ((mode & NStr::fPrintable_FullOctal)  ||  next_octal
                    ||  c >= 64) {
                    esc[len++] = char('0' + (c >> 6));
                    esc[len++] = char('0' + ((c >> 3) & 7));
                } else if (c >= 8) {
                    esc[len++] = char('0' + ((c >> 3) & 7));
                }
                esc[len++] = char('0' + (c & 7));
            }
            break;
        }
        // A zero length means the byte needs no escape and simply stays in the pending run.
        // Printable bytes take this way, and so does '&' outside JavaScript mode.
        if (len == 0) {
            continue;
        }
        if ( !built ) {
            out.reserve(n + 16);
            built = true;
        }
        out.append(src + run, i - run);
        out.append(esc, len);
        run = i + 1;
    }
    // Reached when the first scan stopped at a high byte, but the locale counted that byte and the
    // later ones as printable, so no escape was written.
    if ( !built ) {
        return string(src, n);
    }
    out.append(src + run, n - run);
    return out;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
//  C-style escaping and quoting

string NStr::PrintableString(const CTempString str, TPrintableMode mode)
{
    return s_PrintableString(str, mode, false);
}

// Differs from PrintableString with mode 0 only in that '&' is escaped too, as a backslash and
// '&'.
string NStr::JavaScriptEncode(const CTempString str)
{
    return s_PrintableString(str, 0, true);
}

// The body has both kinds of quote escaped in either mode, so the quotes added around it cannot be
// closed early by the content. CParse called with the same quoting mode gives the original bytes
// back.
string NStr::CEncode(const CTempString str, EQuoted quoted)
{
    switch (quoted) {
    case eWithQuotes: {
        string body = PrintableString(str, 0);
        string out;
        out.reserve(body.size() + 2);
        out += '"';
        out += body;
        out += '"';
        return out;
    }
    case eWithoutQuotes:
        return PrintableString(str, 0);
    }
    return string(str.data(), str.size());
}

// Walks the text once, counting blanks in pending instead of writing them. They are written only
// when a later accepted character, or the end of the text, shows whether they are leading, inner
// or trailing, because each of these follows its own flag.
string NStr::Sanitize(const CTempString str, TSS_Flags flags)
{
    const TSS_Flags kClasses = fSanitize_Alpha | fSanitize_Digit
        | fSanitize_Alnum | fSanitize_Print | fSanitize_Cntrl | fSanitize_Punct;
    // With no class flag given the printable class is assumed, also when only fSanitize_Reject was
    // passed; the call then keeps the characters that are not printable.
    if ( !(flags & kClasses) ) {
        flags |= fSanitize_Print;
    }
    const bool reject   = (flags & fSanitize_Reject) != 0;
    const bool remove   = (flags & fSanitize_Remove) != 0;
    const bool keep_all = (flags & fSanitize_KeepAllSpaces) != 0;

    const char*  src = str.data();
    const size_t n   = str.size();

    // While the output is one piece of the input it is kept as a window
    // [view_b, view_e); a buffer is built only when that stops being so.
    string out;
    bool   built  = false;
    size_t view_b = 0, view_e = 0;
    size_t pending = 0;
    bool   seen_run = false;

    auto materialize = [&]() {
        if ( !built ) {
            out.reserve(n);
            out.assign(src + view_b, view_e - view_b);
            built = true;
        }
    };
    auto put_blanks = [&]() {
        materialize();
        out.append(keep_all ? pending : 1, ' ');
    };

    for (size_t i = 0;  i < n;  ++i) {
        const unsigned char c = s_U(src[i]);
        // A space is not put to the class test at all, so neither the class flags nor
        // fSanitize_Reject affect it. Only the flags on keeping spaces decide what becomes of it.
        if (c == ' ') {
            ++pending;
            continue;
        }
        bool allowed =
               ((flags & fSanitize_Alpha)  &&  isalpha(c))
            || ((flags & fSanitize_Digit)  &&  c >= '0'  &&  c <= '9')
            || ((flags & fSanitize_Alnum)  &&  isalnum(c))
            || ((flags & fSanitize_Print)  &&  isprint(c))
            || ((flags & fSanitize_Cntrl)  &&  iscntrl(c))
            || ((flags & fSanitize_Punct)  &&  ispunct(c));
        if (reject) {
            allowed = !allowed;
        }
        // A rejected character counts as a blank, or vanishes without trace under
        // fSanitize_Remove. For "a", two control bytes and "b" the default result is "a b"; with
        // fSanitize_KeepAllSpaces it is "a" and "b" with two spaces between, and with
        // fSanitize_Remove it is "ab".
        if ( !allowed ) {
            if ( !remove ) {
                ++pending;
            }
            continue;
        }
        // Blanks before the first accepted character are leading ones and are dropped unless their
        // flag is set. Writing blanks always moves the output into the buffer, since a blank may
        // stand for a rejected byte that the input window could not show as a space.
        if (pending  &&  (seen_run  ||  (flags & fSanitize_KeepLeadingSpaces))) {
            put_blanks();
        }
        pending = 0;
        if (built) {
            out += char(c);
        } else if (view_e == view_b) {
            view_b = i;
            view_e = i + 1;
        } else if (view_e == i) {
            ++view_e;
        } else {
            // The window can no longer grow: this character does not touch its end, yet no blank
            // is pending, so fSanitize_Remove dropped something in between. The window is copied
            // once and the output goes on in the buffer.
            materialize();
            out += char(c);
        }
        seen_run = true;
    }

    if (pending) {
        const bool trailing = (flags & fSanitize_KeepTrailingSpaces) != 0;
        // When nothing was accepted, the pending blanks are leading and trailing at once, so both
        // keep flags are needed for them to survive.
        if (seen_run ? trailing
            : (trailing  &&  (flags & fSanitize_KeepLeadingSpaces))) {
            put_blanks();
        }
    }
    if ( !built ) {
        return string(src + view_b, view_e - view_b);
    }
    return out;
}

// Copies the stretches between backslashes whole and turns each escape into at most one byte.
// Malformed escapes throw in every mode; the mode decides only how long a hexadecimal escape may
// be and what happens to one whose value is above 255.
string NStr::ParseEscapes(const CTempString str, EEscSeqRange mode,
                          char user_char)
{
    const char*  src = str.data();
    const size_t n   = str.size();
    string out;
    out.reserve(n);
    bool failed = false;
    // the hexadecimal conversion resets errno; only eEscRange_SetErrno
    // reports through it
    const int saved_errno = errno;

    size_t i = 0;
    while (i < n) {
        const char* bs = static_cast<const char*>(memchr(src + i, '\\', n - i));
        if ( !bs ) {
            out.append(src + i, n - i);
            break;
        }
        const size_t b = size_t(bs - src);
        out.append(src + i, b - i);
        // A backslash as the last byte has nothing to escape. The check also makes the read of
        // src[b + 1] below stay inside the text, which need not be zero-terminated.
        if (b + 1 >= n) {
            s_ThrowFormat("Unterminated escape sequence", n);
        }
        const char c = src[b + 1];
        i = b + 2;
        switch (c) {
        // A backslash before a real newline is a line continuation: both bytes disappear.
        case '\n':                       break;
        case 'a':  out += '\a';          break;
        case 'b':  out += '\b';          break;
        case 'f':  out += '\f';          break;
        case 'n':  out += '\n';          break;
        case 'r':  out += '\r';          break;
        case 't':  out += '\t';          break;
        case 'v':  out += '\v';          break;
        case 'x': {
            const size_t start = i;
            size_t end = start;
            // As in C, a hexadecimal escape takes as many digits as follow, so \x414 is one escape
            // with the value 0x414. Under eEscRange_TwoHexDigits it stops after two digits, giving
            // the byte 0x41 and then the character '4'; the value then never exceeds 255 and the
            // switch below is not reached.
            while (end < n  &&  isxdigit(s_U(src[end]))
                   &&  (mode != eEscRange_TwoHexDigits  ||  end - start < 2)) {
                ++end;
            }
            if (end == start) {
                s_ThrowFormat("\\x followed by no hexadecimal digits", start);
            }
            const CTempString digits(src + start, end - start);
            const unsigned int value = NStr::StringToUInt(digits, 0, 16);
            i = end;
            if (value <= 255) {
                out += char(value);
                break;
            }
            switch (mode) {
            // Only the low byte is kept: 0x414 becomes 0x14.
            case eEscRange_Truncate:
                out += char(value & 0xFF);
                break;
            case eEscRange_Throw:
                s_ThrowFormat("Escape sequence '" + string(digits)
                              + "' is out of range [0-255]", start);
            case eEscRange_SetErrno:
                // the walk goes on so that later malformed escapes still throw
                CVornError::SetErrno(ERANGE, str);
                errno  = ERANGE;
                // The flag is needed because errno may be changed again by later conversions in
                // the same text. The final value is set after the loop from this flag.
                failed = true;
                break;
            case eEscRange_Substitute:
                out += user_char;
                break;
            default:
                s_ThrowFormat("Wrong set of flags", start);
            }
            break;
        }
        default:
            if (s_IsOctal(c)) {
                unsigned char value = static_cast<unsigned char>(c - '0');
                // At most three octal digits are taken, and the value is cut to a byte at each
                // step. \101 gives 1, 8 and then 65, which is 'A'; \777 gives 7, 63 and 511, which
                // is cut to 255. An octal escape therefore does not depend on the range mode.
                for (int k = 1;  k < 3  &&  i < n  &&  s_IsOctal(src[i]);  ++k) {
                    value = static_cast<unsigned char>((value << 3) | (src[i] - '0'));
                    ++i;
                }
                out += char(value);
            } else {
                // An escape with no special meaning yields the character itself. This is how the
                // escaped quotes, the doubled backslash and the '&' from JavaScriptEncode are read
                // back.
                out += c;
            }
            break;
        }
    }

    // In this mode an empty result is ambiguous, so errno tells the cases apart: ERANGE for
    // failure, 0 for success even when the parsed text is empty. In the other modes errno is put
    // back to its value at entry.
    if (mode == eEscRange_SetErrno) {
        if (failed) {
            errno = ERANGE;
            return string();
        }
        errno = 0;
    } else {
        errno = saved_errno;
    }
    return out;
}

// Quoted input may consist of several literals set directly side by side, which are joined as C
// joins them. For "ab""cd" the first literal closes at offset 3, the next opens at 4, and the
// closing quote at 7 is the last byte, so the result is abcd.
string NStr::CParse(const CTempString str, EQuoted quoted)
{
    if (quoted == eWithoutQuotes) {
        return ParseEscapes(str, eEscRange_Truncate, '?');
    }
    const size_t n = str.size();
    if (n < 2  ||  str[0] != '"'  ||  str[n - 1] != '"') {
        s_ThrowFormat("The source string must start and finish with a double quote", 0);
    }
    string out;
    out.reserve(n);
    bool   open       = true;
    size_t seg_start  = 1;
    size_t last_close = NStr::npos;
    for (size_t i = 1;  i < n;  ++i) {
        const char c = str[i];
        if (c == '\\') {
            // Skipping the byte after a backslash keeps an escaped quote from being taken for the
            // end of the literal.
            ++i;
            continue;
        }
        if (c != '"') {
            continue;
        }
        if (open) {
            // Each literal is parsed by itself, so an escape cannot reach over the boundary:
            // "\x4""1" gives the byte 4 followed by the character '1', not 0x41.
            out += ParseEscapes(CTempString(str.data() + seg_start, i - seg_start),
                                eEscRange_Truncate, '?');
            open = false;
            last_close = i;
        } else {
            // Nothing, not even a blank, may stand between a closing quote and the next opening
            // one.
            if (i != last_close + 1) {
                s_ThrowFormat("Quoted string format error", i);
            }
            open = true;
            seg_start = i + 1;
        }
    }
    // The first test of the last byte is not enough, since that quote may be escaped or may open
    // another literal. The text is complete only if no literal is open and the last closing quote
    // is the last byte.
    if (open  ||  last_close != n - 1) {
        s_ThrowFormat("Unterminated quoted string", n);
    }
    return out;
}

// Reads one literal from the start of the text and leaves the rest alone; the same kind of quote
// must open and close it. The count stored through n_read includes both quotes, so it is the
// offset at which the caller can go on.
string NStr::ParseQuoted(const CTempString str, size_t* n_read)
{
    const size_t n = str.size();
    if (n == 0  ||  (str[0] != '"'  &&  str[0] != '\'')) {
        s_ThrowFormat("The source string must start with a quote", 0);
    }
    const char quote = str[0];
    size_t i = 1;
    for ( ;  i < n;  ++i) {
        if (str[i] == '\\') {
            ++i;
        } else if (str[i] == quote) {
            break;
        }
    }
    // A backslash as the last byte moves i past n, so the test must be >= and not an equality.
    if (i >= n) {
        s_ThrowFormat("Unterminated quoted string", n);
    }
    string out = ParseEscapes(CTempString(str.data() + 1, i - 1),
                              eEscRange_Truncate, '?');
    if (n_read) {
        *n_read = i + 1;
    }
    return out;
}


/////////////////////////////////////////////////////////////////////////////
//  Markup encodings

namespace {

typedef NStr::SHtmlEntity SHtmlEntity;

// The character entity references of HTML 4.01 and names for ASCII
// punctuation; codes and names are unique, so row order does not matter.
const SHtmlEntity kHtmlEntities[] = {
    { 9, "Tab" }, { 10, "NewLine" }, { 33, "excl" }, { 34, "quot" },
    { 35, "num" }, { 36, "dollar" }, { 37, "percnt" }, { 38, "amp" },
    { 39, "apos" }, { 40, "lpar" }, { 41, "rpar" }, { 42, "ast" },
    { 43, "plus" }, { 44, "comma" }, { 46, "period" }, { 47, "sol" },
    { 58, "colon" }, { 59, "semi" }, { 60, "lt" }, { 61, "equals" },
    { 62, "gt" }, { 63, "quest" }, { 64, "commat" }, { 91, "lsqb" },
    { 92, "bsol" }, { 93, "rsqb" }, { 94, "Hat" }, { 95, "lowbar" },
    { 96, "grave" }, { 123, "lcub" }, { 124, "verbar" }, { 125, "rcub" },
    // Latin-1
    { 160, "nbsp" }, { 161, "iexcl" }, { 162, "cent" }, { 163, "pound" },
    { 164, "curren" }, { 165, "yen" }, { 166, "brvbar" }, { 167, "sect" },
    { 168, "uml" }, { 169, "copy" }, { 170, "ordf" }, { 171, "laquo" },
    { 172, "not" }, { 173, "shy" }, { 174, "reg" }, { 175, "macr" },
    { 176, "deg" }, { 177, "plusmn" }, { 178, "sup2" }, { 179, "sup3" },
    { 180, "acute" }, { 181, "micro" }, { 182, "para" }, { 183, "middot" },
    { 184, "cedil" }, { 185, "sup1" }, { 186, "ordm" }, { 187, "raquo" },
    { 188, "frac14" }, { 189, "frac12" }, { 190, "frac34" }, { 191, "iquest" },
    { 192, "Agrave" }, { 193, "Aacute" }, { 194, "Acirc" }, { 195, "Atilde" },
    { 196, "Auml" }, { 197, "Aring" }, { 198, "AElig" }, { 199, "Ccedil" },
    { 200, "Egrave" }, { 201, "Eacute" }, { 202, "Ecirc" }, { 203, "Euml" },
    { 204, "Igrave" }, { 205, "Iacute" }, { 206, "Icirc" }, { 207, "Iuml" },
    { 208, "ETH" }, { 209, "Ntilde" }, { 210, "Ograve" }, { 211, "Oacute" },
    { 212, "Ocirc" }, { 213, "Otilde" }, { 214, "Ouml" }, { 215, "times" },
    { 216, "Oslash" }, { 217, "Ugrave" }, { 218, "Uacute" }, { 219, "Ucirc" },
    { 220, "Uuml" }, { 221, "Yacute" }, { 222, "THORN" }, { 223, "szlig" },
    { 224, "agrave" }, { 225, "aacute" }, { 226, "acirc" }, { 227, "atilde" },
    { 228, "auml" }, { 229, "aring" }, { 230, "aelig" }, { 231, "ccedil" },
    { 232, "egrave" }, { 233, "eacute" }, { 234, "ecirc" }, { 235, "euml" },
    { 236, "igrave" }, { 237, "iacute" }, { 238, "icirc" }, { 239, "iuml" },
    { 240, "eth" }, { 241, "ntilde" }, { 242, "ograve" }, { 243, "oacute" },
    { 244, "ocirc" }, { 245, "otilde" }, { 246, "ouml" }, { 247, "divide" },
    { 248, "oslash" }, { 249, "ugrave" }, { 250, "uacute" }, { 251, "ucirc" },
    { 252, "uuml" }, { 253, "yacute" }, { 254, "thorn" }, { 255, "yuml" },
    // special
    { 338, "OElig" }, { 339, "oelig" }, { 352, "Scaron" }, { 353, "scaron" },
    { 376, "Yuml" }, { 710, "circ" }, { 732, "tilde" }, { 8194, "ensp" },
    { 8195, "emsp" }, { 8201, "thinsp" }, { 8204, "zwnj" }, { 8205, "zwj" },
    { 8206, "lrm" }, { 8207, "rlm" }, { 8211, "ndash" }, { 8212, "mdash" },
    { 8216, "lsquo" }, { 8217, "rsquo" }, { 8218, "sbquo" }, { 8220, "ldquo" },
    { 8221, "rdquo" }, { 8222, "bdquo" }, { 8224, "dagger" }, { 8225, "Dagger" },
    { 8240, "permil" }, { 8249, "lsaquo" }, { 8250, "rsaquo" }, { 8364, "euro" },
    // symbols
    { 402, "fnof" },
    { 913, "Alpha" }, { 914, "Beta" }, { 915, "Gamma" }, { 916, "Delta" },
    { 917, "Epsilon" }, { 918, "Zeta" }, { 919, "Eta" }, { 920, "Theta" },
    { 921, "Iota" }, { 922, "Kappa" }, { 923, "Lambda" }, { 924, "Mu" },
    { 925, "Nu" }, { 926, "Xi" }, { 927, "Omicron" }, { 928, "Pi" },
    { 929, "Rho" }, { 931, "Sigma" }, { 932, "Tau" }, { 933, "Upsilon" },
    { 934, "Phi" }, { 935, "Chi" }, { 936, "Psi" }, { 937, "Omega" },
    { 945, "alpha" }, { 946, "beta" }, { 947, "gamma" }, { 948, "delta" },
    { 949, "epsilon" }, { 950, "zeta" }, { 951, "eta" }, { 952, "theta" },
    { 953, "iota" }, { 954, "kappa" }, { 955, "lambda" }, { 956, "mu" },
    { 957, "nu" }, { 958, "xi" }, { 959, "omicron" }, { 960, "pi" },
    { 961, "rho" }, { 962, "sigmaf" }, { 963, "sigma" }, { 964, "tau" },
    { 965, "upsilon" }, { 966, "phi" }, { 967, "chi" }, { 968, "psi" },
    { 969, "omega" }, { 977, "thetasym" }, { 978, "upsih" }, { 982, "piv" },
    { 8226, "bull" }, { 8230, "hellip" }, { 8242, "prime" }, { 8243, "Prime" },
    { 8254, "oline" }, { 8260, "frasl" },
    { 8472, "weierp" }, { 8465, "image" }, { 8476, "real" }, { 8482, "trade" },
    { 8501, "alefsym" },
    { 8592, "larr" }, { 8593, "uarr" }, { 8594, "rarr" }, { 8595, "darr" },
    { 8596, "harr" }, { 8629, "crarr" }, { 8656, "lArr" }, { 8657, "uArr" },
    { 8658, "rArr" }, { 8659, "dArr" }, { 8660, "hArr" },
    { 8704, "forall" }, { 8706, "part" }, { 8707, "exist" }, { 8709, "empty" },
    { 8711, "nabla" }, { 8712, "isin" }, { 8713, "notin" }, { 8715, "ni" },
    { 8719, "prod" }, { 8721, "sum" }, { 8722, "minus" }, { 8727, "lowast" },
    { 8730, "radic" }, { 8733, "prop" }, { 8734, "infin" }, { 8736, "ang" },
    { 8743, "and" }, { 8744, "or" }, { 8745, "cap" }, { 8746, "cup" },
    { 8747, "int" }, { 8756, "there4" }, { 8764, "sim" }, { 8773, "cong" },
    { 8776, "asymp" }, { 8800, "ne" }, { 8801, "equiv" }, { 8804, "le" },
    { 8805, "ge" }, { 8834, "sub" }, { 8835, "sup" }, { 8836, "nsub" },
    { 8838, "sube" }, { 8839, "supe" }, { 8853, "oplus" }, { 8855, "otimes" },
    { 8869, "perp" }, { 8901, "sdot" },
    { 8968, "lceil" }, { 8969, "rceil" }, { 8970, "lfloor" }, { 8971, "rfloor" },
    { 9001, "lang" }, { 9002, "rang" }, { 9674, "loz" },
    { 9824, "spades" }, { 9827, "clubs" }, { 9829, "hearts" }, { 9830, "diams" },
    { 0, nullptr }
};
// The row with code 0 ends the searches in HtmlEntity and HtmlDecode, so it must stay last and no
// entity may have the code 0. Adding or removing a row means changing the number here as well.
static_assert(sizeof(kHtmlEntities) / sizeof(kHtmlEntities[0]) == 281,
              "280 entity rows and the end row");

// Lower-case hex without leading zeros, as "&#x1f;".
inline void s_AppendCharRef(string& out, unsigned char c)
{
    out += "&#x";
    if (c >= 16) {
        out += kHexLower[c >> 4];
    }
    out += kHexLower[c & 15];
    out += ';';
}

// Encodings shared by XmlEncode and HtmlEncode; false for bytes left to the
// caller.
inline bool s_AppendMarkupChar(string& out, unsigned char c)
{
    switch (c) {
    case '"':  out += "&quot;"; return true;
    case '&':  out += "&amp;";  return true;
    case '\'': out += "&apos;"; return true;
    case '<':  out += "&lt;";   return true;
    case '>':  out += "&gt;";   return true;
    default:
        // Tab, newline and carriage return fall into this range too, so they come out as
        // references such as &#x9; and not as raw white space. Bytes from 127 up are left to the
        // caller.
        if (c < 32) {
            s_AppendCharRef(out, c);
            return true;
        }
        return false;
    }
}

// Shared by the HtmlEncode calls that use kNStrHtml. Its start value of 1 allows one report in the
// life of the process.
std::atomic<int> s_HtmlReportCounter(1);

constexpr NStr::SHtmlEscapeSet kNStrHtmlEscape("\"&'<>", true);

const NStr::SHtmlDialect kNStrHtml = {
    kNStrHtmlEscape.map, kHtmlEntities, false, eDiag_Error, 111, 5,
    &s_HtmlReportCounter
};

inline bool s_IsAsciiLetter(unsigned char c)
{
    return (c >= 'a'  &&  c <= 'z')  ||  (c >= 'A'  &&  c <= 'Z');
}

// A dialect without ascii_letters uses isalpha, so the C locale then decides whether high bytes
// count as letters in an entity name.
inline bool s_IsLetter(unsigned char c, const NStr::SHtmlDialect& d)
{
    return d.ascii_letters ? s_IsAsciiLetter(c) : isalpha(c) != 0;
}

inline bool s_IsHex(unsigned char c)
{
    return s_IsDecimal(char(c))  ||  (c >= 'a'  &&  c <= 'f')
        ||  (c >= 'A'  &&  c <= 'F');
}

} // namespace



// Outside comments the mode changes nothing. Inside one, "a--b" becomes "a-&#x2d;b", and "---"
// becomes "-&#x2d;&#x2d;": the first two dashes are handled as a pair and the third as the last
// byte.
string NStr::XmlEncode(const CTempString str, EXmlEncode mode)
{
    const size_t n = str.size();
    string out;
    out.reserve(n);
    for (size_t i = 0;  i < n;  ++i) {
        const unsigned char c = s_U(str[i]);
        if (s_AppendMarkupChar(out, c)) {
            continue;
        }
        if (c == '-'  &&  mode == eXmlEnc_InComment) {
            // "--" may not appear inside a comment, nor may it end in '-'
            if (i + 1 == n) {
                out += "&#x2d;";
                continue;
            }
            if (str[i + 1] == '-') {
                out += "-&#x2d;";
                // Both dashes of the pair have been written, so the second must not be looked at
                // again as the start of another pair.
                ++i;
                continue;
            }
        }
        out += char(c);
    }
    return out;
}

string NStr::HtmlEncode(const CTempString str, THtmlEncode flags)
{
    return HtmlEncode(str, flags, kNStrHtml);
}

// Bytes that the dialect's escape map does not mark are copied in runs; the switch sees only
// marked ones. An '&' is written at once, and the rest of the code decides whether "amp;" has to
// follow it or whether it already starts a reference that may stay.
string NStr::HtmlEncode(const CTempString str, THtmlEncode flags,
                        const SHtmlDialect& dialect)
{
    const size_t n = str.size();
    const char*  src = str.data();
    const char*  esc = dialect.escape;
    const bool   test_refs = (flags & (fHtmlEnc_LeaveNamed
                                       | fHtmlEnc_LeaveNumeric)) != 0;
    string out;
    out.reserve(n + n / 8);
    // Remembering the position of the next semicolon, and the fact that none is left, keeps a text
    // full of '&' from being searched to its end again and again. A remembered position is good
    // for a later '&' as long as it lies ahead of it.
    size_t semicolon = npos;    // last semicolon found, reused while ahead
    bool   no_semicolon = false;
    size_t run = 0;
    for (size_t i = 0;  i < n;  ++i) {
        const unsigned char c = s_U(src[i]);
        if ( !esc[c] ) {
            continue;
        }
        out.append(src + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':  out += "&quot;"; continue;
        case '\'': out += "&apos;"; continue;
        case '<':  out += "&lt;";   continue;
        case '>':  out += "&gt;";   continue;
        case '&':  break;
        default:   s_AppendCharRef(out, c); continue;
        }
        out += '&';
        bool leave = false;
        if (test_refs  &&  i + 2 < n  &&  !no_semicolon) {
            if (semicolon == npos  ||  semicolon <= i) {
                const void* p = memchr(src + i + 1, ';', n - i - 1);
                semicolon = p ? size_t(static_cast<const char*>(p) - src) : npos;
                no_semicolon = semicolon == npos;
            }
            if ( !no_semicolon ) {
                const size_t s = semicolon;
                size_t p = i + 1;
                // A numeric reference is recognised by decimal digits running from the '#' up to
                // the semicolon, so &#38; can stay while &#x26; gets its '&' encoded.
                if (src[i + 1] == '#') {
                    if (flags & fHtmlEnc_LeaveNumeric) {
                        p = i + 2;
                        while (p < s  &&  s_IsDecimal(src[p])) ++p;
                    }
                } else if ((flags & fHtmlEnc_LeaveNamed)  &&  s - i - 1 <= 9) {
                    while (p < s  &&  s_IsLetter(s_U(src[p]), dialect)) ++p;
                }
                leave = (p == s);
            }
        }
        // With the '&' already in the output, "amp;" completes the encoding. If the reference
        // stays, nothing is added here, and its remaining bytes follow with the next run.
        if ( !leave ) {
            // The load first stops the counter from being lowered for ever once it is used up. The
            // fetch_sub then picks one winner: if two threads both load 1, one gets 1 back and
            // reports, and the other gets 0 and stays silent.
            out += "amp;";
        } else if ((flags & fHtmlEnc_ReportEntities)
                   &&  dialect.note_counter->load(std::memory_order_relaxed) > 0
                   &&  dialect.note_counter->fetch_sub(1) == 1) {
            CVornDiag(DIAG_COMPILE_INFO, EDiagSev(dialect.note_severity))
                .GetRef()
                << ErrCode(dialect.note_code, dialect.note_subcode)
                << "string \"" << string(src, n)
                << "\" contains HTML encoded entities" << Endm;
        }
    }
    out.append(src + run, n - run);
    return out;
}

// A linear search for the name without '&' and ';'. A code that has no row, 0 included, gives an
// empty string.
string NStr::HtmlEntity(TUnicodeSymbol uch)
{
    for (const SHtmlEntity* e = kHtmlEntities;  e->code != 0;  ++e) {
        if (e->code == uch) {
            return e->name;
        }
    }
    return string();
}

CStringUTF8 NStr::HtmlDecode(const CTempString str, EEncoding encoding,
                             THtmlDecode* result_flags)
{
    return HtmlDecode(str, encoding, result_flags, kNStrHtml);
}

// References become UTF-8 whatever the encoding of the input is. The other bytes are copied for
// UTF-8 and ASCII input and recoded one by one for the single-byte encodings. Text that looks like
// a reference but does not form a known one is kept literally, without an error.
CStringUTF8 NStr::HtmlDecode(const CTempString str, EEncoding encoding,
                             THtmlDecode* result_flags,
                             const SHtmlDialect& dialect)
{
    // Plain ASCII without references, as most text is, decodes to itself
    // (an unknown encoding is then guessed as ASCII).
    if (encoding == eEnc_Unknown  ||  encoding == eEnc_Utf8  ||  encoding == eEnc_Ascii) {
        bool plain = true;
        for (const char ch : str) {
            const unsigned char c = s_U(ch);
            if (c >= 128  ||  c == '&') {
                plain = false;
                break;
            }
        }
        if (plain) {
            if (result_flags) {
                *result_flags = 0;
            }
            return CStringUTF8(str.data(), str.size());
        }
    }
    if (encoding == eEnc_Unknown) {
        encoding = CUtf8::GuessEncoding(str);
        if (encoding == eEnc_Unknown) {
            s_ThrowStr(CStringException::eBadArgs,
                       "Unable to guess the source string encoding");
        }
    }
    // With recoding on, even ASCII bytes go through CharToSymbol, so fHtmlDec_Recoded is set as
    // soon as one literal byte is handled and does not prove that some byte changed.
    const bool   recode = encoding != eEnc_Utf8  &&  encoding != eEnc_Ascii;
    const char*  src = str.data();
    const size_t n   = str.size();
    CStringUTF8 out;
    out.reserve(n);
    THtmlDecode result = 0;

    enum EKind { eNamed, eDecimal, eHex };
    for (size_t i = 0;  i < n;  ++i) {
        const unsigned char c = s_U(src[i]);
        if (c == '&'  &&  i + 1 < n) {
            const unsigned char c1 = s_U(src[i + 1]);
            // A body of 0 means that no reference starts here. A real body is at least 1, because
            // it comes after the '&'.
            size_t body = 0;
            EKind  kind = eNamed;
            if (s_IsLetter(c1, dialect)) {
                body = i + 1;
            } else if (c1 == '#'  &&  i + 2 < n) {
                const unsigned char c2 = s_U(src[i + 2]);
                if (s_IsDecimal(char(c2))) {
                    body = i + 2;
                    kind = eDecimal;
                } else if ((c2 == 'x'  ||  c2 == 'X')  &&  i + 3 < n
                           &&  s_IsHex(s_U(src[i + 3]))) {
                    body = i + 3;
                    kind = eHex;
                }
            }
            if (body) {
                size_t end = body;
                bool   ok  = false;
                // The semicolon must come within 15 bytes of the start of the body, which bounds
                // the work for a stray '&'. A byte that does not fit the kind of reference, or a
                // missing semicolon, leaves ok false.
                for ( ;  end < n  &&  end - body <= 15;  ++end) {
                    const unsigned char b = s_U(src[end]);
                    if (b == ';') {
                        ok = end > body;
                        break;
                    }
                    const bool fits = kind == eNamed
                        ? (s_IsLetter(b, dialect)  ||  s_IsDecimal(char(b)))
                        : kind == eDecimal ? s_IsDecimal(char(b)) : s_IsHex(b);
                    if ( !fits ) {
                        break;
                    }
                }
                TUnicodeSymbol code = 0;
                if (ok) {
                    if (kind == eNamed) {
                        ok = false;
                        const size_t len = end - body;
                        for (const SHtmlEntity* e = dialect.entities;
                             e->code != 0;  ++e) {
                            // The zero test after strncmp demands equal length; otherwise "sup"
                            // would match the row for "sup1". The comparison is case-sensitive, as
                            // it must be to tell "dagger" from "Dagger".
                            if (strncmp(e->name, src + body, len) == 0
                                &&  e->name[len] == '\0') {
                                code = e->code;
                                ok = true;
                                break;
                            }
                        }
                        if (ok) {
                            result |= fHtmlDec_NamedDecoded;
                        }
                    } else {
                        // at most 15 digits, so 64 bits never wrap
                        uint64_t v = 0;
                        for (size_t k = body;  k < end;  ++k) {
                            const unsigned char d = s_U(src[k]);
                            // OR-ing 0x20 turns 'A' to 'F' into lower case, so one subtraction
                            // serves both cases. For &#x1F; the value is 1 and then 1 * 16 + 15 =
                            // 31.
                            v = v * (kind == eHex ? 16u : 10u)
                                + (s_IsDecimal(char(d)) ? d - '0'
                                   : unsigned((d | 0x20) - 'a' + 10));
                        }
                        // Zero, surrogates and values above the Unicode range are not characters
                        // that may be written, so they become the replacement character U+FFFD.
                        // They still count as decoded.
                        code = (v == 0  ||  v > 0x10FFFF
                                ||  (v >= 0xD800  &&  v <= 0xDFFF))
                            ? 0xFFFD : TUnicodeSymbol(v);
                        result |= fHtmlDec_NumericDecoded;
                    }
                }
                if (ok) {
                    CUtf8::x_AppendChar(out, code);
                    // The loop's own step then moves past the semicolon.
                    i = end;
                    continue;
                }
            }
        }
        // a literal byte
        if (recode) {
            CUtf8::x_AppendChar(out, CUtf8::CharToSymbol(char(c), encoding));
            result |= fHtmlDec_Recoded;
        } else {
            out += char(c);
        }
    }
    if (result_flags) {
        *result_flags = result;
    }
    return out;
}

string NStr::JsonEncode(const CTempString str)
{
    const size_t n = str.size();
    string out;
    out.reserve(n);
    for (size_t i = 0;  i < n;  ++i) {
        const unsigned char c = s_U(str[i]);
        if (c == '"'  ||  c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 32  &&  c <= 127) {
            out += char(c);
        } else {
            out += "\\u00";
            out += kHexLower[c >> 4];
            out += kHexLower[c & 15];
        }
    }
    return out;
}

// Picks the lightest form that keeps the text one shell word: the bare text, double quotes, single
// quotes, or the $'...' form that bash reads with C escapes.
string NStr::ShellEncode(const string& str)
{
    for (unsigned char c : str) {
        // One byte that is not printable decides for the $'...' form. PrintableString also escapes
        // the apostrophes, so the body cannot end the quoting early.
        if ( !isprint(c) ) {
            return "$'" + PrintableString(str, 0) + "'";
        }
    }
    // An empty text must not be returned bare, or the argument would vanish from the command line;
    // it falls through and comes out as two single quotes.
    if ( !str.empty()
         &&  str.find_first_of("!{} \t\r\n[|&;<>()$`\"'*?#~=%\\") == string::npos ) {
        return str;
    }
    const bool has_apos  = str.find('\'') != string::npos;
    const bool has_dq    = str.find('"')  != string::npos;
    const bool has_bs    = str.find('\\') != string::npos;
    const bool has_other = str.find_first_of("\"\\$`") != string::npos;
    // Inside double quotes the shell still interprets the double quote, backslash, dollar sign and
    // backquote, so this form is taken only when none of them occurs: it's becomes "it's".
    if (has_apos  &&  !has_other) {
        return '"' + str + '"';
    }
    // Single quotes; an apostrophe closes them, is written outside, and
    // reopens them.
    const char* repl = (has_dq  &&  !has_bs) ? "'\"'\"'" : "'\\''";
    string out;
    out.reserve(str.size() + 2);
    out += '\'';
    for (char c : str) {
        if (c == '\'') {
            out += repl;
        } else {
            out += c;
        }
    }
    out += '\'';
    if (out.size() > 2) {
        // drop empty '' pairs left by apostrophes at either end
        size_t pos = 0;
        while ((pos = out.find("''", pos)) != string::npos) {
            // A pair that follows a backslash is an escaped apostrophe and the quote that reopens
            // the text, so it must stay. In 'a'\''b$' the pair after the backslash is such a case.
            // For the text '$x the pair at the very start is empty and goes, which leaves \''$x'.
            if (pos > 0  &&  out[pos - 1] == '\\') {
                ++pos;
            } else {
                out.erase(pos, 2);
            }
        }
    }
    return out;
}

// An apostrophe inside is doubled, so it's becomes 'it''s'. An empty text gives an empty literal
// of two quotes.
string NStr::SQLEncode(const string& str)
{
    string out;
    out.reserve(str.size() + 6);
    out += '\'';
    for (char c : str) {
        if (c == '\'') {
            out += '\'';
        }
        out += c;
    }
    out += '\'';
    return out;
}


/////////////////////////////////////////////////////////////////////////////
//  URL encoding

namespace {

// One entry per byte: the byte itself, "+", or "%XX", zero-terminated.
struct SUrlTable {
    // The second character tells the two kinds of entry apart: it is zero for a byte written as
    // one character and a hexadecimal digit for one written as three. URLEncode and
    // NeedsURLEncoding both rely on this.
    char e[256][4];
};

constexpr SUrlTable s_MakeUrlTable(const char* kept, bool space_plus)
{
    // The empty braces zero the whole table, which terminates the entries of one character and is
    // also required for use in a constant expression.
    SUrlTable t{};
    for (int c = 0;  c < 256;  ++c) {
        bool keep = (c >= 'A'  &&  c <= 'Z')  ||  (c >= 'a'  &&  c <= 'z')
            ||  (c >= '0'  &&  c <= '9');
        for (const char* k = kept;  *k  &&  !keep;  ++k) {
            keep = static_cast<unsigned char>(*k) == c;
        }
        if (keep) {
            t.e[c][0] = char(c);
        } else if (c == ' '  &&  space_plus) {
            t.e[c][0] = '+';
        } else {
            t.e[c][0] = '%';
            t.e[c][1] = "0123456789ABCDEF"[c >> 4];
            t.e[c][2] = "0123456789ABCDEF"[c & 15];
        }
    }
    return t;
}

// The row order must follow the values of NStr::EUrlEncode, because s_UrlTable uses the value
// directly as the index. The mode eUrlEnc_Verbatim has no row here and is answered before the
// lookup.
constexpr SUrlTable kUrlTables[12] = {
    s_MakeUrlTable("!$'()*,-._", true),                    // FormKeepMarks
    s_MakeUrlTable("", true),                              // FormAlnum
    s_MakeUrlTable("", false),                             // AllPercent
    s_MakeUrlTable("./_", true),                           // FormPath
    s_MakeUrlTable("+-.", false),                          // SchemePart
    s_MakeUrlTable("!$&'()*+,-.;=_~", false),              // UserInfoPart
    s_MakeUrlTable("-.", false),                           // HostPart
    s_MakeUrlTable("!$&'()*+,-./:;=@_~", false),           // PathPart
    s_MakeUrlTable("!$'()-./:?@_~", false),                // ArgNamePart
    s_MakeUrlTable("!$'()-./:?@_~", false),                // ArgValuePart
    s_MakeUrlTable("!$&'()*+,-./:;=?@_~", false),          // FragmentPart
    s_MakeUrlTable("!$'()*-._", true)                      // CookieSafe
};
static_assert(kUrlTables[0].e[0x20][0] == '+'  &&  kUrlTables[2].e[0x20][1] == '2',
              "space handling of the URL tables");
static_assert(kUrlTables[7].e[0x25][0] == '%'  &&  kUrlTables[7].e[0x25][1] == '2',
              "the percent sign is always escaped");

// Mode values outside the enumeration are encoded as strictly as possible
// rather than read past the tables.
inline const SUrlTable& s_UrlTable(NStr::EUrlEncode flag)
{
    const unsigned idx = unsigned(flag);
    return kUrlTables[idx < 12 ? idx : unsigned(NStr::eUrlEnc_AllPercent)];
}

inline int s_HexValue(char c)
{
    if (c >= '0'  &&  c <= '9') return c - '0';
    if (c >= 'a'  &&  c <= 'f') return c - 'a' + 10;
    if (c >= 'A'  &&  c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes src into dst; dst may be the very string src points into, since
// the output never runs ahead of the input.
void s_URLDecode(const char* src, size_t n, string& dst, NStr::EUrlDecode flag)
{
    // When dst is the string src points into, it already has n bytes, so no resize happens here
    // that could move the text away from under src.
    if (dst.size() < n) {
        dst.resize(n);
    }
    size_t p = 0;
    for (size_t i = 0;  i < n;  ++i, ++p) {
        const char c = src[i];
        // A '%' is decoded only with two hexadecimal digits after it: "%41" becomes 'A', while
        // "%zz" or a "%4" at the end is kept as written. The second digit is not looked at when
        // the first is bad.
        if (c == '%'  &&  i + 2 < n) {
            const int hi = s_HexValue(src[i + 1]);
            const int lo = hi < 0 ? -1 : s_HexValue(src[i + 2]);
            if (lo >= 0) {
                dst[p] = char((hi << 4) | lo);
                i += 2;
                continue;
            }
        } else if (c == '+'  &&  flag == NStr::eUrlDec_Form) {
            dst[p] = ' ';
            continue;
        }
        dst[p] = c;
    }
    // Each decoded escape makes the output two bytes shorter than the input, so the unused tail is
    // cut off.
    dst.resize(p);
}

} // namespace


// The first pass finds the exact length, the second fills it. With eUrlEnc_FormAlnum "a b&" has 4
// bytes, of which only '&' needs two more, so 6 bytes are reserved for "a+b%26".
string NStr::URLEncode(const CTempString str, EUrlEncode flag)
{
    const size_t n = str.size();
    if (n == 0) {
        return string();
    }
    if (flag == eUrlEnc_Verbatim) {
        return string(str.data(), n);
    }
    const SUrlTable& table = s_UrlTable(flag);
    size_t len = n;
    for (size_t i = 0;  i < n;  ++i) {
        if (table.e[s_U(str[i])][1]) {
            len += 2;
        }
    }
    string out(len, '\0');
    char* dst = &out[0];
    for (size_t i = 0;  i < n;  ++i) {
        const char* e = table.e[s_U(str[i])];
        *dst++ = e[0];
        if (e[1]) {
            *dst++ = e[1];
            *dst++ = e[2];
        }
    }
    return out;
}

string NStr::URLDecode(const CTempString str, EUrlDecode flag)
{
    string out;
    s_URLDecode(str.data(), str.size(), out, flag);
    return out;
}

void NStr::URLDecodeInPlace(string& str, EUrlDecode flag)
{
    s_URLDecode(str.data(), str.size(), str, flag);
}

// True exactly when URLEncode would change the text. The second test is for a space written as
// '+', which has one character like an unchanged byte but a different one.
bool NStr::NeedsURLEncoding(const CTempString str, EUrlEncode flag)
{
    if (str.empty()  ||  flag == eUrlEnc_Verbatim) {
        return false;
    }
    const SUrlTable& table = s_UrlTable(flag);
    for (size_t i = 0;  i < str.size();  ++i) {
        const unsigned char c = s_U(str[i]);
        if (table.e[c][1]  ||  table.e[c][0] != char(c)) {
            return true;
        }
    }
    return false;
}


namespace {

// The text must have a zero byte at s[n], because strtoul and the reads of *p stop there. A colon
// anywhere selects the IPv6 checks; otherwise four decimal fields are expected.
bool s_IsIPAddress(const char* s, size_t n)
{
    if (memchr(s, ':', n)) {
        static const char kMapped[] = "::ffff:";
        bool mapped = n >= 7;
        for (size_t k = 0;  mapped  &&  k < 7;  ++k) {
            mapped = tolower(s_U(s[k])) == kMapped[k];
        }
        if (mapped) {
            return n > 7  &&  s_IsIPAddress(s + 7, n - 7);
        }
        int    colons = 0;
        bool   zeros  = false;  // the one "::" group seen
        size_t digits = 0;
        for (size_t i = 0;  i < n;  ++i) {
            const char c = s[i];
            if (c == '%') {
                break;          // zone index, not checked
            }
            if (c == ':') {
                if (++colons > 7) {
                    return false;
                }
                // Two colons in a row stand for a run of zero groups and may occur once. The digit
                // count restarts at every colon, and a group may have no more than four
                // hexadecimal digits.
                if (i > 0  &&  s[i - 1] == ':') {
                    if (zeros) {
                        return false;
                    }
                    zeros = true;
                }
                digits = 0;
            } else if (++digits > 4  ||  !isxdigit(s_U(c))) {
                return false;
            }
        }
        return colons >= 2;
    }

    const char* p   = s;
    const char* end = s + n;
    for (int field = 0;  field < 4;  ++field) {
        // strtoul would also accept leading white space and a sign, so the first character of each
        // field is tested here.
        if ( !s_IsDecimal(*p) ) {
            return false;
        }
        char* stop = nullptr;
        // strtoul reports overflow only through errno and does not clear it on success, so it must
        // be zeroed before each call. IsIPAddress restores the caller's value afterwards.
        errno = 0;
        const unsigned long value = strtoul(p, &stop, 10);
        if (errno == ERANGE  ||  value > 255) {
            return false;
        }
        p = stop;
        if (field < 3) {
            if (*p != '.') {
                return false;
            }
            ++p;
        }
    }
    // also rejects a text with a zero byte inside it
    return p == end;
}

} // namespace


// Gives the checker a zero-terminated text. A view that does not end in a zero byte is copied, to
// the stack up to 255 bytes so that the usual short address needs no allocation, and to a string
// beyond that.
bool NStr::IsIPAddress(const CTempStringEx str)
{
    const int saved_errno = errno;
    const size_t n = str.size();
    bool result;
    if (str.HasZeroAtEnd()) {
        result = s_IsIPAddress(str.data(), n);
    } else if (n <= 255) {
        char buf[256];
        memcpy(buf, str.data(), n);
        buf[n] = '\0';
        result = s_IsIPAddress(buf, n);
    } else {
        const string copy(str.data(), n);
        result = s_IsIPAddress(copy.c_str(), n);
    }
    errno = saved_errno;
    return result;
}


/////////////////////////////////////////////////////////////////////////////
//  Encoder adaptors

string CStringEncoder_Url::Encode(const CTempString src, EStringType) const
{
    return NStr::URLEncode(src, m_Flag);
}

string CStringDecoder_Url::Decode(const CTempString src, EStringType) const
{
    return NStr::URLDecode(src, m_Flag);
}

// The encoded form is owned by one object, so a copy gets a string of its own. A null m_Encoded
// means that the original needs no encoding, and the copy keeps that state.
CEncodedString::CEncodedString(const CEncodedString& other)
    : m_Original(other.m_Original),
      m_Encoded(other.m_Encoded ? new string(*other.m_Encoded) : nullptr)
{
}

CEncodedString& CEncodedString::operator=(const CEncodedString& other)
{
    if (this != &other) {
        m_Original = other.m_Original;
        if (other.m_Encoded) {
            m_Encoded.reset(new string(*other.m_Encoded));
        } else {
            m_Encoded.reset();
        }
    }
    return *this;
}

// Keeps m_Encoded null when the encoding would equal the original. In both branches m_Original is
// assigned before the old encoded string is replaced or released, so s may also view that string.
void CEncodedString::SetString(const CTempString s, NStr::EUrlEncode flag)
{
    // s may view m_Original itself: encode before replacing it
    if (NStr::NeedsURLEncoding(s, flag)) {
        string encoded = NStr::URLEncode(s, flag);
        m_Original.assign(s.data(), s.size());
        if (m_Encoded) {
            *m_Encoded = std::move(encoded);
        } else {
            m_Encoded.reset(new string(std::move(encoded)));
        }
    } else {
        m_Original.assign(s.data(), s.size());
        m_Encoded.reset();
    }
}


/////////////////////////////////////////////////////////////////////////////
//  CUtf8

namespace {

// Bytes 128..159 of Windows-1252; the five undefined ones map to '?'.
const TUnicodeSymbol kWin1252[32] = {
    0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x003F, 0x017D, 0x003F,
    0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178
};

[[noreturn]] void s_ThrowNotUtf8(void)
{
    s_ThrowStr(CStringException::eBadArgs, "Source string is not in UTF8 format");
}

// SymbolToChar without throwing: 0 done, 1 unacceptable encoding,
// 2 not representable.
int s_SymbolToChar(TUnicodeSymbol sym, EEncoding encoding, char& ch)
{
    if (encoding == eEnc_Unknown  ||  encoding == eEnc_Utf8) {
        return 1;
    }
    // Symbols below 256 are taken over by value, so the table search below is left with larger
    // ones and the '?' fillers, 0x3F, can never match it. U+20AC is found at index 0 and becomes
    // byte 128.
    if (sym < 256) {
        ch = char(sym);
        return 0;
    }
    if (encoding == eEnc_Win1252) {
        for (int k = 0;  k < 32;  ++k) {
            if (kWin1252[k] == sym) {
                ch = char(128 + k);
                return 0;
            }
        }
    }
    return 2;
}

// Decodes the symbol at p (never reading at or past end); p moves past it.
TUnicodeSymbol s_DecodeSymbol(const char*& p, const char* end)
{
    // The count from the lead byte is checked against end before each further read, so a sequence
    // cut off by the end of the text throws and does not run past it.
    size_t more = 0;
    TUnicodeSymbol sym = CUtf8::DecodeFirst(*p++, more);
    for ( ;  more;  --more) {
        if (p == end) {
            s_ThrowNotUtf8();
        }
        sym = CUtf8::DecodeNext(sym, *p++);
    }
    return sym;
}

template <class TUnit>
void s_AssignUnits(string& dest, const TUnit* src, size_t count)
{
    size_t bytes = 0;
    for (size_t i = 0;  i < count;  ++i) {
        bytes += CUtf8::x_BytesNeeded(TUnicodeSymbol(src[i]));
    }
    // Built apart and moved in at the end, so dest is untouched if an allocation fails. The first
    // pass sums x_BytesNeeded so that one allocation is enough.
    string result;
    result.reserve(bytes);
    for (size_t i = 0;  i < count;  ++i) {
        CUtf8::x_AppendChar(result, TUnicodeSymbol(src[i]));
    }
    dest = std::move(result);
}

template <class TUnit>
size_t s_UnitCount(const TUnit* src)
{
    // The buffer must not be null and must end in a zero unit, as nothing else stops the loop.
    size_t n = 0;
    while (src[n]) ++n;
    return n;
}

} // namespace


string CUtf8::EncodingToString(EEncoding encoding)
{
    switch (encoding) {
    case eEnc_Utf8:    return "UTF-8";
    case eEnc_Ascii:   return "US-ASCII";
    case eEnc_Latin1:  return "ISO-8859-1";
    case eEnc_Win1252: return "windows-1252";
    default:
        break;
    }
    s_ThrowStr(CStringException::eBadArgs, "Cannot convert encoding to string");
}

// Unlike EncodingToString, which throws for an encoding without a name, an unrecognised name here
// gives eEnc_Unknown. Case is ignored, and the names EncodingToString returns are all understood.
EEncoding CUtf8::StringToEncoding(const CTempString str)
{
    static const char* const kAscii[] = {
        "ANSI_X3.4-1968", "iso-ir-6", "ANSI_X3.4-1986", "ISO_646.irv:1991",
        "ASCII", "ISO646-US", "US-ASCII", "us", "IBM367", "cp367", "csASCII"
    };
    static const char* const kLatin1[] = {
        "ISO_8859-1:1987", "iso-ir-100", "ISO_8859-1", "ISO-8859-1",
        "latin1", "l1", "IBM819", "CP819", "csISOLatin1"
    };
    if (NStr::EqualNocase(str, "UTF-8")) {
        return eEnc_Utf8;
    }
    if (NStr::EqualNocase(str, "windows-1252")) {
        return eEnc_Win1252;
    }
    for (const char* name : kAscii) {
        if (NStr::EqualNocase(str, name)) return eEnc_Ascii;
    }
    for (const char* name : kLatin1) {
        if (NStr::EqualNocase(str, name)) return eEnc_Latin1;
    }
    return eEnc_Unknown;
}

// The value of a byte is its symbol, apart from bytes 128 to 159 of Windows-1252: 0x80 gives
// U+20AC, and the undefined 0x81 gives '?'. An encoding that is unknown, or in which one byte is
// not one symbol, throws.
TUnicodeSymbol CUtf8::CharToSymbol(char ch, EEncoding encoding)
{
    const unsigned char c = s_U(ch);
    switch (encoding) {
    case eEnc_Unknown:
    case eEnc_Utf8:
        s_ThrowStr(CStringException::eBadArgs, "Unacceptable character encoding");
    case eEnc_Ascii:
    case eEnc_Latin1:
        return c;
    case eEnc_Win1252:
        return (c >= 128  &&  c < 160) ? kWin1252[c - 128] : c;
    }
    s_ThrowStr(CStringException::eBadArgs, "Unsupported character encoding");
}

char CUtf8::SymbolToChar(TUnicodeSymbol sym, EEncoding encoding)
{
    char ch = 0;
    switch (s_SymbolToChar(sym, encoding, ch)) {
    case 0:
        return ch;
    case 1:
        s_ThrowStr(CStringException::eBadArgs, "Unacceptable character encoding");
    default:
        s_ThrowStr(CStringException::eConvert,
                   "Failed to convert symbol to requested encoding");
    }
}

// Judges the text in one pass against all candidates and then takes the strictest that fits:
// ASCII, UTF-8, Latin-1, Windows-1252. The bytes C3 A9 give UTF-8. A lone E9 leaves two bytes
// missing, so it gives Latin-1; a lone 93 gives Windows-1252, and a lone 81 gives eEnc_Unknown.
EEncoding CUtf8::GuessEncoding(const CTempString src)
{
    if (src.empty()) {
        return eEnc_Ascii;
    }
    bool   low_only = true, utf8 = true, no_c1 = true, win1252 = true;
    size_t more = 0;
    for (const char ch : src) {
        const unsigned char c = s_U(ch);
        bool continuation = false;
        if (more) {
            if (x_EvalNext(ch)) {
                --more;
                continuation = true;
            } else {
                // Once UTF-8 is ruled out it stays so: x_EvalFirst is no longer called, and more
                // stays 0 for the rest of the loop.
                utf8 = false;
                more = 0;
            }
        }
        if (c >= 128) {
            low_only = false;
            // These tests also cover continuation bytes, since the text may turn out later not to
            // be UTF-8 and the single-byte guess then needs the facts about all bytes.
            if (c < 160) {
                no_c1 = false;
                if (c == 129  ||  c == 141  ||  c == 143  ||  c == 144
                    ||  c == 157) {
                    win1252 = false;
                }
            }
            if ( !continuation  &&  utf8  &&  !x_EvalFirst(ch, more) ) {
                utf8 = false;
            }
        }
    }
    if (low_only) {
        return eEnc_Ascii;
    }
    // A sequence still waiting for bytes at the end of the text rules out UTF-8.
    if (utf8  &&  more == 0) {
        return eEnc_Utf8;
    }
    if (win1252) {
        return no_c1 ? eEnc_Latin1 : eEnc_Win1252;
    }
    return eEnc_Unknown;
}

// Pure ASCII fits every encoding. Text guessed as Latin-1 has no bytes from 128 to 159 and so
// reads the same in Windows-1252, but not the other way round. Latin-1 text whose bytes happen to
// form UTF-8, such as C3 A9, does not match eEnc_Latin1.
bool CUtf8::MatchEncoding(const CTempString src, EEncoding encoding)
{
    switch (GuessEncoding(src)) {
    case eEnc_Ascii:   return true;
    case eEnc_Utf8:    return encoding == eEnc_Utf8;
    case eEnc_Win1252: return encoding == eEnc_Win1252;
    case eEnc_Latin1:  return encoding == eEnc_Latin1
                           ||  encoding == eEnc_Win1252;
    default:           return false;
    }
}

CStringUTF8 CUtf8::AsUTF8(const CTempString src, EEncoding encoding,
                          EValidate validate)
{
    CStringUTF8 result;
    x_Append(result, src, encoding, validate);
    return result;
}

// Appends and keeps what dest already holds. The declared encoding is checked only under
// eCheckInput, while an unknown one is guessed in either case. On the recoding path src must not
// view dest, because the reserve may move its buffer.
CStringUTF8& CUtf8::x_Append(CStringUTF8& dest, const CTempString src,
                             EEncoding encoding, EValidate validate)
{
    if (encoding == eEnc_Unknown) {
        encoding = GuessEncoding(src);
        if (encoding == eEnc_Unknown) {
            s_ThrowStr(CStringException::eBadArgs,
                       "Unable to guess the source string encoding");
        }
    } else if (validate == eCheckInput  &&  !MatchEncoding(src, encoding)) {
        s_ThrowStr(CStringException::eBadArgs,
                   "Source string does not match the declared encoding");
    }
    // ASCII is already valid UTF-8, so both kinds are copied as bytes, without a check at this
    // point.
    if (encoding == eEnc_Utf8  ||  encoding == eEnc_Ascii) {
        dest.append(src.data(), src.size());
        return dest;
    }
    size_t needed = 0;
    for (const char ch : src) {
        needed += x_BytesNeeded(CharToSymbol(ch, encoding));
    }
    if (needed == 0) {
        return dest;
    }
    if (dest.capacity() < dest.size() + needed + 1) {
        dest.reserve(dest.size() + needed + 1);
    }
    for (const char ch : src) {
        x_AppendChar(dest, CharToSymbol(ch, encoding));
    }
    return dest;
}

// Writes the symbol in one to four bytes with six bits in each continuation byte. U+20AC gives E2
// from 0xE0 | 2, 82 from 0x80 | 2 and AC from 0x80 | 0x2C. The range is not checked here;
// HtmlDecode replaces surrogates and codes above 0x10FFFF before calling.
CStringUTF8& CUtf8::x_AppendChar(CStringUTF8& dest, TUnicodeSymbol c)
{
    if (c < 0x80) {
        dest += char(c);
    } else if (c < 0x800) {
        dest += char(0xC0 | (c >> 6));
        dest += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        dest += char(0xE0 | (c >> 12));
        dest += char(0x80 | ((c >> 6) & 0x3F));
        dest += char(0x80 | (c & 0x3F));
    } else {
        dest += char(0xF0 | (c >> 18));
        dest += char(0x80 | ((c >> 12) & 0x3F));
        dest += char(0x80 | ((c >> 6) & 0x3F));
        dest += char(0x80 | (c & 0x3F));
    }
    return dest;
}

// The limits must stay equal to those in x_AppendChar, or the sizes reserved from this would be
// wrong.
size_t CUtf8::x_BytesNeeded(TUnicodeSymbol c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The lead bytes 192 and 193 could only start overlong forms of ASCII, and those from 245 up lie
// beyond the last Unicode code, so they are refused. DecodeFirst is wider and accepts 192 and 193
// and also 245 to 247.
bool CUtf8::x_EvalFirst(char ch, size_t& more)
{
    const unsigned char c = s_U(ch);
    more = 0;
    if (c < 128)              return true;
    if (c >= 194  &&  c <= 223) { more = 1; return true; }
    if (c >= 224  &&  c <= 239) { more = 2; return true; }
    if (c >= 240  &&  c <= 244) { more = 3; return true; }
    return false;
}

bool CUtf8::x_EvalNext(char ch)
{
    const unsigned char c = s_U(ch);
    return c >= 128  &&  c <= 191;
}

// Counts whole symbols and sets err to the byte where decoding could not go on. For a wrong
// continuation byte that is the byte itself and not its lead: in 'a', C3, 'b' the count is 1 and
// err points at 'b'.
size_t CUtf8::x_GetValidSymbolCount(const CTempString src,
                                    CTempString::const_iterator& err)
{
    const char* p   = src.data();
    const char* end = p + src.size();
    size_t count = 0;
    while (p < end) {
        size_t more = 0;
        if ( !x_EvalFirst(*p, more) ) {
            err = p;
            return count;
        }
        const char* q = p + 1;
        for ( ;  more;  --more, ++q) {
            if (q == end  ||  !x_EvalNext(*q)) {
                err = q;
                return count;
            }
        }
        p = q;
        ++count;
    }
    err = end;
    return count;
}

// The result is a view into src of at most 32 bytes before the error and 16 from it on, so it is
// usable only while the source text lives.
CTempString CUtf8::x_GetErrorFragment(const CTempString src)
{
    CTempString::const_iterator err = nullptr;
    x_GetValidSymbolCount(src, err);
    const char* begin = src.data();
    const char* end   = begin + src.size();
    if (err == end) {
        return CTempString();
    }
    const char* from = err - begin > 32 ? err - 32 : begin;
    const char* to   = end - err > 16 ? err + 16 : end;
    return CTempString(from, size_t(to - from));
}

namespace {
[[noreturn]] void s_ThrowBadUtf8(const CTempString src,
                                 CStringException::EErrCode code)
{
    // The scan is repeated to find the offset for the exception. The fragment goes through
    // PrintableString because by its nature it may hold bytes that cannot be shown in a message.
    CTempString::const_iterator err = nullptr;
    CUtf8::x_GetValidSymbolCount(src, err);
    s_ThrowStr(code, "Source string is not in UTF8 format: "
               + NStr::PrintableString(CUtf8::x_GetErrorFragment(src)),
               size_t(err - src.data()));
}
} // namespace

void CUtf8::x_Validate(const CTempString src)
{
    if ( !MatchEncoding(src, eEnc_Utf8) ) {
        s_ThrowBadUtf8(src, CStringException::eBadArgs);
    }
}

size_t CUtf8::GetSymbolCount(const CTempString src)
{
    CTempString::const_iterator err = nullptr;
    const size_t count = x_GetValidSymbolCount(src, err);
    if (err != src.data() + src.size()) {
        s_ThrowBadUtf8(src, CStringException::eFormat);
    }
    return count;
}

// A symbol that the target encoding cannot hold is replaced by substitute, which may be of any
// length, or throws if substitute is null. For a UTF-8 target the bytes are copied, and
// eCheckInput alone decides whether they are checked.
string CUtf8::AsSingleByteString(const CTempString src, EEncoding encoding,
                                 const char* substitute, EValidate validate)
{
    if (validate == eCheckInput) {
        x_Validate(src);
    }
    if (encoding == eEnc_Utf8) {
        return string(src.data(), src.size());
    }
    string result;
    // One byte per symbol is expected, with longer substitutes left to normal growth. The count
    // also throws at an invalid byte, so such input is refused here even when validation was not
    // asked for.
    result.reserve(GetSymbolCount(src) + 1);
    const char* p   = src.data();
    const char* end = p + src.size();
    while (p < end) {
        const TUnicodeSymbol sym = s_DecodeSymbol(p, end);
        char ch = 0;
        const int rc = s_SymbolToChar(sym, encoding, ch);
        if (rc == 0) {
            result += ch;
        } else if (substitute) {
            result += substitute;
        } else {
            SymbolToChar(sym, encoding);    // throws the matching error
        }
    }
    return result;
}

// Strips the length marker from the lead byte and reports how many bytes follow. For E2 82 AC it
// returns 2 with more set to 2; DecodeNext then makes 2 * 64 + 2 = 130 and 130 * 64 + 44 = 8364,
// which is U+20AC.
TUnicodeSymbol CUtf8::DecodeFirst(char ch, size_t& more)
{
    const unsigned char c = s_U(ch);
    more = 0;
    if (c < 128) {
        return c;
    }
    if (c >= 192  &&  c <= 223) { more = 1; return c & 31; }
    if (c >= 224  &&  c <= 239) { more = 2; return c & 15; }
    if (c >= 240  &&  c <= 247) { more = 3; return c & 7; }
    s_ThrowNotUtf8();
}

TUnicodeSymbol CUtf8::DecodeNext(TUnicodeSymbol ch_first, char ch)
{
    const unsigned char c = s_U(ch);
    if (c < 128  ||  c > 191) {
        s_ThrowNotUtf8();
    }
    return (ch_first << 6) | (c & 63);
}

bool CUtf8::IsWhiteSpace(TUnicodeSymbol c)
{
    // Below U+0085 the C locale decides through iswspace; from there on the list is fixed, so the
    // result does not depend on how the platform classifies wide characters.
    if (c < 0x85) {
        return iswspace(wint_t(c)) != 0;
    }
    return c == 0x85  ||  c == 0xA0  ||  c == 0x1680  ||  c == 0x180E
        ||  (c >= 0x2000  &&  c <= 0x200A)
        ||  c == 0x2028  ||  c == 0x2029  ||  c == 0x202F  ||  c == 0x205F
        ||  c == 0x3000;
}

// Returns a view into str without copying, so the text must outlive the result. White space is
// judged by whole symbols, and malformed UTF-8 met on the way throws.
CTempString CUtf8::TruncateSpaces_Unsafe(const CTempString str,
                                         NStr::ETrunc where)
{
    const char* begin = str.data();
    const char* end   = begin + str.size();
    if (where == NStr::eTrunc_Leading  ||  where == NStr::eTrunc_LeadingAndTrailing) {
        while (begin < end) {
            const char* p = begin;
            if ( !IsWhiteSpace(s_DecodeSymbol(p, end)) ) {
                break;
            }
            begin = p;
        }
    }
    if (where == NStr::eTrunc_Trailing  ||  where == NStr::eTrunc_LeadingAndTrailing) {
        while (end > begin) {
            const char* lead = end - 1;
            // UTF-8 can be read backwards by stepping over continuation bytes to the lead byte.
            // The lower limit is begin, so a trailing pass never goes back into what the leading
            // pass removed.
            while (lead > begin  &&  x_EvalNext(*lead)) {
                --lead;
            }
            const char* p = lead;
            if ( !IsWhiteSpace(s_DecodeSymbol(p, end)) ) {
                break;
            }
            end = lead;
        }
    }
    if (begin == end) {
        return CTempString();
    }
    return CTempString(begin, size_t(end - begin));
}

CStringUTF8& CUtf8::TruncateSpacesInPlace(CStringUTF8& str, NStr::ETrunc where)
{
    if (str.empty()) {
        return str;
    }
    const CTempString t = TruncateSpaces_Unsafe(str, where);
    // An empty result is a default view that does not point into str, so the offset below must not
    // be computed from it.
    if (t.empty()) {
        str.clear();
    } else {
        const size_t from = size_t(t.data() - str.data());
        // The tail goes first, while the offset from still holds. For two spaces, "ab" and one
        // space, from is 2: erase(4) leaves the two spaces and "ab", and erase(0, 2) leaves "ab".
        str.erase(from + t.size());
        str.erase(0, from);
    }
    return str;
}


/////////////////////////////////////////////////////////////////////////////
//  CStringUTF8_DEPRECATED

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const CTempString src)
{
    // Text without a stated encoding is taken as Latin-1 and not checked or guessed. In that
    // encoding every byte is a symbol, so the conversion cannot fail on the content; bytes from
    // 128 up become two bytes each.
    CUtf8::x_Append(*this, src, eEnc_Latin1, CUtf8::eTrustInput);
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const string& src)
{
    CUtf8::x_Append(*this, src, eEnc_Latin1, CUtf8::eTrustInput);
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const char* src)
{
    // A null pointer gives an empty string here, and also in the constructor that takes an
    // encoding.
    CUtf8::x_Append(*this, src ? CTempString(src) : CTempString(),
                    eEnc_Latin1, CUtf8::eTrustInput);
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const CTempString src,
                                               EEncoding encoding,
                                               EValidate validate)
{
    // The cast goes through int, so the EValidate values of this class and of CUtf8 must stay
    // numerically equal.
    CUtf8::x_Append(*this, src, encoding, CUtf8::EValidate(int(validate)));
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const string& src,
                                               EEncoding encoding,
                                               EValidate validate)
{
    CUtf8::x_Append(*this, src, encoding, CUtf8::EValidate(int(validate)));
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const char* src,
                                               EEncoding encoding,
                                               EValidate validate)
{
    CUtf8::x_Append(*this, src ? CTempString(src) : CTempString(),
                    encoding, CUtf8::EValidate(int(validate)));
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const std::u32string& src)
{
    s_AssignUnits(*this, src.data(), src.size());
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const std::u16string& src)
{
    s_AssignUnits(*this, src.data(), src.size());
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const std::wstring& src)
{
    s_AssignUnits(*this, src.data(),
                  src.size());
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(ECharBufferType type,
                                               const char16_t* src,
                                               size_t count)
{
    // The count is used only for a counted buffer with a real length. Otherwise the units up to
    // the first zero are counted, and src must then be non-null and zero-terminated.
    if (type != eBufCounted  ||  count == NStr::npos) {
        count = s_UnitCount(src);
    }
    s_AssignUnits(*this, src, count);
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(ECharBufferType type,
                                               const wchar_t* src,
                                               size_t count)
{
    if (type != eBufCounted  ||  count == NStr::npos) {
        count = s_UnitCount(src);
    }
    s_AssignUnits(*this, src, count);
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(ECharBufferType type,
                                               const char32_t* src,
                                               size_t count)
{
    if (type != eBufCounted  ||  count == NStr::npos) {
        count = s_UnitCount(src);
    }
    s_AssignUnits(*this, src, count);
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const char16_t* src)
{
    // Unlike the constructors from const char*, this one and the two below have no test for null,
    // because s_UnitCount reads the first unit at once.
    s_AssignUnits(*this, src, s_UnitCount(src));
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const wchar_t* src)
{
    s_AssignUnits(*this, src,
                  s_UnitCount(src));
}

CStringUTF8_DEPRECATED::CStringUTF8_DEPRECATED(const char32_t* src)
{
    s_AssignUnits(*this, src, s_UnitCount(src));
}


} // namespace vorn
