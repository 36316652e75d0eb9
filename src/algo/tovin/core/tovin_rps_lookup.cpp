// The profile database's lookup table, laid over the mapped files without
// copying them, and the scanner that sorts seed hits into database buckets.
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "tovin_util_private.hpp"

namespace vorn {

static int s_AlphabetOfMagic(int32_t magic)
{
    return magic == kRPSMagic26 ? 26 : magic == kRPSMagic28 ? 28 : 0;
}

// The header, backbone and overflow area lie inside the mapped file.
static bool s_LookupFitsFile(const TovinRPSLookupFileHeader* lookup, const RPSLookupTable* lut,
                             size_t size)
{
    if (size < sizeof(TovinRPSLookupFileHeader))
        return false;
    const int64_t start = lookup->start_of_backbone;
    if (start < static_cast<int64_t>(sizeof(TovinRPSLookupFileHeader)) || start % 4
        || lut->overflow_count < 0)
        return false;
    const int64_t end = start + (int64_t(lut->cell_count) + 1) * int64_t(sizeof(RPSBackboneCell))
                        + int64_t(lut->overflow_count) * 4;
    return end <= static_cast<int64_t>(size);
}

bool TovinRPSProfilesFitFile(const TovinRPSProfileHeader* profile, int32_t alphabet,
                             size_t size)
{
    if (size < 8)
        return false;
    const int64_t n = profile->num_profiles;
    if (n < 0 || static_cast<int64_t>(size) < 8 + 4 * (n + 1))
        return false;
    const int32_t* starts = TovinRPSProfileStarts(profile);
    if (starts[0] != 0)
        return false;
    for (int64_t i = 0; i < n; ++i)
        if (starts[i + 1] < starts[i])
            return false;
    const int64_t rows = int64_t(starts[n]) + 1;
    return 8 + 4 * (n + 1) + 4 * int64_t(alphabet) * rows <= static_cast<int64_t>(size);
}

int TovinRPSCompanionFilesCheck(const TovinRPSInfo* rps_info, int32_t alphabet)
{
    const TovinRPSProfileHeader* profile = rps_info->profile_header;
    const int64_t n = profile->num_profiles;
    // The rows begin after the words of the profile file's header and
    // offsets; the row after the last profile is never read.
    const int64_t rows = TovinRPSProfileStarts(profile)[n];
    if (rps_info->freq_ratios_header && rps_info->freq_ratios_size
        && static_cast<int64_t>(rps_info->freq_ratios_size) < 4 * (n + 3 + int64_t(alphabet) * rows))
        return kRPSFreqRatiosTooShort;
    if (rps_info->aux_info.karlin_k && rps_info->aux_info.karlin_k_count < n)
        return kRPSKarlinKTooFew;
    return 0;
}

// Rows as the database tools write them sum to 1 give or take rounding and
// pseudocounts (0.89 to 1.18 in real databases); the rescoring has no use
// for rows much further off.
static const double kFreqSumSlack = 0.25;

int TovinRPSFreqRowCheck(const int32_t* row, int32_t alphabet, double* sum)
{
    int64_t total = 0;
    bool negative = false;
    for (int32_t c = 0; c < alphabet; ++c) {
        negative |= row[c] < 0;
        total += row[c];
    }
    if (sum)
        *sum = total / 1e9;
    if (negative)
        return kRPSFreqNegative;
    return total != 0 && std::fabs(total / 1e9 - 1.0) > kFreqSumSlack ? kRPSFreqSumOff : 0;
}

void TovinRPSDropFilePages(const void* file, size_t size, const void* from, size_t bytes,
                           bool whole_blocks)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t block = uintptr_t(1) << 21;
    const uintptr_t start = reinterpret_cast<uintptr_t>(file);
    const uintptr_t at = reinterpret_cast<uintptr_t>(from);
    const uintptr_t end = at + bytes;
    // Blocks out to their ends, or the range's whole pages: the rest of a
    // page may still be read.
    const uintptr_t from_lo = whole_blocks ? at / block * block : (at + page - 1) / page * page;
    const uintptr_t from_hi = whole_blocks ? (end + block - 1) / block * block : end / page * page;
    // Pages wholly inside the mapping only: the rest may be another's.
    const uintptr_t lo = std::max(from_lo, (start + page - 1) / page * page);
    const uintptr_t hi = std::min(from_hi, (start + size) / page * page);
    if (file && hi > lo)
        madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
}

// Four words side by side; comparisons give a lane of all ones or zeros.
typedef int32_t TWordQuad __attribute__((vector_size(16)));

static inline TWordQuad s_LoadQuad(const int32_t* from)
{
    TWordQuad v;
    memcpy(&v, from, sizeof v);
    return v;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOVIN_BOUNDS_AVX2 1
// The bounds of the first words, sixteen a step in two pairs of eight-lane
// bounds; returns how many it read, 0 for fewer than sixteen.
__attribute__((target("avx2"))) static int64_t s_WordBoundsAvx2(const int32_t* words,
                                                                int64_t count, int32_t* lo,
                                                                int32_t* hi)
{
    if (count < 16)
        return 0;
    __m256i lo0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words)), hi0 = lo0;
    __m256i lo1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 8)), hi1 = lo1;
    int64_t i = 16;
    for (; i + 16 <= count; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i + 8));
        lo0 = _mm256_min_epi32(lo0, a);
        hi0 = _mm256_max_epi32(hi0, a);
        lo1 = _mm256_min_epi32(lo1, b);
        hi1 = _mm256_max_epi32(hi1, b);
    }
    alignas(32) int32_t l[8], h[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), _mm256_min_epi32(lo0, lo1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), _mm256_max_epi32(hi0, hi1));
    for (int k = 0; k < 8; ++k) {
        *lo = std::min(*lo, l[k]);
        *hi = std::max(*hi, h[k]);
    }
    return i;
}

#endif

void TovinRPSWordBounds(const int32_t* words, int64_t count, int32_t* least, int32_t* most,
                        bool scalar_only)
{
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    int64_t i = 0;
#ifdef TOVIN_BOUNDS_AVX2
    if (!scalar_only && Tovin_CpuHasAvx2())
        i = s_WordBoundsAvx2(words, count, &lo, &hi);
#endif
    if (!scalar_only && i == 0 && count >= 8) {
        // Eight words a step in two pairs of bounds: the start checks every
        // score and every hit of the database.
        TWordQuad lo0 = s_LoadQuad(words), hi0 = lo0, lo1 = s_LoadQuad(words + 4), hi1 = lo1;
        for (i = 8; i + 8 <= count; i += 8) {
            const TWordQuad a = s_LoadQuad(words + i), b = s_LoadQuad(words + i + 4);
            const TWordQuad a_lo = a < lo0, a_hi = a > hi0, b_lo = b < lo1, b_hi = b > hi1;
            lo0 = (a & a_lo) | (lo0 & ~a_lo);
            hi0 = (a & a_hi) | (hi0 & ~a_hi);
            lo1 = (b & b_lo) | (lo1 & ~b_lo);
            hi1 = (b & b_hi) | (hi1 & ~b_hi);
        }
        for (int l = 0; l < 4; ++l) {
            lo = std::min({lo, lo0[l], lo1[l]});
            hi = std::max({hi, hi0[l], hi1[l]});
        }
    }
    for (; i < count; ++i) {
        lo = std::min(lo, words[i]);
        hi = std::max(hi, words[i]);
    }
    *least = lo;
    *most = hi;
}

#if defined(__SSE2__)
// Eight words a step, less `less`, packed with saturation, which keeps every
// word in the 16-bit range as it is; returns how many it wrote.  Of eight
// or more, the last step ends at the last word and writes some of the step
// before again: most runs of the cut hits are a few steps, and their last
// words one by one cost about as much as the steps.
static inline int64_t s_NarrowSse2(const int32_t* words, int64_t count, int32_t less, int16_t* to)
{
    const __m128i minus = _mm_set1_epi32(less);
    const auto step = [&](int64_t i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packs_epi32(_mm_sub_epi32(a, minus), _mm_sub_epi32(b, minus)));
    };
    int64_t i = 0;
    for (; i + 8 <= count; i += 8)
        step(i);
    if (i == count || i == 0)
        return i;
    step(count - 8);
    return count;
}
#endif

