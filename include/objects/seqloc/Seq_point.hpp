#ifndef OBJECTS_SEQLOC___SEQ_POINT__HPP
#define OBJECTS_SEQLOC___SEQ_POINT__HPP

/// @file Seq_point.hpp
/// A point of one sequence.

#include <objects/seqloc/Seq_point_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSeq_point : public CSeq_point_Base
{
    typedef CSeq_point_Base Tparent;
public:
    CSeq_point(void) {}
    ~CSeq_point(void) {}

    bool IsPartialStart(ESeqLocExtremes ext) const;
    bool IsPartialStop(ESeqLocExtremes ext) const;
    bool IsTruncatedStart(ESeqLocExtremes ext) const;
    bool IsTruncatedStop(ESeqLocExtremes ext) const;
    void SetPartialStart(bool val, ESeqLocExtremes ext);
    void SetPartialStop(bool val, ESeqLocExtremes ext);
    void SetTruncatedStart(bool val, ESeqLocExtremes ext);
    void SetTruncatedStop(bool val, ESeqLocExtremes ext);

    /// The point lies left (right) of the position on its own strand.
    bool IsLeftOf(void) const;
    bool IsRightOf(void) const;
    void SetLeftOf(bool val);
    void SetRightOf(bool val);

    void FlipStrand(void);
    bool x_IsMinusStrand(void) const;

private:
    CSeq_point(const CSeq_point&) = delete;
    CSeq_point& operator=(const CSeq_point&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
