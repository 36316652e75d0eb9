/*
 * Supplies the part of object reading that does not depend on the data format: settings, opening
 * and closing, errors, frames, and default handling of classes, containers, pointers and simple
 * values. Create picks the stream for a format, Open attaches an input, and Read checks the header
 * before the type description reads the value. The description calls back into the readers here,
 * which ask the format where each item begins and ends. They share m_Fail, the frame stack and the
 * list of registered objects. An input must be open before reading, and ResetState clears
 * leftovers between values.
 */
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
#include "stream_guard.hpp"
#include <serial/delaybuf.hpp>
#include <serial/objectinfo.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/pathhook.hpp>
#include <util/bytesrc.hpp>
#include <corelib/vornmempool.hpp>
#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Read-side settings

VORN_PARAM_ENUM_DECL(ESerialVerifyData, SERIAL, VERIFY_DATA_READ);
VORN_PARAM_ENUM_ARRAY(ESerialVerifyData, SERIAL, VERIFY_DATA_READ) = {
    VORN_SERIAL_VERIFY_DATA_NAMES
};
// The built-in value is the Default entry, which stands for "not configured" and is turned into a
// real choice later, when a stream asks for it.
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
// Unlike the settings above, this one starts with a real choice, so nothing has to be resolved
// when it is read.
VORN_PARAM_ENUM_DEF(EFixNonPrint, SERIAL, WRONG_CHARS_READ, eFNP_ReplaceAndWarn);
typedef VORN_PARAM_TYPE(SERIAL, WRONG_CHARS_READ) TWrongCharsReadParam;


// The names are compared without regard to case, so "never" gives eSerialVerifyData_Never. An
// unset variable and an unknown name both give eSerialVerifyData_Yes, the checking choice.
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

// A sticky value already on the stream wins and the call is silently ignored. Passing Default does
// not store Default: it looks the configured value up again, so m_VerifyData gets what the
// configuration yields now.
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
// The answer is written back into `current`, so the configuration counts once per stream and later
// changes to it go unnoticed. If both are Default the result is No: unknown items are not skipped
// unless somebody asked for it.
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
    // Resolving first matters: a sticky value that comes from the configuration must block the
    // caller just as one set on the stream does. Storing Default here makes the next update
    // consult the configuration again.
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
    // One parameter object is built on the first call and shared by all streams; the language
    // makes that first construction thread-safe.
    static const TWrongCharsReadParam s_Method;
    return s_Method.Get();
}


/////////////////////////////////////////////////////////////////////////////
// Construction, creation and opening

CObjectIStream::CObjectIStream(ESerialDataFormat format)
    : m_SpecialCaseUsed(eReadAsNormal), m_SpecialCaseToExpect(0),
      m_MemberDefault(0), m_DiscardCurrObject(false), m_DataFormat(format),
      m_ParseDelayBuffers(eDelayBufferPolicyNotSet),
      m_FixMethod(x_GetFixCharsMethodDefault()),
      m_VerifyData(x_GetVerifyDataDefault()),
      m_SkipUnknown(eSerialSkipUnknown_Default),
      m_SkipUnknownVariants(eSerialSkipUnknown_Default),
      m_Fail(fNotOpen), m_Flags(0), m_MonitorType(0)
{
}

CObjectIStream::~CObjectIStream(void)
{
    // No exception may leave a destructor, so a failure while closing is just logged.
    try {
        Close();
        ResetLocalHooks();
    } catch (...) {
        ERR_POST_XX(803, 1, Error << "Cannot close input stream");
    }
}

CObjectIStream* CObjectIStream::Create(ESerialDataFormat format)
{
    CObjectIStream* in = 0;
    switch (format) {
    case eSerial_AsnText:   in = CreateObjectIStreamAsn();        break;
    case eSerial_AsnBinary: in = CreateObjectIStreamAsnBinary();  break;
    case eSerial_Xml:       in = CreateObjectIStreamXml();        break;
    case eSerial_Json:      in = CreateObjectIStreamJson();       break;
    default:                                                      break;
    }
    // `in` is still null if the format has no case above; the failure is raised here and not
    // returned as a null pointer.
    if ( !in ) {
        VORN_THROW(CSerialException, eNotImplemented,
                   "CObjectIStream::Open: unsupported format");
    }
    return in;
}

namespace {
template<class TOpen>
CObjectIStream* s_CreateAndOpen(ESerialDataFormat format, TOpen open)
{
    // The unique_ptr frees the new stream if opening throws. On success it lets go, and the caller
    // has to delete the returned stream.
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Create(format));
    open(*in);
    return in.release();
}
} // namespace

CObjectIStream* CObjectIStream::Create(ESerialDataFormat format, CByteSource& source)
{
    return s_CreateAndOpen(format, [&](CObjectIStream& in) { in.Open(source); });
}

CObjectIStream* CObjectIStream::Create(ESerialDataFormat format,
                                       CByteSourceReader& reader)
{
    return s_CreateAndOpen(format, [&](CObjectIStream& in) { in.Open(reader); });
}

CObjectIStream* CObjectIStream::CreateFromBuffer(ESerialDataFormat format,
                                                 const char* buffer, size_t size)
{
    return s_CreateAndOpen(format, [&](CObjectIStream& in) {
        in.OpenFromBuffer(buffer, size);
    });
}

CObjectIStream* CObjectIStream::Open(ESerialDataFormat format, const string& fileName,
                                     TSerialOpenFlags openFlags)
{
    CRef<CByteSource> source = GetSource(format, fileName, openFlags);
    // The null source is caught before it is dereferenced below, and before a stream has been
    // created.
    if ( !source ) {
        VORN_THROW(CCoreException, eNullPtr, "CObjectIStream::Open: null byte source");
    }
    return Create(format, *source);
}

CObjectIStream* CObjectIStream::Open(ESerialDataFormat format, CVornIstream& inStream,
                                     EVornOwnership deleteInStream)
{
    return Open(format, inStream, deleteInStream == eTakeOwnership);
}

CObjectIStream* CObjectIStream::Open(ESerialDataFormat format, CVornIstream& inStream,
                                     bool deleteInStream)
{
    CRef<CByteSource> source = GetSource(inStream, deleteInStream);
    return Create(format, *source);
}

CRef<CByteSource> CObjectIStream::GetSource(ESerialDataFormat format,
                                            const string& fileName,
                                            TSerialOpenFlags openFlags)
{
    // Each spelling counts only with its own flag. A file name "-" without eSerial_StdWhenDash is
    // opened as an ordinary file of that name.
    if (((openFlags & eSerial_StdWhenEmpty)  &&  fileName.empty())  ||
        ((openFlags & eSerial_StdWhenDash)  &&  fileName == "-")  ||
        ((openFlags & eSerial_StdWhenStd)  &&  fileName == "stdin")) {
        // std::cin is wrapped in the source type that GetSource below uses for streams it must not
        // delete.
        return CRef<CByteSource>(new CStreamByteSource(std::cin));
    }
    bool binary;
    switch (format) {
    case eSerial_AsnText:
    case eSerial_Xml:
    case eSerial_Json:
        binary = false;
        break;
    case eSerial_AsnBinary:
        binary = true;
        break;
    default:
        // The throw keeps `binary` from being used unset: every case that goes on has assigned it.
        VORN_THROW(CSerialException, eNotImplemented,
                   "CObjectIStream::Open: unsupported format");
    }
    if (openFlags & eSerial_UseFileForReread) {
        return CRef<CByteSource>(new CFileByteSource(fileName, binary));
    }
    return CRef<CByteSource>(new CFStreamByteSource(fileName, binary));
}

