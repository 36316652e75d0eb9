/// @file vornstre.cpp
/// Stream helpers, stream encoding forms and the Base64 codecs.

#include <corelib/vornstre.hpp>
#include <corelib/stream_utils.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <type_traits>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Line reading

CVornIstream& VornGetline(CVornIstream& is, std::string& str, char delim,
                          std::string::size_type* count)
{
    // The string is emptied before the state check, so a stream that is already at its end yields
    // an empty line with failbit set, and no text from an earlier call stays behind. On that early
    // return the caller's count is left as it was.
    str.erase();
    if ( !is.good() ) {
        is.setstate(std::ios::failbit);
        return is;
    }
    const std::istream::int_type kDelim =
        std::istream::traits_type::to_int_type(delim);
    std::string::size_type n = 0;
    char buf[1024];
    for (;;) {
        // One character is taken first to test for the delimiter. The block read below sets
        // failbit when it stores nothing, so an empty line has to be caught here.
        std::istream::int_type c = is.get();
        if (std::istream::traits_type::eq_int_type(c, std::istream::traits_type::eof())
            ||  std::istream::traits_type::eq_int_type(c, kDelim)) {
            // The delimiter is counted although it is not stored: reading "ab\n" gives the text
            // "ab" and a count of 3.
            ++n;
            break;
        }
        // The character belongs to the line, so it goes back for the block read to pick up. A
        // stream that cannot take it back turns bad, and the loop ends with the text read so far.
        is.putback(std::istream::traits_type::to_char_type(c));
        if (is.rdstate() & (std::ios::badbit | std::ios::failbit)) {
            break;
        }
        // This reads at most 1023 characters plus a terminating zero, and leaves the delimiter in
        // the stream. The next turn of the loop then consumes the delimiter, or goes on with a
        // line longer than the buffer.
        is.get(buf, sizeof(buf), delim);
        std::streamsize got = is.gcount();
        str.append(buf, (size_t) got);
        n += (std::string::size_type) got;
        if ( !is.good() ) {
            break;
        }
    }
    if (is.rdstate() == std::ios::eofbit  &&  str.empty()) {
        is.setstate(std::ios::failbit);
    }
    if ( count ) {
        *count = n;
    }
    return is;
}


namespace {
// Restores the format flags of a stream on every exit.
class CFlagsSaver
{
public:
    CFlagsSaver(std::ios& ios) : m_Ios(ios), m_Flags(ios.flags()) {}
    ~CFlagsSaver() { m_Ios.flags(m_Flags); }
private:
    // Held by reference, so the stream must outlive the saver.
    std::ios&          m_Ios;
    std::ios::fmtflags m_Flags;
};
} // namespace


CVornIstream& VornGetline(CVornIstream& is, std::string& str,
                          const std::string& delims,
                          std::string::size_type* count)
{
    str.erase();
    CFlagsSaver saver(is);
    is.unsetf(std::ios::skipws);
    // The second argument tells the sentry not to skip leading white space, so blanks and empty
    // lines at the front reach the loop. The sentry also flushes a tied output stream, and it is
    // false when the stream is not good.
    std::istream::sentry guard(is, true);
    if ( !guard ) {
        is.setstate(std::ios::failbit);
        return is;
    }

    typedef std::istream::traits_type TTraits;
    std::streambuf* sb = is.rdbuf();
    char buf[1024];
    size_t len = 0;     // in buf
    std::string::size_type n = 0;   // stored
    std::ios::iostate state = std::ios::goodbit;
    std::string::size_type extra = 0;
    try {
        for (;;) {
            // Characters come straight from the stream buffer, which avoids building a sentry for
            // each one. The price is that end of data and exceptions must be turned into stream
            // state by hand, as done below.
            TTraits::int_type ic = sb->sbumpc();
            if (TTraits::eq_int_type(ic, TTraits::eof())) {
                state = std::ios::eofbit;
                break;
            }
            char c = TTraits::to_char_type(ic);
            // The position of the match matters, since it limits which character may complete a
            // two-character line end.
            std::string::size_type p = delims.find(c);
            if (p != std::string::npos) {
                extra = 1;
                TTraits::int_type in = sb->sgetc();
                // A second character is swallowed only if it stands later in delims than the
                // first. With delims "\r\n", the input "\r\n" is one line end, while "\n\n" and
                // "\n\r" are two, so empty lines are kept. The next character is only peeked at
                // until it is known to belong.
                if ( !TTraits::eq_int_type(in, TTraits::eof())
                     &&  delims.find(TTraits::to_char_type(in), p + 1)
                         != std::string::npos) {
                    sb->sbumpc();
                    extra = 2;
                }
                break;
            }
            // The local block is moved to the string only when full, so the string grows in steps
            // of 1024 rather than by single characters. What remains in the block is appended
            // after the loop, or in the handler if the buffer throws.
            if (len == sizeof(buf)) {
                str.append(buf, len);
                len = 0;
            }
            buf[len++] = c;
            ++n;
        }
    } catch (...) {
        // As the standard readers do: bad state, and the buffer's own
        // exception passes only if the stream's mask asks for it
        str.append(buf, len);
        if (is.exceptions() & std::ios::badbit) {
            try {
                // With badbit in the exception mask, setstate() throws a failure of its own. It is
                // swallowed here so that the throw below passes on the exception that the buffer
                // raised.
                is.setstate(std::ios::badbit);
            } catch (std::ios_base::failure&) {
            }
            throw;
        }
        is.setstate(std::ios::badbit);
        return is;
    }
    str.append(buf, len);
    if (state) {
        // A last line without a delimiter is a valid result and sets only eofbit. End of data with
        // no text also sets failbit, which ends a loop of the form "while (VornGetline(...))".
        if (str.empty()) {
            state |= std::ios::failbit;
        }
        is.setstate(state);
    }
    if ( count ) {
        *count = n + extra;
    }
    return is;
}


