#ifndef OBJMGR___BIOSEQ_HANDLE__HPP
#define OBJMGR___BIOSEQ_HANDLE__HPP

/// @file bioseq_handle.hpp
/// The handle of one Bioseq in a scope, or of a failed lookup.

#include <objmgr/tse_handle.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <corelib/vornobj.hpp>

#include <vector>
#include <objects/seqloc/Na_strand_.hpp>

namespace vorn {
namespace objects {

class CSeq_entry_EditHandle;
class CBioseq_set_EditHandle;
class CSeq_annot;
class CSeq_annot_Handle;
class CSeq_annot_EditHandle;
class CSeq_descr;
class CSeqdesc;
class CInt_fuzz;
class CSeq_data;
class CSeq_ext;
class CSeq_hist;
class CBioseq_ScopeInfo;
class CBioseq_Info;
class CBioseq;
class CSeqMap;
class CSeqVector;
class CSeq_loc;
class CSeq_id;
class CSynonymsSet;
class CSeq_entry_Handle;
class CInt_fuzz;
class CSeq_data;
class CSeq_ext;
class CSeq_hist;
template<class TInfo> class CScopeInfo_Ref;

// The Seq-inst fields a handle reads straight from the object.
#define VORN_BIOSEQ_INST_FIELDS(X)          \
    X(Repr, CSeq_inst::ERepr)               \
    X(Mol, CSeq_inst::EMol)                 \
    X(Fuzz, const CInt_fuzz&)               \
    X(Topology, CSeq_inst::ETopology)       \
    X(Strand, CSeq_inst::EStrand)           \
    X(Seq_data, const CSeq_data&)           \
    X(Ext, const CSeq_ext&)                 \
    X(Hist, const CSeq_hist&)

class CBioseq_Handle
{
public:
    /// Blob-state bits (CDataLoader::fBlobState_*).
    typedef int TBioseqStateFlags;

    enum EBioseqStateFlags {
        fState_suppressed_temp = 1,
        fState_suppressed      = 2,
        fState_dead            = 4,
        fState_protected       = 8,
        fState_withdrawn       = 16,
        fState_no_data         = 32,
        fState_not_found       = 128
    };
    enum EFindSegment {
        eFindSegment_AnyEntry,
        eFindSegment_SameTSE
    };
    enum EVectorCoding {
        eVectorCoding_AsStored,
        eVectorCoding_Vorn,
        eVectorCoding_Iupac
    };
    enum EVectorStrand {
        eVectorStrand_Plus,
        eVectorStrand_Minus
    };

    CBioseq_Handle(void);
    CBioseq_Handle(const CSeq_id_Handle& id, const CBioseq_ScopeInfo& info);
    /// Over a record already locked.
    CBioseq_Handle(const CSeq_id_Handle& id,
                   const CScopeInfo_Ref<CBioseq_ScopeInfo>& lock);
    enum ENoTSELock { eNoTSELock };
    /// Over the record alone: its entry is not locked.
    CBioseq_Handle(const CSeq_id_Handle& id, const CBioseq_ScopeInfo& info,
                   ENoTSELock);
    CBioseq_Handle(const CBioseq_Handle& bh);
    CBioseq_Handle& operator=(const CBioseq_Handle& bh);
    ~CBioseq_Handle(void);

    /// Found: the record belongs to an entry of the scope.
    explicit operator bool(void) const;
    bool IsRemoved(void) const;
    void Reset(void);
    TBioseqStateFlags GetState(void) const;

