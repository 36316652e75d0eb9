#ifndef CORELIB___VORNDIAG__HPP
#define CORELIB___VORNDIAG__HPP

/// @file vorndiag.hpp
/// Diagnostic messages: severities, post flags, source locations, the
/// message builder CVornDiag and the posting macros.

#include <atomic>
#include <exception>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>

namespace vorn {

using std::string;

class CException;
class CStackTrace;
class CDiagBuffer;
class CDiagHandler;
class CVornApplication;
class CVornRegistry;
class SDiagMessage;
struct SDiagMessageData;

/// Receiver of the records ParseDiagStream reads.
class INextDiagMessage
{
public:
    virtual ~INextDiagMessage(void);
    virtual void operator()(SDiagMessage& msg) = 0;
};

/////////////////////////////////////////////////////////////////////////////
// Severities and flags

// Fixed underlying type: -1 marks "no severity" in places
enum EDiagSev : int {
    eDiag_Info = 0,
    eDiag_Warning,
    eDiag_Error,
    eDiag_Critical,
    eDiag_Fatal,
    eDiag_Trace,

    eDiagSevMin = eDiag_Info,
    eDiagSevMax = eDiag_Trace
};

enum EDiagPostFlag {
    ePostFlag_File                 = 0x1,
    ePostFlag_LongFileName         = 0x2,
    ePostFlag_Line                 = 0x4,
    ePostFlag_Prefix               = 0x8,
    ePostFlag_Severity             = 0x10,
    ePostFlag_ErrorId              = 0x20,
    ePostFlag_DateTime             = 0x80,
    ePostFlag_ErrCodeMessage       = 0x100,
    ePostFlag_ErrCodeExplanation   = 0x200,
    ePostFlag_ErrCodeUseSeverity   = 0x400,
    ePostFlag_Location             = 0x800,
    ePostFlag_Pid                  = 0x1000,
    ePostFlag_ThreadId             = 0x2000,
    ePostFlag_SerialNo             = 0x4000,
    ePostFlag_ThreadSerialNo       = 0x8000,
    ePostFlag_Iteration            = 0x10000,
    ePostFlag_Uid                  = 0x20000,
    ePostFlag_InlineErrCodeMessage = 0x80000,
    ePostFlag_MergeLines           = 0x200000,
    ePostFlag_OmitInfoSeverity     = 0x400000,
    ePostFlag_OmitSeparator        = 0x800000,
    ePostFlag_ApplicationLog       = 0x1000000,
    ePostFlag_IsNote               = 0x2000000,
    ePostFlag_IsConsole            = 0x8000000,
    ePostFlag_Default              = 0x10000000,
    ePostFlag_UseExactUserFlags    = 0x20000000,

    ePostFlag_All                  = 0x7FFFF,
    ePostFlag_Trace                = 0xF81F,
    ePostFlag_ImportantMask        = 0xE00000
};

typedef int TDiagPostFlags;

/// Initial global post flags.
const TDiagPostFlags kDefaultPostFlags = 0x738;

enum EDiagTrace {
    eDiagTrace_Default = 0,
    eDiagTrace_Disable = 1,
    eDiagTrace_Enable  = 2
};

enum EPostLevelChange {
    ePostLevelChange_Unknown  = 0,
    ePostLevelChange_Disabled = 1,
    ePostLevelChange_Enabled  = 2
};

/// Compare severities with Trace ranking below everything else.
int      CompareDiagPostLevel(EDiagSev sev1, EDiagSev sev2);
EDiagSev AdjustTallogPrintableSeverity(EDiagSev sev);
bool     IsVisibleDiagPostLevel(EDiagSev sev);

void           SetDiagPostFlag(EDiagPostFlag flag);
void           UnsetDiagPostFlag(EDiagPostFlag flag);
TDiagPostFlags SetDiagPostAllFlags(TDiagPostFlags flags);
void           SetDiagTraceFlag(EDiagPostFlag flag);
void           UnsetDiagTraceFlag(EDiagPostFlag flag);
TDiagPostFlags SetDiagTraceAllFlags(TDiagPostFlags flags);

EDiagSev SetDiagPostLevel(EDiagSev post_sev = eDiag_Error);
bool     SetDiagFixedPostLevel(EDiagSev post_sev);
bool     DisableDiagPostLevelChange(bool disable_change = true);
EDiagSev SetDiagDieLevel(EDiagSev die_sev = eDiag_Fatal);
EDiagSev GetDiagDieLevel(void);
bool     IgnoreDiagDieLevel(bool ignore);
void     SetDiagTrace(EDiagTrace how, EDiagTrace dflt = eDiagTrace_Default);

void SetDiagPostPrefix(const char* prefix);
void PushDiagPostPrefix(const char* prefix);
void PopDiagPostPrefix(void);

/// Which filter SetDiagFilter fills: the trace filter is asked for Trace
/// messages, the post filter for all others.
enum EDiagFilter {
    eDiagFilter_Trace = 0,
    eDiagFilter_Post  = 1,
    eDiagFilter_All   = 2
};

/// Replace the filter by the one the text describes; an empty text lets
/// everything through.  Throws CCoreException (eDiagFilter) on a bad
/// text, and the filter is then empty.
void   SetDiagFilter(EDiagFilter what, const char* filter_str);
/// The filter's matchers, one per line.
string GetDiagFilter(EDiagFilter what);
/// The text the filter was last set from (the post filter's for
/// eDiagFilter_All), so that a caller can put it back.
string GetDiagFilterText(EDiagFilter what);

/// Pushes a post prefix for its lifetime.
class CDiagAutoPrefix
{
public:
    explicit CDiagAutoPrefix(const string& prefix);
    explicit CDiagAutoPrefix(const char* prefix);
    ~CDiagAutoPrefix(void);
};

typedef void (*FAbortHandler)(void);
void SetAbortHandler(FAbortHandler func = 0);
/// End the process abnormally (see DIAG_SILENT_ABORT).
[[noreturn]] void Abort(void);

/////////////////////////////////////////////////////////////////////////////
// Source location

class CDiagCompileInfo
{
public:
    // The literal-pointer form only stores pointers: a location is built
    // for every message, suppressed or not, so the module test waits until
    // someone asks for the module.
    CDiagCompileInfo(void)
        : m_File(""), m_Module(""), m_CurrFunctName(0), m_Line(0),
          m_ModulePending(false), m_Parsed(false), m_ClassSet(false),
          m_Owned(0)
    {}
    CDiagCompileInfo(const char* file, int line,
                     const char* curr_funct = 0, const char* module = 0)
        : m_File(file ? file : ""), m_Module(file  &&  module ? module : ""),
          m_CurrFunctName(curr_funct), m_Line(line),
          m_ModulePending(file  &&  module), m_Parsed(false),
          m_ClassSet(false), m_Owned(0)
    {}
    CDiagCompileInfo(const string& file, int line,
                     const string& curr_funct, const string& module);
    CDiagCompileInfo(const CDiagCompileInfo& other)
        : m_File(other.m_File), m_Module(other.m_Module),
          m_CurrFunctName(other.m_CurrFunctName), m_Line(other.m_Line),
          m_ModulePending(other.m_ModulePending), m_Parsed(other.m_Parsed),
          m_ClassSet(other.m_ClassSet), m_Owned(0)
    {
        if (other.m_Owned) {
            x_CopyStrings(other);
        }
    }
    CDiagCompileInfo& operator=(const CDiagCompileInfo& other);
    ~CDiagCompileInfo(void)
    {
        if (m_Owned) {
            x_FreeOwned();
        }
    }

