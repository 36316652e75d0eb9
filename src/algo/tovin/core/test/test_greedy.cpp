// Greedy gapped extension: both gap-cost forms held to an exhaustive
// best-extension alignment, the scripts they trace back, and the small
// cases: identical sequences, one mismatch, seeds at the start, fences,
// odd rewards, memory that must grow and the tidying of short detours.
#include <algo/tovin/core/tovin_greedy.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace vorn;

namespace {

typedef std::vector<uint8_t> TSeq;

TSeq s_Random(std::mt19937& rng, int n)
{
    TSeq s(n);
    for (auto& b : s)
        b = rng() % 4;
    return s;
}

/// A relative of `s`: substitutions and short indels at random.
TSeq s_Mutate(std::mt19937& rng, const TSeq& s, int rate_percent)
{
    TSeq out;
    for (size_t i = 0; i < s.size(); ++i) {
        const int r = rng() % 100;
        if (r < rate_percent / 3)
            continue;  // deletion
        if (r < 2 * rate_percent / 3)
            out.push_back(rng() % 4);  // insertion before
        out.push_back(r < rate_percent && r >= 2 * rate_percent / 3 ? (s[i] + 1) % 4 : s[i]);
    }
    return out;
}

TSeq s_Pack(const TSeq& s)
{
    TSeq p(s.size() / 4 + 2, 0);
    for (size_t i = 0; i < s.size(); ++i)
        p[i / 4] |= s[i] << (6 - 2 * (i % 4));
    return p;
}

/// Best score of an alignment of a prefix of a against a prefix of b
/// (gap of length L costs open + L * extend), by exhaustive dynamic
/// programming.
int32_t s_BestExtension(const TSeq& a, const TSeq& b, int match, int mismatch, int open,
                        int extend)
{
    const int n = a.size(), m = b.size();
    const int32_t kNeg = -1000000000;
    std::vector<int32_t> H(m + 1), E(m + 1, kNeg), Hp(m + 1);
    int32_t best = 0;
    for (int j = 0; j <= m; ++j)
        H[j] = j ? -(open + j * extend) : 0;
    for (int i = 1; i <= n; ++i) {
        Hp = H;
        int32_t F = kNeg;
        H[0] = -(open + i * extend);
        for (int j = 1; j <= m; ++j) {
            E[j] = std::max(E[j] - extend, Hp[j] - open - extend);
            F = std::max(F - extend, H[j - 1] - open - extend);
            H[j] = std::max({Hp[j - 1] + (a[i - 1] == b[j - 1] ? match : -mismatch), E[j], F});
            best = std::max(best, H[j]);
        }
    }
    return best;
}

/// The score of a script over the two sequences from their starts, and
/// the residues it consumes.
int32_t s_ScriptScore(const GapEditScript* es, const TSeq& q, const TSeq& s, int32_t q0,
                      int32_t s0, int match, int mismatch, int open, int extend,
                      int32_t* q_used, int32_t* s_used)
{
    int32_t score = 0, qi = q0, si = s0;
    for (int32_t r = 0; r < es->run_count; ++r) {
        const int32_t len = es->lengths[r];
        if (es->kinds[r] == eGapOpAligned) {
            for (int32_t t = 0; t < len; ++t, ++qi, ++si)
                score += q[qi] == s[si] ? match : -mismatch;
        } else {
            score -= open + len * extend;
            (es->kinds[r] == eGapOpGapInSubject ? qi : si) += len;
        }
    }
    *q_used = qi - q0;
    *s_used = si - s0;
    return score;
}

struct SWorkspace {
    TovinScoringOptions      score_opts{};
    TovinScoringParameters   score{};
    TovinExtensionOptions    ext_opts{};
    TovinExtensionParameters ext{};
    TovinScoreBlk*           sbp = nullptr;
    TovinGapAlignStruct*     ga = nullptr;

    SWorkspace(int reward, int penalty, int open, int extend, int x_drop, int max_subject = 4000)
    {
        score.options = &score_opts;
        score.reward = static_cast<int16_t>(reward);
        score.penalty = static_cast<int16_t>(penalty);
        score.gap_open = open;
        score.gap_extend = extend;
        ext_opts.ePrelimGapExt = ePrelimGapGreedy;
        ext.options = &ext_opts;
        ext.gap_x_dropoff = x_drop;
        ext.gap_x_dropoff_final = x_drop;
        sbp = TovinScoreBlkNew(kTovinAlphabetNucleotide, 1);
        EXPECT_EQ(TOVIN_GapAlignStructNew(&score, &ext, max_subject, sbp, &ga), 0);
    }
    ~SWorkspace()
    {
        TOVIN_GapAlignStructFree(ga);
        TovinScoreBlkFree(sbp);
    }
    /// Extends from (q, s), packed subject or one base a byte.
    int32_t Align(const TSeq& query, const TSeq& subject, int32_t q, int32_t s, bool packed,
                  bool traceback, Boolean* fence = nullptr)
    {
        const TSeq packed_subject = s_Pack(subject);
        return TOVIN_GreedyGappedAlignment(query.data(),
                                           packed ? packed_subject.data() : subject.data(),
                                           query.size(), subject.size(), ga, &score, q, s,
                                           packed, traceback, fence);
    }
};

}  // namespace

