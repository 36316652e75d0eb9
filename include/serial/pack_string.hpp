#ifndef SERIAL___PACK_STRING__HPP
#define SERIAL___PACK_STRING__HPP

/// @file pack_string.hpp
/// A small pool that lets equal short strings read from a stream share one
/// value, and the read hooks that use it for a string member or variant.

#include <serial/objhook.hpp>
#include <serial/serialdef.hpp>
#include <iosfwd>
#include <set>
#include <string>

namespace vorn {

class CPackString
{
public:
    struct SNode
    {
        SNode(const char* chars, size_t length)
            : m_Length(length), m_Chars(chars), m_Count(0) {}
        bool operator<(const SNode& other) const;
        bool operator==(const SNode& other) const;

        size_t              m_Length;
        /// The node's own string once stored; the caller's while searching.
        mutable const char* m_Chars;
        mutable string      m_String;
        mutable size_t      m_Count;
    };
    typedef std::set<SNode> TStrings;
    typedef TStrings::iterator iterator;

    CPackString(void);
    CPackString(size_t length_limit, size_t count_limit);
    ~CPackString(void);

    size_t GetLengthLimit(void) const { return m_LengthLimit; }
    size_t GetCountLimit(void) const { return m_CountLimit; }
    size_t GetSkipped(void) const { return m_Skipped; }
    size_t GetCompressedIn(void) const { return m_CompressedIn; }
    size_t GetCompressedOut(void) const { return m_CompressedOut; }

    /// Replaces `s` by the pooled equal string; true when `s` was new and
    /// was added.
    bool Pack(string& s);
    /// The same for characters not yet in a string; `s` gets the value.
    bool Pack(string& s, const char* data, size_t size);
    /// Adds a string known to be absent at the place an earlier search of
    /// the pool found (its lower bound).
    bool AddNew(string& s, const char* data, size_t size, iterator hint);

    void DumpStatistics(std::ostream& out) const;

    /// Whether strings share their storage when copied (and sharing is not
    /// switched off by VORN_SERIAL_PACK_STRINGS).
    static bool TryStringPack(void);
    static bool s_GetEnvFlag(const char* name, bool default_value);
    static bool x_Assign(string& s, const string& src);
    [[noreturn]] static void x_RefCounterError(void);

private:
    void x_Share(string& s, const SNode& node);
    void x_Add(string& s, const char* data, size_t size, iterator hint);

    size_t   m_LengthLimit;
    size_t   m_CountLimit;
    size_t   m_Skipped;
    size_t   m_CompressedIn;
    size_t   m_CompressedOut;
    TStrings m_Strings;
};

/// Reads a string member through a pool.
class CPackStringClassHook : public CReadClassMemberHook
{
public:
    CPackStringClassHook(void);
    CPackStringClassHook(size_t length_limit, size_t count_limit);
    ~CPackStringClassHook(void);
    virtual void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member);
    const CPackString& GetPackString(void) const { return m_PackString; }
private:
    CPackString m_PackString;
};

/// Reads a string variant through a pool.
class CPackStringChoiceHook : public CReadChoiceVariantHook
{
public:
    CPackStringChoiceHook(void);
    CPackStringChoiceHook(size_t length_limit, size_t count_limit);
    ~CPackStringChoiceHook(void);
    virtual void ReadChoiceVariant(CObjectIStream& in, const CObjectInfoCV& variant);
    const CPackString& GetPackString(void) const { return m_PackString; }
private:
    CPackString m_PackString;
};

} // namespace vorn

#endif
