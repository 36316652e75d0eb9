/*
 * Answers requests about sequence ids by deriving them from other items: synonym ids give the gi,
 * accession and label, while the bioseq in a loaded blob gives the tax id, length and molecule
 * type. Prerequisites that are missing are requested through m_Dispatcher, and the code then looks
 * again at the shared CReaderRequestResult to see whether they arrived. The bulk loads walk their
 * id lists and use the single-item loads to fill gaps. The SetAndSave methods put a value into the
 * result first and hand it to the writer only if that changed something. Negative answers are
 * stored too, as state bits or marker values.
 */
#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <istream>

namespace vorn {
namespace objects {

namespace {

// Both bits are OR-ed into the state given by the caller of a "no data" setter, so even a state of
// 0 ends up marked as not found, which s_BlobIdsExpiration and SetAndSaveSeq_idSeq_ids test for.
const int kNoDataState = fBlobState_not_found | fBlobState_no_data;

// Negative answers get the short expiration. A list counts as negative if it is empty or carries
// the not-found bit, so a non-empty list with that bit is short-lived as well.
VBL::EExpirationType s_BlobIdsExpiration(const CFixedBlob_ids& value)
{
    return value.empty() || (value.GetState() & fBlobState_not_found)
        ? VBL::eExpiration_Short : VBL::eExpiration_Regular;
}

template<class TSave>
void s_Save(CReaderRequestResult& result, bool changed, TSave save)
{
    // The caller's SetLoaded call is the argument for this flag, so the value is already in the
    // result when the writer runs. That order matters because the save callbacks pass the writer
    // only the result and the key, not the value. Without a writer the value just stays in the
    // result.
    if (changed) {
        if (CWriter* writer = result.GetIdWriter()) {
            save(*writer);
        }
    }
}

// The first bioseq of the id among the id's whole entries decides.
template<class TValue, class TGet>
TValue s_FromEntries(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                     TValue value, TGet get)
{
    CLoadLockBlobIds ids(result, seq_id, nullptr);
    CFixedBlob_ids list = ids.GetData();
    for (const CBlob_Info& info : list) {
        if (!info.Matches(1, nullptr)) {
            continue;
        }
        CLoadLockBlob blob(result, *info.GetBlob_id());
        // A blob that could not be loaded is passed over rather than treated as an error, so a
        // later entry can still supply the answer.
        if (!blob.IsLoaded()) {
            continue;
        }
        // A matching entry need not contain a bioseq for this id; in that case the scan goes on to
        // the next entry.
        CConstRef<CBioseq_Info> bioseq = blob.GetTSE_LoadLock()->FindMatchingBioseq(seq_id);
        if (bioseq) {
            return get(*bioseq);
        }
    }
    // The caller's default doubles as its "not found" marker: -1 for a tax id, 0xFFFFFFFF for a
    // length, and a structure with found unset for a type.
    return value;
}

} // namespace


namespace {

// An item derived from the synonym ids, loaded through the dispatcher
// when missing; false when the ids cannot be had.
template<class TLock, class TSet>
bool s_LoadFromSeqIds(CReaderRequestResult& result, CReadDispatcher& dispatcher,
                      const CSeq_id_Handle& seq_id, TSet set)
{
    // An item that is already loaded ends the work here, before the synonym ids are touched, so an
    // existing value is not derived again.
    TLock lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    CLoadLockSeqIds ids(result, seq_id);
    if (!ids.IsLoaded()) {
        dispatcher.LoadSeq_idSeq_ids(result, seq_id);
        // The same lock is tested again because the dispatcher reports its outcome through the
        // shared result. If the ids are still missing, nothing is stored for the derived item, and
        // it stays open for another attempt.
        if (!ids.IsLoaded()) {
            return false;
        }
    }
    set(ids);
    return true;
}

} // namespace

// True means the question was settled, not that a gi exists; LoadGis looks at the found flag of
// the stored value for that. False means the synonym ids could not be had.
bool CReader::LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    return s_LoadFromSeqIds<CLoadLockGi>(result, *m_Dispatcher, seq_id,
        [&](const CLoadLockSeqIds& ids) { SetAndSaveSeq_idGiFromSeqIds(result, seq_id, ids); });
}

bool CReader::LoadSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    return s_LoadFromSeqIds<CLoadLockAcc>(result, *m_Dispatcher, seq_id,
        [&](const CLoadLockSeqIds& ids) { SetAndSaveSeq_idAccFromSeqIds(result, seq_id, ids); });
}

