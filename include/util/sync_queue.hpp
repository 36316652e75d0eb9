#ifndef UTIL___SYNC_QUEUE__HPP
#define UTIL___SYNC_QUEUE__HPP

/// @file sync_queue.hpp
/// A bounded thread-safe queue with waiting producers and consumers and a
/// re-entrant access guard for holding the queue across several steps.

#include <corelib/vornmtx.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/vorntime.hpp>
#include <util/util_exception.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <vector>

namespace vorn {

/// A container kept sorted by the comparator; equal elements stay in
/// arrival order.
template<class Type, class Compare = std::less<Type> >
class CSyncQueue_multiset
{
public:
    typedef Type value_type;
    typedef std::vector<Type> TStore;
    typedef typename TStore::iterator iterator;
    typedef typename TStore::const_iterator const_iterator;

    void push_back(const Type& v)
    {
        m_Store.insert(std::upper_bound(m_Store.begin(), m_Store.end(), v, m_Compare), v);
    }
    Type& front(void) { return m_Store.front(); }
    void pop_front(void) { m_Store.erase(m_Store.begin()); }
    iterator begin(void) { return m_Store.begin(); }
    iterator end(void) { return m_Store.end(); }
    iterator erase(iterator it) { return m_Store.erase(it); }
    void clear(void) { m_Store.clear(); }
private:
    TStore  m_Store;
    Compare m_Compare;
};

struct CSyncQueue_DefaultTraits {};

namespace NSyncQueue {
[[noreturn]] void ThrowSyncQueueNoRoom(void);
[[noreturn]] void ThrowSyncQueueEmpty(void);
[[noreturn]] void ThrowSyncQueueTimeout(void);
[[noreturn]] void ThrowIterNotValid(void);
[[noreturn]] void ThrowMismatchedIters(void);
[[noreturn]] void ThrowWrongGuardIter(void);
inline TThreadSystemID NobodyID(void) { return TThreadSystemID(~0ul); }
inline TThreadSystemID SelfID(void)
{
    TThreadSystemID id;
    CThread::GetSystemID(&id);
    return id;
}
} // namespace NSyncQueue


template<class Type, class Container = std::deque<Type>,
         class Traits = CSyncQueue_DefaultTraits>
class CSyncQueue
{
public:
    typedef size_t TSize;
    class CAccessGuard;
    class CIterator;

    explicit CSyncQueue(TSize max_size = TSize(-1))
        : m_Size(0), m_MaxSize(max_size), m_Lock(1, 1),
          m_NotEmpty(0, 0x7FFFFFFF), m_NotFull(0, 0x7FFFFFFF),
          m_WaitEmpty(0), m_WaitFull(0), m_Owner(NSyncQueue::NobodyID()),
          m_Depth(0)
    {
    }

    bool IsEmpty(void) const { return m_Size.load() == 0; }
    bool IsFull(void) const { return m_Size.load() >= m_MaxSize; }
    TSize GetSize(void) const { return m_Size.load(); }
    TSize GetMaxSize(void) const { return m_MaxSize; }

    void Push(const Type& elem, const CTimeSpan* timeout = 0)
    {
        bool own = x_IsOwner();
        double limit = x_Lock(own, timeout, &NSyncQueue::ThrowSyncQueueNoRoom);
        try {
            if (!own) {
                x_WaitFor(true, limit, &NSyncQueue::ThrowSyncQueueNoRoom);
            }
            if (m_Size.load() >= m_MaxSize) {
                NSyncQueue::ThrowSyncQueueNoRoom();
            }
            m_Store.push_back(elem);
            ++m_Size;
        } catch (...) {
            if (!own) x_Unlock();
            throw;
        }
        if (!own) x_Unlock();
    }

