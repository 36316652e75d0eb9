/*
 * Reads serialized objects from ASN.1 text, pulling characters from m_Input and handing values,
 * member indexes and block boundaries to the serialization framework. Value readers first call
 * SkipWhiteSpace(), which also passes over comments, then decide by the next character. Braced
 * blocks run in a fixed order: x_StartBlock(), x_NextElement() until it returns false, then
 * x_EndBlock(). The m_BlockStart flag, shared by containers, classes and choices, tells the first
 * element from those that follow a comma. Identifiers are turned into item indexes by
 * s_FindItem(), and unknown members are either skipped as any content or refused. Errors go
 * through ThrowError1() with a fail flag.
 */
#include <serial/objistrasn.hpp>
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/memberlist.hpp>
#include <corelib/vornstr.hpp>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vorn {

namespace {

bool s_IsLower(char c) { return c >= 'a'  &&  c <= 'z'; }
bool s_IsLetter(char c) { return (c >= 'a'  &&  c <= 'z')  ||  (c >= 'A'  &&  c <= 'Z'); }
bool s_IsDigit(char c) { return c >= '0'  &&  c <= '9'; }
bool s_IsIdChar(char c) { return s_IsLetter(c)  ||  s_IsDigit(c)  ||  c == '_'  ||  c == '.'; }
bool s_IsWhiteSpace(char c) { return c == ' '  ||  c == '\t'  ||  c == '\r'  ||  c == '\n'; }
// Gives the same answer whether char is signed or not: a byte of 0x80 or more is either negative
// or above 0x7E, so it fails one of the two tests.
bool s_IsVisible(char c) { return c >= 0x20  &&  c <= 0x7E; }

// Accepts both letter cases and returns 0 to 15, or -1 for any other character, which
// x_GetHexChar() turns into an error.
int s_HexValue(char c)
{
    if (c >= '0'  &&  c <= '9') return c - '0';
    if (c >= 'A'  &&  c <= 'F') return c - 'A' + 10;
    if (c >= 'a'  &&  c <= 'f') return c - 'a' + 10;
    return -1;
}

string s_Line(size_t line)
{
    return NStr::UInt8ToString(line);
}

/// The bounds of a REAL that is not zero.
double s_ClampMagnitude(double magnitude)
{
    // Lifts an underflowed result to the smallest normal double: a scale of 10 to the -400 gives 0
    // and ends as DBL_MIN. At the other end, 10 to the 400 gives infinity and ends as DBL_MAX. A
    // true zero must be handled by the caller beforehand, or it would become DBL_MIN.
    if (magnitude <= DBL_MIN) return DBL_MIN;
    if (magnitude > DBL_MAX) return DBL_MAX;
    return magnitude;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Construction

CObjectIStream* CObjectIStream::CreateObjectIStreamAsn(void)
{
    return new CObjectIStreamAsn(eFNP_Default);
}

CObjectIStreamAsn::CObjectIStreamAsn(EFixNonPrint how)
    : CObjectIStream(eSerial_AsnText), m_BlockStart(false)
{
    x_Init(how);
}

// The false stands where the next constructor passes deleteIn, so the stream is not handed over
// for deletion.
CObjectIStreamAsn::CObjectIStreamAsn(CVornIstream& in, EFixNonPrint how)
    : CObjectIStream(eSerial_AsnText), m_BlockStart(false)
{
    x_Init(how);
    Open(in, false);
}

CObjectIStreamAsn::CObjectIStreamAsn(CVornIstream& in, bool deleteIn, EFixNonPrint how)
    : CObjectIStream(eSerial_AsnText), m_BlockStart(false)
{
    x_Init(how);
    Open(in, deleteIn);
}

CObjectIStreamAsn::CObjectIStreamAsn(CVornIstream& in, EVornOwnership deleteIn,
                                     EFixNonPrint how)
    : CObjectIStream(eSerial_AsnText), m_BlockStart(false)
{
    x_Init(how);
    Open(in, deleteIn);
}

CObjectIStreamAsn::CObjectIStreamAsn(const char* buffer, size_t size, EFixNonPrint how)
    : CObjectIStream(eSerial_AsnText), m_BlockStart(false)
{
    x_Init(how);
    OpenFromBuffer(buffer, size);
}

CObjectIStreamAsn::~CObjectIStreamAsn(void)
{
}

// A method named by the caller is kept; eFNP_Default is replaced by what
// x_GetFixCharsMethodDefault() returns. Each constructor runs this before it opens any input.
void CObjectIStreamAsn::x_Init(EFixNonPrint how)
{
    FixNonPrint(how == eFNP_Default ? x_GetFixCharsMethodDefault() : how);
}

string CObjectIStreamAsn::GetPosition(void) const
{
    return "line " + s_Line(m_Input.GetLine());
}


/////////////////////////////////////////////////////////////////////////////
// Scanning

char CObjectIStreamAsn::x_SkipWhiteSpace(void)
{
    for (;;) {
        char c = m_Input.SkipSpaces();
        switch (c) {
        case '\t':
            m_Input.SkipChar();
            continue;
        case '\r':
        case '\n':
            m_Input.SkipChar();
            // Gets the character just consumed so that a two-character line end can be taken as
            // one line.
            m_Input.SkipEndOfLine(c);
            continue;
        case '-':
            // Two hyphens open a comment, while a single one is returned to the caller because it
            // may be the sign of a number.
            if (m_Input.PeekCharNoEOF(1) == '-') {
                m_Input.SkipChars(2);
                SkipComments();
                continue;
            }
            return c;
        default:
            return c;
        }
    }
}

// Turns an end of input into an fEOF format error when it strikes inside a nested value. At a
// stack depth of 2 or less the CEofException goes on unchanged, so a caller can still see a plain
// end of data there.
char CObjectIStreamAsn::SkipWhiteSpace(void)
{
    try {
        return x_SkipWhiteSpace();
    } catch (CEofException& e) {
        if (GetStackDepth() <= 2) {
            throw;
        }
        ThrowError1(DIAG_COMPILE_INFO, fEOF, e.GetMsg());
        throw;   // not reached: the flag is not zero
    }
}

// Called after the opening hyphens are consumed. The comment ends at the line end or at the next
// pair of hyphens, whichever comes first, so in "--a--b" the "b" is data again.
void CObjectIStreamAsn::SkipComments(void)
{
    for (;;) {
        char c = m_Input.PeekCharNoEOF();
        // PeekCharNoEOF() yields '\0' at the end of the data, but a zero byte in the data looks
        // the same; HasMore() tells them apart. The string readers use the same test.
        if (c == '\0'  &&  !m_Input.HasMore()) {
            return;   // a comment may run to the end of the data
        }
        m_Input.SkipChar();
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
            return;
        }
        if (c == '-'  &&  m_Input.PeekCharNoEOF() == '-') {
            m_Input.SkipChar();
            return;
        }
    }
}

// Uses x_SkipWhiteSpace() rather than SkipWhiteSpace(), because here running out of input is the
// answer and must not become an error at any stack depth. Trailing blanks and comments are
// consumed along the way.
bool CObjectIStreamAsn::EndOfData(void)
{
    if (CObjectIStream::EndOfData()) {
        return true;
    }
    try {
        x_SkipWhiteSpace();
    } catch (CEofException&) {
        return true;
    }
    return false;
}

// Consumes the character only if it matches; on a mismatch the input still stands at the offending
// one.
void CObjectIStreamAsn::Expect(char c, bool skipWhiteSpace)
{
    char got = skipWhiteSpace ? SkipWhiteSpace() : m_Input.PeekChar();
    if (got != c) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, string("'") + c + "' expected");
    }
    m_Input.SkipChar();
}

