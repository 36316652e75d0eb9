/*
 * Keeps one Seq-entry as a pair: the serial object in m_Object and the info for its Bioseq or set
 * in m_Contents, with m_Which naming the kind. x_SetObject builds the pair, and x_Select later
 * swaps the contents and rewrites the serial object to match. Attaching to or detaching from a
 * data source or a TSE is passed down to the contents. A Bioseq may stay in a chunk until an
 * update loads it. The public id methods append Seq-ids to the caller's vector, then sort it and
 * drop duplicates.
 */
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <serial/exception.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// A chunk id of -1 means there is no Bioseq chunk to load; x_DoUpdate acts on ids from 0 up.
CSeq_entry_Info::CSeq_entry_Info(void)
    : m_Which(CSeq_entry::e_not_set), m_BioseqChunkId(-1)
{
}

CSeq_entry_Info::CSeq_entry_Info(CSeq_entry& entry)
    : m_Which(CSeq_entry::e_not_set), m_BioseqChunkId(-1)
{
    x_SetObject(entry);
}

CSeq_entry_Info::CSeq_entry_Info(const CSeq_entry_Info& info,
                                 TObjectCopyMap* copy_map)
    : TParent(info, copy_map), m_Which(CSeq_entry::e_not_set), m_BioseqChunkId(-1)
{
    // The chunk id is not copied, so the copy cannot fetch the Bioseq later by itself; the source
    // is completed first. With a map this is skipped, and completeness is up to the caller.
    if (!copy_map) {
        info.x_UpdateComplete();
    }
    x_SetObject(info, copy_map);
}

CSeq_entry_Info::~CSeq_entry_Info(void)
{
}

// An entry with contents goes by their id, and its own counts only while it is empty. That is why
// Reset registers a new id after dropping the contents.
const CBioObjectId& CSeq_entry_Info::GetBioObjectId(void) const
{
    if (m_Contents) {
        return m_Contents->GetBioObjectId();
    }
    return TParent::GetBioObjectId();
}

void CSeq_entry_Info::x_CheckWhich(E_Choice which) const
{
    if (Which() != which) {
        const char* name = which == CSeq_entry::e_Seq ? "Seq_entry.seq"
            : which == CSeq_entry::e_Set ? "Seq_entry.set" : "Seq_entry.not_set";
        VORN_THROW(CUnassignedMember, eGet, name);
    }
}

const CBioseq_Info& CSeq_entry_Info::GetSeq(void) const
{
    x_CheckWhich(CSeq_entry::e_Seq);
    // An entry whose Bioseq still waits in a chunk is already marked e_Seq, so the check above
    // passes while m_Contents may be null. This update loads the Bioseq before the dereference.
    x_Update(fUpdate_Bioseqs);
    return static_cast<const CBioseq_Info&>(*m_Contents);
}

CBioseq_Info& CSeq_entry_Info::SetSeq(void)
{
    x_CheckWhich(CSeq_entry::e_Seq);
    x_Update(fUpdate_Bioseqs);
    return static_cast<CBioseq_Info&>(*m_Contents);
}

const CBioseq_set_Info& CSeq_entry_Info::GetSet(void) const
{
    x_CheckWhich(CSeq_entry::e_Set);
    return static_cast<const CBioseq_set_Info&>(*m_Contents);
}

CBioseq_set_Info& CSeq_entry_Info::SetSet(void)
{
    x_CheckWhich(CSeq_entry::e_Set);
    return static_cast<CBioseq_set_Info&>(*m_Contents);
}

// The cast holds because x_ParentAttach accepts only a set as parent. Call this only when
// HasParent_Info() is true.
const CBioseq_set_Info& CSeq_entry_Info::GetParentBioseq_set_Info(void) const
{
    return static_cast<const CBioseq_set_Info&>(GetBaseParent_Info());
}

CConstRef<CSeq_entry> CSeq_entry_Info::GetCompleteSeq_entry(void) const
{
    x_UpdateComplete();
    return m_Object;
}

CConstRef<CSeq_entry> CSeq_entry_Info::GetSeq_entryCore(void) const
{
    x_UpdateCore();
    return m_Object;
}

