// Initial hit lists, the diagonal table and the profile word finder with its
// ungapped extensions.
#include "rps_fixture.hpp"

#include <algo/tovin/core/tovin_ungapped.hpp>
#include "tovin_ungapped_private.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <vector>

using namespace vorn;
using namespace vorn::tovin_test;

static TovinInitialWordOptions s_WordOptions(int window)
{
    TovinInitialWordOptions o;
    memset(&o, 0, sizeof o);
    o.window_size = window;
    o.program_number = eProgRpsTovin;
    return o;
}

TEST(DiagonalTable, SizesAndShiftBetweenSubjects)
{
    TovinInitialWordOptions options = s_WordOptions(40);
    TovinInitialWordParameters params;
    memset(&params, 0, sizeof params);
    params.options = &options;
    Tovin_ExtendWord* ewp = nullptr;
    ASSERT_EQ(TovinExtendWordNew(100, &params, &ewp), 0);
    DiagonalTable* diag = ewp->diagonals;
    EXPECT_EQ(ewp->diagonal_hash, nullptr);
    EXPECT_EQ(diag->size, 256);
    EXPECT_EQ(diag->size_mask, 255);
    EXPECT_TRUE(diag->two_hit);
    // A profile search's table is made on first use; until then the shift
    // moves on, and at its limit starts again with nothing to clear.
    EXPECT_EQ(diag->entries, nullptr);
    EXPECT_EQ(diag->hit_lengths, nullptr);
    EXPECT_EQ(diag->position_shift, 40);

    EXPECT_EQ(Tovin_ExtendWordExit(ewp, 300), 0);
    EXPECT_EQ(diag->position_shift, 380);
    diag->position_shift = kDiagonalShiftLimit;
    EXPECT_EQ(Tovin_ExtendWordExit(ewp, 300), 0);
    EXPECT_EQ(diag->position_shift, 40);
    ASSERT_EQ(TovinDiagonalTableReady(diag), 0);
    const DiagStruct* made = diag->entries;
    ASSERT_NE(made, nullptr);
    EXPECT_NE(diag->hit_lengths, nullptr);
    EXPECT_EQ(diag->entries[diag->size - 1].last_position, 0);
    ASSERT_EQ(TovinDiagonalTableReady(diag), 0);
    EXPECT_EQ(diag->entries, made);

    EXPECT_EQ(Tovin_ExtendWordExit(ewp, 300), 0);
    EXPECT_EQ(diag->position_shift, 380);
    diag->position_shift = kDiagonalShiftLimit;
    diag->entries[7].last_position = 1000;
    diag->entries[7].extended_flag = 1;
    Tovin_ExtendWordExit(ewp, 300);
    EXPECT_EQ(diag->position_shift, 40);
    for (int i = 0; i < diag->size; ++i) {
        EXPECT_EQ(diag->entries[i].last_position, -40);
        EXPECT_EQ(diag->entries[i].extended_flag, 0u);
    }
    EXPECT_EQ(Tovin_ExtendWordExit(nullptr, 1), -1);
    // A subject that would carry the shift past 32 bits starts it over.
    diag->position_shift = 1000;
    EXPECT_EQ(Tovin_ExtendWordExit(ewp, INT32_MAX - 1000), 0);
    EXPECT_EQ(diag->position_shift, 40);
    TovinExtendWordFree(ewp);

    options.window_size = 0;
    ASSERT_EQ(TovinExtendWordNew(100, &params, &ewp), 0);
    EXPECT_EQ(ewp->diagonals->size, 128);
    EXPECT_FALSE(ewp->diagonals->two_hit);
    EXPECT_EQ(ewp->diagonals->hit_lengths, nullptr);
    ASSERT_EQ(TovinDiagonalTableReady(ewp->diagonals), 0);
    EXPECT_NE(ewp->diagonals->entries, nullptr);
    EXPECT_EQ(ewp->diagonals->hit_lengths, nullptr);
    TovinExtendWordFree(ewp);

    // Other programs make theirs at once.
    options.program_number = eProgTovinp;
    options.window_size = 40;
    ASSERT_EQ(TovinExtendWordNew(100, &params, &ewp), 0);
    EXPECT_NE(ewp->diagonals->entries, nullptr);
    EXPECT_NE(ewp->diagonals->hit_lengths, nullptr);
    TovinExtendWordFree(ewp);
    options.program_number = eProgRpsTovin;

    params.container_type = 1;
    options.window_size = 40;
    ASSERT_EQ(TovinExtendWordNew(100, &params, &ewp), 0);
    ASSERT_NE(ewp->diagonal_hash, nullptr);
    EXPECT_EQ(ewp->diagonals, nullptr);
    EXPECT_EQ(ewp->diagonal_hash->bucket_total, 512);
    EXPECT_EQ(ewp->diagonal_hash->next_free, 1u);
    EXPECT_EQ(TovinExtendWordFree(ewp), nullptr);
}

TEST(InitHitList, GrowsSortsAndMoves)
{
    TovinInitHitList* list = TOVIN_InitHitListNew();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->hit_capacity, 100);
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(TOVIN_SaveInitialHit(list, i, i, nullptr));
    EXPECT_EQ(list->hit_capacity, 200);
    TovinInitHitListReset(list);
    EXPECT_EQ(list->hit_count, 0);
    EXPECT_EQ(list->hit_capacity, 200);

    struct {
        int score, s_start, span, q_start;
    } hits[] = {{50, 5, 10, 0}, {70, 9, 10, 0}, {70, 3, 10, 0}, {70, 3, 12, 0}, {70, 3, 12, 1}};
    for (auto& h : hits)
        ASSERT_TRUE(TovinSaveInitHsp(list, h.q_start, h.s_start, 0, 0, h.span, h.score));
    TOVIN_SaveInitialHit(list, 0, 0, nullptr);
    EXPECT_FALSE(Tovin_InitHitListIsSortedByScore(list));
    Tovin_InitHitListSortByScore(list);
    EXPECT_TRUE(Tovin_InitHitListIsSortedByScore(list));
    struct {
        int score, s_start, span, q_start;
    } sorted[] = {{70, 3, 12, 0}, {70, 3, 12, 1}, {70, 3, 10, 0}, {70, 9, 10, 0}, {50, 5, 10, 0}};
    for (int i = 0; i < 5; ++i) {
        const TovinUngappedHit* u = list->hits_array[i].ungapped;
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->ungapped_score, sorted[i].score);
        EXPECT_EQ(u->subject_begin, sorted[i].s_start);
        EXPECT_EQ(u->span, sorted[i].span);
        EXPECT_EQ(u->query_begin, sorted[i].q_start);
    }
    EXPECT_EQ(list->hits_array[5].ungapped, nullptr);

    TovinInitHitList* dst = TOVIN_InitHitListNew();
    TovinInitHitListMove(dst, list);
    EXPECT_EQ(dst->hit_count, 6);
    EXPECT_EQ(list->hit_count, 0);
    EXPECT_EQ(list->hit_capacity, 0);
    EXPECT_EQ(list->hits_array, nullptr);
    EXPECT_EQ(TOVIN_InitHitListFree(list), nullptr);
    TOVIN_InitHitListFree(dst);
    EXPECT_EQ(TOVIN_InitHitListFree(nullptr), nullptr);
}

