#include <serial/objostrasn.hpp>
#include <serial/objistr.hpp>
#include <serial/serialobject.hpp>
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/memberid.hpp>
#include <corelib/vornstr.hpp>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {

CObjectOStream* CObjectOStream::OpenObjectOStreamAsn(CVornOstream& out,
                                                     EVornOwnership own)
{
    return new CObjectOStreamAsn(out, own, eFNP_Default);
}

CObjectOStreamAsn::CObjectOStreamAsn(CVornOstream& out, EFixNonPrint how)
    : CObjectOStream(eSerial_AsnText, out, eNoOwnership)
{
    x_Init(how);
}

CObjectOStreamAsn::CObjectOStreamAsn(CVornOstream& out, bool deleteOut,
                                     EFixNonPrint how)
    : CObjectOStream(eSerial_AsnText, out, deleteOut ? eTakeOwnership : eNoOwnership)
{
    x_Init(how);
}

CObjectOStreamAsn::CObjectOStreamAsn(CVornOstream& out, EVornOwnership own,
                                     EFixNonPrint how)
    : CObjectOStream(eSerial_AsnText, out, own)
{
    x_Init(how);
}

void CObjectOStreamAsn::x_Init(EFixNonPrint how)
{
    m_BlockStart = false;
    if (how != eFNP_Default) {
        m_FixMethod = how;
    }
    // a word-end break may reach this far back into written text
    m_Output.SetBackLimit(80);
    m_Separator = "\n";
    m_AutoSeparator = true;
}

CObjectOStreamAsn::~CObjectOStreamAsn(void)
{
}

string CObjectOStreamAsn::GetPosition(void) const
{
    return "line " + NStr::UInt8ToString(Uint8(m_Output.GetLine()));
}

void CObjectOStreamAsn::WriteId(const string& name)
{
    if (name.find_first_of(" <:") != string::npos) {
        m_Output.PutChar('[');
        m_Output.PutString(name);
        m_Output.PutChar(']');
    } else {
        m_Output.PutString(name);
    }
}

void CObjectOStreamAsn::WriteMemberId(const CMemberId& id)
{
    const string& name = id.GetName();
    if ( !name.empty() ) {
        if (id.HaveNoPrefix()  &&  isupper((unsigned char) name[0])) {
            m_Output.PutChar((char) tolower((unsigned char) name[0]));
            m_Output.PutString(name.data() + 1, name.size() - 1);
        } else {
            m_Output.PutString(name);
        }
        m_Output.PutChar(' ');
    } else if (id.HasTag()  &&  id.GetTagType() != CAsnBinaryDefs::eAutomatic) {
        m_Output.PutChar('[');
        m_Output.PutInt4(id.GetTag());
        m_Output.PutString("] ");
    }
}

void CObjectOStreamAsn::WriteFileHeader(TTypeInfo type)
{
    WriteId(type->GetName());
    m_Output.PutString(" ::= ");
}


/////////////////////////////////////////////////////////////////////////////
// Values

void CObjectOStreamAsn::WriteBool(bool data)
{
    m_Output.PutString(data ? "TRUE" : "FALSE");
}

void CObjectOStreamAsn::WriteChar(char data)
{
    m_Output.PutChar('\'');
    m_Output.PutChar(data);
    m_Output.PutChar('\'');
}

void CObjectOStreamAsn::WriteInt4(Int4 data) { m_Output.PutInt4(data); }
void CObjectOStreamAsn::WriteUint4(Uint4 data) { m_Output.PutUint4(data); }
void CObjectOStreamAsn::WriteInt8(Int8 data) { m_Output.PutInt8(data); }
void CObjectOStreamAsn::WriteUint8(Uint8 data) { m_Output.PutUint8(data); }

void CObjectOStreamAsn::WriteNull(void) { m_Output.PutString("NULL"); }
void CObjectOStreamAsn::WriteNullPointer(void) { m_Output.PutString("NULL"); }

void CObjectOStreamAsn::WriteFloat(float data) { WriteDouble2(data, 6); }
void CObjectOStreamAsn::WriteDouble(double data) { WriteDouble2(data, 15); }