    const char* GetFile(void) const { return m_File; }
    const char* GetModule(void) const
    {
        if (m_ModulePending) {
            x_ResolveModule();
        }
        return m_Module;
    }
    int         GetLine(void) const { return m_Line; }
    const string& GetClass(void) const;
    const string& GetFunction(void) const;
    const char* GetCurrFunctName(void) const { return m_CurrFunctName; }

    void SetFile(const string& file);
    void SetModule(const string& module);
    void SetLine(int line) { m_Line = line; }
    void SetFunction(const string& func);
    void SetClass(const string& cls);

    /// Derive class and function names from the signature.
    void ParseCurrFunctName(void) const;

private:
    bool x_NeedModule(void) const;
    void x_ResolveModule(void) const;
    void x_CopyStrings(const CDiagCompileInfo& other);
    void x_FreeOwned(void);
    struct SOwned;
    SOwned& x_GetOwned(void) const;

    const char*     m_File;
    // While m_ModulePending, the module as given, not yet tested
    mutable const char* m_Module;
    const char*     m_CurrFunctName;
    int             m_Line;
    mutable bool    m_ModulePending;
    mutable bool    m_Parsed;
    mutable bool    m_ClassSet;
    // Class and function names, and copies of file, module and signature
    // when set from strings (the pointers above then point into them).
    // Made on first need: a literal location that never builds a record
    // allocates nothing.
    mutable SOwned* m_Owned;
};

/// The function text used when none is known.
const char* g_DiagUnknownFunction(void);

#define VORN_AS_STRING_IMPL(x) #x
#define VORN_AS_STRING(x)      VORN_AS_STRING_IMPL(x)

#if defined(__GNUC__)
#  define VORN_CURRENT_FUNCTION __PRETTY_FUNCTION__
#else
#  define VORN_CURRENT_FUNCTION __func__
#endif

/// Location of the current place; the module is VORN_MODULE stringised.
#define DIAG_COMPILE_INFO                                               \
    ::vorn::CDiagCompileInfo(__FILE__, __LINE__, VORN_CURRENT_FUNCTION, \
                             VORN_AS_STRING(VORN_MODULE))

/////////////////////////////////////////////////////////////////////////////
// Message builder

class ErrCode
{
public:
    ErrCode(int code, int subcode = 0) : m_Code(code), m_SubCode(subcode) {}
    int m_Code;
    int m_SubCode;
};

/// Message, explanation and severity (-1: none) of one error code.
struct SDiagErrCodeDescription
{
    SDiagErrCodeDescription(void) : m_Severity(-1) {}
    string m_Message;
    string m_Explanation;
    int    m_Severity;
};

inline bool operator<(const ErrCode& a, const ErrCode& b)
{
    return a.m_Code < b.m_Code
        ||  (a.m_Code == b.m_Code  &&  a.m_SubCode < b.m_SubCode);
}

/// The explanations of error codes, read from a message file.
class CDiagErrCodeInfo
{
public:
    /// False when the file cannot be opened.
    bool Read(const string& file_name);
    /// Adds (or replaces) the entries of a message file.
    bool Read(std::istream& is);
    void Clear(void) { m_Info.clear(); }
    void SetDescription(const ErrCode& err_code,
                        const SDiagErrCodeDescription& description)
    { m_Info[err_code] = description; }
    bool GetDescription(const ErrCode& err_code,
                        SDiagErrCodeDescription* description) const;
private:
    std::map<ErrCode, SDiagErrCodeDescription> m_Info;
};

/// Install the table used by the line writers (null removes it).
void SetDiagErrCodeInfo(CDiagErrCodeInfo* info, bool can_delete = true);
CDiagErrCodeInfo* GetDiagErrCodeInfo(bool take_ownership = false);
bool IsSetDiagErrCodeInfo(void);

class CVornDiag
{
public:
    // The thread's buffer is looked up when the first value is accepted:
    // a suppressed message never touches it.
    CVornDiag(EDiagSev sev = eDiag_Error, TDiagPostFlags flags = ePostFlag_Default)
        : m_Severity(sev), m_ErrCode(0), m_ErrSubCode(0), m_Buffer(0),
          m_PostFlags(ForceImportantFlags(flags)), m_SuppressedSev(-1)
    {}
    CVornDiag(const CDiagCompileInfo& info, EDiagSev sev = eDiag_Error,
              TDiagPostFlags flags = ePostFlag_Default)
        : m_Severity(sev), m_ErrCode(0), m_ErrSubCode(0), m_Buffer(0),
          m_PostFlags(ForceImportantFlags(flags)), m_CompileInfo(info),
          m_SuppressedSev(-1)
    {}
    ~CVornDiag(void);

    typedef const CVornDiag& (*FManip)(const CVornDiag&);

    /// For use on a temporary.
    const CVornDiag& GetRef(void) const { return *this; }

    template<class T> const CVornDiag& operator<<(const T& value) const;
    const CVornDiag& operator<<(FManip manip) const { return manip(*this); }
    const CVornDiag& operator<<(const ErrCode& err_code) const;
    const CVornDiag& operator<<(std::ostream& (*manip)(std::ostream&)) const;

    EDiagSev       GetSeverity(void) const { return m_Severity; }
    int            GetErrorCode(void) const { return m_ErrCode; }
    int            GetErrorSubCode(void) const { return m_ErrSubCode; }
    /// Flags with ePostFlag_Default resolved against the global flags.
    TDiagPostFlags GetPostFlags(void) const;
    const char* GetFile(void) const { return m_CompileInfo.GetFile(); }
    const char* GetModule(void) const { return m_CompileInfo.GetModule(); }
    size_t      GetLine(void) const { return (size_t)m_CompileInfo.GetLine(); }
    const string& GetClass(void) const { return m_CompileInfo.GetClass(); }
    const string& GetFunction(void) const { return m_CompileInfo.GetFunction(); }

    const CVornDiag& SetFile(const char* file) const;
    const CVornDiag& SetModule(const char* module) const;
    const CVornDiag& SetClass(const char* cls) const;
    const CVornDiag& SetFunction(const char* func) const;
    const CVornDiag& SetSeverity(EDiagSev sev) const { m_Severity = sev; return *this; }

    /// Posted stack trace: expanded and indented below the text.
    const CVornDiag& Put(const CStackTrace*, const CStackTrace& trace) const;

    /// Whether the filters let this message (reporting `ex`, if not
    /// null) through; Fatal messages always pass.
    bool CheckFilters(const CException* ex = 0) const;

    static bool StrToSeverityLevel(const char* str_sev, EDiagSev& sev);
    static TDiagPostFlags ForceImportantFlags(TDiagPostFlags flags);

    [[noreturn]] static void DiagFatal(const CDiagCompileInfo& info, const char* message);
    [[noreturn]] static void DiagAssert(const CDiagCompileInfo& info,
                                        const char* expression, const char* message);
    static void DiagAssertIfSuppressedSystemMessageBox(const CDiagCompileInfo& info,
                                                       const char* expression,
                                                       const char* message);
    static void DiagTrouble(const CDiagCompileInfo& info, const char* message = 0);
    [[noreturn]] static void DiagValidate(const CDiagCompileInfo& info,
                                          const char* expression, const char* message);

