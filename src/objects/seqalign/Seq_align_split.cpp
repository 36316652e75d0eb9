// Cutting an alignment where it jumps far on a row, and moving a row onto
// a location.

#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <serial/serial.hpp>
#include <corelib/vorndiag.hpp>

#include "seq_align_distance.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// Used for diagnostics by s_ValidatePiece, so the text is built after a validation has failed and
// costs nothing on the normal path.
std::string s_AsnText(const CSerialObject& obj)
{
    CVornOstrstream out;
    out << MSerial_Format_AsnText() << obj;
    return CVornOstrstreamToString(out);
}

/// A piece that does not validate is reported through the diagnostics
/// with the objects it came from, never written to the process's own
/// streams, and the error passes on.
void s_ValidatePiece(const CSeq_align& piece, const CSerialObject& source)
{
    try {
        piece.Validate(true);
    } catch (const CException& e) {
        ERR_POST(Error << e.what() << "\nSource:\n" << s_AsnText(source)
                       << "\nPiece:\n" << s_AsnText(piece));
        // A bare throw passes on the caught object with its own type; throwing e instead would cut
        // it down to CException.
        throw;
    }
}

// Wraps the members of a run into one discontinuous alignment. The callers pass a set that holds
// at least one member, because each run starts with a piece in it.
CRef<CSeq_align> s_GetJoinedAlignment(const CSeq_align_set& set)
{
    // A lone member is handed back as it is, since a wrapper around one alignment would add a
    // level and nothing else.
    if (set.Get().size() == 1) {
        return set.Get().front();
    }
    CRef<CSeq_align> joined(new CSeq_align);
    joined->SetType(CSeq_align::eType_partial);
    joined->SetDim(2);
    for (const CRef<CSeq_align>& member : set.Get()) {
        joined->SetSegs().SetDisc().Set().push_back(member);
    }
    s_ValidatePiece(*joined, set);
    return joined;
}

} // namespace

// Copies segments first_seg..last_seg, both inclusive, into a new pairwise alignment; 3..5 gives
// numseg 3. The caller must keep both within the arrays, as nothing here checks them. Of the
// source's data just ids, lengths, starts and strands go over, so scores of the whole are not
// claimed for a part.
CRef<CSeq_align> CSeq_align::x_CreateSubsegAlignment(int first_seg, int last_seg) const
{
    const CDense_seg& src = GetSegs().GetDenseg();
    CRef<CSeq_align> piece(new CSeq_align);
    piece->SetType(eType_partial);
    piece->SetDim(2);
    CDense_seg& dst = piece->SetSegs().SetDenseg();
    dst.SetIds() = src.GetIds();
    dst.SetDim(2);
    dst.SetNumseg(last_seg - first_seg + 1);
    for (int seg = first_seg; seg <= last_seg; ++seg) {
        const size_t s = size_t(seg);
        dst.SetLens().push_back(src.GetLens()[s]);
        // Starts and strands are stored segment by segment, two entries each, so segment 4 has its
        // product of rows at indexes 8 and 9.
        dst.SetStarts().push_back(src.GetStarts()[2 * s]);
        dst.SetStarts().push_back(src.GetStarts()[2 * s + 1]);
        if (src.IsSetStrands()) {
            dst.SetStrands().push_back(src.GetStrands()[2 * s]);
            dst.SetStrands().push_back(src.GetStrands()[2 * s + 1]);
        }
    }
    // The scan for cuts passes over gap segments, which leaves those before a cut at the tail of
    // the earlier piece. They must go before the piece is validated and returned.
    dst.TrimEndGaps();
    s_ValidatePiece(*piece, src);
    return piece;
}

