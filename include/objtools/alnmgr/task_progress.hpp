#ifndef OBJTOOLS_ALNMGR___TASK_PROGRESS__HPP
#define OBJTOOLS_ALNMGR___TASK_PROGRESS__HPP

/// @file task_progress.hpp
/// Progress of a long task, reported to an optional listener.

#include <cstddef>
#include <string>

namespace vorn {
namespace objects {

class ITaskProgressSink
{
public:
    virtual ~ITaskProgressSink(void) {}
    virtual void ReportTaskName(const std::string& name) = 0;
    virtual void ReportCompleted(size_t count) = 0;
    virtual void ReportTotal(size_t count) = 0;
    virtual bool IsInterrupted(void) = 0;
};

/// Every report is skipped while no listener is set; the listener is not owned.
class CTaskProgressReporter
{
public:
    CTaskProgressReporter(void) : m_ProgressSink(0) {}
    void SetProgressSink(ITaskProgressSink* sink) { m_ProgressSink = sink; }
    ITaskProgressSink* GetProgressSink(void) const { return m_ProgressSink; }

protected:
    void x_ReportTaskName(const std::string& name)
    { if (m_ProgressSink) m_ProgressSink->ReportTaskName(name); }
    void x_ReportCompleted(size_t count)
    { if (m_ProgressSink) m_ProgressSink->ReportCompleted(count); }
    void x_ReportTotal(size_t count)
    { if (m_ProgressSink) m_ProgressSink->ReportTotal(count); }
    bool x_IsInterrupted(void)
    { return m_ProgressSink  &&  m_ProgressSink->IsInterrupted(); }

private:
    ITaskProgressSink* m_ProgressSink;
};

} // namespace objects
} // namespace vorn

#endif
