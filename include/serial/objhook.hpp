#ifndef SERIAL___OBJHOOK__HPP
#define SERIAL___OBJHOOK__HPP

/// @file objhook.hpp
/// Hook interfaces that replace the read, write, skip or copy of a type.

#include <corelib/vornobj.hpp>
#include <serial/objectinfo.hpp>

namespace vorn {

class CReadObjectHook : public CObject
{
public:
    virtual ~CReadObjectHook(void);
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object) = 0;
    void DefaultRead(CObjectIStream& in, const CObjectInfo& object);
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfo& type);
};

/// Reads one element of a container; called for every element while the
/// container is read piece by piece.
class CReadContainerElementHook : public CObject
{
public:
    virtual ~CReadContainerElementHook(void);
    virtual void ReadContainerElement(CObjectIStream& in,
                                      const CObjectInfo& container) = 0;
};

class CWriteObjectHook : public CObject
{
public:
    virtual ~CWriteObjectHook(void);
    virtual void WriteObject(CObjectOStream& out,
                             const CConstObjectInfo& object) = 0;
    void DefaultWrite(CObjectOStream& out, const CConstObjectInfo& object);
};

class CSkipObjectHook : public CObject
{
public:
    virtual ~CSkipObjectHook(void);
    virtual void SkipObject(CObjectIStream& in, const CObjectTypeInfo& type) = 0;
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfo& type);
    /// For a hook that wants the data it was asked to skip.
    void DefaultRead(CObjectIStream& in, const CObjectInfo& object);
};

class CCopyObjectHook : public CObject
{
public:
    virtual ~CCopyObjectHook(void);
    virtual void CopyObject(CObjectStreamCopier& copier,
                            const CObjectTypeInfo& type) = 0;
    void DefaultCopy(CObjectStreamCopier& copier, const CObjectTypeInfo& type);
};


class CMemberInfo;

/// Hooks of one member of a class.  The member handles give the class
/// description, the member index and, for reading and writing, the object.
class CReadClassMemberHook : public CObject
{
public:
    virtual ~CReadClassMemberHook(void);
    virtual void ReadClassMember(CObjectIStream& in,
                                 const CObjectInfoMI& member) = 0;
    /// The member is absent from the input while the hook is in force.
    virtual void ReadMissingClassMember(CObjectIStream& in,
                                        const CObjectInfoMI& member);
    void DefaultRead(CObjectIStream& in, const CObjectInfoMI& member);
    void DefaultSkip(CObjectIStream& in, const CObjectInfoMI& member);
    /// Returns the member to its unset state.
    void ResetMember(const CObjectInfoMI& member,
                     CObjectInfoMI::EEraseFlag flag = CObjectInfoMI::eEraseOptionalOnly);
};

/// Sees the member before it is read; the member is then read as usual.
class CPreReadClassMemberHook : public CReadClassMemberHook
{
public:
    virtual ~CPreReadClassMemberHook(void);
    virtual void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member);
    virtual void PreReadClassMember(CObjectIStream& in,
                                    const CObjectInfoMI& member) = 0;
};

class CWriteClassMemberHook : public CObject
{
public:
    virtual ~CWriteClassMemberHook(void);
    virtual void WriteClassMember(CObjectOStream& out,
                                  const CConstObjectInfoMI& member) = 0;
    void DefaultWrite(CObjectOStream& out, const CConstObjectInfoMI& member);
    /// Writes another object of the member's type in the member's place.
    void CustomWrite(CObjectOStream& out, const CConstObjectInfoMI& member,
                     TConstObjectPtr custom);
};

class CSkipClassMemberHook : public CObject
{
public:
    virtual ~CSkipClassMemberHook(void);
    virtual void SkipClassMember(CObjectIStream& in,
                                 const CObjectTypeInfoMI& member) = 0;
    virtual void SkipMissingClassMember(CObjectIStream& in,
                                        const CObjectTypeInfoMI& member);
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfoMI& member);
};

class CCopyClassMemberHook : public CObject
{
public:
    virtual ~CCopyClassMemberHook(void);
    virtual void CopyClassMember(CObjectStreamCopier& copier,
                                 const CObjectTypeInfoMI& member) = 0;
    virtual void CopyMissingClassMember(CObjectStreamCopier& copier,
                                        const CObjectTypeInfoMI& member);
    void DefaultCopy(CObjectStreamCopier& copier, const CObjectTypeInfoMI& member);
};

/// Hooks of one variant of a choice; called only when that variant is the
/// one in the data or in the object.
class CReadChoiceVariantHook : public CObject
{
public:
    virtual ~CReadChoiceVariantHook(void);
    virtual void ReadChoiceVariant(CObjectIStream& in,
                                   const CObjectInfoCV& variant) = 0;
    void DefaultRead(CObjectIStream& in, const CObjectInfoCV& variant);
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfoCV& variant);
};

