#ifndef CONNECT_TEST___LOOPBACK_SERVER__HPP
#define CONNECT_TEST___LOOPBACK_SERVER__HPP

// A test server on 127.0.0.1 in a thread of its own, written with plain
// system calls so that the code under test is only on the client side.
// It serves a bounded number of connections and gives up after a bounded
// time, so a broken client cannot hang a test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn_test {

class CLoopbackServer {
public:
    /// Called once per accepted connection with the connected descriptor
    /// (closed by the server afterwards) and the connection's number.
    typedef std::function<void(int fd, int index)> THandler;

    explicit CLoopbackServer(THandler handler, int max_conns = 1, int seconds = 10)
        : m_Handler(std::move(handler)), m_MaxConns(max_conns), m_Seconds(seconds)
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
        socklen_t len = sizeof(sin);
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&sin), &len);
        m_Port = ntohs(sin.sin_port);
        listen(m_Listen, 16);
        m_Thread = std::thread([this] { x_Run(); });
    }

    ~CLoopbackServer()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Listen);
    }

    unsigned short Port() const { return m_Port; }
    int Accepted() const { return m_Accepted; }

    /// Waits (bounded) until the given number of connections were served.
    bool WaitServed(int n, int ms = 5000) const
    {
        for (int i = 0; i < ms / 10; ++i) {
            if (m_Served >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_Served >= n;
    }

private:
    void x_Run()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_Seconds);
        while (!m_Stop && m_Accepted < m_MaxConns
               && std::chrono::steady_clock::now() < deadline) {
            pollfd p = { m_Listen, POLLIN, 0 };
            if (poll(&p, 1, 50) <= 0)
                continue;
            int fd = accept(m_Listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            int index = m_Accepted++;
            m_Handler(fd, index);
            close(fd);
            ++m_Served;
        }
    }

    THandler          m_Handler;
    int               m_MaxConns;
    int               m_Seconds;
    int               m_Listen = -1;
    unsigned short    m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int>  m_Accepted{0};
    std::atomic<int>  m_Served{0};
    std::thread       m_Thread;
};

/// Writes everything (bounded by the socket's own buffers).
inline void SendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

/// Reads until the pattern was seen, the peer closed, or ms passed.
inline std::string RecvUntil(int fd, const std::string& pattern, int ms = 3000,
                             size_t limit = 1 << 20)
{
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < limit
           && (pattern.empty() || got.find(pattern) == std::string::npos)) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            break;
        pollfd p = { fd, POLLIN, 0 };
        if (poll(&p, 1, left) <= 0)
            break;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

/// Reads one HTTP request: the header and a body by Content-Length or chunks.
inline std::string RecvHttpRequest(int fd)
{
    std::string req = RecvUntil(fd, "\r\n\r\n");
    size_t end = req.find("\r\n\r\n");
    if (end == std::string::npos)
        return req;
    size_t cl = req.find("Content-Length: ");
    if (cl != std::string::npos && cl < end) {
        size_t want = std::strtoul(req.c_str() + cl + 16, nullptr, 10);
        while (req.size() < end + 4 + want) {
            std::string more = RecvUntil(fd, "", 500, end + 4 + want - req.size());
            if (more.empty())
                break;
            req += more;
        }
    } else if (req.find("Transfer-Encoding: chunked") != std::string::npos) {
        if (req.find("0\r\n\r\n", end + 4) == std::string::npos)
            req += RecvUntil(fd, "0\r\n\r\n");
    }
    return req;
}

/// Collects the core log's records for a test.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> g(m_Mutex);
        return m_Lines;
    }
    /// Number of lines containing the text.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (auto& l : Lines())
            n += l.find(text) != std::string::npos;
        return n;
    }
    std::string All() const
    {
        std::string s;
        for (auto& l : Lines())
            s += l + "\n";
        return s;
    }
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> g(m_Mutex);
        m_Lines.push_back(s);
    }
    /// The raw data attached to the records, one after the other.
    std::string Raw() const
    {
        std::lock_guard<std::mutex> g(m_Mutex);
        return m_Raw;
    }
    void AddRaw(const void* data, size_t size)
    {
        std::lock_guard<std::mutex> g(m_Mutex);
        m_Raw.append(static_cast<const char*>(data), size);
    }