    Type Pop(const CTimeSpan* timeout = 0)
    {
        bool own = x_IsOwner();
        double limit = x_Lock(own, timeout, &NSyncQueue::ThrowSyncQueueEmpty);
        try {
            if (!own) {
                x_WaitFor(false, limit, &NSyncQueue::ThrowSyncQueueEmpty);
            }
            if (m_Size.load() == 0) {
                NSyncQueue::ThrowSyncQueueEmpty();
            }
            Type v = m_Store.front();
            m_Store.pop_front();
            --m_Size;
            if (!own) x_Unlock();
            return v;
        } catch (...) {
            if (!own) x_Unlock();
            throw;
        }
    }

    void Clear(void)
    {
        bool own = x_IsOwner();
        if (!own) m_Lock.Wait();
        m_Store.clear();
        m_Size = 0;
        if (!own) x_Unlock();
    }

    /// Holds the queue for the constructing thread until destroyed.
    class CAccessGuard
    {
    public:
        explicit CAccessGuard(CSyncQueue& queue) : m_Queue(queue)
        {
            if (queue.x_IsOwner()) {
                ++queue.m_Depth;
            } else {
                queue.m_Lock.Wait();
                queue.m_Owner.store(NSyncQueue::SelfID());
                queue.m_Depth = 1;
            }
        }
        ~CAccessGuard(void)
        {
            while (!m_Iters.empty()) {
                m_Iters.front()->Invalidate();
            }
            if (--m_Queue.m_Depth == 0) {
                m_Queue.m_Owner.store(NSyncQueue::NobodyID());
                m_Queue.x_Unlock();
            }
        }
        bool IsEmpty(void) const { return m_Queue.IsEmpty(); }
        TSize GetSize(void) const { return m_Queue.GetSize(); }
        Type& Front(void)
        {
            if (m_Queue.IsEmpty()) NSyncQueue::ThrowSyncQueueEmpty();
            return m_Queue.m_Store.front();
        }
        Type Pop(void) { return m_Queue.Pop(); }
        void Push(const Type& v) { m_Queue.Push(v); }
        void Clear(void) { m_Queue.Clear(); }
        CIterator Begin(void) { return CIterator(this, m_Queue.m_Store.begin()); }
        CIterator End(void) { return CIterator(this, m_Queue.m_Store.end()); }
        /// Erases the element at `it`, which moves to the next one.
        void Erase(CIterator& it)
        {
            it.x_Check(this);
            it.m_It = m_Queue.m_Store.erase(it.m_It);
            --m_Queue.m_Size;
        }
    private:
        CAccessGuard(const CAccessGuard&) = delete;
        CAccessGuard& operator=(const CAccessGuard&) = delete;
        friend class CIterator;
        CSyncQueue&            m_Queue;
        std::list<CIterator*>  m_Iters;
    };

    /// Valid only while the guard that made it lives.
    class CIterator
    {
    public:
        typedef typename Container::iterator TNative;
        CIterator(const CIterator& o) : m_Guard(0), m_It(o.m_It), m_Valid(false)
        {
            x_Attach(o.m_Guard, o.m_Valid);
        }
        CIterator& operator=(const CIterator& o)
        {
            if (this != &o) {
                x_Detach();
                m_It = o.m_It;
                x_Attach(o.m_Guard, o.m_Valid);
            }
            return *this;
        }
        virtual ~CIterator(void) { x_Detach(); }
        virtual void Invalidate(void) { x_Detach(); }

        Type& operator*(void) const { x_Check(); return *m_It; }
        Type* operator->(void) const { x_Check(); return &*m_It; }
        CIterator& operator++(void) { x_Check(); ++m_It; return *this; }
        bool operator==(const CIterator& o) const
        {
            x_Check();
            o.x_Check();
            if (m_Guard != o.m_Guard) NSyncQueue::ThrowMismatchedIters();
            return m_It == o.m_It;
        }
        bool operator!=(const CIterator& o) const { return !(*this == o); }

