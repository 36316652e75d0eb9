#include <serial/objostr.hpp>
#include <serial/bitstring.hpp>
#include <serial/objcopy.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/objhook.hpp>
#include <serial/impl/aliasinfo.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <serial/delaybuf.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/pathhook.hpp>
#include <serial/objectinfo.hpp>
#include <util/bytesrc.hpp>
#include <util/util_exception.hpp>
#include <fstream>
#include <vector>
#include <iostream>
#include "serial_settings.hpp"
#include "stream_guard.hpp"

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Write-side settings

VORN_PARAM_ENUM_DECL(ESerialVerifyData, SERIAL, VERIFY_DATA_WRITE);
VORN_PARAM_ENUM_ARRAY(ESerialVerifyData, SERIAL, VERIFY_DATA_WRITE) = {
    VORN_SERIAL_VERIFY_DATA_NAMES
};
VORN_PARAM_ENUM_DEF(ESerialVerifyData, SERIAL, VERIFY_DATA_WRITE,
                    eSerialVerifyData_Default);
typedef VORN_PARAM_TYPE(SERIAL, VERIFY_DATA_WRITE) TVerifyDataWriteParam;

VORN_PARAM_ENUM_DECL(EFixNonPrint, SERIAL, WRONG_CHARS_WRITE);
VORN_PARAM_ENUM_ARRAY(EFixNonPrint, SERIAL, WRONG_CHARS_WRITE) = {
    VORN_SERIAL_FIX_NON_PRINT_NAMES
};
VORN_PARAM_ENUM_DEF(EFixNonPrint, SERIAL, WRONG_CHARS_WRITE, eFNP_ReplaceAndWarn);
typedef VORN_PARAM_TYPE(SERIAL, WRONG_CHARS_WRITE) TWrongCharsWriteParam;

VORN_PARAM_DECL(bool, SERIAL, FastWriteDouble);
VORN_PARAM_DEF(bool, SERIAL, FastWriteDouble, true);
typedef VORN_PARAM_TYPE(SERIAL, FastWriteDouble) TFastWriteDoubleParam;

namespace {
bool s_Disables(ESerialVerifyData verify, ESerialVerifyData current)
{
    return verify != current  &&
        (verify == eSerialVerifyData_No  ||  verify == eSerialVerifyData_Never);
}
} // namespace

ESerialVerifyData CObjectOStream::x_GetVerifyDataDefault(void)
{
    return ResolveVerifyData<TVerifyDataWriteParam>("SERIAL_VERIFY_DATA_WRITE");
}

void CObjectOStream::SetVerifyData(ESerialVerifyData verify)
{
    if (IsStickySetting(m_VerifyData)) {
        return;
    }
    if (verify == eSerialVerifyData_Default) {
        verify = x_GetVerifyDataDefault();
    }
    if (s_Disables(verify, m_VerifyData)) {
        ERR_POST_XX_ONCE(802, 1, Info <<
                         "CObjectOStream::SetVerifyData: data verification disabled");
    }
    m_VerifyData = verify;
}

void CObjectOStream::SetVerifyDataThread(ESerialVerifyData verify)
{
    SetSettingThread<TVerifyDataWriteParam>(verify, eSerialVerifyData_Default,
                                            [verify](ESerialVerifyData current) {
        if (s_Disables(verify, current)) {
            ERR_POST_XX_ONCE(802, 2, Warning <<
                "CObjectOStream::SetVerifyDataThread: data verification disabled");
        }
    });
}

void CObjectOStream::SetVerifyDataGlobal(ESerialVerifyData verify)
{
    SetSettingGlobal<TVerifyDataWriteParam>(verify, eSerialVerifyData_Default,
                                            [verify](ESerialVerifyData current) {
        if (s_Disables(verify, current)) {
            ERR_POST_XX_ONCE(802, 3, Warning <<
                "CObjectOStream::SetVerifyDataGlobal: data verification disabled");
        }
    });
}

EFixNonPrint CObjectOStream::x_GetFixCharsMethodDefault(void)
{
    static const TWrongCharsWriteParam s_Method;
    return s_Method.Get();
}


// The frame guards: only this file runs operations under them.
template<class TBody>
void CObjectOStream::x_InFrame(const CDiagCompileInfo& info, TBody body)
{
    try {
        body();
    } catch (...) {
        x_OnException(info);
    }
    PopFrame();
}

