#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <algorithm>
#include "tovin_util_private.hpp"
#include <cmath>
#include <memory>
#include <vector>

namespace vorn {

const double kSegLocut = 2.2;
const double kSegHicut = 2.5;

enum { kSegAlphabet = 20 };
static const double kLnAlphabet = 2.995732273553991;  // ln 20

SegParameters* SegParametersNewAa(void)
{
    SegParameters* p = static_cast<SegParameters*>(calloc(1, sizeof(SegParameters)));
    if (!p)
        return nullptr;
    p->window = kSegWindow;
    p->low_cutoff = kSegLocut;
    p->high_cutoff = kSegHicut;
    p->period = 1;
    p->max_trim = 50;
    p->max_bogus = 2;
    return p;
}

SegParameters* SegParametersFree(SegParameters* params)
{
    free(params);
    return nullptr;
}

static void s_CheckParameters(SegParameters* p)
{
    if (p->window <= 0)
        p->window = kSegWindow;
    if (p->low_cutoff < 0)
        p->low_cutoff = 0;
    if (p->high_cutoff < 0)
        p->high_cutoff = 0;
    if (p->high_cutoff < p->low_cutoff)
        p->high_cutoff = p->low_cutoff;
    p->max_bogus = std::max(0, std::min(p->max_bogus, p->window));
    if (p->period <= 0)
        p->period = 1;
    if (p->max_trim < 0)
        p->max_trim = 0;
}

// Letter number 0..19 of each standard amino acid code, -1 for an ambiguous residue.
static const struct SLetters {
    int8_t of[128];
    SLetters()
    {
        for (int code = 0; code < 128; ++code)
            of[code] = code == 1 ? 0 : (code >= 3 && code <= 20) ? code - 2 : code == 22 ? 19 : -1;
    }
} seg_letters;

static double s_LnFact(int n)
{
    if (n <= 0)
        return 0.0;
    if (n < kTovinLnFactorialSize)
        return lnfact[n];
    double x = n;
    return (x + 0.5) * log(x) - x + 0.9189385332;
}

// A window's letter counts and the number of ambiguous residues in it.
struct SSegWindow {
    int counts[kSegAlphabet];
    int bogus;

    void Fill(const int* letters, int start, int length)
    {
        std::fill(counts, counts + kSegAlphabet, 0);
        bogus = 0;
        for (int i = start; i < start + length; ++i)
            Add(letters[i], 1);
    }
    void Add(int letter, int delta)
    {
        if (letter < 0)
            bogus += delta;
        else
            counts[letter] += delta;
    }
};

// c * log(c / n) for every count c of a window with n = window - b counted
// letters, one row per number b of ambiguous residues that still counts.
struct SEntropyTerms {
    int window;
    int max_bogus;
    std::vector<double> terms;  // row b holds window + 1 entries
    // What a count's step down and up adds to a row's sum, near enough.
    std::vector<double> down, up;

    // Built only for a window no longer than the sequence: the rows follow
    // the sequence's length, not the window asked for.
    explicit SEntropyTerms(const SegParameters* p)
        : window(p->window), max_bogus(p->max_bogus),
          terms((static_cast<size_t>(p->max_bogus) + 1) * RowSize(), 0.0),
          down(terms.size(), 0.0), up(terms.size(), 0.0)
    {
        for (int b = 0; b <= max_bogus; ++b) {
            const int n = window - b;
            double* t = &terms[b * RowSize()];
            for (int c = 1; c <= n; ++c)
                t[c] = c * log(static_cast<double>(c) / n);
            for (int c = 0; c <= n; ++c) {
                down[b * RowSize() + c] = c > 0 ? t[c - 1] - t[c] : 0.0;
                up[b * RowSize() + c] = c < n ? t[c + 1] - t[c] : 0.0;
            }
        }
    }
    size_t RowSize() const { return static_cast<size_t>(window) + 1; }
    const double* Row(int bogus) const { return terms.data() + bogus * RowSize(); }
    const double* DownRow(int bogus) const { return down.data() + bogus * RowSize(); }
    const double* UpRow(int bogus) const { return up.data() + bogus * RowSize(); }
    /// The terms of the window's counts added in letter order. A zero count
    /// adds 0.0, which leaves the sum as it is, as skipping it would.
    double Sum(const SSegWindow& w) const
    {
        const double* t = Row(w.bogus);
        double sum = 0.0;
        for (int c : w.counts)
            sum += t[c];
        return sum;
    }
    double Bits(double sum, int bogus) const { return fabs(sum / M_LN2) / (window - bogus); }
    /// Entropy in bits per letter, or -1 when the window has too many
    /// ambiguous residues.
    double Entropy(const SSegWindow& w) const
    {
        if (w.bogus > max_bogus)
            return -1.0;
        if (w.bogus == window)
            return 0.0;
        return Bits(Sum(w), w.bogus);
    }
};

// Letter counts of a trimming window as it slides.  `perm` follows
// -sum ln(c!) over the counts, a slide at a time; with the numbers of absent
// and of single letters it bounds the log-probability from below, which
// decides most comparisons without the exact sum.
struct STrimWindow {
    int counts[kSegAlphabet];
    // 21 times the letters with count 0 plus those with count 1
    int absent_single = kSegAlphabet * (kSegAlphabet + 1);
    double perm = 0.0;
    const double* ln_fact;
    const double* ln_count;  // ln_count[c]: ln_fact[c] - ln_fact[c - 1]