// The serial object already has its contents, so only the infos are built around them, and nothing
// is written back as x_Select would do. An unset entry leaves m_Contents null, and
// x_AttachContents then does nothing.
void CSeq_entry_Info::x_SetObject(CSeq_entry& obj)
{
    m_Object.Reset(&obj);
    if (HasDataSource()) {
        x_DSMapObject(m_Object, GetDataSource());
    }
    m_Which = obj.Which();
    switch (m_Which) {
    case CSeq_entry::e_Seq:
        m_Contents.Reset(new CBioseq_Info(obj.SetSeq()));
        break;
    case CSeq_entry::e_Set:
        m_Contents.Reset(new CBioseq_set_Info(obj.SetSet()));
        break;
    default:
        break;
    }
    x_AttachContents();
}

// Starts from a new, empty CSeq_entry and lets x_Select fill it, so the copy's serial tree refers
// to the copied contents and not to the source's. For an empty source x_Select returns at once,
// since not_set and null already match.
void CSeq_entry_Info::x_SetObject(const CSeq_entry_Info& info,
                                  TObjectCopyMap* copy_map)
{
    m_Object.Reset(new CSeq_entry);
    if (HasDataSource()) {
        x_DSMapObject(m_Object, GetDataSource());
    }
    CRef<CBioseq_Base_Info> contents;
    switch (info.Which()) {
    case CSeq_entry::e_Seq:
        contents.Reset(new CBioseq_Info(info.GetSeq(), copy_map));
        break;
    case CSeq_entry::e_Set:
        contents.Reset(new CBioseq_set_Info(info.GetSet(), copy_map));
        break;
    default:
        break;
    }
    x_Select(info.Which(), contents);
}

void CSeq_entry_Info::x_Select(E_Choice which, CRef<CBioseq_Base_Info> contents)
{
    if (m_Which == which && m_Contents == contents) {
        return;
    }
    // Must run before the members are overwritten: x_DetachContents works on m_Contents and would
    // otherwise detach the new contents and leave the old ones attached.
    if (m_Contents) {
        x_DetachContents();
        m_Contents.Reset();
    }
    m_Which = which;
    m_Contents = contents;
    switch (m_Which) {
    case CSeq_entry::e_Seq:
        // The serial entry is given the object that the contents info itself uses, which keeps the
        // serial tree and the info tree in step.
        m_Object->SetSeq(const_cast<CBioseq&>(
            static_cast<CBioseq_Info&>(*m_Contents).x_GetObject()));
        break;
    case CSeq_entry::e_Set:
        m_Object->SetSet(const_cast<CBioseq_set&>(
            static_cast<CBioseq_set_Info&>(*m_Contents).x_GetObject()));
        break;
    default:
        m_Object->Reset();
        break;
    }
    x_AttachContents();
}

// Throws unless the entry is empty, so existing contents are not silently replaced. Call Reset
// first.
CBioseq_Info& CSeq_entry_Info::SelectSeq(CBioseq_Info& seq)
{
    if (Which() != CSeq_entry::e_not_set) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "Reset CSeq_entry_Handle before selecting seq");
    }
    x_Select(CSeq_entry::e_Seq, CRef<CBioseq_Base_Info>(&seq));
    return SetSeq();
}

CBioseq_Info& CSeq_entry_Info::SelectSeq(CBioseq& seq)
{
    return SelectSeq(*new CBioseq_Info(seq));
}

CBioseq_set_Info& CSeq_entry_Info::SelectSet(CBioseq_set_Info& set)
{
    if (Which() != CSeq_entry::e_not_set) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "Reset CSeq_entry_Handle before selecting set");
    }
    x_Select(CSeq_entry::e_Set, CRef<CBioseq_Base_Info>(&set));
    return SetSet();
}

CBioseq_set_Info& CSeq_entry_Info::SelectSet(CBioseq_set& set)
{
    return SelectSet(*new CBioseq_set_Info(set));
}

void CSeq_entry_Info::Reset(void)
{
    x_Select(CSeq_entry::e_not_set, CRef<CBioseq_Base_Info>());
    // Does nothing on an entry that is already empty, yet inside a TSE a new id is registered
    // below even then.
    if (HasTSE_Info()) {
        SetBioObjectId(GetTSE_Info().x_RegisterBioObject(*this));
    }
}