CVornIstream& VornGetlineEOL(CVornIstream& is, std::string& str,
                             std::string::size_type* count)
{
    // Only '\n' ends the line here, so a '\r' before it stays at the end of the string. The
    // overload that takes a set of delimiters can remove both.
    return VornGetline(is, str, '\n', count);
}


/////////////////////////////////////////////////////////////////////////////
// Whole streams

bool VornStreamCopy(CVornOstream& os, CVornIstream& is)
{
    if ( !os.good() ) {
        return false;
    }
    // Inserting a stream buffer that yields no characters sets failbit on the output. Empty input
    // is therefore handled first and counts as a successful copy of nothing.
    if (std::istream::traits_type::eq_int_type(is.peek(),
                                               std::istream::traits_type::eof())) {
        return true;
    }
    os << is.rdbuf();
    if ( !os.good() ) {
        return false;
    }
    // Buffered data may fail only when it is really written out. Flushing before the last state
    // check lets such an error show in the result.
    os.flush();
    return !(os.rdstate() & (std::ios::badbit | std::ios::failbit));
}


void VornStreamCopyThrow(CVornOstream& os, CVornIstream& is)
{
    bool ok = false;
    try {
        // A false result and an exception end the same way for the caller: as one CCoreException.
        // The text of the first exception goes only to the log, so the handlers below must not
        // leave without setting up that throw; they do so by leaving ok false.
        ok = VornStreamCopy(os, is);
    }
    catch (std::exception& e) {
        ERR_POST(Error << "[VornStreamCopy()] Exception: " << e.what());
    }
    catch (...) {
        ERR_POST(Error << "[VornStreamCopy()] Unknown exception");
    }
    if ( !ok ) {
        VORN_THROW(CCoreException, eCore, "VornStreamCopy() failed");
    }
}


std::size_t VornStreamToString(std::string* s, CVornIstream& is,
                               std::string::size_type pos)
{
    const size_t kInitChunk = 5120;
    const size_t kMaxDouble = 1024 * 1024;

    if ( !is.good() ) {
        if ( s ) {
            // Content before pos belongs to the caller and is kept. Cutting the string at pos
            // gives the same outcome as a read that found no data.
            s->resize(pos);
        }
        is.setstate(std::ios::failbit);
        return 0;
    }

    // Used when no string is given: each block overwrites the one before, and only the number of
    // bytes is kept. The block size then stays at 5120, because it grows only together with the
    // string.
    char scratch[kInitChunk];
    if ( !s ) {
        pos = 0;
    } else if (s->size() < pos + kInitChunk) {
        s->resize(pos + kInitChunk);
    }

    size_t chunk = kInitChunk;
    size_t total = 0;
    try {
        do {
            // The string must hold at least pos + total + chunk characters at this point, since
            // read() writes straight into it. The resize before the loop and the one after each
            // full block keep this true.
            char* dst = s ? &(*s)[pos + total] : scratch;
            is.read(dst, (std::streamsize) chunk);
            size_t got = (size_t) is.gcount();
            total += got;
            if (got == chunk  &&  s) {
                // The block doubles while it is below 1 MB: 5120, 10240 and so on up to 655360,
                // then 1310720, where it stays. Large inputs thus need few resizes, yet the unused
                // tail has a limit.
                if (chunk < kMaxDouble) {
                    chunk <<= 1;
                }
                s->resize(pos + total + chunk);
            }
        } while (is.good());
    } catch (...) {
        if ( s ) {
            s->resize(pos + total);
        }
        throw;
    }
    if ( s ) {
        // The string was grown ahead of the data, so the part that was not filled is cut off here.
        s->resize(pos + total);
    }

    if ( !total ) {
        is.setstate(std::ios::failbit);
        return 0;
    }
    // A read that comes up short at the normal end sets eofbit and failbit together. Failbit is
    // dropped so that the caller sees a plain end of data. In other states the result is 0,
    // although the string keeps the bytes that were read.
    if (is.rdstate() == (std::ios::eofbit | std::ios::failbit)) {
        is.clear(std::ios::eofbit);
        return total;
    }
    return 0;
}


