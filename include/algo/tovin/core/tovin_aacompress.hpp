#ifndef ALGO_TOVIN_CORE___TOVIN_AACOMPRESS__HPP
#define ALGO_TOVIN_CORE___TOVIN_AACOMPRESS__HPP

/// Reduced amino-acid alphabets: groups of similar residues share one letter,
/// so that long protein words can be indexed.

#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {

struct SCompressedAlphabet {
    int32_t            compressed_size;  ///< 10 or 15 letters
    STovinScoreMatrix* matrix;           ///< scores[residue][letter], 28 residues
    uint8_t            compress_table[28];  ///< letter of each vornstdaa code
};

/// Builds the alphabet of 10 letters (any other size: 15) with residue-to-letter scores at
/// `scale`; null when the block's matrix has no ungapped lambda or no frequency ratios.
SCompressedAlphabet* SCompressedAlphabetNew(const TovinScoreBlk* sbp, int32_t compressed_size,
                                            double scale);
SCompressedAlphabet* SCompressedAlphabetFree(SCompressedAlphabet* alphabet);

}  // namespace vorn

#endif
