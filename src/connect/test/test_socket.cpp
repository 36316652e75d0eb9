// Stream and listening sockets, waiting, polling, triggers and host names,
// against servers on the loopback interface.

#include <connect/vorn_socket.hpp>
#include <connect/vorn_tls.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;

namespace {
const STimeout kTwoSec = { 2, 0 };

// The two-second limit covers the connect and then each direction of traffic, so a silent server
// makes a test fail instead of hang. EXPECT_EQ records a failed connect without leaving the
// function, so the result can be null and has to be checked before use.
SOCK s_Connect(unsigned short port, TSOCK_Flags flags = fSOCK_LogDefault)
{
    SOCK sock = nullptr;
    EXPECT_EQ(SOCK_CreateEx("127.0.0.1", port, &kTwoSec, &sock, nullptr, 0, flags),
              eIO_Ok);
    if (sock)
        SOCK_SetTimeout(sock, eIO_ReadWrite, &kTwoSec);
    return sock;
}

/// A server that sends the text and closes.
CLoopbackServer::THandler s_Sends(const std::string& text)
{
    // The text is captured by value because the handler runs after this function has returned,
    // when a temporary argument no longer exists.
    return [text](int fd, int) { SendAll(fd, text); };
}
}  // namespace

TEST(Sock, CreateRefusesBadArgumentsAndClosedPorts)
{
    // A junk non-null start value lets the null check below prove that the failing call itself
    // clears the output.
    SOCK sock = reinterpret_cast<SOCK>(1);
    EXPECT_EQ(SOCK_Create("127.0.0.1", 0, &kTwoSec, &sock), eIO_InvalidArg);
    EXPECT_EQ(sock, nullptr);
    EXPECT_EQ(SOCK_Create(nullptr, 80, &kTwoSec, &sock), eIO_InvalidArg);

    // A port nobody listens on: find one by binding and closing.
    LSOCK l;
    // Port 0 asks the system for a free port, and LSOCK_GetPort reads back the number it picked.
    ASSERT_EQ(LSOCK_Create(0, 1, &l), eIO_Ok);
    unsigned short port = LSOCK_GetPort(l, eNH_HostByteOrder);
    LSOCK_Close(l);
    EXPECT_EQ(SOCK_Create("127.0.0.1", port, &kTwoSec, &sock), eIO_Closed);
    EXPECT_EQ(sock, nullptr);
    {
        CLogCapture log;
        // The .invalid domain is reserved and does not resolve. A failed lookup is reported as
        // Unknown, which keeps it apart from the Closed of a refused port.
        EXPECT_EQ(SOCK_Create("no-such-host.invalid", 80, &kTwoSec, &sock), eIO_Unknown);
        EXPECT_EQ(log.Count("Failed SOCK_gethostbyname(\"no-such-host.invalid\")"), 1u);
    }
}

TEST(Sock, FirstOperationIgnoresBrokenPipe)
{
    struct sigaction sa;
    sigaction(SIGPIPE, nullptr, &sa);
    EXPECT_EQ(SOCK_InitializeAPI(), eIO_Ok);
    sigaction(SIGPIPE, nullptr, &sa);
    // With the default action of SIGPIPE, a write to a peer that has gone would end the whole
    // process instead of returning an error status.
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
}

TEST(Sock, PlainPeekPersistReads)
{
    // The 60 bytes are the base for the counts below: 4 taken by the plain read plus 56 by the
    // persistent read.
    CLoopbackServer server(s_Sends(std::string(60, 'x')));
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);

    char buf[100];
    size_t n;
    EXPECT_EQ(SOCK_Read(sock, buf, 0, &n, eIO_ReadPlain), eIO_Ok);   // no blocking
    ASSERT_EQ(SOCK_Read(sock, buf, 10, &n, eIO_ReadPeek), eIO_Ok);
    EXPECT_EQ(n, 10u);
    ASSERT_EQ(SOCK_Read(sock, buf, 4, &n, eIO_ReadPlain), eIO_Ok);    // same bytes first
    EXPECT_EQ(n, 4u);
    // The peek of 10 bytes does not move the position; the 4 bytes actually consumed do.
    EXPECT_EQ(SOCK_GetPosition(sock, eIO_Read), 4u);
    // Persistent read of more than the peer sends ends in Closed with the count.
    EXPECT_EQ(SOCK_Read(sock, buf, 100, &n, eIO_ReadPersist), eIO_Closed);
    EXPECT_EQ(n, 56u);
    EXPECT_EQ(SOCK_Status(sock, eIO_Read), eIO_Closed);
    // The same empty read gave Ok at the start. Once the end of the stream has been seen it
    // reports Closed, so a zero size works as a status query.
    EXPECT_EQ(SOCK_Read(sock, buf, 0, &n, eIO_ReadPlain), eIO_Closed);
    // 4 + 56 = 60: the 10 peeked bytes are not counted twice.
    EXPECT_EQ(SOCK_GetCount(sock, eIO_Read), 60u);
    // The stream is already closed here, so getting NotSupported rather than Closed shows that an
    // unknown method is refused whatever the state of the stream.
    EXPECT_EQ(SOCK_Read(sock, buf, 1, &n, static_cast<EIO_ReadMethod>(7)), eIO_NotSupported);
    EXPECT_EQ(SOCK_Close(sock), eIO_Ok);
}

