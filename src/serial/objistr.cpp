#include <serial/objistr.hpp>
#include <serial/bitstring.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/choice.hpp>
#include <serial/objhook.hpp>
#include <serial/impl/aliasinfo.hpp>
#include <serial/pack_string.hpp>
#include <corelib/vorn_param.hpp>
#include "serial_settings.hpp"
#include <cstdlib>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Read-side settings

VORN_PARAM_ENUM_DECL(ESerialVerifyData, SERIAL, VERIFY_DATA_READ);
VORN_PARAM_ENUM_ARRAY(ESerialVerifyData, SERIAL, VERIFY_DATA_READ) = {
    VORN_SERIAL_VERIFY_DATA_NAMES
};
VORN_PARAM_ENUM_DEF(ESerialVerifyData, SERIAL, VERIFY_DATA_READ,
                    eSerialVerifyData_Default);
typedef VORN_PARAM_TYPE(SERIAL, VERIFY_DATA_READ) TVerifyDataReadParam;

VORN_PARAM_ENUM_DECL(ESerialSkipUnknown, SERIAL, SKIP_UNKNOWN_MEMBERS);
VORN_PARAM_ENUM_ARRAY(ESerialSkipUnknown, SERIAL, SKIP_UNKNOWN_MEMBERS) = {
    VORN_SERIAL_SKIP_UNKNOWN_NAMES
};
VORN_PARAM_ENUM_DEF(ESerialSkipUnknown, SERIAL, SKIP_UNKNOWN_MEMBERS,
                    eSerialSkipUnknown_Default);
typedef VORN_PARAM_TYPE(SERIAL, SKIP_UNKNOWN_MEMBERS) TSkipUnknownMembersParam;

VORN_PARAM_ENUM_DECL(ESerialSkipUnknown, SERIAL, SKIP_UNKNOWN_VARIANTS);
VORN_PARAM_ENUM_ARRAY(ESerialSkipUnknown, SERIAL, SKIP_UNKNOWN_VARIANTS) = {
    VORN_SERIAL_SKIP_UNKNOWN_NAMES
};
VORN_PARAM_ENUM_DEF(ESerialSkipUnknown, SERIAL, SKIP_UNKNOWN_VARIANTS,
                    eSerialSkipUnknown_Default);
typedef VORN_PARAM_TYPE(SERIAL, SKIP_UNKNOWN_VARIANTS) TSkipUnknownVariantsParam;

VORN_PARAM_ENUM_DECL(EFixNonPrint, SERIAL, WRONG_CHARS_READ);
VORN_PARAM_ENUM_ARRAY(EFixNonPrint, SERIAL, WRONG_CHARS_READ) = {
    VORN_SERIAL_FIX_NON_PRINT_NAMES
};
VORN_PARAM_ENUM_DEF(EFixNonPrint, SERIAL, WRONG_CHARS_READ, eFNP_ReplaceAndWarn);
typedef VORN_PARAM_TYPE(SERIAL, WRONG_CHARS_READ) TWrongCharsReadParam;


ESerialVerifyData VerifyDataFromEnvironment(const char* name)
{
    const char* env = getenv(name);
    if ( !env ) {
        return eSerialVerifyData_Yes;
    }
    static const std::pair<const char*, ESerialVerifyData> kNames[] = {
        { "YES", eSerialVerifyData_Yes },
        { "NO", eSerialVerifyData_No },
        { "NEVER", eSerialVerifyData_Never },
        { "ALWAYS", eSerialVerifyData_Always },
        { "DEFVALUE", eSerialVerifyData_DefValue },
        { "DEFVALUE_ALWAYS", eSerialVerifyData_DefValueAlways }
    };
    for (const auto& entry : kNames) {
        if (NStr::EqualNocase(env, entry.first)) {
            return entry.second;
        }
    }
    return eSerialVerifyData_Yes;
}

ESerialVerifyData CObjectIStream::x_GetVerifyDataDefault(void)
{
    return ResolveVerifyData<TVerifyDataReadParam>("SERIAL_VERIFY_DATA_READ");
}

void CObjectIStream::SetVerifyDataThread(ESerialVerifyData verify)
{
    SetSettingThread<TVerifyDataReadParam>(verify, eSerialVerifyData_Default);
}

void CObjectIStream::SetVerifyDataGlobal(ESerialVerifyData verify)
{
    SetSettingGlobal<TVerifyDataReadParam>(verify, eSerialVerifyData_Default);
}

