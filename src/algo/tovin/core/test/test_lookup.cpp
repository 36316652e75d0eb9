// Lookup utilities, the profile lookup table over written database files and
// the profile scanner.
#include "rps_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin_test;

TEST(LookupUtil, PowersLogarithmsAndDeBruijn)
{
    struct {
        int64_t x;
        int32_t lg;
    } logs[] = {{0, 0}, {1, 0}, {2, 1}, {26, 4}, {28, 4}, {32, 5}, {int64_t(1) << 40, 40}};
    for (auto& c : logs)
        EXPECT_EQ(ilog2(c.x), c.lg) << c.x;
    EXPECT_EQ(iexp(2, 10), 1024);
    EXPECT_EQ(iexp(0, 0), 1);
    EXPECT_EQ(iexp(0, 3), 0);
    EXPECT_EQ(iexp(28, 3), 21952);
    // The largest powers of 4 a nucleotide table asks for: no squaring past
    // the last one (the sanitizer build sees the overflow).
    EXPECT_EQ(iexp(4, 8), 65536);
    EXPECT_EQ(iexp(4, 15), 1 << 30);

    uint8_t out[64];
    debruijn(2, 2, out, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 1, 1}));

    // Order 3 over 4 letters: every word appears exactly once cyclically.
    const uint8_t letters[] = {'A', 'C', 'G', 'T'};
    debruijn(3, 4, out, letters);
    std::set<std::string> words;
    for (int i = 0; i < 64; ++i)
        words.insert(std::string{char(out[i]), char(out[(i + 1) % 64]), char(out[(i + 2) % 64])});
    EXPECT_EQ(words.size(), 64u);
}

struct SRangeList {
    std::vector<SSeqRange>   ranges;
    std::vector<TovinSeqLoc> locs;
    explicit SRangeList(std::vector<SSeqRange> r) : ranges(std::move(r)), locs(ranges.size())
    {
        for (size_t i = 0; i < ranges.size(); ++i) {
            locs[i].seq_range = &ranges[i];
            locs[i].next_loc = i + 1 < ranges.size() ? &locs[i + 1] : nullptr;
        }
    }
    const TovinSeqLoc* Head() const { return locs.empty() ? nullptr : &locs[0]; }
};

TEST(LookupUtil, ExactWordsSkipLettersOutsideTheAlphabet)
{
    // 2 bits per letter: code 4 is outside the alphabet.
    std::vector<uint8_t> residues{0, 1, 2, 3, 4, 1, 2, 3, 0, 1};
    TOVIN_SequenceBlk query = SequenceOver(residues);
    SRangeList ranges({{0, 9}});
    std::vector<int32_t*> backbone(64, nullptr);
    ASSERT_EQ(TovinLookupIndexQueryExactMatches(backbone.data(), 3, 2, 3, &query, ranges.Head()),
              0);
    std::vector<int32_t> starts;
    for (int32_t* list : backbone)
        if (list)
            for (int i = 0; i < list[1]; ++i)
                starts.push_back(list[2 + i]);
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 1, 5, 6, 7}));
    for (int32_t* list : backbone)
        free(list);

    int32_t max_offset = -1;
    SRangeList two({{0, 9}, {20, 35}});
    EXPECT_EQ(EstimateNumTableEntries(two.Head(), &max_offset), 24u);
    EXPECT_EQ(max_offset, 35);
}

TEST(LookupUtil, WordHitListGrowsWhenFull)
{
    int32_t* backbone[1] = {nullptr};
    const uint8_t word[1] = {0};
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(TovinLookupAddWordHit(backbone, 1, 5, word, i), 0);
    EXPECT_EQ(backbone[0][0], 8);
    ASSERT_EQ(TovinLookupAddWordHit(backbone, 1, 5, word, 6), 0);
    EXPECT_EQ(backbone[0][0], 16);
    EXPECT_EQ(backbone[0][1], 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(backbone[0][2 + i], i);
    free(backbone[0]);
}

static uint32_t s_HashAllToOne(uint32_t, uint32_t) { return 1; }

TEST(LookupUtil, HashedWordsChainThroughTheOffsetArray)
{
    // Words (letters of 2 bits, length 2) all collide in cell 1.
    std::vector<uint8_t> residues{1, 2, 1, 2, 3, 3};
    TOVIN_SequenceBlk query = SequenceOver(residues);
    SRangeList ranges({{0, 5}});
    std::vector<BackboneCell> backbone(4);
    memset(backbone.data(), 0, backbone.size() * sizeof(BackboneCell));
    std::vector<int32_t> offsets(8, -7);
    ASSERT_EQ(TovinHashLookupIndexQueryExactMatches(backbone.data(), offsets.data(), 2, 2, 2,
                                                    &query, ranges.Head(), s_HashAllToOne, 2,
                                                    nullptr),
              0);
    // Words: 0 "12", 1 "21", 2 "12", 3 "23", 4 "33".
    BackboneCell* cell = &backbone[1];
    EXPECT_EQ(cell->packed_word, 6);
    EXPECT_EQ(cell->offset_count, 2);
    EXPECT_EQ(cell->chain_head, 3);   // word at 2, stored plus one
    EXPECT_EQ(offsets[3], 1);         // then the word at 0
    EXPECT_EQ(offsets[1], 0);
    std::vector<int32_t> chained;
    for (BackboneCell* c = cell->next_cell; c; c = c->next_cell)
        chained.push_back(c->packed_word);
    EXPECT_EQ(chained, (std::vector<int32_t>{9, 11, 15}));
    BackboneCellFree(cell->next_cell);

    // With presence bits only the marked word is added.
    memset(backbone.data(), 0, backbone.size() * sizeof(BackboneCell));
    uint32_t presence[1] = {1u << 11};
    ASSERT_EQ(TovinHashLookupIndexQueryExactMatches(backbone.data(), offsets.data(), 2, 2, 2,
                                                    &query, ranges.Head(), s_HashAllToOne, 2,
                                                    presence),
              0);
    EXPECT_EQ(backbone[1].packed_word, 11);
    EXPECT_EQ(backbone[1].chain_head, 4);
    EXPECT_EQ(backbone[1].next_cell, nullptr);
    EXPECT_EQ(BackboneCellInit(nullptr, 1, 1), -1);
}

// ---- profile database fixtures ----------------------------------------

static std::vector<int32_t> s_ReadWords(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

TEST(RpsLookup, TableOverWrittenFiles)
{
    for (int alphabet : {26, 28}) {
        SRpsFixture fx;
        fx.alphabet = alphabet;
        fx.word_threshold = 15;
        fx.backbone_offset = 64;
        fx.profiles = {ConsensusProfile({1, 2, 3, 4, 5}, 6, -4, alphabet),
                       ConsensusProfile({5, 4, 3}, 6, -4, alphabet)};
        CRpsFixtureDb db(fx);
        RPSLookupTable* lut = nullptr;
        ASSERT_EQ(RPSLookupTableNew(db.Info(), &lut), 0);
        EXPECT_EQ(lut->alphabet_letters, alphabet);
        EXPECT_EQ(lut->bits_per_letter, 5);
        EXPECT_EQ(lut->cell_count, 32768);
        EXPECT_EQ(lut->index_mask, 32767);
        EXPECT_EQ(lut->word_size, 3);
        EXPECT_EQ(lut->profile_count, 2);
        EXPECT_EQ(lut->profile_starts[1], 6);
        EXPECT_EQ(lut->profile_starts[2], 10);
        EXPECT_EQ(lut->bucket_count, 1);
        // Row 7 is the second profile's second position.
        EXPECT_EQ(lut->score_rows[7][4], 6);
        EXPECT_EQ(lut->score_rows[7][3], -4);
        EXPECT_EQ(lut->score_rows[5][0], kScoreMin);  // separator
        // The 16-bit copy holds every row, the last separator included.
        ASSERT_NE(lut->narrow_rows, nullptr);
        for (int r = 0; r <= 10; ++r)
            for (int a = 0; a < alphabet; ++a)
                ASSERT_EQ(lut->narrow_rows[r * alphabet + a], lut->score_rows[r][a]) << r;
        // Words 123, 234, 345 and 543: one hit each, the row of the last letter.
        const int32_t w543 = (5 << 10) | (4 << 5) | 3;
        EXPECT_EQ(lut->cells[w543].num_used, 1);
        EXPECT_EQ(lut->cells[w543].entries[0], 8);
        int present = 0;
        for (int i = 0; i < lut->cell_count; ++i)
            present += (lut->presence_bits[i >> 5] >> (i & 31)) & 1;
        EXPECT_EQ(present, 4);
        RPSLookupTableDestruct(lut);
    }
}

// Files of unknown size are not range-checked: a score past 16 bits is then
// read from the rows themselves, without the 16-bit copy.
TEST(RpsLookup, ScoresPastSixteenBitsKeepNoNarrowCopy)
{
    for (int32_t big : {32767, 32768, -32769}) {
        SRpsFixture fx;
        fx.word_threshold = 15;
        TProfile p = ConsensusProfile({1, 2, 3, 4}, 6, -4, 28);
        p[2][7] = big;
        fx.profiles = {p};
        CRpsFixtureDb db(fx);
        TovinRPSInfo info = *db.Info();
        info.profile_size = 0;
        info.lookup_size = 0;
        RPSLookupTable* lut = nullptr;
        ASSERT_EQ(RPSLookupTableNew(&info, &lut), 0);
        EXPECT_EQ(lut->narrow_rows != nullptr, big == 32767) << big;
        EXPECT_EQ(lut->score_rows[2][7], big);
        RPSLookupTableDestruct(lut);
    }
}

// The vector bounds agree with the word-by-word ones wherever the
// extreme sits: in either lane pair, in the tail past the last step, first.
TEST(RpsLookup, WordBoundsStepwiseMatchTheScalarOnes)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(-1000, 1000);
    for (int64_t count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 1001}) {
        std::vector<int32_t> words(count);
        for (int32_t& w : words)
            w = any(rng);
        std::vector<int64_t> spots{0, count / 2, count - 1};
        for (int64_t spot : spots) {
            if (spot < 0 || spot >= count)
                continue;
            for (int32_t extreme : {INT32_MIN, INT32_MAX, -32769, 32768}) {
                std::vector<int32_t> v = words;
                v[spot] = extreme;
                int32_t lo = 0, hi = 0, slo = 0, shi = 0;
                TovinRPSWordBounds(v.data(), count, &lo, &hi);
                TovinRPSWordBounds(v.data(), count, &slo, &shi, true);
                EXPECT_EQ(lo, slo) << count << " " << spot << " " << extreme;
                EXPECT_EQ(hi, shi) << count << " " << spot << " " << extreme;
                EXPECT_EQ(lo, *std::min_element(v.begin(), v.end()));
                EXPECT_EQ(hi, *std::max_element(v.begin(), v.end()));
            }
        }
    }
    int32_t lo = 0, hi = 0;
    TovinRPSWordBounds(nullptr, 0, &lo, &hi);
    EXPECT_EQ(lo, INT32_MAX);
    EXPECT_EQ(hi, INT32_MIN);
}