// Each case sends the input, reads one line into a buffer of the given size and then drains the
// connection to see what was left. LF, CR LF and NUL end a line and are dropped, while a CR
// without a following LF is kept as data. A full buffer ends the line too: "abc\n" with size 2
// gives "ab" and leaves "c\n".
TEST(Sock, ReadLineCases)
{
    struct {
        std::string input;
        size_t size;
        std::string line;
        std::string rest;
    } cases[] = {
        { "ab\r\ncd", 16, "ab", "cd" },
        { "a\rb\n", 16, "a\rb", "" },
        { "abc\n", 2, "ab", "c\n" },
        // a line end right after a full line stays for the next line
        { "ab\ncd", 2, "ab", "\ncd" },
        { "ab\r\ncd", 2, "ab", "\r\ncd" },
        { "xy", 16, "xy", "" },
        { std::string("z\0w", 3), 16, "z", "w" },
    };
    for (auto& c : cases) {
        CLoopbackServer server(s_Sends(c.input));
        SOCK sock = s_Connect(server.Port());
        ASSERT_NE(sock, nullptr);
        char line[16];
        // The filler makes sure that a zero found at line[n] was written by the call and was not
        // there by chance.
        std::memset(line, '#', sizeof(line));
        size_t n;
        SOCK_ReadLine(sock, line, c.size, &n);
        EXPECT_EQ(std::string(line, n), c.line);
        // A terminator is expected just when there is room for it. With size 2 and the line "ab",
        // line[2] lies outside the size the call was given.
        if (n < c.size) {
            EXPECT_EQ(line[n], '\0');
        }
        char rest[16];
        size_t r = 0;
        // The persistent read goes on until the server closes, so it collects everything the line
        // read left, including a line end that was put back. With nothing left, r is 0 and the
        // comparison is with an empty string.
        SOCK_Read(sock, rest, sizeof(rest), &r, eIO_ReadPersist);
        EXPECT_EQ(std::string(rest, r), c.rest);
        SOCK_Close(sock);
    }
}

TEST(Sock, DataLogMasksCredentialsWhereverAWriteEnds)
{
    const std::string req = "GET / HTTP/1.0\r\nX-A: Authorization: no\r\n"
        "Authorization: Basic dXNlcjpwdw==\r\nProxy-Authorization: Basic cHJveHk=\r\n\r\n";
    // Each character of a credential becomes one asterisk and blanks stay, so "Basic dXNlcjpwdw=="
    // turns into 5 and 12 asterisks. The word "Authorization:" inside the X-A line is not at the
    // start of a line, so the text after it stays readable.
    const std::string masked = "GET / HTTP/1.0\r\nX-A: Authorization: no\r\n"
        "Authorization: ***** ************\r\nProxy-Authorization: ***** ********\r\n\r\n";
    CLoopbackServer server([&](int fd, int) { RecvUntil(fd, "\r\n\r\n"); },
                           static_cast<int>(req.size()));
    // The request is split at each position in turn: inside a header name, inside a value, between
    // CR and LF. A cut of 0 makes the first write empty. The log has to come out the same each
    // time, so what is known about the current line must carry over from one write to the next.
    for (size_t cut = 0; cut < req.size(); ++cut) {
        SOCK sock = s_Connect(server.Port(), fSOCK_LogOn);
        ASSERT_NE(sock, nullptr);
        // The capture starts after the connect but includes the close. Raw() still has to equal
        // the data alone, without the text of the events.
        CLogCapture log;
        size_t n;
        SOCK_Write(sock, req.data(), cut, &n, eIO_WritePersist);
        SOCK_Write(sock, req.data() + cut, req.size() - cut, &n, eIO_WritePersist);
        SOCK_Close(sock);
        EXPECT_EQ(log.Raw(), masked) << "cut at " << cut;
    }
    // Logging switched on in the middle of a value: the unseen start of the
    // line is taken for a secret.
    CLoopbackServer other([&](int fd, int) { RecvUntil(fd, "\r\n\r\n"); });
    SOCK sock = s_Connect(other.Port(), fSOCK_LogOff);
    ASSERT_NE(sock, nullptr);
    CLogCapture log;
    size_t n;
    const std::string unseen = "GET / HTTP/1.0\r\nAuthorization: Basic dXNl";
    const std::string seen = "cjpwdw==\r\nX: 1\r\n\r\n";
    SOCK_Write(sock, unseen.data(), unseen.size(), &n, eIO_WritePersist);
    // Up to this call the log has seen nothing of the stream, so it cannot know that the next
    // bytes continue an Authorization value.
    SOCK_SetDataLogging(sock, eOn);
    SOCK_Write(sock, seen.data(), seen.size(), &n, eIO_WritePersist);
    SOCK_Close(sock);
    // The 8 characters of "cjpwdw==" give 8 asterisks. The line break ends the guess, and "X: 1"
    // is shown as it is.
    EXPECT_EQ(log.Raw(), "********\r\nX: 1\r\n\r\n");
}

