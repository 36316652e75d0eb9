/*
 * Compresses and decompresses zlib and gzip data, either whole buffers in one call or piece by
 * piece through CZipCompressor and CZipDecompressor. For gzip the library runs in raw mode, and
 * the code here writes and checks the header, CRC-32 and length; for zlib format the library does
 * its own framing. Streaming goes through Init, repeated Process, Finish until it reports the end
 * of data, and End; input that Process reports as left over must be offered again. The
 * decompressor moves from header to data to trailer, and on to another member when concatenation
 * is allowed, holding back early input in a cache. Buffer calls and streaming share one z_stream,
 * which the buffer calls clear, so the two must not be mixed on an object with an open stream.
 */
#include <util/compress/zlib.hpp>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vorn {

// Holds the zlib state for the base class and both streaming classes. Since it is defined here,
// users of the class do not see z_stream.
struct CZipCompression::SStream
{
    z_stream s;
};

namespace {

const int    kErrCodeCompress = 210;
// The largest count that fits zlib's 32-bit avail_in and avail_out.
const size_t kMaxChunk = 0xFFFFFFFFu;
// How much input the decompressor may hold back while it waits for the end of a gzip header.
const size_t kHeaderCacheSize = 4096;
const unsigned char kMagic[2] = {0x1F, 0x8B};

// gzip header flag bits
const unsigned char F_HCRC    = 0x02;
const unsigned char F_EXTRA   = 0x04;
const unsigned char F_NAME    = 0x08;
const unsigned char F_COMMENT = 0x10;
// A header with any of the top three bits set is refused, since it may hold fields whose length is
// not known here.
const unsigned char F_RESERVED = 0xE0;

// A plain cast would turn a size of 4294967296 into 0. The cap gives zlib 4294967295 instead, and
// the loops in the buffer calls pass the rest on later.
uInt s_Chunk(size_t n)
{
    return uInt(std::min(n, kMaxChunk));
}

bool s_IsGZipMagic(const void* data, size_t len)
{
    return len >= 2  &&  memcmp(data, kMagic, 2) == 0;
}

} // namespace


CZipCompression::CZipCompression(ELevel level, int window_bits, int mem_level,
                                 int strategy)
    : CCompression(level), m_Stream(new SStream)
{
    // Null allocator pointers make zlib use its own allocation functions.
    memset(&m_Stream->s, 0, sizeof(m_Stream->s));
    // The three defaults are marker values and must be replaced by real ones before they reach
    // deflateInit2 or inflateInit2.
    m_WindowBits = window_bits == kDefaultWindowBits ? MAX_WBITS : window_bits;
    m_MemLevel = mem_level == kDefaultMemLevel ? 8 : mem_level;
    m_Strategy = strategy == kDefaultStrategy ? Z_DEFAULT_STRATEGY : strategy;
}

CZipCompression::~CZipCompression(void) {}

CVersionInfo CZipCompression::GetVersion(void) const
{
    return CVersionInfo(ZLIB_VERSION, "zlib");
}

// The message in the stream is more exact than the general text for the code, but zlib does not
// set it for every error, hence the fallback.
void CZipCompression::x_SetZlibError(int code)
{
    const char* msg = m_Stream->s.msg;
    SetError(code, msg ? msg : zError(code));
}

std::string CZipCompression::FormatErrorMessage(const std::string& where,
                                                std::uint64_t pos) const
{
    // Zero means that the caller gave no position, and the count of the current zlib stream is
    // used. That count starts again with each member, so streaming callers pass their own total.
    if (pos == 0) {
        pos = m_Stream->s.total_in;
    }
    return "[" + where + "]  " + GetErrorDescription() + ";  error code = "
        + std::to_string(GetErrorCode()) + ", number of processed bytes = "
        + std::to_string(pos) + ".";
}

void CZipCompression::x_Post(int subcode, const char* where, std::uint64_t pos) const
{
    ERR_POST_XX(kErrCodeCompress, subcode, Error << FormatErrorMessage(where, pos));
}

// Returns the length written, or 0 if even the 10 fixed bytes do not fit. A name or comment that
// does not fit is left out, and the header stays valid without it.
size_t CZipCompression::WriteGZipHeader(void* buf, size_t buf_size,
                                        const SFileInfo* info)
{
    if (buf_size < 10) {
        return 0;
    }
    unsigned char* b = static_cast<unsigned char*>(buf);
    b[0] = kMagic[0];
    b[1] = kMagic[1];
    b[2] = Z_DEFLATED;
    b[3] = 0;
    // The time is cut to its low 32 bits; without file information it is 0.
    CCompressionUtil::StoreUI4(b + 4, info ? (unsigned long)(std::uint32_t) info->mtime : 0);
    b[8] = 0;
    b[9] = 3;
    size_t len = 10;
    // The strict comparison keeps a byte for the closing zero: a 5-letter name passes with a
    // buffer of 16 (15 < 16) but not with 15.
    if (info  &&  !info->name.empty()  &&  info->name.size() + 10 < buf_size) {
        b[3] |= F_NAME;
        memcpy(b + len, info->name.c_str(), info->name.size() + 1);
        len += info->name.size() + 1;
    }
    // Counts from len and not from 10, because a name may already have been written.
    if (info  &&  !info->comment.empty()  &&  info->comment.size() + len < buf_size) {
        b[3] |= F_COMMENT;
        memcpy(b + len, info->comment.c_str(), info->comment.size() + 1);
        len += info->comment.size() + 1;
    }
    return len;
}

