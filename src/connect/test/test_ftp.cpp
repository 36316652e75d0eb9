// The FTP connector against a scripted FTP server on the loopback
// interface (control connection and passive data connections).

#include <connect/vorn_connection.hpp>
#include <connect/vorn_ftp_connector.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;

namespace {

/// A small FTP server: answers commands by a table; RETR sends `file`,
/// STOR stores what arrives; PASV opens a data listener on loopback.
struct SFtpServer {
    std::mutex               mutex;
    std::vector<std::string> commands;
    std::string              file = "file contents";
    std::string              stored;
    std::string              greeting = "220 ready\r\n";
    long                     announce = -1;      // size told in the 150 reply
    std::map<std::string, std::string> replies;   // verb -> reply lines
    CLoopbackServer          server;

    explicit SFtpServer(int conns = 1)
        : server([this](int fd, int) { x_Serve(fd); }, conns)
    {
    }
    unsigned short Port() const { return server.Port(); }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> g(mutex);
        return commands;
    }

private:
    static int x_Listen(unsigned short* port)
    {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
        socklen_t len = sizeof(sin);
        getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len);
        *port = ntohs(sin.sin_port);
        listen(l, 1);
        return l;
    }

    static int x_Accept(int l)
    {
        pollfd p = { l, POLLIN, 0 };
        return poll(&p, 1, 3000) > 0 ? accept(l, nullptr, nullptr) : -1;
    }

    void x_Serve(int fd)
    {
        SendAll(fd, greeting);
        int listener = -1;
        std::string pending;
        for (int i = 0; i < 50; ++i) {
            std::string got = pending + RecvUntil(fd, "\r\n", 3000);
            size_t e = got.find("\r\n");
            if (e == std::string::npos)
                break;
            std::string line = got.substr(0, e);
            pending = got.substr(e + 2);
            {
                std::lock_guard<std::mutex> g(mutex);
                commands.push_back(line);
            }
            std::string verb = line.substr(0, line.find(' '));
            auto it = replies.find(verb);
            if (it != replies.end()) {
                SendAll(fd, it->second);
                continue;
            }
            if (verb == "USER") {
                SendAll(fd, "331 password please\r\n");
            } else if (verb == "PASS" || verb == "TYPE" || verb == "NOOP") {
                SendAll(fd, verb == "PASS" ? "230 in\r\n" : "200 ok\r\n");
            } else if (verb == "CWD") {
                SendAll(fd, "250 changed\r\n");
            } else if (verb == "PWD") {
                SendAll(fd, "257 \"/home/a \"\"b\"\"\" is current\r\n");
            } else if (verb == "PASV") {
                unsigned short port;
                listener = x_Listen(&port);
                SendAll(fd, "227 Entering Passive Mode (7 x (127,0,0,1," + std::to_string(port >> 8)
                        + "," + std::to_string(port & 255) + ")\r\n");
            } else if (line == "EPSV ALL") {
                SendAll(fd, "200 EPSV ALL ok\r\n");
            } else if (verb == "EPSV") {
                unsigned short port;
                listener = x_Listen(&port);
                SendAll(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(port)
                        + "|)\r\n");
            } else if (verb == "RETR") {
                long size = announce >= 0 ? announce : static_cast<long>(file.size());
                SendAll(fd, "150 Opening (" + std::to_string(size) + " bytes)\r\n");
                int d = x_Accept(listener);
                SendAll(d, file);
                close(d);
                close(listener);
                SendAll(fd, "226 done\r\n");
            } else if (verb == "STOR") {
                SendAll(fd, "150 go ahead\r\n");
                int d = x_Accept(listener);
                std::string data = RecvUntil(d, "", 3000);
                close(d);
                close(listener);
                {
                    std::lock_guard<std::mutex> g(mutex);
                    stored = data;
                }
                SendAll(fd, "226 stored\r\n");
            } else if (verb == "QUIT") {
                SendAll(fd, "221 bye\r\n");
                break;
            } else {
                SendAll(fd, "500 unknown\r\n");
            }
        }
    }
};

const STimeout kTmo = { 3, 0 };

CONN s_Connect(SFtpServer& srv, TFTP_Flags flags = 0, const char* user = "a",
               const char* pass = "secretpw")
{
    CONN conn = nullptr;
    EXPECT_EQ(CONN_Create(FTP_CreateConnectorSimple("127.0.0.1", srv.Port(), user, pass, "/dir",
                                                    flags | fFTP_UsePassive, nullptr), &conn),
              eIO_Ok);
    CONN_SetTimeout(conn, eIO_Open, &kTmo);
    CONN_SetTimeout(conn, eIO_ReadWrite, &kTmo);
    CONN_SetTimeout(conn, eIO_Close, &kTmo);
    return conn;
}

