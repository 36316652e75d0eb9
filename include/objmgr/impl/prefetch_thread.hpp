#ifndef OBJMGR_IMPL___PREFETCH_THREAD__HPP
#define OBJMGR_IMPL___PREFETCH_THREAD__HPP

/// @file prefetch_thread.hpp
/// Resolving, in a data source's own thread, the ids a client will ask for
/// one after the other, so that their entries are loaded and locked ahead.
///
/// Locks: the thread's m_Lock may be held while a token's m_Lock is taken,
/// never the other way round; neither is held while the data source or a
/// scope is called, nor while an entry lock is released.

#include <objmgr/impl/tse_lock.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornthr.hpp>
#include <util/sync_queue.hpp>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CDataSource;
class CScope;
class CBioseq_Handle;
class CPrefetchThreadOld;

/// The client's side: the ids in order, how far the client has got, and
/// the entry locks the thread obtained for the ids ahead of it. The
/// semaphore bounds how many distinct entries are held ahead.
class CPrefetchTokenOld_Impl : public CObject
{
public:
    typedef std::vector<CSeq_id_Handle> TIds;

    CPrefetchTokenOld_Impl(const TIds& ids, unsigned int depth);
    virtual ~CPrefetchTokenOld_Impl(void);

    /// Hands the token to the scope's first data source with a loader;
    /// without one nothing is fetched ahead and the token still works.
    void x_InitPrefetch(CScope& scope);
    /// From now on ids are resolved but no locks kept for the client.
    void x_SetNon_locking(void);

    /// Client handles of one token are copied and dropped on one thread.
    void AddTokenReference(void) { ++m_TokenCount; }
    void RemoveTokenReference(void);

    bool IsEmpty(void) const;
    bool IsValid(void) const;
    /// The caller checks IsValid() first.
    CBioseq_Handle NextBioseqHandle(CScope& scope);
    void AddResolvedId(size_t index, CTSE_Lock tse);

    /// What the last failed resolve of one of the token's ids said; empty
    /// while none failed.
    std::string GetLastFailure(void) const;

private:
    CPrefetchTokenOld_Impl(const CPrefetchTokenOld_Impl&) = delete;
    CPrefetchTokenOld_Impl& operator=(const CPrefetchTokenOld_Impl&) = delete;

    friend class CPrefetchThreadOld;

    typedef std::vector<CTSE_Lock> TTSEs;
    typedef std::map<CTSE_Lock, int> TTSEMap;

    int                 m_TokenCount;
    TIds                m_Ids;
    size_t              m_CurrentId;
    TTSEs               m_TSEs;
    TTSEMap             m_TSEMap;
    CSemaphore          m_TSESemaphore;
    bool                m_NonLocking;
    mutable CFastMutex  m_Lock;
    std::string         m_LastFailure;
};

/// One per data source: serves every token given to it, in arrival order.
class CPrefetchThreadOld : public CThread
{
public:
    explicit CPrefetchThreadOld(CDataSource& data_source);

    /// Never waits: the queue is unbounded.
    void AddRequest(CPrefetchTokenOld_Impl& token);
    void Terminate(void);

protected:
    ~CPrefetchThreadOld(void) override;
    void* Main(void) override;

private:
    typedef CSyncQueue<CRef<CPrefetchTokenOld_Impl>,
                       std::deque<CRef<CPrefetchTokenOld_Impl> > > TPrefetchQueue;

    bool x_Stopped(void);
    // false when the thread was told to stop while it waited
    bool x_WaitForRoom(CPrefetchTokenOld_Impl& token);
    void x_Resolve(CDataSource& source, CPrefetchTokenOld_Impl& token,
                   size_t index, const CSeq_id_Handle& id);

    // A strong reference only while a resolve runs: the last one may be
    // the thread's own, and the data source then goes after the resolve.
    CWeakRef<CDataSource> m_DataSource;
    TPrefetchQueue  m_Queue;
    CFastMutex      m_Lock;
    bool            m_Stop;
};

} // namespace objects
} // namespace vorn

#endif
