/*
 * Reads objects from XML text under the guidance of type descriptions: Begin, End and Read methods
 * match types, members and elements against tags, and value readers take the text between them.
 * m_TagState must agree with the input position, above all when a name is read but its tag is not
 * yet finished. A name read too early is pushed back through m_RejectedTag, so tag readers look
 * there before touching the input. A frame marked Notag by a Begin method tells its End method
 * that no tag is to be closed. m_Attlist turns the same readers to attributes and their quotes.
 */
#include <serial/objistrxml.hpp>
#include "xml_names.hpp"
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/aliasinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/memberlist.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/serialobject.hpp>
#include <corelib/vornstre.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

// These two constants are separate bits tested against m_SpecialCaseToExpect, so a value of 3
// allows both special readings of an empty element.
const int kExpectDefault = 1;
const int kExpectNil = 2;
// ReadName compares the namespace bound to an attribute's prefix with this text before it takes a
// prefixed "nil" as the null mark.
const char* const kInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

bool s_IsWS(char c) { return c == ' '  ||  c == '\t'  ||  c == '\n'  ||  c == '\r'; }
bool s_IsDigit(char c) { return c >= '0'  &&  c <= '9'; }

// Above ASCII the ranges are the Latin-1 letters; 0xD7 and 0xF7 are the multiplication and
// division signs and so stay out. The colon counts as a name character here because prefixes are
// split off later, by ReadName or s_SplitName.
bool s_IsFirstNameChar(char c)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and fail the
    // comparison with 0xC0.
    unsigned char u = (unsigned char) c;
    return (c >= 'A'  &&  c <= 'Z')  ||  (c >= 'a'  &&  c <= 'z')  ||  c == ':'  ||
        c == '_'  ||  (u >= 0xC0  &&  u != 0xD7  &&  u != 0xF7);
}

bool s_IsNameChar(char c)
{
    return s_IsFirstNameChar(c)  ||  c == '-'  ||  c == '.'  ||  s_IsDigit(c)  ||
        (unsigned char) c == 0xB7;
}

// Gives -1 for a character that is no hexadecimal digit. Callers test for a negative result before
// they shift or add it.
int s_HexValue(char c)
{
    if (c >= '0'  &&  c <= '9') return c - '0';
    if (c >= 'A'  &&  c <= 'F') return c - 'A' + 10;
    if (c >= 'a'  &&  c <= 'f') return c - 'a' + 10;
    return -1;
}

// The padding sign '=' is included. The set also covers the hexadecimal digits and the digits 0
// and 1, which lets SkipByteBlock pass over octet and bit strings as well as base64 text.
bool s_IsBase64Char(char c)
{
    return (c >= 'A'  &&  c <= 'Z')  ||  (c >= 'a'  &&  c <= 'z')  ||  s_IsDigit(c)  ||
        c == '+'  ||  c == '/'  ||  c == '=';
}

const CPrimitiveTypeInfo* s_Primitive(TTypeInfo type)
{
    // Aliases are resolved first, so an alias of a primitive type is found too. The result is null
    // for a type of another family, and callers must test it.
    return dynamic_cast<const CPrimitiveTypeInfo*>(CObjectStack::GetRealTypeInfo(type));
}

// The local part of a name; its prefix goes to `prefix` unless a DOCTYPE
// made the colon an ordinary character.
string s_SplitName(const string& name, bool doctype, string& prefix)
{
    // With "a:b" and no DOCTYPE the prefix becomes "a" and the result "b"; with a DOCTYPE the
    // result is the whole "a:b" and the prefix is empty. The last colon is the one that splits.
    size_t colon = doctype ? string::npos : name.rfind(':');
    if (colon == string::npos) {
        prefix.clear();
        return name;
    }
    prefix = name.substr(0, colon);
    return name.substr(colon + 1);
}

bool s_IsAnyContentPrimitive(TTypeInfo type)
{
    const CPrimitiveTypeInfo* p = s_Primitive(type);
    return p  &&  p->GetPrimitiveValueType() == ePrimitiveValueAny;
}


} // namespace


/////////////////////////////////////////////////////////////////////////////
// Construction and state

CObjectIStream* CObjectIStream::CreateObjectIStreamXml(void)
{
    return new CObjectIStreamXml();
}

CObjectIStreamXml::CObjectIStreamXml(void)
    : CObjectIStream(eSerial_Xml)
{
    x_Init();
}

CObjectIStreamXml::CObjectIStreamXml(CVornIstream& in, EVornOwnership own)
    : CObjectIStream(eSerial_Xml)
{
    x_Init();
    Open(in, own);
}

CObjectIStreamXml::~CObjectIStreamXml(void)
{
}

void CObjectIStreamXml::x_Init(void)
{
    m_TagState = eOutsideTag;
    m_TagStartPos = 0;
    m_AttrQuote = '"';
    m_Attlist = false;
    m_StdXml = false;
    m_EnforcedStdXml = false;
    m_DoctypeFound = false;
    m_IsNil = false;
    m_SkipNextTag = false;
    // While the encoding is unknown, x_ReadEncodedChar treats the document as UTF-8. A byte order
    // mark or an encoding attribute in the header replaces this value.
    m_Encoding = eEnc_Unknown;
    m_StringEncoding = eEnc_Utf8;
    m_Utf8Pos = 0;
}

string CObjectIStreamXml::GetPosition(void) const
{
    return "line " + NStr::UInt8ToString(Uint8(m_Input.GetLine()));
}

void CObjectIStreamXml::ResetState(void)
{
    CObjectIStream::ResetState();
    // The tag state is cleared only near the bottom of the stack. Deeper down, an object is still
    // being read and its half-read tag or pushed back name must survive. The document encoding is
    // not reset at either depth.
    if (GetStackDepth() <= 1) {
        m_TagState = eOutsideTag;
        m_LastTag.clear();
        m_RejectedTag.clear();
        m_Attlist = false;
        m_IsNil = false;
        m_LastPrimitive.clear();
        m_CurrNsPrefix.clear();
        m_Utf8Buf.clear();
        m_Utf8Pos = 0;
        m_SkipNextTag = false;
    }
}

bool CObjectIStreamXml::EndOfData(void)
{
    if (CObjectIStream::EndOfData()) {
        return true;
    }
    // White space and comments after the last object do not count as data. An input that ends
    // while they are being skipped, such as inside a comment, is also taken as the end and not as
    // an error.
    try {
        SkipWSAndComments();
    } catch (CEofException&) {
        return true;
    }
    return !m_Input.HasMore();
}

// Runs body with a frame pushed, so that errors can name the place and methods called from body
// find the right frame on top. The frame is popped on the normal path and before each rethrow;
// without that, the stack would no longer match the nesting for a caller that catches the error
// and goes on.
template<class TBody>
void CObjectIStreamXml::x_InFrame(CObjectStackFrame::EFrameType type, TTypeInfo typeInfo,
                                  TObjectPtr object, TBody body)
{
    PushFrame(type, typeInfo, object);
    try {
        body();
    } catch (CSerialException& e) {
        // The frame's name must be taken before PopFrame removes it. As the error passes through
        // the enclosing frames, each adds its own name.
        e.AddFrameInfo(TopFrame().GetFrameName());
        PopFrame();
        throw;
    } catch (CEofException& e) {
        // No rethrow follows here: if HandleEOF returns, control goes on to the PopFrame at the
        // end of the function.
        HandleEOF(e);
    } catch (CException& e) {
        e.AddBacklog(DIAG_COMPILE_INFO, TopFrame().GetFrameInfo(), e.GetSeverity());
        PopFrame();
        throw;
    } catch (...) {
        PopFrame();
        throw;
    }
    PopFrame();
}

// Nested types are read by recursion, so the depth of the input becomes depth of the call stack.
// The limit turns overly deep input into a format error before the stack can run out.
void CObjectIStreamXml::x_CheckDepth(void)
{
    if (GetStackDepth() > kMaxStackDepth) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "nesting too deep");
    }
}


/////////////////////////////////////////////////////////////////////////////
// White space, comments, names and attributes

char CObjectIStreamXml::SkipWS(void)
{
    for (;;) {
        // The end of the input is reported as '\0' and not as an exception, which lets callers
        // test for it along with '>' and '/'.
        if ( !m_Input.HasMore() ) {
            return '\0';
        }
        char c = m_Input.PeekChar();
        switch (c) {
        case ' ':
        case '\t':
            m_Input.SkipChar();
            continue;
        case '\r':
        case '\n':
            // The line break itself must be consumed before SkipEndOfLine is called with it; the
            // other readers here keep the same order.
            m_Input.SkipChar();
            m_Input.SkipEndOfLine(c);
            continue;
        default:
            return c;
        }
    }
}

// Returns the next significant character without consuming it. The loop goes round again after a
// comment, so a run of comments with white space between them is passed in one call.
char CObjectIStreamXml::SkipWSAndComments(void)
{
    for (;;) {
        char c = SkipWS();
        // Four characters must match before anything is consumed. A "<![CDATA[" or "<!DOCTYPE"
        // therefore stays in the input for the caller.
        if (c != '<'  ||  m_Input.PeekCharNoEOF(1) != '!'  ||
            m_Input.PeekCharNoEOF(2) != '-'  ||  m_Input.PeekCharNoEOF(3) != '-') {
            return c;
        }
        m_Input.SkipChars(4);
        // A comment whose text starts with two hyphens is rejected at once, which also rules out
        // "<!---->", the comment with no text.
        if (m_Input.PeekChar() == '-'  &&  m_Input.PeekChar(1) == '-') {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "double-hyphen '--' is not allowed in XML comments");
        }
        for (;;) {
            c = m_Input.GetChar();
            if (c == '\r'  ||  c == '\n') {
                m_Input.SkipEndOfLine(c);
            } else if (c == '-'  &&  m_Input.PeekChar() == '-') {
                // Two hyphens in a row may only be the start of "-->". In "a--b" the character
                // after them is 'b', so the comment is refused.
                m_Input.SkipChar();
                if (m_Input.GetChar() != '>') {
                    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                                "double-hyphen '--' is not allowed in XML comments");
                }
                break;
            }
        }
    }
}

// Reads a whole name with its prefix and has no effect on m_LastTag, the namespace maps or
// m_CurrNsPrefix. Skipping code uses it for that reason, where ReadName would record what it
// passes.
string CObjectIStreamXml::x_ReadRawName(void)
{
    char c = m_Input.PeekChar();
    if ( !s_IsFirstNameChar(c) ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "Name begins with an invalid character: #" +
                    NStr::UIntToString((unsigned char) c));
    }
    size_t length = 1;
    // The length is found by looking ahead, and the name is then taken in one piece. The character
    // after it stays in the input for the caller to judge.
    while (s_IsNameChar(m_Input.PeekCharNoEOF(length))) {
        ++length;
    }
    string name;
    m_Input.GetChars(name, length);
    return name;
}

// The name read in place of a namespace declaration or a nil attribute.
string CObjectIStreamXml::x_ReadNextName(void)
{
    char c = SkipWS();
    // An empty result means that no further attribute follows, for example when '>' or '/' comes
    // next. x_BeginClassMember takes it as the end of the attribute list.
    if ( !s_IsFirstNameChar(c) ) {
        return string();
    }
    return ReadName(c);
}

// Returns the local part of the name at the current position; the argument is not used. In an
// attribute list, namespace declarations and nil are consumed on the way with their values: for
// xmlns:a="u" id="3" the call records the prefix "a" and returns "id". The result is empty when
// such an attribute was the last one.
string CObjectIStreamXml::ReadName(char)
{
    string name = x_ReadRawName();
    m_LastTag = name;
    string prefix;
    string local = name;
    // After a DOCTYPE the colon is an ordinary character, so "a:b" stays whole and no prefix is
    // recorded.
    if ( !m_DoctypeFound ) {
        size_t colon = name.rfind(':');
        if (colon != string::npos) {
            prefix = name.substr(0, colon);
            local = name.substr(colon + 1);
        }
    }
    if (prefix.empty()) {
        // An element without a prefix clears the current one. An attribute without a prefix must
        // not, since m_CurrNsPrefix still belongs to the element it stands in.
        if ( !m_Attlist ) {
            m_CurrNsPrefix.clear();
        } else if (local == "xmlns") {
            // the default namespace is known to this stream only: the type
            // descriptions are shared and the input must not change them
            string value;
            ReadAttributeValue(value);
            m_NsPrefixToName[string()] = value;
            m_NsNameToPrefix[value] = string();
            return x_ReadNextName();
        }
    } else if (prefix == "xmlns") {
        if (m_Attlist) {
            string value;
            ReadAttributeValue(value);
            m_NsPrefixToName[local] = value;
            m_NsNameToPrefix[value] = local;
            return x_ReadNextName();
        }
    } else if (prefix != "xml") {
        m_CurrNsPrefix = prefix;
    }
    // Without a prefix "nil" is accepted as it stands; with one, the prefix must already be bound
    // to the instance namespace. Otherwise the name is returned like that of an ordinary
    // attribute. The result stays in m_IsNil until a value reader uses it.
    if (m_Attlist  &&  local == "nil"  &&
        (prefix.empty()  ||  m_NsPrefixToName[prefix] == kInstanceNamespace)) {
        string value;
        ReadAttributeValue(value);
        m_IsNil = value == "true"  ||  value == "1";
        return x_ReadNextName();
    }
    m_LastTag = local;
    return local;
}

