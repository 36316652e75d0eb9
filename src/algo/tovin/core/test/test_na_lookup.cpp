// Nucleotide lookup tables and their subject scanners: the layout choice,
// the tables' cells, and every scanner held to a brute-force scan of the
// unpacked subject and the specialised scanners to the generic ones.
#include "na_fixture.hpp"
#include "tovin_na_private.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

// Comparing two of these lists with == compares order too, so the reference scans must emit hits
// in the scanners' order: by subject position, then by query offset within a word.
typedef std::vector<std::pair<int32_t, int32_t>> THits;  // (query, subject)

/// Every hit of the scanner over [first, last], calling it until done with
/// the given capacity; the stop positions of the calls go to `stops`.
THits s_ScanAll(TovinScanSubjectType scan, const LookupTableWrap* wrap,
                const TOVIN_SequenceBlk* subject, int32_t first, int32_t last, int32_t max_hits,
                std::vector<int32_t>* stops = nullptr)
{
    THits out;
    // The 64 entries past max_hits are slack. The scanner is still told max_hits, so where it
    // stops does not depend on them.
    std::vector<TovinOffsetPair> buf(max_hits + 64);
    // The scanner moves range[1] to the position it would resume from, and that is how the loop
    // makes progress. range[2] is the last start position and is inclusive.
    int32_t range[3] = {0, first, last};
    while (range[1] <= last) {
        const int32_t n = scan(wrap, subject, buf.data(), max_hits, range);
        // Recorded before the exit test below, so a final call without hits adds its stop position
        // as well.
        if (stops)
            stops->push_back(range[1]);
        // A call that returns nothing ends the loop even if range[1] is still within range.
        // Without this, a scanner with no room for the next word would be called forever.
        if (n <= 0)
            break;
        for (int32_t i = 0; i < n; ++i)
            out.emplace_back(buf[i].q_off, buf[i].s_off);
    }
    return out;
}

/// The query words of `width` bases the tables index: windows inside a
/// segment of at least min_segment bases, free of ambiguous bases.
std::multimap<std::string, int32_t> s_QueryWords(const SNaQuery& q, int32_t width,
                                                 int32_t min_segment)
{
    // A multimap, because a word repeated in the query must keep each of its offsets.
    std::multimap<std::string, int32_t> words;
    static const char kBases[] = "ACGT";
    for (const TovinSeqLoc* s = q.segments; s; s = s->next_loc) {
        const int32_t from = s->seq_range->left, to = s->seq_range->right;
        // The limit is the full word size, not the lookup width. With width 8 and min_segment 11,
        // a segment of 10 bases holds three 8-base windows yet contributes none.
        if (to - from + 1 < min_segment)
            continue;
        for (int32_t o = from; o + width - 1 <= to; ++o) {
            std::string w;
            // Codes of 4 and up are ambiguous bases. The loop stops at the first one, which leaves
            // w shorter than width, and the length test below then drops the window.
            for (int32_t i = 0; i < width && q.blk->sequence[o + i] < 4; ++i)
                w += kBases[q.blk->sequence[o + i]];
            if (static_cast<int32_t>(w.size()) == width)
                words.emplace(w, o);
        }
    }
    return words;
}

/// What a contiguous scan must find, offsets of a word in increasing
/// (small, standard tables) or decreasing (large-word table) order.
THits s_BruteForce(const SNaQuery& q, const std::string& subject, int32_t width,
                   int32_t min_segment, int32_t first, int32_t last, int32_t advance,
                   bool decreasing)
{
    const auto words = s_QueryWords(q, width, min_segment);
    THits out;
    // Stepping by advance from first mirrors the scanner's stride, so first decides which
    // positions are seen: first 1 with advance 4 looks at 1, 5, 9 and so on.
    for (int32_t p = first; p <= last; p += advance) {
        // Near the end of the subject substr returns fewer than width characters. Such a string
        // equals no key, so it adds no hit.
        auto range = words.equal_range(subject.substr(p, width));
        std::vector<int32_t> offsets;
        for (auto it = range.first; it != range.second; ++it)
            offsets.push_back(it->second);
        // Sorting makes the result independent of the order of the segment list, from which the
        // map was filled.
        std::sort(offsets.begin(), offsets.end());
        if (decreasing)
            std::reverse(offsets.begin(), offsets.end());
        for (int32_t o : offsets)
            out.emplace_back(o, p);
    }
    return out;
}

