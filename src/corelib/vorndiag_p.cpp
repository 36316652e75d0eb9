// Diagnostic filters: which posted messages reach the log.

#include "vorndiag_p.hpp"

#include <corelib/vornexpt.hpp>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// String matchers

CDiagStrMatcher::~CDiagStrMatcher(void)
{
}

// Decides which posted messages reach the log by testing them against matchers built from a filter
// string. SetDiagFilter hands the string to Fill, where the syntax parser pulls tokens from the
// lexer and inserts one matcher per expression, rejecting ones in front. CheckFilters then picks
// the trace or the post filter by severity and tries error code, file and location in turn until
// one gives a verdict. Both filters are shared by the process under CDiagLock, and an atomic flag
// lets posting skip the lock while both are empty.
bool CDiagStrEmptyMatcher::Match(const char* name) const
{
    return !name  ||  !*name;
}

void CDiagStrEmptyMatcher::Print(std::ostream& out) const
{
    out << '?';
}

// Compares the whole name with case. A null name does not match, unlike in CDiagStrEmptyMatcher,
// which takes null and the empty string alike.
bool CDiagStrStringMatcher::Match(const char* name) const
{
    return name  &&  m_Pattern == name;
}

void CDiagStrStringMatcher::Print(std::ostream& out) const
{
    out << m_Pattern;
}

// The pattern has to follow directly after "src" or "include". With a closing slash it covers that
// directory only: /corelib/ matches /home/src/corelib/a.cpp but not /home/src/corelib/sub/a.cpp.
// Without the slash, /corelib matches both.
bool CDiagStrPathMatcher::Match(const char* name) const
{
    if ( !name ) {
        return false;
    }
    const char* found = strstr(name, m_Pattern.c_str());
    if ( !found ) {
        return false;
    }
    size_t pos = (size_t)(found - name);
    // The position is tested first so that the comparison does not read before the start of the
    // name.
    bool in_tree = (pos >= 3  &&  strncmp(found - 3, "src", 3) == 0)
        ||  (pos >= 7  &&  strncmp(found - 7, "include", 7) == 0);
    if ( !in_tree ) {
        return false;
    }
    char last = m_Pattern.empty() ? '\0' : m_Pattern[m_Pattern.size() - 1];
    if (last == '/') {
        return strchr(found + m_Pattern.size(), '/') == 0;
    }
    return true;
}

void CDiagStrPathMatcher::Print(std::ostream& out) const
{
    out << m_Pattern;
}

// Signed decimal text to int; false when it does not convert.  No NStr:
// the matchers run inside posting, where a failed NStr conversion would
// record itself in the per-thread error state.
static bool s_ToInt(const string& str, int& value)
{
    if (str.empty()) {
        return false;
    }
    const char* s = str.c_str();
    // strtoll skips leading white space by itself, so it has to be refused here.
    if (isspace((unsigned char)*s)) {
        return false;
    }
    char* end = 0;
    // errno is put back afterwards, so testing a message leaves the poster's errno as it was. It
    // is cleared first because strtoll sets it on overflow but does not reset it on success.
    int saved = errno;
    errno = 0;
    long long v = strtoll(s, &end, 10);
    // The end test refuses trailing characters, as in "12a", and text without digits; the bounds
    // refuse what fits long long but not int.
    bool ok = *end == '\0'  &&  errno != ERANGE  &&  v >= INT_MIN  &&  v <= INT_MAX;
    errno = saved;
    if (ok) {
        value = (int)v;
    }
    return ok;
}

// Used while parsing a filter only; CDiagSyntaxParser::Parse turns the exception into a syntax
// error with a position.
static int s_ToIntOrThrow(const string& str)
{
    int value = 0;
    if ( !s_ToInt(str, value) ) {
        throw std::invalid_argument(str);
    }
    return value;
}

// The text "101.2-5,9" gives the code range 101 to 101 and the subcode ranges 2 to 5 and 9 to 9.
// Without a dot the subcode pattern stays empty, which x_Match takes as any value.
CDiagStrErrCodeMatcher::CDiagStrErrCodeMatcher(const string& str)
{
    size_t dot = str.find('.');
    x_Parse(m_Code, str.substr(0, dot));
    if (dot != string::npos) {
        x_Parse(m_SubCode, str.substr(dot + 1));
    }
}

