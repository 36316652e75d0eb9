// Locations from feature-table text: a lexer cuts the text into tokens
// (a parenthesised text becomes one token holding its own), a recursive
// parser builds the location.  Unreadable text gives null, never a throw.

#include <objects/seqloc/seq_loc_from_string.hpp>
#include <objects/seqloc/seq_loc_reverse_complement.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vornstr.hpp>

#include <cctype>
#include <vector>

namespace vorn {
namespace objects {

// The parser calls this through the helper object it was handed, for a complement token whose
// inner text gave a location.
CRef<CSeq_loc> CGetSeqLocFromStringHelper::GetRevComplement(const CSeq_loc& loc)
{
    CReverseComplementHelper helper;
    return CRef<CSeq_loc>(GetReverseComplement(loc, &helper));
}

// Joins two locations into one by way of CSeq_loc::Add. s_Parse calls it once per further group
// and passes 0 for the flags.
CRef<CSeq_loc> CGetSeqLocFromStringHelper::Seq_loc_Add(const CSeq_loc& loc1,
                                                       const CSeq_loc& loc2, int flags)
{
    return loc1.Add(loc2, flags, nullptr);
}

namespace {

// Base token, used as it stands for separators, range marks and partial marks, where the type
// alone says everything. Tokens with a value or nested content derive from it and override the
// matching getter.
class CLexToken : public CObject
{
public:
    enum ETokenType {
        eTokenType_Int          = 0,
        eTokenType_String       = 1,
        eTokenType_ParenPair    = 2,
        eTokenType_Join         = 3,
        eTokenType_Order        = 4,
        eTokenType_Complement   = 5,
        eTokenType_Range        = 6,
        eTokenType_LeftPartial  = 7,
        eTokenType_RightPartial = 8,
        eTokenType_Separator    = 9,
        eTokenType_Accession    = 10
    };

    explicit CLexToken(unsigned int type) : m_TokenType(type), m_HasError(false) {}
    virtual int GetInt(void) const { return 0; }
    virtual std::string GetString(void) const { return std::string(); }
    // Null is the answer for a token that cannot form a location alone; s_ParseGroup asks only the
    // parenthesised kinds.
    virtual CRef<CSeq_loc> GetLocation(CSeq_id*, CGetSeqLocFromStringHelper*)
    {
        return CRef<CSeq_loc>();
    }

    unsigned int m_TokenType;
    bool         m_HasError;
};

typedef std::vector<CRef<CLexToken>> TTokens;

class CLexTokenInt : public CLexToken
{
public:
    explicit CLexTokenInt(int value) : CLexToken(eTokenType_Int), m_Value(value) {}
    int GetInt(void) const override { return m_Value; }

private:
    int m_Value;
};

class CLexTokenString : public CLexToken
{
public:
    explicit CLexTokenString(const std::string& text)
        : CLexToken(eTokenType_String), m_Text(text) {}
    std::string GetString(void) const override { return m_Text; }

private:
    std::string m_Text;
};

class CLexTokenAccession : public CLexToken
{
public:
    explicit CLexTokenAccession(const std::string& text)
        : CLexToken(eTokenType_Accession), m_Text(text) {}
    std::string GetString(void) const override { return m_Text; }

private:
    std::string m_Text;
};

// Declared early because the two call each other: a parenthesised token parses its own tokens
// through s_Parse, which reaches nested tokens through GetLocation.
CRef<CSeq_loc> s_Parse(const TTokens& tokens, CSeq_id& id, CGetSeqLocFromStringHelper& helper);

// A parenthesised text, bare or behind a keyword, with its content already cut into tokens. The
// type given at construction records which wrapper it was.
class CLexTokenParenPair : public CLexToken
{
public:
    explicit CLexTokenParenPair(unsigned int type) : CLexToken(type) {}
    // Parses the nested tokens with the same id and helper as the enclosing text. Both pointers
    // are dereferenced unchecked, so callers must pass real objects.
    CRef<CSeq_loc> GetLocation(CSeq_id* id, CGetSeqLocFromStringHelper* helper) override
    {
        CRef<CSeq_loc> loc = s_Parse(m_Tokens, *id, *helper);
        // Reversal comes after the whole inner location is built, so complement(1..5,8..10) is
        // turned as one unit. A null inner result skips the helper, which takes a reference, and
        // is passed on as null.
        if (m_TokenType == eTokenType_Complement && loc) {
            loc = helper->GetRevComplement(*loc);
        }
        return loc;
    }

