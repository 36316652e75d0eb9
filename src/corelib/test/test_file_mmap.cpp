// Memory-mapped files on real files: whole and by segments, files larger
// than a segment, files that change size, and refused regions.

#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;

// Maps real files into memory and compares the mapped bytes, sizes and error texts with what is on
// disk. MakePattern() writes a file whose bytes follow from their positions, and ExpectPattern()
// recomputes them for any offset, so a wrongly placed mapping is noticed. MapError() runs a call
// that has to fail and hands back its message. CMemoryFile is used for a single mapping,
// CMemoryFileMap for several segments found again by the pointer Map() returned.
typedef CMemoryFile_Base B;

class FileMmap : public CTempDirTest
{
protected:
    // A file of `size` bytes whose byte i is (i * 7) & 0xFF
    std::string MakePattern(const std::string& name, size_t size)
    {
        // Seven is odd, so the values run through 256 different bytes before they repeat. Data
        // shifted by anything but a multiple of 256 bytes shows up as a mismatch.
        std::string data(size, '\0');
        for (size_t i = 0;  i < size;  ++i)
            data[i] = (char) ((i * 7) & 0xFF);
        return WriteFile(name, data);
    }
    // The offset is the position in the file of the byte at p, not a position within p. The loop
    // stops at the first wrong byte, so a misplaced mapping gives one failure instead of
    // thousands.
    static void ExpectPattern(const void* p, size_t offset, size_t len)
    {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0;  i < len;  ++i) {
            if (c[i] != (((offset + i) * 7) & 0xFF)) {
                ADD_FAILURE() << "byte " << offset + i;
                return;
            }
        }
    }
    // Checks the error code itself, so callers need to look at the text alone. If nothing is
    // thrown, the test is marked as failed and an empty string comes back; an exception of another
    // type passes through.
    template <class TFunc>
    static std::string MapError(TFunc func)
    {
        try {
            func();
        } catch (const CFileException& e) {
            EXPECT_EQ(CFileException::eMemoryMap, e.GetErrCode());
            return e.GetMsg();
        }
        ADD_FAILURE() << "no exception";
        return std::string();
    }
};

TEST_F(FileMmap, WholeFileReadOnly)
{
    // 12411 bytes, deliberately not a whole number of 4096-byte pages: GetSize() has to give the
    // file's length, not the length rounded up to a page.
    const size_t size = 3 * 4096 + 123;
    std::string f = MakePattern("db", size);
    CMemoryFile mf(f, B::eProtRead, B::eShared, 0, 0, B::eOpenExisting, 0);
    ASSERT_NE(nullptr, mf.GetPtr());
    EXPECT_EQ(size, mf.GetSize());
    EXPECT_EQ((std::int64_t) size, mf.GetFileSize());
    ExpectPattern(mf.GetPtr(), 0, size);
    EXPECT_TRUE(mf.Advise(eAdviseSequential));
    EXPECT_TRUE(mf.Unmap());
    // Unmapping again with nothing mapped still counts as success.
    EXPECT_TRUE(mf.Unmap());
    EXPECT_EQ(nullptr, mf.GetPtr());
}

TEST_F(FileMmap, SegmentsOfALargerFile)
{
    // Offsets are built from the system's own granularity, so the cases straddle page borders
    // whatever its size. With 4096 the file has 41037 bytes.
    unsigned long page = GetVirtualMemoryAllocationGranularity();
    const size_t size = 10 * page + 77;
    std::string f = MakePattern("big", size);
    CMemoryFileMap map(f, B::eProtRead, B::eShared, B::eOpenExisting, 0);

    // unaligned offsets: the caller sees exactly the bytes asked for
    struct { TOffsetType offset; std::uint64_t length; } regions[] = {
        { 0, 100 }, { 10000, 100 }, { (TOffsetType) page - 1, 2 },
        { (TOffsetType) (3 * page), page }, { (TOffsetType) (size - 5), 5 },
        { 1, 0 },
    };
    // With 4096-byte pages, 10000 falls 1808 bytes into the third page, page - 1 with length 2
    // crosses a border, and { 1, 0 } asks for the remaining 41036 bytes.
    std::vector<void*> ptrs;
    for (const auto& r : regions) {
        void* p = map.Map(r.offset, r.length);
        ASSERT_NE(nullptr, p);
        std::uint64_t len = r.length ? r.length : size - r.offset;
        CMemoryFileSegment* seg = map.x_GetMemoryFileSegment(p);
        EXPECT_EQ(r.offset, seg->GetOffset());
        EXPECT_EQ(len, seg->GetSize());
        // The system maps from page borders, so an unaligned request has to start lower and have
        // its pointer moved up by the remainder. Offset 10000 with 4096-byte pages gives an
        // address with remainder 1808.
        EXPECT_EQ((uintptr_t) r.offset % page, (uintptr_t) p % page);
        ExpectPattern(p, (size_t) r.offset, (size_t) len);
        ptrs.push_back(p);
    }
    // not a segment's own address: refused, nothing unmapped
    EXPECT_FALSE(map.Unmap(static_cast<char*>(ptrs[0]) + 1));
    EXPECT_NO_THROW(map.x_GetMemoryFileSegment(ptrs[0]));
    EXPECT_TRUE(map.Unmap(ptrs[1]));
    // An unmapped segment is forgotten by the map, so looking it up throws instead of returning a
    // stale segment.
    EXPECT_THROW(map.x_GetMemoryFileSegment(ptrs[1]), CFileException);
    EXPECT_TRUE(map.UnmapAll());
    EXPECT_THROW(map.x_GetMemoryFileSegment(ptrs[0]), CFileException);
}

