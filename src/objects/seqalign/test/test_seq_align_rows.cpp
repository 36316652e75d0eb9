// An alignment's rows through each segment form.

#include "align_fixtures.hpp"

#include <objects/general/User_object.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Packed_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// Builds small alignments of each segment form and checks what the row calls of CSeq_align answer:
// ranges, ids, strands, row counts, swaps, offsets and locations. The helpers wrap segments into
// an alignment, and Failure runs a call and hands back the message of the exception, and its code
// where asked. Most tests change one alignment step by step, so an expected value depends on the
// statements before it. Ranges are built half-open while stops are inclusive: TSeqRange(10, 60)
// goes with a stop of 59.
CRef<CSeq_align> s_Denseg(CRef<CDense_seg> ds)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetSegs().SetDenseg(*ds);
    return align;
}

// The members are shared, not copied: a change made through the disc shows in the alignment the
// caller still holds, which DiscAndDenseg relies on.
CRef<CSeq_align> s_Disc(std::vector<CRef<CSeq_align>> members)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_disc);
    // Selects the disc form before the loop, so that an empty member list still gives a disc and
    // not an unset choice.
    align->SetSegs().SetDisc();
    for (auto& m : members) {
        align->SetSegs().SetDisc().Set().push_back(m);
    }
    return align;
}

// Row 1 starts at 0 in every diagonal, so only row 0 has positions worth checking. The dim is left
// unstated.
CRef<CDense_diag> s_Diag(TSeqPos start0, TSeqPos len)
{
    CRef<CDense_diag> diag(new CDense_diag);
    diag->SetIds() = {LocalId("a"), LocalId("b")};
    diag->SetStarts() = {start0, 0};
    diag->SetLen(len);
    return diag;
}

CRef<CStd_seg> s_Std(CRef<CSeq_loc> row0, CRef<CSeq_loc> row1)
{
    CRef<CStd_seg> seg(new CStd_seg);
    seg->SetLoc() = {row0, row1};
    return seg;
}

// A gap in row "b": the location names the id but has no positions.
CRef<CSeq_loc> s_Empty(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetEmpty().Assign(*LocalId("b"));
    return loc;
}

} // namespace