template<class TBody>
void CObjectOStream::x_InCopyFrames(CObjectStreamCopier& copier,
                                           const CDiagCompileInfo& info, TBody body)
{
    try {
        body();
    } catch (...) {
        x_OnCopyException(copier, info);
    }
    PopFrame();
    copier.In().PopFrame();
}


/////////////////////////////////////////////////////////////////////////////
// Construction, opening and closing

CObjectOStream::CObjectOStream(ESerialDataFormat format, CVornOstream& out,
                               EVornOwnership own)
    : m_Output(out, own == eTakeOwnership),
      m_Fail(fNoError), m_Flags(fFlagNone),
      m_DataFormat(format),
      m_ParseDelayBuffers(eDelayBufferPolicyNotSet),
      m_SpecialCaseMode(eSpecialCase_None),
      m_AutoSeparator(false), m_NamedIntegersByValue(false),
      m_FastWriteDouble(TFastWriteDoubleParam::GetThreadDefault()),
      m_ForceWriteDefaults(false),
      m_FixMethod(x_GetFixCharsMethodDefault()),
      m_VerifyData(x_GetVerifyDataDefault())
{
}

CObjectOStream::~CObjectOStream(void)
{
    try {
        Close();
        ResetLocalHooks();
    } catch (CException& e) {
        CExceptionReporter::ReportDefaultEx(802, 4, DIAG_COMPILE_INFO,
                                            "Cannot close serializing output stream", e);
    } catch (std::exception& e) {
        ERR_POST_XX(802, 4, Error << "[" << "Cannot close serializing output stream"
                    << "] Exception: " << e.what());
    }
}

CObjectOStream* CObjectOStream::Open(ESerialDataFormat format, CVornOstream& out,
                                     bool deleteOut)
{
    return Open(format, out, deleteOut ? eTakeOwnership : eNoOwnership, 0);
}

CObjectOStream* CObjectOStream::Open(ESerialDataFormat format, CVornOstream& out,
                                     EVornOwnership own,
                                     TSerial_Format_Flags formatFlags)
{
    CObjectOStream* stream = 0;
    switch (format) {
    case eSerial_AsnText:   stream = OpenObjectOStreamAsn(out, own);  break;
    case eSerial_AsnBinary: stream = OpenObjectOStreamAsnBinary(out, own);  break;
    case eSerial_Xml:       stream = OpenObjectOStreamXml(out, own);  break;
    case eSerial_Json:      stream = OpenObjectOStreamJson(out, own); break;
    default:                break;
    }
    if ( !stream ) {
        VORN_THROW(CSerialException, eNotImplemented,
                   "CObjectOStream::Open: unsupported format");
    }
    stream->SetFormattingFlags(formatFlags);
    return stream;
}

CObjectOStream* CObjectOStream::Open(ESerialDataFormat format, const string& fileName,
                                     TSerialOpenFlags openFlags,
                                     TSerial_Format_Flags formatFlags)
{
    if (((openFlags & eSerial_StdWhenEmpty)  &&  fileName.empty())  ||
        ((openFlags & eSerial_StdWhenDash)  &&  fileName == "-")  ||
        ((openFlags & eSerial_StdWhenStd)  &&  fileName == "stdout")) {
        return Open(format, std::cout, eNoOwnership, formatFlags);
    }
    std::ios::openmode mode = std::ios::out | std::ios::trunc;
    switch (format) {
    case eSerial_AsnText:
    case eSerial_Xml:
    case eSerial_Json:
        break;
    case eSerial_AsnBinary:
        mode |= std::ios::binary;
        break;
    default:
        VORN_THROW(CSerialException, eNotImplemented,
                   "CObjectOStream::Open: unsupported format");
    }
    std::unique_ptr<std::ofstream> file(new std::ofstream(fileName.c_str(), mode));
    if ( !*file ) {
        VORN_THROW(CSerialException, eNotOpen, "cannot open file: " + fileName);
    }
    CObjectOStream* stream = Open(format, *file, eTakeOwnership, formatFlags);
    file.release();
    return stream;
}

