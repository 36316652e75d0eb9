// Protein tables built from the query: cell layouts, the scanners over the
// subject's searchable ranges, and the protein word finder.
#include "rps_fixture.hpp"

#include <algo/tovin/core/tovin_ungapped.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

/// A protein table of the exact words of `query` (all of it), in either
/// cell layout, wrapped with its scanner.
struct SAaTable {
    // The destructor frees wrap alone, and lut is the same table seen through wrap->table. Pass
    // the struct by reference, because a copy would free wrap a second time.
    LookupTableWrap*    wrap = nullptr;
    TovinAaLookupTable* lut = nullptr;
    SAaTable(std::vector<uint8_t>& query, bool small)
    {
        LookupTableOptions options;
        memset(&options, 0, sizeof options);
        options.word_size = 3;
        options.threshold = 0;
        EXPECT_EQ(TovinAaLookupTableNew(&options, &lut), 0);
        TOVIN_SequenceBlk blk = SequenceOver(query);
        // Query ranges include their right end, so a block of 12 letters is {0, 11}. The subject
        // ranges further down exclude theirs.
        std::vector<SSeqRange> r{{0, static_cast<int>(query.size()) - 1}};
        std::vector<TovinSeqLoc> locs(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
            // Each location points into r and at its neighbour in locs. Both vectors have their
            // full size before the loop, so these addresses hold while the words are indexed.
            locs[i].seq_range = &r[i];
            locs[i].next_loc = i + 1 < r.size() ? &locs[i + 1] : nullptr;
        }
        EXPECT_EQ(TovinLookupIndexQueryExactMatches(lut->build_lists, 3, 5, 3, &blk, &locs[0]), 0);
        // Indexing has to come first: it fills build_lists, which is null once the table is
        // finalized. The flag small picks the cell layout.
        EXPECT_EQ(TovinAaLookupFinalize(lut, small), 0);
        wrap = static_cast<LookupTableWrap*>(calloc(1, sizeof(LookupTableWrap)));
        wrap->kind = eLookupAa;
        wrap->table = lut;
        // Sets the scanner that s_ScanAll calls through lut->scanner, so it runs after the layout
        // is settled and the wrapper has its kind and table.
        TovinChooseProteinScanSubject(wrap);
    }
    ~SAaTable() { LookupTableWrapFree(wrap); }
};

struct SHit {
    int32_t q, s;
    bool operator==(const SHit& o) const { return q == o.q && s == o.s; }
};

// All hits of a subject, scanning with a buffer of `room` pairs.
std::vector<SHit> s_ScanAll(const SAaTable& t, TOVIN_SequenceBlk* subject, int room,
                            int* calls = nullptr)
{
    std::vector<TovinOffsetPair> buffer(room);
    // Holds the index of the current range, the next word start and the last word start. The right
    // end is exclusive and a word has 3 letters, so range {0, 10} gives a last start of 7.
    int32_t scan_range[3] = {0, subject->seq_ranges[0].left, subject->seq_ranges[0].right - 3};
    std::vector<SHit> hits;
    int n_calls = 0;
    // The first call is made even when the first range is too short: {0, 2} gives a last start of
    // -1, and the scanner itself must move on to the next range. Later calls go on from the
    // scan_range the previous call left behind.
    for (bool first = true; first || scan_range[1] <= scan_range[2]; first = false) {
        int32_t n = t.lut->scanner(t.wrap, subject, buffer.data(), room, scan_range);
        ++n_calls;
        for (int i = 0; i < n; ++i)
            hits.push_back({buffer[i].q_off, buffer[i].s_off});
        // Ends the loop, and lets the comparison of hits fail, if a scanner stops moving
        // scan_range forward.
        if (n_calls > 1000)
            break;
    }
    if (calls)
        *calls = n_calls;
    return hits;
}

}  // namespace

