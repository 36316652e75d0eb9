#ifndef OBJECTS_SEQALIGN___DENSE_SEG__HPP
#define OBJECTS_SEQALIGN___DENSE_SEG__HPP

/// @file Dense_seg.hpp
/// A gapped alignment of dim rows in numseg segments.

#include <objects/seqalign/Dense_seg_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/vorn_param.hpp>
#include <serial/objhook.hpp>

#include <vector>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(bool, OBJECTS, DENSE_SEG_RESERVE);

class CSeq_interval;
class CSeq_loc;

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

    /// Drops the segments before the first and after the last in which at
    /// least two rows are aligned.
    void TrimEndGaps(void);
    /// Sorts each run of gapped segments by its first aligned row.
    void OrderAdjacentGaps(void);
    void SwapRows(TDim row1, TDim row2);
    /// Shifts every non-gap start of the row; the row is not range-tested.
    void OffsetRow(TDim row, TSignedSeqPos offset);
    /// Turns the alignment around: strands flipped, segments reversed.
    void Reverse(void);
    /// Merges neighbouring segments that continue one another in every row.
    void Compact(void);
    void RemovePureGapSegs(void);

    /// The listed rows (repeats allowed) in a new, compacted Dense-seg.
    CRef<CDense_seg> ExtractRows(const std::vector<int>& rows) const;
    /// The part that covers positions from..to (either order) of the row.
    CRef<CDense_seg> ExtractSlice(TDim row, TSeqPos from, TSeqPos to) const;
    /// A copy with a segment for every run of residues the alignment skips.
    CRef<CDense_seg> FillUnaligned(void) const;

    /// Rebuilds this as two rows from an edit transcript of M, R, I and D,
    /// each optionally followed by a count.
    void FromTranscript(TSeqPos start0, ENa_strand strand0,
                        TSeqPos start1, ENa_strand strand1,
                        const std::string& transcript);
    /// Reads the row's positions as offsets along loc and moves them onto
    /// the positions the location covers.
    void RemapToLoc(TDim row, const CSeq_loc& loc, bool ignore_strand);

    /// Runs before "starts", "lens" or "strands" is read: reserves room
    /// for what "numseg" and "dim" announce, unless OBJECTS_DENSE_SEG_RESERVE
    /// is off.
    class CReserveHook : public CPreReadClassMemberHook
    {
    public:
        void PreReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override;
    };

    /// The most entries reserved ahead; a longer array grows as it is read,
    /// so counts that no input backs cannot claim memory.
    static constexpr size_t kMaxReserve = size_t(1) << 22;

    /// Installs the reserve hook on the position arrays of `type`.
    static void InstallReadHooks(TTypeInfo type);

    /// The starts, lens and strands hooks, in that order, on one stream or
    /// for every stream.
    static void SetReserveHooks(CObjectIStream& in);
    static void SetGlobalReserveHooks(void);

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
