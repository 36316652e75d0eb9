// Edit scripts and the X-drop extension: script joins, the lost-operation
// fault, band limits, fences, and scores held to a full-matrix reference.
#include <algo/tovin/core/tovin_gapalign.hpp>
#include "tovin_gapalign_private.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vorn;

typedef std::vector<std::pair<int, int>> TRuns;

static GapPrelimEditBlock* s_Block(const TRuns& runs)
{
    GapPrelimEditBlock* b = GapPrelimEditBlockNew();
    for (auto& r : runs)
        EXPECT_EQ(GapPrelimEditBlockAdd(b, static_cast<EGapOpType>(r.first), r.second), 0);
    return b;
}

static TRuns s_Runs(const GapPrelimEditBlock* b)
{
    TRuns v;
    for (int i = 0; i < b->pair_count; ++i)
        v.emplace_back(b->pairs[i].kind, b->pairs[i].count);
    return v;
}

static TRuns s_Runs(const GapEditScript* s)
{
    TRuns v;
    for (int i = 0; s && i < s->run_count; ++i)
        v.emplace_back(s->kinds[i], s->lengths[i]);
    return v;
}

TEST(EditScript, BlocksMergeRepeatedKinds)
{
    GapPrelimEditBlock* b = s_Block({{3, 5}, {3, 2}, {6, 1}, {0, 0}, {3, 4}});
    EXPECT_EQ(s_Runs(b), (TRuns{{3, 7}, {6, 1}, {3, 4}}));
    GapPrelimEditBlock* more = s_Block({{3, 1}, {0, 2}});
    EXPECT_EQ(GapPrelimEditBlockAppend(b, more), 0);
    EXPECT_EQ(s_Runs(b), (TRuns{{3, 7}, {6, 1}, {3, 5}, {0, 2}}));
    GapPrelimEditBlockReset(b);
    EXPECT_EQ(b->pair_count, 0);
    EXPECT_EQ(b->last_kind, eGapOpNone);
    EXPECT_EQ(b->capacity, 200);
    GapPrelimEditBlockFree(more);
    EXPECT_EQ(GapPrelimEditBlockFree(b), nullptr);
    EXPECT_EQ(GapPrelimEditBlockFree(nullptr), nullptr);
}

TEST(EditScript, JoinsBothDirections)
{
    struct {
        TRuns rev, fwd, want;
    } cases[] = {
        {{{3, 4}, {6, 1}, {3, 3}}, {{3, 2}, {0, 2}, {3, 5}}, {{3, 4}, {6, 1}, {3, 8}, {0, 2}, {3, 2}}},
        {{{3, 4}}, {{0, 1}, {3, 2}, {6, 1}}, {{3, 4}, {6, 1}, {3, 2}, {0, 1}}},
        {{}, {{0, 1}, {3, 2}}, {{3, 2}, {0, 1}}},
        {{{3, 2}, {6, 1}}, {}, {{3, 2}, {6, 1}}},
        {{}, {}, {}},
    };
    for (auto& c : cases) {
        GapPrelimEditBlock* r = s_Block(c.rev);
        GapPrelimEditBlock* f = s_Block(c.fwd);
        GapEditScript* s = Tovin_PrelimEditBlockToGapEditScript(r, f);
        EXPECT_EQ(s_Runs(s), c.want);
        EXPECT_EQ(s == nullptr, c.want.empty());
        GapEditScriptDelete(s);
        GapPrelimEditBlockFree(r);
        GapPrelimEditBlockFree(f);
    }
    EXPECT_EQ(Tovin_PrelimEditBlockToGapEditScript(nullptr, nullptr), nullptr);
}

