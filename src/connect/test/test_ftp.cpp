// The FTP connector against a scripted FTP server on the loopback
// interface (control connection, passive and active data connections).

#include <connect/vorn_connection.hpp>
#include <connect/vorn_ftp_connector.hpp>
#include <connect/vorn_socket.hpp>

#include "ftp_server.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;
using vorn_test::SFtpServer;

namespace {

// Three seconds. It bounds each step of a test, so a stalled exchange on the loopback ends in a
// failed check and not in a hung run.
const STimeout kTmo = { 3, 0 };

/// A connection in the data connection mode that the flags give.
CONN s_ConnectMode(SFtpServer& srv, TFTP_Flags flags, const char* user = "a",
                   const char* pass = "secretpw", const STimeout* tmo = &kTmo)
{
    // A failed creation is only recorded here, since the fatal ASSERT macros of GoogleTest cannot
    // be used in a function that returns a value.
    CONN conn = nullptr;
    EXPECT_EQ(CONN_Create(FTP_CreateConnectorSimple("127.0.0.1", srv.Port(), user, pass, "/dir",
                                                    flags, nullptr), &conn),
              eIO_Ok);
    // The control connection is opened by the first read or write, not by CONN_Create, so the open
    // timeout still takes effect when it is set here. It has to be in place before any I/O.
    CONN_SetTimeout(conn, eIO_Open, tmo);
    CONN_SetTimeout(conn, eIO_ReadWrite, tmo);
    CONN_SetTimeout(conn, eIO_Close, tmo);
    return conn;
}

// Adds the passive flag to whatever the caller asks for. Tests of the active mode, or of the
// fallback from passive to active, must call s_ConnectMode directly or they would test something
// else.
CONN s_Connect(SFtpServer& srv, TFTP_Flags flags = 0, const char* user = "a",
               const char* pass = "secretpw")
{
    return s_ConnectMode(srv, flags | fFTP_UsePassive, user, pass);
}

/// Writes a command line and reads back its whole result.
std::string s_Run(CONN conn, const std::string& cmd, EIO_Status* last)
{
    size_t n;
    // The line feed ends the command, and the line goes out in one write. A line feed anywhere
    // before the end gets the write refused, as RepliesThatFailOrAreShort checks.
    std::string line = cmd + "\n";
    *last = CONN_Write(conn, line.data(), line.size(), &n, eIO_WritePersist);
    // When the write fails nothing is read. The empty string alone does not tell this from an
    // empty result, so callers look at *last or at the write status of the connection.
    if (*last != eIO_Ok)
        return "";
    std::string out;
    char buf[256];
    // The cap of 100 reads, 25600 bytes at most, keeps a connection that goes on returning eIO_Ok
    // from looping forever. If the cap is reached, *last is still eIO_Ok.
    for (int i = 0; i < 100; ++i) {
        *last = CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
        // Appended before the status is looked at, so that bytes delivered together with a final
        // status are kept.
        out.append(buf, n);
        if (*last != eIO_Ok)
            break;
    }
    return out;
}

/// An upload command, its data in pieces, then the result read back (the
/// bytes sent), or what failed.
std::string s_Upload(CONN conn, const std::string& cmd, std::initializer_list<const char*> data)
{
    // The failure texts are in parentheses so that none can equal a byte count; a failed
    // comparison then names the step that went wrong.
    size_t n;
    std::string line = cmd + "\n";
    if (CONN_Write(conn, line.data(), line.size(), &n, eIO_WritePersist) != eIO_Ok)
        return "(command failed)";
    // The pieces follow the command without any line feed of their own and are taken as file data.
    // Their length comes from strlen, so a piece cannot contain a null byte.
    for (const char* piece : data) {
        if (CONN_Write(conn, piece, std::strlen(piece), &n, eIO_WritePersist) != eIO_Ok)
            return "(data refused)";
    }
    // Reading ends the upload and yields the byte count as decimal text, for which one read of 32
    // bytes is enough.
    char buf[32];
    if (CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain) != eIO_Ok)
        return "(no result)";
    return std::string(buf, n);
}

}  // namespace

