/*
 * Reads ASN.1 values from binary tag, length and content octets into typed objects, or skips them.
 * A tag is first only peeked: its size stays in m_PeekedTagLength until a length reader consumes
 * tag and length together, so the tag check has to come before the length read. Constructed values
 * nest through m_EndLimit and m_SavedLimits, where ExpectIndefiniteLength opens a level and
 * ExpectEndOfContent closes it. m_ImplicitTagPending tells the next value reader that the tag
 * already met stands for its own, and the stack frame's no-tag mark tells the end methods whether
 * they have a level to close.
 */
#include <serial/objistrasnb.hpp>
#include <serial/bitstring.hpp>
#include <serial/objectinfo.hpp>
#include <serial/enumvalues.hpp>
#include <serial/pack_string.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/memberlist.hpp>
#include <serial/impl/variant.hpp>
#include <corelib/vorn_param.hpp>
#include <util/util_exception.hpp>

#include "asnb_codec.hpp"
#include "stream_guard.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorn {

using namespace asnb;

// When true, the default, ExpectStringTag also takes VisibleString data where a UTF8String is
// declared; when false such data is an error.
VORN_PARAM_DECL(bool, SERIAL, READ_ANY_UTF8STRING_TAG);
VORN_PARAM_DEF_EX(bool, SERIAL, READ_ANY_UTF8STRING_TAG, true,
                  fParam_NoThread, SERIAL_READ_ANY_UTF8STRING_TAG);
typedef VORN_PARAM_TYPE(SERIAL, READ_ANY_UTF8STRING_TAG) TReadAnyUtf8Param;

// For UTF8String data where a VisibleString is declared: 0 rejects it, 1 accepts it with a warning
// while s_VisibleAsUtf8Warnings lasts, and other values accept it silently.
VORN_PARAM_DECL(int, SERIAL, READ_ANY_VISIBLESTRING_TAG);
VORN_PARAM_DEF_EX(int, SERIAL, READ_ANY_VISIBLESTRING_TAG, 1,
                  fParam_NoThread, SERIAL_READ_ANY_VISIBLESTRING_TAG);
typedef VORN_PARAM_TYPE(SERIAL, READ_ANY_VISIBLESTRING_TAG) TReadAnyVisibleParam;

namespace {

// Warnings left for UTF8String data met where a VisibleString is declared
int s_VisibleAsUtf8Warnings = 1;

// Bounds the stack buffer in ReadDouble, so the length has to be checked against it before the
// text is read.
const size_t kRealMaxLength = 256;
// Size of the stack buffers for short strings; longer values go through x_ReadChunked instead.
const size_t kSmallString = 1024;

bool s_MatchesPattern(TTypeInfo type, const std::vector<int>& pattern)
{
    // MatchPattern moves pos along the pattern, and a type counts as matching only if it used up
    // the whole pattern, not just a leading part.
    size_t pos = 0;
    return CObjectTypeInfo(type).MatchPattern(pattern, pos, 0)  &&
        pos == pattern.size();
}
} // namespace

CObjectIStream* CObjectIStream::CreateObjectIStreamAsnBinary(void)
{
    return new CObjectIStreamAsnBinary(eFNP_Default);
}


CObjectIStreamAsnBinary::CObjectIStreamAsnBinary(EFixNonPrint how)
    : CObjectIStream(eSerial_AsnBinary)
{
    // The default method is resolved to a concrete one here, so the string readers later get a
    // real choice from GetFixNonPrint.
    FixNonPrint(how == eFNP_Default ? x_GetFixCharsMethodDefault() : how);
    ResetThisState();
}

CObjectIStreamAsnBinary::CObjectIStreamAsnBinary(CVornIstream& in,
                                                 EFixNonPrint how)
    : CObjectIStreamAsnBinary(how)
{
    // The delegated constructor has already finished, so the tag and limit state is set up before
    // the source is opened, and the destructor runs if Open throws.
    Open(in);
}

CObjectIStreamAsnBinary::CObjectIStreamAsnBinary(CVornIstream& in,
                                                 bool deleteIn,
                                                 EFixNonPrint how)
    : CObjectIStreamAsnBinary(how)
{
    Open(in, deleteIn);
}

CObjectIStreamAsnBinary::CObjectIStreamAsnBinary(CVornIstream& in,
                                                 EVornOwnership deleteIn,
                                                 EFixNonPrint how)
    : CObjectIStreamAsnBinary(how)
{
    Open(in, deleteIn);
}

CObjectIStreamAsnBinary::CObjectIStreamAsnBinary(CByteSourceReader& reader,
                                                 EFixNonPrint how)
    : CObjectIStreamAsnBinary(how)
{
    Open(reader);
}

CObjectIStreamAsnBinary::CObjectIStreamAsnBinary(const char* buffer,
                                                 size_t size,
                                                 EFixNonPrint how)
    : CObjectIStreamAsnBinary(how)
{
    OpenFromBuffer(buffer, size);
}

CObjectIStreamAsnBinary::~CObjectIStreamAsnBinary(void)
{
}

void CObjectIStreamAsnBinary::ResetThisState(void)
{
    // Zero means that no tag is peeked and waiting, and a zero m_EndLimit that no definite end
    // position is in force.
    m_PeekedTagLength = 0;
    m_ImplicitTagPending = false;
    m_EndLimit = 0;
    m_SavedLimits.clear();
    // Sixteen levels fit without reallocation; this is no limit on depth, which kMaxNesting sets.
    m_SavedLimits.reserve(16);
}

