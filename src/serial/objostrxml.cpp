/*
 * Turns typed objects into XML text, with a DTD reference or, in schema mode, with namespaces.
 * Begin and End methods for types, members, choices and containers go through a few tag
 * primitives, and the value writers put text between them or rework the start tag just written.
 * Many element names are built from the frame stack, so a frame must be in place from before its
 * tag opens until after it closes. m_LastTagAction tells x_Close which ending an element needs,
 * while m_Attlist, m_SkipNextTag and the Notag mark on frames redirect or suppress tags.
 */
#include <serial/objostrxml.hpp>
#include <serial/objistr.hpp>
#include "utf8_text.hpp"
#include "xml_names.hpp"
#include <serial/objcopy.hpp>
#include <serial/bitstring.hpp>
#include <serial/delaybuf.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/aliasinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/serialobject.hpp>
#include <serial/impl/variant.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstre.hpp>
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vorn {

string CObjectOStreamXml::sm_DefaultDTDFilePrefix;
const char* const CObjectOStreamXml::sm_DefaultSchemaNamespace =
    "http://www.vorn.example.org";

static const char* const kInstanceNamespace =
    "http://www.w3.org/2001/XMLSchema-instance";
// The nil attributes written in schema mode spell this prefix out as "xs:nil", so those strings
// must change together with it.
static const char* const kInstancePrefix = "xs";

CObjectOStream* CObjectOStream::OpenObjectOStreamXml(CVornOstream& out,
                                                     EVornOwnership own)
{
    return new CObjectOStreamXml(out, own);
}

CObjectOStreamXml::CObjectOStreamXml(CVornOstream& out, bool deleteOut)
    : CObjectOStream(eSerial_Xml, out, deleteOut ? eTakeOwnership : eNoOwnership)
{
    x_Init();
}

CObjectOStreamXml::CObjectOStreamXml(CVornOstream& out, EVornOwnership own)
    : CObjectOStream(eSerial_Xml, out, own)
{
    x_Init();
}

void CObjectOStreamXml::x_Init(void)
{
    m_Encoding = eEnc_Unknown;
    m_StringEncoding = eEnc_Utf8;
    m_RealFmt = eRealGeneral;
    m_UseXmlDecl = true;
    m_UseDTDRef = true;
    m_UseSchemaRef = false;
    m_UseSchemaLoc = true;
    m_EnforcedStdXml = false;
    m_UsePublicId = true;
    m_UseDefaultDTDFilePrefix = true;
    m_DefaultSchemaNamespace = sm_DefaultSchemaNamespace;
    // These fields describe the output position: no tag is half written, no attributes are being
    // collected, and the next type writes its own tag.
    m_LastTagAction = eLastTagClosed;
    m_EndTag = true;
    m_SkipIndent = false;
    m_SkipNextTag = false;
    m_Attlist = false;
    m_StdXml = false;
    // the '>' of the last start tag can be taken back
    m_Output.SetBackLimit(1);
}

CObjectOStreamXml::~CObjectOStreamXml(void)
{
}

string CObjectOStreamXml::GetPosition(void) const
{
    return "line " + NStr::UInt8ToString(Uint8(m_Output.GetLine()));
}

void CObjectOStreamXml::SetFormattingFlags(TSerial_Format_Flags flags)
{
    if (flags & ~TSerial_Format_Flags(0xFC)) {
        ERR_POST_XX_ONCE(802, 12, Warning <<
            "CObjectOStreamXml::SetFormattingFlags: ignoring unknown formatting flags");
    }
    // Each call replaces all four settings. Flags of 0 give a declaration, a DTD reference, no
    // schema reference and, should schema mode be on, a schema location, which are also the values
    // x_Init sets.
    m_UseXmlDecl = (flags & kXmlFormatNoDeclaration) == 0;
    m_UseDTDRef = (flags & kXmlFormatNoDtdReference) == 0;
    m_UseSchemaRef = (flags & kXmlFormatSchemaReference) != 0;
    m_UseSchemaLoc = (flags & kXmlFormatNoSchemaLocation) == 0;
    // Just the indent and line-end flags are handed on; the others have been dealt with here.
    CObjectOStream::SetFormattingFlags(flags & (kXmlFormatNoIndent | kXmlFormatNoEol));
}

// A file name set by the user wins and is returned unchanged. Otherwise hyphens in the type's
// module name become underscores, so My-Module gives My_Module, to which the callers add .dtd or
// .xsd.
string CObjectOStreamXml::GetModuleName(TTypeInfo type) const
{
    if ( !m_DTDFileName.empty() ) {
        return m_DTDFileName;
    }
    string name = type->GetModuleName();
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

// Runs body inside a frame that the caller has already pushed, and pops that frame afterwards.
// Exceptions are handed to x_OnException while the frame is still on the stack. A body must
// therefore not pop the frame itself.
template<class TBody>
void CObjectOStreamXml::x_InFrame(TBody body)
{
    try {
        body();
    } catch (...) {
        x_OnException(DIAG_COMPILE_INFO);
    }
    PopFrame();
}


/////////////////////////////////////////////////////////////////////////////
// Prolog and end

void CObjectOStreamXml::WriteFileHeader(TTypeInfo type)
{
    bool written = false;
    if (m_UseXmlDecl) {
        m_Output.PutString("<?xml version=\"1.0\"");
        // With any other setting, eEnc_Unknown included, the declaration names no encoding.
        switch (m_Encoding) {
        case eEnc_Utf8:    m_Output.PutString(" encoding=\"UTF-8\"");  break;
        case eEnc_Latin1:  m_Output.PutString(" encoding=\"ISO-8859-1\"");  break;
        case eEnc_Win1252: m_Output.PutString(" encoding=\"Windows-1252\"");  break;
        default:           break;
        }
        m_Output.PutString("?>");
        written = true;
    }
    // A schema reference rules out the DOCTYPE; the namespaces are then declared on the elements
    // by x_WriteClassNamespace.
    if (m_UseDTDRef  &&  !m_UseSchemaRef) {
        if (written) {
            m_Output.PutEol(false);
        }
        m_Output.PutString("<!DOCTYPE ");
        m_Output.PutString(type->GetName());
        if (m_UsePublicId) {
            m_Output.PutString(" PUBLIC \"");
            if (m_PublicId.empty()) {
                string module = type->GetModuleName();
                // Here everything but letters and digits becomes a space, so My-Module appears as
                // My Module in the public identifier but as My_Module in the file name after it.
                for (char& c : module) {
                    if ( !isalnum((unsigned char) c) ) {
                        c = ' ';
                    }
                }
                m_Output.PutString("-//VORN//" + module + "/EN");
            } else {
                m_Output.PutString(m_PublicId);
            }
            m_Output.PutChar('"');
        } else {
            m_Output.PutString(" SYSTEM");
        }
        m_Output.PutString(" \"");
        m_Output.PutString(GetDTDFilePrefix());
        m_Output.PutString(GetModuleName(type));
        m_Output.PutString(".dtd\">");
        written = true;
    }
    if ( !written ) {
        // With no prolog the first tag is also the first output, and this keeps OpenTagStart from
        // putting a line end before it.
        m_SkipIndent = true;
    }
    m_LastTagAction = eLastTagClosed;
    // A new document declares its namespaces afresh, so bindings left from the one before must not
    // count as known.
    m_NsNameToPrefix.clear();
    m_NsPrefixToName.clear();
}

void CObjectOStreamXml::EndOfWrite(void)
{
    m_Output.PutEol(false);
    CObjectOStream::EndOfWrite();
}

void CObjectOStreamXml::WriteSeparator(void)
{
    m_Output.PutString(m_Separator);
    // Flushing here makes the finished object and its separator leave the buffer before the next
    // object starts.
    m_Output.FlushBuffer(true);
}


/////////////////////////////////////////////////////////////////////////////
// Tag primitives

void CObjectOStreamXml::OpenTagStart(void)
{
    // In attribute mode the same calls that open an element start an attribute instead: a space
    // here, the name from the caller, then the equals sign and quote from OpenTagEnd. x_Close adds
    // the closing quote.
    if (m_Attlist) {
        if (m_LastTagAction == eLastTagStarted) {
            m_Output.PutChar(' ');
            m_LastTagAction = eLastTagAttribute;
        }
    } else {
        if (m_SkipIndent) {
            m_SkipIndent = false;
        } else {
            m_Output.PutEol(false);
            m_Output.PutIndent();
        }
        m_Output.PutChar('<');
        m_LastTagAction = eLastTagStarted;
    }
    // Content now follows a start tag. Unless a child element ends in between, CloseTagStart keeps
    // the end tag on the same line, as in <a>5</a>.
    m_EndTag = false;
}

void CObjectOStreamXml::OpenTagEnd(void)
{
    if (m_Attlist) {
        if (m_LastTagAction == eLastTagAttribute) {
            m_Output.PutString("=\"");
        }
    } else if (m_LastTagAction == eLastTagStarted) {
        m_Output.PutChar('>');
        m_LastTagAction = eLastTagClosed;
        // The indent grows with the closing bracket, so OpenTagEndBack has to shrink it when it
        // takes that bracket back.
        m_Output.IncIndentLevel(2);
    }
}

// Reopens the start tag just written so that attributes or "/>" can be added: <a> becomes <a and
// then, say, <a/>. The bracket must be the last character put out, because the back limit set in
// x_Init is one character. Follow it with OpenTagEnd or SelfCloseTagEnd.
void CObjectOStreamXml::OpenTagEndBack(void)
{
    m_Output.BackChar('>');
    m_LastTagAction = eLastTagStarted;
    m_Output.DecIndentLevel(2);
}

void CObjectOStreamXml::SelfCloseTagEnd(void)
{
    m_Output.PutString("/>");
    // This state tells x_Close that the element is already complete. The indent needs no change,
    // since OpenTagEndBack has lowered it.
    m_LastTagAction = eLastTagSelfClosed;
    m_EndTag = true;
    m_SkipIndent = false;
}

void CObjectOStreamXml::CloseTagStart(void)
{
    m_Output.DecIndentLevel(2);
    // The end tag gets its own line when another element ended just before it; after plain text a
    // line break would become part of the value.
    if (m_EndTag  &&  !m_SkipIndent) {
        m_Output.PutEol(false);
        m_Output.PutIndent();
    }
    m_Output.PutString("</");
    m_LastTagAction = eLastTagStarted;
}

void CObjectOStreamXml::CloseTagEnd(void)
{
    m_Output.PutChar('>');
    m_LastTagAction = eLastTagClosed;
    m_EndTag = true;
    m_SkipIndent = false;
}

// Puts out no characters; it just marks a tag left in the started state as closed.
void CObjectOStreamXml::EolIfEmptyTag(void)
{
    if (m_LastTagAction == eLastTagStarted) {
        m_LastTagAction = eLastTagClosed;
    }
}

void CObjectOStreamXml::WriteTag(const string& name)
{
    // The prefix is that of the namespace in force now, so a namespace must be begun before its
    // tag opens and ended after the tag closes.
    if ( !m_CurrNsPrefix.empty()  &&  IsNsQualified() ) {
        m_Output.PutString(m_CurrNsPrefix);
        m_Output.PutChar(':');
    }
    m_Output.PutString(name);
}

// Builds an element name from the frames, starting depth frames below the top. For a member name
// in class Person the result is Person_name, and for an element of a list held by that member
// Person_name_E. In standard or enforced mode the member gives just name, and the _E is left out.
void CObjectOStreamXml::PrintTagName(size_t depth)
{
    const TFrame& frame = FetchFrameFromTop(depth);
    switch (frame.GetFrameType()) {
    case CObjectStackFrame::eFrameNamed:
    case CObjectStackFrame::eFrameArray:
    case CObjectStackFrame::eFrameClass:
    case CObjectStackFrame::eFrameChoice: {
        const string& name = frame.GetTypeInfo()->GetName();
        if ( !name.empty() ) {
            WriteTag(name);
        } else {
            // A type without a name borrows that of the frame below it, so unnamed types leave no
            // trace in the element name.
            PrintTagName(depth + 1);
        }
        return;
    }
    case CObjectStackFrame::eFrameClassMember:
    case CObjectStackFrame::eFrameChoiceVariant:
        if ( !x_InStdOrEnforced() ) {
            PrintTagName(depth + 1);
            m_Output.PutChar('_');
        }
        WriteTag(frame.GetMemberId().GetName());
        return;
    case CObjectStackFrame::eFrameArrayElement:
        PrintTagName(depth + 1);
        if ( !x_InStdOrEnforced() ) {
            m_Output.PutString("_E");
        }
        return;
    default:
        break;
    }
    ThrowError1(DIAG_COMPILE_INFO, fIllegalCall, "illegal frame type");
}

void CObjectOStreamXml::OpenStackTag(size_t depth)
{
    OpenTagStart();
    PrintTagName(depth);
    OpenTagEnd();
}

void CObjectOStreamXml::OpenTag(const string& name)
{
    OpenTagStart();
    WriteTag(name);
    OpenTagEnd();
}

// An element written as an attribute or self-closed has no end tag.
void CObjectOStreamXml::x_Close(const string* name, size_t depth)
{
    // Three endings are possible. A self-closed element needs nothing more. An attribute needs its
    // quote, and the started state lets the next attribute add its leading space. Everything else
    // gets a full end tag, whose name must come out the same as when it was opened.
    if (m_LastTagAction == eLastTagSelfClosed) {
        m_LastTagAction = eLastTagClosed;
    } else if (m_LastTagAction == eLastTagAttribute) {
        m_Output.PutChar('"');
        m_LastTagAction = eLastTagStarted;
    } else {
        CloseTagStart();
        if (name) {
            WriteTag(*name);
        } else {
            PrintTagName(depth);
        }
        CloseTagEnd();
    }
}

void CObjectOStreamXml::CloseTag(const string& name)
{
    x_Close(&name, 0);
}

void CObjectOStreamXml::CloseStackTag(size_t depth)
{
    // The name is not stored but built again from the stack, so the frame used by OpenStackTag
    // must be back at the same depth.
    x_Close(0, depth);
}

bool CObjectOStreamXml::WillHaveName(TTypeInfo elementType)
{
    return xml_names::WillHaveName(elementType);
}

bool CObjectOStreamXml::CheckStdXml(TTypeInfo type)
{
    // The current mode goes in along with the type, so the answer can depend on the types written
    // before this one.
    m_StdXml = xml_names::IsStdXml(type, m_StdXml);
    return m_StdXml;
}


/////////////////////////////////////////////////////////////////////////////
// Special cases and characters

bool CObjectOStreamXml::x_SpecialCaseWrite(void)
{
    switch (m_SpecialCaseMode) {
    case eSpecialCase_Default:
        OpenTagEndBack();
        SelfCloseTagEnd();
        return true;
    case eSpecialCase_Nil:
        OpenTagEndBack();
        m_Output.PutString(m_UseSchemaRef ? " xs:nil=\"true\"" : " nil=\"true\"");
        SelfCloseTagEnd();
        return true;
    default:
        return false;
    }
}

void CObjectOStreamXml::WriteEscapedChar(char c)
{
    switch (c) {
    case '"':  m_Output.PutString("&quot;");  return;
    case '&':  m_Output.PutString("&amp;");  return;
    case '\'': m_Output.PutString("&apos;");  return;
    case '<':  m_Output.PutString("&lt;");  return;
    case '>':  m_Output.PutString("&gt;");  return;
    default:   break;
    }
    unsigned char u = (unsigned char) c;
    // Control characters become references in lowercase hex without a leading zero: a line feed
    // gives &#xa; and 0x1F gives &#x1f;. Written raw in an attribute, tabs and line feeds would be
    // read back as spaces.
    if (u < 0x20) {
        static const char kHex[] = "0123456789abcdef";
        m_Output.PutString("&#x");
        if (u >= 16) {
            m_Output.PutChar(kHex[u >> 4]);
        }
        m_Output.PutChar(kHex[u & 15]);
        m_Output.PutChar(';');
        return;
    }
    m_Output.PutChar(c);
}

// Writes the character at pos in the document's encoding. When several bytes are decoded as one
// UTF-8 symbol, pos is moved along, and the caller's own ++ then steps to the next character.
void CObjectOStreamXml::WriteEncodedChar(const char*& pos, const char* end,
                                         EStringType type)
{
    EEncoding out = m_Encoding;
    EEncoding src = type == eStringTypeUTF8 ? eEnc_Utf8 : m_StringEncoding;
    // With no document encoding set, text in another encoding is converted to UTF-8, which is what
    // XML readers assume when no encoding is declared.
    if (out == eEnc_Unknown  &&  type != eStringTypeUTF8) {
        out = eEnc_Utf8;
    }
    unsigned char c = (unsigned char) *pos;
    char bytes[8];
    size_t count = 0;
    // ASCII is the same in all of these encodings, and text already in the document's single-byte
    // encoding needs no conversion, so the byte is copied.
    if (c < 128  ||  (out == src  &&  out > eEnc_Ascii)) {
        bytes[count++] = (char) c;
    } else {
        // Text of an unknown encoding is taken as UTF-8: either way it is
        // decoded once, and what is not UTF-8 is replaced.
        const TUnicodeSymbol sym = src > eEnc_Ascii ? CUtf8::CharToSymbol((char) c, src)
                                                   : DecodeUtf8Symbol(pos, end);
        char single = 0;
        if (out == eEnc_Unknown  ||  out == eEnc_Utf8) {
            string utf8;
            CUtf8::x_AppendChar(utf8, sym);
            for (char b : utf8) {
                bytes[count++] = b;
            }
        } else if (out != eEnc_Ascii  &&  sym < 256  &&
                   (single = CUtf8::SymbolToChar(sym, out)) != 0) {
            bytes[count++] = single;
        } else {
            // Past what the document's encoding can hold.
            static const char kHex[] = "0123456789abcdef";
            char ref[16];
            size_t n = 0;
            // Digits are collected from the lowest up and then written in reverse: the symbol 20AC
            // is stored as c, a, 0, 2 and comes out as &#x20ac;.
            for (TUnicodeSymbol rest = sym;  rest;  rest >>= 4) {
                ref[n++] = kHex[rest & 15];
            }
            m_Output.PutString("&#x");
            while (n > 0) {
                m_Output.PutChar(ref[--n]);
            }
            m_Output.PutChar(';');
            return;
        }
    }
    for (size_t i = 0;  i < count;  ++i) {
        char b = bytes[i];
        unsigned char u = (unsigned char) b;
        // Apart from tab, line feed and carriage return, XML 1.0 allows no control characters, not
        // even as references, so they are replaced unless m_FixMethod lets them through.
        if (u >= 1  &&  u < 0x20  &&  b != '\t'  &&  b != '\n'  &&  b != '\r'  &&
            m_FixMethod != eFNP_Allow) {
            b = ReplaceVisibleChar(b, m_FixMethod, this, string());
        }
        WriteEscapedChar(b);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Values

void CObjectOStreamXml::WriteBool(bool data)
{
    if (x_SpecialCaseWrite()) {
        return;
    }
    if (x_InStdOrEnforced()) {
        m_Output.PutString(data ? "true" : "false");
        return;
    }
    // Outside standard mode a boolean is an attribute of its own element, as in <a value="true"/>.
    // In standard mode it is the element's text.
    OpenTagEndBack();
    m_Output.PutString(data ? " value=\"true\"" : " value=\"false\"");
    SelfCloseTagEnd();
}

void CObjectOStreamXml::WriteChar(char data)
{
    WriteEscapedChar(data);
}

void CObjectOStreamXml::WriteInt4(Int4 data)
{
    if ( !x_SpecialCaseWrite() ) {
        m_Output.PutInt4(data);
    }
}

void CObjectOStreamXml::WriteUint4(Uint4 data)
{
    if ( !x_SpecialCaseWrite() ) {
        m_Output.PutUint4(data);
    }
}

void CObjectOStreamXml::WriteInt8(Int8 data)
{
    if ( !x_SpecialCaseWrite() ) {
        m_Output.PutInt8(data);
    }
}

void CObjectOStreamXml::WriteUint8(Uint8 data)
{
    if ( !x_SpecialCaseWrite() ) {
        m_Output.PutUint8(data);
    }
}

void CObjectOStreamXml::WriteFloat(float data) { WriteDouble2(data, 6); }
void CObjectOStreamXml::WriteDouble(double data) { WriteDouble2(data, 15); }

void CObjectOStreamXml::WriteDouble2(double data, unsigned int digits)
{
    if (x_SpecialCaseWrite()) {
        return;
    }
    // NaN, INF and -INF are the spellings that XML Schema defines for these doubles.
    if (std::isnan(data)) {
        m_Output.PutString("NaN");
        return;
    }
    if (std::isinf(data)) {
        m_Output.PutString(data < 0 ? "-INF" : "INF");
        return;
    }
    char buffer[512];
    size_t width = 0;
    if (m_RealFmt == eRealGeneral) {
        if (m_FastWriteDouble) {
            width = NStr::DoubleToStringPosix(data, digits, buffer, sizeof(buffer));
        } else {
            int n = snprintf(buffer, sizeof(buffer), "%.*g", int(digits), data);
            width = n > 0 ? size_t(n) : 0;
            // The locale may have put a comma for the decimal point. One replacement is enough,
            // because %g writes no thousands separators.
            if (char* comma = (char*) memchr(buffer, ',', width)) {
                *comma = '.';
            }
        }
        m_Output.PutString(buffer, width);
        return;
    }
    // Zero has to leave before the logarithm below, which would be minus infinity and could not be
    // turned into an int.
    if (data == 0.0) {
        m_Output.PutString(std::signbit(data) ? "-0" : "0");
        return;
    }
    int exponent = int(std::ceil(std::log10(std::fabs(data))));
    // Places after the point are chosen to give about digits significant figures. With 15 digits,
    // 1234.5 has the exponent 4 and gets 11 places, while 0.0025 has the exponent -2 and gets 17.
    // The largest double needs 309 digits before the point, which still fits into buffer.
    int precision = int(digits) - exponent;
    if (precision < 0) {
        precision = 0;
    } else if (precision > 64) {
        precision = 64;
    }
    int n = snprintf(buffer, sizeof(buffer), "%.*f", precision, data);
    width = n > 0  &&  size_t(n) < sizeof(buffer) ? size_t(n) : 0;
    // the point may be the locale's
    for (size_t i = 0;  i < width;  ++i) {
        if (buffer[i] == ',') {
            buffer[i] = '.';
        }
    }
    // Trailing zeros are dropped, then a bare point, so 1234.50000000000 ends as 1234.5. With no
    // decimal places the zeros belong to the whole number and must stay.
    if (precision > 0) {
        while (width > 0  &&  buffer[width - 1] == '0') {
            --width;
        }
        if (width > 0  &&  buffer[width - 1] == '.') {
            --width;
        }
    }
    m_Output.PutString(buffer, width);
}

void CObjectOStreamXml::WriteString(const string& s, EStringType type)
{
    if (x_SpecialCaseWrite()) {
        return;
    }
    const char* end = s.data() + s.size();
    // The text ends at its first NUL or at its end, whichever comes first. WriteEncodedChar may
    // move p within a sequence of several bytes.
    for (const char* p = s.data();  p < end  &&  *p != '\0';  ++p) {
        WriteEncodedChar(p, end, type);
    }
}

void CObjectOStreamXml::CopyString(CObjectIStream& in, EStringType type)
{
    string s;
    in.ReadString(s, type);
    m_SpecialCaseMode = eSpecialCase_None;
    // How the reader met the string, as a default or as nil, is known only after ReadString, and
    // it is passed on so that the copy shows the same special case. The reader's mark is then
    // reset so that it does not colour the next value.
    if (in.m_SpecialCaseUsed == CObjectIStream::eReadAsDefault) {
        m_SpecialCaseMode = eSpecialCase_Default;
    } else if (in.m_SpecialCaseUsed == CObjectIStream::eReadAsNil) {
        m_SpecialCaseMode = eSpecialCase_Nil;
    }
    in.m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
    try {
        WriteString(s, type);
    } catch (...) {
        m_SpecialCaseMode = eSpecialCase_None;
        throw;
    }
    m_SpecialCaseMode = eSpecialCase_None;
}

// Escapes byte by byte, with no change of encoding and no check for special cases, unlike
// WriteString.
void CObjectOStreamXml::WriteStringStore(const string& s)
{
    for (char c : s) {
        WriteEscapedChar(c);
    }
}

void CObjectOStreamXml::CopyStringStore(CObjectIStream& in)
{
    string s;
    in.ReadStringStore(s);
    WriteStringStore(s);
}

void CObjectOStreamXml::WriteCString(const char* s)
{
    if ( !s ) {
        // A null pointer leaves the element self-closed, whereas an empty string leaves a start
        // tag and an end tag.
        OpenTagEndBack();
        SelfCloseTagEnd();
        return;
    }
    WriteString(string(s), eStringTypeVisible);
}

void CObjectOStreamXml::WriteNull(void)
{
    OpenTagEndBack();
    SelfCloseTagEnd();
}

void CObjectOStreamXml::WriteEnum(const CEnumeratedTypeValues& values,
                                  TEnumValueType value)
{
    // The name may come back empty for an integer type whose value has no name; x_WriteEnum then
    // writes the number.
    x_WriteEnum(values, value, values.FindNameEx(value, values.IsInteger()));
}

void CObjectOStreamXml::CopyEnum(const CEnumeratedTypeValues& values,
                                 CObjectIStream& in)
{
    WriteEnum(values, in.ReadEnum(values));
}

void CObjectOStreamXml::x_WriteEnum(const CEnumeratedTypeValues& values,
                                    TEnumValueType value, const string& name)
{
    // a type whose data spec is 4 holds enumerations as plain text
    for (size_t i = 0;  i < GetStackDepth();  ++i) {
        const TFrame& frame = FetchFrameFromTop(i);
        if (frame.HasTypeInfo()) {
            if (frame.GetTypeInfo()->GetDataSpec() == 4) {
                if (values.IsInteger()  ||  name.empty()) {
                    m_Output.PutInt4(value);
                } else {
                    WriteString(name, eStringTypeVisible);
                }
                return;
            }
            break;
        }
    }
    // Inside an attribute there is no tag to rework, so the name, or the number when there is
    // none, is the attribute's text.
    if (m_Attlist) {
        WriteString(name.empty() ? NStr::IntToString(value) : name,
                    eStringTypeVisible);
        return;
    }
    bool byValue = name.empty()  ||  (m_NamedIntegersByValue  &&  values.IsInteger());
    const string& typeName = values.GetName();
    CObjectStackFrame::EFrameType kind = TopFrame().GetFrameType();
    // In a member, variant or array element frame the surrounding tag already serves the value.
    // Elsewhere the enumeration opens a tag with its type's name, unless an enclosing alias has
    // asked for that tag to be skipped.
    bool standalone = !m_SkipNextTag  &&  !typeName.empty()  &&
        kind != CObjectStackFrame::eFrameClassMember  &&
        kind != CObjectStackFrame::eFrameChoiceVariant  &&
        kind != CObjectStackFrame::eFrameArrayElement;
    m_SkipNextTag = false;
    if (standalone) {
        OpenTag(typeName);
    }
    if (byValue) {
        m_Output.PutInt4(value);
    } else {
        // The name goes into the start tag. An integer type also keeps its number as text, as in
        // <a value="name">5</a>, while a plain enumeration is self-closed: <a value="name"/>.
        OpenTagEndBack();
        m_Output.PutString(" value=\"");
        WriteString(name, eStringTypeVisible);
        m_Output.PutChar('"');
        if (values.IsInteger()) {
            OpenTagEnd();
            m_Output.PutInt4(value);
        } else {
            SelfCloseTagEnd();
        }
    }
    if (standalone) {
        CloseTag(typeName);
    }
}

void CObjectOStreamXml::x_WriteXmlns(const string& prefix, const string& name)
{
    m_Output.PutEol(false);
    m_Output.PutString("    xmlns");
    if ( !prefix.empty() ) {
        m_Output.PutChar(':');
        m_Output.PutString(prefix);
    }
    m_Output.PutString("=\"");
    m_Output.PutString(name);
    m_Output.PutChar('"');
}

void CObjectOStreamXml::WriteAnyContentObject(const CAnyContentObject& obj)
{
    const string& nsName = obj.GetNamespaceName();
    // The result tells whether the namespace is new and so needs a declaration on this element.
    // The matching x_EndNamespace comes after the closing tag, which still needs the prefix.
    bool isNewNs = x_BeginNamespace(nsName, obj.GetNamespacePrefix());
    string name = obj.GetName();
    if (name.empty()  &&  !StackIsEmpty()  &&  TopFrame().HasMemberId()) {
        name = TopFrame().GetMemberId().GetName();
    }
    if (name.empty()) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "AnyContent object must have name");
    }
    OpenTag(name);
    // Attributes and namespace declarations go out in schema mode alone; otherwise the element
    // carries just its value.
    if (m_UseSchemaRef) {
        OpenTagEndBack();
        if (isNewNs) {
            x_WriteXmlns(m_CurrNsPrefix, nsName);
        }
        // attribute mode keeps the maps while the attributes' namespaces end
        bool savedAttlist = m_Attlist;
        m_Attlist = true;
        for (const CSerialAttribInfoItem& attr : obj.GetAttributes()) {
            const string& attrNs = attr.GetNamespaceName();
            if (x_BeginNamespace(attrNs, string())) {
                x_WriteXmlns(m_CurrNsPrefix, attrNs);
            }
            m_Output.PutEol(false);
            m_Output.PutIndent();
            m_Output.PutString("    ");
            // an attribute of no namespace takes no prefix
            if ( !attrNs.empty()  &&  !m_CurrNsPrefix.empty() ) {
                m_Output.PutString(m_CurrNsPrefix);
                m_Output.PutChar(':');
            }
            m_Output.PutString(attr.GetName());
            m_Output.PutString("=\"");
            WriteString(attr.GetValue(), eStringTypeUTF8);
            m_Output.PutChar('"');
            x_EndNamespace(attrNs);
        }
        // This must be put back before OpenTagEnd, which would write no closing bracket in
        // attribute mode.
        m_Attlist = savedAttlist;
        OpenTagEnd();
    }
    const string& value = obj.GetValue();
    if (value.empty()) {
        OpenTagEndBack();
        SelfCloseTagEnd();
        // CloseTag is not called for this element, so the state that it would have left is set by
        // hand.
        m_LastTagAction = eLastTagClosed;
    } else {
        bool lastClosed = x_CopyAnyContentValue(value);
        // After nested elements the end tag goes on a line of its own; after character data it
        // stays on the same line, so no space is added to the text.
        m_EndTag = lastClosed;
        m_SkipIndent = !lastClosed;
        CloseTag(name);
    }
    x_EndNamespace(nsName);
}

// Stored XML goes out with its markup as it is and its text escaped; the
// layout follows the nesting of the elements.  True when the text ends in
// an element rather than in character data.
bool CObjectOStreamXml::x_CopyAnyContentValue(const string& value)
{
    // The element's own start tag has just been closed, so a value that begins with an element
    // starts on a new line.
    bool afterGt = true;
    bool inTag = false;
    bool lastClosed = false;
    char quote = 0;
    const bool prefixed = m_UseSchemaRef  &&  !m_CurrNsPrefix.empty();
    const char* end = value.data() + value.size();
    for (const char* p = value.data();  p < end;  ++p) {
        char c = *p;
        if (quote) {
            // an attribute value: only its closing quote is markup
            if (c == quote) {
                m_Output.PutChar(c);
                quote = 0;
            } else {
                WriteEncodedChar(p, end, eStringTypeUTF8);
            }
            continue;
        }
        // A self-closing tag will have no end tag to undo the indent that its opening bracket
        // added, so that is done here. The slash itself is written further down as an ordinary
        // character.
        if (c == '/'  &&  p + 1 < end  &&  p[1] == '>') {
            m_Output.DecIndentLevel(2);
            lastClosed = true;
        }
        if (c == '<') {
            bool closing = p + 1 < end  &&  p[1] == '/';
            if (closing) {
                m_Output.DecIndentLevel(2);
                // An end tag moves to a new line only straight after another element's end. For
                // <b>x</b> the x lies between, so it all stays on one line.
                if (lastClosed  &&  afterGt) {
                    m_Output.PutEol(false);
                    m_Output.PutIndent();
                }
                m_Output.PutString("</");
                ++p;
                lastClosed = true;
            } else {
                if (afterGt) {
                    m_Output.PutEol(false);
                    m_Output.PutIndent();
                }
                m_Output.IncIndentLevel(2);
                m_Output.PutChar('<');
                lastClosed = false;
            }
            // Stored markup carries no prefix of its own here, so start and end tags both get the
            // one in force.
            if (prefixed) {
                m_Output.PutString(m_CurrNsPrefix);
                m_Output.PutChar(':');
            }
            inTag = true;
            continue;
        }
        if (c == '>') {
            m_Output.PutChar(c);
            afterGt = true;
            inTag = false;
            continue;
        }
        // An equals sign begins an attribute value only inside a tag and right before a quote.
        // Remembering which quote it was lets the other kind appear within the value.
        if (inTag  &&  c == '='  &&  p + 1 < end  &&  (p[1] == '"'  ||  p[1] == '\'')) {
            quote = p[1];
            m_Output.PutChar('=');
            m_Output.PutChar(quote);
            ++p;
        } else {
            WriteEncodedChar(p, end, eStringTypeUTF8);
        }
        afterGt = false;
    }
    // For <b>x</b> the result is true, and for plain x it is false, as no element ended there.
    return lastClosed  &&  afterGt;
}

void CObjectOStreamXml::CopyAnyContentObject(CObjectIStream& in)
{
    CAnyContentObject obj;
    in.ReadAnyContentObject(obj);
    WriteAnyContentObject(obj);
}

void CObjectOStreamXml::WriteBitString(const CBitString& obj)
{
    if (IsCompressed()) {
        // the compressed form is the bit-vector library's own serialization,
        // which the system does not have: fail rather than write a form its
        // reader would misread
        ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,
                    "CObjectOStreamXml::WriteBitString: compressed bit strings "
                    "not implemented");
    }
    size_t size = obj.size();
    for (size_t i = 0;  i < size;  ++i) {
        m_Output.PutChar(obj.get_bit(i) ? '1' : '0');
    }
}

void CObjectOStreamXml::CopyBitString(CObjectIStream& in)
{
    // The whole bit string is read into memory first, then written from there.
    CBitString obj;
    in.ReadBitString(obj);
    WriteBitString(obj);
}

void CObjectOStreamXml::WriteBase64Bytes(const char* bytes, size_t length)
{
    const size_t kChunk = 57;
    // Short data stays within its tags on one line. For 100 bytes, 57 make a line of 76 characters
    // and the other 43 a line of 60, with line ends around and between them.
    bool lines = length > kChunk  &&  m_Output.GetUseEol();
    if (lines) {
        m_Output.PutEol(false);
    }
    for (size_t done = 0;  done < length;  ) {
        size_t n = std::min(kChunk, length - done);
        char encoded[80];
        size_t read = 0, written = 0, lineLength = 0;
        BASE64_Encode(bytes + done, n, &read, encoded, sizeof(encoded), &written,
                      &lineLength);
        m_Output.PutString(encoded, written);
        done += n;
        if (done < length) {
            m_Output.PutEol(false);
        }
    }
    if (lines) {
        m_Output.PutEol(false);
    }
}

void CObjectOStreamXml::WriteBytes(const char* bytes, size_t length)
{
    // Every byte takes two digits, so 0x0F is written as 0F and a reader can split the text in
    // pairs.
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0;  i < length;  ++i) {
        unsigned char c = (unsigned char) bytes[i];
        m_Output.PutChar(kHex[c >> 4]);
        m_Output.PutChar(kHex[c & 15]);
    }
}