TEST(Ftp, LoginCommandsAndDownload)
{
    SFtpServer srv;
    // The capture has to exist before the first command, because login happens inside that
    // command's write.
    CLogCapture log;
    // Control logging is turned on so that the search for the password below has logged commands
    // to look through.
    CONN conn = s_Connect(srv, fFTP_LogControl);
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "PWD", &last), "/home/a \"b\"");
    EXPECT_EQ(last, eIO_Closed);
    // The result of a directory change is the bare code as text, without the words of the reply.
    EXPECT_EQ(s_Run(conn, "CWD sub", &last), "250");
    EXPECT_EQ(s_Run(conn, "RETR file.txt", &last), "file contents");
    EXPECT_EQ(last, eIO_Closed);
    EXPECT_EQ(CONN_Close(conn), eIO_Ok);
    // Taken after the close, since QUIT is sent by the close and is expected as the last command.
    std::vector<std::string> cmds = srv.Commands();
    // Fatal, because the indexed checks below would read past the end of a shorter vector.
    ASSERT_GE(cmds.size(), 6u);
    EXPECT_EQ(cmds[0], "USER a");
    EXPECT_EQ(cmds[1], "PASS secretpw");
    EXPECT_EQ(cmds[2], "TYPE I");
    EXPECT_EQ(cmds[3], "CWD /dir");
    EXPECT_EQ(cmds.back(), "QUIT");
    // The password never reaches the log.
    EXPECT_EQ(log.All().find("secretpw"), std::string::npos);
    // The counterpart of the check above: PASS was logged, so the password is missing because it
    // was masked and not because nothing was logged.
    EXPECT_GE(log.Count("Sending FTP PASS command (Success)"), 1u) << log.All();
}

TEST(Ftp, UploadReportsBytesSent)
{
    SFtpServer srv;
    CONN conn = s_Connect(srv);
    // 8 bytes and 4 bytes in two writes make one upload of 12.
    EXPECT_EQ(s_Upload(conn, "STOR up.bin", { "payload-", "data" }), "12");
    CONN_Close(conn);
    EXPECT_EQ(srv.Stored(), "payload-data");
}

TEST(Ftp, RepliesThatFailOrAreShort)
{
    SFtpServer srv;
    // Replies are scripted by verb and stand in for what the server would answer by itself. All of
    // them are set before the connection is made.
    srv.replies["MDTM"] = "213 20240101000000.5\r\n";
    srv.replies["SIZE"] = "213 1234\r\n";
    srv.replies["DELE"] = "550 no such file\r\n";
    srv.replies["SYST"] = "215 UNIX Type: L8\r\n";
    srv.replies["FEAT"] = "211-Extensions:\r\n MDTM\r\n SIZE\r\n211 End\r\n";
    srv.replies["STAT"] = "211-status\r\n connected\r\n211 end\r\n";
    // The server announces 1234 bytes but has 5 to send, which makes the download below end too
    // early.
    srv.file = "short";
    srv.announce = 1234;
    CONN conn = s_Connect(srv);
    {
        CLogCapture log;
        EIO_Status st;
        EXPECT_EQ(s_Run(conn, "RETR big", &st), "short");
        // The five bytes still reach the reader; the early end shows only in the final status,
        // which is eIO_Unknown where a complete download gives eIO_Closed.
        EXPECT_EQ(st, eIO_Unknown);
        EXPECT_EQ(log.Count("Premature EOF in data: 1234 bytes expected, 5 bytes received"), 1u)
            << log.All();
    }
    EIO_Status last;
    // 20240101000000 is midnight UTC on 1 January 2024, or 1704067200 seconds since 1970. The
    // fraction is carried over as it stands.
    EXPECT_EQ(s_Run(conn, "MDTM x", &last), "1704067200.5");
    EXPECT_EQ(s_Run(conn, "SIZE x", &last), "1234");
    EXPECT_EQ(s_Run(conn, "SYST", &last), "UNIX Type: L8");
    // The feature list drops the opening and closing lines of the reply and the leading space of
    // each line between. STAT below keeps the text of all three lines.
    EXPECT_EQ(s_Run(conn, "FEAT", &last), "MDTM\nSIZE\n");
    EXPECT_EQ(s_Run(conn, "STAT", &last), "status\nconnected\nend\n");
    // A command's own failure is the write status (the bytes were taken).
    EXPECT_EQ(s_Run(conn, "DELE x", &last), "");
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Unknown);
    s_Run(conn, "BOGUS", &last);
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_NotSupported);
    size_t n;
    // Two commands of four bytes each in one write. The first line feed is not the last byte, so
    // the whole write is refused and not just its second half.
    CONN_Write(conn, "PWD\nCWD\n", 8, &n, eIO_WritePlain);   // a line feed inside
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Unknown);
    EXPECT_EQ(s_Run(conn, "PWD", &last), "/home/a \"b\"");  // nothing of it was kept
    CONN_Close(conn);
}

