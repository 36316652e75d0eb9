// Chunks of a row over alignment and sequence ranges, the residue index
// map between two rows, and new alignments cut from a range.

#include "aln_fixtures.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

const std::string kIds = "local str \"q\", local str \"s\"";

// Each chunk as "type:seq_from-seq_end/aln_from-aln_end", types without
// the end and no-sequence bits, which the cases do not look at.
std::string Chunks(const CAlnMap& map, int row, const CRange<int>& range, int flags,
                   bool by_seq = false)
{
    CRef<CAlnMap::CAlnChunkVec> vec = by_seq ? map.GetSeqChunks(row, range, flags)
                                             : map.GetAlnChunks(row, range, flags);
    const CAlnMap::TSegTypeBits kShown = CAlnMap::fSegHasSeq | CAlnMap::fSegAnchorGap
        | CAlnMap::fSegUnalignedChunk;
    std::ostringstream out;
    for (int i = 0;  i < vec->size();  ++i) {
        CConstRef<CAlnMap::CAlnChunk> c = (*vec)[i];
        out << (i ? " " : "") << std::hex << (c->GetChunkType() & kShown) << std::dec << ":"
            << c->GetSeqSpan().GetFrom() << "-" << c->GetSeqSpan().GetToOpen() << "/"
            << c->GetAlnSpan().GetFrom() << "-" << c->GetAlnSpan().GetToOpen();
    }
    return out.str();
}

}

TEST(AlnChunks, ChunkTable)
{
    // s 10-14 | gap | 15-18 against q 0-11.
    CRef<CSeq_align> gapped = DensegAlign(kIds, "0, 10, 5, -1, 8, 15", "5, 3, 4", 3);
    CAlnMap g(gapped->GetSegs().GetDenseg());
    // s 10-19 then 30-39: a jump in the row's positions.
    CRef<CSeq_align> jumped = DensegAlign(kIds, "0, 10, 10, 30", "10, 10", 2);
    CAlnMap j(jumped->GetSegs().GetDenseg());
    // Two contiguous segments of s.
    CRef<CSeq_align> joined = DensegAlign(kIds, "0, 10, 10, 20", "10, 10", 2);
    CAlnMap c(joined->GetSegs().GetDenseg());
    // One segment of 20 columns, s at 100.
    CRef<CSeq_align> single = DensegAlign(kIds, "0, 100", "20", 1);
    CAlnMap one(single->GetSegs().GetDenseg());
    // q 0-3 | gap | 4-6, s 0-3 | 4-5 | 6-8, anchored on q.
    CRef<CSeq_align> inserted = DensegAlign(kIds, "0, 0, -1, 4, 4, 6", "4, 2, 3", 3);
    CAlnMap ins(inserted->GetSegs().GetDenseg(), 0);
    // s on the minus strand: 20-24 | gap | 16-19.
    CRef<CSeq_align> minus = DensegAlign(kIds, "0, 20, 5, -1, 8, 16", "5, 3, 4", 3,
                                         "plus, minus, plus, minus, plus, minus");
    CAlnMap m(minus->GetSegs().GetDenseg());

    struct SCase { const char* what; const CAlnMap* map; CRange<int> range; int flags;
                   const char* chunks; bool by_seq; };
    const SCase cases[] = {
        {"sequence, gap, sequence", &g, {0, 12}, 0, "1:10-15/0-5 0:-1-0/5-8 1:15-19/8-12", false},
        {"gaps passed over", &g, {0, 12}, CAlnMap::fChunkIgnoreGaps, "1:10-19/0-12", false},
        {"deletions left out", &g, {0, 12}, CAlnMap::fChunkSkipDeletions,
         "1:10-15/0-5 1:15-19/8-12", false},
        {"one chunk a segment", &j, {0, 20}, CAlnMap::fChunkPerSegment,
         "1:10-20/0-10 1:30-40/10-20", false},
        {"contiguous segments merge", &c, {0, 20}, 0, "1:10-30/0-20", false},
        {"a jump keeps two", &j, {0, 20}, 0, "1:10-20/0-10 1:30-40/10-20", false},
        // The range counts the residues of the chunk, not the jump.
        {"a jump ignored", &j, {0, 20}, CAlnMap::fChunkIgnoreUnaligned, "1:10-30/0-20", false},
        {"a marker for the jumped-over residues", &j, {0, 20}, CAlnMap::fChunkAddUnaligned,
         "1:10-20/0-10 103:20-30/10-10 1:30-40/10-20", false},
        {"cut to columns 5-14", &one, {5, 15}, 0, "1:105-115/5-15", false},
        {"whole segments kept", &one, {5, 15}, CAlnMap::fChunkKeepWholeSegs, "1:100-120/0-20", false},
        {"an insertion of its own", &ins, {0, 7}, 0, "1:0-4/0-4 3:4-6/4-4 1:6-9/4-7", false},
        {"insertions left out", &ins, {0, 7}, CAlnMap::fChunkSkipInserts, "1:0-4/0-4 1:6-9/4-7", false},
        {"an insertion joined", &ins, {0, 7}, CAlnMap::fChunkInsertAsSeq, "3:0-9/0-7", false},
        {"minus row", &m, {0, 12}, 0, "1:20-25/0-5 0:-1-0/5-8 1:16-20/8-12", false},
        {"minus row cut", &m, {2, 10}, 0, "1:20-23/2-5 0:-1-0/5-8 1:18-20/8-10", false},
        {"range before the alignment", &g, {-5, -1}, 0, "", false},
        {"range after the alignment", &g, {12, 20}, 0, "", false},
        {"by sequence, plus", &g, {12, 17}, 0, "1:12-15/2-5 0:-1-0/5-8 1:15-17/8-10", true},
        {"by sequence, minus: the upper end cuts the left", &m, {17, 23}, 0,
         "1:20-23/2-5 0:-1-0/5-8 1:17-20/8-11", true},
    };
    for (const SCase& t : cases) {
        EXPECT_EQ(Chunks(*t.map, 1, t.range, t.flags, t.by_seq), t.chunks) << t.what;
    }
}

