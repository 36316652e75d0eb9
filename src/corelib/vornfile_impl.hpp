#ifndef CORELIB___VORNFILE_IMPL__HPP
#define CORELIB___VORNFILE_IMPL__HPP

// Failure reporting shared by the file API's sources.

#include <corelib/vornfile.hpp>

#include <string>

namespace vorn {
namespace file_impl {

/// The file API's failure pattern for the current errno: posted as an error
/// (code 108, `subcode`) when logging is on, stored as the thread's last
/// error with `message`, errno left as it was.  Returns false.
bool ReportErrno(int subcode, const std::string& message);

/// The same for an explicit errno value.
bool ReportErrnoValue(int subcode, int err, const std::string& message);

} // namespace file_impl
} // namespace vorn

#endif // CORELIB___VORNFILE_IMPL__HPP
