/*
 * Turns lengths, tag numbers, integers and reals into the octets or text of the binary encoding,
 * and integer octets back into values. The encoders write the most significant part first into a
 * buffer that the caller must have made large enough, and return the number of octets used. The
 * decoders return a status and set the value only on success. No function keeps state, so they may
 * be called in any order.
 */
#include "asnb_codec.hpp"

#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorn {
namespace asnb {

size_t EncodeLength(Uint8 length, Uint1* out)
{
    if (length < 0x80) {
        out[0] = Uint1(length);
        return 1;
    }
    size_t count = 1;
    // Counts the octets needed: 300 (0x012C) takes two and is written 82 01 2C. The limit of 8
    // also prevents a shift by 64, which is undefined.
    while (count < 8  &&  (length >> (8 * count)) != 0) {
        ++count;
    }
    out[0] = Uint1(0x80 | count);
    for (size_t i = 0;  i < count;  ++i) {
        out[1 + i] = Uint1(length >> (8 * (count - 1 - i)));
    }
    return count + 1;
}

size_t EncodeLongTagNumber(Int4 tag, Uint1* out)
{
    Uint4 t = Uint4(tag);
    int shift = 28;
    // Leading zero groups of seven bits are dropped. Tag 300 is written 82 2C: the high bit means
    // more follows, and the last octet has it clear.
    while (shift > 0  &&  ((t >> shift) & 0x7F) == 0) {
        shift -= 7;
    }
    size_t n = 0;
    for (;  shift > 0;  shift -= 7) {
        out[n++] = Uint1(((t >> shift) & 0x7F) | 0x80);
    }
    out[n++] = Uint1(t & 0x7F);
    return n;
}

size_t EncodeSigned(Int8 value, Uint1* out)
{
    size_t n = 1;
    // Finds the shortest width that keeps the sign: 127 fits one octet (7F), but 128 needs two (00
    // 80). Eight octets hold any Int8, so that width needs no test.
    while (n < 8) {
        Int8 limit = Int8(1) << (8 * n - 1);
        if (value >= -limit  &&  value < limit) {
            break;
        }
        ++n;
    }
    Uint8 u = Uint8(value);
    for (size_t i = 0;  i < n;  ++i) {
        out[i] = Uint1(u >> (8 * (n - 1 - i)));
    }
    return n;
}

size_t EncodeUnsigned(Uint8 value, Uint1* out)
{
    if (value >> 63) {
        // the top bit would read as a sign: a leading zero octet
        out[0] = 0;
        for (size_t i = 0;  i < 8;  ++i) {
            out[1 + i] = Uint1(value >> (8 * (7 - i)));
        }
        return 9;
    }
    // The value fits Int8 here, and the signed form adds the leading zero where needed: 200
    // becomes 00 C8.
    return EncodeSigned(Int8(value), out);
}

size_t FormatReal(double value, int digits, bool fast, char* buffer)
{
    if (fast) {
        return NStr::DoubleToStringPosix(value, unsigned(digits), buffer, 80);
    }
    int prec = std::min(std::max(digits, 0), 64);
    int n = std::snprintf(buffer, 80, "%.*g", prec, value);
    // snprintf returns the length the full text would have, so this also catches text that was cut
    // off.
    if (n <= 0  ||  n > 78) {
        return 0;
    }
    // a locale may write a decimal comma
    char* comma = static_cast<char*>(std::memchr(buffer, ',', size_t(n)));
    // One character replaces another, so the length n stays right.
    if (comma) {
        *comma = '.';
    }
    return size_t(n);
}

EDecodeResult DecodeSigned(const Uint1* octets, size_t length, size_t width,
                           Int8& value)
{
    if (length == 0) {
        return eDecodeZeroLength;
    }
    const Uint1* p = octets;
    // Contents longer than the target are accepted if the extra octets only repeat the sign. With
    // width 4, 00 00 00 00 05 is 5.
    if (length > width) {
        Uint1 sign = p[0];
        if (sign != 0x00  &&  sign != 0xFF) {
            return eDecodeOverflow;
        }
        for (size_t i = 1;  i < length - width;  ++i) {
            if (p[i] != sign) {
                return eDecodeOverflow;
            }
        }
        p += length - width;
        // The first octet kept must agree with the sign dropped: 00 80 00 00 00 is too large for
        // four signed octets.
        if ((p[0] & 0x80) != (sign & 0x80)) {
            return eDecodeOverflow;
        }
        length = width;
    }
    // The first octet carries the sign, so a lone FF becomes -1. The shifts below are done
    // unsigned to avoid shifting a negative value.
    Int8 v = Int8(Int1(p[0]));
    for (size_t i = 1;  i < length;  ++i) {
        v = Int8(Uint8(v) << 8) | p[i];
    }
    value = v;
    return eDecodeOk;
}

EDecodeResult DecodeUnsigned(const Uint1* octets, size_t length, size_t width,
                             Uint8& value)
{
    if (length == 0) {
        return eDecodeZeroLength;
    }
    const Uint1* p = octets;
    if (length == width) {
        // At full width a set top bit means a negative number. With width 4, 80 00 00 00
        // overflows, while 00 80 00 00 00 takes the branch below and gives 2147483648.
        if (p[0] & 0x80) {
            return eDecodeOverflow;
        }
    } else if (length > width) {
        for (size_t i = 0;  i < length - width;  ++i) {
            if (p[i] != 0) {
                return eDecodeOverflow;
            }
        }
        p += length - width;
        length = width;
    }
    Uint8 v = 0;
    for (size_t i = 0;  i < length;  ++i) {
        v = (v << 8) | p[i];
    }
    value = v;
    return eDecodeOk;
}

// 0x30 gives "constructed/Sequence (48)" and 0x5E gives "application/30 (94)".
std::string TagToString(Uint1 byte)
{
    // One entry for each value of the low five bits, so the masked index stays inside the table.
    static const char* const kNames[32] = {
        "None", "Boolean", "Integer", "BitString", "OctetString", "Null",
        "ObjectIdentifier", "ObjectDescriptor", "External", "Real",
        "Enumerated", "unknown", "UTF8String", "unknown", "unknown",
        "unknown", "Sequence", "Set", "NumericString", "PrintableString",
        "TeletextString", "VideotextString", "IA5String", "UTCTime",
        "GeneralizedTime", "GraphicString", "VisibleString",
        "GeneralString", "unknown", "MemberReference", "ObjectReference",
        "unknown"
    };
    std::string s;
    switch (byte & eTagClassMask) {
    case 0x40: s = "application/"; break;
    case 0x80: s = "contextspecific/"; break;
    case 0xC0: s = "private/"; break;
    default: break;
    }
    if (byte & eConstructedBit) {
        s += "constructed/";
    }
    // The names apply only when both class bits are clear; in the other classes the number is
    // shown.
    if ((byte & eTagClassMask) == 0) {
        s += kNames[byte & 0x1F];
    } else {
        s += NStr::IntToString(byte & 0x1F);
    }
    s += " (";
    s += NStr::IntToString(byte);
    s += ")";
    return s;
}

} // namespace asnb
} // namespace vorn
