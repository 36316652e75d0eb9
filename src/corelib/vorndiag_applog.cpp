// Application-log records: start, stop, extra and performance records and
// the builder of name and value pairs.

#include "vorndiag_data.hpp"

#include <corelib/request_ctx.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornstr.hpp>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace vorn {

// s_PostAppLog is the single user of these flags, so a change here reaches start, stop, request,
// extra and performance records alike.
static const TDiagPostFlags kAppLogFlags =
    ePostFlag_OmitInfoSeverity | ePostFlag_OmitSeparator | ePostFlag_ApplicationLog;

// An application-log record as the posting road takes it.
static void s_PostAppLog(SDiagMessage::EEventType event, const string& text,
                         SDiagMessage::TExtraArgs* args = 0, bool typed = false,
                         bool allow_bad_names = false)
{
    SDiagMessage mess(eDiag_Info, text.data(), text.size(), 0, 0,
                      CVornDiag::ForceImportantFlags(kAppLogFlags));
    mess.m_Event = event;
    if (args) {
        // Splicing moves the pairs instead of copying them, so the caller's list is empty
        // afterwards. CDiagContext_Extra relies on this: an extra builder used again after a flush
        // writes only its new pairs.
        mess.m_ExtraPairs.splice(mess.m_ExtraPairs.end(), *args);
    }
    mess.m_ExtraIsTyped = typed;
    mess.SetAllowBadExtraNames(allow_bad_names);
    CDiagBuffer::DiagHandler(mess);
}

/////////////////////////////////////////////////////////////////////////////
// CDiagContext_Extra

CDiagContext_Extra::CDiagContext_Extra(SDiagMessage::EEventType event_type)
    : m_EventType(event_type), m_Args(0), m_Counter(new int(1)),
      m_Typed(false), m_PerfStatus(0), m_PerfTime(0), m_Flushed(false),
      m_AllowBadNames(false)
{
}

// The list is allocated at once and the caller's pairs are moved into it, leaving args empty.
// Status and time are kept apart from the pairs because Flush puts them into the record text.
CDiagContext_Extra::CDiagContext_Extra(int status, double timespan,
                                       TExtraArgs& args)
    : m_EventType(SDiagMessage::eEvent_Perf), m_Args(new TExtraArgs),
      m_Counter(new int(1)), m_Typed(false), m_PerfStatus(status),
      m_PerfTime(timespan), m_Flushed(false), m_AllowBadNames(false)
{
    m_Args->splice(m_Args->end(), args);
}

// A copy takes the same list and counter pointers, and only the owner that brings the count to 0
// writes on destruction. Returning a builder by value can thus move the count from 1 to 2 and back
// to 1 without posting anything.
CDiagContext_Extra::CDiagContext_Extra(const CDiagContext_Extra& other)
    : m_EventType(other.m_EventType), m_Args(other.m_Args),
      m_Counter(other.m_Counter), m_Typed(other.m_Typed),
      m_PerfStatus(other.m_PerfStatus), m_PerfTime(other.m_PerfTime),
      m_Flushed(false), m_AllowBadNames(other.m_AllowBadNames)
{
    ++*m_Counter;
}

CDiagContext_Extra& CDiagContext_Extra::operator=(const CDiagContext_Extra& other)
{
    // Self-assignment must be skipped because x_Release clears both pointers, which would then be
    // read back as null. If this object is the last owner of its old record, that record is
    // written here, before the new one is taken over.
    if (this != &other) {
        x_Release();
        m_EventType = other.m_EventType;
        m_Args = other.m_Args;
        m_Counter = other.m_Counter;
        m_Typed = other.m_Typed;
        m_PerfStatus = other.m_PerfStatus;
        m_PerfTime = other.m_PerfTime;
        m_Flushed = false;
        m_AllowBadNames = other.m_AllowBadNames;
        ++*m_Counter;
    }
    return *this;
}

CDiagContext_Extra::~CDiagContext_Extra(void)
{
    x_Release();
}

