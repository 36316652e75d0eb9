// Protein tables built through the lookup wrapper: neighbourhoods against
// an exhaustive count, PSSM words, the compressed alphabet's cells and its
// scanner.
#include "rps_fixture.hpp"

#include <algo/tovin/core/tovin_aacompress.hpp>

#include "protein_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

struct SBlosum {
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    SBlosum()
    {
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
    }
    ~SBlosum() { TovinScoreBlkFree(sbp); }
};

/// A table of one kind over the whole query, built by the wrapper.
struct SWrapped {
    std::vector<uint8_t> query;
    SSeqRange range{};
    TovinSeqLoc loc{};
    LookupTableWrap* wrap = nullptr;
    int16_t status = -99;
    SWrapped(std::vector<uint8_t> q, int kind, int word_size, double threshold,
             TovinScoreBlk* sbp)
        : query(std::move(q))
    {
        range = {0, static_cast<int>(query.size()) - 1};
        loc.seq_range = &range;
        LookupTableOptions options{};
        options.lut_type = kind;
        options.word_size = word_size;
        options.threshold = threshold;
        TOVIN_SequenceBlk blk = SequenceOver(query);
        status = LookupTableWrapInit(&blk, &options, nullptr, &loc, sbp, &wrap, nullptr,
                                     nullptr);
    }
    ~SWrapped() { LookupTableWrapFree(wrap); }
};

/// Every hit of a subject scanned range by range with the table's scanner.
std::vector<TovinOffsetPair> s_Scan(const LookupTableWrap* wrap, TovinScanSubjectType scanner,
                                    std::vector<uint8_t>& subject,
                                    std::vector<SSeqRange> ranges = {})
{
    if (ranges.empty())
        ranges.push_back({0, static_cast<int>(subject.size())});
    TOVIN_SequenceBlk blk = SequenceOver(subject);
    blk.seq_ranges = ranges.data();
    blk.num_seq_ranges = static_cast<int>(ranges.size());
    const int word = wrap->kind == eLookupAa
                         ? static_cast<TovinAaLookupTable*>(wrap->table)->word_size
                         : static_cast<TovinCompressedAaLookupTable*>(wrap->table)->word_size;
    std::vector<TovinOffsetPair> buffer(GetOffsetArraySize(wrap)), all;
    int32_t scan_range[3] = {0, ranges[0].left, ranges[0].right - word};
    // The scanner leaves the range index past the last range when done.
    for (int calls = 0; scan_range[0] < blk.num_seq_ranges && calls < 1000; ++calls) {
        int32_t n = scanner(wrap, &blk, buffer.data(), static_cast<int32_t>(buffer.size()),
                            scan_range);
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    }
    return all;
}

/// Offsets stored for one word index of a full-alphabet table.
std::vector<int32_t> s_Cell(const TovinAaLookupTable* lut, int32_t index)
{
    std::vector<int32_t> out;
    if (lut->small_cells) {
        const auto& c = static_cast<const AaLookupSmallboneCell*>(lut->cells)[index];
        const uint16_t* src = c.num_used <= 3
            ? c.payload.entries
            : static_cast<const uint16_t*>(lut->overflow_hits) + c.payload.overflow_cursor;
        out.assign(src, src + c.num_used);
    } else {
        const auto& c = static_cast<const AaLookupBackboneCell*>(lut->cells)[index];
        const int32_t* src = c.num_used <= 3
            ? c.payload.entries
            : static_cast<const int32_t*>(lut->overflow_hits) + c.payload.overflow_cursor;
        out.assign(src, src + c.num_used);
    }
    return out;
}

}  // namespace

TEST(ProteinTable, NeighbourhoodMatchesExhaustiveSearch)
{
    // Every word of 3 letters against every query word: the table holds a
    // query offset exactly when the word scores at least the threshold, or
    // is the query word itself.  A repeated query word lands in overflow.
    SBlosum b;
    int32_t** m = b.sbp->score_matrix->scores;
    const struct {
        double threshold;
        const char* query;
    } cases[] = {{11, "MKWVTFISLLFLFSSAYSWWW"}, {0, "MKWVTFISLLWWWAWWW"}, {25, "WWWCCCAAA"}};
    for (const auto& c : cases) {
        SWrapped t(ProteinCodes(c.query), eLookupAa, 3, c.threshold, b.sbp);
        ASSERT_EQ(t.status, 0);
        const TovinAaLookupTable* lut = static_cast<TovinAaLookupTable*>(t.wrap->table);
        EXPECT_TRUE(lut->small_cells);
        int32_t largest = 0;
        for (int a = 0; a < 28; ++a)
            for (int x = 0; x < 28; ++x)
                for (int y = 0; y < 28; ++y) {
                    const int32_t index = (a << 10) | (x << 5) | y;
                    std::multiset<int32_t> expected;
                    for (size_t p = 0; p + 3 <= t.query.size(); ++p) {
                        const uint8_t* q = &t.query[p];
                        const int score = m[q[0]][a] + m[q[1]][x] + m[q[2]][y];
                        const bool own = q[0] == a && q[1] == x && q[2] == y;
                        if (own || (c.threshold > 0 && score >= c.threshold))
                            expected.insert(static_cast<int32_t>(p));
                    }
                    std::vector<int32_t> got = s_Cell(lut, index);
                    ASSERT_EQ(std::multiset<int32_t>(got.begin(), got.end()), expected)
                        << c.query << " word " << a << " " << x << " " << y;
                    largest = std::max<int32_t>(largest, static_cast<int32_t>(got.size()));
                    const bool present = lut->presence_bits[index >> 5] & (1u << (index & 31));
                    ASSERT_EQ(present, !got.empty());
                }
        EXPECT_EQ(lut->largest_cell, largest);
    }
}