// Returns the header's full length, or 0 if there is none. With need_more the caller can tell "not
// gzip" from "cannot say yet"; without it both give 0. Parts of info may be filled in even when
// the result is 0.
size_t CZipCompression::CheckGZipHeader(const void* data, size_t len,
                                        SFileInfo* info, bool* need_more)
{
    if (need_more) {
        *need_more = false;
    }
    const unsigned char* b = static_cast<const unsigned char*>(data);
    if (len < 10) {
        // With no byte or one byte nothing can be ruled out, so more is asked for; from two bytes
        // on the magic has to match.
        if (need_more  &&  (len < 2  ||  s_IsGZipMagic(b, len))) {
            *need_more = true;
        }
        return 0;
    }
    if (!s_IsGZipMagic(b, len)  ||  b[2] != Z_DEFLATED  ||  (b[3] & F_RESERVED)) {
        return 0;
    }
    unsigned char flags = b[3];
    if (info) {
        info->mtime = CCompressionUtil::GetUI4(b + 4);
    }
    size_t pos = 10;
    // the header may end beyond the data so far
    auto more = [&]() { if (need_more) *need_more = true; return size_t(0); };
    if (flags & F_EXTRA) {
        // The field's two length bytes are at 10 and 11, so 12 bytes are needed to read them. A
        // length of 4 puts the next field at 16; a position beyond the data is caught by the
        // checks further down.
        if (len <= 11) return more();
        pos = 12 + CCompressionUtil::GetUI2(b + 10);
    }
    // The name comes before the comment in the format, so the order of this list matters.
    for (unsigned char field : {F_NAME, F_COMMENT}) {
        if (!(flags & field)) continue;
        if (pos >= len) return more();
        const void* z = memchr(b + pos, 0, len - pos);
        // The closing zero is not among the bytes so far, so the field goes on beyond them.
        if (!z) return more();
        size_t end = static_cast<const unsigned char*>(z) - b;
        if (info) {
            (field == F_NAME ? info->name : info->comment)
                .assign(reinterpret_cast<const char*>(b + pos), end - pos);
        }
        pos = end + 1;
    }
    if (flags & F_HCRC) {
        // The header's 2-byte checksum is skipped and not verified.
        pos += 2;
    }
    if (pos > len) return more();
    return pos;
}

// Opens a short-lived deflate stream with the same settings as the real one, because deflateBound
// depends on them. A failure returns the largest size_t, which a caller must check before
// allocating.
size_t CZipCompression::EstimateCompressionBufferSize(size_t src_len)
{
    bool gzip = (GetFlags() & fWriteGZipFormat) != 0;
    z_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    // Negative window bits select raw deflate without zlib's own header and checksum, since the
    // gzip ones are added by this class.
    int rc = deflateInit2(&s, GetLevel(), Z_DEFLATED,
                          gzip ? -m_WindowBits : m_WindowBits, m_MemLevel, m_Strategy);
    if (rc != Z_OK) {
        x_SetZlibError(rc);
        return size_t(-1);
    }
    size_t bound = deflateBound(&s, uLong(src_len));
    deflateEnd(&s);
    // the gzip header and the 8-byte trailer both need room
    return gzip ? bound + 10 + 8 : bound;
}

