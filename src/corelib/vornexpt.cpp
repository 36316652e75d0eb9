/*
 * Implements the exception base class, its reporters and the switch that aborts on a throw. A
 * CException records its place, message and severity, owns a cloned chain of predecessors, and
 * takes a stack trace when its severity reaches the configured level. Reports walk that chain and
 * print the oldest exception first. CExceptionReporter sends a report to the installed handler or,
 * without one, to the diagnostic stream, wrapping foreign std::exception objects so that both see
 * a CException.
 */
#include <corelib/vornexpt.hpp>
#include <corelib/vornstack.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornstr.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Parameters of the EXCEPTION section

// Severities by name, in the parameter's lookup order
template <class TDescription>
class CParamParser<TDescription, EDiagSev>
{
public:
    // Matching ignores case, and text that names no severity throws. Building that exception asks
    // for the stack trace level again, which is why GetStackTraceLevel guards against re-entry.
    static EDiagSev StringToValue(const std::string& str, const TDescription&)
    {
        static const EDiagSev kOrder[] = {
            eDiag_Trace, eDiag_Info, eDiag_Warning, eDiag_Error,
            eDiag_Critical, eDiag_Fatal
        };
        for (EDiagSev sev : kOrder) {
            if (NStr::EqualNocase(str, CDiagBuffer::sm_SeverityName[sev])) {
                return sev;
            }
        }
        VORN_THROW_FMT(CParamException, eParserError,
                       "Can not initialize parameter from string: " << str);
    }
};

VORN_PARAM_DECL(bool, EXCEPTION, Abort_If_Critical);
VORN_PARAM_DEF_EX(bool, EXCEPTION, Abort_If_Critical, false,
                  fParam_NoThread, EXCEPTION_ABORT_IF_CRITICAL);
typedef VORN_PARAM_TYPE(EXCEPTION, Abort_If_Critical) TAbortIfCritical;

VORN_PARAM_DECL(EDiagSev, EXCEPTION, Stack_Trace_Level);
VORN_PARAM_DEF_EX(EDiagSev, EXCEPTION, Stack_Trace_Level, eDiag_Critical,
                  fParam_NoThread, EXCEPTION_STACK_TRACE_LEVEL);
typedef VORN_PARAM_TYPE(EXCEPTION, Stack_Trace_Level) TStackTraceLevel;

// An exception made while the level is being read (a bad value) must not
// read it again.
static thread_local bool t_ReadingStackTraceLevel = false;

static bool s_GetAbortIfCritical(void)
{
    return TAbortIfCritical::GetDefault();
}

void CException::SetStackTraceLevel(EDiagSev level)
{
    TStackTraceLevel::SetDefault(level);
}

EDiagSev CException::GetStackTraceLevel(void)
{
    // A nested call on the same thread gets a fixed level instead of parsing the bad value again
    // without end. The flag is cleared on both exits below, or this thread would stay on the fixed
    // level for good.
    if (t_ReadingStackTraceLevel) {
        return eDiag_Critical;
    }
    t_ReadingStackTraceLevel = true;
    try {
        EDiagSev level = TStackTraceLevel::GetDefault();
        t_ReadingStackTraceLevel = false;
        return level;
    }
    catch (...) {
        t_ReadingStackTraceLevel = false;
        throw;
    }
}

/////////////////////////////////////////////////////////////////////////////
// Throw-trace abort

// Any thread may throw first; the switch is published before the flag
// that says it is settled.
static std::atomic<bool> s_DTTA_Initialized(false);
static std::atomic<bool> s_DoThrowTraceAbort(false);

// Once this has been called, DoThrowTraceAbort no longer looks at ABORT_ON_THROW, so the program's
// choice wins over the environment.
void SetThrowTraceAbort(bool abort_on_throw_trace)
{
    s_DoThrowTraceAbort.store(abort_on_throw_trace, std::memory_order_relaxed);
    s_DTTA_Initialized.store(true, std::memory_order_release);
}

