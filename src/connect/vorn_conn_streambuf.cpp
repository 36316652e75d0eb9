// The stream buffer under the connection streams.

#include "vorn_conn_streambuf.hpp"

#include <corelib/vorndiag.hpp>

#include <cstdlib>
#include <cstring>

namespace vorn {

// Moves characters between standard stream calls and one connection, using a get area and an
// optional put area cut from one allocation. Reads refill the get area or go straight to the
// caller's memory; writes collect in the put area until overflow(), sync() or a large xsputn()
// hands them on, and the last result stays in m_Status. With m_Tie set, a read pushes pending
// output out first. Teardown runs through x_Close(), reached from the destructor or from the
// connection's own close callback; it clears m_Conn, after which reads and writes fail at once.
CConn_Streambuf::CConn_Streambuf(CONNECTOR connector, EIO_Status status,
                                 const STimeout* timeout, size_t buf_size,
                                 CConn_IOStream::TConn_Flags flags, char* ptr, size_t size)
    : m_Conn(0), m_Buf(0), m_ReadBuf(&m_Byte), m_ReadSize(1), m_Status(status),
      m_Tie(false), m_Close(true), m_Byte(0), m_Cb(), m_CbValid(false),
      m_Gpos(ptr ? int64_t(size) : 0), m_Ppos(int64_t(size))
{
    if ( !connector ) {
        // A failure passed in by the caller is kept; only eIO_Ok is replaced.
        if (m_Status == eIO_Ok) {
            m_Status = eIO_InvalidArg;
        }
        x_Post(2, "CConn_Streambuf():  NULL connector");
        return;
    }
    m_Tie = !(flags & CConn_IOStream::fConnStream_NoTie)  &&
        (flags & CConn_IOStream::fConnStream_BufferWrites)  &&  buf_size;
    // reads flush pending output themselves when tied
    m_Status = CONN_CreateEx(connector, fCONN_Supplement | (m_Tie ? 0 : fCONN_Untie), &m_Conn);
    if (m_Status != eIO_Ok) {
        m_Conn = 0;
        x_Post(3, "CConn_Streambuf():  CONN_Create() failed");
        // CONN_CreateEx() frees only its own handle when it fails, so the connector is still ours
        // to destroy.
        if (connector->destroy) {
            connector->destroy(connector);
        }
        return;
    }
    if (timeout != kConnDefaultTimeout) {
        CONN_SetTimeout(m_Conn, eIO_Open, timeout);
        CONN_SetTimeout(m_Conn, eIO_ReadWrite, timeout);
        CONN_SetTimeout(m_Conn, eIO_Close, timeout);
    }
    const bool reads = (flags & CConn_IOStream::fConnStream_BufferReads)  &&  buf_size;
    const bool writes = (flags & CConn_IOStream::fConnStream_BufferWrites)  &&  buf_size;
    if (reads  ||  writes) {
        // The put area comes first: with buf_size 4096 and both directions buffered, writes use
        // bytes 0 to 4095 and reads 4096 to 8191. Without read buffering m_ReadBuf stays on
        // m_Byte, which gives underflow() room for one character.
        m_Buf = new char[(reads ? buf_size : 0) + (writes ? buf_size : 0)];
        if (writes) {
            setp(m_Buf, m_Buf + buf_size);
        }
        if (reads) {
            m_ReadBuf = m_Buf + (writes ? buf_size : 0);
            m_ReadSize = buf_size;
        }
    }
    // Initial data is read in place, so the caller's memory must last until a refill moves the get
    // area to m_ReadBuf. m_Gpos started at `size`, which makes the first read position 0.
    if (ptr) {
        setg(ptr, ptr, ptr + size);
    } else {
        setg(m_ReadBuf, m_ReadBuf, m_ReadBuf);
    }
    SConnCallbackRec cb = { &x_OnClose, this };
    CONN_SetCallback(m_Conn, eCONN_OnClose, &cb, &m_Cb);
    m_CbValid = true;
}

// False tells x_Close() that the connection is already being closed, so CONN_Close() must not be
// called on it again.
EIO_Status CConn_Streambuf::x_OnClose(CONN /*conn*/, unsigned int /*type*/, void* data)
{
    return static_cast<CConn_Streambuf*>(data)->x_Close(false);
}

CConn_Streambuf::~CConn_Streambuf()
{
    // Has to precede the delete, because pending output still sits in m_Buf. If the close callback
    // ran earlier, m_Conn is 0 and nothing happens here.
    x_Close(true);
    delete[] m_Buf;
}

// Appends the current m_Status, so callers set it before posting.
void CConn_Streambuf::x_Post(int subcode, const char* text) const
{
    std::string msg = std::string("CConn_Streambuf::") + text;
    if (m_Conn) {
        const char* type = CONN_GetType(m_Conn);
        char* descr = CONN_Description(m_Conn);
        if (type  ||  descr) {
            msg += std::string(" (") + (type ? type : "UNDEF");
            if (descr) {
                msg += std::string("; ") + descr;
            }
            msg += ")";
        }
        std::free(descr);
    }
    msg += std::string(": ") + IO_StatusStr(m_Status);
    ERR_POST_XX(315, subcode, Error << msg);
}

EIO_Status CConn_Streambuf::Status(EIO_Event direction) const
{
    // The last recorded result outlives the connection; the other directions need a live one.
    if (direction == eIO_Close) {
        return m_Status;
    }
    return m_Conn ? CONN_Status(m_Conn, direction) : eIO_Closed;
}

EIO_Status CConn_Streambuf::x_Close(bool close)
{
    if ( !m_Conn ) {
        return close ? eIO_Closed : eIO_Ok;
    }
    EIO_Status result = eIO_Ok;
    if (x_Pending()) {
        EIO_Status w = CONN_Status(m_Conn, eIO_Write);
        if (w != eIO_Ok) {
            // a connection that cannot take them drops them
            m_Status = result = w;
        } else if (sync() != 0) {
            result = m_Status != eIO_Ok ? m_Status : eIO_Unknown;
        }
    }
    // Both areas and m_Conn are cleared before any callback or CONN_Close() runs, so a nested call
    // into this buffer finds no connection and returns early.
    setg(0, 0, 0);
    setp(0, 0);
    CONN conn = m_Conn;
    m_Conn = 0;
    if (close) {
        if (m_CbValid) {
            SConnCallbackRec ours;
            // Restores the earlier callback and fetches the installed one in a single call. This
            // also keeps CONN_Close() below from calling back into this object.
            CONN_SetCallback(conn, eCONN_OnClose, &m_Cb, &ours);
            if (ours.func != &x_OnClose  ||  ours.data != this) {
                // someone replaced ours meanwhile: theirs stays
                CONN_SetCallback(conn, eCONN_OnClose, &ours, 0);
            }
        }
        if (m_Close) {
            m_Status = CONN_Close(conn);
            // An earlier flush error wins over the result of closing.
            if (result == eIO_Ok) {
                result = m_Status;
            }
        }
    } else if (m_CbValid  &&  m_Cb.func) {
        // closed under us: the callback we replaced still hears of it
        EIO_Status cb = m_Cb.func(conn, eCONN_OnClose, m_Cb.data);
        if (cb != eIO_Ok) {
            result = cb;
        }
    }
    return result;
}

CConn_Streambuf::int_type CConn_Streambuf::underflow(void)
{
    if ( !m_Conn ) {
        return traits_type::eof();
    }
    if (m_Tie  &&  x_Pending()  &&  sync() != 0) {
        return traits_type::eof();
    }
    size_t n = 0;
    m_Status = CONN_Read(m_Conn, m_ReadBuf, m_ReadSize, &n, eIO_ReadPlain);
    // The byte count decides, not the status: a short read that also reports an error still
    // succeeds. Plain end of data is not posted.
    if ( !n ) {
        if (m_Status != eIO_Closed) {
            x_Post(8, "underflow():  CONN_Read() failed");
        }
        return traits_type::eof();
    }
    // m_Gpos belongs to the end of the get area, so it grows by all that was read, not by what has
    // been consumed.
    m_Gpos += int64_t(n);
    setg(m_ReadBuf, m_ReadBuf, m_ReadBuf + n);
    return traits_type::to_int_type(*m_ReadBuf);
}

// Empties the get area first, then keeps reading until m characters are in, so it may wait more
// than once. The count is short after an error or at end of data.
std::streamsize CConn_Streambuf::xsgetn(char_type* buf, std::streamsize m)
{
    if ( !m_Conn  ||  m <= 0 ) {
        return 0;
    }
    if (m_Tie  &&  x_Pending()  &&  sync() != 0) {
        return 0;
    }
    std::streamsize done = 0;
    std::streamsize have = egptr() - gptr();
    if (have > 0) {
        std::streamsize take = have < m ? have : m;
        std::memcpy(buf, gptr(), size_t(take));
        gbump(int(take));
        done = take;
    }
    while (done < m) {
        size_t left = size_t(m - done);
        size_t n = 0;
        if (left < m_ReadSize) {
            // into the read buffer: the surplus stays readable
            m_Status = CONN_Read(m_Conn, m_ReadBuf, m_ReadSize, &n, eIO_ReadPlain);
            // With 100 characters wanted and 300 read, the caller gets 100, the other 200 stay in
            // the get area, and m_Gpos grows by 300.
            if (n) {
                m_Gpos += int64_t(n);
                size_t take = n < left ? n : left;
                std::memcpy(buf + done, m_ReadBuf, take);
                setg(m_ReadBuf, m_ReadBuf + take, m_ReadBuf + n);
                done += std::streamsize(take);
            }
        } else {
            m_Status = CONN_Read(m_Conn, buf + done, left, &n, eIO_ReadPlain);
            if (n) {
                m_Gpos += int64_t(n);
                // the tail stays behind for putting back
                size_t keep = n < m_ReadSize ? n : m_ReadSize;
                // With m_ReadSize 4096, a direct read of 10000 bytes copies its last 4096 here.
                // The get area is then fully consumed: stepping back works, and the next read
                // refills.
                std::memcpy(m_ReadBuf, buf + done + n - keep, keep);
                setg(m_ReadBuf, m_ReadBuf + keep, m_ReadBuf + keep);
                done += std::streamsize(n);
            }
        }
        if ( !n ) {
            if (m_Status != eIO_Ok  &&  m_Status != eIO_Closed) {
                x_Post(10, "xsgetn():  CONN_Read() failed");
            }
            break;
        }
        // Because of fCONN_Supplement an error can arrive together with bytes. The bytes are kept
        // and no further read is tried.
        if (m_Status != eIO_Ok) {
            break;
        }
    }
    return done;
}

// Given eof, drains the put area and flushes the connection; given a character, writes only until
// there is room and stores it.
CConn_Streambuf::int_type CConn_Streambuf::overflow(int_type c)
{
    if ( !m_Conn ) {
        return traits_type::eof();
    }
    while (x_Pending()) {
        size_t pending = size_t(pptr() - pbase());
        size_t n = 0;
        m_Status = CONN_Write(m_Conn, pbase(), pending, &n, eIO_WritePlain);
        if ( !n ) {
            x_Post(4, "overflow():  CONN_Write() failed");
            return traits_type::eof();
        }
        m_Ppos += int64_t(n);
        // What was not taken moves to the front: of 10 pending with 4 written, 6 remain at pbase()
        // and pptr() drops by 4. As n is not zero here, a character then finds room.
        std::memmove(pbase(), pbase() + n, pending - n);
        pbump(-int(n));
        if ( !traits_type::eq_int_type(c, traits_type::eof()) ) {
            if (pptr() < epptr()) {
                *pptr() = traits_type::to_char_type(c);
                pbump(1);
                return traits_type::not_eof(c);
            }
            continue;
        }
        if (x_Pending()  &&  m_Status != eIO_Ok) {
            x_Post(4, "overflow():  CONN_Write() failed");
            return traits_type::eof();
        }
    }
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        m_Status = CONN_Flush(m_Conn);
        if (m_Status != eIO_Ok) {
            x_Post(9, "overflow():  CONN_Flush() failed");
            return traits_type::eof();
        }
        return traits_type::not_eof(c);
    }
    if (pbase()  &&  pptr() < epptr()) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return traits_type::not_eof(c);
    }
    // No put area exists, so the character goes out as a write of one byte.
    char b = traits_type::to_char_type(c);
    size_t n = 0;
    m_Status = CONN_Write(m_Conn, &b, 1, &n, eIO_WritePlain);
    if ( !n ) {
        x_Post(5, "overflow():  CONN_Write(1) failed");
        return traits_type::eof();
    }
    m_Ppos += 1;
    return traits_type::not_eof(c);
}

