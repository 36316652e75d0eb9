/*
 * Answers the object manager's questions about sequence ids, blobs, entries and chunks by passing
 * them to a read dispatcher and handing back what it loaded. The dispatcher works on a
 * CVBReaderRequestResult made by the calling method, which gives it access to the loader's data
 * source, mutex pool and settings. Load locks built on that same result carry the data back. Most
 * questions about one id go through s_AskOne and those about a list through s_AskMany, while entry
 * and annotation requests are first turned into a bit mask of blob contents for x_GetRecords.
 */
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// One below the largest signed 32-bit value, reserved as a chunk id. GetChunk and GetChunks
// compare against it and send such chunks to CProcessor::LoadWGSMaster instead of the dispatcher.
const int kWGSMasterChunkId = 2147483646;
const int kStateNoSeqData = 160;  // no data and not found

// These masks are sets of bits, so they can be joined with | and tested with &. kMaskExternal is
// 1168 shifted left by one and kMaskOrphan is 1168 shifted left by two, the same shifts that
// x_MakeContentMask applies to annotation bits, so the two places have to change together.
const CVBDataLoader::TBlobContentsMask kMaskWholeEntry = 1183;
const CVBDataLoader::TBlobContentsMask kMaskCore = 1;
const CVBDataLoader::TBlobContentsMask kMaskOrphan = 4672;
const CVBDataLoader::TBlobContentsMask kMaskExternal = 2336;
const CVBDataLoader::TBlobContentsMask kMaskNamed = 57344;
// The union of the two masks above: 2336 + 57344 = 59680, with no bit shared.
const CVBDataLoader::TBlobContentsMask kMaskExternalAndNamed = 59680;

// Runs in the initializer list of CVBReaderRequestResult, before the base class is built. The base
// takes what this returns as a constructor argument, so a check for a null loader in the
// constructor body would come too late.
CReadDispatcher& s_Dispatcher(CVBDataLoader* loader)
{
    if (!loader) {
        CObject::ThrowNullPointerException();
    }
    return loader->GetDispatcher();
}

CVBInfoManager& s_InfoManager(CVBDataLoader* loader)
{
    if (!loader) {
        CObject::ThrowNullPointerException();
    }
    return loader->GetInfoManager();
}

[[noreturn]] void s_BlobStateError(const std::string& what, int state)
{
    throw CBlobStateException(DIAG_COMPILE_INFO, nullptr, CBlobStateException::eBlobStateError,
                              "blob state error for " + what, state, eDiag_Error);
}

CTSE_Lock s_EntryLock(CTSE_LoadLock& load_lock)
{
    CTSE_Lock lock;
    lock.x_Assign(load_lock);
    return lock;
}

// Ranks ids for a lookup: a gi gets 100, an accession with version 99, one without version 50, a
// general id 10, other types 1, and a local id or a text id without accession 0. An empty handle
// gets -1 and is tested first, because the code below asks the handle for its type and its Seq-id.
int s_IdPreferenceScore(const CSeq_id_Handle& idh)
{
    if (!idh) {
        return -1;
    }
    if (idh.IsGi()) {
        return 100;
    }
    CConstRef<CSeq_id> id = idh.GetSeqId();
    if (const CTextseq_id* text = id->GetTextseq_Id()) {
        if (!text->IsSetAccession()) {
            return 0;
        }
        return text->IsSetVersion() ? 99 : 50;
    }
    switch (id->Which()) {
    case CSeq_id::e_General:
        return 10;
    case CSeq_id::e_Local:
        return 0;
    default:
        return 1;
    }
}

// Ordering for std::sort: the higher score comes first, and equal scores fall back to the handles'
// own operator<. That keeps the comparison a strict ordering and the result independent of the
// order in which the ids came.
bool s_BetterId(const CSeq_id_Handle& a, const CSeq_id_Handle& b)
{
    int sa = s_IdPreferenceScore(a);
    int sb = s_IdPreferenceScore(b);
    return sa != sb ? sa > sb : a < b;
}

} // namespace


// The request result.

