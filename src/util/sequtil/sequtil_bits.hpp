#ifndef UTIL_SEQUTIL___SEQUTIL_BITS__HPP
#define UTIL_SEQUTIL___SEQUTIL_BITS__HPP

// Residues of packed data, and the clipping the container forms share.

#include <util/sequtil/sequtil.hpp>

namespace vorn {
namespace sequtil {

/// The value of residue i of packed data with N residues a byte.
template <int N>
inline unsigned GetUnit(const Uint1* src, SIZE_TYPE i)
{
    constexpr int bits = 8 / N;
    return (src[i / N] >> (8 - bits * (int(i % N) + 1))) & ((1u << bits) - 1);
}

/// Packs length values, got(k) for k = 0 .. length - 1, N to a byte from
/// the first byte of dst; the bits after the last value are zero and no
/// byte after the last one is written.
template <int N, class Get>
void PackUnits(TSeqPos length, Get got, char* dst)
{
    constexpr int bits = 8 / N;
    SIZE_TYPE k = 0;
    for (; k + N <= length; k += N) {
        unsigned b = 0;
        for (int j = 0; j < N; ++j) {
            b |= unsigned(got(k + j)) << (8 - bits * (j + 1));
        }
        *dst++ = char(b);
    }
    if (k < length) {
        unsigned b = 0;
        for (int j = 0; k + j < length; ++j) {
            b |= unsigned(got(k + j)) << (8 - bits * (j + 1));
        }
        *dst = char(b);
    }
}

/// Clips length to the residues src holds from pos; false when nothing is
/// left, also for a start at or past the end (which the raw forms would
/// read outside the source for) and for no coding, whose destination is
/// sized to no bytes.
template <class Src>
bool ClipLength(const Src& src, CSeqUtil::TCoding coding, TSeqPos pos, TSeqPos& length)
{
    if (src.size() == 0 || length == 0 || coding == CSeqUtil::e_not_set) {
        return false;
    }
    const SIZE_TYPE have = GetBasesPerByte(coding) * src.size();
    if (pos >= have) {
        return false;
    }
    if (SIZE_TYPE(pos) + length > have) {
        length = TSeqPos(have - pos);
    }
    return true;
}

} // namespace sequtil
} // namespace vorn

#endif
