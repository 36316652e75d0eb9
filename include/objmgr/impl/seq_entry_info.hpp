/*
 * Holds one Seq-entry as a tree node whose contents are a Bioseq, a Bioseq-set or nothing yet. The
 * contents sit behind one base-class reference, and a separate tag says which kind it is, so the
 * tag is read before the contents are taken as a concrete type. The Select overloads fill the
 * entry from a ready node or from a plain object, and Reset empties it. The attach and detach
 * overrides receive the data source or the TSE that the contents join or leave.
 */
#ifndef OBJMGR_IMPL___SEQ_ENTRY_INFO__HPP
#define OBJMGR_IMPL___SEQ_ENTRY_INFO__HPP

/// @file seq_entry_info.hpp
/// The node of one Seq-entry.

#include <objmgr/impl/tse_info_object.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CBioseq_Base_Info;
class CBioseq_Info;
class CBioseq_set_Info;
class CSeq_annot;
class CSeq_annot_Info;
class CBioseq;
class CBioseq_set;

class CSeq_entry_Info : public CTSE_Info_Object
{
    typedef CTSE_Info_Object TParent;
public:
    typedef CSeq_entry::E_Choice E_Choice;
    typedef std::vector<CSeq_id_Handle> TSeqIds;

    CSeq_entry_Info(void);
    explicit CSeq_entry_Info(CSeq_entry& entry);
    CSeq_entry_Info(const CSeq_entry_Info& info, TObjectCopyMap* copy_map);
    virtual ~CSeq_entry_Info(void);

    const CBioObjectId& GetBioObjectId(void) const override;

    // Answers from the stored tag and looks at neither m_Object nor m_Contents. The tag therefore
    // has to change together with the contents, or IsSeq and IsSet would describe something the
    // entry no longer holds.
    E_Choice Which(void) const { return m_Which; }
    bool IsSeq(void) const { return m_Which == CSeq_entry::e_Seq; }
    bool IsSet(void) const { return m_Which == CSeq_entry::e_Set; }
    void x_CheckWhich(E_Choice which) const;
    const CBioseq_Info& GetSeq(void) const;
    CBioseq_Info& SetSeq(void);
    const CBioseq_set_Info& GetSet(void) const;
    CBioseq_set_Info& SetSet(void);

    // Ask this before GetParentBioseq_set_Info, which returns a reference and so has no null to
    // give for an entry without a parent.
    bool HasParent_Info(void) const { return TParent::HasParent_Info(); }
    const CBioseq_set_Info& GetParentBioseq_set_Info(void) const;

    CConstRef<CSeq_entry> GetCompleteSeq_entry(void) const;
    CConstRef<CSeq_entry> GetSeq_entryCore(void) const;
    // Dereferences m_Object, so x_HasObject() must be true first.
    const CSeq_entry& x_GetObject(void) const { return *m_Object; }
    bool x_HasObject(void) const { return m_Object.NotNull(); }

    CBioseq_Info& SelectSeq(CBioseq_Info& seq);
    CBioseq_Info& SelectSeq(CBioseq& seq);
    CBioseq_set_Info& SelectSet(CBioseq_set_Info& set);
    CBioseq_set_Info& SelectSet(CBioseq_set& set);
    void Reset(void);

    CRef<CSeq_annot_Info> AddAnnot(CSeq_annot& annot);
    void AddAnnot(CRef<CSeq_annot_Info> annot);

    /// The Bioseq or Bioseq-set the entry holds.
    const CBioseq_Base_Info& x_GetBaseInfo(void) const;
    CBioseq_Base_Info& x_GetBaseInfo(void);
    /// The chunk that delivers the entry's own Bioseq.
    void x_SetBioseqChunkId(int chunk_id);

    void x_ParentAttach(CBioseq_set_Info& parent);
    void x_ParentDetach(CBioseq_set_Info& parent);

    void x_GetBioseqsIds(TSeqIds& ids) const;
    void x_GetAnnotIds(TSeqIds& ids) const;
    // A derived class can replace these virtual forms; the x_ pair above is bound at compile time.
    virtual void GetBioseqsIds(TSeqIds& ids) const;
    virtual void GetAnnotIds(TSeqIds& ids) const;
    virtual void GetSeqAndAnnotIds(TSeqIds& seq_ids, TSeqIds& annot_ids) const;

    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;
    void x_UpdateAnnotIndexContents(CTSE_Info& tse) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;

    void x_DSMapObject(CConstRef<CSeq_entry> obj, CDataSource& ds);
    void x_DSUnmapObject(CConstRef<CSeq_entry> obj, CDataSource& ds);

protected:
    void x_SetObject(CSeq_entry& obj);
    void x_SetObject(const CSeq_entry_Info& info, TObjectCopyMap* copy_map);
    // The contents arrive as the base type, so the compiler cannot check them against `which`; the
    // caller must pass a matching pair.
    void x_Select(E_Choice which, CRef<CBioseq_Base_Info> contents);
    void x_AttachContents(void);
    void x_DetachContents(void);

    CRef<CSeq_entry>          m_Object;
    E_Choice                  m_Which;
    CRef<CBioseq_Base_Info>   m_Contents;
    int                       m_BioseqChunkId;
};

} // namespace objects
} // namespace vorn

#endif