TEST(ProteinTable, PssmWordsScoreByQueryPosition)
{
    // A PSSM favouring W: its words are seeds where the rows allow, the
    // query's own residues are not (exact words get nothing special).
    SBlosum b;
    std::vector<uint8_t> query = ProteinCodes("AAAAAA");
    std::vector<std::vector<int32_t>> rows(query.size(), std::vector<int32_t>(28, -3));
    std::vector<int32_t*> row_ptrs;
    for (auto& r : rows) {
        r[ProteinCodes("W")[0]] = 9;
        r[ProteinCodes("Y")[0]] = 2;
        row_ptrs.push_back(r.data());
    }
    rows[2][ProteinCodes("W")[0]] = 1;  // W W W at 0, 1 and 2 falls short
    STovinScoreMatrix matrix{row_ptrs.data(), 28, query.size(), nullptr, 0};
    SZevOvezoScoreMatrix pssm{&matrix, nullptr, nullptr};
    b.sbp->pssm = &pssm;
    SWrapped t(query, eLookupAa, 3, 20, b.sbp);
    b.sbp->pssm = nullptr;
    ASSERT_EQ(t.status, 0);
    const TovinAaLookupTable* lut = static_cast<TovinAaLookupTable*>(t.wrap->table);
    EXPECT_TRUE(lut->pssm_based);
    const int w = ProteinCodes("W")[0], y = ProteinCodes("Y")[0];
    const int a = ProteinCodes("A")[0];
    auto cell = [&](int l0, int l1, int l2) {
        std::vector<int32_t> v = s_Cell(lut, (l0 << 10) | (l1 << 5) | l2);
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(cell(w, w, w), (std::vector<int32_t>{3}));
    EXPECT_EQ(cell(w, w, y), (std::vector<int32_t>{0, 3}));  // 9 + 9 + 2 reaches 20
    EXPECT_TRUE(cell(a, a, a).empty());
}

TEST(ProteinTable, ScannerFindsPlantedNeighbourAcrossBufferRefills)
{
    SBlosum b;
    SWrapped t(ProteinCodes("MKWVTFISLL"), eLookupAa, 3, 11, b.sbp);
    ASSERT_EQ(t.status, 0);
    const TovinAaLookupTable* lut = static_cast<TovinAaLookupTable*>(t.wrap->table);
    // W V T at query 2 has the neighbour W I T (11 + 3 + 5 = 19).
    std::vector<uint8_t> subject = ProteinCodes("GGGGGWITGGGG");
    bool found = false;
    for (const TovinOffsetPair& h : s_Scan(t.wrap, lut->scanner, subject))
        found |= h.q_off == 2 && h.s_off == 5;
    EXPECT_TRUE(found);
}

TEST(CompressedTable, FieldsAndNeighbourCountsOfWordSizeSix)
{
    // The number of compressed words at or above the threshold for each
    // query word, counted by convolving the per-position score
    // distributions, must equal the cells holding that offset; every stored
    // word scores enough (or is the query word itself).
    SBlosum b;
    const double threshold = 20;
    SWrapped t(ProteinCodes("MKWVTFISWC"), eLookupCompressedAa, 6, threshold, b.sbp);
    ASSERT_EQ(t.status, 0);
    const auto* lut = static_cast<TovinCompressedAaLookupTable*>(t.wrap->table);
    EXPECT_EQ(lut->compressed_letters, 15);
    EXPECT_EQ(lut->cell_count, 11390626);
    EXPECT_EQ(lut->reciprocal, 286331154u);
    EXPECT_EQ(lut->score_threshold, 2000);
    EXPECT_EQ(lut->presence_shift, 7);  // a sparse table: ilog2(5) + 5

    SCompressedAlphabet* alpha = SCompressedAlphabetNew(b.sbp, 15, 100);
    ASSERT_NE(alpha, nullptr);
    int32_t** sc = alpha->matrix->scores;
    std::map<int32_t, int64_t> stored;  // offset -> cells holding it
    for (int32_t index = 0; index < lut->cell_count; ++index) {
        const CompressedLookupBackboneCell& cell = lut->cells[index];
        if (cell.num_used == 0)
            continue;
        ASSERT_TRUE(lut->presence_bits[index >> lut->presence_shift] & (1u << (index & 31)));
        ASSERT_LE(cell.num_used, 3);  // no query word repeats here
        for (int i = 0; i < cell.num_used; ++i) {
            const int32_t p = cell.payload.entries[i];
            ++stored[p];
            int score = 0, own = 1, rest = index;
            for (int k = 0; k < 6; ++k, rest /= 15) {
                score += sc[t.query[p + k]][rest % 15];
                own &= alpha->compress_table[t.query[p + k]] == rest % 15;
            }
            ASSERT_TRUE(own || score >= 2000) << p << " " << index;
        }
    }
    for (int p = 0; p + 6 <= static_cast<int>(t.query.size()); ++p) {
        std::map<int, int64_t> dist{{0, 1}};
        int self = 0;
        for (int k = 0; k < 6; ++k) {
            std::map<int, int64_t> next;
            for (auto& [s, n] : dist)
                for (int c = 0; c < 15; ++c)
                    next[s + sc[t.query[p + k]][c]] += n;
            dist.swap(next);
            self += sc[t.query[p + k]][alpha->compress_table[t.query[p + k]]];
        }
        int64_t expected = self < 2000 ? 1 : 0;
        for (auto& [s, n] : dist)
            if (s >= 2000)
                expected += n;
        EXPECT_EQ(stored[p], expected) << "word at " << p;
    }
    SCompressedAlphabetFree(alpha);
}

TEST(CompressedTable, OverflowBlocksReadNewestFirstAndScannerSkipsForeignLetters)
{
    // Seven copies of one word fill two inline slots, an older block of
    // four and a newest block of one; a subject word holding X (outside the
    // alphabet) is never looked up.
    SBlosum b;
    SWrapped t(ProteinCodes("AAAAAAAAAAAA"), eLookupCompressedAa, 6, 0, b.sbp);
    ASSERT_EQ(t.status, 0);
    const auto* lut = static_cast<TovinCompressedAaLookupTable*>(t.wrap->table);
    EXPECT_EQ(lut->largest_cell, 7);
    std::vector<uint8_t> subject = ProteinCodes("AAAAAAXAAAAAWAAAAAA");
    std::vector<int32_t> q, s;
    for (const TovinOffsetPair& h : s_Scan(t.wrap, lut->scanner, subject)) {
        q.push_back(h.q_off);
        s.push_back(h.s_off);
    }
    std::vector<int32_t> order{0, 1, 6, 2, 3, 4, 5};
    std::vector<int32_t> expected_q, expected_s;
    for (int32_t start : {0, 13})
        for (int32_t o : order) {
            expected_q.push_back(o);
            expected_s.push_back(start);
        }
    EXPECT_EQ(q, expected_q);
    EXPECT_EQ(s, expected_s);
}

TEST(CompressedTable, WordSizeSevenAndRefusals)
{
    SBlosum b;
    {
        SWrapped t(ProteinCodes("MKWVTFISWC"), eLookupCompressedAa, 7, 25, b.sbp);
        ASSERT_EQ(t.status, 0);
        const auto* lut = static_cast<TovinCompressedAaLookupTable*>(t.wrap->table);
        EXPECT_EQ(lut->compressed_letters, 10);
        EXPECT_EQ(lut->reciprocal, 429496730u);
        EXPECT_EQ(lut->cell_count, 10000001);
        std::vector<uint8_t> subject = ProteinCodes("GGMKWVTFISWCGG");
        std::set<std::pair<int, int>> hits;
        for (const TovinOffsetPair& h : s_Scan(t.wrap, lut->scanner, subject))
            hits.insert({h.q_off, h.s_off});
        for (int p = 0; p < 4; ++p)
            EXPECT_TRUE(hits.count({p, p + 2})) << p;
    }
    // Another word size, or a matrix without frequency ratios, is refused
    // and leaves no wrapper behind.
    SWrapped five(ProteinCodes("MKWVTFISWC"), eLookupCompressedAa, 5, 25, b.sbp);
    EXPECT_NE(five.status, 0);
    EXPECT_EQ(five.wrap, nullptr);
    TovinScoreBlk* unknown = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    unknown->name = strdup("NOSUCH");
    SWrapped none(ProteinCodes("MKWVTFISWC"), eLookupCompressedAa, 6, 25, unknown);
    EXPECT_NE(none.status, 0);
    EXPECT_EQ(none.wrap, nullptr);
    TovinScoreBlkFree(unknown);
}
