// The ID2 reader base's loads of what is known about sequence ids, one id
// at a time or many in packets.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>

#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include "id2reader_limits.hpp"

namespace vorn {
namespace objects {

namespace {

typedef CID2_Request_Get_Seq_id TGetSeqId;

// What each load asks the server for, as seq-id-type bits.
const int kAskIds = TGetSeqId::eSeq_id_type_all;
const int kAskLabel = TGetSeqId::eSeq_id_type_label;
const int kAskTaxId = TGetSeqId::eSeq_id_type_taxid;
const int kAskHash = TGetSeqId::eSeq_id_type_hash;
// Length and molecule type are asked for together with all ids, so one reply can serve several
// loads.
const int kAskLength = TGetSeqId::eSeq_id_type_seq_length | TGetSeqId::eSeq_id_type_all;
const int kAskType = TGetSeqId::eSeq_id_type_seq_mol | TGetSeqId::eSeq_id_type_all;

CRef<CID2_Request> s_SeqIdRequest(const CSeq_id_Handle& seq_id, int type)
{
    CRef<CID2_Request> request(new CID2_Request);
    CID2_Request_Get_Seq_id& get = request->SetRequest().SetGet_seq_id();
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(*seq_id.GetSeqId());
    get.SetSeq_id().SetSeq_id(*id);
    get.SetSeq_id_type(TGetSeqId::TSeq_id_type(type));
    return request;
}

// No test for 0 is needed, unlike with the blob packets: the bulk loads here turn away limits
// below 2 before they queue anything.
bool s_IsFull(const CID2_Request_Packet& packet, int limit)
{
    return int(packet.Get().size()) >= limit;
}

} // namespace


// Wraps the request in a packet of one. The packet holds a counted reference to it, so the object
// must be one made with new and owned through CRef, as the request builders return.
void CId2ReaderBase::x_ProcessRequest(CReaderRequestResult& result, CID2_Request& request,
                                      const SAnnotSelector* sel)
{
    CID2_Request_Packet packet;
    packet.Set().push_back(CRef<CID2_Request>(&request));
    x_ProcessPacket(result, packet, sel);
}

bool CId2ReaderBase::LoadSeq_idSeq_ids(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id)
{
    CLoadLockSeqIds lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_SeqIdRequest(seq_id, kAskIds), nullptr);
    return true;
}

// Asks for all ids and, if the reply did not settle the gi, hands over to the base class. No flag
// is set, so the next id is tried the same way; LoadSeq_idAccVer follows the same path.
bool CId2ReaderBase::LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    CLoadLockGi lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_SeqIdRequest(seq_id, kAskIds), nullptr);
    if (!lock.IsLoaded()) {
        return CReader::LoadSeq_idGi(result, seq_id);
    }
    return true;
}

bool CId2ReaderBase::LoadSeq_idAccVer(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id)
{
    CLoadLockAcc lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_SeqIdRequest(seq_id, kAskIds), nullptr);
    if (!lock.IsLoaded()) {
        return CReader::LoadSeq_idAccVer(result, seq_id);
    }
    return true;
}

bool CId2ReaderBase::LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (m_UnsupportedRequests & fUnsupported_label) {
        return CReader::LoadSeq_idLabel(result, seq_id);
    }
    CLoadLockLabel lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_SeqIdRequest(seq_id, kAskLabel), nullptr);
    // One unanswered label turns the flag on for the reader as a whole: this call finishes through
    // the base class, and later ones go there before taking a lock.
    if (!lock.IsLoaded()) {
        m_UnsupportedRequests |= fUnsupported_label;
        return CReader::LoadSeq_idLabel(result, seq_id);
    }
    return true;
}

namespace {

// Single loads the server may not answer: once it did not, the flag sends
// every later call to the base class.
template<class TLock, class TBase>
bool s_LoadOrMarkUnsupported(CId2ReaderBase& reader, std::atomic<int>& unsupported, int flag,
                             CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                             int type, TBase base)
{
    // The callers' base lambdas name the CReader method with its class; a plain call would find
    // the method of this class again and recurse.
    if (unsupported & flag) {
        return base();
    }
    TLock lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    reader.x_ProcessRequest(result, *s_SeqIdRequest(seq_id, type), nullptr);
    // The atomic OR keeps bits that other threads set at the same moment. This call still returns
    // true with the lock unloaded; only later calls take the base path.
    if (!lock.IsLoaded()) {
        unsupported |= flag;
    }
    return true;
}

} // namespace

bool CId2ReaderBase::LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    return s_LoadOrMarkUnsupported<CLoadLockTaxId>(
        *this, m_UnsupportedRequests, fUnsupported_taxid, result, seq_id, kAskTaxId,
        [&] { return CReader::LoadSeq_idTaxId(result, seq_id); });
}

