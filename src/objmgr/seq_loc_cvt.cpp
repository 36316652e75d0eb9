/*
 * Maps annotation locations from source sequences onto a target sequence. CSeq_loc_Conversion
 * covers one source range with a shift and a direction: converting a point, interval or simple mix
 * leaves one pending result, which the GetDst methods or SetDstLoc turn into objects and
 * SetMappedLocation writes into the annotation reference. A pending result has to be taken before
 * the next conversion replaces it, while the partial, foreign id and covered range marks add up
 * until Reset. CSeq_loc_Conversion_Set keeps several conversions by location index and source id
 * and joins the pieces they yield.
 */
#include <objmgr/impl/seq_loc_cvt.hpp>
#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_align_mapper.hpp>
#include <objmgr/seq_loc_mapper.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Code_break.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Trna_ext.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <serial/serial.hpp>

#include <algorithm>
#include <vector>

namespace vorn {
namespace objects {

// Unknown is treated like plus and becomes minus. Reversing twice therefore turns unknown into
// plus and does not restore it. Values outside the four listed pairs come back unchanged.
ENa_strand ReverseStrand(ENa_strand strand)
{
    switch (strand) {
    case eNa_strand_unknown:
    case eNa_strand_plus:
        return eNa_strand_minus;
    case eNa_strand_minus:
        return eNa_strand_plus;
    case eNa_strand_both:
        return eNa_strand_both_rev;
    case eNa_strand_both_rev:
        return eNa_strand_both;
    default:
        return strand;
    }
}

namespace {

// The reversed form of "both" counts as minus, so intervals on it are expected to run from high to
// low coordinates, as ConvertSimpleMix and the set's ConvertInterval do.
inline bool s_IsMinusSide(ENa_strand strand)
{
    return strand == eNa_strand_minus || strand == eNa_strand_both_rev;
}

// An unset reference gives false, so the fuzz members can be passed in without a test of their
// own.
bool s_IsLim(const CConstRef<CInt_fuzz>& fuzz, CInt_fuzz::ELim lim)
{
    return fuzz && fuzz->IsLim() && fuzz->GetLim() == lim;
}

CRef<CInt_fuzz> s_NewLim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->SetLim(lim);
    return fuzz;
}

CRef<CSeq_loc> s_NewNullLoc(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    return loc;
}

// Chooses between two ways to show unmapped pieces. When true, a null location is put in their
// place; when false, the neighbouring mapped pieces are marked partial at the ends that face the
// gap. The setting belongs to the mapper class and is not kept per conversion.
inline bool s_NullSwitch(void)
{
    return CSeq_loc_Mapper_Base::GetNonMappingAsNull();
}

/// Marks a start (biological orientation) partial unless it already is.
void s_MarkStart(CSeq_loc& loc)
{
    if (!loc.IsPartialStart(eExtreme_Biological)) {
        loc.SetPartialStart(true, eExtreme_Biological);
    }
}

// Biological orientation puts the stop of a minus strand location at its lowest coordinate, so
// callers can mark the end before a gap without looking at the strand.
void s_MarkStop(CSeq_loc& loc)
{
    if (!loc.IsPartialStop(eExtreme_Biological)) {
        loc.SetPartialStop(true, eExtreme_Biological);
    }
}

// Both ends are inclusive, so 10..14 has length 5. An inverted interval counts as 0, because the
// unsigned subtraction would wrap to a huge length.
TSeqPos s_IntervalLength(const CSeq_interval& ival)
{
    return ival.GetTo() < ival.GetFrom() ? 0 : ival.GetTo() - ival.GetFrom() + 1;
}

// Tells whether the feature's data holds locations of its own, the code breaks of a coding region
// or the anticodon of a tRNA. Such a feature needs a rewritten copy of its data besides a new
// location.
bool s_HasInnerLocations(const CSeq_feat& feat)
{
    if (!feat.IsSetData()) {
        return false;
    }
    const CSeqFeatData& data = feat.GetData();
    if (data.IsCdregion()) {
        return data.GetCdregion().IsSetCode_break();
    }
    if (data.IsRna()) {
        const CRNA_ref& rna = data.GetRna();
        return rna.IsSetExt() && rna.GetExt().IsTRNA() &&
               rna.GetExt().GetTRNA().IsSetAnticodon();
    }
    return false;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// One source range onto a destination

CSeq_loc_Conversion::CSeq_loc_Conversion(CSeq_loc& master_loc_empty,
                                         const CSeq_id_Handle& dst_id,
                                         const TRange& dst_range,
                                         const CSeq_id_Handle& src_id,
                                         TSeqPos src_pos, bool reverse, CScope* scope)
    : m_SourceId(src_id),
      m_SourceFrom(src_pos),
      m_Reversed(reverse),
      m_TargetId(dst_id),
      m_TargetEmptyLoc(&master_loc_empty),
      m_Scope(scope)
{
    // The destination range is half open, so the open end minus the start gives the length
    // directly, while m_SourceTo in the next step is inclusive and needs the minus one.
    TSeqPos len = dst_range.NotEmpty() ? dst_range.GetToOpen() - dst_range.GetFrom() : 0;
    m_SourceTo = src_pos + len - 1;
    // Forward mapping adds the shift and reversed mapping subtracts the position from it. With
    // source 20..29 and target 100..109 the forward shift is 80, so 25 goes to 105. Reversed, the
    // shift is 29 + 100 = 129, so 20 goes to 109 and 29 to 100. If the target lies below the
    // source, the unsigned subtraction wraps and the later addition wraps back to the right
    // position.
    m_PosShift = reverse ? m_SourceTo + dst_range.GetFrom()
                         : dst_range.GetFrom() - src_pos;
    x_Init();
}

CSeq_loc_Conversion::CSeq_loc_Conversion(CSeq_loc& master_loc_empty,
                                         const CSeq_id_Handle& dst_id,
                                         const CSeqMap_CI& seg,
                                         const CSeq_id_Handle& src_id, CScope* scope)
    : m_SourceId(src_id),
      m_SourceFrom(0),
      m_SourceTo(0),
      m_PosShift(0),
      m_Reversed(false),
      m_TargetId(dst_id),
      m_TargetEmptyLoc(&master_loc_empty),
      m_Scope(scope)
{
    // Replaces the zeros of the initializer list with the range, shift and direction of the
    // segment.
    SetConversion(seg);
    x_Init();
}

// The base is built anew, so the copy starts with a reference count of its own. Members held by
// reference, such as the target's empty location, the pending mix and the graph ranges, point to
// the same objects as in the original.
CSeq_loc_Conversion::CSeq_loc_Conversion(const CSeq_loc_Conversion& cvt)
    : CObject(),
      m_SourceId(cvt.m_SourceId),
      m_SourceFrom(cvt.m_SourceFrom),
      m_SourceTo(cvt.m_SourceTo),
      m_PosShift(cvt.m_PosShift),
      m_Reversed(cvt.m_Reversed),
      m_TargetId(cvt.m_TargetId),
      m_TargetEmptyLoc(cvt.m_TargetEmptyLoc),
      m_CoveredRange(cvt.m_CoveredRange),
      m_IsPartial(cvt.m_IsPartial),
      m_HasForeignId(cvt.m_HasForeignId),
      m_CutEnds(cvt.m_CutEnds),
      m_TargetFuzzFrom(cvt.m_TargetFuzzFrom),
      m_TargetFuzzTo(cvt.m_TargetFuzzTo),
      m_PendingKind(cvt.m_PendingKind),
      m_PendingRange(cvt.m_PendingRange),
      m_PendingStrand(cvt.m_PendingStrand),
      m_PendingMix(cvt.m_PendingMix),
      m_Scope(cvt.m_Scope),
      m_GraphRanges(cvt.m_GraphRanges)
{
}

CSeq_loc_Conversion::~CSeq_loc_Conversion(void)
{
}

// Gives the pending fields their first values. Reset does not touch the pending kind, range,
// strand or mix, so calling it alone would leave them unset in a new object.
void CSeq_loc_Conversion::x_Init(void)
{
    m_CutEnds = 0;
    m_PendingKind = ePending_None;
    m_PendingRange = TRange::GetEmpty();
    m_PendingStrand = 0;
    m_PendingMix.Reset();
    m_GraphRanges.Reset();
    Reset();
}

// Takes the mapping from a segment of a sequence map: the referenced stretch is the source and the
// segment's own position is the target. A segment at 1000 that refers to 200..249 on the minus
// strand gets the shift 1000 + 249 = 1249, so 200 goes to 1049 and 249 to 1000. Marks and pending
// results of earlier conversions are left as they are.
void CSeq_loc_Conversion::SetConversion(const CSeqMap_CI& seg)
{
    m_SourceFrom = seg.GetRefPosition();
    m_SourceTo = m_SourceFrom + seg.GetLength() - 1;
    m_Reversed = seg.GetRefMinusStrand();
    m_PosShift = m_Reversed ? seg.GetPosition() + m_SourceTo
                            : seg.GetPosition() - m_SourceFrom;
}

// Chains two mappings: this one goes from A to B, cvt from B to C, and afterwards this one goes
// from A to C. The source range shrinks to the part whose image in B lies inside cvt's source.
// With source 0..99 shifted by 1000 and cvt taking 1050..1200 to 5050..5200, the result has source
// 50..99 and shift 5000. The range and shift of cvt stay, but its collected results are reset too.
void CSeq_loc_Conversion::CombineWith(CSeq_loc_Conversion& cvt)
{
    TSeqPos dst_from, dst_to;
    if (m_SourceTo < m_SourceFrom) {
        m_IsPartial = true;
        // An inverted pair stands for "no image", which makes the trimming step below skip itself.
        dst_from = 1;
        dst_to = 0;
    }
    else if (m_Reversed) {
        dst_from = m_PosShift - m_SourceTo;
        dst_to = m_PosShift - m_SourceFrom;
    }
    else {
        dst_from = m_SourceFrom + m_PosShift;
        dst_to = m_SourceTo + m_PosShift;
    }
    TSeqPos o_from = std::max(dst_from, cvt.m_SourceFrom);
    TSeqPos o_to = std::min(dst_to, cvt.m_SourceTo);
    if (o_to < o_from) {
        cvt.m_IsPartial = true;
    }
    if (dst_from <= dst_to) {
        // In a reversed mapping the low end in B comes from the high end of the source, so
        // trimming the low end lowers m_SourceTo. With source 0..9, shift 109 and an overlap that
        // begins at 103, m_SourceTo drops by 3 to 6, and 6 indeed maps to 103.
        if (m_Reversed) {
            m_SourceTo -= o_from - dst_from;
            m_SourceFrom += dst_to - o_to;
        }
        else {
            m_SourceFrom += o_from - dst_from;
            m_SourceTo -= dst_to - o_to;
        }
    }
    // Two reversals cancel each other, so the result is reversed when exactly one of the two
    // mappings is.
    bool reversed = m_Reversed != cvt.m_Reversed;
    TSeqPos p0 = m_SourceFrom;
    TSeqPos q = cvt.ConvertPos(ConvertPos(p0));
    // One mapped position is enough to find the new shift. Forward means q = p0 + shift, reversed
    // means q = shift - p0. The position has to be sent through both old mappings before the
    // shift, direction and target id are replaced.
    m_PosShift = reversed ? q + p0 : q - p0;
    m_Reversed = reversed;
    m_TargetId = cvt.m_TargetId;
    m_TargetEmptyLoc = cvt.m_TargetEmptyLoc;
    cvt.Reset();
    Reset();
}

// Starts a new conversion job. The graph ranges are dropped as well, so a caller that wants them
// has to set them after this call. A pending result is not cleared here.
void CSeq_loc_Conversion::Reset(void)
{
    ResetKeepPartial();
    m_IsPartial = false;
    m_HasForeignId = false;
}

// Used between the inner locations of one feature. The range covered by a code break or anticodon
// must not count towards the feature's total range, but a loss found there still makes the feature
// partial.
void CSeq_loc_Conversion::ResetKeepPartial(void)
{
    m_CoveredRange = TRange::GetEmpty();
    m_CutEnds = 0;
    m_TargetFuzzFrom.Reset();
    m_TargetFuzzTo.Reset();
    m_GraphRanges.Reset();
}

// There is one pending slot, so an earlier result that was not taken is overwritten. The covered
// range grows instead, which is how the pieces of a compound location add up to one total range.
// Cut flags and fuzz are not touched, so callers have to clear them first.
void CSeq_loc_Conversion::x_SetPending(EPendingKind kind, TSeqPos from,
                                       TSeqPos to_open, ENa_strand strand)
{
    m_PendingKind = kind;
    m_PendingRange.Set(from, to_open);
    m_PendingStrand = Uint1(strand);
    m_CoveredRange.CombineWith(m_PendingRange);
}

// The offset counts the graph values that the source location has used so far. Pieces that fail to
// map have to move it too, or the pieces after them would pick the wrong values.
void CSeq_loc_Conversion::x_AddGraphOffset(TSeqPos len)
{
    if (m_GraphRanges) {
        m_GraphRanges->SetOffset(m_GraphRanges->GetOffset() + int(len));
    }
}

bool CSeq_loc_Conversion::ConvertInterval(TSeqPos src_from, TSeqPos src_to,
                                          ENa_strand src_strand)
{
    // Flags and fuzz belong to one pending result, so what the previous piece left behind has to
    // go before this one is trimmed.
    m_CutEnds = 0;
    m_TargetFuzzFrom.Reset();
    m_TargetFuzzTo.Reset();
    TSeqPos input_from = src_from;
    TSeqPos length = src_to - src_from + 1;
    // The kept part as a half open range of offsets inside the input interval, needed for graph
    // values. With source range 100..199 and input 90..149, the length is 60 and the kept part is
    // 10 to 60.
    TSeqPos keep_from = 0, keep_to = length;
    bool cut_from = false, cut_to = false;
    if (src_from < m_SourceFrom) {
        m_IsPartial = true;
        cut_from = true;
        keep_from = m_SourceFrom - src_from;
        src_from = m_SourceFrom;
    }
    if (src_to > m_SourceTo) {
        m_IsPartial = true;
        cut_to = true;
        // Uses the original start, because src_from may already have been moved up to the source
        // range.
        keep_to = m_SourceTo - input_from + 1;
        src_to = m_SourceTo;
    }
    // Trimming inverts the interval when it has no overlap with the source range. The pending slot
    // and the graph offset stay untouched here; the overload that takes a CSeq_interval moves the
    // offset after a failure.
    if (src_to < src_from) {
        m_IsPartial = true;
        return false;
    }
    TSeqPos dst_from, dst_to;
    ENa_strand strand = src_strand;
    if (m_Reversed) {
        dst_from = m_PosShift - src_to;
        dst_to = m_PosShift - src_from;
        strand = ReverseStrand(strand);
        // Cut flags describe target ends. An interval trimmed at its low source end shows the loss
        // at its high target end when the mapping is reversed.
        std::swap(cut_from, cut_to);
    }
    else {
        dst_from = src_from + m_PosShift;
        dst_to = src_to + m_PosShift;
    }
    // The pending range is half open, hence the plus one on the inclusive end.
    x_SetPending(ePending_Interval, dst_from, dst_to + 1, strand);
    if (cut_from) {
        m_CutEnds |= fCutFrom;
    }
    if (cut_to) {
        m_CutEnds |= fCutTo;
    }
    if (m_GraphRanges) {
        TSeqPos offset = TSeqPos(m_GraphRanges->GetOffset());
        // Offsets are recorded in source order, whatever the direction of the mapping. In the
        // example of 90..149 with a starting offset of 0, the range 10 to 60 is added and the
        // offset then moves by the full 60, trimmed values included.
        if (keep_from < keep_to) {
            m_GraphRanges->AddRange(TRange(keep_from + offset, keep_to + offset));
        }
        m_GraphRanges->SetOffset(int(offset + length));
    }
    return true;
}

// A point cannot be trimmed, so one outside the source range fails as a whole and marks the
// conversion partial. On success the pending range holds just that position, and one graph value
// is recorded if graph ranges are being collected.
bool CSeq_loc_Conversion::ConvertPoint(TSeqPos src_pos, ENa_strand src_strand)
{
    m_CutEnds = 0;
    m_TargetFuzzFrom.Reset();
    m_TargetFuzzTo.Reset();
    if (src_pos < m_SourceFrom || src_pos > m_SourceTo) {
        m_IsPartial = true;
        return false;
    }
    TSeqPos dst = ConvertPos(src_pos);
    ENa_strand strand = m_Reversed ? ReverseStrand(src_strand) : src_strand;
    x_SetPending(ePending_Point, dst, dst + 1, strand);
    if (m_GraphRanges) {
        TSeqPos offset = TSeqPos(m_GraphRanges->GetOffset());
        m_GraphRanges->AddRange(TRange(offset, offset + 1));
        m_GraphRanges->SetOffset(int(offset + 1));
    }
    return true;
}

bool CSeq_loc_Conversion::ConvertPoint(const CSeq_point& src)
{
    ENa_strand strand = src.IsSetStrand() ? src.GetStrand() : eNa_strand_unknown;
    // A location on another sequence is not an error. It counts as lost, and m_HasForeignId keeps
    // the reason apart from a mere position outside the range.
    if (CSeq_id_Handle::GetHandle(src.GetId()) != m_SourceId) {
        m_HasForeignId = true;
        m_IsPartial = true;
        x_AddGraphOffset(1);
        return false;
    }
    if (!ConvertPoint(src.GetPoint(), strand)) {
        // The overload called above moves the graph offset on success only, so the failed point is
        // counted here.
        x_AddGraphOffset(1);
        return false;
    }
    if (src.IsSetFuzz()) {
        m_TargetFuzzFrom = m_Reversed ? ReverseFuzz(src.GetFuzz())
                                      : CConstRef<CInt_fuzz>(&src.GetFuzz());
    }
    // A "less than" limit is the same statement as a cut start, so it is kept as a flag. That
    // leaves the fuzz member empty and lets SetMappedLocation store the compact form without
    // building a location. GetDstPoint makes the limit again from the flag.
    if (s_IsLim(m_TargetFuzzFrom, CInt_fuzz::eLim_lt)) {
        m_TargetFuzzFrom.Reset();
        m_CutEnds |= fCutFrom;
    }
    return true;
}

// Checks the id, lets the position overload trim and shift, then adds the fuzz of the source. Both
// kinds of failure move the graph offset by the full interval length, so a following interval
// still finds its own values.
bool CSeq_loc_Conversion::ConvertInterval(const CSeq_interval& src)
{
    ENa_strand strand = src.IsSetStrand() ? src.GetStrand() : eNa_strand_unknown;
    if (CSeq_id_Handle::GetHandle(src.GetId()) != m_SourceId) {
        m_HasForeignId = true;
        m_IsPartial = true;
        x_AddGraphOffset(s_IntervalLength(src));
        return false;
    }
    if (!ConvertInterval(src.GetFrom(), src.GetTo(), strand)) {
        x_AddGraphOffset(s_IntervalLength(src));
        return false;
    }
    if (!m_Reversed) {
        // A trimmed end has a new position, so the fuzz that described the old one is not carried
        // over. The cut flag stands in for it.
        if (src.IsSetFuzz_from() && !(m_CutEnds & fCutFrom)) {
            m_TargetFuzzFrom.Reset(&src.GetFuzz_from());
        }
        if (src.IsSetFuzz_to() && !(m_CutEnds & fCutTo)) {
            m_TargetFuzzTo.Reset(&src.GetFuzz_to());
        }
    }
    else {
        // Reversal makes the source start the target end. A start with a "less than" limit thus
        // becomes an end with a "greater than" limit, and the check below turns that into fCutTo.
        if (src.IsSetFuzz_from() && !(m_CutEnds & fCutTo)) {
            m_TargetFuzzTo = ReverseFuzz(src.GetFuzz_from());
        }
        if (src.IsSetFuzz_to() && !(m_CutEnds & fCutFrom)) {
            m_TargetFuzzFrom = ReverseFuzz(src.GetFuzz_to());
        }
    }
    // Limits that point outwards become cut flags, as for points, so that an interval with nothing
    // but such ends still fits the compact form in SetMappedLocation.
    if (s_IsLim(m_TargetFuzzFrom, CInt_fuzz::eLim_lt)) {
        m_TargetFuzzFrom.Reset();
        m_CutEnds |= fCutFrom;
    }
    if (s_IsLim(m_TargetFuzzTo, CInt_fuzz::eLim_gt)) {
        m_TargetFuzzTo.Reset();
        m_CutEnds |= fCutTo;
    }
    return true;
}

// Swaps the limits that name a direction with their mirror image. Other fuzz comes back as the
// very same object and not as a copy, so the result must not be changed in place.
CConstRef<CInt_fuzz> CSeq_loc_Conversion::ReverseFuzz(const CInt_fuzz& fuzz) const
{
    if (fuzz.IsLim()) {
        switch (fuzz.GetLim()) {
        case CInt_fuzz::eLim_gt:
            return CConstRef<CInt_fuzz>(s_NewLim(CInt_fuzz::eLim_lt));
        case CInt_fuzz::eLim_lt:
            return CConstRef<CInt_fuzz>(s_NewLim(CInt_fuzz::eLim_gt));
        case CInt_fuzz::eLim_tr:
            return CConstRef<CInt_fuzz>(s_NewLim(CInt_fuzz::eLim_tl));
        case CInt_fuzz::eLim_tl:
            return CConstRef<CInt_fuzz>(s_NewLim(CInt_fuzz::eLim_tr));
        default:
            break;
        }
    }
    return CConstRef<CInt_fuzz>(&fuzz);
}

// Zero stands for no scope, no such sequence, or a sequence of no length. Callers that map a whole
// location treat it as unmappable and set the partial mark. The sequence may have to be loaded for
// this.
TSeqPos CSeq_loc_Conversion::x_WholeLength(const CSeq_id& id) const
{
    CScope* scope = m_Scope.GetScopeOrNull();
    if (!scope) {
        return 0;
    }
    CBioseq_Handle bh = scope->GetBioseqHandle(id, CScope::eGetBioseq_LoadIfNeeded);
    return bh ? bh.GetBioseqLength() : 0;
}

// Converts from the annotation index entry alone, without reading the location object. The flags
// give the strand and the kind, and the given range gives the position. The result stays pending
// for SetMappedLocation to pick up.
void CSeq_loc_Conversion::ConvertSimpleLoc(const CSeq_id_Handle& src_id,
                                           const TRange& src_range,
                                           const SAnnotObject_Index& src_index)
{
    if (src_id != m_SourceId) {
        m_HasForeignId = true;
        m_IsPartial = true;
        return;
    }
    ENa_strand strand = eNa_strand_unknown;
    switch (src_index.m_IndexFlags & SAnnotObject_Index::fIndex_StrandBoth) {
    case SAnnotObject_Index::fIndex_StrandPlus:
        strand = eNa_strand_plus;
        break;
    case SAnnotObject_Index::fIndex_StrandMinus:
        strand = eNa_strand_minus;
        break;
    // With neither or both strand bits set no single strand is known, so the strand stays unknown.
    default:
        break;
    }
    switch (src_index.m_IndexFlags & SAnnotObject_Index::fIndex_KindMask) {
    case SAnnotObject_Index::fIndex_KindPoint:
        ConvertPoint(src_range.GetFrom(), strand);
        break;
    case SAnnotObject_Index::fIndex_KindInterval:
        // The index range is half open, while ConvertInterval takes an inclusive end.
        ConvertInterval(src_range.GetFrom(), src_range.GetToOpen() - 1, strand);
        break;
    case SAnnotObject_Index::fIndex_KindWhole: {
        TSeqPos len = x_WholeLength(*src_id.GetSeqId());
        if (len) {
            // A whole location has no strand, so the strand bits read above are not used.
            ConvertInterval(0, len - 1, eNa_strand_unknown);
        }
        else {
            m_IsPartial = true;
        }
        break;
    }
    default:
        break;
    }
}

// Tries to map a mix without building anything. It succeeds when the parts are plain intervals
// without fuzz, on the source id, on one strand, inside the source range, and in reading order
// without overlap. The mix is then remembered and built later by MakeDstMix. False means that the
// mix has to be converted part by part, not that it is unmappable.
bool CSeq_loc_Conversion::ConvertSimpleMix(const CSeq_loc& src)
{
    const CSeq_loc_mix::Tdata& parts = src.GetMix().Get();
    if (parts.empty()) {
        return false;
    }
    // The loop below calls GetInt on the parts, so their kind has to be checked first.
    for (const CRef<CSeq_loc>& part : parts) {
        if (!part->IsInt() || part->GetInt().IsSetFuzz_from() ||
            part->GetInt().IsSetFuzz_to()) {
            return false;
        }
    }
    const CSeq_interval& first = parts.front()->GetInt();
    ENa_strand strand = first.IsSetStrand() ? first.GetStrand() : eNa_strand_unknown;
    bool minus = s_IsMinusSide(strand);
    TSeqPos last = 0;
    bool have_last = false;
    TSeqPos cover_from = 0, cover_to = 0;
    for (const CRef<CSeq_loc>& part : parts) {
        const CSeq_interval& ival = part->GetInt();
        if (CSeq_id_Handle::GetHandle(ival.GetId()) != m_SourceId) {
            m_HasForeignId = true;
            m_IsPartial = true;
            return false;
        }
        ENa_strand s = ival.IsSetStrand() ? ival.GetStrand() : eNa_strand_unknown;
        if (s != strand) {
            return false;
        }
        TSeqPos from = ival.GetFrom(), to = ival.GetTo();
        if (to < from) {
            return false;
        }
        if (!minus) {
            // The next part must begin after the last one ended; touching is allowed. After 10..19
            // the limit is 20, so 20..25 passes and 15..25 does not. The test against
            // kInvalidSeqPos rejects a part that follows the highest position, where last + 1
            // would wrap to 0.
            TSeqPos low = have_last ? last + 1 : m_SourceFrom;
            if (from < low || to > m_SourceTo || (have_last && last == kInvalidSeqPos)) {
                return false;
            }
            if (!have_last) {
                cover_from = from;
            }
            cover_to = to;
            last = to;
        }
        else {
            // Minus strand parts run downwards. Nothing can follow a part that reaches position 0,
            // and last - 1 would wrap to the highest position.
            if (have_last && last == 0) {
                return false;
            }
            TSeqPos high = have_last ? last - 1 : m_SourceTo;
            if (to > high || from < m_SourceFrom) {
                return false;
            }
            if (!have_last) {
                cover_to = to;
            }
            cover_from = from;
            last = from;
        }
        have_last = true;
    }
    // SetMappedLocation looks at the fuzz before it looks at the kind of the pending result, so
    // fuzz left from an earlier piece would send this mix down the wrong path.
    m_CutEnds = 0;
    m_TargetFuzzFrom.Reset();
    m_TargetFuzzTo.Reset();
    ENa_strand dst_strand = m_Reversed ? ReverseStrand(strand) : strand;
    // The range from the lowest to the highest position of the parts, moved to the target.
    // Reversal exchanges the two ends.
    TSeqPos dst_from = m_Reversed ? m_PosShift - cover_to : cover_from + m_PosShift;
    TSeqPos dst_to = m_Reversed ? m_PosShift - cover_from : cover_to + m_PosShift;
    m_PendingMix.Reset(&src);
    x_SetPending(ePending_SimpleMix, dst_from, dst_to + 1, dst_strand);
    return true;
}

// Builds the target intervals from a mix that ConvertSimpleMix has accepted; ids, bounds and part
// types are not checked again. The order of parts stays as in the source, which is right in both
// directions: with the reversed shift 129, plus strand parts 20..22 and 27..29 become minus strand
// parts 107..109 and 100..102, still in reading order.
void CSeq_loc_Conversion::MakeDstMix(CSeq_loc_mix& dst, const CSeq_loc_mix& src) const
{
    CSeq_loc_mix::Tdata& dst_parts = dst.Set();
    CSeq_id& dst_id = const_cast<CSeq_loc_Conversion*>(this)->GetDstId();
    for (const CRef<CSeq_loc>& part : src.Get()) {
        const CSeq_interval& src_int = part->GetInt();
        CRef<CSeq_loc> loc(new CSeq_loc);
        CSeq_interval& ival = loc->SetInt();
        ival.SetId(dst_id);
        if (!m_Reversed) {
            ival.SetFrom(src_int.GetFrom() + m_PosShift);
            ival.SetTo(src_int.GetTo() + m_PosShift);
            // Going forward, an unknown strand is left unset. In the reversed branch the strand is
            // set even if the source had none, because unknown turns into minus.
            if (src_int.IsSetStrand() && src_int.GetStrand() != eNa_strand_unknown) {
                ival.SetStrand(src_int.GetStrand());
            }
        }
        else {
            ival.SetFrom(m_PosShift - src_int.GetTo());
            ival.SetTo(m_PosShift - src_int.GetFrom());
            ival.SetStrand(ReverseStrand(src_int.IsSetStrand() ? src_int.GetStrand()
                                                               : eNa_strand_unknown));
        }
        dst_parts.push_back(loc);
    }
}

// Returns the id inside the shared empty location and not a copy, so a change made through this
// reference would reach the other conversions that use the same location.
CSeq_id& CSeq_loc_Conversion::GetDstId(void)
{
    // the location stays of choice empty, so its id is read directly
    return m_TargetEmptyLoc->SetEmpty();
}

// Guards against taking a result that is not there. Without it, GetDstInterval after a failed
// conversion, or called twice, would build an interval from an old range.
void CSeq_loc_Conversion::CheckDstInterval(void) const
{
    if (m_PendingKind != ePending_Interval) {
        VORN_THROW(CAnnotException, eBadLocation, "Wrong last location type");
    }
}

void CSeq_loc_Conversion::CheckDstPoint(void) const
{
    if (m_PendingKind != ePending_Point) {
        VORN_THROW(CAnnotException, eBadLocation, "Wrong last location type");
    }
}

void CSeq_loc_Conversion::CheckDstMix(void) const
{
    if (m_PendingKind != ePending_SimpleMix) {
        VORN_THROW(CAnnotException, eBadLocation, "Wrong last location type");
    }
}

// Takes the pending interval and empties the slot, so a second call throws. The range is turned
// back from half open to inclusive, and an unknown strand is left unset.
CRef<CSeq_interval> CSeq_loc_Conversion::GetDstInterval(void)
{
    CheckDstInterval();
    m_PendingKind = ePending_None;
    CRef<CSeq_interval> ret(new CSeq_interval);
    ret->SetId(GetDstId());
    ret->SetFrom(m_PendingRange.GetFrom());
    ret->SetTo(m_PendingRange.GetToOpen() - 1);
    if (m_PendingStrand != eNa_strand_unknown) {
        ret->SetStrand(ENa_strand(m_PendingStrand));
    }
    // A cut wins over stored fuzz. The limit object is made new here, because the flag is all that
    // was kept.
    if (m_CutEnds & fCutFrom) {
        ret->SetFuzz_from(*s_NewLim(CInt_fuzz::eLim_lt));
    }
    else if (m_TargetFuzzFrom) {
        ret->SetFuzz_from(const_cast<CInt_fuzz&>(*m_TargetFuzzFrom));
    }
    if (m_CutEnds & fCutTo) {
        ret->SetFuzz_to(*s_NewLim(CInt_fuzz::eLim_gt));
    }
    else if (m_TargetFuzzTo) {
        ret->SetFuzz_to(const_cast<CInt_fuzz&>(*m_TargetFuzzTo));
    }
    return ret;
}

// Takes the pending point in the same way as GetDstInterval. A point has a single fuzz, which
// ConvertPoint keeps on the "from" side, so fCutFrom and m_TargetFuzzFrom are enough here.
CRef<CSeq_point> CSeq_loc_Conversion::GetDstPoint(void)
{
    CheckDstPoint();
    m_PendingKind = ePending_None;
    CRef<CSeq_point> ret(new CSeq_point);
    ret->SetId(GetDstId());
    ret->SetPoint(m_PendingRange.GetFrom());
    if (m_PendingStrand != eNa_strand_unknown) {
        ret->SetStrand(ENa_strand(m_PendingStrand));
    }
    if (m_CutEnds & fCutFrom) {
        ret->SetFuzz(*s_NewLim(CInt_fuzz::eLim_lt));
    }
    else if (m_TargetFuzzFrom) {
        ret->SetFuzz(const_cast<CInt_fuzz&>(*m_TargetFuzzFrom));
    }
    return ret;
}

// The check comes before m_PendingMix is read, as that reference is set for a pending simple mix
// alone. Afterwards the hold on the source mix is released.
CRef<CSeq_loc_mix> CSeq_loc_Conversion::GetDstMix(void)
{
    CRef<CSeq_loc_mix> ret(new CSeq_loc_mix);
    CheckDstMix();
    m_PendingKind = ePending_None;
    MakeDstMix(*ret, m_PendingMix->GetMix());
    m_PendingMix.Reset();
    return ret;
}

// Builds the location for a pending interval, mix or point. A location that a compound converter
// has already stored is kept. With nothing pending dst stays empty, which callers read as "not
// mapped".
void CSeq_loc_Conversion::SetDstLoc(CRef<CSeq_loc>* dst)
{
    if (*dst) {
        return;
    }
    switch (m_PendingKind) {
    case ePending_Interval: {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetInt(*GetDstInterval());
        *dst = loc;
        break;
    }
    case ePending_SimpleMix: {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetMix(*GetDstMix());
        *dst = loc;
        break;
    }
    case ePending_Point: {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetPnt(*GetDstPoint());
        *dst = loc;
        break;
    }
    default:
        break;
    }
}


/////////////////////////////////////////////////////////////////////////////
// Whole locations and compound forms

bool CSeq_loc_Conversion::Convert(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                  EConvertFlag flag)
{
    dst->Reset();
    // Marks that no simple result exists yet. A failed point or interval leaves the slot as it is,
    // so without this line a result of an earlier conversion could be taken for the present one.
    m_PendingKind = ePending_Loc;
    // Choices beyond e_Feat are rejected. A feature reference itself gets past this test but has
    // no case below, so it ends up unmapped without an exception.
    if (src.Which() > CSeq_loc::e_Feat) {
        VORN_THROW(CAnnotException, eBadLocation, "Unsupported location type");
    }
    switch (src.Which()) {
    case CSeq_loc::e_Null:
        *dst = s_NewNullLoc();
        break;
    case CSeq_loc::e_Empty:
        if (CSeq_id_Handle::GetHandle(src.GetEmpty()) == m_SourceId) {
            dst->Reset(new CSeq_loc);
            (*dst)->SetEmpty(GetDstId());
        }
        else {
            m_HasForeignId = true;
            m_IsPartial = true;
        }
        break;
    case CSeq_loc::e_Whole: {
        // The length is looked up before the id is compared, because a whole location on another
        // sequence still has to move the graph offset by its length.
        TSeqPos len = x_WholeLength(src.GetWhole());
        if (CSeq_id_Handle::GetHandle(src.GetWhole()) == m_SourceId) {
            if (len) {
                ConvertInterval(0, len - 1, eNa_strand_unknown);
            }
            else {
                m_IsPartial = true;
            }
        }
        else {
            m_HasForeignId = true;
            m_IsPartial = true;
            x_AddGraphOffset(len);
        }
        break;
    }
    case CSeq_loc::e_Int:
        ConvertInterval(src.GetInt());
        break;
    case CSeq_loc::e_Pnt:
        ConvertPoint(src.GetPnt());
        break;
    case CSeq_loc::e_Packed_int:
        ConvertPacked_int(src, dst);
        break;
    case CSeq_loc::e_Packed_pnt:
        ConvertPacked_pnt(src, dst);
        break;
    case CSeq_loc::e_Mix:
        ConvertMix(src, dst, flag);
        break;
    case CSeq_loc::e_Equiv:
        ConvertEquiv(src, dst);
        break;
    case CSeq_loc::e_Bond:
        ConvertBond(src, dst);
        break;
    default:
        break;
    }
    // With eConvertDeferred an interval, point or simple mix stays in the pending slot. The return
    // value is then false although the mapping worked, so such callers have to go by the pending
    // kind, as SetMappedLocation does.
    if (flag == eConvertMaterialize) {
        SetDstLoc(dst);
    }
    return dst->NotEmpty();
}

// Turns dst into a mix in place and returns its list of parts, so that null locations can be put
// between mapped pieces. Packed intervals and packed points are split into one part per element,
// with the shared id, strand and fuzz repeated for the points. Another kind of location becomes
// the first part.
CSeq_loc_mix::Tdata& CSeq_loc_Conversion::s_ConvertToMix(CRef<CSeq_loc>& dst)
{
    if (!dst) {
        dst.Reset(new CSeq_loc);
        dst->SetMix();
    }
    else if (!dst->IsMix()) {
        CRef<CSeq_loc> old = dst;
        CRef<CSeq_loc> mix(new CSeq_loc);
        CSeq_loc_mix::Tdata& parts = mix->SetMix().Set();
        if (old->IsPacked_int()) {
            for (const CRef<CSeq_interval>& ival : old->GetPacked_int().Get()) {
                CRef<CSeq_loc> part(new CSeq_loc);
                part->SetInt(*ival);
                parts.push_back(part);
            }
        }
        else if (old->IsPacked_pnt()) {
            CPacked_seqpnt& pp = old->SetPacked_pnt();
            for (TSeqPos pos : pp.GetPoints()) {
                CRef<CSeq_loc> part(new CSeq_loc);
                CSeq_point& pnt = part->SetPnt();
                pnt.SetId(pp.SetId());
                if (pp.IsSetFuzz()) {
                    pnt.SetFuzz(pp.SetFuzz());
                }
                if (pp.IsSetStrand()) {
                    pnt.SetStrand(pp.GetStrand());
                }
                pnt.SetPoint(pos);
                parts.push_back(part);
            }
        }
        else {
            parts.push_back(old);
        }
        dst = mix;
    }
    return dst->SetMix().Set();
}

void CSeq_loc_Conversion::ConvertPacked_int(const CSeq_loc& src, CRef<CSeq_loc>* dst)
{
    // Remembers that the last interval failed, so that a run of failures leaves one mark. For
    // mapped, lost, lost, mapped, the first result gets a partial stop and the last one a partial
    // start.
    bool gap = false;
    for (const CRef<CSeq_interval>& ival : src.GetPacked_int().Get()) {
        if (ConvertInterval(*ival)) {
            if (!*dst || !((*dst)->IsPacked_int() || (*dst)->IsMix())) {
                dst->Reset(new CSeq_loc);
                (*dst)->SetPacked_int();
            }
            // The interval has to be taken now, since the next round overwrites the pending slot.
            CRef<CSeq_interval> dst_int = GetDstInterval();
            if (gap && !s_NullSwitch()) {
                CSeq_loc tmp;
                // The marking helper works on a location, so the interval is wrapped in one for
                // the call.
                tmp.SetInt(*dst_int);
                s_MarkStart(tmp);
            }
            if ((*dst)->IsMix()) {
                CRef<CSeq_loc> part(new CSeq_loc);
                part->SetInt(*dst_int);
                (*dst)->SetMix().Set().push_back(part);
            }
            else {
                (*dst)->SetPacked_int().Set().push_back(dst_int);
            }
            gap = false;
        }
        else if (!gap) {
            if (s_NullSwitch()) {
                // Packed intervals cannot hold a null, so the result changes into a mix here, and
                // later intervals are added as mix parts.
                s_ConvertToMix(*dst).push_back(s_NewNullLoc());
            }
            else if (*dst) {
                s_MarkStop(**dst);
            }
            gap = true;
        }
    }
}

void CSeq_loc_Conversion::ConvertPacked_pnt(const CSeq_loc& src, CRef<CSeq_loc>* dst)
{
    const CPacked_seqpnt& pp = src.GetPacked_pnt();
    // Packed points share one id, so a foreign id rules them all out at once, and the graph offset
    // moves by their number.
    if (CSeq_id_Handle::GetHandle(pp.GetId()) != m_SourceId) {
        m_HasForeignId = true;
        m_IsPartial = true;
        x_AddGraphOffset(TSeqPos(pp.GetPoints().size()));
        return;
    }
    bool set_strand = pp.IsSetStrand();
    ENa_strand strand = set_strand ? pp.GetStrand() : eNa_strand_unknown;
    if (set_strand && m_Reversed) {
        strand = ReverseStrand(strand);
    }
    // Strand and fuzz hold for the whole set of points, so they are reversed once before the loop.
    // The fuzz is copied because ReverseFuzz may hand back the source's own object.
    CRef<CInt_fuzz> fuzz;
    if (pp.IsSetFuzz()) {
        fuzz.Reset(new CInt_fuzz);
        if (m_Reversed) {
            fuzz->Assign(*ReverseFuzz(pp.GetFuzz()));
        }
        else {
            fuzz->Assign(pp.GetFuzz());
        }
    }
    for (TSeqPos pos : pp.GetPoints()) {
        // A lost point is dropped. In null mode it leaves a null of its own, without the grouping
        // that is used for runs of lost intervals, and from then on the result is a mix of single
        // points.
        if (pos < m_SourceFrom || pos > m_SourceTo) {
            m_IsPartial = true;
            if (s_NullSwitch()) {
                s_ConvertToMix(*dst).push_back(s_NewNullLoc());
            }
            continue;
        }
        TSeqPos dst_pos = ConvertPos(pos);
        if (*dst && (*dst)->IsMix()) {
            CRef<CSeq_loc> part(new CSeq_loc);
            CSeq_point& pnt = part->SetPnt();
            pnt.SetId(GetDstId());
            pnt.SetPoint(dst_pos);
            if (set_strand) {
                pnt.SetStrand(strand);
            }
            if (fuzz) {
                pnt.SetFuzz(*fuzz);
            }
            (*dst)->SetMix().Set().push_back(part);
        }
        else {
            if (!*dst) {
                dst->Reset(new CSeq_loc);
                CPacked_seqpnt& dst_pp = (*dst)->SetPacked_pnt();
                dst_pp.SetId(GetDstId());
                if (set_strand) {
                    dst_pp.SetStrand(strand);
                }
                if (fuzz) {
                    dst_pp.SetFuzz(*fuzz);
                }
            }
            (*dst)->SetPacked_pnt().SetPoints().push_back(dst_pos);
        }
        // The points are written straight to dst and do not pass through x_SetPending, so the
        // covered range has to be extended here.
        m_CoveredRange.CombineWith(TRange(dst_pos, dst_pos + 1));
    }
}

void CSeq_loc_Conversion::ConvertMix(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                     EConvertFlag flag)
{
    // The cheap form is tried when the caller accepts a deferred result. If it fails, the parts
    // are converted one by one from the start.
    if (flag != eConvertMaterialize && ConvertSimpleMix(src)) {
        return;
    }
    bool gap = false;
    for (const CRef<CSeq_loc>& part : src.GetMix().Get()) {
        CRef<CSeq_loc> dst_part;
        // Nested parts are built at once, because there is one pending slot and the next part
        // would overwrite it.
        if (Convert(*part, &dst_part, eConvertMaterialize)) {
            if (gap && !s_NullSwitch()) {
                s_MarkStart(*dst_part);
            }
            s_ConvertToMix(*dst).push_back(dst_part);
            gap = false;
        }
        else if (!gap) {
            if (s_NullSwitch()) {
                s_ConvertToMix(*dst).push_back(s_NewNullLoc());
            }
            else if (*dst) {
                // With part conversions the gap rule is the same as for packed intervals: one stop
                // mark before the run of lost parts and one start mark after it.
                s_MarkStop(**dst);
            }
            gap = true;
        }
    }
}

// The members are alternatives for one place and not pieces in a row, so a lost one causes no
// partial ends on its neighbours. It is left out, or shown as a null in null mode. If nothing is
// added, dst stays empty.
void CSeq_loc_Conversion::ConvertEquiv(const CSeq_loc& src, CRef<CSeq_loc>* dst)
{
    for (const CRef<CSeq_loc>& part : src.GetEquiv().Get()) {
        CRef<CSeq_loc> dst_part;
        bool converted = Convert(*part, &dst_part, eConvertMaterialize);
        if (converted || s_NullSwitch()) {
            if (!*dst) {
                dst->Reset(new CSeq_loc);
                (*dst)->SetEquiv();
            }
            (*dst)->SetEquiv().Set().push_back(converted ? dst_part : s_NewNullLoc());
        }
    }
}

// One mapped end is enough to produce a bond. The other end is then copied with its source id and
// position, so a result can refer to two sequences. Point A is taken before B is converted, as
// both use the same pending slot.
void CSeq_loc_Conversion::ConvertBond(const CSeq_loc& src, CRef<CSeq_loc>* dst)
{
    const CSeq_bond& src_bond = src.GetBond();
    CSeq_bond* dst_bond = 0;
    if (ConvertPoint(src_bond.GetA())) {
        dst->Reset(new CSeq_loc);
        dst_bond = &(*dst)->SetBond();
        dst_bond->SetA(*GetDstPoint());
        if (src_bond.IsSetB()) {
            dst_bond->SetB().Assign(src_bond.GetB());
        }
    }
    if (src_bond.IsSetB() && ConvertPoint(src_bond.GetB())) {
        if (!dst_bond) {
            dst->Reset(new CSeq_loc);
            dst_bond = &(*dst)->SetBond();
            dst_bond->SetA().Assign(src_bond.GetA());
        }
        dst_bond->SetB(*GetDstPoint());
    }
}


/////////////////////////////////////////////////////////////////////////////
// Annotation references through one conversion

void CSeq_loc_Conversion::SetMappedLocation(CAnnotObject_Ref& ref, ELocationType loctype)
{
    CAnnotMapping_Info& map = ref.GetMappingInfo();
    map.SetProduct(loctype == eLocType_Product);
    if (m_IsPartial) {
        map.SetPartial(true);
    }
    map.SetTotalRange(m_CoveredRange);
    // These kinds mean that the location is already stored by x_ConvertLocation or that nothing
    // mapped. In the second case a partial conversion stores the empty location, which still
    // carries the target id.
    if (m_PendingKind == ePending_None || m_PendingKind == ePending_Loc) {
        if (m_IsPartial && !map.IsMapped()) {
            map.SetMappedSeq_loc(m_TargetEmptyLoc.GetPointer());
        }
        return;
    }
    // The compact forms have room for cut flags but not for other fuzz, so a full location is
    // built.
    if (m_TargetFuzzFrom || m_TargetFuzzTo) {
        CRef<CSeq_loc> loc;
        SetDstLoc(&loc);
        map.SetMappedSeq_loc(loc.GetPointer());
    }
    else if (m_PendingKind == ePending_SimpleMix) {
        // The mix is not built here. The reference gets this conversion, which still holds the
        // source mix, the shift and the direction that MakeDstMix works from.
        map.SetMappedConverstion(*this);
        map.SetMappedStrand(ENa_strand(m_PendingStrand));
    }
    else {
        // A single interval or point is described by the target id, the strand, the cut flags and
        // the total range set above, so no location object is needed.
        map.SetMappedSeq_id(GetDstId(), m_PendingKind == ePending_Point,
                            ENa_strand(m_PendingStrand), m_CutEnds);
    }
    m_PendingKind = ePending_None;
}

// Stores a null pointer when the result is still pending or nothing was mapped. A call of
// SetMappedLocation has to follow to complete the mapping info.
void CSeq_loc_Conversion::x_ConvertLocation(CAnnotObject_Ref& ref, const CSeq_loc& src,
                                            EConvertFlag flag)
{
    CRef<CSeq_loc> mapped;
    Convert(src, &mapped, flag);
    ref.GetMappingInfo().SetMappedSeq_loc(mapped.GetPointerOrNull());
}

namespace {

/// A feature-table row: a feature record without an object of its own.
bool s_IsTableRow(const CAnnotObject_Info& info)
{
    return info.IsFeat() && !info.GetObjectPointer() && info.GetAnnotIndex() >= 0 &&
        info.GetAnnotIndex() != CAnnotObject_Info::kWholeTableIndex &&
        info.GetSeq_annot_Info().IsTableFeatTable();
}

// The update methods want a point and an interval to work with besides the location. The location
// is what the callers convert.
CRef<CSeq_loc> s_TableRowLocation(const CAnnotObject_Info& info, ELocationType loctype)
{
    CRef<CSeq_loc> loc;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    const CSeq_annot_Info& annot = info.GetSeq_annot_Info();
    if (loctype == eLocType_Product) {
        annot.UpdateTableFeatProduct(loc, pnt, ival, info);
    }
    else {
        annot.UpdateTableFeatLocation(loc, pnt, ival, info);
    }
    return loc;
}

} // namespace

void CSeq_loc_Conversion::Convert(CAnnotObject_Ref& ref, ELocationType loctype)
{
    Reset();
    if (!ref.HasAnnotObject_Info()) {
        // variation records and sorted table rows convert themselves
        SetMappedLocation(ref, loctype);
        return;
    }
    const CAnnotObject_Info& info = ref.GetAnnotObject_Info();
    CRef<CSeq_loc> row_loc;
    if (s_IsTableRow(info)) {
        row_loc = s_TableRowLocation(info, loctype);
        // The row has no feature object, so its location is first put together from the table and
        // then goes the same way as that of an ordinary feature.
        x_ConvertLocation(ref, *row_loc, eConvertDeferred);
    }
    else if (info.IsFeat() && info.GetObjectPointer()) {
        const CSeq_feat& feat = info.GetFeat();
        if (loctype == eLocType_Product) {
            x_ConvertLocation(ref, feat.GetProduct(), eConvertDeferred);
        }
        else if (s_HasInnerLocations(feat)) {
            CRef<CSeq_feat> mapped_feat;
            // The inner locations go first. They use the same pending slot, and the covered range
            // is wiped after them, so converting them after the main location would destroy the
            // result that SetMappedLocation needs. Partial marks found inside stay in force for
            // the feature.
            ConvertFeature(ref, feat, mapped_feat);
            x_ConvertLocation(ref, feat.GetLocation(), eConvertDeferred);
            // No mapped feature means that nothing had to be rewritten, and the common call at the
            // end finishes the job.
            if (mapped_feat) {
                SetMappedLocation(ref, eLocType_Location);
                ref.GetMappingInfo().SetMappedSeq_feat(*mapped_feat);
                return;
            }
        }
        else {
            x_ConvertLocation(ref, feat.GetLocation(), eConvertDeferred);
        }
    }
    else if (info.IsGraph()) {
        CRef<CGraphRanges> graph_ranges(new CGraphRanges);
        // Set after Reset, which drops the graph ranges. Converting the location then fills them
        // with the value ranges that survive.
        m_GraphRanges = graph_ranges;
        x_ConvertLocation(ref, info.GetGraph().GetLoc(), eConvertDeferred);
        ref.GetMappingInfo().SetGraphRanges(graph_ranges.GetPointer());
    }
    SetMappedLocation(ref, loctype);
}

// Does the same as the overload above but can use the index entry. If the entry's kind bits are
// set, its range and strand describe the location in full, so the feature's location is not read
// and a table row's location is not built.
void CSeq_loc_Conversion::Convert(CAnnotObject_Ref& ref, ELocationType loctype,
                                  const CSeq_id_Handle& id, const TRange& range,
                                  const SAnnotObject_Index& index)
{
    Reset();
    if (!ref.HasAnnotObject_Info()) {
        SetMappedLocation(ref, loctype);
        return;
    }
    const CAnnotObject_Info& info = ref.GetAnnotObject_Info();
    CRef<CSeq_loc> row_loc;
    if (s_IsTableRow(info)) {
        if (index.m_IndexFlags & SAnnotObject_Index::fIndex_KindMask) {
            ConvertSimpleLoc(id, range, index);
        }
        else {
            row_loc = s_TableRowLocation(info, loctype);
            x_ConvertLocation(ref, *row_loc, eConvertDeferred);
        }
    }
    else if (info.IsFeat() && info.GetObjectPointer()) {
        const CSeq_feat& feat = info.GetFeat();
        // The index entry knows nothing about code breaks or an anticodon, so these features are
        // converted from the object itself, inner locations first.
        if (loctype == eLocType_Location && s_HasInnerLocations(feat)) {
            CRef<CSeq_feat> mapped_feat;
            ConvertFeature(ref, feat, mapped_feat);
            // The location is built at once here. That empties the pending slot, so
            // SetMappedLocation just adds the product, partial and range values.
            x_ConvertLocation(ref, feat.GetLocation(), eConvertMaterialize);
            if (mapped_feat) {
                SetMappedLocation(ref, eLocType_Location);
                ref.GetMappingInfo().SetMappedSeq_feat(*mapped_feat);
                return;
            }
        }
        else if (index.m_IndexFlags & SAnnotObject_Index::fIndex_KindMask) {
            ConvertSimpleLoc(id, range, index);
        }
        else {
            x_ConvertLocation(ref, loctype == eLocType_Product ? feat.GetProduct()
                                                               : feat.GetLocation(),
                              eConvertDeferred);
        }
    }
    else if (info.IsGraph()) {
        CRef<CGraphRanges> graph_ranges(new CGraphRanges);
        m_GraphRanges = graph_ranges;
        x_ConvertLocation(ref, info.GetGraph().GetLoc(), eConvertDeferred);
        ref.GetMappingInfo().SetGraphRanges(graph_ranges.GetPointer());
    }
    SetMappedLocation(ref, loctype);
}

namespace {

/// The coding region's members other than its code breaks, shared.
CRef<CCdregion> s_CopyCdregion(const CCdregion& src)
{
    CRef<CCdregion> dst(new CCdregion);
    if (src.IsSetOrf()) dst->SetOrf(src.GetOrf());
    if (src.IsSetFrame()) dst->SetFrame(src.GetFrame());
    if (src.IsSetConflict()) dst->SetConflict(src.GetConflict());
    if (src.IsSetGaps()) dst->SetGaps(src.GetGaps());
    if (src.IsSetMismatch()) dst->SetMismatch(src.GetMismatch());
    if (src.IsSetCode()) dst->SetCode(const_cast<CGenetic_code&>(src.GetCode()));
    if (src.IsSetStops()) dst->SetStops(src.GetStops());
    return dst;
}

/// The tRNA feature's data with a fresh RNA reference whose anticodon the
/// caller fills.
CRef<CSeqFeatData> s_CopyRnaData(const CSeq_feat& orig_feat, CTrna_ext*& trna)
{
    CRef<CSeqFeatData> data(new CSeqFeatData);
    // The shallow copy still shares the RNA reference with the original feature. SetRna below puts
    // the new one in its place, because writing the anticodon through the shared one would change
    // the original.
    data->Assign(orig_feat.GetData(), eRecursionShallow);
    const CRNA_ref& src_rna = orig_feat.GetData().GetRna();
    const CTrna_ext& src_trna = src_rna.GetExt().GetTRNA();
    CRef<CRNA_ref> rna(new CRNA_ref);
    rna->SetType(src_rna.GetType());
    if (src_rna.IsSetPseudo()) {
        rna->SetPseudo(src_rna.GetPseudo());
    }
    CRef<CTrna_ext> ext(new CTrna_ext);
    if (src_trna.IsSetAa()) {
        ext->SetAa(const_cast<CTrna_ext::TAa&>(src_trna.GetAa()));
    }
    if (src_trna.IsSetCodon()) {
        ext->SetCodon(src_trna.GetCodon());
    }
    rna->SetExt().SetTRNA(*ext);
    data->SetRna(*rna);
    // A plain pointer to an object owned by the returned data, so it is good for as long as the
    // caller holds that data.
    trna = ext.GetPointer();
    return data;
}

/// A coding region's code breaks mapped by `inner`, which converts one
/// location of the feature's data; breaks that map to nothing are dropped.
template<class TInner>
void s_MapCdregion(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                   CRef<CSeq_feat>& mapped_feat, TInner inner)
{
    const CCdregion& src_cd = orig_feat.GetData().GetCdregion();
    // Without code breaks mapped_feat stays empty, which tells the caller that the original data
    // can be used as it is.
    if (!src_cd.IsSetCode_break()) {
        return;
    }
    mapped_feat.Reset(new CSeq_feat);
    ref.GetMappingInfo().InitializeMappedSeq_feat(orig_feat, *mapped_feat);
    CRef<CCdregion> cd = s_CopyCdregion(src_cd);
    for (const CRef<CCode_break>& cb : src_cd.GetCode_break()) {
        CRef<CSeq_loc> loc = inner(cb->GetLoc());
        // Both tests are needed: a failed single conversion returns an empty reference, while a
        // failed conversion by a set can return a location object with no choice made.
        if (loc && loc->Which() != CSeq_loc::e_not_set) {
            CRef<CCode_break> dst_cb(new CCode_break);
            dst_cb->SetAa(const_cast<CCode_break::TAa&>(cb->GetAa()));
            dst_cb->SetLoc(*loc);
            cd->SetCode_break().push_back(dst_cb);
        }
    }
    CRef<CSeqFeatData> data(new CSeqFeatData);
    data->SetCdregion(*cd);
    mapped_feat->SetData(*data);
}

/// A tRNA's anticodon mapped by `inner`; one that maps to nothing is removed.
template<class TInner>
void s_MapRna(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
              CRef<CSeq_feat>& mapped_feat, TInner inner)
{
    // As for coding regions, mapped_feat stays empty if there is no anticodon to map.
    if (!s_HasInnerLocations(orig_feat) || !orig_feat.GetData().IsRna()) {
        return;
    }
    mapped_feat.Reset(new CSeq_feat);
    ref.GetMappingInfo().InitializeMappedSeq_feat(orig_feat, *mapped_feat);
    CTrna_ext* trna = 0;
    CRef<CSeqFeatData> data = s_CopyRnaData(orig_feat, trna);
    CRef<CSeq_loc> loc = inner(orig_feat.GetData().GetRna().GetExt().GetTRNA().GetAnticodon());
    if (loc && loc->Which() != CSeq_loc::e_not_set) {
        trna->SetAnticodon(*loc);
    }
    else {
        trna->ResetAnticodon();
    }
    mapped_feat->SetData(*data);
}

/// The feature's inner locations (code breaks, anticodon) by the converter's
/// own ConvertCdregion and ConvertRna.
template<class TCvt>
void s_MapFeature(TCvt& cvt, CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                  CRef<CSeq_feat>& mapped_feat)
{
    // Features of other kinds, or without data, leave mapped_feat empty, and callers test it
    // before they store a rewritten feature.
    if (!orig_feat.IsSetData()) {
        return;
    }
    if (orig_feat.GetData().IsCdregion()) {
        cvt.ConvertCdregion(ref, orig_feat, mapped_feat);
    }
    else if (orig_feat.GetData().IsRna()) {
        cvt.ConvertRna(ref, orig_feat, mapped_feat);
    }
}

/// One inner location by a single conversion, materialized; the partial
/// marks stay for the feature.
CRef<CSeq_loc> s_ConvertInner(CSeq_loc_Conversion& cvt, const CSeq_loc& src)
{
    CRef<CSeq_loc> loc;
    cvt.Convert(src, &loc, eConvertMaterialize);
    // Clears the covered range, so that the next inner location and the main one start from
    // nothing.
    cvt.ResetKeepPartial();
    return loc;
}

} // namespace

void CSeq_loc_Conversion::ConvertFeature(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                                         CRef<CSeq_feat>& mapped_feat)
{
    s_MapFeature(*this, ref, orig_feat, mapped_feat);
}

void CSeq_loc_Conversion::ConvertCdregion(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                                          CRef<CSeq_feat>& mapped_feat)
{
    s_MapCdregion(ref, orig_feat, mapped_feat,
                  [this](const CSeq_loc& src) { return s_ConvertInner(*this, src); });
}

void CSeq_loc_Conversion::ConvertRna(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                                     CRef<CSeq_feat>& mapped_feat)
{
    s_MapRna(ref, orig_feat, mapped_feat,
             [this](const CSeq_loc& src) { return s_ConvertInner(*this, src); });
}


/////////////////////////////////////////////////////////////////////////////
// Conversion sets

CSeq_loc_Conversion_Set::CSeq_loc_Conversion_Set(const CHeapScope& scope)
    : m_SingleCvtIndex(0),
      m_IsPartial(false),
      m_HasForeignId(false),
      m_Scope(scope)
{
}

CSeq_loc_Conversion_Set::~CSeq_loc_Conversion_Set(void)
{
}

// The first conversion is just remembered. The lookup map is filled when a second one arrives, so
// an empty map means at most one conversion, and Convert uses that to take the short way. An empty
// m_SingleCvt means that none was added.
void CSeq_loc_Conversion_Set::Add(CSeq_loc_Conversion& cvt, unsigned int loc_index)
{
    m_TargetIds.insert(cvt.GetDstIdHandle());
    if (!m_SingleCvt) {
        m_SingleCvt.Reset(&cvt);
        m_SingleCvtIndex = loc_index;
        return;
    }
    if (m_CvtsByIndex.empty()) {
        // Catches up for the first conversion, under the index it was added with.
        x_Add(*m_SingleCvt, m_SingleCvtIndex);
    }
    x_Add(cvt, loc_index);
}

void CSeq_loc_Conversion_Set::x_Add(CSeq_loc_Conversion& cvt, unsigned int loc_index)
{
    TRangeMap& ranges = m_CvtsByIndex[loc_index][cvt.GetSrcId()];
    // The map wants half open ranges, so the inclusive source end is raised by one. An inverted
    // source range is stored as empty.
    TRange range = cvt.GetSrcTo() < cvt.GetSrcFrom()
        ? TRange::GetEmpty() : TRange(cvt.GetSrcFrom(), cvt.GetSrcTo() + 1);
    ranges.insert(range, CRef<CSeq_loc_Conversion>(&cvt));
}

// Finds the conversions that overlap from..to for a location index and a source id. The entry
// kAllIndexes is used when the index has no entry of its own; an index that is present but lacks
// the id does not fall back. When nothing is found, the foreign id mark is set and the returned
// default iterator ends the caller's loop at once.
CSeq_loc_Conversion_Set::TRangeIterator
CSeq_loc_Conversion_Set::BeginRanges(const CSeq_id_Handle& id, TSeqPos from, TSeqPos to,
                                     unsigned int loc_index)
{
    TConvByIndex::iterator idx_it = m_CvtsByIndex.find(loc_index);
    if (idx_it == m_CvtsByIndex.end()) {
        idx_it = m_CvtsByIndex.find(kAllIndexes);
    }
    if (idx_it != m_CvtsByIndex.end()) {
        TIdMap::iterator id_it = idx_it->second.find(id);
        if (id_it != idx_it->second.end()) {
            return id_it->second.begin(TRange(from, to + 1));
        }
    }
    m_HasForeignId = true;
    return TRangeIterator();
}

// Clears the results of the last conversion job. The conversions and target ids that were added
// stay in place.
void CSeq_loc_Conversion_Set::Reset(void)
{
    m_IsPartial = false;
    m_HasForeignId = false;
    m_CoveredRange = TRange::GetEmpty();
    m_GraphRanges.Reset();
}

void CSeq_loc_Conversion_Set::x_AddGraphOffset(TSeqPos len)
{
    if (m_GraphRanges) {
        m_GraphRanges->SetOffset(m_GraphRanges->GetOffset() + int(len));
    }
}

bool CSeq_loc_Conversion_Set::Convert(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                      unsigned int loc_index)
{
    // Unlike the single conversion, this gives dst a new location even if the mapping fails, so
    // callers have to use the return value or look at the choice.
    dst->Reset(new CSeq_loc);
    if (src.Which() > CSeq_loc::e_Feat) {
        VORN_THROW(CAnnotException, eBadLocation, "Unsupported location type");
    }
    switch (src.Which()) {
    case CSeq_loc::e_Null:
        (*dst)->SetNull();
        return true;
    case CSeq_loc::e_Empty: {
        CSeq_id_Handle id = CSeq_id_Handle::GetHandle(src.GetEmpty());
        // An empty location has no position, so the search spans the whole sequence. BeginRanges
        // adds one to the end, and a higher value than this would wrap to 0.
        for (TRangeIterator it = BeginRanges(id, 0, 0xFFFFFFFE, loc_index); it; ++it) {
            CSeq_loc_Conversion& cvt = *it->second;
            if (cvt.GetSrcId() == id) {
                (*dst)->SetEmpty(cvt.GetDstId());
                return true;
            }
        }
        return false;
    }
    case CSeq_loc::e_Whole: {
        TSeqPos len = 0;
        if (CScope* scope = m_Scope.GetScopeOrNull()) {
            CBioseq_Handle bh = scope->GetBioseqHandle(src.GetWhole(),
                                                       CScope::eGetBioseq_LoadIfNeeded);
            if (bh) {
                len = bh.GetBioseqLength();
            }
        }
        if (!len) {
            m_IsPartial = true;
            return false;
        }
        // A whole location is turned into the interval 0..len-1, so that several conversions can
        // each map their own stretch of it.
        CSeq_interval ival;
        CRef<CSeq_id> id(new CSeq_id);
        id->Assign(src.GetWhole());
        ival.SetId(*id);
        ival.SetFrom(0);
        ival.SetTo(len - 1);
        return ConvertInterval(ival, dst, loc_index);
    }
    case CSeq_loc::e_Int:
        return ConvertInterval(src.GetInt(), dst, loc_index);
    case CSeq_loc::e_Pnt:
        return ConvertPoint(src.GetPnt(), dst, loc_index);
    case CSeq_loc::e_Packed_int:
        return ConvertPacked_int(src, dst, loc_index);
    case CSeq_loc::e_Packed_pnt:
        return ConvertPacked_pnt(src, dst, loc_index);
    case CSeq_loc::e_Mix:
        return ConvertMix(src, dst, loc_index);
    case CSeq_loc::e_Equiv:
        return ConvertEquiv(src, dst, loc_index);
    case CSeq_loc::e_Bond:
        return ConvertBond(src, dst, loc_index);
    default:
        return false;
    }
}

bool CSeq_loc_Conversion_Set::ConvertPoint(const CSeq_point& src, CRef<CSeq_loc>* dst,
                                           unsigned int loc_index)
{
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(src.GetId());
    TSeqPos pos = src.GetPoint();
    for (TRangeIterator it = BeginRanges(id, pos, pos, loc_index); it; ++it) {
        CSeq_loc_Conversion& cvt = *it->second;
        // The conversion may have been used for an earlier piece. Without a reset its covered
        // range would still include that piece and be added to the total here. The first
        // conversion that accepts the point wins.
        cvt.Reset();
        if (cvt.ConvertPoint(src)) {
            (*dst)->SetPnt(*cvt.GetDstPoint());
            m_CoveredRange.CombineWith(cvt.GetCoveredRange());
            return true;
        }
    }
    x_AddGraphOffset(1);
    m_IsPartial = true;
    return false;
}

bool CSeq_loc_Conversion_Set::ConvertPacked_pnt(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                                unsigned int loc_index)
{
    CSeq_loc_mix::Tdata& parts = CSeq_loc_Conversion::s_ConvertToMix(*dst);
    const CPacked_seqpnt& pp = src.GetPacked_pnt();
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(pp.GetId());
    ENa_strand strand = pp.IsSetStrand() ? pp.GetStrand() : eNa_strand_unknown;
    bool res = false;
    for (TSeqPos pos : pp.GetPoints()) {
        bool done = false;
        for (TRangeIterator it = BeginRanges(id, pos, pos, loc_index); it; ++it) {
            CSeq_loc_Conversion& cvt = *it->second;
            if (cvt.GetSrcId() != id) {
                continue;
            }
            cvt.Reset();
            if (cvt.ConvertPoint(pos, strand)) {
                // Points may land on different target ids, which packed points with their single
                // id cannot express, so each mapped point becomes a part of its own.
                CRef<CSeq_loc> part(new CSeq_loc);
                part->SetPnt(*cvt.GetDstPoint());
                parts.push_back(part);
                m_CoveredRange.CombineWith(cvt.GetCoveredRange());
                done = true;
                break;
            }
        }
        // Counted once per point, mapped or lost. The conversion does not count it as well,
        // because its Reset dropped its graph ranges.
        x_AddGraphOffset(1);
        if (done) {
            res = true;
        }
        else {
            m_IsPartial = true;
            if (CSeq_loc_Mapper_Base::GetNonMappingAsNull()) {
                parts.push_back(s_NewNullLoc());
            }
        }
    }
    return res;
}

// Maps one interval through the overlapping conversions. These are put in reading order and freed
// from duplicates, then each maps its stretch, and the ends where neighbouring stretches meet are
// cleaned of partial marks. One piece gives an interval, several give packed intervals.
bool CSeq_loc_Conversion_Set::ConvertInterval(const CSeq_interval& src, CRef<CSeq_loc>* dst,
                                              unsigned int loc_index)
{
    CRef<CSeq_loc> pieces(new CSeq_loc);
    CPacked_seqint::Tdata& ints = pieces->SetPacked_int().Set();
    bool minus = src.IsSetStrand() && s_IsMinusSide(src.GetStrand());
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(src.GetId());

    typedef std::vector<CRef<CSeq_loc_Conversion>> TCvts;
    TCvts cvts;
    for (TRangeIterator it = BeginRanges(id, src.GetFrom(), src.GetTo(), loc_index);
         it; ++it) {
        cvts.push_back(it->second);
    }
    if (!minus) {
        // Plus strand pieces have to come out by rising source position. Among conversions with
        // the same start the longer one goes first.
        std::stable_sort(cvts.begin(), cvts.end(),
                         [](const CRef<CSeq_loc_Conversion>& a,
                            const CRef<CSeq_loc_Conversion>& b) {
                             if (a->GetSrcFrom() != b->GetSrcFrom()) {
                                 return a->GetSrcFrom() < b->GetSrcFrom();
                             }
                             return a->GetSrcTo() > b->GetSrcTo();
                         });
    }
    else {
        // On the minus strand reading goes downwards, so the highest source end comes first. The
        // reversal also turns round the order of conversions with equal ranges, which the stable
        // sort then keeps.
        std::reverse(cvts.begin(), cvts.end());
        std::stable_sort(cvts.begin(), cvts.end(),
                         [](const CRef<CSeq_loc_Conversion>& a,
                            const CRef<CSeq_loc_Conversion>& b) {
                             if (a->GetSrcTo() != b->GetSrcTo()) {
                                 return a->GetSrcTo() > b->GetSrcTo();
                             }
                             return a->GetSrcFrom() < b->GetSrcFrom();
                         });
    }
    // Conversions with the same source range stand next to each other after the sort, and the
    // first of them is kept. A stretch that maps to several places thus gives one piece.
    cvts.erase(std::unique(cvts.begin(), cvts.end(),
                           [](const CRef<CSeq_loc_Conversion>& a,
                              const CRef<CSeq_loc_Conversion>& b) {
                               return a->GetSrcFrom() == b->GetSrcFrom() &&
                                      a->GetSrcTo() == b->GetSrcTo();
                           }),
               cvts.end());

    // The conversions work on the same input interval, so they all have to start from the same
    // graph offset. It is put back after each of them and moved once by the interval length at the
    // end.
    int graph_offset = m_GraphRanges ? m_GraphRanges->GetOffset() : 0;
    CRef<CSeq_interval> last_int;
    TSeqPos last_pos = 0;
    TRange total;
    TSeqPos converted = 0;
    bool res = false;
    for (const CRef<CSeq_loc_Conversion>& cvt_ref : cvts) {
        CSeq_loc_Conversion& cvt = *cvt_ref;
        cvt.Reset();
        // Has to follow Reset, which clears the conversion's graph ranges.
        cvt.SetGraphRanges(m_GraphRanges.GetPointerOrNull());
        if (cvt.ConvertInterval(src)) {
            CRef<CSeq_interval> dst_int = cvt.GetDstInterval();
            if (!minus) {
                // Two source ranges that touch leave no gap. Mapping 50..149 through 0..99 and
                // 100..199 trims both pieces at the seam, giving the first a partial stop and the
                // second a partial start. Nothing is lost there, so both marks are removed.
                if (last_int && last_pos + 1 == cvt.GetSrcFrom()) {
                    CSeq_loc a, b;
                    a.SetInt(*last_int);
                    b.SetInt(*dst_int);
                    a.SetPartialStop(false, eExtreme_Biological);
                    b.SetPartialStart(false, eExtreme_Biological);
                }
                last_pos = cvt.GetSrcTo();
            }
            else {
                // The mirror case: going downwards, the next source range has to end right below
                // the start of the last one.
                if (last_int && last_pos - 1 == cvt.GetSrcTo()) {
                    CSeq_loc a, b;
                    a.SetInt(*last_int);
                    b.SetInt(*dst_int);
                    a.SetPartialStop(false, eExtreme_Biological);
                    b.SetPartialStart(false, eExtreme_Biological);
                }
                last_pos = cvt.GetSrcFrom();
            }
            ints.push_back(dst_int);
            last_int = dst_int;
            total.CombineWith(cvt.GetCoveredRange());
            // Reset ran before this piece, so the covered range holds just this piece, and the sum
            // can be compared with the input length.
            converted += cvt.GetCoveredRange().GetLength();
            res = true;
        }
        if (m_GraphRanges) {
            m_GraphRanges->SetOffset(graph_offset);
        }
    }
    TSeqPos length = s_IntervalLength(src);
    x_AddGraphOffset(length);
    if (ints.size() > 1) {
        *dst = pieces;
    }
    else if (ints.size() == 1) {
        (*dst)->SetInt(*ints.front());
    }
    m_CoveredRange.CombineWith(total);
    if (!res) {
        m_IsPartial = true;
    }
    else if (length) {
        // every uncovered stretch counts, not only the outer ends
        if (total.Empty() || converted < length) {
            m_IsPartial = true;
        }
    }
    return res;
}

// Collects the pieces of the single intervals in one packed list, with the same rule for gaps as
// in the single conversion: one null, or a partial stop and start around the lost run.
bool CSeq_loc_Conversion_Set::ConvertPacked_int(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                                unsigned int loc_index)
{
    (*dst)->SetPacked_int().Set();
    bool gap = false;
    bool res = false;
    for (const CRef<CSeq_interval>& ival : src.GetPacked_int().Get()) {
        CRef<CSeq_loc> tmp(new CSeq_loc);
        if (ConvertInterval(*ival, &tmp, loc_index)) {
            if (gap && !CSeq_loc_Mapper_Base::GetNonMappingAsNull()) {
                s_MarkStart(*tmp);
            }
            if ((*dst)->IsMix()) {
                (*dst)->SetMix().Set().push_back(tmp);
            }
            else if (tmp->IsInt()) {
                (*dst)->SetPacked_int().Set().push_back(CRef<CSeq_interval>(&tmp->SetInt()));
            }
            else {
                // An interval split by several conversions comes back as packed intervals. Its
                // pieces are moved into the common list, as packed intervals do not nest.
                CPacked_seqint::Tdata& from = tmp->SetPacked_int().Set();
                CPacked_seqint::Tdata& to = (*dst)->SetPacked_int().Set();
                to.insert(to.end(), from.begin(), from.end());
            }
            res = true;
            gap = false;
        }
        else {
            m_IsPartial = true;
            if (!gap) {
                if (CSeq_loc_Mapper_Base::GetNonMappingAsNull()) {
                    // Changes dst from packed intervals into a mix, and the test for a mix above
                    // then sends later pieces there.
                    CSeq_loc_Conversion::s_ConvertToMix(*dst).push_back(s_NewNullLoc());
                }
                else {
                    s_MarkStop(**dst);
                }
            }
            gap = true;
        }
    }
    return res;
}

bool CSeq_loc_Conversion_Set::ConvertMix(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                         unsigned int loc_index)
{
    CSeq_loc_mix::Tdata& parts = (*dst)->SetMix().Set();
    bool gap = false;
    bool res = false;
    for (const CRef<CSeq_loc>& part : src.GetMix().Get()) {
        CRef<CSeq_loc> tmp;
        // Goes back through Convert, so a part may be of another kind and may find other
        // conversions than its neighbours. A part that maps to several pieces stays one part of
        // the mix.
        if (Convert(*part, &tmp, loc_index)) {
            if (gap && !CSeq_loc_Mapper_Base::GetNonMappingAsNull()) {
                s_MarkStart(*tmp);
            }
            parts.push_back(tmp);
            res = true;
            gap = false;
        }
        else if (!gap) {
            if (CSeq_loc_Mapper_Base::GetNonMappingAsNull()) {
                parts.push_back(s_NewNullLoc());
            }
            else {
                s_MarkStop(**dst);
            }
            gap = true;
        }
    }
    if (!res) {
        m_IsPartial = true;
    }
    return res;
}

bool CSeq_loc_Conversion_Set::ConvertEquiv(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                           unsigned int loc_index)
{
    CSeq_loc_equiv::Tdata& parts = (*dst)->SetEquiv().Set();
    bool res = false;
    for (const CRef<CSeq_loc>& part : src.GetEquiv().Get()) {
        CRef<CSeq_loc> tmp;
        if (Convert(*part, &tmp, loc_index)) {
            parts.push_back(tmp);
            res = true;
        }
        else if (CSeq_loc_Mapper_Base::GetNonMappingAsNull()) {
            parts.push_back(s_NewNullLoc());
            // In null mode a placeholder counts as a result, so the alternatives keep their number
            // and order.
            res = true;
        }
    }
    if (!res) {
        m_IsPartial = true;
    }
    return res;
}

bool CSeq_loc_Conversion_Set::ConvertBond(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                                          unsigned int loc_index)
{
    const CSeq_bond& src_bond = src.GetBond();
    CSeq_bond& dst_bond = (*dst)->SetBond();
    // Does what ConvertPoint does for one end but returns the point, because the two ends go into
    // different fields of one bond.
    auto convert_point = [&](const CSeq_point& pnt) -> CRef<CSeq_point> {
        CSeq_id_Handle id = CSeq_id_Handle::GetHandle(pnt.GetId());
        TSeqPos pos = pnt.GetPoint();
        for (TRangeIterator it = BeginRanges(id, pos, pos, loc_index); it; ++it) {
            CSeq_loc_Conversion& cvt = *it->second;
            cvt.Reset();
            if (cvt.ConvertPoint(pnt)) {
                m_CoveredRange.CombineWith(cvt.GetCoveredRange());
                return cvt.GetDstPoint();
            }
        }
        return CRef<CSeq_point>();
    };
    CRef<CSeq_point> a = convert_point(src_bond.GetA());
    CRef<CSeq_point> b;
    if (src_bond.IsSetB()) {
        b = convert_point(src_bond.GetB());
    }
    // If one end maps, the other is copied from the source as it was. If neither does, both stay
    // unset and the result is false.
    if (a) {
        dst_bond.SetA(*a);
    }
    else if (b) {
        dst_bond.SetA().Assign(src_bond.GetA());
    }
    if (b) {
        dst_bond.SetB(*b);
    }
    else if (src_bond.IsSetB() && a) {
        dst_bond.SetB().Assign(src_bond.GetB());
    }
    if (!a || !b) {
        m_IsPartial = true;
    }
    return a || b;
}

// Uses index 0, the one for a feature's location. The covered range is cleared altogether, not
// just by this piece, so inner locations have to be converted before the main one. The partial
// mark is kept on purpose.
CRef<CSeq_loc> CSeq_loc_Conversion_Set::x_ConvertInner(const CSeq_loc& src)
{
    CRef<CSeq_loc> loc;
    Convert(src, &loc, 0);
    m_CoveredRange = TRange::GetEmpty();
    return loc;
}

void CSeq_loc_Conversion_Set::Convert(CAnnotObject_Ref& ref, ELocationType loctype)
{
    if (!m_SingleCvt) {
        return;
    }
    // A lone conversion does the whole job with its deferred forms, and its marks are copied back
    // so that the set reports the same state. Alignments are left out because they are mapped
    // through the set itself.
    if (m_CvtsByIndex.empty() && !(ref.HasAnnotObject_Info() && ref.IsAlign())) {
        m_SingleCvt->Convert(ref, loctype);
        m_IsPartial = m_SingleCvt->IsPartial();
        m_HasForeignId = m_SingleCvt->HasForeignId();
        m_CoveredRange = m_SingleCvt->GetCoveredRange();
        m_GraphRanges.Reset(m_SingleCvt->GetGraphRanges());
        return;
    }
    Reset();
    CAnnotMapping_Info& map = ref.GetMappingInfo();
    CRef<CSeq_feat> mapped_feat;
    if (!ref.HasAnnotObject_Info()) {
        // a variation record or a sorted table row has no record: the
        // collector maps it itself from the positions it already knows
    }
    else if (s_IsTableRow(ref.GetAnnotObject_Info())) {
        CRef<CSeq_loc> row_loc = s_TableRowLocation(ref.GetAnnotObject_Info(), loctype);
        CRef<CSeq_loc> loc;
        // Conversions for products are looked up under index 1 and those for locations under index
        // 0.
        Convert(*row_loc, &loc, loctype == eLocType_Product ? 1 : 0);
        map.SetMappedSeq_loc(loc.GetPointerOrNull());
    }
    else if (ref.IsAlign()) {
        map.SetMappedSeq_align_Cvts(*this);
    }
    else if (ref.IsGraph()) {
        CRef<CGraphRanges> graph_ranges(new CGraphRanges);
        // Follows Reset, as in the single conversion, and has to be set before the location is
        // converted.
        m_GraphRanges = graph_ranges;
        CRef<CSeq_loc> loc;
        Convert(ref.GetGraph().GetLoc(), &loc, 0);
        map.SetMappedSeq_loc(loc.GetPointerOrNull());
        map.SetGraphRanges(graph_ranges.GetPointer());
    }
    else if (ref.IsFeat() && ref.GetAnnotObject_Info().GetObjectPointer()) {
        const CSeq_feat& feat = ref.GetFeat();
        CRef<CSeq_loc> loc;
        if (loctype == eLocType_Product) {
            Convert(feat.GetProduct(), &loc, 1);
        }
        else {
            // The inner locations come first, because x_ConvertInner clears the covered range that
            // the main location is about to fill.
            ConvertFeature(ref, feat, mapped_feat);
            Convert(feat.GetLocation(), &loc, 0);
        }
        map.SetMappedSeq_loc(loc.GetPointerOrNull());
    }
    map.SetProduct(loctype == eLocType_Product);
    if (m_IsPartial) {
        map.SetPartial(true);
    }
    map.SetTotalRange(m_CoveredRange);
    // The rewritten feature is stored last, once the location, flags and total range are in place,
    // in the same order as in the single conversion.
    if (mapped_feat) {
        map.SetMappedSeq_feat(*mapped_feat);
    }
}

void CSeq_loc_Conversion_Set::ConvertFeature(CAnnotObject_Ref& ref,
                                             const CSeq_feat& orig_feat,
                                             CRef<CSeq_feat>& mapped_feat)
{
    s_MapFeature(*this, ref, orig_feat, mapped_feat);
}

void CSeq_loc_Conversion_Set::ConvertCdregion(CAnnotObject_Ref& ref,
                                              const CSeq_feat& orig_feat,
                                              CRef<CSeq_feat>& mapped_feat)
{
    s_MapCdregion(ref, orig_feat, mapped_feat,
                  [this](const CSeq_loc& src) { return x_ConvertInner(src); });
}

void CSeq_loc_Conversion_Set::ConvertRna(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                                         CRef<CSeq_feat>& mapped_feat)
{
    s_MapRna(ref, orig_feat, mapped_feat,
             [this](const CSeq_loc& src) { return x_ConvertInner(src); });
}

void CSeq_loc_Conversion_Set::Convert(const CSeq_align& src, CRef<CSeq_align>* dst)
{
    // the location mapper only serves as the alignment mapper's context
    CRef<CSeq_loc_Mapper> loc_mapper(new CSeq_loc_Mapper(0, 0));
    CRef<CSeq_align_Mapper> mapper(new CSeq_align_Mapper(src, *loc_mapper));
    // The mapper gets the whole set, as the rows of an alignment can need different conversions.
    // The target alignment is read after this step.
    mapper->Convert(*this);
    *dst = mapper->GetDstAlign();
}

} // namespace objects
} // namespace vorn
