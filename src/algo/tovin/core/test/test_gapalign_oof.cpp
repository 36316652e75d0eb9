// Out-of-frame alignment of proteins against the interleaved frames of
// coding sequences with planted frame shifts: scores held to a full-matrix
// reference, scripts rescored and their runs summed against the ranges.
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include "tovin_gapalign_private.hpp"
#include "gap_aligner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";
const char kBases[] = "TCAG";
// The standard code, codons in TCAG order.
const char kCode[] = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";

typedef std::vector<std::pair<int, int>> TRuns;

/// The aligner over BLOSUM62 scoring out-of-frame, with a frame shift of
/// `shift`.
struct SOofAligner : SAligner {
    TovinScoringOptions score_opts{};

    explicit SOofAligner(int x_drop = 1 << 20, int gap_open = 11, int gap_extend = 1,
                         int shift = 15)
        : SAligner(gap_open, gap_extend, x_drop, false)
    {
        score_opts.is_ooframe = true;
        score_opts.shift_pen = shift;
        score.options = &score_opts;
        score.shift_pen = shift;
        MakeWorkspace();
    }
};

uint8_t s_Code(char aa) { return AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(aa)]; }

char s_Translate(const std::string& nuc, size_t p)
{
    int index = 0;
    for (size_t k = p; k < p + 3; ++k)
        index = 4 * index + static_cast<int>(strchr(kBases, nuc[k]) - kBases);
    return kCode[index];
}

/// Mixed-frame residues of a nucleotide text: position p holds the codon
/// that starts at p; two trailing zeros where no codon fits.
std::vector<uint8_t> s_MixedFrame(const std::string& nuc)
{
    std::vector<uint8_t> x(nuc.size(), 0);
    for (size_t p = 0; p + 3 <= nuc.size(); ++p)
        x[p] = s_Code(s_Translate(nuc, p));
    return x;
}

std::string s_RandomProtein(std::mt19937& rng, int length)
{
    std::string p;
    for (int i = 0; i < length; ++i)
        p += kAminoAcids[rng() % 20];
    return p;
}

std::string s_RandomBases(std::mt19937& rng, int length)
{
    std::string s;
    for (int i = 0; i < length; ++i)
        s += kBases[rng() % 4];
    return s;
}

/// A random codon for the amino acid.
std::string s_Codon(std::mt19937& rng, char aa)
{
    std::vector<int> choices;
    for (int c = 0; c < 64; ++c)
        if (kCode[c] == aa)
            choices.push_back(c);
    const int c = choices[rng() % choices.size()];
    return std::string{kBases[c / 16], kBases[c / 4 % 4], kBases[c % 4]};
}

std::vector<uint8_t> s_Protein(const std::string& text)
{
    std::vector<uint8_t> v;
    for (char c : text)
        v.push_back(s_Code(c));
    return v;
}

TRuns s_Runs(const GapEditScript* s)
{
    TRuns v;
    for (int i = 0; s && i < s->run_count; ++i)
        v.emplace_back(s->kinds[i], s->lengths[i]);
    return v;
}

/// Walks a script from (protein p, codon start n): returns its score and
/// leaves the protein end and the last codon start + 1 in *p_end, *n_end.
int s_Rescore(const SOofAligner& al, const TRuns& runs, const std::vector<uint8_t>& P,
              const std::vector<uint8_t>& X, int p, int n, int* p_end, int* n_end)
{
    int score = 0;
    for (auto& r : runs) {
        const int kind = r.first;
        if (kind == eGapOpAligned) {
            for (int u = 0; u < r.second; ++u, ++p, n += 3)
                score += al.Pair(P[p], X[n]);
        } else if (kind == eGapOpGapInQuery || kind == eGapOpGapInSubject) {
            score -= al.score.gap_open + r.second * al.score.gap_extend;
            if (kind == eGapOpGapInQuery)
                p += r.second;
            else
                n += 3 * r.second;
        } else {
            score -= r.second * al.score.shift_pen;
            n += r.second * (kind - 3);
        }
    }
    *p_end = p;
    *n_end = n - 2;
    return score;
}

