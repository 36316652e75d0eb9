// What the ID2 reader base learns from each reply, and how one request's
// lists are published once its final reply is in.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>

#include <corelib/vorndiag.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/id2/ID2S_Reply_Get_Chunk.hpp>
#include <objects/id2/ID2S_Reply_Get_Split_Info.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Blob_State_.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Reply_Get_Blob.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Seq_ids.hpp>
#include <objects/id2/ID2_Reply_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <serial/objostr.hpp>

#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

typedef CID2_Request_Get_Seq_id TGetSeqId;

const int kSeqIdTypeAll = TGetSeqId::eSeq_id_type_all;

// Tests the whole mask, not equality, because a request may combine the full id list with property
// bits. A type that shares only some bits with kSeqIdTypeAll does not count as a request for the
// list.
bool s_IsAll(int type)
{
    return (type & kSeqIdTypeAll) == kSeqIdTypeAll;
}

// The server reports properties as general ids of these pseudo databases.
const CObject_id* s_FindStrTag(const CID2_Reply_Get_Seq_id::TSeq_id& ids, const char* db)
{
    for (const CRef<CSeq_id>& id : ids) {
        if (id->IsGeneral() && id->GetGeneral().GetDb() == db &&
            id->GetGeneral().GetTag().IsStr()) {
            return &id->GetGeneral().GetTag();
        }
    }
    return nullptr;
}

// The integer counterpart of s_FindStrTag. A matching db with a string tag is passed over, so
// callers may call GetId() on a non-null result without checking the tag's kind.
const CObject_id* s_FindIntTag(const CID2_Reply_Get_Seq_id::TSeq_id& ids, const char* db)
{
    for (const CRef<CSeq_id>& id : ids) {
        if (id->IsGeneral() && id->GetGeneral().GetDb() == db &&
            id->GetGeneral().GetTag().IsId()) {
            return &id->GetGeneral().GetTag();
        }
    }
    return nullptr;
}

// Picks out the two pseudo ids that x_ProcessGetSeqIdSeqId keeps out of a synonym list. The db
// name must match exactly, and the tag is not looked at.
bool s_IsSizeOrMol(const CSeq_id& id)
{
    if (!id.IsGeneral()) {
        return false;
    }
    const std::string& db = id.GetGeneral().GetDb();
    return db == "Seq-inst.length" || db == "Seq-inst.mol";
}

// The dispatcher hands out processors by their base type, while ProcessData is called here on
// CProcessor_ID2. The pointer form of dynamic_cast gives null on a mismatch, which becomes a
// loader exception instead of std::bad_cast.
const CProcessor_ID2& s_ProcessorID2(const CReadDispatcher& dispatcher)
{
    const CProcessor_ID2* processor = dynamic_cast<const CProcessor_ID2*>(
        &dispatcher.GetProcessor(CProcessor::eType_ID2));
    if (!processor) {
        VORN_THROW(CLoaderException, eLoaderFailed,
                   "CId2ReaderBase: the ID2 processor is of another kind");
    }
    return *processor;
}

std::string s_AsnText(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// The chunk a blob reply may still install: the whole blob, or the delayed
// main chunk of a blob already there; false when nothing is left to load.
bool s_SelectChunkToLoad(CLoadLockBlob& blob, int& chunk_id)
{
    // The value -1 stands for the whole blob and is what callers pass on when the blob is not
    // loaded yet. It is replaced only when a loaded blob still waits for its delayed main chunk,
    // which must be selected before IsLoadedChunk() is asked about it.
    chunk_id = -1;
    if (!blob.IsLoaded()) {
        return true;
    }
    if (blob.NeedsDelayedMainChunk()) {
        chunk_id = CTSE_Chunk_Info::kDelayedMainChunkId;
        blob.SelectChunk(chunk_id);
    }
    return !blob.IsLoadedChunk();
}

} // namespace


