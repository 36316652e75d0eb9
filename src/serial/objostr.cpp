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
#include "serial_settings.hpp"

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


/////////////////////////////////////////////////////////////////////////////
// Construction

CObjectOStream::CObjectOStream(ESerialDataFormat format)
    : m_DataFormat(format), m_Fail(fNoError),
      m_VerifyData(x_GetVerifyDataDefault()),
      m_FixMethod(x_GetFixCharsMethodDefault()),
      m_FastWriteDouble(TFastWriteDoubleParam::GetThreadDefault()),
      m_SpecialCaseMode(eSpecialCase_None),
      m_WriteDefaults(false)
{
}

CObjectOStream::~CObjectOStream(void)
{
}

CObjectOStream::TFailFlags CObjectOStream::SetFailFlags(TFailFlags flags,
                                                        const char* /*message*/)
{
    TFailFlags old = m_Fail;
    m_Fail |= flags;
    return old;
}

void CObjectOStream::ThrowError1(const CDiagCompileInfo& info,
                                 TFailFlags flags, const string& message,
                                 CException* cause)
{
    string text = message;
    if (flags == fUnassigned) {
        text = "cannot write unassigned member " + text;
    }
    SetFailFlags(flags, text.c_str());
    text = GetPosition() + ": " + text;
    CSerialException::EErrCode code;
    switch (flags) {
    case fUnassigned:
        throw CUnassignedMember(info, cause, CUnassignedMember::eWrite, text);
    case fOverflow:       code = CSerialException::eOverflow; break;
    case fInvalidData:    code = CSerialException::eInvalidData; break;
    case fIllegalCall:    code = CSerialException::eIllegalCall; break;
    case fFail:           code = CSerialException::eFail; break;
    case fNotOpen:        code = CSerialException::eNotOpen; break;
    case fNotImplemented: code = CSerialException::eNotImplemented; break;
    default:              code = CSerialException::eIoError; break;
    }
    throw CSerialException(info, cause, code, text);
}

string CObjectOStream::GetStackTrace(void) const
{
    return GetStackTraceASN();
}

string CObjectOStream::GetPosition(void) const
{
    return "byte 0";
}

void CObjectOStream::UnendedFrame(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fFail,
                "internal error: unended object stack frame");
}

#define VORN_NOT_IMPLEMENTED(name)                                      \
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,                     \
                "CObjectOStream::" name ": not implemented")

void CObjectOStream::WriteBool(bool) { VORN_NOT_IMPLEMENTED("WriteBool"); }
void CObjectOStream::WriteChar(char) { VORN_NOT_IMPLEMENTED("WriteChar"); }
void CObjectOStream::WriteInt4(Int4) { VORN_NOT_IMPLEMENTED("WriteInt4"); }
void CObjectOStream::WriteUint4(Uint4) { VORN_NOT_IMPLEMENTED("WriteUint4"); }
void CObjectOStream::WriteInt8(Int8) { VORN_NOT_IMPLEMENTED("WriteInt8"); }
void CObjectOStream::WriteUint8(Uint8) { VORN_NOT_IMPLEMENTED("WriteUint8"); }
void CObjectOStream::WriteFloat(float data) { WriteDouble(data); }
void CObjectOStream::WriteDouble(double) { VORN_NOT_IMPLEMENTED("WriteDouble"); }
void CObjectOStream::WriteLDouble(long double data) { WriteDouble((double) data); }
void CObjectOStream::WriteString(const string&, EStringType)
{ VORN_NOT_IMPLEMENTED("WriteString"); }
void CObjectOStream::WriteStringStore(const string& s) { WriteString(s); }
void CObjectOStream::WriteCString(const char*) { VORN_NOT_IMPLEMENTED("WriteCString"); }
void CObjectOStream::WriteBitString(const CBitString&)
{ VORN_NOT_IMPLEMENTED("WriteBitString"); }
void CObjectOStream::WriteNull(void) { VORN_NOT_IMPLEMENTED("WriteNull"); }
void CObjectOStream::WriteEnum(const CEnumeratedTypeValues&, TEnumValueType)
{ VORN_NOT_IMPLEMENTED("WriteEnum"); }

void CObjectOStream::CopyString(CObjectIStream& in, EStringType type)
{
    string s;
    in.ReadString(s, type);
    WriteString(s, type);
}

void CObjectOStream::CopyStringStore(CObjectIStream& in)
{
    string s;
    in.ReadStringStore(s);
    WriteStringStore(s);
}

void CObjectOStream::CopyBitString(CObjectIStream& in)
{
    CBitString b;
    in.ReadBitString(b);
    WriteBitString(b);
}

void CObjectOStream::CopyEnum(const CEnumeratedTypeValues& values,
                              CObjectIStream& in)
{
    WriteEnum(values, in.ReadEnum(values));
}

