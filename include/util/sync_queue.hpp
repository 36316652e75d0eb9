/*
 * Passes elements between threads through a container guarded by m_Lock, a semaphore used as a
 * mutex. Push and Pop take the lock, wait on m_NotFull or m_NotEmpty with the lock released,
 * change the container and m_Size together, and unlock through x_Unlock, which wakes a waiter. An
 * access guard keeps the lock across several calls by recording its thread as m_Owner; queue calls
 * from that thread then skip both locking and waiting. Iterators register with the guard that made
 * them, and its destructor invalidates them before the lock can be released.
 */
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
        // upper_bound finds the place after all equal elements: adding another 2 to 1, 2, 3 puts
        // it between the old 2 and the 3. Changing an element's sort key through an iterator would
        // break the order this search depends on.
        m_Store.insert(std::upper_bound(m_Store.begin(), m_Store.end(), v, m_Compare), v);
    }
    Type& front(void) { return m_Store.front(); }
    // Removes the smallest element under the comparator; the rest shift down, so the cost grows
    // with the size.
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
// Stored in m_Owner while no guard holds the queue.
inline TThreadSystemID NobodyID(void) { return TThreadSystemID(~0ul); }
inline TThreadSystemID SelfID(void)
{
    TThreadSystemID id;
    CThread::GetSystemID(&id);
    return id;
}
} // namespace NSyncQueue


template <class TQueue> class CSyncQueue_ConstAccessGuard;
template <class TQueue> class CSyncQueue_AccessGuard;
template <class TQueue> class CSyncQueue_I;

// The container must offer push_back, front, pop_front, erase, clear, begin and end. With
// CSyncQueue_multiset in that role, Pop yields the smallest element instead of the oldest.
template<class Type, class Container = std::deque<Type>,
         class Traits = CSyncQueue_DefaultTraits>
class CSyncQueue
{
public:
    typedef size_t    TSize;
    typedef Type      TValue;
    typedef Container TContainer;
    typedef CSyncQueue_ConstAccessGuard<CSyncQueue> TConstAccessGuard;
    typedef CSyncQueue_AccessGuard<CSyncQueue>      TAccessGuard;
    typedef CSyncQueue_I<CSyncQueue>                TIterator;

    // The default maximum is the largest TSize, in effect no bound. The lock semaphore starts at
    // 1, meaning free, and both triggers start at 0, so a waiter sleeps until someone posts.
    explicit CSyncQueue(TSize max_size = TSize(-1))
        : m_Size(0), m_MaxSize(max_size), m_Lock(1, 1),
          m_NotEmpty(0, 0x7FFFFFFF), m_NotFull(0, 0x7FFFFFFF),
          m_WaitEmpty(0), m_WaitFull(0), m_Owner(NSyncQueue::NobodyID()),
          m_Depth(0)
    {
    }

    // These size queries read without the lock, so the answer may be outdated by the time it is
    // used, unless the calling thread holds a guard.
    bool IsEmpty(void) const { return m_Size.load() == 0; }
    bool IsFull(void) const { return m_Size.load() >= m_MaxSize; }
    TSize GetSize(void) const { return m_Size.load(); }
    TSize GetMaxSize(void) const { return m_MaxSize; }

    // One timeout covers both the lock and the wait for room: of 5 seconds, 2 spent on the lock
    // leave 3 for room. A null timeout waits without limit if CThread counts other threads, and
    // otherwise fails at once on a full queue.
    void Push(const Type& elem, const CTimeSpan* timeout = 0)
    {
        bool own = x_IsOwner();
        // Stands outside the try block because a failure here means the lock was not obtained and
        // must not be released.
        double limit = x_Lock(own, timeout, &NSyncQueue::ThrowSyncQueueNoRoom);
        try {
            if (!own) {
                x_WaitFor(true, limit, &NSyncQueue::ThrowSyncQueueNoRoom);
            }
            // Matters to a guard's owner, who skipped the wait: no other thread can make room
            // while the guard holds the lock, so a full queue fails immediately.
            if (m_Size.load() >= m_MaxSize) {
                NSyncQueue::ThrowSyncQueueNoRoom();
            }
            m_Store.push_back(elem);
            // Counted only after push_back succeeded, so an exception there leaves m_Size
            // unchanged.
            ++m_Size;
        } catch (...) {
            if (!own) x_Unlock();
            throw;
        }
        if (!own) x_Unlock();
    }

