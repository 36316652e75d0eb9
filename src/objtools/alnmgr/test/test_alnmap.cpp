// Alignment maps: extents, position mapping in every direction, anchors,
// segment types, and the refusal of malformed Dense-segs.

#include "aln_fixtures.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

const std::string kIds = "local str \"q\", local str \"s\"";

// q 0-4 | 5-7 | 8-11; s 10-14 | gap | 15-18.
CRef<CSeq_align> GappedPlus(void)
{
    return DensegAlign(kIds, "0, 10, 5, -1, 8, 15", "5, 3, 4", 3);
}

// The same with s on the minus strand: 20-24 | gap | 16-19.
CRef<CSeq_align> GappedMinus(void)
{
    // A start is the lowest position of its segment on either strand, so the minus row's starts
    // fall from 20 to 16 while the columns rise. Column 0 holds s 24, not 20.
    return DensegAlign(kIds, "0, 20, 5, -1, 8, 16", "5, 3, 4", 3,
                       "plus, minus, plus, minus, plus, minus");
}

// A protein row against a nucleotide row of width 3: q 0-3 | 4-5; s 3-14 | 15-20.
CRef<CDense_seg> Translated(void)
{
    // Lengths count columns: 4 columns of width 3 take s from 3 to 14, so the next segment starts
    // at 15.
    CRef<CSeq_align> align = DensegAlign(kIds, "0, 3, 4, 15", "4, 2", 2);
    CRef<CDense_seg> ds(&align->SetSegs().SetDenseg());
    ds->SetWidths() = {1, 3};
    return ds;
}

// q 0-3 | gap | 4-6; s 0-3 | 4-5 | 6-8: an insertion in s once q anchors.
CRef<CSeq_align> Inserted(void)
{
    return DensegAlign(kIds, "0, 0, -1, 4, 4, 6", "4, 2, 3", 3);
}

typedef IAlnExplorer D;

}

TEST(AlnMap, ExtentsAndSegmentsOfPlusAndMinusRows)
{
    CAlnMap plus(GappedPlus()->GetSegs().GetDenseg());
    CAlnMap minus(GappedMinus()->GetSegs().GetDenseg());
    // Strand changes neither the columns nor their segments, so one set of expectations serves
    // both maps: 5 + 3 + 4 = 12 columns, the last being 11, and column 12 has no segment (-1).
    for (const CAlnMap* map : {&plus, &minus}) {
        EXPECT_EQ(map->GetRowCount(), 2);
        EXPECT_EQ(map->GetAlnStop(), 11);
        EXPECT_EQ(map->GetSeg(0), 0);
        EXPECT_EQ(map->GetSeg(4), 0);
        EXPECT_EQ(map->GetSeg(5), 1);
        EXPECT_EQ(map->GetSeg(11), 2);
        EXPECT_EQ(map->GetSeg(12), -1);
        EXPECT_EQ(map->GetSeqAlnStart(1), 0);
        EXPECT_EQ(map->GetSeqAlnStop(1), 11);
    }
    EXPECT_EQ(plus.GetSeqStart(1), 10);
    EXPECT_EQ(plus.GetSeqStop(1), 18);
    EXPECT_FALSE(minus.IsRowPlusStrand(1));
    // Start and stop are the lowest and highest positions whatever the strand: s ends at 20 + 5 -
    // 1 = 24, in the first segment.
    EXPECT_EQ(minus.GetSeqStart(1), 16);
    EXPECT_EQ(minus.GetSeqStop(1), 24);
}

