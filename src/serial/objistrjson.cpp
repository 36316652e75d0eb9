/*
 * Reads objects from JSON text: the object-reading code opens classes, choices and containers
 * here, asks for the next member or element, and fetches scalars in between. NextElement,
 * StartBlock and EndBlock keep the comma rules through m_BlockStart, while ReadKey sets
 * m_ExpectValue to show that a value must follow. A key that belongs to an inner level is handed
 * on in m_RejectedTag, and the Notag flag on a stack frame says that a value has no brackets of
 * its own. Octet blocks are read in pieces between BeginBytes and EndBytes, with undelivered
 * base64 octets kept in the stream object.
 */
#include <serial/objistrjson.hpp>
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/memberlist.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/serialobject.hpp>
#include <corelib/vornstre.hpp>
#include "json_shared.hpp"

#include <cstring>
#include <vector>

namespace vorn {

namespace {

// What a member tells the reader to expect (see the member functions).
const int kExpectNil = 2;

int s_HexValue(char c)
{
    if (c >= '0'  &&  c <= '9') return c - '0';
    if (c >= 'A'  &&  c <= 'F') return c - 'A' + 10;
    if (c >= 'a'  &&  c <= 'f') return c - 'a' + 10;
    return -1;
}

bool s_IsTokenEnd(char c)
{
    return c == ','  ||  c == ']'  ||  c == '}'  ||  c == ' '  ||  c == '\r'  ||
        c == '\n';
}

// The padding sign '=' counts as a base64 character, so that it reaches the decoder with the data
// instead of ending the block early.
bool s_IsBase64Char(char c)
{
    return (c >= 'A'  &&  c <= 'Z')  ||  (c >= 'a'  &&  c <= 'z')  ||
        (c >= '0'  &&  c <= '9')  ||  c == '+'  ||  c == '/'  ||  c == '=';
}

string s_Underscored(const string& name)
{
    string s = name;
    NStr::ReplaceInPlace(s, "-", "_");
    return s;
}

/// The item whose name, with "-" as "_", is the key.
TMemberIndex s_FindUnderscored(const CItemsInfo& items, const string& key)
{
    for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
        if (s_Underscored(items.GetItemInfo(i)->GetId().GetName()) == key) {
            return *i;
        }
    }
    return kNoItemIndex;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Construction

CObjectIStream* CObjectIStream::CreateObjectIStreamJson(void)
{
    return new CObjectIStreamJson();
}

CObjectIStreamJson::CObjectIStreamJson(void)
    : CObjectIStream(eSerial_Json)
{
    x_Init();
}

CObjectIStreamJson::CObjectIStreamJson(CVornIstream& in, EVornOwnership deleteIn)
    : CObjectIStream(eSerial_Json)
{
    // The fields are set before Open, so that the stream is attached to a reader already in its
    // starting state.
    x_Init();
    Open(in, deleteIn);
}

CObjectIStreamJson::~CObjectIStreamJson(void)
{
}

void CObjectIStreamJson::x_Init(void)
{
    m_FileHeader = false;
    m_BlockStart = false;
    m_ExpectValue = false;
    m_GotHashKey = false;
    m_Closing = 0;
    m_StringEncoding = eEnc_Utf8;
    m_BinaryFormat = eBinaryDefault;
    m_Base64Pos = 0;
    m_Base64End = false;
}

string CObjectIStreamJson::GetPosition(void) const
{
    return "line " + NStr::UInt8ToString(Uint8(m_Input.GetLine()));
}

void CObjectIStreamJson::ResetState(void)
{
    CObjectIStream::ResetState();
    // Parsing state is dropped only at the outermost level. In a nested read the rejected key, the
    // buffered octets and the block flags still belong to the enclosing object, which could not go
    // on without them.
    if (GetStackDepth() <= 1) {
        m_LastTag.clear();
        m_RejectedTag.clear();
        m_Base64Octets.clear();
        m_Base64Pos = 0;
        m_Base64End = false;
        m_BlockStart = false;
        m_ExpectValue = false;
        m_GotHashKey = false;
        m_Closing = 0;
    }
}

bool CObjectIStreamJson::EndOfData(void)
{
    if (CObjectIStream::EndOfData()) {
        return true;
    }
    // documents end with a line end; what follows the last is no document
    try {
        // White space is consumed here even when another document follows, so the next read starts
        // at its first significant character.
        SkipWhiteSpace();
    } catch (CEofException&) {
        return true;
    }
    return false;
}

void CObjectIStreamJson::x_NotImplemented(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented, "Not Implemented");
    throw;   // not reached: the flag is not zero
}

void CObjectIStreamJson::x_BadNumber(const string& token)
{
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, "bad number: " + token);
    throw;   // not reached
}


/////////////////////////////////////////////////////////////////////////////
// Characters

char CObjectIStreamJson::SkipWhiteSpace(void)
{
    // Stops at the first other character and leaves it unread, so callers can choose a path by it.
    // At the end of input PeekChar throws CEofException, which EndOfData relies on.
    for (;;) {
        char c = m_Input.PeekChar();
        switch (c) {
        case ' ':
        case '\t':
            m_Input.SkipChar();
            continue;
        case '\r':
        case '\n':
            m_Input.SkipChar();
            m_Input.SkipEndOfLine(c);
            continue;
        default:
            return c;
        }
    }
}