CVBReaderRequestResult::CVBReaderRequestResult(CVBDataLoader* loader,
                                               const CSeq_id_Handle& requested_id)
    : CReaderRequestResult(requested_id, s_Dispatcher(loader), s_InfoManager(loader)),
      m_Loader(loader)
{
}

CVBReaderRequestResult::~CVBReaderRequestResult(void)
{
    m_Loader.Reset();
}

CVBDataLoader* CVBReaderRequestResult::GetLoaderPtr(void)
{
    return m_Loader.GetPointerOrNull();
}

CTSE_LoadLock CVBReaderRequestResult::GetTSE_LoadLock(const CBlob_id& blob_id)
{
    // The key gets its own newly allocated copy of the id, so it does not depend on the lifetime
    // of the caller's blob_id.
    return m_Loader->GetDataSource()->GetTSE_LoadLock(CBlobIdKey(new CBlob_id(blob_id)));
}

CTSE_LoadLock CVBReaderRequestResult::GetTSE_LoadLockIfLoaded(const CBlob_id& blob_id)
{
    return m_Loader->GetDataSource()->GetTSE_LoadLockIfLoaded(
        CBlobIdKey(new CBlob_id(blob_id)));
}

// Appends to blob_ids without clearing it, so ids already in the vector stay. The data source
// returns generic keys, which GetRealBlobId turns into CBlob_id values.
void CVBReaderRequestResult::GetLoadedBlob_ids(const CSeq_id_Handle& idh,
                                               std::vector<CBlob_id>& blob_ids) const
{
    CDataSource::TBlobIds keys;
    m_Loader->GetDataSource()->GetLoadedBlob_ids(idh, CDataSource::fLoadedBioseqs, keys);
    for (const CBlobIdKey& key : keys) {
        blob_ids.push_back(m_Loader->GetRealBlobId(key));
    }
}

CVBReaderRequestResult::operator CInitMutexPool&(void)
{
    return m_Loader->GetMutexPool();
}

VBL::TExpirationTime
CVBReaderRequestResult::GetIdExpirationTimeout(VBL::EExpirationType type) const
{
    // Only the regular expiration type follows the loader's setting; other types keep the base
    // class value.
    if (type == VBL::eExpiration_Regular) {
        return m_Loader->GetIdExpirationTimeout();
    }
    return CReaderRequestResult::GetIdExpirationTimeout(type);
}

bool CVBReaderRequestResult::GetAddWGSMasterDescr(void) const
{
    return m_Loader->GetAddWGSMasterDescr();
}


// Blob ids.

bool CVBDataLoader::CanGetBlobById(void) const
{
    return true;
}

CDataLoader::TBlobId CVBDataLoader::GetBlobIdFromString(const std::string& str) const
{
    return TBlobId(CBlob_id::CreateFromString(str));
}

CDataLoader::TBlobId CVBDataLoader::GetBlobIdFromSatSatKey(int sat, int sat_key,
                                                           int sub_sat) const
{
    return TBlobId(new CBlob_id(sat, sat_key, sub_sat));
}

CVBDataLoader::TRealBlobId CVBDataLoader::GetRealBlobId(const CBlobIdKey& blob_id) const
{
    // The cast is to a reference, so a key that holds another blob id type throws std::bad_cast
    // instead of giving a null. The key is dereferenced here and must not be empty.
    return dynamic_cast<const CBlob_id&>(*blob_id.operator->());
}

CVBDataLoader::TRealBlobId CVBDataLoader::GetRealBlobId(const CTSE_Info& tse_info) const
{
    // A blob id has meaning only for the loader that made it, so the entry must belong to this
    // loader's data source before its id is cast. An entry with no data source at all is refused
    // as well.
    if (!tse_info.HasDataSource() || &tse_info.GetDataSource() != GetDataSource()) {
        VORN_THROW(CLoaderException, eLoaderFailed, "not mine TSE");
    }
    return GetRealBlobId(tse_info.GetBlobId());
}