/// A subject of random bases with pieces of the query planted on both
/// strands, so that every table has hits to report.
std::string s_PlantedSubject(std::mt19937& rng, const std::string& query, size_t length)
{
    std::string s = RandomDna(rng, length);
    // Since 97 leaves remainder 1 when divided by 4, successive pieces start at different phases
    // of a packed byte. For a length of 397 they go to 3, 100, 197 and 294, which are phases 3, 0,
    // 1 and 2.
    for (size_t at = 3; at + 40 < length; at += 97) {
        // The query must be longer than 40 bases: at exactly 40 the modulus is zero, and below
        // that the unsigned subtraction wraps round.
        const size_t from = rng() % (query.size() - 40);
        std::string piece = query.substr(from, 40);
        // Odd-numbered pieces are reverse complemented. The length stays 40, so the replacement
        // below leaves the subject's length unchanged.
        if ((at / 97) % 2)
            piece = RevComp(piece);
        s.replace(at, piece.size(), piece);
    }
    return s;
}

}  // namespace

// Several rows sit on either side of a threshold, so a shifted limit or a changed comparison fails
// here. For word size 11, an estimate of 11999 gives the small table and 12000 the large-word one.
// For word size 6, the standard table is chosen either by 32767 entries or by a largest offset of
// 32768 with just 100 entries. The last row shows that a template length overrides a small
// estimate and keeps the full word size of 11 as the width.
TEST(NaLookupChoice, LayoutAndLookupWordSize)
{
    struct SCase {
        int  word_size;
        int  entries;
        int  max_offset;
        ETovinProgramType program;
        bool db_filter;
        int  template_length;
        ELookupTableType kind;
        int  width;
    } cases[] = {
        {11, 11999, 100, eProgTovinn, false, 0, eLookupSmallNa, 8},
        {11, 12000, 100, eProgTovinn, false, 0, eLookupMQ, 10},
        {11, 180000, 100, eProgTovinn, false, 0, eLookupMQ, 11},
        {28, 299999, 100, eProgTovinn, false, 0, eLookupMQ, 11},
        {28, 300000, 100, eProgTovinn, false, 0, eLookupMQ, 12},
        {28, 8499, 100, eProgTovinn, false, 0, eLookupSmallNa, 8},
        {16, 10, 10, eProgMapping, true, 0, eLookupNaHash, 16},
        {16, 10, 10, eProgMapping, false, 0, eLookupSmallNa, 8},
        {6, 32766, 32767, eProgTovinn, false, 0, eLookupSmallNa, 6},
        {6, 32767, 32767, eProgTovinn, false, 0, eLookupNa, 6},
        {6, 100, 32768, eProgTovinn, false, 0, eLookupNa, 6},
        {7, 249, 100, eProgTovinn, false, 0, eLookupSmallNa, 6},
        {9, 20999, 100, eProgTovinn, false, 0, eLookupSmallNa, 8},
        {9, 21000, 100, eProgTovinn, false, 0, eLookupMQ, 9},
        {12, 17999, 100, eProgTovinn, false, 0, eLookupMQ, 9},
        {11, 10, 100, eProgTovinn, false, 18, eLookupMQ, 11},
    };
    for (const SCase& c : cases) {
        LookupTableOptions o = NaLookupOptions(c.word_size, c.program);
        o.db_filter = c.db_filter;
        o.mq_template_length = c.template_length;
        // Reset for each row, so a width left unset by the call shows up as 0 and not as the
        // previous row's value.
        int32_t width = 0;
        EXPECT_EQ(TovinChooseNaLookupTable(&o, c.entries, c.max_offset, &width), c.kind)
            << c.word_size << " " << c.entries;
        EXPECT_EQ(width, c.width) << c.word_size << " " << c.entries;
    }
}

// Each gap runs from one past a segment's right end to one before the next segment's left end, and
// the last gap ends at 119 for a length of 120. Touching segments 0-49 and 50-119 therefore give
// 50-49 and 120-119. A first segment starting at 2 is expected to give no leading range, while one
// starting at 10 gives 0-9.
TEST(NaLookupTables, ComplementOfTheSegments)
{
    struct SCase {
        std::vector<SSeqRange> segments;
        std::vector<SSeqRange> expected;
    } cases[] = {
        {{{10, 50}, {60, 99}}, {{0, 9}, {51, 59}, {100, 119}}},
        {{{2, 50}}, {{51, 119}}},
        {{{0, 49}, {50, 119}}, {{50, 49}, {120, 119}}},  // empty ranges stay
    };
    for (const SCase& c : cases) {
        TovinSeqLoc* segs = nullptr;
        for (const SSeqRange& r : c.segments)
            TovinSeqLocNew(&segs, r.left, r.right);
        TovinSeqLoc* comp = s_ComplementRanges(segs, 120);
        std::vector<SSeqRange> got;
        for (TovinSeqLoc* l = comp; l; l = l->next_loc)
            got.push_back(*l->seq_range);
        // Must be fatal: the loop below indexes expected by got's size.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].left, c.expected[i].left);
            EXPECT_EQ(got[i].right, c.expected[i].right);
        }
        // The complement is a list of its own, so both lists have to be freed.
        TovinSeqLocFree(comp);
        TovinSeqLocFree(segs);
    }
}