    // Not for direct use: the pieces behind operator<<.
    void x_Put(const CException& ex) const;
    static string x_ExceptionText(const CException& ex);
    void x_PutStd(const std::exception& ex) const;
    void x_PutStackTrace(const CStackTrace& trace) const;
    void x_PutNullPtr(void) const;
    void x_ResetCodes(void) const { m_ErrCode = 0; m_ErrSubCode = 0; }
    CDiagBuffer& x_GetBuffer(void) const;
    /// Whether the thread's buffer was looked up; until then this builder
    /// cannot be its current message.
    bool x_HasBuffer(void) const { return m_Buffer != 0; }
    /// True only when SetDiag would surely reject a value now; false
    /// leaves the decision to SetDiag.
    bool x_IsSuppressed(void) const;
    /// The level test and SetDiag: may a value be written now?
    bool x_Accept(void) const;
    /// Flush if current, forget it and reset the codes (the manipulators).
    void x_FlushCurrent(void) const;

private:
    CVornDiag(const CVornDiag&) = delete;
    CVornDiag& operator=(const CVornDiag&) = delete;

    mutable EDiagSev         m_Severity;
    mutable int              m_ErrCode;
    mutable int              m_ErrSubCode;
    mutable CDiagBuffer*     m_Buffer;
    mutable TDiagPostFlags   m_PostFlags;
    mutable CDiagCompileInfo m_CompileInfo;
    /// The severity this builder was found suppressed at (-1: none), so
    /// the settings are read once per message, not once per value.
    mutable int              m_SuppressedSev;

    friend class CDiagBuffer;
};

// Manipulators
inline const CVornDiag& Endm(const CVornDiag& diag);
const CVornDiag& EndmFatal(const CVornDiag& diag);
inline const CVornDiag& Info(const CVornDiag& diag);
inline const CVornDiag& Warning(const CVornDiag& diag);
inline const CVornDiag& Error(const CVornDiag& diag);
inline const CVornDiag& Critical(const CVornDiag& diag);
inline const CVornDiag& Fatal(const CVornDiag& diag);

/////////////////////////////////////////////////////////////////////////////
// Per-thread message buffer

class CDiagBuffer
{
public:
    CDiagBuffer(void);
    ~CDiagBuffer(void);

    /// May a value of this builder be written now?
    bool SetDiag(const CVornDiag& diag);
    void Flush(void);
    void EndMess(const CVornDiag& diag);
    /// Flush if current, forget it and reset the builder's codes.
    void x_FlushCurrent(const CVornDiag& diag);

    std::ostream& Stream(void) { return *m_Stream; }

    void UpdatePrefix(void);
    const string& GetPostPrefix(void) const { return m_PostPrefix; }

    static const char* sm_SeverityName[eDiagSevMax + 1];

    // Written under the diagnostics lock, read without it by the level
    // tests, hence atomics (relaxed where a stale value only delays the
    // effect of a setting by one message).
    typedef std::atomic<TDiagPostFlags> TAtomicFlags;
    static TAtomicFlags& s_GetPostFlags(void) { return sm_PostFlags; }
    static TAtomicFlags            sm_PostFlags;
    static TAtomicFlags            sm_TraceFlags;
    static std::atomic<EDiagSev>   sm_PostSeverity;
    static std::atomic<EDiagSev>   sm_DieSeverity;
    static std::atomic<bool>       sm_IgnoreToDie;
    /// Published with release after sm_TraceEnabled, so a reader that
    /// sees it settled (acquire) also sees the switch it was settled with.
    static std::atomic<EDiagTrace> sm_TraceDefault;
    static std::atomic<bool>       sm_TraceEnabled;
    static EPostLevelChange sm_PostSeverityChange;

    static bool GetTraceEnabled(void);
    static bool GetTraceEnabledFirstTime(void);
    static bool GetSeverityChangeEnabledFirstTime(void);

    /// Hand a finished record to the handler or the thread's collection.
    void PrintMessage(SDiagMessage& mess, const CVornDiag& diag);
    /// Level test, handler call under the lock and the early queue.
    static void DiagHandler(SDiagMessage& mess);

    /// Changed under the write lock; read under the read lock, except for
    /// the unlocked pre-check.
    static std::atomic<CDiagHandler*> sm_Handler;
    /// Collect guards alive in the process; while any is, the quick
    /// level test leaves the decision to the thread's guard.
    static std::atomic<int>           sm_CollectGuards;
    static bool                       sm_CanDeleteHandler;

private:
    static bool x_CallHandler(SDiagMessage& mess, TDiagPostFlags flags,
                              bool console_only);
public:

private:
    friend class CVornDiag;
    friend class CDiagRestorer;
    friend void SetDiagPostPrefix(const char*);
    friend void PushDiagPostPrefix(const char*);
    friend void PopDiagPostPrefix(void);

    CDiagBuffer(const CDiagBuffer&) = delete;
    CDiagBuffer& operator=(const CDiagBuffer&) = delete;

    const CVornDiag*     m_Diag;
    std::ostream*        m_Stream;
    std::ios::fmtflags   m_InitialStreamFlags;
    bool                 m_InUse;
    string               m_PostPrefix;
    std::list<string>    m_PrefixList;
};

/// The calling thread's message buffer.
CDiagBuffer& GetDiagBuffer(void);

/////////////////////////////////////////////////////////////////////////////
// Message record

class SDiagMessage
{
public:
    typedef std::pair<string, string> TExtraArg;
    typedef std::list<TExtraArg>      TExtraArgs;

    enum EEventType {
        eEvent_Start,
        eEvent_Stop,
        eEvent_Extra,
        eEvent_RequestStart,
        eEvent_RequestStop,
        eEvent_Perf
    };

    enum EFormatFlag {
        eFormat_Old,
        eFormat_New,
        eFormat_Auto
    };

    enum EDiagWriteFlags {
        fWrite_Default     = 0,
        fWrite_NoEndOfLine = 0x1,
        fWrite_NoPrefix    = 0x2
    };
    typedef int TDiagWriteFlags;

    SDiagMessage(EDiagSev severity, const char* buf, size_t len,
                 const char* file = 0, size_t line = 0,
                 TDiagPostFlags flags = ePostFlag_Default,
                 const char* prefix = 0, int err_code = 0, int err_subcode = 0,
                 const char* err_text = 0, const char* module = 0,
                 const char* nclass = 0, const char* function = 0);
    /// A record read back from a new-format line; `result` tells whether
    /// the line parsed (the record must not be used otherwise).
    explicit SDiagMessage(const string& message, bool* result = 0);
    SDiagMessage(const SDiagMessage& message);
    SDiagMessage& operator=(const SDiagMessage& message);
    ~SDiagMessage(void);

    mutable EDiagSev m_Severity;
    const char*      m_Text;
    size_t           m_TextLength;
    const char*      m_File;
    const char*      m_Module;
    const char*      m_Class;
    const char*      m_Function;
    size_t           m_Line;
    int              m_ErrCode;
    int              m_ErrSubCode;
    TDiagPostFlags   m_Flags;
    const char*      m_Prefix;
    const char*      m_ErrText;

    typedef unsigned long long TCount;
    TCount           m_Pid;
    TCount           m_Tid;
    TCount           m_ProcessPostNumber;
    TCount           m_ThreadPostNumber;
    TCount           m_RequestId;

    EEventType       m_Event;
    TExtraArgs       m_ExtraPairs;
    bool             m_ExtraIsTyped;
    /// Already copied to standard error by a tee's console copy.
    mutable bool     m_SkipTee;

    std::ostream& Write(std::ostream& os, TDiagWriteFlags flags = 0) const;
    void          Write(string& str, TDiagWriteFlags flags = 0) const;

    std::ostream& x_OldWrite(std::ostream& os, TDiagWriteFlags flags = 0) const;
    std::ostream& x_NewWrite(std::ostream& os, TDiagWriteFlags flags = 0) const;

    /// Time stamp as written in the new format, e.g.
    /// 2019-03-04T05:06:07.089012 (with "GMT" for a UTC stamp).
    string        GetTimeString(void) const;
    long long     GetUID(void) const;
    string        GetHost(void) const;
    string        GetClient(void) const;
    string        GetSession(void) const;
    string        GetAppName(void) const;
    int           GetAppState(void) const;

