/*
 * Talks to an ID1 server to find the gi, Seq-ids, blob ids, version and data of sequences, and
 * stores the answers in the CReaderRequestResult. Lookups build an ID1server_request and pass it
 * to x_ResolveId, which takes a connection, sends, receives and turns server error codes into blob
 * state flags. GetBlob sends in the same way but streams the reply into a processor. Both paths
 * cap the reply size, and release the connection only once the whole reply has been read. Ids that
 * are not gis are mostly resolved to a gi first, and then share the gi's results.
 */
#include <objtools/data_loaders/velbrin/id1/reader_id1.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>

#include <connect/vorn_connection.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/id1/ID1SeqEntry_info.hpp>
#include <objects/id1/ID1blob_info.hpp>
#include <objects/id1/ID1server_back.hpp>
#include <objects/id1/ID1server_maxcomplex.hpp>
#include <objects/id1/ID1server_request.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <algorithm>
#include <climits>
#include <istream>
#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(std::string, VELBRIN, ID1_SERVICE_NAME);
VORN_PARAM_DEF_EX(std::string, VELBRIN, ID1_SERVICE_NAME, "", fParam_NoThread,
                  VELBRIN_ID1_SERVICE_NAME);
VORN_PARAM_DECL(std::string, VORN, SERVICE_NAME_ID1);
VORN_PARAM_DEF_EX(std::string, VORN, SERVICE_NAME_ID1, "ID1", fParam_NoThread,
                  VELBRIN_SERVICE_NAME_ID1);
// Levels add up: from 2 new connections are logged, from 4 each send and receive, and from 5 the
// log holds the full text of requests and of replies read by x_ReceiveReply.
VORN_PARAM_DECL(int, VELBRIN, ID1_DEBUG);
VORN_PARAM_DEF_EX(int, VELBRIN, ID1_DEBUG, 0, fParam_NoThread, VELBRIN_ID1_DEBUG);

namespace {

const int kDefaultConnections = 3;
// Contents masks given to CBlob_Info: the first goes with a sequence's own blob and with blobs
// named by a general id, the second with the blobs made for single bits of the feature mask.
const int kMainBlobMask = 1183;
const int kExtAnnotMask = 2336;

int s_GetDebugLevel(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, ID1_DEBUG)> s_Value;
    return s_Value->Get();
}

