/*
 * Writes typed objects as JSON text, wrapped in a JSONP call when a function name is set. The
 * Begin and End methods put out brackets, keys and commas, and the scalar, string and byte writers
 * fill in the values between them. They cooperate through three fields: m_BlockStart (the next
 * element needs no comma), m_ExpectValue (a key or element start is out and its value is due) and
 * m_SkippedMemberId (the name of a member whose key was held back). A document runs from
 * WriteFileHeader to EndOfWrite, and Begin and End calls must pair up so that the flags and the
 * indent fit the outer level again.
 */
#include <serial/objostrjson.hpp>
#include "utf8_text.hpp"
#include <serial/objistr.hpp>
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/memberid.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/serialobject.hpp>
#include <corelib/vornstre.hpp>
#include <cstring>
#include "json_shared.hpp"
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {


const char kHexDigits[] = "0123456789ABCDEF";

} // namespace

CObjectOStream* CObjectOStream::OpenObjectOStreamJson(CVornOstream& out,
                                                      EVornOwnership own)
{
    return new CObjectOStreamJson(out, own);
}

CObjectOStreamJson::CObjectOStreamJson(CVornOstream& out, bool deleteOut)
    : CObjectOStream(eSerial_Json, out, deleteOut ? eTakeOwnership : eNoOwnership)
{
    x_Init();
}

CObjectOStreamJson::CObjectOStreamJson(CVornOstream& out, EVornOwnership own)
    : CObjectOStream(eSerial_Json, out, own)
{
    x_Init();
}

void CObjectOStreamJson::x_Init(void)
{
    // Between documents no brace is open and no value is due; EndOfWrite brings the three flags
    // that matter for this back to the same state.
    m_FileHeader = false;
    m_BlockStart = false;
    m_ExpectValue = false;
    m_AnyContentComma = false;
    m_StringEncoding = eEnc_Utf8;
    m_BinaryFormat = eBinaryDefault;
    m_WrapAt = 0;
    // the comma after the last array item of binary data is taken back
    m_Output.SetBackLimit(1);
    // named values have no JSON form of their own, and a reader of the
    // text cannot know the declared defaults
    WriteNamedIntegersByValue(true);
    SetWriteDefaults(true);
}

CObjectOStreamJson::~CObjectOStreamJson(void)
{
}

// With functionName "cb" the document comes out as cb( ... ); where WriteFileHeader writes the
// first part and EndOfWrite the second. Call it before the header is written, or the closing part
// would appear without its opening.
void CObjectOStreamJson::SetJsonpMode(const string& functionName)
{
    m_JsonpPrefix = functionName + "(";
    m_JsonpSuffix = ");";
}

// Either pointer may be null when the caller wants just the other part.
void CObjectOStreamJson::GetJsonpPadding(string* prefix, string* suffix) const
{
    if (prefix) {
        *prefix = m_JsonpPrefix;
    }
    if (suffix) {
        *suffix = m_JsonpSuffix;
    }
}

string CObjectOStreamJson::GetPosition(void) const
{
    return "line " + NStr::UInt8ToString(Uint8(m_Output.GetLine()));
}

void CObjectOStreamJson::x_NotImplemented(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented, "Not Implemented");
    throw;   // not reached: the flag is not zero
}


/////////////////////////////////////////////////////////////////////////////
// Document

void CObjectOStreamJson::WriteFileHeader(TTypeInfo type)
{
    if ( !m_JsonpPrefix.empty()  ||  !m_JsonpSuffix.empty() ) {
        m_Output.PutString(m_JsonpPrefix);
    }
    // A type with this data spec brings its own top-level value, so no outer object is opened.
    // m_FileHeader stays false, which tells EndOfWrite that there is no brace to close.
    if (type->GetDataSpec() == kJsonSchemaSpec) {
        return;
    }
    // Other documents are an object keyed by the type's name: a type named Person gives {"Person":
    // ...}. WriteKey leaves m_ExpectValue set, so the value's own opening brace follows the colon
    // directly.
    m_FileHeader = true;
    StartBlock();
    if ( !type->GetName().empty() ) {
        m_Output.PutEol();
        WriteKey(type->GetName());
    }
}