    static const char* GetEventName(EEventType event);
    static void s_EscapeNewlines(string& buf);
    static void s_UnescapeNewlines(string& buf);
    string FormatExtraMessage(void) const;

    /// Read a new-format line into this record.
    bool ParseMessage(const string& message);
    /// Read every message of a log; continuation lines join the text.
    static void ParseDiagStream(std::istream& in, INextDiagMessage& func);
    /// The name/value pairs from `pos` on.
    bool x_ParseExtraArgs(const string& str, size_t pos);

    void SetFormat(EFormatFlag fmt) { m_Format = fmt; }
    EFormatFlag GetFormat(void) const { return m_Format; }
    bool IsFormatOld(void) const;
    void SetAllowBadExtraNames(bool allow) { m_AllowBadNames = allow; }

    void x_InitData(void) const;
    void x_SaveContextData(void) const;

private:
    // Every field zero, no owned data, no context looked up
    enum EEmpty { eEmpty };
    explicit SDiagMessage(EEmpty);

    string x_GetModule(void) const;
    bool   x_ParseLine(const string& message);
    bool   x_ParseEvent(const string& message, size_t pos);

    mutable SDiagMessageData* m_Data;
    EFormatFlag               m_Format;
    bool                      m_AllowBadNames;
};

std::ostream& operator<<(std::ostream& os, const SDiagMessage& mess);

/////////////////////////////////////////////////////////////////////////////
// Handlers

enum EDiagFileType {
    eDiagFile_Error,
    eDiagFile_Log,
    eDiagFile_Trace,
    eDiagFile_Perf,
    eDiagFile_All
};

class CDiagHandler
{
public:
    virtual ~CDiagHandler(void);

    virtual void Post(const SDiagMessage& mess) = 0;
    /// Copy to standard error; skipped when the handler writes there
    /// itself and the message is visible anyway.
    virtual void PostToConsole(const SDiagMessage& mess);
    virtual bool AllowAsyncWrite(const SDiagMessage& mess) const;
    virtual string ComposeMessage(const SDiagMessage& mess,
                                  EDiagFileType* file_type) const;
    virtual void WriteMessage(const char* buf, size_t len,
                              EDiagFileType file_type);
    virtual string GetLogName(void);

    enum EReopenFlags {
        fReopen_Default  = 0,
        fReopen_Truncate = 0x1,
        fReopen_IfDue    = 0x2
    };
    typedef int TReopenFlags;
    virtual void Reopen(TReopenFlags flags);
};

/// Maker of handlers chosen by name at run time.
class CDiagFactory
{
public:
    virtual ~CDiagFactory(void) {}
    /// A new handler that the caller owns.
    virtual CDiagHandler* New(const string& arg) = 0;
};

class CStreamDiagHandler_Base : public CDiagHandler
{
public:
    CStreamDiagHandler_Base(void);
    virtual string GetLogName(void);
    virtual std::ostream* GetStream(void) { return 0; }
    void SetLogName(const string& log_name);

protected:
    enum { kLogNameSize = 2048 };
    char m_LogName[kLogNameSize];
};

class CStreamDiagHandler : public CStreamDiagHandler_Base
{
public:
    CStreamDiagHandler(std::ostream* os, bool quick_flush = true,
                       const string& stream_name = "");
    virtual void Post(const SDiagMessage& mess);
    virtual std::ostream* GetStream(void) { return m_Stream; }

protected:
    std::ostream* m_Stream;
private:
    bool          m_QuickFlush;
};

/// Writes every message to one log file.  While no file can be written
/// (it cannot be opened, the disk is nearly full, a write fails) messages
/// are kept, at most 1000, and written by the next successful reopen.
class CFileHandleDiagHandler : public CStreamDiagHandler_Base
{
public:
    explicit CFileHandleDiagHandler(const string& path);
    ~CFileHandleDiagHandler(void);

    virtual void Post(const SDiagMessage& mess);
    virtual bool AllowAsyncWrite(const SDiagMessage& mess) const;
    virtual string ComposeMessage(const SDiagMessage& mess,
                                  EDiagFileType* file_type) const;
    virtual void WriteMessage(const char* buf, size_t len,
                              EDiagFileType file_type);
    virtual void Reopen(TReopenFlags flags);

    /// A file is open for writing.
    bool IsOpen(void) const;
    /// The last reopen found too little free space.
    bool IsLowDiskSpace(void) const;
    /// Messages kept while no file is open.
    size_t GetSavedCount(void) const;

    struct SData;
private:
    CFileHandleDiagHandler(const CFileHandleDiagHandler&) = delete;
    CFileHandleDiagHandler& operator=(const CFileHandleDiagHandler&) = delete;
    bool x_IsDue(void) const;
    void x_ReopenIfDue(bool locked);
    void x_Save(const SDiagMessage& mess);
    SData* m_Data;
};

/// Routes messages by kind to up to four sub-handlers: error, log, trace
/// and performance files (or standard error, or nowhere).
class CFileDiagHandler : public CStreamDiagHandler_Base
{
public:
    CFileDiagHandler(void);
    ~CFileDiagHandler(void);

    virtual void Post(const SDiagMessage& mess);
    virtual bool AllowAsyncWrite(const SDiagMessage& mess) const;
    virtual string ComposeMessage(const SDiagMessage& mess,
                                  EDiagFileType* file_type) const;
    virtual void WriteMessage(const char* buf, size_t len,
                              EDiagFileType file_type);
    virtual void Reopen(TReopenFlags flags);

    /// "" or "/dev/null": nowhere; "-": standard error.  With
    /// eDiagFile_All the four names are derived from `path`.
    bool   SetLogFile(const string& path, EDiagFileType file_type,
                      bool flush_each = true);
    string GetLogFile(EDiagFileType file_type) const;
    std::ostream* GetLogStream(EDiagFileType file_type);
    void   SetSubHandler(CStreamDiagHandler_Base* handler,
                         EDiagFileType file_type, bool own);
    void   SetOwnership(CStreamDiagHandler_Base* handler, bool own);

    /// The kind of file a message belongs to.
    EDiagFileType x_GetDiagFileType(const SDiagMessage& mess) const;

private:
    CFileDiagHandler(const CFileDiagHandler&) = delete;
    CFileDiagHandler& operator=(const CFileDiagHandler&) = delete;

    CStreamDiagHandler_Base* x_GetHandler(EDiagFileType file_type) const;
    void x_ResetHandler(int slot);
    void x_SetHandler(int slot, CStreamDiagHandler_Base* handler, bool own);
    bool x_IsDue(void) const;

    CStreamDiagHandler_Base* m_Handlers[4];
    bool                     m_Owned[4];
    struct SWatch;
    SWatch*                  m_Watch;
};

class CAsyncDiagThread;

/// Puts itself in front of the current handler and hands messages to a
/// writer thread through a bounded queue; a full queue makes the poster
/// wait, it never drops a message.
class CAsyncDiagHandler : public CDiagHandler
{
public:
    CAsyncDiagHandler(void);
    ~CAsyncDiagHandler(void);

    void SetCustomThreadSuffix(const string& suffix) { m_ThreadSuffix = suffix; }
    /// Start the writer and become the current handler; the previous one
    /// is written to by the writer.  CThreadException when it cannot start.
    void InstallToDiag(void);
    /// The previous handler current again; everything queued is written.
    void RemoveFromDiag(void);

    virtual void Post(const SDiagMessage& mess);
    virtual string GetLogName(void);
    virtual void Reopen(TReopenFlags flags);

private:
    CAsyncDiagHandler(const CAsyncDiagHandler&) = delete;
    CAsyncDiagHandler& operator=(const CAsyncDiagHandler&) = delete;

