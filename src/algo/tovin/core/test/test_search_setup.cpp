// SEG, the read-quality filter, masks and lookup segments, the sequence source,
// derived parameters and the search setup on small queries.
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vorn;

// Both ends of a pair are inclusive, as in the filter's own lists: 30 masked letters starting at
// 30 are {30, 59}.
typedef std::vector<std::pair<int, int>> TRanges;

// Copies the ranges in list order and leaves the list to the caller to free. A null list gives an
// empty vector, so "nothing masked" compares like any other result.
static TRanges s_Ranges(const TovinSeqLoc* l)
{
    TRanges v;
    for (; l; l = l->next_loc)
        v.emplace_back(l->seq_range->left, l->seq_range->right);
    return v;
}

// The character itself is the table index, so the text must be plain ASCII letters; no sentinel
// bytes are added at either end.
static std::vector<uint8_t> s_Protein(const std::string& text)
{
    std::vector<uint8_t> v;
    for (char c : text)
        v.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]);
    return v;
}

// Runs the filter at offset 0 and frees its list before returning. A null params means the
// defaults. A params passed in stays the caller's, and the filter may write corrected values into
// it, which the callers can then read back.
static TRanges s_Seg(const std::string& text, SegParameters* params = nullptr)
{
    std::vector<uint8_t> seq = s_Protein(text);
    TovinSeqLoc* locs = nullptr;
    EXPECT_EQ(SeqBufferSeg(seq.data(), (int)seq.size(), 0, params, &locs), 0);
    TRanges r = s_Ranges(locs);
    TovinSeqLocFree(locs);
    return r;
}

TEST(Seg, LowComplexityRuns)
{
    EXPECT_TRUE(s_Seg("QQQQQQQQQQQ").empty());  // shorter than the window
    // The background holds each of the 20 residues once, so a 12-letter background window has 12
    // distinct letters and an entropy of log2(12) = 3.58 bits, well over the cutoffs of 2.2 and
    // 2.5.
    const std::string cycle = "ACDEFGHIKLMNPQRSTVWY";
    std::string seq;
    // k advances just on background letters, so the cycle goes on after the run where it stopped:
    // position 29 is L (k = 29) and position 60 is M (k = 30). Neither neighbour is Q, so the
    // run's ends are exactly 30 and 59.
    int k = 0;
    for (int i = 0; i < 90; ++i)
        seq += (i >= 30 && i < 60) ? 'Q' : cycle[k++ % 20];
    EXPECT_EQ(s_Seg(seq), (TRanges{{30, 59}}));

    // Two runs of 25 K with 55 background letters between them, enough for the filter to report
    // them as separate ranges rather than one long one.
    std::string two_runs;
    k = 0;
    for (int i = 0; i < 150; ++i)
        two_runs += ((i >= 20 && i < 45) || (i >= 100 && i < 125)) ? 'K' : cycle[k++ % 20];
    EXPECT_EQ(s_Seg(two_runs), (TRanges{{20, 44}, {100, 124}}));

    // Three X in a window (more than max_bogus) give it no entropy.
    std::string bogus = "QQQXQQXQQXQQQ";
    // The string has 13 letters, so there are two windows of 12, and both contain all three X.
    // Without the limit on ambiguous residues the remaining Q would look like a perfect
    // low-complexity run.
    EXPECT_TRUE(s_Seg(bogus).empty());

    SegParameters* p = SegParametersNewAa();
    p->window = 0;            // corrected to 12
    p->high_cutoff = 1.0;     // raised to the low cutoff
    // The filter corrects out-of-range settings in the caller's struct, not in a private copy; the
    // checks on window and high_cutoff below read the values it wrote back.
    EXPECT_EQ(s_Seg(seq, p), (TRanges{{30, 59}}));
    EXPECT_EQ(p->window, 12);
    EXPECT_EQ(p->high_cutoff, p->low_cutoff);
    SegParametersFree(p);

    // The same sequence at offset 1000: the offset is added to both ends of the reported range and
    // has no effect on what is masked, so 30..59 becomes 1030..1059.
    std::vector<uint8_t> q = s_Protein(seq);
    TovinSeqLoc* locs = nullptr;
    ASSERT_EQ(SeqBufferSeg(q.data(), 90, 1000, nullptr, &locs), 0);
    EXPECT_EQ(s_Ranges(locs), (TRanges{{1030, 1059}}));
    TovinSeqLocFree(locs);
}

// A window as long as the sequence or longer: no more work or memory than
// the sequence asks for, and no arithmetic past the int range.
TEST(Seg, WindowsAsLongAsTheSequenceOrLonger)
{
    // One letter repeated 290 times has entropy 0 in any window, so whether something is masked
    // depends just on whether a window fits: 290 fits once, 289 twice, 291 not at all.
    const std::string run(290, 'Q');
    const struct {
        int  window;
        bool masks;
    } cases[] = {
        {2147483647, false}, {2147483646, false}, {100000000, false},
        {291, false},        {290, true},         {289, true},
    };
    for (const auto& c : cases) {
        SegParameters* p = SegParametersNewAa();
        p->window = c.window;
        const TRanges got = s_Seg(run, p);
        EXPECT_EQ(!got.empty(), c.masks) << c.window;
        // 289 is the last valid index. A range beyond it would mean that a window was read or
        // extended past the sequence.
        for (const auto& r : got) {
            EXPECT_GE(r.first, 0) << c.window;
            EXPECT_LE(r.second, 289) << c.window;
        }
        SegParametersFree(p);
    }
}

// A plain SEG: every window's entropy and log-probability computed afresh,
// the counts sorted, no running state. The filter must mask exactly what
// this masks.
namespace {
// Segments scores every full window with Entropy, grows a stretch around a low one, has Trim
// shrink it by LogProbability, and calls itself on what the trimming left over in front. Letters
// are 0 to 19, or negative for residues outside the 20. Both members are references, so the
// parameters and the letters must outlive the object.
struct SPlainSeg {
    const SegParameters& p;
    const std::vector<int>& letters;

