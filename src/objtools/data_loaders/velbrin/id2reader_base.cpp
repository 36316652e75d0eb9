/*
 * Turns ID2 error records into flag bits, fills the id parts of ID2 requests, reads a reply from
 * its stream and writes packets and replies to the debug log. The load methods of the class use
 * the x_Set methods here and share m_UnsupportedRequests with the error code, which adds a bit
 * when the server rejects a command as unsupported. x_GetError goes by severity and passes on
 * retry delays, while x_GetMessageError also reads words of the message. Debug output depends on
 * one level and is silent below 4.
 */
#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Get_Blob_Details.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <serial/iterator.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include "id2reader_limits.hpp"

#include <algorithm>
#include <sstream>
#include <iostream>
#include <memory>
#include <vector>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(int, VELBRIN, ID2_DEBUG);
VORN_PARAM_DEF_EX(int, VELBRIN, ID2_DEBUG, 0, fParam_NoThread, VELBRIN_ID2_DEBUG);
VORN_PARAM_DEF_EX(int, VELBRIN, ID2_MAX_CHUNKS_REQUEST_SIZE, 100, fParam_NoThread,
                  VELBRIN_ID2_MAX_CHUNKS_REQUEST_SIZE);
VORN_PARAM_DEF_EX(int, VELBRIN, ID2_MAX_IDS_REQUEST_SIZE, 100, fParam_NoThread,
                  VELBRIN_ID2_MAX_IDS_REQUEST_SIZE);

namespace {

std::string s_AsnText(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        // Leaving the inner block destroys the object stream before out.str() runs, so text still
        // held in its buffer has reached the string stream by then.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

} // namespace


// Error handling and the loads only add bits to this mask, so a refusal is remembered as long as
// the reader lives.
CId2ReaderBase::CId2ReaderBase(void)
    : m_UnsupportedRequests(0)
{
    x_LoadProcessors();
}

CId2ReaderBase::~CId2ReaderBase(void)
{
}

int CId2ReaderBase::GetDebugLevel(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, ID2_DEBUG)> s_Value;
    return s_Value->Get();
}

// An ID2 blob id can also carry a version, which is not taken over: the result identifies the blob
// by its three numbers alone.
CBlob_id CId2ReaderBase::GetBlobId(const CID2_Blob_Id& blob_id)
{
    CBlob_id ret;
    ret.SetSat(blob_id.GetSat());
    ret.SetSubSat(blob_id.GetSub_sat());
    ret.SetSatKey(blob_id.GetSat_key());
    return ret;
}

// Sets flag when the message holds word and, if given, second_word at or after it, ignoring case.
// In "Request timed out", "timed" is found at 8 and the rest holds "out", so the flag is set; in
// "Without reply, timed" the "out" comes earlier and does not count. A flag already set or an
// error with no message ends the check at once.
void CId2ReaderBase::sx_CheckErrorFlag(const CID2_Error& error, int& flags, EErrorFlags flag,
                                       const char* word, const char* second_word)
{
    if (!error.IsSetMessage() || (flags & flag)) {
        return;
    }
    const std::string& message = error.GetMessage();
    size_t pos = NStr::FindNoCase(message, word);
    if (pos == std::string::npos) {
        return;
    }
    if (second_word && NStr::FindNoCase(CTempString(message).substr(pos), second_word) == std::string::npos) {
        return;
    }
    flags |= flag;
}

int CId2ReaderBase::x_GetError(CReaderRequestResult& result, const CID2_Reply& reply)
{
    int flags = 0;
    if (reply.IsSetError()) {
        for (const auto& error : reply.GetError()) {
            flags |= x_GetError(result, *error);
        }
    }
    return flags;
}