// The vector narrowing gives the word-by-word one for every length around
// its step and at both ends of the 16-bit range, with or without a
// difference taken first.
TEST(RpsLookup, NarrowWordsStepwiseMatchTheScalarOnes)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    for (int32_t less : {0, 40002, -3})
        for (int64_t count : {0, 1, 7, 8, 9, 15, 16, 17, 1001}) {
            std::vector<int32_t> words(count);
            for (int32_t& w : words)
                w = any(rng) + less;
            if (count > 2) {
                words[0] = INT16_MIN + less;
                words[count - 1] = INT16_MAX + less;
                words[count / 2] = -1 + less;
            }
            std::vector<int16_t> vector(count + 1, 77), scalar(count + 1, 77);
            TovinRPSNarrowWords(words.data(), count, vector.data(), false, less);
            TovinRPSNarrowWords(words.data(), count, scalar.data(), true, less);
            EXPECT_EQ(scalar, vector) << count;
            EXPECT_EQ(77, vector[count]) << count;  // nothing past the words
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(words[i] - less, scalar[i]) << less << " " << count << " " << i;
        }
}

// The vector test of ascending words agrees with the word-by-word one for
// every length around its step, with a fall at each place, a tie kept.
TEST(RpsLookup, AscendingStepwiseMatchesTheScalarTest)
{
    for (int64_t count : {0, 1, 2, 4, 5, 6, 8, 9, 13, 16, 17, 18, 21, 33, 64}) {
        std::vector<int32_t> words(count);
        for (int64_t i = 0; i < count; ++i)
            words[i] = static_cast<int32_t>(3 * i - 7);
        if (count > 3)
            words[2] = words[1];
        EXPECT_TRUE(TovinRPSAscending(words.data(), count, false)) << count;
        EXPECT_TRUE(TovinRPSAscending(words.data(), count, true)) << count;
        for (int64_t at = 1; at < count; ++at) {
            std::vector<int32_t> fall = words;
            fall[at] = fall[at - 1] - 1;
            EXPECT_FALSE(TovinRPSAscending(fall.data(), count, false)) << count << " " << at;
            EXPECT_FALSE(TovinRPSAscending(fall.data(), count, true)) << count << " " << at;
        }
    }
}

// Packed bucket counts: the vector packing agrees with the count-by-count
// one, which holds each count to 15 in its nibble, around 15 and up to the
// largest count the cut allows, at every place.
TEST(RpsLookup, PackedCountsStepwiseMatchTheScalarOnes)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> any(0, 0xFFFF), few(0, 20);
    for (int32_t value : {0, 1, 14, 15, 16, 255, 256, 0x7FFF, 0x8000, 0xFFFF})
        for (int at = 0; at < 16; ++at) {
            int32_t sizes[16] = {};
            for (int32_t& k : sizes)
                k = at % 2 ? few(rng) : 0;
            sizes[at] = value;
            int32_t long_vector = -1, long_scalar = -1;
            const uint64_t vector = TovinRPSPackCounts(sizes, &long_vector, false);
            const uint64_t scalar = TovinRPSPackCounts(sizes, &long_scalar, true);
            ASSERT_EQ(scalar, vector) << value << " " << at;
            ASSERT_EQ(long_scalar, long_vector) << value << " " << at;
            EXPECT_EQ(uint64_t(std::min(value, 15)), scalar >> 4 * at & 15) << value << " " << at;
        }
    for (int round = 0; round < 200; ++round) {
        int32_t sizes[16];
        for (int32_t& k : sizes)
            k = round % 2 ? any(rng) : few(rng);
        int32_t long_vector = -1, long_scalar = -1;
        ASSERT_EQ(TovinRPSPackCounts(sizes, &long_scalar, true),
                  TovinRPSPackCounts(sizes, &long_vector, false));
        ASSERT_EQ(std::count_if(sizes, sizes + 16, [](int32_t k) { return k >= 15; }), long_scalar);
        ASSERT_EQ(long_scalar, long_vector);
    }
}

// A prepared table reads the files alone; given its copies, it holds those
// a new table makes, word for word, and asking again changes nothing.
TEST(RpsLookup, PreparedTableFinishedAsANewOne)
{
    SRpsFixture fx;
    fx.word_threshold = 11;
    fx.profiles = {ConsensusProfile({1, 2, 3, 4, 5, 6, 7, 1, 2, 3}, 6, -4, 28),
                   ConsensusProfile({5, 4, 3, 1, 2, 3}, 6, -4, 28)};
    CRpsFixtureDb db(fx);
    RPSLookupTable* whole = nullptr;
    RPSLookupTable* prepared = nullptr;
    ASSERT_EQ(RPSLookupTableNew(db.Info(), &whole), 0);
    ASSERT_EQ(RPSLookupTablePrepare(db.Info(), &prepared), 0);
    EXPECT_EQ(nullptr, prepared->narrow_rows);
    EXPECT_EQ(nullptr, prepared->range_hits);
    ASSERT_NE(nullptr, whole->narrow_rows);
    ASSERT_NE(nullptr, whole->range_hits);
    for (int round = 0; round < 2; ++round) {
        RPSLookupTableNarrowRows(prepared);
        ASSERT_NE(nullptr, prepared->narrow_rows);
        EXPECT_EQ(round == 0, prepared->range_hits == nullptr);
        RPSLookupTableCutHits(prepared);
        ASSERT_NE(nullptr, prepared->range_hits);
        const int64_t scores = int64_t(whole->profile_starts[2] + 1) * whole->alphabet_letters;
        EXPECT_EQ(0, memcmp(whole->narrow_rows, prepared->narrow_rows, scores * 2));
        ASSERT_EQ(whole->range_count, prepared->range_count);
        const int64_t starts = int64_t(whole->range_count) * (whole->cell_count + 1);
        ASSERT_EQ(0, memcmp(whole->range_starts, prepared->range_starts, starts * 4));
        const int64_t hits = whole->range_starts[starts - 1] + kRPSRunPad;
        EXPECT_EQ(0, memcmp(whole->range_hits, prepared->range_hits, hits * 2));
    }
    // A share takes what the table has when it is made.
    RPSLookupTable* share = nullptr;
    ASSERT_EQ(RPSLookupTableShare(prepared, &share), 0);
    EXPECT_EQ(prepared->range_hits, share->range_hits);
    RPSLookupTableNarrowRows(share);  // not a table of its own: left alone
    RPSLookupTableCutHits(share);
    RPSLookupTableDestruct(share);
    RPSLookupTableDestruct(prepared);
    RPSLookupTableDestruct(whole);
}

