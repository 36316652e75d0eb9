#ifndef OBJMGR_IMPL___SEQ_ANNOT_INFO__HPP
#define OBJMGR_IMPL___SEQ_ANNOT_INFO__HPP

/// @file seq_annot_info.hpp
/// The node of one Seq-annot: its objects by stable index, its name, and
/// the keys that enter them into the entry's annotation index.

#include <objmgr/impl/tse_info_object.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <corelib/range.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CBioseq_Base_Info;
class CFeat_id;
class CGene_ref;
class CObject_id;
class CSeq_annot_SNP_Info;
class CSeqTableInfo;
class CSeq_interval;
class CSeq_point;
struct SAnnotSelector;
class CSeq_entry_Info;
class CTSEAnnotObjectMapper;
class CSeq_feat_Handle;

/// A walk over the rows of a sorted feature table that overlap a range.
class CSeq_annot_SortedIter
{
public:
    typedef CRange<TSeqPos> TRange;

    CSeq_annot_SortedIter(void);

    explicit operator bool(void) const { return m_Row < m_RowEnd; }
    size_t GetRow(void) const { return m_Row; }
    const TRange& GetRowRange(void) const { return m_RowRange; }
    CSeq_annot_SortedIter& operator++(void) { ++m_Row; x_Settle(); return *this; }

    /// Skips disabled rows and rows ending before the range; ends the walk
    /// at the first row starting at or beyond the range's end.
    void x_Settle(void);

    TRange                   m_SearchRange;
    CConstRef<CSeqTableInfo> m_TableInfo;
    size_t                   m_Row;
    size_t                   m_RowEnd;
    TRange                   m_RowRange;
};

class CSeq_annot_Info : public CTSE_Info_Object
{
    typedef CTSE_Info_Object TParent;
public:
    typedef Int4 TAnnotIndex;

    explicit CSeq_annot_Info(CSeq_annot& annot, int chunk_id = 0);
    CSeq_annot_Info(const CSeq_annot_Info& info, TObjectCopyMap* copy_map);
    virtual ~CSeq_annot_Info(void);

    const CSeq_annot& x_GetObject(void) const { return *m_SeqAnnot; }
    int GetChunkId(void) const { return m_ChunkNumber; }

    const CAnnotName& GetName(void) const { return m_AnnotSetName; }
    std::string GetDescription(void) const override;
    CConstRef<CSeq_annot> GetSeq_annotCore(void) const;
    CConstRef<CSeq_annot> GetCompleteSeq_annot(void) const;

    const CBioseq_Base_Info& GetParentBioseq_Base_Info(void) const;
    CBioseq_Base_Info& GetParentBioseq_Base_Info(void);
    const CSeq_entry_Info& GetParentSeq_entry_Info(void) const;
    CSeq_entry_Info& GetParentSeq_entry_Info(void);

    void x_ParentAttach(CBioseq_Base_Info& parent);
    void x_ParentDetach(CBioseq_Base_Info& parent);

    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;
    void x_DSMapObject(CConstRef<CSeq_annot> obj, CDataSource& ds);
    void x_DSUnmapObject(CConstRef<CSeq_annot> obj, CDataSource& ds);

    void UpdateAnnotIndex(void) const;

    // objects
    const SAnnotObjectsIndex& x_GetObjectStore(void) const { return m_ObjectStore; }
    size_t x_GetAnnotCount(void) const { return m_ObjectStore.GetObjectInfos().size(); }
    /// The record of an object index; fails for an index this node never gave.
    const CAnnotObject_Info& GetInfo(TAnnotIndex index) const;
    size_t x_GetSNPFeatCount(void) const;
    bool x_HasSNP_annot_Info(void) const { return m_SnpTable.NotEmpty(); }
    const CSeq_annot_SNP_Info& x_GetSNP_annot_Info(void) const { return *m_SnpTable; }

    // feature tables
    bool IsTableFeatTable(void) const { return m_FeatTableInfo.NotEmpty(); }
    const CSeqTableInfo& GetTableInfo(void) const { return *m_FeatTableInfo; }
    bool IsSortedTable(void) const;
    CSeq_annot_SortedIter StartSortedIterator(CRange<TSeqPos> range) const;
    bool MatchBitFilter(const SAnnotSelector& sel, const CSeq_annot_SortedIter& iter) const;
    bool IsTableFeatPartial(const CAnnotObject_Info& info) const;
    void UpdateTableFeat(CRef<CSeq_feat>& seq_feat, CRef<CSeq_point>& seq_pnt,
                         CRef<CSeq_interval>& seq_int, const CAnnotObject_Info& info) const;
    void UpdateTableFeatLocation(CRef<CSeq_loc>& seq_loc, CRef<CSeq_point>& seq_pnt,
                                 CRef<CSeq_interval>& seq_int,
                                 const CAnnotObject_Info& info) const;
    void UpdateTableFeatProduct(CRef<CSeq_loc>& seq_loc, CRef<CSeq_point>& seq_pnt,
                                CRef<CSeq_interval>& seq_int,
                                const CAnnotObject_Info& info) const;
    bool TableFeat_HasLabel(TAnnotIndex index) const;
    std::string TableFeat_GetLabel(TAnnotIndex index) const;