TEST(NaLookupTables, SmallTableCellsPoolAndMembership)
{
    // ACGTAC occurs twice, GGGGCC once; the 5-base region after the N is
    // shorter than the word size and contributes nothing.
    SNaQuery q({"ACGTACTTACGTACNGGGGCCAAATTTNCCCAG"}, false);
    LookupTableOptions o = NaLookupOptions(6);
    LookupTableWrap* wrap = NaWrap(q, o);
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->kind, eLookupSmallNa);
    auto* t = static_cast<TovinSmallNaLookupTable*>(wrap->table);
    EXPECT_EQ(t->lookup_word_size, 6);
    EXPECT_EQ(t->scan_advance, 1);
    // Packs two bits per base with the first base highest, the index order of the cells. ACGTAC
    // becomes 00 01 10 11 00 01, which is 433 of the 4096 cells for six bases.
    auto word = [](const char* w) {
        int32_t x = 0;
        for (const char* c = w; *c; ++c)
            x = (x << 2) | NaCode(*c);
        return x;
    };
    // A word that occurs once needs no pool entry: its cell holds the query offset itself, so a
    // value of zero or more is an offset.
    EXPECT_EQ(t->word_cells[word("GGGGCC")], 15);
    const int16_t cell = t->word_cells[word("ACGTAC")];
    // A word with several offsets stores the negated index of its list in the pool. Since -1 marks
    // an empty cell, the smallest usable pool index is 2. The list is in increasing order and ends
    // with -1.
    ASSERT_LE(cell, -2);
    EXPECT_EQ(t->offset_pool[-cell], 0);
    EXPECT_EQ(t->offset_pool[-cell + 1], 8);
    EXPECT_EQ(t->offset_pool[-cell + 2], -1);
    EXPECT_EQ(t->word_cells[word("CCCAGA")], -1);
    EXPECT_EQ(t->max_offsets_per_word, 2);
    EXPECT_NE(q.blk->compressed_nuc_seq, nullptr);

    EXPECT_TRUE(wrap->has_offset(wrap, word("ACGTAC"), 8));
    EXPECT_TRUE(wrap->has_offset(wrap, word("GGGGCC"), 15));
    EXPECT_FALSE(wrap->has_offset(wrap, word("ACGTAC"), 7));
    EXPECT_FALSE(wrap->has_offset(wrap, word("GGGGCC"), 0));
    // TTT ends just before the second N and CCC starts just after it, so this word would appear at
    // 24 only if the N were skipped over. It checks that no word is built across an ambiguous
    // base.
    EXPECT_FALSE(wrap->has_offset(wrap, word("TTTCCC"), 24));
    // The size is the longest offset list, 2 here, on top of a fixed 4096.
    EXPECT_EQ(GetOffsetArraySize(wrap), 2 + 4096);
    LookupTableWrapFree(wrap);
}

TEST(NaLookupTables, SmallTableTooLargeFallsBackToTheStandardTable)
{
    // Every 8-base word twice: a pool of three entries per word does not
    // fit 16-bit indexes though the entry estimate asks for the small table.
    std::mt19937 rng(5);
    // 15000 bases drawn from 65536 possible words give roughly 13400 different ones. Doubled, that
    // is about 30000 offsets plus one end mark per word, some 43000 pool entries, well above the
    // 32767 a signed 16-bit index can reach.
    const std::string half = RandomDna(rng, 15000);
    SNaQuery q({half + half}, false);
    LookupTableOptions o = NaLookupOptions(8);
    // A start value the call is not expected to return, so a status of 0 proves that it was
    // written.
    int16_t status = -9;
    LookupTableWrap* wrap = NaWrap(q, o, nullptr, nullptr, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->kind, eLookupNa);
    auto* t = static_cast<TovinNaLookupTable*>(wrap->table);
    EXPECT_EQ(t->lookup_word_size, 8);
    EXPECT_GE(t->max_offsets_per_word, 2);
    // Words seen more than three times live in the pool, the rest inline.
    const auto words = s_QueryWords(q, 8, 8);
    int32_t checked = 0;
    // Duplicate words are separate entries of the map, so each offset of a repeated word is looked
    // up on its own. The cap of 500 keeps the test short.
    for (auto it = words.begin(); it != words.end() && checked < 500; ++it, ++checked) {
        int32_t x = 0;
        for (char c : it->first)
            x = (x << 2) | NaCode(c);
        EXPECT_TRUE(s_NaTableHasOffset(wrap, x, it->second));
        // num_offsets is the full count of the word, whether its offsets are inline or in the
        // pool.
        EXPECT_EQ(t->word_cells[x].num_offsets, static_cast<int32_t>(words.count(it->first)));
    }
    LookupTableWrapFree(wrap);
}