// ---- the profile word finder ------------------------------------------

enum { kFiller = 25 };  // a letter no consensus uses

/// A profile database, its table and the search state of one word finder.
class CRpsSearch {
public:
    /// `room`: diagonals the table holds beyond the profiles' own.
    CRpsSearch(const SRpsFixture& fx, int window, int dropoff, int cutoff, int32_t room = 0)
        : m_Db(fx), m_Options(s_WordOptions(window))
    {
        LookupTableOptions lut_options;
        memset(&lut_options, 0, sizeof lut_options);
        lut_options.lut_type = eLookupRps;
        if (LookupTableWrapInit(nullptr, &lut_options, nullptr, nullptr, nullptr, &m_Wrap,
                                m_Db.Info(), nullptr) != 0)
            throw std::runtime_error("no table");
        Lut();
        memset(&m_Params, 0, sizeof m_Params);
        m_Params.options = &m_Options;
        m_Cutoffs.x_dropoff = dropoff;
        m_Cutoffs.cutoff_score = cutoff;
        m_Params.cutoffs = &m_Cutoffs;
        const int32_t length = Lut()->profile_starts[Lut()->profile_count];
        if (TovinExtendWordNew(length + room, &m_Params, &m_Ewp) != 0)
            throw std::runtime_error("no diagonal table");
        memset(&m_Query, 0, sizeof m_Query);
        m_Query.length = length;
        m_Hits = TOVIN_InitHitListNew();
        memset(&m_Stats, 0, sizeof m_Stats);
    }
    ~CRpsSearch()
    {
        TOVIN_InitHitListFree(m_Hits);
        TovinExtendWordFree(m_Ewp);
        LookupTableWrapFree(m_Wrap);
    }

    const RPSLookupTable* Lut() const { return static_cast<RPSLookupTable*>(m_Wrap->table); }
    int32_t** Rows() const { return Lut()->score_rows; }
    DiagonalTable* Diagonals() const { return m_Ewp->diagonals; }
    /// The state of diagonal q - s after the last search, wherever that
    /// search kept it.
    DiagStruct Diagonal(int32_t d) const
    {
        const RPSLookupTable* lut = Lut();
        if (lut->ring_mask)
            return lut->diagonal_ring[d & lut->ring_mask];
        return TableEntry(d);
    }
    /// Entry d of the diagonal table; one of an earlier subject (zero)
    /// while the table is not made.
    DiagStruct TableEntry(int32_t d) const
    {
        const DiagonalTable* diag = Diagonals();
        return diag->entries ? diag->entries[d & diag->size_mask] : DiagStruct{0, 0};
    }
    TovinInitHitList* Hits() const { return m_Hits; }
    const TovinUngappedStats& Stats() const { return m_Stats; }

    /// Searches through the table's own rows, or through `rows` when given.
    void Search(std::vector<uint8_t>& residues, int32_t** rows = nullptr)
    {
        TOVIN_SequenceBlk subject = SequenceOver(residues);
        TovinInitHitListReset(m_Hits);
        ASSERT_EQ(Find(subject, rows), 0);
    }
    int16_t Find(const TOVIN_SequenceBlk& subject, int32_t** rows = nullptr)
    {
        return TovinRPSWordFinder(&subject, &m_Query, nullptr, m_Wrap, rows ? rows : Rows(),
                                  &m_Params, m_Ewp, nullptr, 0, m_Hits, &m_Stats);
    }

    /// Searches the subjects as one batch, each one's seeds into its list.
    int16_t SearchBatch(std::vector<std::vector<uint8_t>>& residues,
                        const std::vector<TovinInitHitList*>& lists)
    {
        std::vector<TOVIN_SequenceBlk> blocks;
        for (auto& r : residues)
            blocks.push_back(SequenceOver(r));
        std::vector<const TOVIN_SequenceBlk*> subjects;
        for (auto& b : blocks)
            subjects.push_back(&b);
        for (TovinInitHitList* l : lists)
            TovinInitHitListReset(l);
        return TovinRPSBatchWordFinder(subjects.data(), static_cast<int32_t>(subjects.size()),
                                       &m_Query, m_Wrap, Rows(), &m_Params, m_Ewp, lists.data(),
                                       &m_Stats);
    }

    /// The plain score of a saved alignment, summed over its span.
    int32_t PlainScore(const TovinUngappedHit& u, const std::vector<uint8_t>& residues) const
    {
        int32_t sum = 0;
        for (int i = 0; i < u.span; ++i)
            sum += Rows()[u.query_begin + i][residues[u.subject_begin + i]];
        return sum;
    }

private:
    CRpsFixtureDb              m_Db;
    TovinInitialWordOptions    m_Options;
    TovinInitialWordParameters m_Params;
    TovinUngappedCutoffs       m_Cutoffs;
    LookupTableWrap*           m_Wrap = nullptr;
    Tovin_ExtendWord*          m_Ewp = nullptr;
    TOVIN_SequenceBlk          m_Query;
    TovinInitHitList*          m_Hits = nullptr;
    TovinUngappedStats         m_Stats;
};

static SRpsFixture s_Family(const std::vector<std::vector<uint8_t>>& consensus)
{
    SRpsFixture fx;
    fx.word_threshold = 15;  // only exact words
    for (auto& c : consensus)
        fx.profiles.push_back(ConsensusProfile(c));
    return fx;
}

TEST(RpsWordFinder, TwoHitExtensionCoversAPlantedSegment)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> other = RandomLetters(rng, 50), family = RandomLetters(rng, 80);
    CRpsSearch search(s_Family({other, family}), 40, 10, 100);
    // Profile 1 starts at row 51; its positions 20..49 are planted at 5.
    std::vector<uint8_t> query(60, kFiller);
    std::copy(family.begin() + 20, family.begin() + 50, query.begin() + 5);
    search.Search(query);

    ASSERT_EQ(search.Hits()->hit_count, 1);
    const TovinSeedHit& hit = search.Hits()->hits_array[0];
    const TovinUngappedHit& u = *hit.ungapped;
    EXPECT_EQ(u.query_begin, 51 + 20);
    EXPECT_EQ(u.subject_begin, 5);
    EXPECT_EQ(u.span, 30);
    EXPECT_EQ(u.ungapped_score, 30 * 6);
    EXPECT_EQ(search.PlainScore(u, query), u.ungapped_score);
    // The seed is the first hit one word length after the first.
    EXPECT_EQ(hit.seed_q, 51 + 23);
    EXPECT_EQ(hit.seed_s, 8);
    EXPECT_EQ(search.Stats().seed_hits, 28);
    EXPECT_EQ(search.Stats().ungapped_tried, 1);
    EXPECT_EQ(search.Stats().ungapped_kept, 1);
    EXPECT_EQ(search.Stats().subjects_passed, 1);

    // The diagonal remembers the end of the right walk, flagged as extended,
    // so later hits inside the planted segment were not extended again.
    const DiagStruct& e = search.Diagonal(51 + 23 - 8);
    EXPECT_EQ(e.extended_flag, 1u);
    // The right walk stopped on the third filler after the segment (subject
    // offset 37, a drop of 12 against the X-drop of 10); the entry holds
    // that end less the word, shifted by the window.
    EXPECT_EQ(e.last_position, 37 - 3 + 1 + 40);
}

