// Encoding of the name/value pairs of application-log records, and
// reading new-format log lines back into records.

#include "vorndiag_data.hpp"

#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <fstream>
#include <istream>
#include <memory>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// The encoding table

namespace {

// Lookup table shared by CExtraEncoder and CExtraDecoder, so that both agree on which characters
// may stand unescaped. Each byte value maps to the zero-terminated text that represents it in an
// encoded name or value.
struct SExtraTable
{
    // Four bytes hold the longest entry, a percent sign, two hex digits and the closing zero.
    char m_Entry[256][4];

    SExtraTable(void)
    {
        static const char kHex[] = "0123456789ABCDEF";
        // A blank becomes '+', printable ASCII stands for itself, and the rest is escaped. The
        // four excluded characters carry meaning in the encoded form, so they must be escaped too:
        // '=' (0x3D) becomes "%3D". Bytes from 0x7F up are escaped as well, which keeps the output
        // plain ASCII.
        for (int c = 0;  c < 256;  ++c) {
            char* e = m_Entry[c];
            if (c == ' ') {
                e[0] = '+';
                e[1] = '\0';
            } else if (c > 0x20  &&  c < 0x7F  &&  c != '%'  &&  c != '&'
                       &&  c != '+'  &&  c != '=') {
                e[0] = (char)c;
                e[1] = '\0';
            } else {
                e[0] = '%';
                e[1] = kHex[c >> 4];
                e[2] = kHex[c & 15];
                e[3] = '\0';
            }
        }
    }
    const char* Get(unsigned char c) const { return m_Entry[c]; }
    // True only for characters that encode to themselves. The check of the second byte matters for
    // '%': its entry "%25" also begins with '%' but is longer than one character.
    bool IsAllowedInName(unsigned char c) const
    {
        return m_Entry[c][0] == (char)c  &&  m_Entry[c][1] == '\0';
    }
};

// The table is built on the first call, so it can be used during static initialisation of other
// files. The language makes that first construction thread-safe, and the table is read-only
// afterwards.
const SExtraTable& s_Table(void)
{
    static const SExtraTable s_Tbl;
    return s_Tbl;
}

// Accepts both letter cases, although the encoder writes upper case only. A non-hex character
// gives -1, which Decode tests for.
int s_HexValue(char c)
{
    if (c >= '0'  &&  c <= '9') return c - '0';
    if (c >= 'a'  &&  c <= 'f') return c - 'a' + 10;
    if (c >= 'A'  &&  c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Values are always escaped. Names are escaped the same way only when m_AllowBadNames is set;
// otherwise a character not allowed in a name is replaced by a visible marker. The value "a b=c"
// gives "a+b%3Dc", while the name "a b" gives "a[INVALID_TALLOG_SYMBOL:%20]b".
string CExtraEncoder::Encode(const CTempString src, EStringType stype) const
{
    const SExtraTable& tbl = s_Table();
    string dst;
    dst.reserve(src.size());
    for (size_t i = 0;  i < src.size();  ++i) {
        unsigned char c = (unsigned char)src[i];
        if (stype == eValue  ||  m_AllowBadNames  ||  tbl.IsAllowedInName(c)) {
            dst += tbl.Get(c);
        } else {
            dst += "[INVALID_TALLOG_SYMBOL:";
            // The table entry for a blank is '+', which would hide the offending character inside
            // the marker, so it is spelled out as %20.
            dst += c == ' ' ? "%20" : tbl.Get(c);
            dst += ']';
        }
    }
    return dst;
}

[[noreturn]] static void s_DecodeError(const char* what, size_t pos)
{
    throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eFormat,
                           what, pos);
}

// Reverses the escaping of Encode and throws CStringException on text that Encode could not have
// left unescaped, such as a bare '=' or '&'. x_ParseExtraArgs relies on that exception to
// recognise text that is not a proper list of pairs.
string CExtraDecoder::Decode(const CTempString src, EStringType stype) const
{
    // A pair may have an empty value but must have a name.
    if (src.empty()) {
        if (stype == eName) {
            s_DecodeError("Empty name in extra-arg", 0);
        }
        return string();
    }
    const SExtraTable& tbl = s_Table();
    string dst;
    dst.reserve(src.size());
    for (size_t i = 0;  i < src.size();  ) {
        char c = src[i];
        if (c == '%') {
            // An escape needs all three characters before the end; the test keeps the reads of
            // src[i + 1] and src[i + 2] in range.
            if (src.size() - i < 3) {
                s_DecodeError("Inavild char in extra arg", i);
            }
            int h = s_HexValue(src[i + 1]), l = s_HexValue(src[i + 2]);
            if (h < 0  ||  l < 0) {
                s_DecodeError("Inavild char in extra arg", i);
            }
            // The two digits form the high and low half of the byte: "%41" gives h = 4 and l = 1,
            // hence 0x41, 'A'.
            dst += (char)((h << 4) | l);
            i += 3;
            continue;
        }
        ++i;
        if (c == '+') {
            dst += ' ';
        } else if (tbl.IsAllowedInName((unsigned char)c)) {
            dst += c;
        } else {
            s_DecodeError("Unencoded special char in extra arg", i);
        }
    }
    return dst;
}

// Joins the pairs in their stored order; (a, "1") and (b, "x y") give "a=1&b=x+y".
// x_ParseExtraArgs reads this form back.
string SDiagMessage::FormatExtraMessage(void) const
{
    CExtraEncoder encoder(m_AllowBadNames);
    string result;
    for (const TExtraArg& arg : m_ExtraPairs) {
        // An empty result reliably means the first pair, because even a pair of empty strings
        // contributes its '='.
        if ( !result.empty() ) {
            result += '&';
        }
        result += encoder.Encode(arg.first, CExtraEncoder::eName);
        result += '=';
        result += encoder.Encode(arg.second, CExtraEncoder::eValue);
    }
    return result;
}

// A pair with this decoded name makes x_ParseExtraArgs set m_ExtraIsTyped; the pair itself stays
// in the list.
static const char* const kExtraTypeArgName = "VORNEXTRATYPE";

// Replaces m_ExtraPairs with the pairs found from pos up to the end or a zero byte. Returns false,
// with no pairs stored, when the text does not look like pairs; callers then keep it as plain
// message text. m_ExtraIsTyped is only ever raised here, so it must have been reset beforehand, as
// ParseMessage does.
bool SDiagMessage::x_ParseExtraArgs(const string& str, size_t pos)
{
    m_ExtraPairs.clear();
    if (pos > str.size()) {
        return false;
    }
    string rest = str.substr(pos);
    size_t nul = rest.find('\0');
    if (nul != string::npos) {
        rest.resize(nul);
    }
    // Text with neither '&' nor '=' would otherwise decode as one name without a value, turning a
    // plain word into a pair.
    if (rest.find_first_of("&=") == string::npos) {
        return false;
    }
    CExtraDecoder decoder;
    try {
        size_t start = 0;
        while (start < rest.size()) {
            size_t amp = rest.find('&', start);
            size_t end = amp == string::npos ? rest.size() : amp;
            // Empty pieces are skipped and a piece without '=' gets an empty value: "a=1&&b"
            // yields (a, "1") and (b, "").
            if (end > start) {
                CTempString piece(rest.data() + start, end - start);
                size_t eq = piece.find('=');
                CTempString name = piece.substr(0, eq);
                CTempString value = eq == CTempString::npos
                    ? CTempString() : piece.substr(eq + 1);
                m_ExtraPairs.push_back(
                    TExtraArg(decoder.Decode(name, CExtraDecoder::eName),
                              decoder.Decode(value, CExtraDecoder::eValue)));
            }
            start = end + 1;
        }
    }
    catch (const CStringException&) {
        // Not ours to pick apart: keep it whole, the value as it was
        m_ExtraPairs.clear();
        // Pairs decoded before the failure are dropped, then the text is split at its first '='
        // only. "a=b=c" fails above because of the second '=', and ends up here as the name "a"
        // with the raw value "b=c". If an '&' precedes the first '=', or there is no '=', the name
        // does not decode either and the result is false.
        size_t eq = rest.find('=');
        string name;
        try {
            name = decoder.Decode(rest.substr(0, eq), CExtraDecoder::eName);
        }
        catch (const CStringException&) {
            return false;
        }
        m_ExtraPairs.push_back(
            TExtraArg(name, eq == string::npos ? string() : rest.substr(eq + 1)));
    }
    for (const TExtraArg& arg : m_ExtraPairs) {
        if (arg.first == kExtraTypeArgName) {
            m_ExtraIsTyped = true;
        }
    }
    return true;
}

/////////////////////////////////////////////////////////////////////////////
// Tokens of a line

[[noreturn]] static void s_ParseFailed(const char* what)
{
    VORN_THROW(CException, eUnknown, what);
}

// Reads an unsigned number that must be followed by sep, and moves pos just past that separator.
// Width 0 means any number of digits up to the next sep; otherwise sep must stand exactly width
// characters on. Failures throw and leave pos where it was.
Uint8 s_ParseInt(const string& message, size_t& pos, size_t width, char sep)
{
    if (pos >= message.size()) {
        s_ParseFailed("Failed to parse diagnostic message");
    }
    size_t end;
    if (width == 0) {
        end = message.find(sep, pos);
        if (end == string::npos) {
            s_ParseFailed("Missing separator after integer");
        }
    } else {
        end = pos + width;
        if (end >= message.size()  ||  message[end] != sep) {
            s_ParseFailed("Missing separator after integer");
        }
    }
    Uint8 value = NStr::StringToUInt8(CTempString(message.data() + pos, end - pos));
    pos = end + 1;
    return value;
}

// Returns a view into message, not a copy, so message must outlive the token. A missing separator
// throws, or, for an optional token, returns an empty view and leaves pos unmoved, which lets the
// caller take the rest of the line instead. Being at the end of the message throws even for an
// optional token, so callers test pos first where that is legitimate.
CTempString s_ParseStr(const string& message, size_t& pos, char sep,
                       bool optional)
{
    if (pos >= message.size()) {
        s_ParseFailed("Failed to parse diagnostic message");
    }
    size_t end = message.find(sep, pos);
    if (end == string::npos) {
        if (optional) {
            return CTempString();
        }
        s_ParseFailed("Failed to parse diagnostic message");
    }
    // An empty mandatory token is malformed; a one-character one (a
    // one-letter host or application name) is not.
    if (end == pos  &&  !optional) {
        s_ParseFailed("Failed to parse diagnostic message");
    }
    CTempString token(message.data() + pos, end - pos);
    pos = end + 1;
    // A run of separators counts as one, so fields padded with several blanks still parse.
    while (pos < message.size()  &&  message[pos] == sep) {
        ++pos;
    }
    return token;
}

// Returns the first line of the file without its newline, or an empty string if the file cannot be
// opened.
string s_ReadString(const char* filename)
{
    std::ifstream in(filename);
    string line;
    if (in.is_open()) {
        std::getline(in, line);
    }
    return line;
}

static void s_SkipSpaces(const string& str, size_t& pos)
{
    while (pos < str.size()  &&  str[pos] == ' ') {
        ++pos;
    }
}

// The text of a line from `pos` to its end or an embedded zero byte.
static string s_RestOfLine(const string& str, size_t pos)
{
    // A position at or past the end yields an empty text; substr itself would throw for one beyond
    // the end.
    if (pos >= str.size()) {
        return string();
    }
    size_t nul = str.find('\0', pos);
    return str.substr(pos, nul == string::npos ? string::npos : nul - pos);
}

static bool s_ParseTime(const string& token, SDiagTime& t)
{
    // The shape of the token selects the format: no 'T' means the slash form, and with a 'T' a '.'
    // decides whether fractions are expected. "2024-05-01T10:20:30.123" therefore tries
    // "Y-M-DTh:m:s.l" first.
    const char* fmt = token.find('T') == string::npos ? "Y/M/D:h:m:s"
        : token.find('.') != string::npos ? "Y-M-DTh:m:s.l" : "Y-M-DTh:m:s";
    CTime tm;
    try {
        tm = CTime(token, CTimeFormat(fmt));
    }
    catch (const CTimeException&) {
        // A second attempt for times with a trailing 'Z', which the formats above do not describe.
        // The output argument is written only after one of the attempts succeeds.
        try {
            tm = CTime(token, CTimeFormat("Y-M-DTh:m:s.rZ"));
        }
        catch (const CException&) {
            return false;
        }
    }
    t.m_Sec = (long long)tm.GetTimeT();
    t.m_Usec = tm.MicroSecond();
    t.m_Utc = tm.GetTimeZone() == CTime::eZoneUniversal;
    return true;
}

// Reads the fields strictly from left to right, pos being the cursor shared by all token readers.
// The fixed prefix comes first, followed either by a severity with its location and text, or by an
// event handed to x_ParseEvent. Malformed input ends in false or an exception, with the fields
// read so far already stored; ParseMessage turns both into false.
bool SDiagMessage::x_ParseLine(const string& message)
{
    SDiagMessageData& data = *m_Data;
    size_t pos = 0;
    m_Pid = s_ParseInt(message, pos, 0, '/');
    m_Tid = s_ParseInt(message, pos, 0, '/');
    // The application state is optional. A '/' before the next blank means it follows the request
    // number, as in "12/34/5/R "; in "12/34/5 " the next '/' belongs to a later field. With no
    // slash at all, npos compares as the largest value and the second branch is taken.
    size_t slash = message.find('/', pos), space = message.find(' ', pos);
    if (slash < space) {
        m_RequestId = s_ParseInt(message, pos, 0, '/');
        CTempString state = s_ParseStr(message, pos, ' ', true);
        if (state.empty()) {
            return false;
        }
        data.m_AppState = s_StrToAppState(state);
    } else {
        m_RequestId = s_ParseInt(message, pos, 0, ' ');
        data.m_AppState = eAppState_ProcessRunning;
    }

    // The UID takes exactly 16 hex digits and a blank. The length test comes first so that
    // message[pos + 16] is within the string.
    if (pos + 17 > message.size()  ||  message[pos + 16] != ' ') {
        return false;
    }
    data.m_UID = (CDiagContext::TUID)
        NStr::StringToUInt8(CTempString(message.data() + pos, 16), 0, 16);
    pos += 17;

    m_ProcessPostNumber = s_ParseInt(message, pos, 0, '/');
    m_ThreadPostNumber = s_ParseInt(message, pos, 0, ' ');

    if ( !s_ParseTime(s_ParseStr(message, pos, ' ', false), data.m_Time) ) {
        return false;
    }

    // These four tokens follow one another in this order. Each placeholder is stored as an empty
    // string, so unknown and unset look the same to later code.
    struct {
        string*     field;
        const char* unknown;
    } const kNames[] = {
        { &data.m_Host,    "UNK_HOST" },
        { &data.m_Client,  "UNK_CLIENT" },
        { &data.m_Session, "UNK_SESSION" },
        { &data.m_AppName, "UNK_APP" },
    };
    for (const auto& n : kNames) {
        CTempString tok = s_ParseStr(message, pos, ' ', false);
        *n.field = tok == n.unknown ? string() : string(tok);
    }

    // Searching for the ':' after a severity can run deep into an event line whose text contains a
    // colon. The start is kept so that x_ParseEvent can read from the event name again.
    size_t event_pos = pos;
    CTempString sev = s_ParseStr(message, pos, ':', true);
    bool have_sev = false;
    if ((sev.size() == 10  &&  sev.substr(0, 8) == "Message[")
        ||  (sev.size() == 7  &&  sev.substr(0, 5) == "Note[")) {
        // The severity letter follows the bracket: index 8 in "Message[W]", index 5 in "Note[W]".
        // An unknown letter rejects the line rather than trying it as an event.
        switch (sev[sev[0] == 'M' ? 8 : 5]) {
        case 'I': m_Severity = eDiag_Info;     break;
        case 'W': m_Severity = eDiag_Warning;  break;
        case 'E': m_Severity = eDiag_Error;    break;
        case 'C': m_Severity = eDiag_Critical; break;
        case 'F': m_Severity = eDiag_Fatal;    break;
        case 'T': m_Severity = eDiag_Trace;    break;
        default:  return false;
        }
        m_Flags |= ePostFlag_IsNote;
        have_sev = true;
    } else if ( !sev.empty() ) {
        EDiagSev s;
        if (CVornDiag::StrToSeverityLevel(string(sev).c_str(), s)) {
            m_Severity = s;
            have_sev = true;
        }
    }
    if ( !have_sev ) {
        return x_ParseEvent(message, event_pos);
    }

    s_SkipSpaces(message, pos);
    size_t sep = message.find(" --- ", pos);
    if (pos != sep) {
        // A word that does not start with a quote is the module, optionally with a bracketed error
        // code or error text. "corelib(101.2)" gives the module "corelib", code 101 and subcode 2.
        if (pos < message.size()  &&  message[pos] != '"') {
            size_t tok_start = pos;
            string tok = s_ParseStr(message, pos, ' ', false);
            size_t open = tok.find('(');
            if (open != string::npos) {
                if (tok[tok.size() - 1] != ')') {
                    // The inside holds blanks: extend to the bracket that
                    // balances the first one
                    int depth = 1;
                    // Scanning resumes right after the first word, whose opening bracket is
                    // already counted. In "mod(no file (x) found)" the inner brackets take depth
                    // to 2 and back to 1, and the last one ends the scan at 0.
                    size_t i = tok_start + tok.size();
                    for ( ;  i < message.size();  ++i) {
                        if (message[i] == '(') {
                            ++depth;
                        } else if (message[i] == ')'  &&  --depth == 0) {
                            break;
                        }
                    }
                    if (i + 1 >= message.size()  ||  message[i + 1] != ' ') {
                        return false;
                    }
                    tok = message.substr(tok_start, i + 1 - tok_start);
                    pos = i + 1;
                    s_SkipSpaces(message, pos);
                    // The earlier search may have found a " --- " inside the brackets, so the
                    // separator is looked up again from behind them.
                    sep = message.find(" --- ", pos);
                }
                data.m_Module = tok.substr(0, open);
                string inside = tok.substr(open + 1, tok.size() - open - 2);
                size_t dot = inside.find('.');
                if (dot != string::npos) {
                    try {
                        m_ErrCode = NStr::StringToInt(inside.substr(0, dot));
                        m_ErrSubCode = NStr::StringToInt(inside.substr(dot + 1));
                    }
                    catch (const CStringException&) {
                        // The first number may already be stored when the second fails, as with
                        // "5.x". Clearing both makes the test below keep the whole inside as error
                        // text.
                        m_ErrCode = m_ErrSubCode = 0;
                    }
                }
                if (m_ErrCode == 0  &&  m_ErrSubCode == 0) {
                    data.m_ErrText = inside;
                }
            } else {
                data.m_Module = tok;
            }
        }
        if (pos < message.size()  &&  message[pos] == '"') {
            ++pos;
            // The file part has the form of a quoted name, then ", line ", a number and a colon.
            // Anything else after the closing quote rejects the line.
            data.m_File = s_ParseStr(message, pos, '"', false);
            if (message.compare(pos, 7, ", line ") != 0) {
                return false;
            }
            pos += 7;
            m_Line = (size_t)s_ParseInt(message, pos, 0, ':');
            s_SkipSpaces(message, pos);
        }
        // Without a separator the location can only be one word
        size_t loc_end = sep;
        if (sep == string::npos) {
            loc_end = message.find(' ', pos);
            if (loc_end == string::npos) {
                loc_end = message.size();
            }
        }
        if (pos < loc_end) {
            string loc = message.substr(pos, loc_end - pos);
            while ( !loc.empty()  &&  loc[loc.size() - 1] == ' ') {
                loc.resize(loc.size() - 1);
            }
            // "CFoo::Bar()" is split into class "CFoo" and function "Bar". A function part longer
            // than two characters must end in "()"; a shorter one leaves the function empty.
            // Without "::" and without a separator, the word is taken as the start of the text, so
            // pos stays on it.
            size_t colons = loc.find("::");
            if (colons == string::npos) {
                if (message.compare(pos, 8, "UNK_FUNC") == 0) {
                    // Skips the eight characters of the placeholder and the blank after it. At the
                    // end of a line this can put pos one past the size, which the check below
                    // catches.
                    pos += 9;
                }
            } else {
                data.m_Class = loc.substr(0, colons);
                string func = loc.substr(colons + 2);
                if (func.size() > 2) {
                    if (func.compare(func.size() - 2, 2, "()") != 0) {
                        return false;
                    }
                    data.m_Function = func.substr(0, func.size() - 2);
                }
                if (sep == string::npos) {
                    pos = loc_end + 1;
                }
            }
            if (sep != string::npos) {
                // Moves to the dashes themselves, skipping only the blank in front, so that the
                // common step below can remove "--- ".
                pos = sep + 1;
            }
            if (pos > message.size()) {
                return false;   // the location ends the line: no space before a text
            }
        }
    } else {
        pos = sep + 1;
    }
    // compare throws std::out_of_range if pos exceeds the size, and ParseMessage catches only
    // CException. The range check on pos after the location therefore has to stay ahead of this.
    if (message.compare(pos, 4, "--- ") == 0) {
        pos += 4;
    }
    data.m_Text = s_RestOfLine(message, pos);
    return true;
}

// Handles lines without a severity: an event name followed by its arguments. Only the six events
// listed below are accepted. Arguments that parse as pairs go to m_ExtraPairs and are left out of
// the text; otherwise they remain in the text unchanged.
bool SDiagMessage::x_ParseEvent(const string& message, size_t pos)
{
    SDiagMessageData& data = *m_Data;
    string name = s_ParseStr(message, pos, ' ', true);
    // No blank follows the name, so the event has no arguments and the rest of the line is the
    // name.
    if (name.empty()  &&  pos < message.size()) {
        name = s_RestOfLine(message, pos);
        pos = message.size();
    }
    static const EEventType kEvents[] = {
        eEvent_Start, eEvent_Stop, eEvent_RequestStart, eEvent_RequestStop,
        eEvent_Extra, eEvent_Perf
    };
    bool found = false;
    for (EEventType e : kEvents) {
        if (name == GetEventName(e)) {
            m_Event = e;
            found = true;
            break;
        }
    }
    if ( !found ) {
        return false;
    }
    size_t text_end = string::npos;
    if (pos < message.size()) {
        // When the pairs were taken, moving pos to the end leaves the text empty.
        if (m_Event == eEvent_RequestStart  ||  m_Event == eEvent_Extra) {
            if (x_ParseExtraArgs(message, pos)) {
                pos = message.size();
            }
        } else if (m_Event == eEvent_Perf) {
            // Works on a copy of the position, because status and time stay in the text and only
            // the pairs behind them are cut off. For "200 0.123 a=1" the text ends after the time,
            // giving "200 0.123" and the pair (a, "1"). If a part is missing or the pairs do not
            // parse, the whole remainder stays as text.
            size_t p = pos;
            s_ParseStr(message, p, ' ', true);             // status
            size_t time_start = p;
            if (p < message.size()) {
                CTempString tm = s_ParseStr(message, p, ' ', true);
                size_t end = tm.empty() ? message.size() : time_start + tm.size();
                if (p < message.size()  &&  !tm.empty()
                    &&  x_ParseExtraArgs(message, p)) {
                    text_end = end;
                }
            }
        }
    }
    m_Flags |= ePostFlag_ApplicationLog;
    string text = s_RestOfLine(message, pos);
    if (text_end != string::npos) {
        text.resize(text_end - pos);
    }
    data.m_Text = text;
    return true;
}

// Resets the record, parses into a fresh m_Data, and only on success points the public fields at
// the strings there. Those pointers are valid as long as this m_Data lives, so another call
// invalidates them. After a failure they are null and the format stays eFormat_Auto, but numeric
// fields may hold values from the part that did parse.
bool SDiagMessage::ParseMessage(const string& message)
{
    m_Severity = eDiag_Info;
    m_Text = m_File = m_Module = m_Class = m_Function = m_Prefix = m_ErrText = 0;
    m_TextLength = 0;
    m_Line = 0;
    m_ErrCode = m_ErrSubCode = 0;
    m_Flags = 0;
    m_Pid = m_Tid = m_ProcessPostNumber = m_ThreadPostNumber = m_RequestId = 0;
    m_Event = eEvent_Start;
    m_ExtraPairs.clear();
    m_ExtraIsTyped = false;
    m_Format = eFormat_Auto;
    delete m_Data;
    m_Data = new SDiagMessageData;

    bool ok = false;
    try {
        ok = x_ParseLine(message);
    }
    catch (const CException&) {
        ok = false;
    }
    if ( !ok ) {
        return false;
    }
    const SDiagMessageData& data = *m_Data;
    // Empty strings become null pointers, so an absent field has a single representation.
    m_Text       = data.m_Text.empty() ? 0 : data.m_Text.data();
    m_TextLength = data.m_Text.size();
    m_File       = data.m_File.empty()     ? 0 : data.m_File.c_str();
    m_Module     = data.m_Module.empty()   ? 0 : data.m_Module.c_str();
    m_Class      = data.m_Class.empty()    ? 0 : data.m_Class.c_str();
    m_Function   = data.m_Function.empty() ? 0 : data.m_Function.c_str();
    m_ErrText    = data.m_ErrText.empty()  ? 0 : data.m_ErrText.c_str();
    m_Format = eFormat_New;
    return true;
}

// The delegated constructor runs first and must leave m_Data null or owned by this object, since
// ParseMessage deletes it. The outcome is reported only if result is not null.
SDiagMessage::SDiagMessage(const string& message, bool* result)
    : SDiagMessage(eEmpty)
{
    bool ok = ParseMessage(message);
    if (result) {
        *result = ok;
    }
}

/////////////////////////////////////////////////////////////////////////////
// A whole stream

INextDiagMessage::~INextDiagMessage(void)
{
}

// Digits and '/' in the first 15 characters: the standard prefix.
static bool s_StartsMessage(const string& line)
{
    // A line that fails this test is treated by ParseDiagStream as a continuation of the lines
    // before it. "12345/001/0007/" is just long enough to pass.
    if (line.size() < 15) {
        return false;
    }
    for (size_t i = 0;  i < 15;  ++i) {
        if ( !isdigit((unsigned char)line[i])  &&  line[i] != '/' ) {
            return false;
        }
    }
    return true;
}

// The subcode tells the cases apart: 20 and 22 for text with no message held before it, 19 and 21
// for text that could not be joined to one. The higher of each pair is used at the end of the
// stream.
static void s_PostUnparsed(const string& text, int subcode)
{
    ERR_POST_XX(107, subcode, Error << "Failed to parse message: " << text);
}

// Gathers lines into chunks, each beginning at a line that looks like a message prefix, and passes
// the parsed messages to func in stream order. Delivery lags one message behind, because the next
// chunk may turn out to be more text of the held one. Each message is destroyed after its call, so
// func must copy what it wants to keep.
void SDiagMessage::ParseDiagStream(std::istream& in, INextDiagMessage& func)
{
    string gathered, held_text, line;
    std::unique_ptr<SDiagMessage> held;

    // Processes the gathered chunk. A chunk that parses releases the held message to func and
    // takes its place. One that does not is retried joined to the held text: a text line such as
    // "20240501/123456 items" looks like a prefix but belongs to the message before it.
    auto take = [&](bool at_end) {
        if (gathered.empty()) {
            return;
        }
        bool ok = false;
        std::unique_ptr<SDiagMessage> msg(new SDiagMessage(gathered, &ok));
        if (ok) {
            if (held) {
                func(*held);
            }
            held = std::move(msg);
            held_text = gathered;
        } else if ( !held ) {
            s_PostUnparsed(gathered, at_end ? 22 : 20);
        } else {
            // Perhaps the rest of the held-back message's text
            string joined = held_text + '\n' + gathered;
            std::unique_ptr<SDiagMessage> again(new SDiagMessage(joined, &ok));
            if (ok) {
                // The joined text becomes the new base, so several such chunks in a row can be
                // appended one after another.
                held = std::move(again);
                held_text = joined;
            } else {
                // The held-back message stays as it parsed
                s_PostUnparsed(joined, at_end ? 21 : 19);
            }
        }
        gathered.clear();
    };

    while (std::getline(in, line)) {
        if (s_StartsMessage(line)) {
            take(false);
            gathered = line;
        } else if ( !line.empty() ) {
            // Continuation lines are rejoined with the newline that getline removed. Blank lines
            // are dropped, so they do not appear in the text of a multi-line message.
            if ( !gathered.empty() ) {
                gathered += '\n';
            }
            gathered += line;
        }
    }
    // No further prefix line will arrive to close the last chunk, so it is processed here. The
    // message still held after that has yet to be delivered.
    take(true);
    if (held) {
        func(*held);
    }
}

} // namespace vorn
