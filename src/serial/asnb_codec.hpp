#ifndef SERIAL___ASNB_CODEC__HPP
#define SERIAL___ASNB_CODEC__HPP

// Octet-level pieces of the binary encoding shared by its writer and
// reader: lengths, long tag numbers, integer contents, REAL text, and the
// names of identifier octets for messages.  No stream state here.

#include <serial/serialdef.hpp>
#include <string>

namespace vorn {
namespace asnb {

// One-octet identifiers the streams recognise by value.
enum ETagByte {
    eEndOfContentsByte = 0x00,
    eBooleanByte       = 0x01,
    eIntegerByte       = 0x02,
    eBitStringByte     = 0x03,
    eOctetStringByte   = 0x04,
    eNullByte          = 0x05,
    eRealByte          = 0x09,
    eEnumeratedByte    = 0x0A,
    eUTF8StringByte    = 0x0C,
    eVisibleStringByte = 0x1A,
    eGeneralStringByte = 0x1B,
    eSequenceByte      = 0x30,
    eStringStoreByte   = 0x41,
    eBigIntegerByte    = 0x42,
    eObjectReferenceByte = 0x5E,
    eClassTagByte      = 0x7F,
    eContextConstructed = 0xA0,
    eIndefiniteLengthByte = 0x80,
    eLongTagBits       = 0x1F,
    eTagClassMask      = 0xC0,
    eConstructedBit    = 0x20
};

/// Length octets of a definite length: 1 to 9 of them.
size_t EncodeLength(Uint8 length, Uint1* out);
/// The number octets after the first octet of a long tag (1 to 5);
/// `tag` must be positive.
size_t EncodeLongTagNumber(Int4 tag, Uint1* out);
/// Content octets of an INTEGER, shortest two's complement (1 to 9).
size_t EncodeSigned(Int8 value, Uint1* out);
size_t EncodeUnsigned(Uint8 value, Uint1* out);

/// REAL text of a finite value into an 80-byte buffer; 0 when the text
/// does not fit (printf path only).
size_t FormatReal(double value, int digits, bool fast, char* buffer);

enum EDecodeResult {
    eDecodeOk = 0,
    eDecodeZeroLength,   ///< "zero length of number"
    eDecodeOverflow      ///< "overflow error"
};
/// INTEGER contents into a target of `width` octets (4 or 8).
EDecodeResult DecodeSigned(const Uint1* octets, size_t length, size_t width,
                           Int8& value);
EDecodeResult DecodeUnsigned(const Uint1* octets, size_t length, size_t width,
                             Uint8& value);

/// Text naming an identifier octet, for messages.
std::string TagToString(Uint1 byte);

} // namespace asnb
} // namespace vorn

#endif