/// Writes a command line and reads back its whole result.
std::string s_Run(CONN conn, const std::string& cmd, EIO_Status* last)
{
    size_t n;
    std::string line = cmd + "\n";
    *last = CONN_Write(conn, line.data(), line.size(), &n, eIO_WritePersist);
    if (*last != eIO_Ok)
        return "";
    std::string out;
    char buf[256];
    for (int i = 0; i < 100; ++i) {
        *last = CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
        out.append(buf, n);
        if (*last != eIO_Ok)
            break;
    }
    return out;
}

}  // namespace

TEST(Ftp, LoginCommandsAndDownload)
{
    SFtpServer srv;
    CLogCapture log;
    CONN conn = s_Connect(srv, fFTP_LogControl);
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "PWD", &last), "/home/a \"b\"");
    EXPECT_EQ(last, eIO_Closed);
    EXPECT_EQ(s_Run(conn, "CWD sub", &last), "250");
    EXPECT_EQ(s_Run(conn, "RETR file.txt", &last), "file contents");
    EXPECT_EQ(last, eIO_Closed);
    EXPECT_EQ(CONN_Close(conn), eIO_Ok);
    std::vector<std::string> cmds = srv.Commands();
    ASSERT_GE(cmds.size(), 6u);
    EXPECT_EQ(cmds[0], "USER a");
    EXPECT_EQ(cmds[1], "PASS secretpw");
    EXPECT_EQ(cmds[2], "TYPE I");
    EXPECT_EQ(cmds[3], "CWD /dir");
    EXPECT_EQ(cmds.back(), "QUIT");
    // The password never reaches the log.
    EXPECT_EQ(log.All().find("secretpw"), std::string::npos);
    EXPECT_GE(log.Count("Sending FTP PASS command (Success)"), 1u) << log.All();
}

TEST(Ftp, UploadReportsBytesSent)
{
    SFtpServer srv;
    CONN conn = s_Connect(srv);
    size_t n;
    const char cmd[] = "STOR up.bin\n";
    ASSERT_EQ(CONN_Write(conn, cmd, sizeof(cmd) - 1, &n, eIO_WritePersist), eIO_Ok);
    ASSERT_EQ(CONN_Write(conn, "payload-", 8, &n, eIO_WritePersist), eIO_Ok);
    ASSERT_EQ(CONN_Write(conn, "data", 4, &n, eIO_WritePersist), eIO_Ok);
    char buf[32];
    ASSERT_EQ(CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(std::string(buf, n), "12");
    CONN_Close(conn);
    std::lock_guard<std::mutex> g(srv.mutex);
    EXPECT_EQ(srv.stored, "payload-data");
}

TEST(Ftp, RepliesThatFailOrAreShort)
{
    SFtpServer srv;
    srv.replies["MDTM"] = "213 20240101000000.5\r\n";
    srv.replies["SIZE"] = "213 1234\r\n";
    srv.replies["DELE"] = "550 no such file\r\n";
    srv.replies["SYST"] = "215 UNIX Type: L8\r\n";
    srv.replies["FEAT"] = "211-Extensions:\r\n MDTM\r\n SIZE\r\n211 End\r\n";
    srv.replies["STAT"] = "211-status\r\n connected\r\n211 end\r\n";
    srv.file = "short";
    srv.announce = 1234;
    CONN conn = s_Connect(srv);
    {
        CLogCapture log;
        EIO_Status st;
        EXPECT_EQ(s_Run(conn, "RETR big", &st), "short");
        EXPECT_EQ(st, eIO_Unknown);
        EXPECT_EQ(log.Count("Premature EOF in data: 1234 bytes expected, 5 bytes received"), 1u)
            << log.All();
    }
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "MDTM x", &last), "1704067200.5");
    EXPECT_EQ(s_Run(conn, "SIZE x", &last), "1234");
    EXPECT_EQ(s_Run(conn, "SYST", &last), "UNIX Type: L8");
    EXPECT_EQ(s_Run(conn, "FEAT", &last), "MDTM\nSIZE\n");
    EXPECT_EQ(s_Run(conn, "STAT", &last), "status\nconnected\nend\n");
    // A command's own failure is the write status (the bytes were taken).
    EXPECT_EQ(s_Run(conn, "DELE x", &last), "");
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Unknown);
    s_Run(conn, "BOGUS", &last);
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_NotSupported);
    size_t n;
    CONN_Write(conn, "PWD\nCWD\n", 8, &n, eIO_WritePlain);   // a line feed inside
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Unknown);
    EXPECT_EQ(s_Run(conn, "PWD", &last), "/home/a \"b\"");  // nothing of it was kept
    CONN_Close(conn);
}