CDataLoader::TBlobId CVBDataLoader::GetBlobId(const CSeq_id_Handle& idh)
{
    if (CReadDispatcher::CannotProcess(idh)) {
        return TBlobId();
    }
    CVBReaderRequestResult result(this, idh);
    // The lock is built on the same request result that is passed to the dispatcher, so the blob
    // ids loaded by the next call can be read from it.
    CLoadLockBlobIds lock(result, idh, nullptr);
    m_Dispatcher->LoadSeq_idBlob_ids(result, idh, nullptr);
    CFixedBlob_ids blob_ids = lock.GetData();
    // The first blob that matches the core bit wins. If none does, the result is an empty blob id,
    // which GetSatSatkey and x_GetExternalRecords test for.
    for (const CBlob_Info& info : blob_ids) {
        if (info.Matches(kMaskCore, nullptr)) {
            return TBlobId(info.GetBlob_id());
        }
    }
    return TBlobId();
}

CDataLoader::TBlobVersion CVBDataLoader::GetBlobVersion(const CBlobIdKey& id)
{
    TRealBlobId blob_id = GetRealBlobId(id);
    // The question is about a blob and not a sequence, so the request is bound to an empty id
    // handle. A version that is already loaded is returned without a dispatcher call.
    CVBReaderRequestResult result(this, CSeq_id_Handle());
    CLoadLockBlobVersion lock(result, blob_id);
    if (!lock.IsLoaded()) {
        m_Dispatcher->LoadBlobVersion(result, blob_id);
    }
    return lock.GetData();
}

CConstRef<CSeqref> CVBDataLoader::GetSatSatkey(const CSeq_id_Handle& idh)
{
    TBlobId blob_id = GetBlobId(idh);
    if (!blob_id) {
        return CConstRef<CSeqref>();
    }
    // Only sat and sat_key go into the Seqref, so two blobs that differ just in sub_sat give the
    // same answer.
    const CBlob_id& real = dynamic_cast<const CBlob_id&>(*blob_id);
    return CConstRef<CSeqref>(new CSeqref(0, real.GetSat(), real.GetSatKey()));
}

CConstRef<CSeqref> CVBDataLoader::GetSatSatkey(const CSeq_id& id)
{
    return GetSatSatkey(CSeq_id_Handle::GetHandle(id));
}


// One id.

namespace {

// Steps shared by the single-id questions: nothing for an id no reader
// can take, a load only when the cache has nothing valid.
template<class TLock, class TLoad, class TTake>
auto s_AskOne(CVBDataLoader& loader, const CSeq_id_Handle& idh,
              decltype(std::declval<TTake>()(std::declval<TLock&>())) unprocessable,
              TLoad load, TTake take)
{
    // The caller names the lock type, while the type of the fallback follows from what take
    // returns. load is a pointer to a CReadDispatcher method; it gets the same request result on
    // which the lock is built, and that is how the loaded data reach take.
    if (CReadDispatcher::CannotProcess(idh)) {
        return unprocessable;
    }
    CVBReaderRequestResult result(&loader, idh);
    TLock lock(result, idh);
    if (!lock.IsLoaded()) {
        (loader.GetDispatcher().*load)(result, idh);
    }
    return take(lock);
}

// Builds the take step for s_AskOne. The lock can still be unloaded after the load, and then the
// lambda returns the fallback, which it captures by value because it is used after this function
// has returned.
template<class TLock>
auto s_IfLoaded(decltype(std::declval<TLock&>().GetData()) otherwise)
{
    return [otherwise](TLock& lock) { return lock.IsLoaded() ? lock.GetData() : otherwise; };
}

} // namespace

void CVBDataLoader::GetIds(const CSeq_id_Handle& idh, TIds& ids)
{
    // Here the caller's ids stay as they were, whereas the assignment at the end replaces them.
    if (CReadDispatcher::CannotProcess(idh)) {
        return;
    }
    CVBReaderRequestResult result(this, idh);
    CLoadLockSeqIds lock(result, idh);
    if (!lock.IsLoaded()) {
        m_Dispatcher->LoadSeq_idSeq_ids(result, idh);
    }
    ids = lock.GetData().Get();
}

