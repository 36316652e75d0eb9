#ifndef CORELIB___IMPL___MD5_DIGEST__HPP
#define CORELIB___IMPL___MD5_DIGEST__HPP

/// @file md5_digest.hpp
/// The MD5 computation (RFC 1321) on a caller's state: four chaining words,
/// the message length in bits and a 64-byte block buffer.  CalcMD5 and the
/// utilities' CMD5 are both built on it.

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace impl {

/// The initial chaining words.
void MD5Init(std::uint32_t state[4]);
/// Adds bytes: the buffer holds (bits / 8) % 64 of them between calls.
void MD5Update(std::uint32_t state[4], std::uint64_t& bits, unsigned char block[64],
               const char* data, std::size_t length);
/// Appends the padding and the length and transforms; the buffer is zeroed.
void MD5Pad(std::uint32_t state[4], std::uint64_t bits, unsigned char block[64]);
/// The chaining words as 16 digest bytes, each word least significant first.
void MD5Digest(const std::uint32_t state[4], unsigned char digest[16]);

} // namespace impl
} // namespace vorn

#endif // CORELIB___IMPL___MD5_DIGEST__HPP
