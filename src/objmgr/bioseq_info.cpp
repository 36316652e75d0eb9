/*
 * Keeps one Bioseq object together with what is derived from it: id handles, annotation infos and
 * a sequence map built on demand. Sequence data and history assembly can stay behind as numbered
 * chunks until a reader asks for them; x_Update then leads to x_DoUpdate, which loads them. A
 * built map is the authority on length, and edits made in it are copied to the Seq-inst by that
 * same update. Setters for length, data and extension therefore update first and drop the map
 * second. Attaching to a TSE or data source registers the ids and the object there, and detaching
 * takes them out again.
 */
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_map.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seg_ext.hpp>
#include <objects/seq/Ref_ext.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/general/User_field.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

/// The Bioseqs whose length is being computed, outermost first: a
/// `whole` reference back into them is a cycle.
class CBioseq_Info::CLengthWalk
{
public:
    // Throws if the Bioseq is already on the path, and leaves the path unchanged in that case.
    void Enter(const CBioseq_Info* seq)
    {
        if (std::find(m_Path.begin(), m_Path.end(), seq) != m_Path.end()) {
            VORN_THROW(CObjMgrException, eOtherError,
                       "CBioseq_Info::x_CalcBioseqLength: failed: "
                       "whole reference cycle at " + seq->IdString());
        }
        m_Path.push_back(seq);
    }
    // Makes the Bioseq available again once it is finished. Two whole references to the same
    // Bioseq side by side are therefore fine; only one nested inside itself is a cycle.
    void Leave(void) { m_Path.pop_back(); }
private:
    std::vector<const CBioseq_Info*> m_Path;
};

// In both fields -1 means none: no fetch policy computed yet and no assembly chunk pending.
CBioseq_Info::CBioseq_Info(CBioseq& seq)
    : m_FetchPolicyCache(-1), m_AssemblyChunkId(-1)
{
    x_SetObject(seq);
}

// Copies the Bioseq, its id handles and its annotations, but not the sequence map: a map has a
// single owner, so the new info builds its own when asked.
CBioseq_Info::CBioseq_Info(const CBioseq_Info& info, TObjectCopyMap* copy_map)
    : TParent(info, copy_map), m_FetchPolicyCache(info.m_FetchPolicyCache.load()),
      m_SeqDataChunkIds(info.m_SeqDataChunkIds), m_AssemblyChunkId(info.m_AssemblyChunkId)
{
    // Without a copy map the source is completed first, so that the assignment below takes over
    // loaded data.
    if (!copy_map) {
        info.x_UpdateComplete();
    }
    CRef<CBioseq> seq(new CBioseq);
    seq->Assign(*info.m_Bioseq);
    // Annotations come from the source's annotation infos through x_SetAnnot below, not from the
    // plain object just assigned.
    seq->ResetAnnot();
    m_Bioseq = seq;
    m_IdHandles = info.m_IdHandles;
    if (!info.m_Annot.empty()) {
        x_SetAnnot(info, copy_map);
    }
}

CBioseq_Info::~CBioseq_Info(void)
{
    // Others may still hold a reference to the map, so its pointer back to this info has to be
    // cleared before the info goes away.
    x_ResetSeqMap();
}

// Takes over the object and derives the id handles and annotation infos from it. If no data source
// is attached yet, x_DSAttachContents registers the object later.
void CBioseq_Info::x_SetObject(CBioseq& seq)
{
    m_Bioseq.Reset(&seq);
    if (HasDataSource()) {
        x_DSMapObject(m_Bioseq, GetDataSource());
    }
    if (seq.IsSetId()) {
        for (const auto& id : seq.GetId()) {
            // m_IdHandles lists the same ids as the Bioseq, in the same order; AddId, RemoveId and
            // ResetId keep the two lists in step.
            m_IdHandles.push_back(CSeq_id_Handle::GetHandle(*id));
        }
    }
    if (seq.IsSetAnnot()) {
        x_SetAnnot();
    }
}