// Appends the pieces to aligns in their order and leaves what the list already holds. A dense-seg
// is cut between segments, a discontinuous alignment between or inside its members; other kinds,
// and alignments without a cut, are appended whole. A distance equal to threshold does not cut.
void CSeq_align::SplitOnLongDiscontinuity(TAligns& aligns, TSeqPos threshold) const
{
    // An alignment with no dimension set is taken as pairwise.
    if (IsSetDim()  &&  GetDim() > 2) {
        VORN_THROW(CException, eUnknown,
                   "SplitOnLongDiscontinuity() only implemented for pairwise alignments");
    }
    int cuts = 0;
    if (GetSegs().IsDenseg()) {
        const CDense_seg& ds = GetSegs().GetDenseg();
        // the arrays come from outside: no segment past what they hold
        const int numseg = int(std::min<size_t>({size_t(std::max(ds.GetNumseg(), 0)),
                                                 ds.GetLens().size(),
                                                 ds.GetStarts().size() / 2}));
        int piece_start = 0;
        bool have_prev = false;
        TSeqRange prev0, prev1;
        for (int seg = 0; seg < numseg; ++seg) {
            const int a = ds.GetStarts()[2 * size_t(seg)];
            const int b = ds.GetStarts()[2 * size_t(seg) + 1];
            // A segment with a gap on either row has no position to compare. Skipping it without
            // touching prev0 and prev1 means the distance is measured from one aligned segment to
            // the next, across the gaps.
            if (a < 0  ||  b < 0) {
                continue;
            }
            const TSeqPos len = ds.GetLens()[size_t(seg)];
            // one position past the segment, so that the distance counts
            // the unaligned positions between two of them
            const TSeqRange r0(static_cast<TSeqPos>(a), TSeqPos(a) + len + 1);
            const TSeqRange r1(static_cast<TSeqPos>(b), TSeqPos(b) + len + 1);
            if (have_prev  &&  (threshold < s_RangeDistance(prev0, r0)  ||
                                threshold < s_RangeDistance(prev1, r1))) {
                // The piece ends just before this segment, which opens the next one. A jump on one
                // row is enough to cut.
                aligns.push_back(x_CreateSubsegAlignment(piece_start, seg - 1));
                piece_start = seg;
                ++cuts;
            }
            prev0 = r0;
            prev1 = r1;
            have_prev = true;
        }
        if (cuts > 0) {
            // The loop emits a piece when it meets the next one, so the last piece is still due
            // here.
            aligns.push_back(x_CreateSubsegAlignment(piece_start, numseg - 1));
            return;
        }
    } else if (GetSegs().IsDisc()) {
        CSeq_align_set joined;
        bool have_prev = false;
        TSeqRange prev0, prev1;
        // Held back until a cut is certain: without one, the original is returned rather than a
        // rebuilt copy.
        TAligns pending;
        for (const CRef<CSeq_align>& member : GetSegs().GetDisc().Get()) {
            const TSeqRange r0 = member->GetSeqRange(0);
            const TSeqRange r1 = member->GetSeqRange(1);
            TAligns pieces;
            // The recursive call yields at least one piece, because an uncut member appends
            // itself; front() and back() below rely on that.
            member->SplitOnLongDiscontinuity(pieces, threshold);
            const bool near = !have_prev  ||  (s_RangeDistance(prev0, r0) <= threshold  &&
                                               s_RangeDistance(prev1, r1) <= threshold);
            prev0 = r0;
            prev1 = r1;
            have_prev = true;
            if (near) {
                // The first piece continues the current run. If the member was not cut inside, the
                // run stays open for the next member.
                joined.Set().push_back(pieces.front());
                pieces.pop_front();
                if (pieces.empty()) {
                    continue;
                }
            }
            pending.push_back(s_GetJoinedAlignment(joined));
            ++cuts;
            joined.Set().clear();
            // The last piece opens the new run, as the next member may join it, and pieces in
            // between stand alone. If A is near B and B splits into B1, B2 and B3, the result is A
            // with B1, then B2, then B3.
            joined.Set().push_back(pieces.back());
            pieces.pop_back();
            pending.splice(pending.end(), pieces);
        }
        if (cuts > 0) {
            aligns.splice(aligns.end(), pending);
            aligns.push_back(s_GetJoinedAlignment(joined));
            return;
        }
    }
    // The caller receives this very object, not a copy, so a later change through the list changes
    // the original too. The object must be one that CRef may own.
    aligns.push_back(CRef<CSeq_align>(const_cast<CSeq_align*>(this)));
}

// Changes the alignment in place, handing the work to the segments and going down into nested
// members. A whole location leaves it untouched.
void CSeq_align::RemapToLoc(TDim row, const CSeq_loc& dst, bool ignore_strand)
{
    if (dst.IsWhole()) {
        return;
    }
    if (!dst.IsInt()) {
        VORN_THROW(CSeqalignException, eUnsupported,
                   "CSeq_align::RemapToLoc only supports int target seq-locs");
    }
    switch (SetSegs().Which()) {
    case TSegs::e_Std:
        for (const CRef<CStd_seg>& sseg : SetSegs().SetStd()) {
            sseg->RemapToLoc(row, dst, ignore_strand);
        }
        break;
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& member : SetSegs().SetDisc().Set()) {
            member->RemapToLoc(row, dst, ignore_strand);
        }
        break;
    case TSegs::e_Denseg:
        SetSegs().SetDenseg().RemapToLoc(row, dst, ignore_strand);
        break;
    default:
        VORN_THROW(CSeqalignException, eUnsupported,
                   "CSeq_align::RemapToLoc only supports Dense-seg and Std-seg alignments.");
    }
}

CRef<CSeq_align> RemapAlignToLoc(const CSeq_align& align, CSeq_align::TDim row,
                                 const CSeq_loc& loc)
{
    // Even with nothing to map, the caller gets an object of its own.
    if (loc.IsWhole()) {
        CRef<CSeq_align> copy(new CSeq_align);
        copy->Assign(align);
        return copy;
    }
    const CSeq_id* id = loc.GetId();
    if (!id) {
        VORN_THROW(CAnnotMapperException, eBadLocation,
                   "Location with multiple ids can not be used to remap seq-aligns.");
    }
    TSeqPos len = 0;
    for (CSeq_loc_CI it(loc); it; ++it) {
        if (it.IsWhole()) {
            VORN_THROW(CAnnotMapperException, eBadLocation,
                       "Whole seq-loc can not be used to remap seq-aligns.");
        }
        // The row is taken to count positions along the location's intervals joined end to end:
        // lengths 100 and 50 give len 150 and a source of 0..149.
        len += it.GetRange().GetLength();
    }
    CSeq_loc src;
    CSeq_interval& itv = src.SetInt();
    itv.SetId().Assign(*id);
    itv.SetFrom(0);
    itv.SetTo(len - 1);
    // The source takes the location's strand so that both sides of the mapping carry the same one.
    if (loc.GetStrand() != eNa_strand_unknown) {
        itv.SetStrand(loc.GetStrand());
    }
    CRef<CSeq_loc_Mapper_Base> mapper(new CSeq_loc_Mapper_Base(src, loc));
    size_t map_row = size_t(row);
    return mapper->x_MapSeq_align(align, &map_row);
}

} // namespace objects
} // namespace vorn
