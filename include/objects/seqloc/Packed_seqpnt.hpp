/*
 * Adds strand flipping and end handling to the stored point set of the base class. Start and stop
 * depend on the ESeqLocExtremes value the caller passes, so reads and edits of one end should use
 * the same value.
 */
#ifndef OBJECTS_SEQLOC___PACKED_SEQPNT__HPP
#define OBJECTS_SEQLOC___PACKED_SEQPNT__HPP

/// @file Packed_seqpnt.hpp
/// Points of one sequence that share strand, id and fuzz.

#include <objects/seqloc/Packed_seqpnt_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CPacked_seqpnt : public CPacked_seqpnt_Base
{
    typedef CPacked_seqpnt_Base Tparent;
public:
    CPacked_seqpnt(void) {}
    ~CPacked_seqpnt(void) {}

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

    void FlipStrand(void);
    // Public in spite of the x_ prefix, so code outside the class may call it.
    bool x_IsMinusStrand(void) const;

private:
    CPacked_seqpnt(const CPacked_seqpnt&) = delete;
    CPacked_seqpnt& operator=(const CPacked_seqpnt&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
