#include <util/md5.hpp>
#include <util/util_exception.hpp>

#include <cstring>

namespace vorn {

CMD5::CMD5(void)
    : m_Bits(0), m_Finalized(false)
{
    m_Buf[0] = 0x67452301;
    m_Buf[1] = 0xefcdab89;
    m_Buf[2] = 0x98badcfe;
    m_Buf[3] = 0x10325476;
    memset(m_In, 0, sizeof(m_In));
}

void CMD5::Update(const char* data, size_t length)
{
    if (m_Finalized) {
        VORN_THROW(CUtilException, eWrongCommand,
                   "attempt to update a finalized MD5 instance");
    }
    size_t used = size_t(m_Bits >> 3) & 0x3F;
    m_Bits += std::uint64_t(length) << 3;
    if (used) {
        size_t room = 64 - used;
        if (length < room) {
            memcpy(m_In + used, data, length);
            return;
        }
        memcpy(m_In + used, data, room);
        Transform();
        data += room;
        length -= room;
    }
    while (length >= 64) {
        memcpy(m_In, data, 64);
        Transform();
        data += 64;
        length -= 64;
    }
    memcpy(m_In, data, length);
}

void CMD5::Finalize(unsigned char digest[16])
{
    if (!m_Finalized) {
        size_t used = size_t(m_Bits >> 3) & 0x3F;
        m_In[used++] = 0x80;
        if (used > 56) {
            memset(m_In + used, 0, 64 - used);
            Transform();
            used = 0;
        }
        memset(m_In + used, 0, 56 - used);
        for (int i = 0; i < 8; ++i) {
            m_In[56 + i] = (unsigned char)(m_Bits >> (8 * i));
        }
        Transform();
        memset(m_In, 0, sizeof(m_In));
        m_Finalized = true;
    }
    for (int i = 0; i < 16; ++i) {
        digest[i] = (unsigned char)(m_Buf[i / 4] >> (8 * (i % 4)));
    }
}

std::string CMD5::GetHexSum(const unsigned char digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(32, '0');
    for (int i = 0; i < 16; ++i) {
        s[2 * i] = kHex[digest[i] >> 4];
        s[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return s;
}

namespace {
inline std::uint32_t s_Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
} // namespace

void CMD5::Transform(void)
{
    static const std::uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
        0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
        0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
        0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
        0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
        0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
        0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
        0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
    };
    static const int S[64] = {
        7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
        5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21
    };
    std::uint32_t M[16];
    for (int i = 0; i < 16; ++i) {
        M[i] = std::uint32_t(m_In[4 * i]) | (std::uint32_t(m_In[4 * i + 1]) << 8)
            | (std::uint32_t(m_In[4 * i + 2]) << 16) | (std::uint32_t(m_In[4 * i + 3]) << 24);
    }
    std::uint32_t a = m_Buf[0], b = m_Buf[1], c = m_Buf[2], d = m_Buf[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16)      { f = (b & c) | (~b & d); g = i; }
        else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d;          g = (3 * i + 5) % 16; }
        else             { f = c ^ (b | ~d);       g = (7 * i) % 16; }
        std::uint32_t t = d;
        d = c;
        c = b;
        b = b + s_Rotl(a + f + K[i] + M[g], S[i]);
        a = t;
    }
    m_Buf[0] += a;
    m_Buf[1] += b;
    m_Buf[2] += c;
    m_Buf[3] += d;
}

} // namespace vorn
