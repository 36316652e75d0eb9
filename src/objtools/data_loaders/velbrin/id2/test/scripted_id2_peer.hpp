/*
 * Replaces the transport of an ID2 reader with memory: sending a packet stores a copy and at once
 * queues what m_Peer answers, and reading takes replies from the front of that queue. PerRequest()
 * builds such a peer from a function that answers a single request, adding the serial numbers and
 * the final mark, so a test only supplies reply bodies made with the helpers. Id2PeerTest puts the
 * reader behind a dispatcher, and LockState() turns what was loaded for an id into a line of text
 * to compare. m_Peer has to be set before the first load that needs an answer.
 */
#ifndef VELBRIN_ID2_TEST___SCRIPTED_ID2_PEER__HPP
#define VELBRIN_ID2_TEST___SCRIPTED_ID2_PEER__HPP

// An ID2 reader base whose transport is a script: every packet sent is kept
// and answered at once by the script's replies, read back in order.  With
// the builders of the requests' typical answers and a text summary of what
// the load locks of a request hold.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorn_param.hpp>

#include "memory_blob_writer.hpp"
#include "request_fixture.hpp"
#include "id2reader_limits.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

class CPeerId2Reader : public CId2ReaderBase
{
public:
    typedef std::vector<CRef<CID2_Reply>> TReplies;
    typedef std::function<TReplies(const CID2_Request_Packet&)> TPeer;

    // The queue is not kept per connection, so a second one could read replies meant for the
    // first.
    CPeerId2Reader(void) { SetMaximumConnections(1); }

    TPeer m_Peer;
    std::vector<CRef<CID2_Request_Packet>> m_Sent;

    int Unsupported(void) const { return m_UnsupportedRequests; }
    void SetUnsupported(int flags) { m_UnsupportedRequests |= flags; }
    /// Requests of every packet sent, packet by packet.
    std::vector<size_t> PacketSizes(void) const
    {
        std::vector<size_t> sizes;
        for (const auto& p : m_Sent) {
            sizes.push_back(p->Get().size());
        }
        return sizes;
    }
    std::vector<CRef<CID2_Request>> AllRequests(void) const
    {
        std::vector<CRef<CID2_Request>> all;
        for (const auto& p : m_Sent) {
            all.insert(all.end(), p->Get().begin(), p->Get().end());
        }
        return all;
    }

protected:
    std::string x_ConnDescription(TConn) const override { return " (peer)"; }
    void x_SendPacket(TConn, const CID2_Request_Packet& packet) override
    {
        CRef<CID2_Request_Packet> copy(new CID2_Request_Packet);
        copy->Assign(packet);
        m_Sent.push_back(copy);
        if (m_Peer) {
            for (const CRef<CID2_Reply>& r : m_Peer(packet)) {
                m_Queue.push_back(r);
            }
        }
    }
    void x_ReceiveReply(TConn, CID2_Reply& reply) override
    {
        // Throwing instead of waiting turns a script that is too short into a failed read rather
        // than a hang.
        if (m_Queue.empty()) {
            VORN_THROW(CLoaderException, eOtherError, "the peer has nothing more to say");
        }
        reply.Assign(*m_Queue.front());
        m_Queue.pop_front();
    }
    void x_AddConnectionSlot(TConn) override {}
    void x_RemoveConnectionSlot(TConn) override {}
    void x_ConnectAtSlot(TConn) override {}

private:
    std::deque<CRef<CID2_Reply>> m_Queue;
};

/// The replies to one request; the last one is marked final.
typedef std::function<CPeerId2Reader::TReplies(const CID2_Request&)> TAnswer;

// The empty body is a placeholder that setting another choice replaces; a bare reply can also go
// out as it is.
inline CRef<CID2_Reply> NewReply(void)
{
    CRef<CID2_Reply> r(new CID2_Reply);
    r->SetReply().SetEmpty();
    return r;
}

// Example: for requests 7 and 8, an answer of two replies and one of none give three replies,
// numbered 7, 7 and 8, with the second and third marked final.
inline CPeerId2Reader::TPeer PerRequest(TAnswer answer)
{
    return [answer](const CID2_Request_Packet& packet) {
        CPeerId2Reader::TReplies all;
        for (const CRef<CID2_Request>& request : packet.Get()) {
            CPeerId2Reader::TReplies replies = answer(*request);
            if (replies.empty()) {
                replies.push_back(NewReply());
            }
            // The number is written into the reply object itself, so answer has to return fresh
            // objects; one shared by two requests would end up with the later number.
            for (const CRef<CID2_Reply>& r : replies) {
                r->SetSerial_number(request->GetSerial_number());
            }
            replies.back()->SetEnd_of_reply();
            all.insert(all.end(), replies.begin(), replies.end());
        }
        return all;
    };
}

inline CRef<CSeq_id> General(const char* db, int id)
{
    CRef<CSeq_id> seq_id(new CSeq_id);
    seq_id->SetGeneral().SetDb(db);
    seq_id->SetGeneral().SetTag().SetId(id);
    return seq_id;
}

