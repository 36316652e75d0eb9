#ifndef ALGO_TOVIN_CORE___TOVIN_PHI_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_PHI_PRIVATE__HPP

/// Pieces of the multi-word pattern scan shared by the scanner and the
/// traceback along a pattern.

#include <algo/tovin/core/tovin_phi.hpp>

namespace vorn {

/// In a multi-word state, the first expanded position that ends an
/// alternative (`*first`, -1 when none) and the end mark before it
/// (`*previous`, -1 when none).
inline void PHIMultiWordEnds(const int32_t* ends, const int32_t* word_match_masks,
                             int32_t num_words, int* first, int* previous)
{
    *first = -1;
    *previous = -1;
    for (int g = 0; g < num_words * kPHIBitsPerWord && *first < 0; ++g) {
        const int w = g / kPHIBitsPerWord, bit = g % kPHIBitsPerWord;
        if (ends[w] & (1 << bit))
            *first = g;
        else if (word_match_masks[w] & (1 << bit))
            *previous = g;
    }
}

}  // namespace vorn

#endif
