#ifndef FUZZ___FUZZ_FILES__HPP
#define FUZZ___FUZZ_FILES__HPP

// Targets whose reader takes a path: one scratch file or directory per
// process, rewritten with each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz_files {

/// A new empty file under /tmp, made once per stem; empty when that fails.
inline std::string TempFile(const char* stem)
{
    std::string tmpl = std::string("/tmp/") + stem + "_XXXXXX";
    const int fd = mkstemp(&tmpl[0]);
    if (fd < 0)
        return std::string();
    close(fd);
    return tmpl;
}

/// A new directory under /tmp; empty when that fails.
inline std::string TempDir(const char* stem)
{
    std::string tmpl = std::string("/tmp/") + stem + "_XXXXXX";
    return mkdtemp(&tmpl[0]) ? tmpl : std::string();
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
