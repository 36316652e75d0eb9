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

enum EVornIdlerOwnership {
    eIdler_NoOwnership   = 0,
    eIdler_TakeOwnership = 1
};
IVornIdler* GetIdler(EVornIdlerOwnership ownership = eIdler_NoOwnership);
void SetIdler(IVornIdler* idler,
              EVornIdlerOwnership ownership = eIdler_TakeOwnership);
void RunIdler(void);


/// Base of every program.  Construct one instance in main and return
/// AppMain's result; it is reached elsewhere through Instance() under
/// GetInstanceMutex().
class CVornApplication
{
public:
    enum EPreparseArgs {
        ePreparse_Continue = 0,
        ePreparse_Exit     = 1
    };
    enum EExitMode {
        eNoExits             = 0,
        eExceptionalExits    = 1,
        eAllExits            = 2
    };
    /// Standard arguments that are left out of the usage.
    enum EHideStdArgs {
        fHideLogfile     = 0x01,
        fHideConffile    = 0x02,
        fHideVersion     = 0x04,
        fHideFullVersion = 0x08,
        fHideDryRun      = 0x10,
        fHideHelp        = 0x20,
        fHideFullHelp    = 0x40,
        fHideXmlHelp     = 0x80,
        fHideStdArgs     = 0xFF
    };
    enum EStdioSetup {
        fKeepStdioSync = 0x1
    };
    enum EAppNameType {
        eBaseName = 0,
        eFullName = 1,
        eRealName = 2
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
    CVornRegistry& GetConfig(void);
    const CVornRegistry& GetConfig(void) const;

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
    void HideStdArgs(int hide_mask) { m_HideArgs = hide_mask; }
    void SetStdioFlags(int stdio_flags) { m_StdioFlags = stdio_flags; }
    void SetExitCode(int exit_code, EExitMode when = eExceptionalExits);
    void SetProgramDisplayName(const std::string& app_name);
    const std::string& GetProgramDisplayName(void) const { return m_ProgramDisplayName; }
    const std::string& GetProgramExecutablePath(void) const { return m_ExePath; }

    static std::string GetAppName(EAppNameType name_type = eBaseName,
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
    virtual EPreparseArgs PreparseArgs(int argc, const char* const* argv);
    /// The destination of eAppDiag_AppSpecific.
    virtual bool SetupDiag_AppSpecific(void);
    /// Writes the application's start record.
    virtual void AppStart(void);
    /// Records the exit code of the run.
    virtual void AppStop(int exit_code);
    /// Takes ownership of `arg_desc` and parses the command line with it.
    virtual void SetupArgDescriptions(CArgDescriptions* arg_desc);
    const CArgDescriptions* GetArgDescriptions(void) const
    { return m_ArgDesc.get(); }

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
    std::unique_ptr<CArgDescriptions> m_ArgDesc;
    std::unique_ptr<CArgs>            m_Args;
    int                               m_ArgDescDisabled;
    int                               m_HideArgs;
    int                               m_StdioFlags;
    std::string                       m_ProgramDisplayName;
    std::string                       m_ExePath;
    std::string                       m_RealExePath;
    std::string                       m_LoadedConfigPath;
    int                               m_ExitCodeOverride;
    EExitMode                         m_ExitCodeMode;
    bool                              m_DryRun;
    std::string                       m_DefaultConfig;
    bool                              m_ConfigLoaded;
    const char*                       m_LogFile;
    int                               m_LogOptions;
    CVornActionGuard                  m_ExitActions;
};

} // namespace vorn

#endif // CORELIB___VORNAPP__HPP
