// Machine and process information, resource limits with their exit report,
// sleeping and memory advice.

#include <corelib/vorn_system.hpp>

#include <corelib/vorn_os_unix.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vorntime.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/times.h>
#include <time.h>
#include <unistd.h>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Information

unsigned int GetCpuCount(void)
{
    // The processors currently online are counted; a failed query is reported as one, so callers
    // can divide by the result.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count <= 0 ? 1 : (unsigned int) count;
}

static long s_ClockTicks(void)
{
    long tick = sysconf(_SC_CLK_TCK);
    return tick <= 0 ? 1000000 : tick;
}

// Converts the tick counts of times() into seconds: 250 ticks at 100 ticks per second give 2.5.
// Either pointer may be null, and on failure neither target is written.
bool GetCurrentProcessTimes(double* user_time, double* system_time)
{
    struct tms buf;
    if (times(&buf) == (clock_t) -1)
        return false;
    double tick = (double) s_ClockTicks();
    if (user_time)   *user_time   = (double) buf.tms_utime / tick;
    if (system_time) *system_time = (double) buf.tms_stime / tick;
    return true;
}

// Zero means not yet known. Relaxed order is enough, because threads racing on the first call
// store the same value and no other data depends on it.
static std::atomic<unsigned long> s_PageSize(0);
static std::atomic<unsigned long> s_AllocGranularity(0);

unsigned long GetVirtualMemoryPageSize(void)
{
    unsigned long size = s_PageSize.load(std::memory_order_relaxed);
    if (size == 0) {
        // A failed query returns 0 without being cached, so the next call tries again.
        long x = sysconf(_SC_PAGESIZE);
        if (x <= 0)
            return 0;
        size = (unsigned long) x;
        s_PageSize.store(size, std::memory_order_relaxed);
    }
    return size;
}

unsigned long GetVirtualMemoryAllocationGranularity(void)
{
    unsigned long size = s_AllocGranularity.load(std::memory_order_relaxed);
    if (size == 0) {
        size = GetVirtualMemoryPageSize();
        if (size)
            s_AllocGranularity.store(size, std::memory_order_relaxed);
    }
    return size;
}

std::uint64_t GetPhysicalMemorySize(void)
{
    long pages = sysconf(_SC_PHYS_PAGES);
    if (pages == -1)
        return 0;
    // Widen before multiplying, so the product is computed in 64 bits. An unknown page size makes
    // the result 0.
    return (std::uint64_t) pages * GetVirtualMemoryPageSize();
}

bool GetMemoryUsage(std::uint64_t* total, std::uint64_t* resident,
                    std::uint64_t* shared)
{
    // The first three numbers in statm are total, resident and shared size, counted in pages; they
    // are multiplied by the page size below.
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f)
        return false;
    // Shared target for the results the caller did not ask for, so the assignments below need no
    // null checks.
    std::uint64_t scratch;
    if (!total)    total = &scratch;
    if (!resident) resident = &scratch;
    if (!shared)   shared = &scratch;
    unsigned long long t = 0, r = 0, s = 0;
    if (fscanf(f, "%llu %llu %llu", &t, &r, &s) < 0) {
        // what could not be read counts as 0
    }
    fclose(f);
    std::uint64_t page = GetVirtualMemoryPageSize();
    *total    = t * page;
    *resident = r * page;
    *shared   = s * page;
    return true;
}

// Entries of a directory, or -1 when it cannot be read.
static long s_CountEntries(const char* path)
{
    DIR* dir = opendir(path);
    if (!dir)
        return -1;
    long count = 0;
    while (readdir(dir))
        ++count;
    closedir(dir);
    return count;
}

