#ifndef CORELIB___VORNAPP__HPP
#define CORELIB___VORNAPP__HPP

/// @file vornapp.hpp
/// The application object: one per process, the base of every program.
/// AppMain runs the program through Init, Run and Exit and turns every
/// outcome into an exit code.

#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/version.hpp>
#include <corelib/vorn_ownership.hpp>

#include <iosfwd>
#include <list>
#include <memory>
#include <string>

namespace vorn {

class CArgDescriptions;
class CArgs;
class CVornArguments;
class CVornEnvironment;
class CVornRegistry;

class CAppException : public CCoreException
{
public:
    enum EErrCode : int {
        eUnsetArgs  = 0,
        eSetupDiag  = 1,
        eLoadConfig = 2,
        eSecond     = 3,   ///< a second application object
        eNoRegistry = 4
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAppException, CCoreException);
};


/// Actions run, first added first, when the guard is destroyed.
class CVornActionGuard
{
public:
    class CAction_Base
    {
    public:
        virtual ~CAction_Base(void) {}
        virtual void ExecuteAction(void) = 0;
    };
    CVornActionGuard(void) {}
    virtual ~CVornActionGuard(void);
    /// Takes ownership.
    void AddAction(CAction_Base* action);
    void ExecuteActions(void);
private:
    CVornActionGuard(const CVornActionGuard&) = delete;
    CVornActionGuard& operator=(const CVornActionGuard&) = delete;
    std::list<CAction_Base*> m_Actions;
};


/// A hook a program may run when it has nothing to do.
class IVornIdler
{
public:
    virtual ~IVornIdler(void) {}
    virtual void Idle(void) = 0;
};

/// The default idler: lets the diagnostics reopen their log files.
class CDefaultIdler : public IVornIdler
{
public:
    void Idle(void) override;
};

IVornIdler* GetIdler(EVornOwnership ownership = eNoOwnership);
void SetIdler(IVornIdler* idler, EVornOwnership ownership = eTakeOwnership);
void RunIdler(void);


/// Base of every program.  Construct one instance in main and return
/// AppMain's result; it is reached elsewhere through Instance() under
/// GetInstanceMutex().
class CVornApplication
{
public:
    enum EPreparseResult {
        ePreparseContinue = 0,
        ePreparseStop     = 1
    };
    enum EExitMode {
        eExitOverride_Never       = 0,
        eExitOverride_OnException = 1,
        eExitOverride_Always      = 2
    };
    /// Standard arguments that are left out of the usage.
    enum EHideStdArgs {
        fNoStdArg_Logfile     = 0x01,
        fNoStdArg_Conffile    = 0x02,
        fNoStdArg_Version     = 0x04,
        fNoStdArg_VersionFull = 0x08,
        fNoStdArg_DryRun      = 0x10,
        fNoStdArg_ShortHelp   = 0x20,
        fNoStdArg_Help        = 0x40,
        fNoStdArg_XmlHelp     = 0x80
    };
    enum EStdioSetup {
        fKeepStdioSync = 0x1
    };
    enum EAppNameType {
        eAppName_Display  = 0,
        eAppName_Path     = 1,
        eAppName_RealPath = 2
    };

    /// Makes the calling thread the main thread.  A second object while one
    /// exists throws eSecond.
    CVornApplication(const SBuildInfo& build_info = SBuildInfo());
    virtual ~CVornApplication(void);

    /// The application object, or null; lock GetInstanceMutex() around use.
    static CVornApplication* Instance(void);
    static SSystemMutex& GetInstanceMutex(void);

    /// Run the program; the result is the process's exit code.  A null
    /// `conf` loads no configuration file, an empty one the program's own.
    int AppMain(int argc, const char* const* argv,
                const char* const* envp = 0,
                EAppDiagStream diag = eAppDiag_Default,
                const char* conf = "",
                const std::string& name = std::string());

    virtual void Init(void);
    virtual int  Run(void) = 0;
    virtual int  DryRun(void);
    virtual void Exit(void);

    /// The parsed arguments; throws eUnsetArgs before parsing.
    virtual const CArgs& GetArgs(void) const;
    const CVornArguments& GetArguments(void) const;
    CVornEnvironment& GetEnvironment(void);
    const CVornEnvironment& GetEnvironment(void) const;
    void SetEnvironment(const std::string& name, const std::string& value);
    /// The application registry.
    CVornRegistry& GetRegistry(void);
    const CVornRegistry& GetRegistry(void) const;

    /// Configuration loading has finished (whether or not a file was found).
    bool IsConfigLoaded(void) const { return m_ConfigLoaded; }
    /// The configuration file that was loaded; empty when none.
    const std::string& GetConfigPath(void) const { return m_LoadedConfigPath; }
    /// Entry `name` of `section` in the configuration; empty when absent.
    /// Names are matched without regard to case, blanks around them ignored.
    std::string GetConfigEntry(const std::string& section,
                               const std::string& name) const;