TEST(AaLookup, CellsInlineOrOverflowInBothLayouts)
{
    // Word 1 2 3 at 0, 3, 6, 9 (four offsets), word 2 3 1 at 1, 4, 7 (three).
    std::vector<uint8_t> query{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    for (bool small : {false, true}) {
        SAaTable t(query, small);
        // A word's index packs three letters of 5 bits each. The highest letter code is 27, so the
        // highest index is 27 * 1024 + 27 * 32 + 27 = 28539, one less than the cell count. The
        // mask covers all 15 bits.
        EXPECT_EQ(t.lut->cell_count, 28540);
        EXPECT_EQ(t.lut->index_mask, 32767);
        EXPECT_EQ(t.lut->largest_cell, 4);
        // A cell keeps up to three offsets inline. The fourth offset of word 1 2 3 sends all four
        // to the overflow array, while the cells with three offsets add nothing to it.
        EXPECT_EQ(t.lut->overflow_count, 4);
        EXPECT_EQ(t.lut->build_lists, nullptr);
        // The buffer size is a base of 4096 pairs plus the largest cell, here 4, so one more whole
        // cell still fits after 4096 pairs.
        EXPECT_EQ(GetOffsetArraySize(t.wrap), 4096 + 4);
        // 1091 is (1 << 10) | (2 << 5) | 3, the same packing as written out for w231.
        const int w123 = 1091, w231 = (2 << 10) | (3 << 5) | 1;
        if (small) {
            // cells and overflow_hits must be cast to the types of the layout built: the small one
            // stores overflow offsets in 16 bits, the other in 32.
            auto* cells = static_cast<AaLookupSmallboneCell*>(t.lut->cells);
            EXPECT_EQ(cells[w231].num_used, 3);
            EXPECT_EQ(cells[w231].payload.entries[2], 7);
            EXPECT_EQ(cells[w123].num_used, 4);
            auto* overflow = static_cast<uint16_t*>(t.lut->overflow_hits);
            EXPECT_EQ(overflow[cells[w123].payload.overflow_cursor + 3], 9);
        } else {
            auto* cells = static_cast<AaLookupBackboneCell*>(t.lut->cells);
            EXPECT_EQ(cells[w231].num_used, 3);
            EXPECT_EQ(cells[w123].num_used, 4);
            auto* overflow = static_cast<int32_t*>(t.lut->overflow_hits);
            EXPECT_EQ(overflow[cells[w123].payload.overflow_cursor], 0);
        }
    }
}

TEST(AaScan, RangesAndAFullBufferResumeOnTheSameWord)
{
    std::mt19937 rng(17);
    std::vector<uint8_t> query = RandomLetters(rng, 60);
    // The subject is the query itself: every word hits its own position.
    std::vector<uint8_t> residues = query;
    for (bool small : {false, true}) {
        SAaTable t(query, small);
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        SSeqRange ranges[] = {{0, 10}, {20, 40}};
        subject.seq_ranges = ranges;
        subject.num_seq_ranges = 2;
        std::vector<SHit> hits = s_ScanAll(t, &subject, 4096);
        std::vector<int> starts;
        for (const SHit& h : hits) {
            starts.push_back(h.s);
            EXPECT_EQ(std::vector<uint8_t>(query.begin() + h.q, query.begin() + h.q + 3),
                      std::vector<uint8_t>(residues.begin() + h.s, residues.begin() + h.s + 3));
        }
        // A word found at several query positions gives several hits with one subject offset, and
        // unique folds such neighbours into one. Nothing is sorted, so the comparison also checks
        // that the scan runs left to right.
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<int> expected;
        for (int s = 0; s <= 7; ++s)
            expected.push_back(s);
        for (int s = 20; s <= 37; ++s)
            expected.push_back(s);
        EXPECT_EQ(starts, expected);

        // Room for one cell at a time: the same hits, in the same order.
        int calls = 0;
        // The largest cell is the smallest room used here, since a cell's hits are handed over
        // together. The two ranges hold 8 + 18 = 26 word starts, so the scan has to stop on a full
        // buffer and resume several times.
        std::vector<SHit> tight = s_ScanAll(t, &subject, t.lut->largest_cell, &calls);
        EXPECT_EQ(tight, hits);
        EXPECT_GT(calls, 2);

        // A range too short for a word is skipped.
        SSeqRange short_first[] = {{0, 2}, {20, 24}};
        // Range {0, 2} has two letters and no word start. Range {20, 24} has the starts 20 and 21,
        // the last being 24 - 3.
        subject.seq_ranges = short_first;
        std::vector<int> s2;
        for (const SHit& h : s_ScanAll(t, &subject, 4096))
            s2.push_back(h.s);
        s2.erase(std::unique(s2.begin(), s2.end()), s2.end());
        EXPECT_EQ(s2, (std::vector<int>{20, 21}));
    }
}

namespace {

/// Match / mismatch matrix rows for all 28 letters.
struct SMatrix {
    // pointers holds the address of each row's data, in the row-pointer form the word finder
    // takes. The rows get their final size in the initializer list and must not be resized
    // afterwards.
    std::vector<std::vector<int32_t>> rows;
    std::vector<int32_t*>             pointers;
    SMatrix(int match, int mismatch) : rows(28, std::vector<int32_t>(28, mismatch))
    {
        for (int i = 0; i < 28; ++i) {
            rows[i][i] = match;
            pointers.push_back(rows[i].data());
        }
    }
};

}  // namespace

TEST(AaWordFinder, PlantedSegmentsAndPartnersInOtherContexts)
{
    std::mt19937 rng(23);
    // Two queries of 50 letters in one block, separated by a sentinel.
    std::vector<uint8_t> q0 = RandomLetters(rng, 50), q1 = RandomLetters(rng, 50);
    std::vector<uint8_t> block = q0;
    block.push_back(0);
    block.insert(block.end(), q1.begin(), q1.end());
    std::vector<TovinContextInfo> contexts(2);
    memset(contexts.data(), 0, 2 * sizeof(TovinContextInfo));
    contexts[0].context_length = 50;
    // Block offsets: q0 fills 0 to 49, the sentinel is at 50 and q1 starts at 51. last_context is
    // an index, so 1 means two contexts, and cutoffs has one entry for each.
    contexts[1].query_offset = 51;
    contexts[1].context_length = 50;
    TovinQueryInfo info;
    memset(&info, 0, sizeof info);
    info.last_context = 1;
    info.context_array = contexts.data();

    SMatrix matrix(5, -4);
    TovinInitialWordOptions options;
    memset(&options, 0, sizeof options);
    options.window_size = 40;
    options.program_number = eProgTovinp;
    TovinUngappedCutoffs cutoffs[2] = {{0, 1000, 40, 0}, {0, 1000, 40, 0}};
    TovinInitialWordParameters params;
    memset(&params, 0, sizeof params);
    // params keeps pointers, so options and cutoffs must outlive it, and a later change to
    // options.window_size is seen through params.
    params.options = &options;
    params.cutoffs = cutoffs;

    for (bool small : {false, true}) {
        SAaTable t(block, small);
        Tovin_ExtendWord* ewp = nullptr;
        ASSERT_EQ(TovinExtendWordNew(block.size(), &params, &ewp), 0);
        TovinInitHitList* hits = TOVIN_InitHitListNew();
        TovinUngappedStats stats;
        memset(&stats, 0, sizeof stats);
        TOVIN_SequenceBlk query = SequenceOver(block);
        std::vector<TovinOffsetPair> buffer(GetOffsetArraySize(t.wrap));

        // The subject holds q1[10..30) at 5; filler elsewhere.
        std::vector<uint8_t> residues(60, 25);
        std::copy(q1.begin() + 10, q1.begin() + 30, residues.begin() + 5);
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        ASSERT_EQ(TovinAaWordFinder(&subject, &query, &info, t.wrap, matrix.pointers.data(),
                                    &params, ewp, buffer.data(), (int)buffer.size(), hits,
                                    &stats),
                  0);
        ASSERT_EQ(hits->hit_count, 1);
        const TovinUngappedHit& u = *hits->hits_array[0].ungapped;
        // Query offsets are reported in block coordinates, hence the 51 added to position 10 of
        // q1. The score is 20 matches at 5 each.
        EXPECT_EQ(u.query_begin, 51 + 10);
        EXPECT_EQ(u.subject_begin, 5);
        EXPECT_EQ(u.span, 20);
        EXPECT_EQ(u.ungapped_score, 100);

        // A word at the end of q0 and one at the start of q1, on the same
        // diagonal: the partner lies in the other context and is not paired.
        std::vector<uint8_t> across(60, 25);
        // The words start at block offsets 44 and 51 and subject offsets 10 and 17, so both lie on
        // diagonal 34. They are 7 apart, well inside the window of 40, which leaves the context
        // boundary as the reason not to pair them.
        std::copy(q0.begin() + 44, q0.begin() + 47, across.begin() + 10);
        std::copy(q1.begin() + 0, q1.begin() + 3, across.begin() + 17);
        TOVIN_SequenceBlk subject2 = SequenceOver(across);
        TovinInitHitListReset(hits);
        memset(&stats, 0, sizeof stats);
        ASSERT_EQ(TovinAaWordFinder(&subject2, &query, &info, t.wrap, matrix.pointers.data(),
                                    &params, ewp, buffer.data(), (int)buffer.size(), hits,
                                    &stats),
                  0);
        // No extension was even tried, which says more than an empty hit list: that could also
        // come from an extension that scored too low.
        EXPECT_EQ(stats.ungapped_tried, 0);
        EXPECT_EQ(hits->hit_count, 0);

        // One-hit mode over a subject whose first searchable range is too
        // short for a word: the later range is still scanned.
        TovinExtendWordFree(ewp);
        // The window is 0 only while the new ewp is made and is 40 again before the finder runs,
        // so one-hit mode can reach the finder only through ewp. The next turn of the loop also
        // needs the 40 for its own ewp.
        options.window_size = 0;
        ASSERT_EQ(TovinExtendWordNew(block.size(), &params, &ewp), 0);
        options.window_size = 40;
        // The second range starts one letter before the planted segment at 5, so the hit must be
        // the same as in the first part.
        SSeqRange ranges[] = {{0, 2}, {4, 60}};
        subject.seq_ranges = ranges;
        subject.num_seq_ranges = 2;
        TovinInitHitListReset(hits);
        ASSERT_EQ(TovinAaWordFinder(&subject, &query, &info, t.wrap, matrix.pointers.data(),
                                    &params, ewp, buffer.data(), (int)buffer.size(), hits,
                                    &stats),
                  0);
        ASSERT_EQ(hits->hit_count, 1);
        EXPECT_EQ(hits->hits_array[0].ungapped->subject_begin, 5);
        EXPECT_EQ(hits->hits_array[0].ungapped->span, 20);

        TOVIN_InitHitListFree(hits);
        TovinExtendWordFree(ewp);
    }
}

TEST(AaWordFinder, TablesOfOtherKindsAreRefused)
{
    LookupTableWrap wrap;
    memset(&wrap, 0, sizeof wrap);
    wrap.kind = eLookupRps;
    // All pointers but the wrapper are null, so the table's kind has to be checked before any
    // other argument is used.
    EXPECT_EQ(TovinAaWordFinder(nullptr, nullptr, nullptr, &wrap, nullptr, nullptr, nullptr,
                                nullptr, 0, nullptr, nullptr),
              kTovinStatusNotSupported);
}

TEST(AaWordFinder, CompressedTableSeedsExtend)
{
    // A query of 50 letters indexed in words of 6 over the 15-letter
    // alphabet; a subject holding q[10..30) at 5 gives one ungapped hit.
    std::mt19937 rng(5);
    std::vector<uint8_t> q = RandomLetters(rng, 50);
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    // The name is set before the matrix is filled, because the fill receives nothing else that
    // says which matrix is meant.
    sbp->name = strdup("BLOSUM62");
    ASSERT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
    LookupTableOptions lookup;
    memset(&lookup, 0, sizeof lookup);
    lookup.lut_type = eLookupCompressedAa;
    lookup.word_size = 6;
    lookup.threshold = 0;
    SSeqRange range{0, 49};
    TovinSeqLoc loc;
    memset(&loc, 0, sizeof loc);
    loc.seq_range = &range;
    TOVIN_SequenceBlk query = SequenceOver(q);
    LookupTableWrap* wrap = nullptr;
    ASSERT_EQ(LookupTableWrapInit(&query, &lookup, nullptr, &loc, sbp, &wrap, nullptr, nullptr),
              0);

    std::vector<TovinContextInfo> contexts(1);
    memset(contexts.data(), 0, sizeof(TovinContextInfo));
    contexts[0].context_length = 50;
    TovinQueryInfo info;
    memset(&info, 0, sizeof info);
    info.context_array = contexts.data();
    // BLOSUM62 in sbp serves the building of the table, while the finder is handed this 5 / -4
    // matrix for its scores.
    SMatrix matrix(5, -4);
    TovinInitialWordOptions options;
    memset(&options, 0, sizeof options);
    options.window_size = 0;
    options.program_number = eProgTovinp;
    TovinUngappedCutoffs cutoffs[1] = {{0, 1000, 40, 0}};
    TovinInitialWordParameters params;
    memset(&params, 0, sizeof params);
    params.options = &options;
    params.cutoffs = cutoffs;
    Tovin_ExtendWord* ewp = nullptr;
    ASSERT_EQ(TovinExtendWordNew(q.size(), &params, &ewp), 0);
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinUngappedStats stats;
    memset(&stats, 0, sizeof stats);
    std::vector<uint8_t> residues(60, 25);
    std::copy(q.begin() + 10, q.begin() + 30, residues.begin() + 5);
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    // The subject range excludes its right end, so 60 covers all 60 residues, whereas the query
    // range above includes its 49.
    SSeqRange s_range{0, 60};
    subject.seq_ranges = &s_range;
    subject.num_seq_ranges = 1;
    std::vector<TovinOffsetPair> buffer(GetOffsetArraySize(wrap));
    ASSERT_EQ(TovinAaWordFinder(&subject, &query, &info, wrap, matrix.pointers.data(), &params,
                                ewp, buffer.data(), (int)buffer.size(), hits, &stats),
              0);
    ASSERT_EQ(hits->hit_count, 1);
    // The only context starts at offset 0, so block and query coordinates agree here.
    EXPECT_EQ(hits->hits_array[0].ungapped->query_begin, 10);
    EXPECT_EQ(hits->hits_array[0].ungapped->subject_begin, 5);
    EXPECT_EQ(hits->hits_array[0].ungapped->span, 20);
    TOVIN_InitHitListFree(hits);
    TovinExtendWordFree(ewp);
    LookupTableWrapFree(wrap);
    TovinScoreBlkFree(sbp);
}