void DoThrowTraceAbort(void)
{
    if ( !s_DTTA_Initialized.load(std::memory_order_acquire) ) {
        const char* str = getenv("ABORT_ON_THROW");
        // Any non-empty text turns the abort on, so ABORT_ON_THROW=0 does too. The environment is
        // consulted only until the switch is settled.
        if (str  &&  *str) {
            s_DoThrowTraceAbort.store(true, std::memory_order_relaxed);
        }
        s_DTTA_Initialized.store(true, std::memory_order_release);
    }
    if (s_DoThrowTraceAbort.load(std::memory_order_relaxed)) {
        ::abort();
    }
}

void g_ThrowOnNull(void)
{
    VORN_THROW(CCoreException, eNullPtr, "Attempt to access NULL CNullable value.");
}

// The text may sit in a buffer that a later strerror call overwrites, so copy it if it has to
// last.
const char* Vorn_strerror(int errnum)
{
    return ::strerror(errnum);
}

int VornErrnoCode(void)
{
    return errno;
}

const char* VornErrnoStr(int errnum)
{
    return ::strerror(errnum);
}

namespace impl {
// The writer runs before this returns, so ctx may point at the caller's locals.
string DiagFormatImpl(void (*writer)(std::ostream&, const void*), const void* ctx)
{
    std::ostringstream os;
    writer(os, ctx);
    return os.str();
}
}

/////////////////////////////////////////////////////////////////////////////
// CException

bool CException::sm_BkgrEnabled = false;

void CException::x_CheckAbortIfCritical(EDiagSev severity)
{
    // The severity is tested first, so the parameter is read only for exceptions that could abort.
    if (CompareDiagPostLevel(severity, eDiag_Critical) >= 0
        &&  s_GetAbortIfCritical()) {
        ::abort();
    }
}

CException::CException(void)
    : m_Severity(eDiag_Error), m_Line(-1), m_ErrCode(eInvalid),
      m_Predecessor(0), m_InReporter(false), m_MainText(true),
      m_StackTrace(0), m_Flags(0)
{
}

CException::CException(const CDiagCompileInfo& info,
                       const CException* prev_exception,
                       const string& message, EDiagSev severity, TFlags flags)
    : CException(info, prev_exception, eInvalid, message, severity, flags)
{
}

CException::CException(const CDiagCompileInfo& info,
                       const CException* prev_exception,
                       EErrCode err_code, const string& message,
                       EDiagSev severity, TFlags flags)
    : m_Severity(severity), m_Line(-1), m_ErrCode(err_code),
      m_Predecessor(0), m_InReporter(false), m_MainText(true),
      m_StackTrace(0), m_Flags(flags)
{
    // The abort check comes before anything else, so the process stops close to the throw. x_Init
    // then clones the previous exception, which the new one owns, so the caller's object may die
    // afterwards.
    x_CheckAbortIfCritical(severity);
    x_Init(info, message, prev_exception, severity);
    if (prev_exception) prev_exception->SetMainText(false);
}

CException::CException(const CDiagCompileInfo& info,
                       const CException* prev_exception,
                       const CExceptionArgs<EErrCode>& args,
                       const string& message)
    : m_Severity(args.GetSeverity()), m_Line(-1), m_ErrCode(args.GetErrCode()),
      m_Predecessor(0), m_InReporter(false), m_MainText(true),
      m_StackTrace(0), m_Flags(args.GetFlags())
{
    x_CheckAbortIfCritical(args.GetSeverity());
    x_Init(info, message, prev_exception, args.GetSeverity());
    // Must follow x_Init, which sets the module from the compile info; a module given in the
    // arguments replaces it.
    x_InitArgs(args);
    if (prev_exception) prev_exception->SetMainText(false);
}

CException::CException(const CException& other)
    : std::exception(other),
      m_Severity(eDiag_Error), m_Line(-1), m_ErrCode(eInvalid),
      m_Predecessor(0), m_InReporter(false), m_MainText(true),
      m_StackTrace(0), m_Flags(0)
{
    // x_Assign reads m_Predecessor and m_StackTrace, so they are set to null above first. While
    // this constructor runs, typeid(*this) is CException, so copying from a derived object leaves
    // the error code at eInvalid here.
    CException::x_Assign(other);
}