// Counts open descriptors through /proc, or by probing each possible number when /proc cannot be
// read. Returns -1 if neither way works. The limits are stored even then, and values above
// INT_MAX, including an unlimited one, are reported as INT_MAX.
int GetProcessFDCount(int* soft_limit, int* hard_limit)
{
    rlim_t cur, max;
    struct rlimit rlim;
    if (getrlimit(RLIMIT_NOFILE, &rlim) == 0) {
        cur = rlim.rlim_cur;
        max = rlim.rlim_max;
    } else {
        ERR_POST_ONCE(Warning << "getrlimit(RLIMIT_NOFILE, ...) call failed."
                      " Using sysconf(_SC_OPEN_MAX) instead.");
        long x = sysconf(_SC_OPEN_MAX);
        cur = x < 0 ? 0 : (rlim_t) x;
        max = RLIM_INFINITY;
    }

    int count;
    long entries = s_CountEntries("/proc/self/fd/");
    if (entries >= 0) {
        // Seven entries, for example, mean four descriptors open apart from this listing.
        entries -= 3;   // ".", ".." and the listing's own descriptor
        count = entries < 0 ? -1 : (int) entries;
    } else if (cur != 0) {
        // Descriptors are ints, so an unlimited soft limit must be cut before the loop casts to
        // int.
        rlim_t top = cur > (rlim_t) INT_MAX ? (rlim_t) INT_MAX : cur;
        count = 0;
        for (rlim_t fd = 0;  fd < top;  ++fd) {
            // Only EBADF proves that a descriptor is closed; other errors count as open.
            if (fcntl((int) fd, F_GETFD) != -1  ||  errno != EBADF)
                ++count;
        }
    } else {
        count = -1;
    }
    if (soft_limit) *soft_limit = cur > (rlim_t) INT_MAX ? INT_MAX : (int) cur;
    if (hard_limit) *hard_limit = max > (rlim_t) INT_MAX ? INT_MAX : (int) max;
    return count;
}

int GetProcessThreadCount(void)
{
    long entries = s_CountEntries("/proc/self/task/");
    if (entries < 0)
        return -1;
    // Drops "." and "..", leaving one entry per thread. A running process has at least one, so
    // zero is treated as a failure.
    entries -= 2;
    return entries > 0 ? (int) entries : -1;
}

std::string GetProcessUserName(void)
{
    // Uses the effective user ID, which differs from the real one in a set-user-ID program.
    return CUnixFeature::GetUserNameByUID(geteuid());
}


/////////////////////////////////////////////////////////////////////////////
// Memory advice and sleeping

bool MemoryAdvise(void* addr, size_t len, EMemoryAdvise advise)
{
    if (!addr) {
        ERR_POST_EX(105, 11, "Memory address is not specified");
        CVornError::Set(CVornError::eBadAddress);
        return false;
    }
    // Indexed directly by EMemoryAdvise, so the order must match the values of that enum, and the
    // bound checked below must remain the last index.
    static const int kAdvice[] = {
        MADV_NORMAL, MADV_RANDOM, MADV_SEQUENTIAL, MADV_WILLNEED,
        MADV_DONTNEED, MADV_DOFORK, MADV_DONTFORK, MADV_MERGEABLE,
        MADV_UNMERGEABLE
    };
    // The unsigned cast makes negative values large, so one comparison rejects both ends.
    if ((unsigned) advise > 8)
        return false;
    if (madvise(addr, len, kAdvice[advise]) != 0) {
        // Posting a message may change errno, so it is saved first and restored for the caller.
        int saved = errno;
        ERR_POST_EX(105, 13, "madvise() failed: " << strerror(saved));
        errno = saved;
        CVornError::SetErrno(saved);
        return false;
    }
    return true;
}

// Splits the delay into seconds and nanoseconds: 2500000 becomes 2 s and 500000000 ns, which keeps
// tv_nsec below the one billion nanosleep() accepts. After a signal it sleeps on for the unslept
// rest, unless the caller chose eInterruptSleep.
void SleepMicroSec(unsigned long mc_sec, EInterruptOnSignal onsignal)
{
    struct timespec delay, unslept;
    delay.tv_sec  = (time_t) (mc_sec / 1000000);
    delay.tv_nsec = (long) (mc_sec % 1000000) * 1000;
    while (nanosleep(&delay, &unslept) < 0) {
        if (errno != EINTR  ||  onsignal == eInterruptSleep)
            break;
        delay = unslept;
    }
}