void CObjectOStream::Close(void)
{
    if (m_Fail == fNotOpen) {
        return;
    }
    try {
        DefaultFlush();
    } catch (CException& e) {
        if (InGoodState()) {
            ThrowError1(DIAG_COMPILE_INFO, fWriteError,
                        "cannot close output stream", &e);
        }
        return;
    }
    if (m_Objects) {
        m_Objects->Clear();
    }
    ClearStack();
    m_Fail = fNotOpen;
}

void CObjectOStream::DefaultFlush(void)
{
    if (m_Flags & fNoAutoFlush) {
        m_Output.FlushBuffer(true);
    } else {
        m_Output.Flush();
    }
}

void CObjectOStream::SetCanceledCallback(const ICanceled* callback)
{
    m_Output.SetCanceledCallback(callback);
}


/////////////////////////////////////////////////////////////////////////////
// State, errors and diagnostics

CObjectOStream::TFailFlags CObjectOStream::SetFailFlags(TFailFlags flags,
                                                        const char* message)
{
    TFailFlags old = m_Fail;
    m_Fail |= flags;
    if (old == fNoError  &&  flags != fNoError) {
        ERR_POST_XX(802, 5, Error << "CObjectOStream: error at " << GetPosition()
                    << ": " << GetStackTrace() << ": " << (message ? message : ""));
    }
    return old;
}

CObjectOStream::TFailFlags CObjectOStream::SetFailFlagsNoError(TFailFlags flags)
{
    TFailFlags old = m_Fail;
    m_Fail |= flags;
    return old;
}

bool CObjectOStream::InGoodState(void)
{
    if (m_Fail != fNoError) {
        return false;
    }
    if (m_Output.GetError()) {
        SetFailFlags(fWriteError, m_Output.GetError());
        m_Output.ResetFail();
        return false;
    }
    return true;
}

void CObjectOStream::ThrowError1(const CDiagCompileInfo& info, TFailFlags flags,
                                 const char* message, CException* previous)
{
    ThrowError1(info, flags, string(message ? message : ""), previous);
}

void CObjectOStream::ThrowError1(const CDiagCompileInfo& info, TFailFlags flags,
                                 const string& message, CException* previous)
{
    // whatever was written before the failure reaches the stream
    try {
        DefaultFlush();
    } catch (...) {
    }
    string text = message;
    if (flags == fUnassigned) {
        text = "cannot write unassigned member " + text;
    }
    SetFailFlags(flags, text.c_str());
    text = GetPosition() + ": " + text;
    CSerialException::EErrCode code;
    switch (flags) {
    case fNoError:
        CVornDiag(info, eDiag_Trace).GetRef() << ErrCode(802, 12) << message << Endm;
        return;
    case fUnassigned:
        throw CUnassignedMember(info, previous, CUnassignedMember::eWrite, text);
    case fOverflow:       code = CSerialException::eOverflow; break;
    case fInvalidData:    code = CSerialException::eInvalidData; break;
    case fIllegalCall:    code = CSerialException::eIllegalCall; break;
    case fFail:           code = CSerialException::eFail; break;
    case fNotOpen:        code = CSerialException::eNotOpen; break;
    case fNotImplemented: code = CSerialException::eNotImplemented; break;
    default:              code = CSerialException::eIoError; break;
    }
    throw CSerialException(info, previous, code, text);
}

void CObjectOStream::HandleEOF(CEofException&)
{
    PopFrame();
    throw;
}

void CObjectOStream::Unended(const string& message)
{
    if (InGoodState()) {
        ThrowError1(DIAG_COMPILE_INFO, fFail, message);
    }
}

void CObjectOStream::UnendedFrame(void)
{
    Unended("internal error: unended object stack frame");
}

string CObjectOStream::GetStackTrace(void) const
{
    return GetStackTraceASN();
}

string CObjectOStream::GetPosition(void) const
{
    return "byte " + NStr::Int8ToString(GetStreamPos());
}

void CObjectOStream::x_OnException(const CDiagCompileInfo& info)
{
    try {
        throw;
    } catch (CSerialException& e) {
        e.AddFrameInfo(TopFrame().GetFrameName());
        PopFrame();
        throw;
    } catch (CEofException& e) {
        HandleEOF(e);
    } catch (CException& e) {
        e.AddBacklog(info, TopFrame().GetFrameInfo(), e.GetSeverity());
        PopFrame();
        throw;
    } catch (...) {
        PopFrame();
        throw;
    }
}

