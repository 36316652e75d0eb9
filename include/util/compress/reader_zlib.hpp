/*
 * Turns a framed compressed stream back into plain bytes on demand, for two kinds of source: an
 * IReader and a CByteSourceReader. Each decoder keeps one growable array for a compressed block
 * and another for its decompressed bytes, with a position and an end that carry unread bytes over
 * from one Read to the next. CQmvZipBtRdr puts a choice between plain and zlib data in front of
 * CResultZBtSrcX.
 */
#ifndef UTIL_COMPRESS___READER_ZLIB__HPP
#define UTIL_COMPRESS___READER_ZLIB__HPP

/// @file reader_zlib.hpp
/// The framed compressed stream: an optional mark, then blocks each
/// preceded by its compressed and uncompressed lengths.

#include <corelib/reader_writer.hpp>
#include <util/bytesrc.hpp>
#include <util/compress/zlib.hpp>

#include <memory>

namespace vorn {

/// A growable byte array.
class CDynamicCharArray
{
public:
    explicit CDynamicCharArray(size_t size = 0);
    ~CDynamicCharArray(void);
    /// At least `size` bytes; the contents are kept only when no growth
    /// was needed.
    char* Alloc(size_t size);
    // The position is not checked against m_Size, so callers must stay within what Alloc granted.
    // Take the pointer again after an Alloc that may have grown the array.
    char* At(size_t pos) const { return m_Array + pos; }
    size_t GetSize(void) const { return m_Size; }
private:
    // m_Array is a raw pointer, so a member-wise copy would leave two objects holding the same
    // array.
    CDynamicCharArray(const CDynamicCharArray&) = delete;
    CDynamicCharArray& operator=(const CDynamicCharArray&) = delete;
    size_t m_Size;
    char*  m_Array;
};

class CQmvZipReader : public IReader
{
public:
    enum EHeader {
        eHeaderNone     = 0,   ///< blocks only
        eHeaderRequired = 1,   ///< the mark must be there
        eHeaderCheck    = 2    ///< without the mark the data are plain
    };
    enum { kMaxBlockSize = 1024 * 1024 };

    // With the default header mode, data that lack the mark are accepted as plain; pass
    // eHeaderRequired where the mark must be there.
    CQmvZipReader(IReader* reader, int own = 0, EHeader header = eHeaderCheck);
    virtual ~CQmvZipReader(void);

    ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0) override;
    ERW_Result PendingCount(size_t* count) override;

private:
    CQmvZipReader(const CQmvZipReader&) = delete;
    CQmvZipReader& operator=(const CQmvZipReader&) = delete;

    size_t x_ReadZipHeader(char* buffer);
    ERW_Result x_DecompressBuffer(void);
    ERW_Result x_ReadFully(char* buf, size_t count, size_t* got);

    IReader*                         m_Reader;
    int                              m_Own;
    EHeader                          m_Header;
    CDynamicCharArray                m_Buffer;
    size_t                           m_BufferPos;
    size_t                           m_BufferEnd;
    std::unique_ptr<CZipCompression> m_Decompressor;
    CDynamicCharArray                m_Compressed;
};

class CResultZBtSrcX
{
public:
    explicit CResultZBtSrcX(CByteSourceReader* reader);
    ~CResultZBtSrcX(void);
    size_t Read(char* buffer, size_t bufferLength);
    void ReadLength(void);
private:
    CResultZBtSrcX(const CResultZBtSrcX&) = delete;
    CResultZBtSrcX& operator=(const CResultZBtSrcX&) = delete;
    size_t x_Read(char* buffer, size_t count);

    // The counted reference keeps the source alive for as long as this object needs it.
    CRef<CByteSourceReader> m_Src;
    CDynamicCharArray       m_Buffer;
    size_t                  m_BufferPos;
    size_t                  m_BufferEnd;
    CZipCompression         m_Decompressor;
    CDynamicCharArray       m_Compressed;
};

class CQmvZipBtRdr : public CByteSourceReader
{
public:
    explicit CQmvZipBtRdr(CByteSourceReader* src);
    virtual ~CQmvZipBtRdr(void);
    size_t Read(char* buffer, size_t bufferLength) override;
    bool Pushback(const char* data, size_t size) override;
private:
    enum EType { eType_unknown, eType_plain, eType_zlib };
    CRef<CByteSourceReader>         m_Src;
    // Decides whether the bytes come straight from m_Src or through m_Decompressor.
    EType                           m_Type;
    std::unique_ptr<CResultZBtSrcX> m_Decompressor;
};

} // namespace vorn

#endif // UTIL_COMPRESS___READER_ZLIB__HPP