TEST(NaLookupTables, MaskAtHashKeepsTheMaskedRanges)
{
    SNaQuery q({"ACGTACGGTTACGATCGATCGGATCGATTTAGCAGCGCGAT"}, false);
    TovinSeqLocFree(q.segments);
    // TovinSeqLocNew extends the list it is given, so the pointer to the freed list must be
    // cleared first.
    q.segments = nullptr;
    TovinSeqLocNew(&q.segments, 0, 14);
    TovinSeqLocNew(&q.segments, 20, 40);
    QuerySetUpOptions qs{};
    char filter[] = "m D";
    qs.filter_string = filter;
    LookupTableOptions o = NaLookupOptions(11);
    for (bool mask_at_hash : {false, true}) {
        qs.filter_string = mask_at_hash ? filter : nullptr;
        // Many entries ask for the standard table; it keeps the ranges
        // only when masking is for the table alone.
        TovinNaLookupTable* t = nullptr;
        ASSERT_EQ(TovinNaLookupTableNew(q.blk, q.segments, &t, &o, &qs, 8), 0);
        EXPECT_EQ(t->masked_ranges != nullptr, mask_at_hash);
        if (mask_at_hash) {
            // The kept ranges are the complement of the segments: the first segment ends at 14 and
            // the second starts at 20, which leaves 15 to 19 masked.
            EXPECT_EQ(t->masked_ranges->seq_range->left, 0 + 15);
            EXPECT_EQ(t->masked_ranges->seq_range->right, 19);
        }
        TovinNaLookupTableDestruct(t);
    }
}

// ---- scanning ---------------------------------------------------------------

TEST(NaScanning, EveryScannerFindsWhatABruteForceScanFinds)
{
    // The subjects are drawn from the same generator as the query, so adding or reordering
    // configurations changes the subjects of those that follow.
    std::mt19937 rng(11);
    const std::string query = RandomDna(rng, 700);
    SNaQuery q({query});
    struct SConfig {
        int word_size;
        int query_repeat;  // >1 enlarges the estimate to reach the large tables
        ELookupTableType kind;
        int width;
    } configs[] = {
        {4, 1, eLookupSmallNa, 4},   {5, 1, eLookupSmallNa, 5},
        {6, 1, eLookupSmallNa, 6},   {7, 1, eLookupSmallNa, 7},
        {8, 1, eLookupSmallNa, 7},   {9, 1, eLookupSmallNa, 8},
        {10, 1, eLookupSmallNa, 8},  {10, 14, eLookupMQ, 10},
        {11, 1, eLookupSmallNa, 8},  {12, 1, eLookupSmallNa, 8},
        {13, 1, eLookupSmallNa, 8},  {14, 1, eLookupSmallNa, 8},
        {15, 1, eLookupSmallNa, 8},  {20, 1, eLookupSmallNa, 8},
        {10, 12, eLookupMQ, 9},      {12, 12, eLookupMQ, 9},
        {11, 20, eLookupMQ, 10},     {12, 30, eLookupMQ, 10},
        {13, 20, eLookupMQ, 11},     {14, 20, eLookupMQ, 11},
        {15, 20, eLookupMQ, 11},     {16, 20, eLookupMQ, 11},
        {19, 20, eLookupMQ, 11},
    };
    for (const SConfig& c : configs) {
        SNaQuery big(std::vector<std::string>(c.query_repeat, query));
        SNaQuery& use = c.query_repeat > 1 ? big : q;
        LookupTableOptions o = NaLookupOptions(c.word_size);
        LookupTableWrap* wrap = NaWrap(use, o);
        ASSERT_NE(wrap, nullptr);
        ASSERT_EQ(wrap->kind, c.kind) << c.word_size;
        const int32_t width = c.kind == eLookupSmallNa
            ? static_cast<TovinSmallNaLookupTable*>(wrap->table)->lookup_word_size
            : static_cast<TovinMQLookupTable*>(wrap->table)->lookup_word_size;
        ASSERT_EQ(width, c.width) << c.word_size;
        // This is the largest stride that still puts a whole lookup word inside any exact match of
        // word_size bases. With word size 11 and width 8 it is 4: of any four neighbouring start
        // positions in the match, one is scanned.
        const int32_t advance = c.word_size - width + 1;
        TovinScanSubjectType fast = c.kind == eLookupSmallNa
            ? static_cast<TovinSmallNaLookupTable*>(wrap->table)->scan_routine
            : static_cast<TovinMQLookupTable*>(wrap->table)->scan_routine;
        ASSERT_NE(fast, nullptr) << c.word_size;
        // This scanner is picked without regard to the table's stride or width, so it serves as
        // the common reference for the specialised ones.
        TovinScanSubjectType generic = TovinChooseNucleotideScanSubjectAny(wrap);
        // Subject lengths and first positions at every phase of a byte.
        for (int32_t len : {397, 398, 399, 400}) {
            const std::string s = s_PlantedSubject(rng, query, len);
            SPackedSubject subject(s);
            {
                // First runs from 0 to 3 as the length goes from 397 to 400, so the start phase
                // and the number of bases in the last byte vary together while the span scanned
                // stays the same.
                const int32_t first = len - 397;
                const int32_t last = len - width;
                // The large-word table chains its offsets latest first, hence the decreasing order
                // for that kind.
                const THits expected = s_BruteForce(use, s, width, c.word_size, first, last,
                                                    advance, c.kind == eLookupMQ);
                // Two empty lists would compare equal and prove nothing, so a subject without hits
                // has to fail.
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(s_ScanAll(generic, wrap, subject.blk, first, last, 100000), expected)
                    << c.word_size << " " << len << " " << first;
                // The fast scanner with a tight buffer stops where the
                // generic one does and gives the same hits.
                const int32_t tight = std::max<int32_t>(GetOffsetArraySize(wrap) - 4096 + 3, 8);
                std::vector<int32_t> fast_stops, generic_stops;
                EXPECT_EQ(s_ScanAll(fast, wrap, subject.blk, first, last, tight, &fast_stops),
                          s_ScanAll(generic, wrap, subject.blk, first, last, tight,
                                    &generic_stops))
                    << c.word_size << " " << len << " " << first;
                // The hits could agree even if the calls broke off at different places, so the
                // resume positions are compared separately.
                EXPECT_EQ(fast_stops, generic_stops);
                EXPECT_EQ(s_ScanAll(fast, wrap, subject.blk, first, last, 100000), expected);
            }
        }
        LookupTableWrapFree(wrap);
    }
}