    CAsyncDiagThread* m_AsyncThread;   // one reference held while installed
    string            m_ThreadSuffix;
};

/// Send the messages of a kind (or all) to a log file: "" or
/// "/dev/null" nowhere, "-" standard error.  False when the file's
/// directory does not exist or the file cannot be opened.
bool   SetLogFile(const string& path, EDiagFileType file_type = eDiagFile_All,
                  bool flush_each = true);
/// The current handler's log name.
string GetLogFile(void);
/// The file of one kind when a file handler is current; else empty.
string GetLogFile(EDiagFileType file_type);
/// The file named in the configuration (honouring [Log] NoCreate).
bool   OpenLogFileFromConfig(const string& path);

/// The standard log directory of a server installation: "/log/" and the
/// port of the executable's web directory (from /etc/toolkitrc) or of
/// SERVER_PORT; empty when neither is known.
string GetDefaultLogLocation(CVornApplication& app);

/// Whether SetLogFile with eDiagFile_All opens four files (on) or one
/// file and a performance file (off, the default).
void SetSplitLogFile(bool value = true);
bool GetSplitLogFile(void);

typedef void (*FDiagCleanup)(void* data);
typedef void (*FDiagHandler)(const SDiagMessage& mess);

class CCompatStreamDiagHandler : public CStreamDiagHandler
{
public:
    CCompatStreamDiagHandler(std::ostream* os, bool quick_flush = true,
                             FDiagCleanup cleanup = 0, void* cleanup_data = 0,
                             const string& stream_name = "");
    ~CCompatStreamDiagHandler(void);
private:
    FDiagCleanup m_Cleanup;
    void*        m_CleanupData;
};

class CCompatDiagHandler : public CDiagHandler
{
public:
    CCompatDiagHandler(FDiagHandler func, void* data, FDiagCleanup cleanup);
    ~CCompatDiagHandler(void);
    virtual void Post(const SDiagMessage& mess);
private:
    FDiagHandler m_Func;
    void*        m_Data;
    FDiagCleanup m_Cleanup;
};

/// Posts to a wrapped handler and copies messages to standard error.
class CTeeDiagHandler : public CDiagHandler
{
public:
    CTeeDiagHandler(CDiagHandler* orig, bool own_orig);
    ~CTeeDiagHandler(void);
    virtual void Post(const SDiagMessage& mess);
    virtual void PostToConsole(const SDiagMessage& mess);
    virtual string GetLogName(void);
    virtual void Reopen(TReopenFlags flags);

    CDiagHandler* GetOriginalHandler(void) const { return m_OrigHandler; }

private:
    EDiagSev      m_MinSev;
    CDiagHandler* m_OrigHandler;
    bool          m_OwnOrigHandler;
};

/// Install a handler; `can_delete` gives its ownership to the diagnostics.
void SetDiagHandler(CDiagHandler* handler, bool can_delete = true);
void SetDiagHandler(FDiagHandler func, void* data, FDiagCleanup cleanup);
CDiagHandler* GetDiagHandler(bool take_over = false,
                             bool* was_owned = 0);
bool IsSetDiagHandler(void);
void SetDiagStream(std::ostream* os, bool flush_each = true,
                   FDiagCleanup cleanup = 0, void* cleanup_data = 0,
                   const string& stream_name = "");
bool IsDiagStream(const std::ostream* os);
/// The stream of the current handler (of its error file for a file
/// handler); null when there is none.
std::ostream* GetDiagStream(void);
/// Let the current handler reopen its files when that is due.
void DiagHandler_Reopen(void);
/// Not available: posts an error and changes nothing.
void SetDoubleDiagHandler(void);
/// The diagnostics' set-up at program start; later calls do nothing.
void InitDiagHandler(void);

/////////////////////////////////////////////////////////////////////////////
// Context

/// Scoped lock of the diagnostic state; re-entrant in every mode.
class CDiagLock
{
public:
    enum ELockType {
        eDiagLock_Read,
        eDiagLock_Write,
        eDiagLock_Post
    };
    explicit CDiagLock(ELockType locktype);
    ~CDiagLock(void);
private:
    CDiagLock(const CDiagLock&) = delete;
    CDiagLock& operator=(const CDiagLock&) = delete;
    bool      m_UsedRWLock;
    ELockType m_LockType;
};

void g_Diag_Use_RWLock(bool use_rw_lock = true);

enum EDiagAppState {
    eAppState_Unset,
    eAppState_ProcessBegin,
    eAppState_ProcessRunning,
    eAppState_ProcessEnd,
    eAppState_RequestBegin,
    eAppState_RequestRunning,
    eAppState_RequestEnd
};

const char*   s_AppStateToStr(EDiagAppState state);
EDiagAppState s_StrToAppState(const string& state);

enum EPostNumberIncrement {
    ePostNumber_Read,
    ePostNumber_Advance
};

/// A log rate limit: a count of messages, or "off" (no limit).
class CLogRateLimit
{
public:
    typedef unsigned int TValue;
    static const TValue kMax = 0xFFFFFFFFu;   ///< "off"

    CLogRateLimit(TValue limit = kMax) : m_Value(limit) {}
    operator TValue(void) const { return m_Value; }
    void Set(TValue limit) { m_Value = limit; }

private:
    TValue m_Value;
};

/// One line: "off" in any case, or an unsigned decimal count (a bad
/// number throws CStringException).
std::istream& operator>>(std::istream& in, CLogRateLimit& lim);

/// Builder of one application-log record of name and value pairs.  Its
/// copies share the pairs; the last copy to go writes what is unwritten.
class CDiagContext_Extra
{
public:
    typedef SDiagMessage::TExtraArg  TExtraArg;
    typedef SDiagMessage::TExtraArgs TExtraArgs;

    explicit CDiagContext_Extra(SDiagMessage::EEventType event_type);
    /// A performance record; the pairs move into the builder.
    CDiagContext_Extra(int status, double timespan, TExtraArgs& args);
    CDiagContext_Extra(const CDiagContext_Extra& other);
    CDiagContext_Extra& operator=(const CDiagContext_Extra& other);
    ~CDiagContext_Extra(void);

    CDiagContext_Extra& Print(const string& name, const string& value);
    CDiagContext_Extra& Print(const string& name, const char* value);
    CDiagContext_Extra& Print(const string& name, int value);
    CDiagContext_Extra& Print(const string& name, unsigned int value);
    CDiagContext_Extra& Print(const string& name, long value);
    CDiagContext_Extra& Print(const string& name, unsigned long value);
    CDiagContext_Extra& Print(const string& name, long long value);
    CDiagContext_Extra& Print(const string& name, unsigned long long value);
    CDiagContext_Extra& Print(const string& name, char value);
    CDiagContext_Extra& Print(const string& name, signed char value);
    CDiagContext_Extra& Print(const string& name, unsigned char value);
    CDiagContext_Extra& Print(const string& name, double value);
    CDiagContext_Extra& Print(const string& name, bool value);
    /// The pairs move to the end of the record's.
    CDiagContext_Extra& Print(TExtraArgs& args);

    CDiagContext_Extra& SetType(const string& type);
    CDiagContext_Extra& AllowBadSymbolsInArgNames(void);
    CDiagContext_Extra& PrintVornRoleAndLocation(void);

    /// Write the record now (nothing while the old line format is on).
    void Flush(void);

private:
    bool x_CanPrint(void);
    void x_Release(void);

