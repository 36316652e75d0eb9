/*
 * Describes a choice's variant by its storage kind and a set of function pointers, so that streams
 * can handle any variant in the same way. GetVariantPtr finds the value through a pair of getters,
 * and the read, write, skip and copy calls go through four hook records. The plain calls run the
 * function that is current in a record, the Default calls run the one underneath. The storage kind
 * is settled first, since UpdateFunctions picks the default functions from it.
 */
#ifndef SERIAL___IMPL___VARIANT__HPP
#define SERIAL___IMPL___VARIANT__HPP

/// @file variant.hpp
/// Description of one variant of a choice: how the choice stores its value
/// and the functions that read, write, skip and copy it.

#include <serial/impl/item.hpp>
#include <serial/impl/hookdata.hpp>

namespace vorn {

class CChoiceTypeInfo;
class CDelayBuffer;
class CVariantInfo;
class CReadChoiceVariantHook;
class CWriteChoiceVariantHook;
class CSkipChoiceVariantHook;
class CCopyChoiceVariantHook;

// The description comes as the first argument because a plain function pointer carries no state.
// Whatever differs between two variants served by the same function has to be taken from it.
typedef TConstObjectPtr (*TVariantGetConst)(const CVariantInfo* variant,
                                            TConstObjectPtr choicePtr);
typedef TObjectPtr (*TVariantGet)(const CVariantInfo* variant, TObjectPtr choicePtr);
// The function receives the address of the whole choice, not of the variant's value, so it has to
// locate the value itself.
typedef void (*TVariantReadFunction)(CObjectIStream& in, const CVariantInfo* variant,
                                     TObjectPtr choicePtr);
typedef void (*TVariantWriteFunction)(CObjectOStream& out, const CVariantInfo* variant,
                                      TConstObjectPtr choicePtr);
// Skipping builds no object, so there is no choice pointer to pass. The copy function lacks one
// for the same reason: data goes from stream to stream.
typedef void (*TVariantSkipFunction)(CObjectIStream& in, const CVariantInfo* variant);
typedef void (*TVariantCopyFunction)(CObjectStreamCopier& copier,
                                     const CVariantInfo* variant);

class CVariantInfo : public CItemInfo
{
public:
    // The values are sums of the two bits in the enum below: 0 has neither, 1 the pointer bit, 2
    // the object bit and 3 both. IsPointer and IsObject rely on this, so the numbers cannot be
    // changed freely.
    enum EVariantType {
        eVariantInline        = 0,
        eVariantPointer       = 1,
        eVariantSubClass      = 2,
        eVariantObjectPointer = 3
    };
    enum {
        eVariantPointerBit = 1,   ///< the storage is a pointer
        eVariantObjectBit  = 2    ///< the value is a separate object
    };

    // A CTypeRef argument allows the variant's type to be resolved later, on first use. This
    // matters when descriptions refer to each other and one of them does not exist yet.
    CVariantInfo(const CChoiceTypeInfo* choiceType, const CMemberId& id,
                 TPointerOffsetType offset, const CTypeRef& type);
    CVariantInfo(const CChoiceTypeInfo* choiceType, const CMemberId& id,
                 TPointerOffsetType offset, TTypeInfo type);
    CVariantInfo(const CChoiceTypeInfo* choiceType, const char* id,
                 TPointerOffsetType offset, const CTypeRef& type);
    CVariantInfo(const CChoiceTypeInfo* choiceType, const char* id,
                 TPointerOffsetType offset, TTypeInfo type);
    virtual ~CVariantInfo(void);

    const CChoiceTypeInfo* GetChoiceType(void) const { return m_ChoiceType; }
    EVariantType GetVariantType(void) const { return m_VariantType; }
    bool IsInline(void) const { return m_VariantType == eVariantInline; }
    // True for two kinds: eVariantPointer (1 & 1) and eVariantObjectPointer (3 & 1).
    bool IsPointer(void) const { return (m_VariantType & eVariantPointerBit) != 0; }
    // True for eVariantSubClass (2 & 2) and eVariantObjectPointer (3 & 2).
    bool IsObject(void) const { return (m_VariantType & eVariantObjectBit) != 0; }
    // An exact comparison, so unlike IsObject it is false for an object pointer.
    bool IsSubClass(void) const { return m_VariantType == eVariantSubClass; }
    bool IsObjectPointer(void) const { return m_VariantType == eVariantObjectPointer; }
    // Offset 0 is a real position inside the choice, so the absence of a buffer is shown by a
    // negative value.
    bool CanBeDelayed(void) const { return m_DelayOffset >= 0; }
    TPointerOffsetType GetDelayOffset(void) const { return m_DelayOffset; }