TEST(RpsLookup, BucketCountsFollowTheDatabaseLength)
{
    struct {
        int profile_length;
        int buckets;
    } cases[] = {{4094, 2}, {4095, 3}, {0, 1}};
    for (auto& c : cases) {
        SRpsFixture fx;
        fx.word_threshold = 1000;  // no words: only the sizes matter
        fx.allow_empty_profiles = true;
        fx.profiles = {TProfile(c.profile_length, TRow(28, 0))};
        CRpsFixtureDb db(fx);
        RPSLookupTable* lut = nullptr;
        ASSERT_EQ(RPSLookupTableNew(db.Info(), &lut), 0);
        EXPECT_EQ(lut->bucket_count, c.buckets) << c.profile_length;
        EXPECT_EQ(lut->profile_starts[1], c.profile_length ? c.profile_length + 1 : 0);
        for (int b = 0; b < lut->bucket_count; ++b)
            EXPECT_EQ(lut->buckets[b].capacity, 1000);
        RPSLookupTableDestruct(lut);
    }
}

TEST(RpsLookup, BadMagicNumbersFailAndLeaveADestroyableTable)
{
    SRpsFixture fx;
    fx.word_threshold = 15;
    fx.profiles = {ConsensusProfile({1, 2, 3, 4})};
    CRpsFixtureDb db(fx);

    // The other byte order is as bad as any other value.
    db.PatchWord(".loo", 0, 0x1E1E0000);
    RPSLookupTable* lut = nullptr;
    EXPECT_EQ(RPSLookupTableNew(db.Info(), &lut), -1);
    ASSERT_NE(lut, nullptr);
    RPSLookupTableDestruct(lut);

    db.PatchWord(".loo", 0, kRPSMagic28);
    db.PatchWord(".rps", 0, 7704);
    lut = nullptr;
    EXPECT_EQ(RPSLookupTableNew(db.Info(), &lut), -2);
    ASSERT_NE(lut, nullptr);
    EXPECT_NE(lut->presence_bits, nullptr);
    RPSLookupTableDestruct(lut);
    EXPECT_EQ(RPSLookupTableDestruct(nullptr), nullptr);
}

TEST(RpsLookup, FilesPointingOutsideThemselvesAreRefused)
{
    SRpsFixture fx;
    fx.word_threshold = 15;
    // Word 111 occurs at four positions: its cell uses the overflow area.
    fx.profiles = {ConsensusProfile({1, 1, 1, 1, 1, 1, 2})};
    const long cell_111 = 9 + ((1 << 10) | (1 << 5) | 1) * 4;
    const long cell_112 = 9 + ((1 << 10) | (1 << 5) | 2) * 4;
    const long overflow = 9 + ((1 << 15) + 1) * 4;  // after the backbone's cells
    struct {
        const char* ext;
        long        word;
        int32_t     value;
        int         status;
    } cases[] = {
        {".loo", 8, 1 << 24, -1},           // backbone beyond the file
        {".loo", 8, 34, -1},                // backbone not word aligned
        {".loo", 4, 1 << 24, -1},           // overflow area beyond the file
        {".loo", cell_112 + 1, 9, -1},      // hit past the last row (8)
        {".loo", cell_112 + 1, 1, -1},      // hit before a word's last letter
        {".loo", cell_111 + 2, 4 * 3, -1},  // overflow run past its area
        {".loo", cell_111 + 2, -4, -1},
        {".loo", overflow, 9, -1},          // overflow hit past the last row
        {".loo", overflow + 2, 1, -1},      // overflow hit before a word's last letter
        {".rps", 1, 1 << 24, -2},           // more profiles than the file holds
        {".rps", 2, 3, -2},                 // first profile not at row 0
        {".rps", 3, 1 << 24, -2},           // rows beyond the file
        {".rps", 3, -1, -2},
        {".rps", 4, kScoreMax + 1, -2},     // a score the extensions overflow on
        {".rps", 4 + 8 * 28 - 1, kScoreMin - 1, -2},
    };
    CRpsFixtureDb db(fx);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(db.Info(), &lut), 0);
    EXPECT_EQ(lut->cells[(1 << 10) | (1 << 5) | 1].num_used, 4);
    EXPECT_EQ(lut->overflow_count, 3);
    RPSLookupTableDestruct(lut);
    for (auto& c : cases) {
        std::vector<int32_t> words = s_ReadWords(db.Base() + c.ext);
        db.PatchWord(c.ext, c.word, c.value);
        lut = nullptr;
        EXPECT_EQ(RPSLookupTableNew(db.Info(), &lut), c.status) << c.ext << " " << c.word;
        RPSLookupTableDestruct(lut);
        db.PatchWord(c.ext, c.word, words[c.word]);
    }
}

namespace {

// The resident kilobytes of the mapping that begins at `at`, or -1.
long s_MappingResidentKb(const void* at)
{
    FILE* maps = fopen("/proc/self/smaps", "r");
    if (!maps)
        return -1;
    char line[512];
    bool inside = false;
    long kb = -1;
    while (kb < 0 && fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        char space = 0;
        if (sscanf(line, "%lx-%lx%c", &lo, &hi, &space) == 3 && space == ' ')
            inside = lo == reinterpret_cast<uintptr_t>(at);
        else if (inside && strncmp(line, "Rss:", 4) == 0)
            kb = atol(line + 4);
    }
    fclose(maps);
    return kb;
}

}  // namespace

// A file's pages go in whole blocks of 2 MB around the range, read the
// same again, and the drop stops at the mapping's whole pages: memory
// beside it, inside the same block, keeps what was written there.
TEST(RpsLookup, DroppedFilePagesStopAtTheMapping)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t block = size_t(1) << 21;
    CTempDir dir;
    const std::string path = dir.Path() + "/pages";
    for (const size_t size : {page, 3 * page + 100}) {
        SCOPED_TRACE(size);
        std::vector<char> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(1 + i % 251);
        {
            FILE* out = fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(fwrite(bytes.data(), 1, size, out), size);
            fclose(out);
        }
        // Anonymous memory on both sides of the file, in one block.
        const size_t mapped = (size + page - 1) / page * page;
        const size_t room = 2 * block;
        char* area = static_cast<char*>(
            mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(area, MAP_FAILED);
        char* const at = reinterpret_cast<char*>(
            (reinterpret_cast<uintptr_t>(area) + block - 1) / block * block + page);
        ASSERT_LE(at + mapped + page, area + room);
        memset(at - page, 'a', page);
        memset(at + mapped, 'z', page);
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char* const file = static_cast<char*>(
            mmap(at, size, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0));
        close(fd);
        ASSERT_EQ(file, at);
        ASSERT_EQ(0, memcmp(file, bytes.data(), size));
        ASSERT_EQ(s_MappingResidentKb(file), long(mapped / 1024));

        // Every whole page goes, a ragged last one stays.
        TovinRPSDropFilePages(file, size, file + size / 2, 8, true);
        EXPECT_EQ(s_MappingResidentKb(file), long((mapped - size / page * page) / 1024));
        EXPECT_EQ(0, memcmp(file, bytes.data(), size));
        EXPECT_EQ(std::string(at - page, page), std::string(page, 'a'));
        EXPECT_EQ(std::string(at + mapped, page), std::string(page, 'z'));
        munmap(area, room);
    }
}

