/*
 * Adds strand-aware questions and edits about the two ends to the generated interval base, with
 * the ESeqLocExtremes argument deciding which end counts as start or stop.
 */
#ifndef OBJECTS_SEQLOC___SEQ_INTERVAL__HPP
#define OBJECTS_SEQLOC___SEQ_INTERVAL__HPP

/// @file Seq_interval.hpp
/// An interval [from, to] of one sequence.

#include <objects/seqloc/Seq_interval_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSeq_interval : public CSeq_interval_Base
{
    typedef CSeq_interval_Base Tparent;
public:
    CSeq_interval(void) {}
    ~CSeq_interval(void) {}

    // For 10..20 on the minus strand, eExtreme_Biological gives start 20 and stop 10, while
    // eExtreme_Positional gives 10 and 20.
    TSeqPos GetStart(ESeqLocExtremes ext) const;
    TSeqPos GetStop(ESeqLocExtremes ext) const;

    bool IsPartialStart(ESeqLocExtremes ext) const;
    bool IsPartialStop(ESeqLocExtremes ext) const;
    bool IsTruncatedStart(ESeqLocExtremes ext) const;
    bool IsTruncatedStop(ESeqLocExtremes ext) const;
    // Set and read a mark with the same `ext`: on the minus strand the two conventions name
    // opposite ends.
    void SetPartialStart(bool val, ESeqLocExtremes ext);
    void SetPartialStop(bool val, ESeqLocExtremes ext);
    void SetTruncatedStart(bool val, ESeqLocExtremes ext);
    void SetTruncatedStop(bool val, ESeqLocExtremes ext);

    // Biological start and stop depend on the strand, so ask for them again after a flip.
    void FlipStrand(void);
    bool x_IsMinusStrand(void) const;

private:
    CSeq_interval(const CSeq_interval&) = delete;
    CSeq_interval& operator=(const CSeq_interval&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
