// Changing a Dense-seg in place and building new ones from it, on grids
// small enough to check by hand.

#include "align_fixtures.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

// Starts are written segment by segment, one value per row, with -1 for a gap. With two rows, {0,
// 100, 10, -1} puts row 0 at 0 and 10, and row 1 at 100 and then in a gap. Strands use the same
// layout.
typedef std::vector<Int4> TStarts;
typedef std::vector<Uint4> TLens;
typedef std::vector<ENa_strand> TStrands;

TEST(DenseSegEdit, TrimEndGaps)
{
    // only the middle segment has two aligned rows
    CRef<CDense_seg> ds = MakeDenseSeg(3, {4, 5, 6}, {-1, 5, -1, 0, 10, 20, 7, -1, -1});
    // The first segment has only row 1 and the last only row 0, so both are cut, and their starts
    // and lengths go with them.
    ds->TrimEndGaps();
    EXPECT_EQ(ds->GetNumseg(), 1);
    EXPECT_EQ(ds->GetStarts(), (TStarts{0, 10, 20}));
    EXPECT_EQ(ds->GetLens(), (TLens{5}));

    // The gap in the middle segment must survive: both end segments align two rows, so trimming
    // stops at once. The six strands show that they are not cut either.
    CRef<CDense_seg> same = MakeDenseSeg(2, {4, 5, 6}, {0, 0, 4, -1, 9, 4},
                                         {kPlus, kPlus, kPlus, kPlus, kPlus, kPlus});
    same->TrimEndGaps();
    EXPECT_EQ(same->GetNumseg(), 3);
    EXPECT_EQ(same->GetStrands().size(), 6u);

    // nothing aligned at all: not cut from both ends
    CRef<CDense_seg> one = MakeDenseSeg(1, {4, 5}, {0, 4});
    one->TrimEndGaps();
    EXPECT_EQ(one->GetNumseg(), 2);
}

TEST(DenseSegEdit, OrderAdjacentGaps)
{
    // The segment holding row 0 is expected first, and its length has to travel with it: lengths
    // 2, 3 become 3, 2.
    CRef<CDense_seg> ds = MakeDenseSeg(2, {2, 3}, {-1, 5, 3, -1});
    ds->OrderAdjacentGaps();
    EXPECT_EQ(ds->GetStarts(), (TStarts{3, -1, -1, 5}));
    EXPECT_EQ(ds->GetLens(), (TLens{3, 2}));

    // Input already in the wanted order must come back unchanged.
    CRef<CDense_seg> ordered = MakeDenseSeg(2, {2, 3}, {3, -1, -1, 5});
    ordered->OrderAdjacentGaps();
    EXPECT_EQ(ordered->GetStarts(), (TStarts{3, -1, -1, 5}));

    // A segment with gaps in both rows sorts behind one that has a residue in row 1.
    CRef<CDense_seg> pure = MakeDenseSeg(2, {2, 3}, {-1, -1, -1, 5});
    pure->OrderAdjacentGaps();
    EXPECT_EQ(pure->GetStarts(), (TStarts{-1, 5, -1, -1}));
    EXPECT_EQ(pure->GetLens(), (TLens{3, 2}));
}

TEST(DenseSegEdit, SwapAndOffsetRows)
{
    CRef<CDense_seg> ds = MakeDenseSeg(2, {10, 5}, {3, 20, -1, 30}, {kPlus, kMinus, kPlus, kMinus});
    CSeqalignException::EErrCode code;
    EXPECT_EQ(Failure([&] { ds->SwapRows(0, 2); }, &code),
              "Row numbers supplied to CDense_seg::SwapRows must be in the range [0, dim)");
    EXPECT_EQ(code, CSeqalignException::eOutOfRange);
    // Swapping a row with itself is allowed and has no effect.
    ds->SwapRows(1, 1);
    EXPECT_EQ(ds->GetStarts(), (TStarts{3, 20, -1, 30}));
    // Starts, strands and ids must all change places, or a row would end up with another row's id
    // or direction.
    ds->SwapRows(0, 1);
    EXPECT_EQ(ds->GetStarts(), (TStarts{20, 3, 30, -1}));
    EXPECT_EQ(ds->GetStrands(), (TStrands{kMinus, kPlus, kMinus, kPlus}));
    EXPECT_EQ(ds->GetIds()[0]->GetLocal().GetStr(), "r1");

    // row 1 now holds [3, -1]: -5 fails and changes nothing, -3 works
    EXPECT_EQ(Failure([&] { ds->OffsetRow(1, -5); }, &code),
              "Negative offset greater than seq position");
    EXPECT_EQ(ds->GetStarts(), (TStarts{20, 3, 30, -1}));
    // The smallest start, 3, may reach exactly 0. The -1 marks a gap and must not be shifted, here
    // or by the +100 below.
    ds->OffsetRow(1, -3);
    EXPECT_EQ(ds->GetStarts(), (TStarts{20, 0, 30, -1}));
    ds->OffsetRow(0, 100);
    EXPECT_EQ(ds->GetStarts(), (TStarts{120, 0, 130, -1}));
}