void CObjectOStreamXml::WriteBytes(const ByteBlock&, const char* bytes, size_t length)
{
    if (IsCompressed()) {
        WriteBase64Bytes(bytes, length);
    } else {
        WriteBytes(bytes, length);
    }
}

void CObjectOStreamXml::WriteChars(const CharBlock&, const char* chars, size_t length)
{
    for (size_t i = 0;  i < length;  ++i) {
        WriteEscapedChar(chars[i]);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Pointers

void CObjectOStreamXml::WriteNullPointer(void)
{
    // The top frame tells which tag stands for the pointer. Where a start tag is already out, it
    // is turned into a self-closed one. Where the frame is marked Notag because the type was to
    // write its own tag, a nil element is opened here instead.
    const TFrame& top = TopFrame();
    auto nilElement = [this] {
        OpenStackTag(0);
        OpenTagEndBack();
        m_Output.PutString(m_UseSchemaRef ? " xs:nil=\"true\"" : " nil=\"true\"");
        SelfCloseTagEnd();
    };
    if (top.HasMemberId()) {
        const CMemberId& id = top.GetMemberId();
        // A member declared Notag has no element either, so the tag changed here is the one that
        // encloses it.
        if ( !top.GetNotag()  ||  id.HasNotag() ) {
            OpenTagEndBack();
            if (id.IsNillable()) {
                m_Output.PutString(m_UseSchemaRef ? " xs:nil=\"true\"" : " nil=\"true\"");
            }
            SelfCloseTagEnd();
        } else if (m_LastTagAction == eLastTagClosed) {
            nilElement();
        }
        return;
    }
    if (top.GetNotag()) {
        nilElement();
    } else {
        OpenTagEndBack();
        SelfCloseTagEnd();
    }
}

void CObjectOStreamXml::WriteObjectReference(TObjectIndex index)
{
    // The name and the index go out as one piece of text, giving <object index="3"/> for index 3;
    // no closing call is needed.
    OpenTagStart();
    m_Output.PutString("object index=\"");
    m_Output.PutUint8(Uint8(index));
    m_Output.PutChar('"');
    SelfCloseTagEnd();
}

void CObjectOStreamXml::WriteOtherBegin(TTypeInfo typeInfo)
{
    OpenTag(typeInfo->GetName());
}

void CObjectOStreamXml::WriteOtherEnd(TTypeInfo typeInfo)
{
    CloseTag(typeInfo->GetName());
}

void CObjectOStreamXml::WriteOther(TConstObjectPtr object, TTypeInfo typeInfo)
{
    // The tag with the type's name shows a reader which type the pointer actually holds.
    WriteOtherBegin(typeInfo);
    typeInfo->WriteData(*this, object);
    WriteOtherEnd(typeInfo);
}


/////////////////////////////////////////////////////////////////////////////
// Named types, classes, members and choices

void CObjectOStreamXml::WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                       TConstObjectPtr object)
{
    PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo, object);
    x_InFrame([&] {
        BeginNamedType(namedTypeInfo);
        typeInfo->WriteData(*this, object);
        EndNamedType();
    });
}

