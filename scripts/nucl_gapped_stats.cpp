// Measures the gapped statistics of nucleotide scoring systems on random
// sequences and writes the engine's measured nucleotide tables.
//
//   nucl_gapped_stats [options] > src/algo/tovin/core/tovin_nucl_tables_data.cpp
//   nucl_gapped_stats --check [options]           measured against the published tables
//   nucl_gapped_stats --system R P O E [options]  one system (O = E = 0: linear gaps)
//
// Options: --jobs N (threads, default 4), --pairs N (sequence pairs per
// system, 64000), --length L (of every sequence, 1000), --seed S (1).  The
// defaults make the committed file: 72 systems, about 15 minutes on 4 cores.
//
// A system is a match reward R, a mismatch penalty P (negative) and gap costs
// (a gap of k residues costs O + k E); the bases are independent with
// frequencies 1/4.  Linear gaps (O = E = 0) cost R/2 - P per residue, as the
// greedy extension counts them; odd rewards are then measured with every
// score doubled.
//
// Method.  For each system, pairs of random sequences of length L are aligned
// (Smith-Waterman, affine gaps) and the best score y of each pair kept with
// the length of its alignment l = (query extent + subject extent) / 2.
//   - alpha and beta: least squares of l on y, l = alpha y + beta, over all pairs.
//   - lambda and K: maximum likelihood of the scores under
//       P(S >= y) = 1 - exp(-K (L - l(y))^2 exp(-lambda y)),  l(y) = alpha y + beta,
//     the extreme-value law with the edge correction of the length adjustment.
//     The lowest tenth of the pairs is censored, and the scores are counted in
//     bins as wide as R (near the top they crowd on multiples of R); lambda and
//     log K are averaged over the R positions of the bin edges.
//   - H = lambda / alpha.
// Standard errors come from the spread of the same fit over eight disjoint
// parts of the pairs.  The ungapped lambda, K and H are computed exactly by
// the engine's own routine, and every pair's ungapped system is measured as
// well, as a check of the method; so are the two published tables.
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

// ---------------------------------------------------------------- systems

struct SSystem {
    int reward, penalty, open, extend;  // open = extend = 0: linear gaps
};

bool s_IsLinear(const SSystem& sys) { return sys.open == 0 && sys.extend == 0; }

// The integer system that is aligned, and the factor of its scores.
struct SAligned {
    int reward, penalty, open, extend, scale;
};

SAligned s_Aligned(const SSystem& sys)
{
    if (!s_IsLinear(sys))
        return {sys.reward, sys.penalty, sys.open, sys.extend, 1};
    const int scale = sys.reward % 2 ? 2 : 1;
    return {sys.reward * scale, sys.penalty * scale, 0, (sys.reward * scale) / 2 - sys.penalty * scale,
            scale};
}

// ---------------------------------------------------------------- alignment

// Scores are held as unsigned bytes, one pair a lane: a local score never
// falls below 0, so every step saturates there.
typedef uint8_t V __attribute__((vector_size(16)));
enum { kLanes = 16, kGroups = 2, kBatch = kLanes * kGroups, kMaxScore = 240 };

V s_Splat(int x)
{
    V v = {};
    for (int l = 0; l < kLanes; ++l)
        v[l] = static_cast<uint8_t>(x);
    return v;
}
V s_Select(V mask, V a, V b) { return (a & mask) | (b & ~mask); }
V s_Max(V a, V b) { return a > b ? a : b; }
V s_SubSat(V a, V b) { return a > b ? a - b : a - a; }

struct SGroups {
    V v[kGroups];
};

struct SPairResult {
    int score, query_extent, subject_extent;
};

