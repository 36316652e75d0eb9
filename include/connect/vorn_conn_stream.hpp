#ifndef CONNECT___VORN_CONN_STREAM__HPP
#define CONNECT___VORN_CONN_STREAM__HPP

/// @file vorn_conn_stream.hpp
/// Standard input and output streams over one connection: the base, the
/// HTTP stream, the named-service stream and the memory stream.

#include <connect/vorn_buffer.hpp>
#include <connect/vorn_connection.hpp>
#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_ftp_connector.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_service_connector.hpp>
#include <corelib/vornobj.hpp>
#include <util/icanceled.hpp>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CConn_Streambuf;

class CConn_IOStream : public std::iostream, protected virtual CConnIniter
{
public:
    typedef unsigned int TConn_Flags;
    enum {
        fConnStream_NoTie        = 1,
        fConnStream_BufferReads  = 2,
        fConnStream_BufferWrites = 4
    };
    /// A connector and the status to report when it is none.
    typedef std::pair<CONNECTOR, EIO_Status> TConn_Pair;

    static const size_t kConn_DefaultBufSize = 4096;

    /// A stream whose connection does not open is bad, without an exception.
    CConn_IOStream(const TConn_Pair& connector, const STimeout* timeout = kConnDefaultTimeout,
                   size_t buf_size = kConn_DefaultBufSize,
                   TConn_Flags flags = fConnStream_BufferReads | fConnStream_BufferWrites,
                   char* ptr = 0, size_t size = 0);
    virtual ~CConn_IOStream();

    CONN GetCONN(void) const;
    std::string GetType(void) const;
    std::string GetDescription(void) const;
    EIO_Status SetTimeout(EIO_Event direction, const STimeout* timeout) const;
    const STimeout* GetTimeout(EIO_Event direction) const;
    EIO_Status Status(EIO_Event direction = eIO_Open) const;
    virtual EIO_Status Close(void);

    /// A wait in progress on the stream ends when the source says so;
    /// none puts the connection's own callbacks back.
    EIO_Status SetCanceledCallback(const ICanceled* canceled);

protected:
    /// Detaches and destroys the stream buffer (flushing it and closing
    /// the connection) ahead of what a derived stream still has to free.
    void x_Destroy(void);

private:
    CConn_IOStream(const CConn_IOStream&) = delete;
    CConn_IOStream& operator=(const CConn_IOStream&) = delete;

    static EIO_Status x_IsCanceled(CONN conn, unsigned int type, void* data);

    CConn_Streambuf*     m_CSb;
    SConnCallbackRec     m_CB[4];
    CConstRef<ICanceled> m_Canceled;
};


class CConn_HttpStream : public CConn_IOStream
{
public:
    /// Over a copy of `net_info` (the caller keeps its own).
    CConn_HttpStream(const SConnNetInfo* net_info, const std::string& user_header = "",
                     FHttpParseHeader parse_header = 0, void* user_data = 0,
                     FHttpAdjust adjust = 0, FHttpCleanup cleanup = 0,
                     THTTP_Flags flags = 0, const STimeout* timeout = kConnDefaultTimeout,
                     size_t buf_size = kConn_DefaultBufSize);
    ~CConn_HttpStream();

    /// Sends what was written and waits for the reply to become readable.
    EIO_Status Fetch(const STimeout* timeout = kConnDefaultTimeout);

private:
    static EHTTP_HeaderParse x_ParseHeader(const char* header, void* data, int server_error);
    static int  x_Adjust(SConnNetInfo* net_info, void* data, unsigned int count);
    static void x_Cleanup(void* data);

    void*            m_UserData;
    FHttpAdjust      m_UserAdjust;
    FHttpCleanup     m_UserCleanup;
    FHttpParseHeader m_UserParseHeader;
    int              m_StatusCode;
    std::string      m_StatusText;
    std::string      m_HttpHeader;
};


class CConn_ServiceStream : public CConn_IOStream
{
public:
    typedef SSERVICE_Extra SSERVICE_CBData;

    /// `net_info` and `extra` may be none; the stream keeps copies.
    CConn_ServiceStream(const std::string& service, TSERV_Type types = kServTypesAny,
                        const SConnNetInfo* net_info = 0, const SSERVICE_Extra* extra = 0,
                        const STimeout* timeout = kConnDefaultTimeout,
                        size_t buf_size = kConn_DefaultBufSize);
    ~CConn_ServiceStream();

    EIO_Status Fetch(const STimeout* timeout = kConnDefaultTimeout);

private:
    static EHTTP_HeaderParse x_ParseHeader(const char* header, void* data, int server_error);
    static int  x_Adjust(SConnNetInfo* net_info, void* data, unsigned int count);
    static void x_Cleanup(void* data);

    SSERVICE_CBData m_CBData;
    int             m_StatusCode;
    std::string     m_StatusText;
    std::string     m_HttpHeader;
};


class CConn_SocketStream : public CConn_IOStream
{
public:
    /// To the host and port of `net_info`, trying it max_try times.
    CConn_SocketStream(const SConnNetInfo& net_info, const void* data = 0, size_t size = 0,
                       TSOCK_Flags flags = fSOCK_LogDefault,
                       const STimeout* timeout = kConnDefaultTimeout,
                       size_t buf_size = kConn_DefaultBufSize);
};


