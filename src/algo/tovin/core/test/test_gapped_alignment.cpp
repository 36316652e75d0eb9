// Edit scripts and the X-drop extension: script joins, the lost-operation
// fault, band limits, fences, and scores held to a full-matrix reference.
#include <algo/tovin/composition/composition_adjust.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include "tovin_gapalign_private.hpp"
#include "tovin_util_private.hpp"
#include "gap_aligner.hpp"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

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

TEST(XDropExtension, BackwardsTracebackReadsNothingBeyondAFence)
{
    // Backwards the columns run to lower addresses, and a fence may end
    // what is readable before the declared columns end: the memory past it
    // is poisoned (under the address sanitizer) and must not be read.
    SAligner al(11, 1, 1 << 20);
    std::mt19937 rng(17);
    const int kPad = 64, kLength = 40, kDeclared = kLength + 30;
    const std::vector<uint8_t> readable = s_Random(rng, kLength);
    std::vector<uint8_t> A = s_Random(rng, 30);
    A.insert(A.end(), readable.begin(), readable.end());
    std::vector<uint8_t> w = s_Random(rng, kPad);
    w.push_back(kTovinFenceByte);
    w.insert(w.end(), readable.begin(), readable.end());
    // Column b at B[kDeclared - b]: column 1 the last readable residue,
    // column kLength + 1 the fence.
    const uint8_t* B = w.data() + kPad + 1 + kLength - kDeclared;
    const int M = A.size();
    for (int pass : {0, 1, 2, 3}) {  // scalar, eight lanes, the widest 32-bit, the default
        al.ga->scalar_only = pass == 0;
        al.ga->eight_lanes_only = pass == 1;
        al.ga->wide_scores_only = pass == 2;
        for (bool stop_at_fence : {false, true}) {
            Boolean hit = false;
            GapPrelimEditBlock* blk = al.ga->reverse_block;
            GapPrelimEditBlockReset(blk);
            int ra, rb;
            ASAN_POISON_MEMORY_REGION(w.data(), kPad);
            const int s = ALIGN_EX(A.data(), B, M, kDeclared, &ra, &rb, blk, al.ga, &al.score, 0,
                                   false, true, stop_at_fence ? &hit : nullptr);
            ASAN_UNPOISON_MEMORY_REGION(w.data(), kPad);
            EXPECT_EQ(bool(hit), stop_at_fence) << pass;
            if (stop_at_fence)
                continue;
            int identity = 0;
            for (uint8_t r : readable)
                identity += al.Pair(r, r);
            EXPECT_EQ((SResult{s, ra, rb}), (SResult{identity, kLength, kLength})) << pass;
            EXPECT_EQ(s_Runs(blk), (TRuns{{eGapOpAligned, kLength}})) << pass;
        }
    }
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

/// The banded pass cell by cell in row order, as plainly as it can be
/// written: a cell more than x_drop under the best so far is dead, scores
/// minus infinity and passes on the gaps that reached it unchanged; dead
/// cells at the band's start move it; the band ends after its last living
/// cell or, when that is the row's last, where the row gap drops out.  With
/// `runs` the path is traced back from the best cell (in tracing order).
struct SBandResult {
    int score, a, b;
    TRuns runs;
    bool operator==(const SBandResult& o) const
    {
        return score == o.score && a == o.a && b == o.b && runs == o.runs;
    }
};

static SBandResult s_BandReference(const std::vector<const int32_t*>& rows,
                                   const std::vector<uint8_t>& cols, int go, int ge, int x_drop,
                                   bool traceback)
{
    const int M = rows.size(), N = cols.size(), goe = go + ge;
    const int kDead = kMinusInfinity, kH = 0x10, kV = 0x40;
    x_drop = std::max(x_drop, goe);
    std::vector<int> H(N + 2, kDead), E(N + 2, kDead);
    std::vector<std::vector<uint8_t>> state(M + 1, std::vector<uint8_t>(N + 2, 0));
    int b_size = 1;
    H[0] = 0;
    E[0] = -goe;
    for (int sc = -goe; b_size <= N && sc >= -x_drop; ++b_size, sc -= ge) {
        H[b_size] = sc;
        E[b_size] = sc - goe;
    }
    SBandResult r{0, 0, 0, {}};
    int first = 0;
    for (int a = 1; a <= M; ++a) {
        int diag = kDead, row_gap = kDead, last = first;
        const int row_first = first;
        for (int b = row_first; b < b_size; ++b) {
            const int next = b < N ? H[b] + rows[a - 1][cols[b]] : kDead;
            int sc = diag;
            uint8_t op = eGapOpAligned;
            if (E[b] > sc) {
                sc = E[b];
                op = eGapOpGapInSubject;
            }
            if (row_gap > sc) {
                sc = row_gap;
                op = eGapOpGapInQuery;
            }
            if (r.score - sc > x_drop) {
                if (b == first)
                    ++first;
                else
                    H[b] = kDead;
            } else {
                last = b;
                if (sc > r.score)
                    r = {sc, a, b, {}};
                if (E[b] - ge >= sc - goe)
                    op |= kV;
                if (row_gap - ge >= sc - goe)
                    op |= kH;
                row_gap = std::max(sc - goe, row_gap - ge);
                E[b] = std::max(sc - goe, E[b] - ge);
                H[b] = sc;
            }
            state[a][b] = op;
            diag = next;
        }
        if (first >= b_size)
            break;
        if (last < b_size - 1) {
            b_size = last + 1;
        } else {
            for (; row_gap >= r.score - x_drop && b_size <= N; row_gap -= ge, ++b_size) {
                H[b_size] = row_gap;
                E[b_size] = row_gap - goe;
                state[a][b_size] = eGapOpGapInQuery | kH;
            }
        }
        if (b_size <= N) {
            H[b_size] = E[b_size] = kDead;
            state[a][b_size] = 0;
            ++b_size;
        }
    }
    for (int a = r.a, b = r.b, op = eGapOpAligned; traceback && (a > 0 || b > 0);) {
        const uint8_t st = state[a][b];
        if (!((op == eGapOpGapInQuery && (st & kH)) || (op == eGapOpGapInSubject && (st & kV))))
            op = st & 7;
        a -= op != eGapOpGapInQuery;
        b -= op != eGapOpGapInSubject;
        if (!r.runs.empty() && r.runs.back().first == op)
            ++r.runs.back().second;
        else
            r.runs.emplace_back(op, 1);
    }
    return r;
}

// With a drop-off that really cuts, on profile rows scaled as a database's
// are, both directions: the engine's passes (score-only and with traceback)
// follow the plain row-order rules to the cell and to the script.
TEST(XDropExtension, BandedPassesFollowTheRowOrderRules)
{
    std::mt19937 rng(2026);
    const int kLength = 300;
    SAligner al;
    al.sbp->pssm = SZevOvezoScoreMatrixNew(kLength);
    int32_t** pssm = al.sbp->pssm->matrix->scores;
    std::vector<uint8_t> consensus = s_Random(rng, kLength);
    // Scaled rows with noise as a database's, and plain matrix rows, whose
    // many ties test which of equal paths the traceback takes.
    // Rows of small scores (and drop-offs below 128) run in 16-bit lanes
    // too; `shut` gives the letters a profile never holds a score far below
    // any drop-off.
    struct {
        int scale, go, ge, x_drop;
        bool shut;
    } params[] = {{100, 1100, 100, 3800, false}, {100, 1100, 100, 6400, false},
                  {100, 1100, 100, 700, false},  {100, 1000, 200, 2500, false},
                  {100, 500, 0, 1500, false},    {100, 0, 300, 2000, false},
                  {1, 11, 1, 38, false},         {1, 10, 2, 16, false},
                  {1, 0, 2, 12, false},          {1, 11, 1, 38, true},
                  {5, 11, 1, 127, false},        {5, 11, 1, 128, true},
                  {2, 60, 7, 100, true}};
    int cut = 0;
    for (auto& pr : params) {
        for (int p = 0; p < kLength; ++p)
            for (int r = 0; r < al.sbp->alphabet_size; ++r)
                pssm[p][r] = pr.shut && (r == 0 || r > 24)
                    ? -5000
                    : pr.scale * al.Pair(consensus[p], r)
                        + (pr.scale > 1 ? static_cast<int>(rng() % 101) - 50 : 0);
        al.score.gap_open = pr.go;
        al.score.gap_extend = pr.ge;
        al.ext.gap_x_dropoff = pr.x_drop;
        TOVIN_GapAlignStructFree(al.ga);
        ASSERT_EQ(TOVIN_GapAlignStructNew(&al.score, &al.ext, 1000, al.sbp, &al.ga), 0);
        for (int trial = 0; trial < 40; ++trial) {
            // A mutated stretch of the consensus in random flanks, or noise.
            std::vector<uint8_t> subject = s_Random(rng, 10 + rng() % 40);
            auto core = trial % 4 ? s_Mutate(rng, consensus, trial % 60) : s_Random(rng, 250);
            subject.insert(subject.end(), core.begin(), core.end());
            auto tail = s_Random(rng, rng() % 40);
            subject.insert(subject.end(), tail.begin(), tail.end());
            const int q = 20 + rng() % (kLength - 40);
            const int s = std::min<int>(subject.size() - 2, q + 10 + rng() % 40);
            for (bool reverse : {false, true}) {
                // Forwards rows q+1.. over columns s+1..; backwards rows
                // q down to 0 over columns s down to 0.
                const int M = reverse ? q + 1 : kLength - q - 1;
                const int N = reverse ? s + 1 : subject.size() - s - 1;
                std::vector<const int32_t*> rows;
                std::vector<uint8_t> cols;
                for (int a = 1; a <= M; ++a)
                    rows.push_back(pssm[reverse ? M - a : q + a]);
                for (int b = 1; b <= N; ++b)
                    cols.push_back(reverse ? subject[N - b] : subject[s + b]);
                const uint8_t* B = reverse ? subject.data() : subject.data() + s;
                SBandResult want = s_BandReference(rows, cols, pr.go, pr.ge, pr.x_drop, true);
                cut += want.a < M && want.b < N;
                // The scalar pass, then the eight-lane and the widest 32-bit
                // vector passes where the CPU has them, then the default.
                for (int pass : {0, 1, 2, 3}) {
                    al.ga->scalar_only = pass == 0;
                    al.ga->eight_lanes_only = pass == 1;
                    al.ga->wide_scores_only = pass == 2;
                    int ra, rb;
                    int sc = Tovin_SemiGappedAlign(nullptr, B, M, N, &ra, &rb, true, nullptr,
                                                   al.ga, &al.score, q, false, reverse, nullptr);
                    EXPECT_EQ((SResult{sc, ra, rb}), (SResult{want.score, want.a, want.b}))
                        << "trial " << trial << " go " << pr.go << (reverse ? " backwards" : "")
                        << " pass " << pass;
                    GapPrelimEditBlock* blk =
                        reverse ? al.ga->reverse_block : al.ga->forward_block;
                    GapPrelimEditBlockReset(blk);
                    sc = ALIGN_EX(nullptr, B, M, N, &ra, &rb, blk, al.ga, &al.score, q, false,
                                  reverse, nullptr);
                    EXPECT_EQ((SBandResult{sc, ra, rb, s_Runs(blk)}), want)
                        << "trial " << trial << " go " << pr.go << (reverse ? " backwards" : "")
                        << " pass " << pass;
                }
            }
        }
    }
    EXPECT_GT(cut, 200);  // most extensions end inside the matrix
}

// A best score past the 16-bit lanes' range, a row score that does not fit
// a byte: the score-only passes give the reference's extension all the same.
/// A profile of `scale` times the matrix's scores for a random consensus,
/// given to the aligner; its rows in order, and the consensus as columns
/// from B[1].
struct SConsensusProfile {
    std::vector<uint8_t> consensus, B{0};
    std::vector<const int32_t*> rows;
    int32_t** pssm;

    SConsensusProfile(SAligner& al, unsigned seed, int length, int scale)
    {
        std::mt19937 rng(seed);
        consensus = s_Random(rng, length);
        al.sbp->pssm = SZevOvezoScoreMatrixNew(length);
        pssm = al.sbp->pssm->matrix->scores;
        for (int p = 0; p < length; ++p) {
            for (int r = 0; r < al.sbp->alphabet_size; ++r)
                pssm[p][r] = scale * al.Pair(consensus[p], r);
            rows.push_back(pssm[p]);
        }
        B.insert(B.end(), consensus.begin(), consensus.end());
        TOVIN_GapAlignStructFree(al.ga);
        EXPECT_EQ(TOVIN_GapAlignStructNew(&al.score, &al.ext, 1000, al.sbp, &al.ga), 0);
    }
    /// The score-only extension over all rows and columns, the rows in
    /// order or from the profile's end.
    SResult ScoreOnly(SAligner& al, bool from_end) const
    {
        const int n = rows.size();
        int ra, rb;
        const int score = Tovin_SemiGappedAlign(nullptr, B.data(), n, n, &ra, &rb, true, nullptr,
                                                al.ga, &al.score, -1, from_end, false, nullptr);
        return {score, ra, rb};
    }
};

TEST(XDropExtension, ScoreOnlyPassesPastTheNarrowRange)
{
    const int kLength = 1500;
    SAligner al(11, 1, 100);
    SConsensusProfile profile(al, 4, kLength, 10);
    const auto& [consensus, B, rows, pssm] = profile;
    for (int big_row : {-1, 700}) {  // none, or one given a score of 128
        int32_t& pair = pssm[big_row < 0 ? 0 : big_row][consensus[big_row < 0 ? 0 : big_row]];
        const int32_t kept = pair;
        if (big_row >= 0)
            pair = 128;
        const SBandResult want = s_BandReference(rows, consensus, al.score.gap_open,
                                                 al.score.gap_extend, 100, false);
        EXPECT_GT(want.score, 16384);
        for (int pass : {0, 2, 3}) {  // scalar, 32-bit lanes, the default
            al.ga->scalar_only = pass == 0;
            al.ga->wide_scores_only = pass == 2;
            EXPECT_EQ(profile.ScoreOnly(al, false), (SResult{want.score, want.a, want.b}))
                << "big row " << big_row << " pass " << pass;
        }
        pair = kept;
    }
}

// A row the band reaches midway whose score does not fit the 16-bit
// passes' tables (a byte in the score-only pass, 4095 with traceback): the
// extension and its script are the reference's, however far the pass got.
TEST(XDropExtension, RowScoresPastTheNarrowTablesMidway)
{
    const int kLength = 80, kBigRow = 40;
    SAligner al(11, 1, 38);
    // Columns of the consensus itself: the band runs through row 40.
    SConsensusProfile profile(al, 9, kLength, 1);
    const auto& [consensus, B, rows, pssm] = profile;
    int32_t& pair = pssm[kBigRow][consensus[kBigRow]];
    for (int big : {127, 128, 4095, 4096, 5000}) {
        pair = big;
        const SBandResult want =
            s_BandReference(rows, consensus, al.score.gap_open, al.score.gap_extend, 38, true);
        EXPECT_GE(want.a, kBigRow);
        for (int pass : {0, 1, 2, 3}) {  // scalar, eight lanes, 32-bit lanes, the default
            al.ga->scalar_only = pass == 0;
            al.ga->eight_lanes_only = pass == 1;
            al.ga->wide_scores_only = pass == 2;
            EXPECT_EQ(profile.ScoreOnly(al, false), (SResult{want.score, want.a, want.b}))
                << "big " << big << " pass " << pass;
            int ra, rb;
            GapPrelimEditBlock* blk = al.ga->forward_block;
            GapPrelimEditBlockReset(blk);
            const int tb = ALIGN_EX(nullptr, B.data(), kLength, kLength, &ra, &rb, blk, al.ga,
                                    &al.score, -1, false, false, nullptr);
            EXPECT_EQ((SBandResult{tb, ra, rb, s_Runs(blk)}), want)
                << "big " << big << " pass " << pass;
        }
    }
    pair = al.Pair(consensus[kBigRow], consensus[kBigRow]);
    // Rows from the profile's end over columns forwards, which no search
    // asks for, take the general row lookup.
    const std::vector<const int32_t*> from_end(rows.rbegin(), rows.rend());
    const SBandResult want =
        s_BandReference(from_end, consensus, al.score.gap_open, al.score.gap_extend, 38, false);
    for (int pass : {0, 1, 2, 3}) {
        al.ga->scalar_only = pass == 0;
        al.ga->eight_lanes_only = pass == 1;
        al.ga->wide_scores_only = pass == 2;
        EXPECT_EQ(profile.ScoreOnly(al, true), (SResult{want.score, want.a, want.b})) << pass;
    }
}

// The 8-bit pass against the reference, near its limits: the highest row
// score it takes with each drop-off and gap cost (one more and it must
// decline), scores far below any floor, bands that move their floor every
// row, one row and one column.
TEST(XDropExtension, ByteLanesMatchTheReference)
{
    struct {
        int go, ge, x_drop, top, M, N;
    } cases[] = {
        {11, 1, 38, 20, 120, 150}, {11, 1, 38, 70, 60, 80},  {11, 1, 38, 71, 60, 80},
        {10, 2, 16, 5, 200, 220},  {10, 2, 16, 61, 90, 90},  {10, 2, 16, 62, 90, 90},
        {0, 3, 12, 25, 100, 120},  {0, 3, 12, 26, 100, 120}, {60, 3, 60, 34, 80, 80},
        {5, 0, 30, 97, 70, 70},    {11, 1, 127, 0, 50, 60},  {11, 1, 38, 70, 1, 40},
        {11, 1, 38, 70, 40, 1},    {11, 1, 38, 30, 1, 1},    {2, 1, 90, 9, 300, 40},
        {0, 0, 0, 127, 30, 30},    {0, 0, 0, 128, 30, 30},   {11, 1, 38, 500, 40, 40},
        // Bands of two to four blocks, whose first or last block may die
        // while the others live.
        {11, 1, 90, 18, 120, 200}, {4, 1, 64, 37, 150, 160}, {2, 1, 90, 9, 80, 300},
        {11, 1, 38, 70, 200, 33},  {11, 1, 38, 70, 200, 64}, {11, 1, 38, 70, 200, 65},
    };
    std::mt19937 rng(77);
    int served = 0;
    for (auto& c : cases) {
        SAligner al(c.go, c.ge, c.x_drop);
        const int goe = c.go + c.ge;
        const int limit = 127 - std::max(c.x_drop, goe) - std::max(0, 31 * c.ge - goe);
        for (int trial = 0; trial < 30; ++trial) {
            // A consensus letter scoring `top` each row, the rest low, some
            // far below any floor; columns mostly the consensus, letters 0-27.
            std::vector<std::vector<int32_t>> table(c.M, std::vector<int32_t>(28));
            std::vector<uint8_t> consensus(c.M), cols;
            for (int a = 0; a < c.M; ++a) {
                consensus[a] = rng() % 28;
                for (int r = 0; r < 28; ++r)
                    table[a][r] = rng() % 17 == 0 ? -5000
                                                  : -(c.top / 2 + 3) + static_cast<int>(rng() % (c.top / 2 + 5));
                table[a][consensus[a]] = trial % 3 ? c.top : static_cast<int>(rng() % (c.top + 1));
            }
            for (int b = 0; static_cast<int>(cols.size()) < c.N; ++b)
                cols.push_back(rng() % 4 ? consensus[b % c.M] : rng() % 28);
            if (trial % 5 == 4 && cols.size() > 1)  // a column gap in the path
                cols.erase(cols.begin() + cols.size() / 2);
            std::vector<const int32_t*> rows;
            int top = INT_MIN;
            for (auto& t : table) {
                rows.push_back(t.data());
                top = std::max(top, *std::max_element(t.begin(), t.end()));
            }
            int ra = -1, rb = -1;
            const int sc = s_ByteLaneExtension(rows.data(), cols.data(), rows.size(),
                                               cols.size(), al.ga, &al.score, &ra, &rb);
            if (sc < 0) {
                // Only a row past the limit (or no AVX2) makes it decline.
                if (top <= limit && Tovin_CpuHasAvx2())
                    ADD_FAILURE() << "declined: go " << c.go << " top " << top << " M " << c.M
                                  << " N " << c.N;
                continue;
            }
            ++served;
            const SBandResult want = s_BandReference(rows, cols, c.go, c.ge, c.x_drop, false);
            EXPECT_EQ((SResult{sc, ra, rb}), (SResult{want.score, want.a, want.b}))
                << "go " << c.go << " ge " << c.ge << " x_drop " << c.x_drop << " top " << c.top
                << " M " << c.M << " trial " << trial;
        }
    }
    if (Tovin_CpuHasAvx2()) {
        EXPECT_GT(served, 250);
    }
}

// A subject window that ends at a fence short of the columns declared,
// with nothing readable past it: an extension whose band dies before the
// fence reads no column beyond what the band reached (less the few read
// ahead), so it neither declines nor touches the poisoned bytes.
TEST(XDropExtension, ByteLanesReadOnlyWhatTheBandReaches)
{
    SAligner al(11, 1, 38);
    const int kMatched = 30, kReadable = 79, kDeclared = 120, M = 60;
    std::vector<std::vector<int32_t>> table(M, std::vector<int32_t>(28, -8));
    std::vector<uint8_t> window(128, 0);
    for (int a = 0; a < M; ++a) {
        table[a][a % 20] = 10;
        table[a][27] = -5000;  // the columns past the matched ones
    }
    for (int b = 0; b < kReadable; ++b)
        window[b] = b < kMatched ? b % 20 : 27;
    window[kReadable] = kTovinFenceByte;
    std::vector<const int32_t*> rows;
    for (auto& t : table)
        rows.push_back(t.data());
    const std::vector<uint8_t> readable(window.begin(), window.begin() + kReadable);
    const SBandResult want = s_BandReference(rows, readable, 11, 1, 38, false);
    EXPECT_EQ((SResult{want.score, want.a, want.b}), (SResult{kMatched * 10, kMatched, kMatched}));
    // The fence's successor starts a granule of the sanitizer's shadow.
    ASAN_POISON_MEMORY_REGION(window.data() + kReadable + 1, window.size() - kReadable - 1);
    int ra = -1, rb = -1;
    const int sc =
        s_ByteLaneExtension(rows.data(), window.data(), M, kDeclared, al.ga, &al.score, &ra, &rb);
    ASAN_UNPOISON_MEMORY_REGION(window.data() + kReadable + 1, window.size() - kReadable - 1);
    if (Tovin_CpuHasAvx2()) {
        EXPECT_EQ((SResult{sc, ra, rb}), (SResult{want.score, want.a, want.b}));
    }
}

static double s_FourFifthsLambda(double*, int, int, double lambda0) { return 0.8 * lambda0; }

// Profile rows rescaled only as the band reaches them give the extensions,
// scores and scripts of the rows rescaled at once, in every pass and both
// directions, and rows out of the band's reach are never made.
TEST(XDropExtension, RowsMadeAsTheBandReachesThemAreTheRowsMadeAtOnce)
{
    std::mt19937 rng(77);
    const int kLength = 200;
    SAligner al;
    std::vector<uint8_t> consensus = s_Random(rng, kLength);
    Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(kLength, kTovinCompoAlphsize, 1);
    ASSERT_NE(info, nullptr);
    info->ungapped_lambda = 0.3176;
    for (int p = 0; p < kLength; ++p)
        for (int r = 0; r < kTovinCompoAlphsize; ++r) {
            const bool missing = r == 0 || r == kTovinCompoStopCode;
            info->start_matrix[p][r] = missing ? -32768 : al.Pair(consensus[p], r);
            info->start_freq_ratios[p][r] =
                missing ? 0.0 : std::exp(0.3176 * al.Pair(consensus[p], r));
        }
    ASSERT_EQ(Tovin_MatrixInfoKeepLogRatios(info), 0);
    std::vector<double> subject_prob(kTovinCompoAlphsize, 0.0);
    for (int r = 1; r < 23; ++r)
        subject_prob[r] = r == 2 || r == 21 ? 0.0 : 0.05;
    al.sbp->pssm = SZevOvezoScoreMatrixNew(kLength);
    int32_t** pssm = al.sbp->pssm->matrix->scores;
    TOVIN_GapAlignStructFree(al.ga);
    ASSERT_EQ(TOVIN_GapAlignStructNew(&al.score, &al.ext, 1000, al.sbp, &al.ga), 0);

    auto rescale = [&](Tovin_DeferredRows* deferred) {
        info->deferred_rows = deferred;
        double ratio = 0;
        ASSERT_EQ(Tovin_CompositionBasedStats(pssm, &ratio, info, nullptr, subject_prob.data(),
                                              s_FourFifthsLambda, 0),
                  0);
        EXPECT_DOUBLE_EQ(ratio, 0.8);
    };
    auto set_up = [&](const std::vector<uint8_t>& subject, int q, int s, bool reverse,
                      int pass, int* M, int* N, const uint8_t** B) {
        *M = reverse ? q + 1 : kLength - q - 1;
        *N = reverse ? s + 1 : static_cast<int>(subject.size()) - s - 1;
        *B = reverse ? subject.data() : subject.data() + s;
        al.ga->scalar_only = pass == 0;
        al.ga->eight_lanes_only = pass == 1;
        al.ga->wide_scores_only = pass == 2;
    };
    auto traced = [&](const std::vector<uint8_t>& subject, int q, int s, bool reverse,
                      int pass) {
        int M, N, ra, rb;
        const uint8_t* B;
        set_up(subject, q, s, reverse, pass, &M, &N, &B);
        GapPrelimEditBlock* blk = reverse ? al.ga->reverse_block : al.ga->forward_block;
        GapPrelimEditBlockReset(blk);
        const int sc = ALIGN_EX(nullptr, B, M, N, &ra, &rb, blk, al.ga, &al.score, q, false,
                                reverse, nullptr);
        return SBandResult{sc, ra, rb, s_Runs(blk)};
    };
    auto plain = [&](const std::vector<uint8_t>& subject, int q, int s, bool reverse,
                     int pass) {
        int M, N, ra, rb;
        const uint8_t* B;
        set_up(subject, q, s, reverse, pass, &M, &N, &B);
        const int sc = Tovin_SemiGappedAlign(nullptr, B, M, N, &ra, &rb, true, nullptr, al.ga,
                                             &al.score, q, false, reverse, nullptr);
        return SResult{sc, ra, rb};
    };

    int partial = 0;
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<uint8_t> subject = s_Random(rng, 10 + rng() % 30);
        const int from = rng() % (kLength / 2), length = 20 + rng() % 60;
        const int s = static_cast<int>(subject.size()) + length / 2, q = from + length / 2;
        auto core = s_Mutate(rng, std::vector<uint8_t>(consensus.begin() + from,
                                                       consensus.begin() + from + length),
                             trial % 40);
        subject.insert(subject.end(), core.begin(), core.end());
        auto tail = s_Random(rng, 10 + rng() % 30);
        subject.insert(subject.end(), tail.begin(), tail.end());
        for (bool reverse : {false, true})
            for (int pass : {0, 1, 2, 3}) {
                rescale(nullptr);
                al.ga->deferred_rows = nullptr;
                const SBandResult want_traced = traced(subject, q, s, reverse, pass);
                const SResult want_plain = plain(subject, q, s, reverse, pass);
                for (int p = 0; p < kLength; ++p)
                    for (int r = 0; r < kTovinCompoAlphsize; ++r)
                        pssm[p][r] = 1000;  // a score no made row holds
                Tovin_DeferredRows deferred{};
                Tovin_DeferredRowsReset(&deferred);
                rescale(&deferred);
                al.ga->deferred_rows = &deferred;
                EXPECT_EQ(traced(subject, q, s, reverse, pass), want_traced)
                    << "trial " << trial << (reverse ? " backwards" : "") << " pass " << pass;
                partial += pssm[reverse ? kLength - 1 : 0][1] == 1000;
                // The score-only passes make every row first.
                EXPECT_EQ(plain(subject, q, s, reverse, pass), want_plain)
                    << "trial " << trial << (reverse ? " backwards" : "") << " pass " << pass;
                EXPECT_NE(pssm[reverse ? kLength - 1 : 0][1], 1000);
                al.ga->deferred_rows = nullptr;
            }
    }
    EXPECT_GT(partial, 30);  // the rows past the band's reach stayed unmade
    Tovin_MatrixInfoFree(&info);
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
    greedy.ePrelimGapExt = ePrelimGapGreedy;
    TovinExtensionParameters gp = al.ext;
    gp.options = &greedy;
    ASSERT_EQ(TOVIN_GapAlignStructNew(&al.score, &gp, 600, al.sbp, &ga), 0);
    EXPECT_NE(ga->greedy_mem, nullptr);
    EXPECT_EQ(ga->dp_cells, nullptr);
    ga = TOVIN_GapAlignStructFree(ga);

    TovinExtensionOptions mapper = al.ext_opts;
    mapper.ePrelimGapExt = ePrelimGapJumper;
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

// ---------------------------------------------------------------------------
// One HSP realigned with traceback

static TovinHSP s_Hsp(int q, int q_end, int s, int s_end)
{
    TovinHSP h{};
    h.query.offset = q;
    h.query.end = q_end;
    h.subject.offset = s;
    h.subject.end = s_end;
    return h;
}

TEST(TracebackStart, ProteinStartPoints)
{
    SAligner al;
    const uint8_t W = AMINOACID_TO_VORNSTDAA[static_cast<int>('W')];
    const uint8_t P = AMINOACID_TO_VORNSTDAA[static_cast<int>('P')];
    // Query all W; the subject scores W/W = 11 where it holds W, W/P = -4.
    std::vector<uint8_t> q(60, W);
    auto subject = [&](std::vector<int> w_at) {
        std::vector<uint8_t> s(60, P);
        for (int i : w_at)
            s[i] = W;
        return s;
    };
    std::vector<int> middle;
    for (int i = 30; i < 41; ++i)
        middle.push_back(i);
    struct {
        TovinHSP hsp;
        std::vector<uint8_t> s;
        bool found;
        int want_q, want_s;
    } cases[] = {
        {s_Hsp(4, 15, 4, 15), subject({}), true, 9, 9},           // 11 long: its middle
        {s_Hsp(10, 50, 12, 52), subject({}), false, 0, 0},        // nothing positive
        {s_Hsp(0, 50, 0, 50), subject(middle), true, 40, 40},     // last pair of best window
        {s_Hsp(10, 50, 15, 60), subject(middle), true, 35, 40},   // the same window, shifted
        // Off the first diagonal only the final window scores.
        {s_Hsp(0, 30, 0, 45), subject({34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44}), true, 25,
         40},
    };
    for (auto& c : cases) {
        int qs = -1, ss = -1;
        EXPECT_EQ(TovinGetOffsetsForGappedAlignment(q.data(), c.s.data(), al.sbp, &c.hsp, &qs,
                                                    &ss),
                  c.found);
        if (c.found) {
            EXPECT_EQ(qs, c.want_q);
            EXPECT_EQ(ss, c.want_s);
        }
    }
}

TEST(TracebackStart, NucleotideStartFollowsRunsOfIdentities)
{
    // Query and subject agree on the main diagonal except where listed.
    auto pair = [](std::vector<int> differ) {
        std::vector<uint8_t> q(80), s(80);
        for (int i = 0; i < 80; ++i)
            q[i] = s[i] = i % 4;
        for (int i : differ)
            s[i] = (q[i] + 1) % 4;
        return std::make_pair(q, s);
    };
    std::vector<int> sparse;  // a difference every 5th base but for 40..60
    for (int i = 0; i < 80; i += 5)
        if (i < 40 || i > 60)
            sparse.push_back(i);
    std::vector<int> short_runs;  // runs of 4 except 6 at 51..56
    for (int i = 0; i < 80; i += 5)
        if (i != 55)
            short_runs.push_back(i);
    std::vector<int> every(80);
    for (int i = 0; i < 80; ++i)
        every[i] = i;
    struct {
        std::vector<int> differ;
        int start, want;
    } cases[] = {
        {{}, 30, 30},                // inside 12 identities: kept
        {{19, 31}, 25, 25},          // 6 rightwards, 6 more leftwards counting the start twice
        {sparse, 12, 44},            // 16th identity of the run from 36 at 51, start 7 before
        {short_runs, 12, 56},        // the longest run 51..59 (9 long): its middle
        {every, 12, 12},             // no identity at all: unchanged
    };
    for (auto& c : cases) {
        auto qs = pair(c.differ);
        TovinHSP h = s_Hsp(0, 80, 0, 80);
        h.query.gapped_start = h.subject.gapped_start = c.start;
        TovinGetStartForGappedAlignmentNucl(qs.first.data(), qs.second.data(), &h);
        EXPECT_EQ(h.query.gapped_start, c.want) << c.start;
        EXPECT_EQ(h.subject.gapped_start, c.want);
    }
}

// With an unreachable drop-off both halves are full extensions from the
// start pair: the score is the best alignment through that pair, and the
// script, which begins and ends with aligned pairs, rescored from the
// reported begins gives the same score.
TEST(TracebackAlignment, BothWaysFromTheStartPair)
{
    std::mt19937 rng(8119);
    SAligner al(11, 1, 1 << 20);
    for (int trial = 0; trial < 40; ++trial) {
        auto A = s_Random(rng, 20 + rng() % 100);
        auto B = s_Mutate(rng, A, 10 + trial % 40);
        const int M = A.size(), N = B.size();
        const int q = rng() % M, s = std::min<int>(N - 1, q);
        TovinGapAlignStruct* ga = al.ga;
        ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTovinp, A.data(), B.data(), ga,
                                                     &al.score, q, s, M, N, nullptr), 0);
        // Reference: left part reversed (start pair included), right part after it.
        std::vector<uint8_t> la(A.rend() - q - 1, A.rend()), lb(B.rend() - s - 1, B.rend());
        std::vector<uint8_t> ra(A.begin() + q + 1, A.end()), rb(B.begin() + s + 1, B.end());
        SResult left = s_FullExtension(al, la, lb), right = s_FullExtension(al, ra, rb);
        if (left.a > 0 && right.a > 0) {
            EXPECT_EQ(ga->best_score, left.score + right.score);
            EXPECT_EQ(ga->q_begin, q + 1 - left.a);
            EXPECT_EQ(ga->s_begin, s + 1 - left.b);
            EXPECT_EQ(ga->q_end, q + 1 + right.a);
            EXPECT_EQ(ga->s_end, s + 1 + right.b);
        } else {
            // An empty half lets the other begin with a gap at the start
            // pair: that gap is trimmed and its cost given back.
            EXPECT_GE(ga->best_score, left.score + right.score);
        }
        if (ga->q_end > ga->q_begin) {
            ASSERT_NE(ga->script, nullptr);
            const TRuns runs = s_Runs(ga->script);
            EXPECT_EQ(runs.front().first, eGapOpAligned);
            EXPECT_EQ(runs.back().first, eGapOpAligned);
            int rows = 0, cols = 0;
            EXPECT_EQ(s_Rescore(al, runs, A.data() + ga->q_begin,
                                B.data() + ga->s_begin, &rows, &cols),
                      ga->best_score);
            EXPECT_EQ(rows, ga->q_end - ga->q_begin);
            EXPECT_EQ(cols, ga->s_end - ga->s_begin);
        }
    }
    EXPECT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTovinp, nullptr, nullptr, nullptr,
                                                 &al.score, 0, 0, 1, 1, nullptr), -1);
}

