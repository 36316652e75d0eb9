/*
 * Describes a pointer as a serializable type: the object is a slot holding an address, and most
 * work is passed on to the type it points to. The slot is reached through a pair of accessor
 * functions, so a holder other than a bare pointer can be supported by installing its own pair.
 * Comparing and assigning depend on the recursion mode, and deep work uses the real type of the
 * object pointed to. Reading, writing, copying and skipping go through static functions registered
 * by the constructors.
 */
#include <serial/impl/ptrinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>

namespace vorn {

CPointerTypeInfo::CPointerTypeInfo(TTypeInfo type)
    : CTypeInfo(eTypeFamilyPointer, sizeof(TObjectPtr)), m_DataTypeRef(type)
{
    InitPointerTypeInfoFunctions();
}

CPointerTypeInfo::CPointerTypeInfo(const CTypeRef& typeRef)
    : CTypeInfo(eTypeFamilyPointer, sizeof(TObjectPtr)), m_DataTypeRef(typeRef)
{
    InitPointerTypeInfoFunctions();
}

// For slots whose size is not that of a bare pointer. The default accessors still treat the start
// of the slot as a plain address, so a holder laid out differently needs SetFunctions as well.
CPointerTypeInfo::CPointerTypeInfo(size_t size, TTypeInfo type)
    : CTypeInfo(eTypeFamilyPointer, size), m_DataTypeRef(type)
{
    InitPointerTypeInfoFunctions();
}

CPointerTypeInfo::CPointerTypeInfo(size_t size, const CTypeRef& typeRef)
    : CTypeInfo(eTypeFamilyPointer, size), m_DataTypeRef(typeRef)
{
    InitPointerTypeInfoFunctions();
}

CPointerTypeInfo::CPointerTypeInfo(const string& name, TTypeInfo type)
    : CTypeInfo(eTypeFamilyPointer, sizeof(TObjectPtr), name), m_DataTypeRef(type)
{
    InitPointerTypeInfoFunctions();
}

CPointerTypeInfo::CPointerTypeInfo(const string& name, size_t size,
                                   TTypeInfo type)
    : CTypeInfo(eTypeFamilyPointer, size, name), m_DataTypeRef(type)
{
    InitPointerTypeInfoFunctions();
}

// The constructors call this because their initializers do not set the two accessors; objects
// cannot be read or compared before it has run.
void CPointerTypeInfo::InitPointerTypeInfoFunctions(void)
{
    SetCreateFunction(&CreatePointer);
    SetReadFunction(&ReadPointer);
    SetWriteFunction(&WritePointer);
    SetCopyFunction(&CopyPointer);
    SetSkipFunction(&SkipPointer);
    SetFunctions(&GetPointer, &SetPointer);
}

TTypeInfo CPointerTypeInfo::GetTypeInfo(TTypeInfo base)
{
    return new CPointerTypeInfo(base);
}

// Both functions should be replaced together, so that reading the slot returns what writing
// stored.
void CPointerTypeInfo::SetFunctions(TGetDataFunction getFunc,
                                    TSetDataFunction setFunc)
{
    m_GetData = getFunc;
    m_SetData = setFunc;
}

TObjectPtr CPointerTypeInfo::GetPointer(const CPointerTypeInfo*,
                                        TObjectPtr objectPtr)
{
    return *static_cast<TObjectPtr*>(objectPtr);
}

// Writes just the address; the object the slot pointed to before is not freed here.
void CPointerTypeInfo::SetPointer(const CPointerTypeInfo*, TObjectPtr objectPtr,
                                  TObjectPtr dataPtr)
{
    *static_cast<TObjectPtr*>(objectPtr) = dataPtr;
}

// Creates the slot and not an object to point to: a heap pointer set to null. The memory pool is
// not used.
TObjectPtr CPointerTypeInfo::CreatePointer(TTypeInfo, CObjectMemoryPool*)
{
    return new TObjectPtr(0);
}

// The object itself may be of a type derived from the declared one, so it is asked for its real
// type. With null there is nothing to ask and the declared type is returned.
TTypeInfo CPointerTypeInfo::GetRealDataTypeInfo(TConstObjectPtr object) const
{
    TTypeInfo type = GetPointedType();
    return object ? type->GetRealTypeInfo(object) : type;
}

EMayContainType CPointerTypeInfo::GetMayContainType(TTypeInfo type) const
{
    TTypeInfo pointed = GetPointedType();
    // A direct match answers at once; otherwise the question goes on to the contents of the
    // pointed type.
    return pointed->IsType(type) ? eMayContainYes
                                 : pointed->GetMayContainType(type);
}

bool CPointerTypeInfo::IsDefault(TConstObjectPtr object) const
{
    return GetObjectPointer(object) == 0;
}

void CPointerTypeInfo::SetDefault(TObjectPtr dst) const
{
    SetObjectPointer(dst, 0);
}

bool CPointerTypeInfo::Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                              ESerialRecursionMode how) const
{
    TConstObjectPtr data1 = GetObjectPointer(object1);
    TConstObjectPtr data2 = GetObjectPointer(object2);
    // A shallow comparison asks whether both slots point to the same object, so equal contents at
    // two addresses are unequal here.
    if (how == eRecursionShallow) {
        return data1 == data2;
    }
    if (how == eRecursionShallowNoChildren) {
        // In this mode Assign leaves a null pointer in the copy, so a null on either side must
        // count as equal or a copy would differ from its source.
        return !data1  ||  !data2;
    }
    // After this test both pointers are non-null: two nulls are equal, and one null against an
    // object is not.
    if ( !data1  ||  !data2 ) {
        return !data1  &&  !data2;
    }
    TTypeInfo type1 = GetRealDataTypeInfo(data1);
    // Objects of different real types are unequal even when their common part agrees, and
    // comparing one with the other's type would misread it.
    if (type1 != GetRealDataTypeInfo(data2)) {
        return false;
    }
    return type1->Equals(data1, data2, eRecursionDeep);
}