// The stored object may lag behind pending chunks and map edits, so it is given out after a full
// update. GetBioseqCore asks for less and may leave chunks unloaded.
CConstRef<CBioseq> CBioseq_Info::GetCompleteBioseq(void) const
{
    x_UpdateComplete();
    return m_Bioseq;
}

CConstRef<CBioseq> CBioseq_Info::GetBioseqCore(void) const
{
    x_UpdateCore();
    return m_Bioseq;
}

bool CBioseq_Info::IsSetId(void) const
{
    return m_Bioseq->IsSetId();
}

bool CBioseq_Info::HasId(const CSeq_id_Handle& id) const
{
    return std::find(m_IdHandles.begin(), m_IdHandles.end(), id) != m_IdHandles.end();
}

// Changes the handles, the object's id list and the TSE index together. A duplicate returns false
// and changes nothing. Without a TSE the index step is left to x_TSEAttachContents.
bool CBioseq_Info::AddId(const CSeq_id_Handle& id)
{
    if (HasId(id)) {
        return false;
    }
    m_IdHandles.push_back(id);
    // The handle's CSeq_id is shared, so the Bioseq gets a copy of its own.
    CRef<CSeq_id> seq_id(new CSeq_id);
    seq_id->Assign(*id.GetSeqId());
    m_Bioseq->SetId().push_back(seq_id);
    if (HasTSE_Info()) {
        GetTSE_Info().x_SetBioseqId(id, this);
    }
    return true;
}

bool CBioseq_Info::RemoveId(const CSeq_id_Handle& id)
{
    auto it = std::find(m_IdHandles.begin(), m_IdHandles.end(), id);
    if (it == m_IdHandles.end()) {
        return false;
    }
    m_IdHandles.erase(it);
    auto& ids = m_Bioseq->SetId();
    for (auto o = ids.begin(); o != ids.end(); ++o) {
        // The object's list holds CSeq_id objects, so each is turned into a handle to be compared
        // by value and not by address.
        if (CSeq_id_Handle::GetHandle(**o) == id) {
            ids.erase(o);
            break;
        }
    }
    if (HasTSE_Info()) {
        GetTSE_Info().x_ResetBioseqId(id, this);
        const CBioObjectId& bid = GetBioObjectId();
        // The object id by which the TSE knows this Bioseq may be the id just removed. A new one
        // is then registered, after the old id has left m_IdHandles.
        if (bid.GetType() == CBioObjectId::eSeqId && bid.GetSeqId() == id) {
            SetBioObjectId(GetTSE_Info().x_RegisterBioObject(*this));
        }
    }
    return true;
}

void CBioseq_Info::ResetId(void)
{
    if (HasTSE_Info()) {
        // Must run before the list is cleared, since the list tells which index entries to
        // withdraw.
        for (const auto& id : m_IdHandles) {
            GetTSE_Info().x_ResetBioseqId(id, this);
        }
    }
    m_IdHandles.clear();
    m_Bioseq->ResetId();
    if (HasTSE_Info()) {
        SetBioObjectId(GetTSE_Info().x_RegisterBioObject(*this));
    }
}

// Joins the ids with " | ", giving "A | B" for two of them and an empty string for none. The cycle
// error uses it to name the Bioseq.
std::string CBioseq_Info::IdString(void) const
{
    std::string ret;
    for (const auto& id : m_IdHandles) {
        if (!ret.empty()) {
            ret += " | ";
        }
        ret += id.AsString();
    }
    return ret;
}

bool CBioseq_Info::IsSetInst(void) const
{
    return m_Bioseq->IsSetInst();
}

// Loads pending sequence and assembly chunks and copies map edits back before it answers. The
// getters for single fields such as mol or repr read the object directly and trigger no loading.
const CSeq_inst& CBioseq_Info::GetInst(void) const
{
    x_Update(fUpdate_SeqData | fUpdate_Assembly);
    return m_Bioseq->GetInst();
}

