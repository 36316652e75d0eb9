/*
 * Keeps a CBioseq_set data object and a parallel vector of info objects for its nested entries in
 * step. Entries arrive when an object is wrapped, when another info is copied, through AddEntry,
 * or later from chunks whose ids were recorded up front; each way ends with both containers in the
 * same order and the entries linked to this set. The attach and detach methods pass the data
 * source or the TSE down to the entries, and x_DoUpdate loads pending chunks before it passes
 * update flags down. Accessors that need chunk data ask for an update first, so even a const call
 * can start loading.
 */
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Seq_annot.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// The id is cached only when the set is attached to a TSE; until then -1 means that no id is
// registered.
CBioseq_set_Info::CBioseq_set_Info(CBioseq_set& seqset)
    : m_Bioseq_set_Id(-1)
{
    x_SetObject(seqset);
}

// A null copy_map asks for a copy that stands on its own, so the source is loaded completely
// first. With a map the pending chunk ids are carried over instead.
CBioseq_set_Info::CBioseq_set_Info(const CBioseq_set_Info& info,
                                   TObjectCopyMap* copy_map)
    : TParent(info, copy_map), m_Bioseq_set_Id(-1)
{
    if (!copy_map) {
        info.x_UpdateComplete();
    }
    m_BioseqChunks = info.m_BioseqChunks;
    if (!copy_map) {
        // everything was loaded above: nothing is left to load in the copy
        m_DescrChunks.clear();
        m_DescrTypeMasks.clear();
        m_AnnotChunks.clear();
        m_BioseqChunks.clear();
    }
    m_Object = sx_ShallowCopy(*info.m_Object);
    // The shallow copy brought the source's annotation list along. It is dropped so that
    // x_SetAnnot below starts from an unset list.
    m_Object->ResetAnnot();
    // A list that is only pending counts too: SetSeq_set then marks it as set in the copy even
    // though no entry is loaded yet.
    if (info.m_Object->IsSetSeq_set() || info.x_NeedUpdate(fUpdate_Bioseqs)) {
        // The list still holds the source's own CSeq_entry objects. Without this clear, AddEntry
        // would append the copied entries behind them and the list would no longer match
        // m_Seq_set.
        m_Object->SetSeq_set().clear();
        for (const auto& entry : info.m_Seq_set) {
            // Index -1 appends, which keeps the source order, and no bio object id is registered
            // for a copied entry at this point.
            AddEntry(CRef<CSeq_entry_Info>(new CSeq_entry_Info(*entry, copy_map)), -1, false);
        }
    }
    if (!info.m_Annot.empty()) {
        x_SetAnnot(info, copy_map);
    }
}

CBioseq_set_Info::~CBioseq_set_Info(void)
{
}

// Each existing CSeq_entry gets an info that wraps the same object, so only the vector is filled.
// Going through AddEntry would put every entry into the object's list a second time.
void CBioseq_set_Info::x_SetObject(CBioseq_set& seqset)
{
    m_Object.Reset(&seqset);
    if (seqset.IsSetSeq_set()) {
        for (auto& entry : seqset.SetSeq_set()) {
            CRef<CSeq_entry_Info> info(new CSeq_entry_Info(*entry));
            m_Seq_set.push_back(info);
            x_AttachEntry(info);
        }
    }
    if (seqset.IsSetAnnot()) {
        x_SetAnnot();
    }
}

int CBioseq_set_Info::x_GetBioseq_set_Id(void) const
{
    if (m_Object->IsSetId() && m_Object->GetId().IsId()) {
        return m_Object->GetId().GetId();
    }
    return 0;
}

// A string id has no number to register, so it gives -1, the same value as no id at all.
// x_TSEAttachContents registers only values from 0 up.
int CBioseq_set_Info::x_GetBioseq_set_Id(const CObject_id& id)
{
    return id.IsId() ? id.GetId() : -1;
}

CConstRef<CBioseq_set> CBioseq_set_Info::GetCompleteBioseq_set(void) const
{
    x_UpdateComplete();
    return m_Object;
}