TEST(RpsWordFinder, PairsOnlyHitsInsideTheWindow)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> family = RandomLetters(rng, 120);
    struct {
        int distance;
        int tried;
    } cases[] = {{10, 1}, {2, 0}, {40, 0}, {39, 1}, {3, 1}};
    for (auto& c : cases) {
        CRpsSearch search(s_Family({family}), 40, 1000, 1);
        // Words of the profile at 30 and 30 + distance, on one diagonal.
        std::vector<uint8_t> query(120, kFiller);
        std::copy(family.begin() + 30, family.begin() + 33, query.begin() + 10);
        std::copy(family.begin() + 30 + c.distance, family.begin() + 33 + c.distance,
                  query.begin() + 10 + c.distance);
        search.Search(query);
        EXPECT_EQ(search.Stats().ungapped_tried, c.tried) << c.distance;
        const DiagStruct& e = search.Diagonal(30 - 10);
        if (c.tried == 0) {
            // Too close: the first hit stays the diagonal's last; too far:
            // the second is recorded.
            int last = c.distance < 3 ? 10 : 10 + c.distance;
            EXPECT_EQ(e.last_position, last + 40) << c.distance;
            EXPECT_EQ(e.extended_flag, 0u);
        }
        // A batch's rings, which keep their entries their own way, pair the
        // same hits.
        CRpsSearch batch(s_Family({family}), 40, 1000, 1, 200);
        std::vector<std::vector<uint8_t>> subjects{query};
        TovinInitHitList* list = TOVIN_InitHitListNew();
        ASSERT_EQ(batch.SearchBatch(subjects, {list}), 0);
        EXPECT_EQ(batch.Stats().ungapped_tried, c.tried) << c.distance;
        TOVIN_InitHitListFree(list);
    }
}

TEST(RpsWordFinder, CutoffIsInclusiveAndExtensionsCountEitherWay)
{
    std::mt19937 rng(3);
    std::vector<uint8_t> family = RandomLetters(rng, 40);
    std::vector<uint8_t> query(40, kFiller);
    std::copy(family.begin() + 10, family.begin() + 20, query.begin() + 10);
    for (int cutoff : {60, 61}) {
        CRpsSearch search(s_Family({family}), 40, 1000, cutoff);
        search.Search(query);
        EXPECT_EQ(search.Stats().ungapped_tried, 1);
        EXPECT_EQ(search.Hits()->hit_count, cutoff == 60 ? 1 : 0);
        EXPECT_EQ(search.Diagonal(0).extended_flag, 1u);
    }
}

TEST(RpsWordFinder, OneHitExtendsTheBestSegmentOfTheWord)
{
    // Word scores 13, -14, 12 at positions 5..7; everything else -20.
    SRpsFixture fx;
    fx.word_threshold = 11;
    TProfile p(20, TRow(28, -20));
    p[5][1] = 13;
    p[6][2] = -14;
    p[7][3] = 12;
    fx.profiles = {p};
    CRpsSearch search(fx, 0, 30, 10);
    std::vector<uint8_t> query{kFiller, kFiller, 1, 2, 3, kFiller, kFiller};
    search.Search(query);
    ASSERT_EQ(search.Hits()->hit_count, 1);
    const TovinUngappedHit& u = *search.Hits()->hits_array[0].ungapped;
    EXPECT_EQ(u.query_begin, 5);
    EXPECT_EQ(u.subject_begin, 2);
    EXPECT_EQ(u.span, 1);
    EXPECT_EQ(u.ungapped_score, 13);

    // With a mild penalty around it, the extension grows into the flanks.
    p.assign(20, TRow(28, -1));
    p[3][4] = 5;
    p[4][4] = 5;
    p[5][1] = 13;
    p[6][2] = -14;
    p[7][3] = 12;
    p[8][4] = 9;
    fx.profiles = {p};
    CRpsSearch flanked(fx, 0, 30, 10);
    std::vector<uint8_t> query2{kFiller, 4, 4, 1, 2, 3, 4, kFiller};
    flanked.Search(query2);
    ASSERT_EQ(flanked.Hits()->hit_count, 1);
    const TovinUngappedHit& v = *flanked.Hits()->hits_array[0].ungapped;
    EXPECT_EQ(v.query_begin, 3);
    EXPECT_EQ(v.subject_begin, 1);
    EXPECT_EQ(v.span, 6);
    EXPECT_EQ(v.ungapped_score, 5 + 5 + 13 - 14 + 12 + 9);
    EXPECT_EQ(flanked.PlainScore(v, query2), v.ungapped_score);
}

/// Six families of random letters, the first `length` long and each next
/// `step` longer, and their profiles: random scores from -4 to 3, 7 for the
/// family's letter, and `filler` (when not 0) for kFiller.
static SRpsFixture s_RandomFamilies(std::mt19937& rng, int length, int step, int32_t filler,
                                    std::vector<std::vector<uint8_t>>* families)
{
    std::uniform_int_distribution<int> score(-4, 3);
    SRpsFixture fx;
    fx.word_threshold = 11;
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> fam = RandomLetters(rng, length + step * i);
        TProfile p;
        for (uint8_t c : fam) {
            TRow row(28);
            for (int32_t& x : row)
                x = score(rng);
            row[c] = 7;
            if (filler)
                row[kFiller] = filler;
            p.push_back(row);
        }
        families->push_back(fam);
        fx.profiles.push_back(p);
    }
    return fx;
}

