#ifndef SERIAL___IMPL___MEMBER__HPP
#define SERIAL___IMPL___MEMBER__HPP

/// @file member.hpp
/// Description of one member of a class: where its value lies, whether it
/// may be absent, which value it takes then, where the object records that
/// it was assigned, and the functions that read, write, skip and copy it.

#include <serial/impl/item.hpp>
#include <serial/impl/hookdata.hpp>

namespace vorn {

class CDelayBuffer;
class CReadClassMemberHook;
class CWriteClassMemberHook;
class CSkipClassMemberHook;
class CCopyClassMemberHook;
class CMemberInfo;

typedef TConstObjectPtr (*TMemberGetConst)(const CMemberInfo* member,
                                           TConstObjectPtr classPtr);
typedef TObjectPtr (*TMemberGet)(const CMemberInfo* member, TObjectPtr classPtr);
typedef void (*TMemberReadFunction)(CObjectIStream& in, const CMemberInfo* member,
                                    TObjectPtr classPtr);
typedef void (*TMemberWriteFunction)(CObjectOStream& out, const CMemberInfo* member,
                                     TConstObjectPtr classPtr);
typedef void (*TMemberSkipFunction)(CObjectIStream& in, const CMemberInfo* member);
typedef void (*TMemberCopyFunction)(CObjectStreamCopier& copier,
                                    const CMemberInfo* member);

class CMemberInfo : public CItemInfo
{
public:
    enum ESetFlag {
        eSetNo    = 0,
        eSetMaybe = 1,
        eSetYes   = 3
    };

    CMemberInfo(const CClassTypeInfoBase* classType, const CMemberId& id,
                TPointerOffsetType offset, const CTypeRef& type);
    CMemberInfo(const CClassTypeInfoBase* classType, const CMemberId& id,
                TPointerOffsetType offset, TTypeInfo type);
    CMemberInfo(const CClassTypeInfoBase* classType, const char* id,
                TPointerOffsetType offset, const CTypeRef& type);
    CMemberInfo(const CClassTypeInfoBase* classType, const char* id,
                TPointerOffsetType offset, TTypeInfo type);
    virtual ~CMemberInfo(void);

    const CClassTypeInfoBase* GetClassType(void) const { return m_ClassType; }
    TObjectPtr CreateClass(void) const;

    // Configuration; each setter returns the member for chaining
    CMemberInfo* SetOptional(void);
    CMemberInfo* SetOptional(const bool* setFlag);
    CMemberInfo* SetNillable(void);
    CMemberInfo* SetNoPrefix(void);
    /// The default value; not owned (it lives as long as the description).
    CMemberInfo* SetDefault(TConstObjectPtr defaultValue);
    CMemberInfo* SetElementDefault(TConstObjectPtr defaultValue);
    /// The flag's offset inside the object, passed as a pointer value.
    CMemberInfo* SetSetFlag(const bool* setFlag);
    /// The offset of the shared words, passed as a pointer value; call it
    /// after the member was added (its index chooses the word and bits).
    CMemberInfo* SetSetFlag(const Uint4* setFlags);
    CMemberInfo* SetDelayBuffer(CDelayBuffer* buffer);
    CMemberInfo* SetAttlist(void);
    CMemberInfo* SetNotag(void);
    CMemberInfo* SetAnyContent(void);
    CMemberInfo* SetCompressed(void);
    CMemberInfo* SetNsQualified(bool qualified);
    CMemberInfo* SetParentClass(void);

    TConstObjectPtr GetDefault(void) const { return m_Default; }
    bool IsParentClass(void) const { return m_ParentClass; }
    bool CanBeDelayed(void) const { return m_DelayOffset >= 0; }
    TPointerOffsetType GetDelayOffset(void) const { return m_DelayOffset; }
    /// Optional, or mandatory with a default: the member may stay unwritten.
    bool CanBeOmitted(void) const
    {
        return GetId().HaveNoPrefix() ? Optional()
                                      : (Optional()  ||  m_Default != 0);
    }
    /// Present in the data whenever the owner is.
    bool Mandatory(void) const { return !CanBeOmitted(); }

    // Set flag
    bool HaveSetFlag(void) const { return m_SetFlagOffset >= 0; }
    bool IsBitSetFlag(void) const { return m_BitSetMask != 0; }
    ESetFlag GetSetFlag(TConstObjectPtr object) const;
    /// Assigned, from data or from a default (maybe counts).
    bool GetSetFlagYes(TConstObjectPtr object) const
    { return !HaveSetFlag()  ||  GetSetFlag(object) != eSetNo; }
    bool GetSetFlagNo(TConstObjectPtr object) const
    { return HaveSetFlag()  &&  GetSetFlag(object) == eSetNo; }
    void UpdateSetFlag(TObjectPtr object, ESetFlag value) const;
    void UpdateSetFlagYes(TObjectPtr object) const { UpdateSetFlag(object, eSetYes); }
    void UpdateSetFlagMaybe(TObjectPtr object) const { UpdateSetFlag(object, eSetMaybe); }
    /// Clears a set flag that is set; answers whether it did.
    bool UpdateSetFlagNo(TObjectPtr object) const;
    bool CompareSetFlags(TConstObjectPtr object1, TConstObjectPtr object2) const;

