/*
 * Reads data that is either plain or a four-byte mark followed by compressed blocks, each led by
 * its compressed and unpacked lengths. CQmvZipReader does this over an IReader and reports most
 * trouble through result codes. CQmvZipBtRdr does it over a CByteSourceReader: its first read
 * settles the type, and CResultZBtSrcX then unpacks the blocks and throws on bad data. Both unpack
 * one block at a time into m_Buffer and serve reads from the range between m_BufferPos and
 * m_BufferEnd, fetching the next block when the two meet.
 */
#include <util/compress/reader_zlib.hpp>

#include <cstring>

namespace vorn {

// The closing zero byte belongs to the mark and is compared as well.
static const char kMark[4] = {'Z', 'I', 'P', '\0'};

static std::uint32_t s_GetBE4(const char* p)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    // Highest byte first, unlike CCompressionUtil::GetUI4(): the bytes 00 00 01 00 give 256.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16)
        | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}

CDynamicCharArray::CDynamicCharArray(size_t size)
    : m_Size(size), m_Array(size ? new char[size] : 0)
{
}

CDynamicCharArray::~CDynamicCharArray(void)
{
    delete[] m_Array;
}

char* CDynamicCharArray::Alloc(size_t size)
{
    if (m_Size >= size) {
        return m_Array;
    }
    // Old contents are not carried over, and pointers from earlier calls become invalid whenever
    // the array grows.
    delete[] m_Array;
    m_Array = 0;
    size_t n = m_Size ? m_Size : 8192;
    while (n < size) {
        size_t d = n * 2;
        // Doubling past the top of size_t ends at 0, from which the loop could not get out, so the
        // exact size is taken. Normally the size just doubles: a first request for 20000 goes from
        // 8192 through 16384 to 32768.
        if (d == 0) {
            n = size;
            break;
        }
        n = d;
    }
    m_Array = new char[n];
    m_Size = n;
    return m_Array;
}


CQmvZipReader::CQmvZipReader(IReader* reader, int own, EHeader header)
    : m_Reader(reader), m_Own(own), m_Header(header), m_BufferPos(0),
      m_BufferEnd(0)
{
    // Without a mark to look for, the data is taken as blocks from the start. Later m_Header only
    // tells whether the mark is still to be read; whether the data is compressed shows in
    // m_Decompressor being set.
    if (header == eHeaderNone) {
        m_Decompressor.reset(new CZipCompression);
    }
}

CQmvZipReader::~CQmvZipReader(void)
{
    if (m_Own) {
        delete m_Reader;
    }
}

// Counts only bytes already unpacked, so 0 does not mean the end of the data.
ERW_Result CQmvZipReader::PendingCount(size_t* count)
{
    *count = m_BufferEnd - m_BufferPos;
    return eRW_Success;
}

// Reads the mark byte by byte into `buffer`; the count of plain bytes
// read (0 when the mark was there, or nothing came).
size_t CQmvZipReader::x_ReadZipHeader(char* buffer)
{
    size_t got = 0;
    while (got < 4) {
        size_t n = 0;
        // One byte at a time, so that nothing after the first mismatch is taken from the reader.
        // For "ZIX" the loop stops with got 3, and those three bytes are plain data the caller
        // must pass on.
        ERW_Result rv = m_Reader->Read(buffer + got, 1, &n);
        if (rv != eRW_Success  ||  n == 0) {
            break;
        }
        ++got;
        if (memcmp(buffer, kMark, got) != 0) {
            break;
        }
    }
    // The loop also ends with got 4 when the fourth byte is the one that differs, hence the second
    // comparison.
    if (got == 4  &&  memcmp(buffer, kMark, 4) == 0) {
        m_Header = eHeaderNone;
        m_Decompressor.reset(new CZipCompression);
        return 0;
    }
    if (m_Header == eHeaderRequired) {
        VORN_THROW(CCompressionException, eCompression,
                   "No 'ZIP' header in QMVZIP stream");
    }
    m_Header = eHeaderNone;   // plain from here on
    return got;
}

