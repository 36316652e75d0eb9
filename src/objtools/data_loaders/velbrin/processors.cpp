/*
 * Turns incoming blob streams into loaded objects and, when the dispatcher supplies a writer,
 * stores them for later reading. The input is an ID1 server reply, a bare Seq-entry, or a stored
 * form that puts the blob state in front of the entry. Processing takes the load lock, reads,
 * hands the entry to a CLoadLockSetter and finishes with SetLoaded. ID1 replies and the stored
 * forms record their state on the request result first, while a bare Seq-entry needs version and
 * state to be known already if it is to be saved. Gis are shifted in memory only, so saved data
 * keeps its original numbering.
 */
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/reader_snp.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include "blob_save.hpp"
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/id1/ID1SeqEntry_info.hpp>
#include <objects/id1/ID1blob_info.hpp>
#include <objects/id1/ID1server_back.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <corelib/vorndiag.hpp>

#include <climits>
#include <istream>
#include <memory>
#include <ostream>

namespace vorn {
namespace objects {

namespace {

// Being noreturn, it can end a path that has no value to return, as in the default case of
// GetSeq_entry.
[[noreturn]] void s_Fail(const std::string& message)
{
    VORN_THROW(CLoaderException, eLoaderFailed, message);
}

// Keeps the rule that a chunk is filled once. Callers test the loaded flag before they read the
// entry, so a repeated load fails before the blob is touched. For chunk 3 the message ends in "/3"
// after the blob id.
void s_CheckDoubleLoad(bool loaded, const char* kind, const CBlob_id& blob_id, int chunk_id)
{
    if (loaded) {
        s_Fail(std::string(kind) + ": double load of " + blob_id.ToString() + "/" +
               std::to_string(chunk_id));
    }
}

// True once parsing has put at least one item into the annotation map. The SNP processors use it
// to choose between the stored form with tables and a form without them.
bool s_HasTables(const CTSE_SetObjectInfo& set_info)
{
    return !set_info.m_Seq_annot_InfoMap.empty();
}

// Gives null when the processor registered for eType_St_SE is of another class. Callers then skip
// the save, and the load itself still completes.
const CProcessor_St_SE* s_StSE(CReadDispatcher& dispatcher)
{
    return dynamic_cast<const CProcessor_St_SE*>(
        &dispatcher.GetProcessor(CProcessor::eType_St_SE));
}

} // namespace


// ---- ID1 replies

CProcessor::EType CProcessor_ID1::GetType(void) const { return eType_ID1; }
// The tag is computed on the first call and reused. The processors here have distinct four-letter
// tags, so a new format needs one of its own.
Uint4 CProcessor_ID1::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("ID1r");
    return kMagic;
}

// The version is the magnitude of the blob state, and the sign has a separate meaning: a state of
// -7 gives version 7 here, while GetSeq_entry takes the minus as a dead blob. Reply types without
// blob info give -1, which tells callers that there is no version to record and that the reply is
// not to be saved.
int CProcessor_ID1::GetVersion(const CID1server_back& reply) const
{
    int state;
    switch (reply.Which()) {
    case CID1server_back::e_Gotsewithinfo:
        state = reply.GetGotsewithinfo().GetBlob_info().GetBlob_state();
        break;
    case CID1server_back::e_Gotblobinfo:
        state = reply.GetGotblobinfo().GetBlob_state();
        break;
    default:
        return -1;
    }
    // INT_MIN has no positive counterpart in an int, so the negation below would overflow. It has
    // to be refused first.
    if (state == INT_MIN) {
        s_Fail("CProcessor_ID1::GetVersion: invalid blob-state " + std::to_string(state));
    }
    return state < 0 ? -state : state;
}

// Splits a reply into an entry, which may be null, and a set of state flags. The returned CRef
// points at the entry inside the reply, not at a copy, so a later change made through it, such as
// the gi shift, also shows in the reply.
CProcessor_ID1::TSeqEntryInfo CProcessor_ID1::GetSeq_entry(CReaderRequestResult&,
                                                           const TBlobId&,
                                                           CID1server_back& reply) const
{
    TSeqEntryInfo ret(CRef<CSeq_entry>(), 0);
    switch (reply.Which()) {
    case CID1server_back::e_Error: {
        int error = reply.GetError();
        // Codes 1, 2 and 10 are answers about the blob, so they become flags and the load
        // completes without an entry. Code 100 is thrown as eConnectionFailed and other codes as
        // eLoaderFailed, so a caller can tell a connection problem from a failed load.
        switch (error) {
        case 1:
            ret.second = CBioseq_Handle::fState_withdrawn | CBioseq_Handle::fState_no_data;
            break;
        case 2:
            ret.second = CBioseq_Handle::fState_protected | CBioseq_Handle::fState_no_data;
            break;
        case 10:
            ret.second = CBioseq_Handle::fState_no_data;
            break;
        case 100:
            VORN_THROW(CLoaderException, eConnectionFailed,
                       "ID1server-back.error " + std::to_string(error));
        default:
            ERR_POST_XX(1414, 1, "CId1Reader::GetMainBlob: ID1server-back.error " << error);
            s_Fail("CProcessor_ID1::GetSeq_entry: ID1server-back.error " +
                   std::to_string(error));
        }
        break;
    }
    case CID1server_back::e_Gotseqentry:
        ret.first.Reset(&reply.SetGotseqentry());
        break;
    case CID1server_back::e_Gotdeadseqentry:
        ret.first.Reset(&reply.SetGotdeadseqentry());
        ret.second |= CBioseq_Handle::fState_dead;
        break;
    // Flags add up in this case: a negative blob state in a reply without a blob gives fState_dead
    // | fState_no_data.
    case CID1server_back::e_Gotsewithinfo: {
        CID1SeqEntry_info& info = reply.SetGotsewithinfo();
        const CID1blob_info& blob_info = info.GetBlob_info();
        if (blob_info.GetBlob_state() < 0) {
            ret.second |= CBioseq_Handle::fState_dead;
        }
        if (info.IsSetBlob()) {
            ret.first.Reset(&info.SetBlob());
        } else {
            ret.second |= CBioseq_Handle::fState_no_data;
        }
        // The bit with value 4 selects temporary suppression, and only one of the two flags is
        // set: a value of 5 gives fState_suppressed_temp, a value of 1 gives fState_suppressed,
        // and 0 gives neither.
        if (blob_info.GetSuppress() != 0) {
            ret.second |= (blob_info.GetSuppress() & 4) ? CBioseq_Handle::fState_suppressed_temp
                                                        : CBioseq_Handle::fState_suppressed;
        }
        if (blob_info.GetWithdrawn() != 0) {
            ret.second |= CBioseq_Handle::fState_withdrawn | CBioseq_Handle::fState_no_data;
        }
        if (blob_info.GetConfidential() != 0) {
            ret.second |= CBioseq_Handle::fState_protected | CBioseq_Handle::fState_no_data;
        }
        break;
    }
    default:
        s_Fail("CProcessor_ID1::GetSeq_entry: bad ID1server-back type: " +
               std::to_string(int(reply.Which())));
    }
    return ret;
}

// Reads the whole reply before the version, state and entry are taken from it. Version and state
// are recorded ahead of SetLoaded, so that a blob marked as loaded already has them.
void CProcessor_ID1::ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                      TChunkId chunk_id, CObjectIStream& in) const
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    s_CheckDoubleLoad(blob.IsLoadedChunk(), "CProcessor_ID1", blob_id, chunk_id);
    CWriter* writer = m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
    // Capturing must begin before the first read, because EndDelayBuffer later returns these raw
    // bytes for saving. They hold the reply as received, whatever is done to the parsed entry in
    // between.
    if (writer) {
        in.StartDelayBuffer();
    }
    SetSeqEntryReadHooks(in);
    CID1server_back reply;
    {
        CReaderRequestResultRecursion r(result);
        in.Read(&reply, reply.GetThisTypeInfo());
        LogStat(r, blob_id, CVBRequestStatistics::eStat_LoadBlobData,
                "CProcessor_ID1: read data", double(in.GetStreamPos()));
    }
    int version = GetVersion(reply);
    if (version >= 0) {
        result.SetAndSaveBlobVersion(blob_id, version);
    }
    TSeqEntryInfo entry = GetSeq_entry(result, blob_id, reply);
    result.SetAndSaveBlobState(blob_id, entry.second);
    {
        // The setter is created only after the read, so the loaded flag is tested again. If the
        // blob is loaded by now, the entry just read is dropped instead of being set a second
        // time.
        CLoadLockSetter setter(blob);
        if (!setter.IsLoaded()) {
            if (entry.first) {
                OffsetAllGisToOM(*entry.first);
                setter.SetSeq_entry(*entry.first);
            }
            // This is reached without an entry too, so a withdrawn or protected blob counts as
            // finished and is described by its state flags alone.
            setter.SetLoaded();
        }
    }
    // Replies for which GetVersion gave -1, such as e_Gotseqentry or an error turned into flags,
    // are loaded but not stored.
    if (writer && version >= 0) {
        SaveBlob(result, blob_id, chunk_id, writer, in.EndDelayBuffer());
    }
}