// Each exception owns its predecessor, so deleting the newest one frees the whole chain.
CException::~CException(void) noexcept
{
    delete m_Predecessor;
    delete m_StackTrace;
}

void CException::x_Init(const CDiagCompileInfo& info, const string& message,
                        const CException* prev_exception, EDiagSev severity)
{
    m_Severity = severity;
    m_File     = info.GetFile();
    m_Line     = info.GetLine();
    m_Module   = info.GetModule();
    m_Class    = info.GetClass();
    m_Function = info.GetFunction();
    m_Msg      = message;
    // An existing predecessor is never replaced. The clone is needed because the previous
    // exception is often a caught object that ends with its handler.
    if ( !m_Predecessor  &&  prev_exception ) {
        m_Predecessor = prev_exception->x_Clone();
    }
    // Comes last because it compares the m_Severity set above with the trace level.
    x_GetStackTrace();
}

void CException::x_GetStackTrace(void)
{
    // The first trace taken is kept, so calling this again after a severity change or from
    // AddBacklog cannot replace it with one from a later place.
    if (m_StackTrace) return;
    if (CompareDiagPostLevel(m_Severity, GetStackTraceLevel()) < 0) return;
    m_StackTrace = new CStackTrace(string());
}

void CException::x_InitArgs(const CExceptionArgs_Base& args)
{
    if ( !args.GetModule().empty() ) {
        m_Module = args.GetModule();
    }
}

void CException::x_Assign(const CException& src)
{
    m_InReporter = false;
    m_Severity = src.m_Severity;
    m_MainText = src.m_MainText;
    m_File = src.m_File;
    m_Line = src.m_Line;
    m_Msg  = src.m_Msg;
    x_AssignErrCode(src);
    m_Module   = src.m_Module;
    m_Class    = src.m_Class;
    m_Function = src.m_Function;
    if ( !m_Predecessor  &&  src.m_Predecessor ) {
        m_Predecessor = src.m_Predecessor->x_Clone();
    }
    if (src.m_StackTrace) {
        // The copy is made before the old trace is deleted, so if copying throws, the object still
        // holds a valid pointer.
        CStackTrace* trace = new CStackTrace(*src.m_StackTrace);
        delete m_StackTrace;
        m_StackTrace = trace;
    }
    m_Flags = src.m_Flags;
}

void CException::x_AssignErrCode(const CException& src)
{
    // Error codes are numbered per class, so a number taken from another type could name a
    // different error; it becomes eInvalid instead.
    m_ErrCode = typeid(*this) == typeid(src) ? src.m_ErrCode : (int) eInvalid;
}

void CException::x_InitErrCode(CException::EErrCode err_code)
{
    m_ErrCode = err_code;
    // With a predecessor present the failure is already under way, so the abort switch is
    // consulted only for the exception that starts a chain.
    if (m_ErrCode != eInvalid  &&  !m_Predecessor) {
        x_ReportToDebugger();
    }
}

void CException::x_ReportToDebugger(void) const
{
    DoThrowTraceAbort();
}

CException* CException::x_Clone(void) const
{
    return new CException(*this);
}

CException::EErrCode CException::GetErrCode(void) const
{
    // The stored number fits this enum only when the object is exactly a CException. For a derived
    // object this base version returns eInvalid.
    return typeid(*this) == typeid(CException)
        ? (EErrCode) x_GetErrCode() : eInvalid;
}

const char* CException::GetType(void) const
{
    return "CException";
}

const char* CException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eUnknown: return "eUnknown";
    default:       return "eInvalid";
    }
}

void CException::ReportExtra(std::ostream& /*out*/) const
{
}

void CException::Throw(void) const
{
    // The throw below makes a plain CException, so a derived object would lose its own type. The
    // check logs a warning about that, and the throw goes ahead either way.
    x_ThrowSanityCheck(typeid(CException), "CException");
    throw CException(*this);
}