// Random profiles and queries with planted family stretches: every saved
// alignment lies inside both sequences, its score is the plain sum over its
// span, and every planted stretch is found on its diagonal.
TEST(RpsWordFinder, RandomProfilesAgreeWithPlainScores)
{
    std::mt19937 rng(2024);
    std::vector<std::vector<uint8_t>> families;
    const SRpsFixture fx = s_RandomFamilies(rng, 100, 40, 0, &families);
    CRpsSearch search(fx, 40, 16, 30);
    const int32_t* starts = search.Lut()->profile_starts;
    for (int round = 0; round < 5; ++round) {
        std::vector<uint8_t> query = RandomLetters(rng, 400);
        const int fam = round % 6, from = 20 + round, length = 40, at = 100 + 37 * round;
        std::copy(families[fam].begin() + from, families[fam].begin() + from + length,
                  query.begin() + at);
        search.Search(query);
        bool planted_found = false;
        for (int i = 0; i < search.Hits()->hit_count; ++i) {
            const TovinUngappedHit& u = *search.Hits()->hits_array[i].ungapped;
            ASSERT_GE(u.query_begin, 0);
            ASSERT_GE(u.subject_begin, 0);
            ASSERT_LE(u.subject_begin + u.span, (int)query.size());
            ASSERT_LE(u.query_begin + u.span, starts[6]);
            EXPECT_EQ(search.PlainScore(u, query), u.ungapped_score);
            EXPECT_GE(u.ungapped_score, 30);
            if (u.query_begin - u.subject_begin == starts[fam] + from - at
                && u.subject_begin <= at + 5 && u.subject_begin + u.span >= at + length - 5)
                planted_found = true;
        }
        EXPECT_TRUE(planted_found) << round;
        EXPECT_TRUE(Tovin_InitHitListIsSortedByScore(search.Hits()));
    }
}

/// Both lists hold the same seeds and alignments in the same order.
static void s_ExpectSameHits(const TovinInitHitList& x, const TovinInitHitList& y, int round)
{
    ASSERT_EQ(x.hit_count, y.hit_count) << round;
    for (int i = 0; i < x.hit_count; ++i) {
        const TovinSeedHit &a = x.hits_array[i], &b = y.hits_array[i];
        EXPECT_EQ(a.seed_q, b.seed_q);
        EXPECT_EQ(a.seed_s, b.seed_s);
        EXPECT_EQ(a.ungapped->query_begin, b.ungapped->query_begin);
        EXPECT_EQ(a.ungapped->subject_begin, b.ungapped->subject_begin);
        EXPECT_EQ(a.ungapped->span, b.ungapped->span);
        EXPECT_EQ(a.ungapped->ungapped_score, b.ungapped->ungapped_score);
    }
}

// The table's own rows are read in 16 bits; other rows (a copy of the row
// pointers here) in 32.  Scores of a scaled profile, well past 8 bits, give
// the same alignments, counts and diagonal state either way, query after
// query.
TEST(RpsWordFinder, SixteenBitRowsFindWhatTheFullRowsFind)
{
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> score(-450, 300);
    SRpsFixture fx;
    fx.word_threshold = 1100;
    std::vector<std::vector<uint8_t>> families;
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> fam = RandomLetters(rng, 80 + 30 * i);
        TProfile p;
        for (uint8_t c : fam) {
            TRow row(28);
            for (int32_t& x : row)
                x = score(rng);
            row[c] = 700 + score(rng);
            p.push_back(row);
        }
        families.push_back(fam);
        fx.profiles.push_back(p);
    }
    CRpsSearch narrow(fx, 40, 1600, 2500), full(fx, 40, 1600, 2500);
    ASSERT_NE(narrow.Lut()->narrow_rows, nullptr);
    std::vector<int32_t*> copy(full.Rows(), full.Rows() + full.Lut()->profile_starts[5] + 1);
    int saved = 0;
    for (int round = 0; round < 6; ++round) {
        std::vector<uint8_t> query = RandomLetters(rng, 300);
        const int fam = round % 5, at = 40 + 31 * round;
        std::copy(families[fam].begin() + 10, families[fam].begin() + 70, query.begin() + at);
        narrow.Search(query);
        full.Search(query, copy.data());
        s_ExpectSameHits(*narrow.Hits(), *full.Hits(), round);
        saved += narrow.Hits()->hit_count;
    }
    EXPECT_GT(saved, 0);
    EXPECT_EQ(narrow.Stats().ungapped_tried, full.Stats().ungapped_tried);
    EXPECT_EQ(narrow.Stats().seed_hits, full.Stats().seed_hits);
    for (int32_t d = 0; d < narrow.Diagonals()->size; ++d) {
        ASSERT_EQ(narrow.TableEntry(d).last_position, full.TableEntry(d).last_position) << d;
        ASSERT_EQ(narrow.TableEntry(d).extended_flag, full.TableEntry(d).extended_flag) << d;
    }
    // The last query's diagonals, kept in the bucket ring.
    ASSERT_NE(narrow.Lut()->ring_mask, 0);
    ASSERT_EQ(narrow.Lut()->ring_mask, full.Lut()->ring_mask);
    for (int32_t d = 0; d <= narrow.Lut()->ring_mask; ++d) {
        ASSERT_EQ(narrow.Diagonal(d).last_position, full.Diagonal(d).last_position) << d;
        ASSERT_EQ(narrow.Diagonal(d).extended_flag, full.Diagonal(d).extended_flag) << d;
    }
}

// A subject whose hits all fit the bucket ring is searched through it; the
// same subject followed by filler (no words, and a score that stops every
// walk at once) is too long for the ring and goes through the whole table.
// Profiles over several buckets and subjects longer than a bucket give
// diagonals that cross two and three buckets; both ways find the same
// alignments with the same counts, subject after subject.
TEST(RpsWordFinder, BucketRingFindsWhatTheWholeTableFinds)
{
    std::mt19937 rng(5150);
    std::vector<std::vector<uint8_t>> families;
    const SRpsFixture fx = s_RandomFamilies(rng, 1400, 50, -20, &families);
    CRpsSearch ring(fx, 40, 16, 30), table(fx, 40, 16, 30);
    const int32_t* starts = ring.Lut()->profile_starts;
    // More diagonals than the rings of these subjects hold: entries are
    // reused within a subject.
    ASSERT_GT(starts[6], 4 * kRPSBucketSize);
    int saved = 0;
    const int lengths[] = {2200, 400, 2900, 1000, 2500};
    for (int round = 0; round < 5; ++round) {
        std::vector<uint8_t> query = RandomLetters(rng, lengths[round]);
        // Segments of the families' columns on both sides of the buckets'
        // borders, planted along the query.
        for (int k = 0; 100 + 340 * k + 60 <= lengths[round]; ++k) {
            const int32_t border = kRPSBucketSize * (1 + (k + round) % 4) - 30 + 11 * round;
            const int fam = static_cast<int>(std::upper_bound(starts, starts + 7, border) - starts) - 1;
            const int from = border - starts[fam];
            const int length = std::min<int>(60, static_cast<int>(families[fam].size()) - from);
            const int at = 100 + 340 * k;
            std::copy(families[fam].begin() + from, families[fam].begin() + from + length,
                      query.begin() + at);
        }
        std::vector<uint8_t> padded = query;
        padded.resize(kRPSRingSize + 5000, kFiller);
        ring.Search(query);
        table.Search(padded);
        ASSERT_NE(ring.Lut()->ring_mask, 0);
        ASSERT_EQ(table.Lut()->ring_mask, 0);
        s_ExpectSameHits(*ring.Hits(), *table.Hits(), round);
        saved += ring.Hits()->hit_count;
    }
    EXPECT_GT(saved, 20);
    EXPECT_EQ(ring.Stats().ungapped_tried, table.Stats().ungapped_tried);
    EXPECT_EQ(ring.Stats().seed_hits, table.Stats().seed_hits);
    // Only the queries too long for the ring made the diagonal table.
    EXPECT_EQ(ring.Diagonals()->entries, nullptr);
    EXPECT_NE(table.Diagonals()->entries, nullptr);
}

