// Relative locations and the mapping between a feature's location and
// its product.

#include "loc_test_util.hpp"
#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using vorn_test::CDiagCapture;

namespace {

void s_ExpectRange(const CSeq_interval& r, TSeqPos from, TSeqPos to, ENa_strand strand,
                   bool fuzz_from, bool fuzz_to)
{
    EXPECT_EQ(from, r.GetFrom());
    EXPECT_EQ(to, r.GetTo());
    // A strand that is not set reads as unknown, so callers pass eNa_strand_unknown for both.
    EXPECT_EQ(strand, r.IsSetStrand() ? r.GetStrand() : eNa_strand_unknown);
    // Compares only whether a fuzz is present. Callers that care which way it points check the
    // limit themselves.
    EXPECT_EQ(fuzz_from, r.IsSetFuzz_from());
    EXPECT_EQ(fuzz_to, r.IsSetFuzz_to());
}

/// A coding region on lcl|A `from`..`to` in `frame` whose product is lcl|P.
CRef<CSeq_feat> s_Cds(TSeqPos from, TSeqPos to, CCdregion::EFrame frame)
{
    CRef<CSeq_feat> feat(new CSeq_feat);
    feat->SetData().SetCdregion().SetFrame(frame);
    feat->SetLocation(*Int("lcl|A", from, to, eNa_strand_plus));
    // The product is given whole, so its length has to come from the scope; the tests below rely
    // on lcl|P having 100 residues, 0..99.
    feat->SetProduct(*Whole("lcl|P"));
    return feat;
}

} // namespace

TEST(RelLoc, ChildOnTheParentAndResolvedOnAnother)
{
    SLocScope f;
    // Parent first, then child. The result is counted from the parent's start: 150 - 100 = 50 and
    // 159 - 100 = 59.
    SRelLoc rel(*Int("lcl|A", 100, 199, eNa_strand_plus), *Int("lcl|A", 150, 159, eNa_strand_plus),
                f.Scope());
    ASSERT_EQ(1u, rel.m_RelRanges.size());
    s_ExpectRange(*rel.m_RelRanges[0], 50, 59, eNa_strand_plus, false, false);

    // On a minus parent offsets run down from its upper end: 499 - 50 = 449 and 499 - 59 = 440.
    // The range therefore comes back with from and to exchanged in role and on the minus strand.
    TLoc out = rel.Resolve(*Int("lcl|B", 400, 499, eNa_strand_minus), f.Scope());
    ASSERT_TRUE(out->IsInt()) << Label(*out);
    EXPECT_EQ(440u, out->GetInt().GetFrom());
    EXPECT_EQ(449u, out->GetInt().GetTo());
    EXPECT_EQ(eNa_strand_minus, out->GetInt().GetStrand());
    EXPECT_EQ("lcl|B", out->GetInt().GetId().AsFastaString());
}

TEST(RelLoc, PiecesMergeUnlessKeptSeparate)
{
    SLocScope f;
    TLoc parent = Mix({Int("lcl|A", 0, 9, eNa_strand_plus), Int("lcl|A", 20, 29, eNa_strand_plus)});
    // Crosses the parent's gap 10..19. Gap positions have no offset, so 5..9 stays 5..9 while
    // 20..24 becomes 10..14.
    TLoc child = Int("lcl|A", 5, 24, eNa_strand_plus);

    // The two pieces touch in offsets, 9 next to 10, and are joined into 5..14.
    SRelLoc merged(*parent, *child, f.Scope());
    ASSERT_EQ(1u, merged.m_RelRanges.size());
    s_ExpectRange(*merged.m_RelRanges[0], 5, 14, eNa_strand_plus, false, false);

    // Kept separate, each piece is marked at the cut: the first goes on beyond its end (gt), the
    // second begins before its start (lt).
    SRelLoc apart(*parent, *child, f.Scope(), SRelLoc::fKeepSeparate);
    ASSERT_EQ(2u, apart.m_RelRanges.size());
    s_ExpectRange(*apart.m_RelRanges[0], 5, 9, eNa_strand_plus, false, true);
    EXPECT_EQ(CInt_fuzz::eLim_gt, apart.m_RelRanges[0]->GetFuzz_to().GetLim());
    s_ExpectRange(*apart.m_RelRanges[1], 10, 14, eNa_strand_plus, true, false);
    EXPECT_EQ(CInt_fuzz::eLim_lt, apart.m_RelRanges[1]->GetFuzz_from().GetLim());

    // Resolving has to undo the join. The first block of the parent uses up offsets 0..9, so 5..14
    // splits there into 5..9 and 20..24.
    TLoc back = merged.Resolve(*parent, f.Scope());
    ASSERT_TRUE(back->IsMix()) << Label(*back);
    ASSERT_EQ(2u, back->GetMix().Get().size());
    const CSeq_interval& a = back->GetMix().Get().front()->GetInt();
    const CSeq_interval& b = back->GetMix().Get().back()->GetInt();
    EXPECT_EQ(5u, a.GetFrom());
    EXPECT_EQ(9u, a.GetTo());
    EXPECT_EQ(20u, b.GetFrom());
    EXPECT_EQ(24u, b.GetTo());
}