void CException::x_ThrowSanityCheck(const std::type_info& expected_type,
                                    const char* human_name) const
{
    const std::type_info& actual_type = typeid(*this);
    if (actual_type != expected_type) {
        ERR_POST_XX(107, 14, Warning
                    << "CException::Throw(): throwing object of type "
                    << actual_type.name() << " as " << expected_type.name()
                    << " [" << human_name << ']');
    }
}

// Finds the nearest non-empty message: an exception without text whose predecessor says "disk
// full" returns "disk full". The reference belongs to the exception that holds the text, so it
// must not outlive the chain.
const string& CException::GetMsg(void) const
{
    for (const CException* ex = this;  ex;  ex = ex->m_Predecessor) {
        if ( !ex->m_Msg.empty() ) {
            return ex->m_Msg;
        }
    }
    static const string* s_Empty = new string;
    return *s_Empty;
}

const CStackTrace* CException::GetStackTrace(void) const
{
    if ( !m_StackTrace ) return 0;
    if (m_StackTrace->Empty()) return 0;
    // The level is checked again because it, or the severity, may have changed since the trace was
    // taken.
    if (CompareDiagPostLevel(m_Severity, GetStackTraceLevel()) < 0) return 0;
    return m_StackTrace;
}

CException& CException::SetSeverity(EDiagSev severity)
{
    x_CheckAbortIfCritical(severity);
    m_Severity = severity;
    // Raising the severity can take a trace now, and it then shows this call rather than the
    // constructor. Lowering it keeps the trace, but GetStackTrace may stop returning it.
    x_GetStackTrace();
    return *this;
}

// Puts a new message in front of the chain while the object keeps its identity. If it says "read
// failed" and gets "load failed", the object now says "load failed" and its predecessor is a clone
// saying "read failed", followed by the older chain.
void CException::AddBacklog(const CDiagCompileInfo& info,
                            const string& message, EDiagSev severity)
{
    // The chain moves under the copy instead of being copied with it: a
    // failure passing thousands of frames stays linear.
    const CException* prev = m_Predecessor;
    m_Predecessor = nullptr;
    CException* top;
    try {
        top = x_Clone();
    } catch (...) {
        // Without this a failed clone would lose the older chain, which at this point only prev
        // refers to.
        m_Predecessor = prev;
        throw;
    }
    top->m_Predecessor = prev;
    m_Predecessor = top;
    // The null previous exception is deliberate: the chain was linked just above, and x_Init only
    // has to replace the place, message and severity.
    x_Init(info, message, 0, severity);
    m_MainText = false;
}

// Appends at the old end of the chain: A with predecessor B, given C with predecessor D, becomes
// A, B, C, D. The clone brings along C's own predecessors, and the caller keeps the original.
void CException::AddPrevious(const CException* prev_exception)
{
    if ( !prev_exception ) return;
    CException* oldest = this;
    while (oldest->m_Predecessor) {
        oldest = const_cast<CException*>(oldest->m_Predecessor);
    }
    oldest->m_Predecessor = prev_exception->x_Clone();
    for (const CException* ex = prev_exception;  ex;  ex = ex->m_Predecessor) {
        ex->m_MainText = false;
    }
}

void CException::AddToMessage(const string& add_msg)
{
    if (add_msg.empty()) return;
    // GetMsg stops at the first non-empty text, so the inherited message is copied before adding.
    // With "disk full" below and " on write" added, the result is "disk full on write" instead of
    // the suffix alone.
    if (m_Msg.empty()  &&  m_Predecessor) {
        m_Msg = m_Predecessor->GetMsg();
    }
    m_Msg += add_msg;
}

void CException::ReportStd(std::ostream& out, TDiagPostFlags flags) const
{
    // The message and type text stay in locals because SDiagMessage gets raw pointers to them,
    // which must hold until Write is done. A line of -1, meaning not set, is passed as 0.
    string text = GetMsg();
    string err_type = string(GetType()) + "::" + GetErrCodeString();
    SDiagMessage diagmsg(GetSeverity(), text.c_str(), text.size(),
                         GetFile().c_str(), m_Line > 0 ? (size_t) m_Line : 0,
                         flags, 0, 0, 0, err_type.c_str(),
                         GetModule().c_str(), GetClass().c_str(),
                         GetFunction().c_str());
    diagmsg.Write(out, SDiagMessage::fWrite_NoEndOfLine | SDiagMessage::fWrite_NoPrefix);
}