// Best local scores and their first end cells (row by row, 1-based) of
// kBatch pairs at once.
void s_BestScores(const std::vector<SGroups>& q, const std::vector<SGroups>& s, const SAligned& a,
                  int* score, int* qend, int* send)
{
    struct SCol {
        V h[kGroups], f[kGroups];
    };
    const int m = static_cast<int>(q.size()), n = static_cast<int>(s.size());
    const V zero = s_Splat(0);
    // A cost beyond every score closes gaps as surely as any larger one.
    const V oe = s_Splat(std::min(a.open + a.extend, 255)), ex = s_Splat(std::min(a.extend, 255));
    const V rw = s_Splat(a.reward), pn = s_Splat(-a.penalty);
    std::vector<SCol> col(n + 1);
    for (SCol& c : col)
        for (int g = 0; g < kGroups; ++g)
            c.h[g] = c.f[g] = zero;
    for (int l = 0; l < kBatch; ++l)
        score[l] = qend[l] = send[l] = 0;
    for (int i = 1; i <= m; ++i) {
        const SGroups& qi = q[i - 1];
        V e[kGroups], left[kGroups], diag[kGroups], row_best[kGroups];
        for (int g = 0; g < kGroups; ++g)
            e[g] = left[g] = diag[g] = row_best[g] = zero;
        for (int j = 1; j <= n; ++j) {
            SCol& c = col[j];
            const SGroups& sj = s[j - 1];
            for (int g = 0; g < kGroups; ++g) {
                e[g] = s_Max(s_SubSat(e[g], ex), s_SubSat(left[g], oe));
                const V f = s_Max(s_SubSat(c.f[g], ex), s_SubSat(c.h[g], oe));
                const V d = s_Select(qi.v[g] == sj.v[g], diag[g] + rw, s_SubSat(diag[g], pn));
                const V h = s_Max(d, s_Max(e[g], f));
                row_best[g] = s_Max(row_best[g], h);
                diag[g] = c.h[g];
                c.h[g] = h;
                c.f[g] = f;
                left[g] = h;
            }
        }
        // A new best is rare: its first column is looked up in the row just made.
        for (int l = 0; l < kBatch; ++l) {
            const int g = l / kLanes, lane = l % kLanes, v = row_best[g][lane];
            if (v <= score[l])
                continue;
            if (v > kMaxScore) {
                fprintf(stderr, "scores beyond %d do not fit\n", kMaxScore);
                exit(1);
            }
            int j = 1;
            while (col[j].h[g][lane] != v)
                ++j;
            score[l] = v;
            qend[l] = i;
            send[l] = j;
        }
    }
}

// Extents of a best alignment that ends at (qend, send), 1-based.  The
// alignment is followed from its end backwards, over the reversed prefixes,
// to the first aligned pair at which it reaches the best score; the window
// doubles until that pair lies inside it.
SPairResult s_Extents(const int8_t* q, const int8_t* s, const SAligned& a, int best, int qend,
                      int send)
{
    const int kNone = -1000000000;
    const int oe = a.open + a.extend;
    std::vector<int> xprev, xcur, gprev, gcur;
    for (int w = 64;; w *= 2) {
        const int P = std::min(w, qend), Q = std::min(w, send);
        // x: the best alignment of the reversed prefixes in any state; g: one
        // that ends in query residues against a gap.
        xprev.assign(Q, kNone);
        gprev.assign(Q, kNone);
        xcur.assign(Q, kNone);
        gcur.assign(Q, kNone);
        for (int p = 0; p < P; ++p) {
            const int8_t qc = q[qend - 1 - p];
            int run = kNone;  // subject residues against a gap
            for (int c = 0; c < Q; ++c) {
                const int sc = qc == s[send - 1 - c] ? a.reward : a.penalty;
                const int from = (p == 0 && c == 0) ? 0 : (p > 0 && c > 0 ? xprev[c - 1] : kNone);
                const int pair = from == kNone ? kNone : from + sc;
                if (pair == best)
                    return {best, p + 1, c + 1};
                gcur[c] = p > 0 ? std::max(xprev[c] - oe, gprev[c] - a.extend) : kNone;
                run = c > 0 ? std::max(xcur[c - 1] - oe, run - a.extend) : kNone;
                xcur[c] = std::max(pair, std::max(gcur[c], run));
            }
            xprev.swap(xcur);
            gprev.swap(gcur);
        }
        if (P == qend && Q == send) {
            fprintf(stderr, "no alignment reaches the best score %d\n", best);
            exit(1);
        }
    }
}

// ---------------------------------------------------------------- sampling

struct SSample {
    int score;
    double length;
};