bool CReader::LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    return s_LoadFromSeqIds<CLoadLockLabel>(result, *m_Dispatcher, seq_id,
        [&](const CLoadLockSeqIds& ids) { SetAndSaveSeq_idLabelFromSeqIds(result, seq_id, ids); });
}

// Loads the blobs first, then reads the tax id from the first bioseq found. If there is none, -1
// is stored as the answer, so the next call returns early at the loaded test; LoadTaxIds reads -1
// as "not found".
bool CReader::LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (result.IsLoadedTaxId(seq_id)) {
        return true;
    }
    m_Dispatcher->LoadBlobs(result, seq_id, 3, nullptr);
    int taxid = s_FromEntries(result, seq_id, -1,
                              [](const CBioseq_Info& b) { return b.GetTaxId(); });
    SetAndSaveSeq_idTaxId(result, seq_id, taxid);
    return true;
}

bool CReader::LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (result.IsLoadedLength(seq_id)) {
        return true;
    }
    m_Dispatcher->LoadBlobs(result, seq_id, 1, nullptr);
    // 0xFFFFFFFF marks an unknown length, which leaves 0 usable as a real one: LoadLengths reports
    // a stored 0 as found and leaves out only the marker.
    TSeqPos length = s_FromEntries(result, seq_id, TSeqPos(0xFFFFFFFF),
                                   [](const CBioseq_Info& b) { return b.GetInst_Length(); });
    SetAndSaveSequenceLength(result, seq_id, length);
    return true;
}

bool CReader::LoadSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (result.IsLoadedType(seq_id)) {
        return true;
    }
    m_Dispatcher->LoadBlobs(result, seq_id, 1, nullptr);
    CDataLoader::STypeFound type =
        s_FromEntries(result, seq_id, CDataLoader::STypeFound(), [](const CBioseq_Info& b) {
            // The found flag is set only when a bioseq was seen, so the molecule type it reports
            // is told apart from the default structure returned when no entry matched.
            CDataLoader::STypeFound found;
            found.mol_type = b.GetInst_Mol();
            found.found = true;
            return found;
        });
    SetAndSaveSequenceType(result, seq_id, type);
    return true;
}

bool CReader::LoadSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (result.IsLoadedHash(seq_id)) {
        return true;
    }
    // No hash is computed here. Only the found flag can be set, from the synonym ids; hash and
    // hash_known keep their initial values, and LoadHashes copies them out as they are.
    CDataLoader::SHashFound hash;
    CLoadLockSeqIds ids(result, seq_id);
    if (!ids.IsLoaded()) {
        m_Dispatcher->LoadSeq_idSeq_ids(result, seq_id);
        CFixedSeq_ids list = ids.GetData();
        hash.found = ids.IsLoaded() && !list.empty() &&
            !(list.GetState() & fBlobState_not_found);
    }
    result.SetLoadedHash(seq_id, hash);
    return true;
}

namespace {

// Steps shared by the bulk loads: skip what is done or cannot be asked,
// load the single item through the dispatcher, copy what was found.
template<class TLock, class TLoad, class TFound>
void s_LoadBulk(CReaderRequestResult& result, const CReader::TIds& ids,
                CReader::TLoaded& loaded, TLoad load, TFound found)
{
    // ids, loaded and the caller's output array run in parallel, so they must have the same
    // length. Entries already marked loaded keep their output, which lets successive calls fill
    // only the gaps.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i] || CReadDispatcher::CannotProcess(ids[i])) {
            continue;
        }
        TLock lock(result, ids[i]);
        if (!lock.IsLoaded()) {
            load(ids[i]);
        }
        // Being loaded is not enough: the callback also decides whether the value is a real
        // answer. With three ids where the second has a stored "not found", loaded becomes true,
        // false, true and the second output slot is untouched.
        if (lock.IsLoaded() && found(i, lock.GetData())) {
            loaded[i] = true;
        }
    }
}

} // namespace

// The return value does not say that every id was resolved; it is true in any case, as in the
// other bulk loads below. Callers must check loaded[i] before using ret[i].
bool CReader::LoadAccVers(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                          TIds& ret)
{
    s_LoadBulk<CLoadLockAcc>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSeq_idAccVer(result, id); },
        [&](size_t i, const CDataLoader::SAccVerFound& v) {
            if (v.found) ret[i] = v.accession;
            return v.found;
        });
    return true;
}