    TAnnotIndex Add(const CSeq_feat& new_obj);
    TAnnotIndex Add(const CSeq_align& new_obj);
    TAnnotIndex Add(const CSeq_graph& new_obj);
    void Replace(TAnnotIndex index, const CSeq_feat& new_obj);
    void Replace(TAnnotIndex index, const CSeq_align& new_obj);
    void Replace(TAnnotIndex index, const CSeq_graph& new_obj);
    void Remove(TAnnotIndex index);
    void Update(TAnnotIndex index);
    /// Moves the listed live features of this table to its end, in list
    /// order; indexes stay.
    void ReorderFtable(const std::vector<CSeq_feat_Handle>& feats);

    // local feature ids, changed in the feature and in the entry's index
    void AddFeatId(TAnnotIndex index, const CObject_id& id, EFeatIdType id_type);
    void RemoveFeatId(TAnnotIndex index, const CObject_id& id, EFeatIdType id_type);
    void ClearFeatIds(TAnnotIndex index, EFeatIdType id_type);

    // the annotation index
    void x_UpdateAnnotIndexContents(CTSE_Info& tse) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;
    void x_InitAnnotKeys(CTSE_Info& tse);
    void x_InitFeatKeys(CTSE_Info& tse);
    void x_InitGraphKeys(CTSE_Info& tse);
    void x_InitAlignKeys(CTSE_Info& tse);
    void x_InitLocsKeys(CTSE_Info& tse);
    void x_InitFeatTableKeys(CTSE_Info& tse);
    void x_AddAlignKeys(CAnnotObject_Info& info, const CSeq_align& align,
                        const CMasterSeqSegments* master,
                        CTSEAnnotObjectMapper& mapper);
    void x_Map(const CTSEAnnotObjectMapper& mapper, const SAnnotObject_Key& key,
               const SAnnotObject_Index& index);
    void x_UpdateObjectKeys(CAnnotObject_Info& info, size_t keys_begin);
    void x_MapAnnotObject(CAnnotObject_Info& info);
    void x_UnmapAnnotObject(CAnnotObject_Info& info);
    void x_RemapAnnotObject(CAnnotObject_Info& info);
    void x_UnmapAnnotObjects(CTSE_Info& tse);
    void x_MapFeatIds(CAnnotObject_Info& info);
    void x_UnmapFeatIds(CAnnotObject_Info& info);
    void x_MapFeatById(const CFeat_id& id, CAnnotObject_Info& info, EFeatIdType id_type);
    void x_UnmapFeatById(const CFeat_id& id, CAnnotObject_Info& info, EFeatIdType id_type);
    void x_MapFeatByGene(const CGene_ref& gene, CAnnotObject_Info& info);
    void x_UnmapFeatByGene(const CGene_ref& gene, CAnnotObject_Info& info);

private:
    CSeq_annot_Info& operator=(const CSeq_annot_Info&) = delete;

    void x_InitAnnotList(void);
    void x_UpdateName(void);
    CAnnotObject_Info& x_GetInfo(TAnnotIndex index);
    /// Fills the keys of one object from its maps, the common step.
    void x_AddKeys(const CTSEAnnotObjectMapper& mapper, CAnnotObject_Info& info,
                   const CAnnotObject_Info::TMaps& hrmaps, SAnnotObject_Index& index,
                   bool strand_flags, bool partial, bool split_circular,
                   bool count_maps, int subcode);
    std::string x_ObjectText(const CAnnotObject_Info& info, int subcode) const;
    /// The feature ids and gene names in or out of the entry's index.
    void x_FeatIds(CAnnotObject_Info& info, bool map);

    /// The next live record's list entry after index, for a re-inserted object.
    template<class TList, class TObject>
    void x_ReplaceRemoved(TAnnotIndex index, TList& cont, const TObject& new_obj);

    CRef<CSeq_annot>            m_SeqAnnot;
    CAnnotName                  m_AnnotSetName;
    SAnnotObjectsIndex          m_ObjectStore;
    CRef<CSeq_annot_SNP_Info>   m_SnpTable;
    CConstRef<CSeqTableInfo>    m_FeatTableInfo;
    int                         m_ChunkNumber;
};

} // namespace objects
} // namespace vorn

#endif
