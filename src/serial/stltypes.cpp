/*
 * Builds and hands out the run-time descriptions of standard containers and smart pointers. A
 * container description answers default-value questions through function pointers installed after
 * construction, and a map-like one also produces a two-member class description for its key and
 * value pair. Single-argument descriptions are looked up by argument in one cache per kind, under
 * the global type-info mutex. Two-argument requests go straight to the given creator, while the
 * GetInfo pair fills storage owned by the caller under the same mutex.
 */
#include <serial/impl/stltypes.hpp>
#include <serial/serialimpl.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/exception.hpp>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// CStlOneArgTemplate, CStlTwoArgsTemplate

CStlOneArgTemplate::CStlOneArgTemplate(size_t size, TTypeInfo type,
                                       bool randomOrder)
    : CContainerTypeInfo(size, type, randomOrder), m_IsDefault(0), m_SetDefault(0)
{
}

CStlOneArgTemplate::CStlOneArgTemplate(size_t size, const CTypeRef& type,
                                       bool randomOrder)
    : CContainerTypeInfo(size, type, randomOrder), m_IsDefault(0), m_SetDefault(0)
{
}

CStlOneArgTemplate::CStlOneArgTemplate(size_t size, TTypeInfo type,
                                       bool randomOrder, const string& name)
    : CContainerTypeInfo(size, name, type, randomOrder),
      m_IsDefault(0), m_SetDefault(0)
{
}

// Must run before IsDefault or SetDefault is called: the constructors leave both pointers null,
// and those methods call through them unchecked. The create function is stored by the base class
// instead.
void CStlOneArgTemplate::SetMemFunctions(TTypeCreate create,
                                         TIsDefaultFunction isDefault,
                                         TSetDefaultFunction setDefault)
{
    SetCreateFunction(create);
    m_IsDefault = isDefault;
    m_SetDefault = setDefault;
}

bool CStlOneArgTemplate::IsDefault(TConstObjectPtr objectPtr) const
{
    return m_IsDefault(objectPtr);
}

void CStlOneArgTemplate::SetDefault(TObjectPtr objectPtr) const
{
    m_SetDefault(objectPtr);
}

// The base gets a recipe for the element description, not a finished one. CreateElementTypeInfo
// reads the key and value fields, which are initialized only after the base constructor returns,
// so resolving the reference earlier would read unset fields.
CStlTwoArgsTemplate::CStlTwoArgsTemplate(size_t size, TTypeInfo keyType,
                                         TPointerOffsetType keyOffset,
                                         TTypeInfo valueType,
                                         TPointerOffsetType valueOffset,
                                         bool randomOrder)
    : CStlOneArgTemplate(size, CTypeRef(&CreateElementTypeInfo, CTypeRef(this)),
                         randomOrder),
      m_KeyType(keyType), m_KeyOffset(keyOffset),
      m_ValueType(valueType), m_ValueOffset(valueOffset)
{
}

CStlTwoArgsTemplate::CStlTwoArgsTemplate(size_t size, const CTypeRef& keyType,
                                         TPointerOffsetType keyOffset,
                                         const CTypeRef& valueType,
                                         TPointerOffsetType valueOffset,
                                         bool randomOrder)
    : CStlOneArgTemplate(size, CTypeRef(&CreateElementTypeInfo, CTypeRef(this)),
                         randomOrder),
      m_KeyType(keyType), m_KeyOffset(keyOffset),
      m_ValueType(valueType), m_ValueOffset(valueOffset)
{
}