static inline void s_NarrowWords(const int32_t* words, int64_t count, int32_t less, int16_t* to,
                                 bool scalar_only)
{
    int64_t i = 0;
#if defined(__SSE2__)
    if (!scalar_only)
        i = s_NarrowSse2(words, count, less, to);
#else
    (void)scalar_only;
#endif
    for (; i < count; ++i)
        to[i] = static_cast<int16_t>(words[i] - less);
}

void TovinRPSNarrowWords(const int32_t* words, int64_t count, int16_t* to, bool scalar_only,
                         int32_t less)
{
    s_NarrowWords(words, count, less, to, scalar_only);
}

#if defined(__SSE2__)
// Four neighbours a step: any word above the next sets its lane; returns
// how many words it compared with the next, 0 when it found one above.
static inline int64_t s_AscendSse2(const int32_t* words, int64_t count, bool* up)
{
    __m128i above = _mm_setzero_si128();
    int64_t i = 0;
    for (; i + 5 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 1));
        above = _mm_or_si128(above, _mm_cmpgt_epi32(a, b));
    }
    *up = _mm_movemask_epi8(above) == 0;
    return i;
}
#endif

#ifdef TOVIN_BOUNDS_AVX2
// Sixteen words a step, as s_AscendSse2: the start reads every hit of the
// database so.
__attribute__((target("avx2"))) static int64_t s_AscendAvx2(const int32_t* words,
                                                            int64_t count, bool* up)
{
    __m256i above0 = _mm256_setzero_si256(), above1 = above0;
    int64_t i = 0;
    for (; i + 17 <= count; i += 16) {
        const __m256i_u* here = reinterpret_cast<const __m256i_u*>(words + i);
        const __m256i_u* next = reinterpret_cast<const __m256i_u*>(words + i + 1);
        above0 = _mm256_or_si256(
            above0, _mm256_cmpgt_epi32(_mm256_loadu_si256(here), _mm256_loadu_si256(next)));
        above1 = _mm256_or_si256(
            above1, _mm256_cmpgt_epi32(_mm256_loadu_si256(here + 1), _mm256_loadu_si256(next + 1)));
    }
    const __m256i above = _mm256_or_si256(above0, above1);
    *up = _mm256_testz_si256(above, above) != 0;
    return i;
}
#endif

bool TovinRPSAscending(const int32_t* words, int64_t count, bool scalar_only)
{
    int64_t i = 0;
    bool up = true;
#ifdef TOVIN_BOUNDS_AVX2
    if (!scalar_only && Tovin_CpuHasAvx2())
        i = s_AscendAvx2(words, count, &up);
#endif
#if defined(__SSE2__)
    if (!scalar_only && up)
        i += s_AscendSse2(words + i, count - i, &up);
#else
    (void)scalar_only;
#endif
    for (; up && i + 1 < count; ++i)
        up = words[i] <= words[i + 1];
    return up;
}

static inline uint64_t s_PackCounts(const int32_t* sizes, int32_t* long_runs, bool scalar_only)
{
#if defined(__SSE2__)
    if (!scalar_only) {
        // Counts to 16 bits with saturation, which keeps 15 and above
        // there; each pair of bytes then folds into one byte's nibbles.
        const auto load = [&](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sizes + 4 * k));
        };
        const __m128i a = _mm_packs_epi32(load(0), load(1));
        const __m128i b = _mm_packs_epi32(load(2), load(3));
        const __m128i fourteen = _mm_set1_epi16(14), fifteen = _mm_set1_epi16(15);
        // A byte of one for each count from 15, summed in two halves.
        const __m128i longs = _mm_sad_epu8(
            _mm_and_si128(_mm_packs_epi16(_mm_cmpgt_epi16(a, fourteen), _mm_cmpgt_epi16(b, fourteen)),
                          _mm_set1_epi8(1)),
            _mm_setzero_si128());
        *long_runs = _mm_cvtsi128_si32(longs) + _mm_extract_epi16(longs, 4);
        const __m128i bytes =
            _mm_packus_epi16(_mm_min_epi16(a, fifteen), _mm_min_epi16(b, fifteen));
        const __m128i nibbles = _mm_and_si128(_mm_or_si128(bytes, _mm_srli_epi16(bytes, 4)),
                                              _mm_set1_epi16(0xFF));
        return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(nibbles, nibbles)));
    }
#else
    (void)scalar_only;
#endif
    uint64_t counts = 0;
    int32_t longs = 0;
    for (int b = 0; b < 16; ++b) {
        counts |= uint64_t(std::min(sizes[b], 15)) << 4 * b;
        longs += sizes[b] >= 15;
    }
    *long_runs = longs;
    return counts;
}

uint64_t TovinRPSPackCounts(const int32_t* sizes, int32_t* long_runs, bool scalar_only)
{
    return s_PackCounts(sizes, long_runs, scalar_only);
}

// Every hit names the last row of a word inside the profiles, and every
// overflow run lies inside the overflow area.  With `area_fits` (the area
// was checked to lie in the file) one pass bounds the whole area first, and
// the runs are bounded one by one only if some word of it is out of range.
static bool s_HitsInsideProfiles(const RPSLookupTable* lut, int32_t length, bool area_fits)
{
    const int32_t lowest = lut->word_size - 1;
    bool area_inside = false;
    if (area_fits && lut->overflow_count > 0) {
        int32_t lo = 0, hi = 0;
        TovinRPSWordBounds(lut->overflow_hits, lut->overflow_count, &lo, &hi);
        area_inside = lo >= lowest && hi <= length;
    }
    for (int32_t i = 0; i < lut->cell_count; ++i) {
        const RPSBackboneCell& cell = lut->cells[i];
        const int32_t n = cell.num_used;
        if (n <= 0)
            continue;
        const int32_t inline_count = n > 3 ? 1 : n;
        for (int32_t k = 0; k < inline_count; ++k)
            if (cell.entries[k] < lowest || cell.entries[k] > length)
                return false;
        if (n <= 3)
            continue;
        const int64_t first = cell.entries[1] >> 2;
        if (first < 0 || first + n - 1 > lut->overflow_count)
            return false;
        if (area_inside)
            continue;
        int32_t lo = 0, hi = 0;
        TovinRPSWordBounds(lut->overflow_hits + first, n - 1, &lo, &hi);
        if (lo < lowest || hi > length)
            return false;
    }
    return true;
}