std::string s_Text(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        // The inner block destroys the writer before out.str() is called, so that nothing is still
        // held in its buffer when the text is taken.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// Being noreturn, it can end a switch case or a branch without a break or return after it. Pass
// the caught exception as prev to keep the cause in the chain.
[[noreturn]] void s_Fail(CLoaderException::EErrCode code, const std::string& message,
                         const CException* prev = nullptr)
{
    throw CLoaderException(DIAG_COMPILE_INFO, prev, code, message, eDiag_Error);
}

// Reads at most `limit` bytes of the connection: a reply that never ends
// must fail, not fill the memory.  Never waits for more than one byte, as
// the peer sends nothing beyond its reply.
class CBoundedReadBuf : public std::streambuf
{
public:
    CBoundedReadBuf(std::streambuf* source, size_t limit) : m_Source(source), m_Left(limit) {}

    // Tells a reply cut off by the limit from one the peer ended. The parser sees end of file in
    // both cases, so this flag is the only way to know. It is set when a read is attempted with
    // nothing left, so a reply of exactly the limit passes if the parser asks for no further byte.
    bool Exceeded(void) const { return m_Exceeded; }

protected:
    // Reached through in_avail() when the get area is empty. The source's count is capped at
    // m_Left, so a reader is not promised bytes that underflow() would refuse; -1 says that no
    // more will come.
    std::streamsize showmanyc(void) override
    {
        if (m_Left == 0) {
            m_Exceeded = true;
            return -1;
        }
        std::streamsize n = m_Source->in_avail();
        return n <= 0 ? n : std::streamsize(std::min<size_t>(size_t(n), m_Left));
    }

    // Refills m_Buffer with what the source already holds. With a limit of 10000 and 8192 bytes
    // ready, the first two calls take 4096 each and leave 1808; the third takes at most 1808, and
    // once m_Left is 0 the next call sets m_Exceeded and reports end of file.
    int_type underflow(void) override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (m_Left == 0) {
            m_Exceeded = true;
            return traits_type::eof();
        }
        // sgetc() waits until one byte is there without consuming it. After it, in_avail() can
        // tell how much may be taken without waiting again.
        if (traits_type::eq_int_type(m_Source->sgetc(), traits_type::eof())) {
            return traits_type::eof();
        }
        // The floor of 1 covers a source that reports 0 or -1 although sgetc() has just shown a
        // byte; without it the sgetn() below would ask for nothing and the reply would seem to
        // end.
        std::streamsize avail = std::max<std::streamsize>(m_Source->in_avail(), 1);
        size_t want = std::min({size_t(avail), sizeof(m_Buffer), m_Left});
        std::streamsize got = m_Source->sgetn(m_Buffer, std::streamsize(want));
        if (got <= 0) {
            return traits_type::eof();
        }
        m_Left -= size_t(got);
        setg(m_Buffer, m_Buffer, m_Buffer + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::streambuf* m_Source;
    size_t m_Left;
    bool m_Exceeded = false;
    char m_Buffer[4096];
};

// Call it after the read has failed, while buf still exists. When the limit was hit, an extra
// exception naming the limit is put between the parser's error and the final one, since the
// parser's message alone would look like a truncated reply.
[[noreturn]] void s_FailReceive(const std::string& descr, const CBoundedReadBuf& buf,
                                size_t limit, const CException* prev)
{
    if (buf.Exceeded()) {
        CLoaderException over(DIAG_COMPILE_INFO, prev, CLoaderException::eConnectionFailed,
                              "reply over " + std::to_string(limit) + " bytes", eDiag_Error);
        s_Fail(CLoaderException::eConnectionFailed, "failed to receive reply: " + descr, &over);
    }
    s_Fail(CLoaderException::eConnectionFailed, "failed to receive reply: " + descr, prev);
}

// Maps the db name of a general id to the satellite and sub-satellite of its blob; the id's
// numeric tag supplies the key. For example db "annot:sts" gives sat 26 and sub_sat 64.
struct SSatName {
    const char* name;
    int sat;
    int sub_sat;
};

// Sorted by name without regard to case.
const SSatName kSatNames[] = {
    {"ANNOT:EXON", 26, 512},
    {"ANNOT:HPRD", 26, 32},
    {"ANNOT:KVX", 10, 8},
    {"ANNOT:MGC", 26, 16},
    {"ANNOT:microRNA", 26, 256},
    {"ANNOT:SNP", 26, 1},
    {"ANNOT:SNP GRAPH", 26, 4},
    {"ANNOT:STS", 26, 64},
    {"ANNOT:TRNA", 26, 128},
    {"ti", 28, 0},
    {"TR_ASSM_CH", 30, 0},
    {"TRACE_ASSM", 29, 0},
    {"TRACE_CHGR", 31, 0},
};

// The binary search needs kSatNames in the order CompareNocase gives, so a new row must go in its
// sorted place. TR_ASSM_CH stands before TRACE_ASSM because '_' sorts before a lower-case 'a'.
// lower_bound yields the first row not less than the key, hence the equality test: "ANNOT:ABC"
// lands on ANNOT:EXON and returns null.
const SSatName* s_FindSatName(const std::string& db)
{
    const SSatName* end = kSatNames + sizeof(kSatNames) / sizeof(kSatNames[0]);
    const SSatName* it = std::lower_bound(kSatNames, end, db, [](const SSatName& row,
                                                                 const std::string& key) {
        return NStr::CompareNocase(row.name, key) < 0;
    });
    return it != end && NStr::CompareNocase(it->name, db) == 0 ? it : nullptr;
}

// The row and number of a general id that names its blob by itself.
const SSatName* s_GeneralBlob(const CSeq_id_Handle& seq_id, Int8& number)
{
    number = 0;
    if (seq_id.Which() != CSeq_id::e_General) {
        return nullptr;
    }
    // This reference keeps the Seq_id alive while dbtag points into it.
    CConstRef<CSeq_id> id = seq_id.GetSeqId();
    const CDbtag& dbtag = id->GetGeneral();
    // A key the blob id cannot hold names no blob.
    if (dbtag.GetTag().GetIdType(number) != CObject_id::e_Id || number < INT_MIN ||
        number > INT_MAX) {
        number = 0;
        return nullptr;
    }
    return s_FindSatName(dbtag.GetDb());
}

TGi s_GetGi(const CSeq_id_Handle& seq_id)
{
    return seq_id.GetSeqId()->GetGi();
}

// Blob keys are plain integers, not gi fields, so shifting the gis of a message does not reach
// them. A key made from a gi is therefore shifted here: with an offset of 1000, gi 5000 becomes
// key 4000.
int s_ServerKey(TGi gi)
{
    return int(Int8(gi) - CProcessor::GetGiOffset());
}

} // namespace


CId1Reader::CId1Reader(int max_connections)
    : m_Connector("ID1")
{
    SetMaximumConnections(max_connections, kDefaultConnections);
}

CId1Reader::CId1Reader(const TPluginManagerParamTree* params, const std::string& driver_name)
{
    CConfig conf(params);
    // The service name comes from the driver's own configuration, then from the VELBRIN parameter,
    // then from the VORN one; an empty value at one step leads to the next. The name must be set
    // before any connection is opened.
    std::string service =
        conf.GetString(driver_name, "service", CConfig::eErrAction_NoThrow, "");
    if (service.empty()) {
        service = VORN_PARAM_TYPE(VELBRIN, ID1_SERVICE_NAME)::GetDefault();
    }
    if (service.empty()) {
        service = VORN_PARAM_TYPE(VORN, SERVICE_NAME_ID1)::GetDefault();
    }
    m_Connector.SetServiceName(service);
    m_Connector.InitTimeouts(conf, driver_name);
    InitParams(conf, driver_name, kDefaultConnections);
}

CId1Reader::~CId1Reader(void)
{
    m_Connections.Clear();
}

int CId1Reader::GetMaximumConnectionsLimit(void) const
{
    return 5;
}

void CId1Reader::x_AddConnectionSlot(TConn conn)
{
    m_Connections.Add(conn);
}

void CId1Reader::x_RemoveConnectionSlot(TConn conn)
{
    m_Connections.Remove(conn, m_Connector);
}

// TakeStream hands over the stream, which is closed when this function returns. A slot without a
// stream is left quietly, with no warning. The failed flag changes only the wording of the
// message.
void CId1Reader::x_DisconnectAtSlot(TConn conn, bool failed)
{
    std::unique_ptr<CConn_IOStream> stream = m_Connections.TakeStream(conn, m_Connector);
    if (!stream) {
        return;
    }
    ERR_POST_XX(1415, 2, Warning << "CId1Reader(" << conn << "): ID1 Velbrin connection "
                                 << (failed ? "failed" : "too old") << ": reconnecting...");
}

void CId1Reader::x_ConnectAtSlot(TConn conn)
{
    CReaderServiceConnector::SConnInfo info = m_Connector.Connect(0);
    // A connector may give no stream at all, and then only the service name is left to describe
    // the failure. The bad result is reported to the connector before the throw, as nothing after
    // s_Fail runs.
    if (!info.m_Stream || info.m_Stream->bad()) {
        std::string descr = info.m_Stream ? x_ConnDescription(*info.m_Stream)
                                          : m_Connector.GetServiceName();
        m_Connector.RememberIfBad(info);
        s_Fail(CLoaderException::eConnectionFailed, "cannot open connection: " + descr);
    }
    CConn_IOStream& stream = *info.m_Stream;
    if (s_GetDebugLevel() >= 2) {
        CDebugPrinter s(conn, "CId1Reader");
        s << "New connection: " << x_ConnDescription(stream);
    }
    x_SetConnection(conn, std::move(info));
}

void CId1Reader::x_SetConnection(TConn conn, CReaderServiceConnector::SConnInfo info)
{
    m_Connections.SetOpened(conn, std::move(info), m_Connector);
}

CConn_IOStream* CId1Reader::x_GetCurrentConnection(TConn conn) const
{
    return m_Connections.GetStream(conn);
}

// Callers dereference the result at once, so it must be a stream and never null.
// x_GetCurrentConnection, by contrast, hands neither the reader nor the connector on, so it has
// nothing to open a stream with.
CConn_IOStream* CId1Reader::x_GetConnection(TConn conn)
{
    return m_Connections.GetOrOpenStream(conn, *this, m_Connector);
}

std::string CId1Reader::x_ConnDescription(CConn_IOStream& stream) const
{
    return m_Connector.GetConnDescription(stream);
}

void CId1Reader::x_MarkGood(TConn conn)
{
    m_Connections.MarkGood(conn);
}

void CId1Reader::x_SendRequest(TConn conn, CID1server_request& request)
{
    // Shifts the gis inside the request itself to server numbering, before logging, so the log
    // shows what is sent. Build a new request for each send: sending the same object twice would
    // shift its gis twice.
    CProcessor::OffsetAllGisFromOM(request);
    CConn_IOStream& stream = *x_GetConnection(conn);
    int level = s_GetDebugLevel();
    if (level >= 4) {
        CDebugPrinter s(conn, "CId1Reader");
        s << "Sending";
        if (level >= 5) {
            s << ": " << s_Text(request);
        } else {
            s << " ID1server-request";
        }
        s << "...";
    }
    try {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, stream));
        out->Write(&request, request.GetThisTypeInfo());
        out->FlushBuffer();
        stream.flush();
    } catch (const CException& e) {
        s_Fail(CLoaderException::eConnectionFailed,
               "failed to send request: " + x_ConnDescription(stream), &e);
    }
    // A failed write may only set the stream's state without throwing, so the state is checked as
    // well as the exception.
    if (!stream) {
        s_Fail(CLoaderException::eConnectionFailed,
               "failed to send request: " + x_ConnDescription(stream));
    }
    if (level >= 4) {
        CDebugPrinter s(conn, "CId1Reader");
        s << "Sent ID1server-request.";
    }
}

