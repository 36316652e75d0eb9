/*
 * Keeps the state that a node of the object tree shares with its parent and its owning entry: two
 * back pointers, an id, a dirty mark for the annotation index and a mask of pending updates. Marks
 * climb from child to parent through m_ParentNode, so work found low in the tree is visible from
 * its top. Attaching a child gives it the owner first and the data source second, and detaching
 * runs in reverse. Chunk loading is handed to the owning entry.
 */
#include <objmgr/impl/tse_info_object.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorndiag.hpp>

namespace vorn {
namespace objects {

CTSE_Info_Object::CTSE_Info_Object(void)
    : m_OwnerEntry(0), m_ParentNode(0), m_AnnotIndexDirty(true), m_NeedUpdate(0)
{
}

// The copy has no owner or parent even if the source has both, but it inherits the pending update
// bits. A copy_map, when given, lets the new object be looked up from the old one.
CTSE_Info_Object::CTSE_Info_Object(const CTSE_Info_Object& src,
                                   TObjectCopyMap* copy_map)
    : CObject(), m_OwnerEntry(0), m_ParentNode(0), m_AnnotIndexDirty(true),
      m_NeedUpdate(src.m_NeedUpdate.load())
{
    if (copy_map) {
        (*copy_map)[CConstRef<CObject>(&src)] = this;
    }
}

CTSE_Info_Object::~CTSE_Info_Object(void)
{
}

bool CTSE_Info_Object::HasDataSource(void) const
{
    return m_OwnerEntry && m_OwnerEntry->HasDataSource();
}

CDataSource& CTSE_Info_Object::GetDataSource(void) const
{
    if (!m_OwnerEntry) {
        CObject::ThrowNullPointerException();
    }
    return m_OwnerEntry->GetDataSource();
}

const CBioObjectId& CTSE_Info_Object::GetBioObjectId(void) const
{
    return m_BioObjectId;
}

void CTSE_Info_Object::SetBioObjectId(const CBioObjectId& id)
{
    m_BioObjectId = id;
}

void CTSE_Info_Object::x_DSAttachContents(CDataSource&)
{
}

void CTSE_Info_Object::x_DSDetachContents(CDataSource&)
{
}

void CTSE_Info_Object::x_TSEAttachContents(CTSE_Info& tse)
{
    m_OwnerEntry = &tse;
    // An id held from before the attachment does not carry over into the new entry.
    SetBioObjectId(CBioObjectId());
}

void CTSE_Info_Object::x_TSEDetachContents(CTSE_Info& tse)
{
    tse.x_UnregisterBioObject(*this);
    m_OwnerEntry = 0;
}

void CTSE_Info_Object::x_BaseParentAttach(CTSE_Info_Object& parent)
{
    m_ParentNode = &parent;
    // A new node starts out dirty, so x_SetDirtyAnnotIndex on it would stop at once. Marks
    // gathered before there was a parent are therefore pushed up here, once m_ParentNode is set.
    if (x_DirtyAnnotIndex()) {
        x_SetParentDirtyAnnotIndex();
    }
    TNeedUpdateFlags flags = m_NeedUpdate.load();
    if (flags) {
        x_SetNeedUpdateParent(flags);
    }
}

void CTSE_Info_Object::x_BaseParentDetach(CTSE_Info_Object&)
{
    m_ParentNode = 0;
}

void CTSE_Info_Object::x_AttachObject(CTSE_Info_Object& child)
{
    if (m_OwnerEntry) {
        child.x_TSEAttach(*m_OwnerEntry);
    }
    if (HasDataSource()) {
        child.x_DSAttach(GetDataSource());
    }
}

void CTSE_Info_Object::x_DetachObject(CTSE_Info_Object& child)
{
    if (HasDataSource()) {
        child.x_DSDetach(GetDataSource());
    }
    if (m_OwnerEntry) {
        child.x_TSEDetach(*m_OwnerEntry);
    }
}

void CTSE_Info_Object::x_SetDirtyAnnotIndex(void)
{
    // Only a change from clean to dirty climbs further; a node that was already dirty has passed
    // its mark on before.
    if (!m_AnnotIndexDirty.exchange(true)) {
        x_SetParentDirtyAnnotIndex();
    }
}

void CTSE_Info_Object::x_SetParentDirtyAnnotIndex(void)
{
    if (m_ParentNode) {
        m_ParentNode->x_SetDirtyAnnotIndex();
    }
    else {
        x_SetDirtyAnnotIndexNoParent();
    }
}

void CTSE_Info_Object::x_ResetDirtyAnnotIndex(void)
{
    if (m_AnnotIndexDirty.exchange(false) && !m_ParentNode) {
        x_ResetDirtyAnnotIndexNoParent();
    }
}

void CTSE_Info_Object::x_UpdateAnnotIndex(CTSE_Info& tse)
{
    if (x_DirtyAnnotIndex()) {
        // If updating the contents throws, the mark stays set and a later call tries again.
        x_UpdateAnnotIndexContents(tse);
        x_ResetDirtyAnnotIndex();
    }
}

void CTSE_Info_Object::x_SetDirtyAnnotIndexNoParent(void)
{
}

void CTSE_Info_Object::x_ResetDirtyAnnotIndexNoParent(void)
{
}

void CTSE_Info_Object::x_UpdateAnnotIndexContents(CTSE_Info&)
{
}

void CTSE_Info_Object::x_SetNeedUpdate(TNeedUpdateFlags flags)
{
    TNeedUpdateFlags old = m_NeedUpdate.fetch_or(flags);
    // Only bits that are new here go up. With old 1 and flags 3, added is 2.
    TNeedUpdateFlags added = flags & ~old;
    if (added && m_ParentNode) {
        x_SetNeedUpdateParent(added);
    }
}

void CTSE_Info_Object::x_SetNeedUpdateParent(TNeedUpdateFlags flags)
{
    // A node's own bits become children bits in its parent, while children bits pass through
    // unchanged on their way to the root.
    m_ParentNode->x_SetNeedUpdate(((flags & fUpdate_This) << kUpdate_Bits) |
                                  (flags & fUpdate_Children));
}

void CTSE_Info_Object::x_Update(TNeedUpdateFlags flags) const
{
    TNeedUpdateFlags pending = flags & m_NeedUpdate.load();
    // The mask is read again after each pass, since an update may leave bits set. After three
    // passes the failure is only logged, not thrown.
    for (int attempt = 0; pending && attempt < 3; ++attempt) {
        const_cast<CTSE_Info_Object*>(this)->x_DoUpdate(pending);
        pending = flags & m_NeedUpdate.load();
    }
    if (pending) {
        ERR_POST("CTSE_Info_Object::x_Update(" << flags <<
                 "): Failed to update " << m_NeedUpdate.load());
    }
}

void CTSE_Info_Object::x_UpdateCore(void) const
{
    x_Update(fUpdate_Core | (fUpdate_Core << kUpdate_Bits));
}

void CTSE_Info_Object::x_UpdateComplete(void) const
{
    x_Update(~0);
}

void CTSE_Info_Object::x_DoUpdate(TNeedUpdateFlags flags)
{
    m_NeedUpdate.fetch_and(~flags);
}

void CTSE_Info_Object::x_LoadChunk(int chunk_id) const
{
    GetTSE_Info().x_LoadChunk(chunk_id);
}

void CTSE_Info_Object::x_LoadChunks(const std::vector<int>& chunk_ids) const
{
    GetTSE_Info().x_LoadChunks(chunk_ids);
}

std::string CTSE_Info_Object::GetDescription(void) const
{
    return m_ParentNode ? m_ParentNode->GetDescription() : std::string();
}

} // namespace objects
} // namespace vorn