TEST(EditScript, NewDupAndPartialCopy)
{
    EXPECT_EQ(GapEditScriptNew(0), nullptr);
    EXPECT_EQ(GapEditScriptNew(-3), nullptr);
    GapEditScript* src = GapEditScriptNew(4);
    for (int i = 0; i < 4; ++i) {
        src->kinds[i] = i % 2 ? eGapOpGapInQuery : eGapOpAligned;
        src->lengths[i] = i + 1;
    }
    GapEditScript* dup = GapEditScriptDup(src);
    src->lengths[0] = 99;
    EXPECT_EQ(s_Runs(dup), (TRuns{{3, 1}, {0, 2}, {3, 3}, {0, 4}}));
    EXPECT_EQ(GapEditScriptDup(nullptr), nullptr);

    GapEditScript* dst = GapEditScriptNew(2);
    EXPECT_EQ(GapEditScriptPartialCopy(dst, 0, dup, 1, 2), 0);
    EXPECT_EQ(s_Runs(dst), (TRuns{{0, 2}, {3, 3}}));
    EXPECT_EQ(GapEditScriptPartialCopy(dst, 0, dup, 3, 2), 0);  // nothing copied
    EXPECT_EQ(s_Runs(dst), (TRuns{{0, 2}, {3, 3}}));
    EXPECT_EQ(GapEditScriptPartialCopy(dst, 0, dup, 0, 2), -1);
    EXPECT_EQ(GapEditScriptPartialCopy(nullptr, 0, dup, 0, 0), -1);
    EXPECT_EQ(GapEditScriptPartialCopy(dst, 0, nullptr, 0, 0), -1);
    for (GapEditScript* s : {src, dup, dst})
        EXPECT_EQ(GapEditScriptDelete(s), nullptr);
}

// A block that cannot grow used to drop the operation and hand out a script
// that no longer walks the alignment; it now fails and yields no script.
TEST(EditScript, FailedGrowthIsReportedNotDropped)
{
    GapPrelimEditBlock* rev = s_Block({{3, 4}});
    GapPrelimEditBlock* fwd = s_Block({{3, 2}});
    // Pretend the block is as large as its pair count allows.
    const int32_t real_count = rev->pair_count, real_capacity = rev->capacity;
    rev->pair_count = INT32_MAX / 2;
    rev->capacity = INT32_MAX / 2 + 1;
    EXPECT_EQ(GapPrelimEditBlockAdd(rev, eGapOpGapInQuery, 1), kTovinStatusOutOfMemory);
    EXPECT_TRUE(rev->failed);
    rev->pair_count = real_count;
    rev->capacity = real_capacity;
    EXPECT_EQ(s_Runs(rev), (TRuns{{3, 4}}));  // unchanged, but marked
    EXPECT_EQ(Tovin_PrelimEditBlockToGapEditScript(rev, fwd), nullptr);

    // The failure travels with an append, and a reset clears it.
    GapPrelimEditBlock* joined = s_Block({});
    EXPECT_EQ(GapPrelimEditBlockAppend(joined, rev), kTovinStatusOutOfMemory);
    EXPECT_EQ(Tovin_PrelimEditBlockToGapEditScript(joined, fwd), nullptr);
    GapPrelimEditBlockReset(rev);
    EXPECT_FALSE(rev->failed);
    EXPECT_EQ(GapPrelimEditBlockAdd(rev, eGapOpAligned, 3), 0);
    GapEditScript* s = Tovin_PrelimEditBlockToGapEditScript(rev, fwd);
    EXPECT_EQ(s_Runs(s), (TRuns{{3, 5}}));
    GapEditScriptDelete(s);
    for (GapPrelimEditBlock* b : {rev, fwd, joined})
        GapPrelimEditBlockFree(b);
}

// ---------------------------------------------------------------------------

static const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

struct SAligner {
    TovinScoreBlk* sbp = nullptr;
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    TovinScoringParameters score{};
    TovinGapAlignStruct* ga = nullptr;

    explicit SAligner(int gap_open = 11, int gap_extend = 1, int x_drop = 38)
    {
        sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        ext_opts.ePrelimGapExt = eDynProgScoreOnly;
        ext.options = &ext_opts;
        ext.gap_x_dropoff = x_drop;
        score.gap_open = gap_open;
        score.gap_extend = gap_extend;
        EXPECT_EQ(TOVIN_GapAlignStructNew(&score, &ext, 1000, sbp, &ga), 0);
    }
    ~SAligner()
    {
        TOVIN_GapAlignStructFree(ga);
        TovinScoreBlkFree(sbp);
    }
    int Pair(uint8_t a, uint8_t b) const { return sbp->score_matrix->scores[a][b]; }
};

