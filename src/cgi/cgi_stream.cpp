/// @file cgi_stream.cpp
/// The CGI output stream wrapper and its writer.

#include <cgi/cgi_stream.hpp>
#include <cgi/cgi_response.hpp>

#include <corelib/vorndiag.hpp>
#include <util/multi_writer.hpp>

#include <cstdio>
#include <cstring>
#include <vector>
#include <list>
#include <memory>

namespace vorn {

// Sits between the CGI output stream and the real one. Depending on the mode it passes bytes
// through, drops them, or frames them as HTTP chunks. The stream given to the constructor is not
// owned; only the tees are.
class CCgiStreamWrapperWriter : public IWriter
{
public:
    explicit CCgiStreamWrapperWriter(std::ostream& out) : m_Target(&out) {}
    virtual ~CCgiStreamWrapperWriter(void);

    ERW_Result Write(const void* buf, size_t count, size_t* written = 0) override;
    ERW_Result Flush(void) override;

    CCgiStreamWrapper::EStreamMode GetMode(void) const { return m_WriteMode; }
    void SetMode(CCgiStreamWrapper::EStreamMode mode);
    void FinishChunkedTransfer(const CCgiStreamWrapper::TTrailer* trailers);
    void AbortChunkedTransfer(void);
    void SetCacheStream(std::ostream& cache);

private:
    void x_WriteChunk(const char* buf, size_t count);
    void x_SetChunkSize(size_t size);