CRef<CByteSource> CObjectIStream::GetSource(CVornIstream& inStream, bool deleteInStream)
{
    // The ownership choice is made by the type of the source: CFStreamByteSource takes the stream
    // over, CStreamByteSource merely uses it.
    if (deleteInStream) {
        return CRef<CByteSource>(new CFStreamByteSource(inStream));
    }
    return CRef<CByteSource>(new CStreamByteSource(inStream));
}

void CObjectIStream::Open(CByteSourceReader& reader)
{
    // The old input is let go first. m_Fail is cleared after m_Input.Open has succeeded, so if
    // that throws the stream still counts as not open.
    Close();
    m_Input.Open(reader);
    m_Fail = fNoError;
}

void CObjectIStream::Open(CByteSource& source)
{
    // The reader is obtained and checked before the current input is closed, so a source that
    // cannot be opened leaves the stream as it was.
    CRef<CByteSourceReader> reader = source.Open();
    if ( !reader ) {
        VORN_THROW(CCoreException, eNullPtr, "CObjectIStream::Open: null byte source reader");
    }
    Open(*reader);
}

void CObjectIStream::Open(CVornIstream& inStream, bool deleteInStream)
{
    CRef<CByteSource> source = GetSource(inStream, deleteInStream);
    Open(*source);
}

void CObjectIStream::Open(CVornIstream& inStream, EVornOwnership deleteInStream)
{
    Open(inStream, deleteInStream == eTakeOwnership);
}

void CObjectIStream::OpenFromBuffer(const char* buffer, size_t size)
{
    Close();
    m_Input.Open(buffer, size);
    m_Fail = fNoError;
}

void CObjectIStream::Close(void)
{
    // Makes repeated calls harmless, which the Open methods and the destructor count on: they call
    // Close without asking whether an input is attached.
    if (m_Fail == fNotOpen) {
        return;
    }
    m_Input.Close();
    // Registered objects belong to the data just closed; their indexes would mean nothing in the
    // next input.
    if (m_Objects) {
        m_Objects->Clear();
    }
    ClearStack();
    m_Fail = fNotOpen;
    ResetState();
}


/////////////////////////////////////////////////////////////////////////////
// State, position and errors

CObjectIStream::TFailFlags CObjectIStream::SetFailFlags(TFailFlags flags,
                                                        const char* /*message*/)
{
    // Flags add up: fEOF followed by fFormatError leaves both set. fNoError is the exception and
    // wipes all of them. The earlier value is returned, so a caller can see what was already
    // wrong.
    TFailFlags old = m_Fail;
    if (flags == fNoError) {
        m_Fail = fNoError;
    } else {
        m_Fail |= flags;
    }
    return old;
}

bool CObjectIStream::InGoodState(void)
{
    if (m_Fail != fNoError) {
        return false;
    }
    // A failure of the input buffer is moved into m_Fail and cleared at its origin. From then on
    // m_Fail alone keeps the stream bad, so asking for the state can change it.
    if (m_Input.fail()) {
        m_Fail |= fReadError;
        m_Input.ResetFail();
        return false;
    }
    return true;
}

void CObjectIStream::SetStreamPos(Int8 pos)
{
    // Errors and parse state describe the old position, so they are dropped before the move.
    m_Fail = fNoError;
    ResetState();
    m_Input.SetStreamPos(pos);
}

namespace {
CSerialException::EErrCode s_ErrCode(CObjectIStream::TFailFlags flags)
{
    // The switch compares whole values, so it matches one flag at a time. A combination such as
    // fEOF | fFormatError, like any flag not listed, ends up as eIoError.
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
    // The flag is set before the throw, so guard destructors that run while the exception travels
    // find the stream bad and do not try to close their frames in the data.
    SetFailFlags(flags, message.c_str());
    // With fNoError nothing is thrown: the call above has cleared the earlier flags, the message
    // goes to the trace and control returns to the caller. Code that relies on not returning must
    // pass another flag.
    if (flags == fNoError) {
        CVornDiag(info, eDiag_Trace).GetRef() << ErrCode(803, 6) << message << Endm;
        return;
    }
    // The position comes first in the text: at byte 120 an overflow reads "byte 120: integer
    // overflow" with the GetPosition below.
    throw CSerialException(info, cause, s_ErrCode(flags),
                           GetPosition() + ": " + message);
}

void CObjectIStream::ThrowError1(const CDiagCompileInfo& info,
                                 TFailFlags flags, const char* message,
                                 CException* cause)
{
    // A null message becomes an empty string, as building a string from a null pointer is
    // undefined.
    ThrowError1(info, flags, string(message ? message : ""), cause);
}

// Call this from inside the handler for `e`, since the bare throw needs a current exception. It
// pops the top frame, so callers must not pop it again.
void CObjectIStream::HandleEOF(CEofException& e)
{
    string info = TopFrame().GetFrameInfo();
    PopFrame();
    // The depth is tested after the pop. From depth 2 the original CEofException goes on, with
    // this frame added; from depth 3 the end of data lies inside a value and becomes a
    // CSerialException with fEOF.
    if (GetStackDepth() <= 1) {
        e.AddBacklog(DIAG_COMPILE_INFO, info, e.GetSeverity());
        throw;
    }
    ThrowError1(DIAG_COMPILE_INFO, fEOF, info);
    throw;   // not reached: the flag is not zero
}

void CObjectIStream::Unended(const string& message)
{
    // A stream that has already failed is left alone, so the first error is not covered by a
    // complaint about something it left unfinished.
    if (InGoodState()) {
        ThrowError1(DIAG_COMPILE_INFO, fFail, message);
    }
}

string CObjectIStream::GetStackTrace(void) const
{
    return GetStackTraceASN();
}

string CObjectIStream::GetPosition(void) const
{
    return "byte " + NStr::Int8ToString(GetStreamPos());
}

void CObjectIStream::UnendedFrame(void)
{
    Unended("internal error: unended object stack frame");
}

// Returns the parse state to its starting values but leaves m_Fail alone; callers that also want
// the errors gone clear it themselves.
void CObjectIStream::ResetState(void)
{
    CObjectStack::ResetState();
    m_DiscardCurrObject = false;
    m_MemberDefault = 0;
    m_SpecialCaseUsed = eReadAsNormal;
    m_SpecialCaseToExpect = 0;
}

bool CObjectIStream::EndOfData(void)
{
    const TFailFlags kEndingFlags = 0x1ff;
    // A failure flag within this mask counts as the end of the data without asking the input, so a
    // loop over values stops after such an error.
    if (m_Fail & kEndingFlags) {
        return true;
    }
    return !m_Input.HasMore();
}


/////////////////////////////////////////////////////////////////////////////
// Other services

void CObjectIStream::UseMemoryPool(void)
{
    // Replaces an earlier pool for objects read from now on. x_ReadNewObject offers the pool to
    // reference-counted types alone.
    m_MemoryPool.Reset(new CObjectMemoryPool);
}

void CObjectIStream::SetCanceledCallback(const ICanceled* callback)
{
    m_Input.SetCanceledCallback(callback);
}

void CObjectIStream::ResetLocalHooks(void)
{
    // One lock covers all six clears, so other threads that take the type information mutex do not
    // see the hooks half removed.
    CMutexGuard guard(GetTypeInfoMutex());
    m_ObjectHookKey.Clear();
    m_ClassMemberHookKey.Clear();
    m_ChoiceVariantHookKey.Clear();
    m_ObjectSkipHookKey.Clear();
    m_ClassMemberSkipHookKey.Clear();
    m_ChoiceVariantSkipHookKey.Clear();
}



/////////////////////////////////////////////////////////////////////////////
// Frames

void CheckInputDepth(CObjectIStream& in)
{
    // Nested data makes the readers call themselves, so the depth is bounded before the program
    // stack runs out. The test comes ahead of the push: with 4095 frames one more is allowed, with
    // 4096 the read fails.
    const size_t kMaxFrameDepth = 4096;
    if (in.GetStackDepth() >= kMaxFrameDepth) {
        in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fFormatError,
                       "data nested too deeply");
    }
}

