// Connection streams over sockets, memory, pipes, named pipes, FTP and
// files, and the stream chosen for a URL.

#include <connect/vorn_conn_exception.hpp>
#include <connect/vorn_conn_stream.hpp>
#include <connect/vorn_namedpipe.hpp>
#include <connect/vorn_pipe.hpp>
#include <connect/vorn_socket_connector.hpp>
#include <connect/vorn_socket_cxx.hpp>
#include "vorn_conn_streambuf.hpp"

#include <cctype>
#include <cstring>

namespace vorn {

namespace {

typedef CConn_IOStream::TConn_Pair TConn_Pair;

const CConn_IOStream::TConn_Flags kBuffered =
    CConn_IOStream::fConnStream_BufferReads | CConn_IOStream::fConnStream_BufferWrites;
// FTP commands go out as written; replies and data are read buffered.
const CConn_IOStream::TConn_Flags kFtpFlags =
    CConn_IOStream::fConnStream_NoTie | CConn_IOStream::fConnStream_BufferReads;

TConn_Pair s_SocketConnectorBuilder(const SConnNetInfo& net_info, const void* data,
                                    size_t size, TSOCK_Flags flags)
{
    return TConn_Pair(SOCK_CreateConnectorEx(net_info.host, net_info.port, net_info.max_try,
                                             data, size, flags),
                      eIO_Unknown);
}

// The pipe is only lent to the connector, hence eNoOwnership: CConn_PipeStream deletes it.
TConn_Pair s_PipeConnectorBuilder(CPipe* pipe, const std::string& cmd,
                                  const std::vector<std::string>& args,
                                  unsigned int create_flags)
{
    return TConn_Pair(PIPE_CreateConnector(cmd, args, create_flags, pipe, eNoOwnership, 0),
                      eIO_Unknown);
}

TConn_Pair s_FtpConnectorBuilder(const SConnNetInfo* net_info, TFTP_Flags flag,
                                 const SFTP_Callback* cmcb, const STimeout* timeout)
{
    const STimeout* own = net_info->timeout;
    // True if net_info already has the wanted timeout. kConnDefaultTimeout is compared by address
    // before any field is read. Two separate timeouts of 30 s and 0 us count as the same, while a
    // null one matches only null.
    bool same = timeout == kConnDefaultTimeout || timeout == own
        || (timeout && own && timeout->sec == own->sec && timeout->usec == own->usec);
    if (same)
        return TConn_Pair(FTP_CreateConnector(net_info, flag, cmcb), eIO_Unknown);
    SConnNetInfo* copy = ConnNetInfo_Clone(net_info);
    if (copy)
        ConnNetInfo_SetTimeout(copy, timeout);
    CONNECTOR c = FTP_CreateConnector(copy, flag, cmcb);
    ConnNetInfo_Destroy(copy);
    return TConn_Pair(c, eIO_Unknown);
}

}  // namespace

CConn_SocketStream::CConn_SocketStream(const SConnNetInfo& net_info, const void* data,
                                       size_t size, TSOCK_Flags flags,
                                       const STimeout* timeout, size_t buf_size)
    : CConn_IOStream(s_SocketConnectorBuilder(net_info, data, size, flags), timeout,
                     buf_size, kBuffered)
{}

// Delegates so that the new pipe can be used twice: the base needs it for the connector before
// m_Pipe is initialized.
CConn_PipeStream::CConn_PipeStream(const std::string& cmd,
                                   const std::vector<std::string>& args,
                                   unsigned int create_flags, size_t pipe_size,
                                   const STimeout* timeout, size_t buf_size)
    : CConn_PipeStream(new CPipe(pipe_size), cmd, args, create_flags, timeout, buf_size)
{}

CConn_PipeStream::CConn_PipeStream(CPipe* pipe, const std::string& cmd,
                                   const std::vector<std::string>& args,
                                   unsigned int create_flags, const STimeout* timeout,
                                   size_t buf_size)
    : CConn_IOStream(s_PipeConnectorBuilder(pipe, cmd, args, create_flags), timeout,
                     buf_size, kBuffered),
      m_Pipe(pipe), m_ExitCode(-1)
{}

CConn_PipeStream::~CConn_PipeStream()
{
    // The connection reaches the pipe: it goes first.
    CConn_IOStream::Close();
    delete m_Pipe;
}

// Sends buffered output, then closes the pipe directly, as that call yields the exit code, and
// returns its status. If the output cannot be sent, nothing is closed, m_ExitCode keeps its value
// and the write status is returned.
EIO_Status CConn_PipeStream::Close(void)
{
    flush();
    if (!good())
        return Status(eIO_Write);
    EIO_Status status = m_Pipe->Close(&m_ExitCode);
    CConn_IOStream::Close();
    return status;
}

CConn_NamedPipeStream::CConn_NamedPipeStream(const std::string& pipename, size_t pipesize,
                                             const STimeout* timeout, size_t buf_size)
    : CConn_IOStream(TConn_Pair(NAMEDPIPE_CreateConnector(pipename, pipesize), eIO_Unknown),
                     timeout, buf_size, kBuffered)
{}

CConn_FtpStream::CConn_FtpStream(const std::string& host, const std::string& user,
                                 const std::string& pass, const std::string& path,
                                 unsigned short port, TFTP_Flags flag,
                                 const SFTP_Callback* cmcb, const STimeout* timeout,
                                 size_t buf_size)
    : CConn_IOStream(TConn_Pair(FTP_CreateConnectorSimple(host.c_str(), port, user.c_str(),
                                                          pass.c_str(), path.c_str(), flag,
                                                          cmcb),
                                eIO_Unknown),
                     timeout, buf_size, kFtpFlags)
{}

CConn_FtpStream::CConn_FtpStream(const SConnNetInfo& net_info, TFTP_Flags flag,
                                 const SFTP_Callback* cmcb, const STimeout* timeout,
                                 size_t buf_size)
    : CConn_IOStream(s_FtpConnectorBuilder(&net_info, flag, cmcb, timeout), timeout,
                     buf_size, kFtpFlags)
{}

// Throws away pending data and replies. It applies the given timeout for the while, empties the
// stream buffer and then the connection, puts the old timeouts back and clears the error state.
// Without a connection the result is eIO_Closed.
EIO_Status CConn_FtpStream::Drain(const STimeout* timeout)
{
    CONN conn = GetCONN();
    const STimeout* r_timeout = kConnDefaultTimeout;
    const STimeout* w_timeout = kConnDefaultTimeout;
    STimeout r_saved = {0, 0}, w_saved = {0, 0};
    char buf[1024];
    if (conn) {
        size_t n;
        r_timeout = CONN_GetTimeout(conn, eIO_Read);
        w_timeout = CONN_GetTimeout(conn, eIO_Write);
        // Copies the values, since the pointer may refer to storage that CONN_SetTimeout
        // overwrites below. A null or kConnDefaultTimeout pointer has no values to copy and is
        // kept as it is.
        if (r_timeout && r_timeout != kConnDefaultTimeout) {
            r_saved = *r_timeout;
            r_timeout = &r_saved;
        }
        if (w_timeout && w_timeout != kConnDefaultTimeout) {
            w_saved = *w_timeout;
            w_timeout = &w_saved;
        }
        CONN_SetTimeout(conn, eIO_ReadWrite, timeout);
        CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
        CONN_Write(conn, "NOOP\n", 5, &n, eIO_WritePersist);
    }
    // Error bits from earlier use would make read() fail at once and leave the buffered bytes in
    // place.
    clear();
    while (read(buf, sizeof(buf)))
        ;
    if (!conn)
        return eIO_Closed;
    EIO_Status status;
    // Reads straight from the connection, behind the stream buffer, until the status is no longer
    // eIO_Ok. eIO_Closed is the expected end and is returned as eIO_Ok; a timeout or another
    // failure is returned unchanged.
    for (;;) {
        size_t n = 0;
        status = CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPersist);
        if (status != eIO_Ok)
            break;
    }
    CONN_SetTimeout(conn, eIO_Read, r_timeout);
    CONN_SetTimeout(conn, eIO_Write, w_timeout);
    clear();
    return status == eIO_Closed ? eIO_Ok : status;
}