// Expects the input just after the attribute name, takes the equals sign with optional white space
// around it, and consumes both quotes. The value is always delivered as UTF-8, whatever encoding
// is set for strings.
void CObjectIStreamXml::ReadAttributeValue(string& value)
{
    if (SkipWS() != '=') {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'=' expected");
    }
    m_Input.SkipChar();
    char quote = SkipWS();
    if (quote != '"'  &&  quote != '\'') {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "attribute value must start with ' or \"");
    }
    m_Input.SkipChar();
    value.clear();
    for (;;) {
        bool fromReference = false;
        int c = x_ReadEncodedChar(quote, eStringTypeUTF8, &fromReference);
        if (c < 0) {
            break;
        }
        char ch = (char) c;
        // A break that came from a reference such as &#10; has no partner character in the input,
        // so SkipEndOfLine must not be called for it.
        if ( !fromReference  &&  (ch == '\r'  ||  ch == '\n') ) {
            m_Input.SkipEndOfLine(ch);
        } else if ((unsigned char) ch < 0x20  &&  !s_IsWS(ch)  &&
                   GetFixNonPrint() != eFNP_Allow) {
            ch = ReplaceVisibleChar(ch, GetFixNonPrint(), this, string());
        }
        value += ch;
    }
    // the end of the input is not the closing quote
    if (m_Input.GetChar() != quote) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'\"' expected");
    }
}

// Must be called after the opening quote has been consumed. References need no decoding here,
// because &quot; contains no literal quote that could end the value early.
void CObjectIStreamXml::SkipAttributeValue(char quote)
{
    for (;;) {
        char c = m_Input.GetChar();
        if (c == quote) {
            return;
        }
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
        }
    }
}

// Consumes the attributes that no member asked for, but still keeps what later reading depends on:
// the nil mark and the namespace bindings. It stops before '>', '/' or '?', which the caller has
// to consume.
void CObjectIStreamXml::ReadUndefinedAttributes(void)
{
    for (;;) {
        char c = SkipWS();
        if (c == '>'  ||  c == '/'  ||  c == '?'  ||  c == '\0') {
            return;
        }
        string name = x_ReadRawName();
        size_t colon = name.rfind(':');
        string local = colon == string::npos ? name : name.substr(colon + 1);
        string value;
        ReadAttributeValue(value);
        // The prefix is not checked here, so "nil" counts as the null mark under whichever prefix
        // it has.
        if (local == "nil") {
            m_IsNil = value == "true"  ||  value == "1";
        } else if (name.compare(0, 6, "xmlns:") == 0) {
            m_NsPrefixToName[name.substr(6)] = value;
            m_NsNameToPrefix[value] = name.substr(6);
        } else if (name == "xmlns") {
            m_NsPrefixToName[string()] = value;
            m_NsNameToPrefix[value] = string();
        }
    }
}

bool CObjectIStreamXml::HasAttlist(void)
{
    // Outside a tag the next character belongs to the content. Looking for attributes there would
    // also skip white space that is part of a text value.
    if (m_TagState != eInOpeningTag  &&  m_TagState != eInClosingTag) {
        return false;
    }
    char c = SkipWS();
    return c != '>'  &&  c != '/'  &&  c != '\0';
}


/////////////////////////////////////////////////////////////////////////////
// References and encodings

int CObjectIStreamXml::ReadEscapedChar(char endChar, bool* fromReference)
{
    *fromReference = false;
    // A result of -1 means the end mark or the end of the input, and neither is consumed. A caller
    // that has to tell them apart must look at the input again.
    if ( !m_Input.HasMore() ) {
        return -1;
    }
    char c = m_Input.PeekChar();
    if (c == '&') {
        // The semicolon is looked for ahead of time, at most 32 characters on, so a stray '&'
        // cannot make the search run through the document. For &#65; it stands at offset 4, which
        // makes the name "#65".
        size_t end = 1;
        while (end <= 32  &&  m_Input.PeekCharNoEOF(end) != ';') {
            ++end;
        }
        if (end > 32) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "entity reference is too long");
        }
        if (end == 1) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid entity reference");
        }
        string name;
        for (size_t i = 1;  i < end;  ++i) {
            name += m_Input.PeekChar(i);
        }
        int code = 0;
        if (name[0] == '#') {
            // In &#x41; the digits start at offset 2 and give 4 * 16 + 1 = 65; in &#65; they start
            // at offset 1 and give the same code. Only a small 'x' marks the hexadecimal form.
            bool hex = name.size() > 1  &&  name[1] == 'x';
            size_t first = hex ? 2 : 1;
            if (first >= name.size()) {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid char reference");
            }
            Uint4 value = 0;
            for (size_t i = first;  i < name.size();  ++i) {
                int digit = hex ? s_HexValue(name[i])
                                : (s_IsDigit(name[i]) ? name[i] - '0' : -1);
                if (digit < 0) {
                    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                                "invalid symbol in char reference");
                }
                value = value * (hex ? 16 : 10) + Uint4(digit);
                // no code point lies beyond this; the sum must not wrap
                if (value > 0x10FFFF) {
                    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                                "invalid char reference");
                }
            }
            code = int(value);
        } else if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "amp") {
            code = '&';
        } else if (name == "apos") {
            code = '\'';
        } else if (name == "quot") {
            code = '"';
        } else {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "unknown entity name: " + name);
        }
        // The ampersand and semicolon are counted in: for &lt; the value of end is 3 and four
        // characters are consumed.
        m_Input.SkipChars(end + 1);
        *fromReference = true;
        return code;
    }
    // This test follows the one for '&', so an end mark written as a reference, such as &lt; in
    // text, is returned as data and does not end the value.
    if (c == endChar) {
        return -1;
    }
    m_Input.SkipChar();
    return (unsigned char) c;
}

// The lead byte has already been consumed by the caller; the bytes that follow are taken from the
// input here. Zero serves as the mark of failure, so a sequence that decodes to zero is refused
// like a malformed one.
TUnicodeSymbol CObjectIStreamXml::ReadUtf8Char(char first)
{
    TUnicodeSymbol sym = 0;
    try {
        size_t more = 0;
        sym = CUtf8::DecodeFirst(first, more);
        // A byte from 0x80 up that announces no following bytes cannot begin a UTF-8 sequence.
        if (more == 0  &&  (unsigned char) first >= 0x80) {
            sym = 0;
        }
        while (sym != 0  &&  more-- > 0) {
            char next = m_Input.PeekCharNoEOF();
            // The check comes after the peek and before decoding, so a sequence cut short by the
            // end of the input is an error and is not completed with a made-up byte.
            if ( !m_Input.HasMore() ) {
                sym = 0;
                break;
            }
            sym = CUtf8::DecodeNext(sym, next);
            m_Input.SkipChar();
        }
    } catch (CStringException&) {
        sym = 0;
    }
    if (sym == 0) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "invalid UTF8 string");
    }
    return sym;
}

// Returns one byte in the encoding the caller wants, or -1 at the end mark. A character that needs
// several UTF-8 bytes is spread over several calls: byte 0xE9 in a Latin-1 document yields 0xC3
// now, and 0xA9 waits in m_Utf8Buf for the next call.
int CObjectIStreamXml::x_ReadEncodedChar(char endChar, EStringType type,
                                         bool* fromReference)
{
    EEncoding target = type == eStringTypeUTF8 ? eEnc_Utf8 : m_StringEncoding;
    EEncoding document = m_Encoding == eEnc_Unknown ? eEnc_Utf8 : m_Encoding;
    // Waiting bytes must go out before the input is looked at, or the next character would land in
    // the middle of this one. They are flagged as coming from a reference, which keeps callers
    // from treating them as markup or line breaks.
    if (target == eEnc_Utf8  &&  m_Utf8Pos < m_Utf8Buf.size()) {
        *fromReference = true;
        return (unsigned char) m_Utf8Buf[m_Utf8Pos++];
    }
    int c = ReadEscapedChar(endChar, fromReference);
    if (c < 0) {
        return c;
    }
    auto queue = [this](TUnicodeSymbol sym) {
        m_Utf8Buf.clear();
        CUtf8::x_AppendChar(m_Utf8Buf, sym);
        // The position starts at 1 because the first byte is returned straight away.
        m_Utf8Pos = 1;
        return (int) (unsigned char) m_Utf8Buf[0];
    };
    // A character that the single-byte encoding lacks is an error here; no substitute is put in
    // its place.
    auto toSingle = [this, target](TUnicodeSymbol sym) {
        try {
            return (int) (unsigned char) CUtf8::SymbolToChar(sym, target);
        } catch (CException&) {
            ThrowError1(DIAG_COMPILE_INFO, fInvalidData,
                        "character cannot be converted to the string encoding");
        }
        return 0;
    };
    // A reference names a code point whatever the document's encoding is, so it is converted from
    // Unicode and must not pass through the document encoding below.
    if (*fromReference) {
        if (c < 128) {
            return c;
        }
        return target == eEnc_Utf8  ||  target == eEnc_Unknown
            ? queue(TUnicodeSymbol(c)) : toSingle(TUnicodeSymbol(c));
    }
    // ASCII has the same codes in the encodings handled here. When document and target agree,
    // bytes pass through one by one and multi-byte UTF-8 sequences are not checked.
    if (c < 128  ||  document == target  ||  target == eEnc_Unknown) {
        return c;
    }
    if (target == eEnc_Utf8) {
        return queue(CUtf8::CharToSymbol((char) c, document));
    }
    if (document == eEnc_Utf8) {
        return toSingle(ReadUtf8Char((char) c));
    }
    // Both sides are single-byte encodings but differ, so the character goes through Unicode.
    return toSingle(CUtf8::CharToSymbol((char) c, document));
}


/////////////////////////////////////////////////////////////////////////////
// Character data

void CObjectIStreamXml::ReadTagData(string& s, EStringType type)
{
    // A caller may arrive with the tag name just read. EndTag moves past '>' or, for an attribute,
    // past the equals sign and opening quote; it also sets m_AttrQuote, so it has to run before
    // the end mark is chosen.
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    s.clear();
    char endMark = m_Attlist ? m_AttrQuote : '<';
    for (;;) {
        bool fromReference = false;
        int c = x_ReadEncodedChar(endMark, type, &fromReference);
        if (c < 0) {
            // CDATA sections and plain text may alternate within one value. The section is
            // appended to what has been read so far and the loop goes on, so "a<![CDATA[b]]>c"
            // gives "abc".
            if ( !m_Attlist  &&  m_Input.HasMore()  &&  m_Input.PeekChar() == '<'  &&
                 m_Input.PeekCharNoEOF(1) == '!' ) {
                ReadCDSection(s);
                continue;
            }
            break;
        }
        char ch = (char) c;
        // A literal line break becomes '\n' in text and a space in an attribute, and a literal tab
        // in an attribute becomes a space too. Characters written as references are exempt, so
        // &#10; remains a line break in both places.
        if ( !fromReference ) {
            if (ch == '\r'  ||  ch == '\n') {
                m_Input.SkipEndOfLine(ch);
                ch = m_Attlist ? ' ' : '\n';
            } else if (ch == '\t'  &&  m_Attlist) {
                ch = ' ';
            }
        }
        // Control characters other than white space go through ReplaceVisibleChar unless the
        // stream allows them. This covers those written as references as well.
        if ((unsigned char) ch < 0x20  &&  !s_IsWS(ch)  &&
            GetFixNonPrint() != eFNP_Allow) {
            ch = ReplaceVisibleChar(ch, GetFixNonPrint(), this, string());
        }
        s += ch;
    }
}

