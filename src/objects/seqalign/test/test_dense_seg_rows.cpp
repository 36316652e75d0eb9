// A Dense-seg's rows: ids, strands, first and last positions, the covered
// interval and the structural checks, on small grids of two rows.

#include "align_fixtures.hpp"

#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

/// Two rows on local ids "q" and "s", lens [10, 5].
CRef<CDense_seg> s_Grid(const std::vector<Int4>& starts,
                        const std::vector<ENa_strand>& strands = {})
{
    // Starts run segment by segment, with row 0 before row 1 in each, so index 2 is row 0 in
    // segment 1. A start of -1 is a gap. The sizes of starts and strands are not checked here,
    // which lets tests build broken grids.
    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(2);
    ds->SetNumseg(2);
    for (const char* name : { "q", "s" }) {
        CRef<CSeq_id> id(new CSeq_id);
        id->SetLocal().SetStr(name);
        ds->SetIds().push_back(id);
    }
    ds->SetStarts() = starts;
    ds->SetLens() = { 10, 5 };
    // Strands stay unset when none are given, which the tests rely on: an alignment without
    // strands is treated differently from one whose strands have the wrong size.
    if ( !strands.empty() ) {
        ds->SetStrands() = strands;
    }
    return ds;
}

} // namespace

TEST(DenseSegRows, PlusGrid)
{
    // Row 0 covers 10..19 and 20..24, so it stops at 20 + 5 - 1 = 24. Row 1 is gapped in segment 1
    // and stops at 100 + 10 - 1 = 109.
    CRef<CDense_seg> ds = s_Grid({ 10, 100, 20, -1 });
    EXPECT_EQ(ds->GetSeqStart(0), 10u);
    EXPECT_EQ(ds->GetSeqStop(0), 24u);
    EXPECT_EQ(ds->GetSeqStart(1), 100u);
    EXPECT_EQ(ds->GetSeqStop(1), 109u);
    EXPECT_EQ(ds->GetSeq_id(1).GetLocal().GetStr(), "s");
    CRef<CSeq_interval> row0 = ds->CreateRowSeq_interval(0);
    EXPECT_EQ(row0->GetFrom(), 10u);
    EXPECT_EQ(row0->GetTo(), 24u);
    EXPECT_FALSE(row0->IsSetStrand());
    EXPECT_EQ(row0->GetId().GetLocal().GetStr(), "q");
    // The interval gets its own copy of the id, so changing one leaves the other alone.
    EXPECT_NE(&row0->GetId(), &ds->GetSeq_id(0));
    EXPECT_NO_THROW(ds->Validate(true));
    // without strands every row is plus, asked for any row at all
    EXPECT_EQ(ds->GetSeqStrand(7), eNa_strand_plus);
}

TEST(DenseSegRows, MinusRowRunsDownwards)
{
    // On the minus strand the later segment lies lower: segment 0 is 20..29 and segment 1 is
    // 10..14. The start therefore comes from the last segment and the stop from the first.
    CRef<CDense_seg> ds = s_Grid({ 20, 100, 10, -1 }, { kMinus, kPlus, kMinus, kPlus });
    EXPECT_EQ(ds->GetSeqStrand(0), eNa_strand_minus);
    EXPECT_EQ(ds->GetSeqStart(0), 10u);
    EXPECT_EQ(ds->GetSeqStop(0), 29u);
    EXPECT_NO_THROW(ds->Validate(true));

    // The same strands with rising starts. Segment 1 covers 20..24, so segment 0 would have to
    // start at 25 or higher, but it starts at 10. Validate(false) does not compare starts and
    // accepts this.
    CRef<CDense_seg> bad = s_Grid({ 10, 100, 20, -1 }, { kMinus, kPlus, kMinus, kPlus });
    EXPECT_NO_THROW(bad->Validate(false));
    EXPECT_EQ(Failure([&] { bad->Validate(true); }),
              "CDense_seg::Validate(): Starts are not consistent! Row=0 Seg=0 "
              "MinStart=25 Start=10");
}

