/// @file rwstreambuf.cpp
/// Stream buffer over IReader / IWriter.

#include <corelib/rwstreambuf.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vorn {

// Error code of the messages posted here
static const int kRWErrCode = 112;


// Maps a result code to its enumerator name. The returned pointers refer to string literals, so
// callers must not free them and may keep them indefinitely.
const char* g_RW_ResultToString(ERW_Result result)
{
    switch (result) {
    case eRW_NotImplemented: return "eRW_NotImplemented";
    case eRW_Success:        return "eRW_Success";
    case eRW_Timeout:        return "eRW_Timeout";
    case eRW_Error:          return "eRW_Error";
    case eRW_Eof:            return "eRW_Eof";
    }
    // Reached only when the value matches none of the enumerators above, for example an integer
    // cast to the enum type.
    return "eRW_Unknown";
}


namespace {

// Must be called from within a catch handler: posts the current exception.
void s_ReportCurrentException(int subcode, const char* site)
{
    // The bare throw re-raises the exception being handled so that its type can select a branch
    // below. Each branch posts inside its own try block and swallows any failure there, so nothing
    // escapes from this function. The destructor depends on that, because it reports from its own
    // catch handlers.
    try {
        throw;
    }
    catch (CException& e) {
        try {
            CExceptionReporter::ReportDefaultEx(kRWErrCode, subcode,
                                                DIAG_COMPILE_INFO, site, e);
        } catch (...) {
        }
    }
    catch (std::exception& e) {
        try {
            ERR_POST_XX(kRWErrCode, subcode,
                        Error << "[" << site << "] Exception: " << e.what());
        } catch (...) {
        }
    }
    catch (...) {
        try {
            ERR_POST_XX(kRWErrCode, subcode,
                        Error << "[" << site << "] Unknown exception");
        } catch (...) {
        }
    }
}

// gbump/pbump take an int; buffers may be larger.
template <class TBump>
inline void s_Bump(TBump bump, size_t n)
{
    // For n equal to INT_MAX + 5 this calls bump(INT_MAX) once and then bump(5) below. The callers
    // pass a lambda because pbump() and gbump() are protected members of the stream buffer.
    while (n > (size_t) INT_MAX) {
        bump(INT_MAX);
        n -= (size_t) INT_MAX;
    }
    bump((int) n);
}

// Site labels that go into the posted message. The two Write() calls in xsputn() share one label
// and are told apart by subcode: 8 for buffered data, 9 for a direct write.
const char kSiteOverflowWrite[]  = "CRWStreambuf::overflow(): IWriter::Write()";
const char kSiteOverflowWrite1[] = "CRWStreambuf::overflow(): IWriter::Write(1)";
const char kSiteOverflowFlush[]  = "CRWStreambuf::overflow(): IWriter::Flush()";
const char kSiteXsputnWrite[]    = "CRWStreambuf::xsputn(): IWriter::Write()";
const char kSiteUnderflowRead[]  = "CRWStreambuf::underflow(): IReader::Read()";
const char kSiteXsgetnRead[]     = "CRWStreambuf::xsgetn(): IReader::Read()";
const char kSiteShowmanyc[]      = "CRWStreambuf::showmanyc(): IReader::PendingCount()";
const char kSiteDestructor[]     = "Exception in ~CRWStreambuf() [IGNORED]";

} // namespace


CRWStreambuf::CRWStreambuf(IReaderWriter* rw, std::streamsize buf_size,
                           char* buf, TFlags flags)
    : m_Flags(flags)
{
    // Passing rw as both reader and writer lets x_Init() recognise a single object and arrange for
    // at most one delete.
    x_Init(rw, rw, buf_size, buf, 8192);
}


CRWStreambuf::CRWStreambuf(IReader* reader, IWriter* writer,
                           std::streamsize buf_size, char* buf, TFlags flags)
    : m_Flags(flags)
{
    x_Init(reader, writer, buf_size, buf, reader  &&  writer ? 8192 : 4096);
}