void CObjectIStreamAsnBinary::ResetState(void)
{
    CObjectIStream::ResetState();
    // A reset from inside a nested read must keep the limits of the constructed values still open,
    // or their ends could no longer be matched.
    if (GetStackDepth() <= 1) {
        ResetThisState();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Errors

void CObjectIStreamAsnBinary::x_Fail(TFailFlags flags, const string& message)
{
    // Callers count on this not returning: the switches in x_ReadStdSigned and x_ReadStdUnsigned,
    // for one, have no break after it.
    ThrowError1(DIAG_COMPILE_INFO, flags, message);
    // ThrowError1 throws for every flag but 0, which no caller passes
    VORN_THROW(CSerialException, eFail, message);
}

string CObjectIStreamAsnBinary::TagToString(TByte byte)
{
    return asnb::TagToString(byte);
}

void CObjectIStreamAsnBinary::UnexpectedTagClassByte(TByte found, TByte expected)
{
    x_Fail(fFormatError, "unexpected tag: " + TagToString(found) +
           ", should be " + TagToString(expected));
}

void CObjectIStreamAsnBinary::UnexpectedTagValue(ETagClass tagClass,
                                                 TLongTag found,
                                                 TLongTag expected)
{
    string msg = "Unexpected tag: ";
    if (tagClass == eApplication) {
        msg += "Application ";
    } else if (tagClass == ePrivate) {
        msg += "Private ";
    }
    x_Fail(fFormatError, msg + NStr::IntToString(found) + ", expected: " +
           NStr::IntToString(expected));
}

void CObjectIStreamAsnBinary::UnexpectedSysTagByte(TByte expected)
{
    // The offending tag has only been peeked, so it can be peeked again here for the message.
    x_Fail(fFormatError, "unexpected tag: " + TagToString(PeekTagByte()) +
           ", should be: " + TagToString(expected));
}

void CObjectIStreamAsnBinary::UnexpectedShortLength(size_t found, size_t expected)
{
    x_Fail(fFormatError, "unexpected length: " + NStr::UInt8ToString(found) +
           ", should be: " + NStr::UInt8ToString(expected));
}

void CObjectIStreamAsnBinary::UnexpectedLongLength(void)
{
    x_Fail(fFormatError, "ShortLength expected");
}

void CObjectIStreamAsnBinary::UnexpectedFixedLength(void)
{
    x_Fail(fFormatError, "IndefiniteLengthByte is expected");
}

void CObjectIStreamAsnBinary::UnexpectedContinuation(void)
{
    x_Fail(fFormatError, "EndOfContentsByte expected");
}

void CObjectIStreamAsnBinary::UnexpectedByte(TByte byte)
{
    x_Fail(fFormatError, "byte " + NStr::IntToString(byte) + " expected");
}

void CObjectIStreamAsnBinary::UnexpectedMember(TLongTag tag,
                                               const CItemsInfo& items)
{
    string msg = "unexpected member: [" + NStr::IntToString(tag) +
        "], should be one of: ";
    for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
        const CMemberId& id = items.GetItemInfo(i)->GetId();
        msg += id.GetName() + "[" + NStr::IntToString(id.GetTag()) + "] ";
    }
    x_Fail(fFormatError, msg);
}


/////////////////////////////////////////////////////////////////////////////
// Tags

CObjectIStreamAsnBinary::TLongTag CObjectIStreamAsnBinary::PeekLongTag(void)
{
    // Collects a tag number kept in 7-bit groups after the first byte, highest group first; a set
    // high bit means another byte follows. Bytes 0x81 0x00 give 1 * 128 + 0 = 128.
    Int8 tag = 0;
    size_t i = 1;
    TByte byte;
    do {
        byte = PeekTagByte(i++);
        tag = tag * 128 + (byte & 0x7F);
        // Checked only when another group follows. A number of at most 0xFFFFFF can take one more
        // group and still end at 0xFFFFFF * 128 + 127 = 2147483647, which fits 31 bits.
        if ((byte & 0x80)  &&  tag > 0xFFFFFF) {
            x_Fail(fOverflow, "tag number is too big: " + NStr::Int8ToString(tag));
        }
    } while (byte & 0x80);
    // The index has moved past the last byte and started at 1, so it equals the full tag size,
    // first byte included: two number bytes leave 3.
    m_PeekedTagLength = i;
    return TLongTag(tag);
}

CObjectIStreamAsnBinary::TLongTag CObjectIStreamAsnBinary::x_PeekTag(TByte first)
{
    // With all the number bits set the number is in the following bytes; otherwise these low bits
    // are the number itself. Either way m_PeekedTagLength is left ready for the length reader.
    if ((first & eLongTagBits) != eLongTagBits) {
        m_PeekedTagLength = 1;
        return first & eLongTagBits;
    }
    return PeekLongTag();
}

CObjectIStreamAsnBinary::TByte CObjectIStreamAsnBinary::PeekAnyTagFirstByte(void)
{
    TByte first = PeekTagByte();
    if ((first & eLongTagBits) != eLongTagBits) {
        m_PeekedTagLength = 1;
        return first;
    }
    // Only the extent of a long tag is needed here, not its number, so tags too big for
    // PeekLongTag still pass, up to 1024 bytes after the first.
    size_t i = 1;
    while (PeekTagByte(i) & 0x80) {
        if (i == 1024) {
            x_Fail(fOverflow, "tag number is too big (greater than 1024)");
        }
        ++i;
    }
    // Here i is the index of the last tag byte, so the size is one more.
    m_PeekedTagLength = i + 1;
    return first;
}

string CObjectIStreamAsnBinary::PeekClassTag(void)
{
    // A class tag holds a type name in place of a number, one 7-bit character per byte, with the
    // high bit set on all but the last. Bytes 0xC1 0x42 after the first give "AB" and a tag size
    // of 3.
    TByte first = PeekTagByte();
    if ((first & eLongTagBits) != eLongTagBits) {
        x_Fail(fFormatError, "LongTag expected");
    }
    string name;
    size_t i = 1;
    TByte byte;
    do {
        if (i > 1024) {
            x_Fail(fOverflow, "tag number is too big (greater than 1024)");
        }
        byte = PeekTagByte(i++);
        name += char(byte & 0x7F);
    } while (byte & 0x80);
    m_PeekedTagLength = i;
    return name;
}

void CObjectIStreamAsnBinary::ExpectSysTagByte(TByte byte)
{
    if (PeekTagByte() != byte) {
        UnexpectedSysTagByte(byte);
    }
    // The tag stays unread; the length reader that follows skips this one byte together with the
    // length.
    m_PeekedTagLength = 1;
}

void CObjectIStreamAsnBinary::x_ExpectSysTag(TByte byte)
{
    // An implicit tag replaced the value's own, so there is nothing to compare. The flag is spent
    // here, or the next value would go unchecked too, and m_PeekedTagLength keeps the size of the
    // replacing tag.
    if (m_ImplicitTagPending) {
        m_ImplicitTagPending = false;
        return;
    }
    ExpectSysTagByte(byte);
}

void CObjectIStreamAsnBinary::x_ExpectIntegerTag(void)
{
    if (m_ImplicitTagPending) {
        m_ImplicitTagPending = false;
        return;
    }
    // The big integer tag is taken as well as the plain one, and m_SpecialCaseUsed records that it
    // was met. The number that follows is decoded the same way and has to fit the width asked for.
    if (PeekTagByte() == eBigIntegerByte) {
        m_SpecialCaseUsed = ESpecialCaseRead(3);
        m_PeekedTagLength = 1;
        return;
    }
    ExpectSysTagByte(eIntegerByte);
}

void CObjectIStreamAsnBinary::x_ExpectTag(TByte expected, TLongTag tag,
                                          bool /*checkConstructed*/)
{
    TByte first = PeekTagByte();
    // The top three bits hold the class and the constructed flag, the low five the number. For
    // byte 0xA3, 0xA0 is compared with the expected byte and 3 with the tag.
    if ((first & 0xE0) != expected) {
        UnexpectedTagClassByte(first, expected);
    }
    TLongTag found = x_PeekTag(first);
    if (found != tag) {
        UnexpectedTagValue(ETagClass(first & eTagClassMask), found, tag);
    }
}

void CObjectIStreamAsnBinary::ExpectStringTag(EStringType type)
{
    if (m_ImplicitTagPending) {
        m_ImplicitTagPending = false;
        return;
    }
    if (type == eStringTypeUTF8) {
        // The tolerated tag is a single byte too, so m_PeekedTagLength is set by hand in place of
        // ExpectSysTagByte, which would reject it.
        if (TReadAnyUtf8Param::GetDefault()  &&
            PeekTagByte() == eVisibleStringByte) {
            m_PeekedTagLength = 1;
            return;
        }
        ExpectSysTagByte(eUTF8StringByte);
        return;
    }
    int any = TReadAnyVisibleParam::GetDefault();
    // With UTF8String data refused, or with another tag in the data, the strict check decides and
    // reports a mismatch.
    if (any == 0  ||  PeekTagByte() != eUTF8StringByte) {
        ExpectSysTagByte(eVisibleStringByte);
        return;
    }
    m_PeekedTagLength = 1;
    // The counter is shared by the streams of the process and starts at 1, so a large input in the
    // old form doesn't flood the log.
    if (any == 1  &&  s_VisibleAsUtf8Warnings > 0) {
        --s_VisibleAsUtf8Warnings;
        ERR_POST_XX(803, 10, Warning <<
                    "CObjectIStreamAsnBinary: UTF8String data for VisibleString member "
                    << GetStackTraceASN() << ", ASN.1 specification may need an update");
    }
}


/////////////////////////////////////////////////////////////////////////////
// Lengths and constructed values

size_t CObjectIStreamAsnBinary::ReadLength(void)
{
    // Consumes the peeked tag and the first length byte in one step. The tag must have been
    // checked before, since m_PeekedTagLength tells where the length starts; it goes back to 0
    // because no tag is waiting any more.
    TByte byte = PeekTagByte(m_PeekedTagLength);
    m_Input.SkipChars(m_PeekedTagLength + 1);
    m_PeekedTagLength = 0;
    // Below 0x80 the byte is the length itself; otherwise it tells how many length bytes follow.
    if (byte < 0x80) {
        return byte;
    }
    return ReadLengthLong(byte);
}

size_t CObjectIStreamAsnBinary::ReadLengthLong(TByte byte)
{
    // The callers need a known number of octets. Indefinite lengths are handled by
    // ExpectIndefiniteLength, which doesn't pass that byte on to here.
    if (byte == eIndefiniteLengthByte) {
        x_Fail(fFormatError, "unexpected indefinite length");
    }
    size_t count = byte - 0x80;
    // Eight bytes are what the Uint8 below can hold without losing high bits.
    if (count > 8) {
        x_Fail(fOverflow, "length overflow");
    }
    TByte first = TByte(m_Input.GetChar());
    // A leading zero is refused, which also rules out a long-form zero length.
    if (first == 0) {
        x_Fail(fFormatError, "illegal length start");
    }
    Uint8 length = first;
    // Bytes come highest first: 0x82 0x01 0x00 means two length bytes and gives 1 * 256 + 0 = 256.
    for (size_t i = 1;  i < count;  ++i) {
        length = (length << 8) | TByte(m_Input.GetChar());
    }
    // no input is that long; keeps end limits and sizes in range
    if (length > Uint8(INT64_MAX / 2)) {
        x_Fail(fOverflow, "length overflow");
    }
    return size_t(length);
}

size_t CObjectIStreamAsnBinary::x_ReadShortLength(void)
{
    // Takes only the one-byte form, so the result is at most 127. The number readers rely on that
    // bound for their stack buffers.
    TByte byte = PeekTagByte(m_PeekedTagLength);
    if (byte & 0x80) {
        UnexpectedLongLength();
    }
    m_Input.SkipChars(m_PeekedTagLength + 1);
    m_PeekedTagLength = 0;
    return byte;
}

void CObjectIStreamAsnBinary::x_ExpectShortLength(size_t expected)
{
    size_t length = x_ReadShortLength();
    if (length != expected) {
        UnexpectedShortLength(length, expected);
    }
}

void CObjectIStreamAsnBinary::ExpectIndefiniteLength(void)
{
    // Opens a constructed value of either length form, despite the name. Tag and first length byte
    // are consumed together, as in ReadLength.
    TByte byte = PeekTagByte(m_PeekedTagLength);
    m_Input.SkipChars(m_PeekedTagLength + 1);
    m_PeekedTagLength = 0;
    // Tested before the push, so data with endless openings can't grow m_SavedLimits beyond
    // kMaxNesting entries.
    if (m_SavedLimits.size() >= kMaxNesting) {
        x_Fail(fOverflow, "nesting too deep: more than " +
               NStr::UInt8ToString(kMaxNesting) + " constructed values open");
    }
    // The enclosing limit is saved for both length forms, which lets ExpectEndOfContent restore it
    // without knowing which form was used.
    m_SavedLimits.push_back(m_EndLimit);
    if (byte == eIndefiniteLengthByte) {
        m_EndLimit = 0;
    } else {
        size_t length = byte < 0x80 ? byte : ReadLengthLong(byte);
        // The position is taken after the length bytes are consumed, so the limit is the first
        // position past the content. With content starting at 10 and length 5, the limit is 15.
        m_EndLimit = x_StreamPos() + Int8(length);
    }
}

bool CObjectIStreamAsnBinary::HaveMoreElements(void)
{
    // A definite value ends at its position, whatever byte comes next; an indefinite one ends
    // where an end-of-contents byte stands in place of a tag. Nothing is consumed.
    if (m_EndLimit != 0) {
        return x_StreamPos() < m_EndLimit;
    }
    return PeekTagByte() != eEndOfContentsByte;
}

void CObjectIStreamAsnBinary::ExpectEndOfContent(void)
{
    if (m_EndLimit != 0) {
        // The content must end exactly at the limit: stopping short leaves unread data, and going
        // past means an inner value overran its parent.
        if (x_StreamPos() != m_EndLimit) {
            UnexpectedContinuation();
        }
    } else {
        // The end mark of an indefinite value is two zero bytes, checked before they are skipped.
        // A definite value has no such mark, so nothing is consumed for it.
        if (PeekTagByte() != 0  ||  PeekTagByte(1) != 0) {
            UnexpectedContinuation();
        }
        m_Input.SkipChars(2);
    }
    if (m_SavedLimits.empty()) {
        // an end without its opening: the data closed more than it opened
        UnexpectedContinuation();
    }
    // From here the enclosing value's limit applies again. Calls must therefore come in the
    // reverse order of the openings.
    m_EndLimit = m_SavedLimits.back();
    m_SavedLimits.pop_back();
    m_PeekedTagLength = 0;
}


/////////////////////////////////////////////////////////////////////////////
// Content octets

void CObjectIStreamAsnBinary::ReadBytes(char* buffer, size_t count)
{
    if (count != 0) {
        m_Input.GetChars(buffer, count);
    }
}

void CObjectIStreamAsnBinary::ReadBytes(string& str, size_t count)
{
    if (count == 0) {
        str.erase();
        return;
    }
    x_ReadChunked(str, count);
}

void CObjectIStreamAsnBinary::x_ReadChunked(string& s, size_t length)
{
    // The string grows with the data that really arrives, so a length
    // from the input cannot make it allocate more than twice the input.
    s.erase();
    const size_t kChunk = 64 * 1024;
    while (s.size() < length) {
        size_t have = s.size();
        // The first steps are 64 KB, later ones as large as what has already arrived. A length of
        // 204800 is read in steps of 65536, 65536 and 73728.
        size_t step = std::min(length - have, std::max(kChunk, have));
        s.resize(have + step);
        m_Input.GetChars(&s[have], step);
    }
}

void CObjectIStreamAsnBinary::x_SkipBytes(size_t count)
{
    // Reads the octets without storing them, so a skipped value needs no buffer of its size.
    m_Input.GetChars(count);
}

void CObjectIStreamAsnBinary::x_FixChars(char* p, size_t n, EFixNonPrint method)
{
    if (method == eFNP_Allow) {
        return;
    }
    for (size_t i = 0;  i < n;  ++i) {
        unsigned char c = (unsigned char) p[i];
        // Only the printable range 0x20 to 0x7E passes. The byte is taken as unsigned, since a
        // signed char above 0x7F would be negative. Each character is replaced in place, so the
        // length stays the same.
        if (c < 0x20  ||  c > 0x7E) {
            p[i] = method == eFNP_Replace ? '#'
                : ReplaceVisibleChar(p[i], method, 0, string());
        }
    }
}

void CObjectIStreamAsnBinary::ReadStringValue(size_t length, string& s,
                                              EFixNonPrint fix_method)
{
    // Only a string of the same length can be equal, so others go straight to the growing read.
    // The size limit keeps the content within the stack buffer.
    if (length == s.size()  &&  length <= kSmallString) {
        // an equal value re-read leaves the string untouched
        char buf[kSmallString];
        ReadBytes(buf, length);
        // Characters are fixed before the comparison, because the old value in s may have had the
        // same replacements made.
        x_FixChars(buf, length, fix_method);
        if (memcmp(buf, s.data(), length) != 0) {
            s.assign(buf, length);
        }
    } else {
        x_ReadChunked(s, length);
        // An empty string has no first character to pass on.
        if (length) {
            x_FixChars(&s[0], length, fix_method);
        }
    }
    m_PeekedTagLength = 0;
}


/////////////////////////////////////////////////////////////////////////////
// Primitive values

bool CObjectIStreamAsnBinary::ReadBool(void)
{
    x_ExpectSysTag(eBooleanByte);
    x_ExpectShortLength(1);
    // Any nonzero octet counts as true.
    return m_Input.GetChar() != 0;
}

void CObjectIStreamAsnBinary::SkipBool(void)
{
    x_ExpectSysTag(eBooleanByte);
    x_ExpectShortLength(1);
    m_Input.GetChar();
}

char CObjectIStreamAsnBinary::ReadChar(void)
{
    x_ExpectSysTag(eGeneralStringByte);
    x_ExpectShortLength(1);
    return m_Input.GetChar();
}

void CObjectIStreamAsnBinary::SkipChar(void)
{
    ReadChar();
}

Int8 CObjectIStreamAsnBinary::x_ReadStdSigned(size_t width)
{
    size_t length = x_ReadShortLength();
    // A short length is at most 127, so the 128-byte buffer holds whatever the input announces.
    // Whether the number fits is left to DecodeSigned, which gets the width in bytes.
    Uint1 buf[0x80];
    ReadBytes(reinterpret_cast<char*>(buf), length);
    Int8 value = 0;
    switch (DecodeSigned(buf, length, width, value)) {
    case eDecodeZeroLength:
        x_Fail(fFormatError, "zero length of number");
    case eDecodeOverflow:
        x_Fail(fOverflow, "overflow error");
    default:
        break;
    }
    return value;
}

Uint8 CObjectIStreamAsnBinary::x_ReadStdUnsigned(size_t width)
{
    size_t length = x_ReadShortLength();
    // The same bound as in x_ReadStdSigned applies: at most 127 octets can be announced, and
    // DecodeUnsigned judges them against the width.
    Uint1 buf[0x80];
    ReadBytes(reinterpret_cast<char*>(buf), length);
    Uint8 value = 0;
    switch (DecodeUnsigned(buf, length, width, value)) {
    case eDecodeZeroLength:
        x_Fail(fFormatError, "zero length of number");
    case eDecodeOverflow:
        x_Fail(fOverflow, "overflow error");
    default:
        break;
    }
    return value;
}

Int4 CObjectIStreamAsnBinary::ReadInt4(void)
{
    x_ExpectIntegerTag();
    return Int4(x_ReadStdSigned(4));
}

Uint4 CObjectIStreamAsnBinary::ReadUint4(void)
{
    x_ExpectIntegerTag();
    return Uint4(x_ReadStdUnsigned(4));
}

Int8 CObjectIStreamAsnBinary::ReadInt8(void)
{
    x_ExpectIntegerTag();
    return x_ReadStdSigned(8);
}

Uint8 CObjectIStreamAsnBinary::ReadUint8(void)
{
    x_ExpectIntegerTag();
    return x_ReadStdUnsigned(8);
}

void CObjectIStreamAsnBinary::SkipSNumber(void)
{
    x_ExpectIntegerTag();
    // The octets are passed over without decoding, so a number too large for the readers can still
    // be skipped, and the long length form is accepted too.
    x_SkipBytes(ReadLength());
}

void CObjectIStreamAsnBinary::SkipUNumber(void)
{
    SkipSNumber();
}

TEnumValueType CObjectIStreamAsnBinary::ReadEnum(const CEnumeratedTypeValues& values)
{
    // An enumeration marked as integer is stored with an integer tag, not the enumerated one, so
    // the tag check depends on the type description.
    if (values.IsInteger()) {
        x_ExpectIntegerTag();
        return TEnumValueType(x_ReadStdSigned(4));
    }
    x_ExpectSysTag(eEnumeratedByte);
    TEnumValueType value = TEnumValueType(x_ReadStdSigned(4));
    values.FindName(value, false);
    return value;
}

double CObjectIStreamAsnBinary::ReadDouble(void)
{
    x_ExpectSysTag(eRealByte);
    size_t length = ReadLength();
    // Zero is stored without content octets.
    if (length == 0) {
        return 0.;
    }
    // A single octet can only be one of the special values, since a number needs an encoding octet
    // and some text after it.
    if (length == 1) {
        switch (TByte(m_Input.GetChar())) {
        case 0x40: return std::numeric_limits<double>::infinity();
        case 0x41: return -std::numeric_limits<double>::infinity();
        case 0x42: return std::numeric_limits<double>::quiet_NaN();
        case 0x43: return -0.;
        default:
            x_Fail(fFormatError, "Unrecognized REAL data");
        }
    }
    if (length > kRealMaxLength) {
        x_Fail(fFormatError, "too long REAL data: length > " +
               NStr::UInt8ToString(kRealMaxLength));
    }
    TByte encoding = TByte(m_Input.GetChar());
    // With either top bit set the content isn't decimal text, which is the one form read below.
    if (encoding & 0xC0) {
        x_Fail(fNotImplemented, "Unsupported encoding of REAL data: encoding = " +
               NStr::IntToString(encoding));
    }
    // One byte more than the longest content, for the terminator that the text conversion needs.
    char buf[kRealMaxLength + 1];
    --length;
    ReadBytes(buf, length);
    buf[length] = 0;
    char* end = 0;
    double value = NStr::StringToDoublePosix(buf, &end, NStr::fS2N_ClampFinite);
    // The conversion must have used the whole text: trailing characters, or a zero byte in the
    // middle, stop it early and are an error.
    if (end != buf + length) {
        x_Fail(fFormatError, "bad REAL data string");
    }
    return value;
}

void CObjectIStreamAsnBinary::SkipFNumber(void)
{
    x_ExpectSysTag(eRealByte);
    size_t length = ReadLength();
    if (length > kRealMaxLength) {
        x_Fail(fFormatError, "too long REAL data: length > " +
               NStr::UInt8ToString(kRealMaxLength));
    }
    x_SkipBytes(length);
}

void CObjectIStreamAsnBinary::ReadString(string& s, EStringType type)
{
    ExpectStringTag(type);
    // The fix method follows the declared type, not the tag found. UTF8String data accepted for a
    // VisibleString therefore still has its octets outside 0x20 to 0x7E handled by that method.
    ReadStringValue(ReadLength(), s,
                    type == eStringTypeVisible ? GetFixNonPrint() : eFNP_Allow);
}

void CObjectIStreamAsnBinary::ReadPackedString(string& s, CPackString& pack,
                                               EStringType type)
{
    ExpectStringTag(type);
    size_t length = ReadLength();
    EFixNonPrint fix = type == eStringTypeVisible ? GetFixNonPrint() : eFNP_Allow;
    // The first test keeps the content within the stack buffer below; the second sends strings
    // over the packer's own limit the same way. Both paths fix the characters before packing, so
    // the packer sees final values.
    if (length > kSmallString  ||  length > pack.GetLengthLimit()) {
        string value;
        ReadStringValue(length, value, fix);
        pack.Pack(s, value.data(), value.size());
        return;
    }
    char buf[kSmallString];
    ReadBytes(buf, length);
    m_PeekedTagLength = 0;
    x_FixChars(buf, length, fix);
    pack.Pack(s, buf, length);
}

void CObjectIStreamAsnBinary::SkipString(EStringType type)
{
    ExpectStringTag(type);
    // The tag rules are those of ReadString, so skipping accepts the same data as reading, but the
    // characters aren't looked at.
    x_SkipBytes(ReadLength());
}

void CObjectIStreamAsnBinary::ReadStringStore(string& s)
{
    x_ExpectSysTag(eStringStoreByte);
    ReadStringValue(ReadLength(), s, eFNP_Allow);
}

void CObjectIStreamAsnBinary::SkipStringStore(void)
{
    // always checked: the string store carries its own application tag
    m_ImplicitTagPending = false;
    ExpectSysTagByte(eStringStoreByte);
    x_SkipBytes(ReadLength());
}

char* CObjectIStreamAsnBinary::ReadCString(void)
{
    // the writer's form of a null text
    if (!m_ImplicitTagPending  &&  PeekTagByte() == eNullByte) {
        ReadNull();
        return 0;
    }
    x_ExpectSysTag(eVisibleStringByte);
    size_t length = ReadLength();
    // The text is first read into a growing string, so the malloc below happens only after the
    // announced octets have really arrived.
    string value;
    ReadBytes(value, length);
    // The block comes from malloc and belongs to the caller, who has to release it with free. A
    // null text gives a null pointer, an empty one a block holding just the terminator.
    char* s = static_cast<char*>(malloc(length + 1));
    if (!s) {
        throw std::bad_alloc();
    }
    if (length) {
        memcpy(s, value.data(), length);
    }
    s[length] = 0;
    x_FixChars(s, length, GetFixNonPrint());
    return s;
}

void CObjectIStreamAsnBinary::ReadNull(void)
{
    x_ExpectSysTag(eNullByte);
    x_ExpectShortLength(0);
}

void CObjectIStreamAsnBinary::SkipNull(void)
{
    ReadNull();
}

void CObjectIStreamAsnBinary::ReadAnyContentObject(CAnyContentObject&)
{
    x_Fail(fNotImplemented,
           "CObjectIStreamAsnBinary::ReadAnyContentObject: "
           "unable to read AnyContent object in ASN binary");
}

void CObjectIStreamAsnBinary::ReadBitString(CBitString& obj)
{
    // Cleared first, so content without octets gives an empty bit string and not the old value.
    obj = CBitString();
    if (IsCompressed()) {
        ReadCompressedBitString(obj);
        return;
    }
    x_ExpectSysTag(eBitStringByte);
    size_t length = ReadLength();
    if (length == 0) {
        return;
    }
    // The first content octet isn't data: it tells how many bits at the end of the last octet are
    // padding.
    size_t unused = TByte(m_Input.GetChar());
    --length;
    // the vector grows with the octets that arrive, not with the length
    Uint1 buf[128];
    size_t bit = 0;
    while (length > 0) {
        size_t step = std::min(length, sizeof(buf));
        ReadBytes(reinterpret_cast<char*>(buf), step);
        obj.resize(bit + step * 8);
        for (size_t k = 0;  k < step;  ++k, bit += 8) {
            Uint1 b = buf[k];
            // The highest bit of an octet comes first, so 0xA0 sets bits 0 and 2 of its group.
            // Testing b ends the loop at once for a zero octet, whose bits resize has already
            // provided.
            for (size_t j = 0;  b  &&  j < 8;  ++j) {
                if (b & (0x80 >> j)) {
                    obj.set_bit(bit + j);
                }
            }
        }
        length -= step;
    }
    // Drops the padding. With length 3 and an unused count of 4, two data octets give 16 bits and
    // 12 remain; a count as large as the whole string leaves it empty.
    obj.resize(unused >= obj.size() ? 0 : obj.size() - unused);
    m_PeekedTagLength = 0;
}

void CObjectIStreamAsnBinary::SkipBitString(void)
{
    x_ExpectSysTag(eBitStringByte);
    x_SkipBytes(ReadLength());
}

void CObjectIStreamAsnBinary::SkipByteBlock(void)
{
    x_ExpectSysTag(eOctetStringByte);
    x_SkipBytes(ReadLength());
}


/////////////////////////////////////////////////////////////////////////////
// Byte and character blocks

void CObjectIStreamAsnBinary::BeginBytes(ByteBlock& block)
{
    // Both octet strings and bit strings can fill a byte block, so the kind has to be found out
    // first, from the tag or from the type description.
    TByte byte = PeekTagByte();
    bool octets = byte == eOctetStringByte;
    bool known = octets  ||  byte == eBitStringByte;
    if (m_ImplicitTagPending) {
        m_ImplicitTagPending = false;
        // This lookup needs the two top frames as x_ChoiceSimple sets them up: a variant frame
        // that has its member id, above a choice frame that has its type.
        if (!known  &&  GetStackDepth() > 1  &&
            TopFrame().GetFrameType() == CObjectStackFrame::eFrameChoiceVariant  &&
            TopFrame().HasMemberId()) {
            // the variant's own type tells what the implicit tag hides
            const CObjectStackFrame& choiceFrame = FetchFrameFromTop(1);
            if (choiceFrame.GetFrameType() == CObjectStackFrame::eFrameChoice  &&
                choiceFrame.HasTypeInfo()) {
                const CChoiceTypeInfo* choice =
                    static_cast<const CChoiceTypeInfo*>(choiceFrame.GetTypeInfo());
                TMemberIndex index =
                    choice->GetVariants().Find(TopFrame().GetMemberId().GetName());
                if (index != kNoItemIndex) {
                    int tag = GetRealTypeInfo(
                        choice->GetVariantInfo(index)->GetTypeInfo())->GetTag();
                    // These are the universal tag numbers of the two kinds: 3 for a bit string and
                    // 4 for an octet string.
                    known = tag == 3  ||  tag == 4;
                    octets = tag == 4;
                }
            }
        }
    } else if (known) {
        // Without an implicit tag the string's own tag is still unread and one byte long. With
        // one, its size has been stored already and must not be overwritten.
        m_PeekedTagLength = 1;
    }
    if (!known) {
        x_Fail(fUnknownValue, "Unable to identify the type of byte block");
    }
    size_t length = ReadLength();
    // In a bit string the leading octet with the unused bit count isn't part of the block: a
    // length of 5 gives a block of 4 bytes.
    if (!octets  &&  length > 0) {
        m_Input.GetChar();
        --length;
    }
    block.SetLength(length);
}

size_t CObjectIStreamAsnBinary::ReadBytes(ByteBlock&, char* dst, size_t length)
{
    // The whole request is read in one go, so the returned count equals the length asked for.
    ReadBytes(dst, length);
    return length;
}

void CObjectIStreamAsnBinary::EndBytes(const ByteBlock&)
{
    m_PeekedTagLength = 0;
}

void CObjectIStreamAsnBinary::BeginChars(CharBlock& block)
{
    // the writer's form of an empty block
    if (!m_ImplicitTagPending  &&  PeekTagByte() == eNullByte) {
        ReadNull();
        block.SetLength(0);
        return;
    }
    x_ExpectSysTag(eVisibleStringByte);
    block.SetLength(ReadLength());
}

size_t CObjectIStreamAsnBinary::ReadChars(CharBlock&, char* dst, size_t length)
{
    ReadBytes(dst, length);
    return length;
}

void CObjectIStreamAsnBinary::EndChars(const CharBlock&)
{
    m_PeekedTagLength = 0;
}


/////////////////////////////////////////////////////////////////////////////
// Named types, classes, containers, choices

// True when the named type's own constructed tag was opened here.
bool CObjectIStreamAsnBinary::x_BeginNamed(TTypeInfo namedTypeInfo)
{
    if (!namedTypeInfo->HasTag()) {
        return false;
    }
    bool opened = false;
    // With an outer implicit tag pending, that tag stands in for this type's own, so none is
    // expected and nothing is opened here.
    if (!m_ImplicitTagPending) {
        x_ExpectTag(TByte(namedTypeInfo->GetTagClass() |
                          namedTypeInfo->GetTagConstructed()),
                    namedTypeInfo->GetTag());
        if (namedTypeInfo->IsTagConstructed()) {
            ExpectIndefiniteLength();
            opened = true;
        }
    }
    // Set whether or not the type's tag was read: if this tag is itself implicit, the type beneath
    // has no tag of its own in the data either.
    m_ImplicitTagPending = namedTypeInfo->IsTagImplicit();
    return opened;
}

// The end of a frame closes what its beginning opened, if anything.
void CObjectIStreamAsnBinary::x_EndFrame(void)
{
    if (!TopFrame().GetNotag()) {
        ExpectEndOfContent();
    }
}

void CObjectIStreamAsnBinary::BeginNamedType(TTypeInfo namedTypeInfo)
{
    // The mark is kept in the frame so that EndNamedType closes a level only if one was opened
    // here.
    TopFrame().SetNotag(!x_BeginNamed(namedTypeInfo));
}

void CObjectIStreamAsnBinary::EndNamedType(void)
{
    x_EndFrame();
}

void CObjectIStreamAsnBinary::ReadNamedType(TTypeInfo namedTypeInfo,
                                            TTypeInfo typeInfo,
                                            TObjectPtr object)
{
    // Kept in a local and not in the top frame, whose mark may belong to the enclosing item and is
    // needed when that item ends.
    bool opened = x_BeginNamed(namedTypeInfo);
    typeInfo->ReadData(*this, object);
    if (opened) {
        ExpectEndOfContent();
    }
}

// A class or container: its universal constructed tag, unless an implicit
// tag already stood for it.
void CObjectIStreamAsnBinary::x_BeginStructure(TTypeInfo type)
{
    bool implicit = m_ImplicitTagPending;
    // For a member with an implicit constructed tag, x_BeginItem has opened the level already and
    // its own frame will close it. Opening a second one here would need an end that the data
    // doesn't have.
    if (!implicit) {
        x_ExpectTag(TByte(type->GetTagClass() | eConstructed), type->GetTag());
        ExpectIndefiniteLength();
    }
    // Makes EndClass or EndContainer close a level only when one was opened just above.
    TopFrame().SetNotag(implicit);
    m_ImplicitTagPending = type->IsTagImplicit();
}

void CObjectIStreamAsnBinary::BeginClass(const CClassTypeInfo* classInfo)
{
    x_BeginStructure(classInfo);
}

void CObjectIStreamAsnBinary::EndClass(void)
{
    x_EndFrame();
}

void CObjectIStreamAsnBinary::BeginContainer(const CContainerTypeInfo* containerType)
{
    x_BeginStructure(containerType);
}

void CObjectIStreamAsnBinary::EndContainer(void)
{
    x_EndFrame();
}

bool CObjectIStreamAsnBinary::BeginContainerElement(TTypeInfo)
{
    return HaveMoreElements();
}

// The item (member or variant) whose value starts here, or 0 for an
// unknown one the settings let pass; `pos` is the start position of a
// sequential lookup (0: any order).
TMemberIndex CObjectIStreamAsnBinary::x_BeginItem(const CItemsInfo& items,
                                                  ETagType tagType,
                                                  TMemberIndex pos,
                                                  bool choice)
{
    for (;;) {
        // A class may simply be finished, while a choice must hold an item, so for a choice the
        // next tag is read without asking.
        if (!choice  &&  !HaveMoreElements()) {
            return kNoItemIndex;
        }
        TByte first = PeekTagByte();
        if (tagType == eAutomatic) {
            // With automatic tagging an item sits in a constructed context-specific wrapper
            // numbered by its tag, so another class or a primitive form can't be an item.
            if ((first & 0xE0) != (eContextSpecific | eConstructed)) {
                UnexpectedTagClassByte(first, eContextSpecific | eConstructed);
            }
            TLongTag tag = x_PeekTag(first);
            // The wrapper is opened before the lookup. An unknown item is then inside an open
            // level too and can be skipped and closed like a known one.
            ExpectIndefiniteLength();
            TMemberIndex index = pos ? items.Find(tag, eContextSpecific, pos)
                : items.Find(tag, eContextSpecific);
            if (index != kNoItemIndex) {
                TopFrame().SetNotag(false);
                return index;
            }
            ESerialSkipUnknown skip = choice ? UpdateSkipUnknownVariants()
                : UpdateSkipUnknownMembers();
            // Unknown items pass only with the two settings that allow skipping; with others the
            // read fails and the message lists the tags known here.
            if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
                UnexpectedMember(tag, items);
            }
            SetFailFlags(fUnknownValue);
            // For a choice the unknown value stays unread with its wrapper open, and the caller
            // has to skip and close it. For a class both are done here and the loop goes on with
            // the next member.
            if (choice) {
                return kNoItemIndex;
            }
            SkipAnyContent();
            ExpectEndOfContent();
            continue;
        }
        TLongTag tag = x_PeekTag(first);
        ETagClass tagClass = ETagClass(first & eTagClassMask);
        TMemberIndex index = pos ? items.Find(tag, tagClass, pos)
            : items.Find(tag, tagClass);
        if (index == kNoItemIndex) {
            UnexpectedMember(tag, items);
        }
        const CMemberId& id = items.GetItemInfo(index)->GetId();
        if (!id.HasTag()) {
            // The tag seen is the value's own, not one added for the item. It is given back by
            // clearing the peeked size, so the value's reader will check it itself.
            m_PeekedTagLength = 0;
            TopFrame().SetNotag();
            m_ImplicitTagPending = false;
        } else {
            bool constructed = (first & eConstructed) != 0;
            // A primitive tag can't be a wrapper: it stands for the value's own tag, its size
            // stays peeked, and the value's reader goes on with the length.
            if (constructed) {
                ExpectIndefiniteLength();
            }
            TopFrame().SetNotag(!constructed);
            m_ImplicitTagPending = id.GetTagType() == eImplicit;
        }
        return index;
    }
}