TEST(NaScanning, StandardTableByteScannerAndStops)
{
    std::mt19937 rng(3);
    const std::string query = RandomDna(rng, 600);
    SNaQuery q({query});
    LookupTableOptions o = NaLookupOptions(11);
    TovinNaLookupTable* t = nullptr;
    // The table is built directly because the usual choice for a query this small would be the
    // small table. Width 8 with word size 11 gives a stride of 4, so each word scanned starts on a
    // byte boundary.
    ASSERT_EQ(TovinNaLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 8), 0);
    LookupTableWrap wrap{};
    wrap.kind = eLookupNa;
    wrap.table = t;
    // This stores the chosen routine in the table, so it has to run before scan_routine is used
    // below.
    TovinChooseNucleotideScanSubject(&wrap);
    const std::string s = s_PlantedSubject(rng, query, 100);
    SPackedSubject subject(s);
    // Positions 0, 4, ..., 92 of a subject of 100 bases.
    EXPECT_EQ(s_ScanAll(t->scan_routine, &wrap, subject.blk, 0, 92, 4096),
              s_BruteForce(q, s, 8, 11, 0, 92, 4, false));
    // A range whose next position is past its last gives nothing.
    std::vector<TovinOffsetPair> buf(16);
    int32_t range[3] = {0, 96, 92};
    EXPECT_EQ(t->scan_routine(&wrap, subject.blk, buf.data(), 16, range), 0);
    // A word with more offsets than the room left stops the scan there.
    const THits all = s_BruteForce(q, s, 8, 11, 0, 92, 4, false);
    ASSERT_GE(all.size(), 2u);
    int32_t stop_range[3] = {0, 0, 92};
    const int32_t n = t->scan_routine(&wrap, subject.blk, buf.data(), 1, stop_range);
    // A word's offsets are written all together or not at all. The check therefore relies on the
    // first matching word having a single offset in this seeded data; with two, nothing would fit
    // and n would be 0.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(stop_range[1], all[1].second);
    TovinNaLookupTableDestruct(t);
}