uint64_t s_Mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The pairs of batch `batch` of a system: their random bases depend on the
// seed, the system and the batch only, never on the thread that aligns them.
void s_AlignBatch(const SSystem& sys, uint64_t seed, int length, int batch, SSample* out)
{
    const SAligned a = s_Aligned(sys);
    uint64_t key = seed;
    for (int x : {sys.reward, sys.penalty, sys.open, sys.extend, batch})
        key = s_Mix(key ^ static_cast<uint64_t>(static_cast<int64_t>(x)));
    std::mt19937_64 rng(key);
    std::vector<int8_t> q(static_cast<size_t>(kBatch) * length), s(q.size());
    for (std::vector<int8_t>* seq : {&q, &s})
        for (size_t i = 0; i < seq->size(); i += 32) {
            uint64_t bits = rng();
            for (size_t k = i; k < std::min(seq->size(), i + 32); ++k, bits >>= 2)
                (*seq)[k] = static_cast<int8_t>(bits & 3);
        }
    std::vector<SGroups> qv(length), sv(length);
    for (int lane = 0; lane < kBatch; ++lane)
        for (int i = 0; i < length; ++i) {
            qv[i].v[lane / kLanes][lane % kLanes] = q[static_cast<size_t>(lane) * length + i];
            sv[i].v[lane / kLanes][lane % kLanes] = s[static_cast<size_t>(lane) * length + i];
        }
    int score[kBatch], qend[kBatch], send[kBatch];
    s_BestScores(qv, sv, a, score, qend, send);
    for (int lane = 0; lane < kBatch; ++lane) {
        if (score[lane] == 0) {
            out[lane] = {0, 0.0};
            continue;
        }
        const SPairResult r = s_Extents(&q[static_cast<size_t>(lane) * length],
                                        &s[static_cast<size_t>(lane) * length], a, score[lane],
                                        qend[lane], send[lane]);
        out[lane] = {r.score, 0.5 * (r.query_extent + r.subject_extent)};
    }
}

// All pairs of a system, `batches` x kBatch of them, aligned by `jobs` threads.
std::vector<SSample> s_Sample(const SSystem& sys, uint64_t seed, int length, int batches,
                              int jobs)
{
    std::vector<SSample> samples(static_cast<size_t>(batches) * kBatch);
    std::atomic<int> next(0);
    auto work = [&]() {
        for (int b; (b = next++) < batches;)
            s_AlignBatch(sys, seed, length, b, &samples[static_cast<size_t>(b) * kBatch]);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return samples;
}

// ---------------------------------------------------------------- fitting

struct SFit {
    double lambda, k, h, alpha, beta;
};

struct SFitInput {
    std::vector<std::pair<int, int>> bins;  // lower edge, pairs in [edge, edge + width)
    int width;
    int censored;  // pairs below the first edge
    double length;
    double alpha, beta;
};

// Expected number of alignments scoring y or more.
double s_Expected(const SFitInput& in, double lambda, double mu, double y)
{
    const double side = std::max(in.length - (in.alpha * y + in.beta), 1.0);
    return side * side / (in.length * in.length) * exp(lambda * (mu - y));
}

double s_LogLikelihood(const SFitInput& in, double lambda, double mu)
{
    if (!(lambda > 0.0))
        return -HUGE_VAL;
    double ll = -in.censored * s_Expected(in, lambda, mu, in.bins.front().first);
    for (const auto& bin : in.bins) {
        const double lo = s_Expected(in, lambda, mu, bin.first + in.width);
        const double hi = s_Expected(in, lambda, mu, bin.first);
        ll += bin.second * (-lo + log(-expm1(lo - hi)));
    }
    return ll;
}

// Nelder-Mead over (lambda, mu).
void s_Maximise(const SFitInput& in, double* lambda, double* mu)
{
    double p[3][2] = {{*lambda, *mu}, {*lambda * 1.05, *mu}, {*lambda, *mu + 0.5}};
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = -s_LogLikelihood(in, p[i][0], p[i][1]);
    for (int iter = 0; iter < 2000; ++iter) {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int x, int y) { return v[x] < v[y]; });
        const int b = order[0], m = order[1], w = order[2];
        if (fabs(v[w] - v[b]) < 1e-12 * (1.0 + fabs(v[b]))
            && fabs(p[w][0] - p[b][0]) < 1e-10 && fabs(p[w][1] - p[b][1]) < 1e-9)
            break;
        double c[2], r[2], e[2], k[2];
        for (int d = 0; d < 2; ++d) {
            c[d] = 0.5 * (p[b][d] + p[m][d]);
            r[d] = c[d] + (c[d] - p[w][d]);
        }
        const double vr = -s_LogLikelihood(in, r[0], r[1]);
        if (vr < v[b]) {
            for (int d = 0; d < 2; ++d)
                e[d] = c[d] + 2.0 * (c[d] - p[w][d]);
            const double ve = -s_LogLikelihood(in, e[0], e[1]);
            if (ve < vr) {
                p[w][0] = e[0], p[w][1] = e[1], v[w] = ve;
            } else {
                p[w][0] = r[0], p[w][1] = r[1], v[w] = vr;
            }
        } else if (vr < v[m]) {
            p[w][0] = r[0], p[w][1] = r[1], v[w] = vr;
        } else {
            for (int d = 0; d < 2; ++d)
                k[d] = c[d] + 0.5 * (p[w][d] - c[d]);
            const double vk = -s_LogLikelihood(in, k[0], k[1]);
            if (vk < v[w]) {
                p[w][0] = k[0], p[w][1] = k[1], v[w] = vk;
            } else {
                for (int i = 0; i < 3; ++i)
                    if (i != b) {
                        for (int d = 0; d < 2; ++d)
                            p[i][d] = p[b][d] + 0.5 * (p[i][d] - p[b][d]);
                        v[i] = -s_LogLikelihood(in, p[i][0], p[i][1]);
                    }
            }
        }
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (v[i] < v[best])
            best = i;
    *lambda = p[best][0];
    *mu = p[best][1];
}