// Memory on pages of 2 MB where the system gives them: the scan reads a
// range's hits, a megabyte, word by word at random, and on small pages its
// reads ahead waited for page walks.  Not zeroed; freed by free().
static void* s_HugeAlloc(size_t bytes)
{
    const size_t huge = size_t(1) << 21;
    if (bytes < huge)
        return malloc(bytes);
    const size_t rounded = (bytes + huge - 1) / huge * huge;
    void* block = aligned_alloc(huge, rounded);
    if (!block)
        return malloc(bytes);
#ifdef MADV_HUGEPAGE
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

// The ungapped extension walks a new row at every step, through rows far
// larger than the caches: in 16 bits it moves half the memory.  Without a
// copy (a score out of range, no memory) it reads the rows themselves.
// `lo` and `hi` bound the rows' `count` scores.  On large pages, as the
// extension reads them at random and a start faulted them in page by page.
static void s_NarrowRows(RPSLookupTable* lut, int64_t count, int32_t lo, int32_t hi)
{
    if (count > 0 && (lo < INT16_MIN || hi > INT16_MAX))
        return;
    int16_t* narrow = static_cast<int16_t*>(s_HugeAlloc(count * sizeof(int16_t)));
    if (!narrow)
        return;
    TovinRPSNarrowWords(lut->score_rows[0], count, narrow, false);
    lut->narrow_rows = narrow;
}

// Cell c's word offsets (its hits less word_size - 1) into `to`, in the
// cell's order, and after them -1, of no bucket (the offsets are checked
// not to be negative): their count.
static int32_t s_CellOffsets(const RPSLookupTable* lut, int32_t c, int32_t* __restrict to)
{
    const RPSBackboneCell& cell = lut->cells[c];
    const int32_t n = std::max(cell.num_used, 0);
    const int32_t w1 = lut->word_size - 1;
    const int32_t inline_count = n > 3 ? 1 : n;
    for (int32_t i = 0; i < inline_count; ++i)
        to[i] = cell.entries[i] - w1;
    if (n > 3) {
        const int32_t* __restrict more = lut->overflow_hits + (cell.entries[1] >> 2);
        for (int32_t i = 0; i < n - 1; ++i)
            to[i + 1] = more[i] - w1;
    }
    to[n] = -1;
    return n;
}

// The hits of a cell after its first, in the overflow area or inline.
static inline const int32_t* s_MoreHits(const RPSLookupTable* lut, const RPSBackboneCell& cell)
{
    return cell.num_used > 3 ? lut->overflow_hits + (cell.entries[1] >> 2) : cell.entries + 1;
}

// Calls f(bucket, first, count) for each bucket's run of the n offsets,
// grouped by bucket and followed by one of no bucket; false for a count
// past 16 bits.
template <class F>
static inline bool s_ForRuns(const int32_t* at, int32_t n, F&& f)
{
    for (int32_t i = 0; i < n;) {
        const int32_t bucket = at[i] >> kRPSBucketBits;
        int32_t end = i + 1;
        while (at[end] >> kRPSBucketBits == bucket)
            ++end;
        if (end - i > 0xFFFF)
            return false;
        f(bucket, i, end - i);
        i = end;
    }
    return true;
}

// The cut hits (see RPSLookupTable::range_hits).  A hit outside the
// profiles (unless `inside`, when they were checked already), a bucket of
// more hits of one word than a count's word holds, or no memory, leaves
// the table without them.  Made at every start from every hit of the
// database: each cell is read twice, to size the ranges and to
// fill them, and nothing written is zeroed first.  A cell whose hits do
// not ascend is grouped by bucket in a copy, each bucket's in the cell's
// order, so that every bucket receives them as a scan of the cell would.
static void s_CutHits(RPSLookupTable* lut, int32_t length, bool inside)
{
    enum { kBuckets = 1 << (kRPSRangeBits - kRPSBucketBits), kCountWords = 4 };
    static_assert(kBuckets * 4 == 16 * kCountWords, "a range's counts fill its count words");
    static_assert(kBuckets == 16, "a range's counts pack as TovinRPSPackCounts packs them");
    if (!inside && !s_HitsInsideProfiles(lut, length, false))
        return;
    const int32_t cells = lut->cell_count;
    const int32_t ranges = (length >> kRPSRangeBits) + 1;
    const size_t per_range = size_t(cells) + 1;
    // Each range of an ascending cell as the first pass found it, for the
    // second to write without counting again: a cell has hits in at most
    // as many ranges as it has hits.
    struct SRangeCut {
        int32_t  range;
        int32_t  end;
        uint64_t counts;  // the count words, the first lowest
        bool     long_run;
    };
    int32_t most = 0;
    size_t cut_room = 0;
    for (int32_t c = 0; c < cells; ++c) {
        most = std::max(most, lut->cells[c].num_used);
        cut_room += size_t(std::min(std::max(lut->cells[c].num_used, 0), ranges));
    }
    SRangeCut* cuts =
        static_cast<SRangeCut*>(malloc(std::max<size_t>(cut_room, 1) * sizeof(SRangeCut)));
    size_t cut_count = 0;
    int32_t* grouped = static_cast<int32_t*>(malloc((size_t(most) + 1) * sizeof(int32_t)));
    uint8_t* ascending = static_cast<uint8_t*>(malloc(cells));
    int32_t* starts = static_cast<int32_t*>(calloc(ranges * per_range, sizeof(int32_t)));
    uint16_t* hits = nullptr;
    const auto give_up = [&] {
        free(cuts);
        free(grouped);
        free(ascending);
        free(starts);
        free(hits);
    };
    if (!cuts || !grouped || !ascending || !starts) {
        give_up();
        return;
    }
    // The offsets of cell c, which do not ascend, grouped by bucket.
    const auto group = [&](int32_t c) {
        const int32_t n = s_CellOffsets(lut, c, grouped);
        std::stable_sort(grouped, grouped + n, [](int32_t x, int32_t y) {
            return x >> kRPSBucketBits < y >> kRPSBucketBits;
        });
        return n;
    };
    // Each bucket's run: a word of its count when 15 or more, then its
    // hits; each range of a cell with hits starts with the count words.
    // Most cells ascend, and each of their ranges and buckets is then one
    // stretch of the hits: a range's bucket counts come from one pass over
    // its stretch, read in the cell itself.
    const int32_t w1 = lut->word_size - 1;
    int32_t sizes[kBuckets];
    int64_t total = 0;
    for (int32_t c = 0; c < cells; ++c) {
        const RPSBackboneCell& cell = lut->cells[c];
        const int32_t* const more = s_MoreHits(lut, cell);
        const int32_t count = std::max(cell.num_used, 0);
        const bool up =
            count < 2
            || (more[0] >= cell.entries[0] && TovinRPSAscending(more, count - 1, false));
        ascending[c] = up;
        for (int32_t i = 0; up && i < count;) {
            // The hit i begins a range's stretch; hits 1 .. are more[0 ..],
            // none negative.
            const uint32_t first = static_cast<uint32_t>(i == 0 ? cell.entries[0] : more[i - 1]);
            const int32_t r = static_cast<int32_t>((first - w1) >> kRPSRangeBits);
            const uint32_t lift = (static_cast<uint32_t>(r) << kRPSRangeBits) + w1;
            const uint32_t limit = lift + (1u << kRPSRangeBits);
            std::fill(sizes, sizes + kBuckets, 0);
            ++sizes[(first - lift) >> kRPSBucketBits];
            const int32_t* at = more + i;
            const int32_t* const stop = more + (count - 1);
#if defined(__SSE2__)
            // at < stop8 while eight are left: a compare of pointers, where
            // stop - at was made again at every step.
            const int32_t* const stop8 = stop - more >= 8 ? stop - 7 : more;
            // Eight a step while the eighth lies in the range, and so the
            // seven before it, as the hits ascend: their buckets, below
            // 16, in one vector of 16-bit lanes, each taken out to count.
            const __m128i lifted = _mm_set1_epi32(static_cast<int32_t>(lift));
            for (; at < stop8 && static_cast<uint32_t>(at[7]) < limit; at += 8) {
                const auto bucket = [&](int k) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
                    return _mm_srli_epi32(_mm_sub_epi32(v, lifted), kRPSBucketBits);
                };
                const __m128i b = _mm_packs_epi32(bucket(0), bucket(4));
                ++sizes[_mm_extract_epi16(b, 0)];
                ++sizes[_mm_extract_epi16(b, 1)];
                ++sizes[_mm_extract_epi16(b, 2)];
                ++sizes[_mm_extract_epi16(b, 3)];
                ++sizes[_mm_extract_epi16(b, 4)];
                ++sizes[_mm_extract_epi16(b, 5)];
                ++sizes[_mm_extract_epi16(b, 6)];
                ++sizes[_mm_extract_epi16(b, 7)];
            }
#endif
            // Four a step while the fourth lies in the range, and so the
            // three before it.
            for (; stop - at >= 4 && static_cast<uint32_t>(at[3]) < limit; at += 4) {
                ++sizes[(static_cast<uint32_t>(at[0]) - lift) >> kRPSBucketBits];
                ++sizes[(static_cast<uint32_t>(at[1]) - lift) >> kRPSBucketBits];
                ++sizes[(static_cast<uint32_t>(at[2]) - lift) >> kRPSBucketBits];
                ++sizes[(static_cast<uint32_t>(at[3]) - lift) >> kRPSBucketBits];
            }
            for (; at < stop; ++at) {
                const uint32_t hit = static_cast<uint32_t>(*at);
                if (hit >= limit)
                    break;
                ++sizes[(hit - lift) >> kRPSBucketBits];
            }
            const int32_t end = static_cast<int32_t>(at - more) + 1;
            if (end - i > 0xFFFF
                && std::any_of(sizes, sizes + kBuckets, [](int32_t k) { return k > 0xFFFF; })) {
                give_up();
                return;
            }
            int32_t long_runs = 0;
            const uint64_t counts = s_PackCounts(sizes, &long_runs, false);
            const SRangeCut cut{r, end, counts, long_runs > 0};
            cuts[cut_count++] = cut;
            const int32_t words = end - i + kCountWords + long_runs;
            starts[r * per_range + c + 1] += words;
            total += words;
            i = end;
        }
        if (up)
            continue;
        const int32_t n = group(c);
        int32_t seen = -1;
        const bool fits = s_ForRuns(grouped, n, [&](int32_t bucket, int32_t, int32_t k) {
            const int32_t r = bucket / kBuckets;
            const int32_t words = k + (k >= 15) + (r != seen ? kCountWords : 0);
            seen = r;
            starts[r * per_range + c + 1] += words;
            total += words;
        });
        if (!fits) {
            give_up();
            return;
        }
    }
    if (total < INT32_MAX - kRPSRunPad)
        hits = static_cast<uint16_t*>(s_HugeAlloc((total + kRPSRunPad) * sizeof(uint16_t)));
    if (!hits) {
        give_up();
        return;
    }
    std::fill(hits + total, hits + total + kRPSRunPad, uint16_t(0));
    // Each range's cells follow the last cell of the range before.  A
    // cell's start is kept one place on, as where its hits go next: filled,
    // the cell leaves its end there, which is the next cell's start.  A copy
    // of the starts to move was megabytes for a large database.
    int32_t at = 0;
    for (int32_t r = 0; r < ranges; ++r) {
        int32_t* const row = starts + r * per_range;
        row[0] = at;
        for (size_t c = 1; c < per_range; ++c) {
            const int32_t words = row[c];
            row[c] = at;
            at += words;
        }
    }
    // Where cell c of range r writes next.
    const auto cursor = [&](int32_t r, int32_t c) -> int32_t& {
        return starts[r * per_range + c + 1];
    };
    const SRangeCut* cut = cuts;
    for (int32_t c = 0; c < cells; ++c) {
        if (ascending[c]) {
            // The offsets straight from the cell, without a copy.
            const RPSBackboneCell& cell = lut->cells[c];
            const int32_t n = std::max(cell.num_used, 0);
            const int32_t* more = s_MoreHits(lut, cell);
            for (int32_t i = 0; i < n; i = cut->end, ++cut) {
                const int32_t r = cut->range, end = cut->end;
                const int32_t shift = r << kRPSRangeBits;
                uint16_t* to = hits + cursor(r, c);
                for (int32_t l = 0; l < kCountWords; ++l)
                    to[l] = static_cast<uint16_t>(cut->counts >> 16 * l);
                to += kCountWords;
                // Hits k .. k + count - 1 of the stretch, which lie in the
                // range: each offset fits 16 bits.
                const auto put = [&](int32_t k, int32_t count) __attribute__((always_inline)) {
                    if (k == 0 && count > 0) {
                        *to++ = static_cast<uint16_t>(cell.entries[0] - w1 - shift);
                        ++k;
                        --count;
                    }
                    s_NarrowWords(more + k - 1, count, w1 + shift, reinterpret_cast<int16_t*>(to),
                                  false);
                    to += count;
                };
                if (!cut->long_run) {
                    put(i, end - i);
                } else {
                    // Each bucket is one stretch of the ascending hits: a
                    // count held to 15 is exact, and a long bucket ends
                    // before the first hit of the buckets after it.
                    for (int32_t b = 0, k = i; b < kBuckets; ++b) {
                        int32_t size = static_cast<int32_t>(cut->counts >> 4 * b & 15);
                        if (size == 15) {
                            const int32_t bound = w1 + shift + ((b + 1) << kRPSBucketBits);
                            const int32_t from = k == 0 ? 1 : k;
                            size = static_cast<int32_t>(
                                       std::lower_bound(more + from - 1, more + end - 1, bound)
                                       - more)
                                   + 1 - k;
                            *to++ = static_cast<uint16_t>(size);
                        }
                        if (size > 0 && size < 8 && k > 0 && end - k >= 8) {
                            // One step of eight, the rest of them the next
                            // buckets' hits, which those write again after.
                            s_NarrowWords(more + k - 1, 8, w1 + shift,
                                          reinterpret_cast<int16_t*>(to), false);
                            to += size;
                        } else {
                            put(k, size);
                        }
                        k += size;
                    }
                }
                cursor(r, c) = static_cast<int32_t>(to - hits);
            }
            continue;
        }
        const int32_t n = group(c);
        int32_t seen = -1;
        uint16_t* counts = nullptr;
        s_ForRuns(grouped, n, [&](int32_t bucket, int32_t first, int32_t k) {
            const int32_t r = bucket / kBuckets, b = bucket % kBuckets;
            int32_t to = cursor(r, c);
            if (r != seen) {
                counts = hits + to;
                std::fill(counts, counts + kCountWords, uint16_t(0));
                to += kCountWords;
                seen = r;
            }
            counts[b / 4] |= static_cast<uint16_t>(std::min(k, 15) << 4 * (b % 4));
            if (k >= 15)
                hits[to++] = static_cast<uint16_t>(k);
            const int32_t shift = r << kRPSRangeBits;
            for (int32_t i = first; i < first + k; ++i)
                hits[to++] = static_cast<uint16_t>(grouped[i] - shift);
            cursor(r, c) = to;
        });
    }
    free(cuts);
    free(grouped);
    free(ascending);
    lut->range_starts = starts;
    lut->range_hits = hits;
    lut->range_count = ranges;
}