    STrimWindow(const double* ln_fact_table, const double* ln_count_table)
        : ln_fact(ln_fact_table), ln_count(ln_count_table)
    {
    }
    void Fill(const int* letters, int start, int length)
    {
        std::fill(counts, counts + kSegAlphabet, 0);
        absent_single = kSegAlphabet * (kSegAlphabet + 1);
        for (int i = start; i < start + length; ++i)
            Add(letters[i]);
        Resum();
    }
    void CopyCounts(const STrimWindow& from)
    {
        std::copy(from.counts, from.counts + kSegAlphabet, counts);
        absent_single = from.absent_single;
        perm = from.perm;
    }
    void Resum()
    {
        double q = 0.0;
        for (int c : counts)
            q -= ln_fact[c];
        perm = q;
    }
    void Add(int letter)
    {
        if (letter < 0)
            return;
        const int c = counts[letter]++;
        static const int kStep[3] = {-kSegAlphabet, -1, 0};  // from count 0, 1, more
        absent_single += kStep[std::min(c, 2)];
        perm -= ln_count[c + 1];
    }
    void Remove(int letter)
    {
        if (letter < 0)
            return;
        const int c = counts[letter]--;
        static const int kStep[4] = {0, kSegAlphabet, 1, 0};  // from count 1, 2, more
        absent_single += kStep[std::min(c, 3)];
        perm += ln_count[c];
    }
    /// The log-probability of the window's `length` letters: the counts
    /// walked highest first, each value as often as it comes.  `times` has
    /// room for every count value.
    double LogProbability(int length, int* times) const
    {
        int most = 0;
        for (int c : counts)
            most = std::max(most, c);
        std::fill(times, times + most + 1, 0);
        for (int c : counts)
            ++times[c];
        double ln_perm = ln_fact[length];
        double ln_ass = ln_fact[kSegAlphabet];
        for (int v = most; v >= 0; --v) {
            const int k = times[v];
            if (!k)
                continue;
            if (v > 0)
                for (int i = 0; i < k; ++i)
                    ln_perm -= ln_fact[v];
            ln_ass -= ln_fact[k];
        }
        return ln_ass + ln_perm - length * kLnAlphabet;
    }
    /// At most LogProbability, within far less than 1e-7 of its rounding,
    /// given ln_fact[length] - length ln 20 as `base`: the ways to choose
    /// the absent letters and the single ones stand for those to assign all
    /// the count values.
    double LowerBound(double base, const double* ln_choose) const
    {
        return ln_choose[absent_single] + perm + base;
    }
};

// ln(n!) for n = 0..size - 1, and ln(n!) - ln((n - 1)!), kept by the thread.
static void s_LnFactUpTo(int size, const double** ln_fact, const double** ln_count)
{
    static thread_local std::vector<double> fact, count;
    // Room first: the two stay the same length if it cannot be had.
    fact.reserve(size);
    count.reserve(size);
    for (int n = static_cast<int>(fact.size()); n < size; ++n) {
        fact.push_back(s_LnFact(n));
        count.push_back(n ? fact[n] - fact[n - 1] : 0.0);
    }
    *ln_fact = fact.data();
    *ln_count = count.data();
}

// ln(20! / (a! s! (20 - a - s)!)) for a absent and s single letters.
struct SLnChoose {
    double of[(kSegAlphabet + 1) * (kSegAlphabet + 1)];
    SLnChoose()
    {
        for (int a = 0; a <= kSegAlphabet; ++a)
            for (int s = 0; s <= kSegAlphabet; ++s)
                of[a * (kSegAlphabet + 1) + s] =
                    a + s <= kSegAlphabet ? s_LnFact(kSegAlphabet) - s_LnFact(a) - s_LnFact(s)
                                                - s_LnFact(kSegAlphabet - a - s)
                                          : 0.0;
    }
};

struct SSegment {
    int begin;
    int end;
};

// Shortest-probability sub-window of [*left, *right], within max_trim of its length.
static void s_Trim(const int* letters, int* left, int* right, const SegParameters* p)
{
    const int length = *right - *left + 1;
    const int minlen = std::max(1, length - p->max_trim);
    double best = 1.0;
    int best_left = *left, best_right = *right;
    const int top = std::max<int>(length, kSegAlphabet);
    const double *ln_fact, *ln_count;
    s_LnFactUpTo(top + 1, &ln_fact, &ln_count);
    static const SLnChoose ln_choose;
    static thread_local std::vector<int> times;
    if (times.size() < static_cast<size_t>(top + 1))
        times.resize(top + 1);
    // `whole` holds the window at *left of each length in turn, one letter
    // off its end at a time; `w` slides from it.
    STrimWindow whole(ln_fact, ln_count), w(ln_fact, ln_count);
    whole.Fill(letters, *left, length);
    double near_best = best + 1e-7 * (1.0 + fabs(best));
    for (int len = length; len > minlen; --len) {
        const double base = ln_fact[len] - len * kLnAlphabet;
        if (len < length)
            whole.Remove(letters[*left + len]);
        w.CopyCounts(whole);
        for (int start = *left;; ++start) {
            if (w.LowerBound(base, ln_choose.of) <= near_best) {
                const double prob = w.LogProbability(len, times.data());
                if (prob < best) {
                    best = prob;
                    near_best = best + 1e-7 * (1.0 + fabs(best));
                    best_left = start;
                    best_right = start + len - 1;
                }
            }
            if (start + len > *right)
                break;
            const int out = letters[start], in = letters[start + len];
            w.Remove(out);
            w.Add(in);
        }
    }
    *left = best_left;
    *right = best_right;
}

// Segments of letters[0, length), rightmost first, positions plus `offset`.
static void s_SegSequence(const int* letters, int length, int offset, const SegParameters* p,
                          const SEntropyTerms& terms, std::vector<SSegment>& out)
{
    const int w = p->window;
    if (length < w)
        return;
    const int downset = (w - 1) / 2;  // (w + 1) / 2 - 1, without its overflow
    const int upset = w - downset;
    std::vector<double> H(length, -1.0);
    // The entropies are only compared with the cutoffs. A running sum,
    // updated by the two counts a slide changes, stands in for the
    // letter-order sum where it lies too far from both cutoffs for its
    // rounding to flip a comparison; elsewhere, whenever the ambiguous
    // residues change and every kResync positions the sum is made exact.
    enum { kResync = 64 };
    const double kMargin = 1e-6;
    // The distance to the nearer cutoff is | |h - mid| - half |.
    const double mid = 0.5 * (p->low_cutoff + p->high_cutoff);
    const double half = 0.5 * (p->high_cutoff - p->low_cutoff);
    SSegWindow win;
    win.Fill(letters, 0, w);
    double sum = 0.0;
    int since = kResync;  // positions since the sum was exact; kResync: no sum
    const double *t_down = nullptr, *t_up = nullptr;  // the steps of the sum's row
    double scale = 0.0;  // sum to bits per letter, near enough
    for (int i = downset; i <= length - upset; ++i) {
        if (i > downset) {
            const int out = letters[i - downset - 1], in = letters[i - downset + w - 1];
            if (out >= 0 && in >= 0 && since < kResync) {
                sum += t_down[win.counts[out]--];
                sum += t_up[win.counts[in]++];
                ++since;
                const double h = fabs(sum) * scale;
                if (fabs(fabs(h - mid) - half) > kMargin) {
                    H[i] = h;
                    continue;
                }
            } else {
                win.Add(out, -1);
                win.Add(in, 1);
            }
        }
        if (win.bogus > p->max_bogus || win.bogus == w) {
            H[i] = terms.Entropy(win);
            since = kResync;
        } else {
            sum = terms.Sum(win);
            since = 0;
            t_down = terms.DownRow(win.bogus);
            t_up = terms.UpRow(win.bogus);
            scale = 1.0 / (M_LN2 * (w - win.bogus));
            H[i] = terms.Bits(sum, win.bogus);
        }
    }
    std::vector<SSegment> found;  // rightmost first
    int lowlim = downset;
    for (int i = downset; i <= length - upset; ++i) {
        if (H[i] == -1.0 || H[i] > p->low_cutoff)
            continue;
        int j = i;
        while (j >= lowlim && H[j] != -1.0 && H[j] <= p->high_cutoff)
            --j;
        const int loi = j + 1;
        j = i;
        while (j <= length - upset && H[j] != -1.0 && H[j] <= p->high_cutoff)
            ++j;
        const int hii = j - 1;
        int left = loi - downset, right = hii + upset - 1;
        s_Trim(letters, &left, &right, p);
        if (i + upset <= left) {
            const int start = loi - downset;
            std::vector<SSegment> inner;
            s_SegSequence(letters + start, left - start, offset + start, p, terms, inner);
            found.insert(found.begin(), inner.begin(), inner.end());
        }
        found.insert(found.begin(), SSegment{left + offset, right + offset});
        i = std::min(hii, right + downset);
        lowlim = i + 1;
    }
    out.insert(out.begin(), found.begin(), found.end());
}

// The terms of the window and the ambiguous residues of `p`, kept by the
// thread: the rows cost a logarithm an entry and rarely change.
static const SEntropyTerms& s_EntropyTermsFor(const SegParameters* p)
{
    static thread_local std::unique_ptr<SEntropyTerms> kept;
    if (!kept || kept->window != p->window || kept->max_bogus != p->max_bogus)
        kept.reset(new SEntropyTerms(p));
    return *kept;
}

static int s_Seg(const uint8_t* sequence, int length, int offset, SegParameters* params,
                 TovinSeqLoc** seg_locs)
{
    SegParameters* own = nullptr;
    if (!params) {
        if (!(own = params = SegParametersNewAa()))
            return -1;
    }
    s_CheckParameters(params);
    std::vector<int> letters(length > 0 ? length : 0);
    for (int i = 0; i < length; ++i)
        letters[i] = seg_letters.of[sequence[i] & 0x7F];
    std::vector<SSegment> segs;
    // A window longer than the sequence finds nothing: its tables are not made.
    if (length > 0 && length >= params->window)
        s_SegSequence(letters.data(), length, 0, params, s_EntropyTermsFor(params), segs);
    if (params->merge_overlaps && !segs.empty()) {
        segs.front().end = std::min(segs.front().end, length - 1);
        std::vector<SSegment> merged;
        merged.push_back(segs.front());
        for (size_t k = 1; k < segs.size(); ++k) {
            SSegment& cur = merged.back();
            if (cur.begin <= segs[k].end) {
                cur.begin = std::min(cur.begin, segs[k].begin);
                cur.end = std::max(cur.end, segs[k].end);
            } else {
                merged.push_back(segs[k]);
            }
        }
        merged.back().begin = std::max(merged.back().begin, 0);
        segs.swap(merged);
    }
    // Rightmost first in `segs`: prepending each gives increasing order.
    if (seg_locs) {
        for (const SSegment& s : segs) {
            TovinSeqLoc* node = TovinSeqLocNew(nullptr, s.begin + offset, s.end + offset);
            if (!node)
                break;
            node->next_loc = *seg_locs;
            *seg_locs = node;
        }
    }
    SegParametersFree(own);
    return 0;
}

int SeqBufferSeg(const uint8_t* sequence, int length, int offset, SegParameters* params,
                 TovinSeqLoc** seg_locs)
{
    return Tovin_GuardMemory(-1, [&] {
        return s_Seg(sequence, length, offset, params, seg_locs);
    });
}

int FilterQueriesForMapping(const uint8_t* sequence, int length, int offset,
                            const SReadQualityOptions* options, TovinSeqLoc** seq_loc)
{
    if (!sequence || !options || !seq_loc || length <= 0)
        return 0;
    int ambiguous = 0;
    for (int i = 0; i < length; ++i)
        if (sequence[i] > 3)
            ++ambiguous;
    bool mask = static_cast<double>(ambiguous) / length > options->max_fraction_ambiguous;
    if (!mask) {
        int counts[16] = {0};
        int total = 0;
        for (int i = 0; i + 1 < length; ++i)
            if (sequence[i] <= 3 && sequence[i + 1] <= 3) {
                counts[sequence[i] * 4 + sequence[i + 1]]++;
                ++total;
            }
        double sum = 0.0;
        for (int c : counts)
            if (c > 0)
                sum += c * log(static_cast<double>(c) / total);
        int entropy = static_cast<int>(0.5 - 0.36067376022224085 * sum);
        mask = options->min_dimer_entropy >= entropy;
    }
    if (!mask)
        return 0;
    TovinSeqLoc* loc = TovinSeqLocNew(nullptr, offset, offset + length - 1);
    if (!loc)
        return kTovinStatusOutOfMemory;
    TovinSeqLocAppend(seq_loc, loc);
    return 0;
}

}  // namespace vorn
