#ifndef ALGO_DUST_TEST___SCRAMBLED_BASES__HPP
#define ALGO_DUST_TEST___SCRAMBLED_BASES__HPP

// Bases in which every triplet occurs once per 64: no window holds a pair
// of equal triplets, so no low-complexity masker finds anything in them.

#include <string>

namespace vorn {
namespace dust_test {

inline std::string Scrambled(size_t n, size_t phase = 0)
{
    static const char kCycle[] =
        "AAACAAGAATACCACGACTAGCAGGAGTATCATGATTCCCGCCTCGGCGTCTGCTTGGGTGGTTTAA";
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += kCycle[(i + phase) % 64];
    return s;
}

}  // namespace dust_test
}  // namespace vorn

#endif