// The statistics in the units of the system (not of the aligned scores).
// The statistics in the units of the system (not of the aligned scores).
// Runs of matches make the scores near the top crowd on multiples of the
// reward, a pattern that fades only slowly with the score: the scores are
// counted in bins as wide as the reward, and lambda and log K averaged over
// the positions of the bin edges.
SFit s_Fit(const SSystem& sys, const std::vector<const SSample*>& samples, int length)
{
    const SAligned a = s_Aligned(sys);
    std::map<int, int> counts;
    double sy = 0, sl = 0, syy = 0, syl = 0;
    const double n = static_cast<double>(samples.size());
    for (const SSample* x : samples) {
        ++counts[x->score];
        sy += x->score;
        sl += x->length;
        syy += static_cast<double>(x->score) * x->score;
        syl += x->score * x->length;
    }
    const double var = syy / n - (sy / n) * (sy / n);
    SFitInput in;
    in.length = length;
    in.alpha = (syl / n - (sy / n) * (sl / n)) / var;
    in.beta = sl / n - in.alpha * sy / n;
    in.width = a.reward;
    // The lowest tenth of the pairs is only counted: the law holds for the upper part.
    int quantile = counts.begin()->first, below = 0;
    for (const auto& c : counts) {
        quantile = c.first;
        if ((below += c.second) > n / 10)
            break;
    }
    double sum_lambda = 0.0, sum_log_k = 0.0;
    for (int phase = 0; phase < in.width; ++phase) {
        int edge = quantile + phase;
        in.bins.clear();
        in.censored = 0;
        for (const auto& c : counts) {
            if (c.first < edge)
                in.censored += c.second;
            else {
                while (c.first >= edge + in.width)
                    edge += in.width;
                if (in.bins.empty() || in.bins.back().first != edge)
                    in.bins.emplace_back(edge, 0);
                in.bins.back().second += c.second;
            }
        }
        double lambda = M_PI / sqrt(6.0 * var), mu = sy / n - 0.5772156649 / lambda;
        s_Maximise(in, &lambda, &mu);
        sum_lambda += lambda;
        sum_log_k += lambda * mu;
    }
    SFit fit;
    fit.lambda = sum_lambda / in.width * a.scale;
    fit.k = exp(sum_log_k / in.width) / (static_cast<double>(length) * length);
    fit.alpha = in.alpha * a.scale;
    fit.beta = in.beta;
    fit.h = fit.lambda / fit.alpha;
    return fit;
}