// A core update loads the pending bioseq chunks and the core of each entry; see x_DoUpdate.
CConstRef<CBioseq_set> CBioseq_set_Info::GetBioseq_setCore(void) const
{
    x_UpdateCore();
    return m_Object;
}

// Pending chunks count as set, so a caller can ask without making them load.
bool CBioseq_set_Info::IsSetSeq_set(void) const
{
    return m_Object->IsSetSeq_set() || x_NeedUpdate(fUpdate_Bioseqs);
}

const CBioseq_set_Info::TSeq_set& CBioseq_set_Info::GetSeq_set(void) const
{
    x_Update(fUpdate_Bioseqs);
    return m_Seq_set;
}

// Compares addresses, not contents, and searches what m_Seq_set holds now. Later inserts, removals
// or chunk loads can shift the index.
int CBioseq_set_Info::GetEntryIndex(const CSeq_entry_Info& entry) const
{
    for (size_t i = 0; i < m_Seq_set.size(); ++i) {
        if (m_Seq_set[i].GetPointer() == &entry) {
            return int(i);
        }
    }
    return -1;
}

CConstRef<CSeq_entry_Info> CBioseq_set_Info::GetFirstEntry(void) const
{
    return m_Seq_set.empty() ? CConstRef<CSeq_entry_Info>() : CConstRef<CSeq_entry_Info>(m_Seq_set.front());
}

// Only notes the id and marks the bioseqs as outdated. The load itself waits until an update asks
// for them.
void CBioseq_set_Info::x_AddBioseqChunkId(int chunk_id)
{
    m_BioseqChunks.push_back(chunk_id);
    x_SetNeedUpdate(fUpdate_Bioseqs);
}

// Puts the sequences of one chunk into the list and the vector at matching places. The scan goes
// back from the highest chunk id and steps over each group that must stay behind the new one. With
// one fixed entry, three from chunk 2 and two from chunk 5, chunk 3 steps over chunk 5 only: index
// drops from 6 to 4 and pos is the first entry of chunk 5.
void CBioseq_set_Info::x_SetChunkBioseqs(const TBioseqs& bioseqs, int chunk_id)
{
    CBioseq_set::TSeq_set& objs = m_Object->SetSeq_set();
    // the groups of chunk entries stand in chunk-id order, whatever the
    // order the chunks load in
    auto pos = objs.end();
    size_t index = m_Seq_set.size();
    for (auto it = m_ChunkSeqSets.rbegin(); it != m_ChunkSeqSets.rend(); ++it) {
        // An equal id stops the scan as well, so a further delivery for the same chunk goes to the
        // end of its own group.
        if (it->first <= chunk_id) {
            break;
        }
        pos = it->second.m_First;
        index -= it->second.m_Count;
    }
    SChunkSeqSet& record = m_ChunkSeqSets[chunk_id];
    // Opening the whole gap at once moves the vector's tail only one time; the loop then replaces
    // the null references.
    m_Seq_set.insert(m_Seq_set.begin() + index, bioseqs.size(), CRef<CSeq_entry_Info>());
    for (const auto& bioseq : bioseqs) {
        CRef<CSeq_entry> obj(new CSeq_entry);
        obj->SetSeq(*bioseq);
        CRef<CSeq_entry_Info> info(new CSeq_entry_Info(*obj));
        // pos stays where it is, so successive inserts in front of it keep the order of bioseqs.
        auto added = objs.insert(pos, obj);
        // m_First outlives this call and serves later loads as an insert position, so the list
        // type must keep iterators valid across inserts.
        if (record.m_Count++ == 0) {
            record.m_First = added;
        }
        m_Seq_set[index++] = info;
        x_AttachEntry(info);
    }
}

CRef<CSeq_entry_Info> CBioseq_set_Info::AddEntry(CSeq_entry& entry, int index,
                                                 bool set_uniqid)
{
    CRef<CSeq_entry_Info> info(new CSeq_entry_Info(entry));
    AddEntry(info, index, set_uniqid);
    return info;
}