// Returns true for the first alternative and false for the second, consuming whichever was found.
// Anything else is a format error, so false does not mean that nothing matched.
bool CObjectIStreamAsn::Expect(char choiceTrue, char choiceFalse, bool skipWhiteSpace)
{
    char got = skipWhiteSpace ? SkipWhiteSpace() : m_Input.PeekChar();
    if (got == choiceTrue) {
        m_Input.SkipChar();
        return true;
    }
    if (got == choiceFalse) {
        m_Input.SkipChar();
        return false;
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                string("'") + choiceTrue + "' or '" + choiceFalse + "' expected");
    return false;
}

// With isId false nothing is consumed and the result is empty, which is how callers learn that no
// identifier starts here. With true the first character is taken unchecked, which lets
// ReadDouble() use this for a number with a leading sign.
string CObjectIStreamAsn::ScanEndOfId(bool isId)
{
    if ( !isId ) {
        return string();
    }
    string id(1, m_Input.GetChar());
    for (;;) {
        char c = m_Input.PeekCharNoEOF();
        // A hyphen belongs to the identifier only when an identifier character follows it. From
        // "my-id--note" the result is "my-id", and the comment stays in the input.
        if (c == '-'  &&  s_IsIdChar(m_Input.PeekCharNoEOF(1))) {
            // a trailing hyphen or a comment's "--" ends the identifier
        } else if ( !s_IsIdChar(c) ) {
            return id;
        }
        id += c;
        m_Input.SkipChar();
    }
}

namespace {
/// A name between square brackets, on one line.
template<class TStream>
string s_ReadBracketed(TStream& in, CIStreamBuffer& input)
{
    input.SkipChar();   // "["
    string name;
    for (;;) {
        char c = input.GetChar();
        if (c == ']') {
            return name;
        }
        if (c == '\r'  ||  c == '\n') {
            // Puts the line end back, so the input stands at the break when the error is raised.
            input.UngetChar();
            in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fFormatError,
                           "end of line: expected ']'");
        }
        name += c;
    }
}
} // namespace

string CObjectIStreamAsn::ReadTypeId(char firstChar)
{
    if (firstChar == '[') {
        return s_ReadBracketed(*this, m_Input);
    }
    return ScanEndOfId(s_IsLetter(firstChar)  ||  firstChar == '_');
}

// A plain member name must start with a lower-case letter; otherwise the result is empty and
// nothing is consumed. The bracketed form returns its content without the brackets, so "[3]" gives
// "3", which s_FindItem() then treats as a tag number.
string CObjectIStreamAsn::ReadMemberId(char firstChar)
{
    if (firstChar == '[') {
        return s_ReadBracketed(*this, m_Input);
    }
    return ScanEndOfId(s_IsLower(firstChar));
}