static std::vector<uint8_t> s_Protein(const std::string& text)
{
    std::vector<uint8_t> v;
    for (char c : text)
        v.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]);
    return v;
}

struct SResult {
    int score, a, b;
    bool operator==(const SResult& o) const { return score == o.score && a == o.a && b == o.b; }
};

/// Extension over the full matrix (no band, no drop-off): the best
/// alignment of a prefix of A with a prefix of B, first in row order.
static SResult s_FullExtension(const SAligner& al, const std::vector<uint8_t>& A,
                               const std::vector<uint8_t>& B)
{
    const int M = A.size(), N = B.size(), go = al.score.gap_open, ge = al.score.gap_extend;
    const long kNeg = -(1L << 40);
    std::vector<long> H(N + 1), E(N + 1), F(N + 1, kNeg), prevH(N + 1);
    SResult best{0, 0, 0};
    for (int b = 0; b <= N; ++b)
        H[b] = b ? -(go + b * ge) : 0;
    for (int a = 1; a <= M; ++a) {
        prevH = H;
        long e = kNeg;
        H[0] = -(go + a * ge);
        F[0] = H[0];
        for (int b = 1; b <= N; ++b) {
            F[b] = std::max(F[b] - ge, prevH[b] - go - ge);
            e = std::max(e - ge, H[b - 1] - go - ge);
            H[b] = std::max({prevH[b - 1] + al.Pair(A[a - 1], B[b - 1]), F[b], e});
            if (H[b] > best.score)
                best = {static_cast<int>(H[b]), a, b};
        }
    }
    return best;
}

/// Score of an alignment given by runs (kind, length) in walking order.
static int s_Rescore(const SAligner& al, const TRuns& runs, const uint8_t* A, const uint8_t* B,
                     int* rows, int* cols)
{
    int score = 0, a = 0, b = 0;
    for (auto& r : runs) {
        if (r.first == eGapOpAligned) {
            for (int i = 0; i < r.second; ++i, ++a, ++b)
                score += al.Pair(A[a], B[b]);
        } else {
            score -= al.score.gap_open + r.second * al.score.gap_extend;
            (r.first == eGapOpGapInQuery ? b : a) += r.second;
        }
    }
    *rows = a;
    *cols = b;
    return score;
}

static std::vector<uint8_t> s_Random(std::mt19937& rng, int length)
{
    std::vector<uint8_t> v(length);
    for (auto& r : v)
        r = AMINOACID_TO_VORNSTDAA[static_cast<int>(kAminoAcids[rng() % 20])];
    return v;
}

/// A copy of `src` with substitutions and short insertions and deletions.
static std::vector<uint8_t> s_Mutate(std::mt19937& rng, const std::vector<uint8_t>& src,
                                     int percent)
{
    std::vector<uint8_t> out;
    for (uint8_t r : src) {
        unsigned roll = rng() % 100;
        if (roll < (unsigned)percent / 2)
            out.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(kAminoAcids[rng() % 20])]);
        else if (roll < (unsigned)percent / 2 + 2)
            continue;  // deletion
        else
            out.push_back(r);
        if (rng() % 100 < 2)
            for (unsigned k = rng() % 4; k > 0; --k)
                out.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(kAminoAcids[rng() % 20])]);
    }
    return out;
}

TEST(XDropExtension, EmptyAndNegativeExtensions)
{
    SAligner al;
    std::vector<uint8_t> a = s_Protein("XWWW"), b = s_Protein("XPPP");
    int ra = -1, rb = -1;
    GapPrelimEditBlock* blk = al.ga->forward_block;
    GapPrelimEditBlockReset(blk);
    for (auto mn : {std::make_pair(0, 3), std::make_pair(3, 0), std::make_pair(-1, 3)}) {
        EXPECT_EQ(ALIGN_EX(a.data(), b.data(), mn.first, mn.second, &ra, &rb, blk, al.ga,
                           &al.score, 0, false, false, nullptr), 0);
        EXPECT_EQ(ra, 0);
        EXPECT_EQ(rb, 0);
    }
    // W against P scores -4 everywhere: nothing positive, nothing traced.
    EXPECT_EQ(ALIGN_EX(a.data(), b.data(), 3, 3, &ra, &rb, blk, al.ga, &al.score, 0, false,
                       false, nullptr), 0);
    EXPECT_EQ(ra, 0);
    EXPECT_EQ(rb, 0);
    EXPECT_EQ(blk->pair_count, 0);
}