// Shared by both constructors. All pointers, counters and stream areas must be cleared before
// setbuf() runs, because setbuf() inspects the put and get areas and deletes m_OwnBuf.
void CRWStreambuf::x_Init(IReader* reader, IWriter* writer,
                          std::streamsize buf_size, char* buf, size_t dflt_size)
{
    m_Reader = reader;
    m_Writer = writer;
    IReaderWriter* rw_r = dynamic_cast<IReaderWriter*>(reader);
    IReaderWriter* rw_w = dynamic_cast<IReaderWriter*>(writer);
    // dynamic_cast gives null for a null pointer, so a missing reader or writer falls through to
    // the branch that treats the two separately.
    if (rw_r  &&  rw_r == rw_w) {
        // One object: owned (once, through the reader) only if both flags say so
        m_OwnReader = (m_Flags & (fOwnsReader | fOwnsWriter))
            == (fOwnsReader | fOwnsWriter);
        m_OwnWriter = false;
    } else {
        m_OwnReader = reader  &&  (m_Flags & fOwnsReader);
        m_OwnWriter = writer  &&  (m_Flags & fOwnsWriter);
    }
    m_ReadSize    = 0;
    m_ReadBuf     = 0;
    m_WriteBuf    = 0;
    m_OwnBuf      = 0;
    m_OneChar     = '\0';
    m_ReadCount   = 0;
    m_WriteCount  = 0;
    m_WriteFailed = false;
    m_FailPos     = 0;
    setg(0, 0, 0);
    setp(0, 0);
    // The destructor does not run for an object whose constructor threw, so owned objects are
    // deleted here before the exception continues. Ownership therefore passes to this class even
    // if construction fails.
    try {
        if (buf_size > 0) {
            setbuf(buf, buf_size);
        } else {
            setbuf(0, (std::streamsize) dflt_size);
        }
    } catch (...) {
        if ( m_OwnWriter ) {
            delete m_Writer;
        }
        if ( m_OwnReader ) {
            delete m_Reader;
        }
        throw;
    }
}


CRWStreambuf::~CRWStreambuf()
{
    // m_FailPos is compared with the current output position, so data buffered since the failure
    // moves the position and makes another attempt worthwhile. Exceptions must end here, since
    // sync() can rethrow when fPassExceptions is set.
    try {
        // Do not retry output that has just failed
        if ( !(m_WriteFailed  &&  x_GetPPos() == std::streampos(m_FailPos)) ) {
            if (pbase()  &&  pptr() > pbase()) {
                sync();
            }
        }
    } catch (...) {
        s_ReportCurrentException(2, kSiteDestructor);
    }
    // Clears the put area before x_Pushback(), which may hand the buffer holding it over to the
    // reader.
    setp(0, 0);

    try {
        ERW_Result result = x_Pushback();
        if (result != eRW_Success  &&  result != eRW_NotImplemented) {
            ERR_POST_XX(kRWErrCode, 13,
                        Error << "CRWStreambuf::~CRWStreambuf(): Read data pending");
        }
    } catch (...) {
        s_ReportCurrentException(14, kSiteDestructor);
    }

    // Null if x_Pushback() gave the buffer to the reader, so it is not freed twice. The reader and
    // writer go last because the steps above still call them.
    delete[] m_OwnBuf;
    if ( m_OwnWriter ) {
        delete m_Writer;
    }
    if ( m_OwnReader ) {
        delete m_Reader;
    }
}


// Must be called from within a catch handler, because it may rethrow the current exception. With
// fPassExceptions it does not return, so the callers' code after it runs only when the exception
// is absorbed, and that code must turn the failure into an ordinary error result.
void CRWStreambuf::x_OnException(int subcode, const char* site)
{
    if ( !(m_Flags & fReportExceptions) ) {
        if (m_Flags & fPassExceptions) {
            throw;
        }
        return;
    }
    s_ReportCurrentException(subcode, site);
    if (m_Flags & fPassExceptions) {
        throw;
    }
}


// m_ReadCount counts bytes fetched from the reader, including those not yet consumed. With 4096
// fetched and 4000 still unread, the position is 96.
std::streampos CRWStreambuf::x_GetGPos(void) const
{
    std::streamoff pos = m_ReadCount;
    if ( gptr() ) {
        pos -= (std::streamoff)(egptr() - gptr());
    }
    return std::streampos(pos);
}


// m_WriteCount counts only bytes the writer has accepted, so the pending bytes are added. Moving
// bytes from the buffer to the writer leaves this position unchanged.
std::streampos CRWStreambuf::x_GetPPos(void) const
{
    std::streamoff pos = m_WriteCount;
    if ( pbase() ) {
        pos += (std::streamoff)(pptr() - pbase());
    }
    return std::streampos(pos);
}