TMemberIndex CObjectIStreamAsnBinary::BeginClassMember(const CClassTypeInfo* classType)
{
    return x_BeginItem(classType->GetMembers(), classType->GetTagType(), 0, false);
}

TMemberIndex CObjectIStreamAsnBinary::BeginClassMember(const CClassTypeInfo* classType,
                                                       TMemberIndex pos)
{
    // Zero would make x_BeginItem look in any order, so a sequential read from the start is given
    // the first index instead.
    return x_BeginItem(classType->GetMembers(), classType->GetTagType(),
                       pos ? pos : kFirstItemIndex, false);
}

void CObjectIStreamAsnBinary::EndClassMember(void)
{
    x_EndFrame();
}

void CObjectIStreamAsnBinary::BeginChoice(const CChoiceTypeInfo* choiceType)
{
    const CItemsInfo& variants = choiceType->GetVariants();
    // A choice whose first variant is an attribute list is stored as a sequence of two parts: the
    // attributes, then a wrapper holding the real variant. The frame's mark tells the later steps
    // that this sequence was opened.
    if (variants.Size() != 0  &&
        variants.GetItemInfo(variants.FirstIndex())->GetId().IsAttlist()) {
        TopFrame().SetAutoSeparator();
        ExpectSysTagByte(eSequenceByte);
        ExpectIndefiniteLength();
    }
}