    // Filled by s_LexParen before the token joins its parent's list, so the parser finds it
    // complete.
    TTokens m_Tokens;
};

/// The length of the balanced parenthesised text at the start of `text`,
/// ")" included; 0 when it does not close.
size_t s_MatchParen(const std::string& text, size_t start)
{
    if (start >= text.size() || text[start] != '(') {
        return 0;
    }
    // The opening parenthesis at start counts as depth 1. For "(1,(2))" the depth goes 1, 2, 1, 0
    // and the result is 7.
    int depth = 1;
    for (size_t i = start + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                return i + 1 - start;
            }
        } else if (c == '"') {
            // Parentheses inside quotes must not change the depth, so the scan jumps to the
            // closing quote and the loop's own increment steps past it. An unclosed quote means no
            // match.
            i = text.find('"', i + 1);
            if (i == std::string::npos) {
                return 0;
            }
        }
    }
    return 0;
}

// Declared early because s_Lex and s_LexParen recurse into each other, one level for each nested
// pair.
bool s_Lex(const std::string& text, TTokens& tokens);

/// The nested text of a parenthesised token starting at `paren`, lexed into
/// a new token; false when it does not close or does not lex.
bool s_LexParen(const std::string& text, size_t paren, unsigned int type, TTokens& tokens,
                size_t& pos)
{
    // A match is at least the two characters "()", so 0 is free to mean failure and len - 2 below
    // cannot wrap.
    size_t len = s_MatchParen(text, paren);
    if (len == 0) {
        return false;
    }
    CRef<CLexTokenParenPair> tok(new CLexTokenParenPair(type));
    // a nested text that fails fails the whole, for the wrappers too
    if (!s_Lex(text.substr(paren + 1, len - 2), tok->m_Tokens)) {
        return false;
    }
    // The reference count lives in the CObject itself, so a second CRef made from the raw pointer
    // shares it, and the token outlives tok.
    tokens.push_back(CRef<CLexToken>(tok.GetPointer()));
    // The position moves only on success, to the character after the closing parenthesis.
    pos = paren + len;
    return true;
}

// Matches a keyword that must be followed directly by its parenthesised text. The caller has
// already tested the first letter, so the comparison starts at the second and ignores case.
bool s_LexWord(const std::string& text, size_t& pos, const char* word, unsigned int type,
               TTokens& tokens)
{
    size_t n = std::char_traits<char>::length(word);
    // The length test comes first so that the comparison stays inside the text; pos is below the
    // size here, so the subtraction cannot wrap.
    if (text.size() - pos < n ||
        NStr::CompareNocase(CTempString(text.data() + pos + 1, n - 1), word + 1) != 0) {
        return false;
    }
    return s_LexParen(text, pos + n, type, tokens, pos);
}

bool s_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Cuts the text from left to right, choosing the token by its first character. On false, tokens
// may still hold what was cut before the failure, so callers must drop the list.
bool s_Lex(const std::string& raw, TTokens& tokens)
{
    // This also rejects an empty nested text, so "()" or "join()" fails the whole input.
    if (NStr::IsBlank(raw, 0)) {
        return false;
    }
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) {
        // The cast matters: isspace is undefined for negative values, which a plain char can hold.
        // Removing blanks up front lets the branches below look at neighbouring characters
        // directly.
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '~') {
            text += c;
        }
    }
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '"') {
            size_t close = text.find('"', pos + 1);
            if (close == std::string::npos) {
                return false;
            }
            // The token keeps both quote characters.
            tokens.push_back(CRef<CLexToken>(
                new CLexTokenString(text.substr(pos, close + 1 - pos))));
            pos = close + 1;
        } else if (c == '(') {
            if (!s_LexParen(text, pos, CLexToken::eTokenType_ParenPair, tokens, pos)) {
                return false;
            }
        } else if (c == ',' || c == ';') {
            tokens.push_back(CRef<CLexToken>(new CLexToken(CLexToken::eTokenType_Separator)));
            ++pos;
        } else if (c == '-') {
            tokens.push_back(CRef<CLexToken>(new CLexToken(CLexToken::eTokenType_Range)));
            ++pos;
        } else if (c == '.' || c == 't') {
            // Both ".." and "to" give the same range token as "-", so 10..20, 10to20 and 10-20
            // parse alike. A lone dot or "t" fails.
            if (pos + 1 >= text.size() || text[pos + 1] != (c == '.' ? '.' : 'o')) {
                return false;
            }
            tokens.push_back(CRef<CLexToken>(new CLexToken(CLexToken::eTokenType_Range)));
            pos += 2;
        } else if (s_IsDigit(c)) {
            size_t end = pos;
            while (end < text.size() && s_IsDigit(text[end])) {
                ++end;
            }
            // a number too large is unreadable text, like any other
            int value = NStr::StringToNonNegativeInt(CTempString(text.data() + pos, end - pos));
            if (value < 0) {
                return false;
            }
            tokens.push_back(CRef<CLexToken>(new CLexTokenInt(value)));
            pos = end;
        } else if (c == '<') {
            tokens.push_back(CRef<CLexToken>(new CLexToken(CLexToken::eTokenType_LeftPartial)));
            ++pos;
        } else if (c == '>') {
            tokens.push_back(CRef<CLexToken>(new CLexToken(CLexToken::eTokenType_RightPartial)));
            ++pos;
        } else if (c == 'c') {
            if (!s_LexWord(text, pos, "complement", CLexToken::eTokenType_Complement, tokens)) {
                return false;
            }
        } else if (c == 'j') {
            if (!s_LexWord(text, pos, "join", CLexToken::eTokenType_Join, tokens)) {
                return false;
            }
        } else if (c == 'o') {
            if (!s_LexWord(text, pos, "order", CLexToken::eTokenType_Order, tokens)) {
                return false;
            }
        } else if (c >= 'A' && c <= 'Z') {
            // Reads capital letters, then digits, then an optional dot with a version, and
            // requires a colon. "AB000001.1:10..20" gives the token "AB000001.1", and lexing
            // resumes at the 10.
            size_t end = pos;
            while (end < text.size() && text[end] >= 'A' && text[end] <= 'Z') {
                ++end;
            }
            while (end < text.size() && s_IsDigit(text[end])) {
                ++end;
            }
            if (end < text.size() && text[end] == '.') {
                ++end;
                while (end < text.size() && s_IsDigit(text[end])) {
                    ++end;
                }
            }
            if (end >= text.size() || text[end] != ':') {
                return false;
            }
            tokens.push_back(CRef<CLexToken>(
                new CLexTokenAccession(text.substr(pos, end - pos))));
            pos = end + 1;
        } else {
            return false;
        }
    }
    return true;
}