// Compares by peeking and consumes the word only on a full match. ReadBool() and ReadPointerType()
// depend on this, since after a failed match they go on with the same input.
bool CObjectIStreamAsn::x_Keyword(const char* word)
{
    size_t n = strlen(word);
    for (size_t i = 0;  i < n;  ++i) {
        if (m_Input.PeekCharNoEOF(i) != word[i]) {
            return false;
        }
    }
    // The word must end here, so "TRUE" is not found at the start of "TRUEST".
    if (s_IsIdChar(m_Input.PeekCharNoEOF(n))) {
        return false;
    }
    m_Input.SkipChars(n);
    return true;
}


/////////////////////////////////////////////////////////////////////////////
// Header, keywords and numbers

string CObjectIStreamAsn::ReadFileHeader(void)
{
    string name = ReadTypeId(SkipWhiteSpace());
    SkipWhiteSpace();
    if (m_Input.PeekCharNoEOF(0) != ':'  ||  m_Input.PeekCharNoEOF(1) != ':'  ||
        m_Input.PeekCharNoEOF(2) != '=') {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'::=' expected");
    }
    m_Input.SkipChars(3);
    return name;
}

void CObjectIStreamAsn::ReadNull(void)
{
    SkipWhiteSpace();
    if ( !x_Keyword("NULL") ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "'NULL' expected");
    }
}

void CObjectIStreamAsn::SkipNull(void)
{
    SkipWhiteSpace();
    if ( !x_Keyword("NULL") ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "NULL expected");
    }
}

bool CObjectIStreamAsn::ReadBool(void)
{
    SkipWhiteSpace();
    if (x_Keyword("TRUE")) {
        return true;
    }
    if ( !x_Keyword("FALSE") ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "TRUE or FALSE expected");
    }
    return false;
}

// Reads the value in full, so skipping applies the same check as reading.
void CObjectIStreamAsn::SkipBool(void)
{
    ReadBool();
}

Int4 CObjectIStreamAsn::ReadInt4(void)
{
    SkipWhiteSpace();
    return m_Input.GetInt4();
}

Uint4 CObjectIStreamAsn::ReadUint4(void)
{
    SkipWhiteSpace();
    return m_Input.GetUint4();
}

Int8 CObjectIStreamAsn::ReadInt8(void)
{
    SkipWhiteSpace();
    return m_Input.GetInt8();
}

Uint8 CObjectIStreamAsn::ReadUint8(void)
{
    SkipWhiteSpace();
    return m_Input.GetUint8();
}

namespace {
/// An optional sign the caller allows, then at least one digit.
bool s_SkipDigits(CIStreamBuffer& input, bool allowMinus)
{
    char c = input.PeekCharNoEOF();
    // A sign is consumed only once a digit is known to follow, so on failure nothing has been
    // taken. The plus sign is accepted for unsigned numbers too, while a minus sign needs
    // allowMinus.
    if (c == '+'  ||  (allowMinus  &&  c == '-')) {
        if ( !s_IsDigit(input.PeekCharNoEOF(1)) ) {
            return false;
        }
        input.SkipChar();
    } else if ( !s_IsDigit(c) ) {
        return false;
    }
    while (s_IsDigit(input.PeekCharNoEOF())) {
        input.SkipChar();
    }
    return true;
}
} // namespace

void CObjectIStreamAsn::SkipSNumber(void)
{
    SkipWhiteSpace();
    if ( !s_SkipDigits(m_Input, true) ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "bad signed integer in line " + s_Line(m_Input.GetLine()));
    }
}

void CObjectIStreamAsn::SkipUNumber(void)
{
    SkipWhiteSpace();
    if ( !s_SkipDigits(m_Input, false) ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "bad unsigned integer in line " + s_Line(m_Input.GetLine()));
    }
}

