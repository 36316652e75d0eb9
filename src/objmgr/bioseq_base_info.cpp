/*
 * Keeps the descriptors and annotations of a node in the entry tree, either of which may wait in
 * chunks that are loaded on demand. Annotations are held twice, as info objects in m_Annot and as
 * data objects in the list behind m_ObjAnnot, and adding or removing one changes both. Calls such
 * as SetDescr() and RemoveSeqdesc() bring in the pending descriptor chunks first through
 * x_Update(), while the iteration methods load chunk by chunk as the walk needs them. Attaching
 * and detaching is passed on to each annotation.
 */
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

CBioseq_Base_Info::CBioseq_Base_Info(void)
    : m_ObjAnnot(0)
{
}

// Takes over the chunk lists but not the annotations: m_ObjAnnot stays null until x_SetAnnot(info,
// copy_map) copies them.
CBioseq_Base_Info::CBioseq_Base_Info(const CBioseq_Base_Info& info,
                                     TObjectCopyMap* copy_map)
    : TParent(info, copy_map), m_ObjAnnot(0),
      m_DescrChunks(info.m_DescrChunks), m_DescrTypeMasks(info.m_DescrTypeMasks),
      m_AnnotChunks(info.m_AnnotChunks)
{
}

CBioseq_Base_Info::~CBioseq_Base_Info(void)
{
}

const CSeq_entry_Info& CBioseq_Base_Info::GetParentSeq_entry_Info(void) const
{
    return static_cast<const CSeq_entry_Info&>(GetBaseParent_Info());
}

CSeq_entry_Info& CBioseq_Base_Info::GetParentSeq_entry_Info(void)
{
    return static_cast<CSeq_entry_Info&>(GetBaseParent_Info());
}

// Wraps annotations already present in the data object, so unlike AddAnnot() it does not push them
// to the list again. A second call would add a second set of infos.
void CBioseq_Base_Info::x_SetAnnot(void)
{
    m_ObjAnnot = &x_SetObjAnnot();
    for (auto& annot : *m_ObjAnnot) {
        CRef<CSeq_annot_Info> info(new CSeq_annot_Info(*annot));
        m_Annot.push_back(info);
        info->x_ParentAttach(*this);
        x_AttachObject(*info);
    }
}

void CBioseq_Base_Info::x_SetAnnot(const CBioseq_Base_Info& info,
                                   TObjectCopyMap* copy_map)
{
    m_ObjAnnot = &x_SetObjAnnot();
    // The list is emptied so that it ends up holding just the copies, in the order of m_Annot.
    m_ObjAnnot->clear();
    for (const auto& src : info.m_Annot) {
        CRef<CSeq_annot_Info> copy(new CSeq_annot_Info(*src, copy_map));
        m_ObjAnnot->push_back(CRef<CSeq_annot>(const_cast<CSeq_annot*>(&copy->x_GetObject())));
        m_Annot.push_back(copy);
        copy->x_ParentAttach(*this);
        x_AttachObject(*copy);
    }
}

CRef<CSeq_annot_Info> CBioseq_Base_Info::AddAnnot(CSeq_annot& annot, int chunk_id)
{
    CRef<CSeq_annot_Info> info(new CSeq_annot_Info(annot, chunk_id));
    AddAnnot(info);
    return info;
}

void CBioseq_Base_Info::AddAnnot(CRef<CSeq_annot_Info> info)
{
    // The pointer is also null after RemoveAnnot() has taken out the last annotation, so the list
    // may have to be made again.
    if (!m_ObjAnnot) {
        m_ObjAnnot = &x_SetObjAnnot();
    }
    m_ObjAnnot->push_back(CRef<CSeq_annot>(const_cast<CSeq_annot*>(&info->x_GetObject())));
    m_Annot.push_back(info);
    info->x_ParentAttach(*this);
    x_AttachObject(*info);
}

void CBioseq_Base_Info::RemoveAnnot(CRef<CSeq_annot_Info> info)
{
    auto it = std::find(m_Annot.begin(), m_Annot.end(), info);
    // An annotation that is not attached here is ignored without an error.
    if (it == m_Annot.end()) {
        return;
    }
    // Undoes the two attach steps of AddAnnot() in reverse order. The info parameter is a CRef
    // held by value, so the object outlives its removal from m_Annot and can still be compared
    // below.
    x_DetachObject(*info);
    info->x_ParentDetach(*this);
    m_Annot.erase(it);
    if (m_ObjAnnot) {
        for (auto o = m_ObjAnnot->begin(); o != m_ObjAnnot->end(); ++o) {
            if (o->GetPointer() == &info->x_GetObject()) {
                m_ObjAnnot->erase(o);
                break;
            }
        }
        if (m_ObjAnnot->empty()) {
            x_ResetObjAnnot();
            // The pointer must go null together with the list, or the next AddAnnot() would write
            // through a stale pointer.
            m_ObjAnnot = 0;
        }
    }
}

