// Conversions of an alignment into a single Dense-seg.

#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

[[noreturn]] void s_BadInput(const std::string& message)
{
    VORN_THROW(CSeqalignException, eInvalidInputAlignment, message);
}

/// A new alignment of no type sharing the source's scores, holding an
/// empty Dense-seg.
CRef<CSeq_align> s_NewDensegAlign(const CSeq_align& source)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_not_set);
    if (source.IsSetScore()) {
        // Copies the list of references, not the scores. Changing an existing score through one
        // alignment shows in the other, while adding or removing an entry does not.
        align->SetScore() = source.GetScore();
    }
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetStarts();
    ds.SetLens();
    return align;
}

// Gives the result its own ids, so a chooser that is handed one to change does not touch the
// source alignment.
CRef<CSeq_id> s_CopyId(const CSeq_id& id)
{
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(id);
    return copy;
}

} // namespace

// Builds one Dense-seg column per Std-seg. Rows may differ in length by a factor of three within a
// segment; the width of a row, 1 or 3, is worked out from that ratio, and the segment length is
// kept in the shorter unit. Widths start at 0, meaning not yet known, and what one segment settles
// must hold in the others. Segments with no 3:1 pair wait for a second pass, when the widths from
// all segments are in.
CRef<CSeq_align> CSeq_align::CreateDensegFromStdseg(SSeqIdChooser* chooser) const
{
    if ( !GetSegs().IsStd() ) {
        s_BadInput("CSeq_align::CreateDensegFromStdseg(): Input Seq-align should have segs "
                   "of type StdSeg!");
    }
    const char* const kNotAccurate = "CreateDensegFromStdseg(): Std-seg segment lengths not accurate!";
    const char* const kDimensions = "CreateDensegFromStdseg(): Inconsistent dimentions!";
    CRef<CSeq_align> align = s_NewDensegAlign(*this);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    CDense_seg::TStarts& starts = ds.SetStarts();
    CDense_seg::TLens& lens = ds.SetLens();
    CDense_seg::TWidths& widths = ds.SetWidths();
    CDense_seg::TIds& ids = ds.SetIds();
    CDense_seg::TStrands row_strands;
    std::vector<bool> determined;
    bool any_determined = false;
    size_t k = 0;
    for (const CRef<CStd_seg>& seg : GetSegs().GetStd()) {
        const bool first = k == 0;
        lens.push_back(0);
        // The reference stays valid for the whole segment because lens grows only at the top of
        // the next iteration.
        TSeqPos& len = lens.back();
        bool fixed = false;
        std::vector<TSeqPos> row_lens;
        size_t j = 0;
        for (const CRef<CSeq_loc>& loc : seg->GetLoc()) {
            if (first) {
                widths.push_back(0);
                row_strands.push_back(eNa_strand_unknown);
            } else if (j >= ids.size()) {
                // Widths, strands and ids get their rows from the first segment only, so an extra
                // row later would index past them.
                s_BadInput(kDimensions);
            }
            const CSeq_id* id = 0;
            if (loc->IsInt()) {
                const CSeq_interval& itv = loc->GetInt();
                starts.push_back(TSignedSeqPos(itv.GetFrom()));
                const TSeqPos g = itv.GetTo() - itv.GetFrom() + 1;
                row_lens.push_back(g);
                const TSeqPos h = len;
                // The first interval sets the length and later ones are compared with it. With
                // rows of 30 and 10, 30 equals 3 * 10, so len drops to 10 and the second row gets
                // width 1; the first row gets its 3 after the loop. The product is taken in Uint8
                // so that it does not wrap in TSeqPos.
                if (h == 0) {
                    len = g;
                } else if (Uint8(h) == 3 * Uint8(g)) {
                    len = h / 3;
                    fixed = true;
                    if (widths[j] > 0  &&  widths[j] != 1) {
                        s_BadInput(kNotAccurate);
                    }
                    widths[j] = 1;
                } else if (h == g / 3) {
                    // The division truncates, so a row of 31 against 10 also gets here with width
                    // 3. The check after the loop rejects it, since 31 is neither 30 nor 10.
                    fixed = true;
                    if (widths[j] > 0  &&  widths[j] != 3) {
                        s_BadInput(kNotAccurate);
                    }
                    widths[j] = 3;
                } else if (h != g) {
                    s_BadInput(kNotAccurate);
                }
                if (itv.IsSetStrand()) {
                    // A row has one strand for the whole alignment. A row that was empty or had no
                    // strand so far takes it from the first later interval that has one.
                    if (first  ||  row_strands[j] == eNa_strand_unknown) {
                        row_strands[j] = itv.GetStrand();
                    } else if (row_strands[j] != itv.GetStrand()) {
                        s_BadInput("CreateDensegFromStdseg(): Inconsistent strands!");
                    }
                }
                id = &itv.GetId();
            } else if (loc->IsEmpty()) {
                starts.push_back(-1);
                row_lens.push_back(0);
                id = &loc->GetEmpty();
            } else {
                // no start and no id could be given for such a row
                s_BadInput("CreateDensegFromStdseg(): Only intervals and empty locations "
                           "can be converted!");
            }
            if (first) {
                // The first segment names the rows. A later id that differs is an error without a
                // chooser; with one, the chooser gets the result's own copy as its first argument.
                ids.push_back(s_CopyId(*id));
            } else if ( !ids[j]->Equals(*id) ) {
                if ( !chooser ) {
                    s_BadInput("CreateDensegFromStdseg(): Seq-ids: " + ids[j]->AsFastaString() +
                               " and " + id->AsFastaString() + " are not identical!" +
                               " Without the OM it cannot be determined if they belong to"
                               " the same sequence. Define and pass ChooseSeqId to resolve"
                               " seq-ids.");
                }
                chooser->ChooseSeqId(*ids[j], *id);
            }
            ++j;
        }
        // Catches a later segment with too few rows, and a declared dimension that disagrees with
        // the number of locations.
        if (size_t(seg->GetDim()) != ids.size()  ||  seg->GetLoc().size() != ids.size()) {
            s_BadInput(kDimensions);
        }
        // Only now is len final, so rows read before the ratio appeared can get their width. Empty
        // rows say nothing about width and are skipped; a candidate of 0 fits neither unit and
        // clashes with a width already set.
        if (fixed) {
            for (size_t l = 0;  l < row_lens.size();  ++l) {
                const TSeqPos v = row_lens[l];
                if (v == 0) {
                    continue;
                }
                const int candidate = Uint8(v) == 3 * Uint8(len) ? 3 : v == len ? 1 : 0;
                if (widths[l] > 0  &&  widths[l] != candidate) {
                    s_BadInput(kNotAccurate);
                }
                widths[l] = candidate;
            }
        }
        determined.push_back(fixed);
        any_determined = any_determined  ||  fixed;
        ++k;
    }
    const size_t dim = ids.size();
    ds.SetNumseg(CDense_seg::TNumseg(k));
    ds.SetDim(CDense_seg::TDim(dim));
    bool incomplete = false;
    // Finishes the segments whose present rows all had equal lengths. If the first segment had
    // rows of 10 and 30, the widths are 1 and 3; a second segment with an empty first row and 30
    // in the other still has length 30 and becomes 10 here. The first present row decides.
    for (size_t seg = 0;  seg < k;  ++seg) {
        if (determined[seg]) {
            continue;
        }
        for (size_t row = 0;  row < dim;  ++row) {
            if (starts[seg * dim + row] < 0) {
                continue;
            }
            if (widths[row] == 3) {
                lens[seg] /= 3;
            } else if (widths[row] == 0) {
                incomplete = true;
            }
            break;
        }
    }
    // If no segment showed a 3:1 ratio, the widths are dropped and the lengths stand as read. If
    // some did, the lengths would be in mixed units, so the input is refused.
    if (incomplete) {
        if (any_determined) {
            s_BadInput("CreateDensegFromStdseg(): Some widths cannot be determined!");
        }
        ds.ResetWidths();
    }
    CDense_seg::TStrands& strands = ds.SetStrands();
    // Strands are stored segment by segment like the starts, so the row pattern is repeated once
    // per segment.
    for (size_t seg = 0;  seg < k;  ++seg) {
        strands.insert(strands.end(), row_strands.begin(), row_strands.end());
    }
    return align;
}