TEST(Ftp, GreetingNotReadyAndAnonymousLogin)
{
    {
        SFtpServer srv(3);
        srv.greeting = "120 come back later\r\n";
        CONN conn = nullptr;
        SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
        ni->scheme = eScheme_Ftp;
        std::strcpy(ni->host, "127.0.0.1");
        ni->port = srv.Port();
        ni->max_try = 3;
        ni->path[0] = '\0';
        ConnNetInfo_SetTimeout(ni, &kTmo);
        ASSERT_EQ(CONN_Create(FTP_CreateConnector(ni, fFTP_UsePassive, nullptr), &conn), eIO_Ok);
        ConnNetInfo_Destroy(ni);
        CLogCapture log;
        char c;
        size_t n;
        EXPECT_EQ(CONN_Read(conn, &c, 1, &n, eIO_ReadPlain), eIO_Timeout);
        EXPECT_EQ(log.Count("Too many failed attempts (3), giving up"), 1u) << log.All();
        CONN_Close(conn);
        EXPECT_TRUE(srv.server.WaitServed(3));
    }
    SConnNetInfo* http = ConnNetInfo_Create(nullptr);
    http->scheme = eScheme_Http;
    EXPECT_EQ(FTP_CreateConnector(http, 0, nullptr), nullptr);
    ConnNetInfo_Destroy(http);

    SFtpServer srv;
    srv.replies["USER"] = "230 welcome\r\n";
    CONN conn = s_Connect(srv, 0, nullptr, nullptr);
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "CDUP", &last), "");
    CONN_Close(conn);
    std::vector<std::string> cmds = srv.Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0], "USER ftp");
    EXPECT_NE(cmds[1], "PASS -kbzt@");     // 230 at USER: no password sent
}

TEST(Ftp, RenameRestartEscapesAndSpuriousReplies)
{
    SFtpServer srv;
    srv.replies["RNFR"] = "350 ready\r\n";
    srv.replies["RNTO"] = "250 renamed\r\n";
    srv.replies["REST"] = "350 restarting\r\n";
    srv.replies["SYST"] = "215 X\r\n226 late reply\r\n";   // one reply too many
    CONN conn = s_Connect(srv, fFTP_DelayRestart);
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "REN \"my file\" b", &last), "250");
    EXPECT_EQ(s_Run(conn, "REN single", &last), "");
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Unknown);
    // A delayed REST goes out right before the transfer, after PASV.
    EXPECT_EQ(s_Run(conn, "REST 4", &last), "");
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
    {
        CLogCapture log;
        EXPECT_EQ(s_Run(conn, "SYST", &last), "X");
        EXPECT_EQ(s_Run(conn, "MKD \xff", &last), "");
        EXPECT_EQ(log.Count("Spurious response 226 from server: late reply"), 1u) << log.All();
    }
    CONN_Close(conn);
    std::vector<std::string> cmds = srv.Commands();
    auto at = [&](const std::string& c) {
        for (size_t i = 0; i < cmds.size(); ++i) {
            if (cmds[i] == c)
                return static_cast<int>(i);
        }
        return -1;
    };
    EXPECT_GE(at("RNFR my file"), 0);
    EXPECT_EQ(at("RNTO b"), at("RNFR my file") + 1);
    EXPECT_EQ(at("REST 4") + 1, at("RETR f"));
    EXPECT_LT(at("PASV"), at("REST 4"));
    EXPECT_GE(at("MKD \xff\xff"), 0);        // the Telnet escape doubles 0xFF
}

TEST(Ftp, ExtendedPassiveModeFromFeatures)
{
    SFtpServer srv;
    srv.replies["HELP"] = "214-commands\r\n EPSV NOOP\r\n MDTM*\r\n214 end\r\n";
    srv.replies["FEAT"] = "211-x\r\n EPSV\r\n SIZE\r\n211 end\r\n";
    CONN conn = s_Connect(srv, fFTP_UseFeatures);
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
    CONN_Close(conn);
    std::vector<std::string> cmds = srv.Commands();
    std::string all;
    for (auto& c : cmds)
        all += c + "|";
    // HELP named features (FEAT not among them), so FEAT is not asked.
    EXPECT_NE(all.find("HELP|NOOP|TYPE I|"), std::string::npos) << all;
    EXPECT_NE(all.find("EPSV ALL|EPSV|RETR f|EPSV|RETR f|"), std::string::npos) << all;
    EXPECT_EQ(all.find("PASV"), std::string::npos) << all;
}

TEST(Ftp, EndlessReplyIsRefused)
{
    SFtpServer srv(3);     // every login attempt meets the same server
    std::string greeting = "220-welcome\r\n";
    while (greeting.size() < (2 << 20))
        greeting += " more of the same greeting text, line after line\r\n";
    srv.greeting = greeting;
    CONN conn = s_Connect(srv);
    char c;
    size_t n;
    CLogCapture log;
    EXPECT_EQ(CONN_Read(conn, &c, 1, &n, eIO_ReadPlain), eIO_Unknown) << log.All();
    CONN_Close(conn);
}
