#include <serial/impl/hookdata.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/objhook.hpp>

namespace vorn {

// Hook references are read by streams on any thread while another thread may
// change them; the short critical section makes the copy of the reference
// well defined (the changes themselves also hold the type-information mutex).
DEFINE_STATIC_FAST_MUTEX(s_HookRefMutex);

CObject* CLocalHookSetBase::GetHook(const CHookDataBase* key) const
{
    auto it = m_Hooks.find(key);
    return it == m_Hooks.end() ? 0 : it->second.GetPointerOrNull();
}

bool CLocalHookSetBase::SetHook(const CHookDataBase* key, CObject* hook)
{
    CRef<CObject>& slot = m_Hooks[key];
    bool had = slot.NotEmpty();
    slot.Reset(hook);
    return had;
}

bool CLocalHookSetBase::ResetHook(const CHookDataBase* key)
{
    return m_Hooks.erase(key) != 0;
}


CObject* CPathHook::GetHook(const CObjectStack& stk) const
{
    if (m_Hooks.empty()) {
        return 0;
    }
    const string& path = stk.GetStackPath();
    auto it = m_Hooks.find(TKey(&stk, path));
    if (it == m_Hooks.end()) {
        it = m_Hooks.find(TKey(nullptr, path));
    }
    return it == m_Hooks.end() ? 0 : it->second.GetPointerOrNull();
}

int CPathHook::SetHook(const CObjectStack* stk, const string& path,
                       CObject* hook)
{
    TKey key(stk, path);
    auto it = m_Hooks.find(key);
    if ( !hook ) {
        if (it == m_Hooks.end()) {
            return 0;
        }
        m_Hooks.erase(it);
        return -1;
    }
    if (it != m_Hooks.end()) {
        it->second.Reset(hook);
        return 0;
    }
    m_Hooks[key].Reset(hook);
    return +1;
}


CHookDataBase::~CHookDataBase(void)
{
}

CRef<CObject> CHookDataBase::GetGlobalHook(void) const
{
    if ( !HaveHooks() ) {
        return CRef<CObject>();
    }
    CFastMutexGuard guard(s_HookRefMutex);
    return m_GlobalHook;
}

CRef<CObject> CHookDataBase::GetPathHook(const CObjectStack& stk) const
{
    if ( !HaveHooks() ) {
        return CRef<CObject>();
    }
    CFastMutexGuard guard(s_HookRefMutex);
    return CRef<CObject>(m_PathHooks.GetHook(stk));
}

CRef<CObject> CHookDataBase::GetLocalHook(const CLocalHookSetBase& key) const
{
    // The local set belongs to the calling stream's thread.
    return CRef<CObject>(key.GetHook(this));
}

void CHookDataBase::SetGlobalHook(CObject* hook)
{
    {
        CFastMutexGuard guard(s_HookRefMutex);
        if ( !m_GlobalHook ) {
            m_HookCount.fetch_add(1);
        }
        m_GlobalHook.Reset(hook);
    }
    x_Update(true);
}

void CHookDataBase::ResetGlobalHook(void)
{
    {
        CFastMutexGuard guard(s_HookRefMutex);
        if (m_GlobalHook) {
            m_HookCount.fetch_sub(1);
            m_GlobalHook.Reset();
        }
    }
    x_Update(false);
}

void CHookDataBase::SetLocalHook(CLocalHookSetBase& key, CObject* hook)
{
    if ( !key.SetHook(this, hook) ) {
        m_HookCount.fetch_add(1);
    }
    x_Update(true);
}

void CHookDataBase::ResetLocalHook(CLocalHookSetBase& key)
{
    if (key.ResetHook(this)) {
        m_HookCount.fetch_sub(1);
    }
    x_Update(false);
}

void CHookDataBase::SetPathHook(CObjectStack* stk, const string& path,
                                CObject* hook)
{
    {
        CFastMutexGuard guard(s_HookRefMutex);
        m_HookCount.fetch_add(m_PathHooks.SetHook(stk, path, hook));
    }
    if (stk  &&  hook) {
        stk->WatchPathHooks();
    }
    x_Update(true);
}


/////////////////////////////////////////////////////////////////////////////
// Hook interfaces

CReadObjectHook::~CReadObjectHook(void)
{
}

void CReadObjectHook::DefaultRead(CObjectIStream& in, const CObjectInfo& object)
{
    object.GetTypeInfo()->DefaultReadData(in, object.GetObjectPtr());
}

CWriteObjectHook::~CWriteObjectHook(void)
{
}

void CWriteObjectHook::DefaultWrite(CObjectOStream& out,
                                    const CConstObjectInfo& object)
{
    object.GetTypeInfo()->DefaultWriteData(out, object.GetObjectPtr());
}

CSkipObjectHook::~CSkipObjectHook(void)
{
}

void CSkipObjectHook::DefaultSkip(CObjectIStream& in, const CObjectTypeInfo& type)
{
    type.GetTypeInfo()->DefaultSkipData(in);
}

CCopyObjectHook::~CCopyObjectHook(void)
{
}

void CCopyObjectHook::DefaultCopy(CObjectStreamCopier& copier,
                                  const CObjectTypeInfo& type)
{
    type.GetTypeInfo()->DefaultCopyData(copier);
}

} // namespace vorn
