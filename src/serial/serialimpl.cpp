// Registration helpers of generated data-object classes.

#include <serial/serialimpl.hpp>
#include <serial/exception.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objhook.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornmtx.hpp>
#include <cstring>
#include <memory>
#include <set>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Factory

// The constructors may throw; unique_ptr frees the memory on the way out.
CClassTypeInfo* CClassInfoHelperBase::CreateClassInfo(const char* name, size_t size,
                                                      const void* nonCObject,
                                                      TTypeCreate createFunc,
                                                      const std::type_info& id,
                                                      TGetTypeIdFunction idFunc)
{
    std::unique_ptr<CClassTypeInfo> info(
        new CClassTypeInfo(size, name, nonCObject, createFunc, id, idFunc));
    // Ownership passes to the caller as a plain pointer.
    return info.release();
}

CClassTypeInfo* CClassInfoHelperBase::CreateClassInfo(const char* name, size_t size,
                                                      const CObject* cObject,
                                                      TTypeCreate createFunc,
                                                      const std::type_info& id,
                                                      TGetTypeIdFunction idFunc)
{
    // Overload for classes derived from CObject. A typed pointer to such a class converts to
    // CObject* in preference to void*, so the right overload is picked without a cast, and the
    // constructor receives the same distinction.
    std::unique_ptr<CClassTypeInfo> info(
        new CClassTypeInfo(size, name, cObject, createFunc, id, idFunc));
    return info.release();
}

CChoiceTypeInfo* CClassInfoHelperBase::CreateChoiceInfo(const char* name, size_t size,
                                                        const void* nonCObject,
                                                        TTypeCreate createFunc,
                                                        const std::type_info& id,
                                                        TWhichFunction whichFunc,
                                                        TSelectFunction selectFunc,
                                                        TResetFunction resetFunc)
{
    // A choice needs three functions more than a class: one tells which variant is set, one
    // selects a variant and one resets the object. They are passed on unchecked.
    std::unique_ptr<CChoiceTypeInfo> info(
        new CChoiceTypeInfo(size, name, nonCObject, createFunc, id,
                            whichFunc, selectFunc, resetFunc));
    return info.release();
}

CChoiceTypeInfo* CClassInfoHelperBase::CreateChoiceInfo(const char* name, size_t size,
                                                        const CObject* cObject,
                                                        TTypeCreate createFunc,
                                                        const std::type_info& id,
                                                        TWhichFunction whichFunc,
                                                        TSelectFunction selectFunc,
                                                        TResetFunction resetFunc)
{
    // The CObject counterpart of the overload above, picked by the pointer type in the same way as
    // for classes.
    std::unique_ptr<CChoiceTypeInfo> info(
        new CChoiceTypeInfo(size, name, cObject, createFunc, id,
                            whichFunc, selectFunc, resetFunc));
    return info.release();
}


/////////////////////////////////////////////////////////////////////////////
// Members and variants: each overload turns its last argument or its
// innermost getter into a reference and hands on to the shorter form.  One
// definition serves both families.