private:
    mutable std::mutex       m_Mutex;
    std::vector<std::string> m_Lines;
    std::string              m_Raw;
};

}  // namespace vorn_test

#include <connect/vorn_util.hpp>

namespace vorn_test {

inline void s_CaptureHandler(void* data, const vorn::SLOG_Message* m)
{
    vorn::SLOG_Message copy = *m;
    copy.raw_size = 0;    // the line only; raw data are checked separately
    char* line = vorn::LOG_ComposeMessage(&copy, vorn::fLogFmt_Level);
    static_cast<CLogCapture*>(data)->Add(line ? line : "");
    if (m->raw_size)
        static_cast<CLogCapture*>(data)->AddRaw(m->raw_data, m->raw_size);
    std::free(line);
}

inline CLogCapture::CLogCapture()
{
    vorn::CORE_SetLOG(vorn::LOG_Create(this, s_CaptureHandler, nullptr, nullptr));
}

inline CLogCapture::~CLogCapture()
{
    vorn::CORE_SetLOG(nullptr);
}

}  // namespace vorn_test

#include <utility>

namespace vorn_test {

/// Environment settings for the life of a test.
class CEnvSettings {
public:
    explicit CEnvSettings(const std::vector<std::pair<std::string, std::string>>& set)
    {
        for (auto& kv : set)
            Set(kv.first, kv.second);
    }
    ~CEnvSettings()
    {
        for (auto& n : m_Names)
            unsetenv(n.c_str());
    }
    CEnvSettings(const CEnvSettings&) = delete;
    CEnvSettings& operator=(const CEnvSettings&) = delete;
    void Set(const std::string& n, const std::string& v)
    {
        setenv(n.c_str(), v.c_str(), 1);
        m_Names.push_back(n);
    }
private:
    std::vector<std::string> m_Names;
};

/// The settings that make a named service the one server given (a server
/// record such as "HTTP_POST 127.0.0.1:8080 /path"), found through the
/// registry-defined services and no other mapper.
inline std::vector<std::pair<std::string, std::string>>
LocalServiceEnv(const std::string& service, const std::string& server)
{
    return { { service + "_CONN_LOCAL_ENABLE", "1" },
             { service + "_CONN_LOCAL_SERVER_0", server },
             { service + "_CONN_YARMAPD_DISABLE", "1" },
             { service + "_CONN_VEXD_DISABLE", "1" } };
}

}  // namespace vorn_test

namespace vorn_test {

/// A server that reads one HTTP request per connection, keeps it, and
/// answers with what `respond` makes of it and of its number.
class CRecordingHttpServer {
public:
    typedef std::function<std::string(const std::string& request, int index)> TRespond;

    CRecordingHttpServer(TRespond respond, int max_conns)
        : m_Respond(std::move(respond)),
          m_Server([this](int fd, int i) {
              std::string req = RecvHttpRequest(fd);
              {
                  std::lock_guard<std::mutex> g(m_Mutex);
                  m_Requests.push_back(req);
              }
              SendAll(fd, m_Respond(req, i));
          }, max_conns)
    {
    }
    unsigned short Port() const { return m_Server.Port(); }
    int Accepted() const { return m_Server.Accepted(); }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> g(m_Mutex);
        return m_Requests;
    }

private:
    TRespond                 m_Respond;
    std::mutex               m_Mutex;
    std::vector<std::string> m_Requests;
    CLoopbackServer          m_Server;   // last: its thread uses the members above
};

}  // namespace vorn_test

#endif  // CONNECT_TEST___LOOPBACK_SERVER__HPP
