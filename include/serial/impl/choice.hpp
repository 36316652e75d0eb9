/*
 * Describes a class that holds one of several variants at a time, without knowing how that class
 * stores its selection. Three functions given at construction read, set and clear the selected
 * index, and GetIndex, SetIndex and ResetIndex simply forward to them. Variants are added after
 * construction, and AdjustChoiceTypeInfoFunctions follows once the list is complete. The static
 * functions of CChoiceTypeInfoFunctions do the reading, writing, skipping, copying and assignment,
 * finding the description again through their TTypeInfo argument.
 */
#ifndef SERIAL___IMPL___CHOICE__HPP
#define SERIAL___IMPL___CHOICE__HPP

/// @file choice.hpp
/// Description of a choice: a tagged union reached through the which,
/// select and reset functions of its class.

#include <serial/impl/classinfob.hpp>
#include <serial/impl/variant.hpp>

namespace vorn {

class CChoiceTypeInfo : public CClassTypeInfoBase
{
public:
    // A plain function has no object of its own, so the description comes first; one function can
    // then serve several choice types, as CChoicePointerTypeInfo::GetPtrIndex does by reading its
    // data from that argument.
    typedef TMemberIndex (*TWhichFunction)(const CChoiceTypeInfo* choiceType,
                                           TConstObjectPtr choicePtr);
    typedef void (*TResetFunction)(const CChoiceTypeInfo* choiceType,
                                   TObjectPtr choicePtr);
    // The pool may be null, since SetIndex passes 0 by default, so an implementation has to work
    // without one.
    typedef void (*TSelectFunction)(const CChoiceTypeInfo* choiceType,
                                    TObjectPtr choicePtr, TMemberIndex index,
                                    CObjectMemoryPool* pool);
    typedef void (*TSelectDelayFunction)(const CChoiceTypeInfo* choiceType,
                                         TObjectPtr choicePtr, TMemberIndex index);

    // The four constructors combine two forms of name with two kinds of object pointer. The
    // pointer's type picks the overload and so records whether the class derives from CObject.
    CChoiceTypeInfo(size_t size, const char* name, const void* nonCObject,
                    TTypeCreate createFunc, const std::type_info& ti,
                    TWhichFunction whichFunc, TSelectFunction selectFunc,
                    TResetFunction resetFunc);
    CChoiceTypeInfo(size_t size, const char* name, const CObject* cObject,
                    TTypeCreate createFunc, const std::type_info& ti,
                    TWhichFunction whichFunc, TSelectFunction selectFunc,
                    TResetFunction resetFunc);
    CChoiceTypeInfo(size_t size, const string& name, const void* nonCObject,
                    TTypeCreate createFunc, const std::type_info& ti,
                    TWhichFunction whichFunc, TSelectFunction selectFunc,
                    TResetFunction resetFunc);
    CChoiceTypeInfo(size_t size, const string& name, const CObject* cObject,
                    TTypeCreate createFunc, const std::type_info& ti,
                    TWhichFunction whichFunc, TSelectFunction selectFunc,
                    TResetFunction resetFunc);
    virtual ~CChoiceTypeInfo(void);

    const CItemsInfo& GetVariants(void) const { return GetItems(); }
    // The cast is unchecked: it is valid only while the items of a choice are CVariantInfo
    // objects, which is why variants go in through AddVariant.
    const CVariantInfo* GetVariantInfo(TMemberIndex index) const
    { return static_cast<const CVariantInfo*>(GetItems().GetItemInfo(index)); }
    CVariantInfo* GetVariantInfo(TMemberIndex index)
    { return static_cast<CVariantInfo*>(GetItems().GetItemInfo(index)); }
    CVariantInfo* GetVariantInfo(const CTempString& name);

    /// The offset of the variant's storage is passed as a pointer value.
    CVariantInfo* AddVariant(const char* variantId, const void* variantPtr,
                             const CTypeRef& variantType);
    CVariantInfo* AddVariant(const CMemberId& variantId, const void* variantPtr,
                             const CTypeRef& variantType);

    /// Called once every variant is added.
    void AdjustChoiceTypeInfoFunctions(void);

    bool MayBeEmpty(void) const { return m_AllowEmpty; }
    /// The first item holds the attributes of the choice element.
    bool HasAttlist(void) const;

    // The three calls below use their function pointers without a null test, so the constructor
    // must receive real functions for all of them.
    TMemberIndex GetIndex(TConstObjectPtr object) const
    { return m_WhichFunction(this, object); }
    void ResetIndex(TObjectPtr object) const
    { m_ResetFunction(this, object); }
    // Selecting may need to create storage for the variant; the pool is handed on for that and is
    // optional.
    void SetIndex(TObjectPtr object, TMemberIndex index,
                  CObjectMemoryPool* pool = 0) const
    { m_SelectFunction(this, object, index, pool); }
    // The constructors take no delay function, so a choice class that supports delayed selection
    // must install it here before SetDelayIndex is used on its objects.
    void SetSelectDelay(TSelectDelayFunction func) { m_SelectDelayFunction = func; }
    void SetDelayIndex(TObjectPtr object, TMemberIndex index) const;

    /// The hook as global read hook of the variants named (comma-separated),
    /// or of every variant for "*".
    void SetGlobalHook(const CTempString& names, CReadChoiceVariantHook* hook);

    virtual bool IsDefault(TConstObjectPtr object) const;
    virtual bool Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void SetDefault(TObjectPtr dst) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;

protected:
    void InitChoiceTypeInfoFunctions(void);

private:
    // Takes the three functions that the constructors have in common; the delay function and the
    // empty flag are not arguments and need starting values of their own.
    void x_Init(TWhichFunction whichFunc, TSelectFunction selectFunc,
                TResetFunction resetFunc);

    // Lets the static functions reach the private pointers and flag of the description they are
    // given.
    friend class CChoiceTypeInfoFunctions;

    // Set per choice type, not per object: objects of one type share these functions, and the
    // object is passed in on each call.
    TWhichFunction       m_WhichFunction;
    TResetFunction       m_ResetFunction;
    TSelectFunction      m_SelectFunction;
    TSelectDelayFunction m_SelectDelayFunction;
    bool                 m_AllowEmpty;
};

// Functions with the signatures a type description installs for its operations. Each takes a
// general TTypeInfo, so it may be installed only on a CChoiceTypeInfo or a class derived from it.
class CChoiceTypeInfoFunctions
{
public:
    static void ReadChoiceDefault(CObjectIStream& in, TTypeInfo objectType,
                                  TObjectPtr objectPtr);
    static void WriteChoiceDefault(CObjectOStream& out, TTypeInfo objectType,
                                   TConstObjectPtr objectPtr);
    static void SkipChoiceDefault(CObjectIStream& in, TTypeInfo objectType);
    static void CopyChoiceDefault(CObjectStreamCopier& copier, TTypeInfo objectType);
    // The Simple set covers reading, skipping and assignment; writing and copying have just the
    // Default form, so switching a type to Simple leaves those two as they are.
    static void ReadChoiceSimple(CObjectIStream& in, TTypeInfo objectType,
                                 TObjectPtr objectPtr);
    static void SkipChoiceSimple(CObjectIStream& in, TTypeInfo objectType);
    static void AssignDefault(TTypeInfo objectType, TObjectPtr dst,
                              TConstObjectPtr src, ESerialRecursionMode how);
    static void AssignSimple(TTypeInfo objectType, TObjectPtr dst,
                             TConstObjectPtr src, ESerialRecursionMode how);
};

} // namespace vorn

#endif