// Looks at the text only to tell a timed-out connection from other failed ones. The retry delay is
// passed on after the switch, so it counts even for a severity that adds no flag.
int CId2ReaderBase::x_GetError(CReaderRequestResult& result, const CID2_Error& error)
{
    int flags = 0;
    switch (error.GetSeverity()) {
    case CID2_Error::eSeverity_warning:
        flags |= fError_warning;
        break;
    case CID2_Error::eSeverity_failed_command:
    case CID2_Error::eSeverity_invalid_arguments:
        flags |= fError_failed_command;
        break;
    case CID2_Error::eSeverity_failed_connection:
        flags |= fError_failed_connection;
        sx_CheckErrorFlag(error, flags, fError_timed_out, "timed", "out");
        break;
    case CID2_Error::eSeverity_failed_server:
        flags |= fError_failed_connection;
        break;
    case CID2_Error::eSeverity_no_data:
    case CID2_Error::eSeverity_restricted_data:
        flags |= fError_no_data;
        break;
    case CID2_Error::eSeverity_unsupported_command:
        m_UnsupportedRequests |= 1;
        flags |= fError_failed_command;
        break;
    default:
        break;
    }
    if (error.IsSetRetry_delay()) {
        result.AddRetryDelay(error.GetRetry_delay());
    }
    return flags;
}

int CId2ReaderBase::x_GetMessageError(const CID2_Reply& reply)
{
    int flags = 0;
    if (reply.IsSetError()) {
        for (const auto& error : reply.GetError()) {
            flags |= x_GetMessageError(*error);
        }
    }
    return flags;
}

// Reads the message where severity alone is too coarse: a warning can mark a blob as dead or
// suppressed, and restricted data is split into withdrawn and restricted. Retry delays are left to
// x_GetError, which receives the request result.
int CId2ReaderBase::x_GetMessageError(const CID2_Error& error)
{
    int flags = 0;
    switch (error.GetSeverity()) {
    case CID2_Error::eSeverity_warning:
        flags |= fError_warning;
        if (error.IsSetMessage()) {
            sx_CheckErrorFlag(error, flags, fError_dead, "obsolete");
            sx_CheckErrorFlag(error, flags, fError_suppressed, "removed");
            sx_CheckErrorFlag(error, flags, fError_suppressed, "suppressed");
            sx_CheckErrorFlag(error, flags, fError_suppressed, "superceded");
            sx_CheckErrorFlag(error, flags, fError_suppressed_temp, "superseded");
        }
        break;
    case CID2_Error::eSeverity_failed_command:
    case CID2_Error::eSeverity_invalid_arguments:
        flags |= fError_failed_command;
        break;
    case CID2_Error::eSeverity_unsupported_command:
        m_UnsupportedRequests |= 1;
        flags |= fError_failed_command;
        break;
    case CID2_Error::eSeverity_failed_connection:
    case CID2_Error::eSeverity_failed_server:
        flags |= fError_failed_connection;
        break;
    case CID2_Error::eSeverity_no_data:
        flags |= fError_no_data;
        break;
    case CID2_Error::eSeverity_restricted_data:
        flags |= fError_no_data;
        if (error.IsSetMessage()) {
            sx_CheckErrorFlag(error, flags, fError_withdrawn, "withdrawn");
            sx_CheckErrorFlag(error, flags, fError_withdrawn, "removed");
        }
        // Restricted is the fallback, so this must follow the word checks: a message with
        // "withdrawn" gives no_data and withdrawn, one with neither word gives no_data and
        // restricted.
        if (!(flags & fError_withdrawn)) {
            flags |= fError_restricted;
        }
        break;
    default:
        break;
    }
    return flags;
}

void CId2ReaderBase::x_SetResolve(CID2_Request_Get_Blob_Id& request, const CSeq_id& id)
{
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(id);
    request.SetSeq_id().SetSeq_id().SetSeq_id(*copy);
    request.SetExternal();
}

// Counterpart of GetBlobId. No version is written; a caller that knows one sets it afterwards, as
// the chunk loads do.
void CId2ReaderBase::x_SetResolve(CID2_Blob_Id& blob_id, const CBlob_id& src)
{
    blob_id.SetSat(src.GetSat());
    blob_id.SetSub_sat(CID2_Blob_Id::TSub_sat(src.GetSubSat()));
    blob_id.SetSat_key(src.GetSatKey());
}