// Dispatches one reply to the handler for its kind. Handlers either save a result at once or
// collect it in loaded, where later replies can use it and x_UpdateLoadedSet publishes the id
// lists.
void CId2ReaderBase::x_ProcessReply(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                    const CID2_Reply& reply)
{
    // Only a failed command or connection stops the reply here. Other errors, such as
    // fError_no_data, must get through, because the handlers turn them into blob states and
    // negative answers.
    if (x_GetError(result, reply) & (fError_failed_command | fError_failed_connection)) {
        return;
    }
    const CID2_Reply::TReply& choice = reply.GetReply();
    switch (choice.Which()) {
    case CID2_Reply::TReply::e_Get_seq_id:
        x_ProcessGetSeqId(result, loaded, reply, choice.GetGet_seq_id());
        break;
    case CID2_Reply::TReply::e_Get_blob_id:
        x_ProcessGetBlobId(result, loaded, reply, choice.GetGet_blob_id());
        break;
    case CID2_Reply::TReply::e_Get_blob_seq_ids:
        x_ProcessGetBlobSeqIds(result, loaded, reply, choice.GetGet_blob_seq_ids());
        break;
    case CID2_Reply::TReply::e_Get_blob:
        x_ProcessGetBlob(result, loaded, reply, choice.GetGet_blob());
        break;
    case CID2_Reply::TReply::e_Get_split_info:
        x_ProcessGetSplitInfo(result, loaded, reply, choice.GetGet_split_info());
        break;
    case CID2_Reply::TReply::e_Get_chunk:
        x_ProcessGetChunk(result, loaded, reply, choice.GetGet_chunk());
        break;
    default:
        break;
    }
}

// Translates the blob state sent in a reply, where each eID2_Blob_State value is a bit position,
// into fBlobState flags. The result is also merged into loaded.m_BlobStates, so that a later reply
// about the same blob without a state of its own finds it through x_GetBlobState.
int CId2ReaderBase::x_GetBlobStateFromID2(const CBlob_id& blob_id, SId2LoadedSet& loaded,
                                          int id2_state)
{
    int state = 0;
    if (id2_state & (1 << eID2_Blob_State_suppressed_temp)) {
        state |= fBlobState_suppressed_temp;
    }
    if (id2_state & (1 << eID2_Blob_State_suppressed)) {
        state |= fBlobState_suppressed;
    }
    if (id2_state & (1 << eID2_Blob_State_dead)) {
        state |= fBlobState_dead;
    }
    // Protected and withdrawn also imply no data, and the callers test that flag to stop loading.
    // With the dead and withdrawn bits set, the result is dead, withdrawn and no_data; with dead
    // alone the blob can still be loaded.
    if (id2_state & (1 << eID2_Blob_State_protected)) {
        state |= fBlobState_protected | fBlobState_no_data;
    }
    if (id2_state & (1 << eID2_Blob_State_withdrawn)) {
        state |= fBlobState_withdrawn | fBlobState_no_data;
    }
    // A zero state makes no entry. An entry would count as known in x_GetBlobState and keep it
    // from reading the errors of the reply.
    if (state) {
        loaded.m_BlobStates[blob_id] |= state;
    }
    return state;
}

// Fallback for replies that carry no blob state: a state already noted for this request wins,
// otherwise one is derived from the errors of the reply. The derived state is returned but not
// stored; callers that need it later add it to loaded themselves.
int CId2ReaderBase::x_GetBlobState(const CBlob_id& blob_id, SId2LoadedSet& loaded,
                                   const CID2_Reply& reply, int* errors_ptr)
{
    auto known = loaded.m_BlobStates.find(blob_id);
    // This return leaves *errors_ptr untouched, so a caller that passes a pointer must initialize
    // the variable, as x_ProcessGetBlobId does with 0.
    if (known != loaded.m_BlobStates.end()) {
        return known->second;
    }
    int errors = x_GetMessageError(reply);
    if (errors_ptr) {
        *errors_ptr = errors;
    }
    int state = 0;
    // Restricted and withdrawn count only together with no_data. For example, no_data plus
    // restricted gives no_data and protected, while restricted alone adds nothing to the state.
    if (errors & fError_no_data) {
        state |= fBlobState_no_data;
        if (errors & fError_restricted) {
            state |= fBlobState_protected;
        }
        if (errors & fError_withdrawn) {
            state |= fBlobState_withdrawn;
        }
    }
    if (errors & fError_dead) {
        state |= fBlobState_dead;
    }
    // Of the two suppression errors the permanent one takes precedence, so at most one of the
    // flags is set here. x_GetBlobStateFromID2 can set both.
    if (errors & fError_suppressed) {
        state |= fBlobState_suppressed;
    } else if (errors & fError_suppressed_temp) {
        state |= fBlobState_suppressed_temp;
    }
    return state;
}