    // Access to the value (a delayed member is parsed first)
    TConstObjectPtr GetMemberPtr(TConstObjectPtr classPtr) const
    { return m_GetConstFunction(this, classPtr); }
    TObjectPtr GetMemberPtr(TObjectPtr classPtr) const
    { return m_GetFunction(this, classPtr); }

    // The current functions
    void ReadMember(CObjectIStream& in, TObjectPtr classPtr) const
    { m_ReadHookData.GetCurrentMain()(in, this, classPtr); }
    void ReadMissingMember(CObjectIStream& in, TObjectPtr classPtr) const
    { m_ReadHookData.GetCurrentMissing()(in, this, classPtr); }
    void WriteMember(CObjectOStream& out, TConstObjectPtr classPtr) const
    { m_WriteHookData.GetCurrentFunction()(out, this, classPtr); }
    void SkipMember(CObjectIStream& in) const
    { m_SkipHookData.GetCurrentMain()(in, this); }
    void SkipMissingMember(CObjectIStream& in) const
    { m_SkipHookData.GetCurrentMissing()(in, this); }
    void CopyMember(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetCurrentMain()(copier, this); }
    void CopyMissingMember(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetCurrentMissing()(copier, this); }

    // The default functions, bypassing hooks
    void DefaultReadMember(CObjectIStream& in, TObjectPtr classPtr) const
    { m_ReadHookData.GetDefaultMain()(in, this, classPtr); }
    void DefaultReadMissingMember(CObjectIStream& in, TObjectPtr classPtr) const
    { m_ReadHookData.GetDefaultMissing()(in, this, classPtr); }
    void DefaultWriteMember(CObjectOStream& out, TConstObjectPtr classPtr) const
    { m_WriteHookData.GetDefaultFunction()(out, this, classPtr); }
    void DefaultSkipMember(CObjectIStream& in) const
    { m_SkipHookData.GetDefaultMain()(in, this); }
    void DefaultSkipMissingMember(CObjectIStream& in) const
    { m_SkipHookData.GetDefaultMissing()(in, this); }
    void DefaultCopyMember(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetDefaultMain()(copier, this); }
    void DefaultCopyMissingMember(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetDefaultMissing()(copier, this); }

    // Replacing the default functions; installed hooks stay in force
    void SetReadFunction(TMemberReadFunction func);
    void SetReadMissingFunction(TMemberReadFunction func);
    void SetWriteFunction(TMemberWriteFunction func);
    void SetSkipFunction(TMemberSkipFunction func);
    void SetSkipMissingFunction(TMemberSkipFunction func);
    void SetCopyFunction(TMemberCopyFunction func);
    void SetCopyMissingFunction(TMemberCopyFunction func);

    // Hooks, changed under the type-information mutex
    void SetGlobalReadHook(CReadClassMemberHook* hook);
    void ResetGlobalReadHook(void);
    void SetLocalReadHook(CObjectIStream& in, CReadClassMemberHook* hook);
    void ResetLocalReadHook(CObjectIStream& in);
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadClassMemberHook* hook);
    void SetGlobalWriteHook(CWriteClassMemberHook* hook);
    void ResetGlobalWriteHook(void);
    void SetLocalWriteHook(CObjectOStream& out, CWriteClassMemberHook* hook);
    void ResetLocalWriteHook(CObjectOStream& out);
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteClassMemberHook* hook);
    void SetLocalSkipHook(CObjectIStream& in, CSkipClassMemberHook* hook);
    void ResetLocalSkipHook(CObjectIStream& in);
    void SetPathSkipHook(CObjectIStream* in, const string& path,
                         CSkipClassMemberHook* hook);
    void SetGlobalCopyHook(CCopyClassMemberHook* hook);
    void ResetGlobalCopyHook(void);
    void SetLocalCopyHook(CObjectStreamCopier& copier, CCopyClassMemberHook* hook);
    void ResetLocalCopyHook(CObjectStreamCopier& copier);
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyClassMemberHook* hook);

    virtual void UpdateDelayedBuffer(CObjectIStream& in, TObjectPtr classPtr) const;

    /// Chooses the default functions from the member's flags.
    void UpdateFunctions(void);

private:
    void x_Init(const CClassTypeInfoBase* classType);
    void x_SetGetFunctions(TMemberGetConst getConst, TMemberGet get);

    friend class CMemberInfoFunctions;

    const CClassTypeInfoBase* m_ClassType;
    TConstObjectPtr           m_Default;
    TPointerOffsetType        m_SetFlagOffset;
    Uint4                     m_BitSetMask;
    TPointerOffsetType        m_DelayOffset;
    bool                      m_ParentClass;

    TMemberGetConst m_GetConstFunction;
    TMemberGet      m_GetFunction;

    CHookPairData<TMemberReadFunction> m_ReadHookData;
    CHookData<TMemberWriteFunction>    m_WriteHookData;
    CHookPairData<TMemberSkipFunction> m_SkipHookData;
    CHookPairData<TMemberCopyFunction> m_CopyHookData;
};

/// Whether members may keep their data unparsed until first use; decided
/// once per process from the configuration.
bool EnabledDelayBuffers(void);

} // namespace vorn

#endif
