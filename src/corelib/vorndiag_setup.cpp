// Where diagnostics go: the set-up at start-up and the standard log
// location.

#include "vorndiag_data.hpp"

#include <corelib/syslog.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornreg.hpp>

#include <fstream>
#include <iostream>
#include <list>
#include <unistd.h>

namespace vorn {

static const char* const kToolkitRc = "/etc/toolkitrc";
// Ends in a slash so that names can be appended directly. IsUsingRootLog compares exactly these
// five characters, so a change here needs one there.
static const char* const kRootLogDir = "/log/";

// Maps the program's directory to a log directory through the Web_dir_to_port section of
// toolkitrc: entry names are directories, and the value of the chosen one is appended to
// kRootLogDir. Without a match SERVER_PORT is appended instead, so 8080 gives "/log/8080". With
// neither, the result is an empty string, which StdLogSearch takes as no location to try.
string x_GetDefaultLogLocation(const string& exe_path, const string& toolkitrc)
{
    string exe_dir = CDirEntry(exe_path).GetDir(CDirEntry::eEmptyPath_Current);
    CMemoryRegistry reg;
    {{
        std::ifstream in(toolkitrc.c_str());
        if (in) {
            try {
                reg.Read(in);
            }
            catch (const std::exception&) {
                reg.Clear();    // an unreadable file counts as none
            }
        }
    }}
    const string kSection = "Web_dir_to_port";
    std::list<string> entries;
    reg.EnumerateEntries(kSection, &entries);
    const string* chosen = 0;
    size_t best_pos = string::npos;
    for (const string& entry : entries) {
        if (entry.empty()) {
            break;
        }
        // An absolute entry is compared with the start of the directory and beats a relative match
        // found earlier in the loop.
        if (entry[0] == '/') {
            if (exe_dir.compare(0, entry.size(), entry) == 0) {
                chosen = &entry;    // a matching prefix ends the search
                break;
            }
            continue;
        }
        // Slashes on both sides make a relative entry match whole path components: "web" becomes
        // "/web/", which is found in "/home/web/bin/" but not in "/home/webapps/bin/".
        string dir = "/" + entry;
        if (dir[dir.size() - 1] != '/') {
            dir += '/';
        }
        size_t pos = exe_dir.find(dir);
        // The match nearest the root wins. For "/home/web/bin/", entry "web" matches at 5 and
        // "home" at 0, so "home" is chosen in whichever order they come.
        if (pos != string::npos  &&  (best_pos == string::npos  ||  pos < best_pos)) {
            best_pos = pos;
            chosen = &entry;
        }
    }
    if (chosen) {
        return kRootLogDir + reg.Get(kSection, *chosen);
    }
    if (const char* port = getenv("SERVER_PORT")) {
        return kRootLogDir + string(port);
    }
    return string();
}

string GetDefaultLogLocation(CVornApplication& app)
{
    return x_GetDefaultLogLocation(app.GetProgramExecutablePath(), kToolkitRc);
}

namespace {

// One run of the set-up: its settings and what it has chosen so far.
struct SDiagSetup
{
    EAppDiagStream ds;
    const char*    command_line_log;
    string         config_logfile;
    bool           cmdline_first;
    bool           try_root_first;
    // Name of the handler in place before the set-up, or empty if there was none.
    string         old_name;
    // Once true, Try and TryConfigured open nothing more, so the first destination that works
    // wins.
    bool           log_set = false;
    // Set only by Try for a standard location. SetupDiag chooses post format, severity and rate
    // limits by it.
    bool           to_root = false;