    // lgamma(n + 1) is ln n!. 0 and 1 are answered directly because both factorials are 1, which
    // gives exactly 0.
    static double LnFact(int n)
    {
        return n <= 1 ? 0.0 : std::lgamma(n + 1.0);
    }
    // Uses the library's own table as far as it reaches. lgamma could differ from it in the last
    // bits, and Trim compares sums of these values with a strict less-than, so such a difference
    // could change which of several equal windows is kept.
    static double LnFactTable(int n)
    {
        if (n <= 0)
            return 0.0;
        if (n < kTovinLnFactorialSize)
            return lnfact[n];
        return LnFact(n);
    }
    // The caller provides room for 20 counts. Ambiguous residues go to bogus instead, so the
    // counts and bogus together add up to len.
    void Counts(int start, int len, int* counts, int* bogus) const
    {
        std::fill(counts, counts + 20, 0);
        *bogus = 0;
        for (int i = start; i < start + len; ++i)
            letters[i] < 0 ? ++*bogus : ++counts[letters[i]];
    }
    // Entropy in bits per unambiguous residue. With 6 A and 6 Q in a window of 12, sum is 12 *
    // ln(0.5) = -8.32, which is 12 bits after dividing by ln 2, or 1 bit per residue. A single
    // repeated letter gives 0.
    double Entropy(int start) const
    {
        int counts[20], bogus;
        Counts(start, p.window, counts, &bogus);
        // -1 marks a window without an entropy. Real values are 0 or more, so the mark can't be
        // mistaken for one, but callers must test for it before comparing with a cutoff.
        if (bogus > p.max_bogus)
            return -1.0;
        const int n = p.window - bogus;
        // Reached when the whole window is ambiguous and max_bogus allows that. It avoids dividing
        // by zero, and the value 0 makes such a window count as low complexity.
        if (n == 0)
            return 0.0;
        double sum = 0.0;
        for (int c : counts)
            if (c > 0)
                sum += c * log(static_cast<double>(c) / n);
        return fabs(sum / M_LN2) / n;
    }
    // Natural log of the chance that len random residues have this pattern of counts: ways to
    // assign letters to the counts, times ways to order the residues, over 20 to the power len.
    // For "QQ" the terms are ln 20 + 0 - 2 ln 20 = -ln 20, that is 1 in 20. Ambiguous residues
    // still count in len, but have no factorial of their own to divide by.
    double LogProbability(int start, int len) const
    {
        int counts[20], bogus;
        Counts(start, len, counts, &bogus);
        // Sorting puts equal counts next to each other, which the grouping loop below depends on.
        std::sort(counts, counts + 20, [](int a, int b) { return a > b; });
        double ln_perm = LnFactTable(len);
        for (int c : counts)
            if (c > 0)
                ln_perm -= LnFactTable(c);
        double ln_ass = LnFactTable(20);
        // Each pass takes one group of equal counts and divides by the factorial of its size,
        // since swapping letters with equal counts gives nothing new. Letters with count 0 form a
        // group too: for "QQ" the groups have sizes 1 and 19, which leaves ln 20! - ln 19! = ln
        // 20.
        for (int i = 0; i < 20;) {
            int j = i;
            while (j < 20 && counts[j] == counts[i])
                ++j;
            ln_ass -= LnFactTable(j - i);
            i = j;
        }
        return ln_ass + ln_perm - len * 2.995732273553991;
    }
    // Tries the substrings from the longest down, and from left to right within one length, and
    // narrows the ends to the least probable one. With one residue the loop doesn't run and the
    // ends stay as they are.
    void Trim(int* left, int* right) const
    {
        const int length = *right - *left + 1;
        // The loop stops before minlen itself. A stretch of 60 with max_trim 50 has minlen 10 and
        // tries lengths 60 down to 11; one of 30 has minlen 1 and goes down to 2.
        const int minlen = std::max(1, length - p.max_trim);
        // Without ambiguous residues the values are logs of probabilities, at most 0, so the full
        // stretch replaces this start value at once. If no window is below 1.0, the ends stay
        // unchanged.
        double best = 1.0;
        int bl = *left, br = *right;
        for (int len = length; len > minlen; --len)
            for (int start = *left; start + len - 1 <= *right; ++start) {
                const double prob = LogProbability(start, len);
                // Strictly less, so among equal values the first one found stays: the longest, and
                // then the leftmost. Changing this to <= would pick another window in periodic
                // sequences.
                if (prob < best) {
                    best = prob;
                    bl = start;
                    br = start + len - 1;
                }
            }
        *left = bl;
        *right = br;
    }
    // Segments of [from, from + length) in increasing order.
    void Segments(int from, int length, TRanges& out) const
    {
        // Position i stands for the window from i - down to i + up - 1. For a window of 12, down
        // is 5 and up is 7, so position 30 covers 25 to 36.
        const int w = p.window, down = (w + 1) / 2 - 1, up = w - down;
        if (length < w)
            return;
        // Positions too near an end to have a full window keep -1 and so can't start or extend a
        // stretch.
        std::vector<double> h(length, -1.0);
        for (int i = down; i <= length - up; ++i)
            h[i] = Entropy(from + i - down);
        // The test against -1 is needed because -1 would otherwise pass as lower than any cutoff.
        auto low = [&](int j, double cut) { return h[j] != -1.0 && h[j] <= cut; };
        // Left limit for growing a stretch. It moves forward after each segment, so a later
        // stretch doesn't grow back over positions already dealt with.
        int lowlim = down;
        for (int i = down; i <= length - up; ++i) {
            if (!low(i, p.low_cutoff))
                continue;
            // A stretch starts at a window within low_cutoff, but grows over neighbours that are
            // merely within high_cutoff. With 2.2 and 2.5, a window at 2.4 can extend a stretch
            // and not start one.
            int lo = i, hi = i;
            while (lo - 1 >= lowlim && low(lo - 1, p.high_cutoff))
                --lo;
            while (hi + 1 <= length - up && low(hi + 1, p.high_cutoff))
                ++hi;
            // From the first residue of the first window to the last residue of the last. With a
            // window of 12, lo = 30 and hi = 40 give 25 to 46 before trimming.
            int left = from + lo - down, right = from + hi + up - 1;
            Trim(&left, &right);
            // The window that started the stretch now lies wholly in front of the trimmed segment,
            // so that part is searched again by itself. For example with lo = i = 30 and a trimmed
            // left of 40, 30 + 7 <= 40 holds and residues 25 to 39 are searched. These finds are
            // added before the segment, which keeps the output in increasing order.
            if (from + i + up <= left)
                Segments(from + lo - down, left - (from + lo - down), out);
            out.emplace_back(left, right);
            // Goes on after hi, or at the window that starts just behind the segment if that comes
            // first. With right = 50 and a window of 12, i becomes at most 55, and the loop's
            // increment leads to 56, whose window starts at 51. When hi comes first, the next
            // window may still overlap the segment.
            i = std::min(hi, right - from + down);
            lowlim = i + 1;
        }
    }
};
}  // namespace

// Brings the encoded sequence into the form SPlainSeg reads and joins overlapping segments when
// the parameters ask for it.
static TRanges s_PlainSeg(const std::vector<uint8_t>& seq, const SegParameters& p)
{
    std::vector<int> letters;
    // Code 1 becomes 0, codes 3 to 20 become 1 to 18, and 22 becomes 19, which makes 20 letters.
    // Other codes, such as 2 and 21, become -1 and count as ambiguous.
    for (uint8_t code : seq)
        letters.push_back(code == 1 ? 0 : (code >= 3 && code <= 20) ? code - 2 : code == 22 ? 19 : -1);
    TRanges out;
    SPlainSeg{p, letters}.Segments(0, (int)letters.size(), out);
    // Comparing with the last merged segment is enough because the segments come in increasing
    // order. Ranges that merely touch stay apart: {0, 9} and {10, 19} share no residue.
    if (p.merge_overlaps && !out.empty()) {
        TRanges merged{out.front()};
        for (size_t k = 1; k < out.size(); ++k) {
            if (out[k].first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, out[k].second);
            else
                merged.push_back(out[k]);
        }
        out.swap(merged);
    }
    return out;
}

TEST(Seg, MasksWhatAPlainComputationMasks)
{
    // The seed is fixed and the output of mt19937 is set by the standard, so the same sequences
    // come up on each run. Taking a remainder instead of using a standard distribution keeps that
    // true across libraries.
    std::mt19937 rng(20261229);
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    const std::string all = "ACDEFGHIKLMNPQRSTVWY";
    struct SCase {
        int window, max_bogus;
        double low, high;
        bool merge;
    };
    const SCase cases[] = {
        {12, 2, 2.2, 2.5, false},  // the defaults
        {12, 2, 2.2, 2.5, true},
        {8, 0, 1.8, 2.1, false},   // no ambiguous residue tolerated
        {25, 3, 3.0, 3.3, true},
        {12, 12, 2.2, 2.5, false}, // windows made only of ambiguous residues count
    };
    int masked = 0;
    for (const SCase& c : cases) {
        for (int trial = 0; trial < 40; ++trial) {
            // A random background with stretches over 1 to 4 letters (some of
            // them long homopolymers) and scattered ambiguous residues.
            std::string text;
            // One to six pieces. Odd-numbered ones draw on a small alphabet, the others on all 20
            // letters, so repetitive stretches end up between ordinary ones.
            const int pieces = 1 + pick(6);
            for (int k = 0; k < pieces; ++k) {
                // Pieces 2 and 5 may have up to 154 letters, the others up to 64. Piece 5 is also
                // an odd one, which gives long repetitive stretches for the trimming to work on.
                const int len = 5 + pick(k % 3 == 2 ? 150 : 60);
                std::string alphabet = all;
                if (k % 2) {
                    alphabet.clear();
                    // The same letter can be drawn twice, so an alphabet of several draws may
                    // still hold a single letter.
                    for (int a = 1 + pick(4); a > 0; --a)
                        alphabet += all[pick(20)];
                }
                for (int i = 0; i < len; ++i)
                    text += pick(40) ? alphabet[pick((int)alphabet.size())] : 'X';
            }
            std::vector<uint8_t> seq = s_Protein(text);
            SegParameters* p = SegParametersNewAa();
            p->window = c.window;
            p->max_bogus = c.max_bogus;
            p->low_cutoff = c.low;
            p->high_cutoff = c.high;
            p->merge_overlaps = c.merge;
            TovinSeqLoc* locs = nullptr;
            ASSERT_EQ(SeqBufferSeg(seq.data(), (int)seq.size(), 0, p, &locs), 0);
            const TRanges got = s_Ranges(locs);
            TovinSeqLocFree(locs);
            // The plain version reads the parameters after the filter has run, so any correction
            // the filter made to them applies to both sides. The text in the message is enough to
            // rebuild a failing case.
            EXPECT_EQ(got, s_PlainSeg(seq, *p)) << text << " window " << c.window;
            masked += !got.empty();
            SegParametersFree(p);
        }
    }
    // Out of 200 sequences. If nearly all came back empty, the two versions would agree without
    // showing much.
    EXPECT_GT(masked, 50);  // the cases do reach the trimming and the nesting
}