bool CId2ReaderBase::LoadSequenceHash(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id)
{
    return s_LoadOrMarkUnsupported<CLoadLockHash>(
        *this, m_UnsupportedRequests, fUnsupported_hash, result, seq_id, kAskHash,
        [&] { return CReader::LoadSequenceHash(result, seq_id); });
}

bool CId2ReaderBase::LoadSequenceLength(CReaderRequestResult& result,
                                        const CSeq_id_Handle& seq_id)
{
    return s_LoadOrMarkUnsupported<CLoadLockLength>(
        *this, m_UnsupportedRequests, fUnsupported_length, result, seq_id, kAskLength,
        [&] { return CReader::LoadSequenceLength(result, seq_id); });
}

bool CId2ReaderBase::LoadSequenceType(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id)
{
    return s_LoadOrMarkUnsupported<CLoadLockType>(
        *this, m_UnsupportedRequests, fUnsupported_type, result, seq_id, kAskType,
        [&] { return CReader::LoadSequenceType(result, seq_id); });
}

namespace {

// The scheme every bulk load shares.  For each entry not yet loaded: what
// is cached is delivered (`cached` returns true when it must be asked for
// all the same), the rest is asked for in packets of `limit` requests, and
// after each packet the entries of its range are looked at again
// (`collect`).  False when the flag turned up set: the caller goes to the
// base class for the whole vectors then.
template<class TLock, class TType, class TCached, class TCollect>
bool s_LoadBulk(CId2ReaderBase& reader, const std::atomic<int>& unsupported, int flag,
                int limit, CReaderRequestResult& result, const CReader::TIds& ids,
                CReader::TLoaded& loaded, TType type, TCached cached, TCollect collect)
{
    // Trace with a limit of 2 and five entries, of which entry 1 is already loaded: 0 and 2 fill a
    // packet and collect looks at 0 to 2, then 3 and 4 fill another and collect looks at 3 to 4. A
    // sixth entry would go out after the loop, with the last argument true.
    CID2_Request_Packet packet;
    size_t start = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i] || CReadDispatcher::CannotProcess(ids[i])) {
            continue;
        }
        // Tested for each entry because collect may have set the flag after the previous packet.
        // Requests still queued are given up, but entries already delivered keep their loaded
        // mark, so the base class can tell them from the rest.
        if (flag && (unsupported & flag)) {
            return false;
        }
        TLock lock(result, ids[i]);
        if (lock.IsLoaded() && !cached(i, lock)) {
            continue;
        }
        // Only the first index of the packet is kept. Entries skipped after it fall into the
        // collected range too, so collect has to cope with ones that were not asked for.
        if (packet.Get().empty()) {
            start = i;
        }
        packet.Set().push_back(s_SeqIdRequest(ids[i], type()));
        if (s_IsFull(packet, limit)) {
            reader.x_ProcessPacket(result, packet, nullptr);
            collect(start, i + 1, false);
            packet.Set().clear();
        }
    }
    if (!packet.Get().empty()) {
        reader.x_ProcessPacket(result, packet, nullptr);
        // The true marks an unfilled remainder only: 200 requests with a limit of 100 end in the
        // loop and never get here.
        collect(start, ids.size(), true);
    }
    return true;
}

// The entries of a range that a packet may have answered.
template<class TLock, class TLoaded, class TMissing>
void s_Collect(CReaderRequestResult& result, const CReader::TIds& ids,
               const CReader::TLoaded& loaded, size_t from, size_t to, TLoaded on_loaded,
               TMissing on_missing)
{
    // Applies the same skip test as the sending loop, then takes each lock again: a loaded one is
    // delivered, an unloaded one goes to on_missing together with its lock, so that the handler
    // can still fill it.
    for (size_t j = from; j < to; ++j) {
        if (loaded[j] || CReadDispatcher::CannotProcess(ids[j])) {
            continue;
        }
        TLock lock(result, ids[j]);
        if (lock.IsLoaded()) {
            on_loaded(j, lock.GetData());
        } else {
            on_missing(j, lock);
        }
    }
}

} // namespace

namespace {

// The bulk loads whose kind the server may leave unanswered: an entry still
// unloaded after its packet sets `flag` (none for 0), and a set flag sends
// the whole call to the base class.
template<class TLock, class TStore, class TBase>
bool s_LoadBulkOf(CId2ReaderBase& reader, std::atomic<int>& unsupported, int flag, int type,
                  CReaderRequestResult& result, const CReader::TIds& ids,
                  CReader::TLoaded& loaded, TStore store, TBase base)
{
    int limit = GetIdsRequestLimit();
    // With flag 0 the second test is never true and the OR further down changes nothing, so such a
    // load reaches the base class only through a limit below 2.
    if (limit < 2 || (unsupported & flag)) {
        return base();
    }
    bool done = s_LoadBulk<TLock>(
        reader, unsupported, flag, limit, result, ids, loaded, [type] { return type; },
        [&](size_t i, TLock& lock) {
            store(i, lock.GetData());
            return false;
        },
        [&](size_t from, size_t to, bool) {
            s_Collect<TLock>(result, ids, loaded, from, to, store,
                             [&](size_t, TLock&) { unsupported |= flag; });
        });
    // If s_LoadBulk gave up, the base class gets the same vectors, with the entries delivered so
    // far already marked.
    return done || base();
}

} // namespace