void CObjectIStreamAsnBinary::EndChoice(void)
{
    if (TopFrame().GetAutoSeparator()) {
        // Two levels are left once EndChoiceVariant has closed the variant itself: the wrapper of
        // the sequence's second member, then the sequence opened by BeginChoice.
        ExpectEndOfContent();
        ExpectEndOfContent();
    }
}

TMemberIndex CObjectIStreamAsnBinary::BeginChoiceVariant(const CChoiceTypeInfo* choiceType)
{
    const CItemsInfo& variants = choiceType->GetVariants();
    TMemberIndex index = x_BeginItem(variants, choiceType->GetTagType(), 0, true);
    if (index == kNoItemIndex  ||  choiceType->GetTagType() != eAutomatic  ||
        GetStackDepth() < 2) {
        return index;
    }
    const CObjectStackFrame& choiceFrame = FetchFrameFromTop(1);
    // An ordinary choice, or the attribute list of a wrapped one, needs no second step: the index
    // found is already the answer.
    if (!choiceFrame.GetAutoSeparator()  ||  index == kFirstItemIndex) {
        return index;
    }
    if (index != kFirstItemIndex + 1) {
        UnexpectedMember(variants.GetItemInfo(index)->GetId().GetTag(), variants);
    }
    // the second member of the wrapping sequence holds the real variant,
    // tagged one lower
    TMemberIndex inner = x_BeginItem(variants, eAutomatic, 0, true);
    // A variant at index 3 carries the tag that belongs to index 2 in the list, so the lookup
    // gives 2 and adding one restores 3.
    return inner == kNoItemIndex ? inner : inner + 1;
}