TEST(RpsLookup, ProfileCountsAndOffsetsMustFitTheFile)
{
    // Magic, count, offsets, then the rows: two profiles of 1 and 2 rows,
    // each with the row that ends it, 28 words a row.
    std::vector<int32_t> words = {kRPSMagic28, 2, 0, 2, 5};
    words.resize(words.size() + 6 * 28, 0);
    const size_t bytes = words.size() * 4;
    struct {
        long    word;
        int32_t value;
        size_t  size;
        bool    fits;
    } cases[] = {
        {1, 2, bytes, true},
        {1, 2, bytes - 4, false},        // the last row cut short
        {1, 0, 12 + 28 * 4, true},       // no profiles: one offset, the ending row
        {1, 3, bytes, false},            // offsets read past the file's rows
        {1, -1, bytes, false},           // a negative count
        {1, INT32_MIN + 3, bytes, false},
        {3, 6, bytes, false},            // offsets going down
        {1, 2, 4, false},                // shorter than the count
    };
    for (const auto& c : cases) {
        std::vector<int32_t> w = words;
        w[c.word] = c.value;
        EXPECT_EQ(TovinRPSProfilesFitFile(reinterpret_cast<const TovinRPSProfileHeader*>(w.data()),
                                          28, c.size),
                  c.fits)
            << c.word << " " << c.value << " " << c.size;
    }
}

TEST(LookupWrap, ProfileTableIsBuiltOrRefused)
{
    SRpsFixture fx;
    fx.alphabet = 26;
    fx.word_threshold = 15;
    fx.profiles = {ConsensusProfile({1, 2, 3, 4}, 6, -4, 26)};
    CRpsFixtureDb db(fx);

    LookupTableOptions options;
    memset(&options, 0, sizeof options);
    options.lut_type = eLookupRps;
    options.word_size = 3;
    std::vector<uint8_t> residues{1, 26, 27, 3, 25};
    TOVIN_SequenceBlk query = SequenceOver(residues);

    LookupTableWrap* wrap = nullptr;
    Tovin_Message* msgs = nullptr;
    ASSERT_EQ(LookupTableWrapInit(&query, &options, nullptr, nullptr, nullptr, &wrap, db.Info(),
                                  &msgs),
              0);
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->kind, eLookupRps);
    EXPECT_NE(wrap->table, nullptr);
    EXPECT_EQ(GetOffsetArraySize(wrap), 4096);
    EXPECT_EQ(msgs, nullptr);
    // Letters the 26-letter profiles have no scores for become X.
    EXPECT_EQ(residues, (std::vector<uint8_t>{1, 21, 21, 3, 25}));
    EXPECT_EQ(LookupTableWrapFree(wrap), nullptr);
    EXPECT_EQ(LookupTableWrapFree(nullptr), nullptr);

    // A corrupt lookup file is reported instead of handing out unset cells.
    for (const char* ext : {".loo", ".rps"}) {
        db.PatchWord(ext, 0, 1234);
        wrap = reinterpret_cast<LookupTableWrap*>(&db);
        int16_t status = LookupTableWrapInit(&query, &options, nullptr, nullptr, nullptr, &wrap,
                                             db.Info(), &msgs);
        EXPECT_NE(status, 0) << ext;
        EXPECT_EQ(wrap, nullptr);
        ASSERT_NE(msgs, nullptr);
        EXPECT_EQ(msgs->level, eSeverityError);
        msgs = Tovin_MessageFree(msgs);
        db.PatchWord(ext, 0, kRPSMagic26);
    }

    // No files at all, or a kind not available, fail the same way.
    EXPECT_EQ(LookupTableWrapInit(&query, &options, nullptr, nullptr, nullptr, &wrap, nullptr,
                                  &msgs),
              kTovinStatusInvalidArgument);
    EXPECT_EQ(wrap, nullptr);
    msgs = Tovin_MessageFree(msgs);
    options.lut_type = eLookupIndexedMQ;
    ASSERT_EQ(LookupTableWrapInit(&query, &options, nullptr, nullptr, nullptr, &wrap, nullptr,
                                  &msgs),
              0);
    EXPECT_EQ(wrap->table, nullptr);
    LookupTableWrapFree(wrap);
}

// The ".freq" rows and the ".aux" K values are read by profile number: a
// file that cannot hold every profile's is refused by name before any read.
TEST(LookupWrap, CompanionFilesTooSmallForTheProfilesAreRefused)
{
    SRpsFixture fx;
    fx.profiles = {ConsensusProfile({1, 2, 3, 4}), ConsensusProfile({5, 6, 7})};
    CRpsFixtureDb db(fx);
    const size_t n = fx.profiles.size(), rows = 9;  // 4 + 1 + 3 + 1
    const size_t all_rows = 4 * (n + 3 + 28 * rows);
    std::vector<double> karlin_k{0.1, 0.2};

    LookupTableOptions options;
    memset(&options, 0, sizeof options);
    options.lut_type = eLookupRps;
    struct {
        const char* what;
        size_t      freq_bytes;   // 0: as written
        int32_t     k_count;
        bool        k_given;
        int16_t     status;
        const char* file;         // named by the message
    } cases[] = {
        {"as written", 0, 2, true, 0, nullptr},
        {"no K values: the query's K is used", 0, 0, false, 0, nullptr},
        {"one K short", 0, 1, true, kRPSKarlinKTooFew, ".aux"},
        {"no K pairs read", 0, 0, true, kRPSKarlinKTooFew, ".aux"},
        // cuts of ".freq", each shorter than the one before
        {"the row after the last profile is never read", all_rows, 2, true, 0, nullptr},
        {"last profile row missing", all_rows - 4, 2, true, kRPSFreqRatiosTooShort, ".freq"},
        {"header only", 8, 2, true, kRPSFreqRatiosTooShort, ".freq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.freq_bytes)
            db.Truncate(".freq", c.freq_bytes);
        TovinRPSInfo info = *db.Info();
        info.aux_info.karlin_k = c.k_given ? karlin_k.data() : nullptr;
        info.aux_info.karlin_k_count = c.k_count;
        LookupTableWrap* wrap = nullptr;
        Tovin_Message* msgs = nullptr;
        EXPECT_EQ(LookupTableWrapInit(nullptr, &options, nullptr, nullptr, nullptr, &wrap, &info,
                                      &msgs),
                  c.status);
        if (c.status) {
            EXPECT_EQ(wrap, nullptr);
            ASSERT_NE(msgs, nullptr);
            EXPECT_NE(std::string(msgs->text).find(c.file), std::string::npos)
                << msgs->text;
        }
        LookupTableWrapFree(wrap);
        Tovin_MessageFree(msgs);
    }
}

// ---- the profile scanner ------------------------------------------------

struct SHit {
    int32_t q, s;
    bool operator<(const SHit& o) const { return q != o.q ? q < o.q : s < o.s; }
    bool operator==(const SHit& o) const { return q == o.q && s == o.s; }
};

// Hits of one scan call in bucket order, checked to be in subject order
// within each bucket.
static std::vector<SHit> s_BucketHits(const RPSLookupTable* lut)
{
    std::vector<SHit> hits;
    for (int b = 0; b < lut->bucket_count; ++b) {
        const RPSBucket& bucket = lut->buckets[b];
        for (int i = 0; i < bucket.used; ++i) {
            const TovinOffsetPair& p = bucket.pairs[i];
            EXPECT_EQ(p.q_off / 2048, b);
            if (i > 0) {
                EXPECT_LE(bucket.pairs[i - 1].s_off, p.s_off);
            }
            hits.push_back({p.q_off, p.s_off});
        }
    }
    return hits;
}

TEST(RpsScan, FindsEveryWordOfTheTableInBucketOrder)
{
    std::mt19937 rng(7);
    SRpsFixture fx;
    fx.word_threshold = 15;
    std::vector<uint8_t> family = RandomLetters(rng, 2100);
    fx.profiles = {ConsensusProfile(std::vector<uint8_t>(family.begin(), family.begin() + 60)),
                   ConsensusProfile(std::vector<uint8_t>(family.begin() + 60, family.end()))};
    CRpsFixtureDb db(fx);
    LookupTableOptions options;
    memset(&options, 0, sizeof options);
    options.lut_type = eLookupRps;
    LookupTableWrap* wrap = nullptr;
    ASSERT_EQ(LookupTableWrapInit(nullptr, &options, nullptr, nullptr, nullptr, &wrap, db.Info(),
                                  nullptr),
              0);
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(wrap->table);
    ASSERT_EQ(lut->bucket_count, 2);

    // Plant a word of the first profile and one far into the second, whose
    // database offset lies in the second bucket.
    std::vector<uint8_t> query = RandomLetters(rng, 300);
    std::copy(family.begin() + 10, family.begin() + 20, query.begin() + 50);
    std::copy(family.begin() + 2050, family.begin() + 2060, query.begin() + 200);
    TOVIN_SequenceBlk subject = SequenceOver(query);

    std::vector<std::vector<int32_t>> cells = fx.WordHits();
    std::vector<SHit> expected;
    for (int s = 0; s + 3 <= (int)query.size(); ++s)
        for (int32_t v : cells[(query[s] << 10) | (query[s + 1] << 5) | query[s + 2]])
            expected.push_back({v - 2, s});
    std::sort(expected.begin(), expected.end());
    ASSERT_GE(expected.size(), 16u);
    EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), SHit{10, 50}));
    EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), SHit{2050 + 1, 200}));

    int32_t offset = 0;
    int32_t found = TovinRPSScanSubject(wrap, &subject, &offset);
    EXPECT_EQ(offset, 298);
    EXPECT_EQ(found, (int)expected.size());
    std::vector<SHit> hits = s_BucketHits(lut);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, expected);

    // A new call empties the buckets first; a scan from the end finds nothing.
    EXPECT_EQ(TovinRPSScanSubject(wrap, &subject, &offset), 0);
    EXPECT_TRUE(s_BucketHits(lut).empty());
    LookupTableWrapFree(wrap);
}

