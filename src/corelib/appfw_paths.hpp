#ifndef CORELIB___APPFW_PATHS__HPP
#define CORELIB___APPFW_PATHS__HPP

// Path questions of the application framework (configuration search,
// program location, argument files).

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
// Seam: these answer through POSIX until the directory-entry classes
// (CDirEntry, CFile, CDir) are merged; then they call those.
inline bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0  &&  S_ISREG(st.st_mode);
}

inline bool FileStat(const std::string& path, std::time_t& mtime, std::int64_t& size)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return false;
    }
    mtime = st.st_mtime;
    size = (std::int64_t) st.st_size;
    return true;
}

inline std::string Cwd(void)
{
    char buf[PATH_MAX];
    return getcwd(buf, sizeof(buf)) ? std::string(buf) : std::string(".");
}

inline std::string HomeDir(void)
{
    const char* home = getenv("HOME");
    if (home  &&  *home) {
        return home;
    }
    struct passwd* pw = getpwuid(getuid());
    return pw  &&  pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

// "." and ".." resolved, doubled separators folded; links are not followed.
inline std::string NormalizePath(const std::string& path)
{
    std::vector<std::string> parts, out;
    NStr::Split(path, "/", parts, NStr::fSplit_Merge | NStr::fSplit_DropEmpty
                | NStr::fSplit_SkipLeading);
    bool absolute = !path.empty()  &&  path[0] == '/';
    for (const std::string& p : parts) {
        if (p == ".") {
            continue;
        }
        if (p == ".."  &&  !out.empty()  &&  out.back() != "..") {
            out.pop_back();
        } else if (p == ".."  &&  absolute) {
            continue;
        } else {
            out.push_back(p);
        }
    }
    std::string result = (absolute ? "/" : "") + NStr::Join(out, "/");
    return result.empty() ? std::string(".") : result;
}

inline std::string ConcatPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) {
        return name;
    }
    return dir[dir.size() - 1] == '/' ? dir + name : dir + "/" + name;
}

inline void SplitPath(const std::string& path, std::string* dir, std::string* base,
                 std::string* ext)
{
    std::string::size_type slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (dir) {
        *dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    std::string::size_type dot = file.rfind('.');
    if (dot == std::string::npos  ||  dot == 0) {
        if (base) *base = file;
        if (ext)  ext->clear();
    } else {
        if (base) *base = file.substr(0, dot);
        if (ext)  *ext = file.substr(dot);
    }
}
// The path with its symbolic links followed; the path itself when it
// cannot be resolved.
inline std::string ResolvePath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Creates a directory with its missing parents; true when it exists then.
inline bool CreateDirs(const std::string& dir)
{
    if (dir.empty()) {
        return true;
    }
    for (std::string::size_type pos = dir.find('/', 1); ;
         pos = dir.find('/', pos + 1)) {
        mkdir(dir.substr(0, pos).c_str(), 0777);
        if (pos == std::string::npos) {
            break;
        }
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0  &&  S_ISDIR(st.st_mode);
}
} // namespace appfw_paths

} // namespace vorn

#endif // CORELIB___APPFW_PATHS__HPP
