#ifndef SERIAL___OBJCOPY__HPP
#define SERIAL___OBJCOPY__HPP

/// @file objcopy.hpp
/// Copier of objects from an input to an output object stream.

#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objectinfo.hpp>

namespace vorn {

class CCopyObjectHook;
class CCopyClassMemberHook;
class CCopyChoiceVariantHook;

/// Moves one object from an input to an output stream without building it
/// in memory: its description drives the copy.
class CObjectStreamCopier
{
public:
    enum ENoFileHeader { eNoFileHeader };

    CObjectStreamCopier(CObjectIStream& in, CObjectOStream& out);
    virtual ~CObjectStreamCopier(void);

    CObjectIStream& In(void) const { return m_In; }
    CObjectOStream& Out(void) const { return m_Out; }

    /// One top-level object, file header included.
    void Copy(const CObjectTypeInfo& type);
    /// The same when the input's file header is already read.
    void Copy(TTypeInfo type, ENoFileHeader);

    /// A failed copy step: the output is marked, the input throws.
    [[noreturn]] void ThrowError1(const CDiagCompileInfo& info,
                                  CObjectIStream::TFailFlags flags,
                                  const string& message);

    virtual void CopyPointer(TTypeInfo declaredType);
    /// True when the input's next pointer is null; the output then has a
    /// null pointer.  Otherwise the pointer kind has been read.
    bool CopyNullPointer(void);
    virtual void CopyByteBlock(void);

    void ResetLocalHooks(void);
    void SetPathCopyObjectHook(const string& path, CCopyObjectHook* hook);
    void SetPathCopyMemberHook(const string& path, CCopyClassMemberHook* hook);
    void SetPathCopyVariantHook(const string& path, CCopyChoiceVariantHook* hook);
    /// Puts the path hooks for the stack's current path on the descriptions
    /// there (`set`), or takes them off.
    void SetPathHooks(CObjectStack& stk, bool set);

    CLocalHookSetBase m_ObjectHookKey;
    CLocalHookSetBase m_ClassMemberHookKey;
    CLocalHookSetBase m_ChoiceVariantHookKey;

private:
    CObjectStreamCopier(const CObjectStreamCopier&) = delete;
    CObjectStreamCopier& operator=(const CObjectStreamCopier&) = delete;

    void x_Copy(TTypeInfo type, bool fileHeader);
    /// Unwinds the frames of a failed level (its own at the given depths)
    /// and passes the exception on with the input frame's description.
    [[noreturn]] void x_CopyFailed(CException& e, size_t inDepth, size_t outDepth);

    CObjectIStream& m_In;
    CObjectOStream& m_Out;
    CStreamPathHookBase m_PathCopyMemberHooks;
    CStreamPathHookBase m_PathCopyVariantHooks;
    CStreamPathHookBase m_PathCopyObjectHooks;
};

} // namespace vorn

#endif
