/*
 * Keeps what serial type descriptions share: family and size, names, tag, optional namespace data,
 * and one hook slot each for reading, writing, skipping and copying. A slot pairs a default
 * function with a hook-aware one, which looks for a hook through s_FindHook() and falls back to
 * the default when there is none. The defaults start as those of CVoidTypeFunctions, until
 * SetReadFunction() and its siblings replace them. Local hooks are stored under a key of the
 * stream, so a setter and the matching dispatch function have to use the same key. An internal
 * name must be set before the module name.
 */
#include <serial/impl/typeinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/exception.hpp>
#include <serial/objhook.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>

namespace vorn {

DEFINE_STATIC_MUTEX(s_TypeInfoMutex);

// CTypeRef locks this mutex while it resolves, copies or drops an unresolved reference. Resolving
// one reference can resolve another on the same thread, so the mutex has to allow nested locking.
SSystemMutex& GetTypeInfoMutex(void)
{
    return s_TypeInfoMutex;
}

// Leaves m_Name empty, which SetInternalName() requires; a type built with a nonempty name can no
// longer become internal.
CTypeInfo::CTypeInfo(ETypeFamily family, size_t size)
    : m_TypeFamily(family), m_Size(size),
      m_ReadHookData(&CVoidTypeFunctions::Read, &CTypeInfoFunctions::ReadWithHook),
      m_WriteHookData(&CVoidTypeFunctions::Write, &CTypeInfoFunctions::WriteWithHook),
      m_SkipHookData(&CVoidTypeFunctions::Skip, &CTypeInfoFunctions::SkipWithHook),
      m_CopyHookData(&CVoidTypeFunctions::Copy, &CTypeInfoFunctions::CopyWithHook)
{
    x_Init();
}

// The name must not be null, because a string is built from it.
CTypeInfo::CTypeInfo(ETypeFamily family, size_t size, const char* name)
    : m_TypeFamily(family), m_Size(size), m_Name(name),
      m_ReadHookData(&CVoidTypeFunctions::Read, &CTypeInfoFunctions::ReadWithHook),
      m_WriteHookData(&CVoidTypeFunctions::Write, &CTypeInfoFunctions::WriteWithHook),
      m_SkipHookData(&CVoidTypeFunctions::Skip, &CTypeInfoFunctions::SkipWithHook),
      m_CopyHookData(&CVoidTypeFunctions::Copy, &CTypeInfoFunctions::CopyWithHook)
{
    x_Init();
}

CTypeInfo::CTypeInfo(ETypeFamily family, size_t size, const string& name)
    : m_TypeFamily(family), m_Size(size), m_Name(name),
      m_ReadHookData(&CVoidTypeFunctions::Read, &CTypeInfoFunctions::ReadWithHook),
      m_WriteHookData(&CVoidTypeFunctions::Write, &CTypeInfoFunctions::WriteWithHook),
      m_SkipHookData(&CVoidTypeFunctions::Skip, &CTypeInfoFunctions::SkipWithHook),
      m_CopyHookData(&CVoidTypeFunctions::Copy, &CTypeInfoFunctions::CopyWithHook)
{
    x_Init();
}

// Runs from each constructor, so a new field with a fixed starting value needs to be set only
// here.
void CTypeInfo::x_Init(void)
{
    m_CodeVersion = 0;
    m_DataSpec = 0;
    m_IsCObject = false;
    m_IsInternal = false;
    // The tag stays -1 with automatic tagging until SetTag() is called.
    m_Tag = -1;
    m_TagClass = CAsnBinaryDefs::eUniversal;
    m_TagType = CAsnBinaryDefs::eAutomatic;
    m_TagConstructed = CAsnBinaryDefs::eConstructed;
    m_CreateFunction = &CVoidTypeFunctions::Create;
}

CTypeInfo::~CTypeInfo(void)
{
}

// An internal type hides its name here and shows it through GetInternalName() instead. After
// SetInternalName("item"), this returns an empty string and GetInternalName() returns "item"; for
// a type built with the name "item" it is the other way round.
const string& CTypeInfo::GetName(void) const
{
    return m_IsInternal ? CVornEmptyString::Get() : m_Name;
}

const string& CTypeInfo::GetModuleName(void) const
{
    return m_IsInternal ? CVornEmptyString::Get() : m_ModuleName;
}

const string& CTypeInfo::GetInternalName(void) const
{
    return m_IsInternal ? m_Name : CVornEmptyString::Get();
}

// Shares m_ModuleName with GetModuleName(); m_IsInternal decides which of the two returns it, so
// at most one of them gives a nonempty string.
const string& CTypeInfo::GetInternalModuleName(void) const
{
    return m_IsInternal ? m_ModuleName : CVornEmptyString::Get();
}

void CTypeInfo::SetModuleName(const string& name)
{
    // A nonempty module name is final, and even setting the same name again throws. Setting an
    // empty one changes nothing and leaves the name open.
    if ( !m_ModuleName.empty() ) {
        SERIAL_THROW(eFail, "cannot change module name");
    }
    m_ModuleName = name;
}

void CTypeInfo::SetModuleName(const char* name)
{
    SetModuleName(string(name));
}

void CTypeInfo::SetInternalName(const string& name)
{
    // The type must still have neither name nor module, because flipping m_IsInternal would make
    // names that callers could already read vanish from GetName() and GetModuleName(). The module
    // of an internal type is therefore set after this call.
    if (m_IsInternal  ||  !m_Name.empty()  ||  !m_ModuleName.empty()) {
        SERIAL_THROW(eFail, "cannot change (internal) name");
    }
    m_IsInternal = true;
    m_Name = name;
}

// Creates the namespace data on the first set, so types without such settings carry only a null
// pointer. The method is const because the namespace setters work on const type descriptions.
CNamespaceInfoItem& CTypeInfo::x_CreateInfoItemIfNeeded(void) const
{
    if ( !m_InfoItem ) {
        m_InfoItem.reset(new CNamespaceInfoItem);
    }
    return *m_InfoItem;
}

bool CTypeInfo::HasNamespaceName(void) const
{
    return m_InfoItem  &&  m_InfoItem->HasNamespaceName();
}

// Without namespace data this gives the empty string rather than creating the item, so asking
// never changes the type.
const string& CTypeInfo::GetNamespaceName(void) const
{
    return m_InfoItem ? m_InfoItem->GetNamespaceName() : CVornEmptyString::Get();
}

// Returns this type so that calls can be chained.
const CTypeInfo* CTypeInfo::SetNamespaceName(const string& name) const
{
    x_CreateInfoItemIfNeeded().SetNamespaceName(name);
    return this;
}

bool CTypeInfo::HasNamespacePrefix(void) const
{
    return m_InfoItem  &&  m_InfoItem->HasNamespacePrefix();
}

const string& CTypeInfo::GetNamespacePrefix(void) const
{
    return m_InfoItem ? m_InfoItem->GetNamespacePrefix() : CVornEmptyString::Get();
}

void CTypeInfo::SetNamespacePrefix(const string& prefix) const
{
    x_CreateInfoItemIfNeeded().SetNamespacePrefix(prefix);
}

// eNsQualifiedNotSet tells a type that was never configured from one where SetNsQualified(false)
// was called.
ENsQualifiedMode CTypeInfo::IsNsQualified(void) const
{
    return m_InfoItem ? m_InfoItem->IsNsQualified() : eNsQualifiedNotSet;
}

const CTypeInfo* CTypeInfo::SetNsQualified(bool qualified) const
{
    x_CreateInfoItemIfNeeded().SetNsQualified(qualified);
    return this;
}

// Changes number, class and tagging type together; m_TagConstructed keeps the value given by
// x_Init().
const CTypeInfo* CTypeInfo::SetTag(int tag, ETagClass tagclass, ETagType tagtype)
{
    m_Tag = tag;
    m_TagClass = tagclass;
    m_TagType = tagtype;
    return this;
}

// The base answer is to refuse: a type whose objects may live on the heap needs its own Delete().
void CTypeInfo::Delete(TObjectPtr /*object*/) const
{
    SERIAL_THROW(eIllegalCall, "This type cannot be allocated on heap");
}

void CTypeInfo::DeleteExternalObjects(TObjectPtr /*object*/) const
{
}

const CObject* CTypeInfo::GetCObjectPtr(TConstObjectPtr /*object*/) const
{
    return 0;
}

// The base answer ignores the object and takes the declared type as the real one.
TTypeInfo CTypeInfo::GetRealTypeInfo(TConstObjectPtr /*object*/) const
{
    return this;
}

bool CTypeInfo::IsParentClassOf(const CClassTypeInfo* /*classInfo*/) const
{
    return false;
}

// Types are compared by address, so two separate descriptions with equal names count as different
// types.
bool CTypeInfo::IsType(TTypeInfo type) const
{
    return this == type;
}

EMayContainType CTypeInfo::GetMayContainType(TTypeInfo /*type*/) const
{
    return eMayContainNo;
}

// Replaces only the default function of the slot, the one used when no hook applies. The same
// holds for the three setters that follow.
void CTypeInfo::SetReadFunction(TTypeReadFunction func)
{
    m_ReadHookData.SetDefaultFunction(func);
}

void CTypeInfo::SetWriteFunction(TTypeWriteFunction func)
{
    m_WriteHookData.SetDefaultFunction(func);
}

void CTypeInfo::SetSkipFunction(TTypeSkipFunction func)
{
    m_SkipHookData.SetDefaultFunction(func);
}

void CTypeInfo::SetCopyFunction(TTypeCopyFunction func)
{
    m_CopyHookData.SetDefaultFunction(func);
}


/////////////////////////////////////////////////////////////////////////////
// Hook setters

void CTypeInfo::SetGlobalReadHook(CReadObjectHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetGlobalHook, hook); }
void CTypeInfo::ResetGlobalReadHook(void)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::ResetGlobalHook); }
// The key comes from the stream, so the hook applies to this stream only. ReadWithHook() looks it
// up under the same m_ObjectHookKey.
void CTypeInfo::SetLocalReadHook(CObjectIStream& in, CReadObjectHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetLocalHook, in.m_ObjectHookKey, hook); }
void CTypeInfo::ResetLocalReadHook(CObjectIStream& in)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::ResetLocalHook, in.m_ObjectHookKey); }
void CTypeInfo::SetPathReadHook(CObjectIStream* in, const string& path,
                                CReadObjectHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetPathHook, in, path, hook); }

