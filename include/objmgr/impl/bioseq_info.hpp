#ifndef OBJMGR_IMPL___BIOSEQ_INFO__HPP
#define OBJMGR_IMPL___BIOSEQ_INFO__HPP

/// @file bioseq_info.hpp
/// The node of one Bioseq.

#include <objmgr/impl/bioseq_base_info.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_hist.hpp>

#include <corelib/vornmtx.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_loc;
class CSeq_inst;
class CSeq_align;
class CSeqMap;

class CBioseq_Info : public CBioseq_Base_Info
{
    typedef CBioseq_Base_Info TParent;
public:
    typedef std::vector<CSeq_id_Handle> TId;
    typedef CSeq_inst::TMol TInst_Mol;
    typedef std::list<CRef<CSeq_align> > TInst_Hist_Assembly;

    explicit CBioseq_Info(CBioseq& seq);
    CBioseq_Info(const CBioseq_Info& info, TObjectCopyMap* copy_map);
    virtual ~CBioseq_Info(void);

    CConstRef<CBioseq> GetCompleteBioseq(void) const;
    CConstRef<CBioseq> GetBioseqCore(void) const;
    const CBioseq& x_GetObject(void) const { return *m_Bioseq; }

    bool IsSetId(void) const;
    bool CanGetId(void) const { return true; }
    const TId& GetId(void) const { return m_IdHandles; }
    bool HasId(const CSeq_id_Handle& id) const;
    bool AddId(const CSeq_id_Handle& id);
    bool RemoveId(const CSeq_id_Handle& id);
    void ResetId(void);
    std::string IdString(void) const;

    bool IsSetInst(void) const;
    const CSeq_inst& GetInst(void) const;
    bool IsSetInst_Mol(void) const;
    TInst_Mol GetInst_Mol(void) const;
    bool IsSetInst_Length(void) const;
    TSeqPos GetInst_Length(void) const;
    /// The length whatever the representation.
    TSeqPos GetBioseqLength(void) const;
    /// 0 when no organism names one, or reading it fails.
    int GetTaxId(void) const;
    bool IsNa(void) const { return m_Bioseq->IsNa(); }
    bool IsAa(void) const
    {
        return m_Bioseq->IsSetInst() && m_Bioseq->GetInst().IsSetMol() &&
            m_Bioseq->GetInst().GetMol() == CSeq_inst::eMol_aa;
    }
    /// 0 default, 1 only near features, 2 far features allowed.
    int GetFeatureFetchPolicy(void) const;
    /// 1 for the international nucleotide archives, 2 for other, 3 for
    /// third-party annotation, 0 when no id tells.
    int GetSequenceClass(void) const;
    /// Built from the Seq-inst on first use and kept.
    const CSeqMap& GetSeqMap(void) const;
    /// The map holds what the Seq-inst does not show yet.
    void x_SetChangedSeqMap(void);
    bool IsSetInst_Repr(void) const;
    CSeq_inst::TRepr GetInst_Repr(void) const;
    bool IsSetInst_Strand(void) const;
    CSeq_inst::TStrand GetInst_Strand(void) const;
    CSeq_inst::TTopology GetInst_Topology(void) const;

    // changing the instance; those that change what the map shows drop it
    bool CanGetInst(void) const { return true; }
    void SetInst(CSeq_inst& inst);
    void ResetInst(void);
    void SetInst_Length(TSeqPos length);
    void ResetInst_Length(void);
    // kept the same in the map, when there is one
    void SetInst_Repr(CSeq_inst::TRepr repr);
    void ResetInst_Repr(void);
    void SetInst_Mol(TInst_Mol mol);
    void ResetInst_Mol(void);
    void SetInst_Fuzz(CInt_fuzz& fuzz);
    void ResetInst_Fuzz(void);
    void SetInst_Topology(CSeq_inst::TTopology topology);
    void ResetInst_Topology(void);
    void SetInst_Strand(CSeq_inst::TStrand strand);
    void ResetInst_Strand(void);
    // the sequence map is built anew after these
    void SetInst_Seq_data(CSeq_data& data);
    void ResetInst_Seq_data(void);
    void SetInst_Ext(CSeq_ext& ext);
    void ResetInst_Ext(void);
    void SetInst_Hist(CSeq_hist& hist);
    void ResetInst_Hist(void);
    bool CanGetInst_Hist(void) const { return IsSetInst() && m_Bioseq->GetInst().IsSetHist(); }
    bool IsSetInst_Hist_Assembly(void) const;
    const TInst_Hist_Assembly& GetInst_Hist_Assembly(void) const;
    void SetInst_Hist_Replaces(CSeq_hist::TReplaces& replaces);
    void SetInst_Hist_Replaced_by(CSeq_hist::TReplaced_by& replaced_by);
    void SetInst_Hist_Deleted(CSeq_hist::TDeleted& deleted);
    /// Attaches a ready map; fails when either side already has one.
    void x_AttachMap(CSeqMap& seq_map);
    /// The next GetSeqMap builds the map anew from the Seq-inst.
    void x_ResetSeqMap(void);

    bool x_IsSetDescr(void) const override;
    bool x_CanGetDescr(void) const;
    void x_ResetDescr(void) override;
    const CSeq_descr& x_GetDescr(void) const override;
    CSeq_descr& x_SetDescr(void) override;
    void x_SetDescr(CSeq_descr& descr) override;
    TObjAnnot& x_SetObjAnnot(void) override;
    void x_ResetObjAnnot(void) override;

    void x_ParentAttach(CSeq_entry_Info& parent) override;
    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;

    // parts of the Bioseq that chunks of a split entry deliver
    void x_AddSeq_dataChunkId(int chunk_id);
    void x_AddAssemblyChunkId(int chunk_id);
    void SetInst_Hist_Assembly(const TInst_Hist_Assembly& assembly);

private:
    void x_SetObject(CBioseq& seq);
    void x_DSMapObject(CConstRef<CBioseq> obj, CDataSource& ds);
    void x_DSUnmapObject(CConstRef<CBioseq> obj, CDataSource& ds);

    class CLengthWalk;
    TSeqPos x_CalcBioseqLength(const CSeq_inst& inst, CLengthWalk& walk) const;
    TSeqPos x_GetBioseqLength(CLengthWalk& walk) const;

    CRef<CBioseq> m_Bioseq;
    TId           m_IdHandles;
    // computed once; concurrent first readers compute the same value
    mutable std::atomic<int> m_FetchPolicyCache;
    std::vector<int> m_SeqDataChunkIds;
    int              m_AssemblyChunkId;
    mutable CConstRef<CSeqMap> m_SequenceMap;
    mutable CFastMutex m_SequenceMapMutex;
};

} // namespace objects
} // namespace vorn

#endif