#define SERIAL_DEFINE_ADD_ITEM(TItem, TOwner, Add)                            \
TItem* Add(TOwner* info, const char* name, const void* a, const CTypeRef& r)  \
{ return info->Add(name, a, r); }                                             \
TItem* Add(TOwner* info, const char* name, const void* a, TTypeInfo t)        \
{ return Add(info, name, a, CTypeRef(t)); }                                   \
TItem* Add(TOwner* info, const char* name, const void* a, TTypeInfoGetter f)  \
{ return Add(info, name, a, CTypeRef(f)); }                                   \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, const CTypeRef& r)                            \
{ return Add(info, name, a, CTypeRef(f1, r)); }                               \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfo t)                                  \
{ return Add(info, name, a, f1, CTypeRef(t)); }                               \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter f)                            \
{ return Add(info, name, a, f1, CTypeRef(f)); }                               \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, const CTypeRef& r)       \
{ return Add(info, name, a, f1, CTypeRef(f2, r)); }                           \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfo t)             \
{ return Add(info, name, a, f1, f2, CTypeRef(t)); }                           \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter f)       \
{ return Add(info, name, a, f1, f2, CTypeRef(f)); }                           \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter1 f3,     \
           const CTypeRef& r)                                                 \
{ return Add(info, name, a, f1, f2, CTypeRef(f3, r)); }                       \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter1 f3,     \
           TTypeInfo t)                                                       \
{ return Add(info, name, a, f1, f2, f3, CTypeRef(t)); }                       \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter1 f3,     \
           TTypeInfoGetter f)                                                 \
{ return Add(info, name, a, f1, f2, f3, CTypeRef(f)); }                       \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter1 f3,     \
           TTypeInfoGetter1 f4, const CTypeRef& r)                            \
{ return Add(info, name, a, f1, f2, f3, CTypeRef(f4, r)); }                   \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter1 f3,     \
           TTypeInfoGetter1 f4, TTypeInfo t)                                  \
{ return Add(info, name, a, f1, f2, f3, f4, CTypeRef(t)); }                   \
TItem* Add(TOwner* info, const char* name, const void* a,                     \
           TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfoGetter1 f3,     \
           TTypeInfoGetter1 f4, TTypeInfoGetter f)                            \
{ return Add(info, name, a, f1, f2, f3, f4, CTypeRef(f)); }

// Defines the whole family for members, and the next line does so for variants. A nested type is
// folded from the inside out: (f1, f2, t) becomes (f1, f2, CTypeRef(t)), then (f1, CTypeRef(f2,
// ...)), then CTypeRef(f1, ...), which info->AddMember receives. Up to four getters can be nested.
// A deeper level would need three more overloads, one for each kind of last argument: reference,
// type and getter.
SERIAL_DEFINE_ADD_ITEM(CMemberInfo, CClassTypeInfoBase, AddMember)
SERIAL_DEFINE_ADD_ITEM(CVariantInfo, CChoiceTypeInfo, AddVariant)

#undef SERIAL_DEFINE_ADD_ITEM


/////////////////////////////////////////////////////////////////////////////
// Pre- and post-functions

void SetPreRead(CClassTypeInfo* info, CClassTypeInfoBase::TPreReadFunction func)
{
    // These setters are free functions with one overload for classes and one for choices, so a
    // caller uses the same name for both. The function pointer goes to the type info as it is.
    info->SetPreReadFunction(func);
}

void SetPostRead(CClassTypeInfo* info, CClassTypeInfoBase::TPostReadFunction func)
{
    info->SetPostReadFunction(func);
}

void SetPreWrite(CClassTypeInfo* info, CClassTypeInfoBase::TPreWriteFunction func)
{
    info->SetPreWriteFunction(func);
}

void SetPostWrite(CClassTypeInfo* info, CClassTypeInfoBase::TPostWriteFunction func)
{
    info->SetPostWriteFunction(func);
}

void SetPreRead(CChoiceTypeInfo* info, CClassTypeInfoBase::TPreReadFunction func)
{
    // The choice forms take the function types of the common base class, so the same callback can
    // serve a class and a choice.
    info->SetPreReadFunction(func);
}

void SetPostRead(CChoiceTypeInfo* info, CClassTypeInfoBase::TPostReadFunction func)
{
    info->SetPostReadFunction(func);
}

void SetPreWrite(CChoiceTypeInfo* info, CClassTypeInfoBase::TPreWriteFunction func)
{
    info->SetPreWriteFunction(func);
}

void SetPostWrite(CChoiceTypeInfo* info, CClassTypeInfoBase::TPostWriteFunction func)
{
    info->SetPostWriteFunction(func);
}


/////////////////////////////////////////////////////////////////////////////
// Names