void CObjectOStreamXml::CopyNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                      CObjectStreamCopier& copier)
{
    CObjectIStream& in = copier.In();
    // Both streams get a frame, so that errors and stack-based names work on either side. The
    // input runs ahead of the output on the way in, and the frames are popped in reverse order.
    in.PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    try {
        in.BeginNamedType(namedTypeInfo);
        BeginNamedType(namedTypeInfo);
        typeInfo->CopyData(copier);
        EndNamedType();
        in.EndNamedType();
    } catch (...) {
        x_OnCopyException(copier, DIAG_COMPILE_INFO);
    }
    PopFrame();
    in.PopFrame();
}

void CObjectOStreamXml::BeginNamedType(TTypeInfo namedTypeInfo)
{
    const CAliasTypeInfo* alias = dynamic_cast<const CAliasTypeInfo*>(namedTypeInfo);
    // An enclosing alias has already written the tag. The Notag mark makes EndNamedType leave out
    // the end tag too, and a full alias passes the skipping on to the next type inside.
    if (m_SkipNextTag) {
        TopFrame().SetNotag();
        m_SkipNextTag = alias  &&  alias->IsFullAlias();
        return;
    }
    if (namedTypeInfo->GetTypeFamily() == eTypeFamilyClass) {
        CheckStdXml(namedTypeInfo);
    }
    // The namespace comes before OpenTag because the tag name takes its prefix. If it is new, the
    // declaration is then worked into the start tag just written.
    bool isNew = x_ProcessTypeNamespace(namedTypeInfo);
    OpenTag(namedTypeInfo->GetName());
    if (isNew) {
        x_WriteClassNamespace(namedTypeInfo);
    }
    if (alias) {
        m_SkipNextTag = alias->IsFullAlias();
    }
}