void CDiagStrErrCodeMatcher::x_Parse(TPattern& pattern, const string& str)
{
    size_t start = 0;
    while (start <= str.size()) {
        size_t comma = str.find(',', start);
        string piece = str.substr(start, comma == string::npos
                                  ? string::npos : comma - start);
        // One past the size ends the loop after the last piece, while a start equal to the size
        // still allows one empty piece.
        start = comma == string::npos ? str.size() + 1 : comma + 1;
        if (piece.empty()) {
            continue;      // runs of ',' count as one
        }
        // A leading minus is a sign and is cut off first, so that the next dash found is the range
        // separator: "-5-10" becomes -5 to 10, and "-5--3" becomes -5 to -3.
        bool negative = piece[0] == '-';
        if (negative) {
            piece.erase(0, 1);
        }
        size_t dash = piece.find('-');
        string lo_str = piece.substr(0, dash);
        if (lo_str.empty()) {
            continue;
        }
        int lo = s_ToIntOrThrow(lo_str);
        if (negative) {
            lo = -lo;
        }
        // A single number is a range of one value; a dash with nothing after it leaves it so.
        int hi = lo;
        if (dash != string::npos  &&  dash + 1 < piece.size()) {
            hi = s_ToIntOrThrow(piece.substr(dash + 1));
        }
        pattern.push_back(TRange(lo, hi));
    }
}

bool CDiagStrErrCodeMatcher::x_Match(const TPattern& pattern, int value)
{
    if (pattern.empty()) {
        return true;
    }
    for (const TRange& r : pattern) {
        if (r.first <= value  &&  value <= r.second) {
            return true;
        }
    }
    return false;
}

// Expects the "code.subcode" text that MatchErrCode makes. Both halves must be whole integers, so
// "1.2.3" fails on its second half, and both patterns must match.
bool CDiagStrErrCodeMatcher::Match(const char* str) const
{
    if ( !str ) {
        return false;
    }
    const char* dot = strchr(str, '.');
    if ( !dot ) {
        return false;
    }
    string code(str, dot), subcode(dot + 1);
    int c = 0, s = 0;
    if ( !s_ToInt(code, c)  ||  !s_ToInt(subcode, s) ) {
        return false;
    }
    return x_Match(m_Code, c)  &&  x_Match(m_SubCode, s);
}

// Writes the form x_Parse reads: a range of one value as a single number, others as low-high,
// joined by commas.
void CDiagStrErrCodeMatcher::x_Print(const TPattern& pattern, std::ostream& out)
{
    bool first = true;
    for (const TRange& r : pattern) {
        if ( !first ) {
            out << ',';
        }
        first = false;
        out << r.first;
        if (r.first != r.second) {
            out << '-' << r.second;
        }
    }
}

void CDiagStrErrCodeMatcher::Print(std::ostream& out) const
{
    x_Print(m_Code, out);
    out << '.';
    x_Print(m_SubCode, out);
}

/////////////////////////////////////////////////////////////////////////////
// One expression

EDiagFilterAction CDiagMatcher::MatchErrCode(int code, int subcode) const
{
    // None means that this matcher has no condition of this sort, which x_Check treats differently
    // from a condition that failed.
    if ( !m_ErrCode ) {
        return eFilter_None;
    }
    // The longest text, two values of -2147483648 with the dot and the closing null, takes 24
    // characters.
    char buf[32];
    snprintf(buf, sizeof(buf), "%d.%d", code, subcode);
    return m_ErrCode->Match(buf) ? m_Action : x_Missed();
}

EDiagFilterAction CDiagMatcher::MatchFile(const char* file) const
{
    if ( !m_File ) {
        return eFilter_None;
    }
    return m_File->Match(file) ? m_Action : x_Missed();
}

EDiagFilterAction CDiagMatcher::Match(const char* module, const char* nclass,
                                      const char* function) const
{
    if ( !m_Module  &&  !m_Class  &&  !m_Function ) {
        return eFilter_None;
    }
    // The conditions that are set must all hold; an unset one is skipped and does not count
    // against the match.
    if ((m_Module    &&  !m_Module->Match(module))
        ||  (m_Class     &&  !m_Class->Match(nclass))
        ||  (m_Function  &&  !m_Function->Match(function))) {
        return x_Missed();
    }
    return m_Action;
}