// A shallow copy shares the object, the mode without children stores null, and a deep copy creates
// an object of its own. A null source gives null in each mode.
void CPointerTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                              ESerialRecursionMode how) const
{
    TConstObjectPtr data = GetObjectPointer(src);
    if (how == eRecursionShallow) {
        SetObjectPointer(dst, const_cast<TObjectPtr>(data));
        return;
    }
    if (how == eRecursionShallowNoChildren  ||  !data) {
        SetObjectPointer(dst, 0);
        return;
    }
    // Using the real type keeps the parts that a derived object adds to the declared type;
    // creating the declared type would lose them.
    TTypeInfo type = GetRealDataTypeInfo(data);
    TObjectPtr object = type->Create();
    type->Assign(object, data, eRecursionDeep);
    // The slot is changed last, so an exception during the deep copy leaves its old address in
    // place.
    SetObjectPointer(dst, object);
}

// Besides storing the tag, works out whether the encoding is constructed. A tag that is not
// implicit wraps another encoding and is therefore constructed. An implicit one replaces the tag
// beneath it and has to take over that encoding's form.
const CTypeInfo* CPointerTypeInfo::SetTag(int tag, ETagClass tagclass,
                                          ETagType tagtype)
{
    CTypeInfo::SetTag(tag, tagclass, tagtype);
    if (tagtype != CAsnBinaryDefs::eImplicit) {
        SetTagConstructed(CAsnBinaryDefs::eConstructed);
        return this;
    }
    TTypeInfo type = GetPointedType();
    // Follows the chain of pointers until something decides. A pointer with an explicit tag gives
    // constructed, while pointers that are untagged or implicitly tagged are passed over. For a
    // pointer to an untagged pointer to an integer, the form is that of the integer.
    for (;;) {
        const CPointerTypeInfo* ptr = type->GetTypeFamily() == eTypeFamilyPointer
            ? dynamic_cast<const CPointerTypeInfo*>(type) : 0;
        if ( !ptr ) {
            SetTagConstructed(type->GetTagConstructed());
            return this;
        }
        if ( !ptr->IsTagImplicit()  &&  ptr->HasTag() ) {
            SetTagConstructed(CAsnBinaryDefs::eConstructed);
            return this;
        }
        type = ptr->GetPointedType();
    }
}

void CPointerTypeInfo::ReadPointer(CObjectIStream& in, TTypeInfo objectType,
                                   TObjectPtr objectPtr)
{
    const CPointerTypeInfo* pointerType =
        static_cast<const CPointerTypeInfo*>(objectType);
    TTypeInfo pointedType = pointerType->GetPointedType();
    TObjectPtr pointedPtr = pointerType->GetObjectPointer(objectPtr);
    // An existing object is read in place and keeps its address, so other references to it see the
    // new data. With an empty slot the stream supplies the object, and its address is stored.
    if (pointedPtr) {
        pointedType->ReadData(in, pointedPtr);
    } else {
        pointerType->SetObjectPointer(objectPtr, in.ReadPointer(pointedType).first);
    }
}

void CPointerTypeInfo::WritePointer(CObjectOStream& out, TTypeInfo objectType,
                                    TConstObjectPtr objectPtr)
{
    const CPointerTypeInfo* pointerType =
        static_cast<const CPointerTypeInfo*>(objectType);
    // A null address is handed over as it is, together with the declared type.
    out.WritePointer(pointerType->GetObjectPointer(objectPtr),
                     pointerType->GetPointedType());
}

void CPointerTypeInfo::CopyPointer(CObjectStreamCopier& copier,
                                   TTypeInfo objectType)
{
    // No object is built in memory here, so just the pointed type is passed on.
    copier.CopyPointer(static_cast<const CPointerTypeInfo*>(objectType)
                       ->GetPointedType());
}

void CPointerTypeInfo::SkipPointer(CObjectIStream& in, TTypeInfo objectType)
{
    in.SkipPointer(static_cast<const CPointerTypeInfo*>(objectType)
                   ->GetPointedType());
}

} // namespace vorn