    // Returns whether a destination has been set so far, not whether this path was the one opened.
    bool Try(const string& path, bool root)
    {
        if ( !log_set  &&  SetLogFile(path, eDiagFile_All, true) ) {
            log_set = true;
            to_root = root;
        }
        return log_set;
    }
    // Leaves to_root false, so a configured file does not get the standard log's settings even if
    // it lies under kRootLogDir.
    bool TryConfigured(void)
    {
        if ( !log_set  &&  OpenLogFileFromConfig(config_logfile) ) {
            log_set = true;
        }
        return log_set;
    }
    // Install `handler` unless `name` is current already.
    void Install(const string& name, CDiagHandler* (*make)(void))
    {
        // If the name is unchanged, log_set stays false, which also keeps SetupDiag from flushing
        // collected messages to that handler again.
        if (old_name != name) {
            SetDiagHandler(make(), true);
            log_set = true;
        }
    }
    void StdLogSearch(void);
};

CDiagHandler* s_MakeStderr(void)
{
    return new CStreamDiagHandler(&std::cerr, true, "STDERR");
}

CDiagHandler* s_MakeStdout(void)
{
    return new CStreamDiagHandler(&std::cout, true, "STDOUT");
}

// Tries the standard places in order: the default location, "srv", the configured file if
// try_root_first is set, "fallback", and the current directory for eAppDiag_StdLog. A command-line
// file that does not have priority comes after them, and stderr is the last resort. The calls need
// no checks between them because Try does nothing once log_set is true.
void SDiagSetup::StdLogSearch(void)
{
    // The effective user id gives each user a separate file: "myapp" run under id 1000 logs to
    // "myapp.1000.log".
    string suffix = "." + NStr::UIntToString((unsigned int) geteuid());
    string exe_path, default_dir;
    {{
        // The mutex is held while the instance is looked up and used; only strings leave the
        // block.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        if (CVornApplication* app = CVornApplication::Instance()) {
            exe_path = app->GetProgramExecutablePath();
            default_dir = GetDefaultLogLocation(*app);
        }
    }}
    if ( !exe_path.empty() ) {
        string base;
        CDirEntry::SplitPath(exe_path, 0, &base, 0);
        string name = base + suffix + ".log";
        if ( !default_dir.empty() ) {
            Try(CDirEntry::ConcatPath(default_dir, name), true);
        }
        Try(CDirEntry::ConcatPath(CDirEntry::ConcatPath(kRootLogDir, "srv"), name),
            true);
        if (try_root_first) {
            TryConfigured();
        }
        Try(CDirEntry::ConcatPath(CDirEntry::ConcatPath(kRootLogDir, "fallback"),
                                  name), true);
        if (ds == eAppDiag_StdLog) {
            Try(CDirEntry::ConcatPath(".", name), false);
        }
    }
    if ( !cmdline_first  &&  command_line_log ) {
        Try(command_line_log, false);
    }
    // Without a program path there is no base name, so a fixed one is used and the user id follows
    // the extension, as in "UNKNOWN.log.1000".
    if (exe_path.empty()) {
        Try(CDirEntry::ConcatPath(kRootLogDir, "fallback/UNKNOWN.log") + suffix,
            true);
    }
    if ( !log_set ) {
        bool tee = false;
        try {
            tee = VORN_PARAM_TYPE(Diag, Tee_To_Stderr)::GetDefault();
        }
        catch (const CException&) {
        }
        Install(tee ? "STDERR-TEE" : "STDERR", s_MakeStderr);
    }
}

} // namespace

