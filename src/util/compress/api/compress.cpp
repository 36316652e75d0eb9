/*
 * Holds what the compressors have in common: the level and last error, two loops that copy a whole
 * file through a CCompressionFile, the busy flag and size counters of a processor, and fixed-size
 * integer storage. The file loops report failure by returning false, with an error set on this
 * object when they find the fault themselves. x_EndFileCopy() follows them: it closes the
 * compressed file and brings over the error of the object that did the compression. The integer
 * helpers use a fixed byte order, so stored values read back the same on any host.
 */
#include <util/compress/compress.hpp>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>

namespace vorn {

const char* CCompressionException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eCompression:     return "eCompression";
    case eCompressionFile: return "eCompressionFile";
    default:               return CCoreException::GetErrCodeString();
    }
}

void g_CompressionReport(int subcode, const char* title, const std::exception* ex,
                         const CException* vex)
{
    // vex wins when both pointers are given, because the reporter can take the whole exception,
    // while ex yields only its what() text. Both null stands for an exception of unknown type.
    if (vex) {
        CExceptionReporter::ReportDefaultEx(210, subcode, DIAG_COMPILE_INFO,
                                            title, *vex);
    } else if (ex) {
        ERR_POST_XX(210, subcode, Error << "[" << title << "] Exception: "
                    << ex->what());
    } else {
        ERR_POST_XX(210, subcode, Error << "[" << title << "] Unknown exception");
    }
}


CCompression::CCompression(ELevel level)
    : m_DecompressMode(eModeUnknown), m_Level(level), m_ErrorCode(0), m_Flags(0)
{
}

CCompression::~CCompression(void) {}

ICompression::ELevel CCompression::GetLevel(void) const
{
    // m_Level may stay eLevelDefault; it is resolved at each call and not stored back.
    return m_Level == eLevelDefault ? GetDefaultLevel() : m_Level;
}

void CCompression::SetError(int errcode, const char* description)
{
    m_ErrorCode = errcode;
    // A null description becomes empty text, since assigning a null pointer to std::string is
    // undefined.
    m_ErrorMsg = description ? description : "";
}

void CCompression::SetError(int errcode, const std::string& description)
{
    m_ErrorCode = errcode;
    m_ErrorMsg = description;
}

bool CCompression::x_CompressFile(const std::string& src_file,
                                  CCompressionFile& dst_file, size_t buf_size)
{
    if (buf_size == 0) {
        SetError(-1, "Buffer size cannot be zero");
        return false;
    }
    std::ifstream is(src_file.c_str(), std::ios::in | std::ios::binary);
    if (!is.good()) {
        SetError(-1, "Cannot open source file");
        return false;
    }
    std::unique_ptr<char[]> buf(new char[buf_size]);
    for (;;) {
        // The test stands before the read because the last short read sets the fail state and
        // still delivers bytes that must be written. With buf_size 4, a 10-byte file gives 4, 4
        // and 2 bytes, and the fourth pass returns.
        if (is.fail()) {
            return true;
        }
        is.read(buf.get(), std::streamsize(buf_size));
        long n = long(is.gcount());
        // Any count other than n, a negative one included, stops the copy. No error is set here;
        // x_EndFileCopy() fetches it from the compressor.
        if (dst_file.Write(buf.get(), size_t(n)) != n) {
            return false;
        }
    }
}

bool CCompression::x_DecompressFile(CCompressionFile& src_file,
                                    const std::string& dst_file, size_t buf_size)
{
    if (buf_size == 0) {
        SetError(-1, "Buffer size cannot be zero");
        return false;
    }
    std::ofstream os(dst_file.c_str(),
                     std::ios::out | std::ios::binary | std::ios::trunc);
    if (!os.good()) {
        SetError(-1, "Cannot open destination file");
        return false;
    }
    // Larger buffers are cut to INT_MAX, which keeps each count returned by Read() within a long.
    // The file simply takes more passes.
    if (buf_size > size_t(INT_MAX)) {
        buf_size = size_t(INT_MAX);
    }
    std::unique_ptr<char[]> buf(new char[buf_size]);
    for (;;) {
        long n = src_file.Read(buf.get(), buf_size);
        // Zero is the end of the data and a good result; a negative count is a failure.
        if (n < 1) {
            return n == 0;
        }
        os.write(buf.get(), n);
        if (!os.good()) {
            SetError(-1, "Error writing to ouput file");
            return false;
        }
    }
}