// Scanned range by range of the cut hits, each bucket of `lut` gets the
// hits of the whole scan of `subject` in the same order, and the ranges'
// hits add up to the count without a scan.
// A `lift` of 0 or more asks the ranges for twice the subject offset plus
// the lift in each hit's high half.
static void s_ExpectRangesAsWhole(RPSLookupTable* lut, TOVIN_SequenceBlk& subject,
                                  const TOVIN_SequenceBlk* next_subject = nullptr,
                                  int32_t lift = -1)
{
    RPSPackedBucket* whole = lut->batch_buckets;
    RPSPackedBucket* ranged = lut->batch_buckets + lut->bucket_count;
    int32_t offset = 0;
    const int32_t found = TovinRPSScanSubjectPacked(lut, whole, &subject, &offset);
    EXPECT_EQ(TovinRPSCountHits(lut, &subject), found);
    const int32_t per_range = 1 << (kRPSRangeBits - kRPSBucketBits);
    int32_t total = 0;
    for (int32_t r = 0; r < lut->range_count; ++r) {
        total += TovinRPSScanSubjectRange(lut, ranged, &subject, r, next_subject, lift);
        const int32_t end = std::min(lut->bucket_count, (r + 1) * per_range);
        for (int32_t b = r * per_range; b < end; ++b) {
            const RPSPackedBucket& a = whole[b];
            const RPSPackedBucket& c = ranged[b - r * per_range];
            ASSERT_EQ(a.used, c.used) << "bucket " << b;
            std::vector<uint32_t> expected(a.hits, a.hits + a.used);
            if (lift >= 0)
                for (uint32_t& h : expected)
                    h = ((h >> 16) * 2 + uint32_t(lift)) << 16 | (h & 0xFFFF);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), c.hits)) << "bucket " << b;
        }
    }
    EXPECT_EQ(total, found);
}

// Scanned range by range of the cut hits, each bucket gets the hits of the
// whole scan in the same order, on both sides of the ranges' edges; the
// count without a scan agrees.
// Two profiles of one random family, over three ranges of cut hits.
static SRpsFixture s_ThreeRanges(std::mt19937& rng, std::vector<uint8_t>* family)
{
    SRpsFixture fx;
    fx.word_threshold = 15;
    const int32_t range = 1 << kRPSRangeBits;
    *family = RandomLetters(rng, 2 * range + 4000);
    fx.profiles = {
        ConsensusProfile(std::vector<uint8_t>(family->begin(), family->begin() + range + 5)),
        ConsensusProfile(std::vector<uint8_t>(family->begin() + range + 5, family->end()))};
    return fx;
}

TEST(RpsScan, RangesOfCutHitsFillEachBucketAsTheWholeScan)
{
    std::mt19937 rng(17);
    const int32_t range = 1 << kRPSRangeBits;
    std::vector<uint8_t> family;
    CRpsFixtureDb db(s_ThreeRanges(rng, &family));
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(db.Info(), &lut), 0);
    ASSERT_NE(lut->range_hits, nullptr);
    ASSERT_EQ(lut->range_count, 3);
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);

    std::vector<uint8_t> query = RandomLetters(rng, 500);
    for (int r : {1, 2})
        std::copy(family.begin() + r * range - 6, family.begin() + r * range + 6,
                  query.begin() + 100 * r);
    TOVIN_SequenceBlk subject = SequenceOver(query);
    s_ExpectRangesAsWhole(lut, subject);
    s_ExpectRangesAsWhole(lut, subject, nullptr, 74);
    const int32_t per_range = 1 << (kRPSRangeBits - kRPSBucketBits);
    EXPECT_GT(lut->batch_buckets[per_range - 1].used, 0);
    EXPECT_GT(lut->batch_buckets[per_range].used, 0);
    RPSLookupTableDestruct(lut);
}

// Sets of buckets that scanned whole subjects before the table had its cut
// hits, kept for the next shares or still in use then, come back trimmed to
// the buckets a scan of cut hits fills, and fill as before when a whole
// scan needs them again.
TEST(RpsScan, SetsOfWholeScansAreTrimmedOnceTheHitsAreCut)
{
    std::mt19937 rng(23);
    std::vector<uint8_t> family;
    CRpsFixtureDb db(s_ThreeRanges(rng, &family));
    RPSLookupTable* prepared = nullptr;
    ASSERT_EQ(RPSLookupTablePrepare(db.Info(), &prepared), 0);
    ASSERT_EQ(prepared->range_hits, nullptr);
    const int32_t per_range = 1 << (kRPSRangeBits - kRPSBucketBits);
    ASSERT_GT(prepared->bucket_count, 2 * per_range);

    // Most of the family as one subject: every bucket is filled past its
    // first block.
    std::vector<uint8_t> residues(family.begin() + 1000, family.begin() + 61000);
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    auto whole_scan = [&](RPSLookupTable* share) {
        ASSERT_EQ(RPSLookupTableBatchReady(share), 0);
        int32_t offset = 0;
        ASSERT_GT(TovinRPSScanSubjectPacked(share, share->batch_buckets, &subject, &offset), 0);
        ASSERT_GT(share->batch_buckets[2 * per_range].capacity, int32_t(kRPSBucketInit));
    };
    auto trimmed = [&](const RPSLookupTable* share) {
        const RPSPackedBucket* set = share->batch_buckets;
        for (int32_t b = per_range; b < share->bucket_count; ++b)
            if (set[b].capacity != kRPSBucketInit || set[b].used != 0)
                return false;
        return set[0].capacity > kRPSBucketInit;  // the first ones kept
    };
    RPSLookupTable* kept = nullptr;
    RPSLookupTable* in_use = nullptr;
    ASSERT_EQ(RPSLookupTableShare(prepared, &kept), 0);
    ASSERT_EQ(RPSLookupTableShare(prepared, &in_use), 0);
    whole_scan(kept);
    whole_scan(in_use);
    const RPSPackedBucket* kept_set = kept->batch_buckets;
    const RPSPackedBucket* in_use_set = in_use->batch_buckets;
    RPSLookupTableDestruct(kept);

    RPSLookupTableCutHits(prepared);
    ASSERT_NE(prepared->range_hits, nullptr);
    RPSLookupTable* after = nullptr;
    ASSERT_EQ(RPSLookupTableShare(prepared, &after), 0);
    ASSERT_EQ(after->batch_buckets, kept_set);
    EXPECT_TRUE(trimmed(after));
    s_ExpectRangesAsWhole(after, subject);
    RPSLookupTableDestruct(after);

    RPSLookupTableDestruct(in_use);
    ASSERT_EQ(RPSLookupTableShare(prepared, &after), 0);
    ASSERT_EQ(after->batch_buckets, in_use_set);
    EXPECT_TRUE(trimmed(after));
    s_ExpectRangesAsWhole(after, subject);
    RPSLookupTableDestruct(after);
    RPSLookupTableDestruct(prepared);
}