// Works in three stages: choose the destination, apply the format and limits that suit it, then
// flush, keep or discard the collected messages. The last stage needs the final handler, so it
// cannot move up.
void CDiagContext::SetupDiag(EAppDiagStream ds, CVornRegistry* config,
                             EDiagCollectMessages collect_mode,
                             const char* command_line_log)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagBuffer::GetSeverityChangeEnabledFirstTime();
    CDiagContext& ctx = GetDiagContext();
    // The two Init modes match no case in the switch at the end, so what they collect stays for a
    // later call.
    if (collect_mode == eCollect_Init) {
        ctx.InitMessages(100);
    } else if (collect_mode == eCollect_InitUnlimited) {
        ctx.InitMessages(size_t(-1));
    }

    SDiagSetup setup;
    setup.ds = ds;
    setup.command_line_log = command_line_log;
    if (CDiagHandler* handler = GetDiagHandler()) {
        setup.old_name = handler->GetLogName();
    }
    setup.config_logfile = s_GetLogConfigString("FILE", string(), config);
    if (setup.config_logfile.empty()) {
        setup.config_logfile = s_GetLogConfigString("File", string(), config);
    }
    // By default the command-line file is tried before the configured one; false reverses that.
    setup.cmdline_first  = s_GetLogConfigBool("IgnoreEnvArg", true, config);
    setup.try_root_first = s_GetLogConfigBool("TryRootLogFirst", false, config);

    if (ds == eAppDiag_User) {
        collect_mode = eCollect_Discard;
    } else {
        if (command_line_log  &&  setup.cmdline_first) {
            setup.Try(command_line_log, false);
        }
        if ( !setup.log_set  &&  !setup.try_root_first
             &&  !setup.config_logfile.empty() ) {
            setup.TryConfigured();
        }
        // With the standard log the command-line file comes after the
        // standard locations, in the search itself
        if ( !setup.log_set  &&  !setup.cmdline_first  &&  command_line_log
             &&  ds != eAppDiag_Default  &&  ds != eAppDiag_Syslog
             &&  ds != eAppDiag_StdLog ) {
            setup.Try(command_line_log, false);
        }
    }
    if ( !setup.log_set  &&  ds != eAppDiag_User ) {
        switch (ds) {
        case eAppDiag_Stdout:
            setup.Install("STDOUT", s_MakeStdout);
            break;
        case eAppDiag_Stderr:
            setup.Install("STDERR", s_MakeStderr);
            break;
        case eAppDiag_Memory:
            // In this mode the collected messages are themselves the log, so they are kept
            // whatever mode the caller passed, and without the limit of 100.
            collect_mode = eCollect_Keep;
            if (setup.old_name != "MEMORY") {
                ctx.InitMessages(size_t(-1));
                SetDiagStream(0, false, 0, 0, "MEMORY");
                setup.log_set = true;
            }
            break;
        case eAppDiag_None:
            if (setup.old_name != "NONE") {
                SetDiagStream(0, false, 0, 0, "NONE");
                setup.log_set = true;
            }
            break;
        case eAppDiag_AppSpecific:
            {{
                CMutexGuard guard(CVornApplication::GetInstanceMutex());
                if (CVornApplication* app = CVornApplication::Instance()) {
                    app->SetupDiag_AppSpecific();
                }
            }}
            collect_mode = eCollect_Discard;
            break;
        case eAppDiag_Syslog:
            try {
                if (setup.old_name != CSysLog::kLogName_Syslog) {
                    SetDiagHandler(new CSysLog(string(), CSysLog::fSysLog_Deferred,
                                               CSysLog::eFacility_Default), true);
                    setup.log_set = true;
                }
            }
            catch (...) {
                // Searching as eAppDiag_Default means that a failed syslog set-up does not fall
                // back to the current directory.
                setup.ds = eAppDiag_Default;
                setup.StdLogSearch();
            }
            break;
        case eAppDiag_StdLog:
        case eAppDiag_Default:
            setup.StdLogSearch();
            break;
        default:
            ERR_POST_XX(107, 5, Warning << "Unknown EAppDiagStream value");
            break;
        }
    }

    // Cleared on each set-up so that leaving a standard log leaves no lock behind. It is set again
    // below, once the level is in place.
    sm_TallogSeverityLocked = false;
    if (setup.to_root) {
        SetOldPostFormat(false);
        SetMergeLinesBySetup();
        // A standard log is never moved aside for its size
        VORN_PARAM_TYPE(Diag, Log_Size_Limit)::SetDefault(0);
        SetDiagPostLevel(eDiag_Warning);
        sm_TallogSeverityLocked = true;
    } else {
        UndoMergeLinesBySetup();
        ctx.SetLogRate_Limit(eLogRate_Tallog, CLogRateLimit::kMax);
        ctx.SetLogRate_Limit(eLogRate_Error,  CLogRateLimit::kMax);
        ctx.SetLogRate_Limit(eLogRate_Trace,  CLogRateLimit::kMax);
    }

    CDiagHandler* handler = GetDiagHandler();
    bool flushable = setup.log_set  &&  handler;
    if (flushable  &&  handler->GetLogName() == setup.old_name) {
        // The same destination again: only an emptied file lacks them
        flushable = (dynamic_cast<CFileHandleDiagHandler*>(handler)
                     ||  dynamic_cast<CFileDiagHandler*>(handler))
            &&  GetLogTruncate();
    }
    switch (collect_mode) {
    case eCollect_Flush:
        if (flushable) {
            ctx.FlushMessages(*handler);
        }
        // Reached even when nothing could be flushed, so the messages are gone either way.
        ctx.DiscardMessages();
        break;
    case eCollect_Keep:
        if (flushable) {
            ctx.FlushMessages(*handler);
        }
        break;
    case eCollect_Discard:
        ctx.DiscardMessages();
        break;
    default:
        break;
    }
    ctx.ResetLogRates();
}

// Has no effect once the set-up is final. Until then eCollect_Keep retains the messages, so a
// later set-up can still pass them on.
void CDiagContext::SetUseRootLog(void)
{
    if ( !x_IsSetupDiagFinalized() ) {
        SetupDiag(eAppDiag_Default, 0, eCollect_Keep, 0);
    }
}

// Judges by the path alone: "/log/srv/a.log" counts, "/logs/a.log" does not.
bool CDiagContext::IsUsingRootLog(void)
{
    return GetLogFile().compare(0, 5, kRootLogDir) == 0;
}

void InitDiagHandler(void)
{
    static std::atomic<bool> s_DiagHandlerInitDone(false);
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    // The flag goes up before SetupDiag runs, so a nested call made during the set-up returns here
    // instead of recursing.
    if (s_DiagHandlerInitDone.exchange(true)) {
        return;
    }
    CDiagContext::SetupDiag(eAppDiag_Default, 0, eCollect_Init, 0);
}

} // namespace vorn