char CObjectIStreamJson::PeekChar(bool skipWhiteSpace)
{
    return skipWhiteSpace ? SkipWhiteSpace() : m_Input.PeekChar();
}

char CObjectIStreamJson::SkipWhiteSpaceAndGetChar(void)
{
    char c = SkipWhiteSpace();
    m_Input.SkipChar();
    return c;
}

char CObjectIStreamJson::GetChar(bool skipWhiteSpace)
{
    if (skipWhiteSpace) {
        return SkipWhiteSpaceAndGetChar();
    }
    char c = m_Input.PeekChar();
    m_Input.SkipChar();
    return c;
}

// Consumes the character only if it matches, which makes this the test for optional separators.
// White space skipped on the way stays consumed even on a mismatch.
bool CObjectIStreamJson::GetChar(char c, bool skipWhiteSpace)
{
    if (PeekChar(skipWhiteSpace) != c) {
        return false;
    }
    m_Input.SkipChar();
    return true;
}

void CObjectIStreamJson::Expect(char c, bool skipWhiteSpace)
{
    if ( !GetChar(c, skipWhiteSpace) ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, string("'") + c + "' expected");
    }
}

Uint4 CObjectIStreamJson::x_ReadHex4(void)
{
    Uint4 value = 0;
    for (int i = 0;  i < 4;  ++i) {
        int digit = s_HexValue(m_Input.GetChar());
        if (digit < 0) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "invalid symbol in escape sequence");
        }
        // Each digit shifts the earlier ones up by four bits: "00E9" gives 0, 0, E and then E9.
        value = (value << 4) | Uint4(digit);
    }
    return value;
}

// Returns either one raw byte or one whole escaped character, and the flag tells which. A UTF-8
// sequence written without escapes thus arrives byte by byte over several calls. The flag also
// lets the caller tell an escaped quote from the one that closes the string.
TUnicodeSymbol CObjectIStreamJson::ReadEscapedChar(bool& escaped)
{
    char c = m_Input.GetChar();
    escaped = c == '\\';
    if ( !escaped ) {
        return (unsigned char) c;
    }
    c = m_Input.GetChar();
    switch (c) {
    case 'b': return 0x08;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'u': break;
    // This covers the quote, the backslash and the slash, which stand for themselves after a
    // backslash; other characters are accepted in the same way.
    default:  return (unsigned char) c;
    }
    TUnicodeSymbol sym = x_ReadHex4();
    // a pair of escaped surrogates stands for one character beyond FFFF
    if (sym >= 0xD800  &&  sym <= 0xDBFF  &&  m_Input.PeekCharNoEOF() == '\\'  &&
        m_Input.PeekCharNoEOF(1) == 'u') {
        m_Input.SkipChars(2);
        TUnicodeSymbol low = x_ReadHex4();
        if (low >= 0xDC00  &&  low <= 0xDFFF) {
            return 0x10000 + ((sym - 0xD800) << 10) + (low - 0xDC00);
        }
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "invalid symbol in escape sequence");
    }
    return sym;
}

// Completes a sequence whose first byte has already been taken from the input. DecodeFirst reports
// how many bytes are still to come, so C3 asks for one more and C3 A9 becomes E9. Zero serves as
// the failure mark throughout, whether a decoder returns it or throws.
TUnicodeSymbol CObjectIStreamJson::ReadUtf8Char(char first)
{
    size_t more = 0;
    TUnicodeSymbol sym = 0;
    try {
        sym = CUtf8::DecodeFirst(first, more);
        // The caller passes only bytes from 80 up, so a first byte that announces no others cannot
        // start a sequence.
        if (more == 0) {
            sym = 0;
        }
        while (sym != 0  &&  more-- > 0) {
            sym = CUtf8::DecodeNext(sym, m_Input.GetChar());
        }
    } catch (CStringException&) {
        sym = 0;
    }
    if (sym == 0) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, "invalid UTF8 string");
    }
    return sym;
}

// Appends one character to the string, or returns false once the closing quote is consumed. A raw
// line end inside a string is an error, while an escaped one such as \n is data.
bool CObjectIStreamJson::ReadEncodedChar(EStringType type, string& out)
{
    bool escaped = false;
    TUnicodeSymbol sym = ReadEscapedChar(escaped);
    if ( !escaped ) {
        if (sym == '"') {
            return false;
        }
        if (sym == '\r'  ||  sym == '\n') {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "end of line: expected '\"'");
        }
    }
    // The target is UTF-8, as is the input, so raw bytes are copied unchanged and a multibyte
    // character assembles itself over several calls. Only escapes carry a code that must be
    // encoded first.
    if (type == eStringTypeUTF8  ||  m_StringEncoding == eEnc_Utf8) {
        if (escaped) {
            CUtf8::x_AppendChar(out, sym);
        } else {
            out += char(sym);
        }
        return true;
    }
    if (m_StringEncoding == eEnc_Unknown) {
        out += char(sym);
        return true;
    }
    // Conversion to another encoding needs the whole character, so the remaining bytes of the
    // sequence are pulled in now. An escaped symbol is complete already.
    if ( !escaped  &&  sym >= 0x80 ) {
        sym = ReadUtf8Char(char(sym));
    }
    try {
        out += CUtf8::SymbolToChar(sym, m_StringEncoding);
    } catch (CException& e) {
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, e.GetMsg());
    }
    return true;
}