// The bounds check lets the parser probe past the end of a group without testing its size first.
bool s_Is(const TTokens& t, size_t i, unsigned int type)
{
    return i < t.size() && t[i]->m_TokenType == type;
}

/// The integer forms from token `i` on: a, a-b, a-b>, <a, <a-b, <a-b>.
/// Position 0 and a start past the end name no location.
CRef<CSeq_loc> s_ParsePositions(const TTokens& t, size_t i, CSeq_id& id)
{
    bool left = s_Is(t, i, CLexToken::eTokenType_LeftPartial);
    if (left) {
        ++i;
    }
    // Counts the tokens left from the first number on, so the shape tests below work the same
    // after a "<" or an accession.
    size_t n = t.size() - i;
    if (!s_Is(t, i, CLexToken::eTokenType_Int) || t[i]->GetInt() == 0) {
        return CRef<CSeq_loc>();
    }
    // Text positions count from 1 and CSeq_loc positions from 0. "<5-9>" has n = 4 and becomes 4
    // to 8 with both ends partial.
    TSeqPos from = TSeqPos(t[i]->GetInt() - 1);
    CRef<CSeq_loc> loc;
    bool right = false;
    if (n == 1) {
        loc.Reset(new CSeq_loc(id, from));
    } else if ((n == 3 || n == 4) && s_Is(t, i + 1, CLexToken::eTokenType_Range) &&
               s_Is(t, i + 2, CLexToken::eTokenType_Int) &&
               (n == 3 || s_Is(t, i + 3, CLexToken::eTokenType_RightPartial))) {
        int b = t[i + 2]->GetInt();
        // Zero is tested first because b - 1 would wrap to a huge unsigned value. Equal ends pass,
        // so 5-5 is an interval of one position.
        if (b == 0 || TSeqPos(b - 1) < from) {
            return CRef<CSeq_loc>();
        }
        loc.Reset(new CSeq_loc(id, from, TSeqPos(b - 1)));
        right = n == 4;
    } else {
        return CRef<CSeq_loc>();
    }
    if (left) {
        loc->SetPartialStart(true, eExtreme_Positional);
    }
    if (right) {
        loc->SetPartialStop(true, eExtreme_Positional);
    }
    return loc;
}