void CObjectOStreamAsn::WriteDouble2(double data, unsigned int digits)
{
    if (std::isnan(data)) {
        m_Output.PutString("NOT-A-NUMBER");
        return;
    }
    if (std::fabs(data) > DBL_MAX) {
        m_Output.PutString(data > 0 ? "PLUS-INFINITY" : "MINUS-INFINITY");
        return;
    }
    if (data == 0.0) {
        m_Output.PutString(std::signbit(data) ? "{ -0, 10, 0 }" : "{ 0, 10, 0 }");
        return;
    }
    char buffer[128];
    if (m_FastWriteDouble) {
        int exponent = 0;
        int sign = 0;
        size_t count = NStr::DoubleToString_Ecvt(data, digits, buffer, sizeof(buffer),
                                                 &exponent, &sign);
        m_Output.PutString("{ ");
        if (sign < 0) {
            m_Output.PutChar('-');
        }
        m_Output.PutString(buffer, count);
        m_Output.PutString(", 10, ");
        m_Output.PutInt4(exponent + 1 - int(count));
        m_Output.PutString(" }");
        return;
    }
    int width = snprintf(buffer, sizeof(buffer), "%.*e", int(digits) - 1, data);
    if (width <= 0  ||  width > 126) {
        ThrowError1(DIAG_COMPILE_INFO, fOverflow, "buffer overflow");
    }
    // the point may be the locale's
    char* point = strchr(buffer, '.');
    if ( !point ) {
        point = strchr(buffer, ',');
    }
    char* e = point ? strchr(point, 'e') : strchr(buffer, 'e');
    char* end = 0;
    long exponent = e ? strtol(e + 1, &end, 10) : 0;
    if ( !e  ||  end == e + 1 ) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "double value conversion error");
    }
    if ( !point ) {
        point = e;
    }
    char* fraction = point == e ? e : point + 1;
    char* last = e;
    while (last > fraction  &&  last[-1] == '0') {
        --last;
    }
    size_t kept = size_t(last - fraction);
    m_Output.PutString("{ ");
    m_Output.PutString(buffer, size_t(point - buffer));
    m_Output.PutString(fraction, kept);
    m_Output.PutString(", 10, ");
    m_Output.PutInt4(int(exponent - long(kept)));
    m_Output.PutString(" }");
}

namespace {
/// Bytes from `data` that go out as they are: printable (or any, when
/// allowed), not a double quote, at most `limit`.
size_t s_PlainRun(const char* data, size_t length, size_t limit, bool allowAll)
{
    size_t n = 0;
    size_t end = length < limit ? length : limit;
    while (n < end) {
        unsigned char c = (unsigned char) data[n];
        if (c == '"'  ||  ( !allowAll  &&  (c < 0x20  ||  c > 0x7E) )) {
            break;
        }
        ++n;
    }
    return n;
}
} // namespace

void CObjectOStreamAsn::WriteString(const char* data, size_t length)
{
    m_Output.PutChar('"');
    for (size_t i = 0;  i < length;  ++i) {
        // a run that needs no test before its bytes goes out in one piece
        size_t line = m_Output.GetCurrentLineLength();
        if (line <= 78) {
            size_t run = s_PlainRun(data + i, length - i, 79 - line,
                                    m_FixMethod == eFNP_Allow);
            if (run > 1) {
                m_Output.PutString(data + i, run);
                i += run - 1;
                continue;
            }
        }
        char c = data[i];
        if (m_FixMethod != eFNP_Allow  &&
            ((unsigned char) c < 0x20  ||  (unsigned char) c > 0x7E)) {
            c = ReplaceVisibleChar(c, m_FixMethod, this,
                                   string(data + i + 1, length - i - 1));
        }
        if (m_Output.GetCurrentLineLength() > 78) {
            m_Output.PutEolAtWordEnd(78);
        }
        m_Output.PutChar(c);
        if (c == '"') {
            m_Output.PutChar('"');
        }
    }
    m_Output.PutChar('"');
}

void CObjectOStreamAsn::WriteString(const string& s, EStringType type)
{
    if (type != eStringTypeUTF8) {
        WriteString(s.data(), s.size());
        return;
    }
    EFixNonPrint saved = m_FixMethod;
    m_FixMethod = eFNP_Allow;
    try {
        WriteString(s.data(), s.size());
    } catch (...) {
        m_FixMethod = saved;
        throw;
    }
    m_FixMethod = saved;
}

