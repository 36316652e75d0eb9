#ifndef FUZZ___FUZZ_FILES__HPP
#define FUZZ___FUZZ_FILES__HPP

// Targets whose reader takes a path: one scratch file or directory per
// process, rewritten with each input and removed at exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz_files {

inline void RemoveAtExit(const std::string& path)
{
    static std::vector<std::string>* paths = [] {
        static std::vector<std::string> made;
        atexit([] {
            std::error_code ignored;
            for (const std::string& p : made)
                std::filesystem::remove_all(p, ignored);
        });
        return &made;
    }();
    paths->push_back(path);
}

/// A new empty file under /tmp; empty when that fails.
inline std::string TempFile(const char* stem)
{
    std::string tmpl = std::string("/tmp/") + stem + "_XXXXXX";
    const int fd = mkstemp(&tmpl[0]);
    if (fd < 0)
        return std::string();
    close(fd);
    RemoveAtExit(tmpl);
    return tmpl;
}

/// A new directory under /tmp; empty when that fails.
inline std::string TempDir(const char* stem)
{
    std::string tmpl = std::string("/tmp/") + stem + "_XXXXXX";
    if (!mkdtemp(&tmpl[0]))
        return std::string();
    RemoveAtExit(tmpl);
    return tmpl;
}

inline bool WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace fuzz_files

#endif
