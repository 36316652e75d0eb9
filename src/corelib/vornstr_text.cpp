/// @file vornstr_text.cpp
/// Splitting and joining, searching, trimming, replacing, fields, wrapping
/// and justification of text.

#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// Text is read through non-owning views: helpers work out positions or sub-views, and the public
// methods return or copy them, so a returned view lasts no longer than the text or storage behind
// it. Splitting has two paths. A plain delimiter set goes through a bit-set scanner, while
// patterns, escapes and quotes go through a stateful tokenizer that is advanced token by token and
// whose pieces are collected and joined; both must give the same tokens and positions. Searching,
// trimming and replacing share small match and bounds helpers. Wrapping scans about one line of
// text, remembers the best break seen, emits the line and resumes behind the break.
const size_t npos = CTempString::npos;

// Character classes of the POSIX locale, independent of the current one.
inline bool s_IsSpace(char c) noexcept
{
    // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    // Backspace lies just below it and so is not a space, which lets Wrap() treat it separately.
    return c == ' '  ||  (c >= '\t'  &&  c <= '\r');
}

inline bool s_IsWordChar(char c) noexcept
{
    return c == '_'  ||  (c >= '0'  &&  c <= '9')
        ||  (c >= 'a'  &&  c <= 'z')  ||  (c >= 'A'  &&  c <= 'Z');
}

inline bool s_IsUpper(char c) noexcept { return c >= 'A'  &&  c <= 'Z'; }
inline bool s_IsLower(char c) noexcept { return c >= 'a'  &&  c <= 'z'; }

inline bool s_IsPunct(char c) noexcept
{
    // These four ranges are the printable ASCII characters that are neither letters, digits nor
    // the space. The underscore falls in the third one, so it counts both as punctuation here and
    // as a word character in s_IsWordChar().
    return (c >= '!'  &&  c <= '/')  ||  (c >= ':'  &&  c <= '@')
        ||  (c >= '['  &&  c <= '`')  ||  (c >= '{'  &&  c <= '~');
}