void CObjectOStreamAsn::CopyString(CObjectIStream& in, EStringType type)
{
    string s;
    in.ReadString(s, type);
    WriteString(s, type);
}

void CObjectOStreamAsn::WriteStringStore(const string& s)
{
    WriteString(s.data(), s.size());
}

void CObjectOStreamAsn::CopyStringStore(CObjectIStream& in)
{
    string s;
    in.ReadStringStore(s);
    WriteString(s.data(), s.size());
}

void CObjectOStreamAsn::WriteCString(const char* s)
{
    if ( !s ) {
        WriteNull();
    } else {
        WriteString(s, strlen(s));
    }
}

void CObjectOStreamAsn::WriteEnum(const CEnumeratedTypeValues& values,
                                  TEnumValueType value)
{
    WriteEnum(values, value, values.FindNameEx(value, values.IsInteger()));
}

void CObjectOStreamAsn::WriteEnum(const CEnumeratedTypeValues& values,
                                  TEnumValueType value, const string& name)
{
    if (name.empty()  ||  (m_NamedIntegersByValue  &&  values.IsInteger())) {
        m_Output.PutInt4(value);
        return;
    }
    m_Output.PutChar((char) tolower((unsigned char) name[0]));
    m_Output.PutString(name.data() + 1, name.size() - 1);
}

void CObjectOStreamAsn::CopyEnum(const CEnumeratedTypeValues& values,
                                 CObjectIStream& in)
{
    TEnumValueType value = in.ReadEnum(values);
    WriteEnum(values, value);
}

// Foreign text goes out as it came, unquoted and unchecked.
void CObjectOStreamAsn::WriteAnyContentObject(const CAnyContentObject& obj)
{
    m_Output.PutString(obj.GetName());
    m_Output.PutChar(' ');
    m_Output.PutString(obj.GetValue());
}

void CObjectOStreamAsn::CopyAnyContentObject(CObjectIStream&)
{
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,
                "CObjectOStreamAsn::CopyAnyContentObject: "
                "unable to copy AnyContent object in ASN");
}

void CObjectOStreamAsn::WriteBitString(const CBitString& obj)
{
    if (IsCompressed()) {
        // the compressed form is the bit-vector library's own serialization,
        // which the system does not have: fail rather than write a form its
        // reader would misread
        ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,
                    "CObjectOStreamAsn::WriteBitString: compressed bit strings "
                    "not implemented");
    }
    static const char kHex[] = "0123456789ABCDEF";
    m_Output.PutChar('\'');
    size_t size = obj.size();
    if (size % 8 != 0) {
        for (size_t i = 0;  i < size;  ++i) {
            x_WrapAt77();
            m_Output.PutChar(obj.get_bit(i) ? '1' : '0');
        }
        m_Output.PutString("'B");
        return;
    }
    for (size_t i = 0;  i < size;  i += 4) {
        x_WrapAt77();
        int digit = (obj.get_bit(i) ? 8 : 0) | (obj.get_bit(i + 1) ? 4 : 0) |
            (obj.get_bit(i + 2) ? 2 : 0) | (obj.get_bit(i + 3) ? 1 : 0);
        m_Output.PutChar(kHex[digit]);
    }
    m_Output.PutString("'H");
}

void CObjectOStreamAsn::CopyBitString(CObjectIStream& in)
{
    CBitString obj;
    in.ReadBitString(obj);
    WriteBitString(obj);
}


/////////////////////////////////////////////////////////////////////////////
// Blocks, members and choices

void CObjectOStreamAsn::StartBlock(void)
{
    m_Output.PutChar('{');
    m_BlockStart = true;
    m_Output.IncIndentLevel(2);
}

void CObjectOStreamAsn::NextElement(void)
{
    if (m_BlockStart) {
        m_BlockStart = false;
    } else {
        m_Output.PutChar(',');
    }
    m_Output.PutEol();
}