/// Sees the variant before it is read; the variant is then read as usual.
class CPreReadChoiceVariantHook : public CReadChoiceVariantHook
{
public:
    virtual ~CPreReadChoiceVariantHook(void);
    virtual void ReadChoiceVariant(CObjectIStream& in, const CObjectInfoCV& variant);
    virtual void PreReadChoiceVariant(CObjectIStream& in,
                                      const CObjectInfoCV& variant) = 0;
};

class CWriteChoiceVariantHook : public CObject
{
public:
    virtual ~CWriteChoiceVariantHook(void);
    virtual void WriteChoiceVariant(CObjectOStream& out,
                                    const CConstObjectInfoCV& variant) = 0;
    void DefaultWrite(CObjectOStream& out, const CConstObjectInfoCV& variant);
};

class CSkipChoiceVariantHook : public CObject
{
public:
    virtual ~CSkipChoiceVariantHook(void);
    virtual void SkipChoiceVariant(CObjectIStream& in,
                                   const CObjectTypeInfoCV& variant) = 0;
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfoCV& variant);
};

class CCopyChoiceVariantHook : public CObject
{
public:
    virtual ~CCopyChoiceVariantHook(void);
    virtual void CopyChoiceVariant(CObjectStreamCopier& copier,
                                   const CObjectTypeInfoCV& variant) = 0;
    void DefaultCopy(CObjectStreamCopier& copier, const CObjectTypeInfoCV& variant);
};

class CVariantInfo;

/// Installs a hook for the life of a block: locally when a stream is
/// given, else globally.
class CObjectHookGuardBase
{
public:
    enum EHookKind {
        eHook_None  = 0,
        eHook_Read  = 1,
        eHook_Write = 2,
        eHook_Skip  = 3,
        eHook_Copy  = 4
    };
    enum EHookTarget {
        eHookTarget_None    = 0,
        eHookTarget_Type    = 1,
        eHookTarget_Member  = 2,
        eHookTarget_Variant = 3
    };

    CObjectHookGuardBase(const CObjectTypeInfo& info, CReadObjectHook& hook,
                         CObjectIStream* in = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, CWriteObjectHook& hook,
                         CObjectOStream* out = 0);
    /// Skip hooks exist only locally: without a stream nothing is installed.
    CObjectHookGuardBase(const CObjectTypeInfo& info, CSkipObjectHook& hook,
                         CObjectIStream* in = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, CCopyObjectHook& hook,
                         CObjectStreamCopier* copier = 0);
    /// Member hooks: `id` names a member of the class `info` describes.
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CReadClassMemberHook& hook, CObjectIStream* in = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CWriteClassMemberHook& hook, CObjectOStream* out = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CSkipClassMemberHook& hook, CObjectIStream* in = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CCopyClassMemberHook& hook, CObjectStreamCopier* copier = 0);
    /// Variant hooks: `id` names a variant of the choice `info` describes.
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CReadChoiceVariantHook& hook, CObjectIStream* in = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CWriteChoiceVariantHook& hook, CObjectOStream* out = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CSkipChoiceVariantHook& hook, CObjectIStream* in = 0);
    CObjectHookGuardBase(const CObjectTypeInfo& info, const string& id,
                         CCopyChoiceVariantHook& hook, CObjectStreamCopier* copier = 0);
    ~CObjectHookGuardBase(void);

    /// Removes what the constructor installed; a second call does nothing.
    void ResetHook(const CObjectTypeInfo& info);

private:
    CObjectHookGuardBase(const CObjectHookGuardBase&) = delete;
    CObjectHookGuardBase& operator=(const CObjectHookGuardBase&) = delete;

    void x_ResetTypeHook(CTypeInfo* type);
    void x_ResetMemberHook(CMemberInfo* member);
    void x_ResetVariantHook(CVariantInfo* variant);

    void*         m_Stream;
    CRef<CObject> m_Hook;
    EHookKind     m_HookKind;
    EHookTarget   m_HookTarget;
    string        m_Id;
};

/// The guard for one described class T (T::GetTypeInfo() gives it).
template<class T>
class CObjectHookGuard : public CObjectHookGuardBase
{
public:
    template<class THook, class TStream>
    CObjectHookGuard(THook& hook, TStream* stream)
        : CObjectHookGuardBase(CObjectTypeInfo(T::GetTypeInfo()), hook, stream) {}
    template<class THook>
    explicit CObjectHookGuard(THook& hook)
        : CObjectHookGuardBase(CObjectTypeInfo(T::GetTypeInfo()), hook) {}
    template<class THook, class TStream>
    CObjectHookGuard(const string& id, THook& hook, TStream* stream)
        : CObjectHookGuardBase(CObjectTypeInfo(T::GetTypeInfo()), id, hook, stream) {}
    ~CObjectHookGuard(void)
    {
        ResetHook(CObjectTypeInfo(T::GetTypeInfo()));
    }
};

} // namespace vorn

#endif
