/*
 * Copies serialized objects from an input stream to an output stream, guided by type descriptions.
 * Both Copy overloads go through x_Copy, which pushes a frame on each stream, deals with the file
 * header and hands the copier to the type's CopyData. CopyPointer calls CopyData the same way for
 * nested objects, registering each one with both streams, because references to earlier objects
 * are copied by number. On failure the output is flagged as invalid data, the frames are unwound
 * and the exception carries on with the frame added to its backlog. Path hooks are kept here and
 * put on the type descriptions by SetPathHooks.
 */
#include <serial/objcopy.hpp>
#include <serial/objhook.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/classinfo.hpp>
#include <vector>

namespace vorn {

CObjectStreamCopier::CObjectStreamCopier(CObjectIStream& in, CObjectOStream& out)
    : m_In(in), m_Out(out)
{
}

CObjectStreamCopier::~CObjectStreamCopier(void)
{
    // Detaches the local hook keys before the copier is gone, since those keys belong to this
    // copier.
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

// For input whose file header needs no skipping here. The output still gets a header, because
// x_Copy writes it in both cases.
void CObjectStreamCopier::Copy(TTypeInfo type, ENoFileHeader)
{
    x_Copy(type, false);
}

// Pushes matching frames before the try block, so that x_CopyFailed can count on one frame of each
// stream being left to pop. EndOfWrite and EndOfRead stand inside the block, so an error raised
// while finishing is handled like one in the data.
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
        x_CopyFailed(e, 1, 1);
    }
    m_Out.PopFrame();
    m_In.PopFrame();
}

// Must be called from a catch handler, because it ends by rethrowing the current exception. The
// depths count the frames that belong to the caller, its own included: x_Copy passes 1 and 1, so
// deeper frames go first and the caller's frame is then popped here. The frame text is taken
// before that pop.
void CObjectStreamCopier::x_CopyFailed(CException& e, size_t inDepth, size_t outDepth)
{
    // the frames pushed below this level are the failing operations'
    while (m_Out.GetStackDepth() > outDepth) m_Out.PopFrame();
    while (m_In.GetStackDepth() > inDepth) m_In.PopFrame();
    string frame = m_In.TopFrame().GetFrameInfo();
    m_Out.PopFrame();
    m_Out.SetFailFlagsNoError(CObjectOStream::fInvalidData);
    // The input has noted no error of its own, so its frame is closed with PopErrorFrame. If that
    // throws, the new exception gets the frame text and replaces the first one.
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

void CObjectStreamCopier::ThrowError1(const CDiagCompileInfo& info,
                                      CObjectIStream::TFailFlags flags,
                                      const string& message)
{
    // The output is flagged first, because the call on the input may throw and leave nothing after
    // it to run.
    m_Out.SetFailFlagsNoError(CObjectOStream::fInvalidData);
    m_In.ThrowError1(info, flags, message);
    // a zero flag only posts a trace, but the copy cannot go on
    throw CSerialException(info, 0, CSerialException::eFail, message);
}

// The kinds that name a class or an earlier object are honoured whether or
// not the streams keep object lists: the data says what follows either way.
void CObjectStreamCopier::CopyPointer(TTypeInfo declaredType)
{
    TTypeInfo objectType = declaredType;
    switch (m_In.ReadPointerType()) {
    case CObjectIStream::eNullPointer:
        m_Out.WriteNullPointer();
        return;
    case CObjectIStream::eThisPointer:
        m_In.RegisterObject(declaredType);
        m_Out.RegisterObject(declaredType);
        declaredType->CopyData(*this);
        return;
    case CObjectIStream::eObjectPointer: {
        TObjectIndex index = m_In.ReadObjectPointer();
        objectType = m_In.GetRegisteredObject(index).GetTypeInfo();
        // The index is passed on unchanged, so it is right only while both streams register the
        // same objects in the same order.
        m_Out.WriteObjectReference(index);
        break;
    }
    case CObjectIStream::eOtherPointer: {
        const string className = m_In.ReadOtherPointer();
        objectType = CClassTypeInfoBase::GetClassInfoByName(className);
        m_In.PushFrame(CObjectStackFrame::eFrameNamed, objectType);
        m_Out.PushFrame(CObjectStackFrame::eFrameNamed, objectType);
        // Taken after the pushes, so x_CopyFailed drops anything deeper and then this pair of
        // frames itself.
        size_t inDepth = m_In.GetStackDepth();
        size_t outDepth = m_Out.GetStackDepth();
        try {
            m_In.RegisterObject(objectType);
            m_Out.RegisterObject(objectType);
            m_Out.WriteOtherBegin(objectType);
            objectType->CopyData(*this);
            m_Out.WriteOtherEnd(objectType);
        } catch (CException& e) {
            x_CopyFailed(e, inDepth, outDepth);
        }
        m_Out.PopFrame();
        m_In.PopFrame();
        m_In.ReadOtherPointerEnd();
        break;
    }
    default:
        ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fFormatError,
                    "illegal pointer type");
    }
    // Climbs from the actual type through its parent classes until it meets the declared type. A
    // class two levels below the declared one takes two steps; a type that is not a class, or has
    // no parent left, is a format error.
    while (objectType != declaredType) {
        if (objectType->GetTypeFamily() != eTypeFamilyClass) {
            ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fFormatError,
                        "incompatible member type");
        }
        const CClassTypeInfo* parent =
            static_cast<const CClassTypeInfo*>(objectType)->GetParentClassInfo();
        if ( !parent ) {
            ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fFormatError,
                        "incompatible member type");
        }
        objectType = parent;
    }
}

// Writes the null and returns true only for a null pointer; for other kinds nothing is written and
// the caller has to go on.
bool CObjectStreamCopier::CopyNullPointer(void)
{
    if (m_In.ReadPointerType() == CObjectIStream::eNullPointer) {
        m_Out.WriteNullPointer();
        return true;
    }
    return false;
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
        // The output block is given its length when it is constructed, so data of unknown length
        // is gathered in memory first. With a known length it is passed on in pieces of at most
        // 4096 bytes.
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

// Puts the hooks that match the current stack path on their type, member or variant, or takes them
// off again: with set false the same path is given a null hook.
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
    // Decides which cast of the item below is right: a choice variant frame leads to CVariantInfo,
    // other frames to CMemberInfo.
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
