#include <util/line_reader.hpp>
#include <util/util_exception.hpp>

#include "eol_scan.hpp"

#include <corelib/stream_utils.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vorn_system.hpp>

#include <cstring>
#include <iostream>
#include <memory>

namespace vorn {

static const int    kErrCodeLineReader = 215;
static const size_t kBufferedBlockSize = 32768;

namespace {

// A whole regular file mapped read-only, alive as long as its reader.
class CMappedFile : public CObject
{
public:
    explicit CMappedFile(const std::string& name)
    {
        // A pipe or a device reports no size: those are read as a stream
        if ( !CDirEntry(name).IsFile(eLinks_Follow) ) {
            throw std::runtime_error(name + " is not a regular file");
        }
        m_File.reset(new CMemoryFile(name, CMemoryFile::eProtRead,
                                     CMemoryFile::ePrivate));
        if (m_File->GetPtr()) {
            m_File->Advise(eAdviseSequential);
        }
    }
    const char* GetPtr(void) const
    {
        return static_cast<const char*>(m_File->GetPtr());
    }
    size_t GetSize(void) const
    {
        return m_File->GetPtr() ? size_t(m_File->GetSize()) : 0;
    }
private:
    std::unique_ptr<CMemoryFile> m_File;
};

// The file's byte reader ("-" is standard input).
IReader* s_NewFileReader(const std::string& name)
{
    if (name == "-") {
        return new CStreamReader(std::cin);
    }
    try {
        return CFileReader::New(name);
    }
    catch (const CFileException&) {
        VORN_THROW(CUtilException, eNoInput, "file not found: " + name);
    }
}

// The rules every reader shares: ++ at the end leaves an empty line,
// a held-back line comes back without reading, and only a current line
// that is not held back already can be held back.
template<class TReader, class TClear, class TRead>
inline void s_Advance(TReader& r, bool& held, std::uint32_t& number,
                      TClear clear, TRead read)
{
    if (r.AtEOF()) {
        clear();
        return;
    }
    ++number;
    if (held) {
        held = false;
    } else {
        read();
    }
}

inline void s_Unget(bool& held, std::uint32_t& number)
{
    if (!held  &&  number != 0) {
        held = true;
        --number;
    }
}

inline char s_PeekNext(const char* pos, const char* end)
{
    if (pos >= end  ||  *pos == '\r'  ||  *pos == '\n') {
        return '\0';
    }
    return *pos;
}

// Past a UTF-8 byte-order mark at the start of the input: it belongs to
// no line, and left in place it would hide the first line's kind.
inline const char* s_SkipByteOrderMark(const char* pos, const char* end)
{
    return end - pos >= 3  &&  memcmp(pos, "\xEF\xBB\xBF", 3) == 0 ? pos + 3 : pos;
}

inline char s_FirstChar(const CTempString& line)
{
    return line.empty() ? '\0' : *line.data();
}

} // namespace


/////////////////////////////////////////////////////////////////////////////

CRef<ILineReader> ILineReader::New(const std::string& filename)
{
    if (filename != "-") {
        try {
            CRef<CMappedFile> map(new CMappedFile(filename));
            return CRef<ILineReader>(
                new CMemoryLineReader(map->GetPtr(), map->GetSize(),
                                      map.GetPointer()));
        } catch (std::exception& e) {
            ERR_POST_XX(kErrCodeLineReader, 1,
                        Info << "ILineReader::New: falling back from "
                        "CMemoryLineReader to CBufferedLineReader for "
                        << filename << " due to exception: " << e.what());
        }
    }
    return CRef<ILineReader>(new CBufferedLineReader(filename));
}

CRef<ILineReader> ILineReader::New(CVornIstream& is, EVornOwnership ownership)
{
    return CRef<ILineReader>(new CBufferedLineReader(is, ownership));
}


/////////////////////////////////////////////////////////////////////////////
// CStreamLineReader

static const std::streamsize kStreamBlock = 32768;

CStreamLineReader::CStreamLineReader(CVornIstream& is, EVornOwnership ownership)
    : CStreamLineReader(is, eEOL_unknown, ownership)
{
}

CStreamLineReader::CStreamLineReader(CVornIstream& is, EEOLStyle eol_style,
                                     EVornOwnership ownership)
    : m_Stream(&is), m_OwnStream(ownership == eTakeOwnership),
      m_LineNumber(0), m_LastReadSize(0), m_UngetLine(false),
      m_AutoEOL(eol_style == eEOL_unknown), m_EOLStyle(eol_style), m_Pos(0),
      m_StreamPos(0), m_AtStart(true)
{
    std::streampos start = is.good() ? is.tellg() : std::streampos(-1);
    m_StreamPos = start == std::streampos(-1) ? 0 : std::int64_t(std::streamoff(start));
}

CStreamLineReader::~CStreamLineReader(void)
{
    if (m_OwnStream) {
        delete m_Stream;
    } else if (m_Pos < m_Buf.size()) {
        // the caller's stream goes on where the lines handed out end
        m_Stream->clear();
        CStreamUtils::x_Pushback(*m_Stream, m_Buf.data() + m_Pos,
                                 std::streamsize(m_Buf.size() - m_Pos));
    }
}

bool CStreamLineReader::x_Fill(void) const
{
    if (m_Pos < m_Buf.size()) {
        return true;
    }
    if (m_View.data() != m_Line.data()) {
        // the current line views the block that is about to be reused
        m_Line.assign(m_View.data(), m_View.size());
        m_View = CTempString(m_Line);
    }
    for (;;) {
        m_Buf.resize(size_t(kStreamBlock));
        std::streamsize n = m_Stream->good()
            ? CStreamUtils::Readsome(*m_Stream, &m_Buf[0], kStreamBlock) : 0;
        m_Buf.resize(n > 0 ? size_t(n) : 0);
        m_Pos = 0;
        m_StreamPos += n > 0 ? n : 0;
        if (n > 0  &&  m_AtStart) {
            m_AtStart = false;
            const char* begin = m_Buf.data();
            m_Pos = s_SkipByteOrderMark(begin, begin + m_Buf.size()) - begin;
            if (m_Pos == m_Buf.size()) {
                continue;   // the block held the mark alone
            }
        }
        return n > 0;
    }
}

char CStreamLineReader::x_ReadUntil(const char* delims, size_t ndelims)
{
    bool spans = !m_Line.empty();
    for (;;) {
        if (!x_Fill()) {
            m_View = CTempString(m_Line);
            return '\0';
        }
        const char* start = m_Buf.data() + m_Pos;
        const char* end = m_Buf.data() + m_Buf.size();
        const char* stop = ndelims == 1
            ? static_cast<const char*>(memchr(start, delims[0], end - start))
            : FindEol(start, end);
        if (!stop  ||  stop == end) {
            // the line goes on in the next block: collected in the own text
            if (!spans) {
                m_Line.assign(m_View.data(), m_View.size());
                spans = true;
            }
            m_Line.append(start, end);
            m_View = CTempString(m_Line);
            m_LastReadSize += end - start;
            m_Pos = m_Buf.size();
            continue;
        }
        if (spans) {
            m_Line.append(start, stop);
            m_View = CTempString(m_Line);
        } else {
            m_View = CTempString(start, stop - start);   // no copy
        }
        m_LastReadSize += stop - start + 1;
        m_Pos = stop - m_Buf.data() + 1;
        return *stop;
    }
}

bool CStreamLineReader::AtEOF(void) const
{
    return x_AtEOF();
}

char CStreamLineReader::PeekChar(void) const
{
    if (m_UngetLine) {
        return s_FirstChar(m_View);
    }
    if (!x_Fill()) {
        return '\0';
    }
    char c = m_Buf[m_Pos];
    return c == '\r'  ||  c == '\n' ? '\0' : c;
}

CStreamLineReader& CStreamLineReader::operator++(void)
{
    s_Advance(*this, m_UngetLine, m_LineNumber,
              [this]() { m_Line.clear(); m_View = CTempString(); },
              [this]() { x_ReadLine(); });
    return *this;
}

void CStreamLineReader::UngetLine(void)
{
    s_Unget(m_UngetLine, m_LineNumber);
}

CTempString CStreamLineReader::operator*(void) const
{
    return m_UngetLine ? CTempString() : m_View;
}

std::streampos CStreamLineReader::GetPosition(void) const
{
    std::int64_t pos = m_StreamPos - std::int64_t(m_Buf.size() - m_Pos);
    if (m_UngetLine) {
        pos -= std::int64_t(m_LastReadSize);
    }
    return std::streampos(std::streamoff(pos));
}

void CStreamLineReader::x_ReadLine(void)
{
    m_Line.clear();
    m_View = CTempString();
    m_LastReadSize = 0;
    switch (m_EOLStyle) {
    case eEOL_unknown: m_EOLStyle = x_AdvanceEOLUnknown();            break;
    case eEOL_cr:      m_EOLStyle = x_AdvanceEOLSimple('\r', '\n');   break;
    case eEOL_lf:      m_EOLStyle = x_AdvanceEOLSimple('\n', '\r');   break;
    case eEOL_crlf:    m_EOLStyle = x_AdvanceEOLCRLF();               break;
    case eEOL_mixed:   x_ReadUntilCrLf();                             break;
    }
}

// Up to the first CR or LF; CR LF is one line end.  The style a first
// line suggests: CR after a lone CR, CR LF after an LF.
CStreamLineReader::EEOLStyle CStreamLineReader::x_AdvanceEOLUnknown(void)
{
    char stop = x_ReadUntil("\r\n", 2);
    if (stop == '\0') {
        return eEOL_unknown;
    }
    if (stop == '\r') {
        if (x_Fill()  &&  m_Buf[m_Pos] == '\n') {
            ++m_Pos;
            ++m_LastReadSize;
            return eEOL_crlf;
        }
        return eEOL_cr;
    }
    return eEOL_crlf;
}

void CStreamLineReader::x_ReadUntilCrLf(void)
{
    x_AdvanceEOLUnknown();
}

// Consumes an LF that directly follows a CR just read.
bool CStreamLineReader::x_TakeLfAfterCr(void)
{
    if (x_Fill()  &&  m_Buf[m_Pos] == '\n') {
        ++m_Pos;
        ++m_LastReadSize;
        return true;
    }
    return false;
}

// With auto-detection every style reads up to the first CR or LF in one
// pass.  A line end of the other kind than the style's ends the line
// there, and what follows is read as further lines: this is the split of
// a physical line at the other line-end character.
CStreamLineReader::EEOLStyle
CStreamLineReader::x_AdvanceEOLSimple(char eol, char /*alt_eol*/)
{
    EEOLStyle style = eol == '\r' ? eEOL_cr : eEOL_lf;
    if (!m_AutoEOL) {
        x_ReadUntil(&eol, 1);
        return style;
    }
    char stop = x_ReadUntil("\r\n", 2);
    if (eol == '\r') {
        if (stop == '\n') {
            return eEOL_mixed;
        }
        if (stop == '\r') {
            x_TakeLfAfterCr();
        }
        return style;
    }
    if (stop == '\r'  &&  !x_TakeLfAfterCr()) {
        return eEOL_mixed;    // a lone CR inside an LF line
    }
    return style;
}

CStreamLineReader::EEOLStyle CStreamLineReader::x_AdvanceEOLCRLF(void)
{
    if (m_AutoEOL) {
        char stop = x_ReadUntil("\r\n", 2);
        if (stop == '\r') {
            return x_TakeLfAfterCr() ? eEOL_crlf : eEOL_cr;
        }
        return eEOL_lf;
    }
    // Only CR LF ends a line; a lone LF stays in it
    std::string line;
    for (;;) {
        m_Line.clear();
        m_View = CTempString();
        bool consumed = x_ReadUntil("\n", 1) != '\0';
        line.append(m_View.data(), m_View.size());
        if (!consumed) {
            break;
        }
        if (!line.empty()  &&  line.back() == '\r') {
            line.pop_back();
            break;
        }
        line += '\n';
    }
    m_Line.swap(line);
    m_View = CTempString(m_Line);
    return eEOL_crlf;
}


/////////////////////////////////////////////////////////////////////////////
// CMemoryLineReader

CMemoryLineReader::CMemoryLineReader(const char* start, size_t length)
    : CMemoryLineReader(start, length, 0)
{
}

CMemoryLineReader::CMemoryLineReader(const char* start, size_t length,
                                     CObject* mapping)
    : m_Start(start), m_End(start + length), m_Pos(start),
      m_MemFile(mapping), m_UngetLine(false), m_LineNumber(0)
{
    if (!start) {
        m_Start = m_End = m_Pos = "";
    }
    m_Pos = s_SkipByteOrderMark(m_Pos, m_End);
}

CMemoryLineReader::~CMemoryLineReader(void) {}

char CMemoryLineReader::PeekChar(void) const
{
    return m_UngetLine ? s_FirstChar(m_Line) : s_PeekNext(m_Pos, m_End);
}

CMemoryLineReader& CMemoryLineReader::operator++(void)
{
    s_Advance(*this, m_UngetLine, m_LineNumber,
              [this]() { m_Line = CTempString(); },
              [this]() {
                  const char* end = m_End;
                  const char* p = FindEol(m_Pos, end);
                  m_Line = CTempString(m_Pos, p - m_Pos);
                  if (p < end) {
                      p += (*p == '\r'  &&  p + 1 < end  &&  p[1] == '\n') ? 2 : 1;
                  }
                  m_Pos = p;
              });
    return *this;
}

void CMemoryLineReader::UngetLine(void)
{
    s_Unget(m_UngetLine, m_LineNumber);
}

CTempString CMemoryLineReader::operator*(void) const
{
    return m_UngetLine ? CTempString() : m_Line;
}

std::streampos CMemoryLineReader::GetPosition(void) const
{
    const char* pos = m_UngetLine ? m_Line.data() : m_Pos;
    return std::streampos(std::streamoff(pos - m_Start));
}


/////////////////////////////////////////////////////////////////////////////
// CBufferedLineReader

CBufferedLineReader::CBufferedLineReader(IReader* reader, EVornOwnership ownership)
    : m_Reader(reader), m_OwnReader(ownership == eTakeOwnership),
      m_Eof(false), m_UngetLine(false), m_LastReadSize(0),
      m_BufferSize(kBufferedBlockSize), m_Buffer(new char[kBufferedBlockSize]),
      m_Pos(m_Buffer), m_End(m_Buffer), m_InputPos(0), m_LineNumber(0)
{
    try {
        x_ReadBuffer();
        m_Pos = s_SkipByteOrderMark(m_Pos, m_End);
        if (m_Pos == m_End  &&  !m_Eof) {
            x_ReadBuffer();   // the block held the mark alone
        }
    } catch (...) {
        if (m_OwnReader) {
            delete m_Reader;
        }
        delete[] m_Buffer;
        throw;
    }
}

CBufferedLineReader::CBufferedLineReader(CVornIstream& is, EVornOwnership ownership)
    : CBufferedLineReader(new CStreamReader(is, ownership == eTakeOwnership),
                          eTakeOwnership)
{
}

CBufferedLineReader::CBufferedLineReader(const std::string& filename)
    : CBufferedLineReader(s_NewFileReader(filename), eTakeOwnership)
{
}

CBufferedLineReader::~CBufferedLineReader(void)
{
    if (m_OwnReader) {
        delete m_Reader;
    }
    delete[] m_Buffer;
}

bool CBufferedLineReader::AtEOF(void) const
{
    return m_Eof  &&  m_Pos >= m_End  &&  !m_UngetLine;
}

char CBufferedLineReader::PeekChar(void) const
{
    return m_UngetLine ? s_FirstChar(m_Line) : s_PeekNext(m_Pos, m_End);
}

CBufferedLineReader& CBufferedLineReader::operator++(void)
{
    s_Advance(*this, m_UngetLine, m_LineNumber,
              [this]() { m_Line = CTempString(); }, [this]() { x_ReadLine(); });
    return *this;
}

void CBufferedLineReader::UngetLine(void)
{
    s_Unget(m_UngetLine, m_LineNumber);
}

CTempString CBufferedLineReader::operator*(void) const
{
    return m_UngetLine ? CTempString() : m_Line;
}

std::streampos CBufferedLineReader::GetPosition(void) const
{
    std::int64_t pos = m_InputPos + (m_Pos - m_Buffer);
    if (m_UngetLine) {
        pos -= std::int64_t(m_LastReadSize);
    }
    return std::streampos(std::streamoff(pos));
}

void CBufferedLineReader::x_ReadBuffer(void)
{
    m_InputPos += m_End - m_Buffer;
    m_Pos = m_End = m_Buffer;
    for (;;) {
        size_t size = 0;
        ERW_Result result = m_Reader->Read(m_Buffer, m_BufferSize, &size);
        switch (result) {
        case eRW_Timeout:
            if (size == 0) {
                continue;
            }
            break;
        case eRW_Eof:
            m_Eof = true;
            break;
        case eRW_Success:
            break;
        default:
            VORN_THROW(CIOException, eRead, "Read error");
        }
        if (size > m_BufferSize) {
            VORN_THROW(CIOException, eRead, "Read error");
        }
        m_End = m_Buffer + size;
        return;
    }
}

// A view into the buffer that is about to be reused becomes the own text.
void CBufferedLineReader::x_KeepLine(void)
{
    if (m_Line.data() != m_String.data()) {
        m_String.assign(m_Line.data(), m_Line.size());
        m_Line = CTempString(m_String);
    }
}

// Past a line end: take the LF of a CR LF pair (also from the next block),
// and read the next block at once when this one is used up.
void CBufferedLineReader::x_AfterLineEnd(bool cr)
{
    for (;;) {
        if (m_Pos < m_End) {
            if (cr  &&  *m_Pos == '\n') {
                ++m_Pos;
                ++m_LastReadSize;
                cr = false;
                continue;
            }
            return;
        }
        if (m_Eof) {
            return;
        }
        x_KeepLine();
        x_ReadBuffer();
    }
}

void CBufferedLineReader::x_ReadLine(void)
{
    const char* start = m_Pos;
    const char* end = m_End;
    const char* p = FindEol(start, end);
    if (p == end) {
        x_LoadLong();
        return;
    }
    m_Line = CTempString(start, p - start);
    m_LastReadSize = p - start + 1;
    m_Pos = p + 1;
    x_AfterLineEnd(*p == '\r');
}

// A line that reaches the end of the buffer: collected in the own text.
void CBufferedLineReader::x_LoadLong(void)
{
    m_String.assign(m_Pos, m_End - m_Pos);
    m_LastReadSize = m_End - m_Pos;
    m_Pos = m_End;
    for (;;) {
        if (m_Eof) {
            break;
        }
        x_ReadBuffer();
        const char* end = m_End;
        const char* p = FindEol(m_Pos, end);
        m_String.append(m_Pos, p - m_Pos);
        m_LastReadSize += p - m_Pos;
        if (p < end) {
            m_LastReadSize += 1;
            m_Pos = p + 1;
            m_Line = CTempString(m_String);
            x_AfterLineEnd(*p == '\r');
            return;
        }
        m_Pos = m_End;
    }
    m_Line = CTempString(m_String);
}

} // namespace vorn