TEST(RelLoc, ChildStartingBeforeTheParentAndOnOtherSequences)
{
    SLocScope f;
    // The part 90..99 lies before the parent and has no offset, so the child is cut to 100..120,
    // offsets 0..20, and the lt limit records that it began earlier.
    SRelLoc rel(*Int("lcl|A", 100, 199), *Int("lcl|A", 90, 120), f.Scope());
    ASSERT_EQ(1u, rel.m_RelRanges.size());
    s_ExpectRange(*rel.m_RelRanges[0], 0, 20, eNa_strand_unknown, true, false);
    EXPECT_EQ(CInt_fuzz::eLim_lt, rel.m_RelRanges[0]->GetFuzz_from().GetLim());

    EXPECT_TRUE(SRelLoc(*Int("lcl|A", 100, 199), *Int("lcl|B", 100, 199), f.Scope())
                    .m_RelRanges.empty());
    // synonyms of the scope count as one sequence
    EXPECT_EQ(1u, SRelLoc(*Int("lcl|S1", 10, 50), *Int("gi|42", 20, 30), f.Scope())
                      .m_RelRanges.size());
    // Without a scope the same two ids are two sequences, so no range is left.
    EXPECT_TRUE(SRelLoc(*Int("lcl|S1", 10, 50), *Int("gi|42", 20, 30), nullptr)
                    .m_RelRanges.empty());
    // a whole parent takes its end from the scope
    SRelLoc on_whole(*Whole("lcl|B"), *Int("lcl|B", 490, 520), f.Scope());
    // lcl|B has 500 positions, so the child 490..520 is cut at 499 and the cut end gets a fuzz.
    ASSERT_EQ(1u, on_whole.m_RelRanges.size());
    s_ExpectRange(*on_whole.m_RelRanges[0], 490, 499, eNa_strand_unknown, false, true);
}

TEST(RelLoc, RangeLongerThanTheNewParentIsReported)
{
    SLocScope f;
    // Offsets 10..59 on a parent of 100, tried below on parents that are too short for them.
    SRelLoc rel(*Int("lcl|A", 0, 99), *Int("lcl|A", 10, 59), f.Scope());
    CDiagCapture diag;
    // The new parent has 30 positions, offsets 0..29. The range is cut to 10..29, and the error
    // names 30, the first offset that has no place.
    TLoc out = rel.Resolve(*Int("lcl|B", 0, 29), f.Scope());
    ASSERT_TRUE(out->IsInt()) << Label(*out);
    EXPECT_EQ(10u, out->GetInt().GetFrom());
    EXPECT_EQ(29u, out->GetInt().GetTo());
    diag.ExpectOne(eDiag_Error, 1210, 8,
                   "SRelLoc::Resolve: Relative position 30 exceeds length (30) of parent "
                   "location ");

    CDiagCapture diag2;
    // A null parent has length 0, so already offset 10 is too far; nothing can be placed and the
    // result is null.
    TLoc none = rel.Resolve(*Null(), f.Scope());
    EXPECT_TRUE(none->IsNull());
    diag2.ExpectOne(eDiag_Error, 1210, 8,
                    "SRelLoc::Resolve: Relative position 10 exceeds length (0)");

    // The length of an equiv cannot be determined. The message then shows question marks for it,
    // and the post has subcode 9 where a known length gives 8.
    TLoc equiv(new CSeq_loc);
    equiv->SetEquiv().Set().push_back(Int("lcl|B", 0, 4));
    CDiagCapture diag3;
    rel.Resolve(*equiv, f.Scope());
    // The question marks are written as separate literals because two of them followed by a
    // closing parenthesis form a trigraph, which would change the text.
    diag3.ExpectOne(eDiag_Error, 1210, 9,
                    "SRelLoc::Resolve: Relative position 10 exceeds length (?" "?" "?) of parent");
}

