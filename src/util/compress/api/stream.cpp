/*
 * Gives iostream classes that compress or decompress data on its way to or from another stream.
 * Create() ties that stream and one processor per direction to a CCompressionStreambuf, and
 * ordinary stream calls then run through it. Finalize() ends the data of a direction, and the
 * query methods ask the processor for status, error and sizes. CTransparentProcessor follows the
 * same processor protocol but copies bytes unchanged.
 */
#include <util/compress/stream.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorn {

CCompressionStream::CCompressionStream(void)
    : m_Stream(0), m_StreamBuf(0), m_Reader(0), m_Writer(0), m_Ownership(0)
{
}

CCompressionStream::CCompressionStream(std::ios& stream,
                                       CCompressionStreamProcessor* read_sp,
                                       CCompressionStreamProcessor* write_sp,
                                       TOwnership own)
    : m_Stream(0), m_StreamBuf(0), m_Reader(0), m_Writer(0), m_Ownership(0)
{
    Create(stream, read_sp, write_sp, own);
}

void CCompressionStream::Create(std::ios& stream, CCompressionStreamProcessor* read_sp,
                                CCompressionStreamProcessor* write_sp, TOwnership own)
{
    // A second call changes nothing; the processors passed to it are not taken over and stay with
    // the caller.
    if (m_Stream) {
        return;
    }
    m_Stream = &stream;
    m_Reader = read_sp;
    m_Writer = write_sp;
    m_Ownership = own;
    m_StreamBuf = new CCompressionStreambuf(&stream, read_sp, write_sp);
    // init() resets the stream state, so the state bits have to be set after it.
    init(m_StreamBuf);
    if (m_StreamBuf->IsOkay()) {
        // An underlying stream that has already failed makes this one start out failed as well.
        clear(rdstate() | stream.rdstate());
    } else {
        clear(rdstate() | std::ios::badbit | std::ios::eofbit);
    }
}

CCompressionStream::~CCompressionStream(void)
{
    // the stream buffer finishes the writing direction into the stream
    delete m_StreamBuf;
    m_StreamBuf = 0;
    // The base class must not keep a pointer to the deleted buffer. The stream and the processors
    // are deleted only after this, because the buffer's destructor still uses them.
    rdbuf(0);
    if (m_Ownership & fOwnStream) {
        delete m_Stream;
    }
    if ((m_Ownership & fOwnReader)  &&  m_Reader) {
        // One processor may serve both directions; clearing m_Writer keeps it from being deleted
        // twice.
        if (m_Reader == m_Writer) {
            m_Writer = 0;
        }
        delete m_Reader;
    }
    if ((m_Ownership & fOwnWriter)  &&  m_Writer) {
        delete m_Writer;
    }
}

void CCompressionStream::Finalize(EDirection dir)
{
    if (!m_StreamBuf) {
        return;
    }
    if (dir == eReadWrite) {
        // Finish() returns 0 or -1, and adding the results runs both calls even if the first one
        // fails.
        int r = m_StreamBuf->Finish(CCompressionStreambuf::eRead)
              + m_StreamBuf->Finish(CCompressionStreambuf::eWrite);
        if (r < 0) setstate(std::ios::badbit);
    } else if (m_StreamBuf->Finish(dir == eRead ? CCompressionStreambuf::eRead
                                                : CCompressionStreambuf::eWrite) != 0) {
        setstate(std::ios::badbit);
    }
}

CCompressionProcessor::EStatus CCompressionStream::x_GetStatus(EDirection dir) const
{
    CCompressionStreamProcessor* sp = x_Sp(dir);
    return sp ? sp->GetStatus() : CCompressionProcessor::eUnknown;
}

bool CCompressionStream::x_GetError(EDirection dir, int& errcode,
                                    std::string& errdesc) const
{
    // Cleared first, so that callers get defined values on the false returns too.
    errcode = 0;
    errdesc.clear();
    CCompressionStreamProcessor* sp = x_Sp(dir);
    if (!sp  ||  !sp->GetProcessor()) {
        return false;
    }
    // Only a processor that is also a CCompression carries an error code and text.
    CCompression* c = dynamic_cast<CCompression*>(sp->GetProcessor());
    if (!c) {
        return false;
    }
    errcode = c->GetErrorCode();
    errdesc = c->GetErrorDescription();
    return true;
}