void CTypeInfo::SetGlobalWriteHook(CWriteObjectHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetGlobalHook, hook); }
void CTypeInfo::ResetGlobalWriteHook(void)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::ResetGlobalHook); }
void CTypeInfo::SetLocalWriteHook(CObjectOStream& out, CWriteObjectHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetLocalHook, out.m_ObjectHookKey, hook); }
void CTypeInfo::ResetLocalWriteHook(CObjectOStream& out)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::ResetLocalHook, out.m_ObjectHookKey); }
void CTypeInfo::SetPathWriteHook(CObjectOStream* out, const string& path,
                                 CWriteObjectHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetPathHook, out, path, hook); }

// Skip hooks use m_ObjectSkipHookKey, apart from the m_ObjectHookKey of read hooks, so one input
// stream can carry both kinds for the same type.
void CTypeInfo::SetLocalSkipHook(CObjectIStream& in, CSkipObjectHook* hook)
{
    ChangeHookData(m_SkipHookData, &CHookDataBase::SetLocalHook,
             in.m_ObjectSkipHookKey, hook);
    // The stream is also told which type is being watched, a step the other hook setters here do
    // not take.
    in.AddMonitorType(this);
}
void CTypeInfo::ResetLocalSkipHook(CObjectIStream& in)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::ResetLocalHook, in.m_ObjectSkipHookKey); }
void CTypeInfo::SetPathSkipHook(CObjectIStream* in, const string& path,
                                CSkipObjectHook* hook)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::SetPathHook, in, path, hook); }