bool CBioseq_Info::IsSetInst_Mol(void) const
{
    return IsSetInst() && m_Bioseq->GetInst().IsSetMol();
}

CBioseq_Info::TInst_Mol CBioseq_Info::GetInst_Mol(void) const
{
    return m_Bioseq->GetInst().GetMol();
}

bool CBioseq_Info::IsSetInst_Length(void) const
{
    return IsSetInst() && m_Bioseq->GetInst().IsSetLength();
}

TSeqPos CBioseq_Info::GetInst_Length(void) const
{
    CConstRef<CSeqMap> map;
    {
        // The lock covers just the copying of the reference. That reference keeps the map alive if
        // another thread drops it while GetLength runs unlocked.
        CFastMutexGuard guard(m_SequenceMapMutex);
        map = m_SequenceMap;
    }
    // a built map is the current truth: edits go there first
    return map ? map->GetLength(0) : m_Bioseq->GetInst().GetLength();
}

void CBioseq_Info::x_SetChangedSeqMap(void)
{
    // both the core and the Seq-inst readers rewrite it before they answer
    x_SetNeedUpdate(fUpdate_Core | fUpdate_SeqData);
}

// Does the delayed work for the requested flags: loads chunks first, then copies an edited map
// into the Seq-inst, and leaves the rest to the base class.
void CBioseq_Info::x_DoUpdate(TNeedUpdateFlags flags)
{
    if ((flags & fUpdate_SeqData) && !m_SeqDataChunkIds.empty()) {
        x_LoadChunks(m_SeqDataChunkIds);
    }
    if ((flags & fUpdate_Assembly) && m_AssemblyChunkId >= 0) {
        x_LoadChunk(m_AssemblyChunkId);
    }
    if (flags & (fUpdate_Core | fUpdate_SeqData)) {
        CRef<CSeqMap> map;
        {
            CFastMutexGuard guard(m_SequenceMapMutex);
            // A counted reference is taken under the lock, so the write below can run without
            // holding it.
            map.Reset(const_cast<CSeqMap*>(m_SequenceMap.GetPointerOrNull()));
        }
        if (map && map->x_IsInstOutdated()) {
            // Cleared before the write, so that a mark set meanwhile is kept for the next update.
            map->x_SetInstOutdated(false);
            map->x_DoUpdateSeq_inst(m_Bioseq->SetInst());
        }
    }
    TParent::x_DoUpdate(flags);
}

// Holds the lock through the build, so that threads asking at the same time get one map. The owner
// link ties the map to this info, and x_ResetSeqMap undoes it.
const CSeqMap& CBioseq_Info::GetSeqMap(void) const
{
    CFastMutexGuard guard(m_SequenceMapMutex);
    if (!m_SequenceMap) {
        CRef<CSeqMap> map = CSeqMap::CreateSeqMapForBioseq(*m_Bioseq);
        map->x_SetOwnerBioseq(this);
        m_SequenceMap = map;
    }
    return *m_SequenceMap;
}

// Computes the length without a scope, so whole references can be followed inside this TSE alone.
// The walk object is local: if an exception skips a Leave, the unfinished path goes with it.
TSeqPos CBioseq_Info::GetBioseqLength(void) const
{
    CLengthWalk walk;
    return x_GetBioseqLength(walk);
}

TSeqPos CBioseq_Info::x_GetBioseqLength(CLengthWalk& walk) const
{
    // A stored length ends the recursion, so it also breaks a cycle. If A and B refer to each
    // other as a whole and neither has a length, the path grows to A, B and the second A throws;
    // if B stores 500, A gets 500.
    if (IsSetInst_Length()) {
        return GetInst_Length();
    }
    walk.Enter(this);
    TSeqPos length = x_CalcBioseqLength(GetInst(), walk);
    walk.Leave();
    return length;
}

namespace {
// Being noreturn, it lets the default cases below end without a return value.
[[noreturn]] void s_LengthFailed(const char* why)
{
    VORN_THROW(CObjMgrException, eOtherError,
               std::string("CBioseq_Info::x_CalcBioseqLength: failed: ") + why);
}
}

