// The HTTP connector reading a response from a peer: the input is what a
// server on the loopback interface sends back (header and body).

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

using namespace vorn;

// Runs one HTTP exchange on a single thread, so the order of steps matters: the connector sends
// its request, the entry point accepts the connection and writes the input as the answer, and then
// the connector reads it. The listening socket is kept between inputs.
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
    socklen_t len = sizeof(sin);
    getsockname(s_Listen, reinterpret_cast<sockaddr*>(&sin), &len);
    s_Port = ntohs(sin.sin_port);
    listen(s_Listen, 64);
}

/// Refuses every retry so that one input is one exchange.
static int s_NoRetry(SConnNetInfo*, void*, unsigned int)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (s_Listen < 0)
        s_Setup();
    if (size > 200000)
        return 0;
    THttpConnFlags flags = fHCF_AdjustRedirects | fHCF_NoRequestIds;
    // The first byte picks the options and is still sent as part of the answer. An answer starting
    // with 'H' (0x48) has bit 8 set but not 1, 2, 4 or 16, so it runs as a GET with http11 off and
    // some debug output.
    if (size && (data[0] & 1))
        flags |= fHCF_HeaderToReader;
    if (size && (data[0] & 16))
        flags |= fHCF_DecodeInput;
    SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
    std::strcpy(ni->host, "127.0.0.1");
    ni->port = s_Port;
    std::strcpy(ni->path, "/");
    ni->req_method = size && (data[0] & 2) ? eHttpMethod_Head : eHttpMethod_Get;
    ni->http11 = size && (data[0] & 4);
    ni->debug_printout = size && (data[0] & 8) ? eDebugPrint_Some : eDebugPrint_None;
    ni->max_try = 1;
    static const STimeout kTmo = { 1, 0 };
    ConnNetInfo_SetTimeout(ni, &kTmo);
    CONN conn = nullptr;
    CONN_Create(HTTP_CreateConnectorEx(ni, flags, nullptr, nullptr, s_NoRetry, nullptr), &conn);
    // Released before the check so that a failed creation does not leak it.
    ConnNetInfo_Destroy(ni);
    if (!conn)
        return 0;

    // Send the request without waiting for the answer, then answer it.
    static const STimeout kZero = { 0, 0 };
    // The zero timeout makes this return without an answer, which cannot come before the code
    // below sends it.
    CONN_Wait(conn, eIO_Read, &kZero);
    int fd = accept(s_Listen, nullptr, nullptr);
    if (fd >= 0) {
        size_t done = 0;
        while (done < size) {
            ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // Marks the end of the answer, which a body without a stated length depends on.
        shutdown(fd, SHUT_WR);
    }
    char buf[4096];
    // Caps the reading at 1000 rounds of 4096 bytes, about 4 MB, should decoding make the body
    // much larger than the input.
    for (int i = 0; i < 1000; ++i) {
        size_t n = 0;
        if (CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain) != eIO_Ok)
            break;
    }
    CONN_Close(conn);
    if (fd >= 0)
        close(fd);
    return 0;
}