void CObjectOStreamJson::EndOfWrite(void)
{
    // With no outer brace to close, the flags are reset by hand to what EndBlock would leave, so
    // that nothing of this document's state reaches the next one.
    if (m_FileHeader) {
        EndBlock();
        m_FileHeader = false;
    } else {
        m_BlockStart = false;
        m_ExpectValue = false;
    }
    if ( !m_JsonpPrefix.empty()  ||  !m_JsonpSuffix.empty() ) {
        m_Output.PutString(m_JsonpSuffix);
    }
    m_Output.PutEol();
    CObjectOStream::EndOfWrite();
}

// Nothing is added between documents beyond the line end that EndOfWrite puts out.
void CObjectOStreamJson::WriteSeparator(void)
{
}


/////////////////////////////////////////////////////////////////////////////
// Punctuation and keys

void CObjectOStreamJson::StartBlock(void)
{
    // This has to come before the brace: if the member's key was held back, BeginValue writes the
    // "#" key here, and the brace must follow that key.
    BeginValue();
    m_Output.PutChar('{');
    m_Output.IncIndentLevel(2);
    m_BlockStart = true;
    m_ExpectValue = false;
}

void CObjectOStreamJson::EndBlock(void)
{
    m_Output.DecIndentLevel(2);
    m_Output.PutEol();
    m_Output.PutChar('}');
    // The enclosing level now holds at least this object, so its next element needs a comma.
    m_BlockStart = false;
    m_ExpectValue = false;
}

void CObjectOStreamJson::BeginArray(void)
{
    BeginValue();
    m_Output.PutChar('[');
    m_Output.IncIndentLevel(2);
    m_BlockStart = true;
    m_ExpectValue = false;
}

void CObjectOStreamJson::EndArray(void)
{
    m_Output.DecIndentLevel(2);
    m_Output.PutEol();
    m_Output.PutChar(']');
    m_BlockStart = false;
    m_ExpectValue = false;
}

// Starts an item at the current level. For two items after an opening bracket, the first call just
// clears m_BlockStart and the second puts a comma, so a comma is written when an item begins, not
// when one ends.
void CObjectOStreamJson::NextElement(void)
{
    if (m_BlockStart) {
        m_BlockStart = false;
    } else {
        m_Output.PutChar(',');
    }
    m_Output.PutEol();
    m_ExpectValue = true;
}

void CObjectOStreamJson::NameSeparator(void)
{
    m_Output.PutChar(':');
    if (m_Output.GetUseIndentation()) {
        m_Output.PutChar(' ');
    }
    m_ExpectValue = true;
}

// Hyphens turn into underscores, so "gene-id" is written as "gene_id". Member names, type names
// and attribute names all pass through here and get the same treatment.
void CObjectOStreamJson::WriteKey(const string& key)
{
    string name = key;
    NStr::ReplaceInPlace(name, "-", "_");
    x_WriteString(name);
    NameSeparator();
}

void CObjectOStreamJson::WriteMemberId(const CMemberId& id)
{
    WriteKey(id.GetName());
    // A real key makes a held-back name obsolete. When a Notag member is a class, its own members
    // write their keys into the outer object, and a later value must not pick up the "#" key.
    m_SkippedMemberId.clear();
}

// Gives a key to a value that arrived without one: a string in a Notag member called text is
// written as "#text": "...". The name is cleared afterwards so that one value uses it, not the
// following ones too.
void CObjectOStreamJson::WriteSkippedMember(void)
{
    string name = "#" + m_SkippedMemberId;
    NextElement();
    WriteKey(name);
    m_SkippedMemberId.clear();
}

// Value writers call this before their first character. If a key or an element start is already
// out, m_ExpectValue is set and nothing happens; otherwise a held-back name is turned into a key.
void CObjectOStreamJson::BeginValue(void)
{
    if ( !m_ExpectValue  &&  !m_SkippedMemberId.empty() ) {
        WriteSkippedMember();
    }
}

// The text goes out without quotes or escapes, so it must already be a complete JSON token such as
// 12, true or null.
void CObjectOStreamJson::WriteKeywordValue(const string& value)
{
    BeginValue();
    m_Output.PutString(value);
    m_ExpectValue = false;
}