bool VornStreamCompare(CVornIstream& is1, CVornIstream& is2)
{
    const std::ios::iostate kBad = std::ios::badbit | std::ios::failbit;
    while ( !(is1.rdstate() & kBad)  &&  !(is2.rdstate() & kBad) ) {
        std::istream::int_type c1 = is1.get();
        std::istream::int_type c2 = is2.get();
        // The end marker, usually -1, becomes 0xFF under the mask and so can equal a real 0xFF
        // byte. That does not make the streams equal: the side that ended leaves the loop through
        // its failbit, and the eof test below requires both to have ended.
        if ((c1 & 0xFF) != (c2 & 0xFF)) {
            return false;
        }
    }
    return is1.eof()  &&  is2.eof();
}


namespace {

// One side of a text comparison, read in blocks.
class CTextCompareSide
{
public:
    CTextCompareSide(CVornIstream& is, ECompareTextMode mode, size_t size)
        : m_Is(is), m_Mode(mode), m_Buf(new char[size]), m_Size(size),
          m_Pos(0), m_Len(0)
    {}

    // The next character that counts, or 0 at the end of the data.
    char Next(void)
    {
        for (;;) {
            if (m_Pos == m_Len) {
                // A short last block sets eofbit and failbit, but its characters are still handed
                // out. Only the following read, which gets nothing, ends the data. When the length
                // is an exact multiple of the block size, that extra read is also what sets
                // eofbit.
                m_Is.read(m_Buf.get(), (std::streamsize) m_Size);
                m_Len = (size_t) m_Is.gcount();
                m_Pos = 0;
                if ( !m_Len ) {
                    return '\0';
                }
            }
            char c = m_Buf[m_Pos++];
            if ( !x_Skip(c) ) {
                return c;
            }
        }
    }

private:
    bool x_Skip(char c) const
    {
        switch (m_Mode) {
        case eCompareText_SkipEol:
            return c == '\r'  ||  c == '\n';
        case eCompareText_SkipSpace:
            // The cast is needed because isspace() is undefined for negative values other than
            // EOF, and char may be signed.
            return isspace((unsigned char) c) != 0;
        default:
            return false;
        }
    }

    CVornIstream&           m_Is;
    ECompareTextMode        m_Mode;
    std::unique_ptr<char[]> m_Buf;
    size_t                  m_Size;
    size_t                  m_Pos;
    size_t                  m_Len;
};


// Read-only view of memory as a stream buffer (no copy of the data).
class CMemoryStreambuf : public std::streambuf
{
public:
    CMemoryStreambuf(const char* data, size_t size)
    {
        // setg() takes non-const pointers, hence the cast. No put area is set up, so the data is
        // not written through this buffer. The memory must stay valid and unchanged in size as
        // long as the buffer is in use.
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }
};

} // namespace


bool VornStreamCompareText(CVornIstream& is1, CVornIstream& is2,
                           ECompareTextMode mode, std::streamsize buf_size)
{
    // A size of zero would make each read return nothing and look like the end of the data, so
    // zero and negative sizes fall back to 4096.
    size_t size = buf_size > 0 ? (size_t) buf_size : 4096;
    // Each side reads ahead in blocks, so after a mismatch the streams may stand well past the
    // characters that differed.
    CTextCompareSide side1(is1, mode, size);
    CTextCompareSide side2(is2, mode, size);
    char c1, c2;
    do {
        c1 = side1.Next();
        c2 = side2.Next();
    } while (c1  &&  c2  &&  c1 == c2);
    // The loop also ends when one side runs out before the other, and then the characters differ
    // here. Characters skipped by the mode do not count: with eCompareText_SkipEol, "a\r\nb"
    // matches "ab".
    if (c1 != c2) {
        return false;
    }
    // A stream that stopped on an error without reaching its end must not pass as equal.
    return is1.eof()  &&  is2.eof();
}


bool VornStreamCompareText(CVornIstream& is, const std::string& str,
                           ECompareTextMode mode, std::streamsize buf_size)
{
    CMemoryStreambuf sb(str.data(), str.size());
    std::istream is2(&sb);
    // The same mode applies to the string, so line ends or spaces in it are skipped just as in the
    // stream.
    return VornStreamCompareText(is, is2, mode, buf_size);
}


/////////////////////////////////////////////////////////////////////////////
// Output string stream to string

namespace {
// Reaches the put area of a string buffer without copying its content.
struct SPutAreaAccess : public std::stringbuf
{
    static const char* Begin(std::streambuf* sb)
    {
        // pbase() is protected, but a derived class may name it through its own scope. The
        // resulting member pointer has the type of the base class, so it works on a plain
        // streambuf, and no SPutAreaAccess object is needed.
        return (sb->*(&SPutAreaAccess::pbase))();
    }
    static const char* End(std::streambuf* sb)
    {
        return (sb->*(&SPutAreaAccess::pptr))();
    }
};
} // namespace


CVornOstrstreamToString::operator std::string(void) const
{
    std::streambuf* sb = m_Out.rdbuf();
    const char* begin = SPutAreaAccess::Begin(sb);
    const char* end   = SPutAreaAccess::End(sb);
    // A buffer that has not been written to may have no put area at all, so null pointers and an
    // empty range both give an empty string.
    if (!begin  ||  end <= begin) {
        return std::string();
    }
    return std::string(begin, (size_t)(end - begin));
}