void CId1Reader::x_ReceiveReply(TConn conn, CID1server_back& reply)
{
    CConn_IOStream& stream = *x_GetConnection(conn);
    int level = s_GetDebugLevel();
    if (level >= 4) {
        CDebugPrinter s(conn, "CId1Reader");
        s << "Receiving ID1server-back...";
    }
    // A new buffer for each reply makes the limit count per reply. Bytes it has read ahead are
    // lost with it, which is harmless only while the peer sends nothing past the reply.
    CBoundedReadBuf buf(stream.rdbuf(), m_MaxReplyBytes);
    std::istream in(&buf);
    try {
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnBinary, in));
        is->Read(&reply, reply.GetThisTypeInfo());
    } catch (const CException& e) {
        s_FailReceive(x_ConnDescription(stream), buf, m_MaxReplyBytes, &e);
    }
    // Reached only after the whole reply was parsed, so a broken reply never marks the connection
    // good.
    x_MarkGood(conn);
    if (level >= 4) {
        CDebugPrinter s(conn, "CId1Reader");
        s << "Received";
        if (level >= 5) {
            s << ": " << s_Text(reply);
        } else {
            s << " ID1server-back.";
        }
    }
    // Comes after logging, so the level 5 text shows the gis as the server sent them, while
    // callers get them in the object manager's numbering.
    CProcessor::OffsetAllGisToOM(reply);
}