// Repeats of a short period give many trimming windows of one probability,
// and so does a trim too short to drop all the distinct flanking letters
// (dropping one at either end leaves the same counts): the first window
// found at the best probability must be the one kept, as the plain SEG
// keeps it.
TEST(Seg, TrimmingKeepsThePlainChoiceAmongEqualWindows)
{
    // All 20 letters are distinct, so dropping flanking letters removes one residue of a new kind
    // each time and many windows get equal probabilities.
    const std::string background = "MSTNPKLVAEDRGFWYHIQC";
    // In the GXG repeat any 12 letters hold four X, more than the default limit of two, so windows
    // inside it have no entropy. What is masked there has to start from windows that reach over an
    // edge of the repeat.
    const struct {
        const char* unit;
        int repeats;
    } cases[] = {
        {"Q", 90},      // a run longer than the trim reach
        {"AG", 40},     {"PEK", 25}, {"SSGA", 30}, {"KPAPE", 22},
        {"GXG", 20},    // ambiguous residues inside the repeat
        {"QQQQH", 31},  // a dominant letter with a second one
    };
    // Each reach is combined with all repeats. With 1, Trim tries just the full length and so
    // leaves the stretch as it is; with 4 it also tries lengths up to three shorter.
    for (const int max_trim : {50, 4, 1})
    for (const auto& c : cases) {
        for (int flank = 0; flank < 30; flank += 7) {
            // substr stops at the end of the string, so flanks of 21 and 28 both give all 20
            // letters in front. They still differ behind the repeat, where the background starts
            // at letter 1 or 8.
            std::string text = background.substr(0, flank);
            for (int r = 0; r < c.repeats; ++r)
                text += c.unit;
            text += background.substr(flank % 20) + background;
            std::vector<uint8_t> seq = s_Protein(text);
            SegParameters* p = SegParametersNewAa();
            p->merge_overlaps = true;
            p->max_trim = max_trim;
            TovinSeqLoc* locs = nullptr;
            ASSERT_EQ(SeqBufferSeg(seq.data(), (int)seq.size(), 0, p, &locs), 0);
            const TRanges got = s_Ranges(locs);
            TovinSeqLocFree(locs);
            EXPECT_FALSE(got.empty()) << text;
            EXPECT_EQ(got, s_PlainSeg(seq, *p)) << text << " max_trim " << max_trim;
            SegParametersFree(p);
        }
    }
}

// The quality filter either leaves a read alone or masks all of it. A list that comes back must
// hold one range over the whole read, shifted by the offset 7: a read of 100 gives 7 to 106.
static bool s_ReadMasked(const std::vector<uint8_t>& read, SReadQualityOptions* opt)
{
    TovinSeqLoc* loc = nullptr;
    EXPECT_EQ(FilterQueriesForMapping(read.data(), (int)read.size(), 7, opt, &loc), 0);
    bool masked = loc != nullptr;
    if (loc) {
        EXPECT_EQ(s_Ranges(loc), (TRanges{{7, 7 + (int)read.size() - 1}}));
    }
    TovinSeqLocFree(loc);
    return masked;
}

TEST(ReadQuality, AmbiguityAndDimerEntropy)
{
    SReadQualityOptions* opt = nullptr;
    SReadQualityOptionsNew(&opt);
    // The repeat has 99 neighbouring pairs: 25 AC, 25 CG, 25 GT and 24 TA, so just four of the 16
    // possible pairs occur, almost equally often.
    std::vector<uint8_t> read(100);
    for (int i = 0; i < 100; ++i)
        read[i] = i % 4;
    EXPECT_FALSE(s_ReadMasked(read, opt));  // ACGT repeat: entropy value 49
    std::vector<uint8_t> half(100);
    for (int i = 0; i < 100; ++i)
        half[i] = i < 50 ? 14 : i % 4;
    // The entropy has to be above the minimum, so even 0 demands some variety. The ACGT half
    // provides it, which leaves the share of ambiguous bases to decide the next two checks.
    opt->min_dimer_entropy = 0;
    EXPECT_FALSE(s_ReadMasked(half, opt));  // exactly half ambiguous passes
    // Raises the ambiguous bases from 50 to 51 of 100, the smallest step over one half.
    half[50] = 14;
    EXPECT_TRUE(s_ReadMasked(half, opt));   // 51 N
    opt->min_dimer_entropy = 16;
    EXPECT_TRUE(s_ReadMasked(std::vector<uint8_t>(100, 0), opt));  // one base: entropy 0
    opt->min_dimer_entropy = 49;
    EXPECT_TRUE(s_ReadMasked(std::vector<uint8_t>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                                  0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                                  0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                                  0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                                  0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3},
                               opt));  // value 49 is not above the minimum 49
    opt->min_dimer_entropy = 0;
    EXPECT_TRUE(s_ReadMasked(std::vector<uint8_t>{2}, opt));  // no pairs at all
    SReadQualityOptionsFree(opt);
}

TEST(Masks, ComplementAndCoordinates)
{
    // Mask ranges count from the start of their context, while the resulting segments count from
    // the start of the whole query buffer. The mask 10..19 at offset 100 covers 110..119 and
    // leaves 100..109 and 120..149 of the context's 50 residues.
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinp, 1);
    qi->context_array[0].query_offset = 100;
    qi->context_array[0].context_length = 50;
    TovinMaskLoc* mask = TovinMaskLocNew(1);
    TovinSeqLocNew(&mask->context_masks[0], 10, 19);
    TovinSeqLoc* seg = nullptr;
    ASSERT_EQ(TOVIN_ComplementMaskLocations(eProgTovinp, qi, mask, &seg), 0);
    EXPECT_EQ(s_Ranges(seg), (TRanges{{100, 109}, {120, 149}}));
    seg = TovinSeqLocFree(seg);
    TovinSeqLocNew(&mask->context_masks[0], 20, 30);  // touches the first mask
    TovinSeqLocNew(&mask->context_masks[0], 45, 60);  // runs past the end
    ASSERT_EQ(TOVIN_ComplementMaskLocations(eProgTovinp, qi, mask, &seg), 0);
    // 10..19 and 20..30 leave no gap between them, so no empty segment may appear there. The mask
    // 45..60 covers the context's end at 149, so nothing follows 144.
    EXPECT_EQ(s_Ranges(seg), (TRanges{{100, 109}, {131, 144}}));
    TovinSeqLocFree(seg);
    EXPECT_EQ(TOVIN_ComplementMaskLocations(eProgTovinp, qi, mask, nullptr), -1);
    TovinMaskLocFree(mask);
    TovinQueryInfoFree(qi);

    // Translated query of 30 bases: residues 2..3 of frame +1 start at bases 6 and 9;
    // residue 0 of frame -1 starts at base 29 (the ends are codon starts).
    TovinQueryInfo* x = TovinQueryInfoNew(eProgTovinx, 1);
    // Frames 1 and -1 of 30 bases hold 10 codons. The other frames skip one or two bases first and
    // hold 9.
    for (int i = 0; i < 6; ++i)
        x->context_array[i].context_length = 10 - (i % 3 ? 1 : 0);
    TovinMaskLoc* m = TovinMaskLocNew(6);
    TovinSeqLocNew(&m->context_masks[0], 2, 3);
    TovinSeqLocNew(&m->context_masks[3], 0, 0);
    // Rewrites the ranges in place. On the plus strand 2..3 becomes 3 * 2 and 3 * 3; on the minus
    // strand residues count back from the last base, 29.
    TovinMaskLocProteinToDNA(m, x);
    EXPECT_EQ(s_Ranges(m->context_masks[0]), (TRanges{{6, 9}}));
    EXPECT_EQ(s_Ranges(m->context_masks[3]), (TRanges{{29, 29}}));
    TovinMaskLocFree(m);
    TovinQueryInfoFree(x);

    uint8_t buf[10] = {0};
    TovinSeqLoc* l = nullptr;
    // The second call adds to the list the first one started. Its right end of 40 lies far outside
    // the 10 bytes, so the masking has to clip it or it would write past the buffer.
    TovinSeqLocNew(&l, 1, 2);
    TovinSeqLocNew(&l, 8, 40);  // clipped to the buffer
    Tovin_MaskTheResidues(buf, 10, false, l, false, 0);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 10), (std::vector<uint8_t>{0, 21, 21, 0, 0, 0, 0, 0, 21, 21}));
    Tovin_MaskTheResidues(buf, 10, true, l, true, 0);  // other strand: 7..8 and 0..1 (clipped)
    EXPECT_EQ(buf[0], 14);
    EXPECT_EQ(buf[7], 14);
    TovinSeqLocFree(l);
}

