// The hashed table of 16-base words and the database word counting of the
// nucleotide tables, over an in-memory database of packed subjects.
#include "na_fixture.hpp"
#include "tovin_na_private.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

/// A database of packed subjects; copies of the source share its iteration.
struct SToyDb {
    std::vector<std::vector<uint8_t>> packed;
    std::vector<int32_t>              lengths;
    int                               next = 0;

    // Copies size / 4 + 1 bytes, four bases to a byte plus a last partial one, because the packed
    // subject is gone when this returns; 60 bases take 16 bytes. The length is kept apart since
    // the bytes alone cannot give it.
    void Add(const std::string& s)
    {
        SPackedSubject p(s);
        packed.emplace_back(p.blk->sequence, p.blk->sequence + s.size() / 4 + 1);
        lengths.push_back(static_cast<int32_t>(s.size()));
    }
};

// Stores the SToyDb pointer in the source, and the callbacks get it back as d. The lambdas capture
// nothing, so they convert to plain function pointers.
TovinSeqSrc* s_ToyNew(TovinSeqSrc* src, void* arg)
{
    _TovinSeqSrcImpl_SetDataStructure(src, arg);
    _TovinSeqSrcImpl_SetGetNumSeqs(
        src, [](void* d, void*) { return static_cast<int>(static_cast<SToyDb*>(d)->lengths.size()); });
    _TovinSeqSrcImpl_SetGetSequence(src, [](void* d, TovinSeqSrcGetSeqArg* arg) {
        SToyDb* db = static_cast<SToyDb*>(d);
        // A block is made only when the caller has none. Its sequence then points straight into
        // the database, which must stay alive and unchanged while the block is in use; the release
        // callback therefore has nothing to free.
        if (!arg->seq_blk && TovinSeqBlkNew(&arg->seq_blk))
            return -2;
        arg->seq_blk->sequence = db->packed[arg->ordinal_id].data();
        arg->seq_blk->length = db->lengths[arg->ordinal_id];
        return 0;
    });
    _TovinSeqSrcImpl_SetReleaseSequence(src, [](void*, TovinSeqSrcGetSeqArg*) {});
    _TovinSeqSrcImpl_SetIterNext(src, [](void* d, TovinSeqSrcIterator*) {
        SToyDb* db = static_cast<SToyDb*>(d);
        return db->next < static_cast<int>(db->lengths.size()) ? db->next++
                                                                : static_cast<int>(kTovinSeqSrcIterEnd);
    });
    // Once next reaches the number of subjects, iteration returns only the end marker until this
    // rewinds it.
    _TovinSeqSrcImpl_SetResetChunkIterator(src, [](void* d) { static_cast<SToyDb*>(d)->next = 0; });
    return src;
}

struct SToySource {
    TovinSeqSrc* src;
    explicit SToySource(SToyDb& db)
    {
        TovinSeqSrcNewInfo info{s_ToyNew, &db};
        src = TovinSeqSrcNew(&info);
    }
    ~SToySource() { TovinSeqSrcFree(src); }
};

// Packs two bits per base with the first base highest. Sixteen bases fill all 32 bits; the leading
// bases of a longer string would be shifted out.
uint32_t s_Word(const std::string& w)
{
    uint32_t x = 0;
    for (char c : w)
        x = (x << 2) | NaCode(c);
    return x;
}

// Undoes s_Word when bases equals the word's length. For 27 and 4 bases, the shifts 6, 4, 2 and 0
// give 0, 1, 2 and 3, that is ACGT.
std::string s_Text(uint32_t word, int bases = 16)
{
    std::string s;
    for (int i = bases - 1; i >= 0; --i)
        s += "ACGT"[(word >> (2 * i)) & 3];
    return s;
}

/// Offsets the hashed table gives for a word, in table order.
std::vector<int32_t> s_Lookup(const TovinNaHashLookupTable* t, const std::string& w)
{
    // The extra element keeps the buffer non-empty for a table whose max_offsets_per_word is 0.
    // The 7 passed below is a subject offset that each returned pair must carry.
    std::vector<TovinOffsetPair> pairs(t->max_offsets_per_word + 1);
    const int32_t n = s_HashLookupWord(t, s_Word(w), 7, pairs.data());
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(pairs[i].s_off, 7);
        out.push_back(pairs[i].q_off);
    }
    return out;
}

// Keeps the build status instead of asserting on it, so a test can examine a failed build too; the
// destructor frees the table in both cases.
struct SHashTable {
    TovinNaHashLookupTable* t = nullptr;
    int32_t                 status;
    SHashTable(SNaQuery& q, bool db_filter = false, TovinSeqSrc* src = nullptr,
               uint32_t threads = 1, int word_size = 16)
    {
        LookupTableOptions o = NaLookupOptions(word_size, eProgMapping);
        o.db_filter = db_filter;
        status = TovinNaHashLookupTableNew(q.blk, q.segments, &t, &o, nullptr, src, threads);
    }
    ~SHashTable() { TovinNaHashLookupTableDestruct(t); }
};

}  // namespace