TTypeInfo CStlTwoArgsTemplate::CreateElementTypeInfo(TTypeInfo argType)
{
    // The cast is unchecked, so argType must be a CStlTwoArgsTemplate; the constructors guarantee
    // this by binding the function to their own object.
    const CStlTwoArgsTemplate* mapType =
        static_cast<const CStlTwoArgsTemplate*>(argType);
    CClassTypeInfo* classInfo = CClassInfoHelperBase::CreateClassInfo(
        "", 1, static_cast<const void*>(0), &CVoidTypeFunctions::Create,
        CClassTypeInfoBase::GetPlaceholderId(), 0);
    // Fixed order: the key is always described before the value.
    classInfo->SetRandomOrder(false);
    // There is no sample pair to take addresses from, so the offset itself is passed as an address
    // counted from zero. A value at offset 8 inside the pair is given as address 8.
    classInfo->AddMember(mapType->GetKeyId(),
                         reinterpret_cast<const void*>(mapType->m_KeyOffset),
                         mapType->m_KeyType);
    classInfo->AddMember(mapType->GetValueId(),
                         reinterpret_cast<const void*>(mapType->m_ValueOffset),
                         mapType->m_ValueType);
    // Comes after both AddMember calls so that key and value are both there to receive tags.
    classInfo->AssignItemsTags();
    return classInfo;
}


/////////////////////////////////////////////////////////////////////////////
// CStlClassInfoUtil

namespace {

/// One cache per kind; kept for the life of the process, as the
/// descriptions in it are.
CTypeInfoMap& s_Map(int kind)
{
    // Valid kinds are 0 to 10 and the index is not checked, so a new kind needs a larger array.
    static CTypeInfoMap* maps = new CTypeInfoMap[11];
    return maps[kind];
}

TTypeInfo s_Get(int kind, TTypeInfo arg, CStlClassInfoUtil::TTypeInfoCreator1 f)
{
    // Held for the whole lookup, including a call of f made during it, so two threads cannot work
    // on a cache at once.
    CMutexGuard guard(GetTypeInfoMutex());
    return s_Map(kind).GetTypeInfo(arg, f);
}

} // namespace

// Each wrapper below needs its own kind number. The caches are keyed by the argument alone, so if
// list and vector shared a number, a vector of int could receive the description made for a list
// of int.
TTypeInfo CStlClassInfoUtil::Get_list(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(0, arg, f); }
TTypeInfo CStlClassInfoUtil::GetSet_list(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(1, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_vector(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(2, arg, f); }
TTypeInfo CStlClassInfoUtil::GetSet_vector(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(3, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_set(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(4, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_multiset(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(5, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_CRef(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(6, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_distinct_set(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(10, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_CConstRef(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(7, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_auto_ptr(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(8, arg, f); }
TTypeInfo CStlClassInfoUtil::Get_AutoPtr(TTypeInfo arg, TTypeInfoCreator1 f)
{ return s_Get(9, arg, f); }

// Nothing is cached here: f runs on each call, and whether equal arguments give the same
// description depends on f.
TTypeInfo CStlClassInfoUtil::Get_map(TTypeInfo arg1, TTypeInfo arg2,
                                     TTypeInfoCreator2 f)
{
    return f(arg1, arg2);
}

TTypeInfo CStlClassInfoUtil::Get_multimap(TTypeInfo arg1, TTypeInfo arg2,
                                          TTypeInfoCreator2 f)
{
    return f(arg1, arg2);
}

// The storage must start null and outlive the calls. Only the first successful call uses arg and
// f; later calls return the stored description even for another arg. If f throws, storage stays
// null and the next call tries again.
TTypeInfo CStlClassInfoUtil::GetInfo(TTypeInfo& storage, TTypeInfo arg,
                                     TTypeInfoCreator1 f)
{
    CMutexGuard guard(GetTypeInfoMutex());
    if ( !storage ) {
        storage = f(arg);
    }
    return storage;
}

TTypeInfo CStlClassInfoUtil::GetInfo(TTypeInfo& storage, TTypeInfo arg1,
                                     TTypeInfo arg2, TTypeInfoCreator2 f)
{
    CMutexGuard guard(GetTypeInfoMutex());
    if ( !storage ) {
        storage = f(arg1, arg2);
    }
    return storage;
}

void CStlClassInfoUtil::ThrowDuplicateElementError(void)
{
    SERIAL_THROW(eFail, "duplicate element of unique container");
}

void CStlClassInfoUtil::CannotGetElementOfSet(void)
{
    SERIAL_THROW(eFail, "cannot get pointer to element of set");
}

} // namespace vorn
