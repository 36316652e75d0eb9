#ifndef CORELIB___GUARD__HPP
#define CORELIB___GUARD__HPP

/// @file guard.hpp
/// Scope guard over any lockable resource, with lock and unlock policies.

#include <exception>

namespace vorn {

/// Lock policies: how a guard takes its resource.
template <class Resource>
struct SSimpleLock
{
    void operator()(Resource& resource) const { resource.Lock(); }
};

template <class Resource>
struct SSimpleReadLock
{
    void operator()(Resource& resource) const { resource.ReadLock(); }
};

template <class Resource>
struct SSimpleWriteLock
{
    void operator()(Resource& resource) const { resource.WriteLock(); }
};

/// Unlock policy: how a guard releases its resource.
template <class Resource>
struct SSimpleUnlock
{
    void operator()(Resource& resource) const { resource.Unlock(); }
};


class CGuard_Base
{
public:
    enum EReportExceptions {
        eReportOnRelease = 0   ///< report (and swallow) failures of the release
    };

    /// Post an Error about a failure while a guard released its resource.
    static void ReportException(std::exception& ex);
};


/// Holds a resource from construction (or Guard) to destruction (or Release).
/// A guard belongs to the thread that created it.
template <class Resource,
          class Lock   = SSimpleLock<Resource>,
          class Unlock = SSimpleUnlock<Resource>,
          CGuard_Base::EReportExceptions Report = CGuard_Base::eReportOnRelease>
class CGuard : public CGuard_Base
{
public:
    typedef Resource  resource_type;
    typedef Resource* resource_ptr;

    CGuard(void) : m_Resource(nullptr) {}

    explicit CGuard(resource_type& resource)
        : m_Resource(nullptr)
    {
        Guard(resource);
    }

    /// A failing release must not escape a destructor: it is reported.
    ~CGuard()
    {
        try {
            Release();
        }
        catch (std::exception& ex) {
            ReportException(ex);
        }
    }

    /// Release the resource early; the guard then holds nothing.
    void Release(void)
    {
        if (resource_ptr resource = m_Resource) {
            // Cleared first so that a failed unlock is not retried (and
            // reported twice) by the destructor.
            m_Resource = nullptr;
            Unlock()(*resource);
        }
    }

    /// Release the current resource, then lock and hold the new one.  When
    /// the lock throws, the guard holds nothing.
    void Guard(resource_type& resource)
    {
        Release();
        Lock()(resource);
        m_Resource = &resource;
    }

    resource_ptr GetResource(void) const { return m_Resource; }

private:
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

    resource_ptr m_Resource;
};

} // namespace vorn

#endif // CORELIB___GUARD__HPP
