#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___ID2READER_BASE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___ID2READER_BASE__HPP

/// @file id2reader_base.hpp
/// The reader side of the ID2 protocol, whatever carries its packets.

#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objects/id2/id2processor.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

class CObjectIStream;

namespace objects {

class CID2S_Reply_Get_Chunk;
class CID2S_Reply_Get_Split_Info;
class CID2S_Seq_annot_Info;
class CID2_Blob_Id;
class CID2_Reply_Data;
class CID2_Reply_Get_Blob;
class CID2_Reply_Get_Blob_Id;
class CID2_Reply_Get_Blob_Seq_ids;
class CID2_Reply_Get_Seq_id;
class CID2_Request;
struct SAnnotSelector;
class CID2_Error;
class CID2_Get_Blob_Details;
class CID2_Reply;
class CID2_Request_Get_Blob_Id;
class CID2_Request_Get_Blob_Info;
class CID2_Request_Packet;
class CSeq_id;

struct SId2BlobInfo
{
    int m_Contents = 0;
    std::list<CRef<CID2S_Seq_annot_Info>> m_AnnotInfo;
};

/// What one request's replies taught, committed when the request ends.
struct SId2LoadedSet
{
    typedef std::pair<int, std::vector<CSeq_id_Handle>> TSeq_idsInfo;
    typedef std::map<CBlob_id, SId2BlobInfo> TBlob_ids;
    typedef std::pair<int, TBlob_ids> TBlob_idsInfo;

    std::map<CSeq_id_Handle, TSeq_idsInfo> m_Seq_ids;
    std::map<CSeq_id_Handle, TBlob_idsInfo> m_Blob_ids;
    std::map<CBlob_id, CConstRef<CID2_Reply_Data>> m_Skeletons;
    std::map<CBlob_id, int> m_BlobStates;
};

struct SId2PacketInfo
{
    int request_count = 0;
    int remaining_count = 0;
    int first_serial = 0;
    std::vector<char> done;
};

struct SId2ProcessorStage
{
    CRef<CID2ProcessorPacketContext> packet_context;
    /// Reversed: the next reply to hand on is the last one.
    std::vector<CRef<CID2_Reply>> replies;
};

struct SId2ProcessingState
{
    std::vector<SId2ProcessorStage> stages;
    // Declared last so that it goes first: an unreleased slot returns broken.
    std::unique_ptr<CReaderAllocatedConnection> connection;
    /// Replies read from the connection, and those of them dropped unread.
    size_t received = 0;
    size_t skipped = 0;
    /// The transport's byte count when the packet was sent.
    size_t bytes_at_start = 0;
};

class CId2ReaderBase : public CReader
{
public:
    enum EErrorFlags {
        fError_warning           = 0x001,
        fError_no_data           = 0x002,
        fError_failed_command    = 0x004,
        fError_failed_connection = 0x008,
        fError_dead              = 0x010,
        fError_restricted        = 0x020,
        fError_withdrawn         = 0x040,
        fError_suppressed        = 0x080,
        fError_suppressed_temp   = 0x100,
        fError_timed_out         = 0x200
    };

    /// Kinds of requests the server turned out not to answer; once set, a
    /// bit stays for the reader's lifetime.
    enum EUnsupportedFlags {
        fUnsupported_blob_info = 0x01,
        fUnsupported_label     = 0x02,
        fUnsupported_taxid     = 0x04,
        fUnsupported_hash      = 0x08,
        fUnsupported_length    = 0x10,
        fUnsupported_type      = 0x20
    };

    CId2ReaderBase(void);
    ~CId2ReaderBase(void) override;

    bool LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                            const SAnnotSelector* sel) override;
    bool LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadAccVers(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                     TIds& ret) override;
    bool LoadGis(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                 CDataLoader::TGis& ret) override;
    bool LoadLabels(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                    CDataLoader::TLabels& ret) override;
    bool LoadTaxIds(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                    CDataLoader::TTaxIds& ret) override;
    bool LoadHashes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                    CDataLoader::TSequenceHashes& ret, TLoaded& known) override;
    bool LoadLengths(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                     CDataLoader::TSequenceLengths& ret) override;
    bool LoadTypes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                   CDataLoader::TSequenceTypes& ret) override;
    bool LoadStates(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                    CDataLoader::TSequenceStates& ret) override;
    bool LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadBlobs(CReaderRequestResult& result, const CSeq_id_Handle& seq_id, int mask,
                   const SAnnotSelector* sel) override;
    bool LoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& blob_ids, int mask,
                   const SAnnotSelector* sel) override;
    using CReader::LoadBlob;
    bool LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id) override;
    bool LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                    const TChunkIds& chunk_ids) override;
    bool LoadBlobSet(CReaderRequestResult& result, const TIds& seq_ids) override;

    static int GetDebugLevel(void);
    static CBlob_id GetBlobId(const CID2_Blob_Id& blob_id);

    // Errors as the exchange sees them: retry delays are collected.
    int x_GetError(CReaderRequestResult& result, const CID2_Reply& reply);
    int x_GetError(CReaderRequestResult& result, const CID2_Error& error);
    // Errors as blob states: the message words count.
    int x_GetMessageError(const CID2_Reply& reply);
    int x_GetMessageError(const CID2_Error& error);
    /// Adds `flag` when the message holds `word` and, after it, `second_word`.
    static void sx_CheckErrorFlag(const CID2_Error& error, int& flags, EErrorFlags flag,
                                  const char* word, const char* second_word = nullptr);

    void x_SetResolve(CID2_Request_Get_Blob_Id& request, const CSeq_id& id);
    void x_SetResolve(CID2_Blob_Id& blob_id, const CBlob_id& src);
    void x_SetDetails(CID2_Get_Blob_Details& details, int mask);
    /// Asks the server to leave out the blobs already loaded for the id.
    void x_SetExclude_blobs(CID2_Request_Get_Blob_Info& request, const CSeq_id_Handle& id,
                            CReaderRequestResult& result);

    void x_DumpPacket(TConn conn, const CID2_Request_Packet& packet, const char* label);
    /// The reply's data are set aside while it is printed and put back.
    void x_DumpReply(TConn conn, CID2_Reply& reply, const char* label);

    struct SProcessorInfo {
        CRef<CID2Processor> processor;
        CRef<CID2ProcessorContext> context;
    };

    /// Bounds of one exchange: past any of them the peer is not trusted.
    static const size_t kMaxRepliesPerRequest = 100000;
    static const size_t kMaxSkippedReplies = 1000;
    static const size_t kMaxExchangeBytes = size_t(1) << 30;

    void x_ProcessPacket(CReaderRequestResult& result, CID2_Request_Packet& packet,
                         const SAnnotSelector* sel);
    /// The request itself, not a copy, travels as a packet of one.
    void x_ProcessRequest(CReaderRequestResult& result, CID2_Request& request,
                          const SAnnotSelector* sel);
    bool x_LoadSeq_idBlob_idsSet(CReaderRequestResult& result, const TIds& seq_ids);

