#ifndef UTIL___EOL_SCAN__HPP
#define UTIL___EOL_SCAN__HPP

// Finding line ends in contiguous text, shared by the line readers and
// the input stream buffer.

#include <cstring>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace vorn {

/// The first CR or LF in [pos, end), or end.  Memory scans over windows
/// small enough that a text with only one kind of line end is not scanned
/// again for each line.  The reference for FindEol, and what it falls back
/// to where there are no vector registers.
inline const char* FindEolScalar(const char* pos, const char* end)
{
    const size_t kWindow = 4096;
    while (pos < end) {
        const char* stop = size_t(end - pos) > kWindow ? pos + kWindow : end;
        const char* lf = static_cast<const char*>(memchr(pos, '\n', stop - pos));
        const char* limit = lf ? lf : stop;
        const char* cr = static_cast<const char*>(memchr(pos, '\r', limit - pos));
        if (cr) {
            return cr;
        }
        if (lf) {
            return lf;
        }
        pos = stop;
    }
    return end;
}

/// The first CR or LF in [pos, end), or end: one pass looking for both,
/// which on lines of ordinary length beats two memory scans per line.
/// SSE2 is part of every x86-64, so this needs no run-time choice.
inline const char* FindEol(const char* pos, const char* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - pos >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos));
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf),
                                                  _mm_cmpeq_epi8(v, cr)));
        if (hits) {
            return pos + __builtin_ctz(unsigned(hits));
        }
        pos += 16;
    }
    for ( ;  pos < end;  ++pos) {
        if (*pos == '\n'  ||  *pos == '\r') {
            return pos;
        }
    }
    return end;
#else
    return FindEolScalar(pos, end);
#endif
}

} // namespace vorn

#endif // UTIL___EOL_SCAN__HPP