// Where a bucket keeps its hits.
static TovinOffsetPair*& s_Entries(RPSBucket& bucket)
{
    return bucket.pairs;
}
static uint32_t*& s_Entries(RPSPackedBucket& bucket)
{
    return bucket.hits;
}

// A bucket of the initial capacity holds a slice of its set's block; one
// that grew holds a block of its own.
static bool s_OwnsEntries(int32_t capacity)
{
    return capacity > kRPSBucketInit;
}

// `count` empty buckets of the initial capacity, in one block with their
// entries: thousands of small blocks grew a thread's heap a page at a time,
// each step a system call that holds the process's memory-map lock
// against every other thread's page faults.
template <class TBucket>
static TBucket* s_NewBucketSet(int32_t count)
{
    using TEntry = std::remove_pointer_t<
        std::remove_reference_t<decltype(s_Entries(std::declval<TBucket&>()))>>;
    const size_t head = (size_t(count) * sizeof(TBucket) + 63) / 64 * 64;
    char* block = static_cast<char*>(
        malloc(head + size_t(count) * kRPSBucketInit * sizeof(TEntry)));
    if (!block)
        return nullptr;
    TBucket* set = reinterpret_cast<TBucket*>(block);
    TEntry* slices = reinterpret_cast<TEntry*>(block + head);
    for (int32_t b = 0; b < count; ++b) {
        set[b].used = 0;
        set[b].capacity = kRPSBucketInit;
        s_Entries(set[b]) = slices + size_t(b) * kRPSBucketInit;
    }
    return set;
}

template <class TBucket>
static void s_FreeBucketSet(TBucket* set, int32_t count)
{
    if (set)
        for (int32_t b = 0; b < count; ++b)
            if (s_OwnsEntries(set[b].capacity))
                free(s_Entries(set[b]));
    free(set);
}

