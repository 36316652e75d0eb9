#include <util/compress/bzip2.hpp>

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vorn {

struct CBZip2Compression::SStream
{
    bz_stream s;
};

namespace {
const int    kErrCodeCompress = 210;
const size_t kMaxChunk = 0xFFFFFFFFu;
unsigned s_Chunk(size_t n) { return unsigned(std::min(n, kMaxChunk)); }
} // namespace

CBZip2Compression::CBZip2Compression(ELevel level, int verbosity, int work_factor,
                                     int small_decompress)
    : CCompression(level), m_Stream(new SStream), m_Verbosity(verbosity),
      m_WorkFactor(work_factor), m_SmallDecompress(small_decompress)
{
    memset(&m_Stream->s, 0, sizeof(m_Stream->s));
}

CBZip2Compression::~CBZip2Compression(void) {}

CVersionInfo CBZip2Compression::GetVersion(void) const
{
    return CVersionInfo(BZ2_bzlibVersion(), "bzip2");
}

ICompression::ELevel CBZip2Compression::GetLevel(void) const
{
    ELevel level = CCompression::GetLevel();
    return level == 0 ? 1 : level;
}

const char* CBZip2Compression::GetBZip2ErrorDescription(int errcode)
{
    static const char* const kTexts[] = {
        "Incorrect dunction calls sequence", "Incorrect parameter",
        "Memory allocation failed", "Data integrity error",
        "'Magic' leading bytes are missed", "I/O error", "Unexpected EOF",
        "Output buffer overflow", "libbzip2 configuration error"
    };
    return errcode <= -1  &&  errcode >= -9 ? kTexts[-errcode - 1] : 0;
}

std::string CBZip2Compression::FormatErrorMessage(const std::string& where,
                                                  bool with_stream_data) const
{
    std::string s = "[" + where + "]  " + GetErrorDescription();
    if (with_stream_data) {
        std::uint64_t total = (std::uint64_t(m_Stream->s.total_in_hi32) << 32)
            | m_Stream->s.total_in_lo32;
        s += ";  error code = " + std::to_string(GetErrorCode())
            + ", number of processed bytes = " + std::to_string(total);
    }
    return s + ".";
}

void CBZip2Compression::x_Post(int subcode, const char* where, bool with_stream_data) const
{
    ERR_POST_XX(kErrCodeCompress, subcode,
                Error << FormatErrorMessage(where, with_stream_data));
}

bool CBZip2Compression::CompressBuffer(const void* src_buf, size_t src_len,
                                       void* dst_buf, size_t dst_size,
                                       size_t* dst_len_out)
{
    if (dst_len_out) *dst_len_out = 0;
    if ((!src_len  &&  !(GetFlags() & fEmptyDataAllowed))  ||  !src_buf  ||  !dst_buf
        ||  !dst_len_out) {
        SetError(BZ_PARAM_ERROR, "bad argument");
        x_Post(15, "CBZip2Compression::CompressBuffer");
        return false;
    }
    bz_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    int rc = BZ2_bzCompressInit(&s, GetLevel(), 0, 0);
    if (rc == BZ_OK) {
        const char* in = static_cast<const char*>(src_buf);
        char* out = static_cast<char*>(dst_buf);
        size_t in_left = src_len, out_left = dst_size;
        do {
            s.next_in = const_cast<char*>(in);
            s.avail_in = s_Chunk(in_left);
            s.next_out = out;
            s.avail_out = s_Chunk(out_left);
            size_t ai = s.avail_in, ao = s.avail_out;
            rc = BZ2_bzCompress(&s, s.avail_in == in_left ? BZ_FINISH : BZ_RUN);
            in += ai - s.avail_in;
            in_left -= ai - s.avail_in;
            out += ao - s.avail_out;
            out_left -= ao - s.avail_out;
        } while ((rc == BZ_RUN_OK  ||  rc == BZ_FINISH_OK)  &&  out_left > 0);
        *dst_len_out = dst_size - out_left;
        BZ2_bzCompressEnd(&s);
    }
    x_SetBZip2Error(rc);
    if (rc != BZ_STREAM_END) {
        x_Post(17, "CBZip2Compression::CompressBuffer");
        return false;
    }
    return true;
}

bool CBZip2Compression::DecompressBuffer(const void* src_buf, size_t src_len,
                                         void* dst_buf, size_t dst_size,
                                         size_t* dst_len_out)
{
    if (dst_len_out) *dst_len_out = 0;
    if (!src_len  &&  (GetFlags() & fEmptyDataAllowed)  &&  dst_len_out) {
        SetError(BZ_OK, "");
        return true;
    }
    if (!src_len  ||  !src_buf  ||  !dst_buf  ||  !dst_len_out) {
        SetError(BZ_PARAM_ERROR, "bad argument");
        x_Post(84, "CBZip2Compression::DecompressBuffer");
        return false;
    }
    bz_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    int rc = BZ2_bzDecompressInit(&s, 0, 0);
    if (rc == BZ_OK) {
        const char* in = static_cast<const char*>(src_buf);
        char* out = static_cast<char*>(dst_buf);
        size_t in_left = src_len, out_left = dst_size;
        do {
            s.next_in = const_cast<char*>(in);
            s.avail_in = s_Chunk(in_left);
            s.next_out = out;
            s.avail_out = s_Chunk(out_left);
            size_t ai = s.avail_in, ao = s.avail_out;
            rc = BZ2_bzDecompress(&s);
            in += ai - s.avail_in;
            in_left -= ai - s.avail_in;
            out += ao - s.avail_out;
            out_left -= ao - s.avail_out;
            if (rc == BZ_OK  &&  ai == s.avail_in  &&  ao == s.avail_out) {
                rc = in_left ? BZ_OUTBUFF_FULL : BZ_UNEXPECTED_EOF;
            }
        } while (rc == BZ_OK);
        *dst_len_out = dst_size - out_left;
        BZ2_bzDecompressEnd(&s);
    }
    if ((rc == BZ_DATA_ERROR_MAGIC  ||  rc == BZ_DATA_ERROR)
        &&  (GetFlags() & fTransparentRead)) {
        size_t n = std::min(src_len, dst_size);
        memcpy(dst_buf, src_buf, n);
        *dst_len_out = n;
        return n == src_len;
    }
    x_SetBZip2Error(rc);
    if (rc != BZ_STREAM_END) {
        x_Post(19, "CBZip2Compression::DecompressBuffer");
        return false;
    }
    return true;
}

bool CBZip2Compression::CompressFile(const std::string& src_file,
                                     const std::string& dst_file, size_t buf_size)
{
    CBZip2CompressionFile cf(GetLevel(), m_Verbosity, m_WorkFactor, m_SmallDecompress);
    cf.SetFlags(cf.GetFlags() | GetFlags());
    if (!cf.Open(dst_file, CCompressionFile::eWriteMode)) {
        SetError(cf.GetErrorCode(), cf.GetErrorDescription());
        return false;
    }
    bool ok = x_EndFileCopy(cf, cf, x_CompressFile(src_file, cf, buf_size));
    return ok;
}

bool CBZip2Compression::DecompressFile(const std::string& src_file,
                                       const std::string& dst_file, size_t buf_size)
{
    CBZip2CompressionFile cf(GetLevel(), m_Verbosity, m_WorkFactor, m_SmallDecompress);
    cf.SetFlags(cf.GetFlags() | GetFlags());
    if (!cf.Open(src_file, CCompressionFile::eReadMode)) {
        if (cf.GetErrorCode()) SetError(cf.GetErrorCode(), cf.GetErrorDescription());
        return false;
    }
    bool ok = x_EndFileCopy(cf, cf, x_DecompressFile(cf, dst_file, buf_size));
    return ok;
}


/////////////////////////////////////////////////////////////////////////////

CBZip2CompressionFile::CBZip2CompressionFile(ELevel level, int verbosity,
                                             int work_factor, int small_decompress)
    : CBZip2Compression(level, verbosity, work_factor, small_decompress),
      m_FileStream(0), m_EOF(true), m_HaveData(false)
{
}

CBZip2CompressionFile::CBZip2CompressionFile(const std::string& file_name, EMode mode,
                                             ELevel level, int verbosity,
                                             int work_factor, int small_decompress)
    : CBZip2CompressionFile(level, verbosity, work_factor, small_decompress)
{
    if (!Open(file_name, mode)) {
        VORN_THROW(CCompressionException, eCompressionFile,
                   "[CBZip2CompressionFile]  Cannot open file '" + file_name
                   + "' for " + (mode == eWriteMode ? "writing" : "reading") + ".");
    }
}

CBZip2CompressionFile::~CBZip2CompressionFile(void)
{
    g_CompressionDtorGuard([this]() { Close(); }, 91,
                           "CBZip2CompressionFile::~CBZip2CompressionFile");
}

bool CBZip2CompressionFile::Open(const std::string& file_name, EMode mode)
{
    int err = BZ_OK;
    m_HaveData = false;
    if (mode == eWriteMode) {
        m_FileStream = fopen(file_name.c_str(), "wb");
        m_File = m_FileStream
            ? BZ2_bzWriteOpen(&err, m_FileStream, GetLevel(), m_Verbosity, m_WorkFactor)
            : 0;
    } else {
        m_FileStream = fopen(file_name.c_str(), "rb");
        m_File = m_FileStream
            ? BZ2_bzReadOpen(&err, m_FileStream, m_Verbosity, m_SmallDecompress, 0, 0)
            : 0;
        m_DecompressMode = eModeUnknown;
        m_EOF = false;
    }
    m_Mode = mode;
    if (!m_FileStream) {
        err = BZ_IO_ERROR;
    }
    if (err == BZ_OK  &&  m_File) {
        SetError(BZ_OK, "");
        return true;
    }
    Close();
    x_SetBZip2Error(err);
    x_Post(20, "CBZip2CompressionFile::Open", false);
    return false;
}

long CBZip2CompressionFile::Read(void* buf, size_t len)
{
    if (m_EOF  ||  !m_File) {
        return 0;
    }
    int n = int(std::min(len, size_t(INT_MAX)));
    if (m_DecompressMode == eModeTransparent) {
        size_t got = fread(buf, 1, size_t(n), m_FileStream);
        if (got) m_HaveData = true;
        return long(got);
    }
    int err = BZ_OK;
    int got = BZ2_bzRead(&err, m_File, buf, n);
    if ((err == BZ_DATA_ERROR_MAGIC  ||  err == BZ_DATA_ERROR)
        &&  m_DecompressMode == eModeUnknown  &&  (GetFlags() & fTransparentRead)) {
        m_DecompressMode = eModeTransparent;
        fseek(m_FileStream, 0, SEEK_SET);
        size_t plain = fread(buf, 1, size_t(n), m_FileStream);
        if (plain) m_HaveData = true;
        return long(plain);
    }
    m_DecompressMode = eModeDecompress;
    x_SetBZip2Error(err);
    if (err != BZ_OK  &&  err != BZ_STREAM_END) {
        x_Post(21, "CBZip2CompressionFile::Read", false);
        return -1;
    }
    if (err == BZ_STREAM_END) {
        m_EOF = true;
    }
    if (got) m_HaveData = true;
    return got;
}

long CBZip2CompressionFile::Write(const void* buf, size_t len)
{
    if (len == 0) {
        return 0;
    }
    if (!m_File) {
        return -1;
    }
    m_HaveData = true;
    int n = int(std::min(len, size_t(INT_MAX)));
    int err = BZ_OK;
    BZ2_bzWrite(&err, m_File, const_cast<void*>(buf), n);
    x_SetBZip2Error(err);
    if (err != BZ_OK  &&  err != BZ_STREAM_END) {
        x_Post(22, "CBZip2CompressionFile::Write", false);
        return -1;
    }
    return n;
}

bool CBZip2CompressionFile::Close(void)
{
    int err = BZ_OK;
    if (m_File) {
        if (m_Mode == eWriteMode) {
            BZ2_bzWriteClose(&err, m_File, !m_HaveData, 0, 0);
        } else {
            BZ2_bzReadClose(&err, m_File);
            m_EOF = true;
        }
        m_File = 0;
    }
    x_SetBZip2Error(err);
    if (m_FileStream) {
        fclose(m_FileStream);
        m_FileStream = 0;
    }
    if (err != BZ_OK) {
        x_Post(23, "CBZip2CompressionFile::Close", false);
        return false;
    }
    return true;
}


/////////////////////////////////////////////////////////////////////////////

CBZip2Compressor::CBZip2Compressor(ELevel level, int verbosity, int work_factor,
                                   TFlags flags)
    : CBZip2Compression(level, verbosity, work_factor, 0)
{
    SetFlags(flags);
}

CBZip2Compressor::~CBZip2Compressor(void)
{
    if (IsBusy()) {
        End(0);
    }
}

CCompressionProcessor::EStatus CBZip2Compressor::Init(void)
{
    if (IsBusy()) {
        End(0);
    }
    Reset();
    SetBusy();
    bz_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    int rc = BZ2_bzCompressInit(&s, GetLevel(), m_Verbosity, m_WorkFactor);
    x_SetBZip2Error(rc);
    if (rc != BZ_OK) {
        x_Post(24, "CBZip2Compressor::Init");
        return eError;
    }
    return eSuccess;
}

CCompressionProcessor::EStatus
CBZip2Compressor::Process(const char* in_buf, size_t in_len, char* out_buf,
                          size_t out_size, size_t* in_avail, size_t* out_avail)
{
    *out_avail = 0;
    *in_avail = in_len;
    if (out_size == 0) {
        return eOverflow;
    }
    bz_stream& s = m_Stream->s;
    s.next_in = const_cast<char*>(in_buf);
    s.avail_in = s_Chunk(in_len);
    s.next_out = out_buf;
    s.avail_out = s_Chunk(out_size);
    size_t ai = s.avail_in, ao = s.avail_out;
    int rc = BZ2_bzCompress(&s, BZ_RUN);
    x_SetBZip2Error(rc);
    *in_avail = in_len - (ai - s.avail_in);
    *out_avail = ao - s.avail_out;
    IncreaseProcessedSize(ai - s.avail_in);
    IncreaseOutputSize(*out_avail);
    if (rc != BZ_RUN_OK) {
        x_Post(26, "CBZip2Compressor::Process");
        return eError;
    }
    return eSuccess;
}

CCompressionProcessor::EStatus
CBZip2Compressor::Flush(char* out_buf, size_t out_size, size_t* out_avail)
{
    *out_avail = 0;
    if (out_size == 0) {
        return eOverflow;
    }
    bz_stream& s = m_Stream->s;
    s.next_in = 0;
    s.avail_in = 0;
    s.next_out = out_buf;
    s.avail_out = s_Chunk(out_size);
    int rc = BZ2_bzCompress(&s, BZ_FLUSH);
    x_SetBZip2Error(rc);
    *out_avail = out_size - s.avail_out;
    IncreaseOutputSize(*out_avail);
    if (rc == BZ_RUN_OK) return eSuccess;
    if (rc == BZ_FLUSH_OK) return eOverflow;
    x_Post(27, "CBZip2Compressor::Flush");
    return eError;
}

CCompressionProcessor::EStatus
CBZip2Compressor::Finish(char* out_buf, size_t out_size, size_t* out_avail)
{
    *out_avail = 0;
    if (out_size == 0) {
        return eOverflow;
    }
    if (GetProcessedSize() == 0  &&  !(GetFlags() & fEmptyDataAllowed)) {
        return eEndOfData;
    }
    bz_stream& s = m_Stream->s;
    s.next_in = 0;
    s.avail_in = 0;
    s.next_out = out_buf;
    s.avail_out = s_Chunk(out_size);
    int rc = BZ2_bzCompress(&s, BZ_FINISH);
    x_SetBZip2Error(rc);
    *out_avail = out_size - s.avail_out;
    IncreaseOutputSize(*out_avail);
    if (rc == BZ_FINISH_OK) return eOverflow;
    if (rc == BZ_STREAM_END) return eEndOfData;
    x_Post(28, "CBZip2Compressor::Finish");
    return eError;
}

CCompressionProcessor::EStatus CBZip2Compressor::End(int abandon)
{
    int rc = BZ2_bzCompressEnd(&m_Stream->s);
    SetBusy(false);
    if (abandon) return eSuccess;
    x_SetBZip2Error(rc);
    if (rc != BZ_OK) {
        x_Post(29, "CBZip2Compressor::End");
        return eError;
    }
    return eSuccess;
}


CBZip2Decompressor::CBZip2Decompressor(int verbosity, int small_decompress,
                                       TFlags flags)
    : CBZip2Compression(eLevelDefault, verbosity, 0, small_decompress),
      m_StreamEnd(false)
{
    SetFlags(flags);
}

CBZip2Decompressor::~CBZip2Decompressor(void)
{
    if (IsBusy()) {
        End(0);
    }
}

CCompressionProcessor::EStatus CBZip2Decompressor::Init(void)
{
    Reset();
    SetBusy();
    m_StreamEnd = false;
    bz_stream& s = m_Stream->s;
    memset(&s, 0, sizeof(s));
    int rc = BZ2_bzDecompressInit(&s, m_Verbosity, m_SmallDecompress);
    x_SetBZip2Error(rc);
    if (rc != BZ_OK) {
        x_Post(30, "CBZip2Decompressor::Init");
        return eError;
    }
    return eSuccess;
}

CCompressionProcessor::EStatus
CBZip2Decompressor::Process(const char* in_buf, size_t in_len, char* out_buf,
                            size_t out_size, size_t* in_avail, size_t* out_avail)
{
    *out_avail = 0;
    *in_avail = in_len;
    if (out_size == 0) {
        return eOverflow;
    }
    if (m_DecompressMode == eModeUnknown  &&  !(GetFlags() & fTransparentRead)) {
        m_DecompressMode = eModeDecompress;
    }
    if (m_DecompressMode != eModeTransparent) {
        if (m_StreamEnd) {
            *in_avail = 0;      // what follows the stream is ignored
            return eEndOfData;
        }
        bz_stream& s = m_Stream->s;
        s.next_in = const_cast<char*>(in_buf);
        s.avail_in = s_Chunk(in_len);
        s.next_out = out_buf;
        s.avail_out = s_Chunk(out_size);
        size_t ai = s.avail_in, ao = s.avail_out;
        int rc = BZ2_bzDecompress(&s);
        if (m_DecompressMode == eModeUnknown) {
            m_DecompressMode = (rc == BZ_DATA_ERROR_MAGIC  ||  rc == BZ_DATA_ERROR)
                ? eModeTransparent : eModeDecompress;
        }
        if (m_DecompressMode == eModeDecompress) {
            x_SetBZip2Error(rc);
            *in_avail = in_len - (ai - s.avail_in);
            *out_avail = ao - s.avail_out;
            IncreaseProcessedSize(ai - s.avail_in);
            IncreaseOutputSize(*out_avail);
            if (rc == BZ_OK) return eSuccess;
            if (rc == BZ_STREAM_END) {
                m_StreamEnd = true;
                return eEndOfData;
            }
            x_Post(32, "CBZip2Decompressor::Process");
            return eError;
        }
    }
    return x_CopyThrough(in_buf, in_len, out_buf, out_size, in_avail, out_avail);
}

CCompressionProcessor::EStatus
CBZip2Decompressor::Flush(char*, size_t, size_t* out_avail)
{
    *out_avail = 0;
    if (m_DecompressMode != eModeUnknown  ||  (GetFlags() & fEmptyDataAllowed)) {
        return eSuccess;
    }
    return eError;
}

CCompressionProcessor::EStatus
CBZip2Decompressor::Finish(char*, size_t, size_t* out_avail)
{
    *out_avail = 0;
    switch (m_DecompressMode) {
    case eModeTransparent:
        return eEndOfData;
    case eModeDecompress:
        if (m_StreamEnd) {
            return eEndOfData;
        }
        // The input ended before the end of the bzip2 stream
        SetError(BZ_UNEXPECTED_EOF, GetBZip2ErrorDescription(BZ_UNEXPECTED_EOF));
        x_Post(32, "CBZip2Decompressor::Process");
        return eError;
    default:
        if (GetFlags() & fEmptyDataAllowed) {
            return eEndOfData;
        }
        return eError;
    }
}

CCompressionProcessor::EStatus CBZip2Decompressor::End(int abandon)
{
    int rc = BZ2_bzDecompressEnd(&m_Stream->s);
    SetBusy(false);
    if (abandon  ||  m_DecompressMode == eModeTransparent  ||  rc == BZ_OK) {
        return eSuccess;
    }
    x_SetBZip2Error(rc);
    x_Post(33, "CBZip2Decompressor::End");
    return eError;
}

} // namespace vorn