TEST(DenseSegEdit, ReverseTwiceRestores)
{
    // No strands are given, which counts as plus. Reversing turns the segment order round and
    // flips each strand, while the starts keep their values because they are the lowest positions
    // on either strand.
    CRef<CDense_seg> ds = MakeDenseSeg(2, {10, 5, 3}, {0, 100, 10, -1, 15, 110});
    ds->Reverse();
    EXPECT_EQ(ds->GetLens(), (TLens{3, 5, 10}));
    EXPECT_EQ(ds->GetStarts(), (TStarts{15, 110, 10, -1, 0, 100}));
    EXPECT_EQ(ds->GetStrands(), TStrands(6, kMinus));
    // The second call restores order and positions, but the strands are now stored as explicit
    // plus values instead of being unset.
    ds->Reverse();
    EXPECT_EQ(ds->GetLens(), (TLens{10, 5, 3}));
    EXPECT_EQ(ds->GetStarts(), (TStarts{0, 100, 10, -1, 15, 110}));
    EXPECT_EQ(ds->GetStrands(), TStrands(6, kPlus));
}

TEST(DenseSegEdit, Compact)
{
    // Segments join only when every row continues, or stays a gap, on the same strand. In the
    // first case 0 + 10 = 10 and 100 + 10 = 110, so both rows run on. In the second, row 1 is
    // minus and goes down: 105..109 lies just below 110, and the joined segment starts at 105. In
    // the third, row 1 passes from gap to residues, so nothing joins.
    struct {
        TStarts starts;
        TLens lens;
        TStrands strands;
        TStarts want_starts;
        TLens want_lens;
    } const cases[] = {
        {{0, 100, 10, 110}, {10, 5}, {}, {0, 100}, {15}},
        {{0, 110, 10, 105}, {10, 5}, {kPlus, kMinus, kPlus, kMinus}, {0, 105}, {15}},
        {{0, -1, 10, 110}, {10, 5}, {}, {0, -1, 10, 110}, {10, 5}},
        // a chain of three
        {{0, -1, 10, -1, 20, -1}, {10, 10, 1}, {}, {0, -1}, {21}},
        // strands differ
        {{0, 100, 10, 110}, {10, 5}, {kPlus, kPlus, kPlus, kMinus}, {0, 100, 10, 110}, {10, 5}},
    };
    for (const auto& c : cases) {
        CRef<CDense_seg> ds = MakeDenseSeg(2, c.lens, c.starts, c.strands);
        ds->Compact();
        EXPECT_EQ(ds->GetStarts(), c.want_starts);
        EXPECT_EQ(ds->GetLens(), c.want_lens);
        EXPECT_EQ(ds->GetNumseg(), CDense_seg::TNumseg(c.want_lens.size()));
        // Validate throws on inconsistency, which would fail the test, so no expectation is
        // wrapped around it.
        ds->Validate();
    }
}