// Turns the tokens between two separators into one location, chosen by the first token. A group
// that starts with any other kind, such as a quoted string or a range mark, gives null.
CRef<CSeq_loc> s_ParseGroup(const TTokens& t, CSeq_id& id, CGetSeqLocFromStringHelper& helper)
{
    if (t.empty()) {
        return CRef<CSeq_loc>();
    }
    switch (t[0]->m_TokenType) {
    case CLexToken::eTokenType_Int:
    case CLexToken::eTokenType_LeftPartial:
        return s_ParsePositions(t, 0, id);
    case CLexToken::eTokenType_ParenPair:
    case CLexToken::eTokenType_Join:
    case CLexToken::eTokenType_Order:
    case CLexToken::eTokenType_Complement:
        // A parenthesised token must be the whole group; anything after it makes the text
        // unreadable.
        if (t.size() != 1) {
            return CRef<CSeq_loc>();
        }
        return t[0]->GetLocation(&id, &helper);
    case CLexToken::eTokenType_Accession: {
        if (!s_Is(t, 1, CLexToken::eTokenType_Int)) {
            return CRef<CSeq_loc>();
        }
        CRef<CSeq_id> acc;
        try {
            acc.Reset(new CSeq_id(t[0]->GetString(), CSeq_id::fParse_BareAccession |
                                                         CSeq_id::fParse_BareGi));
        } catch (const CException&) {
            // an accession the id rules reject is unreadable text
            return CRef<CSeq_loc>();
        }
        // The accession replaces the id for this group only: in "A1:3..5,7" the 7 is again on the
        // caller's id.
        return s_ParsePositions(t, 1, *acc);
    }
    default:
        return CRef<CSeq_loc>();
    }
}

// Splits the tokens at separators, parses the groups in order and adds their locations up. One
// null group makes the whole result null.
CRef<CSeq_loc> s_Parse(const TTokens& tokens, CSeq_id& id, CGetSeqLocFromStringHelper& helper)
{
    std::vector<TTokens> groups(1);
    for (const CRef<CLexToken>& tok : tokens) {
        if (tok->m_TokenType == CLexToken::eTokenType_Separator) {
            // A separator opens a new group even when nothing follows, so "1..5," ends with an
            // empty group and gives null.
            groups.emplace_back();
        } else {
            groups.back().push_back(tok);
        }
    }
    if (groups.size() == 1) {
        return s_ParseGroup(tokens, id, helper);
    }
    CRef<CSeq_loc> result;
    for (const TTokens& group : groups) {
        CRef<CSeq_loc> loc = s_ParseGroup(group, id, helper);
        if (!loc) {
            return CRef<CSeq_loc>();
        }
        if (!result) {
            // The first location is copied into a fresh object, and later groups are added to that
            // running result.
            result.Reset(new CSeq_loc);
            result->Assign(*loc);
        } else {
            result = helper.Seq_loc_Add(*result, *loc, 0);
        }
    }
    return result;
}

} // namespace

// The id must not be null, as it is dereferenced at once; a null helper selects the default one.
CRef<CSeq_loc> GetSeqLocFromString(const std::string& text, const CSeq_id* id,
                                   CGetSeqLocFromStringHelper* helper)
{
    // The parser takes a non-const id, so it works on a copy and the caller's object stays
    // untouched.
    CRef<CSeq_id> this_id(new CSeq_id);
    this_id->Assign(*id);
    TTokens tokens;
    if (!s_Lex(text, tokens)) {
        return CRef<CSeq_loc>();
    }
    CGetSeqLocFromStringHelper default_helper;
    return s_Parse(tokens, *this_id, helper ? *helper : default_helper);
}

} // namespace objects
} // namespace vorn
