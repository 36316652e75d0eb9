#ifndef SERIAL___SERIALIMPL__HPP
#define SERIAL___SERIALIMPL__HPP

/// @file serialimpl.hpp
/// Registration helpers that a generated class's GetTypeInfo calls, in this
/// order, under the type-information mutex:
///   CClassInfoHelperBase::CreateClassInfo (or CreateChoiceInfo),
///   RegisterTypeInfoObject, SetModuleName, AddMember (or AddVariant) with
///   the member's modifiers, SetCodeVersion and SetDataSpec,
///   (AdjustChoiceTypeInfoFunctions for a choice), AssignItemsTags.

#include <serial/serialbase.hpp>
#include <serial/impl/typeref.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/impl/aliasinfo.hpp>
#include <serial/enumvalues.hpp>
#include <typeinfo>

namespace vorn {

class CObjectTypeInfo;
class CObjectInfoMI;
class CObjectInfoCV;
class CReadClassMemberHook;
class CReadChoiceVariantHook;

/// Factory of the class and choice descriptions of generated classes.  The
/// marker argument is a null pointer whose type tells whether the class is
/// reference counted (const CObject*) or plain (const void*).
class CClassInfoHelperBase
{
public:
    typedef CClassTypeInfo::TGetTypeIdFunction TGetTypeIdFunction;
    typedef CChoiceTypeInfo::TWhichFunction    TWhichFunction;
    typedef CChoiceTypeInfo::TSelectFunction   TSelectFunction;
    typedef CChoiceTypeInfo::TResetFunction    TResetFunction;

    static CClassTypeInfo* CreateClassInfo(const char* name, size_t size,
                                           const void* nonCObject,
                                           TTypeCreate createFunc,
                                           const std::type_info& id,
                                           TGetTypeIdFunction idFunc);
    static CClassTypeInfo* CreateClassInfo(const char* name, size_t size,
                                           const CObject* cObject,
                                           TTypeCreate createFunc,
                                           const std::type_info& id,
                                           TGetTypeIdFunction idFunc);

    static CChoiceTypeInfo* CreateChoiceInfo(const char* name, size_t size,
                                             const void* nonCObject,
                                             TTypeCreate createFunc,
                                             const std::type_info& id,
                                             TWhichFunction whichFunc,
                                             TSelectFunction selectFunc,
                                             TResetFunction resetFunc);
    static CChoiceTypeInfo* CreateChoiceInfo(const char* name, size_t size,
                                             const CObject* cObject,
                                             TTypeCreate createFunc,
                                             const std::type_info& id,
                                             TWhichFunction whichFunc,
                                             TSelectFunction selectFunc,
                                             TResetFunction resetFunc);
};


// Members.  The address is the member's byte offset inside the class; the
// one-argument getters g1..g4 are applied from the innermost (the last
// given) outwards around the last argument, on first use:
// AddMember(info, "m", addr, g1, g2, last) has the type g1(g2(last)).
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress, const CTypeRef& r);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress, TTypeInfo t);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress, TTypeInfoGetter f);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, const CTypeRef& r);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfo t);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter f);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       const CTypeRef& r);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfo t);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter f);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter1 f3, const CTypeRef& r);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter1 f3, TTypeInfo t);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter1 f3, TTypeInfoGetter f);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter1 f3, TTypeInfoGetter1 f4,
                       const CTypeRef& r);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter1 f3, TTypeInfoGetter1 f4, TTypeInfo t);
CMemberInfo* AddMember(CClassTypeInfoBase* info, const char* name,
                       const void* memberAddress,
                       TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                       TTypeInfoGetter1 f3, TTypeInfoGetter1 f4,
                       TTypeInfoGetter f);

// Variants, in the same fifteen shapes; all variants of a choice usually
// share one address, the offset of the choice's variant storage.
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress, const CTypeRef& r);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress, TTypeInfo t);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress, TTypeInfoGetter f);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, const CTypeRef& r);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfo t);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter f);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         const CTypeRef& r);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2, TTypeInfo t);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter f);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter1 f3, const CTypeRef& r);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter1 f3, TTypeInfo t);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter1 f3, TTypeInfoGetter f);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter1 f3, TTypeInfoGetter1 f4,
                         const CTypeRef& r);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter1 f3, TTypeInfoGetter1 f4, TTypeInfo t);
CVariantInfo* AddVariant(CChoiceTypeInfo* info, const char* name,
                         const void* variantAddress,
                         TTypeInfoGetter1 f1, TTypeInfoGetter1 f2,
                         TTypeInfoGetter1 f3, TTypeInfoGetter1 f4,
                         TTypeInfoGetter f);

// Functions run before or after every read or write of an object of the type.
void SetPreRead(CClassTypeInfo* info, CClassTypeInfoBase::TPreReadFunction func);
void SetPostRead(CClassTypeInfo* info, CClassTypeInfoBase::TPostReadFunction func);
void SetPreWrite(CClassTypeInfo* info, CClassTypeInfoBase::TPreWriteFunction func);
void SetPostWrite(CClassTypeInfo* info, CClassTypeInfoBase::TPostWriteFunction func);
void SetPreRead(CChoiceTypeInfo* info, CClassTypeInfoBase::TPreReadFunction func);
void SetPostRead(CChoiceTypeInfo* info, CClassTypeInfoBase::TPostReadFunction func);
void SetPreWrite(CChoiceTypeInfo* info, CClassTypeInfoBase::TPreWriteFunction func);
void SetPostWrite(CChoiceTypeInfo* info, CClassTypeInfoBase::TPostWriteFunction func);

// Names.  Module names are kept once each for the life of the process and
// registered with the class registry.
void SetModuleName(CTypeInfo* info, const char* module);
void SetModuleName(CEnumeratedTypeValues* values, const char* module);
/// Names a type declared inside a member: "owner.member", or "owner" when
/// the member name is null or empty.
void SetInternalName(CTypeInfo* info, const char* owner, const char* member = 0);
void SetInternalName(CEnumeratedTypeValues* values, const char* owner,
                     const char* member = 0);

/// Registration points for new descriptions; they keep nothing.
void RegisterTypeInfoObject(CTypeInfo* info);
void RegisterEnumTypeValuesObject(CEnumeratedTypeValues* values);

/// Global read hooks addressed by a dotted path of member (or variant)
/// names from `start`; "E" stands for a container's element and pointers
/// are looked through.  The last component is "*", one name or a
/// comma-separated list of names.
void SetGlobalReadMemberHook(TTypeInfo start, const char* path,
                             CReadClassMemberHook* hook);
void SetGlobalReadVariantHook(TTypeInfo start, const char* path,
                              CReadChoiceVariantHook* hook);

/// Reading and writing one object of a described type; a reference is
/// resolved first.
void Read(CObjectIStream& in, TObjectPtr object, const CTypeRef& type);
void Read(CObjectIStream& in, TObjectPtr object, TTypeInfo type);
void Write(CObjectOStream& out, TConstObjectPtr object, const CTypeRef& type);
void Write(CObjectOStream& out, TConstObjectPtr object, TTypeInfo type);

/// Skips one object of the type; false, consuming nothing, at the end of
/// the data.
bool Serial_FilterSkip(CObjectIStream& in, const CObjectTypeInfo& type);

/// The class or choice object a member or variant handle belongs to.
TObjectPtr GetClassObjectPtr(const CObjectInfoMI& member);
TObjectPtr GetChoiceObjectPtr(const CObjectInfoCV& variant);

/// The getter generated code uses for plain pointer members.
TTypeInfo CPointerTypeInfoGetTypeInfo(TTypeInfo pointed);

} // namespace vorn

#endif