void CObjectOStream::x_OnCopyException(CObjectStreamCopier& copier,
                                       const CDiagCompileInfo& info)
{
    CObjectIStream& in = copier.In();
    string frame = in.TopFrame().GetFrameInfo();
    PopFrame();
    SetFailFlagsNoError(fInvalidData);
    try {
        throw;
    } catch (CEofException& e) {
        // data cut inside an object is no clean end between objects
        in.HandleEOF(e);
    } catch (...) {
    }
    if (in.GetFailFlags() == CObjectIStream::fNoError) {
        // the input's own report of its unended frame would hide the cause
        try {
            in.PopErrorFrame();
        } catch (CException&) {
        }
    } else {
        in.PopFrame();
    }
    try {
        throw;
    } catch (CException& e) {
        e.AddBacklog(info, frame, e.GetSeverity());
        throw;
    }
}


/////////////////////////////////////////////////////////////////////////////
// Formatting, hooks and delay buffers

void CObjectOStream::SetFormattingFlags(TSerial_Format_Flags flags)
{
    if (flags & ~TSerial_Format_Flags(fFormat_NoEol | fFormat_NoIndentation)) {
        ERR_POST_XX_ONCE(802, 13, Warning <<
                         "CObjectOStream::SetFormattingFlags: ignoring unknown formatting flags");
    }
    m_Output.SetUseEol((flags & fFormat_NoEol) == 0);
    m_Output.SetUseIndentation((flags & fFormat_NoIndentation) == 0);
}

