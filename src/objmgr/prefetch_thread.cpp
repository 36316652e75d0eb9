#include <objmgr/impl/prefetch_thread.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>

#include <algorithm>
#include <climits>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// the token

static unsigned int s_MaxUnits(unsigned int depth)
{
    // one more than the depth: the last client handle gives one back
    return depth == UINT_MAX ? UINT_MAX : depth + 1;
}

CPrefetchTokenOld_Impl::CPrefetchTokenOld_Impl(const TIds& ids, unsigned int depth)
    : m_TokenCount(0), m_Ids(ids), m_CurrentId(0), m_TSEs(ids.size()),
      m_TSESemaphore(depth, s_MaxUnits(depth)), m_NonLocking(false)
{
}

CPrefetchTokenOld_Impl::~CPrefetchTokenOld_Impl(void)
{
}

void CPrefetchTokenOld_Impl::x_InitPrefetch(CScope& scope)
{
    TTSEs cut;
    {{
        CFastMutexGuard guard(m_Lock);
        if (m_TSEs.size() > m_Ids.size()) {
            cut.assign(std::make_move_iterator(m_TSEs.begin() + m_Ids.size()),
                       std::make_move_iterator(m_TSEs.end()));
        }
        m_TSEs.resize(m_Ids.size());
        m_CurrentId = 0;
    }}
    cut.clear();
    CDataSource* ds = scope.GetImpl().GetFirstLoaderSource();
    if (ds) {
        ds->Prefetch(*this);
    }
}

void CPrefetchTokenOld_Impl::x_SetNon_locking(void)
{
    CFastMutexGuard guard(m_Lock);
    m_NonLocking = true;
}

void CPrefetchTokenOld_Impl::RemoveTokenReference(void)
{
    if (--m_TokenCount != 0) {
        return;
    }
    // the entries are released after the token's lock
    TTSEs slots;
    TIds ids;
    {{
        CFastMutexGuard guard(m_Lock);
        ids.swap(m_Ids);
        slots.swap(m_TSEs);
        m_CurrentId = 0;
        m_TSESemaphore.Post();
    }}
}

bool CPrefetchTokenOld_Impl::IsEmpty(void) const
{
    CFastMutexGuard guard(m_Lock);
    return m_Ids.empty();
}

bool CPrefetchTokenOld_Impl::IsValid(void) const
{
    CFastMutexGuard guard(m_Lock);
    return m_CurrentId < m_Ids.size();
}

CBioseq_Handle CPrefetchTokenOld_Impl::NextBioseqHandle(CScope& scope)
{
    CSeq_id_Handle id;
    // keeps the entry loaded while the scope resolves the id
    CTSE_Lock tse;
    {{
        CFastMutexGuard guard(m_Lock);
        id = m_Ids[m_CurrentId];
        tse.Swap(m_TSEs[m_CurrentId]);
        ++m_CurrentId;
        if (tse) {
            TTSEMap::iterator it = m_TSEMap.find(tse);
            if (it != m_TSEMap.end() && --it->second <= 0) {
                m_TSEMap.erase(it);
                m_TSESemaphore.Post();
            }
        }
    }}
    return scope.GetBioseqHandle(id);
}

void CPrefetchTokenOld_Impl::AddResolvedId(size_t index, CTSE_Lock tse)
{
    // whatever the slot held goes after the token's lock, as does tse
    // when it is not kept
    CTSE_Lock old;
    CFastMutexGuard guard(m_Lock);
    if (m_NonLocking) {
        m_TSESemaphore.Post();
        return;
    }
    if (m_Ids.empty() || index < m_CurrentId) {
        // nothing is held for it: the unit would be lost for good
        m_TSESemaphore.Post();
        return;
    }
    int& count = m_TSEMap[tse];
    old.Swap(m_TSEs[index]);
    m_TSEs[index].Swap(tse);
    if (++count > 1) {
        m_TSESemaphore.Post();
    }
}

std::string CPrefetchTokenOld_Impl::GetLastFailure(void) const
{
    CFastMutexGuard guard(m_Lock);
    return m_LastFailure;
}

/////////////////////////////////////////////////////////////////////////////
// the thread

// how often a thread waiting for room in a token looks whether it is to stop
static const unsigned int kStopCheckNanos = 20 * 1000 * 1000;

CPrefetchThreadOld::CPrefetchThreadOld(CDataSource& data_source)
    : m_DataSource(&data_source), m_Stop(false)
{
}

CPrefetchThreadOld::~CPrefetchThreadOld(void)
{
    m_Queue.Clear();
}

void CPrefetchThreadOld::AddRequest(CPrefetchTokenOld_Impl& token)
{
    CFastMutexGuard guard(m_Lock);
    m_Queue.Push(CRef<CPrefetchTokenOld_Impl>(&token));
}

void CPrefetchThreadOld::Terminate(void)
{
    {{
        CFastMutexGuard guard(m_Lock);
        m_Stop = true;
    }}
    // wakes a thread waiting on the empty queue
    m_Queue.Push(CRef<CPrefetchTokenOld_Impl>());
}

bool CPrefetchThreadOld::x_Stopped(void)
{
    CFastMutexGuard guard(m_Lock);
    return m_Stop;
}

bool CPrefetchThreadOld::x_WaitForRoom(CPrefetchTokenOld_Impl& token)
{
    // A client that keeps its token without taking ids would otherwise
    // hold the data source's destructor in Join for ever.
    while (!token.m_TSESemaphore.TryWait(0, kStopCheckNanos)) {
        if (x_Stopped()) {
            return false;
        }
    }
    return true;
}

// An id that holds nothing gives its unit back, and a failing loader
// neither ends the thread nor the other ids: the failure stays in the token.
void CPrefetchThreadOld::x_Resolve(CDataSource& source,
                                   CPrefetchTokenOld_Impl& token,
                                   size_t index, const CSeq_id_Handle& id)
{
    std::string failure;
    try {
        SSeqMatch_DS match = source.BestResolve(id);
        if (match) {
            token.AddResolvedId(index, match.m_TSE_Lock);
            return;
        }
    }
    catch (const std::exception& e) {
        failure = id.AsString() + ": " + e.what();
    }
    catch (...) {
        failure = id.AsString() + ": unknown failure";
    }
    CFastMutexGuard guard(token.m_Lock);
    if ( !failure.empty() ) {
        token.m_LastFailure.swap(failure);
    }
    token.m_TSESemaphore.Post();
}

void* CPrefetchThreadOld::Main(void)
{
    for (;;) {
        CRef<CPrefetchTokenOld_Impl> token = m_Queue.Pop();
        {{
            CFastMutexGuard guard(m_Lock);
            if (m_Stop) {
                return 0;
            }
            if (!token || token->IsEmpty()) {
                continue;
            }
        }}
        for (size_t i = 0; ; ++i) {
            if (x_Stopped() || !x_WaitForRoom(*token)) {
                return 0;
            }
            CSeq_id_Handle id;
            {{
                CFastMutexGuard guard(token->m_Lock);
                i = std::max(i, token->m_CurrentId);
                if (i >= token->m_Ids.size()) {
                    break;
                }
                id = token->m_Ids[i];
            }}
            // An entry the load lets go of may hold the data source's
            // last reference; held here, it goes after the resolve and the
            // stop it sets ends the loop.
            CRef<CDataSource> source = m_DataSource.Lock();
            if (!source) {
                return 0;
            }
            x_Resolve(*source, *token, i, id);
        }
    }
}

} // namespace objects
} // namespace vorn