// Records the failure together with the output position at that moment, which the destructor uses
// to tell whether anything was added since.
void CRWStreambuf::x_SetFailed(void)
{
    m_WriteFailed = true;
    m_FailPos     = (std::streamoff) x_GetPPos();
}


CVornStreambuf* CRWStreambuf::setbuf(char* buf, std::streamsize buf_size)
{
    // A null buffer with zero size changes nothing. A zero or negative size in other cases selects
    // a newly allocated default buffer, and a non-null buf is then ignored.
    if (!buf  &&  !buf_size) {
        return this;
    }
    if (buf_size < 0) {
        buf_size = 0;
    }

    // Output first: the reader may take over (and free) the buffer that
    // holds the put area as well.
    if (pbase()  &&  pptr() > pbase()  &&  sync() != 0) {
        ERR_POST_XX(kRWErrCode, 4,
                    Error << "CRWStreambuf::setbuf(): Write data pending");
    }
    if (x_Pushback() != eRW_Success) {
        ERR_POST_XX(kRWErrCode, 3,
                    Error << "CRWStreambuf::setbuf(): Read data pending");
    }

    // The old areas may point into memory that is freed below or already belongs to the reader.
    // m_OwnBuf is null in the latter case, so the delete has no effect.
    setp(0, 0);
    delete[] m_OwnBuf;
    m_OwnBuf = 0;

    size_t size = (size_t) buf_size;
    char*  area;
    if ( !size ) {
        size = m_Reader  &&  m_Writer ? 8192 : 4096;
        area = m_OwnBuf = new char[size];
    } else if ( !buf ) {
        // A size of one without a supplied buffer uses the member m_OneChar, which needs no
        // allocation and must never be deleted; m_OwnBuf stays null for it.
        area = size == 1 ? &m_OneChar : (m_OwnBuf = new char[size]);
    } else {
        // A supplied buffer is not recorded in m_OwnBuf, so it is never freed here and the caller
        // must keep it alive while it is in use.
        area = buf;
    }

    if ( m_Reader ) {
        // With both directions the area is split, the reader getting the lower half: 8192 gives
        // 4096 and 4096, while 5 gives 2 for reading and 3 for writing. A size of one goes
        // entirely to the reader.
        m_ReadSize = size == 1 ? 1 : m_Writer ? size >> 1 : size;
        m_ReadBuf  = area;
    } else {
        m_ReadSize = 0;
        m_ReadBuf  = 0;
    }
    setg(m_ReadBuf, m_ReadBuf, m_ReadBuf);

    // With a size of one there is no put area. pbase() is then null and output goes straight to
    // the writer.
    if (m_Writer  &&  size != 1) {
        m_WriteBuf = area + m_ReadSize;
        setp(m_WriteBuf, area + size);
    } else {
        m_WriteBuf = 0;
        setp(0, 0);
    }
    return this;
}


// Offers the whole put area to the writer once and returns the number of bytes taken. Zero means
// no progress, with the pending data left in place. A nonzero return can still come with a result
// other than eRW_Success, so callers that loop must check both.
size_t CRWStreambuf::x_WritePending(ERW_Result& result, int subcode,
                                    const char* site)
{
    size_t n_write   = (size_t)(pptr() - pbase());
    size_t n_written = 0;
    try {
        result = m_Writer->Write(pbase(), n_write, &n_written);
    } catch (...) {
        x_OnException(subcode, site);
        // The writer may have set the count before throwing, so it is cleared to treat the attempt
        // as having written nothing.
        n_written = 0;
        result = eRW_Error;
    }
    if ( !n_written ) {
        return 0;
    }
    if (n_written > n_write) {
        n_written = n_write;    // a writer cannot take more than offered
    }
    size_t rest = n_write - n_written;
    // The ranges can overlap, hence memmove. If 4 of 10 bytes were taken, the other 6 move to the
    // front, setp() resets pptr() to pbase(), and the bump puts it 6 bytes further on.
    memmove(pbase(), pbase() + n_written, rest);
    setp(pbase(), epptr());
    s_Bump([this](int k) { pbump(k); }, rest);
    m_WriteCount += (std::streamoff) n_written;
    return n_written;
}


