/*
 * Puts the bzip2 library behind the general compression interfaces. A common base keeps the
 * library state and the tuning values, and serves whole buffers and files. The derived classes add
 * a second interface to it: a compressed file read or written piecemeal, or a streaming processor
 * for either direction.
 */
#ifndef UTIL_COMPRESS___BZIP2__HPP
#define UTIL_COMPRESS___BZIP2__HPP

/// @file bzip2.hpp
/// The bzip2 method.

#include <util/compress/compress.hpp>

#include <cstdio>
#include <memory>

namespace vorn {

class CBZip2Compression : public CCompression
{
public:
    CBZip2Compression(ELevel level = eLevelDefault, int verbosity = 0,
                      int work_factor = 0, int small_decompress = 0);
    virtual ~CBZip2Compression(void);

    CVersionInfo GetVersion(void) const override;
    ELevel GetLevel(void) const override;
    // The bzip2 library takes block sizes from 1 to 9 in units of 100,000 bytes, so 8 means
    // 800,000. Neither eLevelDefault (-1) nor eLevel_NoCompression (0) lies in that range, so such
    // a level must be mapped before it reaches the library.
    ELevel GetDefaultLevel(void) const override { return 8; }

    bool CompressBuffer(const void* src_buf, size_t src_len, void* dst_buf,
                        size_t dst_size, size_t* dst_len_out) override;
    bool DecompressBuffer(const void* src_buf, size_t src_len, void* dst_buf,
                          size_t dst_size, size_t* dst_len_out) override;
    bool CompressFile(const std::string& src_file, const std::string& dst_file,
                      size_t file_io_bufsize = 16384) override;
    bool DecompressFile(const std::string& src_file, const std::string& dst_file,
                        size_t file_io_bufsize = 16384) override;

    static const char* GetBZip2ErrorDescription(int errcode);

protected:
    std::string FormatErrorMessage(const std::string& where,
                                   bool with_stream_data = true) const;
    void x_Post(int subcode, const char* where, bool with_stream_data = true) const;
    // Sets code and text in one step, so that the two getters describe the same error.
    void x_SetBZip2Error(int code) { SetError(code, GetBZip2ErrorDescription(code)); }

    // Only declared here, which keeps the library's own types out of this header. The unique_ptr
    // needs the full type to delete it, so the destructor must be defined where SStream is
    // complete.
    struct SStream;
    std::unique_ptr<SStream> m_Stream;
    int m_Verbosity;
    // To the library 0 means its default work factor, not the least work.
    int m_WorkFactor;
    // Nonzero selects the library's decompression with less memory, at the price of speed.
    int m_SmallDecompress;
};


class CBZip2CompressionFile : public CBZip2Compression, public CCompressionFile
{
public:
    CBZip2CompressionFile(ELevel level = eLevelDefault, int verbosity = 0,
                          int work_factor = 0, int small_decompress = 0);
    /// Opens the file; throws CCompressionException when it cannot.
    CBZip2CompressionFile(const std::string& file_name, EMode mode,
                          ELevel level = eLevelDefault, int verbosity = 0,
                          int work_factor = 0, int small_decompress = 0);
    virtual ~CBZip2CompressionFile(void);

    // Reports failure through its result, whereas the constructor taking a file name throws.
    bool Open(const std::string& file_name, EMode mode) override;
    long Read(void* buf, size_t len) override;
    long Write(const void* buf, size_t len) override;
    bool Close(void) override;

private:
    // The library's file functions work over a FILE that the caller opens and closes, so it is
    // kept beside the library handle and must be closed after it.
    FILE* m_FileStream;
    // The library refuses reads past the end of its stream, so the end must be remembered for
    // later Read() calls to return 0.
    bool  m_EOF;
    bool  m_HaveData;
};


class CBZip2Compressor : public CBZip2Compression, public CCompressionProcessor
{
public:
    CBZip2Compressor(ELevel level = eLevelDefault, int verbosity = 0,
                     int work_factor = 0, TFlags flags = 0);
    virtual ~CBZip2Compressor(void);

    EStatus Init(void) override;
    EStatus Process(const char* in_buf, size_t in_len, char* out_buf,
                    size_t out_size, size_t* in_avail, size_t* out_avail) override;
    EStatus Flush(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus Finish(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus End(int abandon = 0) override;
};


class CBZip2Decompressor : public CBZip2Compression, public CCompressionProcessor
{
public:
    CBZip2Decompressor(int verbosity = 0, int small_decompress = 0, TFlags flags = 0);
    virtual ~CBZip2Decompressor(void);

    EStatus Init(void) override;
    EStatus Process(const char* in_buf, size_t in_len, char* out_buf,
                    size_t out_size, size_t* in_avail, size_t* out_avail) override;
    EStatus Flush(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus Finish(char* out_buf, size_t out_size, size_t* out_avail) override;
    EStatus End(int abandon = 0) override;

private:
    bool m_StreamEnd;   // the end of the bzip2 stream was seen
};

} // namespace vorn

#endif // UTIL_COMPRESS___BZIP2__HPP