TEST(XDropExtension, FirstOfEqualBestsWins)
{
    SAligner al;
    // Row 1 reaches 4 (A/A) at column 1; the later A/A pairs reach 4 again
    // only after losses, so (1,1) stays the reported end.
    std::vector<uint8_t> a = s_Protein("-AWA"), b = s_Protein("-AWA");
    a[2] = b[2] = AMINOACID_TO_VORNSTDAA[static_cast<int>('P')];  // P/P = 7
    std::vector<uint8_t> c = s_Protein("-AGGA"), d = s_Protein("-AGGA");
    c[2] = c[3] = AMINOACID_TO_VORNSTDAA[static_cast<int>('W')];   // W/G = -2 twice
    int ra, rb;
    EXPECT_EQ(Tovin_SemiGappedAlign(c.data(), d.data(), 4, 4, &ra, &rb, true, nullptr, al.ga,
                                    &al.score, 0, false, false, nullptr), 4);
    EXPECT_EQ(ra, 1);
    EXPECT_EQ(rb, 1);
    EXPECT_EQ(Tovin_SemiGappedAlign(a.data(), b.data(), 3, 3, &ra, &rb, true, nullptr, al.ga,
                                    &al.score, 0, false, false, nullptr), 4 + 7 + 4);
    EXPECT_EQ(ra, 3);
}

TEST(XDropExtension, SmallDropOffIsRaisedToGapOpenExtend)
{
    // With an X-drop of 1 and no raise, a single gap (cost 12) could never be
    // crossed; raised to 12 it still cannot be (the drop must stay within 12),
    // but a one-residue loss of 4 can.
    SAligner low(11, 1, 1), ref(11, 1, 12);
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        auto A = s_Random(rng, 40), B = s_Mutate(rng, A, 30);
        A.insert(A.begin(), 0);
        B.insert(B.begin(), 0);
        int a1, b1, a2, b2;
        int s1 = Tovin_SemiGappedAlign(A.data(), B.data(), 40, B.size() - 1, &a1, &b1, true,
                                       nullptr, low.ga, &low.score, 0, false, false, nullptr);
        int s2 = Tovin_SemiGappedAlign(A.data(), B.data(), 40, B.size() - 1, &a2, &b2, true,
                                       nullptr, ref.ga, &ref.score, 0, false, false, nullptr);
        EXPECT_EQ((SResult{s1, a1, b1}), (SResult{s2, a2, b2}));
    }
}