// Runs one full exchange and returns blob state flags, 0 when the reply is no error. Codes 1, 2
// and 10 are answers about the blob and return normally, leaving the callers to check which reply
// choice they got. Code 100 is thrown as a connection failure, and any other code as a loader
// failure.
int CId1Reader::x_ResolveId(CReaderRequestResult& result, CID1server_back& reply,
                            CID1server_request& request)
{
    CReaderAllocatedConnection conn(result, this);
    x_SendRequest(conn, request);
    x_ReceiveReply(conn, reply);
    int state = 0;
    if (reply.IsError()) {
        int error = reply.GetError();
        switch (error) {
        case 1:
            state = fBlobState_withdrawn | fBlobState_no_data;
            break;
        case 2:
            state = fBlobState_protected | fBlobState_no_data;
            break;
        case 10:
            state = fBlobState_not_found | fBlobState_no_data;
            break;
        case 100:
            s_Fail(CLoaderException::eConnectionFailed,
                   "ID1server-back.error " + std::to_string(error));
        default:
            s_Fail(CLoaderException::eLoaderFailed,
                   "unknown ID1server-back.error " + std::to_string(error));
        }
    }
    // Every throw above skips this, so a connection is given back this way only after a complete
    // exchange with an understood answer.
    conn.Release();
    return state;
}