// A query too long for the ring whose diagonal table cannot be made: the
// search reports the lack of memory and leaves the table unmade.
TEST(RpsWordFinder, DiagonalTableThatCannotBeMadeFailsTheSearch)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators abort where malloc returns null";
#endif
    std::vector<uint8_t> family{1, 2, 3, 4, 5, 6, 7, 8};
    // 2^30 diagonals, 4 GB of entries: more than the limit set below lets in.
    CRpsSearch search(s_Family({family}), 40, 1000, 1, (1 << 30) - 100);
    ASSERT_EQ(search.Diagonals()->size, 1 << 30);
    std::vector<uint8_t> query(kRPSRingSize + 100, kFiller);
    std::copy(family.begin(), family.end(), query.begin() + 500);
    const TOVIN_SequenceBlk subject = SequenceOver(query);
    // In a child whose address space has 1 GB to spare: 0 when the search
    // failed as it should.
    const auto search_with_little_room = [&] {
        long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            fclose(f);
        }
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(1) << 30);
        if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        const bool failed = search.Find(subject) == kTovinStatusOutOfMemory
                            && search.Diagonals()->entries == nullptr;
        _exit(failed ? 0 : 1);
    };
    EXPECT_EXIT(search_with_little_room(), ::testing::ExitedWithCode(0), "");
}

TEST(RpsWordFinder, ShortSubjectsAreNotScanned)
{
    std::vector<uint8_t> family{1, 2, 3, 4};
    CRpsSearch search(s_Family({family}), 40, 1000, 1);
    std::vector<uint8_t> query{1, 2};
    int32_t shift = search.Diagonals()->position_shift;
    search.Search(query);
    EXPECT_EQ(search.Stats().seed_hits, 0);
    EXPECT_EQ(search.Stats().subjects_with_seeds, 0);
    EXPECT_EQ(search.Diagonals()->position_shift, shift + 2 + 40);
}

/// Random letters with 60 columns of the families planted every 250
/// residues, taken from rows spread over the profiles by `seed`.
static std::vector<uint8_t> s_PlantedSubject(std::mt19937& rng,
                                             const std::vector<std::vector<uint8_t>>& families,
                                             const int32_t* starts, int length, int seed)
{
    std::vector<uint8_t> q = RandomLetters(rng, length);
    for (int k = 0; 40 + 250 * k + 60 <= length; ++k) {
        const int32_t at_row = (k * 1777 + seed) % (starts[6] - 60);
        const int fam = static_cast<int>(std::upper_bound(starts, starts + 7, at_row) - starts) - 1;
        const int from =
            std::min<int>(at_row - starts[fam], static_cast<int>(families[fam].size()) - 60);
        std::copy(families[fam].begin() + from, families[fam].begin() + from + 60,
                  q.begin() + 40 + 250 * k);
    }
    return q;
}

// A batch of subjects searched bucket by bucket saves for each subject the
// seeds that the subjects searched one after another save, with the same
// counts and the diagonal table left the same: subjects the rings take,
// ones too long for them (searched through the table in their turn), one
// too short for a word, batches after batches, and one-hit searches, which
// the rings never take.
TEST(RpsWordFinder, BatchFindsWhatOneByOneFinds)
{
    std::mt19937 rng(909);
    std::vector<std::vector<uint8_t>> families;
    const SRpsFixture fx = s_RandomFamilies(rng, 1400, 50, -20, &families);
    for (int window : {40, 0}) {
        CRpsSearch batch(fx, window, 16, 30), single(fx, window, 16, 30);
        const int32_t* starts = batch.Lut()->profile_starts;
        ASSERT_GT(starts[6], 3 * kRPSBucketSize);
        std::vector<TovinInitHitList*> lists;
        for (int j = 0; j < kRPSBatchSize; ++j)
            lists.push_back(TOVIN_InitHitListNew());
        int saved = 0;
        for (int round = 0; round < 3; ++round) {
            // The last round's batch is not full.
            const int count = round == 2 ? 3 : kRPSBatchSize;
            std::vector<std::vector<uint8_t>> subjects;
            for (int j = 0; j < count; ++j) {
                std::vector<uint8_t> q =
                    s_PlantedSubject(rng, families, starts, 300 + 211 * j, j * 613 + round * 97);
                if (j == 2)
                    q.resize(kRPSRingSize + 100, kFiller);  // too long for a ring
                if (j == 4)
                    q.resize(2);  // no word
                subjects.push_back(q);
            }
            ASSERT_EQ(batch.SearchBatch(subjects, {lists.begin(), lists.begin() + count}), 0);
            for (int j = 0; j < count; ++j) {
                single.Search(subjects[j]);
                s_ExpectSameHits(*lists[j], *single.Hits(), round * 100 + j);
                saved += lists[j]->hit_count;
            }
        }
        EXPECT_GT(saved, 20);
        const TovinUngappedStats &a = batch.Stats(), &b = single.Stats();
        EXPECT_EQ(a.seed_hits, b.seed_hits);
        EXPECT_EQ(a.ungapped_tried, b.ungapped_tried);
        EXPECT_EQ(a.ungapped_kept, b.ungapped_kept);
        EXPECT_EQ(a.subjects_with_seeds, b.subjects_with_seeds);
        EXPECT_EQ(a.subjects_passed, b.subjects_passed);
        EXPECT_EQ(batch.Diagonals()->position_shift, single.Diagonals()->position_shift);
        for (int32_t d = 0; d < batch.Diagonals()->size; ++d) {
            ASSERT_EQ(batch.TableEntry(d).last_position, single.TableEntry(d).last_position)
                << d;
            ASSERT_EQ(batch.TableEntry(d).extended_flag, single.TableEntry(d).extended_flag)
                << d;
        }
        std::vector<std::vector<uint8_t>> too_many(kRPSBatchSize + 1, families[0]);
        EXPECT_EQ(batch.SearchBatch(too_many, {}), 1);
        for (TovinInitHitList* l : lists)
            TOVIN_InitHitListFree(l);
    }
}

