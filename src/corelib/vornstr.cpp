/// @file vornstr.cpp
/// Views, comparison, and conversions between text and numbers.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace vorn {


/////////////////////////////////////////////////////////////////////////////
//  CTempString

CTempString::size_type
CTempString::find(const CTempString& pattern, size_type pos) const noexcept
{
    const size_type plen = pattern.size();
    // The room is computed by subtraction, after pos has been tested, so that a huge pos cannot
    // make pos + plen wrap. An empty pattern then matches at pos itself, pos == size included.
    if (pos > m_Length  ||  plen > m_Length - pos) {
        return npos;
    }
    if (plen == 0) {
        return pos;
    }
    const char  first = pattern.data()[0];
    // Candidates end where the pattern still fits. For "banana" and "na" the last one is offset 4,
    // so memcmp below cannot read past the end of the text.
    const char* last  = m_String + (m_Length - plen);  // last candidate
    const char* p     = m_String + pos;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, first, last - p + 1));
        if ( !p ) {
            break;
        }
        if (std::memcmp(p + 1, pattern.data() + 1, plen - 1) == 0) {
            return p - m_String;
        }
        ++p;
    }
    return npos;
}


// Tries start positions downwards from the smaller of pos and the last place where the pattern
// fits. For "banana" and "na", npos starts at 4 and matches at once; pos 3 tries 3 and then finds
// 2. Zero is tested before the decrement because the index is unsigned.
CTempString::size_type
CTempString::rfind(const CTempString& pattern, size_type pos) const noexcept
{
    const size_type plen = pattern.size();
    if (plen > m_Length) {
        return npos;
    }
    size_type start = std::min(pos, m_Length - plen);
    for (;;) {
        if (std::memcmp(m_String + start, pattern.data(), plen) == 0) {
            return start;
        }
        if (start == 0) {
            return npos;
        }
        --start;
    }
}


CTempString::size_type
CTempString::rfind(char c, size_type pos) const noexcept
{
    if (m_Length == 0) {
        return npos;
    }
    // One past the first byte to test, since the loop lowers i before using it. A pos beyond the
    // end, npos included, is cut back to the last byte.
    size_type i = std::min(pos, m_Length - 1) + 1;
    while (i-- > 0) {
        if (m_String[i] == c) {
            return i;
        }
    }
    return npos;
}


// Membership of a byte in a set of characters.
namespace {
// Keeps a view of the set, so the characters must outlive this object. Membership goes by length
// and not by a terminator, so a zero byte within the set is an ordinary member.
class CCharSet
{
public:
    explicit CCharSet(const CTempString& set) noexcept
        : m_Set(set)
    {}
    bool Has(char c) const noexcept
    {
        return std::memchr(m_Set.data(), c, m_Set.size()) != nullptr;
    }
private:
    CTempString m_Set;
};
}


CTempString::size_type
CTempString::find_first_of(const CTempString& set, size_type pos) const noexcept
{
    if (set.empty()  ||  pos >= m_Length) {
        return npos;
    }
    CCharSet cs(set);
    for (size_type i = pos;  i < m_Length;  ++i) {
        if (cs.Has(m_String[i])) {
            return i;
        }
    }
    return npos;
}


CTempString::size_type
CTempString::find_first_not_of(const CTempString& set, size_type pos) const noexcept
{
    if (set.empty()  ||  pos >= m_Length) {
        return npos;
    }
    CCharSet cs(set);
    for (size_type i = pos;  i < m_Length;  ++i) {
        if ( !cs.Has(m_String[i]) ) {
            return i;
        }
    }
    return npos;
}


CTempString::size_type
CTempString::find_last_of(const CTempString& set, size_type pos) const noexcept
{
    if (set.empty()  ||  m_Length == 0) {
        return npos;
    }
    CCharSet cs(set);
    // Same countdown as in rfind(): i starts one above the first index tested, and the test
    // against zero comes before the decrement takes effect in the body.
    size_type i = std::min(pos, m_Length - 1) + 1;
    while (i-- > 0) {
        if (cs.Has(m_String[i])) {
            return i;
        }
    }
    return npos;
}


CTempString::size_type
CTempString::find_last_not_of(const CTempString& set, size_type pos) const noexcept
{
    if (m_Length == 0) {
        return npos;
    }
    CCharSet cs(set);
    size_type i = std::min(pos, m_Length - 1) + 1;
    while (i-- > 0) {
        if ( !cs.Has(m_String[i]) ) {
            return i;
        }
    }
    return npos;
}


// Orders by unsigned byte values over the common length; on a tie the shorter text is less, so
// "ab" comes before "abc". Empty operands are settled first, which keeps memcmp away from the data
// pointer of an empty view.
int CTempString::compare(const CTempString& other) const noexcept
{
    if (m_Length == 0) {
        return other.m_Length == 0 ? 0 : -1;
    }
    if (other.m_Length == 0) {
        return 1;
    }
    size_type n = std::min(m_Length, other.m_Length);
    int res = std::memcmp(m_String, other.m_String, n);
    if (res != 0) {
        return res;
    }
    if (m_Length == other.m_Length) {
        return 0;
    }
    return m_Length < other.m_Length ? -1 : 1;
}


string operator+(const CTempString& a, const CTempString& b)
{
    string result;
    // With the exact total reserved, the assign and the append share one allocation at most.
    result.reserve(a.size() + b.size());
    result.assign(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}


std::ostream& operator<<(std::ostream& out, const CTempString& str)
{
    // An unformatted write: zero bytes go through, and the width and fill set on the stream have
    // no effect.
    return out.write(str.data(), static_cast<std::streamsize>(str.size()));
}


/////////////////////////////////////////////////////////////////////////////
//  CTempString_Storage

CTempString_Storage::~CTempString_Storage(void)
{
    // Matches the new[] in Allocate(); a slot left null by a failed allocation needs no special
    // case. Text that points into these buffers is invalid from here on.
    for (char* buf : m_Buffers) {
        delete[] buf;
    }
}


// The memory is uninitialised and stays owned by the storage, so a caller must not free it. It
// lives until the storage object is destroyed.
char* CTempString_Storage::Allocate(CTempString::size_type n)
{
    // The slot exists before the buffer, so a failing push cannot leak it.
    m_Buffers.push_back(nullptr);
    m_Buffers.back() = new char[n];
    return m_Buffers.back();
}


/////////////////////////////////////////////////////////////////////////////
//  CTempStringList

void CTempStringList::x_ReleaseChain(void) noexcept
{
    // Unlinks and frees the nodes one at a time. Destroying the head alone would recurse through
    // each next pointer, which can exhaust the stack on a long list. The move assignment takes the
    // successor out before the old node is deleted.
    std::unique_ptr<SNode> node = std::move(m_FirstNode.next);
    while (node) {
        node = std::move(node->next);
    }
}


// The first piece goes into the embedded m_FirstNode, so a list of one piece allocates no node;
// later ones are linked through m_LastNode in constant time. A null m_LastNode marks the empty
// list. Pieces are held as views, so their characters must stay alive until the list has been
// joined.
void CTempStringList::Add(const CTempString& piece)
{
    if ( !m_LastNode ) {
        m_FirstNode.str = piece;
        m_LastNode = &m_FirstNode;
    } else {
        m_LastNode->next.reset(new SNode(piece));
        m_LastNode = m_LastNode->next.get();
    }
}


void CTempStringList::Clear(void)
{
    m_FirstNode.str.clear();
    x_ReleaseChain();
    // Back to the state that Add() takes as empty. The old pointer may refer to a node that was
    // freed just above.
    m_LastNode = nullptr;
}


size_t CTempStringList::GetSize(void) const noexcept
{
    size_t total = m_FirstNode.str.size();
    for (const SNode* node = m_FirstNode.next.get();  node;
         node = node->next.get()) {
        total += node->str.size();
    }
    return total;
}


void CTempStringList::Join(string* s) const
{
    // The exact total is reserved before the pieces are added, so the appends do not reallocate.
    // An empty list has an empty m_FirstNode.str and produces an empty string.
    s->reserve(GetSize());
    s->assign(m_FirstNode.str.data(), m_FirstNode.str.size());
    for (const SNode* node = m_FirstNode.next.get();  node;
         node = node->next.get()) {
        s->append(node->str.data(), node->str.size());
    }
}


void CTempStringList::Join(CTempStringEx* s) const
{
    // One piece, or none, is passed on as the view it already is, with no copy and no need for
    // storage. Whether a zero follows it is unknown, as the piece may be cut from a longer text.
    if ( !m_FirstNode.next ) {
        s->assign(m_FirstNode.str.data(), m_FirstNode.str.size(),
                  CTempStringEx::eZeroNotKnown);
        return;
    }
    if ( !m_Storage ) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eBadArgs,
                               "CTempStringList::Join(): non-NULL storage required",
                               0);
    }
    // The joined text lives in m_Storage, so the result is valid only as long as that storage. For
    // "ab" and "cd" n is 4, and five bytes are allocated to hold the terminator.
    const size_t n = GetSize();
    char* buf = m_Storage->Allocate(n + 1);
    char* p = buf;
    for (const SNode* node = &m_FirstNode;  node;  node = node->next.get()) {
        // An empty piece is skipped so that memcpy never gets its data pointer.
        if ( !node->str.empty() ) {
            std::memcpy(p, node->str.data(), node->str.size());
            p += node->str.size();
        }
    }
    buf[n] = '\0';
    s->assign(buf, n, CTempStringEx::eZeroNotKnown);
}


void CTempStringList::Join(CTempString* s) const
{
    // Goes through the CTempStringEx form, so the same rules on storage and lifetime hold for the
    // resulting view.
    CTempStringEx tmp;
    Join(&tmp);
    s->assign(tmp.data(), tmp.size());
}


/////////////////////////////////////////////////////////////////////////////
//  CVornEmptyString

const string& CVornEmptyString::Get(void)
{
    // Created once, also under concurrent first calls; destroyed at exit.
    static const string s_EmptyString;
    return s_EmptyString;
}


/////////////////////////////////////////////////////////////////////////////
//  CStringException

const char* CStringException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eConvert:  return "eConvert";
    case eBadArgs:  return "eBadArgs";
    case eFormat:   return "eFormat";
    default:        return CParseTemplException<CCoreException>::GetErrCodeString();
    }
}


/////////////////////////////////////////////////////////////////////////////
//  Comparison and case

namespace {

// std::tolower in the current locale.  Below 128 every locale of the C
// library folds as ASCII does, except 'I' (the Turkic locales lower it to
// a dotless i or leave it), so only 'I' and the high half ask the locale:
// those bytes are -1 in the table.
struct SAsciiFold
{
    short m_Fold[256];
    constexpr SAsciiFold(void) : m_Fold()
    {
        for (int c = 0;  c < 256;  ++c) {
            m_Fold[c] = c >= 128  ||  c == 'I' ? -1
                : c >= 'A'  &&  c <= 'Z'       ? c + ('a' - 'A') : c;
        }
    }
};
// Built at compile time, so it is ready even for code that runs during static initialisation.
constexpr SAsciiFold kAsciiFold;

// The cast to unsigned char comes first: a negative char would index before the table, and it is
// not a valid argument for std::tolower either. An entry of -1 sends the byte to the locale.
inline int s_Lower(char c) noexcept
{
    const unsigned char u = static_cast<unsigned char>(c);
    const int f = kAsciiFold.m_Fold[u];
    return f >= 0 ? f : std::tolower(u);
}

// Bytes from 128 up count as negative, so CompareCase() puts 0xE9 (-23) before 'A' (65).
// CTempString::compare() uses memcmp and puts it after.
inline int s_Signed(char c) noexcept
{
    return static_cast<signed char>(c);
}

}


bool NStr::IsBlank(const CTempString str, size_type pos)
{
    // A pos at or past the end leaves nothing to look at and gives true, as an empty string does.
    for (size_type i = pos;  i < str.size();  ++i) {
        if ( !std::isspace(static_cast<unsigned char>(str[i])) ) {
            return false;
        }
    }
    return true;
}


