#ifndef OBJMGR___BIOSEQ_HANDLE__HPP
#define OBJMGR___BIOSEQ_HANDLE__HPP

/// @file bioseq_handle.hpp
/// The handle of one Bioseq in a scope, or of a failed lookup.

#include <objmgr/tse_handle.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Na_strand_.hpp>

namespace vorn {
namespace objects {

class CBioseq_ScopeInfo;
class CBioseq_Info;
class CBioseq;
class CSeqMap;
class CSeqVector;
template<class TInfo> class CScopeInfo_Ref;

class CBioseq_Handle
{
public:
    /// Blob-state bits (CDataLoader::fBlobState_*).
    typedef int TBioseqStateFlags;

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

    const CSeq_id_Handle& GetSeq_id_Handle(void) const { return m_Handle_Seq_id; }
    void x_SetSeq_id_Handle(const CSeq_id_Handle& id) { m_Handle_Seq_id = id; }
    CScope& GetScope(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const;
    const CBioseq_ScopeInfo& x_GetScopeInfo(void) const;
    bool x_HasScopeInfo(void) const { return m_Info != 0; }
    const CBioseq_Info& x_GetInfo(void) const;

    CConstRef<CBioseq> GetBioseqCore(void) const;
    CConstRef<CBioseq> GetCompleteBioseq(void) const;
    TSeqPos GetBioseqLength(void) const;
    CSeq_inst::TMol GetInst_Mol(void) const;
    bool IsSetInst_Length(void) const;
    TSeqPos GetInst_Length(void) const;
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

    bool operator==(const CBioseq_Handle& h) const { return m_Info == h.m_Info; }
    bool operator!=(const CBioseq_Handle& h) const { return m_Info != h.m_Info; }
    bool operator<(const CBioseq_Handle& h) const { return m_Info < h.m_Info; }

private:
    CSeq_id_Handle     m_Handle_Seq_id;
    // an info-locked reference; kept as a pointer to keep the header light
    CBioseq_ScopeInfo* m_Info;
};

} // namespace objects
} // namespace vorn

#endif