void CObjectIStreamAsnBinary::EndChoiceVariant(void)
{
    x_EndFrame();
}

// The variant is read in place of the base's course through BeginChoice
// and BeginChoiceVariant: an automatic tag's wrapper is opened and closed
// here, so an unknown variant let pass closes the same way.
template<class TVariant>
void CObjectIStreamAsnBinary::x_ChoiceSimple(const CChoiceTypeInfo* choiceType,
                                             TConstObjectPtr choicePtr,
                                             TVariant variant)
{
    CheckInputDepth(*this);
    size_t depth = GetStackDepth();
    InChoiceFrames(*this, depth, [&] {
        // The choice frame has to lie directly under the variant frame: BeginBytes looks one frame
        // down to find the choice type.
        PushFrame(CObjectStackFrame::eFrameChoice, choiceType, choicePtr);
        PushFrame(CObjectStackFrame::eFrameChoiceVariant);
        bool automatic = choiceType->GetTagType() == eAutomatic;
        TMemberIndex index = automatic
            ? x_BeginItem(choiceType->GetVariants(), eAutomatic, 0, true)
            : BeginChoiceVariant(choiceType);
        if (index == kNoItemIndex) {
            SkipAnyContent();
        } else {
            const CVariantInfo* v = choiceType->GetVariantInfo(index);
            // The id must be in the frame before the value is read, because BeginBytes uses its
            // name to find the variant's type behind an implicit tag.
            SetTopMemberId(v->GetId());
            variant(v);
        }
        if (automatic) {
            // Closed directly and not through the frame's mark, since x_BeginItem sets that mark
            // only for a variant it knows.
            ExpectEndOfContent();
        } else {
            EndChoiceVariant();
        }
        PopFrame();
        PopFrame();
    });
}