const CSeqdesc* CBioseq_Base_Info::x_SearchFirstDesc(int choice) const
{
    const CBioseq_Base_Info* node = this;
    while (node) {
        if (node->x_IsSetDescr()) {
            for (const auto& desc : node->x_GetDescr().Get()) {
                if (int(desc->Which()) == choice) {
                    return desc.GetPointer();
                }
            }
        }
        if (!node->HasParent_Info()) {
            break;
        }
        const CSeq_entry_Info& entry = node->GetParentSeq_entry_Info();
        // Steps from the entry to the node that contains it, so the descriptor nearest to the
        // starting node wins. The walk ends at an entry without a parent.
        node = entry.HasParent_Info()
            ? static_cast<const CBioseq_Base_Info*>(&entry.GetBaseParent_Info()) : 0;
    }
    return 0;
}

void CBioseq_Base_Info::x_ParentAttach(CSeq_entry_Info& parent)
{
    x_BaseParentAttach(parent);
}

void CBioseq_Base_Info::x_ParentDetach(CSeq_entry_Info& parent)
{
    x_BaseParentDetach(parent);
}

void CBioseq_Base_Info::x_DSAttachContents(CDataSource& ds)
{
    // The base part is attached before the annotations; x_DSDetachContents() goes the other way
    // round, and the TSE pair below keeps the same order.
    TParent::x_DSAttachContents(ds);
    for (auto& annot : m_Annot) {
        annot->x_DSAttach(ds);
    }
}

void CBioseq_Base_Info::x_DSDetachContents(CDataSource& ds)
{
    for (auto& annot : m_Annot) {
        annot->x_DSDetach(ds);
    }
    TParent::x_DSDetachContents(ds);
}

void CBioseq_Base_Info::x_TSEAttachContents(CTSE_Info& tse)
{
    TParent::x_TSEAttachContents(tse);
    for (auto& annot : m_Annot) {
        annot->x_TSEAttach(tse);
    }
}

void CBioseq_Base_Info::x_TSEDetachContents(CTSE_Info& tse)
{
    for (auto& annot : m_Annot) {
        annot->x_TSEDetach(tse);
    }
    TParent::x_TSEDetachContents(tse);
}

const CSeq_descr& CBioseq_Base_Info::GetDescr(void) const
{
    x_Update(fUpdate_Descr);
    return x_GetDescr();
}

bool CBioseq_Base_Info::IsSetDescr(void) const
{
    return x_IsSetDescr();
}

void CBioseq_Base_Info::AddSeq_descr(const CSeq_descr& descr)
{
    CSeq_descr::Tdata& dst = x_SetDescr().Set();
    for (const auto& desc : descr.Get()) {
        dst.push_back(desc);
    }
}

void CBioseq_Base_Info::SetDescr(CSeq_descr& descr)
{
    // Pending chunks are loaded before the list is replaced; loaded later, they could add their
    // descriptors to the new list.
    x_Update(fUpdate_Descr);
    x_SetDescr(descr);
}

void CBioseq_Base_Info::ResetDescr(void)
{
    x_Update(fUpdate_Descr);
    x_ResetDescr();
}

bool CBioseq_Base_Info::AddSeqdesc(CSeqdesc& desc)
{
    x_Update(fUpdate_Descr);
    CSeq_descr::Tdata& list = x_SetDescr().Set();
    for (const auto& d : list) {
        // Identity is compared, not content: an equal but distinct descriptor is still added.
        if (d.GetPointer() == &desc) {
            return false;
        }
    }
    list.push_back(CRef<CSeqdesc>(&desc));
    return true;
}

CRef<CSeqdesc> CBioseq_Base_Info::RemoveSeqdesc(const CSeqdesc& desc)
{
    x_Update(fUpdate_Descr);
    if (!x_IsSetDescr()) {
        return CRef<CSeqdesc>();
    }
    CSeq_descr::Tdata& list = x_SetDescr().Set();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->GetPointer() == &desc) {
            // The reference is taken before the erase, since the list may hold the last other one
            // and desc would then be destroyed.
            CRef<CSeqdesc> ret = *it;
            list.erase(it);
            if (list.empty()) {
                // an empty list is not valid data
                x_ResetDescr();
            }
            return ret;
        }
    }
    return CRef<CSeqdesc>();
}