static void s_PrintMatcher(std::ostream& out, const char* name,
                           const std::unique_ptr<CDiagStrMatcher>& matcher)
{
    out << name << '(';
    if (matcher) {
        matcher->Print(out);
    } else {
        out << "NULL";
    }
    out << ") ";
}

void CDiagMatcher::Print(std::ostream& out) const
{
    if (m_Action == eFilter_Reject) {
        out << '!';
    }
    s_PrintMatcher(out, "ErrCode", m_ErrCode);
    s_PrintMatcher(out, "File", m_File);
    s_PrintMatcher(out, "Module", m_Module);
    s_PrintMatcher(out, "Class", m_Class);
    s_PrintMatcher(out, "Function", m_Function);
}

/////////////////////////////////////////////////////////////////////////////
// The filter

void CDiagFilter::Clean(void)
{
    m_Matchers.clear();
    m_NotMatchersNum = 0;
}

void CDiagFilter::InsertMatcher(CDiagMatcher* matcher, bool rejecting)
{
    // Takes ownership at once, so the matcher is freed even if adding it to the list throws.
    std::unique_ptr<CDiagMatcher> m(matcher);
    if (rejecting) {
        // x_Check relies on the first m_NotMatchersNum entries being the rejecting ones, so an
        // insertion must keep both the order and the count.
        m_Matchers.push_front(std::move(m));
        ++m_NotMatchersNum;
    } else {
        m_Matchers.push_back(std::move(m));
    }
}

void CDiagFilter::Fill(const char* filter_string)
{
    string text = filter_string ? filter_string : "";
    std::istringstream in(text);
    CDiagSyntaxParser parser;
    try {
        parser.Parse(in, *this);
        m_Text = text;
    }
    catch (const CDiagSyntaxParser::TErrorInfo& err) {
        // Expressions parsed before the error are already in the filter and are removed, so a bad
        // string leaves it empty and not half filled. An empty filter accepts everything.
        Clean();
        m_Text.clear();
        std::ostringstream msg;
        msg << "Syntax error in string \"" << text << "\" at position:"
            << err.second << " - " << err.first;
        VORN_THROW(CCoreException, eDiagFilter, msg.str());
    }
}

// Goes through the list with match answering for one sort of condition. The front entries can each
// veto the message; after them the first accepting entry that the severity reaches decides. None
// at the end means no verdict, and the caller tries the next sort of condition.
template<class FMatch>
EDiagFilterAction CDiagFilter::x_Check(EDiagSev sev, FMatch match) const
{
    // n counts the front entries already passed and p the entries seen. Each front entry either
    // returns or raises n, so n < rejecting holds exactly while p is within the front part.
    size_t n = 0, p = 0;
    const size_t total = m_Matchers.size(), rejecting = m_NotMatchersNum;
    for (const auto& matcher : m_Matchers) {
        ++p;
        bool below = CompareDiagPostLevel(sev, matcher->GetSeverity()) < 0;
        switch (match(*matcher)) {
        case eFilter_Accept:
            // Accept from a front entry is no final verdict: it lets the message go on to the next
            // entry, unless its severity is below the entry's level, which rejects it.
            if (n < rejecting) {
                if (below) {
                    return eFilter_Reject;
                }
                // With rejecting entries only, nothing further could accept the message, so having
                // passed them all is enough.
                if (p == total) {
                    return eFilter_Accept;
                }
                ++n;
            } else if ( !below ) {
                return eFilter_Accept;
            }
            break;
        case eFilter_None:
            if (n < rejecting) {
                ++n;
            }
            break;
        case eFilter_Reject:
            // Behind the front part a mismatch is final only at the last entry. With one rejecting
            // and two accepting entries, Reject at p = 2 goes on to the third, and Reject at p = 3
            // ends the check.
            if (n < rejecting  ||  p == total) {
                return eFilter_Reject;
            }
            break;
        }
    }
    return eFilter_None;
}

EDiagFilterAction CDiagFilter::x_CheckErrCode(int code, int subcode,
                                              EDiagSev sev) const
{
    return x_Check(sev, [&](const CDiagMatcher& m) {
        return m.MatchErrCode(code, subcode);
    });
}

EDiagFilterAction CDiagFilter::x_CheckFile(const char* file, EDiagSev sev) const
{
    return x_Check(sev, [&](const CDiagMatcher& m) { return m.MatchFile(file); });
}

