#include <serial/objcopy.hpp>
#include <serial/objhook.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/variant.hpp>
#include <vector>

namespace vorn {

CObjectStreamCopier::CObjectStreamCopier(CObjectIStream& in, CObjectOStream& out)
    : m_In(in), m_Out(out)
{
}

CObjectStreamCopier::~CObjectStreamCopier(void)
{
    ResetLocalHooks();
}

void CObjectStreamCopier::ResetLocalHooks(void)
{
    CMutexGuard guard(GetTypeInfoMutex());
    m_ObjectHookKey.Clear();
    m_ClassMemberHookKey.Clear();
    m_ChoiceVariantHookKey.Clear();
}

void CObjectStreamCopier::Copy(const CObjectTypeInfo& type)
{
    x_Copy(type.GetTypeInfo(), true);
}

void CObjectStreamCopier::Copy(TTypeInfo type, ENoFileHeader)
{
    x_Copy(type, false);
}

void CObjectStreamCopier::x_Copy(TTypeInfo type, bool fileHeader)
{
    m_In.PushFrame(CObjectStackFrame::eFrameNamed, type);
    m_Out.PushFrame(CObjectStackFrame::eFrameNamed, type);
    try {
        if (fileHeader) {
            m_In.SkipFileHeader(type);
        }
        m_Out.WriteFileHeader(type);
        type->CopyData(*this);
        m_Out.WriteSeparator();
        m_Out.EndOfWrite();
        m_In.EndOfRead();
    } catch (CException& e) {
        // the frames pushed below this level are the failing operations'
        while (m_Out.GetStackDepth() > 1) m_Out.PopFrame();
        while (m_In.GetStackDepth() > 1) m_In.PopFrame();
        string frame = m_In.TopFrame().GetFrameInfo();
        m_Out.PopFrame();
        m_Out.SetFailFlagsNoError(CObjectOStream::fInvalidData);
        if (m_In.GetFailFlags() == CObjectIStream::fNoError) {
            try {
                m_In.PopErrorFrame();
            } catch (CException& unended) {
                unended.AddBacklog(DIAG_COMPILE_INFO, frame, unended.GetSeverity());
                throw;
            }
        } else {
            m_In.PopFrame();
        }
        e.AddBacklog(DIAG_COMPILE_INFO, frame, e.GetSeverity());
        throw;
    }
    m_Out.PopFrame();
    m_In.PopFrame();
}

void CObjectStreamCopier::ThrowError1(const CDiagCompileInfo& info,
                                      CObjectIStream::TFailFlags flags,
                                      const string& message)
{
    m_Out.SetFailFlags(CObjectOStream::fInvalidData);
    m_In.ThrowError1(info, flags, message);
    // a zero flag only posts a trace, but the copy cannot go on
    throw CSerialException(info, 0, CSerialException::eFail, message);
}

// Seam: pointer kinds and object lists come with the input stream's
// pointer reading; the stream keeps no object list, so the pointed value
// is copied in place.
void CObjectStreamCopier::CopyPointer(TTypeInfo declaredType)
{
    declaredType->CopyData(*this);
}

void CObjectStreamCopier::CopyByteBlock(void)
{
    CObjectIStream::ByteBlock in(m_In);
    char buffer[4096];
    size_t count;
    if (in.KnownLength()) {
        CObjectOStream::ByteBlock out(m_Out, in.GetExpectedLength());
        while ((count = in.Read(buffer, sizeof(buffer))) != 0) {
            out.Write(buffer, count);
        }
        out.End();
    } else {
        std::vector<char> bytes;
        while ((count = in.Read(buffer, sizeof(buffer))) != 0) {
            bytes.insert(bytes.end(), buffer, buffer + count);
        }
        CObjectOStream::ByteBlock out(m_Out, bytes.size());
        if ( !bytes.empty() ) {
            out.Write(bytes.data(), bytes.size());
        }
        out.End();
    }
    in.End();
}


/////////////////////////////////////////////////////////////////////////////
// Path hooks

void CObjectStreamCopier::SetPathCopyObjectHook(const string& path, CCopyObjectHook* hook)
{
    m_PathCopyObjectHooks.SetHook(path, hook);
    m_In.WatchPathHooks();
    m_Out.WatchPathHooks();
}

void CObjectStreamCopier::SetPathCopyMemberHook(const string& path,
                                                CCopyClassMemberHook* hook)
{
    m_PathCopyMemberHooks.SetHook(path, hook);
    m_In.WatchPathHooks();
    m_Out.WatchPathHooks();
}

void CObjectStreamCopier::SetPathCopyVariantHook(const string& path,
                                                 CCopyChoiceVariantHook* hook)
{
    m_PathCopyVariantHooks.SetHook(path, hook);
    m_In.WatchPathHooks();
    m_Out.WatchPathHooks();
}

void CObjectStreamCopier::SetPathHooks(CObjectStack& stk, bool set)
{
    const string& path = stk.GetStackPath();
    if ( !m_PathCopyObjectHooks.IsEmpty() ) {
        CObject* hook = m_PathCopyObjectHooks.GetHook(stk);
        TTypeInfo type = hook ? CStreamPathHookBase::FindType(stk) : 0;
        if (type) {
            const_cast<CTypeInfo*>(type)->SetPathCopyHook(
                this, path, set ? static_cast<CCopyObjectHook*>(hook) : 0);
        }
    }
    bool variant = !stk.StackIsEmpty()  &&
        stk.TopFrame().GetFrameType() == CObjectStackFrame::eFrameChoiceVariant;
    if ( !m_PathCopyMemberHooks.IsEmpty()  &&  !variant ) {
        CObject* hook = m_PathCopyMemberHooks.GetHook(stk);
        const CItemInfo* item = hook ? CStreamPathHookBase::FindItem(stk) : 0;
        if (item) {
            const_cast<CMemberInfo*>(static_cast<const CMemberInfo*>(item))
                ->SetPathCopyHook(this, path,
                                  set ? static_cast<CCopyClassMemberHook*>(hook) : 0);
        }
    }
    if ( !m_PathCopyVariantHooks.IsEmpty()  &&  variant ) {
        CObject* hook = m_PathCopyVariantHooks.GetHook(stk);
        const CItemInfo* item = hook ? CStreamPathHookBase::FindItem(stk) : 0;
        if (item) {
            const_cast<CVariantInfo*>(static_cast<const CVariantInfo*>(item))
                ->SetPathCopyHook(this, path,
                                  set ? static_cast<CCopyChoiceVariantHook*>(hook) : 0);
        }
    }
}

} // namespace vorn
