#include <serial/objostrasnb.hpp>
#include <serial/objistrasnb.hpp>
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/memberlist.hpp>
#include <corelib/vorn_param.hpp>

#include "asnb_codec.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorn {

using namespace asnb;

VORN_PARAM_DECL(bool, SERIAL, WRITE_UTF8STRING_TAG);
VORN_PARAM_DEF_EX(bool, SERIAL, WRITE_UTF8STRING_TAG, false,
                  fParam_NoThread, SERIAL_WRITE_UTF8STRING_TAG);
typedef VORN_PARAM_TYPE(SERIAL, WRITE_UTF8STRING_TAG) TWriteUtf8TagParam;

namespace {

const char* const kTaggingError = "ASN TAGGING ERROR. Report immediately!";

bool s_IsVisible(unsigned char c)
{
    return c >= 0x20  &&  c <= 0x7E;
}

} // namespace

CObjectOStream* CObjectOStream::OpenObjectOStreamAsnBinary(CVornOstream& out,
                                                           EVornOwnership own)
{
    return new CObjectOStreamAsnBinary(out, own, eFNP_Default);
}


CObjectOStreamAsnBinary::CObjectOStreamAsnBinary(CVornOstream& out,
                                                 EFixNonPrint how)
    : CObjectOStreamAsnBinary(out, eNoOwnership, how)
{
}

CObjectOStreamAsnBinary::CObjectOStreamAsnBinary(CVornOstream& out,
                                                 bool deleteOut,
                                                 EFixNonPrint how)
    : CObjectOStreamAsnBinary(out, deleteOut ? eTakeOwnership : eNoOwnership, how)
{
}

CObjectOStreamAsnBinary::CObjectOStreamAsnBinary(CVornOstream& out,
                                                 EVornOwnership deleteOut,
                                                 EFixNonPrint how)
    : CObjectOStream(eSerial_AsnBinary, out, deleteOut),
      m_SkipNextTag(false), m_AutomaticTagging(true)
{
    FixNonPrint(how == eFNP_Default ? x_GetFixCharsMethodDefault() : how);
}

CObjectOStreamAsnBinary::~CObjectOStreamAsnBinary(void)
{
}

void CObjectOStreamAsnBinary::x_Fail(TFailFlags flags, const string& message)
{
    ThrowError1(DIAG_COMPILE_INFO, flags, message);
    // ThrowError1 throws for every flag but 0, which no caller passes
    VORN_THROW(CSerialException, eFail, message);
}

void CObjectOStreamAsnBinary::x_TaggingError(void)
{
    x_Fail(fInvalidData, kTaggingError);
}

CObjectOStreamAsnBinary::TByte CObjectOStreamAsnBinary::MakeUTF8StringTag(void)
{
    static const TByte s_Tag =
        TWriteUtf8TagParam::GetDefault() ? eUTF8StringByte : eVisibleStringByte;
    return s_Tag;
}


/////////////////////////////////////////////////////////////////////////////
// Identifiers and lengths

void CObjectOStreamAsnBinary::x_WriteSysTag(TByte byte)
{
    // an implicit tag already written stands for this identifier
    if (m_SkipNextTag) {
        m_SkipNextTag = false;
        return;
    }
    m_Output.PutChar(char(byte));
}

void CObjectOStreamAsnBinary::WriteLongTag(ETagClass tagClass,
                                           ETagConstructed constructed,
                                           TLongTag tag)
{
    if (tag <= 0) {
        x_Fail(fInvalidData, "negative tag number");
    }
    x_WriteSysTag(TByte(tagClass | constructed | eLongTagBits));
    Uint1 octets[5];
    size_t n = EncodeLongTagNumber(tag, octets);
    m_Output.PutString(reinterpret_cast<const char*>(octets), n);
}

void CObjectOStreamAsnBinary::x_WriteTag(ETagClass tagClass,
                                         ETagConstructed constructed,
                                         TLongTag tag)
{
    if (tag >= 0  &&  tag < eLongTagBits) {
        x_WriteSysTag(TByte(tagClass | constructed | tag));
    } else {
        WriteLongTag(tagClass, constructed, tag);
    }
}

void CObjectOStreamAsnBinary::WriteLongLength(size_t length)
{
    Uint1 octets[9];
    size_t n = EncodeLength(length, octets);
    m_Output.PutString(reinterpret_cast<const char*>(octets), n);
}

void CObjectOStreamAsnBinary::x_WriteLength(size_t length)
{
    if (length < 0x80) {
        x_WriteShortLength(length);
    } else {
        WriteLongLength(length);
    }
}

