#ifndef SERIAL___UTF8_TEXT__HPP
#define SERIAL___UTF8_TEXT__HPP

// What the XML and JSON writers share to write text as UTF-8.

#include <corelib/vornstr.hpp>

namespace vorn {

/// The replacement of bytes that are not UTF-8.
const TUnicodeSymbol kUtf8Replacement = 0xFFFD;

/// Decodes the UTF-8 sequence that starts at pos, reading before end only,
/// and leaves pos at its last byte.  A byte that starts no well-formed
/// sequence (a stray continuation, an overlong form, a surrogate, a code
/// point past U+10FFFF or a cut sequence) gives kUtf8Replacement, pos
/// staying on it.
inline TUnicodeSymbol DecodeUtf8Symbol(const char*& pos, const char* end)
{
    const unsigned char lead = static_cast<unsigned char>(*pos);
    if (lead < 0x80) {
        return lead;
    }
    size_t more = 0;
    TUnicodeSymbol sym = 0, least = 0;
    if (lead >= 0xC2  &&  lead <= 0xDF) {
        more = 1;  sym = lead & 0x1F;  least = 0x80;
    } else if (lead >= 0xE0  &&  lead <= 0xEF) {
        more = 2;  sym = lead & 0x0F;  least = 0x800;
    } else if (lead >= 0xF0  &&  lead <= 0xF4) {
        more = 3;  sym = lead & 0x07;  least = 0x10000;
    } else {
        return kUtf8Replacement;
    }
    if (static_cast<size_t>(end - pos) <= more) {
        return kUtf8Replacement;
    }
    for (size_t i = 1;  i <= more;  ++i) {
        const unsigned char next = static_cast<unsigned char>(pos[i]);
        if ((next & 0xC0) != 0x80) {
            return kUtf8Replacement;
        }
        sym = (sym << 6) | (next & 0x3F);
    }
    if (sym < least  ||  sym > 0x10FFFF  ||  (sym >= 0xD800  &&  sym <= 0xDFFF)) {
        return kUtf8Replacement;
    }
    pos += more;
    return sym;
}

}  // namespace vorn

#endif