// Writes the optional gzip header, the deflate data and the trailer one after another into the
// destination. When the space runs out, it fails and *dst_len_out may already count a partial
// result.
bool CZipCompression::CompressBuffer(const void* src_buf, size_t src_len,
                                     void* dst_buf, size_t dst_size,
                                     size_t* dst_len_out)
{
    if (dst_len_out) *dst_len_out = 0;
    if ((!src_len  &&  !(GetFlags() & fEmptyDataAllowed))  ||  !src_buf  ||  !dst_buf
        ||  !dst_len_out) {
        SetError(Z_STREAM_ERROR, "bad argument");
        x_Post(48, "CZipCompression::CompressBuffer");
        return false;
    }
    bool gzip = (GetFlags() & fWriteGZipFormat) != 0;
    size_t header = 0;
    if (gzip) {
        if (dst_size <= 9) {
            SetError(Z_STREAM_ERROR, "Cannot write gzip header");
            x_Post(50, "CZipCompression::CompressBuffer");
            return false;
        }
        // No file information is passed, so this header is always the plain 10 bytes.
        header = WriteGZipHeader(dst_buf, dst_size, 0);
    }
    z_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    int rc = deflateInit2(&s, GetLevel(), Z_DEFLATED,
                          gzip ? -m_WindowBits : m_WindowBits, m_MemLevel, m_Strategy);
    if (rc == Z_OK) {
        const Bytef* in = static_cast<const Bytef*>(src_buf);
        Bytef* out = static_cast<Bytef*>(dst_buf) + header;
        size_t in_left = src_len, out_left = dst_size - header;
        do {
            s.next_in = const_cast<Bytef*>(in);
            s.avail_in = s_Chunk(in_left);
            s.next_out = out;
            s.avail_out = s_Chunk(out_left);
            size_t ai = s.avail_in, ao = s.avail_out;
            // Z_FINISH is given only when this chunk holds all the input that is left. For
            // 4294967300 bytes the first call takes 4294967295 without finishing, and a later one
            // ends the stream with the last 5.
            rc = deflate(&s, s.avail_in == in_left ? Z_FINISH : Z_NO_FLUSH);
            in += ai - s.avail_in;
            in_left -= ai - s.avail_in;
            out += ao - s.avail_out;
            out_left -= ao - s.avail_out;
        } while (rc == Z_OK  &&  out_left > 0);
        *dst_len_out = dst_size - out_left;
        deflateEnd(&s);
    }
    x_SetZlibError(rc);
    // Z_OK at this point means that the loop stopped because the destination was full.
    if (rc != Z_STREAM_END) {
        x_Post(53, "CZipCompression::CompressBuffer");
        return false;
    }
    if (gzip) {
        if (dst_size - *dst_len_out < 8) {
            SetError(-1, "Cannot write gzip footer");
            x_Post(54, "CZipCompressor::CompressBuffer");
            return false;
        }
        unsigned char* t = static_cast<unsigned char*>(dst_buf) + *dst_len_out;
        // The z variant takes a size_t length, so large sources need no splitting here.
        CCompressionUtil::StoreUI4(t, crc32_z(0, static_cast<const Bytef*>(src_buf), src_len));
        // gzip stores the length modulo 2^32: a source of 4294967301 bytes is recorded as 5.
        CCompressionUtil::StoreUI4(t + 4, (unsigned long)(src_len & 0xFFFFFFFFu));
        *dst_len_out += 8;
    }
    return true;
}

