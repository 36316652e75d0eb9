/*
 * Splits a form body into entries as it is read from the stream, for both URL-encoded and
 * multipart content. GetNextEntry first finishes the part still being read, then parses the next
 * one and inserts it into the output map. A multipart entry gets a reader that pulls its value
 * from the shared stream on demand, so at most one reader is active at a time. Reader and context
 * point at each other, and whichever ends first has to detach from the other. x_DelimitedRead does
 * the reading for both formats and keeps the byte count and the optional log.
 */
#include "cgi_entry_reader.hpp"

#include <cgi/cgi_exception.hpp>

#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// Stands for both "no limit" on a read and "length not known" for the content.
const size_t kUnlimited = size_t(-1);
// Part headers are short; a longer line is hostile or broken.
const size_t kMaxPartHeaderLine = 8192;

// Accepts the boundary itself or the boundary followed by two dashes, which closes the body. The
// stored boundary already includes its two leading dashes.
bool s_IsBoundaryLine(const std::string& line, const std::string& boundary)
{
    if (line == boundary) {
        return true;
    }
    return line.size() == boundary.size() + 2
        &&  line.compare(0, boundary.size(), boundary) == 0
        &&  line.compare(boundary.size(), 2, "--") == 0;
}

[[noreturn]] void s_ThrowParse(CCgiRequestException::EErrCode code,
                               const std::string& message, size_t pos)
{
    throw CCgiParseException(DIAG_COMPILE_INFO, 0, code, message, pos);
}

// Returns the text between the quotes after the attribute's name. A missing attribute gives an
// empty string, or throws if it is required; a missing closing quote throws in both cases.
std::string s_FindAttribute(const std::string& line, const std::string& attr,
                            size_t line_start, bool required)
{
    // The leading "; " keeps a search for name from matching inside filename="...".
    const std::string pattern = "; " + attr + "=\"";
    const size_t pos = line.find(pattern);
    if (pos == std::string::npos) {
        if (required) {
            s_ThrowParse(CCgiRequestException::ePartAttribute,
                         "CCgiEntryReader: part header lacks required attribute "
                         + attr + ": " + line, line_start);
        }
        return std::string();
    }
    const size_t start = pos + pattern.size();
    const size_t end = line.find('"', start);
    if (end == std::string::npos) {
        s_ThrowParse(CCgiRequestException::ePartAttribute,
                     "CCgiEntryReader: part header contains unterminated attribute "
                     + attr + ": " + line.substr(pos), line_start + start);
    }
    return line.substr(start, end - start);
}

} // namespace


// Starts out as URL-encoded and switches only if the type begins with multipart/form-data. In that
// case the opening boundary line is read here, so the first GetNextEntry call finds the stream at
// the part headers.
CCgiEntryReaderContext::CCgiEntryReaderContext(CVornIstream& in, TCgiEntries& out,
                                               const std::string& content_type,
                                               size_t content_length,
                                               std::string* content_log)
    : m_In(in), m_Out(out), m_BodyKind(eBodyUrlEncoded),
      m_ContentTypeDeclared( !content_type.empty() ),
      m_ContentLength(content_length), m_Boundary("&"),
      m_ContentLog(content_log), m_Position(0), m_BytePos(0),
      m_CurrentReader(nullptr)
{
    if (content_type.size() < 19
        ||  NStr::CompareNocase(content_type, 0, 19, "multipart/form-data") != 0) {
        return;
    }
    const size_t b = NStr::Find(content_type, "boundary=", NStr::eCaseIgnore);
    if (b == std::string::npos) {
        VORN_THROW(CCgiRequestException, eBadData,
                   "CCgiEntryReader: no boundary field in " + content_type);
    }
    // A quoted boundary is unquoted; a parameter after it is not part of it.
    std::string boundary = content_type.substr(b + 9);
    // Without a semicolon, find gives npos and min turns it into the string's size, so nothing is
    // erased.
    boundary.erase(std::min(boundary.find(';'), boundary.size()));
    if (boundary.size() >= 2  &&  boundary.front() == '"'
        &&  boundary.back() == '"') {
        boundary = boundary.substr(1, boundary.size() - 2);
    }
    m_Boundary = "--" + boundary;
    // Has to be set before the first read, because x_DelimitedRead picks its delimiter by the body
    // kind.
    m_BodyKind = eBodyMultipart;

    // Longer lines cannot match, so their text need not be kept whole.
    const size_t limit = m_Boundary.size() + 3;
    std::string line;
    EStopReason reason = x_DelimitedRead(line, limit);
    bool ended = x_AtEnd(reason);
    // One empty line before the opening boundary is tolerated.
    if (line.empty()  &&  !ended  &&  reason == eStopDelimiter) {
        reason = x_DelimitedRead(line, limit);
        ended = x_AtEnd(reason);
    }
    // A body that opens with the closing boundary has no parts, and GetNextEntry will return end()
    // at once.
    if (line == m_Boundary + "--") {
        m_BodyKind = eBodyNone;
    } else if (line != m_Boundary  ||  ended  ||  reason != eStopDelimiter) {
        VORN_THROW(CCgiRequestException, eBadData,
                   "CCgiEntryReader: multipart opening line "
                   + NStr::PrintableString(line)
                   + " differs from declared boundary " + m_Boundary);
    }
}