bool CCompression::x_EndFileCopy(CCompression& file_comp, CCompressionFile& file,
                                 bool copied)
{
    if (!copied) {
        // Copied only when nonzero, so that an error the copy loop set on this object, such as a
        // source that cannot be opened, is not wiped out. It is taken before Close(), whose own
        // outcome must not replace the first cause.
        if (file_comp.GetErrorCode()) {
            SetError(file_comp.GetErrorCode(), file_comp.GetErrorDescription());
        }
        file.Close();
        return false;
    }
    // Here closing comes first, so that an error raised while the file is being closed is included
    // in what is copied next.
    bool ok = file.Close();
    SetError(file_comp.GetErrorCode(), file_comp.GetErrorDescription());
    return ok;
}

CCompressionProcessor::EStatus
CCompressionProcessor::x_CopyThrough(const char* in_buf, size_t in_len, char* out_buf,
                                     size_t out_size, size_t* in_avail, size_t* out_avail)
{
    // The smaller side limits the copy. With 10 bytes of input and room for 4, 4 are copied,
    // *in_avail becomes 6 and *out_avail 4.
    size_t n = in_len < out_size ? in_len : out_size;
    // memcpy must not get null pointers even for zero bytes, so an empty copy skips it.
    if (n) {
        memcpy(out_buf, in_buf, n);
    }
    *in_avail = in_len - n;
    *out_avail = n;
    IncreaseProcessedSize(n);
    IncreaseOutputSize(n);
    return eSuccess;
}

CCompressionProcessor::CCompressionProcessor(void)
    : m_ProcessedSize(0), m_OutputSize(0), m_Busy(false)
{
}

CCompressionProcessor::~CCompressionProcessor(void) {}

void CCompressionProcessor::SetBusy(bool busy)
{
    // Only setting the flag twice throws, which catches a second start without an end between.
    // Clearing it is allowed at any time.
    if (busy  &&  m_Busy) {
        VORN_THROW(CCompressionException, eCompression,
                   "CCompression::SetBusy(): The compressor is busy now");
    }
    m_Busy = busy;
}


static void s_CheckPtr(const void* buffer)
{
    if (!buffer) {
        VORN_THROW(CCoreException, eInvalidArg, "Incorrect buffer pointer");
    }
}

void CCompressionUtil::StoreUI4(void* buffer, unsigned long value)
{
    s_CheckPtr(buffer);
    // unsigned long has 64 bits on some platforms, and the upper half would otherwise be dropped
    // silently.
    if (value > 0xFFFFFFFFul) {
        VORN_THROW(CCoreException, eInvalidArg,
                   "Stored value exceeded maximum size for Uint4 type");
    }
    unsigned char* b = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        b[i] = (unsigned char)(value >> (8 * i));
    }
}

std::uint32_t CCompressionUtil::GetUI4(const void* buffer)
{
    s_CheckPtr(buffer);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8)
        | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

void CCompressionUtil::StoreUI2(void* buffer, unsigned long value)
{
    s_CheckPtr(buffer);
    if (value > 0xFFFFul) {
        VORN_THROW(CCoreException, eInvalidArg,
                   "Stored value exceeded maximum size for Uint2 type");
    }
    unsigned char* b = static_cast<unsigned char*>(buffer);
    b[0] = (unsigned char) value;
    b[1] = (unsigned char)(value >> 8);
}

std::uint16_t CCompressionUtil::GetUI2(const void* buffer)
{
    s_CheckPtr(buffer);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    return std::uint16_t(b[0] | (b[1] << 8));
}

} // namespace vorn