// A lookup file and one profile of `length` rows made by hand, the cells'
// hits in the order given (the last offset of each word).
struct SCellsByHand {
    std::vector<int32_t> loo, rps;
    TovinRPSInfo         info;
    SCellsByHand(const std::map<int32_t, std::vector<int32_t>>& cells, int32_t length)
    {
        std::vector<int32_t> overflow;
        loo.assign(9 + 32769 * 4, 0);
        for (auto& c : cells) {
            int32_t* cell = &loo[9 + c.first * 4];
            const std::vector<int32_t>& hits = c.second;
            cell[0] = static_cast<int32_t>(hits.size());
            if (hits.size() <= 3) {
                std::copy(hits.begin(), hits.end(), cell + 1);
                continue;
            }
            cell[1] = hits[0];
            cell[2] = static_cast<int32_t>(overflow.size()) * 4;
            overflow.insert(overflow.end(), hits.begin() + 1, hits.end());
        }
        loo.insert(loo.end(), overflow.begin(), overflow.end());
        loo[0] = kRPSMagic28;
        loo[4] = static_cast<int32_t>(overflow.size());
        loo[8] = 36;
        rps = {kRPSMagic28, 1, 0, length};
        rps.resize(rps.size() + size_t(length + 1) * 28, -1);
        memset(&info, 0, sizeof info);
        info.lookup_header = reinterpret_cast<const TovinRPSLookupFileHeader*>(loo.data());
        info.profile_header = reinterpret_cast<const TovinRPSProfileHeader*>(rps.data());
    }
};

// The cut hits keep each bucket's hits in the cell's order when the cell is
// not in database order, on both sides of the count that takes a word of
// its own, and when the buckets grow out of their first block.
TEST(RpsScan, CellsOutOfOrderReachEachBucketInTheCellsOrder)
{
    const int32_t range = 1 << kRPSRangeBits;
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_c = (3 << 10) | (3 << 5) | 3;
    const int32_t word_d = (4 << 10) | (4 << 5) | 4;
    const int32_t word_e = (5 << 10) | (5 << 5) | 5;
    // Bucket 1 before bucket 0 and back, two ranges interleaved, a range's
    // last offset and the next one's first.
    std::vector<int32_t> mixed{2100, 40, 2050, range + 7, 41, 2 * range + 3,
                               range + 1,   2101, range + 1, 42,   range - 1 + 2, range + 2};
    // More hits of one bucket than its first block holds, in falling order.
    std::vector<int32_t> many;
    for (int32_t i = kRPSBucketInit + 500; i > 0; --i)
        many.push_back(range + 2 + (i * 7) % kRPSBucketSize);
    // Buckets of 14, 15 and 16 hits.
    std::vector<int32_t> near_15;
    for (int32_t n : {14, 15, 16})
        for (int32_t i = 0; i < n; ++i)
            near_15.push_back(n * kRPSBucketSize + 100 - i);
    SCellsByHand hand(
        {{word_a, mixed}, {word_c, many}, {word_d, {3, range + 4}}, {word_e, near_15}},
        2 * range + 100);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
    ASSERT_NE(lut->range_hits, nullptr);
    ASSERT_EQ(lut->range_count, 3);
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
    std::vector<uint8_t> residues{1, 1, 1, 1, 3, 3, 3, 4, 4, 4, 1, 1, 1, 5, 5, 5, 5};
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    s_ExpectRangesAsWhole(lut, subject);
    RPSLookupTableDestruct(lut);
}

// Cells in database order: buckets of 14, 15 and 16 hits, ranges left out
// between others, a range's last offset and the next one's first, each
// bucket's hits as the whole scan gives them.
TEST(RpsScan, CellsInOrderCountLongBucketsInAWordOfTheirOwn)
{
    const int32_t range = 1 << kRPSRangeBits;
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_c = (3 << 10) | (3 << 5) | 3;
    std::vector<int32_t> long_runs;
    for (int32_t n : {14, 15, 16})
        for (int32_t i = 0; i < n; ++i)
            long_runs.push_back(n * kRPSBucketSize + 100 + i);
    for (int32_t i = 0; i < 15; ++i)
        long_runs.push_back(range + 15 * kRPSBucketSize + 2 + i);  // a range's last bucket
    long_runs.push_back(3 * range + 5);
    const std::vector<int32_t> edges{2, 40, 40, range + 1, range + 2, 3 * range + 1};
    // The cell's first hit opens a long bucket, ties at the bucket's end,
    // and the next bucket starts on its first offset.
    const int32_t word_d = (4 << 10) | (4 << 5) | 4;
    std::vector<int32_t> first_long;
    for (int32_t i = 0; i < 17; ++i)
        first_long.push_back(kRPSBucketSize + 2 + 60 * i);
    for (int32_t i = 0; i < 3; ++i)
        first_long.push_back(2 * kRPSBucketSize + 1);
    first_long.push_back(2 * kRPSBucketSize + 2);
    for (int32_t i = 0; i < 15; ++i)
        first_long.push_back(range - 16 + i);
    SCellsByHand hand({{word_a, long_runs}, {word_c, edges}, {word_d, first_long}},
                      3 * range + 100);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
    ASSERT_NE(lut->range_hits, nullptr);
    ASSERT_EQ(lut->range_count, 4);
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
    std::vector<uint8_t> residues{1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 4, 4, 4, 4};
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    s_ExpectRangesAsWhole(lut, subject);
    RPSLookupTableDestruct(lut);
}

// A range with a long bucket writes its short buckets eight hits at a time
// where eight are left in the range, the later buckets writing theirs over
// the rest: short buckets before a long one, a short one ending the range
// with exactly eight left at its start, and one of seven with fewer left.
TEST(RpsScan, ShortBucketsBesideALongOneKeepTheirHits)
{
    const int32_t range = 1 << kRPSRangeBits;
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_c = (3 << 10) | (3 << 5) | 3;
    // {range, bucket, hits}, in database order.
    const struct {
        int32_t range, bucket, hits;
    } runs_a[] = {{0, 0, 2}, {0, 1, 3}, {0, 2, 15}, {0, 4, 1}, {0, 5, 7}, {0, 6, 1}, {1, 0, 3}},
      runs_c[] = {{0, 3, 16}, {0, 7, 7}, {0, 9, 1}, {2, 1, 4}};
    const auto offsets = [&](const auto& runs) {
        std::vector<int32_t> to;
        for (const auto& r : runs)
            for (int32_t i = 0; i < r.hits; ++i)
                to.push_back(r.range * range + r.bucket * kRPSBucketSize + 100 + 3 * i);
        return to;
    };
    SCellsByHand hand({{word_a, offsets(runs_a)}, {word_c, offsets(runs_c)}}, 3 * range + 100);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
    ASSERT_NE(lut->range_hits, nullptr);
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
    std::vector<uint8_t> residues{1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 3, 3, 3, 3};
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    s_ExpectRangesAsWhole(lut, subject);
    RPSLookupTableDestruct(lut);
}

// A range whose buckets hold at most a block of a word's hits writes each
// in one block; one more in any bucket takes the longer way for the whole
// range.  In database order and not, each bucket as the whole scan gives it.
TEST(RpsScan, BucketsOfABlockOfHitsAndOneMore)
{
    const int32_t range = 1 << kRPSRangeBits;
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_c = (3 << 10) | (3 << 5) | 3;
    // {range, bucket, hits}: a range of full blocks, of one more in one
    // bucket, of one short block beside one of two.
    const struct {
        int32_t range, bucket, hits;
    } runs[] = {{0, 0, 8}, {0, 3, 8}, {0, 15, 1}, {1, 2, 9}, {1, 3, 8},
                {2, 5, 7}, {2, 6, 10}, {2, 14, 8}};
    std::vector<int32_t> in_order;
    for (const auto& r : runs)
        for (int32_t i = 0; i < r.hits; ++i)
            in_order.push_back(r.range * range + r.bucket * kRPSBucketSize + 100 + i);
    std::vector<int32_t> falling(in_order.rbegin(), in_order.rend());
    SCellsByHand hand({{word_a, in_order}, {word_c, falling}}, 3 * range + 100);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
    ASSERT_NE(lut->range_hits, nullptr);
    ASSERT_EQ(lut->range_count, 4);
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
    std::vector<uint8_t> residues{1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 3, 3, 3, 3};
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    s_ExpectRangesAsWhole(lut, subject);
    s_ExpectRangesAsWhole(lut, subject, nullptr, 10);
    RPSLookupTableDestruct(lut);
}