CCgiEntryReaderContext::~CCgiEntryReaderContext(void)
{
    if (m_CurrentReader) {
        try {
            // Pulls the rest of the part into the reader's buffer, so that the reader can still
            // deliver it once this context and perhaps the stream are gone.
            m_CurrentReader->x_FillBuffer(kUnlimited);
        } catch (...) {
            // the part keeps what was read before the failure
        }
        // Reaching the boundary resets m_CurrentReader, so it is still set here only after a
        // failed read. The reader is then cut off by hand.
        if (m_CurrentReader) {
            m_CurrentReader->m_Context = nullptr;
            m_CurrentReader->m_State |= CCgiEntryReader::fBoundaryReached;
        }
    }
}

// The declared length is tested before the stream, because peeking past the end of the content
// could wait for input that never comes.
bool CCgiEntryReaderContext::x_AtEnd(EStopReason reason)
{
    if (reason == eStopEndOfInput) {
        return true;
    }
    if (m_ContentLength != kUnlimited  &&  m_BytePos >= m_ContentLength) {
        return true;
    }
    return m_In.rdbuf()->sgetc() == std::char_traits<char>::eof();
}

// Reads up to a CR in multipart content or an ampersand otherwise, and leaves the delimiter out of
// s. Stops early at the limit, at the declared content length or at the end of the stream; the
// return value tells which. A CR counts as a full delimiter only with an LF after it.
CCgiEntryReaderContext::EStopReason
CCgiEntryReaderContext::x_DelimitedRead(std::string& s, size_t limit)
{
    typedef std::char_traits<char> TTraits;
    const int delim = m_BodyKind == eBodyMultipart ? '\r' : '&';
    s.clear();
    std::streambuf* sb = m_In.rdbuf();
    const size_t remaining = m_ContentLength == kUnlimited ? kUnlimited
        : m_ContentLength - std::min(m_BytePos, m_ContentLength);
    size_t cap = limit;
    // the content's very last byte may join a piece that is one short
    if (limit != kUnlimited  &&  remaining == limit + 1) {
        cap = remaining;
    }
    cap = std::min(cap, remaining);

    EStopReason reason = eStopDelimiter;
    bool consumed = false;
    for (;;) {
        if (s.size() >= cap) {
            if (s.size() >= remaining) {
                reason = eStopEndOfInput;
                break;
            }
            // A piece that exactly fills the cap may be followed by its delimiter. Consuming that
            // here reports a complete line rather than one cut by the limit.
            const int c = sb->sgetc();
            if (c == TTraits::eof()) {
                reason = eStopEndOfInput;
            } else if (c == delim) {
                sb->sbumpc();
                consumed = true;
            } else {
                reason = eStopLimit;
            }
            break;
        }
        // copy the run before the delimiter straight from the buffer
        const std::streamsize avail = sb->in_avail();
        if (avail > 0) {
            char buf[4096];
            const size_t want = std::min<size_t>({size_t(avail), sizeof(buf),
                                                  cap - s.size()});
            // peek without consuming past the delimiter
            size_t n = 0;
            while (n < want) {
                const int c = sb->sgetc();
                if (c == TTraits::eof()  ||  c == delim) {
                    break;
                }
                buf[n++] = char(c);
                sb->sbumpc();
            }
            s.append(buf, n);
            // All the wanted bytes were ordinary ones, so go round again and test the cap.
            // Otherwise the next byte is the delimiter or the end, which the read below handles.
            if (n == want) {
                continue;
            }
        }
        const int c = sb->sbumpc();
        if (c == TTraits::eof()) {
            reason = eStopEndOfInput;
            break;
        }
        if (c == delim) {
            consumed = true;
            break;
        }
        s += char(c);
    }
    m_BytePos += s.size();
    if (m_ContentLog) {
        *m_ContentLog += s;
    }
    if (consumed) {
        ++m_BytePos;
        if (m_ContentLog) {
            *m_ContentLog += char(delim);
        }
        reason = eStopDelimiter;
        if (m_BodyKind == eBodyMultipart) {
            // An LF beyond the declared length is not part of the content and must not be
            // consumed.
            const bool room = m_ContentLength == kUnlimited
                ||  m_BytePos < m_ContentLength;
            if (room  &&  sb->sgetc() == '\n') {
                sb->sbumpc();
                ++m_BytePos;
                if (m_ContentLog) {
                    *m_ContentLog += '\n';
                }
            } else {
                reason = eStopLoneCR;
            }
        }
    }
    // Drops a line end after the last URL-encoded pair, so "a=1\r\n" gives "a=1". Left in, the CR
    // would make x_ReadURLEncodedEntry reject the pair. The byte count and the log above still
    // include both bytes.
    if (m_BodyKind != eBodyMultipart  &&  reason == eStopEndOfInput
        &&  s.size() > 1  &&  s.compare(s.size() - 2, 2, "\r\n") == 0) {
        s.resize(s.size() - 2);
    }
    return reason;
}

