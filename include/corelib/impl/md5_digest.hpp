#ifndef CORELIB___IMPL___MD5_DIGEST__HPP
#define CORELIB___IMPL___MD5_DIGEST__HPP

/// @file md5_digest.hpp
/// The MD5 computation (RFC 1321) on a caller's state: four chaining words,
/// the message length in bits and a 64-byte block buffer.  CalcMD5 and the
/// utilities' CMD5 are both built on it.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn {
namespace impl {

/// The initial chaining words.
void MD5Init(std::uint32_t state[4]);
/// One 64-byte block into the chaining words.
void MD5Transform(std::uint32_t state[4], const unsigned char block[64]);

/// Adds bytes: the buffer holds (bits / 8) % 64 of them between calls;
/// `transform` runs the block step on the full buffer.
template <class FTransform>
void MD5Update(std::uint64_t& bits, unsigned char block[64], const char* data,
               std::size_t length, FTransform transform)
{
    std::size_t used = std::size_t(bits >> 3) & 0x3F;
    bits += std::uint64_t(length) << 3;
    if (used) {
        std::size_t room = 64 - used;
        if (length < room) {
            std::memcpy(block + used, data, length);
            return;
        }
        std::memcpy(block + used, data, room);
        transform();
        data += room;
        length -= room;
    }
    while (length >= 64) {
        std::memcpy(block, data, 64);
        transform();
        data += 64;
        length -= 64;
    }
    std::memcpy(block, data, length);
}

/// Appends the padding and the length and transforms; the buffer is zeroed.
template <class FTransform>
void MD5Pad(std::uint64_t bits, unsigned char block[64], FTransform transform)
{
    std::size_t used = std::size_t(bits >> 3) & 0x3F;
    block[used++] = 0x80;
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        transform();
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    for (int i = 0;  i < 8;  ++i) {
        block[56 + i] = (unsigned char) (bits >> (8 * i));
    }
    transform();
    std::memset(block, 0, 64);
}

/// The chaining words as 16 digest bytes, each word least significant first.
void MD5Digest(const std::uint32_t state[4], unsigned char digest[16]);

} // namespace impl
} // namespace vorn

#endif // CORELIB___IMPL___MD5_DIGEST__HPP