namespace {

// Fold(a) - Fold(b).
template <int (*Fold)(char) noexcept>
inline int s_FoldDiff(char a, char b) noexcept
{
    // Equal bytes have equal folds, so the two calls are saved for them.
    return a == b ? 0 : Fold(a) - Fold(b);
}

// Case-blind words differ in most bytes: folding every byte through the
// table, with no branch on equal bytes, is the cheaper way.
template <>
inline int s_FoldDiff<s_Lower>(char a, char b) noexcept
{
    int fa = kAsciiFold.m_Fold[static_cast<unsigned char>(a)];
    int fb = kAsciiFold.m_Fold[static_cast<unsigned char>(b)];
    // The OR of the two entries is negative if either is -1, so one test covers both bytes. 'A'
    // against 'b' gives 97 - 98 = -1 from the table alone; 'I' against 'i' has to ask the locale.
    if ((fa | fb) < 0) {
        if (a == b) {
            return 0;
        }
        fa = s_Lower(a);
        fb = s_Lower(b);
    }
    return fa - fb;
}

// The window [pos, pos + n) of `str` against `pattern`, bytes compared as
// `Fold` maps them.
template <int (*Fold)(char) noexcept>
int s_CompareWindow(const CTempString str, NStr::size_type pos,
                    NStr::size_type n, const char* pattern)
{
    // A window that is empty or starts past the end compares as an empty string: equal to an empty
    // pattern and less than any other.
    if (pos == NStr::npos  ||  n == 0  ||  str.size() <= pos) {
        return *pattern ? -1 : 0;
    }
    if ( !*pattern ) {
        return 1;
    }
    // Cuts the window to what str has after pos; the subtraction cannot wrap because pos < size
    // was settled above. With n = npos the window runs to the end of str.
    const NStr::size_type w = std::min(n, str.size() - pos);
    const char* s   = str.data() + pos;
    const char* end = s + w;
    for ( ;  s < end  &&  *pattern;  ++s, ++pattern) {
        const int diff = s_FoldDiff<Fold>(*s, *pattern);
        if (diff != 0) {
            return diff;
        }
    }
    // The window is used up. If the pattern goes on, the window is a proper prefix of it and is
    // less, as "ab" is against "abc".
    if (s == end) {
        return *pattern ? -1 : 0;
    }
    // The pattern ended first; a window that goes on is greater, also when
    // its next byte is a zero.
    return *s ? Fold(*s) : 1;
}

// Same ordering for a pattern of known length. A zero byte inside the pattern is compared as data
// here, whereas it ends the pattern in the const char* form.
template <int (*Fold)(char) noexcept>
int s_CompareWindow(const CTempString str, NStr::size_type pos,
                    NStr::size_type n, const CTempString pattern)
{
    if (pos == NStr::npos  ||  n == 0  ||  str.size() <= pos) {
        return pattern.empty() ? 0 : -1;
    }
    if (pattern.empty()) {
        return 1;
    }
    const NStr::size_type w = std::min(n, str.size() - pos);
    const NStr::size_type m = std::min(w, pattern.size());
    const char* s = str.data() + pos;
    const char* p = pattern.data();
    for (NStr::size_type i = 0;  i < m;  ++i) {
        const int diff = s_FoldDiff<Fold>(s[i], p[i]);
        if (diff != 0) {
            return diff;
        }
    }
    // The common part is equal, so the lengths decide: "ab" against "abc" gives -1 and the reverse
    // gives 1.
    if (w == pattern.size()) {
        return 0;
    }
    return w > pattern.size() ? 1 : -1;
}

}


// Callers should test only the sign of the result: its size may be a difference of two bytes or a
// plain 1 or -1.
int NStr::CompareCase(const CTempString str, size_type pos, size_type n,
                      const char* pattern)
{
    return s_CompareWindow<s_Signed>(str, pos, n, pattern);
}


int NStr::CompareCase(const CTempString str, size_type pos, size_type n,
                      const CTempString pattern)
{
    return s_CompareWindow<s_Signed>(str, pos, n, pattern);
}


// Both sides are folded by s_Lower(), so the result can depend on the current C locale for 'I' and
// for bytes from 128 up.
int NStr::CompareNocase(const CTempString str, size_type pos, size_type n,
                        const char* pattern)
{
    return s_CompareWindow<s_Lower>(str, pos, n, pattern);
}


int NStr::CompareNocase(const CTempString str, size_type pos, size_type n,
                        const CTempString pattern)
{
    return s_CompareWindow<s_Lower>(str, pos, n, pattern);
}


bool NStr::Equal(const CTempStringEx s1, const CTempStringEx s2, ECase use_case)
{
    // Any use_case other than eCaseExact folds case. The window is the whole of s1, so this tests
    // the full texts and not a prefix.
    if (use_case != eCaseExact) {
        return CompareNocase(s1, 0, s1.size(), s2) == 0;
    }
    // Texts of different size never reach memcmp, and two empty ones are equal without a look at
    // their pointers.
    return s1.size() == s2.size()
        &&  (s1.empty()  ||  std::memcmp(s1.data(), s2.data(), s1.size()) == 0);
}


bool NStr::MatchesMask(const CTempString str, const CTempString mask,
                       ECase use_case)
{
    // Greedy matching that backs up to the last '*' on a mismatch: the
    // result of trying every start for each '*' group, in linear space and
    // without recursion.  A zero byte ends the text and the mask.
    const bool   nocase = (use_case == eCaseIgnore);
    const char*  s = str.data();
    const char*  m = mask.data();
    const size_t slen = str.size();
    const size_t mlen = mask.size();
    auto s_end = [&](size_t i) { return i >= slen  ||  s[i] == '\0'; };
    auto m_end = [&](size_t i) { return i >= mlen  ||  m[i] == '\0'; };

    // Trace of "abab" against "*ab": the star sets star_mi = 1, and "ab" matches at 0, but text is
    // left when the mask ends. The group is retried at 1, where 'b' fails against 'a', and then at
    // 2, where it matches up to the end of both.
    size_t si = 0, mi = 0;
    size_t star_mi = npos;   // mask position after the last '*' group
    size_t star_si = 0;      // text position that group now starts at
    while ( !s_end(si) ) {
        // Tested before the literal comparison, so that a '*' in the text is not paired with the
        // mask's '*' as an ordinary character.
        if ( !m_end(mi)  &&  m[mi] == '*' ) {
            while ( !m_end(mi)  &&  m[mi] == '*' ) {
                ++mi;
            }
            // A final '*' takes the rest of the text, whatever it holds.
            if (m_end(mi)) {
                return true;
            }
            star_mi = mi;
            star_si = si;
            continue;
        }
        if ( !m_end(mi) ) {
            char mc = m[mi];
            char sc = s[si];
            if (mc == '?'  ||  mc == sc
                ||  (nocase  &&  s_Lower(mc) == s_Lower(sc))) {
                ++si;
                ++mi;
                continue;
            }
        }
        // No '*' came before, so there is no other way to line up text and mask.
        if (star_mi == npos) {
            return false;
        }
        // Lets the last '*' take one character more and retries the group after it. An earlier '*'
        // need not be reopened: its group already matched at the earliest possible place, which
        // leaves the most text for the rest.
        mi = star_mi;
        si = ++star_si;
    }
    // The text is used up. Stars left in the mask can match nothing; anything else left there is a
    // mismatch.
    while ( !m_end(mi)  &&  m[mi] == '*' ) {
        ++mi;
    }
    return m_end(mi);
}


// Works in place and returns its argument, so str must be writable and zero-terminated.
char* NStr::ToLower(char* str)
{
    for (char* p = str;  *p;  ++p) {
        *p = static_cast<char>(s_Lower(*p));
    }
    return str;
}


string& NStr::ToLower(string& str)
{
    // Covers the whole length, so bytes after an embedded zero are folded too, unlike in the char*
    // form, which stops there.
    for (char& c : str) {
        c = static_cast<char>(s_Lower(c));
    }
    return str;
}


// There is no table for this direction: each byte goes to std::toupper in the current locale,
// through unsigned char because a negative char is not a valid argument.
char* NStr::ToUpper(char* str)
{
    for (char* p = str;  *p;  ++p) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return str;
}


string& NStr::ToUpper(string& str)
{
    for (char& c : str) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return str;
}


// Letters alone decide. "a-1" passes, and "123" or an empty string passes both this test and
// IsUpper().
bool NStr::IsLower(const CTempString str)
{
    for (char c : str) {
        unsigned char uc = static_cast<unsigned char>(c);
        if (std::isalpha(uc)  &&  !std::islower(uc)) {
            return false;
        }
    }
    return true;
}


bool NStr::IsUpper(const CTempString str)
{
    for (char c : str) {
        unsigned char uc = static_cast<unsigned char>(c);
        if (std::isalpha(uc)  &&  !std::isupper(uc)) {
            return false;
        }
    }
    return true;
}


/////////////////////////////////////////////////////////////////////////////
//  Number to text

namespace {

// Digits for values 0 to 35, which sets the highest base at 36. Letters are written in upper case.
const char kDigitsUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Room for 64 binary digits, or 20 decimal digits with 6 commas and a sign.
const size_t kIntBufSize = 72;

// Writes the decimal digits of value backwards, ending at end; returns the
// first character written.  Chunks of nine digits keep most divisions in
// 32 bits.
char* s_WriteDecimal(char* end, Uint8 value, bool commas) noexcept
{
    char* p = end;
    int   in_group = 0;
    // The comma is written just before the fourth digit of a group, not after the third, so a
    // number never begins with one: 123456 gives 123,456 and not ,123,456.
    auto put = [&](unsigned int digit) {
        if (commas  &&  in_group == 3) {
            *--p = ',';
            in_group = 0;
        }
        *--p = static_cast<char>('0' + digit);
        ++in_group;
    };
    while (value > 0xFFFFFFFFu) {
        // A chunk is written as nine digits, zeros included, because more digits are sure to
        // follow: a value above 4294967295 leaves a quotient of at least 4. For 5000000001 the
        // chunk is 000000001 and 5 remains.
        unsigned int chunk = static_cast<unsigned int>(value % 1000000000u);
        value /= 1000000000u;
        for (int i = 0;  i < 9;  ++i) {
            put(chunk % 10);
            chunk /= 10;
        }
    }
    unsigned int rest = static_cast<unsigned int>(value);
    // The body runs before the test, so that zero is written as "0".
    do {
        put(rest % 10);
        rest /= 10;
    } while (rest);
    return p;
}


// Writes backwards from end, like s_WriteDecimal(): 255 in base 16 gives "FF" and zero gives "0".
// The base must lie between 2 and 36, since 0 would divide by zero and 1 would never finish;
// s_IntegerToString() checks that first.
char* s_WriteBase(char* end, Uint8 value, unsigned int base) noexcept
{
    char* p = end;
    do {
        *--p = kDigitsUpper[value % base];
        value /= base;
    } while (value);
    return p;
}


inline bool s_BadBase(int base) noexcept
{
    // Reports a bad base through errno and CVornError and does not throw.
    if (base < 2  ||  base > 36) {
        errno = EINVAL;
        CVornError::SetErrno(EINVAL);
        return true;
    }
    return false;
}


// magnitude: the absolute value for base 10; pattern: the bit pattern read
// as unsigned, for the other bases.
void s_IntegerToString(string& out_str, bool negative, Uint8 magnitude,
                       Uint8 pattern, NStr::TNumToStringFlags flags, int base)
{
    // Leaves out_str untouched, so the forms that return a string give an empty one for a bad
    // base, with errno at EINVAL.
    if (s_BadBase(base)) {
        return;
    }
    char  buffer[kIntBufSize];
    char* end = buffer + kIntBufSize;
    char* p;
    // Sign and commas belong to base 10 only; other bases show the bits as an unsigned number. An
    // int of -1 is "-1" in base 10 and "FFFFFFFF" in base 16.
    if (base == 10) {
        p = s_WriteDecimal(end, magnitude, (flags & NStr::fN2S_Commas) != 0);
        if (negative) {
            *--p = '-';
        } else if (flags & NStr::fN2S_Sign) {
            *--p = '+';
        }
    } else {
        p = s_WriteBase(end, pattern, static_cast<unsigned int>(base));
    }
    out_str.assign(p, end - p);
    errno = 0;
}


inline Uint8 s_Magnitude(Int8 value) noexcept
{
    // In unsigned arithmetic, so that the most negative value converts.
    return value < 0 ? Uint8(0) - static_cast<Uint8>(value)
                     : static_cast<Uint8>(value);
}

}


void NStr::IntToString(string& out_str, int value,
                       TNumToStringFlags flags, int base)
{
    // The pattern is cast to unsigned int before it widens to Uint8. Widening the signed value
    // directly would extend the sign and give -1 sixteen F digits in base 16 instead of eight.
    s_IntegerToString(out_str, value < 0, s_Magnitude(value),
                      static_cast<unsigned int>(value), flags, base);
}


string NStr::IntToString(int value, TNumToStringFlags flags, int base)
{
    string result;
    IntToString(result, value, flags, base);
    return result;
}


string NStr::IntToString(unsigned int value, TNumToStringFlags flags, int base)
{
    return IntToString(static_cast<int>(value), flags, base);
}


