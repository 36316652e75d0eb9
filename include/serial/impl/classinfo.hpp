/*
 * Describes a class as a list of members, and decides how its objects are read, written, skipped
 * and copied. The class kind selects one of three families of static functions: members in order,
 * members in random order, or a single implicit member that stands for the whole class. Parent and
 * subclass links let a base description lead to the descriptions of derived classes, while the
 * identity function tells which class an object really has. Set the kind, parent and subclasses
 * while the description is being built, before objects are processed with it.
 */
#ifndef SERIAL___IMPL___CLASSINFO__HPP
#define SERIAL___IMPL___CLASSINFO__HPP

/// @file classinfo.hpp
/// Description of a class: named, tagged members at fixed offsets.

#include <serial/impl/classinfob.hpp>
#include <serial/impl/member.hpp>
#include <list>

namespace vorn {

/// Objects that add their own step to member-wise assignment and equality.
class CSerialUserOp
{
public:
    // Public, so an object may be deleted through this base, while the two operations stay
    // reserved for subclasses and the friends below.
    virtual ~CSerialUserOp(void) {}
protected:
    friend class CClassTypeInfo;
    friend class CChoiceTypeInfo;
    friend class CChoiceTypeInfoFunctions;
    // The source arrives as the mix-in base, so an implementation must cast it to its own class
    // before it can reach any members.
    virtual void UserOp_Assign(const CSerialUserOp& source) = 0;
    virtual bool UserOp_Equals(const CSerialUserOp& object) const = 0;
};

class CClassTypeInfo : public CClassTypeInfoBase
{
public:
    // Given an object's address, returns the identity of its dynamic class; GetCPlusPlusTypeInfo
    // hands the result on untested, a null included.
    typedef const std::type_info* (*TGetTypeIdFunction)(TConstObjectPtr object);
    // The kinds exclude one another: with one field for all three, a class cannot be both random
    // and implicit, and setting one replaces the other.
    enum EClassKind {
        eSequentialClass = 0,
        eRandomClass     = 1,
        eImplicitClass   = 2
    };

    // As with choices, the type of the third argument selects the CObject or the plain form. A
    // null identity function is allowed: the description's own identity is then used for its
    // objects.
    CClassTypeInfo(size_t size, const char* name, const void* nonCObject,
                   TTypeCreate createFunc, const std::type_info& ti,
                   TGetTypeIdFunction idFunc);
    CClassTypeInfo(size_t size, const char* name, const CObject* cObject,
                   TTypeCreate createFunc, const std::type_info& ti,
                   TGetTypeIdFunction idFunc);
    CClassTypeInfo(size_t size, const string& name, const void* nonCObject,
                   TTypeCreate createFunc, const std::type_info& ti,
                   TGetTypeIdFunction idFunc);
    CClassTypeInfo(size_t size, const string& name, const CObject* cObject,
                   TTypeCreate createFunc, const std::type_info& ti,
                   TGetTypeIdFunction idFunc);
    virtual ~CClassTypeInfo(void);

    EClassKind GetClassKind(void) const { return m_ClassType; }
    const CItemsInfo& GetMembers(void) const { return GetItems(); }
    const CMemberInfo* GetMemberInfo(TMemberIndex index) const
    { return static_cast<const CMemberInfo*>(GetItems().GetItemInfo(index)); }

    // True for the random kind alone; an implicit class answers false here, just as a sequential
    // one does.
    bool RandomOrder(void) const { return m_ClassType == eRandomClass; }
    CClassTypeInfo* SetRandomOrder(bool random = true);
    bool Implicit(void) const { return m_ClassType == eImplicitClass; }
    CClassTypeInfo* SetImplicit(void);
    // The implicit member is by convention the first item, so the list must not be empty. The
    // class kind is not tested here; ask Implicit first.
    const CMemberInfo* GetImplicitMember(void) const
    { return GetMemberInfo(GetItems().FirstIndex()); }
    // Asks the member and not an object, so the answer holds for the type as a whole.
    bool IsImplicitNonEmpty(void) const
    { return GetImplicitMember()->NonEmpty(); }