void CObjectIStreamAsnBinary::ReadChoiceSimple(const CChoiceTypeInfo* choiceType,
                                               TObjectPtr choicePtr)
{
    x_ChoiceSimple(choiceType, choicePtr,
                   [&](const CVariantInfo* v) { v->ReadVariant(*this, choicePtr); });
}

void CObjectIStreamAsnBinary::SkipChoiceSimple(const CChoiceTypeInfo* choiceType)
{
    // No object is filled, so the frame gets a null pointer and the variant is passed over by its
    // own skip function.
    x_ChoiceSimple(choiceType, 0,
                   [&](const CVariantInfo* v) { v->SkipVariant(*this); });
}


/////////////////////////////////////////////////////////////////////////////
// Pointers

CObjectIStream::EPointerType CObjectIStreamAsnBinary::ReadPointerType(void)
{
    // Only the null form is consumed here. The other tags are left in place for ReadObjectPointer,
    // ReadOtherPointer or the object's own reader, which check them again.
    switch (PeekTagByte()) {
    case eNullByte:
        ExpectSysTagByte(eNullByte);
        x_ExpectShortLength(0);
        return eNullPointer;
    case eObjectReferenceByte:
        return eObjectPointer;
    case eClassTagByte:
        return eOtherPointer;
    default:
        return eThisPointer;
    }
}