string NStr::UIntToString(unsigned int value, TNumToStringFlags flags, int base)
{
    string result;
    // An unsigned long holds every unsigned int, and widening an unsigned value adds only zero
    // bits, so the text is the same in each base.
    ULongToString(result, value, flags, base);
    return result;
}


void NStr::LongToString(string& out_str, long value,
                        TNumToStringFlags flags, int base)
{
    s_IntegerToString(out_str, value < 0, s_Magnitude(value),
                      static_cast<unsigned long>(value), flags, base);
}


string NStr::LongToString(long value, TNumToStringFlags flags, int base)
{
    string result;
    LongToString(result, value, flags, base);
    return result;
}


void NStr::ULongToString(string& out_str, unsigned long value,
                         TNumToStringFlags flags, int base)
{
    // No value is negative here, so magnitude and bit pattern are the same number.
    s_IntegerToString(out_str, false, value, value, flags, base);
}


string NStr::ULongToString(unsigned long value, TNumToStringFlags flags, int base)
{
    string result;
    ULongToString(result, value, flags, base);
    return result;
}


void NStr::Int8ToString(string& out_str, Int8 value,
                        TNumToStringFlags flags, int base)
{
    s_IntegerToString(out_str, value < 0, s_Magnitude(value),
                      static_cast<Uint8>(value), flags, base);
}


string NStr::Int8ToString(Int8 value, TNumToStringFlags flags, int base)
{
    string result;
    Int8ToString(result, value, flags, base);
    return result;
}


void NStr::UInt8ToString(string& out_str, Uint8 value,
                         TNumToStringFlags flags, int base)
{
    s_IntegerToString(out_str, false, value, value, flags, base);
}


string NStr::UInt8ToString(Uint8 value, TNumToStringFlags flags, int base)
{
    string result;
    UInt8ToString(result, value, flags, base);
    return result;
}


string NStr::SizetToString(size_t value, TNumToStringFlags flags, int base)
{
    string result;
    UInt8ToString(result, value, flags, base);
    return result;
}


namespace {

// Large enough for "%.308f" of the largest double (619 characters) and its
// terminating zero.
const size_t kDoubleWorkSize = 640;

// Replaces the locale's decimal point (when it is not '.') by '.', in place;
// returns the new length.
size_t s_PosixPoint(char* buf, size_t len) noexcept
{
    const char* dp = std::localeconv()->decimal_point;
    // With a plain '.' there is nothing to replace, and the text is not searched.
    if ( !dp  ||  !*dp  ||  (dp[0] == '.'  &&  dp[1] == '\0') ) {
        return len;
    }
    const size_t dplen = std::strlen(dp);
    CTempString text(buf, len);
    // Output without a point, such as "inf" or a number printed with no decimals, comes back
    // unchanged.
    size_t pos = text.find(CTempString(dp, dplen));
    if (pos == CTempString::npos) {
        return len;
    }
    buf[pos] = '.';
    // A point of several bytes shrinks to one: the tail moves left by dplen - 1 and the length
    // drops by as much. No terminator is moved, so callers must go by the returned length.
    if (dplen > 1) {
        std::memmove(buf + pos + 1, buf + pos + dplen, len - pos - dplen);
        len -= dplen - 1;
    }
    return len;
}


// The spelled-out special values of the locale-independent form, or null.
const char* s_PosixSpecial(double value) noexcept
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "INF" : "-INF";
    }
    if (value == 0.) {
        // Negative zero compares equal to zero, so its sign has to come from signbit().
        return std::signbit(value) ? "-0" : "0";
    }
    return nullptr;
}


// The format has to match the sign of precision: with a '*' for zero or more, and without one for
// a negative precision, where no int is passed.
int s_Format(char* buf, size_t size, const char* format, int precision,
             double value) noexcept
{
    int n = precision < 0 ? std::snprintf(buf, size, format, value)
                          : std::snprintf(buf, size, format, precision, value);
    if (n < 0) {
        return 0;
    }
    // snprintf returns the length of the full text even when it had to cut it; this turns that
    // into the number of characters really in buf.
    return std::min(n, static_cast<int>(size) - 1);
}

}


// Returns the number of characters stored and writes no terminating zero. Text longer than
// buf_size is cut without an error, so a result equal to buf_size may be incomplete.
size_t NStr::DoubleToString(double value, unsigned int precision,
                            char* buf, size_t buf_size,
                            TNumToStringFlags flags)
{
    char   buffer[kDoubleWorkSize];
    size_t n;
    const char* special = (flags & fN2S_Posix) ? s_PosixSpecial(value) : nullptr;
    if (special) {
        n = std::strlen(special);
        std::memcpy(buffer, special, n);
    } else {
        // 308 decimals are the most for which the longest fixed form still fits in
        // kDoubleWorkSize.
        if (precision > 308) {
            precision = 308;
        }
        const char* format;
        // The mask leaves just the notation bits. When they select neither of the two cases, the
        // number is written in fixed notation.
        switch (flags & fN2S_General) {
        case fN2S_Scientific:  format = "%.*e";  break;
        case fN2S_General:     format = "%.*g";  break;
        default:               format = "%.*f";  break;
        }
        n = s_Format(buffer, sizeof(buffer), format,
                     static_cast<int>(precision), value);
        if (flags & fN2S_Posix) {
            n = s_PosixPoint(buffer, n);
        }
    }
    // The cut is made here, on the finished text, so a small buffer loses trailing characters but
    // the digits shown stay those of the full result.
    n = std::min(n, buf_size);
    if (n) {
        std::memcpy(buf, buffer, n);
    }
    errno = 0;
    return n;
}


void NStr::DoubleToString(string& out_str, double value, int precision,
                          TNumToStringFlags flags)
{
    char   buffer[kDoubleWorkSize];
    size_t n;
    // With a precision, or for a special value in Posix form, the buffer overload does the work.
    // In the second case the 0 passed as precision plays no part, because the special word is
    // copied as it is.
    if (precision >= 0
        ||  ((flags & fN2S_Posix)  &&  s_PosixSpecial(value))) {
        n = DoubleToString(value, precision < 0 ? 0u : unsigned(precision),
                           buffer, sizeof(buffer), flags);
    } else {
        const char* format;
        // Without a precision the default is "%g", not fixed notation as in the overload above:
        // 0.5 gives "0.5", while fN2S_Fixed gives "0.500000".
        switch (flags & fN2S_General) {
        case fN2S_Fixed:       format = "%f";  break;
        case fN2S_Scientific:  format = "%e";  break;
        default:               format = "%g";  break;
        }
        n = s_Format(buffer, sizeof(buffer), format, -1, value);
        if (flags & fN2S_Posix) {
            n = s_PosixPoint(buffer, n);
        }
    }
    out_str.assign(buffer, n);
    errno = 0;
}


string NStr::DoubleToString(double value, int precision, TNumToStringFlags flags)
{
    string result;
    DoubleToString(result, value, precision, flags);
    return result;
}


namespace {

// Powers of ten in extended precision: 10^0..10^16, and 10^0, 10^16, ...,
// 10^240 by steps of 16.
const long double kPow10L[17] = {
    1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L,
    1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L
};
const long double kPow10L_16[16] = {
    1e0L, 1e16L, 1e32L, 1e48L, 1e64L, 1e80L, 1e96L, 1e112L,
    1e128L, 1e144L, 1e160L, 1e176L, 1e192L, 1e208L, 1e224L, 1e240L
};
const long double kPow10L_256 = 1e256L;
const long double kNegPow10L[16] = {
    1e-0L, 1e-1L, 1e-2L, 1e-3L, 1e-4L, 1e-5L, 1e-6L, 1e-7L,
    1e-8L, 1e-9L, 1e-10L, 1e-11L, 1e-12L, 1e-13L, 1e-14L, 1e-15L
};
// Tabled negative powers are each rounded once; taking 1 / 10^n at run time would add a second
// rounding.
const long double kNegPow10L_16[16] = {
    1e-0L, 1e-16L, 1e-32L, 1e-48L, 1e-64L, 1e-80L, 1e-96L, 1e-112L,
    1e-128L, 1e-144L, 1e-160L, 1e-176L, 1e-192L, 1e-208L, 1e-224L, 1e-240L
};
const long double kNegPow10L_256 = 1e-256L;


// The value (finite, positive) scaled into [1e8, 1e9) with its decimal
// exponent.
long double s_ScaleToNineDigits(long double v, int& dec_exp) noexcept
{
    int e = 0;
    // Goes down by powers of 256, then 16, then 1, adding each exponent to e. 1234.5 skips the
    // first two stages, finds j = 3 and becomes 1.2345 with exponent 3, which returns about
    // 123450000.
    if (v >= 1.0L) {
        while (v >= kPow10L_256) {
            v /= kPow10L_256;
            e += 256;
        }
        if (v >= kPow10L_16[1]) {
            int k = 15;
            while (v < kPow10L_16[k]) {
                --k;
            }
            v /= kPow10L_16[k];
            e += 16 * k;
        }
        int j = 16;
        while (j > 0  &&  v < kPow10L[j]) {
            --j;
        }
        v /= kPow10L[j];
        e += j;
    } else {
        while (v <= kNegPow10L_256) {
            v *= kPow10L_256;
            e -= 256;
        }
        // Now v is in (1e-256, 1).
        if (v < kNegPow10L_16[1]) {
            // Takes the largest step that still leaves v below 1, so that the last stage always
            // has at least one power of ten to apply.
            int k = 15;
            while (v * kPow10L_16[k] >= 1.0L) {
                --k;
            }
            v *= kPow10L_16[k];
            e -= 16 * k;
        }
        // 0.05 is 0.5 at j = 1, still below 1, and 5 at j = 2, so the exponent becomes -2.
        int j = 1;
        while (j < 16  &&  v * kPow10L[j] < 1.0L) {
            ++j;
        }
        v *= kPow10L[j];
        e -= j;
    }
    dec_exp = e;
    // Here v lies in [1, 10) apart from rounding, and this moves it up to nine integer digits.
    return v * kPow10L[8];
}

}


// Gives significant digits without a point or a terminating zero; the value reads as d.ddd times
// 10^dec_exp. With precision 15, 1234.5 gives "12345" and exponent 3. Zero digits come back for
// precision 0 and for infinities and NaN.
size_t NStr::DoubleToString_Ecvt(double val, unsigned int precision,
                                 char* buf, size_t buf_size,
                                 int* dec_exp, int* sign)
{
    *dec_exp = 0;
    *sign = 0;
    if (precision == 0) {
        return 0;
    }
    char   digits[32];
    size_t count;
    // Zero has no leading digit to scale to. Negative zero carries its minus in the digits as
    // "-0", whereas for other negative values the sign is found in *sign alone.
    if (val == 0.) {
        if (std::signbit(val)) {
            *sign = -1;
            std::memcpy(digits, "-0", 2);
            count = 2;
        } else {
            digits[0] = '0';
            count = 1;
        }
    } else if ( !std::isfinite(val) ) {
        // Not defined for these; the callers spell them out themselves.
        *sign = (val < 0) ? -1 : 1;
        return 0;
    } else {
        *sign = val < 0 ? -1 : 1;
        int exp10 = 0;
        long double scaled =
            s_ScaleToNineDigits(std::fabs(static_cast<long double>(val)), exp10);

        // Fifteen decimal digits are what a double is sure to hold, so a greater precision gives
        // no more than that.
        const unsigned int P = std::min(precision, 15u);
        // Nine digits always; precision 9 or more also gets the next eight,
        // so that every precision has a digit to round by.
        size_t ndigits = 9;
        Uint8 block1 = static_cast<Uint8>(scaled);
        // Rounding during the scaling can leave the value a hair outside [1e8, 1e9). The clamp
        // keeps block1 at nine digits with a first digit other than zero.
        block1 = std::max<Uint8>(100000000u, std::min<Uint8>(block1, 999999999u));
        s_vorn_append_int2str(digits, static_cast<unsigned int>(block1), 9, true);
        if (precision >= 9) {
            long double rest = (scaled - static_cast<long double>(block1)) * 1e8L;
            // After the clamp rest can be negative, and converting a negative number to an
            // unsigned type is undefined. The upper bound on the next line keeps the block at
            // eight digits.
            Uint8 block2 = rest <= 0 ? 0 : static_cast<Uint8>(rest);
            block2 = std::min<Uint8>(block2, 99999999u);
            s_vorn_append_int2str(digits + 9, static_cast<unsigned int>(block2),
                                  8, true);
            ndigits = 17;
        }

        // Round at digit index P, when that digit exists.
        bool round_up = false;
        if (P < ndigits) {
            const char d = digits[P];
            if (P <= 9) {
                // 1.25 at precision 2 has the digits 125000000; the digit at index 2 is '5', so
                // "12" becomes "13".
                round_up = d >= '5';
            } else if (d > '5') {
                round_up = true;
            } else if (d == '4') {
                // A long run of nines before it: the value was meant to
                // end in ...5 and binary rounding took it below.
                int k = int(P) - 2;
                while (k >= 0  &&  digits[k] == '9') {
                    --k;
                }
                round_up = k >= 1  &&  int(P) - k > int(P / 2);
            } else if (d == '5') {
                // A long run of zeros before it: the 5 is noise of the
                // binary representation.
                int k = int(P) - 1;
                while (k >= 0  &&  digits[k] == '0') {
                    --k;
                }
                round_up = !(k >= 1  &&  int(P) - k > int(P / 2));
            }
        }
        count = std::min<size_t>(P, ndigits);
        if (round_up) {
            // Carries through the nines from the right. 9.96 at precision 2 has "99" to round up
            // and runs out of digits, so the result is the single digit 1 and the exponent rises
            // by one, which reads as 10.
            int i = int(count) - 1;
            while (i >= 0  &&  digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                count = 1;
                ++exp10;
            }
        }
        // Trailing zeros are dropped, and the exponent alone keeps the magnitude. The first digit
        // stays in any case.
        while (count > 1  &&  digits[count - 1] == '0') {
            --count;
        }
        *dec_exp = exp10;
    }
    // Checked against the digits really produced, so a buffer smaller than precision will do when
    // the value has few digits.
    if (count > buf_size) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                               "Destination buffer too small", 0);
    }
    std::memcpy(buf, digits, count);
    return count;
}