TEST(SeqAlignRows, Dendiag)
{
    CSeq_align align;
    align.SetSegs().SetDendiag();
    EXPECT_TRUE(align.GetSeqRange(0).Empty());
    // Without diagonals there is no start, and the answer is the largest 32-bit value, 2^32 - 1.
    // The strand has no such stand-by value, so asking for it throws.
    EXPECT_EQ(align.GetSeqStart(0), 4294967295u);
    EXPECT_EQ(align.CheckNumRows(), 0);
    CSeqalignException::EErrCode code;
    Failure([&] { align.GetSeqStrand(0); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);

    // The diagonals cover 10..19 and 50..59 on row 0, so its range runs from 10 to 59 across the
    // uncovered middle.
    align.SetSegs().SetDendiag() = {s_Diag(10, 10), s_Diag(50, 10)};
    EXPECT_EQ(align.GetSeqRange(0), TSeqRange(10, 60));
    EXPECT_EQ(align.GetSeqStop(0), 59u);
    EXPECT_EQ(align.CheckNumRows(), 2);
    EXPECT_EQ(align.GetSeq_id(1).GetLocal().GetStr(), "b");
    EXPECT_EQ(Failure([&] { align.GetSeqRange(2); }),
              "CDense_diag::GetSeqStart(): Invalid row number");
    CRef<CSeq_loc> loc = align.CreateRowSeq_loc(0);
    EXPECT_EQ(loc->GetPacked_int().Get().size(), 2u);
    // The smaller start, 10, lands exactly on 0, the lowest position a row can have.
    align.OffsetRow(0, -10);
    EXPECT_EQ(align.GetSeqStart(0), 0u);
    // Diagonals are refused here, while std segments and discs accept the swap further down.
    EXPECT_EQ(Failure([&] { align.SwapRows(0, 1); }),
              "CSeq_align::SwapRows currently only handles dense-seg alignments");
}

TEST(SeqAlignRows, Std)
{
    CSeq_align align;
    align.SetSegs().SetStd() = {s_Std(MakeInterval("a", 0, 9), MakeInterval("b", 100, 109)),
                                s_Std(MakeInterval("a", 10, 19), s_Empty()),
                                s_Std(MakeInterval("a", 20, 29), MakeInterval("b", 120, 129))};
    // The empty location in the middle segment adds nothing: 100..109 and 120..129 give 100..129.
    EXPECT_EQ(align.GetSeqRange(1), TSeqRange(100, 130));
    EXPECT_EQ(align.GetSeq_id(1).GetLocal().GetStr(), "b");
    EXPECT_EQ(align.GetSeqStrand(0), eNa_strand_unknown);
    EXPECT_EQ(align.CheckNumRows(), 2);

    // Each segment has two locations, so a stated dim of 3 contradicts them and the range is
    // refused. The dim has to be reset afterwards, or the later range calls would fail for the
    // same reason.
    align.SetDim(3);
    EXPECT_EQ(Failure([&] { align.GetSeqRange(0); }),
              "CSeq_align::GetSeqRange(): loc.size is inconsistent with dim");
    align.ResetDim();

    // Row 1 now names "b" in the first segment and "c" in the last, and positions on two sequences
    // make no single range.
    align.SetSegs().SetStd().back()->SetLoc()[1] = MakeInterval("c", 120, 129);
    EXPECT_EQ(Failure([&] { align.GetSeqRange(1); }),
              "CSeq_align::GetSeqRange(): Row seqids not consistent. Cannot determine range.");
    // With "b" left only in an empty location, the row is consistent again: ids of empty locations
    // do not count. What remains is 110..111 and 120..129 on "c".
    align.SetSegs().SetStd().front()->SetLoc()[1] = s_Empty();
    (*std::next(align.SetSegs().SetStd().begin()))->SetLoc()[1] = MakeInterval("c", 110, 111);
    EXPECT_EQ(align.GetSeqRange(1), TSeqRange(110, 130));

    align.SwapRows(0, 1);
    EXPECT_EQ(align.GetSeqRange(1), TSeqRange(0, 30));
    CRef<CSeq_loc> loc = align.CreateRowSeq_loc(1);
    // One part for each of the three segments.
    EXPECT_EQ(loc->GetMix().Get().size(), 3u);

    // A std form with no segments throws for the range, where an empty dendiag list answers with
    // an empty range.
    CSeq_align none;
    none.SetSegs().SetStd();
    EXPECT_EQ(Failure([&] { none.GetSeqRange(0); }), "CSeq_align::GetSeqRange(): Row is empty");
}

TEST(SeqAlignRows, DiscAndDenseg)
{
    CRef<CSeq_align> pair = s_Denseg(MakeDenseSeg(2, {10}, {0, 100}));
    EXPECT_EQ(Failure([&] { pair->GetSeq_id(5); }),
              "CDense_seg::GetSeq_id(): can not get seq-id for the row requested.");
    CRef<CSeq_align> disc = s_Disc({pair, s_Denseg(MakeDenseSeg(2, {5}, {20, 200}))});
    // The disc reports in its own words, not in those of the Dense-seg that failed inside it.
    EXPECT_EQ(Failure([&] { disc->GetSeq_id(5); }),
              "CSeq_align::GetSeq_id(): can not get seq-id for the row requested.");
    // Row 1 covers 100..109 in the first member and 200..204 in the second, and the range spans
    // both.
    EXPECT_EQ(disc->GetSeqRange(1), TSeqRange(100, 205));
    EXPECT_EQ(disc->CheckNumRows(), 2);
    CRef<CSeq_loc> loc = disc->CreateRowSeq_loc(1);
    EXPECT_EQ(loc->GetMix().Get().size(), 2u);
    disc->SwapRows(0, 1);
    EXPECT_EQ(disc->GetSeqStart(0), 100u);
    disc->OffsetRow(0, 1);
    // The swap put 100 into row 0 and the offset made it 101. It is visible through pair because
    // the disc holds that same object.
    EXPECT_EQ(pair->GetSeqStart(0), 101u);
    EXPECT_EQ(Failure([&] { disc->Reverse(); }),
              "CSeq_align::Reverse() currently only handles dense-seg alignments");
    pair->Reverse();
    EXPECT_EQ(pair->GetSeqStrand(0), kMinus);

    disc->SetSegs().SetDisc().Set().push_back(s_Denseg(MakeDenseSeg(3, {5}, {0, 0, 0})));
    EXPECT_EQ(Failure([&] { disc->CheckNumRows(); }),
              "CSeq_align::CheckNumRows(): Number of rows is not the same for each disc seg.");
    CRef<CSeq_align> empty = s_Disc({});
    EXPECT_EQ(empty->CheckNumRows(), 0);
    EXPECT_EQ(empty->CreateRowSeq_loc(0)->Which(), CSeq_loc::e_not_set);

    // a row beyond dim would shift another row's starts
    CSeqalignException::EErrCode code;
    // The starts lie segment by segment, at segment * 2 + row for two rows, so row 2 of one
    // segment would be row 0 of the next.
    Failure([&] { pair->OffsetRow(2, 1); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);
}

TEST(SeqAlignRows, SplicedAndUnsupported)
{
    CSeq_align spliced;
    CSpliced_seg& seg = spliced.SetSegs().SetSpliced();
    seg.SetProduct_type(CSpliced_seg::eProduct_type_transcript);
    seg.SetProduct_id().Assign(*LocalId("mrna"));
    // A spliced-seg has two rows even before it has any exons.
    EXPECT_EQ(spliced.CheckNumRows(), 2);
    EXPECT_EQ(spliced.GetSeq_id(0).GetLocal().GetStr(), "mrna");
    // Only the product id was set, so row 1, the genomic one, has no id to return.
    EXPECT_EQ(Failure([&] { spliced.GetSeq_id(1); }),
              "CSeq_align::GetSeq_id(): can not get seq-id for the row requested.");
    EXPECT_EQ(Failure([&] { spliced.SwapRows(0, 1); }),
              "CSeq_align::SwapRows currently only handles dense-seg alignments");
    EXPECT_EQ(Failure([&] { spliced.CreateRowSeq_loc(2); }),
              "CSeq_align::CreateRowSeq_loc() - row number must be 0 or 1 for spliced-segs.");
    EXPECT_EQ(spliced.CreateRowSeq_loc(-1)->Which(), CSeq_loc::e_not_set);

    CSeq_align packed;
    packed.SetSegs().SetPacked();
    // An offset of 0 changes nothing and is accepted even for a form that OffsetRow cannot shift.
    // The same call with 5 throws below.
    packed.OffsetRow(0, 0);
    // The lambdas hold packed by reference, so the table must not outlive it. The last entry asks
    // an alignment with no segment form selected.
    const struct {
        std::function<void()> call;
        const char* message;
    } unsupported[] = {
        {[&] { packed.OffsetRow(0, 5); },
         "CSeq_align::OffsetRow() currently does not handle this type of alignment"},
        {[&] { packed.GetSeqRange(0); },
         "CSeq_align::GetSeqRange() currently does not handle this type of alignment."},
        {[&] { packed.Validate(); },
         "CSeq_align::Validate() currently does not handle this type of alignment"},
        {[&] { packed.CheckNumRows(); },
         "CSeq_align::CheckNumRows() currently does not handle this type of alignment"},
        {[&] { CSeq_align().GetSeq_id(0); },
         "CSeq_align::GetSeq_id() currently does not handle this type of alignment."},
    };
    for (const auto& u : unsupported) {
        CSeqalignException::EErrCode code;
        EXPECT_EQ(Failure(u.call, &code), u.message);
        EXPECT_EQ(code, CSeqalignException::eUnsupported);
    }
}

TEST(SeqAlignRows, FindExt)
{
    CSeq_align align;
    EXPECT_FALSE(align.FindExt("x"));
    CRef<CUser_object> by_int(new CUser_object);
    by_int->SetType().SetId(5);
    CRef<CUser_object> by_str(new CUser_object);
    by_str->SetType().SetStr("x");
    // The object with a numeric type goes in first, so the search for "x" has to pass over it
    // without treating its id as a string.
    align.SetExt().push_back(by_int);
    align.SetExt().push_back(by_str);
    // The pointers are compared because the very object stored must come back, not an equal copy.
    EXPECT_EQ(align.FindExt("x").GetPointer(), by_str.GetPointer());
    const CSeq_align& constant = align;
    EXPECT_EQ(constant.FindExt("x").GetPointer(), by_str.GetPointer());
    EXPECT_FALSE(constant.FindExt("y"));
}