// The attribute matters to callers such as s_EndOfTag(), which end in a throw and have no return
// value after it. pos is the offset handed to the exception along with the message.
[[noreturn]] void s_Throw(CStringException::EErrCode code, const char* msg,
                          size_t pos)
{
    throw CStringException(DIAG_COMPILE_INFO, 0, code, msg, pos);
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
//  CStrTokenizeBase

namespace {
// The two bits are kept apart because a quote or a backslash stops the scanner without being a
// delimiter; if they were one bit, merging delimiters would also swallow a quote that opens the
// next token.
enum {
    kClassDelim = 0x1,  // a byte of the delimiter set itself
    kClassStop  = 0x2   // a byte the scanner stops at
};
// With one of these flags a token may lose characters from its middle, so it is no longer one
// contiguous stretch of the source. That is why the view-returning splits demand storage for them.
const int kEscapeOrQuote = NStr::fSplit_Escape | NStr::fSplit_SingleQuote
                         | NStr::fSplit_DoubleQuote;
}


CStrTokenizeBase::CStrTokenizeBase(const CTempString& str,
                                   const CTempString& delim, TFlags flags,
                                   CTempString_Storage* storage)
    : m_Str(str), m_Delim(delim), m_Pos(0), m_Flags(flags),
      m_Storage(storage)
{
    // SetDelim() reads m_Flags and derives the stop set and the class table, so it has to run
    // after the members are initialized.
    SetDelim(delim);
}


// Can be called between two Advance() calls to change how the rest is cut, as s_SplitInTwo() does;
// the position is left alone. The text of delim is viewed through m_Delim, so it must outlive its
// use here.
void CStrTokenizeBase::SetDelim(const CTempString& delim)
{
    m_Delim = delim;
    if ((m_Flags & NStr::fSplit_Pattern)  &&  !delim.empty()) {
        // A pattern is searched for by its first byte; Advance() compares the remaining bytes once
        // it stops there. For "::" the scanner stops at ':' and then checks the second one.
        m_InternalDelim.assign(delim.data(), 1);
    } else {
        m_InternalDelim.assign(delim.data(), delim.size());
    }
    if (m_Flags & kEscapeOrQuote) {
        x_ExtendInternalDelim();
    }
    // One stop byte is found by memchr and one delimiter compared as is;
    // only bigger sets need the table.
    if (m_InternalDelim.size() > 1) {
        x_BuildClasses();
    }
}


void CStrTokenizeBase::x_ExtendInternalDelim(void)
{
    const size_t n = m_InternalDelim.size();
    // At most one byte is added for each of the three flags, hence n + 3. The enlarged set has to
    // live in member storage because m_InternalDelim views it.
    char* buf = m_DelimStorage.Allocate(n + 3);
    std::memcpy(buf, m_InternalDelim.data(), n);
    size_t len = n;
    if (m_Flags & NStr::fSplit_Escape) {
        buf[len++] = '\\';
    }
    if (m_Flags & NStr::fSplit_SingleQuote) {
        buf[len++] = '\'';
    }
    if (m_Flags & NStr::fSplit_DoubleQuote) {
        buf[len++] = '"';
    }
    m_InternalDelim.assign(buf, len, CTempStringEx::eZeroNotKnown);
}


void CStrTokenizeBase::x_BuildClasses(void)
{
    std::memset(m_Class, 0, sizeof(m_Class));
    // In pattern mode no byte is a delimiter by itself, so kClassDelim stays unset and
    // x_SkipDelims() compares the whole pattern instead. Otherwise a delimiter byte ends up with
    // both bits.
    if ( !(m_Flags & NStr::fSplit_Pattern) ) {
        for (char c : m_Delim) {
            m_Class[static_cast<unsigned char>(c)] |= kClassDelim;
        }
    }
    for (char c : m_InternalDelim) {
        m_Class[static_cast<unsigned char>(c)] |= kClassStop;
    }
}


// Moves m_Pos past a run of delimiters, either because merging is on or because force asks for it
// at the start of the text. In set mode a run that reaches the end leaves npos, while in pattern
// mode m_Pos may stop at the text length.
void CStrTokenizeBase::x_SkipDelims(bool force)
{
    if ( !force  &&  !(m_Flags & NStr::fSplit_Merge) ) {
        return;
    }
    if (m_Flags & NStr::fSplit_Pattern) {
        const size_t plen = m_Delim.size();
        if (m_Pos == npos  ||  plen == 0) {
            return;
        }
        // Whole patterns are stepped over. With "--" and the rest "---a", one pattern is skipped
        // and m_Pos stays on the third dash, which then belongs to the next token.
        while (m_Pos + plen <= m_Str.size()
               &&  std::memcmp(m_Str.data() + m_Pos, m_Delim.data(), plen) == 0) {
            m_Pos += plen;
        }
        return;
    }
    if (m_Pos >= m_Str.size()  ||  m_Delim.empty()) {
        m_Pos = npos;
        return;
    }
    const char* s = m_Str.data();
    if (m_Delim.size() == 1) {
        const char delim = m_Delim[0];
        for (size_t i = m_Pos;  i < m_Str.size();  ++i) {
            if (s[i] != delim) {
                m_Pos = i;
                return;
            }
        }
        m_Pos = npos;
        return;
    }
    // The table is valid here: without a pattern the stop set holds at least the delimiters, so
    // more than one delimiter means SetDelim() has built it.
    for (size_t i = m_Pos;  i < m_Str.size();  ++i) {
        if ( !(m_Class[static_cast<unsigned char>(s[i])] & kClassDelim) ) {
            m_Pos = i;
            return;
        }
    }
    m_Pos = npos;
}


// Reads one token from m_Pos, adding its pieces to part_collector and leaving m_Pos at the start
// of the next token or at npos. An escape or quote cuts the token into several pieces, so the
// caller must join them and clear the collector before the next call. delim_pos receives the
// delimiter that ended the token, or npos if the text ended it.
bool CStrTokenizeBase::Advance(CTempStringList* part_collector,
                               size_t* delim_pos)
{
    if (m_Pos == 0  &&  (m_Flags & NStr::fSplit_SkipLeading)) {
        x_SkipDelims(true);
    }
    if (delim_pos) {
        *delim_pos = npos;
    }
    const size_t len = m_Str.size();
    // After a final delimiter that was not merged, m_Pos equals the length. For "a," the second
    // call lands here: the token is empty, the result is false and delim_pos stays npos, which
    // tells s_Split() that this empty token has already been delivered.
    if (m_Pos >= len) {
        m_Pos = npos;
        x_SkipDelims(false);
        return false;
    }

    const char*  s         = m_Str.data();
    const size_t nstop     = m_InternalDelim.size();
    const char   stop1     = nstop ? m_InternalDelim[0] : '\0';
    const bool   escape    = (m_Flags & NStr::fSplit_Escape) != 0;
    const bool   quotes    = (m_Flags & (NStr::fSplit_SingleQuote
                                         | NStr::fSplit_DoubleQuote)) != 0;
    const bool   pattern   = (m_Flags & NStr::fSplit_Pattern) != 0;
    size_t part_start  = m_Pos;
    size_t search      = m_Pos;
    char   active      = '\0';
    size_t quote_pos   = 0;
    bool   has_text    = false;

    for (;;) {
        // Next byte of the stop set at or after search.
        size_t d = npos;
        if (nstop == 1) {
            if (search < len) {
                const void* p = std::memchr(s + search, stop1, len - search);
                if (p) {
                    d = static_cast<const char*>(p) - s;
                }
            }
        } else if (nstop > 1) {
            for (size_t i = search;  i < len;  ++i) {
                if (m_Class[static_cast<unsigned char>(s[i])] & kClassStop) {
                    d = i;
                    break;
                }
            }
        }

        if (d == npos) {
            // Reaching the end inside a quoted section is an error, reported at the opening quote
            // rather than at the end of the text.
            if (active) {
                const char msg[] = { 'U','n','b','a','l','a','n','c','e','d',
                                     ' ', active, '\0' };
                s_Throw(CStringException::eFormat, msg, quote_pos);
            }
            if (part_collector) {
                part_collector->Add(m_Str.substr(part_start));
            }
            m_Pos = npos;
            return true;
        }

        const char c = s[d];
        size_t next;
        // Escapes are tested before quotes, so a backslash also works inside a quoted section. The
        // two-byte test rejects a backslash that is the last character, since nothing follows for
        // it to protect.
        if (escape  &&  c == '\\') {
            if (d + 2 > len) {
                s_Throw(CStringException::eFormat, "Unescaped trailing \\", d);
            }
            next = d + 2;
        } else if (quotes  &&  active) {
            if (c != active) {
                // Inside quotes, delimiters and the other kind of quote are ordinary text: the
                // search moves on but the current piece keeps growing.
                search = d + 1;
                continue;
            }
            // In 'it''s' the second and third quotes are adjacent. The search resumes behind both
            // while the next piece starts at the later one, so the token becomes it's and the
            // quoted section stays open.
            if (d + 1 < len  &&  s[d + 1] == active) {
                next = d + 2;       // doubled quote stands for itself
            } else {
                active = '\0';
                next = d + 1;
            }
        } else if (quotes
                   &&  ((c == '\''  &&  (m_Flags & NStr::fSplit_SingleQuote))
                        ||  (c == '"'  &&  (m_Flags & NStr::fSplit_DoubleQuote)))) {
            active = c;
            quote_pos = d;
            next = d + 1;
        } else {
            size_t token_start;
            if (pattern) {
                const size_t plen = m_Delim.size();
                if (plen == 0  ||  d + plen > len
                    ||  std::memcmp(s + d + 1, m_Delim.data() + 1,
                                    plen - 1) != 0) {
                    // A lone first byte of the pattern is plain text. The search advances by one
                    // byte, not by the pattern length, so that a real match overlapping the failed
                    // one is still found: "--x" in "---x" fails at 0 and matches at 1.
                    search = d + 1;
                    continue;
                }
                token_start = d + plen;
            } else {
                token_start = d + 1;
            }
            if (delim_pos) {
                *delim_pos = d;
            }
            if (d > part_start) {
                if (part_collector) {
                    part_collector->Add(CTempString(s + part_start,
                                                    d - part_start));
                }
                has_text = true;
            }
            // The position must be set before merging, because x_SkipDelims() starts from it. For
            // "a,,b" it becomes 2; with merging it moves on to 3, otherwise the next call returns
            // the empty token between the commas.
            m_Pos = token_start;
            x_SkipDelims(false);
            return has_text;
        }

        // An escape or a quote: the piece before it ends here and the
        // character itself is dropped.
        if (d > part_start) {
            if (part_collector) {
                part_collector->Add(CTempString(s + part_start, d - part_start));
            }
            has_text = true;
        }
        // The next piece starts right behind the dropped character, while the search may start one
        // further. For "a\,b" the piece "a" is collected, the next begins at the comma and the
        // search at 'b', so the comma becomes text.
        part_start = d + 1;
        search = next;
    }
}


/////////////////////////////////////////////////////////////////////////////
//  Split and join

namespace {

// A delimiter set without the tokenizer: one byte by memchr, more by a
// bit set that costs 32 bytes to build.
class CSplitDelims
{
public:
    // Reads delim[0] right away, so delim must not be empty; both users check that first.
    explicit CSplitDelims(const CTempString delim) noexcept
        : m_Single(delim.size() == 1), m_Char(delim[0]), m_Bits{0, 0, 0, 0}
    {
        for (char c : delim) {
            const unsigned char u = static_cast<unsigned char>(c);
            // The top two bits of the byte pick one of four 64-bit words and the low six the bit
            // in it: ',' is 44, so bit 44 of word 0, and '|' is 124, so bit 60 of word 1. The
            // unsigned cast keeps bytes above 127 from giving a negative index.
            m_Bits[u >> 6] |= Uint8(1) << (u & 63);
        }
    }
    bool Has(char c) const noexcept
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return (m_Bits[u >> 6] >> (u & 63)) & 1;
    }
    // The first delimiter at or after pos, or npos.
    size_t Find(const char* s, size_t pos, size_t len) const noexcept
    {
        if (m_Single) {
            // Needs pos <= len, since len - pos would wrap otherwise; the callers here pass a pos
            // inside the text.
            const void* p = std::memchr(s + pos, m_Char, len - pos);
            return p ? static_cast<const char*>(p) - s : npos;
        }
        for ( ;  pos < len;  ++pos) {
            if (Has(s[pos])) {
                return pos;
            }
        }
        return npos;
    }
    // The first non-delimiter at or after pos, or npos.
    size_t Skip(const char* s, size_t pos, size_t len) const noexcept
    {
        for ( ;  pos < len;  ++pos) {
            if ( !Has(s[pos]) ) {
                return pos;
            }
        }
        return npos;
    }
private:
    bool  m_Single;
    char  m_Char;
    Uint8 m_Bits[4];
};

// The split of a plain delimiter set (no pattern, escapes or quotes),
// token for token what the tokenizer gives, views written straight into
// the result.  str and delim are not empty.
template <class TContainer>
TContainer& s_SplitPlain(const CTempString str, const CTempString delim,
                         TContainer& arr, NStr::TSplitFlags flags,
                         std::vector<size_t>* token_pos)
{
    // Appends to arr without clearing it. prev_pos is the position recorded for the token being
    // read, and delim_pos is the delimiter that ended the last one. Any change in behavior has to
    // be made in the tokenizer path of s_Split() as well.
    const CSplitDelims delims(delim);
    const char*  s          = str.data();
    const size_t len        = str.size();
    const bool   merge      = (flags & NStr::fSplit_Merge) != 0;
    const bool   drop_empty = (flags & NStr::fSplit_DropEmpty) != 0;
    size_t pos       = 0;
    size_t prev_pos  = 0;
    size_t delim_pos = npos;
    if (flags & NStr::fSplit_SkipLeading) {
        // Nothing but delimiters still gives the one (empty) token.
        pos = delims.Skip(s, 0, len);
        if (pos == npos) {
            pos = len;
        }
    }
    while (pos != npos) {
        delim_pos = npos;
        size_t tok_len = 0;
        const size_t tok_start = pos;
        // A delimiter at the very end leaves pos at len: "a," gives "a", then an empty token here.
        // delim_pos was reset to npos at the top of the pass, so the step after the loop does not
        // add a second one.
        if (pos >= len) {
            pos = npos;
        } else {
            const size_t d = delims.Find(s, pos, len);
            if (d == npos) {
                tok_len = len - pos;
                pos = npos;
            } else {
                delim_pos = d;
                tok_len = d - pos;
                pos = d + 1;
                if (merge) {
                    // For "a,," this returns npos and ends the loop with delim_pos still at 1.
                    // That combination is what makes the code after the loop add the final empty
                    // token, at position 2.
                    pos = delims.Skip(s, pos, len);
                }
            }
        }
        if (tok_len) {
            arr.emplace_back(s + tok_start, tok_len);
        } else if ( !drop_empty ) {
            arr.emplace_back();
        } else {
            // A dropped token must still move prev_pos on, or the next kept token would be
            // recorded at the start of the dropped one.
            prev_pos = pos;
            continue;
        }
        if (token_pos) {
            token_pos->push_back(prev_pos);
        }
        prev_pos = pos;
    }
    // Merged delimiters ran up to the end: the empty token after them.
    if (delim_pos != npos  &&  !drop_empty) {
        arr.emplace_back();
        if (token_pos) {
            token_pos->push_back(delim_pos + 1);
        }
    }
    return arr;
}

// One split, the same for every kind of container.
template <class TContainer>
TContainer& s_Split(const CTempString str, const CTempString delim,
                    TContainer& arr, NStr::TSplitFlags flags,
                    std::vector<size_t>* token_pos,
                    CTempString_Storage* storage)
{
    typedef typename TContainer::value_type TValue;
    // Empty input yields no token at all, not one empty token, and leaves arr as it was.
    if (str.empty()) {
        return arr;
    }
    if (delim.empty()) {
        arr.push_back(TValue(str.data(), str.size()));
        if (token_pos) {
            token_pos->push_back(0);
        }
        return arr;
    }
    if ( !(flags & (kEscapeOrQuote | NStr::fSplit_Pattern)) ) {
        return s_SplitPlain(str, delim, arr, flags, token_pos);
    }
    CStrTokenizeBase tokenizer(str, delim, flags, storage);
    CTempStringList  collector(storage);
    size_t delim_pos = npos;
    size_t prev_pos  = 0;
    const bool drop_empty = (flags & NStr::fSplit_DropEmpty) != 0;
    while ( !tokenizer.AtEnd() ) {
        const bool has_text = tokenizer.Advance(&collector, &delim_pos);
        // has_text is what separates an empty token from a filled one here, so the collector must
        // not be tested instead. It has to be cleared in both cases, or the pieces of this token
        // would run into the next.
        if (has_text  ||  !drop_empty) {
            // The element is created first and joined in place, so the same code serves strings,
            // which receive a copy, and views, for which the collector was given the storage.
            arr.push_back(TValue());
            collector.Join(&arr.back());
            if (token_pos) {
                token_pos->push_back(prev_pos);
            }
        }
        collector.Clear();
        prev_pos = tokenizer.GetPos();
    }
    // Merged delimiters ran up to the end: the empty token after them.
    if (delim_pos != npos  &&  !drop_empty) {
        arr.push_back(TValue());
        if (token_pos) {
            token_pos->push_back(delim_pos + 1);
        }
    }
    return arr;
}

template <class TContainer>
TContainer& s_SplitViews(const char* who, const CTempString str,
                         const CTempString delim, TContainer& arr,
                         NStr::TSplitFlags flags,
                         std::vector<size_t>* token_pos,
                         CTempString_Storage* storage)
{
    // Checked before any text is looked at, so a call without storage fails the same way for an
    // empty string as for one that contains quotes.
    if ((flags & kEscapeOrQuote)  &&  !storage) {
        s_Throw(CStringException::eBadArgs, who, 0);
    }
    return s_Split(str, delim, arr, flags, token_pos, storage);
}

const char kSplitNeedsStorage[] =
    "NStr::Split(): the selected flags require non-NULL storage";
const char kSplitByPatternNeedsStorage[] =
    "NStr::SplitByPattern(): the selected flags require non-NULL storage";

// Runs over the range twice, first to add up the sizes and then to append, so the result is
// allocated once. For "ab" and "c" joined by ", " the total is 3 + 2 = 5. The iterators must
// therefore allow a second pass.
template <class TIter>
string s_Join(TIter from, TIter to, const CTempString delim)
{
    if (from == to) {
        return string();
    }
    size_t total = 0, count = 0;
    for (TIter it = from;  it != to;  ++it, ++count) {
        total += it->size();
    }
    // At least one element was counted because the empty range returned earlier, so count - 1
    // cannot wrap.
    total += delim.size() * (count - 1);
    string result;
    result.reserve(total);
    result.append(from->data(), from->size());
    for (++from;  from != to;  ++from) {
        result.append(delim.data(), delim.size());
        result.append(from->data(), from->size());
    }
    return result;
}

} // namespace