// A source over a few in-memory lengths.
struct SToySource {
    std::vector<int> lengths;
};

// Constructor callback for the source. The pointer given as arg comes back as d in the callbacks,
// so the SToySource must outlive the source. The lambdas capture nothing, which is what lets them
// serve as plain function pointers. The minimum length and partial fetching are left unset, and
// the test reads their defaults.
static TovinSeqSrc* s_ToyNew(TovinSeqSrc* src, void* arg)
{
    _TovinSeqSrcImpl_SetDataStructure(src, arg);
    _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) {
        return (int)static_cast<SToySource*>(d)->lengths.size(); });
    // The statistics getters return 0, and the totals are then expected to come from the real
    // lengths and count.
    _TovinSeqSrcImpl_SetGetNumSeqsStats(src, [](void*, void*) { return 0; });
    _TovinSeqSrcImpl_SetGetTotLen(src, [](void* d, void*) {
        int64_t t = 0;
        for (int l : static_cast<SToySource*>(d)->lengths) t += l;
        return t; });
    _TovinSeqSrcImpl_SetGetTotLenStats(src, [](void*, void*) { return (int64_t)0; });
    _TovinSeqSrcImpl_SetGetMaxSeqLen(src, [](void* d, void*) {
        int m = 0;
        for (int l : static_cast<SToySource*>(d)->lengths) m = std::max(m, l);
        return m; });
    // The sequence number arrives as a pointer to int. A null pointer gives -2, a value no real
    // length can have.
    _TovinSeqSrcImpl_SetGetSeqLen(src, [](void* d, void* oid) {
        return oid ? static_cast<SToySource*>(d)->lengths[*static_cast<int*>(oid)] : -2; });
    return src;
}

// Reports failure through the error text and still returns the source, so the caller can read the
// message. The text is allocated with strdup because the source takes it over.
static TovinSeqSrc* s_FailingNew(TovinSeqSrc* src, void*)
{
    _TovinSeqSrcImpl_SetInitErrorStr(src, strdup("cannot open database"));
    return src;
}

TEST(SequenceSource, DefaultsCopiesAndRanges)
{
    SToySource toy{{100, 300, 200}};
    TovinSeqSrcNewInfo info = {s_ToyNew, &toy};
    TovinSeqSrc* src = TovinSeqSrcNew(&info);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(TovinSeqSrcGetMinSeqLen(src), 10);
    EXPECT_FALSE(TovinSeqSrcGetSupportsPartialFetching(src));
    int64_t total = 0;
    int32_t count = 0;
    TOVIN_GetSubjectTotals(src, &total, &count);
    EXPECT_EQ(total, 600);
    EXPECT_EQ(count, 3);
    // Without a source the total is set to -1, which a caller can tell from an empty database.
    TOVIN_GetSubjectTotals(nullptr, &total, &count);
    EXPECT_EQ(total, -1);
    TovinSeqSrcFree(src);
    TovinSeqSrcNewInfo none = {nullptr, nullptr};
    EXPECT_EQ(TovinSeqSrcNew(&none), nullptr);

    // A copy of a source with an init error owns its own text: both free safely.
    TovinSeqSrcNewInfo failing = {s_FailingNew, nullptr};
    TovinSeqSrc* bad = TovinSeqSrcNew(&failing);
    TovinSeqSrc* copy = TovinSeqSrcCopy(bad);
    // The getter hands out a separate string that the caller must release with free. Here bad is
    // freed before the copy is asked, so a text shared between the two would already be gone.
    char* e1 = TovinSeqSrcGetInitError(bad);
    EXPECT_STREQ(e1, "cannot open database");
    free(e1);
    TovinSeqSrcFree(bad);
    char* e2 = TovinSeqSrcGetInitError(copy);
    EXPECT_STREQ(e2, "cannot open database");
    free(e2);
    TovinSeqSrcFree(copy);

    // A chunk size of 0 selects 1024. Position -1 means that no sequence has been taken yet, as 0
    // would already be the first one.
    TovinSeqSrcIterator* it = TovinSeqSrcIteratorNewEx(0);
    EXPECT_EQ(it->chunk_sz, 1024u);
    EXPECT_EQ(it->current_pos, -1);
    TovinSeqSrcIteratorFree(it);

    // There is room for one range at first, and adding the second makes the array grow. Ranges are
    // widened by 1024 on both sides and clipped at 0: 100..200 becomes 0..1224 and 1500..1600
    // becomes 476..2624.
    TovinSeqSrcSetRangesArg* arg = TovinSeqSrcSetRangesArgNew(1);
    TovinSeqSrcSetRangesArgAddRange(arg, 100, 200);
    TovinSeqSrcSetRangesArgAddRange(arg, 1500, 1600);
    EXPECT_EQ(std::vector<int>(arg->range_values, arg->range_values + 4),
              (std::vector<int>{0, 1224, 476, 2624}));
    // Build sorts the ranges and joins those that overlap. 476 lies inside 0..1224, so one range
    // 0..2624 is left. After it num_values counts ranges, while range_values holds two numbers for
    // each.
    TovinSeqSrcSetRangesArgBuild(arg);
    EXPECT_EQ(arg->num_values, 1);
    EXPECT_EQ(arg->range_values[1], 2624);
    TovinSeqSrcSetRangesArgFree(arg);
    arg = TovinSeqSrcSetRangesArgNew(1);
    // Added out of order, so that 0..10 has to move to the front. Widened, the ranges are 0..1034,
    // 3976..6124 and 7976..10034, with gaps between them, so all three remain.
    TovinSeqSrcSetRangesArgAddRange(arg, 5000, 5100);
    TovinSeqSrcSetRangesArgAddRange(arg, 0, 10);
    TovinSeqSrcSetRangesArgAddRange(arg, 9000, 9010);
    TovinSeqSrcSetRangesArgBuild(arg);
    EXPECT_EQ(arg->num_values, 3);
    EXPECT_EQ(arg->range_values[0], 0);
    EXPECT_EQ(arg->range_values[2], 3976);
    TovinSeqSrcSetRangesArgFree(arg);
}