void CObjectOStreamXml::EndNamedType(void)
{
    m_SkipNextTag = false;
    if (TopFrame().GetNotag()) {
        TopFrame().SetNotag(false);
        return;
    }
    // The end tag needs the prefix, so it is written before the namespace ends.
    CloseTag(TopFrame().GetTypeInfo()->GetName());
    x_EndTypeNamespace();
}

void CObjectOStreamXml::WriteClass(const CClassTypeInfo* classType,
                                   TConstObjectPtr classPtr)
{
    // A class without a name has no tag and no frame. Its members are written as if they belonged
    // to whatever encloses it.
    if (classType->GetName().empty()) {
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            classType->GetMemberInfo(*i)->WriteMember(*this, classPtr);
        }
        return;
    }
    PushFrame(CObjectStackFrame::eFrameClass, classType, classPtr);
    x_InFrame([&] {
        BeginClass(classType);
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            classType->GetMemberInfo(*i)->WriteMember(*this, classPtr);
        }
        EndClass();
    });
}

void CObjectOStreamXml::x_BeginClassOrChoice(TTypeInfo type)
{
    // The tag was written one level up. The mark on this frame makes x_EndClassOrChoice skip the
    // end tag and the namespace, and clearing the flag lets nested types have their tags again.
    if (m_SkipNextTag) {
        TopFrame().SetNotag();
        m_SkipNextTag = false;
        return;
    }
    CheckStdXml(type);
    bool isNew = x_ProcessTypeNamespace(type);
    if ( !type->GetName().empty() ) {
        OpenTag(type->GetName());
        if (isNew) {
            x_WriteClassNamespace(type);
        }
    }
}