void CId1Reader::x_SetParams(CID1server_maxcomplex& params, const CBlob_id& blob_id)
{
    int sat = blob_id.GetSat();
    int sub_sat = blob_id.GetSubSat();
    // The server gets the complement of the low 16 bits of the sub-satellite, moved up by 4.
    // Sub-sat 0 gives 0xFFFF0 and sub-sat 1 gives 0xFFFE0, so each bit set in sub_sat is a bit
    // cleared in maxplex.
    params.SetMaxplex(int((~unsigned(sub_sat) & 0xFFFFu) << 4));
    params.SetGi(0);
    params.SetEnt(blob_id.GetSatKey());
    params.SetSat(std::to_string(sat));
    // Annotation satellites are asked for by name instead: sub-sat 64 becomes sat "ANNOT:64" with
    // maxplex 0, replacing both values set above. The key in ent stays.
    if (IsAnnotSat(sat)) {
        params.SetMaxplex(0);
        params.SetSat("ANNOT:" + std::to_string(sub_sat));
    }
}

void CId1Reader::x_SetBlobRequest(CID1server_request& request, const CBlob_id& blob_id)
{
    x_SetParams(request.SetGetsewithinfo(), blob_id);
}

void CId1Reader::x_SendRequest(const CBlob_id& blob_id, TConn conn)
{
    CID1server_request request;
    x_SetParams(request.SetGetsefromgi(), blob_id);
    x_SendRequest(conn, request);
}

bool CId1Reader::LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    CLoadLockGi lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    CID1server_request request;
    request.SetGetgi().Assign(*seq_id.GetSeqId());
    CID1server_back reply;
    x_ResolveId(result, reply, request);
    // An error reply or a gi of 0 is stored as not found instead of being thrown, so the lookup
    // counts as loaded and is not sent again for this result.
    CDataLoader::SGiFound gi;
    if (reply.IsGotgi()) {
        gi.gi = reply.GetGotgi();
        gi.found = gi.gi != 0;
    }
    SetAndSaveSeq_idGi(result, seq_id, gi);
    return true;
}