// Returns the length and writes no terminating zero. The shortest digits that round to the given
// precision are laid out with '.' as the point, whatever the locale.
size_t NStr::DoubleToStringPosix(double val, unsigned int precision,
                                 char* buf, size_t buf_size)
{
    // Besides the digits, the longest form needs a sign, a point and an exponent such as "e-308",
    // seven characters in all. The check throws before anything is written, even if the actual
    // text would have fitted.
    if (buf_size < size_t(precision) + 8) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                               "Destination buffer too small", 0);
    }
    if ( !std::isfinite(val) ) {
        const char* special = s_PosixSpecial(val);
        size_t n = std::strlen(special);
        std::memcpy(buf, special, n);
        errno = 0;
        return n;
    }
    char digits[32];
    int  dec_exp, sign;
    size_t n = DoubleToString_Ecvt(val, precision, digits, sizeof(digits),
                                   &dec_exp, &sign);
    // Non-finite values have returned above, so only a precision of 0 gets here, and the text is
    // empty.
    if (n == 0) {
        errno = 0;
        return 0;
    }
    // The digits are already "0" or "-0"; the sign step below would add a second minus.
    if (val == 0.) {
        std::memcpy(buf, digits, n);
        errno = 0;
        return n;
    }
    char* p = buf;
    if (sign < 0) {
        *p++ = '-';
    }
    // Exponent form is for values with more integer digits than precision, or below 1e-4. At
    // precision 5, 123456 becomes "1.2346e+05", while 12345, with dec_exp 4, is written in full.
    if (dec_exp >= int(precision)  ||  dec_exp < -4) {
        *p++ = digits[0];
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, n - 1);
            p += n - 1;
        }
        *p++ = 'e';
        unsigned int e;
        if (dec_exp >= 0) {
            *p++ = '+';
            e = unsigned(dec_exp);
        } else {
            *p++ = '-';
            e = unsigned(-dec_exp);
        }
        // The exponent has at least two digits, as in "e+05", and three above 99, which is enough
        // for any double.
        p = s_vorn_append_int2str(p, e, e > 99 ? 3 : 2, true);
    } else if (dec_exp >= 0) {
        // The digits 12345 with exponent 2 split after the third one and give "123.45".
        if (size_t(dec_exp) < n - 1) {
            std::memcpy(p, digits, dec_exp + 1);
            p += dec_exp + 1;
            *p++ = '.';
            std::memcpy(p, digits + dec_exp + 1, n - dec_exp - 1);
            p += n - dec_exp - 1;
        } else {
            std::memcpy(p, digits, n);
            p += n;
            // Puts back the zeros that DoubleToString_Ecvt() dropped: 1200 arrives as "12" with
            // exponent 3, so two zeros are added.
            for (size_t z = n - 1;  z < size_t(dec_exp);  ++z) {
                *p++ = '0';
            }
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        // One step of the exponent is already covered by the point: 0.05 is the digit 5 with
        // exponent -2, so one zero goes between the point and the digit.
        for (int z = -dec_exp - 1;  z > 0;  --z) {
            *p++ = '0';
        }
        std::memcpy(p, digits, n);
        p += n;
    }
    errno = 0;
    return p - buf;
}


string NStr::PtrToString(const void* ptr)
{
    string result;
    PtrToString(result, ptr);
    return result;
}


void NStr::PtrToString(string& out_str, const void* ptr)
{
    char buffer[64];
    // The C library chooses how "%p" looks; StringToPtr() reads the text with the same conversion.
    int n = std::snprintf(buffer, sizeof(buffer), "%p", ptr);
    out_str.assign(buffer, n < 0 ? 0 : std::min<size_t>(n, sizeof(buffer) - 1));
    errno = 0;
}


string NStr::BoolToString(bool value)
{
    return value ? "true" : "false";
}


string NStr::FormatVarargs(const char* format, va_list args)
{
    char* buf = nullptr;
    // On failure the content of buf is not defined, so it is not freed, and the caller gets an
    // empty string. args is used up by the call.
    int n = ::vasprintf(&buf, format, args);
    if (n < 0) {
        return string();
    }
    string result(buf, n);
    std::free(buf);
    return result;
}


// Writes no terminating zero and returns the position after the text. With zero_fill exactly width
// digits appear, higher ones being cut off: in width 3, 7 gives "007" and 1234 gives "234".
// Without zero_fill the width is not used.
char* s_vorn_append_int2str(char* buf, unsigned int value, size_t width,
                            bool zero_fill)
{
    if (zero_fill) {
        for (size_t i = width;  i > 0;  --i) {
            buf[i - 1] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        return buf + width;
    }
    // A 32-bit value has at most ten digits. They come out last one first, so they are built
    // backwards here and then copied to the front of buf.
    char  tmp[16];
    char* end = tmp + sizeof(tmp);
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    std::memcpy(buf, p, end - p);
    return buf + (end - p);
}


/////////////////////////////////////////////////////////////////////////////
//  Text to number

namespace {

// With this bit the leading skip passes over any character that cannot begin a number, not just
// white space.
const NStr::TStringToNumFlags kLeadingAnyBit  = 0x100000;
// With this bit whatever follows the number is accepted unread.
const NStr::TStringToNumFlags kTrailingAnyBit = 0x400000;
const NStr::TStringToNumFlags kLeadingFlags   =
    NStr::fS2N_LeadingSpaces | kLeadingAnyBit;
// Sign, commas, leading and trailing skips.
const NStr::TStringToNumFlags kSyntaxFlags    = 0x7E0000;

}


/// The errno left by one conversion, and its failure report.
class CS2N_Guard
{
public:
    // skip_if_zero leaves errno as it was when nothing failed. Without it the destructor also
    // writes 0, so a successful conversion clears errno.
    CS2N_Guard(NStr::TStringToNumFlags flags, bool skip_if_zero) noexcept
        : m_NoThrow((flags & NStr::fS2N_NoThrow) != 0),
          m_SkipIfZero(skip_if_zero),
          m_Errno(0)
    {}
    ~CS2N_Guard(void)
    {
        // Runs when the conversion returns, so errno ends up as recorded here whatever the calls
        // made in between did to it.
        if ( !m_SkipIfZero  ||  m_Errno ) {
            errno = m_Errno;
        }
    }
    // A copy would be a second destructor writing errno.
    CS2N_Guard(const CS2N_Guard&) = delete;
    CS2N_Guard& operator=(const CS2N_Guard&) = delete;

    void Set(int errcode) noexcept { m_Errno = errcode; }
    int  Get(void) const noexcept { return m_Errno; }

    /// "Cannot convert string '<str>' to <type>[, <detail>]"
    static string Message(const CTempString str, const char* to_type,
                          const CTempString detail);

    /// Throws, or (no-throw mode) records the failure in the guard and the
    /// per-thread error; the caller then returns its failure value.
    void Fail(int errcode, NStr::TStringToNumFlags flags,
              const CTempString str, const char* to_type,
              const CTempString detail, size_t pos);

private:
    bool m_NoThrow;
    bool m_SkipIfZero;
    int  m_Errno;
};


string CS2N_Guard::Message(const CTempString str, const char* to_type,
                           const CTempString detail)
{
    string msg;
    msg.reserve(str.size() + detail.size() + 50);
    msg += "Cannot convert string '";
    msg.append(str.data(), str.size());
    msg += "' to ";
    msg += to_type;
    if ( !detail.empty() ) {
        msg += ", ";
        msg.append(detail.data(), detail.size());
    }
    return msg;
}


void CS2N_Guard::Fail(int errcode, NStr::TStringToNumFlags flags,
                      const CTempString str, const char* to_type,
                      const CTempString detail, size_t pos)
{
    if ( !m_NoThrow ) {
        // A throwing conversion leaves errno alone.
        m_SkipIfZero = true;
        m_Errno = 0;
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                               Message(str, to_type, detail), pos);
    }
    m_Errno = errcode;
    // With fS2N_ErrnoOnly the message is not built, which saves the string it would allocate.
    if (flags & NStr::fS2N_ErrnoOnly) {
        CVornError::SetErrno(errcode);
    } else {
        CVornError::SetErrno(errcode, Message(str, to_type, detail));
    }
}