void CTypeInfo::SetGlobalCopyHook(CCopyObjectHook* hook)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::SetGlobalHook, hook); }
void CTypeInfo::ResetGlobalCopyHook(void)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::ResetGlobalHook); }
void CTypeInfo::SetLocalCopyHook(CObjectStreamCopier& copier,
                                 CCopyObjectHook* hook)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::SetLocalHook, copier.m_ObjectHookKey, hook); }
void CTypeInfo::ResetLocalCopyHook(CObjectStreamCopier& copier)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::ResetLocalHook, copier.m_ObjectHookKey); }
// A null copier is passed on as a null stack, since In() cannot be called on it.
void CTypeInfo::SetPathCopyHook(CObjectStreamCopier* copier,
                                const string& path, CCopyObjectHook* hook)
{
    // Copy paths are those of the copier's input stream.
    ChangeHookData(m_CopyHookData, &CHookDataBase::SetPathHook,
             copier ? static_cast<CObjectStack*>(&copier->In()) : nullptr,
             path, hook);
}


/////////////////////////////////////////////////////////////////////////////
// Hook dispatch: local, then global, then by path, else the default

namespace {

// The caller must name the hook class that belongs to the given slot, because the cast from
// CObject is unchecked. The stack supplies the current path for path hooks.
template<class THook, class TData, class TKey>
CRef<THook> s_FindHook(const TData& data, const TKey& key, CObjectStack& stk)
{
    // GetHook() covers local and global hooks, so a path hook is consulted only when neither
    // exists.
    CRef<CObject> hook = data.GetHook(key);
    if ( !hook ) {
        hook = data.GetPathHook(stk);
    }
    // The returned CRef holds its own reference, which keeps the hook alive while it runs even if
    // it is reset meanwhile. With no hook found the CRef is null.
    return CRef<THook>(static_cast<THook*>(hook.GetPointerOrNull()));
}

} // namespace

