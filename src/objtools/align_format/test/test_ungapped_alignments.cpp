// Ungapped alignments: packed Dense-diag and Std-seg segments become
// alignments of their own, sharing segments and scores.

#include "format_fixtures.hpp"

#include <objtools/align_format/showalign.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Std_seg.hpp>

#include <gtest/gtest.h>

namespace {

typedef CDisplaySeqalign V;

// Returns an optional scores field with its own leading comma, so that callers can append it
// straight after the last fixed field. With no names the text is empty, so the segment has no
// scores field at all rather than an empty list. The values are all 1; the tests tell scores apart
// by name.
std::string Scores(const std::vector<std::string>& names)
{
    if (names.empty()) {
        return "";
    }
    std::string text = ", scores { ";
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i ? ", " : "") + std::string("{ id str \"") + names[i] + "\", value int 1 }";
    }
    return text + " }";
}

// Both rows start at the same position. The length is fixed at 5, so the steps of 10 used by the
// tests keep segments apart: Diag(10, {}) covers 10 to 14 on both ids.
std::string Diag(int start, const std::vector<std::string>& scores)
{
    return "{ dim 2, ids { local id 1, local id 2 }, starts { " + std::to_string(start) + ", " +
           std::to_string(start) + " }, len 5" + Scores(scores) + " }";
}

std::string StdSeg(int start, const std::vector<std::string>& scores)
{
    // Interval ends are inclusive, so start + 4 gives five residues, as in Diag: 10 to 14 for
    // start 10.
    const std::string from = std::to_string(start), to = std::to_string(start + 4);
    return "{ dim 2, loc { int { from " + from + ", to " + to + ", id local id 1 }, int { from " +
           from + ", to " + to + ", id local id 2 } }" + Scores(scores) + " }";
}

// The default head gives the parent the type diags whatever segs holds, Std-seg included. A piece
// without a type therefore shows that the parent's type was not carried over.
CRef<CSeq_align> Aln(const std::string& segs, const std::string& head = "type diags, dim 2, ")
{
    return ReadAsn<CSeq_align>("Seq-align ::= { " + head + "segs " + segs + " }");
}

// Tells unset scores, shown as "-", from a list that is set but empty, shown as "". The ids must
// be of the string kind, as they are in Scores and in the literals below.
std::string ScoreNames(const CSeq_align& aln)
{
    if ( !aln.IsSetScore() ) {
        return "-";
    }
    std::string names;
    for (const CRef<CScore>& s : aln.GetScore()) {
        names += (names.empty() ? "" : " ") + s->GetId().GetStr();
    }
    return names;
}

}  // namespace

TEST(UngappedAlignments, SplitPassAndShare)
{
    CSeq_align_set set;
    // Three typed Dense-diag segments, the middle one without scores.
    set.Set().push_back(Aln("dendiag { " + Diag(0, {"score"}) + ", " + Diag(10, {}) + ", " +
                            Diag(20, {"score", "e_value"}) + " }"));
    // One Dense-diag segment: passed through.
    set.Set().push_back(Aln("dendiag { " + Diag(40, {"score"}) + " }"));
    // Three Std-seg segments: pieces carry no type.
    set.Set().push_back(Aln("std { " + StdSeg(0, {"score"}) + ", " + StdSeg(10, {"score"}) +
                            ", " + StdSeg(20, {"score"}) + " }"));
    // A Dense-seg: passed through.
    set.Set().push_back(DensegAlign("local id 1, local id 2", "0, 0", "5", 1));

    CRef<CSeq_align_set> out = V::PrepareTovinUngappedSeqalign(set);
    // 3 Dense-diag pieces, 1 passed through, 3 Std-seg pieces and 1 Dense-seg make 8. They keep
    // the input order, on which the indexes below rely.
    ASSERT_EQ(out->Get().size(), 8u);
    std::vector<CRef<CSeq_align>> v(out->Get().begin(), out->Get().end());
    const std::vector<CRef<CSeq_align>> in(set.Get().begin(), set.Get().end());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(v[i]->GetSegs().IsDendiag());
        EXPECT_EQ(v[i]->GetType(), CSeq_align::eType_diags);
        // The segment object itself, not a copy.
        EXPECT_EQ(v[i]->GetSegs().GetDendiag().front().GetPointer(),
                  (*std::next(in[0]->GetSegs().GetDendiag().begin(), i)).GetPointer());
    }
    EXPECT_EQ(ScoreNames(*v[0]), "score");
    EXPECT_EQ(ScoreNames(*v[1]), "-");
    EXPECT_EQ(ScoreNames(*v[2]), "score e_value");
    // The score object is shared too, so a change through the piece would also show in the input
    // segment.
    EXPECT_EQ(v[2]->GetScore().front().GetPointer(),
              in[0]->GetSegs().GetDendiag().back()->GetScores().front().GetPointer());
    // Passing through means the input alignment object itself, not a new one around the same
    // segment.
    EXPECT_EQ(v[3].GetPointer(), in[1].GetPointer());
    for (int i = 4; i < 7; ++i) {
        EXPECT_TRUE(v[i]->GetSegs().IsStd());
        EXPECT_FALSE(v[i]->IsSetType());
    }
    EXPECT_EQ(v[7].GetPointer(), in[3].GetPointer());

    EXPECT_TRUE(V::PrepareTovinUngappedSeqalign(CSeq_align_set())->Get().empty());
}

TEST(UngappedAlignments, VariantsSplitEveryListAndMergeParentScores)
{
    CSeq_align_set set;
    set.Set().push_back(Aln("dendiag { " + Diag(40, {"score"}) + " }"));
    CRef<CSeq_align> packed = Aln("dendiag { " + Diag(0, {"score", "e_value"}) + ", " +
                                  Diag(10, {"score"}) + " }");
    packed->SetScore().push_back(ReadAsn<CScore>("Score ::= { id str \"sum_n\", value int 2 }"));
    packed->SetScore().push_back(ReadAsn<CScore>("Score ::= { id str \"score\", value int 9 }"));
    set.Set().push_back(packed);
    set.Set().push_back(Aln("dendiag { }"));

    CRef<CSeq_align_set> ex = V::PrepareTovinUngappedSeqalignEx(set);
    // 1 + 2 + 0 = 3: the alignment with an empty dendiag list adds nothing.
    ASSERT_EQ(ex->Get().size(), 3u);
    // Unlike the plain variant, this one wraps even a single segment in a new alignment, and the
    // parent's type is left behind.
    EXPECT_NE(ex->Get().front().GetPointer(), set.Get().front().GetPointer());
    EXPECT_FALSE(ex->Get().front()->IsSetType());
    EXPECT_EQ(ScoreNames(*ex->Get().front()), "score");
    EXPECT_EQ(ScoreNames(*ex->Get().back()), "score");

    CRef<CSeq_align_set> ex2 = V::PrepareTovinUngappedSeqalignEx2(set);
    ASSERT_EQ(ex2->Get().size(), 3u);
    std::vector<CRef<CSeq_align>> v(ex2->Get().begin(), ex2->Get().end());
    // The first piece lists its segment's two scores and then the parent's sum_n; the parent's own
    // "score" is not listed again beside the segment's. The second piece has no sum_n, so the
    // parent's scores do not go to every piece.
    EXPECT_EQ(ScoreNames(*v[1]), "score e_value sum_n");
    EXPECT_EQ(ScoreNames(*v[2]), "score");
}