void CId2ReaderBase::x_ProcessGetSeqId(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                       const CID2_Reply& main_reply,
                                       const CID2_Reply_Get_Seq_id& reply)
{
    // The reply carries a copy of its request, and the id in it is the key under which the answers
    // are saved. A request made by anything other than a Seq-id is ignored.
    const CID2_Seq_id& req_id = reply.GetRequest().GetSeq_id();
    if (!req_id.IsSeq_id()) {
        return;
    }
    x_ProcessGetSeqIdSeqId(result, loaded, main_reply, CSeq_id_Handle::GetHandle(req_id.GetSeq_id()),
                           reply);
}

// Saves an answer for the properties asked for in the request type. The full id list is handled
// first, because it decides not_found, which the gi, accession, length and molecule type branches
// then use.
void CId2ReaderBase::x_ProcessGetSeqIdSeqId(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                            const CID2_Reply& main_reply,
                                            const CSeq_id_Handle& seq_id,
                                            const CID2_Reply_Get_Seq_id& reply)
{
    const int type = reply.GetRequest().GetSeq_id_type();
    const CID2_Reply_Get_Seq_id::TSeq_id& ids = reply.GetSeq_id();
    const int errors = x_GetMessageError(main_reply);

    // No data for a general request means that the sequence itself is unknown, so a negative
    // answer is saved for each property asked along with it. Otherwise those properties would stay
    // unanswered. A no_data error for a narrower type goes on to the branches below.
    if ((errors & fError_no_data) && (type == TGetSeqId::eSeq_id_type_any || s_IsAll(type))) {
        int state = fBlobState_no_data;
        if (errors & fError_restricted) {
            state |= fBlobState_protected;
        }
        if (errors & fError_withdrawn) {
            state |= fBlobState_withdrawn;
        }
        SetAndSaveNoSeq_idSeq_ids(result, seq_id, state);
        if (type & TGetSeqId::eSeq_id_type_gi) {
            SetAndSaveSeq_idGi(result, seq_id, CDataLoader::SGiFound());
        }
        if (type & TGetSeqId::eSeq_id_type_text) {
            SetAndSaveSeq_idAccVer(result, seq_id, CDataLoader::SAccVerFound());
        }
        if (type & TGetSeqId::eSeq_id_type_label) {
            SetAndSaveSeq_idLabel(result, seq_id, std::string());
        }
        if (type & TGetSeqId::eSeq_id_type_taxid) {
            SetAndSaveSeq_idTaxId(result, seq_id, -1);
        }
        if (type & TGetSeqId::eSeq_id_type_hash) {
            SetAndSaveSequenceHash(result, seq_id, CDataLoader::SHashFound());
        }
        if (type & TGetSeqId::eSeq_id_type_seq_length) {
            SetAndSaveSequenceLength(result, seq_id, TSeqPos(-1));
        }
        if (type & TGetSeqId::eSeq_id_type_seq_mol) {
            SetAndSaveSequenceType(result, seq_id, CDataLoader::STypeFound());
        }
        return;
    }

    // Becomes true only when the full list was asked for, this is the end of the reply and no
    // synonym was left in it. For narrower requests it stays false, even if ids is empty.
    bool not_found = false;
    if (s_IsAll(type)) {
        std::vector<CSeq_id_Handle> list;
        for (const CRef<CSeq_id>& id : ids) {
            // Properties asked with the synonyms are no synonyms.
            if (type != kSeqIdTypeAll && s_IsSizeOrMol(*id)) {
                continue;
            }
            list.push_back(CSeq_id_Handle::GetHandle(*id));
        }
        // Only a reply marked as the end is saved directly. Otherwise the list waits in
        // loaded.m_Seq_ids until x_UpdateLoadedSet publishes it, and not_found stays false,
        // because an empty list proves nothing yet.
        if (reply.IsSetEnd_of_reply()) {
            not_found = list.empty();
            SetAndSaveSeq_idSeq_ids(result, seq_id, CFixedSeq_ids(eTakeOwnership, list, 0));
        } else {
            SId2LoadedSet::TSeq_idsInfo& entry = loaded.m_Seq_ids[seq_id];
            entry.first = 0;
            entry.second.swap(list);
        }
    }

    if (type & TGetSeqId::eSeq_id_type_gi) {
        CDataLoader::SGiFound gi;
        // Here found speaks of the sequence, not of the gi. If the reply holds only an accession,
        // found is true and gi.gi keeps its default value. The accession branch below follows the
        // same rule.
        gi.found = !not_found;
        for (const CRef<CSeq_id>& id : ids) {
            if (id->IsGi()) {
                gi.gi = id->GetGi();
                break;
            }
        }
        SetAndSaveSeq_idGi(result, seq_id, gi);
    }
    if (type & TGetSeqId::eSeq_id_type_text) {
        CDataLoader::SAccVerFound acc;
        acc.found = !not_found;
        for (const CRef<CSeq_id>& id : ids) {
            // GetTextseq_Id() returns null for id kinds without an accession record, so the first
            // id that has one is taken.
            if (id->GetTextseq_Id()) {
                acc.accession = CSeq_id_Handle::GetHandle(*id);
                break;
            }
        }
        SetAndSaveSeq_idAccVer(result, seq_id, acc);
    }
    if (type & TGetSeqId::eSeq_id_type_label) {
        if (const CObject_id* tag = s_FindStrTag(ids, "LABEL")) {
            SetAndSaveSeq_idLabel(result, seq_id, tag->GetStr());
        }
    }
    if (type & TGetSeqId::eSeq_id_type_taxid) {
        const CObject_id* tag = s_FindIntTag(ids, "TAXID");
        // A missing tag is saved as -1, the same value as in the no-data answer above, so the
        // question counts as answered either way.
        SetAndSaveSeq_idTaxId(result, seq_id, tag ? tag->GetId() : -1);
    }
    if (type & TGetSeqId::eSeq_id_type_hash) {
        CDataLoader::SHashFound hash;
        if (const CObject_id* tag = s_FindIntTag(ids, "HASH")) {
            hash.found = true;
            hash.hash_known = true;
            hash.hash = tag->GetId();
        }
        SetAndSaveSequenceHash(result, seq_id, hash);
    }
    if (type & TGetSeqId::eSeq_id_type_seq_length) {
        if (const CObject_id* tag = s_FindIntTag(ids, "Seq-inst.length")) {
            // A length of -1 is the server's mark for unknown, and it is saved only if the
            // sequence was not found. Say the full list and the length are asked for, and the
            // final reply holds nothing but a length tag of -1: the tag is skipped as a synonym,
            // the list is empty, not_found is true and TSeqPos(-1) is saved. With a real synonym
            // beside it, nothing is saved.
            if (tag->GetId() != -1 || not_found) {
                SetAndSaveSequenceLength(result, seq_id, TSeqPos(tag->GetId()));
            }
        } else if (not_found) {
            SetAndSaveSequenceLength(result, seq_id, TSeqPos(-1));
        }
    }
    if (type & TGetSeqId::eSeq_id_type_seq_mol) {
        if (const CObject_id* tag = s_FindIntTag(ids, "Seq-inst.mol")) {
            CDataLoader::STypeFound mol;
            mol.found = true;
            mol.mol_type = CSeq_inst::TMol(tag->GetId());
            SetAndSaveSequenceType(result, seq_id, mol);
        } else if (not_found) {
            SetAndSaveSequenceType(result, seq_id, CDataLoader::STypeFound());
        }
    }
}

