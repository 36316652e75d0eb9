#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___ID2READER_BASE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___ID2READER_BASE__HPP

/// @file id2reader_base.hpp
/// The reader side of the ID2 protocol, whatever carries its packets.

#include <objtools/data_loaders/velbrin/reader.hpp>

#include <atomic>

namespace vorn {
namespace objects {

class CID2_Blob_Id;
class CID2_Error;
class CID2_Get_Blob_Details;
class CID2_Reply;
class CID2_Request_Get_Blob_Id;
class CID2_Request_Get_Blob_Info;
class CID2_Request_Packet;
class CSeq_id;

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

    CId2ReaderBase(void);
    ~CId2ReaderBase(void) override;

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

protected:
    /// Bit 1: the server refused a kind of request as unsupported.
    std::atomic<int> m_UnsupportedRequests;
};

} // namespace objects
} // namespace vorn

#endif
