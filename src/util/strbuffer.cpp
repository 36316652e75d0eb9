/*
 * Moves text between callers and a byte source or output stream through a buffer in memory. On
 * input, methods consume the bytes from m_CurrentPos up to m_DataEndPos and call FillBuffer when
 * these run out. FillBuffer may shift or replace the buffer, so pointers into it must be taken
 * again afterwards. On output, text gathers between m_Buffer and m_CurrentPos until DoReserve or a
 * flush passes it to the stream, and a flush that is not full holds back the last m_BackLimit
 * bytes.
 */
#include <util/strbuffer.hpp>
#include <util/util_exception.hpp>

#include "eol_scan.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {

static const int    kErrCodeStrBuffer  = 205;
static const size_t kInitialBufferSize = 4096;

// The cast turns characters below '0' into large values, so one comparison checks both bounds: '/'
// gives -1, which becomes 255.
static bool s_IsDigit(char c)
{
    return (unsigned char)(c - '0') < 10;
}

// The range from tab to carriage return includes line feed, vertical tab and form feed. Unlike
// isspace, the answer does not depend on the locale.
static bool s_IsWs(char c)
{
    return c == ' '  ||  (c >= '\t'  &&  c <= '\r');
}

// Destructors report what Close throws instead of passing it on.
template<class TClose>
static void s_CloseReporting(TClose close, int subcode, const char* title)
{
    // An exception that leaves a destructor normally ends the program, so both kinds become a
    // report under the caller's subcode.
    try {
        close();
    } catch (CException& e) {
        CExceptionReporter::ReportDefaultEx(kErrCodeStrBuffer, subcode,
                                            DIAG_COMPILE_INFO, title, e);
    } catch (std::exception& e) {
        ERR_POST_XX(kErrCodeStrBuffer, subcode,
                    Error << "[" << title << "] Exception: " << e.what());
    }
}

template<class TCallback>
static bool s_Canceled(const TCallback& callback)
{
    return callback  &&  callback->IsCanceled();
}


/////////////////////////////////////////////////////////////////////////////
// CIStreamBuffer

CIStreamBuffer::CIStreamBuffer(void)
    : m_Error(0), m_BufferPos(0), m_BufferSize(0), m_Buffer(0),
      m_CurrentPos(0), m_DataEndPos(0), m_Line(1), m_CollectPos(0),
      m_BufferLockSize(0)
{
}

// Reads the caller's memory in place, so that memory must outlive its use here. m_BufferSize stays
// 0, which marks the buffer as not owned: it is not deleted, and FillBuffer takes its end as the
// end of data.
CIStreamBuffer::CIStreamBuffer(const char* buffer, size_t size)
    : m_Error(0), m_BufferPos(0), m_BufferSize(0),
      m_Buffer(const_cast<char*>(buffer)),
      m_CurrentPos(buffer), m_DataEndPos(buffer + size), m_Line(1),
      m_CollectPos(0), m_BufferLockSize(0)
{
}

CIStreamBuffer::~CIStreamBuffer(void)
{
    s_CloseReporting([this]() { Close(); }, 1,
                     "~CIStreamBuffer: exception while closing");
    if (m_BufferSize) {
        delete[] m_Buffer;
    }
}

// Close goes first so that unread bytes return to the previous reader. An owned array is reused;
// after memory input a new one is made, because the caller's memory must not be written to.
void CIStreamBuffer::Open(CByteSourceReader& reader)
{
    Close();
    if (m_BufferSize == 0) {
        m_Buffer = new char[kInitialBufferSize];
        m_BufferSize = kInitialBufferSize;
    }
    m_CurrentPos = m_DataEndPos = m_Buffer;
    m_Input.Reset(&reader);
    m_Error = 0;
}

void CIStreamBuffer::Open(const char* buffer, size_t size)
{
    Close();
    // The owned array must be freed before its pointer is overwritten. Setting m_BufferSize to 0
    // then marks the new memory as the caller's.
    if (m_BufferSize) {
        delete[] m_Buffer;
        m_BufferSize = 0;
    }
    m_Buffer = const_cast<char*>(buffer);
    m_CurrentPos = buffer;
    m_DataEndPos = buffer + size;
    m_Error = 0;
}