void CTypeInfoFunctions::ReadWithHook(CObjectIStream& in, TTypeInfo type,
                                      TObjectPtr object)
{
    CRef<CReadObjectHook> hook =
        s_FindHook<CReadObjectHook>(type->m_ReadHookData, in.m_ObjectHookKey, in);
    // DefaultReadData() goes past the hook lookup; starting the hooked read again from here would
    // recurse without end.
    if ( !hook ) {
        type->DefaultReadData(in, object);
        return;
    }
    // The hook takes over the whole read: nothing is read into the object afterwards, so the hook
    // has to consume the value itself.
    hook->ReadObject(in, CObjectInfo(object, type));
}

void CTypeInfoFunctions::WriteWithHook(CObjectOStream& out, TTypeInfo type,
                                       TConstObjectPtr object)
{
    CRef<CWriteObjectHook> hook =
        s_FindHook<CWriteObjectHook>(type->m_WriteHookData, out.m_ObjectHookKey, out);
    if ( !hook ) {
        type->DefaultWriteData(out, object);
        return;
    }
    hook->WriteObject(out, CConstObjectInfo(object, type));
}

void CTypeInfoFunctions::SkipWithHook(CObjectIStream& in, TTypeInfo type)
{
    // Skipping has no target object, so the hook is given the type alone.
    CRef<CSkipObjectHook> hook =
        s_FindHook<CSkipObjectHook>(type->m_SkipHookData, in.m_ObjectSkipHookKey, in);
    if ( !hook ) {
        type->DefaultSkipData(in);
        return;
    }
    hook->SkipObject(in, CObjectTypeInfo(type));
}

void CTypeInfoFunctions::CopyWithHook(CObjectStreamCopier& copier,
                                      TTypeInfo type)
{
    // The local key belongs to the copier, while the path is taken from its input stream, matching
    // SetLocalCopyHook() and SetPathCopyHook().
    CRef<CCopyObjectHook> hook =
        s_FindHook<CCopyObjectHook>(type->m_CopyHookData, copier.m_ObjectHookKey,
                                    copier.In());
    if ( !hook ) {
        type->DefaultCopyData(copier);
        return;
    }
    hook->CopyObject(copier, CObjectTypeInfo(type));
}

} // namespace vorn