TEST(NaHashTable, SlotsInlineAndPoolForms)
{
    // Three words, one of them twice: inline, 256 slots.
    const std::string a = "ACGTTGCAAGCTTAGC", b = "GGATCCATGCAATCGA", c = "TTGACCGTAGCTAGGA";
    // The N after a word keeps words from running together, so they start 17 apart: a at 0 and 34,
    // b at 17, c at 51. A lookup lists the latest offset first, hence 34 before 0.
    SNaQuery q({a + "N" + b + "N" + a + "N" + c}, false);
    SHashTable h(q);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.t->table_size, 256);
    EXPECT_EQ(h.t->lookup_word_size, 16);
    EXPECT_EQ(h.t->scan_advance, 1);
    EXPECT_EQ(s_Lookup(h.t, a), (std::vector<int32_t>{34, 0}));
    EXPECT_EQ(s_Lookup(h.t, b), (std::vector<int32_t>{17}));
    EXPECT_EQ(s_Lookup(h.t, c), (std::vector<int32_t>{51}));
    EXPECT_TRUE(s_Lookup(h.t, "ACGTTGCAAGCTTAGG").empty());
    EXPECT_EQ(h.t->offset_pool, nullptr);

    // 300 distinct words need 512 slots.
    std::mt19937 rng(1);
    // 315 bases hold 315 - 16 + 1 = 300 words, too many for 256 slots.
    SNaQuery many({RandomDna(rng, 315)}, false);
    SHashTable m(many);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m.t->table_size, 512);
    for (int32_t o = 0; o < 300; o += 37) {
        std::string w;
        for (int i = 0; i < 16; ++i)
            w += "ACGT"[many.blk->sequence[o + i]];
        // The offset only has to be among those found, which still holds if a random word occurs
        // twice.
        const std::vector<int32_t> found = s_Lookup(m.t, w);
        EXPECT_NE(std::find(found.begin(), found.end(), o), found.end()) << o;
    }

    // One word with ten offsets in its slot forces the pool form.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += b + "N";
    SNaQuery tq({ten}, false);
    SHashTable th(tq);
    ASSERT_EQ(th.status, 0);
    EXPECT_EQ(s_Lookup(th.t, b).size(), 10u);
    EXPECT_EQ(s_Lookup(th.t, b).front(), 9 * 17);
    EXPECT_NE(th.t->offset_pool, nullptr);
}

TEST(NaHashTable, CrowdedSlotsReadBack)
{
    // Words hashing to one slot: four force the pool form, and 130 are
    // more than an 8-bit slot count can tell apart from a negative one.
    std::mt19937 rng(7);
    std::vector<std::string> words;
    std::set<uint32_t> seen;
    // About one random word in 256 falls in slot 17, so this draws some 33,000 words. The mask 255
    // fits a table of 256 slots only, which is why the table size is asserted before slot 17 is
    // read.
    while (words.size() < 130) {
        const uint32_t w = static_cast<uint32_t>(rng());
        if (seen.count(w) || (s_HashWord(reinterpret_cast<const uint8_t*>(&w), 255) != 17))
            continue;
        seen.insert(w);
        words.push_back(s_Text(w));
    }
    for (size_t count : {4u, 130u}) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += words[i] + "N";
        SNaQuery q({text}, false);
        SHashTable h(q);
        ASSERT_EQ(h.status, 0);
        ASSERT_EQ(h.t->table_size, 256);
        EXPECT_EQ(h.t->word_cells[17].num_words, static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(s_Lookup(h.t, words[i]), (std::vector<int32_t>{static_cast<int32_t>(17 * i)}))
                << count << " words, word " << i;
    }
}

// near_a and near_t each differ from a plain run by one base and are dropped like the runs. A
// query with nothing else still builds with status 0, but its table holds no offsets.
TEST(NaHashTable, LowComplexityWordsAreDropped)
{
    std::string near_a = std::string(16, 'A');
    near_a[5] = 'G';
    std::string near_t = std::string(16, 'T');
    near_t[15] = 'C';
    const std::string keep = "ACGTTGCAAGCTTAGC";
    SNaQuery q({std::string(20, 'A') + "N" + std::string(20, 'T') + "N" + near_a + "N" + near_t
                + "N" + keep},
               false);
    SHashTable h(q);
    ASSERT_EQ(h.status, 0);
    for (const std::string& w : {std::string(16, 'A'), std::string(16, 'T'), near_a, near_t})
        EXPECT_TRUE(s_Lookup(h.t, w).empty()) << w;
    EXPECT_EQ(s_Lookup(h.t, keep).size(), 1u);
    SNaQuery only_a({std::string(40, 'A')}, false);
    SHashTable ha(only_a);
    ASSERT_EQ(ha.status, 0);
    EXPECT_EQ(ha.t->max_offsets_per_word, 0);
}