    SDiagMessage::EEventType m_EventType;
    TExtraArgs*              m_Args;
    int*                     m_Counter;
    bool                     m_Typed;
    int                      m_PerfStatus;
    double                   m_PerfTime;
    bool                     m_Flushed;
    bool                     m_AllowBadNames;
};

/// A performance record of the request; written when flushed or released.
CDiagContext_Extra g_PostPerf(int status, double timespan,
                              SDiagMessage::TExtraArgs& args);

/// Where diagnostics go from start-up on.
enum EAppDiagStream {
    eAppDiag_Stdout      = 0,
    eAppDiag_Stderr      = 1,
    eAppDiag_StdLog      = 2,   ///< standard log, else the current directory
    eAppDiag_Memory      = 3,   ///< kept in the early-message queue only
    eAppDiag_None        = 4,
    eAppDiag_User        = 5,   ///< keep the handler the program installed
    eAppDiag_AppSpecific = 6,
    eAppDiag_Default     = 7,   ///< standard log, else standard error
    eAppDiag_Syslog      = 8
};

/// What the set-up does with the messages posted before it.
enum EDiagCollectMessages {
    eCollect_Init          = 0,   ///< start keeping them (at most 100)
    eCollect_InitUnlimited = 1,
    eCollect_Keep          = 2,   ///< hand them to a new destination, keep on
    eCollect_Flush         = 3,   ///< hand them over, then stop keeping
    eCollect_Discard       = 4
};

class CDiagContextThreadData;
class CRequestContext;
struct SDiagContextImpl;

/// The process-wide diagnostic context: who is logging.
class CDiagContext
{
public:
    CDiagContext(void);
    ~CDiagContext(void);

    typedef long long             TUID;
    typedef unsigned long long    TPID;
    typedef unsigned long long    TCount;

    static TPID GetPID(void);

    /// The calling thread's request context.
    static CRequestContext& GetRequestContext(void);
    static void SetRequestContext(CRequestContext* ctx);
    static bool UpdatePID(void);

    TUID   GetUID(void) const;
    TUID   UpdateUID(TUID uid = 0) const;
    string GetStringUID(TUID uid = 0) const;
    void   GetStringUID(TUID uid, char* buf) const;

    string GetUsername(void) const;
    void   SetUsername(const string& username);
    string GetHost(void) const;
    string GetEncodedHost(void) const;
    string GetHostname(void) const;
    string GetEncodedHostname(void) const;
    void   SetHostname(const string& hostname);
    void   SetHostIP(const string& ip);
    string GetAppName(void) const;
    string GetEncodedAppName(void) const;
    void   SetAppName(const string& app_name);
    static const string& GetHostRole(void);
    static const string& GetHostLocation(void);

    enum EPropertyMode {
        ePropertyMode_Auto,
        ePropertyMode_Global,
        ePropertyMode_Thread
    };

    EDiagAppState GetAppState(void) const;
    void          SetAppState(EDiagAppState state);
    void          SetAppState(EDiagAppState state, EPropertyMode mode);
    EDiagAppState GetGlobalAppState(void) const;
    void          SetGlobalAppState(EDiagAppState state);
    bool          x_DiagAtApplicationLevel(void) const;

    string GetSessionID(void) const;
    string GetEncodedSessionID(void) const;
    string GetDefaultSessionID(void) const;
    void   SetDefaultSessionID(const string& session_id);

    enum EDefaultHitIDFlags {
        eDefaultHitId_Lookup,
        eDefaultHitId_Generate
    };

    /// A new 32-digit hit id.
    string GetNextHitID(void) const;
    /// The process's default hit id, generated when no source gives one.
    string GetDefaultHitID(void) const;
    void   SetDefaultHitID(const string& hit_id);
    /// The default hit id as text; the request contexts that take it
    /// over share one sub-hit counter.
    string x_GetDefaultHitID(EDefaultHitIDFlags flag) const;
    bool   x_IsSetDefaultHitID(void) const;
    string x_GetNextHitID(bool is_default) const;

    enum EForkFlags {
        fFork_LogStart     = 1 << 0,
        fFork_RestartTimer = 1 << 1
    };
    typedef int TForkFlags;
    static void UpdateOnFork(TForkFlags flags);

    void   SetProperty(const string& name, const string& value,
                       EPropertyMode mode = ePropertyMode_Auto);
    string GetProperty(const string& name,
                       EPropertyMode mode = ePropertyMode_Auto) const;
    void   DeleteProperty(const string& name,
                          EPropertyMode mode = ePropertyMode_Auto);

    static const char* kProperty_UserName;
    static const char* kProperty_HostName;
    static const char* kProperty_HostIP;
    static const char* kProperty_AppName;
    static const char* kProperty_ExitSig;
    static const char* kProperty_ExitCode;
    static const char* kProperty_AppState;
    static const char* kProperty_ClientIP;
    static const char* kProperty_SessionID;
    static const char* kProperty_ReqStatus;
    static const char* kProperty_ReqTime;
    static const char* kProperty_BytesRd;
    static const char* kProperty_BytesWr;

    int  GetExitCode(void) const;
    bool IsSetExitCode(void) const;
    int  GetExitSignal(void) const;

    static TCount GetProcessPostNumber(EPostNumberIncrement inc);

    static void UseSystemThreadId(bool value = true);
    static bool IsUsingSystemThreadId(void);
    static void SetAutoWrite(bool value);
    static bool GetAutoWrite(void);
    static void SetOldPostFormat(bool value);
    static bool IsSetOldPostFormat(void);
    static void SetLogTruncate(bool value);
    static bool GetLogTruncate(void);
    static void   SetDefaultClientIP(const string& client_ip);
    static string GetDefaultClientIP(void);

    /// Whether output of the application log is capped at Warning.
    static std::atomic<bool> sm_TallogSeverityLocked;

    static void x_FinalizeSetupDiag(void);
    static bool x_IsSetupDiagFinalized(void);

    /// Choose the destination of the diagnostics: a log file named on the
    /// command line or in section LOG of `config`, the standard log under
    /// "/log/", or `ds`; never fails, standard error is the last resort.
    static void SetupDiag(EAppDiagStream ds = eAppDiag_Default,
                          CVornRegistry* config = 0,
                          EDiagCollectMessages collect_mode = eCollect_Discard,
                          const char* command_line_log = 0);
    /// The standard log, until the application's set-up has finished.
    static void SetUseRootLog(void);
    /// The current log is a standard log under "/log/".
    static bool IsUsingRootLog(void);

    /// Rate limit of the record's kind; `show_warning` is set on the first
    /// refusal after an approved message.
    bool ApproveMessage(SDiagMessage& msg, bool* show_warning);

    /// The three kinds of log output that have their own rate limit.
    enum ELogRate_Type {
        eLogRate_Tallog = 0,   ///< application-log records
        eLogRate_Error  = 1,   ///< Warning and above
        eLogRate_Trace  = 2    ///< Info and Trace
    };
    unsigned int GetLogRate_Limit(ELogRate_Type type) const;
    void         SetLogRate_Limit(ELogRate_Type type, unsigned int limit);
    unsigned int GetLogRate_Period(ELogRate_Type type) const;
    void         SetLogRate_Period(ELogRate_Type type, unsigned int period);
    /// Controls anew from the current limits and periods; nothing suspended.
    void         ResetLogRates(void);
    /// The kind a message counts as.
    static ELogRate_Type x_GetLogRateType(const SDiagMessage& msg);