bool CId1Reader::LoadGiSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    CLoadLockSeqIds lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    TGi gi = s_GetGi(seq_id);
    if (gi == 0) {
        SetAndSaveNoSeq_idSeq_ids(result, seq_id, 0);
        return true;
    }
    CID1server_request request;
    request.SetGetseqidsfromgi(gi);
    CID1server_back reply;
    x_ResolveId(result, reply, request);
    // Any other reply, including the error codes x_ResolveId lets through, is saved as having no
    // ids.
    if (!reply.IsIds()) {
        SetAndSaveNoSeq_idSeq_ids(result, seq_id, 0);
        return true;
    }
    std::vector<CSeq_id_Handle> ids;
    for (const CRef<CSeq_id>& id : reply.GetIds()) {
        ids.push_back(CSeq_id_Handle::GetHandle(*id));
    }
    SetAndSaveSeq_idSeq_ids(result, seq_id, CFixedSeq_ids(eTakeOwnership, ids));
    return true;
}

bool CId1Reader::LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    CLoadLockSeqIds lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    if (seq_id.IsGi()) {
        return LoadGiSeq_ids(result, seq_id);
    }
    Int8 number;
    // Such an id has no other names to look up, so it becomes its own single Seq-id without asking
    // the server.
    if (s_GeneralBlob(seq_id, number) && number > 0) {
        result.SetLoadedSeqIds(seq_id, CFixedSeq_ids(std::vector<CSeq_id_Handle>{seq_id}));
        return true;
    }
    CLoadLockGi gi_lock(result, seq_id);
    // The lookup goes through the dispatcher, not straight to this reader's method. Its answer is
    // stored in the result, where gi_lock, taken before the call, reads it.
    if (!gi_lock.IsLoaded()) {
        GetDispatcher()->LoadSeq_idGi(result, seq_id);
    }
    CDataLoader::SGiFound gi = gi_lock.GetData();
    if (gi.found) {
        CSeq_id_Handle gi_handle = CSeq_id_Handle::GetHandle(gi.gi);
        CLoadLockSeqIds gi_ids(result, gi_handle);
        if (!gi_ids.IsLoaded()) {
            GetDispatcher()->LoadSeq_idSeq_ids(result, gi_handle);
        }
        SetAndSaveSeq_idSeq_ids(result, seq_id, gi_ids);
    } else {
        SetAndSaveNoSeq_idSeq_ids(result, seq_id, gi_lock);
    }
    return true;
}

bool CId1Reader::LoadGiBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    CLoadLockBlobIds lock(result, seq_id, nullptr);
    if (lock.IsLoaded()) {
        return true;
    }
    TGi gi = s_GetGi(seq_id);
    if (gi == 0) {
        result.SetLoadedBlobIds(seq_id, nullptr,
                                CFixedBlob_ids(fBlobState_not_found | fBlobState_no_data));
        return true;
    }
    CID1server_request request;
    CID1server_maxcomplex& params = request.SetGetblobinfo();
    params.SetMaxplex(0);
    params.SetGi(gi);
    CID1server_back reply;
    int state = x_ResolveId(result, reply, request);
    // A state of 0 would record an absent blob with no reason for it, so it is replaced by
    // fBlobState_other_error.
    auto no_blob = [&](int no_state) {
        SetAndSaveNoSeq_idBlob_ids(result, seq_id, nullptr, lock,
                                   no_state == 0 ? int(fBlobState_other_error) : no_state);
    };
    if (!reply.IsGotblobinfo()) {
        no_blob(state);
        return true;
    }
    const CID1blob_info& info = reply.GetGotblobinfo();
    // Flags gather in state from here on, so a dead or suppressed blob keeps them even when it is
    // then stored as withdrawn or protected. Suppress 5 has bit 4 and counts as temporary;
    // suppress 1 does not. Withdrawn is tested before confidential and wins if both are set.
    if (info.GetBlob_state() < 0) {
        state |= fBlobState_dead;
    }
    if (info.GetSuppress() > 0) {
        state |= (info.GetSuppress() & 4) ? fBlobState_suppressed_temp : fBlobState_suppressed;
    }
    if (info.GetWithdrawn() > 0) {
        SetAndSaveNoSeq_idBlob_ids(result, seq_id, nullptr, lock, state | fBlobState_withdrawn);
        return true;
    }
    if (info.GetConfidential() > 0) {
        SetAndSaveNoSeq_idBlob_ids(result, seq_id, nullptr, lock, state | fBlobState_protected);
        return true;
    }
    if (info.GetSat() < 0 || info.GetSat_key() < 0) {
        ERR_POST_XX(1415, 3, Warning << "CId1Reader: gi " << gi << " negative sat/satkey");
        no_blob(state);
        return true;
    }
    std::vector<CBlob_Info> blobs;
    int mask = info.IsSetExtfeatmask() ? info.GetExtfeatmask() : 0;
    if (CProcessor::TrySNPSplit()) {
        blobs.emplace_back(CConstRef<CBlob_id>(new CBlob_id(info.GetSat(), info.GetSat_key())),
                           kMainBlobMask);
        // Makes one annotation blob per set bit, lowest first: mask 13 gives sub-sats 1, 4 and 8.
        // The expression bits & (~bits + 1) isolates the lowest bit and bits & (bits - 1) clears
        // it. Unsigned arithmetic keeps this defined when the top bit is set.
        for (unsigned bits = unsigned(mask); bits != 0; bits &= bits - 1) {
            int bit = int(bits & (~bits + 1));
            blobs.emplace_back(CConstRef<CBlob_id>(new CBlob_id(GetAnnotSat(bit),
                                                                s_ServerKey(gi), bit)),
                               kExtAnnotMask);
        }
    } else {
        // Without splitting, the whole mask becomes the sub-satellite of a single blob, and
        // x_SetParams later sends its complement.
        blobs.emplace_back(
            CConstRef<CBlob_id>(new CBlob_id(info.GetSat(), info.GetSat_key(), mask)),
            kMainBlobMask);
    }
    SetAndSaveSeq_idBlob_ids(result, seq_id, nullptr, lock,
                             CFixedBlob_ids(eTakeOwnership, blobs, state));
    return true;
}