TEST(DenseSegEdit, RemovePureGapSegs)
{
    CRef<CDense_seg> ds = MakeDenseSeg(2, {1, 2, 3}, {-1, -1, 0, 0, -1, -1});
    ds->RemovePureGapSegs();
    EXPECT_EQ(ds->GetStarts(), (TStarts{0, 0}));
    EXPECT_EQ(ds->GetLens(), (TLens{2}));
    // A second call finds nothing left to remove and must leave the one segment alone.
    ds->RemovePureGapSegs();
    EXPECT_EQ(ds->GetNumseg(), 1);

    // Removing every segment is no error; it leaves numseg 0 and empty starts.
    CRef<CDense_seg> all = MakeDenseSeg(2, {1, 2}, {-1, -1, -1, -1});
    all->RemovePureGapSegs();
    EXPECT_EQ(all->GetNumseg(), 0);
    EXPECT_TRUE(all->GetStarts().empty());
}

TEST(DenseSegEdit, ExtractRows)
{
    CRef<CDense_seg> ds = MakeDenseSeg(2, {10, 5}, {0, 100, 10, -1}, {kPlus, kMinus, kPlus, kMinus});
    // The list gives the order of the new rows as well as the choice, so {1, 0} swaps the two.
    CRef<CDense_seg> swapped = ds->ExtractRows({1, 0});
    EXPECT_EQ(swapped->GetDim(), 2);
    EXPECT_EQ(swapped->GetStarts(), (TStarts{100, 0, -1, 10}));
    EXPECT_EQ(swapped->GetStrands(), (TStrands{kMinus, kPlus, kMinus, kPlus}));
    EXPECT_EQ(swapped->GetIds()[0]->GetLocal().GetStr(), "r1");
    // copies, never the source's ids
    EXPECT_NE(swapped->GetIds()[0].GetPointer(), ds->GetIds()[1].GetPointer());

    CSeqalignException::EErrCode code;
    EXPECT_EQ(Failure([&] { ds->ExtractRows({2}); }, &code),
              "CDense_seg::ExtractRows(): Invalid row number (2)");
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);

    // row 0 alone continues through both segments
    CRef<CDense_seg> one = ds->ExtractRows({0});
    EXPECT_EQ(one->GetStarts(), (TStarts{0}));
    EXPECT_EQ(one->GetLens(), (TLens{15}));
}

TEST(DenseSegEdit, ExtractSlice)
{
    CRef<CDense_seg> plus = MakeDenseSeg(2, {10, 10}, {10, 0, 20, 10});
    // The bounds are positions on row 0, both included, and may come in either order. Of 12..25
    // the first segment keeps 12..19, 8 long, so row 1 starts 2 later; the second keeps 20..25, 6
    // long.
    CRef<CDense_seg> slice = plus->ExtractSlice(0, 25, 12);
    EXPECT_EQ(slice->GetLens(), (TLens{8, 6}));
    EXPECT_EQ(slice->GetStarts(), (TStarts{12, 2, 20, 10}));

    CRef<CDense_seg> minus = MakeDenseSeg(2, {10, 10}, {20, 0, 10, 10},
                                          {kMinus, kPlus, kMinus, kPlus});
    // On a minus row the alignment begins at the high end. Cutting 26..29 removes the first 4
    // columns, so row 1 starts at 4, while row 0 keeps 20 as its lowest position. The second
    // segment loses 10..11 at its far end, so row 1 still starts at 10.
    CRef<CDense_seg> mslice = minus->ExtractSlice(0, 12, 25);
    EXPECT_EQ(mslice->GetLens(), (TLens{6, 8}));
    EXPECT_EQ(mslice->GetStarts(), (TStarts{20, 4, 12, 10}));

    // Row 0 covers 10..29, so 9 and 30 are the nearest positions outside it.
    EXPECT_EQ(Failure([&] { plus->ExtractSlice(0, 9, 12); }),
              "CDense_seg::ExtractSlice(): start position (9) off end of alignment");
    EXPECT_EQ(Failure([&] { plus->ExtractSlice(0, 12, 30); }),
              "CDense_seg::ExtractSlice(): stop position (30) off end of alignment");
    EXPECT_EQ(Failure([&] { plus->ExtractSlice(-1, 12, 13); }),
              "CDense_seg::ExtractSlice(): Invalid row number (-1)");
}

