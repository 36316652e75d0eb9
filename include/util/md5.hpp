#ifndef UTIL___MD5__HPP
#define UTIL___MD5__HPP

/// @file md5.hpp
/// The MD5 message digest (RFC 1321) over data given in pieces.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

class CMD5
{
public:
    CMD5(void);
    /// Fails once the digest has been finalised.
    void Update(const char* data, size_t length);
    void Finalize(unsigned char digest[16]);
    /// The digest as 32 lowercase hexadecimal digits.
    static std::string GetHexSum(const unsigned char digest[16]);
    std::string GetHexSum(void)
    {
        unsigned char d[16];
        Finalize(d);
        return GetHexSum(d);
    }

private:
    /// One 64-byte block of the buffer into the chaining words.
    void Transform(void);

    std::uint32_t m_Buf[4];
    std::uint64_t m_Bits;
    unsigned char m_In[64];
    bool          m_Finalized;
};

} // namespace vorn

#endif // UTIL___MD5__HPP
