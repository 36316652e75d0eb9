// The X-drop extension against a full-matrix local alignment of the same
// homologous pairs (the exhaustive baseline), score-only and with traceback.
// Prints time per pair and the speed ratio baseline / extension.

#include <algo/tovin/core/tovin_gapalign.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace vorn;

namespace {

// Random protein sequences and mutated copies of them form one fixed set of pairs, and every
// timing runs over that same set. FullLocal fills the whole matrix for each pair, while the extend
// lambda in main starts from the middle of the query and goes left, then right. Scores from all
// the timings add into one printed checksum, so the compiler can't drop the work as unused.
const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

std::vector<uint8_t> Random(std::mt19937& rng, int length)
{
    std::vector<uint8_t> v(length);
    for (auto& r : v)
        r = AMINOACID_TO_VORNSTDAA[static_cast<int>(kAminoAcids[rng() % 20])];
    return v;
}

// Per source residue: rolls 0-24 draw a replacement, which may equal the original, 25-26 delete
// it, and the rest keep it. A deletion also skips the insertion draw below.
std::vector<uint8_t> Mutate(std::mt19937& rng, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> out;
    for (uint8_t r : src) {
        unsigned roll = rng() % 100;
        if (roll < 25)
            out.push_back(Random(rng, 1)[0]);
        else if (roll < 27)
            continue;
        else
            out.push_back(r);
        if (rng() % 100 < 2)
            out.push_back(Random(rng, 1)[0]);
    }
    return out;
}

// Affine-gap local alignment in one row of memory: until column j is overwritten, H[j] still holds
// the previous row. A gap of k costs go + k * ge, so with 11 and 1 three residues cost 12 + 1 + 1
// = 14.
int FullLocal(int32_t* const* m, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
              int go, int ge, std::vector<int>& H, std::vector<int>& F)
{
    const int N = b.size();
    H.assign(N + 1, 0);
    // Very low but far from INT_MIN, so subtracting gap costs can't overflow.
    F.assign(N + 1, -(1 << 28));
    int best = 0;
    for (uint8_t ra : a) {
        const int* row = m[ra];
        int diag = 0, e = -(1 << 28);
        for (int j = 1; j <= N; ++j) {
            F[j] = std::max(F[j] - ge, H[j] - go - ge);
            e = std::max(e - ge, H[j - 1] - go - ge);
            const int h = std::max({0, diag + row[b[j - 1]], F[j], e});
            // Save the old H[j] before overwriting it; the next column needs it as its diagonal.
            diag = H[j];
            H[j] = h;
            best = std::max(best, h);
        }
    }
    return best;
}

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main()
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    sbp->name = strdup("BLOSUM62");
    Tovin_ScoreBlkMatrixFill(sbp, nullptr);
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    ext.options = &ext_opts;
    ext.gap_x_dropoff = 38;
    TovinScoringParameters score{};
    // Must match the 11 and 1 passed to FullLocal, or the two methods would score gaps
    // differently.
    score.gap_open = 11;
    score.gap_extend = 1;
    TovinGapAlignStruct* ga = nullptr;
    TOVIN_GapAlignStructNew(&score, &ext, 1000, sbp, &ga);

    // The fixed seed gives the same pairs on each run; query lengths fall in 300 to 999.
    std::mt19937 rng(2026);
    const int kPairs = 400;
    std::vector<std::vector<uint8_t>> A, B;
    for (int i = 0; i < kPairs; ++i) {
        A.push_back(Random(rng, 300 + rng() % 700));
        B.push_back(Mutate(rng, A.back()));
    }
    long checksum = 0;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<int> H, F;
    for (int i = 0; i < kPairs; ++i)
        checksum += FullLocal(sbp->score_matrix->scores, A[i], B[i], 11, 1, H, F);
    const double full = Seconds(t0);

    auto extend = [&](bool traceback) {
        auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < kPairs; ++i) {
            // The clamp keeps the start inside a subject shorter than q + 1.
            const int q = A[i].size() / 2, s = std::min<int>(q, B[i].size() - 1);
            int ra, rb;
            GapPrelimEditBlockReset(ga->reverse_block);
            GapPrelimEditBlockReset(ga->forward_block);
            checksum += Tovin_SemiGappedAlign(A[i].data(), B[i].data(), q + 1, s + 1, &ra, &rb,
                                              !traceback, ga->reverse_block, ga, &score, q,
                                              false, true, nullptr);
            // The left call covers residues 0 to q, so this one counts only those after q: for 300
            // residues, q is 150 and the lengths are 151 and 149.
            checksum += Tovin_SemiGappedAlign(A[i].data() + q, B[i].data() + s,
                                              A[i].size() - q - 1, B[i].size() - s - 1, &ra, &rb,
                                              !traceback, ga->forward_block, ga, &score, q,
                                              false, false, nullptr);
        }
        return Seconds(t);
    };
    const double score_only = extend(false);
    const double with_tb = extend(true);
    std::printf("pairs %d (query 300-1000 residues, 25%% substitutions, indels)\n", kPairs);
    std::printf("full-matrix local alignment   %8.1f us/pair  (baseline)\n", 1e6 * full / kPairs);
    std::printf("x-drop score-only extension   %8.1f us/pair  ratio %.1fx\n",
                1e6 * score_only / kPairs, full / score_only);
    std::printf("x-drop extension w/ traceback %8.1f us/pair  ratio %.1fx\n",
                1e6 * with_tb / kPairs, full / with_tb);
    std::printf("(checksum %ld)\n", checksum);
    TOVIN_GapAlignStructFree(ga);
    TovinScoreBlkFree(sbp);
    return 0;
}