void CObjectOStreamJson::WriteValue(const string& value, EStringType type)
{
    BeginValue();
    x_WriteString(value, type);
    m_ExpectValue = false;
}


/////////////////////////////////////////////////////////////////////////////
// Strings

void CObjectOStreamJson::x_WriteString(const string& value, EStringType type)
{
    m_Output.PutChar('"');
    // a string ends at its first NUL
    const char* end = value.c_str() + strlen(value.c_str());
    // x_WriteEncodedChar moves src itself, by one byte or by a whole UTF-8 sequence, which is why
    // the loop header has no step of its own.
    for (const char* src = value.c_str();  src < end;  ) {
        x_WriteEncodedChar(src, end, type);
    }
    m_Output.PutChar('"');
}

void CObjectOStreamJson::x_WriteEncodedChar(const char*& src, const char* end,
                                            EStringType type)
{
    const char c = *src;
    if ((unsigned char) c < 0x80) {
        ++src;
        x_WriteEscapedChar(c, type == eStringTypeUTF8 ? eEnc_Utf8 : m_StringEncoding);
        return;
    }
    CStringUTF8 utf8;
    // In a single-byte encoding one byte is one symbol, and it is written as UTF-8: the Latin-1
    // byte E9 becomes the two bytes C3 A9. This branch depends on the order of the EEncoding
    // values, with the single-byte sets above eEnc_Ascii.
    if (type != eStringTypeUTF8  &&  m_StringEncoding > eEnc_Ascii) {
        CUtf8::x_AppendChar(utf8, CUtf8::CharToSymbol(c, m_StringEncoding));
    } else {
        // Text said to be UTF-8 or ASCII is UTF-8 when it is anything: it is
        // written once, what is not UTF-8 replaced.
        CUtf8::x_AppendChar(utf8, DecodeUtf8Symbol(src, end));
    }
    // Steps past the byte just converted, or past the one at which DecodeUtf8Symbol left src.
    ++src;
    m_Output.PutString(utf8);
}

void CObjectOStreamJson::x_WriteEscapedChar(char c, EEncoding encoding)
{
    unsigned char u = (unsigned char) c;
    if (c == '"'  ||  c == '\\') {
        m_Output.PutChar('\\');
        m_Output.PutChar(c);
    } else if (u < 0x20  ||  (u >= 0x80  &&  encoding != eEnc_Utf8)) {
        m_Output.PutString("\\u00");
        m_Output.PutChar(kHexDigits[u >> 4]);
        m_Output.PutChar(kHexDigits[u & 15]);
    } else {
        m_Output.PutChar(c);
    }
}

void CObjectOStreamJson::WriteString(const string& s, EStringType type)
{
    WriteValue(s, type);
}

void CObjectOStreamJson::CopyString(CObjectIStream& in, EStringType type)
{
    string s;
    in.ReadString(s, type);
    WriteString(s, type);
}

void CObjectOStreamJson::WriteStringStore(const string& s)
{
    WriteValue(s);
}

void CObjectOStreamJson::CopyStringStore(CObjectIStream& in)
{
    string s;
    in.ReadStringStore(s);
    WriteStringStore(s);
}

void CObjectOStreamJson::WriteCString(const char* s)
{
    // A null pointer gives the bare word null, while an empty string gives a pair of quotes.
    if ( !s ) {
        WriteKeywordValue("null");
        return;
    }
    WriteValue(s);
}

void CObjectOStreamJson::WriteChar(char data)
{
    // A NUL character comes out as an empty string, because x_WriteString ends the text at the
    // first NUL.
    WriteValue(string(1, data));
}


/////////////////////////////////////////////////////////////////////////////
// Scalars

void CObjectOStreamJson::WriteBool(bool data)
{
    WriteKeywordValue(data ? "true" : "false");
}

void CObjectOStreamJson::WriteInt4(Int4 data)
{
    WriteKeywordValue(NStr::IntToString(data));
}

void CObjectOStreamJson::WriteUint4(Uint4 data)
{
    WriteKeywordValue(NStr::UIntToString(data));
}