void SleepMilliSec(unsigned long ml_sec, EInterruptOnSignal onsignal)
{
    SleepMicroSec(ml_sec * 1000, onsignal);
}

void SleepSec(unsigned long sec, EInterruptOnSignal onsignal)
{
    SleepMicroSec(sec * 1000000, onsignal);
}

// These three are no-ops here; the query returns false because no suppression state is kept.
void SuppressSystemMessageBox(int) {}
void DisableSuppressSystemMessageBox(void) {}
bool IsSuppressedDebugSystemMessageBox(void) { return false; }


/////////////////////////////////////////////////////////////////////////////
// Limits

DEFINE_STATIC_FAST_MUTEX(s_ExitHandler_Mutex);
// Set once atexit() has accepted s_ExitHandler(); it prevents a second registration and tells the
// signal handler that a report can be made.
static bool                 s_ExitHandlerIsSet  = false;
static CSafeStatic<CTime>   s_TimeSet;
static TLimitsReportHandler s_ReportHandler     = 0;
static void*                s_ReportParameter   = 0;
// Held back so that the exit report can still allocate after the memory limit has been reached.
static char*                s_ReserveMemory     = 0;
// Set just before the process is ended by a limit. While it is eLimitNone, s_ExitHandler() reports
// nothing, as on a normal exit.
static volatile ELimitsExitCode s_ExitCode      = eLimitNone;
static std::uint64_t        s_MemoryLimitSoft   = 0;
static std::uint64_t        s_MemoryLimitHard   = 0;
static std::uint64_t        s_CpuTimeLimit      = 0;

static const size_t kReserveSize = 10240;

// Built-in report, used when no handler was given. Any exit code other than eLimitMemory is
// described as the CPU limit, so a new kind of limit needs its own branch.
static void s_WriteLimitReport(void)
{
    if (s_ExitCode == eLimitMemory) {
        ERR_POST_EX(105, 1, "Memory heap limit exceeded in allocating memory "
                    "by operator new (" << s_MemoryLimitSoft << " bytes)");
    } else {
        ERR_POST_EX(105, 2, "CPU time limit exceeded (" << s_CpuTimeLimit
                    << " sec)");
        struct tms buf;
        if (times(&buf) == (clock_t) -1) {
            ERR_POST_EX(105, 3, "Error in getting CPU time consumed by program");
        } else {
            long tick = s_ClockTicks();
            LOG_POST_XX(105, 4, "\tuser CPU time   : "
                        << buf.tms_utime / tick << " sec");
            LOG_POST_XX(105, 5, "\tsystem CPU time : "
                        << buf.tms_stime / tick << " sec");
            LOG_POST_XX(105, 6, "\ttotal CPU time  : "
                        << (buf.tms_stime + buf.tms_utime) / tick << " sec");
        }
    }

    CTime ct(CTime::eInitCurrent);
    // The elapsed seconds are added to a fixed date, so that the time formatter can print a
    // duration: 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    CTime et(2000, 1, 1);
    et.AddSecond((int) (ct.GetTimeT() - s_TimeSet->GetTimeT()));
    // one message ended three times; the code goes with the first part only
    CVornDiag diag(DIAG_COMPILE_INFO, eDiag_Error,
                   ePostFlag_Default | ePostFlag_IsNote);
    diag << ErrCode(105, 7) << "Program's time: " << Endm
         << "\tstart limit - " << s_TimeSet->AsString(CTimeFormat()) << Endm
         << "\ttermination - " << ct.AsString(CTimeFormat()) << Endm;
    // Changed only after the start and termination times have been written.
    CTime::SetFormat(CTimeFormat("h:m:s"));
    LOG_POST_XX(105, 8, "\texecution   - " << et.AsString(CTimeFormat()));
}