CRef<CSeq_annot_Info> CSeq_entry_Info::AddAnnot(CSeq_annot& annot)
{
    if (!m_Contents) {
        CObject::ThrowNullPointerException();
    }
    return m_Contents->AddAnnot(annot);
}

void CSeq_entry_Info::AddAnnot(CRef<CSeq_annot_Info> annot)
{
    if (!m_Contents) {
        CObject::ThrowNullPointerException();
    }
    m_Contents->AddAnnot(annot);
}

// Sets the parent link first and attaches the object second. x_DetachContents undoes them in
// reverse, so the contents still have their parent while being detached.
void CSeq_entry_Info::x_AttachContents(void)
{
    if (m_Contents) {
        m_Contents->x_ParentAttach(*this);
        x_AttachObject(*m_Contents);
    }
}

void CSeq_entry_Info::x_DetachContents(void)
{
    if (m_Contents) {
        x_DetachObject(*m_Contents);
        m_Contents->x_ParentDetach(*this);
    }
}

void CSeq_entry_Info::x_ParentAttach(CBioseq_set_Info& parent)
{
    x_BaseParentAttach(parent);
    // Serial entries have a parent pointer of their own beside the info tree. It can be set here
    // only if the set already lies in an entry, and is left alone if it is right.
    if (parent.HasParent_Info()) {
        CSeq_entry& parent_entry = const_cast<CSeq_entry&>(
            static_cast<const CSeq_entry_Info&>(parent.GetBaseParent_Info()).x_GetObject());
        if (m_Object->GetParentEntry() != &parent_entry) {
            m_Object->SetParentEntry(&parent_entry);
        }
    }
}

void CSeq_entry_Info::x_ParentDetach(CBioseq_set_Info& parent)
{
    m_Object->ResetParentEntry();
    x_BaseParentDetach(parent);
}

// Appends without clearing, sorting or removing duplicates, because each level of the recursion
// adds to the same vector. GetBioseqsIds tidies the result once at the end.
void CSeq_entry_Info::x_GetBioseqsIds(TSeqIds& ids) const
{
    if (IsSet()) {
        const CBioseq_set_Info& set = GetSet();
        set.x_Update(fUpdate_Bioseqs);
        for (const auto& entry : set.GetSeq_set()) {
            entry->x_GetBioseqsIds(ids);
        }
    }
    else if (IsSeq()) {
        const CBioseq_Info::TId& seq_ids = GetSeq().GetId();
        ids.insert(ids.end(), seq_ids.begin(), seq_ids.end());
    }
}

void CSeq_entry_Info::x_GetAnnotIds(TSeqIds& ids) const
{
    if (IsSet()) {
        for (const auto& entry : GetSet().GetSeq_set()) {
            entry->x_GetBioseqsIds(ids);
        }
    }
    // x_GetBaseInfo throws on an entry without contents, so an empty one has to leave here.
    if (Which() == CSeq_entry::e_not_set) {
        return;
    }
    for (const auto& annot : x_GetBaseInfo().GetAnnot()) {
        annot->x_Update(fUpdate_Annot);
        const SAnnotObjectsIndex& store = annot->x_GetObjectStore();
        // Drops only repeats that are next to each other: keys A, A, B, A add A, B, A. This keeps
        // the vector short, and the sort in GetAnnotIds removes the rest.
        auto add = [&ids](const CSeq_id_Handle& id) {
            if (ids.empty() || ids.back() != id) {
                ids.push_back(id);
            }
        };
        // An object with a single key carries it in its own info, so the store's separate key list
        // is not enough and both are read.
        for (const auto& info : store.GetObjectInfos()) {
            if (info.HasSingleKey()) {
                add(info.GetKey().m_IdHandle);
            }
        }
        for (const auto& key : store.GetObjectKeys()) {
            add(key.m_IdHandle);
        }
    }
}