void CObjectIStream::SetVerifyData(ESerialVerifyData verify)
{
    if (IsStickySetting(m_VerifyData)) {
        return;
    }
    m_VerifyData = verify == eSerialVerifyData_Default ? x_GetVerifyDataDefault()
                                                       : verify;
}

ESerialSkipUnknown CObjectIStream::x_GetSkipUnknownDefault(void)
{
    return TSkipUnknownMembersParam::GetThreadDefault();
}

ESerialSkipUnknown CObjectIStream::x_GetSkipUnknownVariantsDefault(void)
{
    return TSkipUnknownVariantsParam::GetThreadDefault();
}

void CObjectIStream::SetSkipUnknownThread(ESerialSkipUnknown skip)
{
    SetSettingThread<TSkipUnknownMembersParam>(skip, eSerialSkipUnknown_Default);
}

void CObjectIStream::SetSkipUnknownGlobal(ESerialSkipUnknown skip)
{
    SetSettingGlobal<TSkipUnknownMembersParam>(skip, eSerialSkipUnknown_Default);
}

void CObjectIStream::SetSkipUnknownVariantsThread(ESerialSkipUnknown skip)
{
    SetSettingThread<TSkipUnknownVariantsParam>(skip, eSerialSkipUnknown_Default);
}

void CObjectIStream::SetSkipUnknownVariantsGlobal(ESerialSkipUnknown skip)
{
    SetSettingGlobal<TSkipUnknownVariantsParam>(skip, eSerialSkipUnknown_Default);
}

namespace {
ESerialSkipUnknown s_Resolve(ESerialSkipUnknown& current, ESerialSkipUnknown configured)
{
    if (current == eSerialSkipUnknown_Default) {
        current = configured == eSerialSkipUnknown_Default ? eSerialSkipUnknown_No
                                                           : configured;
    }
    return current;
}
} // namespace

ESerialSkipUnknown CObjectIStream::UpdateSkipUnknownMembers(void)
{
    return s_Resolve(m_SkipUnknown, x_GetSkipUnknownDefault());
}

ESerialSkipUnknown CObjectIStream::UpdateSkipUnknownVariants(void)
{
    return s_Resolve(m_SkipUnknownVariants, x_GetSkipUnknownVariantsDefault());
}

void CObjectIStream::SetSkipUnknownMembers(ESerialSkipUnknown skip)
{
    if ( !IsStickySetting(UpdateSkipUnknownMembers()) ) {
        m_SkipUnknown = skip;
    }
}

void CObjectIStream::SetSkipUnknownVariants(ESerialSkipUnknown skip)
{
    if ( !IsStickySetting(UpdateSkipUnknownVariants()) ) {
        m_SkipUnknownVariants = skip;
    }
}

EFixNonPrint CObjectIStream::x_GetFixCharsMethodDefault(void)
{
    static const TWrongCharsReadParam s_Method;
    return s_Method.Get();
}


/////////////////////////////////////////////////////////////////////////////
// Construction

CObjectIStream::CObjectIStream(ESerialDataFormat format)
    : m_SpecialCaseUsed(eReadAsNormal), m_SpecialCaseToExpect(0),
      m_MemberDefault(0), m_DataFormat(format), m_Fail(fNoError),
      m_VerifyData(x_GetVerifyDataDefault()), m_DiscardCurrObject(false),
      m_Flags(0), m_SkipUnknown(eSerialSkipUnknown_Default),
      m_SkipUnknownVariants(eSerialSkipUnknown_Default),
      m_FixMethod(x_GetFixCharsMethodDefault())
{
}

CObjectIStream::~CObjectIStream(void)
{
}

CObjectIStream* CObjectIStream::Create(ESerialDataFormat /*format*/)
{
    // Seam: the format streams are not built yet; every format is
    // unsupported until they are.
    VORN_THROW(CSerialException, eNotImplemented,
               "CObjectIStream::Open: unsupported format");
}

CObjectIStream* CObjectIStream::Create(ESerialDataFormat format, CByteSource& /*source*/)
{
    // Seam: opening on a byte source comes with the stream's input buffer.
    return Create(format);
}

CObjectIStream::TFailFlags CObjectIStream::SetFailFlags(TFailFlags flags,
                                                        const char* /*message*/)
{
    TFailFlags old = m_Fail;
    m_Fail |= flags;
    return old;
}