TEST(DenseSegEdit, FillUnaligned)
{
    CRef<CDense_seg> ds = MakeDenseSeg(2, {5, 5}, {0, 0, 8, 5});
    // Row 0 ends at 4 and resumes at 8, so 5..7 gets a segment of length 3 with a gap in row 1.
    // The result is a new object, with plus strands written out though the source had none.
    CRef<CDense_seg> filled = ds->FillUnaligned();
    EXPECT_EQ(filled->GetNumseg(), 3);
    EXPECT_EQ(filled->GetLens(), (TLens{5, 3, 5}));
    EXPECT_EQ(filled->GetStarts(), (TStarts{0, 0, 5, -1, 8, 5}));
    EXPECT_EQ(filled->GetStrands(), TStrands(6, kPlus));
    filled->Validate(true);

    // a minus row skipping 10..14 between 15..19 and 5..9
    CRef<CDense_seg> minus = MakeDenseSeg(2, {5, 5}, {0, 15, 5, 5},
                                          {kPlus, kMinus, kPlus, kMinus});
    CRef<CDense_seg> mfilled = minus->FillUnaligned();
    EXPECT_EQ(mfilled->GetStarts(), (TStarts{0, 15, -1, 10, 5, 5}));
    EXPECT_EQ(mfilled->GetStrands(), (TStrands{kPlus, kMinus, kPlus, kMinus, kPlus, kMinus}));

    // Row 0 covers 0..4 and then starts again at 3. An overlap cannot be filled, so it has to be
    // reported with its row and segment.
    CRef<CDense_seg> overlap = MakeDenseSeg(2, {5, 5}, {0, 0, 3, 5});
    CSeqalignException::EErrCode code;
    EXPECT_EQ(Failure([&] { overlap->FillUnaligned(); }, &code),
              "CDense_seg::AddUnalignedSegments(): Illegal overlap at Row 0 Segment 1.");
    EXPECT_EQ(code, CSeqalignException::eInvalidAlignment);
}

TEST(DenseSegEdit, FromTranscript)
{
    CDense_seg ds;
    ds.FromTranscript(100, kPlus, 200, kPlus, "M3I2D1R2");
    EXPECT_EQ(ds.GetNumseg(), 4);
    EXPECT_EQ(ds.GetStarts(), (TStarts{100, 200, -1, 203, 103, -1, 104, 205}));
    EXPECT_EQ(ds.GetLens(), (TLens{3, 2, 1, 2}));
    EXPECT_EQ(ds.GetStrands(), TStrands(8, kPlus));

    // A symbol without a number counts once, and M and R share a segment when adjacent, so four
    // symbols give one segment of 4. The object is reused, so each call must replace the earlier
    // contents.
    ds.FromTranscript(0, kPlus, 0, kPlus, "MMRR");
    EXPECT_EQ(ds.GetLens(), (TLens{4}));

    // On a minus strand the given start is the highest position and the row counts down: M3 takes
    // 97..99 and D2 takes 95..96, each stored by its lowest position.
    ds.FromTranscript(99, kMinus, 0, kPlus, "M3D2");
    EXPECT_EQ(ds.GetStarts(), (TStarts{97, 0, 95, -1}));

    // A leading digit is refused as a symbol, whereas a blank after a number or a count too large
    // to hold is reported as corruption.
    const struct {
        const char* transcript;
        const char* message;
    } bad[] = {
        {"", "Empty transcript"},
        {"M3X", "Unknown or unsupported transcript symbol"},
        {"3M", "Unknown or unsupported transcript symbol"},
        {"M3 I2", "Alignment transcript corrupt"},
        {"M99999999999", "Alignment transcript corrupt"},
    };
    for (const auto& b : bad) {
        CSeqalignException::EErrCode code;
        EXPECT_EQ(Failure([&] { ds.FromTranscript(0, kPlus, 0, kPlus, b.transcript); }, &code),
                  b.message) << b.transcript;
        EXPECT_EQ(code, CSeqalignException::eInvalidInputData);
    }
    EXPECT_EQ(Failure([&] { ds.FromTranscript(0, eNa_strand_both, 0, kPlus, "M"); }),
              "Unknown strand");
}