void CObjectOStreamXml::BeginClass(const CClassTypeInfo* classInfo)
{
    x_BeginClassOrChoice(classInfo);
}

void CObjectOStreamXml::x_EndClassOrChoice(bool isClass)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    if (isClass  &&  !m_Attlist  &&  m_LastTagAction != eLastTagSelfClosed) {
        EolIfEmptyTag();
    }
    const string& name = top.GetTypeInfo()->GetName();
    if ( !name.empty() ) {
        CloseTag(name);
    }
    x_EndTypeNamespace();
}

void CObjectOStreamXml::EndClass(void)
{
    x_EndClassOrChoice(true);
}

void CObjectOStreamXml::WriteClassMember(const CMemberId& memberId, TTypeInfo memberType,
                                         TConstObjectPtr memberPtr)
{
    PushFrame(CObjectStackFrame::eFrameClassMember);
    SetTopMemberId(memberId);
    x_InFrame([&] {
        // The member's type is at hand here, so the lookup that the public BeginClassMember makes
        // is not needed.
        x_BeginClassMember(memberType, memberId);
        memberType->WriteData(*this, memberPtr);
        EndClassMember();
    });
}

void CObjectOStreamXml::WriteClassMemberSpecialCase(const CMemberId& memberId,
                                                    TTypeInfo memberType,
                                                    TConstObjectPtr,
                                                    ESpecialCaseWrite how)
{
    // An attribute that has no value is simply left out.
    if (m_Attlist) {
        return;
    }
    ESpecialCaseWrite saved = m_SpecialCaseMode;
    m_SpecialCaseMode = how;
    try {
        if (memberId.HasNotag()) {
            // With no element of its own, the member's special case falls on the enclosing start
            // tag, which becomes self-closed. Marking the enclosing frame Notag keeps its end tag
            // from being written afterwards.
            x_SpecialCaseWrite();
            TopFrame().SetNotag();
            m_LastTagAction = eLastTagClosed;
        } else {
            PushFrame(CObjectStackFrame::eFrameClassMember);
            SetTopMemberId(memberId);
            x_InFrame([&] {
                (void) memberType;
                OpenStackTag(0);
                x_SpecialCaseWrite();
                CloseStackTag(0);
            });
        }
    } catch (...) {
        // The mode is restored on both ways out, because the value writers test it for whatever
        // they write next.
        m_SpecialCaseMode = saved;
        throw;
    }
    m_SpecialCaseMode = saved;
}