bool CReader::LoadGis(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                      CDataLoader::TGis& ret)
{
    s_LoadBulk<CLoadLockGi>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSeq_idGi(result, id); },
        [&](size_t i, const CDataLoader::SGiFound& v) {
            if (v.found) ret[i] = v.gi;
            return v.found;
        });
    return true;
}

bool CReader::LoadLabels(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                         CDataLoader::TLabels& ret)
{
    s_LoadBulk<CLoadLockLabel>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSeq_idLabel(result, id); },
        [&](size_t i, const std::string& v) {
            // Labels have no separate found flag, so an empty string stands for "no label" and
            // leaves the id unresolved.
            if (!v.empty()) ret[i] = v;
            return !v.empty();
        });
    return true;
}

bool CReader::LoadTaxIds(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                         CDataLoader::TTaxIds& ret)
{
    s_LoadBulk<CLoadLockTaxId>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSeq_idTaxId(result, id); },
        [&](size_t i, int v) {
            if (v != -1) ret[i] = v;
            return v != -1;
        });
    return true;
}

bool CReader::LoadHashes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                         CDataLoader::TSequenceHashes& ret, TLoaded& known)
{
    s_LoadBulk<CLoadLockHash>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSequenceHash(result, id); },
        [&](size_t i, const CDataLoader::SHashFound& v) {
            // The hash and its known flag are copied together, so a caller can tell an id that was
            // found without a known hash from one that has it.
            if (v.found) {
                ret[i] = v.hash;
                known[i] = v.hash_known;
            }
            return v.found;
        });
    return true;
}

bool CReader::LoadLengths(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                          CDataLoader::TSequenceLengths& ret)
{
    s_LoadBulk<CLoadLockLength>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSequenceLength(result, id); },
        [&](size_t i, TSeqPos v) {
            if (v != TSeqPos(0xFFFFFFFF)) ret[i] = v;
            return v != TSeqPos(0xFFFFFFFF);
        });
    return true;
}

bool CReader::LoadTypes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                        CDataLoader::TSequenceTypes& ret)
{
    s_LoadBulk<CLoadLockType>(result, ids, loaded,
        [&](const CSeq_id_Handle& id) { m_Dispatcher->LoadSequenceType(result, id); },
        [&](size_t i, const CDataLoader::STypeFound& v) {
            if (v.found) ret[i] = v.mol_type;
            return v.found;
        });
    return true;
}

// Finds a state for each id by way of its blob ids. An id whose blob ids cannot be loaded is
// skipped, leaving its loaded flag false.
bool CReader::LoadStates(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                         CDataLoader::TSequenceStates& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i] || CReadDispatcher::CannotProcess(ids[i])) {
            continue;
        }
        CLoadLockBlobIds blob_ids(result, ids[i], nullptr);
        if (!blob_ids.IsLoaded()) {
            m_Dispatcher->LoadSeq_idBlob_ids(result, ids[i], nullptr);
        }
        if (!blob_ids.IsLoaded()) {
            continue;
        }
        // If this call already settles the id, its blobs need not be examined one by one.
        if (CReadDispatcher::SetBlobState(i, result, ids, loaded, ret)) {
            continue;
        }
        CFixedBlob_ids list = blob_ids.GetData();
        for (const CBlob_Info& info : list) {
            if (!info.Matches(1, nullptr)) {
                continue;
            }
            CLoadLockBlobState state(result, *info.GetBlob_id());
            if (!state.IsLoaded()) {
                m_Dispatcher->LoadBlobState(result, *info.GetBlob_id());
            }
            // The first matching blob with a loaded state that lacks the not-found bit decides. If
            // the first blob is not found and the second has a usable state, the second one's
            // state is returned; if none qualifies, ret[i] and loaded[i] stay as they were.
            if (state.IsLoaded() && !(state.GetData() & fBlobState_not_found)) {
                ret[i] = state.GetData();
                loaded[i] = true;
                break;
            }
        }
    }
    return true;
}

bool CReader::LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                 const SAnnotSelector* sel)
{
    // Only selectors with named annotation accessions are handled, by falling back on the plain
    // list. The request made below passes a null selector, which this test rejects, so the
    // fallback cannot recurse through this method.
    if (!sel || !sel->GetNamedAnnotAccessions()) {
        return false;
    }
    CLoadLockBlobIds plain(result, seq_id, nullptr);
    m_Dispatcher->LoadSeq_idBlob_ids(result, seq_id, nullptr);
    if (!plain.IsLoaded()) {
        return false;
    }
    CLoadLockBlobIds lock(result, seq_id, sel);
    // The copy takes over the expiration time of the plain list, so it does not get a fresh
    // lifetime of its own. It is stored in the result only and not passed to the writer here.
    lock.SetLoadedFor(plain.GetData(), plain.GetExpirationTime());
    return true;
}