// Buckets [from, to) of a set of `count` back to empty slices of the
// initial capacity, the grown ones' blocks freed and the slices' whole
// pages given to the system, which maps zeros again where a later scan
// writes.  Scans of whole subjects fill every bucket and leave them
// resident; scans of cut hits fill the first few alone.
template <class TBucket>
static void s_TrimBucketSet(TBucket* set, int32_t count, int32_t from, int32_t to)
{
    using TEntry = std::remove_pointer_t<
        std::remove_reference_t<decltype(s_Entries(std::declval<TBucket&>()))>>;
    if (!set || from >= to)
        return;
    const size_t head = (size_t(count) * sizeof(TBucket) + 63) / 64 * 64;
    TEntry* slices = reinterpret_cast<TEntry*>(reinterpret_cast<char*>(set) + head);
    for (int32_t b = from; b < to; ++b) {
        if (s_OwnsEntries(set[b].capacity))
            free(s_Entries(set[b]));
        set[b].used = 0;
        set[b].capacity = kRPSBucketInit;
        s_Entries(set[b]) = slices + size_t(b) * kRPSBucketInit;
    }
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(slices + size_t(from) * kRPSBucketInit)
                          + page - 1) / page * page;
    const uintptr_t hi = reinterpret_cast<uintptr_t>(slices + size_t(to) * kRPSBucketInit)
                         / page * page;
    if (hi > lo)
        madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
}

// Empty buckets of the initial capacity, bucket_count of them, and their
// diagonal ring.
static int s_NewBuckets(RPSLookupTable* lut)
{
    lut->buckets = s_NewBucketSet<RPSBucket>(lut->bucket_count);
    lut->diagonal_ring = static_cast<DiagStruct*>(malloc(kRPSRingSize * sizeof(DiagStruct)));
    return lut->buckets && lut->diagonal_ring ? 0 : -3;
}

int RPSLookupTableBatchReady(RPSLookupTable* lut)
{
    if (!lut->batch_buckets)
        lut->batch_buckets = s_NewBucketSet<RPSPackedBucket>(lut->bucket_count * kRPSBatchSize);
    if (!lut->batch_rings)
        lut->batch_rings = static_cast<DiagStruct*>(
            malloc(size_t(kRPSBatchSize) * kRPSRingSize * sizeof(DiagStruct)));
    return lut->batch_buckets && lut->batch_rings ? 0 : -3;
}

// A share's buckets and rings are thousands of blocks and megabytes: made
// afresh for every search, they were allocated and freed again, grew again
// from their first size, and faulted their pages in again whenever the
// allocator had handed them back, all of it under the process's one
// memory-map lock when many threads do it at once.  The sets of ended
// shares wait here for the next share; there are never more of them than
// shares that were alive at once.
struct RPSSpareBuckets {
    struct SSet {
        RPSBucket*       buckets;
        DiagStruct*      diagonal_ring;
        RPSPackedBucket* batch_buckets;
        DiagStruct*      batch_rings;
    };
    std::mutex        lock;
    std::vector<SSet> sets;
    /// Set once the table has its cut hits: the sets kept from then on are
    /// trimmed to what a scan of cut hits fills (see s_TrimSet).
    bool              cut = false;
};

static RPSSpareBuckets::SSet s_SetOf(const RPSLookupTable* lut)
{
    return {lut->buckets, lut->diagonal_ring, lut->batch_buckets, lut->batch_rings};
}

static void s_FreeSet(const RPSSpareBuckets::SSet& set, int32_t bucket_count)
{
    s_FreeBucketSet(set.buckets, set.buckets ? bucket_count : 0);
    s_FreeBucketSet(set.batch_buckets, set.batch_buckets ? bucket_count * kRPSBatchSize : 0);
    free(set.diagonal_ring);
    free(set.batch_rings);
}

// The set of a table of bucket_count buckets trimmed to the buckets a scan
// of cut hits fills: the first of each batch subject's.
static void s_TrimSet(const RPSSpareBuckets::SSet& set, int32_t bucket_count)
{
    enum { kRangeBuckets = 1 << (kRPSRangeBits - kRPSBucketBits) };
    s_TrimBucketSet(set.buckets, set.buckets ? bucket_count : 0, 0,
                    set.buckets ? bucket_count : 0);
    if (!set.batch_buckets)
        return;
    for (int32_t m = 0; m < kRPSBatchSize; ++m)
        s_TrimBucketSet(set.batch_buckets, bucket_count * kRPSBatchSize,
                        m * bucket_count + std::min<int32_t>(kRangeBuckets, bucket_count),
                        (m + 1) * bucket_count);
}

// A spare set into the share, or false when there is none.
static bool s_TakeSpare(RPSLookupTable* lut)
{
    if (!lut->spares)
        return false;
    std::lock_guard<std::mutex> hold(lut->spares->lock);
    if (lut->spares->sets.empty())
        return false;
    const RPSSpareBuckets::SSet set = lut->spares->sets.back();
    lut->spares->sets.pop_back();
    lut->buckets = set.buckets;
    lut->diagonal_ring = set.diagonal_ring;
    lut->batch_buckets = set.batch_buckets;
    lut->batch_rings = set.batch_rings;
    return true;
}

// The share's set back to the spares, or false when it cannot be kept.
static bool s_GiveSpare(RPSLookupTable* lut)
{
    if (!lut->spares || !lut->buckets || !lut->diagonal_ring)
        return false;
    try {
        std::lock_guard<std::mutex> hold(lut->spares->lock);
        // A share made before the cut hits scanned whole subjects.
        if (lut->spares->cut && !lut->range_hits)
            s_TrimSet(s_SetOf(lut), lut->bucket_count);
        lut->spares->sets.push_back(s_SetOf(lut));
    } catch (...) {
        return false;
    }
    return true;
}

static int s_LookupTableNew(const TovinRPSInfo* rps_info, RPSLookupTable** lut_out, bool whole)
{
    RPSLookupTable* lut = static_cast<RPSLookupTable*>(calloc(1, sizeof(RPSLookupTable)));
    *lut_out = lut;
    if (!lut)
        return -3;
    if (!rps_info || !rps_info->lookup_header)
        return -1;
    const TovinRPSLookupFileHeader* lookup = rps_info->lookup_header;
    if (rps_info->lookup_size && rps_info->lookup_size < sizeof(TovinRPSLookupFileHeader))
        return -1;
    lut->alphabet_letters = s_AlphabetOfMagic(lookup->magic_number);
    if (lut->alphabet_letters == 0)
        return -1;

    lut->word_size = 3;
    lut->bits_per_letter = ilog2(lut->alphabet_letters) + 1;
    lut->cell_count = 1 << (lut->bits_per_letter * lut->word_size);
    lut->index_mask = lut->cell_count - 1;
    lut->cells = reinterpret_cast<const RPSBackboneCell*>(
        reinterpret_cast<const char*>(lookup) + lookup->start_of_backbone);
    lut->overflow_hits = reinterpret_cast<const int32_t*>(lut->cells + lut->cell_count + 1);
    lut->overflow_count = lookup->num_hits;
    if (rps_info->lookup_size && !s_LookupFitsFile(lookup, lut, rps_info->lookup_size))
        return -1;

    lut->presence_bits = static_cast<uint32_t*>(calloc(lut->cell_count / 32, sizeof(uint32_t)));
    if (!lut->presence_bits)
        return -3;
    for (int32_t i = 0; i < lut->cell_count; ++i)
        if (lut->cells[i].num_used > 0)
            lut->presence_bits[i >> 5] |= 1u << (i & 31);

    const TovinRPSProfileHeader* profile = rps_info->profile_header;
    if (!profile || (rps_info->profile_size && rps_info->profile_size < 8)
        || s_AlphabetOfMagic(profile->magic_number) == 0)
        return -2;
    if (profile->num_profiles < 0)
        return -2;
    if (rps_info->profile_size
        && !TovinRPSProfilesFitFile(profile, lut->alphabet_letters, rps_info->profile_size))
        return -2;
    lut->profile_count = profile->num_profiles;
    lut->profile_starts = TovinRPSProfileStarts(profile);
    const int32_t length = lut->profile_starts[lut->profile_count];
    if (length < 0)
        return -2;
    // Every score lies in the engine's score range: the extensions add
    // scores up in 32 bits and would overflow on larger ones.
    const int64_t scores = (int64_t(length) + 1) * lut->alphabet_letters;
    int32_t lo = 0, hi = 0;
    TovinRPSWordBounds(lut->profile_starts + lut->profile_count + 1, scores, &lo, &hi);
    if (rps_info->profile_size && scores > 0 && (lo < kScoreMin || hi > kScoreMax))
        return -2;
    if (const int status = TovinRPSCompanionFilesCheck(rps_info, lut->alphabet_letters))
        return status;
    const bool checked = rps_info->lookup_size != 0;
    if (checked && !s_HitsInsideProfiles(lut, length, true))
        return -1;
    lut->hits_inside = checked;
    lut->score_least = lo;
    lut->score_most = hi;
    lut->score_rows = static_cast<int32_t**>(malloc((length + 1) * sizeof(int32_t*)));
    if (!lut->score_rows)
        return -3;
    // The rows are read-only; the row type is shared with the score block,
    // which also holds rows it owns.
    int32_t* row = const_cast<int32_t*>(lut->profile_starts + lut->profile_count + 1);
    for (int32_t r = 0; r <= length; ++r, row += lut->alphabet_letters)
        lut->score_rows[r] = row;
    if (whole) {
        s_NarrowRows(lut, scores, lo, hi);
        s_CutHits(lut, length, checked);
    }

    lut->bucket_count = length / kRPSBucketSize + 1;
    lut->spares = new (std::nothrow) RPSSpareBuckets;
    return s_NewBuckets(lut);
}