CDataLoader::SAccVerFound CVBDataLoader::GetAccVerFound(const CSeq_id_Handle& idh)
{
    return s_AskOne<CLoadLockAcc>(*this, idh, SAccVerFound(),
                                  &CReadDispatcher::LoadSeq_idAccVer,
                                  s_IfLoaded<CLoadLockAcc>(SAccVerFound()));
}

CDataLoader::SGiFound CVBDataLoader::GetGiFound(const CSeq_id_Handle& idh)
{
    return s_AskOne<CLoadLockGi>(*this, idh, SGiFound(), &CReadDispatcher::LoadSeq_idGi,
                                 s_IfLoaded<CLoadLockGi>(SGiFound()));
}

std::string CVBDataLoader::GetLabel(const CSeq_id_Handle& idh)
{
    return s_AskOne<CLoadLockLabel>(*this, idh, std::string(),
                                    &CReadDispatcher::LoadSeq_idLabel,
                                    [](CLoadLockLabel& lock) { return lock.GetData(); });
}

int CVBDataLoader::GetTaxId(const CSeq_id_Handle& idh)
{
    // Tested here although s_AskOne tests it too: s_AskOne would answer -1, which below means
    // "unknown" and would send an unprocessable id on to the base class.
    if (CReadDispatcher::CannotProcess(idh)) {
        return -1;
    }
    int taxid = s_AskOne<CLoadLockTaxId>(*this, idh, -1, &CReadDispatcher::LoadSeq_idTaxId,
                                         s_IfLoaded<CLoadLockTaxId>(-1));
    // Unknown to the service: the bioseq of the loaded core entry may know.
    return taxid != -1 ? taxid : CDataLoader::GetTaxId(idh);
}

TSeqPos CVBDataLoader::GetSequenceLength(const CSeq_id_Handle& idh)
{
    // The two fallbacks differ: kInvalidSeqPos is for an id that cannot be processed, 0 for a load
    // that ran but left the lock without data.
    return s_AskOne<CLoadLockLength>(*this, idh, kInvalidSeqPos,
                                     &CReadDispatcher::LoadSequenceLength,
                                     s_IfLoaded<CLoadLockLength>(0));
}

CDataLoader::STypeFound CVBDataLoader::GetSequenceTypeFound(const CSeq_id_Handle& idh)
{
    return s_AskOne<CLoadLockType>(*this, idh, STypeFound(),
                                   &CReadDispatcher::LoadSequenceType,
                                   s_IfLoaded<CLoadLockType>(STypeFound()));
}

CDataLoader::SHashFound CVBDataLoader::GetSequenceHashFound(const CSeq_id_Handle& idh)
{
    return s_AskOne<CLoadLockHash>(*this, idh, SHashFound(),
                                   &CReadDispatcher::LoadSequenceHash,
                                   s_IfLoaded<CLoadLockHash>(SHashFound()));
}

int CVBDataLoader::GetSequenceState(const CSeq_id_Handle& idh)
{
    // Runs the list version on one id that starts as not loaded. If the flag is still false
    // afterwards, the answer is kStateNoSeqData and not the 0 that states was filled with.
    TIds ids(1, idh);
    TLoaded loaded(1, false);
    TSequenceStates states(1, 0);
    GetSequenceStates(ids, loaded, states);
    return loaded[0] ? states[0] : kStateNoSeqData;
}


// Many ids.

namespace {

// One request for the whole list, bound to the first id still to answer.
template<class TRet, class TLoad, class... TMore>
void s_AskMany(CVBDataLoader& loader, const CDataLoader::TIds& ids,
               CDataLoader::TLoaded& loaded, TRet& ret, TLoad load, TMore&... more)
{
    // loaded must be at least as long as ids. The dispatcher gets the whole list in a single call,
    // so the loop ends at its first hit: with loaded {true, false, false} and processable ids, the
    // request is bound to ids[1]. If nothing is left to answer, no request is made and ret stays
    // untouched.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!loaded[i] && !CReadDispatcher::CannotProcess(ids[i])) {
            CVBReaderRequestResult result(&loader, ids[i]);
            (loader.GetDispatcher().*load)(result, ids, loaded, ret, more...);
            return;
        }
    }
}

} // namespace