#define VORN_STR_SPLIT_VIEWS(TCont)                                          \
TCont& NStr::Split(const CTempString str, const CTempString delim,          \
                   TCont& arr, TSplitFlags flags,                           \
                   std::vector<size_t>* token_pos,                          \
                   CTempString_Storage* storage)                            \
{                                                                           \
    return s_SplitViews(kSplitNeedsStorage, str, delim, arr, flags,         \
                        token_pos, storage);                                \
}                                                                           \
TCont& NStr::SplitByPattern(const CTempString str, const CTempString delim, \
                            TCont& arr, TSplitFlags flags,                  \
                            std::vector<size_t>* token_pos,                 \
                            CTempString_Storage* storage)                   \
{                                                                           \
    return s_SplitViews(kSplitByPatternNeedsStorage, str, delim, arr,       \
                        flags | fSplit_Pattern, token_pos, storage);        \
}

// String results own their characters, so no storage is passed on and the escape and quote flags
// need no check.
#define VORN_STR_SPLIT_STRINGS(TCont)                                        \
TCont& NStr::Split(const CTempString str, const CTempString delim,          \
                   TCont& arr, TSplitFlags flags,                           \
                   std::vector<size_t>* token_pos)                          \
{                                                                           \
    return s_Split(str, delim, arr, flags, token_pos, nullptr);             \
}                                                                           \
TCont& NStr::SplitByPattern(const CTempString str, const CTempString delim, \
                            TCont& arr, TSplitFlags flags,                  \
                            std::vector<size_t>* token_pos)                 \
{                                                                           \
    return s_Split(str, delim, arr, flags | fSplit_Pattern, token_pos,      \
                   nullptr);                                                \
}

VORN_STR_SPLIT_VIEWS(std::vector<CTempString>)
VORN_STR_SPLIT_VIEWS(std::list<CTempString>)
VORN_STR_SPLIT_VIEWS(std::vector<CTempStringEx>)
VORN_STR_SPLIT_VIEWS(std::list<CTempStringEx>)
VORN_STR_SPLIT_STRINGS(std::vector<string>)
VORN_STR_SPLIT_STRINGS(std::list<string>)

#undef VORN_STR_SPLIT_VIEWS
#undef VORN_STR_SPLIT_STRINGS


namespace {
// Cuts at the first delimiter and leaves later ones in the second part. The result tells whether a
// delimiter was found, which distinguishes "a" from "a," although both give an empty second part.
template <class TStr>
bool s_SplitInTwo(const CTempString str, const CTempString delim,
                  TStr& str1, TStr& str2, NStr::TSplitFlags flags,
                  CTempString_Storage* storage)
{
    if ((flags & kEscapeOrQuote)  &&  !storage) {
        s_Throw(CStringException::eBadArgs,
                "NStr::SplitInTwo(): the selected flags require non-NULL storage",
                0);
    }
    if ( !(flags & (kEscapeOrQuote | NStr::fSplit_Pattern))
        &&  !str.empty()  &&  !delim.empty() ) {
        // A plain delimiter set: the tokenizer's two reads, without it.
        const CSplitDelims delims(delim);
        const char*  s   = str.data();
        const size_t len = str.size();
        size_t pos = 0;
        if (flags & NStr::fSplit_SkipLeading) {
            pos = delims.Skip(s, 0, len);
            if (pos == npos) {
                str1 = TStr();
                str2 = TStr();
                return false;
            }
        }
        const size_t d = delims.Find(s, pos, len);
        if (d == npos) {
            str1 = TStr(s + pos, len - pos);
            str2 = TStr();
            return false;
        }
        str1 = d > pos ? TStr(s + pos, d - pos) : TStr();
        pos = d + 1;
        if (flags & NStr::fSplit_Merge) {
            // With merging "a,,b" gives "a" and "b"; without it the second part is ",b". If the
            // run reaches the end, pos becomes npos and the test below turns that into an empty
            // second part.
            pos = delims.Skip(s, pos, len);
        }
        str2 = pos < len ? TStr(s + pos, len - pos) : TStr();
        return true;
    }
    CStrTokenizeBase tokenizer(str, delim, flags, storage);
    CTempStringList  collector(storage);
    size_t delim_pos = npos;
    tokenizer.Advance(&collector, &delim_pos);
    collector.Join(&str1);
    collector.Clear();
    // The rest, whatever it holds, is the second part.
    tokenizer.SetDelim(CTempString());
    // With an empty delimiter set this reads to the end of the text. Escapes and quotes are still
    // resolved, because SetDelim() puts their bytes back into the stop set. If the first read
    // already reached the end, nothing is collected.
    tokenizer.Advance(&collector, nullptr);
    collector.Join(&str2);
    return delim_pos != npos;
}

inline bool s_Within(const CTempString& text, const string& s) noexcept
{
    // The end position is included because an empty view may legitimately point just past the last
    // character of s.
    return text.data() >= s.data()  &&  text.data() <= s.data() + s.size();
}
}


bool NStr::SplitInTwo(const CTempString str, const CTempString delim,
                      CTempStringEx& str1, CTempStringEx& str2,
                      TSplitFlags flags, CTempString_Storage* storage)
{
    return s_SplitInTwo(str, delim, str1, str2, flags, storage);
}