// Copies the captured bytes unchanged, so the stored data is again an ID1 reply of the kind that
// ProcessObjStream reads.
void CProcessor_ID1::SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                              TChunkId chunk_id, CWriter* writer,
                              CRef<CByteSource> bytes) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this,
             [&](std::ostream& out) { CWriter::WriteBytes(out, bytes); });
}

// Encodes the parsed reply anew as ASN.1 binary, for a caller that kept no raw bytes, such as
// CProcessor_ID1_SNP. It must run before the gi shift, because the entry inside the reply is
// written as it stands.
void CProcessor_ID1::SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                              TChunkId chunk_id, CWriter* writer,
                              const CID1server_back& reply) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this, [&](std::ostream& out) {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
        os->Write(&reply, reply.GetThisTypeInfo());
        os->Close();
    });
}


CProcessor::EType CProcessor_ID1_SNP::GetType(void) const { return eType_ID1_SNP; }
Uint4 CProcessor_ID1_SNP::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("ID1S");
    return kMagic;
}

// Parse fills the reply and the SNP tables in one pass. No delay buffer is started here, so saving
// works from the parsed objects and not from raw bytes.
void CProcessor_ID1_SNP::ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                          TChunkId chunk_id, CObjectIStream& in) const
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    s_CheckDoubleLoad(blob.IsLoadedChunk(), "CProcessor_ID1_SNP", blob_id, chunk_id);
    CRef<CTSE_SetObjectInfo> set_info(new CTSE_SetObjectInfo);
    CID1server_back reply;
    {
        CReaderRequestResultRecursion r(result);
        CSeq_annot_SNP_Info_Reader::Parse(
            in, CObjectInfo(&reply, reply.GetThisTypeInfo()), *set_info);
        LogStat(r, blob_id, CVBRequestStatistics::eStat_LoadSnpData,
                "CProcessor_ID1: read SNP data", double(in.GetStreamPos()));
    }
    int version = GetVersion(reply);
    if (version >= 0) {
        result.SetAndSaveBlobVersion(blob_id, version);
    }
    TSeqEntryInfo entry = GetSeq_entry(result, blob_id, reply);
    result.SetAndSaveBlobState(blob_id, entry.second);
    CWriter* writer = m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
    // stored before the gi offset: the cache keeps the server's numbering
    if (writer && version >= 0) {
        // With an entry and tables, the blob is stored as state, entry and tables, and is later
        // read by CProcessor_St_SE_SNPT. Otherwise the whole reply is stored through
        // CProcessor_ID1. The casts are unchecked, so the dispatcher must hold processors of these
        // classes under the two types.
        if (entry.first && s_HasTables(*set_info)) {
            static_cast<const CProcessor_St_SE_SNPT&>(
                m_Dispatcher->GetProcessor(eType_St_SE_SNPT))
                .SaveSNPBlob(result, blob_id, chunk_id, writer, *entry.first, entry.second,
                             *set_info);
        } else {
            static_cast<const CProcessor_ID1&>(m_Dispatcher->GetProcessor(eType_ID1))
                .SaveBlob(result, blob_id, chunk_id, writer, reply);
        }
    }
    CLoadLockSetter setter(blob);
    if (!setter.IsLoaded()) {
        if (entry.first) {
            // The tables go through the shift together with the entry, so that both use the same
            // gi numbering when they are set on the blob.
            OffsetAllGisToOM(*entry.first, set_info.GetPointer());
            setter.SetSeq_entry(*entry.first, set_info.GetPointer());
        }
        setter.SetLoaded();
    }
}