string CObjectIStreamJson::x_ReadString(EStringType type)
{
    m_ExpectValue = false;
    Expect('"', true);
    string s;
    while (ReadEncodedChar(type, s)) {
    }
    return s;
}

string CObjectIStreamJson::ReadValue(EStringType type)
{
    return x_ReadString(type);
}

// Collects an unquoted token such as a number, true or null, and leaves the delimiter unread for
// NextElement or Expect.
string CObjectIStreamJson::x_ReadData(void)
{
    SkipWhiteSpace();
    string token;
    for (;;) {
        char c = m_Input.PeekCharNoEOF();
        // PeekCharNoEOF gives a zero character at the end of input, and HasMore tells that apart
        // from a zero byte in the data. A bare value that ends the input is therefore complete,
        // not an error.
        if (s_IsTokenEnd(c)  ||  (c == '\0'  &&  !m_Input.HasMore())) {
            break;
        }
        token += c;
        m_Input.SkipChar();
    }
    return token;
}

// The common entry for unquoted scalars. An accepted null comes back as an empty string, which
// ReadBool, ReadInt8 and the others turn into false or zero; m_SpecialCaseUsed then tells the
// caller that the value was a null.
string CObjectIStreamJson::x_ReadDataAndCheck(void)
{
    string token = x_ReadData();
    // a tab stays in the token; it is white space all the same
    while ( !token.empty()  &&  token.back() == '\t' ) {
        token.pop_back();
    }
    if (token != "null") {
        return token;
    }
    // A null is acceptable only if the member being read has announced it in this bit mask;
    // otherwise it is reported as fNullValue.
    if (m_SpecialCaseToExpect & kExpectNil) {
        m_SpecialCaseUsed = eReadAsNil;
        return string();
    }
    ThrowError1(DIAG_COMPILE_INFO, fNullValue, "");
    return string();   // not reached
}

void CObjectIStreamJson::x_SkipStringBody(void)
{
    for (;;) {
        char c = m_Input.GetChar();
        if (c == '"') {
            return;
        }
        if (c == '\\') {
            c = m_Input.GetChar();
        }
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
        }
    }
}

// Skips one scalar without checking it, whatever type the caller had in mind. It stops in front of
// the delimiter, so the enclosing block goes on as if the value had been read.
void CObjectIStreamJson::x_SkipData(void)
{
    m_ExpectValue = false;
    if (SkipWhiteSpace() == '"') {
        m_Input.SkipChar();
        x_SkipStringBody();
        return;
    }
    for (;;) {
        char c = m_Input.PeekCharNoEOF();
        if (s_IsTokenEnd(c)  ||  (c == '\0'  &&  !m_Input.HasMore())) {
            return;
        }
        m_Input.SkipChar();
    }
}