TEST_F(FileMmap, RegionPastTheEndIsRefused)
{
    std::string f = MakePattern("short", 5000);
    CMemoryFileMap map(f, B::eProtRead, B::eShared, B::eOpenExisting, 0);
    // an explicit length past the end would map and then kill the reader
    std::string msg = MapError([&] { map.Map(4096, 8192); });
    EXPECT_NE(std::string::npos, msg.find("exceeds file size")) << msg;
    EXPECT_NE(std::string::npos, msg.find(f)) << msg;
    // Valid offsets are 0 to 4999, so 5000 is the first one refused even for a single byte.
    MapError([&] { map.Map(5000, 1); });
    MapError([&] { map.Map(6000, 1); });
    // 1 + UINT64_MAX wraps to 0 in 64 bits, so a bounds check on the plain sum would let this
    // through.
    MapError([&] { map.Map(1, UINT64_MAX); });
    // The last byte ends exactly at 5000 and is still allowed.
    EXPECT_NE(nullptr, map.Map(4999, 1));
    // nothing left to map after the offset: the message names the file
    msg = MapError([&] { map.Map(5000, 0); });
    EXPECT_NE(std::string::npos,
              msg.find("Mapping region offset specified beyond file size")) << msg;
    EXPECT_NE(std::string::npos, msg.find(f)) << msg;
    msg = MapError([&] { map.Map(-1, 10); });
    EXPECT_EQ("File offset may not be negative", msg);
}

TEST_F(FileMmap, FileThatChangesSize)
{
    std::string f = MakePattern("grow", 4096 + 10);
    CMemoryFile mf(f);
    EXPECT_EQ(4106u, mf.GetSize());
    // the file grows behind the map: a new whole mapping sees the new length
    MakePattern("grow", 3 * 4096);
    // Length 0 is worked out anew from the file at this call, not taken from the 4106 bytes mapped
    // earlier.
    void* p = mf.Map(0, 0);
    EXPECT_EQ(3u * 4096, mf.GetSize());
    ExpectPattern(p, 0, 3 * 4096);
    // it shrinks: the old length is now past the end and refused
    ASSERT_EQ(0, truncate(f.c_str(), 100));
    MapError([&] { mf.Map(0, 3 * 4096); });
    // The refused call has also given up the previous mapping, so pointers obtained before it must
    // not be used. The object itself can be mapped again.
    EXPECT_EQ(nullptr, mf.GetPtr());
    p = mf.Map(0, 0);
    EXPECT_EQ(100u, mf.GetSize());
    ExpectPattern(p, 0, 100);
}

TEST_F(FileMmap, EmptyAndMissingFiles)
{
    std::string empty = WriteFile("empty", "");
    // The system cannot map zero bytes, so an empty file gives a null pointer and size 0 instead
    // of an exception. Callers have to check GetPtr() before reading.
    CMemoryFile mf(empty);
    EXPECT_EQ(nullptr, mf.GetPtr());
    EXPECT_EQ(0u, mf.GetSize());
    EXPECT_EQ(nullptr, mf.Map(0, 0));
    EXPECT_EQ("CMemoryFile: File is not mapped", MapError([&] { mf.Extend(10); }));

    // eOpenExtend may lengthen a file but does not create one, so both modes fail alike.
    for (B::EOpenMode mode : { B::eOpenExisting, B::eOpenExtend }) {
        std::string msg = MapError([&] {
            CMemoryFile m(Path("missing"), B::eProtRead, B::eShared, 0, 0, mode, 10);
        });
        EXPECT_EQ("To be memory mapped the file must exist: " + Path("missing"), msg);
    }
}

