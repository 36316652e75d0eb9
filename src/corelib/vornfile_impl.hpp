#ifndef CORELIB___VORNFILE_IMPL__HPP
#define CORELIB___VORNFILE_IMPL__HPP

// Failure reporting shared by the file API's sources.

#include <corelib/vornfile.hpp>

#include <cstdint>
#include <string>

namespace vorn {
namespace file_impl {

/// The file API's failure pattern for the current errno: posted as an error
/// (code 108, `subcode`) when logging is on, stored as the thread's last
/// error with `message`, errno left as it was.  Returns false.
bool ReportErrno(int subcode, const std::string& message);

/// The same for an explicit errno value.
bool ReportErrnoValue(int subcode, int err, const std::string& message);

/// The file-system query with the parts `flags` asks for.
void GetFileSystemInfo(const std::string& path, CFileUtil::SFileSystemInfo* info,
                       CFileUtil::TFileSystemInfo flags);

/// The sizes in the output of the PanFS space tool: the second line's six
/// words hold total, free and used bytes as the 2nd to 4th.  False when
/// the text does not have that form or the numbers do not add up.
bool ParsePanDfOutput(const std::string& output, std::uint64_t* total,
                      std::uint64_t* free_space, std::uint64_t* used);

} // namespace file_impl

/// Grows the file of `fd` to `length` bytes by writing a zero last byte;
/// keeps the file position.  Returns 0 or an errno value.
int s_FExtend(int fd, std::uint64_t length);

} // namespace vorn

#endif // CORELIB___VORNFILE_IMPL__HPP