TEST(DenseSegRows, IntervalStrandByMajority)
{
    // row 0: segment 0 with the first strand, segment 1 with the second
    const struct {
        // The lengths on each strand are weighed against each other, and the smaller side must be
        // at most about half. Exactly two to one is enough for plus (10 against 5) but not for
        // minus (5 against 10 gives both). eNa_strand_both_rev counts on the minus side.
        ENa_strand first, second;
        Uint4 len0, len1;
        ENa_strand expected;
    } cases[] = {
        { kPlus, kMinus, 10, 10, eNa_strand_both },
        { kPlus, kMinus, 10, 4, eNa_strand_plus },
        { kPlus, kMinus, 4, 10, eNa_strand_minus },
        { kPlus, kMinus, 10, 5, eNa_strand_plus },
        { kPlus, kMinus, 5, 10, eNa_strand_both },
        { kPlus, eNa_strand_both_rev, 4, 10, eNa_strand_minus },
        { kPlus, kPlus, 4, 10, eNa_strand_plus },
    };
    for (const auto& c : cases) {
        // Row 0 owns strand entries 0 and 2. Row 1 stays plus throughout and has no part in the
        // result.
        CRef<CDense_seg> ds = s_Grid({ 10, 100, 20, 110 }, { c.first, kPlus, c.second, kPlus });
        ds->SetLens() = { c.len0, c.len1 };
        CRef<CSeq_interval> i = ds->CreateRowSeq_interval(0);
        ASSERT_TRUE(i->IsSetStrand());
        EXPECT_EQ(int(i->GetStrand()), int(c.expected)) << c.len0 << " " << c.len1;
    }
}

TEST(DenseSegRows, SizeChecks)
{
    // Starts as a code that no check here is expected to give, so a code that was not filled in
    // would show up.
    CSeqalignException::EErrCode code = CSeqalignException::eUnsupported;
    // Three starts where dim * numseg is 2 * 2 = 4.
    CRef<CDense_seg> ds = s_Grid({ 10, 100, 20 });
    EXPECT_EQ(Failure([&] { ds->CheckNumSegs(); }, &code),
              "CDense_seg::CheckNumSegs(): starts.size is inconsistent with dim * numseg");
    EXPECT_EQ(code, CSeqalignException::eInvalidAlignment);

    ds = s_Grid({ 10, 100, 20, -1 });
    // Three lens against a numseg of 2, while the starts still fit.
    ds->SetLens().push_back(3);
    EXPECT_EQ(Failure([&] { ds->Validate(); }),
              "CDense_seg::CheckNumSegs(): lens.size is inconsistent with numseg");

    // strands shorter than the rows: the strand size is told before the row
    ds = s_Grid({ 10, 100, 20, -1 }, { kPlus });
    // Row 5 is out of range too, but the size message wins.
    EXPECT_EQ(Failure([&] { ds->GetSeqStrand(5); }), "Invalid strands size");
    EXPECT_EQ(Failure([&] { ds->CheckNumSegs(); }),
              "CDense_seg::CheckNumSegs(): strands.size is inconsistent with dim * numseg");
    // the first and last positions check the sizes without reading past them
    EXPECT_EQ(Failure([&] { ds->GetSeqStart(1); }),
              "CDense_seg::CheckNumSegs(): strands.size is inconsistent with dim * numseg");
    EXPECT_EQ(Failure([&] { ds->GetSeqStop(1); }),
              "CDense_seg::CheckNumSegs(): strands.size is inconsistent with dim * numseg");
    EXPECT_EQ(Failure([&] { ds->CreateRowSeq_interval(1); }),
              "CDense_seg::CheckNumSegs(): strands.size is inconsistent with dim * numseg");

    ds = s_Grid({ 10, 100, 20, -1 });
    // One width for two rows; a set width list needs one entry per row.
    ds->SetWidths() = { 3 };
    EXPECT_EQ(Failure([&] { ds->CheckNumSegs(); }),
              "CDense_seg::CheckNumSegs(): widths.size is inconsistent with dim");

    // a third id: the rows are measured against the ids, the check against dim
    ds = s_Grid({ 10, 100, 20, -1 });
    CRef<CSeq_id> third(new CSeq_id);
    third->SetLocal().SetStr("t");
    ds->SetIds().push_back(third);
    // Row 2 is beyond dim but has an id, so GetSeq_id answers. Row 3 has none and is refused.
    EXPECT_EQ(ds->GetSeq_id(2).GetLocal().GetStr(), "t");
    EXPECT_EQ(Failure([&] { ds->CheckNumRows(); }),
              "CDense_seg::CheckNumRows() ids.size is inconsistent with dim");
    EXPECT_EQ(Failure([&] { ds->GetSeq_id(3); }, &code),
              "CDense_seg::GetSeq_id(): can not get seq-id for the row requested.");
    // The code still held eInvalidAlignment from the first check, so this also shows that it was
    // replaced.
    EXPECT_EQ(code, CSeqalignException::eInvalidRowNumber);
}