// An index outside the present entries, -1 included, means append: with 3 entries, 3 and -1 both
// append, while 1 makes the new entry the second.
void CBioseq_set_Info::AddEntry(CRef<CSeq_entry_Info> info, int index,
                                bool set_uniqid)
{
    auto& objs = m_Object->SetSeq_set();
    CRef<CSeq_entry> obj(const_cast<CSeq_entry*>(&info->x_GetObject()));
    if (index < 0 || size_t(index) >= m_Seq_set.size()) {
        objs.push_back(obj);
        m_Seq_set.push_back(info);
    }
    else {
        auto o = objs.begin();
        std::advance(o, index);
        objs.insert(o, obj);
        m_Seq_set.insert(m_Seq_set.begin() + index, info);
    }
    x_AttachEntry(info);
    // The bio object id comes from the TSE, so it can be registered only when this set already
    // belongs to one.
    if (set_uniqid && HasTSE_Info()) {
        info->SetBioObjectId(GetTSE_Info().x_RegisterBioObject(*info));
    }
}

void CBioseq_set_Info::RemoveEntry(CRef<CSeq_entry_Info> info)
{
    auto it = std::find(m_Seq_set.begin(), m_Seq_set.end(), info);
    if (it == m_Seq_set.end()) {
        VORN_THROW(CObjMgrException, eAddDataError,
                   "CBioseq_set_Info::x_RemoveEntry: not a parent");
    }
    // The iterator found above is used last, so nothing in between may change m_Seq_set.
    x_DetachEntry(info);
    auto& objs = m_Object->SetSeq_set();
    for (auto o = objs.begin(); o != objs.end(); ++o) {
        // Matched by address, since two entries may have equal contents.
        if (o->GetPointer() == &info->x_GetObject()) {
            objs.erase(o);
            break;
        }
    }
    m_Seq_set.erase(it);
}

void CBioseq_set_Info::x_AttachEntry(CRef<CSeq_entry_Info> entry)
{
    entry->x_ParentAttach(*this);
    x_AttachObject(*entry);
}

// Undoes x_AttachEntry in reverse order.
void CBioseq_set_Info::x_DetachEntry(CRef<CSeq_entry_Info> entry)
{
    x_DetachObject(*entry);
    entry->x_ParentDetach(*this);
}

// Copies the set one level deep. The entry list is a new list, but its references still point to
// the source's objects, so a change to an entry would show in both sets. Fields that are unset in
// the source stay unset.
CRef<CBioseq_set> CBioseq_set_Info::sx_ShallowCopy(const CBioseq_set& src)
{
    CRef<CBioseq_set> obj(new CBioseq_set);
    if (src.IsSetId()) {
        obj->SetId(const_cast<CBioseq_set::TId&>(src.GetId()));
    }
    if (src.IsSetColl()) {
        obj->SetColl(const_cast<CBioseq_set::TColl&>(src.GetColl()));
    }
    if (src.IsSetLevel()) {
        obj->SetLevel(src.GetLevel());
    }
    if (src.IsSetClass()) {
        obj->SetClass(src.GetClass());
    }
    if (src.IsSetRelease()) {
        obj->SetRelease(src.GetRelease());
    }
    if (src.IsSetDate()) {
        obj->SetDate(const_cast<CBioseq_set::TDate&>(src.GetDate()));
    }
    if (src.IsSetDescr()) {
        obj->SetDescr().Set() = src.GetDescr().Get();
    }
    if (src.IsSetSeq_set()) {
        obj->SetSeq_set() = src.GetSeq_set();
    }
    if (src.IsSetAnnot()) {
        obj->SetAnnot() = src.GetAnnot();
    }
    return obj;
}

bool CBioseq_set_Info::x_IsSetDescr(void) const
{
    return m_Object->IsSetDescr();
}

const CSeq_descr& CBioseq_set_Info::x_GetDescr(void) const
{
    return m_Object->GetDescr();
}