// One protein query (or two) concatenated with sentinels, as the search layers build it.
struct SQueries {
    // Holds a zero byte, then each query followed by another zero byte. For queries of 3 and 4
    // residues that is 10 bytes, with the queries at offsets 0 and 4.
    std::vector<uint8_t> buffer;
    TOVIN_SequenceBlk* blk = nullptr;
    TovinQueryInfo* info = nullptr;

    explicit SQueries(const std::vector<std::string>& queries)
    {
        buffer.push_back(0);
        info = TovinQueryInfoNew(eProgRpsTovin, (int)queries.size());
        for (size_t i = 0; i < queries.size(); ++i) {
            // Offsets count from the first residue, not from the leading zero byte, hence the -1.
            info->context_array[i].query_offset = (int)buffer.size() - 1;
            info->context_array[i].context_length = (int)queries[i].size();
            for (char c : queries[i])
                buffer.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]);
            buffer.push_back(0);
        }
        // The block gets its own malloc copy, which is released with it in the destructor; the
        // vector's storage could not be handed over. The length leaves out the first and last zero
        // bytes but includes those between queries: 8 for the 10-byte example.
        uint8_t* own = static_cast<uint8_t*>(malloc(buffer.size()));
        memcpy(own, buffer.data(), buffer.size());
        TovinSetUp_SeqBlkNew(own, (int)buffer.size() - 2, &blk, true);
    }
    ~SQueries()
    {
        TovinSequenceBlkFree(blk);
        TovinQueryInfoFree(info);
    }
};

// Nothing here may be masked by the low-complexity filter: the setup test expects one lookup
// segment over the full string, the X at its end included.
static const char* kQuery =
    "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQFEVVHSLAKWKRQTLGQHDFSAGEGLYTHMKALRPDEDRLSPLHSVYVDQWDWERVMGDGERQFSTLKSTVEAIWAGIKATEAAVSEEFGLAPFLPDQIHFVHSQELLSRYPDLDAKGRERAIAKDLGAVFLVGIGGKLSDGHRHDVRAPDYDDWUAXXXXX";

TEST(SearchSetup, ProfileSearchOnSmallQueries)
{
    std::string low(40, 'Q');
    // Query 1 has 10 mixed residues, 40 Q at positions 10 to 49, and 10 more mixed ones. Position
    // 30, read further down, is well inside the run.
    SQueries q({kQuery, "ACDEFGHIKL" + low + "MNPQRSTVWY"});
    QuerySetUpOptions* qs = nullptr;
    TovinQuerySetUpOptionsNew(&qs);
    ASSERT_EQ(TOVIN_FillQuerySetUpOptions(qs, eProgRpsTovin, "L;", 0), 0);
    TovinScoringOptions* sc = nullptr;
    TovinScoringOptionsNew(eProgRpsTovin, &sc);
    TovinSeqLoc* segments = nullptr;
    TovinMaskLoc* mask = nullptr;
    TovinScoreBlk* sbp = nullptr;
    Tovin_Message* msgs = nullptr;
    // Has to come before TOVIN_GapAlignSetUp, which reads the score block made here and adds the
    // length adjustment and search space to the same q.info.
    ASSERT_EQ(TOVIN_MainSetUp(eProgRpsTovin, qs, sc, q.blk, q.info, 1.0, &segments, &mask, &sbp,
                              &msgs, nullptr), 0);
    EXPECT_EQ(msgs, nullptr);
    // The run of Q in query 1 is masked (X) in the search copy, kept in the unmasked copy.
    const int off1 = q.info->context_array[1].query_offset;
    ASSERT_NE(mask->context_masks[1], nullptr);
    // The mask may take in a few neighbours of the run, so the checks ask that it covers 10 to 49
    // rather than for exact ends.
    TRanges m1 = s_Ranges(mask->context_masks[1]);
    ASSERT_EQ(m1.size(), 1u);
    EXPECT_LE(m1[0].first, 10);
    EXPECT_GE(m1[0].second, 49);
    EXPECT_EQ(q.blk->sequence[off1 + 30], 21);
    EXPECT_EQ(q.blk->sequence_nomask[off1 + 30], AMINOACID_TO_VORNSTDAA[static_cast<int>('Q')]);
    EXPECT_TRUE(q.blk->nomask_allocated);
    // Lookup segments: query 0 whole (no low-complexity run), query 1 around the mask.
    TRanges segs = s_Ranges(segments);
    ASSERT_GE(segs.size(), 2u);
    EXPECT_EQ(segs[0], std::make_pair(0, (int)strlen(kQuery) - 1));
    // The second segment starts with query 1 itself, so the residues in front of the mask are
    // still used for lookup.
    EXPECT_EQ(segs[1].first, off1);

    // Gapped blocks from the table, ungapped ones from the query composition.
    ASSERT_EQ(sbp->karlin_gapped, sbp->karlin_gap_std);
    // Compared for exact equality because the value is copied from a table and not computed.
    EXPECT_EQ(sbp->karlin_gapped[0]->lambda, 0.267);
    EXPECT_EQ(sbp->karlin_gapped[1]->k, 0.041);
    EXPECT_TRUE(sbp->gumbel && sbp->gumbel->is_filled);
    EXPECT_EQ(sbp->gumbel->lambda, 0.267);
    EXPECT_STREQ(sbp->name, "BLOSUM62");

    // Effective lengths: database of 3 profiles, 600 residues... here a larger one.
    SToySource toy{std::vector<int>(100000, 1000)};
    TovinSeqSrcNewInfo info = {s_ToyNew, &toy};
    TovinSeqSrc* src = TovinSeqSrcNew(&info);
    TovinEffectiveLengthsOptions* eo = nullptr;
    TovinEffectiveLengthsOptionsNew(&eo);
    TovinExtensionOptions* xo = nullptr;
    TovinExtensionOptionsNew(eProgRpsTovin, &xo, true);
    TovinHitSavingOptions* ho = nullptr;
    TovinHitSavingOptionsNew(eProgRpsTovin, &ho, true);
    TovinScoringParameters* sp = nullptr;
    TovinExtensionParameters* xp = nullptr;
    TovinHitSavingParameters* hp = nullptr;
    TovinEffectiveLengthsParameters* ep = nullptr;
    TovinGapAlignStruct* ga = nullptr;
    ASSERT_EQ(TOVIN_GapAlignSetUp(eProgRpsTovin, src, sc, eo, xo, ho, q.info, sbp, &sp, &xp, &hp,
                                  &ep, &ga), 0);
    // The database length is filled in on the block that the main setup made: 100000 sequences of
    // 1000 residues are 1e8.
    EXPECT_EQ(sbp->gumbel->database_length, 100000000);
    EXPECT_EQ(ep->real_db_length, 100000000);
    // Query 0 has 300 residues less the 5 trailing X... length adjustment from the
    // BLOSUM62 11/1 row: alpha/lambda = 1.9/0.267, beta = -30, n = 1e8, N = 1e5.
    int32_t want_adj = 0;
    TOVIN_ComputeLengthAdjustment(0.041, log(0.041), 1.9 / 0.267, -30,
                                  q.info->context_array[0].context_length, 100000000, 100000,
                                  &want_adj);
    EXPECT_EQ(q.info->context_array[0].length_adjustment, want_adj);
    // The adjustment is taken once from the query and once from each of the 100000 subjects. The
    // LL constant makes the product 64-bit, as an int would overflow with an adjustment of 21475
    // or more.
    EXPECT_EQ(q.info->context_array[0].eff_searchsp,
              (int64_t)(q.info->context_array[0].context_length - want_adj)
                  * (100000000 - 100000LL * want_adj));
    // Gapped drop-offs: 15 and 25 bits at lambda 0.267.
    EXPECT_EQ(xp->gap_x_dropoff, 38);
    EXPECT_EQ(xp->gap_x_dropoff_final, 64);
    EXPECT_EQ(sp->gap_open, 11);
    // With the finite-size block the e-value cutoff comes from the corrected formula,
    // with the source's minimum length (10) as the subject length.
    EXPECT_EQ(hp->cutoffs[0].cutoff_score,
              TOVIN_SpougeEtoS(10.0, sbp->karlin_gapped[0], sbp->gumbel,
                               q.info->context_array[0].context_length, 10));
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->x_drop, 38);
    // The alignment structure points at the same score block and doesn't copy it, so the block has
    // to stay alive as long as ga is in use.
    EXPECT_EQ(ga->score_block, sbp);
    ga = TOVIN_GapAlignStructFree(ga);

    TovinInitialWordOptions* wo = nullptr;
    TovinInitialWordOptionsNew(eProgRpsTovin, &wo);
    TovinInitialWordParameters* wp = nullptr;
    ASSERT_EQ(TovinInitialWordParametersNew(eProgRpsTovin, wo, hp, nullptr, sbp, q.info, 1000, &wp), 0);
    const Tovin_KarlinBlk* k0 = sbp->karlin_ungapped[0];
    // Uses the ungapped lambda of this query and rounds up, unlike the gapped drop-offs above.
    EXPECT_EQ(wp->cutoffs[0].x_dropoff_init, (int)ceil(7 * 0.6931471805599453 / k0->lambda));
    // The profile search leaves the query's ungapped K to be made where read:
    // the trigger is the one the whole block gives.
    EXPECT_TRUE(std::isnan(sbp->karlin_std[0]->k));
    // K is worked out on a copy, so the NaN in the score block stays in place and the expected
    // trigger doesn't alter what is being tested.
    Tovin_KarlinBlk full = *sbp->karlin_std[0];
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&full, sbp->score_freqs[0]), 0);
    // The trigger of 22 bits becomes a raw score through (22 ln 2 + ln K) / lambda, cut to an
    // integer and limited to the highest cutoff of the hit-saving parameters.
    EXPECT_EQ(wp->cutoffs[0].cutoff_score,
              std::min((int)((22 * 0.6931471805599453 + full.log_k) / full.lambda),
                       hp->cutoffs[0].cutoff_score_max));
    TovinInitialWordParametersFree(wp);
    TovinInitialWordOptionsFree(wo);

    TovinScoringParametersFree(sp);
    TovinExtensionParametersFree(xp);
    TovinHitSavingParametersFree(hp);
    TovinEffectiveLengthsParametersFree(ep);
    TovinEffectiveLengthsOptionsFree(eo);
    TovinExtensionOptionsFree(xo);
    TovinHitSavingOptionsFree(ho);
    TovinSeqSrcFree(src);
    TovinSeqLocFree(segments);
    TovinMaskLocFree(mask);
    TovinScoreBlkFree(sbp);
    TovinScoringOptionsFree(sc);
    TovinQuerySetUpOptionsFree(qs);
}

