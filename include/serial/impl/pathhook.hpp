#ifndef SERIAL___IMPL___PATHHOOK__HPP
#define SERIAL___IMPL___PATHHOOK__HPP

/// @file pathhook.hpp
/// Hooks keyed by the object path a stream is at, with "?" and "*"
/// patterns.

#include <corelib/vornobj.hpp>
#include <serial/serialdef.hpp>
#include <map>

namespace vorn {

class CObjectStack;
class CItemInfo;
class CTypeInfo;
class CMemberInfo;

/// A slot's hooks by (stream, path pattern); a null stream means every
/// stream.
class CPathHook
{
public:
    CPathHook(void);
    ~CPathHook(void);

    bool IsEmpty(void) const { return m_Empty; }
    /// Sets, replaces or (with a null hook) removes the entry; true when the
    /// number of hooks changed.
    bool SetHook(CObjectStack* stk, const string& path, CObject* hook);
    /// The hook that applies at the stack's current path, or null.
    CObject* GetHook(CObjectStack& stk) const;

    /// Whether the path matches the mask: "?" stands for one component,
    /// "*" for one or more.
    static bool Match(const string& mask, const string& path);

private:
    CPathHook(const CPathHook&) = delete;
    CPathHook& operator=(const CPathHook&) = delete;

    CObject* x_Get(CObjectStack* stk, const string& path) const;
    CObject* x_Match(CObjectStack* stk, const string& path) const;

    typedef std::multimap<CObjectStack*, std::pair<string, CRef<CObject> > > TEntries;
    TEntries m_Entries;
    bool m_Empty;
    bool m_Regular;
    bool m_All;
    bool m_Wildcard;
};


/// The path hooks of one kind kept by one stream, not yet tied to a
/// description: the stream installs them where the path leads.
class CStreamPathHookBase
{
public:
    CStreamPathHookBase(void);
    ~CStreamPathHookBase(void);

    bool IsEmpty(void) const { return m_Empty; }
    bool SetHook(const string& path, CObject* hook);
    CObject* GetHook(CObjectStack& stk) const;

    /// The hook for the stack's current path and the type there (both null
    /// or both set), for the stream to install it on that type.
    CObject* FindHook(CObjectStack& stk, const CTypeInfo*& type) const;
    /// The same for the member at the top of the stack.
    CObject* FindHook(CObjectStack& stk, const CMemberInfo*& member) const;

    /// The member or variant at the top of the stack, or null.
    static const CItemInfo* FindItem(const CObjectStack& stk);
    /// Its type, or null.
    static TTypeInfo FindType(const CObjectStack& stk);

private:
    CStreamPathHookBase(const CStreamPathHookBase&) = delete;
    CStreamPathHookBase& operator=(const CStreamPathHookBase&) = delete;

    CObject* x_Get(const string& path) const;

    std::map<string, CRef<CObject> > m_Entries;
    bool m_Empty;
    bool m_Regular;
    bool m_All;
    bool m_Wildcard;
};

/// Puts the table's hook for the stream's current path on the description
/// found there (`set`), or takes it off again; `TTarget` is the type or
/// member description and `setter` its path-hook setter of that kind.
template<class TTarget, class THook, class TStream>
void ApplyStreamPathHook(const CStreamPathHookBase& table, TStream& stream,
                         const string& path, bool set,
                         void (TTarget::*setter)(TStream*, const string&, THook*))
{
    const TTarget* target = 0;
    CObject* hook = table.FindHook(stream, target);
    if (hook) {
        (const_cast<TTarget*>(target)->*setter)(
            &stream, path, set ? static_cast<THook*>(hook) : 0);
    }
}

} // namespace vorn

#endif