TEST(DenseSegRows, RowNumbersAndEmptyRows)
{
    CRef<CDense_seg> ds = s_Grid({ 10, -1, 20, -1 });
    // One below the first row and one past the last.
    for (int row : { -1, 2 }) {
        EXPECT_EQ(Failure([&] { ds->GetSeqStart(row); }),
                  "CDense_seg::GetSeqStart(): Invalid row number");
        EXPECT_EQ(Failure([&] { ds->GetSeqStop(row); }),
                  "CDense_seg::GetSeqStop(): Invalid row number");
        EXPECT_EQ(Failure([&] { ds->CreateRowSeq_interval(row); }),
                  "Invalid row number in CreateRowSeq_interval(): " + std::to_string(row));
    }
    // Strands have to be set for this check, because without them GetSeqStrand returns plus for
    // whatever row it is asked.
    ds->SetStrands() = { kPlus, kPlus, kPlus, kPlus };
    EXPECT_EQ(Failure([&] { ds->GetSeqStrand(2); }),
              "CDense_seg::GetSeqStrand(): Invalid row number");

    // row 1 is gapped everywhere
    EXPECT_EQ(Failure([&] { ds->GetSeqStart(1); }), "CDense_seg::GetSeqStart(): Row is empty");
    EXPECT_EQ(Failure([&] { ds->GetSeqStop(1); }), "CDense_seg::GetSeqStop(): Row is empty");
    CSeqalignException::EErrCode code = CSeqalignException::eUnsupported;
    // Here the empty row is reported as an invalid from/to value with its own error code, not with
    // the "Row is empty" text of the position getters.
    EXPECT_EQ(Failure([&] { ds->CreateRowSeq_interval(1); }, &code),
              "Can not convert row to seq-interval - invalid from/to value");
    EXPECT_EQ(code, CSeqalignException::eOutOfRange);
    // A row of nothing but gaps passes the size checks and fails only the full test.
    EXPECT_NO_THROW(ds->Validate(false));
    EXPECT_EQ(Failure([&] { ds->Validate(true); }), "CDense_seg::Validate(): Row 1 is empty.");

    // no segments at all: only the sizes are checked
    CRef<CDense_seg> none = s_Grid({});
    none->SetNumseg(0);
    none->ResetLens();
    EXPECT_NO_THROW(none->Validate(true));
    // Row 0 is a valid number as dim is still 2, so the complaint is about the empty row and not
    // the row number.
    EXPECT_EQ(Failure([&] { none->GetSeqStart(0); }), "CDense_seg::GetSeqStart(): Row is empty");
}

TEST(DenseSegRows, WidthsScaleTheRowsAdvance)
{
    // row 0 in three-fold units: 10..19 then 30 passes, 29 does not
    CRef<CDense_seg> ds = s_Grid({ 0, 0, 30, 10 });
    ds->SetWidths() = { 3, 1 };
    EXPECT_NO_THROW(ds->Validate(true));
    // Index 2 is row 0 in segment 1.
    ds->SetStarts()[2] = 29;
    EXPECT_EQ(Failure([&] { ds->Validate(true); }),
              "CDense_seg::Validate(): Starts are not consistent! Row=0 Seg=1 "
              "MinStart=30 Start=29");
    // Without widths the row advances by the plain length, so 29 is well past the required 10.
    ds->ResetWidths();
    EXPECT_NO_THROW(ds->Validate(true));
}