    // Mirrors Push, with the same timeout rules; an empty queue is what it waits on, or fails on
    // at once for a guard's owner.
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
            // Copied before it is removed, so if this copy throws, the element stays in the queue.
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
        // Wakes at most one waiting producer; when that one unlocks with room left, it wakes the
        // next.
        if (!own) x_Unlock();
    }

private:
    friend class CSyncQueue_ConstAccessGuard<CSyncQueue>;
    friend class CSyncQueue_AccessGuard<CSyncQueue>;
    friend class CSyncQueue_I<CSyncQueue>;

    CSyncQueue(const CSyncQueue&) = delete;
    CSyncQueue& operator=(const CSyncQueue&) = delete;

    bool x_IsOwner(void) const
    {
        // Readable without the lock: only this thread ever stores its own id, so another thread's
        // change cannot make the comparison true. m_Depth is looked at only after the ids match.
        return pthread_equal(m_Owner.load(), NSyncQueue::SelfID())  &&  m_Depth > 0;
    }

    static bool x_TryWait(CSemaphore& sem, double seconds)
    {
        if (seconds <= 0) {
            return sem.TryWait(0, 0);
        }
        // Splits the time for the semaphore: 1.25 seconds become 1 second and 250000000
        // nanoseconds.
        unsigned sec = unsigned(seconds);
        unsigned nsec = unsigned((seconds - sec) * 1e9);
        return sem.TryWait(sec, nsec);
    }

    // Takes the lock; the deadline of the whole operation (negative: none).
    double x_Lock(bool own, const CTimeSpan* timeout, void (*fail)(void))
    {
        if (own) {
            // An owner skips x_WaitFor, so this value goes unused in Push and Pop.
            return timeout ? CStopWatch::GetTimeMark() + timeout->GetAsDouble() : -1;
        }
        if (timeout) {
            // Fixed before the lock is tried, so the time spent on the lock is taken off the later
            // wait.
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
        // The counter tells x_Unlock whether a post is wanted, and the semaphore is what this
        // thread sleeps on.
        std::atomic<int>& waiters = room ? m_WaitFull : m_WaitEmpty;
        CSemaphore& trigger = room ? m_NotFull : m_NotEmpty;
        auto met = [&]() {
            return room ? m_Size.load() < m_MaxSize : m_Size.load() > 0;
        };
        // The condition is tested again after each wake-up, because another thread may have taken
        // the room or the element before this one got the lock back.
        while (!met()) {
            double left = deadline < 0 ? 1 : deadline - CStopWatch::GetTimeMark();
            // A deadline of 0, which x_Lock returns when there are no other threads, has already
            // passed and fails here with the lock still held.
            if (deadline >= 0  &&  left <= 0) fail();
            // Registered before the lock is released, so the next thread to change the queue sees
            // this waiter. A post arriving before the wait begins is kept by the semaphore and not
            // lost.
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
                    // Out of time, yet the lock is taken without a limit, since the caller's catch
                    // will release it; a timed call can therefore overrun while another thread
                    // holds it. That release also posts again if others are still waiting, passing
                    // on the wake-up used here.
                    m_Lock.Wait();
                    fail();
                }
            }
        }
    }

    void x_Unlock(void)
    {
        // Posts while the lock is still held, so the size and the waiter counts belong to the same
        // moment. One post per unlock is enough, as each woken thread unlocks in turn and wakes
        // the next.
        if (m_Size.load() < m_MaxSize  &&  m_WaitFull.load() > 0) m_NotFull.Post();
        if (m_Size.load() > 0  &&  m_WaitEmpty.load() > 0) m_NotEmpty.Post();
        m_Lock.Post();
    }

    Container                    m_Store;
    // Kept beside the container so that it can be read without the lock; each change to m_Store
    // has to adjust it.
    std::atomic<TSize>           m_Size;
    TSize                        m_MaxSize;
    CSemaphore                   m_Lock;
    CSemaphore                   m_NotEmpty;
    CSemaphore                   m_NotFull;
    std::atomic<int>             m_WaitEmpty;
    std::atomic<int>             m_WaitFull;
    // Set by the access guards only; a plain Push, Pop or Clear holds m_Lock without becoming the
    // owner.
    std::atomic<TThreadSystemID> m_Owner;
    // Number of live guards of the owning thread; only the lock's holder changes it.
    int                          m_Depth;
};