ERW_Result CQmvZipReader::x_ReadFully(char* buf, size_t count, size_t* got)
{
    *got = 0;
    while (*got < count) {
        size_t n = 0;
        ERW_Result rv = m_Reader->Read(buf + *got, count - *got, &n);
        *got += n;
        // *got is valid on this path too. A reader that returns success with no bytes ends the
        // loop with a short count, so callers must compare *got with what they asked for.
        if (rv != eRW_Success) {
            return rv;
        }
        if (n == 0) {
            break;
        }
    }
    return eRW_Success;
}

ERW_Result CQmvZipReader::x_DecompressBuffer(void)
{
    char header[8];
    size_t got = 0;
    ERW_Result rv = x_ReadFully(header, 8, &got);
    // eRW_Eof is let through to tell a clean end from a cut one: no header bytes at all is the end
    // of the data, while 3 of 8 is an error.
    if (rv != eRW_Success  &&  rv != eRW_Eof) {
        return eRW_Error;
    }
    if (got == 0) {
        return eRW_Eof;
    }
    if (rv != eRW_Success  ||  got < 8) {
        return eRW_Error;
    }
    std::uint32_t cl = s_GetBE4(header), ul = s_GetBE4(header + 4);
    // Checked before the buffers are allocated, so that damaged lengths cannot ask for huge
    // amounts of memory.
    if (cl > kMaxBlockSize  ||  ul > kMaxBlockSize) {
        return eRW_Error;
    }
    char* compressed = m_Compressed.Alloc(cl);
    rv = x_ReadFully(compressed, cl, &got);
    if (rv != eRW_Success  ||  got < cl) {
        return eRW_Error;
    }
    // at most the announced length: a block that inflates past it is damaged
    size_t produced = 0;
    // Asking for at least 1 byte gives a real pointer even for an empty block; Alloc(0) on an
    // unused array returns null.
    char* out = m_Buffer.Alloc(ul ? ul : 1);
    if (!m_Decompressor->DecompressBuffer(compressed, cl, out, ul, &produced)) {
        return eRW_Error;
    }
    // Set only after success. On failure the two positions stay equal, as Read() found them, and
    // nothing of the bad block is served.
    m_BufferPos = 0;
    m_BufferEnd = produced;
    return eRW_Success;
}

ERW_Result CQmvZipReader::Read(void* buf, size_t count, size_t* bytes_read)
{
    size_t dummy;
    size_t& done = bytes_read ? *bytes_read : dummy;
    done = 0;
    if (count == 0) {
        return eRW_Success;
    }
    if (m_Header != eHeaderNone) {
        // With room for the whole mark it is read straight into the caller's buffer, so plain
        // bytes are already in place and form a short result.
        if (count >= 4) {
            size_t plain = x_ReadZipHeader(static_cast<char*>(buf));
            if (plain) {
                done = plain;
                return eRW_Success;
            }
        } else {
            // The caller's buffer is too small for the mark, so it goes through m_Buffer. With
            // count 2 and data starting "ZIX", three bytes are held: two are served now and one by
            // the next call.
            size_t plain = x_ReadZipHeader(m_Buffer.Alloc(4));
            m_BufferPos = 0;
            m_BufferEnd = plain;
        }
    }
    // A loop, because a block may unpack to nothing.
    while (m_BufferPos == m_BufferEnd) {
        // No decompressor means plain data; once the held bytes are used up, reads go directly to
        // the reader.
        if (!m_Decompressor) {
            return m_Reader->Read(buf, count, bytes_read);
        }
        ERW_Result rv = x_DecompressBuffer();
        if (rv != eRW_Success) {
            return rv;
        }
    }
    // A result does not cross a block boundary, so it may be shorter than count before the end of
    // the data.
    size_t n = std::min(count, m_BufferEnd - m_BufferPos);
    memcpy(buf, m_Buffer.At(m_BufferPos), n);
    m_BufferPos += n;
    done = n;
    return eRW_Success;
}


CResultZBtSrcX::CResultZBtSrcX(CByteSourceReader* reader)
    : m_Src(reader), m_BufferPos(0), m_BufferEnd(0)
{
    m_Decompressor.SetFlags(m_Decompressor.GetFlags() | CZipCompression::fCheckGZipHeader);
}