// The estimate of a system with its standard errors (in the same order).
struct SMeasure {
    SFit fit, error;
};

SMeasure s_Measure(const SSystem& sys, uint64_t seed, int length, int pairs, int jobs)
{
    enum { kParts = 8 };
    const int batches = std::max<int>((pairs + kBatch - 1) / kBatch, kParts);
    const std::vector<SSample> samples = s_Sample(sys, seed, length, batches, jobs);
    std::vector<const SSample*> all;
    for (const SSample& x : samples)
        all.push_back(&x);
    SMeasure m;
    m.fit = s_Fit(sys, all, length);
    double sum[5] = {}, sq[5] = {};
    for (int part = 0; part < kParts; ++part) {
        std::vector<const SSample*> some;
        for (int b = part; b < batches; b += kParts)
            for (int l = 0; l < kBatch; ++l)
                some.push_back(&samples[static_cast<size_t>(b) * kBatch + l]);
        const SFit f = s_Fit(sys, some, length);
        const double v[5] = {f.lambda, f.k, f.h, f.alpha, f.beta};
        for (int i = 0; i < 5; ++i) {
            sum[i] += v[i];
            sq[i] += v[i] * v[i];
        }
    }
    double se[5];
    for (int i = 0; i < 5; ++i) {
        const double mean = sum[i] / kParts;
        // The whole sample is kParts times larger than a part.
        se[i] = sqrt(std::max(sq[i] / kParts - mean * mean, 0.0) / (kParts - 1));
    }
    m.error = {se[0], se[1], se[2], se[3], se[4]};
    return m;
}

// Exact ungapped lambda, K and H of reward and penalty at frequencies 1/4.
Tovin_KarlinBlk s_Ungapped(int reward, int penalty)
{
    Tovin_KarlinBlk kbp = {};
    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(penalty, reward);
    sfp->prob[reward] = 0.25;
    sfp->prob[penalty] = 0.75;
    sfp->observed_min = penalty;
    sfp->observed_max = reward;
    sfp->mean_score = 0.25 * reward + 0.75 * penalty;
    Tovin_KarlinBlkUngappedCalc(&kbp, sfp);
    Tovin_ScoreFreqFree(sfp);
    return kbp;
}

// Gap costs beyond every score: the ungapped system, measured as a check of the method.
const int kNoGaps = 1000;

// ---------------------------------------------------------------- tables

struct SGapCosts {
    int open, extend;
};

struct SPair {
    int reward, penalty;
    bool linear;                    // the linear row comes first
    std::vector<SGapCosts> affine;  // in table order
};

