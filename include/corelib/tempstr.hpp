#ifndef CORELIB___TEMPSTR__HPP
#define CORELIB___TEMPSTR__HPP

/// @file tempstr.hpp
/// Non-owning views of characters and the small helpers that join
/// view pieces into one text.

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

using std::string;

/// The one empty literal that every empty view points to, so that an
/// empty view never carries a null pointer.
inline constexpr char kEmptyCStr[1] = "";


/////////////////////////////////////////////////////////////////////////////
///
/// CTempString --
///
/// A pointer and a length; owns nothing and never writes through the
/// pointer.  Valid only while the characters it points to live.

class CTempString
{
public:
    typedef size_t      size_type;
    typedef const char* const_iterator;
    static constexpr size_type npos = static_cast<size_type>(-1);

    CTempString(void) noexcept
        : m_String(kEmptyCStr), m_Length(0) {}
    /// Zero-terminated characters; a null pointer gives the empty view.
    CTempString(const char* str) noexcept
        : m_String(str ? str : kEmptyCStr),
          m_Length(str ? std::strlen(str) : 0) {}
    CTempString(const char* str, size_type len) noexcept
        : m_String(str ? str : kEmptyCStr), m_Length(len) {}
    /// The view starts at str + pos and has exactly len characters.
    CTempString(const char* str, size_type pos, size_type len) noexcept
        : m_String(str + pos), m_Length(len) {}
    CTempString(const string& str) noexcept
        : m_String(str.data()), m_Length(str.size()) {}
    /// At most len characters of str.
    CTempString(const string& str, size_type len) noexcept
        : m_String(str.data()),
          m_Length(len < str.size() ? len : str.size()) {}

    const char* data(void)   const noexcept { return m_String; }
    size_type   size(void)   const noexcept { return m_Length; }
    size_type   length(void) const noexcept { return m_Length; }
    bool        empty(void)  const noexcept { return m_Length == 0; }
    const_iterator begin(void) const noexcept { return m_String; }
    const_iterator end(void)   const noexcept { return m_String + m_Length; }
    char operator[](size_type pos) const noexcept { return m_String[pos]; }

    void clear(void) noexcept { m_String = kEmptyCStr; m_Length = 0; }
    CTempString& assign(const char* str, size_type len) noexcept
    {
        m_String = str ? str : kEmptyCStr;
        m_Length = len;
        return *this;
    }

    /// From pos, at most n characters; a start at or past the end gives
    /// the (shared) empty view.
    CTempString substr(size_type pos, size_type n = npos) const noexcept
    {
        if (pos >= m_Length) {
            return CTempString();
        }
        size_type rest = m_Length - pos;
        return CTempString(m_String + pos, n < rest ? n : rest);
    }

    size_type find(const CTempString& pattern, size_type pos = 0) const noexcept;
    size_type find(char c, size_type pos = 0) const noexcept
    {
        if (pos >= m_Length) {
            return npos;
        }
        const void* p = std::memchr(m_String + pos, c, m_Length - pos);
        return p ? static_cast<const char*>(p) - m_String : npos;
    }
    size_type rfind(const CTempString& pattern, size_type pos = npos) const noexcept;
    size_type rfind(char c, size_type pos = npos) const noexcept;

    size_type find_first_of(const CTempString& set, size_type pos = 0) const noexcept;
    size_type find_first_not_of(const CTempString& set, size_type pos = 0) const noexcept;
    size_type find_last_of(const CTempString& set, size_type pos = npos) const noexcept;
    size_type find_last_not_of(const CTempString& set, size_type pos = npos) const noexcept;

    /// Negative, zero or positive; bytes compare as unsigned, a proper
    /// prefix is less.
    int compare(const CTempString& other) const noexcept;

    operator string(void) const { return string(m_String, m_Length); }

private:
    const char* m_String;
    size_type   m_Length;
};