// Accepts two forms: a bare token, which is a keyword or a decimal number, and the braced triple
// of mantissa, base and exponent. The special values come only from keywords; numbers out of range
// are brought back to the nearest finite or normal double.
double CObjectIStreamAsn::ReadDouble(void)
{
    if (SkipWhiteSpace() != '{') {
        // The scan takes "-2.5e-3" whole: the first character is accepted whatever it is, and the
        // inner hyphen stays because a digit follows it.
        string token = ScanEndOfId(true);
        if (NStr::EqualNocase(token.substr(0, 13), "PLUS-INFINITY")) {
            return std::numeric_limits<double>::infinity();
        }
        if (NStr::EqualNocase(token.substr(0, 14), "MINUS-INFINITY")) {
            return -std::numeric_limits<double>::infinity();
        }
        if (NStr::EqualNocase(token.substr(0, 12), "NOT-A-NUMBER")) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        double value = NStr::StringToDoublePosix(token.c_str(), 0, NStr::fS2N_ClampFinite);
        // Infinity is reserved for the keywords, so an infinite result becomes DBL_MAX with its
        // sign. A nonzero value below DBL_MIN, such as -1e-310, becomes -DBL_MIN rather than
        // staying subnormal.
        if (std::isinf(value)) {
            value = std::copysign(DBL_MAX, value);
        } else if (value != 0  &&  std::fabs(value) < DBL_MIN) {
            value = std::copysign(DBL_MIN, value);
        }
        return value;
    }
    Expect('{');
    // The sign is remembered apart from the mantissa because the comparison with 0 below cannot
    // tell -0 from 0; with it "{ -0, 10, 0 }" gives -0.0.
    bool negative = SkipWhiteSpace() == '-';
    // the mantissa: a sign or a digit, then digits
    char first = m_Input.PeekChar();
    if (first != '+'  &&  first != '-'  &&  !s_IsDigit(first)) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "invalid number");
    }
    char mantissa[128];
    size_t length = 0;
    mantissa[length++] = m_Input.GetChar();
    while (s_IsDigit(m_Input.PeekCharNoEOF())) {
        // Stops at 126 characters, sign included, which leaves room in the array for the
        // terminating zero.
        if (length >= 126) {
            ThrowError1(DIAG_COMPILE_INFO, fOverflow, "buffer overflow");
        }
        mantissa[length++] = m_Input.GetChar();
    }
    mantissa[length] = '\0';
    char* end = 0;
    double m = NStr::StringToDoublePosix(mantissa, &end);
    // Conversion must use up the whole text; a lone sign with no digits after it fails here.
    if (end != mantissa + length) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "bad double in line " + s_Line(m_Input.GetLine()));
    }
    Expect(',', true);
    Uint4 base = ReadUint4();
    Expect(',', true);
    Int4 exponent = ReadInt4();
    Expect('}', true);
    if (base != 2  &&  base != 10) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "illegal REAL base (must be 2 or 10)");
    }
    // Zero has to leave before the clamp, which would raise it to DBL_MIN.
    if (m == 0) {
        return negative ? -0.0 : 0.0;
    }
    double magnitude = std::fabs(m);
    // The magnitude is the mantissa times the base raised to the exponent: "{ 3, 2, 4 }" gives 3 *
    // 16 = 48. The sign is put back after clamping, so s_ClampMagnitude() sees positive values
    // only.
    magnitude = base == 10 ? std::pow(10.0, double(exponent)) * magnitude
                           : std::ldexp(magnitude, exponent);
    magnitude = s_ClampMagnitude(magnitude);
    return negative ? -magnitude : magnitude;
}

// Follows the same two forms as ReadDouble() and checks the base, but the mantissa and exponent
// are passed over as digits without being evaluated.
void CObjectIStreamAsn::SkipFNumber(void)
{
    if (SkipWhiteSpace() != '{') {
        ScanEndOfId(true);
        return;
    }
    Expect('{');
    SkipSNumber();
    Expect(',', true);
    Uint4 base = ReadUint4();
    Expect(',', true);
    SkipSNumber();
    Expect('}', true);
    if (base != 2  &&  base != 10) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "illegal REAL base (must be 2 or 10)");
    }
}

// A lower-case first letter means a value name, looked up in the type; anything else is read as a
// number. For a type marked as integer the number is taken without requiring a name for it.
TEnumValueType CObjectIStreamAsn::ReadEnum(const CEnumeratedTypeValues& values)
{
    char c = SkipWhiteSpace();
    if (s_IsLower(c)) {
        return values.FindValue(ScanEndOfId(true));
    }
    TEnumValueType value = m_Input.GetInt4();
    if ( !values.IsInteger() ) {
        values.FindName(value, false);   // a value without a name fails here
    }
    return value;
}


/////////////////////////////////////////////////////////////////////////////
// Strings

void CObjectIStreamAsn::UnendedString(size_t startLine)
{
    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                "unclosed string starts at line " + s_Line(startLine));
    throw;   // not reached: the flag is not zero
}

void CObjectIStreamAsn::x_AppendStringData(string& s, const char* data, size_t count,
                                           EFixNonPrint how)
{
    if (s.empty()) {
        // Grows ahead of need to keep reallocations rare on long strings. With 1000 characters
        // held and a capacity of 1100, the limit is 1101, so room for 2000 is reserved.
        s.reserve(2 * count);
    } else if (double(s.capacity()) < 1.1 * double(s.size()) + 1) {
        s.reserve(2 * s.size());
    }
    if (how == eFNP_Allow) {
        s.append(data, count);
        return;
    }
    // Each character outside the visible range is exchanged for the one ReplaceVisibleChar()
    // returns; the whole chunk goes along as context.
    for (size_t i = 0;  i < count;  ++i) {
        char c = data[i];
        s += s_IsVisible(c) ? c
            : ReplaceVisibleChar(c, how, this, string(data, count));
    }
}