void CVBDataLoader::GetAccVers(const TIds& ids, TLoaded& loaded, TIds& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadAccVers);
}

void CVBDataLoader::GetGis(const TIds& ids, TLoaded& loaded, TGis& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadGis);
}

void CVBDataLoader::GetLabels(const TIds& ids, TLoaded& loaded, TLabels& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadLabels);
}

void CVBDataLoader::GetTaxIds(const TIds& ids, TLoaded& loaded, TTaxIds& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadTaxIds);
    // Tax ids the service does not know take the single-id path.
    bool retry = false;
    // Clearing the flag marks the entry as unanswered again for the base class call. With loaded
    // {true, true} and ret {9606, -1}, loaded becomes {true, false} and the first answer keeps its
    // flag. Without any -1 the second pass is skipped.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i] && ret[i] == -1) {
            loaded[i] = false;
            retry = true;
        }
    }
    if (retry) {
        CDataLoader::GetTaxIds(ids, loaded, ret);
    }
}

void CVBDataLoader::GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                                       TSequenceLengths& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadLengths);
}

void CVBDataLoader::GetSequenceTypes(const TIds& ids, TLoaded& loaded, TSequenceTypes& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadTypes);
}

void CVBDataLoader::GetSequenceStates(const TIds& ids, TLoaded& loaded,
                                      TSequenceStates& ret)
{
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadStates);
}

void CVBDataLoader::GetSequenceHashes(const TIds& ids, TLoaded& loaded,
                                      TSequenceHashes& ret, THashKnown& known)
{
    // known travels through the extra arguments of s_AskMany and reaches LoadHashes after ret.
    s_AskMany(*this, ids, loaded, ret, &CReadDispatcher::LoadHashes, known);
}


// Entries.

CVBDataLoader::TBlobContentsMask CVBDataLoader::x_MakeContentMask(EChoice choice) const
{
    // Indexed by the numeric value of EChoice, so the entries must keep the order of the enum, and
    // a new choice needs its mask at the matching place. A value beyond the table gives 0, which
    // x_GetRecords answers with an empty set.
    static const TBlobContentsMask kMasks[] = {
        1183, 1183, 1, 1, 12, 16, 1024, 128, 1168, 8224, 34816, 16640, 59680, 4672, 65535
    };
    size_t index = size_t(choice);
    return index < sizeof(kMasks) / sizeof(kMasks[0]) ? kMasks[index] : 0;
}

CVBDataLoader::TBlobContentsMask
CVBDataLoader::x_MakeContentMask(const SRequestDetails& details) const
{
    TBlobContentsMask mask = 0;
    if (!details.m_SeqMapRange.Empty()) {
        mask |= 4;
    }
    if (!details.m_SeqDataRange.Empty()) {
        mask |= 8;
    }
    // Without any annotation blob type the annotation types do not matter, and the mask holds at
    // most the two sequence bits, 4 and 8.
    if (details.m_AnnotBlobTypes == 0) {
        return mask;
    }
    // Holds the bits for annotations in main blobs; external blobs use the same bits shifted left
    // by one and orphan blobs by two. Features wanted from main and external blobs give 16 | 32 =
    // 48. All annotations give 1168, 2336 or 4672, the last two being kMaskExternal and
    // kMaskOrphan.
    TBlobContentsMask annots = 0;
    switch (DetailsToChoice(details.m_AnnotTypes)) {
    case eLoadFeatures: annots = 16; break;
    case eLoadGraphs:   annots = 1024; break;
    case eLoadAligns:   annots = 128; break;
    case eLoadAnnots:   annots = 1168; break;
    default: break;
    }
    if (details.m_AnnotBlobTypes & SRequestDetails::fBlobAnnots_Main) {
        mask |= annots;
    }
    if (details.m_AnnotBlobTypes & SRequestDetails::fBlobAnnots_External) {
        mask |= annots << 1;
    }
    if (details.m_AnnotBlobTypes & SRequestDetails::fBlobAnnots_Orphan) {
        mask |= annots << 2;
    }
    return mask;
}