// Reached through atexit() after a memory failure or a normal exit, and called directly by
// s_SignalHandler() for the CPU limit.
static void s_ExitHandler(void)
{
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    // Give the reserve back first, since both kinds of report may need to allocate.
    delete[] s_ReserveMemory;
    s_ReserveMemory = 0;
    if (s_ExitCode == eLimitNone)
        return;
    if (s_ReportHandler) {
        std::uint64_t limit = s_ExitCode == eLimitMemory
            ? s_MemoryLimitSoft : s_CpuTimeLimit;
        // A caller's handler replaces the built-in report. It runs with s_ExitHandler_Mutex held,
        // so it must not call the limit setters, which take the same mutex.
        s_ReportHandler(s_ExitCode, limit, *s_TimeSet, s_ReportParameter);
        return;
    }
    s_WriteLimitReport();
}

// Only the first successful call stores the handler, its parameter and the start time; later calls
// return true and leave them as they are. It locks the mutex itself, so the setters call it before
// taking their own guard.
static bool s_SetExitHandler(TLimitsReportHandler handler, void* parameter)
{
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    if (s_ExitHandlerIsSet)
        return true;
    if (atexit(s_ExitHandler) != 0)
        return false;
    s_ExitHandlerIsSet = true;
    *s_TimeSet = CTime(CTime::eInitCurrent);
    s_ReportHandler   = handler;
    s_ReportParameter = parameter;
    s_ReserveMemory   = new char[kReserveSize];
    return true;
}

static void s_NewHandler(void)
{
    // Recorded before exit(), which runs s_ExitHandler(). Not returning matters too: operator new
    // would call this handler again and again while no memory becomes free.
    s_ExitCode = eLimitMemory;
    exit(-1);
}

static void s_SetNewHandler(bool on)
{
    // A null handler restores the default, where a failed operator new throws std::bad_alloc.
    std::set_new_handler(on ? s_NewHandler : 0);
}

static void s_SignalHandler(int sig)
{
    if (sig != SIGXCPU)
        return;
    // The system repeats SIGXCPU while the process runs on past its soft limit, so further ones
    // are ignored during the report.
    signal(SIGXCPU, SIG_IGN);
    s_ExitCode = eLimitCpu;
    if (s_ExitHandlerIsSet)
        s_ExitHandler();
    // _exit() skips the atexit() handlers, which is why the report is made by the direct call
    // above.
    _exit(-1);
}

// Zero means no limit throughout the setters below.
static rlim_t s_Limit(std::uint64_t value)
{
    return value ? (rlim_t) value : RLIM_INFINITY;
}

// Changes only the soft limit of a resource, keeping its hard limit.
static bool s_SetSoftLimit(int resource, rlim_t soft)
{
    // Read the current pair first, because setrlimit() always writes both values. A soft limit
    // above the hard one is refused by the system and gives false.
    struct rlimit rl;
    if (getrlimit(resource, &rl) != 0)
        return false;
    rl.rlim_cur = soft;
    return setrlimit(resource, &rl) == 0;
}

// Sets soft and hard limits together, for the data segment and for the whole address space. An
// unprivileged process cannot raise a hard limit again once it has been lowered.
bool SetMemoryLimit(size_t max_size, TLimitsReportHandler handler,
                    void* parameter)
{
    // The recorded limit starts at 0, so asking for no limit before one was set returns here
    // without installing the exit handler.
    if (s_MemoryLimitSoft == max_size)
        return true;
    if (!s_SetExitHandler(handler, parameter))
        return false;
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = s_Limit(max_size);
    s_SetNewHandler(max_size != 0);
    if (setrlimit(RLIMIT_DATA, &rl) != 0  ||  setrlimit(RLIMIT_AS, &rl) != 0)
        return false;
    s_MemoryLimitSoft = s_MemoryLimitHard = max_size;
    return true;
}

bool SetMemoryLimitSoft(size_t max_size, TLimitsReportHandler handler,
                        void* parameter)
{
    if (s_MemoryLimitSoft == max_size)
        return true;
    if (!s_SetExitHandler(handler, parameter))
        return false;
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    if (!s_SetSoftLimit(RLIMIT_DATA, s_Limit(max_size))
        ||  !s_SetSoftLimit(RLIMIT_AS, s_Limit(max_size)))
        return false;
    s_MemoryLimitSoft = max_size;
    // Installed only after both limits were accepted, so a refused request leaves the previous new
    // handler in place.
    s_SetNewHandler(max_size != 0);
    return true;
}

