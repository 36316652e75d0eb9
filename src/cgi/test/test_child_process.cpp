// A CGI program run as a child process over a table of requests: the
// whole output through the real standard streams (status, header block in
// order, body, chunk framing and trailers, multipart delimiters, error
// pages) and its request records; then behind an HTTP front end.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_connutil.hpp>
#include <connect/vorn_http_connector.hpp>

#include "file_test_util.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// The exit code stays -1 when the child was ended by a signal; the two texts are its standard
// output and standard error.
struct SChild
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the sample program with files in the test's temporary directory as its standard streams.
// Each run reuses the same three file names, so results are read into the SChild before the next
// one starts.
class CCgiChildTest : public vorn_test::CTempDirTest
{
protected:
    SChild Run(const std::vector<std::string>& vars, const std::string& body,
               const std::vector<std::string>& args = {})
    {
        // Files in place of pipes mean the parent does not have to feed or drain the child while
        // it runs, so neither side can block on a full pipe.
        const std::string in_path = WriteFile("in", body);
        const std::string out_path = Path("out"), err_path = Path("err");
        std::vector<std::string> env = vars;
        // Added for each run, as 0 for an empty body, so callers must not pass a length of their
        // own.
        env.push_back("CONTENT_LENGTH=" + std::to_string(body.size()));
        env.push_back("DIAG_OLD_POST_FORMAT=0");
        env.push_back("HOME=" + m_Dir);
        std::vector<char*> envp, argv;
        // Pointers are taken only after the last push_back: growing the vector moves its strings
        // and would leave the pointers dangling.
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        // Used both as the path to run and as argv[0]. It should be an absolute path, since the
        // child changes directory before execve.
        std::string program = CGI_SAMPLE_PROGRAM;
        argv.push_back(&program[0]);
        // execve wants pointers to non-const characters, so the arguments are copied as the
        // variables were.
        std::vector<std::string> args_copy = args;
        for (std::string& a : args_copy) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        // The arrays are complete before the fork, so the child has only system calls left to
        // make.
        const pid_t pid = fork();
        if (pid == 0) {
            int in = open(in_path.c_str(), O_RDONLY);
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Exit code 126 means the streams or the directory could not be set up, and 127 below
            // that the program could not be started. _exit skips the exit handlers and stream
            // buffers inherited from the test process.
            if (in < 0 || out < 0 || err < 0 || chdir(m_Dir.c_str()) != 0) _exit(126);
            // The duplicates on 0, 1 and 2 stay open across execve, which is how the program gets
            // its streams.
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // The given array replaces the whole environment, so no variable of the test process
            // reaches the program.
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        SChild child;
        int status = 0;
        // The output files are read only after the child has ended, when they are complete.
        waitpid(pid, &status, 0);
        child.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        child.out = ReadFile(out_path);
        child.err = ReadFile(err_path);
        return child;
    }
};

// Builds the variables a web server would set for one request. The extra ones are appended after
// the fixed ones, and CONTENT_LENGTH is left to Run.
std::vector<std::string> Request(const std::string& method, const std::string& query,
                                 std::vector<std::string> more = {})
{
    std::vector<std::string> vars = { "REQUEST_METHOD=" + method, "QUERY_STRING=" + query,
                                      "SERVER_PROTOCOL=HTTP/1.1", "SERVER_NAME=localhost",
                                      "SERVER_PORT=80", "SCRIPT_NAME=/cgi-bin/sample.cgi",
                                      "REMOTE_ADDR=127.0.0.1" };
    vars.insert(vars.end(), more.begin(), more.end());
    return vars;
}

// The output with the lines that carry fresh ids or dates taken out.
std::string Stable(const std::string& out)
{
    const size_t end = out.find("\r\n\r\n");
    // Keeps the line end of the last header line so that the loop sees complete lines. For "A:
    // 1\r\n\r\nb" the blank line is found at 4, head is "A: 1\r\n" and the rest, from position 6,
    // is "\r\nb".
    std::string head = end == std::string::npos ? out : out.substr(0, end + 2);
    std::string result;
    size_t pos = 0;
    while (pos < head.size()) {
        size_t eol = head.find("\r\n", pos);
        // Output without a blank line may end in the middle of a line; the rest then counts as a
        // line, and the next position lies past the end and stops the loop.
        if (eol == std::string::npos) eol = head.size();
        const std::string line = head.substr(pos, eol - pos);
        bool fresh = false;
        // A line is dropped by its start, whatever value follows: "VORN-PHID: H1.m_1" goes,
        // "X-Mode: plain" stays.
        for (const std::string prefix : { "Set-Cookie: vorn_sid=", "VORN-SID:", "VORN-PHID:" }) {
            fresh = fresh || line.compare(0, prefix.size(), prefix) == 0;
        }
        if ( !fresh ) {
            result += line + "\r\n";
        }
        pos = eol + 2;
    }
    // The remainder starts with the blank line itself, so header and body join up exactly as they
    // were.
    return end == std::string::npos ? result : result + out.substr(end + 2);
}

} // namespace

