#ifndef SERIAL___IMPL___ENUMERATED__HPP
#define SERIAL___IMPL___ENUMERATED__HPP

/// @file enumerated.hpp
/// Description of an enumerated field stored in an integer of any size.

#include <serial/enumvalues.hpp>
#include <serial/impl/stdtypes.hpp>

namespace vorn {

class CEnumeratedTypeInfo : public CPrimitiveTypeInfo
{
public:
    CEnumeratedTypeInfo(size_t size, const CEnumeratedTypeValues* values,
                        bool sign = false);

    const CEnumeratedTypeValues& Values(void) const { return *m_Values; }
    const CPrimitiveTypeInfo* GetValueTypeInfo(void) const { return m_ValueType; }

    virtual bool IsDefault(TConstObjectPtr object) const;
    virtual bool Equals(TConstObjectPtr, TConstObjectPtr,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void SetDefault(TObjectPtr dst) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;

    virtual Int4 GetValueInt4(TConstObjectPtr objectPtr) const;
    virtual void SetValueInt4(TObjectPtr objectPtr, Int4 value) const;
    virtual Uint4 GetValueUint4(TConstObjectPtr objectPtr) const;
    virtual void SetValueUint4(TObjectPtr objectPtr, Uint4 value) const;
    virtual Int8 GetValueInt8(TConstObjectPtr objectPtr) const;
    virtual void SetValueInt8(TObjectPtr objectPtr, Int8 value) const;
    virtual Uint8 GetValueUint8(TConstObjectPtr objectPtr) const;
    virtual void SetValueUint8(TObjectPtr objectPtr, Uint8 value) const;
    virtual void GetValueString(TConstObjectPtr objectPtr, string& value) const;
    virtual void SetValueString(TObjectPtr objectPtr, const string& value) const;

    virtual bool IsSigned(void) const;

protected:
    static TObjectPtr CreateEnum(TTypeInfo objectType, CObjectMemoryPool* pool);
    static void ReadEnum(CObjectIStream& in, TTypeInfo objectType, TObjectPtr objectPtr);
    static void WriteEnum(CObjectOStream& out, TTypeInfo objectType,
                          TConstObjectPtr objectPtr);
    static void SkipEnum(CObjectIStream& in, TTypeInfo objectType);
    static void CopyEnum(CObjectStreamCopier& copier, TTypeInfo objectType);

private:
    void x_CheckValue(Int8 value) const;

    const CPrimitiveTypeInfo*    m_ValueType;
    const CEnumeratedTypeValues* m_Values;
};

} // namespace vorn

#endif