TCgiEntries::iterator CCgiEntryReaderContext::GetNextEntry(void)
{
    // Has to come before the test of m_BodyKind: finishing the previous part may reveal the
    // closing boundary, which sets eBodyNone.
    x_FlushCurrentEntry();
    if (m_BodyKind == eBodyNone) {
        return m_Out.end();
    }
    std::string name, value, filename, content_type;
    const bool multipart = m_BodyKind == eBodyMultipart;
    if (multipart) {
        x_ReadMultipartHeaders(name, filename, content_type);
    } else {
        x_ReadURLEncodedEntry(name, value);
    }
    // An empty name counts as the end only when the body is finished too. An empty pair in the
    // middle still yields an entry.
    if (name.empty()  &&  m_BodyKind == eBodyNone) {
        return m_Out.end();
    }
    ++m_Position;
    // a multimap inserts after the entries of an equal name
    TCgiEntries::iterator it = m_Out.insert(
        std::make_pair(name, CCgiEntry(value, filename, m_Position, content_type)));
    if (multipart) {
        // The entry owns the reader; the context keeps a plain pointer, which x_HitBoundary resets
        // when the part ends or the reader is destroyed early.
        m_CurrentReader = new CCgiEntryReader(*this);
        it->second.AttachReader(m_CurrentReader);
    }
    return it;
}

void CCgiEntryReaderContext::x_FlushCurrentEntry(void)
{
    if (m_CurrentReader) {
        // The unread rest moves into the reader's buffer, so the earlier entry can still be read
        // after the stream has gone on to the next part.
        m_CurrentReader->x_FillBuffer(kUnlimited);
        m_CurrentReader = nullptr;
    }
}

void CCgiEntryReaderContext::x_ReadURLEncodedEntry(std::string& name,
                                                   std::string& value)
{
    std::string chunk;
    const EStopReason reason = x_DelimitedRead(chunk);
    // Marks the body as finished while the last pair is still to be returned; the call after that
    // gives end().
    if (x_AtEnd(reason)) {
        m_BodyKind = eBodyNone;
    }
    for (char c : chunk) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Anything outside printable ASCII should have been percent-encoded, so the body is not
        // treated as form data any further. The cleared name together with eBodyNone makes
        // GetNextEntry return end().
        if (u < 0x20  ||  u > 0x7E) {
            if (m_ContentTypeDeclared) {
                ERR_POST(Warning
                         << "Unescaped binary content in URL-encoded form data: "
                         << NStr::PrintableString(std::string(1, c)));
            }
            name.clear();
            m_BodyKind = eBodyNone;
            return;
        }
    }
    // The split comes before decoding, so an encoded equals sign stays in the name: "a%3Db=c"
    // gives name "a=b" and value "c".
    const size_t eq = chunk.find('=');
    if (eq == std::string::npos) {
        name = chunk;
        value.clear();
    } else {
        name = chunk.substr(0, eq);
        value = chunk.substr(eq + 1);
    }
    NStr::URLDecodeInPlace(name);
    NStr::URLDecodeInPlace(value);
}