void CObjectOStream::WriteClass(const CClassTypeInfo*, TConstObjectPtr)
{ VORN_NOT_IMPLEMENTED("WriteClass"); }
void CObjectOStream::CopyClassRandom(const CClassTypeInfo*, CObjectStreamCopier&)
{ VORN_NOT_IMPLEMENTED("CopyClassRandom"); }
void CObjectOStream::CopyClassSequential(const CClassTypeInfo*, CObjectStreamCopier&)
{ VORN_NOT_IMPLEMENTED("CopyClassSequential"); }

void CObjectOStream::WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                    TConstObjectPtr object)
{
    PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    typeInfo->WriteData(*this, object);
    PopFrame();
}

void CObjectOStream::CopyNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                   CObjectStreamCopier& copier)
{
    PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    typeInfo->CopyData(copier);
    PopFrame();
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

void CObjectOStream::x_SetPathHooks(bool set)
{
    const string path = GetStackPath();
    ApplyStreamPathHook(m_PathWriteObjectHooks, *this, path, set,
                        &CTypeInfo::SetPathWriteHook);
    ApplyStreamPathHook(m_PathWriteMemberHooks, *this, path, set,
                        &CMemberInfo::SetPathWriteHook);
}

void CObjectOStream::WriteClassMember(const CMemberId& memberId,
                                      TTypeInfo memberType,
                                      TConstObjectPtr memberPtr)
{
    PushFrame(CObjectStackFrame::eFrameClassMember);
    SetTopMemberId(memberId);
    memberType->WriteData(*this, memberPtr);
    PopFrame();
}

void CObjectOStream::WriteClassMemberSpecialCase(const CMemberId&,
                                                 TTypeInfo memberType,
                                                 TConstObjectPtr memberPtr,
                                                 ESpecialCaseWrite)
{
    memberType->WriteData(*this, memberPtr);
}

void CObjectOStream::WriteContainer(const CContainerTypeInfo*, TConstObjectPtr)
{ VORN_NOT_IMPLEMENTED("WriteContainer"); }
void CObjectOStream::CopyContainer(const CContainerTypeInfo*, CObjectStreamCopier&)
{ VORN_NOT_IMPLEMENTED("CopyContainer"); }
void CObjectOStream::WritePointer(TConstObjectPtr object, TTypeInfo declaredType)
{
    if ( !object ) {
        WriteNull();
        return;
    }
    declaredType->GetRealTypeInfo(object)->WriteData(*this, object);
}

void CObjectOStream::BeginChoice(const CChoiceTypeInfo*) {}
void CObjectOStream::BeginChoiceVariant(const CChoiceTypeInfo*, const CMemberId&) {}
void CObjectOStream::EndChoiceVariant(void) {}
void CObjectOStream::EndChoice(void) {}

void CObjectOStream::WriteFileHeader(TTypeInfo) {}
void CObjectOStream::WriteSeparator(void) {}
void CObjectOStream::EndOfWrite(void) { ResetState(); }

void CObjectOStream::WriteExternalObject(TConstObjectPtr object, TTypeInfo typeInfo)
{
    typeInfo->WriteData(*this, object);
}

void CObjectOStream::BeginBytes(const ByteBlock&) { VORN_NOT_IMPLEMENTED("BeginBytes"); }
void CObjectOStream::WriteBytes(const ByteBlock&, const char*, size_t)
{ VORN_NOT_IMPLEMENTED("WriteBytes"); }
void CObjectOStream::EndBytes(const ByteBlock&) {}

#undef VORN_NOT_IMPLEMENTED


CObjectOStream::ByteBlock::ByteBlock(CObjectOStream& out, size_t length)
    : m_Stream(out), m_Length(length), m_Ended(false)
{
    out.BeginBytes(*this);
}

CObjectOStream::ByteBlock::~ByteBlock(void)
{
}

void CObjectOStream::ByteBlock::Write(const void* bytes, size_t length)
{
    if (length > m_Length) {
        m_Stream.ThrowError1(DIAG_COMPILE_INFO, fOverflow, "length overflow");
    }
    m_Stream.WriteBytes(*this, static_cast<const char*>(bytes), length);
    m_Length -= length;
}

void CObjectOStream::ByteBlock::End(void)
{
    if (m_Length != 0) {
        m_Stream.ThrowError1(DIAG_COMPILE_INFO, fIllegalCall,
                             "not all bytes written");
    }
    m_Stream.EndBytes(*this);
    m_Ended = true;
}


// An alias is the referenced type under the alias name.
void CObjectOStream::WriteAlias(const CAliasTypeInfo* aliasType,
                                TConstObjectPtr aliasPtr)
{
    WriteNamedType(aliasType, aliasType->GetPointedType(),
                   aliasType->GetDataPtr(aliasPtr));
}

void CObjectOStream::CopyAlias(const CAliasTypeInfo* aliasType,
                               CObjectStreamCopier& copier)
{
    CopyNamedType(aliasType, aliasType->GetPointedType(), copier);
}

} // namespace vorn
