/*
 * Describes a type that renames another one, and provides the small value classes that hold such a
 * renamed value. The description builds on the pointer description: the alias object plays the
 * pointer, and the referenced value lies inside it at a fixed byte offset instead of behind an
 * address. GetDataPtr turns an alias address into a value address, the step needed before a call
 * can be forwarded to the referenced type. The templates keep their value at the start of the
 * object.
 */
#ifndef SERIAL___IMPL___ALIASINFO__HPP
#define SERIAL___IMPL___ALIASINFO__HPP

/// @file aliasinfo.hpp
/// A second name for another type: its own name and module, everything
/// about the value forwarded to the referenced type.

#include <serial/impl/ptrinfo.hpp>
#include <string>
#include <vector>

namespace vorn {

class CAliasTypeInfo : public CPointerTypeInfo
{
public:
    CAliasTypeInfo(const string& name, TTypeInfo referenced);

    // Can change after construction; it must match the real layout of the alias class before
    // objects are handled through this description.
    void SetDataOffset(TPointerOffsetType offset) { m_DataOffset = offset; }
    TPointerOffsetType GetDataOffset(void) const { return m_DataOffset; }
    // The cast to char makes the offset count bytes: an object at 0x1000 with offset 8 gives
    // 0x1008, and offset 0 gives the object's own address. Nothing is dereferenced or checked for
    // null.
    TObjectPtr GetDataPtr(TObjectPtr object) const
    { return static_cast<char*>(object) + m_DataOffset; }
    TConstObjectPtr GetDataPtr(TConstObjectPtr object) const
    { return static_cast<const char*>(object) + m_DataOffset; }

    bool IsFullAlias(void) const { return m_FullAlias; }

    virtual void Delete(TObjectPtr object) const;
    virtual void DeleteExternalObjects(TObjectPtr object) const;
    virtual bool IsDefault(TConstObjectPtr object) const;
    virtual bool Equals(TConstObjectPtr a, TConstObjectPtr b,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void SetDefault(TObjectPtr dst) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual const CObject* GetCObjectPtr(TConstObjectPtr object) const;
    virtual TTypeInfo GetRealTypeInfo(TConstObjectPtr object) const;
    virtual bool IsParentClassOf(const CClassTypeInfo* classInfo) const;

protected:
    // Static, so the description arrives as a base pointer and must be cast to CAliasTypeInfo
    // before its offset can be read.
    static TObjectPtr GetDataPointer(const CPointerTypeInfo* type, TObjectPtr object);
    static void SetDataPointer(const CPointerTypeInfo* type, TObjectPtr object,
                               TObjectPtr data);

private:
    void InitAliasTypeInfoFunctions(void);

    TPointerOffsetType m_DataOffset;
    bool               m_FullAlias;
};

// Stream functions receive the description as a plain TTypeInfo, so each works only for types that
// really are aliases.
class CAliasTypeInfoFunctions
{
public:
    static void ReadAliasDefault(CObjectIStream& in, TTypeInfo objectType,
                                 TObjectPtr objectPtr);
    static void WriteAliasDefault(CObjectOStream& out, TTypeInfo objectType,
                                  TConstObjectPtr objectPtr);
    static void SkipAliasDefault(CObjectIStream& in, TTypeInfo objectType);
    static void CopyAliasDefault(CObjectStreamCopier& copier, TTypeInfo objectType);
};


/// The value of an alias class: one T at the start of the object.
template<class T>
class CAliasBase
{
public:
    typedef T TPrimitive;

    // Value-initialises the member, so a built-in T starts at zero rather than undefined.
    CAliasBase(void) : m_Data() {}
    explicit CAliasBase(const T& value) : m_Data(value) {}

    const T& Get(void) const { return m_Data; }
    T& Set(void) { return m_Data; }
    // Compares addresses, not values: x.Set(x.Get()) copies nothing, while an equal value stored
    // elsewhere is still assigned.
    void Set(const T& value)
    {
        if (&value != &m_Data) {
            m_Data = value;
        }
    }
    // Gives a copy, unlike Get, whose reference is valid only as long as the alias object.
    operator T(void) const { return m_Data; }
    T& operator*(void) { return m_Data; }
    T* operator->(void) { return &m_Data; }

    static TConstObjectPtr GetDataPtr(const CAliasBase<T>* alias)
    { return &alias->m_Data; }

protected:
    T m_Data;
};

/// Built-in scalar values; 0 by default.
template<class T>
class CStdAliasBase : public CAliasBase<T>
{
public:
    // Needs a T that can be made from 0, which holds for numbers, bool and enumerations.
    CStdAliasBase(void) : CAliasBase<T>(T(0)) {}
    explicit CStdAliasBase(const T& value) : CAliasBase<T>(value) {}
};

/// String-like values; empty by default.
template<class T>
class CStringAliasBase : public CAliasBase<T>
{
public:
    CStringAliasBase(void) {}
    explicit CStringAliasBase(const T& value) : CAliasBase<T>(value) {}
};

} // namespace vorn

#endif