TObjectIndex CObjectIStreamAsnBinary::ReadObjectPointer(void)
{
    ExpectSysTagByte(eObjectReferenceByte);
    Int8 index = x_ReadStdSigned(8);
    // The index is decoded as a signed number, so a negative one in the data can be told apart and
    // refused before the conversion.
    if (index < 0) {
        x_Fail(fFormatError, "invalid object index");
    }
    return TObjectIndex(index);
}

string CObjectIStreamAsnBinary::ReadOtherPointer(void)
{
    string name = PeekClassTag();
    // Skips the class tag that PeekClassTag measured and opens the object inside it;
    // ReadOtherPointerEnd closes that level.
    ExpectIndefiniteLength();
    return name;
}

void CObjectIStreamAsnBinary::ReadOtherPointerEnd(void)
{
    ExpectEndOfContent();
}


/////////////////////////////////////////////////////////////////////////////
// Skipping any content and guessing the type

void CObjectIStreamAsnBinary::x_SkipLengthAndContent(void)
{
    x_SkipBytes(ReadLength());
    m_PeekedTagLength = 0;
}

void CObjectIStreamAsnBinary::SkipAnyContent(void)
{
    size_t depth = 0;
    for (;;) {
        // Closes the levels that end here, several in a row if need be. The value is complete when
        // the outermost opened level closes.
        while (depth > 0  &&  !HaveMoreElements()) {
            ExpectEndOfContent();
            if (--depth == 0) {
                return;
            }
        }
        TByte first = PeekAnyTagFirstByte();
        // Only an indefinite value has to be walked through, as its end shows up nowhere else. One
        // of known length, constructed or not, is passed over as a block. For 0x30 0x80 0x02 0x01
        // 0x05 0x00 0x00 the depth goes to 1, the integer is skipped, and the two zeros end it.
        if ((first & eConstructed)  &&
            PeekTagByte(m_PeekedTagLength) == eIndefiniteLengthByte) {
            ExpectIndefiniteLength();
            ++depth;
            continue;
        }
        x_SkipLengthAndContent();
        if (depth == 0) {
            return;
        }
    }
}