EDiagFilterAction CDiagFilter::x_CheckLocation(const char* module,
                                               const char* nclass,
                                               const char* function,
                                               EDiagSev sev) const
{
    return x_Check(sev, [&](const CDiagMatcher& m) {
        return m.Match(module, nclass, function);
    });
}

EDiagFilterAction CDiagFilter::Check(EDiagSev sev, int code, int subcode,
                                     const char* file, const char* module,
                                     const char* nclass,
                                     const char* function) const
{
    if (m_Matchers.empty()) {
        return eFilter_Accept;
    }
    EDiagFilterAction action =
        x_CheckMessage(sev, code, subcode, file, module, nclass, function);
    // A filter that is not empty has to accept a message expressly; no verdict counts as a
    // rejection.
    return action == eFilter_None ? eFilter_Reject : action;
}

EDiagFilterAction CDiagFilter::x_CheckMessage(EDiagSev sev, int code,
                                              int subcode, const char* file,
                                              const char* module,
                                              const char* nclass,
                                              const char* function) const
{
    // The order matters, since a verdict on the error code keeps the file and the location from
    // being looked at.
    EDiagFilterAction action = x_CheckErrCode(code, subcode, sev);
    if (action == eFilter_None) {
        action = x_CheckFile(file, sev);
    }
    if (action == eFilter_None) {
        action = x_CheckLocation(module, nclass, function, sev);
    }
    return action;
}

// When the message itself gets no verdict, the exception attached to it is tried, then each of its
// predecessors. One accepted link is enough to let the message through.
EDiagFilterAction CDiagFilter::Check(const CVornDiag& msg,
                                     const CException* ex) const
{
    if (m_Matchers.empty()) {
        return eFilter_Accept;
    }
    EDiagSev sev = msg.GetSeverity();
    EDiagFilterAction action =
        x_CheckMessage(sev, msg.GetErrorCode(), msg.GetErrorSubCode(), msg.GetFile(),
              msg.GetModule(), msg.GetClass().c_str(), msg.GetFunction().c_str());
    if (action != eFilter_None) {
        return action;
    }
    if ( !ex ) {
        return eFilter_Reject;
    }
    // The exceptions are tested by file and location only, so a filter made of error-code matchers
    // has nothing to say about them.
    bool all_errcode = true;
    for (const auto& m : m_Matchers) {
        if ( !m->IsErrCodeMatcher() ) {
            all_errcode = false;
            break;
        }
    }
    if (all_errcode) {
        return eFilter_Reject;
    }
    for (const CException* e = ex;  e;  e = e->GetPredecessor()) {
        action = x_CheckFile(e->GetFile().c_str(), sev);
        if (action == eFilter_None) {
            action = x_CheckLocation(e->GetModule().c_str(),
                                     e->GetClass().c_str(),
                                     e->GetFunction().c_str(), sev);
        }
        if (action == eFilter_Accept) {
            return eFilter_Accept;
        }
    }
    // No link was accepted, so the result is that of the last one in the chain, with no verdict
    // again read as a rejection.
    return action == eFilter_None ? eFilter_Reject : action;
}

void CDiagFilter::Print(std::ostream& out) const
{
    int i = 0;
    for (const auto& m : m_Matchers) {
        out << "\tFilter " << i++ << " - ";
        m->Print(out);
        out << '\n';
    }
}

/////////////////////////////////////////////////////////////////////////////
// Tokens

int CDiagLexParser::x_Get(std::istream& in)
{
    int c = in.get();
    if (c != EOF) {
        ++m_Pos;
    }
    return c;
}

// Takes back one character that x_Get returned. It must not follow EOF, for which m_Pos was not
// advanced.
void CDiagLexParser::x_Unget(std::istream& in)
{
    in.unget();
    --m_Pos;
}

static bool s_IsIdChar(int c)
{
    return isalnum(c)  ||  c == '_';
}

