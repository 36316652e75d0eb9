#ifndef SERIAL___OBJCOPY__HPP
#define SERIAL___OBJCOPY__HPP

/// @file objcopy.hpp
/// Copier of objects from an input to an output object stream.

#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

namespace vorn {

// Seam: the stream copier is not built yet; this holds the pair of streams,
// the copier's local hook set and the operations the descriptions call.
class CObjectStreamCopier
{
public:
    CObjectStreamCopier(CObjectIStream& in, CObjectOStream& out)
        : m_In(in), m_Out(out) {}
    virtual ~CObjectStreamCopier(void) {}

    CObjectIStream& In(void) const { return m_In; }
    CObjectOStream& Out(void) const { return m_Out; }

    /// A failed copy step: the output is marked, the input throws.
    [[noreturn]] void ThrowError1(const CDiagCompileInfo& info,
                                  CObjectIStream::TFailFlags flags,
                                  const string& message);

    virtual void CopyPointer(TTypeInfo declaredType);
    virtual void CopyByteBlock(void);

    CLocalHookSetBase m_ObjectHookKey;
    CLocalHookSetBase m_ClassMemberHookKey;
    CLocalHookSetBase m_ChoiceVariantHookKey;

private:
    CObjectStreamCopier(const CObjectStreamCopier&) = delete;
    CObjectStreamCopier& operator=(const CObjectStreamCopier&) = delete;
    CObjectIStream& m_In;
    CObjectOStream& m_Out;
};

} // namespace vorn

#endif
