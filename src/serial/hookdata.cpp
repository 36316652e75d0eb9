/*
 * Stores the hooks that replace the normal reading, writing, skipping or copying of a type, member
 * or variant. A slot holds one global hook, hooks by path, and a count of what is set, which lets
 * lookups on a slot without hooks return before taking the lock. Hooks local to a stream live in
 * that stream's set, keyed by slot, and the slot counts them as well, so set and slot must change
 * together. The guard classes at the end install a hook for a stream, or globally without one, and
 * remember enough to remove it again in ResetHook.
 */
#include <serial/impl/hookdata.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/objhook.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <serial/impl/classinfob.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/member.hpp>
#include <algorithm>

namespace vorn {

// Hook references are read by streams on any thread while another thread may
// change them; the short critical section makes the copy of the reference
// well defined (the changes themselves also hold the type-information mutex).
DEFINE_STATIC_FAST_MUTEX(s_HookRefMutex);

/////////////////////////////////////////////////////////////////////////////
// CLocalHookSetBase: sorted by slot, the latest hook of a slot first

CLocalHookSetBase::~CLocalHookSetBase(void)
{
    // The slots may outlive the set, so their counts must be lowered before the entries vanish.
    Clear();
}

// Gives the first entry of the slot, or the place where one would be inserted. Callers must
// therefore compare the key before they use the entry.
std::vector<CLocalHookSetBase::THook>::iterator
CLocalHookSetBase::x_Find(const CHookDataBase* key)
{
    return std::lower_bound(m_Hooks.begin(), m_Hooks.end(), key,
                            [](const THook& h, const CHookDataBase* k)
                            { return h.first < k; });
}

std::vector<CLocalHookSetBase::THook>::const_iterator
CLocalHookSetBase::x_Find(const CHookDataBase* key) const
{
    return std::lower_bound(m_Hooks.begin(), m_Hooks.end(), key,
                            [](const THook& h, const CHookDataBase* k)
                            { return h.first < k; });
}

// The set keeps ownership of the returned hook. Null means that the slot has no local hook here.
CObject* CLocalHookSetBase::GetHook(const CHookDataBase* key) const
{
    auto it = x_Find(key);
    return it != m_Hooks.end()  &&  it->first == key
        ? it->second.GetPointerOrNull() : 0;
}

// Inserting at the lower bound puts the new hook in front of older ones for the same slot. After
// setting A and then B, GetHook gives B; one ResetHook removes B and A is in effect again.
void CLocalHookSetBase::SetHook(CHookDataBase* key, CObject* hook)
{
    m_Hooks.insert(x_Find(key), THook(key, CRef<CObject>(hook)));
}

// Takes away one hook, the latest, and reports whether there was one, so that the caller lowers
// the slot's count just when an entry really went.
bool CLocalHookSetBase::ResetHook(CHookDataBase* key)
{
    auto it = x_Find(key);
    if (it == m_Hooks.end()  ||  it->first != key) {
        return false;
    }
    m_Hooks.erase(it);
    return true;
}

// A slot with several hooks in this set is told once for each entry, matching the count added by
// each SetLocalHook. ForgetLocalHook does not touch the set, so the loop stays valid.
void CLocalHookSetBase::Clear(void)
{
    for (THook& h : m_Hooks) {
        h.first->ForgetLocalHook(*this);
    }
    m_Hooks.clear();
}


/////////////////////////////////////////////////////////////////////////////
// CHookDataBase

CHookDataBase::~CHookDataBase(void)
{
}

// Returns a counted reference copied under the lock, so the hook stays alive for the caller even
// if another thread resets it right after.
CRef<CObject> CHookDataBase::GetGlobalHook(void) const
{
    if ( !HaveHooks() ) {
        return CRef<CObject>();
    }
    CFastMutexGuard guard(s_HookRefMutex);
    return m_GlobalHook;
}

CRef<CObject> CHookDataBase::GetPathHook(CObjectStack& stk) const
{
    if ( !HaveHooks() ) {
        return CRef<CObject>();
    }
    CFastMutexGuard guard(s_HookRefMutex);
    // The reference is taken while the lock is still held; with a bare pointer the hook could be
    // destroyed before the caller used it.
    return CRef<CObject>(m_PathHooks.GetHook(stk));
}

// A local hook wins over the global one. Path hooks are not looked at here; they have their own
// lookup.
CRef<CObject> CHookDataBase::GetHook(const CLocalHookSetBase& key) const
{
    // The local set belongs to the calling stream's thread.
    CObject* local = key.GetHook(this);
    return local ? CRef<CObject>(local) : GetGlobalHook();
}

void CHookDataBase::x_CountDown(void)
{
    // never below zero: a reset without a set must not keep the slot hooked
    int count = m_HookCount.load();
    // A failed exchange loads the current number into count, so the test against zero is made anew
    // each time. If two threads both see 1, one stores 0 and the other then reads 0 and stops.
    while (count > 0  &&  !m_HookCount.compare_exchange_weak(count, count - 1)) {
    }
}

void CHookDataBase::SetGlobalHook(CObject* hook)
{
    {
        CFastMutexGuard guard(s_HookRefMutex);
        if (m_GlobalHook.GetPointerOrNull() != hook) {
            m_GlobalHook.Reset(hook);
        }
    }
    m_HookCount.fetch_add(1);
    // Comes last, when both the reference and the count show the new state; the other setters keep
    // the same order.
    x_Update(true);
}

void CHookDataBase::ResetGlobalHook(void)
{
    // Takes over the old reference, so that if it is the last one, the hook's destructor runs
    // after the lock is released and not under it.
    CRef<CObject> old;
    {
        CFastMutexGuard guard(s_HookRefMutex);
        old.Swap(m_GlobalHook);
    }
    x_CountDown();
    x_Update(false);
}

void CHookDataBase::SetLocalHook(CLocalHookSetBase& key, CObject* hook)
{
    key.SetHook(this, hook);
    m_HookCount.fetch_add(1);
    x_Update(true);
}

// The count goes down just when an entry was removed; resetting a slot that this stream never
// hooked leaves the hooks of others counted.
void CHookDataBase::ResetLocalHook(CLocalHookSetBase& key)
{
    if (key.ResetHook(this)) {
        x_CountDown();
    }
    x_Update(false);
}

// Called from the set's Clear, which empties the list itself, so just the count is left to adjust
// here. Removing the entry from the set here would break that loop.
void CHookDataBase::ForgetLocalHook(CLocalHookSetBase& /*key*/)
{
    x_CountDown();
}

// A null hook removes the one at that path. The count follows the result of the inner SetHook, so
// a call that changes nothing is not counted.
void CHookDataBase::SetPathHook(CObjectStack* stk, const string& path,
                                CObject* hook)
{
    bool changed;
    {
        CFastMutexGuard guard(s_HookRefMutex);
        changed = m_PathHooks.SetHook(stk, path, hook);
    }
    if (changed) {
        if (hook) {
            m_HookCount.fetch_add(1);
        } else {
            x_CountDown();
        }
    }
    // A stack is told to watch for path hooks when a hook is set for it; a null stack has nothing
    // to tell.
    if (stk  &&  hook  &&  !stk->IsWatchingPathHooks()) {
        stk->WatchPathHooks();
    }
    x_Update(true);
}

// Much like SetPathHook with a null hook, but it passes false to x_Update, as the other resets do.
void CHookDataBase::ResetPathHook(CObjectStack* stk, const string& path)
{
    bool changed;
    {
        CFastMutexGuard guard(s_HookRefMutex);
        changed = m_PathHooks.SetHook(stk, path, 0);
    }
    if (changed) {
        x_CountDown();
    }
    x_Update(false);
}


/////////////////////////////////////////////////////////////////////////////
// Hook interfaces

CReadObjectHook::~CReadObjectHook(void)
{
}

// Lets a hook fall back on the type's default reading, for instance to do something before or
// after it. The data goes into the object described by the info, which must therefore have a real
// object.
void CReadObjectHook::DefaultRead(CObjectIStream& in, const CObjectInfo& object)
{
    object.GetTypeInfo()->DefaultReadData(in, object.GetObjectPtr());
}

// Lets a read hook drop the value from the input without storing it anywhere.
void CReadObjectHook::DefaultSkip(CObjectIStream& in, const CObjectTypeInfo& type)
{
    type.GetTypeInfo()->DefaultSkipData(in);
}

CReadContainerElementHook::~CReadContainerElementHook(void)
{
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

// Lets a skip hook read the value after all, into an object that the hook supplies.
void CSkipObjectHook::DefaultRead(CObjectIStream& in, const CObjectInfo& object)
{
    object.GetTypeInfo()->DefaultReadData(in, object.GetObjectPtr());
}

CCopyObjectHook::~CCopyObjectHook(void)
{
}

// Takes a type and no object, because a copy goes from stream to stream.
void CCopyObjectHook::DefaultCopy(CObjectStreamCopier& copier,
                                  const CObjectTypeInfo& type)
{
    type.GetTypeInfo()->DefaultCopyData(copier);
}



/////////////////////////////////////////////////////////////////////////////
// CObjectHookGuardBase

// The description is not changed: its hook slots are, under their own lock.
static CTypeInfo* s_Mutable(const CObjectTypeInfo& info)
{
    return const_cast<CTypeInfo*>(info.GetTypeInfo());
}

/// Locally with a stream, else globally (when the kind has global hooks).
template<class TOwner, class TStream, class THook>
static void s_Install(TOwner* owner, TStream* stream, THook* hook,
                      void (TOwner::*local)(TStream&, THook*),
                      void (TOwner::*global)(THook*))
{
    // With neither a stream nor a global setter nothing is installed, and no error is raised.
    if (stream) {
        (owner->*local)(*stream, hook);
    } else if (global) {
        (owner->*global)(hook);
    }
}

// All the guard constructors work alike: they store the stream, the kind of hook and the kind of
// target, which ResetHook later uses to pick the matching resetter. A null stream asks for a
// global hook.
CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           CReadObjectHook& hook,
                                           CObjectIStream* in)
    : m_Stream(in), m_Hook(&hook), m_HookKind(eHook_Read),
      m_HookTarget(eHookTarget_Type)
{
    s_Install(s_Mutable(info), in, &hook, &CTypeInfo::SetLocalReadHook,
              &CTypeInfo::SetGlobalReadHook);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           CWriteObjectHook& hook,
                                           CObjectOStream* out)
    : m_Stream(out), m_Hook(&hook), m_HookKind(eHook_Write),
      m_HookTarget(eHookTarget_Type)
{
    s_Install(s_Mutable(info), out, &hook, &CTypeInfo::SetLocalWriteHook,
              &CTypeInfo::SetGlobalWriteHook);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           CSkipObjectHook& hook,
                                           CObjectIStream* in)
    : m_Stream(in), m_Hook(&hook), m_HookKind(eHook_Skip),
      m_HookTarget(eHookTarget_Type)
{
    // Skip hooks have no global form, so a null setter is passed. The cast is needed for the
    // template to deduce its types from a null value.
    s_Install(s_Mutable(info), in, &hook, &CTypeInfo::SetLocalSkipHook,
              (void (CTypeInfo::*)(CSkipObjectHook*)) 0);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           CCopyObjectHook& hook,
                                           CObjectStreamCopier* copier)
    : m_Stream(copier), m_Hook(&hook), m_HookKind(eHook_Copy),
      m_HookTarget(eHookTarget_Type)
{
    s_Install(s_Mutable(info), copier, &hook, &CTypeInfo::SetLocalCopyHook,
              &CTypeInfo::SetGlobalCopyHook);
}

namespace {
/// The member or variant `id` of the class or choice the info describes;
/// an unknown name is the item list's error.
CMemberInfo* s_GuardMember(const CObjectTypeInfo& info, const string& id)
{
    // The cast down is valid because the items of a class type are members. The const is taken off
    // for the same reason as in s_Mutable.
    return const_cast<CMemberInfo*>(static_cast<const CMemberInfo*>(
        info.GetClassTypeInfo()->GetItemInfo(id)));
}

CVariantInfo* s_GuardVariant(const CObjectTypeInfo& info, const string& id)
{
    return const_cast<CVariantInfo*>(static_cast<const CVariantInfo*>(
        info.GetChoiceTypeInfo()->GetItemInfo(id)));
}
} // namespace

// For members and variants the name is kept too, as ResetHook gets just the type and must find the
// item again.
CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CReadClassMemberHook& hook,
                                           CObjectIStream* in)
    : m_Stream(in), m_Hook(&hook), m_HookKind(eHook_Read),
      m_HookTarget(eHookTarget_Member), m_Id(id)
{
    s_Install(s_GuardMember(info, id), in, &hook, &CMemberInfo::SetLocalReadHook,
              &CMemberInfo::SetGlobalReadHook);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CWriteClassMemberHook& hook,
                                           CObjectOStream* out)
    : m_Stream(out), m_Hook(&hook), m_HookKind(eHook_Write),
      m_HookTarget(eHookTarget_Member), m_Id(id)
{
    s_Install(s_GuardMember(info, id), out, &hook, &CMemberInfo::SetLocalWriteHook,
              &CMemberInfo::SetGlobalWriteHook);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CSkipClassMemberHook& hook,
                                           CObjectIStream* in)
    : m_Stream(in), m_Hook(&hook), m_HookKind(eHook_Skip),
      m_HookTarget(eHookTarget_Member), m_Id(id)
{
    // A null setter again: without a stream, a member skip hook is not installed.
    s_Install(s_GuardMember(info, id), in, &hook, &CMemberInfo::SetLocalSkipHook,
              (void (CMemberInfo::*)(CSkipClassMemberHook*)) 0);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CCopyClassMemberHook& hook,
                                           CObjectStreamCopier* copier)
    : m_Stream(copier), m_Hook(&hook), m_HookKind(eHook_Copy),
      m_HookTarget(eHookTarget_Member), m_Id(id)
{
    s_Install(s_GuardMember(info, id), copier, &hook, &CMemberInfo::SetLocalCopyHook,
              &CMemberInfo::SetGlobalCopyHook);
}


CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CReadChoiceVariantHook& hook,
                                           CObjectIStream* in)
    : m_Stream(in), m_Hook(&hook), m_HookKind(eHook_Read),
      m_HookTarget(eHookTarget_Variant), m_Id(id)
{
    s_Install(s_GuardVariant(info, id), in, &hook, &CVariantInfo::SetLocalReadHook,
              &CVariantInfo::SetGlobalReadHook);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CWriteChoiceVariantHook& hook,
                                           CObjectOStream* out)
    : m_Stream(out), m_Hook(&hook), m_HookKind(eHook_Write),
      m_HookTarget(eHookTarget_Variant), m_Id(id)
{
    s_Install(s_GuardVariant(info, id), out, &hook, &CVariantInfo::SetLocalWriteHook,
              &CVariantInfo::SetGlobalWriteHook);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CSkipChoiceVariantHook& hook,
                                           CObjectIStream* in)
    : m_Stream(in), m_Hook(&hook), m_HookKind(eHook_Skip),
      m_HookTarget(eHookTarget_Variant), m_Id(id)
{
    s_Install(s_GuardVariant(info, id), in, &hook, &CVariantInfo::SetLocalSkipHook,
              (void (CVariantInfo::*)(CSkipChoiceVariantHook*)) 0);
}