// Subjects of tens of thousands of residues, whose positions pass 16 bits in
// a ring's entries, and short ones beside them in the same batch: each saves
// what it saves searched alone.  (A diagonal table with room for them lets
// the rings take them.)
TEST(RpsWordFinder, BatchOfLongAndShortSubjectsFindsWhatOneByOneFinds)
{
    std::mt19937 rng(4242);
    std::vector<std::vector<uint8_t>> families;
    SRpsFixture fx = s_RandomFamilies(rng, 1400, 50, -20, &families);
    // Few hits per residue, so that one scan takes each subject whole.
    fx.word_threshold = 18;
    CRpsSearch batch(fx, 40, 16, 30, 70000), single(fx, 40, 16, 30, 70000);
    ASSERT_GE(batch.Diagonals()->size, batch.Lut()->profile_starts[6] + 61000);
    const int32_t* starts = batch.Lut()->profile_starts;
    const int lengths[] = {32700, 700, 40000, 32800, 61000};
    std::vector<std::vector<uint8_t>> subjects;
    for (int j = 0; j < 5; ++j)
        subjects.push_back(s_PlantedSubject(rng, families, starts, lengths[j], 389 * j));
    // The last positions of a subject just past 16 bits' reach.
    std::copy(families[1].begin() + 200, families[1].begin() + 260, subjects[3].end() - 62);
    std::vector<TovinInitHitList*> lists;
    for (int j = 0; j < 5; ++j)
        lists.push_back(TOVIN_InitHitListNew());
    ASSERT_EQ(batch.SearchBatch(subjects, lists), 0);
    int saved = 0;
    for (int j = 0; j < 5; ++j) {
        single.Search(subjects[j]);
        s_ExpectSameHits(*lists[j], *single.Hits(), j);
        saved += lists[j]->hit_count;
        TOVIN_InitHitListFree(lists[j]);
    }
    EXPECT_GT(saved, 100);
    EXPECT_EQ(batch.Stats().ungapped_tried, single.Stats().ungapped_tried);
    EXPECT_EQ(batch.Stats().seed_hits, single.Stats().seed_hits);
}

// A subject of more hits than one scan takes: searched alone it is scanned
// twice, through the diagonal table; in a batch, range by range through its
// ring, with the same seeds and counts.  Letter 1 scores 6 at every column
// and the filler stops the extensions, so every word of ones hits every
// column, and every diagonal is extended between fillers.
TEST(RpsWordFinder, BatchTakesSubjectsPastTheScanCap)
{
    std::mt19937 rng(515);
    std::uniform_int_distribution<int> score(-4, 3);
    SRpsFixture fx;
    fx.word_threshold = 11;
    for (int i = 0; i < 6; ++i) {
        TProfile p;
        for (int k = 0; k < 1700; ++k) {
            TRow row(28);
            for (int32_t& x : row)
                x = score(rng);
            row[1] = 6;
            row[kFiller] = -20;
            p.push_back(row);
        }
        fx.profiles.push_back(p);
    }
    std::vector<uint8_t> many(500, 1);
    for (size_t k = 37; k < many.size(); k += 61)
        many[k] = kFiller;
    std::vector<std::vector<uint8_t>> subjects{RandomLetters(rng, 300, 1, 20), many};
    CRpsSearch batch(fx, 40, 16, 30), single(fx, 40, 16, 30);
    ASSERT_NE(batch.Lut()->range_hits, nullptr);
    std::vector<TovinInitHitList*> lists{TOVIN_InitHitListNew(), TOVIN_InitHitListNew()};
    ASSERT_EQ(batch.SearchBatch(subjects, lists), 0);
    for (int j = 0; j < 2; ++j) {
        single.Search(subjects[j]);
        s_ExpectSameHits(*lists[j], *single.Hits(), j);
    }
    EXPECT_GT(lists[1]->hit_count, 10000);
    EXPECT_GT(single.Stats().seed_hits, kRPSScanMaxHits);
    EXPECT_EQ(batch.Stats().seed_hits, single.Stats().seed_hits);
    EXPECT_EQ(batch.Stats().ungapped_tried, single.Stats().ungapped_tried);
    EXPECT_EQ(batch.Stats().ungapped_kept, single.Stats().ungapped_kept);
    // Only the search alone needed the diagonal table.
    EXPECT_EQ(batch.Diagonals()->entries, nullptr);
    EXPECT_NE(single.Diagonals()->entries, nullptr);
    EXPECT_EQ(batch.Diagonals()->position_shift, single.Diagonals()->position_shift);
    for (TovinInitHitList* l : lists)
        TOVIN_InitHitListFree(l);
}

// After an extension, the diagonal's hits inside it are passed over up to
// the last word it reached, which starts the diagonal afresh: a hit a word
// after that one pairs with it and is extended again.  Family letters score
// 16 and one letter -20 after 30 columns, where the extension stops; the
// words over that letter still score 12, above the threshold.  The rings,
// given a diagonal table with room for the subjects, follow the same rule.
TEST(RpsWordFinder, LastWordOfAnExtensionStartsItsDiagonalAfresh)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> score(-4, 3);
    const std::vector<uint8_t> fam = RandomLetters(rng, 60, 1, 20);
    const uint8_t stop = fam[30] == 1 ? 2 : 1;
    SRpsFixture fx;
    fx.word_threshold = 11;
    TProfile p;
    for (uint8_t c : fam) {
        TRow row(28);
        for (int32_t& x : row)
            x = score(rng);
        row[c] = 16;
        p.push_back(row);
    }
    p[30][stop] = -20;
    fx.profiles.push_back(p);
    // The family from column 0 at position 50; the extension's walk stops at
    // 80, so its last word begins at 78 and the hit at 81 is a word after it.
    std::vector<uint8_t> query = RandomLetters(rng, 200, 1, 20);
    std::copy(fam.begin(), fam.begin() + 50, query.begin() + 50);
    query[80] = stop;
    CRpsSearch single(fx, 40, 16, 30, 1000), batch(fx, 40, 16, 30, 1000);
    single.Search(query);
    bool again = false;
    for (int i = 0; i < single.Hits()->hit_count; ++i)
        again |= single.Hits()->hits_array[i].seed_q == 31
                 && single.Hits()->hits_array[i].seed_s == 81;
    EXPECT_TRUE(again);
    std::vector<std::vector<uint8_t>> subjects{query, RandomLetters(rng, 300, 1, 20), query};
    std::vector<TovinInitHitList*> lists{TOVIN_InitHitListNew(), TOVIN_InitHitListNew(),
                                         TOVIN_InitHitListNew()};
    ASSERT_EQ(batch.SearchBatch(subjects, lists), 0);
    s_ExpectSameHits(*lists[0], *single.Hits(), 0);
    s_ExpectSameHits(*lists[2], *single.Hits(), 2);
    for (TovinInitHitList* l : lists)
        TOVIN_InitHitListFree(l);
}