inline CRef<CSeq_id> General(const char* db, const char* str)
{
    CRef<CSeq_id> seq_id(new CSeq_id);
    seq_id->SetGeneral().SetDb(db);
    seq_id->SetGeneral().SetTag().SetStr(str);
    return seq_id;
}

inline CRef<CSeq_id> Id(const char* fasta)
{
    return CRef<CSeq_id>(new CSeq_id(fasta));
}

// Without a message the field stays unset, which is not the same as an empty text.
inline CRef<CID2_Error> Error(int severity, const char* message = nullptr)
{
    CRef<CID2_Error> e(new CID2_Error);
    e->SetSeverity(CID2_Error::TSeverity(severity));
    if (message) {
        e->SetMessage(message);
    }
    return e;
}

/// Reply data holding one object in binary ASN.1.
inline CRef<CID2_Reply_Data> Data(const CSerialObject& obj, int type)
{
    CRef<CID2_Reply_Data> data(new CID2_Reply_Data);
    data->SetData_type(CID2_Reply_Data::TData_type(type));
    std::string bytes = Serialize(obj, eSerial_AsnBinary);
    data->SetData().push_back(new std::vector<char>(bytes.begin(), bytes.end()));
    return data;
}

/// What the load locks of a request hold for an id, "-" for unloaded.
inline std::string LockState(CReaderRequestResult& result, const CSeq_id_Handle& id)
{
    // In the result '+' stands for loaded and found and '!' for loaded but not found. With nothing
    // loaded the line is "ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-".
    std::ostringstream s;
    // Hex is for the state flags but also affects the count before the slash: 16 ids print as 10.
    // The switch to decimal below keeps gi, taxid and the rest in plain numbers.
    s << std::hex;
    auto ids = result.GetLoadedSeqIds(id);
    s << "ids=";
    if (ids) {
        s << ids.GetData().size() << '/' << ids.GetData().GetState();
    } else {
        s << '-';
    }
    s << std::dec << " gi=";
    if (auto gi = result.GetLoadedGi(id)) {
        s << (gi.GetData().found ? '+' : '!') << gi.GetData().gi;
    } else {
        s << '-';
    }
    s << " acc=";
    if (auto acc = result.GetLoadedAcc(id)) {
        s << (acc.GetData().found ? '+' : '!');
        if (acc.GetData().accession) {
            s << acc.GetData().accession.AsString();
        }
    } else {
        s << '-';
    }
    s << " label=";
    if (auto label = result.GetLoadedLabel(id)) {
        s << '\'' << label.GetData() << '\'';
    } else {
        s << '-';
    }
    s << " taxid=";
    if (auto taxid = result.GetLoadedTaxId(id)) {
        s << taxid.GetData();
    } else {
        s << '-';
    }
    s << " hash=";
    if (auto hash = result.GetLoadedHash(id)) {
        // A found hash of 555 prints as +k555 when its value is known, and without the k when it
        // is not.
        s << (hash.GetData().found ? '+' : '!') << (hash.GetData().hash_known ? "k" : "")
          << hash.GetData().hash;
    } else {
        s << '-';
    }
    s << " len=";
    if (auto len = result.GetLoadedLength(id)) {
        s << int(len.GetData());
    } else {
        s << '-';
    }
    s << " mol=";
    if (auto mol = result.GetLoadedType(id)) {
        s << (mol.GetData().found ? '+' : '!') << int(mol.GetData().mol_type);
    } else {
        s << '-';
    }
    s << std::hex << " bids=";
    if (auto bids = result.GetLoadedBlobIds(id, nullptr)) {
        s << bids.GetData().size() << '/' << bids.GetData().GetState();
    } else {
        s << '-';
    }
    return s.str();
}

/// A request limit for the test's lifetime.
template<class TParam>
class CLimitGuard
{
public:
    explicit CLimitGuard(int value) { TParam::SetDefault(value); }
    // Sets 100, not the value found before the guard, so guards for the same parameter should not
    // be nested.
    ~CLimitGuard(void) { TParam::SetDefault(100); }
};
typedef CLimitGuard<VORN_PARAM_TYPE(VELBRIN, ID2_MAX_IDS_REQUEST_SIZE)> CIdsLimit;
typedef CLimitGuard<VORN_PARAM_TYPE(VELBRIN, ID2_MAX_CHUNKS_REQUEST_SIZE)> CChunksLimit;

struct Id2PeerTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    // Built from the three members above it, so they have to be declared first.
    CTestRequestResult result{*dispatcher, *manager, *ds};
    CRef<CPeerId2Reader> reader{new CPeerId2Reader};

    // The dispatcher gets a reference to the same reader object, so a test can set m_Peer and look
    // at m_Sent through reader while loads go through the dispatcher.
    Id2PeerTest(void) { dispatcher->InsertReader(1, CRef<CReader>(reader.GetPointer())); }
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
