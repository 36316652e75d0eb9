#ifndef CORELIB___RWSTREAMBUF__HPP
#define CORELIB___RWSTREAMBUF__HPP

/// @file rwstreambuf.hpp
/// Stream buffer over an IReader and/or an IWriter.

#include <corelib/reader_writer.hpp>
#include <corelib/vornstre.hpp>

namespace vorn {

/// Buffers bytes between a standard stream and a reader and/or writer.
/// One buffer serves both directions (the read half first).  Unread input
/// is given back to the reader when the buffer is replaced or destroyed.
class CRWStreambuf : public CVornStreambuf
{
public:
    enum ERWStreambufFlag {
        fOwnsReader       = 1 << 1,  ///< delete the reader
        fOwnsWriter       = 1 << 2,  ///< delete the writer
        fNoFlushOnRead    = 1 << 5,  ///< reading does not flush pending output
        fReportExceptions = 1 << 8,  ///< post exceptions of reader/writer calls
        fPassExceptions   = 1 << 9   ///< let those exceptions reach the caller
    };
    typedef int TFlags;

    /// Reader and writer are the two parts of `rw`.  Buffer size 0 means
    /// an allocated buffer of 8192 bytes.
    CRWStreambuf(IReaderWriter* rw = 0, std::streamsize buf_size = 0,
                 char* buf = 0, TFlags flags = 0);

    /// Either may be null.  Buffer size 0 means an allocated buffer of
    /// 8192 bytes with both, 4096 with one.
    CRWStreambuf(IReader* reader, IWriter* writer,
                 std::streamsize buf_size = 0, char* buf = 0, TFlags flags = 0);

    virtual ~CRWStreambuf();

protected:
    virtual CVornStreambuf* setbuf(char* buf, std::streamsize buf_size);
    virtual std::streampos  seekoff(std::streamoff off, std::ios_base::seekdir whence,
                                    std::ios_base::openmode which =
                                    std::ios_base::in | std::ios_base::out);
    virtual int             sync(void);
    virtual std::streamsize showmanyc(void);
    virtual std::streamsize xsgetn(char* buf, std::streamsize n);
    virtual int_type        underflow(void);
    virtual std::streamsize xsputn(const char* buf, std::streamsize n);
    virtual int_type        overflow(int_type c);

private:
    void            x_Init(IReader* reader, IWriter* writer,
                           std::streamsize buf_size, char* buf, size_t dflt_size);
    std::streamsize x_Read(char* buf, std::streamsize n);
    ERW_Result      x_Pushback(void);
    // Inside a catch handler: report and/or rethrow by the flags.
    void            x_OnException(int subcode, const char* site);
    // Write the waiting bytes once; the number taken (0 on failure).
    size_t          x_WritePending(ERW_Result& result, int subcode, const char* site);
    void            x_SetFailed(void);
    std::streampos  x_GetGPos(void) const;
    std::streampos  x_GetPPos(void) const;

    CRWStreambuf(const CRWStreambuf&) = delete;
    CRWStreambuf& operator=(const CRWStreambuf&) = delete;

    TFlags          m_Flags;
    IReader*        m_Reader;
    bool            m_OwnReader;
    IWriter*        m_Writer;
    bool            m_OwnWriter;
    size_t          m_ReadSize;
    char*           m_ReadBuf;
    char*           m_WriteBuf;
    char*           m_OwnBuf;
    char            m_OneChar;
    std::streamoff  m_ReadCount;
    std::streamoff  m_WriteCount;
    bool            m_WriteFailed;
    std::streamoff  m_FailPos;
};

} // namespace vorn

#endif // CORELIB___RWSTREAMBUF__HPP