// Leading white space is skipped and the first white space after the word ends it. What follows
// the word stays in the input, so callers that allow one word only must check for the closing tag
// themselves.
void CObjectIStreamXml::ReadWord(string& s, EStringType type)
{
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    SkipWS();
    s.clear();
    char endMark = m_Attlist ? m_AttrQuote : '<';
    while (m_Input.HasMore()  &&  !s_IsWS(m_Input.PeekChar())) {
        bool fromReference = false;
        int c = x_ReadEncodedChar(endMark, type, &fromReference);
        if (c < 0) {
            break;
        }
        s += (char) c;
    }
}

// Appends to the string and does not clear it, since the section may be one piece of a longer
// value. References are not decoded inside it.
void CObjectIStreamXml::ReadCDSection(string& s)
{
    static const char kStart[] = "<![CDATA[";
    for (size_t i = 0;  i < sizeof(kStart) - 1;  ++i) {
        if (m_Input.PeekCharNoEOF(i) != kStart[i]) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "CDATA section expected");
        }
    }
    m_Input.SkipChars(sizeof(kStart) - 1);
    for (;;) {
        char c = m_Input.GetChar();
        // The first bracket is already consumed and two more characters are looked at. In "]]]>"
        // the first bracket is therefore kept as data and the second one starts the end mark.
        if (c == ']'  &&  m_Input.PeekChar() == ']'  &&  m_Input.PeekChar(1) == '>') {
            m_Input.SkipChars(2);
            return;
        }
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
            c = '\n';
        }
        s += c;
    }
}

void CObjectIStreamXml::x_SkipCharData(void)
{
    string ignored;
    bool saved = m_Attlist;
    // In attribute mode ReadTagData would stop at a quote and not at '<'. The mode is switched off
    // for the call and restored on both the normal and the error path.
    m_Attlist = false;
    try {
        ReadTagData(ignored, eStringTypeUTF8);
    } catch (...) {
        m_Attlist = saved;
        throw;
    }
    m_Attlist = saved;
}


/////////////////////////////////////////////////////////////////////////////
// Tags

char CObjectIStreamXml::BeginOpeningTag(void)
{
    // The start tag of the parent may still be open after its name was read. It has to be finished
    // before a child tag can be looked for.
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    x_CheckDepth();
    // Returns the character after '<' without consuming it, so ReadFileHeader can tell '?' and '!'
    // from a name. The state already says that a tag is open, and a caller that meets something
    // other than a name must set it back itself.
    char c = SkipWSAndComments();
    if (c != '<') {
        if ( !m_Input.HasMore() ) {
            m_Input.PeekChar();   // the end of the input
        }
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'<' expected");
    }
    if (m_Input.PeekChar(1) == '/') {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "unexpected '</'");
    }
    // The position of '<' is kept for StartDelayBuffer, which may have to return to it after the
    // name has been read.
    m_TagStartPos = m_Input.GetCurrentPos();
    m_Input.SkipChar();
    m_TagState = eInOpeningTag;
    return m_Input.PeekChar();
}

void CObjectIStreamXml::BeginClosingTag(void)
{
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    char c = SkipWSAndComments();
    if (c != '<'  ||  m_Input.PeekChar(1) != '/') {
        // Without this the end of the input would be reported as a missing "</"; the call to
        // PeekChar lets the buffer report the end itself.
        if ( !m_Input.HasMore() ) {
            m_Input.PeekChar();
        }
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'</' expected");
    }
    m_Input.SkipChars(2);
    m_TagState = eInClosingTag;
}

// Finishes whatever is open at the current position. For an element that means '>'. In attribute
// mode it is called twice for each value: after the name it consumes the equals sign and opening
// quote, and after the value it consumes the closing quote.
void CObjectIStreamXml::EndTag(void)
{
    char c = SkipWS();
    if (m_Attlist) {
        if (c == '='  &&  m_TagState == eInOpeningTag) {
            m_Input.SkipChar();
            c = SkipWS();
            if (c != '"'  &&  c != '\'') {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                            "attribute value must start with ' or \"");
            }
            // The quote found here ends the value, so the other kind may appear inside it.
            m_AttrQuote = c;
            m_Input.SkipChar();
            m_TagState = eOutsideTag;
            return;
        }
        // CloseStackTag sets the closing state before it calls this method. Going back to the
        // opening state lets the next attribute of the same start tag be read.
        if (c == m_AttrQuote  &&  m_TagState == eInClosingTag) {
            m_Input.SkipChar();
        }
        m_TagState = eInOpeningTag;
        return;
    }
    if (c == '>') {
        m_Input.SkipChar();
        m_TagState = eOutsideTag;
        return;
    }
    // Attributes are accepted in start tags only; in an end tag anything but '>' is an error.
    if (m_TagState == eInOpeningTag) {
        ReadUndefinedAttributes();
        c = SkipWS();
        if (c == '>') {
            m_Input.SkipChar();
            m_TagState = eOutsideTag;
            return;
        }
    }
    if ( !m_Input.HasMore() ) {
        m_Input.PeekChar();
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'>' expected");
}

// Returns true when the element is complete without an end tag. As a side effect the start tag is
// consumed in both cases, so attributes still wanted must be read before the call.
bool CObjectIStreamXml::EndOpeningTagSelfClosed(void)
{
    if (m_TagState == eSelfClosedTag) {
        return true;
    }
    if (m_TagState != eInOpeningTag  ||  m_Attlist) {
        return false;
    }
    // For <a x="1"/> the first pass meets 'x' and lets the attributes be read; the second then
    // finds "/>". If neither form of the tag's end follows after that, the tag is malformed.
    for (int pass = 0;  pass < 2;  ++pass) {
        char c = SkipWS();
        if (c == '/'  &&  m_Input.PeekChar(1) == '>') {
            m_Input.SkipChars(2);
            m_TagState = eSelfClosedTag;
            return true;
        }
        if (c == '>') {
            m_Input.SkipChar();
            m_TagState = eOutsideTag;
            return false;
        }
        if (pass == 0) {
            ReadUndefinedAttributes();
        }
    }
    if ( !m_Input.HasMore() ) {
        m_Input.PeekChar();
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, "end of tag expected");
    return false;
}

bool CObjectIStreamXml::ThisTagIsSelfClosed(void)
{
    // This consumes an open start tag. The state it leaves behind makes repeated calls give the
    // same answer.
    if (m_TagState == eInOpeningTag) {
        return EndOpeningTagSelfClosed();
    }
    return m_TagState == eSelfClosedTag;
}

bool CObjectIStreamXml::NextIsTag(void)
{
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    // Comments are passed over first. A '!' after '<' therefore means a CDATA section, which is
    // character data and not a child element.
    char c = SkipWSAndComments();
    char next = m_Input.PeekCharNoEOF(1);
    return c == '<'  &&  next != '/'  &&  next != '!';
}

bool CObjectIStreamXml::NextTagIsClosing(void)
{
    // An open start tag is finished first, so the question is about the element's content: for
    // "<a></a>" with the name just read, the answer is true.
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    return SkipWSAndComments() == '<'  &&  m_Input.PeekCharNoEOF(1) == '/';
}

string CObjectIStreamXml::RejectedName(void)
{
    string name;
    // The swap empties m_RejectedTag, which marks the pushed back name as used. The input still
    // stands right after that name, so the state returns to the inside of the start tag and
    // attributes can be read as usual.
    name.swap(m_RejectedTag);
    m_TagState = eInOpeningTag;
    return name;
}

void CObjectIStreamXml::UndoClassMember(void)
{
    // Applies only while the start tag is unfinished. Once '>' or the attributes are consumed, the
    // name alone no longer describes the input position.
    if (m_TagState == eInOpeningTag) {
        m_RejectedTag = m_LastTag;
        m_TagState = eOutsideTag;
    }
}


/////////////////////////////////////////////////////////////////////////////
// File header

void CObjectIStreamXml::x_SkipQDecl(void)
{
    m_Input.SkipChar();   // '?'
    string name = x_ReadRawName();
    // Only the XML declaration is read for its attributes. For other processing instructions the
    // loop below passes over the text up to "?>".
    if (name == "xml") {
        for (;;) {
            char c = SkipWS();
            if (c == '?') {
                break;
            }
            string attribute = x_ReadRawName();
            string value;
            ReadAttributeValue(value);
            if (attribute == "encoding") {
                if (NStr::EqualNocase(value, "UTF-8")) {
                    m_Encoding = eEnc_Utf8;
                } else if (NStr::EqualNocase(value, "ISO-8859-1")) {
                    m_Encoding = eEnc_Latin1;
                } else if (NStr::EqualNocase(value, "Windows-1252")) {
                    m_Encoding = eEnc_Win1252;
                } else {
                    // Reading on with a wrong encoding would corrupt the text without notice, so
                    // an encoding that is not handled stops the read here.
                    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                                "unsupported encoding: " + value);
                }
            }
        }
    }
    for (;;) {
        char c = m_Input.GetChar();
        if (c == '?'  &&  m_Input.PeekChar() == '>') {
            m_Input.SkipChar();
            break;
        }
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
        }
    }
    // BeginOpeningTag has marked a tag as open. If that stayed, the next call to it would try to
    // finish this tag and demand another '>'.
    m_TagState = eOutsideTag;
}

// Names and quoted strings up to '>'; an internal subset in brackets is
// passed over whole.  Nothing in it is resolved or fetched.
void CObjectIStreamXml::x_SkipDoctype(void)
{
    int brackets = 0;
    for (;;) {
        char c = m_Input.GetChar();
        switch (c) {
        case '"':
        case '\'':
            // A quoted string is passed as a unit, so a '>' or bracket inside it does not count.
            SkipAttributeValue(c);
            break;
        case '[':
            ++brackets;
            break;
        case ']':
            if (brackets > 0) {
                --brackets;
            }
            break;
        case '>':
            // A '>' inside the internal subset ends a declaration there. Only one outside the
            // brackets ends the DOCTYPE itself.
            if (brackets == 0) {
                m_TagState = eOutsideTag;
                return;
            }
            break;
        case '\r':
        case '\n':
            m_Input.SkipEndOfLine(c);
            break;
        default:
            break;
        }
    }
}

string CObjectIStreamXml::ReadFileHeader(void)
{
    // The three bytes of the UTF-8 byte order mark are not part of the document and would make the
    // first tag fail. A declaration that follows may still set another encoding.
    if (m_Input.PeekCharNoEOF(0) == '\xEF'  &&  m_Input.PeekCharNoEOF(1) == '\xBB'  &&
        m_Input.PeekCharNoEOF(2) == '\xBF') {
        m_Input.SkipChars(3);
        m_Encoding = eEnc_Utf8;
    }
    // The flag is cleared for each header, since a DOCTYPE changes how names with colons are split
    // for its own document only.
    m_DoctypeFound = false;
    for (;;) {
        char c = BeginOpeningTag();
        if (c == '?') {
            x_SkipQDecl();
            continue;
        }
        if (c == '!') {
            m_Input.SkipChar();
            string name = x_ReadRawName();
            if (name != "DOCTYPE") {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                            "unknown tag in file header: " + name);
            }
            x_SkipDoctype();
            m_DoctypeFound = true;
            continue;
        }
        // The loop ends at the first real element. Declarations, processing instructions and a
        // DOCTYPE before it have been consumed by then.
        string name = ReadName(c);
        if ( !m_DoctypeFound  &&  !StackIsEmpty() ) {
            const TFrame& top = TopFrame();
            if (top.GetFrameType() == CObjectStackFrame::eFrameNamed  &&
                top.GetTypeInfo()  &&  !top.GetTypeInfo()->GetName().empty()) {
                const string& typeName = top.GetTypeInfo()->GetName();
                // A type may have a colon in its own name. For the type "a:b" ReadName returns "b"
                // with the prefix "a", and joining them gives the type's name again. From then on
                // colons are treated as ordinary characters, so that the tags inside and the end
                // tag match as well.
                if (name != typeName  &&  m_CurrNsPrefix + ":" + name == typeName) {
                    name = typeName;
                    m_DoctypeFound = true;
                }
            }
        }
        // The root name is only looked at here. It is pushed back, so the method that opens the
        // type's tag can read it again.
        m_RejectedTag = name;
        m_TagState = eOutsideTag;
        return name;
    }
}

// Searches for the start of a document and leaves the input on its '<', so ReadFileHeader can
// follow directly. It returns false when the input ends first.
bool CObjectIStreamXml::FindFileHeader(bool needDeclaration)
{
    static const char kDeclaration[] = "<?xml";
    for (;;) {
        if ( !m_Input.HasMore() ) {
            return false;
        }
        char c = m_Input.PeekChar();
        if (c == '<') {
            // The five characters of the declaration are compared from the second one on, as '<'
            // has already been seen. After a partial match only one character is consumed, so no
            // later start is jumped over.
            size_t i = 1;
            while (needDeclaration  &&  i < sizeof(kDeclaration) - 1  &&
                   m_Input.PeekCharNoEOF(i) == kDeclaration[i]) {
                ++i;
            }
            if ( !needDeclaration  ||  i == sizeof(kDeclaration) - 1 ) {
                m_TagState = eOutsideTag;
                return true;
            }
        }
        m_Input.SkipChar();
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
        }
    }
}

