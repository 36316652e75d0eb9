#ifndef SERIAL___OBJHOOK__HPP
#define SERIAL___OBJHOOK__HPP

/// @file objhook.hpp
/// Hook interfaces that replace the read, write, skip or copy of a type.

#include <corelib/vornobj.hpp>
#include <serial/objectinfo.hpp>

namespace vorn {

// Seam: the member, variant and container-element hook interfaces take the
// member and variant information handles, which are not built yet; the
// type-level interfaces are complete.
class CReadObjectHook : public CObject
{
public:
    virtual ~CReadObjectHook(void);
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object) = 0;
    void DefaultRead(CObjectIStream& in, const CObjectInfo& object);
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfo& type);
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


/// Installs a hook for the life of a block: locally when a stream is
/// given, else globally.
// Seam: only type hooks; the member and variant forms wait for the member
// and variant descriptions' hook setters.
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
    ~CObjectHookGuardBase(void);

    /// Removes what the constructor installed; a second call does nothing.
    void ResetHook(const CObjectTypeInfo& info);

private:
    CObjectHookGuardBase(const CObjectHookGuardBase&) = delete;
    CObjectHookGuardBase& operator=(const CObjectHookGuardBase&) = delete;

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
    ~CObjectHookGuard(void)
    {
        ResetHook(CObjectTypeInfo(T::GetTypeInfo()));
    }
};

} // namespace vorn

#endif
