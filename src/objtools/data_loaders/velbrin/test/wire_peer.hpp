#ifndef VELBRIN_TEST___WIRE_PEER__HPP
#define VELBRIN_TEST___WIRE_PEER__HPP

// What the scripted protocol peers share: reading one BER value off a
// socket, with a bounded wait and size, and the body of an HTTP request.

#include "../../../../connect/test/loopback_server.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace vorn {
namespace objects {
namespace testing {

inline bool ReadSocketBytes(int fd, void* to, size_t n, std::string& buf)
{
    char* p = static_cast<char*>(to);
    size_t got = 0;
    while (got < n) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 5000) <= 0) {
            return false;
        }
        ssize_t r = recv(fd, p + got, n - got, 0);
        if (r <= 0) {
            return false;
        }
        got += size_t(r);
    }
    buf.append(p, n);
    return true;
}

/// One whole BER value, definite or indefinite length, appended to buf.
inline bool ReadBerValue(int fd, std::string& buf)
{
    unsigned char tag;
    if (!ReadSocketBytes(fd, &tag, 1, buf)) {
        return false;
    }
    if ((tag & 0x1f) == 0x1f) {
        unsigned char b;
        do {
            if (!ReadSocketBytes(fd, &b, 1, buf)) {
                return false;
            }
        } while (b & 0x80);
    }
    unsigned char len;
    if (!ReadSocketBytes(fd, &len, 1, buf)) {
        return false;
    }
    if (len == 0x80) {
        for (int guard = 0; guard < 100000; ++guard) {
            size_t at = buf.size();
            if (!ReadBerValue(fd, buf)) {
                return false;
            }
            if (buf.size() - at == 2 && buf[at] == 0 && buf[at + 1] == 0) {
                return true;
            }
        }
        return false;
    }
    size_t n = len;
    if (len & 0x80) {
        n = 0;
        unsigned char b;
        for (int i = 0; i < (len & 0x7f); ++i) {
            if (!ReadSocketBytes(fd, &b, 1, buf)) {
                return false;
            }
            n = (n << 8) | b;
        }
    }
    if (n > (1u << 20)) {
        return false;
    }
    std::string body(n, '\0');
    return n == 0 || ReadSocketBytes(fd, &body[0], n, buf);
}

/// The body of a whole HTTP request, its chunks joined.
inline std::string HttpRequestBody(const std::string& req)
{
    size_t end = req.find("\r\n\r\n");
    std::string body = end == std::string::npos ? std::string() : req.substr(end + 4);
    if (req.find("Transfer-Encoding: chunked") == std::string::npos) {
        return body;
    }
    std::string plain;
    size_t at = 0;
    for (;;) {
        size_t eol = body.find("\r\n", at);
        size_t n = eol == std::string::npos ? 0 : std::strtoul(body.c_str() + at, nullptr, 16);
        if (n == 0) {
            break;
        }
        plain += body.substr(eol + 2, n);
        at = eol + 2 + n + 2;
    }
    return plain;
}

/// A whole HTTP response of a scripted peer, closing its connection.
inline std::string HttpResponse(const std::string& data)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(data.size()) + "\r\nConnection: close\r\n\r\n" + data;
}

inline std::string HttpBadRequest(void)
{
    return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

/// A scripted peer behind HTTP: one POST per exchange, one connection
/// each.  A body the answer throws on is refused.
class CHttpPeer
{
public:
    typedef std::function<std::string(const std::string& body, int index)> TAnswer;

    CHttpPeer(TAnswer answer, int max_conns)
        : m_Answer(std::move(answer)),
          m_Server([this](const std::string& req, int index) { return x_Respond(req, index); },
                   max_conns)
    {
    }
    unsigned short Port(void) const { return m_Server.Port(); }
    int Accepted(void) const { return m_Server.Accepted(); }

private:
    std::string x_Respond(const std::string& req, int index)
    {
        std::string data;
        try {
            data = m_Answer(HttpRequestBody(req), index);
        } catch (...) {
            return HttpBadRequest();
        }
        return HttpResponse(data);
    }

    TAnswer m_Answer;
    vorn_test::CRecordingHttpServer m_Server;   // last: its thread uses the answer
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