void CIStreamBuffer::Close(void)
{
    if (m_Input) {
        // Bytes loaded but not consumed are handed back to the reader: with 100 loaded and 60
        // consumed, 40 go back. This has to happen before the pointers are reset below.
        size_t unused = m_DataEndPos - m_CurrentPos;
        if (unused) {
            m_Input->Pushback(m_CurrentPos, unused);
        }
        m_Input.Reset();
    }
    m_BufferPos = 0;
    m_CurrentPos = m_DataEndPos = m_Buffer;
    m_Line = 1;
    m_Error = 0;
}

void CIStreamBuffer::SetCanceledCallback(const ICanceled* callback)
{
    if (m_CanceledCallback.GetPointerOrNull() != callback) {
        m_CanceledCallback.Reset(callback);
    }
}

void CIStreamBuffer::x_EndOfFile(void)
{
    m_Error = "end of file";
    VORN_THROW(CEofException, eEof, "end of file");
}

// Makes the byte at pos available and returns its address, which differs from pos if the data
// moved. It drops consumed bytes, grows the array if pos still lies outside it, then reads until
// pos is covered. At the end of data it throws CEofException, or with noEOF returns a pointer at
// or past m_DataEndPos, which the caller must compare before reading through it.
const char* CIStreamBuffer::FillBuffer(const char* pos, bool noEOF)
{
    if (s_Canceled(m_CanceledCallback)) {
        m_Error = "canceled";
        VORN_THROW(CIOException, eCanceled, "canceled");
    }
    if (m_BufferSize == 0) {
        if (noEOF) {
            return pos;
        }
        x_EndOfFile();
    }
    size_t offset = pos - m_Buffer;
    // A lock forbids dropping consumed bytes, since ResetBufferLock may go back to them. With
    // m_CurrentPos at offset 3000, data up to 4096 and pos at offset 4100, 1096 bytes move to the
    // front and pos becomes offset 1100.
    if (m_BufferLockSize == 0
        &&  (offset >= m_BufferSize  ||  m_CurrentPos == m_DataEndPos)
        &&  m_CurrentPos > m_Buffer) {
        // The collector must receive its bytes before memmove overwrites them. Collecting then
        // goes on from the buffer start, where m_CurrentPos is about to land.
        if (m_Collector) {
            if (m_CollectPos < m_CurrentPos) {
                m_Collector->AddChunk(m_CollectPos, m_CurrentPos - m_CollectPos);
            }
            m_CollectPos = m_Buffer;
        }
        size_t erase = m_CurrentPos - m_Buffer;
        memmove(m_Buffer, m_CurrentPos, m_DataEndPos - m_CurrentPos);
        m_DataEndPos -= erase;
        pos -= erase;
        offset -= erase;
        m_BufferPos += erase;
        m_CurrentPos = m_Buffer;
    }
    if (offset >= m_BufferSize) {
        size_t newSize = m_BufferSize * 2;
        while (offset >= newSize) {
            newSize *= 2;
        }
        // Under a lock the array grows no further than the locked size, and a pos beyond that is
        // an error.
        if (m_BufferLockSize) {
            newSize = std::min(newSize, m_BufferLockSize);
            if (offset >= newSize) {
                VORN_THROW(CIOException, eOverflow, "Locked buffer overflow");
            }
        }
        char* newBuffer = new char[newSize];
        size_t dataSize = m_DataEndPos - m_Buffer;
        memcpy(newBuffer, m_Buffer, dataSize);
        // Each pointer into the old array is carried over as an offset before the array is
        // deleted; a null m_CollectPos stays null.
        m_CurrentPos = newBuffer + (m_CurrentPos - m_Buffer);
        if (m_CollectPos) {
            m_CollectPos = newBuffer + (m_CollectPos - m_Buffer);
        }
        m_DataEndPos = newBuffer + dataSize;
        pos = newBuffer + offset;
        delete[] m_Buffer;
        m_Buffer = newBuffer;
        m_BufferSize = newSize;
    }
    // A read may deliver fewer bytes than asked for, so reading repeats until pos is covered.
    while (m_DataEndPos <= pos) {
        if (!m_Input) {
            if (noEOF) {
                return pos;
            }
            x_EndOfFile();
        }
        char* dataEnd = m_Buffer + (m_DataEndPos - m_Buffer);
        size_t free = m_BufferSize - (dataEnd - m_Buffer);
        size_t count = free ? m_Input->Read(dataEnd, free) : 0;
        // No bytes means the end only if EndOfData agrees. Otherwise it is a read fault, which is
        // thrown even with noEOF.
        if (count == 0) {
            if (!m_Input->EndOfData()) {
                m_Error = "read fault";
                VORN_THROW(CIOException, eRead, "read fault");
            }
            if (noEOF) {
                return pos;
            }
            x_EndOfFile();
        }
        m_DataEndPos += count;
    }
    return pos;
}