CVornOstream& operator<<(CVornOstream& out, const CVornOstrstreamToString& s)
{
    // The characters go from one buffer to the other without a temporary string. Since write() is
    // unformatted, a field width set on the output has no effect here.
    std::streambuf* sb = s.m_Out.rdbuf();
    const char* begin = SPutAreaAccess::Begin(sb);
    const char* end   = SPutAreaAccess::End(sb);
    if (begin  &&  end > begin) {
        out.write(begin, end - begin);
    }
    return out;
}


/////////////////////////////////////////////////////////////////////////////
// Case and printable-form inserters

CVornOstream& operator<<(CVornOstream& out, CUpcaseStringConverter s)
{
    for (char c : s.m_String) {
        // The cast keeps characters above 127 in the range that toupper() accepts. put() is
        // unformatted, so a field width is not applied or used up.
        out.put((char) toupper((unsigned char) c));
    }
    return out;
}


CVornOstream& operator<<(CVornOstream& out, CUpcaseCharPtrConverter s)
{
    // The pointer is dereferenced at once, so it must not be null and the text must end with a
    // zero.
    for (const char* p = s.m_String;  *p;  ++p) {
        out.put((char) toupper((unsigned char) *p));
    }
    return out;
}


CVornOstream& operator<<(CVornOstream& out, CLocaseStringConverter s)
{
    for (char c : s.m_String) {
        out.put((char) tolower((unsigned char) c));
    }
    return out;
}


CVornOstream& operator<<(CVornOstream& out, CLocaseCharPtrConverter s)
{
    for (const char* p = s.m_String;  *p;  ++p) {
        out.put((char) tolower((unsigned char) *p));
    }
    return out;
}


namespace {

// The named escape of a character, or 0 when it has none.
char s_NamedEscape(char c)
{
    switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    // Both kinds of quotes are escaped, so the result can stand inside either a string or a
    // character literal.
    case '"':  return '"';
    case '\'': return '\'';
    case '\\': return '\\';
    default:   return 0;
    }
}

// Writes `len` bytes in printable form.  The octal escape is written in
// full when an octal digit follows, so that the digits cannot run together.
void s_PrintableString(CVornOstream& out, const char* s, size_t len)
{
    for (size_t i = 0;  i < len;  ++i) {
        char c = s[i];
        char esc = s_NamedEscape(c);
        if ( esc ) {
            char buf[2] = { '\\', esc };
            out.write(buf, 2);
        } else if (isprint((unsigned char) c)) {
            out.put(c);
        } else {
            unsigned char v = (unsigned char) c;
            // An octal escape takes up to three digits, so a digit after it would be read as part
            // of it. Byte 1 followed by 'a' is written as \1a, but followed by '7' it becomes
            // \0017. The digits 8 and 9 are not octal and need no such care.
            bool full = i + 1 < len  &&  s[i + 1] >= '0'  &&  s[i + 1] <= '7';
            char buf[4];
            size_t n = 0;
            buf[n++] = '\\';
            // Leading zeros are left out when the short form is clear: byte 27 gives \33 and byte
            // 200 gives \310. A value of 64 or more also passes the next test, so the middle digit
            // is not lost.
            if (full  ||  v >= 64) {
                buf[n++] = (char)('0' + (v >> 6));
            }
            if (full  ||  v >= 8) {
                buf[n++] = (char)('0' + ((v >> 3) & 7));
            }
            buf[n++] = (char)('0' + (v & 7));
            out.write(buf, (std::streamsize) n);
        }
    }
}

} // namespace


CVornOstream& operator<<(CVornOstream& out, CPrintableStringConverter s)
{
    // The length comes from the string, so zero bytes inside it are written as octal escapes and
    // do not end the output.
    s_PrintableString(out, s.m_String.data(), s.m_String.size());
    return out;
}


CVornOstream& operator<<(CVornOstream& out, CPrintableCharPtrConverter s)
{
    s_PrintableString(out, s.m_String, strlen(s.m_String));
    return out;
}


std::string Printable(char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    // Zero has no named escape and would otherwise come out as \x00.
    if (c == '\0') {
        return std::string("\\0");
    }
    char esc = s_NamedEscape(c);
    if ( esc ) {
        char buf[2] = { '\\', esc };
        return std::string(buf, 2);
    }
    if (isprint((unsigned char) c)) {
        return std::string(1, c);
    }
    // Unlike the stream inserters, this uses two hexadecimal digits: byte 0x1F gives \x1F. The
    // cast to unsigned keeps both table indexes within 0 to 15.
    unsigned char v = (unsigned char) c;
    char buf[4] = { '\\', 'x', kHex[v >> 4], kHex[v & 15] };
    return std::string(buf, 4);
}


/////////////////////////////////////////////////////////////////////////////
// Byte-order marks