// Joins the Dense-segs of a discontinuous alignment into one, in the order of their starts on row
// 0. The first pass collects strands and sort keys, the second checks dimensions and adds up
// segments, and the third copies into vectors already at full size. Widths are left unset.
CRef<CSeq_align> CSeq_align::CreateDensegFromDisc(SSeqIdChooser* chooser) const
{
    if ( !GetSegs().IsDisc() ) {
        s_BadInput("CSeq_align::CreateDensegFromDisc(): Input Seq-align should have segs "
                   "of type Disc!");
    }
    CRef<CSeq_align> align = s_NewDensegAlign(*this);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetDim(0);
    // The count must start at zero because the members' counts are added to it below.
    ds.SetNumseg(0);

    typedef std::pair<TSeqPos, const CDense_seg*> TMember;
    std::vector<TMember> members;
    bool have_strand = false;
    ENa_strand strand = eNa_strand_unknown;
    for (const CRef<CSeq_align>& member : GetSegs().GetDisc().Get()) {
        const CDense_seg& mds = member->GetSegs().GetDenseg();
        // The pointers refer to Dense-segs owned by this alignment, so sorting moves only small
        // pairs.
        members.push_back(TMember(mds.GetSeqStart(0), &mds));
        if (mds.IsSetStrands()  &&  !mds.GetStrands().empty()) {
            if (have_strand  &&  mds.GetStrands().front() != strand) {
                s_BadInput("CreateDensegFromDisc(): Inconsistent strands!");
            }
            strand = mds.GetStrands().front();
            have_strand = true;
        }
    }
    // On a reverse strand the row 0 coordinates fall along the alignment, so the member with the
    // highest start comes first.
    const bool reversed = strand == eNa_strand_minus  ||  strand == eNa_strand_both_rev;
    std::sort(members.begin(), members.end(), [reversed](const TMember& a, const TMember& b) {
        return reversed ? b.first < a.first : a.first < b.first;
    });
    CDense_seg::TStrands strands;
    bool first = true;
    for (const TMember& m : members) {
        const CDense_seg& mds = *m.second;
        ds.SetNumseg() += mds.GetNumseg();
        if (first) {
            ds.SetDim(mds.GetDim());
        } else if (mds.GetDim() != ds.GetDim()) {
            s_BadInput("CreateDensegFromDisc(): All disc dense-segs need to have the same "
                       "dimension!");
        }
        first = false;
        if (mds.IsSetStrands()  &&  !mds.GetStrands().empty()) {
            // A negative dimension is held at 0, as the cast to size_t would otherwise make it
            // huge.
            const size_t dim = size_t(std::max(ds.GetDim(), 0));
            if (mds.GetStrands().size() < dim) {
                s_BadInput("CreateDensegFromDisc(): All disc dense-segs need to have the same "
                           "strands!");
            }
            if (strands.empty()) {
                // The first member that has strands supplies the row pattern, which is then
                // written for all segments, including those of members without strands.
                strands.assign(mds.GetStrands().begin(), mds.GetStrands().begin() + dim);
            } else if ( !std::equal(strands.begin(), strands.end(), mds.GetStrands().begin()) ) {
                s_BadInput("CreateDensegFromDisc(): All disc dense-segs need to have the same "
                           "strands!");
            }
        }
    }
    const size_t dim = size_t(std::max(ds.GetDim(), 0));
    const size_t numseg = size_t(std::max(ds.GetNumseg(), 0));
    ds.SetStarts().resize(dim * numseg);
    ds.SetLens().resize(numseg);
    if ( !strands.empty() ) {
        for (size_t seg = 0;  seg < numseg;  ++seg) {
            ds.SetStrands().insert(ds.SetStrands().end(), strands.begin(), strands.end());
        }
    }
    size_t offset = 0;
    first = true;
    for (const TMember& m : members) {
        const CDense_seg& mds = *m.second;
        // Done before the copying, which indexes the member's vectors by its own row and segment
        // counts.
        mds.CheckNumRows();
        mds.CheckNumSegs();
        if (first) {
            for (const CRef<CSeq_id>& id : mds.GetIds()) {
                ds.SetIds().push_back(s_CopyId(*id));
            }
        } else if (chooser) {
            // Rows are matched by position. The ids come from the first member in sorted order,
            // and a chooser may then settle each row against the later members.
            for (size_t row = 0;  row < dim;  ++row) {
                chooser->ChooseSeqId(*ds.SetIds()[row], *mds.GetIds()[row]);
            }
        }
        first = false;
        for (size_t seg = 0;  seg < size_t(mds.GetNumseg());  ++seg) {
            // With dim 2 and a first member of 3 segments, segment 1 of the second member goes to
            // length 4 and to starts 8 and 9.
            ds.SetLens()[offset + seg] = mds.GetLens()[seg];
            std::copy(mds.GetStarts().begin() + seg * dim, mds.GetStarts().begin() + (seg + 1) * dim,
                      ds.SetStarts().begin() + (offset + seg) * dim);
        }
        offset += size_t(mds.GetNumseg());
    }
    // Nothing above compares the ranges of neighbouring members, so the merged result is validated
    // before it is returned.
    align->Validate(true);
    return align;
}