// With an unreachable drop-off the band covers the whole matrix: the
// extension must equal the full-matrix reference, in both directions, and the
// traceback must walk an alignment of exactly that score to that cell.
TEST(XDropExtension, MatchesFullMatrixOnRandomSequences)
{
    std::mt19937 rng(20261219);
    for (auto gaps : {std::make_pair(11, 1), std::make_pair(10, 2), std::make_pair(5, 0)}) {
        SAligner al(gaps.first, gaps.second, 1 << 20);
        for (int trial = 0; trial < 60; ++trial) {
            auto A = s_Random(rng, 5 + rng() % 120);
            auto B = trial % 3 ? s_Mutate(rng, A, 10 + trial % 50) : s_Random(rng, 5 + rng() % 120);
            const int M = A.size(), N = B.size();
            SResult want = s_FullExtension(al, A, B);

            std::vector<uint8_t> fa(1, 0), fb(1, 0);
            fa.insert(fa.end(), A.begin(), A.end());
            fb.insert(fb.end(), B.begin(), B.end());
            int ra, rb;
            int s = Tovin_SemiGappedAlign(fa.data(), fb.data(), M, N, &ra, &rb, true, nullptr,
                                          al.ga, &al.score, 0, false, false, nullptr);
            ASSERT_EQ((SResult{s, ra, rb}), want) << "trial " << trial;

            GapPrelimEditBlock* blk = al.ga->forward_block;
            GapPrelimEditBlockReset(blk);
            s = ALIGN_EX(fa.data(), fb.data(), M, N, &ra, &rb, blk, al.ga, &al.score, 0, false,
                         false, nullptr);
            ASSERT_EQ((SResult{s, ra, rb}), want);
            TRuns runs = s_Runs(blk);
            std::reverse(runs.begin(), runs.end());  // traced from the end back
            int rows, cols;
            EXPECT_EQ(s_Rescore(al, runs, A.data(), B.data(), &rows, &cols), want.score);
            EXPECT_EQ(rows, want.a);
            EXPECT_EQ(cols, want.b);

            // Backwards: the same sequences reversed, read from their ends.
            std::vector<uint8_t> rA(A.rbegin(), A.rend()), rB(B.rbegin(), B.rend());
            SResult rwant = s_FullExtension(al, rA, rB);
            s = Tovin_SemiGappedAlign(A.data(), B.data(), M, N, &ra, &rb, true, nullptr, al.ga,
                                      &al.score, 0, false, true, nullptr);
            ASSERT_EQ((SResult{s, ra, rb}), rwant);
            GapPrelimEditBlock* rblk = al.ga->reverse_block;
            GapPrelimEditBlockReset(rblk);
            s = ALIGN_EX(A.data(), B.data(), M, N, &ra, &rb, rblk, al.ga, &al.score, 0, false,
                         true, nullptr);
            ASSERT_EQ((SResult{s, ra, rb}), rwant);
            // Traced from the best cell towards the seed: in sequence order.
            runs = s_Runs(rblk);
            EXPECT_EQ(s_Rescore(al, runs, A.data() + M - ra, B.data() + N - rb, &rows, &cols),
                      rwant.score);
            EXPECT_EQ(rows, rwant.a);
            EXPECT_EQ(cols, rwant.b);
        }
    }
}

// With a real drop-off the band is narrower: never above the full score,
// equal on close homologs, and the traceback still rescoring exactly.
TEST(XDropExtension, BandedScoresAreConsistent)
{
    std::mt19937 rng(99);
    SAligner al(11, 1, 25), wide(11, 1, 1 << 20);
    int equal = 0;
    for (int trial = 0; trial < 200; ++trial) {
        auto A = s_Random(rng, 50 + rng() % 400);
        auto B = s_Mutate(rng, A, trial % 40);
        const int M = A.size(), N = B.size();
        A.insert(A.begin(), 0);
        B.insert(B.begin(), 0);
        int ra, rb, wa, wb;
        GapPrelimEditBlock* blk = al.ga->forward_block;
        GapPrelimEditBlockReset(blk);
        int s = ALIGN_EX(A.data(), B.data(), M, N, &ra, &rb, blk, al.ga, &al.score, 0, false,
                         false, nullptr);
        int so = Tovin_SemiGappedAlign(A.data(), B.data(), M, N, &wa, &wb, true, nullptr, al.ga,
                                       &al.score, 0, false, false, nullptr);
        EXPECT_EQ((SResult{s, ra, rb}), (SResult{so, wa, wb}));
        int full = Tovin_SemiGappedAlign(A.data(), B.data(), M, N, &wa, &wb, true, nullptr,
                                         wide.ga, &wide.score, 0, false, false, nullptr);
        EXPECT_LE(s, full);
        equal += s == full;
        TRuns runs = s_Runs(blk);
        std::reverse(runs.begin(), runs.end());
        int rows, cols;
        EXPECT_EQ(s_Rescore(al, runs, A.data() + 1, B.data() + 1, &rows, &cols), s);
        EXPECT_EQ(rows, ra);
        EXPECT_EQ(cols, rb);
    }
    EXPECT_GT(equal, 150);
}