TEST(SearchSetup, AllContextsInvalid)
{
    // A query of nothing but X has no residue to build a score distribution from, so no context
    // gets usable parameters. The null segment and mask arguments show that both outputs are
    // optional.
    SQueries q({"XXXXXXXXXX"});
    QuerySetUpOptions* qs = nullptr;
    TovinQuerySetUpOptionsNew(&qs);
    TovinScoringOptions* sc = nullptr;
    TovinScoringOptionsNew(eProgRpsTovin, &sc);
    TovinScoreBlk* sbp = nullptr;
    Tovin_Message* msgs = nullptr;
    EXPECT_EQ(TOVIN_MainSetUp(eProgRpsTovin, qs, sc, q.blk, q.info, 1.0, nullptr, nullptr, &sbp,
                              &msgs, nullptr), 1);
    ASSERT_NE(msgs, nullptr);
    EXPECT_STREQ(msgs->text, kTovinErrMsg_CantCalculateUngappedKAParams);
    Tovin_MessageFree(msgs);
    TovinScoreBlkFree(sbp);

    // With nothing else said, the status itself is explained.
    sbp = nullptr;
    msgs = nullptr;
    // The context is ruled out beforehand, so no calculation fails that could leave a message of
    // its own, and the setup falls back to text made from the status.
    q.info->context_array[0].is_valid = false;
    EXPECT_EQ(TOVIN_MainSetUp(eProgRpsTovin, qs, sc, q.blk, q.info, 1.0, nullptr, nullptr, &sbp,
                              &msgs, nullptr), 1);
    ASSERT_NE(msgs, nullptr);
    EXPECT_STREQ(msgs->text, "Unknown error code 1");
    Tovin_MessageFree(msgs);
    TovinScoreBlkFree(sbp);

    // A bad filter string stops the setup with its message.
    sbp = nullptr;
    msgs = nullptr;
    // The options already parsed are dropped so that the setup has to read the string. The string
    // comes from strdup because freeing the options frees it too.
    qs->filtering_options = STovinFilterOptionsFree(qs->filtering_options);
    qs->filter_string = strdup("S 1 2");
    EXPECT_EQ(TOVIN_MainSetUp(eProgRpsTovin, qs, sc, q.blk, q.info, 1.0, nullptr, nullptr, &sbp,
                              &msgs, nullptr), 1);
    ASSERT_NE(msgs, nullptr);
    EXPECT_STREQ(msgs->text, "Error parsing filter string: 1 2");
    Tovin_MessageFree(msgs);
    TovinScoreBlkFree(sbp);
    TovinScoringOptionsFree(sc);
    TovinQuerySetUpOptionsFree(qs);
}