CConn_FTPDownloadStream::CConn_FTPDownloadStream(const std::string& host,
                                                 const std::string& file,
                                                 const std::string& user,
                                                 const std::string& pass,
                                                 const std::string& path,
                                                 unsigned short port, TFTP_Flags flag,
                                                 const SFTP_Callback* cmcb, uint64_t offset,
                                                 const STimeout* timeout, size_t buf_size)
    : CConn_FtpStream(host, user, pass, path, port, flag, cmcb, timeout, buf_size)
{
    if (!file.empty())
        x_InitDownload(file, offset);
}

// The path names the file to download here, so fFTP_IgnorePath is added to keep the connector from
// applying it as well.
CConn_FTPDownloadStream::CConn_FTPDownloadStream(const SConnNetInfo& net_info,
                                                 TFTP_Flags flag, const SFTP_Callback* cmcb,
                                                 uint64_t offset, const STimeout* timeout,
                                                 size_t buf_size)
    : CConn_FtpStream(net_info, flag | fFTP_IgnorePath, cmcb, timeout,
                      buf_size)
{
    if (net_info.path[0])
        x_InitDownload(net_info.path, offset);
}

// Sends the commands that start the transfer. Offset 1000 and file pub/a.txt give REST 1000 and
// then RETR pub/a.txt. The order matters, as REST sets the start of the transfer that follows it.
void CConn_FTPDownloadStream::x_InitDownload(const std::string& file, uint64_t offset)
{
    if (offset) {
        write("REST ", 5) << offset << '\n';
        // The state of the stream alone is not enough: the connection's write status is checked
        // too, and a failure there becomes badbit, so that the caller sees it on the stream.
        if (!good() || Status(eIO_Write) != eIO_Ok) {
            if (Status(eIO_Write) != eIO_Ok)
                setstate(badbit);
            return;
        }
    } else if (!good()) {
        return;
    }
    // A name that ends in a slash is taken as a directory and its names are listed: pub/ gives
    // NLST pub/. Both command words are 5 characters long with the blank, which the count in
    // write() relies on.
    bool listing = !file.empty() && file.back() == '/';
    write(listing ? "NLST " : "RETR ", 5) << file << '\n';
    if (Status(eIO_Write) != eIO_Ok)
        setstate(badbit);
}

