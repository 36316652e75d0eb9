/*
 * Runs a command-line program around a single CVornApplication object. AppMain sets up
 * diagnostics, finds the executable, filters the standard arguments and hands over to x_TryMain,
 * which loads the configuration, calls Init, then Run or DryRun, then Exit, and turns exceptions
 * into exit codes. The constructor registers the object in s_Instance, and s_InstanceMutex guards
 * changes to that pointer and to the display name and configuration path. Order matters: the
 * registry is loaded before settings are applied, and the default argument description is made
 * only after Init had its chance to supply one.
 */
#include <corelib/vornapp.hpp>
#include <corelib/syslog.hpp>
#include <corelib/metareg.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "appfw_paths.hpp"

namespace vorn {

// Shared code of the messages posted here. The number after it is a subcode that tells them apart,
// so a new message needs one not yet in use.
static const int kAppErrCode = 106;

//////////////////////////////////////////////////////////////////////////////
// CAppException

const char* CAppException::GetErrCodeString(void) const
{
    // Returns the name of the enumerator itself. Codes without a case are left to CCoreException.
    switch ( GetErrCode() ) {
    case eUnsetArgs:  return "eUnsetArgs";
    case eSetupDiag:  return "eSetupDiag";
    case eLoadConfig: return "eLoadConfig";
    case eSecond:     return "eSecond";
    case eNoRegistry: return "eNoRegistry";
    default:          return CCoreException::GetErrCodeString();
    }
}


//////////////////////////////////////////////////////////////////////////////
// Parameters of the run

VORN_PARAM_DECL(bool, Debug, Catch_Unhandled_Exceptions);
// On by default. Switched off, the handlers in x_TryMain rethrow, and an exception other than
// CArgException leaves AppMain.
VORN_PARAM_DEF_EX(bool, Debug, Catch_Unhandled_Exceptions, true,
                  fParam_NoThread, DEBUG_CATCH_UNHANDLED_EXCEPTIONS);
typedef VORN_PARAM_TYPE(Debug, Catch_Unhandled_Exceptions) TCatchExceptions;

static bool s_HandleExceptions(void)
{
    return TCatchExceptions::GetDefault();
}

// Declares and defines one boolean parameter of the Log section, false by default, with the
// environment variable that can set it.
#define VORN_LOG_PARAM(name, env)                                       \
    VORN_PARAM_DECL(bool, Log, name);                                   \
    VORN_PARAM_DEF_EX(bool, Log, name, false, fParam_NoThread, env)
VORN_LOG_PARAM(LogAppRunContext, DIAG_LOG_APP_RUN_CONTEXT);
VORN_LOG_PARAM(LogAppEnvironment, DIAG_LOG_APP_ENVIRONMENT);
VORN_LOG_PARAM(LogAppEnvironmentOnStop, DIAG_LOG_APP_ENVIRONMENT_ON_STOP);
VORN_LOG_PARAM(LogAppRegistry, DIAG_LOG_APP_REGISTRY);
VORN_LOG_PARAM(LogAppRegistryOnStop, DIAG_LOG_APP_REGISTRY_ON_STOP);
VORN_LOG_PARAM(LogAppArguments, DIAG_LOG_APP_ARGUMENTS);
VORN_LOG_PARAM(LogAppPath, DIAG_LOG_APP_PATH);

// Separate bits, so x_ReadLogOptions can combine them and x_LogOptions can test each against the
// start or the stop of the run.
enum ELogOptions {
    fLogEnvironmentAtStart = 0x01,
    fLogEnvironmentAtStop  = 0x02,
    fLogRegistryAtStart    = 0x04,
    fLogRegistryAtStop     = 0x08,
    fLogArguments          = 0x10,
    fLogPath               = 0x20,
    fLogEverything         = 0x7F
};

// One extra record of the application log.
static void s_PostExtra(const std::vector<std::pair<std::string, std::string> >& pairs)
{
    // All pairs go into the same Extra object in the order of the vector, which keeps the marker
    // pair put in front by x_LogOptions first.
    CDiagContext_Extra extra = GetDiagContext().Extra();
    for (const auto& p : pairs) {
        extra.Print(p.first, p.second);
    }
}


//////////////////////////////////////////////////////////////////////////////
// Exit actions and the idler

CVornActionGuard::~CVornActionGuard(void)
{
    // A destructor must not let an exception out. One not derived from std::exception leaves
    // ExecuteActions early, and the actions still queued are then deleted below without being run.
    try {
        ExecuteActions();
    }
    catch (...) {
    }
    for (CAction_Base* a : m_Actions) {
        delete a;
    }
}

void CVornActionGuard::AddAction(CAction_Base* action)
{
    // The guard owns the action from here on and deletes it, so it has to come from new.
    m_Actions.push_back(action);
}

void CVornActionGuard::ExecuteActions(void)
{
    // Runs in the order of adding. The queue is tested again each turn, so an action added by a
    // running one is executed as well.
    while ( !m_Actions.empty() ) {
        CAction_Base* action = m_Actions.front();
        try {
            action->ExecuteAction();
        }
        catch (std::exception& e) {
            // A failing action is reported and does not keep the later ones from running.
            ERR_POST("Error executing action: " << e.what());
        }
        // Removed only after it ran, so an action that ends in some other kind of exception is
        // still in the queue for the destructor to free.
        m_Actions.pop_front();
        delete action;
    }
}

void CDefaultIdler::Idle(void)
{
    // Rotated log files are picked up here
    DiagHandler_Reopen();
}

namespace {
// Holds the current idler and whether it must be deleted here. The mutex belongs to both fields,
// which change together.
class CIdlerWrapper
{
public:
    CIdlerWrapper(void) : m_Idler(new CDefaultIdler), m_Owns(true) {}
    ~CIdlerWrapper(void) { if (m_Owns) delete m_Idler; }
    CMutex      m_Mutex;
    IVornIdler* m_Idler;
    bool        m_Owns;
};
CSafeStatic<CIdlerWrapper> s_IdlerWrapper;
}

IVornIdler* GetIdler(EVornOwnership ownership)
{
    CIdlerWrapper& w = s_IdlerWrapper.Get();
    CMutexGuard guard(w.m_Mutex);
    // Asking for the idler also settles who owns it. With any value but eTakeOwnership the wrapper
    // will no longer delete it, so that becomes the caller's duty.
    w.m_Owns = ownership == eTakeOwnership;
    return w.m_Idler;
}

void SetIdler(IVornIdler* idler, EVornOwnership ownership)
{
    CIdlerWrapper& w = s_IdlerWrapper.Get();
    CMutexGuard guard(w.m_Mutex);
    // Setting the same idler again must not delete it; only the ownership changes then.
    if (idler != w.m_Idler) {
        if (w.m_Owns) {
            // Cleared before the delete, so the wrapper never counts as owner of an object that is
            // being destroyed.
            w.m_Owns = false;
            delete w.m_Idler;
        }
        w.m_Idler = idler;
    }
    w.m_Owns = ownership == eTakeOwnership;
}

void RunIdler(void)
{
    CIdlerWrapper& w = s_IdlerWrapper.Get();
    if ( !w.m_Idler ) {
        return;
    }
    // Held during the whole Idle call, so SetIdler in another thread cannot delete the idler while
    // it works. A slow Idle therefore blocks GetIdler and SetIdler.
    CMutexGuard guard(w.m_Mutex);
    if (w.m_Idler) {
        w.m_Idler->Idle();
    }
}


//////////////////////////////////////////////////////////////////////////////
// CVornApplication

// Usable before any constructor has run: parameters read during static
// initialisation consult it.
DEFINE_STATIC_MUTEX(s_InstanceMutex);
// Zero before any constructor runs, so early callers of Instance() get null. Set by the
// constructor and cleared by the destructor.
static CVornApplication* s_Instance = 0;
// Set once by AppMain and not reset; s_LateVersion uses it to notice version calls that come too
// late.
static bool s_AppMainStarted = false;

CVornApplication::CVornApplication(const SBuildInfo& build_info)
    : m_ArgDescDisabled(0), m_HiddenStdArgs(0), m_StdioFlags(0),
      m_ExitCodeOverride(0), m_ExitCodeMode(eExitOverride_Never), m_DryRunRequested(false),
      m_ConfigLoaded(false), m_CmdLineLogFile(0), m_LogOptions(0)
{
    CThread::InitializeMainThreadId();
    GetDiagContext().GetUID();
    // Messages posted before the log is chosen wait for it
    GetDiagContext().InitMessages(size_t(-1));
    GetDiagContext().SetGlobalAppState(eAppState_ProcessBegin);
    bool second = false;
    {
        CMutexGuard guard(s_InstanceMutex);
        // The test and the registration happen under one lock, so of two threads creating an
        // application only one can succeed.
        second = s_Instance != 0;
        if ( !second ) {
            s_Instance = this;
        }
    }
    // Thrown outside the instance mutex: building an exception reads
    // parameters, whose lookups take their own lock before this mutex.
    if ( second ) {
        VORN_THROW(CAppException, eSecond,
                   "Second instance of CVornApplication is prohibited");
    }
    try {
        m_Version.Reset(new CVersion(build_info));
        m_Arguments.reset(new CVornArguments(0, 0));
        m_Environment.reset(new CVornEnvironment);
        m_Registry.Reset(new CVornRegistry);
    }
    catch (...) {
        // The destructor does not run for an object whose constructor throws, so the registration
        // is undone by hand. Otherwise s_Instance would point to a dead object and every later
        // attempt would end in eSecond.
        CMutexGuard guard(s_InstanceMutex);
        s_Instance = 0;
        throw;
    }
}

CVornApplication::~CVornApplication(void)
{
    {
        // Unregistered first, so the exit actions below already get null from Instance().
        CMutexGuard guard(s_InstanceMutex);
        s_Instance = 0;
    }
    FlushDiag(0);
    // Run here while the members of the application still exist. Left to the guard's own
    // destructor, the actions would run in the middle of member destruction.
    m_ExitActions.ExecuteActions();
}

CVornApplication* CVornApplication::Instance(void)
{
    return s_Instance;
}

SSystemMutex& CVornApplication::GetInstanceMutex(void)
{
    return s_InstanceMutex;
}

void CVornApplication::Init(void)
{
}

void CVornApplication::Exit(void)
{
}

int CVornApplication::DryRun(void)
{
    // The 0 returned below becomes the exit code of a dry run unless a derived class overrides
    // this method.
    ERR_POST_XX(kAppErrCode, 1,
                Info << "DryRun: default implementation does nothing");
    return 0;
}

CVornApplication::EPreparseResult
CVornApplication::PreparseArgs(int, const char* const*)
{
    // An override gets the arguments as AppMain received them, before the standard ones are
    // filtered out, and can end the program by returning ePreparseStop.
    return ePreparseContinue;
}

bool CVornApplication::SetupDiag_AppSpecific(void)
{
    // No registry is passed, so only the stream and the log file from the command line count here.
    // Messages collected so far are flushed.
    CDiagContext::SetupDiag(eAppDiag_Stderr, 0, eCollect_Flush, m_CmdLineLogFile);
    return true;
}

bool CVornApplication::SetupDiag(EAppDiagStream diag)
{
    CDiagContext::SetupDiag(diag, 0, eCollect_Flush, m_CmdLineLogFile);
    return true;
}

bool CVornApplication::FlushDiag(std::ostream* os, bool)
{
    // The new stream has to be in place before the flush, so that the waiting messages go to it.
    if (os) {
        SetDiagStream(os, true, 0, 0, "STREAM");
    }
    CDiagContext& ctx = GetDiagContext();
    if (CDiagHandler* handler = GetDiagHandler()) {
        ctx.FlushMessages(*handler);
    }
    // Whatever still waits is dropped, so without a handler the collected messages are lost. The
    // result is false in every case.
    ctx.DiscardMessages();
    return false;
}

void CVornApplication::AppStart(void)
{
    // The executable path is preferred, and the program name from the arguments serves only when
    // that path is empty.
    std::string cmd = m_ExecutablePath.empty()  &&  m_Arguments->Size()
        ? (*m_Arguments)[0] : m_ExecutablePath;
    for (size_t i = 1; i < m_Arguments->Size(); ++i) {
        // Each argument is quoted for the shell, so the logged line keeps the borders between
        // arguments that contain blanks.
        cmd += " " + NStr::ShellEncode((*m_Arguments)[i]);
    }
    if ( !CDiagContext::IsSetOldPostFormat() ) {
        GetDiagContext().PrintStart(cmd);
    }
}

void CVornApplication::AppStop(int exit_code)
{
    CDiagContext& ctx = GetDiagContext();
    // A value set earlier stays. AppMain always sets one before it calls AppStop, so this matters
    // for callers that come another way.
    if ( !ctx.IsSetExitCode() ) {
        ctx.SetProperty(CDiagContext::kProperty_ExitCode,
                        NStr::IntToString(exit_code));
    }
}

const CArgs& CVornApplication::GetArgs(void) const
{
    // Parsed arguments exist only after SetupArgDescriptions got a description and parsing
    // succeeded. Code that may run earlier has to check m_ParsedArgs, as x_LogOptions does.
    if ( !m_ParsedArgs ) {
        VORN_THROW(CAppException, eUnsetArgs,
                   "Command-line argument description is not found");
    }
    return *m_ParsedArgs;
}

const CVornArguments& CVornApplication::GetArguments(void) const
{
    return *m_Arguments;
}

CVornEnvironment& CVornApplication::GetEnvironment(void)
{
    return *m_Environment;
}

const CVornEnvironment& CVornApplication::GetEnvironment(void) const
{
    return *m_Environment;
}

void CVornApplication::SetEnvironment(const std::string& name,
                                      const std::string& value)
{
    m_Environment->Set(name, value);
}

CVornRegistry& CVornApplication::GetRegistry(void)
{
    return *m_Registry;
}

const CVornRegistry& CVornApplication::GetRegistry(void) const
{
    return *m_Registry;
}

std::string CVornApplication::GetConfigEntry(const std::string& section,
                                             const std::string& name) const
{
    // A missing entry gives an empty string, the same as an entry without a value.
    return m_Registry->GetString(section, name, std::string());
}

void CVornApplication::x_SetConfigEntry(const std::string& section,
                                        const std::string& name,
                                        const std::string& value)
{
    m_Registry->Set(section, name, value);
}

void CVornApplication::x_SetConfigLoaded(const std::string& path)
{
    // Path and flag change under one lock, so a reader that takes the mutex sees them together.
    CMutexGuard guard(s_InstanceMutex);
    m_LoadedConfigPath = path;
    m_ConfigLoaded = true;
}

void CVornApplication::SetExitCode(int exit_code, EExitMode when)
{
    // Only stored here. AppMain applies the value at the end of the run, so the last call wins.
    m_ExitCodeOverride = exit_code;
    m_ExitCodeMode = when;
}

void CVornApplication::SetProgramDisplayName(const std::string& app_name)
{
    // An empty name is ignored and leaves the present one in place.
    if (app_name.empty()) {
        return;
    }
    {
        // The diagnostics read it from other threads
        CMutexGuard guard(s_InstanceMutex);
        m_DisplayName = app_name;
    }
    // The name of the diagnostic context is filled only when it is still empty, so a later change
    // of the display name does not touch the log.
    if (GetDiagContext().GetAppName().empty()) {
        GetDiagContext().SetAppName(app_name);
    }
}


// Versions

static void s_LateVersion(const char* what)
{
    // Only a message: the callers go on and set the version even when it comes late.
    if (s_AppMainStarted) {
        ERR_POST_XX(kAppErrCode, 19, what << "() should be used from constructor"
                    " of CVornApplication derived class, see description");
    }
}

void CVornApplication::SetVersion(const CVersionInfo& version)
{
    s_LateVersion("SetVersion");
    // The version object is changed in place, so references from GetFullVersion() see the new
    // data.
    m_Version->SetVersionInfo(new CVersionInfo(version));
}

void CVornApplication::SetVersion(const CVersionInfo& version,
                                  const SBuildInfo& build_info)
{
    s_LateVersion("SetVersion");
    m_Version->SetVersionInfo(new CVersionInfo(version), build_info);
}

void CVornApplication::SetVersionByBuild(int major)
{
    SetVersion(CVersionInfo(major, 0, 0));
}

void CVornApplication::SetFullVersion(CRef<CVersion> version)
{
    s_LateVersion("SetFullVersion");
    // Replaces the whole object, unlike SetVersion, so a reference from GetFullVersion() taken
    // earlier may no longer be valid.
    m_Version = version;
}

CVersionInfo CVornApplication::GetVersion(void) const
{
    return m_Version->GetVersionInfo();
}

const CVersion& CVornApplication::GetFullVersion(void) const
{
    return *m_Version;
}


// Names and paths

static std::string s_FileNameNoExt(const std::string& path)
{
    // Directory and extension are dropped: "/opt/bin/tool.sh" gives "tool".
    std::string base, ext;
    appfw_paths::SplitPath(path, 0, &base, &ext);
    return base;
}

// Looks for the program's path by its given name and fills real_path, if asked for, from the link
// in /proc. An absolute name is taken without checking that the file exists, a relative one is
// looked up, and if that fails argv[0] comes back as it was.
std::string CVornApplication::FindProgramExecutablePath(int argc,
                                                        const char* const* argv,
                                                        std::string* real_path)
{
    CMutexGuard guard(s_InstanceMutex);
    std::string name;
    // The passed arguments go first, and the running application's own program name is the second
    // choice. If both are empty, only the /proc link is left.
    if (argc > 0  &&  argv  &&  argv[0]  &&  *argv[0]) {
        name = argv[0];
    } else if (s_Instance) {
        name = s_Instance->GetArguments().GetProgramName(eLinks_Ignore);
    }
    std::string link;
    bool have_link = false;
    // The link is read only when the caller wants the real path or when no name is known.
    if (real_path  ||  name.empty()) {
        char buf[4096];
        std::string proc = "/proc/" + NStr::IntToString((int) getpid()) + "/exe";
        // readlink does not add a terminating zero, so the string is built from the returned
        // length.
        ssize_t n = readlink(proc.c_str(), buf, sizeof(buf) - 1);
        if (n > 0) {
            link.assign(buf, n);
            have_link = true;
            if (real_path) {
                *real_path = link;
            }
            if (name.empty()) {
                return link;
            }
        } else if (name.empty()) {
            if (real_path) {
                real_path->clear();
            }
            return std::string();
        }
    }
    // Not empty at this point: an empty name has already led to a return above.
    if (name[0] != '/') {
        // A name without a slash is searched in PATH even if such a file lies in the current
        // directory, as a shell would do. "bin/tool" skips the search if it exists relative to the
        // current directory; otherwise only "tool" is looked for in PATH.
        if ( !appfw_paths::IsFile(name)  ||  name.find('/') == std::string::npos ) {
            const char* path_env = 0;
            std::string path_value;
            if (s_Instance) {
                path_value = s_Instance->GetEnvironment().Get("PATH");
            } else if ((path_env = getenv("PATH")) != 0) {
                path_value = path_env;
            }
            std::vector<std::string> dirs;
            NStr::Split(path_value, ":", dirs, 7);
            std::string file;
            appfw_paths::SplitPath(name, 0, &file, 0);
            std::string ext;
            appfw_paths::SplitPath(name, 0, 0, &ext);
            std::string found;
            // The first directory that holds the file wins, so the order of PATH counts.
            for (const std::string& d : dirs) {
                std::string candidate = appfw_paths::ConcatPath(d, file + ext);
                if (appfw_paths::IsFile(candidate)) {
                    found = candidate;
                    break;
                }
            }
            // Stays empty without a match, which leads to the argv[0] fallback below.
            name = found;
        } else {
            name = appfw_paths::Cwd() + "/" + name;
            if ( !appfw_paths::IsFile(name) ) {
                name.clear();
            }
        }
    }
    std::string result = name.empty()
        ? (argc > 0  &&  argv  &&  argv[0] ? std::string(argv[0]) : std::string())
        : appfw_paths::NormalizePath(name);
    // Used only when /proc gave no answer; the link's target is the better source for the real
    // path.
    if (real_path  &&  !have_link) {
        *real_path = appfw_paths::ResolvePath(result);
    }
    return result;
}

std::string CVornApplication::GetAppName(EAppNameType name_type, int argc,
                                         const char* const* argv)
{
    // FindProgramExecutablePath takes this mutex again while it is held here, so the mutex has to
    // allow a second lock by the same thread.
    CMutexGuard guard(s_InstanceMutex);
    // With an application present the stored values are returned, and argc and argv are not looked
    // at. Before AppMain has filled them these may still be empty.
    if (s_Instance) {
        switch (name_type) {
        case eAppName_Display: return s_Instance->m_DisplayName;
        case eAppName_Path: return s_Instance->m_ExecutablePath;
        case eAppName_RealPath: return s_Instance->m_RealExecutablePath;
        default:        return std::string();
        }
    }
    std::string real;
    std::string path = FindProgramExecutablePath(argc, argv, &real);
    switch (name_type) {
    case eAppName_Display: return s_FileNameNoExt(path);
    case eAppName_Path: return path;
    case eAppName_RealPath: return real;
    default:        return std::string();
    }
}


// The run

int CVornApplication::AppMain(int argc, const char* const* argv,
                              const char* const* envp, EAppDiagStream diag,
                              const char* conf, const std::string& name)
{
    // Null leaves the name alone. SetupArgDescriptions later offers it as the default value of
    // "conffile".
    if (conf) {
        m_DefaultConfigName = conf;
    }
    x_SetupStdio();
    m_CmdLineLogFile = 0;
    // Diagnostics start long before the arguments are parsed, so the log file is picked out ahead
    // of time. The last "-logfile" wins. The pointer refers to argv itself and is used again in
    // x_TryInit, so argv has to stay alive during the run.
    if ( !m_ArgDescDisabled  &&  argc > 1  &&  argv  &&  diag != eAppDiag_User ) {
        for (int i = 1; i < argc; ++i) {
            if (argv[i]  &&  std::string(argv[i]) == "-logfile"  &&  i + 1 < argc) {
                m_CmdLineLogFile = argv[++i];
            }
        }
    }
    try {
        // Messages are kept and not yet written, because the registry may still change where they
        // go. x_TryInit calls this again with the registry and flushes them.
        CDiagContext::SetupDiag(diag, 0, eCollect_Keep, m_CmdLineLogFile);
    }
    catch (CException& e) {
        VORN_RETHROW(e, CAppException, eSetupDiag,
                     "Application diagnostic stream's setup failed");
    }
    catch (std::exception& e) {
        VORN_THROW(CAppException, eSetupDiag,
                   std::string("Application diagnostic stream's setup failed: ")
                   + e.what());
    }

    std::string path = FindProgramExecutablePath(argc, argv, &m_RealExecutablePath);
    m_ExecutablePath = path;
    std::string appname = name;
    // The given name comes first, then the file name of the path, then that of argv[0], and last a
    // fixed word.
    if (appname.empty()) {
        if ( !path.empty() ) {
            appname = s_FileNameNoExt(path);
        } else if (argc > 0  &&  argv  &&  argv[0]  &&  *argv[0]) {
            appname = s_FileNameNoExt(argv[0]);
        } else {
            appname = "vorn";
        }
    }
    // A name set earlier, for instance in a derived constructor, is not replaced.
    if (m_DisplayName.empty()) {
        SetProgramDisplayName(appname);
    }
    if (path.empty()) {
        ERR_POST_XX(kAppErrCode, 3, Warning
                    << "Warning:  Could not determine this application's file"
                       " name and location.  Using \"" << appname
                    << "\" instead.\nPlease fix FindProgramExecutablePath()"
                       " on this platform.");
        m_ExecutablePath = appname;
    }
    // Stopping here ends the program with 0 before the configuration is read; neither Init nor
    // Exit is called.
    if (PreparseArgs(argc, argv) == ePreparseStop) {
        GetDiagContext().DiscardMessages();
        return 0;
    }

    std::vector<const char*> new_argv;
    std::string conf_buf;
    // Builds a second argument list. "-dryrun" is taken out because it is no described argument,
    // while "-logfile" and "-conffile" stay with their values for the later parsing. A copy is
    // needed since argv itself is const.
    if ( !m_ArgDescDisabled  &&  argc > 1  &&  argv ) {
        new_argv.push_back(argv[0]);
        for (int i = 1; i < argc; ++i) {
            if ( !argv[i] ) {
                continue;
            }
            std::string a = argv[i];
            if ((a == "-logfile"  &&  diag != eAppDiag_User)  ||  a == "-conffile") {
                // Without a value behind it the option is dropped from the list.
                if (i + 1 < argc  &&  argv[i + 1]) {
                    new_argv.push_back(argv[i]);
                    new_argv.push_back(argv[++i]);
                    if (a == "-conffile") {
                        // Overrides the conf parameter of this call. The string is local to
                        // AppMain and so outlives x_TryMain, which receives the pointer.
                        conf_buf = argv[i];
                        conf = conf_buf.c_str();
                    }
                }
            } else if (a == "-version"  ||  a == "-version-full") {
                // Answers at once, so this works even if the configuration or the other arguments
                // are broken. Options behind it are not looked at.
                std::cout << GetFullVersion().Print(appname,
                                                    a == "-version" ? 0x05 : 0xFF);
                std::cout.flush();
                GetDiagContext().DiscardMessages();
                return 0;
            } else if (a == "-dryrun") {
                m_DryRunRequested = true;
            } else {
                new_argv.push_back(argv[i]);
            }
        }
        // Equal sizes mean that nothing was dropped, and the original array stays in use. For
        // "prog -dryrun x" the new list has 2 entries against 3, so it gets the closing null
        // pointer and argc becomes 3 - 1 = 2.
        if (new_argv.size() != (size_t) argc) {
            new_argv.push_back(0);
            argc = (int) new_argv.size() - 1;
            argv = new_argv.data();
        }
    }
    m_Arguments->Reset(argc, argv, m_ExecutablePath, m_RealExecutablePath);
    m_Environment->Reset(envp);

    // These three settings are read from the environment first, so they already work while the
    // configuration loads. x_HonorStandardSettings looks for the same ones in the registry later.
    const std::string& trace = m_Environment->Get("DIAG_TRACE");
    if ( !trace.empty() ) {
        SetDiagTrace(eDiagTrace_Enable, eDiagTrace_Enable);
    }
    const std::string& level = m_Environment->Get("DIAG_POST_LEVEL");
    EDiagSev sev;
    if ( !level.empty()  &&  CVornDiag::StrToSeverityLevel(level.c_str(), sev) ) {
        SetDiagFixedPostLevel(sev);
    }
    if ( !m_Environment->Get("ABORT_ON_THROW").empty() ) {
        SetThrowTraceAbort(true);
    }
    // Starts from an empty registry. LoadConfig relies on this when it decides whether a loaded
    // registry can simply take its place.
    m_Registry->Clear(IRegistry::fAllLayers | IRegistry::fWithAuxiliary);

    // The 1 is also a signal: x_TryMain calls Run only while the code still has this value, so a
    // new starting value would have to be changed there too.
    int exit_code = 1;
    bool got_exception = false;
    // Set before Init can run, so a version set from there is reported as late.
    s_AppMainStarted = true;
    try {
        x_TryMain(diag, conf, &exit_code, &got_exception);
    }
    catch (CArgException& e) {
        // An argument error leaves x_TryMain at once. If it comes from Init or Run, Exit is not
        // called and the stop records are not logged.
        x_HandleArgError(e);
        got_exception = true;
        exit_code = 1;
    }
    CDiagContext& ctx = GetDiagContext();
    if ( !ctx.IsSetExitCode() ) {
        // Logged before the override below is applied. If Run returns 3 and SetExitCode asked for
        // 7 in every case, the log gets 3 and the process returns 7. After an exception the log
        // gets 500.
        ctx.SetProperty(CDiagContext::kProperty_ExitCode,
                        NStr::IntToString(got_exception ? 500 : exit_code));
    }
    if (m_ExitCodeMode == eExitOverride_Always
        ||  (m_ExitCodeMode == eExitOverride_OnException  &&  got_exception)) {
        exit_code = m_ExitCodeOverride;
    }
    AppStop(exit_code);
    return exit_code;
}

// Prints the usage and then reports the error. For a missing value, code eNoValue, the usage is
// left out and only the report appears.
void CVornApplication::x_HandleArgError(const std::exception& ex)
{
    const CArgException* e = dynamic_cast<const CArgException*>(&ex);
    bool no_value = e  &&  e->GetErrCode() == CArgException::eNoValue;
    if ( !no_value  &&  m_ArgDescriptions ) {
        // Standard options are completed first, so the printed usage lists those that AppMain
        // handled itself, such as "-dryrun".
        x_AddDefaultArgs();
        if ( !m_ArgDescriptions->IsSetMiscFlag(CArgDescriptions::fMisc_NoUsage) ) {
            std::string str;
            m_ArgDescriptions->PrintUsage(str);
            std::cerr << str;
        }
        if (m_ArgDescriptions->IsSetMiscFlag(CArgDescriptions::fMisc_ErrorsToStderr)) {
            std::cerr << "Error in command-line arguments." << std::endl
                      << ex.what() << std::endl;
        } else {
            // Said only when the report itself goes somewhere else.
            CStreamDiagHandler_Base* h =
                dynamic_cast<CStreamDiagHandler_Base*>(GetDiagHandler());
            if ( !h  ||  h->GetStream() != &std::cerr ) {
                std::cerr << "Error in command-line arguments."
                             " See error logs for more details." << std::endl;
            }
        }
        std::cerr << std::string(72, '=') << std::endl << std::endl;
    }
    SetDiagPostAllFlags(ePostFlag_Severity);
    CExceptionReporter::ReportDefaultEx(kAppErrCode, 18, DIAG_COMPILE_INFO,
                                        std::string(), ex);
}

void CVornApplication::x_SetupStdio(void)
{
    // Has to happen before the first input or output on the standard streams, since the effect of
    // a later call is up to the implementation.
    if ( !(m_StdioFlags & fKeepStdioSync) ) {
        std::ios::sync_with_stdio(false);
    }
}

// Runs the phases one after the other and records the outcome in exit_code: 2 for a failed start,
// 3 for a failed run, 0 after help. Argument errors are passed on to AppMain.
void CVornApplication::x_TryMain(EAppDiagStream diag, const char* conf,
                                 int* exit_code, bool* got_exception)
{
    try {
        x_TryInit(diag, conf);
    }
    catch (CArgHelpException& e) {
        // A help request is thrown while the arguments are parsed, so the description exists but
        // lacks the options added here for display.
        x_AddDefaultArgs();
        if (m_ArgDescriptions) {
            if (e.GetErrCode() == CArgHelpException::eHelpXml) {
                m_ArgDescriptions->PrintUsageXml(std::cout);
            } else {
                std::string str;
                m_ArgDescriptions->PrintUsage(str,
                                      e.GetErrCode() == CArgHelpException::eHelpFull);
                std::cout << str;
            }
            std::cout.flush();
        }
        *exit_code = 0;
    }
    catch (CArgException&) {
        // Must stand before the CException handler, which would otherwise report it as a failed
        // start with code 2.
        throw;
    }
    catch (CException& e) {
        // With catching switched off the exception travels on unchanged, and neither Run nor Exit
        // is called.
        if ( !s_HandleExceptions() ) {
            throw;
        }
        CExceptionReporter::ReportDefaultEx(kAppErrCode, 15, DIAG_COMPILE_INFO,
                                            "Application's initialization failed",
                                            e);
        *got_exception = true;
        *exit_code = 2;
    }
    catch (std::exception& e) {
        if ( !s_HandleExceptions() ) {
            throw;
        }
        ERR_POST_XX(kAppErrCode, 6, "Application's initialization failed: "
                    << e.what());
        *got_exception = true;
        *exit_code = 2;
    }

    // Read only after the start phase, when the registry has been loaded or the attempt has
    // failed.
    x_ReadLogOptions();
    x_LogOptions(1);

    // Any other value means that help was printed or the start failed. Run is skipped then, but
    // Exit below is still called.
    if (*exit_code == 1) {
        GetDiagContext().SetGlobalAppState(eAppState_ProcessRunning);
        try {
            *exit_code = m_DryRunRequested ? DryRun() : Run();
        }
        catch (CArgException& e) {
            if ( !s_HandleExceptions() ) {
                throw;
            }
            // The phase is added to the exception's own record, and AppMain then reports both
            // together.
            e.AddBacklog(DIAG_COMPILE_INFO, "Application's execution failed",
                         e.GetSeverity());
            throw;
        }
        catch (CException& e) {
            if ( !s_HandleExceptions() ) {
                throw;
            }
            CExceptionReporter::ReportDefaultEx(kAppErrCode, 16, DIAG_COMPILE_INFO,
                                                "Application's execution failed",
                                                e);
            *got_exception = true;
            *exit_code = 3;
        }
        catch (std::exception& e) {
            if ( !s_HandleExceptions() ) {
                throw;
            }
            ERR_POST_XX(kAppErrCode, 7, "Application's execution failed: "
                        << e.what());
            *got_exception = true;
            *exit_code = 3;
        }
    }

    // Logged before Exit, so the records show the environment and registry as Run left them.
    x_LogOptions(2);
    GetDiagContext().SetGlobalAppState(eAppState_ProcessEnd);
    try {
        // Also called after a failed start, so an override has to cope with an Init that did not
        // finish. A failure here keeps the exit code of the run but counts as an exception for
        // SetExitCode.
        Exit();
    }
    catch (CArgException& e) {
        if ( !s_HandleExceptions() ) {
            throw;
        }
        e.AddBacklog(DIAG_COMPILE_INFO, "Application's cleanup failed",
                     e.GetSeverity());
        throw;
    }
    catch (CException& e) {
        if ( !s_HandleExceptions() ) {
            throw;
        }
        CExceptionReporter::ReportDefaultEx(kAppErrCode, 17, DIAG_COMPILE_INFO,
                                            "Application's cleanup failed", e);
        *got_exception = true;
    }
    catch (std::exception& e) {
        if ( !s_HandleExceptions() ) {
            throw;
        }
        ERR_POST_XX(kAppErrCode, 8, "Application's cleanup failed: " << e.what());
        *got_exception = true;
    }
}

// Prepares everything Run relies on. The order is fixed: the registry first, then the diagnostics
// and settings that depend on it, then the start record, and last Init.
void CVornApplication::x_TryInit(EAppDiagStream diag, const char* conf)
{
    std::string conf_str;
    if (conf) {
        conf_str = conf;
    }
    // A null conf asks for no configuration file, while an empty string asks for a search by
    // program name. The distinction has to survive the change to std::string, hence the pointer.
    LoadConfig(*m_Registry, conf ? &conf_str : 0);
    {
        CMutexGuard guard(s_InstanceMutex);
        m_ConfigLoaded = true;
    }
    // Uses m_Registry anew, because LoadConfig may have put another object in its place.
    CDiagContext::SetupDiag(diag, m_Registry.GetPointer(), eCollect_Flush,
                            m_CmdLineLogFile);
    CDiagContext::x_FinalizeSetupDiag();
    x_HonorStandardSettings();
    AppStart();
    Init();
    // Init may have set up its own description. Only without one is a default made, which gives
    // even a program without arguments the help options and a check of its command line.
    if ( !m_ArgDescDisabled  &&  !m_ArgDescriptions ) {
        std::unique_ptr<CArgDescriptions> desc(new CArgDescriptions(true));
        desc->SetUsageContext(m_Arguments->GetProgramBasename(eLinks_Ignore),
                              "This program has no mandatory arguments");
        SetupArgDescriptions(desc.release());
    }
}

void CVornApplication::SetupArgDescriptions(CArgDescriptions* arg_desc)
{
    // Takes ownership. The description is stored before parsing because CreateArgs may throw, and
    // the handlers then need it to print the usage. Null removes the description and the parsed
    // arguments.
    m_ArgDescriptions.reset(arg_desc);
    if ( !arg_desc ) {
        m_ParsedArgs.reset();
        return;
    }
    if ( !m_ArgDescDisabled ) {
        // AppMain leaves both options in the argument list, so they have to be described before
        // parsing or they would be refused as unknown. Descriptions made by the program itself are
        // kept.
        if ( !arg_desc->Exist("logfile") ) {
            arg_desc->AddOptionalKey("logfile", "File_Name",
                                     "File to which the program log should be"
                                     " redirected",
                                     CArgDescriptions::eOutputFile);
        }
        if ( !arg_desc->Exist("conffile") ) {
            // LoadConfig sets this name to the file it found in a search and clears it when there
            // was none, so a default value is offered only if a name is known.
            if (m_DefaultConfigName.empty()) {
                arg_desc->AddOptionalKey("conffile", "File_Name",
                                         "Program's configuration (registry)"
                                         " data file",
                                         CArgDescriptions::eInputFile);
            } else {
                arg_desc->AddDefaultKey("conffile", "File_Name",
                                        "Program's configuration (registry)"
                                        " data file",
                                        CArgDescriptions::eInputFile,
                                        m_DefaultConfigName);
            }
        }
    }
    m_ParsedArgs.reset(arg_desc->CreateArgs(*m_Arguments));
}

// Adjusts the description for the usage text: hidden options are removed and standard ones added.
// Called just before printing, after parsing, so hiding an option does not stop it from being
// accepted.
void CVornApplication::x_AddDefaultArgs(void)
{
    if (m_ArgDescDisabled  ||  !m_ArgDescriptions) {
        return;
    }
    CArgDescriptions& d = *m_ArgDescriptions;
    // Asks first, so that hiding an option which was never described does no harm.
    auto remove = [&](const char* n) {
        if (d.Exist(n)) {
            d.Delete(n);
        }
    };
    // Without automatic help an "h" argument belongs to the program itself and must stay.
    if ((m_HiddenStdArgs & fNoStdArg_ShortHelp)  &&  d.IsAutoHelpEnabled()) remove("h");
    if (m_HiddenStdArgs & fNoStdArg_Help) remove("help");
    if (m_HiddenStdArgs & fNoStdArg_XmlHelp)  remove("xmlhelp");
    if (m_HiddenStdArgs & fNoStdArg_Logfile) {
        remove("logfile");
    } else if ( !d.Exist("logfile") ) {
        d.AddOptionalKey("logfile", "File_Name",
                         "File to which the program log should be redirected",
                         CArgDescriptions::eOutputFile);
    }
    if (m_HiddenStdArgs & fNoStdArg_Conffile) {
        remove("conffile");
    } else if ( !d.Exist("conffile") ) {
        d.AddOptionalKey("conffile", "File_Name",
                         "Program's configuration (registry) data file",
                         CArgDescriptions::eInputFile);
    }
    // AppMain handles these three before parsing, so they appear in the description only for
    // display.
    static const struct { int bit; const char* name; const char* comment; }
    kFlags[] = {
        { fNoStdArg_Version, "version", "Print version number;  ignore other arguments" },
        { fNoStdArg_VersionFull, "version-full",
          "Print extended version data;  ignore other arguments" },
        { fNoStdArg_DryRun, "dryrun",
          "Dry run the application: do nothing, only test all preconditions" }
    };
    for (const auto& f : kFlags) {
        if (m_HiddenStdArgs & f.bit) {
            remove(f.name);
        } else if ( !d.Exist(f.name) ) {
            d.AddFlag(f.name, f.comment);
        }
    }
}


// Configuration

bool CVornApplication::LoadConfig(CVornRegistry& reg, const std::string* conf)
{
    return LoadConfig(reg, conf, IRegistry::fWithSystemFile);
}

// Loads the configuration into reg and returns true if a file was found. The path, or the fact
// that the search is over, is recorded under the instance mutex. A caller that passes the
// application's own registry must go back to m_Registry afterwards.
bool CVornApplication::LoadConfig(CVornRegistry& reg, const std::string* conf,
                                  int reg_flags)
{
    std::string base = m_Arguments->GetProgramBasename(eLinks_Ignore);
    std::string real_base = m_Arguments->GetProgramBasename(eLinks_Follow);
    // The shared rc file is taken in when no configuration file was asked for or found. The search
    // then counts as finished, even without any file.
    auto include_vornrc = [&]() {
        if (reg.IncludeVornrcIfAllowed(reg_flags)) {
            std::string path = CMetaRegistry::Instance()
                .x_FindRegistry("vorn", CMetaRegistry::eStyle_HiddenRc);
            CMutexGuard guard(s_InstanceMutex);
            m_LoadedConfigPath = path;
        }
        CMutexGuard guard(s_InstanceMutex);
        m_ConfigLoaded = true;
    };
    if ( !conf ) {
        include_vornrc();
        return false;
    }
    CMetaRegistry::SEntry entry;
    if ( !conf->empty() ) {
        entry = CMetaRegistry::Load(*conf, CMetaRegistry::eStyle_Exact, 0,
                                    reg_flags, &reg);
    } else {
        entry = CMetaRegistry::Load(base, CMetaRegistry::eStyle_IniFile, 0,
                                    reg_flags, &reg);
        // A program started through a link has two names. The link's name is tried first, so links
        // can have configurations of their own, and the target's name comes second.
        if ( !entry.registry  &&  real_base != base ) {
            entry = CMetaRegistry::Load(real_base, CMetaRegistry::eStyle_IniFile,
                                        0, reg_flags, &reg);
        }
        std::string file, ext;
        appfw_paths::SplitPath(entry.file_path, 0, &file, &ext);
        // Only the file name without its directory is kept, and nothing at all when the search
        // failed.
        m_DefaultConfigName = entry.file_path.empty() ? std::string() : file + ext;
    }
    if ( !entry.registry ) {
        std::string dir;
        appfw_paths::SplitPath(*conf, &dir, 0, 0);
        // A missing file is fatal only if its name came with a directory. "/etc/x.ini" throws,
        // while "x.ini" or an empty name leaves a message and the program goes on without it.
        if ( !dir.empty() ) {
            VORN_THROW(CAppException, eNoRegistry,
                       "Registry file \"" + *conf + "\" cannot be opened");
        }
        ERR_POST_XX(kAppErrCode, 11, Info << "Registry file of application \""
                    << base << "\" is not found");
        include_vornrc();
        return false;
    }
    if (entry.registry.GetPointer() != &reg) {
        CVornRegistry* loaded = dynamic_cast<CVornRegistry*>(entry.registry.GetPointer());
        // The loaded object can take the place of the application's registry only while that one
        // is empty; otherwise settings made before would be lost.
        if (&reg == m_Registry.GetPointer()  &&  loaded
            &&  reg.Empty(IRegistry::fAllLayers | IRegistry::fWithAuxiliary)) {
            CMutexGuard guard(s_InstanceMutex);
            // May release the object behind reg, so reg must not be used from here on.
            m_Registry.Reset(loaded);
        } else {
            // Copies through the text form, which merges the entries into reg and leaves the
            // loaded registry as it was. Rewinding makes Read start at the beginning.
            std::stringstream str;
            entry.registry->Write(str);
            str.seekg(0);
            reg.Read(str);
        }
    }
    CMutexGuard guard(s_InstanceMutex);
    m_LoadedConfigPath = entry.file_path;
    m_ConfigLoaded = true;
    return true;
}

void CVornApplication::x_ReadLogOptions(void)
{
    // One switch for everything; the separate parameters are not asked then.
    if (VORN_PARAM_TYPE(Log, LogAppRunContext)::GetDefault()) {
        m_LogOptions = fLogEverything;
        return;
    }
    if (VORN_PARAM_TYPE(Log, LogAppRegistry)::GetDefault())
        m_LogOptions |= fLogRegistryAtStart;
    if (VORN_PARAM_TYPE(Log, LogAppRegistryOnStop)::GetDefault())
        m_LogOptions |= fLogRegistryAtStop;
    if (VORN_PARAM_TYPE(Log, LogAppEnvironment)::GetDefault())
        m_LogOptions |= fLogEnvironmentAtStart;
    if (VORN_PARAM_TYPE(Log, LogAppEnvironmentOnStop)::GetDefault())
        m_LogOptions |= fLogEnvironmentAtStop;
    if (VORN_PARAM_TYPE(Log, LogAppArguments)::GetDefault())
        m_LogOptions |= fLogArguments;
    if (VORN_PARAM_TYPE(Log, LogAppPath)::GetDefault())
        m_LogOptions |= fLogPath;
}

// Called with 1 behind the start phase and with 2 before Exit. Environment and registry have a bit
// for each moment, while arguments and path are logged only at the start.
void CVornApplication::x_LogOptions(int event)
{
    typedef std::vector<std::pair<std::string, std::string> > TPairs;
    bool start = event == 1, stop = event == 2;
    if ((start  &&  (m_LogOptions & fLogEnvironmentAtStart))
        ||  (stop  &&  (m_LogOptions & fLogEnvironmentAtStop))) {
        TPairs pairs(1, std::make_pair("LogAppEnvironment", "true"));
        std::list<std::string> names;
        m_Environment->Enumerate(names);
        for (const std::string& n : names) {
            pairs.push_back(std::make_pair(n, m_Environment->Get(n)));
        }
        s_PostExtra(pairs);
    }
    if ((start  &&  (m_LogOptions & fLogRegistryAtStart))
        ||  (stop  &&  (m_LogOptions & fLogRegistryAtStop))) {
        // All layers are listed, so the record also shows values that did not come from the
        // program's own file.
        const IRegistry::TFlags kAll = IRegistry::fAllLayers | IRegistry::fWithAuxiliary;
        TPairs pairs(1, std::make_pair("LogAppRegistry", "true"));
        std::list<std::string> sections;
        m_Registry->EnumerateSections(&sections, kAll);
        for (const std::string& sec : sections) {
            std::list<std::string> entries;
            m_Registry->EnumerateEntries(sec, &entries, kAll);
            for (const std::string& e : entries) {
                // The section goes into the key, as in "[DEBUG]DIAG_TRACE", which keeps equal
                // entry names of different sections apart.
                pairs.push_back(std::make_pair("[" + sec + "]" + e,
                                               m_Registry->Get(sec, e)));
            }
        }
        s_PostExtra(pairs);
    }
    // Without parsed arguments (a help request, a failed start) there is
    // nothing to log, and asking for them would end the program.
    if (start  &&  (m_LogOptions & fLogArguments)  &&  m_ParsedArgs) {
        std::string text;
        GetArgs().Print(text);
        s_PostExtra(TPairs{ {"LogAppArguments", "true"}, {"Arguments", text} });
    }
    if (start  &&  (m_LogOptions & fLogPath)) {
        s_PostExtra(TPairs{ {"LogAppPath", "true"}, {"Path", m_ExecutablePath} });
    }
}

static void s_ThrowLoadConfig(const std::string& what)
{
    // Thrown during x_TryInit, so x_TryMain reports it as a failed start and the exit code is 2.
    VORN_THROW(CAppException, eLoadConfig, "Configuration file error:  " + what);
}

// A rejected filter is reported; the next setting still runs.
static void s_SetFilter(const std::string& filter, EDiagFilter what,
                        int subcode, const char* title)
{
    if (filter.empty()) {
        return;
    }
    try {
        SetDiagFilter(what, filter.c_str());
    }
    catch (CException& e) {
        CExceptionReporter::ReportDefaultEx(kAppErrCode, subcode,
                                            DIAG_COMPILE_INFO, title, e);
    }
    catch (std::exception& e) {
        ERR_POST_XX(kAppErrCode, subcode, "[" << title << "] Exception: "
                    << e.what());
    }
}

// Applies the settings of the loaded registry. Most are skipped when their entry is empty, which
// leaves in force what the environment or an earlier step chose.
void CVornApplication::x_HonorStandardSettings(void)
{
    const CVornRegistry& reg = *m_Registry;
    // Passed on even when empty: an empty text selects "no fill" unless the
    // environment already chose a mode.
    CObject::SetAllocFillMode(reg.Get("VORN", "MEMORY_FILL"));
    if (CSysLog* syslog = dynamic_cast<CSysLog*>(GetDiagHandler())) {
        syslog->HonorRegistrySettings(&reg);
    }

    if ( !reg.Get("DEBUG", "DIAG_TRACE").empty() ) {
        SetDiagTrace(eDiagTrace_Enable, eDiagTrace_Enable);
    }
    if ( !reg.Get("DEBUG", "ABORT_ON_THROW").empty() ) {
        SetThrowTraceAbort(true);
    }
    const std::string& level = reg.Get("DEBUG", "DIAG_POST_LEVEL");
    EDiagSev sev;
    // An unknown level name is ignored and the present level stays.
    if ( !level.empty()  &&  CVornDiag::StrToSeverityLevel(level.c_str(), sev) ) {
        SetDiagFixedPostLevel(sev);
    }
    const std::string& msg_file = reg.Get("DEBUG", "MessageFile");
    if ( !msg_file.empty() ) {
        std::unique_ptr<CDiagErrCodeInfo> info(new CDiagErrCodeInfo);
        if (info->Read(msg_file)) {
            // Released from the unique_ptr because the diagnostics take the object over. If
            // reading failed, it is freed here.
            SetDiagErrCodeInfo(info.release(), true);
        } else {
            ERR_POST_XX(kAppErrCode, 12, Warning << "Applications message file \""
                        << msg_file << "\" is not found");
        }
    }
    // The check stays on unless the registry turns it off; a value that cannot be read is reported
    // and counts as true.
    if ( !reg.GetBool("DEBUG", "GuardAgainstThreadsOnStaticDataDestruction",
                      true, 0, IRegistry::eErrPost) ) {
        CSafeStaticGuard::DisableChildThreadsCheck();
    }

    if ( !reg.Get("VORN", "HeapSizeLimit").empty() ) {
        ERR_POST_XX(kAppErrCode, 13, Warning
                    << "Config param [VORN.HeapSizeLimit] is deprecated,"
                       "please use [VORN.MemorySizeLimit] instead.");
        int mb = reg.GetInt("VORN", "HeapSizeLimit", 0);
        // Has to come before the cast, where -1 would turn into a huge unsigned number.
        if (mb < 0) {
            s_ThrowLoadConfig("[VORN.HeapSizeLimit] < 0");
        }
        // The value is in units of 2^20 bytes: 64 gives 67108864.
        SetMemoryLimit((size_t) mb << 20);
    }
    std::string mem = reg.GetString("VORN", "MemorySizeLimit", std::string());
    // Handled after the old parameter, so this limit is set last when both are given.
    if ( !mem.empty() ) {
        Uint8 limit;
        std::string::size_type pct = mem.find('%');
        if (pct == std::string::npos) {
            // A plain 0 and a failed conversion both return 0, and only errno tells them apart. It
            // must be cleared first, or an old error would make "0" look like bad input.
            errno = 0;
            Uint8 mb = NStr::StringToUInt8(mem, NStr::fS2N_NoThrow);
            if (mb == 0  &&  errno != 0) {
                // Text that is no plain number is read as a size with a unit. This call may throw,
                // which ends the start phase.
                limit = NStr::StringToUInt8_DataSize(mem);
            } else {
                limit = mb << 20;
            }
        } else {
            // Only the text in front of '%' is converted: "50%" gives 50.
            Uint8 percent = NStr::StringToUInt8(mem.substr(0, pct));
            if (percent > 100) {
                s_ThrowLoadConfig("[VORN.MemorySizeLimit] > 100%");
            }
            // Multiplied first, because 50 / 100 would be 0 in whole numbers. With 16 GiB of
            // memory, 50 gives 8 GiB.
            limit = GetPhysicalMemorySize() * percent / 100;
        }
        SetMemoryLimit((size_t) limit);
    }
    if ( !reg.Get("VORN", "CpuTimeLimit").empty() ) {
        int seconds = reg.GetInt("VORN", "CpuTimeLimit", 0);
        // Refused before the cast to unsigned, as a negative number would become a very long time.
        if (seconds < 0) {
            s_ThrowLoadConfig("[VORN.CpuTimeLimit] < 0");
        }
        SetCpuTimeLimit((unsigned int) seconds, 5);
    }
    // The two filters are independent: if the first is rejected, the second is still set and the
    // start goes on.
    s_SetFilter(reg.Get("DIAG", "TRACE_FILTER"), eDiagFilter_Trace, 20,
                "Failed to load and set diag. filter for traces");
    s_SetFilter(reg.Get("DIAG", "POST_FILTER"), eDiagFilter_Post, 21,
                "Failed to load and set diag. filter for regular errors");
}

} // namespace vorn
