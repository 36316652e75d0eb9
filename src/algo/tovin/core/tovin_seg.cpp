#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <algorithm>
#include "tovin_util_private.hpp"
#include <cmath>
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

// Letter number 0..19 of a standard amino acid, -1 for an ambiguous residue.
static int s_Letter(uint8_t code)
{
    if (code == 1)
        return 0;
    if (code >= 3 && code <= 20)
        return code - 2;
    if (code == 22)
        return 19;
    return -1;
}

static double s_LnFact(int n)
{
    if (n <= 0)
        return 0.0;
    if (n < kTovinLnFactorialSize)
        return lnfact[n];
    double x = n;
    return (x + 0.5) * log(x) - x + 0.9189385332;
}

// ln(c / 10) for the counts of a window of exactly 10 counted letters.
static const struct SLogWin10 {
    double v[11];
    SLogWin10()
    {
        for (int c = 0; c <= 10; ++c)
            v[c] = log(static_cast<double>(c) / 10);
    }
    double operator[](int c) const { return v[c]; }
} log_win10;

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
    /// `terms` holds c * log(c / n) for every count c of a window of n
    /// letters without ambiguous ones: for such a window the same terms,
    /// added in the same order, without a logarithm per letter and position.
    double Entropy(const std::vector<double>& terms) const
    {
        int n = 0;
        for (int c : counts)
            n += c;
        if (n == 0)
            return 0.0;
        double sum = 0.0;
        if (static_cast<size_t>(n) + 1 == terms.size()) {
            for (int c : counts)
                if (c > 0)
                    sum += terms[c];
        } else if (n == 10) {
            for (int c : counts)
                if (c > 0)
                    sum += c * log_win10[c];
        } else {
            for (int c : counts)
                if (c > 0)
                    sum += c * log(static_cast<double>(c) / n);
        }
        return fabs(sum / M_LN2) / n;
    }
    double LogProbability(int length) const
    {
        // The counts highest first, as the sort below gives them, from how
        // often each value comes: the same terms in the same order.
        enum { kFewest = 64 };
        const int most = *std::max_element(counts, counts + kSegAlphabet);
        if (most < kFewest && *std::min_element(counts, counts + kSegAlphabet) >= 0) {
            int times[kFewest] = {0};
            for (int c : counts)
                ++times[c];
            double ln_perm = s_LnFact(length);
            double ln_ass = s_LnFact(kSegAlphabet);
            for (int v = most; v >= 0; --v) {
                if (!times[v])
                    continue;
                if (v > 0)
                    for (int k = 0; k < times[v]; ++k)
                        ln_perm -= s_LnFact(v);
                ln_ass -= s_LnFact(times[v]);
            }
            return ln_ass + ln_perm - length * kLnAlphabet;
        }
        int sorted[kSegAlphabet];
        std::copy(counts, counts + kSegAlphabet, sorted);
        std::sort(sorted, sorted + kSegAlphabet, [](int a, int b) { return a > b; });
        double ln_perm = s_LnFact(length);
        for (int c : sorted)
            if (c > 0)
                ln_perm -= s_LnFact(c);
        double ln_ass = s_LnFact(kSegAlphabet);
        for (int i = 0; i < kSegAlphabet;) {
            int j = i;
            while (j < kSegAlphabet && sorted[j] == sorted[i])
                ++j;
            ln_ass -= s_LnFact(j - i);
            i = j;
        }
        return ln_ass + ln_perm - length * kLnAlphabet;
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
    SSegWindow w;
    for (int len = length; len > minlen; --len) {
        w.Fill(letters, *left, len);
        for (int start = *left;; ++start) {
            double prob = w.LogProbability(len);
            if (prob < best) {
                best = prob;
                best_left = start;
                best_right = start + len - 1;
            }
            if (start + len > *right)
                break;
            w.Add(letters[start], -1);
            w.Add(letters[start + len], 1);
        }
    }
    *left = best_left;
    *right = best_right;
}

// Segments of letters[0, length), rightmost first, positions plus `offset`.
static void s_SegSequence(const int* letters, int length, int offset, const SegParameters* p,
                          std::vector<SSegment>& out)
{
    const int w = p->window;
    const int downset = (w + 1) / 2 - 1;
    const int upset = w - downset;
    if (length < w)
        return;
    std::vector<double> H(length, -1.0);
    std::vector<double> terms(w + 1, 0.0);
    for (int c = 1; c <= w; ++c)
        terms[c] = c * log(static_cast<double>(c) / w);
    SSegWindow win;
    win.Fill(letters, 0, w);
    for (int i = downset; i <= length - upset; ++i) {
        if (i > downset) {
            win.Add(letters[i - downset - 1], -1);
            win.Add(letters[i - downset + w - 1], 1);
        }
        H[i] = (win.bogus > p->max_bogus) ? -1.0 : win.Entropy(terms);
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
            s_SegSequence(letters + start, left - start, offset + start, p, inner);
            found.insert(found.begin(), inner.begin(), inner.end());
        }
        found.insert(found.begin(), SSegment{left + offset, right + offset});
        i = std::min(hii, right + downset);
        lowlim = i + 1;
    }
    out.insert(out.begin(), found.begin(), found.end());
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
        letters[i] = s_Letter(sequence[i] & 0x7F);
    std::vector<SSegment> segs;
    if (length > 0)
        s_SegSequence(letters.data(), length, 0, params, segs);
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