// The end of data gives '\0', which a caller cannot tell from a real zero byte in the input.
char CIStreamBuffer::FillBufferNoEOF(const char* pos)
{
    pos = FillBuffer(pos, true);
    return pos < m_DataEndPos ? *pos : '\0';
}

// Running out of data gives false here, but cancellation and read faults still throw.
bool CIStreamBuffer::TryToFillBuffer(void)
{
    FillBuffer(m_CurrentPos, true);
    return m_CurrentPos < m_DataEndPos;
}

// Returns the offset to pass to ResetBufferLock later. The limit counts from the buffer start, so
// consumed bytes are added: at offset 100, a size of 1000 sets it to 1100.
size_t CIStreamBuffer::SetBufferLock(size_t size)
{
    size_t current = m_CurrentPos - m_Buffer;
    m_BufferLockSize = size + current;
    return current;
}

// Takes an offset and not a pointer, because the array may have been replaced while the lock was
// on.
void CIStreamBuffer::ResetBufferLock(size_t pos)
{
    m_BufferLockSize = 0;
    m_CurrentPos = m_Buffer + pos;
}

// Refuses once m_BufferPos is nonzero, as it is after FillBuffer has dropped bytes, and then
// leaves the position unchanged. m_DataEndPos itself is accepted.
bool CIStreamBuffer::TrySetCurrentPos(const char* pos)
{
    if (m_BufferPos != 0  ||  pos < m_Buffer  ||  pos > m_DataEndPos) {
        return false;
    }
    m_CurrentPos = pos;
    return true;
}

// Skips blanks only, not tabs or line ends, and leaves the returned character unread. SkipWs
// differs in both: it skips whatever s_IsWs accepts and consumes the character it returns.
char CIStreamBuffer::SkipSpaces(void)
{
    for (;;) {
        const char* pos = m_CurrentPos;
        const char* end = m_DataEndPos;
        while (pos < end) {
            if (*pos != ' ') {
                m_CurrentPos = pos;
                return *pos;
            }
            ++pos;
        }
        m_CurrentPos = end;
        FillBuffer(m_CurrentPos);
    }
}

char CIStreamBuffer::SkipWs(void)
{
    char c;
    do {
        c = GetChar();
    } while (s_IsWs(c));
    return c;
}

// Stops on the character without consuming it. If it does not occur, the rest of the input is
// consumed and CEofException is thrown.
void CIStreamBuffer::FindChar(char c)
{
    for (;;) {
        const char* pos = m_CurrentPos;
        size_t n = m_DataEndPos - pos;
        if (n) {
            const void* found = memchr(pos, c, n);
            if (found) {
                m_CurrentPos = static_cast<const char*>(found);
                return;
            }
        }
        m_CurrentPos = m_DataEndPos;
        FillBuffer(m_CurrentPos);
    }
}

// Looks through the next limit bytes without consuming them. A hit gives an offset from 0 to limit
// - 1, so a result of limit means that c was not found, also when the data ends sooner.
size_t CIStreamBuffer::PeekFindChar(char c, size_t limit)
{
    if (limit == 0) {
        return 0;
    }
    if (size_t(m_DataEndPos - m_CurrentPos) < limit) {
        // Asking for the last byte wanted loads those before it too. The data may move here, so n
        // is computed afterwards.
        FillBuffer(m_CurrentPos + limit - 1, true);
    }
    size_t n = std::min(limit, size_t(m_DataEndPos - m_CurrentPos));
    if (n) {
        const void* found = memchr(m_CurrentPos, c, n);
        if (found) {
            return static_cast<const char*>(found) - m_CurrentPos;
        }
    }
    return limit;
}

