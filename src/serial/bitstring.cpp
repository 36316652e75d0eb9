// The bit-string value type.

#include <serial/bitstring.hpp>
#include <algorithm>

namespace vorn {

void CBitString::resize(size_type n)
{
    m_Words.resize((n + kWordBits - 1) / kWordBits);
    size_t tail = n % kWordBits;
    // With tail zero the last word is full, or n is zero and back() would have no word to return.
    if (tail != 0) {
        // keep the dropped bits clear, so a later grow shows them clear
        m_Words.back() &= (TWord(1) << tail) - 1;
    }
    m_Size = n;
}

bool CBitString::get_bit(size_type n) const
{
    if (n >= m_Size) {
        return false;
    }
    return (m_Words[n / kWordBits] >> (n % kWordBits)) & 1;
}

void CBitString::set_bit(size_type n, bool value)
{
    // Setting a bit past the end grows the string, even when the value is false.
    if (n >= m_Size) {
        resize(n + 1);
    }
    TWord mask = TWord(1) << (n % kWordBits);
    if (value) {
        m_Words[n / kWordBits] |= mask;
    } else {
        m_Words[n / kWordBits] &= ~mask;
    }
}

int CBitString::compare(const CBitString& other) const
{
    size_t words = std::max(m_Words.size(), other.m_Words.size());
    for (size_t i = 0;  i < words;  ++i) {
        TWord diff = x_Word(i) ^ other.x_Word(i);
        if (diff != 0) {
            // Isolates the lowest differing bit: for diff 0110 the negation ends in 1010, and the
            // two share only 0010. The value with a 1 there is greater.
            TWord lowest = diff & (~diff + 1);
            return (x_Word(i) & lowest) ? 1 : -1;
        }
    }
    return 0;
}

} // namespace vorn