void CObjectOStreamAsnBinary::x_WriteEndOfContent(void)
{
    x_WriteSysTag(eEndOfContentsByte);
    m_Output.PutChar(0);
}

void CObjectOStreamAsnBinary::x_WriteBytes(const char* bytes, size_t length)
{
    if (length >= 1024) {
        m_Output.Write(bytes, length);
    } else if (length != 0) {
        m_Output.PutString(bytes, length);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Primitive values

void CObjectOStreamAsnBinary::WriteBool(bool data)
{
    x_WriteSysTag(eBooleanByte);
    x_WriteShortLength(1);
    m_Output.PutChar(data ? 1 : 0);
}

void CObjectOStreamAsnBinary::WriteChar(char data)
{
    x_WriteSysTag(eGeneralStringByte);
    x_WriteShortLength(1);
    m_Output.PutChar(data);
}

namespace {
template<class TOut, class TValue, class TEncode>
void s_WriteNumber(TOut& out, TValue value, TEncode encode)
{
    Uint1 octets[9];
    size_t n = encode(value, octets);
    out.PutChar(char(n));
    out.PutString(reinterpret_cast<const char*>(octets), n);
}
} // namespace

void CObjectOStreamAsnBinary::WriteNumberValue(Int4 data)
{
    s_WriteNumber(m_Output, Int8(data), EncodeSigned);
}

void CObjectOStreamAsnBinary::WriteNumberValue(Int8 data)
{
    s_WriteNumber(m_Output, data, EncodeSigned);
}

void CObjectOStreamAsnBinary::WriteNumberValue(Uint4 data)
{
    s_WriteNumber(m_Output, Uint8(data), EncodeUnsigned);
}

void CObjectOStreamAsnBinary::WriteNumberValue(Uint8 data)
{
    s_WriteNumber(m_Output, data, EncodeUnsigned);
}

void CObjectOStreamAsnBinary::WriteInt4(Int4 data)
{
    x_WriteSysTag(eIntegerByte);
    WriteNumberValue(data);
}

void CObjectOStreamAsnBinary::WriteUint4(Uint4 data)
{
    x_WriteSysTag(eIntegerByte);
    WriteNumberValue(data);
}

void CObjectOStreamAsnBinary::WriteInt8(Int8 data)
{
    x_WriteSysTag(eIntegerByte);
    WriteNumberValue(data);
}

void CObjectOStreamAsnBinary::WriteUint8(Uint8 data)
{
    x_WriteSysTag(eIntegerByte);
    WriteNumberValue(data);
}

void CObjectOStreamAsnBinary::WriteObjectReference(TObjectIndex index)
{
    x_WriteSysTag(eObjectReferenceByte);
    WriteNumberValue(Int8(index));
}

void CObjectOStreamAsnBinary::WriteEnum(const CEnumeratedTypeValues& values,
                                        TEnumValueType value)
{
    if (values.IsInteger()) {
        x_WriteSysTag(eIntegerByte);
    } else {
        values.FindName(value, false);
        x_WriteSysTag(eEnumeratedByte);
    }
    WriteNumberValue(Int4(value));
}

void CObjectOStreamAsnBinary::CopyEnum(const CEnumeratedTypeValues& values,
                                       CObjectIStream& in)
{
    WriteEnum(values, in.ReadEnum(values));
}

void CObjectOStreamAsnBinary::WriteDouble2(double data, unsigned digits)
{
    x_WriteSysTag(eRealByte);
    if (std::isnan(data)) {
        x_WriteShortLength(1);
        m_Output.PutChar(0x42);
        return;
    }
    if (std::fabs(data) > std::numeric_limits<double>::max()) {
        x_WriteShortLength(1);
        m_Output.PutChar(data > 0 ? 0x40 : 0x41);
        return;
    }
    char buffer[80];
    size_t n = FormatReal(data, int(digits), GetFastWriteDouble(), buffer);
    if (n == 0  &&  !GetFastWriteDouble()) {
        x_Fail(fOverflow, "buffer overflow");
    }
    x_WriteLength(n + 1);
    m_Output.PutChar(0);
    x_WriteBytes(buffer, n);
}

void CObjectOStreamAsnBinary::WriteFloat(float data)
{
    WriteDouble2(data, 6);
}

void CObjectOStreamAsnBinary::WriteDouble(double data)
{
    WriteDouble2(data, 15);
}

void CObjectOStreamAsnBinary::x_WriteVisible(const char* s, size_t length)
{
    EFixNonPrint fix = GetFixNonPrint();
    if (fix == eFNP_Allow) {
        x_WriteBytes(s, length);
        return;
    }
    const string* whole = 0;
    string context;
    size_t done = 0;
    for (size_t i = 0;  i < length;  ++i) {
        if (s_IsVisible((unsigned char) s[i])) {
            continue;
        }
        x_WriteBytes(s + done, i - done);
        if (!whole) {
            context.assign(s, length);
            whole = &context;
        }
        m_Output.PutChar(ReplaceVisibleChar(s[i], fix, this, *whole));
        done = i + 1;
    }
    x_WriteBytes(s + done, length - done);
}

void CObjectOStreamAsnBinary::WriteString(const string& s, EStringType type)
{
    x_WriteSysTag(type == eStringTypeUTF8 ? MakeUTF8StringTag()
                  : TByte(eVisibleStringByte));
    x_WriteLength(s.size());
    if (type == eStringTypeUTF8) {
        x_WriteBytes(s.data(), s.size());
    } else {
        x_WriteVisible(s.data(), s.size());
    }
}

void CObjectOStreamAsnBinary::CopyString(CObjectIStream& in, EStringType type)
{
    x_WriteSysTag(type == eStringTypeUTF8 ? MakeUTF8StringTag()
                  : TByte(eVisibleStringByte));
    if (CObjectIStreamAsnBinary* bin = dynamic_cast<CObjectIStreamAsnBinary*>(&in)) {
        bin->ExpectStringTag(type);
        CopyStringValue(*bin);
        return;
    }
    string s;
    in.ReadString(s, type);
    x_WriteLength(s.size());
    x_WriteBytes(s.data(), s.size());
}

void CObjectOStreamAsnBinary::CopyStringValue(CObjectIStreamAsnBinary& in,
                                              bool checkVisible)
{
    size_t length = in.ReadLength();
    x_WriteLength(length);
    char buf[1024];
    while (length > 0) {
        size_t n = std::min(length, sizeof(buf));
        in.ReadBytes(buf, n);
        if (checkVisible) {
            string context;
            for (size_t i = 0;  i < n;  ++i) {
                if (!s_IsVisible((unsigned char) buf[i])) {
                    if (context.empty()) {
                        context.assign(buf, n);
                    }
                    buf[i] = ReplaceVisibleChar(buf[i], GetFixNonPrint(), this, context);
                }
            }
        }
        x_WriteBytes(buf, n);
        length -= n;
    }
    in.EndOfTag();
}

void CObjectOStreamAsnBinary::WriteStringStore(const string& s)
{
    x_WriteSysTag(eStringStoreByte);
    x_WriteLength(s.size());
    x_WriteBytes(s.data(), s.size());
}

void CObjectOStreamAsnBinary::CopyStringStore(CObjectIStream& in)
{
    x_WriteSysTag(eStringStoreByte);
    if (CObjectIStreamAsnBinary* bin = dynamic_cast<CObjectIStreamAsnBinary*>(&in)) {
        bin->ExpectSysTagByte(eStringStoreByte);
        CopyStringValue(*bin);
        return;
    }
    string s;
    in.ReadStringStore(s);
    x_WriteLength(s.size());
    x_WriteBytes(s.data(), s.size());
}

void CObjectOStreamAsnBinary::WriteCString(const char* s)
{
    if (!s) {
        WriteNull();
        return;
    }
    size_t length = strlen(s);
    x_WriteSysTag(eVisibleStringByte);
    x_WriteLength(length);
    x_WriteVisible(s, length);
}

void CObjectOStreamAsnBinary::WriteNull(void)
{
    x_WriteSysTag(eNullByte);
    x_WriteShortLength(0);
}

void CObjectOStreamAsnBinary::WriteNullPointer(void)
{
    WriteNull();
}

void CObjectOStreamAsnBinary::WriteAnyContentObject(const CAnyContentObject&)
{
    x_Fail(fNotImplemented, "CObjectOStreamAsnBinary::WriteAnyContentObject: "
           "unable to write AnyContent object in ASN");
}

void CObjectOStreamAsnBinary::CopyAnyContentObject(CObjectIStream&)
{
    x_Fail(fNotImplemented, "CObjectOStreamAsnBinary::CopyAnyContentObject: "
           "unable to copy AnyContent object in ASN");
}

void CObjectOStreamAsnBinary::WriteBitString(const CBitString& obj)
{
    if (IsCompressed()) {
        // the compressed form is the bit-vector library's own serialization,
        // which the system does not have
        x_Fail(fNotImplemented, "compressed bit strings are not supported");
    }
    x_WriteSysTag(eBitStringByte);
    size_t bits = obj.size();
    if (bits == 0) {
        x_WriteShortLength(0);
        return;
    }
    size_t octets = (bits + 7) / 8;
    x_WriteLength(octets + 1);
    m_Output.PutChar(char(bits % 8 ? 8 - bits % 8 : 0));
    char staging[128];
    size_t fill = 0;
    for (size_t k = 0;  k < octets;  ++k) {
        unsigned char b = 0;
        for (size_t j = 0;  j < 8;  ++j) {
            if (obj.get_bit(k * 8 + j)) {
                b |= (unsigned char) (0x80 >> j);
            }
        }
        staging[fill++] = char(b);
        if (fill == sizeof(staging)) {
            m_Output.PutString(staging, fill);
            fill = 0;
        }
    }
    m_Output.PutString(staging, fill);
}

void CObjectOStreamAsnBinary::CopyBitString(CObjectIStream& in)
{
    CBitString bits;
    in.ReadBitString(bits);
    WriteBitString(bits);
}


/////////////////////////////////////////////////////////////////////////////
// Byte and character blocks

void CObjectOStreamAsnBinary::BeginBytes(const ByteBlock& block)
{
    x_WriteSysTag(eOctetStringByte);
    x_WriteLength(block.GetLength());
}

void CObjectOStreamAsnBinary::WriteBytes(const ByteBlock&, const char* bytes,
                                         size_t length)
{
    x_WriteBytes(bytes, length);
}

void CObjectOStreamAsnBinary::BeginChars(const CharBlock& block)
{
    if (block.GetLength() == 0) {
        WriteNull();
        return;
    }
    x_WriteSysTag(eVisibleStringByte);
    x_WriteLength(block.GetLength());
}

void CObjectOStreamAsnBinary::WriteChars(const CharBlock&, const char* chars,
                                         size_t length)
{
    x_WriteVisible(chars, length);
}


/////////////////////////////////////////////////////////////////////////////
// Structures

void CObjectOStreamAsnBinary::x_BeginItem(const CMemberId& id)
{
    if (!id.HasTag()) {
        if (m_AutomaticTagging) {
            x_TaggingError();
        }
        m_SkipNextTag = false;
        return;
    }
    bool constructed = id.GetTagConstructed() == eConstructed;
    bool implicit = id.GetTagType() == eImplicit;
    if (m_SkipNextTag) {
        m_SkipNextTag = false;
    } else {
        x_WriteTag(id.GetTagClass(), id.GetTagConstructed(), id.GetTag());
    }
    if (constructed) {
        x_WriteIndefiniteLength();
    }
    m_SkipNextTag = implicit;
}

void CObjectOStreamAsnBinary::x_EndItem(const CMemberId& id)
{
    if (id.HasTag()  &&  id.GetTagConstructed() == eConstructed) {
        x_WriteEndOfContent();
    }
}

void CObjectOStreamAsnBinary::BeginClassMember(const CMemberId& id)
{
    x_BeginItem(id);
}

void CObjectOStreamAsnBinary::EndClassMember(void)
{
    x_EndItem(TopFrame().GetMemberId());
}

// A class or container: its universal constructed tag, unless an implicit
// tag already stood for it, which a class in automatic mode cannot have.
void CObjectOStreamAsnBinary::x_BeginStructure(TTypeInfo type)
{
    bool skipped = m_SkipNextTag;
    if (!skipped) {
        x_WriteTag(type->GetTagClass(), eConstructed, type->GetTag());
        x_WriteIndefiniteLength();
    } else if (m_AutomaticTagging) {
        x_TaggingError();
    }
    TopFrame().SetNotag(skipped);
    m_SkipNextTag = type->IsTagImplicit();
}

void CObjectOStreamAsnBinary::x_EndFrame(void)
{
    if (!TopFrame().GetNotag()) {
        x_WriteEndOfContent();
    }
}

void CObjectOStreamAsnBinary::BeginClass(const CClassTypeInfo* classInfo)
{
    m_AutomaticTagging = classInfo->GetTagType() == eAutomatic;
    x_BeginStructure(classInfo);
}

void CObjectOStreamAsnBinary::EndClass(void)
{
    x_EndFrame();
}

void CObjectOStreamAsnBinary::BeginContainer(const CContainerTypeInfo* containerType)
{
    x_BeginStructure(containerType);
}

void CObjectOStreamAsnBinary::EndContainer(void)
{
    x_EndFrame();
}

// True when the named type's own constructed tag was opened here.
bool CObjectOStreamAsnBinary::x_BeginNamed(TTypeInfo namedTypeInfo)
{
    m_AutomaticTagging = namedTypeInfo->GetTagType() == eAutomatic;
    if (!namedTypeInfo->HasTag()) {
        return false;
    }
    if (m_AutomaticTagging) {
        x_TaggingError();
    }
    bool opened = false;
    if (!m_SkipNextTag) {
        x_WriteTag(namedTypeInfo->GetTagClass(),
                   namedTypeInfo->GetTagConstructed(), namedTypeInfo->GetTag());
        if (namedTypeInfo->IsTagConstructed()) {
            x_WriteIndefiniteLength();
            opened = true;
        }
    }
    m_SkipNextTag = namedTypeInfo->IsTagImplicit();
    return opened;
}

void CObjectOStreamAsnBinary::BeginNamedType(TTypeInfo namedTypeInfo)
{
    TopFrame().SetNotag(!x_BeginNamed(namedTypeInfo));
}

void CObjectOStreamAsnBinary::EndNamedType(void)
{
    x_EndFrame();
}

void CObjectOStreamAsnBinary::WriteNamedType(TTypeInfo namedTypeInfo,
                                             TTypeInfo typeInfo,
                                             TConstObjectPtr object)
{
    bool opened = x_BeginNamed(namedTypeInfo);
    typeInfo->WriteData(*this, object);
    if (opened) {
        x_WriteEndOfContent();
    }
}

namespace {
bool s_IsWrappedChoice(const CChoiceTypeInfo* choiceType)
{
    const CItemsInfo& variants = choiceType->GetVariants();
    return variants.Size() != 0  &&
        variants.GetItemInfo(variants.FirstIndex())->GetId().IsAttlist();
}
} // namespace

void CObjectOStreamAsnBinary::BeginChoice(const CChoiceTypeInfo* choiceType)
{
    if (s_IsWrappedChoice(choiceType)) {
        TopFrame().SetAutoSeparator();
        x_WriteSysTag(eSequenceByte);
        x_WriteIndefiniteLength();
    }
}

void CObjectOStreamAsnBinary::EndChoice(void)
{
    if (TopFrame().GetAutoSeparator()) {
        x_WriteEndOfContent();
    }
}

void CObjectOStreamAsnBinary::BeginChoiceVariant(const CChoiceTypeInfo*,
                                                 const CMemberId& id)
{
    if (GetStackDepth() > 1  &&  FetchFrameFromTop(1).GetAutoSeparator()) {
        // inside the wrapping sequence: [1] around the real variant, whose
        // own wrapper is numbered one lower
        x_WriteSysTag(eContextConstructed | 1);
        x_WriteIndefiniteLength();
        x_WriteTag(eContextSpecific, eConstructed, id.GetTag() - 1);
        x_WriteIndefiniteLength();
        return;
    }
    x_BeginItem(id);
}

void CObjectOStreamAsnBinary::EndChoiceVariant(void)
{
    const CMemberId& id = TopFrame().GetMemberId();
    if (GetStackDepth() > 1  &&  FetchFrameFromTop(1).GetAutoSeparator()) {
        x_WriteEndOfContent();
    }
    x_EndItem(id);
}


/////////////////////////////////////////////////////////////////////////////
// Pointers to objects of other classes

void CObjectOStreamAsnBinary::WriteClassTag(TTypeInfo typeInfo)
{
    if (m_SkipNextTag) {
        m_SkipNextTag = false;
        return;
    }
    const string& name = typeInfo->GetName();
    if (name.empty()) {
        x_Fail(fInvalidData, "empty tag string");
    }
    m_Output.PutChar(char(eClassTagByte));
    for (size_t i = 0;  i + 1 < name.size();  ++i) {
        m_Output.PutChar(char(name[i] | 0x80));
    }
    m_Output.PutChar(char(name.back() & 0x7F));
}

void CObjectOStreamAsnBinary::WriteOtherBegin(TTypeInfo typeInfo)
{
    WriteClassTag(typeInfo);
    x_WriteIndefiniteLength();
}

void CObjectOStreamAsnBinary::WriteOtherEnd(TTypeInfo)
{
    x_WriteEndOfContent();
}

void CObjectOStreamAsnBinary::WriteOther(TConstObjectPtr object, TTypeInfo typeInfo)
{
    WriteOtherBegin(typeInfo);
    typeInfo->WriteData(*this, object);
    WriteOtherEnd(typeInfo);
}

} // namespace vorn