// Handles one blob id of a Seq-id. Several such replies may add up to the list of one Seq-id, so
// the entry is only collected in loaded here, and x_UpdateLoadedSet saves the complete list.
void CId2ReaderBase::x_ProcessGetBlobId(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                        const CID2_Reply& main_reply,
                                        const CID2_Reply_Get_Blob_Id& reply)
{
    const CSeq_id& reply_id = reply.GetSeq_id();
    CSeq_id_Handle seq_id = CSeq_id_Handle::GetHandle(reply_id);
    const CID2_Blob_Id& src_id = reply.GetBlob_id();
    CBlob_id blob_id = GetBlobId(src_id);

    // The errors are filled in only when the state has to come from the messages. A reply with its
    // own blob state leaves them 0, so its warnings do not lead to fBlobState_other_error below.
    int errors = 0;
    int state = reply.IsSetBlob_state()
        ? x_GetBlobStateFromID2(blob_id, loaded, reply.GetBlob_state())
        : x_GetBlobState(blob_id, loaded, main_reply, &errors);
    if (state & fBlobState_no_data) {
        // The selector of the request is not known here.
        SetAndSaveNoSeq_idBlob_ids(result, seq_id, nullptr, state);
        return;
    }
    if (state == 0 && (errors & fError_warning)) {
        state = fBlobState_other_error;
    }

    SId2LoadedSet::TBlob_idsInfo& entry = loaded.m_Blob_ids[seq_id];
    // The state of the list is the union of the states of its blobs, while m_BlobStates keeps the
    // state of each blob apart.
    entry.first |= state;
    if (state) {
        loaded.m_BlobStates[blob_id] |= state;
    }

    int contents = fContents_external;
    // A blob is taken as external unless one of three tests makes it the main one. The last
    // compares a numeric general id with the blob key: an id with tag 12345 and a blob with sat
    // key 12345 match, while a string tag never does.
    if (blob_id.GetSubSat() == CID2_Blob_Id::eSub_sat_main || blob_id.GetSat() == 1000 ||
        (reply_id.IsGeneral() && reply_id.GetGeneral().GetTag().IsId() &&
         reply_id.GetGeneral().GetTag().GetId() == blob_id.GetSatKey())) {
        contents = fContents_main;
    }
    // Indexing by blob id means that a repeated reply updates the same entry instead of listing
    // the blob twice.
    SId2BlobInfo& info = entry.second[blob_id];
    if (contents == fContents_external && reply.IsSetAnnot_info()) {
        info.m_AnnotInfo = reply.GetAnnot_info();
        for (const CRef<CID2S_Seq_annot_Info>& annot : info.m_AnnotInfo) {
            // Only names that start with "NA" narrow the contents. "NA000012.1" passes, "SNP" does
            // not, and an annotation without a name is skipped before GetName() is called.
            if (!annot->IsSetName() || annot->GetName().compare(0, 2, "NA") != 0) {
                continue;
            }
            // Bits outside fContents_named are masked off before the exact kinds are added, so the
            // blob is no longer announced as plain external once a named annotation is seen.
            contents &= fContents_named;
            if (annot->IsSetFeat()) {
                contents |= fContents_named_feat;
            }
            if (annot->IsSetGraph()) {
                contents |= fContents_named_graph;
            }
            if (annot->IsSetAlign()) {
                contents |= fContents_named_align;
            }
        }
    }
    info.m_Contents = contents;

    if (src_id.IsSetVersion() && src_id.GetVersion() > 0) {
        SetAndSaveBlobVersion(result, blob_id, src_id.GetVersion());
    }
}