void CObjectOStreamXml::x_BeginClassMember(TTypeInfo memberType, const CMemberId& id)
{
    ETypeFamily family = GetRealTypeFamily(memberType);
    if ( !x_InStdOrEnforced() ) {
        // Outside standard mode a member always has its own element, named after both the class
        // and the member.
        OpenStackTag(0);
    } else if (id.IsAttlist()) {
        // Attributes belong inside the start tag, so its closing bracket is taken back.
        // EndClassMember puts it on again once they are written.
        if (m_LastTagAction == eLastTagClosed) {
            OpenTagEndBack();
        }
        m_Attlist = true;
        TopFrame().SetNotag();
        return;
    } else {
        bool noElement;
        // In standard mode a member of a class or container type relies on the tags its type
        // writes, so only primitive members get an element here. In merely enforced mode, the
        // single exception is a list that xml_names recognises by type and name.
        if (m_StdXml  ||  !m_EnforcedStdXml) {
            noElement = family != eTypeFamilyPrimitive  ||  id.HasNotag()  ||
                id.HasAnyContent();
        } else {
            noElement = xml_names::IsNamedPrimitiveList(memberType, id.GetName());
        }
        if (noElement) {
            TopFrame().SetNotag();
        } else {
            OpenStackTag(0);
        }
    }
    if (family == eTypeFamilyPrimitive) {
        // For a primitive without an element the text stands directly in the enclosing one, and
        // this keeps the end tag from moving to a new line.
        m_SkipIndent = id.HasNotag();
    }
}

void CObjectOStreamXml::BeginClassMember(const CMemberId& id)
{
    // The type is not passed in, so it is looked up by the member's name in the class one frame
    // below. If it cannot be found, the member gets an element of its own.
    TTypeInfo memberType = 0;
    if (GetStackDepth() > 1) {
        const TFrame& below = FetchFrameFromTop(1);
        if (const CClassTypeInfoBase* c =
            dynamic_cast<const CClassTypeInfoBase*>(below.GetTypeInfo())) {
            TMemberIndex index = c->GetItems().Find(id.GetName());
            if (index != kNoItemIndex) {
                memberType = c->GetItems().GetItemInfo(index)->GetTypeInfo();
            }
        }
    }
    if ( !memberType ) {
        OpenStackTag(0);
        return;
    }
    x_BeginClassMember(memberType, id);
}

