/*
 * Supplies the smallest concrete subclass of CId2ReaderBase: the load overrides return false and
 * the transport and reply hooks do nothing, so whatever a test observes comes from the base class
 * itself.
 */
#ifndef VELBRIN_TEST___BARE_ID2_READER__HPP
#define VELBRIN_TEST___BARE_ID2_READER__HPP

// An ID2 reader base with no transport: what it does on its own is under test.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>

namespace vorn {
namespace objects {
namespace testing {

class CBareId2Reader : public CId2ReaderBase
{
public:
    bool LoadSeq_idSeq_ids(CReaderRequestResult&, const CSeq_id_Handle&) override { return false; }
    bool LoadBlobState(CReaderRequestResult&, const CBlob_id&) override { return false; }
    // The using-declaration below keeps the other LoadBlob overloads of CReader visible, since the
    // override alone would hide them by name.
    bool LoadBlobVersion(CReaderRequestResult&, const CBlob_id&) override { return false; }
    using CReader::LoadBlob;
    bool LoadBlob(CReaderRequestResult&, const CBlob_id&) override { return false; }
    // Publishes the inherited m_UnsupportedRequests as an int, so a test can compare it before and
    // after a call.
    int Unsupported(void) const { return m_UnsupportedRequests; }
protected:
    std::string x_ConnDescription(TConn) const override { return std::string(); }
    void x_SendPacket(TConn, const CID2_Request_Packet&) override {}
    void x_ReceiveReply(TConn, CID2_Reply&) override {}
    void x_ProcessReply(CReaderRequestResult&, SId2LoadedSet&, const CID2_Reply&) override {}
    void x_UpdateLoadedSet(CReaderRequestResult&, SId2LoadedSet&, const SAnnotSelector*) override
    {
    }
    void x_AddConnectionSlot(TConn) override {}
    void x_RemoveConnectionSlot(TConn) override {}
    void x_ConnectAtSlot(TConn) override {}
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