// Replies of this kind are accepted and dropped: nothing is saved and loaded is not changed.
void CId2ReaderBase::x_ProcessGetBlobSeqIds(CReaderRequestResult& /*result*/,
                                            SId2LoadedSet& /*loaded*/,
                                            const CID2_Reply& /*main_reply*/,
                                            const CID2_Reply_Get_Blob_Seq_ids& /*reply*/)
{
}

// Handles blob data in one of two ways. An unsplit blob is parsed into the result at once, while
// the data of a split blob is only kept as a skeleton, which x_ProcessGetSplitInfo passes on
// together with the split info.
void CId2ReaderBase::x_ProcessGetBlob(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                      const CID2_Reply& main_reply,
                                      const CID2_Reply_Get_Blob& reply)
{
    const CID2_Blob_Id& src_id = reply.GetBlob_id();
    CBlob_id blob_id = GetBlobId(src_id);
    const bool has_version = src_id.IsSetVersion() && src_id.GetVersion() > 0;
    if (has_version) {
        SetAndSaveBlobVersion(result, blob_id, src_id.GetVersion());
    }
    int state = reply.IsSetBlob_state()
        ? x_GetBlobStateFromID2(blob_id, loaded, reply.GetBlob_state())
        : x_GetBlobState(blob_id, loaded, main_reply, nullptr);
    if (state & fBlobState_no_data) {
        SetAndSaveNoBlob(result, blob_id, -1, state);
        return;
    }
    // Version 0 is saved only if no version is known yet, so a number learned from an earlier
    // reply is not overwritten.
    if (!has_version && !CLoadLockBlobVersion(result, blob_id).IsLoaded()) {
        SetAndSaveBlobVersion(result, blob_id, 0);
    }
    if (!reply.IsSetData()) {
        // No data member means that this reply is only about the state. The state is kept for
        // later replies on the same blob, which x_GetBlobState will find; the blob itself is not
        // marked as missing.
        if (state) {
            loaded.m_BlobStates[blob_id] |= state;
        }
        return;
    }
    const CID2_Reply_Data& data = reply.GetData();
    if (data.GetData().empty()) {
        // Returning without SetAndSaveNoBlob matters here: the blob stays open, so that
        // x_ProcessGetSplitInfo can still load it. Empty data in other cases is recorded as no
        // blob.
        if (reply.GetSplit_version() != 0 &&
            data.GetData_type() == CID2_Reply_Data::eData_type_seq_entry) {
            // A split blob may come with no skeleton: its split info has it.
            ERR_POST_XX(1411, 6, Warning << "CId2ReaderBase: ID2-Reply-Get-Blob: no data in reply: "
                                         << blob_id.ToString());
            return;
        }
        ERR_POST_XX(1411, 7, "CId2ReaderBase: ID2-Reply-Get-Blob: no data in reply: "
                                 << blob_id.ToString());
        SetAndSaveNoBlob(result, blob_id, -1, state);
        return;
    }
    if (reply.GetSplit_version() != 0) {
        // The counted reference keeps the data alive after this reply is released. The blob is not
        // locked or marked as loaded at this point.
        loaded.m_Skeletons[blob_id] = CConstRef<CID2_Reply_Data>(&data);
        return;
    }

    CLoadLockBlob blob(result, blob_id);
    int chunk_id = -1;
    if (!s_SelectChunkToLoad(blob, chunk_id)) {
        // Data for a blob that is already complete is not installed again. The flag is added to
        // m_UnsupportedRequests, which belongs to the reader and not to this request, so it
        // outlasts the reply.
        m_UnsupportedRequests |= fUnsupported_blob_info;
        ERR_POST_XX(1411, 4, Info << "CId2ReaderBase: ID2-Reply-Get-Blob: blob already loaded: "
                                  << blob_id.ToString());
        return;
    }
    if (state) {
        result.SetAndSaveBlobState(blob_id, state);
    }
    // SNP blobs have a processor of their own, and that call takes no state. The state has already
    // been saved on the result just above.
    if (src_id.GetSub_sat() == CID2_Blob_Id::eSub_sat_snp) {
        GetDispatcher()->GetProcessor(CProcessor::eType_SE_SNP)
            .ProcessBlobFromID2Data(result, blob_id, chunk_id, data);
    } else {
        s_ProcessorID2(*GetDispatcher()).ProcessData(result, blob_id, state, chunk_id, data);
    }
}