// Serves two purposes: making room for a character c, and, when c is eof, draining the put area
// and flushing the writer on behalf of sync().
CRWStreambuf::int_type CRWStreambuf::overflow(int_type c)
{
    const bool is_eof = traits_type::eq_int_type(c, traits_type::eof());
    if ( !m_Writer ) {
        x_SetFailed();
        return traits_type::eof();
    }

    if (pbase()  &&  pptr() > pbase()) {
        ERW_Result result = eRW_Success;
        if ( !x_WritePending(result, 5, kSiteOverflowWrite) ) {
            x_SetFailed();
            return traits_type::eof();
        }
        if ( !is_eof ) {
            m_WriteFailed = false;
            // The write above took at least one byte, so there is room for c even after a partial
            // write.
            if (pptr() < epptr()) {
                *pptr() = traits_type::to_char_type(c);
                pbump(1);
                return c;
            }
            return overflow(c);
        }
        // A flush must empty the buffer, so partial writes are repeated while the writer reports
        // success and makes progress. Anything left afterwards counts as a failure.
        while (result == eRW_Success  &&  pptr() > pbase()) {
            if ( !x_WritePending(result, 5, kSiteOverflowWrite) ) {
                x_SetFailed();
                return traits_type::eof();
            }
        }
        if (pptr() > pbase()) {
            x_SetFailed();
            return traits_type::eof();
        }
    } else if ( !is_eof ) {
        char b = traits_type::to_char_type(c);
        size_t n_written = 0;
        try {
            m_Writer->Write(&b, 1, &n_written);
        } catch (...) {
            x_OnException(6, kSiteOverflowWrite1);
            n_written = 0;
        }
        if ( !n_written ) {
            x_SetFailed();
            return traits_type::eof();
        }
        m_WriteCount += 1;
        m_WriteFailed = false;
        return c;
    }

    // Flush
    ERW_Result result;
    try {
        result = m_Writer->Flush();
    } catch (...) {
        x_OnException(7, kSiteOverflowFlush);
        result = eRW_Error;
    }
    // Only eRW_Error and eRW_Eof fail the flush. A writer that returns eRW_NotImplemented or
    // eRW_Timeout from Flush() is still treated as flushed.
    if (result == eRW_Error  ||  result == eRW_Eof) {
        x_SetFailed();
        return traits_type::eof();
    }
    m_WriteFailed = false;
    return traits_type::not_eof(c);
}


// Returns the number of bytes accepted, which includes those merely copied into the put area. The
// pending bytes always go out before any direct write, which keeps the output in order.
std::streamsize CRWStreambuf::xsputn(const char* buf, std::streamsize m)
{
    if (!m_Writer  ||  m <= 0) {
        return 0;
    }
    m_WriteFailed = false;

    size_t n = (size_t) m;
    size_t n_written = 0;
    bool   failed = false;
    for (;;) {
        if ( pbase() ) {
            // With a 4096-byte put area holding 4000 bytes, a 200-byte write copies 96, sends the
            // full buffer, then loops to buffer the other 104. Data at least as large as the whole
            // area skips this step.
            if (n  &&  (size_t)(epptr() - pbase()) > n) {
                // Gather small writes in the buffer
                size_t room = (size_t)(epptr() - pptr());
                size_t x = std::min(room, n);
                memcpy(pptr(), buf, x);
                s_Bump([this](int k) { pbump(k); }, x);
                n_written += x;
                n   -= x;
                buf += x;
                if ( !n ) {
                    return (std::streamsize) n_written;
                }
            }
            if (pptr() > pbase()) {
                ERW_Result result = eRW_Success;
                if ( !x_WritePending(result, 8, kSiteXsputnWrite) ) {
                    failed = true;
                    break;
                }
                if (result == eRW_Success) {
                    continue;
                }
                break;
            }
        }

        // Large writes bypass the buffer
        size_t x_written = 0;
        ERW_Result result;
        try {
            result = m_Writer->Write(buf, n, &x_written);
        } catch (...) {
            x_OnException(9, kSiteXsputnWrite);
            x_written = 0;
            result = eRW_Error;
        }
        if ( !x_written ) {
            failed = true;
            break;
        }
        if (x_written > n) {
            x_written = n;
        }
        m_WriteCount += (std::streamoff) x_written;
        n_written    += x_written;
        n   -= x_written;
        buf += x_written;
        if ( !n ) {
            return (std::streamsize) n_written;
        }
        if (result != eRW_Success) {
            break;
        }
    }

    if ( failed ) {
        x_SetFailed();
    }
    // After the writer stops early, as much of the remainder as fits is kept in the put area
    // behind any bytes still pending. The return value then shows the caller what was not taken.
    if (pbase()  &&  n) {
        size_t x = std::min((size_t)(epptr() - pptr()), n);
        memcpy(pptr(), buf, x);
        s_Bump([this](int k) { pbump(k); }, x);
        n_written += x;
    }
    return (std::streamsize) n_written;
}