// Adds up the lengths of the pieces in Seq-inst.ext. A Seq-inst without an extension throws, even
// if it holds sequence data, because no length is derived from the data itself.
TSeqPos CBioseq_Info::x_CalcBioseqLength(const CSeq_inst& inst,
                                         CLengthWalk& walk) const
{
    if (!inst.IsSetExt()) {
        s_LengthFailed("Seq-inst.ext is not set");
    }
    // a location's length; `whole` follows the reference inside this entry
    struct SLoc {
        const CBioseq_Info& self;
        CLengthWalk& walk;
        TSeqPos operator()(const CSeq_loc& loc) const
        {
            switch (loc.Which()) {
            // Gaps and empty locations add nothing.
            case CSeq_loc::e_not_set:
            case CSeq_loc::e_Null:
            case CSeq_loc::e_Empty:
                return 0;
            case CSeq_loc::e_Whole: {
                // Looks in this entry alone; a Bioseq found there goes through the same walk, so
                // that cycles are seen across levels.
                CConstRef<CBioseq_Info> seq = self.GetTSE_Info()
                    .FindMatchingBioseq(CSeq_id_Handle::GetHandle(loc.GetWhole()));
                if (!seq) {
                    s_LengthFailed("external whole reference");
                }
                return seq->x_GetBioseqLength(walk);
            }
            case CSeq_loc::e_Int:
                return Interval(loc.GetInt());
            case CSeq_loc::e_Packed_int: {
                TSeqPos sum = 0;
                for (const auto& i : loc.GetPacked_int().Get()) {
                    sum += Interval(*i);
                }
                return sum;
            }
            case CSeq_loc::e_Pnt:
                return 1;
            case CSeq_loc::e_Packed_pnt:
                return TSeqPos(loc.GetPacked_pnt().GetPoints().size());
            case CSeq_loc::e_Mix: {
                TSeqPos sum = 0;
                for (const auto& l : loc.GetMix().Get()) {
                    // Members can be of any kind, mixes included, so the functor calls itself.
                    sum += (*this)(*l);
                }
                return sum;
            }
            case CSeq_loc::e_Equiv: {
                TSeqPos sum = 0;
                for (const auto& l : loc.GetEquiv().Get()) {
                    sum += (*this)(*l);
                }
                return sum;
            }
            default:
                s_LengthFailed("bad Seq-loc type");
            }
        }
        static TSeqPos Interval(const CSeq_interval& i)
        {
            TSeqPos from = i.GetFrom(), to = i.GetTo();
            // Both ends are inclusive: 10 to 19 gives 10. A reversed interval counts as 0; for 5
            // to 3 the unsigned subtraction would wrap round to a huge number.
            return to < from ? 0 : to - from + 1;
        }
    } loc_length{*this, walk};

    const CSeq_ext& ext = inst.GetExt();
    switch (ext.Which()) {
    case CSeq_ext::e_Seg: {
        TSeqPos sum = 0;
        for (const auto& loc : ext.GetSeg().Get()) {
            sum += loc_length(*loc);
        }
        return sum;
    }
    case CSeq_ext::e_Ref:
        return loc_length(ext.GetRef());
    case CSeq_ext::e_Delta: {
        TSeqPos sum = 0;
        // Literals bring their own length: a location 0 to 99 followed by a literal of 50 gives
        // 150.
        for (const auto& seg : ext.GetDelta().Get()) {
            switch (seg->Which()) {
            case CDelta_seq::e_Loc:
                sum += loc_length(seg->GetLoc());
                break;
            case CDelta_seq::e_Literal:
                sum += seg->GetLiteral().GetLength();
                break;
            default:
                s_LengthFailed("bad Delta-seq type");
            }
        }
        return sum;
    }
    default:
        s_LengthFailed("bad Seg-ext type");
    }
}