// Ends a choice cut off by the end of the data and brings the stack back to `depth`, the count
// before the choice frame was pushed. It must run inside the handler for `e`, as it rethrows the
// current exception.
void ChoiceEndOfData(CObjectIStream& in, size_t depth, CEofException& e)
{
    // The frames of the choice are already gone, so the exception has been dealt with and simply
    // goes on.
    if (in.GetStackDepth() == depth) {
        throw;
    }
    while (in.GetStackDepth() > depth + 2) in.PopFrame();
    // Two frames above `depth` with a member id on top are the choice and its variant. For depth 3
    // HandleEOF pops frame 5, the choice name from frame 4 is added to the error, and the rest is
    // popped down to 3.
    if (in.GetStackDepth() == depth + 2  &&  in.TopFrame().HasMemberId()) {
        try {
            in.HandleEOF(e);
        } catch (CSerialException& cut) {
            cut.AddFrameInfo(in.TopFrame().GetFrameName());
            while (in.GetStackDepth() > depth) in.PopFrame();
            throw;
        } catch (...) {
            while (in.GetStackDepth() > depth) in.PopFrame();
            throw;
        }
    }
    while (in.GetStackDepth() > depth + 1) in.PopFrame();
    // Without a variant frame the choice frame is the last one left; HandleEOF pops it and throws.
    in.HandleEOF(e);
}

namespace {

/// Runs `body` inside a frame pushed here and pops it again; a failure
/// leaving the body names the frame on its way out.
template<class TBody>
void s_InFrame(CObjectIStream& in, CObjectStackFrame::EFrameType type,
               TTypeInfo typeInfo, TConstObjectPtr object, TBody body)
{
    // Checked before the push, so if it throws the stack is unchanged and no frame needs popping.
    CheckInputDepth(in);
    in.PushFrame(type, typeInfo, object);
    try {
        body();
    } catch (CSerialException& e) {
        // Each enclosing s_InFrame adds its own name as the exception passes, which builds the
        // path to the failure from the inside out.
        e.AddFrameInfo(in.TopFrame().GetFrameName());
        in.PopFrame();
        throw;
    } catch (CEofException& e) {
        // HandleEOF both pops the frame and throws, so this handler has no pop of its own.
        in.HandleEOF(e);
    } catch (CException& e) {
        e.AddBacklog(DIAG_COMPILE_INFO, in.TopFrame().GetFrameInfo(), e.GetSeverity());
        in.PopFrame();
        throw;
    }
    in.PopFrame();
}

template<class TBody>
void s_InFrame(CObjectIStream& in, CObjectStackFrame::EFrameType type,
               TTypeInfo typeInfo, TBody body)
{
    s_InFrame(in, type, typeInfo, 0, body);
}

template<class TBody>
void s_InFrame(CObjectIStream& in, CObjectStackFrame::EFrameType type, TBody body)
{
    s_InFrame(in, type, 0, 0, body);
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Top-level reading

void CObjectIStream::Read(TObjectPtr object, TTypeInfo type)
{
    // The header is read in a frame of its own, which is gone again before the value gets its
    // frame.
    SkipFileHeader(type);
    Read(object, type, eNoFileHeader);
}

void CObjectIStream::Read(TObjectPtr object, TTypeInfo type, ENoFileHeader)
{
    s_InFrame(*this, CObjectStackFrame::eFrameNamed, type, [&] {
        type->ReadData(*this, object);
        // Reached after a successful read. If the value throws, the registered objects stay until
        // Close or the end of a later read.
        EndOfRead();
    });
}

void CObjectIStream::Read(const CObjectInfo& object)
{
    SkipFileHeader(object.GetTypeInfo());
    Read(object, eNoFileHeader);
}

void CObjectIStream::Read(const CObjectInfo& object, ENoFileHeader)
{
    s_InFrame(*this, CObjectStackFrame::eFrameNamed, object.GetTypeInfo(), [&] {
        ReadObject(object);
        EndOfRead();
    });
}

CObjectInfo CObjectIStream::Read(TTypeInfo type)
{
    SkipFileHeader(type);
    // The object is created after the header has been accepted, so input of the wrong type creates
    // nothing.
    CObjectInfo info(type->Create(), type);
    Read(info, eNoFileHeader);
    return info;
}

CObjectInfo CObjectIStream::Read(const CObjectTypeInfo& type)
{
    return Read(type.GetTypeInfo());
}

void CObjectIStream::Skip(TTypeInfo type)
{
    SkipFileHeader(type);
    Skip(type, eNoFileHeader);
}

void CObjectIStream::Skip(TTypeInfo type, ENoFileHeader)
{
    s_InFrame(*this, CObjectStackFrame::eFrameNamed, type, [&] {
        SkipObject(type);
        EndOfRead();
    });
}

void CObjectIStream::Skip(const CObjectTypeInfo& type)
{
    Skip(type.GetTypeInfo());
}

void CObjectIStream::SkipFileHeader(TTypeInfo type)
{
    ResetState();
    // Fast skipping can watch for just one type, so it is turned on when exactly one was
    // requested. Path hooks rule it out, as they need the structure to be followed.
    if ( !m_MonitorType  &&  !x_HavePathHooks()  &&  m_ReqMonitorType.size() == 1 ) {
        m_MonitorType = m_ReqMonitorType.front();
    }
    s_InFrame(*this, CObjectStackFrame::eFrameNamed, type, [&] {
        string name = ReadFileHeader();
        const string& typeName = type->GetName();
        // The names are compared when both sides have one. A format without a name in its header,
        // or a type without a name, passes.
        if ( !name.empty()  &&  !typeName.empty()  &&  name != typeName ) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "incompatible type " + name + "<>" + typeName);
        }
    });
}

void CObjectIStream::EndOfRead(void)
{
    // The monitored type goes too; the next SkipFileHeader chooses it afresh from the requested
    // list.
    ResetState();
    m_MonitorType = 0;
    if (m_Objects) {
        m_Objects->Clear();
    }
}

namespace {
/// Frees an object this stream created; a description that cannot free
/// its objects leaves it, so that the failure being reported is kept.
void s_DeleteNewObject(TTypeInfo type, TObjectPtr object)
{
    if (type->IsCObject()) {
        // Taking a reference and dropping it frees an object nobody else holds, which is the state
        // x_ReadNewObject leaves after Release. If something else does hold it, it survives.
        CRef<CObject> last(const_cast<CObject*>(type->GetCObjectPtr(object)));
        return;
    }
    try {
        type->Delete(object);
    } catch (CException&) {
    }
}
} // namespace