// Each pass of the outer loop handles one gzip member, or the single zlib stream when no header is
// found. Members are written one behind the other into the destination. Data after a complete
// member that start no new one end the loop with success.
bool CZipCompression::DecompressBuffer(const void* src_buf, size_t src_len,
                                       void* dst_buf, size_t dst_size,
                                       size_t* dst_len_out)
{
    if (dst_len_out) *dst_len_out = 0;
    if (!src_len  &&  (GetFlags() & fEmptyDataAllowed)  &&  dst_len_out) {
        SetError(Z_OK, "");
        return true;
    }
    if (!src_len  ||  !src_buf  ||  !dst_buf  ||  !dst_len_out) {
        SetError(Z_STREAM_ERROR, "bad argument");
        x_Post(55, "CZipCompression::DecompressBuffer");
        return false;
    }
    TFlags flags = GetFlags();
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    const unsigned char* rest = src;
    size_t rest_len = src_len;
    unsigned char* out = static_cast<unsigned char*>(dst_buf);
    size_t written = 0;
    // Counts the members begun, including the current one, and stays 0 if headers are not checked.
    size_t members = 0;
    bool ended = false;
    z_stream& s = m_Stream->s;
    while (rest_len) {
        size_t header = 0;
        if (flags & fCheckGZipHeader) {
            // Fewer than 10 bytes cannot hold the fixed header, so a short rest is not examined as
            // a member.
            if (rest_len > 9  &&  s_IsGZipMagic(rest, rest_len)) {
                header = CheckGZipHeader(rest, rest_len);
                // The magic alone does not make a member: after a complete one, a bad header
                // counts as trailing bytes.
                if (!header  &&  members) break;
            } else if (members) {
                break;           // bytes after a member that start no member
            }
            ++members;
        }
        memset(&s, 0, sizeof(s));
        // Once the header has been skipped the data are raw deflate; without one they must be a
        // zlib stream.
        int rc = inflateInit2(&s, header ? -m_WindowBits : m_WindowBits);
        const unsigned char* in = rest + header;
        size_t in_left = rest_len - header;
        // The CRC and length in a trailer cover one member, not the whole output.
        size_t member_start = written;
        if (rc == Z_OK) {
            do {
                s.next_in = const_cast<Bytef*>(in);
                s.avail_in = s_Chunk(in_left);
                s.next_out = out + written;
                s.avail_out = s_Chunk(dst_size - written);
                size_t ai = s.avail_in, ao = s.avail_out;
                rc = inflate(&s, Z_NO_FLUSH);
                in += ai - s.avail_in;
                in_left -= ai - s.avail_in;
                written += ao - s.avail_out;
                if (rc == Z_OK  &&  ai == s.avail_in  &&  ao == s.avail_out) {
                    rc = Z_BUF_ERROR;   // no progress: cut data or no room
                }
            } while (rc == Z_OK);
        }
        *dst_len_out = written;
        if (rc != Z_STREAM_END) {
            inflateEnd(&s);
            // Plain copying is allowed only while no member has been recognised. The whole source
            // is copied, over anything inflate wrote; if it does not fit, the part that does is
            // kept and the result is false.
            if (members <= 1  &&  !header  &&  (flags & fTransparentRead)) {
                size_t n = std::min(src_len, dst_size);
                memcpy(dst_buf, src_buf, n);
                *dst_len_out = n;
                return n == src_len;
            }
            x_SetZlibError(rc == Z_BUF_ERROR  &&  in_left == 0 ? Z_DATA_ERROR : rc);
            // No progress with all the input used is reported as cut data. With input left over,
            // zlib's own buffer error stands, as when the destination is full.
            if (rc == Z_BUF_ERROR  &&  in_left == 0) {
                SetError(Z_BUF_ERROR, "Unexpected end of compressed data");
            }
            x_Post(59, "CZipCompression::DecompressBuffer", in - src);
            return false;
        }
        inflateEnd(&s);
        // A zlib stream carries its own checksum, which inflate has verified by now. Bytes after
        // it are ignored.
        if (!header) {
            SetError(Z_STREAM_END, zError(Z_STREAM_END));
            return true;
        }
        // The trailer: CRC-32 and length of the member's data
        if (in_left < 8) {
            SetError(Z_DATA_ERROR, "gzip trailer is missing or cut short");
            x_Post(59, "CZipCompression::DecompressBuffer", in - src);
            return false;
        }
        unsigned long crc = crc32_z(0, out + member_start, written - member_start);
        if (CCompressionUtil::GetUI4(in) != (std::uint32_t) crc
            ||  CCompressionUtil::GetUI4(in + 4)
                != std::uint32_t((written - member_start) & 0xFFFFFFFFu)) {
            SetError(Z_DATA_ERROR, "gzip trailer does not match the data");
            x_Post(59, "CZipCompression::DecompressBuffer", in - src);
            return false;
        }
        ended = true;
        // Steps over the trailer; with a second member behind it, rest now points at that member's
        // magic bytes.
        rest = in + 8;
        rest_len = in_left - 8;
        if (!(flags & fConcatenatedGZip)) break;
    }
    if (ended) {
        // Replaces whatever error was set before, so trailing bytes leave no trace in the status.
        SetError(Z_STREAM_END, zError(Z_STREAM_END));
        return true;
    }
    x_Post(59, "CZipCompression::DecompressBuffer");
    return false;
}


/////////////////////////////////////////////////////////////////////////////
// CZipCompressor

CZipCompressor::CZipCompressor(ELevel level, int window_bits, int mem_level,
                               int strategy, TFlags flags)
    : CZipCompression(level, window_bits, mem_level, strategy),
      m_CRC32(0), m_NeedWriteHeader(true)
{
    SetFlags(flags);
}

CZipCompressor::~CZipCompressor(void)
{
    // A stream that was never ended still holds zlib's memory, which End frees.
    if (IsBusy()) {
        End(0);
    }
}

CCompressionProcessor::EStatus CZipCompressor::Init(void)
{
    // Closes a stream still open from an earlier run, because clearing the z_stream below would
    // lose its memory.
    if (IsBusy()) {
        End(0);
    }
    Reset();
    SetBusy();
    m_CRC32 = 0;
    m_NeedWriteHeader = true;
    z_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    bool gzip = (GetFlags() & fWriteGZipFormat) != 0;
    int rc = deflateInit2(&s, GetLevel(), Z_DEFLATED,
                          gzip ? -m_WindowBits : m_WindowBits, m_MemLevel, m_Strategy);
    x_SetZlibError(rc);
    if (rc != Z_OK) {
        x_Post(60, "CZipCompressor::Init", GetProcessedSize());
        return eError;
    }
    return eSuccess;
}