TEST(Ftp, GreetingNotReadyAndAnonymousLogin)
{
    {
        // Three connections are served, matching max_try below, and each of them is greeted with
        // the same "not ready" reply.
        SFtpServer srv(3);
        srv.greeting = "120 come back later\r\n";
        CONN conn = nullptr;
        // The full parameter structure is used because the simple creation function has no
        // argument for the number of tries.
        SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
        ni->scheme = eScheme_Ftp;
        std::strcpy(ni->host, "127.0.0.1");
        ni->port = srv.Port();
        ni->max_try = 3;
        ni->path[0] = '\0';
        ConnNetInfo_SetTimeout(ni, &kTmo);
        ASSERT_EQ(CONN_Create(FTP_CreateConnector(ni, fFTP_UsePassive, nullptr), &conn), eIO_Ok);
        // Destroyed before the first read opens anything, so the connector must not depend on this
        // structure after its creation.
        ConnNetInfo_Destroy(ni);
        CLogCapture log;
        char c;
        size_t n;
        // A 120 greeting on all the attempts is reported as a timeout, unlike the oversized
        // greeting in EndlessReplyIsRefused, which gives eIO_Unknown.
        EXPECT_EQ(CONN_Read(conn, &c, 1, &n, eIO_ReadPlain), eIO_Timeout);
        EXPECT_EQ(log.Count("Too many failed attempts (3), giving up"), 1u) << log.All();
        CONN_Close(conn);
        EXPECT_TRUE(srv.server.WaitServed(3));
    }
    SConnNetInfo* http = ConnNetInfo_Create(nullptr);
    http->scheme = eScheme_Http;
    // Parameters that name another scheme are refused at creation with a null connector. The
    // structure still belongs to the caller and is freed here.
    EXPECT_EQ(FTP_CreateConnector(http, 0, nullptr), nullptr);
    ConnNetInfo_Destroy(http);
    // A line end in what goes into a command line would add a command.
    struct { const char* user; const char* pass; const char* path; } unsafe[] = {
        { "u\r\nDELE x", "p", "/" }, { "u", "p\nDELE x", "/" }, { "u", "p", "/d\r\nDELE x" },
    };
    // Each case is tried through both ways of creating a connector, as separate arguments and as
    // fields of the parameter structure. Refusal comes at creation, so nothing is ever sent to
    // port 21.
    for (const auto& c : unsafe) {
        EXPECT_EQ(FTP_CreateConnectorSimple("127.0.0.1", 21, c.user, c.pass, c.path, 0,
                                            nullptr), nullptr) << c.user << c.pass << c.path;
        SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
        std::strcpy(ni->user, c.user);
        std::strcpy(ni->pass, c.pass);
        std::strcpy(ni->path, c.path);
        EXPECT_EQ(FTP_CreateConnector(ni, 0, nullptr), nullptr) << c.user << c.pass << c.path;
        ConnNetInfo_Destroy(ni);
    }

    SFtpServer srv;
    // With 230 the login is complete after USER, so PASS has no place in the session.
    srv.replies["USER"] = "230 welcome\r\n";
    // Null user and password ask for an anonymous login, which goes out under the name "ftp".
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
    // A 350 reply means that the server waits for a further command. It is the success reply for
    // RNFR and REST here.
    srv.replies["RNFR"] = "350 ready\r\n";
    srv.replies["RNTO"] = "250 renamed\r\n";
    srv.replies["REST"] = "350 restarting\r\n";
    srv.replies["SYST"] = "215 X\r\n226 late reply\r\n";   // one reply too many
    CONN conn = s_Connect(srv, fFTP_DelayRestart);
    EIO_Status last;
    // One REN becomes RNFR and RNTO. The quotes keep "my file" together as the first name and are
    // not sent; with one name only, as in the next command, the request is refused.
    EXPECT_EQ(s_Run(conn, "REN \"my file\" b", &last), "250");
    EXPECT_EQ(s_Run(conn, "REN single", &last), "");
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Unknown);
    // A delayed REST goes out right before the transfer, after PASV.
    EXPECT_EQ(s_Run(conn, "REST 4", &last), "");
    // The text is whole in spite of REST 4, because the scripted server sends its complete file
    // anyway. The restart is checked by the order of commands below.
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
    {
        CLogCapture log;
        // The extra 226 stays unread behind the 215 answer. The next command, MKD, must discard
        // and log it, or it would take the 226 for its own reply.
        EXPECT_EQ(s_Run(conn, "SYST", &last), "X");
        EXPECT_EQ(s_Run(conn, "MKD \xff", &last), "");
        EXPECT_EQ(log.Count("Spurious response 226 from server: late reply"), 1u) << log.All();
    }
    CONN_Close(conn);
    std::vector<std::string> cmds = srv.Commands();
    // Gives the position of the first command equal to the text, or -1. The result is signed so
    // that absence can be told apart and positions can be compared by adding one.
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
    // FEAT has a working reply too, so a client that asked for it would succeed, and only the
    // order of commands checked below would show it.
    srv.replies["FEAT"] = "211-x\r\n EPSV\r\n SIZE\r\n211 end\r\n";
    CONN conn = s_Connect(srv, fFTP_UseFeatures);
    EIO_Status last;
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
    CONN_Close(conn);
    std::vector<std::string> cmds = srv.Commands();
    // Joined with bars, the commands can be checked for both order and adjacency with one search.
    std::string all;
    for (auto& c : cmds)
        all += c + "|";
    // HELP named features (FEAT not among them), so FEAT is not asked.
    EXPECT_NE(all.find("HELP|NOOP|TYPE I|"), std::string::npos) << all;
    // EPSV ALL goes out once, before the first transfer; the second transfer sends EPSV alone.
    EXPECT_NE(all.find("EPSV ALL|EPSV|RETR f|EPSV|RETR f|"), std::string::npos) << all;
    EXPECT_EQ(all.find("PASV"), std::string::npos) << all;
}