// Prefers a source descriptor and looks for an org descriptor when there is none. Zero covers both
// a missing organism and one without a usable taxon entry.
int CBioseq_Info::GetTaxId(void) const
{
    const COrg_ref* org = 0;
    if (const CSeqdesc* desc = x_SearchFirstDesc(CSeqdesc::e_Source)) {
        org = &desc->GetSource().GetOrg();
    }
    else if (const CSeqdesc* desc = x_SearchFirstDesc(CSeqdesc::e_Org)) {
        org = &desc->GetOrg();
    }
    if (!org) {
        return 0;
    }
    // A getter throws when the field holds another variant, for example a text tag where a number
    // is expected; the result is then 0.
    try {
        for (const auto& db : org->GetDb()) {
            if (db->GetDb() == "taxon") {
                return db->GetTag().GetId();
            }
        }
    }
    catch (CException&) {
    }
    return 0;
}

// Reads the policy from a user descriptor: 1 for near features, 2 for far ones, 0 for anything
// else. The answer is cached in an atomic, so threads that compute it at the same time do no harm
// by storing it one after the other.
int CBioseq_Info::GetFeatureFetchPolicy(void) const
{
    int cached = m_FetchPolicyCache.load();
    if (cached != -1) {
        return cached;
    }
    int policy = 0;
    if (m_Bioseq->IsSetDescr()) {
        for (const auto& desc : m_Bioseq->GetDescr().Get()) {
            if (!desc->IsUser()) {
                continue;
            }
            const CUser_object& user = desc->GetUser();
            if (!user.GetType().IsStr() || user.GetType().GetStr() != "FeatureFetchPolicy") {
                continue;
            }
            // Kept apart from the value because 0 can be a decision too: a Policy field with an
            // unknown text ends the search with 0, and a later descriptor saying OnlyNearFeatures
            // is not consulted.
            bool decided = false;
            for (const auto& field : user.GetData()) {
                if (!field->GetLabel().IsStr() || field->GetLabel().GetStr() != "Policy" ||
                    !field->GetData().IsStr()) {
                    continue;
                }
                const std::string& value = field->GetData().GetStr();
                policy = value == "OnlyNearFeatures" ? 1
                    : value == "AllowFarFeatures" ? 2 : 0;
                decided = true;
                break;
            }
            if (decided) {
                break;
            }
        }
    }
    m_FetchPolicyCache.store(policy);
    return policy;
}

// The first id of a listed type decides, so the order of ids matters: for a local id, an e_Other
// and an e_Embl the result is 2. It is 0 when no id has a listed type.
int CBioseq_Info::GetSequenceClass(void) const
{
    for (const auto& id : m_IdHandles) {
        switch (id.Which()) {
        case CSeq_id::e_Velbrin:
        case CSeq_id::e_Embl:
        case CSeq_id::e_Ddbj:
            return 1;
        case CSeq_id::e_Other:
            return 2;
        case CSeq_id::e_Tpg:
        case CSeq_id::e_Tpe:
        case CSeq_id::e_Tpd:
            return 3;
        default:
            break;
        }
    }
    return 0;
}

bool CBioseq_Info::IsSetInst_Repr(void) const
{
    return IsSetInst() && m_Bioseq->GetInst().IsSetRepr();
}

CSeq_inst::TRepr CBioseq_Info::GetInst_Repr(void) const
{
    return m_Bioseq->GetInst().GetRepr();
}

bool CBioseq_Info::IsSetInst_Strand(void) const
{
    return IsSetInst() && m_Bioseq->GetInst().IsSetStrand();
}

CSeq_inst::TStrand CBioseq_Info::GetInst_Strand(void) const
{
    return m_Bioseq->GetInst().GetStrand();
}

CSeq_inst::TTopology CBioseq_Info::GetInst_Topology(void) const
{
    const CSeq_inst& inst = m_Bioseq->GetInst();
    // An unset topology reads as linear.
    return inst.IsSetTopology() ? inst.GetTopology() : CSeq_inst::eTopology_linear;
}