// Consumes what fits and reports the rest in *in_avail. The output may be empty after a success,
// since deflate gathers input before it writes; Flush or Finish brings it out.
CCompressionProcessor::EStatus
CZipCompressor::Process(const char* in_buf, size_t in_len, char* out_buf,
                        size_t out_size, size_t* in_avail, size_t* out_avail)
{
    *out_avail = 0;
    *in_avail = in_len;
    if (out_size == 0) {
        return eOverflow;
    }
    size_t header = 0;
    if ((GetFlags() & fWriteGZipFormat)  &&  m_NeedWriteHeader) {
        // The file's name and comment go in only if this first buffer has room for them, because
        // the header is written in one piece and never continued.
        header = out_size > 9 ? WriteGZipHeader(out_buf, out_size, &m_FileInfo) : 0;
        if (!header) {
            SetError(-1, "Cannot write gzip header");
            x_Post(62, "CZipCompressor::Process", GetProcessedSize());
            return eError;
        }
        m_NeedWriteHeader = false;
    }
    z_stream& s = m_Stream->s;
    s.next_in = (Bytef*) const_cast<char*>(in_buf);
    s.avail_in = s_Chunk(in_len);
    s.next_out = (Bytef*) out_buf + header;
    s.avail_out = s_Chunk(out_size - header);
    size_t ai = s.avail_in, ao = s.avail_out;
    int rc = deflate(&s, Z_NO_FLUSH);
    x_SetZlibError(rc);
    size_t consumed = ai - s.avail_in;
    // The header's bytes count as output, so the caller passes them on with the data.
    size_t produced = ao - s.avail_out + header;
    *in_avail = in_len - consumed;
    *out_avail = produced;
    IncreaseProcessedSize(consumed);
    IncreaseOutputSize(produced);
    if (GetFlags() & fWriteGZipFormat) {
        // Only consumed bytes enter the CRC. The others will be offered again and would be counted
        // twice.
        m_CRC32 = crc32_z(m_CRC32, (const Bytef*) in_buf, consumed);
    }
    if (rc != Z_OK) {
        x_Post(63, "CZipCompressor::Process", GetProcessedSize());
        return eError;
    }
    return eSuccess;
}

// Forces out all the data taken so far without ending the stream. A full buffer returns eOverflow,
// and the caller repeats the call with fresh space until there is room left over.
CCompressionProcessor::EStatus
CZipCompressor::Flush(char* out_buf, size_t out_size, size_t* out_avail)
{
    *out_avail = 0;
    if (out_size == 0) {
        return eOverflow;
    }
    z_stream& s = m_Stream->s;
    s.next_in = 0;
    s.avail_in = 0;
    s.next_out = (Bytef*) out_buf;
    s.avail_out = s_Chunk(out_size);
    int rc = deflate(&s, Z_SYNC_FLUSH);
    x_SetZlibError(rc);
    *out_avail = out_size - s.avail_out;
    IncreaseOutputSize(*out_avail);
    // Z_BUF_ERROR only says that there was nothing more to write.
    if (rc != Z_OK  &&  rc != Z_BUF_ERROR) {
        x_Post(64, "CZipCompressor::Flush", GetProcessedSize());
        return eError;
    }
    return s.avail_out ? eSuccess : eOverflow;
}

// Ends the stream and may need several calls: after eOverflow the caller must save the *out_avail
// bytes and call again with new space. eEndOfData comes once everything, the gzip trailer
// included, has been written.
CCompressionProcessor::EStatus
CZipCompressor::Finish(char* out_buf, size_t out_size, size_t* out_avail)
{
    *out_avail = 0;
    if (out_size == 0) {
        return eOverflow;
    }
    if (GetProcessedSize() == 0  &&  !(GetFlags() & fEmptyDataAllowed)) {
        return eEndOfData;      // nothing in, nothing out
    }
    bool gzip = (GetFlags() & fWriteGZipFormat) != 0;
    size_t header = 0;
    // The header is still due if Process never ran, as with empty data under fEmptyDataAllowed.
    if (gzip  &&  m_NeedWriteHeader) {
        if (out_size < 10) {
            SetError(-1, "Cannot write gzip header");
            return eOverflow;
        }
        header = WriteGZipHeader(out_buf, out_size, &m_FileInfo);
        m_NeedWriteHeader = false;
    }
    z_stream& s = m_Stream->s;
    s.next_in = 0;
    s.avail_in = 0;
    s.next_out = (Bytef*) out_buf + header;
    s.avail_out = s_Chunk(out_size - header);
    int rc = deflate(&s, Z_FINISH);
    x_SetZlibError(rc);
    // Measured from out_size, so the header is included.
    size_t produced = out_size - s.avail_out;
    *out_avail = produced;
    IncreaseOutputSize(produced);
    // The stream is not complete; zlib keeps the remainder for the next call.
    if (rc == Z_OK  ||  rc == Z_BUF_ERROR) {
        return eOverflow;
    }
    if (rc != Z_STREAM_END) {
        x_Post(66, "CZipCompressor::Finish", GetProcessedSize());
        return eError;
    }
    if (!gzip) {
        return eEndOfData;
    }
    // The data are complete but the trailer needs 8 bytes. On the next call raw deflate reports
    // its end again without output, and the trailer then goes to the start of the new buffer.
    if (out_size - produced < 8) {
        SetError(-1, "Cannot write gzip footer");
        return eOverflow;
    }
    unsigned char* t = (unsigned char*) out_buf + produced;
    CCompressionUtil::StoreUI4(t, m_CRC32);
    // The total of consumed bytes modulo 2^32, the same bytes that m_CRC32 covers.
    CCompressionUtil::StoreUI4(t + 4, (unsigned long)(GetProcessedSize() & 0xFFFFFFFFu));
    *out_avail += 8;
    IncreaseOutputSize(8);
    return eEndOfData;
}