int CConn_Streambuf::sync(void)
{
    return traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()) ? -1 : 0;
}

std::streamsize CConn_Streambuf::xsputn(const char_type* buf, std::streamsize m)
{
    if ( !m_Conn  ||  m <= 0 ) {
        return 0;
    }
    m_Status = eIO_Ok;
    std::streamsize done = 0;
    // a piece that fits is buffered; a larger one flushes and goes direct
    if (pbase()  &&  m < epptr() - pptr()) {
        // Room must exceed m: with 10 free, 9 characters are copied here but 10 take the direct
        // path.
        std::memcpy(pptr(), buf, size_t(m));
        pbump(int(m));
        return m;
    }
    // Earlier characters must leave first, or the direct write below would overtake them.
    if (x_Pending()  &&  sync() != 0) {
        x_Post(6, "xsputn():  CONN_Write() failed");
        return 0;
    }
    while (done < m) {
        size_t n = 0;
        m_Status = CONN_Write(m_Conn, buf + done, size_t(m - done), &n, eIO_WritePlain);
        if ( !n ) {
            x_Post(7, "xsputn():  CONN_Write(direct) failed");
            break;
        }
        m_Ppos += int64_t(n);
        done += std::streamsize(n);
        if (m_Status != eIO_Ok) {
            break;
        }
    }
    return done;
}