TEST(GreedyAlign, BestExtensionsAgreeWithExhaustiveAlignment)
{
    // Seeds at the start of both sequences: the right extension alone is
    // the best extension from the corner, for both gap-cost forms.
    struct SCosts {
        int reward, penalty, open, extend;
    } costs[] = {{2, -3, 0, 0}, {2, -3, 5, 2}, {1, -2, 2, 1}, {2, -5, 0, 0}, {1, -1, 3, 1}};
    std::mt19937 rng(31);
    for (const SCosts& c : costs) {
        SWorkspace w(c.reward, c.penalty, c.open, c.extend, 10000, 400);
        for (int trial = 0; trial < 12; ++trial) {
            const TSeq a = s_Random(rng, 60 + rng() % 80);
            const TSeq b = s_Mutate(rng, a, 5 + trial * 2);
            // Linear costs charge each gap residue reward / 2 - penalty.
            const int open = c.open == 0 && c.extend == 0 ? 0 : c.open;
            const int extend = c.open == 0 && c.extend == 0 ? c.reward / 2 - c.penalty : c.extend;
            const int32_t expected = s_BestExtension(a, b, c.reward, -c.penalty, open, extend);
            for (bool packed : {true, false}) {
                for (bool traceback : {false, true}) {
                    ASSERT_EQ(w.Align(a, b, 0, 0, packed, traceback), 0);
                    EXPECT_EQ(w.ga->best_score, expected)
                        << c.reward << c.penalty << c.open << c.extend << " trial " << trial;
                    EXPECT_EQ(w.ga->q_begin, 0);
                    EXPECT_EQ(w.ga->s_begin, 0);
                    if (!traceback)
                        continue;
                    ASSERT_NE(w.ga->script, nullptr);
                    // Tidying never worsens an alignment under linear costs; under
                    // affine ones it may trade two gaps for mismatches.
                    int32_t qu = 0, su = 0;
                    const int32_t traced = s_ScriptScore(w.ga->script, a, b, 0, 0, c.reward,
                                                         -c.penalty, open, extend, &qu, &su);
                    if (open == 0)
                        EXPECT_EQ(traced, expected) << c.reward << c.penalty << " " << trial;
                    else
                        EXPECT_LE(traced, expected);
                    EXPECT_EQ(qu, w.ga->q_end);
                    EXPECT_EQ(su, w.ga->s_end);
                }
            }
        }
    }
}

TEST(GreedyAlign, BothWaysFromTheMiddle)
{
    std::mt19937 rng(5);
    for (bool affine : {false, true}) {
        SWorkspace w(2, -3, affine ? 5 : 0, affine ? 2 : 0, 10000, 600);
        for (int trial = 0; trial < 10; ++trial) {
            const TSeq core = s_Random(rng, 200);
            TSeq a = s_Random(rng, 30), b = s_Random(rng, 47);
            const size_t qa = a.size(), sb = b.size();
            const TSeq rel = s_Mutate(rng, core, 8);
            a.insert(a.end(), core.begin(), core.end());
            b.insert(b.end(), rel.begin(), rel.end());
            // Seed on an exact stretch near the middle.
            int32_t q = -1, s = -1;
            for (size_t i = 90; i < 150 && q < 0; ++i)
                for (size_t j = 80; j + 12 < rel.size() && q < 0; ++j)
                    if (std::equal(core.begin() + i, core.begin() + i + 12, rel.begin() + j))
                        q = qa + i, s = sb + j;
            ASSERT_GE(q, 0);
            ASSERT_EQ(w.Align(a, b, q, s, true, true), 0);
            const GapEditScript* es = w.ga->script;
            ASSERT_NE(es, nullptr);
            int32_t qu = 0, su = 0;
            const int32_t traced = s_ScriptScore(es, a, b, w.ga->q_begin, w.ga->s_begin, 2, 3,
                                                 affine ? 5 : 0, affine ? 2 : 4, &qu, &su);
            if (affine)
                EXPECT_LE(traced, w.ga->best_score);
            else
                EXPECT_EQ(traced, w.ga->best_score);
            EXPECT_EQ(w.ga->q_begin + qu, w.ga->q_end);
            EXPECT_EQ(w.ga->s_begin + su, w.ga->s_end);
            EXPECT_EQ(w.ga->seed_q, q);
            const int32_t score = w.ga->best_score;
            // Score-only gives the same score and a traceback start on an
            // exact match inside the alignment.
            ASSERT_EQ(w.Align(a, b, q, s, true, false), 0);
            EXPECT_EQ(w.ga->best_score, score);
            EXPECT_GE(w.ga->seed_q, w.ga->q_begin);
            EXPECT_LT(w.ga->seed_q, w.ga->q_end);
            EXPECT_EQ(a[w.ga->seed_q], b[w.ga->seed_s]);
        }
    }
}