// Works on a full copy, so the source keeps its lengths. Lengths of 30 and 9 become 10 and 3 with
// width 3 in every row, while the starts are not rescaled. Existing widths are refused, because
// the lengths might already be in another unit.
CRef<CSeq_align> CSeq_align::CreateTranslatedDensegFromNADenseg(void) const
{
    if ( !GetSegs().IsDenseg() ) {
        s_BadInput("CSeq_align::CreateTranslatedDensegFromNADenseg(): Input Seq-align should "
                   "have segs of type Dense-seg!");
    }
    if (GetSegs().GetDenseg().IsSetWidths()) {
        s_BadInput("CSeq_align::CreateTranslatedDensegFromNADenseg(): Widths already exist "
                   "for the original alignment");
    }
    CRef<CSeq_align> align(new CSeq_align);
    align->Assign(*this);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    for (size_t i = 0;  i < ds.GetLens().size();  ++i) {
        // A remainder would be lost in the division below; the index in the message counts from 0.
        if (ds.GetLens()[i] % 3 != 0) {
            s_BadInput("CSeq_align::CreateTranslatedDensegFromNADenseg(): Length of segment " +
                       NStr::UInt8ToString(i) + " is not divisible by 3.");
        }
    }
    for (TSeqPos& len : ds.SetLens()) {
        len /= 3;
    }
    ds.SetWidths().assign(size_t(std::max(ds.GetDim(), 0)), 3);
    return align;
}

} // namespace objects
} // namespace vorn