bool CBioseq_Info::x_IsSetDescr(void) const
{
    return m_Bioseq->IsSetDescr();
}

const CSeq_descr& CBioseq_Info::x_GetDescr(void) const
{
    return m_Bioseq->GetDescr();
}

CSeq_descr& CBioseq_Info::x_SetDescr(void)
{
    return m_Bioseq->SetDescr();
}

void CBioseq_Info::x_SetDescr(CSeq_descr& descr)
{
    m_Bioseq->SetDescr(descr);
}

// Sequence data may be split over several chunks, so the ids add up. The flag is needed too: it
// tells x_Update that there is something to load.
void CBioseq_Info::x_AddSeq_dataChunkId(int chunk_id)
{
    m_SeqDataChunkIds.push_back(chunk_id);
    x_SetNeedUpdate(fUpdate_SeqData);
}

void CBioseq_Info::x_AddAssemblyChunkId(int chunk_id)
{
    // There is room for one assembly chunk; a later id replaces the earlier one.
    m_AssemblyChunkId = chunk_id;
    x_SetNeedUpdate(fUpdate_Assembly);
}

// Takes the map mutex itself, so a caller must not be holding it. The next GetSeqMap() builds a
// new map from the Seq-inst as it is then.
void CBioseq_Info::x_ResetSeqMap(void)
{
    CFastMutexGuard guard(m_SequenceMapMutex);
    if (m_SequenceMap) {
        const_cast<CSeqMap&>(*m_SequenceMap).x_SetOwnerBioseq(0);
        m_SequenceMap.Reset();
    }
}

void CBioseq_Info::x_AttachMap(CSeqMap& seq_map)
{
    CFastMutexGuard guard(m_SequenceMapMutex);
    // The pairing is one to one: this info must have no map yet, and the map must have no owner.
    if (m_SequenceMap || seq_map.x_GetOwnerBioseq()) {
        VORN_THROW(CObjMgrException, eAddDataError,
                   "CBioseq_Info::AttachMap: bioseq already has SeqMap");
    }
    m_SequenceMap.Reset(&seq_map);
    seq_map.x_SetOwnerBioseq(this);
}

void CBioseq_Info::SetInst(CSeq_inst& inst)
{
    x_ResetSeqMap();
    // The pending chunks belong to the old Seq-inst; if their ids stayed, a later update would
    // load them into the new one.
    m_SeqDataChunkIds.clear();
    m_Bioseq->SetInst(inst);
}

void CBioseq_Info::ResetInst(void)
{
    if (IsSetInst()) {
        x_ResetSeqMap();
        m_SeqDataChunkIds.clear();
        m_Bioseq->SetInst().Reset();
    }
}

void CBioseq_Info::SetInst_Length(TSeqPos length)
{
    // Must come before the map is dropped, because the update saves edits that so far exist only
    // in the map. The map then has to go, since GetInst_Length would prefer its length to the one
    // set here.
    x_Update(fUpdate_SeqData);
    x_ResetSeqMap();
    m_Bioseq->SetInst().SetLength(length);
}

void CBioseq_Info::ResetInst_Length(void)
{
    if (IsSetInst_Length()) {
        x_Update(fUpdate_SeqData);
        x_ResetSeqMap();
        m_Bioseq->SetInst().ResetLength();
    }
}

// Repr does not change the layout, so the map is kept and changed together with the Seq-inst under
// the lock, which keeps the two in agreement. SetInst_Mol works the same way.
void CBioseq_Info::SetInst_Repr(CSeq_inst::TRepr repr)
{
    CFastMutexGuard guard(m_SequenceMapMutex);
    if (m_SequenceMap) {
        const_cast<CSeqMap&>(*m_SequenceMap).SetRepr(repr);
    }
    m_Bioseq->SetInst().SetRepr(repr);
}