    private:
        friend class CAccessGuard;
        CIterator(CAccessGuard* guard, TNative it) : m_Guard(0), m_It(it), m_Valid(false)
        {
            x_Attach(guard, true);
        }
        void x_Attach(CAccessGuard* guard, bool valid)
        {
            if (guard  &&  valid) {
                m_Guard = guard;
                m_Valid = true;
                guard->m_Iters.push_back(this);
            }
        }
        void x_Detach(void)
        {
            if (m_Guard) {
                m_Guard->m_Iters.remove(this);
            }
            m_Guard = 0;
            m_Valid = false;
        }
        void x_Check(void) const
        {
            if (!m_Valid  ||  !m_Guard) NSyncQueue::ThrowIterNotValid();
        }
        void x_Check(const CAccessGuard* guard) const
        {
            x_Check();
            if (m_Guard != guard) NSyncQueue::ThrowWrongGuardIter();
        }
        CAccessGuard* m_Guard;
        TNative       m_It;
        bool          m_Valid;
    };

private:
    CSyncQueue(const CSyncQueue&) = delete;
    CSyncQueue& operator=(const CSyncQueue&) = delete;

    bool x_IsOwner(void) const
    {
        return pthread_equal(m_Owner.load(), NSyncQueue::SelfID())  &&  m_Depth > 0;
    }

    static bool x_TryWait(CSemaphore& sem, double seconds)
    {
        if (seconds <= 0) {
            return sem.TryWait(0, 0);
        }
        unsigned sec = unsigned(seconds);
        unsigned nsec = unsigned((seconds - sec) * 1e9);
        return sem.TryWait(sec, nsec);
    }

    // Takes the lock; the deadline of the whole operation (negative: none).
    double x_Lock(bool own, const CTimeSpan* timeout, void (*fail)(void))
    {
        if (own) {
            return timeout ? CStopWatch::GetTimeMark() + timeout->GetAsDouble() : -1;
        }
        if (timeout) {
            double deadline = CStopWatch::GetTimeMark() + timeout->GetAsDouble();
            if (!x_TryWait(m_Lock, timeout->GetAsDouble())) fail();
            return deadline;
        }
        m_Lock.Wait();
        // with no other thread that could ever change the queue, waiting
        // for it would block for good
        return CThread::GetThreadsCount() > 0 ? -1 : 0;
    }

    // With the lock held: waits until there is room (or an element).
    void x_WaitFor(bool room, double deadline, void (*fail)(void))
    {
        std::atomic<int>& waiters = room ? m_WaitFull : m_WaitEmpty;
        CSemaphore& trigger = room ? m_NotFull : m_NotEmpty;
        auto met = [&]() {
            return room ? m_Size.load() < m_MaxSize : m_Size.load() > 0;
        };
        while (!met()) {
            double left = deadline < 0 ? 1 : deadline - CStopWatch::GetTimeMark();
            if (deadline >= 0  &&  left <= 0) fail();
            ++waiters;
            x_Unlock();
            bool got = deadline < 0 ? (trigger.Wait(), true) : x_TryWait(trigger, left);
            --waiters;
            if (!got) {
                // give the lock back to the caller's catch as held
                m_Lock.Wait();
                fail();
            }
            if (deadline < 0) {
                m_Lock.Wait();
            } else {
                left = deadline - CStopWatch::GetTimeMark();
                if (left <= 0  ||  !x_TryWait(m_Lock, left)) {
                    m_Lock.Wait();
                    fail();
                }
            }
        }
    }

    void x_Unlock(void)
    {
        if (m_Size.load() < m_MaxSize  &&  m_WaitFull.load() > 0) m_NotFull.Post();
        if (m_Size.load() > 0  &&  m_WaitEmpty.load() > 0) m_NotEmpty.Post();
        m_Lock.Post();
    }

    Container                    m_Store;
    std::atomic<TSize>           m_Size;
    TSize                        m_MaxSize;
    CSemaphore                   m_Lock;
    CSemaphore                   m_NotEmpty;
    CSemaphore                   m_NotFull;
    std::atomic<int>             m_WaitEmpty;
    std::atomic<int>             m_WaitFull;
    std::atomic<TThreadSystemID> m_Owner;
    int                          m_Depth;
};

} // namespace vorn

#endif // UTIL___SYNC_QUEUE__HPP
