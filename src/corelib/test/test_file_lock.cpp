// Advisory file locks between processes (forked children, bounded waits).

#include <corelib/vornfile.hpp>

#include "child_test_util.hpp"
#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;
using vorn_test::RunInChild;

// Tests that a lock held by one process is honoured by another. The parent holds a CFileLock while
// ChildTries() starts a child that attempts a competing lock and reports back a number: 0 for
// taken, 1 for refused. The cases cover ranges and shared locks, what the constructor flags do at
// both ends of an object's life, and failed constructions. Most checks therefore come in pairs:
// change the parent's lock, then ask a fresh child.
class FileLock : public CTempDirTest
{
protected:
    // 0 when a child can take the lock, 1 when it is refused
    int ChildTries(const std::string& path, CFileLock::EType type,
                   TOffsetType offset = 0, std::uint64_t length = 0)
    {
        // Any other failure, such as a file that cannot be opened, gives 2, so a test expecting 1
        // cannot pass for the wrong reason. The child's lock object is gone before the child
        // returns.
        return RunInChild([=] {
            try {
                CFileLock lock(path, CFileLock::fLockAtOnce, type, offset, length);
                return 0;
            } catch (const CFileErrnoException& e) {
                return e.GetMsg() == "Cannot lock file" ? 1 : 2;
            }
        });
    }
};

TEST_F(FileLock, ExclusionBetweenProcesses)
{
    std::string f = WriteFile("f", std::string(100, 'x'));
    {
        CFileLock lock(f, CFileLock::fDefault, CFileLock::eWriteLock);
        EXPECT_EQ(1, ChildTries(f, CFileLock::eReadLock));
        // a range outside the lock is free
        lock.Lock(CFileLock::eWriteLock, 0, 10);
        // Bytes 50 to 59 lie clear of the held range 0 to 9, which also shows that the earlier
        // whole-file lock is no longer in force. Bytes 5 to 14 overlap it at 5 to 9.
        EXPECT_EQ(0, ChildTries(f, CFileLock::eWriteLock, 50, 10));
        EXPECT_EQ(1, ChildTries(f, CFileLock::eWriteLock, 5, 10));
        // a shared lock admits other readers only
        lock.Lock(CFileLock::eReadLock);
        EXPECT_EQ(0, ChildTries(f, CFileLock::eReadLock));
        EXPECT_EQ(1, ChildTries(f, CFileLock::eWriteLock));
        lock.Unlock();
        EXPECT_EQ(0, ChildTries(f, CFileLock::eWriteLock));
        // A second Unlock() with nothing held must not throw.
        lock.Unlock();
    }
    EXPECT_EQ(0, ChildTries(f, CFileLock::eWriteLock));
}

TEST_F(FileLock, FlagsDecideConstructionAndDestruction)
{
    std::string f = WriteFile("f", "x");
    {
        CFileLock none(f, 0, CFileLock::eWriteLock);
        none.Unlock();
        EXPECT_EQ(0, ChildTries(f, CFileLock::eWriteLock));
        CFileLock both(f, CFileLock::fLockAtOnce | CFileLock::fLockOnDemand,
                       CFileLock::eWriteLock);
        // With both flags given, the lock is already held here without a call to Lock(), so
        // fLockAtOnce wins.
        EXPECT_EQ(1, ChildTries(f, CFileLock::eWriteLock));
    }
    // a descriptor of ours: locked, unlocked on destruction, left open
    int fd = open(f.c_str(), O_RDWR);
    {
        CFileLock lock(fd, CFileLock::fLockAtOnce | CFileLock::fUnlockOnDestroy
                       | CFileLock::fKeepLockOnDestroy, CFileLock::eWriteLock);
        EXPECT_EQ(1, ChildTries(f, CFileLock::eWriteLock));
    }
    // Unlocking wins over keeping when both flags are set.
    EXPECT_EQ(0, ChildTries(f, CFileLock::eWriteLock));
    {
        CFileLock keep(fd, CFileLock::fLockAtOnce | CFileLock::fKeepLockOnDestroy,
                       CFileLock::eWriteLock);
    }
    EXPECT_EQ(1, ChildTries(f, CFileLock::eWriteLock));
    // F_GETFD gives -1 for a closed descriptor, so this proves that neither destructor closed fd.
    EXPECT_NE(-1, fcntl(fd, F_GETFD));
    close(fd);
}

TEST_F(FileLock, OpenFailures)
{
    try {
        CFileLock lock(Path("missing"));
        ADD_FAILURE();
    } catch (const CFileErrnoException& e) {
        EXPECT_EQ(CFileErrnoException::eFileLock, e.GetErrCode());
        EXPECT_EQ("Cannot open file " + Path("missing"), e.GetMsg());
        EXPECT_EQ(ENOENT, e.GetErrno());
    }
    EXPECT_THROW(CFileLock lock(-1), CFileErrnoException);
    // Root passes permission checks, so a read-only file would not be refused there.
    if (geteuid() != 0) {
        std::string ro = WriteFile("ro", "x");
        chmod(ro.c_str(), 0444);
        EXPECT_THROW(CFileLock lock(ro, CFileLock::fDefault, CFileLock::eReadLock),
                     CFileErrnoException);
    }
    // a lock refused in the constructor leaves no descriptor behind
    std::string f = WriteFile("f", "x");
    // Two pipes fix the order: the child signals once it holds the lock, then keeps it until the
    // parent has finished.
    vorn_test::CSignalPipe locked, done;
    pid_t child = vorn_test::StartChild([&] {
        CFileLock lock(f, CFileLock::fDefault, CFileLock::eWriteLock);
        locked.Notify();
        done.Wait();
        return 0;
    });
    ASSERT_TRUE(locked.Wait());
    // Counted after the pipes and the child exist, so the refused constructor is what could change
    // the number.
    int before = GetProcessFDCount();
    EXPECT_THROW(CFileLock lock(f, CFileLock::fDefault, CFileLock::eWriteLock),
                 CFileErrnoException);
    EXPECT_EQ(before, GetProcessFDCount());
    done.Notify();
    EXPECT_EQ(0, vorn_test::WaitChild(child));
}