CConn_Streambuf::pos_type CConn_Streambuf::seekoff(off_type off, std::ios_base::seekdir whence,
                                                   std::ios_base::openmode which)
{
    const off_type fail = -1;
    // What was taken less what is unread: m_Gpos 100 with 20 unread gives position 80.
    const off_type rpos = off_type(m_Gpos) - off_type(egptr() - gptr());
    if (off == 0  &&  whence == std::ios_base::cur) {
        if (which == std::ios_base::in) {
            return pos_type(rpos);
        }
        if (which == std::ios_base::out) {
            // Characters still in the put area count as written.
            return pos_type(off_type(m_Ppos) + off_type(pptr() - pbase()));
        }
        return pos_type(fail);
    }
    if (which != std::ios_base::in) {
        return pos_type(fail);
    }
    off_type skip;
    if (whence == std::ios_base::cur  &&  off > 0) {
        skip = off;
    } else if (whence == std::ios_base::beg) {
        // An absolute target becomes a forward distance: from 80 to 95 skips 15. A target behind
        // the current position is refused.
        skip = off - rpos;
        if (skip < 0) {
            return pos_type(fail);
        }
        if (skip == 0) {
            return pos_type(rpos);
        }
    } else {
        return pos_type(fail);
    }
    if ( !m_Conn ) {
        return pos_type(fail);
    }
    // discarded through the get area, so that what is over stays readable
    while (skip > 0) {
        off_type have = off_type(egptr() - gptr());
        if (have <= 0) {
            // If input ends before the target, the seek fails and what was skipped stays consumed.
            if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
                return pos_type(fail);
            }
            continue;
        }
        off_type take = have < skip ? have : skip;
        gbump(int(take));
        skip -= take;
    }
    return pos_type(off_type(m_Gpos) - off_type(egptr() - gptr()));
}

}  // namespace vorn