// Frees zlib's memory in either case; abandon only keeps the outcome from being reported as an
// error.
CCompressionProcessor::EStatus CZipCompressor::End(int abandon)
{
    int rc = deflateEnd(&m_Stream->s);
    SetBusy(false);
    if (abandon) {
        return eSuccess;
    }
    // a stream ended early gives Z_DATA_ERROR: its data were dropped
    x_SetZlibError(rc);
    if (rc != Z_OK  &&  rc != Z_DATA_ERROR) {
        x_Post(67, "CZipCompressor::End", GetProcessedSize());
        return eError;
    }
    return eSuccess;
}


/////////////////////////////////////////////////////////////////////////////
// CZipDecompressor

CZipDecompressor::CZipDecompressor(int window_bits, TFlags flags)
    : CZipCompression(eLevelDefault, window_bits, 0, 0),
      m_NeedCheckHeader(true), m_IsGZip(false), m_InflateOpen(false),
      m_Done(false), m_Members(0), m_SkipInput(0), m_CRC32(0), m_MemberSize(0)
{
    SetFlags(flags);
}

CZipDecompressor::~CZipDecompressor(void)
{
    if (IsBusy()) {
        End(0);
    }
}

// Begins a fresh inflate stream, raw for a gzip member and zlib format otherwise, and resets the
// CRC and size that the member's trailer will be compared with.
bool CZipDecompressor::x_StartInflate(bool raw)
{
    z_stream& s = m_Stream->s;
    // The old stream has to be closed before the memset, or the memory it points to would be lost.
    if (m_InflateOpen) {
        inflateEnd(&s);
        m_InflateOpen = false;
    }
    memset(&s, 0, sizeof(s));
    int rc = inflateInit2(&s, raw ? -m_WindowBits : m_WindowBits);
    x_SetZlibError(rc);
    m_InflateOpen = rc == Z_OK;
    m_CRC32 = 0;
    m_MemberSize = 0;
    return m_InflateOpen;
}

CCompressionProcessor::EStatus CZipDecompressor::Init(void)
{
    Reset();
    SetBusy();
    // With the header check on, Process decides on the format and opens inflate anew; with it off,
    // the zlib-format stream opened below is used as it stands.
    m_NeedCheckHeader = (GetFlags() & fCheckGZipHeader) != 0;
    m_IsGZip = false;
    m_Done = false;
    m_Members = 0;
    m_SkipInput = 0;
    m_Trailer.clear();
    m_Cache.clear();
    m_Cache.reserve(kHeaderCacheSize);
    if (!x_StartInflate(false)) {
        x_Post(68, "CZipDecompressor::Init", GetProcessedSize());
        return eError;
    }
    return eSuccess;
}

// Gathers the 8-byte trailer of a gzip member from the cache and the
// input, and checks it against the member's data once it is complete.
bool CZipDecompressor::x_TakeTrailer(const char*& in_buf, size_t& in_len)
{
    // Cached bytes came before those in in_buf and must be used first. With 3 cached bytes and 2
    // new ones, m_SkipInput goes from 8 to 5 to 3, and the next call goes on from there.
    while (m_SkipInput  &&  !m_Cache.empty()) {
        size_t n = std::min(m_SkipInput, m_Cache.size());
        m_Trailer.append(m_Cache, 0, n);
        m_Cache.erase(0, n);
        m_SkipInput -= n;
        IncreaseProcessedSize(n);
    }
    if (m_SkipInput  &&  in_len) {
        size_t n = std::min(m_SkipInput, in_len);
        m_Trailer.append(in_buf, n);
        in_buf += n;
        in_len -= n;
        m_SkipInput -= n;
        IncreaseProcessedSize(n);
    }
    // True means "no error", not "complete"; callers look at m_SkipInput to tell the two apart.
    if (m_SkipInput  ||  m_Trailer.size() != 8) {
        return true;    // more to come
    }
    bool good = CCompressionUtil::GetUI4(m_Trailer.data()) == std::uint32_t(m_CRC32)
        &&  CCompressionUtil::GetUI4(m_Trailer.data() + 4)
            == std::uint32_t(m_MemberSize & 0xFFFFFFFFu);
    m_Trailer.clear();
    if (!good) {
        SetError(Z_DATA_ERROR, "gzip trailer does not match the data");
        x_Post(70, "CZipDecompressor::Process", GetProcessedSize());
        return false;
    }
    // A member is counted only after its trailer has matched, so m_Members tells Finish and the
    // header check that a complete one exists.
    ++m_Members;
    if (GetFlags() & fConcatenatedGZip) {
        m_NeedCheckHeader = true;   // another member may follow
    } else {
        m_Done = true;
    }
    return true;
}