// A new object of the type; a reference-counted one is held while it is
// read and then handed over unowned, so the caller's reference owns it.
TObjectPtr CObjectIStream::x_ReadNewObject(TTypeInfo type)
{
    // The pool is passed for reference-counted types only; others get none and are freed through
    // type->Delete if the read fails.
    TObjectPtr object = type->Create(type->IsCObject() ? GetMemoryPool() : 0);
    if (type->IsCObject()) {
        CRef<CObject> hold(const_cast<CObject*>(type->GetCObjectPtr(object)));
        // Registered before its content is read, so a reference inside the object can point back
        // to it. It also fixes the numbering: an outer object comes before the ones nested in it.
        RegisterObject(object, type);
        type->ReadData(*this, object);
        // Gives up the reference without deleting. If ReadData throws, this line is not reached
        // and `hold` frees the object on the way out.
        hold.Release();
    } else {
        try {
            RegisterObject(object, type);
            type->ReadData(*this, object);
        } catch (...) {
            s_DeleteNewObject(type, object);
            throw;
        }
    }
    return object;
}

CObjectInfo CObjectIStream::ReadObject(void)
{
    // Here the data says which type follows. The header comes before the frame because the frame
    // needs that type.
    string name = ReadFileHeader();
    TTypeInfo type = CClassTypeInfoBase::GetClassInfoByName(name);
    TObjectPtr object = 0;
    s_InFrame(*this, CObjectStackFrame::eFrameNamed, type, [&] {
        object = x_ReadNewObject(type);
    });
    return CObjectInfo(object, type);
}


/////////////////////////////////////////////////////////////////////////////
// Reading inside a value

void CObjectIStream::ReadObject(const CObjectInfo& object)
{
    object.GetTypeInfo()->ReadData(*this, object.GetObjectPtr());
}

void CObjectIStream::ReadSeparateObject(const CObjectInfo& object)
{
    if ( !m_Objects ) {
        ReadObject(object);
        return;
    }
    // Notes how many objects were known, so that just those added by this value are forgotten.
    // With 4 before and 7 after, the range passed is 4 to 7.
    TObjectIndex from = m_Objects->GetObjectCount();
    ReadObject(object);
    m_Objects->ForgetObjects(from, m_Objects->GetObjectCount());
}

void CObjectIStream::ReadExternalObject(TObjectPtr object, TTypeInfo type)
{
    RegisterObject(object, type);
    type->ReadData(*this, object);
}

void CObjectIStream::SkipExternalObject(TTypeInfo type)
{
    // A skipped object is registered by type, without a pointer. It still takes its number, so
    // later references by index keep their meaning, and ReadPointer can tell that it was skipped.
    RegisterObject(type);
    SkipObject(type);
}

bool CObjectIStream::x_SkipAsAnyContent(TTypeInfo type) const
{
    // The content is passed over without its structure only if the type is not the monitored one
    // and surely cannot contain it. In every other case SkipObject follows the type, so a
    // monitored object inside is still met.
    return m_MonitorType  &&  !type->IsType(m_MonitorType)  &&
        type->GetMayContainType(m_MonitorType) == eMayContainNo;
}

void CObjectIStream::SkipObject(TTypeInfo type)
{
    if (x_SkipAsAnyContent(type)) {
        SkipAnyContentObject();
    } else {
        type->SkipData(*this);
    }
}

void CObjectIStream::SkipObject(const CObjectTypeInfo& type)
{
    SkipObject(type.GetTypeInfo());
}

void CObjectIStream::ReadClassMember(const CObjectInfoMI& member)
{
    const CObjectInfo& object = member.GetClassObject();
    // The casts are not checked: the member has to come from an object of a class type, or the
    // item lookup works on the wrong kind of description.
    static_cast<const CMemberInfo*>(
        static_cast<const CClassTypeInfoBase*>(object.GetTypeInfo())
        ->GetItems().GetItemInfo(member.GetMemberIndex()))
        ->DefaultReadMember(*this, object.GetObjectPtr());
}

void CObjectIStream::ReadChoiceVariant(const CObjectInfoCV& variant)
{
    const CObjectInfo& object = variant.GetChoiceObject();
    static_cast<const CChoiceTypeInfo*>(object.GetTypeInfo())
        ->GetVariantInfo(variant.GetVariantIndex())
        ->DefaultReadVariant(*this, object.GetObjectPtr());
}

void CObjectIStream::RegisterObject(TTypeInfo type)
{
    // m_Objects may be null, which means objects are not collected. Registering is then a no-op,
    // and looking up an index is a format error.
    if (m_Objects) {
        m_Objects->RegisterObject(type);
    }
}

void CObjectIStream::RegisterObject(TObjectPtr object, TTypeInfo type)
{
    if (m_Objects) {
        m_Objects->RegisterObject(object, type);
    }
}

const CReadObjectInfo& CObjectIStream::GetRegisteredObject(TObjectIndex index)
{
    if ( !m_Objects ) {
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "invalid object index: NO_COLLECT defined");
    }
    return m_Objects->GetRegisteredObject(index);
}

TObjectPtr CObjectIStream::GetParentObjectPtr(TTypeInfo type, size_t max_depth,
                                              size_t min_depth) const
{
    size_t depth = GetStackDepth();
    // The search begins below the top frame, so with fewer than two frames there is nothing to
    // look at.
    if (depth < 2) {
        return 0;
    }
    size_t found = 0;
    for (size_t i = 1;  i < depth;  ++i) {
        const TFrame& frame = FetchFrameFromTop(i);
        CObjectStackFrame::EFrameType kind = frame.GetFrameType();
        // Container, member and named-type frames are passed over without being counted, so the
        // depths count classes and choices alone.
        if (kind != CObjectStackFrame::eFrameClass  &&
            kind != CObjectStackFrame::eFrameChoice) {
            continue;
        }
        // `found` is how many classes and choices were passed already. With min_depth 1 the
        // nearest is ignored; with max_depth 0 it is the only one tested. A matching frame pushed
        // by a skip has no object, so the result can be null there too.
        if (found >= min_depth  &&  frame.GetTypeInfo() == type) {
            return const_cast<TObjectPtr>(frame.GetObjectPtr());
        }
        if (++found > max_depth) {
            break;
        }
    }
    return 0;
}

// The compressed form is the bit-vector library's own serialization, which
// the system does not have: the bytes are gathered, then the read fails.
void CObjectIStream::ReadCompressedBitString(CBitString& /*data*/)
{
    ByteBlock block(*this);
    std::vector<char> bytes;
    char piece[2048];
    for (size_t got;  (got = block.Read(piece, sizeof(piece))) != 0;  ) {
        bytes.insert(bytes.end(), piece, piece + got);
    }
    // Ending the block first marks it as ended; otherwise its destructor could report it as not
    // fully read besides the error thrown next.
    block.End();
    ThrowError1(DIAG_COMPILE_INFO, fNotImplemented,
                "compressed bit strings are not supported");
}

