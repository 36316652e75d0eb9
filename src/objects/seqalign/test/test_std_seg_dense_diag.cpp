// Rows of Std-segs (a location per row, empty for a gap) and of
// Dense-diags (a start per row and one length).

#include "align_fixtures.hpp"

#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// A gap row as a location of the Empty kind: it carries an id but no positions, so position
// queries on it have nothing to return.
CRef<CSeq_loc> s_Empty(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetEmpty().Assign(*LocalId("gap"));
    return loc;
}

// Builds a segment whose dim matches its locations, so a test that wants a mismatch has to create
// one afterwards or pass a different id count. The references are copied, not the locations, so
// segments built from one vector share them.
CRef<CStd_seg> s_StdSeg(std::vector<CRef<CSeq_loc>> locs, int ids = 0)
{
    CRef<CStd_seg> ss(new CStd_seg);
    ss->SetDim(CStd_seg::TDim(locs.size()));
    ss->SetLoc() = locs;
    // With the default of 0 the ids are never touched, and a segment without ids still passes the
    // row count.
    for (int i = 0;  i < ids;  ++i) {
        ss->SetIds().push_back(LocalId("id"));
    }
    return ss;
}

} // namespace

TEST(StdSeg, CheckNumRows)
{
    std::vector<CRef<CSeq_loc>> three{MakeInterval("a", 0, 9), MakeInterval("b", 0, 9), s_Empty()};
    EXPECT_EQ(s_StdSeg(three)->CheckNumRows(), 3);
    // Two ids against a dim of 3. The message names CheckNumRows(), so Validate() reaches the
    // count through that method.
    EXPECT_EQ(Failure([&] { s_StdSeg(three, 2)->Validate(); }),
              "CStd_seg::CheckNumRows(): ids.size is inconsistent with dim");
    // Both counts are off here, 2 ids and 2 locations against a dim of 3. The expected message
    // names loc.size, which shows that locations are compared before ids.
    CRef<CStd_seg> short_loc = s_StdSeg(three, 2);
    short_loc->SetLoc().pop_back();
    short_loc->SetDim(3);
    EXPECT_EQ(Failure([&] { short_loc->CheckNumRows(); }),
              "CStd_seg::CheckNumRows(): loc.size is inconsistent with dim");
}

TEST(StdSeg, RowPositions)
{
    CRef<CStd_seg> ss = s_StdSeg({MakeInterval("a", 10, 20), s_Empty()});
    EXPECT_EQ(ss->GetSeqStart(0), 10);
    EXPECT_EQ(ss->GetSeqStop(0), 20);
    EXPECT_EQ(ss->GetSeqRange(0).GetFrom(), 10);
    EXPECT_EQ(ss->GetSeqRange(0).GetTo(), 20);
    // A gap answers -1 for its start and for both range ends instead of throwing, so callers must
    // test for -1 before using the value as a position.
    EXPECT_EQ(ss->GetSeqStart(1), -1);
    EXPECT_EQ(ss->GetSeqRange(1).GetFrom(), -1);
    EXPECT_EQ(ss->GetSeqRange(1).GetTo(), -1);

    CSeqalignException::EErrCode code;
    EXPECT_EQ(Failure([&] { ss->GetSeqStart(5); }, &code),
              "CStd_seg::GetSeqStart(): Invalid row number");
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);
    // Row 1 is still below the dim of 2 but now has no location. That is reported as a broken
    // alignment, whereas row 5 above, beyond dim as well, was a bad argument.
    ss->SetLoc().pop_back();
    EXPECT_EQ(Failure([&] { ss->GetSeqStop(1); }, &code),
              "CStd_seg::GetSeqStop(): loc.size is inconsistent with dim");
    EXPECT_EQ(code, CSeqalignException::eInvalidAlignment);
    // a third location answers although dim is 2
    ss->SetLoc().push_back(s_Empty());
    ss->SetLoc().push_back(MakeInterval("c", 7, 8));
    EXPECT_EQ(ss->GetSeqStart(2), 7);
}

