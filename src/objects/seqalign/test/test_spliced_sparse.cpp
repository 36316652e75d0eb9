// Spliced alignments (product row 0, genomic row 1, exon by exon) and
// sparse ones (a master and the other side of each pairwise alignment).

#include "align_fixtures.hpp"

#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Prot_pos.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Sparse_align.hpp>
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/Spliced_seg.hpp>

#include <gtest/gtest.h>

#include <utility>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// Builds spliced and sparse alignments by hand and checks their rows, validation and conversion to
// Dense-segs against positions worked out beforehand. s_Exon and s_Transcript assemble the spliced
// ones from exons and chunk lists, and s_Pair makes one pairwise member of a sparse-seg. The tests
// then alter these objects in place, so each check sees the changes made before it. Exon ends are
// inclusive, and a Dense-seg's starts alternate between product and genomic row, with -1 for a
// gap.
typedef std::vector<std::pair<CSpliced_exon_chunk::E_Choice, TSeqPos>> TChunks;

// Both ends are inclusive. Without chunks the parts stay unset, and Validate then compares the
// plain lengths of the two ranges. The product positions are set as nucleotides, so a protein exon
// has to replace them afterwards.
CRef<CSpliced_exon> s_Exon(TSeqPos pfrom, TSeqPos pto, TSeqPos gfrom, TSeqPos gto,
                           const TChunks& chunks = {})
{
    CRef<CSpliced_exon> exon(new CSpliced_exon);
    exon->SetProduct_start().SetNucpos(pfrom);
    exon->SetProduct_end().SetNucpos(pto);
    exon->SetGenomic_start(gfrom);
    exon->SetGenomic_end(gto);
    for (const auto& c : chunks) {
        CRef<CSpliced_exon_chunk> chunk(new CSpliced_exon_chunk);
        switch (c.first) {
        case CSpliced_exon_chunk::e_Match: chunk->SetMatch(c.second); break;
        case CSpliced_exon_chunk::e_Product_ins: chunk->SetProduct_ins(c.second); break;
        case CSpliced_exon_chunk::e_Genomic_ins: chunk->SetGenomic_ins(c.second); break;
        default: break;
        }
        exon->SetParts().push_back(chunk);
    }
    return exon;
}

// Strands are left unset for the tests to choose. Both ids sit on the segment and not on the
// exons, which Validate requires for the product id to be given in one place only.
CRef<CSpliced_seg> s_Transcript(std::vector<CRef<CSpliced_exon>> exons)
{
    CRef<CSpliced_seg> seg(new CSpliced_seg);
    seg->SetProduct_type(CSpliced_seg::eProduct_type_transcript);
    seg->SetProduct_id().Assign(*LocalId("mrna"));
    seg->SetGenomic_id().Assign(*LocalId("chr"));
    for (auto& e : exons) {
        seg->SetExons().push_back(e);
    }
    return seg;
}

const CSpliced_exon_chunk::E_Choice kMatch = CSpliced_exon_chunk::e_Match;
const CSpliced_exon_chunk::E_Choice kProductIns = CSpliced_exon_chunk::e_Product_ins;
const CSpliced_exon_chunk::E_Choice kGenomicIns = CSpliced_exon_chunk::e_Genomic_ins;

} // namespace

TEST(SplicedSeg, ProductPosAsSeqPos)
{
    CProduct_pos pos;
    // The result is amin * 3 + frame - 1, with frame 0 counted as frame 1: 5 in frame 2 gives 15 +
    // 1 = 16, and 10 in frame 3 gives 30 + 2 = 32.
    const struct { TSeqPos amin; int frame; TSeqPos want; } cases[] = {
        {0, 0, 0}, {5, 2, 16}, {10, 1, 30}, {10, 3, 32},
    };
    for (const auto& c : cases) {
        pos.SetProtpos().SetAmin(c.amin);
        pos.SetProtpos().SetFrame(c.frame);
        EXPECT_EQ(pos.AsSeqPos(), c.want);
    }
    pos.SetNucpos(7);
    EXPECT_EQ(pos.AsSeqPos(), 7u);
    // With neither a nucleotide nor a protein position selected there is nothing to convert, so
    // the call throws.
    CProduct_pos none;
    EXPECT_THROW(none.AsSeqPos(), CException);
}