int RPSLookupTableNew(const TovinRPSInfo* rps_info, RPSLookupTable** lut_out)
{
    return s_LookupTableNew(rps_info, lut_out, true);
}

int RPSLookupTablePrepare(const TovinRPSInfo* rps_info, RPSLookupTable** lut_out)
{
    return s_LookupTableNew(rps_info, lut_out, false);
}

void RPSLookupTableNarrowRows(RPSLookupTable* lut)
{
    if (!lut || lut->rows_owner || !lut->score_rows || lut->narrow_rows)
        return;
    const int64_t scores =
        (int64_t(lut->profile_starts[lut->profile_count]) + 1) * lut->alphabet_letters;
    s_NarrowRows(lut, scores, lut->score_least, lut->score_most);
}

void RPSLookupTableCutHits(RPSLookupTable* lut)
{
    if (!lut || lut->rows_owner || !lut->score_rows || lut->range_hits)
        return;
    s_CutHits(lut, lut->profile_starts[lut->profile_count], lut->hits_inside);
    if (!lut->range_hits || !lut->spares)
        return;
    std::lock_guard<std::mutex> hold(lut->spares->lock);
    lut->spares->cut = true;
    for (const RPSSpareBuckets::SSet& set : lut->spares->sets)
        s_TrimSet(set, lut->bucket_count);
}

int RPSLookupTableShare(const RPSLookupTable* prepared, RPSLookupTable** lut_out)
{
    RPSLookupTable* lut = static_cast<RPSLookupTable*>(malloc(sizeof(RPSLookupTable)));
    *lut_out = lut;
    if (!lut)
        return -3;
    *lut = *prepared;
    lut->rows_owner = prepared->rows_owner ? prepared->rows_owner : prepared;
    lut->buckets = nullptr;
    lut->diagonal_ring = nullptr;
    lut->batch_buckets = nullptr;
    lut->batch_rings = nullptr;
    return s_TakeSpare(lut) ? 0 : s_NewBuckets(lut);
}

RPSLookupTable* RPSLookupTableDestruct(RPSLookupTable* lut)
{
    if (!lut)
        return nullptr;
    if (!lut->rows_owner || !s_GiveSpare(lut))
        s_FreeSet(s_SetOf(lut), lut->bucket_count);
    if (!lut->rows_owner) {
        if (lut->spares)
            for (const RPSSpareBuckets::SSet& set : lut->spares->sets)
                s_FreeSet(set, lut->bucket_count);
        delete lut->spares;
        free(lut->score_rows);
        free(lut->narrow_rows);
        free(lut->range_starts);
        free(lut->range_hits);
        free(lut->presence_bits);
    }
    free(lut);
    return nullptr;
}

// Doubles a full bucket; kept out of the scan loop.
template <class TBucket>
__attribute__((noinline)) static bool s_BucketGrow(TBucket* bucket)
{
    auto& entries = s_Entries(*bucket);
    const int32_t capacity = 2 * bucket->capacity;
    const bool owned = s_OwnsEntries(bucket->capacity);
    auto grown = static_cast<std::remove_reference_t<decltype(entries)>>(
        owned ? realloc(entries, capacity * sizeof(*entries))
              : malloc(capacity * sizeof(*entries)));
    if (!grown)
        return false;
    if (!owned)
        memcpy(grown, entries, bucket->used * sizeof(*entries));
    entries = grown;
    bucket->capacity = capacity;
    return true;
}

static inline void s_Store(RPSBucket* bucket, int32_t query_pos, int32_t subject_pos)
{
    TovinOffsetPair& pair = bucket->pairs[bucket->used++];
    pair.q_off = query_pos;
    pair.s_off = subject_pos;
}

static inline void s_Store(RPSPackedBucket* bucket, int32_t query_pos, int32_t subject_pos)
{
    bucket->hits[bucket->used++] = (static_cast<uint32_t>(subject_pos) << 16)
                                   | (static_cast<uint32_t>(query_pos - subject_pos) & 0xFFFF);
}

// Room in the bucket for `count` more hits.
static inline bool s_BucketRoom(RPSPackedBucket* bucket, int32_t count)
{
    while (bucket->used + count > bucket->capacity)
        if (!s_BucketGrow(bucket))
            return false;
    return true;
}

template <class TBucket>
static inline bool s_BucketAddHit(TBucket* bucket, int32_t query_pos, int32_t subject_pos)
{
    if (bucket->used == bucket->capacity && !s_BucketGrow(bucket))
        return false;
    // The pairs of one query are megabytes written over hundreds of buckets:
    // each bucket's next cache line is asked for a line ahead of its writes,
    // so the stores do not wait for it.  A prefetch never faults; the
    // address is an integer so it may lie past the pairs.
    __builtin_prefetch(reinterpret_cast<const void*>(
                           reinterpret_cast<uintptr_t>(s_Entries(*bucket) + bucket->used) + 64),
                       1, 2);
    s_Store(bucket, query_pos, subject_pos);
    return true;
}

// The index of the word before `from`'s, from which s_IndexWords goes on.
static inline int32_t s_IndexBefore(const RPSLookupTable* lut, const uint8_t* seq, int32_t from)
{
    int32_t index = 0;
    for (int32_t i = 0; i < lut->word_size - 1; ++i)
        index = (index << lut->bits_per_letter) | seq[from + i];
    return index;
}

// The indices of the `count` words from `first` on, into `words`, so that
// what they lead to can be asked for a few words ahead; *index goes on.
enum { kWordBlock = 256 };
static inline void s_IndexWords(const RPSLookupTable* lut, const uint8_t* seq, int32_t first,
                                int32_t count, int32_t* index, int32_t* words)
{
    const int32_t w = lut->word_size;
    const int32_t bits = lut->bits_per_letter;
    const int32_t mask = lut->index_mask;
    int32_t at = *index;
    for (int32_t k = 0; k < count; ++k) {
        at = ((at << bits) | seq[first + k + w - 1]) & mask;
        words[k] = at;
    }
    *index = at;
}