namespace {

inline bool s_IsSpace(char c) noexcept
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

inline bool s_IsDigit(char c) noexcept
{
    // A plain range test: it does not depend on the locale and takes a negative char without a
    // cast.
    return c >= '0'  &&  c <= '9';
}

// Whether c is a decimal point under the point flags.
bool s_IsDecimalPoint(char c, NStr::TStringToNumFlags flags) noexcept
{
    if (c != '.'  &&  c != ',') {
        return false;
    }
    if (flags & NStr::fS2N_PointOnly) {
        return c == '.';
    }
    // Both '.' and ',' count in this mode, whatever the locale's own point is.
    if (flags & NStr::fS2N_PointOrLocale) {
        return true;
    }
    const char* dp = std::localeconv()->decimal_point;
    // Only the first byte of the locale's decimal point is compared.
    return dp  &&  c == *dp;
}

// The skips stop at a digit, a sign or a decimal point; skipping only
// white space also stops at any other character.
inline bool s_StopsSkip(char c, bool spaces_only,
                        NStr::TStringToNumFlags flags) noexcept
{
    return s_IsDigit(c)  ||  c == '+'  ||  c == '-'
        ||  s_IsDecimalPoint(c, flags)
        ||  (spaces_only  &&  !s_IsSpace(c));
}

void s_SkipLeading(const CTempString str, size_t& pos,
                   NStr::TStringToNumFlags flags) noexcept
{
    if ( !(flags & kLeadingFlags)  ||  str.empty() ) {
        return;
    }
    const bool spaces_only = !(flags & kLeadingAnyBit);
    // For "ab-12" with the any bit the skip ends at the '-', so the sign is still read. With
    // fS2N_LeadingSpaces alone it ends at once, at the 'a'.
    while (pos < str.size()  &&  !s_StopsSkip(str[pos], spaces_only, flags)) {
        ++pos;
    }
}

void s_SkipTrailing(const CTempString str, size_t& pos,
                    NStr::TStringToNumFlags flags) noexcept
{
    if (flags & kTrailingAnyBit) {
        pos = str.size();
        return;
    }
    if (flags & NStr::fS2N_TrailingSpaces) {
        // Uses the same stop rule with white space only: after "12" in "12 3" the skip ends at the
        // 3, and the caller then sees text that does not belong there.
        while (pos < str.size()  &&  !s_StopsSkip(str[pos], true, flags)) {
            ++pos;
        }
    }
}

// Applies the base and skips its prefix; false for a bad base.
bool s_CheckRadix(const CTempString str, size_t& pos, int& base) noexcept
{
    // These bases have no prefix to skip; a leading 0 in base 8 is read as a digit.
    if (base == 10  ||  base == 8) {
        return true;
    }
    if (base < 0  ||  base == 1  ||  base > 36) {
        return false;
    }
    const bool hex_prefix = pos + 1 < str.size()  &&  str[pos] == '0'
        &&  (str[pos + 1] == 'x'  ||  str[pos + 1] == 'X');
    if (base == 16) {
        if (hex_prefix) {
            pos += 2;
        }
    } else if (base == 0) {
        // Base 0 is chosen by the text. "0x1F" is base 16 from the 1 on; "017" is base 8 and keeps
        // its 0 as a digit, so a lone "0" still has one to read; anything else is base 10.
        if (hex_prefix) {
            base = 16;
            pos += 2;
        } else if (pos < str.size()  &&  str[pos] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    }
    return true;
}

// The value of c as a digit of base, or -1.
inline int s_DigitValue(char c, int base) noexcept
{
    int value;
    if (s_IsDigit(c)) {
        value = c - '0';
        if (base >= 10) {
            return value;
        }
    } else if (base > 10  &&  std::isalpha(static_cast<unsigned char>(c))) {
        // In ASCII 'a' is 97, so a to z give 10 to 35. A byte from 128 up that the locale calls a
        // letter gives 41 or more and is refused below for every base.
        value = std::tolower(static_cast<unsigned char>(c)) - 87;
    } else {
        return -1;
    }
    return value < base ? value : -1;
}

string s_BadBaseDetail(int base)
{
    // Not by NStr::IntToString: that would reset errno.
    return "bad numeric base '" + std::to_string(base) + "'";
}

const CTempString kOverflow("overflow");

// Reads the digits at `pos` into `n` (commas between groups of three if
// the flags allow them), refusing a value above `limit`; false once the
// failure is reported.  No digit at all is a fault unless a base prefix
// was read.
bool s_ReadMagnitude(const CTempString str, size_t& pos, int base,
                     Uint8 limit, bool prefix_read,
                     NStr::TStringToNumFlags flags, CS2N_Guard& err_guard,
                     const char* to_type, Uint8& n)
{
    const size_t len = str.size();
    const size_t start = pos;
    // Base 10 divides by a constant, which is much cheaper.
    const Uint8 limdiv = base == 10 ? limit / 10 : limit / Uint8(base);
    const Uint8 limoff = base == 10 ? limit % 10 : limit % Uint8(base);
    const bool  commas = (flags & NStr::fS2N_Commas) != 0;
    n = 0;
    int since_comma = -1;   // digits since the last comma; -1: none yet
    for ( ;  pos < len;  ++pos) {
        const char c = str[pos];
        const int  delta = s_DigitValue(c, base);   // a zero byte is none
        if (delta < 0) {
            // Every comma after the first needs exactly three digits before it, and so does the
            // end of the number. "1,234,567" passes and "1,23,456" fails at its second comma. The
            // group before the first comma may have any length from one up.
            if (commas  &&  c == ','  &&  pos != start) {
                if (since_comma >= 0  &&  since_comma != 3) {
                    err_guard.Fail(EINVAL, flags, str, to_type, CTempString(), pos);
                    return false;
                }
                since_comma = 0;
                continue;
            }
            // Any other character ends the number; the caller decides whether it may stand there.
            break;
        }
        // Tests whether n * base + delta would exceed limit without computing it. For a limit of
        // 255 in base 10 the two parts are 25 and 5: 25 may be followed by 5 but not by 6, and 26
        // by nothing.
        if (n > limdiv  ||  (n == limdiv  &&  Uint8(delta) > limoff)) {
            err_guard.Fail(ERANGE, flags, str, to_type, kOverflow, pos);
            return false;
        }
        n = n * Uint8(base) + Uint8(delta);
        if (since_comma >= 0) {
            ++since_comma;
        }
    }
    // "0x" in base 16 has no digit after its prefix and still reads as 0; an empty text or a lone
    // sign fails.
    if ((since_comma >= 0  &&  since_comma != 3)
        ||  (pos == start  &&  !prefix_read)) {
        err_guard.Fail(EINVAL, flags, str, to_type, CTempString(), pos);
        return false;
    }
    return true;
}

}


namespace {

// Optional sign and at most max_digits decimal digits, nothing else: the
// common text, read without per-digit overflow checks (at most 19
// digits cannot overflow 64 bits).  False sends the caller to the full
// reader, which also reports failures.
inline bool s_ReadPlainDecimal(const CTempString str, size_t max_digits,
                               bool& negative, Uint8& n) noexcept
{
    const char* s   = str.data();
    const char* end = s + str.size();
    negative = false;
    if (s < end  &&  (*s == '-'  ||  *s == '+')) {
        negative = *s == '-';
        ++s;
    }
    // A lone sign has no digits, and a longer text might overflow; both go to the full reader.
    if (s == end  ||  size_t(end - s) > max_digits) {
        return false;
    }
    Uint8 v = 0;
    for ( ;  s < end;  ++s) {
        // A character below '0' wraps to a large unsigned number, so one comparison refuses both
        // sides of the digit range.
        const unsigned digit = unsigned(*s) - unsigned('0');
        if (digit > 9) {
            return false;
        }
        v = v * 10 + digit;
    }
    n = v;
    return true;
}

}


namespace {

// Everything but the plain decimal text; apart, so that the shortcut
// stays a small function.
[[gnu::noinline]]
Int8 s_StringToInt8(const CTempString str, NStr::TStringToNumFlags flags,
                    int base)
{
    CS2N_Guard err_guard(flags, false);
    const size_t len = str.size();
    size_t pos = 0;
    s_SkipLeading(str, pos, flags);

    bool negative = false;
    if (pos < len  &&  (str[pos] == '+'  ||  str[pos] == '-')) {
        negative = str[pos] == '-';
        ++pos;
    } else if (flags & NStr::fS2N_SignRequired) {
        err_guard.Fail(EINVAL, flags, str, "Int8", CTempString(), pos);
        return 0;
    }

    // s_CheckRadix() moves pos only when it skips a prefix, so comparing the two positions tells
    // whether there was one.
    const size_t before_prefix = pos;
    if ( !s_CheckRadix(str, pos, base) ) {
        err_guard.Fail(EINVAL, flags, str, "Int8", s_BadBaseDetail(base), pos);
        return 0;
    }
    const bool   prefix_read = pos != before_prefix;

    // The magnitude may reach 2^63 for a negative number.  (Testing the
    // last digit against (2^63 - 1) % base + 1 instead would refuse the
    // most negative value in the power-of-two bases.)
    const Uint8 limit = static_cast<Uint8>(std::numeric_limits<Int8>::max())
                      + (negative ? 1 : 0);
    Uint8 n;
    if ( !s_ReadMagnitude(str, pos, base, limit, prefix_read, flags,
                          err_guard, "Int8", n) ) {
        return 0;
    }

    s_SkipTrailing(str, pos, flags);
    // A zero byte counts as the end, so a view that includes its terminator converts too.
    if (pos < len  &&  str[pos] != '\0') {
        err_guard.Fail(EINVAL, flags, str, "Int8", CTempString(), pos);
        return 0;
    }
    // Negated as an unsigned number, since for a magnitude of 2^63 a signed negation would
    // overflow.
    return negative ? static_cast<Int8>(Uint8(0) - n) : static_cast<Int8>(n);
}

}


Int8 NStr::StringToInt8(const CTempString str, TStringToNumFlags flags, int base)
{
    // The shortcut holds only for base 10 without syntax flags. When it gives up, the full reader
    // starts again from the beginning and reports any error.
    if (base == 10  &&  !(flags & kSyntaxFlags)) {
        bool  negative;
        Uint8 n;
        // Nineteen digits fit in 64 bits without checks, so the range is tested once at the end.
        // negative adds 1 to the bound: -9223372036854775808 is accepted, and the same digits
        // without the minus are not.
        if (s_ReadPlainDecimal(str, 19, negative, n)
            &&  n <= Uint8(std::numeric_limits<Int8>::max()) + negative) {
            // There is no guard on this path, so errno is cleared by hand, as a guarded success
            // would do.
            errno = 0;
            return negative ? static_cast<Int8>(Uint8(0) - n)
                            : static_cast<Int8>(n);
        }
    }
    return s_StringToInt8(str, flags, base);
}


Uint8 NStr::StringToUInt8(const CTempString str, TStringToNumFlags flags, int base)
{
    CS2N_Guard err_guard(flags, false);
    const size_t len = str.size();
    const Uint8  kMax = std::numeric_limits<Uint8>::max();

    if (base == 10  &&  !(flags & kSyntaxFlags)) {
        // Plain decimal text: the common case, without the general checks.
        const Uint8 limdiv = kMax / 10, limoff = kMax % 10;
        size_t pos = 0;
        // Only '+' is skipped. A '-' fails as a non-digit with EINVAL, even in "-0".
        if (len  &&  str[0] == '+') {
            pos = 1;
        }
        if (pos == len) {
            err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
            return 0;
        }
        Uint8 n = 0;
        if (len - pos <= 19) {
            // Cannot overflow: no check per digit.
            size_t i = pos;
            for ( ;  i < len  &&  unsigned(str[i]) - unsigned('0') <= 9;  ++i) {
                n = n * 10 + Uint8(str[i] - '0');
            }
            if (i == len) {
                return n;
            }
            // Some character was not a digit. The loop below starts over to find it and to report
            // its position.
            n = 0;
        }
        for ( ;  pos < len;  ++pos) {
            const char c = str[pos];
            if ( !s_IsDigit(c) ) {
                err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
                return 0;
            }
            const Uint8 delta = Uint8(c - '0');
            // The largest value is 18446744073709551615: after 1844674407370955161 a 5 is still
            // accepted, while a 6 gives ERANGE.
            if (n > limdiv  ||  (n == limdiv  &&  delta > limoff)) {
                err_guard.Fail(ERANGE, flags, str, "Uint8", kOverflow, pos);
                return 0;
            }
            n = n * 10 + delta;
        }
        return n;
    }

    size_t pos = 0;
    s_SkipLeading(str, pos, flags);
    if (pos < len  &&  str[pos] == '+') {
        ++pos;
    } else if (flags & fS2N_SignRequired) {
        err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
        return 0;
    }

    const size_t before_prefix = pos;
    if ( !s_CheckRadix(str, pos, base) ) {
        err_guard.Fail(EINVAL, flags, str, "Uint8", s_BadBaseDetail(base), pos);
        return 0;
    }
    const bool   prefix_read = pos != before_prefix;

    Uint8 n;
    if ( !s_ReadMagnitude(str, pos, base, kMax, prefix_read, flags,
                          err_guard, "Uint8", n) ) {
        return 0;
    }

    s_SkipTrailing(str, pos, flags);
    if (pos < len) {
        err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
        return 0;
    }
    return n;
}


long NStr::StringToLong(const CTempString str, TStringToNumFlags flags, int base)
{
    // Counts on long having 64 bits, so that the range check in StringToInt8() is enough. Errors
    // are reported there, under the type name "Int8".
    return StringToInt8(str, flags, base);
}


unsigned long NStr::StringToULong(const CTempString str, TStringToNumFlags flags,
                                  int base)
{
    return StringToUInt8(str, flags, base);
}


size_t NStr::StringToSizet(const CTempString str, TStringToNumFlags flags, int base)
{
    return StringToUInt8(str, flags, base);
}


namespace {

[[gnu::noinline]]
int s_StringToInt(const CTempString str, NStr::TStringToNumFlags flags,
                  int base)
{
    // StringToInt8() clears errno on success. A value that then falls outside int must, in
    // throwing mode, leave errno as the caller had it, so it is saved first.
    const int  saved_errno = errno;
    const Int8 value = NStr::StringToInt8(str, flags, base);
    // 3000000000 converts as an Int8 and is refused here with ERANGE. A failure inside
    // StringToInt8() has returned 0, which passes this test and keeps the errno set there.
    if (value < INT_MIN  ||  value > INT_MAX) {
        if ( !(flags & NStr::fS2N_NoThrow) ) {
            errno = saved_errno;    // a throwing conversion leaves errno alone
        }
        CS2N_Guard err_guard(flags, true);
        err_guard.Fail(ERANGE, flags, str, "int", kOverflow, 0);
        return 0;
    }
    return static_cast<int>(value);
}

}


int NStr::StringToInt(const CTempString str, TStringToNumFlags flags, int base)
{
    if (base == 10  &&  !(flags & kSyntaxFlags)) {
        bool  negative;
        Uint8 n;
        // Ten digits are enough for any int. A longer text, such as one padded with zeros, takes
        // the full way and can still succeed.
        if (s_ReadPlainDecimal(str, 10, negative, n)
            &&  n <= Uint8(INT_MAX) + negative) {
            errno = 0;
            // Negated in 64 bits, so that 2147483648 becomes INT_MIN without overflow.
            return static_cast<int>(negative ? -static_cast<Int8>(n)
                                             : static_cast<Int8>(n));
        }
    }
    return s_StringToInt(str, flags, base);
}


unsigned int NStr::StringToUInt(const CTempString str, TStringToNumFlags flags,
                                int base)
{
    // Same steps as in s_StringToInt(): convert in 64 bits, then check the narrower range, with
    // errno restored before a throw.
    const int   saved_errno = errno;
    const Uint8 value = StringToUInt8(str, flags, base);
    if (value > UINT_MAX) {
        if ( !(flags & fS2N_NoThrow) ) {
            errno = saved_errno;
        }
        CS2N_Guard err_guard(flags, true);
        err_guard.Fail(ERANGE, flags, str, "unsigned int", kOverflow, 0);
        return 0;
    }
    return static_cast<unsigned int>(value);
}


// Failure is returned as -1, which no valid result can equal, with the reason in errno; no
// exception is raised for bad text. fS2N_ErrnoOnly decides just whether the text is passed along
// with the error.
int NStr::StringToNonNegativeInt(const CTempString str, TStringToNumFlags flags)
{
    int    error = 0;
    int    value = 0;
    size_t pos = 0;
    const size_t len = str.size();
    // A lone '+' is not skipped, so it reaches the digit test and gives EINVAL.
    if (len > 1  &&  str[0] == '+') {
        pos = 1;
    }
    if (pos == len) {
        error = EINVAL;
    }
    for ( ;  !error  &&  pos < len;  ++pos) {
        const char c = str[pos];
        if ( !s_IsDigit(c) ) {
            error = EINVAL;
        } else if (value > (INT_MAX - (c - '0')) / 10) {
            // With INT_MAX at 2147483647, a 7 after 214748364 gives the bound 214748364 and is
            // accepted; an 8 gives 214748363 and ends here, before the multiplication could
            // overflow.
            error = ERANGE;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    if ( !error ) {
        errno = 0;
        return value;
    }
    if (flags & fS2N_ErrnoOnly) {
        CVornError::SetErrno(error);
    } else {
        CVornError::SetErrno(error, str);
    }
    // Set last, so that nothing done in SetErrno() can change what the caller sees.
    errno = error;
    return -1;
}


void* NStr::StringToPtr(const CTempStringEx str, TStringToNumFlags flags)
{
    errno = 0;
    void* ptr = nullptr;
    int   res;
    // sscanf needs a terminated text, so a view not known to have a zero at its end is copied
    // first.
    if (str.HasZeroAtEnd()) {
        res = std::sscanf(str.data(), "%p", &ptr);
    } else {
        const string tmp(str.data(), str.size());
        res = std::sscanf(tmp.c_str(), "%p", &ptr);
    }
    // A null result can also be a null pointer that was read correctly; errno is what tells the
    // two apart.
    if (res != 1) {
        if (flags & fS2N_ErrnoOnly) {
            CVornError::SetErrno(EINVAL);
        } else {
            CVornError::SetErrno(EINVAL, str);
        }
        errno = EINVAL;
        return nullptr;
    }
    errno = 0;
    return ptr;
}


bool NStr::StringToBool(const CTempString str)
{
    // Words are compared whole and without case: "YES" is true, while "ye" and "1" match nothing
    // and throw. errno is cleared only when a word is found.
    static const char* const kTrue[]  = { "true",  "t", "yes", "y" };
    static const char* const kFalse[] = { "false", "f", "no",  "n" };
    for (const char* word : kTrue) {
        if (CompareNocase(str, 0, str.size(), word) == 0) {
            errno = 0;
            return true;
        }
    }
    for (const char* word : kFalse) {
        if (CompareNocase(str, 0, str.size(), word) == 0) {
            errno = 0;
            return false;
        }
    }
    throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                           "String cannot be converted to bool", 0);
}


/////////////////////////////////////////////////////////////////////////////
//  Text to double

namespace {

// Accumulated digits beyond this many are dropped (they cannot change a
// double, and keep the extended sum finite); they still count for the
// exponent.
const int kMaxMantissaDigits = 4000;

inline long double s_Pow10L(int exp) noexcept
{
    // 10^exp by the tables: 10^0..10^15, then steps of 16, then 256s.
    const bool neg = exp < 0;
    // Widened before the negation, since negating INT_MIN as an int would overflow.
    unsigned int e = neg ? unsigned(-(long long)exp) : unsigned(exp);
    // The exponent is split by bits: 300 is 12 + 2 * 16 + 1 * 256, so this is 1e12 times 1e32
    // times 1e256. Each factor comes from a table, which keeps the number of roundings small.
    long double r = neg ? kNegPow10L[e & 15] : kPow10L[e & 15];
    r *= neg ? kNegPow10L_16[(e >> 4) & 15] : kPow10L_16[(e >> 4) & 15];
    for (unsigned int k = e >> 8;  k > 0;  --k) {
        r *= neg ? kNegPow10L_256 : kPow10L_256;
    }
    return r;
}

// word has to be in lower case. If the text is shorter, its zero differs from the next letter of
// word, so nothing behind the terminator is read.
inline bool s_NocaseStartsWith(const char* p, const char* word) noexcept
{
    for ( ;  *word;  ++p, ++word) {
        if (std::tolower(static_cast<unsigned char>(*p)) != *word) {
            return false;
        }
    }
    return true;
}

}


double NStr::StringToDoublePosix(const char* ptr, char** endptr,
                                 TStringToNumFlags flags)
{
    // Errors are recorded with Set() and not with Fail(), so they show in errno and *endptr and do
    // not throw.
    CS2N_Guard err_guard(flags, false);
    const char* p = ptr;
    while (s_IsSpace(*p)) {
        ++p;
    }
    bool negate = false;
    if (*p == '-') {
        negate = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }

    // *endptr goes back to the very start, before any white space and sign, as strtod() does when
    // it finds no number.
    auto nothing_read = [&]() -> double {
        if (endptr) {
            *endptr = const_cast<char*>(ptr);
        }
        err_guard.Set(EINVAL);
        return 0.;
    };
    auto finish = [&](double value, const char* end) -> double {
        if (endptr) {
            *endptr = const_cast<char*>(end);
        }
        return value;
    };

    if (*p == '\0') {
        return nothing_read();
    }
    // Text of a single digit needs no accumulators. "-0" gives negative zero here.
    if (s_IsDigit(p[0])  &&  p[1] == '\0') {
        double value = p[0] - '0';
        return finish(negate ? -value : value, p + 1);
    }

    // Mantissa: the first nine significant digits, the next nine, and the
    // rest in extended precision, so that the sum is exact as long as it
    // can be.
    unsigned int acc1 = 0, acc2 = 0, pow2 = 1;
    long double  acc3 = 0, pow3 = 1;
    int  sig = 0;             // significant digits accumulated
    int  sig_before_point = 0;
    int  zero_adjust = 0;     // zeros after the point before the first digit
    bool dot = false, any_digit = false;
    for ( ;  ;  ++p) {
        const char c = *p;
        if (s_IsDigit(c)) {
            any_digit = true;
            const unsigned int d = unsigned(c - '0');
            // Leading zeros are not significant digits. Those before the point change nothing, and
            // those after it lower the exponent: "0.0012" counts two of them.
            if (sig == 0  &&  d == 0) {
                if (dot) {
                    --zero_adjust;
                }
                continue;
            }
            if (sig >= kMaxMantissaDigits) {
                if ( !dot ) {
                    ++sig_before_point;
                }
                continue;
            }
            // Nine digits always fit in 32 bits. pow2 grows along with acc2, so a partly filled
            // group gets the right weight: 12345678901 has acc1 = 123456789, acc2 = 1 and pow2 =
            // 100.
            if (sig < 9) {
                acc1 = acc1 * 10 + d;
            } else if (sig < 18) {
                acc2 = acc2 * 10 + d;
                pow2 *= 10;
            } else {
                acc3 = acc3 * 10 + d;
                pow3 *= 10;
            }
            ++sig;
            if ( !dot ) {
                ++sig_before_point;
            }
        } else if (c == '.') {
            if (dot) {
                break;  // a second point ends the number
            }
            dot = true;
        } else {
            break;
        }
    }

    if ( !any_digit ) {
        // Special words; an exponent or anything else without digits is
        // nothing read.
        if ( !dot  &&  s_NocaseStartsWith(p, "nan") ) {
            return finish(std::numeric_limits<double>::quiet_NaN(), p + 3);
        }
        if (s_NocaseStartsWith(p, "inf")) {
            // Takes the long word if it is complete; for "infin" just "inf" is consumed, and the
            // rest is left to the caller.
            const char* end = s_NocaseStartsWith(p + 3, "inity") ? p + 8 : p + 3;
            double inf = std::numeric_limits<double>::infinity();
            return finish(negate ? -inf : inf, end);
        }
        return nothing_read();
    }

    // The exponent of the digits read as one integer. "123.45" gives 3 - 5 + 0 = -2, that is
    // 12345e-2; "0.0012" gives 0 - 2 - 2 = -4, that is 12e-4.
    long long exp10 = (long long)sig_before_point - sig + zero_adjust;
    if (*p == 'e'  ||  *p == 'E') {
        // e runs ahead, and p follows only when a digit is found, so "1e+" ends after the 1.
        const char* e = p + 1;
        bool exp_negative = false;
        if (*e == '-'  ||  *e == '+') {
            exp_negative = *e == '-';
            ++e;
        }
        if (s_IsDigit(*e)) {
            long long v = 0;
            for ( ;  s_IsDigit(*e);  ++e) {
                long long next = v * 10 + (*e - '0');
                if (next <= INT_MAX) {
                    v = next;   // saturates instead of wrapping
                }
            }
            exp10 += exp_negative ? -v : v;
            p = e;
        } else if (p[1] == '\0') {
            p = p + 1;  // a final 'e' belongs to the number
        }
        // else: an exponent without digits is not part of the number
    }

    // Undoes the split into groups: acc1 is moved up by the digits in acc2, and both by the digits
    // in acc3. Groups that were not reached have weight 1 and value 0.
    long double value = (static_cast<long double>(acc1) * pow2 + acc2) * pow3 + acc3;
    double result;
    // A zero mantissa is an exact zero whatever its exponent, and it is not reported as an
    // underflow.
    if (value == 0) {
        result = 0.;
    } else {
        // The magnitude lies in [10^(sig-1+exp10), 10^(sig+exp10)).
        const long long magnitude = exp10 + sig - 1;
        // The largest double is about 1.8e308, so this far out the result is known without the
        // power, and the loop in s_Pow10L() stays short.
        if (magnitude > 616) {
            result = HUGE_VAL;
        } else if (magnitude < -614) {
            result = 0.;
        } else {
            if (exp10 != 0) {
                value *= s_Pow10L(static_cast<int>(exp10));
            }
            result = static_cast<double>(value);
        }
        if (std::isinf(result)) {
            err_guard.Set(ERANGE);
            if (flags & fS2N_ClampFinite) {
                result = DBL_MAX;
            }
        } else if (result < DBL_MIN) {
            // Zero and subnormal results both count as underflow: ERANGE is set, and the value is
            // kept unless fS2N_ClampFinite raises it to DBL_MIN. The sign is applied after this.
            err_guard.Set(ERANGE);
            if (flags & fS2N_ClampFinite) {
                result = DBL_MIN;
            }
        }
    }
    return finish(negate ? -result : result, p);
}


namespace {

double s_StringToDouble(const char* str, size_t size,
                        NStr::TStringToNumFlags flags)
{
    // Contradictory flags are a fault in the call and not in the text, so this throws even with
    // fS2N_NoThrow.
    if ((flags & NStr::fS2N_PointOnly)  &&  (flags & NStr::fS2N_PointOrLocale)) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eBadArgs,
                               "NStr::StringToDouble():  mutually exclusive flags specified",
                               0);
    }
    CS2N_Guard err_guard(flags, false);
    const CTempString text(str);   // messages quote the zero-terminated text

    size_t skipped = 0;
    if (flags & kLeadingFlags) {
        s_SkipLeading(CTempString(str, size), skipped, flags);
        if ((flags & NStr::fS2N_SignRequired)
            &&  str[skipped] != '+'  &&  str[skipped] != '-') {
            err_guard.Fail(EINVAL, flags, text, "double", CTempString(), skipped);
            return 0.;
        }
    } else {
        // Without a leading skip the very first character must start a number. That refuses the
        // white space and the words such as "inf" that strtod() itself would accept.
        const char c = str[0];
        bool starts;
        if (flags & NStr::fS2N_SignRequired) {
            starts = c == '+'  ||  c == '-';
        } else if (s_IsDigit(c)  ||  c == '+'  ||  c == '-') {
            starts = true;
        } else if (flags & NStr::fS2N_PointOnly) {
            starts = c == '.';
        } else if (flags & NStr::fS2N_PointOrLocale) {
            starts = c == ','  ||  c == '.';
        } else {
            const char* dp = std::localeconv()->decimal_point;
            starts = c != '\0'  &&  dp  &&  c == *dp;
        }
        if ( !starts ) {
            err_guard.Fail(EINVAL, flags, text, "double", CTempString(), 0);
            return 0.;
        }
    }

    const char* start = str + skipped;
    char* endptr = nullptr;
    double n;
    // strtod() sets errno on a range error but does not clear it otherwise, so an old value would
    // look like a failure of this call.
    errno = 0;
    if (flags & NStr::fS2N_PointOnly) {
        n = NStr::StringToDoublePosix(start, &endptr, flags);
    } else {
        n = std::strtod(start, &endptr);
        if (flags & NStr::fS2N_PointOrLocale) {
            char* endptr2 = nullptr;
            double n2 = NStr::StringToDoublePosix(start, &endptr2, flags);
            // The reader that got further wins, and on a tie the strtod() result stays. For "1.5"
            // in a locale with a decimal comma, strtod() stops after the 1, while the Posix reader
            // takes all three characters.
            if ( !endptr  ||  endptr2 > endptr ) {
                n = n2;
                endptr = endptr2;
            }
        }
    }
    const int read_errno = errno;
    // Nothing was consumed, so there is no number at this place.
    if ( !endptr  ||  endptr == start ) {
        err_guard.Fail(EINVAL, flags, text, "double", CTempString(), skipped);
        return 0.;
    }
    if (read_errno != 0  &&  read_errno != ERANGE) {
        err_guard.Fail(read_errno, flags, text, "double", CTempString(),
                       size_t(endptr - start) + skipped);
        return 0.;
    }
    // Overflow and underflow are kept, with ERANGE left in errno.
    err_guard.Set(read_errno);

    // Moves infinities and subnormals to the nearest of DBL_MIN and DBL_MAX, with their sign. Zero
    // and NaN are left alone.
    if ((flags & NStr::fS2N_ClampFinite)  &&  n != 0.  &&  !std::isnan(n)) {
        if (n > 0) {
            if (n < DBL_MIN) {
                n = DBL_MIN;
            } else if (n > DBL_MAX) {
                n = DBL_MAX;
            }
        } else {
            if (n > -DBL_MIN) {
                n = -DBL_MIN;
            } else if (n < -DBL_MAX) {
                n = -DBL_MAX;
            }
        }
    }

    // endptr may lie beyond the skipped part, so the position is counted from str, as the error
    // messages and the trailing skip expect.
    size_t pos = size_t(endptr - str);
    s_SkipTrailing(text, pos, flags);
    if (str[pos] != '\0') {
        err_guard.Fail(EINVAL, flags, text, "double", CTempString(), pos);
        return 0.;
    }
    return n;
}

}