// Shared by the destructor and the assignment. An owner that is not the last just steps away. The
// last one flushes first and frees the list and counter after that, since Flush still reads
// m_Args.
void CDiagContext_Extra::x_Release(void)
{
    if (--*m_Counter == 0) {
        // Writing must not throw out of a destructor
        try {
            Flush();
        }
        catch (...) {
        }
        delete m_Args;
        delete m_Counter;
    }
    m_Args = 0;
    m_Counter = 0;
}

// Decides whether pairs may still be added. After a flush an extra builder is reopened, and its
// next Flush can write a further record. For other event types the new pairs are refused with an
// error.
bool CDiagContext_Extra::x_CanPrint(void)
{
    if ( !m_Flushed ) {
        return true;
    }
    if (m_EventType == SDiagMessage::eEvent_Extra) {
        m_Flushed = false;       // an extra builder may be used again
        return true;
    }
    ERR_POST_ONCE(Error << "Attempt to set request start/stop arguments "
                  "after flushing");
    return false;
}

CDiagContext_Extra& CDiagContext_Extra::Print(const string& name,
                                              const string& value)
{
    if (x_CanPrint()) {
        if ( !m_Args ) {
            m_Args = new TExtraArgs;
        }
        m_Args->push_back(TExtraArg(name, value));
    }
    return *this;
}

// On success the caller's list is left empty; when x_CanPrint refuses, it keeps its pairs.
CDiagContext_Extra& CDiagContext_Extra::Print(TExtraArgs& args)
{
    if (x_CanPrint()) {
        if ( !m_Args ) {
            m_Args = new TExtraArgs;
        }
        m_Args->splice(m_Args->end(), args);
    }
    return *this;
}

// Keeps string literals away from the bool overload: pointer to bool is a standard conversion,
// which overload resolution prefers to constructing a string, so without this method Print("name",
// "abc") would log "true". A null pointer is logged as an empty value.
CDiagContext_Extra& CDiagContext_Extra::Print(const string& name, const char* value)
{
    return Print(name, string(value ? value : ""));
}

#define VORN_EXTRA_PRINT(type, convert)                                  \
    CDiagContext_Extra& CDiagContext_Extra::Print(const string& name,    \
                                                  type value)            \
    {                                                                    \
        return Print(name, convert);                                     \
    }

// The three character types log the character itself, not its code: an unsigned char of 65 gives
// "A" in ASCII, while an int of 65 gives "65".
VORN_EXTRA_PRINT(int,                NStr::IntToString(value))
VORN_EXTRA_PRINT(unsigned int,       NStr::UIntToString(value))
VORN_EXTRA_PRINT(long,               NStr::Int8ToString((Int8) value))
VORN_EXTRA_PRINT(unsigned long,      NStr::UInt8ToString((Uint8) value))
VORN_EXTRA_PRINT(long long,          NStr::Int8ToString((Int8) value))
VORN_EXTRA_PRINT(unsigned long long, NStr::UInt8ToString((Uint8) value))
VORN_EXTRA_PRINT(char,               string(1, value))
VORN_EXTRA_PRINT(signed char,        string(1, (char) value))
VORN_EXTRA_PRINT(unsigned char,      string(1, (char) value))
VORN_EXTRA_PRINT(bool,               string(value ? "true" : "false"))

#undef VORN_EXTRA_PRINT

CDiagContext_Extra& CDiagContext_Extra::Print(const string& name, double value)
{
    char buf[64];
    // %g keeps six significant digits, so 1234567.0 is logged as 1.23457e+06. A caller that needs
    // more digits must format the value itself and pass a string.
    snprintf(buf, sizeof(buf), "%g", value);
    return Print(name, string(buf));
}

CDiagContext_Extra& CDiagContext_Extra::SetType(const string& type)
{
    // The type itself travels as an ordinary pair; this flag is handed on separately and ends up
    // in m_ExtraIsTyped of the message.
    m_Typed = true;
    return Print("VORNEXTRATYPE", type);
}

