/*
 * Gives the nodes of an entry's tree their links to the root and to the parent, an id, and two
 * pieces of update state: a flag for a stale annotation index and a mask of parts still to be
 * loaded. The attach and detach calls are plain functions that forward to virtual hooks, where
 * derived nodes add their own work. The getters for root and parent follow their pointers
 * unchecked, so ask the matching Has method first.
 */
#ifndef OBJMGR_IMPL___TSE_INFO_OBJECT__HPP
#define OBJMGR_IMPL___TSE_INFO_OBJECT__HPP

/// @file tse_info_object.hpp
/// The base of every node of the tree of a loaded top-level entry.

#include <objmgr/impl/bio_object_id.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CDataSource;
class CTSE_Info;

class CTSE_Info_Object : public CObject
{
public:
    typedef int TNeedUpdateFlags;
    enum ENeedUpdate {
        fUpdate_Descr    = 0x01,
        fUpdate_Annot    = 0x02,
        fUpdate_SeqData  = 0x04,
        fUpdate_Core     = 0x08,
        fUpdate_Assembly = 0x10,
        fUpdate_Bioseqs  = 0x20,
        // The width of one group of flags. The low byte concerns the node itself and the next byte
        // its children, so fUpdate_Annot, 0x02, shifted by 8 bits is 0x200 and falls within
        // fUpdate_Children.
        kUpdate_Bits     = 8,
        fUpdate_This     = 0xff,
        fUpdate_Children = 0xff00
    };
    typedef std::map<CConstRef<CObject>, CRef<CObject> > TObjectCopyMap;

    CTSE_Info_Object(void);
    CTSE_Info_Object(const CTSE_Info_Object& src, TObjectCopyMap* copy_map);
    virtual ~CTSE_Info_Object(void);

    bool HasTSE_Info(void) const { return m_OwnerEntry != 0; }
    const CTSE_Info& GetTSE_Info(void) const { return *m_OwnerEntry; }
    CTSE_Info& GetTSE_Info(void) { return *m_OwnerEntry; }
    bool HasDataSource(void) const;
    /// Fails with CObjMgrException when the entry has no data source any
    /// more (a forgotten entry).
    CDataSource& GetDataSource(void) const;
    bool HasParent_Info(void) const { return m_ParentNode != 0; }
    // The parent comes back as the base type, since this class does not know which kind of node it
    // is.
    const CTSE_Info_Object& GetBaseParent_Info(void) const { return *m_ParentNode; }
    CTSE_Info_Object& GetBaseParent_Info(void) { return *m_ParentNode; }

    virtual const CBioObjectId& GetBioObjectId(void) const;
    virtual void SetBioObjectId(const CBioObjectId& id);

    void x_TSEAttach(CTSE_Info& tse) { x_TSEAttachContents(tse); }
    void x_TSEDetach(CTSE_Info& tse) { x_TSEDetachContents(tse); }
    void x_DSAttach(CDataSource& ds) { x_DSAttachContents(ds); }
    void x_DSDetach(CDataSource& ds) { x_DSDetachContents(ds); }
    virtual void x_DSAttachContents(CDataSource& ds);
    virtual void x_DSDetachContents(CDataSource& ds);
    virtual void x_TSEAttachContents(CTSE_Info& tse);
    virtual void x_TSEDetachContents(CTSE_Info& tse);

    void x_BaseParentAttach(CTSE_Info_Object& parent);
    void x_BaseParentDetach(CTSE_Info_Object& parent);
    void x_AttachObject(CTSE_Info_Object& child);
    void x_DetachObject(CTSE_Info_Object& child);

    bool x_DirtyAnnotIndex(void) const { return m_AnnotIndexDirty.load(); }
    void x_SetDirtyAnnotIndex(void);
    void x_SetParentDirtyAnnotIndex(void);
    void x_ResetDirtyAnnotIndex(void);
    void x_UpdateAnnotIndex(CTSE_Info& tse);
    virtual void x_SetDirtyAnnotIndexNoParent(void);
    virtual void x_ResetDirtyAnnotIndexNoParent(void);
    virtual void x_UpdateAnnotIndexContents(CTSE_Info& tse);

    TNeedUpdateFlags x_GetNeedUpdate(void) const { return m_NeedUpdate.load(); }
    // True when at least one of the given bits is set, not only when all are: with 0x02 pending,
    // asking for 0x03 gives true.
    bool x_NeedUpdate(TNeedUpdateFlags flags) const
    { return (m_NeedUpdate.load() & flags) != 0; }
    void x_SetNeedUpdate(TNeedUpdateFlags flags);
    virtual void x_SetNeedUpdateParent(TNeedUpdateFlags flags);
    // Const, so that readers can call for missing parts, whereas the x_DoUpdate hook that derived
    // nodes override is not const.
    void x_Update(TNeedUpdateFlags flags) const;
    void x_UpdateCore(void) const;
    void x_UpdateComplete(void) const;
    virtual void x_DoUpdate(TNeedUpdateFlags flags);

    virtual std::string GetDescription(void) const;

    /// Load chunks of the owning entry.
    void x_LoadChunk(int chunk_id) const;
    void x_LoadChunks(const std::vector<int>& chunk_ids) const;

private:
    CTSE_Info_Object& operator=(const CTSE_Info_Object&) = delete;

    // Neither link is counted: a counted link upwards would form a cycle with parents that own
    // their children. Null means not attached.
    CTSE_Info*        m_OwnerEntry;
    CTSE_Info_Object* m_ParentNode;
    // several threads may read and raise these while others load chunks
    std::atomic<bool> m_AnnotIndexDirty;
    // Atomic, so flags can be tested without a lock. Changing single bits has to be one atomic
    // operation, because a separate load and store could lose a bit raised by another thread in
    // between.
    std::atomic<TNeedUpdateFlags> m_NeedUpdate;
    CBioObjectId      m_BioObjectId;
};

} // namespace objects
} // namespace vorn

#endif