TEST(GreedyAlign, SmallCases)
{
    std::mt19937 rng(2);
    const TSeq a = s_Random(rng, 80);
    GreedyAlignMem* mem = nullptr;
    {
        SWorkspace w(2, -3, 0, 0, 30);
        mem = w.ga->greedy_mem;
        int32_t e1 = 0, e2 = 0;
        GreedySeed seed{};
        Boolean fence = false;
        GapPrelimEditBlock* block = GapPrelimEditBlockNew();
        // Identical: distance 0, one aligned run, no pool used.
        EXPECT_EQ(TOVIN_GreedyAlign(a.data(), 80, a.data(), 80, false, 30, 2, 3, &e1, &e2, mem,
                                    block, 4, &fence, &seed),
                  0);
        EXPECT_EQ(e1, 80);
        EXPECT_EQ(seed.match_len, 80);
        ASSERT_EQ(block->pair_count, 1);
        EXPECT_EQ(block->pairs[0].count, 80);
        EXPECT_EQ(mem->pool->used, 0);
        // One mismatch in the middle: distance 1, still one aligned run.
        TSeq b = a;
        b[40] = (b[40] + 1) % 4;
        GapPrelimEditBlockReset(block);
        EXPECT_EQ(TOVIN_GreedyAlign(a.data(), 80, b.data(), 80, false, 30, 2, 3, &e1, &e2, mem,
                                    block, 4, &fence, &seed),
                  1);
        EXPECT_EQ(e1, 80);
        EXPECT_EQ(e2, 80);
        ASSERT_EQ(block->pair_count, 1);
        EXPECT_EQ(block->pairs[0].kind, eGapOpAligned);
        EXPECT_EQ(block->pairs[0].count, 80);
        EXPECT_EQ(seed.match_len, 40);
        // A fence where the matching stops sets the flag.
        TSeq fenced = a;
        fenced[30] = 201;
        EXPECT_GE(TOVIN_GreedyAlign(a.data(), 80, fenced.data(), 80, false, 30, 2, 3, &e1, &e2,
                                    mem, nullptr, 4, &fence, &seed),
                  1);
        EXPECT_TRUE(fence);
        GapPrelimEditBlockFree(block);

        // A seed at the start of both: the left extension adds nothing.
        ASSERT_EQ(w.Align(a, a, 0, 0, true, false), 0);
        EXPECT_EQ(w.ga->q_begin, 0);
        EXPECT_EQ(w.ga->best_score, 160);
        // An odd reward is halved back: scores in the parameters' units.
        SWorkspace odd(1, -2, 2, 1, 30);
        ASSERT_EQ(odd.Align(a, a, 40, 40, true, false), 0);
        EXPECT_EQ(odd.ga->best_score, 80);
        ASSERT_EQ(odd.Align(a, b, 0, 0, false, false), 0);
        EXPECT_EQ(odd.ga->best_score, 80 - 3);
    }
    // Memory for two differences grows until the extension fits.
    SWorkspace w(2, -3, 0, 0, 10000, 2);
    ASSERT_EQ(w.ga->greedy_mem->max_dist, 2);
    const TSeq b = s_Mutate(rng, a, 20);
    ASSERT_EQ(w.Align(a, b, 0, 0, true, false), 0);
    EXPECT_EQ(w.ga->best_score, s_BestExtension(a, b, 2, 3, 0, 4));
    EXPECT_GT(w.ga->greedy_mem->max_dist, 2);
}

TEST(GreedyAlign, ShortDetoursAreTidiedAway)
{
    // With gaps far cheaper than a mismatch the aligner routes around the
    // mismatch with a gap in each sequence; tidying turns the detour back
    // into aligned residues.
    const TSeq q = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3, 0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    TSeq s = q;
    s[12] = 1;
    SWorkspace w(2, -10, 1, 1, 100);
    ASSERT_EQ(w.Align(q, s, 0, 0, false, true), 0);
    const GapEditScript* es = w.ga->script;
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->run_count, 1);
    EXPECT_EQ(es->kinds[0], eGapOpAligned);
    EXPECT_EQ(es->lengths[0], 24);
}
