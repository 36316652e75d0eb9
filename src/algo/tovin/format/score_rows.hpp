#ifndef ALGO_TOVIN_FORMAT___SCORE_ROWS__HPP
#define ALGO_TOVIN_FORMAT___SCORE_ROWS__HPP

// The 28 by 28 scores of a named standard matrix that the XML reports
// count positives with.

#include <algo/tovin/api/tovin_options.hpp>

namespace vorn {

const unsigned int kFormattingMatrixSize = 28;

/// Fills `rows` (28 rows of 28) from the standard matrix `name`.  False
/// when there is no name, or the name is none of the standard ones and
/// the search is a nucleotide one; the rows are then left as they are.
/// Any other name throws CTovinException (eInvalidArgument).
bool FillFormattingScoreRows(const char* name, const tovin::CTovinOptions& options,
                             int* const* rows);

}  // namespace vorn

#endif