bool NStr::SplitInTwo(const CTempString str, const CTempString delim,
                      CTempString& str1, CTempString& str2,
                      TSplitFlags flags, CTempString_Storage* storage)
{
    return s_SplitInTwo(str, delim, str1, str2, flags, storage);
}


bool NStr::SplitInTwo(const CTempString str, const CTempString delim,
                      string& str1, string& str2, TSplitFlags flags)
{
    // The parts may view this storage instead of str when escapes or quotes were removed, so it
    // must live until both results have been copied.
    CTempString_Storage storage;
    CTempStringEx part1, part2;
    const bool found = s_SplitInTwo(str, delim, part1, part2, flags, &storage);
    if (s_Within(str, str1)  ||  s_Within(str, str2)) {
        // The text lives in one of the results: assigning one would
        // overwrite what the other still views.
        string tmp1(part1.data(), part1.size());
        string tmp2(part2.data(), part2.size());
        str1.swap(tmp1);
        str2.swap(tmp2);
    } else {
        str1.assign(part1.data(), part1.size());
        str2.assign(part2.data(), part2.size());
    }
    return found;
}


string NStr::Join(const std::list<string>& arr, const CTempString delim)
{ return s_Join(arr.begin(), arr.end(), delim); }
string NStr::Join(const std::vector<string>& arr, const CTempString delim)
{ return s_Join(arr.begin(), arr.end(), delim); }
string NStr::Join(const std::set<string>& arr, const CTempString delim)
{ return s_Join(arr.begin(), arr.end(), delim); }
string NStr::Join(const std::list<CTempString>& arr, const CTempString delim)
{ return s_Join(arr.begin(), arr.end(), delim); }
string NStr::Join(const std::vector<CTempString>& arr, const CTempString delim)
{ return s_Join(arr.begin(), arr.end(), delim); }
string NStr::Join(const std::set<CTempString>& arr, const CTempString delim)
{ return s_Join(arr.begin(), arr.end(), delim); }


/////////////////////////////////////////////////////////////////////////////
//  Searching

namespace {

// The last match of pattern (non-empty, fitting) starting at or before s.
size_t s_RFindCase(const CTempString str, const CTempString pattern, size_t s)
{
    const char*  t    = str.data();
    const char   c0   = pattern[0];
    const size_t rest = pattern.size() - 1;
    // The loop tests i before decrementing it, which lets position 0 be tried without the unsigned
    // counter wrapping. The caller guarantees that s plus the pattern length stays within str, so
    // memcmp does not read past the end.
    for (size_t i = s + 1;  i-- > 0; ) {
        if (t[i] == c0  &&  std::memcmp(t + i + 1, pattern.data() + 1, rest) == 0) {
            return i;
        }
    }
    return npos;
}

// The one or two case forms of the pattern's first character.
struct SFirstChar
{
    // For a letter a and b are its two cases; for other characters they stay equal, which Next()
    // uses to choose memchr over the byte loop.
    explicit SFirstChar(char c) : a(c), b(c)
    {
        if (s_IsUpper(c)) {
            b = static_cast<char>(c - 'A' + 'a');
        } else if (s_IsLower(c)) {
            b = static_cast<char>(c - 'a' + 'A');
        }
    }
    // A hit marks merely a candidate; the callers confirm it by comparing the whole pattern with
    // s_MatchNocase().
    bool Has(char c) const noexcept { return c == a  ||  c == b; }
    // First candidate at or after from, or npos.
    size_t Next(const CTempString str, size_t from) const noexcept
    {
        const size_t len = str.size();
        if (from >= len) {
            return npos;
        }
        if (a == b) {
            const void* p = std::memchr(str.data() + from, a, len - from);
            return p ? static_cast<const char*>(p) - str.data() : npos;
        }
        for (size_t i = from;  i < len;  ++i) {
            if (Has(str[i])) {
                return i;
            }
        }
        return npos;
    }
    // Last candidate at or before from (from < length), or npos.
    size_t Prev(const CTempString str, size_t from) const noexcept
    {
        for (size_t i = from + 1;  i-- > 0; ) {
            if (Has(str[i])) {
                return i;
            }
        }
        return npos;
    }
    char a, b;
};

inline bool s_MatchNocase(const CTempString str, size_t pos,
                          const CTempString pattern)
{
    return NStr::CompareNocase(str, pos, pattern.size(), pattern) == 0;
}

} // namespace


// occurrence counts from 0 in the direction of the search, and matches do not overlap. In "aaaaa"
// the pattern "aa" is found at 0 and then 2 going forward, but at 3 and then 1 going backward.
NStr::size_type NStr::Find(const CTempString str, const CTempString pattern,
                           ECase use_case, EDirection direction,
                           size_type occurrence)
{
    const size_t L = str.size();
    const size_t P = pattern.size();
    if (L < P) {
        return npos;
    }
    size_t count = 0;
    if (use_case == eCaseExact) {
        if (direction == eSearchForward) {
            // An empty pattern matches at the start going forward and at the end going backward,
            // whatever occurrence says; the case-insensitive search below reports no match for it.
            if (P == 0) {
                return 0;
            }
            size_t s = 0;
            for (;;) {
                if (s + P > L) {
                    return npos;
                }
                const size_t p = str.find(pattern, s);
                if (p == npos) {
                    return npos;
                }
                if (++count > occurrence) {
                    return p;
                }
                // Resuming behind the whole match is what keeps matches from overlapping.
                s = p + P;
            }
        }
        if (P == 0) {
            return L;
        }
        size_t s = L - P;
        for (;;) {
            const size_t p = s_RFindCase(str, pattern, s);
            if (p == npos) {
                return npos;
            }
            if (++count > occurrence) {
                return p;
            }
            // The preceding match would have to end at or before p. With fewer than P characters
            // in front there is no room for it, and p - P would wrap.
            if (p < P) {
                return npos;
            }
            s = p - P;
        }
    }

    if (P == 0) {
        return npos;
    }
    const SFirstChar first(pattern[0]);
    if (direction == eSearchForward) {
        size_t s = 0;
        for (;;) {
            const size_t c = first.Next(str, s);
            // Candidates come in ascending order, so once one is too close to the end, the later
            // ones are as well.
            if (c == npos  ||  c + P > L) {
                return npos;
            }
            if ( !s_MatchNocase(str, c, pattern) ) {
                // After a failed candidate the scan moves by one character, not by the pattern
                // length, because a match may begin inside the part just compared.
                s = c + 1;
                continue;
            }
            if (++count > occurrence) {
                return c;
            }
            s = c + P;
        }
    }
    size_t s = L - P;
    for (;;) {
        const size_t c = first.Prev(str, s);
        if (c == npos) {
            return npos;
        }
        if ( !s_MatchNocase(str, c, pattern) ) {
            if (c == 0) {
                return npos;
            }
            s = c - 1;
            continue;
        }
        if (++count > occurrence) {
            return c;
        }
        if (c < P) {
            return npos;
        }
        s = c - P;
    }
}


NStr::size_type NStr::FindCase(const CTempString str, const CTempString pattern,
                               size_type start)
{
    const size_t r = Find(str.substr(start), pattern, eCaseExact,
                          eSearchForward, 0);
    // The search ran on the tail, so its result is shifted back; npos has to be passed through
    // first, or adding start would turn it into a valid-looking position.
    return r == npos ? npos : r + start;
}


NStr::size_type NStr::FindNoCase(const CTempString str,
                                 const CTempString pattern)
{
    return Find(str, pattern, eCaseIgnore, eSearchForward, 0);
}


// end limits different things in the two directions: a first match must finish by end, while a
// last match must start no later than end and no earlier than start.
NStr::size_type NStr::FindNoCase(const CTempString str,
                                 const CTempString pattern,
                                 size_type start, size_type end,
                                 EOccurrence where)
{
    const size_t L = str.size();
    const size_t P = pattern.size();
    if (P == 0  ||  L == 0) {
        return npos;
    }
    const SFirstChar first(pattern[0]);
    if (where == eOccurrenceFirst) {
        if (start >= L) {
            return npos;
        }
        for (size_t c = first.Next(str, start);  c != npos;
             c = first.Next(str, c + 1)) {
            if (c + P > end  ||  c + P > L) {
                return npos;
            }
            if (s_MatchNocase(str, c, pattern)) {
                return c;
            }
        }
        return npos;
    }
    // Prev() needs a starting index inside the text. L is not zero here, so L - 1 is valid, and an
    // end of npos simply means the last character.
    size_t from = std::min(end, L - 1);
    for (;;) {
        const size_t c = first.Prev(str, from);
        if (c == npos  ||  c < start) {
            return npos;
        }
        if (s_MatchNocase(str, c, pattern)) {
            return c;
        }
        if (c == 0) {
            return npos;
        }
        from = c - 1;
    }
}