// ---- Seq-entries

CProcessor::EType CProcessor_SE::GetType(void) const { return eType_SE; }
Uint4 CProcessor_SE::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("SeqE");
    return kMagic;
}

// Decides whether the blob may be saved. A refusal is a null writer and a posted message, not an
// exception, so loading goes on. The entry stream carries no version, and one must have been
// recorded before this call. A no_data state is refused because it would contradict the entry that
// is about to be stored with it.
CWriter* CProcessor_SE::x_GetWriterToSaveBlob(CReaderRequestResult& result,
                                              const TBlobId& blob_id, CLoadLockSetter& setter,
                                              const char* processor_name) const
{
    if (!result.IsLoadedBlobVersion(blob_id)) {
        ERR_POST_XX(1414, 4, "CProcessor_" << processor_name
                    << "::ProcessObjStream: blob version is not set");
        return nullptr;
    }
    if (setter.GetBlobState() & CBioseq_Handle::fState_no_data) {
        ERR_POST_XX(1414, 5, "CProcessor_" << processor_name
                    << "::ProcessObjStream: state no_data is set");
        return nullptr;
    }
    return m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
}

// Holds the setter from before the read to the end, so the double-load check stays valid
// throughout. CProcessor_St_SE also ends up here after consuming the leading state. The delay
// buffer then starts behind that state and captures the entry alone.
void CProcessor_SE::ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                     TChunkId chunk_id, CObjectIStream& in) const
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    CLoadLockSetter setter(blob);
    s_CheckDoubleLoad(setter.IsLoaded(), "CProcessor_SE", blob_id, chunk_id);
    CWriter* writer = x_GetWriterToSaveBlob(result, blob_id, setter, "SE");
    if (writer) {
        in.StartDelayBuffer();
    }
    SetSeqEntryReadHooks(in);
    CRef<CSeq_entry> entry(new CSeq_entry);
    {
        CReaderRequestResultRecursion r(result);
        in.Read(entry.GetPointer(), entry->GetThisTypeInfo());
        LogStat(r, blob_id, CVBRequestStatistics::eStat_LoadBlobData,
                "CProcessor_SE: read seq-entry", double(in.GetStreamPos()));
    }
    OffsetAllGisToOM(*entry);
    setter.SetSeq_entry(*entry);
    // The master descriptors are added only for chunk_id -1 of a blob that is not an external
    // annotation, and only if the request asks for them. This needs the entry to be set already,
    // and must be done before SetLoaded declares the blob complete.
    if (chunk_id == -1 && !CProcessor_ExtAnnot::IsExtAnnot(blob_id) &&
        result.GetAddWGSMasterDescr()) {
        AddWGSMaster(setter);
    }
    setter.SetLoaded();
    // The stored form is the state followed by the raw entry bytes, which contain neither the gi
    // shift nor the added master descriptors. The buffer is ended even when no CProcessor_St_SE is
    // available to save it.
    if (writer) {
        CRef<CByteSource> bytes = in.EndDelayBuffer();
        if (const CProcessor_St_SE* st_se = s_StSE(*m_Dispatcher)) {
            st_se->SaveBlob(result, blob_id, chunk_id, setter.GetBlobState(), writer, bytes);
        }
    }
}