void CObjectOStream::SetPathWriteObjectHook(const string& path, CWriteObjectHook* hook)
{
    m_PathWriteObjectHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectOStream::SetPathWriteMemberHook(const string& path,
                                            CWriteClassMemberHook* hook)
{
    m_PathWriteMemberHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectOStream::SetPathWriteVariantHook(const string& path,
                                             CWriteChoiceVariantHook* hook)
{
    m_PathWriteVariantHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectOStream::x_SetPathHooks(bool set)
{
    const string path = GetStackPath();
    if ( !m_PathWriteObjectHooks.IsEmpty() ) {
        ApplyStreamPathHook(m_PathWriteObjectHooks, *this, path, set,
                            &CTypeInfo::SetPathWriteHook);
    }
    if ( !m_PathWriteMemberHooks.IsEmpty() ) {
        ApplyStreamPathHook(m_PathWriteMemberHooks, *this, path, set,
                            &CMemberInfo::SetPathWriteHook);
    }
    if ( !m_PathWriteVariantHooks.IsEmpty() ) {
        CObject* hook = m_PathWriteVariantHooks.GetHook(*this);
        const CVariantInfo* variant = hook
            ? dynamic_cast<const CVariantInfo*>(CStreamPathHookBase::FindItem(*this)) : 0;
        if (variant) {
            const_cast<CVariantInfo*>(variant)->SetPathWriteHook(
                this, path, set ? static_cast<CWriteChoiceVariantHook*>(hook) : 0);
        }
    }
}

void CObjectOStream::ResetLocalHooks(void)
{
    CMutexGuard guard(GetTypeInfoMutex());
    m_ObjectHookKey.Clear();
    m_ClassMemberHookKey.Clear();
    m_ChoiceVariantHookKey.Clear();
}

bool CObjectOStream::ShouldParseDelayBuffer(void) const
{
    switch (m_ParseDelayBuffers) {
    case eDelayBufferPolicyAlwaysParse:
        return true;
    case eDelayBufferPolicyNeverParse:
        return false;
    default:
        return !m_ObjectHookKey.IsEmpty()  ||  !m_ClassMemberHookKey.IsEmpty()  ||
            !m_ChoiceVariantHookKey.IsEmpty()  ||
            !m_PathWriteObjectHooks.IsEmpty()  ||  !m_PathWriteMemberHooks.IsEmpty()  ||
            !m_PathWriteVariantHooks.IsEmpty();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Top-level writing and objects inside objects

void CObjectOStream::Write(TConstObjectPtr object, TTypeInfo type)
{
    PushFrame(CObjectStackFrame::eFrameNamed, type, object);
    x_InFrame(DIAG_COMPILE_INFO, [&] {
        WriteFileHeader(type);
        type->WriteData(*this, object);
        EndOfWrite();
    });
    if (m_AutoSeparator) {
        WriteSeparator();
    }
}

void CObjectOStream::Write(TConstObjectPtr object, const CTypeRef& type)
{
    Write(object, type.Get());
}

void CObjectOStream::Write(const CConstObjectInfo& object)
{
    Write(object.GetObjectPtr(), object.GetTypeInfo());
}

void CObjectOStream::WriteObject(const CConstObjectInfo& object)
{
    object.GetTypeInfo()->WriteData(*this, object.GetObjectPtr());
}

void CObjectOStream::WriteObject(TConstObjectPtr object, TTypeInfo type)
{
    type->WriteData(*this, object);
}

void CObjectOStream::WriteSeparateObject(const CConstObjectInfo& object)
{
    if ( !m_Objects ) {
        WriteObject(object);
        return;
    }
    TObjectIndex before = m_Objects->GetObjectCount();
    WriteObject(object);
    m_Objects->ForgetObjects(before, m_Objects->GetObjectCount());
}

void CObjectOStream::WriteExternalObject(TConstObjectPtr object, TTypeInfo type)
{
    RegisterObject(object, type);
    type->WriteData(*this, object);
}

const CWriteObjectInfo* CObjectOStream::RegisterObject(TConstObjectPtr object,
                                                       TTypeInfo type)
{
    return m_Objects ? m_Objects->RegisterObject(object, type) : 0;
}

void CObjectOStream::RegisterObject(TTypeInfo type)
{
    if (m_Objects) {
        m_Objects->RegisterObject(type);
    }
}

void CObjectOStream::WriteClassMember(const CConstObjectInfoMI& member)
{
    const CConstObjectInfo& object = member.GetClassObject();
    const CClassTypeInfoBase* classType =
        static_cast<const CClassTypeInfoBase*>(object.GetTypeInfo());
    const CMemberInfo* m = static_cast<const CMemberInfo*>(
        classType->GetItems().GetItemInfo(member.GetMemberIndex()));
    WriteClassMember(m->GetId(), m->GetTypeInfo(), m->GetItemPtr(object.GetObjectPtr()));
}

void CObjectOStream::WriteChoiceVariant(const CConstObjectInfoCV& variant)
{
    const CConstObjectInfo& object = variant.GetChoiceObject();
    const CChoiceTypeInfo* choiceType =
        static_cast<const CChoiceTypeInfo*>(object.GetTypeInfo());
    choiceType->GetVariantInfo(variant.GetVariantIndex())
        ->WriteVariant(*this, object.GetObjectPtr());
}

void CObjectOStream::WriteContainerElement(const CConstObjectInfo& element)
{
    BeginContainerElement(element.GetTypeInfo());
    WriteObject(element);
    EndContainerElement();
}

void CObjectOStream::WritePointer(TConstObjectPtr object, TTypeInfo declaredType)
{
    if ( !object ) {
        WriteNullPointer();
        return;
    }
    TTypeInfo realType = declaredType->GetRealTypeInfo(object);
    if (m_Objects) {
        if (const CWriteObjectInfo* info = m_Objects->RegisterObject(object, realType)) {
            WriteObjectReference(info->GetIndex());
            return;
        }
    }
    if (realType == declaredType) {
        WriteThis(object, realType);
    } else {
        WriteOther(object, realType);
    }
}

void CObjectOStream::WriteThis(TConstObjectPtr object, TTypeInfo typeInfo)
{
    typeInfo->WriteData(*this, object);
}

void CObjectOStream::WriteOther(TConstObjectPtr object, TTypeInfo typeInfo)
{
    WriteOtherBegin(typeInfo);
    typeInfo->WriteData(*this, object);
    WriteOtherEnd(typeInfo);
}

void CObjectOStream::WriteOtherEnd(TTypeInfo) {}

void CObjectOStream::WriteFileHeader(TTypeInfo) {}

void CObjectOStream::EndOfWrite(void)
{
    m_Output.FlushBuffer(true);
    if (m_Objects) {
        m_Objects->Clear();
    }
}

void CObjectOStream::WriteSeparator(void)
{
    m_Output.FlushBuffer(true);
}

void CObjectOStream::Write(CByteSource& source)
{
    CRef<CByteSourceReader> reader = source.Open();
    m_Output.Write(reader.GetObject());
}

void CObjectOStream::WriteFloat(float data) { WriteDouble(data); }
void CObjectOStream::WriteLDouble(long double data) { WriteDouble((double) data); }


/////////////////////////////////////////////////////////////////////////////
// Structures

void CObjectOStream::WriteNamedType(TTypeInfo, TTypeInfo typeInfo,
                                    TConstObjectPtr object)
{
    typeInfo->WriteData(*this, object);
}

// An alias is the referenced type under the alias name.
void CObjectOStream::WriteAlias(const CAliasTypeInfo* aliasType,
                                TConstObjectPtr aliasPtr)
{
    WriteNamedType(aliasType, aliasType->GetPointedType(),
                   aliasType->GetDataPtr(aliasPtr));
}

void CObjectOStream::WriteClass(const CClassTypeInfo* classType,
                                TConstObjectPtr classPtr)
{
    PushFrame(CObjectStackFrame::eFrameClass, classType, classPtr);
    x_InFrame(DIAG_COMPILE_INFO, [&] {
        BeginClass(classType);
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            classType->GetMemberInfo(*i)->WriteMember(*this, classPtr);
        }
        EndClass();
    });
}

void CObjectOStream::WriteClassMember(const CMemberId& memberId,
                                      TTypeInfo memberType,
                                      TConstObjectPtr memberPtr)
{
    PushFrame(CObjectStackFrame::eFrameClassMember);
    SetTopMemberId(memberId);
    x_InFrame(DIAG_COMPILE_INFO, [&] {
        BeginClassMember(memberId);
        memberType->WriteData(*this, memberPtr);
        EndClassMember();
    });
}

bool CObjectOStream::WriteClassMember(const CMemberId& memberId,
                                      const CDelayBuffer& buffer)
{
    if ( !buffer.Delayed()  ||  buffer.GetDataFormat() != m_DataFormat ) {
        return false;
    }
    PushFrame(CObjectStackFrame::eFrameClassMember);
    SetTopMemberId(memberId);
    x_InFrame(DIAG_COMPILE_INFO, [&] {
        BeginClassMember(memberId);
        Write(buffer.GetSource());
        EndClassMember();
    });
    return true;
}

void CObjectOStream::WriteClassMemberSpecialCase(const CMemberId& memberId,
                                                 TTypeInfo memberType,
                                                 TConstObjectPtr memberPtr,
                                                 ESpecialCaseWrite)
{
    WriteClassMember(memberId, memberType, memberPtr);
}

namespace {
bool s_LenientVerify(ESerialVerifyData verify)
{
    return verify == eSerialVerifyData_No  ||  verify == eSerialVerifyData_Never  ||
        verify == eSerialVerifyData_DefValue  ||
        verify == eSerialVerifyData_DefValueAlways;
}
} // namespace

void CObjectOStream::WriteContainer(const CContainerTypeInfo* containerType,
                                    TConstObjectPtr containerPtr)
{
    PushFrame(CObjectStackFrame::eFrameArray, containerType, containerPtr);
    x_InFrame(DIAG_COMPILE_INFO, [&] {
        BeginContainer(containerType);
        CContainerTypeInfo::CConstIterator i;
        if (containerType->InitIterator(i, containerPtr)) {
            TTypeInfo elementType = containerType->GetElementType();
            PushFrame(CObjectStackFrame::eFrameArrayElement, elementType);
            x_InFrame(DIAG_COMPILE_INFO, [&] {
                const CPointerTypeInfo* pointerType =
                    elementType->GetTypeFamily() == eTypeFamilyPointer
                    ? dynamic_cast<const CPointerTypeInfo*>(elementType) : 0;
                do {
                    TConstObjectPtr element = containerType->GetElementPtr(i);
                    if (pointerType  &&  !pointerType->GetObjectPointer(element)) {
                        if ( !s_LenientVerify(m_VerifyData) ) {
                            ThrowError1(DIAG_COMPILE_INFO, fUnassigned,
                                        "NULL element while writing container " +
                                        containerType->GetName());
                        }
                        continue;
                    }
                    BeginContainerElement(elementType);
                    elementType->WriteData(*this, element);
                    EndContainerElement();
                } while (containerType->NextElement(i));
            });
        }
        EndContainer();
    });
}

void CObjectOStream::BeginNamedType(TTypeInfo) {}
void CObjectOStream::EndNamedType(void) {}
void CObjectOStream::EndContainer(void) {}
void CObjectOStream::BeginContainerElement(TTypeInfo) {}
void CObjectOStream::EndContainerElement(void) {}
void CObjectOStream::EndClass(void) {}
void CObjectOStream::EndClassMember(void) {}
void CObjectOStream::BeginChoice(const CChoiceTypeInfo*) {}
void CObjectOStream::EndChoice(void) {}
void CObjectOStream::EndChoiceVariant(void) {}
void CObjectOStream::BeginBytes(const ByteBlock&) {}
void CObjectOStream::EndBytes(const ByteBlock&) {}
void CObjectOStream::BeginChars(const CharBlock&) {}
void CObjectOStream::EndChars(const CharBlock&) {}


/////////////////////////////////////////////////////////////////////////////
// Copying

void CObjectOStream::CopyNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                   CObjectStreamCopier& copier)
{
    CObjectIStream& in = copier.In();
    CheckInputDepth(in);
    in.PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    try {
        in.BeginNamedType(namedTypeInfo);
        typeInfo->CopyData(copier);
        in.EndNamedType();
    } catch (CSerialException& e) {
        e.AddFrameInfo(in.TopFrame().GetFrameName());
        in.PopFrame();
        throw;
    } catch (CEofException& e) {
        in.HandleEOF(e);
    } catch (CException& e) {
        e.AddBacklog(DIAG_COMPILE_INFO, in.TopFrame().GetFrameInfo(), e.GetSeverity());
        in.PopFrame();
        throw;
    } catch (...) {
        in.PopFrame();
        throw;
    }
    in.PopFrame();
}

void CObjectOStream::CopyAlias(const CAliasTypeInfo* aliasType,
                               CObjectStreamCopier& copier)
{
    CopyNamedType(aliasType, aliasType->GetPointedType(), copier);
}

void CObjectOStream::CopyContainer(const CContainerTypeInfo* containerType,
                                   CObjectStreamCopier& copier)
{
    CObjectIStream& in = copier.In();
    CheckInputDepth(in);
    in.PushFrame(CObjectStackFrame::eFrameArray, containerType);
    PushFrame(CObjectStackFrame::eFrameArray, containerType);
    x_InCopyFrames(copier, DIAG_COMPILE_INFO, [&] {
        in.BeginContainer(containerType);
        BeginContainer(containerType);
        TTypeInfo elementType = containerType->GetElementType();
        in.PushFrame(CObjectStackFrame::eFrameArrayElement, elementType);
        PushFrame(CObjectStackFrame::eFrameArrayElement, elementType);
        x_InCopyFrames(copier, DIAG_COMPILE_INFO, [&] {
            while (in.BeginContainerElement(elementType)) {
                BeginContainerElement(elementType);
                elementType->CopyData(copier);
                EndContainerElement();
                in.EndContainerElement();
            }
        });
        EndContainer();
        in.EndContainer();
    });
}

void CObjectOStream::CopyClassSequential(const CClassTypeInfo* classType,
                                         CObjectStreamCopier& copier)
{
    CObjectIStream& in = copier.In();
    CheckInputDepth(in);
    in.PushFrame(CObjectStackFrame::eFrameClass, classType);
    PushFrame(CObjectStackFrame::eFrameClass, classType);
    x_InCopyFrames(copier, DIAG_COMPILE_INFO, [&] {
        in.BeginClass(classType);
        BeginClass(classType);
        const CItemsInfo& members = classType->GetMembers();
        TMemberIndex position = kFirstItemIndex;
        in.PushFrame(CObjectStackFrame::eFrameClassMember);
        PushFrame(CObjectStackFrame::eFrameClassMember);
        x_InCopyFrames(copier, DIAG_COMPILE_INFO, [&] {
            TMemberIndex index;
            while ((index = in.BeginClassMember(classType, position)) != kNoItemIndex) {
                const CMemberInfo* m = classType->GetMemberInfo(index);
                in.SetTopMemberId(m->GetId());
                SetTopMemberId(m->GetId());
                copier.SetPathHooks(*this, true);
                for (TMemberIndex i = position;  i < index;  ++i) {
                    classType->GetMemberInfo(i)->CopyMissingMember(copier);
                }
                BeginClassMember(m->GetId());
                m->CopyMember(copier);
                EndClassMember();
                copier.SetPathHooks(*this, false);
                in.EndClassMember();
                position = index + 1;
            }
        });
        for (TMemberIndex i = position;  i <= members.LastIndex();  ++i) {
            classType->GetMemberInfo(i)->CopyMissingMember(copier);
        }
        EndClass();
        in.EndClass();
    });
}

void CObjectOStream::CopyClassRandom(const CClassTypeInfo* classType,
                                     CObjectStreamCopier& copier)
{
    CObjectIStream& in = copier.In();
    CheckInputDepth(in);
    in.PushFrame(CObjectStackFrame::eFrameClass, classType);
    PushFrame(CObjectStackFrame::eFrameClass, classType);
    x_InCopyFrames(copier, DIAG_COMPILE_INFO, [&] {
        in.BeginClass(classType);
        BeginClass(classType);
        const CItemsInfo& members = classType->GetMembers();
        std::vector<bool> copied(members.LastIndex() + 1, false);
        in.PushFrame(CObjectStackFrame::eFrameClassMember);
        PushFrame(CObjectStackFrame::eFrameClassMember);
        x_InCopyFrames(copier, DIAG_COMPILE_INFO, [&] {
            TMemberIndex index;
            while ((index = in.BeginClassMember(classType)) != kNoItemIndex) {
                const CMemberInfo* m = classType->GetMemberInfo(index);
                in.SetTopMemberId(m->GetId());
                SetTopMemberId(m->GetId());
                copier.SetPathHooks(*this, true);
                if (copied[index]) {
                    in.DuplicatedMember(m);
                }
                copied[index] = true;
                BeginClassMember(m->GetId());
                m->CopyMember(copier);
                EndClassMember();
                copier.SetPathHooks(*this, false);
                in.EndClassMember();
            }
        });
        for (TMemberIndex i = kFirstItemIndex;  i <= members.LastIndex();  ++i) {
            if ( !copied[i] ) {
                classType->GetMemberInfo(i)->CopyMissingMember(copier);
            }
        }
        EndClass();
        in.EndClass();
    });
}


/////////////////////////////////////////////////////////////////////////////
// Blocks

namespace {
// Byte and char blocks check, end and report alike.

void s_UnendedBlock(CObjectOStream& out, const char* message, int subcode,
                    const char* post)
{
    try {
        out.Unended(message);
    } catch (...) {
        ERR_POST_XX(802, subcode, Error << post);
    }
}

// more bytes than announced would break formats that wrote the length
void s_CheckBlockLength(CObjectOStream& out, size_t length, size_t remaining)
{
    if (length > remaining) {
        out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fOverflow, "length overflow");
    }
}

} // namespace

CObjectOStream::ByteBlock::ByteBlock(CObjectOStream& out, size_t length)
    : m_Stream(out), m_Length(length), m_Ended(false)
{
    out.BeginBytes(*this);
}

CObjectOStream::ByteBlock::~ByteBlock(void)
{
    if ( !m_Ended ) {
        s_UnendedBlock(m_Stream, "byte block not fully written", 6, "unended byte block");
    }
}

void CObjectOStream::ByteBlock::Write(const void* bytes, size_t length)
{
    s_CheckBlockLength(m_Stream, length, m_Length);
    m_Stream.WriteBytes(*this, static_cast<const char*>(bytes), length);
    m_Length -= length;
}

void CObjectOStream::ByteBlock::End(void)
{
    if (m_Stream.InGoodState()) {
        m_Stream.EndBytes(*this);
        m_Ended = true;
    }
}

CObjectOStream::CharBlock::CharBlock(CObjectOStream& out, size_t length)
    : m_Stream(out), m_Length(length), m_Ended(false)
{
    out.BeginChars(*this);
}

CObjectOStream::CharBlock::~CharBlock(void)
{
    if ( !m_Ended ) {
        s_UnendedBlock(m_Stream, "char block not fully written", 7, "unended char block");
    }
}

void CObjectOStream::CharBlock::Write(const char* chars, size_t length)
{
    s_CheckBlockLength(m_Stream, length, m_Length);
    m_Stream.WriteChars(*this, chars, length);
    m_Length -= length;
}

void CObjectOStream::CharBlock::End(void)
{
    if (m_Stream.InGoodState()) {
        m_Stream.EndChars(*this);
        m_Ended = true;
    }
}

} // namespace vorn