TEST(XDropExtension, GapExtendZeroKeepsBandInsideSubject)
{
    SAligner al(5, 0, 1 << 20);
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        auto A = s_Random(rng, 30 + i), B = s_Random(rng, 200 + 10 * i);
        SResult want = s_FullExtension(al, A, B);
        A.insert(A.begin(), 0);
        B.insert(B.begin(), 0);
        int ra, rb;
        int s = Tovin_SemiGappedAlign(A.data(), B.data(), A.size() - 1, B.size() - 1, &ra, &rb,
                                      true, nullptr, al.ga, &al.score, 0, false, false, nullptr);
        EXPECT_EQ((SResult{s, ra, rb}), want);
        EXPECT_LE(rb, (int)B.size() - 1);
    }
}

TEST(XDropExtension, FenceEndsRowsOrTheExtension)
{
    SAligner al(11, 1, 1 << 20);
    auto A = s_Protein("-MKVLAWTEEHHKRPQW");
    auto B = A;
    B[9] = kTovinFenceByte;  // columns 9 onwards are out of reach
    const int M = A.size() - 1, N = B.size() - 1;
    int ra, rb;
    Boolean hit = false;
    GapPrelimEditBlock* blk = al.ga->forward_block;
    GapPrelimEditBlockReset(blk);
    ALIGN_EX(A.data(), B.data(), M, N, &ra, &rb, blk, al.ga, &al.score, 0, false, false, &hit);
    EXPECT_TRUE(hit);
    EXPECT_EQ(blk->pair_count, 0);

    int s = ALIGN_EX(A.data(), B.data(), M, N, &ra, &rb, blk, al.ga, &al.score, 0, false, false,
                     nullptr);
    EXPECT_LT(rb, 9);
    auto prefix = std::vector<uint8_t>(A.begin() + 1, A.end());
    auto bprefix = std::vector<uint8_t>(B.begin() + 1, B.begin() + 9);
    EXPECT_EQ((SResult{s, ra, rb}), s_FullExtension(al, prefix, bprefix));
    TRuns runs = s_Runs(blk);
    std::reverse(runs.begin(), runs.end());
    int rows, cols;
    EXPECT_EQ(s_Rescore(al, runs, A.data() + 1, B.data() + 1, &rows, &cols), s);
}

TEST(XDropExtension, ProfileRowsScoreByPosition)
{
    // A profile that rewards residue W only at positions 0 to 5: over a
    // subject of W the best extension follows the profile, not the matrix.
    SAligner al(11, 1, 1 << 20);
    const int len = 12;
    al.sbp->pssm = SZevOvezoScoreMatrixNew(len + 1);
    const uint8_t W = AMINOACID_TO_VORNSTDAA[static_cast<int>('W')];
    for (int p = 0; p <= len; ++p)
        for (int r = 0; r < al.sbp->alphabet_size; ++r)
            al.sbp->pssm->matrix->scores[p][r] = (r == W && p < 6) ? 6 : -1;
    TOVIN_GapAlignStructFree(al.ga);
    ASSERT_EQ(TOVIN_GapAlignStructNew(&al.score, &al.ext, 100, al.sbp, &al.ga), 0);
    EXPECT_TRUE(al.ga->uses_pssm);
    std::vector<uint8_t> query(len + 1, 0), subject(len + 1, W);
    int ra, rb;
    // Forward from offset 0: rows 1..12 use profile positions 1..12.
    int s = Tovin_SemiGappedAlign(query.data(), subject.data(), len, len, &ra, &rb, true,
                                  nullptr, al.ga, &al.score, 0, false, false, nullptr);
    EXPECT_EQ(s, 5 * 6);
    EXPECT_EQ(ra, 5);
    // Backwards the rows are M - a: positions 11 down to 0.
    s = Tovin_SemiGappedAlign(query.data(), subject.data(), len, len, &ra, &rb, true, nullptr,
                              al.ga, &al.score, 0, false, true, nullptr);
    EXPECT_EQ(s, 6 * 6 - 6);
    EXPECT_EQ(ra, 12);
}