void CObjectIStreamJson::SkipAnyContent(void)
{
    m_ExpectValue = false;
    char c = SkipWhiteSpace();
    if (c != '{'  &&  c != '[') {
        x_SkipData();
        return;
    }
    // The opening bracket is taken here and counted as depth 1. For {"a":[1]} the depth goes 1, 2,
    // 1, 0, and the loop ends right after the last brace. Both kinds of bracket share one count,
    // so their pairing is not checked.
    m_Input.SkipChar();
    // a count, not recursion: nesting depth costs no stack
    size_t depth = 1;
    while (depth > 0) {
        c = m_Input.GetChar();
        switch (c) {
        // Strings must be skipped whole, or a bracket inside one would upset the count.
        case '"':
            x_SkipStringBody();
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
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


/////////////////////////////////////////////////////////////////////////////
// Document

string CObjectIStreamJson::ReadFileHeader(void)
{
    // A UTF-8 byte order mark may stand before the document. It is only peeked at until all three
    // bytes match, so other input loses nothing.
    if (m_Input.PeekCharNoEOF() == '\xEF'  &&  m_Input.PeekCharNoEOF(1) == '\xBB'  &&
        m_Input.PeekCharNoEOF(2) == '\xBF') {
        m_Input.SkipChars(3);
    }
    const CObjectStackFrame& top = TopFrame();
    bool typed = GetStackDepth() > 0  &&  top.HasTypeInfo()  &&
        top.GetFrameType() != CObjectStackFrame::eFrameOther  &&
        top.GetFrameType() != CObjectStackFrame::eFrameChoiceVariant;
    TTypeInfo type = typed ? top.GetTypeInfo() : 0;
    // For this kind of type the document is the value itself, with no outer object and no type
    // name as key. Nothing is consumed, and m_FileHeader stays false.
    if (type  &&  type->GetDataSpec() == kJsonSchemaSpec) {
        return string();
    }
    m_FileHeader = true;
    StartBlock('{');
    // a type without a name is written with no key before its value
    if (type  &&  type->GetName().empty()) {
        return string();
    }
    string key = ReadKey();
    // The key may spell the type name with "_" for "-", as in "My_type" for "My-type". The real
    // name is returned then, so that the caller's comparison succeeds. Another key is returned
    // unchanged and names the type found.
    if (type  &&  (key == type->GetName()  ||  key == s_Underscored(type->GetName()))) {
        return type->GetName();
    }
    return key;
}

void CObjectIStreamJson::EndOfRead(void)
{
    EndBlock(m_FileHeader ? '}' : 0);
    m_FileHeader = false;
    CObjectIStream::EndOfRead();
}


/////////////////////////////////////////////////////////////////////////////
// Blocks, keys and members

void CObjectIStreamJson::StartBlock(char c)
{
    // Nested values are read by nested calls, so the depth is limited before the next level is
    // entered.
    if (GetStackDepth() > kMaxStackDepth) {
        ThrowError1(DIAG_COMPILE_INFO, fOverflow, "nesting too deep");
    }
    if (c) {
        Expect(c, true);
    }
    m_BlockStart = true;
    m_ExpectValue = false;
}

void CObjectIStreamJson::EndBlock(char c)
{
    if (c) {
        Expect(c, true);
    }
    // The flag is cleared even if the block was empty. The enclosing level has now read a value,
    // so it must see a comma or its own closing bracket next.
    m_BlockStart = false;
    m_ExpectValue = false;
}

// Moves to the next member or element and returns false in front of a closing bracket, which is
// left for EndBlock. In [1,2] the first call finds m_BlockStart set and wants no comma, the second
// takes the comma, and the third sees the bracket.
bool CObjectIStreamJson::NextElement(void)
{
    // The comma before a handed-back key was consumed when that key was first read, so looking for
    // another one here would fail.
    if ( !m_RejectedTag.empty() ) {
        m_BlockStart = false;
        return true;
    }
    char c = SkipWhiteSpace();
    if (m_BlockStart) {
        m_BlockStart = false;
        return c != ']'  &&  c != '}';
    }
    if (c == ',') {
        m_Input.SkipChar();
        return true;
    }
    if (c == ']'  ||  c == '}') {
        return false;
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, "',' or '}' or ']' expected");
    return false;   // not reached
}

// Returns a handed-back key if there is one, else reads a new key with its colon. Either way the
// input then stands at the value, since the colon was taken together with the key the first time.
string CObjectIStreamJson::ReadKey(void)
{
    if ( !m_RejectedTag.empty() ) {
        m_LastTag = m_RejectedTag;
        m_RejectedTag.clear();
    } else {
        SkipWhiteSpace();
        m_LastTag = x_ReadString(eStringTypeVisible);
        Expect(':', true);
        SkipWhiteSpace();
    }
    m_ExpectValue = true;
    return m_LastTag;
}

// Hands the last key on to whichever reader asks next, usually that of an inner class. There is
// room for one key only, and it must be consumed before another is read from the input.
void CObjectIStreamJson::UndoClassMember(void)
{
    m_RejectedTag = m_LastTag;
}

// Looks for an exact name here, then an exact name inside members without a tag, and then repeats
// both searches with "-" read as "_". Exact names thus win over respelled ones. When deep is set,
// the index is that of the member that contains the match, and the caller must hand the key back
// for the inner class to find.
TMemberIndex CObjectIStreamJson::FindDeep(const CItemsInfo& items, const string& key,
                                          bool& deep) const
{
    deep = false;
    TMemberIndex i = items.Find(key);
    if (i != kNoItemIndex) {
        return i;
    }
    i = items.FindDeep(key, true);
    if (i != kNoItemIndex) {
        deep = true;
        return i;
    }
    // A respelled name contains at least one "_", so for other keys the slow searches could add
    // nothing.
    if (key.find('_') == string::npos) {
        return kNoItemIndex;
    }
    i = s_FindUnderscored(items, key);
    if (i != kNoItemIndex) {
        return i;
    }
    for (CItemsInfo::CIterator it(items);  it.Valid();  ++it) {
        const CItemInfo* item = items.GetItemInfo(it);
        const CMemberId& id = item->GetId();
        if ( !id.IsAttlist()  &&  !id.HasNotag() ) {
            continue;
        }
        TTypeInfo type = CItemsInfo::FindRealTypeInfo(item->GetTypeInfo());
        // The cast below is valid only for class types, so members of another family are passed
        // over.
        if (type->GetTypeFamily() != eTypeFamilyClass) {
            continue;
        }
        const CClassTypeInfoBase* inner = static_cast<const CClassTypeInfoBase*>(type);
        if (s_FindUnderscored(inner->GetItems(), key) != kNoItemIndex) {
            deep = true;
            return *it;
        }
    }
    return kNoItemIndex;
}

void CObjectIStreamJson::UnexpectedMember(const string& key, const CItemsInfo& items)
{
    string message = "\"" + key + "\": unexpected member, should be one of: ";
    for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
        message += "\"" + items.GetItemInfo(i)->GetId().ToString() + "\" ";
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, message);
    throw;   // not reached
}

void CObjectIStreamJson::ReadClassSequential(const CClassTypeInfo* classType,
                                             TObjectPtr classPtr)
{
    // Members of a JSON object may come in any order, so even a class declared sequential is read
    // by key.
    ReadClassRandom(classType, classPtr);
}

void CObjectIStreamJson::SkipClassSequential(const CClassTypeInfo* classType)
{
    SkipClassRandom(classType);
}

namespace {
// Called while the frame of a class or choice is on top. The frame below it is that of the member
// holding it, where x_BeginClassMember or BeginChoiceVariant has left the flag.
bool s_Notag(const CObjectStack& stack)
{
    return stack.GetStackDepth() > 2  &&  stack.FetchFrameFromTop(1).GetNotag();
}
} // namespace

void CObjectIStreamJson::BeginClass(const CClassTypeInfo*)
{
    StartBlock(s_Notag(*this) ? 0 : '{');
}

void CObjectIStreamJson::EndClass(void)
{
    m_GotHashKey = false;
    // The flag must be the same as it was in BeginClass for the braces to balance. It is, because
    // EndClassMember clears it only after the value has ended.
    EndBlock(s_Notag(*this) ? 0 : '}');
}

void CObjectIStreamJson::BeginChoice(const CChoiceTypeInfo*)
{
    StartBlock(s_Notag(*this) ? 0 : '{');
}

void CObjectIStreamJson::EndChoice(void)
{
    EndBlock(s_Notag(*this) ? 0 : '}');
}

TMemberIndex CObjectIStreamJson::BeginClassMember(const CClassTypeInfo* classType)
{
    return x_BeginClassMember(classType, kFirstItemIndex, false);
}

TMemberIndex CObjectIStreamJson::BeginClassMember(const CClassTypeInfo* classType,
                                                  TMemberIndex pos)
{
    return x_BeginClassMember(classType, pos, true);
}

// Finds which member comes next and leaves the input at its value, or returns kNoItemIndex at the
// end of the object. With a positional call the search for a member without a key starts at pos.
// Keys that match nothing are skipped in the loop if the settings permit, otherwise they end in
// UnexpectedMember.
TMemberIndex CObjectIStreamJson::x_BeginClassMember(const CClassTypeInfo* classType,
                                                    TMemberIndex pos, bool positional)
{
    const CItemsInfo& items = classType->GetMembers();
    // An attribute list that comes first has no key of its own; its members stand directly in this
    // object. It is entered without consuming input, and its own reader then goes through the
    // keys. A pending key rules this out, since that key must decide the member.
    if (positional  &&  m_RejectedTag.empty()  &&  pos == kFirstItemIndex  &&
        items.LastIndex() >= kFirstItemIndex  &&
        items.GetItemInfo(kFirstItemIndex)->GetId().IsAttlist()) {
        TopFrame().SetNotag();
        return kFirstItemIndex;
    }
    for (;;) {
        if ( !NextElement() ) {
            return kNoItemIndex;
        }
        m_GotHashKey = false;
        if (m_RejectedTag.empty()) {
            char c = PeekChar(true);
            if (c == '['  ||  c == '{') {
                // a value without a key belongs to a Notag member
                for (TMemberIndex i = pos;  i <= items.LastIndex();  ++i) {
                    if (items.GetItemInfo(i)->GetId().HasNotag()) {
                        TopFrame().SetNotag();
                        return i;
                    }
                }
            }
        }
        string key = ReadKey();
        // A key such as "#text" is looked up as "text", and the mark makes its value be read
        // without braces. m_LastTag keeps the "#", so a key handed back later still carries it.
        if ( !key.empty()  &&  key[0] == '#' ) {
            key.erase(0, 1);
            TopFrame().SetNotag();
            if ( !positional ) {
                m_GotHashKey = true;
            }
        }
        bool deep = false;
        TMemberIndex index = FindDeep(items, key, deep);
        if (index != kNoItemIndex) {
            // The match lies one level down. If member M has no tag and its class contains "a",
            // the key "a" selects M here, is handed back, and is found again by the reader of M,
            // which expects no brace because of the Notag flag.
            if (deep) {
                TopFrame().SetNotag();
                UndoClassMember();
            } else if (items.GetItemInfo(index)->GetId().HasAnyContent()) {
                // the key is also the name of the (first) any-content value
                UndoClassMember();
            }
            return index;
        }
        TMemberIndex last = items.LastIndex();
        // An any-content member in last place takes the keys that nobody else knows. The key is
        // handed back because ReadAnyContentObject uses it as the name of the value.
        if (last >= kFirstItemIndex  &&  items.GetItemInfo(last)->GetId().HasAnyContent()) {
            UndoClassMember();
            return last;
        }
        ESerialSkipUnknown skip = UpdateSkipUnknownMembers();
        if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
            UnexpectedMember(key, items);
        }
        SetFailFlags(fUnknownValue);
        // The value must be passed over as a whole, so that the next round of the loop finds a
        // comma or the closing brace.
        SkipAnyContent();
        m_ExpectValue = false;
    }
}

void CObjectIStreamJson::EndClassMember(void)
{
    // Without this the mark would outlive the member, and a later value under the same frame would
    // be read without its braces.
    TopFrame().SetNotag(false);
}

TMemberIndex CObjectIStreamJson::BeginChoiceVariant(const CChoiceTypeInfo* choiceType)
{
    if ( !NextElement() ) {
        return kNoItemIndex;
    }
    const CItemsInfo& variants = choiceType->GetVariants();
    string key = ReadKey();
    bool deep = false;
    TMemberIndex index = FindDeep(variants, key, deep);
    if (index != kNoItemIndex) {
        if (deep) {
            TopFrame().SetNotag();
            UndoClassMember();
        }
        return index;
    }
    // A choice holds a single variant, so there is no search for another key as there is in a
    // class: a tolerated unknown key ends in kNoItemIndex.
    ESerialSkipUnknown skip = UpdateSkipUnknownVariants();
    if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
        UnexpectedMember(key, variants);
    }
    SetFailFlags(fUnknownValue);
    return kNoItemIndex;
}