/// Best extension over the full matrix (no band, no drop-off) of P[0..]
/// against the columns' codons: column j >= first holds X[j - first]
/// (first 3 forwards, where column 3 is the first codon; 1 backwards).
int s_FullExtension(const SOofAligner& al, const std::vector<uint8_t>& P,
                    const std::vector<uint8_t>& X, int codons, int first = 3)
{
    const int M = P.size(), N = codons + first - 1;
    const long kNeg = -(1L << 40);
    const long go = al.score.gap_open, ge = al.score.gap_extend, sh = al.score.shift_pen;
    std::vector<std::vector<long>> S(M + 1, std::vector<long>(N + 1, kNeg)), V = S, H = S;
    long best = 0;
    for (int j = 0; j <= N; j += 3)
        S[0][j] = j ? -(go + j / 3 * ge) : 0;
    for (int i = 0; i <= M; ++i)
        for (int j = 0; j <= N; ++j) {
            if (i > 0) {
                long d = kNeg;
                if (j >= first) {
                    d = j >= 3 ? S[i - 1][j - 3] : kNeg;
                    for (int k : {1, 2, 4, 5})
                        if (j - k >= 0)
                            d = std::max(d, S[i - 1][j - k] - sh);
                    d += al.Pair(P[i - 1], X[j - first]);
                }
                V[i][j] = std::max(S[i - 1][j] - go - ge, V[i - 1][j] - ge);
                if (j >= 3)
                    H[i][j] = std::max(S[i][j - 3] - go - ge, H[i][j - 3] - ge);
                S[i][j] = std::max({d, V[i][j], H[i][j]});
                best = std::max(best, S[i][j]);
            }
        }
    return static_cast<int>(best);
}

/// A coding sequence for the protein with bases inserted (positive) or
/// removed (negative) after codon `at`, between random flanks of whole
/// codons.  Removed bases must begin the next codon as well.
std::string s_Coding(std::mt19937& rng, const std::string& protein, int at, int shift,
                     int flank)
{
    std::string nuc = s_RandomBases(rng, flank);
    for (size_t i = 0; i < protein.size(); ++i) {
        nuc += s_Codon(rng, protein[i]);
        if (static_cast<int>(i) == at) {
            if (shift > 0)
                nuc += std::string(shift, 'A');  // no codon of the next residue
            else
                nuc.erase(nuc.size() + shift);
        }
    }
    return nuc + s_RandomBases(rng, flank);
}

int s_SelfScore(const SOofAligner& al, const std::vector<uint8_t>& P, int from, int to)
{
    int s = 0;
    for (int i = from; i < to; ++i)
        s += al.Pair(P[i], P[i]);
    return s;
}

}  // namespace

TEST(OutOfFrameExtension, EmptyInputsAndTheFirstCodonGap)
{
    SOofAligner al(1);  // below gap_open + gap_extend: raised to it
    const auto P = s_Protein("WWWW");
    // One codon of junk before the four tryptophan codons.
    const auto X = s_MixedFrame("CCC" "TGGTGGTGGTGG");
    int row = 7, col = 7;
    EXPECT_EQ(s_MixedFrameGappedAlign(P.data() - 1, X.data() - 1, 0, 5, &row, &col, true,
                                      nullptr, al.ga, &al.score, 0, false), 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, -2);
    EXPECT_EQ(s_MixedFrameGappedAlign(P.data() + 4, X.data() + 10, 4, 0, &row, &col, true,
                                      nullptr, al.ga, &al.score, 4, true), 0);
    EXPECT_EQ(col, 0);

    // Row 0 keeps the first codon gap although it costs the whole X-drop.
    const int w = al.Pair(s_Code('W'), s_Code('W'));
    EXPECT_EQ(s_MixedFrameGappedAlign(P.data() - 1, X.data() - 1, 4, 13, &row, &col, true,
                                      nullptr, al.ga, &al.score, 0, false),
              4 * w - 12);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 13);  // the last codon, X[12], as an offset of X - 1
}