CDiagLexParser::ESymbol CDiagLexParser::Parse(std::istream& in)
{
    for (;;) {
        int c = x_Get(in);
        if (c == EOF) {
            return eEnd;
        }
        // Clears the text of the previous token, so GetId() has to be read before the next call.
        m_Str.clear();
        switch (c) {
        case '!':
            return eExpl;
        case '/':
        case '\\':
            m_Str += (char)c;
            // A path runs up to white space, so it may hold characters that are tokens elsewhere.
            // The white space that ends it is consumed.
            for (c = x_Get(in);  c != EOF  &&  !isspace(c);  c = x_Get(in)) {
                m_Str += (char)c;
            }
            return ePath;
        case '?':
            // Passed on as an identifier; x_CreateMatcher later turns this text into the matcher
            // for empty names.
            m_Str = "?";
            return eId;
        case ':':
            // White space is allowed between the two colons.
            for (c = x_Get(in);  c != EOF  &&  isspace(c);  c = x_Get(in)) {
            }
            if (c == EOF) {
                throw TErrorInfo("unexpected end of input, ':' expected", m_Pos);
            }
            if (c != ':') {
                throw TErrorInfo("wrong symbol, expected :", m_Pos);
            }
            return eDoubleColon;
        case '(':
            for (c = x_Get(in);  c != EOF  &&  isspace(c);  c = x_Get(in)) {
            }
            if (c == EOF) {
                throw TErrorInfo("unexpected end of input, ')' expected", m_Pos);
            }
            if (c == ')') {
                return ePars;
            }
            // A digit, sign or dot after the parenthesis makes this an error code; a closing one
            // makes it the mark of a function name.
            if (isdigit(c)  ||  c == '+'  ||  c == '-'  ||  c == '.') {
                m_Str += (char)c;
                for (c = x_Get(in);  c != ')';  c = x_Get(in)) {
                    if (c == EOF) {
                        return eEnd;
                    }
                    // Other characters are skipped, so "(101. 2)" gives the text "101.2".
                    if (isdigit(c)  ||  c == '+'  ||  c == ','  ||  c == '-'
                        ||  c == '.') {
                        m_Str += (char)c;
                    }
                }
                return eErrCode;
            }
            throw TErrorInfo("wrong symbol, expected )", m_Pos);
        case '[':
            for (c = x_Get(in);  c != ']';  c = x_Get(in)) {
                if (c == EOF) {
                    throw TErrorInfo("unexpected end of input, ']' expected",
                                     m_Pos);
                }
                if ( !isspace(c) ) {
                    m_Str += (char)c;
                }
            }
            return eBrackets;
        default:
            break;
        }
        if (isalpha(c)  ||  c == '_') {
            m_Str += (char)c;
            for (c = x_Get(in);  c != EOF  &&  s_IsIdChar(c);  c = x_Get(in)) {
                m_Str += (char)c;
            }
            if (c != EOF) {
                // The character after a name begins the next token, such as the colon in
                // "Foo::Bar", and has to be read again.
                x_Unget(in);
            }
            return eId;
        }
        if (isspace(c)) {
            for (c = x_Get(in);  c != EOF  &&  isspace(c);  c = x_Get(in)) {
            }
            if (c == EOF) {
                return eEnd;       // white space at the end is ignored
            }
            // White space before a parenthesis or bracket does not end the expression: "Foo ()"
            // gives the same tokens as "Foo()".
            if (c == '('  ||  c == '[') {
                x_Unget(in);
                continue;
            }
            // An exclamation mark before a parenthesis is handled like the parenthesis itself,
            // with no eDone in between. peek() looks one character further without moving m_Pos.
            if (c == '!') {
                int next = in.peek();
                x_Unget(in);
                if (next == '(') {
                    continue;
                }
                return eDone;
            }
            x_Unget(in);
            // White space before anything else separates two expressions, so "Foo Bar" yields an
            // identifier, eDone and an identifier.
            return eDone;
        }
        throw TErrorInfo("wrong symbol", m_Pos);
    }
}

/////////////////////////////////////////////////////////////////////////////
// Syntax

CDiagSyntaxParser::CDiagSyntaxParser(void)
    : m_FileMatcher(0), m_ErrCodeMatcher(0), m_Negative(false), m_Pos(0),
      m_DiagSev(eDiag_Info)
{
}

CDiagSyntaxParser::~CDiagSyntaxParser(void)
{
    // When Parse throws, matchers not yet passed to a filter are still held here as raw pointers
    // and are freed now.
    x_Clear();
}

void CDiagSyntaxParser::x_Clear(void)
{
    for (CDiagStrMatcher* m : m_Matchers) {
        delete m;
    }
    m_Matchers.clear();
    delete m_FileMatcher;
    m_FileMatcher = 0;
    delete m_ErrCodeMatcher;
    m_ErrCodeMatcher = 0;
}