// A bucket's count of one word's hits is held in 16 bits: one more leaves
// the table without cut hits, in database order or not.
TEST(RpsScan, BucketOfMoreHitsThanACountHoldsLeavesNoCutHits)
{
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    struct {
        int32_t count;
        bool    ascending;
        bool    cut;
    } cases[] = {{0xFFFF, true, true},
                 {0x10000, true, false},
                 {0xFFFF, false, true},
                 {0x10000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.ascending ? " up" : " mixed"));
        std::vector<int32_t> hits;
        for (int32_t i = 0; i < c.count; ++i)
            hits.push_back(2 + (c.ascending ? i * 1000 / c.count : (i * 7) % 1000));
        hits.push_back(kRPSBucketSize + 9);  // another bucket after it
        SCellsByHand hand({{word_a, hits}}, 3 * kRPSBucketSize);
        RPSLookupTable* lut = nullptr;
        ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
        EXPECT_EQ(lut->range_hits != nullptr, c.cut);
        EXPECT_EQ(lut->range_starts != nullptr, c.cut);
        RPSLookupTableDestruct(lut);
    }
}

// Buckets that fill a few hits a word, past their first block and again
// past each size they grow to, keep every hit; the scan may be told of a
// next subject, shorter than a word or not, without a change to its hits.
TEST(RpsScan, BucketsFillingWordByWordGrowWithoutLosingHits)
{
    const int32_t range = 1 << kRPSRangeBits;
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_b = (2 << 10) | (2 << 5) | 2;
    // Three hits in each of two buckets of the first range, one in the
    // second range's first bucket, and a long run in bucket 1 that alone
    // outgrows a block the first time it comes.
    std::vector<int32_t> few{5, 2060, 9, 2070, 13, 2080, range + 40};
    std::vector<int32_t> many;
    for (int32_t i = 0; i < 3 * kRPSBucketInit; ++i)
        many.push_back(kRPSBucketSize + 2 + i % (kRPSBucketSize - 4));
    SCellsByHand hand({{word_a, few}, {word_b, many}}, range + 100);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
    ASSERT_NE(lut->range_hits, nullptr);
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
    // Word a at every offset: 3 hits a word into buckets 0 and 1 until both
    // hold several blocks' worth; word b twice in the middle.
    std::vector<uint8_t> residues(2 * kRPSBucketInit + 2, 1);
    for (int32_t i : {700, 1400})
        std::fill(residues.begin() + i, residues.begin() + i + 3, 2);
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    std::vector<uint8_t> short_next{1, 1};
    std::vector<uint8_t> long_next(residues.begin(), residues.begin() + 40);
    for (std::vector<uint8_t>* next : {&short_next, &long_next}) {
        SCOPED_TRACE(next->size());
        TOVIN_SequenceBlk next_subject = SequenceOver(*next);
        s_ExpectRangesAsWhole(lut, subject, &next_subject);
    }
    // The whole scan's buckets, which the ranges' were held to.
    EXPECT_GT(lut->batch_buckets[0].used, 4 * kRPSBucketInit);
    EXPECT_GT(lut->batch_buckets[1].used, 8 * kRPSBucketInit);
    RPSLookupTableDestruct(lut);
}

// A database shorter than a range has one range of as many buckets as it
// spans: each such count, with a short run and a long one (a count in a
// word of its own) in every bucket, fills the buckets as the whole scan.
TEST(RpsScan, OneShortRangeOfEachBucketCountFillsAsTheWholeScan)
{
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_b = (2 << 10) | (2 << 5) | 2;
    for (int32_t buckets : {1, 2, 3, 4, 5, 15}) {
        SCOPED_TRACE(buckets);
        std::vector<int32_t> few, many;
        for (int32_t b = 0; b < buckets; ++b) {
            few.push_back(b * kRPSBucketSize + 2 + b);
            for (int32_t i = 0; i < 20; ++i)
                many.push_back(b * kRPSBucketSize + 2 + 3 * i);
        }
        SCellsByHand hand({{word_a, few}, {word_b, many}}, buckets * kRPSBucketSize - 50);
        RPSLookupTable* lut = nullptr;
        ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
        ASSERT_NE(lut->range_hits, nullptr);
        ASSERT_EQ(lut->range_count, 1);
        ASSERT_EQ(lut->bucket_count, buckets);
        ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
        std::vector<uint8_t> residues(300, 1);
        for (int32_t i : {10, 100, 297})
            std::fill(residues.begin() + i, residues.begin() + i + 3, 2);
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        for (int32_t lift : {-1, 0, 74}) {
            SCOPED_TRACE(lift);
            s_ExpectRangesAsWhole(lut, subject, nullptr, lift);
        }
        EXPECT_GT(lut->batch_buckets[buckets - 1].used, 60);
        RPSLookupTableDestruct(lut);
    }
}

// A database of one profile over a random family of 200 residues, with a
// word threshold that lets its own words through.
static std::vector<uint8_t> s_OneFamily(std::mt19937& rng, SRpsFixture& fx)
{
    fx.word_threshold = 15;
    std::vector<uint8_t> family = RandomLetters(rng, 200);
    fx.profiles = {ConsensusProfile(family)};
    return family;
}

// Searches of one database share the rows of a table made once; each has
// buckets of its own, so that one scan leaves the other's hits alone, and
// freeing a sharing table leaves the rows to their owner.
TEST(RpsScan, SharedTablesScanIntoTheirOwnBuckets)
{
    std::mt19937 rng(11);
    SRpsFixture fx;
    const std::vector<uint8_t> family = s_OneFamily(rng, fx);
    CRpsFixtureDb db(fx);
    RPSLookupTable* prepared = nullptr;
    ASSERT_EQ(RPSLookupTableNew(db.Info(), &prepared), 0);

    std::vector<uint8_t> first(family.begin() + 20, family.begin() + 80);
    std::vector<uint8_t> second = RandomLetters(rng, 90);
    std::copy(family.begin() + 150, family.begin() + 170, second.begin() + 30);
    auto hits_alone = [&](std::vector<uint8_t> residues) {
        LookupTableWrap wrap;
        memset(&wrap, 0, sizeof wrap);
        wrap.kind = eLookupRps;
        wrap.table = prepared;
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        int32_t offset = 0;
        TovinRPSScanSubject(&wrap, &subject, &offset);
        std::vector<SHit> hits = s_BucketHits(prepared);
        std::sort(hits.begin(), hits.end());
        return hits;
    };
    const std::vector<SHit> expected_first = hits_alone(first);
    const std::vector<SHit> expected_second = hits_alone(second);
    ASSERT_FALSE(expected_first.empty());
    ASSERT_FALSE(expected_second.empty());

    LookupTableWrap* a = nullptr;
    LookupTableWrap* b = nullptr;
    ASSERT_EQ(RPSLookupTableWrapShare(nullptr, prepared, &a, nullptr), 0);
    ASSERT_EQ(RPSLookupTableWrapShare(nullptr, prepared, &b, nullptr), 0);
    const RPSLookupTable* lut_a = static_cast<const RPSLookupTable*>(a->table);
    const RPSLookupTable* lut_b = static_cast<const RPSLookupTable*>(b->table);
    EXPECT_EQ(lut_a->score_rows, prepared->score_rows);
    EXPECT_NE(lut_a->buckets, lut_b->buckets);

    TOVIN_SequenceBlk subject_a = SequenceOver(first);
    TOVIN_SequenceBlk subject_b = SequenceOver(second);
    int32_t offset_a = 0, offset_b = 0;
    TovinRPSScanSubject(a, &subject_a, &offset_a);
    TovinRPSScanSubject(b, &subject_b, &offset_b);
    std::vector<SHit> hits_a = s_BucketHits(lut_a);
    std::vector<SHit> hits_b = s_BucketHits(lut_b);
    std::sort(hits_a.begin(), hits_a.end());
    std::sort(hits_b.begin(), hits_b.end());
    EXPECT_EQ(hits_a, expected_first);
    EXPECT_EQ(hits_b, expected_second);

    LookupTableWrapFree(a);
    EXPECT_EQ(prepared->score_rows[1], lut_b->score_rows[1]);
    LookupTableWrapFree(b);
    RPSLookupTableDestruct(prepared);
}