CConn_FTPUploadStream::CConn_FTPUploadStream(const std::string& host,
                                             const std::string& user,
                                             const std::string& pass,
                                             const std::string& file,
                                             const std::string& path, unsigned short port,
                                             TFTP_Flags flag, uint64_t offset,
                                             const STimeout* timeout)
    : CConn_FtpStream(host, user, pass, path, port, flag, 0, timeout, 4096)
{
    if (!file.empty())
        x_InitUpload(file, offset);
}

CConn_FTPUploadStream::CConn_FTPUploadStream(const SConnNetInfo& net_info, TFTP_Flags flag,
                                             uint64_t offset, const STimeout* timeout)
    : CConn_FtpStream(net_info, flag | fFTP_IgnorePath, 0, timeout, 4096)
{
    if (net_info.path[0])
        x_InitUpload(net_info.path, offset);
}

// Sends the same kind of commands as the download, with STOR for the transfer, but without
// newlines and with a flush() after each. What the caller writes next is the data of the file.
void CConn_FTPUploadStream::x_InitUpload(const std::string& file, uint64_t offset)
{
    if (offset) {
        write("REST ", 5) << offset;
        flush();
        // Stops after a failed REST, since STOR without it would begin at the start of the file.
        if (Status(eIO_Write) != eIO_Ok || !good())
            return;
    } else if (!good()) {
        return;
    }
    write("STOR ", 5) << file;
    flush();
}

CConn_FileStream::CConn_FileStream(const std::string& ifname)
    : CConn_IOStream(TConn_Pair(FILE_CreateConnectorEx(ifname.c_str(), "", 0), eIO_Unknown),
                     0, 0, CConn_IOStream::fConnStream_NoTie)
{}

