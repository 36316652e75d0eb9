/*
 * Wraps CFile, CDir and CDirEntry calls in small inline functions that take plain strings and keep
 * no state between calls. What they settle is how symbolic links are treated and how an empty or
 * failed answer is reported.
 */
#ifndef CORELIB___APPFW_PATHS__HPP
#define CORELIB___APPFW_PATHS__HPP

// Path questions of the application framework (configuration search,
// program location, argument files).

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace appfw_paths {

inline bool IsFile(const std::string& path)
{
    return CFile(path).IsFile(eLinks_Follow);
}

inline bool FileStat(const std::string& path, std::time_t& mtime, std::int64_t& size)
{
    CFile file(path);
    // A negative length marks failure: it stays in size, and the short-circuit below leaves mtime
    // unwritten.
    size = file.GetLength();
    return size >= 0  &&  file.GetTimeT(&mtime);
}

inline std::string Cwd(void)
{
    return CDir::GetCwd();
}

inline std::string HomeDir(void)
{
    return CDirEntry::DeleteTrailingPathSeparator(CDir::GetHome());
}

inline std::string NormalizePath(const std::string& path)
{
    // Links stay as they are written in the path; ResolvePath is the variant that follows them.
    return CDirEntry::NormalizePath(path, eLinks_Ignore);
}

inline std::string ConcatPath(const std::string& dir, const std::string& name)
{
    return CDirEntry::ConcatPath(dir, name);
}

inline void SplitPath(const std::string& path, std::string* dir,
                      std::string* base, std::string* ext)
{
    CDirEntry::SplitPath(path, dir, base, ext);
}

inline std::string ResolvePath(const std::string& path)
{
    return CDirEntry::NormalizePath(path, eLinks_Follow);
}

inline bool Exists(const std::string& path)
{
    return CDirEntry(path).Exists();
}

// Creates a directory with its missing parents; true when it exists then.
inline bool CreateDirs(const std::string& dir)
{
    // An empty name counts as success, so the directory part of a bare file name can be passed on
    // unchecked.
    return dir.empty()  ||  CDir(dir).CreatePath();
}
} // namespace appfw_paths

} // namespace vorn

#endif // CORELIB___APPFW_PATHS__HPP
