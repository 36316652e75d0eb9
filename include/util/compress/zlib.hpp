#ifndef UTIL_COMPRESS___ZLIB__HPP
#define UTIL_COMPRESS___ZLIB__HPP

/// @file zlib.hpp
/// The zlib method: the zlib format, and the gzip file format with the
/// gzip flags.

#include <util/compress/compress.hpp>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace vorn {

class CZipCompression : public CCompression
{
public:
    enum {
        kDefaultWindowBits = -1,   ///< 15
        kDefaultMemLevel   = -1,   ///< 8
        kDefaultStrategy   = -1    ///< zlib's default
    };

    /// File information of a gzip header.
    struct SFileInfo
    {
        std::string  name;
        std::string  comment;
        std::int64_t mtime = 0;   ///< seconds since 1970; 0: none
    };

    CZipCompression(ELevel level = eLevelDefault,
                    int window_bits = kDefaultWindowBits,
                    int mem_level = kDefaultMemLevel,
                    int strategy = kDefaultStrategy);
    virtual ~CZipCompression(void);

    CVersionInfo GetVersion(void) const override;
    ELevel GetDefaultLevel(void) const override { return -1; }

    bool CompressBuffer(const void* src_buf, size_t src_len, void* dst_buf,
                        size_t dst_size, size_t* dst_len_out) override;
    bool DecompressBuffer(const void* src_buf, size_t src_len, void* dst_buf,
                          size_t dst_size, size_t* dst_len_out) override;
    bool CompressFile(const std::string& src_file, const std::string& dst_file,
                      size_t file_io_bufsize = 16384) override;
    bool DecompressFile(const std::string& src_file, const std::string& dst_file,
                        size_t file_io_bufsize = 16384) override;

    /// Decompresses into `dst_dir`, under the name stored in the gzip
    /// header (with fRestoreFileInfo) or the source's name less its
    /// last extension.
    virtual bool DecompressFileIntoDir(const std::string& src_file,
                                       const std::string& dst_dir,
                                       size_t file_io_bufsize = 16384);

    /// Room enough for CompressBuffer of `src_len` bytes (the gzip header
    /// and trailer included); all ones when it cannot be told.
    size_t EstimateCompressionBufferSize(size_t src_len);

    /// Length of the gzip header at the start of `data` (0: none usable;
    /// `*need_more` set when the data end inside a header that may be good).
    static size_t CheckGZipHeader(const void* data, size_t len,
                                  SFileInfo* info = 0, bool* need_more = 0);
    /// The header (with the name and comment when they fit); its length.
    static size_t WriteGZipHeader(void* buf, size_t buf_size, const SFileInfo* info);

protected:
    std::string FormatErrorMessage(const std::string& where,
                                   std::uint64_t pos = 0) const;
    void x_Post(int subcode, const char* where, std::uint64_t pos = 0) const;
    void x_SetZlibError(int code);
    bool x_DecompressFileTo(const std::string& src_file, const std::string* dst_file,
                            const std::string* dst_dir, size_t buf_size);
    int x_WindowBits(void) const { return m_WindowBits; }

    struct SStream;
    std::unique_ptr<SStream> m_Stream;
    int m_WindowBits;
    int m_MemLevel;
    int m_Strategy;
};


class CZipCompressor : public CZipCompression, public CCompressionProcessor
{
public:
    CZipCompressor(ELevel level = eLevelDefault,
                   int window_bits = kDefaultWindowBits,
                   int mem_level = kDefaultMemLevel,
                   int strategy = kDefaultStrategy,
                   TFlags flags = 0);
    virtual ~CZipCompressor(void);

    void SetFileInfo(const SFileInfo& info) { m_FileInfo = info; }

    EStatus Init(void) override;
    EStatus Process(const char* in_buf, size_t in_len, char* out_buf,
                    size_t out_size, size_t* in_avail, size_t* out_avail) override;
    EStatus Flush(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus Finish(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus End(int abandon = 0) override;

private:
    unsigned long m_CRC32;
    bool          m_NeedWriteHeader;
    SFileInfo     m_FileInfo;
};


class CZipDecompressor : public CZipCompression, public CCompressionProcessor
{
public:
    CZipDecompressor(int window_bits = kDefaultWindowBits, TFlags flags = 0);
    virtual ~CZipDecompressor(void);

    EStatus Init(void) override;
    EStatus Process(const char* in_buf, size_t in_len, char* out_buf,
                    size_t out_size, size_t* in_avail, size_t* out_avail) override;
    EStatus Flush(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus Finish(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus End(int abandon = 0) override;

private:
    EStatus x_Passthrough(const char* in_buf, size_t in_len, char* out_buf,
                          size_t out_size, size_t* in_avail, size_t* out_avail);
    bool x_TakeTrailer(const char*& in_buf, size_t& in_len);
    bool x_StartInflate(bool raw);

    bool          m_NeedCheckHeader;
    bool          m_IsGZip;
    bool          m_InflateOpen;
    bool          m_Done;          // the compressed data have ended
    size_t        m_Members;       // gzip members completed
    size_t        m_SkipInput;     // trailer bytes still to come
    std::string   m_Trailer;
    std::string   m_Cache;
    unsigned long m_CRC32;         // of the current member's output
    std::uint64_t m_MemberSize;
};


class CCompressionIOStream;

/// Told where each gzip member of a stream begins.
class IChunkHandler
{
public:
    enum EAction { eContinue = 0, eStop = 1 };
    virtual ~IChunkHandler(void) {}
    virtual EAction OnChunk(std::uint64_t raw_pos, std::uint64_t data_pos) = 0;
};

/// Walks the gzip members of `is`; damaged data throw CCompressionException.
void g_GZip_ScanForChunks(std::istream& is, IChunkHandler& handler);

/// A gzip file on disk (always the gzip format, concatenated members read).
class CZipCompressionFile : public CZipCompression, public CCompressionFile
{
public:
    CZipCompressionFile(ELevel level = eLevelDefault,
                        int window_bits = kDefaultWindowBits,
                        int mem_level = kDefaultMemLevel,
                        int strategy = kDefaultStrategy);
    /// Opens the file; throws CCompressionException when it cannot.
    CZipCompressionFile(const std::string& file_name, EMode mode,
                        ELevel level = eLevelDefault,
                        int window_bits = kDefaultWindowBits,
                        int mem_level = kDefaultMemLevel,
                        int strategy = kDefaultStrategy);
    virtual ~CZipCompressionFile(void);

    bool Open(const std::string& file_name, EMode mode) override;
    /// With `info`: written into the header, or read from it.
    bool Open(const std::string& file_name, EMode mode, SFileInfo* info);
    long Read(void* buf, size_t len) override;
    long Write(const void* buf, size_t len) override;
    bool Close(void) override;

protected:
    /// The compression stream's error of the open direction becomes the
    /// last error of this object.
    void GetStreamError(void);

private:
    std::unique_ptr<std::fstream>         m_File;
    std::unique_ptr<CCompressionIOStream> m_Zip;
};

} // namespace vorn

#endif // UTIL_COMPRESS___ZLIB__HPP