void CObjectOStreamAsn::EndBlock(void)
{
    m_Output.DecIndentLevel(2);
    m_Output.PutEol();
    m_Output.PutChar('}');
    m_BlockStart = false;
}

void CObjectOStreamAsn::BeginContainer(const CContainerTypeInfo*) { StartBlock(); }
void CObjectOStreamAsn::EndContainer(void) { EndBlock(); }
void CObjectOStreamAsn::BeginContainerElement(TTypeInfo) { NextElement(); }
void CObjectOStreamAsn::BeginClass(const CClassTypeInfo*) { StartBlock(); }
void CObjectOStreamAsn::EndClass(void) { EndBlock(); }

void CObjectOStreamAsn::BeginClassMember(const CMemberId& id)
{
    NextElement();
    WriteMemberId(id);
}

void CObjectOStreamAsn::BeginChoice(const CChoiceTypeInfo* choiceType)
{
    const CItemsInfo& variants = choiceType->GetVariants();
    if (variants.LastIndex() >= kFirstItemIndex  &&
        variants.GetItemInfo(kFirstItemIndex)->GetId().IsAttlist()) {
        TopFrame().SetNotag();
        StartBlock();
    }
    m_BlockStart = true;
}

void CObjectOStreamAsn::BeginChoiceVariant(const CChoiceTypeInfo* choiceType,
                                           const CMemberId& id)
{
    if (m_BlockStart) {
        m_BlockStart = false;
    } else {
        NextElement();
        WriteId(choiceType->GetName());
        m_Output.PutChar(' ');
    }
    WriteMemberId(id);
}

void CObjectOStreamAsn::EndChoice(void)
{
    if (TopFrame().GetNotag()) {
        EndBlock();
    }
    m_BlockStart = false;
}


/////////////////////////////////////////////////////////////////////////////
// Octet strings and strings in pieces

void CObjectOStreamAsn::BeginBytes(const ByteBlock&)
{
    m_Output.PutChar('\'');
}

void CObjectOStreamAsn::WriteBytes(const char* bytes, size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0;  i < length;  ++i) {
        x_WrapAt77();
        unsigned char c = (unsigned char) bytes[i];
        char* out = m_Output.Skip(2);
        out[0] = kHex[c >> 4];
        out[1] = kHex[c & 15];
        m_Output.SetLineLength(m_Output.GetCurrentLineLength() + 2);
    }
}

void CObjectOStreamAsn::WriteBytes(const ByteBlock&, const char* bytes, size_t length)
{
    WriteBytes(bytes, length);
}

void CObjectOStreamAsn::EndBytes(const ByteBlock&)
{
    x_WrapAt77();
    m_Output.PutString("'H");
}

void CObjectOStreamAsn::BeginChars(const CharBlock&)
{
    m_Output.PutChar('"');
}

void CObjectOStreamAsn::WriteChars(const CharBlock&, const char* chars, size_t length)
{
    for (size_t i = 0;  i < length;  ++i) {
        char c = chars[i];
        if ((unsigned char) c < 0x20  ||  (unsigned char) c > 0x7E) {
            c = ReplaceVisibleChar(c, m_FixMethod, this,
                                   string(chars + i + 1, length - i - 1));
        }
        if (m_Output.GetCurrentLineLength() > 78) {
            m_Output.PutEolAtWordEnd(78);
        }
        m_Output.PutChar(c);
        if (c == '"') {
            m_Output.PutChar('"');
        }
    }
}

void CObjectOStreamAsn::EndChars(const CharBlock&)
{
    x_WrapAt77();
    m_Output.PutChar('"');
}


/////////////////////////////////////////////////////////////////////////////
// Pointers and separators

void CObjectOStreamAsn::WriteObjectReference(TObjectIndex index)
{
    m_Output.PutChar('@');
    m_Output.PutUint8(Uint8(index));
}

void CObjectOStreamAsn::WriteOtherBegin(TTypeInfo typeInfo)
{
    m_Output.PutString(": ");
    WriteId(typeInfo->GetName());
    m_Output.PutChar(' ');
}

void CObjectOStreamAsn::WriteSeparator(void)
{
    m_Output.PutString(m_Separator);
    m_Output.FlushBuffer(true);
}

} // namespace vorn