TEST(GapAlignStruct, NewChecksArgumentsAndMethods)
{
    SAligner al;
    TovinGapAlignStruct* ga = nullptr;
    EXPECT_EQ(TOVIN_GapAlignStructNew(nullptr, &al.ext, 10, al.sbp, &ga), -1);
    EXPECT_EQ(TOVIN_GapAlignStructNew(&al.score, nullptr, 10, al.sbp, &ga), -1);
    EXPECT_EQ(TOVIN_GapAlignStructNew(&al.score, &al.ext, 10, nullptr, &ga), -1);
    EXPECT_EQ(TOVIN_GapAlignStructNew(&al.score, &al.ext, 10, al.sbp, nullptr), -1);

    EXPECT_EQ(al.ga->dp_cells_capacity, 1000);
    EXPECT_EQ(al.ga->x_drop, 38);
    EXPECT_FALSE(al.ga->uses_pssm);
    EXPECT_TRUE(al.ga->forward_block && al.ga->reverse_block);
    EXPECT_EQ(al.ga->greedy_mem, nullptr);

    TovinExtensionOptions greedy = al.ext_opts;
    greedy.ePrelimGapExt = eGreedyScoreOnly;
    TovinExtensionParameters gp = al.ext;
    gp.options = &greedy;
    ASSERT_EQ(TOVIN_GapAlignStructNew(&al.score, &gp, 600, al.sbp, &ga), 0);
    EXPECT_NE(ga->greedy_mem, nullptr);
    EXPECT_EQ(ga->dp_cells, nullptr);
    ga = TOVIN_GapAlignStructFree(ga);

    TovinExtensionOptions mapper = al.ext_opts;
    mapper.ePrelimGapExt = eJumperWithTraceback;
    gp.options = &mapper;
    gp.gap_x_dropoff = 0;
    TovinScoringParameters sp = al.score;
    sp.penalty = -20;
    ASSERT_EQ(TOVIN_GapAlignStructNew(&sp, &gp, 600, al.sbp, &ga), 0);
    EXPECT_EQ(ga->x_drop, 20);
    EXPECT_NE(ga->jumper_mem, nullptr);
    EXPECT_EQ(TOVIN_GapAlignStructFree(ga), nullptr);
    EXPECT_EQ(TOVIN_GapAlignStructFree(nullptr), nullptr);
    EXPECT_EQ(GapStateFree(nullptr), nullptr);
}

/// The lattice rule over the full matrix: horizontal gaps only in rows that
/// are multiples of 10, vertical gaps only in such columns.
static SResult s_FullLattice(const SAligner& al, const std::vector<uint8_t>& A,
                             const std::vector<uint8_t>& B)
{
    const int M = A.size(), N = B.size(), goe = al.score.gap_open + al.score.gap_extend,
              ge = al.score.gap_extend;
    const long kNeg = -(1L << 40);
    std::vector<long> H(N + 1), F(N + 1), prev(N + 1);
    for (int b = 0; b <= N; ++b) {
        H[b] = b ? -(goe + (b - 1) * ge) : 0;
        F[b] = H[b] - goe;
    }
    SResult best{0, 0, 0};
    for (int a = 1; a <= M; ++a) {
        prev = H;
        long e = kNeg;
        for (int b = 0; b <= N; ++b) {
            long h = b ? prev[b - 1] + al.Pair(A[a - 1], B[b - 1]) : kNeg;
            if (b % 10 == 0)
                h = std::max(h, F[b]);
            if (a % 10 == 0)
                h = std::max(h, e);
            H[b] = h;
            if (h > best.score)
                best = {static_cast<int>(h), a, b};
            if (a % 10 == 0)
                e = std::max(h - goe, e - ge);
            if (b % 10 == 0)
                F[b] = std::max(h - goe, F[b] - ge);
        }
    }
    return best;
}