// A share that ends leaves its buckets and rings to the next share of the
// same table, emptied by the next scan; shares alive at once never get the
// same ones, and the table frees whatever is left with itself.
TEST(RpsScan, EndedSharesLeaveTheirBucketsToTheNext)
{
    std::mt19937 rng(13);
    SRpsFixture fx;
    const std::vector<uint8_t> family = s_OneFamily(rng, fx);
    CRpsFixtureDb db(fx);
    RPSLookupTable* prepared = nullptr;
    ASSERT_EQ(RPSLookupTableNew(db.Info(), &prepared), 0);
    const std::vector<uint8_t> many(family.begin(), family.begin() + 120);
    const std::vector<uint8_t> few(family.begin() + 150, family.begin() + 170);
    auto scan = [](LookupTableWrap* wrap, std::vector<uint8_t> residues) {
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        int32_t offset = 0;
        TovinRPSScanSubject(wrap, &subject, &offset);
        std::vector<SHit> hits = s_BucketHits(static_cast<RPSLookupTable*>(wrap->table));
        std::sort(hits.begin(), hits.end());
        return hits;
    };

    LookupTableWrap* first = nullptr;
    ASSERT_EQ(RPSLookupTableWrapShare(nullptr, prepared, &first, nullptr), 0);
    RPSLookupTable* lut = static_cast<RPSLookupTable*>(first->table);
    const std::vector<SHit> expected_few = scan(first, few);
    ASSERT_FALSE(scan(first, many).empty());
    ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
    const RPSBucket* buckets = lut->buckets;
    const RPSPackedBucket* batch_buckets = lut->batch_buckets;
    const DiagStruct* batch_rings = lut->batch_rings;
    ASSERT_NE(batch_buckets, nullptr);  // a fresh share has none until a batch
    LookupTableWrapFree(first);

    LookupTableWrap* next = nullptr;
    LookupTableWrap* beside = nullptr;
    ASSERT_EQ(RPSLookupTableWrapShare(nullptr, prepared, &next, nullptr), 0);
    ASSERT_EQ(RPSLookupTableWrapShare(nullptr, prepared, &beside, nullptr), 0);
    lut = static_cast<RPSLookupTable*>(next->table);
    EXPECT_EQ(lut->buckets, buckets);
    EXPECT_EQ(lut->batch_buckets, batch_buckets);
    EXPECT_EQ(lut->batch_rings, batch_rings);
    const RPSLookupTable* other = static_cast<RPSLookupTable*>(beside->table);
    EXPECT_NE(other->buckets, buckets);
    EXPECT_EQ(other->batch_buckets, nullptr);
    EXPECT_EQ(scan(next, few), expected_few);  // nothing left of the longer scan
    LookupTableWrapFree(next);
    LookupTableWrapFree(beside);
    RPSLookupTableDestruct(prepared);
}

// A lookup file made by hand: every cell listed shares one overflow area of
// `overflow` hits, all of value `hit`.
struct SHandLookup {
    std::vector<int32_t> loo, rps;
    TovinRPSInfo         info;
    SHandLookup(const std::map<int32_t, int32_t>& cell_hits, int32_t overflow, int32_t hit)
    {
        loo.assign(9 + (32769 * 4) + overflow, 0);
        loo[0] = kRPSMagic28;
        loo[4] = overflow;
        loo[8] = 36;
        for (auto& c : cell_hits) {
            int32_t* cell = &loo[9 + c.first * 4];
            cell[0] = c.second;
            cell[1] = hit;
            cell[2] = 0;
        }
        std::fill(loo.begin() + 9 + 32769 * 4, loo.end(), hit);
        rps = {kRPSMagic28, 1, 0, 10};
        rps.resize(rps.size() + 11 * 28, -1);
        memset(&info, 0, sizeof info);
        info.lookup_header = reinterpret_cast<const TovinRPSLookupFileHeader*>(loo.data());
        info.profile_header = reinterpret_cast<const TovinRPSProfileHeader*>(rps.data());
    }
};

TEST(RpsScan, HitCapReturnsEarlyButAlwaysMovesOn)
{
    // Word "AAA" (code 1) has more hits than the cap; "CCC" (code 3) fills
    // most of it.
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    const int32_t word_c = (3 << 10) | (3 << 5) | 3;
    SHandLookup hand({{word_a, kRPSScanMaxHits + 1}, {word_c, 2500000}}, kRPSScanMaxHits, 4);
    RPSLookupTable* lut = nullptr;
    ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
    LookupTableWrap wrap;
    memset(&wrap, 0, sizeof wrap);
    wrap.kind = eLookupRps;
    wrap.table = lut;

    std::vector<uint8_t> residues{3, 3, 3, 3, 1, 1, 1};
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    int32_t offset = 0;
    struct {
        int32_t found, offset_after;
    } calls[] = {{2500000, 1},              // the second CCC would pass the cap
                 {2500000, 4},              // alone it fits; AAA would not
                 {kRPSScanMaxHits + 1, 5},  // over the cap on its own: taken anyway
                 {0, 5}};
    for (auto& c : calls) {
        EXPECT_EQ(TovinRPSScanSubject(&wrap, &subject, &offset), c.found);
        EXPECT_EQ(offset, c.offset_after);
        if (c.found) {
            EXPECT_EQ(lut->buckets[0].used, c.found);
            EXPECT_EQ(lut->buckets[0].pairs[0].q_off, 2);
        }
    }
    // The count tells whether one scan takes the whole subject.
    EXPECT_EQ(TovinRPSCountHits(lut, &subject), -1);
    std::vector<uint8_t> one_word{3, 3, 3};
    TOVIN_SequenceBlk short_subject = SequenceOver(one_word);
    EXPECT_EQ(TovinRPSCountHits(lut, &short_subject), 2500000);
    RPSLookupTableDestruct(lut);
}

TEST(RpsScan, BucketsGrowingPastTheirFirstBlockKeepEveryHit)
{
    // One word of one hit, repeated: every hit lands in bucket 0 with the
    // subject offset as its order; a packed hit is the subject offset above
    // the diagonal's low 16 bits.  The counts fill the first block
    // exactly, grow out of it, and grow a block grown before; the table's
    // end frees what each bucket holds.
    const int32_t word_a = (1 << 10) | (1 << 5) | 1;
    for (const int32_t count : {int32_t(kRPSBucketInit), int32_t(kRPSBucketInit) + 1,
                                4 * int32_t(kRPSBucketInit) + 1}) {
        SHandLookup hand({{word_a, 1}}, 0, 4);
        RPSLookupTable* lut = nullptr;
        ASSERT_EQ(RPSLookupTableNew(&hand.info, &lut), 0);
        ASSERT_EQ(RPSLookupTableBatchReady(lut), 0);
        LookupTableWrap wrap;
        memset(&wrap, 0, sizeof wrap);
        wrap.kind = eLookupRps;
        wrap.table = lut;
        std::vector<uint8_t> residues(count + 2, 1);
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        int32_t offset = 0;
        ASSERT_EQ(TovinRPSScanSubject(&wrap, &subject, &offset), count);
        offset = 0;
        RPSPackedBucket* packed = lut->batch_buckets + lut->bucket_count;  // a later member's
        ASSERT_EQ(TovinRPSScanSubjectPacked(lut, packed, &subject, &offset), count);
        const RPSBucket& plain = lut->buckets[0];
        ASSERT_EQ(plain.used, count);
        ASSERT_EQ(packed->used, count);
        int32_t wrong = 0;
        for (int32_t i = 0; i < count; ++i)
            wrong += plain.pairs[i].q_off != 2 || plain.pairs[i].s_off != i
                     || packed->hits[i] != ((uint32_t(i) << 16) | (uint32_t(2 - i) & 0xFFFF));
        EXPECT_EQ(wrong, 0) << count;
        RPSLookupTableDestruct(lut);
    }
}