void CId2ReaderBase::x_SetDetails(CID2_Get_Blob_Details& /*details*/, int /*mask*/)
{
}

// Names the blobs of this id that are already loaded, so that the server need not send them again.
// With a limit of one request per packet nothing is excluded. SetExclude_blobs() would mark the
// field as present even when empty, so an empty list returns before touching it.
void CId2ReaderBase::x_SetExclude_blobs(CID2_Request_Get_Blob_Info& request,
                                        const CSeq_id_Handle& id, CReaderRequestResult& result)
{
    if (GetChunksRequestLimit() == 1) {
        return;
    }
    std::vector<CBlob_id> loaded;
    result.GetLoadedBlob_ids(id, loaded);
    if (loaded.empty()) {
        return;
    }
    auto& exclude = request.SetBlob_id().SetResolve().SetExclude_blobs();
    for (const CBlob_id& blob : loaded) {
        CRef<CID2_Blob_Id> id2(new CID2_Blob_Id);
        x_SetResolve(*id2, blob);
        exclude.push_back(id2);
    }
}

void CId2ReaderBase::x_ReceiveReply(CObjectIStream& in, TConn /*conn*/, CID2_Reply& reply)
{
    in.Read(&reply, reply.GetThisTypeInfo());
}

void CId2ReaderBase::x_DumpPacket(TConn conn, const CID2_Request_Packet& packet,
                                  const char* label)
{
    int level = GetDebugLevel();
    if (level < 4) {
        return;
    }
    CDebugPrinter s(conn, "CId2Reader");
    s << label;
    if (level == 4) {
        s << " ID2-Request-Packet";
    } else {
        s << ": " << s_AsnText(packet);
    }
    s << "...";
}

// Level 4 prints a name, 5 to 8 the text with the first data block summarised, 9 and above the
// full text. From 8 on the data blocks are also dumped as text to standard output.
void CId2ReaderBase::x_DumpReply(TConn conn, CID2_Reply& reply, const char* label)
{
    int level = GetDebugLevel();
    if (level >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << label;
        if (level == 4) {
            s << " ID2-Reply.";
        } else if (level >= 9) {
            s << ": " << s_AsnText(reply);
        } else {
            CTypeIterator<CID2_Reply_Data> it(reply);
            if (it && it->IsSetData()) {
                // Summarised: the bytes themselves would flood the log.
                CID2_Reply_Data::TData data;
                // Swapping moves the byte chunks out without copying them, so the text below shows
                // the block empty. Chunks of 10, 30 and 20 bytes are reported as 60 bytes in 3
                // chunks with 30 in the largest.
                data.swap(it->SetData());
                size_t total = 0, largest = 0, count = data.size();
                for (const std::vector<char>* v : data) {
                    total += v->size();
                    largest = std::max(largest, v->size());
                }
                try {
                    s << ": " << s_AsnText(reply);
                } catch (...) {
                    // The reply belongs to the caller, so its data goes back even when printing
                    // throws.
                    data.swap(it->SetData());
                    throw;
                }
                data.swap(it->SetData());
                s << "Data: " << total << " bytes in " << count << " chunks with "
                  << largest << " bytes in chunk max";
            } else {
                s << ": " << s_AsnText(reply);
            }
        }
    }
    if (level >= 8) {
        // Needs the data swapped back above, since at level 8 both steps run on the same reply. A
        // CException from one block is logged and the loop goes on with the next.
        for (CTypeIterator<CID2_Reply_Data> it(reply); it; ++it) {
            if (!it->IsSetData()) {
                continue;
            }
            try {
                CProcessor_ID2::DumpDataAsText(*it, std::cout);
            } catch (const CException& e) {
                ERR_POST_XX(1411, 1, "Exception while dumping data: " << e);
            }
        }
    }
}

} // namespace objects
} // namespace vorn