string CObjectIStreamXml::PeekNextTypeName(void)
{
    // Repeated calls return the same name, because the first one leaves it in m_RejectedTag.
    // HasMoreElements relies on this to test an element that it does not consume.
    if (m_RejectedTag.empty()) {
        m_RejectedTag = ReadName(BeginOpeningTag());
        m_TagState = eOutsideTag;
    }
    return m_RejectedTag;
}


/////////////////////////////////////////////////////////////////////////////
// Values

bool CObjectIStreamXml::UseSpecialCaseRead(void)
{
    // Decides whether an empty element stands for nil or for the member's default. It returns true
    // once it has chosen, and m_SpecialCaseUsed then tells which. On false an open start tag may
    // have been consumed, so callers test m_TagState again and do not assume the tag is still
    // open.
    if (m_SpecialCaseToExpect == 0  ||  m_Attlist) {
        return false;
    }
    bool empty;
    if (m_TagState == eSelfClosedTag) {
        empty = true;
    } else if (m_TagState == eInOpeningTag) {
        empty = EndOpeningTagSelfClosed()  ||  NextTagIsClosing();
    } else {
        empty = NextTagIsClosing();
    }
    if ( !empty ) {
        return false;
    }
    // Nil is tested before the default, so an element marked as nil does not turn into the
    // default. The mark is cleared on use, or it would apply to the next value as well.
    if (m_IsNil  &&  (m_SpecialCaseToExpect & kExpectNil)) {
        m_IsNil = false;
        m_SpecialCaseUsed = eReadAsNil;
        return true;
    }
    if (m_MemberDefault  &&  (m_SpecialCaseToExpect & kExpectDefault)) {
        m_SpecialCaseUsed = eReadAsDefault;
        return true;
    }
    return false;
}

// The member's default is read with the width of the member's own type, so
// a reader of another width never reads past it.
size_t CObjectIStreamXml::x_DefaultSize(void) const
{
    // Zero means that the width could not be found; x_ReadDefault then trusts its own type. The
    // member's name is on the top frame and the class describing it on the frame below, so at
    // least two frames are needed.
    if (GetStackDepth() < 2  ||  !TopFrame().HasMemberId()) {
        return 0;
    }
    const CClassTypeInfoBase* c =
        dynamic_cast<const CClassTypeInfoBase*>(FetchFrameFromTop(1).GetTypeInfo());
    if ( !c ) {
        return 0;
    }
    TMemberIndex index = c->GetItems().Find(TopFrame().GetMemberId().GetName());
    if (index == kNoItemIndex) {
        return 0;
    }
    return c->GetItems().GetItemInfo(index)->GetTypeInfo()->GetSize();
}

// Returns true when the element was empty and value has been set. On false value is left
// untouched, and the caller goes on to read the text.
template<class T>
bool CObjectIStreamXml::x_ReadDefault(T& value)
{
    if ( !UseSpecialCaseRead() ) {
        return false;
    }
    value = T();
    if (m_SpecialCaseUsed == eReadAsDefault  &&  m_MemberDefault) {
        size_t size = x_DefaultSize();
        // The memory behind m_MemberDefault is as wide as the member. Reading a one-byte default
        // as Int4 would run three bytes past it, so on a mismatch the value stays at T().
        if (size == 0  ||  size == sizeof(T)) {
            value = *static_cast<const T*>(m_MemberDefault);
        }
    }
    return true;
}

// Stops right after the attribute called "value" and leaves later ones to the method that finishes
// the tag. On the way it still takes note of nil; other attributes are dropped. False means that
// the tag has no such attribute.
bool CObjectIStreamXml::x_ReadValueAttribute(string& value)
{
    for (;;) {
        char c = SkipWS();
        if (c == '>'  ||  c == '/'  ||  c == '\0') {
            return false;
        }
        string name = x_ReadRawName();
        string attribute;
        ReadAttributeValue(attribute);
        if (name == "value") {
            value = attribute;
            return true;
        }
        size_t colon = name.rfind(':');
        if (name.compare(colon == string::npos ? 0 : colon + 1, string::npos, "nil") == 0) {
            m_IsNil = attribute == "true"  ||  attribute == "1";
        }
    }
}

// Accepts the value as an attribute, as in <a value="true"/>, as the element's text, or as the
// value of an attribute member. The digits 1 and 0 are allowed in place of the words.
bool CObjectIStreamXml::ReadBool(void)
{
    bool value;
    if (x_ReadDefault(value)) {
        return value;
    }
    string word;
    bool fromAttribute = false;
    if (m_Attlist) {
        ReadTagData(word);
        fromAttribute = true;
    } else if (m_TagState == eInOpeningTag) {
        fromAttribute = x_ReadValueAttribute(word);
        if ( !fromAttribute ) {
            ReadWord(word);
        }
    } else {
        ReadWord(word);
    }
    NStr::TruncateSpacesInPlace(word);
    bool result = false;
    if (word == "true"  ||  word == "1") {
        result = true;
    } else if (word == "false"  ||  word == "0") {
        result = false;
    } else {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "'true' or 'false' value expected: " + word);
    }
    if ( !m_Attlist ) {
        // After the attribute form the start tag is still open and has to be finished first; after
        // the text form it is already closed. In either case nothing else may stand in the
        // element.
        bool empty = fromAttribute ? (EndOpeningTagSelfClosed()  ||  NextTagIsClosing())
                                   : NextTagIsClosing();
        if ( !empty ) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "boolean tag must have empty contents");
        }
    }
    return result;
}

void CObjectIStreamXml::SkipBool(void)
{
    ReadBool();
}

char CObjectIStreamXml::ReadChar(void)
{
    char value;
    if (x_ReadDefault(value)) {
        return value;
    }
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    bool fromReference = false;
    int c = x_ReadEncodedChar(m_Attlist ? m_AttrQuote : '<', eStringTypeVisible,
                              &fromReference);
    // The end mark must follow directly, so "xy" is an error and not a read of 'x'. An empty
    // element fails too, because -1 came back for its missing character.
    if (c < 0  ||  m_Input.PeekCharNoEOF() != (m_Attlist ? m_AttrQuote : '<')) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "one char tag content expected");
    }
    return (char) c;
}

void CObjectIStreamXml::SkipChar(void)
{
    ReadChar();
}

Int1 CObjectIStreamXml::ReadInt1(void)
{
    Int1 value;
    // The default has to be fetched here with the narrow type. A wider reader would find that its
    // width differs from the member's and deliver zero. The same holds for the next three methods.
    return x_ReadDefault(value) ? value : CObjectIStream::ReadInt1();
}

Uint1 CObjectIStreamXml::ReadUint1(void)
{
    Uint1 value;
    return x_ReadDefault(value) ? value : CObjectIStream::ReadUint1();
}

Int2 CObjectIStreamXml::ReadInt2(void)
{
    Int2 value;
    return x_ReadDefault(value) ? value : CObjectIStream::ReadInt2();
}

Uint2 CObjectIStreamXml::ReadUint2(void)
{
    Uint2 value;
    return x_ReadDefault(value) ? value : CObjectIStream::ReadUint2();
}

// The getter is a member function of the input buffer, which lets the four integer widths share
// the handling of defaults and tags. In an attribute the closing quote stays in the input until
// EndTag takes it.
template<class T, class TGet>
T CObjectIStreamXml::x_ReadNumber(TGet get)
{
    T value;
    if (x_ReadDefault(value)) {
        return value;
    }
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    return (m_Input.*get)();
}

Int4 CObjectIStreamXml::ReadInt4(void)
{
    return x_ReadNumber<Int4>(&CIStreamBuffer::GetInt4);
}

Uint4 CObjectIStreamXml::ReadUint4(void)
{
    return x_ReadNumber<Uint4>(&CIStreamBuffer::GetUint4);
}

Int8 CObjectIStreamXml::ReadInt8(void)
{
    return x_ReadNumber<Int8>(&CIStreamBuffer::GetInt8);
}

Uint8 CObjectIStreamXml::ReadUint8(void)
{
    return x_ReadNumber<Uint8>(&CIStreamBuffer::GetUint8);
}

// Checks the form of the number only: an optional sign and at least one digit. The value is not
// computed, so its range is not checked.
void CObjectIStreamXml::x_SkipNumber(bool allowMinus)
{
    if (UseSpecialCaseRead()) {
        return;
    }
    if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    char c = SkipWS();
    // For "-12" counting starts at 1 and ends at 3, which is the number of characters to consume.
    // Without allowMinus it starts at 0, where '-' is no digit, so the number is refused.
    size_t i = (c == '+'  ||  (allowMinus  &&  c == '-')) ? 1 : 0;
    if ( !s_IsDigit(m_Input.PeekCharNoEOF(i)) ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid symbol in number");
    }
    while (s_IsDigit(m_Input.PeekCharNoEOF(i))) {
        ++i;
    }
    m_Input.SkipChars(i);
}

void CObjectIStreamXml::SkipSNumber(void)
{
    x_SkipNumber(true);
}

void CObjectIStreamXml::SkipUNumber(void)
{
    x_SkipNumber(false);
}

double CObjectIStreamXml::ReadDouble(void)
{
    double value;
    if (x_ReadDefault(value)) {
        return value;
    }
    string word;
    ReadWord(word);
    // The special values are recognised by their exact XML Schema spelling before the numeric
    // conversion is tried.
    if (word == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (word == "INF"  ||  word == "-INF") {
        double inf = std::numeric_limits<double>::infinity();
        return word[0] == '-' ? -inf : inf;
    }
    char* end = 0;
    errno = 0;
    value = NStr::StringToDoublePosix(word.c_str(), &end);
    // The conversion must use up the whole word: for "1.5x" it stops before 'x' and the value is
    // refused. An empty word is tested separately, as there the end pointer would match.
    if (word.empty()  ||  end != word.c_str() + word.size()) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid float number");
    }
    // ReadWord stops at white space, so "1 2" passes the test above and is caught here. Attribute
    // values and an input that ends after the number are exempt.
    if ( !NextTagIsClosing()  &&  !m_Attlist  &&  m_Input.HasMore() ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid float number");
    }
    return value;
}

float CObjectIStreamXml::ReadFloat(void)
{
    float value;
    return x_ReadDefault(value) ? value : CObjectIStream::ReadFloat();
}

long double CObjectIStreamXml::ReadLDouble(void)
{
    long double value;
    return x_ReadDefault(value) ? value : (long double) ReadDouble();
}

void CObjectIStreamXml::SkipFNumber(void)
{
    ReadDouble();
}

// An empty element gives the default where one is expected and an empty string otherwise. Both
// tests come before ReadTagData, since a self-closed tag has no content and the text after it
// belongs to the parent.
void CObjectIStreamXml::ReadString(string& s, EStringType type)
{
    if (UseSpecialCaseRead()) {
        s.clear();
        if (m_SpecialCaseUsed == eReadAsDefault  &&  m_MemberDefault) {
            const string& def = *static_cast<const string*>(m_MemberDefault);
            s = def;
            // The default is converted from UTF-8 only when the caller did not ask for UTF-8 and a
            // single-byte encoding is set for strings.
            if (type != eStringTypeUTF8  &&  m_StringEncoding != eEnc_Utf8  &&
                m_StringEncoding != eEnc_Unknown) {
                s = CUtf8::AsSingleByteString(def, m_StringEncoding, "?");
            }
        }
        return;
    }
    if (ThisTagIsSelfClosed()) {
        s.clear();
        return;
    }
    ReadTagData(s, type);
}

void CObjectIStreamXml::SkipString(EStringType type)
{
    string ignored;
    ReadString(ignored, type);
}