double NStr::StringToDouble(const CTempStringEx str, TStringToNumFlags flags)
{
    const size_t size = str.size();
    if (str.HasZeroAtEnd()) {
        return s_StringToDouble(str.data(), size, flags);
    }
    // Short texts get their terminator in a stack buffer, without an allocation; the limit leaves
    // one byte for the zero.
    if (size < 256) {
        char buf[256];
        std::memcpy(buf, str.data(), size);
        buf[size] = '\0';
        return s_StringToDouble(buf, size, flags);
    }
    const string tmp(str.data(), size);
    return s_StringToDouble(tmp.c_str(), size, flags);
}


double NStr::StringToDoubleEx(const char* str, size_t size, TStringToNumFlags flags)
{
    // str must be zero-terminated: size bounds only the leading skip, while the number readers run
    // on until they meet a character they cannot use.
    return s_StringToDouble(str, size, flags);
}


/////////////////////////////////////////////////////////////////////////////
//  Data sizes

namespace {

// The index of a letter plus 1 is its power of 1000 or 1024; the writer uses u - 1 to go the other
// way.
const char kUnitLetters[] = "KMGTPE";

// 1024^1 .. 1024^6 as decimal digits, for exact multiplication.
const char* const kBinaryMultipliers[] = {
    "1024", "1048576", "1073741824", "1099511627776",
    "1125899906842624", "1152921504606846976"
};

inline int s_UnitPower(char c) noexcept
{
    // strchr() also finds the terminating zero of its string, which would otherwise count as a
    // seventh unit.
    if (c == '\0') {
        return 0;
    }
    const char* hit = std::strchr(kUnitLetters,
                                  std::toupper(static_cast<unsigned char>(c)));
    return hit ? int(hit - kUnitLetters) + 1 : 0;
}

inline char s_Lc(char c) noexcept
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}