void CSeq_entry_Info::GetBioseqsIds(TSeqIds& ids) const
{
    x_GetBioseqsIds(ids);
    // Sorting covers what the caller passed in as well: a vector holding C that gains B, A, B ends
    // as A, B, C.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void CSeq_entry_Info::GetAnnotIds(TSeqIds& ids) const
{
    // The annotation index has to be current before keys are read from it. An entry outside a TSE
    // has no index to update.
    if (HasTSE_Info()) {
        GetTSE_Info().UpdateAnnotIndex(*this);
    }
    x_GetAnnotIds(ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void CSeq_entry_Info::GetSeqAndAnnotIds(TSeqIds& seq_ids, TSeqIds& annot_ids) const
{
    GetBioseqsIds(seq_ids);
    GetAnnotIds(annot_ids);
}

// Maps the entry before its contents; x_DSDetachContents goes the other way, contents first.
void CSeq_entry_Info::x_DSAttachContents(CDataSource& ds)
{
    if (m_Object) {
        x_DSMapObject(m_Object, ds);
    }
    if (m_Contents) {
        m_Contents->x_DSAttach(ds);
    }
}

void CSeq_entry_Info::x_DSDetachContents(CDataSource& ds)
{
    if (m_Contents) {
        m_Contents->x_DSDetach(ds);
    }
    if (m_Object) {
        x_DSUnmapObject(m_Object, ds);
    }
}

void CSeq_entry_Info::x_TSEAttachContents(CTSE_Info& tse)
{
    TParent::x_TSEAttachContents(tse);
    if (m_Contents) {
        m_Contents->x_TSEAttach(tse);
    }
}

void CSeq_entry_Info::x_TSEDetachContents(CTSE_Info& tse)
{
    if (m_Contents) {
        m_Contents->x_TSEDetach(tse);
    }
    TParent::x_TSEDetachContents(tse);
}

void CSeq_entry_Info::x_UpdateAnnotIndexContents(CTSE_Info& tse)
{
    if (m_Contents) {
        m_Contents->x_UpdateAnnotIndex(tse);
    }
}

const CBioseq_Base_Info& CSeq_entry_Info::x_GetBaseInfo(void) const
{
    if (!m_Contents) {
        CObject::ThrowNullPointerException();
    }
    return *m_Contents;
}

CBioseq_Base_Info& CSeq_entry_Info::x_GetBaseInfo(void)
{
    if (!m_Contents) {
        CObject::ThrowNullPointerException();
    }
    return *m_Contents;
}

void CSeq_entry_Info::x_SetBioseqChunkId(int chunk_id)
{
    // the chunk itself is kept, so that any chunk may deliver the entry's
    // Bioseq and not only the delayed main one
    m_BioseqChunkId = chunk_id;
    // Marks the entry as a Bioseq before the data exists, so that GetSeq passes its check and
    // triggers the load. Until then m_Contents can be null.
    if (m_Which == CSeq_entry::e_not_set) {
        m_Which = CSeq_entry::e_Seq;
    }
    x_SetNeedUpdate(fUpdate_Bioseqs);
}

void CSeq_entry_Info::x_DoUpdate(TNeedUpdateFlags flags)
{
    // Loading comes before the step for children, because the chunk may be what supplies
    // m_Contents.
    if ((flags & (fUpdate_Bioseqs | fUpdate_Core)) && m_BioseqChunkId >= 0) {
        x_LoadChunk(m_BioseqChunkId);
    }
    if ((flags & fUpdate_Children) && m_Contents) {
        // Requests meant for children sit kUpdate_Bits higher than a node's own. Shifted down,
        // they become the contents' own requests; the unshifted part is kept so that they also
        // reach the levels below.
        m_Contents->x_Update((flags & fUpdate_Children) |
                             (flags >> kUpdate_Bits));
    }
    TParent::x_DoUpdate(flags);
}

void CSeq_entry_Info::x_DSMapObject(CConstRef<CSeq_entry> obj, CDataSource& ds)
{
    ds.x_Map(obj.GetPointer(), this);
}

void CSeq_entry_Info::x_DSUnmapObject(CConstRef<CSeq_entry> obj, CDataSource& ds)
{
    ds.x_Unmap(obj.GetPointer(), this);
}

} // namespace objects
} // namespace vorn