bool CReader::LoadBlobs(CReaderRequestResult& result, const CSeq_id_Handle& seq_id, int mask,
                        const SAnnotSelector* sel)
{
    CLoadLockBlobIds lock(result, seq_id, sel);
    if (!lock.IsLoaded()) {
        // The lock is checked besides the return value, because the ids may have been filled in
        // even though the call reported false.
        if (!LoadSeq_idBlob_ids(result, seq_id, sel) && !lock.IsLoaded()) {
            return false;
        }
        if (!lock.IsLoaded()) {
            return true;
        }
    }
    // Goes through the dispatcher instead of calling the overload below directly. Its outcome is
    // not passed on: from here the method returns true, and callers look at the blob locks to
    // learn what was loaded.
    m_Dispatcher->LoadBlobs(result, lock, mask, sel);
    return true;
}

// Returns true only if this call brought in at least one blob. With three matching blobs, one
// already loaded, one loaded now and one failing, count is 1 and the result is true; if all were
// loaded beforehand, count is 0 and the result is false.
bool CReader::LoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& blob_ids_lock,
                        int mask, const SAnnotSelector* sel)
{
    CFixedBlob_ids list = blob_ids_lock.GetData();
    int count = 0;
    for (const CBlob_Info& info : list) {
        if (!info.Matches(mask, sel)) {
            continue;
        }
        const CBlob_id& blob_id = *info.GetBlob_id();
        CLoadLockBlob blob(result, blob_id);
        if (blob.IsLoaded()) {
            continue;
        }
        // Entries with annotation info are handed to the processor as a whole CBlob_Info, since a
        // request by blob id alone would not carry that info.
        if (info.GetAnnotInfo()) {
            CProcessor_AnnotInfo::LoadBlob(result, info);
            ++count;
            continue;
        }
        m_Dispatcher->LoadBlob(result, blob_id);
        if (blob.IsLoaded()) {
            ++count;
        }
    }
    return count > 0;
}

// Settles the two cases that need no request by id, a blob already loaded and one described by its
// annotation info, and leaves the rest to the overload that takes a blob id.
bool CReader::LoadBlob(CReaderRequestResult& result, const CBlob_Info& blob_info)
{
    const CBlob_id& blob_id = *blob_info.GetBlob_id();
    CLoadLockBlob blob(result, blob_id);
    if (blob.IsLoaded()) {
        return true;
    }
    if (blob_info.GetAnnotInfo()) {
        CProcessor_AnnotInfo::LoadBlob(result, blob_info);
        return true;
    }
    return LoadBlob(result, blob_id);
}

// Loads nothing and reports failure, so LoadChunks yields false for as long as LoadChunk is this
// one.
bool CReader::LoadChunk(CReaderRequestResult&, const CBlob_id&, int)
{
    return false;
}

bool CReader::LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                         const TChunkIds& chunk_ids)
{
    bool ret = false;
    for (int chunk_id : chunk_ids) {
        // The compound OR does not short-circuit: every chunk is attempted even after one
        // succeeded. The result is true if at least one call returned true, and false for an empty
        // list.
        ret |= LoadChunk(result, blob_id, chunk_id);
    }
    return ret;
}

bool CReader::LoadBlobSet(CReaderRequestResult& result, const TIds& seq_ids)
{
    bool ret = false;
    for (const CSeq_id_Handle& id : seq_ids) {
        // Ids are independent of each other, so a failure for one does not stop the rest; true
        // means that at least one call succeeded.
        ret |= LoadBlobs(result, id, 1, nullptr);
    }
    return ret;
}


void CReader::SetAndSaveSeq_idSeq_ids(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id,
                                      const CFixedSeq_ids& value) const
{
    if (value.empty() || (value.GetState() & fBlobState_not_found)) {
        // An id without synonyms is also recorded as having no blobs, under the null selector, so
        // a later blob lookup finds its answer in place. The list's own state is passed along and
        // gains the no-data bits on the way.
        SetAndSaveNoSeq_idBlob_ids(result, seq_id, nullptr, value.GetState());
    }
    s_Save(result, result.SetLoadedSeqIds(seq_id, value),
           [&](CWriter& w) { w.SaveSeq_idSeq_ids(result, seq_id); });
}