string CException::ReportThis(TDiagPostFlags flags) const
{
    std::ostringstream os, osex;
    ReportStd(os, flags);
    ReportExtra(osex);
    // A position above zero means ReportExtra wrote something, so no empty parentheses appear when
    // it adds nothing.
    if (osex.tellp() > 0) {
        os << " (" << osex.str() << ')';
    }
    return os.str();
}

string CException::ReportAll(TDiagPostFlags flags) const
{
    std::list<const CException*> chain;
    for (const CException* ex = this;  ex;  ex = ex->m_Predecessor) {
        // Pushing to the front reverses the walk, which goes from newest to oldest, so the
        // original cause is printed first.
        chain.push_front(ex);
    }
    std::ostringstream os;
    os << "VORN C++ Exception:" << '\n';
    for (const CException* ex : chain) {
        os << "    " << ex->ReportThis(flags) << '\n';
    }
    // Reporting this exception can call ReportAll on it again, and m_InReporter stops that
    // recursion. It is cleared on the throwing path as well, or background reports for this object
    // would stay off.
    if (sm_BkgrEnabled  &&  !m_InReporter) {
        m_InReporter = true;
        try {
            CExceptionReporter::ReportDefault(
                CDiagCompileInfo(0, 0,
                                 "std::string vorn::CException::ReportAll"
                                 "(vorn::TDiagPostFlags) const"),
                "(background reporting)", *this, ePostFlag_Trace);
        }
        catch (...) {
            m_InReporter = false;
            throw;
        }
        m_InReporter = false;
    }
    return os.str();
}

const char* CException::what(void) const noexcept
{
    // The text is kept in a member so that the returned pointer stays valid after the call; the
    // next what() on the same object replaces it.
    m_What = ReportAll(ePostFlag_Trace);
    if (m_StackTrace  &&  !m_StackTrace->Empty()) {
        string old_prefix = m_StackTrace->GetPrefix();
        // The prefix is changed just for this output and then put back, since the trace object is
        // also handed out by GetStackTrace.
        m_StackTrace->SetPrefix("      ");
        std::ostringstream os;
        m_StackTrace->Write(os);
        m_What += "     Stack trace:\n" + os.str();
        m_StackTrace->SetPrefix(old_prefix);
    }
    return m_What.c_str();
}

bool CException::EnableBackgroundReporting(bool enable)
{
    bool prev = sm_BkgrEnabled;
    sm_BkgrEnabled = enable;
    return prev;
}

void CException::Report(const CDiagCompileInfo& info, const string& title,
                        CExceptionReporter* reporter,
                        TDiagPostFlags flags) const
{
    // A reporter passed in adds to the default report and does not replace it.
    if (reporter) {
        reporter->Report(info.GetFile(), info.GetLine(), title, *this, flags);
    }
    CExceptionReporter::ReportDefault(info, title, *this, flags);
}

/////////////////////////////////////////////////////////////////////////////
// Core family

const char* CCoreException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eCore:       return "eCore";
    case eNullPtr:    return "eNullPtr";
    case eDll:        return "eDll";
    case eDiagFilter: return "eDiagFilter";
    case eInvalidArg: return "eInvalidArg";
    default:          return CException::GetErrCodeString();
    }
}

const char* CInvalidParamException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eUndefined:        return "eUndefined";
    case eInvalidCharacter: return "eInvalidCharacter";
    default:                return CException::GetErrCodeString();
    }
}

// Only the what() text of the foreign exception is kept, so the wrapper does not depend on it
// afterwards.
CExceptionWrapper::CExceptionWrapper(const CDiagCompileInfo& info,
                                     const std::exception& e)
    : CException(info, 0, CException::eUnknown, e.what(), eDiag_Error, 0)
{
}

const char* CExceptionWrapper::GetType(void) const
{
    return "exception";
}

const char* CExceptionWrapper::GetErrCodeString(void) const
{
    return "";
}