    /// Start keeping posted messages (at most `max_size`); an existing
    /// queue keeps what it holds.
    void InitMessages(size_t max_size = 100);
    /// Hand the kept messages to `handler`; they stay kept.
    void FlushMessages(CDiagHandler& handler);
    /// Stop keeping messages and drop those kept.
    void DiscardMessages(void);
    /// Application-log records; none while the old line format is on.
    void PrintStart(const string& message);
    void PrintStop(void);
    void PrintExtra(const string& message);
    /// Request records; the application state goes through the request's
    /// states and back to running.
    void PrintRequestStart(const string& message);
    CDiagContext_Extra PrintRequestStart(void)
    {
        return CDiagContext_Extra(SDiagMessage::eEvent_RequestStart);
    }
    void PrintRequestStop(void);
    /// The bookkeeping of a request start.
    void x_StartRequest(void);
    /// Every property as an extra record.
    void PrintProperties(void);
    /// A builder of an extra record.
    CDiagContext_Extra Extra(void) const
    {
        return CDiagContext_Extra(SDiagMessage::eEvent_Extra);
    }
    void x_PrintMessage(SDiagMessage::EEventType event, const string& message);
    /// Seconds since the context was made, as the stop record shows them.
    string x_GetRunTime(void) const;
    /// The process-wide properties; the caller holds the diagnostic lock.
    std::map<string, string> x_GetGlobalProperties(void) const;

    /// Keep a copy in the early-message queue while that queue is active.
    void PushMessage(const SDiagMessage& message);

    /// Write the standard prefix of a new-format line.
    void WriteStdPrefix(std::ostream& ostr, const SDiagMessage& msg) const;

private:
    CDiagContext(const CDiagContext&) = delete;
    CDiagContext& operator=(const CDiagContext&) = delete;

    TUID x_CreateUID(void) const;
    void x_LogHitID(void) const;
    void x_LogHitID_WithLock(void) const;

    SDiagContextImpl* m_Impl;
    static std::atomic<TPID> sm_PID;
};

CDiagContext& GetDiagContext(void);
bool IsGlobalProperty(const string& name);

/// Id of the calling thread's current request; 0 when none is set.
unsigned long long GetDiagRequestId(void);
void SetDiagRequestId(unsigned long long id);

/// Runs a piece of code with a stricter post level while keeping what it
/// suppressed: messages below the print severity but at or above the
/// collect severity are held, then posted or dropped on release.
class CDiagCollectGuard
{
public:
    enum EAction {
        eAction_Print   = 0,
        eAction_Discard = 1
    };
    /// Print Critical, collect Fatal (both as adjusted), discard.
    CDiagCollectGuard(void);
    explicit CDiagCollectGuard(EDiagSev collect_sev);
    CDiagCollectGuard(EDiagSev print_sev, EDiagSev collect_sev,
                      EAction action = eAction_Discard);
    ~CDiagCollectGuard(void);

    EDiagSev GetPrintSeverity(void) const { return m_PrintSev; }
    EDiagSev GetCollectSeverity(void) const { return m_CollectSev; }
    EAction  GetAction(void) const { return m_Action; }
    /// Only a higher severity is taken.
    void SetPrintSeverity(EDiagSev sev);
    void SetCollectSeverity(EDiagSev sev);
    void SetAction(EAction action) { m_Action = action; }

    void Release(void);
    void Release(EAction action);

private:
    CDiagCollectGuard(const CDiagCollectGuard&) = delete;
    CDiagCollectGuard& operator=(const CDiagCollectGuard&) = delete;
    void x_Init(EDiagSev print_sev, EDiagSev collect_sev, EAction action);

    EDiagSev m_PrintSev;
    EDiagSev m_CollectSev;
    EAction  m_Action;
    bool     m_Active;
};

/// Per-thread companion of the diagnostic context.
class CDiagContextThreadData
{
public:
    CDiagContextThreadData(void);
    ~CDiagContextThreadData(void);

    static CDiagContextThreadData& GetThreadData(void);
    static bool IsInitialized(void);
    /// Frees a thread's data when the thread ends; for the main thread, at
    /// exit, its properties are kept and the stop record written first.
    static void sx_ThreadDataTlsCleanup(CDiagContextThreadData* data, bool is_main);

    typedef std::map<string, string> TProperties;
    enum EGetProperties {
        eThreadProps_IfExists,
        eThreadProps_Create
    };
    TProperties* GetProperties(EGetProperties flag);

    typedef unsigned long long TTID;
    typedef unsigned long long TCount;

    TTID   GetTID(void) const { return m_TID; }
    TCount GetThreadPostNumber(EPostNumberIncrement inc);

    CDiagBuffer& GetDiagBuffer(void) { return *m_DiagBuffer; }

    /// The request context bound to the thread; the thread's own one
    /// until another is bound.
    CRequestContext& GetRequestContext(void);
    /// Bind `ctx`; null binds the thread's own context again.
    void SetRequestContext(CRequestContext* ctx);

    /// Application state of the thread's request; Unset follows the
    /// process state.
    EDiagAppState GetRequestAppState(void) const;
    void SetRequestAppState(EDiagAppState state);
    /// The current request's id; 0 when none is set.
    TCount GetRequestId(void) const;
    void   SetRequestId(TCount id);
    /// Draw the next request id of the process and make it current.
    TCount IncRequestId(void);

    void AddCollectGuard(CDiagCollectGuard* guard);
    /// The active (newest) guard; null when none.
    CDiagCollectGuard* GetCollectGuard(void) const;
    void RemoveCollectGuard(CDiagCollectGuard* guard);
    void CollectDiagMessage(const SDiagMessage& mess);

private:
    CDiagContextThreadData(const CDiagContextThreadData&) = delete;
    CDiagContextThreadData& operator=(const CDiagContextThreadData&) = delete;

    TProperties*  m_Properties;
    CDiagBuffer*  m_DiagBuffer;
    TTID          m_TID;
    TCount        m_ThreadPostNumber;
    // Each holds one reference; made on first need
    CRequestContext* m_RequestCtx;
    CRequestContext* m_DefaultRequestCtx;
    std::list<CDiagCollectGuard*> m_CollectGuards;      // newest first
    std::list<SDiagMessage>*      m_CollectedMessages;  // oldest first
    size_t                        m_CollectedCount;
};

/////////////////////////////////////////////////////////////////////////////
// Scoped save and restore of all settings

class CDiagRestorer
{
public:
    CDiagRestorer(void);
    ~CDiagRestorer(void);
private:
    CDiagRestorer(const CDiagRestorer&) = delete;
    CDiagRestorer& operator=(const CDiagRestorer&) = delete;