TEST(Sock, ZeroTimeoutConnectIsPendingAndSendsInitialDataFirst)
{
    // Declared before the server so that it outlives the handler that writes to it.
    std::string got;
    CLoopbackServer server([&](int fd, int) { got = RecvUntil(fd, "later"); });
    static const STimeout kZero = { 0, 0 };
    SOCK sock = nullptr;
    ASSERT_EQ(SOCK_CreateEx("127.0.0.1", server.Port(), &kZero, &sock, "first:", 6,
                            fSOCK_LogDefault), eIO_Ok);
    // Pending until a write or wait completes the connection.
    EXPECT_NE(SOCK_Status(sock, eIO_Open), eIO_Closed);
    EXPECT_EQ(SOCK_Wait(sock, eIO_Open, &kTwoSec), eIO_Ok);
    EXPECT_EQ(SOCK_Status(sock, eIO_Open), eIO_Ok);
    // This socket was not made by s_Connect, so its read and write limits have to be set here.
    SOCK_SetTimeout(sock, eIO_ReadWrite, &kTwoSec);
    size_t n;
    // The six bytes given at creation must leave ahead of this write, which is why the server ends
    // up with "first:later" and not the reverse.
    ASSERT_EQ(SOCK_Write(sock, "later", 5, &n, eIO_WritePersist), eIO_Ok);
    SOCK_Close(sock);
    // The handler fills the string on the server's side, so it must have finished before the
    // string is compared.
    ASSERT_TRUE(server.WaitServed(1));
    EXPECT_EQ(got, "first:later");
}

TEST(Sock, WritesToAClosedPeerEndClosed)
{
    CLoopbackServer server([](int fd, int) {
        RecvUntil(fd, "go");
        // Lingering switched on with a time of zero makes the close send a reset instead of an
        // orderly end of stream.
        struct linger lg = { 1, 0 };      // reset, so the client sees it at once
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
    });
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);
    size_t n;
    ASSERT_EQ(SOCK_Write(sock, "go", 2, &n, eIO_WritePersist), eIO_Ok);
    // The handler has to be done before the big writes start; otherwise they could run while the
    // peer is still open.
    ASSERT_TRUE(server.WaitServed(1));
    std::string big(1 << 16, 'w');
    EIO_Status st = eIO_Ok;
    // A write can still succeed until the reset has been processed locally, so the test retries
    // with a short pause. The cap of 50 rounds keeps a missing reset from looping forever.
    for (int i = 0; i < 50 && st == eIO_Ok; ++i) {
        st = SOCK_Write(sock, big.data(), big.size(), &n, eIO_WritePlain);
        if (st == eIO_Ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(st, eIO_Closed);
    // The closed state stays with the socket and can be asked for later without another write.
    EXPECT_EQ(SOCK_Status(sock, eIO_Write), eIO_Closed);
    SOCK_Close(sock);
}

TEST(Sock, ShutdownWaitAndAbort)
{
    CLoopbackServer server([](int fd, int) { RecvUntil(fd, "", 2000); });
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);
    EXPECT_EQ(SOCK_Wait(sock, eIO_Write, &kTwoSec), eIO_Ok);
    EXPECT_EQ(SOCK_Shutdown(sock, eIO_Write), eIO_Ok);
    {
        CLogCapture log;
        // The same wait succeeded before the shutdown. Now it ends with Closed and one log line,
        // without using up its two seconds.
        EXPECT_EQ(SOCK_Wait(sock, eIO_Write, &kTwoSec), eIO_Closed);
        EXPECT_EQ(log.Count("[SOCK::Wait(W)]  Socket already shut down"), 1u);
    }
    EXPECT_EQ(SOCK_Shutdown(sock, static_cast<EIO_Event>(9)), eIO_InvalidArg);
    // Abort drops the connection but not the handle, which still has to go through SOCK_Close.
    // That call then returns Closed because there is no connection left to close.
    EXPECT_EQ(SOCK_Abort(sock), eIO_Ok);
    EXPECT_EQ(SOCK_Status(sock, eIO_Read), eIO_Closed);
    EXPECT_EQ(SOCK_Close(sock), eIO_Closed);
}

TEST(Sock, OSHandleTakeoverAndWrapping)
{
    CLoopbackServer server(s_Sends("hello"), 1);
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);
    int fd = -1;
    // The size must match that of the descriptor type exactly. The refused call leaves the socket
    // intact, as the next call shows.
    EXPECT_EQ(SOCK_GetOSHandleEx(sock, &fd, 8, eNoOwnership), eIO_InvalidArg);
    // Taking ownership detaches the descriptor from the socket. The SOCK_Close below therefore
    // reports Closed and must leave fd open for the wrapping that follows.
    ASSERT_EQ(SOCK_GetOSHandleEx(sock, &fd, sizeof(fd), eTakeOwnership), eIO_Ok);
    EXPECT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);            // still open
    EXPECT_EQ(SOCK_Close(sock), eIO_Closed);

    // The descriptor wraps into a new (server-side) socket.
    SOCK top = nullptr;
    EXPECT_EQ(SOCK_CreateOnTop(&fd, 8, &top), eIO_InvalidArg);
    ASSERT_EQ(SOCK_CreateOnTop(&fd, sizeof(fd), &top), eIO_Ok);
    // A wrapped descriptor counts as server side even though this one began as a client
    // connection.
    EXPECT_TRUE(SOCK_IsServerSide(top));
    SOCK_SetTimeout(top, eIO_Read, &kTwoSec);
    char buf[8];
    size_t n;
    // All 5 bytes asked for arrive, so the result is Ok even though the server closes right after
    // them.
    EXPECT_EQ(SOCK_Read(top, buf, 5, &n, eIO_ReadPersist), eIO_Ok);
    EXPECT_EQ(std::string(buf, n), "hello");
    // A server-side socket reconnects only to a given host and port.
    EXPECT_EQ(SOCK_Reconnect(top, nullptr, 0, &kTwoSec), eIO_InvalidArg);
    SOCK_Close(top);

    // A listening descriptor has no peer.
    LSOCK l;
    ASSERT_EQ(LSOCK_Create(0, 1, &l), eIO_Ok);
    int lfd;
    // This call does not take ownership, so lfd still belongs to the listening socket and is
    // closed along with it.
    ASSERT_EQ(LSOCK_GetOSHandle(l, &lfd, sizeof(lfd)), eIO_Ok);
    EXPECT_EQ(SOCK_CreateOnTop(&lfd, sizeof(lfd), &top), eIO_Closed);
    LSOCK_Close(l);
}