CResultZBtSrcX::~CResultZBtSrcX(void) {}

size_t CResultZBtSrcX::x_Read(char* buffer, size_t count)
{
    size_t got = 0;
    while (got < count) {
        size_t n = m_Src->Read(buffer + got, count - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    return got;
}

// Reads and unpacks a whole block, not just its length. A source that ends before the full header
// throws, even if it ends exactly between two blocks.
void CResultZBtSrcX::ReadLength(void)
{
    char header[8];
    if (x_Read(header, 8) != 8) {
        VORN_THROW(CCompressionException, eCompression, "Too few header bytes");
    }
    std::uint32_t cl = s_GetBE4(header), ul = s_GetBE4(header + 4);
    if (cl > CQmvZipReader::kMaxBlockSize) {
        VORN_THROW(CCompressionException, eCompression, "Compressed size is too large");
    }
    if (ul > CQmvZipReader::kMaxBlockSize) {
        VORN_THROW(CCompressionException, eCompression, "Uncompressed size is too large");
    }
    char* compressed = m_Compressed.Alloc(cl);
    if (x_Read(compressed, cl) != cl) {
        VORN_THROW(CCompressionException, eCompression, "Compressed data is not complete");
    }
    // Emptied before unpacking, so that a throw below leaves nothing to serve from a half-written
    // buffer.
    m_BufferPos = m_BufferEnd = 0;
    size_t produced = 0;
    char* out = m_Buffer.Alloc(ul ? ul : 1);
    if (!m_Decompressor.DecompressBuffer(compressed, cl, out, ul, &produced)) {
        VORN_THROW(CCompressionException, eCompression, "Decompression failed");
    }
    m_BufferEnd = produced;
}

size_t CResultZBtSrcX::Read(char* buffer, size_t bufferLength)
{
    while (m_BufferPos == m_BufferEnd) {
        ReadLength();
    }
    size_t n = std::min(bufferLength, m_BufferEnd - m_BufferPos);
    memcpy(buffer, m_Buffer.At(m_BufferPos), n);
    m_BufferPos += n;
    return n;
}


CQmvZipBtRdr::CQmvZipBtRdr(CByteSourceReader* src)
    : m_Src(src), m_Type(eType_unknown)
{
}

CQmvZipBtRdr::~CQmvZipBtRdr(void) {}

size_t CQmvZipBtRdr::Read(char* buffer, size_t bufferLength)
{
    switch (m_Type) {
    case eType_plain:
        return m_Src->Read(buffer, bufferLength);
    case eType_zlib:
        return m_Decompressor->Read(buffer, bufferLength);
    default:
        break;
    }
    // The mark is read into the caller's buffer, which must therefore hold all 4 bytes. This
    // applies only until the type is known.
    if (bufferLength < 4) {
        VORN_THROW(CCompressionException, eCompression,
                   "Too small buffer to determine compression type");
    }
    size_t got = 0;
    while (got < 4) {
        size_t n = m_Src->Read(buffer + got, 4 - got);
        // The source may deliver the mark in pieces, so everything gathered so far is compared
        // each time. If "ZI" is followed by "xy", all 4 bytes are returned as plain data. No more
        // than 4 bytes are requested, so no block data is consumed.
        if (n == 0  ||  memcmp(buffer, kMark, got + n) != 0) {
            m_Type = eType_plain;
            return got + n;
        }
        got += n;
    }
    m_Type = eType_zlib;
    // The decompressor reads on from the same source, just behind the mark. Its data overwrites
    // the mark in buffer.
    m_Decompressor.reset(new CResultZBtSrcX(m_Src.GetPointer()));
    return m_Decompressor->Read(buffer, bufferLength);
}

bool CQmvZipBtRdr::Pushback(const char* data, size_t size)
{
    // In plain mode nothing is buffered here, so the bytes can go straight back to the source.
    if (m_Type == eType_plain) {
        return m_Src->Pushback(data, size);
    }
    return CByteSourceReader::Pushback(data, size);
}

} // namespace vorn
