// Class-layer socket owners.

#include <connect/vorn_socket_cxx.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;

namespace {
// Two seconds bound the calls that take this time-out, so a peer that stays silent fails the test
// instead of hanging it.
const STimeout kTmo = { 2, 0 };
}

TEST(CSocket, ConnectTimeoutsAndLongLines)
{
    std::string line(3000, 'L');
    CLoopbackServer server([&](int fd, int) {
        SendAll(fd, line + "\nrest");
        RecvUntil(fd, "", 500);
    });
    CSocket sock("127.0.0.1", server.Port(), &kTmo);
    ASSERT_NE(sock.GetSOCK(), nullptr);
    // Still open: a second connect is refused and changes nothing.
    SOCK before = sock.GetSOCK();
    EXPECT_EQ(sock.Connect("127.0.0.1", server.Port()), eIO_Unknown);
    EXPECT_EQ(sock.GetSOCK(), before);

    STimeout five = { 5, 0 };
    // One call with eIO_ReadWrite sets both directions; they are then read back one by one.
    ASSERT_EQ(sock.SetTimeout(eIO_ReadWrite, &kTmo), eIO_Ok);
    EXPECT_EQ(sock.GetTimeout(eIO_Read)->sec, 2u);
    EXPECT_EQ(sock.GetTimeout(eIO_Write)->sec, 2u);
    sock.SetTimeout(eIO_Read, &five);
    sock.SetTimeout(eIO_Write, nullptr);
    // Reading is now limited to 5 s and writing was set with a null pointer, which means no limit.
    // Asking for both directions at once gives the finite 5 s.
    EXPECT_EQ(sock.GetTimeout(eIO_ReadWrite)->sec, 5u);
    EXPECT_EQ(sock.SetTimeout(static_cast<EIO_Event>(9), &five), eIO_InvalidArg);
    EXPECT_EQ(sock.SetTimeout(eIO_Read, kConnDefaultTimeout), eIO_Ok);
    // The explicit 2 s go back in, so the reads below do not depend on what the default time-out
    // is.
    sock.SetTimeout(eIO_Read, &kTmo);

    std::string got;
    // The line feed ends the line but is not stored: 3000 characters come back, and "rest" stays
    // unread.
    EXPECT_EQ(sock.ReadLine(got), eIO_Ok);
    EXPECT_EQ(got, line);
    EXPECT_EQ(sock.GetPeerAddress(eSAF_Port), std::to_string(server.Port()));
    EXPECT_EQ(sock.Close(), eIO_Ok);
    EXPECT_EQ(sock.Read(nullptr, 1), eIO_Closed);
}

TEST(CSocket, ListeningAcceptAndPoll)
{
    // Port 0 lets the system pick a free port, which GetPort then reports for the client to use.
    CListeningSocket lsock(0, 4, fSOCK_BindLocal);
    ASSERT_EQ(lsock.GetStatus(), eIO_Ok);
    unsigned short port = lsock.GetPort(eNH_HostByteOrder);
    CSocket client("127.0.0.1", port, &kTmo);
    // Accept hands out a new CSocket that the test owns and deletes at its end.
    CSocket* accepted = nullptr;
    ASSERT_EQ(lsock.Accept(accepted, &kTmo), eIO_Ok);
    ASSERT_NE(accepted, nullptr);
    // The 2 s given to Accept limit the wait for a connection only; the accepted socket starts
    // without a read time-out.
    EXPECT_EQ(accepted->GetTimeout(eIO_Read), nullptr);

    // A closed socket is ready at once; an idle one is not.
    CSocket closed;
    std::vector<CSocketAPI::SPoll> polls = { { &closed, eIO_Read }, { accepted, eIO_Read } };
    size_t ready = 0;
    CSocketAPI::Poll(polls, &kTmo, &ready);
    EXPECT_EQ(ready, 1u);
    EXPECT_EQ(polls[0].m_REvent, eIO_Close);
    // An entry without an event is marked eIO_Open and is not counted, hence 1 ready out of 2.
    EXPECT_EQ(polls[1].m_REvent, eIO_Open);

    client.Write("x", 1);
    CTrigger trigger;
    trigger.Set();
    // The sent byte makes the accepted socket readable and Set does the same for the trigger. The
    // listening socket has no further connection waiting, so 2 of the 3 entries are ready.
    polls = { { accepted, eIO_Read }, { &trigger, eIO_Read }, { &lsock, eIO_Read } };
    EXPECT_EQ(CSocketAPI::Poll(polls, &kTmo, &ready), eIO_Ok);
    EXPECT_EQ(ready, 2u);
    EXPECT_EQ(polls[0].m_REvent, eIO_Read);
    EXPECT_EQ(polls[1].m_REvent, eIO_Read);
    delete accepted;
}

TEST(CSocket, DatagramsAndHelpers)
{
    CDatagramSocket rx, tx;
    ASSERT_EQ(rx.Bind(0), eIO_Ok);
    unsigned short port = SOCK_GetLocalPort(rx.GetSOCK(), eNH_HostByteOrder);
    ASSERT_EQ(tx.Connect(SOCK_GetLoopbackAddress(), port), eIO_Ok);
    ASSERT_EQ(tx.Send("ping", 4), eIO_Ok);
    // Send returning does not mean that the datagram can be read yet, so the receiver waits first.
    ASSERT_EQ(rx.Wait(&kTmo), eIO_Ok);
    char buf[16];
    size_t len;
    std::string from;
    ASSERT_EQ(rx.Recv(buf, sizeof(buf), &len, &from), eIO_Ok);
    EXPECT_EQ(std::string(buf, len), "ping");
    EXPECT_EQ(from, "127.0.0.1");

    EXPECT_EQ(CSocketAPI::ntoa(SOCK_GetLoopbackAddress()), "127.0.0.1");
    EXPECT_EQ(CSocketAPI::HostPortToString(SOCK_GetLoopbackAddress(), 80), "127.0.0.1:80");
    unsigned int host;
    unsigned short p;
    // The return value is the number of characters parsed: 9 for the address, 1 for the colon and
    // 4 for the port make 14, and parsing stops at the space.
    EXPECT_EQ(CSocketAPI::StringToHostPort("127.0.0.1:8080 x", &host, &p), 14u);
    EXPECT_EQ(p, 8080);
    // A space in place of the port is a format error, reported as the largest size_t.
    EXPECT_EQ(CSocketAPI::StringToHostPort("h: 80", &host, &p), static_cast<size_t>(-1));
    EXPECT_EQ(CSocketAPI::gethostbyname("127.0.0.1"), SOCK_GetLoopbackAddress());
}
