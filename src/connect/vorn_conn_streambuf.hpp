#ifndef CONNECT___VORN_CONN_STREAMBUF__HPP
#define CONNECT___VORN_CONN_STREAMBUF__HPP

// The stream buffer under the connection streams: one connection read and
// written through a read buffer and a write buffer of one allocation.

#include <connect/vorn_conn_stream.hpp>

#include <cstdint>
#include <streambuf>

namespace vorn {

class CConn_Streambuf : public std::streambuf
{
public:
    CConn_Streambuf(CONNECTOR connector, EIO_Status status, const STimeout* timeout,
                    size_t buf_size, CConn_IOStream::TConn_Flags flags,
                    char* ptr, size_t size);
    ~CConn_Streambuf() override;

    CONN GetCONN(void) const { return m_Conn; }
    EIO_Status Status(EIO_Event direction) const;
    /// Flushes what is pending and lets go of the connection; closing it
    /// too when `close`.
    EIO_Status x_Close(bool close);

protected:
    int sync(void) override;
    int_type underflow(void) override;
    int_type overflow(int_type c) override;
    std::streamsize xsgetn(char_type* buf, std::streamsize n) override;
    std::streamsize xsputn(const char_type* buf, std::streamsize n) override;
    /// Tells either position; seeks only forward on input, by reading.
    pos_type seekoff(off_type off, std::ios_base::seekdir whence,
                     std::ios_base::openmode which) override;

private:
    CConn_Streambuf(const CConn_Streambuf&) = delete;
    CConn_Streambuf& operator=(const CConn_Streambuf&) = delete;

    bool x_Pending(void) const { return pbase() && pptr() > pbase(); }
    void x_Post(int subcode, const char* text) const;
    /// The connection's close callback: a connection closed by someone
    /// else must not stay in use here.
    static EIO_Status x_OnClose(CONN conn, unsigned int type, void* data);

    CONN       m_Conn;
    char*      m_Buf;
    char*      m_ReadBuf;
    size_t     m_ReadSize;
    EIO_Status m_Status;
    bool       m_Tie;
    bool       m_Close;
    char       m_Byte;
    /// The close callback this buffer replaced, and whether it did.
    SConnCallbackRec m_Cb;
    bool             m_CbValid;
    /// Bytes taken from the connection (at the end of the get area) and
    /// handed to it (at the start of the put area), initial data included.
    int64_t          m_Gpos;
    int64_t          m_Ppos;
};

}  // namespace vorn

#endif
