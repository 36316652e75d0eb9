/*
 * Keeps the process-wide registry of class descriptions and answers questions about them.
 * Construction enters an object into one shared set and destruction takes it out; either step
 * throws away the two lookup indexes, by type id and by name, which the next lookup rebuilds from
 * the set. One mutex guards the set, the indexes and the module names. Separately, each
 * description caches whether a given type can occur somewhere inside it, under the
 * type-information mutex. The hook classes at the end run a user function before or after the
 * default reading or writing of an object.
 */
#include <serial/impl/classinfob.hpp>
#include <serial/impl/member.hpp>
#include <serial/exception.hpp>
#include <serial/objectinfo.hpp>

namespace vorn {

DEFINE_STATIC_MUTEX(s_ClassInfoMutex);

// Plain pointers set to 0 need no run-time construction, so a description built during static
// initialisation in another source file can register at once. Register creates the set on first
// use.
CClassTypeInfoBase::TClasses*       CClassTypeInfoBase::sm_Classes = 0;
CClassTypeInfoBase::TClassesById*   CClassTypeInfoBase::sm_ClassesById = 0;
CClassTypeInfoBase::TClassesByName* CClassTypeInfoBase::sm_ClassesByName = 0;
std::set<string>*                   CClassTypeInfoBase::sm_Modules = 0;

// The unnamed pointer only selects the overload, and its value is not used. A pointer to a class
// derived from CObject converts to const CObject* in preference to const void*, so such a class
// gets the overload that passes true.
CClassTypeInfoBase::CClassTypeInfoBase(ETypeFamily typeFamily, size_t size,
                                       const char* name, const void*,
                                       TTypeCreate createFunc,
                                       const std::type_info& ti)
    : CTypeInfo(typeFamily, size, name)
{
    x_InitClassTypeInfoBase(false, createFunc, ti);
}

CClassTypeInfoBase::CClassTypeInfoBase(ETypeFamily typeFamily, size_t size,
                                       const char* name, const CObject*,
                                       TTypeCreate createFunc,
                                       const std::type_info& ti)
    : CTypeInfo(typeFamily, size, name)
{
    x_InitClassTypeInfoBase(true, createFunc, ti);
}

CClassTypeInfoBase::CClassTypeInfoBase(ETypeFamily typeFamily, size_t size,
                                       const string& name, const void*,
                                       TTypeCreate createFunc,
                                       const std::type_info& ti)
    : CTypeInfo(typeFamily, size, name)
{
    x_InitClassTypeInfoBase(false, createFunc, ti);
}

CClassTypeInfoBase::CClassTypeInfoBase(ETypeFamily typeFamily, size_t size,
                                       const string& name, const CObject*,
                                       TTypeCreate createFunc,
                                       const std::type_info& ti)
    : CTypeInfo(typeFamily, size, name)
{
    x_InitClassTypeInfoBase(true, createFunc, ti);
}

/// Registered before its members exist.
void CClassTypeInfoBase::x_InitClassTypeInfoBase(bool isCObject,
                                                 TTypeCreate createFunc,
                                                 const std::type_info& ti)
{
    SetCObject(isCObject);
    // Universal tag 16 is the ASN.1 tag of SEQUENCE.
    SetTag(16, CAsnBinaryDefs::eUniversal, CAsnBinaryDefs::eAutomatic);
    InitClassTypeInfoBase(ti);
    SetCreateFunction(createFunc);
}

CClassTypeInfoBase::~CClassTypeInfoBase(void)
{
    Deregister();
}

void CClassTypeInfoBase::InitClassTypeInfoBase(const std::type_info& id)
{
    // Set before Register, because once the object is in the set a lookup on another thread may
    // read its id while building the index. Keeping the address is enough, since type_info objects
    // last until the program ends.
    m_Id = &id;
    Register();
}

// An unknown name throws, so the returned pointer needs no check for a missing item.
const CItemInfo* CClassTypeInfoBase::GetItemInfo(const string& name) const
{
    TMemberIndex index = m_Items.Find(name);
    if (index == kNoItemIndex) {
        SERIAL_THROW(eInvalidData, "item not found: " + name);
    }
    return m_Items.GetItemInfo(index);
}

CMemberInfo* CClassTypeInfoBase::AddMember(const char* memberId,
                                           const void* offset,
                                           const CTypeRef& type)
{
    return AddMember(CMemberId(memberId), offset, type);
}

CMemberInfo* CClassTypeInfoBase::AddMember(const CMemberId& memberId,
                                           const void* offset,
                                           const CTypeRef& type)
{
    // The offset arrives as a pointer whose numeric value is the distance in bytes from the start
    // of the object: a pointer of value 24 means a member at byte 24. It is not dereferenced here.
    CMemberInfo* member = new CMemberInfo(
        this, memberId, TPointerOffsetType(reinterpret_cast<intptr_t>(offset)),
        type);
    m_Items.AddItem(member);
    return member;
}

void CClassTypeInfoBase::AssignItemsTags(void)
{
    m_Items.AssignItemsTags(GetTagType());
}

void CClassTypeInfoBase::SetPreReadFunction(TPreReadFunction func)
{
    SetGlobalReadHook(new CPreReadHook(func));
}

void CClassTypeInfoBase::SetPostReadFunction(TPostReadFunction func)
{
    SetGlobalReadHook(new CPostReadHook(func));
}

void CClassTypeInfoBase::SetPreWriteFunction(TPreWriteFunction func)
{
    SetGlobalWriteHook(new CPreWriteHook(func));
}

void CClassTypeInfoBase::SetPostWriteFunction(TPostWriteFunction func)
{
    SetGlobalWriteHook(new CPostWriteHook(func));
}

const CObject* CClassTypeInfoBase::GetCObjectPtr(TConstObjectPtr objectPtr) const
{
    // The cast from an untyped pointer adjusts nothing, so the CObject part has to lie at the very
    // address objectPtr holds. Descriptions not marked as CObject give 0.
    return IsCObject() ? static_cast<const CObject*>(objectPtr) : 0;
}


/////////////////////////////////////////////////////////////////////////////
// The registry

void CClassTypeInfoBase::Register(void)
{
    CMutexGuard guard(s_ClassInfoMutex);
    // Both indexes would miss the new entry, so they are dropped and not patched. A run of
    // registrations then costs one rebuild, at the next lookup.
    delete sm_ClassesById;
    sm_ClassesById = 0;
    delete sm_ClassesByName;
    sm_ClassesByName = 0;
    if ( !sm_Classes ) {
        sm_Classes = new TClasses;
    }
    sm_Classes->insert(this);
}

void CClassTypeInfoBase::Deregister(void)
{
    CMutexGuard guard(s_ClassInfoMutex);
    delete sm_ClassesById;
    sm_ClassesById = 0;
    delete sm_ClassesByName;
    sm_ClassesByName = 0;
    if (sm_Classes) {
        sm_Classes->erase(this);
        // The last description to go frees the set, and a later Register starts a new one.
        if (sm_Classes->empty()) {
            delete sm_Classes;
            sm_Classes = 0;
        }
    }
}

static string s_IdName(const std::type_info& id)
{
    const char* name = id.name();
    // A leading '*' in the implementation's name is left out of messages, so "*3Foo" is shown as
    // "3Foo".
    return name[0] == '*' ? name + 1 : name;
}

// The caller must hold s_ClassInfoMutex, and go on holding it while it uses the returned
// reference.
CClassTypeInfoBase::TClassesById& CClassTypeInfoBase::ClassesById(void)
{
    if ( !sm_ClassesById ) {
        // The index is published only when complete. If a duplicate id throws halfway, the partial
        // map is freed, sm_ClassesById stays 0 and the next lookup tries again.
        std::unique_ptr<TClassesById> keep(new TClassesById);
        if (sm_Classes) {
            for (const CClassTypeInfoBase* info : *sm_Classes) {
                // Descriptions carrying the placeholder id may be many, and would otherwise
                // collide with each other as duplicates.
                if (info->GetId() == GetPlaceholderId()) {
                    continue;
                }
                if ( !keep->insert(TClassesById::value_type(&info->GetId(),
                                                            info)).second ) {
                    SERIAL_THROW(eInvalidData,
                                 "duplicate class id: " + s_IdName(info->GetId()));
                }
            }
        }
        sm_ClassesById = keep.release();
    }
    return *sm_ClassesById;
}

// Needs s_ClassInfoMutex held, like ClassesById. Equal names are all kept here, so it is the
// lookup that decides whether a name is ambiguous; unnamed descriptions are left out.
CClassTypeInfoBase::TClassesByName& CClassTypeInfoBase::ClassesByName(void)
{
    if ( !sm_ClassesByName ) {
        std::unique_ptr<TClassesByName> keep(new TClassesByName);
        if (sm_Classes) {
            for (const CClassTypeInfoBase* info : *sm_Classes) {
                if ( !info->GetName().empty() ) {
                    keep->insert(TClassesByName::value_type(info->GetName(), info));
                }
            }
        }
        sm_ClassesByName = keep.release();
    }
    return *sm_ClassesByName;
}

TTypeInfo CClassTypeInfoBase::GetClassInfoById(const std::type_info& id)
{
    CMutexGuard guard(s_ClassInfoMutex);
    TClassesById& classes = ClassesById();
    auto it = classes.find(&id);
    if (it == classes.end()) {
        SERIAL_THROW(eInvalidData, "class not found: " + s_IdName(id));
    }
    return it->second;
}

TTypeInfo CClassTypeInfoBase::GetClassInfoByName(const string& name)
{
    CMutexGuard guard(s_ClassInfoMutex);
    TClassesByName& classes = ClassesByName();
    auto range = classes.equal_range(name);
    if (range.first == range.second) {
        SERIAL_THROW(eInvalidData, "class not found: " + name);
    }
    // The range is not empty at this point, so stepping back from its end is valid. One match
    // makes first and last the same entry; with two or more they differ, and the message gives the
    // modules of those two only.
    auto last = range.second;
    --last;
    if (range.first != last) {
        SERIAL_THROW(eInvalidData, "ambiguous class name: " +
                     range.first->second->GetName() + " (" +
                     range.first->second->GetModuleName() + "&" +
                     last->second->GetModuleName() + ")");
    }
    return range.first->second;
}

void CClassTypeInfoBase::GetRegisteredModuleNames(std::set<string>& modules)
{
    modules.clear();
    CMutexGuard guard(s_ClassInfoMutex);
    if (sm_Modules) {
        modules = *sm_Modules;
    }
}

void CClassTypeInfoBase::GetRegisteredClassNames(const string& module,
                                                 std::set<string>& names)
{
    names.clear();
    CMutexGuard guard(s_ClassInfoMutex);
    if (sm_Classes) {
        for (const CClassTypeInfoBase* info : *sm_Classes) {
            // The module name is read at the time of the call and is not indexed, so a name set
            // after registration is still seen.
            if (info->GetModuleName() == module) {
                names.insert(info->GetName());
            }
        }
    }
}

void CClassTypeInfoBase::RegisterModule(const string& module)
{
    CMutexGuard guard(s_ClassInfoMutex);
    if ( !sm_Modules ) {
        sm_Modules = new std::set<string>;
    }
    sm_Modules->insert(module);
}


/////////////////////////////////////////////////////////////////////////////
// May-contain-type, cached per description under the type-information mutex

// Depth of the calculation in progress; guarded by the type-information mutex.
static int s_MayContainTypeDepth = 0;

// Example: A leads to B and B back to A. A stores the recursion mark and asks B at depth 2; B asks
// A, meets the mark and is left undecided, so it forgets its entry and returns recursion. Back at
// depth 0, A knows the loop added nothing new and stores eMayContainNo. Nested calls lock the same
// mutex again on the same thread, so it has to be recursive.
EMayContainType CClassTypeInfoBase::GetMayContainType(TTypeInfo typeInfo) const
{
    CMutexGuard guard(GetTypeInfoMutex());
    if ( !m_ContainedTypes ) {
        m_ContainedTypes.reset(new TContainedTypes);
    }
    std::pair<TContainedTypes::iterator, bool> ins =
        m_ContainedTypes->insert(TContainedTypes::value_type(typeInfo,
                                                             eMayContainRecursion));
    // Either a finished answer or the mark of a calculation still running further up the call
    // chain.
    if ( !ins.second ) {
        return ins.first->second;
    }
    EMayContainType ret;
    ++s_MayContainTypeDepth;
    try {
        ret = CalcMayContainType(typeInfo);
    } catch (...) {
        --s_MayContainTypeDepth;
        // A mark left behind would be taken for a finished answer by later calls.
        m_ContainedTypes->erase(typeInfo);
        throw;
    }
    --s_MayContainTypeDepth;
    if (ret == eMayContainRecursion) {
        if (s_MayContainTypeDepth == 0) {
            (*m_ContainedTypes)[typeInfo] = eMayContainNo;
            return eMayContainNo;
        }
        // undecided below the top: asked again later from the top
        m_ContainedTypes->erase(typeInfo);
        return eMayContainRecursion;
    }
    (*m_ContainedTypes)[typeInfo] = ret;
    return ret;
}

EMayContainType CClassTypeInfoBase::CalcMayContainType(TTypeInfo typeInfo) const
{
    EMayContainType ret = eMayContainNo;
    for (CItemsInfo::CIterator i(m_Items);  i.Valid();  ++i) {
        TTypeInfo itemType = m_Items.GetItemInfo(i)->GetTypeInfo();
        if (itemType->IsType(typeInfo)) {
            return eMayContainYes;
        }
        EMayContainType contains = itemType->GetMayContainType(typeInfo);
        if (contains == eMayContainYes) {
            return eMayContainYes;
        }
        // Not final yet: a later item may still give a definite yes, which outranks the open loop.
        if (contains == eMayContainRecursion) {
            ret = eMayContainRecursion;
        }
    }
    return ret;
}


/////////////////////////////////////////////////////////////////////////////
// Pre and post functions

void CPreReadHook::ReadObject(CObjectIStream& in, const CObjectInfo& object)
{
    m_Func(object.GetTypeInfo(), object.GetObjectPtr());
    // Calls the default reader directly, because going through the hooked path would enter this
    // hook again for the same object.
    object.GetTypeInfo()->DefaultReadData(in, object.GetObjectPtr());
}

void CPostReadHook::ReadObject(CObjectIStream& in, const CObjectInfo& object)
{
    object.GetTypeInfo()->DefaultReadData(in, object.GetObjectPtr());
    // Runs only after a complete read; an exception from the default reader skips it.
    m_Func(object.GetTypeInfo(), object.GetObjectPtr());
}

void CPreWriteHook::WriteObject(CObjectOStream& out,
                                const CConstObjectInfo& object)
{
    // The function sees the object before any of its data goes out, and an exception from it
    // prevents the write.
    m_Func(object.GetTypeInfo(), object.GetObjectPtr());
    object.GetTypeInfo()->DefaultWriteData(out, object.GetObjectPtr());
}

void CPostWriteHook::WriteObject(CObjectOStream& out,
                                 const CConstObjectInfo& object)
{
    object.GetTypeInfo()->DefaultWriteData(out, object.GetObjectPtr());
    m_Func(object.GetTypeInfo(), object.GetObjectPtr());
}

} // namespace vorn
