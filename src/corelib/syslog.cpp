// The system log as a diagnostic handler.

#include <corelib/syslog.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>

#include <syslog.h>

namespace vorn {

// Sends diagnostic messages to the system log, of which a process has a single connection.
// s_Current names the object whose settings that connection carries, and an object that posts
// while another holds it opens the log again with its own. A diagnostic message is turned into
// text and a priority, then passed to the Post() that takes a numeric facility, where locking,
// connecting and writing happen. A deferred object does not open the log itself until
// HonorRegistrySettings() finds a facility for it.
const char* CSysLog::kLogName_Syslog = "SYSLOG";

DEFINE_STATIC_MUTEX(s_SysLogMutex);
// Not owned. This and s_Calls are used under s_SysLogMutex.
static CSysLog* s_Current = 0;

static void s_OpenLog(const char* ident, int option, int facility)
{
    openlog(ident, option, facility);
}

static void s_WriteLog(int priority, const char* text)
{
    // the text is an argument: '%' in it is not a directive
    syslog(priority, "%s", text);
}

static void s_CloseLog(void)
{
    closelog();
}

static CSysLog::SSysCalls s_Calls = { s_OpenLog, s_WriteLog, s_CloseLog };

// Returns the previous calls so that the caller can put them back later.
CSysLog::SSysCalls CSysLog::x_SetSysCalls(const SSysCalls& calls)
{
    CMutexGuard guard(s_SysLogMutex);
    SSysCalls old = s_Calls;
    s_Calls = calls;
    return old;
}

CSysLog::CSysLog(const string& identity, TFlags flags, EFacility facility)
    : m_Ident(identity), m_Flags(flags),
      m_DefaultFacility(facility == eFacility_Default ? 0 : x_TranslateFacility(facility))
{
    if (m_Flags & fSysLog_ConnectNow) {
        CMutexGuard guard(s_SysLogMutex);
        x_Connect();
    }
}

// The code is used as it is, without translation, so it must be a LOG_* facility value.
CSysLog::CSysLog(const string& identity, TFlags flags, int facility_code)
    : m_Ident(identity), m_Flags(flags), m_DefaultFacility(facility_code)
{
    if (m_Flags & fSysLog_ConnectNow) {
        CMutexGuard guard(s_SysLogMutex);
        x_Connect();
    }
}

CSysLog::~CSysLog(void)
{
    CMutexGuard guard(s_SysLogMutex);
    // openlog() may keep the pointer to the identity, which dies with this object, so its
    // connection is closed first. A connection opened by another object is left alone.
    if (s_Current == this) {
        s_Calls.close_log();
        s_Current = 0;
    }
}

int CSysLog::x_TranslateFlags(TFlags flags)
{
    if (flags & fSysLog_Deferred) {
        return 0;
    }
    int options = 0;
    if (flags & fSysLog_NoWait)        options |= LOG_NOWAIT;
    if (flags & fSysLog_ConnectNow)    options |= LOG_NDELAY;
    if (flags & fSysLog_IncludePid)    options |= LOG_PID;
    if (flags & fSysLog_CopyToConsole) options |= LOG_CONS;
    if (flags & fSysLog_CopyToStderr)  options |= LOG_PERROR;
    return options;
}

int CSysLog::x_TranslateFacility(EFacility facility)
{
    // Indexed by EFacility, so the order must follow the enumeration; values outside the tested
    // range give 0.
    static const int kCodes[] = {
        0, LOG_KERN, LOG_USER, LOG_MAIL, LOG_DAEMON, LOG_AUTH, LOG_SYSLOG,
        LOG_LPR, LOG_NEWS, LOG_UUCP, LOG_CRON, LOG_AUTHPRIV, LOG_FTP,
        LOG_LOCAL0, LOG_LOCAL1, LOG_LOCAL2, LOG_LOCAL3, LOG_LOCAL4,
        LOG_LOCAL5, LOG_LOCAL6, LOG_LOCAL7
    };
    return facility >= eFacility_Kernel  &&  facility <= eFacility_Local7
        ? kCodes[facility] : 0;
}

// The caller holds the mutex.
void CSysLog::x_Connect(void)
{
    if (m_Flags & fSysLog_Deferred) {
        return;
    }
    // The pointer is into m_Ident, which must therefore stay unchanged while the log is open. A
    // null leaves the tag to the system library.
    s_Calls.open_log(m_Ident.empty() ? 0 : m_Ident.c_str(),
                     x_TranslateFlags(m_Flags), m_DefaultFacility);
    s_Current = this;
}

void CSysLog::Post(const string& text, EPriority priority, int facility_code)
{
    // Held over both connecting and writing, so no other object can switch the connection in
    // between. If two objects post in turns, each post reopens the log.
    CMutexGuard guard(s_SysLogMutex);
    if (s_Current != this  &&  !(m_Flags & fSysLog_Deferred)) {
        x_Connect();
    }
    // Priority and facility occupy separate bits. With a facility of 0, syslog() falls back on the
    // one given to openlog().
    s_Calls.write_log(priority | facility_code, text.c_str());
}

void CSysLog::Post(const string& text, EPriority priority, EFacility facility)
{
    // A facility outside the named range, such as eFacility_Default, selects the object's own.
    int code = facility >= eFacility_Kernel  &&  facility <= eFacility_Local7
        ? x_TranslateFacility(facility) : m_DefaultFacility;
    Post(text, priority, code);
}

void CSysLog::Post(const SDiagMessage& mess)
{
    string text;
    // Each call makes a separate log entry, so the text needs no line end.
    mess.Write(text, SDiagMessage::fWrite_NoEndOfLine);
    EPriority priority;
    switch (mess.m_Severity) {
    case eDiag_Info:     priority = ePriority_Info;     break;
    case eDiag_Warning:  priority = ePriority_Warning;  break;
    case eDiag_Error:    priority = ePriority_Error;    break;
    case eDiag_Critical: priority = ePriority_Critical; break;
    case eDiag_Fatal:    priority = ePriority_Alert;    break;
    case eDiag_Trace:    priority = ePriority_Debug;    break;
    default:             priority = ePriority_Notice;   break;
    }
    Post(text, priority, m_DefaultFacility);
}

void CSysLog::HonorRegistrySettings(const IRegistry* registry)
{
    string value;
    if (registry) {
        value = registry->Get("LOG", "SysLogFacility");
    } else {
        // Held while the registry is read, so that the application object stays in place.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if ( !app ) {
            return;
        }
        value = app->GetRegistry().Get("LOG", "SysLogFacility");
    }
    // A facility chosen in the constructor wins over the registry. The flag is cleared below, so a
    // later call changes nothing.
    if ( !(m_Flags & fSysLog_Deferred)  ||  value.empty() ) {
        return;
    }
    EFacility facility = eFacility_Default;
    // "local3" gives eFacility_Local0 + 3. "local8" fails the digit test, matches no name either,
    // and leaves the object deferred.
    if (value.size() == 6  &&  NStr::EqualNocase(value.substr(0, 5), "local")
        &&  value[5] >= '0'  &&  value[5] <= '7') {
        facility = EFacility(eFacility_Local0 + (value[5] - '0'));
    } else {
        static const struct { const char* name; EFacility facility; } kNames[] = {
            { "user", eFacility_User }, { "mail", eFacility_Mail },
            { "daemon", eFacility_Daemon }, { "auth", eFacility_Auth },
            { "authpriv", eFacility_AuthPriv }, { "ftp", eFacility_Ftp }
        };
        for (const auto& n : kNames) {
            if (NStr::EqualNocase(value, n.name)) {
                facility = n.facility;
            }
        }
    }
    if (facility == eFacility_Default) {
        return;
    }
    CMutexGuard guard(s_SysLogMutex);
    // Without this flag the next Post() connects, using the facility set here.
    m_Flags &= ~fSysLog_Deferred;
    m_DefaultFacility = x_TranslateFacility(facility);
    if (s_Current == this) {
        s_Current = 0;
    }
}

} // namespace vorn