template <class TQueue> class CSyncQueue_I_Base;

/// Holds the queue for the constructing thread until destroyed, and
/// reads it; nested guards of the same thread only deepen the hold.
template <class TQueue>
class CSyncQueue_ConstAccessGuard
{
public:
    typedef typename TQueue::TSize  TSize;
    typedef typename TQueue::TValue TValue;

    explicit CSyncQueue_ConstAccessGuard(TQueue& queue) : m_Queue(queue)
    {
        // A nested guard must not wait for the lock, which its own thread already holds and would
        // never release.
        if (queue.x_IsOwner()) {
            ++queue.m_Depth;
        } else {
            queue.m_Lock.Wait();
            queue.m_Owner.store(NSyncQueue::SelfID());
            queue.m_Depth = 1;
        }
    }
    ~CSyncQueue_ConstAccessGuard(void)
    {
        // Invalidate takes the iterator off this list, which is what ends the loop.
        while ( !m_Iters.empty() ) {
            m_Iters.front()->Invalidate();
        }
        if (--m_Queue.m_Depth == 0) {
            // The owner is cleared before unlocking; done afterwards, it could wipe out the id of
            // the next thread's guard.
            m_Queue.m_Owner.store(NSyncQueue::NobodyID());
            m_Queue.x_Unlock();
        }
    }

    bool  IsEmpty(void) const { return m_Queue.IsEmpty(); }
    TSize GetSize(void) const { return m_Queue.GetSize(); }
    const TValue& Front(void) const
    {
        if (m_Queue.IsEmpty()) NSyncQueue::ThrowSyncQueueEmpty();
        return m_Queue.m_Store.front();
    }

protected:
    friend class CSyncQueue_I_Base<TQueue>;
    TQueue&                                m_Queue;
    // Plain pointers to iterators that live elsewhere; they add themselves in x_Attach and leave
    // in x_Detach.
    std::list<CSyncQueue_I_Base<TQueue>*>  m_Iters;

private:
    CSyncQueue_ConstAccessGuard(const CSyncQueue_ConstAccessGuard&) = delete;
    CSyncQueue_ConstAccessGuard& operator=(const CSyncQueue_ConstAccessGuard&) = delete;
};


/// What an iterator shares with every kind: the guard that made it; it
/// becomes invalid when that guard ends.
template <class TQueue>
class CSyncQueue_I_Base
{
public:
    typedef CSyncQueue_ConstAccessGuard<TQueue> TGuard;

    virtual ~CSyncQueue_I_Base(void) { x_Detach(); }
    virtual void Invalidate(void) { x_Detach(); }

protected:
    CSyncQueue_I_Base(void) : m_Guard(0), m_Valid(false) {}
    CSyncQueue_I_Base(const CSyncQueue_I_Base&) = delete;
    CSyncQueue_I_Base& operator=(const CSyncQueue_I_Base&) = delete;
    // An invalid source attaches nothing, so a copy of an invalid iterator is invalid too.
    void x_Attach(TGuard* guard, bool valid)
    {
        if (guard  &&  valid) {
            m_Guard = guard;
            m_Valid = true;
            guard->m_Iters.push_back(this);
        }
    }
    // Can be called repeatedly: without a guard it only resets the fields. Both the destructor and
    // Invalidate use it, so iterator and guard may end in either order.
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
        if ( !m_Valid  ||  !m_Guard ) NSyncQueue::ThrowIterNotValid();
    }
    void x_Check(const TGuard* guard) const
    {
        x_Check();
        if (m_Guard != guard) NSyncQueue::ThrowWrongGuardIter();
    }

    TGuard* m_Guard;
    bool    m_Valid;
};


