/*
 * Computes an MD5 sum over data fed in pieces: Update() takes each piece into the object's state,
 * Finalize() pads the input and writes the digest, and GetHexSum() spells a digest as text.
 */
#include <util/md5.hpp>
#include <util/util_exception.hpp>
#include <corelib/impl/md5_digest.hpp>

#include <cstring>

namespace vorn {

CMD5::CMD5(void)
    : m_Bits(0), m_Finalized(false)
{
    impl::MD5Init(m_Buf);
    memset(m_In, 0, sizeof(m_In));
}

void CMD5::Update(const char* data, size_t length)
{
    if (m_Finalized) {
        VORN_THROW(CUtilException, eWrongCommand,
                   "attempt to update a finalized MD5 instance");
    }
    impl::MD5Update(m_Bits, m_In, data, length, [this]() { Transform(); });
}

void CMD5::Finalize(unsigned char digest[16])
{
    // Padding must run once only; a repeated call goes straight to MD5Digest().
    if (!m_Finalized) {
        impl::MD5Pad(m_Bits, m_In, [this]() { Transform(); });
        m_Finalized = true;
    }
    impl::MD5Digest(m_Buf, digest);
}

void CMD5::Transform(void)
{
    impl::MD5Transform(m_Buf, m_In);
}

std::string CMD5::GetHexSum(const unsigned char digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High half first: 0xA7 becomes 'a', then '7'.
        s[2 * i] = kHex[digest[i] >> 4];
        s[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return s;
}

} // namespace vorn