void CBioseq_Info::ResetInst_Repr(void)
{
    // Returns early when nothing is set, so that a reset does not create an empty Seq-inst.
    if (!IsSetInst_Repr()) {
        return;
    }
    CFastMutexGuard guard(m_SequenceMapMutex);
    if (m_SequenceMap) {
        const_cast<CSeqMap&>(*m_SequenceMap).ResetRepr();
    }
    m_Bioseq->SetInst().ResetRepr();
}

void CBioseq_Info::SetInst_Mol(TInst_Mol mol)
{
    CFastMutexGuard guard(m_SequenceMapMutex);
    if (m_SequenceMap) {
        const_cast<CSeqMap&>(*m_SequenceMap).SetMol(mol);
    }
    m_Bioseq->SetInst().SetMol(mol);
}

void CBioseq_Info::ResetInst_Mol(void)
{
    if (!IsSetInst_Mol()) {
        return;
    }
    CFastMutexGuard guard(m_SequenceMapMutex);
    if (m_SequenceMap) {
        const_cast<CSeqMap&>(*m_SequenceMap).ResetMol();
    }
    m_Bioseq->SetInst().ResetMol();
}

// Fuzz, topology and strand are changed in the object alone; the map stays as it is and nothing is
// loaded.
void CBioseq_Info::SetInst_Fuzz(CInt_fuzz& fuzz)
{
    m_Bioseq->SetInst().SetFuzz(fuzz);
}

void CBioseq_Info::ResetInst_Fuzz(void)
{
    if (IsSetInst()) {
        m_Bioseq->SetInst().ResetFuzz();
    }
}

void CBioseq_Info::SetInst_Topology(CSeq_inst::TTopology topology)
{
    m_Bioseq->SetInst().SetTopology(topology);
}

void CBioseq_Info::ResetInst_Topology(void)
{
    if (IsSetInst()) {
        m_Bioseq->SetInst().ResetTopology();
    }
}

void CBioseq_Info::SetInst_Strand(CSeq_inst::TStrand strand)
{
    m_Bioseq->SetInst().SetStrand(strand);
}

void CBioseq_Info::ResetInst_Strand(void)
{
    if (IsSetInst()) {
        m_Bioseq->SetInst().ResetStrand();
    }
}

void CBioseq_Info::SetInst_Seq_data(CSeq_data& data)
{
    // Order matters: the update saves map edits and loads what is pending, then the map and the
    // chunk ids go, and the new data comes last, so that nothing old can be loaded over it.
    x_Update(fUpdate_SeqData);
    x_ResetSeqMap();
    m_SeqDataChunkIds.clear();
    m_Bioseq->SetInst().SetSeq_data(data);
}

void CBioseq_Info::ResetInst_Seq_data(void)
{
    if (IsSetInst()) {
        x_Update(fUpdate_SeqData);
        x_ResetSeqMap();
        m_SeqDataChunkIds.clear();
        m_Bioseq->SetInst().ResetSeq_data();
    }
}

void CBioseq_Info::SetInst_Ext(CSeq_ext& ext)
{
    // Saves map edits before the map is dropped; the next map is then built from the new
    // extension.
    x_Update(fUpdate_SeqData);
    x_ResetSeqMap();
    m_Bioseq->SetInst().SetExt(ext);
}

void CBioseq_Info::ResetInst_Ext(void)
{
    if (IsSetInst()) {
        x_Update(fUpdate_SeqData);
        x_ResetSeqMap();
        m_Bioseq->SetInst().ResetExt();
    }
}

void CBioseq_Info::SetInst_Hist(CSeq_hist& hist)
{
    // Loads a pending assembly chunk into the old history, so that it does not arrive later in the
    // new one.
    x_Update(fUpdate_Assembly);
    m_Bioseq->SetInst().SetHist(hist);
}

void CBioseq_Info::ResetInst_Hist(void)
{
    if (IsSetInst()) {
        x_Update(fUpdate_Assembly);
        m_Bioseq->SetInst().ResetHist();
    }
}

