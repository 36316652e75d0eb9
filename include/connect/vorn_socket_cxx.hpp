#ifndef CONNECT___VORN_SOCKET_CXX__HPP
#define CONNECT___VORN_SOCKET_CXX__HPP

/// Class-layer owners of the socket layer's handles: stream, UNIX,
/// datagram and listening sockets and triggers, with time-out bookkeeping
/// and a poll over mixed objects.

#include <connect/vorn_socket.hpp>

#include <string>
#include <vector>

namespace vorn {

class CPollable
{
public:
    virtual EIO_Status GetOSHandle(void* handle_buffer, size_t handle_size) const = 0;
    virtual POLLABLE   GetPOLLABLE(void) const = 0;
    virtual ~CPollable() {}
};

class CTrigger : public CPollable
{
public:
    explicit CTrigger(ESwitch log = eDefault);
    ~CTrigger() override;
    EIO_Status GetStatus(void) const { return m_Trigger ? eIO_Ok : eIO_Closed; }
    EIO_Status Set(void)     { return m_Trigger ? TRIGGER_Set(m_Trigger) : eIO_Closed; }
    EIO_Status IsSet(void)   { return m_Trigger ? TRIGGER_IsSet(m_Trigger) : eIO_Closed; }
    EIO_Status Reset(void)   { return m_Trigger ? TRIGGER_Reset(m_Trigger) : eIO_Closed; }
    EIO_Status GetOSHandle(void* handle_buffer, size_t handle_size) const override;
    POLLABLE   GetPOLLABLE(void) const override { return POLLABLE_FromTRIGGER(m_Trigger); }

private:
    TRIGGER m_Trigger;
};

class CSocket : public CPollable
{
public:
    enum ECopyTimeout { eTimeoutsFromSocket = 0, eTimeoutsToSocket = 1 };

    CSocket(void);
    CSocket(const std::string& host, unsigned short port,
            const STimeout* timeout = kConnDefaultTimeout, TSOCK_Flags flags = fSOCK_LogDefault);
    CSocket(unsigned int host, unsigned short port,
            const STimeout* timeout = kConnDefaultTimeout, TSOCK_Flags flags = fSOCK_LogDefault);
    ~CSocket() override;

    EIO_Status Connect(const std::string& host, unsigned short port,
                       const STimeout* timeout = kConnDefaultTimeout,
                       TSOCK_Flags flags = fSOCK_LogDefault);
    EIO_Status Reconnect(const STimeout* timeout = kConnDefaultTimeout);
    EIO_Status Shutdown(EIO_Event how) { return m_Socket ? SOCK_Shutdown(m_Socket, how) : eIO_Closed; }
    EIO_Status Close(void);
    EIO_Status Abort(void) { return m_Socket ? SOCK_Abort(m_Socket) : eIO_Closed; }
    EIO_Status Wait(EIO_Event event, const STimeout* timeout)
    {
        return m_Socket ? SOCK_Wait(m_Socket, event, timeout) : eIO_Closed;
    }
    EIO_Status GetStatus(EIO_Event direction) const
    {
        return m_Socket ? SOCK_Status(m_Socket, direction) : eIO_Closed;
    }

    EIO_Status      SetTimeout(EIO_Event event, const STimeout* timeout);
    const STimeout* GetTimeout(EIO_Event event) const;

    EIO_Status Read(void* buf, size_t size, size_t* n_read = nullptr,
                    EIO_ReadMethod how = eIO_ReadPlain);
    EIO_Status ReadLine(std::string& str);
    EIO_Status Pushback(const void* buf, size_t size)
    {
        return m_Socket ? SOCK_Pushback(m_Socket, buf, size) : eIO_Closed;
    }
    EIO_Status Write(const void* buf, size_t size, size_t* n_written = nullptr,
                     EIO_WriteMethod how = eIO_WritePersist);

    void        GetPeerAddress(unsigned int* host, unsigned short* port,
                               ENH_ByteOrder order) const;
    std::string GetPeerAddress(ESOCK_AddressFormat format = eSAF_Full) const;

    SOCK GetSOCK(void) const { return m_Socket; }
    void Reset(SOCK sock, EVornOwnership ownership, ECopyTimeout whence);

    EIO_Status GetOSHandle(void* handle_buffer, size_t handle_size) const override;
    POLLABLE   GetPOLLABLE(void) const override { return POLLABLE_FromSOCK(m_Socket); }

protected:
    void x_SetOpenTimeout(const STimeout* timeout);
    /// Before a new connection: false while the held socket is still open.
    bool x_Forget(const STimeout* timeout);
    void x_ApplyTimeouts(void);

