#ifndef ALGO_TOVIN_CORE_TEST___STRIPED_SW__HPP
#define ALGO_TOVIN_CORE_TEST___STRIPED_SW__HPP

// Test tooling: the exhaustive local alignment of profile rows against a
// sequence, the plain scalar recurrence and a striped vectorised one (the
// profile positions striped over 16-bit lanes, recomputed over 32-bit lanes
// when a score saturates).  The instruction set is picked at run time, so
// the build needs no machine flags.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define STRIPED_X86 1
#endif

namespace vorn {
namespace tovin_test {

/// Best local alignment score of profile rows [0, length) against `seq`,
/// gaps of k residues costing go + k * ge: the plain affine-gap recurrence
/// in one pass over 32-bit cells.
inline int32_t ScalarSmithWaterman(int32_t* const* rows, int length, const uint8_t* seq, int n,
                                   int32_t go, int32_t ge, std::vector<int32_t>& H,
                                   std::vector<int32_t>& E)
{
    const int32_t kNeg = -(1 << 29), goe = go + ge;
    H.assign(n + 1, 0);
    E.assign(n + 1, kNeg);
    int32_t best = 0;
    for (int i = 0; i < length; ++i) {
        const int32_t* r = rows[i];
        int32_t diag = 0, f = kNeg, left = 0;
        for (int j = 1; j <= n; ++j) {
            const int32_t e = std::max(E[j] - ge, H[j] - goe);
            f = std::max(f - ge, left - goe);
            const int32_t h = std::max(std::max(0, diag + r[seq[j - 1]]), std::max(e, f));
            diag = H[j];
            H[j] = h;
            E[j] = e;
            left = h;
            best = std::max(best, h);
        }
    }
    return best;
}

#ifdef STRIPED_X86

#define STRIPED_NS striped_sse2
#define STRIPED_TARGET __attribute__((target("sse2")))
#define STRIPED_V __m128i
#define STRIPED_LOAD(p) _mm_load_si128(p)
#define STRIPED_STORE(p, v) _mm_store_si128(p, v)
#define STRIPED_OR(a, b) _mm_or_si128(a, b)
#define STRIPED_MOVEMASK(a) _mm_movemask_epi8(a)
#define STRIPED_SET16(x) _mm_set1_epi16(x)
#define STRIPED_ADDS16(a, b) _mm_adds_epi16(a, b)
#define STRIPED_SUBS16(a, b) _mm_subs_epi16(a, b)
#define STRIPED_MAX16(a, b) _mm_max_epi16(a, b)
#define STRIPED_CMPGT16(a, b) _mm_cmpgt_epi16(a, b)
#define STRIPED_SHIFT16(v) _mm_slli_si128(v, 2)
#define STRIPED_SET32(x) _mm_set1_epi32(x)
#define STRIPED_ADD32(a, b) _mm_add_epi32(a, b)
#define STRIPED_SUB32(a, b) _mm_sub_epi32(a, b)
// No 32-bit max before SSE4.1.
#define STRIPED_MAX32(a, b)                                                                        \
    _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(a, b), a), _mm_andnot_si128(_mm_cmpgt_epi32(a, b), b))
#define STRIPED_CMPGT32(a, b) _mm_cmpgt_epi32(a, b)
#define STRIPED_SHIFT32(v) _mm_slli_si128(v, 4)
#include "striped_sw_kernel.hpp"

#define STRIPED_NS striped_avx2
#define STRIPED_TARGET __attribute__((target("avx2")))
#define STRIPED_V __m256i
#define STRIPED_LOAD(p) _mm256_load_si256(p)
#define STRIPED_STORE(p, v) _mm256_store_si256(p, v)
#define STRIPED_OR(a, b) _mm256_or_si256(a, b)
#define STRIPED_MOVEMASK(a) _mm256_movemask_epi8(a)
#define STRIPED_SET16(x) _mm256_set1_epi16(x)
#define STRIPED_ADDS16(a, b) _mm256_adds_epi16(a, b)
#define STRIPED_SUBS16(a, b) _mm256_subs_epi16(a, b)
#define STRIPED_MAX16(a, b) _mm256_max_epi16(a, b)
#define STRIPED_CMPGT16(a, b) _mm256_cmpgt_epi16(a, b)
// The byte shift works within each 128-bit half: the low half's top lane
// is brought up into the high half's bottom.
#define STRIPED_SHIFT16(v) _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14)
#define STRIPED_SET32(x) _mm256_set1_epi32(x)
#define STRIPED_ADD32(a, b) _mm256_add_epi32(a, b)
#define STRIPED_SUB32(a, b) _mm256_sub_epi32(a, b)
#define STRIPED_MAX32(a, b) _mm256_max_epi32(a, b)
#define STRIPED_CMPGT32(a, b) _mm256_cmpgt_epi32(a, b)
#define STRIPED_SHIFT32(v) _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 12)
#include "striped_sw_kernel.hpp"

#endif  // STRIPED_X86

enum EStripedIsa { eStripedScalar, eStripedSse2, eStripedAvx2 };

inline const char* StripedIsaName(EStripedIsa isa)
{
    return isa == eStripedAvx2 ? "AVX2" : isa == eStripedSse2 ? "SSE2" : "scalar";
}