TEST_F(FileMmap, CreateExtendAndWrite)
{
    // A fixed umask keeps the permission checks below independent of the environment; 022 removes
    // nothing from 0600 or 0400.
    mode_t old = umask(022);
    {
        CMemoryFile empty(Path("c0"), B::eProtReadWrite, B::eShared, 0, 0,
                          B::eOpenCreate, 0);
        EXPECT_EQ(nullptr, empty.GetPtr());
    }
    struct stat st;
    ASSERT_EQ(0, stat(Path("c0").c_str(), &st));
    // The mode of a created file follows the protection asked for: read and write gives 0600, read
    // alone gives 0400 further down.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(0, st.st_size);
    {
        CMemoryFile ro(Path("c1"), B::eProtRead, B::eShared, 0, 0, B::eOpenCreate, 10);
        // The file gets its 10 bytes even though the mapping and the file's mode are read-only.
        EXPECT_EQ(10u, ro.GetSize());
    }
    ASSERT_EQ(0, stat(Path("c1").c_str(), &st));
    EXPECT_EQ(0400u, st.st_mode & 0777);
    umask(old);

    {
        CMemoryFile mf(Path("c2"), B::eProtReadWrite, B::eShared, 0, 0,
                       B::eOpenCreate, 5000);
        ASSERT_EQ(5000u, mf.GetSize());
        const char* c = static_cast<const char*>(mf.GetPtr());
        // Bytes added by setting a file's length read as zero.
        EXPECT_EQ(std::string(5000, '\0'), std::string(c, 5000));
        memcpy(mf.GetPtr(), "hello", 5);
        EXPECT_TRUE(mf.Flush());
        // grow the file and the mapping from the same offset
        void* p = mf.Extend(9000);
        // From here the data is reached through the pointer Extend() returned; c belongs to the
        // mapping before it.
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(9000u, mf.GetSize());
        EXPECT_EQ(9000, mf.GetFileSize());
        EXPECT_EQ(0, memcmp(p, "hello", 5));
        EXPECT_EQ(0, static_cast<char*>(p)[8999]);
    }
    // Read back through the file after the mapping is gone, to show that the shared write reached
    // it.
    EXPECT_EQ("hello", ReadFile(Path("c2")).substr(0, 5));

    // extend mode grows a short file and leaves a longer one alone
    MakePattern("e", 100);
    {
        CMemoryFile mf(Path("e"), B::eProtRead, B::eShared, 0, 0, B::eOpenExtend, 50);
        EXPECT_EQ(100u, mf.GetSize());
    }
    {
        CMemoryFile mf(Path("e"), B::eProtRead, B::eShared, 0, 0, B::eOpenExtend, 300);
        EXPECT_EQ(300u, mf.GetSize());
        // The first 100 bytes keep their pattern; the 200 added ones are outside this check.
        ExpectPattern(mf.GetPtr(), 0, 100);
    }

    // a private writable mapping leaves the file as it was
    {
        CMemoryFile mf(Path("e"), B::eProtReadWrite, B::ePrivate);
        static_cast<char*>(mf.GetPtr())[0] = 'Z';
    }
    // Byte 0 of the pattern is 0 * 7 = 0, so a 'Z' here would mean that the private write had
    // reached the file.
    EXPECT_EQ(0, ReadFile(Path("e"))[0]);
}

TEST_F(FileMmap, UnmappedSegmentFlushAndFailures)
{
    std::string f = MakePattern("f", 100);
    CMemoryFileMap map(f);
    void* p = map.Map(0, 0);
    CMemoryFileSegment* seg = map.x_GetMemoryFileSegment(p);
    // Unmapped through the segment, not through the map, so the segment object stays available for
    // the failing calls below.
    EXPECT_TRUE(seg->Unmap());
    vorn_test::CDiagCapture capture;
    EXPECT_FALSE(seg->Flush());
    EXPECT_EQ(CVornError::eBadAddress, CVornError::GetLast()->Code());
    EXPECT_FALSE(seg->Advise(eAdviseNormal));
    EXPECT_THROW(seg->x_Verify(), CFileException);
    // These failures are told through return values, the last error and an exception, and nothing
    // is logged.
    EXPECT_TRUE(capture.Posted().empty());

}

TEST_F(FileMmap, FailedSystemMapNamesTheFile)
{
    // attribute files of the kernel have a size but cannot be mapped
    const char* candidates[] = { "/sys/kernel/mm/transparent_hugepage/enabled",
                                 "/sys/power/state", "/sys/kernel/profiling" };
    for (const char* f : candidates) {
        // Skips candidates that are absent or report no size, since an empty file is not an error.
        // The first usable one decides the test.
        if (CFile(f).GetLength() <= 0)
            continue;
        std::string msg = MapError([&] { CMemoryFile mf(f); });
        // Position 0 means the message starts with this text. The length is left open because it
        // differs between systems.
        EXPECT_EQ(0u, msg.find(std::string("Cannot map file '") + f
                               + "' to memory (offset=0, length=")) << msg;
        return;
    }
    GTEST_SKIP() << "no unmappable file with a size on this system";
}