TEST(OutOfFrameExtension, MatchesFullMatrixOnShiftedCodingSequences)
{
    std::mt19937 rng(8124);
    SOofAligner al;
    for (int trial = 0; trial < 60; ++trial) {
        const std::string prot = s_RandomProtein(rng, 10 + rng() % 30);
        std::string mutated = prot;
        for (auto& c : mutated)
            if (rng() % 100 < 20)
                c = kAminoAcids[rng() % 20];
        const int shifts[] = {-2, -1, 0, 1, 2};
        const std::string nuc = s_Coding(rng, mutated, rng() % prot.size(),
                                         shifts[trial % 5], 0);
        const auto P = s_Protein(prot);
        const auto X = s_MixedFrame(nuc);
        const int codons = nuc.size() - 2;
        int row = 0, col = 0;
        const int score = s_MixedFrameGappedAlign(P.data() - 1, X.data() - 1, P.size(), codons,
                                                  &row, &col, true, nullptr, al.ga, &al.score,
                                                  0, false);
        EXPECT_EQ(score, s_FullExtension(al, P, X, codons)) << "trial " << trial;

        // The traceback form reaches the same cell with the same score.
        GapPrelimEditBlock* block = GapPrelimEditBlockNew();
        int row_t = 0, col_t = 0;
        EXPECT_EQ(s_MixedFrameGappedAlign(P.data() - 1, X.data() - 1, P.size(), codons, &row_t,
                                          &col_t, false, block, al.ga, &al.score, 0, false),
                  score);
        EXPECT_EQ(row_t, row);
        EXPECT_EQ(col_t, col);
        GapPrelimEditBlockFree(block);

        // Backwards from the end: column j holds the codon j before it.
        const int end = codons;
        std::vector<uint8_t> rp(P.rbegin(), P.rend()), rx;
        for (int j = 1; j <= end; ++j)
            rx.push_back(X[end - j]);
        EXPECT_EQ(s_MixedFrameGappedAlign(P.data() + P.size(), X.data() + end, P.size(), end,
                                          &row, &col, true, nullptr, al.ga, &al.score,
                                          0, true),
                  s_FullExtension(al, rp, rx, end, 1))
            << "trial " << trial;
    }
}

TEST(OutOfFrameTraceback, CrossesOnePlantedShift)
{
    struct {
        int shift;        // bases added (+) or removed (-) after the codon
        int kind;         // the frame-shift run expected
    } cases[] = {{1, eGapOpShiftPlus1}, {2, eGapOpShiftPlus2}, {-1, eGapOpShiftMinus1},
                 {-2, eGapOpShiftMinus2}};
    std::mt19937 rng(124);
    SOofAligner al;
    for (auto& c : cases) {
        // Tryptophan-rich so that the shifted frames score nothing.  The
        // tryptophan codon TGG before the shift is followed by a glycine
        // codon GGN, so one or two bases can be removed there and both
        // codons stay whole: they overlap.
        std::string prot = "WCWHWYWMWFWCWHWGWMWFWCWHWYWMWF";
        const int at = 14, flank = 9;
        const std::string nuc = s_Coding(rng, prot, at, c.shift, flank);
        const auto P = s_Protein(prot);
        const auto X = s_MixedFrame(nuc);
        const int M = P.size(), L = nuc.size();
        // Start points before, at and after the shift, on the true path.
        for (int q : {3, at, at + 1, at + 2, M - 4}) {
            const int s = flank + 3 * q + (q > at ? c.shift : 0);
            ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTtovinn, P.data(), X.data(), al.ga,
                                                         &al.score, q, s, M, L, nullptr), 0);
            TovinGapAlignStruct* ga = al.ga;
            SCOPED_TRACE(testing::Message() << "shift " << c.shift << " start " << q);
            EXPECT_EQ(ga->best_score, s_SelfScore(al, P, 0, M) - al.score.shift_pen);
            EXPECT_EQ(ga->q_begin, 0);
            EXPECT_EQ(ga->q_end, M);
            EXPECT_EQ(ga->s_begin, flank);
            EXPECT_EQ(ga->s_end, flank + 3 * (M - 1) + c.shift + 1);
            const TRuns runs = s_Runs(ga->script);
            EXPECT_EQ(runs, (TRuns{{eGapOpAligned, at + 1}, {c.kind, 1},
                                   {eGapOpAligned, M - at - 1}}));
            int p_end = 0, n_end = 0;
            EXPECT_EQ(s_Rescore(al, runs, P, X, ga->q_begin, ga->s_begin, &p_end, &n_end),
                      ga->best_score);
            EXPECT_EQ(p_end, ga->q_end);
            EXPECT_EQ(n_end, ga->s_end);
        }
    }
}