CProcessor::EType CProcessor_SE_SNP::GetType(void) const { return eType_SE_SNP; }
Uint4 CProcessor_SE_SNP::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("SESN");
    return kMagic;
}

// Takes a bare Seq-entry like CProcessor_SE, but moves SNP data into tables in set_info while
// parsing. The version and state needed for saving must again be known beforehand.
void CProcessor_SE_SNP::ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                         TChunkId chunk_id, CObjectIStream& in) const
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    CLoadLockSetter setter(blob);
    s_CheckDoubleLoad(setter.IsLoaded(), "CProcessor_SE_SNP", blob_id, chunk_id);
    CWriter* writer = x_GetWriterToSaveBlob(result, blob_id, setter, "SE_SNP");
    CRef<CSeq_entry> entry(new CSeq_entry);
    CRef<CTSE_SetObjectInfo> set_info(new CTSE_SetObjectInfo);
    {
        CReaderRequestResultRecursion r(result);
        CSeq_annot_SNP_Info_Reader::Parse(in, *entry, *set_info);
        LogStat(r, blob_id, CVBRequestStatistics::eStat_ParseSnpData,
                "CProcessor_SE_SNP: parse SNP data", double(in.GetStreamPos()));
    }
    // The parsed entry itself is written here, so saving has to precede OffsetAllGisToOM. An entry
    // stored after the shift would be shifted a second time when it is read back.
    if (writer) {
        TBlobState state = setter.GetBlobState();
        if (s_HasTables(*set_info)) {
            static_cast<const CProcessor_St_SE_SNPT&>(
                m_Dispatcher->GetProcessor(eType_St_SE_SNPT))
                .SaveSNPBlob(result, blob_id, chunk_id, writer, *entry, state, *set_info);
        } else if (const CProcessor_St_SE* st_se = s_StSE(*m_Dispatcher)) {
            st_se->SaveBlob(result, blob_id, chunk_id, state, writer, *entry);
        }
    }
    OffsetAllGisToOM(*entry, set_info.GetPointer());
    setter.SetSeq_entry(*entry, set_info.GetPointer());
    setter.SetLoaded();
}


