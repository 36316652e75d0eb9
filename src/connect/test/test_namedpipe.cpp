// Named pipes: name resolution, create over existing paths, listen,
// client and server exchange, misuse of each end, and the connector.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_namedpipe.hpp>
#include "../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace {

const STimeout kShort = {5, 0};
const STimeout kZero  = {0, 0};

class CTempDir
{
public:
    CTempDir(void)
    {
        char tmpl[] = "/tmp/npipe_test_XXXXXX";
        m_Path = mkdtemp(tmpl);
    }
    ~CTempDir(void)
    {
        std::string cmd = "rm -rf '" + m_Path + "'";
        int rc = std::system(cmd.c_str());
        (void) rc;
    }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }
private:
    std::string m_Path;
};

}  // namespace

TEST(NamedPipe, NameResolution)
{
    struct stat st;
    bool var_tmp_open = stat("/var/tmp", &st) == 0 && (st.st_mode & 0222) == 0222;
    CNamedPipeServer server;
    std::string name = "npipe_test_" + std::to_string(getpid());
    ASSERT_EQ(eIO_Ok, server.Create(name, &kZero));
    EXPECT_EQ((var_tmp_open ? "/var/tmp/" : "/tmp/") + name, server.GetPipeName());
    vorn_test::CDiagCapture capture;
    CNamedPipeClient client;
    EXPECT_NE(eIO_Ok, client.Open("./no_such_pipe_here", &kZero));
    EXPECT_EQ("./no_such_pipe_here", client.GetPipeName());
}

TEST(NamedPipe, CreateOverExistingPaths)
{
    CTempDir dir;
    std::ofstream(dir / "file") << "x";
    {
        vorn_test::CDiagCapture capture;
        CNamedPipeServer server;
        EXPECT_EQ(eIO_Closed, server.Create(dir / "file"));
        capture.ExpectOne(eDiag_Error, 316, 11, "[CNamedPipe::Create]  Named pipe path \""
                          + (dir / "file") + "\" already exists");
    }
    {
        // A socket file left behind by a server that did not clean up.
        CNamedPipeServer first;
        ASSERT_EQ(eIO_Ok, first.Create(dir / "sock"));
        CNamedPipeServer second;
        EXPECT_EQ(eIO_Ok, second.Create(dir / "sock"));
        EXPECT_EQ(eIO_Unknown, second.Create(dir / "sock"));
    }
    struct stat st;
    EXPECT_NE(0, lstat((dir / "sock").c_str(), &st)) << "socket file removed on destruction";
}

TEST(NamedPipe, ListenExchangeAndDisconnect)
{
    CTempDir dir;
    CNamedPipeServer server;
    ASSERT_EQ(eIO_Ok, server.Create(dir / "p", &kZero, 65536));
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(eIO_Timeout, server.Listen());
        EXPECT_TRUE(capture.Posted().empty());
    }
    CNamedPipeClient client(dir / "p", &kShort, 65536);
    EXPECT_EQ(eIO_Ok, client.Status(eIO_Write));
    ASSERT_EQ(eIO_Ok, server.Listen());
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(eIO_Closed, server.Listen());
        capture.ExpectOne(eDiag_Error, 316, 12, "[CNamedPipe::Listen]  Named pipe not listening");
    }
    client.SetTimeout(eIO_ReadWrite, &kShort);
    server.SetTimeout(eIO_ReadWrite, &kShort);
    size_t n = 0;
    EXPECT_EQ(eIO_Ok, client.Write("hello", 5, &n));
    EXPECT_EQ(5u, n);
    EXPECT_EQ(eIO_Ok, server.Wait(eIO_Read, &kShort));
    char buf[16];
    EXPECT_EQ(eIO_Ok, server.Read(buf, sizeof(buf), &n));
    EXPECT_EQ("hello", std::string(buf, n));
    EXPECT_EQ(eIO_Ok, server.Read(buf, 0, &n));
    EXPECT_EQ(eIO_Ok, server.Disconnect());
    EXPECT_EQ(eIO_Closed, client.Read(buf, sizeof(buf), &n));
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(eIO_Closed, server.Disconnect());
        capture.ExpectOne(eDiag_Error, 316, 13,
                          "[CNamedPipe::Disconnect]  Named pipe already closed at");
    }
    // The server listens again after a disconnect.
    CNamedPipeClient again(dir / "p", &kShort);
    EXPECT_EQ(eIO_Ok, server.Listen());
}

