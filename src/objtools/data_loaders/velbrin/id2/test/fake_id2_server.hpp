#ifndef VELBRIN_ID2_TEST___FAKE_ID2_SERVER__HPP
#define VELBRIN_ID2_TEST___FAKE_ID2_SERVER__HPP

// A scripted ID2 peer on 127.0.0.1: it reads request packets in binary
// ASN.1 and answers each with what the script makes of it.  Bounded in
// connections, packets and time, so a broken client cannot hang a test.

#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include "../../../../../connect/test/tls_peer.hpp"
#include "../../test/wire_peer.hpp"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

class CFakeId2Server
{
public:
    typedef std::vector<CRef<CID2_Reply>> TReplies;
    /// Packet number on the connection (0 is the init packet) and the
    /// packet; the replies go back in order.  `close` ends the connection.
    typedef std::function<TReplies(int index, const CID2_Request_Packet&, bool& close)> TScript;

    /// Bytes to send for a packet instead of the script's replies; empty
    /// for the script's.
    typedef std::function<std::string(int index, const CID2_Request_Packet&)> TRawScript;

    explicit CFakeId2Server(TScript script, int max_conns = 2, int max_packets = 8)
        : CFakeId2Server(std::move(script), TRawScript(), max_conns, max_packets)
    {
    }
    /// It accepts connections for `seconds` after it starts.
    CFakeId2Server(TScript script, TRawScript raw, int max_conns, int max_packets = 8,
                   int seconds = 10)
        : m_Script(std::move(script)), m_Raw(std::move(raw)), m_MaxPackets(max_packets),
          m_Server([this](int fd, int) { x_Serve(fd); }, max_conns, seconds)
    {
    }

    unsigned short Port(void) const { return m_Server.Port(); }
    int Accepted(void) const { return m_Server.Accepted(); }

    static CRef<CID2_Reply> Reply(int serial, bool end = true)
    {
        CRef<CID2_Reply> r(new CID2_Reply);
        r->SetSerial_number(serial);
        if (end) {
            r->SetEnd_of_reply();
        }
        r->SetReply().SetEmpty();
        return r;
    }
    static CRef<CID2_Reply> InitReply(void)
    {
        CRef<CID2_Reply> r = Reply(0);
        r->SetReply().SetInit();
        return r;
    }

    /// The script's answer to one encoded packet, encoded.
    static std::string Answer(const TScript& script, int index, const std::string& bytes,
                              bool& close)
    {
        CID2_Request_Packet packet;
        std::istringstream in(bytes);
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnBinary, in));
        is->Read(&packet, packet.GetThisTypeInfo());
        TReplies replies = script(index, packet, close);
        std::ostringstream out;
        {
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
            for (const CRef<CID2_Reply>& r : replies) {
                os->Write(r.GetPointer(), r->GetThisTypeInfo());
            }
        }
        return out.str();
    }

private:
    void x_Serve(int fd)
    {
        for (int index = 0; index < m_MaxPackets; ++index) {
            std::string bytes;
            if (!ReadBerValue(fd, bytes)) {
                return;
            }
            bool close = false;
            std::string data = m_Raw ? x_Raw(index, bytes) : std::string();
            if (data.empty()) {
                data = Answer(m_Script, index, bytes, close);
            }
            if (!data.empty() && send(fd, data.data(), data.size(), MSG_NOSIGNAL) < 0) {
                return;
            }
            if (close) {
                return;
            }
        }
    }

    std::string x_Raw(int index, const std::string& bytes)
    {
        CID2_Request_Packet packet;
        std::istringstream in(bytes);
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnBinary, in));
        is->Read(&packet, packet.GetThisTypeInfo());
        return m_Raw(index, packet);
    }

    TScript m_Script;
    TRawScript m_Raw;
    int m_MaxPackets;
    vorn_test::CLoopbackServer m_Server;
};

/// The same peer behind HTTP: one POST per packet, one connection each.
class CFakeId2HttpServer : public CHttpPeer
{
public:
    explicit CFakeId2HttpServer(CFakeId2Server::TScript script, int max_conns = 4)
        : CHttpPeer([script](const std::string& body, int index) {
              bool close = false;
              return CFakeId2Server::Answer(script, index, body, close);
          }, max_conns)
    {
    }

    /// The HTTP response to one whole request carrying an encoded packet.
    static std::string Respond(const CFakeId2Server::TScript& script, const std::string& req,
                               int index)
    {
        std::string data;
        try {
            bool close = false;
            data = CFakeId2Server::Answer(script, index, HttpRequestBody(req), close);
        } catch (...) {
            return HttpBadRequest();
        }
        return HttpResponse(data);
    }
};

/// A CA the client trusts (through CONN_TLS_CAFILE) and two certificates it
/// signed: one naming 127.0.0.1, one naming another address.  Made before
/// the program's first secure connection.
struct STestCertificates {
    vorn_test::STrustedCa trusted;
    vorn_test::SCert loopback{trusted.rnd, "127.0.0.1", &trusted.ca, false, "127.0.0.1"};
    vorn_test::SCert other{trusted.rnd, "127.0.0.1", &trusted.ca, false, "127.0.0.2"};
};

/// The HTTP peer behind TLS with the given certificate.
class CFakeId2HttpsServer
{
public:
    CFakeId2HttpsServer(CFakeId2Server::TScript script, const vorn_test::SCert& cert,
                        int max_conns = 4)
        : m_Script(std::move(script)), m_Cert(cert),
          m_Server([this](int fd, int index) {
                       vorn_test::ServeTls(fd, m_Cert, [&](mbedtls_ssl_context& ssl) {
                           std::string req = vorn_test::TlsRecvHttpRequest(ssl);
                           vorn_test::TlsSendAll(ssl, CFakeId2HttpServer::Respond(m_Script,
                                                                                  req, index));
                       });
                   },
                   max_conns)
    {
    }
    unsigned short Port(void) const { return m_Server.Port(); }
    int Accepted(void) const { return m_Server.Accepted(); }

private:
    CFakeId2Server::TScript m_Script;
    const vorn_test::SCert& m_Cert;
    vorn_test::CLoopbackServer m_Server;   // last: its thread uses the members above
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