TEST(RelLoc, SourceToProductGivesFrames)
{
    SLocScope f;
    CRef<CSeq_feat> cds = s_Cds(0, 299, CCdregion::eFrame_one);
    struct {
        TSeqPos from, to;
        TSeqPos prot_from, prot_to;
        // With a region starting at 0 in frame one, a base maps to residue base / 3 and the frame
        // is the start's remainder plus one. So 4..8 gives residues 1..2 and frame 4 % 3 + 1 = 2.
        int frame;
    } cases[] = {
        {3, 5, 1, 1, 1},
        {4, 8, 1, 2, 2},
        {5, 5, 1, 1, 3},
        {0, 299, 0, 99, 1},
    };
    for (const auto& c : cases) {
        // Starts at a value that is no frame, so a call that leaves the output untouched is
        // noticed.
        int frame = -1;
        TLoc prot = sequence::SourceToProduct(*cds, *Int("lcl|A", c.from, c.to), 0, f.Scope(),
                                              &frame);
        EXPECT_EQ(c.frame, frame) << c.from << ".." << c.to;
        EXPECT_EQ(c.prot_from, prot->GetStart(eExtreme_Positional)) << Label(*prot);
        EXPECT_EQ(c.prot_to, prot->GetStop(eExtreme_Positional)) << Label(*prot);
        EXPECT_EQ("lcl|P", prot->GetId()->AsFastaString());
    }
    // 3..5 is one residue: a point
    EXPECT_TRUE(sequence::SourceToProduct(*cds, *Int("lcl|A", 3, 5), 0, f.Scope())->IsPnt());

    // nothing of the source on the coding region: no frame to give, 0
    int frame = -1;
    CDiagCapture diag;
    TLoc none = sequence::SourceToProduct(*cds, *Int("lcl|A", 500, 510), 0, f.Scope(), &frame);
    EXPECT_EQ(0, frame);
    EXPECT_TRUE(none->IsNull());

    // other features keep positions and give frame 0
    CRef<CSeq_feat> other(new CSeq_feat);
    // No coding region, so there is no division by three: 110 - 100 = 10 and 119 - 100 = 19 on the
    // product.
    other->SetData().SetRegion("r");
    other->SetLocation(*Int("lcl|A", 100, 199));
    other->SetProduct(*Int("lcl|B", 0, 99));
    frame = -1;
    TLoc mapped = sequence::SourceToProduct(*other, *Int("lcl|A", 110, 119), 0, f.Scope(), &frame);
    EXPECT_EQ(0, frame);
    EXPECT_EQ(10u, mapped->GetStart(eExtreme_Positional));
    EXPECT_EQ(19u, mapped->GetStop(eExtreme_Positional));
}