TEST(OutOfFrameTraceback, InFrameMatchAndSwappedSides)
{
    std::mt19937 rng(3);
    SOofAligner al;
    const std::string prot = "MKWVTFISLLFLFSSAYSRGVFRRDAHKSEVAHRFKDLGE";
    const int flank = 12;
    const std::string nuc = s_Coding(rng, prot, -1, 0, flank);
    const auto P = s_Protein(prot);
    const auto X = s_MixedFrame(nuc);
    const int M = P.size(), L = nuc.size(), q = 17, s = flank + 3 * q;

    ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTtovinn, P.data(), X.data(), al.ga,
                                                 &al.score, q, s, M, L, nullptr), 0);
    EXPECT_EQ(s_Runs(al.ga->script), (TRuns{{eGapOpAligned, M}}));
    const int score = al.ga->best_score;
    EXPECT_EQ(score, s_SelfScore(al, P, 0, M));
    EXPECT_EQ(al.ga->s_begin, flank);
    EXPECT_EQ(al.ga->s_end, flank + 3 * (M - 1) + 1);

    // The translated-query program has the coding sequence as its query.
    ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTovinx, X.data(), P.data(), al.ga,
                                                 &al.score, s, q, L, M, nullptr), 0);
    EXPECT_EQ(al.ga->best_score, score);
    EXPECT_EQ(al.ga->q_begin, flank);
    EXPECT_EQ(al.ga->q_end, flank + 3 * (M - 1) + 1);
    EXPECT_EQ(al.ga->s_begin, 0);
    EXPECT_EQ(al.ga->s_end, M);
    EXPECT_EQ(s_Runs(al.ga->script), (TRuns{{eGapOpAligned, M}}));

    // Starting at the last residue leaves a right part of one codon; at
    // the end of the protein there is none.
    ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTtovinn, P.data(), X.data(), al.ga,
                                                 &al.score, M - 1, flank + 3 * (M - 1), M, L,
                                                 nullptr), 0);
    EXPECT_EQ(al.ga->best_score, score);
    EXPECT_EQ(al.ga->q_end, M);
    ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTtovinn, P.data(), X.data(), al.ga,
                                                 &al.score, M, flank + 3 * M, M, L, nullptr), 0);
    EXPECT_EQ(al.ga->best_score, score);
    EXPECT_EQ(al.ga->q_end, M);
    EXPECT_EQ(al.ga->s_end, flank + 3 * (M - 1) + 1);
    EXPECT_EQ(s_Runs(al.ga->script), (TRuns{{eGapOpAligned, M}}));
}