bool CObjectIStream::ExpectedMember(const CMemberInfo* memberInfo)
{
    // No mandatory member left means that the data may end here, and false tells the caller so.
    const CItemInfo* next = CItemsInfo::FindNextMandatory(memberInfo);
    if ( !next ) {
        return false;
    }
    switch (m_VerifyData) {
    case eSerialVerifyData_No:
    case eSerialVerifyData_Never:
    case eSerialVerifyData_DefValue:
    case eSerialVerifyData_DefValueAlways:
        // With these settings the gap is noted and reading goes on, but the flag stays:
        // InGoodState returns false until somebody clears it.
        SetFailFlags(fMissingValue);
        ERR_POST_XX(803, 3, Error << "member " << next->GetId().ToString()
                    << " is missing");
        return true;
    default:
        ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                    "member " + next->GetId().ToString() + " expected");
        return true;
    }
}

void CObjectIStream::DuplicatedMember(const CMemberInfo* memberInfo)
{
    // The format error is raised whatever the verify setting is, unlike the one for a missing
    // member.
    ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                "duplicate member: " + memberInfo->GetId().ToString());
    throw;   // not reached: the flag is not zero
}


/////////////////////////////////////////////////////////////////////////////
// Monitored types, path hooks and delayed reading

void CObjectIStream::AddMonitorType(TTypeInfo type)
{
    // Duplicates are kept out because SkipFileHeader tests for a list of exactly one; the same
    // type added twice would turn fast skipping off.
    if (std::find(m_ReqMonitorType.begin(), m_ReqMonitorType.end(), type) ==
        m_ReqMonitorType.end()) {
        m_ReqMonitorType.push_back(type);
    }
}

void CObjectIStream::ResetMonitorType(void)
{
    m_MonitorType = 0;
    m_ReqMonitorType.clear();
}

bool CObjectIStream::IsMonitoredType(TTypeInfo type) const
{
    return std::find(m_ReqMonitorType.begin(), m_ReqMonitorType.end(), type) !=
        m_ReqMonitorType.end();
}

bool CObjectIStream::ShouldParseDelayBuffer(void) const
{
    // An explicit policy decides alone. If none is set, any hook on the stream asks for parsing at
    // once, since a part kept as raw bytes would not reach the hook during this read.
    if (m_ParseDelayBuffers != eDelayBufferPolicyNotSet) {
        return m_ParseDelayBuffers == eDelayBufferPolicyAlwaysParse;
    }
    return !m_ObjectHookKey.IsEmpty()  ||  !m_ClassMemberHookKey.IsEmpty()  ||
        !m_ChoiceVariantHookKey.IsEmpty()  ||  !m_ObjectSkipHookKey.IsEmpty()  ||
        !m_ClassMemberSkipHookKey.IsEmpty()  ||  !m_ChoiceVariantSkipHookKey.IsEmpty()  ||
        x_HavePathHooks();
}

void CObjectIStream::StartDelayBuffer(void)
{
    // Starts recording the input. Each start needs its EndDelayBuffer, which returns the bytes
    // read in between.
    m_Input.StartSubSource();
}

CRef<CByteSource> CObjectIStream::EndDelayBuffer(void)
{
    return m_Input.EndSubSource();
}

void CObjectIStream::EndDelayBuffer(CDelayBuffer& buffer, const CItemInfo* itemInfo,
                                    TObjectPtr objectPtr)
{
    CRef<CByteSource> source = EndDelayBuffer();
    if ( !source ) {
        VORN_THROW(CCoreException, eNullPtr,
                   "CObjectIStream::EndDelayBuffer: no recorded bytes");
    }
    // The format and flags go along with the bytes, so they can be parsed later under the same
    // settings without this stream.
    buffer.SetData(itemInfo, objectPtr, m_DataFormat, m_Flags, *source);
}

void CObjectIStream::SetPathReadObjectHook(const string& path, CReadObjectHook* hook)
{
    // The table is changed first and WatchPathHooks called after it, so that it works with the new
    // content. The other five setters keep the same order.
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

void CObjectIStream::SetPathReadVariantHook(const string& path,
                                            CReadChoiceVariantHook* hook)
{
    m_PathReadVariantHooks.SetHook(path, hook);
    WatchPathHooks();
}

void CObjectIStream::SetPathSkipVariantHook(const string& path,
                                            CSkipChoiceVariantHook* hook)
{
    m_PathSkipVariantHooks.SetHook(path, hook);
    WatchPathHooks();
}

bool CObjectIStream::x_HavePathHooks(void) const
{
    return !m_PathReadObjectHooks.IsEmpty()  ||  !m_PathSkipObjectHooks.IsEmpty()  ||
        !m_PathReadMemberHooks.IsEmpty()  ||  !m_PathSkipMemberHooks.IsEmpty()  ||
        !m_PathReadVariantHooks.IsEmpty()  ||  !m_PathSkipVariantHooks.IsEmpty();
}

namespace {
/// The variant table's hook for the current path, put on the variant at
/// the top of the stack.
template<class THook>
void s_ApplyVariantPathHook(const CStreamPathHookBase& table, CObjectIStream& in,
                            const string& path, bool set,
                            void (CVariantInfo::*setter)(CObjectIStream*, const string&,
                                                         THook*))
{
    // Comes first so that streams without such hooks do not pay for a search at each member.
    if (table.IsEmpty()) {
        return;
    }
    // The item found may be a class member and not a variant; the cast then gives null and nothing
    // is set.
    const CVariantInfo* variant =
        dynamic_cast<const CVariantInfo*>(CStreamPathHookBase::FindItem(in));
    CObject* hook = variant ? table.GetHook(in) : 0;
    // Leaving looks the hook up again and sets null in its place. The stack must therefore show
    // the same path on leaving as on entering, or the hook stays on the variant.
    if (hook) {
        (const_cast<CVariantInfo*>(variant)->*setter)(
            &in, path, set ? static_cast<THook*>(hook) : 0);
    }
}
} // namespace

// Called as a member is entered (set) and before it is left (not set): the
// stream's path hooks go onto the description at that path for this stream
// and this path only.
void CObjectIStream::x_SetPathHooks(bool set)
{
    // The path is taken once and used for all six tables, so they agree on the place even though
    // each looks up its own hook.
    const string path = GetStackPath();
    ApplyStreamPathHook(m_PathReadObjectHooks, *this, path, set,
                        &CTypeInfo::SetPathReadHook);
    ApplyStreamPathHook(m_PathSkipObjectHooks, *this, path, set,
                        &CTypeInfo::SetPathSkipHook);
    ApplyStreamPathHook(m_PathReadMemberHooks, *this, path, set,
                        &CMemberInfo::SetPathReadHook);
    ApplyStreamPathHook(m_PathSkipMemberHooks, *this, path, set,
                        &CMemberInfo::SetPathSkipHook);
    s_ApplyVariantPathHook(m_PathReadVariantHooks, *this, path, set,
                           &CVariantInfo::SetPathReadHook);
    s_ApplyVariantPathHook(m_PathSkipVariantHooks, *this, path, set,
                           &CVariantInfo::SetPathSkipHook);
}


/////////////////////////////////////////////////////////////////////////////
// Values: the defaults over the formats' primitives

namespace {
template<class TNarrow, class TWide>
TNarrow s_Narrow(CObjectIStream& in, TWide value)
{
    // Converts there and back; a difference means the value did not fit. For Uint1, 300 becomes
    // 44, which is not 300, so the read fails with an overflow. 255 comes back unchanged and is
    // accepted.
    if (TWide(TNarrow(value)) != value) {
        in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fOverflow, "integer overflow");
    }
    return TNarrow(value);
}
} // namespace