// The result comes from malloc or strdup and belongs to the caller, who has to release it with
// free. A self-closed element gives null, while "<a></a>" gives an allocated empty string.
char* CObjectIStreamXml::ReadCString(void)
{
    if (UseSpecialCaseRead()) {
        if (m_SpecialCaseUsed == eReadAsDefault  &&  m_MemberDefault) {
            const char* def = *static_cast<const char* const*>(m_MemberDefault);
            return def ? strdup(def) : 0;
        }
        return 0;
    }
    if (ThisTagIsSelfClosed()) {
        return 0;
    }
    string s;
    ReadTagData(s);
    char* copy = static_cast<char*>(malloc(s.size() + 1));
    if ( !copy ) {
        ThrowError1(DIAG_COMPILE_INFO, fOverflow, "out of memory");
    }
    // One byte more than the length is copied, which includes the closing zero that c_str
    // guarantees.
    memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

void CObjectIStreamXml::ReadNull(void)
{
    if ( !ThisTagIsSelfClosed()  &&  !NextTagIsClosing() ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "empty tag expected");
    }
}

void CObjectIStreamXml::SkipNull(void)
{
    if ( !ThisTagIsSelfClosed() ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "empty tag expected");
    }
}

void CObjectIStreamXml::BeginBytes(ByteBlock& block)
{
    // A self-closed element has no end tag of its own, so the block is ended before ReadBytes can
    // run into the text that follows. For other elements the call finishes the start tag and the
    // input stands on the first data character.
    if (ThisTagIsSelfClosed()) {
        block.EndOfBlock();
    }
}

void CObjectIStreamXml::BeginChars(CharBlock& block)
{
    if (ThisTagIsSelfClosed()) {
        block.EndOfBlock();
    }
}

size_t CObjectIStreamXml::ReadBytes(ByteBlock& block, char* dst, size_t length)
{
    if (IsCompressed()) {
        if (length <= 80) {
            return 0;
        }
        size_t count = 0;
        // A full group of 80 base64 characters decodes to 60 bytes, so another round starts only
        // if 60 bytes still fit. For a length of 200 the rounds start at 0, 60 and 120 and end at
        // 180. As 80 is a multiple of four, no unit of four characters is split between groups.
        while (count + 60 <= length) {
            char group[80];
            size_t n = 0;
            bool end = false;
            while (n < sizeof(group)) {
                char c = SkipWS();
                // The last group may be shorter than 80 characters. It is still decoded below
                // before the block is ended.
                if (c == '<'  ||  !m_Input.HasMore()) {
                    end = true;
                    break;
                }
                if ( !s_IsBase64Char(c) ) {
                    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                                "invalid char in base64Binary data");
                }
                group[n++] = c;
                m_Input.SkipChar();
            }
            if (n > 0) {
                size_t read = 0, written = 0;
                BASE64_Decode(group, n, &read, dst + count, length - count, &written);
                if (read != n) {
                    ThrowError1(DIAG_COMPILE_INFO, fFail, "error decoding base64Binary data");
                }
                count += written;
            }
            if (end) {
                block.EndOfBlock();
                break;
            }
        }
        return count;
    }
    size_t count = 0;
    while (count < length) {
        char c = m_Input.PeekChar();
        if (c == '<') {
            block.EndOfBlock();
            break;
        }
        // White space may stand between bytes but not inside one: after the first digit of a pair
        // only another digit or '<' is accepted.
        if (s_IsWS(c)) {
            SkipWS();
            continue;
        }
        int high = s_HexValue(c);
        if (high < 0) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid char in octet string");
        }
        m_Input.SkipChar();
        char c2 = m_Input.PeekChar();
        int low = s_HexValue(c2);
        if (low < 0) {
            if (c2 != '<') {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                            "invalid char in octet string");
            }
            // An odd number of digits is completed with a zero, so "4A4" gives the bytes 0x4A and
            // 0x40.
            dst[count++] = char(high << 4);
            block.EndOfBlock();
            break;
        }
        m_Input.SkipChar();
        dst[count++] = char((high << 4) | low);
    }
    return count;
}

size_t CObjectIStreamXml::ReadChars(CharBlock& block, char* dst, size_t length)
{
    size_t count = 0;
    while (count < length) {
        char c = m_Input.PeekChar();
        if (c == '<') {
            block.EndOfBlock();
            break;
        }
        m_Input.SkipChar();
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
        }
        dst[count++] = c;
    }
    return count;
}

void CObjectIStreamXml::SkipByteBlock(void)
{
    if (ThisTagIsSelfClosed()) {
        return;
    }
    // No decoding takes place. The characters are only checked against the base64 set, and the '<'
    // of the end tag stays in the input.
    for (;;) {
        char c = m_Input.PeekChar();
        if (c == '<') {
            return;
        }
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipChar();
            m_Input.SkipEndOfLine(c);
            continue;
        }
        if ( !s_IsBase64Char(c)  &&  c != ' '  &&  c != '\t' ) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid char in octet string");
        }
        m_Input.SkipChar();
    }
}

void CObjectIStreamXml::ReadBitString(CBitString& obj)
{
    // The old bits are dropped first, so an empty element gives an empty bit string.
    obj = CBitString();
    if (ThisTagIsSelfClosed()) {
        return;
    }
    if (IsCompressed()) {
        ReadCompressedBitString(obj);
        return;
    }
    size_t size = 0;
    for (;;) {
        char c = SkipWS();
        if (c == '<'  ||  c == '\0') {
            break;
        }
        if (c != '0'  &&  c != '1') {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid char in bit string");
        }
        // The string grows by one bit for each digit and the first digit becomes bit 0: "101"
        // gives size 3 with bits 0 and 2 set. White space between digits is ignored.
        obj.resize(size + 1);
        obj.set_bit(size, c == '1');
        ++size;
        m_Input.SkipChar();
    }
}

void CObjectIStreamXml::SkipBitString(void)
{
    SkipByteBlock();
}

// Reads an element of unknown structure into a name, namespace, attributes and text. The element's
// start tag may already be pushed back by the member that led here, or may still have to be read.
void CObjectIStreamXml::ReadAnyContentObject(CAnyContentObject& obj)
{
    obj.Reset();
    string tagName;
    if ( m_RejectedTag.empty()  &&  !x_InStdOrEnforced()  &&  !StackIsEmpty()  &&
         TopFrame().HasMemberId()  &&  !TopFrame().GetNotag()  &&
         !ThisTagIsSelfClosed()  &&  NextIsTag() ) {
        // the default form wraps the content's own element in the member's
        m_RejectedTag = ReadName(BeginOpeningTag());
    }
    if ( !m_RejectedTag.empty() ) {
        tagName = RejectedName();
        obj.SetName(tagName);
    } else if ( !StackIsEmpty()  &&  TopFrame().HasMemberId() ) {
        // Without an element of its own, the content goes by the name of the member that holds it.
        obj.SetName(TopFrame().GetMemberId().GetName());
    }
    // The prefix is copied because reading child elements in ReadAnyContent overwrites
    // m_CurrNsPrefix.
    string nsPrefix = m_CurrNsPrefix;
    x_InFrame(CObjectStackFrame::eFrameOther, 0, 0, [&] {
        while (HasAttlist()) {
            string prefix;
            string local = s_SplitName(x_ReadRawName(), m_DoctypeFound, prefix);
            string value;
            ReadAttributeValue(value);
            if (prefix.empty()  &&  local == "xmlns") {
                m_NsPrefixToName[nsPrefix] = value;
                m_NsNameToPrefix[value] = nsPrefix;
            } else if (prefix == "xmlns") {
                // binds the prefix of attributes that follow
                m_NsPrefixToName[local] = value;
                m_NsNameToPrefix[value] = local;
            } else {
                obj.AddAttribute(local, m_NsPrefixToName[prefix], value);
            }
        }
        obj.SetNamespacePrefix(nsPrefix);
        // The namespace is looked up after the attributes have been read, since the declaration of
        // this very prefix may be among them.
        obj.SetNamespaceName(m_NsPrefixToName[nsPrefix]);
        string value;
        if (ReadAnyContent(nsPrefix, value)  &&  !tagName.empty()) {
            CloseTag(tagName);
        }
        obj.SetValue(value);
    });
}

namespace {

// White space with a line break between elements is the writer's layout.
bool s_IsLayout(const string& text)
{
    bool lineBreak = false;
    for (char c : text) {
        if ( !s_IsWS(c) ) {
            return false;
        }
        // Testing for '\n' is enough, because ReadTagData has already turned literal carriage
        // returns into it. Spaces alone give false and are kept as content.
        lineBreak = lineBreak  ||  c == '\n';
    }
    return lineBreak;
}

} // namespace

// Rebuilds the content as text, with child tags written without their prefixes. It returns false
// for a self-closed element and otherwise stops before the end tag of the outer element, which the
// caller must close. Open children are kept in a list and not in recursive calls, so deep nesting
// does not use up the call stack.
bool CObjectIStreamXml::ReadAnyContent(const string& prefix, string& value)
{
    value.clear();
    if (ThisTagIsSelfClosed()) {
        return false;
    }
    // open children, each with the length of the value after its '>'
    std::vector<std::pair<string, size_t> > open;
    for (;;) {
        char c = m_Input.PeekChar();
        char next = c == '<' ? m_Input.PeekChar(1) : '\0';
        // Everything that is not a tag, comment or end tag is text. The test for "<![" sends a
        // CDATA section to ReadTagData, which knows how to read it.
        if (c != '<'  ||  (next == '!'  &&  m_Input.PeekChar(2) == '[')) {
            string text;
            ReadTagData(text, eStringTypeUTF8);
            if ( !s_IsLayout(text) ) {
                value += text;
            }
        } else if (next == '!') {
            if (m_Input.PeekChar(2) != '-'  ||  m_Input.PeekChar(3) != '-') {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError, "unexpected '<!'");
            }
            SkipWSAndComments();
        } else if (next == '/') {
            if (open.empty()) {
                return true;
            }
            BeginClosingTag();
            string name = ReadName(m_Input.PeekChar());
            if (name != open.back().first) {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                            "tag '" + open.back().first + "' expected: " + name);
            }
            EndTag();
            // Nothing was added since the child's '>', so the child is written in its short form:
            // "<b>" has its last character replaced to give "<b/", and the '>' completes "<b/>".
            if (value.size() == open.back().second) {
                value.back() = '/';
                value += '>';
            } else {
                value += "</";
                value += name;
                value += '>';
            }
            open.pop_back();
        } else {
            string name = ReadName(BeginOpeningTag());
            value += '<';
            value += name;
            while (HasAttlist()) {
                string attrPrefix;
                string local = s_SplitName(x_ReadRawName(), m_DoctypeFound, attrPrefix);
                string attrValue;
                ReadAttributeValue(attrValue);
                // Attributes without a prefix or with the prefix of the content itself are copied.
                // Those with another prefix are read but left out of the text.
                if (attrPrefix.empty()  ||  attrPrefix == prefix) {
                    // a value holding the one quote goes in the other
                    char quote = attrValue.find('"') == string::npos ? '"' : '\'';
                    value += ' ';
                    value += local;
                    value += '=';
                    value += quote;
                    value += attrValue;
                    value += quote;
                }
            }
            if (EndOpeningTagSelfClosed()) {
                value += "/>";
                // The self-closed state belongs to this child alone. If it stayed, the outer
                // element would look as if it had ended.
                m_TagState = eOutsideTag;
            } else {
                value += '>';
                open.emplace_back(name, value.size());
            }
        }
    }
}

void CObjectIStreamXml::SkipAnyContent(void)
{
    // In attribute mode the unknown content is the rest of the attribute list and not a run of
    // child elements.
    if (m_Attlist  &&  m_TagState == eInOpeningTag) {
        ReadUndefinedAttributes();
        return;
    }
    if (ThisTagIsSelfClosed()) {
        return;
    }
    // iterative, so that nesting in the input does not grow the stack
    size_t depth = 0;
    for (;;) {
        if (NextTagIsClosing()) {
            if (depth == 0) {
                return;
            }
            BeginClosingTag();
            // The name of the end tag is consumed but not compared with the start tag; depth alone
            // decides which element ends.
            x_ReadRawName();
            EndTag();
            --depth;
        } else if (NextIsTag()) {
            BeginOpeningTag();
            x_ReadRawName();
            if ( !EndOpeningTagSelfClosed() ) {
                ++depth;
            }
            // A self-closed child leaves its state behind, which would otherwise be read as the
            // end of the enclosing element. It also adds no level to depth, because no end tag
            // will follow.
            m_TagState = eOutsideTag;
        } else {
            if ( !m_Input.HasMore() ) {
                // This call has to raise the end-of-input error. Without it the loop would find
                // neither a tag nor text and would not end.
                m_Input.PeekChar();   // the end of the input inside an element
            }
            x_SkipCharData();
        }
    }
}

void CObjectIStreamXml::SkipAnyContentObject(void)
{
    // The name has to be kept until the content is skipped, because CloseTag compares it with the
    // end tag.
    string name = m_RejectedTag.empty() ? ReadName(BeginOpeningTag()) : RejectedName();
    SkipAnyContent();
    CloseTag(name);
}

