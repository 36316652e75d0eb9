#ifndef ALGO_TOVIN_API___THREADABLE__HPP
#define ALGO_TOVIN_API___THREADABLE__HPP

/// @file threadable.hpp
/// The thread count of a search stage or driver.

#include <cstddef>

namespace vorn {
namespace tovin {

class CThreadable
{
public:
    CThreadable(void) : m_ThreadCount(1) {}
    virtual ~CThreadable(void) {}

    /// 0 is taken as 1.
    virtual void SetNumberOfThreads(size_t nthreads) { m_ThreadCount = nthreads ? nthreads : 1; }
    size_t GetNumberOfThreads(void) const { return m_ThreadCount; }
    bool   IsMultiThreaded(void) const { return m_ThreadCount > 1; }

protected:
    size_t m_ThreadCount;
};

}  // namespace tovin
}  // namespace vorn

#endif
