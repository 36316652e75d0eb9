// The FTP connector reading a server's replies: the input is everything
// the server sends on the control connection (greeting, login replies,
// feature lists and command replies).  No data connections are made.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_ftp_connector.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

using namespace vorn;

// Plays both ends of an FTP control connection inside one process. A server thread accepts one
// client and sends it the input without looking at the commands, while the main thread drives the
// connector through a fixed command list. The listening socket and its port are set up on the
// first input and shared by later ones.
static int s_Listen = -1;
static unsigned short s_Port = 0;

static void s_Setup(void)
{
    s_Listen = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(s_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s_Listen, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    // The bind left the port at 0, so the system picked a free one; it has to be read back for the
    // client.
    socklen_t len = sizeof(sin);
    getsockname(s_Listen, reinterpret_cast<sockaddr*>(&sin), &len);
    s_Port = ntohs(sin.sin_port);
    listen(s_Listen, 8);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (s_Listen < 0)
        s_Setup();
    if (size > 65536)
        return 0;
    // A separate thread is needed because the connector blocks while it waits for replies. The
    // thread reads data directly, so it must be joined before the entry point returns.
    std::thread server([data, size] {
        pollfd p = { s_Listen, POLLIN, 0 };
        // The time limit lets the join finish even when no client connects.
        if (poll(&p, 1, 2000) <= 0)
            return;
        int fd = accept(s_Listen, nullptr, nullptr);
        if (fd < 0)
            return;
        size_t done = 0;
        while (done < size) {
            ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // The client sees the end of the replies at once instead of waiting for its own timeout.
        shutdown(fd, SHUT_WR);
        char buf[4096];
        pollfd q = { fd, POLLIN, 0 };
        // Closing a socket with unread commands could reset the connection and lose replies still
        // on their way, so they are drained first.
        while (poll(&q, 1, 200) > 0 && recv(fd, buf, sizeof(buf), 0) > 0) {
        }
        close(fd);
    });
    TFTP_Flags flags = fFTP_UsePassive | (size && (data[0] & 1) ? fFTP_UseFeatures : 0);
    static SConnNetInfo* s_Info = nullptr;
    if (!s_Info) {
        s_Info = ConnNetInfo_Create(nullptr);
        s_Info->scheme = eScheme_Ftp;
        std::strcpy(s_Info->host, "127.0.0.1");
        s_Info->port = s_Port;
        std::strcpy(s_Info->user, "u");
        std::strcpy(s_Info->pass, "p");
        std::strcpy(s_Info->path, "/d");
        s_Info->max_try = 1;       // one connection per input
    }
    CONN conn = nullptr;
    CONN_Create(FTP_CreateConnector(s_Info, flags, nullptr), &conn);
    if (conn) {
        static const STimeout kTmo = { 1, 0 };
        CONN_SetTimeout(conn, eIO_Open, &kTmo);
        CONN_SetTimeout(conn, eIO_ReadWrite, &kTmo);
        CONN_SetTimeout(conn, eIO_Close, &kTmo);
        static const char* const kCommands[] = {
            "PWD\n", "SYST\n", "SIZE f\n", "MDTM f\n", "REN \"a b\" c\n", "MKD x\n", "NOOP\n"
        };
        for (const char* cmd : kCommands) {
            size_t n;
            if (CONN_Write(conn, cmd, std::strlen(cmd), &n, eIO_WritePlain) != eIO_Ok)
                break;
            char buf[256];
            CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
        }
        CONN_Close(conn);
    }
    // Joined after CONN_Close, whose hang-up ends the drain loop early.
    server.join();
    return 0;
}