CObjectIStream::EPointerType CObjectIStreamXml::ReadPointerType(void)
{
    // Decides from the first characters of the element whether an object follows. An empty
    // element, or one marked as nil where nil is expected, is a null pointer.
    if (m_TagState == eInOpeningTag  &&  !m_Attlist) {
        // a nil attribute first; others belong to the object
        for (;;) {
            char c = SkipWS();
            if (c == 'n'  &&  m_Input.PeekCharNoEOF(1) == 'i'  &&
                m_Input.PeekCharNoEOF(2) == 'l'  &&  !s_IsNameChar(m_Input.PeekCharNoEOF(3))) {
                x_ReadRawName();
                string value;
                ReadAttributeValue(value);
                m_IsNil = value == "true"  ||  value == "1";
                continue;
            }
            break;
        }
    }
    if (m_IsNil  &&  (m_SpecialCaseToExpect & kExpectNil)) {
        m_IsNil = false;
        m_SpecialCaseUsed = eReadAsNil;
        return eNullPointer;
    }
    // A pushed back start tag is itself the beginning of an object, so nothing further needs to be
    // looked at.
    if ( !m_RejectedTag.empty() ) {
        return eThisPointer;
    }
    if (m_TagState == eInOpeningTag) {
        // Remaining attributes show that there is an object even if the element has no content.
        // They are left unread, because they are the object's own members.
        if (HasAttlist()  &&  SkipWS() != '/') {
            return eThisPointer;
        }
        if (EndOpeningTagSelfClosed()) {
            return eNullPointer;
        }
    }
    if (m_TagState == eSelfClosedTag) {
        return eNullPointer;
    }
    return NextTagIsClosing() ? eNullPointer : eThisPointer;
}

TObjectIndex CObjectIStreamXml::ReadObjectPointer(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented, "Not Implemented");
    return 0;
}

string CObjectIStreamXml::ReadOtherPointer(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented, "Not Implemented");
    return string();
}

void CObjectIStreamXml::StartDelayBuffer(void)
{
    // The delayed bytes are parsed again later and must be complete. If the start tag has already
    // been read, the input goes back to its '<' and the pushed back name is dropped, as the same
    // tag would otherwise count twice.
    if ( !m_RejectedTag.empty() ) {
        // the bytes begin at the start tag already read
        if (m_TagStartPos  &&  m_Input.TrySetCurrentPos(m_TagStartPos)) {
            m_RejectedTag.clear();
            m_TagState = eOutsideTag;
        }
    } else if (m_TagState == eInOpeningTag) {
        EndTag();
    }
    CObjectIStream::StartDelayBuffer();
}


/////////////////////////////////////////////////////////////////////////////
// Enumerations

TEnumValueType CObjectIStreamXml::ReadEnum(const CEnumeratedTypeValues& values)
{
    if (UseSpecialCaseRead()) {
        TEnumValueType value = 0;
        if (m_SpecialCaseUsed == eReadAsDefault  &&  m_MemberDefault) {
            // The default is stored with the width of the member, so the read has to use the same
            // width. Widths without a case of their own, the unknown width 0 among them, are read
            // as Int4.
            size_t size = x_DefaultSize();
            const void* def = m_MemberDefault;
            switch (size) {
            case 1:  value = *static_cast<const Int1*>(def);  break;
            case 2:  value = *static_cast<const Int2*>(def);  break;
            case 8:  value = TEnumValueType(*static_cast<const Int8*>(def));  break;
            default: value = *static_cast<const Int4*>(def);  break;
            }
        }
        return value;
    }
    // a type whose data spec is 4 holds enumerations as plain text
    for (size_t i = 0;  i < GetStackDepth();  ++i) {
        // Only the nearest frame that has a type is consulted; the search stops there whatever its
        // data spec is.
        const TFrame& frame = FetchFrameFromTop(i);
        if (frame.HasTypeInfo()) {
            if (frame.GetTypeInfo()->GetDataSpec() == 4) {
                if (values.IsInteger()) {
                    return ReadInt4();
                }
                string text;
                ReadString(text);
                NStr::TruncateSpacesInPlace(text);
                return values.FindValue(text);
            }
            break;
        }
    }
    const string& typeName = values.GetName();
    CObjectStackFrame::EFrameType kind = TopFrame().GetFrameType();
    // An enumeration has a tag of its own only when it stands alone. As a member, variant or array
    // element it sits in the tag that its holder has already opened, and looking for another would
    // fail.
    bool standalone = !m_SkipNextTag  &&  !typeName.empty()  &&
        kind != CObjectStackFrame::eFrameClassMember  &&
        kind != CObjectStackFrame::eFrameChoiceVariant  &&
        kind != CObjectStackFrame::eFrameArrayElement;
    m_SkipNextTag = false;
    if (standalone) {
        OpenTag(typeName);
    }
    TEnumValueType value = 0;
    // In an attribute the name of the value is the text itself. In an element it stands in the
    // attribute called "value" instead.
    if (m_Attlist) {
        string text;
        ReadTagData(text);
        NStr::TruncateSpacesInPlace(text);
        value = values.FindValue(text);
    } else if (m_TagState == eInOpeningTag  &&  HasAttlist()  &&  SkipWS() != '/') {
        string text;
        if ( !x_ReadValueAttribute(text) ) {
            EndOpeningTagSelfClosed();
            ThrowError1(DIAG_COMPILE_INFO, fMissingValue, "attribute 'value' is missing");
        }
        NStr::TruncateSpacesInPlace(text);
        value = values.FindValue(text);
        if ( !values.IsInteger() ) {
            EndOpeningTagSelfClosed();
        } else if ( !EndOpeningTagSelfClosed()  &&  !NextTagIsClosing() ) {
            // A named integer may give both forms, as in <a value="red">3</a>. The number is then
            // only a check on the name, and a difference is an error.
            Int4 number = m_Input.GetInt4();
            if (number != value) {
                ThrowError1(DIAG_COMPILE_INFO, fInvalidData,
                            "incompatible name and value of named integer");
            }
        }
    } else if (values.IsInteger()) {
        if (m_TagState == eInOpeningTag) {
            EndTag();
        }
        // An integer type may also appear as a bare number without a name, so the number is not
        // compared with the named values.
        value = m_Input.GetInt4();
    } else {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "attribute 'value' expected");
    }
    if (standalone) {
        CloseTag(typeName);
    }
    return value;
}


/////////////////////////////////////////////////////////////////////////////
// Structure matching: tags

bool CObjectIStreamXml::CheckStdXml(TTypeInfo type)
{
    // The present setting is passed in along with the type, and the answer replaces it for the
    // types that follow.
    m_StdXml = xml_names::IsStdXml(type, m_StdXml);
    return m_StdXml;
}

bool CObjectIStreamXml::WillHaveName(TTypeInfo elementType)
{
    return xml_names::WillHaveName(elementType);
}

void CObjectIStreamXml::OpenTag(const string& name)
{
    // A pushed back name is used before the input is read. Reading first would take the next
    // element and leave the stored name for the wrong caller.
    string tag = m_RejectedTag.empty() ? ReadName(BeginOpeningTag()) : RejectedName();
    if (tag != name) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "tag '" + name + "' expected: " + tag);
    }
}

void CObjectIStreamXml::CloseTag(const string& name)
{
    // A self-closed element has no end tag. Its state is cleared here, so the enclosing element
    // does not take it as its own.
    if (m_TagState == eSelfClosedTag  ||  EndOpeningTagSelfClosed()) {
        m_TagState = eOutsideTag;
        return;
    }
    BeginClosingTag();
    string tag = ReadName(m_Input.PeekChar());
    if (tag != name) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "tag '" + name + "' expected: " + tag);
    }
    EndTag();
}

void CObjectIStreamXml::OpenTagIfNamed(TTypeInfo type)
{
    if ( !type->GetName().empty() ) {
        OpenTag(type->GetName());
    }
}

void CObjectIStreamXml::CloseTagIfNamed(TTypeInfo type)
{
    if ( !type->GetName().empty() ) {
        CloseTag(type->GetName());
    }
}

size_t CObjectIStreamXml::SkipTagName(const string& text, size_t pos, const string& prefix)
{
    // Compares one part of a composed tag name and returns the position after it, which lets the
    // parts be checked one after another.
    if (text.compare(pos, prefix.size(), prefix) != 0) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "invalid tag name: " + text.substr(pos));
    }
    return pos + prefix.size();
}

// Default-form tags are named after the path to them. For the member "id" of the type "Seq" the
// tag is "Seq_id": the frame below matches "Seq", the separator brings the position to 4, and "id"
// ends it at 6. The method walks down the stack and matches on the way back.
size_t CObjectIStreamXml::SkipStackTagName(const string& text, size_t pos, size_t depth)
{
    if (depth >= GetStackDepth()) {
        ThrowError1(DIAG_COMPILE_INFO, fIllegalCall, "illegal frame type");
    }
    const TFrame& frame = FetchFrameFromTop(depth);
    switch (frame.GetFrameType()) {
    case CObjectStackFrame::eFrameNamed:
    case CObjectStackFrame::eFrameArray:
    case CObjectStackFrame::eFrameClass:
    case CObjectStackFrame::eFrameChoice: {
        const string& name = frame.GetTypeInfo()->GetName();
        if ( !name.empty() ) {
            return SkipTagName(text, pos, name);
        }
        // A type without a name adds nothing to the tag, so the frame below it supplies the
        // beginning.
        return SkipStackTagName(text, pos, depth + 1);
    }
    case CObjectStackFrame::eFrameClassMember:
    case CObjectStackFrame::eFrameChoiceVariant:
        if (frame.HasMemberId()) {
            pos = SkipStackTagName(text, pos, depth + 1, '_');
            return SkipTagName(text, pos, frame.GetMemberId().GetName());
        }
        break;
    case CObjectStackFrame::eFrameArrayElement:
        // An element of an unnamed list is named after the list with "_E" added, as in
        // "Seq_list_E".
        if (depth + 1 < GetStackDepth()) {
            pos = SkipStackTagName(text, pos, depth + 1);
            return SkipTagName(text, pos, "_E");
        }
        return pos;
    default:
        break;
    }
    ThrowError1(DIAG_COMPILE_INFO, fIllegalCall, "illegal frame type");
    return pos;
}

size_t CObjectIStreamXml::SkipStackTagName(const string& text, size_t pos, size_t depth,
                                           char c)
{
    pos = SkipStackTagName(text, pos, depth);
    if (pos >= text.size()  ||  text[pos] != c) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "invalid tag name: " + text.substr(std::min(pos, text.size())));
    }
    return pos + 1;
}

void CObjectIStreamXml::OpenStackTag(size_t depth)
{
    string tag = m_RejectedTag.empty() ? ReadName(BeginOpeningTag()) : RejectedName();
    // In the standard form a tag carries just the member's name, which was matched when the member
    // was chosen. Only the default form has a path to verify here.
    if ( !x_InStdOrEnforced() ) {
        // The path must account for the whole tag; characters left over mean a different member.
        size_t pos = SkipStackTagName(tag, 0, depth);
        if (pos != tag.size()) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "unexpected tag: " + tag + tag.substr(pos));
        }
    }
}

void CObjectIStreamXml::CloseStackTag(size_t depth)
{
    if (m_TagState == eSelfClosedTag  ||  EndOpeningTagSelfClosed()) {
        m_TagState = eOutsideTag;
        return;
    }
    // An attribute has no end tag. The closing state tells EndTag to consume the quote and return
    // to the start tag, where further attributes may follow.
    if (m_Attlist) {
        m_TagState = eInClosingTag;
    } else {
        BeginClosingTag();
        string tag = ReadName(m_Input.PeekChar());
        if ( !x_InStdOrEnforced() ) {
            size_t pos = SkipStackTagName(tag, 0, depth);
            if (pos != tag.size()) {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                            "unexpected tag: " + tag + tag.substr(pos));
            }
        }
    }
    EndTag();
}


/////////////////////////////////////////////////////////////////////////////
// Structure matching: types, classes and choices

void CObjectIStreamXml::ReadNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                      TObjectPtr object)
{
    // The frame must be in place before BeginNamedType runs, because that method marks the top
    // frame and EndNamedType reads the mark again.
    x_InFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo, object, [&] {
        BeginNamedType(namedTypeInfo);
        typeInfo->ReadData(*this, object);
        EndNamedType();
    });
}

