#ifndef OBJMGR___PREFETCH_MANAGER__HPP
#define OBJMGR___PREFETCH_MANAGER__HPP

/// @file prefetch_manager.hpp
/// Prefetch actions run on a thread pool; lookups ask it whether the
/// calling request was cancelled.

#include <objmgr/objmgr_exception.hpp>
#include <util/thread_pool.hpp>

namespace vorn {
namespace objects {

namespace prefetch {
/// Unwinds a cancelled prefetch request out of the object manager.
class CCancelRequestException
{
public:
    CCancelRequestException(void) {}
};
}

/// One prefetch action run as a thread-pool task.
class CPrefetchRequest : public CThreadPool_Task
{
public:
    explicit CPrefetchRequest(unsigned int priority = 0)
        : CThreadPool_Task(priority) {}
    virtual ~CPrefetchRequest(void) {}
};

class CPrefetchManager : public CObject
{
public:
    /// Throws prefetch::CCancelRequestException when the calling thread
    /// runs a prefetch request whose cancel was asked for; false on a
    /// thread that runs none.
    static bool IsActive(void);
};

} // namespace objects
} // namespace vorn

#endif