// Tries the ways that need no gi lookup first: named annotation accessions go to the base class,
// gis to LoadGiBlob_ids, and general ids in the table give their blob directly. Everything else is
// resolved to a gi, whose blob ids are then saved under this id and selector.
bool CId1Reader::LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel)
{
    CLoadLockBlobIds lock(result, seq_id, sel);
    if (lock.IsLoaded()) {
        return true;
    }
    if (sel && sel->GetNamedAnnotAccessions()) {
        return CId1ReaderBase::LoadSeq_idBlob_ids(result, seq_id, sel);
    }
    if (seq_id.IsGi()) {
        return LoadGiBlob_ids(result, seq_id);
    }
    Int8 number;
    if (const SSatName* row = s_GeneralBlob(seq_id, number)) {
        if (number != 0) {
            int key = int(number);
            // For annotation satellites the number is a gi in the object manager's numbering and
            // must be shifted; for the others it is the key as it stands.
            if (IsAnnotSat(row->sat)) {
                key = s_ServerKey(TGi(number));
            }
            std::vector<CBlob_Info> blobs{CBlob_Info(
                CConstRef<CBlob_id>(new CBlob_id(row->sat, key, row->sub_sat)), kMainBlobMask)};
            result.SetLoadedBlobIds(seq_id, sel, CFixedBlob_ids(eTakeOwnership, blobs));
            return true;
        }
    }
    CLoadLockGi gi_lock(result, seq_id);
    if (!gi_lock.IsLoaded()) {
        GetDispatcher()->LoadSeq_idGi(result, seq_id);
    }
    TGi gi = gi_lock.GetData().gi;
    if (gi != 0) {
        CSeq_id_Handle gi_handle = CSeq_id_Handle::GetHandle(gi);
        CLoadLockBlobIds gi_ids(result, gi_handle, nullptr);
        if (!gi_ids.IsLoaded()) {
            GetDispatcher()->LoadSeq_idBlob_ids(result, gi_handle, nullptr);
        }
        SetAndSaveSeq_idBlob_ids(result, seq_id, sel, lock, gi_ids);
    } else {
        SetAndSaveNoSeq_idBlob_ids(result, seq_id, sel, gi_lock);
    }
    return true;
}