namespace {

// A set fits the pool because its nodes do not move: references to earlier names stay valid while
// new ones are inserted. A vector of strings would break them when it grows.
typedef std::set<string> TModuleNames;

// Created on first use, so types registered during static initialization in other source files do
// not depend on the order of that initialization.
CSafeStatic<TModuleNames> s_ModuleNames;
DEFINE_STATIC_MUTEX(s_ModuleNamesMutex);

/// The pooled copy of the name; strings are only ever added, so the copy
/// stays valid for the life of the process.
const string& s_InternModuleName(const char* module)
{
    // Guards both the lookup and the insertion. The returned reference can be used after the lock
    // is gone, since no entry is erased or changed.
    CMutexGuard guard(s_ModuleNamesMutex);
    // For a name that is already pooled, insert() adds nothing and `first` points at the existing
    // entry, so equal names share one string. A null module is treated as the empty name.
    const string& pooled = *s_ModuleNames->insert(string(module ? module : "")).first;
    // Runs for each call, also for a name already in the pool, and while the mutex is held.
    CClassTypeInfoBase::RegisterModule(pooled);
    return pooled;
}

string s_InternalName(const char* owner, const char* member)
{
    string name(owner ? owner : "");
    // The dot is added only with a member: "Seq-feat" and "data" give "Seq-feat.data", while a
    // null or empty member gives "Seq-feat". A null owner counts as empty, so "data" alone gives
    // ".data".
    if ( member  &&  *member ) {
        name += '.';
        name += member;
    }
    return name;
}

} // namespace

void SetModuleName(CTypeInfo* info, const char* module)
{
    // The type info is given the pooled string, so the caller's buffer need not outlive the call.
    info->SetModuleName(s_InternModuleName(module));
}

void SetModuleName(CEnumeratedTypeValues* values, const char* module)
{
    // Enumerations share the pool with the other types, so a module that has both is stored once.
    values->SetModuleName(s_InternModuleName(module));
}

void SetInternalName(CTypeInfo* info, const char* owner, const char* member)
{
    // Internal names are built for each call and not pooled, unlike module names, which many types
    // have in common.
    info->SetInternalName(s_InternalName(owner, member));
}

void SetInternalName(CEnumeratedTypeValues* values, const char* owner,
                     const char* member)
{
    values->SetInternalName(s_InternalName(owner, member));
}

void RegisterTypeInfoObject(CTypeInfo* /*info*/)
{
}

void RegisterEnumTypeValuesObject(CEnumeratedTypeValues* /*values*/)
{
}


/////////////////////////////////////////////////////////////////////////////
// Global read hooks by path

namespace {

[[noreturn]] void s_PathError(TTypeInfo start, const char* pathStart,
                              const char* current, const string& what)
{
    // The message shows how far the path was followed. If "items.X.id" from type T fails at X,
    // `current` points at "X.id" and the text begins with "T.items.: ". `current` must point into
    // the string that starts at pathStart, or the length is meaningless.
    VORN_THROW(CSerialException, eInvalidData,
               start->GetName() + "." + string(pathStart, current - pathStart) +
               ": " + what);
}

TTypeInfo s_LookThroughPointers(TTypeInfo type)
{
    // Loops because a pointer type can point to another pointer type. The result is the first type
    // in the chain that is not a pointer.
    while ( type->GetTypeFamily() == eTypeFamilyPointer ) {
        type = static_cast<const CPointerTypeInfo*>(type)->GetPointedType();
    }
    return type;
}

/// Walks `path` from `type` up to its last component; on return `type` is
/// the class or choice the component belongs to and `path` points at it.
void s_ResolveItems(TTypeInfo& type, const char*& path, ETypeFamily family)
{
    // Both arguments are changed on the way, so the starting values are kept for the error
    // message. Example: from a class with a container member `items`, the path "items.E.id" goes
    // to the container, then to its element type, and stops with `path` at "id".
    const TTypeInfo start = type;
    const char* const pathStart = path;
    for (;;) {
        const char* dot = strchr(path, '.');
        // No dot left means that this is the last component. It is not looked up here: the check
        // is that its owner is of the wanted family, on which the callers' casts rely. A path
        // without dots refers to the start type itself.
        if ( !dot ) {
            if ( type->GetTypeFamily() != family ) {
                s_PathError(start, pathStart, path,
                            family == eTypeFamilyClass ? "not a class"
                                                       : "not a choice");
            }
            return;
        }
        // A view into the path, with no copy made; it ends before the dot.
        const CTempString component(path, dot - path);
        switch ( type->GetTypeFamily() ) {
        case eTypeFamilyClass:
        case eTypeFamilyChoice:
        {
            // Classes and choices have this base in common, so one lookup serves members and
            // variants, and only the error text differs.
            const CClassTypeInfoBase* owner =
                static_cast<const CClassTypeInfoBase*>(type);
            TMemberIndex index = owner->GetItems().Find(component);
            if ( index == kNoItemIndex ) {
                s_PathError(start, pathStart, path,
                            (type->GetTypeFamily() == eTypeFamilyClass
                             ? "no member named " : "no variant named ") +
                            string(component));
            }
            type = owner->GetItems().GetItemInfo(index)->GetTypeInfo();
            break;
        }
        case eTypeFamilyContainer:
            // The elements of a container have no names of their own, so the path has to use the
            // fixed name E for them.
            if ( component != "E" ) {
                s_PathError(start, pathStart, path, "element name must be 'E'");
            }
            type = static_cast<const CContainerTypeInfo*>(type)->GetElementType();
            break;
        default:
            break;
        }
        // A member or element may be held through a pointer. Without this step the next round
        // would see the pointer's family and not that of the class, choice or container behind it.
        type = s_LookThroughPointers(type);
        path = dot + 1;
    }
}

} // namespace