TEST(SearchSetup, SearchSpacesAndNucleotideMatrixName)
{
    SQueries q({kQuery, kQuery, kQuery});
    TovinScoringOptions* sc = nullptr;
    TovinScoringOptionsNew(eProgRpsTovin, &sc);
    TovinScoreBlk* sbp = nullptr;
    Tovin_Message* msgs = nullptr;
    ASSERT_EQ(TovinSetup_ScoreBlkInit(q.blk, q.info, sc, eProgRpsTovin, &sbp, &msgs, 1.0, nullptr), 0);
    TovinEffectiveLengthsOptions* eo = nullptr;
    TovinEffectiveLengthsOptionsNew(&eo);
    // One search space for three contexts: all of them get it, and a warning is added for each
    // context after the first, so the warnings name contexts 1 and 2.
    int64_t one = 123456789;
    TOVIN_FillEffectiveLengthsOptions(eo, 0, 0, &one, 1);
    TovinEffectiveLengthsParameters* ep = nullptr;
    TovinEffectiveLengthsParametersNew(eo, 1000000, 1000, &ep);
    ASSERT_EQ(TOVIN_CalcEffLengths(eProgRpsTovin, sc, ep, sbp, q.info, &msgs), 0);
    int warnings = 0;
    for (Tovin_Message* m = msgs; m; m = m->next_message, ++warnings) {
        EXPECT_STREQ(m->text, "One search space is being used for multiple sequences");
        EXPECT_EQ(m->context_index, warnings + 1);
    }
    EXPECT_EQ(warnings, 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(q.info->context_array[c].eff_searchsp, 123456789);
    msgs = Tovin_MessageFree(msgs);
    TovinEffectiveLengthsParametersFree(ep);
    TovinEffectiveLengthsOptionsFree(eo);
    // A search space past the 64-bit range stays at its largest value.
    TovinEffectiveLengthsOptionsNew(&eo);
    // The options are fresh, so the search space is computed and not given. At 4e17 residues, 24
    // effective query residues already pass the 64-bit limit of about 9.22e18, and the product
    // must stop there instead of wrapping to a negative number.
    TovinEffectiveLengthsParametersNew(eo, 400000000000000000LL, 1000, &ep);
    ASSERT_EQ(TOVIN_CalcEffLengths(eProgRpsTovin, sc, ep, sbp, q.info, nullptr), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(q.info->context_array[c].eff_searchsp, INT64_MAX);
    TovinEffectiveLengthsParametersFree(ep);
    TovinEffectiveLengthsOptionsFree(eo);
    TovinScoreBlkFree(sbp);
    TovinScoringOptionsFree(sc);

    TovinScoringOptions* nuc = nullptr;
    TovinScoringOptionsNew(eProgTovinn, &nuc);
    // Both at 0 means that no scores were chosen. The name and the matrix must then show the
    // default reward of 1 and penalty of -3.
    nuc->reward = nuc->penalty = 0;
    TovinScoreBlk* nsbp = TovinScoreBlkNew(kTovinAlphabetNucleotide, 2);
    ASSERT_EQ(Tovin_ScoreBlkMatrixInit(eProgTovinn, nuc, nsbp, nullptr), 0);
    EXPECT_STREQ(nsbp->name, "tovinn matrix:1 -3");
    EXPECT_TRUE(nsbp->matrix_only);
    EXPECT_EQ(nsbp->score_matrix->scores[0][0], 1);
    TovinScoreBlkFree(nsbp);
    TovinScoringOptionsFree(nuc);
}

TEST(DerivedParameters, CutoffsAndLinking)
{
    // Hand values: x_dropoff 7 bits at lambda 0.267 is ceil(18.17) = 19.
    SQueries q({kQuery});
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    Tovin_KarlinBlk* ungapped = Tovin_KarlinBlkNew();
    *ungapped = {0.267, 0.041, log(0.041), 0.14, 0};
    sbp->karlin_std[0] = ungapped;
    // Ungapped and standard blocks are one array here, so the block set above is seen under both
    // names.
    sbp->karlin_ungapped = sbp->karlin_std;
    Tovin_KarlinBlk* gapped = Tovin_KarlinBlkNew();
    *gapped = {0.267, 0.041, log(0.041), 0.14, 0};
    sbp->karlin_gap_std[0] = gapped;
    sbp->karlin_gapped = sbp->karlin_gap_std;
    // Without the Gumbel block the e-value cutoff comes from the plain Karlin formula, which can
    // be checked by hand: ln(4100) = 8.32, divided by 0.267 is 31.16, rounded up to 32.
    sfree(sbp->gumbel);
    q.info->context_array[0].eff_searchsp = 1000000;

    TovinHitSavingOptions* ho = nullptr;
    TovinHitSavingOptionsNew(eProgTovinp, &ho, true);
    TovinHitSavingParameters* hp = nullptr;
    ASSERT_EQ(TovinHitSavingParametersNew(eProgTovinp, ho, sbp, q.info, 300, 0, &hp), 0);
    EXPECT_EQ(hp->cutoffs[0].cutoff_score, 32);  // ceil(ln(1e6 * 0.041 / 10) / 0.267)
    EXPECT_TRUE(hp->restricted_align);
    // An explicit score replaces the one from the e-value. The update call isn't given the
    // options, yet it sees the change, so hp refers to ho itself and ho must outlive it.
    ho->cutoff_score = 30;
    ASSERT_EQ(TovinHitSavingParametersUpdate(eProgTovinp, sbp, q.info, 300, 0, hp), 0);
    EXPECT_EQ(hp->cutoffs[0].cutoff_score, 30);
    EXPECT_EQ(hp->cutoff_score_min, 30);

    TovinInitialWordOptions* wo = nullptr;
    TovinInitialWordOptionsNew(eProgTovinp, &wo);
    TovinInitialWordParameters* wp = nullptr;
    ASSERT_EQ(TovinInitialWordParametersNew(eProgTovinp, wo, hp, nullptr, sbp, q.info, 500, &wp), 0);
    EXPECT_EQ(wp->cutoffs[0].x_dropoff_init, 19);
    // gap trigger: (22 ln 2 + ln 0.041) / 0.267 = 45.13..., capped by the gapped cutoff 30.
    EXPECT_EQ(wp->cutoffs[0].cutoff_score, 30);
    EXPECT_EQ(wp->x_dropoff_max, 19);
    // A trigger past every integer is the largest one, still capped.
    wo->gap_trigger = 1e308;
    ASSERT_EQ(TovinInitialWordParametersUpdate(eProgTovinp, hp, sbp, q.info, 500, wp), 0);
    EXPECT_EQ(wp->cutoffs[0].cutoff_score, 30);
    TovinInitialWordParametersFree(wp);

    TovinExtensionOptions* xo = nullptr;
    TovinExtensionOptionsNew(eProgTovinp, &xo, true);
    // 10 bits are 25.96, so 25 as a raw score, which is less than the first drop-off of 38. The
    // final drop-off is raised to match, so the last pass doesn't search less far than the one
    // before it.
    xo->gap_x_dropoff_final = 10;
    TovinExtensionParameters* xp = nullptr;
    ASSERT_EQ(TovinExtensionParametersNew(eProgTovinp, xo, sbp, q.info, &xp), 0);
    EXPECT_EQ(xp->gap_x_dropoff, 38);
    EXPECT_EQ(xp->gap_x_dropoff_final, 38);
    TovinExtensionParametersFree(xp);
    TovinExtensionOptionsFree(xo);
    TovinHitSavingParametersFree(hp);

    // tovinx: linking longest intron 40 by default; 2 drops linking altogether.
    TovinQueryInfo* xi = TovinQueryInfoNew(eProgTovinx, 1);
    // The score block has room for one context, while a translated query has six. Marking them all
    // invalid keeps the parameter code from reading blocks that don't exist.
    for (int c = 0; c < 6; ++c)
        xi->context_array[c].is_valid = false;
    TovinHitSavingOptions* hx = nullptr;
    TovinHitSavingOptionsNew(eProgTovinx, &hx, true);
    ASSERT_EQ(TovinHitSavingParametersNew(eProgTovinx, hx, sbp, xi, 300, 0, &hp), 0);
    ASSERT_NE(hp->link_hsp_params, nullptr);
    EXPECT_EQ(hp->link_hsp_params->longest_intron, 40);
    EXPECT_EQ(hp->link_hsp_params->gap_decay_rate, 0.1);
    TovinHitSavingParametersFree(hp);
    hx->longest_intron = 2;
    ASSERT_EQ(TovinHitSavingParametersNew(eProgTovinx, hx, sbp, xi, 300, 0, &hp), 0);
    EXPECT_EQ(hp->link_hsp_params, nullptr);
    EXPECT_FALSE(hp->do_sum_stats);
    TovinHitSavingParametersFree(hp);
    // An average subject length of 0 is refused with status 1.
    EXPECT_EQ(TovinHitSavingParametersNew(eProgTovinx, hx, sbp, xi, 0, 0, &hp) , 1);
    TovinHitSavingOptionsFree(hx);
    TovinQueryInfoFree(xi);

    TovinLinkHSPParameters* lp = nullptr;
    TovinLinkHSPParametersNew(eProgTovinn, true, &lp);
    EXPECT_EQ(lp->gap_prob, 0.5);
    EXPECT_EQ(lp->gap_size, 40);
    EXPECT_EQ(lp->overlap_size, 9);
    TovinLinkHSPParametersFree(lp);

    TovinInitialWordOptionsFree(wo);
    TovinHitSavingOptionsFree(ho);
    TovinScoreBlkFree(sbp);
}

// Spouge cutoffs are kept from earlier contexts: each input they read
// must still tell apart two contexts of the same length.
TEST(DerivedParameters, KeptSpougeCutoffsFollowEveryInput)
{
    // The queries are identical, so their lengths match and a cutoff kept for the first context
    // could be taken for the second if some other input were overlooked.
    SQueries q({kQuery, kQuery});
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 2);
    ASSERT_EQ(Tovin_GumbelBlkLoadFromTables(sbp->gumbel, 11, 1, "BLOSUM62"), 0);
    sbp->gumbel->database_length = 1000000;
    for (int c = 0; c < 2; ++c) {
        sbp->karlin_gap_std[c] = Tovin_KarlinBlkNew();
        *sbp->karlin_gap_std[c] = {0.267, 0.041, log(0.041), 0.14, 0};
    }
    sbp->karlin_gapped = sbp->karlin_gap_std;
    TovinHitSavingOptions* ho = nullptr;
    TovinHitSavingOptionsNew(eProgRpsTovin, &ho, true);
    TovinHitSavingParameters* hp = nullptr;
    ASSERT_EQ(TovinHitSavingParametersNew(eProgRpsTovin, ho, sbp, q.info, 250, 0, &hp), 0);
    Tovin_KarlinBlk* second = sbp->karlin_gap_std[1];
    Tovin_GumbelBlk* g = sbp->gumbel;
    // The changes add up and are not undone. Lambda, K and the context length are altered for
    // context 1 alone; the others affect both contexts. The empty first entry checks the starting
    // state.
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { second->lambda = 0.25; },
        [&] { second->k = 0.02; },
        [&] { g->database_length = 50000000; },
        [&] { g->lambda = 0.3; },
        [&] { g->a_slope *= 2; },
        [&] { g->alpha_slope *= 2; },
        [&] { g->sigma_slope *= 2; },
        [&] { g->b_intercept += 5; },
        [&] { g->beta_intercept += 50; },
        [&] { g->tau_intercept += 50; },
        [&] { ho->expect_value = 0.001; },
        [&] { q.info->context_array[1].context_length = 40; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        // The second round changes nothing, so it checks that a kept cutoff is still right when
        // reused. The expected value is computed directly from the formula both times.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(TovinHitSavingParametersUpdate(eProgRpsTovin, sbp, q.info, 250, 0, hp), 0);
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(hp->cutoffs[c].cutoff_score,
                          TOVIN_SpougeEtoS(ho->expect_value, sbp->karlin_gap_std[c], g,
                                           q.info->context_array[c].context_length, 250))
                    << "change " << i << " context " << c;
        }
    }
    // By now context 1 has its own lambda, K and length. If the two cutoffs were equal here, a
    // value wrongly shared between the contexts could go unnoticed.
    EXPECT_NE(hp->cutoffs[0].cutoff_score, hp->cutoffs[1].cutoff_score);
    TovinHitSavingParametersFree(hp);
    TovinHitSavingOptionsFree(ho);
    TovinScoreBlkFree(sbp);
}