TEST(XDropExtension, LatticeGapsOnlyOnTheLattice)
{
    SAligner al(11, 1, 1 << 20);
    std::mt19937 rng(41);
    // One extra subject residue after column 7: the full aligner opens the
    // gap there, the lattice one has to move it to row 10 and pays for it.
    auto A = s_Random(rng, 60);
    auto B = A;
    B.insert(B.begin() + 7, AMINOACID_TO_VORNSTDAA[static_cast<int>('W')]);
    for (int trial = 0; trial < 40; ++trial) {
        if (trial) {
            A = s_Random(rng, 20 + rng() % 100);
            B = s_Mutate(rng, A, 20);
        }
        SResult want = s_FullLattice(al, A, B);
        std::vector<uint8_t> fa(1, 0), fb(1, 0);
        fa.insert(fa.end(), A.begin(), A.end());
        fb.insert(fb.end(), B.begin(), B.end());
        int ra, rb;
        int s = s_LatticeGappedAlign(fa.data(), fb.data(), A.size(), B.size(), &ra, &rb, al.ga,
                                     &al.score, 0, false);
        ASSERT_EQ((SResult{s, ra, rb}), want) << "trial " << trial;
        int full = Tovin_SemiGappedAlign(fa.data(), fb.data(), A.size(), B.size(), &ra, &rb, true,
                                         nullptr, al.ga, &al.score, 0, false, false, nullptr);
        EXPECT_LE(s, full);
        if (trial == 0) {
            EXPECT_LT(s, full);
        }
        std::vector<uint8_t> rA(A.rbegin(), A.rend()), rB(B.rbegin(), B.rend());
        SResult rwant = s_FullLattice(al, rA, rB);
        s = s_LatticeGappedAlign(A.data(), B.data(), A.size(), B.size(), &ra, &rb, al.ga,
                                 &al.score, 0, true);
        ASSERT_EQ((SResult{s, ra, rb}), rwant);
    }
}

// The packed-subject extension equals the byte-per-base one on the same
// bases, with subject rows and query columns, in both directions.
TEST(XDropExtension, PackedSubjectMatchesUnpackedBases)
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetNucleotide, 1);
    sbp->reward = 2;
    sbp->penalty = -3;
    ASSERT_EQ(TovinScoreBlkNuclMatrixCreate(sbp), 0);
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    ext.options = &ext_opts;
    ext.gap_x_dropoff = 30;
    TovinScoringParameters sp{};
    sp.gap_open = 5;
    sp.gap_extend = 2;
    TovinGapAlignStruct* ga = nullptr;
    ASSERT_EQ(TOVIN_GapAlignStructNew(&sp, &ext, 1000, sbp, &ga), 0);
    std::mt19937 rng(77);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<uint8_t> subject(400), query;
        for (auto& b : subject)
            b = rng() % 4;
        for (int i = 100; i < 300; ++i) {  // query: a mutated piece of the subject
            unsigned roll = rng() % 100;
            if (roll < 2)
                continue;
            query.push_back(roll < 12 ? rng() % 4 : subject[i]);
            if (roll > 97)
                query.push_back(rng() % 4);
        }
        std::vector<uint8_t> packed(subject.size() / 4);
        for (size_t p = 0; p < subject.size(); ++p)
            packed[p / 4] |= subject[p] << (6 - 2 * (p % 4));
        const int s = 200, q = std::min<int>(100, query.size() - 1);
        const int xdrop = 10 + trial;
        ga->x_drop = xdrop;
        for (bool reverse : {false, true}) {
            const int rows = reverse ? s : subject.size() - s;
            const int cols = reverse ? q : query.size() - q;
            int pq, ps, uq, us;
            int packed_score = s_PackedSubjectGappedAlign(query.data() + q, packed.data() + s / 4,
                                                          cols, rows, &pq, &ps, ga, &sp, reverse,
                                                          xdrop);
            int plain = reverse
                ? Tovin_SemiGappedAlign(subject.data() + s - rows, query.data() + q - cols, rows,
                                        cols, &us, &uq, true, nullptr, ga, &sp, 0, false, true,
                                        nullptr)
                : Tovin_SemiGappedAlign(subject.data() + s - 1, query.data() + q - 1, rows, cols,
                                        &us, &uq, true, nullptr, ga, &sp, 0, false, false,
                                        nullptr);
            ASSERT_EQ((SResult{packed_score, pq, ps}), (SResult{plain, uq, us}))
                << "trial " << trial << (reverse ? " backwards" : " forwards");
        }
    }
    TOVIN_GapAlignStructFree(ga);
    TovinScoreBlkFree(sbp);
}