    SOCK            m_Socket;
    EVornOwnership  m_IsOwned;
    const STimeout* o_timeout;
    const STimeout* r_timeout;
    const STimeout* w_timeout;
    const STimeout* c_timeout;
    STimeout        oo_timeout, rr_timeout, ww_timeout, cc_timeout;

private:
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
};

class CUNIXSocket : public CSocket
{
public:
    CUNIXSocket(void) {}
    CUNIXSocket(const std::string& path, const STimeout* timeout = kConnDefaultTimeout,
                TSOCK_Flags flags = fSOCK_LogDefault);
    EIO_Status Connect(const std::string& path, const STimeout* timeout = kConnDefaultTimeout,
                       TSOCK_Flags flags = fSOCK_LogDefault);
};

class CDatagramSocket : public CSocket
{
public:
    explicit CDatagramSocket(TSOCK_Flags flags = fSOCK_LogDefault);
    EIO_Status Bind(unsigned short port)
    {
        return m_Socket ? DSOCK_Bind(m_Socket, port) : eIO_Closed;
    }
    EIO_Status Connect(unsigned int host, unsigned short port);
    EIO_Status Wait(const STimeout* timeout = kConnDefaultTimeout)
    {
        return m_Socket ? DSOCK_WaitMsg(m_Socket, timeout) : eIO_Closed;
    }
    EIO_Status Send(const void* data = nullptr, size_t datalen = 0,
                    const std::string& host = std::string(), unsigned short port = 0)
    {
        return m_Socket ? DSOCK_SendMsg(m_Socket, host.c_str(), port, data, datalen)
                        : eIO_Closed;
    }
    EIO_Status Recv(void* buf, size_t buflen, size_t* msglen = nullptr,
                    std::string* sender_host = nullptr, unsigned short* sender_port = nullptr,
                    size_t maxmsglen = 0);
};

class CListeningSocket : public CPollable
{
public:
    CListeningSocket(void);
    explicit CListeningSocket(unsigned short port, unsigned short backlog = 64,
                              TSOCK_Flags flags = fSOCK_LogDefault);
    ~CListeningSocket() override;

    EIO_Status GetStatus(void) const { return m_Socket ? eIO_Ok : eIO_Closed; }
    EIO_Status Listen(unsigned short port, unsigned short backlog = 64,
                      TSOCK_Flags flags = fSOCK_LogDefault);
    EIO_Status Accept(CSocket*& sock, const STimeout* timeout = nullptr,
                      TSOCK_Flags flags = fSOCK_LogDefault) const;
    EIO_Status Accept(CSocket& sock, const STimeout* timeout = nullptr,
                      TSOCK_Flags flags = fSOCK_LogDefault) const;
    EIO_Status Close(void);
    unsigned short GetPort(ENH_ByteOrder order) const { return LSOCK_GetPort(m_Socket, order); }

    EIO_Status GetOSHandle(void* handle_buffer, size_t handle_size) const override;
    POLLABLE   GetPOLLABLE(void) const override { return POLLABLE_FromLSOCK(m_Socket); }

private:
    LSOCK          m_Socket;
    EVornOwnership m_IsOwned;
};

class CSocketAPI
{
public:
    struct SPoll {
        CPollable* m_Pollable;
        EIO_Event  m_Event;
        EIO_Event  m_REvent;
        SPoll(CPollable* pollable = nullptr, EIO_Event event = eIO_Open)
            : m_Pollable(pollable), m_Event(event), m_REvent(eIO_Open) {}
    };

    static EIO_Status   Poll(std::vector<SPoll>& polls, const STimeout* timeout = nullptr,
                             size_t* n_ready = nullptr);
    static std::string  ntoa(unsigned int host);
    static std::string  gethostname(ESwitch log = eOff);
    static std::string  gethostbyaddr(unsigned int host, ESwitch log = eOff);
    static unsigned int gethostbyname(const std::string& host, ESwitch log = eOff);
    static std::string  HostPortToString(unsigned int host, unsigned short port);
    static size_t       StringToHostPort(const std::string& str, unsigned int* host,
                                         unsigned short* port);
};

}  // namespace vorn

#endif  // CONNECT___VORN_SOCKET_CXX__HPP
