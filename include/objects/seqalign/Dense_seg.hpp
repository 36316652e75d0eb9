#ifndef OBJECTS_SEQALIGN___DENSE_SEG__HPP
#define OBJECTS_SEQALIGN___DENSE_SEG__HPP

/// @file Dense_seg.hpp
/// A gapped alignment of dim rows in numseg segments.

#include <objects/seqalign/Dense_seg_.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CSeq_interval;

class CDense_seg : public CDense_seg_Base
{
    typedef CDense_seg_Base Tparent;
public:
    /// A factor per row by which its segment lengths are multiplied; not
    /// part of the type, never serialized.
    typedef std::vector<Int4> TWidths;

    CDense_seg(void) : m_WidthsSet(false) {}
    ~CDense_seg(void) {}

    bool IsSetWidths(void) const { return m_WidthsSet; }
    const TWidths& GetWidths(void) const { return m_Widths; }
    TWidths& SetWidths(void) { m_WidthsSet = true; return m_Widths; }
    void ResetWidths(void) { m_Widths.clear(); m_WidthsSet = false; }

    /// Copies the widths too when the source is a Dense-seg.
    void Assign(const CSerialObject& source, ESerialRecursionMode how = eRecursionDeep) override;

    /// dim, after checking that there is one id per row.
    TDim CheckNumRows(void) const;
    /// numseg, after checking the sizes of the arrays against dim and numseg.
    TNumseg CheckNumSegs(void) const;

    const CSeq_id& GetSeq_id(TDim row) const;
    /// The row's entry in the first segment; plus without strands.
    ENa_strand GetSeqStrand(TDim row) const;
    /// The lowest and the highest position the row covers.
    TSeqPos GetSeqStart(TDim row) const;
    TSeqPos GetSeqStop(TDim row) const;
    /// The row's aligned positions as one interval on a copy of its id.
    CRef<CSeq_interval> CreateRowSeq_interval(TDim row) const;

    /// Sizes of the arrays; with full_test also the order of every row's
    /// starts along its strand.
    void Validate(bool full_test = false) const;

private:
    CDense_seg(const CDense_seg&) = delete;
    CDense_seg& operator=(const CDense_seg&) = delete;

    /// The first segment in which the row is aligned and covers pos.
    TNumseg x_FindSegment(TDim row, TSignedSeqPos pos) const;

    TWidths m_Widths;
    bool    m_WidthsSet;
};

} // namespace objects
} // namespace vorn

#endif