// By default each width reads a wider one and narrows it, ending at ReadInt8 or ReadUint8, which
// must not call back down. A value of 200 passes the check for Int4 and then fails the one for
// Int1.
Int1 CObjectIStream::ReadInt1(void) { return s_Narrow<Int1>(*this, ReadInt4()); }
Uint1 CObjectIStream::ReadUint1(void) { return s_Narrow<Uint1>(*this, ReadUint4()); }
Int2 CObjectIStream::ReadInt2(void) { return s_Narrow<Int2>(*this, ReadInt4()); }
Uint2 CObjectIStream::ReadUint2(void) { return s_Narrow<Uint2>(*this, ReadUint4()); }
Int4 CObjectIStream::ReadInt4(void) { return s_Narrow<Int4>(*this, ReadInt8()); }
Uint4 CObjectIStream::ReadUint4(void) { return s_Narrow<Uint4>(*this, ReadUint8()); }

// Skipping keeps the sign but not the width, so no range is passed on: these calls do not ask
// whether the number would have fitted.
void CObjectIStream::SkipInt1(void) { SkipSNumber(); }
void CObjectIStream::SkipUint1(void) { SkipUNumber(); }
void CObjectIStream::SkipInt2(void) { SkipSNumber(); }
void CObjectIStream::SkipUint2(void) { SkipUNumber(); }
void CObjectIStream::SkipInt4(void) { SkipSNumber(); }
void CObjectIStream::SkipUint4(void) { SkipUNumber(); }
void CObjectIStream::SkipInt8(void) { SkipSNumber(); }
void CObjectIStream::SkipUint8(void) { SkipUNumber(); }

float CObjectIStream::ReadFloat(void)
{
    double value = ReadDouble();
    // Tested before the cast, as a double beyond the float range, such as 1e39, has no defined
    // conversion. Infinity is refused too, while NaN passes because both comparisons are false.
    if (value > FLT_MAX  ||  value < -FLT_MAX) {
        ThrowError1(DIAG_COMPILE_INFO, fOverflow, "float overflow");
    }
    return float(value);
}

void CObjectIStream::SkipFloat(void) { SkipFNumber(); }
void CObjectIStream::SkipDouble(void) { SkipFNumber(); }
// The value passes through a double, so it has no more than double precision unless a format
// overrides this.
long double CObjectIStream::ReadLDouble(void) { return ReadDouble(); }
void CObjectIStream::SkipLDouble(void) { SkipFNumber(); }

void CObjectIStream::ReadPackedString(string& s, CPackString& pack, EStringType type)
{
    // The whole string is read into `s` first and packed from there, so this default has both
    // forms in memory for a moment.
    ReadString(s, type);
    pack.Pack(s);
}

void CObjectIStream::ReadStringStore(string& s) { ReadString(s, eStringTypeVisible); }
void CObjectIStream::SkipStringStore(void) { SkipString(eStringTypeVisible); }

char* CObjectIStream::ReadCString(void)
{
    string s;
    ReadString(s, eStringTypeVisible);
    // The memory comes from malloc, so the caller must release it with free and not delete. One
    // byte more than the length holds the closing zero: "abc" takes 4 bytes.
    char* copy = static_cast<char*>(malloc(s.size() + 1));
    if ( !copy ) {
        throw std::bad_alloc();
    }
    memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

void CObjectIStream::SkipCString(void) { SkipString(eStringTypeVisible); }
void CObjectIStream::SkipAnyContentVariant(void) { SkipAnyContentObject(); }

string CObjectIStream::ReadFileHeader(void)
{
    m_Input.PeekChar();   // an empty input is an end of file here
    // An empty name means that the format gives no type, and SkipFileHeader then accepts whatever
    // type the caller expects.
    return string();
}

string CObjectIStream::PeekNextTypeName(void)
{
    return string();
}

CObjectIStream::TTypeInfoSet
CObjectIStream::GuessDataType(const TTypeInfoSet& known_types, size_t /*max_length*/,
                              size_t max_bytes)
{
    // The earlier lock is put back on both ways out, also if the header cannot be read, so a
    // failed guess does not leave the buffer locked.
    size_t previous = m_Input.SetBufferLock(max_bytes);
    string name;
    try {
        name = ReadFileHeader();
    } catch (...) {
        m_Input.ResetBufferLock(previous);
        throw;
    }
    m_Input.ResetBufferLock(previous);
    TTypeInfoSet matches;
    for (TTypeInfo type : known_types) {
        // Compares names alone, so several known types with the same name all match. With the
        // default header, whose name is empty, just types without a name can match.
        if (type->GetName() == name) {
            matches.insert(type);
        }
    }
    return matches;
}


/////////////////////////////////////////////////////////////////////////////
// Named types, aliases, containers, classes and choices

void CObjectIStream::ReadNamedType(TTypeInfo /*namedTypeInfo*/, TTypeInfo typeInfo,
                                   TObjectPtr object)
{
    typeInfo->ReadData(*this, object);
}

void CObjectIStream::SkipNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo)
{
    // The frame and the begin and end calls are made here for a skip; the default read above goes
    // straight to the inner type.
    s_InFrame(*this, CObjectStackFrame::eFrameNamed, namedTypeInfo, [&] {
        BeginNamedType(namedTypeInfo);
        SkipObject(typeInfo);
        EndNamedType();
    });
}

// An alias is the referenced type under the alias name.
void CObjectIStream::ReadAlias(const CAliasTypeInfo* aliasType, TObjectPtr aliasPtr)
{
    // The pointer has to be moved from the alias object to the data inside it, since the
    // referenced type knows nothing of the alias.
    ReadNamedType(aliasType, aliasType->GetPointedType(),
                  aliasType->GetDataPtr(aliasPtr));
}

void CObjectIStream::SkipAlias(const CAliasTypeInfo* aliasType)
{
    SkipNamedType(aliasType, aliasType->GetPointedType());
}

void CObjectIStream::ReadContainer(const CContainerTypeInfo* containerType,
                                   TObjectPtr containerPtr)
{
    s_InFrame(*this, CObjectStackFrame::eFrameArray, containerType, [&] {
        BeginContainer(containerType);
        TTypeInfo elementType = containerType->GetElementType();
        s_InFrame(*this, CObjectStackFrame::eFrameArrayElement, elementType, [&] {
            CContainerTypeInfo::CIterator iter;
            // Elements already in the container are reused before new ones are added. With 3
            // present and 5 in the data, 3 are read over and 2 added; with 2 in the data, 2 are
            // read over and the third is erased.
            bool old = containerType->InitIterator(iter, containerPtr);
            try {
                while (BeginContainerElement(elementType)) {
                    if (old) {
                        elementType->ReadData(*this, containerType->GetElementPtr(iter));
                        // Moves on after the element has been filled; false means the old ones are
                        // used up and the remaining input is appended.
                        old = containerType->NextElement(iter);
                    } else {
                        containerType->AddElement(containerPtr, *this);
                    }
                    EndContainerElement();
                }
                // Still true when the data ended first, with the iterator on the first element
                // that got no new value.
                if (old) {
                    containerType->EraseAllElements(iter);
                }
            } catch (...) {
                // The iterator is released on both paths. Leaving this out of the handler would
                // lose what it holds when an element fails to read.
                containerType->ReleaseIterator(iter);
                throw;
            }
            containerType->ReleaseIterator(iter);
        });
        EndContainer();
    });
}