TEST(SplicedSeg, RowsOfAMinusTranscript)
{
    // On a minus product the exons come in falling product order, so the start of row 0 is found
    // in the last exon (100) and the stop in the first (299).
    CRef<CSpliced_seg> seg = s_Transcript({s_Exon(200, 299, 1000, 1099),
                                           s_Exon(100, 199, 2000, 2099)});
    seg->SetProduct_strand(kMinus);
    EXPECT_EQ(seg->GetSeqStrand(0), kMinus);
    EXPECT_EQ(seg->GetSeqStrand(1), eNa_strand_unknown);
    EXPECT_EQ(seg->GetSeqStart(0), 100u);
    EXPECT_EQ(seg->GetSeqStop(0), 299u);
    EXPECT_EQ(seg->GetSeqRange(1).GetFrom(), 1000u);
    EXPECT_EQ(seg->GetSeqRange(1).GetTo(), 2099u);
    EXPECT_EQ(Failure([&] { seg->GetSeqStrand(2); }),
              "CSpliced_seg::GetSeqStrand(): Invalid row number");

    CRef<CSpliced_seg> empty = s_Transcript({});
    // The start and the range of an empty segment fail differently: this one with a
    // CCoreException, the range with a message of its own.
    EXPECT_THROW(empty->GetSeqStart(0), CCoreException);
    EXPECT_EQ(Failure([&] { empty->GetSeqRange(0); }),
              "CSpliced_seg::GetSeqRange(): Spiced-seg is empty (has no exons)");
    EXPECT_EQ(Failure([&] { empty->Validate(); }),
              "CSpliced_seg::Validate(): Spiced-seg is empty (has no exons)");
    // Without exons the disc type is still set, but no segment form is selected, so callers must
    // check Which() before asking for the members.
    CRef<CSeq_align> disc = empty->AsDiscSeg();
    EXPECT_EQ(disc->GetType(), CSeq_align::eType_disc);
    EXPECT_EQ(disc->GetSegs().Which(), CSeq_align::TSegs::e_not_set);
}

TEST(SplicedSeg, Validate)
{
    const char* const kIllegal = "CSpliced_seg::Validate(): illegal product position in "
                                 "regard to poly-a and/or product-length ";
    CRef<CSpliced_seg> seg = s_Transcript({s_Exon(200, 300, 1000, 1100)});
    seg->SetProduct_strand(kPlus);
    // On a plus product the poly-a has to begin after the last aligned position. The exon ends at
    // 300 itself, so 300 is refused.
    seg->SetPoly_a(300);
    EXPECT_EQ(Failure([&] { seg->Validate(); }), kIllegal);
    seg->SetPoly_a(0);
    seg->SetProduct_length(250);
    seg->Validate();
    // The exon still reaches 300, so the position is illegal as well. The message shows that
    // poly-a is compared with the product length (300 > 250) first.
    seg->SetPoly_a(300);
    EXPECT_EQ(Failure([&] { seg->Validate(); }),
              "CSpliced_seg::Validate(): poly-a > product-length");

    CRef<CSpliced_seg> ok = s_Transcript({s_Exon(200, 299, 1000, 1099)});
    // The smallest poly-a that passes: the exon ends at 299.
    ok->SetPoly_a(300);
    ok->Validate();
    // The product id may stand on the segment or on the exon, but not on both.
    ok->SetExons().front()->SetProduct_id().Assign(*LocalId("mrna"));
    EXPECT_EQ(Failure([&] { ok->Validate(); }),
              "product-id should be set on the level of Spliced-seg XOR Spliced-exon.");
    ok->SetExons().front()->ResetProduct_id();
    // The genomic id has no such rule and may be set on both levels.
    ok->SetExons().front()->SetGenomic_id().Assign(*LocalId("chr"));
    ok->Validate();

    // Matches count on both rows, insertions on their own row only: 10 + 2 = 12 product positions
    // for 0..11, and 10 + 3 = 13 genomic ones for 100..112. Moving the genomic end to 113 makes 14
    // and breaks the sum.
    CRef<CSpliced_seg> chunks = s_Transcript(
        {s_Exon(0, 11, 100, 112, {{kMatch, 10}, {kProductIns, 2}, {kGenomicIns, 3}})});
    chunks->Validate();
    chunks->SetExons().front()->SetGenomic_end(113);
    EXPECT_EQ(Failure([&] { chunks->Validate(); }),
              "Genomic exon range length is not consistent with exon chunks.");
    // With no chunks to explain a difference, 10 product positions against 11 genomic ones are
    // refused.
    EXPECT_EQ(Failure([&] { s_Transcript({s_Exon(0, 9, 100, 110)})->Validate(); }),
              "Product and genomic exon range lengths are not consistent.");
}

