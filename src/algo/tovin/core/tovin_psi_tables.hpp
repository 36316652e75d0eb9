#ifndef ALGO_TOVIN_CORE___TOVIN_PSI_TABLES__HPP
#define ALGO_TOVIN_CORE___TOVIN_PSI_TABLES__HPP

#include <cstdint>

namespace vorn {

/// vornstdaa codes of the order A R N D C Q E G H I L K M F P S T W Y V.
extern const uint8_t kTovinPsiOrder20[20];

/// Seam: the background frequencies of a matrix (20 values, order
/// A R N D C Q E G H I L K M F P S T W Y V) belong to the composition
/// library's joint-probability table; until the engine links it, BLOSUM62's
/// are derived here from its joint probabilities.  Null for other names.
const double* TovinPsiMatrixBackground(const char* matrix_name);

/// Fills a 28 x 28 table (vornstdaa codes) with BLOSUM62's frequency ratios
/// times `multiplier`; row and column 0 are left alone.
void TovinPsiFillBlosum62Ratios(double** ratios, double multiplier);

}  // namespace vorn

#endif