/// The widest set this processor runs.
inline EStripedIsa StripedBestIsa()
{
#ifdef STRIPED_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? eStripedAvx2 : eStripedSse2;
#else
    return eStripedScalar;
#endif
}

/// Striped local alignment of one profile after another against sequences;
/// the buffers are reused from call to call.
class CStripedSmithWaterman {
public:
    explicit CStripedSmithWaterman(EStripedIsa isa = StripedBestIsa()) : m_Isa(isa) {}

    EStripedIsa Isa() const { return m_Isa; }
    /// Calls whose 16-bit lanes saturated and were run again over 32 bits.
    long WideRuns() const { return m_WideRuns; }

    /// The score of ScalarSmithWaterman; `wide_only` skips the 16-bit lanes.
    int32_t Score(int32_t* const* rows, int length, const uint8_t* seq, int n, int32_t go,
                  int32_t ge, bool wide_only = false)
    {
        if (length <= 0 || n <= 0)
            return 0;
#ifdef STRIPED_X86
        const bool avx2 = m_Isa == eStripedAvx2;
        if (m_Isa != eStripedScalar) {
            const int32_t goe = go + ge;
            if (!wide_only) {
                const int lanes = avx2 ? striped_avx2::Lanes16() : striped_sse2::Lanes16();
                const int seg = Stripe(rows, length, lanes, m_Narrow, true);
                int16_t* p = Aligned<int16_t>(m_Narrow);
                int16_t* h1 = Scratch<int16_t>(m_H1, seg, lanes);
                int16_t* h2 = Scratch<int16_t>(m_H2, seg, lanes);
                int16_t* e = Scratch<int16_t>(m_E, seg, lanes);
                const int32_t best = avx2
                    ? striped_avx2::Kernel<striped_avx2::W16>(p, seg, seq, n, goe, ge, h1, h2, e)
                    : striped_sse2::Kernel<striped_sse2::W16>(p, seg, seq, n, goe, ge, h1, h2, e);
                if (best < 32767)
                    return best;
                ++m_WideRuns;
            }
            const int lanes = avx2 ? striped_avx2::Lanes32() : striped_sse2::Lanes32();
            const int seg = Stripe(rows, length, lanes, m_Wide, false);
            int32_t* p = Aligned<int32_t>(m_Wide);
            int32_t* h1 = Scratch<int32_t>(m_H1, seg, lanes);
            int32_t* h2 = Scratch<int32_t>(m_H2, seg, lanes);
            int32_t* e = Scratch<int32_t>(m_E, seg, lanes);
            return avx2 ? striped_avx2::Kernel<striped_avx2::W32>(p, seg, seq, n, goe, ge, h1, h2, e)
                        : striped_sse2::Kernel<striped_sse2::W32>(p, seg, seq, n, goe, ge, h1, h2, e);
        }
#endif
        (void)wide_only;
        return ScalarSmithWaterman(rows, length, seq, n, go, ge, m_ScalarH, m_ScalarE);
    }

private:
    // 32-byte aligned views into byte buffers, sized as needed.
    template <class T>
    static T* Aligned(std::vector<uint8_t>& buf)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(buf.data());
        return reinterpret_cast<T*>((at + 31) & ~uintptr_t(31));
    }
    template <class T>
    static T* Scratch(std::vector<uint8_t>& buf, int seg, int lanes)
    {
        const size_t bytes = static_cast<size_t>(seg) * lanes * sizeof(T) + 32;
        if (buf.size() < bytes)
            buf.resize(bytes);
        return Aligned<T>(buf);
    }

    /// Lays the rows out striped, 28 letters of `seg` vectors; positions
    /// past the end score the lowest value.  Returns `seg`.
    static int Stripe(int32_t* const* rows, int length, int lanes, std::vector<uint8_t>& buf,
                      bool narrow)
    {
        const int seg = (length + lanes - 1) / lanes;
        const size_t cells = static_cast<size_t>(28) * seg * lanes;
        const size_t bytes = cells * (narrow ? 2 : 4) + 32;
        if (buf.size() < bytes)
            buf.resize(bytes);
        int16_t* p16 = Aligned<int16_t>(buf);
        int32_t* p32 = Aligned<int32_t>(buf);
        const int32_t low = narrow ? -32768 : -(1 << 29);
        for (int c = 0; c < 28; ++c)
            for (int s = 0; s < seg; ++s)
                for (int k = 0; k < lanes; ++k) {
                    const int pos = k * seg + s;
                    int32_t v = pos < length ? rows[pos][c] : low;
                    v = std::max(v, low);
                    const size_t at = (static_cast<size_t>(c) * seg + s) * lanes + k;
                    if (narrow)
                        p16[at] = static_cast<int16_t>(std::min(v, 32767));
                    else
                        p32[at] = v;
                }
        return seg;
    }

    EStripedIsa m_Isa;
    long m_WideRuns = 0;
    std::vector<uint8_t> m_Narrow, m_Wide, m_H1, m_H2, m_E;
    std::vector<int32_t> m_ScalarH, m_ScalarE;
};

}  // namespace tovin_test
}  // namespace vorn

#endif