/// An iterator over the guarded queue; valid only while its guard lives.
template <class TQueue>
class CSyncQueue_I : public CSyncQueue_I_Base<TQueue>
{
    typedef CSyncQueue_I_Base<TQueue> TBase;
public:
    typedef typename TQueue::TValue                TValue;
    typedef typename TQueue::TContainer::iterator  TNative;

    CSyncQueue_I(const CSyncQueue_I& o) : m_It(o.m_It)
    {
        // The copy registers itself, since the guard tracks each iterator by address.
        this->x_Attach(o.m_Guard, o.m_Valid);
    }
    CSyncQueue_I& operator=(const CSyncQueue_I& o)
    {
        if (this != &o) {
            // Leaves the old guard's list first; otherwise that guard would keep a pointer to an
            // iterator now bound to another.
            this->x_Detach();
            m_It = o.m_It;
            this->x_Attach(o.m_Guard, o.m_Valid);
        }
        return *this;
    }

    TValue& operator*(void) const { this->x_Check(); return *m_It; }
    TValue* operator->(void) const { this->x_Check(); return &*m_It; }
    CSyncQueue_I& operator++(void) { this->x_Check(); ++m_It; return *this; }
    bool operator==(const CSyncQueue_I& o) const
    {
        this->x_Check();
        o.x_Check();
        // Iterators from two nested guards do not compare, even over the same queue.
        if (this->m_Guard != o.m_Guard) NSyncQueue::ThrowMismatchedIters();
        return m_It == o.m_It;
    }
    bool operator!=(const CSyncQueue_I& o) const { return !(*this == o); }

private:
    friend class CSyncQueue_AccessGuard<TQueue>;
    CSyncQueue_I(typename TBase::TGuard* guard, TNative it) : m_It(it)
    {
        this->x_Attach(guard, true);
    }

    TNative m_It;
};


/// The guard through which the owner also changes the queue and walks it.
template <class TQueue>
class CSyncQueue_AccessGuard : public CSyncQueue_ConstAccessGuard<TQueue>
{
    typedef CSyncQueue_ConstAccessGuard<TQueue> TBase;
public:
    typedef typename TQueue::TValue TValue;
    typedef CSyncQueue_I<TQueue>    TIterator;

    explicit CSyncQueue_AccessGuard(TQueue& queue) : TBase(queue) {}

    TValue& Front(void) { return const_cast<TValue&>(TBase::Front()); }
    // The queue sees that this thread is the owner, so Pop and Push neither lock nor wait: they
    // throw at once on an empty or full queue.
    TValue Pop(void) { return this->m_Queue.Pop(); }
    void Push(const TValue& v) { this->m_Queue.Push(v); }
    void Clear(void) { this->m_Queue.Clear(); }
    TIterator Begin(void) { return TIterator(this, this->m_Queue.m_Store.begin()); }
    TIterator End(void) { return TIterator(this, this->m_Queue.m_Store.end()); }
    /// Erases the element at `it`, which moves to the next one.
    void Erase(TIterator& it)
    {
        // Rejects an iterator made by another guard, even a nested one. End() passes this check
        // but must not be given, as there is no element to erase.
        it.x_Check(this);
        // The container's erase returns the following position, so a loop that erases must not
        // also advance the iterator.
        it.m_It = this->m_Queue.m_Store.erase(it.m_It);
        --this->m_Queue.m_Size;
    }
};

} // namespace vorn

#endif // UTIL___SYNC_QUEUE__HPP