CDiagContext_Extra& CDiagContext_Extra::AllowBadSymbolsInArgNames(void)
{
    // Read only when Flush posts the record, so the call may come before or after the Print calls
    // it concerns.
    m_AllowBadNames = true;
    return *this;
}

CDiagContext_Extra& CDiagContext_Extra::PrintVornRoleAndLocation(void)
{
    const string& role = CDiagContext::GetHostRole();
    const string& location = CDiagContext::GetHostLocation();
    if ( !role.empty() ) {
        Print("vorn_role", role);
    }
    if ( !location.empty() ) {
        Print("vorn_location", location);
    }
    return *this;
}

void CDiagContext_Extra::Flush(void)
{
    // In the old post format nothing is written and m_Flushed stays false, so the pairs simply
    // remain in the list.
    if (m_Flushed  ||  CDiagContext::IsSetOldPostFormat()) {
        return;
    }
    // Has to run before m_Flushed is set: for a request-start builder x_CanPrint refuses pairs
    // once the flag is up, and role and location would be lost.
    if (m_EventType == SDiagMessage::eEvent_RequestStart) {
        PrintVornRoleAndLocation();
    }
    // Set ahead of the posting, so if an explicit Flush throws, the destructor of this object does
    // not try the same record again.
    m_Flushed = true;
    // Start and extra records built here carry nothing but their pairs, so without pairs they are
    // dropped. Request and performance records are posted even with an empty list.
    if ((m_EventType == SDiagMessage::eEvent_Start
         ||  m_EventType == SDiagMessage::eEvent_Extra)
        &&  (!m_Args  ||  m_Args->empty())) {
        return;
    }
    string text;
    if (m_EventType == SDiagMessage::eEvent_Perf) {
        char buf[64];
        // Status 200 and a time of 0.5 give "200 0.500000".
        snprintf(buf, sizeof(buf), "%d %f", m_PerfStatus, m_PerfTime);
        text = buf;
    }
    CDiagContext& ctx = GetDiagContext();
    EDiagAppState state = ctx.GetAppState();
    EDiagAppState after = eAppState_Unset;
    // The state is changed, and "after" filled in, only if the caller has not entered the request
    // state already; a caller that manages the state itself finds it untouched. x_StartRequest
    // runs before the posting, so its environment and registry records come ahead of the
    // request-start record.
    if (m_EventType == SDiagMessage::eEvent_RequestStart) {
        if (state != eAppState_RequestBegin  &&  state != eAppState_RequestRunning) {
            ctx.SetAppState(eAppState_RequestBegin);
            after = eAppState_RequestRunning;
        }
        ctx.x_StartRequest();
    } else if (m_EventType == SDiagMessage::eEvent_RequestStop) {
        if (state != eAppState_RequestEnd) {
            ctx.SetAppState(eAppState_RequestEnd);
            after = eAppState_ProcessRunning;
        }
    }
    TExtraArgs none;
    s_PostAppLog(m_EventType, text, m_Args ? m_Args : &none, m_Typed,
                 m_AllowBadNames);
    if (after != eAppState_Unset) {
        ctx.SetAppState(after);
    }
}

// Posts nothing itself: the record goes out when the caller flushes the returned builder or lets
// its last copy go, so more pairs can be added until then. The caller's args list is emptied.
CDiagContext_Extra g_PostPerf(int status, double timespan,
                              SDiagMessage::TExtraArgs& args)
{
    CDiagContext_Extra extra(status, timespan, args);
    CRequestContext& rctx = CDiagContext::GetRequestContext();
    if (rctx.IsSetHitID()  ||  GetDiagContext().x_IsSetDefaultHitID()) {
        extra.Print("vorn_phid", rctx.x_GetHitID(CDiagContext::eDefaultHitId_Lookup));
    }
    return extra;
}

/////////////////////////////////////////////////////////////////////////////
// Records of the context