TEST(Ftp, EndlessReplyIsRefused)
{
    SFtpServer srv(3);     // every login attempt meets the same server
    std::string greeting = "220-welcome\r\n";
    // Grows the greeting to at least 2 MiB. It opens with "220-" and has no closing "220 " line,
    // so by its form the reply never ends, and the client needs a limit of its own.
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

namespace {
/// The commands the server saw, each followed by "|".
std::string s_Joined(SFtpServer& srv)
{
    // The bar after each command lets a search such as "|RETR f|ABOR|" match whole commands that
    // directly follow one another.
    std::string all;
    for (auto& c : srv.Commands())
        all += c + "|";
    return all;
}
}  // namespace

TEST(Ftp, MlsdListingAndRefusedRequests)
{
    static const char kFeat[] = "211-x\r\n MLST type*;size*;\r\n211 end\r\n";
    static const char kInner501[] = "501-refused\r\n not a directory\r\n501 end\r\n";
    static const struct {
        const char* verb;
        const char* reply;       // null: the server's own listing
        bool        features;    // FEAT names MLST
        EIO_Status  status;      // of the command
    } kCases[] = {
        { "MLSD", nullptr, false, eIO_Ok },
        { "MLSD", kInner501, false, eIO_NotSupported },
        { "MLSD", kInner501, true, eIO_Closed },
        { "MLSD", "501 not a directory\r\n", true, eIO_Unknown },
        { "STAT", "450 busy\r\n", false, eIO_Closed },
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(std::string(c.verb) + " " + (c.reply ? c.reply : "listing"));
        SFtpServer srv;
        if (c.reply)
            srv.replies[c.verb] = c.reply;
        if (c.features)
            srv.replies["FEAT"] = kFeat;
        CLogCapture log;
        CONN conn = s_Connect(srv, c.features ? fFTP_UseFeatures : 0);
        EIO_Status last;
        std::string out = s_Run(conn, std::string(c.verb) + " /d", &last);
        // Checked before the next command is run, because that command's write replaces the
        // status.
        EXPECT_EQ(CONN_Status(conn, eIO_Write), c.status);
        if (!c.reply) {
            EXPECT_EQ(out, srv.listing);
        }
        // A refusal is an answer: the control connection stays.
        EXPECT_EQ(s_Run(conn, "PWD", &last), "/home/a \"b\"");
        EXPECT_EQ(log.Count("Lost connection"), 0u) << log.All();
        CONN_Close(conn);
    }
}

TEST(Ftp, ActiveModeTransfers)
{
    unsigned int addr = SOCK_GetLocalHostAddress(eDefault);
    // Fatal, since the expected PORT and EPRT arguments are built from this address.
    ASSERT_NE(addr, 0u);
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&addr);
    char port_prefix[32], eprt_prefix[32];
    std::snprintf(port_prefix, sizeof(port_prefix), "PORT %u,%u,%u,%u,", a[0], a[1], a[2], a[3]);
    std::snprintf(eprt_prefix, sizeof(eprt_prefix), "EPRT |1|%u.%u.%u.%u|", a[0], a[1], a[2],
                  a[3]);
    static const char kFeatEprt[] = "211-x\r\n EPRT\r\n211 end\r\n";
    static const char kFeatBoth[] = "211-x\r\n EPSV\r\n EPRT\r\n211 end\r\n";
    // A refused EPRT is remembered: the first transfer shows EPRT and PORT, the second PORT alone.
    // A refused PASV is not, and is tried again before the second transfer. With fFTP_NoExtensions
    // the announced EPSV and EPRT are not used at all.
    static const struct {
        const char* name;
        TFTP_Flags  flags;
        const char* feat;          // FEAT reply, with fFTP_UseFeatures
        const char* eprt;          // EPRT reply, null: the server's own
        const char* pasv;          // PASV reply, null: the server's own
        const char* first;         // what leads up to the first transfer
        const char* second;        // ... and to the second
    } kCases[] = {
        { "active only", fFTP_UseActive, nullptr, nullptr, nullptr, "PORT", "PORT" },
        { "extended", fFTP_UseActive | fFTP_UseFeatures, kFeatEprt, nullptr, nullptr, "EPRT",
          "EPRT" },
        { "extended refused", fFTP_UseActive | fFTP_UseFeatures, kFeatEprt, "522 use (1)\r\n",
          nullptr, "EPRT|PORT", "PORT" },
        { "after passive", 0, nullptr, nullptr, "500 no\r\n", "PASV|PORT", "PASV|PORT" },
        { "no extensions", fFTP_UseFeatures | fFTP_NoExtensions, kFeatBoth, nullptr,
          "500 no\r\n", "PASV|PORT", "PASV|PORT" },
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SFtpServer srv;
        if (c.feat)
            srv.replies["FEAT"] = c.feat;
        if (c.eprt)
            srv.replies["EPRT"] = c.eprt;
        if (c.pasv)
            srv.replies["PASV"] = c.pasv;
        // Made without s_Connect, which would add the passive flag and spoil the cases that start
        // in active mode.
        CONN conn = s_ConnectMode(srv, c.flags);
        EIO_Status last;
        EXPECT_EQ(s_Run(conn, "RETR f", &last), "file contents");
        EXPECT_EQ(last, eIO_Closed);
        EXPECT_EQ(s_Upload(conn, "STOR up", { "up-data" }), "7");
        CONN_Close(conn);
        EXPECT_EQ(srv.Stored(), "up-data");
        // Only the verbs that lead up to each transfer, in order.
        std::string seen;
        for (auto& cmd : srv.Commands()) {
            // A command without arguments has no space; find then returns npos and substr takes
            // the whole command.
            std::string verb = cmd.substr(0, cmd.find(' '));
            if (verb == "PASV" || verb == "EPSV" || verb == "PORT" || verb == "EPRT"
                || verb == "RETR" || verb == "STOR")
                seen += verb + "|";
            if (verb == "PORT") {
                EXPECT_EQ(cmd.compare(0, std::strlen(port_prefix), port_prefix), 0) << cmd;
            }
            if (verb == "EPRT") {
                EXPECT_EQ(cmd.compare(0, std::strlen(eprt_prefix), eprt_prefix), 0) << cmd;
            }
        }
        // For "extended refused" the expected text is "EPRT|PORT|RETR|PORT|STOR|".
        EXPECT_EQ(seen, std::string(c.first) + "|RETR|" + c.second + "|STOR|");
    }
}

