#ifndef SERIAL___IMPL___CHOICEPTR__HPP
#define SERIAL___IMPL___CHOICEPTR__HPP

/// @file choiceptr.hpp
/// A pointer to a polymorphic class written as a choice among its
/// sub-classes, and the null value standing for the null pointer.

#include <serial/impl/choice.hpp>
#include <serial/impl/stdtypes.hpp>
#include <map>

namespace vorn {

class CChoicePointerTypeInfo : public CChoiceTypeInfo
{
public:
    explicit CChoicePointerTypeInfo(TTypeInfo pointerType);

    const CPointerTypeInfo* GetPointerTypeInfo(void) const { return m_PointerTypeInfo; }
    TMemberIndex GetNullPointerIndex(void) const { return m_NullPointerIndex; }

    /// The one description for the pointer description, made on first use.
    static TTypeInfo GetTypeInfo(TTypeInfo pointerType);
    static CTypeInfo* CreateTypeInfo(TTypeInfo pointerType);

    static TMemberIndex GetPtrIndex(const CChoiceTypeInfo* choiceType,
                                    TConstObjectPtr choicePtr);
    static void SetPtrIndex(const CChoiceTypeInfo* choiceType, TObjectPtr choicePtr,
                            TMemberIndex index, CObjectMemoryPool* pool);
    static void ResetPtrIndex(const CChoiceTypeInfo* choiceType, TObjectPtr choicePtr);

private:
    void SetPointerType(TTypeInfo pointerType);

    /// By mangled name; names marked local ("*") by address.
    struct CLessTypeInfo
    {
        bool operator()(const std::type_info* a, const std::type_info* b) const;
    };
    typedef std::map<const std::type_info*, TMemberIndex, CLessTypeInfo> TVariantsByType;

    const CPointerTypeInfo* m_PointerTypeInfo;
    TVariantsByType         m_VariantsByType;
    TMemberIndex            m_NullPointerIndex;
};

/// The null value (the universal NULL).
class CNullTypeInfo : public CVoidTypeInfo
{
public:
    CNullTypeInfo(void);
    /// A new description on every call.
    static TTypeInfo GetTypeInfo(void);
};

class CNullFunctions
{
public:
    static TObjectPtr Create(TTypeInfo objectType, CObjectMemoryPool* pool);
    static void Read(CObjectIStream& in, TTypeInfo objectType, TObjectPtr objectPtr);
    static void Write(CObjectOStream& out, TTypeInfo objectType,
                      TConstObjectPtr objectPtr);
    static void Copy(CObjectStreamCopier& copier, TTypeInfo objectType);
    static void Skip(CObjectIStream& in, TTypeInfo objectType);
};

} // namespace vorn

#endif