void CObjectOStreamXml::EndClassMember(void)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        // Attribute mode must end before OpenTagEnd is called, since only then does that write the
        // bracket which completes the start tag.
        m_Attlist = false;
        if (m_LastTagAction == eLastTagStarted) {
            OpenTagEnd();
        }
        return;
    }
    CloseStackTag(0);
}

void CObjectOStreamXml::BeginChoice(const CChoiceTypeInfo* choiceType)
{
    x_BeginClassOrChoice(choiceType);
}

void CObjectOStreamXml::EndChoice(void)
{
    x_EndClassOrChoice(false);
}

void CObjectOStreamXml::BeginChoiceVariant(const CChoiceTypeInfo* choiceType,
                                           const CMemberId& id)
{
    if ( !x_InStdOrEnforced() ) {
        OpenStackTag(0);
        return;
    }
    const CVariantInfo* v = 0;
    TMemberIndex index = choiceType->GetVariants().Find(id.GetName());
    if (index != kNoItemIndex) {
        v = choiceType->GetVariantInfo(index);
    }
    TTypeInfo type = v ? v->GetTypeInfo() : 0;
    // A variant whose type cannot be found is treated as a primitive, so it gets an element unless
    // it is marked Notag.
    ETypeFamily family = type ? GetRealTypeFamily(type) : eTypeFamilyPrimitive;
    bool noElement;
    if (m_StdXml  ||  !m_EnforcedStdXml) {
        noElement = family != eTypeFamilyPrimitive  ||  id.HasNotag();
    } else {
        noElement = type  &&  xml_names::IsNamedPrimitiveList(type, id.GetName());
    }
    if (noElement) {
        TopFrame().SetNotag();
    } else {
        OpenStackTag(0);
    }
    if (family == eTypeFamilyPrimitive) {
        m_SkipIndent = id.HasNotag();
    }
}

void CObjectOStreamXml::EndChoiceVariant(void)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    CloseStackTag(0);
}

void CObjectOStreamXml::WriteChoiceContents(const CChoiceTypeInfo* choiceType,
                                            TConstObjectPtr choicePtr)
{
    TMemberIndex index = choiceType->GetIndex(choicePtr);
    // With no variant selected there is nothing to write, and no frame is pushed.
    if (index == kNoItemIndex) {
        return;
    }
    const CVariantInfo* v = choiceType->GetVariantInfo(index);
    PushFrame(CObjectStackFrame::eFrameChoiceVariant);
    SetTopMemberId(v->GetId());
    x_InFrame([&] {
        BeginChoiceVariant(choiceType, v->GetId());
        v->WriteVariant(*this, choicePtr);
        EndChoiceVariant();
    });
}


/////////////////////////////////////////////////////////////////////////////
// Containers

void CObjectOStreamXml::BeginContainer(const CContainerTypeInfo* containerType)
{
    bool isNew = x_ProcessTypeNamespace(containerType);
    if ( !m_StdXml  &&  GetStackDepth() > 1 ) {
        const TFrame& below = FetchFrameFromTop(1);
        if (TopFrame().GetFrameType() == CObjectStackFrame::eFrameArray  &&
            below.GetFrameType() == CObjectStackFrame::eFrameNamed) {
            const CClassTypeInfo* c =
                dynamic_cast<const CClassTypeInfo*>(below.GetTypeInfo());
            // An implicit class is no more than a wrapper around its container. Its tag already
            // encloses the elements, so the container must not add a second one.
            if (c  &&  c->Implicit()) {
                TopFrame().SetNotag();
                return;
            }
        }
    }
    if ( !containerType->GetName().empty() ) {
        OpenTag(containerType->GetName());
        if (isNew) {
            x_WriteClassNamespace(containerType);
        }
    }
}

void CObjectOStreamXml::EndContainer(void)
{
    TFrame& top = TopFrame();
    if ( !m_StdXml  &&  !top.GetNotag()  &&  !top.GetTypeInfo()->GetName().empty() ) {
        CloseTag(top.GetTypeInfo()->GetName());
    }
    top.SetNotag(false);
    x_EndTypeNamespace();
}

void CObjectOStreamXml::BeginArrayElement(TTypeInfo elementType)
{
    if (x_InStdOrEnforced()) {
        TTypeInfo real = GetRealTypeInfo(elementType);
        const CPrimitiveTypeInfo* primitive =
            dynamic_cast<const CPrimitiveTypeInfo*>(real);
        // In standard mode such elements bring their own tags, and one from here would wrap them
        // twice. Primitives have none, so they get a tag named from the stack.
        if ( !primitive  ||  primitive->GetPrimitiveValueType() == ePrimitiveValueAny ) {
            TopFrame().SetNotag();
            return;
        }
    }
    OpenStackTag(0);
}

void CObjectOStreamXml::EndArrayElement(void)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    CloseStackTag(0);
}

void CObjectOStreamXml::BeginContainerElement(TTypeInfo elementType)
{
    if ( !WillHaveName(elementType) ) {
        BeginArrayElement(elementType);
    }
}

void CObjectOStreamXml::EndContainerElement(void)
{
    const TFrame& top = TopFrame();
    // Mirrors the test in BeginContainerElement: an element whose type writes its own name had no
    // tag opened for it and must not have one closed.
    if (top.GetFrameType() != CObjectStackFrame::eFrameArrayElement  ||
        !WillHaveName(top.GetTypeInfo())) {
        EndArrayElement();
    }
}

namespace {
// These are the modes in which x_WriteContents passes over a NULL element instead of raising an
// error.
bool s_LenientVerify(ESerialVerifyData verify)
{
    return verify == eSerialVerifyData_No  ||  verify == eSerialVerifyData_Never  ||
        verify == eSerialVerifyData_DefValue  ||
        verify == eSerialVerifyData_DefValueAlways;
}
} // namespace

void CObjectOStreamXml::x_WriteContents(const CContainerTypeInfo* containerType,
                                        TConstObjectPtr containerPtr)
{
    TTypeInfo elementType = containerType->GetElementType();
    const CPointerTypeInfo* pointerType =
        elementType->GetTypeFamily() == eTypeFamilyPointer
        ? dynamic_cast<const CPointerTypeInfo*>(elementType) : 0;
    bool named = WillHaveName(elementType);
    bool empty = true;
    // Walks the container and hands over the elements that exist. The continue for a skipped NULL
    // still runs the loop's condition, so the iterator moves on. Skipped elements leave empty set,
    // which makes a list of nothing but NULLs count as empty.
    auto each = [&](auto write) {
        CContainerTypeInfo::CConstIterator i;
        if ( !containerType->InitIterator(i, containerPtr) ) {
            return;
        }
        do {
            TConstObjectPtr element = containerType->GetElementPtr(i);
            if (pointerType  &&  !pointerType->GetObjectPointer(element)) {
                if ( !s_LenientVerify(m_VerifyData) ) {
                    ThrowError1(DIAG_COMPILE_INFO, fUnassigned,
                                "NULL element while writing container " +
                                containerType->GetName());
                }
                continue;
            }
            empty = false;
            write(element);
        } while (containerType->NextElement(i));
    };
    // The named frame makes x_WriteEnum see a value that stands alone, so it opens a tag for each
    // one.
    if (named && dynamic_cast<const CEnumeratedTypeInfo*>(elementType)) {
        // a named enumeration in a member's list is written under its own tag
        PushFrame(CObjectStackFrame::eFrameNamed, elementType);
        x_InFrame([&] {
            each([&](TConstObjectPtr element) { elementType->WriteData(*this, element); });
        });
    } else if (named) {
        each([&](TConstObjectPtr element) { elementType->WriteData(*this, element); });
    } else {
        // One frame serves all the elements. BeginArrayElement may mark it Notag, and
        // EndArrayElement clears the mark again before the next element.
        PushFrame(CObjectStackFrame::eFrameArrayElement, elementType);
        x_InFrame([&] {
            each([&](TConstObjectPtr element) {
                BeginArrayElement(elementType);
                elementType->WriteData(*this, element);
                EndArrayElement();
            });
        });
    }
    if (empty) {
        size_t depth = GetStackDepth();
        const TFrame* below = 0;
        // A named container has pushed its own frame, so the wrapper lies one below it. An unnamed
        // one has pushed none, and the wrapper is the top frame itself.
        if (depth > 1  &&
            TopFrame().GetFrameType() == CObjectStackFrame::eFrameArray) {
            below = &FetchFrameFromTop(1);
        } else if (depth > 0) {
            below = &TopFrame();
        }
        if (below  &&  below->GetFrameType() == CObjectStackFrame::eFrameNamed) {
            const CClassTypeInfo* c =
                dynamic_cast<const CClassTypeInfo*>(below->GetTypeInfo());
            // Some implicit classes must hold at least one element. The check comes after the walk
            // because only then is it known that nothing was written.
            if (c  &&  c->Implicit()  &&  c->IsImplicitNonEmpty()) {
                ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "container is empty");
            }
        }
    }
}