void CObjectIStreamJson::EndChoiceVariant(void)
{
    TopFrame().SetNotag(false);
}


/////////////////////////////////////////////////////////////////////////////
// Containers

void CObjectIStreamJson::BeginContainer(const CContainerTypeInfo* containerType)
{
    // Such elements carry their own keys and stand directly in the enclosing object, with no array
    // brackets. The Notag flag on the container frame tells EndContainer not to look for a
    // bracket, and the closing brace stays for the enclosing class.
    if (JsonHasAnyContentElements(containerType)) {
        TopFrame().SetNotag();
        m_BlockStart = true;
        m_ExpectValue = false;
        return;
    }
    StartBlock('[');
}

void CObjectIStreamJson::EndContainer(void)
{
    if (TopFrame().GetNotag()) {
        TopFrame().SetNotag(false);
    } else {
        EndBlock(']');
    }
}

bool CObjectIStreamJson::BeginContainerElement(TTypeInfo)
{
    if ( !NextElement() ) {
        return false;
    }
    // an element stands where a value is expected, so that a null is read
    m_ExpectValue = true;
    return true;
}

void CObjectIStreamJson::EndContainerElement(void)
{
}


/////////////////////////////////////////////////////////////////////////////
// Scalars

bool CObjectIStreamJson::ReadBool(void)
{
    string token = x_ReadDataAndCheck();
    if (token.empty()) {
        return false;
    }
    try {
        return NStr::StringToBool(token);
    } catch (CException&) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "bad boolean: " + token);
    }
    return false;   // not reached
}