TEST(SplicedSeg, AsDiscSeg)
{
    TChunks parts{{kMatch, 5}, {kGenomicIns, 3}, {kMatch, 4}};
    CRef<CSpliced_seg> seg = s_Transcript({s_Exon(0, 8, 100, 111, parts)});
    CRef<CSeq_align> disc = seg->AsDiscSeg();
    ASSERT_EQ(disc->GetSegs().GetDisc().Get().size(), 1u);
    const CSeq_align& part = *disc->GetSegs().GetDisc().Get().front();
    EXPECT_EQ(part.GetType(), CSeq_align::eType_partial);
    const CDense_seg& ds = part.GetSegs().GetDenseg();
    EXPECT_EQ(ds.GetLens(), (std::vector<Uint4>{5, 3, 4}));
    // Each chunk becomes a segment. The genomic insertion has no product position, hence -1, and
    // the second match goes on at product 5 and genomic 100 + 5 + 3 = 108.
    EXPECT_EQ(ds.GetStarts(), (std::vector<Int4>{0, 100, -1, 105, 5, 108}));
    EXPECT_FALSE(ds.IsSetStrands());
    EXPECT_EQ(ds.GetSeq_id(1).GetLocal().GetStr(), "chr");

    seg->SetGenomic_strand(kMinus);
    // Held in a variable because the Dense-seg below is only a reference into it and must not
    // outlive the disc.
    CRef<CSeq_align> minus_disc = seg->AsDiscSeg();
    const CDense_seg& minus =
        minus_disc->GetSegs().GetDisc().Get().front()->GetSegs().GetDenseg();
    // On the minus strand the chunks are laid out from the genomic end, 111, downwards: 107..111,
    // 104..106 and 100..103. A start is still the lowest position of its segment.
    EXPECT_EQ(minus.GetStarts(), (std::vector<Int4>{0, 107, -1, 104, 5, 100}));
    // Once one strand is stated, all segments get strands, and the unset product strand is written
    // as plus.
    EXPECT_EQ(minus.GetStrands(), (std::vector<ENa_strand>{kPlus, kMinus, kPlus, kMinus,
                                                           kPlus, kMinus}));
    minus.Validate(true);

    CRef<CSpliced_seg> protein = s_Transcript({s_Exon(0, 0, 100, 110)});
    protein->SetProduct_type(CSpliced_seg::eProduct_type_protein);
    CSpliced_exon& exon = *protein->SetExons().front();
    // Selecting a protein position replaces the nucleotide position that s_Exon put there.
    exon.SetProduct_start().SetProtpos().SetAmin(2);
    exon.SetProduct_end().SetProtpos().SetAmin(5);
    exon.SetProduct_end().SetProtpos().SetFrame(3);
    CRef<CSeq_align> protein_disc = protein->AsDiscSeg();
    const CDense_seg& pds =
        protein_disc->GetSegs().GetDisc().Get().front()->GetSegs().GetDenseg();
    // Width 3 marks the protein row. The Dense-seg counts that row in nucleotides, so amino acid 2
    // starts at 2 * 3 = 6, while GetSeqRange below still answers in amino acids, 2 to 5.
    EXPECT_EQ(pds.GetWidths(), (CDense_seg::TWidths{3, 1}));
    EXPECT_EQ(pds.GetStarts()[0], 6);
    EXPECT_EQ(protein->GetSeqRange(0).GetFrom(), 2u);
    EXPECT_EQ(protein->GetSeqRange(0).GetTo(), 5u);
}

TEST(SplicedSeg, ExonRowsAndInsertions)
{
    // The product runs through 0..4, the insertion 5..6 and 7..9. The genomic row has only the
    // matches, 5 + 3 = 8 positions, 100..107.
    CRef<CSpliced_seg> seg = s_Transcript(
        {s_Exon(0, 9, 100, 107, {{kMatch, 5}, {kProductIns, 2}, {kMatch, 3}})});
    seg->SetProduct_strand(kPlus);
    seg->SetGenomic_strand(kPlus);
    const CSpliced_exon& exon = *seg->GetExons().front();
    std::list<TSeqRange> ins = exon.GetRowSeq_insertions(0, *seg);
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins.front().GetFrom(), 5u);
    EXPECT_EQ(ins.front().GetTo(), 6u);
    // The range given is half-open and covers 0..5, so the insertion at 5..6 is clipped to
    // position 5.
    ins = exon.GetRowSeq_insertions(0, *seg, CRangeCollection<TSeqPos>(TSeqRange(0, 6)));
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins.front().GetTo(), 5u);
    EXPECT_TRUE(exon.GetRowSeq_insertions(1, *seg).empty());

    // The exon has neither strand nor id of its own here, so both come from the segment passed in.
    // That is why removing the segment's product id makes row 0 fail below.
    CRef<CSeq_interval> itv = exon.CreateRowSeq_interval(1, *seg);
    EXPECT_EQ(itv->GetFrom(), 100u);
    EXPECT_EQ(itv->GetTo(), 107u);
    EXPECT_EQ(itv->GetStrand(), kPlus);
    EXPECT_EQ(itv->GetId().GetLocal().GetStr(), "chr");
    seg->ResetProduct_id();
    EXPECT_EQ(Failure([&] { exon.CreateRowSeq_interval(0, *seg); }),
              "CSpliced_exon::CreateRowSeq_interval() - missing product id.");
    CSeqalignException::EErrCode code;
    Failure([&] { exon.GetRowSeq_range(2, false); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);
}