TEST(Sock, UnixPathTooLong)
{
    CLogCapture log;
    // 108 characters plus the terminating zero make the 109 bytes in the message, one more than a
    // UNIX address has room for.
    std::string path(108, 'p');
    SOCK sock;
    EXPECT_EQ(SOCK_CreateUNIX(path.c_str(), &kTwoSec, &sock, nullptr, 0, 0), eIO_InvalidArg);
    EXPECT_EQ(log.Count("Path too long (109 vs 108 bytes allowed)"), 1u);
    EXPECT_EQ(SOCK_CreateUNIX("", &kTwoSec, &sock, nullptr, 0, 0), eIO_InvalidArg);
}

TEST(Sock, UnixSocketsConnectAndAccept)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vorn_usockXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/s";
    LSOCK l;
    ASSERT_EQ(LSOCK_CreateUNIX(path.c_str(), 1, &l, 0), eIO_Ok);
    SOCK c = nullptr, s = nullptr;
    // The connect finishes before anyone accepts, because the system queues it on the listening
    // socket. That lets one thread play both sides.
    ASSERT_EQ(SOCK_CreateUNIX(path.c_str(), &kTwoSec, &c, "u", 1, 0), eIO_Ok);
    EXPECT_TRUE(SOCK_IsUNIX(c));
    // UNIX sockets have no port numbers, so the answer is 0.
    EXPECT_EQ(SOCK_GetLocalPortEx(c, 1, eNH_HostByteOrder), 0);
    ASSERT_EQ(LSOCK_Accept(l, &kTwoSec, &s), eIO_Ok);
    SOCK_SetTimeout(s, eIO_Read, &kTwoSec);
    SOCK_SetTimeout(c, eIO_Write, &kTwoSec);
    size_t n;
    // The "u" given at creation is still held back; an empty write is enough to send it.
    EXPECT_EQ(SOCK_Write(c, nullptr, 0, &n, eIO_WritePlain), eIO_Ok);   // flushes "u"
    char ch = 0;
    EXPECT_EQ(SOCK_Read(s, &ch, 1, &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(ch, 'u');
    SOCK_Close(c);
    SOCK_Close(s);
    LSOCK_Close(l);
    // If closing the listening socket left its file behind, rmdir would fail because the directory
    // would not be empty.
    EXPECT_NE(access(path.c_str(), F_OK), 0);     // the file went with it
    rmdir(dir);
}

TEST(Lsock, PortsAcceptTimeoutAndSecureRefusal)
{
    LSOCK l, again;
    ASSERT_EQ(LSOCK_CreateEx(0, 4, &l, fSOCK_BindLocal), eIO_Ok);
    unsigned short port = LSOCK_GetPort(l, eNH_HostByteOrder);
    EXPECT_NE(port, 0);
    // A port that is already taken is reported as Closed.
    EXPECT_EQ(LSOCK_CreateEx(port, 4, &again, fSOCK_BindLocal), eIO_Closed);

    static const STimeout kZero = { 0, 0 };
    SOCK s;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(LSOCK_AcceptEx(l, &kZero, &s, 0), eIO_Timeout);
    // A zero timeout makes the accept a single check. The bound is wide so that a busy machine
    // does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    // No client is waiting, yet the result is not Timeout, so the secure flag is refused before
    // any waiting takes place.
    EXPECT_EQ(LSOCK_AcceptEx(l, &kZero, &s, fSOCK_Secure), eIO_NotSupported);

    // The connection sits in the listening queue until the accept below, so the same thread can do
    // both.
    SOCK c = s_Connect(port);
    ASSERT_EQ(LSOCK_Accept(l, &kTwoSec, &s), eIO_Ok);
    EXPECT_TRUE(SOCK_IsServerSide(s));
    // An accepted socket shares the port number of the socket that accepted it.
    EXPECT_EQ(SOCK_GetLocalPort(s, eNH_HostByteOrder), port);
    SOCK_Close(s);
    SOCK_Close(c);
    EXPECT_EQ(LSOCK_Close(l), eIO_Ok);
}

TEST(Poll, TimeoutsBufferedDataBadEventsAndTriggers)
{
    // The server stays silent until it gets "go", which makes the first poll time out. After
    // sending it keeps reading, so the connection stays up for the later polls.
    CLoopbackServer server([](int fd, int) {
        RecvUntil(fd, "go", 3000);
        SendAll(fd, "data");
        RecvUntil(fd, "", 1000);
    });
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);

    static const STimeout kFifth = { 0, 200000 };
    SSOCK_Poll p[2] = { { sock, eIO_Read, eIO_Open }, { nullptr, eIO_Read, eIO_Open } };
    // A junk value, so that the 0 expected below must have been written by the call.
    size_t ready = 9;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SOCK_Poll(1, p, &kFifth, &ready), eIO_Timeout);
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(ready, 0u);
    // The lower limit is a little under the 200 ms asked for to allow for timer rounding, and the
    // upper one leaves room for a loaded machine.
    EXPECT_GE(waited, std::chrono::milliseconds(180));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));

    size_t n;
    SOCK_Write(sock, "go", 2, &n, eIO_WritePersist);
    char c;
    ASSERT_EQ(SOCK_Read(sock, &c, 1, &n, eIO_ReadPeek), eIO_Ok);   // now buffered
    // A null timeout means waiting without limit. The peek may have moved all the data out of the
    // system's buffer, so a poll that looked just at the descriptor could hang here.
    EXPECT_EQ(SOCK_Poll(1, p, nullptr, &ready), eIO_Ok);           // no blocking
    EXPECT_EQ(p[0].revent, eIO_Read);

    p[0].event = static_cast<EIO_Event>(5);
    EXPECT_EQ(SOCK_Poll(1, p, &kFifth, &ready), eIO_InvalidArg);
    // The faulty entry is marked with Close, so a caller can tell which one made the whole call
    // fail.
    EXPECT_EQ(p[0].revent, eIO_Close);
    EXPECT_EQ(SOCK_Poll(3, nullptr, &kFifth, &ready), eIO_InvalidArg);

    TRIGGER trig;
    ASSERT_EQ(TRIGGER_Create(&trig, eOff), eIO_Ok);
    // For a trigger, Closed means not set and Ok means set.
    EXPECT_EQ(TRIGGER_IsSet(trig), eIO_Closed);
    EXPECT_EQ(TRIGGER_Set(trig), eIO_Ok);
    EXPECT_EQ(TRIGGER_Set(trig), eIO_Ok);
    p[1].pollable = POLLABLE_FromTRIGGER(trig);
    p[1].event = eIO_ReadWrite;
    // Entries with a null pollable are skipped, which is why two entries give a ready count of 1.
    p[0].pollable = nullptr;
    EXPECT_EQ(SOCK_Poll(2, p, nullptr, &ready), eIO_Ok);
    // A set trigger reports back the event it was asked for: ReadWrite here, Read in the select()
    // test further down.
    EXPECT_EQ(p[1].revent, eIO_ReadWrite);
    EXPECT_EQ(ready, 1u);
    EXPECT_EQ(POLLABLE_ToTRIGGER(p[1].pollable), trig);
    // The conversions check the kind of object and give null for the wrong one.
    EXPECT_EQ(POLLABLE_ToSOCK(p[1].pollable), nullptr);
    // One reset undoes both sets above, so a trigger is a flag and not a counter.
    EXPECT_EQ(TRIGGER_Reset(trig), eIO_Ok);
    EXPECT_EQ(TRIGGER_IsSet(trig), eIO_Closed);

    // A trigger set from another thread wakes a waiting poll.
    std::thread setter([trig] {
        // The pause gives the poll time to block first. If the trigger is set earlier, the poll
        // still returns Ok, so timing cannot fail the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TRIGGER_Set(trig);
    });
    EXPECT_EQ(SOCK_Poll(2, p, &kTwoSec, &ready), eIO_Ok);
    // The thread uses the trigger, so it has to end before the trigger is closed.
    setter.join();
    EXPECT_EQ(p[1].revent, eIO_ReadWrite);
    TRIGGER_Close(trig);
    SOCK_Close(sock);
}

