// The nucleotide word finder: planted matches on both strands seeded
// through every table layout and verification routine, the two diagonal
// containers held to each other, the two-hit window, masked subjects and
// the two ungapped extensions.
#include "na_fixture.hpp"
#include "tovin_na_private.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

const int kReward = 1, kPenalty = -3;

/// Scores by query base and subject base; sentinels and ambiguous codes
/// score like a large mismatch.
struct SMatrix {
    int32_t  cells[16][16];
    int32_t* rows[16];
    SMatrix()
    {
        for (int i = 0; i < 16; ++i) {
            rows[i] = cells[i];
            for (int j = 0; j < 16; ++j)
                cells[i][j] = (i < 4 && j < 4) ? (i == j ? kReward : kPenalty) : -100;
        }
    }
};

struct SWordParams {
    TovinInitialWordOptions     options{};
    TovinInitialWordParameters  params{};
    std::vector<TovinUngappedCutoffs> cutoffs;
    SWordParams(const TovinQueryInfo* info, int window, int cutoff, int container = 0)
        : cutoffs(info->last_context + 1)
    {
        options.window_size = window;
        options.off_diagonal_range = 0;
        options.program_number = eProgTovinn;
        params.options = &options;
        for (TovinUngappedCutoffs& c : cutoffs) {
            c.x_dropoff = 10;
            c.cutoff_score = cutoff;
            c.reduced_nucl_cutoff_score = cutoff * 8 / 10;
        }
        params.cutoffs = cutoffs.data();
        params.container_type = container;
        params.ungapped_extension = true;
        for (int j = 0; j < 256; ++j) {
            int score = 0;
            for (int f = 0; f < 4; ++f)
                score += ((j >> (2 * f)) & 3) == 0 ? kReward : kPenalty;
            params.nucl_score_table[j] = score;
        }
    }
};

struct SSeed {
    int32_t q, s, q_begin, s_begin, span, score;
    bool operator<(const SSeed& o) const
    {
        return std::tie(q_begin, s_begin, span, score, q, s)
            < std::tie(o.q_begin, o.s_begin, o.span, o.score, o.q, o.s);
    }
    bool operator==(const SSeed& o) const { return !(*this < o) && !(o < *this); }
};

/// Runs the word finder over one subject and returns its seeds.
std::vector<SSeed> s_FindSeeds(const SNaQuery& q, const LookupTableWrap* wrap,
                               const SPackedSubject& subject, SWordParams& wp,
                               TovinUngappedStats* stats = nullptr)
{
    SMatrix m;
    Tovin_ExtendWord* ewp = nullptr;
    EXPECT_EQ(TovinExtendWordNew(q.blk->length, &wp.params, &ewp), 0);
    TovinInitHitList* list = TOVIN_InitHitListNew();
    std::vector<TovinOffsetPair> buf(GetOffsetArraySize(wrap));
    EXPECT_EQ(TovinNaWordFinder(subject.blk, q.blk, q.info, wrap, m.rows, &wp.params, ewp,
                                buf.data(), static_cast<int32_t>(buf.size()), list, stats),
              0);
    std::vector<SSeed> out;
    for (int32_t i = 0; i < list->hit_count; ++i) {
        const TovinSeedHit& h = list->hits_array[i];
        SSeed s{h.seed_q, h.seed_s, -1, -1, 0, 0};
        if (h.ungapped)
            s = {h.seed_q, h.seed_s, h.ungapped->query_begin, h.ungapped->subject_begin,
                 h.ungapped->span, h.ungapped->ungapped_score};
        out.push_back(s);
    }
    EXPECT_TRUE(Tovin_InitHitListIsSortedByScore(list));
    TOVIN_InitHitListFree(list);
    TovinExtendWordFree(ewp);
    return out;
}

/// Whether some seed lies on the diagonal of (q, s) and covers position q.
bool s_Covers(const std::vector<SSeed>& seeds, int32_t q, int32_t s)
{
    for (const SSeed& x : seeds)
        if (x.s_begin - x.q_begin == s - q && x.q_begin <= q && q < x.q_begin + x.span)
            return true;
    return false;
}