    const CSeq_id_Handle& GetSeq_id_Handle(void) const { return m_RequestedId; }
    void x_SetSeq_id_Handle(const CSeq_id_Handle& id) { m_RequestedId = id; }
    CScope& GetScope(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const;
    const CBioseq_ScopeInfo& x_GetScopeInfo(void) const;
    bool x_HasScopeInfo(void) const { return m_ScopeLock != 0; }
    const CBioseq_Info& x_GetInfo(void) const;

    bool AddUsedBioseq(const CBioseq_Handle& used) const;

    CConstRef<CBioseq> GetBioseqCore(void) const;
    CConstRef<CBioseq> GetCompleteBioseq(void) const;
    bool IsSetId(void) const;
    bool CanGetId(void) const;
    const std::vector<CSeq_id_Handle>& GetId(void) const;
    CConstRef<CSynonymsSet> GetSynonyms(void) const;
    bool IsSynonym(const CSeq_id_Handle& id) const;
    bool IsSynonym(const CSeq_id& id) const;
    /// The id to name this bioseq by when asking the scope.
    CSeq_id_Handle GetAccessSeq_id_Handle(void) const;
    CConstRef<CSeq_id> GetSeqId(void) const;
    CConstRef<CSeq_id> GetInitialSeqIdOrNull(void) const;

    bool IsSetDescr(void) const;
    const CSeq_descr& GetDescr(void) const;
    bool IsSetInst(void) const;
    bool CanGetInst(void) const;
    const CSeq_inst& GetInst(void) const;
    bool IsSetInst_Length(void) const;
    bool CanGetInst_Length(void) const;
    TSeqPos GetInst_Length(void) const;
#define VORN_BIOSEQ_INST_FIELD(F, T) \
    bool IsSetInst_##F(void) const;  \
    bool CanGetInst_##F(void) const; \
    T GetInst_##F(void) const;
    VORN_BIOSEQ_INST_FIELDS(VORN_BIOSEQ_INST_FIELD)
#undef VORN_BIOSEQ_INST_FIELD

    CSeq_inst::EMol GetBioseqMolType(void) const;
    TSeqPos GetBioseqLength(void) const;
    bool IsNa(void) const;
    bool IsAa(void) const;

    const CSeqMap& GetSeqMap(void) const;
    CSeqVector GetSeqVector(EVectorCoding coding,
                            ENa_strand strand = eNa_strand_plus) const;
    CSeqVector GetSeqVector(ENa_strand strand = eNa_strand_plus) const;
    CSeqVector GetSeqVector(EVectorCoding coding, EVectorStrand strand) const;
    CSeqVector GetSeqVector(EVectorStrand strand) const;

    /// 0 default, 1 only near features, 2 far features allowed.
    int GetFeatureFetchPolicy(void) const;
    int GetSequenceClass(void) const;
    bool HasAnnots(void) const;

    CSeq_entry_Handle GetTopLevelEntry(void) const;
    CSeq_entry_Handle GetParentEntry(void) const;
    CSeq_entry_Handle GetSeq_entry_Handle(void) const;
    bool ContainsSegment(const CBioseq_Handle& part, size_t resolve_depth = size_t(-1),
                         EFindSegment limit_flag = eFindSegment_AnyEntry) const;
    bool ContainsSegment(CSeq_id_Handle id, size_t resolve_depth = size_t(-1),
                         EFindSegment limit_flag = eFindSegment_AnyEntry) const;
    bool ContainsSegment(const CSeq_id& id, size_t resolve_depth = size_t(-1),
                         EFindSegment limit_flag = eFindSegment_AnyEntry) const;
    /// The location carried from the sequences of the segments onto this one.
    CRef<CSeq_loc> MapLocation(const CSeq_loc& loc) const;
    /// start = stop = 0 stands for the whole sequence.
    CRef<CSeq_loc> GetRangeSeq_loc(TSeqPos start, TSeqPos stop,
                                   ENa_strand strand = eNa_strand_unknown) const;

    bool operator==(const CBioseq_Handle& h) const { return m_ScopeLock == h.m_ScopeLock; }
    bool operator!=(const CBioseq_Handle& h) const { return m_ScopeLock != h.m_ScopeLock; }
    bool operator<(const CBioseq_Handle& h) const { return m_ScopeLock < h.m_ScopeLock; }

private:
    CSeq_id_Handle     m_RequestedId;
    // an info-locked reference; kept as a pointer to keep the header light
    CBioseq_ScopeInfo* m_ScopeLock;
};

/// The editable form of a Bioseq handle; every edit is an undoable command
/// of the scope's current transaction.
class CBioseq_EditHandle : public CBioseq_Handle
{
public:
    CBioseq_EditHandle(void) {}
    /// Refused unless the bioseq's top-level entry is in editing mode.
    explicit CBioseq_EditHandle(const CBioseq_Handle& h);

    /// False when the bioseq has the id already.
    bool AddId(const CSeq_id_Handle& id) const;
    /// False when the bioseq lacks the id.
    bool RemoveId(const CSeq_id_Handle& id) const;
    void ResetId(void) const;