CDataLoader::TTSE_LockSet CVBDataLoader::x_GetRecords(const CSeq_id_Handle& idh,
                                                      TBlobContentsMask mask,
                                                      const SAnnotSelector* sel)
{
    TTSE_LockSet locks;
    // The last test stops masks that have no bit outside kMaskOrphan, so a request for orphan
    // annotations alone returns an empty set without reaching the dispatcher. Orphan bits combined
    // with others pass.
    if (mask == 0 || CReadDispatcher::CannotProcess(idh) || (mask & ~kMaskOrphan) == 0) {
        return locks;
    }
    CVBReaderRequestResult result(this, idh);
    m_Dispatcher->LoadBlobs(result, idh, mask, sel);
    CLoadLockBlobIds blobs(result, idh, sel);
    if (!blobs.IsLoaded()) {
        return locks;
    }
    CFixedBlob_ids blob_ids = blobs.GetData();
    int state = blob_ids.GetState();
    // The no-data bit alone means a plain absence and gives an empty set. Further state bits
    // beside it throw, but only if the mask shares a bit with kMaskWholeEntry.
    // kMaskExternalAndNamed shares none (59680 & 1183 is 0), so external and named annotation
    // lookups return an empty set in that case too.
    if (state & CDataLoader::fBlobState_NoData) {
        if ((mask & kMaskWholeEntry) && state != CDataLoader::fBlobState_NoData) {
            s_BlobStateError(idh.AsString(), state);
        }
        return locks;
    }
    for (const CBlob_Info& info : blob_ids) {
        // The id list can name blobs that were not asked for, so the mask and selector are applied
        // again to each one.
        if (!info.Matches(mask, sel)) {
            continue;
        }
        CLoadLockBlob blob(result, *info.GetBlob_id());
        if (!blob.IsLoaded()) {
            continue;
        }
        CTSE_LoadLock& load_lock = blob.GetTSE_LoadLock();
        // This blob was listed for the id and did load, so a no-data state is an error here
        // whatever the mask says.
        if (load_lock->GetBlobState() & CDataLoader::fBlobState_NoData) {
            s_BlobStateError(info.GetBlob_id()->ToString(), load_lock->GetBlobState());
        }
        locks.insert(s_EntryLock(load_lock));
    }
    // Has to happen before the return, because the request result is local and is destroyed with
    // this method.
    result.SaveLocksTo(locks);
    return locks;
}

CDataLoader::TTSE_LockSet CVBDataLoader::GetRecords(const CSeq_id_Handle& idh,
                                                    EChoice choice)
{
    return x_GetRecords(idh, x_MakeContentMask(choice), nullptr);
}

CDataLoader::TTSE_LockSet
CVBDataLoader::GetDetailedRecords(const CSeq_id_Handle& idh, const SRequestDetails& details)
{
    return x_GetRecords(idh, x_MakeContentMask(details), nullptr);
}

CDataLoader::TTSE_LockSet
CVBDataLoader::GetExternalAnnotRecords(const CSeq_id_Handle& idh, const SAnnotSelector* sel)
{
    return x_GetRecords(idh, kMaskExternalAndNamed, sel);
}

CDataLoader::TTSE_LockSet
CVBDataLoader::GetOrphanAnnotRecords(const CSeq_id_Handle& idh, const SAnnotSelector* sel)
{
    // Named accessions in the selector come first if the loader is set to load them, and
    // m_AlwaysLoadExternal then only widens the mask from 57344 to 59680. Without named accessions
    // that flag alone asks for external blobs. With neither case met, the base class decides.
    if (m_AlwaysLoadNamedAcc && sel && sel->GetNamedAnnotAccessions() &&
        !sel->GetNamedAnnotAccessions()->empty()) {
        return x_GetRecords(idh, m_AlwaysLoadExternal ? kMaskExternalAndNamed : kMaskNamed,
                            sel);
    }
    if (m_AlwaysLoadExternal) {
        return x_GetRecords(idh, kMaskExternal, sel);
    }
    return CDataLoader::GetOrphanAnnotRecords(idh, sel);
}

