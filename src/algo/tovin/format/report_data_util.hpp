#ifndef ALGO_TOVIN_FORMAT___REPORT_DATA_UTIL__HPP
#define ALGO_TOVIN_FORMAT___REPORT_DATA_UTIL__HPP

// What the XML reports' data providers share: the scores they count
// positives with, a result's message and its statistics.

#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_results.hpp>

#include <string>

namespace vorn {

const unsigned int kFormattingMatrixSize = 28;

/// Fills `rows` (28 rows of 28) from the standard matrix `name`.  False
/// when there is no name, or the name is none of the standard ones and
/// the search is a nucleotide one; the rows are then left as they are.
/// Any other name throws CTovinException (eInvalidArgument).
bool FillFormattingScoreRows(const char* name, const tovin::CTovinOptions& options,
                             int* const* rows);

/// The result's error text, warning text and, without alignments, the
/// no-hits text, a blank between each.
std::string ReportMessage(const tovin::CSearchResults& results);

/// A value of the gapped Karlin block, else of the ungapped one, else -1.
double ReportKarlinValue(const tovin::CTovinAncillaryData& stats,
                         double Tovin_KarlinBlk::*member);

}  // namespace vorn

#endif