void CObjectOStreamJson::WriteInt8(Int8 data)
{
    WriteKeywordValue(NStr::Int8ToString(data));
}

void CObjectOStreamJson::WriteUint8(Uint8 data)
{
    WriteKeywordValue(NStr::UInt8ToString(data));
}

void CObjectOStreamJson::WriteFloat(float data)
{
    WriteDouble2(data, 6);
}

void CObjectOStreamJson::WriteDouble(double data)
{
    WriteDouble2(data, 15);
}

// JSON has no literal for NaN or infinity, so both are refused before any part of the number is
// written. digits is the precision to ask for: 6 from WriteFloat, 15 from WriteDouble.
void CObjectOStreamJson::WriteDouble2(double data, unsigned int digits)
{
    if (std::isnan(data)) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "invalid double: not a number");
    }
    if (std::fabs(data) > DBL_MAX) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "invalid double: infinite");
    }
    // Both ways ask for the Posix form, since a decimal comma taken from the locale would split
    // the number into two JSON items.
    if (m_FastWriteDouble) {
        char buffer[64];
        size_t length = NStr::DoubleToStringPosix(data, digits, buffer, sizeof(buffer));
        WriteKeywordValue(string(buffer, length));
    } else {
        string text;
        NStr::DoubleToString(text, data, int(digits), NStr::fN2S_Posix);
        WriteKeywordValue(text);
    }
}

void CObjectOStreamJson::WriteNull(void)
{
    // Once a key or an element start is out, something has to follow it, so null is written.
    if (m_ExpectValue) {
        WriteKeywordValue("null");
    } else {
        // a NULL under a Notag member has nothing to show for itself
        m_SkippedMemberId.clear();
    }
}

void CObjectOStreamJson::WriteNullPointer(void)
{
    CObjectStackFrame::EFrameType frame = TopFrame().GetFrameType();
    // Decides whether null has a place to stand. For a Notag member no value is due yet, but the
    // frame test still passes and BeginValue supplies the key, giving "#name": null. In other
    // frames with nothing due, nothing is written.
    if (m_ExpectValue  ||  frame == CObjectStackFrame::eFrameArrayElement  ||
        frame == CObjectStackFrame::eFrameClassMember  ||
        frame == CObjectStackFrame::eFrameChoiceVariant) {
        WriteKeywordValue("null");
    }
}

void CObjectOStreamJson::WriteEnum(const CEnumeratedTypeValues& values,
                                   TEnumValueType value)
{
    // Integer types with named values: with m_NamedIntegersByValue set, as x_Init does, the lookup
    // is skipped and the bare number is written. Otherwise the quoted name is used, and the number
    // serves values for which no name was found.
    if (values.IsInteger()) {
        string name;
        if ( !m_NamedIntegersByValue ) {
            name = values.FindName(value, true);
        }
        if (name.empty()) {
            WriteKeywordValue(NStr::IntToString(value));
        } else {
            WriteValue(name);
        }
        return;
    }
    WriteValue(values.FindNameEx(value, false));
}

void CObjectOStreamJson::CopyEnum(const CEnumeratedTypeValues& values,
                                  CObjectIStream& in)
{
    TEnumValueType value = in.ReadEnum(values);
    WriteEnum(values, value);
}

void CObjectOStreamJson::WriteAnyContentObject(const CAnyContentObject& obj)
{
    string name = obj.GetName();
    const CMemberId* holder = JsonHoldingMember(*this);
    // An object without a name of its own takes that of the member holding it; if that fails too,
    // there is no key to write it under and an error is raised.
    if (name.empty()  &&  holder) {
        name = holder->GetName();
    }
    if (name.empty()) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "AnyContent object must have name");
    }
    WriteKey(name);
    // Without attributes the value is a plain string, as in "a": "t". With an attribute x of value
    // 1 it is an object instead: "a": {"x": "1", "#a": "t"}.
    if (obj.GetAttributes().empty()) {
        WriteValue(obj.GetValue(), eStringTypeUTF8);
        return;
    }
    StartBlock();
    for (const CSerialAttribInfoItem& attr : obj.GetAttributes()) {
        NextElement();
        WriteKey(attr.GetName());
        WriteValue(attr.GetValue(), eStringTypeUTF8);
    }
    // the text follows the attributes under the key "#" and the name
    m_SkippedMemberId = name;
    WriteValue(obj.GetValue(), eStringTypeUTF8);
    EndBlock();
}