/// A table built directly (for layouts the wrapper only picks for large
/// queries) with its scanner and extension chosen as the wrapper does.
struct SDirectTable {
    LookupTableWrap wrap{};
    SDirectTable(SNaQuery& q, ELookupTableType kind, int word_size, int width)
    {
        LookupTableOptions o = NaLookupOptions(word_size);
        wrap.kind = kind;
        if (kind == eLookupNa) {
            TovinNaLookupTable* t = nullptr;
            TovinNaLookupTableNew(q.blk, q.segments, &t, &o, nullptr, width);
            wrap.table = t;
        } else {
            TovinMQLookupTable* t = nullptr;
            TovinMQLookupTableNew(q.blk, q.segments, &t, &o, nullptr, 100000, width, nullptr);
            wrap.table = t;
        }
        TovinChooseNucleotideScanSubject(&wrap);
        TovinChooseNaExtend(&wrap);
    }
    ~SDirectTable()
    {
        if (wrap.kind == eLookupNa)
            TovinNaLookupTableDestruct(static_cast<TovinNaLookupTable*>(wrap.table));
        else
            TovinMQLookupTableDestruct(static_cast<TovinMQLookupTable*>(wrap.table));
    }
};

}  // namespace

TEST(NaWordFinder, PlantedMatchesOnBothStrandsThroughEveryLayout)
{
    std::mt19937 rng(21);
    const std::string query = RandomDna(rng, 500);
    SNaQuery q({query});
    std::string s = RandomDna(rng, 403);
    const int32_t plus_q = 100, plus_s = 37, minus_from = 300, minus_s = 250;
    s.replace(plus_s, 60, query.substr(plus_q, 60));
    s.replace(minus_s, 60, RevComp(query.substr(minus_from, 60)));
    SPackedSubject subject(s);
    // The minus strand's copy of query [300, 360) is its [140, 200).
    const int32_t minus_q = 501 + (500 - minus_from - 60);

    struct SConfig {
        const char*      name;
        int              word_size;
        int              template_length;
        ELookupTableType direct;
        int              width;
    } configs[] = {
        {"no check", 7, 0, eLookupMQ, 0},
        {"small aligned", 11, 0, eLookupMQ, 0},
        {"small unaligned", 12, 0, eLookupMQ, 0},
        {"small long word", 28, 0, eLookupMQ, 0},
        {"standard aligned", 11, 0, eLookupNa, 8},
        {"standard unaligned", 14, 0, eLookupNa, 7},
        {"large aligned", 15, 0, eLookupMQ, 12},
        {"large unaligned", 20, 0, eLookupMQ, 11},
        {"discontiguous", 11, 18, eLookupMQ, 0},
    };
    for (const SConfig& c : configs) {
        LookupTableWrap* built = nullptr;
        std::unique_ptr<SDirectTable> direct;
        if (c.width) {
            direct.reset(new SDirectTable(q, c.direct, c.word_size, c.width));
        } else {
            LookupTableOptions o = NaLookupOptions(c.word_size);
            o.mq_template_length = c.template_length;
            built = NaWrap(q, o);
            ASSERT_NE(built, nullptr) << c.name;
        }
        const LookupTableWrap* wrap = built ? built : &direct->wrap;
        std::vector<SSeed> first;
        for (int window : {0, 40}) {
            for (int container : {0, 1}) {
                SWordParams wp(q.info, window, 30, container);
                TovinUngappedStats stats{};
                const std::vector<SSeed> seeds = s_FindSeeds(q, wrap, subject, wp, &stats);
                EXPECT_TRUE(s_Covers(seeds, plus_q, plus_s)) << c.name << " " << window;
                EXPECT_TRUE(s_Covers(seeds, minus_q, minus_s)) << c.name << " " << window;
                for (const SSeed& x : seeds)
                    EXPECT_GE(x.score, 30);
                EXPECT_GT(stats.seed_hits, 0);
                // The hashed diagonals decide as the table does.
                if (container == 0)
                    first = seeds;
                else
                    EXPECT_EQ(std::set<SSeed>(seeds.begin(), seeds.end()),
                              std::set<SSeed>(first.begin(), first.end()))
                        << c.name << " " << window;
            }
        }
        LookupTableWrapFree(built);
    }
}

