#ifndef OBJMGR_IMPL___BIOSEQ_BASE_INFO__HPP
#define OBJMGR_IMPL___BIOSEQ_BASE_INFO__HPP

/// @file bioseq_base_info.hpp
/// What Bioseq and Bioseq-set nodes share: descriptors and annotations.

#include <objmgr/impl/tse_info_object.hpp>

#include <objects/seq/Seq_descr.hpp>

#include <list>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_annot;
class CSeq_annot_Info;
class CSeq_descr;
class CSeqdesc;
class CSeq_entry_Info;

class CBioseq_Base_Info : public CTSE_Info_Object
{
    typedef CTSE_Info_Object TParent;
public:
    typedef std::vector<CRef<CSeq_annot_Info> > TAnnot;
    typedef std::list<CRef<CSeq_annot> >        TObjAnnot;
    typedef std::vector<int>                    TChunkIds;
    typedef unsigned                            TDescTypeMask;
    typedef std::vector<TDescTypeMask>          TDescTypeMasks;

    CBioseq_Base_Info(void);
    CBioseq_Base_Info(const CBioseq_Base_Info& info, TObjectCopyMap* copy_map);
    virtual ~CBioseq_Base_Info(void);

    const CSeq_entry_Info& GetParentSeq_entry_Info(void) const;
    CSeq_entry_Info& GetParentSeq_entry_Info(void);

    const TAnnot& GetAnnot(void) const { return m_Annot; }
    CRef<CSeq_annot_Info> AddAnnot(CSeq_annot& annot, int chunk_id = 0);
    void AddAnnot(CRef<CSeq_annot_Info> annot);
    void RemoveAnnot(CRef<CSeq_annot_Info> annot);

    /// The first descriptor of the kind, here or on the sets that hold
    /// this node; null when none.
    const CSeqdesc* x_SearchFirstDesc(int choice) const;

    // Typed walk over the descriptors: positions in the list of
    // x_GetDescr(); only chunks that may hold the types are loaded, and
    // only as far as the walk needs.
    typedef CSeq_descr::Tdata::const_iterator TDesc_CI;
    bool x_IsEndDesc(TDesc_CI pos) const;
    TDesc_CI x_GetFirstDesc(TDescTypeMask types) const;
    TDesc_CI x_GetNextDesc(TDesc_CI pos, TDescTypeMask types) const;
    void x_PrefetchDesc(TDesc_CI pos, TDescTypeMask types) const;
    TDesc_CI x_FindDesc(TDesc_CI pos, TDescTypeMask types) const;

    /// Every descriptor, with the chunks that hold some loaded first.
    const CSeq_descr& GetDescr(void) const;
    bool IsSetDescr(void) const;
    /// Appends the descriptors of a loaded chunk, with no update.
    void AddSeq_descr(const CSeq_descr& descr);
    void x_AddDescrChunkId(const TDescTypeMask& types, int chunk_id);
    /// Descriptor choices present or announced by chunks; loads nothing.
    TDescTypeMask x_GetExistingDescrMask(void) const;

    // edits of the descriptor list; the data object changes in place
    /// The list object itself becomes this node's list.
    void SetDescr(CSeq_descr& descr);
    void ResetDescr(void);
    /// False when that very descriptor object is in the list already.
    bool AddSeqdesc(CSeqdesc& desc);
    /// Removal by object identity; null when the object is not listed.
    CRef<CSeqdesc> RemoveSeqdesc(const CSeqdesc& desc);
    void x_AddAnnotChunkId(int chunk_id);
    const TChunkIds& x_GetDescrChunkIds(void) const { return m_DescrChunks; }
    const TDescTypeMasks& x_GetDescrTypeMasks(void) const { return m_DescrTypeMasks; }
    const TChunkIds& x_GetAnnotChunkIds(void) const { return m_AnnotChunks; }

    virtual bool x_IsSetDescr(void) const = 0;
    virtual const CSeq_descr& x_GetDescr(void) const = 0;
    virtual CSeq_descr& x_SetDescr(void) = 0;
    virtual void x_SetDescr(CSeq_descr& descr) = 0;
    virtual void x_ResetDescr(void) = 0;
    virtual TObjAnnot& x_SetObjAnnot(void) = 0;
    virtual void x_ResetObjAnnot(void) = 0;

    virtual void x_ParentAttach(CSeq_entry_Info& parent);
    virtual void x_ParentDetach(CSeq_entry_Info& parent);

    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;
    void x_UpdateAnnotIndexContents(CTSE_Info& tse) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;

protected:
    void x_SetAnnot(void);
    void x_SetAnnot(const CBioseq_Base_Info& info, TObjectCopyMap* copy_map);

    TAnnot     m_Annot;
    TObjAnnot* m_ObjAnnot;
    TChunkIds       m_DescrChunks;
    TDescTypeMasks  m_DescrTypeMasks;
    TChunkIds       m_AnnotChunks;
};

} // namespace objects
} // namespace vorn

#endif