TEST(Sock, SliceSplitsLongWaits)
{
    CLoopbackServer server([](int fd, int) { RecvUntil(fd, "", 2000); });
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);
    static const STimeout kSlice = { 0, 100000 }, kWait = { 0, 350000 };
    // With slices of 100 ms the 350 ms wait is made of 100 + 100 + 100 + 50. The end of one slice
    // must not be taken for the end of the wait.
    SOCK_SetSelectInternalRestartTimeout(&kSlice);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SOCK_Wait(sock, eIO_Read, &kWait), eIO_Timeout);
    auto waited = std::chrono::steady_clock::now() - t0;
    // The slice applies to all sockets, so it is reset before the checks. The call returns the
    // earlier value, which confirms that the slice was in force.
    const STimeout* old = SOCK_SetSelectInternalRestartTimeout(nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->usec, 100000u);
    // A wait that gave up after its first slice would end near 100 ms and fail here.
    EXPECT_GE(waited, std::chrono::milliseconds(330));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    SOCK_Close(sock);
}

TEST(Sock, EventLogPrefixAndOffsets)
{
    CLoopbackServer server([](int fd, int) {
        SendAll(fd, "0123456789");
        // Waiting for "more" keeps the two blocks of ten apart, so the second read is sure to
        // start at offset 10.
        RecvUntil(fd, "more");
        SendAll(fd, "abcdefghij");
    });
    CLogCapture log;
    SOCK sock = s_Connect(server.Port(), fSOCK_LogOn);
    ASSERT_NE(sock, nullptr);
    char buf[10];
    size_t n;
    ASSERT_EQ(SOCK_Read(sock, buf, 10, &n, eIO_ReadPersist), eIO_Ok);
    ASSERT_EQ(SOCK_Write(sock, "more", 4, &n, eIO_WritePersist), eIO_Ok);
    ASSERT_EQ(SOCK_Read(sock, buf, 10, &n, eIO_ReadPersist), eIO_Ok);
    int fd;
    // The log prefix contains the descriptor number, which can no longer be asked for once the
    // socket is closed.
    SOCK_GetOSHandle(sock, &fd, sizeof(fd));
    SOCK_Close(sock);
    std::string all = log.All();
    std::string prefix = "[" + std::to_string(fd) + "]@127.0.0.1:" + std::to_string(server.Port())
        + ": ";
    EXPECT_NE(all.find(prefix + "Connect"), std::string::npos) << all;
    EXPECT_NE(all.find("Read at offset 0"), std::string::npos) << all;
    EXPECT_NE(all.find("Read at offset 10"), std::string::npos) << all;
    EXPECT_NE(all.find("Closing (out: 4 bytes, in: 20 bytes)"), std::string::npos) << all;
}