void CObjectIStream::SkipContainer(const CContainerTypeInfo* containerType)
{
    s_InFrame(*this, CObjectStackFrame::eFrameArray, containerType, [&] {
        BeginContainer(containerType);
        TTypeInfo elementType = containerType->GetElementType();
        s_InFrame(*this, CObjectStackFrame::eFrameArrayElement, elementType, [&] {
            while (BeginContainerElement(elementType)) {
                // Goes through SkipObject and not SkipData, so each element can still take the
                // fast way past unmonitored types.
                SkipObject(elementType);
                EndContainerElement();
            }
        });
        EndContainer();
    });
}

void CObjectIStream::ReadClassSequential(const CClassTypeInfo* classType,
                                         TObjectPtr classPtr)
{
    s_InFrame(*this, CObjectStackFrame::eFrameClass, classType, classPtr, [&] {
        BeginClass(classType);
        // `pos` is the lowest index not yet handled. Everything from it up to a member that
        // arrives was left out of the data.
        TMemberIndex pos = kFirstItemIndex;
        s_InFrame(*this, CObjectStackFrame::eFrameClassMember, [&] {
            TMemberIndex last = kNoItemIndex;
            for (TMemberIndex index;
                 (index = BeginClassMember(classType, pos)) != kNoItemIndex;  ) {
                const CMemberInfo* member = classType->GetMemberInfo(index);
                // An unprefixed member that steps back, say index 2 after 3, is not taken as part
                // of this object: it is handed back to the format and the loop ends. Members with
                // a prefix are read even if they step back.
                if (last != kNoItemIndex  &&  index <= last  &&
                    member->GetId().HaveNoPrefix()) {
                    UndoClassMember();
                    break;
                }
                SetTopMemberId(member->GetId());
                // The gap is filled before the member itself is read. With `pos` 2 and index 5,
                // members 2, 3 and 4 get their missing-member treatment first.
                for (TMemberIndex i = pos;  i < index;  ++i) {
                    classType->GetMemberInfo(i)->ReadMissingMember(*this, classPtr);
                }
                member->ReadMember(*this, classPtr);
                pos = index + 1;
                EndClassMember();
                last = index;
            }
        });
        // What remains after the last member found is missing as well; for a class without any
        // members in the data that is all of them.
        for (TMemberIndex i = pos;  i <= classType->GetMembers().LastIndex();  ++i) {
            classType->GetMemberInfo(i)->ReadMissingMember(*this, classPtr);
        }
        EndClass();
    });
}

void CObjectIStream::SkipClassSequential(const CClassTypeInfo* classType)
{
    s_InFrame(*this, CObjectStackFrame::eFrameClass, classType, [&] {
        BeginClass(classType);
        TMemberIndex pos = kFirstItemIndex;
        s_InFrame(*this, CObjectStackFrame::eFrameClassMember, [&] {
            for (TMemberIndex index;
                 (index = BeginClassMember(classType, pos)) != kNoItemIndex;  ) {
                const CMemberInfo* member = classType->GetMemberInfo(index);
                SetTopMemberId(member->GetId());
                // Members left out are reported to the descriptions during a skip too, so they can
                // object to a missing one without an object to fill.
                for (TMemberIndex i = pos;  i < index;  ++i) {
                    classType->GetMemberInfo(i)->SkipMissingMember(*this);
                }
                member->SkipMember(*this);
                pos = index + 1;
                EndClassMember();
            }
        });
        for (TMemberIndex i = pos;  i <= classType->GetMembers().LastIndex();  ++i) {
            classType->GetMemberInfo(i)->SkipMissingMember(*this);
        }
        EndClass();
    });
}

namespace {
/// Members in any order, each at most once; `item` reads or skips a member
/// found, `missing` one that never came.
template<class TItem, class TMissing>
void s_ClassRandom(CObjectIStream& in, const CClassTypeInfo* classType,
                   TConstObjectPtr classPtr, TItem item, TMissing missing)
{
    s_InFrame(in, CObjectStackFrame::eFrameClass, classType, classPtr, [&] {
        in.BeginClass(classType);
        const TMemberIndex count = classType->GetMembers().LastIndex();
        // Indexes are used directly as positions, hence one flag more than the last index: for a
        // LastIndex of 4 the vector has 5 entries.
        std::vector<bool> seen(count + 1, false);
        s_InFrame(in, CObjectStackFrame::eFrameClassMember, [&] {
            for (TMemberIndex index;
                 (index = in.BeginClassMember(classType)) != kNoItemIndex;  ) {
                const CMemberInfo* member = classType->GetMemberInfo(index);
                in.SetTopMemberId(member->GetId());
                // Comes after the id is on the frame, so the error about a duplicate is reported
                // at that member, and before `item`, so the first value is not overwritten.
                if (seen[index]) {
                    in.DuplicatedMember(member);
                }
                seen[index] = true;
                item(member);
                in.EndClassMember();
            }
        });
        // In random order a member counts as missing only when the whole class has been read, so
        // this cannot be done inside the loop as the sequential reader does.
        for (TMemberIndex i = kFirstItemIndex;  i <= count;  ++i) {
            if ( !seen[i] ) {
                missing(classType->GetMemberInfo(i));
            }
        }
        in.EndClass();
    });
}
} // namespace

void CObjectIStream::ReadClassRandom(const CClassTypeInfo* classType,
                                     TObjectPtr classPtr)
{
    s_ClassRandom(*this, classType, classPtr,
                  [&](const CMemberInfo* m) { m->ReadMember(*this, classPtr); },
                  [&](const CMemberInfo* m) { m->ReadMissingMember(*this, classPtr); });
}

void CObjectIStream::SkipClassRandom(const CClassTypeInfo* classType)
{
    // The null object pointer goes onto the class frame, so GetParentObjectPtr finds no object for
    // a class being skipped.
    s_ClassRandom(*this, classType, 0,
                  [&](const CMemberInfo* m) { m->SkipMember(*this); },
                  [&](const CMemberInfo* m) { m->SkipMissingMember(*this); });
}

void CObjectIStream::ReadChoiceSimple(const CChoiceTypeInfo* choiceType,
                                      TObjectPtr choicePtr)
{
    CChoiceTypeInfoFunctions::ReadChoiceDefault(*this, choiceType, choicePtr);
}

void CObjectIStream::SkipChoiceSimple(const CChoiceTypeInfo* choiceType)
{
    CChoiceTypeInfoFunctions::SkipChoiceDefault(*this, choiceType);
}

// The defaults do nothing, so a format overrides just the begins and ends for which it has marks
// in the data.
void CObjectIStream::BeginNamedType(TTypeInfo) {}
void CObjectIStream::EndNamedType(void) {}
void CObjectIStream::EndContainerElement(void) {}
void CObjectIStream::EndClass(void) {}
void CObjectIStream::EndClassMember(void) {}
void CObjectIStream::UndoClassMember(void) {}
void CObjectIStream::BeginChoice(const CChoiceTypeInfo*) {}
void CObjectIStream::EndChoice(void) {}
void CObjectIStream::EndChoiceVariant(void) {}
void CObjectIStream::EndBytes(const ByteBlock&) {}
void CObjectIStream::EndChars(const CharBlock&) {}
void CObjectIStream::ReadOtherPointerEnd(void) {}


/////////////////////////////////////////////////////////////////////////////
// Pointers