// Copies piece by piece, so count may exceed the buffer size. If the data ends early, the bytes up
// to there are already copied and consumed when CEofException is thrown.
void CIStreamBuffer::GetChars(char* buffer, size_t count)
{
    for (;;) {
        size_t n = m_DataEndPos - m_CurrentPos;
        if (n >= count) {
            if (count) {
                memcpy(buffer, m_CurrentPos, count);
            }
            m_CurrentPos += count;
            return;
        }
        if (n) {
            memcpy(buffer, m_CurrentPos, n);
        }
        buffer += n;
        count -= n;
        m_CurrentPos = m_DataEndPos;
        FillBuffer(m_CurrentPos);
    }
}

void CIStreamBuffer::GetChars(std::string& str, size_t count)
{
    str.clear();
    for (;;) {
        size_t n = m_DataEndPos - m_CurrentPos;
        if (n >= count) {
            str.append(m_CurrentPos, count);
            m_CurrentPos += count;
            return;
        }
        str.append(m_CurrentPos, n);
        count -= n;
        m_CurrentPos = m_DataEndPos;
        FillBuffer(m_CurrentPos);
    }
}

void CIStreamBuffer::GetChars(size_t count)
{
    for (;;) {
        size_t n = m_DataEndPos - m_CurrentPos;
        if (n >= count) {
            m_CurrentPos += count;
            return;
        }
        count -= n;
        m_CurrentPos = m_DataEndPos;
        FillBuffer(m_CurrentPos);
    }
}

// Returns the number of bytes stored, with the line end turned into one '\n' and no terminating
// zero. A result without '\n' means that buff was full or the data ended, so a long line comes
// back in several parts. For a nonzero size, 0 means the end of data.
size_t CIStreamBuffer::ReadLine(char* buff, size_t size)
{
    size_t count = 0;
    while (count < size) {
        const char* pos = m_CurrentPos;
        if (pos >= m_DataEndPos) {
            try {
                pos = FillBuffer(pos);
            } catch (CEofException&) {
                return count;
            }
        }
        // copy up to a line end in one go
        const char* dataEnd = m_DataEndPos;
        const char* end = pos + std::min(size_t(dataEnd - pos), size - count);
        const char* eol = FindEol(pos, end);
        memcpy(buff + count, pos, eol - pos);
        count += eol - pos;
        if (eol == end) {
            m_CurrentPos = eol;
            continue;
        }
        // CR LF and LF CR each make one line end
        char pair = *eol == '\n' ? '\r' : '\n';
        buff[count++] = '\n';
        ++eol;
        if (eol < dataEnd) {
            m_CurrentPos = eol + (*eol == pair);
        } else {
            // The other half of the pair may not be loaded yet, so the position is set first and
            // the next byte is then fetched. At the end of data this yields '\0', which matches
            // neither half.
            m_CurrentPos = eol;
            if (PeekCharNoEOF() == pair) {
                SkipChar();
            }
        }
        return count;
    }
    return count;
}

// With a reader, loaded bytes are discarded and the next read starts at pos. Memory input can only
// move within its bounds, end included. Line counting restarts at 1 either way, so later line
// numbers are relative to pos.
void CIStreamBuffer::SetStreamPos(std::int64_t pos)
{
    if (m_Input) {
        m_Input->Seekg(std::streampos(std::streamoff(pos)));
        m_BufferPos = pos;
        m_Line = 1;
        m_CurrentPos = m_DataEndPos = m_Buffer;
        return;
    }
    if (pos < 0  ||  pos > std::int64_t(m_DataEndPos - m_Buffer)) {
        VORN_THROW(CIOException, eRead, "stream position is out of buffer");
    }
    m_CurrentPos = m_Buffer + pos;
    m_BufferPos = 0;
    m_Line = 1;
}

void CIStreamBuffer::StartSubSource(void)
{
    // Bytes consumed so far belong to the current collector and must reach it before a nested one
    // takes over with it as parent.
    if (m_Collector  &&  m_CollectPos != m_CurrentPos) {
        m_Collector->AddChunk(m_CollectPos, m_CurrentPos - m_CollectPos);
    }
    m_CollectPos = m_CurrentPos;
    if (m_Input) {
        m_Collector = m_Input->SubSource(m_DataEndPos - m_CurrentPos, m_Collector);
    } else {
        m_Collector.Reset(new CMemorySourceCollector(m_Collector));
    }
}

