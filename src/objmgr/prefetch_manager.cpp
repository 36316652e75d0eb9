#include <objmgr/prefetch_manager.hpp>
#include <corelib/vornthr.hpp>

namespace vorn {
namespace objects {

bool CPrefetchManager::IsActive(void)
{
    CThreadPool_Thread* thread =
        dynamic_cast<CThreadPool_Thread*>(CThread::GetCurrentThread());
    if (!thread) {
        return false;
    }
    CRef<CThreadPool_Task> task = thread->GetCurrentTask();
    if (!task) {
        return false;
    }
    if (task->IsCancelRequested() &&
        dynamic_cast<CPrefetchRequest*>(task.GetPointer())) {
        throw prefetch::CCancelRequestException();
    }
    return true;
}

} // namespace objects
} // namespace vorn
