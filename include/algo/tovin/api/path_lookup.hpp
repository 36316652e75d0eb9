#ifndef ALGO_TOVIN_API___PATH_LOOKUP__HPP
#define ALGO_TOVIN_API___PATH_LOOKUP__HPP

/// @file path_lookup.hpp
/// Where score-matrix files and sequence databases are found by name.

#include <string>

namespace vorn {
namespace tovin {

/// The directory (with a trailing separator) of the matrix file, tried in
/// the data files, under TOVINMAT (also its "aa" or "nt" subdirectory) and
/// under "data"; null when not found.  The caller frees the result with free.
char* TovinFindMatrixPath(const char* matrix_name, bool is_protein);

/// The directory (with a trailing separator) holding the database, tried in
/// the current directory, TOVINDB and the TOVINDB key of section TOVIN;
/// empty when it lies in the current directory or is not found.
std::string FindTovinDbPath(const char* dbname, bool is_protein);

} // namespace tovin
} // namespace vorn

#endif