void CObjectOStreamXml::WriteContainer(const CContainerTypeInfo* containerType,
                                       TConstObjectPtr containerPtr)
{
    // Without a name there is no tag of its own, so the elements go straight into the enclosing
    // element.
    if (containerType->GetName().empty()) {
        x_WriteContents(containerType, containerPtr);
        return;
    }
    PushFrame(CObjectStackFrame::eFrameArray, containerType, containerPtr);
    x_InFrame([&] {
        // An empty list comes out as a start tag and an end tag on the same line.
        OpenStackTag(0);
        x_WriteContents(containerType, containerPtr);
        EolIfEmptyTag();
        CloseStackTag(0);
    });
}


/////////////////////////////////////////////////////////////////////////////
// Namespaces (schema mode only)

bool CObjectOStreamXml::x_ProcessTypeNamespace(TTypeInfo type)
{
    if ( !m_UseSchemaRef ) {
        return false;
    }
    string name;
    if (type->HasNamespaceName()) {
        name = type->GetNamespaceName();
    } else if (m_NsPrefixes.empty()) {
        name = m_DefaultSchemaNamespace;
    }
    return x_BeginNamespace(name, type->GetNamespacePrefix());
}

bool CObjectOStreamXml::x_BeginNamespace(const string& name, const string& prefix)
{
    if ( !m_UseSchemaRef  ||  name.empty() ) {
        return false;
    }
    auto known = m_NsNameToPrefix.find(name);
    // A known namespace needs no new declaration, but its prefix is still pushed, because the
    // matching x_EndNamespace will pop one entry.
    if (known != m_NsNameToPrefix.end()) {
        m_CurrNsPrefix = known->second;
        m_NsPrefixes.push_back(m_CurrNsPrefix);
        return false;
    }
    string unique = prefix;
    // Letters are added until the prefix is free: if p is taken it becomes pa, and if that is
    // taken too, pab. An empty prefix that is in use becomes a.
    for (char letter = 'a';  m_NsPrefixToName.count(unique) != 0;
         letter = letter == 'z' ? 'a' : char(letter + 1)) {
        unique += letter;
    }
    m_NsNameToPrefix[name] = unique;
    m_NsPrefixToName[unique] = name;
    m_CurrNsPrefix = unique;
    m_NsPrefixes.push_back(unique);
    return true;
}

// Undoes one x_BeginNamespace that was given the same name. An empty name pushed nothing, so it
// pops nothing either.
void CObjectOStreamXml::x_EndNamespace(const string& name)
{
    if ( !m_UseSchemaRef  ||  name.empty()  ||  m_NsPrefixes.empty() ) {
        return;
    }
    string popped = m_NsPrefixes.back();
    m_NsPrefixes.pop_back();
    // The binding is forgotten once no enclosing element uses the prefix any more; while one does,
    // its declaration still holds.
    if (std::find(m_NsPrefixes.begin(), m_NsPrefixes.end(), popped) ==
        m_NsPrefixes.end()) {
        auto p = m_NsPrefixToName.find(popped);
        if (p != m_NsPrefixToName.end()) {
            m_NsNameToPrefix.erase(p->second);
            m_NsPrefixToName.erase(p);
        }
    }
    m_CurrNsPrefix = m_NsPrefixes.empty() ? string() : m_NsPrefixes.back();
    // Near the root all bindings are dropped, including the instance namespace, which
    // x_WriteClassNamespace enters in the maps without pushing it. In attribute mode the element
    // is still open, so they must stay.
    if ( !m_Attlist  &&  GetStackDepth() <= 3 ) {
        m_NsNameToPrefix.clear();
        m_NsPrefixToName.clear();
    }
}

void CObjectOStreamXml::x_EndTypeNamespace(void)
{
    if ( !m_UseSchemaRef  ||  StackIsEmpty() ) {
        return;
    }
    const TFrame& top = TopFrame();
    // Only a type that names its namespace ends one here.
    if (top.HasTypeInfo()  &&  top.GetTypeInfo()->HasNamespaceName()) {
        x_EndNamespace(top.GetTypeInfo()->GetNamespaceName());
    }
}

// Works the declaration into the start tag just written, so it must be called right after OpenTag;
// OpenTagEnd then closes the tag again. With the prefix p the tag gains xmlns:p="...", and with an
// empty prefix a plain xmlns="...".
void CObjectOStreamXml::x_WriteClassNamespace(TTypeInfo type)
{
    // A type name that already holds a colon brings its own prefix, so its tag is left unchanged.
    if (type->GetName().find(':') != string::npos) {
        return;
    }
    OpenTagEndBack();
    if (m_UseSchemaLoc) {
        m_Output.PutEol(true);
        m_Output.PutString("   ");
    }
    m_Output.PutString(" xmlns");
    if ( !m_CurrNsPrefix.empty() ) {
        m_Output.PutChar(':');
        m_Output.PutString(m_CurrNsPrefix);
    }
    m_Output.PutString("=\"");
    m_Output.PutString(m_NsPrefixToName[m_CurrNsPrefix]);
    m_Output.PutChar('"');
    // The schema location goes on the first such element only. Entering the instance namespace in
    // both maps marks it as done and reserves its prefix, so x_BeginNamespace gives no other
    // namespace the same one.
    if (m_UseSchemaLoc  &&  m_NsNameToPrefix.count(kInstanceNamespace) == 0) {
        m_NsNameToPrefix[kInstanceNamespace] = kInstancePrefix;
        m_NsPrefixToName[kInstancePrefix] = kInstanceNamespace;
        m_Output.PutEol(false);
        m_Output.PutString("    xmlns:");
        m_Output.PutString(kInstancePrefix);
        m_Output.PutString("=\"");
        m_Output.PutString(kInstanceNamespace);
        m_Output.PutChar('"');
        m_Output.PutEol(false);
        m_Output.PutString("    ");
        m_Output.PutString(kInstancePrefix);
        m_Output.PutString(":schemaLocation=\"");
        // The attribute holds a pair: the namespace, a space, then the schema file made of the
        // path prefix, the module name and .xsd.
        m_Output.PutString(m_NsPrefixToName[m_CurrNsPrefix]);
        m_Output.PutChar(' ');
        m_Output.PutString(GetDTDFilePrefix());
        m_Output.PutString(GetModuleName(type));
        m_Output.PutString(".xsd\"");
        m_Output.PutEol(false);
    }
    OpenTagEnd();
}

} // namespace vorn