// Tells a plain service name from a URL or a host with port: a letter, then letters, digits or
// underscores. A bare host name such as localhost passes too, while host:80 fails at the colon.
static bool s_IsIdentifier(const std::string& s)
{
    // The cast is needed because isalpha and isalnum take values in the range of unsigned char,
    // and a plain char may be negative.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// Picks the stream by request method first, then by scheme. net_info is changed on the way and
// stays the caller's to destroy. Null means that the URL cannot be parsed, its scheme is not
// handled or a file URL names a host or port.
static CConn_IOStream* s_OpenURL(SConnNetInfo* net_info, const std::string& url,
                                 size_t buf_size)
{
    unsigned int host = 0;
    unsigned short port = 0;
    // The whole string has to be a host and port. host:443 leads to a plain socket stream, while
    // host:443/x has text left over and host:0 has no usable port.
    if (CSocketAPI::StringToHostPort(url, &host, &port) == url.size() && port)
        net_info->req_method = eHttpMethod_Connect;
    if (!ConnNetInfo_ParseURL(net_info, url.c_str()))
        return nullptr;
    if (net_info->req_method == eHttpMethod_Connect) {
        return new CConn_SocketStream(*net_info, 0, 0, fSOCK_LogDefault, net_info->timeout,
                                      buf_size);
    }
    switch (net_info->scheme) {
    case eScheme_Http:
    case eScheme_Https:
        return new CConn_HttpStream(net_info, "", 0, 0, 0, 0, 1, kConnDefaultTimeout,
                                    buf_size);
    case eScheme_File:
        if (net_info->host[0] || net_info->port)
            return nullptr;
        if (net_info->debug_printout) {
            // The log gets a clone with proxy, retry, timeout and header settings blanked, as they
            // have no bearing on reading a file. If the clone fails, just the log entry is left
            // out.
            SConnNetInfo* shown = ConnNetInfo_Clone(net_info);
            if (shown) {
                shown->req_method = eHttpMethod_Any;
                shown->http_proxy_host[0] = '\0';
                shown->http_proxy_port = 0;
                shown->max_try = 0;
                ConnNetInfo_SetTimeout(shown, 0);
                ConnNetInfo_SetUserHeader(shown, 0);
                shown->http_referer = 0;
                ConnNetInfo_Log(shown, eSev_Note, CORE_GetLOG());
                ConnNetInfo_Destroy(shown);
            }
        }
        return new CConn_FileStream(net_info->path);
    case eScheme_Ftp:
        // Without a user the login is anonymous. The password is filled in only in that case and
        // only if empty, so a given one is kept.
        if (!net_info->user[0]) {
            std::strcpy(net_info->user, "ftp");
            if (!net_info->pass[0])
                std::strcpy(net_info->pass, "-anon@");
        }
        return new CConn_FTPDownloadStream(*net_info, 0, 0, 0, net_info->timeout, buf_size);
    default:
        return nullptr;
    }
}

// Opens a service stream for a plain name and picks by scheme for the rest. The caller owns the
// result and has to test it both for null and for its state, since a stream that could not connect
// is still returned, with badbit set.
CConn_IOStream* VornOpenURL(const std::string& url, size_t buf_size)
{
    if (s_IsIdentifier(url)) {
        SConnNetInfo* net_info = ConnNetInfo_Create(url.c_str());
        CConn_IOStream* stream = new CConn_ServiceStream(url, kServTypesAny, net_info, 0,
                                                         kConnDefaultTimeout, 4096);
        ConnNetInfo_Destroy(net_info);
        return stream;
    }
    SConnNetInfo* net_info = ConnNetInfo_Create(0);
    if (!net_info)
        return nullptr;
    CConn_IOStream* stream = s_OpenURL(net_info, url, buf_size);
    ConnNetInfo_Destroy(net_info);
    return stream;
}

CConn_MemoryStream::CConn_MemoryStream(size_t buf_size)
    : CConn_IOStream(TConn_Pair(MEMORY_CreateConnector(), eIO_Unknown), 0, buf_size, kBuffered),
      m_Ptr(0)
{
}

// What the buffer holds counts as written, so that it is there to be read.
CConn_MemoryStream::CConn_MemoryStream(BUF buf, EVornOwnership owner, size_t buf_size)
    : CConn_IOStream(TConn_Pair(MEMORY_CreateConnectorEx(buf, owner == eTakeOwnership ? 1 : 0),
                                eIO_Unknown),
                     0, buf_size, kBuffered, 0, BUF_Size(buf)),
      m_Ptr(0)
{
}

// The stream buffer is given the data itself, so without ownership the caller has to keep it until
// the stream is gone. With eTakeOwnership it must come from new char[], because the destructor
// uses delete[].
CConn_MemoryStream::CConn_MemoryStream(const void* ptr, size_t size, EVornOwnership owner,
                                       size_t buf_size)
    : CConn_IOStream(TConn_Pair(MEMORY_CreateConnector(), eIO_Unknown), 0, buf_size, kBuffered,
                     static_cast<char*>(const_cast<void*>(ptr)), size),
      m_Ptr(owner == eTakeOwnership ? ptr : 0)
{
}

CConn_MemoryStream::~CConn_MemoryStream()
{
    // the stream buffer may still point into the data
    x_Destroy();
    delete[] static_cast<const char*>(m_Ptr);
}

template <class TContainer>
static void s_TakeAll(CConn_IOStream& stream, TContainer* dst)
{
    if ( !dynamic_cast<CConn_Streambuf*>(stream.rdbuf()) ) {
        dst->clear();
        return;
    }
    size_t size = 0;
    if (stream.good()) {
        // The distance from the read to the write position is what is still unread: 100 bytes
        // written and 30 read give 70. A stream that is not good counts as empty.
        std::streamoff diff = std::streamoff(stream.tellp()) - std::streamoff(stream.tellg());
        size = diff > 0 ? size_t(diff) : 0;
    }
    dst->resize(size);
    // An empty container has no element 0 to take the address of. The resize after read() drops
    // the part that was not delivered.
    if (size) {
        stream.read(&(*dst)[0], std::streamsize(size));
        dst->resize(size_t(stream.gcount()));
    }
}

// Moves the unread data into *str and replaces its contents. The bytes are consumed, so a second
// call gives only what was written since.
void CConn_MemoryStream::ToString(std::string* str)
{
    if ( !str ) {
        throw CIO_Exception(DIAG_COMPILE_INFO, 0, CIO_Exception::eIO_InvalidArg,
                            "CConn_MemoryStream::ToString(NULL) is not allowed");
    }
    s_TakeAll(*this, str);
}

void CConn_MemoryStream::ToVector(std::vector<char>* vec)
{
    if ( !vec ) {
        throw CIO_Exception(DIAG_COMPILE_INFO, 0, CIO_Exception::eIO_InvalidArg,
                            "CConn_MemoryStream::ToVector(NULL) is not allowed");
    }
    s_TakeAll(*this, vec);
}

}  // namespace vorn