void CCgiEntryReaderContext::x_ReadMultipartHeaders(std::string& name,
                                                    std::string& filename,
                                                    std::string& content_type)
{
    for (;;) {
        // Remembered before the read, so that errors report where the header line begins.
        const size_t line_start = m_BytePos;
        std::string line;
        switch (x_DelimitedRead(line, kMaxPartHeaderLine)) {
        case eStopDelimiter:
            break;
        case eStopEndOfInput:
            s_ThrowParse(CCgiRequestException::eCgiArgs,
                         "CCgiEntryReader: Hit end of input while reading part headers",
                         line_start);
        case eStopLimit:
            s_ThrowParse(CCgiRequestException::eCgiArgs,
                         "CCgiEntryReader: part header line longer than 8192 bytes",
                         line_start);
        case eStopLoneCR:
            s_ThrowParse(CCgiRequestException::eCgiArgs,
                         "CCgiEntryReader: CR in part header not followed by LF",
                         line_start);
        }
        // An empty line ends the headers, and the part's content starts right after it.
        if (line.empty()) {
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            s_ThrowParse(CCgiRequestException::eCgiArgs,
                         "CCgiEntryReader: part header lacks colon: " + line,
                         line_start);
        }
        const CTempString header(line.data(), colon);
        if (NStr::EqualNocase(header, "Content-Disposition")) {
            // Compares the 13 characters from the colon on, so spacing other than in ": form-data;
            // " is rejected.
            if (NStr::CompareNocase(line, colon, 13, ": form-data; ") != 0) {
                s_ThrowParse(CCgiRequestException::eCgiArgs,
                             "CCgiEntryReader: malformatted Content-Disposition header: "
                             + line, line_start);
            }
            name = s_FindAttribute(line, "name", line_start, true);
            filename = s_FindAttribute(line, "filename", line_start, false);
        } else if (NStr::EqualNocase(header, "Content-Type")) {
            // "Content-Type:" with nothing after it names no type
            content_type = colon + 2 <= line.size() ? line.substr(colon + 2)
                                                    : std::string();
        } else {
            ERR_POST_XX(501, 4, Warning
                        << "CCgiEntryReader: ignoring unrecognized part header: "
                        << line);
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// CCgiEntryReader

CCgiEntryReader::~CCgiEntryReader(void)
{
    // Discards what is left of the part, so that the context can go on to the next one. The buffer
    // is emptied on each round because x_FillBuffer stops as soon as it holds the requested count.
    if ((m_State & fBoundaryReached)  ||  !m_Context) {
        return;
    }
    try {
        while ( !(m_State & fBoundaryReached) ) {
            m_Buffer.clear();
            x_FillBuffer(4096);
        }
    } catch (...) {
        // nothing more of this part can be read
    }
    if ( !(m_State & fBoundaryReached) ) {
        // Reached after a failed read. It clears the context's pointer to this reader, which would
        // otherwise dangle.
        x_HitBoundary(false);
    }
}

ERW_Result CCgiEntryReader::Read(void* buf, size_t count, size_t* bytes_read)
{
    if (bytes_read) {
        *bytes_read = 0;
    }
    if (count == 0) {
        return eRW_Success;
    }
    if (m_Buffer.empty()) {
        // Returns with nothing in the buffer only at the end of the part, which is why n == 0
        // below means end of file. It may also fetch more than count, and the surplus waits for
        // the next call.
        x_FillBuffer(count);
    }
    const size_t n = std::min(count, m_Buffer.size());
    if (n == 0) {
        return eRW_Eof;
    }
    std::memcpy(buf, m_Buffer.data(), n);
    m_Buffer.erase(0, n);
    if (bytes_read) {
        *bytes_read = n;
    }
    return eRW_Success;
}

ERW_Result CCgiEntryReader::PendingCount(size_t* count)
{
    if ( !m_Buffer.empty() ) {
        *count = m_Buffer.size();
        return eRW_Success;
    }
    if ((m_State & fBoundaryReached)  ||  !m_Context) {
        *count = 0;
        return eRW_Eof;
    }
    std::streambuf* sb = m_Context->m_In.rdbuf();
    // A dash at the start of a line may open the boundary, in which case no more data follows, so
    // no count is promised.
    if (sb->in_avail() <= 0
        ||  ((m_State & (fPendingCR | fPendingLF)) == (fPendingCR | fPendingLF)
             &&  sb->sgetc() == '-')) {
        return eRW_NotImplemented;
    }
    *count = 1;
    return eRW_Success;
}

// Adds content until the buffer holds count bytes or the part ends. The line end before a boundary
// belongs to the boundary, so each line end is held back as state flags until the next piece is
// known. With boundary --X, the text "ab\r\n--X" puts just "ab" in the buffer.
void CCgiEntryReader::x_FillBuffer(size_t count)
{
    if (count == 0  ||  (m_State & fBoundaryReached)  ||  !m_Context) {
        return;
    }
    CCgiEntryReaderContext& ctx = *m_Context;
    const std::string& boundary = ctx.m_Boundary;
    const int line_ends = fPendingCR | fPendingLF;
    while (count == kUnlimited  ||  m_Buffer.size() < count) {
        // The flags from before this read tell whether the piece starts a line and which line end
        // is still owed; the switch below overwrites them.
        const int prev = m_State;
        m_State &= ~fNotStarted;
        const bool line_start = (prev & line_ends) == line_ends;
        std::string piece;
        // Leaves room for a whole closing line in one piece, however small the request. For --XYZ
        // that line has 7 characters and the limit is at least 8.
        const size_t limit = count == kUnlimited ? kUnlimited
            : std::max(count - m_Buffer.size(), boundary.size() + 3);
        switch (ctx.x_DelimitedRead(piece, limit)) {
        case CCgiEntryReaderContext::eStopEndOfInput:
            // The input is over, so this was the last part. A final boundary line without a line
            // end is dropped; any other text still belongs to the part.
            x_HitBoundary(true);
            if (line_start  &&  s_IsBoundaryLine(piece, boundary)) {
                return;
            }
            break;
        case CCgiEntryReaderContext::eStopLimit:
            // The piece stopped in mid-line, so the next one cannot be a boundary.
            m_State &= ~line_ends;
            break;
        case CCgiEntryReaderContext::eStopLoneCR:
            // A CR without an LF is content. It is owed to the buffer, but what follows it does
            // not start a line.
            m_State = (m_State | fPendingCR) & ~fPendingLF;
            break;
        case CCgiEntryReaderContext::eStopDelimiter:
            if (line_start  &&  s_IsBoundaryLine(piece, boundary)) {
                // The longer form of the line carries the two closing dashes and so ends the whole
                // body.
                x_HitBoundary(piece.size() != boundary.size());
                return;
            }
            m_State |= line_ends;
            break;
        }
        // Pays out the line end held back earlier, now that the new piece has proved to be
        // content. For the first piece nothing is owed, because the line end before it belonged to
        // the headers.
        if ((prev & fPendingCR)  &&  !(prev & fNotStarted)) {
            m_Buffer += '\r';
            if (prev & fPendingLF) {
                m_Buffer += '\n';
            }
        }
        m_Buffer += piece;
        if (m_State & fBoundaryReached) {
            return;
        }
    }
}

// Marks the part as finished and frees the context to start another one. With final set, no
// further part is expected either.
void CCgiEntryReader::x_HitBoundary(bool final)
{
    m_State |= fBoundaryReached;
    if ( !m_Context ) {
        return;
    }
    if (m_Context->m_CurrentReader == this) {
        m_Context->m_CurrentReader = nullptr;
    }
    if (final) {
        m_Context->m_BodyKind = CCgiEntryReaderContext::eBodyNone;
    }
}

} // namespace vorn