/// A loop-back over memory: what is written is read back.
class CConn_MemoryStream : public CConn_IOStream
{
public:
    explicit CConn_MemoryStream(size_t buf_size = kConn_DefaultBufSize);
    /// Over `buf`, whose content is read first; destroyed with the stream
    /// only when owned.
    CConn_MemoryStream(BUF buf, EVornOwnership owner = eNoOwnership,
                       size_t buf_size = kConn_DefaultBufSize);
    /// The first reads return the `size` bytes at `ptr`; kept alive by the
    /// caller unless owned (then released as an array of char).
    CConn_MemoryStream(const void* ptr, size_t size, EVornOwnership owner,
                       size_t buf_size = kConn_DefaultBufSize);
    ~CConn_MemoryStream();

    /// Take everything not yet read.
    void ToString(std::string* str);
    void ToVector(std::vector<char>* vec);

private:
    const void* m_Ptr;
};


class CPipe;

/// A child process: writes go to its standard input, reads come from its
/// standard output.
class CConn_PipeStream : public CConn_IOStream
{
public:
    CConn_PipeStream(const std::string& cmd, const std::vector<std::string>& args,
                     unsigned int create_flags = 0, size_t pipe_size = 0,
                     const STimeout* timeout = kConnDefaultTimeout,
                     size_t buf_size = kConn_DefaultBufSize);
    ~CConn_PipeStream();

    /// Closes the child and keeps its exit code; when pending output cannot
    /// be flushed the child is left alone and the write status returned.
    EIO_Status Close(void) override;
    /// -1 until the child was closed through the stream.
    int GetExitCode(void) const { return m_ExitCode; }
    CPipe& GetPipe(void) { return *m_Pipe; }

private:
    CConn_PipeStream(CPipe* pipe, const std::string& cmd, const std::vector<std::string>& args,
                     unsigned int create_flags, const STimeout* timeout, size_t buf_size);

    CPipe* m_Pipe;
    int    m_ExitCode;
};


class CConn_NamedPipeStream : public CConn_IOStream
{
public:
    CConn_NamedPipeStream(const std::string& pipename, size_t pipesize = 0,
                          const STimeout* timeout = kConnDefaultTimeout,
                          size_t buf_size = kConn_DefaultBufSize);
};


/// An FTP control connection: commands are written, replies and data read.
class CConn_FtpStream : public CConn_IOStream
{
public:
    CConn_FtpStream(const std::string& host, const std::string& user,
                    const std::string& pass, const std::string& path = "",
                    unsigned short port = 0, TFTP_Flags flag = 0,
                    const SFTP_Callback* cmcb = 0,
                    const STimeout* timeout = kConnDefaultTimeout,
                    size_t buf_size = kConn_DefaultBufSize);
    CConn_FtpStream(const SConnNetInfo& net_info, TFTP_Flags flag = 0,
                    const SFTP_Callback* cmcb = 0,
                    const STimeout* timeout = kConnDefaultTimeout,
                    size_t buf_size = kConn_DefaultBufSize);

    /// Discards what is pending and ends the transfer in progress.
    virtual EIO_Status Drain(const STimeout* timeout = kConnDefaultTimeout);
};


class CConn_FTPDownloadStream : public CConn_FtpStream
{
public:
    CConn_FTPDownloadStream(const std::string& host, const std::string& file = "",
                            const std::string& user = "ftp",
                            const std::string& pass = "-anon@",
                            const std::string& path = "", unsigned short port = 0,
                            TFTP_Flags flag = 0, const SFTP_Callback* cmcb = 0,
                            uint64_t offset = 0,
                            const STimeout* timeout = kConnDefaultTimeout,
                            size_t buf_size = kConn_DefaultBufSize);
    CConn_FTPDownloadStream(const SConnNetInfo& net_info, TFTP_Flags flag = 0,
                            const SFTP_Callback* cmcb = 0, uint64_t offset = 0,
                            const STimeout* timeout = kConnDefaultTimeout,
                            size_t buf_size = kConn_DefaultBufSize);

private:
    void x_InitDownload(const std::string& file, uint64_t offset);
};


class CConn_FTPUploadStream : public CConn_FtpStream
{
public:
    CConn_FTPUploadStream(const std::string& host, const std::string& user,
                          const std::string& pass, const std::string& file = "",
                          const std::string& path = "", unsigned short port = 0,
                          TFTP_Flags flag = 0, uint64_t offset = 0,
                          const STimeout* timeout = kConnDefaultTimeout);
    CConn_FTPUploadStream(const SConnNetInfo& net_info, TFTP_Flags flag = 0,
                          uint64_t offset = 0,
                          const STimeout* timeout = kConnDefaultTimeout);

private:
    void x_InitUpload(const std::string& file, uint64_t offset);
};


/// Reads a local file; made by VornOpenURL.
class CConn_FileStream : public CConn_IOStream
{
public:
    explicit CConn_FileStream(const std::string& ifname);
};


/// A stream for a service name, a host and port, or a URL (http, https,
/// file, ftp); none for a text that names none of these.
CConn_IOStream* VornOpenURL(const std::string& url,
                            size_t buf_size = CConn_IOStream::kConn_DefaultBufSize);

} // namespace vorn

#endif
