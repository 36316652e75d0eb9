/*
 * Holds what class and choice descriptions have in common: the item list, the C++ identity, the
 * read and write hooks and a record of which types can occur inside. It also keeps a registry
 * shared by the whole program, through which a description can be found by C++ identity or by
 * name. Descriptions enter the registry with Register and leave it with Deregister, so lookups and
 * the lifetime of descriptions are tied together. Items are added one by one after construction,
 * and tags are assigned over the list as a whole.
 */
#ifndef SERIAL___IMPL___CLASSINFOB__HPP
#define SERIAL___IMPL___CLASSINFOB__HPP

/// @file classinfob.hpp
/// Common base of class and choice descriptions, and the class registry.

#include <serial/impl/typeinfo.hpp>
#include <serial/impl/memberlist.hpp>
#include <serial/objhook.hpp>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

namespace vorn {

class CMemberInfo;

class CClassTypeInfoBase : public CTypeInfo
{
protected:
    // Protected, so only derived descriptions can be built. Passing a CObject-derived pointer
    // picks the CObject form, because C++ prefers the conversion to a base class over the one to
    // void; a bare 0 would be ambiguous.
    CClassTypeInfoBase(ETypeFamily typeFamily, size_t size, const char* name,
                       const void* nonCObject, TTypeCreate createFunc,
                       const std::type_info& ti);
    CClassTypeInfoBase(ETypeFamily typeFamily, size_t size, const char* name,
                       const CObject* cObject, TTypeCreate createFunc,
                       const std::type_info& ti);
    CClassTypeInfoBase(ETypeFamily typeFamily, size_t size, const string& name,
                       const void* nonCObject, TTypeCreate createFunc,
                       const std::type_info& ti);
    CClassTypeInfoBase(ETypeFamily typeFamily, size_t size, const string& name,
                       const CObject* cObject, TTypeCreate createFunc,
                       const std::type_info& ti);
public:
    // Keeps an answer for each type asked about, so that a search through nested members, possibly
    // recursive, need not be repeated.
    typedef std::map<TTypeInfo, EMayContainType> TContainedTypes;
    // The read functions get a writable object pointer and the write functions a const one, so a
    // function run around writing cannot alter the object without a cast.
    typedef void (*TPreReadFunction)(TTypeInfo info, TObjectPtr object);
    typedef void (*TPostReadFunction)(TTypeInfo info, TObjectPtr object);
    typedef void (*TPreWriteFunction)(TTypeInfo info, TConstObjectPtr object);
    typedef void (*TPostWriteFunction)(TTypeInfo info, TConstObjectPtr object);

    virtual ~CClassTypeInfoBase(void);

    const CItemsInfo& GetItems(void) const { return m_Items; }
    CItemsInfo& GetItems(void) { return m_Items; }
    const CItemInfo* GetItemInfo(const string& name) const;
    // Dereferences m_Id without a test, so InitClassTypeInfoBase must have run first.
    const std::type_info& GetId(void) const { return *m_Id; }

    /// `offset` is the member's byte offset inside the object, passed as a
    /// pointer value (take it with offsetof or from a real object).
    CMemberInfo* AddMember(const char* memberId, const void* offset,
                           const CTypeRef& type);
    CMemberInfo* AddMember(const CMemberId& memberId, const void* offset,
                           const CTypeRef& type);
    // Works on the complete list, so call it after the last item has been added.
    void AssignItemsTags(void);

    void SetPreReadFunction(TPreReadFunction func);
    void SetPostReadFunction(TPostReadFunction func);
    void SetPreWriteFunction(TPreWriteFunction func);
    void SetPostWriteFunction(TPostWriteFunction func);

    virtual const CObject* GetCObjectPtr(TConstObjectPtr objectPtr) const;
    // The query for callers; CalcMayContainType is the separate step that works the answer out and
    // that CClassTypeInfo overrides.
    virtual EMayContainType GetMayContainType(TTypeInfo type) const;
    virtual EMayContainType CalcMayContainType(TTypeInfo typeInfo) const;

