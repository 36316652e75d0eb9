#ifndef SERIAL___OBJECTINFO__HPP
#define SERIAL___OBJECTINFO__HPP

/// @file objectinfo.hpp
/// Handles of an object together with its description, as passed to hooks.

#include <corelib/vornobj.hpp>
#include <serial/impl/typeinfo.hpp>

namespace vorn {

// Seam: the full object-information handles (members, variants, elements,
// primitive values) are not built yet; these hold only the description, the
// object and, for reference-counted objects, a reference to it.
class CObjectTypeInfo
{
public:
    CObjectTypeInfo(TTypeInfo type = 0) : m_TypeInfo(type) {}
    TTypeInfo GetTypeInfo(void) const { return m_TypeInfo; }
    ETypeFamily GetTypeFamily(void) const { return m_TypeInfo->GetTypeFamily(); }
private:
    TTypeInfo m_TypeInfo;
};

class CConstObjectInfo : public CObjectTypeInfo
{
public:
    CConstObjectInfo(void) : m_ObjectPtr(0) {}
    CConstObjectInfo(TConstObjectPtr object, TTypeInfo type)
        : CObjectTypeInfo(object ? type : 0), m_ObjectPtr(object)
    {
        if (object  &&  type) m_Ref.Reset(type->GetCObjectPtr(object));
    }
    TConstObjectPtr GetObjectPtr(void) const { return m_ObjectPtr; }
private:
    TConstObjectPtr   m_ObjectPtr;
    CConstRef<CObject> m_Ref;
};

class CObjectInfo : public CObjectTypeInfo
{
public:
    CObjectInfo(void) : m_ObjectPtr(0) {}
    CObjectInfo(TObjectPtr object, TTypeInfo type)
        : CObjectTypeInfo(object ? type : 0), m_ObjectPtr(object)
    {
        if (object  &&  type) m_Ref.Reset(type->GetCObjectPtr(object));
    }
    TObjectPtr GetObjectPtr(void) const { return m_ObjectPtr; }
private:
    TObjectPtr         m_ObjectPtr;
    CConstRef<CObject> m_Ref;
};


// Seam: member handles of the object-information layer, holding only what
// member hooks need: the class description and the member index, and for
// the object forms the containing object.
class CObjectTypeInfoMI
{
public:
    CObjectTypeInfoMI(const CClassTypeInfoBase* classType, TMemberIndex index)
        : m_ClassType(classType), m_Index(index) {}
    const CClassTypeInfoBase* GetClassType(void) const { return m_ClassType; }
    TMemberIndex GetMemberIndex(void) const { return m_Index; }
private:
    const CClassTypeInfoBase* m_ClassType;
    TMemberIndex              m_Index;
};

class CObjectInfoMI
{
public:
    CObjectInfoMI(const CObjectInfo& object, TMemberIndex index)
        : m_Object(object), m_Index(index) {}
    const CObjectInfo& GetClassObject(void) const { return m_Object; }
    TMemberIndex GetMemberIndex(void) const { return m_Index; }
private:
    CObjectInfo  m_Object;
    TMemberIndex m_Index;
};

class CConstObjectInfoMI
{
public:
    CConstObjectInfoMI(const CConstObjectInfo& object, TMemberIndex index)
        : m_Object(object), m_Index(index) {}
    const CConstObjectInfo& GetClassObject(void) const { return m_Object; }
    TMemberIndex GetMemberIndex(void) const { return m_Index; }
private:
    CConstObjectInfo m_Object;
    TMemberIndex     m_Index;
};


// Seam: variant handles of the object-information layer, holding only what
// variant hooks need: the choice description and the variant index, and for
// the object forms the choice object.
class CChoiceTypeInfo;

class CObjectTypeInfoCV
{
public:
    CObjectTypeInfoCV(const CChoiceTypeInfo* choiceType, TMemberIndex index)
        : m_ChoiceType(choiceType), m_Index(index) {}
    const CChoiceTypeInfo* GetChoiceType(void) const { return m_ChoiceType; }
    TMemberIndex GetVariantIndex(void) const { return m_Index; }
private:
    const CChoiceTypeInfo* m_ChoiceType;
    TMemberIndex           m_Index;
};

class CObjectInfoCV
{
public:
    CObjectInfoCV(const CObjectInfo& object, TMemberIndex index)
        : m_Object(object), m_Index(index) {}
    const CObjectInfo& GetChoiceObject(void) const { return m_Object; }
    TMemberIndex GetVariantIndex(void) const { return m_Index; }
private:
    CObjectInfo  m_Object;
    TMemberIndex m_Index;
};

class CConstObjectInfoCV
{
public:
    CConstObjectInfoCV(const CConstObjectInfo& object, TMemberIndex index)
        : m_Object(object), m_Index(index) {}
    const CConstObjectInfo& GetChoiceObject(void) const { return m_Object; }
    TMemberIndex GetVariantIndex(void) const { return m_Index; }
private:
    CConstObjectInfo m_Object;
    TMemberIndex     m_Index;
};

} // namespace vorn

#endif