std::uint64_t CCompressionStream::x_GetProcessedSize(EDirection dir) const
{
    CCompressionStreamProcessor* sp = x_Sp(dir);
    return sp  &&  sp->GetProcessor() ? sp->GetProcessor()->GetProcessedSize() : 0;
}

std::uint64_t CCompressionStream::x_GetOutputSize(EDirection dir) const
{
    CCompressionStreamProcessor* sp = x_Sp(dir);
    return sp  &&  sp->GetProcessor() ? sp->GetProcessor()->GetOutputSize() : 0;
}

namespace {
// std::streamsize is signed, so a larger size_t length would turn negative if passed in one piece.
const size_t kMaxStreamChunk = size_t(std::numeric_limits<std::streamsize>::max());

size_t s_Read(std::istream& is, void* buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        is.read(static_cast<char*>(buf) + done,
                std::streamsize(std::min(len - done, kMaxStreamChunk)));
        std::streamsize n = is.gcount();
        // A short read sets the fail state, and the next read then yields 0 and ends the loop. If
        // 10 bytes are wanted and 7 are there, the passes give 7 and 0, and 7 is returned.
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

size_t s_Write(std::ostream& os, const void* buf, size_t len)
{
    if (!os.good()  ||  len == 0) {
        return 0;
    }
    size_t done = 0;
    while (done < len) {
        size_t n = std::min(len - done, kMaxStreamChunk);
        os.write(static_cast<const char*>(buf) + done, std::streamsize(n));
        // A chunk that fails is not counted, though part of it may have gone out; the result is
        // what was surely accepted.
        if (!os.good()) break;
        done += n;
    }
    return done;
}
} // namespace

size_t CCompressionIStream::Read(void* buf, size_t len)
{
    return len ? s_Read(*this, buf, len) : 0;
}

void CCompressionOStream::Finalize(EDirection dir)
{
    CCompressionStream::Finalize(dir);
    // Finalizing leaves the end of the data in the underlying stream's buffer; flush() reaches
    // that stream through the buffer's sync().
    if (m_StreamBuf) flush();
}

size_t CCompressionOStream::Write(const void* buf, size_t len)
{
    return s_Write(*this, buf, len);
}

void CCompressionIOStream::Finalize(EDirection dir)
{
    CCompressionStream::Finalize(dir);
    if (m_StreamBuf) flush();
}

size_t CCompressionIOStream::Read(void* buf, size_t len)
{
    return len ? s_Read(*this, buf, len) : 0;
}

size_t CCompressionIOStream::Write(const void* buf, size_t len)
{
    return s_Write(*this, buf, len);
}


CTransparentProcessor::~CTransparentProcessor(void)
{
    // Still busy means Init() was not followed by End().
    if (IsBusy()) {
        g_CompressionDtorGuard([this]() { End(0); }, 89,
                               "CTransparentProcessor::~CTransparentProcessor");
    }
}

CCompressionProcessor::EStatus CTransparentProcessor::Init(void)
{
    // Throws if the processor is already busy, so each Init() needs an End() before the next.
    SetBusy(true);
    return eSuccess;
}

CCompressionProcessor::EStatus
CTransparentProcessor::Process(const char* in_buf, size_t in_len, char* out_buf,
                               size_t out_size, size_t* in_avail, size_t* out_avail)
{
    *out_avail = 0;
    *in_avail = in_len;
    // All input is reported as unused, so the caller can empty its output buffer and offer the
    // same bytes again.
    if (out_size == 0) {
        return eOverflow;
    }
    return x_CopyThrough(in_buf, in_len, out_buf, out_size, in_avail, out_avail);
}

CCompressionProcessor::EStatus
CTransparentProcessor::Flush(char*, size_t, size_t* out_avail)
{
    *out_avail = 0;
    return eSuccess;
}

CCompressionProcessor::EStatus
CTransparentProcessor::Finish(char*, size_t, size_t* out_avail)
{
    *out_avail = 0;
    // No bytes are held back between calls, so the end is reached at once. This status is what
    // ends the flushing loop of the stream buffer.
    return eEndOfData;
}

CCompressionProcessor::EStatus CTransparentProcessor::End(int)
{
    SetBusy(false);
    return eSuccess;
}

} // namespace vorn