void CObjectOStreamJson::CopyAnyContentObject(CObjectIStream& in)
{
    CAnyContentObject obj;
    in.ReadAnyContentObject(obj);
    WriteAnyContentObject(obj);
}

void CObjectOStreamJson::WriteBitString(const CBitString& obj)
{
    if (IsCompressed()) {
        // the compressed form is the bit-vector library's own serialization,
        // which the system does not have: fail rather than write a form no
        // reader would take
        x_NotImplemented();
    }
    BeginValue();
    m_Output.PutChar('"');
    // Bits go out in index order and are closed with a B inside the quotes, so the three bits 1,
    // 0, 1 give "101B".
    size_t size = obj.size();
    for (size_t i = 0;  i < size;  ++i) {
        m_Output.PutChar(obj.get_bit(i) ? '1' : '0');
    }
    m_Output.PutString("B\"");
    m_ExpectValue = false;
}

void CObjectOStreamJson::CopyBitString(CObjectIStream&)
{
    x_NotImplemented();
}


/////////////////////////////////////////////////////////////////////////////
// Classes, choices and containers

void CObjectOStreamJson::WriteClassMember(const CMemberId& memberId,
                                          TTypeInfo memberType,
                                          TConstObjectPtr memberPtr)
{
    CObjectOStream::WriteClassMember(memberId, memberType, memberPtr);
}

bool CObjectOStreamJson::WriteClassMember(const CMemberId& memberId,
                                          const CDelayBuffer& buffer)
{
    if ( !CObjectOStream::WriteClassMember(memberId, buffer) ) {
        return false;
    }
    // the saved bytes were the member's value
    m_ExpectValue = false;
    return true;
}

void CObjectOStreamJson::WriteClassMemberSpecialCase(const CMemberId& memberId,
                                                     TTypeInfo, TConstObjectPtr,
                                                     ESpecialCaseWrite how)
{
    // A nil member is shown as its key with null. In any other special case the member is left out
    // altogether, key included.
    if (how != eSpecialCase_Nil) {
        return;
    }
    PushFrame(CObjectStackFrame::eFrameClassMember);
    SetTopMemberId(memberId);
    try {
        BeginClassMember(memberId);
        WriteKeywordValue("null");
        EndClassMember();
    } catch (...) {
        x_OnException(DIAG_COMPILE_INFO);
    }
    PopFrame();
}

void CObjectOStreamJson::BeginNamedType(TTypeInfo)
{
}

void CObjectOStreamJson::EndNamedType(void)
{
}

void CObjectOStreamJson::BeginClass(const CClassTypeInfo*)
{
    // The frame just below the class's own belongs to whatever holds it. If that frame is marked
    // Notag, the braces are dropped and the members join the enclosing object. EndClass makes the
    // same test, so the mark must not change in between.
    if (GetStackDepth() > 2  &&  FetchFrameFromTop(1).GetNotag()) {
        return;
    }
    StartBlock();
}

void CObjectOStreamJson::EndClass(void)
{
    if (GetStackDepth() > 2  &&  FetchFrameFromTop(1).GetNotag()) {
        return;
    }
    EndBlock();
}

void CObjectOStreamJson::BeginChoice(const CChoiceTypeInfo*)
{
    // BeginClass ignores its argument, so the choice needs no class type to pass; a choice follows
    // the same brace rule as a class.
    BeginClass(0);
}

void CObjectOStreamJson::EndChoice(void)
{
    EndClass();
}