TEST(AlnMap, PositionMappingTable)
{
    CRef<CSeq_align> p = GappedPlus(), m = GappedMinus();
    CAlnMap plus(p->GetSegs().GetDenseg());
    CAlnMap minus(m->GetSegs().GetDenseg());
    CRef<CDense_seg> tr = Translated();
    CAlnMap translated(*tr);
    // A seq of -1 expects that the column has no residue in the row. dir is other than eSearchNone
    // only at column 6, which is in the gap of s.
    struct SCase { const CAlnMap* map; int row; TSeqPos aln; D::ESearchDirection dir; int seq; };
    const SCase cases[] = {
        {&plus, 1, 0, D::eSearchNone, 10},
        {&plus, 1, 4, D::eSearchNone, 14},
        {&plus, 1, 6, D::eSearchNone, -1},       // gap
        {&plus, 1, 6, D::eSearchBackward, 14},   // last of segment 0
        {&plus, 1, 6, D::eSearchForward, 15},    // start of segment 2
        {&plus, 1, 100, D::eSearchNone, 18},     // past the end: the last column
        {&minus, 1, 0, D::eSearchNone, 24},
        {&minus, 1, 4, D::eSearchNone, 20},
        {&minus, 1, 8, D::eSearchNone, 19},
        {&minus, 1, 11, D::eSearchNone, 16},
        {&minus, 1, 6, D::eSearchForward, 20},   // higher positions lie left
        {&minus, 1, 6, D::eSearchBackward, 19},
        {&translated, 1, 0, D::eSearchNone, 3},
        {&translated, 1, 2, D::eSearchNone, 9},  // three positions a column
        {&translated, 1, 5, D::eSearchNone, 18},
    };
    // On the minus row column 8 opens the segment 16-19 and so holds its highest position, 19. On
    // the translated row column 5 is the second of its segment: 15 + 1 * 3 = 18.
    for (const SCase& c : cases) {
        EXPECT_EQ(c.map->GetSeqPosFromAlnPos(c.row, c.aln, c.dir), c.seq)
            << "row " << c.row << " column " << c.aln << " dir " << c.dir;
    }
}

TEST(AlnMap, SequenceToAlignmentAndToTheOtherRow)
{
    CRef<CSeq_align> p = GappedPlus(), m = GappedMinus();
    CAlnMap plus(p->GetSegs().GetDenseg());
    CAlnMap minus(m->GetSegs().GetDenseg());
    CRef<CDense_seg> tr = Translated();
    CAlnMap translated(*tr);

    EXPECT_EQ(plus.GetAlnPosFromSeqPos(1, 16), 9);
    EXPECT_EQ(plus.GetAlnPosFromSeqPos(0, 6), 6);
    // 9 lies just below the row's first residue: an exact look-up finds nothing, while a search to
    // the right from 5 reaches residue 10 in column 0.
    EXPECT_EQ(plus.GetAlnPosFromSeqPos(1, 9), -1);
    EXPECT_EQ(plus.GetAlnPosFromSeqPos(1, 5, D::eSearchRight), 0);
    EXPECT_EQ(minus.GetAlnPosFromSeqPos(1, 24), 0);
    EXPECT_EQ(minus.GetAlnPosFromSeqPos(1, 17), 10);
    // A position anywhere in a codon gives the codon's column: (9 - 3) / 3, (10 - 3) / 3 and (11 -
    // 3) / 3 all round down to 2.
    for (TSeqPos pos : {9u, 10u, 11u}) {
        EXPECT_EQ(translated.GetAlnPosFromSeqPos(1, pos), 2) << pos;
    }
    // The first argument is the row asked for, the second the row that the position belongs to.
    // The mapping goes through the shared column: q 3 is in column 3, which holds s 13.
    EXPECT_EQ(plus.GetSeqPosFromSeqPos(1, 0, 3), 13);
    EXPECT_EQ(plus.GetSeqPosFromSeqPos(0, 1, 16), 9);
    EXPECT_EQ(minus.GetSeqPosFromSeqPos(1, 0, 3), 21);
    // Into a row of width 3 the result is the first position of the codon, 3 + 2 * 3 = 9; coming
    // back, 10 from inside that codon still gives q 2.
    EXPECT_EQ(translated.GetSeqPosFromSeqPos(1, 0, 2), 9);
    EXPECT_EQ(translated.GetSeqPosFromSeqPos(0, 1, 10), 2);
    // Row 1 has a gap where row 0 holds 6: the nearest residue to the right.
    EXPECT_EQ(plus.GetSeqPosFromSeqPos(1, 0, 6, D::eSearchForward), 15);
}

TEST(AlnMap, RawSegmentSearchBelowTheRow)
{
    // Row 1 starts in segment 1; position 2 lies below it.
    CRef<CSeq_align> a = DensegAlign(kIds, "0, -1, 5, 10", "5, 5", 2);
    CAlnMap map(a->GetSegs().GetDenseg());
    EXPECT_EQ(map.GetRawSeg(1, 2, D::eSearchNone, false), -1);
    EXPECT_EQ(map.GetRawSeg(1, 2, D::eSearchRight, false), 1);
    // Nothing below it: the search settles on segment 0, a gap of the row.
    EXPECT_EQ(map.GetRawSeg(1, 2, D::eSearchLeft, false), 0);
    EXPECT_EQ(map.GetRawSeg(1, 12), 1);
}