CCompressionProcessor::EStatus
CZipDecompressor::x_Passthrough(const char* in_buf, size_t in_len, char* out_buf,
                                size_t out_size, size_t* in_avail, size_t* out_avail)
{
    // the cache first: it holds the earliest bytes
    size_t n = std::min(m_Cache.size(), out_size);
    // When the cache holds more than out_size, only that much is delivered, and the rest stays
    // first in line for the next call.
    if (n) {
        memcpy(out_buf, m_Cache.data(), n);
        m_Cache.erase(0, n);
    }
    size_t m = 0;
    x_CopyThrough(in_buf, in_len, out_buf + n, out_size - n, in_avail, &m);
    *out_avail = n + m;
    IncreaseProcessedSize(n);
    IncreaseOutputSize(n);
    return eSuccess;
}

// Works as a state machine: transparent copying, the end, an unfinished trailer, the header check,
// then one inflate call. A call may return eSuccess with input left or nothing produced, so the
// caller has to go on calling with what *in_avail reports.
CCompressionProcessor::EStatus
CZipDecompressor::Process(const char* in_buf, size_t in_len, char* out_buf,
                          size_t out_size, size_t* in_avail, size_t* out_avail)
{
    *out_avail = 0;
    *in_avail = in_len;
    if (out_size == 0) {
        return eOverflow;
    }
    // Without fTransparentRead the mode is fixed now, so that a failing inflate is an error and
    // never leads to plain copying.
    if (m_DecompressMode == eModeUnknown  &&  !(GetFlags() & fTransparentRead)) {
        m_DecompressMode = eModeDecompress;
    }
    if (m_DecompressMode == eModeTransparent) {
        return x_Passthrough(in_buf, in_len, out_buf, out_size, in_avail, out_avail);
    }
    const char* in = in_buf;
    size_t left = in_len;
    if (m_Done) {
        // what follows the end of the compressed data is ignored
        IncreaseProcessedSize(left + m_Cache.size());
        m_Cache.clear();
        *in_avail = 0;
        return eEndOfData;
    }
    if (m_SkipInput) {
        // A trailer completed here can request another header check, which then goes on in this
        // same call with the bytes left over.
        if (!x_TakeTrailer(in, left)) {
            return eError;
        }
        *in_avail = left;
        if (m_SkipInput) {
            return eSuccess;
        }
        if (m_Done) {
            return eEndOfData;
        }
    }
    if (m_NeedCheckHeader) {
        // Fills the cache up to 4096 bytes: with 4000 held, at most 96 are added. The inner min
        // keeps the subtraction from wrapping below zero.
        size_t take = std::min(left, kHeaderCacheSize - std::min(kHeaderCacheSize, m_Cache.size()));
        m_Cache.append(in, take);
        in += take;
        left -= take;
        *in_avail = left;
        bool need_more = false;
        SFileInfo info;
        size_t header = CheckGZipHeader(m_Cache.data(), m_Cache.size(), &info, &need_more);
        // Waits only while input is coming and the cache has room. Finish calls with no input, so
        // a short text such as four bytes starting with the magic is then treated as data and not
        // held for ever.
        if (need_more  &&  in_len != 0  &&  m_Cache.size() < kHeaderCacheSize) {
            return eSuccess;            // wait for the rest of the header
        }
        if (m_Cache.empty()) {
            return eSuccess;
        }
        if (header) {
            // Only the header is removed; member data read along with it stay in the cache for
            // inflate.
            m_Cache.erase(0, header);
            IncreaseProcessedSize(header);
            m_DecompressMode = eModeDecompress;
            m_IsGZip = true;
        } else if (m_Members) {
            // bytes after the last member that start no member: ignored
            IncreaseProcessedSize(m_Cache.size() + left);
            m_Cache.clear();
            *in_avail = 0;
            m_Done = true;
            return eEndOfData;
        } else {
            // No gzip header at the start: the cached bytes are kept and tried as a zlib stream
            // from the first one.
            m_IsGZip = false;
        }
        if (!x_StartInflate(m_IsGZip)) {
            return eError;
        }
        m_NeedCheckHeader = false;
    }

    z_stream& s = m_Stream->s;
    // Each call inflates from one place. Until the cache is empty the caller's input is not
    // touched, which keeps the bytes in order, and it is reported back as left over.
    bool from_cache = !m_Cache.empty();
    s.next_in = (Bytef*) (from_cache ? m_Cache.data() : in);
    s.avail_in = s_Chunk(from_cache ? m_Cache.size() : left);
    s.next_out = (Bytef*) out_buf;
    s.avail_out = s_Chunk(out_size);
    size_t ai = s.avail_in, ao = s.avail_out;
    int rc = inflate(&s, Z_SYNC_FLUSH);
    size_t consumed = ai - s.avail_in;
    size_t produced = ao - s.avail_out;
    // The first inflate call decides the mode. Neither the cache nor the input position has been
    // moved yet, so on failure the plain copy starts at the first byte and overwrites anything
    // inflate wrote.
    if (m_DecompressMode == eModeUnknown) {
        if (rc == Z_OK  ||  rc == Z_STREAM_END) {
            m_DecompressMode = eModeDecompress;
        } else {
            m_DecompressMode = eModeTransparent;
            return x_Passthrough(in, left, out_buf, out_size, in_avail, out_avail);
        }
    }
    x_SetZlibError(rc);
    if (from_cache) {
        m_Cache.erase(0, consumed);
    } else {
        in += consumed;
        left -= consumed;
    }
    IncreaseProcessedSize(consumed);
    IncreaseOutputSize(produced);
    // Runs over the inflated bytes of this call, to be compared with the trailer at the end of the
    // member.
    m_CRC32 = crc32_z(m_CRC32, (const Bytef*) out_buf, produced);
    m_MemberSize += produced;
    *out_avail = produced;
    *in_avail = left;

    if (rc == Z_STREAM_END) {
        // A zlib stream has its checksum inside and is finished here, while a gzip member still
        // needs its 8 trailer bytes.
        if (!m_IsGZip) {
            m_Done = true;
            return eEndOfData;
        }
        m_SkipInput = 8;
        // Part or all of the trailer may already be at hand; a missing part is taken at the start
        // of the next Process call.
        if (!x_TakeTrailer(in, left)) {
            return eError;
        }
        *in_avail = left;
        // With concatenation allowed this is only the end of a member, and the next call looks for
        // another header.
        return m_Done ? eEndOfData : eSuccess;
    }
    // Z_BUF_ERROR without input and without any progress means an idle call, such as one from
    // Flush or Finish, and not damaged data.
    if (rc == Z_OK  ||  (rc == Z_BUF_ERROR  &&  consumed == 0  &&  produced == 0
                         &&  s.avail_in == 0)) {
        return eSuccess;
    }
    x_Post(70, "CZipDecompressor::Process", GetProcessedSize());
    return eError;
}

