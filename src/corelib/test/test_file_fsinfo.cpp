// File-system information and disk space, and the PanFS tool's output.

#include <corelib/vornfile.hpp>

#include "file_test_util.hpp"
#include "vornfile_impl.hpp"

#include <gtest/gtest.h>

#include <sys/statfs.h>

#include <algorithm>

using namespace vorn;
using vorn_test::CTempDirTest;

class FileSystemInfo : public CTempDirTest {};

TEST_F(FileSystemInfo, SpaceAndKind)
{
    // Two readings enclose the call under test, because the free space can change between them.
    struct statfs st, after;
    ASSERT_EQ(0, statfs(m_Dir.c_str(), &st));
    CFileUtil::SFileSystemInfo info;
    CFileUtil::GetFileSystemInfo(m_Dir, &info);
    ASSERT_EQ(0, statfs(m_Dir.c_str(), &after));
    EXPECT_EQ((std::uint64_t) st.f_bsize, info.block_size);
    EXPECT_EQ(info.block_size * st.f_blocks, info.total_space);
    // What an unprivileged user may use, not the free blocks. Other
    // processes write to the same disk meanwhile, so the figure is held
    // to the two readings around it, with some room.
    const std::uint64_t room = 256u << 20;
    const std::uint64_t lo = info.block_size * std::min(st.f_bavail, after.f_bavail);
    const std::uint64_t hi = info.block_size * std::max(st.f_bavail, after.f_bavail);
    // The room is added on this side and not subtracted from lo: the values are unsigned, and lo -
    // room would wrap to a huge number on a disk with less than 256 MiB available.
    EXPECT_GE(info.free_space + room, lo);
    EXPECT_LE(info.free_space, hi + room);
    EXPECT_EQ(0u, info.free_space % info.block_size);
    // The free and the available figures can be told apart only if the reserve is clearly larger
    // than the tolerance. With 4096-byte blocks, room is 65536 blocks, so the check runs when more
    // than 131072 blocks (512 MiB) are reserved.
    if (st.f_bfree > st.f_bavail + 2 * (room / st.f_bsize)) {
        EXPECT_LT(info.free_space, info.block_size * st.f_bfree - room);
    }
    EXPECT_EQ(info.total_space - info.free_space, info.used_space);
    EXPECT_GT(info.filename_max, 0u);
    // ext2, ext3 and ext4 share this magic number, so eEXT2 is the answer for all of them.
    if (st.f_type == 0xEF53) {
        EXPECT_EQ(CFileUtil::eEXT2, info.fs_type);
    } else if (st.f_type == 0x01021994) {
        EXPECT_EQ(CFileUtil::eTMPFS, info.fs_type);
    }

    CFileUtil::GetFileSystemInfo("/proc", &info);
    EXPECT_EQ(CFileUtil::ePROC, info.fs_type);

    // flags 0: the kind is not looked up, the space is
    file_impl::GetFileSystemInfo(m_Dir, &info, 0);
    // info still held ePROC from the call before, so the function must have written eUnknown
    // itself.
    EXPECT_EQ(CFileUtil::eUnknown, info.fs_type);
    EXPECT_GT(info.total_space, 0u);

    EXPECT_GT(CFileUtil::GetTotalDiskSpace(m_Dir), 0u);
    EXPECT_LE(CFileUtil::GetFreeDiskSpace(m_Dir), CFileUtil::GetTotalDiskSpace(m_Dir));
    EXPECT_LE(CFileUtil::GetUsedDiskSpace(m_Dir), CFileUtil::GetTotalDiskSpace(m_Dir));
}

TEST_F(FileSystemInfo, Failures)
{
    try {
        CFileUtil::GetFreeDiskSpace(Path("missing"));
        ADD_FAILURE();
    } catch (const CFileErrnoException& e) {
        EXPECT_EQ(CFileErrnoException::eFileSystemInfo, e.GetErrCode());
        EXPECT_EQ("Cannot get system information for " + Path("missing"), e.GetMsg());
    }
    // A null result pointer is reported by an exception.
    EXPECT_THROW(CFileUtil::GetFileSystemInfo(m_Dir, 0), CCoreException);
}

TEST(PanDfOutput, Parsing)
{
    const char* header = "Filesystem 1-blocks Used Available Capacity Mounted\n";
    // A line needs exactly six fields, with any number of blanks around them, and its numbers must
    // be pure digits. Used and available must add up to the total: 400 + 500 = 900 is not 1000. In
    // the last row the sum is 2^64, which wraps to 0 in 64 bits, and the row is refused.
    struct { const char* line; bool ok; } cases[] = {
        { "panfs://x 1000 400 600 40% /mnt", true },
        { "  panfs://x   1000  400  600  40%   /mnt  ", true },
        { "panfs://x 1000 400 600 40%", false },
        { "panfs://x 1000 400 600 40% /mnt extra", false },
        { "panfs://x 1000 400 500 40% /mnt", false },
        { "panfs://x 1000 4x0 600 40% /mnt", false },
        { "panfs://x 18446744073709551615 18446744073709551615 1 40% /mnt", false },
    };
    for (const auto& c : cases) {
        std::uint64_t t = 0, f = 0, u = 0;
        // The data line ends without a newline, which the parser must accept; only the header
        // needs one.
        EXPECT_EQ(c.ok, file_impl::ParsePanDfOutput(std::string(header) + c.line, &t, &f, &u))
            << c.line;
        if (c.ok) {
            EXPECT_EQ(1000u, t);
            EXPECT_EQ(400u, f);
            EXPECT_EQ(600u, u);
        }
    }
    std::uint64_t t, f, u;
    EXPECT_FALSE(file_impl::ParsePanDfOutput("no newline at all", &t, &f, &u));
}