TEST(NaWordFinder, ElevenBaseWordsAroundAnAlignedLookupWord)
{
    // Word size 11 over 8-base lookup words read at every fourth base: the
    // lookup word at subject 40 needs three more matching bases around it.
    std::mt19937 rng(4);
    const std::string query = RandomDna(rng, 200);
    struct SCase {
        int  left, right;
        bool seeded;
    } cases[] = {{2, 1, true}, {3, 0, true}, {0, 3, true}, {1, 1, false}, {0, 2, false}};
    for (ELookupTableType kind : {eLookupSmallNa, eLookupNa}) {
        SNaQuery q({query}, false);
        std::unique_ptr<SDirectTable> direct;
        LookupTableWrap* built = nullptr;
        if (kind == eLookupNa) {
            direct.reset(new SDirectTable(q, eLookupNa, 11, 8));
        } else {
            LookupTableOptions o = NaLookupOptions(11);
            built = NaWrap(q, o);
        }
        const LookupTableWrap* wrap = built ? built : &direct->wrap;
        for (const SCase& c : cases) {
            std::string s = RandomDna(rng, 120);
            const int32_t qs = 80, ss = 40;
            s.replace(ss - c.left, 8 + c.left + c.right, query.substr(qs - c.left, 8 + c.left + c.right));
            // Mismatches right outside the planted match.
            auto other = [](char b) { return b == 'A' ? 'C' : 'A'; };
            s[ss - c.left - 1] = other(query[qs - c.left - 1]);
            s[ss + 8 + c.right] = other(query[qs + 8 + c.right]);
            SPackedSubject subject(s);
            SWordParams wp(q.info, 0, 8 + c.left + c.right);
            const std::vector<SSeed> seeds = s_FindSeeds(q, wrap, subject, wp);
            EXPECT_EQ(s_Covers(seeds, qs, ss), c.seeded)
                << kind << " left " << c.left << " right " << c.right;
        }
        LookupTableWrapFree(built);
    }
}

TEST(NaWordFinder, SecondHitMustFallInsideTheWindow)
{
    // Word size = lookup word size: the hits go straight to the two-hit
    // rule.  The first hit on a diagonal records its end; a second one
    // whose end is at most `window` further on triggers the extension.
    std::mt19937 rng(8);
    const std::string text = RandomDna(rng, 400);
    SNaQuery q({text}, false);
    SPackedSubject subject(text);
    SDirectTable table(q, eLookupNa, 11, 11);
    SMatrix m;
    const int32_t window = 40;
    for (int32_t gap : {window - 11, window - 10}) {
        SWordParams wp(q.info, window, 1);
        Tovin_ExtendWord* ewp = nullptr;
        ASSERT_EQ(TovinExtendWordNew(q.blk->length, &wp.params, &ewp), 0);
        TovinInitHitList* list = TOVIN_InitHitListNew();
        EXPECT_EQ(s_DiagTableExtendHit(q.blk, subject.blk, 100, 100, nullptr, q.info, 400, 11, 11,
                                       &table.wrap, &wp.params, m.rows, ewp->diagonals, list,
                                       true),
                  0);
        // Second hit 11 + gap bases on: its end lies window (or one more)
        // after the first hit's end.
        const int32_t second = 100 + 11 + gap;
        const int32_t saved =
            s_DiagTableExtendHit(q.blk, subject.blk, second, second, nullptr, q.info, 400, 11,
                                 11, &table.wrap, &wp.params, m.rows, ewp->diagonals, list, true);
        EXPECT_EQ(saved, gap == window - 11 ? 1 : 0) << gap;
        // A hit inside the saved extension is dropped at once.
        if (saved) {
            EXPECT_EQ(s_DiagTableExtendHit(q.blk, subject.blk, 200, 200, nullptr, q.info, 400,
                                           11, 11, &table.wrap, &wp.params, m.rows,
                                           ewp->diagonals, list, true),
                      0);
        }
        EXPECT_EQ(list->hit_count, saved);
        TOVIN_InitHitListFree(list);
        TovinExtendWordFree(ewp);
    }
}

TEST(NaWordFinder, MaskedSubjectsAreScannedOnlyInsideTheirRanges)
{
    std::mt19937 rng(13);
    const std::string query = RandomDna(rng, 300);
    SNaQuery q({query}, false);
    std::string s = RandomDna(rng, 400);
    s.replace(20, 50, query.substr(10, 50));
    s.replace(250, 100, query.substr(150, 100));
    SPackedSubject subject(s);
    // The first range is too short to hold a word.
    SSeqRange ranges[2] = {{0, 5}, {200, 400}};
    TovinSeqBlkSetSeqRanges(subject.blk, ranges, 2, true, 1);
    for (int word_size : {11, 16, 28}) {
        LookupTableOptions o = NaLookupOptions(word_size);
        LookupTableWrap* wrap = NaWrap(q, o);
        ASSERT_NE(wrap, nullptr);
        for (int window : {0, 40}) {
            SWordParams wp(q.info, window, 20);
            const std::vector<SSeed> seeds = s_FindSeeds(q, wrap, subject, wp);
            EXPECT_TRUE(s_Covers(seeds, 150, 250)) << word_size << " " << window;
            EXPECT_FALSE(s_Covers(seeds, 10, 20)) << word_size;
        }
        LookupTableWrapFree(wrap);
    }
}