CRef<CByteSource> CIStreamBuffer::EndSubSource(void)
{
    // A call without an active collector fails on the null reference
    CSubSourceCollector& collector = *m_Collector;
    // The last consumed bytes must be added before the source is taken. The parent, if there is
    // one, resumes at the current position; otherwise m_CollectPos becomes null.
    if (m_CollectPos < m_CurrentPos) {
        collector.AddChunk(m_CollectPos, m_CurrentPos - m_CollectPos);
    }
    CRef<CByteSource> source = collector.GetSource();
    CRef<CSubSourceCollector> parent = collector.GetParentCollector();
    m_Collector = parent;
    m_CollectPos = parent ? m_CurrentPos : 0;
    return source;
}

void CIStreamBuffer::BadNumber(void)
{
    m_Error = "bad number";
    VORN_THROW(CUtilException, eWrongData,
               "bad number in line " + std::to_string(m_Line));
}

void CIStreamBuffer::NumberOverflow(void)
{
    m_Error = "number overflow";
    VORN_THROW(CUtilException, eWrongData,
               "number overflow in line " + std::to_string(m_Line));
}

// Reads an optional sign and digits. limit is the largest value divided by 10 and last_digit its
// final digit, so overflow is caught before it happens: 2147483647 gives 214748364 and 7. The
// character after the number stays unread, as does a digit that would overflow. A '+' is accepted
// for unsigned types too, while '-' without allow_sign ends in BadNumber.
template<class TUnsigned>
TUnsigned CIStreamBuffer::x_GetMagnitude(bool allow_sign, bool* negative,
                                         TUnsigned limit, unsigned last_digit)
{
    char c = SkipWs();
    *negative = false;
    if (c == '+') {
        c = GetChar();
    } else if (c == '-'  &&  allow_sign) {
        *negative = true;
        c = GetChar();
    }
    if (!s_IsDigit(c)) {
        BadNumber();
    }
    // The negative range reaches one further, so -2147483648 passes and 2147483648 does not.
    if (*negative) {
        ++last_digit;
    }
    TUnsigned value = TUnsigned(c - '0');
    for (;;) {
        // The '\0' seen at the end of data is no digit, so a number may be the last thing in the
        // input.
        c = PeekCharNoEOF();
        if (!s_IsDigit(c)) {
            return value;
        }
        unsigned d = unsigned(c - '0');
        if (value > limit  ||  (value == limit  &&  d > last_digit)) {
            NumberOverflow();
        }
        value = value * 10 + d;
        SkipChar();
    }
}

std::int32_t CIStreamBuffer::GetInt4(void)
{
    bool neg;
    std::uint32_t v = x_GetMagnitude<std::uint32_t>(true, &neg, 214748364u, 7);
    // Negating as unsigned avoids signed overflow at the minimum, where v is 2147483648.
    return neg ? std::int32_t(0u - v) : std::int32_t(v);
}

std::uint32_t CIStreamBuffer::GetUint4(void)
{
    bool neg;
    return x_GetMagnitude<std::uint32_t>(false, &neg, 429496729u, 5);
}

std::int64_t CIStreamBuffer::GetInt8(void)
{
    bool neg;
    std::uint64_t v = x_GetMagnitude<std::uint64_t>(true, &neg,
                                                    922337203685477580ull, 7);
    return neg ? std::int64_t(0ull - v) : std::int64_t(v);
}

std::uint64_t CIStreamBuffer::GetUint8(void)
{
    bool neg;
    return x_GetMagnitude<std::uint64_t>(false, &neg,
                                         1844674407370955161ull, 5);
}


/////////////////////////////////////////////////////////////////////////////
// COStreamBuffer

COStreamBuffer::COStreamBuffer(CVornOstream& out, bool deleteOut)
    : m_Output(out), m_DeleteOutput(deleteOut), m_Error(0), m_IndentLevel(0),
      m_BufferPos(0), m_Buffer(new char[kInitialBufferSize]),
      m_CurrentPos(m_Buffer), m_BufferEnd(m_Buffer + kInitialBufferSize),
      m_Line(1), m_LineLength(0), m_BackLimit(0), m_UseIndentation(true),
      m_UseEol(true)
{
}

COStreamBuffer::~COStreamBuffer(void)
{
    s_CloseReporting([this]() { Close(); }, 2,
                     "~COStreamBuffer: exception while closing");
    // Still set if Close found the stream failed or threw while flushing, in which case the stream
    // is deleted here.
    if (m_DeleteOutput) {
        delete &m_Output;
    }
    delete[] m_Buffer;
}