TEST(AlnMap, AnchorTurnsOtherRowsSequenceIntoInsertions)
{
    CRef<CSeq_align> a = Inserted();
    // With q as anchor, only segments where q has residues make columns. Segment 1 drops out,
    // leaving 4 + 3 = 7 columns, and alignment segment 1 is segment 2 of the Dense-seg.
    CAlnMap map(a->GetSegs().GetDenseg(), 0);
    EXPECT_EQ(map.GetAnchorRow(), 0);
    EXPECT_EQ(map.GetAlnSegCount(), 2);
    EXPECT_EQ(map.GetAlnStop(), 6);
    EXPECT_EQ(map.GetAlnSegStart(1), 4);
    // s 4 and 5 have no column of their own. A search moves to the nearest residue that has one:
    // to the right s 6 in column 4, to the left s 3 in column 3.
    EXPECT_EQ(map.GetAlnPosFromSeqPos(1, 4, D::eSearchNone), -1);
    EXPECT_EQ(map.GetAlnPosFromSeqPos(1, 4, D::eSearchRight), 4);
    EXPECT_EQ(map.GetAlnPosFromSeqPos(1, 5, D::eSearchLeft), 3);
    EXPECT_EQ(map.GetAlnPosFromSeqPos(1, 7), 5);
    EXPECT_EQ(map.GetSeqPosFromAlnPos(1, 4), 6);

    // Without an anchor the insertion gets its columns back: 4 + 2 + 3 = 9, and s 4 is in column
    // 4.
    map.SetAnchor(-1);
    EXPECT_EQ(map.GetAnchorRow(), -1);
    EXPECT_EQ(map.GetAlnStop(), 8);
    EXPECT_EQ(map.GetAlnPosFromSeqPos(1, 4), 4);
}

TEST(AlnMap, AnchorAndGapOnlyRowsAreRefused)
{
    CRef<CSeq_align> a = DensegAlign(kIds, "0, -1, 5, -1", "5, 5", 2);
    CAlnMap map(a->GetSegs().GetDenseg());
    std::string what;
    EXPECT_EQ(AlnFailure([&] { map.SetAnchor(2); }, &what), CAlnException::eInvalidRow);
    EXPECT_EQ(what, "CAlnVec::SetAnchor(): Invalid row");
    // Row 1 exists but is all gaps, so anchoring on it would leave an alignment with no columns.
    EXPECT_EQ(AlnFailure([&] { map.SetAnchor(1); }, &what), CAlnException::eInvalidDenseg);
    EXPECT_EQ(what, "CAlnVec::SetAnchor(): Invalid Dense-seg: No sequence on the anchor row");

    CAlnMap plain(a->GetSegs().GetDenseg());
    EXPECT_EQ(AlnFailure([&] { plain.GetSeqStart(1); }, &what), CAlnException::eInvalidDenseg);
    EXPECT_EQ(what, "CAlnVec::x_GetSeqLeftSeg(): Invalid Dense-seg: Row 1 contains gaps only.");
    // The failed look-up is not cached: it throws again.
    EXPECT_EQ(AlnFailure([&] { plain.GetSeqStart(1); }), CAlnException::eInvalidDenseg);

    CRef<CSeq_align> m = DensegAlign(kIds, "0, -1, 5, -1", "5, 5", 2,
                                     "plus, minus, plus, minus");
    // On a minus row the lowest position lies in the rightmost segment with sequence, so the
    // look-up starts from the other end and the message names the other method.
    CAlnMap minus(m->GetSegs().GetDenseg());
    EXPECT_EQ(AlnFailure([&] { minus.GetSeqStart(1); }, &what), CAlnException::eInvalidDenseg);
    EXPECT_EQ(what, "CAlnVec::x_GetSeqRightSeg(): Invalid Dense-seg: Row 1 contains gaps only.");
}