namespace {
// Return bytes taken from a stream that has just hit its end: the state
// is cleared so that they can be read again.
void s_ReturnBytes(CVornIstream& input, const unsigned char* bytes, size_t n,
                   bool at_end)
{
    if ( at_end ) {
        // The read that hit the end set eofbit and failbit. Without clearing them, the returned
        // bytes could not be read by the caller.
        input.clear();
    }
    CStreamUtils::x_Pushback(input, reinterpret_cast<const char*>(bytes),
                             (std::streamsize) n);
}
} // namespace


EEncodingForm GetTextEncodingForm(CVornIstream& input, EBOMDiscard discard_bom)
{
    typedef std::istream::traits_type TTraits;
    if ( !input.good() ) {
        return eEncForm_Unknown;
    }
    unsigned char mark[3];
    TTraits::int_type c = input.get();
    if (TTraits::eq_int_type(c, TTraits::eof())) {
        return eEncForm_Unknown;
    }
    mark[0] = (unsigned char) c;
    // All three marks start with one of these bytes, so other input is settled after a single
    // character, and one unget() restores the stream.
    if (mark[0] != 0xFE  &&  mark[0] != 0xFF  &&  mark[0] != 0xEF) {
        input.unget();
        return eEncForm_Unknown;
    }
    c = input.get();
    if (TTraits::eq_int_type(c, TTraits::eof())) {
        s_ReturnBytes(input, mark, 1, true);
        return eEncForm_Unknown;
    }
    mark[1] = (unsigned char) c;

    EEncodingForm form;
    size_t        len = 2;
    // Native means little-endian here, in line with s_Utf16Unit() below: the low byte comes first,
    // so U+FEFF appears as FF FE.
    if (mark[0] == 0xFF  &&  mark[1] == 0xFE) {
        form = eEncForm_Utf16Native;
    } else if (mark[0] == 0xFE  &&  mark[1] == 0xFF) {
        form = eEncForm_Utf16Swapped;
    } else if (mark[0] == 0xEF  &&  mark[1] == 0xBB) {
        c = input.get();
        if (TTraits::eq_int_type(c, TTraits::eof())) {
            s_ReturnBytes(input, mark, 2, true);
            return eEncForm_Unknown;
        }
        mark[2] = (unsigned char) c;
        // EF BB alone proves nothing, so all three bytes go back and the text is left whole.
        if (mark[2] != 0xBF) {
            s_ReturnBytes(input, mark, 3, false);
            return eEncForm_Unknown;
        }
        form = eEncForm_Utf8;
        len  = 3;
    } else {
        s_ReturnBytes(input, mark, 2, false);
        return eEncForm_Unknown;
    }
    // The form is still reported when the mark is retained; the caller will then meet the mark as
    // the first bytes of the text. The end was not touched on this path, so the state needs no
    // clearing.
    if (discard_bom == eBOM_Retain) {
        s_ReturnBytes(input, mark, len, false);
    }
    return form;
}


namespace {

// One UTF-16 unit from two bytes in the machine's (little-endian) order.
inline TUnicodeSymbol s_Utf16Unit(const char* p, bool swapped)
{
    // For the letter A the bytes are 41 00 in native order and 00 41 when swapped; both give 0x41.
    unsigned char lo = (unsigned char) p[swapped ? 1 : 0];
    unsigned char hi = (unsigned char) p[swapped ? 0 : 1];
    return (TUnicodeSymbol)((hi << 8) | lo);
}

// Each unit becomes one code point; surrogate pairs are not combined.
void s_AppendUtf16(CStringUTF8& result, const char* p, size_t n, bool swapped)
{
    // An odd last byte has no partner and is dropped. ReadIntoUtf8() reads blocks of 4 and then
    // 4096 bytes, and a UTF-16 mark takes 2, so a unit is not split between two blocks.
    size_t units = n / 2;
    size_t need  = 0;
    // The first pass adds up the UTF-8 length so that the string is enlarged once before the
    // second pass appends.
    for (size_t i = 0;  i < units;  ++i) {
        need += CUtf8::x_BytesNeeded(s_Utf16Unit(p + 2 * i, swapped));
    }
    result.reserve(result.size() + need);
    for (size_t i = 0;  i < units;  ++i) {
        CUtf8::x_AppendChar(result, s_Utf16Unit(p + 2 * i, swapped));
    }
}

} // namespace