TEST(AlnChunks, ResidueIndexMap)
{
    CRef<CSeq_align> a = DensegAlign(kIds, "0, 10, 5, -1, 8, 15", "5, 3, 4", 3);
    CAlnMap map(a->GetSegs().GetDenseg());
    std::vector<int> result;
    CAlnMap::TRange rng0, rng1;
    map.GetResidueIndexMap(0, 1, CAlnMap::TRange(0, 12), result, rng0, rng1);
    EXPECT_EQ(rng0, CAlnMap::TRange(0, 12));
    EXPECT_EQ(rng1, CAlnMap::TRange(10, 19));
    EXPECT_EQ(result, (std::vector<int>{0, 1, 2, 3, 4, -1, -1, -1, 5, 6, 7, 8}));

    // A range that begins and ends in row 1's gap moves in to the residues
    // both rows have: here nothing is left.
    map.GetResidueIndexMap(0, 1, CAlnMap::TRange(5, 8), result, rng0, rng1);
    EXPECT_TRUE(result.empty());
    // Beginning in the gap: the walk starts at the next aligned column.
    map.GetResidueIndexMap(0, 1, CAlnMap::TRange(6, 10), result, rng0, rng1);
    EXPECT_EQ(rng0, CAlnMap::TRange(8, 10));
    EXPECT_EQ(rng1, CAlnMap::TRange(15, 17));
    EXPECT_EQ(result, (std::vector<int>{0, 1}));

    // Row 1 goes back from 10-14 to 12-15.
    CRef<CSeq_align> bad = DensegAlign(kIds, "0, 10, 5, 12", "5, 4", 2);
    CAlnMap back(bad->GetSegs().GetDenseg());
    std::string what;
    EXPECT_EQ(AlnFailure([&] {
        back.GetResidueIndexMap(0, 1, CAlnMap::TRange(0, 9), result, rng0, rng1);
    }, &what), CAlnException::eInvalidDenseg);
    EXPECT_EQ(what, "CAlnMap::GetResidueIndexMap(): Starts are not consistent! Row=1 Seg=1");
}

TEST(AlnChunks, AlignFromRange)
{
    CRef<CSeq_align> a = DensegAlign(kIds, "0, 10, 5, -1, 8, 15", "5, 3, 4", 3);
    CAlnMap map(a->GetSegs().GetDenseg());

    CRef<CSeq_align> cut = map.CreateAlignFromRange({1, 0}, 1, 3, CAlnMap::eSegTrimTruncate);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetType(), CSeq_align::eType_partial);
    const CDense_seg& ds = cut->GetSegs().GetDenseg();
    EXPECT_EQ(ds.GetDim(), 2);
    EXPECT_EQ(ds.GetNumseg(), 1);
    EXPECT_EQ(ds.GetLens(), (CDense_seg::TLens{3}));
    EXPECT_EQ(ds.GetStarts(), (CDense_seg::TStarts{11, 1}));
    EXPECT_EQ(ds.GetIds()[0]->AsFastaString(), "lcl|s");

    EXPECT_FALSE(map.CreateAlignFromRange({0, 1}, 1, 3, CAlnMap::eSegTrimSkip));

    // Columns 3 to 9 over three segments; the gap stays a gap.
    CRef<CSeq_align> wide = map.CreateAlignFromRange({0, 1}, 3, 9, CAlnMap::eSegTrimTruncate);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetSegs().GetDenseg().GetLens(), (CDense_seg::TLens{2, 3, 2}));
    EXPECT_EQ(wide->GetSegs().GetDenseg().GetStarts(),
              (CDense_seg::TStarts{3, 13, 5, -1, 8, 15}));
    CRef<CSeq_align> kept = map.CreateAlignFromRange({0, 1}, 3, 9, CAlnMap::eSegTrimKeep);
    EXPECT_EQ(kept->GetSegs().GetDenseg().GetLens(), (CDense_seg::TLens{5, 3, 4}));
}