CCompressionProcessor::EStatus
CZipDecompressor::Flush(char* out_buf, size_t out_size, size_t* out_avail)
{
    size_t in_avail;
    return Process(0, 0, out_buf, out_size, &in_avail, out_avail);
}

// Brings out what is still held, one buffer per call; eSuccess means call again. When no more
// output comes, the state decides between a clean end and input that was cut short.
CCompressionProcessor::EStatus
CZipDecompressor::Finish(char* out_buf, size_t out_size, size_t* out_avail)
{
    *out_avail = 0;
    if (m_DecompressMode == eModeTransparent) {
        // Text too short to be judged earlier is still in the cache and has to be delivered before
        // the end is reported.
        if (!m_Cache.empty()) {
            size_t in_avail;
            return x_Passthrough(0, 0, out_buf, out_size, &in_avail, out_avail);
        }
        return eEndOfData;
    }
    if (m_Done) {
        return eEndOfData;
    }
    // Nothing was ever received, which is an error unless empty data are allowed.
    if (GetProcessedSize() == 0  &&  m_Cache.empty()) {
        if (GetFlags() & fEmptyDataAllowed) {
            return eEndOfData;
        }
        SetError(Z_BUF_ERROR, "No compressed data");
        x_Post(70, "CZipDecompressor::Process", GetProcessedSize());
        return eError;
    }
    size_t in_avail;
    // Without new input this works through the cache and zlib's pending output, and ends the wait
    // for an incomplete header.
    EStatus status = Process(0, 0, out_buf, out_size, &in_avail, out_avail);
    if (status != eSuccess) {
        return status;
    }
    if (*out_avail) {
        return eSuccess;
    }
    // With concatenation the decompressor is always ready for another member, so the input may end
    // here if one has been completed and no bytes are waiting.
    if (m_Done  ||  (m_NeedCheckHeader  &&  m_Members  &&  m_Cache.empty())) {
        return eEndOfData;    // ended after a complete member
    }
    // The input ended inside a stream, a member or its trailer
    SetError(Z_BUF_ERROR, m_SkipInput ? "gzip trailer is missing or cut short"
                                      : "Unexpected end of compressed data");
    x_Post(70, "CZipDecompressor::Process", GetProcessedSize());
    return eError;
}

CCompressionProcessor::EStatus CZipDecompressor::End(int abandon)
{
    int rc = Z_OK;
    // After a failed x_StartInflate there is no stream to close.
    if (m_InflateOpen) {
        rc = inflateEnd(&m_Stream->s);
        m_InflateOpen = false;
    }
    SetBusy(false);
    // In transparent mode the inflate stream was only a trial, so its state says nothing about the
    // data.
    if (abandon  ||  m_DecompressMode == eModeTransparent  ||  rc == Z_OK) {
        return eSuccess;
    }
    x_SetZlibError(rc);
    x_Post(71, "CZipDecompressor::End", GetProcessedSize());
    return eError;
}

} // namespace vorn