TEST(NaHashTable, DatabaseCountsKeepWordsSeenOneToNineTimes)
{
    const std::string absent = "ACGTTGCAAGCTTAGC", nine = "GGATCCATGCAATCGA",
                      ten = "TTGACCGTAGCTAGGA", last = "CATGCATGGTACCAGT";
    SNaQuery q({absent + "N" + nine + "N" + ten + "N" + last}, false);
    SToyDb db;
    std::mt19937 rng(3);
    for (int i = 0; i < 10; ++i) {
        std::string s = RandomDna(rng, 60);
        s.replace(10, 16, ten);
        if (i < 9)
            s.replace(30, 16, nine);
        if (i == 0)
            s.replace(44, 16, last);  // ends at the last base: not counted
        db.Add(s);
    }
    // The largest thread count exceeds the ten subjects, and the words kept must not depend on it.
    for (uint32_t threads : {1u, 4u, 32u}) {
        SToySource src(db);
        SHashTable h(q, true, src.src, threads);
        ASSERT_EQ(h.status, 0);
        EXPECT_TRUE(s_Lookup(h.t, absent).empty());
        EXPECT_EQ(s_Lookup(h.t, nine).size(), 1u) << threads;
        EXPECT_TRUE(s_Lookup(h.t, ten).empty()) << threads;
        EXPECT_TRUE(s_Lookup(h.t, last).empty());
    }
    SHashTable none(q, true, nullptr);
    EXPECT_EQ(none.status, -1);
    EXPECT_NE(none.t, nullptr);  // the record stays for the wrapper to free

    // The large-word table drops words seen ten or more times as well.
    SNaQuery lq({absent + "N" + nine + "N" + ten}, false);
    for (const std::string* w : {&nine, &ten}) {
        SToySource src(db);
        LookupTableOptions o = NaLookupOptions(12);
        o.db_filter = true;
        TovinMQLookupTable* t = nullptr;
        ASSERT_EQ(TovinMQLookupTableNew(lq.blk, lq.segments, &t, &o, nullptr, 100, 12, src.src),
                  0);
        // The wrapper lives on the stack just to hand the table to the helper, so the table is
        // destroyed directly.
        LookupTableWrap wrap{eLookupMQ, t, nullptr, nullptr, nullptr, nullptr};
        // In lq, nine starts at 17 and ten at 34. The key is the first 12 bases of the word, so
        // its offset is the word's own start.
        const int32_t off = w == &nine ? 17 : 34;
        EXPECT_EQ(s_MQTableHasOffset(&wrap, static_cast<int32_t>(s_Word(w->substr(0, 12))), off),
                  w == &nine);
        TovinMQLookupTableDestruct(t);
    }
}

TEST(NaHashTable, ScannerFindsPlantedWordsOnBothStrands)
{
    std::mt19937 rng(9);
    const std::string query = RandomDna(rng, 200);
    SNaQuery q({query});
    LookupTableOptions o = NaLookupOptions(16, eProgMapping);
    o.db_filter = true;
    SToyDb db;
    // The filter drops query words that the database lacks. Holding the query and its reverse
    // complement, this subject supplies the planted words of both strands.
    db.Add(query + RevComp(query));
    SToySource src(db);
    LookupTableWrap* wrap = NaWrap(q, o, nullptr, src.src);
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->kind, eLookupNaHash);
    auto* t = static_cast<TovinNaHashLookupTable*>(wrap->table);
    std::string s = RandomDna(rng, 301);
    // Offsets 13 and 201 are both one past a multiple of four, so the inserts begin inside a
    // packed byte rather than at its edge.
    s.replace(13, 40, query.substr(50, 40));
    s.replace(201, 40, RevComp(query.substr(120, 40)));
    SPackedSubject subject(s);
    std::vector<TovinOffsetPair> buf(GetOffsetArraySize(wrap));
    // The last entry, 301 - 16 = 285, is the last start at which a whole word still fits.
    int32_t range[3] = {0, 0, static_cast<int32_t>(s.size()) - 16};
    const int32_t n = t->scan_routine(wrap, subject.blk, buf.data(),
                                      static_cast<int32_t>(buf.size()), range);
    std::set<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < n; ++i)
        got.insert({buf[i].q_off, buf[i].s_off});
    // Each 40-base insert holds 25 words. Query bases 120 to 159, reversed, start at 200 - 160 =
    // 40 on the minus strand, whose context starts at 201, so those query offsets begin at 241.
    for (int32_t k = 0; k + 16 <= 40; ++k) {
        EXPECT_TRUE(got.count({50 + k, 13 + k})) << k;
        // The minus strand's context starts after the plus strand's.
        EXPECT_TRUE(got.count({201 + (200 - 160) + k, 201 + k})) << k;
    }
    // With a word length of 15 the scan must return -1; the real length is put back before the
    // table is freed.
    t->lookup_word_size = 15;
    int32_t again[3] = {0, 0, 10};
    EXPECT_EQ(t->scan_routine(wrap, subject.blk, buf.data(), 100, again), -1);
    t->lookup_word_size = 16;
    LookupTableWrapFree(wrap);
}
