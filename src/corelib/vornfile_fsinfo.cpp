// File-system kind, space, block size and name length, with the special
// handling of PanFS mounts.

#include <corelib/vornfile.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornmtx.hpp>

#include "vornfile_impl.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

// Answers file-system queries with statfs() and pathconf(), and for PanFS mounts tries to replace
// the sizes with figures from outside the system call. The public methods all end in
// file_impl::GetFileSystemInfo and differ in the flags they pass and the field they return. For
// PanFS the order is a function loaded from a shared library, then the pan_df tool in a child
// process, then the statfs() figures already stored. What the lookups found and how many warnings
// remain is kept in process-wide statics, which one mutex guards for the whole PanFS step.
typedef CFileUtil::SFileSystemInfo SFileSystemInfo;

static const char kPanfsLib[]  = "/opt/vorn/64/lib/vorn_panfs.so";
static const char kPanfsFunc[] = "vorn_GetDiskSpace_PANFS";
static const char kPanDf[]     = "/opt/panfs/bin/pan_df";

typedef int (*FGetDiskSpace_PANFS)(const char* path, std::uint64_t* total,
                                   std::uint64_t* free_space, char** err_msg);

// Scans the table in order and returns the first match. Several magic numbers may lead to one
// kind, and a number with no entry gives eUnknown.
static CFileUtil::EFileSystemKind s_KindOf(unsigned long magic)
{
    static const struct { unsigned long magic; CFileUtil::EFileSystemKind kind; } kTable[] = {
        { 0xADF5, CFileUtil::eADFS }, { 0xADFF, CFileUtil::eAFFS },
        { 0x5346414F, CFileUtil::eAFS }, { 0x0187, CFileUtil::eAUTOFS },
        { 0x1BADFACE, CFileUtil::eBFS }, { 0xF15F, CFileUtil::eECRYPTFS },
        { 0x4000, CFileUtil::eISOFS }, { 0x4004, CFileUtil::eISOFS },
        { 0x9660, CFileUtil::eISOFS }, { 0xFF534D42, CFileUtil::eCIFS },
        { 0x73757245, CFileUtil::eCODA }, { 0x012FF7B7, CFileUtil::eCOH },
        { 0x28CD3D45, CFileUtil::eCRAMFS }, { 0x1373, CFileUtil::eDEVFS },
        { 0x00414A53, CFileUtil::eEFS }, { 0x5DF5, CFileUtil::eEXOFS },
        { 0x137D, CFileUtil::eEXT }, { 0xEF51, CFileUtil::eEXT2 },
        { 0xEF53, CFileUtil::eEXT2 }, { 0x4D44, CFileUtil::eFAT },
        { 0x65735546, CFileUtil::eFUSE }, { 0x65735543, CFileUtil::eFUSECTL },
        { 0x01161970, CFileUtil::eGFS2 }, { 0x47504653, CFileUtil::eGPFS },
        { 0x4244, CFileUtil::eHFS }, { 0x482B, CFileUtil::eHFSPLUS },
        { 0xF995E849, CFileUtil::eHPFS }, { 0x3153464A, CFileUtil::eJFS },
        { 0x07C0, CFileUtil::eJFFS }, { 0x72B6, CFileUtil::eJFFS2 },
        { 0x137F, CFileUtil::eMINIX }, { 0x138F, CFileUtil::eMINIX },
        { 0x2468, CFileUtil::eMINIX2 }, { 0x2478, CFileUtil::eMINIX2 },
        { 0x4D5A, CFileUtil::eMINIX3 }, { 0x564C, CFileUtil::eNCPFS },
        { 0x6969, CFileUtil::eNFS }, { 0x5346544E, CFileUtil::eNTFS },
        { 0x7461636F, CFileUtil::eOCFS2 }, { 0x9FA1, CFileUtil::eOPENPROM },
        { 0xAAD7AAEA, CFileUtil::ePANFS }, { 0x9FA0, CFileUtil::ePROC },
        { 0x20030528, CFileUtil::eMagic_20030528 }, { 0x52654973, CFileUtil::eREISERFS },
        { 0x002F, CFileUtil::eQNX4 }, { 0x7275, CFileUtil::eROMFS },
        { 0xF97CFF8C, CFileUtil::eSELINUX }, { 0x517B, CFileUtil::eSMBFS },
        { 0x73717368, CFileUtil::eSQUASHFS }, { 0x62656572, CFileUtil::eSYSFS },
        { 0x012FF7B6, CFileUtil::eSYSV2 }, { 0x012FF7B5, CFileUtil::eSYSV4 },
        { 0x01021994, CFileUtil::eTMPFS }, { 0x24051905, CFileUtil::eUBIFS },
        { 0x15013346, CFileUtil::eUDF }, { 0x00011954, CFileUtil::eUFS },
        { 0x19540119, CFileUtil::eUFS2 }, { 0x9FA2, CFileUtil::eUSBDEVICE },
        { 0x012FF7B8, CFileUtil::eMagic_012FF7B8 }, { 0xA501FCF5, CFileUtil::eVXFS },
        { 0x565A4653, CFileUtil::eVZFS }, { 0x012FF7B4, CFileUtil::eXENIX },
        { 0x58465342, CFileUtil::eXFS }, { 0x012FD16D, CFileUtil::eXIAFS },
    };
    for (const auto& e : kTable) {
        // Only the low 32 bits are compared, so a value sign-extended to 64 bits, such as
        // 0xFFFFFFFFFF534D42, still matches the entry 0xFF534D42.
        if (e.magic == (magic & 0xFFFFFFFFul))
            return e.kind;
    }
    return CFileUtil::eUnknown;
}