template <class TBucket>
static int32_t s_ScanInto(const RPSLookupTable* lut, TBucket* buckets,
                          const TOVIN_SequenceBlk* subject, int32_t* offset)
{
    for (int32_t b = 0; b < lut->bucket_count; ++b)
        buckets[b].used = 0;

    const int32_t w = lut->word_size;
    const uint32_t* pv = lut->presence_bits;
    const RPSBackboneCell* cells = lut->cells;
    const int32_t* overflow = lut->overflow_hits;
    const uint8_t* seq = subject->sequence;
    const int32_t last = subject->length - w;
    const int32_t s = *offset;
    if (s > last)
        return 0;

    // The cells a few words on, and the overflow runs of nearer ones, are
    // asked for ahead of their reads: both lie far outside the caches.
    enum { kCellsAhead = 8, kRunsAhead = 4 };
    int32_t index = s_IndexBefore(lut, seq, s);
    int32_t words[kWordBlock];
    int32_t total = 0;
    for (int32_t start = s; start <= last; start += kWordBlock) {
        const int32_t count = std::min<int32_t>(kWordBlock, last + 1 - start);
        s_IndexWords(lut, seq, start, count, &index, words);
        for (int32_t k = 0; k < count; ++k) {
            if (k + kCellsAhead < count)
                __builtin_prefetch(cells + words[k + kCellsAhead]);
            if (k + kRunsAhead < count) {
                const RPSBackboneCell& near = cells[words[k + kRunsAhead]];
                if (near.num_used > 3)
                    __builtin_prefetch(overflow + (near.entries[1] >> 2));
            }
            const int32_t word = words[k];
            if (!(pv[word >> 5] & (1u << (word & 31))))
                continue;
            const RPSBackboneCell& cell = cells[word];
            const int32_t n = cell.num_used;
            const int32_t at = start + k;
            // A word that alone exceeds the cap is taken when the buckets are
            // empty, so the scan always moves on.
            if (n > kRPSScanMaxHits - total && total > 0) {
                *offset = at;
                return total;
            }
            const int32_t inline_count = n > 3 ? 1 : n;
            for (int32_t i = 0; i < inline_count; ++i) {
                int32_t q = cell.entries[i] - (w - 1);
                if (!s_BucketAddHit(buckets + (static_cast<uint32_t>(q) >> kRPSBucketBits), q,
                                    at))
                    return -1;
            }
            if (n > 3) {
                const int32_t* more = overflow + (cell.entries[1] >> 2);
                for (int32_t i = 0; i < n - 1; ++i) {
                    int32_t q = more[i] - (w - 1);
                    if (!s_BucketAddHit(buckets + (static_cast<uint32_t>(q) >> kRPSBucketBits),
                                        q, at))
                        return -1;
                }
            }
            total += n;
        }
    }
    *offset = last + 1;
    return total;
}

int32_t TovinRPSScanSubject(const LookupTableWrap* lookup_wrap,
                            const TOVIN_SequenceBlk* subject, int32_t* offset)
{
    RPSLookupTable* lut = static_cast<RPSLookupTable*>(lookup_wrap->table);
    return s_ScanInto(lut, lut->buckets, subject, offset);
}

int32_t TovinRPSScanSubjectPacked(const RPSLookupTable* lut, RPSPackedBucket* buckets,
                                  const TOVIN_SequenceBlk* subject, int32_t* offset)
{
    if (subject->length > int32_t(1) << 16)
        return -2;
    return s_ScanInto(lut, buckets, subject, offset);
}

int32_t TovinRPSCountHits(const RPSLookupTable* lut, const TOVIN_SequenceBlk* subject)
{
    if (subject->length > int32_t(1) << 16)
        return -2;
    const uint8_t* seq = subject->sequence;
    const int32_t last = subject->length - lut->word_size;
    if (last < 0)
        return 0;
    int32_t index = s_IndexBefore(lut, seq, 0);
    int32_t words[kWordBlock];
    int32_t total = 0;
    for (int32_t start = 0; start <= last; start += kWordBlock) {
        const int32_t count = std::min<int32_t>(kWordBlock, last + 1 - start);
        s_IndexWords(lut, seq, start, count, &index, words);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t word = words[k];
            if (!(lut->presence_bits[word >> 5] & (1u << (word & 31))))
                continue;
            const int32_t n = lut->cells[word].num_used;
            if (n > kRPSScanMaxHits - total && total > 0)
                return -1;  // where s_ScanInto would stop
            total += n;
        }
    }
    return total;
}

// Asks for every line of a word's hits in a range: stepping a line at a
// time from the first hit missed the last line of a run that starts late in
// its own.  Inlined before GCC's early passes, which take a function of
// nothing but prefetches for one without effect and drop its calls.
__attribute__((always_inline)) static inline void s_AskHits(const int32_t* starts,
                                                            const uint16_t* cut, int32_t word)
{
    const uintptr_t end = reinterpret_cast<uintptr_t>(cut + starts[word + 1]);
    for (uintptr_t line = reinterpret_cast<uintptr_t>(cut + starts[word]) & ~uintptr_t(63);
         line < end; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// The halves of a word's hits: its subject offset above (or twice it plus
// a lift), the cut hit plus `shift` modulo 2^16 below (the diagonal's low
// 16 bits).  Made once a block of words and stepped a word at a time: made
// for every word, the two broadcasts cost more than the steps.
struct SHitHalves {
#if defined(__SSE2__)
    __m128i add, high, high_step;
    SHitHalves(int32_t at, int32_t shift, int32_t lift)
        : add(_mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(shift)))),
          high(_mm_set1_epi16(
              static_cast<short>(static_cast<uint16_t>(lift >= 0 ? 2 * at + lift : at)))),
          high_step(_mm_set1_epi16(lift >= 0 ? 2 : 1))
    {
    }
    void Step()
    {
        add = _mm_sub_epi16(add, _mm_set1_epi16(1));
        high = _mm_add_epi16(high, high_step);
    }
#else
    int32_t high, shift, high_step;
    SHitHalves(int32_t at, int32_t shift_, int32_t lift)
        : high(lift >= 0 ? 2 * at + lift : at), shift(shift_), high_step(lift >= 0 ? 2 : 1)
    {
    }
    void Step()
    {
        high += high_step;
        --shift;
    }
#endif
};

// The bucket's `n` hits of a word, whole blocks of kRPSRunPad: in SSE2 a
// 16-bit add and an interleave with the subject offset make them.  With
// `kOneBlock` the caller vouches for n <= kRPSRunPad.
template <bool kOneBlock = false>
static inline void s_PutHits(uint32_t* out, const uint16_t* from, intptr_t n,
                             const SHitHalves& halves)
{
    intptr_t j = 0;
#if defined(__SSE2__)
    static_assert(kRPSRunPad == 8, "a block is one load of eight 16-bit hits");
    // The first block always, the others while hits are left: most runs
    // are one block.
    const auto block = [&](intptr_t first) __attribute__((always_inline)) {
        const __m128i low = _mm_add_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + first)), halves.add);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first),
                         _mm_unpacklo_epi16(low, halves.high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first + 4),
                         _mm_unpackhi_epi16(low, halves.high));
    };
    block(0);
    for (j = kRPSRunPad; !kOneBlock && __builtin_expect(j < n, 0); j += kRPSRunPad)
        block(j);
#else
    const uint32_t high = static_cast<uint32_t>(halves.high & 0xFFFF) << 16;
    do {
        for (intptr_t l = 0; l < kRPSRunPad; ++l)
            out[j + l] = high | (static_cast<uint32_t>(from[j + l] + halves.shift) & 0xFFFF);
        j += kRPSRunPad;
    } while (!kOneBlock && j < n);
#endif
}

// Room in each of the range's buckets for `need` more hits, and the least
// room that any has then; -1 when a bucket cannot grow.
__attribute__((noinline)) static int32_t s_RangeRoom(RPSPackedBucket* buckets, uint32_t** next,
                                                     int32_t bucket_count, int32_t need)
{
    int32_t least = INT32_MAX;
    for (int32_t b = 0; b < bucket_count; ++b) {
        buckets[b].used = static_cast<int32_t>(next[b] - buckets[b].hits);
        if (!s_BucketRoom(buckets + b, need + kRPSRunPad))
            return -1;
        next[b] = buckets[b].hits + buckets[b].used;
        least = std::min(least, buckets[b].capacity - kRPSRunPad - buckets[b].used);
    }
    return least;
}