TEST(NaUngappedExtension, ExactAndPackedForms)
{
    std::mt19937 rng(6);
    const std::string core = RandomDna(rng, 50);
    std::string qtext = "TTTTTTTTTT" + core + "TTTTTTTTTT";
    std::string stext = "GGGGGGGGGGGG" + core + "GGGGGGGGGG";
    SNaQuery q({qtext}, false);
    SPackedSubject subject(stext);
    SMatrix m;
    TovinUngappedHit exact{};
    s_UngappedExtendExact(q.blk, subject.blk, m.rows, 35, 37, -10, &exact);
    EXPECT_EQ(exact.query_begin, 10);
    EXPECT_EQ(exact.subject_begin, 12);
    EXPECT_EQ(exact.span, 50);
    EXPECT_EQ(exact.ungapped_score, 50 * kReward);
    SWordParams wp(q.info, 0, 40);
    for (int32_t s_off : {36, 37, 38, 39}) {
        const int32_t q_off = s_off - 2;
        TovinUngappedHit packed{}, reference{};
        // A total at the reduced cutoff returns the exact extension.
        s_UngappedExtendPacked(q.blk, subject.blk, m.rows, q_off, s_off + 11, s_off, -10,
                               &packed, wp.params.nucl_score_table, 0);
        s_UngappedExtendExact(q.blk, subject.blk, m.rows, q_off, s_off, -10, &reference);
        EXPECT_EQ(packed.query_begin, reference.query_begin);
        EXPECT_EQ(packed.span, reference.span);
        EXPECT_EQ(packed.ungapped_score, reference.ungapped_score);
        // Below it the blocks of four stand: a multiple of the block
        // scores, on the seed's diagonal, covering the matched word.
        s_UngappedExtendPacked(q.blk, subject.blk, m.rows, q_off, s_off + 11, s_off, -10,
                               &packed, wp.params.nucl_score_table, 1000);
        EXPECT_EQ(packed.subject_begin - packed.query_begin, 2);
        EXPECT_LE(packed.subject_begin, s_off);
        EXPECT_GE(packed.subject_begin + packed.span, s_off + 11);
        EXPECT_LE(packed.ungapped_score, 50);
        EXPECT_GE(packed.ungapped_score, 40);
    }
}

TEST(NaWordFinder, WithoutUngappedExtensionEveryVerifiedWordIsSaved)
{
    std::mt19937 rng(10);
    const std::string query = RandomDna(rng, 200);
    SNaQuery q({query}, false);
    std::string s = RandomDna(rng, 160);
    s.replace(40, 30, query.substr(120, 30));
    SPackedSubject subject(s);
    LookupTableOptions o = NaLookupOptions(11);
    LookupTableWrap* wrap = NaWrap(q, o);
    ASSERT_NE(wrap, nullptr);
    SWordParams wp(q.info, 0, 1000);
    wp.params.ungapped_extension = false;
    const std::vector<SSeed> seeds = s_FindSeeds(q, wrap, subject, wp);
    ASSERT_FALSE(seeds.empty());
    bool planted = false;
    for (const SSeed& x : seeds) {
        EXPECT_EQ(x.q_begin, -1);  // no alignment kept
        planted = planted || (x.s - x.q == 40 - 120 && x.q >= 120 && x.q + 11 <= 150);
    }
    EXPECT_TRUE(planted);
    LookupTableWrapFree(wrap);
}

TEST(NaWordFinder, WordsRunningPastTheSubjectEndAreNotRead)
{
    // A lookup word at the end of both the query and the subject: the
    // word of the full size would run past the subject, whose packed
    // buffer holds exactly its bases (a read past them shows in the
    // sanitizer build).  Found by fuzzing.
    const std::string query = "ACGTTGCAAGC";
    SNaQuery q({query}, false);
    LookupTableOptions o = NaLookupOptions(11);
    LookupTableWrap* wrap = NaWrap(q, o);
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->kind, eLookupSmallNa);
    const std::string text = "TTTA" + query.substr(3);
    SPackedSubject subject(text);
    const int32_t bytes = (static_cast<int32_t>(text.size()) + 3) / 4;
    uint8_t* exact = static_cast<uint8_t*>(malloc(bytes));
    memcpy(exact, subject.blk->sequence, bytes);
    uint8_t* roomy = subject.blk->sequence;
    subject.blk->sequence = exact;
    for (int window : {0, 40}) {
        SWordParams wp(q.info, window, 1);
        const std::vector<SSeed> seeds = s_FindSeeds(q, wrap, subject, wp);
        for (const SSeed& x : seeds)
            EXPECT_LE(x.s_begin + x.span, static_cast<int32_t>(text.size()));
    }
    subject.blk->sequence = roomy;
    free(exact);
    LookupTableWrapFree(wrap);
}