namespace {
CSerialException::EErrCode s_ErrCode(CObjectIStream::TFailFlags flags)
{
    switch (flags) {
    case CObjectIStream::fEOF:            return CSerialException::eEOF;
    case CObjectIStream::fFormatError:    return CSerialException::eFormatError;
    case CObjectIStream::fOverflow:       return CSerialException::eOverflow;
    case CObjectIStream::fInvalidData:    return CSerialException::eInvalidData;
    case CObjectIStream::fIllegalCall:    return CSerialException::eIllegalCall;
    case CObjectIStream::fFail:           return CSerialException::eFail;
    case CObjectIStream::fNotOpen:        return CSerialException::eNotOpen;
    case CObjectIStream::fNotImplemented: return CSerialException::eNotImplemented;
    case CObjectIStream::fMissingValue:   return CSerialException::eMissingValue;
    case CObjectIStream::fNullValue:      return CSerialException::eNullValue;
    default:                              return CSerialException::eIoError;
    }
}
} // namespace

void CObjectIStream::ThrowError1(const CDiagCompileInfo& info,
                                 TFailFlags flags, const string& message,
                                 CException* cause)
{
    SetFailFlags(flags, message.c_str());
    throw CSerialException(info, cause, s_ErrCode(flags),
                           GetPosition() + ": " + message);
}

string CObjectIStream::GetStackTrace(void) const
{
    return GetStackTraceASN();
}

string CObjectIStream::GetPosition(void) const
{
    return "byte 0";
}

void CObjectIStream::UnendedFrame(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fFail,
                "internal error: unended object stack frame");
}

#define VORN_NOT_IMPLEMENTED(name)                                      \
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,                     \
                "CObjectIStream::" name ": not implemented")

bool CObjectIStream::ReadBool(void) { VORN_NOT_IMPLEMENTED("ReadBool"); }
char CObjectIStream::ReadChar(void) { VORN_NOT_IMPLEMENTED("ReadChar"); }
Int1 CObjectIStream::ReadInt1(void) { return (Int1) ReadInt4(); }
Uint1 CObjectIStream::ReadUint1(void) { return (Uint1) ReadUint4(); }
Int2 CObjectIStream::ReadInt2(void) { return (Int2) ReadInt4(); }
Uint2 CObjectIStream::ReadUint2(void) { return (Uint2) ReadUint4(); }
Int4 CObjectIStream::ReadInt4(void) { VORN_NOT_IMPLEMENTED("ReadInt4"); }
Uint4 CObjectIStream::ReadUint4(void) { VORN_NOT_IMPLEMENTED("ReadUint4"); }
Int8 CObjectIStream::ReadInt8(void) { VORN_NOT_IMPLEMENTED("ReadInt8"); }
Uint8 CObjectIStream::ReadUint8(void) { VORN_NOT_IMPLEMENTED("ReadUint8"); }
float CObjectIStream::ReadFloat(void) { return (float) ReadDouble(); }
double CObjectIStream::ReadDouble(void) { VORN_NOT_IMPLEMENTED("ReadDouble"); }
long double CObjectIStream::ReadLDouble(void) { return ReadDouble(); }
void CObjectIStream::ReadString(string&, EStringType) { VORN_NOT_IMPLEMENTED("ReadString"); }
void CObjectIStream::ReadStringStore(string& s) { ReadString(s); }
void CObjectIStream::ReadPackedString(string& s, CPackString& pack, EStringType type)
{
    ReadString(s, type);
    pack.Pack(s);
}
char* CObjectIStream::ReadCString(void) { VORN_NOT_IMPLEMENTED("ReadCString"); }
void CObjectIStream::ReadBitString(CBitString&) { VORN_NOT_IMPLEMENTED("ReadBitString"); }
void CObjectIStream::ReadNull(void) { VORN_NOT_IMPLEMENTED("ReadNull"); }
TEnumValueType CObjectIStream::ReadEnum(const CEnumeratedTypeValues&)
{ VORN_NOT_IMPLEMENTED("ReadEnum"); }

void CObjectIStream::SkipBool(void) { ReadBool(); }
void CObjectIStream::SkipChar(void) { ReadChar(); }
void CObjectIStream::SkipInt1(void) { ReadInt1(); }
void CObjectIStream::SkipUint1(void) { ReadUint1(); }
void CObjectIStream::SkipInt2(void) { ReadInt2(); }
void CObjectIStream::SkipUint2(void) { ReadUint2(); }
void CObjectIStream::SkipInt4(void) { ReadInt4(); }
void CObjectIStream::SkipUint4(void) { ReadUint4(); }
void CObjectIStream::SkipInt8(void) { ReadInt8(); }
void CObjectIStream::SkipUint8(void) { ReadUint8(); }
void CObjectIStream::SkipFloat(void) { ReadFloat(); }
void CObjectIStream::SkipDouble(void) { ReadDouble(); }
void CObjectIStream::SkipLDouble(void) { ReadLDouble(); }
void CObjectIStream::SkipString(EStringType type) { string s; ReadString(s, type); }
void CObjectIStream::SkipStringStore(void) { string s; ReadStringStore(s); }
void CObjectIStream::SkipCString(void) { free(ReadCString()); }
void CObjectIStream::SkipBitString(void) { CBitString b; ReadBitString(b); }
void CObjectIStream::SkipNull(void) { ReadNull(); }