int32_t TovinRPSScanSubjectRange(const RPSLookupTable* lut, RPSPackedBucket* buckets,
                                 const TOVIN_SequenceBlk* subject, int32_t range,
                                 const TOVIN_SequenceBlk* next_subject, int32_t lift)
{
    enum { kPerRange = 1 << (kRPSRangeBits - kRPSBucketBits) };
    const int32_t first_bucket = range * kPerRange;
    const int32_t bucket_count = std::min<int32_t>(lut->bucket_count - first_bucket, kPerRange);
    // Each bucket's next free hit, kept here while the range is scanned:
    // stored in the bucket, the count was read and written hit by hit, each
    // hit waiting for the store of the one before.  A last range's missing
    // buckets write their no hits into `beyond`.
    uint32_t* next[kPerRange];
    uint32_t beyond[kRPSRunPad];
    for (int32_t b = 0; b < kPerRange; ++b)
        next[b] = beyond;
    for (int32_t b = 0; b < bucket_count; ++b) {
        buckets[b].used = 0;
        next[b] = buckets[b].hits;
    }
    const auto close = [&]() {
        int32_t total = 0;
        for (int32_t b = 0; b < bucket_count; ++b) {
            buckets[b].used = static_cast<int32_t>(next[b] - buckets[b].hits);
            total += buckets[b].used;
        }
        return total;
    };
    const int32_t* starts = lut->range_starts + size_t(range) * (size_t(lut->cell_count) + 1);
    const uint16_t* cut = lut->range_hits;
    const int32_t base = range << kRPSRangeBits;
    const int32_t w = lut->word_size;
    // A range's hits of a word are a line or two, each far from the last:
    // they are asked for a few words ahead, their starts further ahead.  The
    // next subject's first words are asked for while this one is scanned,
    // since nothing ahead of them would ask.
    enum { kStartsAhead = 24, kHitsAhead = 12 };
    int32_t next_words[kStartsAhead];
    int32_t next_count = 0;
    if (next_subject && next_subject->length >= w) {
        next_count = std::min<int32_t>(kStartsAhead, next_subject->length - w + 1);
        int32_t index = s_IndexBefore(lut, next_subject->sequence, 0);
        s_IndexWords(lut, next_subject->sequence, 0, next_count, &index, next_words);
        for (int32_t k = 0; k < next_count; ++k)
            __builtin_prefetch(starts + next_words[k]);
    }
    const uint8_t* seq = subject->sequence;
    const int32_t last = subject->length - w;
    // The least room left in any of the range's buckets: a word's hits in
    // the range are at most its run of cut hits, so one test a word stands
    // for one a bucket.
    int32_t least = s_RangeRoom(buckets, next, bucket_count, 0);
    // Each block's words run on past it, so that the words asked for ahead
    // do not stop at its end.
    int32_t words[kWordBlock + kStartsAhead];
    // The words of the subject, for `known` buckets, or bucket_count where
    // that is 0; false when a bucket cannot grow.  With the count known,
    // the buckets' loop unrolls: each bucket's slot is a fixed offset and
    // its count fixed bits.
    const auto scan = [&](auto known) {
        constexpr int32_t kKnown = decltype(known)::value;
        for (int32_t start = 0; start <= last; start += kWordBlock) {
            const int32_t count = std::min<int32_t>(kWordBlock, last + 1 - start);
            const int32_t reach = std::min<int32_t>(kWordBlock + kStartsAhead, last + 1 - start);
            int32_t index = s_IndexBefore(lut, seq, start);
            s_IndexWords(lut, seq, start, reach, &index, words);
            // Past the subject's end, its last word again: the requests
            // ahead then need no test of the end at every word.
            std::fill(words + reach, words + count + kStartsAhead, words[reach - 1]);
            SHitHalves halves(start, base - start, lift);
            for (int32_t k = 0; k < count; ++k, halves.Step()) {
                __builtin_prefetch(starts + words[k + kStartsAhead]);
                s_AskHits(starts, cut, words[k + kHitsAhead]);
                // A word of no hits has none in any range: no test of the
                // presence bits, set for nearly every word read.
                const int32_t word = words[k];
                const int32_t i = starts[word];
                const int32_t need = starts[word + 1] - i;
                if (need == 0)
                    continue;
                if (__builtin_expect(need > least, 0)) {
                    least = s_RangeRoom(buckets, next, bucket_count, need);
                    if (least < 0)
                        return false;
                }
                least -= need;
                uint64_t counts = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                memcpy(&counts, cut + i, sizeof counts);  // one load, not four
#else
                for (int32_t l = 0; l < 4; ++l)
                    counts |= uint64_t(cut[i + l]) << 16 * l;
#endif
                const uint16_t* from = cut + i + 4;
                // A count of 15 stands for one in a word of its own; without
                // one above a block among the range's counts, the tests of
                // a long count and of a second block are left out.
                const auto put = [&](int32_t b, auto spill) __attribute__((always_inline)) {
                    // Each bucket's count at its own shift, a full register
                    // wide: as an int it was copied and masked twice, for
                    // the addresses and for the test of a second block.
                    intptr_t n = static_cast<intptr_t>((counts >> 4 * b) & 15);
                    if (spill && __builtin_expect(n == 15, 0))
                        n = *from++;
                    uint32_t* out = next[b];
                    __builtin_prefetch(reinterpret_cast<const void*>(
                                           reinterpret_cast<uintptr_t>(out + n) + 64),
                                       1, 2);
                    // Whole blocks, read on into the next bucket's hits or the
                    // padding after the last cell, written into the room kept free.
                    s_PutHits<!decltype(spill)::value>(out, from, n, halves);
                    next[b] = out + n;
                    from += n;
                };
                // Every bucket in turn, the empty ones too: a branch on the
                // count would fail about as often as the counts vary.  A
                // short last range has no hits past its buckets: a database
                // of a few profiles is one short range.
                // A count from 9 has its top bit and one of its low three
                // set; the sums stay inside their nibbles.
                const uint64_t nibbles = 0x1111111111111111u;
                static_assert(kRPSRunPad == 8, "a count above a block is one from 9");
                const bool spill =
                    (((counts & 7 * nibbles) + 7 * nibbles) & counts & 8 * nibbles) != 0;
                const auto put_all = [&](auto with_long) __attribute__((always_inline)) {
                    if (kKnown > 0) {
#pragma GCC unroll 16
                        for (int32_t b = 0; b < kKnown; ++b)
                            put(b, with_long);
                    } else {
                        for (int32_t b = 0; b < bucket_count; ++b)
                            put(b, with_long);
                    }
                };
                if (spill)
                    put_all(std::true_type{});
                else
                    put_all(std::false_type{});
            }
        }
        return true;
    };
    // Full ranges, and the one short range of a database of a few profiles.
    bool scanned;
    switch (bucket_count) {
    case kPerRange: scanned = scan(std::integral_constant<int32_t, kPerRange>{}); break;
    case 1: scanned = scan(std::integral_constant<int32_t, 1>{}); break;
    case 2: scanned = scan(std::integral_constant<int32_t, 2>{}); break;
    case 3: scanned = scan(std::integral_constant<int32_t, 3>{}); break;
    case 4: scanned = scan(std::integral_constant<int32_t, 4>{}); break;
    default: scanned = scan(std::integral_constant<int32_t, 0>{}); break;
    }
    if (!scanned) {
        close();
        return -1;
    }
    for (int32_t k = 0; k < std::min<int32_t>(next_count, kHitsAhead); ++k)
        s_AskHits(starts, cut, next_words[k]);
    return close();
}

}  // namespace vorn