TEST(OutOfFrameTraceback, ScriptsAddUpOnMutatedSequences)
{
    std::mt19937 rng(81240);
    SOofAligner al(40);
    int shifted = 0, exact = 0, aligned = 0;
    for (int trial = 0; trial < 80; ++trial) {
        const std::string prot = s_RandomProtein(rng, 30 + rng() % 60);
        // Substitutions, a codon inserted or lost now and then, and frame shifts.
        std::string nuc = s_RandomBases(rng, 3 * (rng() % 5));
        const int flank = nuc.size();
        std::vector<int> start_of(prot.size());
        for (size_t i = 0; i < prot.size(); ++i) {
            start_of[i] = nuc.size();
            const char aa = rng() % 100 < 15 ? kAminoAcids[rng() % 20] : prot[i];
            nuc += s_Codon(rng, aa);
            const unsigned roll = rng() % 100;
            if (roll < 3)
                nuc += s_RandomBases(rng, 1 + rng() % 2);
            else if (roll < 5)
                nuc.erase(nuc.size() - 1 - rng() % 2);
            else if (roll < 6)
                nuc += s_Codon(rng, kAminoAcids[rng() % 20]);
        }
        nuc += s_RandomBases(rng, rng() % 7);
        (void)flank;
        const auto P = s_Protein(prot);
        const auto X = s_MixedFrame(nuc);
        const int M = P.size(), L = nuc.size();
        const int q = rng() % M, s = start_of[q];
        ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTtovinn, P.data(), X.data(), al.ga,
                                                     &al.score, q, s, M, L, nullptr), 0);
        TovinGapAlignStruct* ga = al.ga;
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        if (!ga->script)
            continue;
        const TRuns runs = s_Runs(ga->script);
        for (auto& r : runs)
            if (r.first % 3)
                ++shifted;
        int p_end = 0, n_end = 0;
        const int rescored = s_Rescore(al, runs, P, X, ga->q_begin, ga->s_begin, &p_end, &n_end);
        EXPECT_EQ(p_end, ga->q_end);
        EXPECT_EQ(n_end, ga->s_end);
        // Each part pays for its own frame shifts; only two shifts meeting
        // at the start point are paid twice and written as one step.
        EXPECT_GE(rescored, ga->best_score);
        EXPECT_LE(rescored, ga->best_score + 2 * al.score.shift_pen);
        exact += rescored == ga->best_score;
        ++aligned;

        // The score-only halves give the same scores and ends.
        int q1 = 0, s1 = 0, q2 = 0, s2 = 0;
        const int left = s_MixedFrameAlign(P.data() + q, X.data() + s, q, s, &q1, &s1, true,
                                           nullptr, ga, &al.score, q, true, false);
        const int right = q < M && s < L - 2
            ? s_MixedFrameAlign(P.data() + q - 1, X.data() + s - 1, M - q, L - 2 - s, &q2, &s2,
                                true, nullptr, ga, &al.score, q - 1, false, false)
            : 0;
        EXPECT_EQ(left + right, ga->best_score);
        EXPECT_EQ(q - q1, ga->q_begin);
        EXPECT_EQ(s - s1, ga->s_begin);
        for (auto& r : runs) {
            if (r.first % 3) {
                EXPECT_EQ(r.second, 1);
            }
        }
    }
    EXPECT_GT(shifted, 10);  // the sample does cross frame shifts
    EXPECT_GE(exact, aligned * 9 / 10);
}

TEST(OutOfFrameTraceback, PreliminaryScoreOnBothStrandsAndTheTraceback)
{
    std::mt19937 rng(818);
    SOofAligner al;
    const std::string prot = "WCWHWYWMWFWCWHWGWMWFWCWHWYWMWF";
    const int at = 14, flank = 9;
    const std::string nuc = s_Coding(rng, prot, at, 1, flank);
    const auto P = s_Protein(prot);
    const auto X = s_MixedFrame(nuc);
    const int M = P.size(), L = nuc.size();
    const int want = s_SelfScore(al, P, 0, M) - al.score.shift_pen;

    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTtovinn, 1);
    qi->context_array[0].query_offset = 0;
    qi->context_array[0].context_length = M;
    TovinHitSavingOptions hit_opts{};
    TovinGappedCutoffs cutoffs[2] = {};
    TovinHitSavingParameters hit{};
    hit.options = &hit_opts;
    hit.cutoffs = cutoffs;
    cutoffs[0].cutoff_score = cutoffs[1].cutoff_score = want;

    for (int frame : {1, -1}) {
        // Both strands' mixed-frame residues, each after three zeros; the
        // coding strand under test holds the planted sequence.
        std::vector<uint8_t> mixed(2 * L + 3, 0);
        const int strand = frame > 0 ? 0 : L + 1;
        std::copy(X.begin(), X.end() - 2, mixed.begin() + strand + 3);
        TOVIN_SequenceBlk qb{}, sb{};
        qb.sequence = const_cast<uint8_t*>(P.data());
        qb.length = M;
        sb.length = L;
        sb.seq_frame = frame;
        sb.oof_sequence = mixed.data();
        // A hit at the protein's first residue has no left part.
        for (int q : {0, 20}) {
            const int s = flank + 3 * q + (q > at ? 1 : 0);
            SCOPED_TRACE(testing::Message() << "frame " << frame << " start " << q);
            TovinInitHitList* hits = TOVIN_InitHitListNew();
            TovinSaveInitHsp(hits, q, strand + s, q, strand + s, 0, 0);
            TovinHSPList* list = nullptr;
            ASSERT_EQ(TOVIN_GetGappedScore(eProgTtovinn, &qb, qi, &sb, al.ga, &al.score, &al.ext,
                                           &hit, hits, &list, nullptr, nullptr), 0);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->hsp_count, 1);
            const TovinHSP* h = list->hsps[0];
            EXPECT_EQ(h->score, want);
            EXPECT_EQ(h->query.offset, 0);
            EXPECT_EQ(h->query.end, M);
            EXPECT_EQ(h->subject.offset, flank);
            EXPECT_EQ(h->subject.end, flank + 3 * (M - 1) + 1 + 1);
            EXPECT_EQ(h->subject.frame, frame);

            // The traceback from the same start agrees on score and ranges.
            ASSERT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgTtovinn, P.data(),
                                                         mixed.data() + strand + 3, al.ga,
                                                         &al.score, q, s, M, L, nullptr), 0);
            EXPECT_EQ(al.ga->best_score, h->score);
            EXPECT_EQ(al.ga->s_begin, h->subject.offset);
            EXPECT_EQ(al.ga->s_end, h->subject.end);
            Tovin_HSPListFree(list);
            TOVIN_InitHitListFree(hits);
        }
    }
    TovinQueryInfoFree(qi);
}