// Collects the text in chunks of up to 128 characters and passes them through
// x_AppendStringData(). Line ends inside the quotes are dropped, so a string broken over several
// lines is joined without a gap.
void CObjectIStreamAsn::x_ReadStringValue(string& s, EFixNonPrint how)
{
    Expect('"', true);
    // Taken after the opening quote is found, since blank lines before it may have moved the
    // count. An unclosed string is then reported at its start rather than at the end of the data.
    size_t startLine = m_Input.GetLine();
    s.clear();
    char pending[128];
    size_t n = 0;
    for (;;) {
        char c = m_Input.PeekCharNoEOF();
        if (c == '\0'  &&  !m_Input.HasMore()) {
            // Must come first, because UnendedString() raises fFormatError and does not return;
            // this way the end of data is on record as well.
            SetFailFlags(fEOF);
            UnendedString(startLine);
        }
        m_Input.SkipChar();
        if (c == '\r'  ||  c == '\n') {
            x_AppendStringData(s, pending, n, how);
            n = 0;
            m_Input.SkipEndOfLine(c);
            continue;
        }
        if (c == '"') {
            x_AppendStringData(s, pending, n, how);
            n = 0;
            // A quote followed by another stands for one quote character and the string goes on:
            // "a""b" is read as a"b. Any other follower means the string has ended, and that
            // character stays in the input.
            if (m_Input.PeekCharNoEOF() != '"') {
                return;
            }
            m_Input.SkipChar();
        }
        pending[n++] = c;
        if (n == sizeof(pending)) {
            x_AppendStringData(s, pending, n, how);
            n = 0;
        }
    }
}

void CObjectIStreamAsn::x_SkipStringValue(EFixNonPrint how)
{
    Expect('"', true);
    size_t startLine = m_Input.GetLine();
    for (;;) {
        char c = m_Input.PeekCharNoEOF();
        if (c == '\0'  &&  !m_Input.HasMore()) {
            SetFailFlags(fEOF);
            UnendedString(startLine);
        }
        m_Input.SkipChar();
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
        } else if (c == '"') {
            if (m_Input.PeekCharNoEOF() != '"') {
                return;
            }
            m_Input.SkipChar();
        } else if ( !s_IsVisible(c)  &&  how != eFNP_Allow ) {
            // The replacement is dropped, but the call is still made so that the chosen method can
            // act on the character. The context is empty because skipped text is not kept.
            ReplaceVisibleChar(c, how, this, string());
        }
    }
}

void CObjectIStreamAsn::ReadString(string& s, EStringType type)
{
    // UTF-8 text is taken with eFNP_Allow, since its multi-byte characters consist of bytes that
    // s_IsVisible() rejects.
    x_ReadStringValue(s, type == eStringTypeUTF8 ? eFNP_Allow : GetFixNonPrint());
}

void CObjectIStreamAsn::SkipString(EStringType type)
{
    x_SkipStringValue(type == eStringTypeUTF8 ? eFNP_Allow : GetFixNonPrint());
}

// The length is checked after doubled quotes are resolved, so a text of four quotes in a row is
// one valid quote character.
char CObjectIStreamAsn::ReadChar(void)
{
    string s;
    ReadString(s, eStringTypeVisible);
    if (s.size() != 1) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "\"" + s + "\": one char string expected");
    }
    return s[0];
}

void CObjectIStreamAsn::SkipChar(void)
{
    SkipString(eStringTypeVisible);
}

void CObjectIStreamAsn::BeginChars(CharBlock& /*block*/)
{
    Expect('"', true);
}

// Returns with the block still open when dst is full; the next call goes on from the current input
// position. A text that exactly fills dst therefore takes one more call, which meets the closing
// quote, ends the block and returns 0.
size_t CObjectIStreamAsn::ReadChars(CharBlock& block, char* dst, size_t length)
{
    size_t count = 0;
    while (count < length) {
        char c = m_Input.PeekCharNoEOF();
        if (c == '\0'  &&  !m_Input.HasMore()) {
            SetFailFlags(fEOF);
            UnendedString(m_Input.GetLine());
        }
        m_Input.SkipChar();
        if (c == '\r'  ||  c == '\n') {
            continue;
        }
        if (c == '"') {
            if (m_Input.PeekCharNoEOF() == '"') {
                m_Input.SkipChar();
            } else {
                EFixNonPrint how = GetFixNonPrint();
                if (how != eFNP_Allow) {
                    string context(dst, count);
                    for (size_t i = 0;  i < count;  ++i) {
                        if ( !s_IsVisible(dst[i]) ) {
                            dst[i] = ReplaceVisibleChar(dst[i], how, this, context);
                        }
                    }
                }
                block.EndOfBlock();
                return count;
            }
        }
        dst[count++] = c;
    }
    return count;
}


/////////////////////////////////////////////////////////////////////////////
// Octet strings and bit strings

int CObjectIStreamAsn::x_GetHexChar(void)
{
    for (;;) {
        char c = m_Input.GetChar();
        if (c == '\r'  ||  c == '\n') {
            m_Input.SkipEndOfLine(c);
            continue;
        }
        if (c == '\'') {
            return -1;
        }
        int value = s_HexValue(c);
        if (value < 0) {
            m_Input.UngetChar();
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "bad char in octet string: #" +
                        NStr::IntToString(int((signed char) c)));
        }
        return value;
    }
}

void CObjectIStreamAsn::BeginBytes(ByteBlock& /*block*/)
{
    Expect('\'', true);
}