void CId2ReaderBase::x_ProcessGetSplitInfo(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                           const CID2_Reply& main_reply,
                                           const CID2S_Reply_Get_Split_Info& reply)
{
    const CID2_Blob_Id& src_id = reply.GetBlob_id();
    CBlob_id blob_id = GetBlobId(src_id);
    const bool has_version = src_id.IsSetVersion() && src_id.GetVersion() > 0;
    if (has_version) {
        SetAndSaveBlobVersion(result, blob_id, src_id.GetVersion());
    }
    if (!reply.IsSetData()) {
        ERR_POST_XX(1411, 11, "CId2ReaderBase: ID2S-Reply-Get-Split-Info: no data in reply: "
                                  << blob_id.ToString());
        return;
    }
    // This comes after the data check, so a reply without data does not cause version 0 to be
    // saved.
    if (!has_version && !CLoadLockBlobVersion(result, blob_id).IsLoaded()) {
        SetAndSaveBlobVersion(result, blob_id, 0);
    }
    CLoadLockBlob blob(result, blob_id);
    int chunk_id = -1;
    if (!s_SelectChunkToLoad(blob, chunk_id)) {
        m_UnsupportedRequests |= fUnsupported_blob_info;
        ERR_POST_XX(1411, 10,
                    Info << "CId2ReaderBase: ID2S-Reply-Get-Split-Info: blob already loaded: "
                         << blob_id.ToString());
        return;
    }
    int state = reply.IsSetBlob_state()
        ? x_GetBlobStateFromID2(blob_id, loaded, reply.GetBlob_state())
        : x_GetBlobState(blob_id, loaded, main_reply, nullptr);
    if (state & fBlobState_no_data) {
        // Passes the selected chunk, which may be the delayed main chunk, so the negative answer
        // applies to the part that was to be loaded.
        SetAndSaveNoBlob(result, blob_id, chunk_id, state);
        return;
    }
    // The skeleton is there only if the Get-Blob reply was processed earlier in the same request.
    // Without one, ProcessData gets a null pointer and has to work from the split info alone.
    CConstRef<CID2_Reply_Data> skeleton;
    auto skel = loaded.m_Skeletons.find(blob_id);
    if (skel != loaded.m_Skeletons.end()) {
        skeleton = skel->second;
    }
    if (state) {
        result.SetAndSaveBlobState(blob_id, state);
    }
    s_ProcessorID2(*GetDispatcher())
        .ProcessData(result, blob_id, state, chunk_id, reply.GetData(), reply.GetSplit_version(),
                     skeleton.GetPointerOrNull());
    // Erased only after ProcessData has used it. On the early returns above the skeleton stays in
    // loaded.
    loaded.m_Skeletons.erase(blob_id);
}