char CObjectIStreamJson::ReadChar(void)
{
    // a character is written as a string of one
    if (SkipWhiteSpace() == '"') {
        string s = x_ReadString(eStringTypeVisible);
        return s.empty() ? '\0' : s[0];
    }
    string token = x_ReadDataAndCheck();
    return token.empty() ? '\0' : token[0];
}

Int8 CObjectIStreamJson::ReadInt8(void)
{
    string token = x_ReadDataAndCheck();
    if (token.empty()) {
        return 0;
    }
    try {
        return NStr::StringToInt8(token);
    } catch (CException&) {
        x_BadNumber(token);
    }
}

Uint8 CObjectIStreamJson::ReadUint8(void)
{
    string token = x_ReadDataAndCheck();
    if (token.empty()) {
        return 0;
    }
    try {
        return NStr::StringToUInt8(token);
    } catch (CException&) {
        x_BadNumber(token);
    }
}

double CObjectIStreamJson::ReadDouble(void)
{
    string token = x_ReadDataAndCheck();
    if (token.empty()) {
        return 0;
    }
    return NStr::StringToDoublePosix(token.c_str());
}

void CObjectIStreamJson::SkipBool(void) { x_SkipData(); }
void CObjectIStreamJson::SkipChar(void) { x_SkipData(); }
void CObjectIStreamJson::SkipSNumber(void) { x_SkipData(); }
void CObjectIStreamJson::SkipUNumber(void) { x_SkipData(); }
void CObjectIStreamJson::SkipFNumber(void) { x_SkipData(); }
void CObjectIStreamJson::SkipString(EStringType) { x_SkipData(); }

void CObjectIStreamJson::ReadString(string& s, EStringType type)
{
    // The four letters are compared without being consumed. A string value starts with a quote, so
    // a bare null cannot be mistaken for one, and other unquoted text falls through to ReadValue,
    // which reports the missing quote.
    if (SkipWhiteSpace() == 'n'  &&  m_Input.PeekCharNoEOF(1) == 'u'  &&
        m_Input.PeekCharNoEOF(2) == 'l'  &&  m_Input.PeekCharNoEOF(3) == 'l') {
        m_Input.SkipChars(4);
        m_ExpectValue = false;
        if (m_SpecialCaseToExpect & kExpectNil) {
            m_SpecialCaseUsed = eReadAsNil;
            s.clear();
            return;
        }
        ThrowError1(DIAG_COMPILE_INFO, fNullValue, "");
    }
    s = ReadValue(type);
}

void CObjectIStreamJson::ReadNull(void)
{
    // A null is in the input only where a key or a container element has promised a value. Without
    // such a promise nothing is consumed, because the next characters belong to something else.
    if (m_ExpectValue) {
        x_ReadData();
        m_ExpectValue = false;
    }
}

void CObjectIStreamJson::SkipNull(void)
{
    if (m_ExpectValue) {
        x_SkipData();
    }
}

TEnumValueType CObjectIStreamJson::ReadEnum(const CEnumeratedTypeValues& values)
{
    m_ExpectValue = false;
    // An enumeration value may be written as its name in quotes or as a plain number; numbers are
    // not looked up among the names.
    if (SkipWhiteSpace() != '"') {
        return ReadInt4();
    }
    string name = x_ReadString(eStringTypeVisible);
    try {
        return values.FindValue(name);
    } catch (CSerialException& e) {
        // The unknown name is reported again through this stream, as invalid data instead of a
        // format error.
        ThrowError1(DIAG_COMPILE_INFO, fInvalidData, e.GetMsg());
    }
    return 0;   // not reached
}

