// The entries of a scope that hold annotations on a sequence: the
// sequence's own entry, those that annotate it from outside, and orphan
// annotations of the other data sources; cached per bioseq and per id
// while the scope's annotation generation stays.

#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/prefetch_manager.hpp>
#include <objmgr/scope.hpp>
#include <corelib/vorn_param.hpp>

#include <algorithm>
#include <functional>
#include <tuple>

namespace vorn {
namespace objects {

// Matters once an entry has been copied for editing. When on, the source it came from is searched
// for outside annotations by the bioseq itself; when off, that source is searched by ids like the
// others. See x_GetTSESetWithOrphanAnnots.
VORN_PARAM_DECL(bool, OBJMGR, KEEP_EXTERNAL_FOR_EDIT);
VORN_PARAM_DEF(bool, OBJMGR, KEEP_EXTERNAL_FOR_EDIT, false);

namespace {

void s_SortUnique(CScope_Impl::TTSE_LockMatchSet& lock)
{
    // std::unique drops equal neighbours and nothing else, so the sort has to come first. Two
    // pairs are equal when both halves are, so an entry matched through two different ids stays in
    // twice.
    std::sort(lock.begin(), lock.end());
    lock.erase(std::unique(lock.begin(), lock.end()), lock.end());
}

} // namespace

void CScope_Impl::GetTSESetWithAnnots(const CBioseq_Handle& bh, TTSE_LockMatchSet& lock,
                                      const SAnnotSelector& sel)
{
    // An empty handle leaves lock as it was passed in. The two forms with a selector pass 0 for
    // save_match and search each time, because a result narrowed by sel must not be given to
    // callers who ask without one.
    if (!bh) {
        return;
    }
    CReadLockGuard guard(m_ConfigLock);
    x_GetTSESetWithAnnots(lock, 0, const_cast<CBioseq_ScopeInfo&>(bh.x_GetScopeInfo()), &sel);
}

void CScope_Impl::GetTSESetWithAnnots(const CSeq_id_Handle& idh, TTSE_LockMatchSet& lock,
                                      const SAnnotSelector& sel)
{
    CReadLockGuard guard(m_ConfigLock);
    TSeq_idMap::value_type& entry = x_GetIdCacheEntry(idh);
    SSeqMatch_Scope match;
    CRef<CBioseq_ScopeInfo> binfo =
        x_InitBioseq_Info(entry.second, idh, CScope::eGetBioseq_LoadIfNeeded, match);
    // An id that does not resolve is still searched, by id alone: a source can hold annotations on
    // a sequence that the scope does not have.
    if (binfo && binfo->HasBioseq()) {
        x_GetTSESetWithAnnots(lock, 0, *binfo, &sel);
    }
    else {
        x_GetTSESetWithAnnots(lock, 0, entry, &sel);
    }
}

void CScope_Impl::GetTSESetWithAnnots(const CBioseq_Handle& bh, TTSE_LockMatchSet& lock)
{
    if (!bh) {
        return;
    }
    CReadLockGuard guard(m_ConfigLock);
    x_GetTSESetWithAnnots(lock, const_cast<CBioseq_ScopeInfo&>(bh.x_GetScopeInfo()));
}

void CScope_Impl::GetTSESetWithAnnots(const CSeq_id_Handle& idh, TTSE_LockMatchSet& lock)
{
    CReadLockGuard guard(m_ConfigLock);
    TSeq_idMap::value_type& entry = x_GetIdCacheEntry(idh);
    SSeqMatch_Scope match;
    CRef<CBioseq_ScopeInfo> binfo =
        x_InitBioseq_Info(entry.second, idh, CScope::eGetBioseq_LoadIfNeeded, match);
    if (binfo && binfo->HasBioseq()) {
        x_GetTSESetWithAnnots(lock, *binfo);
    }
    else {
        x_GetTSESetWithAnnots(lock, entry);
    }
}

void CScope_Impl::x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                                        CBioseq_ScopeInfo& binfo, const SAnnotSelector* sel)
{
    // The first call covers the other sources and, for an entry that cannot be edited, its own
    // source as well. For an editable entry the second call adds its own source, and that part is
    // never written to save_match.
    x_GetTSESetWithBioseqAnnots(lock, save_match, binfo, sel);
    if (binfo.x_GetTSE_ScopeInfo().GetDSInfo().CanBeEdited()) {
        x_GetTSESetWithBioseqAnnots(lock, binfo, sel);
    }
}

void CScope_Impl::x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                                        TSeq_idMap::value_type& info,
                                        const SAnnotSelector* sel)
{
    // There is no Bioseq here to take synonyms from, so the ids tried are those that match the
    // asked one in reverse. Passing 0 for the bioseq means that no source is left out.
    TSeq_id_HandleSet matches;
    info.first.GetReverseMatchingHandles(matches);
    std::set<CSeq_id_Handle> ids(matches.begin(), matches.end());
    x_GetTSESetWithOrphanAnnots(lock, save_match, ids, 0, sel);
}