namespace {
// Returns a pointer to the element itself, not a copy, so it is good only while that element stays
// in the container; nullptr means no element is equal to val.
template <class TContainer>
const string* s_FindInContainer(const TContainer& cont, const CTempString val,
                                NStr::ECase use_case)
{
    for (const string& s : cont) {
        if (use_case == NStr::eCaseExact) {
            if (s.size() == val.size()
                &&  std::memcmp(s.data(), val.data(), s.size()) == 0) {
                return &s;
            }
        } else if (NStr::CompareNocase(s, 0, s.size(), val) == 0) {
            return &s;
        }
    }
    return nullptr;
}
}


const string* NStr::Find(const std::list<string>& lst, const CTempString val,
                         ECase use_case)
{
    return s_FindInContainer(lst, val, use_case);
}


const string* NStr::Find(const std::vector<string>& vec, const CTempString val,
                         ECase use_case)
{
    return s_FindInContainer(vec, val, use_case);
}


// Takes the matches of Find() in turn until one has no word character directly before or after it.
// The text edges count as boundaries, so "cat" is found in "a cat" but not in "concat".
NStr::size_type NStr::FindWord(const CTempString str, const CTempString word,
                               ECase use_case, EDirection direction)
{
    const size_t L = str.size();
    const size_t W = word.size();
    size_t p = Find(str, word, use_case, direction, 0);
    while (p != npos) {
        if ((p == 0  ||  !s_IsWordChar(str[p - 1]))
            &&  (p + W == L  ||  !s_IsWordChar(str[p + W]))) {
            return p;
        }
        if (direction == eSearchForward) {
            if (p + W >= L) {
                return npos;    // nothing can start after p
            }
            // The retry starts one character later, not W later. For "a a" in "xa a a" the match
            // at 1 fails because of the 'x', and the valid one at 3 overlaps it; stepping by W
            // would miss it.
            const size_t r = Find(str.substr(p + 1), word, use_case,
                                  eSearchForward, 0);
            p = r == npos ? npos : r + p + 1;
        } else {
            if (p == 0) {
                return npos;
            }
            // Matches starting before p end by p - 1 + W.
            p = Find(str.substr(0, p - 1 + W), word, use_case,
                     eSearchBackward, 0);
        }
    }
    return npos;
}


// Finds the longest tail of s1 that is also a head of s2. The overlap cannot exceed the shorter
// text, so both are first cut to n characters, the last n of s1 and the first n of s2.
NStr::size_type NStr::CommonOverlapSize(const CTempString s1,
                                        const CTempString s2)
{
    if (s1.empty()  ||  s2.empty()) {
        return 0;
    }
    const size_t n = std::min(s1.size(), s2.size());
    const CTempString t1 = s1.substr(s1.size() - n);
    const CTempString t2 = s2.substr(0, n);
    if (t1 == t2) {
        return n;
    }
    size_t best = 0;
    size_t m = 1;
    while (m <= n) {
        // A longer overlap must contain the last m characters of t1 somewhere in t2. If they first
        // occur at q, no overlap shorter than m + q is left to try. For "xxab" and "abyy", "b" is
        // found at 1, so m jumps to 2, "ab" matches, and "xab" is then not found, which gives 2.
        const size_t q = t2.find(t1.substr(n - m));
        if (q == npos) {
            return best;
        }
        m += q;
        // With q at 0 the search has already proved the match, so the second comparison is
        // skipped. When it fails, m has grown by q, so the loop still advances.
        if (q == 0  ||  t1.substr(n - m) == t2.substr(0, m)) {
            best = m;
            ++m;
        }
    }
    return best;
}


/////////////////////////////////////////////////////////////////////////////
//  Trimming

namespace {
// The part of [0, len) that remains; beg == end when nothing does.
void s_TruncateBounds(const char* s, size_t len, NStr::ETrunc where,
                      size_t& beg, size_t& end) noexcept
{
    beg = 0;
    end = len;
    if (where == NStr::eTrunc_Leading
        ||  where == NStr::eTrunc_LeadingAndTrailing) {
        while (beg < len  &&  s_IsSpace(s[beg])) {
            ++beg;
        }
    }
    if (where == NStr::eTrunc_Trailing
        ||  where == NStr::eTrunc_LeadingAndTrailing) {
        // Stopping at beg rather than at 0 keeps the bounds from crossing when the text is all
        // white space; callers rely on beg == end for that case.
        while (end > beg  &&  s_IsSpace(s[end - 1])) {
            --end;
        }
    }
}
}


string NStr::TruncateSpaces(const string& str, ETrunc where)
{
    if (str.empty()) {
        return CVornEmptyString::Get();
    }
    size_t beg, end;
    s_TruncateBounds(str.data(), str.size(), where, beg, end);
    if (beg == 0  &&  end == str.size()) {
        return str;
    }
    return string(str, beg, end - beg);
}


void NStr::TruncateSpacesInPlace(string& str, ETrunc where)
{
    if (str.empty()) {
        return;
    }
    size_t beg, end;
    s_TruncateBounds(str.data(), str.size(), where, beg, end);
    if (beg == end) {
        str.clear();
        return;
    }
    // The tail must go first: erasing the front would shift the text and make end point to the
    // wrong place.
    str.erase(end);
    str.erase(0, beg);
}


// Returns a view into the caller's characters, with no copy, so the result must not outlive them.
// Nothing left gives a default view rather than one pointing into str.
CTempString NStr::TruncateSpaces_Unsafe(const CTempString str, ETrunc where)
{
    if (str.empty()) {
        return CTempString();
    }
    size_t beg, end;
    s_TruncateBounds(str.data(), str.size(), where, beg, end);
    if (beg == 0  &&  end == str.size()) {
        return str;
    }
    if (beg == end) {
        return CTempString();
    }
    return CTempString(str.data() + beg, end - beg);
}


void NStr::TruncateSpacesInPlace(CTempString& str, ETrunc where)
{
    str = TruncateSpaces_Unsafe(str, where);
}


namespace {
inline bool s_AffixEqual(const CTempString str, size_t pos,
                         const CTempString affix, NStr::ECase use_case)
{
    return use_case == NStr::eCaseExact
        ? NStr::CompareCase(str, pos, affix.size(), affix) == 0
        : NStr::CompareNocase(str, pos, affix.size(), affix) == 0;
}

// An empty text or affix counts as no match, so trimming then changes nothing. The size test comes
// before the comparison, and in s_HasSuffix() it also keeps the start offset from wrapping.
inline bool s_HasPrefix(const CTempString str, const CTempString prefix,
                        NStr::ECase use_case)
{
    return !str.empty()  &&  !prefix.empty()  &&  prefix.size() <= str.size()
        &&  s_AffixEqual(str, 0, prefix, use_case);
}

inline bool s_HasSuffix(const CTempString str, const CTempString suffix,
                        NStr::ECase use_case)
{
    return !str.empty()  &&  !suffix.empty()  &&  suffix.size() <= str.size()
        &&  s_AffixEqual(str, str.size() - suffix.size(), suffix, use_case);
}
}


void NStr::TrimPrefixInPlace(string& str, const CTempString prefix,
                             ECase use_case)
{
    if (s_HasPrefix(str, prefix, use_case)) {
        str.erase(0, prefix.size());
    }
}


void NStr::TrimPrefixInPlace(CTempString& str, const CTempString prefix,
                             ECase use_case)
{
    str = TrimPrefix_Unsafe(str, prefix, use_case);
}


// Removes one prefix at most: with prefix "ab" the text "ababc" becomes "abc". The remaining text
// is a view into str.
CTempString NStr::TrimPrefix_Unsafe(const CTempString str,
                                    const CTempString prefix, ECase use_case)
{
    if (s_HasPrefix(str, prefix, use_case)) {
        return CTempString(str.data() + prefix.size(),
                           str.size() - prefix.size());
    }
    return str;
}


void NStr::TrimSuffixInPlace(string& str, const CTempString suffix,
                             ECase use_case)
{
    if (s_HasSuffix(str, suffix, use_case)) {
        str.resize(str.size() - suffix.size());
    }
}


void NStr::TrimSuffixInPlace(CTempString& str, const CTempString suffix,
                             ECase use_case)
{
    str = TrimSuffix_Unsafe(str, suffix, use_case);
}


CTempString NStr::TrimSuffix_Unsafe(const CTempString str,
                                    const CTempString suffix, ECase use_case)
{
    if (s_HasSuffix(str, suffix, use_case)) {
        return CTempString(str.data(), str.size() - suffix.size());
    }
    return str;
}


/////////////////////////////////////////////////////////////////////////////
//  Replacing