void CObjectIStream::ReadClassSequential(const CClassTypeInfo*, TObjectPtr)
{ VORN_NOT_IMPLEMENTED("ReadClassSequential"); }
void CObjectIStream::ReadClassRandom(const CClassTypeInfo*, TObjectPtr)
{ VORN_NOT_IMPLEMENTED("ReadClassRandom"); }
void CObjectIStream::SkipClassSequential(const CClassTypeInfo*)
{ VORN_NOT_IMPLEMENTED("SkipClassSequential"); }
void CObjectIStream::SkipClassRandom(const CClassTypeInfo*)
{ VORN_NOT_IMPLEMENTED("SkipClassRandom"); }

void CObjectIStream::ReadNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                   TObjectPtr object)
{
    PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    typeInfo->ReadData(*this, object);
    PopFrame();
}

void CObjectIStream::SkipNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo)
{
    PushFrame(CObjectStackFrame::eFrameNamed, namedTypeInfo);
    typeInfo->SkipData(*this);
    PopFrame();
}

void CObjectIStream::ReadContainer(const CContainerTypeInfo*, TObjectPtr)
{ VORN_NOT_IMPLEMENTED("ReadContainer"); }
void CObjectIStream::SkipContainer(const CContainerTypeInfo*)
{ VORN_NOT_IMPLEMENTED("SkipContainer"); }

TObjectPtr CObjectIStream::ReadPointer(TTypeInfo declaredType)
{
    TObjectPtr object = declaredType->Create();
    try {
        declaredType->ReadData(*this, object);
    } catch (...) {
        declaredType->Delete(object);
        throw;
    }
    return object;
}

void CObjectIStream::SkipPointer(TTypeInfo declaredType)
{
    declaredType->SkipData(*this);
}

void CObjectIStream::SkipFileHeader(TTypeInfo) {}
void CObjectIStream::EndOfRead(void)
{
    ResetState();
    m_DiscardCurrObject = false;
    m_MemberDefault = 0;
    m_SpecialCaseUsed = eReadAsNormal;
    m_SpecialCaseToExpect = 0;
}

void CObjectIStream::BeginChoice(const CChoiceTypeInfo*) {}
TMemberIndex CObjectIStream::BeginChoiceVariant(const CChoiceTypeInfo*)
{ VORN_NOT_IMPLEMENTED("BeginChoiceVariant"); }
void CObjectIStream::EndChoiceVariant(void) {}
void CObjectIStream::EndChoice(void) {}
void CObjectIStream::SkipAnyContentVariant(void) { SkipAnyContentObject(); }

void CObjectIStream::ReadChoiceSimple(const CChoiceTypeInfo* choiceType,
                                      TObjectPtr choicePtr)
{
    CChoiceTypeInfoFunctions::ReadChoiceDefault(*this, choiceType, choicePtr);
}

void CObjectIStream::SkipChoiceSimple(const CChoiceTypeInfo* choiceType)
{
    CChoiceTypeInfoFunctions::SkipChoiceDefault(*this, choiceType);
}

void CObjectIStream::BeginBytes(ByteBlock&) { VORN_NOT_IMPLEMENTED("BeginBytes"); }
size_t CObjectIStream::ReadBytes(ByteBlock&, char*, size_t)
{ VORN_NOT_IMPLEMENTED("ReadBytes"); }
void CObjectIStream::EndBytes(const ByteBlock&) {}
void CObjectIStream::SkipByteBlock(void)
{
    ByteBlock block(*this);
    char buffer[1024];
    while (block.Read(buffer, sizeof(buffer)) != 0) {
    }
    block.End();
}

#undef VORN_NOT_IMPLEMENTED

bool CObjectIStream::ExpectedMember(const CMemberInfo* memberInfo)
{
    const CItemInfo* next = CItemsInfo::FindNextMandatory(memberInfo);
    if ( !next ) {
        return false;
    }
    switch (m_VerifyData) {
    case eSerialVerifyData_No:
    case eSerialVerifyData_Never:
    case eSerialVerifyData_DefValue:
    case eSerialVerifyData_DefValueAlways:
        SetFailFlags(fMissingValue);
        ERR_POST_XX(803, 3, Error << "member " << next->GetId().ToString()
                    << " is missing");
        return true;
    default:
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "member " + next->GetId().ToString() + " expected");
    }
}

