// Std-segs, disc sets and nucleotide Dense-segs turned into one Dense-seg.

#include "align_fixtures.hpp"

#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// A location that names a sequence but covers none of it, which stands for a gap in that row.
CRef<CSeq_loc> s_Empty(const char* id)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetEmpty().Assign(*LocalId(id));
    return loc;
}

// Both ends are included, so 0..29 is 30 positions. The strand is always plus.
CRef<CSeq_loc> s_Int(const char* id, TSeqPos from, TSeqPos to)
{
    return MakeInterval(id, from, to, kPlus);
}

// Each pair becomes one Std-seg, with the first location as row 0 and the second as row 1. The
// type and the single blank score are there so that a test can see what the conversion carries
// over. Dim is left unset on the segments.
CRef<CSeq_align> s_StdAlign(std::vector<std::pair<CRef<CSeq_loc>, CRef<CSeq_loc>>> rows)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetScore().push_back(CRef<CScore>(new CScore));
    for (auto& r : rows) {
        CRef<CStd_seg> seg(new CStd_seg);
        seg->SetLoc() = {r.first, r.second};
        align->SetSegs().SetStd().push_back(seg);
    }
    return align;
}

// Counts how often it is asked and leaves both ids unchanged, so a conflict counts as settled
// without either being altered.
struct SCountingChooser : public CSeq_align::SSeqIdChooser
{
    int calls = 0;
    void ChooseSeqId(CSeq_id&, const CSeq_id&) override { ++calls; }
};

} // namespace

TEST(SeqAlignConvert, StdsegToDenseg)
{
    // Row 0 covers 30 positions where row 1 covers 10, so the widths become 3 and 1 and the length
    // is 30 / 3 = 10. In the middle segment row 0 is empty, which gives start -1 and a length of 5
    // taken from row 1.
    CRef<CSeq_align> src = s_StdAlign({{s_Int("p", 0, 29), s_Int("q", 0, 9)},
                                       {s_Empty("p"), s_Int("q", 10, 14)},
                                       {s_Int("p", 30, 59), s_Int("q", 15, 24)}});
    CRef<CSeq_align> out = src->CreateDensegFromStdseg();
    const CDense_seg& ds = out->GetSegs().GetDenseg();
    // The type is not carried over from the source, which was partial.
    EXPECT_EQ(out->GetType(), CSeq_align::eType_not_set);
    // The scores are shared, not copied: a change made through one alignment shows in the other.
    EXPECT_EQ(out->GetScore().front().GetPointer(), src->GetScore().front().GetPointer());
    EXPECT_EQ(ds.GetDim(), 2);
    EXPECT_EQ(ds.GetNumseg(), 3);
    EXPECT_EQ(ds.GetLens(), (std::vector<Uint4>{10, 5, 10}));
    EXPECT_EQ(ds.GetStarts(), (std::vector<Int4>{0, 0, -1, 10, 30, 15}));
    EXPECT_EQ(ds.GetWidths(), (CDense_seg::TWidths{3, 1}));
    EXPECT_EQ(ds.GetStrands(), std::vector<ENa_strand>(6, kPlus));

    // Now the gap is in the other row. The middle segment has only 30..44, 15 positions of a row
    // with width 3, so its length must be 15 / 3 = 5. The width has to come from the segments
    // where both rows are present.
    CRef<CSeq_align> row0 = s_StdAlign({{s_Int("p", 0, 29), s_Int("q", 0, 9)},
                                        {s_Int("p", 30, 44), s_Empty("q")},
                                        {s_Int("p", 45, 74), s_Int("q", 10, 19)}});
    EXPECT_EQ(row0->CreateDensegFromStdseg()->GetSegs().GetDenseg().GetLens()[1], 5u);

    // Rows of equal length need no scaling, so widths stay unset instead of being stored as 1 and
    // 1.
    CRef<CSeq_align> plain = s_StdAlign({{s_Int("p", 0, 9), s_Int("q", 0, 9)},
                                         {s_Int("p", 10, 14), s_Empty("q")}});
    CRef<CSeq_align> plain_out = plain->CreateDensegFromStdseg();
    EXPECT_FALSE(plain_out->GetSegs().GetDenseg().IsSetWidths());
    EXPECT_EQ(plain_out->GetSegs().GetDenseg().GetLens(), (std::vector<Uint4>{10, 5}));
}