EEncodingForm ReadIntoUtf8(CVornIstream& input, CStringUTF8* result,
                           EEncodingForm ef, EReadUnknownNoBOM what_if_no_bom)
{
    static_assert(std::is_same<CStringUTF8, std::string>::value,
                  "CStringUTF8 is a standard string");
    const size_t kBufSize = 4096;
    EEncodingForm ef_bom = eEncForm_Unknown;
    result->erase();
    if ( !input.good() ) {
        return ef_bom;
    }

    // One buffer for all reads; room for a terminating zero
    char buf[kBufSize + 1];
    // Four bytes are enough for the longest mark, and being even they keep UTF-16 units whole. The
    // count of bytes read is checked before each comparison, so bytes that were not filled are not
    // looked at.
    input.read(buf, 4);
    size_t n = (size_t) input.gcount();
    const unsigned char* u = reinterpret_cast<const unsigned char*>(buf);
    size_t bom_len = 0;
    if (n >= 3  &&  u[0] == 0xEF  &&  u[1] == 0xBB  &&  u[2] == 0xBF) {
        ef_bom  = eEncForm_Utf8;
        bom_len = 3;
    } else if (n >= 2  &&  u[0] == 0xFF  &&  u[1] == 0xFE) {
        ef_bom  = eEncForm_Utf16Native;
        bom_len = 2;
    } else if (n >= 2  &&  u[0] == 0xFE  &&  u[1] == 0xFF) {
        ef_bom  = eEncForm_Utf16Swapped;
        bom_len = 2;
    }
    char* p = buf;
    // The mark is removed only if the caller named no form or the same one. Otherwise the caller's
    // form wins and the mark is converted as ordinary data. The function returns the form of the
    // mark in both cases, or eEncForm_Unknown if there was none.
    if (ef_bom != eEncForm_Unknown
        &&  (ef == eEncForm_Unknown  ||  ef == ef_bom)) {
        ef = ef_bom;
        p += bom_len;
        n -= bom_len;
    }

    for (bool first = true;  ;  first = false) {
        // The first pass works on what is left of the four bytes already read. Later passes fetch
        // whole blocks until a short read leaves the stream not good.
        if ( !first ) {
            if ( !input.good() ) {
                break;
            }
            if (result->capacity() < result->size() + kBufSize) {
                result->reserve(result->size() + kBufSize);
            }
            input.read(buf, kBufSize);
            n = (size_t) input.gcount();
            p = buf;
        }
        if ( !n ) {
            continue;
        }

        switch (ef) {
        case eEncForm_Utf8:
            result->append(p, n);
            break;
        case eEncForm_Latin1:
        case eEncForm_Win1252:
            // taken as zero-terminated text
            p[n] = '\0';
            CUtf8::x_Append(*result, CTempString(p),
                            ef == eEncForm_Latin1 ? eEnc_Latin1 : eEnc_Win1252,
                            CUtf8::eTrustInput);
            break;
        case eEncForm_Utf16Native:
            s_AppendUtf16(*result, p, n, false);
            break;
        case eEncForm_Utf16Swapped:
            s_AppendUtf16(*result, p, n, true);
            break;
        default:
            if (what_if_no_bom != eNoBOM_Guess) {
                // The caller asked for no guess, so the bytes are stored unchanged, without
                // conversion or checks.
                result->append(p, n);
                break;
            }
            // Four bytes are too few for a guess. As no mark was removed, they sit at the start of
            // the buffer, so up to 4092 more fit behind them, with the last place kept for the
            // zero.
            if (n == 4) {
                // let the guess see a whole block
                input.read(p + n, (std::streamsize)(kBufSize - 4));
                n += (size_t) input.gcount();
            }
            p[n] = '\0';
            CTempString text(p);
            EEncoding enc = CUtf8::GuessEncoding(text);
            switch (enc) {
            case eEnc_Utf8:
                result->append(p, n);
                // This settles the form: later blocks are appended as they are, without another
                // guess.
                ef = eEncForm_Utf8;
                break;
            case eEnc_Ascii:
            case eEnc_Latin1:
            case eEnc_Win1252:
                // The form stays open here, so the next block is guessed afresh. A file may begin
                // with 4096 bytes of plain ASCII and hold its first UTF-8 letters only after that.
                CUtf8::x_Append(*result, text, enc, CUtf8::eTrustInput);
                break;
            default: {
                CTempString::const_iterator err;
                CUtf8::x_GetValidSymbolCount(text, err);
                // When not even the first symbol is valid there is nothing to convert, and the
                // call fails. The string may already hold text from earlier blocks.
                if (err == text.begin()) {
                    VORN_THROW(CCoreException, eCore,
                               "ReadIntoUtf8: cannot guess text encoding");
                }
                try {
                    CUtf8::x_Append(*result, text, eEnc_Unknown, CUtf8::eTrustInput);
                } catch (CException& e) {
                    // the converter could not decide either
                    VORN_RETHROW(e, CCoreException, eCore,
                                 "ReadIntoUtf8: cannot guess text encoding");
                }
                ef = eEncForm_Utf8;
                break;
            }
            }
            break;
        }
    }
    return ef_bom;
}


CVornOstream& operator<<(CVornOstream& out, const CByteOrderMark& bom)
{
    // The bytes are the ones that GetTextEncodingForm() recognizes, so a mark written here is read
    // back as the same form. Forms without a mark write nothing.
    switch (bom.GetEncodingForm()) {
    case eEncForm_Utf16Native:
        out.put((char) 0xFF);
        out.put((char) 0xFE);
        break;
    case eEncForm_Utf16Swapped:
        out.put((char) 0xFE);
        out.put((char) 0xFF);
        break;
    case eEncForm_Utf8:
        out.put((char) 0xEF);
        out.put((char) 0xBB);
        out.put((char) 0xBF);
        break;
    default:
        break;
    }
    return out;
}

} // namespace vorn


