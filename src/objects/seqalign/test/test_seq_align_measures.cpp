// Lengths, gap counts, frameshifts and spreads, checked against small
// alignments counted by hand.

#include "align_fixtures.hpp"

#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

/// (row 0, row 1, length): (0, 0, 10), (10, -1, 4), (-1, 10, 2), (14, 12, 6)
CRef<CSeq_align> s_Gapped(void)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetSegs().SetDenseg(*MakeDenseSeg(2, {10, 4, 2, 6}, {0, 0, 10, -1, -1, 10, 14, 12}));
    return align;
}

// Takes the first and last genomic position of each exon, both included, and lays the product out
// end to end. For {100, 199} and {300, 349} the product runs 0..99 and then 100..149.
CRef<CSeq_align> s_Spliced(std::vector<std::pair<TSeqPos, TSeqPos>> genomic)
{
    CRef<CSeq_align> align(new CSeq_align);
    CSpliced_seg& seg = align->SetSegs().SetSpliced();
    seg.SetProduct_type(CSpliced_seg::eProduct_type_transcript);
    seg.SetProduct_id().Assign(*LocalId("mrna"));
    seg.SetGenomic_id().Assign(*LocalId("chr"));
    TSeqPos product = 0;
    for (const auto& g : genomic) {
        CRef<CSpliced_exon> exon(new CSpliced_exon);
        exon->SetGenomic_start(g.first);
        exon->SetGenomic_end(g.second);
        exon->SetProduct_start().SetNucpos(product);
        // Adding last minus first lands on the exon's last product base. The increment after it
        // moves on to the first base of the next exon.
        product += g.second - g.first;
        exon->SetProduct_end().SetNucpos(product);
        ++product;
        seg.SetExons().push_back(exon);
    }
    return align;
}

} // namespace

