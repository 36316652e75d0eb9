#ifndef SERIAL___IMPL___HOOKDATA__HPP
#define SERIAL___IMPL___HOOKDATA__HPP

/// @file hookdata.hpp
/// One hook slot of a type, member or variant: its hooks and its current,
/// default and hook-aware functions; and the local hooks of one stream.

#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>
#include <serial/serialdef.hpp>
#include <serial/impl/pathhook.hpp>
#include <atomic>
#include <utility>
#include <vector>

namespace vorn {

class CObjectStack;
class CHookDataBase;

/// The hooks one stream or copier keeps for itself, by slot; a second hook
/// for a slot hides the first until it is reset.
class CLocalHookSetBase
{
public:
    CLocalHookSetBase(void) {}
    ~CLocalHookSetBase(void);

    CObject* GetHook(const CHookDataBase* key) const;
    void SetHook(CHookDataBase* key, CObject* hook);
    /// Returns whether the slot had a hook here.
    bool ResetHook(CHookDataBase* key);
    /// Drops every hook; the slots' counts go down with them.
    void Clear(void);
    bool IsEmpty(void) const { return m_Hooks.empty(); }

private:
    CLocalHookSetBase(const CLocalHookSetBase&) = delete;
    CLocalHookSetBase& operator=(const CLocalHookSetBase&) = delete;

    typedef std::pair<CHookDataBase*, CRef<CObject> > THook;
    std::vector<THook>::iterator x_Find(const CHookDataBase* key);
    std::vector<THook>::const_iterator x_Find(const CHookDataBase* key) const;

    std::vector<THook> m_Hooks;
};


/// The hook set of one slot: the global hook, the path hooks and the number
/// of hooks installed in it anywhere (global, in any stream, by path).
class CHookDataBase
{
public:
    CHookDataBase(void) : m_HookCount(0) {}
    virtual ~CHookDataBase(void);

    bool HaveHooks(void) const
    { return m_HookCount.load(std::memory_order_acquire) != 0; }

    /// Counted references: a hook reset meanwhile by another thread is
    /// released only after the caller has finished with it.
    CRef<CObject> GetGlobalHook(void) const;
    CRef<CObject> GetPathHook(CObjectStack& stk) const;
    /// The local hook of the key, else the global one.
    CRef<CObject> GetHook(const CLocalHookSetBase& key) const;

    // All changes below run under the type-information mutex.
    void SetGlobalHook(CObject* hook);
    void ResetGlobalHook(void);
    void SetLocalHook(CLocalHookSetBase& key, CObject* hook);
    void ResetLocalHook(CLocalHookSetBase& key);
    /// The set drops its entry itself; only the count follows.
    void ForgetLocalHook(CLocalHookSetBase& key);
    void SetPathHook(CObjectStack* stk, const string& path, CObject* hook);
    void ResetPathHook(CObjectStack* stk, const string& path);

protected:
    /// Called after every change: a setter makes the hook-aware function
    /// current, a resetter the one the hook count asks for.
    virtual void x_Update(bool set) = 0;

private:
    CHookDataBase(const CHookDataBase&) = delete;
    CHookDataBase& operator=(const CHookDataBase&) = delete;

    void x_CountDown(void);

    CRef<CObject>     m_GlobalHook;
    CPathHook         m_PathHooks;
    std::atomic<int>  m_HookCount;
};


SSystemMutex& GetTypeInfoMutex(void);

/// Every hook change of a description's slot holds the type-information
/// mutex; the slots are the part of a description that changes after
/// registration.
template<class TData, class... TArgs, class... TPass>
void ChangeHookData(const TData& data, void (CHookDataBase::*change)(TArgs...),
                    TPass&&... args)
{
    CMutexGuard guard(GetTypeInfoMutex());
    (const_cast<TData&>(data).*change)(std::forward<TPass>(args)...);
}


/// The hook a hook-aware function runs: the stream's local one, else the
/// global one, else the one at the stream's path; null when none is set.
template<class THook>
CRef<THook> FindHook(const CHookDataBase& data, const CLocalHookSetBase& key,
                     CObjectStack& stk)
{
    CRef<CObject> hook = data.GetHook(key);
    if ( !hook ) {
        hook = data.GetPathHook(stk);
    }
    return CRef<THook>(static_cast<THook*>(hook.GetPointerOrNull()));
}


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


/// A slot whose functions come in pairs: for a value present in the data
/// and for one missing from it.  Each half is read without a lock.
template<class TFunction>
class CHookPairData : public CHookDataBase
{
public:
    CHookPairData(TFunction main, TFunction missing,
                  TFunction hookMain, TFunction hookMissing)
        : m_Main(main), m_Missing(missing),
          m_DefaultMain(main), m_DefaultMissing(missing),
          m_HookMain(hookMain), m_HookMissing(hookMissing)
    {}
    virtual ~CHookPairData(void) {}

    TFunction GetCurrentMain(void) const
    { return m_Main.load(std::memory_order_acquire); }
    TFunction GetCurrentMissing(void) const
    { return m_Missing.load(std::memory_order_acquire); }
    TFunction GetDefaultMain(void) const
    { return m_DefaultMain.load(std::memory_order_acquire); }
    TFunction GetDefaultMissing(void) const
    { return m_DefaultMissing.load(std::memory_order_acquire); }

    /// A hook installed earlier stays in force.
    void SetDefaultMain(TFunction f)
    {
        m_DefaultMain.store(f, std::memory_order_release);
        if ( !HaveHooks() ) m_Main.store(f, std::memory_order_release);
    }
    void SetDefaultMissing(TFunction f)
    {
        m_DefaultMissing.store(f, std::memory_order_release);
        if ( !HaveHooks() ) m_Missing.store(f, std::memory_order_release);
    }

protected:
    virtual void x_Update(bool set)
    {
        bool hooked = set  ||  HaveHooks();
        m_Main.store(hooked ? m_HookMain : GetDefaultMain(),
                     std::memory_order_release);
        m_Missing.store(hooked ? m_HookMissing : GetDefaultMissing(),
                        std::memory_order_release);
    }

private:
    std::atomic<TFunction> m_Main;
    std::atomic<TFunction> m_Missing;
    std::atomic<TFunction> m_DefaultMain;
    std::atomic<TFunction> m_DefaultMissing;
    TFunction              m_HookMain;
    TFunction              m_HookMissing;
};

} // namespace vorn

#endif