TEST_F(CCgiChildTest, RequestTable)
{
    // The rows compare header lines in their exact order. In the chunked row, "hello cy" is 8
    // bytes, hence the chunk length 8. In the failing row, %3Cx%3E decodes to <x> before the
    // program wraps it in another pair of brackets.
    struct SCase {
        const char* name;
        std::vector<std::string> vars;
        std::string body;
        const char* output;         // the stable part of the whole output
        const char* status;         // the status of the request-stop record
    } cases[] = {
        { "get", Request("GET", "name=ann"), "",
          "Cache-Control: private\r\nContent-Type: text/plain\r\nStatus: 200 OK\r\n"
          "X-Mode: plain\r\n\r\nhello ann", "200" },
        { "post", Request("POST", "", { "CONTENT_TYPE=application/x-www-form-urlencoded" }),
          "name=bob&mode=form",
          "Cache-Control: private\r\nContent-Type: text/plain\r\nStatus: 200 OK\r\n"
          "X-Mode: form\r\n\r\nhello bob", "200" },
        { "head", Request("HEAD", "name=ann"), "",
          "Cache-Control: private\r\nContent-Type: text/plain\r\nStatus: 200 OK\r\n"
          "X-Mode: plain\r\n\r\n", "200" },
        { "chunked", Request("GET", "name=cy&mode=chunked", { "HTTP_TE=trailers" }), "",
          "Cache-Control: private\r\nContent-Type: text/plain\r\nStatus: 200 OK\r\n"
          "Transfer-Encoding: chunked\r\nTrailer: X-Count\r\n\r\n"
          "8\r\nhello cy\r\n0\r\nX-Count: 1\r\n\r\n", "200" },
        { "multipart", Request("GET", "mode=multi"), "",
          "Content-Type: multipart/mixed; boundary=SAMPLE\r\nCache-Control: private\r\n"
          "Status: 200 OK\r\n\r\n--SAMPLE\r\nContent-Type: text/html\r\n\r\nfirst"
          "\r\n--SAMPLE\r\nContent-Type: text/plain\r\n"
          "Content-Disposition: attachment; filename=\"second.txt\"; size=6\r\n\r\n"
          "second\r\n--SAMPLE--\r\n", "200" },
        { "failing", Request("GET", "mode=fail&name=%3Cx%3E"), "",
          "Status: 500 Server Error\r\nContent-Type: text/plain\r\n\r\n"
          "ERROR:  500 Server Error \r\n\r\nfailed for &lt;&lt;x&gt;&gt;", "500" },
        { "prefetch", Request("GET", "", { "HTTP_X_MOZ=prefetch" }), "",
          "Status: 403 Forbidden\r\nContent-Type: text/plain\r\n\r\n"
          "ERROR:  403 Forbidden \r\n\r\nPrefetch is not allowed for CGIs", "403" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SChild child = Run(c.vars, c.body);
        // Holds for the failing and prefetch rows too: a request answered with an error page still
        // ends the process with 0.
        EXPECT_EQ(0, child.exit_code) << child.err;
        EXPECT_EQ(c.output, Stable(child.out)) << child.out;
        EXPECT_NE(std::string::npos, child.err.find(" request-start ")) << child.err;
        // The spaces around the status belong to the record's layout and keep the number from
        // matching as part of a longer one.
        EXPECT_NE(std::string::npos, child.err.find(std::string(" request-stop  ") + c.status + " "))
            << child.err;
    }
}

namespace {

// The lines of the header block; the body after it.
std::vector<std::string> HeaderLines(const std::string& out, std::string& body)
{
    std::vector<std::string> lines;
    const size_t end = out.find("\r\n\r\n");
    // Skips the four bytes of the line end and the blank line. Without a blank line both the body
    // and the list of lines stay empty.
    body = end == std::string::npos ? std::string() : out.substr(end + 4);
    // The bound includes the line end of the last header line, so the search inside always
    // succeeds. For "A: 1\r\nB: 2\r\n\r\nx" the blank line is found at 10, pos goes 0, 6, 12, and
    // 12 ends the loop.
    for (size_t pos = 0; end != std::string::npos && pos < end + 2; ) {
        const size_t eol = out.find("\r\n", pos);
        lines.push_back(out.substr(pos, eol - pos));
        pos = eol + 2;
    }
    return lines;
}

// Gives what follows the first line that begins with start. The text "(none)" tells a missing line
// from one with an empty value.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines) {
        if (line.compare(0, start.size(), start) == 0) {
            return line.substr(start.size());
        }
    }
    return "(none)";
}

} // namespace

