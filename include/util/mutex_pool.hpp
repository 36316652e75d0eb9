#ifndef UTIL___MUTEX_POOL__HPP
#define UTIL___MUTEX_POOL__HPP

/// @file mutex_pool.hpp
/// Mutexes lent to lazily initialised records only while they are being
/// initialised, and returned to a pool afterwards.

#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>

#include <atomic>
#include <list>

namespace vorn {

class CInitMutexPool;

class CInitMutex_Base
{
public:
    CInitMutex_Base(void) : m_Initialized(false) {}
    CInitMutex_Base(const CInitMutex_Base&) = delete;
    CInitMutex_Base& operator=(const CInitMutex_Base&) = delete;

    /// Whether the object has been stored.
    operator bool(void) const { return m_Initialized.load(std::memory_order_acquire); }
    bool IsInitialized(void) const { return bool(*this); }

protected:
    friend class CInitMutexPool;
    // Set only under the lent mutex; published by m_Initialized.
    void x_SetObject(CObject* object)
    {
        m_Object.Reset(object);
        m_Initialized.store(object != 0, std::memory_order_release);
    }

    CRef<CObject>     m_Mutex;    // a CInitMutexPool::CPoolMutex; under the pool lock
    CRef<CObject>     m_Object;
    std::atomic<bool> m_Initialized;
};

/// A slot for an object of type T.
template<class T>
class CInitMutex : public CInitMutex_Base
{
public:
    /// Under the guard only.
    void Reset(T* object) { x_SetObject(object); }
    CInitMutex& operator=(const CRef<T>& object)
    {
        x_SetObject(object.GetPointerOrNull());
        return *this;
    }
    T& operator*(void) const { return static_cast<T&>(*m_Object); }
    T* operator->(void) const { return static_cast<T*>(m_Object.GetPointer()); }
    T* GetPointerOrNull(void) const
    {
        return IsInitialized() ? static_cast<T*>(m_Object.GetPointerOrNull()) : 0;
    }
};


class CInitMutexPool
{
public:
    CInitMutexPool(void);
    ~CInitMutexPool(void);

    class CPoolMutex : public CObject
    {
    public:
        explicit CPoolMutex(CInitMutexPool& pool) : m_Pool(pool) {}
        CInitMutexPool& GetPool(void) const { return m_Pool; }
        CMutex& GetMutex(void) { return m_Mutex; }
    private:
        CInitMutexPool& m_Pool;
        CMutex          m_Mutex;
    };
    typedef CRef<CPoolMutex> TMutex;

    /// False when there is nothing to do (initialised and not forced);
    /// true when `mutex` refers to the slot's lent mutex.
    bool AcquireMutex(CInitMutex_Base& init, TMutex& mutex, bool force = false);
    /// Takes the mutex back from an initialised slot.
    void ReleaseMutex(CInitMutex_Base& init, TMutex& mutex);

    /// Mutexes waiting to be lent (for tests and statistics).
    size_t GetFreeCount(void) const;

private:
    CInitMutexPool(const CInitMutexPool&) = delete;
    CInitMutexPool& operator=(const CInitMutexPool&) = delete;

    std::list<TMutex>  m_MutexList;
    mutable CFastMutex m_Pool_Mtx;
};


class CInitGuard
{
public:
    enum EForce { force };

    CInitGuard(CInitMutex_Base& init, CInitMutexPool& pool);
    /// Obtains the mutex even for an initialised slot.
    CInitGuard(CInitMutex_Base& init, CInitMutexPool& pool, EForce);
    ~CInitGuard(void);

    /// True while the guard holds the slot's mutex.
    operator bool(void) const { return m_Mutex.NotNull(); }

private:
    CInitGuard(const CInitGuard&) = delete;
    CInitGuard& operator=(const CInitGuard&) = delete;

    void x_Release(void);

    CInitMutex_Base&          m_Init;
    CInitMutexPool::TMutex    m_Mutex;
    bool                      m_Locked;
};

} // namespace vorn

#endif // UTIL___MUTEX_POOL__HPP