CDiagStrMatcher* CDiagSyntaxParser::x_CreateMatcher(const string& str)
{
    if (str == "?") {
        return new CDiagStrEmptyMatcher;
    }
    return new CDiagStrStringMatcher(str);
}

EDiagSev CDiagSyntaxParser::x_GetDiagSeverity(const string& sev_str)
{
    // The index is cast to EDiagSev, so the names must stay in the order of its values. Case is
    // ignored in the comparison.
    static const char* const kNames[] = {
        "Info", "Warning", "Error", "Critical", "Fatal", "Trace"
    };
    for (int i = 0;  i <= (int)eDiag_Trace;  ++i) {
        if (strcasecmp(sev_str.c_str(), kNames[i]) == 0) {
            if (i == (int)eDiag_Trace) {
                throw TErrorInfo("unexpected 'Trace' severity", m_Pos);
            }
            return (EDiagSev)i;
        }
    }
    throw TErrorInfo("Incorrect severity level", m_Pos);
}

void CDiagSyntaxParser::x_PutIntoFilter(CDiagFilter& to, EInto into)
{
    CDiagStrMatcher* module = 0;
    CDiagStrMatcher* nclass = 0;
    CDiagStrMatcher* function = 0;
    // "Foo" names a module and "Foo()" a function; "Foo::Bar" is module and class, "Foo::Bar()"
    // module and function, and three names fill all. A leading "::" has put a null in first place,
    // which leaves the module open.
    switch (m_Matchers.size()) {
    case 0:
        break;
    case 1:
        (into == eInto_Function ? function : module) = m_Matchers[0];
        break;
    case 2:
        module = m_Matchers[0];
        (into == eInto_Function ? function : nclass) = m_Matchers[1];
        break;
    default:
        module = m_Matchers[0];
        nclass = m_Matchers[1];
        function = m_Matchers[2];
        break;
    }
    // The pointers are dropped without a delete because the new CDiagMatcher takes them over; the
    // file and error-code pointers are set to null below for the same reason.
    m_Matchers.clear();
    CDiagMatcher* matcher =
        new CDiagMatcher(module, nclass, function, m_FileMatcher,
                         m_ErrCodeMatcher,
                         m_Negative ? eFilter_Reject : eFilter_Accept,
                         m_DiagSev);
    m_FileMatcher = 0;
    m_ErrCodeMatcher = 0;
    // A severity in brackets holds for one expression only.
    m_DiagSev = eDiag_Info;
    to.InsertMatcher(matcher, m_Negative);
}