CObjectHookGuardBase::CObjectHookGuardBase(const CObjectTypeInfo& info,
                                           const string& id,
                                           CCopyChoiceVariantHook& hook,
                                           CObjectStreamCopier* copier)
    : m_Stream(copier), m_Hook(&hook), m_HookKind(eHook_Copy),
      m_HookTarget(eHookTarget_Variant), m_Id(id)
{
    s_Install(s_GuardVariant(info, id), copier, &hook, &CVariantInfo::SetLocalCopyHook,
              &CVariantInfo::SetGlobalCopyHook);
}

// Removes no hook by itself. The hook stays installed until ResetHook is called, which needs the
// type description that the guard does not store.
CObjectHookGuardBase::~CObjectHookGuardBase(void)
{
}

// Must get the same type as the constructor did, and while the stream still exists if one was
// given. The kind and target are cleared at the end, so a second call does nothing.
void CObjectHookGuardBase::ResetHook(const CObjectTypeInfo& info)
{
    if (m_HookTarget == eHookTarget_Type) {
        x_ResetTypeHook(s_Mutable(info));
    } else if (m_HookTarget == eHookTarget_Member) {
        x_ResetMemberHook(s_GuardMember(info, m_Id));
    } else if (m_HookTarget == eHookTarget_Variant) {
        x_ResetVariantHook(s_GuardVariant(info, m_Id));
    }
    m_HookKind = eHook_None;
    m_HookTarget = eHookTarget_None;
}