CDataLoader::TTSE_LockSet
CVBDataLoader::x_GetExternalRecords(const CBioseq_Info& bioseq, const SAnnotSelector* sel,
                                    bool by_selector)
{
    // Sorts a copy, best id first, so that the bioseq's own id order is not changed.
    std::vector<CSeq_id_Handle> ids(bioseq.GetId().begin(), bioseq.GetId().end());
    std::sort(ids.begin(), ids.end(), s_BetterId);
    for (const CSeq_id_Handle& idh : ids) {
        // Only an id that has a core blob is used for the annotation request, and the first such
        // id settles the answer even if its set of records turns out empty.
        if (GetBlobId(idh)) {
            return by_selector ? GetExternalAnnotRecords(idh, sel)
                               : GetRecords(idh, eLoadExtAnnots);
        }
        // A gi has the top score and so is tried first. If it has no core blob, the search ends
        // there and the accessions of the bioseq are not tried.
        if (idh.Which() == CSeq_id::e_Gi) {
            break;
        }
    }
    return TTSE_LockSet();
}

CDataLoader::TTSE_LockSet CVBDataLoader::GetExternalRecords(const CBioseq_Info& bioseq)
{
    return x_GetExternalRecords(bioseq, nullptr, false);
}

CDataLoader::TTSE_LockSet
CVBDataLoader::GetExternalAnnotRecords(const CBioseq_Info& bioseq, const SAnnotSelector* sel)
{
    return x_GetExternalRecords(bioseq, sel, true);
}

CVBDataLoader::TNamedAnnotNames
CVBDataLoader::x_GetNamedAnnotAccessions(const CSeq_id_Handle& idh, const SAnnotSelector& sel)
{
    TNamedAnnotNames names;
    CVBReaderRequestResult result(this, idh);
    CLoadLockBlobIds blobs(result, idh, &sel);
    m_Dispatcher->LoadSeq_idBlob_ids(result, idh, &sel);
    CFixedBlob_ids blob_ids = blobs.GetData();
    int state = blob_ids.GetState();
    if (state & CDataLoader::fBlobState_NoData) {
        // Any state bit beside no-data throws here; there is no contents mask to limit the test as
        // in x_GetRecords. Plain no-data gives an empty set of names.
        if (state != CDataLoader::fBlobState_NoData) {
            s_BlobStateError(idh.AsString(), state);
        }
        return names;
    }
    for (const CBlob_Info& info : blob_ids) {
        if (info.GetAnnotInfo()) {
            const TNamedAnnotNames& found = info.GetAnnotInfo()->GetNamedAnnotNames();
            names.insert(found.begin(), found.end());
        }
    }
    return names;
}

CVBDataLoader::TNamedAnnotNames
CVBDataLoader::GetNamedAnnotAccessions(const CSeq_id_Handle& idh)
{
    SAnnotSelector sel;
    sel.IncludeNamedAnnotAccession("NA*");
    return x_GetNamedAnnotAccessions(idh, sel);
}

CVBDataLoader::TNamedAnnotNames
CVBDataLoader::GetNamedAnnotAccessions(const CSeq_id_Handle& idh, const std::string& named_acc)
{
    SAnnotSelector sel;
    // A name that already carries a zoom level is used as it is. Otherwise level -1 is added, so
    // the selector gets a name with a zoom part in both cases.
    if (ExtractZoomLevel(named_acc, nullptr, nullptr)) {
        sel.IncludeNamedAnnotAccession(named_acc);
    } else {
        sel.IncludeNamedAnnotAccession(CombineWithZoomLevel(named_acc, -1));
    }
    return x_GetNamedAnnotAccessions(idh, sel);
}