void COStreamBuffer::SetCanceledCallback(const ICanceled* callback)
{
    if (m_CanceledCallback.GetPointerOrNull() != callback) {
        m_CanceledCallback.Reset(callback);
    }
}

namespace {
// Clears the stream's state for a write and gives it back combined with
// whatever the write added, on every way out.
class CStreamStateKeeper
{
public:
    explicit CStreamStateKeeper(std::ostream& out)
        : m_Out(out), m_State(out.rdstate())
    {
        m_Out.clear();
    }
    ~CStreamStateKeeper(void)
    {
        try {
            // clear throws when the stream's exception mask covers a restored bit. Another
            // exception may already be under way, so this one is swallowed.
            m_Out.clear(m_State | m_Out.rdstate());
        } catch (...) {
        }
    }
private:
    std::ostream&          m_Out;
    std::ios_base::iostate m_State;
};
} // namespace

void COStreamBuffer::Close(void)
{
    if (!m_Output.fail()) {
        if (m_DeleteOutput) {
            Flush();
            delete &m_Output;
            m_DeleteOutput = false;
        } else {
            CStreamStateKeeper keep(m_Output);
            FlushBuffer(true);
        }
    }
    m_Error = 0;
    m_IndentLevel = 0;
    m_Line = 1;
    m_LineLength = 0;
    m_CurrentPos = m_Buffer;
}

void COStreamBuffer::Flush(void)
{
    CStreamStateKeeper keep(m_Output);
    FlushBuffer(true);
    m_Output.flush();
    // The keeper cleared older error bits, so a failure seen here comes from this flush.
    if (m_Output.fail()) {
        VORN_THROW(CIOException, eFlush, "COStreamBuffer::Flush: failed");
    }
}

// Unless fullBuffer is set, the newest m_BackLimit bytes stay and move to the front: with 4096
// used and a limit of 100, 3996 are written. After a write fault the buffered bytes and
// m_CurrentPos are unchanged.
void COStreamBuffer::FlushBuffer(bool fullBuffer)
{
    if (s_Canceled(m_CanceledCallback)) {
        m_Error = "canceled";
        VORN_THROW(CIOException, eCanceled, "canceled");
    }
    size_t used = m_CurrentPos - m_Buffer;
    size_t leave = 0;
    if (!fullBuffer) {
        leave = m_BackLimit;
        if (leave > used) {
            return;
        }
    }
    size_t count = used - leave;
    if (count == 0) {
        return;
    }
    m_Output.write(m_Buffer, count);
    if (m_Output.fail()) {
        m_Error = "write fault";
        VORN_THROW(CIOException, eWrite, "write fault");
    }
    if (leave) {
        memmove(m_Buffer, m_Buffer + count, leave);
    }
    m_CurrentPos = m_Buffer + leave;
    m_BufferPos += count;
}

// Flushes first and grows only if the kept bytes plus count still do not fit: 100 kept and 5000
// wanted turn 4096 into 8192. Earlier pointers into the buffer are invalid afterwards.
char* COStreamBuffer::DoReserve(size_t count)
{
    FlushBuffer(false);
    size_t used = m_CurrentPos - m_Buffer;
    size_t size = m_BufferEnd - m_Buffer;
    if (used + count > size) {
        do {
            size *= 2;
        } while (used + count > size);
        char* newBuffer = new char[size];
        if (used) {
            memcpy(newBuffer, m_Buffer, used);
        }
        delete[] m_Buffer;
        m_Buffer = newBuffer;
        m_CurrentPos = newBuffer + used;
        m_BufferEnd = newBuffer + size;
    }
    return m_CurrentPos;
}

