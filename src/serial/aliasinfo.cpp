/*
 * Gives an alias, a type that wraps a value of another type, its run-time behaviour by passing the
 * work on to the referenced type. It is built as a kind of pointer type, so general code reaches
 * the value through GetDataPointer and SetDataPointer. Most value operations first move the
 * address by the data offset. Reading, writing, copying and skipping run through static functions
 * installed at construction, which hand over to the alias methods of the streams.
 */
#include <serial/impl/aliasinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>

namespace vorn {

// The alias starts with the size of the referenced type and with its value at offset 0. referenced
// is used at once for that size, so it must not be null.
CAliasTypeInfo::CAliasTypeInfo(const string& name, TTypeInfo referenced)
    : CPointerTypeInfo(name, referenced->GetSize(), referenced),
      m_DataOffset(0), m_FullAlias(false)
{
    InitAliasTypeInfoFunctions();
}

void CAliasTypeInfo::InitAliasTypeInfoFunctions(void)
{
    // Installed after the base class has been constructed, so these replace any functions it set.
    SetReadFunction(&CAliasTypeInfoFunctions::ReadAliasDefault);
    SetWriteFunction(&CAliasTypeInfoFunctions::WriteAliasDefault);
    SetCopyFunction(&CAliasTypeInfoFunctions::CopyAliasDefault);
    SetSkipFunction(&CAliasTypeInfoFunctions::SkipAliasDefault);
    SetFunctions(&GetDataPointer, &SetDataPointer);
}

// The value operations reach the referenced value through the data offset,
// so an alias whose value does not start the object works too.
void CAliasTypeInfo::Delete(TObjectPtr object) const
{
    // Gets the object's own address, without the data offset.
    GetPointedType()->Delete(object);
}

void CAliasTypeInfo::DeleteExternalObjects(TObjectPtr object) const
{
    GetPointedType()->DeleteExternalObjects(GetDataPtr(object));
}

bool CAliasTypeInfo::IsDefault(TConstObjectPtr object) const
{
    return GetPointedType()->IsDefault(GetDataPtr(object));
}

bool CAliasTypeInfo::Equals(TConstObjectPtr a, TConstObjectPtr b,
                            ESerialRecursionMode how) const
{
    return GetPointedType()->Equals(GetDataPtr(a), GetDataPtr(b), how);
}

void CAliasTypeInfo::SetDefault(TObjectPtr dst) const
{
    GetPointedType()->SetDefault(GetDataPtr(dst));
}

void CAliasTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                            ESerialRecursionMode how) const
{
    GetPointedType()->Assign(GetDataPtr(dst), GetDataPtr(src), how);
}

const CObject* CAliasTypeInfo::GetCObjectPtr(TConstObjectPtr object) const
{
    // No data offset is applied here either.
    return GetPointedType()->GetCObjectPtr(object);
}

TTypeInfo CAliasTypeInfo::GetRealTypeInfo(TConstObjectPtr) const
{
    // The answer is the alias itself, whatever the object; it is not resolved to the referenced
    // type.
    return this;
}

bool CAliasTypeInfo::IsParentClassOf(const CClassTypeInfo* classInfo) const
{
    return GetPointedType()->IsParentClassOf(classInfo);
}

// The cast holds because this function is installed only on alias types, and the same goes for the
// stream functions below.
TObjectPtr CAliasTypeInfo::GetDataPointer(const CPointerTypeInfo* type,
                                          TObjectPtr object)
{
    return static_cast<const CAliasTypeInfo*>(type)->GetDataPtr(object);
}

// Assigns the value in place and does not store the address, as a real pointer type would. The
// offset is applied to the target only.
void CAliasTypeInfo::SetDataPointer(const CPointerTypeInfo* type, TObjectPtr object,
                                    TObjectPtr data)
{
    // data is a value of the referenced type, not an alias object
    static_cast<const CAliasTypeInfo*>(type)->GetPointedType()->Assign(
        static_cast<const CAliasTypeInfo*>(type)->GetDataPtr(object), data);
}

void CAliasTypeInfoFunctions::ReadAliasDefault(CObjectIStream& in, TTypeInfo objectType,
                                               TObjectPtr objectPtr)
{
    in.ReadAlias(static_cast<const CAliasTypeInfo*>(objectType), objectPtr);
}

void CAliasTypeInfoFunctions::WriteAliasDefault(CObjectOStream& out, TTypeInfo objectType,
                                                TConstObjectPtr objectPtr)
{
    out.WriteAlias(static_cast<const CAliasTypeInfo*>(objectType), objectPtr);
}

void CAliasTypeInfoFunctions::SkipAliasDefault(CObjectIStream& in, TTypeInfo objectType)
{
    in.SkipAlias(static_cast<const CAliasTypeInfo*>(objectType));
}

void CAliasTypeInfoFunctions::CopyAliasDefault(CObjectStreamCopier& copier,
                                               TTypeInfo objectType)
{
    // The output stream drives the copy and gets the copier along with the type.
    copier.Out().CopyAlias(static_cast<const CAliasTypeInfo*>(objectType), copier);
}


} // namespace vorn
