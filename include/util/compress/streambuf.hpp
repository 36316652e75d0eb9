/*
 * Connects the standard streambuf interface to a compression processor in each direction. Reads
 * enter through underflow and xsgetn, writes through overflow and xsputn, and Sync and Finish push
 * out what a direction still holds. The buffers, positions, last status and progress of a
 * direction live in its CCompressionStreamProcessor, which the stream buffer changes directly as a
 * friend. Either processor may be missing, so its usability is tested first.
 */
#ifndef UTIL_COMPRESS___STREAMBUF__HPP
#define UTIL_COMPRESS___STREAMBUF__HPP

/// @file streambuf.hpp
/// The stream buffer of the compression streams: reads run underlying
/// bytes through a reading processor, writes run the user's bytes through
/// a writing processor into the underlying stream.

#include <util/compress/compress.hpp>

#include <ios>
#include <streambuf>

namespace vorn {

/// One direction of a compression stream: a processor, its buffer sizes
/// and the state of that direction.
class CCompressionStreamProcessor
{
public:
    enum EDeleteProcessor { eDelete = 0, eNoDelete = 1 };
    enum EProcessorState { eIdle = 0, eActive = 1, eFinishing = 2, eDone = 3 };
    enum { kDefaultBufSize = 16 * 1024 };

    // By default the caller keeps ownership of the processor, and each buffer size is 16384 bytes.
    CCompressionStreamProcessor(CCompressionProcessor* processor,
                                EDeleteProcessor need_delete = eNoDelete,
                                std::streamsize in_bufsize = kDefaultBufSize,
                                std::streamsize out_bufsize = kDefaultBufSize);
    virtual ~CCompressionStreamProcessor(void);

    void Init(void);
    CCompressionProcessor* GetProcessor(void) const { return m_Processor; }
    // Returns the stored status of the last step; the processor itself is not asked.
    CCompressionProcessor::EStatus GetStatus(void) const { return m_LastStatus; }
    EProcessorState GetState(void) const { return m_State; }

private:
    CCompressionStreamProcessor(const CCompressionStreamProcessor&) = delete;
    CCompressionStreamProcessor& operator=(const CCompressionStreamProcessor&) = delete;
    friend class CCompressionStreambuf;

    CCompressionProcessor*         m_Processor;
    char*                          m_InBuf;
    std::streamsize                m_InBufSize;
    char*                          m_OutBuf;
    std::streamsize                m_OutBufSize;
    char*                          m_Begin;
    char*                          m_End;
    EDeleteProcessor               m_NeedDelete;
    CCompressionProcessor::EStatus m_LastStatus;
    EProcessorState                m_State;
};


class CCompressionStreambuf : public std::streambuf
{
public:
    enum EDirection { eRead = 0, eWrite = 1 };

    CCompressionStreambuf(std::ios* stream,
                          CCompressionStreamProcessor* read_sp,
                          CCompressionStreamProcessor* write_sp);
    virtual ~CCompressionStreambuf(void);

    // Tests pointers only, so a failed or finished direction does not show here.
    bool IsOkay(void) const { return m_Stream  &&  m_Buf; }
    /// Completes one direction; 0 or -1.
    int Finish(EDirection dir);
    /// Pushes pending data of one direction through; 0 or -1.
    int Sync(EDirection dir);

protected:
    int sync(void) override;
    // By the streambuf contract c may be eof, meaning there is no character to store, and success
    // must be reported with a value other than eof.
    int_type overflow(int_type c) override;
    // Must return the next character without consuming it, or eof when there is none.
    int_type underflow(void) override;
    // A result below count tells the standard output stream that the write failed.
    std::streamsize xsputn(const char* buf, std::streamsize count) override;
    std::streamsize xsgetn(char* buf, std::streamsize count) override;
    std::streambuf* setbuf(char* buf, std::streamsize size) override;

    bool ProcessStreamRead(void);
    bool ProcessStreamWrite(void);
    int Flush(EDirection dir);
    bool WriteOutBufToStream(bool force = false);
    void x_ThrowOnReadError(void) const;

private:
    CCompressionStreambuf(const CCompressionStreambuf&) = delete;
    CCompressionStreambuf& operator=(const CCompressionStreambuf&) = delete;

    CCompressionStreamProcessor* x_Sp(EDirection dir) const
    {
        return dir == eRead ? m_Reader : m_Writer;
    }
    // The order matters: the null tests come before the processor is dereferenced. A processor
    // that is not busy is refused even when the pointers are good.
    bool x_Usable(CCompressionStreamProcessor* sp) const
    {
        return IsOkay()  &&  sp  &&  sp->m_Processor  &&  sp->m_Processor->IsBusy();
    }
    // Once finishing has begun, further input would land behind the end of the compressed data, so
    // eFinishing is refused as well as eDone. Readers have no such test here, since x_Usable does
    // not look at m_State.
    bool x_WriterUsable(void) const
    {
        return x_Usable(m_Writer)
            &&  m_Writer->m_State != CCompressionStreamProcessor::eFinishing
            &&  m_Writer->m_State != CCompressionStreamProcessor::eDone;
    }

    std::ios*                    m_Stream;
    CCompressionStreamProcessor* m_Reader;
    CCompressionStreamProcessor* m_Writer;
    char*                        m_Buf;
};

} // namespace vorn

#endif // UTIL_COMPRESS___STREAMBUF__HPP
