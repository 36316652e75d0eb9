#ifndef ALGO_TOVIN_CORE_TEST___PROTEIN_FIXTURE__HPP
#define ALGO_TOVIN_CORE_TEST___PROTEIN_FIXTURE__HPP

// Residue codes from letters for the protein search tests, next to the
// sequence blocks of the profile fixture.

#include "rps_fixture.hpp"

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace tovin_test {

inline std::vector<uint8_t> ProteinCodes(const std::string& text)
{
    std::vector<uint8_t> v;
    for (char c : text)
        v.push_back(AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(c)]);
    return v;
}

}  // namespace tovin_test
}  // namespace vorn

#endif