TEST(SeqAlignMeasures, DenseSeg)
{
    CRef<CSeq_align> align = s_Gapped();
    // With gaps all segments count, 10 + 4 + 2 + 6 = 22; without them only the two where both rows
    // are present, 10 + 6 = 16.
    EXPECT_EQ(align->GetAlignLength(true), 22u);
    EXPECT_EQ(align->GetAlignLength(false), 16u);
    // Row -1 stands for all rows together, 4 + 2; a row number counts the gaps in that row alone.
    EXPECT_EQ(align->GetTotalGapCount(-1), 6u);
    EXPECT_EQ(align->GetNumGapOpenings(-1), 2u);
    EXPECT_EQ(align->GetTotalGapCount(1), 4u);
    EXPECT_EQ(align->GetTotalGapCount(0), 2u);
    // Gaps of 4 and 2 are both no multiple of 3, so each is a frameshift.
    EXPECT_EQ(align->GetNumFrameshifts(-1), 2u);
    EXPECT_EQ(align->GapLengthRange(), CSeq_align::TLengthRange(2, 4));
    const CRangeCollection<TSeqPos> bases = align->GetAlignedBases(0);
    ASSERT_EQ(bases.size(), 2u);
    // Ranges here exclude their end: row 0 is aligned at 0..9 and 14..19. Positions 10..13 face a
    // gap and are left out.
    EXPECT_EQ(bases[0], TSeqRange(0, 10));
    EXPECT_EQ(bases[1], TSeqRange(14, 20));
    // the row is checked against dim
    CSeqalignException::EErrCode code;
    Failure([&] { align->GetAlignedBases(2); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);

    // Covers 0..11 of row 0: all 10 of the first segment and 2 of the 4 positions facing a gap.
    // The cut gap counts with its length inside the range, 2, and is still a frameshift.
    const TSeqRange range(0, 12);
    EXPECT_EQ(align->GetAlignLengthWithinRange(range, true), 12u);
    EXPECT_EQ(align->GetTotalGapCountWithinRange(range, -1), 2u);
    EXPECT_EQ(align->GetNumFrameshiftsWithinRange(range, -1), 1u);
    // Row 1 has 10 + 2 + 6 = 18 positions and row 0 has 10 + 4 + 6 = 20. The ratio is row 1 over
    // row 0.
    EXPECT_EQ(align->AlignLengthRatio(), 18.0 / 20.0);
}

TEST(SeqAlignMeasures, EmptyRangesAndUnsupportedForms)
{
    const CRangeCollection<TSeqPos> none;
    CSeq_align diag;
    diag.SetSegs().SetDendiag();
    EXPECT_EQ(diag.GetAlignLength(), 0u);
    // An empty set of ranges gives 0 before the form of the alignment is looked at, while the same
    // measure over the whole alignment throws below.
    EXPECT_EQ(diag.GetTotalGapCountWithinRanges(none), 0u);
    EXPECT_EQ(diag.GetNumFrameshiftsWithinRanges(none), 0u);
    EXPECT_EQ(Failure([&] { diag.GetTotalGapCount(); }),
              "CSeq_align::GetGapCount() currently does not handle this type of alignment.");
    EXPECT_EQ(Failure([&] { diag.GetNumFrameshifts(); }),
              "CSeq_align::GetNumFrameshifts() currently does not handle this type of alignment.");
    EXPECT_EQ(Failure([&] { diag.GapLengthRange(); }),
              "Can't get gap lengths for this type of alignment.");
    EXPECT_EQ(Failure([&] { diag.ExonLengthRange(); }),
              "Requested exon lengths for a non-spliced alignment.");
    EXPECT_EQ(Failure([&] { diag.GetAlignedBases(0); }),
              "CSeq_align::GetInsertedRanges() currently does not handle this type of alignment.");
    CSeq_align packed;
    packed.SetSegs().SetPacked();
    EXPECT_EQ(packed.GetAlignLength(), 0u);
}

TEST(SeqAlignMeasures, StdSeg)
{
    CSeq_align align;
    CRef<CSeq_loc> empty(new CSeq_loc);
    empty->SetEmpty().Assign(*LocalId("b"));
    // Row 0 and row 1 lengths for each segment; a 0 becomes an empty location, since an interval
    // has no way to say that.
    const TSeqPos lens[3][2] = {{10, 10}, {5, 0}, {7, 8}};
    for (const auto& l : lens) {
        CRef<CStd_seg> seg(new CStd_seg);
        seg->SetLoc().push_back(MakeInterval("a", 0, l[0] - 1));
        seg->SetLoc().push_back(l[1] ? MakeInterval("b", 0, l[1] - 1) : empty);
        align.SetSegs().SetStd().push_back(seg);
    }
    EXPECT_EQ(align.GetNumGapOpenings(-1), 1u);
    // Openings are counted for all rows at once but not for a single row, and the gap total is
    // refused even for all rows.
    EXPECT_THROW(align.GetNumGapOpenings(0), CSeqalignException);
    EXPECT_THROW(align.GetTotalGapCount(-1), CSeqalignException);
    // The two figures come to 10 + 7 and 10 + 8: the shorter and then the longer row of each
    // segment. The segment with the empty row adds nothing to either.
    EXPECT_EQ(align.GetAlignLength(false), 17u);
    EXPECT_EQ(align.GetAlignLength(true), 18u);
    EXPECT_EQ(Failure([&] { align.GetAlignLengthWithinRange(TSeqRange(0, 5)); }),
              "Can't calculate alignment length within a range for standard seg representation");
}

TEST(SeqAlignMeasures, SplicedSpreads)
{
    CRef<CSeq_align> one = s_Spliced({{100, 199}});
    // One exon has no intron. The shortest is then above the longest, the sign that nothing was
    // measured, so callers must check for it before using the pair.
    EXPECT_EQ(one->IntronLengthRange(), CSeq_align::TLengthRange(4294967295u, 0));
    CRef<CSeq_align> two = s_Spliced({{100, 199}, {300, 349}});
    // The intron is 200..299, 100 positions. The exons are 100 and 50 long, and the pair gives the
    // shortest first.
    EXPECT_EQ(two->IntronLengthRange(), CSeq_align::TLengthRange(100, 100));
    EXPECT_EQ(two->ExonLengthRange(), CSeq_align::TLengthRange(50, 100));
    EXPECT_EQ(two->GetAlignLength(), 150u);
    CRef<CSeq_align> touching = s_Spliced({{100, 199}, {200, 249}});
    // The second exon begins right after the first, which still counts as an intron, of length 0.
    EXPECT_EQ(touching->IntronLengthRange().first, 0u);

    // a product insertion of 2 inside the exon
    CRef<CSeq_align> ins = s_Spliced({{100, 107}});
    CSpliced_exon& exon = *ins->SetSegs().SetSpliced().SetExons().front();
    exon.SetProduct_end().SetNucpos(9);
    for (auto part : {std::make_pair(CSpliced_exon_chunk::e_Match, 5u),
                      std::make_pair(CSpliced_exon_chunk::e_Product_ins, 2u),
                      std::make_pair(CSpliced_exon_chunk::e_Match, 3u)}) {
        CRef<CSpliced_exon_chunk> chunk(new CSpliced_exon_chunk);
        if (part.first == CSpliced_exon_chunk::e_Match) {
            chunk->SetMatch(part.second);
        } else {
            chunk->SetProduct_ins(part.second);
        }
        exon.SetParts().push_back(chunk);
    }
    EXPECT_EQ(ins->GetAlignLength(false), 8u);
    // Product is row 0 and genomic is row 1, so a product insertion is a gap in row 1.
    EXPECT_EQ(ins->GetTotalGapCount(1), 2u);
    EXPECT_EQ(ins->GetNumGapOpenings(-1), 1u);
    EXPECT_EQ(ins->GetNumFrameshifts(-1), 1u);
    EXPECT_EQ(ins->GapLengthRange(), CSeq_align::TLengthRange(2, 2));
    const CRangeCollection<TSeqPos> bases = ins->GetAlignedBases(0);
    ASSERT_EQ(bases.size(), 2u);
    // The second match starts after 5 + 2 product bases and covers 7..9.
    EXPECT_EQ(bases[1], TSeqRange(7, 10));
}

TEST(SeqAlignMeasures, DiscGapsBetweenMembers)
{
    CRef<CSeq_align> disc(new CSeq_align);
    for (auto starts : {std::vector<Int4>{0, 100}, std::vector<Int4>{15, 112}}) {
        CRef<CSeq_align> member(new CSeq_align);
        member->SetSegs().SetDenseg(*MakeDenseSeg(2, {10}, starts));
        disc->SetSegs().SetDisc().Set().push_back(member);
    }
    // row 0 skips 10..14 (5), row 1 skips 110..111 (2)
    EXPECT_EQ(disc->GapLengthRange(), CSeq_align::TLengthRange(3, 6));
    // One for each row: the skipped stretches of 5 and 2 are no multiples of 3.
    EXPECT_EQ(disc->GetNumFrameshifts(-1), 2u);
    EXPECT_EQ(disc->GetAlignLength(), 20u);
}
