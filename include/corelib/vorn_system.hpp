#ifndef CORELIB___VORN_SYSTEM__HPP
#define CORELIB___VORN_SYSTEM__HPP

/// @file vorn_system.hpp
/// Information about the machine and the running process, process resource
/// limits with their exit report, sleeping and memory advice.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

class CTime;

/// Number of online processors; never 0 (1 when the system cannot say).
unsigned int GetCpuCount(void);

/// User and system CPU seconds of the process; false when they cannot be read.
bool GetCurrentProcessTimes(double* user_time, double* system_time);

/// Page size, cached; 0 when the system cannot say.
unsigned long GetVirtualMemoryPageSize(void);
/// Granularity of mapping offsets, cached; the page size here.
unsigned long GetVirtualMemoryAllocationGranularity(void);
/// Bytes of physical memory; 0 when unknown.
std::uint64_t GetPhysicalMemorySize(void);

/// Total, resident and shared bytes of the process; false when unknown.
bool GetMemoryUsage(std::uint64_t* total, std::uint64_t* resident,
                    std::uint64_t* shared);

/// Open descriptors of the process (-1 when unknown) and its limits.
int GetProcessFDCount(int* soft_limit = 0, int* hard_limit = 0);
/// Threads of the process, or -1.
int GetProcessThreadCount(void);
/// Name of the effective user; empty when unknown.
std::string GetProcessUserName(void);


enum EMemoryAdvise : int {
    eAdviseNormal      = 0,
    eAdviseRandom      = 1,
    eAdviseSequential  = 2,
    eAdviseWillNeed    = 3,
    eAdviseDontNeed    = 4,
    eAdviseDoFork      = 5,
    eAdviseDontFork    = 6,
    eAdviseMergeable   = 7,
    eAdviseUnmergeable = 8
};

/// Advice on the use of a mapped region.
bool MemoryAdvise(void* addr, size_t len, EMemoryAdvise advise);


enum EInterruptOnSignal : int {
    eInterruptSleep = 0,   ///< a signal ends the sleep early
    eResumeSleep    = 1    ///< the sleep goes on for the time that remained
};

void SleepMicroSec(unsigned long mc_sec,
                   EInterruptOnSignal onsignal = eResumeSleep);
void SleepMilliSec(unsigned long ml_sec,
                   EInterruptOnSignal onsignal = eResumeSleep);
void SleepSec(unsigned long sec,
              EInterruptOnSignal onsignal = eResumeSleep);

// No system message boxes exist here; kept for callers of other platforms.
void SuppressSystemMessageBox(int mode = 0);
void DisableSuppressSystemMessageBox(void);
bool IsSuppressedDebugSystemMessageBox(void);


/// What ended the process.
enum ELimitsExitCode : int {
    eLimitNone   = 0,
    eLimitMemory = 1,
    eLimitCpu    = 2
};

/// Called at exit instead of the built-in report: code, limit (bytes or
/// seconds), the time the limits were installed, and the caller's parameter.
typedef void (*TLimitsReportHandler)(const ELimitsExitCode code,
                                     const std::uint64_t limit,
                                     const CTime& time,
                                     void* parameter);

bool SetMemoryLimit(size_t max_size, TLimitsReportHandler handler = 0,
                    void* parameter = 0);
bool SetMemoryLimitSoft(size_t max_size, TLimitsReportHandler handler = 0,
                        void* parameter = 0);
bool SetMemoryLimitHard(size_t max_size, TLimitsReportHandler handler = 0,
                        void* parameter = 0);
bool SetHeapLimit(size_t max_size, TLimitsReportHandler handler = 0,
                  void* parameter = 0);
bool SetCpuTimeLimit(unsigned int max_cpu_time, unsigned int terminate_delay_time,
                     TLimitsReportHandler handler = 0, void* parameter = 0);
bool SetCpuTimeLimit(std::uint64_t max_cpu_time, TLimitsReportHandler handler,
                     void* parameter, std::uint64_t terminate_delay_time);

} // namespace vorn

#endif // CORELIB___VORN_SYSTEM__HPP