void CObjectIStream::SkipObject(TTypeInfo typeInfo)
{
    if ( !m_MonitorTypes.empty() ) {
        bool inside = false;
        for (TTypeInfo monitored : m_MonitorTypes) {
            if (typeInfo->IsType(monitored)  ||  typeInfo->MayContainType(monitored)) {
                inside = true;
                break;
            }
        }
        if ( !inside ) {
            SkipAnyContentObject();
            return;
        }
    }
    typeInfo->SkipData(*this);
}

void CObjectIStream::SkipAnyContentObject(void)
{
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,
                "CObjectIStream::SkipAnyContentObject: not implemented");
}

void CObjectIStream::SetPathReadObjectHook(const string& path, CReadObjectHook* hook)
{
    m_PathReadObjectHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectIStream::SetPathSkipObjectHook(const string& path, CSkipObjectHook* hook)
{
    m_PathSkipObjectHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectIStream::SetPathReadMemberHook(const string& path,
                                           CReadClassMemberHook* hook)
{
    m_PathReadMemberHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectIStream::SetPathSkipMemberHook(const string& path,
                                           CSkipClassMemberHook* hook)
{
    m_PathSkipMemberHooks.SetHook(path, hook);
    WatchPathHooks();
}

// Called as a member is entered (set) and before it is left (not set): the
// stream's path hooks go onto the description at that path for this stream
// and this path only.
void CObjectIStream::x_SetPathHooks(bool set)
{
    const string path = GetStackPath();
    ApplyStreamPathHook(m_PathReadObjectHooks, *this, path, set,
                        &CTypeInfo::SetPathReadHook);
    ApplyStreamPathHook(m_PathSkipObjectHooks, *this, path, set,
                        &CTypeInfo::SetPathSkipHook);
    ApplyStreamPathHook(m_PathReadMemberHooks, *this, path, set,
                        &CMemberInfo::SetPathReadHook);
    ApplyStreamPathHook(m_PathSkipMemberHooks, *this, path, set,
                        &CMemberInfo::SetPathSkipHook);
}

void CObjectIStream::ReadExternalObject(TObjectPtr object, TTypeInfo typeInfo)
{
    typeInfo->ReadData(*this, object);
}

void CObjectIStream::SkipExternalObject(TTypeInfo typeInfo)
{
    SkipObject(typeInfo);
}

void CObjectIStream::AddMonitorType(TTypeInfo type)
{
    m_MonitorTypes.insert(type);
}


CObjectIStream::ByteBlock::ByteBlock(CObjectIStream& in)
    : m_Stream(in), m_KnownLength(false), m_Ended(false), m_Length(1)
{
    in.BeginBytes(*this);
}

CObjectIStream::ByteBlock::~ByteBlock(void)
{
}

size_t CObjectIStream::ByteBlock::Read(void* dst, size_t length, bool forceLength)
{
    size_t want = length;
    if (m_KnownLength  &&  m_Length < want) {
        want = m_Length;
    }
    if (want == 0  ||  m_Length == 0) {
        if (forceLength  &&  length != 0) {
            m_Stream.ThrowError1(DIAG_COMPILE_INFO, fReadError, "read fault");
        }
        return 0;
    }
    size_t count = m_Stream.ReadBytes(*this, static_cast<char*>(dst), want);
    if (m_KnownLength) {
        m_Length -= count;
    }
    if (forceLength  &&  count != length) {
        m_Stream.ThrowError1(DIAG_COMPILE_INFO, fReadError, "read fault");
    }
    return count;
}

void CObjectIStream::ByteBlock::End(void)
{
    if (m_Length != 0  &&  m_KnownLength) {
        m_Stream.ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                             "not all bytes read");
    }
    m_Stream.EndBytes(*this);
    m_Ended = true;
}

// An alias is the referenced type under the alias name.
void CObjectIStream::ReadAlias(const CAliasTypeInfo* aliasType, TObjectPtr aliasPtr)
{
    ReadNamedType(aliasType, aliasType->GetPointedType(),
                  aliasType->GetDataPtr(aliasPtr));
}

void CObjectIStream::SkipAlias(const CAliasTypeInfo* aliasType)
{
    SkipNamedType(aliasType, aliasType->GetPointedType());
}

} // namespace vorn