TEST(AlnMap, SegmentTypes)
{
    CRef<CSeq_align> p = GappedPlus();
    CAlnMap map(p->GetSegs().GetDenseg());
    map.x_SetRawSegTypes(1);
    // Stored types also carry fSegTypeComputed, a mark that the entry is filled in, which is
    // masked off to compare the meaningful bits alone.
    const CAlnMap::TSegTypeBits kMask = ~CAlnMap::TSegTypeBits(CAlnMap::fSegTypeComputed);
    EXPECT_EQ(map.x_GetRawSegType(1, 0) & kMask,
              CAlnMap::fSegHasSeq | CAlnMap::fSegEndLeft | CAlnMap::fSegNoSeqLeft);
    EXPECT_EQ(map.x_GetRawSegType(1, 1) & kMask, 0u);
    EXPECT_EQ(map.x_GetRawSegType(1, 2) & kMask,
              CAlnMap::fSegHasSeq | CAlnMap::fSegEndRight | CAlnMap::fSegNoSeqRight);
    for (int seg = 0;  seg < 3;  ++seg) {
        EXPECT_EQ(map.x_SetRawSegType(1, seg), map.x_GetRawSegType(1, seg) & kMask) << seg;
    }

    // 10..19 then 30..39: unaligned between the two.
    CRef<CSeq_align> j = DensegAlign(kIds, "0, 10, 10, 30", "10, 10", 2);
    CAlnMap jump(j->GetSegs().GetDenseg());
    jump.x_SetRawSegTypes(1);
    // s 20-29 is skipped between the segments, so each side of the jump is marked; q runs on from
    // 9 to 10 and is not.
    EXPECT_TRUE(jump.x_GetRawSegType(1, 0) & CAlnMap::fSegUnalignedRight);
    EXPECT_TRUE(jump.x_GetRawSegType(1, 1) & CAlnMap::fSegUnalignedLeft);
    EXPECT_FALSE(jump.x_GetRawSegType(0, 0) & CAlnMap::fSegUnalignedRight);

    // Anchored: the insertion segment has the anchor's gap.
    CRef<CSeq_align> i = Inserted();
    CAlnMap anchored(i->GetSegs().GetDenseg(), 0);
    anchored.x_SetRawSegTypes(1);
    EXPECT_TRUE(anchored.x_GetRawSegType(1, 1) & CAlnMap::fSegAnchorGap);
    EXPECT_TRUE(anchored.x_GetRawSegType(0, 1) & CAlnMap::fSegAnchorGap);
    EXPECT_FALSE(anchored.x_GetRawSegType(1, 0) & CAlnMap::fSegAnchorGap);
}

TEST(AlnMap, MalformedDensegsAreRefused)
{
    struct SCase { const char* what; std::string starts, lens; int numseg; std::string strands; };
    // Two rows and two segments need 4 starts, 2 lengths and, if present, 4 strands. In the last
    // case 2147483640 + 10 goes beyond 2147483647, the largest signed 32-bit value.
    const SCase cases[] = {
        {"too few starts", "0, 10, 5", "5, 3", 2, ""},
        {"too many lens", "0, 10, 5, 15", "5, 3, 4", 2, ""},
        {"start below -1", "0, -7, 5, 15", "5, 3", 2, ""},
        {"short strands", "0, 10, 5, 15", "5, 3", 2, "plus, plus"},
        {"strand changes in a row", "0, 10, 5, 15", "5, 3", 2, "plus, plus, plus, minus"},
        {"row past the largest position", "0, 2147483640, 5, -1", "10, 3", 2, ""},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align> a = DensegAlign(kIds, c.starts, c.lens, c.numseg, c.strands);
        EXPECT_EQ(AlnFailure([&] { CAlnMap map(a->GetSegs().GetDenseg()); }),
                  CAlnException::eInvalidDenseg) << c.what;
    }
    // One id for two rows, and a width other than 1 or 3.
    CRef<CSeq_align> a = DensegAlign("local str \"q\"", "0, 10", "5", 1);
    EXPECT_EQ(AlnFailure([&] { CAlnMap map(a->GetSegs().GetDenseg()); }),
              CAlnException::eInvalidDenseg);
    CRef<CSeq_align> b = DensegAlign(kIds, "0, 10", "5", 1);
    b->SetSegs().SetDenseg().SetWidths() = {1, 2};
    EXPECT_EQ(AlnFailure([&] { CAlnMap map(b->GetSegs().GetDenseg()); }),
              CAlnException::eInvalidDenseg);
    b->SetSegs().SetDenseg().SetWidths() = {1};
    EXPECT_EQ(AlnFailure([&] { CAlnMap map(b->GetSegs().GetDenseg()); }),
              CAlnException::eInvalidDenseg);
    // Strands in gap cells of a row are not read and may be anything.
    CRef<CSeq_align> g = DensegAlign(kIds, "0, 10, 5, -1", "5, 3", 2, "plus, plus, plus, minus");
    CAlnMap fine(g->GetSegs().GetDenseg());
    EXPECT_EQ(fine.GetSeqStop(1), 14);
}

TEST(AlnException, CodeNames)
{
    CAlnException e(DIAG_COMPILE_INFO, 0, CAlnException::eTranslateFailure, "x");
    EXPECT_STREQ(e.GetErrCodeString(), "eTranslateFailure");
    EXPECT_STREQ(e.GetType(), "CAlnException");
}