namespace {
// Decimal digits of `v`, written backwards ending at `end`.
inline char* s_PutUint4Digits(char* end, std::uint32_t v)
{
    // Testing at the end makes 0 yield one digit.
    do {
        *--end = char('0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

// Splits off nine digits at a time, so the division for each digit works on 32 bits. The inner
// loop writes all nine to keep zeros: 5000000007 leaves low at 7, written as 000000007, and then 5
// goes in front.
inline char* s_PutUint8Digits(char* end, std::uint64_t v)
{
    while (v > 0xFFFFFFFFull) {
        std::uint32_t low = std::uint32_t(v % 1000000000u);
        v /= 1000000000u;
        for (int i = 0; i < 9; ++i) {
            *--end = char('0' + low % 10);
            low /= 10;
        }
    }
    return s_PutUint4Digits(end, std::uint32_t(v));
}
} // namespace

void COStreamBuffer::PutInt4(std::int32_t v)
{
    char b[16];
    char* end = b + sizeof(b);
    // Negating after the cast is defined for the minimum too: -2147483648 becomes 2147483648 and
    // takes 11 of the 16 bytes with its sign.
    char* pos = s_PutUint4Digits(end, v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v));
    if (v < 0) {
        *--pos = '-';
    }
    PutString(pos, end - pos);
}

void COStreamBuffer::PutUint4(std::uint32_t v)
{
    char b[16];
    char* end = b + sizeof(b);
    char* pos = s_PutUint4Digits(end, v);
    PutString(pos, end - pos);
}

void COStreamBuffer::PutInt8(std::int64_t v)
{
    char b[32];
    char* end = b + sizeof(b);
    char* pos = s_PutUint8Digits(end, v < 0 ? 0ull - std::uint64_t(v) : std::uint64_t(v));
    if (v < 0) {
        *--pos = '-';
    }
    PutString(pos, end - pos);
}

void COStreamBuffer::PutUint8(std::uint64_t v)
{
    char b[32];
    char* end = b + sizeof(b);
    char* pos = s_PutUint8Digits(end, v);
    PutString(pos, end - pos);
}

// Breaks the line inside text still in the buffer, at the last whitespace or apostrophe no further
// than lineLength; that character starts the new line. For "abc def ghi" and a lineLength of 8,
// the break goes in at offset 7 and m_LineLength becomes 4. The line must already hold lineLength
// characters, or the fallback position would pass m_CurrentPos.
void COStreamBuffer::PutEolAtWordEnd(size_t lineLength)
{
    if (!m_UseEol) {
        return;
    }
    // Room is secured before pos is taken, since reserving can move the buffer.
    Reserve(1);
    size_t linePos = m_LineLength;
    char* pos = m_CurrentPos;
    bool goodPlace = false;
    while (pos > m_Buffer  &&  linePos > 0) {
        --pos;
        --linePos;
        if (linePos <= lineLength  &&  (s_IsWs(*pos)  ||  *pos == '\'')) {
            goodPlace = true;
            break;
        } else if (*pos == '\n'  ||  *pos == '"') {
            break;
        }
    }
    // Breaking right after an existing '\n' would only add an empty line.
    if (goodPlace  &&  pos > m_Buffer  &&  pos[-1] == '\n') {
        goodPlace = false;
    }
    if (!goodPlace) {
        if (linePos < lineLength) {
            pos += lineLength - linePos;
            linePos = lineLength;
        }
        // never split a run of double quotes
        while (pos > m_Buffer  &&  pos[-1] == '"') {
            --pos;
            --linePos;
        }
        // Quotes before the buffer start may already be written, so the break moves forward past
        // the run instead.
        if (pos == m_Buffer) {
            while (pos < m_CurrentPos  &&  *pos == '"') {
                ++pos;
                ++linePos;
            }
        }
    }
    size_t count = m_CurrentPos - pos;
    memmove(pos + 1, pos, count);
    *pos = '\n';
    m_LineLength = count;
    ++m_CurrentPos;
    ++m_Line;
}

void COStreamBuffer::Write(const char* data, size_t dataLength)
{
    while (dataLength) {
        size_t avail = m_BufferEnd - m_CurrentPos;
        if (avail == 0) {
            // grows the buffer when the back limit leaves no room to free
            DoReserve(1);
            continue;
        }
        size_t n = std::min(avail, dataLength);
        memcpy(m_CurrentPos, data, n);
        m_CurrentPos += n;
        data += n;
        dataLength -= n;
    }
}

// Reads straight into the free part of the buffer. Bytes that arrived before a read fault stay
// there when the exception is thrown.
void COStreamBuffer::Write(CByteSourceReader& reader)
{
    for (;;) {
        size_t avail = m_BufferEnd - m_CurrentPos;
        if (avail == 0) {
            DoReserve(1);
            continue;
        }
        size_t n = reader.Read(m_CurrentPos, avail);
        if (n == 0) {
            break;
        }
        m_CurrentPos += n;
    }
    if (!reader.EndOfData()) {
        VORN_THROW(CIOException, eRead, "buffer read fault");
    }
}

} // namespace vorn