void CDiagSyntaxParser::Parse(std::istream& in, CDiagFilter& to)
{
    // The old content goes before the new text is read, so a failed parse cannot bring the
    // previous filter back.
    to.Clean();
    x_Clear();
    m_Negative = false;
    m_Pos = 0;
    m_DiagSev = eDiag_Info;

    CDiagLexParser lexer;
    CDiagLexParser::ESymbol symbol = lexer.Parse(in);
    for (;;) {
        switch (symbol) {
        case CDiagLexParser::eEnd:
            return;

        case CDiagLexParser::eExpl:
            m_Negative = true;
            m_Pos = lexer.GetPos();
            symbol = lexer.Parse(in);
            // A severity is not accepted after the exclamation mark, so it has to stand in front,
            // as in "[Error]!Foo".
            if (symbol != CDiagLexParser::ePath  &&  symbol != CDiagLexParser::eId
                &&  symbol != CDiagLexParser::eDoubleColon
                &&  symbol != CDiagLexParser::eErrCode) {
                throw TErrorInfo("'::' or 'id' expected", m_Pos);
            }
            continue;

        case CDiagLexParser::ePath:
            m_FileMatcher = new CDiagStrPathMatcher(lexer.GetId());
            m_Pos = lexer.GetPos();
            x_PutIntoFilter(to, eInto_Module);
            break;

        case CDiagLexParser::eErrCode:
            try {
                m_ErrCodeMatcher = new CDiagStrErrCodeMatcher(lexer.GetId());
            }
            catch (const std::invalid_argument&) {
                // A failed constructor leaves m_ErrCodeMatcher null, so there is nothing to free.
                // m_Pos still holds the position of the token before.
                throw TErrorInfo("wrong error code", m_Pos);
            }
            m_Pos = lexer.GetPos();
            x_PutIntoFilter(to, eInto_Module);
            break;

        case CDiagLexParser::eBrackets:
            m_DiagSev = x_GetDiagSeverity(lexer.GetId());
            m_Pos = lexer.GetPos();
            symbol = lexer.Parse(in);
            continue;           // the negation stays as it was

        case CDiagLexParser::eId:
        case CDiagLexParser::eDoubleColon: {
            if (symbol == CDiagLexParser::eId) {
                m_Matchers.push_back(x_CreateMatcher(lexer.GetId()));
                m_Pos = lexer.GetPos();
                symbol = lexer.Parse(in);
            } else {
                // The symbol stays eDoubleColon, so the loop below reads the name after it as the
                // second one.
                m_Matchers.push_back(0);
            }
            while (symbol == CDiagLexParser::eDoubleColon
                   &&  m_Matchers.size() < 3) {
                m_Pos = lexer.GetPos();
                symbol = lexer.Parse(in);
                if (symbol != CDiagLexParser::eId) {
                    throw TErrorInfo("'id' expected", m_Pos);
                }
                m_Matchers.push_back(x_CreateMatcher(lexer.GetId()));
                m_Pos = lexer.GetPos();
                symbol = lexer.Parse(in);
            }
            EInto into = eInto_Module;
            if (symbol == CDiagLexParser::ePars) {
                into = eInto_Function;
                m_Pos = lexer.GetPos();
                symbol = lexer.Parse(in);
            }
            x_PutIntoFilter(to, into);
            if (symbol == CDiagLexParser::eDone) {
                m_Pos = lexer.GetPos();
                symbol = lexer.Parse(in);
            }
            // The negation covers a single expression. The continue skips the read at the end of
            // the loop, because the next symbol has been fetched already.
            m_Negative = false;
            continue;
        }

        default:
            throw TErrorInfo("'!' '::' '[]' or 'id' expected", m_Pos);
        }
        m_Negative = false;
        symbol = lexer.Parse(in);
    }
}

/////////////////////////////////////////////////////////////////////////////
// The two process-wide filters

// Never destroyed: messages are posted at exit, after the statics are gone.
static CDiagFilter& s_TraceFilter(void)
{
    static CDiagFilter* s_Filter = new CDiagFilter;
    return *s_Filter;
}

static CDiagFilter& s_PostFilter(void)
{
    static CDiagFilter* s_Filter = new CDiagFilter;
    return *s_Filter;
}

// Whether either filter holds anything: posting skips the lock otherwise.
static std::atomic<bool> s_FiltersSet(false);

void SetDiagFilter(EDiagFilter what, const char* filter_str)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    // The destructor sets the flag again on each way out, also when Fill throws and leaves a
    // filter empty. Declared after the lock, it runs while the lock is still held.
    struct SUpdate {
        ~SUpdate(void)
        {
            s_FiltersSet.store(!s_TraceFilter().IsEmpty()
                               ||  !s_PostFilter().IsEmpty());
        }
    } update;
    if (what == eDiagFilter_Trace  ||  what == eDiagFilter_All) {
        s_TraceFilter().Fill(filter_str);
    }
    if (what == eDiagFilter_Post  ||  what == eDiagFilter_All) {
        s_PostFilter().Fill(filter_str);
    }
}

string GetDiagFilter(EDiagFilter what)
{
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    std::ostringstream out;
    if (what == eDiagFilter_Trace  ||  what == eDiagFilter_All) {
        s_TraceFilter().Print(out);
    }
    if (what == eDiagFilter_Post  ||  what == eDiagFilter_All) {
        s_PostFilter().Print(out);
    }
    return out.str();
}

string GetDiagFilterText(EDiagFilter what)
{
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    // For eDiagFilter_All this returns the text of the post filter alone.
    return what == eDiagFilter_Trace ? s_TraceFilter().GetText() : s_PostFilter().GetText();
}

bool CVornDiag::CheckFilters(const CException* ex) const
{
    EDiagSev sev = GetSeverity();
    // Fatal messages pass whatever the filters say, and with both filters empty no lock is taken.
    if (sev == eDiag_Fatal  ||  !s_FiltersSet.load(std::memory_order_acquire)) {
        return true;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    const CDiagFilter& filter = sev == eDiag_Trace ? s_TraceFilter() : s_PostFilter();
    return filter.Check(*this, ex) != eFilter_Reject;
}

} // namespace vorn