// The scoring pairs whose tables are measured.
const SPair kMeasuredPairs[] = {
    {1, -5, true, {{3, 3}}},
    {1, -4, true, {{1, 2}, {0, 2}, {2, 1}, {1, 1}}},
    {2, -7, true, {{2, 4}, {0, 4}, {4, 2}, {2, 2}}},
    {1, -3, true, {{2, 2}, {1, 2}, {0, 2}, {2, 1}, {1, 1}}},
    {2, -5, true, {{2, 4}, {0, 4}, {4, 2}, {2, 2}}},
    {3, -4, false, {{6, 3}, {5, 3}, {4, 3}, {6, 2}, {5, 2}, {4, 2}}},
    {1, -1, false, {{3, 2}, {2, 2}, {1, 2}, {0, 2}, {4, 1}, {3, 1}, {2, 1}}},
    {3, -2, false, {{5, 5}}},
    {4, -5, true, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
    {5, -4, false, {{10, 6}, {8, 6}}},
};

// The pairs whose published tables the engine keeps as they are: the method
// is checked against them.
const SPair kPublishedPairs[] = {
    {1, -2, true, {{2, 2}, {1, 2}, {0, 2}, {3, 1}, {2, 1}, {1, 1}}},
    {2, -3, true, {{4, 4}, {2, 4}, {0, 4}, {3, 3}, {6, 2}, {5, 2}, {4, 2}, {2, 2}}},
};

// The rows of a pair in table order.
std::vector<SGapCosts> s_Rows(const SPair& pair)
{
    std::vector<SGapCosts> rows;
    if (pair.linear)
        rows.push_back({0, 0});
    rows.insert(rows.end(), pair.affine.begin(), pair.affine.end());
    return rows;
}

// ---------------------------------------------------------------- driver

struct SOptions {
    int jobs = 4, pairs = 64000, length = 1000;
    uint64_t seed = 1;
};

std::string s_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string s_Format(const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

std::string s_Describe(const SSystem& sys)
{
    if (sys.open == kNoGaps)
        return s_Format("%d/%d ungapped", sys.reward, sys.penalty);
    return s_Format("%d/%d %d/%d", sys.reward, sys.penalty, sys.open, sys.extend);
}

SMeasure s_Run(const SSystem& sys, const SOptions& opt)
{
    const auto start = std::chrono::steady_clock::now();
    const SMeasure m = s_Measure(sys, opt.seed, opt.length, opt.pairs, opt.jobs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr,
            "%-16s lambda %.4f (%.4f) K %.4f (%.4f) H %.4f (%.4f) alpha %.4f (%.4f) "
            "beta %.3f (%.3f)  %.0f s\n",
            s_Describe(sys).c_str(), m.fit.lambda, m.error.lambda, m.fit.k, m.error.k, m.fit.h,
            m.error.h, m.fit.alpha, m.error.alpha, m.fit.beta, m.error.beta, seconds);
    return m;
}

// One decimal, and never a negative zero.
double s_Tenths(double x)
{
    const double r = std::round(x * 10) / 10;
    return r == 0.0 ? 0.0 : r;
}

// The ungapped system measured next to its exact values, as a comment line.
std::string s_UngappedCheck(int reward, int penalty, const SOptions& opt)
{
    const Tovin_KarlinBlk exact = s_Ungapped(reward, penalty);
    const SMeasure m = s_Run({reward, penalty, kNoGaps, kNoGaps}, opt);
    return s_Format("//   %d/%d ungapped: exact lambda %.4f K %.4f H %.4f; measured %.4f %.4f %.4f\n",
                    reward, penalty, exact.lambda, exact.k, exact.h, m.fit.lambda, m.fit.k,
                    m.fit.h);
}

// Every published row, as the engine holds it, measured: the comment lines
// and the largest deviations (relative for lambda, K, H and alpha, absolute
// for beta).
std::string s_Check(const SOptions& opt)
{
    std::string text;
    double worst[5] = {};
    int num_rows = 0;
    const Tovin_KarlinBlk none = {};
    for (const SPair& pair : kPublishedPairs) {
        text += s_UngappedCheck(pair.reward, pair.penalty, opt);
        for (const SGapCosts& costs : s_Rows(pair)) {
            Tovin_KarlinBlk row = {};
            double alpha = 0.0, beta = 0.0;
            if (Tovin_KarlinBlkNuclGappedCalc(&row, costs.open, costs.extend, pair.reward,
                                              pair.penalty, &none, nullptr, nullptr) != 0
                || Tovin_GetNuclAlphaBeta(pair.reward, pair.penalty, costs.open, costs.extend,
                                          &none, true, &alpha, &beta) != 0) {
                fprintf(stderr, "the engine has no row %d/%d for %d/%d\n", costs.open,
                        costs.extend, pair.reward, pair.penalty);
                exit(1);
            }
            const SMeasure m = s_Run({pair.reward, pair.penalty, costs.open, costs.extend}, opt);
            const double dev[5] = {m.fit.lambda / row.lambda - 1, m.fit.k / row.k - 1,
                                   m.fit.h / row.h - 1, m.fit.alpha / alpha - 1,
                                   m.fit.beta - beta};
            for (int i = 0; i < 5; ++i)
                worst[i] = std::max(worst[i], fabs(dev[i]));
            ++num_rows;
            text += s_Format("//   %d/%d %d/%d: published %g %g %g %g %g; measured %.3g %.3g %.3g "
                             "%.3g %.1f\n",
                             pair.reward, pair.penalty, costs.open, costs.extend, row.lambda,
                             row.k, row.h, alpha, beta, m.fit.lambda, m.fit.k, m.fit.h,
                             m.fit.alpha, s_Tenths(m.fit.beta));
        }
    }
    return s_Format("// Against all %d published rows the measurements lie within: lambda %.1f%%, "
                    "K %.0f%%,\n// H %.1f%%, alpha %.1f%%, beta %.1f (absolute).\n",
                    num_rows, 100 * worst[0], 100 * worst[1], 100 * worst[2], 100 * worst[3],
                    worst[4])
        + text;
}

std::string s_Row(const SGapCosts& costs, const SMeasure& m)
{
    return s_Format("    {{%d, %d, %.3g, %.3g, %.3g, %.3g, %.1f}},  // +-%.2g %.2g %.2g %.2g %.1f\n",
                    costs.open, costs.extend, m.fit.lambda, m.fit.k, m.fit.h, m.fit.alpha,
                    s_Tenths(m.fit.beta), m.error.lambda, m.error.k, m.error.h, m.error.alpha,
                    s_Tenths(m.error.beta));
}

void s_Generate(const SOptions& opt)
{
    std::string check = s_Check(opt);
    std::string ungapped, tables;
    for (const SPair& pair : kMeasuredPairs) {
        ungapped += s_UngappedCheck(pair.reward, pair.penalty, opt);
        const std::vector<SGapCosts> rows = s_Rows(pair);
        tables += s_Format("static const SNuclRow s_Rows%d_%d[] = {\n", pair.reward, -pair.penalty);
        for (const SGapCosts& costs : rows)
            tables += s_Row(costs, s_Run({pair.reward, pair.penalty, costs.open, costs.extend}, opt));
        tables += s_Format("};\nconst SNuclRows kNuclRows%d_%d = {s_Rows%d_%d, %d};\n\n", pair.reward,
                           -pair.penalty, pair.reward, -pair.penalty, static_cast<int>(rows.size()));
    }
    printf("// Generated by scripts/nucl_gapped_stats.cpp (the nucl_gapped_stats target, run as\n"
           "// nucl_gapped_stats --pairs %d --length %d --seed %llu > this file); edit the tool,\n"
           "// not this file.  The tool's comment gives the method.\n"
           "//\n"
           "// Every row: %d pairs of random sequences of length %d, their scores fitted to the\n"
           "// extreme-value law with the edge correction of the length adjustment.  After each\n"
           "// row, the standard errors of lambda, K, H, alpha and beta (from eight disjoint parts).\n"
           "//\n"
           "// The method measured on the published tables, which the engine keeps:\n%s"
           "//\n"
           "// The ungapped systems of the measured pairs, against their exact values:\n%s"
           "\n#include \"tovin_nucl_tables.hpp\"\n\nnamespace vorn {\n\n"
           "// open, extend, lambda, K, H, alpha, beta; the linear row (0, 0) first.\n%s"
           "}  // namespace vorn\n",
           opt.pairs, opt.length, static_cast<unsigned long long>(opt.seed), opt.pairs, opt.length,
           check.c_str(), ungapped.c_str(), tables.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    SOptions opt;
    bool check = false;
    std::vector<SSystem> systems;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        if (arg == "--jobs" && value)
            opt.jobs = std::max(1, atoi(argv[++i]));
        else if (arg == "--pairs" && value)
            opt.pairs = std::max<int>(kBatch, atoi(argv[++i]));
        else if (arg == "--length" && value)
            opt.length = std::max(16, atoi(argv[++i]));
        else if (arg == "--seed" && value)
            opt.seed = strtoull(argv[++i], nullptr, 10);
        else if (arg == "--check")
            check = true;
        else if (arg == "--system" && i + 4 < argc) {
            systems.push_back({atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3]),
                               atoi(argv[i + 4])});
            i += 4;
        } else {
            fprintf(stderr, "usage: nucl_gapped_stats [--check | --system R P O E ...] "
                            "[--jobs N] [--pairs N] [--length L] [--seed S]\n");
            return 2;
        }
    }
    if (check)
        fputs(s_Check(opt).c_str(), stdout);
    else if (!systems.empty())
        for (const SSystem& sys : systems)
            s_Run(sys, opt);
    else
        s_Generate(opt);
    return 0;
}
