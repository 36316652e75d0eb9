#ifndef CONNECT___VORN_PIPE__HPP
#define CONNECT___VORN_PIPE__HPP

/// A child process reached through anonymous pipes on its standard
/// streams, and a connector over it.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_core_cxx.hpp>
#include <corelib/vorn_ownership.hpp>
#include <corelib/vornexpt.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn {

class CPipeException : public CCoreException
{
public:
    enum EErrCode : int {
        eOpen
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CPipeException, CCoreException);
};

class CPipeHandle;

class CPipe : protected CConnIniter
{
public:
    enum EChildIOHandle : unsigned int {
        eChildStdIn   = 1,
        eChildStdOut  = 2,
        eChildStdErr  = 4,
        eChildDefault = 8
    };
    typedef unsigned int TChildPollMask;

    enum ECreateFlag : unsigned int {
        fChildStdInNull         = 0x001,
        fChildStdOutNull        = 0x002,
        fChildStdErrPipe        = 0x004,
        fChildStdErrInherit     = 0x008,
        fKeepChildOnClose       = 0x010,
        fTerminateChildOnClose  = 0x020,
        fChildDefaultPipeSignal = 0x040,
        fChildStdErrToStdOut    = 0x080,
        fChildProcessGroup      = 0x100
    };
    typedef unsigned int TCreateFlags;

    enum EFinish {
        eExecDone     = 0,
        eExecCanceled = 1
    };

    class IProcessWatcher
    {
    public:
        enum EAction {
            eWatchContinue = 0,
            eWatchStop     = 1,
            eWatchDetach   = 2
        };
        virtual ~IProcessWatcher(void);
        virtual EAction OnStart(int pid);
        virtual EAction OnWatch(int pid) = 0;
    };

    explicit CPipe(size_t size_hint = 0);
    CPipe(const std::string& cmd, const std::vector<std::string>& args,
          TCreateFlags create_flags = 0, const std::string& current_dir = "",
          const char* const env[] = nullptr, size_t size_hint = 0);
    ~CPipe(void);
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    EIO_Status Open(const std::string& cmd, const std::vector<std::string>& args,
                    TCreateFlags create_flags = 0, const std::string& current_dir = "",
                    const char* const env[] = nullptr, size_t size_hint = 0);
    EIO_Status OpenSelf(void);
    EIO_Status Close(int* exitcode = nullptr);
    EIO_Status CloseHandle(EChildIOHandle handle);
    EIO_Status SetReadHandle(EChildIOHandle from_handle);
    EChildIOHandle GetReadHandle(void) const { return m_ReadHandle; }

    EIO_Status Read(void* buf, size_t count, size_t* read = nullptr,
                    EChildIOHandle from_handle = eChildDefault);
    EIO_Status Write(const void* buf, size_t count, size_t* written = nullptr);
    TChildPollMask Poll(TChildPollMask mask, const STimeout* timeout = nullptr);
    EIO_Status Status(EIO_Event direction) const;

    EIO_Status SetTimeout(EIO_Event event, const STimeout* timeout);
    const STimeout* GetTimeout(EIO_Event event) const;
    int GetProcessHandle(void) const;

    static EFinish ExecWait(const std::string& cmd, const std::vector<std::string>& args,
                            std::istream& in, std::ostream& out, std::ostream& err,
                            int& exit_code, const std::string& current_dir = "",
                            const char* const env[] = nullptr,
                            IProcessWatcher* watcher = nullptr,
                            const STimeout* timeout = nullptr, size_t size_hint = 0);

private:
    size_t          m_PipeSize;
    CPipeHandle*    m_PipeHandle;
    EChildIOHandle  m_ReadHandle;
    EIO_Status      m_ReadStatus;
    EIO_Status      m_WriteStatus;
    const STimeout* m_ReadTimeout;
    const STimeout* m_WriteTimeout;
    const STimeout* m_CloseTimeout;
    STimeout        m_ReadTimeoutValue;
    STimeout        m_WriteTimeoutValue;
    STimeout        m_CloseTimeoutValue;
};

/// A connector running `cmd` through a pipe: a new one (owned) without
/// `pipe`; a given one is owned when `own_pipe` says so.
CONNECTOR PIPE_CreateConnector(const std::string& cmd, const std::vector<std::string>& args,
                               CPipe::TCreateFlags create_flags = 0, CPipe* pipe = nullptr,
                               EVornOwnership own_pipe = eTakeOwnership, size_t size_hint = 0);

}  // namespace vorn

#endif  // CONNECT___VORN_PIPE__HPP