TEST(DenseSegEdit, RemapToLocOnePart)
{
    CRef<CSeq_loc> loc = MakeInterval("chr", 1000, 1099, kPlus);
    CRef<CDense_seg> plus = MakeDenseSeg(2, {10, 10}, {0, 0, 50, 10});
    // The target starts at 1000, so 0 and 50 become 1000 and 1050. Strands that were unset stay
    // unset.
    plus->RemapToLoc(0, *loc, false);
    EXPECT_EQ(plus->GetStarts(), (TStarts{1000, 0, 1050, 10}));
    EXPECT_FALSE(plus->IsSetStrands());

    CRef<CDense_seg> minus = MakeDenseSeg(2, {10, 10}, {50, 0, 0, 10},
                                          {kMinus, kPlus, kMinus, kPlus});
    // A minus row is measured from the target's far end: 50..59 becomes 1040..1049, since 1099 -
    // 59 = 1040, and 0..9 becomes 1090..1099. The row then takes the target's plus strand.
    minus->RemapToLoc(0, *loc, false);
    EXPECT_EQ(minus->GetStarts(), (TStarts{1040, 0, 1090, 10}));
    EXPECT_EQ(minus->GetStrands(), TStrands(4, kPlus));

    CRef<CDense_seg> kept = MakeDenseSeg(2, {10, 10}, {50, 0, 0, 10},
                                         {kMinus, kPlus, kMinus, kPlus});
    // With ignore_strand true the stored strands must stay as they were.
    kept->RemapToLoc(0, *loc, true);
    EXPECT_EQ(kept->GetStrands(), (TStrands{kMinus, kPlus, kMinus, kPlus}));

    // The last segment covers 60..100, one position more than the target's 100 can hold.
    CRef<CDense_seg> longer = MakeDenseSeg(2, {10, 41}, {0, 0, 60, 10});
    EXPECT_EQ(Failure([&] { longer->RemapToLoc(0, *loc, false); }),
              "CDense_seg::RemapToLoc(): Seq-loc is not long enough to cover the alignment! "
              "Maximum row seq pos is 100. The total seq-loc len is only 100, it should be "
              "at least 101 (= max seq pos + 1).");

    // A whole-sequence target changes nothing, so even the row that was too long just now is
    // accepted.
    CSeq_loc whole;
    whole.SetWhole().Assign(*LocalId("chr"));
    longer->RemapToLoc(0, whole, false);
    EXPECT_EQ(longer->GetStarts(), (TStarts{0, 0, 60, 10}));
}

TEST(DenseSegEdit, RemapToLocSplitsAtPartBoundaries)
{
    // The parts are laid end to end: row positions 0..9 fall on 100..109 and 10..19 on 200..209.
    CSeq_loc loc;
    AddInterval(loc, "chr", 100, 109, kPlus);
    AddInterval(loc, "chr", 200, 209, kPlus);

    CRef<CDense_seg> ds = MakeDenseSeg(2, {15}, {0, 50});
    // The segment crosses the join after 10 positions and must be split there, with row 1 cut at
    // the same column: 50 + 10 = 60.
    ds->RemapToLoc(0, loc, false);
    EXPECT_EQ(ds->GetNumseg(), 2);
    EXPECT_EQ(ds->GetStarts(), (TStarts{100, 50, 200, 60}));
    EXPECT_EQ(ds->GetLens(), (TLens{10, 5}));

    // Starting at 5, only five positions remain in the first part, so the split comes after 5 and
    // row 1 resumes at 55.
    CRef<CDense_seg> inner = MakeDenseSeg(2, {10}, {5, 50});
    inner->RemapToLoc(0, loc, false);
    EXPECT_EQ(inner->GetStarts(), (TStarts{105, 50, 200, 55}));
    EXPECT_EQ(inner->GetLens(), (TLens{5, 5}));

    CSeq_loc mixed;
    AddInterval(mixed, "chr", 100, 109, kPlus);
    AddInterval(mixed, "chr", 200, 209, kMinus);
    // This row crosses from a plus part to a minus one, which is refused as bad input.
    CRef<CDense_seg> cross = MakeDenseSeg(2, {15}, {0, 50});
    CSeqalignException::EErrCode code;
    EXPECT_EQ(Failure([&] { cross->RemapToLoc(0, mixed, false); }, &code),
              "CDense_seg::RemapToLoc(): The strand should be the same accross the input seq-loc");
    EXPECT_EQ(code, CSeqalignException::eInvalidInputData);
}