CSeq_descr& CBioseq_set_Info::x_SetDescr(void)
{
    return m_Object->SetDescr();
}

void CBioseq_set_Info::x_SetDescr(CSeq_descr& descr)
{
    m_Object->SetDescr(descr);
}

void CBioseq_set_Info::x_ResetDescr(void)
{
    m_Object->ResetDescr();
}

CBioseq_set_Info::TObjAnnot& CBioseq_set_Info::x_SetObjAnnot(void)
{
    return m_Object->SetAnnot();
}

void CBioseq_set_Info::x_ResetObjAnnot(void)
{
    m_Object->ResetAnnot();
}

// The base part goes first, then this set, then the entries; x_DSDetachContents takes the same
// steps backwards.
void CBioseq_set_Info::x_DSAttachContents(CDataSource& ds)
{
    TParent::x_DSAttachContents(ds);
    ds.x_Map(m_Object.GetPointer(), this);
    for (auto& entry : m_Seq_set) {
        entry->x_DSAttach(ds);
    }
}

void CBioseq_set_Info::x_DSDetachContents(CDataSource& ds)
{
    for (auto& entry : m_Seq_set) {
        entry->x_DSDetach(ds);
    }
    ds.x_Unmap(m_Object.GetPointer(), this);
    TParent::x_DSDetachContents(ds);
}

void CBioseq_set_Info::x_TSEAttachContents(CTSE_Info& tse)
{
    TParent::x_TSEAttachContents(tse);
    // Cached because x_TSEDetachContents must release the number that was registered, even if the
    // object's id has changed since.
    m_Bioseq_set_Id = m_Object->IsSetId() ? x_GetBioseq_set_Id(m_Object->GetId()) : -1;
    if (m_Bioseq_set_Id >= 0) {
        tse.x_SetBioseq_setId(m_Bioseq_set_Id, this);
    }
    SetBioObjectId(tse.x_IndexBioseq_set(this));
    for (auto& entry : m_Seq_set) {
        entry->x_TSEAttach(tse);
    }
}

void CBioseq_set_Info::x_TSEDetachContents(CTSE_Info& tse)
{
    for (auto& entry : m_Seq_set) {
        entry->x_TSEDetach(tse);
    }
    if (m_Bioseq_set_Id >= 0) {
        tse.x_ResetBioseq_setId(m_Bioseq_set_Id, this);
        // Back to -1, so that a repeated detach does not release the id again.
        m_Bioseq_set_Id = -1;
    }
    TParent::x_TSEDetachContents(tse);
}

void CBioseq_set_Info::x_UpdateAnnotIndexContents(CTSE_Info& tse)
{
    TParent::x_UpdateAnnotIndexContents(tse);
    for (auto& entry : m_Seq_set) {
        entry->x_UpdateAnnotIndex(tse);
    }
}

void CBioseq_set_Info::x_DoUpdate(TNeedUpdateFlags flags)
{
    // Loading comes before the loops below, so entries that arrive with a chunk get the same
    // update as those already present.
    if ((flags & (fUpdate_Bioseqs | fUpdate_Core | fUpdate_Children)) &&
        !m_BioseqChunks.empty()) {
        x_LoadChunks(m_BioseqChunks);
    }
    // When child flags are present as well, the second loop does the passing down instead.
    if ((flags & fUpdate_Core) && !(flags & fUpdate_Children)) {
        for (auto& entry : m_Seq_set) {
            entry->x_UpdateCore();
        }
    }
    if (flags & fUpdate_Children) {
        // The flags meant for entries sit kUpdate_Bits above this set's own, so the shift turns
        // them into the entry's own flags. Keeping the fUpdate_Children part too lets the request
        // reach the levels further down.
        TNeedUpdateFlags child = (flags & fUpdate_Children) |
            (flags >> kUpdate_Bits);
        for (auto& entry : m_Seq_set) {
            entry->x_Update(child);
        }
    }
    TParent::x_DoUpdate(flags);
}

} // namespace objects
} // namespace vorn