CRWStreambuf::int_type CRWStreambuf::underflow(void)
{
    if ( !m_Reader ) {
        return traits_type::eof();
    }
    if (gptr()  &&  gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // Pending output is sent before a read that may block, since the other side may be waiting for
    // it before it replies. fNoFlushOnRead turns this off.
    if (!(m_Flags & fNoFlushOnRead)  &&  pbase()  &&  pptr() > pbase()
        &&  sync() != 0) {
        return traits_type::eof();
    }

    size_t n_read = 0;
    try {
        m_Reader->Read(m_ReadBuf, m_ReadSize, &n_read);
    } catch (...) {
        x_OnException(10, kSiteUnderflowRead);
        return traits_type::eof();
    }
    // Only the byte count matters, so data delivered together with eRW_Eof or an error is still
    // returned. The condition can show up again on the next read.
    if ( !n_read ) {
        return traits_type::eof();
    }
    if (n_read > m_ReadSize) {
        n_read = m_ReadSize;
    }
    m_ReadCount += (std::streamoff) n_read;
    setg(m_ReadBuf, m_ReadBuf, m_ReadBuf + n_read);
    return traits_type::to_int_type(*m_ReadBuf);
}


// Reads up to m bytes, or discards them when buf is null, which is how seekoff() skips forward.
// Bytes already in the get area are used first, then the reader is called until the request is
// met, no data arrives, or the result is not eRW_Success.
std::streamsize CRWStreambuf::x_Read(char* buf, std::streamsize m)
{
    if (!(m_Flags & fNoFlushOnRead)  &&  pbase()  &&  pptr() > pbase()
        &&  sync() != 0) {
        return 0;
    }
    if (m < 0) {
        return 0;
    }

    size_t n = (size_t) m;
    size_t n_read = 0;
    size_t avail = gptr() ? (size_t)(egptr() - gptr()) : 0;
    if ( n ) {
        size_t x = std::min(avail, n);
        if ( x ) {
            if ( buf ) {
                memcpy(buf, gptr(), x);
                buf += x;
            }
            s_Bump([this](int k) { gbump(k); }, x);
            n      -= x;
            n_read += x;
        }
        if ( !n ) {
            return (std::streamsize) n_read;
        }
    } else if (!buf  &&  avail) {
        // A read-ahead would drop the unread bytes
        return 0;
    }

    do {
        char*  x_buf;
        size_t x_toread;
        // Small requests and skips go through the internal buffer. With a 4096-byte read area, a
        // request for 100 may fetch 4096, hand over 100 and leave 3996 for later, while a request
        // for 4096 or more is read straight into the caller's memory.
        if (!buf  ||  (n  &&  n < m_ReadSize)) {
            x_buf    = m_ReadBuf;
            x_toread = m_ReadSize;
        } else {
            x_buf    = buf;
            x_toread = n;
        }
        size_t x_read = 0;
        ERW_Result result;
        try {
            result = m_Reader->Read(x_buf, x_toread, &x_read);
        } catch (...) {
            x_OnException(11, kSiteXsgetnRead);
            break;
        }
        if ( !x_read ) {
            break;
        }
        if (x_read > x_toread) {
            x_read = x_toread;  // a reader cannot give more than asked
        }
        m_ReadCount += (std::streamoff) x_read;

        size_t x_done;
        if (x_buf == m_ReadBuf) {
            x_done = std::min(x_read, n);
            if ( buf ) {
                memcpy(buf, m_ReadBuf, x_done);
            }
            // The bytes beyond x_done remain unread in the get area. For a skip, x_done is still
            // counted although nothing is copied.
            setg(m_ReadBuf, m_ReadBuf + x_done, m_ReadBuf + x_read);
        } else {
            // Keep the tail in the read area so it can still be put back
            size_t x_keep = std::min(x_read, m_ReadSize);
            memcpy(m_ReadBuf, buf + x_read - x_keep, x_keep);
            // The get area is left with no unread data, only a history of up to m_ReadSize bytes.
            // For a 10000-byte direct read and a 4096-byte area, the last 4096 bytes are kept.
            setg(m_ReadBuf, m_ReadBuf + x_keep, m_ReadBuf + x_keep);
            x_done = x_read;
        }
        n_read += x_done;
        // Checked after the bytes are counted, so data that came along with a failure or end of
        // file is not lost.
        if (result != eRW_Success) {
            break;
        }
        n -= x_done;
        if ( buf ) {
            buf += x_done;
        }
    } while ( n );

    return (std::streamsize) n_read;
}


std::streamsize CRWStreambuf::xsgetn(char* buf, std::streamsize m)
{
    return m_Reader ? x_Read(buf, m) : 0;
}


std::streamsize CRWStreambuf::showmanyc(void)
{
    if ( !m_Reader ) {
        return -1;
    }
    if (!(m_Flags & fNoFlushOnRead)  &&  pbase()  &&  pptr() > pbase()) {
        sync();
    }
    // Zero means the amount is unknown, which is what a reader without PendingCount() yields; -1
    // tells the stream that no input is expected.
    size_t count = 0;
    ERW_Result result;
    try {
        result = m_Reader->PendingCount(&count);
    } catch (...) {
        x_OnException(12, kSiteShowmanyc);
        return -1;
    }
    switch (result) {
    case eRW_NotImplemented:
        return 0;
    case eRW_Success:
        return (std::streamsize) count;
    default:
        return -1;
    }
}


int CRWStreambuf::sync(void)
{
    // Passing eof to overflow() requests a flush without adding a character. Without a writer,
    // overflow() returns eof and this reports -1.
    return traits_type::eq_int_type(overflow(traits_type::eof()),
                                    traits_type::eof()) ? -1 : 0;
}


// Supports position queries and forward skips on input only. A query must name exactly one
// direction, because the two positions are independent.
std::streampos CRWStreambuf::seekoff(std::streamoff off,
                                     std::ios_base::seekdir whence,
                                     std::ios_base::openmode which)
{
    const std::streampos kFail((std::streamoff)(-1));
    if (off == 0  &&  whence == std::ios_base::cur) {
        if (which == std::ios_base::out) {
            return x_GetPPos();
        }
        if (which == std::ios_base::in) {
            return x_GetGPos();
        }
        return kFail;
    }
    if (which == std::ios_base::in) {
        std::streamoff skip = -1;
        if (whence == std::ios_base::cur  &&  off > 0) {
            skip = off;
        } else if (whence == std::ios_base::beg) {
            // Turns an absolute target into a distance: offset 100 at position 40 skips 60 bytes.
            // A target behind the current position gives a negative distance and fails.
            skip = off - (std::streamoff) x_GetGPos();
        }
        if (skip >= 0  &&  m_Reader) {
            // If input ends early, the bytes read so far stay consumed although the seek reports
            // failure.
            if (x_Read(0, (std::streamsize) skip) == (std::streamsize) skip) {
                return x_GetGPos();
            }
        }
    }
    return kFail;
}


// Offers the unread bytes to the reader so that they are not lost when the buffer is replaced or
// destroyed.
ERW_Result CRWStreambuf::x_Pushback(void)
{
    if ( !m_Reader ) {
        return eRW_Success;
    }
    const char* ptr   = gptr();
    size_t      count = ptr ? (size_t)(egptr() - ptr) : 0;
    // The pointer and count were saved first because this empties the get area. The stream no
    // longer sees those bytes, whether or not the reader accepts them.
    setg(m_ReadBuf, m_ReadBuf, m_ReadBuf);
    if ( !count ) {
        return eRW_Success;
    }
    ERW_Result result = m_Reader->Pushback(ptr, count, m_OwnBuf);
    // On success the reader owns the buffer passed as the third argument, so it must not be
    // deleted here. On any other result it still belongs to this object. It is null when the bytes
    // sit in a caller's buffer or in m_OneChar.
    if (result == eRW_Success) {
        m_OwnBuf = 0;
    }
    return result;
}

} // namespace vorn
