/*
 * Describes values that refer to another described object, whether by raw pointer or by smart
 * reference. The field is read and stored through two replaceable functions, so one class can
 * serve pointer kinds with different layouts. The public GetObjectPointer and SetObjectPointer go
 * through these functions, and SetFunctions exchanges them.
 */
#ifndef SERIAL___IMPL___PTRINFO__HPP
#define SERIAL___IMPL___PTRINFO__HPP

/// @file ptrinfo.hpp
/// Description of pointers and smart references to described objects.

#include <serial/impl/typeinfo.hpp>
#include <serial/impl/typeref.hpp>

namespace vorn {

class CPointerTypeInfo : public CTypeInfo
{
public:
    // `objectPtr` is the address of the field that holds the pointer, and the result is the
    // address of the object it refers to. The description comes along because a plain function has
    // no `this`.
    typedef TObjectPtr (*TGetDataFunction)(const CPointerTypeInfo* objectType,
                                           TObjectPtr objectPtr);
    typedef void (*TSetDataFunction)(const CPointerTypeInfo* objectType,
                                     TObjectPtr objectPtr, TObjectPtr dataPtr);

    CPointerTypeInfo(TTypeInfo type);
    CPointerTypeInfo(const CTypeRef& typeRef);
    CPointerTypeInfo(size_t size, TTypeInfo type);
    CPointerTypeInfo(size_t size, const CTypeRef& typeRef);
    CPointerTypeInfo(const string& name, TTypeInfo type);
    CPointerTypeInfo(const string& name, size_t size, TTypeInfo type);

    /// A new description of a raw pointer to `base`.
    static TTypeInfo GetTypeInfo(TTypeInfo base);

    // Asks the type reference on each call instead of keeping the resolved type in this class.
    TTypeInfo GetPointedType(void) const { return m_DataTypeRef.Get(); }
    // There is one getter for const and non-const use, and it takes a non-const address, hence the
    // cast. A getter must therefore leave the field unchanged.
    TConstObjectPtr GetObjectPointer(TConstObjectPtr object) const
    { return m_GetData(this, const_cast<TObjectPtr>(object)); }
    TObjectPtr GetObjectPointer(TObjectPtr object) const
    { return m_GetData(this, object); }
    // Whether the earlier object is released or a reference is counted depends on the installed
    // setter, so ownership rules belong there.
    void SetObjectPointer(TObjectPtr object, TObjectPtr pointer) const
    { m_SetData(this, object, pointer); }
    TTypeInfo GetRealDataTypeInfo(TConstObjectPtr object) const;

    void SetFunctions(TGetDataFunction getFunc, TSetDataFunction setFunc);

    virtual EMayContainType GetMayContainType(TTypeInfo type) const;
    virtual bool IsDefault(TConstObjectPtr object) const;
    virtual bool Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void SetDefault(TObjectPtr dst) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;
    // The tag class defaults to universal here but to context-specific in CMemberId::SetTag, so a
    // call with the number alone means different tags in the two.
    virtual const CTypeInfo* SetTag(int tag,
                                    ETagClass tagclass = CAsnBinaryDefs::eUniversal,
                                    ETagType tagtype = CAsnBinaryDefs::eAutomatic);

protected:
    static TObjectPtr GetPointer(const CPointerTypeInfo* objectType,
                                 TObjectPtr objectPtr);
    static void SetPointer(const CPointerTypeInfo* objectType,
                           TObjectPtr objectPtr, TObjectPtr dataPtr);

    // These five are static and take the description as an argument, so they can be used where
    // plain function pointers are expected.
    static TObjectPtr CreatePointer(TTypeInfo objectType, CObjectMemoryPool* pool);
    static void ReadPointer(CObjectIStream& in, TTypeInfo objectType,
                            TObjectPtr objectPtr);
    static void WritePointer(CObjectOStream& out, TTypeInfo objectType,
                             TConstObjectPtr objectPtr);
    static void SkipPointer(CObjectIStream& in, TTypeInfo objectType);
    static void CopyPointer(CObjectStreamCopier& copier, TTypeInfo objectType);

private:
    void InitPointerTypeInfoFunctions(void);

    CTypeRef         m_DataTypeRef;
    TGetDataFunction m_GetData;
    TSetDataFunction m_SetData;
};

} // namespace vorn

#endif