void CObjectOStreamJson::BeginClassMember(const CMemberId& id)
{
    // A value is already due at this point, so a key or element start has been written for it; a
    // second key here would break the JSON.
    if (m_ExpectValue) {
        return;
    }
    bool notag = id.HasNotag()  ||  id.IsAttlist();
    if (notag) {
        // BeginClass and EndClass read this mark to leave out their braces; EndClassMember clears
        // it.
        TopFrame().SetNotag();
    }
    if (id.HasAnyContent()) {
        // the value writes its own key, but the comma before it is the
        // member's, with or without Notag
        m_AnyContentComma = !m_BlockStart;
        if (m_BlockStart) {
            m_BlockStart = false;
        } else {
            m_Output.PutChar(',');
        }
        return;
    }
    if (notag) {
        // The key is held back until the kind of value is known: a class puts its own keys here,
        // while a plain value gets the "#" key from BeginValue.
        m_SkippedMemberId = id.GetName();
        return;
    }
    NextElement();
    WriteMemberId(id);
}

void CObjectOStreamJson::EndClassMember(void)
{
    TopFrame().SetNotag(false);
    m_AnyContentComma = false;
}

void CObjectOStreamJson::BeginChoiceVariant(const CChoiceTypeInfo*, const CMemberId& id)
{
    if (id.HasNotag()  ||  id.IsAttlist()) {
        m_SkippedMemberId = id.GetName();
        TopFrame().SetNotag();
        return;
    }
    NextElement();
    WriteMemberId(id);
}

void CObjectOStreamJson::EndChoiceVariant(void)
{
    TopFrame().SetNotag(false);
}

void CObjectOStreamJson::BeginContainer(const CContainerTypeInfo* containerType)
{
    if (JsonHasAnyContentElements(containerType)) {
        // any-content elements become keys of the enclosing object
        TopFrame().SetNotag();
        // The member has already written its comma, so the first element must not add another;
        // from the second on, NextElement supplies them.
        m_BlockStart = true;
        m_ExpectValue = false;
        return;
    }
    BeginArray();
}

void CObjectOStreamJson::EndContainer(void)
{
    if (TopFrame().GetNotag()) {
        TopFrame().SetNotag(false);
        // m_BlockStart still set means that no element came. After "a": 1 the member's comma is
        // taken back and the flag cleared, so the next member writes its own. If the member came
        // first in the object, there was no comma and the flag stays set.
        if (m_BlockStart) {
            // no element: the member's comma would be left dangling
            if (m_AnyContentComma) {
                m_Output.BackChar(',');
            }
            m_BlockStart = !m_AnyContentComma;
        }
        m_AnyContentComma = false;
    } else {
        EndArray();
    }
}

void CObjectOStreamJson::BeginContainerElement(TTypeInfo)
{
    NextElement();
}

void CObjectOStreamJson::EndContainerElement(void)
{
}


/////////////////////////////////////////////////////////////////////////////
// Octet strings

void CObjectOStreamJson::BeginBytes(const ByteBlock&)
{
    BeginValue();
    // The array forms may be broken into lines, from a length of 78 on. A quoted string cannot
    // hold a raw line break, so for the other forms 0 turns wrapping off.
    if (m_BinaryFormat == eBinaryBoolArray  ||  m_BinaryFormat == eBinaryBitArray  ||
        m_BinaryFormat == eBinaryByteArray) {
        m_Output.PutChar('[');
        m_WrapAt = 78;
    } else {
        m_Output.PutChar('"');
        m_WrapAt = 0;
    }
}

void CObjectOStreamJson::WriteBytes(const ByteBlock&, const char* bytes, size_t length)
{
    if (m_BinaryFormat == eBinaryDefault) {
        if (IsCompressed()) {
            x_WriteBase64Bytes(bytes, length);
        } else {
            x_WriteHexBytes(bytes, length);
        }
        return;
    }
    x_WriteCustomBytes(bytes, length);
}

void CObjectOStreamJson::x_WriteHexBytes(const char* bytes, size_t length)
{
    for (size_t i = 0;  i < length;  ++i) {
        unsigned char c = (unsigned char) bytes[i];
        m_Output.PutChar(kHexDigits[c >> 4]);
        m_Output.PutChar(kHexDigits[c & 15]);
    }
}