namespace {

// The number of segments is taken from lens, so the other lists must be given with the same
// length. Empty strands are left unset, which is not the same as strands set to unknown, as Rows
// shows.
CRef<CSparse_align> s_Pair(std::vector<Int4> first, std::vector<Int4> second,
                           std::vector<Uint4> lens, std::vector<ENa_strand> strands = {})
{
    CRef<CSparse_align> align(new CSparse_align);
    align->SetFirst_id().Assign(*LocalId("master"));
    align->SetSecond_id().Assign(*LocalId("other"));
    align->SetNumseg(Int4(lens.size()));
    align->SetFirst_starts() = first;
    align->SetSecond_starts() = second;
    align->SetLens() = lens;
    if ( !strands.empty() ) {
        align->SetSecond_strands() = strands;
    }
    return align;
}

} // namespace

TEST(SparseSeg, Rows)
{
    CSparse_seg seg;
    // Without any pairwise member the master row still answers plus and 0, but it has no id to
    // give, so GetSeq_id throws.
    EXPECT_EQ(seg.GetSeqStrand(0), kPlus);
    EXPECT_EQ(seg.GetSeqStart(0), 0u);
    CSeqalignException::EErrCode code;
    Failure([&] { seg.GetSeq_id(0); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);

    // Row 0 is the master and row n the second side of member n - 1. This member is row 1, on the
    // minus strand: its start comes from the last segment (80) and its stop from the first (100 +
    // 5 - 1 = 104).
    seg.SetRows().push_back(s_Pair({10, 50}, {100, 80}, {5, 5}, {kMinus, kMinus}));
    // Row 2 has no strands and counts as plus: the start comes from the first segment (100) and
    // the stop from the last (80 + 20 - 1 = 99).
    seg.SetRows().push_back(s_Pair({0, 30}, {100, 80}, {10, 20}));
    // Row 3 has strands that are set but unknown. Its start is expected at 80, from the last
    // segment, as for minus.
    seg.SetRows().push_back(s_Pair({0, 30}, {100, 80}, {5, 10}, {eNa_strand_unknown,
                                                                  eNa_strand_unknown}));
    seg.SetRows().back()->SetSecond_id().Assign(*LocalId("third"));
    EXPECT_EQ(seg.CheckNumRows(), 4);
    EXPECT_EQ(seg.GetSeqStart(0), 0u);
    // The master's stop is the largest over the members: 50 + 5 - 1 = 54 against 49 and 39.
    EXPECT_EQ(seg.GetSeqStop(0), 54u);
    EXPECT_EQ(seg.GetSeqRange(0).GetTo(), 54u);
    EXPECT_EQ(seg.GetSeqStart(1), 80u);
    EXPECT_EQ(seg.GetSeqStop(1), 104u);
    EXPECT_EQ(seg.GetSeqStart(2), 100u);
    EXPECT_EQ(seg.GetSeqStop(2), 99u);
    EXPECT_EQ(seg.GetSeqStart(3), 80u);
    EXPECT_EQ(seg.GetSeqStrand(1), kMinus);
    EXPECT_EQ(seg.GetSeqStrand(2), kPlus);
    EXPECT_EQ(seg.GetSeq_id(3).GetLocal().GetStr(), "third");
    EXPECT_EQ(Failure([&] { seg.GetSeq_id(4); }),
              "CSparse_seg::GetSeq_id(): can not get seq-id for the row requested.");
    EXPECT_EQ(Failure([&] { seg.GetSeqRange(-1); }),
              "CSparse_seg::GetSeqRange(): can not get seq range for the row requested.");

    // Three scores pass with four rows: there is one for each pairwise member and none for the
    // master. The fourth one added below is refused.
    for (int i = 0;  i < 3;  ++i) {
        seg.SetRow_scores().push_back(CRef<CScore>(new CScore));
    }
    seg.Validate();
    seg.SetRow_scores().push_back(CRef<CScore>(new CScore));
    EXPECT_EQ(Failure([&] { seg.CheckNumRows(); }),
              "Assertion failed: IsSetRow_scores() ? GetRow_scores().size() == dim : true");

    // Three lengths now stand against a numseg of 2. The surplus score is still there, but the
    // message expected is the one about the member.
    seg.SetRows()[1]->SetLens().push_back(1);
    EXPECT_EQ(Failure([&] { seg.Validate(); }),
              "Assertion failed: GetLens().size() == numseg");

    // a pairwise alignment without segments is refused, not read past its end
    seg.SetRows().push_back(s_Pair({}, {}, {}));
    Failure([&] { seg.GetSeqStart(4); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidAlignment);
}