namespace {

// Above this source size of 16384 bytes, s_ReplaceBuild() counts the matches before it builds a
// growing result, trading a second search for a single allocation.
const size_t kReplaceSizedThreshold = 0x4000;

// True when the call can only copy: nothing to find from start_pos, or a
// search that equals its replacement.  An empty search has no end without
// a maximum, so it then matches nowhere.
bool s_ReplaceIsCopy(const string& src, const string& search,
                     const string& replace, size_t start_pos,
                     size_t max_replace)
{
    // The order matters: the first test makes sure that the subtraction in the second cannot wrap.
    // Because equal search and replacement count as a copy, the number of replacements reported
    // for them is 0.
    return start_pos > src.size()
        ||  search.size() > src.size() - start_pos
        ||  search == replace
        ||  (search.empty()  &&  max_replace == 0);
}

// Builds the result into dst (a different object than src) in one pass.
size_t s_ReplaceBuild(const string& src, const string& search,
                      const string& replace, string& dst, size_t start_pos,
                      size_t max_replace)
{
    const CTempString text(src);
    const size_t slen = search.size();
    size_t count = 0;
    if (replace.size() > slen  &&  src.size() > kReplaceSizedThreshold) {
        // Size the result once.
        for (size_t pos = start_pos;  ; ) {
            const size_t m = text.find(search, pos);
            if (m == npos) {
                break;
            }
            ++count;
            // count is at least 1 when it gets here, so a max_replace of 0 is never reached and
            // means no limit. The building pass below has to stop by the same rule, or the
            // reserved size would not fit.
            if (count == max_replace) {
                break;
            }
            pos = m + slen;
        }
        dst.clear();
        // This is the exact final length: 20000 bytes with ten matches of length 2 replaced by
        // length 5 need 20000 + 10 * 3 = 20030.
        dst.reserve(src.size() + count * (replace.size() - slen));
        count = 0;
    } else {
        dst.clear();
        dst.reserve(src.size());
    }
    dst.append(src, 0, start_pos);
    size_t pos = start_pos;
    for (;;) {
        const size_t m = text.find(search, pos);
        if (m == npos) {
            break;
        }
        dst.append(src, pos, m - pos);
        dst.append(replace);
        // Continuing behind the match in src means that inserted text is not searched again, so
        // replacing "a" by "aa" ends.
        pos = m + slen;
        if (++count == max_replace) {
            break;
        }
    }
    dst.append(src, pos, npos);
    return count;
}

// Same-length replacement: overwrite the matches of text in place.
size_t s_ReplaceOverwrite(string& text, const string& search,
                          const string& replace, size_t start_pos,
                          size_t max_replace)
{
    // Expects both strings to have the same length and neither of them to be text itself, as
    // overwriting text would change them during the search. The length is not zero: two empty
    // strings are equal and were handled as a copy.
    const size_t slen = search.size();
    size_t count = 0;
    for (size_t pos = start_pos;  ; ) {
        const size_t m = CTempString(text).find(search, pos);
        if (m == npos) {
            break;
        }
        std::memcpy(&text[m], replace.data(), slen);
        pos = m + slen;
        if (++count == max_replace) {
            break;
        }
    }
    return count;
}

} // namespace


string& NStr::Replace(const string& src, const string& search,
                      const string& replace, string& dst,
                      size_type start_pos, size_type max_replace,
                      size_type* num_replace)
{
    if (&src == &dst) {
        s_Throw(CStringException::eBadArgs,
                "NStr::Replace():  source and destination are the same", 0);
    }
    // Cleared before the early return, so the caller gets 0 rather than an old value when nothing
    // is replaced.
    if (num_replace) {
        *num_replace = 0;
    }
    if (s_ReplaceIsCopy(src, search, replace, start_pos, max_replace)) {
        dst = src;
        return dst;
    }
    // The search or the replacement may be dst itself.
    if (&search == &dst  ||  &replace == &dst) {
        // s_ReplaceBuild() clears dst before it reads the arguments, so whichever of them is dst
        // has to be copied beforehand.
        const string s(search), r(replace);
        const size_t n = s_ReplaceBuild(src, s, r, dst, start_pos, max_replace);
        if (num_replace) {
            *num_replace = n;
        }
        return dst;
    }
    size_t n;
    if (search.size() == replace.size()) {
        dst = src;
        n = s_ReplaceOverwrite(dst, search, replace, start_pos, max_replace);
    } else {
        n = s_ReplaceBuild(src, search, replace, dst, start_pos, max_replace);
    }
    if (num_replace) {
        *num_replace = n;
    }
    return dst;
}


string NStr::Replace(const string& src, const string& search,
                     const string& replace, size_type start_pos,
                     size_type max_replace, size_type* num_replace)
{
    string dst;
    Replace(src, search, replace, dst, start_pos, max_replace, num_replace);
    return dst;
}


string& NStr::ReplaceInPlace(string& src, const string& search,
                             const string& replace, size_type start_pos,
                             size_type max_replace, size_type* num_replace)
{
    if (num_replace) {
        *num_replace = 0;
    }
    if (s_ReplaceIsCopy(src, search, replace, start_pos, max_replace)) {
        return src;
    }
    size_t n;
    if (search.size() == replace.size()  &&  &search != &src
        &&  &replace != &src) {
        // Neither argument is src at this point, so writing into src leaves them unchanged.
        n = s_ReplaceOverwrite(src, search, replace, start_pos, max_replace);
    } else {
        // Building aside keeps this linear and leaves the arguments intact
        // while they are read.
        string dst;
        n = s_ReplaceBuild(src, search, replace, dst, start_pos, max_replace);
        src.swap(dst);
    }
    if (num_replace) {
        *num_replace = n;
    }
    return src;
}


/////////////////////////////////////////////////////////////////////////////
//  Fields

namespace {

inline size_t s_FindDelim(const CTempString str, size_t pos,
                          const CTempString delims) noexcept
{
    return delims.size() == 1 ? str.find(delims[0], pos)
                              : str.find_first_of(delims, pos);
}

// Walks over field_no delimiters and returns the text up to the next one. A missing field and an
// empty one both give an empty view. In "a,,b" field 1 is empty without merging and "b" with it.
CTempString s_GetField(const CTempString str, size_t field_no,
                       const CTempString delims, NStr::EMergeDelims merge)
{
    // Without delimiters the text is one field, number 0.
    if (delims.empty()) {
        return field_no == 0 ? str : CTempString();
    }
    const bool do_merge = merge == NStr::eDelims_Merge;
    const size_t len = str.size();
    size_t start = 0;
    for (size_t i = 0;  i < field_no;  ++i) {
        const size_t d = s_FindDelim(str, start, delims);
        if (d == npos) {
            return CTempString();
        }
        if (do_merge) {
            // Searching from the delimiter itself skips the whole run. If nothing follows the run,
            // there is no further field, even though a delimiter was seen.
            start = str.find_first_not_of(delims, d);
            if (start == npos) {
                return CTempString();
            }
        } else {
            start = d + 1;
            if (start >= len) {
                return CTempString();
            }
        }
    }
    const size_t end = s_FindDelim(str, start, delims);
    return str.substr(start, end == npos ? npos : end - start);
}

} // namespace


string NStr::GetField(const CTempString str, size_type field_no,
                      const CTempString delimiters, EMergeDelims merge)
{
    return string(s_GetField(str, field_no, delimiters, merge));
}


string NStr::GetField(const CTempString str, size_type field_no,
                      char delimiter, EMergeDelims merge)
{
    // The view of the local parameter is used only during the call; the field returned views str,
    // so copying or returning it afterwards is fine.
    return string(s_GetField(str, field_no, CTempString(&delimiter, 1), merge));
}


CTempString NStr::GetField_Unsafe(const CTempString str, size_type field_no,
                                  const CTempString delimiters,
                                  EMergeDelims merge)
{
    return s_GetField(str, field_no, delimiters, merge);
}


CTempString NStr::GetField_Unsafe(const CTempString str, size_type field_no,
                                  char delimiter, EMergeDelims merge)
{
    return s_GetField(str, field_no, CTempString(&delimiter, 1), merge);
}


/////////////////////////////////////////////////////////////////////////////
//  Wrapping and justification

void CWrapDestStringList::Append(const string& s)
{
    m_List.push_back(s);
}


void CWrapDestStringList::Append(const CTempString s)
{
    m_List.push_back(string());
    // Filling the new element in place avoids building a temporary string first.
    m_List.back().assign(s.data(), s.size());
}