// The batch finder's loop over a bucket's hits against the plain one, from
// the same ring of random entries (cleared, plain, flagged, ahead of the
// hits): each stop is taken as an extension that writes its entry, and both
// loops must stop at the same hits and leave the same entries.  Hits come in
// subject order, a few a position, on few diagonals (so that they meet within
// the word and the window) or many, with diagonals above the ring's mask.
TEST(RpsWordFinder, RingLoopMatchesThePlainOne)
{
    struct SCase {
        int32_t word_length, window, ring_size, diagonals, max_step;
    };
    const SCase cases[] = {
        {3, 40, 4096, 2500, 2},     // the search's defaults over a bucket
        {3, 40, 4096, 12, 3},       // few diagonals: hits meet again and again
        {2, 16, 2048, 30, 1},       //
        {4, 64, 65536, 65536, 4},   // a whole ring, positions up to 2^15
        {3, 40, 65536, 2500, 2},    // the defaults in a whole ring, as the batch's
        {3, 3, 4096, 20, 2},        // a window no wider than the word: no span
        {5, 2, 4096, 20, 2},        //
    };
    std::mt19937 rng(2929);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.window);
        const int32_t mask = c.ring_size - 1;
        const int32_t last_s = (1 << 15) - c.window - 1;
        std::vector<uint32_t> hits;
        for (int32_t s = 0; s <= last_s && hits.size() < 30000; s += rng() % (c.max_step + 1)) {
            const int per = static_cast<int>(rng() % 4);
            for (int k = 0; k < per; ++k) {
                const uint32_t d = rng() % c.diagonals + (rng() % 2 ? 0u : uint32_t(c.ring_size));
                hits.push_back(uint32_t(s) << 16 | (d & 0xFFFF));
            }
        }
        const int32_t used = static_cast<int32_t>(hits.size());
        std::vector<uint16_t> plain(c.ring_size), narrow;
        for (uint16_t& e : plain) {
            const uint32_t kind = rng() % 4;
            e = kind == 0 ? 0 : static_cast<uint16_t>(rng() % (2 * (last_s + c.window)) | (kind == 1));
        }
        narrow = plain;
        // The whole ring's loop over the range scan's lifted hits, where it
        // takes them.
        const bool lifted_too = c.ring_size == 65536 && c.word_length == 3 && c.window >= 3;
        std::vector<uint16_t> lifted = plain;
        std::vector<uint32_t> lifted_hits = hits;
        for (uint32_t& h : lifted_hits)
            h = ((h >> 16) * 2 + 2 * c.window - 6) << 16 | (h & 0xFFFF);
        int stops = 0;
        for (int32_t i = 0;; ++i) {
            const int32_t a = s_RingRunNarrowPlain(plain.data(), mask, hits.data(), i, used,
                                                   c.word_length, c.window);
            const int32_t b = s_RingRunNarrow(narrow.data(), mask, hits.data(), i, used,
                                              c.word_length, c.window);
            ASSERT_EQ(a, b) << "after " << stops << " stops";
            if (lifted_too) {
                ASSERT_EQ(a, s_RingRunLifted(lifted.data(), lifted_hits.data(), i, used,
                                             c.window))
                    << "after " << stops << " stops";
            }
            if (a == used)
                break;
            ++stops;
            const int32_t s = static_cast<int32_t>(hits[a] >> 16);
            const uint16_t entry = rng() % 2 ? static_cast<uint16_t>((s + c.window) << 1)
                                             : static_cast<uint16_t>((s + rng() % 30) << 1 | 1);
            plain[hits[a] & mask] = narrow[hits[a] & mask] = lifted[hits[a] & mask] = entry;
        }
        EXPECT_EQ(plain, narrow);
        if (lifted_too) {
            EXPECT_EQ(plain, lifted);
        }
        if (c.window > c.word_length)
            EXPECT_GT(stops, 10);
        else
            EXPECT_EQ(stops, 0);
    }
}

// Buckets of few hits, fewer than the loop takes in a turn of four or of
// eight and a few more, and each start within them: the first hit that
// meets its diagonal's last hit within the window stops the loop, at every
// place of a turn and of the hits left after the turns.
TEST(RpsWordFinder, RingLoopOverFewHits)
{
    const int32_t word = 3, window = 40;
    for (int32_t used = 0; used <= 19; ++used) {
        // Hits one position apart on one diagonal, the last of them at s = 10
        // plus their count: each meets the one before it.
        std::vector<uint32_t> hits(std::max(used, 1), 0xFFFFFFFFu);
        for (int32_t k = 0; k < used; ++k)
            hits[k] = uint32_t(10 + 4 * k) << 16 | 7u;
        for (int32_t from = 0; from <= used; ++from) {
            SCOPED_TRACE(testing::Message() << used << " hits from " << from);
            std::vector<uint16_t> plain(65536), narrow(65536), lifted(65536);
            std::vector<uint32_t> lifted_hits = hits;
            for (uint32_t& h : lifted_hits)
                h = ((h >> 16) * 2 + 2 * window - 6) << 16 | (h & 0xFFFF);
            const int32_t a = s_RingRunNarrowPlain(plain.data(), 0xFFFF, hits.data(), from, used,
                                                   word, window);
            EXPECT_EQ(a, s_RingRunNarrow(narrow.data(), 0xFFFF, hits.data(), from, used, word,
                                         window));
            EXPECT_EQ(a, s_RingRunLifted(lifted.data(), lifted_hits.data(), from, used, window));
            EXPECT_EQ(a, std::min(from + 1, used));
            EXPECT_EQ(plain, narrow);
            EXPECT_EQ(plain, lifted);
        }
    }
}

// Few hits, each on a diagonal of its own but one that meets the hit before
// it: the loop stops there, wherever that falls in a turn of eight, of four
// or among the hits left, and leaves the same entries as the plain loop.
TEST(RpsWordFinder, RingLoopStopsAtEachPlaceOfATurn)
{
    const int32_t word = 3, window = 40;
    for (int32_t used = 2; used <= 19; ++used) {
        for (int32_t from = 0; from + 1 < used; ++from) {
            for (int32_t meet = from + 1; meet < used; ++meet) {
                SCOPED_TRACE(testing::Message() << used << " hits from " << from << ", "
                                                << meet << " meets");
                std::vector<uint32_t> hits(used), lifted_hits(used);
                for (int32_t k = 0; k < used; ++k) {
                    const uint32_t d = 100u + uint32_t(k == meet ? k - 1 : k);
                    hits[k] = uint32_t(10 + 4 * k) << 16 | d;
                    lifted_hits[k] = uint32_t((10 + 4 * k) * 2 + 2 * window - 6) << 16 | d;
                }
                std::vector<uint16_t> plain(65536), narrow(65536), lifted(65536);
                const int32_t a = s_RingRunNarrowPlain(plain.data(), 0xFFFF, hits.data(), from,
                                                       used, word, window);
                EXPECT_EQ(a, meet);
                EXPECT_EQ(a, s_RingRunNarrow(narrow.data(), 0xFFFF, hits.data(), from, used,
                                             word, window));
                EXPECT_EQ(a, s_RingRunLifted(lifted.data(), lifted_hits.data(), from, used,
                                             window));
                EXPECT_EQ(plain, narrow);
                EXPECT_EQ(plain, lifted);
            }
        }
    }
}

