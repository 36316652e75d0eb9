#ifndef CORELIB___SYSLOG__HPP
#define CORELIB___SYSLOG__HPP

/// @file syslog.hpp
/// A diagnostic handler that sends messages to the system log.

#include <corelib/vorndiag.hpp>

#include <string>

namespace vorn {

class IRegistry;

class CSysLog : public CDiagHandler
{
public:
    enum EFlags {
        fSysLog_NoWait        = 0x02000000,
        fSysLog_ConnectNow    = 0x04000000,
        fSysLog_IncludePid    = 0x08000000,
        fSysLog_CopyToConsole = 0x10000000,
        fSysLog_CopyToStderr  = 0x20000000,
        /// No own connection: the system's defaults until a facility is
        /// taken from the configuration.
        fSysLog_Deferred      = 0x40000000
    };
    typedef int TFlags;

    enum EFacility {
        eFacility_Default = 0,
        eFacility_Kernel, eFacility_User, eFacility_Mail, eFacility_Daemon,
        eFacility_Auth, eFacility_SysLog, eFacility_Printer, eFacility_News,
        eFacility_Uucp, eFacility_Cron, eFacility_AuthPriv, eFacility_Ftp,
        eFacility_Local0, eFacility_Local1, eFacility_Local2, eFacility_Local3,
        eFacility_Local4, eFacility_Local5, eFacility_Local6, eFacility_Local7
    };
    enum EPriority {
        ePriority_Emergency = 0,
        ePriority_Alert,
        ePriority_Critical,
        ePriority_Error,
        ePriority_Warning,
        ePriority_Notice,
        ePriority_Info,
        ePriority_Debug
    };

    CSysLog(const string& identity = string(), TFlags flags = fSysLog_Deferred,
            EFacility facility = eFacility_Default);
    CSysLog(const string& identity, TFlags flags, int facility_code);
    ~CSysLog(void);

    /// The facility of [LOG] SysLogFacility of `registry` (or, without
    /// one, of the application's registry), for an object made deferred.
    void HonorRegistrySettings(const IRegistry* registry = 0);

    void Post(const SDiagMessage& mess) override;
    void Post(const string& text, EPriority priority,
              EFacility facility = eFacility_Default);
    void Post(const string& text, EPriority priority, int facility_code);
    string GetLogName(void) override { return kLogName_Syslog; }

    static const char* kLogName_Syslog;

    /// The system calls, replaceable by tests.
    struct SSysCalls {
        void (*open_log)(const char* ident, int option, int facility);
        void (*write_log)(int priority, const char* text);
        void (*close_log)(void);
    };
    static SSysCalls x_SetSysCalls(const SSysCalls& calls);

    static int x_TranslateFlags(TFlags flags);
    static int x_TranslateFacility(EFacility facility);

private:
    void x_Connect(void);

    string m_Ident;
    TFlags m_Flags;
    int    m_DefaultFacility;
};

} // namespace vorn

#endif // CORELIB___SYSLOG__HPP