TEST(StdSeg, SwapAndOffsetRows)
{
    // One row for each kind of location that OffsetRow() treats differently: two intervals, a gap,
    // a mix and a point, with five ids to match.
    CRef<CSeq_loc> mix(new CSeq_loc);
    mix->SetMix().Set().push_back(MakeInterval("a", 0, 1));
    CRef<CSeq_loc> pnt(new CSeq_loc);
    pnt->SetPnt().SetId().Assign(*LocalId("p"));
    pnt->SetPnt().SetPoint(4);
    CRef<CStd_seg> ss = s_StdSeg({MakeInterval("a", 5, 9), MakeInterval("b", 10, 19), s_Empty(),
                                  mix, pnt}, 5);
    ss->SetIds()[1] = LocalId("second");

    // 5 - 10 would fall below zero. The row must still start at 5 afterwards, so the test comes
    // before the change.
    EXPECT_EQ(Failure([&] { ss->OffsetRow(0, -10); }),
              "Negative offset greater than seq position");
    EXPECT_EQ(ss->GetSeqStart(0), 5);
    // Both ends move: 10..19 becomes 0..9, and landing exactly on 0 is allowed.
    ss->OffsetRow(1, -10);
    EXPECT_EQ(ss->GetSeqRange(1).GetFrom(), 0);
    EXPECT_EQ(ss->GetSeqRange(1).GetTo(), 9);
    // Offsetting a gap is accepted and changes nothing.
    ss->OffsetRow(2, 7);
    EXPECT_TRUE(ss->GetLoc()[2]->IsEmpty());
    CSeqalignException::EErrCode code;
    Failure([&] { ss->OffsetRow(3, 1); }, &code);
    EXPECT_EQ(code, CSeqalignException::eUnsupported);
    // The point sits at 4, so -5 is refused and -4 is the largest step down.
    EXPECT_EQ(Failure([&] { ss->OffsetRow(4, -5); }),
              "Negative offset greater than seq position");
    ss->OffsetRow(4, -4);
    EXPECT_EQ(ss->GetLoc()[4]->GetPnt().GetPoint(), 0u);
    // a row beyond loc is refused rather than read past the end
    Failure([&] { ss->OffsetRow(5, 1); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);

    // A swap must move ids along with locations: row 0 now holds the interval shifted to 0..9 and
    // the id "second".
    ss->SwapRows(0, 1);
    EXPECT_EQ(ss->GetSeqStart(0), 0);
    EXPECT_EQ(ss->GetIds()[0]->GetLocal().GetStr(), "second");
    EXPECT_EQ(Failure([&] { ss->SwapRows(0, 5); }), "CStd_seg::SwapRows(): Invalid row number");
}

TEST(StdSeg, RemapToLoc)
{
    // The target is 50 positions long, 100 to 149, so the row 0..49 fills it exactly.
    CRef<CSeq_loc> target = MakeInterval("chr", 100, 149, kMinus);
    CRef<CStd_seg> ss = s_StdSeg({MakeInterval("a", 0, 49), s_Empty()});
    ss->RemapToLoc(0, *target, false);
    const CSeq_interval& itv = ss->GetLoc()[0]->GetInt();
    EXPECT_EQ(itv.GetFrom(), 100u);
    EXPECT_EQ(itv.GetTo(), 149u);
    EXPECT_EQ(itv.GetStrand(), kMinus);

    // offsets on a minus target count down from its highest position
    CRef<CStd_seg> part = s_StdSeg({MakeInterval("a", 0, 9), s_Empty()});
    part->RemapToLoc(0, *target, false);
    // Row offsets 0..9 map to 149 - 9 = 140 and 149 - 0 = 149, so the start of the result comes
    // from the end of the row.
    EXPECT_EQ(part->GetSeqStart(0), 140);
    EXPECT_EQ(part->GetSeqStop(0), 149);
    CRef<CStd_seg> plus = s_StdSeg({MakeInterval("a", 0, 9), s_Empty()});
    // On a plus target offset 0 maps to 100 + 0. With true as the last argument the result carries
    // no strand, while the calls with false above kept the minus.
    plus->RemapToLoc(0, *MakeInterval("chr", 100, 149, kPlus), true);
    EXPECT_EQ(plus->GetSeqStart(0), 100);
    EXPECT_FALSE(plus->GetLoc()[0]->GetInt().IsSetStrand());

    // The highest position is 50, which needs 51 positions, one more than the target has.
    CRef<CStd_seg> too_long = s_StdSeg({MakeInterval("a", 0, 50), s_Empty()});
    EXPECT_EQ(Failure([&] { too_long->RemapToLoc(0, *target, false); }),
              "CStd_seg::RemapToLoc(): Target Seq-loc is not long enough to cover the "
              "Std-seg's seq-loc! Maximum row seq pos is 50. The total seq-loc len is only 50, "
              "it should be at least 51 (= max seq pos + 1).");
    // A whole target is not held to a length, and the positions stay as they were.
    CSeq_loc whole;
    whole.SetWhole().Assign(*LocalId("chr"));
    too_long->RemapToLoc(0, whole, false);
    EXPECT_EQ(too_long->GetSeqStop(0), 50);
    EXPECT_EQ(Failure([&] { too_long->RemapToLoc(0, *s_Empty(), false); }),
              "CStd_seg::RemapToLoc only supports int target seq-locs");
    EXPECT_EQ(Failure([&] { too_long->RemapToLoc(2, *target, false); }),
              "CStd_seg::RemapToLoc(): Invalid row number");

    CRef<CSeq_loc> copy = ss->CreateRowSeq_loc(0);
    EXPECT_TRUE(copy->Equals(*ss->GetLoc()[0]));
    // The row comes back as a separate object, so changing the copy leaves the segment alone.
    EXPECT_NE(copy.GetPointer(), ss->GetLoc()[0].GetPointer());
    EXPECT_EQ(Failure([&] { ss->CreateRowSeq_loc(2); }),
              "Invalid row number in CreateRowSeq_interval(): 2");
}

TEST(DenseDiag, Rows)
{
    CDense_diag dd;
    dd.SetIds() = {LocalId("a"), LocalId("b")};
    dd.SetStarts() = {10, 200};
    dd.SetLen(5);
    CRef<CSeq_interval> itv = dd.CreateRowSeq_interval(1);
    EXPECT_EQ(itv->GetFrom(), 200u);
    // The end is inclusive: 200 + 5 - 1 = 204.
    EXPECT_EQ(itv->GetTo(), 204u);
    EXPECT_FALSE(itv->IsSetStrand());
    EXPECT_EQ(Failure([&] { dd.CreateRowSeq_interval(2); }),
              "Invalid row number in CreateRowSeq_interval(): 2");

    EXPECT_EQ(Failure([&] { dd.OffsetRow(0, -11); }),
              "Negative offset greater than seq position");
    dd.OffsetRow(0, -10);
    EXPECT_EQ(dd.GetStarts()[0], 0u);
    EXPECT_EQ(Failure([&] { dd.OffsetRow(2, 1); }), "row > dim");

    // Row 0 exists but no strands are set, which is a different error from the row number -1
    // below.
    EXPECT_EQ(Failure([&] { dd.GetSeqStrand(0); }),
              "CDense_diag::GetSeqStrand(): Strand doesn't exist for this row.");
    EXPECT_EQ(Failure([&] { dd.GetSeqStrand(-1); }),
              "CDense_diag::GetSeqStrand(): Invalid row number");
    // One strand for two rows fails validation, yet row 0 can be read because it has its own
    // entry.
    dd.SetStrands() = {kPlus};
    EXPECT_EQ(Failure([&] { dd.Validate(); }), "strands.size inconsistent with dim");
    EXPECT_EQ(dd.GetSeqStrand(0), kPlus);
    dd.SetStrands().push_back(kMinus);
    dd.Validate();
    EXPECT_EQ(dd.CreateRowSeq_interval(1)->GetStrand(), kMinus);

    // dim is never set in this test, and two rows satisfied it above. One id against two starts
    // does not.
    dd.SetIds().pop_back();
    EXPECT_EQ(Failure([&] { dd.CheckNumRows(); }),
              "CDense_diag::CheckNumRows() dim is not consistent with ids.size & starts.size");
}