// Ids that come with a request go back out in header lines: one that cannot
// stand in a header line is not taken, a new one is made instead, and the
// header block stays the program's own.
TEST_F(CCgiChildTest, IdsFromTheRequestCannotAddHeaderLines)
{
    const std::string form = "CONTENT_TYPE=application/x-www-form-urlencoded";
    // In these rows %0D%0A decodes to a line break and %09 to a tab, neither of which may stand
    // inside an id. The ids arrive by query, form, cookie and context header, so each way in is
    // covered, and the last row shows that a well-formed id is kept.
    struct SCase {
        const char* name;
        std::vector<std::string> vars;
        std::string body;
        const char* hit_id;         // the page hit id kept, null for a new one
        const char* tracking_id;    // the tracking id kept, null for a new one
    } cases[] = {
        { "hit id in the query",
          Request("GET", "name=ann&vorn_phid=H1%0D%0ASet-Cookie:%20session=attacker"), "",
          nullptr, nullptr },
        { "hit id in a form", Request("POST", "", { form }),
          "name=ann&vorn_phid=H1%0D%0A%0D%0Aattacker", nullptr, nullptr },
        { "hit id in the context header",
          Request("GET", "name=ann",
                  { "HTTP_VORN_CONTEXT=vorn_phid=H1%0D%0ASet-Cookie:%20session%3Dattacker" }),
          "", nullptr, nullptr },
        { "tracking id in the context header",
          Request("GET", "name=ann",
                  { "HTTP_VORN_CONTEXT=vorn_sid=S1%0D%0ASet-Cookie:%20session%3Dattacker" }),
          "", nullptr, nullptr },
        { "tracking id with a tab", Request("GET", "name=ann&vorn_sid=abc%09def"), "",
          nullptr, nullptr },
        { "tracking id with a tab, any session id allowed",
          Request("GET", "name=ann&vorn_sid=abc%09def", { "LOG_SESSION_ID_FORMAT=Other" }), "",
          nullptr, nullptr },
        { "tracking cookie with a carriage return",
          Request("GET", "name=ann", { "HTTP_COOKIE=vorn_sid=abc%0D" }), "", nullptr, nullptr },
        { "tracking id with a tab in the context header",
          Request("GET", "name=ann", { "HTTP_VORN_CONTEXT=vorn_sid=abc%09def" }), "",
          nullptr, nullptr },
        { "ids that can stand", Request("GET", "name=ann&vorn_phid=H1&vorn_sid=abc_1SID"), "",
          "H1", "abc_1SID" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SChild child = Run(c.vars, c.body);
        EXPECT_EQ(0, child.exit_code) << child.err;
        std::string body;
        const std::vector<std::string> lines = HeaderLines(child.out, body);
        // An exact match: a blank line smuggled in through an id would end the header early and
        // push other lines into the body.
        EXPECT_EQ("hello ann", body) << child.out;
        // This word occurs in the rows with line feeds, after the break, so finding it anywhere
        // means that part of a refused id got out.
        EXPECT_EQ(std::string::npos, child.out.find("attacker")) << child.out;
        EXPECT_EQ("200 OK", ValueOf(lines, "Status: ")) << child.out;

        const std::string hit = ValueOf(lines, "VORN-PHID: ");
        if (c.hit_id) {
            // A kept hit id gets a suffix on its way out: H1 becomes "H1.m_1".
            EXPECT_EQ(std::string(c.hit_id) + ".m_1", hit);
        } else {
            // A new id must not begin with the refused one, yet it has the same suffix. A missing
            // line gives "(none)", which fails the suffix check.
            EXPECT_NE(0u, hit.find("H1")) << hit;
            EXPECT_NE(std::string::npos, hit.find(".m_1")) << hit;
        }
        const std::string sid = ValueOf(lines, "VORN-SID: ");
        if (c.tracking_id) {
            EXPECT_EQ(c.tracking_id, sid);
        } else {
            // A new tracking id has "SID" as its last three characters and there only. "(none)"
            // does not contain it, so a missing line fails as well.
            EXPECT_EQ(sid.size() - 3, sid.find("SID")) << sid;
            EXPECT_EQ(std::string::npos, sid.find("abc")) << sid;
        }
        // The cookie has to carry the same id as the header line; the "; " after it makes sure
        // that the whole value was compared.
        EXPECT_EQ(0u, ValueOf(lines, "Set-Cookie: vorn_sid=").find(sid + "; ")) << child.out;
    }
}

TEST_F(CCgiChildTest, AnswersOfTheFramework)
{
    // Requests that the framework answers itself. Only the type and a marker are checked, not the
    // whole text; the help marker comes from the "name" key the sample describes in Init.
    struct SCase {
        const char* name;
        std::vector<std::string> vars;
        const char* content_type;
        const char* body_part;
    } cases[] = {
        { "help", Request("GET", "vorn_help="), "text/xml", "<key name=\"name\"" },
        { "version", Request("GET", "vorn_version=full", { "HTTP_ACCEPT=application/json" }),
          "application/json", "{" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SChild child = Run(c.vars, "");
        EXPECT_EQ(0, child.exit_code) << child.err;
        const std::string out = Stable(child.out);
        EXPECT_NE(std::string::npos, out.find(std::string("Content-Type: ") + c.content_type))
            << out;
        EXPECT_NE(std::string::npos, out.find(c.body_part)) << out;
    }
}

TEST_F(CCgiChildTest, ResultCodeOfTheProgram)
{
    // A failing result is the exit code; the request ends with status 500.
    SChild child = Run(Request("GET", "mode=code"), "");
    EXPECT_EQ(3, child.exit_code);
    // No error page is written for a returned code, unlike for an exception.
    EXPECT_EQ("", child.out);
    EXPECT_NE(std::string::npos, child.err.find(" request-stop  500 ")) << child.err;
}

TEST_F(CCgiChildTest, CommandLine)
{
    // Entries from the command line, and the version flag before anything runs.
    SChild child = Run({}, "", { "name=dee" });
    EXPECT_EQ(0, child.exit_code);
    // The run has no request method or query, only a content length of 0, so the name can come
    // only from the argument.
    EXPECT_NE(std::string::npos, child.out.find("\r\n\r\nhello dee")) << child.out;

    child = Run({}, "", { "-version" });
    EXPECT_EQ(0, child.exit_code);
    // The program's own greeting must be missing although something was printed; the version text
    // itself is not pinned down.
    EXPECT_EQ(std::string::npos, child.out.find("hello"));
    EXPECT_FALSE(child.out.empty());
}

// The program behind an HTTP front end: a loopback server that runs it per
// request as a CGI gateway does (request line and headers to variables,
// "Status:" to the status line), reached with the project's HTTP connector.
namespace {

struct SHttpReply
{
    int code = 0;                   // 0 for 2xx, as the connector tells it
    std::string header;
    std::string body;
};

// Called by the connector with the reply's header. The data pointer is the SHttpReply given to
// HTTP_CreateConnectorEx. The returned value keeps the body of an error reply readable, which the
// failing case needs to compare its error page.
EHTTP_HeaderParse s_KeepHeader(const char* header, void* data, int server_error)
{
    SHttpReply* reply = static_cast<SHttpReply*>(data);
    reply->code = server_error;
    reply->header = header;
    return eHPR_KeepErrorBody;
}

} // namespace

// Holds both ends of the exchange: Serve is the gateway, turning request text into a run of the
// program and its output into a reply, and Fetch is the client that sends a request and collects
// the answer.
class CCgiGatewayTest : public CCgiChildTest
{
protected:
    // One request of the front end: the variables a gateway makes of it.
    std::string Serve(const std::string& request)
    {
        // If there is no blank line, the whole request is the head and the body is empty.
        const size_t end = request.find("\r\n\r\n");
        const std::string head = request.substr(0, end);
        const std::string body = end == std::string::npos ? "" : request.substr(end + 4);
        std::istringstream lines(head);
        std::string method, target, protocol;
        lines >> method >> target >> protocol;
        // Splits the target at the question mark: "/cgi-bin/sample.cgi?name=ann" gives the script
        // name "/cgi-bin/sample.cgi" and the query "name=ann". Without a question mark the whole
        // target is the script name.
        const size_t q = target.find('?');
        std::vector<std::string> vars = {
            "REQUEST_METHOD=" + method, "SERVER_PROTOCOL=" + protocol,
            "SCRIPT_NAME=" + target.substr(0, q),
            "QUERY_STRING=" + (q == std::string::npos ? "" : target.substr(q + 1)),
            "SERVER_NAME=127.0.0.1", "SERVER_PORT=80", "REMOTE_ADDR=127.0.0.1" };
        std::string line;
        // The extraction above stops before the line end, so this reads off the rest of the
        // request line and the loop starts at the first header.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            // getline splits at the line feed and leaves the carriage return, which would
            // otherwise end up in the variable's value.
            if ( !line.empty() && line.back() == '\r') line.pop_back();
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            // A value of spaces only becomes empty, as the search then returns npos and everything
            // is erased.
            value.erase(0, value.find_first_not_of(' '));
            // Turns "Accept-Language" into ACCEPT_LANGUAGE. The cast matters because toupper is
            // undefined for negative values other than EOF.
            for (char& c : name) c = c == '-' ? '_' : char(toupper((unsigned char) c));
            // CGI passes these two without the HTTP_ prefix. The length is dropped here because
            // Run adds it from the body, and a second one would be a duplicate.
            if (name == "CONTENT_TYPE" || name == "CONTENT_LENGTH") {
                if (name == "CONTENT_TYPE") vars.push_back(name + "=" + value);
            } else {
                vars.push_back("HTTP_" + name + "=" + value);
            }
        }
        SChild child = Run(vars, body);
        const size_t out_end = child.out.find("\r\n\r\n");
        // A program that sends no status line means success, so this is the default.
        std::string status = "200 OK", headers;
        std::istringstream out_lines(child.out.substr(0, out_end));
        while (std::getline(out_lines, line)) {
            if ( !line.empty() && line.back() == '\r') line.pop_back();
            // "Status: " is 8 characters long. The line moves into the status line of the reply
            // and is left out of the headers, which the tests check.
            if (line.compare(0, 8, "Status: ") == 0) status = line.substr(8);
            else headers += line + "\r\n";
        }
        const std::string content = out_end == std::string::npos ? ""
            : child.out.substr(out_end + 4);
        // No length is added, so a reply without framing of its own ends when the connection
        // closes. A chunked body passes through as the program framed it.
        return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n"
            + (method == "HEAD" ? "" : content);
    }

    SHttpReply Fetch(unsigned short port, const std::string& path_and_args,
                     unsigned int method, const std::string& body = std::string())
    {
        SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
        // Reaches the program as HTTP_TE=trailers, the same variable the chunked row of the
        // request table sets by hand.
        ConnNetInfo_SetUserHeader(ni, "TE: trailers\r\n");
        // The host, path and arguments are copied into arrays inside the structure, so test
        // targets have to be short enough to fit.
        std::strcpy(ni->host, "127.0.0.1");
        ni->port = port;
        const size_t q = path_and_args.find('?');
        std::strcpy(ni->path, path_and_args.substr(0, q).c_str());
        std::strcpy(ni->args, q == std::string::npos ? "" : path_and_args.substr(q + 1).c_str());
        ni->req_method = method;
        ni->http11 = 1;
        // A single attempt, so that a failed request shows up in the test and is not hidden by a
        // repeat.
        ni->max_try = 1;
        // Five seconds and no microseconds.
        static const STimeout kTimeout = { 5, 0 };
        ConnNetInfo_SetTimeout(ni, &kTimeout);
        SHttpReply reply;
        // The callback writes into reply through this pointer, so reply must live until the
        // connection is closed.
        CONNECTOR connector = HTTP_CreateConnectorEx(ni, 0, s_KeepHeader, &reply, 0, 0);
        ConnNetInfo_Destroy(ni);
        CONN conn = nullptr;
        EXPECT_EQ(eIO_Ok, CONN_Create(connector, &conn));
        if ( !body.empty() ) {
            size_t written = 0;
            CONN_Write(conn, body.data(), body.size(), &written, eIO_WritePersist);
        }
        char buf[1024];
        // The bound of 1000 reads of up to 1024 bytes, about 1 MB in all, ends the loop even if
        // the other side never stops sending.
        for (int i = 0; i < 1000; ++i) {
            size_t n = 0;
            const EIO_Status st = CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
            // Appended before the status is looked at, because a read that reports the end can
            // still have delivered bytes.
            reply.body.append(buf, n);
            if (st != eIO_Ok) break;
        }
        CONN_Close(conn);
        return reply;
    }
};

namespace {

// One request and what the client should see of it, shared by the loopback front end and the web
// server.
struct SGatewayCase {
    const char* name;
    std::string target;
    unsigned int method;
    std::string body;
    int code;
    // Cases for a header line begin with a line end, so the text matches only at the start of a
    // line.
    const char* header_line;
    // Only the beginning of the body has to match, except that an empty text means the body must
    // be empty.
    const char* reply_body;
    /// A web server writes its own reason phrase and its own framing.
    const char* web_header_line = nullptr;
};

const std::vector<SGatewayCase>& s_GatewayCases(void)
{
    // Built on the first call and reused. In the chunked row the client sees the decoded "hello
    // cy"; the web server is expected to replace the chunks with a length, the 8 bytes of that
    // text.
    static const std::vector<SGatewayCase> cases = {
        { "get", "/cgi-bin/sample.cgi?name=ann", eHttpMethod_Get, "", 0,
          "\r\nX-Mode: plain\r\n", "hello ann" },
        { "post", "/cgi-bin/sample.cgi", eHttpMethod_Post, "name=bob&mode=form", 0,
          "\r\nX-Mode: form\r\n", "hello bob" },
        { "head", "/cgi-bin/sample.cgi?name=ann", eHttpMethod_Head, "", 0,
          "\r\nX-Mode: plain\r\n", "" },
        { "failing", "/cgi-bin/sample.cgi?mode=fail&name=x", eHttpMethod_Get, "", 500,
          "HTTP/1.1 500 Server Error\r\n", "ERROR:  500 Server Error \r\n\r\nfailed for &lt;x&gt;",
          "HTTP/1.1 500 " },
        { "options", "/cgi-bin/sample.cgi?name=o", eHttpMethod_Options, "", 0,
          "\r\nX-Mode: plain\r\n", "hello o" },
        { "chunked", "/cgi-bin/sample.cgi?name=cy&mode=chunked", eHttpMethod_Get, "", 0,
          "\r\nTransfer-Encoding: chunked\r\n", "hello cy", "\r\nContent-Length: 8\r\n" },
        { "version", "/cgi-bin/sample.cgi?vorn_version=", eHttpMethod_Get, "", 0,
          "\r\nContent-Type: text/plain\r\n", "0.0.0" },
    };
    return cases;
}

} // namespace

TEST_F(CCgiGatewayTest, RequestsThroughAnHttpFrontEnd)
{
    for (const auto& c : s_GatewayCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server. The handler uses the fixture's Serve through this, and
        // the server goes out of scope before the fixture does.
        vorn_test::CLoopbackServer server([this](int fd, int) {
            vorn_test::SendAll(fd, Serve(vorn_test::RecvHttpRequest(fd)));
        }, 1, 20);
        SHttpReply reply = Fetch(server.Port(), c.target, c.method, c.body);
        EXPECT_EQ(c.code, reply.code);
        EXPECT_NE(std::string::npos, reply.header.find(c.header_line)) << reply.header;
        // A leftover status header would mean that it had not been turned into the status line.
        EXPECT_EQ(std::string::npos, reply.header.find("Status:")) << reply.header;
        EXPECT_EQ(c.reply_body, reply.body.substr(0, std::strlen(c.reply_body)));
        // The comparison above takes as many characters as expected, so an empty text would match
        // any reply; HEAD needs this separate check.
        if (std::strlen(c.reply_body) == 0) {
            EXPECT_EQ("", reply.body);
        }
    }
}

namespace {

// A web server with its CGI module on a free loopback port, running the
// sample program; it stops with its owner, or by itself after a minute.
class CWebServer
{
public:
    // Finds a free port, writes the configuration, starts the server and waits until it answers.
    // Failures do not throw; they leave Ready false for the owner to check.
    CWebServer(const std::string& dir, const std::string& program)
    {
        // the port the system gives a socket bound to port 0
        int probe = socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialised, so the port asked for is 0 and the system picks one. getsockname
        // writes the chosen port back into addr, which the connection attempts below use again.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (probe < 0  ||  bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
            ||  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            if (probe >= 0) close(probe);
            // The process id is still -1 here, so the destructor has nothing to stop.
            return;
        }
        m_Port = ntohs(addr.sin_port);
        // Released so that the server can bind the same port.
        close(probe);
        const std::string conf = dir + "/web.conf";
        std::ofstream out(conf);
        // The alias maps the URL of the test cases to the program, and the empty cgi.assign pair
        // runs it directly, without an interpreter. HOME and the record format are set here
        // because these requests do not pass through Run, which sets them for the other tests.
        out << "server.document-root = \"" << dir << "\"\n"
            << "server.bind = \"127.0.0.1\"\n"
            << "server.port = " << m_Port << "\n"
            << "server.errorlog = \"" << dir << "/web.log\"\n"
            << "server.modules = (\"mod_alias\", \"mod_cgi\", \"mod_setenv\")\n"
            << "alias.url = (\"/cgi-bin/sample.cgi\" => \"" << program << "\")\n"
            << "cgi.assign = (\"\" => \"\")\n"
            << "setenv.add-environment = (\"HOME\" => \"" << dir
            << "\", \"DIAG_OLD_POST_FORMAT\" => \"0\")\n";
        // Writes out the buffered text, so that the server finds a complete file.
        out.close();
        m_Pid = fork();
        if (m_Pid == 0) {
            // Catches start-up messages for the failure text of the test. If the file cannot be
            // opened, the server still starts.
            const int log = open((dir + "/web.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
            // With -D the server stays in the foreground under timeout, which ends it after 60
            // seconds even if the destructor never runs. execl takes a variable argument list, so
            // the closing null needs the cast to be passed as a pointer.
            execl("/usr/bin/timeout", "timeout", "60", "/usr/sbin/lighttpd", "-D", "-f",
                  conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // ready once it accepts a connection
        for (int i = 0; i < 100  &&  !m_Ready; ++i) {
            // Each attempt uses a new socket, since one whose connect failed cannot be relied on
            // for another try. With 100 attempts and 50 ms between them, the wait is about 5
            // seconds.
            int s = socket(AF_INET, SOCK_STREAM, 0);
            m_Ready = s >= 0  &&  connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
            if (s >= 0) close(s);
            if ( !m_Ready ) usleep(50000);
        }
    }
    ~CWebServer()
    {
        // The check is essential: kill with -1 would signal every process the user may signal.
        // timeout passes the signal on to the server, and waitpid collects the ended child.
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }
    bool Ready(void) const { return m_Ready; }
    unsigned short Port(void) const { return m_Port; }

private:
    pid_t m_Pid = -1;
    unsigned short m_Port = 0;
    bool m_Ready = false;
};

} // namespace

// The same requests through a real web server: it passes the status, the
// header block and the body through.
TEST_F(CCgiGatewayTest, RequestsThroughAWebServer)
{
    // One server handles all cases, unlike the loopback test. It is destroyed before the fixture,
    // whose directory holds its configuration and logs.
    CWebServer server(m_Dir, CGI_SAMPLE_PROGRAM);
    // Stops the test at once, since there is nothing to connect to, and shows both the start-up
    // output and the error log.
    ASSERT_TRUE(server.Ready()) << "the web server did not start (install lighttpd): "
                                << ReadFile(Path("web.out")) << ReadFile(Path("web.log"));
    for (const auto& c : s_GatewayCases()) {
        SCOPED_TRACE(c.name);
        SHttpReply reply = Fetch(server.Port(), c.target, c.method, c.body);
        EXPECT_EQ(c.code, reply.code);
        // Uses the web server's own line where it differs, such as "HTTP/1.1 500 " without the
        // program's reason phrase.
        const char* line = c.web_header_line ? c.web_header_line : c.header_line;
        EXPECT_NE(std::string::npos, reply.header.find(line)) << reply.header;
        EXPECT_EQ(std::string::npos, reply.header.find("Status:")) << reply.header;
        EXPECT_EQ(c.reply_body, reply.body.substr(0, std::strlen(c.reply_body))) << reply.body;
    }
}