void CReader::SetAndSaveSeq_idSeq_ids(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id,
                                      const CLoadLockSeqIds& ids_lock) const
{
    s_Save(result, result.SetLoadedSeqIds(seq_id, ids_lock),
           [&](CWriter& w) { w.SaveSeq_idSeq_ids(result, seq_id); });
}

// Goes through the overload taking a value, with an empty list, so the blob ids of the id are
// marked as absent too.
void CReader::SetAndSaveNoSeq_idSeq_ids(CReaderRequestResult& result,
                                        const CSeq_id_Handle& seq_id, int state) const
{
    CFixedSeq_ids value;
    value.SetState(state | kNoDataState);
    SetAndSaveSeq_idSeq_ids(result, seq_id, value);
}

// The negative answer rests on the gi held by the lock, so no state is passed. Only the synonym
// ids are stored here; the blob ids have their own overload taking a gi lock.
void CReader::SetAndSaveNoSeq_idSeq_ids(CReaderRequestResult& result,
                                        const CSeq_id_Handle& seq_id,
                                        const CLoadLockGi& gi_lock) const
{
    s_Save(result, result.SetLoadedSeqIdsFromZeroGi(seq_id, gi_lock),
           [&](CWriter& w) { w.SaveSeq_idSeq_ids(result, seq_id); });
}

void CReader::SetAndSaveSeq_idAccFromSeqIds(CReaderRequestResult& result,
                                            const CSeq_id_Handle& seq_id,
                                            const CLoadLockSeqIds& ids_lock) const
{
    s_Save(result, result.SetLoadedAccFromSeqIds(seq_id, ids_lock),
           [&](CWriter& w) { w.SaveSeq_idAccVer(result, seq_id); });
}

void CReader::SetAndSaveSeq_idGiFromSeqIds(CReaderRequestResult& result,
                                           const CSeq_id_Handle& seq_id,
                                           const CLoadLockSeqIds& ids_lock) const
{
    s_Save(result, result.SetLoadedGiFromSeqIds(seq_id, ids_lock),
           [&](CWriter& w) { w.SaveSeq_idGi(result, seq_id); });
}

void CReader::SetAndSaveSeq_idLabelFromSeqIds(CReaderRequestResult& result,
                                              const CSeq_id_Handle& seq_id,
                                              const CLoadLockSeqIds& ids_lock) const
{
    s_Save(result, result.SetLoadedLabelFromSeqIds(seq_id, ids_lock),
           [&](CWriter& w) { w.SaveSeq_idLabel(result, seq_id); });
}

void CReader::SetAndSaveSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                 const CDataLoader::SGiFound& gi) const
{
    s_Save(result, result.SetLoadedGi(seq_id, gi),
           [&](CWriter& w) { w.SaveSeq_idGi(result, seq_id); });
}

void CReader::SetAndSaveSeq_idAccVer(CReaderRequestResult& result,
                                     const CSeq_id_Handle& seq_id,
                                     const CDataLoader::SAccVerFound& acc) const
{
    s_Save(result, result.SetLoadedAcc(seq_id, acc),
           [&](CWriter& w) { w.SaveSeq_idAccVer(result, seq_id); });
}

void CReader::SetAndSaveSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const std::string& label) const
{
    s_Save(result, result.SetLoadedLabel(seq_id, label),
           [&](CWriter& w) { w.SaveSeq_idLabel(result, seq_id); });
}

// The -1 marker is stored and saved like any other value, so a negative answer can reach the
// writer as well.
void CReader::SetAndSaveSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    int taxid) const
{
    s_Save(result, result.SetLoadedTaxId(seq_id, taxid),
           [&](CWriter& w) { w.SaveSeq_idTaxId(result, seq_id); });
}

void CReader::SetAndSaveSequenceHash(CReaderRequestResult& result,
                                     const CSeq_id_Handle& seq_id,
                                     const CDataLoader::SHashFound& hash) const
{
    s_Save(result, result.SetLoadedHash(seq_id, hash),
           [&](CWriter& w) { w.SaveSequenceHash(result, seq_id); });
}

void CReader::SetAndSaveSequenceLength(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id, TSeqPos length) const
{
    s_Save(result, result.SetLoadedLength(seq_id, length),
           [&](CWriter& w) { w.SaveSequenceLength(result, seq_id); });
}

void CReader::SetAndSaveSequenceType(CReaderRequestResult& result,
                                     const CSeq_id_Handle& seq_id,
                                     const CDataLoader::STypeFound& type) const
{
    s_Save(result, result.SetLoadedType(seq_id, type),
           [&](CWriter& w) { w.SaveSequenceType(result, seq_id); });
}