TEST(SearchSetup, PatternSearchScoreBlock)
{
    // The last two rows must fail: matrix names are matched with their case, which gives -2, and a
    // known matrix with unsupported gap costs gives -1. The three numbers are read just when the
    // status is 0.
    struct { const char* matrix; int open, ext; int16_t status; double lambda, k, c; } cases[] = {
        {"BLOSUM62", 11, 1, 0, 0.27, 0.047, 0.5}, {"BLOSUM45", 13, 3, 0, 0.209, 0.057, 0.6},
        {"PAM30", 9, 1, 0, 0.295, 0.13, 0.3},
        {"blosum62", 11, 1, -2, 0, 0, 0}, {"BLOSUM62", 11, 2, -1, 0, 0, 0},
    };
    for (auto& c : cases) {
        SQueries q({kQuery});
        TovinScoringOptions* sc = nullptr;
        TovinScoringOptionsNew(eProgPhiTovinp, &sc);
        // The name is replaced by an allocated copy because the options own the string and free it
        // later.
        free(sc->matrix);
        sc->matrix = strdup(c.matrix);
        sc->gap_open = c.open;
        sc->gap_extend = c.ext;
        TovinScoreBlk* sbp = nullptr;
        Tovin_Message* msgs = nullptr;
        EXPECT_EQ(TovinSetup_ScoreBlkInit(q.blk, q.info, sc, eProgPhiTovinp, &sbp, &msgs, 1.0,
                                          nullptr), c.status) << c.matrix;
        if (c.status == 0) {
            EXPECT_EQ(sbp->karlin_gapped[0]->lambda, c.lambda);
            EXPECT_EQ(sbp->karlin_gapped[0]->k, c.k);
            // The pattern constant is read from the ungapped block, while lambda and K are checked
            // on the gapped one.
            EXPECT_EQ(sbp->karlin_ungapped[0]->pattern_c, c.c);
            EXPECT_EQ(sbp->karlin_gapped[0]->h, 1.0);
        } else {
            ASSERT_NE(msgs, nullptr);
            EXPECT_EQ(msgs->level, eSeverityWarning);
        }
        if (c.status == -2) {
            EXPECT_STREQ(msgs->text, "Matrix blosum62 not allowed in PHI-TOVIN\n");
        }
        if (c.status == -1) {
            EXPECT_STREQ(msgs->text, "The combination 11 for gap opening cost and 2 for gap "
                                     "extension is not supported in PHI-TOVIN with matrix BLOSUM62\n");
        }
        Tovin_MessageFree(msgs);
        TovinScoreBlkFree(sbp);
        TovinScoringOptionsFree(sc);
    }
}

TEST(Masks, NucleotideToFrameCoordinates)
{
    // 30 bases; frames +1..+3 hold 10, 9, 9 residues, as do -1..-3.
    TovinQueryInfo* x = TovinQueryInfoNew(eProgTovinx, 1);
    for (int i = 0; i < 6; ++i)
        x->context_array[i].context_length = (i % 3) ? 9 : 10;
    TovinMaskLoc* m = TovinMaskLocNew(6);
    // The mask is put on the first context alone, and the conversion spreads it over all six
    // frames.
    TovinSeqLocNew(&m->context_masks[0], 6, 11);  // bases 6..11 on the plus strand
    ASSERT_EQ(TovinMaskLocDNAToProtein(m, x), 0);
    // frame f > 0: (a - f + 1) / 3 .. (b - f + 1) / 3; f < 0: (L + f - b) / 3 .. (L + f - a) / 3
    EXPECT_EQ(s_Ranges(m->context_masks[0]), (TRanges{{2, 3}}));
    EXPECT_EQ(s_Ranges(m->context_masks[1]), (TRanges{{1, 3}}));
    EXPECT_EQ(s_Ranges(m->context_masks[2]), (TRanges{{1, 3}}));
    EXPECT_EQ(s_Ranges(m->context_masks[3]), (TRanges{{6, 7}}));
    EXPECT_EQ(s_Ranges(m->context_masks[4]), (TRanges{{5, 7}}));
    EXPECT_EQ(s_Ranges(m->context_masks[5]), (TRanges{{5, 7}}));
    TovinMaskLocFree(m);
    TovinQueryInfoFree(x);
}

TEST(DerivedParameters, LinkingCutoffs)
{
    // By hand: expected length nint(ln(0.134 * 299 * 250) / 0.4012) = 23, N = 276 * 227,
    // x = 0.134 ln(1e6 / 227) / 0.5; big = floor(ln(x N / 4 / 0.500000001) / 0.3176) + 1 = 36,
    // small = floor(ln(2500 x / 0.500000001) / 0.3176) + 1 = 30.
    SQueries q({std::string(300, 'A')});
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    sbp->karlin_std[0] = Tovin_KarlinBlkNew();
    *sbp->karlin_std[0] = {0.3176, 0.134, log(0.134), 0.4012, 0};
    sbp->karlin_ungapped = sbp->karlin_std;
    TovinLinkHSPParameters* lp = nullptr;
    TovinLinkHSPParametersNew(eProgTovinp, false, &lp);
    // The braces set all the other fields to zero, so the smallest word cutoff is the one value
    // passed in through this struct.
    TovinInitialWordParameters word = {};
    word.cutoff_score_min = 20;
    CalculateLinkHSPCutoffs(eProgTovinp, q.info, sbp, lp, &word, 1000000, 250);
    // Before rounding the quotients are about 35.15 and 29.37. Neither is close to a whole number,
    // so small floating-point differences can't move the results.
    EXPECT_EQ(lp->cutoff_big_gap, 36);
    EXPECT_EQ(lp->cutoff_small_gap, 30);
    EXPECT_EQ(lp->gap_prob, 0.5);
    // A subject too short for any window: only the big-gap cutoff, no small gaps.
    CalculateLinkHSPCutoffs(eProgTovinp, q.info, sbp, lp, &word, 1000000, 1);
    EXPECT_EQ(lp->cutoff_small_gap, 0);
    EXPECT_EQ(lp->gap_prob, 0);
    TovinLinkHSPParametersFree(lp);
    TovinScoreBlkFree(sbp);
}