void CScope_Impl::x_GetTSESetWithBioseqAnnots(TTSE_LockMatchSet& lock,
                                              TTSE_MatchSet* save_match,
                                              CBioseq_ScopeInfo& binfo,
                                              const SAnnotSelector* sel)
{
    // With a single leaf the sequence's own source is the only one, so there are no other sources
    // to search and the synonyms are not needed.
    if (m_DataSourceTree.HasSeveralNodes()) {
        CConstRef<CSynonymsSet> syns = x_GetSynonyms(binfo);
        std::set<CSeq_id_Handle> ids;
        if (syns) {
            for (CSynonymsSet::const_iterator it = syns->begin(); it != syns->end(); ++it) {
                ids.insert(CSynonymsSet::GetSeq_id_Handle(it));
            }
        }
        x_GetTSESetWithOrphanAnnots(lock, save_match, ids, &binfo, sel);
    }
    CDataSource_ScopeInfo& ds_info = binfo.x_GetTSE_ScopeInfo().GetDSInfo();
    if (!ds_info.CanBeEdited()) {
        CPrefetchManager::IsActive();
        // The lock holds the bioseq in place while its info object is used for the search below.
        CScopeInfo_Ref<CBioseq_ScopeInfo> bioseq = binfo.GetLock(CConstRef<CBioseq_Info>());
        CDataSource::TTSE_LockMatchSet ds_lock;
        ds_info.GetDataSource().GetTSESetWithBioseqAnnots(
            bioseq->GetObjectInfo(), binfo.x_GetTSE_ScopeInfo().GetTSE_Lock(), ds_lock, sel);
        x_AddTSESetWithAnnots(lock, save_match, ds_lock, ds_info);
        s_SortUnique(lock);
    }
}

void CScope_Impl::x_GetTSESetWithBioseqAnnots(TTSE_LockMatchSet& lock,
                                              CBioseq_ScopeInfo& binfo,
                                              const SAnnotSelector* sel)
{
    CDataSource_ScopeInfo& ds_info = binfo.x_GetTSE_ScopeInfo().GetDSInfo();
    CScopeInfo_Ref<CBioseq_ScopeInfo> bioseq = binfo.GetLock(CConstRef<CBioseq_Info>());
    CDataSource::TTSE_LockMatchSet ds_lock;
    ds_info.GetDataSource().GetTSESetWithBioseqAnnots(
        bioseq->GetObjectInfo(), binfo.x_GetTSE_ScopeInfo().GetTSE_Lock(), ds_lock, sel);
    x_AddTSESetWithAnnots(lock, 0, ds_lock, ds_info);
    s_SortUnique(lock);
}

void CScope_Impl::x_GetTSESetWithOrphanAnnots(TTSE_LockMatchSet& lock,
                                              TTSE_MatchSet* save_match,
                                              const std::set<CSeq_id_Handle>& ids,
                                              CBioseq_ScopeInfo* binfo,
                                              const SAnnotSelector* sel)
{
    CScopeInfo_Ref<CBioseq_ScopeInfo> bioseq;
    CDataSource_ScopeInfo* excluded = 0;
    if (binfo) {
        bioseq = binfo->GetLock(CConstRef<CBioseq_Info>());
        excluded = &binfo->x_GetTSE_ScopeInfo().GetDSInfo();
    }
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        CPrefetchManager::IsActive();
        CDataSource_ScopeInfo& ds_info = *it;
        // The sequence's own source is left to the callers, which search it by bioseq and not by
        // ids.
        if (&ds_info == excluded) {
            continue;
        }
        CDataSource::TTSE_LockMatchSet ds_lock;
        // Picks the source whose editable twin holds this bioseq, which is where the entry was
        // copied from. The test of bioseq comes first for a reason: without a bioseq, excluded is
        // null, and a source with no twin would compare equal to it.
        if (bioseq && ds_info.m_EditDS.GetPointer() == excluded &&
            VORN_PARAM_TYPE(OBJMGR, KEEP_EXTERNAL_FOR_EDIT)::GetDefault()) {
            ds_info.GetDataSource().GetTSESetWithBioseqAnnots(
                bioseq->GetObjectInfo(), binfo->x_GetTSE_ScopeInfo().GetTSE_Lock(),
                ds_lock, sel, true);
        }
        else {
            ds_info.GetDataSource().GetTSESetWithOrphanAnnots(ids, ds_lock, sel);
        }
        x_AddTSESetWithAnnots(lock, save_match, ds_lock, ds_info);
    }
}