// Saves both version and state from one exchange, which is why GetBlobState just calls it. The
// blob state's sign marks a dead blob and its size is the version: -7 gives version 7 and
// fBlobState_dead. An error reply saves version 0 with the state from x_ResolveId.
void CId1Reader::GetBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CID1server_request request;
    x_SetParams(request.SetGetblobinfo(), blob_id);
    CID1server_back reply;
    int state = x_ResolveId(result, reply, request);
    int version = 0;
    const CID1blob_info* info = nullptr;
    if (reply.IsGotblobinfo()) {
        info = &reply.GetGotblobinfo();
    } else if (reply.IsGotsewithinfo()) {
        info = &reply.GetGotsewithinfo().GetBlob_info();
    } else if (!reply.IsError()) {
        ERR_POST_XX(1415, 5, "CId1Reader::GetBlobVersion: invalid ID1server-back.");
        s_Fail(CLoaderException::eLoaderFailed,
               "CId1Reader::GetBlobVersion: invalid ID1server-back");
    }
    if (info) {
        int blob_state = info->GetBlob_state();
        // No absolute value of it fits in an int.
        if (blob_state == INT_MIN) {
            s_Fail(CLoaderException::eLoaderFailed,
                   "CId1Reader::GetBlobVersion: invalid blob-state " +
                       std::to_string(blob_state));
        }
        if (blob_state < 0) {
            state |= fBlobState_dead;
        }
        version = blob_state < 0 ? -blob_state : blob_state;
    }
    SetAndSaveBlobVersion(result, blob_id, version);
    SetAndSaveBlobState(result, blob_id, state);
}

void CId1Reader::GetBlobState(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    GetBlobVersion(result, blob_id);
}

// The request is built from blob_id alone; chunk_id only selects the load lock and is passed to
// the processor. The processor reads the raw stream, so the gi shift done in x_ReceiveReply does
// not take place here.
void CId1Reader::GetBlob(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id)
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    // Checked before a connection is taken, so a chunk that is already loaded costs none.
    if (blob.IsLoadedChunk()) {
        return;
    }
    CReaderAllocatedConnection conn(result, this);
    CID1server_request request;
    x_SetBlobRequest(request, blob_id);
    x_SendRequest(conn, request);
    CConn_IOStream& stream = *x_GetConnection(conn);
    const CProcessor& processor = GetDispatcher()->GetProcessor(
        blob_id.GetSubSat() == 1 ? CProcessor::eType_ID1_SNP : CProcessor::eType_ID1);
    CBoundedReadBuf buf(stream.rdbuf(), m_MaxReplyBytes);
    std::istream in(&buf);
    try {
        processor.ProcessStream(result, blob_id, chunk_id, in);
    } catch (const CException& e) {
        s_FailReceive(x_ConnDescription(stream), buf, m_MaxReplyBytes, &e);
    }
    x_MarkGood(conn);
    conn.Release();
}


// Null tells the caller that the driver name or version does not fit. Otherwise the caller owns
// the new reader.
CReader* CId1ReaderCF::CreateInstance(const std::string& driver, CVersionInfo version,
                                      const TPluginManagerParamTree* params) const
{
    if (!x_Accepts(driver, version)) {
        return nullptr;
    }
    return new CId1Reader(params, driver);
}

} // namespace objects

void VelbrinReaders_Register_Id1(void)
{
    GetStoredPluginManager<objects::CReader>().RegisterWithEntryPoint(VORN_EntryPoint_Id1Reader);
}

} // namespace vorn

void VORN_EntryPoint_Id1Reader(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::objects::CId1ReaderCF>(info_list, method);
}

// A second entry point name for the same factory; it forwards, so both names answer alike.
void VORN_EntryPoint_xreader_id1(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method)
{
    VORN_EntryPoint_Id1Reader(info_list, method);
}