size_t CObjectIStreamAsn::ReadBytes(ByteBlock& block, char* dst, size_t length)
{
    size_t count = 0;
    while (count < length) {
        int high = x_GetHexChar();
        if (high < 0) {
            block.EndOfBlock();
            break;
        }
        int low = x_GetHexChar();
        if (low < 0) {
            // With an odd number of digits the last one fills the high half of its byte and the
            // low half is zero, so 'ABC'H yields the bytes AB and C0.
            dst[count++] = char(high << 4);
            block.EndOfBlock();
            break;
        }
        dst[count++] = char((high << 4) | low);
    }
    return count;
}

void CObjectIStreamAsn::EndBytes(const ByteBlock& /*block*/)
{
    // The closing quote was already taken by x_GetHexChar() when the block ended, so just the
    // suffix is left. Calling this before ReadBytes() has ended the block would find a digit or
    // the quote instead.
    Expect('H');
}

void CObjectIStreamAsn::SkipByteBlock(void)
{
    Expect('\'', true);
    while (x_GetHexChar() >= 0) {
    }
    // Takes either suffix because SkipBitString() shares this method.
    Expect('H', 'B', true);
}

void CObjectIStreamAsn::SkipBitString(void)
{
    SkipByteBlock();
}

void CObjectIStreamAsn::ReadBitString(CBitString& obj)
{
    obj = CBitString();
    if (IsCompressed()) {
        ReadCompressedBitString(obj);
        return;
    }
    Expect('\'', true);
    // The suffix that decides between one and four bits per digit comes after the digits, so they
    // are held back until it can be seen.
    std::vector<unsigned char> digits;
    bool binary = true;
    for (int d;  (d = x_GetHexChar()) >= 0;  ) {
        digits.push_back((unsigned char) d);
        if (d > 1) {
            binary = false;
        }
    }
    // Digits of 0 and 1 alone fit both notations, so the suffix decides: '0110'B is 4 bits with
    // bits 1 and 2 set, while '0110'H is 16 bits with bits 7 and 11 set. A digit above 1 leaves
    // hexadecimal as the one possibility.
    if (binary  &&  m_Input.PeekCharNoEOF() != 'H') {
        obj.resize(digits.size());
        for (size_t i = 0;  i < digits.size();  ++i) {
            if (digits[i]) {
                obj.set_bit(i);
            }
        }
        Expect('B');
        return;
    }
    obj.resize(4 * digits.size());
    for (size_t i = 0;  i < digits.size();  ++i) {
        for (int bit = 0;  bit < 4;  ++bit) {
            // The highest bit of a digit comes first in the string: 'A5'H sets bits 0, 2, 5 and 7.
            if (digits[i] & (8 >> bit)) {
                obj.set_bit(4 * i + bit);
            }
        }
    }
    Expect('H');
}


/////////////////////////////////////////////////////////////////////////////
// Any content

// The value's shape is followed without recursion, so that deep nesting in
// untrusted text costs memory in proportion to the input only.
void CObjectIStreamAsn::x_AnyContent(string* value)
{
    std::vector<char> closers;
    char first = SkipWhiteSpace();
    m_Input.SkipChar();
    if (value) {
        *value += first;
    }
    bool topOpen;   // the outermost value has no closing byte
    if (first == '{') {
        closers.push_back('}');
        topOpen = false;
    } else if (first == '"') {
        closers.push_back('"');
        topOpen = false;
    } else {
        topOpen = true;
    }
    bool space = false;
    for (;;) {
        if ( !topOpen  &&  closers.empty() ) {
            return;
        }
        char c = m_Input.PeekChar();
        // Inside quotes only a quote has meaning, so braces and commas there do not affect
        // nesting.
        bool inString = !closers.empty()  &&  closers.back() == '"';
        if (inString) {
            m_Input.SkipChar();
            if (c == '\r'  ||  c == '\n') {
                m_Input.SkipEndOfLine(c);
            }
            if (value) {
                *value += c;
            }
            if (c == '"') {
                closers.pop_back();
            }
            continue;
        }
        if (s_IsWhiteSpace(c)) {
            if (closers.empty()  &&  (c == '\n'  ||  c == '\r')) {
                return;   // an open value ends before the line end
            }
            m_Input.SkipChar();
            if (c == '\r'  ||  c == '\n') {
                m_Input.SkipEndOfLine(c);
            }
            space = true;
            continue;
        }
        if (closers.empty()  &&  (c == ','  ||  c == '}')) {
            return;
        }
        // A run of blanks outside strings becomes one space, written when the next character
        // arrives. Blanks at the end of a bare value therefore leave no trace in the text.
        if (space  &&  value) {
            *value += ' ';
        }
        space = false;
        m_Input.SkipChar();
        if (value) {
            *value += c;
        }
        if (c == '{') {
            closers.push_back('}');
        } else if (c == '"') {
            closers.push_back('"');
        } else if ( !closers.empty()  &&  c == closers.back() ) {
            closers.pop_back();
        }
    }
}

void CObjectIStreamAsn::ReadAnyContent(string& value)
{
    value.clear();
    x_AnyContent(&value);
}

void CObjectIStreamAsn::SkipAnyContent(void)
{
    x_AnyContent(0);
}