    // The registry
    static TTypeInfo GetClassInfoById(const std::type_info& id);
    static TTypeInfo GetClassInfoByName(const string& name);
    static void GetRegisteredModuleNames(std::set<string>& modules);
    static void GetRegisteredClassNames(const string& module,
                                        std::set<string>& names);
    static void RegisterModule(const string& module);

    /// The identity standing in for classes without a native class.
    static const std::type_info& GetPlaceholderId(void) { return typeid(bool); }

protected:
    void InitClassTypeInfoBase(const std::type_info& id);

private:
    // Orders by the type, not by the address of its type_info. Two such objects for one type, as
    // can occur across shared libraries, come out as neither before the other and so count as the
    // same key.
    struct CLessTypeInfo
    {
        bool operator()(const std::type_info* a, const std::type_info* b) const
        { return a->before(*b); }
    };
    typedef std::set<CClassTypeInfoBase*> TClasses;
    // One entry per identity, so classes that all use the placeholder identity cannot each have
    // their own entry here.
    typedef std::map<const std::type_info*, const CClassTypeInfoBase*,
                     CLessTypeInfo> TClassesById;
    // A multimap, because a name need not be unique: a class Date in two modules gives two
    // entries, and a lookup has to tell them apart.
    typedef std::multimap<string, const CClassTypeInfoBase*> TClassesByName;

    void x_InitClassTypeInfoBase(bool isCObject, TTypeCreate createFunc,
                                 const std::type_info& ti);
    void Register(void);
    // The counterpart of Register: the tables hold plain pointers, so a description must be taken
    // out before it is destroyed.
    void Deregister(void);
    static TClassesById& ClassesById(void);
    static TClassesByName& ClassesByName(void);

    // Points to an object with static lifetime, as typeid yields, so it is neither copied nor
    // freed.
    const std::type_info* m_Id;
    CItemsInfo            m_Items;
    // Mutable, so const queries can create and fill it; adding items later can make stored answers
    // out of date.
    mutable std::unique_ptr<TContainedTypes> m_ContainedTypes;

    // Shared by all descriptions and held by pointer, so code must make sure a table exists before
    // using it.
    static TClasses*       sm_Classes;
    static TClassesById*   sm_ClassesById;
    static TClassesByName* sm_ClassesByName;
    static std::set<string>* sm_Modules;
};


/// Functions run around the default read or write of a class.
class CPreReadHook : public CReadObjectHook
{
public:
    // The function is fixed for the life of the hook; to use another one, install a new hook.
    explicit CPreReadHook(CClassTypeInfoBase::TPreReadFunction func) : m_Func(func) {}
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object);
private:
    CClassTypeInfoBase::TPreReadFunction m_Func;
};

class CPostReadHook : public CReadObjectHook
{
public:
    explicit CPostReadHook(CClassTypeInfoBase::TPostReadFunction func) : m_Func(func) {}
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object);
private:
    CClassTypeInfoBase::TPostReadFunction m_Func;
};

class CPreWriteHook : public CWriteObjectHook
{
public:
    explicit CPreWriteHook(CClassTypeInfoBase::TPreWriteFunction func) : m_Func(func) {}
    virtual void WriteObject(CObjectOStream& out, const CConstObjectInfo& object);
private:
    CClassTypeInfoBase::TPreWriteFunction m_Func;
};

// The write hooks receive a const object description, in line with the const pointer their
// functions take.
class CPostWriteHook : public CWriteObjectHook
{
public:
    explicit CPostWriteHook(CClassTypeInfoBase::TPostWriteFunction func) : m_Func(func) {}
    virtual void WriteObject(CObjectOStream& out, const CConstObjectInfo& object);
private:
    CClassTypeInfoBase::TPostWriteFunction m_Func;
};

} // namespace vorn

#endif