    CCgiStreamWrapper::EStreamMode m_WriteMode = CCgiStreamWrapper::eStreamMode_Normal;
    std::ostream*           m_Target;
    // Limits the dropped-data message to one per writer, however many writes follow.
    bool                    m_DropReported = false;
    // Stays 0 while there is no chunk buffer; otherwise the fill never exceeds it.
    size_t                  m_ChunkCapacity = 0;
    std::unique_ptr<char[]> m_ChunkBuffer;
    size_t                  m_ChunkFill = 0;
    // Remembers that chunking was once on, which decides the message Write reports in Block mode.
    bool                    m_WasChunked = false;
    // Tees made by SetCacheStream, each feeding the one before it.
    std::vector<std::unique_ptr<std::ostream>> m_Tees;
};


CCgiStreamWrapperWriter::~CCgiStreamWrapperWriter(void)
{
    // The pending bytes go out; no last chunk, the body stays unfinished.
    if (m_WriteMode == CCgiStreamWrapper::eStreamMode_Chunked) {
        x_SetChunkSize(0);
    }
    // The newest tee writes into the older ones: it goes first.
    while ( !m_Tees.empty() ) {
        m_Tees.pop_back();
    }
}

// Stores in written how much of the data was accepted. In Block mode that is the full count with
// success, although nothing is sent, so code that keeps printing does not run into stream errors.
ERW_Result CCgiStreamWrapperWriter::Write(const void* buf, size_t count, size_t* written)
{
    const char* bytes = static_cast<const char*>(buf);
    size_t taken = count;
    ERW_Result result = eRW_Success;
    switch (m_WriteMode) {
    case CCgiStreamWrapper::eStreamMode_Normal:
        m_Target->write(bytes, std::streamsize(count));
        if (m_Target->fail()) {
            result = eRW_Error;
            taken = 0;
        }
        break;
    case CCgiStreamWrapper::eStreamMode_Block:
        if ( !m_DropReported ) {
            if (m_WasChunked) {
                ERR_POST_XX(502, 16, Error << "CCgiStreamWrapperWriter::Write() -- "
                            "attempt to write data after finishing chunked transfer.");
            } else {
                ERR_POST_XX(502, 15, Error << "CCgiStreamWrapperWriter::Write() -- "
                            "attempt to write data after sending headers on HEAD request.");
            }
            m_DropReported = true;
        }
        break;
    case CCgiStreamWrapper::eStreamMode_Chunked:
        // Without a buffer, which is the case for a chunk size of 0, a write goes out directly as
        // a chunk of its own.
        if ( !m_ChunkBuffer ) {
            x_WriteChunk(bytes, count);
            if ( !m_Target->good() ) {
                result = eRW_Error;
                taken = 0;
            }
            break;
        }
        taken = 0;
        while (taken < count) {
            // Copies as much as fits. With capacity 4 and "abcdef", "abcd" fills the buffer and
            // leaves as a chunk, and "ef" waits for the next write or a flush.
            size_t n = std::min(count - taken, m_ChunkCapacity - m_ChunkFill);
            std::memcpy(m_ChunkBuffer.get() + m_ChunkFill, bytes + taken, n);
            m_ChunkFill += n;
            if (m_ChunkFill == m_ChunkCapacity) {
                x_WriteChunk(m_ChunkBuffer.get(), m_ChunkFill);
                m_ChunkFill = 0;
                // The piece that failed is not added to the count, so the caller sees only what
                // went out before or was buffered.
                if ( !m_Target->good() ) {
                    result = eRW_Error;
                    break;
                }
            }
            taken += n;
        }
        break;
    }
    if (written) {
        *written = taken;
    }
    return result;
}

// In chunked mode a flush sends the partly filled buffer as a smaller chunk. In Block mode it
// succeeds without touching the target, whose badbit SetMode has set.
ERW_Result CCgiStreamWrapperWriter::Flush(void)
{
    if (m_WriteMode == CCgiStreamWrapper::eStreamMode_Block) {
        return eRW_Success;
    }
    if (m_WriteMode == CCgiStreamWrapper::eStreamMode_Chunked && m_ChunkFill > 0) {
        x_WriteChunk(m_ChunkBuffer.get(), m_ChunkFill);
        m_ChunkFill = 0;
    }
    m_Target->flush();
    return m_Target->fail() ? eRW_Error : eRW_Success;
}

void CCgiStreamWrapperWriter::x_WriteChunk(const char* buf, size_t count)
{
    // An empty chunk must not be written: a size of 0 is how HTTP marks the end of a chunked body.
    if ( !buf || count == 0 ) {
        return;
    }
    char size_line[24];
    // The size is in hexadecimal, so 255 bytes are announced as "FF". A 64-bit size needs 16
    // digits plus line end and null, which fits in 24.
    std::snprintf(size_line, sizeof(size_line), "%zX\r\n", count);
    *m_Target << size_line;
    m_Target->write(buf, std::streamsize(count));
    *m_Target << "\r\n";
}

// Writes out what the old buffer still holds before replacing it, so a change of size loses no
// data. Size 0 leaves the writer unbuffered.
void CCgiStreamWrapperWriter::x_SetChunkSize(size_t size)
{
    if (m_ChunkBuffer) {
        x_WriteChunk(m_ChunkBuffer.get(), m_ChunkFill);
        m_ChunkBuffer.reset();
    }
    m_ChunkFill = 0;
    m_ChunkCapacity = size;
    if (size != 0) {
        m_ChunkBuffer.reset(new char[size]);
    }
}

void CCgiStreamWrapperWriter::SetMode(CCgiStreamWrapper::EStreamMode mode)
{
    switch (mode) {
    case CCgiStreamWrapper::eStreamMode_Block:
        // Flushed before the badbit is set, since a stream in that state no longer writes
        // anything.
        m_Target->flush();
        // Nothing may reach the target any more, and marking it must not throw.
        m_Target->exceptions(std::ios_base::goodbit);
        m_Target->setstate(std::ios_base::badbit);
        break;
    case CCgiStreamWrapper::eStreamMode_Chunked:
        x_SetChunkSize(size_t(CCgiResponse::GetChunkSize()));
        m_WasChunked = true;
        break;
    case CCgiStreamWrapper::eStreamMode_Normal:
        break;
    }
    m_WriteMode = mode;
}

// Ends the body in the order HTTP prescribes: pending data, the zero-size chunk, optional trailer
// fields, then an empty line. Outside chunked mode it does nothing, so a second call is harmless.
void CCgiStreamWrapperWriter::FinishChunkedTransfer(const CCgiStreamWrapper::TTrailer* trailers)
{
    if (m_WriteMode != CCgiStreamWrapper::eStreamMode_Chunked) {
        return;
    }
    Flush();
    *m_Target << "0\r\n";
    // The flush above emptied the buffer, so no further chunk can follow the final one; this only
    // frees it.
    x_SetChunkSize(0);
    SetMode(CCgiStreamWrapper::eStreamMode_Normal);
    if (trailers) {
        for (const auto& t : *trailers) {
            *m_Target << t.first << ": " << t.second << "\r\n";
        }
    }
    *m_Target << "\r\n";
}

// Sends the buffered bytes but no zero-size chunk, so the client can tell that the body is
// incomplete. Later output is dropped.
void CCgiStreamWrapperWriter::AbortChunkedTransfer(void)
{
    if (m_WriteMode == CCgiStreamWrapper::eStreamMode_Chunked) {
        x_SetChunkSize(0);
    }
    SetMode(CCgiStreamWrapper::eStreamMode_Block);
}

// Puts a tee in front of the current target, so that later output also reaches the cache. The
// bytes are copied after chunk framing, since the tee sits below it. The cache stream is not owned
// and must outlive the writer's use of it.
void CCgiStreamWrapperWriter::SetCacheStream(std::ostream& cache)
{
    std::list<std::ostream*> streams;
    streams.push_back(m_Target);
    streams.push_back(&cache);
    std::unique_ptr<std::ostream> tee(
        new CWStream(new CMultiWriter(streams), 1, 0, CRWStreambuf::fOwnsWriter));
    // The tee keeps a pointer to the old target, so earlier tees must stay alive in m_Tees after
    // they are replaced.
    m_Target = tee.get();
    m_Tees.push_back(std::move(tee));
}


CCgiStreamWrapper::CCgiStreamWrapper(std::ostream& out)
    : CCgiStreamWrapper(new CCgiStreamWrapperWriter(out))
{
}

// The stream buffer owns and deletes the writer; m_WriterRef is a plain pointer to the same
// object, kept to reach its mode functions.
CCgiStreamWrapper::CCgiStreamWrapper(CCgiStreamWrapperWriter* writer)
    : CWStream(writer, 1, 0, CRWStreambuf::fOwnsWriter), m_WriterRef(writer)
{
}

CCgiStreamWrapper::~CCgiStreamWrapper(void)
{
}

CCgiStreamWrapper::EStreamMode CCgiStreamWrapper::GetWriterMode(void) const
{
    return m_WriterRef->GetMode();
}

void CCgiStreamWrapper::SetWriterMode(EStreamMode mode)
{
    // Bytes written so far belong to the old mode and must reach the writer before it changes.
    flush();
    m_WriterRef->SetMode(mode);
}

void CCgiStreamWrapper::FinishChunkedTransfer(const TTrailer* trailers)
{
    m_WriterRef->FinishChunkedTransfer(trailers);
}

void CCgiStreamWrapper::AbortChunkedTransfer(void)
{
    m_WriterRef->AbortChunkedTransfer();
}

void CCgiStreamWrapper::SetCacheStream(std::ostream& cache)
{
    m_WriterRef->SetCacheStream(cache);
}

} // namespace vorn
