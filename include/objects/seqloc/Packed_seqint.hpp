#ifndef OBJECTS_SEQLOC___PACKED_SEQINT__HPP
#define OBJECTS_SEQLOC___PACKED_SEQINT__HPP

/// @file Packed_seqint.hpp
/// Intervals in biological order.

#include <objects/seqloc/Packed_seqint_.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Na_strand_.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;

class CPacked_seqint : public CPacked_seqint_Base
{
    typedef CPacked_seqint_Base Tparent;
public:
    CPacked_seqint(void) {}
    /// One interval per range, each on a copy of `id`.
    CPacked_seqint(CSeq_id& id, const std::vector<CRange<TSeqPos>>& ranges,
                   ENa_strand strand = eNa_strand_unknown);
    ~CPacked_seqint(void) {}

    TSeqPos GetLength(void) const;
    bool IsSetStrand(EIsSetStrand flag = eIsSetStrand_Any) const;
    ENa_strand GetStrand(void) const;
    void SetStrand(ENa_strand strand);
    void ResetStrand(void);
    void FlipStrand(void);

    /// The interval at the start (stop) under `ext`; the list must not be empty.
    const CSeq_interval& GetStartInt(ESeqLocExtremes ext) const;
    const CSeq_interval& GetStopInt(ESeqLocExtremes ext) const;
    CSeq_interval& SetStartInt(ESeqLocExtremes ext);
    CSeq_interval& SetStopInt(ESeqLocExtremes ext);

    TSeqPos GetStart(ESeqLocExtremes ext) const;
    TSeqPos GetStop(ESeqLocExtremes ext) const;
    bool IsPartialStart(ESeqLocExtremes ext) const;
    bool IsPartialStop(ESeqLocExtremes ext) const;
    bool IsTruncatedStart(ESeqLocExtremes ext) const;
    bool IsTruncatedStop(ESeqLocExtremes ext) const;
    void SetPartialStart(bool val, ESeqLocExtremes ext);
    void SetPartialStop(bool val, ESeqLocExtremes ext);
    void SetTruncatedStart(bool val, ESeqLocExtremes ext);
    void SetTruncatedStop(bool val, ESeqLocExtremes ext);

    /// Appends a complete copy.
    void AddInterval(const CSeq_interval& itv);
    void AddInterval(const CSeq_id& id, TSeqPos from, TSeqPos to,
                     ENa_strand strand = eNa_strand_unknown);
    /// Appends the given intervals themselves, shared.
    void AddIntervals(const Tdata& ivals);
    void AddIntervals(const CPacked_seqint& ivals);

private:
    CPacked_seqint(const CPacked_seqint&) = delete;
    CPacked_seqint& operator=(const CPacked_seqint&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