void CScope_Impl::x_AddTSESetWithAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                                        const CDataSource::TTSE_LockMatchSet& add,
                                        CDataSource_ScopeInfo& ds_info)
{
    lock.reserve(lock.size() + add.size());
    if (save_match) {
        save_match->reserve(save_match->size() + add.size());
    }
    for (const auto& entry : add) {
        TTSE_ScopeUserLock tse_lock = x_GetTSE_Lock(entry.first, ds_info);
        // An entry for which the scope gives no lock is left out of both sets, so they stay in
        // step.
        if (!tse_lock) {
            continue;
        }
        CTSE_Handle tse(tse_lock);
        if (save_match) {
            // The saved set refers to the scope's record of the entry and not to a user lock, so a
            // cached result does not count as a use of the entry.
            save_match->push_back(std::make_pair(
                CRef<CTSE_ScopeInfo>(&tse.x_GetScopeInfo()), entry.second));
        }
        lock.push_back(std::make_pair(tse, entry.second));
    }
}

void CScope_Impl::x_LockMatchSet(TTSE_LockMatchSet& lock, const TTSE_MatchSet& match)
{
    // Replaces whatever lock held before. The saved records are turned back into locked handles,
    // position by position.
    lock.resize(match.size());
    for (size_t i = 0; i < match.size(); ++i) {
        lock[i] = std::make_pair(CTSE_Handle(x_GetTSE_Lock(*match[i].first)), match[i].second);
    }
}

void CScope_Impl::x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, CBioseq_ScopeInfo& binfo)
{
    if (binfo.x_GetTSE_ScopeInfo().GetDSInfo().CanBeEdited()) {
        // editable entries are never cached
        x_GetTSESetWithAnnots(lock, 0, binfo, 0);
        return;
    }
    // On a miss the search fills lock and match together. On a hit it is not run, and lock is
    // rebuilt from the saved match.
    x_CachedTSESet(lock, binfo.m_BioseqAnnotCache,
                   [&](TTSE_MatchSet& match) { x_GetTSESetWithAnnots(lock, &match, binfo, 0); });
}

void CScope_Impl::x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, TSeq_idMap::value_type& info)
{
    x_CachedTSESet(lock, info.second.m_AllAnnotCache,
                   [&](TTSE_MatchSet& match) { x_GetTSESetWithAnnots(lock, &match, info, 0); });
}

void CScope_Impl::x_CachedTSESet(TTSE_LockMatchSet& lock,
                                 CInitMutex<CBioseq_ScopeInfo::SAnnotSetCache>& slot,
                                 const std::function<void(TTSE_MatchSet&)>& search)
{
    TTSE_MatchSet saved;
    {{
        // Entered even when the slot is filled, because a filled slot may be out of date and then
        // has to be searched again under the same mutex.
        CInitGuard guard(slot, m_InitMutexPool, CInitGuard::force);
        CRef<CBioseq_ScopeInfo::SAnnotSetCache> cache(slot.GetPointerOrNull());
        if (!cache || cache->m_SearchTimestamp != m_AnnotGeneration.load()) {
            if (cache) {
                cache->m_Match.clear();
            }
            else {
                cache.Reset(new CBioseq_ScopeInfo::SAnnotSetCache);
            }
            // The timestamp is set after the search. If the search throws, a reused cache keeps
            // its old timestamp and a new one never reaches the slot, so the next call searches
            // again.
            search(cache->m_Match);
            cache->m_SearchTimestamp = m_AnnotGeneration.load();
            slot = cache;
            return;
        }
        // Copied while the guard is held. The entries are locked after it is released, so the
        // slot's mutex is not held during that step.
        saved = cache->m_Match;
    }}
    x_LockMatchSet(lock, saved);
}

CScope_Impl::TSeq_idMap::value_type& CScope_Impl::x_GetIdCacheEntry(const CSeq_id_Handle& id)
{
    CFastMutexGuard guard(m_IdCacheMutex);
    // An entry that is already there is left as it is. Map entries do not move, so the reference
    // can be used after the mutex is released, until the entry is erased.
    return *m_IdCache.emplace(std::piecewise_construct, std::forward_as_tuple(id),
                              std::forward_as_tuple()).first;
}

} // namespace objects
} // namespace vorn