namespace {
/// The object type climbs its parent classes until it is the declared one.
bool s_IsDerivedOrSame(TTypeInfo objectType, TTypeInfo declaredType)
{
    // Descriptions are compared by address. A non-class type therefore matches itself alone, while
    // a class goes on to its parent until the declared type or the top of the hierarchy is
    // reached.
    while (objectType != declaredType) {
        if (objectType->GetTypeFamily() != eTypeFamilyClass) {
            return false;
        }
        objectType = static_cast<const CClassTypeInfo*>(objectType)->GetParentClassInfo();
        if ( !objectType ) {
            return false;
        }
    }
    return true;
}
} // namespace

// The result names the declared type even if the object read is of a derived class, so a caller
// that needs the actual type cannot take it from this pair.
CObjectIStream::TObjectTypePair CObjectIStream::ReadPointer(TTypeInfo declaredType)
{
    TObjectPtr object = 0;
    TTypeInfo objectType = declaredType;
    bool ownNew = false;
    switch (ReadPointerType()) {
    case eNullPointer:
        return TObjectTypePair(0, declaredType);
    case eObjectPointer: {
        const CReadObjectInfo& info = GetRegisteredObject(ReadObjectPointer());
        object = info.GetObjectPtr();
        // A registered object without a pointer was skipped earlier, so there is nothing to refer
        // to.
        if ( !object ) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        "invalid reference to skipped object: object ptr is NULL");
        }
        objectType = info.GetTypeInfo();
        break;
    }
    case eThisPointer:
        // The type is the declared one by definition, so this way out can pass by the check at the
        // end.
        return TObjectTypePair(x_ReadNewObject(declaredType), declaredType);
    case eOtherPointer: {
        string className = ReadOtherPointer();
        objectType = CClassTypeInfoBase::GetClassInfoByName(className);
        s_InFrame(*this, CObjectStackFrame::eFrameNamed, objectType, [&] {
            object = x_ReadNewObject(objectType);
        });
        // Marks an object that nobody owns yet. One found by reference belongs to some other
        // holder and must not be deleted if its type is wrong.
        ownNew = true;
        ReadOtherPointerEnd();
        break;
    }
    default:
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "illegal pointer type");
        return TObjectTypePair(0, declaredType);
    }
    // The class name or index comes from the data, so the type is known only now and has to fit
    // the declaration before the object is handed out.
    if ( !s_IsDerivedOrSame(objectType, declaredType) ) {
        if (ownNew) {
            s_DeleteNewObject(objectType, object);   // nobody else would free it
        }
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "incompatible member type");
    }
    return TObjectTypePair(object, declaredType);
}

void CObjectIStream::SkipPointer(TTypeInfo declaredType)
{
    switch (ReadPointerType()) {
    case eNullPointer:
        break;
    case eObjectPointer:
        // The index is looked up even though the object is not needed: it has to be taken from the
        // input, and one that cannot be resolved is still an error.
        GetRegisteredObject(ReadObjectPointer());
        break;
    case eThisPointer:
        // Registered before the content, as when reading, so objects get the same numbers whether
        // this part is read or skipped.
        RegisterObject(declaredType);
        SkipObject(declaredType);
        break;
    case eOtherPointer: {
        string className = ReadOtherPointer();
        TTypeInfo type = CClassTypeInfoBase::GetClassInfoByName(className);
        s_InFrame(*this, CObjectStackFrame::eFrameNamed, type, [&] {
            RegisterObject(type);
            SkipObject(type);
        });
        ReadOtherPointerEnd();
        break;
    }
    default:
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "illegal pointer type");
    }
}


/////////////////////////////////////////////////////////////////////////////
// Byte and character blocks

namespace {
/// The shared course of a block read; `read` asks the format for bytes.
template<class TBlock, class TRead>
size_t s_BlockRead(CObjectIStream& in, TBlock& block, size_t& remaining, size_t count,
                   bool force, TRead read)
{
    // With a known length at most the rest is asked for: 10 left and 4 wanted gives 4, leaving 6.
    // Without one, `remaining` is no count but a sign that more may come, and the full amount is
    // asked for until it turns zero.
    size_t want = block.KnownLength() ? std::min(remaining, count)
                                      : (remaining != 0 ? count : 0);
    if (want == 0) {
        // With `force` the caller insists on the full amount, so the end of the block is an error;
        // asking for zero bytes is still fine.
        if (force  &&  count != 0) {
            in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fReadError, "read fault");
        }
        return 0;
    }
    size_t got = read(want);
    // An unknown length is not counted down here. The format has the block in hand and must set
    // its length to zero at the end, or a caller's loop would go on asking.
    if (block.KnownLength()) {
        remaining -= got;
    }
    // Checked after the count is updated, so `remaining` is right even when a short read is turned
    // into an error.
    if (force  &&  got != count) {
        in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fReadError, "read fault");
    }
    return got;
}
} // namespace

// The length starts at 1 and not 0, so a block whose format does not announce a length counts as
// unfinished until its end is found.
CObjectIStream::CBlockBase::CBlockBase(CObjectIStream& in)
    : m_Stream(in), m_KnownLength(false), m_Ended(false), m_Length(1)
{
}

void CObjectIStream::CBlockBase::x_Unended(const char* message, int subcode,
                                           const char* post)
{
    // Called from destructors, so the exception from Unended is logged and goes no further. It is
    // thrown for a stream in good state, so after another failure nothing is logged.
    if ( !m_Ended ) {
        try {
            m_Stream.Unended(message);
        } catch (...) {
            ERR_POST_XX(803, subcode, Error << post);
        }
    }
}

CObjectIStream::ByteBlock::ByteBlock(CObjectIStream& in)
    : CBlockBase(in)
{
    // The format gets the block itself and can set its length before the first Read.
    in.BeginBytes(*this);
}

CObjectIStream::ByteBlock::~ByteBlock(void)
{
    x_Unended("byte block not fully read", 4, "unended byte block");
}

size_t CObjectIStream::ByteBlock::Read(void* dst, size_t length, bool forceLength)
{
    return s_BlockRead(m_Stream, *this, m_Length, length, forceLength, [&](size_t want) {
        return m_Stream.ReadBytes(*this, static_cast<char*>(dst), want);
    });
}

void CObjectIStream::ByteBlock::End(void)
{
    // With data left the call does nothing, and the block stays unended for the destructor to
    // report. Read until nothing comes back before calling it.
    if (m_Length == 0) {
        m_Stream.EndBytes(*this);
        m_Ended = true;
    }
}

CObjectIStream::CharBlock::CharBlock(CObjectIStream& in)
    : CBlockBase(in)
{
    in.BeginChars(*this);
}

CObjectIStream::CharBlock::~CharBlock(void)
{
    x_Unended("char block not fully read", 5, "unended char block");
}

size_t CObjectIStream::CharBlock::Read(char* dst, size_t length, bool forceLength)
{
    // The same course as for bytes, with the format asked for characters; the limits and the
    // forced length behave alike.
    return s_BlockRead(m_Stream, *this, m_Length, length, forceLength, [&](size_t want) {
        return m_Stream.ReadChars(*this, dst, want);
    });
}

void CObjectIStream::CharBlock::End(void)
{
    // As for bytes, the end is passed to the format once the length has reached zero, and only
    // then does the destructor stay silent.
    if (m_Length == 0) {
        m_Stream.EndChars(*this);
        m_Ended = true;
    }
}

} // namespace vorn