    // Storage kind; each may be called once, on an inline variant
    CVariantInfo* SetPointer(void);
    CVariantInfo* SetObjectPointer(void);
    CVariantInfo* SetSubClass(void);
    /// The buffer's offset inside the choice, passed as a pointer value.
    CVariantInfo* SetDelayBuffer(CDelayBuffer* buffer);

    TObjectPtr CreateChoice(void) const;

    // Access to the value
    TConstObjectPtr GetVariantPtr(TConstObjectPtr choicePtr) const
    { return m_GetConstFunction(this, choicePtr); }
    // The constness of the pointer selects the overload. Both getters must lead to the same place,
    // or a value written through one would not be found through the other.
    TObjectPtr GetVariantPtr(TObjectPtr choicePtr) const
    { return m_GetFunction(this, choicePtr); }

    // The current functions
    void ReadVariant(CObjectIStream& in, TObjectPtr choicePtr) const
    { m_ReadHookData.GetCurrentFunction()(in, this, choicePtr); }
    // An installed hook runs from here. A hook that wants the ordinary processing has to call
    // DefaultWriteVariant, because this call would lead back to the hook.
    void WriteVariant(CObjectOStream& out, TConstObjectPtr choicePtr) const
    { m_WriteHookData.GetCurrentFunction()(out, this, choicePtr); }
    void SkipVariant(CObjectIStream& in) const
    { m_SkipHookData.GetCurrentFunction()(in, this); }
    void CopyVariant(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetCurrentFunction()(copier, this); }

    // The default functions, bypassing hooks
    void DefaultReadVariant(CObjectIStream& in, TObjectPtr choicePtr) const
    { m_ReadHookData.GetDefaultFunction()(in, this, choicePtr); }
    void DefaultWriteVariant(CObjectOStream& out, TConstObjectPtr choicePtr) const
    { m_WriteHookData.GetDefaultFunction()(out, this, choicePtr); }
    void DefaultSkipVariant(CObjectIStream& in) const
    { m_SkipHookData.GetDefaultFunction()(in, this); }
    void DefaultCopyVariant(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetDefaultFunction()(copier, this); }

    void SetReadFunction(TVariantReadFunction func);
    void SetWriteFunction(TVariantWriteFunction func);
    void SetSkipFunction(TVariantSkipFunction func);
    void SetCopyFunction(TVariantCopyFunction func);

    // Hooks, changed under the type-information mutex
    void SetGlobalReadHook(CReadChoiceVariantHook* hook);
    void ResetGlobalReadHook(void);
    void SetLocalReadHook(CObjectIStream& in, CReadChoiceVariantHook* hook);
    void ResetLocalReadHook(CObjectIStream& in);
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadChoiceVariantHook* hook);
    void SetGlobalWriteHook(CWriteChoiceVariantHook* hook);
    void ResetGlobalWriteHook(void);
    void SetLocalWriteHook(CObjectOStream& out, CWriteChoiceVariantHook* hook);
    void ResetLocalWriteHook(CObjectOStream& out);
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteChoiceVariantHook* hook);
    void SetLocalSkipHook(CObjectIStream& in, CSkipChoiceVariantHook* hook);
    void ResetLocalSkipHook(CObjectIStream& in);
    void SetPathSkipHook(CObjectIStream* in, const string& path,
                         CSkipChoiceVariantHook* hook);
    void SetGlobalCopyHook(CCopyChoiceVariantHook* hook);
    void ResetGlobalCopyHook(void);
    void SetLocalCopyHook(CObjectStreamCopier& copier, CCopyChoiceVariantHook* hook);
    void ResetLocalCopyHook(CObjectStreamCopier& copier);
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyChoiceVariantHook* hook);

    virtual void UpdateDelayedBuffer(CObjectIStream& in, TObjectPtr choicePtr) const;

    /// Chooses the default functions from the storage kind.
    void UpdateFunctions(void);

private:
    void x_Init(const CChoiceTypeInfo* choiceType);

    friend class CVariantInfoFunctions;

    // A plain pointer that keeps nothing alive: the choice description has to exist for as long as
    // this is used.
    const CChoiceTypeInfo* m_ChoiceType;
    // The default functions depend on this value, so a change of kind has to be followed by a new
    // choice of functions.
    EVariantType           m_VariantType;
    // Negative when the variant has no delay buffer.
    TPointerOffsetType     m_DelayOffset;

    // Both getters are called without a null test, so they must be set before the first
    // GetVariantPtr.
    TVariantGetConst m_GetConstFunction;
    TVariantGet      m_GetFunction;

    // Each record keeps the default function beside the current one, so removing a hook does not
    // lose the ordinary behaviour.
    CHookData<TVariantReadFunction>  m_ReadHookData;
    CHookData<TVariantWriteFunction> m_WriteHookData;
    CHookData<TVariantSkipFunction>  m_SkipHookData;
    CHookData<TVariantCopyFunction>  m_CopyHookData;
};

} // namespace vorn

#endif