    string            m_PostPrefix;
    std::list<string> m_PrefixList;
    TDiagPostFlags    m_PostFlags;
    EDiagSev          m_PostSeverity;
    EPostLevelChange  m_PostSeverityChange;
    bool              m_IgnoreToDie;
    EDiagSev          m_DieSeverity;
    EDiagTrace        m_TraceDefault;
    bool              m_TraceEnabled;
    CDiagHandler*     m_Handler;
    bool              m_CanDeleteHandler;
    bool              m_ApplogSeverityLocked;
    CDiagErrCodeInfo* m_ErrCodeInfo;
    bool              m_CanDeleteErrCodeInfo;
};

class IRegistry;

/// Log settings of section LOG: from `registry` when one is given, else
/// from VORN_CONFIG__LOG__<name>.
string s_GetLogConfigString(const char* name, const string& default_value,
                            const IRegistry* registry = 0);
bool   s_GetLogConfigBool(const char* name, bool default_value,
                          const IRegistry* registry = 0);

/////////////////////////////////////////////////////////////////////////////
// Inline parts of the builder: the suppressed path stays out of the library

inline TDiagPostFlags CVornDiag::ForceImportantFlags(TDiagPostFlags flags)
{
    TDiagPostFlags global = CDiagBuffer::sm_PostFlags.load(std::memory_order_relaxed);
    TDiagPostFlags f = (flags & ePostFlag_Default) ? (flags | global) : flags;
    if (f & ePostFlag_UseExactUserFlags) {
        return flags;
    }
    return (flags & ~ePostFlag_ImportantMask) | (global & ePostFlag_ImportantMask);
}

inline CDiagBuffer& CVornDiag::x_GetBuffer(void) const
{
    if ( !m_Buffer ) {
        m_Buffer = &GetDiagBuffer();
    }
    return *m_Buffer;
}

// Mirrors the level test of SetDiag with the global threshold, reading
// the settings (atomics) without a lock as SetDiag does.  Anything unusual
// (a console message, the trace switch not yet read from the environment,
// the application-log cap, a Trace post level) goes to SetDiag.  A builder
// found suppressed stays so while its severity is unchanged.  A thread's
// collect guard changes the threshold: once guards exist, an active guard
// must make this return false, ahead of that remembered answer.
inline bool CVornDiag::x_IsSuppressed(void) const
{
    EDiagSev sev = m_Severity;
    if (sev == m_SuppressedSev) {
        return true;
    }
    const auto relaxed = std::memory_order_relaxed;
    TDiagPostFlags flags = m_PostFlags;
    if (flags & ePostFlag_Default) {
        flags |= CDiagBuffer::sm_PostFlags.load(relaxed);
    }
    if ((flags & ePostFlag_IsConsole)
        ||  CDiagBuffer::sm_TraceDefault.load(std::memory_order_acquire)
            == eDiagTrace_Default
        ||  CDiagBuffer::sm_CollectGuards.load(relaxed) != 0) {
        return false;
    }
    bool suppressed;
    if (sev == eDiag_Trace) {
        suppressed = !CDiagBuffer::sm_TraceEnabled.load(relaxed);
    } else {
        EDiagSev threshold = CDiagBuffer::sm_PostSeverity.load(relaxed);
        if (threshold == eDiag_Trace
            ||  CDiagContext::sm_TallogSeverityLocked.load(relaxed)) {
            return false;
        }
        suppressed = sev < threshold
            &&  (sev < CDiagBuffer::sm_DieSeverity.load(relaxed)
                 ||  CDiagBuffer::sm_IgnoreToDie.load(relaxed));
    }
    if (suppressed) {
        m_SuppressedSev = sev;
    }
    return suppressed;
}

inline bool CVornDiag::x_Accept(void) const
{
    return !x_IsSuppressed()  &&  x_GetBuffer().SetDiag(*this);
}

inline void CVornDiag::x_FlushCurrent(void) const
{
    if (m_Buffer) {
        m_Buffer->x_FlushCurrent(*this);
    }
}

inline CVornDiag::~CVornDiag(void)
{
    x_FlushCurrent();
}

template<class T>
inline const CVornDiag& CVornDiag::operator<<(const T& value) const
{
    typedef typename std::remove_cv<T>::type TVal;
    if constexpr (std::is_base_of<std::exception, TVal>::value) {
        x_PutStd(value);
    } else if constexpr (std::is_same<TVal, CStackTrace>::value) {
        x_PutStackTrace(value);
    } else if constexpr (std::is_same<TVal, const char*>::value
                         ||  std::is_same<TVal, char*>::value) {
        if ( !value ) {
            x_PutNullPtr();
        } else if ( x_Accept() ) {
            m_Buffer->Stream() << value;
        }
    } else {
        if ( x_Accept() ) {
            m_Buffer->Stream() << value;
        }
    }
    return *this;
}

inline const CVornDiag& CVornDiag::operator<<(const ErrCode& err_code) const
{
    x_FlushCurrent();
    m_ErrCode = err_code.m_Code;
    m_ErrSubCode = err_code.m_SubCode;
    return *this;
}

// A message of an error code alone is still posted, so a builder with a
// code goes to the buffer even when nothing was accepted.
inline const CVornDiag& Endm(const CVornDiag& diag)
{
    if (diag.x_HasBuffer()  ||  diag.GetErrorCode()  ||  diag.GetErrorSubCode()) {
        diag.x_GetBuffer().EndMess(diag);
    }
    return diag;
}

// Text before a severity manipulator is posted with the old severity
inline const CVornDiag& Info(const CVornDiag& diag)
{
    diag.x_FlushCurrent();
    return diag.SetSeverity(eDiag_Info);
}
inline const CVornDiag& Warning(const CVornDiag& diag)
{
    diag.x_FlushCurrent();
    return diag.SetSeverity(eDiag_Warning);
}
inline const CVornDiag& Error(const CVornDiag& diag)
{
    diag.x_FlushCurrent();
    return diag.SetSeverity(eDiag_Error);
}
inline const CVornDiag& Critical(const CVornDiag& diag)
{
    diag.x_FlushCurrent();
    return diag.SetSeverity(eDiag_Critical);
}
inline const CVornDiag& Fatal(const CVornDiag& diag)
{
    diag.x_FlushCurrent();
    return diag.SetSeverity(eDiag_Fatal);
}

/////////////////////////////////////////////////////////////////////////////
// Posting macros; `message` is a stream expression such as
// `Warning << "x" << 5`.

#define ERR_POST(message)                                               \
    ( ::vorn::CVornDiag(DIAG_COMPILE_INFO).GetRef()                     \
      << message << ::vorn::Endm )

#define ERR_POST_XX(error_name, err_subcode, message)                   \
    ( ::vorn::CVornDiag(DIAG_COMPILE_INFO).GetRef()                     \
      << ::vorn::ErrCode((error_name), (err_subcode))                   \
      << message << ::vorn::Endm )

#define ERR_POST_EX(err_code, err_subcode, message) \
    ERR_POST_XX(err_code, err_subcode, message)

/// Posted at most once per process.
#define ERR_POST_ONCE(message)                                          \
    do {                                                                \
        static std::atomic<int> s_VornPostOnce_(1);                     \
        if (s_VornPostOnce_.load(std::memory_order_relaxed) > 0         \
            &&  s_VornPostOnce_.fetch_sub(1) == 1) {                    \
            ERR_POST(message);                                          \
        }                                                               \
    } while (0)

#define ERR_POST_XX_ONCE(error_name, err_subcode, message)              \
    do {                                                                \
        static std::atomic<int> s_VornPostOnce_(1);                     \
        if (s_VornPostOnce_.load(std::memory_order_relaxed) > 0         \
            &&  s_VornPostOnce_.fetch_sub(1) == 1) {                    \
            ERR_POST_XX(error_name, err_subcode, message);              \
        }                                                               \
    } while (0)

/// Informational log line: posted at Error level (so it passes the
/// default post level) but shown as a note.
#define LOG_POST(message)                                               \
    ( ::vorn::CVornDiag(DIAG_COMPILE_INFO, ::vorn::eDiag_Error,         \
          ::vorn::ePostFlag_Default | ::vorn::ePostFlag_IsNote).GetRef()\
      << message << ::vorn::Endm )

#define LOG_POST_XX(error_name, err_subcode, message)                   \
    ( ::vorn::CVornDiag(DIAG_COMPILE_INFO, ::vorn::eDiag_Error,         \
          ::vorn::ePostFlag_Default | ::vorn::ePostFlag_IsNote).GetRef()\
      << ::vorn::ErrCode((error_name), (err_subcode))                   \
      << message << ::vorn::Endm )

/// Trace message; posted only while tracing is on.
#define _TRACE(message)                                                 \
    ( ::vorn::CVornDiag(DIAG_COMPILE_INFO, ::vorn::eDiag_Trace).GetRef()\
      << message << ::vorn::Endm )

} // namespace vorn

#endif // CORELIB___VORNDIAG__HPP