void CObjectOStreamJson::x_WriteBase64Bytes(const char* bytes, size_t length)
{
    const size_t kChunk = 57;   // 76 characters of base64
    char encoded[80];
    size_t lineLength = 0;
    for (size_t done = 0;  done < length;  ) {
        // 57 is a multiple of 3, so padding can arise in the last piece of a call but not between
        // pieces, and the 76 characters fit into encoded.
        size_t piece = std::min(kChunk, length - done);
        size_t read = 0;
        size_t written = 0;
        BASE64_Encode(bytes + done, piece, &read, encoded, sizeof(encoded),
                      &written, &lineLength);
        m_Output.PutString(encoded, written);
        done += read;
        // If the encoder took nothing, done would stand still and the loop would not end.
        if (read == 0) {
            break;
        }
    }
}

void CObjectOStreamJson::x_WriteCustomBytes(const char* bytes, size_t length)
{
    // The string forms are finished inside the switch; the three array forms leave it for the item
    // loop below. Bits run from the highest down, so the byte A0 gives 10100000.
    switch (m_BinaryFormat) {
    case eBinaryBase64String:
        x_WriteBase64Bytes(bytes, length);
        return;
    case eBinaryHexString:
    case eBinaryDefault:
        x_WriteHexBytes(bytes, length);
        return;
    case eBinaryBitString:
    case eBinaryBitStringB:
        for (size_t i = 0;  i < length;  ++i) {
            unsigned char c = (unsigned char) bytes[i];
            for (int bit = 7;  bit >= 0;  --bit) {
                m_Output.PutChar((c >> bit) & 1 ? '1' : '0');
            }
        }
        return;
    default:
        break;
    }
    if (length == 0) {
        return;
    }
    bool eol = m_Output.GetUseEol();
    if (m_WrapAt != 0  &&  eol) {
        m_Output.PutEol(false);
    }
    // Each item is followed by its comma, and EndBytes takes the last one back. The length is
    // tested before the item is written, so a line can run past m_WrapAt by one item.
    auto item = [&](const string& text) {
        if (m_WrapAt != 0  &&  eol  &&  m_Output.GetCurrentLineLength() >= m_WrapAt) {
            m_Output.PutEol(false);
        }
        m_Output.PutString(text);
        m_Output.PutChar(',');
    };
    for (size_t i = 0;  i < length;  ++i) {
        unsigned char c = (unsigned char) bytes[i];
        // The byte 5 is the single item 5 in a byte array, but eight items in the bit forms:
        // 0,0,0,0,0,1,0,1 or the same row in false and true.
        if (m_BinaryFormat == eBinaryByteArray) {
            item(NStr::UIntToString(c));
            continue;
        }
        for (int bit = 7;  bit >= 0;  --bit) {
            bool set = ((c >> bit) & 1) != 0;
            if (m_BinaryFormat == eBinaryBoolArray) {
                item(set ? "true" : "false");
            } else {
                item(set ? "1" : "0");
            }
        }
    }
}

void CObjectOStreamJson::EndBytes(const ByteBlock&)
{
    // Must test the same formats as BeginBytes so that the closing mark fits the opening one.
    if (m_BinaryFormat == eBinaryBoolArray  ||  m_BinaryFormat == eBinaryBitArray  ||
        m_BinaryFormat == eBinaryByteArray) {
        m_Output.BackChar(',');
        m_Output.PutEol();
        m_Output.PutChar(']');
    } else if (m_BinaryFormat == eBinaryBitStringB) {
        m_Output.PutString("B\"");
    } else {
        m_Output.PutChar('"');
    }
    m_WrapAt = 0;
    m_ExpectValue = false;
}

void CObjectOStreamJson::WriteChars(const CharBlock&, const char*, size_t)
{
    x_NotImplemented();
}


/////////////////////////////////////////////////////////////////////////////
// Pointers JSON cannot show

void CObjectOStreamJson::WriteObjectReference(TObjectIndex)
{
    x_NotImplemented();
}

void CObjectOStreamJson::WriteOtherBegin(TTypeInfo)
{
    x_NotImplemented();
}

void CObjectOStreamJson::WriteOtherEnd(TTypeInfo)
{
    x_NotImplemented();
}

void CObjectOStreamJson::WriteOther(TConstObjectPtr, TTypeInfo)
{
    x_NotImplemented();
}

} // namespace vorn