bool CBioseq_Info::IsSetInst_Hist_Assembly(void) const
{
    // a pending assembly chunk counts, without loading it
    return CanGetInst_Hist() &&
        (m_AssemblyChunkId >= 0 || m_Bioseq->GetInst().GetHist().IsSetAssembly());
}

// Loads the assembly on demand; IsSetInst_Hist_Assembly can announce it beforehand without
// loading.
const CBioseq_Info::TInst_Hist_Assembly& CBioseq_Info::GetInst_Hist_Assembly(void) const
{
    x_Update(fUpdate_Assembly);
    return m_Bioseq->GetInst().GetHist().GetAssembly();
}

// Replaces this one part and leaves the rest of the history alone, creating the history if there
// is none.
void CBioseq_Info::SetInst_Hist_Replaces(CSeq_hist::TReplaces& replaces)
{
    m_Bioseq->SetInst().SetHist().SetReplaces(replaces);
}

void CBioseq_Info::SetInst_Hist_Replaced_by(CSeq_hist::TReplaced_by& replaced_by)
{
    m_Bioseq->SetInst().SetHist().SetReplaced_by(replaced_by);
}

void CBioseq_Info::SetInst_Hist_Deleted(CSeq_hist::TDeleted& deleted)
{
    m_Bioseq->SetInst().SetHist().SetDeleted(deleted);
}

bool CBioseq_Info::x_CanGetDescr(void) const
{
    return x_IsSetDescr();
}

void CBioseq_Info::x_ResetDescr(void)
{
    m_Bioseq->ResetDescr();
}

void CBioseq_Info::SetInst_Hist_Assembly(const TInst_Hist_Assembly& assembly)
{
    m_Bioseq->SetInst().SetHist().SetAssembly() = assembly;
    // Forgets the pending chunk, whose assembly would otherwise still be loaded after this one was
    // set.
    m_AssemblyChunkId = -1;
}


CBioseq_Info::TObjAnnot& CBioseq_Info::x_SetObjAnnot(void)
{
    return m_Bioseq->SetAnnot();
}

void CBioseq_Info::x_ResetObjAnnot(void)
{
    m_Bioseq->ResetAnnot();
}

void CBioseq_Info::x_ParentAttach(CSeq_entry_Info& parent)
{
    TParent::x_ParentAttach(parent);
    // Refreshes the parent links in the plain object tree, one level down from the parent entry.
    const_cast<CSeq_entry&>(parent.x_GetObject()).ParentizeOneLevel();
}

void CBioseq_Info::x_DSAttachContents(CDataSource& ds)
{
    TParent::x_DSAttachContents(ds);
    x_DSMapObject(m_Bioseq, ds);
}

// Mirrors x_DSAttachContents in reverse order: the object is unmapped before the base class
// detaches.
void CBioseq_Info::x_DSDetachContents(CDataSource& ds)
{
    x_DSUnmapObject(m_Bioseq, ds);
    TParent::x_DSDetachContents(ds);
}

void CBioseq_Info::x_TSEAttachContents(CTSE_Info& tse)
{
    TParent::x_TSEAttachContents(tse);
    // Indexing the Bioseq in the TSE also yields the object id under which the TSE knows it.
    SetBioObjectId(tse.x_IndexBioseq(this));
}

// Withdraws the ids from the index while the TSE is still attached, and then lets the base class
// detach.
void CBioseq_Info::x_TSEDetachContents(CTSE_Info& tse)
{
    for (const auto& id : m_IdHandles) {
        tse.x_ResetBioseqId(id, this);
    }
    TParent::x_TSEDetachContents(tse);
}

// Registers the address of the plain object with this info, so unmapping has to be given the same
// object.
void CBioseq_Info::x_DSMapObject(CConstRef<CBioseq> obj, CDataSource& ds)
{
    ds.x_Map(obj.GetPointer(), this);
}

void CBioseq_Info::x_DSUnmapObject(CConstRef<CBioseq> obj, CDataSource& ds)
{
    ds.x_Unmap(obj.GetPointer(), this);
}

} // namespace objects
} // namespace vorn