CDataLoader::TTSE_Lock CVBDataLoader::ResolveConflict(const CSeq_id_Handle& id,
                                                      const TTSE_LockSet& tse_set)
{
    TTSE_Lock best;
    CVBReaderRequestResult result(this, id);
    for (const CTSE_Lock& tse : tse_set) {
        // GetRealBlobId throws if an entry belongs to another data source, so the whole set must
        // come from this loader.
        CLoadLockBlob blob(result, GetRealBlobId(*tse));
        // The first entry is the default, and it gives way only if it is dead and a later one is
        // not. For {dead, live, live} the second is chosen, for {dead, dead} the first, and an
        // empty set gives an empty lock.
        if (!best || (best->IsDead() && !tse->IsDead())) {
            best = tse;
        }
    }
    return best;
}

CDataLoader::TTSE_Lock CVBDataLoader::GetBlobById(const CBlobIdKey& key)
{
    TRealBlobId blob_id = GetRealBlobId(key);
    CVBReaderRequestResult result(this, CSeq_id_Handle());
    CLoadLockBlob blob(result, blob_id);
    if (!blob.IsLoaded()) {
        m_Dispatcher->LoadBlob(result, blob_id);
    }
    return s_EntryLock(blob.GetTSE_LoadLock());
}


// Batches and chunks.

void CVBDataLoader::GetBlobs(TTSE_LockSets& tse_sets)
{
    CVBReaderRequestResult result(this, CSeq_id_Handle());
    TIds ids;
    // Collects the ids first so that a single LoadBlobSet call covers all of them.
    for (const auto& entry : tse_sets) {
        if (!CReadDispatcher::CannotProcess(entry.first)) {
            ids.push_back(entry.first);
        }
    }
    m_Dispatcher->LoadBlobSet(result, ids);
    for (auto& entry : tse_sets) {
        // The same test as in the first loop: a rejected id was not part of the load, so its set
        // is left as it came.
        if (CReadDispatcher::CannotProcess(entry.first)) {
            continue;
        }
        CLoadLockBlobIds blobs(result, entry.first, nullptr);
        CFixedBlob_ids blob_ids = blobs.GetData();
        for (const CBlob_Info& info : blob_ids) {
            // Only blobs that match the core bit are added, to whatever the set already holds.
            if (!info.Matches(kMaskCore, nullptr)) {
                continue;
            }
            CLoadLockBlob blob(result, *info.GetBlob_id());
            entry.second.insert(s_EntryLock(blob.GetTSE_LoadLock()));
        }
    }
}

void CVBDataLoader::GetChunk(TChunk chunk_info)
{
    // The reserved id is not a chunk the dispatcher is asked for, so it has to be caught before
    // the request is made.
    if (chunk_info->GetChunkId() == kWGSMasterChunkId) {
        CProcessor::LoadWGSMaster(this, chunk_info);
        return;
    }
    CVBReaderRequestResult result(this, CSeq_id_Handle());
    m_Dispatcher->LoadChunk(result, GetRealBlobId(chunk_info->GetBlobId()),
                            chunk_info->GetChunkId());
}

void CVBDataLoader::GetChunks(const TChunkSet& chunks)
{
    // Groups the chunk ids by blob so that each blob takes one LoadChunks call: chunks 1 and 2 of
    // one blob and chunk 5 of another make two calls. Master chunks are loaded during the grouping
    // and so come before the others.
    std::map<CBlobIdKey, CReader::TChunkIds> by_blob;
    for (const TChunk& chunk : chunks) {
        if (chunk->GetChunkId() == kWGSMasterChunkId) {
            CProcessor::LoadWGSMaster(this, chunk);
            continue;
        }
        by_blob[chunk->GetBlobId()].push_back(chunk->GetChunkId());
    }
    for (const auto& blob : by_blob) {
        CVBReaderRequestResult result(this, CSeq_id_Handle());
        m_Dispatcher->LoadChunks(result, GetRealBlobId(blob.first), blob.second);
    }
}

void CVBDataLoader::GC(void)
{
}

void CVBDataLoader::DropTSE(CRef<CTSE_Info> /*tse_info*/)
{
}

} // namespace objects
} // namespace vorn