bool CId2ReaderBase::LoadAccVers(CReaderRequestResult& result, const TIds& ids,
                                 TLoaded& loaded, TIds& ret)
{
    return s_LoadBulkOf<CLoadLockAcc>(
        *this, m_UnsupportedRequests, 0, kAskIds, result, ids, loaded,
        [&](size_t i, const CDataLoader::SAccVerFound& v) {
            // A loaded record can say that nothing was found; then loaded[i] stays false and
            // ret[i] is untouched.
            if (v.found) {
                ret[i] = v.accession;
                loaded[i] = true;
            }
        },
        [&] { return CReader::LoadAccVers(result, ids, loaded, ret); });
}

bool CId2ReaderBase::LoadGis(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                             CDataLoader::TGis& ret)
{
    return s_LoadBulkOf<CLoadLockGi>(
        *this, m_UnsupportedRequests, 0, kAskIds, result, ids, loaded,
        [&](size_t i, const CDataLoader::SGiFound& v) {
            if (v.found) {
                ret[i] = v.gi;
                loaded[i] = true;
            }
        },
        [&] { return CReader::LoadGis(result, ids, loaded, ret); });
}

// Unanswered labels are made from the sequence ids where these are known, so the bulk run gets
// flag 0, never stops early and its result is not needed. With 250 uncached ids and a limit of
// 100, a first packet that brings no labels sets the flag, and entries 100 to 249 are then asked
// for as ids.
bool CId2ReaderBase::LoadLabels(CReaderRequestResult& result, const TIds& ids,
                                TLoaded& loaded, CDataLoader::TLabels& ret)
{
    int limit = GetIdsRequestLimit();
    if (limit < 2) {
        return CReader::LoadLabels(result, ids, loaded, ret);
    }
    auto store = [&](size_t i, const std::string& label) {
        ret[i] = label;
        loaded[i] = true;
    };
    s_LoadBulk<CLoadLockLabel>(
        *this, m_UnsupportedRequests, 0, limit, result, ids, loaded,
        [&] { return (m_UnsupportedRequests & fUnsupported_label) ? kAskIds : kAskLabel; },
        [&](size_t i, CLoadLockLabel& lock) {
            store(i, lock.GetData());
            return false;
        },
        [&](size_t from, size_t to, bool) {
            s_Collect<CLoadLockLabel>(
                result, ids, loaded, from, to, store, [&](size_t j, CLoadLockLabel& lock) {
                    // The bulk run was given flag 0 and ignores this bit, but the type function
                    // above reads it for the requests that follow.
                    m_UnsupportedRequests |= fUnsupported_label;
                    CLoadLockSeqIds seq_ids(result, ids[j]);
                    // If the packet asked for labels only, the ids may be unknown; the entry then
                    // stays unloaded.
                    if (!seq_ids.IsLoaded()) {
                        return;
                    }
                    std::string label = seq_ids.GetData().FindLabel();
                    // The label gets the expiration time of the ids it was made from, and storing
                    // it in the lock lets later loads find it.
                    lock.SetLoadedFor(label, seq_ids.GetExpirationTime());
                    store(j, label);
                });
        });
    return true;
}

bool CId2ReaderBase::LoadTaxIds(CReaderRequestResult& result, const TIds& ids,
                                TLoaded& loaded, CDataLoader::TTaxIds& ret)
{
    return s_LoadBulkOf<CLoadLockTaxId>(
        *this, m_UnsupportedRequests, fUnsupported_taxid, kAskTaxId, result, ids, loaded,
        [&](size_t i, int taxid) {
            // There is no found mark to test: whatever value a loaded lock holds counts as the
            // answer. Lengths are treated the same way.
            ret[i] = taxid;
            loaded[i] = true;
        },
        [&] { return CReader::LoadTaxIds(result, ids, loaded, ret); });
}

