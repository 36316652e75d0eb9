#ifndef CONNECT___VORN_NAMEDPIPE__HPP
#define CONNECT___VORN_NAMEDPIPE__HPP

/// Named pipes: local byte channels addressed by a name (UNIX-domain
/// stream sockets here), their server and client ends, and a connector
/// over a client.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_core_cxx.hpp>

#include <string>

namespace vorn {

class CNamedPipeHandle;

class CNamedPipe : protected CConnIniter
{
public:
    virtual ~CNamedPipe(void);
    CNamedPipe(const CNamedPipe&) = delete;
    CNamedPipe& operator=(const CNamedPipe&) = delete;

    virtual EIO_Status Open(const std::string& pipename,
                            const STimeout* timeout = kConnDefaultTimeout,
                            size_t size_hint = 0) = 0;
    virtual EIO_Status Create(const std::string& pipename,
                              const STimeout* timeout = kConnDefaultTimeout,
                              size_t size_hint = 0) = 0;

    EIO_Status Close(void);
    EIO_Status Read(void* buf, size_t count, size_t* n_read = nullptr);
    EIO_Status Write(const void* buf, size_t count, size_t* n_written = nullptr);
    EIO_Status Wait(EIO_Event event, const STimeout* timeout);
    EIO_Status Status(EIO_Event direction) const;
    EIO_Status SetTimeout(EIO_Event event, const STimeout* timeout);
    const STimeout* GetTimeout(EIO_Event event) const;
    const std::string& GetPipeName(void) const { return m_PipeName; }

protected:
    explicit CNamedPipe(size_t size_hint);
    void x_SetName(const std::string& pipename);

    size_t            m_PipeSize;
    std::string       m_PipeName;
    bool              m_IsClientSide;
    CNamedPipeHandle* m_NamedPipeHandle;
    const STimeout*   m_OpenTimeout;
    const STimeout*   m_ReadTimeout;
    const STimeout*   m_WriteTimeout;
    STimeout          m_OpenTimeoutValue;
    STimeout          m_ReadTimeoutValue;
    STimeout          m_WriteTimeoutValue;
};

class CNamedPipeClient : public CNamedPipe
{
public:
    explicit CNamedPipeClient(size_t size_hint = 0);
    CNamedPipeClient(const std::string& pipename, const STimeout* timeout = kConnDefaultTimeout,
                     size_t size_hint = 0);
    EIO_Status Open(const std::string& pipename, const STimeout* timeout = kConnDefaultTimeout,
                    size_t size_hint = 0) override;
    EIO_Status Create(const std::string& pipename,
                      const STimeout* timeout = kConnDefaultTimeout,
                      size_t size_hint = 0) override;
};

class CNamedPipeServer : public CNamedPipe
{
public:
    explicit CNamedPipeServer(size_t size_hint = 0);
    CNamedPipeServer(const std::string& pipename, const STimeout* timeout = kConnDefaultTimeout,
                     size_t size_hint = 0);
    EIO_Status Open(const std::string& pipename, const STimeout* timeout = kConnDefaultTimeout,
                    size_t size_hint = 0) override;
    EIO_Status Create(const std::string& pipename,
                      const STimeout* timeout = kConnDefaultTimeout,
                      size_t size_hint = 0) override;
    EIO_Status Listen(void);
    EIO_Status Disconnect(void);
};

/// A connector over a new named-pipe client of `pipename`.
CONNECTOR NAMEDPIPE_CreateConnector(const std::string& pipename, size_t size_hint = 0);

}  // namespace vorn

#endif  // CONNECT___VORN_NAMEDPIPE__HPP