CObjectIStream::EPointerType CObjectIStreamJson::ReadPointerType(void)
{
    // No other JSON value begins with "n", so one character decides. A null is consumed here; for
    // everything else the input stays untouched and the object is read in place.
    if (SkipWhiteSpace() == 'n') {
        if (x_ReadData() != "null") {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError, "null expected");
        }
        m_ExpectValue = false;
        return eNullPointer;
    }
    return eThisPointer;
}

TObjectIndex CObjectIStreamJson::ReadObjectPointer(void)
{
    x_NotImplemented();
}

string CObjectIStreamJson::ReadOtherPointer(void)
{
    x_NotImplemented();
}

void CObjectIStreamJson::ReadAnyContentObject(CAnyContentObject& obj)
{
    m_ExpectValue = false;
    obj.Reset();
    if ( !m_RejectedTag.empty() ) {
        // the key that no member of the class took
        obj.SetName(m_RejectedTag);
        m_RejectedTag.clear();
    } else if (const CMemberId* holder = JsonHoldingMember(*this)) {
        // the key was the member's own
        obj.SetName(holder->GetName());
    } else {
        obj.SetName(ReadKey());
    }
    char c = SkipWhiteSpace();
    if (c == '{'  ||  c == '[') {
        // attributes and structured values are not read back
        x_NotImplemented();
    }
    // A bare token such as 12 or true is kept as text, just as it was written, while a quoted
    // string loses its quotes and escapes.
    obj.SetValue(c == '"' ? x_ReadString(eStringTypeUTF8) : x_ReadData());
    m_ExpectValue = false;
}

void CObjectIStreamJson::SkipAnyContentObject(void)
{
    if ( !m_RejectedTag.empty() ) {
        m_RejectedTag.clear();
    } else if (GetStackDepth() > 1  &&
               TopFrame().GetFrameType() == CObjectStackFrame::eFrameArrayElement  &&
               FetchFrameFromTop(1).GetNotag()) {
        // an element after the first of a keyed container: its key is
        // part of it
        ReadKey();
    }
    SkipAnyContent();
    m_ExpectValue = false;
}


/////////////////////////////////////////////////////////////////////////////
// Bit strings

void CObjectIStreamJson::ReadBitString(CBitString& obj)
{
    if (IsCompressed()) {
        x_NotImplemented();
    }
    m_ExpectValue = false;
    Expect('"');
    // The positions of the ones are gathered first, because the length is known only when the
    // closing B is reached. "1011B" gives a count of 4 with bits 0, 2 and 3 set.
    std::vector<size_t> set;
    size_t count = 0;
    for (;;) {
        char c = m_Input.GetChar();
        if (c == '1') {
            set.push_back(count++);
        } else if (c == '0') {
            ++count;
        } else {
            if (c != 'B') {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid char in bit string");
            }
            break;
        }
    }
    obj = CBitString();
    obj.resize(count);
    for (size_t bit : set) {
        obj.set_bit(bit);
    }
    Expect('"');
}

void CObjectIStreamJson::SkipBitString(void)
{
    CBitString bits;
    // Skipping goes through the full read, so a malformed bit string is reported here as well.
    ReadBitString(bits);
}


/////////////////////////////////////////////////////////////////////////////
// Octet strings

void CObjectIStreamJson::BeginBytes(ByteBlock&)
{
    char c = SkipWhiteSpace();
    if (c != '"'  &&  c != '[') {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'\"' or '[' expected");
    }
    m_Input.SkipChar();
    // The opening character decides what EndBytes will demand. The base64 state is cleared with
    // it, or octets left over from an earlier block would appear at the head of this one.
    m_Closing = c == '"' ? '"' : ']';
    m_Base64Octets.clear();
    m_Base64Pos = 0;
    m_Base64End = false;
}

void CObjectIStreamJson::EndBytes(const ByteBlock&)
{
    // the writer puts the closing bracket of an array on a line of its own
    Expect(m_Closing, m_Closing == ']');
    m_Closing = 0;
}

// May be called repeatedly for one block, each call going on where the last one stopped. The end
// is signalled through block.EndOfBlock, and the closing character is left for EndBytes.
size_t CObjectIStreamJson::ReadBytes(ByteBlock& block, char* dst, size_t length)
{
    m_ExpectValue = false;
    if (m_BinaryFormat == eBinaryDefault) {
        return IsCompressed() ? ReadBase64Bytes(block, dst, length)
            : ReadHexBytes(block, dst, length);
    }
    return ReadCustomBytes(block, dst, length);
}

int CObjectIStreamJson::GetHexChar(void)
{
    // Only a hex digit is consumed. White space is not skipped, so it ends the digits just as the
    // closing quote does.
    int value = s_HexValue(m_Input.PeekChar());
    if (value >= 0) {
        m_Input.SkipChar();
    }
    return value;
}

int CObjectIStreamJson::GetBase64Char(void)
{
    char c = SkipWhiteSpace();
    if ( !s_IsBase64Char(c) ) {
        return -1;
    }
    m_Input.SkipChar();
    return c;
}

