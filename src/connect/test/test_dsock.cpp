// Datagram sockets on the loopback interface.

#include <connect/vorn_socket.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

using namespace vorn;
using vorn_test::CLogCapture;

namespace {
const STimeout kTmo = { 2, 0 };

SOCK s_Bound(unsigned short* port)
{
    SOCK s = nullptr;
    EXPECT_EQ(DSOCK_Create(&s), eIO_Ok);
    EXPECT_EQ(DSOCK_Bind(s, 0), eIO_Ok);
    *port = SOCK_GetLocalPort(s, eNH_HostByteOrder);
    SOCK_SetTimeout(s, eIO_ReadWrite, &kTmo);
    return s;
}
}  // namespace

TEST(Dsock, ComposedMessagesAndPartialReads)
{
    unsigned short rport, sport;
    SOCK rx = s_Bound(&rport), tx = s_Bound(&sport);
    EXPECT_NE(rport, 0);
    EXPECT_TRUE(SOCK_IsDatagram(rx));

    size_t n;
    ASSERT_EQ(SOCK_Write(tx, "abc", 3, &n, eIO_WritePlain), eIO_Ok);
    ASSERT_EQ(SOCK_Write(tx, "defg", 4, &n, eIO_WritePlain), eIO_Ok);
    ASSERT_EQ(DSOCK_SendMsg(tx, "127.0.0.1", rport, nullptr, 0), eIO_Ok);
    ASSERT_EQ(DSOCK_WaitMsg(rx, &kTmo), eIO_Ok);
    char buf[128];
    size_t len;
    unsigned int from;
    unsigned short from_port;
    ASSERT_EQ(DSOCK_RecvMsg(rx, buf, sizeof(buf), 0, &len, &from, &from_port), eIO_Ok);
    EXPECT_EQ(std::string(buf, len), "abcdefg");
    EXPECT_EQ(from, SOCK_GetLoopbackAddress());
    EXPECT_EQ(from_port, sport);

    // A write after sending starts a new message.
    ASSERT_EQ(SOCK_Write(tx, "new", 3, &n, eIO_WritePlain), eIO_Ok);
    std::string big(100, 'x');
    big[40] = 'y';
    ASSERT_EQ(DSOCK_Connect(tx, "127.0.0.1", rport), eIO_Ok);   // also wipes "new"
    ASSERT_EQ(DSOCK_SendMsg(tx, nullptr, 0, big.data(), big.size()), eIO_Ok);
    ASSERT_EQ(DSOCK_RecvMsg(rx, buf, 40, 0, &len, nullptr, nullptr), eIO_Ok);
    EXPECT_EQ(len, 100u);
    EXPECT_EQ(SOCK_GetCount(rx, eIO_Read), 100u);
    EXPECT_EQ(SOCK_GetPosition(rx, eIO_Read), 40u);
    EXPECT_EQ(SOCK_GetCount(tx, eIO_Write), 100u);
    ASSERT_EQ(SOCK_Read(rx, buf, sizeof(buf), &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(n, 60u);
    EXPECT_EQ(buf[0], 'y');
    EXPECT_EQ(SOCK_Read(rx, buf, sizeof(buf), &n, eIO_ReadPlain), eIO_Closed);
    EXPECT_EQ(DSOCK_GetMessageCount(rx, eIO_Read), 2u);
    EXPECT_EQ(DSOCK_GetMessageCount(tx, eIO_Write), 2u);

    // No message in time.
    static const STimeout kShort = { 0, 100000 };
    EXPECT_EQ(DSOCK_WaitMsg(rx, &kShort), eIO_Timeout);
    SOCK_Close(rx);
    SOCK_Close(tx);
}

TEST(Dsock, AddressesRefusalsAndLog)
{
    unsigned short port;
    SOCK s = s_Bound(&port);
    {
        CLogCapture log;
        EXPECT_EQ(DSOCK_SendMsg(s, nullptr, 0, "x", 1), eIO_Unknown);
        EXPECT_EQ(log.Count("incomplete, missing host:port"), 1u) << log.All();
        EXPECT_EQ(DSOCK_Connect(s, "127.0.0.1", 0), eIO_InvalidArg);
        EXPECT_EQ(log.Count("incomplete, missing port"), 1u) << log.All();
    }
    SOCK other = nullptr;
    ASSERT_EQ(DSOCK_Create(&other), eIO_Ok);
    EXPECT_EQ(DSOCK_Bind(other, port), eIO_Closed);            // in use
    SOCK_Close(other);

    EXPECT_EQ(SOCK_Shutdown(s, eIO_Write), eIO_InvalidArg);
    EXPECT_EQ(SOCK_Abort(s), eIO_InvalidArg);
    EXPECT_EQ(SOCK_Reconnect(s, "127.0.0.1", 9, &kTmo), eIO_InvalidArg);
    EXPECT_EQ(DSOCK_WipeMsg(s, eIO_Close), eIO_InvalidArg);
    EXPECT_EQ(DSOCK_SetBroadcast(s, 1), eIO_Ok);
    size_t n;
    EXPECT_EQ(SOCK_Write(s, "x", 1, &n, eIO_WriteOutOfBand), eIO_NotSupported);

    // Stream sockets are not datagram sockets.
    LSOCK l;
    ASSERT_EQ(LSOCK_Create(0, 1, &l), eIO_Ok);
    SOCK stream = nullptr;
    ASSERT_EQ(SOCK_Create("127.0.0.1", LSOCK_GetPort(l, eNH_HostByteOrder), &kTmo, &stream),
              eIO_Ok);
    EXPECT_EQ(DSOCK_Bind(stream, 0), eIO_InvalidArg);
    SOCK_Close(stream);
    LSOCK_Close(l);

    CLogCapture log;
    SOCK_SetDataLogging(s, eOn);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DSOCK_SendMsg(s, "127.0.0.1", port, "hello", 5), eIO_Ok);
    ASSERT_EQ(DSOCK_Connect(s, nullptr, 0), eIO_Ok);
    EXPECT_EQ(log.Count("Disassociated"), 1u) << log.All();
    SOCK_Close(s);
    EXPECT_EQ(log.Count("Closing (out: 15 bytes/3 msgs, in: 0 bytes/0 msgs)"), 1u) << log.All();
}

TEST(Dsock, EventLogPrefix)
{
    CLogCapture log;
    SOCK s = nullptr;
    ASSERT_EQ(DSOCK_CreateEx(&s, fSOCK_LogOn), eIO_Ok);
    int fd = -1;
    SOCK_GetOSHandle(s, &fd, sizeof(fd));
    ASSERT_EQ(DSOCK_Bind(s, 0), eIO_Ok);
    const std::string port = std::to_string(SOCK_GetLocalPort(s, eNH_HostByteOrder));
    ASSERT_EQ(DSOCK_Connect(s, "127.0.0.1", SOCK_GetLocalPort(s, eNH_HostByteOrder)), eIO_Ok);
    ASSERT_EQ(DSOCK_SendMsg(s, nullptr, 0, "hi", 2), eIO_Ok);
    SOCK_Close(s);

    // The local port in parentheses once bound, then the peer.
    const std::string sock = "DSOCK#[0-9]+\\[" + std::to_string(fd) + "\\]";
    const std::string bound = sock + "@\\(:" + port + "\\)";
    const std::string peer = "127\\.0\\.0\\.1:" + port;
    const std::string lines[] = {
        sock + ": Created",
        bound + ": Bound @\\(:" + port + "\\)",
        bound + peer + ": Associated with " + peer,
        bound + peer + ": Written to " + peer + ", msg# 0",
        bound + peer + ": Closing \\(out: 2 bytes/1 msg, in: 0 bytes/0 msgs\\)",
    };
    const std::string all = log.All();
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_search(all, std::regex("(^|\n)[A-Za-z]+: " + line + "\n")))
            << line << "\n" << all;
}