// Other setters that start from a blob id list end up here, including those for "no data". The
// expiration is chosen from the list itself, so a negative list is short-lived without the caller
// asking for it.
void CReader::SetAndSaveSeq_idBlob_ids(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id,
                                       const SAnnotSelector* sel, CLoadLockBlobIds& lock,
                                       const CFixedBlob_ids& value) const
{
    s_Save(result, lock.SetLoaded(value, s_BlobIdsExpiration(value)),
           [&](CWriter& w) { w.SaveSeq_idBlob_ids(result, seq_id, sel); });
}

void CReader::SetAndSaveSeq_idBlob_ids(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id,
                                       const SAnnotSelector* sel,
                                       const CFixedBlob_ids& value) const
{
    CLoadLockBlobIds lock(result, seq_id, sel);
    SetAndSaveSeq_idBlob_ids(result, seq_id, sel, lock, value);
}

// Copies both the list and the expiration time from the source lock instead of choosing a new
// expiration, so the copy stays tied to the age of its source.
void CReader::SetAndSaveSeq_idBlob_ids(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id,
                                       const SAnnotSelector* sel, CLoadLockBlobIds& lock,
                                       const CLoadLockBlobIds& src_lock) const
{
    s_Save(result, lock.SetLoadedFor(src_lock.GetData(), src_lock.GetExpirationTime()),
           [&](CWriter& w) { w.SaveSeq_idBlob_ids(result, seq_id, sel); });
}

// Builds an empty list whose state has the no-data bits added to the given ones, which makes
// s_BlobIdsExpiration pick the short expiration.
void CReader::SetAndSaveNoSeq_idBlob_ids(CReaderRequestResult& result,
                                         const CSeq_id_Handle& seq_id,
                                         const SAnnotSelector* sel, CLoadLockBlobIds& lock,
                                         int state) const
{
    CFixedBlob_ids value;
    value.SetState(state | kNoDataState);
    SetAndSaveSeq_idBlob_ids(result, seq_id, sel, lock, value);
}

void CReader::SetAndSaveNoSeq_idBlob_ids(CReaderRequestResult& result,
                                         const CSeq_id_Handle& seq_id,
                                         const SAnnotSelector* sel, int state) const
{
    CLoadLockBlobIds lock(result, seq_id, sel);
    SetAndSaveNoSeq_idBlob_ids(result, seq_id, sel, lock, state);
}

void CReader::SetAndSaveNoSeq_idBlob_ids(CReaderRequestResult& result,
                                         const CSeq_id_Handle& seq_id,
                                         const SAnnotSelector* sel,
                                         const CLoadLockGi& gi_lock) const
{
    s_Save(result, result.SetLoadedBlobIdsFromZeroGi(seq_id, sel, gi_lock),
           [&](CWriter& w) { w.SaveSeq_idBlob_ids(result, seq_id, sel); });
}

// The result object does both the storing and the saving here, so s_Save is not involved.
void CReader::SetAndSaveBlobState(CReaderRequestResult& result, const CBlob_id& blob_id,
                                  int state) const
{
    result.SetAndSaveBlobState(blob_id, state);
}

void CReader::SetAndSaveBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                                    int version) const
{
    result.SetAndSaveBlobVersion(blob_id, version);
}

// The chunk id is ignored: the state is recorded for the blob as a whole, with the no-data bits
// added.
void CReader::SetAndSaveNoBlob(CReaderRequestResult& result, const CBlob_id& blob_id,
                               int /*chunk_id*/, int state)
{
    result.SetNoBlob(blob_id, state | kNoDataState);
}

// Reads four bytes, least significant first, whatever the byte order of the host. The bytes 01 02
// 00 00 give 1 + 2 * 256 = 513. A stream that ends before the fourth byte raises an exception, so
// a partial value is never returned.
int CReader::ReadInt(std::istream& stream)
{
    unsigned char bytes[4];
    if (!stream.read(reinterpret_cast<char*>(bytes), sizeof(bytes))) {
        VORN_THROW(CLoaderException, eLoaderFailed, "cannot read value");
    }
    // Each byte is widened to an unsigned 32-bit value before the shift, so a top byte of 0x80 or
    // more does not shift into the sign bit of an int.
    Uint4 value = Uint4(bytes[0]) | (Uint4(bytes[1]) << 8) | (Uint4(bytes[2]) << 16) |
        (Uint4(bytes[3]) << 24);
    return int(value);
}

} // namespace objects
} // namespace vorn