TEST(OutOfFrameTraceback, PreliminaryScoreOfATranslatedQuery)
{
    std::mt19937 rng(819);
    SOofAligner al;
    const std::string prot = "WCWHWYWMWFWCWHWGWMWFWCWHWYWMWF";
    const int at = 14, flank = 9;
    const std::string nuc = s_Coding(rng, prot, at, -1, flank);
    const auto P = s_Protein(prot);
    const auto X = s_MixedFrame(nuc);
    const int M = P.size(), L = nuc.size();
    const int want = s_SelfScore(al, P, 0, M) - al.score.shift_pen;

    // Six frame contexts; the plus strand's mixed-frame residues begin at
    // its first context, after three zeros.
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinx, 1);
    int offset = 0;
    for (int c = 0; c < 6; ++c) {
        qi->context_array[c].query_offset = offset;
        qi->context_array[c].context_length = (L - c % 3) / 3;
        qi->context_array[c].reading_frame = c < 3 ? c + 1 : -(c - 2);
        offset += qi->context_array[c].context_length + 1;
    }
    std::vector<uint8_t> mixed(offset + 1, 0);
    std::copy(X.begin(), X.end() - 2, mixed.begin() + 3);
    TOVIN_SequenceBlk qb{}, sb{};
    qb.sequence = mixed.data();
    qb.length = offset;
    qb.oof_sequence = mixed.data();
    sb.sequence = const_cast<uint8_t*>(P.data());
    sb.length = M;
    TovinHitSavingOptions hit_opts{};
    TovinGappedCutoffs cutoffs[6] = {};
    TovinHitSavingParameters hit{};
    hit.options = &hit_opts;
    hit.cutoffs = cutoffs;
    for (auto& c : cutoffs)
        c.cutoff_score = want;

    const int q = 5, s = flank + 3 * q;
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinSaveInitHsp(hits, 3 + s, q, 3 + s, q, 0, 0);
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgTovinx, &qb, qi, &sb, al.ga, &al.score, &al.ext, &hit,
                                   hits, &list, nullptr, nullptr), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->hsp_count, 1);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->score, want);
    EXPECT_EQ(h->query.offset, flank);
    EXPECT_EQ(h->query.end, flank + 3 * (M - 1) - 1 + 1);
    EXPECT_EQ(h->query.frame, flank % 3 + 1);
    EXPECT_EQ(h->subject.offset, 0);
    EXPECT_EQ(h->subject.end, M);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);
    TovinQueryInfoFree(qi);
}
