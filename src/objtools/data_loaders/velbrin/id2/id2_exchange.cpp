// One ID2 packet on the wire: numbering, context, processors, replies.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>

#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vorn_param.hpp>
#include <objects/id2/ID2_Param.hpp>
#include <objects/id2/ID2_Params.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/id2processor.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <serial/objostr.hpp>

#include <algorithm>
#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

// These two settings choose which optional names x_SetContextData puts in the allow list of an
// init request. Unless configured, qel-wgs is sent and qel-snp is not.
VORN_PARAM_DECL(bool, VELBRIN, QEL_WGS);
VORN_PARAM_DEF_EX(bool, VELBRIN, QEL_WGS, true, fParam_NoThread, VELBRIN_QEL_WGS);
VORN_PARAM_DECL(bool, VELBRIN, QEL_SNP);
VORN_PARAM_DEF_EX(bool, VELBRIN, QEL_SNP, false, fParam_NoThread, VELBRIN_QEL_SNP);

namespace {

// Guards only the reset of m_SerialCounter; the usual path takes numbers with fetch_add alone.
CFastMutex s_SerialResetMutex;

// Appends a parameter without looking for one of the same name, so a second call with that name
// adds a second entry.
void s_AddParam(CID2_Request& request, const char* name,
                std::initializer_list<std::string> values)
{
    CRef<CID2_Param> param(new CID2_Param);
    param->SetName(name);
    for (const std::string& v : values) {
        param->SetValue().push_back(v);
    }
    request.SetParams().Set().push_back(param);
}

// Keeps the low 32 bits as a signed number, so 2147483648 becomes -2147483648.
// x_AssignSerialNumbers uses that change of sign to notice that the counter has outgrown a serial
// number.
int s_Low32(long long value)
{
    return int(std::uint32_t(std::uint64_t(value)));
}

std::string s_AsnText(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        // The inner scope destroys the object stream first, which flushes its buffer; the string
        // taken afterwards would otherwise miss the tail.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// Tells whether a reply is worth dumping after an error. The discard flag is not tested, so a
// reply with nothing else set counts as empty.
bool s_HasContent(const CID2_Reply& reply)
{
    return reply.IsSetSerial_number() || reply.IsSetParams() || reply.IsSetError() ||
           reply.IsSetEnd_of_reply() || reply.IsSetReply();
}

// Reports an exceeded limit as a failed connection, so callers meet the same error code as for a
// broken stream.
[[noreturn]] void s_Overrun(const std::string& what, const std::string& descr)
{
    VORN_THROW_EX(nullptr, CLoaderException, eConnectionFailed,
                  "CId2ReaderBase: " + what + ": " + descr, eDiag_Error);
}

} // namespace


// Called by x_ProcessPacket after the last reply and just before the connection is released; here
// it has nothing to do.
void CId2ReaderBase::x_EndOfPacket(TConn /*conn*/)
{
}

// With a constant 0 the byte count of an exchange stays 0 and the kMaxExchangeBytes check cannot
// trip. CId2Reader supplies the real stream position.
size_t CId2ReaderBase::x_ReceivedBytes(TConn /*conn*/) const
{
    return 0;
}

// Gives the requests consecutive serial numbers, so that a reply finds its request by subtraction.
// With the counter at 5 and three requests, end is 8, first_serial is 5 and the requests get 5, 6
// and 7.
void CId2ReaderBase::x_AssignSerialNumbers(SId2PacketInfo& info, CID2_Request_Packet& packet)
{
    CID2_Request_Packet::Tdata& requests = packet.Set();
    // Only the first request carries the session and hit data, and an empty packet has no first
    // request.
    if (!requests.empty()) {
        x_SetContextData(*requests.front());
    }
    int n = int(requests.size());
    info.request_count = n;
    info.remaining_count = n;
    int end = s_Low32(m_SerialCounter.fetch_add(n) + n);
    // An end no greater than n would make the first serial zero or negative. For example,
    // 2147483646 plus 3 wraps to -2147483647; the counter is set to 1, the next try gives end 4,
    // and the serials are 1 to 3.
    while (end <= n) {
        {
            CFastMutexGuard guard(s_SerialResetMutex);
            // The counter is read again under the mutex because another thread may have reset it
            // in the meantime.
            if (s_Low32(m_SerialCounter.load()) <= n) {
                m_SerialCounter.store(1);
            }
        }
        end = s_Low32(m_SerialCounter.fetch_add(n) + n);
    }
    info.first_serial = end - n;
    int serial = info.first_serial;
    for (CRef<CID2_Request>& request : requests) {
        request->SetSerial_number(serial++);
    }
    info.done.assign(size_t(n), 0);
}

// Adds the client name and the allow list to init requests only, and the session and hit ids to
// whatever request it is given. The session id comes from the request context if set there,
// otherwise from the process default, and is left out if that is empty.
void CId2ReaderBase::x_SetContextData(CID2_Request& request)
{
    if (request.GetRequest().IsInit()) {
        s_AddParam(request, "log:client_name", {GetDiagContext().GetAppName()});
        CRef<CID2_Param> allow(new CID2_Param);
        allow->SetName("id2:allow");
        allow->SetValue().push_back("*.blob-state");
        if (VORN_PARAM_TYPE(VELBRIN, QEL_WGS)::GetDefault()) {
            allow->SetValue().push_back("qel-wgs");
        }
        if (VORN_PARAM_TYPE(VELBRIN, QEL_SNP)::GetDefault()) {
            allow->SetValue().push_back("qel-snp");
        }
        request.SetParams().Set().push_back(allow);
    }
    CRequestContext& rctx = CDiagContext::GetRequestContext();
    if (rctx.IsSetSessionID()) {
        s_AddParam(request, "session_id", {rctx.GetSessionID()});
    } else {
        std::string session = GetDiagContext().GetDefaultSessionID();
        if (!session.empty()) {
            s_AddParam(request, "session_id", {session});
        }
    }
    // Each call takes the next sub-hit id from the context, so calling this twice for one request
    // would use up two and add the parameter twice.
    s_AddParam(request, "log:vorn_phid", {rctx.GetNextSubHitID()});
}

// Runs the packet through the processors in order and sends what they leave over. Processors may
// answer requests themselves and remove them, and their replies wait in the stages for
// x_ReceiveID2ReplyStage. The gi offset is applied first, so processors and server see the same
// ids; x_ReceiveID2Reply applies the opposite offset to each reply.
void CId2ReaderBase::x_SendID2Packet(CReaderRequestResult& result, SId2ProcessingState& state,
                                     CID2_Request_Packet& packet)
{
    CProcessor::OffsetAllGisFromOM(packet);
    x_DumpPacket(0, packet, "Processing");
    state.stages.reserve(m_Processors.size());
    if (!m_Processors.empty()) {
        if (packet.Get().empty()) {
            return;
        }
        for (size_t i = 0; i < m_Processors.size(); ++i) {
            // Grows by one for each processor that runs, so after an early return the number of
            // stages still tells the receiving side which processors took part.
            state.stages.resize(i + 1);
            SId2ProcessorStage& stage = state.stages.back();
            stage.packet_context = m_Processors[i].processor->ProcessPacket(
                m_Processors[i].context.GetPointerOrNull(), packet, stage.replies);
            if (GetDebugLevel() >= 4 && !stage.replies.empty()) {
                x_DumpPacket(0, packet, "Filtered");
                for (CRef<CID2_Reply>& r : stage.replies) {
                    x_DumpReply(0, *r, "Got from processor");
                }
            }
            // Replies are later taken from the back, so they are stored in reverse: A, B, C is
            // kept as C, B, A and A comes out first.
            std::reverse(stage.replies.begin(), stage.replies.end());
            // Once nothing is left to ask, the remaining processors are skipped. An emptied packet
            // after the last one is caught by the check below the loop.
            if (i + 1 < m_Processors.size() && packet.Get().empty()) {
                return;
            }
        }
    }
    if (packet.Get().empty()) {
        return;
    }
    // A connection is allocated only now, so a packet answered wholly by processors never takes
    // one and state.connection stays null.
    state.connection.reset(new CReaderAllocatedConnection(result, this));
    TConn conn = *state.connection;
    if (GetDebugLevel() >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Sending ID2-Request-Packet...";
    }
    // The starting position must be taken before the exchange, because a connection is reused and
    // its count includes earlier packets.
    state.bytes_at_start = x_ReceivedBytes(conn);
    x_WritePacket(conn, packet);
}

// Pulls one reply through the chain: stage i asks stage i + 1 for a raw reply, lets its processor
// turn it into replies, and hands them out one at a time. Past the last stage the reply is read
// from the connection.
CRef<CID2_Reply> CId2ReaderBase::x_ReceiveID2ReplyStage(SId2ProcessingState& state,
                                                        size_t stage_index)
{
    if (stage_index < state.stages.size()) {
        SId2ProcessorStage& stage = state.stages[stage_index];
        const SProcessorInfo& info = m_Processors[stage_index];
        // A processor may swallow a reply and give back nothing, so this goes on until at least
        // one reply is there.
        while (stage.replies.empty()) {
            CRef<CID2_Reply> r = x_ReceiveID2ReplyStage(state, stage_index + 1);
            info.processor->ProcessReply(info.context.GetPointerOrNull(),
                                         stage.packet_context.GetPointerOrNull(), *r,
                                         stage.replies);
            // A single reply that is the very same object was passed through unchanged and is not
            // worth a dump.
            if (GetDebugLevel() >= 4 &&
                !(stage.replies.size() == 1 && stage.replies.front() == r)) {
                x_DumpReply(0, *r, "Filtered by processor");
                for (CRef<CID2_Reply>& n : stage.replies) {
                    x_DumpReply(0, *n, "New from processor");
                }
            }
            std::reverse(stage.replies.begin(), stage.replies.end());
        }
        CRef<CID2_Reply> ret = stage.replies.back();
        stage.replies.pop_back();
        return ret;
    }
    if (!state.connection) {
        // The processors answered every request yet left one open.
        VORN_THROW_EX(nullptr, CLoaderException, eOtherError,
                      "CId2ReaderBase: no connection for an open request", eDiag_Error);
    }
    TConn conn = *state.connection;
    for (;;) {
        // Bounds the replies read in the whole exchange, so a server that never finishes cannot
        // hold the loop. With two stages the limit is four times kMaxRepliesPerRequest.
        if (++state.received > kMaxRepliesPerRequest * size_t(1 + state.stages.size()) +
                                   kMaxRepliesPerRequest) {
            s_Overrun("too many replies", x_ConnDescription(conn));
        }
        CRef<CID2_Reply> reply = x_ReadReply(conn);
        if (x_ReceivedBytes(conn) - state.bytes_at_start > kMaxExchangeBytes) {
            s_Overrun("reply bytes over the bound", x_ConnDescription(conn));
        }
        // Discarded replies do not reach the processors, but they count towards both the reply
        // limit and the limit for skipped ones.
        if (reply->IsSetDiscard()) {
            if (++state.skipped > kMaxSkippedReplies) {
                s_Overrun("too many skipped replies", x_ConnDescription(conn));
            }
            continue;
        }
        return reply;
    }
}

CRef<CID2_Reply> CId2ReaderBase::x_ReceiveID2Reply(SId2ProcessingState& state)
{
    CRef<CID2_Reply> reply = x_ReceiveID2ReplyStage(state, 0);
    CProcessor::OffsetAllGisToOM(*reply);
    return reply;
}

// Returns the position of the request that a reply belongs to, or -1 for a reply to be skipped. A
// reply that fits no open request ends in an exception, unless it carries neither an error nor
// data.
int CId2ReaderBase::x_GetReplyIndex(CReaderRequestResult& result,
                                    CReaderAllocatedConnection* conn, SId2PacketInfo& info,
                                    const CID2_Reply& reply)
{
    int index = reply.GetSerial_number() - info.first_serial;
    if (reply.IsSetDiscard()) {
        return -1;
    }
    // With first_serial 5 and three requests, serial 6 gives index 1 while 8 gives 3 and is
    // refused. A request already finished is refused too, so remaining_count cannot drop twice for
    // it.
    if (index >= 0 && index < info.request_count && !info.done[size_t(index)]) {
        return index;
    }
    std::string descr = conn ? x_ConnDescription(*conn) : std::string(" (processor)");
    int flags = x_GetError(result, reply);
    // A timeout is the one case reported as eRepeatAgain; the connection, if there is one, is
    // restarted before the throw.
    if (flags & fError_timed_out) {
        if (conn) {
            conn->Restart();
        }
        VORN_THROW_EX(nullptr, CLoaderException, eRepeatAgain,
                      "CId2ReaderBase: connection timed out" + descr, eDiag_Error);
    }
    if (flags & fError_failed_connection) {
        VORN_THROW_EX(nullptr, CLoaderException, eConnectionFailed,
                      "CId2ReaderBase: connection failed" + descr, eDiag_Error);
    }
    if (flags == 0 && reply.GetReply().IsEmpty()) {
        ERR_POST_XX(1411, 8, "CId2ReaderBase: bad reply serial number: " << descr);
        return -1;
    }
    VORN_THROW_EX(nullptr, CLoaderException, eOtherError,
                  "CId2ReaderBase: bad reply serial number: " + descr, eDiag_Error);
}

// Closes a request on its end-of-reply mark. The index must come from x_GetReplyIndex, as it is
// used here without a range check.
bool CId2ReaderBase::x_DoneReply(SId2PacketInfo& info, int index, const CID2_Reply& reply)
{
    if (!reply.IsSetEnd_of_reply()) {
        return false;
    }
    info.done[size_t(index)] = 1;
    --info.remaining_count;
    return true;
}

// Sends one packet and handles replies until each request has seen its end-of-reply. Replies to
// different requests may arrive interleaved, so each request gathers data in its own loaded set,
// which is passed to x_UpdateLoadedSet only once that request is complete.
void CId2ReaderBase::x_ProcessPacket(CReaderRequestResult& result, CID2_Request_Packet& packet,
                                     const SAnnotSelector* sel)
{
    SId2PacketInfo info;
    x_AssignSerialNumbers(info, packet);
    std::vector<SId2LoadedSet> loaded(size_t(info.request_count));
    std::vector<size_t> partial(size_t(info.request_count));
    SId2ProcessingState state;
    CRef<CID2_Reply> reply;
    size_t skipped = 0;
    try {
        x_SendID2Packet(result, state, packet);
        while (info.remaining_count > 0) {
            reply = x_ReceiveID2Reply(state);
            int index = x_GetReplyIndex(result, state.connection.get(), info, *reply);
            // Without a connection the number 0 stands in and serves only for messages.
            TConn conn = state.connection ? TConn(*state.connection) : 0;
            if (index < 0) {
                if (++skipped > kMaxSkippedReplies) {
                    s_Overrun("too many skipped replies", x_ConnDescription(conn));
                }
                continue;
            }
            try {
                x_ProcessReply(result, loaded[size_t(index)], *reply);
            } catch (const CException& e) {
                VORN_THROW_EX(&e, CLoaderException, eOtherError,
                              "CId2ReaderBase: failed to process reply: " +
                                  x_ConnDescription(conn),
                              eDiag_Error);
            }
            if (x_DoneReply(info, index, *reply)) {
                // The partial count covers replies that do not end their request, so one request
                // cannot go on without limit while others wait.
                x_UpdateLoadedSet(result, loaded[size_t(index)], sel);
            } else if (++partial[size_t(index)] > kMaxRepliesPerRequest) {
                s_Overrun("too many replies to one request", x_ConnDescription(conn));
            }
        }
        // Reached only when all replies were read. After an exception Release is not called, since
        // unread replies may still be in the stream.
        if (state.connection) {
            x_EndOfPacket(*state.connection);
            state.connection->Release();
        }
    } catch (const std::exception&) {
        if (GetDebugLevel() >= 1) {
            CDebugPrinter s(state.connection ? TConn(*state.connection) : 0, "CId2Reader");
            s << "Error processing request: " << s_AsnText(packet);
            if (reply && s_HasContent(*reply)) {
                // A failure while printing the last reply is dropped so that it cannot replace the
                // error being reported.
                try {
                    s << "Last reply: " << s_AsnText(*reply);
                } catch (...) {
                }
            }
        }
        // Rethrows the original object, so callers can still tell eRepeatAgain from the other
        // codes.
        throw;
    }
}

// Sends on a given connection without the processor chain and without assigning serial numbers;
// the caller must have set what it needs. x_ReceiveFromConnection is the counterpart and applies
// no reply limits and no discard handling.
void CId2ReaderBase::x_SendToConnection(TConn conn, CID2_Request_Packet& packet)
{
    CProcessor::OffsetAllGisFromOM(packet);
    x_DumpPacket(conn, packet, "Sending");
    x_WritePacket(conn, packet);
}

CRef<CID2_Reply> CId2ReaderBase::x_ReceiveFromConnection(TConn conn)
{
    CRef<CID2_Reply> reply = x_ReadReply(conn);
    CProcessor::OffsetAllGisToOM(*reply);
    return reply;
}

// Turns a toolkit exception from sending into eConnectionFailed and keeps the first one as its
// cause. x_ReadReply does the same for reading.
void CId2ReaderBase::x_WritePacket(TConn conn, const CID2_Request_Packet& packet)
{
    try {
        x_SendPacket(conn, packet);
    } catch (const CException& e) {
        VORN_THROW_EX(&e, CLoaderException, eConnectionFailed,
                      "failed to send request: " + x_ConnDescription(conn), eDiag_Error);
    }
    if (GetDebugLevel() >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Sent ID2-Request-Packet.";
    }
}

CRef<CID2_Reply> CId2ReaderBase::x_ReadReply(TConn conn)
{
    if (GetDebugLevel() >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Receiving ID2-Reply...";
    }
    CRef<CID2_Reply> reply(new CID2_Reply);
    try {
        x_ReceiveReply(conn, *reply);
    } catch (const CException& e) {
        VORN_THROW_EX(&e, CLoaderException, eConnectionFailed,
                      "reply deserialization failed: " + x_ConnDescription(conn), eDiag_Error);
    }
    x_DumpReply(conn, *reply, "Received");
    return reply;
}

} // namespace objects
} // namespace vorn
