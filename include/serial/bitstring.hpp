#ifndef SERIAL___BITSTRING__HPP
#define SERIAL___BITSTRING__HPP

/// @file bitstring.hpp
/// The value of bit-string fields: a plain growable vector of bits.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

class CBitString
{
public:
    typedef size_t size_type;

    CBitString(void) : m_Size(0) {}

    /// The number of bits.
    size_type size(void) const { return m_Size; }
    /// Bits added by growing are clear; bits past a shrink are dropped.
    void resize(size_type n);

    /// A bit at or past size() reads as clear.
    bool get_bit(size_type n) const;
    /// Setting a bit at or past size() grows the vector to hold it.
    void set_bit(size_type n, bool value = true);

    /// Orders by bit content only: clear bits past the end of the shorter
    /// vector count as present, so the sizes and the storage kept do not
    /// matter.  0 when equal, otherwise the sign is that of this vector's
    /// bit at the first position where they differ.
    int compare(const CBitString& other) const;

private:
    typedef std::uint64_t TWord;
    enum { kWordBits = 64 };

    TWord x_Word(size_t i) const { return i < m_Words.size() ? m_Words[i] : 0; }

    // Bits at or past m_Size are always clear.
    std::vector<TWord> m_Words;
    size_type          m_Size;
};

} // namespace vorn

#endif