TEST(TracebackAlignment, StartAtTheLastQueryResidue)
{
    SAligner al;
    std::vector<uint8_t> a = s_Protein("MKWVTFISLL"), b = s_Protein("MKWVTFISLLAAA");
    ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTovinp, a.data(), b.data(), al.ga,
                                                 &al.score, 9, 9, 10, 13, nullptr), 0);
    EXPECT_EQ(al.ga->q_begin, 0);
    EXPECT_EQ(al.ga->q_end, 10);
    EXPECT_EQ(al.ga->s_end, 10);
    int self = 0;
    for (uint8_t r : a)
        self += al.Pair(r, r);
    EXPECT_EQ(al.ga->best_score, self);
    EXPECT_EQ(s_Runs(al.ga->script), (TRuns{{eGapOpAligned, 10}}));
}

TEST(TracebackAlignment, FenceStopsBeforeTheRightPart)
{
    SAligner al;
    std::vector<uint8_t> a = s_Protein("MKWVTFISLLFLFSSAYS"), b = a;
    b[14] = kTovinFenceByte;
    Boolean fence = false;
    ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTovinp, a.data(), b.data(), al.ga,
                                                 &al.score, 4, 4, a.size(), b.size(), &fence),
              0);
    EXPECT_TRUE(fence);
}

