#ifndef OBJMGR_IMPL___BIOSEQ_SET_INFO__HPP
#define OBJMGR_IMPL___BIOSEQ_SET_INFO__HPP

/// @file bioseq_set_info.hpp
/// The node of one Bioseq-set: its member entries.

#include <objmgr/impl/bioseq_base_info.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <list>
#include <map>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_entry_Info;
class CObject_id;
class CBioseq;

class CBioseq_set_Info : public CBioseq_Base_Info
{
    typedef CBioseq_Base_Info TParent;
public:
    typedef std::vector<CRef<CSeq_entry_Info> > TSeq_set;
    typedef CBioseq_set::TClass TClass;
    typedef std::list<CRef<CBioseq> > TBioseqs;
    struct SChunkSeqSet
    {
        SChunkSeqSet(void) : m_Count(0) {}
        size_t m_Count;
        CBioseq_set::TSeq_set::iterator m_First;
    };
    typedef std::map<int, SChunkSeqSet> TChunkSeqSets;
    typedef std::vector<int> TBioseqChunks;

    explicit CBioseq_set_Info(CBioseq_set& seqset);
    CBioseq_set_Info(const CBioseq_set_Info& info, TObjectCopyMap* copy_map);
    virtual ~CBioseq_set_Info(void);

    const CBioseq_set& x_GetObject(void) const { return *m_Object; }
    CConstRef<CBioseq_set> GetCompleteBioseq_set(void) const;
    CConstRef<CBioseq_set> GetBioseq_setCore(void) const;
    bool IsSetSeq_set(void) const;
    /// The member entries, with the chunks that deliver some loaded first.
    const TSeq_set& GetSeq_set(void) const;
    /// By identity; -1 when the entry is no member. Loads nothing.
    int GetEntryIndex(const CSeq_entry_Info& entry) const;
    /// The first member, or null. Loads nothing.
    CConstRef<CSeq_entry_Info> GetFirstEntry(void) const;
    bool IsSetClass(void) const { return m_Object->IsSetClass(); }
    TClass GetClass(void) const { return m_Object->GetClass(); }
    /// The integer id of the set, 0 when it has none.
    int x_GetBioseq_set_Id(void) const;
    /// The integer value of the id; -1 when it holds a string.
    static int x_GetBioseq_set_Id(const CObject_id& id);

    void x_AddBioseqChunkId(int chunk_id);
    void x_SetChunkBioseqs(const TBioseqs& bioseqs, int chunk_id);

    CRef<CSeq_entry_Info> AddEntry(CSeq_entry& entry, int index = -1,
                                   bool set_uniqid = false);
    void AddEntry(CRef<CSeq_entry_Info> entry, int index = -1,
                  bool set_uniqid = false);
    void RemoveEntry(CRef<CSeq_entry_Info> entry);
    void x_AttachEntry(CRef<CSeq_entry_Info> entry);
    void x_DetachEntry(CRef<CSeq_entry_Info> entry);
    /// A new set sharing the members' objects: lists are new, their
    /// elements the same.
    static CRef<CBioseq_set> sx_ShallowCopy(const CBioseq_set& src);

    bool x_IsSetDescr(void) const override;
    const CSeq_descr& x_GetDescr(void) const override;
    CSeq_descr& x_SetDescr(void) override;
    void x_SetDescr(CSeq_descr& descr) override;
    void x_ResetDescr(void) override;
    TObjAnnot& x_SetObjAnnot(void) override;
    void x_ResetObjAnnot(void) override;

    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;
    void x_UpdateAnnotIndexContents(CTSE_Info& tse) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;

private:
    void x_SetObject(CBioseq_set& seqset);

    CRef<CBioseq_set> m_Object;
    TSeq_set          m_Seq_set;
    TChunkSeqSets     m_ChunkSeqSets;
    TBioseqChunks     m_BioseqChunks;
    int               m_Bioseq_set_Id;
};

} // namespace objects
} // namespace vorn

#endif