TEST(NamedPipe, MisuseOfEitherEnd)
{
    CTempDir dir;
    CNamedPipeClient client;
    char buf[4];
    size_t n = 9;
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(eIO_Closed, client.Read(buf, sizeof(buf), &n));
        EXPECT_EQ(0u, n);
        capture.ExpectOne(eDiag_Error, 316, 14, "[CNamedPipe::Read]  Named pipe closed at");
    }
    EXPECT_EQ(eIO_InvalidArg, client.Read(nullptr, 1));
    EXPECT_EQ(eIO_InvalidArg, client.Create(dir / "x"));
    CNamedPipeServer server;
    EXPECT_EQ(eIO_InvalidArg, server.Open(dir / "x"));
    ASSERT_EQ(eIO_Ok, server.Create(dir / "x"));
    ASSERT_EQ(eIO_Ok, client.Open(dir / "x", &kShort));
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(eIO_Unknown, client.Open(dir / "x", &kShort));
        capture.ExpectOne(eDiag_Error, 316, 10,
                          "[CNamedPipe::Open]  Named pipe already open at \"" + (dir / "x"));
    }
    EXPECT_EQ(eIO_InvalidArg, client.Wait(eIO_Close, &kZero));
    EXPECT_EQ(eIO_InvalidArg, client.SetTimeout(eIO_Close, &kZero));
    EXPECT_EQ(eIO_InvalidArg, client.Status(eIO_Open));
    STimeout t = {0, 1500000};
    EXPECT_EQ(eIO_Ok, client.SetTimeout(eIO_Read, &t));
    EXPECT_EQ(1u, client.GetTimeout(eIO_Read)->sec);
    EXPECT_EQ(500000u, client.GetTimeout(eIO_Read)->usec);
    EXPECT_EQ(kConnDefaultTimeout, client.GetTimeout(eIO_Close));
    {
        vorn_test::CDiagCapture capture;
        CNamedPipeClient nowhere;
        EXPECT_NE(eIO_Ok, nowhere.Open(dir / "missing", &kZero));
        ASSERT_FALSE(capture.Posted().empty());
        EXPECT_NE(std::string::npos,
                  capture.Posted().back().text.find("Named pipe SOCK_CreateUNIX(\""));
    }
}

TEST(NamedPipeConnector, TypeDescriptionAndRoundTrip)
{
    CTempDir dir;
    CNamedPipeServer server;
    ASSERT_EQ(eIO_Ok, server.Create(dir / "c", &kShort));
    CONNECTOR c = NAMEDPIPE_CreateConnector(dir / "c");
    ASSERT_NE(nullptr, c);
    CONN conn = nullptr;
    ASSERT_EQ(eIO_Ok, CONN_Create(c, &conn));
    EXPECT_STREQ("NAMEDPIPE", CONN_GetType(conn));
    char* descr = CONN_Description(conn);
    EXPECT_EQ(dir / "c", std::string(descr));
    std::free(descr);
    CONN_SetTimeout(conn, eIO_ReadWrite, &kShort);
    size_t n = 0;
    ASSERT_EQ(eIO_Ok, CONN_Write(conn, "ping", 4, &n, eIO_WritePersist));
    ASSERT_EQ(eIO_Ok, server.Listen());
    server.SetTimeout(eIO_ReadWrite, &kShort);
    char buf[8];
    ASSERT_EQ(eIO_Ok, server.Read(buf, sizeof(buf), &n));
    EXPECT_EQ("ping", std::string(buf, n));
    ASSERT_EQ(eIO_Ok, server.Write("pong", 4, &n));
    ASSERT_EQ(eIO_Ok, CONN_Read(conn, buf, 4, &n, eIO_ReadPersist));
    EXPECT_EQ("pong", std::string(buf, n));
    EXPECT_EQ(eIO_Ok, CONN_Close(conn));
}