TEST(Ftp, ActiveConnectionNeverMadeIsAborted)
{
    SFtpServer srv;
    // The server accepts the transfer command but does not connect back, so the client waits for a
    // data connection that does not come.
    srv.connect_data = false;
    // 0.3 seconds, so that the wait runs out quickly. The elapsed time is checked against three
    // seconds to show that this timeout was the one used.
    static const STimeout kShort = { 0, 300000 };
    CONN conn = s_ConnectMode(srv, fFTP_UseActive, "a", "secretpw", &kShort);
    CLogCapture log;
    EIO_Status last;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(s_Run(conn, "RETR f", &last), "");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Timeout);
    EXPECT_EQ(log.Count("[FTP; RETR f]  Cannot accept data connection at :"), 1u) << log.All();
    CONN_Close(conn);
    // The transfer had already been requested, so after the failed accept it has to be called off
    // with ABOR.
    EXPECT_NE(s_Joined(srv).find("|RETR f|ABOR|"), std::string::npos) << s_Joined(srv);
}

TEST(Ftp, DirectoryTimeAndSizeReplies)
{
    typedef std::map<std::string, std::string> TReplies;
    // The result code follows the command and not the reply: CWD yields "250" although the server
    // said 200, and CDUP yields "200" after a 250. PWD falls back to XPWD after 500 or 502, while
    // a 500 to XPWD itself is final.
    struct SCase {
        const char* command;
        TReplies    replies;
        const char* result;
        // Kept apart from the result, because an empty result can go with success: MKD answered by
        // 521 and MDTM answered by 550 both leave eIO_Ok.
        EIO_Status  status;     // of the command (the write)
    } cases[] = {
        { "CWD x", { { "CWD", "200 ok\r\n" } }, "250", eIO_Ok },
        { "CDUP", { { "CDUP", "250 ok\r\n" } }, "200", eIO_Ok },
        { "PWD", { { "PWD", "500 what\r\n" }, { "XPWD", "257 \"/x\"\r\n" } }, "/x", eIO_Ok },
        { "PWD", { { "PWD", "502 no\r\n" }, { "XPWD", "257 \"/y\"\r\n" } }, "/y", eIO_Ok },
        { "XPWD", { { "XPWD", "500 what\r\n" } }, "", eIO_Unknown },
        { "MKD d", { { "MKD", "521 exists\r\n" } }, "", eIO_Ok },
        { "RMD d", { { "RMD", "550 no\r\n" } }, "", eIO_Unknown },
        { "MDTM f", { { "MDTM", "213 191000101000000\r\n" } }, "946684800", eIO_Ok },
        { "MDTM f", { { "MDTM", "213 20240229120000\r\n" } }, "1709208000", eIO_Ok },
        { "MDTM f", { { "MDTM", "213 20230229000000\r\n" } }, "", eIO_Unknown },
        { "MDTM f", { { "MDTM", "213 20241301000000\r\n" } }, "", eIO_Unknown },
        { "MDTM f", { { "MDTM", "213 20240101000000.5x\r\n" } }, "", eIO_Unknown },
        { "MDTM f", { { "MDTM", "550 no such file\r\n" } }, "", eIO_Ok },
        { "SIZE f", { { "SIZE", "213 12a\r\n" } }, "", eIO_Unknown },
        { "SIZE f", { { "SIZE", "500 what\r\n" } }, "", eIO_NotSupported },
        { "RETR f", { { "PASV", "227 (127,0,0,256,1,1)\r\n" } }, "", eIO_Unknown },
        { "MLST f", { { "MLST", "250-f\r\n type=file; f\r\n250 end\r\n" } }, "type=file; f\n",
          eIO_Ok },
        { "OPTS x", { { "OPTS", "451 later\r\n" } }, "", eIO_Unknown },
    };
    // In the MDTM cases the 15-digit time has the year 19100, read as 1900 + 100, so it gives
    // 946684800, the start of 2000. 29 February passes for 2024 and fails for 2023, and month 13
    // fails. The PASV case fails on 256, which does not fit an octet.
    for (const SCase& c : cases) {
        SFtpServer srv;
        srv.replies = c.replies;
        CONN conn = s_Connect(srv);
        EIO_Status last;
        EXPECT_EQ(c.result, s_Run(conn, c.command, &last)) << c.command;
        // Names the case by its first scripted reply, so the reply map of a case must not be
        // empty.
        EXPECT_EQ(c.status, CONN_Status(conn, eIO_Write)) << c.command << " "
                                                         << c.replies.begin()->second;
        CONN_Close(conn);
    }
}
