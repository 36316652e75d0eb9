// Cutting alignments on long jumps and moving rows onto locations; the
// expected pieces and positions are worked out by hand.

#include "align_fixtures.hpp"
#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

/// A pairwise alignment of the Dense-seg.
CRef<CSeq_align> s_Pairwise(const std::vector<Uint4>& lens, const std::vector<Int4>& starts)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    // The starts run segment by segment, row 0 before row 1, with -1 for a gap: {0, 0, -1, 10, 25,
    // 15} is the pair (0, 0), then (gap, 10), then (25, 15).
    align->SetSegs().SetDenseg(*MakeDenseSeg(2, lens, starts));
    return align;
}

/// Each piece as its row ranges, "from..to/from..to".
std::vector<std::string> s_Pieces(const CSeq_align::TAligns& aligns)
{
    std::vector<std::string> out;
    for (const CRef<CSeq_align>& a : aligns) {
        // Stops are inclusive, so a block of length 10 from 0 reads "0..9".
        out.push_back(std::to_string(a->GetSeqStart(0)) + ".." + std::to_string(a->GetSeqStop(0)) +
                      "/" + std::to_string(a->GetSeqStart(1)) + ".." +
                      std::to_string(a->GetSeqStop(1)));
    }
    return out;
}

typedef std::vector<std::string> TTexts;

} // namespace

TEST(SeqAlignSplit, DenseSegsCutWhereARowJumps)
{
    // aligned (0, 0, 10) and (25, 10, 10): 15 positions skipped on row 0
    CRef<CSeq_align> align = s_Pairwise({10, 5, 10}, {0, 0, -1, 10, 25, 15});
    // Row 0 ends its first block before position 10 and goes on at 25, a jump of 15. The cut needs
    // a jump greater than the threshold, so 14 still cuts and 15 does not.
    const struct {
        TSeqPos threshold;
        TTexts  pieces;
        bool    itself;
    } cases[] = {
        {10, {"0..9/0..9", "25..34/15..24"}, false},
        {14, {"0..9/0..9", "25..34/15..24"}, false},
        {15, {"0..34/0..24"}, true},
    };
    for (const auto& c : cases) {
        CSeq_align::TAligns aligns;
        align->SplitOnLongDiscontinuity(aligns, c.threshold);
        ASSERT_EQ(aligns.size(), c.pieces.size()) << c.threshold;
        if (c.itself) {
            // With nothing to cut, the caller gets the original object and not a copy, so changing
            // the result changes the input.
            EXPECT_EQ(aligns.front().GetPointer(), align.GetPointer());
            continue;
        }
        // the gap segment at a piece's end is trimmed
        EXPECT_EQ(aligns.back()->GetSegs().GetDenseg().GetNumseg(), 1) << c.threshold;
        EXPECT_EQ(s_Pieces(aligns), c.pieces) << c.threshold;
        EXPECT_EQ(aligns.front()->GetType(), CSeq_align::eType_partial);
        // The addresses are compared: the pieces share the id objects of the source, so an id
        // edited in a piece changes in the source too.
        EXPECT_EQ(&aligns.front()->GetSegs().GetDenseg().GetIds()[0].GetObject(),
                  &align->GetSegs().GetDenseg().GetIds()[0].GetObject());
    }
}

TEST(SeqAlignSplit, DiscMembersAndOtherKinds)
{
    // the two aligned blocks as members: 16 apart on row 0
    CRef<CSeq_align> disc(new CSeq_align);
    disc->SetType(CSeq_align::eType_disc);
    CRef<CSeq_align> first = s_Pairwise({10}, {0, 0});
    CRef<CSeq_align> second = s_Pairwise({10}, {25, 10});
    // Row 0 goes from 34 to 36 here, well under both thresholds used below, so only the step from
    // first to second can be cut.
    CRef<CSeq_align> third = s_Pairwise({10}, {36, 21});
    disc->SetSegs().SetDisc().Set() = {first, second, third};

    CSeq_align::TAligns aligns;
    disc->SplitOnLongDiscontinuity(aligns, 15);
    // the first stands alone; the second and third (1 apart) are joined
    ASSERT_EQ(aligns.size(), 2u);
    // A member left alone is returned as it is, without a disc around it.
    EXPECT_EQ(aligns.front().GetPointer(), first.GetPointer());
    ASSERT_TRUE(aligns.back()->GetSegs().IsDisc());
    EXPECT_EQ(aligns.back()->GetSegs().GetDisc().Get().size(), 2u);
    // The joined piece spans 25..34 and 36..45 on row 0, and 10..19 and 21..30 on row 1.
    EXPECT_EQ(s_Pieces(aligns), (TTexts{"0..9/0..9", "25..45/10..30"}));

    // Emptied, so that the count checked next belongs to this call alone.
    aligns.clear();
    // Between members the distance is taken from the last position, 25 - 9 = 16, so 15 cuts and 16
    // does not. Inside the Dense-seg above the same gap counted as 15.
    disc->SplitOnLongDiscontinuity(aligns, 16);
    ASSERT_EQ(aligns.size(), 1u);
    EXPECT_EQ(aligns.front().GetPointer(), disc.GetPointer());

    CRef<CSeq_align> stds(new CSeq_align);
    stds->SetType(CSeq_align::eType_partial);
    stds->SetSegs().SetStd();
    aligns.clear();
    // Std segments are not cut at all: even a threshold of 0 gives the alignment back.
    stds->SplitOnLongDiscontinuity(aligns, 0);
    ASSERT_EQ(aligns.size(), 1u);
    EXPECT_EQ(aligns.front().GetPointer(), stds.GetPointer());

    // Three rows are refused with an exception, unlike the std form, which is passed through.
    CRef<CSeq_align> three(new CSeq_align);
    three->SetType(CSeq_align::eType_partial);
    three->SetDim(3);
    three->SetSegs().SetDenseg(*MakeDenseSeg(3, {5}, {0, 0, 0}));
    try {
        three->SplitOnLongDiscontinuity(aligns, 0);
        ADD_FAILURE() << "three rows split";
    } catch (const CException& e) {
        EXPECT_EQ(e.GetMsg(), "SplitOnLongDiscontinuity() only implemented for pairwise alignments");
    }
}