void CObjectIStreamAsnBinary::SkipAnyContentObject(void)
{
    SkipAnyContent();
}

void CObjectIStreamAsnBinary::SkipAnyContentVariant(void)
{
    SkipAnyContent();
    // Closes the wrapper that was opened around the variant before its content was skipped.
    ExpectEndOfContent();
}

bool CObjectIStreamAsnBinary::SkipRealValue(void)
{
    // an explicit stack: nesting in the data must not deepen the call stack
    size_t depth = 0;
    for (;;) {
        if (PeekTagByte() == 0  &&  PeekTagByte(1) == 0) {
            if (depth == 0) {
                return false;
            }
            ExpectEndOfContent();
            if (--depth == 0) {
                return true;
            }
            continue;
        }
        TByte first = PeekAnyTagFirstByte();
        if (first & eConstructed) {
            ExpectIndefiniteLength();
            ++depth;
            continue;
        }
        x_SkipLengthAndContent();
        if (depth == 0) {
            return true;
        }
    }
}

void CObjectIStreamAsnBinary::GetTagPattern(std::vector<int>& pattern,
                                            size_t max_length)
{
    pattern.clear();
    TByte first = PeekAnyTagFirstByte();
    // The pattern is a run of triples: nesting level, number of the wrapping context tag or 0, and
    // number of the value's own tag or 0. For 0x30 0x80 0xA0 0x80 0x02 it starts 0, 0, 16 and goes
    // on 2, 0, 2.
    pattern.push_back(0);
    pattern.push_back(0);
    pattern.push_back((first & 0x80) ? 0 : (first & 0x1F));
    int wrapper = (first & 0x80) ? first : -1;
    // Only data that starts with an indefinite constructed value gives a pattern; an empty one
    // makes GuessDataType match nothing.
    if (!(first & eConstructed)  ||
        PeekTagByte(m_PeekedTagLength) != eIndefiniteLengthByte) {
        pattern.clear();
        return;
    }
    ExpectIndefiniteLength();
    int level = 1;
    for (;;) {
        while (!HaveMoreElements()) {
            ExpectEndOfContent();
            if (--level == 0) {
                return;
            }
        }
        TByte b = PeekAnyTagFirstByte();
        bool appended = false;
        // The wrapper seen just before is written together with what it holds. If that is again a
        // wrapper, its own number appears as 0 here and is carried on to the next triple.
        if (wrapper >= 0) {
            pattern.push_back(level);
            pattern.push_back(wrapper & 0x1F);
            pattern.push_back((b & 0x80) ? 0 : (b & 0x1F));
            appended = true;
            wrapper = (b & 0x80) ? b : -1;
        } else if (b & 0x80) {
            wrapper = b;
        } else {
            pattern.push_back(level);
            pattern.push_back(0);
            pattern.push_back(b & 0x1F);
            appended = true;
        }
        if (appended  &&  pattern.size() >= max_length) {
            return;
        }
        if ((b & eConstructed)  &&
            PeekTagByte(m_PeekedTagLength) == eIndefiniteLengthByte) {
            ExpectIndefiniteLength();
            ++level;
        } else {
            x_SkipLengthAndContent();
        }
    }
}

CObjectIStream::TTypeInfoSet
CObjectIStreamAsnBinary::GuessDataType(const TTypeInfoSet& known_types,
                                       size_t max_length, size_t max_bytes)
{
    TTypeInfoSet matching;
    std::vector<int> pattern;
    // The lock keeps the bytes examined here in the buffer, so that ResetBufferLock can take the
    // input back to the start position afterwards.
    size_t start = m_Input.SetBufferLock(max_bytes);
    try {
        // The caller counts in pattern elements, each of three numbers, hence the factor.
        GetTagPattern(pattern, max_length * 3);
    } catch (CIOException& e) {
        // Running over max_bytes only ends the sample: the triples gathered until then are
        // complete and are still matched. Other errors go on to the caller once the input position
        // is back at the start.
        if (e.GetErrCode() != CIOException::eOverflow) {
            m_Input.ResetBufferLock(start);
            m_PeekedTagLength = 0;
            throw;
        }
    } catch (...) {
        m_Input.ResetBufferLock(start);
        m_PeekedTagLength = 0;
        throw;
    }
    m_Input.ResetBufferLock(start);
    m_PeekedTagLength = 0;
    if (!pattern.empty()) {
        // Several known types can fit the same pattern, so the whole set is returned and the
        // choice among them is left to the caller.
        for (TTypeInfo type : known_types) {
            if (s_MatchesPattern(type, pattern)) {
                matching.insert(type);
            }
        }
    }
    return matching;
}

} // namespace vorn