void CObjectIStreamAsn::SkipAnyContentObject(void)
{
    SkipAnyContent();
}

// Seam: the any-content object is not built yet; its name and text are read
// and then refused rather than dropped unseen.
void CObjectIStreamAsn::ReadAnyContentObject(CAnyContentObject& /*obj*/)
{
    string name = ReadMemberId(SkipWhiteSpace());
    string value;
    ReadAnyContent(value);
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,
                "any content " + name + " is not supported");
}


/////////////////////////////////////////////////////////////////////////////
// Blocks, classes and containers

void CObjectIStreamAsn::x_StartBlock(void)
{
    Expect('{', true);
    m_BlockStart = true;
}

// Returns true when an element follows and false at the closing brace, which it leaves for
// x_EndBlock(). For "{ 1, 2 }" the first call clears m_BlockStart and consumes nothing, the second
// takes the comma, and the third sees the brace. The flag is cleared before the element is read,
// so a nested block can set it again without disturbing this one.
bool CObjectIStreamAsn::x_NextElement(void)
{
    char c = SkipWhiteSpace();
    if (m_BlockStart) {
        m_BlockStart = false;
        return c != '}';
    }
    if (c == ',') {
        m_Input.SkipChar();
        return true;
    }
    if (c != '}') {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "',' or '}' expected");
    }
    return false;
}

void CObjectIStreamAsn::x_EndBlock(void)
{
    Expect('}');
}

void CObjectIStreamAsn::BeginContainer(const CContainerTypeInfo*) { x_StartBlock(); }
void CObjectIStreamAsn::EndContainer(void) { x_EndBlock(); }
bool CObjectIStreamAsn::BeginContainerElement(TTypeInfo) { return x_NextElement(); }
void CObjectIStreamAsn::BeginClass(const CClassTypeInfo*) { x_StartBlock(); }
void CObjectIStreamAsn::EndClass(void) { x_EndBlock(); }

// Second attempt for a name that was not found as written: its first letter is raised, so "name"
// looks for "Name". The match counts only if that item is marked as having no prefix. An empty id
// is turned away first because alt[0] is about to be changed.
TMemberIndex CObjectIStreamAsn::GetAltItemIndex(const CClassTypeInfoBase* classType,
                                                const string& id, TMemberIndex pos)
{
    if (id.empty()) {
        return kNoItemIndex;
    }
    string alt = id;
    alt[0] = char(toupper((unsigned char) alt[0]));
    const CItemsInfo& items = classType->GetItems();
    TMemberIndex index = pos ? items.Find(alt, pos) : items.Find(alt);
    if (index != kNoItemIndex  &&  items.GetItemInfo(index)->GetId().HaveNoPrefix()) {
        return index;
    }
    return kNoItemIndex;
}

namespace {
/// The number of a tag id; -1 when it is none.
int s_TagOf(const string& id)
{
    long long tag = 0;
    for (char c : id) {
        if ( !s_IsDigit(c) ) {
            return -1;
        }
        tag = tag * 10 + (c - '0');
        // Checked after every digit, so the running value stays far within long long and the
        // result fits an int: "2147483648" gives -1.
        if (tag > 0x7fffffff) {
            return -1;
        }
    }
    return int(tag);
}
} // namespace

namespace {
/// A tag number finds the context-specific tag, a name the item of that
/// name, else the no-prefix form; with a position only from there on.
template<class TAlt>
TMemberIndex s_FindItem(const CItemsInfo& items, const string& id, TMemberIndex pos,
                        TAlt alt)
{
    if ( !id.empty()  &&  s_IsDigit(id[0]) ) {
        int tag = s_TagOf(id);
        if (tag < 0) {
            return kNoItemIndex;
        }
        return pos ? items.Find(tag, CAsnBinaryDefs::eContextSpecific, pos)
                   : items.Find(tag, CAsnBinaryDefs::eContextSpecific);
    }
    TMemberIndex index = pos ? items.Find(id, pos) : items.Find(id);
    // The alternative lookup is passed as a callable and runs only if the exact name is missing,
    // so an exact match wins.
    return index != kNoItemIndex ? index : alt();
}
} // namespace

TMemberIndex CObjectIStreamAsn::GetMemberIndex(const CClassTypeInfo* classType,
                                               const string& id)
{
    // Passing kNoItemIndex as the position relies on its being zero, which makes s_FindItem()
    // search the whole list.
    return s_FindItem(classType->GetItems(), id, kNoItemIndex, [&] {
        return GetAltItemIndex(classType, id, 0);
    });
}

TMemberIndex CObjectIStreamAsn::GetMemberIndex(const CClassTypeInfo* classType,
                                               const string& id, TMemberIndex pos)
{
    return s_FindItem(classType->GetItems(), id, pos, [&] {
        return GetAltItemIndex(classType, id, pos);
    });
}

TMemberIndex CObjectIStreamAsn::GetChoiceIndex(const CChoiceTypeInfo* choiceType,
                                               const string& id)
{
    return s_FindItem(choiceType->GetItems(), id, kNoItemIndex, [&] {
        return GetAltItemIndex(choiceType, id, 0);
    });
}