namespace {

// Position of the '>' that ends the tag starting at p.
size_t s_EndOfTag(const string& str, size_t p)
{
    // Throws instead of returning npos, so callers may add 1 to the result without a check. The
    // errors carry p, the start of the tag, not the place where the scan gave up.
    const size_t len = str.size();
    if (p + 1 >= len) {
        s_Throw(CStringException::eFormat, "Unclosed HTML tag", p);
    }
    const bool maybe_comment = str[p + 1] == '!';
    for (size_t q = p + 1;  q < len;  ++q) {
        const char c = str[q];
        if (c == '>') {
            return q;
        }
        if (c == '"') {
            // A '>' between double quotes does not end the tag, so the scan jumps to the closing
            // quote and the loop increment then moves past it.
            q = str.find('"', q + 1);
            if (q == npos) {
                s_Throw(CStringException::eFormat,
                        "Unclosed string in HTML tag", p);
            }
        } else if (maybe_comment  &&  c == '-'  &&  q + 1 < len
                   &&  str[q + 1] == '-') {
            // A '>' inside a comment is skipped too. In "<!-- a>b -->" the comment opens at 2, its
            // closing dashes are found at 9, and the scan resumes at 11, the real end of the tag.
            q = str.find("--", q + 2);
            if (q == npos) {
                s_Throw(CStringException::eFormat,
                        "Unclosed comment in HTML tag", p);
            }
            ++q;    // resume after the closing "--"
        }
    }
    s_Throw(CStringException::eFormat, "Unclosed HTML tag", p);
}

// Position of the last character of the entity starting at p ('&' alone
// ends at p).
size_t s_EndOfEntity(const string& str, size_t p) noexcept
{
    size_t q = p + 1;
    // s_IsWordChar() accepts the underscore, which must not be part of an entity name, so it is
    // excluded again here. For "&amp;" at 0 the loop stops at 4, on the ';'. Without a ';' the '&'
    // is treated as a single character.
    while (q < str.size()
           &&  (str[q] == '#'  ||  s_IsWordChar(str[q]))  &&  str[q] != '_') {
        ++q;
    }
    return q < str.size()  &&  str[q] == ';' ? q : p;
}

// Columns a markup text takes: tags take none, entities one each.
size_t s_VisibleWidth(const string& str, bool is_html)
{
    if ( !is_html ) {
        return str.size();
    }
    // For "<b>x&amp;y</b>" the tags add nothing, x and y one column each and the entity one, so
    // the width is 3 although the text has 14 characters. An unclosed tag throws from
    // s_EndOfTag().
    size_t width = 0;
    size_t pos = 0;
    for (;;) {
        const size_t p = str.find_first_of("<&", pos);
        if (p == npos) {
            return width + (str.size() - pos);
        }
        width += p - pos;
        if (str[p] == '&') {
            ++width;
            pos = s_EndOfEntity(str, p) + 1;
        } else {
            pos = s_EndOfTag(str, p) + 1;
        }
    }
}

// The values are ranks: Wrap() replaces its best break when the new one ranks at least as high. A
// later break thus beats an earlier one of the same kind, and a space beats later punctuation.
enum EBreak {
    eBreak_None   = -1,
    eBreak_Forced = 0,
    eBreak_Punct  = 1,
    eBreak_Comma  = 2,
    eBreak_Space  = 3,
    eBreak_Line   = 4
};

} // namespace


// Each pass of the outer loop produces one line: it sets up the prefix, scans for the best break,
// settles where the line ends and where the next begins, then copies the text and appends it to
// dest. Empty text yields no line, and a newline at the very end adds no empty one. prefix1 is for
// the first line, prefix for the rest.
void NStr::Wrap(const string& str, size_type width, IWrapDest& dest,
                TWrapFlags flags, const string* prefix, const string* prefix1)
{
    const size_t len = str.size();
    if (len == 0) {
        return;
    }
    if ( !prefix ) {
        prefix = &CVornEmptyString::Get();
    }
    if ( !prefix1 ) {
        prefix1 = prefix;
    }
    const bool is_html = (flags & fWrap_Html) != 0;
    const bool simple  = (flags & fWrap_SimpleBreaks) != 0;
    const char* s = str.data();

    string line;
    line.reserve(std::min(width, len) + std::max(prefix->size(), prefix1->size()));
    const string* pfx = prefix1;
    // latest_link is the link open at the scan position, carried_link the one open at the chosen
    // break. They differ when a tag lies behind the break, and the next line must start from the
    // carried one.
    CTempString latest_link, carried_link;  // opening tags, views into str
    size_t nl_pos = 0;
    size_t pos = 0;

    while (pos < len) {
        line.assign(*pfx);
        const size_t prefix_len = line.size();
        size_t column = s_VisibleWidth(*pfx, is_html);
        // Remembers the width of the prefix, so that backspaces in the text cannot give back
        // columns the prefix takes.
        const size_t column0 = column;
        if (is_html) {
            // The link open where this line starts.
            latest_link = carried_link;
            if ( !carried_link.empty() ) {
                line.append(carried_link.data(), carried_link.size());
            }
        }

        size_t s0 = pos;          // scan start
        bool   rest_fits = false;
        if ( !is_html ) {
            // The newline position is kept across lines and looked up again once passed, so a long
            // paragraph is not searched anew for every line cut from it.
            if (nl_pos <= pos) {
                nl_pos = str.find('\n', pos);
                if (nl_pos == npos) {
                    nl_pos = len;
                }
            }
            // Written as two tests so that the unsigned subtraction cannot wrap. With width 10, a
            // prefix of 2 and 8 characters up to the newline the text just fits; with 9 it does
            // not.
            if (nl_pos - pos <= width  &&  column <= width - (nl_pos - pos)) {
                if (nl_pos == len) {
                    rest_fits = true;
                } else {
                    // All text before the newline fits, so the scan starts on the newline itself
                    // and breaks there at once.
                    s0 = nl_pos;
                }
            }
        }

        size_t best_pos  = 0;
        int    best_kind = eBreak_None;
        bool   has_bs    = false;
        bool   at_end    = rest_fits;
        size_t q         = s0;
        size_t last_unit = npos;  // start of the last unit scanned

        if ( !rest_fits ) {
            auto candidate = [&](size_t r, int kind) {
                // A break at s0 would give an empty line, so it is refused. The link state is
                // saved together with the position, because tags scanned later must not affect
                // this line.
                if (kind >= best_kind  &&  r > s0) {
                    best_pos = r;
                    best_kind = kind;
                    carried_link = latest_link;
                }
            };
            // The first unit is always scanned, so that a prefix as wide
            // as the line still leaves one unit to take.
            while (q < len  &&  (column <= width  ||  q == s0)) {
                // The loop condition allows column to equal width, so the unit just past a full
                // line is still examined. With width 3 and "abc def" the space at 3 is reached and
                // taken as the break, giving "abc" and "def".
                const char c = s[q];
                size_t next = q + 1;
                bool skip_bs = true;
                last_unit = q;
                if (c == '\n') {
                    best_pos = q;
                    best_kind = eBreak_Line;
                    carried_link = latest_link;
                    break;
                }
                if (s_IsSpace(c)) {
                    // In a run of white space the first character is the break candidate, so the
                    // line does not end in the run's other spaces. With simple breaks each one is
                    // a candidate, and the rest of the run is skipped later.
                    if ( !simple  &&  q > 0  &&  s_IsSpace(s[q - 1]) ) {
                        if (next < len  &&  s[next] == '\b') {
                            has_bs = true;
                        }
                        skip_bs = false;
                    } else {
                        candidate(q, eBreak_Space);
                    }
                    ++column;
                } else if (is_html  &&  c == '<') {
                    const size_t e = s_EndOfTag(str, q);
                    // The break lies before the tag, so the link state
                    // it carries is the one before the tag.
                    candidate(q, eBreak_Forced);
                    const size_t tag_len = e - q + 1;
                    // Remembers the whole opening tag, so it can be repeated on the next line; the
                    // column does not change, as tags take no width.
                    if (tag_len >= 7  &&  str.compare(q, 7, "<a href") == 0) {
                        latest_link = CTempString(s + q, tag_len);
                    } else if (tag_len >= 4  &&  str.compare(q, 4, "</a>") == 0) {
                        latest_link.clear();
                    }
                    next = e + 1;
                } else if (is_html  &&  c == '&') {
                    candidate(q, eBreak_Forced);
                    ++column;
                    next = s_EndOfEntity(str, q) + 1;
                } else {
                    // A break behind a character needs that character to fit, hence column < width
                    // before it is counted. When it does not fit, the break can only go before it.
                    const bool inner = next < len  &&  column < width;
                    if (c == ','  &&  inner) {
                        candidate(next, eBreak_Comma);
                    } else if (simple) {
                        if (c == '-'  &&  inner) {
                            candidate(next, eBreak_Punct);
                        } else {
                            candidate(q, eBreak_Forced);
                        }
                    } else if (s_IsPunct(c)) {
                        // Opening brackets and the backquote stay with the text that follows them,
                        // so the line breaks before them; other punctuation stays with the text in
                        // front.
                        if (c == '('  ||  c == '['  ||  c == '{'  ||  c == '<'
                            ||  c == '`') {
                            candidate(q, eBreak_Punct);
                        } else if (inner) {
                            candidate(next, eBreak_Punct);
                        } else {
                            candidate(q, eBreak_Forced);
                        }
                    } else {
                        candidate(q, eBreak_Forced);
                    }
                    ++column;
                }
                if (skip_bs) {
                    while (next < len  &&  s[next] == '\b') {
                        ++next;
                        has_bs = true;
                        // A backspace takes back the column of the character it erases, but not
                        // those of the prefix.
                        if (column > column0) {
                            --column;
                        }
                    }
                }
                q = next;
            }
            if (best_kind != eBreak_Line  &&  q >= len  &&  column <= width) {
                at_end = true;
            }
        }

        size_t line_end;
        size_t next_pos;
        bool   hyphen = false;
        if (at_end) {
            line_end = len;
            next_pos = len;
            carried_link = latest_link;
            // When the rest fitted without a scan, nothing has looked for backspaces yet, so the
            // copying step is told to check for them.
            has_bs = true;
        } else {
            if (best_kind == eBreak_None) {
                // No break point fits: cut before the unit that overflowed,
                // but take at least one unit so that every line advances.
                best_pos = last_unit != npos  &&  last_unit > pos ? last_unit : q;
                best_kind = eBreak_Forced;
                carried_link = latest_link;
            } else if (best_kind == eBreak_Forced  &&  (flags & fWrap_Hyphen)
                       &&  best_pos - 1 > pos
                       &&  !(is_html  &&  (s[best_pos - 1] == '>'
                                           ||  s[best_pos - 1] == ';'))) {
                // The hyphen needs a column, so one character moves to the next line. "abcdef"
                // with width 3 becomes "ab-", "cd-" and "ef". The conditions keep at least one
                // character before the hyphen and avoid splitting off the last character of a tag
                // or an entity.
                --best_pos;
                hyphen = true;
            }
            line_end = best_pos;
            next_pos = best_pos;
            if (simple) {
                // A simple break drops the spaces around it and a newline directly after them, so
                // that the newline does not produce an extra empty line.
                if (best_kind == eBreak_Space) {
                    ++next_pos;
                    while (next_pos < len  &&  s[next_pos] == ' ') {
                        ++next_pos;
                    }
                    if (next_pos < len  &&  s[next_pos] == '\n') {
                        ++next_pos;
                    }
                } else if (best_kind == eBreak_Line) {
                    ++next_pos;
                }
            } else if (best_kind == eBreak_Space  ||  best_kind == eBreak_Line) {
                // Just the one space or newline at the break is dropped; more white space after it
                // starts the next line. Breaks at punctuation or forced ones drop nothing.
                ++next_pos;
            }
        }

        if (has_bs) {
            for (size_t i = pos;  i < line_end;  ++i) {
                if (s[i] != '\b') {
                    line.push_back(s[i]);
                } else if (line.size() > prefix_len) {
                    // A backspace removes the character before it, but the prefix is protected by
                    // its length.
                    line.pop_back();
                }
            }
        } else {
            line.append(s + pos, line_end - pos);
        }
        // The link is closed on this line and reopened from carried_link on the next, so each line
        // is complete by itself.
        if (is_html  &&  !carried_link.empty()) {
            line.append("</a>");
        }
        if (hyphen) {
            line.push_back('-');
        }

        pos = next_pos;
        // Backspaces here would have nothing left to erase on the new line, so they are skipped.
        while (pos < len  &&  s[pos] == '\b') {
            ++pos;
        }
        dest.Append(line);
        pfx = prefix;
    }
}