// ---- the stored state-and-entry form

CProcessor::EType CProcessor_St_SE::GetType(void) const { return eType_St_SE; }
Uint4 CProcessor_St_SE::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("StSE");
    return kMagic;
}

CProcessor::TBlobState CProcessor_St_SE::ReadBlobState(CObjectIStream& in)
{
    return in.ReadInt4();
}

// Decodes a binary ASN.1 INTEGER by hand: tag 0x02, one length byte, then one to four content
// bytes with the highest first. A wrong tag, a bad length or a short stream ends in an exception,
// so no partial value is returned.
CProcessor::TBlobState CProcessor_St_SE::ReadBlobState(std::istream& stream)
{
    // Byte by byte, so that the stream stands exactly after the INTEGER.
    char header[2];
    if (!stream.read(header, 2) || header[0] != 0x02) {
        s_Fail("CProcessor_St_SE: bad blob state");
    }
    // Only the short length form passes. A long-form marker such as 0x84 reads as 132 and fails
    // the same test as an empty or oversized INTEGER.
    size_t length = static_cast<unsigned char>(header[1]);
    if (length < 1 || length > 4) {
        s_Fail("CProcessor_St_SE: bad blob state");
    }
    char content[4];
    if (!stream.read(content, std::streamsize(length))) {
        s_Fail("CProcessor_St_SE: bad blob state");
    }
    // Starting from all ones extends the sign of a short negative value. Content FF turns
    // 0xFFFFFFFF into 0xFFFFFF00 and then 0xFFFFFFFF, which is -1, while content 01 00 starts from
    // 0 and gives 256. Four content bytes push the starting value out entirely.
    Uint4 value = (content[0] & 0x80) ? ~Uint4(0) : 0;
    for (size_t i = 0; i < length; ++i) {
        value = (value << 8) | static_cast<unsigned char>(content[i]);
    }
    return TBlobState(Int4(value));
}

void CProcessor_St_SE::WriteBlobState(CObjectOStream& out, TBlobState blob_state)
{
    out.WriteInt4(blob_state);
}

// The temporary object stream does not own the ostream, so the caller can go on to write the entry
// behind the INTEGER. Closing it here finishes the state before those bytes follow.
void CProcessor_St_SE::WriteBlobState(std::ostream& stream, TBlobState blob_state)
{
    std::unique_ptr<CObjectOStream> out(
        CObjectOStream::Open(eSerial_AsnBinary, stream, eNoOwnership));
    out->WriteInt4(blob_state);
    out->Close();
}

// Reads the state first, because it decides whether an entry follows at all. The lock object is
// confined to the inner scope, and the later steps take their own.
void CProcessor_St_SE::ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                        TChunkId chunk_id, CObjectIStream& in) const
{
    TBlobState state;
    {
        CLoadLockBlob blob(result, blob_id, chunk_id);
        CReaderRequestResultRecursion r(result);
        state = ReadBlobState(in);
        LogStat(r, blob_id, CVBRequestStatistics::eStat_LoadBlobData,
                "CProcessor_St_SE: read state", double(in.GetStreamPos()));
    }
    // Has to be recorded before the base method runs, which looks at the blob state when it
    // decides about saving.
    result.SetAndSaveBlobState(blob_id, state);
    // With no_data set nothing more is read. The chunk is marked as loaded without an entry, and
    // one that is loaded already is accepted quietly, not reported as a double load.
    if (state & CBioseq_Handle::fState_no_data) {
        {
            CLoadLockSetter setter(result, blob_id, chunk_id);
            if (!setter.IsLoaded()) {
                setter.SetLoaded();
            }
        }
        CWriter* writer = m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
        if (writer) {
            if (const CProcessor_St_SE* st_se = s_StSE(*m_Dispatcher)) {
                st_se->SaveNoBlob(result, blob_id, chunk_id, state, writer);
            }
        }
        return;
    }
    CProcessor_SE::ProcessObjStream(result, blob_id, chunk_id, in);
}