TEST(TracebackAlignment, UpdateMovesTheScriptIntoTheHsp)
{
    SAligner al;
    TovinGapAlignStruct* ga = al.ga;
    TovinHSP* hsp = Tovin_HSPNew();
    GapEditScript* old_script = GapEditScriptNew(1);
    hsp->edit_script = old_script;
    ga->best_score = 77;
    ga->q_begin = 1;
    ga->q_end = 9;
    ga->s_begin = 2;
    ga->s_end = 10;
    EXPECT_EQ(Tovin_HSPUpdateWithTraceback(ga, hsp), 0);  // no new script: the old one stays
    EXPECT_EQ(hsp->edit_script, old_script);
    EXPECT_EQ(hsp->score, 77);
    EXPECT_EQ(hsp->query.offset, 1);
    EXPECT_EQ(hsp->query.end, 9);
    EXPECT_EQ(hsp->subject.offset, 2);
    EXPECT_EQ(hsp->subject.end, 10);
    GapEditScript* fresh = GapEditScriptNew(2);
    ga->script = fresh;
    EXPECT_EQ(Tovin_HSPUpdateWithTraceback(ga, hsp), 0);
    EXPECT_EQ(hsp->edit_script, fresh);
    EXPECT_EQ(ga->script, nullptr);
    EXPECT_EQ(Tovin_HSPUpdateWithTraceback(nullptr, hsp), -1);
    EXPECT_EQ(Tovin_HSPUpdateWithTraceback(ga, nullptr), -1);
    Tovin_HSPFree(hsp);
}