size_t CObjectIStreamJson::ReadHexBytes(ByteBlock& block, char* dst, size_t length)
{
    size_t count = 0;
    while (count < length) {
        int high = GetHexChar();
        if (high < 0) {
            block.EndOfBlock();
            break;
        }
        int low = GetHexChar();
        if (low < 0) {
            // a lone last digit is the high half of an octet
            dst[count++] = char(high << 4);
            block.EndOfBlock();
            break;
        }
        dst[count++] = char((high << 4) | low);
    }
    return count;
}

size_t CObjectIStreamJson::ReadBase64Bytes(ByteBlock& block, char* dst, size_t length)
{
    size_t count = 0;
    while (count < length) {
        // Octets decoded earlier are delivered before more text is read. If 60 are ready and the
        // caller asks for 50, the last 10 wait for the next call.
        if (m_Base64Pos < m_Base64Octets.size()) {
            size_t n = std::min(length - count, m_Base64Octets.size() - m_Base64Pos);
            memcpy(dst + count, m_Base64Octets.data() + m_Base64Pos, n);
            m_Base64Pos += n;
            count += n;
            continue;
        }
        if (m_Base64End) {
            block.EndOfBlock();
            break;
        }
        // 80 characters at a time, white space among them passed over
        char chars[80];
        size_t n = 0;
        while (n < sizeof(chars)) {
            int c = GetBase64Char();
            if (c < 0) {
                m_Base64End = true;
                break;
            }
            chars[n++] = char(c);
        }
        m_Base64Octets.clear();
        m_Base64Pos = 0;
        if (n == 0) {
            // No characters means that m_Base64End was just set, and the next round reports the
            // end of the block.
            continue;
        }
        char octets[128];
        size_t read = 0;
        size_t written = 0;
        BASE64_Decode(chars, n, &read, octets, sizeof(octets), &written);
        // The decoder must use up the whole group, since characters left over would be lost when
        // the next group is read.
        if (read != n) {
            ThrowError1(DIAG_COMPILE_INFO, fFail, "error decoding base64Binary data");
        }
        m_Base64Octets.assign(octets, written);
    }
    return count;
}

size_t CObjectIStreamJson::ReadCustomBytes(ByteBlock& block, char* dst, size_t length)
{
    switch (m_BinaryFormat) {
    case eBinaryHexString:
        return ReadHexBytes(block, dst, length);
    case eBinaryBase64String:
        return ReadBase64Bytes(block, dst, length);
    case eBinaryBitString:
    case eBinaryBitStringB: {
        size_t count = 0;
        while (count < length) {
            int bits = 0;
            unsigned char octet = 0;
            bool end = false;
            while (bits < 8) {
                char c = m_Input.PeekChar();
                // The quote is only peeked at, because EndBytes expects it; a closing B is
                // consumed.
                if (c == '"') {
                    end = true;
                    break;
                }
                m_Input.SkipChar();
                if (c == 'B') {
                    end = true;
                    break;
                }
                if (c != '0') {
                    // Bits fill an octet from the top and missing ones stay zero, so "101" gives
                    // A0.
                    octet |= (unsigned char)(0x80 >> bits);
                }
                ++bits;
            }
            // If the end comes right after a full octet, no bits have been gathered and no extra
            // zero octet is added.
            if (bits > 0) {
                dst[count++] = char(octet);
            }
            if (end) {
                block.EndOfBlock();
                break;
            }
        }
        return count;
    }
    default:
        break;
    }
    // the array forms
    size_t count = 0;
    while (count < length) {
        if (PeekChar(true) == ']') {
            block.EndOfBlock();
            break;
        }
        bool end = false;
        if (m_BinaryFormat == eBinaryByteArray) {
            Uint8 value = ReadUint8();
            // The range is checked before the value is narrowed to a char, where 256 would turn
            // into 0.
            if (value > 255) {
                ThrowError1(DIAG_COMPILE_INFO, fInvalidData,
                            "octet value out of range: " + NStr::UInt8ToString(value));
            }
            dst[count++] = char(value);
            // The comma is taken together with the value before it, so a call that stops because
            // the buffer is full leaves the input at the next value. If no comma follows, this was
            // the last value.
            end = !GetChar(',', true);
        } else {
            unsigned char octet = 0;
            // Eight array elements make one octet, highest bit first. The loop also stops when the
            // array does, so [true,false,true] gives A0.
            for (int bit = 7;  bit >= 0  &&  !end;  --bit) {
                bool set = m_BinaryFormat == eBinaryBoolArray ? ReadBool()
                    : ReadChar() != '0';
                if (set) {
                    octet |= (unsigned char)(1 << bit);
                }
                end = !GetChar(',', true);
            }
            dst[count++] = char(octet);
        }
        if (end) {
            block.EndOfBlock();
            break;
        }
    }
    return count;
}

void CObjectIStreamJson::SkipByteBlock(void)
{
    ByteBlock block(*this);
    char buffer[4096];
    // The data goes through the normal decoding and is thrown away, so the block must still be
    // well formed. Reading on until zero brings the input to the closing character that End needs.
    while (block.Read(buffer, sizeof(buffer)) != 0) {
    }
    block.End();
}

void CObjectIStreamJson::BeginChars(CharBlock&)
{
    x_NotImplemented();
}

size_t CObjectIStreamJson::ReadChars(CharBlock&, char*, size_t)
{
    x_NotImplemented();
}

} // namespace vorn