void CObjectIStreamXml::BeginNamedType(TTypeInfo namedTypeInfo)
{
    x_CheckDepth();
    const CAliasTypeInfo* alias = dynamic_cast<const CAliasTypeInfo*>(namedTypeInfo);
    // The enclosing alias has already opened a tag that serves this type too. A full alias keeps
    // the flag set for the type below it, so a chain of full aliases shares one tag.
    if (m_SkipNextTag) {
        TopFrame().SetNotag();
        m_SkipNextTag = alias  &&  alias->IsFullAlias();
        return;
    }
    if (namedTypeInfo->GetTypeFamily() == eTypeFamilyClass) {
        CheckStdXml(namedTypeInfo);
    }
    OpenTag(namedTypeInfo->GetName());
    if (alias) {
        m_SkipNextTag = alias->IsFullAlias();
    }
}

void CObjectIStreamXml::EndNamedType(void)
{
    // The flag is cleared here so that it cannot reach the next type if the content did not use
    // it.
    m_SkipNextTag = false;
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    CloseTag(top.GetTypeInfo()->GetName());
}

void CObjectIStreamXml::x_EndTypeNamespace(void)
{
    // The bindings are dropped only near the bottom of the stack. Inner types may still need
    // prefixes that were declared further out.
    if (x_InStdOrEnforced()  &&  GetStackDepth() < 3) {
        m_NsPrefixToName.clear();
        m_NsNameToPrefix.clear();
    }
}

// A class either opens its own tag or makes use of one that is already open. In the second case
// the frame is marked, so EndClass does not look for an end tag.
void CObjectIStreamXml::BeginClass(const CClassTypeInfo* classInfo)
{
    x_CheckDepth();
    if (m_SkipNextTag) {
        TopFrame().SetNotag();
        m_SkipNextTag = false;
        return;
    }
    CheckStdXml(classInfo);
    if ( !x_InStdOrEnforced() ) {
        OpenTagIfNamed(classInfo);
        return;
    }
    if (m_Attlist) {
        TopFrame().SetNotag();
        return;
    }
    if (m_TagState == eInOpeningTag  &&  m_RejectedTag.empty()) {
        const CItemsInfo& items = classInfo->GetItems();
        // If attributes are not members of this class, they are consumed here. If the first member
        // is the attribute list, they are left for BeginClassMember.
        bool attlistFirst = !items.Empty()  &&
            items.GetItemInfo(kFirstItemIndex)->GetId().IsAttlist();
        if ( !attlistFirst ) {
            ReadUndefinedAttributes();
        }
        // Attributes still unread belong to this class, so the open start tag is the class's own
        // and no second one is expected.
        if (HasAttlist()  &&  SkipWS() != '/') {
            TopFrame().SetNotag();
            return;
        }
    }
    OpenTagIfNamed(classInfo);
}

void CObjectIStreamXml::EndClass(void)
{
    TFrame& top = TopFrame();
    // The mark is removed once used, and it stands in for the tag check. The other End methods
    // follow the same pattern.
    if (top.GetNotag()) {
        top.SetNotag(false);
    } else {
        CloseTagIfNamed(top.GetTypeInfo());
    }
    x_EndTypeNamespace();
}

void CObjectIStreamXml::BeginChoice(const CChoiceTypeInfo* choiceType)
{
    x_CheckDepth();
    if (m_SkipNextTag) {
        TopFrame().SetNotag();
        m_SkipNextTag = false;
        return;
    }
    CheckStdXml(choiceType);
    OpenTagIfNamed(choiceType);
}

void CObjectIStreamXml::EndChoice(void)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    CloseTagIfNamed(top.GetTypeInfo());
    x_EndTypeNamespace();
}

TMemberIndex CObjectIStreamXml::HasAnyContent(const CClassTypeInfoBase* classType,
                                              TMemberIndex pos)
{
    const CItemsInfo& items = classType->GetItems();
    // A position of zero starts the search at the first member.
    for (TMemberIndex i = pos ? pos : kFirstItemIndex;  i <= items.LastIndex();  ++i) {
        const CItemInfo* item = items.GetItemInfo(i);
        const CMemberId& id = item->GetId();
        if (id.HasAnyContent()) {
            return i;
        }
        // A list of any-content elements without a tag of its own accepts unknown elements just as
        // a single any-content member does.
        if (id.HasNotag()  &&
            GetRealTypeFamily(item->GetTypeInfo()) == eTypeFamilyContainer  &&
            s_IsAnyContentPrimitive(GetContainerElementTypeInfo(item->GetTypeInfo()))) {
            return i;
        }
    }
    return kNoItemIndex;
}

void CObjectIStreamXml::UnexpectedMember(const string& name, const CItemsInfo& items)
{
    string message = "\"" + name + "\": unexpected member, should be one of: ";
    for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
        message += "\"" + items.GetItemInfo(i)->GetId().ToString() + "\" ";
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, message);
    // not reached: ThrowError1 throws for this flag
    throw CSerialException(DIAG_COMPILE_INFO, 0, CSerialException::eFormatError, message);
}

// Returns false when unknown members are not to be skipped, which leaves the input as it is for
// the caller's error message. Otherwise the element is consumed with its end tag and the failure
// flag shows that data was dropped.
bool CObjectIStreamXml::x_SkipUnknownMember(const string& name)
{
    ESerialSkipUnknown skip = UpdateSkipUnknownMembers();
    if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
        return false;
    }
    SetFailFlags(fUnknownValue);
    SkipAnyContent();
    CloseTag(name);
    return true;
}

TMemberIndex CObjectIStreamXml::BeginClassMember(const CClassTypeInfo* classType)
{
    return x_BeginClassMember(classType, kFirstItemIndex, false);
}

TMemberIndex CObjectIStreamXml::BeginClassMember(const CClassTypeInfo* classType,
                                                 TMemberIndex pos)
{
    return x_BeginClassMember(classType, pos, true);
}

// Finds the member that comes next in the input, or kNoItemIndex at the end of the class. With
// sequential set, only members from pos on are acceptable. A returned member has either had its
// name consumed or, when its type reads the tag itself, had the name pushed back and the frame
// marked.
TMemberIndex CObjectIStreamXml::x_BeginClassMember(const CClassTypeInfo* classType,
                                                   TMemberIndex pos, bool sequential)
{
    const CItemsInfo& items = classType->GetItems();
    const TMemberIndex last = items.LastIndex();
    auto primitive = [&](TMemberIndex i) {
        return GetRealTypeFamily(items.GetItemInfo(i)->GetTypeInfo()) ==
            eTypeFamilyPrimitive;
    };
    // Pushing back takes both steps: the name is stored and the state leaves the tag. The frame's
    // mark then keeps EndClassMember from closing a tag that the member's own type will close.
    auto markAndPushBack = [&](const string& name, TMemberIndex i) {
        TopFrame().SetNotag();
        m_RejectedTag = name;
        m_TagState = eOutsideTag;
        return i;
    };
    for (;;) {
        string name;
        if ( !m_RejectedTag.empty() ) {
            name = RejectedName();
        } else {
            // Attribute mode holds only while the input is inside the start tag. Once that tag is
            // finished, names come from child elements again.
            if (m_Attlist  &&  m_TagState != eInOpeningTag) {
                m_Attlist = false;
            }
            if (m_Attlist) {
                char c = SkipWS();
                if (c == '>'  ||  c == '/'  ||  c == '\0') {
                    return kNoItemIndex;
                }
                name = ReadName(c);
                if (name.empty()) {
                    return kNoItemIndex;
                }
            } else {
                // The attribute list is a member of its own and comes first. It is entered without
                // a name being read; the attributes are then matched as members of its type, in
                // attribute mode.
                if (m_TagState == eInOpeningTag  &&  (!sequential  ||  pos == 1)  &&
                    !items.Empty()  &&
                    items.GetItemInfo(kFirstItemIndex)->GetId().IsAttlist()) {
                    m_Attlist = true;
                    TopFrame().SetNotag();
                    return kFirstItemIndex;
                }
                if (ThisTagIsSelfClosed()  ||  NextTagIsClosing()) {
                    // At the end of the content the last member may still be one without a tag,
                    // such as an empty list. It is returned so that it gets read as empty and is
                    // not reported as missing.
                    if (sequential  &&  pos == last) {
                        const CMemberId& id = items.GetItemInfo(pos)->GetId();
                        if (id.HasNotag()  &&  !id.HasAnyContent()) {
                            TopFrame().SetNotag();
                            return pos;
                        }
                    }
                    return kNoItemIndex;
                }
                if (sequential) {
                    if (pos > last) {
                        ESerialSkipUnknown skip = UpdateSkipUnknownMembers();
                        if ((skip == eSerialSkipUnknown_Yes  ||
                             skip == eSerialSkipUnknown_Always)  &&  NextIsTag()) {
                            string unknown = ReadName(BeginOpeningTag());
                            x_SkipUnknownMember(unknown);
                        }
                        return kNoItemIndex;
                    }
                    const CMemberId& id = items.GetItemInfo(pos)->GetId();
                    // A primitive member without a tag is the text of the element itself, so there
                    // is no name to read before it.
                    if (id.HasNotag()  &&  !id.HasAnyContent()  &&  primitive(pos)) {
                        TopFrame().SetNotag();
                        return pos;
                    }
                }
                if (sequential  &&  !NextIsTag()) {
                    return kNoItemIndex;
                }
                name = ReadName(BeginOpeningTag());
            }
        }
        TMemberIndex i = items.Find(name);
        // In sequential reading a member before pos has had its turn, so a match there is not
        // accepted.
        if (x_InStdOrEnforced()  &&  i != kNoItemIndex  &&  (!sequential  ||  i >= pos)) {
            bool enforcedOnly = m_EnforcedStdXml  &&  !m_StdXml;
            const CItemInfo* item = items.GetItemInfo(i);
            if (enforcedOnly) {
                // In the enforced form only a named list of primitives opens its own tag. Any
                // other member has its tag consumed here.
                if ( !xml_names::IsNamedPrimitiveList(item->GetTypeInfo(), item->GetId().GetName()) ) {
                    return i;
                }
            } else if (primitive(i)  &&  !item->GetId().HasAnyContent()) {
                return i;
            }
            if (m_Attlist) {
                return i;
            }
            return markAndPushBack(name, i);
        }
        if (x_InStdOrEnforced()  &&  sequential  &&  !m_Attlist) {
            // The tag may belong to a member nested in an untagged one. The outer member is
            // returned with the tag pushed back, and its type then finds the name in the same way.
            TMemberIndex deep = items.FindDeep(name);
            if (deep != kNoItemIndex  &&  deep >= pos) {
                return markAndPushBack(name, deep);
            }
            // A member for any content is tried last, so that it does not take elements which a
            // later member names.
            TMemberIndex any = HasAnyContent(classType, pos);
            if (any != kNoItemIndex) {
                return markAndPushBack(name, any);
            }
        }
        if (m_Attlist) {
            // an attribute that is no member
            string ignored;
            ReadAttributeValue(ignored);
            continue;
        }
        if (name.empty()) {
            return kNoItemIndex;
        }
        // In the default form the tag begins with the name of the class. That part is checked and
        // cut off, and the rest is looked up: "Seq_id" is searched for as "id".
        if ( !x_InStdOrEnforced() ) {
            size_t at = SkipStackTagName(name, 0, 1, '_');
            string rest = name.substr(at);
            i = sequential ? items.Find(rest, pos) : items.Find(rest);
            if (i != kNoItemIndex) {
                return i;
            }
        }
        // After an unknown element has been skipped, the loop looks for the next one with the same
        // pos.
        if (x_SkipUnknownMember(name)) {
            continue;
        }
        UnexpectedMember(name, items);
    }
}

void CObjectIStreamXml::EndClassMember(void)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        if (m_Attlist  &&  m_RejectedTag.empty()) {
            // the attribute list ends with the start tag it stood in
            m_Attlist = false;
            // After the attribute list the start tag is finished here. If it turns out to be
            // self-closed, the state records that and the next search for a member finds none.
            if (m_TagState == eInOpeningTag) {
                EndOpeningTagSelfClosed();
            }
        }
        return;
    }
    CloseStackTag(0);
}

void CObjectIStreamXml::EndChoiceVariant(void)
{
    EndClassMember();
}