void SetGlobalReadMemberHook(TTypeInfo start, const char* path,
                             CReadClassMemberHook* hook)
{
    // Holds a reference during the path walk: a hook created just for this call is released, not
    // leaked, if the path turns out to be wrong and an exception is thrown.
    CRef<CReadClassMemberHook> keep(hook);
    TTypeInfo type = start;
    s_ResolveItems(type, path, eTypeFamilyClass);
    // The downcast is valid because s_ResolveItems returns normally only for a type of the class
    // family. Type infos are passed around as const, while setting a hook changes them, hence the
    // const_cast. `path` is now just the member name. The hook is set on the class found, not on
    // the route to it, so it is not tied to this path.
    const_cast<CClassTypeInfo*>(static_cast<const CClassTypeInfo*>(type))
        ->SetGlobalHook(path, hook);
}

void SetGlobalReadVariantHook(TTypeInfo start, const char* path,
                              CReadChoiceVariantHook* hook)
{
    CRef<CReadChoiceVariantHook> keep(hook);
    TTypeInfo type = start;
    // The same walk as for members, but the last owner has to be a choice. A path that ends in a
    // class is refused with "not a choice" before any hook is set.
    s_ResolveItems(type, path, eTypeFamilyChoice);
    const_cast<CChoiceTypeInfo*>(static_cast<const CChoiceTypeInfo*>(type))
        ->SetGlobalHook(path, hook);
}


/////////////////////////////////////////////////////////////////////////////
// Object access

void Read(CObjectIStream& in, TObjectPtr object, const CTypeRef& type)
{
    // The reference is resolved at the time of the call; from there on both overloads do the same.
    in.Read(object, type.Get());
}

void Read(CObjectIStream& in, TObjectPtr object, TTypeInfo type)
{
    in.Read(object, type);
}

void Write(CObjectOStream& out, TConstObjectPtr object, const CTypeRef& type)
{
    // Resolved at the call, as in Read().
    out.Write(object, type.Get());
}

void Write(CObjectOStream& out, TConstObjectPtr object, TTypeInfo type)
{
    out.Write(object, type);
}

bool Serial_FilterSkip(CObjectIStream& in, const CObjectTypeInfo& type)
{
    // False means that the input was at its end and nothing was consumed. True means that one
    // object of the type was skipped, so a caller can repeat the call until it returns false.
    if ( in.EndOfData() ) {
        return false;
    }
    in.Skip(type);
    return true;
}

TObjectPtr GetClassObjectPtr(const CObjectInfoMI& member)
{
    // Gives the object that contains the member, not the member itself.
    return member.GetClassObject().GetObjectPtr();
}

TObjectPtr GetChoiceObjectPtr(const CObjectInfoCV& variant)
{
    // Likewise the enclosing choice object, not the value of the variant.
    return variant.GetChoiceObject().GetObjectPtr();
}

TTypeInfo CPointerTypeInfoGetTypeInfo(TTypeInfo pointed)
{
    // Gives the pointer type for `pointed`; s_LookThroughPointers goes the opposite way.
    return CPointerTypeInfo::GetTypeInfo(pointed);
}

} // namespace vorn