namespace {

// A secure-socket provider that passes the bytes through unchanged and
// words its error texts with a final period and a line break.
FTlsPull s_PlainPull;
FTlsPush s_PlainPush;

// The provider's session is the SOCK itself. The first callback stores the pull and push
// functions, and the read and write callbacks hand each call straight on to them.
SOCKSSL s_PlainTls(void)
{
    // Static, because the returned pointer has to stay valid after this function ends.
    static const SOCKSSL_struct kPlain = {
        "PLAIN",
        [](FTlsPull pull, FTlsPush push) {
            // The callbacks are lambdas without captures, as plain function pointers require, so
            // the two functions are kept in file-level variables.
            s_PlainPull = pull;
            s_PlainPush = push;
            return eIO_Ok;
        },
        [](ESOCK_Side, SOCK sock, const char*, VORN_CRED, int*) -> void* { return sock; },
        [](void*, int*, char** desc) { *desc = nullptr; return eIO_Ok; },
        [](void* session, void* buf, size_t size, size_t* done, int*) {
            return s_PlainPull(static_cast<SOCK>(session), buf, size, done, 0);
        },
        [](void* session, const void* data, size_t size, size_t* done, int*) {
            return s_PlainPush(static_cast<SOCK>(session), data, size, done, 0);
        },
        [](void*, int, int*) { return eIO_Ok; },
        [](void*) {},
        []() {},
        [](void*, int, char* buf, size_t size) -> const char* {
            // The log is expected to cut the period, the blank and the line break, so that the
            // sentence can go on with "while reading at offset 0".
            std::snprintf(buf, size, "Peer went away. \n");
            return buf;
        },
    };
    return &kPlain;
}

}  // namespace