void CBioseq_Base_Info::x_AddDescrChunkId(const TDescTypeMask& types, int chunk_id)
{
    // The two vectors run in parallel: mask i tells what the chunk with id i in m_DescrChunks can
    // bring, and x_PrefetchDesc() relies on that.
    m_DescrChunks.push_back(chunk_id);
    m_DescrTypeMasks.push_back(types);
    // the descriptor list exists to walk before any chunk is loaded
    x_SetDescr();
    x_SetNeedUpdate(fUpdate_Descr);
}

// Joins the types present in the list with those announced for the chunks, loaded or not, so a set
// bit means that such a descriptor may exist.
CBioseq_Base_Info::TDescTypeMask CBioseq_Base_Info::x_GetExistingDescrMask(void) const
{
    TDescTypeMask mask = 0;
    if (x_IsSetDescr()) {
        for (const CRef<CSeqdesc>& desc : x_GetDescr().Get()) {
            // The bit is the choice number modulo 32, the same rule as in s_Matches(); choices 1
            // and 33 would share bit 1.
            mask |= TDescTypeMask(1) << (unsigned(desc->Which()) % 32);
        }
    }
    for (TDescTypeMask types : m_DescrTypeMasks) {
        mask |= types;
    }
    return mask;
}

void CBioseq_Base_Info::x_AddAnnotChunkId(int chunk_id)
{
    m_AnnotChunks.push_back(chunk_id);
    // Nothing is loaded here; the flag leaves that to a later update, where x_DoUpdate() reads the
    // chunk list.
    x_SetNeedUpdate(fUpdate_Annot);
}

namespace {

bool s_Matches(const CSeqdesc& desc, CBioseq_Base_Info::TDescTypeMask types)
{
    return (types >> (unsigned(desc.Which()) % 32)) & 1;
}

} // namespace

bool CBioseq_Base_Info::x_IsEndDesc(TDesc_CI pos) const
{
    return pos == x_GetDescr().Get().end();
}

void CBioseq_Base_Info::x_PrefetchDesc(TDesc_CI pos, TDescTypeMask types) const
{
    for (size_t i = 0; i < m_DescrTypeMasks.size(); ++i) {
        if (!(m_DescrTypeMasks[i] & types)) {
            continue;
        }
        x_LoadChunk(m_DescrChunks[i]);
        const CSeq_descr::Tdata& list = x_GetDescr().Get();
        // Stops once pos has something after it or, when pos is the end of a list that was empty,
        // once the list has an element. The new descriptor need not match types; x_FindDesc()
        // tests that and asks for more. pos has to stay valid while loading adds to the list.
        if (pos == list.end() ? !list.empty() : std::next(pos) != list.end()) {
            return;
        }
    }
}

CBioseq_Base_Info::TDesc_CI CBioseq_Base_Info::x_FindDesc(TDesc_CI pos,
                                                          TDescTypeMask types) const
{
    const CSeq_descr::Tdata& list = x_GetDescr().Get();
    for (; pos != list.end(); ++pos) {
        if (s_Matches(**pos, types)) {
            return pos;
        }
        // Loading happens before the step, so ++pos lands on a new descriptor if one came in, and
        // on the end otherwise.
        if (std::next(pos) == list.end()) {
            x_PrefetchDesc(pos, types);
        }
    }
    return pos;
}

CBioseq_Base_Info::TDesc_CI CBioseq_Base_Info::x_GetFirstDesc(TDescTypeMask types) const
{
    // a node with descriptor chunks always has its list (x_AddDescrChunkId)
    x_PrefetchDesc(x_GetDescr().Get().begin(), types);
    // begin() is taken again, since on a list that was empty the earlier one was its end.
    return x_FindDesc(x_GetDescr().Get().begin(), types);
}

CBioseq_Base_Info::TDesc_CI CBioseq_Base_Info::x_GetNextDesc(TDesc_CI pos,
                                                             TDescTypeMask types) const
{
    // pos must point at a descriptor and not at the end, because std::next() is applied to it.
    if (std::next(pos) == x_GetDescr().Get().end()) {
        x_PrefetchDesc(pos, types);
    }
    return x_FindDesc(std::next(pos), types);
}

void CBioseq_Base_Info::x_DoUpdate(TNeedUpdateFlags flags)
{
    if ((flags & fUpdate_Descr) && !m_DescrChunks.empty()) {
        x_LoadChunks(m_DescrChunks);
    }
    // A request for the children loads the annotation chunks as well.
    if ((flags & (fUpdate_Annot | fUpdate_Children)) && !m_AnnotChunks.empty()) {
        x_LoadChunks(m_AnnotChunks);
    }
    TParent::x_DoUpdate(flags);
}

void CBioseq_Base_Info::x_UpdateAnnotIndexContents(CTSE_Info& tse)
{
    for (auto& annot : m_Annot) {
        annot->x_UpdateAnnotIndex(tse);
    }
}

} // namespace objects
} // namespace vorn