    /// The object's most derived class, by the class's identity function.
    const std::type_info* GetCPlusPlusTypeInfo(TConstObjectPtr object) const
    { return m_GetTypeIdFunction ? m_GetTypeIdFunction(object) : &GetId(); }

    void SetParentClass(TTypeInfo parentClass);
    const CClassTypeInfo* GetParentClassInfo(void) const { return m_ParentClassInfo; }

    // Takes a type reference where the next overload takes a getter function, so the subclass
    // description need not be at hand yet.
    void AddSubClass(const CMemberId& id, const CTypeRef& type);
    void AddSubClass(const char* id, TTypeInfoGetter getter);
    void AddSubClassNull(const CMemberId& id);
    void AddSubClassNull(const char* id);
    typedef std::list<std::pair<CMemberId, CTypeRef> > TSubClasses;
    // Null when no list has been created, so callers must test it before iterating; the list stays
    // owned by the description.
    const TSubClasses* SubClasses(void) const { return m_SubClasses.get(); }
    // Const, although it concerns other descriptions: it leaves this object's fields as they are.
    void RegisterSubClasses(void) const;

    virtual bool IsDefault(TConstObjectPtr object) const;
    virtual bool Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void SetDefault(TObjectPtr dst) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual TTypeInfo GetRealTypeInfo(TConstObjectPtr object) const;
    virtual bool IsParentClassOf(const CClassTypeInfo* classInfo) const;
    virtual bool IsType(TTypeInfo typeInfo) const;
    virtual EMayContainType CalcMayContainType(TTypeInfo typeInfo) const;

    /// The hook as global read hook of the members named (comma-separated),
    /// or of every member for "*".
    void SetGlobalHook(const CTempString& names, CReadClassMemberHook* hook);

    // Resets one member in place, chosen by index or, in the overload, by its description; the
    // object must be of this class.
    void AssignMemberDefault(TObjectPtr object, TMemberIndex index) const;
    void AssignMemberDefault(TObjectPtr object, const CMemberInfo* info) const;

    // The function sets installed by kind
    static void ReadClassSequential(CObjectIStream& in, TTypeInfo objectType,
                                    TObjectPtr objectPtr);
    static void ReadClassRandom(CObjectIStream& in, TTypeInfo objectType,
                                TObjectPtr objectPtr);
    // The implicit functions handle the one member in place of a member list, so they rely on
    // GetImplicitMember finding an item.
    static void ReadImplicitMember(CObjectIStream& in, TTypeInfo objectType,
                                   TObjectPtr objectPtr);
    static void WriteClassSequential(CObjectOStream& out, TTypeInfo objectType,
                                     TConstObjectPtr objectPtr);
    static void WriteClassRandom(CObjectOStream& out, TTypeInfo objectType,
                                 TConstObjectPtr objectPtr);
    static void WriteImplicitMember(CObjectOStream& out, TTypeInfo objectType,
                                    TConstObjectPtr objectPtr);
    static void SkipClassSequential(CObjectIStream& in, TTypeInfo objectType);
    static void SkipClassRandom(CObjectIStream& in, TTypeInfo objectType);
    static void SkipImplicitMember(CObjectIStream& in, TTypeInfo objectType);
    static void CopyClassSequential(CObjectStreamCopier& copier, TTypeInfo objectType);
    static void CopyClassRandom(CObjectStreamCopier& copier, TTypeInfo objectType);
    static void CopyImplicitMember(CObjectStreamCopier& copier, TTypeInfo objectType);

private:
    // Takes the identity function, the one constructor argument that the common base does not
    // store.
    void InitClassTypeInfo(TGetTypeIdFunction idFunc);
    // The installed functions must match m_ClassType: if the kind changed to random but the
    // sequential functions stayed, members would still be expected in order.
    void UpdateFunctions(void);

    EClassKind                   m_ClassType;
    // Not owned: the parent description must live at least as long as this one.
    const CClassTypeInfo*        m_ParentClassInfo;
    // Owned and created only when needed; most uses have to allow for null.
    std::unique_ptr<TSubClasses> m_SubClasses;
    // May be null, for classes whose objects have exactly the described type.
    TGetTypeIdFunction           m_GetTypeIdFunction;
};

} // namespace vorn

#endif
