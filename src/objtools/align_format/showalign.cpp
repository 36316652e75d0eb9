// The preparation of ungapped alignments: packed segments become
// alignments of their own.

#include <objtools/align_format/showalign.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Std_seg.hpp>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// The kinds differ in three ways: how many segments a list needs to be split, whether the pieces
// get the parent's type and whether the parent's scores are kept.
enum ESplitKind {
    eSplitMultiple,  // lists of more than one segment, Dense-diag pieces typed
    eSplitAll,       // every list, no type
    eSplitAllMerged  // every list, no type, the parent's scores merged once
};

// The parent's scores with an id that none of the piece's scores has.
void s_MergeParentScores(const CSeq_align& parent, CSeq_align& piece)
{
    if ( !parent.IsSetScore() ) {
        return;
    }
    // Scores without an id are passed over, as they cannot be compared. If the parent has "score"
    // and "sum_n" and the piece has its own "score", only "sum_n" is added.
    for (const CRef<CScore>& score : parent.GetScore()) {
        if ( !score->IsSetId() ) {
            continue;
        }
        bool present = false;
        for (const CRef<CScore>& own : piece.GetScore()) {
            if (own->IsSetId()  &&  own->GetId().Equals(score->GetId())) {
                present = true;
                break;
            }
        }
        if ( !present ) {
            piece.SetScore().push_back(score);
        }
    }
}

// Makes one alignment of each segment. `put` stores the segment in the form its type needs, which
// lets both segment types share this loop.
template <class TSegment>
void s_SplitSegments(const CSeq_align& parent, const std::list<CRef<TSegment>>& segments,
                     ESplitKind kind, bool keep_type, void (*put)(CSeq_align&, TSegment&),
                     CSeq_align_set& out)
{
    bool merged = false;
    for (const CRef<TSegment>& segment : segments) {
        CRef<CSeq_align> piece(new CSeq_align);
        if (segment->IsSetScores()) {
            // The piece gets a container of its own, so adding the parent's scores does not change
            // the segment's list.
            piece->SetScore() = segment->GetScores();
            // The parent's scores go to the first piece that has scores itself, and to no other.
            // If no segment has scores, they are not carried over.
            if (kind == eSplitAllMerged  &&  !merged) {
                s_MergeParentScores(parent, *piece);
                merged = true;
            }
        }
        put(*piece, *segment);
        if (keep_type  &&  parent.IsSetType()) {
            piece->SetType(parent.GetType());
        }
        out.Set().push_back(piece);
    }
}

// The piece refers to the same segment object as the parent. A later change to one shows in the
// other.
void s_PutDendiag(CSeq_align& piece, CDense_diag& segment)
{
    piece.SetSegs().SetDendiag().push_back(CRef<CDense_diag>(&segment));
}

void s_PutStd(CSeq_align& piece, CStd_seg& segment)
{
    piece.SetSegs().SetStd().push_back(CRef<CStd_seg>(&segment));
}

CRef<CSeq_align_set> s_PrepareUngapped(const CSeq_align_set& alnset, ESplitKind kind)
{
    CRef<CSeq_align_set> out(new CSeq_align_set);
    // With 2, lists of none or one segment pass through unchanged. With 0 every list is split, so
    // one segment gives one new alignment and an empty list gives none.
    const size_t min_segments = kind == eSplitMultiple ? 2 : 0;
    for (const CRef<CSeq_align>& aln : alnset.Get()) {
        const CSeq_align::C_Segs& segs = aln->GetSegs();
        if (segs.IsStd()  &&  segs.GetStd().size() >= min_segments) {
            s_SplitSegments<CStd_seg>(*aln, segs.GetStd(), kind, false, s_PutStd, *out);
        } else if (segs.IsDendiag()  &&  segs.GetDendiag().size() >= min_segments) {
            s_SplitSegments<CDense_diag>(*aln, segs.GetDendiag(), kind, kind == eSplitMultiple,
                                         s_PutDendiag, *out);
        } else {
            // Alignments of other segment types, and lists too short to split, are passed on as
            // the same objects, so the order of the input is kept.
            out->Set().push_back(aln);
        }
    }
    return out;
}

}  // namespace

CRef<CSeq_align_set> CDisplaySeqalign::PrepareTovinUngappedSeqalign(
    const CSeq_align_set& alnset)
{
    return s_PrepareUngapped(alnset, eSplitMultiple);
}

CRef<CSeq_align_set> CDisplaySeqalign::PrepareTovinUngappedSeqalignEx(
    const CSeq_align_set& alnset)
{
    return s_PrepareUngapped(alnset, eSplitAll);
}

CRef<CSeq_align_set> CDisplaySeqalign::PrepareTovinUngappedSeqalignEx2(CSeq_align_set& alnset)
{
    return s_PrepareUngapped(alnset, eSplitAllMerged);
}

}  // namespace align_format
}  // namespace vorn