TEST(SeqAlignConvert, StdsegFailures)
{
    // Row 1 changes from q to r between segments, and nothing tells whether they are the same
    // sequence.
    CRef<CSeq_align> other_id = s_StdAlign({{s_Int("p", 0, 9), s_Int("q", 0, 9)},
                                            {s_Int("p", 10, 19), s_Int("r", 10, 19)}});
    EXPECT_EQ(Failure([&] { other_id->CreateDensegFromStdseg(); }),
              "CreateDensegFromStdseg(): Seq-ids: lcl|q and lcl|r are not identical! Without the "
              "OM it cannot be determined if they belong to the same sequence. Define and pass "
              "ChooseSeqId to resolve seq-ids.");
    SCountingChooser chooser;
    other_id->CreateDensegFromStdseg(&chooser);
    // One call for the q and r conflict; the matching ids of row 0 are not put to the chooser.
    EXPECT_EQ(chooser.calls, 1);

    // 10 against 20 positions is neither one to one nor one to three, so no width explains it.
    CRef<CSeq_align> uneven = s_StdAlign({{s_Int("p", 0, 9), s_Int("q", 0, 19)}});
    EXPECT_EQ(Failure([&] { uneven->CreateDensegFromStdseg(); }),
              "CreateDensegFromStdseg(): Std-seg segment lengths not accurate!");

    // The point has length 1, just like 0..0 beside it, so it is the kind of location that is
    // refused and not its length.
    CRef<CSeq_loc> pnt(new CSeq_loc);
    pnt->SetPnt().SetId().Assign(*LocalId("q"));
    pnt->SetPnt().SetPoint(3);
    CRef<CSeq_align> point = s_StdAlign({{s_Int("p", 0, 0), pnt}});
    CSeqalignException::EErrCode code;
    Failure([&] { point->CreateDensegFromStdseg(); }, &code);
    EXPECT_EQ(code, CSeqalignException::eInvalidInputAlignment);

    // Row 1 goes from plus to minus, but a row must keep one strand throughout.
    CRef<CSeq_align> strands = s_StdAlign({{s_Int("p", 0, 9), s_Int("q", 0, 9)},
                                           {s_Int("p", 10, 19), MakeInterval("q", 0, 9, kMinus)}});
    EXPECT_EQ(Failure([&] { strands->CreateDensegFromStdseg(); }),
              "CreateDensegFromStdseg(): Inconsistent strands!");

    CRef<CSeq_align> dims = s_StdAlign({{s_Int("p", 0, 9), s_Int("q", 0, 9)}});
    // Declares three rows while the segment holds two locations.
    dims->SetSegs().SetStd().front()->SetDim(3);
    EXPECT_EQ(Failure([&] { dims->CreateDensegFromStdseg(); }),
              "CreateDensegFromStdseg(): Inconsistent dimentions!");
    // A find result of 0 means the message begins with "CSeq_align::"; the rest is left open. The
    // source holds Std-segs and not a disc set.
    EXPECT_EQ(Failure([&] { dims->CreateDensegFromDisc(); }, &code).find("CSeq_align::"), 0u);
    EXPECT_EQ(code, CSeqalignException::eInvalidInputAlignment);
}

TEST(SeqAlignConvert, DiscToDenseg)
{
    for (ENa_strand strand : {kPlus, kMinus}) {
        CSeq_align disc;
        // Given out of order on purpose, so that the result shows sorting and not just joining.
        for (Int4 start : {100, 10, 50}) {
            CRef<CSeq_align> member(new CSeq_align);
            member->SetSegs().SetDenseg(*MakeDenseSeg(2, {10}, {start, start}, {kPlus, strand}));
            disc.SetSegs().SetDisc().Set().push_back(member);
        }
        // row 1 is the one on the given strand; row 0 orders the members
        if (strand == kMinus) {
            // Row 0 was built as plus, so both rows are switched here. Otherwise the members would
            // still be put in rising order.
            for (const CRef<CSeq_align>& m : disc.SetSegs().SetDisc().Set()) {
                m->SetSegs().SetDenseg().SetStrands() = {kMinus, kMinus};
            }
        }
        CRef<CSeq_align> out = disc.CreateDensegFromDisc();
        const CDense_seg& ds = out->GetSegs().GetDenseg();
        EXPECT_EQ(ds.GetNumseg(), 3);
        // The members are ordered along row 0: rising starts on plus, falling ones on minus. Each
        // start appears twice because both rows of a member share it.
        const std::vector<Int4> want = strand == kPlus
            ? std::vector<Int4>{10, 10, 50, 50, 100, 100}
            : std::vector<Int4>{100, 100, 50, 50, 10, 10};
        EXPECT_EQ(ds.GetStarts(), want);
        EXPECT_EQ(ds.GetStrands().size(), 6u);
    }
    CSeq_align mixed;
    // A member that is not a Dense-seg cannot be joined. The test asks for a failure without
    // fixing its type.
    CRef<CSeq_align> std_member(new CSeq_align);
    std_member->SetSegs().SetStd();
    mixed.SetSegs().SetDisc().Set().push_back(std_member);
    EXPECT_ANY_THROW(mixed.CreateDensegFromDisc());
}

TEST(SeqAlignConvert, TranslatedDenseg)
{
    CSeq_align align;
    // 9 and 6 divide by 3 and 7 does not. Segments are numbered from 0 in the message, so the
    // third one is segment 2.
    align.SetSegs().SetDenseg(*MakeDenseSeg(2, {9, 6, 7}, {0, 0, 9, 9, 15, 15}));
    EXPECT_EQ(Failure([&] { align.CreateTranslatedDensegFromNADenseg(); }),
              "CSeq_align::CreateTranslatedDensegFromNADenseg(): Length of segment 2 is not "
              "divisible by 3.");
    align.SetSegs().SetDenseg().SetLens()[2] = 3;
    CRef<CSeq_align> out = align.CreateTranslatedDensegFromNADenseg();
    // Lengths turn into units of three, 9 / 3, 6 / 3 and 3 / 3, and both rows get width 3 to make
    // up for it.
    EXPECT_EQ(out->GetSegs().GetDenseg().GetLens(), (std::vector<Uint4>{3, 2, 1}));
    EXPECT_EQ(out->GetSegs().GetDenseg().GetWidths(), (CDense_seg::TWidths{3, 3}));
    // The source keeps its own lengths: the translation works on a copy.
    EXPECT_EQ(align.GetSegs().GetDenseg().GetLens()[0], 9u);
    // A translated result already has widths and cannot be translated again, which would divide
    // its lengths twice.
    EXPECT_EQ(Failure([&] { out->CreateTranslatedDensegFromNADenseg(); }),
              "CSeq_align::CreateTranslatedDensegFromNADenseg(): Widths already exist for the "
              "original alignment");
}