TEST(SeqAlignSplit, InvalidPieceIsPostedNotWrittenToTheStreams)
{
    // row 1 runs back inside the first piece, which does not validate
    CRef<CSeq_align> align = s_Pairwise({10, 10, 10}, {0, 0, 10, 5, 100, 100});
    // Both captures have to be in place before the split, as they see only what is posted or
    // printed while they live.
    vorn_test::CDiagCapture capture(eDiag_Info);
    vorn_test::CCerrCapture cerr_capture;
    CSeq_align::TAligns aligns;
    // Row 0 jumps from 20 to 100, so the cut falls before the third segment. The first piece keeps
    // row 1 at 0..9 and then 5..14, which overlap. The failure is both thrown and posted as an
    // error.
    EXPECT_THROW(align->SplitOnLongDiscontinuity(aligns, 5), CException);
    EXPECT_TRUE(cerr_capture.Str().empty()) << cerr_capture.Str();
    ASSERT_FALSE(capture.Posted().empty());
    EXPECT_EQ(capture.Posted().front().severity, eDiag_Error);
}

TEST(SeqAlignRemap, RowMovedOntoALocation)
{
    // row 1 covers 5..14; the location is 100..109 then 200..209 of r1
    CRef<CSeq_align> align = s_Pairwise({10}, {0, 5});
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetMix().Set().push_back(MakeInterval("r1", 100, 109));
    loc->SetMix().Set().push_back(MakeInterval("r1", 200, 209));
    // Positions on row 1 are taken as offsets into the location. Offsets 5..9 fall on 105..109,
    // and 10..14 on 200..204 in the second interval, so the single segment becomes two of length
    // 5, and row 0 is cut at 5 to match.
    CRef<CSeq_align> mapped = RemapAlignToLoc(*align, 1, *loc);
    const CDense_seg& ds = mapped->GetSegs().GetDenseg();
    EXPECT_EQ(ds.GetStarts(), (CDense_seg::TStarts{0, 105, 5, 200}));
    EXPECT_EQ(ds.GetLens(), (CDense_seg::TLens{5, 5}));

    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole(*LocalId("r1"));
    // A whole location leaves the positions as they are, but the caller still gets an object of
    // its own.
    CRef<CSeq_align> copy = RemapAlignToLoc(*align, 1, *whole);
    EXPECT_NE(copy.GetPointer(), align.GetPointer());
    EXPECT_TRUE(copy->Equals(*align));

    const struct {
        CRef<CSeq_loc> loc;
        const char*    message;
    } refused[] = {
        {CRef<CSeq_loc>(new CSeq_loc), "Location with multiple ids can not be used to remap "
                                       "seq-aligns."},
        {CRef<CSeq_loc>(new CSeq_loc), "Whole seq-loc can not be used to remap seq-aligns."},
    };
    // The locations are filled after the table is built. The array is const, but its handles still
    // give write access to what they point to.
    refused[0].loc->SetMix().Set().push_back(MakeInterval("r1", 0, 4));
    refused[0].loc->SetMix().Set().push_back(MakeInterval("r2", 0, 4));
    // A whole location is accepted on its own, as above, but not as a part of a mix.
    refused[1].loc->SetMix().Set().push_back(whole);
    for (const auto& c : refused) {
        try {
            RemapAlignToLoc(*align, 1, *c.loc);
            ADD_FAILURE() << c.message;
        } catch (const CAnnotMapperException& e) {
            EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eBadLocation);
            EXPECT_EQ(e.GetMsg(), c.message);
        }
    }
}

TEST(SeqAlignRemap, RemapToLocInPlace)
{
    CRef<CSeq_align> spliced(new CSeq_align);
    spliced->SetType(CSeq_align::eType_partial);
    spliced->SetSegs().SetSpliced();
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole(*LocalId("r1"));
    // A whole target returns before the segment form is looked at, so even a spliced alignment,
    // unsupported otherwise, comes through untouched.
    spliced->RemapToLoc(1, *whole);
    EXPECT_TRUE(spliced->GetSegs().IsSpliced());

    CRef<CSeq_loc> pnt(new CSeq_loc);
    pnt->SetPnt().SetId(*LocalId("r1"));
    pnt->SetPnt().SetPoint(4);
    // Both the point and the spliced form are unsupported. The message shows that the location is
    // checked first.
    EXPECT_EQ(Failure([&] { spliced->RemapToLoc(1, *pnt); }),
              "CSeq_align::RemapToLoc only supports int target seq-locs");
    EXPECT_EQ(Failure([&] { spliced->RemapToLoc(1, *MakeInterval("r1", 0, 99)); }),
              "CSeq_align::RemapToLoc only supports Dense-seg and Std-seg alignments.");

    CRef<CSeq_align> align = s_Pairwise({10}, {0, 5});
    // The start on row 1 moves in place, from 5 to 100 + 5 = 105, and row 0 stays.
    align->RemapToLoc(1, *MakeInterval("r1", 100, 199));
    EXPECT_EQ(align->GetSegs().GetDenseg().GetStarts(), (CDense_seg::TStarts{0, 105}));
}
