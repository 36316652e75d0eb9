#ifndef CORELIB___VORN_PROCESS__HPP
#define CORELIB___VORN_PROCESS__HPP

/// @file vorn_process.hpp
/// Processes by id: alive test, ending, waiting, forking, daemons; and the
/// PID file that tells a second copy of a program that the first runs.

#include <corelib/vornexpt.hpp>

#include <memory>
#include <string>

#include <sys/types.h>

namespace vorn {

typedef pid_t TPid;
typedef pid_t TProcessHandle;

class CProcess
{
public:
    enum EProcessType : int {
        eProcessId     = 0,
        eProcessHandle = 1
    };
    static const unsigned long kDefaultKillTimeout = 1000;
    static const unsigned long kInfiniteTimeoutMs  = (unsigned long) -1;

    /// What a wait learned about a child's end.
    class CExitInfo
    {
    public:
        CExitInfo(void) : state(eExitInfo_Unknown), status(0) {}
        bool IsPresent(void) const { return state != eExitInfo_Unknown; }
        bool IsAlive(void) const;
        bool IsExited(void) const;
        bool IsSignaled(void) const;
        int  GetExitCode(void) const;
        int  GetSignal(void) const;
    private:
        enum EState { eExitInfo_Unknown = 0, eExitInfo_Alive = 1, eExitInfo_Terminated = 2 };
        int state;
        int status;
        friend class CProcess;
    };

    enum EForkFlags : unsigned int {
        fForkUpdateDiag   = 0x1,
        fForkThrowOnError = 0x20
    };
    typedef unsigned int TForkFlags;

    enum EDaemonFlags : unsigned int {
        fKeepWorkDir    = 0x1,
        fKeepStdinOpen  = 0x2,
        fKeepStdoutOpen = 0x4,
        fDetachFromTTY  = 0x8,
        fParentReturns  = 0x10,
        fPassExceptions = 0x20,
        fAllowThreads   = 0x40
    };
    typedef unsigned int TDaemonFlags;

    CProcess(TPid process, EProcessType type = eProcessId)
        : m_Process(process), m_Type(type) {}

    static TPid GetCurrentPid(void);
    static TProcessHandle GetCurrentHandle(void);
    static TPid GetParentPid(void);

    bool IsAlive(void) const;
    /// SIGTERM, then SIGKILL after `timeout` ms; true when it is gone.
    bool Kill(unsigned long timeout = kDefaultKillTimeout) const;
    bool KillGroup(unsigned long timeout = kDefaultKillTimeout) const;
    static bool KillGroupById(TPid pgid, unsigned long timeout = kDefaultKillTimeout);
    /// The exit code, or -1; kInfiniteTimeoutMs waits without limit.
    int Wait(unsigned long timeout = kInfiniteTimeoutMs, CExitInfo* info = 0) const;

    static TPid Fork(TForkFlags flags = fForkUpdateDiag);
    /// 0 on failure (unless fPassExceptions), the child's id to a parent
    /// that returns, (TPid)(-1) in the daemon.
    static TPid Daemonize(const char* logfile = 0, TDaemonFlags flags = 0);

private:
    TPid         m_Process;
    [[maybe_unused]] EProcessType m_Type;   // ids and handles are alike here
};


class CPIDGuardException : public CException
{
public:
    enum EErrCode : int {
        eStillRunning,
        eWrite
    };
    CPIDGuardException(const CDiagCompileInfo& info, const CException* prev,
                       EErrCode err_code, const std::string& message, TPid pid,
                       EDiagSev severity = eDiag_Error);
    CPIDGuardException(const CPIDGuardException& other);
    virtual ~CPIDGuardException(void) noexcept {}

    const char* GetType(void) const override { return "CPIDGuardException"; }
    const char* GetErrCodeString(void) const override;
    void ReportExtra(std::ostream& out) const override;
    void Throw(void) const override;
    EErrCode GetErrCode(void) const;
    TPid GetPID(void) const { return m_PID; }

protected:
    CException* x_Clone(void) const override;

private:
    TPid m_PID;
};

class CInterProcessLock;

/// Keeps a PID file: the owner's id and a count of guards sharing it.
class CPIDGuard
{
public:
    /// A name without a directory goes in the temporary directory.
    CPIDGuard(const std::string& filename);
    CPIDGuard(const std::string& filename, const std::string& dir);
    ~CPIDGuard(void);

    /// Makes `pid` (0: this process) the owner.
    void UpdatePID(TPid pid = 0);
    void Release(void);
    void Remove(void);

private:
    CPIDGuard(const CPIDGuard&) = delete;
    CPIDGuard& operator=(const CPIDGuard&) = delete;

    void x_Init(const std::string& filename, const std::string& dir);
    void x_Write(TPid pid, unsigned int count);

    std::string m_Path;
    TPid        m_NewPID;
    std::unique_ptr<CInterProcessLock> m_MTGuard;
    std::unique_ptr<CInterProcessLock> m_PIDGuard;
};

} // namespace vorn

#endif // CORELIB___VORN_PROCESS__HPP
