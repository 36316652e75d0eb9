// The pipe, named-pipe, FTP and file streams, and the stream VornOpenURL
// picks for a text.

#include <connect/vorn_buffer.hpp>
#include <connect/vorn_conn_exception.hpp>
#include <connect/vorn_conn_stream.hpp>
#include <connect/vorn_namedpipe.hpp>
#include <connect/vorn_pipe.hpp>

#include "ftp_server.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::SFtpServer;

namespace {

const STimeout kTmo = {3, 0};

bool s_Has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(PipeStream, RoundTripAndExitCode)
{
    CConn_PipeStream ps("/bin/sh", {"-c", "read x; echo \"got $x\"; exit 4"}, 0, 0, &kTmo);
    ASSERT_TRUE(ps.good());
    ps << "hello" << std::endl;
    std::string line;
    ASSERT_TRUE(std::getline(ps, line));
    EXPECT_EQ("got hello", line);
    EXPECT_EQ(-1, ps.GetExitCode());
    EXPECT_EQ(eIO_Ok, ps.Close());
    EXPECT_EQ(4, ps.GetExitCode());
}

TEST(PipeStream, CloseWithUnflushableOutputLeavesChildRunning)
{
    int pid;
    {
        CConn_PipeStream ps("/bin/sh", {"-c", "exec 0<&-; echo closed; exec sleep 30"}, 0, 0,
                            &kTmo);
        pid = ps.GetPipe().GetProcessHandle();
        std::string line;
        ASSERT_TRUE(std::getline(ps, line));
        ps << "lost";
        EXPECT_EQ(eIO_Closed, ps.Close());
        EXPECT_EQ(0, kill(pid, 0));
        EXPECT_EQ(-1, ps.GetExitCode());
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(NamedPipeStream, ReachesTheServer)
{
    char tmpl[] = "/tmp/nps_test_XXXXXX";
    std::string path = std::string(mkdtemp(tmpl)) + "/p";
    {
        CNamedPipeServer server;
        ASSERT_EQ(eIO_Ok, server.Create(path, &kTmo));
        CConn_NamedPipeStream s(path, 0, &kTmo);
        ASSERT_TRUE(s.good());
        EXPECT_EQ("NAMEDPIPE", s.GetType());
        s << "ping" << std::flush;
        ASSERT_EQ(eIO_Ok, server.Listen());
        server.SetTimeout(eIO_ReadWrite, &kTmo);
        char buf[8];
        size_t n = 0;
        ASSERT_EQ(eIO_Ok, server.Read(buf, sizeof(buf), &n));
        EXPECT_EQ("ping", std::string(buf, n));
    }
    rmdir(path.substr(0, path.size() - 2).c_str());
}

TEST(FtpStreams, DownloadAndUploadStartCommands)
{
    struct SCase {
        std::string file;
        uint64_t    offset;
        std::vector<std::string> expected;
    } cases[] = {
        {"pub/",    0,   {"NLST pub/"}},
        {"a.txt",   100, {"REST 100", "RETR a.txt"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        SFtpServer srv;
        srv.replies["REST"] = "350 restarting\r\n";
        srv.replies["NLST"] = "550 nothing\r\n";
        {
            CConn_FTPDownloadStream s("127.0.0.1", c.file, "u", "p", "", srv.Port(),
                                      fFTP_UsePassive, 0, c.offset, &kTmo);
            std::string all((std::istreambuf_iterator<char>(s)),
                            std::istreambuf_iterator<char>());
        }
        auto cmds = srv.Commands();
        for (const std::string& e : c.expected)
            EXPECT_TRUE(s_Has(cmds, e)) << e;
    }
    SFtpServer srv;
    {
        CConn_FTPUploadStream up("127.0.0.1", "u", "p", "b.txt", "", srv.Port(),
                                 fFTP_UsePassive, 0, &kTmo);
        up << "payload" << std::flush;
    }
    auto cmds = srv.Commands();
    EXPECT_TRUE(s_Has(cmds, "STOR b.txt"));
    EXPECT_FALSE(s_Has(cmds, "REST 0"));
}

TEST(OpenURL, PicksTheStreamForTheText)
{
    std::unique_ptr<CConn_IOStream> s(VornOpenURL("NO_SUCH_SERVICE_1"));
    EXPECT_NE(nullptr, dynamic_cast<CConn_ServiceStream*>(s.get()));
    s.reset(VornOpenURL("localhost:1"));
    EXPECT_NE(nullptr, dynamic_cast<CConn_SocketStream*>(s.get()));
    s.reset(VornOpenURL("file://somehost/etc/hosts"));
    EXPECT_EQ(nullptr, s.get());
    s.reset(VornOpenURL("gopher://x/y"));
    EXPECT_EQ(nullptr, s.get());

    char tmpl[] = "/tmp/url_test_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(5, write(fd, "local", 5));
    close(fd);
    s.reset(VornOpenURL(std::string("file://") + tmpl));
    ASSERT_NE(nullptr, dynamic_cast<CConn_FileStream*>(s.get()));
    std::string text;
    *s >> text;
    EXPECT_EQ("local", text);
    unlink(tmpl);
}

TEST(OpenURL, AnonymousFtpLogin)
{
    SFtpServer srv;
    {
        std::unique_ptr<CConn_IOStream> s(
            VornOpenURL("ftp://127.0.0.1:" + std::to_string(srv.Port()) + "/f.txt"));
        ASSERT_NE(nullptr, dynamic_cast<CConn_FTPDownloadStream*>(s.get()));
        std::string text;
        std::getline(*s, text);
        EXPECT_EQ("file contents", text);
    }
    auto cmds = srv.Commands();
    EXPECT_TRUE(s_Has(cmds, "USER ftp"));
    EXPECT_TRUE(s_Has(cmds, "PASS -anon@"));
}

namespace {

struct SCloseSpy {
    SConnCallbackRec prev = {0, 0};
    int              calls = 0;
    static EIO_Status OnClose(CONN conn, unsigned int type, void* data)
    {
        SCloseSpy* spy = static_cast<SCloseSpy*>(data);
        ++spy->calls;
        return spy->prev.func ? spy->prev.func(conn, type, spy->prev.data) : eIO_Ok;
    }
};

}  // namespace

TEST(ConnStream, ConnectionClosedUnderTheStreamIsLetGo)
{
    // closed by its owner's code, not by the stream: the stream must stop
    // using it, and a close callback installed over the stream's still runs
    CConn_IOStream cs(CConn_IOStream::TConn_Pair(PIPE_CreateConnector("/bin/cat", {}), eIO_Ok),
                      &kTmo);
    ASSERT_TRUE(cs.good());
    CONN conn = cs.GetCONN();
    ASSERT_TRUE(conn != 0);
    SCloseSpy spy;
    SConnCallbackRec cb = { &SCloseSpy::OnClose, &spy };
    ASSERT_EQ(eIO_Ok, CONN_SetCallback(conn, eCONN_OnClose, &cb, &spy.prev));
    cs << "pending" << std::flush;

    EXPECT_EQ(eIO_Ok, CONN_Close(conn));
    EXPECT_EQ(1, spy.calls);
    EXPECT_TRUE(cs.GetCONN() == 0);
    std::string line;
    EXPECT_FALSE(std::getline(cs, line));
    EXPECT_EQ(eIO_Closed, cs.Close());
}

TEST(ConnStream, ClosingTheStreamPutsTheCallbackBack)
{
    CConn_IOStream cs(CConn_IOStream::TConn_Pair(PIPE_CreateConnector("/bin/cat", {}), eIO_Ok),
                      &kTmo);
    ASSERT_TRUE(cs.good());
    SCloseSpy spy;
    SConnCallbackRec cb = { &SCloseSpy::OnClose, &spy };
    ASSERT_EQ(eIO_Ok, CONN_SetCallback(cs.GetCONN(), eCONN_OnClose, &cb, &spy.prev));
    // the spy replaced the stream's callback, so it stays and hears the close
    EXPECT_EQ(eIO_Ok, cs.Close());
    EXPECT_EQ(1, spy.calls);
    EXPECT_TRUE(cs.GetCONN() == 0);
}

TEST(MemoryStream, WhatIsWrittenIsReadBackOnce)
{
    CConn_MemoryStream ms;
    ASSERT_TRUE(ms.good());
    EXPECT_EQ(ms.GetType(), "MEMORY");
    ms << "hello " << 42;
    std::string word;
    ms >> word;
    EXPECT_EQ(word, "hello");
    std::string rest;
    ms.ToString(&rest);
    EXPECT_EQ(rest, " 42");
    ms.ToString(&rest);
    EXPECT_EQ(rest, "");
    ms << "more";
    std::vector<char> vec;
    ms.ToVector(&vec);
    EXPECT_EQ(std::string(vec.begin(), vec.end()), "more");
}

TEST(MemoryStream, LargerThanItsBuffersRoundTrips)
{
    CConn_MemoryStream ms(16);
    std::string big;
    for (int i = 0; i < 1000; ++i)
        big += char('a' + i % 26);
    ms.write(big.data(), std::streamsize(big.size()));
    std::string back;
    ms.ToString(&back);
    EXPECT_EQ(back, big);
}

TEST(MemoryStream, InitialDataComesFirst)
{
    static const char kData[] = "0123456789";
    CConn_MemoryStream ms(kData, 10, eNoOwnership);
    // all of the initial data counts as written but not yet read
    EXPECT_EQ(std::streamoff(ms.tellg()), 0);
    EXPECT_EQ(std::streamoff(ms.tellp()), 10);
    ms << "ab";
    std::string out;
    ms.ToString(&out);
    EXPECT_EQ(out, "0123456789ab");
    ms.ToString(&out);
    EXPECT_EQ(out, "");
}

TEST(MemoryStream, OwnedDataIsReleasedWithTheStream)
{
    // a leak or a use after free shows under the sanitizers
    char* data = new char[10];
    std::memcpy(data, "abcdefghij", 10);
    auto ms = std::make_unique<CConn_MemoryStream>(data, 10, eTakeOwnership);
    char first[4] = {};
    ms->read(first, 3);
    EXPECT_STREQ(first, "abc");
    ms.reset();
}

TEST(MemoryStream, AdoptedBufferIsReadFirst)
{
    for (EVornOwnership owner : {eNoOwnership, eTakeOwnership}) {
        SCOPED_TRACE(owner);
        BUF buf = 0;
        ASSERT_TRUE(BUF_Write(&buf, "xyz", 3));
        {
            CConn_MemoryStream ms(buf, owner);
            EXPECT_EQ(std::streamoff(ms.tellp()), 3);
            ms << "w";
            std::vector<char> vec;
            ms.ToVector(&vec);
            EXPECT_EQ(std::string(vec.begin(), vec.end()), "xyzw");
            ms << "left";
            ms.flush();
        }
        if (owner == eNoOwnership) {
            // closing the connection emptied the caller's buffer
            EXPECT_EQ(BUF_Size(buf), 0u);
            BUF_Destroy(buf);
        }
    }
}

TEST(MemoryStream, NullDestinationsThrow)
{
    CConn_MemoryStream ms;
    ms << "kept";
    struct SCase {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"CConn_MemoryStream::ToString(NULL) is not allowed", [&] { ms.ToString(0); }},
        {"CConn_MemoryStream::ToVector(NULL) is not allowed", [&] { ms.ToVector(0); }},
    };
    for (const SCase& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const CIO_Exception& e) {
            EXPECT_EQ(e.GetErrCode(), CIO_Exception::eIO_InvalidArg);
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    std::string out;
    ms.ToString(&out);
    EXPECT_EQ(out, "kept");
}

TEST(MemoryStream, ClosedStreamGivesNothing)
{
    CConn_MemoryStream ms;
    ms << "gone";
    ms.flush();
    EXPECT_EQ(ms.Close(), eIO_Ok);
    std::string out = "stale";
    ms.ToString(&out);
    EXPECT_EQ(out, "");
}

TEST(ConnStream, InputSeeksGoForwardOnly)
{
    CConn_MemoryStream ms(4);
    ms << "0123456789";
    ms.flush();
    char c = 0;
    ms.get(c);
    EXPECT_EQ(c, '0');
    EXPECT_EQ(std::streamoff(ms.tellg()), 1);
    // to where it is: nothing read, the buffered input stays
    ms.seekg(1, std::ios_base::beg);
    EXPECT_EQ(std::streamoff(ms.tellg()), 1);
    ms.seekg(3, std::ios_base::cur);
    EXPECT_EQ(std::streamoff(ms.tellg()), 4);
    ms.seekg(6, std::ios_base::beg);
    ms.get(c);
    EXPECT_EQ(c, '6');
    EXPECT_EQ(std::streamoff(ms.tellp()), 10);

    struct SCase {
        std::streamoff off;
        std::ios_base::seekdir dir;
    } bad[] = {
        {2, std::ios_base::beg},   // backwards
        {-1, std::ios_base::cur},
        {0, std::ios_base::end},
        {10, std::ios_base::cur},  // past what there is
    };
    for (const SCase& b : bad) {
        ms.clear();
        ms.seekg(b.off, b.dir);
        EXPECT_TRUE(ms.fail()) << b.off << " " << b.dir;
    }
}
