#ifndef VELBRIN_ID1_TEST___FAKE_ID1_SERVER__HPP
#define VELBRIN_ID1_TEST___FAKE_ID1_SERVER__HPP

// A scripted ID1 peer on 127.0.0.1: it reads one request in binary ASN.1
// and sends back whatever bytes the script makes of it, so that broken and
// hostile replies can be played as easily as good ones.  Bounded in
// connections, exchanges, bytes and time, so a broken client cannot hang
// a test.

#include <objects/id1/ID1server_back.hpp>
#include <objects/id1/ID1server_request.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include "wire_peer.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

class CFakeId1Server
{
public:
    struct SAnswer {
        std::string bytes;
        /// Sent again and again after the bytes, until the client hangs up.
        std::string repeat;
        bool close = false;
        /// Nothing more is sent; the connection stays until the client goes.
        bool hold = false;
    };
    /// Exchange number on the connection, connection number, the request.
    typedef std::function<SAnswer(int index, int conn, const CID1server_request&)> TScript;

    explicit CFakeId1Server(TScript script, int max_conns = 2, int max_exchanges = 8)
        : m_Script(std::move(script)), m_MaxExchanges(max_exchanges),
          m_Server([this](int fd, int conn) { x_Serve(fd, conn); }, max_conns, 20)
    {
    }

    unsigned short Port(void) const { return m_Server.Port(); }
    int Accepted(void) const { return m_Server.Accepted(); }
    /// The requests received so far, as ASN.1 text, in order.
    std::vector<std::string> Requests(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Requests;
    }

    static std::string Encode(const CSerialObject& obj)
    {
        std::ostringstream out;
        {
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
            os->Write(&obj, obj.GetThisTypeInfo());
        }
        return out.str();
    }
    static std::string Text(const CSerialObject& obj)
    {
        std::ostringstream out;
        {
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
            os->Write(&obj, obj.GetThisTypeInfo());
        }
        return out.str();
    }
    static SAnswer Reply(const CID1server_back& reply)
    {
        SAnswer a;
        a.bytes = Encode(reply);
        return a;
    }

    /// An "ids" reply that never ends: its head, then one Seq-id to repeat.
    static SAnswer EndlessIds(void)
    {
        auto ids = [](int n) {
            CID1server_back reply;
            for (int i = 0; i < n; ++i) {
                CRef<CSeq_id> id(new CSeq_id);
                id->SetGi(77);
                reply.SetIds().push_back(id);
            }
            return Encode(reply);
        };
        std::string one = ids(1), two = ids(2);
        size_t unit = two.size() - one.size();
        for (size_t head = 0; head + unit <= one.size(); ++head) {
            std::string elem = one.substr(head, unit);
            if (one.substr(0, head + unit) + elem + one.substr(head + unit) == two) {
                SAnswer a;
                a.bytes = one.substr(0, head + unit);
                a.repeat = elem;
                return a;
            }
        }
        std::abort();   // the writer no longer uses indefinite lengths
    }

private:
    static bool x_Send(int fd, const std::string& data)
    {
        return data.empty() || send(fd, data.data(), data.size(), MSG_NOSIGNAL) >= 0;
    }

    void x_Serve(int fd, int conn)
    {
        for (int index = 0; index < m_MaxExchanges; ++index) {
            std::string bytes;
            if (!ReadBerValue(fd, bytes)) {
                return;
            }
            CID1server_request request;
            {
                std::istringstream in(bytes);
                std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnBinary, in));
                is->Read(&request, request.GetThisTypeInfo());
            }
            {
                std::lock_guard<std::mutex> guard(m_Mutex);
                m_Requests.push_back(Text(request));
            }
            SAnswer answer = m_Script(index, conn, request);
            if (!x_Send(fd, answer.bytes)) {
                return;
            }
            if (!answer.repeat.empty()) {
                std::string chunk;
                while (chunk.size() < 65536) {
                    chunk += answer.repeat;
                }
                // Far beyond any bound a test sets; the client hangs up first.
                for (int i = 0; i < 4096 && x_Send(fd, chunk); ++i) {
                }
                return;
            }
            if (answer.hold) {
                pollfd pf{fd, POLLIN, 0};
                poll(&pf, 1, 10000);
                return;
            }
            if (answer.close) {
                return;
            }
        }
    }

    TScript m_Script;
    int m_MaxExchanges;
    std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
    vorn_test::CLoopbackServer m_Server;   // last: its thread uses the members above
};

/// The same peer behind HTTP: one POST per exchange, one connection each.
class CFakeId1HttpServer : public CHttpPeer
{
public:
    explicit CFakeId1HttpServer(CFakeId1Server::TScript script, int max_conns = 4)
        : CHttpPeer([script](const std::string& body, int index) {
              CID1server_request request;
              std::istringstream in(body);
              std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnBinary, in));
              is->Read(&request, request.GetThisTypeInfo());
              return script(0, index, request).bytes;
          }, max_conns)
    {
    }
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
