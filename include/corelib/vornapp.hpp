#ifndef CORELIB___VORNAPP__HPP
#define CORELIB___VORNAPP__HPP

/// @file vornapp.hpp
/// The application object: one per process, the base of every program.

#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>

#include <string>

namespace vorn {

class CAppException : public CCoreException
{
public:
    enum EErrCode {
        eUnsetArgs  = 0,
        eSetupDiag  = 1,
        eLoadConfig = 2,
        eSecond     = 3,   ///< a second application object
        eNoRegistry = 4
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAppException, CCoreException);
};


/// Base of every program.  Construct one instance in main; it is reached
/// elsewhere through Instance() under GetInstanceMutex().
class CVornApplication
{
public:
    /// Makes the calling thread the main thread.  A second object while one
    /// exists throws eSecond.
    CVornApplication(void);
    virtual ~CVornApplication(void);

    /// The application object, or null; lock GetInstanceMutex() around use.
    static CVornApplication* Instance(void);
    static SSystemMutex& GetInstanceMutex(void);

    virtual void Init(void);
    virtual int  Run(void) = 0;
    virtual void Exit(void);

    /// Configuration loading has finished (whether or not a file was found).
    bool IsConfigLoaded(void) const { return m_ConfigLoaded; }
    /// The configuration file that was loaded; empty when none.
    const std::string& GetConfigPath(void) const { return m_LoadedConfigPath; }

    /// Entry `name` of `section` in the configuration; empty when absent.
    /// Names are matched without regard to case, blanks around them ignored.
    std::string GetConfigEntry(const std::string& section,
                               const std::string& name) const;

protected:
    void x_SetConfigEntry(const std::string& section, const std::string& name,
                          const std::string& value);
    /// Configuration loading has finished; `path` is the file that was
    /// loaded, empty when none was found.
    void x_SetConfigLoaded(const std::string& path);

    /// Apply the standard settings of the configuration.
    void x_HonorStandardSettings(void);

private:
    CVornApplication(const CVornApplication&) = delete;
    CVornApplication& operator=(const CVornApplication&) = delete;

    struct SConfig;

    std::string m_LoadedConfigPath;
    bool        m_ConfigLoaded;
    SConfig*    m_Config;
};

} // namespace vorn

#endif // CORELIB___VORNAPP__HPP