TMemberIndex CObjectIStreamXml::BeginChoiceVariant(const CChoiceTypeInfo* choiceType)
{
    const CItemsInfo& items = choiceType->GetItems();
    string name;
    if ( !m_RejectedTag.empty() ) {
        name = RejectedName();
    } else {
        // The attribute list comes before the real variant and is returned first. On the next call
        // the remaining attributes are dropped and attribute mode is switched off.
        if ( !m_Attlist  &&  m_TagState == eInOpeningTag  &&  !items.Empty()  &&
             items.GetItemInfo(kFirstItemIndex)->GetId().IsAttlist() ) {
            m_Attlist = true;
            TopFrame().SetNotag();
            return kFirstItemIndex;
        }
        if (m_TagState == eInOpeningTag  &&  !m_Attlist) {
            ReadUndefinedAttributes();
        }
        m_Attlist = false;
        if (ThisTagIsSelfClosed()) {
            return kNoItemIndex;
        }
        if (NextTagIsClosing()) {
            // Empty content is legal for a choice that may be empty. Otherwise a variant that can
            // itself be empty is looked for, and it has no tag to close.
            if (choiceType->MayBeEmpty()) {
                return kNoItemIndex;
            }
            TMemberIndex empty = items.FindEmpty();
            if (empty != kNoItemIndex) {
                TopFrame().SetNotag();
            }
            return empty;
        }
        // Text where a tag was expected can only be the value of an untagged primitive variant;
        // the first such variant takes it.
        if ( !NextIsTag() ) {
            for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
                const CItemInfo* item = items.GetItemInfo(i);
                if (item->GetId().HasNotag()  &&
                    GetRealTypeFamily(item->GetTypeInfo()) == eTypeFamilyPrimitive) {
                    TopFrame().SetNotag();
                    return *i;
                }
            }
        }
        name = ReadName(BeginOpeningTag());
    }
    if (x_InStdOrEnforced()) {
        TMemberIndex i = items.Find(name);
        if (i != kNoItemIndex) {
            const CItemInfo* item = items.GetItemInfo(i);
            // The name is pushed back when the variant's type opens the tag itself: in the
            // standard form that is any type but a primitive, in the enforced form only a named
            // list of primitives.
            bool pushBack = m_StdXml
                ? GetRealTypeFamily(item->GetTypeInfo()) != eTypeFamilyPrimitive
                : xml_names::IsNamedPrimitiveList(item->GetTypeInfo(), item->GetId().GetName());
            if (pushBack) {
                TopFrame().SetNotag();
                m_RejectedTag = name;
                m_TagState = eOutsideTag;
            }
            return i;
        }
        i = items.FindDeep(name);
        m_RejectedTag = name;
        m_TagState = eOutsideTag;
        // The variant holds the tag somewhere below it, in untagged members or choices. The name
        // has already been pushed back for that inner type.
        if (i != kNoItemIndex) {
            TopFrame().SetNotag();
            return i;
        }
        UnexpectedMember(name, items);
    }
    size_t at = SkipStackTagName(name, 0, 1, '_');
    TMemberIndex i = items.Find(name.substr(at));
    if (i != kNoItemIndex) {
        return i;
    }
    ESerialSkipUnknown skip = UpdateSkipUnknownVariants();
    // Unlike an unknown member, an unknown variant is not consumed here. Its name is pushed back,
    // and kNoItemIndex leaves the rest to the caller.
    if (skip == eSerialSkipUnknown_Yes  ||  skip == eSerialSkipUnknown_Always) {
        SetFailFlags(fUnknownValue);
        m_RejectedTag = name;
        m_TagState = eOutsideTag;
        return kNoItemIndex;
    }
    UnexpectedMember(name, items);
}


/////////////////////////////////////////////////////////////////////////////
// Structure matching: containers

void CObjectIStreamXml::BeginContainer(const CContainerTypeInfo* containerType)
{
    x_CheckDepth();
    // In the standard form a list has no tag of its own; its elements follow one another directly
    // in the parent. EndContainer makes the same test, so the two stay in step.
    if (m_StdXml) {
        return;
    }
    if (GetStackDepth() > 1  &&
        TopFrame().GetFrameType() == CObjectStackFrame::eFrameArray  &&
        FetchFrameFromTop(1).GetFrameType() == CObjectStackFrame::eFrameNamed) {
        const CClassTypeInfo* c =
            dynamic_cast<const CClassTypeInfo*>(FetchFrameFromTop(1).GetTypeInfo());
        // The implicit class around the list has already opened the tag under its own name, and
        // the list shares it.
        if (c  &&  c->Implicit()) {
            TopFrame().SetNotag();
            return;
        }
    }
    OpenTagIfNamed(containerType);
}

void CObjectIStreamXml::EndContainer(void)
{
    if (m_StdXml) {
        return;
    }
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    CloseTagIfNamed(top.GetTypeInfo());
}

// Tells whether the next tag still belongs to the list. In the standard form nothing marks the end
// of a list, so the tag's name has to decide. A tag that does not fit stays pushed back for the
// next member.
bool CObjectIStreamXml::HasMoreElements(TTypeInfo elementType)
{
    if (m_RejectedTag.empty()) {
        if (ThisTagIsSelfClosed()  ||  NextTagIsClosing()  ||  !m_Input.HasMore()) {
            m_LastPrimitive.clear();
            return false;
        }
    }
    if ( !x_InStdOrEnforced() ) {
        return true;
    }
    TTypeInfo real = GetRealTypeInfo(elementType);
    switch (real->GetTypeFamily()) {
    case eTypeFamilyPrimitive: {
        string name = PeekNextTypeName();
        // The first tag sets the name for the whole run. In <a>1</a><a>2</a><b>3</b> the third tag
        // differs from "a", so the list ends with two elements and "b" remains for the next
        // member. The stored name is cleared for the next list.
        if (m_LastPrimitive.empty()) {
            m_LastPrimitive = name;
        } else if (name != m_LastPrimitive  &&  name != elementType->GetName()  &&
                   !s_IsAnyContentPrimitive(real)) {
            m_LastPrimitive.clear();
            return false;
        }
        return true;
    }
    case eTypeFamilyClass:
    case eTypeFamilyChoice: {
        string name = PeekNextTypeName();
        if ( !real->GetName().empty() ) {
            return name == real->GetName();
        }
        const CClassTypeInfoBase* c = static_cast<const CClassTypeInfoBase*>(real);
        // An unnamed class or choice has no tag to compare. Its element goes on if the tag belongs
        // to something inside it or if it accepts any content.
        return c->GetItems().FindDeep(name) != kNoItemIndex  ||
            HasAnyContent(c) != kNoItemIndex;
    }
    default:
        return true;
    }
}

void CObjectIStreamXml::BeginArrayElement(TTypeInfo elementType)
{
    if (x_InStdOrEnforced()) {
        TTypeInfo real = GetRealTypeInfo(elementType);
        // In the standard form such elements read their own tag, so only simple values have one
        // opened here. The mark on the frame tells EndArrayElement about the choice.
        if (real->GetTypeFamily() != eTypeFamilyPrimitive  ||
            s_IsAnyContentPrimitive(real)) {
            TopFrame().SetNotag();
            return;
        }
    }
    OpenStackTag(0);
}

void CObjectIStreamXml::EndArrayElement(void)
{
    TFrame& top = TopFrame();
    if (top.GetNotag()) {
        top.SetNotag(false);
        return;
    }
    CloseStackTag(0);
}

bool CObjectIStreamXml::BeginContainerElement(TTypeInfo elementType)
{
    if ( !HasMoreElements(elementType) ) {
        return false;
    }
    // An element type with a name of its own opens its tag itself. EndContainerElement asks the
    // same question, so that no tag is closed twice or left open.
    if ( !WillHaveName(elementType) ) {
        BeginArrayElement(elementType);
    }
    return true;
}

void CObjectIStreamXml::EndContainerElement(void)
{
    const TFrame& top = TopFrame();
    if (top.GetFrameType() != CObjectStackFrame::eFrameArrayElement  ||
        !top.GetTypeInfo()  ||  !WillHaveName(top.GetTypeInfo())) {
        EndArrayElement();
    }
}

// Elements already in the container are read over first and new ones are added after them. With
// three old elements and two in the input, the third is erased; with four in the input, the last
// one is added.
void CObjectIStreamXml::ReadContainerContents(const CContainerTypeInfo* containerType,
                                              TObjectPtr containerPtr)
{
    TTypeInfo elementType = containerType->GetElementType();
    bool named = WillHaveName(elementType);
    bool empty = true;
    auto readAll = [&] {
        CContainerTypeInfo::CIterator iter;
        bool old = containerType->InitIterator(iter, containerPtr);
        try {
            auto readOne = [&] {
                if (old) {
                    elementType->ReadData(*this, containerType->GetElementPtr(iter));
                    // This becomes false when the old elements are used up, and from then on
                    // AddElement is used.
                    old = containerType->NextElement(iter);
                } else {
                    containerType->AddElement(containerPtr, *this);
                }
                empty = false;
            };
            const CClassTypeInfoBase* classElement =
                dynamic_cast<const CClassTypeInfoBase*>(GetRealTypeInfo(elementType));
            while (HasMoreElements(elementType)) {
                if (named) {
                    readOne();
                    continue;
                }
                BeginArrayElement(elementType);
                // An unnamed class element may leave a tag that is again one of its own members.
                // That tag starts another element, so reading goes on in the same array element
                // frame.
                do {
                    readOne();
                } while ( !m_RejectedTag.empty()  &&  classElement  &&
                          classElement->GetItems().FindDeep(m_RejectedTag) != kNoItemIndex );
                EndArrayElement();
            }
            if (old) {
                containerType->EraseAllElements(iter);
            }
        } catch (...) {
            // The iterator has to be released on this path too, as the error leaves the function
            // before the normal release is reached.
            containerType->ReleaseIterator(iter);
            throw;
        }
        containerType->ReleaseIterator(iter);
    };
    if (named  &&  dynamic_cast<const CEnumeratedTypeInfo*>(elementType)) {
        // a named enumeration in a list stands under its own tag
        x_InFrame(CObjectStackFrame::eFrameNamed, elementType, 0, readAll);
    } else if (named) {
        readAll();
    } else {
        x_InFrame(CObjectStackFrame::eFrameArrayElement, elementType, 0, readAll);
    }
    // The frame pushed for the elements is gone by now, so the top frame is that of the type
    // around the list. An implicit class may demand at least one element.
    if (empty  &&  TopFrame().GetFrameType() == CObjectStackFrame::eFrameNamed) {
        const CClassTypeInfo* c =
            dynamic_cast<const CClassTypeInfo*>(TopFrame().GetTypeInfo());
        if (c  &&  c->Implicit()  &&  c->IsImplicitNonEmpty()) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "container is empty");
        }
    }
}

// Follows the same steps of opening and closing tags as ReadContainerContents, so that the input
// ends up at the same kind of position, but stores nothing.
void CObjectIStreamXml::SkipContainerContents(const CContainerTypeInfo* containerType)
{
    TTypeInfo elementType = containerType->GetElementType();
    bool named = WillHaveName(elementType);
    auto skipAll = [&] {
        while (HasMoreElements(elementType)) {
            if ( !named ) {
                BeginArrayElement(elementType);
            }
            SkipObject(elementType);
            if ( !named ) {
                EndArrayElement();
            }
        }
    };
    if (named  &&  dynamic_cast<const CEnumeratedTypeInfo*>(elementType)) {
        x_InFrame(CObjectStackFrame::eFrameNamed, elementType, 0, skipAll);
    } else if (named) {
        skipAll();
    } else {
        x_InFrame(CObjectStackFrame::eFrameArrayElement, elementType, 0, skipAll);
    }
}

void CObjectIStreamXml::ReadContainer(const CContainerTypeInfo* containerType,
                                      TObjectPtr containerPtr)
{
    // Without a tag of its own the list needs no frame and no depth check here; the elements are
    // read straight from the parent's content.
    if (m_StdXml  ||  containerType->GetName().empty()) {
        ReadContainerContents(containerType, containerPtr);
        return;
    }
    x_InFrame(CObjectStackFrame::eFrameArray, containerType, containerPtr, [&] {
        x_CheckDepth();
        OpenTag(containerType->GetName());
        ReadContainerContents(containerType, containerPtr);
        CloseTag(containerType->GetName());
    });
}

void CObjectIStreamXml::SkipContainer(const CContainerTypeInfo* containerType)
{
    // This has to be the same test as in ReadContainer, or skipping would look for a tag that
    // reading does not expect.
    if (m_StdXml  ||  containerType->GetName().empty()) {
        SkipContainerContents(containerType);
        return;
    }
    x_InFrame(CObjectStackFrame::eFrameArray, containerType, 0, [&] {
        x_CheckDepth();
        OpenTag(containerType->GetName());
        SkipContainerContents(containerType);
        CloseTag(containerType->GetName());
    });
}

} // namespace vorn