    enum ERemoveMode {
        eRemoveWithEntry = 0,
        eRemoveKeepEntry = 1
    };
    /// Takes the bioseq out of its entry, and the entry out of its set
    /// unless asked to keep it, empty.
    void Remove(ERemoveMode mode = eRemoveWithEntry) const;
    void x_Detach(void) const;
    CSeq_entry_EditHandle GetParentEntry(void) const;

    CSeq_annot_EditHandle AttachAnnot(CSeq_annot& annot) const;
    CSeq_annot_EditHandle CopyAnnot(const CSeq_annot_Handle& annot) const;
    CSeq_annot_EditHandle TakeAnnot(const CSeq_annot_EditHandle& annot) const;
    CBioseq_EditHandle MoveTo(const CSeq_entry_EditHandle& entry, int index = -1) const;
    CBioseq_EditHandle MoveTo(const CBioseq_set_EditHandle& set, int index = -1) const;
    CBioseq_EditHandle MoveToSeq(const CSeq_entry_EditHandle& entry) const;

    /// Direct access, recorded nowhere: refused while a transaction is
    /// active or the entry has an edit saver.
    CSeq_descr& SetDescr(void) const;
    void SetDescr(CSeq_descr& v) const;
    void ResetDescr(void) const;
    void AddSeq_descr(CSeq_descr& v) const;
    bool AddSeqdesc(CSeqdesc& d) const;
    CRef<CSeqdesc> RemoveSeqdesc(const CSeqdesc& d) const;

    void SetInst(CSeq_inst& v) const;
    void SetInst_Repr(CSeq_inst::ERepr v) const;
    void SetInst_Mol(CSeq_inst::EMol v) const;
    void SetInst_Length(TSeqPos v) const;
    void SetInst_Fuzz(CInt_fuzz& v) const;
    void SetInst_Topology(CSeq_inst::ETopology v) const;
    void SetInst_Strand(CSeq_inst::EStrand v) const;
    void SetInst_Seq_data(CSeq_data& v) const;
    void SetInst_Ext(CSeq_ext& v) const;
    void SetInst_Hist(CSeq_hist& v) const;
    /// The map itself, for the editable segment iterator; its edits are
    /// no commands.
    CSeqMap& SetSeqMap(void) const;

    void x_RealSetDescr(CSeq_descr& v) const;
    void x_RealResetDescr(void) const;
    void x_RealAddSeq_descr(CSeq_descr& v) const;
    bool x_RealAddSeqdesc(CSeqdesc& d) const;
    CRef<CSeqdesc> x_RealRemoveSeqdesc(const CSeqdesc& d) const;
    void x_RealSetInst(CSeq_inst& v) const;
    void x_RealResetInst(void) const;
    void x_RealSetInst_Repr(CSeq_inst::ERepr v) const;
    void x_RealResetInst_Repr(void) const;
    void x_RealSetInst_Mol(CSeq_inst::EMol v) const;
    void x_RealResetInst_Mol(void) const;
    void x_RealSetInst_Length(TSeqPos v) const;
    void x_RealResetInst_Length(void) const;
    void x_RealSetInst_Fuzz(CInt_fuzz& v) const;
    void x_RealResetInst_Fuzz(void) const;
    void x_RealSetInst_Topology(CSeq_inst::ETopology v) const;
    void x_RealResetInst_Topology(void) const;
    void x_RealSetInst_Strand(CSeq_inst::EStrand v) const;
    void x_RealResetInst_Strand(void) const;
    void x_RealSetInst_Seq_data(CSeq_data& v) const;
    void x_RealResetInst_Seq_data(void) const;
    void x_RealSetInst_Ext(CSeq_ext& v) const;
    void x_RealResetInst_Ext(void) const;
    void x_RealSetInst_Hist(CSeq_hist& v) const;
    void x_RealResetInst_Hist(void) const;

    // the changes themselves, run by the commands
    bool x_RealAddId(const CSeq_id_Handle& id) const;
    bool x_RealRemoveId(const CSeq_id_Handle& id) const;
    void x_RealResetId(void) const;
};

} // namespace objects
} // namespace vorn

#endif