Uint8 NStr::StringToUInt8_DataSize(const CTempString str, TStringToNumFlags flags)
{
    const TStringToNumFlags kAllowed = fS2N_NoThrow | kSyntaxFlags
        | fS2N_SizeBinary | fS2N_SizeNoFraction | fS2N_SizeNoSpace;
    // A flag outside this set is a fault in the call and throws even with fS2N_NoThrow.
    if (flags & ~kAllowed) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                               "Wrong set of flags", 0);
    }
    CS2N_Guard err_guard(flags, false);
    const size_t len = str.size();
    size_t pos = 0;

    // Leading: white space always; with "any", everything up to a digit
    // (or a sign before a digit when a sign is required).
    if ((flags & kLeadingFlags)  &&  len  &&  !s_IsDigit(str[0])) {
        while (pos < len) {
            const char c = str[pos];
            if (s_IsSpace(c)) {
                ++pos;
                continue;
            }
            if ( !(flags & kLeadingAnyBit)  ||  s_IsDigit(c) ) {
                break;
            }
            if ((flags & fS2N_SignRequired)  &&  (c == '+'  ||  c == '-')
                &&  pos + 1 < len  &&  s_IsDigit(str[pos + 1])) {
                break;
            }
            ++pos;
        }
    }

    if (pos < len  &&  str[pos] == '+') {
        ++pos;
    } else if ((pos < len  &&  str[pos] == '-')  ||  (flags & fS2N_SignRequired)) {
        err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
        return 0;
    }

    // The number: digits, commas between them, one point.
    const size_t start = pos;
    const bool   commas = (flags & fS2N_Commas) != 0;
    const bool   fraction_ok = !(flags & fS2N_SizeNoFraction);
    bool in_fraction = false;
    // Commas need to stand singly after a digit but are not checked for groups of three, so with
    // fS2N_Commas "1,23" reads as 123. The first character that does not fit ends the number.
    for ( ;  pos < len;  ++pos) {
        const char c = str[pos];
        if (s_IsDigit(c)) {
            continue;
        }
        if (c == ','  &&  commas  &&  pos != start  &&  !in_fraction) {
            if (str[pos - 1] == ',') {
                --pos;      // two in a row: the number ends before them
                break;
            }
            continue;
        }
        if (c == '.'  &&  fraction_ok  &&  pos != start  &&  !in_fraction) {
            if (str[pos - 1] == ',') {
                --pos;
                break;
            }
            in_fraction = true;
            continue;
        }
        break;
    }
    if (pos > start  &&  str[pos - 1] == '.') {
        --pos;              // a point without a digit after it is not ours
        in_fraction = false;
    }
    // A comma after the last digit is given back and judged as trailing text.
    if (pos > start  &&  str[pos - 1] == ',') {
        --pos;
    }
    const size_t num_end = pos;
    if (num_end == start) {
        err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), start);
        return 0;
    }

    // Unit letter, possibly after one blank, and the "iB"/"B" suffix.
    size_t look = pos;
    // look runs ahead of pos, so a blank with no unit after it is not consumed and is left to the
    // trailing check.
    if (look < len  &&  str[look] == ' '  &&  !(flags & fS2N_SizeNoSpace)) {
        ++look;
    }
    int  power = look < len ? s_UnitPower(str[look]) : 0;
    bool binary = (flags & fS2N_SizeBinary) != 0;
    // "iB" makes the unit binary whatever the flags say; a bare letter or "KB" goes by
    // fS2N_SizeBinary. So "2K" is 2000, or 2048 with the flag, and "2KiB" is 2048 either way.
    if (power) {
        pos = look + 1;
        if (pos + 1 < len  &&  s_Lc(str[pos]) == 'i'  &&  s_Lc(str[pos + 1]) == 'b') {
            binary = true;
            pos += 2;
        } else if (pos < len  &&  s_Lc(str[pos]) == 'b') {
            ++pos;
        }
    } else if (look < len  &&  s_Lc(str[look]) == 'b') {
        pos = look + 1;
    }

    if ( !(flags & kTrailingAnyBit) ) {
        if (flags & fS2N_TrailingSpaces) {
            while (pos < len  &&  s_IsSpace(str[pos])) {
                ++pos;
            }
        }
        if (pos < len) {
            err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
            return 0;
        }
    }

    // The digits without commas and point: I integer and F fraction ones.
    const size_t max_digits = num_end - start;
    // The size counts commas and the point as well, so it is never too small for the digits.
    AutoArray<unsigned char> digits(new unsigned char[max_digits]);
    size_t int_digits = 0, n_digits = 0;
    for (size_t i = start;  i < num_end;  ++i) {
        const char c = str[i];
        if (s_IsDigit(c)) {
            digits[n_digits++] = static_cast<unsigned char>(c - '0');
        } else if (c == '.') {
            int_digits = n_digits;
        }
    }
    if ( !in_fraction ) {
        int_digits = n_digits;
    }
    const size_t orig_int_digits = int_digits;

    // Apply the unit exactly, on decimal digits.
    const unsigned char* value_digits = digits.get();
    size_t value_len = n_digits;
    AutoArray<unsigned char> product;
    if (power) {
        if (binary) {
            const char*  mul = kBinaryMultipliers[power - 1];
            const size_t mlen = std::strlen(mul);
            // Long multiplication by hand. The product has at most n_digits + mlen digits. A cell
            // adds up to at most 9 + 81 + 9 = 99, so the carry stays a single digit, and
            // product[i], still zero at the end of its row, can take it.
            const size_t plen = n_digits + mlen;
            product.reset(new unsigned char[plen]);
            std::memset(product.get(), 0, plen);
            for (size_t i = n_digits;  i-- > 0; ) {
                unsigned int carry = 0;
                for (size_t j = mlen;  j-- > 0; ) {
                    unsigned int t = product[i + j + 1]
                        + digits[i] * unsigned(mul[j] - '0') + carry;
                    product[i + j + 1] = static_cast<unsigned char>(t % 10);
                    carry = t / 10;
                }
                product[i] = static_cast<unsigned char>(product[i] + carry);
            }
            // The multiplier is an integer, so the number of fraction digits stays the same.
            // "1.5KiB" gives 015360 in six cells: one leading zero goes, 1536 stands before the
            // point and 0 after it. At least one integer digit is kept.
            const size_t frac = n_digits - int_digits;
            size_t lead = 0;
            while (lead + 1 < plen - frac  &&  product[lead] == 0) {
                ++lead;
            }
            value_digits = product.get() + lead;
            value_len    = plen - lead;
            int_digits   = plen - frac - lead;
        } else {
            // A power of 1000 just moves the point three places per step. "1.5K" runs out of
            // digits and gets zeros appended, for 1500; "1.2345K" has enough of them and becomes
            // 1234.5.
            const size_t shift = size_t(3) * power;
            const size_t frac = n_digits - int_digits;
            if (frac < shift) {
                const size_t plen = int_digits + shift;
                product.reset(new unsigned char[plen]);
                std::memcpy(product.get(), digits.get(), n_digits);
                std::memset(product.get() + n_digits, 0, plen - n_digits);
                value_digits = product.get();
                value_len = plen;
            }
            int_digits += shift;
        }
    }

    const Uint8 kMax = std::numeric_limits<Uint8>::max();
    const Uint8 limdiv = kMax / 10, limoff = kMax % 10;
    Uint8 n = 0;
    for (size_t i = 0;  i < int_digits;  ++i) {
        const Uint8 d = value_digits[i];
        // The same test as in s_ReadMagnitude(), made before the multiplication, which would wrap
        // silently.
        if (n > limdiv  ||  (n == limdiv  &&  d > limoff)) {
            err_guard.Fail(ERANGE, flags, str, "Uint8", CTempString(), i);
            return 0;
        }
        n = n * 10 + d;
    }
    // Rounds half up by the first fraction digit alone: 1234.5 gives 1235. The comparison with
    // kMax is needed because ++n would wrap to 0.
    if (int_digits < value_len  &&  value_digits[int_digits] >= 5) {
        if (n == kMax) {
            err_guard.Fail(ERANGE, flags, str, "Uint8", CTempString(),
                           orig_int_digits);
            return 0;
        }
        ++n;
    }
    return n;
}


