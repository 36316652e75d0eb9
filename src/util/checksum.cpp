#include <util/checksum.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <cpuid.h>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace vorn {

const char* CChecksumException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eStreamError: return "eStreamError";
    case eFileError:   return "eFileError";
    default:           return CCoreException::GetErrCodeString();
    }
}

namespace {

typedef std::uint32_t TTable[256];
struct STables { TTable t[8]; };

// The 8 tables of a polynomial, built by the compiler.
constexpr STables s_MakeTables(std::uint32_t poly, bool reflected)
{
    STables s{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = reflected ? i : i << 24;
        for (int k = 0; k < 8; ++k) {
            if (reflected) {
                v = (v & 1) ? (v >> 1) ^ poly : v >> 1;
            } else {
                v = (v & 0x80000000u) ? (v << 1) ^ poly : v << 1;
            }
        }
        s.t[0][i] = v;
    }
    for (int t = 1; t < 8; ++t) {
        for (int i = 0; i < 256; ++i) {
            std::uint32_t p = s.t[t - 1][i];
            s.t[t][i] = reflected ? (p >> 8) ^ s.t[0][p & 0xFF]
                                  : (p << 8) ^ s.t[0][p >> 24];
        }
    }
    return s;
}

constexpr STables s_CRC32TableForward  = s_MakeTables(0x04C11DB7u, false);
constexpr STables s_CRC32TableReverse  = s_MakeTables(0xEDB88320u, true);
constexpr STables s_CRC32CTableReverse = s_MakeTables(0x82F63B78u, true);

inline std::uint32_t s_LoadLE(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8)
        | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline std::uint32_t s_LoadBE(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16)
        | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

std::uint32_t s_UpdateForward(std::uint32_t v, const char* data, size_t len)
{
    const TTable* T = s_CRC32TableForward.t;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    for (; len >= 8; p += 8, len -= 8) {
        std::uint32_t hi = v ^ s_LoadBE(p);
        std::uint32_t lo = s_LoadBE(p + 4);
        v = T[7][hi >> 24] ^ T[6][(hi >> 16) & 0xFF] ^ T[5][(hi >> 8) & 0xFF]
          ^ T[4][hi & 0xFF] ^ T[3][lo >> 24] ^ T[2][(lo >> 16) & 0xFF]
          ^ T[1][(lo >> 8) & 0xFF] ^ T[0][lo & 0xFF];
    }
    for (; len; ++p, --len) {
        v = (v << 8) ^ T[0][(v >> 24) ^ *p];
    }
    return v;
}

std::uint32_t s_UpdateReflected(const STables& tables, std::uint32_t v,
                                const char* data, size_t len)
{
    const TTable* T = tables.t;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    for (; len >= 8; p += 8, len -= 8) {
        std::uint32_t lo = v ^ s_LoadLE(p);
        std::uint32_t hi = s_LoadLE(p + 4);
        v = T[7][lo & 0xFF] ^ T[6][(lo >> 8) & 0xFF] ^ T[5][(lo >> 16) & 0xFF]
          ^ T[4][lo >> 24] ^ T[3][hi & 0xFF] ^ T[2][(hi >> 8) & 0xFF]
          ^ T[1][(hi >> 16) & 0xFF] ^ T[0][hi >> 24];
    }
    for (; len; ++p, --len) {
        v = (v >> 8) ^ T[0][(v ^ *p) & 0xFF];
    }
    return v;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2")))
std::uint32_t s_UpdateCRC32C_SSE42(std::uint32_t v, const char* data, size_t len)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    while (len  &&  (reinterpret_cast<uintptr_t>(p) & 7)) {
        v = __builtin_ia32_crc32qi(v, *p++);
        --len;
    }
    std::uint64_t v64 = v;
    for (; len >= 8; p += 8, len -= 8) {
        std::uint64_t w;
        memcpy(&w, p, 8);
        v64 = __builtin_ia32_crc32di(v64, w);
    }
    v = std::uint32_t(v64);
    for (; len; ++p, --len) {
        v = __builtin_ia32_crc32qi(v, *p);
    }
    return v;
}
#endif

std::uint32_t s_UpdateAdler32(std::uint32_t sum, const char* data, size_t len)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    std::uint32_t a = sum & 0xFFFF, b = sum >> 16;
    const size_t kBlock = 5552;   // the largest block whose sums fit 32 bits
    while (len) {
        size_t n = len < kBlock ? len : kBlock;
        len -= n;
        for (; n >= 4; n -= 4, p += 4) {
            a += p[0]; b += a;
            a += p[1]; b += a;
            a += p[2]; b += a;
            a += p[3]; b += a;
        }
        for (; n; --n) {
            a += *p++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

} // namespace


bool CChecksum::HaveCRC32CInstructions(void)
{
#if defined(__x86_64__)
    static const bool s_Have = []() {
        unsigned a, b, c, d;
        if (!__get_cpuid(0, &a, &b, &c, &d)  ||  a == 0) return false;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        return (c & (1u << 20)) != 0;
    }();
    return s_Have;
#else
    return false;
#endif
}

std::uint32_t CChecksum::CRC32C_Reference(std::uint32_t crc, const char* data, size_t length)
{
    return s_UpdateReflected(s_CRC32CTableReverse, crc, data, length);
}

CChecksum::CChecksum(EMethod method)
    : m_LineCount(0), m_CharCount(0), m_Method(eNone), m_Value(0)
{
    Reset(method);
}

CChecksum::CChecksum(const CChecksum& other)
    : m_LineCount(other.m_LineCount), m_CharCount(other.m_CharCount),
      m_Method(other.m_Method), m_Value(other.m_Value),
      m_MD5(other.m_MD5 ? new CMD5(*other.m_MD5) : 0)
{
}

CChecksum& CChecksum::operator=(const CChecksum& other)
{
    if (this != &other) {
        m_MD5.reset(other.m_MD5 ? new CMD5(*other.m_MD5) : 0);
        m_LineCount = other.m_LineCount;
        m_CharCount = other.m_CharCount;
        m_Method = other.m_Method;
        m_Value = other.m_Value;
    }
    return *this;
}

CChecksum::~CChecksum(void) {}

void CChecksum::Reset(EMethod method)
{
    m_MD5.reset();
    m_LineCount = 0;
    m_CharCount = 0;
    if (method != eNone) {
        m_Method = method;
    }
    switch (m_Method) {
    case eCRC32:
    case eCRC32Cksum:
        m_Value = 0;
        break;
    case eCRC32Reflected:
    case eCRC32ReflectedRaw:
    case eCRC32C:
        m_Value = 0xFFFFFFFFu;
        HaveCRC32CInstructions();
        break;
    case eAdler32:
        m_Value = 1;
        break;
    case eMD5:
        m_MD5.reset(new CMD5);
        break;
    default:
        m_Value = 0;
        break;
    }
}

size_t CChecksum::GetChecksumSize(void) const
{
    switch (m_Method) {
    case eNone: return 0;
    case eMD5:  return 16;
    default:    return 4;
    }
}

void CChecksum::x_Update(const char* data, size_t length)
{
    switch (m_Method) {
    case eCRC32:
    case eCRC32Cksum:
        m_Value = s_UpdateForward(m_Value, data, length);
        break;
    case eCRC32Reflected:
    case eCRC32ReflectedRaw:
        m_Value = s_UpdateReflected(s_CRC32TableReverse, m_Value, data, length);
        break;
    case eCRC32C:
#if defined(__x86_64__)
        if (HaveCRC32CInstructions()) {
            m_Value = s_UpdateCRC32C_SSE42(m_Value, data, length);
            break;
        }
#endif
        m_Value = CRC32C_Reference(m_Value, data, length);
        break;
    case eAdler32:
        m_Value = s_UpdateAdler32(m_Value, data, length);
        break;
    case eMD5:
        m_MD5->Update(data, length);
        break;
    default:
        break;
    }
}

void CChecksum::NextLine(void)
{
    x_Update("\n", 1);
    ++m_LineCount;
}

std::uint32_t CChecksum::GetChecksum(void) const
{
    switch (m_Method) {
    case eCRC32Reflected:
    case eCRC32C:
        return ~m_Value;
    case eCRC32Cksum: {
        CChecksum copy(*this);
        unsigned char len[8];
        size_t n = 0;
        for (std::uint64_t l = m_CharCount; l; l >>= 8) {
            len[n++] = (unsigned char)(l & 0xFF);
        }
        copy.x_Update(reinterpret_cast<const char*>(len), n);
        return ~copy.m_Value;
    }
    case eCRC32:
    case eCRC32ReflectedRaw:
    case eAdler32:
        return m_Value;
    default:
        return 0;
    }
}

std::string CChecksum::GetHexSum(void) const
{
    switch (m_Method) {
    case eNone:
        return std::string();
    case eMD5:
        return m_MD5->GetHexSum();
    default:
        return NStr::UIntToString(GetChecksum(), 0, 16);
    }
}

std::ostream& CChecksum::WriteHexSum(std::ostream& out) const
{
    if (m_Method == eMD5) {
        return out << m_MD5->GetHexSum();
    }
    std::ios_base::fmtflags flags = out.flags();
    out << std::hex << GetChecksum();
    out.flags(flags);
    return out;
}

std::ostream& CChecksum::WriteChecksumData(std::ostream& out) const
{
    switch (m_Method) {
    case eCRC32:
    case eCRC32Reflected:
    case eCRC32ReflectedRaw:
    case eCRC32Cksum:
    case eCRC32C:
        out << "CRC32: ";
        return WriteHexSum(out);
    case eAdler32:
        out << "Adler32: ";
        return WriteHexSum(out);
    case eMD5:
        out << "MD5: ";
        return WriteHexSum(out);
    default:
        return out << "none";
    }
}

std::ostream& CChecksum::WriteChecksum(std::ostream& out) const
{
    if (m_Method == eNone  ||  !out.good()) {
        return out;
    }
    out << "/* Original file checksum: " << "lines: " << m_LineCount << ", "
        << "chars: " << m_CharCount << ", ";
    WriteChecksumData(out);
    return out << " */" << '\n';
}

bool CChecksum::ValidChecksumLineLong(const char* line, size_t length) const
{
    if (m_Method == eNone) {
        return false;
    }
    std::ostringstream s;
    WriteChecksum(s);
    std::string text = s.str();
    return text.size() == length + 1  &&  text.compare(0, length, line, length) == 0;
}

void CChecksum::AddStream(std::istream& is)
{
    if (is.eof()) {
        return;
    }
    if (!is.good()) {
        VORN_THROW(CChecksumException, eStreamError, "Input stream is not good()");
    }
    CChecksum copy(*this);
    char buf[8192];
    for (;;) {
        is.read(buf, sizeof(buf));
        std::streamsize n = is.gcount();
        if (n > 0) {
            copy.AddBytes(buf, size_t(n));
        }
        if (is.eof()) {
            break;
        }
        if (n <= 0  &&  (is.fail()  ||  is.bad())) {
            VORN_THROW(CChecksumException, eStreamError, "Error reading from input stream");
        }
    }
    *this = copy;
}

void CChecksum::AddFile(const std::string& file_path)
{
    // The sum changes only when the whole file was read
    CChecksum copy(*this);
    try {
        CFileIO in;
        in.Open(file_path, CFileIO::eOpenFile, CFileIO::eAccessRead);
        char buf[8192];
        size_t n;
        while ((n = in.Read(buf, sizeof(buf))) > 0) {
            copy.AddBytes(buf, n);
        }
    }
    catch (const CFileException&) {
        VORN_THROW(CChecksumException, eFileError,
                   "Error add checksum for file: " + file_path);
    }
    *this = copy;
}

void CChecksum::PrintTables(std::ostream& out)
{
    struct { const char* name; const STables* set; } sets[] = {
        { "s_CRC32TableForward", &s_CRC32TableForward },
        { "s_CRC32TableReverse", &s_CRC32TableReverse },
        { "s_CRC32CTableReverse", &s_CRC32CTableReverse },
    };
    std::ios_base::fmtflags flags = out.flags();
    for (auto& s : sets) {
        out << "static const TCRC32Table " << s.name << "[" << 8 << "] = {";
        for (int t = 0; t < 8; ++t) {
            out << "\n  {";
            for (int i = 0; i < 256; ++i) {
                if (i) out << ",";
                out << (i % 4 == 0 ? "\n    " : " ");
                out << "0x" << std::hex << std::setw(8) << std::setfill('0')
                    << s.set->t[t][i] << std::dec;
            }
            out << "\n  }";
            if (t < 7) out << ",";
        }
        out << "\n};\n" << std::endl;
    }
    out.flags(flags);
}

CChecksum& ComputeFileChecksum_deprecated(const std::string& path, CChecksum& checksum)
{
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        return checksum;
    }
    char buf[8192];
    while (in) {
        in.read(buf, sizeof(buf));
        if (in.gcount() > 0) {
            checksum.AddBytes(buf, size_t(in.gcount()));
        }
    }
    return checksum;
}

CChecksum ComputeFileChecksum(const std::string& path, CChecksum::EMethod method)
{
    CChecksum checksum(method);
    ComputeFileChecksum_deprecated(path, checksum);
    return checksum;
}

CChecksum& ComputeFileChecksum(const std::string& path, CChecksum& checksum)
{
    return ComputeFileChecksum_deprecated(path, checksum);
}

std::uint32_t ComputeFileCRC32(const std::string& path)
{
    return ComputeFileChecksum(path, CChecksum::eCRC32).GetChecksum();
}

ERW_Result CChecksumStreamWriter::Write(const void* buf, size_t count, size_t* bytes_written)
{
    m_Checksum.AddBytes(static_cast<const char*>(buf), count);
    if (bytes_written) {
        *bytes_written = count;
    }
    return eRW_Success;
}

} // namespace vorn