TEST(RelLoc, SourceToProductClipsTheTerminalCodonAndRefusesOppositeStrands)
{
    SLocScope f;
    // the product is 100 residues; a stop codon 300..302 lies past it
    CRef<CSeq_feat> cds = s_Cds(0, 302, CCdregion::eFrame_one);
    CDiagCapture diag;
    // 303 bases make 101 codons, residues 0..100, but the product ends at 99. The result is cut
    // there and residue 100 is reported.
    TLoc beyond = sequence::SourceToProduct(*cds, *Int("lcl|A", 0, 302), 0, f.Scope());
    EXPECT_EQ(99u, beyond->GetStop(eExtreme_Positional));
    diag.ExpectOne(eDiag_Error, 1210, 8, "SRelLoc::Resolve: Relative position 100 exceeds");

    // 0..300 ends on the codon past the product: clipped only when asked
    CDiagCapture diag1;
    // Base 300 belongs to codon 100, one past the product, so a single base over is enough for the
    // error. The posts are counted before the next call so that they belong to this one.
    TLoc full = sequence::SourceToProduct(*cds, *Int("lcl|A", 0, 300), 0, f.Scope());
    EXPECT_EQ(1u, diag1.Posted().size());

    TLoc clipped = sequence::SourceToProduct(*cds, *Int("lcl|A", 0, 300),
                                             sequence::fS2P_ClipTerminal, f.Scope());
    EXPECT_EQ(99u, clipped->GetStop(eExtreme_Positional));
    // Both calls stop at 99, so the position does not tell them apart; the error counted above
    // belongs to the call without the flag.
    EXPECT_EQ(99u, full->GetStop(eExtreme_Positional));

    CDiagCapture diag2;
    sequence::SourceToProduct(*cds, *Int("lcl|A", 3, 5, eNa_strand_minus), 0, f.Scope());
    // Has to be fatal, since the first post is read by index right after it.
    ASSERT_FALSE(diag2.Posted().empty());
    EXPECT_EQ("SourceToProduct: parent and child have opposite orientations",
              diag2.Posted()[0].text);
    EXPECT_EQ(6, diag2.Posted()[0].err_subcode);

    // Without a product there is no location to map onto. The test asks for an exception but does
    // not fix its type.
    CRef<CSeq_feat> no_product = s_Cds(0, 299, CCdregion::eFrame_one);
    no_product->ResetProduct();
    EXPECT_ANY_THROW(sequence::SourceToProduct(*no_product, *Int("lcl|A", 3, 5), 0, f.Scope()));
}

TEST(RelLoc, ProductToSourceAndExtendingToTheEnds)
{
    SLocScope f;
    CRef<CSeq_feat> one = s_Cds(0, 299, CCdregion::eFrame_one);
    // One residue maps back to its whole codon, three bases: residue 0 is 0..2.
    TLoc src = sequence::ProductToSource(*one, *Int("lcl|P", 0, 0), 0, f.Scope());
    EXPECT_EQ(0u, src->GetStart(eExtreme_Positional));
    EXPECT_EQ(2u, src->GetStop(eExtreme_Positional));
    EXPECT_EQ("lcl|A", src->GetId()->AsFastaString());

    // In frame two the first base stands before the first codon. 301 bases are that one plus 100
    // codons, so residue 0 lies on 1..3.
    CRef<CSeq_feat> two = s_Cds(0, 300, CCdregion::eFrame_two);
    src = sequence::ProductToSource(*two, *Int("lcl|P", 0, 0), 0, f.Scope());
    EXPECT_EQ(1u, src->GetStart(eExtreme_Positional));
    EXPECT_EQ(3u, src->GetStop(eExtreme_Positional));
    // The flag adds the base that the frame skips, because the range begins at the first residue.
    src = sequence::ProductToSource(*two, *Int("lcl|P", 0, 0), sequence::fP2S_ExtendToEnds,
                                    f.Scope());
    EXPECT_EQ(0u, src->GetStart(eExtreme_Positional));
    EXPECT_EQ(3u, src->GetStop(eExtreme_Positional));
    // the last residue reaches the end of the coding region
    src = sequence::ProductToSource(*two, *Int("lcl|P", 99, 99), sequence::fP2S_ExtendToEnds,
                                    f.Scope());
    // Residue 99 starts at 1 + 3 * 99 = 298. The region ends with this codon, so nothing is added
    // at the end, and the start is not moved since this is not the first residue.
    EXPECT_EQ(298u, src->GetStart(eExtreme_Positional));
    EXPECT_EQ(300u, src->GetStop(eExtreme_Positional));
}