/////////////////////////////////////////////////////////////////////////////
// Base64

static const char kBase64Std[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const char kBase64Url[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";


void BASE64_Encode(const void* src_buf, std::size_t src_size, std::size_t* src_read,
                   void* dst_buf, std::size_t dst_size, std::size_t* dst_written,
                   std::size_t* line_len)
{
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    char* dst = static_cast<char*>(dst_buf);
    // No pointer means lines of 76 characters; a length of zero means one unbroken line.
    size_t max_len = line_len ? *line_len : 76;
    // (a line length of SIZE_MAX must not wrap to a division by zero)
    size_t breaks = max_len  &&  max_len < dst_size ? dst_size / (max_len + 1) : 0;
    size_t cap = ((dst_size - breaks) / 4) * 3;
    if (!cap  ||  !src_size) {
        *src_read = 0;
        *dst_written = 0;
        if ( dst_size ) {
            dst[0] = '\0';
        }
        return;
    }
    // The cap is a multiple of 3, so input that is cut short ends on a whole group without
    // padding. The caller can go on from *src_read, and the pieces still join to valid Base64. The
    // column starts at zero again in each call.
    size_t n = src_size < cap ? src_size : cap;

    size_t j = 0;       // written
    size_t col = 0;     // characters on the current line
    auto put = [&](char c) {
        // The break is written before the character that would overflow the line, so the output
        // does not end with a line break.
        if (max_len  &&  col >= max_len) {
            dst[j++] = '\n';
            col = 0;
        }
        dst[j++] = c;
        ++col;
    };

    size_t i = 0;
    for ( ;  i + 3 <= n;  i += 3) {
        // Three bytes form 24 bits, which are cut into four 6-bit indexes: "Man" is 0x4D616E and
        // gives "TWFu".
        unsigned v = ((unsigned) src[i] << 16) | ((unsigned) src[i + 1] << 8)
            | src[i + 2];
        put(kBase64Std[(v >> 18) & 63]);
        put(kBase64Std[(v >> 12) & 63]);
        put(kBase64Std[(v >> 6) & 63]);
        put(kBase64Std[v & 63]);
    }
    if (i < n) {
        unsigned v = (unsigned) src[i] << 16;
        if (i + 1 < n) {
            v |= (unsigned) src[i + 1] << 8;
        }
        put(kBase64Std[(v >> 18) & 63]);
        put(kBase64Std[(v >> 12) & 63]);
        // One byte left over gives two symbols and "==", two bytes give three symbols and "=": "M"
        // becomes "TQ==" and "Ma" becomes "TWE=".
        put(i + 1 < n ? kBase64Std[(v >> 6) & 63] : '=');
        put('=');
    }
    *src_read = n;
    *dst_written = j;
    // The zero is added only if there is room, and it is not part of *dst_written, so the caller
    // must rely on the count.
    if (j < dst_size) {
        dst[j] = '\0';
    }
}


namespace {
// Symbol value in the standard alphabet, or -1.
inline int s_Base64Value(unsigned char c)
{
    if (c >= 'A'  &&  c <= 'Z') return c - 'A';
    if (c >= 'a'  &&  c <= 'z') return c - 'a' + 26;
    if (c >= '0'  &&  c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

inline int s_Base64UrlValue(unsigned char c)
{
    // The symbols '+' and '/' are not accepted in this alphabet, just as '-' and '_' are not in
    // the one above.
    if (c >= 'A'  &&  c <= 'Z') return c - 'A';
    if (c >= 'a'  &&  c <= 'z') return c - 'a' + 26;
    if (c >= '0'  &&  c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
} // namespace


int BASE64_Decode(const void* src_buf, std::size_t src_size, std::size_t* src_read,
                  void* dst_buf, std::size_t dst_size, std::size_t* dst_written)
{
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    unsigned char* dst = static_cast<unsigned char*>(dst_buf);
    *src_read = 0;
    *dst_written = 0;
    if (src_size < 4  ||  dst_size < 3) {
        return 0;
    }

    size_t i = 0, j = 0;
    unsigned v = 0;     // bits of the current group
    int k = 0;          // symbols in the current group
    bool padded = false;
    while (i < src_size) {
        unsigned char c = src[i];
        if (c == '=') {
            // Padding makes sense only after symbols of an open group. At a group boundary it is
            // left in the input, and *src_read points to it.
            if ( !k ) {
                break;          // not consumed
            }
            padded = true;
            ++i;
            break;
        }
        ++i;
        int x = s_Base64Value(c);
        // Characters outside the alphabet, such as line breaks, are passed over but still count as
        // read.
        if (x < 0) {
            continue;
        }
        v = (v << 6) | (unsigned) x;
        if (++k == 4) {
            dst[j++] = (unsigned char)(v >> 16);
            dst[j++] = (unsigned char)(v >> 8);
            dst[j++] = (unsigned char) v;
            k = 0;
            v = 0;
            if (dst_size - j <= 3) {
                break;
            }
        }
    }
    // Incomplete last group, ended by padding or by the end of the input
    if (k >= 2) {
        // The group is filled up as if zero symbols followed, which puts its bits in their usual
        // places. "TQ" holds 12 bits; shifted by 12 they give 0x4D0000, whose top byte is 'M'. Two
        // symbols yield one byte and three yield two.
        v <<= 6 * (4 - k);
        dst[j++] = (unsigned char)(v >> 16);
        if (k == 3) {
            dst[j++] = (unsigned char)(v >> 8);
        }
    }
    if ( padded ) {
        // Consume the rest of the padding, with line breaks among it
        int need = 3 - k;
        // One '=' has been taken already, so after two symbols one more is expected, and after
        // three none. In "TQ=\n=" both signs and the break between them are consumed; a break
        // after the last sign is not.
        while (need > 0  &&  i < src_size) {
            unsigned char c = src[i];
            if (c == '=') {
                --need;
            } else if (c != '\r'  &&  c != '\n') {
                break;
            }
            ++i;
        }
    }
    *src_read = i;
    *dst_written = j;
    // Success requires both input consumed and bytes produced, so input made up only of skipped
    // characters returns 0.
    return i  &&  j;
}


int base64url_encode(const void* src_buf, std::size_t src_size,
                     void* dst_buf, std::size_t dst_size,
                     std::size_t* output_len)
{
    // This is four thirds of the size, rounded up, as there is no padding: 1, 2 and 3 bytes need
    // 2, 3 and 4 characters. It is stored before the room check, so a caller who gets eB64U_NoRoom
    // knows how much to provide.
    size_t len = (src_size * 4 + 2) / 3;
    if ( output_len ) {
        *output_len = len;
    }
    if (dst_size < len) {
        return eB64U_NoRoom;
    }
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    char* dst = static_cast<char*>(dst_buf);
    size_t i = 0;
    for ( ;  i + 3 <= src_size;  i += 3) {
        unsigned v = ((unsigned) src[i] << 16) | ((unsigned) src[i + 1] << 8)
            | src[i + 2];
        *dst++ = kBase64Url[(v >> 18) & 63];
        *dst++ = kBase64Url[(v >> 12) & 63];
        *dst++ = kBase64Url[(v >> 6) & 63];
        *dst++ = kBase64Url[v & 63];
    }
    if (i < src_size) {
        unsigned v = (unsigned) src[i] << 16;
        bool two = i + 1 < src_size;
        if ( two ) {
            v |= (unsigned) src[i + 1] << 8;
        }
        *dst++ = kBase64Url[(v >> 18) & 63];
        *dst++ = kBase64Url[(v >> 12) & 63];
        if ( two ) {
            *dst++ = kBase64Url[(v >> 6) & 63];
        }
    }
    // No terminating zero is written; the caller must use the reported length.
    return eB64U_Done;
}


int base64url_decode(const void* src_buf, std::size_t src_size,
                     void* dst_buf, std::size_t dst_size,
                     std::size_t* output_len)
{
    // Rounding down matches the missing padding: 2, 3 and 4 characters give 1, 2 and 3 bytes.
    size_t len = (src_size * 3) / 4;
    if ( output_len ) {
        *output_len = len;
    }
    if (dst_size < len) {
        return eB64U_NoRoom;
    }
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    unsigned char* dst = static_cast<unsigned char*>(dst_buf);
    size_t i = 0;
    for ( ;  i + 4 <= src_size;  i += 4) {
        unsigned v = 0;
        for (size_t k = 0;  k < 4;  ++k) {
            int x = s_Base64UrlValue(src[i + k]);
            // Decoding is strict: line breaks and '=' are refused too, unlike in BASE64_Decode().
            // On this return the output may hold bytes of earlier groups, and *output_len still
            // has the expected size, so only the return code tells whether the result is usable.
            if (x < 0) {
                return eB64U_BadInput;
            }
            v = (v << 6) | (unsigned) x;
        }
        *dst++ = (unsigned char)(v >> 16);
        *dst++ = (unsigned char)(v >> 8);
        *dst++ = (unsigned char) v;
    }
    size_t rest = src_size - i;
    if ( !rest ) {
        return eB64U_Done;
    }
    // One symbol carries 6 bits and cannot make up a byte, so a length such as 5 is not a possible
    // encoding.
    if (rest == 1) {
        return eB64U_BadInput;
    }
    unsigned v = 0;
    for (size_t k = 0;  k < rest;  ++k) {
        int x = s_Base64UrlValue(src[i + k]);
        if (x < 0) {
            return eB64U_BadInput;
        }
        v = (v << 6) | (unsigned) x;
    }
    // Moves the bits to where a full group would have them: a shift by 12 for two symbols, by 6
    // for three. The bits below the last whole byte are not written.
    v <<= 6 * (4 - rest);
    *dst++ = (unsigned char)(v >> 16);
    if (rest == 3) {
        *dst++ = (unsigned char)(v >> 8);
    }
    return eB64U_Done;
}
