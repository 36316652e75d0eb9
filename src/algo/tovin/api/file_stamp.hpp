#ifndef ALGO_TOVIN_API___FILE_STAMP__HPP
#define ALGO_TOVIN_API___FILE_STAMP__HPP

/// @file file_stamp.hpp
/// The state of a file, for what is kept from reading it.

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace tovin {

/// What identifies one state of a file: a file rewritten or replaced, or
/// gone, has another.
struct SFileStamp {
    bool     present = false;
    dev_t    device = 0;
    ino_t    inode = 0;
    off_t    size = 0;
    int64_t  modified_ns = 0;
    int64_t  changed_ns = 0;

    bool operator==(const SFileStamp& o) const
    {
        return present == o.present && device == o.device && inode == o.inode
               && size == o.size && modified_ns == o.modified_ns && changed_ns == o.changed_ns;
    }
};

inline SFileStamp StampOfFile(const std::string& path)
{
    SFileStamp stamp;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.present = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

}  // namespace tovin
}  // namespace vorn

#endif