// Writes the state and then the remaining bytes of the reader, the same order in which
// ProcessObjStream takes them. The bytes must be a bare entry without a state of its own.
void CProcessor_St_SE::SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                TChunkId chunk_id, TBlobState blob_state, CWriter* writer,
                                CRef<CByteSourceReader> reader) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this, [&](std::ostream& out) {
        WriteBlobState(out, blob_state);
        CWriter::WriteBytes(out, reader);
    });
}

void CProcessor_St_SE::SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                TChunkId chunk_id, TBlobState blob_state, CWriter* writer,
                                CRef<CByteSource> bytes) const
{
    SaveBlob(result, blob_id, chunk_id, blob_state, writer, bytes->Open());
}

void CProcessor_St_SE::SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                TChunkId chunk_id, TBlobState blob_state, CWriter* writer,
                                const std::list<std::vector<char>*>& data) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this, [&](std::ostream& out) {
        WriteBlobState(out, blob_state);
        CWriter::WriteBytes(out, data);
    });
}

// State and entry pass through one object stream, so a single buffer keeps them in order.
void CProcessor_St_SE::SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                TChunkId chunk_id, TBlobState blob_state, CWriter* writer,
                                const CSeq_entry& entry) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this, [&](std::ostream& out) {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
        WriteBlobState(*os, blob_state);
        os->Write(&entry, entry.GetThisTypeInfo());
        os->Close();
    });
}

// Stores the state with nothing behind it. The state must include fState_no_data, or
// ProcessObjStream would go on to look for an entry when reading it back.
void CProcessor_St_SE::SaveNoBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                  TChunkId chunk_id, TBlobState blob_state,
                                  CWriter* writer) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this,
             [&](std::ostream& out) { WriteBlobState(out, blob_state); });
}


// ---- the stored state, entry and SNP tables form

CProcessor::EType CProcessor_St_SE_SNPT::GetType(void) const { return eType_St_SE_SNPT; }
Uint4 CProcessor_St_SE_SNPT::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("SEST");
    return kMagic;
}

// Works on the plain istream because the SNP reader takes over directly behind the state. The
// setter is held from the double-load check until SetLoaded.
void CProcessor_St_SE_SNPT::ProcessStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                          TChunkId chunk_id, std::istream& stream) const
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    CLoadLockSetter setter(blob);
    s_CheckDoubleLoad(setter.IsLoaded(), "CProcessor_St_SE_SNPT", blob_id, chunk_id);
    TBlobState state = ReadBlobState(stream);
    result.SetAndSaveBlobState(blob_id, state);
    CRef<CSeq_entry> entry(new CSeq_entry);
    CRef<CTSE_SetObjectInfo> set_info(new CTSE_SetObjectInfo);
    {
        CReaderRequestResultRecursion r(result);
        std::streampos start = stream.tellg();
        CSeq_annot_SNP_Info_Reader::Read(
            stream, CObjectInfo(entry.GetPointer(), entry->GetThisTypeInfo()), *set_info);
        std::streampos end = stream.tellg();
        // tellg gives -1 on a stream that cannot report its position. The statistics then get a
        // size of 0 instead of a meaningless difference.
        double size = start >= 0 && end >= 0 ? double(end - start) : 0.0;
        LogStat(r, blob_id, CVBRequestStatistics::eStat_LoadSnpData,
                "CProcessor_St_SE_SNPT: read SNP table", size);
    }
    // Entry and tables are written again from memory, so this too must come before the gi shift
    // below.
    CWriter* writer = m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
    if (writer) {
        SaveSNPBlob(result, blob_id, chunk_id, writer, *entry, state, *set_info);
    }
    OffsetAllGisToOM(*entry, set_info.GetPointer());
    setter.SetSeq_entry(*entry, set_info.GetPointer());
    setter.SetLoaded();
}

// Writes the layout that ProcessStream expects: the state INTEGER, then the entry with its tables.
// A change to the order here needs the same change there.
void CProcessor_St_SE_SNPT::SaveSNPBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                        TChunkId chunk_id, CWriter* writer,
                                        const CSeq_entry& entry, TBlobState blob_state,
                                        const CTSE_SetObjectInfo& set_info) const
{
    SaveBlobStream(result, blob_id, chunk_id, writer, *this, [&](std::ostream& out) {
        WriteBlobState(out, blob_state);
        CSeq_annot_SNP_Info_Reader::Write(
            out, CConstObjectInfo(&entry, entry.GetThisTypeInfo()), set_info);
    });
}

} // namespace objects
} // namespace vorn