Uint8 NStr::StringToUInt8_DataSize(const CTempString str,
                                   TStringToNumFlags flags, int base)
{
    // Throws even with fS2N_NoThrow, as the base comes from the caller and not from the text.
    if (base < 2  ||  base > 16) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                               "Bad numeric base '" + IntToString(base) + "'", 0);
    }
    CS2N_Guard err_guard(flags, false);
    const size_t len = str.size();
    size_t pos = 0;
    s_SkipLeading(str, pos, flags);
    if (pos < len  &&  str[pos] == '+') {
        ++pos;
        // The digits go to StringToUInt8() without their sign, and that call would fail if the
        // flag still asked for one.
        flags &= ~fS2N_SignRequired;
    } else if (flags & fS2N_SignRequired) {
        err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
        return 0;
    }
    if (base == 16  &&  pos + 1 < len  &&  str[pos] == '0'
        &&  (str[pos + 1] == 'x'  ||  str[pos + 1] == 'X')) {
        pos += 2;
    }

    const size_t start = pos;
    // In bases up to 16 the digit letters end at F, so K, M or G always ends the number. A 'b',
    // however, is a digit from base 12 up.
    while (pos < len  &&  (s_DigitValue(str[pos], base) >= 0
                           ||  ((flags & fS2N_Commas)  &&  str[pos] == ','))) {
        ++pos;
    }
    const CTempString number = pos > start ? str.substr(start, pos - start)
                                           : str.substr(start);
    Uint8 n = StringToUInt8(number, flags, base);
    // Zero can be a proper result; StringToUInt8() leaves errno at 0 on success, so errno decides.
    // err_guard writes errno on exit and has to take the code over.
    if (n == 0  &&  errno != 0) {
        err_guard.Set(errno);
        return 0;
    }

    // The unit: K, M or G in powers of 1024, and an optional 'B'.
    if ( !number.empty()  &&  number[0] != '\0'  &&  pos < len
         &&  str[pos] != '\0' ) {
        // The largest n that survives a shift by 10, 20 or 30 bits: 2^54 - 1, 2^44 - 1 and 2^34 -
        // 1.
        static const Uint8 kLimits[3] = {
            18014398509481983ull, 17592186044415ull, 17179869183ull
        };
        int shift = 0;
        switch (std::toupper(static_cast<unsigned char>(str[pos]))) {
        case 'K':  shift = 10;  break;
        case 'M':  shift = 20;  break;
        case 'G':  shift = 30;  break;
        default:   break;  // left to the trailing check below
        }
        if (shift) {
            ++pos;
            if (n > kLimits[shift / 10 - 1]) {
                err_guard.Fail(ERANGE, flags, str, "DataSize", kOverflow, pos);
                return 0;
            }
            n <<= shift;
            // The 'B' is taken only after a unit letter; one that directly follows the digits is
            // left to the trailing check.
            if (pos < len  &&  s_Lc(str[pos]) == 'b') {
                ++pos;
            }
        }
    }

    s_SkipTrailing(str, pos, flags);
    if (pos < len  &&  str[pos] != '\0') {
        err_guard.Fail(EINVAL, flags, str, "Uint8", CTempString(), pos);
        return 0;
    }
    return n;
}


namespace {

// Appends the digits of [p, p + n) grouped by three with commas.
void s_AppendGrouped(string& out, const char* p, size_t n, bool commas)
{
    if ( !commas  ||  n < 4 ) {
        out.append(p, n);
        return;
    }
    // The first group takes the remainder, or a full three if there is none: 1234567 starts with
    // "1", then ",234" and ",567", while 123456 starts with "123".
    size_t first = n % 3 ? n % 3 : 3;
    out.append(p, first);
    for (size_t i = first;  i < n;  i += 3) {
        out += ',';
        out.append(p + i, 3);
    }
}

// Increments the decimal digits [0, n) with carry; true when the carry ran
// out of the first digit (all were nines, now zeros).
bool s_IncrementDigits(char* digits, size_t n) noexcept
{
    // With n = 0 this returns true at once, so a carry passes straight from an empty fraction to
    // the integer digits.
    for (size_t i = n;  i-- > 0; ) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

}


void NStr::UInt8ToString_DataSize(string& out_str, Uint8 value,
                                  TNumToStringFlags flags,
                                  unsigned int max_digits)
{
    const TNumToStringFlags kAllowed = fN2S_Sign | fN2S_Commas
        | fN2S_SizeBinary | fN2S_SizeWhole | fN2S_SizeSpace
        | fN2S_SizeShortUnit | fN2S_SizeByteMark;
    if (flags & ~kAllowed) {
        throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eConvert,
                               "Wrong set of flags", 0);
    }
    // Three is the least budget, since a number below 1000 can need three digits before the point.
    const size_t D = std::max(max_digits, 3u);
    const bool   whole = (flags & fN2S_SizeWhole) != 0;

    // The shown number: integer digits, then fraction digits.
    char   int_part[32];
    char   frac_part[40];
    size_t int_len = 0, frac_len = 0;
    int    u = 0;

    if ( !(flags & fN2S_SizeBinary) ) {
        char   digs[24];
        char*  end = digs + sizeof(digs);
        char*  p = s_WriteDecimal(end, value, false);
        const size_t L = end - p;
        static const Uint8 kBounds[6] = {
            1000ull, 1000000ull, 1000000000ull, 1000000000000ull,
            1000000000000000ull, 1000000000000000000ull
        };
        while (u < 6  &&  value >= kBounds[u]) {
            ++u;
        }
        // One to three digits stand before the point in unit u. 1234567 has L = 7 and u = 2, so
        // one integer digit, and with D = 3 two fraction digits: 1.23MB.
        size_t ilen = L - 3 * size_t(u);
        size_t flen = 0;
        if (whole) {
            // Goes back to a smaller unit while three more digits fit. With D = 5, 1234567 moves
            // from MB to KB, shows 1234, and the next digit, a 5, rounds it to 1235KB.
            while (u > 0  &&  ilen + 3 <= D) {
                --u;
                ilen += 3;
            }
        } else {
            flen = std::min(D - ilen, 3 * size_t(u));
        }
        char shown[32];
        const size_t nshown = ilen + flen;
        std::memcpy(shown, p, nshown);
        if (nshown < L  &&  p[nshown] >= '5'
            &&  s_IncrementDigits(shown, nshown)) {
            // All nines: the number gained a leading digit.
            if (whole) {
                if (ilen + 1 > D) {
                    // 999999 with D = 3 is 999KB and rounds to 1000KB, one digit too many, so it
                    // is written as 1MB.
                    ++u;
                    ilen = ilen + 1 - 3;
                } else {
                    ++ilen;
                }
                shown[0] = '1';
                std::memset(shown + 1, '0', ilen - 1);
            } else if (ilen + 1 > 3) {
                // The same value without fN2S_SizeWhole becomes 1.00MB.
                ++u;
                // 1.00... with as many digits in all as before
                ilen = 1;
                flen = nshown - 1;
                shown[0] = '1';
                std::memset(shown + 1, '0', flen);
            } else {
                // 9999 with D = 3 is 9.99KB and rounds to 10.0KB: the integer part gains a digit
                // and the fraction gives one up, which keeps the total.
                ++ilen;
                if (flen) {
                    --flen;
                }
                shown[0] = '1';
                std::memset(shown + 1, '0', ilen + flen - 1);
            }
        }
        std::memcpy(int_part, shown, ilen);
        int_len = ilen;
        std::memcpy(frac_part, shown + ilen, flen);
        frac_len = flen;
    } else {
        if      (value < (Uint8(1) << 10)) u = 0;
        else if (value < (Uint8(1) << 20)) u = 1;
        else if (value < (Uint8(1) << 30)) u = 2;
        else if (value < (Uint8(1) << 40)) u = 3;
        else if (value < (Uint8(1) << 50)) u = 4;
        else                               u = 5;
        bool first_pass = true;
        // Starts over whenever the digit budget or the rounding moves the number to another unit.
        // Each pass computes its digits from value again, so nothing carried over from the
        // previous pass is shown.
        for (;;) {
            Uint8 divisor = Uint8(1) << (10 * u);
            // Too many integer digits for the budget: the next unit.
            while (u < 6) {
                // With D = 3, 1000 to 1023 bytes have a digit too many and move on to the next
                // unit: 1000 becomes 0.98KiB.
                char tmp[24];
                char* tend = tmp + sizeof(tmp);
                if (size_t(tend - s_WriteDecimal(tend, value / divisor, false)) <= D) {
                    break;
                }
                ++u;
                divisor = Uint8(1) << (10 * u);
            }
            char* iend = int_part + sizeof(int_part);
            char* ip = s_WriteDecimal(iend, value / divisor, false);
            int_len = iend - ip;
            // Moves the digits from the end of the buffer to its start; the two ranges can
            // overlap, hence memmove.
            std::memmove(int_part, ip, int_len);
            size_t budget = int_len < D
                ? std::min(D - int_len, 3 * size_t(u)) : 0;
            if (whole) {
                if (first_pass  &&  int_len + 3 <= D) {
                    // The smallest unit whose integer part fits the budget.
                    int k = 0;
                    for ( ;  k < u;  ++k) {
                        char tmp[24];
                        char* tend = tmp + sizeof(tmp);
                        Uint8 q = value / (Uint8(1) << (10 * k));
                        if (size_t(tend - s_WriteDecimal(tend, q, false)) <= D) {
                            break;
                        }
                    }
                    if (k != u) {
                        u = k;
                        // Prevents a later pass, whose unit was raised by rounding, from lowering
                        // it again.
                        first_pass = false;
                        continue;
                    }
                }
                budget = 0;
            }
            first_pass = false;

            // Fraction digits by long division, one more for rounding.
            Uint8 rem = value % divisor;
            // rem is below divisor, which is at most 2^60, so rem * 10 still fits in 64 bits.
            for (size_t i = 0;  i < budget;  ++i) {
                rem *= 10;
                frac_part[i] = static_cast<char>('0' + rem / divisor);
                rem %= divisor;
            }
            frac_len = budget;
            bool round_up = false;
            // In plain bytes the division leaves no remainder, so there is nothing to round.
            if (u > 0) {
                rem *= 10;
                round_up = rem / divisor >= 5;
            }
            // The fraction is raised first, and the integer part only if the carry ran out of the
            // fraction; the order of the && matters.
            if (round_up  &&  s_IncrementDigits(frac_part, frac_len)
                &&  s_IncrementDigits(int_part, int_len)) {
                // The integer part gained a leading digit.
                if (int_len + 1 > D) {
                    if (u < 6) {
                        ++u;
                        continue;
                    }
                }
                int_part[0] = '1';
                std::memset(int_part + 1, '0', int_len);
                ++int_len;
                if (frac_len) {
                    --frac_len;
                }
            }
            // Rounding can yield 1024 of a unit. 1048575 with D = 4 is 1023KiB and a remainder
            // that rounds up to 1024, and the next pass writes it as 1.000MiB.
            if ( !whole  &&  u < 6  &&  int_len == 4
                 &&  std::memcmp(int_part, "1024", 4) == 0 ) {
                ++u;
                continue;
            }
            break;
        }
    }

    out_str.clear();
    // value is unsigned, so the flag can only mean a plus, and zero gets one too.
    if (flags & fN2S_Sign) {
        out_str += '+';
    }
    // Commas go into the integer part alone; the fraction is appended as one run of digits.
    s_AppendGrouped(out_str, int_part, int_len, (flags & fN2S_Commas) != 0);
    if (frac_len) {
        out_str += '.';
        out_str.append(frac_part, frac_len);
    }
    if (u > 0) {
        if (flags & fN2S_SizeSpace) {
            out_str += ' ';
        }
        out_str += kUnitLetters[u - 1];
        if ( !(flags & fN2S_SizeShortUnit) ) {
            out_str += (flags & fN2S_SizeBinary) ? "iB" : "B";
        }
    } else if (flags & fN2S_SizeByteMark) {
        if (flags & fN2S_SizeSpace) {
            out_str += ' ';
        }
        out_str += 'B';
    }
    errno = 0;
}


string NStr::UInt8ToString_DataSize(Uint8 value, TNumToStringFlags flags,
                                    unsigned int max_digits)
{
    string result;
    UInt8ToString_DataSize(result, value, flags, max_digits);
    return result;
}

} // namespace vorn