// Rows of 16-bit scores uniform in [low, high] and a subject of their
// letters, for the walks' tests.
static void s_RandomRows(std::mt19937& rng, int32_t low, int32_t high, int32_t row_count,
                         int32_t stride, int32_t length, std::vector<int16_t>* rows,
                         std::vector<uint8_t>* subject)
{
    std::uniform_int_distribution<int32_t> value(low, high);
    rows->resize(size_t(row_count) * stride);
    for (int16_t& v : *rows)
        v = static_cast<int16_t>(value(rng));
    subject->resize(length);
    for (uint8_t& x : *subject)
        x = static_cast<uint8_t>(rng() % stride);
}

// The batch's walks against the plain ones over random 16-bit rows: the same
// best, length and stop from starts of 0 and above (the walks that keep their
// best without jumps) and below (which both leave to the plain walk), with
// drop-offs from one to beyond any walk, and walks cut short by the ends of
// either sequence.
TEST(RpsWordFinder, WalksMatchThePlainOnes)
{
    struct SCase {
        int32_t low, high, dropoff, start;  // row scores uniform in [low, high]
    };
    const SCase cases[] = {
        {-4, 3, 16, 0},             // the search's kind of rows and drop
        {-4, 3, 1, 0},              // a stop at the first loss
        {-2, 5, 100000, 0},         // gains outrun the drop: walks reach the ends
        {-6, 2, 20, 40},            // a start above 0
        {-4, 3, 16, -5},            // below 0: the plain walk for both
        {-4, 3, 0, 0},              // no drop-off: the plain walk for both
        {-32768, 32767, 30000, 0},  // the rows' whole range
    };
    enum { kStride = 28, kRows = 3000, kLength = 500 };
    std::mt19937 rng(2930);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.low);
        SCOPED_TRACE(c.dropoff);
        std::vector<int16_t> rows;
        std::vector<uint8_t> subject;
        s_RandomRows(rng, c.low, c.high, kRows, kStride, kLength, &rows, &subject);
        int reached_end = 0;
        for (int k = 0; k < 3000; ++k) {
            // Now and then a walk with no room to its left.
            const int32_t q = k % 50 == 1 ? -1 : static_cast<int32_t>(rng() % kRows);
            const int32_t s = k % 50 == 2 ? -1 : static_cast<int32_t>(rng() % kLength);
            int32_t plain_length = -1, narrow_length = -2;
            const int32_t plain = s_NarrowLeftWalk(rows.data(), kStride, subject.data(), kLength,
                                                   q, s, c.dropoff, c.start, &plain_length, true);
            const int32_t narrow =
                s_NarrowLeftWalk(rows.data(), kStride, subject.data(), kLength, q, s, c.dropoff,
                                 c.start, &narrow_length, false);
            ASSERT_EQ(plain, narrow) << q << " " << s;
            ASSERT_EQ(plain_length, narrow_length) << q << " " << s;
            // The right walk starts inside both sequences.
            const int32_t qr = std::max(q, 0), sr = std::max(s, 0);
            const int32_t room = std::min(kRows - qr, kLength - sr);
            const int32_t n = k % 7 == 0 ? static_cast<int32_t>(rng() % (room + 1)) : room;
            int32_t plain_stop = -1, narrow_stop = -2;
            const int32_t right_plain =
                s_NarrowRightWalk(rows.data(), kStride, subject.data(), kLength, qr, sr, n,
                                  c.dropoff, c.start, &plain_length, &plain_stop, true);
            const int32_t right_narrow =
                s_NarrowRightWalk(rows.data(), kStride, subject.data(), kLength, qr, sr, n,
                                  c.dropoff, c.start, &narrow_length, &narrow_stop, false);
            ASSERT_EQ(right_plain, right_narrow) << qr << " " << sr << " " << n;
            ASSERT_EQ(plain_length, narrow_length) << qr << " " << sr << " " << n;
            ASSERT_EQ(plain_stop, narrow_stop) << qr << " " << sr << " " << n;
            reached_end += plain_stop == sr + n;
        }
        if (c.dropoff == 100000) {
            EXPECT_GT(reached_end, 1000);
        }
    }
}

// The batch's two-hit extension against the plain one over random 16-bit
// rows: every field alike for partners near and far, words whose best
// prefix is empty, hits at either end of both sequences (walks of no
// steps), and drop-offs that stop walks at once, let them run to the ends,
// or are 0 (the plain extension for both).
TEST(RpsWordFinder, TwoHitExtensionMatchesThePlainOne)
{
    struct SCase {
        int32_t low, high, dropoff;  // row scores uniform in [low, high]
    };
    const SCase cases[] = {
        {-4, 3, 16},        // the search's kind of rows and drop
        {-4, 3, 1},         // a stop at the first loss
        {-2, 5, 100000},    // gains outrun the drop: walks reach the ends
        {-6, -1, 10},       // no word gains: its best prefix is empty
        {-4, 3, 0},         // no drop-off
        {-32768, 32767, 30000},
    };
    enum { kStride = 28, kRows = 2000, kLength = 400, kWord = 3, kWindow = 40 };
    std::mt19937 rng(4711);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.low);
        SCOPED_TRACE(c.dropoff);
        std::vector<int16_t> rows;
        std::vector<uint8_t> subject;
        s_RandomRows(rng, c.low, c.high, kRows, kStride, kLength, &rows, &subject);
        int right = 0, left_only = 0;
        for (int k = 0; k < 3000; ++k) {
            int32_t q = static_cast<int32_t>(rng() % (kRows - kWord + 1));
            int32_t s = static_cast<int32_t>(rng() % (kLength - kWord + 1));
            if (k % 40 == 1)
                q = 0;
            if (k % 40 == 2)
                s = 0;
            if (k % 40 == 3)
                s = kLength - kWord;
            if (k % 40 == 4)
                q = kRows - kWord;
            const int32_t s_left =
                std::max(0, s - static_cast<int32_t>(rng() % (kWindow - kWord)));
            const STwoHitExtension a = s_NarrowTwoHit(rows.data(), kStride, subject.data(),
                                                      kLength, kRows, q, s, s_left, kWord,
                                                      c.dropoff, true);
            SCOPED_TRACE(::testing::Message() << q << " " << s << " " << s_left);
            // The word's length as the call's or as known to the batch's run.
            for (const bool word_known : {false, true}) {
                SCOPED_TRACE(word_known);
                const STwoHitExtension b =
                    s_NarrowTwoHit(rows.data(), kStride, subject.data(), kLength, kRows, q, s,
                                   s_left, kWord, c.dropoff, false, word_known);
                ASSERT_EQ(a.q_start, b.q_start);
                ASSERT_EQ(a.s_start, b.s_start);
                ASSERT_EQ(a.length, b.length);
                ASSERT_EQ(a.score, b.score);
                ASSERT_EQ(a.right_extended, b.right_extended);
                ASSERT_EQ(a.s_end, b.s_end);
            }
            right += a.right_extended;
            left_only += !a.right_extended;
        }
        if (c.low < 0 && c.high > 0) {
            EXPECT_GT(right, 50);
            EXPECT_GT(left_only, 50);
        }
    }
}