void CObjectIStreamAsn::UnexpectedMember(const string& id, const CItemsInfo& items)
{
    string message = "\"" + id + "\": unexpected member, should be one of: ";
    for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
        const CMemberId& itemId = items.GetItemInfo(i)->GetId();
        string name = itemId.GetName();
        // An item without a name is listed by its tag in brackets, the same form ReadMemberId()
        // accepts.
        if (name.empty()) {
            name = "[" + NStr::IntToString(itemId.GetTag()) + "]";
        }
        message += "\"" + name + "\" ";
    }
    ThrowError1(DIAG_COMPILE_INFO, fFormatError, message);
    throw;   // not reached: the flag is not zero
}

// Returns the index of the next known member with the input standing at its value, or kNoItemIndex
// at the closing brace. Unknown members are passed over in the loop if the skip setting is Yes or
// Always; otherwise UnexpectedMember() throws. With positional set, the search starts at pos.
TMemberIndex CObjectIStreamAsn::x_BeginClassMember(const CClassTypeInfo* classType,
                                                   TMemberIndex pos, bool positional)
{
    for (;;) {
        if ( !x_NextElement() ) {
            return kNoItemIndex;
        }
        string id = ReadMemberId(SkipWhiteSpace());
        TMemberIndex index = positional ? GetMemberIndex(classType, id, pos)
                                        : GetMemberIndex(classType, id);
        if (index != kNoItemIndex) {
            return index;
        }
        ESerialSkipUnknown skip = UpdateSkipUnknownMembers();
        if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
            UnexpectedMember(id, classType->GetItems());
        }
        // Leaves a record that data was passed over. After the value is skipped, the next
        // x_NextElement() takes the comma that follows it.
        SetFailFlags(fUnknownValue);
        SkipAnyContent();
    }
}

TMemberIndex CObjectIStreamAsn::BeginClassMember(const CClassTypeInfo* classType)
{
    return x_BeginClassMember(classType, kNoItemIndex, false);
}

TMemberIndex CObjectIStreamAsn::BeginClassMember(const CClassTypeInfo* classType,
                                                 TMemberIndex pos)
{
    return x_BeginClassMember(classType, pos, true);
}


/////////////////////////////////////////////////////////////////////////////
// Choices

void CObjectIStreamAsn::BeginChoice(const CChoiceTypeInfo* choiceType)
{
    // A choice whose first variant is an attribute list is written in braces. The mark is kept in
    // the stack frame, so EndChoice() knows whether a closing brace is due even when choices are
    // nested.
    if ( !choiceType->GetItems().Empty()  &&
         choiceType->GetVariantInfo(kFirstItemIndex)->GetId().IsAttlist() ) {
        TopFrame().SetNotag();
        x_StartBlock();
    }
    // Set for the form without braces as well, so that the first variant is read without a comma
    // being demanded.
    m_BlockStart = true;
}

void CObjectIStreamAsn::EndChoice(void)
{
    if (TopFrame().GetNotag()) {
        SkipWhiteSpace();
        x_EndBlock();
    }
    // If no variant was read the flag would still be set, and the enclosing block would then take
    // its next comma for the start of an element.
    m_BlockStart = false;
}

TMemberIndex CObjectIStreamAsn::BeginChoiceVariant(const CChoiceTypeInfo* choiceType)
{
    // Must be saved before x_NextElement(), which clears the flag.
    bool first = m_BlockStart;
    if ( !x_NextElement() ) {
        return kNoItemIndex;
    }
    string id = ReadMemberId(SkipWhiteSpace());
    if ( !first ) {
        // a further variant of the block form: its leading id is not used
        id = ReadMemberId(SkipWhiteSpace());
    }
    if (id.empty()) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "choice variant id expected");
    }
    TMemberIndex index = GetChoiceIndex(choiceType, id);
    if (index != kNoItemIndex) {
        return index;
    }
    ESerialSkipUnknown skip = UpdateSkipUnknownVariants();
    if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
        UnexpectedMember(id, choiceType->GetItems());
    }
    SetFailFlags(fUnknownValue);
    // The value of the unknown variant is left unread, unlike that of an unknown class member.
    return kNoItemIndex;
}


/////////////////////////////////////////////////////////////////////////////
// Pointers and delayed members

CObjectIStream::EPointerType CObjectIStreamAsn::ReadPointerType(void)
{
    char c = SkipWhiteSpace();
    if (c == '@') {
        m_Input.SkipChar();
        return eObjectPointer;
    }
    if (c == ':') {
        m_Input.SkipChar();
        return eOtherPointer;
    }
    if (x_Keyword("NULL")) {
        return eNullPointer;
    }
    return eThisPointer;
}

TObjectIndex CObjectIStreamAsn::ReadObjectPointer(void)
{
    return TObjectIndex(ReadInt8());
}

string CObjectIStreamAsn::ReadOtherPointer(void)
{
    return ReadTypeId(SkipWhiteSpace());
}

void CObjectIStreamAsn::StartDelayBuffer(void)
{
    // Blanks and comments are passed over before buffering starts, so the buffer begins at the
    // value itself.
    SkipWhiteSpace();
    CObjectIStream::StartDelayBuffer();
}

} // namespace vorn