// The two owners have resetters of the same names and stream arguments.
template<class TOwner>
static void s_ResetHook(TOwner* owner, CObjectHookGuardBase::EHookKind kind,
                        void* stream)
{
    // The stream was stored as a void pointer, so each case must cast it back to exactly the type
    // its constructor took: input for read and skip, output for write, copier for copy. A null
    // stream means that the global hook was set.
    switch (kind) {
    case CObjectHookGuardBase::eHook_Read:
        if (stream) {
            owner->ResetLocalReadHook(*static_cast<CObjectIStream*>(stream));
        } else {
            owner->ResetGlobalReadHook();
        }
        break;
    case CObjectHookGuardBase::eHook_Write:
        if (stream) {
            owner->ResetLocalWriteHook(*static_cast<CObjectOStream*>(stream));
        } else {
            owner->ResetGlobalWriteHook();
        }
        break;
    case CObjectHookGuardBase::eHook_Skip:
        // Nothing was installed for a skip hook without a stream, so there is nothing to undo.
        if (stream) {
            owner->ResetLocalSkipHook(*static_cast<CObjectIStream*>(stream));
        }
        break;
    case CObjectHookGuardBase::eHook_Copy:
        if (stream) {
            owner->ResetLocalCopyHook(*static_cast<CObjectStreamCopier*>(stream));
        } else {
            owner->ResetGlobalCopyHook();
        }
        break;
    // Reached when the kind is eHook_None, which is left after a reset.
    default:
        break;
    }
}

void CObjectHookGuardBase::x_ResetTypeHook(CTypeInfo* type)
{
    s_ResetHook(type, m_HookKind, m_Stream);
}

void CObjectHookGuardBase::x_ResetMemberHook(CMemberInfo* member)
{
    s_ResetHook(member, m_HookKind, m_Stream);
}

void CObjectHookGuardBase::x_ResetVariantHook(CVariantInfo* variant)
{
    s_ResetHook(variant, m_HookKind, m_Stream);
}

} // namespace vorn