bool SetMemoryLimitHard(size_t max_size, TLimitsReportHandler handler,
                        void* parameter)
{
    if (s_MemoryLimitHard == max_size)
        return true;
    if (!s_SetExitHandler(handler, parameter))
        return false;
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    struct rlimit rl;
    if (getrlimit(RLIMIT_DATA, &rl) != 0)
        return false;
    rlim_t soft = 0;
    if (max_size) {
        rl.rlim_max = (rlim_t) max_size;
        // A soft limit may not exceed the hard one. With a soft limit of 800 MB and a new hard
        // limit of 500 MB, both become 500 MB.
        if (rl.rlim_cur > rl.rlim_max)
            rl.rlim_cur = rl.rlim_max;
        soft = rl.rlim_cur;
    } else {
        rl.rlim_max = RLIM_INFINITY;
    }
    if (setrlimit(RLIMIT_DATA, &rl) != 0)
        return false;
    if (getrlimit(RLIMIT_AS, &rl) != 0)
        return false;
    if (max_size) {
        rl.rlim_max = (rlim_t) max_size;
        // The address space gets no higher soft limit than the data segment. If data is held to
        // 300 MB and the address space is unlimited, 300 MB is applied and recorded as the soft
        // limit.
        if (rl.rlim_cur > soft)
            rl.rlim_cur = soft;
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            return false;
        s_MemoryLimitSoft = rl.rlim_cur;
        s_MemoryLimitHard = max_size;
        s_SetNewHandler(true);
    } else {
        rl.rlim_max = RLIM_INFINITY;
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            return false;
        s_MemoryLimitSoft = s_MemoryLimitHard = 0;
        s_SetNewHandler(false);
    }
    return true;
}

// Limits the data segment only and leaves RLIMIT_AS alone, unlike the memory setters above.
bool SetHeapLimit(size_t max_size, TLimitsReportHandler handler,
                  void* parameter)
{
    if (s_MemoryLimitSoft == max_size)
        return true;
    if (!s_SetExitHandler(handler, parameter))
        return false;
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = s_Limit(max_size);
    if (setrlimit(RLIMIT_DATA, &rl) != 0)
        return false;
    s_MemoryLimitSoft = max_size;
    s_SetNewHandler(max_size != 0);
    return true;
}

bool SetCpuTimeLimit(unsigned int max_cpu_time,
                     unsigned int terminate_delay_time,
                     TLimitsReportHandler handler, void* parameter)
{
    if (s_CpuTimeLimit == max_cpu_time)
        return true;
    if (!s_SetExitHandler(handler, parameter))
        return false;
    CFastMutexGuard guard(s_ExitHandler_Mutex);
    struct rlimit rl;
    if (max_cpu_time) {
        // The soft limit raises SIGXCPU and the hard one kills the process, so the delay is the
        // time left for the report. A limit of 60 with a delay of 5 signals at 60 CPU seconds and
        // kills at 65.
        rl.rlim_cur = max_cpu_time;
        rl.rlim_max = (unsigned int) (max_cpu_time + terminate_delay_time);
    } else {
        rl.rlim_cur = rl.rlim_max = RLIM_INFINITY;
    }
    if (setrlimit(RLIMIT_CPU, &rl) != 0)
        return false;
    s_CpuTimeLimit = max_cpu_time;
    return signal(SIGXCPU, s_SignalHandler) != SIG_ERR;
}

// Takes the delay last, unlike the overload it forwards to. Both times must fit in an unsigned
// int.
bool SetCpuTimeLimit(std::uint64_t max_cpu_time, TLimitsReportHandler handler,
                     void* parameter, std::uint64_t terminate_delay_time)
{
    return SetCpuTimeLimit((unsigned int) max_cpu_time,
                           (unsigned int) terminate_delay_time,
                           handler, parameter);
}

} // namespace vorn