/////////////////////////////////////////////////////////////////////////////
// Reporting

const CExceptionReporter* CExceptionReporter::sm_DefHandler = 0;
bool                      CExceptionReporter::sm_DefEnabled = true;

CExceptionReporter::~CExceptionReporter(void)
{
}

void CExceptionReporter::SetDefault(const CExceptionReporter* handler)
{
    // The bare pointer is stored, so the handler must stay alive until another one, or null, is
    // set.
    sm_DefHandler = handler;
}

const CExceptionReporter* CExceptionReporter::GetDefault(void)
{
    return sm_DefHandler;
}

bool CExceptionReporter::EnableDefault(bool enable)
{
    bool prev = sm_DefEnabled;
    sm_DefEnabled = enable;
    return prev;
}

void CExceptionReporter::ReportDefault(const CDiagCompileInfo& info,
                                       const string& title,
                                       const std::exception& ex,
                                       TDiagPostFlags flags)
{
    ReportDefaultEx(0, 0, info, title, ex, flags);
}

void CExceptionReporter::ReportDefaultEx(int err_code, int err_subcode,
                                         const CDiagCompileInfo& info,
                                         const string& title,
                                         const std::exception& ex,
                                         TDiagPostFlags flags)
{
    if ( !sm_DefEnabled ) return;
    const CException* cex = dynamic_cast<const CException*>(&ex);
    CExceptionWrapper* wrapper = 0;
    // Handlers take a CException, so other types get a temporary wrapper that carries the caller's
    // compile info and eDiag_Error severity. Both exits below delete it, including the one where a
    // handler throws.
    if ( !cex ) {
        wrapper = new CExceptionWrapper(info, ex);
        cex = wrapper;
    }
    try {
        if (sm_DefHandler) {
            // The handler's interface has no place for the error code and subcode; they reach the
            // output only through CVornDiag.
            sm_DefHandler->Report(info.GetFile(), info.GetLine(), title, *cex, flags);
        } else {
            CVornDiag(info, cex->GetSeverity(), flags)
                << ErrCode(err_code, err_subcode) << title << " " << *cex;
        }
    }
    catch (...) {
        delete wrapper;
        throw;
    }
    delete wrapper;
}

CExceptionReporterStream::~CExceptionReporterStream(void)
{
}

void CExceptionReporterStream::Report(const char* file, int line,
                                      const string& title,
                                      const CException& ex,
                                      TDiagPostFlags flags) const
{
    SDiagMessage diagmsg(ex.GetSeverity(), title.c_str(), title.size(),
                         file, line > 0 ? (size_t) line : 0, flags, 0, 0, 0, 0,
                         ex.GetModule().c_str(), ex.GetClass().c_str(),
                         ex.GetFunction().c_str());
    // The title goes out first as a diagnostic message of its own; the chain follows, oldest
    // exception first, as in ReportAll.
    diagmsg.Write(m_Out);
    std::list<const CException*> chain;
    for (const CException* e = &ex;  e;  e = e->GetPredecessor()) {
        chain.push_front(e);
    }
    m_Out << "VORN C++ Exception:" << std::endl;
    for (const CException* e : chain) {
        m_Out << "    " << e->ReportThis(flags) << std::endl;
    }
}

/////////////////////////////////////////////////////////////////////////////
// Debug prints

void DoDbgPrint(const CDiagCompileInfo& info, const char* message)
{
    // Endm completes the message before the abort check, because DoThrowTraceAbort may not return.
    CVornDiag(info, eDiag_Trace, ePostFlag_Default) << message << Endm;
    DoThrowTraceAbort();
}

void DoDbgPrint(const CDiagCompileInfo& info, const string& message)
{
    CVornDiag(info, eDiag_Trace, ePostFlag_Default) << message << Endm;
    DoThrowTraceAbort();
}

void DoDbgPrint(const CDiagCompileInfo& info, const char* msg1, const char* msg2)
{
    CVornDiag(info, eDiag_Trace, ePostFlag_Default)
        << msg1 << ": " << msg2 << Endm;
    DoThrowTraceAbort();
}

} // namespace vorn
