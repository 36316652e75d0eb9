#ifndef OBJECTS_TOVIN_TEST___TOVIN4_STUB__HPP
#define OBJECTS_TOVIN_TEST___TOVIN4_STUB__HPP

// A stub of the remote search service on the loopback interface: replies
// given in advance, one per connection, and the requests it received.

#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialbase.hpp>

#include "../../../connect/test/loopback_server.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace vorn_test {

using vorn::CObjectIStream;
using vorn::CObjectOStream;
using vorn::CRef;
using vorn::CSerialObject;
using vorn::eSerial_AsnBinary;
using vorn::objects::CTovin4_request;

inline std::string s_Encode(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

inline std::string s_Body(const std::string& req)
{
    size_t end = req.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : req.substr(end + 4);
}

inline std::string s_Http(const std::string& body, const std::string& headers = "")
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n" + headers +
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

/// The service's settings in the environment for the life of a test: its
/// one server is found through the registry-defined services.  A missing
/// scheme leaves the choice to the service layer; no host, no server.
class CServiceSettings
{
public:
    CServiceSettings(unsigned short port, const char* scheme = "http",
                     const char* host = "127.0.0.1")
    {
        std::string server;
        if (host) {
            server = std::string("HTTP_POST ") + host;
            if (port)
                server += ":" + std::to_string(port);
            server += " /tovin";
        }
        for (auto& kv : LocalServiceEnv("TOVIN4_SEARCH", server))
            x_Set(kv.first, kv.second.empty() ? nullptr : kv.second.c_str());
        // The host and port name the service's own address to its retries.
        x_Set("TOVIN4_SEARCH_CONN_HOST", host);
        x_Set("TOVIN4_SEARCH_CONN_PORT", port ? std::to_string(port).c_str() : nullptr);
        x_Set("TOVIN4_SEARCH_CONN_SCHEME", scheme);
        x_Set("TOVIN4_SEARCH_CONN_TIMEOUT", "5");
    }
    ~CServiceSettings()
    {
        for (auto& name : m_Names)
            unsetenv(name.c_str());
    }
private:
    void x_Set(const std::string& name, const char* value)
    {
        m_Names.push_back(name);
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<std::string> m_Names;
};

/// Answers the connections in turn and keeps the requests.  With a
/// database-information answer set, requests for database information get
/// that answer and are kept apart, so that the scripted replies and the
/// requests kept are those of the rest of the exchange.
struct SStub {
    std::mutex               mutex;
    std::vector<std::string> requests;
    std::vector<std::string> responses;
    std::string              db_info;
    size_t                   db_info_asked = 0;
    size_t                   next = 0;
    CLoopbackServer          server;

    explicit SStub(std::vector<std::string> resp, int seconds = 10, int extra_conns = 0)
        : responses(std::move(resp)),
          server([this](int fd, int) {
              std::string req = vorn_test::RecvHttpRequest(fd);
              std::string answer;
              {
                  std::lock_guard<std::mutex> g(mutex);
                  if (!db_info.empty() && x_AsksDatabaseInfo(req)) {
                      ++db_info_asked;
                      answer = db_info;
                  } else {
                      requests.push_back(req);
                      if (next < responses.size())
                          answer = responses[next];
                      ++next;
                  }
              }
              if (!answer.empty())
                  SendAll(fd, answer);
          }, static_cast<int>(responses.size()) + extra_conns, seconds)
    {
    }
    /// Answers database-information requests with `reply` from now on (the
    /// stub serves them on its extra connections).
    void AnswerDatabaseInfo(const std::string& reply)
    {
        std::lock_guard<std::mutex> g(mutex);
        db_info = reply;
    }
    size_t DatabaseInfoAsked()
    {
        std::lock_guard<std::mutex> g(mutex);
        return db_info_asked;
    }
    std::string Request(size_t i)
    {
        std::lock_guard<std::mutex> g(mutex);
        return i < requests.size() ? requests[i] : "";
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(mutex);
        return requests.size();
    }
    static bool x_AsksDatabaseInfo(const std::string& req)
    {
        std::string body = s_Body(req);
        CRef<CTovin4_request> r(new CTovin4_request);
        try {
            std::unique_ptr<CObjectIStream> is(
                CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, body.data(), body.size()));
            is->Read(r.GetPointer(), r->GetThisTypeInfo());
        } catch (...) {
            return false;
        }
        return r->IsSetBody() && (r->GetBody().IsGet_databases_ex()
                                  || r->GetBody().IsGet_databases());
    }
    /// The request object the service received.
    CRef<CTovin4_request> Decoded(size_t i)
    {
        std::string body = s_Body(Request(i));
        CRef<CTovin4_request> req(new CTovin4_request);
        std::unique_ptr<CObjectIStream> is(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, body.data(), body.size()));
        is->Read(req.GetPointer(), req->GetThisTypeInfo());
        return req;
    }
};

} // namespace vorn_test

#endif
