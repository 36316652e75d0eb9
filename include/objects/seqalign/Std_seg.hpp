#ifndef OBJECTS_SEQALIGN___STD_SEG__HPP
#define OBJECTS_SEQALIGN___STD_SEG__HPP

/// @file Std_seg.hpp
/// One segment of a standard alignment: a location per row.

#include <objects/seqalign/Std_seg_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CStd_seg : public CStd_seg_Base
{
    typedef CStd_seg_Base Tparent;
public:
    CStd_seg(void) {}
    ~CStd_seg(void) {}

    /// dim, after checking loc and (when set) ids against it.
    TDim CheckNumRows(void) const;
    void Validate(bool full_test = false) const;

    /// From, to or both of the row's interval; -1 for a row of another kind.
    TSignedSeqPos GetSeqStart(TDim row) const;
    TSignedSeqPos GetSeqStop(TDim row) const;
    CRange<TSignedSeqPos> GetSeqRange(TDim row) const;

    void SwapRows(TDim row1, TDim row2);
    /// Shifts an interval or a point; an empty location stays.
    void OffsetRow(TDim row, TSignedSeqPos offset);
    /// Reads the row's positions as offsets from the start of the target
    /// interval.
    void RemapToLoc(TDim row, const CSeq_loc& dst_loc, bool ignore_strand);
    CRef<CSeq_loc> CreateRowSeq_loc(TDim row) const;

private:
    CStd_seg(const CStd_seg&) = delete;
    CStd_seg& operator=(const CStd_seg&) = delete;

    const CSeq_loc& x_RowLoc(TDim row, const char* op) const;
};

} // namespace objects
} // namespace vorn

#endif