TEST(NaScanning, CapacityMarginsOfTheSmallAndLargeWordTables)
{
    // A subject of one repeated base, a query of the same base: every
    // position hits, so the stop position shows each family's rule.
    SNaQuery q({std::string(40, 'C')}, false);
    SPackedSubject subject(std::string(9000, 'C'));
    // Because the margin is set below what one position really writes, the last position runs past
    // the stated capacity of 4100, to 4125 or 4118 entries. The buffer must hold that overshoot.
    std::vector<TovinOffsetPair> buf(4200);
    {
        LookupTableOptions o = NaLookupOptions(8);
        TovinSmallNaLookupTable* t = nullptr;
        ASSERT_EQ(TovinSmallNaLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 8), 0);
        LookupTableWrap wrap{eLookupSmallNa, t, nullptr, nullptr, nullptr, nullptr};
        // The limit becomes 4100 - 5 = 4095. The 40-base query has 40 - 8 + 1 = 33 words, so 124
        // positions give 4092 hits and the scan goes on, and the 125th brings it to 4125.
        t->max_offsets_per_word = 5;  // the margin, as in a table of five-fold words
        int32_t range[3] = {0, 0, 8990};
        const int32_t n = TovinChooseNucleotideScanSubjectAny(&wrap)(&wrap, subject.blk,
                                                                     buf.data(), 4100, range);
        // 33 offsets a position: stops once more than 4095 are written.
        EXPECT_EQ(n, 33 * 125);
        EXPECT_EQ(range[1], 125);
        TovinSmallNaLookupTableDestruct(t);
    }
    {
        LookupTableOptions o = NaLookupOptions(12);
        TovinMQLookupTable* t = nullptr;
        ASSERT_EQ(TovinMQLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 100000, 12, nullptr),
                  0);
        LookupTableWrap wrap{eLookupMQ, t, nullptr, nullptr, nullptr, nullptr};
        // The same limit of 4095, now with 40 - 12 + 1 = 29 words: 141 positions give 4089 hits
        // and the 142nd brings them to 4118.
        t->max_offsets_per_word = 5;
        int32_t range[3] = {0, 0, 8980};
        const int32_t n = TovinChooseNucleotideScanSubjectAny(&wrap)(&wrap, subject.blk,
                                                                     buf.data(), 4100, range);
        // 29 offsets a position: stops once 4095 or more are written.
        EXPECT_EQ(n, 29 * 142);
        EXPECT_EQ(range[1], 142);
        TovinMQLookupTableDestruct(t);
    }
}

// ---- large-word and discontiguous table -------------------------------------

TEST(NaLookupTables, TemplateKindsAndIndexes)
{
    EXPECT_EQ(GetTemplateKind(11, 18, 1), eTemplate11of18Optimal);
    EXPECT_EQ(GetTemplateKind(11, 18, 0), eTemplate11of18Coding);
    // Type 2 asks for two templates, and this call names the coding one as the first of them. An
    // unknown type, as on the next line, falls back to the contiguous kind.
    EXPECT_EQ(GetTemplateKind(11, 18, 2), eTemplate11of18Coding);
    EXPECT_EQ(GetTemplateKind(11, 18, 3), eTemplateContiguous);
    EXPECT_EQ(GetTemplateKind(12, 21, 1), eTemplate12of21Optimal);
    // A length of 21 + 256 = 277 is expected to select the 21-base template, the value left when
    // it is cut to eight bits.
    EXPECT_EQ(GetTemplateKind(12, 21 + 256, 0), eTemplate12of21Coding);
    EXPECT_EQ(GetTemplateKind(13, 16, 0), eTemplateContiguous);
    // 1101101101101101: bases 3, 6, 9 and 12 of the window take no part.
    std::mt19937 rng(2);
    for (int trial = 0; trial < 50; ++trial) {
        const uint64_t window = (static_cast<uint64_t>(rng()) << 32 | rng()) & 0xFFFFFFFFu;
        uint64_t changed = window;
        // Bases count from 1 at the high end, so base 3 sits at bit 2 * (16 - 3) = 26. The value
        // xored in is 1 to 3 and not 0, so the base is sure to change.
        for (int base : {3, 6, 9, 12})
            changed ^= uint64_t(rng() % 3 + 1) << (2 * (16 - base));
        EXPECT_EQ(TovinTemplateIndex(eTemplate11of16Coding, window),
                  TovinTemplateIndex(eTemplate11of16Coding, changed));
        // Flipping the lowest bit changes base 16, which the template does use, so the index must
        // differ.
        EXPECT_NE(TovinTemplateIndex(eTemplate11of16Coding, window),
                  TovinTemplateIndex(eTemplate11of16Coding, window ^ 1));
    }
    // Eleven bases of two bits each fill 22 bits, so a window of all ones gives the highest index,
    // 4194303.
    EXPECT_EQ(TovinTemplateIndex(eTemplate11of16Coding, 0xFFFFFFFFu), (1u << 22) - 1);
}

