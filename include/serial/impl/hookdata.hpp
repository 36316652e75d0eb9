#ifndef SERIAL___IMPL___HOOKDATA__HPP
#define SERIAL___IMPL___HOOKDATA__HPP

/// @file hookdata.hpp
/// One hook slot of a type, member or variant: its hooks and its current,
/// default and hook-aware functions.

#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>
#include <serial/serialdef.hpp>
#include <atomic>
#include <map>

namespace vorn {

class CObjectStack;
class CHookDataBase;

/// The hooks one stream keeps for itself, keyed by slot.
// Seam: stands in for the stream-local hook sets until the hook classes are
// built; it keeps one hook per slot and nothing else.
class CLocalHookSetBase
{
public:
    CLocalHookSetBase(void) {}
    ~CLocalHookSetBase(void) {}

    CObject* GetHook(const CHookDataBase* key) const;
    /// Returns whether the slot had a hook before.
    bool SetHook(const CHookDataBase* key, CObject* hook);
    bool ResetHook(const CHookDataBase* key);
    bool IsEmpty(void) const { return m_Hooks.empty(); }

private:
    CLocalHookSetBase(const CLocalHookSetBase&) = delete;
    CLocalHookSetBase& operator=(const CLocalHookSetBase&) = delete;
    std::map<const CHookDataBase*, CRef<CObject> > m_Hooks;
};


/// Hooks keyed by the object path a stream is at.
// Seam: stands in for the path hooks with their wildcard patterns until they
// are built; a path here matches only itself exactly.
class CPathHook
{
public:
    CPathHook(void) {}
    ~CPathHook(void) {}

    bool IsEmpty(void) const { return m_Hooks.empty(); }
    /// The hook for the stream's current path (a null stream in the key
    /// matches every stream), or null.
    CObject* GetHook(const CObjectStack& stk) const;
    /// Installs (or with a null hook removes) a hook; returns +1, -1 or 0,
    /// the change of the number of hooks held.
    int SetHook(const CObjectStack* stk, const string& path, CObject* hook);

private:
    CPathHook(const CPathHook&) = delete;
    CPathHook& operator=(const CPathHook&) = delete;
    typedef std::pair<const CObjectStack*, string> TKey;
    std::map<TKey, CRef<CObject> > m_Hooks;
};


/// The hook set of one slot: the global hook, the path hooks and the number
/// of hooks installed in it anywhere (global, in any stream, by path).
class CHookDataBase
{
public:
    CHookDataBase(void) : m_HookCount(0) {}
    ~CHookDataBase(void);

    bool HaveHooks(void) const
    { return m_HookCount.load(std::memory_order_acquire) != 0; }

    /// A counted reference: a hook reset meanwhile by another thread is
    /// released only after the caller has finished with it.
    CRef<CObject> GetGlobalHook(void) const;
    CRef<CObject> GetPathHook(const CObjectStack& stk) const;
    CRef<CObject> GetLocalHook(const CLocalHookSetBase& key) const;

    // All changes below run under the type-information mutex.
    void SetGlobalHook(CObject* hook);
    void ResetGlobalHook(void);
    void SetLocalHook(CLocalHookSetBase& key, CObject* hook);
    void ResetLocalHook(CLocalHookSetBase& key);
    void SetPathHook(CObjectStack* stk, const string& path, CObject* hook);

protected:
    /// Called after every change: a setter makes the hook-aware function
    /// current, a resetter the one the hook count asks for.
    virtual void x_Update(bool set) = 0;

private:
    CHookDataBase(const CHookDataBase&) = delete;
    CHookDataBase& operator=(const CHookDataBase&) = delete;

    CRef<CObject>     m_GlobalHook;
    CPathHook         m_PathHooks;
    std::atomic<int>  m_HookCount;
};


/// A slot of functions of one kind (read, write, skip or copy).  Callers
/// read the current function without a lock; it is either the default or
/// the hook-aware function.
template<class TFunction>
class CHookData : public CHookDataBase
{
public:
    CHookData(TFunction default_function, TFunction hook_aware)
        : m_Current(default_function), m_Default(default_function),
          m_HookAware(hook_aware)
    {}
    virtual ~CHookData(void) {}

    TFunction GetCurrentFunction(void) const
    { return m_Current.load(std::memory_order_acquire); }
    TFunction GetDefaultFunction(void) const
    { return m_Default.load(std::memory_order_acquire); }

    /// A hook installed earlier stays in force.
    void SetDefaultFunction(TFunction f)
    {
        m_Default.store(f, std::memory_order_release);
        if ( !HaveHooks() ) {
            m_Current.store(f, std::memory_order_release);
        }
    }

protected:
    virtual void x_Update(bool set)
    {
        m_Current.store(set || HaveHooks() ? m_HookAware : GetDefaultFunction(),
                        std::memory_order_release);
    }

private:
    std::atomic<TFunction> m_Current;
    std::atomic<TFunction> m_Default;
    TFunction              m_HookAware;
};

} // namespace vorn

#endif