void CId2ReaderBase::x_ProcessGetChunk(CReaderRequestResult& result, SId2LoadedSet& /*loaded*/,
                                       const CID2_Reply& /*main_reply*/,
                                       const CID2S_Reply_Get_Chunk& reply)
{
    CBlob_id blob_id = GetBlobId(reply.GetBlob_id());
    if (!reply.IsSetData()) {
        ERR_POST_XX(1411, 14, "CId2ReaderBase: ID2S-Reply-Get-Chunk: no data in reply: "
                                  << blob_id.ToString());
        return;
    }
    // A chunk is installed into an existing blob, so the blob or its split info must have been
    // processed before. A chunk that comes too early is logged and dropped, not queued. The
    // temporary lock ends with this condition.
    if (!CLoadLockBlob(result, blob_id).IsLoaded()) {
        ERR_POST_XX(1411, 13, "CId2ReaderBase: ID2S-Reply-Get-Chunk: blob is not loaded yet: "
                                  << blob_id.ToString());
        return;
    }
    s_ProcessorID2(*GetDispatcher())
        .ProcessData(result, blob_id, 0, reply.GetChunk_id().Get(), reply.GetData());
}

// Publishes what the replies collected, and must run only after the last of them, since it saves
// the lists as complete. The Seq-id lists go first, then the blob lists, which are saved under the
// selector given by the caller.
void CId2ReaderBase::x_UpdateLoadedSet(CReaderRequestResult& result, SId2LoadedSet& loaded,
                                       const SAnnotSelector* sel)
{
    for (auto& entry : loaded.m_Seq_ids) {
        SetAndSaveSeq_idSeq_ids(result, entry.first,
                                CFixedSeq_ids(eTakeOwnership, entry.second.second,
                                              entry.second.first));
    }
    loaded.m_Seq_ids.clear();

    for (auto& entry : loaded.m_Blob_ids) {
        CLoadLockBlobIds lock(result, entry.first, sel);
        // A list that is already loaded for this Seq-id and selector is kept, and the collected
        // one is ignored.
        if (lock.IsLoaded()) {
            continue;
        }
        std::vector<CBlob_Info> infos;
        for (auto& blob : entry.second.second) {
            const SId2BlobInfo& src = blob.second;
            CBlob_Info info(CConstRef<CBlob_id>(new CBlob_id(blob.first)), src.m_Contents);
            if (!src.m_AnnotInfo.empty()) {
                CRef<CBlob_Annot_Info> annot(new CBlob_Annot_Info);
                for (const CRef<CID2S_Seq_annot_Info>& ref : src.m_AnnotInfo) {
                    CID2S_Seq_annot_Info& annot_info = *ref;
                    if (src.m_Contents & fContents_named) {
                        if (!annot_info.IsSetName()) {
                            continue;
                        }
                        const std::string name = annot_info.GetName();
                        annot->AddNamedAnnotName(name);
                        // Zoom tracks are made only if the blob has a single annotation, with a
                        // graph as well as features or alignments, and a name that holds no zoom
                        // level yet. For such an entry with a location, six records result: five
                        // with only the graph, one for each level, and the original without its
                        // graph.
                        if ((annot_info.IsSetAlign() || annot_info.IsSetFeat()) &&
                            annot_info.IsSetGraph() && src.m_AnnotInfo.size() == 1 &&
                            !ExtractZoomLevel(name, nullptr, nullptr)) {
                            if (GetDebugLevel() > 4) {
                                CDebugPrinter s(0, "CId2Reader");
                                s << "Adding zoom tracks for " << s_AsnText(annot_info);
                            }
                            for (int level : {10, 100, 1000, 10000, 100000}) {
                                CRef<CID2S_Seq_annot_Info> zoom(new CID2S_Seq_annot_Info);
                                // The copy is needed because features and alignments are removed
                                // from it, while the original must keep them for its own record
                                // below.
                                zoom->Assign(annot_info);
                                zoom->ResetFeat();
                                zoom->ResetAlign();
                                zoom->SetName(CombineWithZoomLevel(name, level));
                                annot->AddAnnotInfo(*zoom);
                            }
                            // The graph is served by the zoom tracks now.
                            annot_info.ResetGraph();
                        }
                    }
                    // A record needs a name, a location and at least one kind of annotation. A
                    // named one without a location still counts in a blob with named contents,
                    // because its name was added above.
                    if (annot_info.IsSetName() && annot_info.IsSetSeq_loc() &&
                        (annot_info.IsSetAlign() || annot_info.IsSetGraph() ||
                         annot_info.IsSetFeat())) {
                        annot->AddAnnotInfo(annot_info);
                    }
                }
                // The annotation info is attached only if it holds something, so a blob whose
                // entries were all skipped is listed like one that came without any.
                if (!annot->GetAnnotInfo().empty() || !annot->GetNamedAnnotNames().empty()) {
                    info.SetAnnotInfo(annot);
                }
            }
            infos.push_back(info);
        }
        SetAndSaveSeq_idBlob_ids(result, entry.first, sel, lock,
                                 CFixedBlob_ids(eTakeOwnership, infos, entry.second.first));
    }
}

} // namespace objects
} // namespace vorn
