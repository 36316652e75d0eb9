#ifndef OBJECTS_SEQFEAT___SOURCE_DATA_FILE__HPP
#define OBJECTS_SEQFEAT___SOURCE_DATA_FILE__HPP

// The source tables that a data file can replace: the file when the
// data-file search finds one that opens, else the built-in lines, never
// both.  The caller holds its own lock and loaded flag.

#include <corelib/tempstr.hpp>

#include <functional>
#include <string>

namespace vorn {
namespace objects {

/// Hands every line of `file_name` (or of the `count` built-in lines when
/// the file is missing or cannot be opened) to `add`, and logs which:
/// "Reading from <path> for <file_what>" or "Falling back on built-in data
/// for <builtin_what>".  `where` names the loader in the report of an open
/// failure.
void ReadSourceDataLines(const std::string& file_name, const std::string& file_what,
                         const std::string& builtin_what,
                         const char* const* builtin, size_t count,
                         const std::string& where,
                         const std::function<void(const CTempString&)>& add);

} // namespace objects
} // namespace vorn

#endif
