/*
 * Joins the standard input, output and two-way streams to a compression stream buffer.
 * CCompressionStream holds the underlying stream, the buffer and one processor per direction, and
 * the three derived classes add the matching standard interface. Because std::ios is a virtual
 * base, both sides share a single stream state and buffer pointer. A class that must build its
 * processors first uses a protected default constructor and calls Create afterwards.
 */
#ifndef UTIL_COMPRESS___STREAM__HPP
#define UTIL_COMPRESS___STREAM__HPP

/// @file stream.hpp
/// Standard streams over the compression stream buffer.

#include <util/compress/streambuf.hpp>

#include <iostream>
#include <string>

namespace vorn {

class CCompressionStream : virtual public std::ios
{
public:
    enum EDirection { eRead = 0, eWrite = 1, eReadWrite = 2 };
    // The values are bits to be or-ed: fOwnProcessor is 4 | 8 = 12, and fOwnAll is 2 | 12 = 14.
    enum EOwnership {
        fOwnStream    = 1 << 1,
        fOwnReader    = 1 << 2,
        fOwnWriter    = 1 << 3,
        fOwnProcessor = fOwnReader | fOwnWriter,
        fOwnAll       = fOwnStream | fOwnProcessor
    };
    // An int, because or-ing EOwnership values yields an int that does not convert back to the
    // enum implicitly.
    typedef int TOwnership;

    CCompressionStream(void);
    CCompressionStream(std::ios& stream, CCompressionStreamProcessor* read_sp,
                       CCompressionStreamProcessor* write_sp, TOwnership own = 0);
    virtual ~CCompressionStream(void);

    /// Completes the compressed stream of a direction.
    virtual void Finalize(EDirection dir = eReadWrite);

protected:
    void Create(std::ios& stream, CCompressionStreamProcessor* read_sp,
                CCompressionStreamProcessor* write_sp, TOwnership own = 0);
    CCompressionProcessor::EStatus x_GetStatus(EDirection dir) const;
    bool x_GetError(EDirection dir, int& errcode, std::string& errdesc) const;
    std::uint64_t x_GetProcessedSize(EDirection dir) const;
    std::uint64_t x_GetOutputSize(EDirection dir) const;
    // Whatever is not eRead, eReadWrite included, selects the writer, so a request for both
    // directions has to be split before coming here. The result can be null: the one-way streams
    // pass 0 for their other processor.
    CCompressionStreamProcessor* x_Sp(EDirection dir) const
    {
        return dir == eRead ? m_Reader : m_Writer;
    }

    std::ios*                    m_Stream;
    CCompressionStreambuf*       m_StreamBuf;
    CCompressionStreamProcessor* m_Reader;
    CCompressionStreamProcessor* m_Writer;
    TOwnership                   m_Ownership;
};


class CCompressionIStream : public std::istream, public CCompressionStream
{
public:
    // The standard base is built before CCompressionStream, when no buffer exists yet, so it gets
    // a null one. That leaves the stream in the bad state until a real buffer is set.
    CCompressionIStream(std::istream& stream, CCompressionStreamProcessor* read_sp,
                        TOwnership own = 0)
        : std::istream(0), CCompressionStream(stream, read_sp, 0, own) {}
    /// Up to `len` bytes; fewer only at the end of the data or on error.
    size_t Read(void* buf, size_t len);
protected:
    CCompressionIStream(void) : std::istream(0) {}
};

class CCompressionOStream : public std::ostream, public CCompressionStream
{
public:
    CCompressionOStream(std::ostream& stream, CCompressionStreamProcessor* write_sp,
                        TOwnership own = 0)
        : std::ostream(0), CCompressionStream(stream, 0, write_sp, own) {}
    // Default arguments follow the static type of the call: through a CCompressionOStream the
    // direction is eWrite, but through a CCompressionStream reference it is eReadWrite, even
    // though this override runs.
    void Finalize(EDirection dir = eWrite) override;
    size_t Write(const void* buf, size_t len);
protected:
    CCompressionOStream(void) : std::ostream(0) {}
};

class CCompressionIOStream : public std::iostream, public CCompressionStream
{
public:
    CCompressionIOStream(std::iostream& stream, CCompressionStreamProcessor* read_sp,
                         CCompressionStreamProcessor* write_sp, TOwnership own = 0)
        : std::iostream(0), CCompressionStream(stream, read_sp, write_sp, own) {}
    void Finalize(EDirection dir = eReadWrite) override;
    size_t Read(void* buf, size_t len);
    size_t Write(const void* buf, size_t len);
    // Makes the protected query of the base public. Ask for eRead and eWrite separately, as each
    // direction has its own processor.
    bool GetError(EDirection dir, int& errcode, std::string& errdesc) const
    {
        return x_GetError(dir, errcode, errdesc);
    }
    CCompressionProcessor::EStatus GetStatus(EDirection dir) const
    {
        return x_GetStatus(dir);
    }
};


/// Copies data unchanged.
class CTransparentProcessor : public CCompressionProcessor
{
public:
    CTransparentProcessor(void) {}
    virtual ~CTransparentProcessor(void);
    EStatus Init(void) override;
    EStatus Process(const char* in_buf, size_t in_len, char* out_buf,
                    size_t out_size, size_t* in_avail, size_t* out_avail) override;
    EStatus Flush(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus Finish(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus End(int abandon = 0) override;
};

} // namespace vorn

#endif // UTIL_COMPRESS___STREAM__HPP