/////////////////////////////////////////////////////////////////////////////
// PanFS

DEFINE_STATIC_FAST_MUTEX(s_PanfsMutex);
static bool                s_PanfsLibLooked = false;
// Stays null when the library or its symbol could not be had, which sends every later query on to
// pan_df.
static FGetDiskSpace_PANFS s_PanfsFunc      = 0;
static bool                s_PanDfLooked    = false;
static bool                s_PanDfFound     = false;
// Number of times each warning may still be posted: one per process, however many PanFS queries
// fail.
static int                 s_WarnPanDf      = 1;
static int                 s_WarnFallBack   = 1;

namespace file_impl {

bool ParsePanDfOutput(const std::string& output, std::uint64_t* total,
                      std::uint64_t* free_space, std::uint64_t* used)
{
    // The first line is skipped unread as a heading, so text without a newline has no data line
    // and is refused.
    size_t nl = output.find('\n');
    if (nl == std::string::npos)
        return false;
    std::vector<std::string> words;
    // Only spaces separate words, and runs of them count as one. The line's final newline
    // therefore stays attached to the sixth word, which is never converted. A name containing a
    // space would raise the count above six and fail the test below.
    NStr::Split(output.substr(nl + 1), " ", words,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    if (words.size() != 6)
        return false;
    std::uint64_t t, f, u;
    try {
        t = NStr::StringToUInt8(words[1]);
        f = NStr::StringToUInt8(words[2]);
        u = NStr::StringToUInt8(words[3]);
    } catch (const CStringException&) {
        return false;
    }
    // The second test catches a sum that wraps. With f = 2^64-1 and u = 3 the sum wraps to 2, so t
    // = 2 would pass the first test, but f > t refuses it. Outputs are stored only after both
    // tests, so a failed parse leaves the caller's sizes alone.
    if (t != f + u  ||  f > t)
        return false;
    *total = t;
    *free_space = f;
    *used = u;
    return true;
}

} // namespace file_impl

// Runs the tool; the failure reason, or empty with the sizes stored.
static std::string s_RunPanDf(const std::string& path, SFileSystemInfo* info)
{
    // The child inherits a copy of the stdio buffers; emptying them before fork() keeps pending
    // output from being written twice.
    fflush(NULL);
    int out_pipe[2] = { -1, -1 }, status_pipe[2] = { -1, -1 };
    // A closed descriptor is marked -1, so this can be called at any stage without closing a
    // number that has since been reused.
    auto close_all = [&] {
        for (int* fd : { &out_pipe[0], &out_pipe[1], &status_pipe[0], &status_pipe[1] }) {
            if (*fd != -1) { close(*fd);  *fd = -1; }
        }
    };
    if (pipe(out_pipe) != 0)
        return "\"failed to create pipe for stdout\"";
    if (pipe(status_pipe) != 0) {
        close_all();
        return "\"failed to create status pipe\"";
    }
    // A successful exec closes this end by itself, and the parent then reads end of file. If exec
    // fails, the end is still open and carries errno to the parent.
    if (fcntl(status_pipe[1], F_SETFD, FD_CLOEXEC) != 0) {
        close_all();
        return "\"failed to set close-on-exec mode for status pipe\"";
    }
    pid_t pid = fork();
    if (pid < 0) {
        close_all();
        return "\"fork() failed\"";
    }
    if (pid == 0) {
        close(status_pipe[0]);
        if (!freopen("/dev/null", "r", stdin)) {}
        if (!freopen("/dev/null", "a", stderr)) {}
        // If the pipe's write end already is descriptor 1, dup2() would change nothing and the
        // close after it would take away the tool's output.
        if (out_pipe[1] != 1) {
            if (dup2(out_pipe[1], 1) < 0) {
                int err = errno;
                if (write(status_pipe[1], &err, sizeof(err)) < 0) {}
                close(status_pipe[1]);
                // Ends the child without running the exit handlers and stdio cleanup inherited
                // from the parent.
                _exit(-1);
            }
            close(out_pipe[1]);
        }
        close(out_pipe[0]);
        // Asks for sizes in units of one byte, since the parser takes the numbers without scaling.
        // The call returns only on failure.
        int res = execl(kPanDf, kPanDf, "--block-size=1", path.c_str(), (char*) 0);
        int err = errno;
        if (write(status_pipe[1], &err, sizeof(err)) < 0) {}
        close(status_pipe[1]);
        _exit(res);
    }
    // The parent must give up its own copies of the write ends, or its reads would never see end
    // of file.
    close(out_pipe[1]);      out_pipe[1] = -1;
    close(status_pipe[1]);   status_pipe[1] = -1;
    int err = 0;
    ssize_t n;
    // Blocks until the child has either started the tool (0 bytes) or reported an error (more than
    // 0).
    while ((n = read(status_pipe[0], &err, sizeof(err))) < 0  &&  errno == EINTR) {
    }
    close(status_pipe[0]);   status_pipe[0] = -1;
    if (n > 0) {
        waitpid(pid, 0, 0);
        close_all();
        // Set after the wait and the closes, which could overwrite it. A partly received number is
        // not used.
        errno = n == (ssize_t) sizeof(err) ? err : 0;
        return "\"failed to run pan_df\"";
    }
    char buf[1024];
    while ((n = read(out_pipe[0], buf, sizeof(buf) - 1)) < 0  &&  errno == EINTR) {
    }
    // Closed before the wait, so that a tool still writing gets an error instead of blocking on a
    // full pipe while the parent waits for it.
    close(out_pipe[0]);      out_pipe[0] = -1;
    waitpid(pid, 0, 0);
    if (n <= 0)
        return "\"error reading from pipe\"";
    if (!file_impl::ParsePanDfOutput(std::string(buf, (size_t) n), &info->total_space,
                                     &info->free_space, &info->used_space))
        return "\"results parse error\"";
    return std::string();
}

// Expects info to hold the statfs() sizes already, because when neither external source works it
// returns normally and those are the answer.
static void s_GetDiskSpace_PANFS(const std::string& path, SFileSystemInfo* info)
{
    // Held through the library call or the child process too, so PanFS queries run one at a time.
    CFastMutexGuard guard(s_PanfsMutex);
    if (!s_PanfsLibLooked) {
        // Set before the attempt, so a failed load is not repeated or reported again. A missing
        // library file is passed over silently; only one that exists but cannot be used is
        // reported.
        s_PanfsLibLooked = true;
        if (CFile(kPanfsLib).IsFile()) {
            const char* reason = 0;
            // RTLD_NOW makes unresolved functions fail here, where there is a fallback, and not at
            // the first call.
            void* lib = dlopen(kPanfsLib, RTLD_NOW | RTLD_GLOBAL);
            if (!lib) {
                reason = "Cannot open shared object file";
            } else {
                s_PanfsFunc = (FGetDiskSpace_PANFS) dlsym(lib, kPanfsFunc);
                if (!s_PanfsFunc) {
                    reason = "Undefined symbol";
                    dlclose(lib);
                }
            }
            if (reason) {
                std::string msg = std::string("Trying to get ") + kPanfsFunc
                    + "() function from '" + kPanfsLib + "': " + reason;
                if (const char* dlerr = dlerror())
                    msg += std::string(" (") + dlerr + ")";
                file_impl::ReportErrno(85, msg);
                // ReportErrno has just stored an error based on errno; this replaces it with
                // eUnknown, as loader failures are described by dlerror().
                CVornError::Set(CVornError::eUnknown, msg);
            }
        }
    }
    if (s_PanfsFunc) {
        char* err_msg = 0;
        int res = s_PanfsFunc(path.c_str(), &info->total_space, &info->free_space,
                              &err_msg);
        if (res == 0) {
            // The library supplies only total and free, so used is their difference.
            info->used_space = info->total_space - info->free_space;
            return;
        }
        std::string msg = "Cannot get information for PANFS mount '" + path + "'";
        if (err_msg)
            msg += std::string(": ") + err_msg;
        // A result of -1 ends the query with an exception. Any other nonzero result is reported
        // and pan_df is tried next.
        if (res == -1)
            throw CFileException(DIAG_COMPILE_INFO, 0, CFileException::EErrCode(3), msg);
        file_impl::ReportErrno(86, msg);
    }
    if (!s_PanDfLooked) {
        s_PanDfLooked = true;
        s_PanDfFound = CFile(kPanDf).IsFile();
    }
    if (s_PanDfFound) {
        std::string reason = s_RunPanDf(path, info);
        if (reason.empty())
            return;
        if (s_WarnPanDf > 0) {
            --s_WarnPanDf;
            ERR_POST_EX(108, 3, Warning << "Failed to use 'pan_df' : " << reason);
        }
    }
    if (s_WarnFallBack > 0) {
        --s_WarnFallBack;
        ERR_POST_EX(108, 3, Warning << "Cannot use any external method to get"
                    " information about PANFS mount, fall back to use standard"
                    " OS info (NOTE: it can be incorrect)");
    }
}


/////////////////////////////////////////////////////////////////////////////
// The queries

namespace file_impl {

void GetFileSystemInfo(const std::string& path, SFileSystemInfo* info,
                       CFileUtil::TFileSystemInfo flags)
{
    if (!info) {
        VORN_THROW(CCoreException, eInvalidArg,
                   "s_GetFileSystemInfo(path, NULL) is not allowed");
    }
    // Fields that the flags leave out read as zero, so callers may pass an uninitialised
    // structure.
    memset(info, 0, sizeof(*info));
    // Built before statfs(), so that no string work comes between its failure and the exception
    // that picks up errno.
    std::string msg = "Cannot get system information for " + path;
    long name_max = pathconf(path.c_str(), _PC_NAME_MAX);
    struct statfs st;
    if (statfs(path.c_str(), &st) != 0)
        VORN_THROW(CFileErrnoException, eFileSystemInfo, msg);
    info->block_size  = (std::uint64_t) st.f_bsize;
    info->total_space = info->block_size * (std::uint64_t) st.f_blocks;
    // f_bavail counts blocks open to unprivileged users, so reserved blocks end up in used. With
    // 1000 blocks, 300 free and 250 of them available, free is 250 blocks and used is 750.
    info->free_space  = info->block_size * (std::uint64_t) st.f_bavail;
    info->used_space  = info->total_space - info->free_space;
    // The kind is needed for a space query as well, since the PanFS test below depends on it.
    if (flags & (CFileUtil::fInfo_Type | CFileUtil::fInfo_DiskSpace))
        info->fs_type = s_KindOf((unsigned long) st.f_type);
    // pathconf() gives -1 both for an error and for no fixed limit; either way the length from
    // statfs() is taken.
    info->filename_max = name_max == -1 ? (std::uint64_t) st.f_namelen
                                        : (std::uint64_t) name_max;
    if (info->fs_type == CFileUtil::ePANFS  &&  (flags & CFileUtil::fInfo_DiskSpace))
        s_GetDiskSpace_PANFS(path, info);
}

} // namespace file_impl

void CFileUtil::GetFileSystemInfo(const std::string& path, SFileSystemInfo* info)
{
    file_impl::GetFileSystemInfo(path, info, fInfo_All);
}

// Runs a complete query on each call. Values fetched by separate calls to the three getters below
// may therefore not add up if the disk changes in between.
static SFileSystemInfo s_DiskSpace(const std::string& path)
{
    SFileSystemInfo info;
    file_impl::GetFileSystemInfo(path, &info, CFileUtil::fInfo_DiskSpace);
    return info;
}

std::uint64_t CFileUtil::GetFreeDiskSpace(const std::string& path)
{
    return s_DiskSpace(path).free_space;
}

std::uint64_t CFileUtil::GetUsedDiskSpace(const std::string& path)
{
    return s_DiskSpace(path).used_space;
}

std::uint64_t CFileUtil::GetTotalDiskSpace(const std::string& path)
{
    return s_DiskSpace(path).total_space;
}

} // namespace vorn
