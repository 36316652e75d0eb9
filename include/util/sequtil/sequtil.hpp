#ifndef UTIL_SEQUTIL___SEQUTIL__HPP
#define UTIL_SEQUTIL___SEQUTIL__HPP

/// @file sequtil.hpp
/// The residue codings of raw sequence buffers and their sizes.

#include <util/sequtil/sequtil_pos.hpp>

#include <string>
#include <vector>

namespace vorn {

class CSeqUtil
{
public:
    /// Takes any int, so a value outside the codings is refused rather
    /// than undefined.
    enum ECoding : int {
        e_not_set        = 0,
        e_Iupacna        = 1,   ///< letters, one per byte
        e_Vorn2na        = 2,   ///< 2-bit codes, four per byte
        e_Vorn2na_expand = 3,   ///< 2-bit codes, one per byte
        e_Vorn4na        = 4,   ///< 4-bit sets of bases, two per byte
        e_Vorn4na_expand = 5,   ///< 4-bit sets of bases, one per byte
        e_Vorn8na        = 6,   ///< the same values as e_Vorn4na_expand
        e_Iupacaa        = 7,   ///< amino-acid letters
        e_Vorn8aa        = 8,   ///< the same values as e_Vornstdaa
        e_Vorneaa        = 9,   ///< amino-acid letters, "-" and "*"
        e_Vornstdaa      = 10   ///< amino-acid codes 0 to 27
    };
    typedef ECoding TCoding;

    enum ECodingType {
        eCodingType_Nucleotide = 0,
        eCodingType_Protein    = 1
    };

    /// Throws CSeqUtilException eBadParameter outside 1 to 10.
    static ECodingType GetCodingType(TCoding coding);
};

/// Residues held by one byte of the coding.
inline SIZE_TYPE GetBasesPerByte(CSeqUtil::TCoding coding)
{
    switch (coding) {
    case CSeqUtil::e_Vorn2na: return 4;
    case CSeqUtil::e_Vorn4na: return 2;
    default:                  return 1;
    }
}

/// Bytes that n residues of the coding take.
inline SIZE_TYPE GetBytesNeeded(CSeqUtil::TCoding coding, TSeqPos n)
{
    switch (coding) {
    case CSeqUtil::e_Vorn2na: return (SIZE_TYPE(n) + 3) / 4;
    case CSeqUtil::e_Vorn4na: return (SIZE_TYPE(n) + 1) / 2;
    case CSeqUtil::e_not_set: return 0;
    default:                  return n;
    }
}

/// Grows a string or byte vector, with zero bytes, to hold n residues of
/// the coding; never shrinks it.
template <class Container>
void ResizeDst(Container& dst, CSeqUtil::TCoding coding, TSeqPos n)
{
    SIZE_TYPE needed = GetBytesNeeded(coding, n);
    if (dst.size() < needed) {
        dst.resize(needed, 0);
    }
}

} // namespace vorn

#endif
