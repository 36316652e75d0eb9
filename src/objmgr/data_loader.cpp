/*
 * Answers questions about sequences by loading records and reading the answer out of them, as
 * fallback behaviour for a specific loader to build on. The data comes through GetRecords, which
 * throws here; the single queries reach it directly or through x_FindMatchingBioseq. They report a
 * missing sequence by exception or by a special value, and the Found variants turn the exceptions
 * into a record with a flag. The bulk queries loop over these one id at a time and skip the slots
 * already marked in loaded. Two conversions translate between an EChoice and the finer
 * SRequestDetails.
 */
#include <objmgr/data_loader.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/edit_saver.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>

namespace vorn {
namespace objects {

// An unnamed loader uses its own address as its name, which tells it apart from other loaders
// alive in the process.
CDataLoader::CDataLoader(void)
    : m_Name(NStr::PtrToString(this)), m_DataSource(0)
{
}

CDataLoader::CDataLoader(const std::string& loader_name)
    : m_Name(loader_name.empty() ? NStr::PtrToString(this) : loader_name),
      m_DataSource(0)
{
}

CDataLoader::~CDataLoader(void)
{
}

void CDataLoader::RegisterInObjectManager(CObjectManager& om,
                                          CLoaderMaker_Base& loader_maker,
                                          int is_default, TPriority priority)
{
    om.RegisterDataLoader(loader_maker, CObjectManager::EIsDefault(is_default),
                          priority);
}

// A subclass that leaves this out makes the queries that need records fail with eNotImplemented.
CDataLoader::TTSE_LockSet CDataLoader::GetRecords(const CSeq_id_Handle&, EChoice)
{
    VORN_THROW(CLoaderException, eNotImplemented,
               "CDataLoader::GetRecords() is not implemented in subclass");
}

// Lets a loader that knows only the coarse choices serve detailed requests. The details are
// widened to an EChoice, so more may be loaded than was asked for.
CDataLoader::TTSE_LockSet
CDataLoader::GetDetailedRecords(const CSeq_id_Handle& idh,
                                const SRequestDetails& details)
{
    return GetRecords(idh, DetailsToChoice(details));
}

// Takes the first id that has a blob id and returns its result, even an empty one. The ids all
// name the same sequence, so one is enough.
CDataLoader::TTSE_LockSet CDataLoader::GetExternalRecords(const CBioseq_Info& bioseq)
{
    for (const auto& id : bioseq.GetId()) {
        if (GetBlobId(id)) {
            return GetRecords(id, eLoadExtAnnots);
        }
    }
    return TTSE_LockSet();
}

CDataLoader::TTSE_LockSet
CDataLoader::GetOrphanAnnotRecords(const CSeq_id_Handle& idh, const SAnnotSelector*)
{
    return GetRecords(idh, eLoadOrphanAnnots);
}

CDataLoader::TTSE_LockSet
CDataLoader::GetExternalAnnotRecords(const CSeq_id_Handle& idh, const SAnnotSelector*)
{
    return GetRecords(idh, eLoadExtAnnots);
}

// Unlike GetExternalRecords, this goes on to the next id until a set is not empty. The GetBlobId
// test applies only to loaders that can load by blob id; for others the default GetBlobId would
// rule out every id.
CDataLoader::TTSE_LockSet
CDataLoader::GetExternalAnnotRecords(const CBioseq_Info& bioseq,
                                     const SAnnotSelector* sel)
{
    for (const auto& id : bioseq.GetId()) {
        if (CanGetBlobById() && !GetBlobId(id)) {
            continue;
        }
        TTSE_LockSet ret = GetExternalAnnotRecords(id, sel);
        if (!ret.empty()) {
            return ret;
        }
    }
    return TTSE_LockSet();
}

// Existence is judged by GetIds giving at least one id, so the check can cost a load of the core
// record.
bool CDataLoader::SequenceExists(const CSeq_id_Handle& idh)
{
    TIds ids;
    GetIds(idh, ids);
    return !ids.empty();
}

// Treats a blob that is unavailable because of its state as no records. Other exceptions pass
// through, so a loader failure is not mistaken for a missing sequence.
CDataLoader::TTSE_LockSet
CDataLoader::GetRecordsNoBlobState(const CSeq_id_Handle& idh, EChoice choice)
{
    try {
        return GetRecords(idh, choice);
    }
    catch (CBlobStateException&) {
        return TTSE_LockSet();
    }
}

// Loads the core records for the id and returns the first bioseq that matches it, or null. The
// lock set is local and ends with the call, so a caller that must keep the record locked passes
// tse to receive the lock. When nothing matches, tse is left as it was.
CConstRef<CBioseq_Info>
CDataLoader::x_FindMatchingBioseq(const CSeq_id_Handle& idh, CTSE_Lock* tse)
{
    TTSE_LockSet locks = GetRecordsNoBlobState(idh, eLoadBioseqCore);
    for (const auto& lock : locks) {
        CConstRef<CBioseq_Info> seq = lock->FindMatchingBioseq(idh);
        if (seq) {
            if (tse) {
                *tse = lock;
            }
            return seq;
        }
    }
    return CConstRef<CBioseq_Info>();
}

// ids is not touched when no sequence is found, so callers pass an empty list and read empty as
// not found.
void CDataLoader::GetIds(const CSeq_id_Handle& idh, TIds& ids)
{
    CConstRef<CBioseq_Info> seq = x_FindMatchingBioseq(idh);
    if (seq) {
        ids = seq->GetId();
    }
}

// Two error codes keep two outcomes apart: eNotFound when there is no sequence, eNoData when it
// exists but has no accession. s_Found depends on this split.
CSeq_id_Handle CDataLoader::GetAccVer(const CSeq_id_Handle& idh)
{
    TIds ids;
    GetIds(idh, ids);
    if (ids.empty()) {
        VORN_THROW(CLoaderException, eNotFound,
                   "CDataLoader::GetAccVer() sequence not found");
    }
    CSeq_id_Handle ret = CScope::x_GetAccVer(ids);
    if (!ret) {
        VORN_THROW(CLoaderException, eNoData,
                   "CDataLoader::GetAccVer() sequence doesn't have accession");
    }
    return ret;
}

TGi CDataLoader::GetGi(const CSeq_id_Handle& idh)
{
    TIds ids;
    GetIds(idh, ids);
    if (ids.empty()) {
        VORN_THROW(CLoaderException, eNotFound, "CDataLoader::GetGi() sequence not found");
    }
    TGi ret = CScope::x_GetGi(ids);
    // 0 stands for no GI and is never returned as a result.
    if (ret == 0) {
        VORN_THROW(CLoaderException, eNoData,
                   "CDataLoader::GetGi() sequence doesn't have GI");
    }
    return ret;
}

namespace {
// What a found-record makes of the plain query's loader failures.
template<class TRecord, class TAsk>
TRecord s_Found(CDataLoader& loader, const CSeq_id_Handle& idh, TAsk ask)
{
    // ask fills the record and returns whether it got a value. If it returns false without
    // throwing, the existence check decides found, so a sequence that lacks the value is told
    // apart from an absent one.
    TRecord ret;
    try {
        if (!ask(ret)) {
            ret.found = loader.SequenceExists(idh);
        }
    }
    catch (CLoaderException& exc) {
        // The record is made anew in both cases, since ask may have filled part of it before the
        // throw. For a sequence without a GI, GetGi throws eNoData and the caller gets found as
        // true with a default gi.
        if (exc.GetErrCode() == CLoaderException::eNotFound) {
            ret = TRecord();
        }
        else if (exc.GetErrCode() == CLoaderException::eNoData) {
            ret = TRecord();
            ret.found = true;
        }
        else {
            // Other codes, such as eNotImplemented, are failures of the loader and must not look
            // like an absent sequence.
            throw;
        }
    }
    return ret;
}
}

CDataLoader::SAccVerFound CDataLoader::GetAccVerFound(const CSeq_id_Handle& idh)
{
    return s_Found<SAccVerFound>(*this, idh, [&](SAccVerFound& r) {
        r.accession = GetAccVer(idh);
        return r.found = bool(r.accession);
    });
}

CDataLoader::SGiFound CDataLoader::GetGiFound(const CSeq_id_Handle& idh)
{
    return s_Found<SGiFound>(*this, idh, [&](SGiFound& r) {
        r.gi = GetGi(idh);
        return r.found = r.gi != 0;
    });
}

std::string CDataLoader::GetLabel(const CSeq_id_Handle& idh)
{
    TIds ids;
    GetIds(idh, ids);
    // The qualifier is needed: inside the class the plain name would find this member instead of
    // the free function.
    return ids.empty() ? std::string() : objects::GetLabel(ids);
}

// -1 means that no sequence was found, and GetTaxIds relies on it. A 0 from the bioseq counts as
// an answer.
int CDataLoader::GetTaxId(const CSeq_id_Handle& idh)
{
    CConstRef<CBioseq_Info> seq = x_FindMatchingBioseq(idh);
    return seq ? seq->GetTaxId() : -1;
}

// kInvalidSeqPos is the not-found value, so a length of 0 stays distinct from a missing sequence.
TSeqPos CDataLoader::GetSequenceLength(const CSeq_id_Handle& idh)
{
    CConstRef<CBioseq_Info> seq = x_FindMatchingBioseq(idh);
    return seq ? seq->GetBioseqLength() : kInvalidSeqPos;
}

CSeq_inst::TMol CDataLoader::GetSequenceType(const CSeq_id_Handle& idh)
{
    CConstRef<CBioseq_Info> seq = x_FindMatchingBioseq(idh);
    if (!seq) {
        VORN_THROW(CLoaderException, eNotFound,
                   "CDataLoader::GetSequenceType() sequence not found");
    }
    // An unset molecule type and an explicit eMol_not_set are treated alike; both end in eNoData.
    CSeq_inst::TMol mol = seq->IsSetInst_Mol() ? seq->GetInst_Mol()
        : CSeq_inst::eMol_not_set;
    if (mol == CSeq_inst::eMol_not_set) {
        VORN_THROW(CLoaderException, eNoData,
                   "CDataLoader::GetSequenceType() type not set");
    }
    return mol;
}

CDataLoader::STypeFound CDataLoader::GetSequenceTypeFound(const CSeq_id_Handle& idh)
{
    return s_Found<STypeFound>(*this, idh, [&](STypeFound& r) {
        r.mol_type = GetSequenceType(idh);
        return r.found = r.mol_type != CSeq_inst::eMol_not_set;
    });
}

// Calls GetRecords directly, not GetRecordsNoBlobState, because the exception carries the very
// state asked for. Records that load but hold no match give the combined not-found flags.
int CDataLoader::GetSequenceState(const CSeq_id_Handle& idh)
{
    const int kNotFound = fBlobState_NotFound | fBlobState_NoData;
    TTSE_LockSet locks;
    try {
        locks = GetRecords(idh, eLoadBioseqCore);
    }
    catch (CBlobStateException& exc) {
        return exc.GetBlobState();
    }
    for (const auto& lock : locks) {
        if (lock->FindMatchingBioseq(idh)) {
            return lock->GetBlobState();
        }
    }
    return kNotFound;
}

// No hash is available at this level, so the method throws either way. The existence check only
// picks the code that s_Found will read.
int CDataLoader::GetSequenceHash(const CSeq_id_Handle& idh)
{
    if (SequenceExists(idh)) {
        VORN_THROW(CLoaderException, eNoData,
                   "CDataLoader::GetSequenceHash() sequence hash not set");
    }
    VORN_THROW(CLoaderException, eNotFound,
               "CDataLoader::GetSequenceHash() sequence not found");
}

// With the GetSequenceHash above, an existing sequence ends as found through eNoData, while
// hash_known keeps its default. A returned hash of 0 also counts as unknown and leads to the
// existence check.
CDataLoader::SHashFound CDataLoader::GetSequenceHashFound(const CSeq_id_Handle& idh)
{
    return s_Found<SHashFound>(*this, idh, [&](SHashFound& r) {
        r.hash = GetSequenceHash(idh);
        r.hash_known = r.hash != 0;
        return r.found = r.hash != 0;
    });
}

// loaded and ret are indexed in parallel with ids, so both must be at least as long. A slot is
// marked once the sequence is found, even if it has no accession: the empty handle is then the
// answer, and a later pass over the same arrays skips it. Slots not found are left untouched.
void CDataLoader::GetAccVers(const TIds& ids, TLoaded& loaded, TIds& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        SAccVerFound data = GetAccVerFound(ids[i]);
        if (data.found) {
            ret[i] = data.accession;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetGis(const TIds& ids, TLoaded& loaded, TGis& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        SGiFound data = GetGiFound(ids[i]);
        // found says that the sequence exists, not that it has a GI, so a gi of 0 can be stored
        // here.
        if (data.found) {
            ret[i] = data.gi;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetLabels(const TIds& ids, TLoaded& loaded, TLabels& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        std::string label = GetLabel(ids[i]);
        // An empty label is the only not-found sign GetLabel gives, so the slot stays open for
        // another try.
        if (!label.empty()) {
            ret[i] = label;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetTaxIds(const TIds& ids, TLoaded& loaded, TTaxIds& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        int taxid = GetTaxId(ids[i]);
        // Only -1 leaves the slot open; a taxid of 0 is stored.
        if (taxid != -1) {
            ret[i] = taxid;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                                     TSequenceLengths& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        TSeqPos length = GetSequenceLength(ids[i]);
        if (length != kInvalidSeqPos) {
            ret[i] = length;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetSequenceTypes(const TIds& ids, TLoaded& loaded,
                                   TSequenceTypes& ret)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        STypeFound data = GetSequenceTypeFound(ids[i]);
        // A sequence without a molecule type is marked as loaded too, with the record's default
        // type.
        if (data.found) {
            ret[i] = data.mol_type;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetSequenceStates(const TIds& ids, TLoaded& loaded,
                                    TSequenceStates& ret)
{
    const int kNotFound = fBlobState_NotFound | fBlobState_NoData;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        int state = GetSequenceState(ids[i]);
        // Only the exact pair of flags means not found. A state with just one of them, or with
        // further flags added, is stored as an answer.
        if (state != kNotFound) {
            ret[i] = state;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetSequenceHashes(const TIds& ids, TLoaded& loaded,
                                    TSequenceHashes& ret, THashKnown& known)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i]) {
            continue;
        }
        SHashFound data = GetSequenceHashFound(ids[i]);
        if (data.found) {
            ret[i] = data.hash;
            // Tells the caller whether the stored hash is a real one. When only existence was
            // established, the slot is loaded but its hash is not known.
            known[i] = data.hash_known;
            loaded[i] = true;
        }
    }
}

void CDataLoader::GetBlobs(TTSE_LockSets& tse_sets)
{
    for (auto& entry : tse_sets) {
        // The caller supplies the ids as keys, and a lock set already stored under a key is
        // replaced. An exception for one id ends the loop before the later ids are loaded.
        entry.second = GetRecords(entry.first, eLoadBlob);
    }
}

CDataLoader::TBlobId CDataLoader::GetBlobId(const CSeq_id_Handle&)
{
    return TBlobId();
}

CDataLoader::TBlobId CDataLoader::GetBlobIdFromString(const std::string&) const
{
    VORN_THROW(CLoaderException, eNotImplemented,
               "CDataLoader::GetBlobIdFromString(str) is not implemented in subclass");
}

CDataLoader::TBlobVersion CDataLoader::GetBlobVersion(const CBlobIdKey&)
{
    return 0;
}

// Goes together with GetBlobById, which throws here. A subclass that returns true also needs a
// working GetBlobId, because GetExternalAnnotRecords then skips ids without a blob id.
bool CDataLoader::CanGetBlobById(void) const
{
    return false;
}

CDataLoader::TTSE_Lock CDataLoader::GetBlobById(const CBlobIdKey&)
{
    VORN_THROW(CLoaderException, eNotImplemented,
               "CDataLoader::GetBlobById() is not implemented in subclass");
}

// Spells out a choice as sequence ranges, an annotation type and a kind of blob. The type numbers
// are those DetailsToChoice reads back: 0 for all annotations, 1 for features, 2 for aligns, 3 for
// graphs. eLoadBlob, eLoadBioseq and eLoadBioseqCore give equal details, so the way back cannot
// tell them apart.
CDataLoader::SRequestDetails CDataLoader::ChoiceToDetails(EChoice choice) const
{
    SRequestDetails details;
    // -1 means no annotations; 0 cannot serve for that because it is the type that stands for all
    // of them.
    int annot_type = -1;
    int blob_types = 0;
    bool sequence = false;
    switch (choice) {
    case eLoadBlob:
    case eLoadBioseq:
    case eLoadBioseqCore:
        sequence = true;
        annot_type = 0;
        blob_types = SRequestDetails::fBlobAnnots_Main;
        break;
    case eLoadSequence:
        sequence = true;
        break;
    case eLoadFeatures:
        annot_type = 1;
        blob_types = SRequestDetails::fBlobAnnots_Main;
        break;
    case eLoadGraphs:
        annot_type = 3;
        blob_types = SRequestDetails::fBlobAnnots_Main;
        break;
    case eLoadAligns:
        annot_type = 2;
        blob_types = SRequestDetails::fBlobAnnots_Main;
        break;
    case eLoadAnnots:
        annot_type = 0;
        blob_types = SRequestDetails::fBlobAnnots_Main;
        break;
    case eLoadExtFeatures:
        annot_type = 1;
        blob_types = SRequestDetails::fBlobAnnots_External;
        break;
    case eLoadExtGraphs:
        annot_type = 3;
        blob_types = SRequestDetails::fBlobAnnots_External;
        break;
    case eLoadExtAligns:
        annot_type = 2;
        blob_types = SRequestDetails::fBlobAnnots_External;
        break;
    case eLoadExtAnnots:
        annot_type = 0;
        blob_types = SRequestDetails::fBlobAnnots_External;
        break;
    case eLoadOrphanAnnots:
        annot_type = 0;
        blob_types = SRequestDetails::fBlobAnnots_Orphan;
        break;
    case eLoadAll:
        sequence = true;
        annot_type = 0;
        blob_types = SRequestDetails::fBlobAnnots_All;
        break;
    // eLoadCore ends up here: it asks for nothing extra, so the details stay as constructed.
    default:
        break;
    }
    if (sequence) {
        details.m_SeqMapRange.SetFrom(0);
        details.m_SeqDataRange.SetFrom(0);
    }
    if (annot_type >= 0) {
        // The default annotation name is the only key, since a choice has no means to single out
        // named annotations.
        details.m_AnnotTypes[CAnnotName()].insert(SAnnotTypeSelector(Uint1(annot_type)));
        details.m_AnnotBlobTypes = blob_types;
    }
    return details;
}

// Finds the narrowest choice that covers the selectors, whatever annotation names they stand
// under. Types 1 and 1 stay eLoadFeatures, while 1 and 3 widen to eLoadAnnots. Types outside 0 to
// 3 are skipped, and with no usable selector the result is eLoadCore.
CDataLoader::EChoice
CDataLoader::DetailsToChoice(const SRequestDetails::TAnnotSet& annots) const
{
    EChoice ret = eLoadCore;
    for (const auto& entry : annots) {
        for (const auto& sel : entry.second) {
            EChoice proposal;
            switch (sel.GetAnnotType()) {
            case 0: return eLoadAnnots;
            case 1: proposal = eLoadFeatures; break;
            case 3: proposal = eLoadGraphs; break;
            case 2: proposal = eLoadAligns; break;
            default: continue;
            }
            if (proposal == ret) {
                continue;
            }
            // eLoadCore doubles as nothing chosen yet. A second, different kind has no choice of
            // its own short of all annotations.
            if (ret != eLoadCore) {
                return eLoadAnnots;
            }
            ret = proposal;
        }
    }
    return ret;
}

CDataLoader::EChoice CDataLoader::DetailsToChoice(const SRequestDetails& details) const
{
    EChoice annots = DetailsToChoice(details.m_AnnotTypes);
    // One non-empty range, map or data, is enough to count as a request for sequence.
    bool sequence = !details.m_SeqMapRange.Empty() || !details.m_SeqDataRange.Empty();
    int c;
    switch (details.m_AnnotBlobTypes) {
    // Without a kind of blob the annotation types have no effect.
    case 0:
        return sequence ? eLoadSequence : eLoadCore;
    case SRequestDetails::fBlobAnnots_Main:
        c = annots;
        break;
    // Both families must list their members in the same order, or the shift lands on a wrong
    // choice. Type 2 gives eLoadAligns, which moves to eLoadExtAligns.
    case SRequestDetails::fBlobAnnots_External:
        // the external counterpart of a main-blob choice
        c = annots + (eLoadExtFeatures - eLoadFeatures);
        break;
    case SRequestDetails::fBlobAnnots_Orphan:
        // No choice combines sequence with orphan annotations alone, so that pair widens to
        // everything.
        return sequence ? eLoadAll : eLoadOrphanAnnots;
    // Covers fBlobAnnots_All and mixtures of blob kinds, which no narrower choice can express.
    default:
        return eLoadAll;
    }
    if (!sequence) {
        return EChoice(c);
    }
    if (c == eLoadCore) {
        return eLoadSequence;
    }
    // Relies on the main-blob annotation choices being adjacent in the enum. Sequence plus one of
    // them becomes the whole blob, while sequence plus external annotations falls through to
    // eLoadAll.
    if (c >= eLoadFeatures && c <= eLoadAnnots) {
        return eLoadBlob;
    }
    return eLoadAll;
}

void CDataLoader::GetChunk(TChunk)
{
    VORN_THROW(CLoaderException, eNotImplemented,
               "CDataLoader::GetChunk() is not implemented in subclass");
}

// Loads one chunk after another, so an exception leaves the later chunks unloaded. A loader that
// can fetch several in one request gains by replacing this.
void CDataLoader::GetChunks(const TChunkSet& chunks)
{
    for (const auto& chunk : chunks) {
        GetChunk(chunk);
    }
}

void CDataLoader::DropTSE(CRef<CTSE_Info>)
{
}

// Makes no choice among the candidates; the empty lock says so.
CDataLoader::TTSE_Lock CDataLoader::ResolveConflict(const CSeq_id_Handle&,
                                                    const TTSE_LockSet&)
{
    return TTSE_Lock();
}

void CDataLoader::GC(void)
{
}

CRef<IEditSaver> CDataLoader::GetEditSaver(void) const
{
    return CRef<IEditSaver>();
}

CDataLoader::TPriority CDataLoader::GetDefaultPriority(void) const
{
    return 99;
}

// A flat guess that ignores the chunk. Fed to EstimateLoadSeconds it gives 32000 * 1e-7 + 0.001 =
// 0.0042 seconds.
Uint4 CDataLoader::EstimateLoadBytes(const CTSE_Chunk_Info&) const
{
    return 32000;
}

// A fixed millisecond per load plus a rate of 10 million bytes per second.
double CDataLoader::EstimateLoadSeconds(const CTSE_Chunk_Info&, Uint4 bytes) const
{
    return bytes * 1e-7 + 0.001;
}

// The largest 32-bit unsigned value, so in practice there is no limit unless a subclass sets one.
unsigned CDataLoader::GetDefaultBlobCacheSizeLimit(void) const
{
    return 4294967295u;
}

} // namespace objects
} // namespace vorn