TEST(NaLookupTables, LargeWordChainsPresenceAndMappingWords)
{
    // One 12-base word at offsets 5, 40 and 90 of a query of A's... no: of
    // C's, since a mapping search empties the all-A word.
    const std::string word = "ACGTTGCAAGCT";
    std::string text(120, 'C');
    for (int at : {5, 40, 90})
        text.replace(at, word.size(), word);
    // The run is exactly 12 bases between C's, so the all-A word, index 0, occurs once, at offset
    // 60.
    text.replace(60, 12, std::string(12, 'A'));
    SNaQuery q({text}, false);
    for (ETovinProgramType program : {eProgTovinn, eProgMapping}) {
        LookupTableOptions o = NaLookupOptions(12, program);
        TovinMQLookupTable* t = nullptr;
        ASSERT_EQ(TovinMQLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 10000, 12, nullptr),
                  0);
        uint32_t x = 0;
        for (char c : word)
            x = (x << 2) | NaCode(c);
        std::vector<int32_t> chain;
        // Heads and links hold the offset plus one, which leaves 0 free to mean an empty word or
        // the end of a chain. A new occurrence goes to the front, so the chain reads 91, 41, 6,
        // which is offsets 90, 40, 5.
        for (int32_t v = t->word_heads[x]; v; v = t->next_offset[v])
            chain.push_back(v - 1);
        EXPECT_EQ(chain, (std::vector<int32_t>{90, 40, 5}));
        EXPECT_EQ(t->word_heads[0] != 0, program == eProgTovinn);
        EXPECT_EQ(t->scan_advance, 1);
        EXPECT_GE(t->max_offsets_per_word, 2);
        TovinMQLookupTableDestruct(t);
    }
    // Presence array sizes: 4^11 words with a small estimate use 2^14
    // entries and a shift of 8; 4^10 words are exact, halved when small.
    struct SCase {
        // The number of entries is 4^width shifted right by shift. For width 11 and 20000 entries
        // that is 2^22 >> 7 = 2^15, and for width 12 with a shift of 10 it is 2^24 >> 10 = 2^14.
        int width, entries, shift;
    } cases[] = {{11, 10000, 8}, {11, 20000, 7}, {10, 20000, 5}, {10, 100, 6}, {12, 900000, 10}};
    for (const SCase& c : cases) {
        LookupTableOptions o = NaLookupOptions(c.width);
        TovinMQLookupTable* t = nullptr;
        ASSERT_EQ(TovinMQLookupTableNew(q.blk, q.segments, &t, &o, nullptr, c.entries, c.width,
                                        nullptr),
                  0);
        EXPECT_EQ(t->presence_shift, c.shift) << c.width << " " << c.entries;
        TovinMQLookupTableDestruct(t);
    }
    TovinMQLookupTable* t = nullptr;
    LookupTableOptions o = NaLookupOptions(12);
    // Without segments the call fails and leaves the table pointer null, so there is nothing to
    // free before t is used again.
    EXPECT_EQ(TovinMQLookupTableNew(q.blk, nullptr, &t, &o, nullptr, 100, 12, nullptr), -1);
    EXPECT_EQ(t, nullptr);
    // A lookup word of 13 bases has no scanner.
    ASSERT_EQ(TovinMQLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 100, 13, nullptr), 0);
    LookupTableWrap wrap{eLookupMQ, t, nullptr, nullptr, nullptr, nullptr};
    TovinChooseNucleotideScanSubject(&wrap);
    // Building the table succeeds for this width and the missing scanner shows only as a null
    // routine, so a caller has to test scan_routine before calling it.
    EXPECT_EQ(t->scan_routine, nullptr);
    TovinMQLookupTableDestruct(t);
}

namespace {

/// Reference discontiguous scan: every query window of the template length
/// inside a segment whose template index matches, latest first.
THits s_BruteForceTemplate(const SNaQuery& q, const std::string& s, int32_t len,
                           const std::vector<ETemplateKind>& kinds)
{
    // Takes the base accessor as a parameter so that the subject's letters and the query's codes
    // are packed by the same code.
    auto window_of = [&](auto base_at, int32_t at) {
        uint64_t w = 0;
        for (int32_t i = 0; i < len; ++i) {
            const uint8_t b = base_at(at + i);
            // All ones marks a window with an ambiguous base. It cannot be mistaken for a real
            // one, since the longest template used here, 21 bases, fills just 42 of the 64 bits.
            if (b > 3)
                return ~uint64_t(0);
            w = (w << 2) | b;
        }
        return w;
    };
    THits out;
    // The reference moves one base at a time, so the scanners are expected to look at each subject
    // position whatever the word size.
    for (int32_t p = 0; p + len <= static_cast<int32_t>(s.size()); ++p) {
        const uint64_t sw = window_of([&](int32_t i) { return NaCode(s[i]); }, p);
        // With two templates, the hits of the first come before those of the second at the same
        // position. The order of kinds is therefore part of the expected result.
        for (ETemplateKind kind : kinds) {
            const uint32_t index = TovinTemplateIndex(kind, sw);
            std::vector<int32_t> offsets;
            for (const TovinSeqLoc* g = q.segments; g; g = g->next_loc)
                for (int32_t o = g->seq_range->left; o + len - 1 <= g->seq_range->right; ++o) {
                    const uint64_t qw = window_of([&](int32_t i) { return q.blk->sequence[i]; }, o);
                    if (qw != ~uint64_t(0) && TovinTemplateIndex(kind, qw) == index)
                        offsets.push_back(o);
                }
            std::sort(offsets.rbegin(), offsets.rend());
            for (int32_t o : offsets)
                out.emplace_back(o, p);
        }
    }
    return out;
}

}  // namespace

