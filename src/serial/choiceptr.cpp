/*
 * Presents a pointer to a class as a choice, with one variant for each subclass entry of that
 * class. The selection is not stored: GetPtrIndex works it out from the pointer and the real type
 * of the object it points to, and SetPtrIndex makes a new object of the chosen type.
 * SetPointerType builds the variants and the type map that this lookup needs. The null type,
 * defined last, stands for a null pointer among the variants.
 */
#include <serial/impl/choiceptr.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/typeref.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <corelib/vorndiag.hpp>
#include <cstring>

namespace vorn {

CChoicePointerTypeInfo::CChoicePointerTypeInfo(TTypeInfo pointerType)
    : CChoiceTypeInfo(pointerType->GetSize(), "", static_cast<const void*>(0),
                      &CVoidTypeFunctions::Create, typeid(bool),
                      &GetPtrIndex, &SetPtrIndex, &ResetPtrIndex),
      m_PointerTypeInfo(0), m_NullPointerIndex(kNoItemIndex)
{
    SetPointerType(pointerType);
}

// Orders by name, so that two type_info objects for one type match even when their addresses
// differ, as can happen across shared libraries. A name starting with '*' is unique by address
// only, so two such names are compared by address. A mixed pair goes to strcmp, where '*' (42)
// sorts before a digit such as '3' (51).
bool CChoicePointerTypeInfo::CLessTypeInfo::operator()(const std::type_info* a,
                                                       const std::type_info* b) const
{
    const char* na = a->name();
    const char* nb = b->name();
    if (na[0] == '*'  &&  nb[0] == '*') {
        return std::less<const std::type_info*>()(a, b);
    }
    return strcmp(na, nb) < 0;
}

void CChoicePointerTypeInfo::SetPointerType(TTypeInfo base)
{
    m_NullPointerIndex = kNoItemIndex;
    if (base->GetTypeFamily() != eTypeFamilyPointer) {
        VORN_THROW(CSerialException, eInvalidData,
                   "invalid argument: must be CPointerTypeInfo");
    }
    const CPointerTypeInfo* ptrType = static_cast<const CPointerTypeInfo*>(base);
    m_PointerTypeInfo = ptrType;
    if (ptrType->GetPointedType()->GetTypeFamily() != eTypeFamilyClass) {
        VORN_THROW(CSerialException, eInvalidData,
                   "invalid argument: data must be CClassTypeInfo");
    }
    const CClassTypeInfo* classType =
        static_cast<const CClassTypeInfo*>(ptrType->GetPointedType());
    const CClassTypeInfo::TSubClasses* subclasses = classType->SubClasses();
    if ( !subclasses ) {
        return;
    }
    // Fetched once for the whole loop: each call makes a new description, so the comparison with
    // variantType below works only against this one pointer.
    TTypeInfo nullType = CNullTypeInfo::GetTypeInfo();
    for (const auto& entry : *subclasses) {
        TTypeInfo variantType = entry.second.Get();
        if ( !variantType ) {
            variantType = nullType;
        }
        // Each variant sits at offset 0, the place of the pointer itself. LastIndex below relies
        // on this entry having just been added.
        AddVariant(entry.first, 0, CTypeRef(variantType))->SetSubClass();
        TMemberIndex index = GetVariants().LastIndex();
        if (variantType == nullType) {
            // The first null entry wins; a later one is still added as a variant but is only
            // reported.
            if (m_NullPointerIndex == kNoItemIndex) {
                m_NullPointerIndex = index;
            } else {
                ERR_POST_XX(804, 1, Error << "double null");
            }
        } else {
            const std::type_info* id =
                &static_cast<const CClassTypeInfoBase*>(variantType)->GetId();
            // Two entries of one type would leave GetPtrIndex unable to choose an index, so this
            // is an error.
            if ( !m_VariantsByType.insert(std::make_pair(id, index)).second ) {
                VORN_THROW(CSerialException, eInvalidData,
                           "conflict subclasses: " + variantType->GetName());
            }
        }
    }
}

TTypeInfo CChoicePointerTypeInfo::GetTypeInfo(TTypeInfo base)
{
    // Kept for the life of the process, as the descriptions in it are.
    static CTypeInfoMap* s_Map = new CTypeInfoMap;
    CMutexGuard guard(GetTypeInfoMutex());
    return s_Map->GetTypeInfo(base, &CreateTypeInfo);
}

CTypeInfo* CChoicePointerTypeInfo::CreateTypeInfo(TTypeInfo base)
{
    return new CChoicePointerTypeInfo(base);
}

TMemberIndex CChoicePointerTypeInfo::GetPtrIndex(const CChoiceTypeInfo* choiceType,
                                                 TConstObjectPtr choicePtr)
{
    const CChoicePointerTypeInfo* self =
        static_cast<const CChoicePointerTypeInfo*>(choiceType);
    const CPointerTypeInfo* ptrType = self->m_PointerTypeInfo;
    TConstObjectPtr classPtr = ptrType->GetObjectPointer(choicePtr);
    if ( !classPtr ) {
        // This is kNoItemIndex when no null entry was registered, so a null pointer then counts as
        // an empty choice.
        return self->m_NullPointerIndex;
    }
    const CClassTypeInfo* classType =
        static_cast<const CClassTypeInfo*>(ptrType->GetPointedType());
    // Looks up the object's own type, not the declared one; a derived type that was not registered
    // throws below.
    auto found = self->m_VariantsByType.find(classType->GetCPlusPlusTypeInfo(classPtr));
    if (found == self->m_VariantsByType.end()) {
        VORN_THROW(CSerialException, eInvalidData,
                   "incompatible CChoicePointerTypeInfo type");
    }
    return found->second;
}

void CChoicePointerTypeInfo::SetPtrIndex(const CChoiceTypeInfo* choiceType,
                                         TObjectPtr choicePtr, TMemberIndex index,
                                         CObjectMemoryPool* pool)
{
    const CChoicePointerTypeInfo* self =
        static_cast<const CChoicePointerTypeInfo*>(choiceType);
    TTypeInfo variantType = self->GetVariantInfo(index)->GetTypeInfo();
    // For the null entry Create returns 0, so selecting it stores a null pointer.
    self->m_PointerTypeInfo->SetObjectPointer(choicePtr, variantType->Create(pool));
}

void CChoicePointerTypeInfo::ResetPtrIndex(const CChoiceTypeInfo* choiceType,
                                           TObjectPtr choicePtr)
{
    static_cast<const CChoicePointerTypeInfo*>(choiceType)->m_PointerTypeInfo
        ->SetObjectPointer(choicePtr, 0);
}


/////////////////////////////////////////////////////////////////////////////
// The null value

CNullTypeInfo::CNullTypeInfo(void)
{
    // Tag 5 is the universal ASN.1 tag of NULL.
    SetTag(5, CAsnBinaryDefs::eUniversal, CAsnBinaryDefs::eAutomatic);
    SetCreateFunction(&CNullFunctions::Create);
    SetIOFunctions(&CNullFunctions::Read, &CNullFunctions::Write,
                   &CNullFunctions::Copy, &CNullFunctions::Skip);
}

TTypeInfo CNullTypeInfo::GetTypeInfo(void)
{
    return new CNullTypeInfo;
}

TObjectPtr CNullFunctions::Create(TTypeInfo, CObjectMemoryPool*)
{
    return 0;
}

void CNullFunctions::Read(CObjectIStream& in, TTypeInfo, TObjectPtr objectPtr)
{
    // Only a null pointer can stand for this type, in line with Create, which makes no object.
    if (objectPtr) {
        in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fInvalidData,
                       "non-null value when reading NULL member");
    }
    in.ReadNull();
}

void CNullFunctions::Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr objectPtr)
{
    if (objectPtr) {
        out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fInvalidData,
                        "non-null value when writing NULL member");
    }
    out.WriteNullPointer();
}

void CNullFunctions::Copy(CObjectStreamCopier& copier, TTypeInfo)
{
    copier.In().ReadNull();
    copier.Out().WriteNullPointer();
}

void CNullFunctions::Skip(CObjectIStream& in, TTypeInfo)
{
    in.SkipNull();
}

} // namespace vorn