    void SetVersion(const CVersionInfo& version);
    void SetVersion(const CVersionInfo& version, const SBuildInfo& build_info);
    void SetVersionByBuild(int major);
    void SetFullVersion(CRef<CVersion> version);
    CVersionInfo GetVersion(void) const;
    const CVersion& GetFullVersion(void) const;

    void DisableArgDescriptions(int disable = 1) { m_ArgDescDisabled = disable; }
    void HideStdArgs(int hide_mask) { m_HiddenStdArgs = hide_mask; }
    void SetStdioFlags(int stdio_flags) { m_StdioFlags = stdio_flags; }
    void SetExitCode(int exit_code, EExitMode when = eExitOverride_OnException);
    void SetProgramDisplayName(const std::string& app_name);
    const std::string& GetProgramDisplayName(void) const { return m_DisplayName; }
    const std::string& GetProgramExecutablePath(void) const { return m_ExecutablePath; }

    static std::string GetAppName(EAppNameType name_type = eAppName_Display,
                                  int argc = 0, const char* const* argv = 0);
    static std::string FindProgramExecutablePath(int argc,
                                                 const char* const* argv,
                                                 std::string* real_path = 0);

    /// Set up the diagnostic destination (with the "-logfile" name when
    /// one was given).
    bool SetupDiag(EAppDiagStream diag = eAppDiag_Default);
    /// Make `os` the diagnostic stream when given; always false.
    bool FlushDiag(std::ostream* os, bool close_diag = false);

    /// Add an action run when the object is destroyed; takes ownership.
    void AddExitAction(CVornActionGuard::CAction_Base* action)
    { m_ExitActions.AddAction(action); }

protected:
    virtual EPreparseResult PreparseArgs(int argc, const char* const* argv);
    /// The destination of eAppDiag_AppSpecific.
    virtual bool SetupDiag_AppSpecific(void);
    /// Writes the application's start record.
    virtual void AppStart(void);
    /// Records the exit code of the run.
    virtual void AppStop(int exit_code);
    /// Takes ownership of `arg_desc` and parses the command line with it.
    virtual void SetupArgDescriptions(CArgDescriptions* arg_desc);
    const CArgDescriptions* GetArgDescriptions(void) const
    { return m_ArgDescriptions.get(); }

    virtual bool LoadConfig(CVornRegistry& reg, const std::string* conf,
                            int reg_flags);
    virtual bool LoadConfig(CVornRegistry& reg, const std::string* conf);

    void x_SetConfigEntry(const std::string& section, const std::string& name,
                          const std::string& value);
    /// Configuration loading has finished; `path` is the file that was
    /// loaded, empty when none was found.
    void x_SetConfigLoaded(const std::string& path);
    /// Apply the standard settings of the configuration.
    void x_HonorStandardSettings(void);

private:
    // The diagnostics' set-up calls SetupDiag_AppSpecific
    friend class CDiagContext;

    CVornApplication(const CVornApplication&) = delete;
    CVornApplication& operator=(const CVornApplication&) = delete;

    void x_SetupStdio(void);
    void x_TryMain(EAppDiagStream diag, const char* conf, int* exit_code,
                   bool* got_exception);
    void x_TryInit(EAppDiagStream diag, const char* conf);
    void x_AddDefaultArgs(void);
    void x_HandleArgError(const std::exception& e);
    void x_ReadLogOptions(void);
    /// Logs the run context chosen by the Log parameters; 1 start, 2 stop.
    void x_LogOptions(int event);

    CRef<CVersion>                    m_Version;
    std::unique_ptr<CVornEnvironment> m_Environment;
    CRef<CVornRegistry>               m_Registry;
    std::unique_ptr<CVornArguments>   m_Arguments;
    std::unique_ptr<CArgDescriptions> m_ArgDescriptions;
    std::unique_ptr<CArgs>            m_ParsedArgs;
    int                               m_ArgDescDisabled;
    int                               m_HiddenStdArgs;
    int                               m_StdioFlags;
    std::string                       m_DisplayName;
    std::string                       m_ExecutablePath;
    std::string                       m_RealExecutablePath;
    std::string                       m_LoadedConfigPath;
    int                               m_ExitCodeOverride;
    EExitMode                         m_ExitCodeMode;
    bool                              m_DryRunRequested;
    std::string                       m_DefaultConfigName;
    bool                              m_ConfigLoaded;
    const char*                       m_CmdLineLogFile;
    int                               m_LogOptions;
    CVornActionGuard                  m_ExitActions;
};

} // namespace vorn

#endif // CORELIB___VORNAPP__HPP