inline bool operator==(const CTempString& a, const CTempString& b) noexcept
{
    return a.size() == b.size()
        &&  (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
inline bool operator!=(const CTempString& a, const CTempString& b) noexcept
{ return !(a == b); }
inline bool operator< (const CTempString& a, const CTempString& b) noexcept
{ return a.compare(b) < 0; }
inline bool operator> (const CTempString& a, const CTempString& b) noexcept
{ return a.compare(b) > 0; }
inline bool operator<=(const CTempString& a, const CTempString& b) noexcept
{ return a.compare(b) <= 0; }
inline bool operator>=(const CTempString& a, const CTempString& b) noexcept
{ return a.compare(b) >= 0; }

/// Concatenation copies both views into a new string.
string operator+(const CTempString& a, const CTempString& b);

std::ostream& operator<<(std::ostream& out, const CTempString& str);


/////////////////////////////////////////////////////////////////////////////
///
/// CTempStringEx --
///
/// A view that also records whether a zero character follows it, so that
/// consumers that need zero-terminated text can skip a copy.

class CTempStringEx : public CTempString
{
public:
    enum EZeroAtEnd {
        eZeroNotKnown = 0,  ///< nothing is promised about the next character
        eZeroFollows  = 1   ///< a zero character follows the last one
    };

    CTempStringEx(void) noexcept
        : m_ZeroAtEnd(eZeroNotKnown) {}
    CTempStringEx(const char* str) noexcept
        : CTempString(str), m_ZeroAtEnd(eZeroFollows) {}
    CTempStringEx(const char* str, size_type len) noexcept
        : CTempString(str, len), m_ZeroAtEnd(eZeroNotKnown) {}
    CTempStringEx(const char* str, size_type len, EZeroAtEnd zero_at_end) noexcept
        : CTempString(str, len), m_ZeroAtEnd(zero_at_end) {}
    CTempStringEx(const char* str, size_type pos, size_type len) noexcept
        : CTempString(str, pos, len), m_ZeroAtEnd(eZeroNotKnown) {}
    /// A standard string always keeps a zero after its characters.
    CTempStringEx(const string& str) noexcept
        : CTempString(str), m_ZeroAtEnd(eZeroFollows) {}
    CTempStringEx(const CTempString& str) noexcept
        : CTempString(str), m_ZeroAtEnd(eZeroNotKnown) {}

    bool HasZeroAtEnd(void) const noexcept { return m_ZeroAtEnd == eZeroFollows; }
    EZeroAtEnd GetZeroAtEnd(void) const noexcept { return m_ZeroAtEnd; }
    void SetZeroAtEnd(EZeroAtEnd zero_at_end) noexcept { m_ZeroAtEnd = zero_at_end; }

    void clear(void) noexcept
    {
        CTempString::clear();
        m_ZeroAtEnd = eZeroNotKnown;
    }
    CTempStringEx& assign(const char* str, size_type len,
                          EZeroAtEnd zero_at_end = eZeroNotKnown) noexcept
    {
        CTempString::assign(str, len);
        m_ZeroAtEnd = zero_at_end;
        return *this;
    }

private:
    EZeroAtEnd m_ZeroAtEnd;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CTempString_Storage --
///
/// Owns character buffers that views may point into; they live exactly as
/// long as the storage.

class CTempString_Storage
{
public:
    CTempString_Storage(void) {}
    ~CTempString_Storage(void);
    CTempString_Storage(const CTempString_Storage&) = delete;
    CTempString_Storage& operator=(const CTempString_Storage&) = delete;

    /// A new buffer of n characters; its contents are undefined.
    char* Allocate(CTempString::size_type n);

    size_t GetCount(void) const noexcept { return m_Buffers.size(); }

private:
    std::vector<char*> m_Buffers;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CTempStringList --
///
/// The pieces of one text (for example a token split by escapes), joined
/// on demand.  A single piece is joined without copying.

class CTempStringList
{
public:
    explicit CTempStringList(CTempString_Storage* storage) noexcept
        : m_LastNode(nullptr), m_Storage(storage) {}
    ~CTempStringList(void) { x_ReleaseChain(); }
    CTempStringList(const CTempStringList&) = delete;
    CTempStringList& operator=(const CTempStringList&) = delete;

    void Add(const CTempString& piece);
    void Clear(void);
    /// The summed length of all pieces.
    size_t GetSize(void) const noexcept;

    void Join(string* s) const;
    /// Several pieces need the storage; throws CStringException otherwise.
    void Join(CTempStringEx* s) const;
    void Join(CTempString* s) const;

private:
    struct SNode {
        SNode(void) {}
        explicit SNode(const CTempString& s) : str(s) {}
        CTempString            str;
        std::unique_ptr<SNode> next;
    };

    // Releases the chain after the first node without recursion, so that
    // a very long list cannot exhaust the stack.
    void x_ReleaseChain(void) noexcept;

    SNode                m_FirstNode;
    SNode*               m_LastNode;
    CTempString_Storage* m_Storage;
};


} // namespace vorn

#endif  /* CORELIB___TEMPSTR__HPP */