// An error text ends where the data line goes on.
TEST(SockDeathTest, ErrorTextsInDataLines)
{
    // The body runs in a child process, so the provider installed here does not reach the other
    // tests. A failed check inside the child would not be reported by the parent, so the outcome
    // travels in the exit code.
    EXPECT_EXIT({
        SOCK_SetupSSL(nullptr);
        SOCK_SetupSSL(s_PlainTls);
        CLogCapture log;
        bool ok = false;
        {
            // The peer resets the connection once the client is up; its
            // thread is joined before the exit.
            CLoopbackServer server([](int fd, int) {
                RecvUntil(fd, "up");
                linger reset = { 1, 0 };
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
            });
            SOCK sock = s_Connect(server.Port(), fSOCK_Secure | fSOCK_LogOn);
            char buf[8];
            size_t n = 0;
            if (sock) {
                // The server resets after it has received "up", so the reset cannot disturb the
                // setup of the secure connection.
                SOCK_Write(sock, "up", 2, &n, eIO_WritePersist);
                // Once the handler is done the reset is on its way, so the read below meets an
                // error and takes its text from the provider.
                server.WaitServed(1);
                SOCK_Read(sock, buf, sizeof(buf), &n, eIO_ReadPlain);
                SOCK_Close(sock);
            }
            ok = log.Count("]@127.0.0.1:" + std::to_string(server.Port())
                           + ": Peer went away while reading at offset 0") == 1;
        }
        std::fprintf(stderr, "%s", log.All().c_str());
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(SockDeathTest, NothingWorksAfterShutdown)
{
    // The shutdown stays within the child process, which leaves the socket calls usable for the
    // tests that run after this one.
    EXPECT_EXIT({
        SOCK_InitializeAPI();
        SOCK_ShutdownAPI();
        SOCK s;
        bool ok = SOCK_Create("127.0.0.1", 9, &kTwoSec, &s) == eIO_NotSupported;
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(Host, DottedQuadsAndHostPorts)
{
    unsigned int lo = SOCK_GetLoopbackAddress();
    char buf[16];
    EXPECT_EQ(SOCK_ntoa(lo, buf, 9), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(SOCK_ntoa(lo, buf, 10), 0);
    EXPECT_STREQ(buf, "127.0.0.1");
    EXPECT_TRUE(SOCK_IsLoopbackAddress(lo));

    // The short and hexadecimal forms known from inet_aton count as addresses.
    for (const char* ok : { "10", "10.1", "0x7f.1", "127.0.0.1", "1.2.3.255" })
        EXPECT_TRUE(SOCK_isip(ok)) << ok;
    // Refused are a last part over 255, a fifth part, letters, a leading blank, an empty part and
    // an empty string.
    for (const char* bad : { "1.2.3.256", "1.2.3.4.5", "a.b.c.d", " 1.2.3.4", "1..2", "" })
        EXPECT_FALSE(SOCK_isip(bad)) << bad;
    // The second argument asks for all four parts, so "10.1" no longer passes.
    EXPECT_FALSE(SOCK_isipEx("10.1", 1));
    EXPECT_TRUE(SOCK_isipEx("10.0.0.1", 1));

    char hp[32];
    // With no host, even port 0 is written out. With a host, a port of 0 is left off, as the next
    // case shows.
    EXPECT_EQ(SOCK_HostPortToString(0, 0, hp, sizeof(hp)), 2u);
    EXPECT_STREQ(hp, ":0");
    unsigned int ten = inet_addr("10.0.0.1");
    SOCK_HostPortToString(ten, 0, hp, sizeof(hp));
    EXPECT_STREQ(hp, "10.0.0.1");
    EXPECT_EQ(SOCK_HostPortToString(ten, 80, hp, 5), 0u);

    unsigned int host;
    unsigned short port;
    const char* text = "127.0.0.1:80 rest";
    EXPECT_EQ(SOCK_StringToHostPort(text, &host, &port), text + 12);
    EXPECT_EQ(host, lo);
    EXPECT_EQ(port, 80);
    const char* portonly = ":80";
    EXPECT_EQ(SOCK_StringToHostPort(portonly, &host, &port), portonly + 3);
    EXPECT_EQ(host, 0u);
    EXPECT_EQ(port, 80);
    const char* blank = "127.0.0.1: 80";
    // A blank after the colon spoils the whole text, so the start is returned as nothing was used.
    // Null is the answer for an empty string.
    EXPECT_EQ(SOCK_StringToHostPort(blank, &host, &port), blank);
    EXPECT_EQ(SOCK_StringToHostPort("", &host, &port), nullptr);

    char name[256];
    unsigned int test_net = inet_addr("192.0.2.1");   // documentation range: no PTR
    // With no name to be found, the address itself comes back as text.
    const char* r = SOCK_gethostbyaddrEx(test_net, name, sizeof(name), eOff);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "192.0.2.1");
    EXPECT_EQ(SOCK_gethostbyname("127.0.0.1"), lo);
    EXPECT_EQ(SOCK_SetDataLoggingAPI(eDefault), eOff);
    EXPECT_EQ(SOCK_SetReadOnWriteAPI(eDefault), eOff);
}

TEST(Poll, SelectEngineWhenAskedFor)
{
    // The choice of engine holds for the whole process, so the old one is kept and put back at the
    // end.
    ESOCK_IOWaitSysAPI old = SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPISelect);
    CLoopbackServer server([](int fd, int) {
        RecvUntil(fd, "go", 3000);
        SendAll(fd, "x");
        RecvUntil(fd, "", 500);
    });
    SOCK sock = s_Connect(server.Port());
    ASSERT_NE(sock, nullptr);
    TRIGGER trig;
    ASSERT_EQ(TRIGGER_Create(&trig, eOff), eIO_Ok);
    SSOCK_Poll p[2] = { { sock, eIO_Read, eIO_Open }, { trig, eIO_Read, eIO_Open } };
    static const STimeout kShort = { 0, 100000 };
    size_t ready = 9;
    EXPECT_EQ(SOCK_Poll(2, p, &kShort, &ready), eIO_Timeout);
    EXPECT_EQ(ready, 0u);
    size_t n;
    SOCK_Write(sock, "go", 2, &n, eIO_WritePersist);
    EXPECT_EQ(SOCK_Poll(2, p, &kTwoSec, &ready), eIO_Ok);
    EXPECT_EQ(p[0].revent, eIO_Read);
    TRIGGER_Set(trig);
    EXPECT_EQ(SOCK_Poll(2, p, &kTwoSec, &ready), eIO_Ok);
    // Nobody has read the "x", so the socket is reported again next to the trigger. Readiness
    // lasts until the data is taken.
    EXPECT_EQ(ready, 2u);
    EXPECT_EQ(p[1].revent, eIO_Read);
    TRIGGER_Close(trig);
    SOCK_Close(sock);
    EXPECT_EQ(SOCK_SetIOWaitSysAPI(old), eSOCK_IOWaitSysAPISelect);
}

namespace {
/// A connected socket whose descriptor is 1024 or more.
SOCK s_HighSocket(unsigned short port, TSOCK_Flags flags = fSOCK_LogDefault)
{
    SOCK sock = s_Connect(port);
    int fd = -1;
    // Ownership has to be taken first; otherwise SOCK_Close would close the connection along with
    // the socket object.
    if (!sock || SOCK_GetOSHandleEx(sock, &fd, sizeof(fd), eTakeOwnership) != eIO_Ok)
        return nullptr;
    SOCK_Close(sock);
    // This duplicates onto the lowest free number from 1024 up, which needs a descriptor limit
    // above 1024. Closing the original afterwards leaves the high number as the one handle on the
    // connection.
    int hi = fcntl(fd, F_DUPFD_CLOEXEC, 1024);
    close(fd);
    SOCK top = nullptr;
    EXPECT_EQ(SOCK_CreateOnTopEx(&hi, sizeof(hi), &top, nullptr, 0, flags), eIO_Ok);
    return top;
}

// The number is read without taking ownership. A wait or a poll through select() may change it, so
// ask again instead of keeping an earlier result.
int s_Fd(SOCK sock)
{
    int fd = -1;
    SOCK_GetOSHandle(sock, &fd, sizeof(fd));
    return fd;
}

/// The socket in `count` entries of one poll for reading.
EIO_Status s_PollMany(SOCK sock, size_t count)
{
    // Repeating one socket raises the number of entries, which steers the automatic choice,
    // without using more descriptors.
    std::vector<SSOCK_Poll> p(count, SSOCK_Poll{ sock, eIO_Read, eIO_Open });
    size_t ready = 0;
    EIO_Status status = SOCK_Poll(count, p.data(), &kTwoSec, &ready);
    // Each entry for the same readable socket counts, so 49 entries give a ready count of 49.
    EXPECT_EQ(ready, status == eIO_Ok ? count : 0u);
    return status;
}
}  // namespace

TEST(Poll, HighDescriptorsAreMovedDownForSelectOnly)
{
    rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    if (rl.rlim_cur < 1100) {
        // A process without privileges cannot go above its hard limit, so the test is skipped
        // there.
        if (rl.rlim_max < 1100)
            GTEST_SKIP() << "the process may not open 1100 descriptors";
        rl.rlim_cur = 1100;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
    }
    // Serves three connections, one for each s_HighSocket call below. The "x" stays unread during
    // the waits, so the socket is readable and the outcome depends on the engine alone.
    CLoopbackServer server([](int fd, int) {
        SendAll(fd, "x");
        RecvUntil(fd, "", 3000);
    }, 3);
    CLogCapture log;
    ESOCK_IOWaitSysAPI old = SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPIPoll);

    // poll() takes any descriptor; the automatic choice uses select() for
    // more than 48 entries, moving the descriptor down first.
    SOCK sock = s_HighSocket(server.Port());
    ASSERT_NE(sock, nullptr);
    int fd = s_Fd(sock);
    ASSERT_GE(fd, 1024);
    EXPECT_EQ(SOCK_Wait(sock, eIO_Read, &kTwoSec), eIO_Ok);
    EXPECT_EQ(s_Fd(sock), fd);
    SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPIAuto);
    // 48 entries are still handled by poll(), so the number must not change; the 49 entries below
    // cross the limit.
    EXPECT_EQ(s_PollMany(sock, 48), eIO_Ok);
    EXPECT_EQ(s_Fd(sock), fd);
    EXPECT_EQ(s_PollMany(sock, 49), eIO_Ok);
    int low = s_Fd(sock);
    EXPECT_LT(low, 1024);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);                         // the old one is closed
    // The moved descriptor must keep its close-on-exec mark, or programs started later would
    // inherit the connection.
    EXPECT_NE(fcntl(low, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(log.Count("[SOCK::Select]  File descriptor has been lowered to "
                        + std::to_string(low)), 1u) << log.All();
    char c;
    size_t n;
    // The data still arrives through the new number, so the move did not disturb the connection.
    EXPECT_EQ(SOCK_Read(sock, &c, 1, &n, eIO_ReadPlain), eIO_Ok);
    SOCK_Close(sock);

    // A descriptor kept open on close belongs to the caller: select() refuses it.
    SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPISelect);
    sock = s_HighSocket(server.Port(), fSOCK_KeepOnClose);
    ASSERT_NE(sock, nullptr);
    fd = s_Fd(sock);
    EXPECT_EQ(SOCK_Wait(sock, eIO_Read, &kTwoSec), eIO_Unknown);
    EXPECT_EQ(s_Fd(sock), fd);
    EXPECT_EQ(log.Count("[SOCK::Select]  Socket file descriptor must  be less than 1024"), 1u)
        << log.All();
    SOCK_Close(sock);
    // The flag makes SOCK_Close leave the descriptor open, so the test has to close it.
    close(fd);

    // With no low descriptor free, select() refuses and the automatic
    // choice stays with poll().
    SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPIPoll);
    sock = s_HighSocket(server.Port());
    ASSERT_NE(sock, nullptr);
    fd = s_Fd(sock);
    ASSERT_EQ(SOCK_Wait(sock, eIO_Read, &kTwoSec), eIO_Ok);  // the server's "x" is here
    std::vector<int> fill;
    int null_fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(null_fd, 0);
    fill.push_back(null_fd);
    for (;;) {
        // This takes the lowest free number from 3 up until none is left below 1024. A result of
        // 1024 or more is closed again, and a negative one means that the process has reached its
        // limit.
        int d = fcntl(null_fd, F_DUPFD, 3);
        if (d < 0 || d >= 1024) {
            if (d >= 0)
                close(d);
            break;
        }
        fill.push_back(d);
    }
    SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPISelect);
    EXPECT_EQ(SOCK_Wait(sock, eIO_Read, &kTwoSec), eIO_Unknown);
    SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPIAuto);
    // 49 entries would normally go to select(). The Ok and the unchanged number show that poll()
    // did the work instead.
    EXPECT_EQ(s_PollMany(sock, 49), eIO_Ok);
    EXPECT_EQ(s_Fd(sock), fd);
    for (int d : fill)
        close(d);
    SOCK_SetIOWaitSysAPI(eSOCK_IOWaitSysAPISelect);
    // With low numbers free again, the same wait that was refused above succeeds and moves the
    // descriptor down.
    EXPECT_EQ(SOCK_Wait(sock, eIO_Read, &kTwoSec), eIO_Ok);
    EXPECT_LT(s_Fd(sock), 1024);
    SOCK_Close(sock);
    EXPECT_EQ(SOCK_SetIOWaitSysAPI(old), eSOCK_IOWaitSysAPISelect);
}