TEST(NaScanning, DiscontiguousTemplatesOneAndTwo)
{
    std::mt19937 rng(17);
    const std::string query = RandomDna(rng, 300);
    SNaQuery q({query});
    struct SCase {
        int word_size, length, type;
    } cases[] = {{11, 18, 0}, {11, 21, 0}, {12, 16, 1}, {11, 18, 2}, {12, 21, 2}};
    for (const SCase& c : cases) {
        LookupTableOptions o = NaLookupOptions(c.word_size);
        o.mq_template_length = c.length;
        o.mq_template_type = c.type;
        LookupTableWrap* wrap = NaWrap(q, o);
        ASSERT_NE(wrap, nullptr);
        ASSERT_EQ(wrap->kind, eLookupMQ);
        auto* t = static_cast<TovinMQLookupTable*>(wrap->table);
        ASSERT_TRUE(t->is_discontiguous);
        EXPECT_EQ(t->uses_two_templates, c.type == 2);
        // The kinds are read from the table, so the reference uses the templates the table chose;
        // the choice itself is not checked here.
        std::vector<ETemplateKind> kinds{static_cast<ETemplateKind>(t->template_kind)};
        if (t->uses_two_templates)
            kinds.push_back(static_cast<ETemplateKind>(t->second_template_kind));
        for (int32_t len : {301, 302, 303, 304}) {
            std::string s = s_PlantedSubject(rng, query, len);
            // Mismatches at the template's unmarked places still hit.
            for (size_t i = 20; i < s.size(); i += 53)
                s[i] = s[i] == 'A' ? 'C' : 'A';
            SPackedSubject subject(s);
            const THits expected = s_BruteForceTemplate(q, s, c.length, kinds);
            ASSERT_FALSE(expected.empty());
            // The limit follows from the template length and not the word size, because a whole
            // window of that length must fit in the subject.
            const int32_t last = len - c.length;
            EXPECT_EQ(s_ScanAll(t->scan_routine, wrap, subject.blk, 0, last, 100000), expected)
                << c.word_size << "/" << c.length << "/" << c.type;
            std::vector<int32_t> a, b;
            // Just above the longest offset list, to force many short calls whose resume points
            // are then compared with those of the generic scanner.
            const int32_t tight = t->max_offsets_per_word + 4;
            EXPECT_EQ(s_ScanAll(t->scan_routine, wrap, subject.blk, 0, last, tight, &a),
                      s_ScanAll(TovinChooseNucleotideScanSubjectAny(wrap), wrap, subject.blk, 0,
                                last, tight, &b));
            EXPECT_EQ(a, b);
        }
        LookupTableWrapFree(wrap);
    }
}

TEST(NaLookupTables, StrideStoresEverySoManyWords)
{
    // With a stride of 2 the stored words start 3 bases apart; an
    // ambiguous base restarts the count.
    std::mt19937 rng(23);
    const std::string text = RandomDna(rng, 40) + "N" + RandomDna(rng, 30);
    SNaQuery q({text}, false);
    LookupTableOptions o = NaLookupOptions(12);
    o.stride = 2;
    TovinMQLookupTable* t = nullptr;
    ASSERT_EQ(TovinMQLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 100000, 12, nullptr), 0);
    EXPECT_TRUE(t->stride_given);
    std::vector<int32_t> stored;
    // Recovers the stored offsets from the chains: for each query position it packs the word found
    // there and looks for that position in the word's chain. v is the offset plus one, as the
    // chains hold it.
    for (int32_t v = 1; v <= q.blk->length; ++v) {
        uint32_t x = 0;
        bool whole = v - 1 + 12 <= q.blk->length;
        for (int32_t i = 0; whole && i < 12; ++i) {
            // Once an ambiguous base is met, whole turns false and ends the loop, so the partly
            // packed x is not used.
            whole = q.blk->sequence[v - 1 + i] < 4;
            x = (x << 2) | (whole ? q.blk->sequence[v - 1 + i] : 0);
        }
        if (!whole)
            continue;
        for (int32_t c = t->word_heads[x]; c; c = t->next_offset[c])
            if (c == v)
                stored.push_back(v - 1);
    }
    std::vector<int32_t> expected;
    // The first region covers 0 to 39, so words start at 0, 3, and so on up to 27, which ends at
    // 38.
    for (int32_t s = 0; s + 12 <= 40; s += 3)
        expected.push_back(s);
    // The N is at 40, so counting starts afresh at 41 and gives 41, 44, up to 59. Had the count
    // carried on from the first region, the starts would be multiples of 3, such as 42.
    for (int32_t s = 41; s + 12 <= 71; s += 3)
        expected.push_back(s);
    EXPECT_EQ(stored, expected);
    TovinMQLookupTableDestruct(t);
}