protected:
    virtual std::string x_ConnDescription(TConn conn) const = 0;
    virtual void x_SendPacket(TConn conn, const CID2_Request_Packet& packet) = 0;
    virtual void x_ReceiveReply(TConn conn, CID2_Reply& reply) = 0;
    /// For a transport that reads its replies as serialized objects.
    void x_ReceiveReply(CObjectIStream& in, TConn conn, CID2_Reply& reply);
    virtual void x_EndOfPacket(TConn conn);
    /// Bytes read so far on the connection, for the bound of one exchange.
    virtual size_t x_ReceivedBytes(TConn conn) const;

    // Reply processing: called for every attributed reply, and once per
    // request after its final reply.
    virtual void x_ProcessReply(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                const CID2_Reply& reply);
    virtual void x_UpdateLoadedSet(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                   const SAnnotSelector* sel);

    void x_ProcessGetSeqId(CReaderRequestResult& result, SId2LoadedSet& loaded,
                           const CID2_Reply& main_reply, const CID2_Reply_Get_Seq_id& reply);
    void x_ProcessGetSeqIdSeqId(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                const CID2_Reply& main_reply, const CSeq_id_Handle& seq_id,
                                const CID2_Reply_Get_Seq_id& reply);
    void x_ProcessGetBlobId(CReaderRequestResult& result, SId2LoadedSet& loaded,
                            const CID2_Reply& main_reply, const CID2_Reply_Get_Blob_Id& reply);
    void x_ProcessGetBlobSeqIds(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                const CID2_Reply& main_reply,
                                const CID2_Reply_Get_Blob_Seq_ids& reply);
    void x_ProcessGetBlob(CReaderRequestResult& result, SId2LoadedSet& loaded,
                          const CID2_Reply& main_reply, const CID2_Reply_Get_Blob& reply);
    void x_ProcessGetSplitInfo(CReaderRequestResult& result, SId2LoadedSet& loaded,
                               const CID2_Reply& main_reply,
                               const CID2S_Reply_Get_Split_Info& reply);
    void x_ProcessGetChunk(CReaderRequestResult& result, SId2LoadedSet& loaded,
                           const CID2_Reply& main_reply, const CID2S_Reply_Get_Chunk& reply);
    /// A state learned earlier in the request wins over the reply's errors.
    int x_GetBlobState(const CBlob_id& blob_id, SId2LoadedSet& loaded,
                       const CID2_Reply& reply, int* errors_ptr);
    int x_GetBlobStateFromID2(const CBlob_id& blob_id, SId2LoadedSet& loaded, int id2_state);

    void x_AssignSerialNumbers(SId2PacketInfo& info, CID2_Request_Packet& packet);
    void x_SetContextData(CID2_Request& request);
    void x_SendID2Packet(CReaderRequestResult& result, SId2ProcessingState& state,
                         CID2_Request_Packet& packet);
    CRef<CID2_Reply> x_ReceiveID2Reply(SId2ProcessingState& state);
    CRef<CID2_Reply> x_ReceiveID2ReplyStage(SId2ProcessingState& state, size_t stage);
    int x_GetReplyIndex(CReaderRequestResult& result, CReaderAllocatedConnection* conn,
                        SId2PacketInfo& info, const CID2_Reply& reply);
    bool x_DoneReply(SId2PacketInfo& info, int index, const CID2_Reply& reply);

    void x_SendToConnection(TConn conn, CID2_Request_Packet& packet);
    CRef<CID2_Reply> x_ReceiveFromConnection(TConn conn);

    /// Only the low 32 bits, as a signed number, make a serial number.
    std::atomic<long long> m_SerialCounter{1};
    /// EUnsupportedFlags; shared by every exchange, so or-ed atomically.
    std::atomic<int> m_UnsupportedRequests;
    std::vector<SProcessorInfo> m_Processors;

private:
    /// The processors named by the configuration, in their order.
    void x_LoadProcessors(void);
    void x_WritePacket(TConn conn, const CID2_Request_Packet& packet);
    CRef<CID2_Reply> x_ReadReply(TConn conn);
};

} // namespace objects
} // namespace vorn

#endif
