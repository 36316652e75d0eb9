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

#include "wire_peer.hpp"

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

    explicit CFakeId2Server(TScript script, int max_conns = 2, int max_packets = 8)
        : m_Script(std::move(script)), m_MaxPackets(max_packets),
          m_Server([this](int fd, int) { x_Serve(fd); }, max_conns, 10)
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
            std::string data = Answer(m_Script, index, bytes, close);
            if (!data.empty() && send(fd, data.data(), data.size(), MSG_NOSIGNAL) < 0) {
                return;
            }
            if (close) {
                return;
            }
        }
    }

    TScript m_Script;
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
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