void CDiagContext::x_PrintMessage(SDiagMessage::EEventType event,
                                  const string& message)
{
    if (IsSetOldPostFormat()) {
        return;
    }
    string text;
    switch (event) {
    case SDiagMessage::eEvent_Start:
    case SDiagMessage::eEvent_Extra:
        text = message;
        break;
    case SDiagMessage::eEvent_Stop:
        // Exit code 1 with signal 9 gives "1", the run time and "SIG=9", separated by blanks. A
        // signal of 0 leaves the last part out.
        text = NStr::IntToString(GetExitCode()) + " " + x_GetRunTime();
        if (GetExitSignal()) {
            text += " SIG=" + NStr::IntToString(GetExitSignal());
        }
        if ( !message.empty() ) {
            text += " " + message;
        }
        break;
    case SDiagMessage::eEvent_RequestStart:
        x_StartRequest();
        text = message;
        break;
    case SDiagMessage::eEvent_RequestStop: {
        CRequestContext& rctx = GetRequestContext();
        // A stop without a running request is only reported; the record is still built from what
        // the request context holds.
        if ( !rctx.IsRunning() ) {
            ERR_POST_ONCE(Error << "Duplicate request-stop or missing request-start");
        }
        text = NStr::IntToString(rctx.GetRequestStatus()) + " "
            + rctx.GetRequestTimer().AsString(CTimeFormat()) + " "
            + NStr::Int8ToString(rctx.GetBytesRd()) + " "
            + NStr::Int8ToString(rctx.GetBytesWr());
        if ( !message.empty() ) {
            text += " " + message;
        }
        break;
    }
    default:
        return;     // performance records are written by their builder
    }
    s_PostAppLog(event, text);
    // Stopping comes after the posting, so the request context is not yet stopped while the
    // handler takes the record.
    if (event == SDiagMessage::eEvent_RequestStop) {
        GetRequestContext().StopRequest();
    }
}

// Names (or section:name entries) separated by blanks.
static std::vector<string> s_SplitNames(const string& list)
{
    std::vector<CTempString> parts;
    NStr::Split(list, " ", parts, NStr::fSplit_Merge | NStr::fSplit_DropEmpty
                | NStr::fSplit_SkipLeading);
    return std::vector<string>(parts.begin(), parts.end());
}

// Both roads to a request-start record, x_PrintMessage and CDiagContext_Extra::Flush, call this
// before posting it. The records written below are extra events, which do not lead back here, so
// there is no recursion.
void CDiagContext::x_StartRequest(void)
{
    CRequestContext& rctx = GetRequestContext();
    if (rctx.IsRunning()) {
        ERR_POST_ONCE(Error << "Duplicate request-start or missing request-stop");
    }
    // An address already set on the request wins; the default only fills a gap, and only when it
    // is not empty.
    if ( !rctx.IsSetClientIP() ) {
        string ip = GetDefaultClientIP();
        if ( !ip.empty() ) {
            rctx.SetClientIP(ip);
        }
    }
    rctx.StartRequest();

    string env_names, reg_names;
    // A parameter that cannot be read must not keep the request from going on; its list just stays
    // empty. If the first read throws, the second is not tried and both blocks below are skipped.
    try {
        env_names = VORN_PARAM_TYPE(Log, LogEnvironment)::GetDefault();
        reg_names = VORN_PARAM_TYPE(Log, LogRegistry)::GetDefault();
    }
    catch (const CException&) {
    }
    if ( !env_names.empty() ) {
        CDiagContext_Extra extra = Extra();
        extra.Print("LogEnvironment", "true");
        // The test for an application and the loop run under one lock. Without an application
        // object the record holds just the marker pair; a variable that is not set is logged with
        // an empty value.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        if (CVornApplication::Instance()) {
            for (const string& name : s_SplitNames(env_names)) {
                const char* value = getenv(name.c_str());
                extra.Print(name, value ? value : "");
            }
        }
        extra.Flush();
    }
    if ( !reg_names.empty() ) {
        CDiagContext_Extra extra = Extra();
        extra.Print("LogRegistry", "true");
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        if (CVornApplication::Instance()) {
            for (const string& entry : s_SplitNames(reg_names)) {
                // The first colon splits the entry: "db:host" looks up "host" in section "db", and
                // "a:b:c" looks up "b:c" in "a". Without a colon substr(0, npos) takes the whole
                // entry as the section and the name stays empty.
                size_t colon = entry.find(':');
                string section = entry.substr(0, colon);
                string name = colon == string::npos ? string() : entry.substr(colon + 1);
                extra.Print(entry, g_GetConfigString(section.c_str(), name.c_str(),
                                                     0, ""));
            }
        }
        extra.Flush();
    }
}