std::list<string>& NStr::Wrap(const string& str, size_type width,
                              std::list<string>& arr, TWrapFlags flags,
                              const string* prefix, const string* prefix1)
{
    CWrapDestStringList dest(arr);
    Wrap(str, width, dest, flags, prefix, prefix1);
    return arr;
}


// Fills lines with items separated by delim and keeps items whole unless one is too wide for a
// line of its own; such an item goes through Wrap(). An empty list leaves arr unchanged.
std::list<string>& NStr::WrapList(const std::list<string>& l, size_type width,
                                  const string& delim, std::list<string>& arr,
                                  TWrapFlags flags, const string* prefix,
                                  const string* prefix1)
{
    if (l.empty()) {
        return arr;
    }
    if ( !prefix ) {
        prefix = &CVornEmptyString::Get();
    }
    const bool is_html = (flags & fWrap_Html) != 0;
    string line(prefix1 ? *prefix1 : *prefix);
    size_t column = s_VisibleWidth(line, is_html);
    const size_t prefix_width = s_VisibleWidth(*prefix, is_html);
    const size_t delim_width  = s_VisibleWidth(delim, is_html);
    bool at_start = true;

    for (auto it = l.begin();  it != l.end(); ) {
        const size_t item_width = s_VisibleWidth(*it, is_html);
        if (at_start) {
            if (column + item_width > width) {
                // The current line holds just its prefix here, so it can serve as the first prefix
                // of the wrapped item. It must be reset after the call, not before.
                Wrap(*it, width, arr, flags, prefix, &line);
                line = *prefix;
                column = prefix_width;
            } else {
                line += *it;
                column += item_width;
                at_start = false;
            }
            ++it;
        } else if (column + delim_width + item_width > width) {
            // The iterator stays where it is, so the item is tried again on the fresh line. With
            // width 10 and ", " the items "aaaa", "bbbb" and "cc" give "aaaa, bbbb" (4 + 2 + 4 =
            // 10) and "cc"; the delimiter at the break is dropped.
            arr.push_back(line);
            line = *prefix;
            column = prefix_width;
            at_start = true;
        } else {
            line += delim;
            line += *it;
            column += delim_width + item_width;
            ++it;
        }
    }
    arr.push_back(line);
    return arr;
}


// Collects the words for one line, then spreads the spare columns over the gaps. The last line and
// lines ending before a huge word keep single gaps. Newlines count as ordinary white space, so the
// text is treated as one paragraph.
std::list<string>& NStr::Justify(const CTempString str, size_type width,
                                 std::list<string>& par,
                                 const CTempString* pfx,
                                 const CTempString* pfx1)
{
    const CTempString prefix  = pfx  ? *pfx  : CTempString();
    const CTempString prefix1 = pfx1 ? *pfx1 : prefix;
    const CTempString* cur = &prefix1;
    const size_t len = str.size();
    const char*  s   = str.data();
    std::vector<CTempString> words;     // empty element: a sentence end
    size_t pos = 0;

    while (pos < len) {
        words.clear();
        size_t length = cur->size();
        bool stretch = true;
        for (;;) {
            while (pos < len  &&  s_IsSpace(s[pos])) {
                ++pos;
            }
            if (pos >= len) {
                break;
            }
            size_t end = pos;
            while (end < len  &&  !s_IsSpace(s[end])) {
                ++end;
            }
            const size_t w = end - pos;
            // words.size() is the number of single spaces needed before the new word, as length
            // holds just the prefix and the words. This guarantees room for at least one space per
            // gap later.
            if (length + words.size() + w <= width) {
                words.emplace_back(s + pos, w);
                length += w;
                pos = end;
                const char last = s[end - 1];
                if (last == '.'  ||  last == '!'  ||  last == '?') {
                    if (length + 1 < width) {
                        // An empty word takes part in the spacing like a real one, so a sentence
                        // end is followed by two gaps instead of one.
                        words.emplace_back();
                    } else {
                        break;
                    }
                }
            } else if (words.empty()) {
                // A word too wide for the line is still taken when it comes first; otherwise no
                // line could ever hold it and the loop would not advance.
                words.emplace_back(s + pos, w);
                length += w;
                pos = end;
                break;
            } else {
                // If the next word is wider than a full line and this line is less than half full,
                // stretching would leave huge gaps, so the line keeps single spaces.
                if (w > width  &&  width > length  &&  width - length > length) {
                    stretch = false;
                }
                break;
            }
        }
        if ( !words.empty()  &&  words.back().empty() ) {
            // A sentence end at the end of the line would only add trailing spaces.
            words.pop_back();
        }
        if (words.empty()) {
            break;
        }
        // Only white space left counts as the end of the text.
        while (pos < len  &&  s_IsSpace(s[pos])) {
            ++pos;
        }
        const size_t n = words.size();
        size_t gap = 1, extra = 0;
        if (n > 1  &&  pos < len  &&  stretch  &&  width > length) {
            const size_t room = width - length;
            // With words of 6 characters in total, n = 3 and width 11, the room is 5: gap becomes
            // 2 and extra 1, so the gaps are 3 and 2. The first gaps receive the surplus, one
            // space each.
            gap   = room / (n - 1);
            extra = room % (n - 1);
        }
        string line;
        line.reserve(std::max(width, length + n));
        line.append(cur->data(), cur->size());
        for (size_t i = 0;  i < n;  ++i) {
            if (i > 0) {
                line.append(gap + (i <= extra ? 1 : 0), ' ');
            }
            line.append(words[i].data(), words[i].size());
        }
        par.push_back(std::move(line));
        cur = &prefix;
    }
    return par;
}


} // namespace vorn