// Sets ret, loaded and known together, and only for a hash that is known. It cannot go through
// s_LoadBulkOf, because a cached record may still need a request and the last packet is judged by
// other rules.
bool CId2ReaderBase::LoadHashes(CReaderRequestResult& result, const TIds& ids,
                                TLoaded& loaded, CDataLoader::TSequenceHashes& ret,
                                TLoaded& known)
{
    int limit = GetIdsRequestLimit();
    if (limit < 2 || (m_UnsupportedRequests & fUnsupported_hash)) {
        return CReader::LoadHashes(result, ids, loaded, ret, known);
    }
    auto store = [&](size_t i, const CDataLoader::SHashFound& hash) {
        if (hash.hash_known) {
            ret[i] = hash.hash;
            loaded[i] = true;
            known[i] = true;
        }
    };
    bool done = s_LoadBulk<CLoadLockHash>(
        *this, m_UnsupportedRequests, fUnsupported_hash, limit, result, ids, loaded,
        [] { return kAskHash; },
        [&](size_t i, CLoadLockHash& lock) {
            CDataLoader::SHashFound hash = lock.GetData();
            store(i, hash);
            // A sequence found without its hash is asked again.
            return !hash.hash_known && hash.found;
        },
        [&](size_t from, size_t to, bool last) {
            // For a full packet, a lock left unloaded is enough to mark hashes as unsupported.
            // s_LoadBulk then stops at the next entry it would handle, and the rest goes to the
            // base class.
            if (!last) {
                s_Collect<CLoadLockHash>(
                    result, ids, loaded, from, to, store,
                    [&](size_t, CLoadLockHash&) { m_UnsupportedRequests |= fUnsupported_hash; });
                return;
            }
            // After the last packet the record is read whether loaded or not.
            for (size_t j = from; j < to; ++j) {
                if (loaded[j] || CReadDispatcher::CannotProcess(ids[j])) {
                    continue;
                }
                CDataLoader::SHashFound hash = CLoadLockHash(result, ids[j]).GetData();
                // Here the flag is set only for a sequence that was found but came without its
                // hash; a sequence not found says nothing about what the server supports.
                if (hash.hash_known) {
                    store(j, hash);
                } else if (hash.found) {
                    m_UnsupportedRequests |= fUnsupported_hash;
                }
            }
        });
    return done || CReader::LoadHashes(result, ids, loaded, ret, known);
}

bool CId2ReaderBase::LoadLengths(CReaderRequestResult& result, const TIds& ids,
                                 TLoaded& loaded, CDataLoader::TSequenceLengths& ret)
{
    return s_LoadBulkOf<CLoadLockLength>(
        *this, m_UnsupportedRequests, fUnsupported_length, kAskLength, result, ids, loaded,
        [&](size_t i, TSeqPos length) {
            ret[i] = length;
            loaded[i] = true;
        },
        [&] { return CReader::LoadLengths(result, ids, loaded, ret); });
}

bool CId2ReaderBase::LoadTypes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                               CDataLoader::TSequenceTypes& ret)
{
    return s_LoadBulkOf<CLoadLockType>(
        *this, m_UnsupportedRequests, fUnsupported_type, kAskType, result, ids, loaded,
        [&](size_t i, const CDataLoader::STypeFound& type) {
            if (type.found) {
                ret[i] = type.mol_type;
                loaded[i] = true;
            }
        },
        [&] { return CReader::LoadTypes(result, ids, loaded, ret); });
}

// Works apart from s_LoadBulk because states are asked for with blob-id requests, not seq-id ones.
// SetBlobState serves twice: before sending, its true means that the entry needs no request, and
// after the packet it picks up what the reply brought.
bool CId2ReaderBase::LoadStates(CReaderRequestResult& result, const TIds& ids,
                                TLoaded& loaded, CDataLoader::TSequenceStates& ret)
{
    int limit = GetIdsRequestLimit();
    if (limit < 2) {
        return CReader::LoadStates(result, ids, loaded, ret);
    }
    CID2_Request_Packet packet;
    size_t start = 0;
    // The argument is one past the last entry covered. start is captured by reference, so each
    // call begins at the first index of the packet being sent, and the range may hold entries that
    // were settled before.
    auto flush = [&](size_t to) {
        x_ProcessPacket(result, packet, nullptr);
        for (size_t j = start; j < to; ++j) {
            CReadDispatcher::SetBlobState(j, result, ids, loaded, ret);
        }
        packet.Set().clear();
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        if (CReadDispatcher::SetBlobState(i, result, ids, loaded, ret)) {
            continue;
        }
        CRef<CID2_Request> request(new CID2_Request);
        x_SetResolve(request->SetRequest().SetGet_blob_id(), *ids[i].GetSeqId());
        if (packet.Get().empty()) {
            start = i;
        }
        packet.Set().push_back(request);
        if (s_IsFull(packet, limit)) {
            flush(i + 1);
        }
    }
    if (!packet.Get().empty()) {
        flush(ids.size());
    }
    return true;
}

} // namespace objects
} // namespace vorn