void CDiagContext::PrintRequestStart(const string& message)
{
    // A caller that has already entered the request state keeps control of it. Otherwise the state
    // is RequestBegin while the record is written and RequestRunning afterwards.
    EDiagAppState state = GetAppState();
    if (state == eAppState_RequestBegin  ||  state == eAppState_RequestRunning) {
        x_PrintMessage(SDiagMessage::eEvent_RequestStart, message);
        return;
    }
    SetAppState(eAppState_RequestBegin);
    x_PrintMessage(SDiagMessage::eEvent_RequestStart, message);
    SetAppState(eAppState_RequestRunning);
}

void CDiagContext::PrintRequestStop(void)
{
    if (GetAppState() == eAppState_RequestEnd) {
        x_PrintMessage(SDiagMessage::eEvent_RequestStop, string());
        return;
    }
    SetAppState(eAppState_RequestEnd);
    x_PrintMessage(SDiagMessage::eEvent_RequestStop, string());
    SetAppState(eAppState_ProcessRunning);
    // Reached only when this call itself moved the state back to the process level; the early
    // return above skips it.
    if (x_IsSetDefaultHitID()) {
        x_LogHitID_WithLock();
    }
}

void x_PrintCloudId(const char* path)
{
    struct stat st;
    // A path that is missing or is not a regular file, such as a directory, yields no record and
    // no error.
    if (stat(path, &st) != 0  ||  !S_ISREG(st.st_mode)) {
        return;
    }
    std::ifstream in(path);
    CDiagContext_Extra extra = GetDiagContext().Extra();
    for (string line;  std::getline(in, line);  ) {
        // Only the first tab separates name and value, so later tabs stay in the value. The name
        // is trimmed, the value is taken as it stands.
        size_t tab = line.find('\t');
        if (tab == string::npos) {
            continue;
        }
        extra.Print(NStr::TruncateSpaces(line.substr(0, tab)), line.substr(tab + 1));
    }
    extra.Flush();
}

void CDiagContext::PrintStart(const string& message)
{
    x_PrintMessage(SDiagMessage::eEvent_Start, message);
    // Follows the start record as a record of its own; with neither role nor location known, Flush
    // finds no pairs and drops it.
    Extra().PrintVornRoleAndLocation().Flush();
    x_PrintCloudId("/etc/vorn/cloudid");
    x_GetDefaultHitID(eDefaultHitId_Lookup);
}

void CDiagContext::PrintStop(void)
{
    // Logged first, so that the stop record comes after the hit ID.
    if (x_IsSetDefaultHitID()) {
        x_LogHitID_WithLock();
    }
    x_PrintMessage(SDiagMessage::eEvent_Stop, string());
}

void CDiagContext::PrintExtra(const string& message)
{
    x_PrintMessage(SDiagMessage::eEvent_Extra, message);
}

void CDiagContext::PrintProperties(void)
{
    std::map<string, string> global;
    {{
        // The map is copied under the read lock and posted after its release, so handlers do not
        // run under this lock and a later change to the properties cannot disturb the loop.
        CDiagLock lock(CDiagLock::eDiagLock_Read);
        global = x_GetGlobalProperties();
    }}
    for (const auto& prop : global) {
        PrintExtra(prop.first + "=" + prop.second);
    }
    CDiagContextThreadData::TProperties* props =
        CDiagContextThreadData::GetThreadData().GetProperties(
            CDiagContextThreadData::eThreadProps_IfExists);
    if (props) {
        for (const auto& prop : *props) {
            PrintExtra(prop.first + "=" + prop.second);
        }
    }
}

} // namespace vorn
