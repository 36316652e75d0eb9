/*
 * Resolves sequence ids, finds and adds entries, and makes editable copies across the data sources
 * of one scope. m_DataSourceTree gives the search order, m_DataSourceInfos keeps one record per
 * source, and m_IdCache remembers what each id resolved to, failures included. Methods that change
 * the sources take m_ConfigLock for writing and most lookups take it for reading, while
 * m_IdCacheMutex and the slot mutexes guard the cache under it. Two generation counters make
 * cached failures and cached annotation sets go stale without a walk over the cache. After data is
 * added or removed, the matching x_ClearCache method has to run before the lock is let go.
 */
#include <objmgr/impl/scope_impl.hpp>
#include "base_tse.hpp"
#include <objmgr/impl/seq_id_sort.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/prefetch_manager.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_map.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace vorn {
namespace objects {

CScope_Impl::CScope_Impl(CObjectManager& objmgr)
    : m_OwnerScope(0), m_ConfigLock(CRWLock::fWritersFirst),
      m_ActiveTransaction(0), m_BioseqGeneration(0), m_AnnotGeneration(0)
{
    // The same thread takes this lock again further down: x_DetachFromOM() calls ResetScope(),
    // which locks for writing too. Nested write locking by one thread is used throughout this
    // class.
    CWriteLockGuard guard(m_ConfigLock);
    x_AttachToOM(objmgr);
}

CScope_Impl::~CScope_Impl(void)
{
    CWriteLockGuard guard(m_ConfigLock);
    x_DetachFromOM();
}

void CScope_Impl::x_AttachToOM(CObjectManager& objmgr)
{
    // Attaching to the manager already in use changes nothing, so the scope is not registered
    // twice. Another manager first empties the scope.
    if (m_ObjectManager.GetPointerOrNull() != &objmgr) {
        x_DetachFromOM();
        m_ObjectManager.Reset(&objmgr);
        m_ObjectManager->RegisterScope(*this);
    }
}

void CScope_Impl::x_DetachFromOM(void)
{
    if (m_ObjectManager) {
        // The data goes first, then the registration. The reference to the manager is dropped last
        // because RevokeScope() is called through it.
        ResetScope();
        m_ObjectManager->RevokeScope(*this);
        m_ObjectManager.Reset();
    }
}

size_t CScope_Impl::x_GetIdCacheSize(void) const
{
    CFastMutexGuard guard(m_IdCacheMutex);
    return m_IdCache.size();
}

/////////////////////////////////////////////////////////////////////////////
// data sources

CRef<CDataSource_ScopeInfo> CScope_Impl::x_GetDSInfo(CDataSource& ds)
{
    // The lookup makes an empty slot for a new source, which is filled at once. Asking again gives
    // the same record, so a source that stands at two priorities shares one record. May insert
    // into m_DataSourceInfos.
    CRef<CDataSource_ScopeInfo>& slot = m_DataSourceInfos[CRef<CDataSource>(&ds)];
    if (!slot) {
        slot.Reset(new CDataSource_ScopeInfo(*this, ds));
    }
    return slot;
}

void CScope_Impl::AddDefaults(TPriority priority)
{
    CObjectManager::TDataSourcesLock sources;
    m_ObjectManager->AcquireDefaultDataSources(sources);
    CWriteLockGuard guard(m_ConfigLock);
    for (const auto& ds : sources) {
        // Worked out for each source by itself: with kPriority_Default, two sources whose defaults
        // are 1 and 5 go in at 1 and 5, while an explicit 3 puts both at 3.
        TPriority pri = priority == CScope::kPriority_Default
            ? ds->GetDefaultPriority() : priority;
        m_DataSourceTree.Insert(*x_GetDSInfo(*ds), pri);
    }
    // Called once after the loop, as one step of the generations covers the whole batch.
    x_ClearCacheOnNewDS();
}

void CScope_Impl::AddDataLoader(const std::string& loader_name, TPriority priority)
{
    CRef<CDataSource> ds = m_ObjectManager->AcquireDataLoader(loader_name);
    CWriteLockGuard guard(m_ConfigLock);
    TPriority pri = priority == CScope::kPriority_Default
        ? ds->GetDefaultPriority() : priority;
    m_DataSourceTree.Insert(*x_GetDSInfo(*ds), pri);
    x_ClearCacheOnNewDS();
}

void CScope_Impl::AddScope(CScope_Impl& scope, TPriority priority)
{
    CRef<CPriorityTree> tree;
    {{
        CReadLockGuard guard(scope.m_ConfigLock);
        tree.Reset(new CPriorityTree(*this, scope.m_DataSourceTree));
    }}
    CWriteLockGuard guard(m_ConfigLock);
    // The tree goes in as a single node. It has no default priority of its own as a data source
    // has, so 9 is used when none is given.
    m_DataSourceTree.Insert(*tree, priority == CScope::kPriority_Default ? 9 : priority);
    x_ClearCacheOnNewDS();
}

CRef<CDataSource_ScopeInfo> CScope_Impl::AddDS(CRef<CDataSource> ds, TPriority priority)
{
    CWriteLockGuard guard(m_ConfigLock);
    CRef<CDataSource_ScopeInfo> info = x_GetDSInfo(*ds);
    m_DataSourceTree.Insert(*info, priority == CScope::kPriority_Default
                            ? ds->GetDefaultPriority() : priority);
    // A source built around one shared entry names its ids, so only cached answers on those ids
    // have to be reopened. Any other source could hold anything, so every cached failure goes
    // stale.
    CTSE_Lock shared = ds->GetSharedTSE();
    if (shared) {
        x_ClearCacheOnNewData(*shared);
    }
    else {
        x_ClearCacheOnNewDS();
    }
    return info;
}

CRef<CDataSource_ScopeInfo>
CScope_Impl::AddDSBefore(CRef<CDataSource> ds, CRef<CDataSource_ScopeInfo> ds2,
                         const CTSE_ScopeInfo* replaced_tse)
{
    CWriteLockGuard guard(m_ConfigLock);
    CRef<CDataSource_ScopeInfo> info = x_GetDSInfo(*ds);
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        if (&*it == ds2.GetPointer()) {
            // The leaf of ds2 becomes a subtree in which the new source comes first, so ds2 keeps
            // its rank towards the other sources and is searched right after the new one. The loop
            // ends here, since the tree has changed under the iterator.
            it.InsertBefore(*info);
            if (replaced_tse) {
                x_ClearCacheOnEdit(*replaced_tse);
            }
            return info;
        }
    }
    VORN_THROW(CObjMgrException, eOtherError,
               "CScope_Impl::AddDSBefore: ds2 is not attached");
}

CRef<CDataSource_ScopeInfo>
CScope_Impl::GetEditDataSource(CDataSource_ScopeInfo& src_ds,
                               const CTSE_ScopeInfo* replaced_tse)
{
    // There is one editable twin per source, made on first need and used for later entries too.
    if (src_ds.m_EditDS) {
        return src_ds.m_EditDS;
    }
    CWriteLockGuard guard(m_ConfigLock);
    // Asked again under the lock, because another thread may have made the twin between the first
    // test and the lock.
    if (!src_ds.m_EditDS) {
        CRef<CDataSource> ds(new CDataSource);
        src_ds.m_EditDS = AddDSBefore(ds, CRef<CDataSource_ScopeInfo>(&src_ds),
                                      replaced_tse);
        if (src_ds.GetDataLoader()) {
            // The twin has no loader of its own, so this mark is what lets a history reset remove
            // the copies made from loaded entries.
            src_ds.m_EditDS->SetCanRemoveOnResetHistory();
        }
    }
    return src_ds.m_EditDS;
}

CTSE_Handle CScope_Impl::GetEditHandle(const CTSE_Handle& tse)
{
    if (tse.CanBeEdited()) {
        return tse;
    }
    CWriteLockGuard guard(m_ConfigLock);
    // another thread may have made the copy meanwhile
    if (tse.CanBeEdited()) {
        return tse;
    }
    // The scope's record of the entry stays the same object and is pointed at the copy below.
    // Handles that exist already therefore reach the editable entry, and the tse passed in can be
    // returned.
    CTSE_ScopeInfo& scope_info = tse.x_GetScopeInfo();
    CRef<CDataSource_ScopeInfo> old_ds(&scope_info.GetDSInfo());
    CRef<CDataSource_ScopeInfo> edit_ds = GetEditDataSource(*old_ds, &scope_info);
    CTSE_Lock old_tse_lock = scope_info.GetTSE_Lock();
    // Keeps the old entry object alive after its lock is released, since the branches below still
    // have to name it.
    CConstRef<CTSE_Info> old_tse(old_tse_lock.GetPointer());
    CRef<CTSE_Info> new_tse(new CTSE_Info(old_tse_lock));
    CTSE_Lock new_tse_lock = edit_ds->GetDataSource().AddStaticTSE(new_tse);
    scope_info.SetEditTSE(new_tse_lock, *edit_ds);
    // Released before the old entry is dropped or replaced, so that this method's own lock does
    // not count as a use of it.
    old_tse_lock.Reset();
    if (old_ds->GetDataSource().GetSharedObject()) {
        // a shared entry's source holds nothing else
        x_DetachDS(old_ds);
    }
    else if (old_ds->IsConst()) {
        // The copy lets go of the entry it was based on before that entry is dropped from its
        // source.
        new_tse->m_BaseTSE.reset();
        old_ds->GetDataSource().DropStaticTSE(const_cast<CTSE_Info&>(*old_tse));
    }
    else {
        // the loader keeps its entry for other scopes; this one skips it
        scope_info.ReplaceTSE(*old_tse);
    }
    return tse;
}

// The handle's record moves with its entry into the editable copy, so the
// edit handle is made over the same record.
template<class TEditHandle, class THandle>
static TEditHandle s_GetEditHandle(CScope_Impl& scope, const THandle& h)
{
    if (!h || h.IsRemoved()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CScope_Impl::GetEditHandle: null h handle");
    }
    // Makes the entry editable if it is not so already. TEditHandle is built after this, when the
    // record behind h belongs to the editable copy.
    scope.GetEditHandle(h.GetTSE_Handle());
    return TEditHandle(h);
}

CSeq_annot_EditHandle CScope_Impl::GetEditHandle(const CSeq_annot_Handle& h)
{
    return s_GetEditHandle<CSeq_annot_EditHandle>(*this, h);
}

CBioseq_EditHandle CScope_Impl::GetEditHandle(const CBioseq_Handle& h)
{
    return s_GetEditHandle<CBioseq_EditHandle>(*this, h);
}

CSeq_entry_EditHandle CScope_Impl::GetEditHandle(const CSeq_entry_Handle& h)
{
    return s_GetEditHandle<CSeq_entry_EditHandle>(*this, h);
}

CBioseq_set_EditHandle CScope_Impl::GetEditHandle(const CBioseq_set_Handle& h)
{
    return s_GetEditHandle<CBioseq_set_EditHandle>(*this, h);
}

CRef<CDataSource_ScopeInfo> CScope_Impl::GetEditDS(TPriority priority)
{
    CWriteLockGuard guard(m_ConfigLock);
    auto& map = m_DataSourceTree.GetTree();
    // Looks at direct leaves with exactly this priority. Sources in subtrees, such as those that
    // came with AddScope, are not reused.
    auto range = map.equal_range(priority);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.IsLeaf() && it->second.GetLeaf().CanBeEdited()) {
            return CRef<CDataSource_ScopeInfo>(&it->second.GetLeaf());
        }
    }
    CRef<CDataSource> ds(new CDataSource);
    CRef<CDataSource_ScopeInfo> info = x_GetDSInfo(*ds);
    // Inserted as a ready node, which skips the search for duplicates: a source made just now
    // cannot be in the tree. No cache is cleared, as the source is still empty; the callers do
    // that once they have added data.
    m_DataSourceTree.Insert(CPriorityNode(*info), priority);
    return info;
}

CRef<CDataSource_ScopeInfo> CScope_Impl::GetConstDS(TPriority priority)
{
    CWriteLockGuard guard(m_ConfigLock);
    auto& map = m_DataSourceTree.GetTree();
    auto range = map.equal_range(priority);
    for (auto it = range.first; it != range.second; ++it) {
        // Shared and editable entries are kept in different sources even at the same priority,
        // because the const mark applies to a whole source.
        if (it->second.IsLeaf() && it->second.GetLeaf().IsConst()) {
            return CRef<CDataSource_ScopeInfo>(&it->second.GetLeaf());
        }
    }
    CRef<CDataSource> ds(new CDataSource);
    CRef<CDataSource_ScopeInfo> info = x_GetDSInfo(*ds);
    m_DataSourceTree.Insert(CPriorityNode(*info), priority);
    info->SetConst();
    return info;
}

CDataSource* CScope_Impl::GetFirstLoaderSource(void)
{
    CReadLockGuard guard(m_ConfigLock);
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        // The first loader in search order wins. The pointer carries no reference, so it is good
        // while the source stays attached, and a scope without loaders gives 0.
        if (it->GetDataLoader()) {
            return &it->GetDataSource();
        }
    }
    return 0;
}

void CScope_Impl::x_DetachDS(CRef<CDataSource_ScopeInfo> ds_info)
{
    // ds_info is taken by value, so the record outlives its removal from the tree and from the map
    // and can still be detached last. The write lock must be held.
    m_DataSourceTree.Erase(*ds_info);
    m_DataSourceInfos.erase(CRef<CDataSource>(&ds_info->GetDataSource()));
    ds_info->DetachScope();
}

void CScope_Impl::RemoveDataLoader(const std::string& loader_name, int action)
{
    CRef<CDataSource> ds = m_ObjectManager->AcquireDataLoader(loader_name);
    CWriteLockGuard guard(m_ConfigLock);
    auto it = m_DataSourceInfos.find(ds);
    if (it == m_DataSourceInfos.end()) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::RemoveDataLoader: data loader not found in the scope");
    }
    CRef<CDataSource_ScopeInfo> info = it->second;
    try {
        info->ResetHistory(action);
    }
    catch (...) {
        // Some entries may be gone before the throw, and no cached answer may go on naming them.
        x_ClearCacheOnRemoveData(0);
        throw;
    }
    // Entries that the reset kept because they are in use are tried once more with eLocked_Throw.
    // A locked one ends the call here, before the loader is detached, so the loader stays in the
    // scope.
    if (action != CScope::eLocked_Remove) {
        CDataSource_ScopeInfo::TTSE_InfoMap entries;
        {{
            CMutexGuard map_guard(info->GetTSE_InfoMapMutex());
            // The loop works on a copy because removing an entry from the history can change the
            // map it is listed in.
            entries = info->GetTSE_InfoMap();
        }}
        try {
            for (auto& entry : entries) {
                entry.second->RemoveFromHistory(CScope::eLocked_Throw, false);
            }
        }
        catch (...) {
            x_ClearCacheOnRemoveData(0);
            throw;
        }
    }
    ds.Reset();
    x_DetachDS(info);
    x_ClearCacheOnRemoveData(0);
}

/////////////////////////////////////////////////////////////////////////////
// entries

template<class TLock, class TFind>
TLock CScope_Impl::x_FindInScope(TFind find)
{
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        // The sources are asked in priority order and the first hit is returned, so an object held
        // by two sources is reported from the one searched first.
        TLock found = find(*it);
        if (found.first) {
            return found;
        }
    }
    return TLock();
}

TTSE_ScopeUserLock CScope_Impl::x_GetTSE_Lock(const CSeq_entry& tse, int missing)
{
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        TTSE_ScopeUserLock lock = it->FindTSE_Lock(tse);
        if (lock) {
            return lock;
        }
    }
    if (missing != CScope::eMissing_ReturnNull) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::x_GetTSE_Lock: entry is not attached");
    }
    return TTSE_ScopeUserLock();
}

CDataSource_ScopeInfo::TEntryInfoLock
CScope_Impl::x_GetSeq_entry_Lock(const CSeq_entry& entry, int missing)
{
    auto ret = x_FindInScope<CDataSource_ScopeInfo::TEntryInfoLock>(
        [&](CDataSource_ScopeInfo& ds) { return ds.FindSeq_entry_Lock(entry); });
    // With eMissing_ReturnNull the pair comes back empty, and callers have to test its first half
    // before they use it. The annotation and set lookups below keep the same rule.
    if (!ret.first && missing != CScope::eMissing_ReturnNull) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::x_GetSeq_entry_Lock: entry is not attached");
    }
    return ret;
}

CDataSource_ScopeInfo::TAnnotInfoLock
CScope_Impl::x_GetSeq_annot_Lock(const CSeq_annot& annot, int missing)
{
    auto ret = x_FindInScope<CDataSource_ScopeInfo::TAnnotInfoLock>(
        [&](CDataSource_ScopeInfo& ds) { return ds.FindSeq_annot_Lock(annot); });
    if (!ret.first && missing != CScope::eMissing_ReturnNull) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::x_GetSeq_annot_Lock: annot is not attached");
    }
    return ret;
}

CDataSource_ScopeInfo::TSetInfoLock
CScope_Impl::x_GetBioseq_set_Lock(const CBioseq_set& seqset, int missing)
{
    auto ret = x_FindInScope<CDataSource_ScopeInfo::TSetInfoLock>(
        [&](CDataSource_ScopeInfo& ds) { return ds.FindBioseq_set_Lock(seqset); });
    if (!ret.first && missing != CScope::eMissing_ReturnNull) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::x_GetBioseq_set_Lock: bioseq set is not attached");
    }
    return ret;
}

CDataSource_ScopeInfo::TBioseqInfoLock
CScope_Impl::x_GetBioseq_Lock(const CBioseq& bioseq, int missing)
{
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        CDataSource_ScopeInfo::TBioseqInfoLock lock = it->FindBioseq_Lock(bioseq);
        // The lock is a single object here and not a pair, so x_FindInScope, which tests
        // found.first, does not fit and the loop is written out.
        if (lock) {
            return lock;
        }
    }
    if (missing != CScope::eMissing_ReturnNull) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::x_GetBioseq_Lock: bioseq is not attached");
    }
    return CDataSource_ScopeInfo::TBioseqInfoLock();
}

TTSE_ScopeUserLock CScope_Impl::x_GetTSE_Lock(const CTSE_Lock& lock,
                                              CDataSource_ScopeInfo& ds)
{
    return ds.GetTSE_Lock(lock);
}

TTSE_ScopeUserLock CScope_Impl::x_GetTSE_Lock(const CTSE_ScopeInfo& info)
{
    return TTSE_ScopeUserLock(const_cast<CTSE_ScopeInfo*>(&info));
}

CRef<CSeq_entry> CScope_Impl::x_MakeDummyTSE(CBioseq& seq) const
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq(seq);
    return entry;
}

CRef<CSeq_entry> CScope_Impl::x_MakeDummyTSE(CBioseq_set& seqset) const
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSet(seqset);
    return entry;
}

CRef<CSeq_entry> CScope_Impl::x_MakeDummyTSE(CSeq_annot& annot) const
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    // Sets an empty list of sequences. x_IsDummyTSE looks for exactly this state, set but empty,
    // so the two methods must be changed together.
    set.SetSeq_set();
    set.SetAnnot().push_back(CRef<CSeq_annot>(&annot));
    return entry;
}

bool CScope_Impl::x_IsDummyTSE(const CTSE_Info& tse, const CBioseq_Info& seq) const
{
    // True when the Bioseq is the top-level entry itself. In a set of two sequences each one has
    // its own entry inside the set, so the parent is not the TSE and the answer is false.
    return &seq.GetParentSeq_entry_Info() == &tse;
}

bool CScope_Impl::x_IsDummyTSE(const CTSE_Info& tse, const CBioseq_set_Info& seqset) const
{
    return &seqset.GetParentSeq_entry_Info() == &tse;
}

bool CScope_Impl::x_IsDummyTSE(const CTSE_Info& tse, const CSeq_annot_Info& annot) const
{
    // Accepts just the shape that x_MakeDummyTSE builds: a set with no descriptive field, an empty
    // list of sequences and this annotation as its only one. Anything more would be lost if the
    // entry were removed together with the annotation.
    if (&annot.GetParentSeq_entry_Info() != &tse || !tse.IsSet()) {
        return false;
    }
    const CBioseq_set_Info& set = tse.GetSet();
    const CBioseq_set& obj = set.x_GetObject();
    if (obj.IsSetId() || obj.IsSetColl() || obj.IsSetLevel() || obj.IsSetClass() ||
        obj.IsSetRelease() || obj.IsSetDate() || obj.IsSetDescr()) {
        return false;
    }
    if (!obj.IsSetSeq_set() || !set.GetSeq_set().empty()) {
        return false;
    }
    if (!obj.IsSetAnnot() || set.GetAnnot().size() != 1) {
        return false;
    }
    return set.GetAnnot().front().GetPointer() == &annot;
}

CSeq_entry_Handle CScope_Impl::AddSeq_entry(CSeq_entry& entry, TPriority priority,
                                            TExist action)
{
    CWriteLockGuard guard(m_ConfigLock);
    // Looked up in all sources and at any depth, so an entry nested in another one counts as
    // present. The handle returned then belongs to the place where it was found, and priority has
    // no effect.
    CDataSource_ScopeInfo::TEntryInfoLock found =
        x_GetSeq_entry_Lock(entry, CScope::eMissing_ReturnNull);
    if (found.first) {
        if (action == CScope::eExist_ThrowException) {
            VORN_THROW(CObjMgrException, eAddDataError,
                       "Seq-entry already added to the scope");
        }
        return CSeq_entry_Handle(*found.first, CTSE_Handle(found.second));
    }
    CRef<CDataSource_ScopeInfo> ds_info = GetEditDS(priority);
    CTSE_Lock lock = ds_info->GetDataSource().AddStaticTSE(entry);
    // Ids of the new entry that failed to resolve before are reopened, so the next lookup finds
    // them. This has to follow AddStaticTSE, which gives the info object the ids are read from.
    x_ClearCacheOnNewData(*lock);
    return CSeq_entry_Handle(*lock, CTSE_Handle(ds_info->GetTSE_Lock(lock)));
}

CSeq_entry_Handle CScope_Impl::AddSharedSeq_entry(const CSeq_entry& entry,
                                                  TPriority priority, TExist action)
{
    CWriteLockGuard guard(m_ConfigLock);
    CDataSource_ScopeInfo::TEntryInfoLock found =
        x_GetSeq_entry_Lock(entry, CScope::eMissing_ReturnNull);
    if (found.first) {
        if (action == CScope::eExist_ThrowException) {
            VORN_THROW(CObjMgrException, eAddDataError,
                       "Seq-entry already added to the scope");
        }
        return CSeq_entry_Handle(*found.first, CTSE_Handle(found.second));
    }
    CRef<CDataSource_ScopeInfo> ds_info = GetConstDS(priority);
    // The cast does not make the entry editable: it goes into a const source, and GetEditHandle
    // copies it before any change.
    CTSE_Lock lock = ds_info->GetDataSource().AddStaticTSE(const_cast<CSeq_entry&>(entry));
    x_ClearCacheOnNewData(*lock);
    return CSeq_entry_Handle(*lock, CTSE_Handle(ds_info->GetTSE_Lock(lock)));
}

CBioseq_Handle CScope_Impl::AddBioseq(CBioseq& bioseq, TPriority priority, TExist action)
{
    CWriteLockGuard guard(m_ConfigLock);
    CDataSource_ScopeInfo::TBioseqInfoLock found =
        x_GetBioseq_Lock(bioseq, CScope::eMissing_ReturnNull);
    if (found) {
        if (action == CScope::eExist_ThrowException) {
            VORN_THROW(CObjMgrException, eAddDataError, "Bioseq already added to the scope");
        }
        // The handle is made without an id, because the caller named the Bioseq by object and not
        // by id.
        return CBioseq_Handle(CSeq_id_Handle(), found);
    }
    CRef<CDataSource_ScopeInfo> ds_info = GetEditDS(priority);
    // A source stores top-level entries, so the Bioseq is wrapped in an entry of its own.
    // RemoveTopLevelBioseq recognizes it later by its parent being the TSE.
    CTSE_Lock lock = ds_info->GetDataSource().AddStaticTSE(*x_MakeDummyTSE(bioseq));
    x_ClearCacheOnNewData(*lock);
    CTSE_Handle tse(ds_info->GetTSE_Lock(lock));
    return x_GetBioseqHandle(lock->GetSeq(), tse);
}

// Invalidates as the editable twin does: an id that failed to resolve
// before must not keep its failure once the sequence is here.
CBioseq_Handle CScope_Impl::AddSharedBioseq(const CBioseq& bioseq, TPriority priority,
                                            TExist action)
{
    CWriteLockGuard guard(m_ConfigLock);
    CDataSource_ScopeInfo::TBioseqInfoLock found =
        x_GetBioseq_Lock(bioseq, CScope::eMissing_ReturnNull);
    if (found) {
        if (action == CScope::eExist_ThrowException) {
            VORN_THROW(CObjMgrException, eAddDataError, "Bioseq already added to the scope");
        }
        return CBioseq_Handle(CSeq_id_Handle(), found);
    }
    CRef<CDataSource_ScopeInfo> ds_info = GetConstDS(priority);
    CTSE_Lock lock = ds_info->GetDataSource().AddStaticTSE(
        *x_MakeDummyTSE(const_cast<CBioseq&>(bioseq)));
    x_ClearCacheOnNewData(*lock);
    CTSE_Handle tse(ds_info->GetTSE_Lock(lock));
    return x_GetBioseqHandle(lock->GetSeq(), tse);
}

CSeq_annot_Handle CScope_Impl::x_AddSeq_annot(CSeq_annot& annot,
                                              CRef<CDataSource_ScopeInfo> ds_info)
{
    CTSE_Lock lock = ds_info->GetDataSource().AddStaticTSE(*x_MakeDummyTSE(annot));
    // The wrapper holds no sequence, so cached id answers stay valid and just the annotation sets
    // go stale.
    x_ClearCacheOnNewAnnot(*lock);
    CTSE_Handle tse(ds_info->GetTSE_Lock(lock));
    // The wrapper was made with one annotation, so front() is the one that was added.
    return CSeq_annot_Handle(*lock->GetSet().GetAnnot().front(), tse);
}

CSeq_annot_Handle CScope_Impl::AddSeq_annot(CSeq_annot& annot, TPriority priority,
                                            TExist action)
{
    CWriteLockGuard guard(m_ConfigLock);
    CDataSource_ScopeInfo::TAnnotInfoLock found =
        x_GetSeq_annot_Lock(annot, CScope::eMissing_ReturnNull);
    if (found.first) {
        if (action == CScope::eExist_ThrowException) {
            VORN_THROW(CObjMgrException, eAddDataError,
                       "Seq-annot already added to the scope");
        }
        return CSeq_annot_Handle(*found.first, CTSE_Handle(found.second));
    }
    return x_AddSeq_annot(annot, GetEditDS(priority));
}

CSeq_annot_Handle CScope_Impl::AddSharedSeq_annot(const CSeq_annot& annot,
                                                  TPriority priority, TExist action)
{
    CWriteLockGuard guard(m_ConfigLock);
    CDataSource_ScopeInfo::TAnnotInfoLock found =
        x_GetSeq_annot_Lock(annot, CScope::eMissing_ReturnNull);
    if (found.first) {
        if (action == CScope::eExist_ThrowException) {
            VORN_THROW(CObjMgrException, eAddDataError,
                       "Seq-annot already added to the scope");
        }
        return CSeq_annot_Handle(*found.first, CTSE_Handle(found.second));
    }
    // Like the editable form but with a const source, so the shared annotation is copied before it
    // is edited.
    return x_AddSeq_annot(const_cast<CSeq_annot&>(annot), GetConstDS(priority));
}

// an info found with its entry's record, or nothing
template<class THandle, class TInfoLock>
static THandle s_MakeHandle(const TInfoLock& found)
{
    // An empty pair gives an empty handle. It gets this far just for eMissing_ReturnNull, as the
    // lookup has thrown otherwise.
    if (!found.first) {
        return THandle();
    }
    return THandle(*found.first, CTSE_Handle(found.second));
}

CSeq_entry_Handle CScope_Impl::GetSeq_entryHandle(const CSeq_entry& entry, TMissing missing)
{
    CReadLockGuard guard(m_ConfigLock);
    return s_MakeHandle<CSeq_entry_Handle>(x_GetSeq_entry_Lock(entry, missing));
}

CSeq_annot_Handle CScope_Impl::GetSeq_annotHandle(const CSeq_annot& annot,
                                                  TMissing missing)
{
    CReadLockGuard guard(m_ConfigLock);
    return s_MakeHandle<CSeq_annot_Handle>(x_GetSeq_annot_Lock(annot, missing));
}

CSeq_feat_Handle CScope_Impl::GetSeq_featHandle(const CSeq_feat& feat, TMissing missing)
{
    // the first part with a range names the sequence and the position to look at
    CSeq_id_Handle id;
    TSeqPos start = kInvalidSeqPos;
    if (feat.IsSetLocation()) {
        for (CSeq_loc_CI it(feat.GetLocation()); it; ++it) {
            CSeq_loc_CI::TRange range = it.GetRange();
            // GetToOpen() is one past the last position, so bases 10 to 19 give 10 and 20 and the
            // search starts at 10. An empty part gives no position to search at and is passed
            // over.
            if (range.GetFrom() < range.GetToOpen()) {
                id = it.GetSeq_id_Handle();
                start = range.GetFrom();
                break;
            }
        }
    }
    // A feature with no location, or with empty parts alone, cannot be searched for. It counts as
    // not found and follows the same rule for missing objects.
    if (!id || start == kInvalidSeqPos) {
        if (missing == CScope::eMissing_ReturnNull) {
            return CSeq_feat_Handle();
        }
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::GetSeq_featHandle: Seq-feat location is empty");
    }
    CWriteLockGuard guard(m_ConfigLock);
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        // Each source looks for this very feature at the sequence and position taken from its
        // location.
        CDataSource_ScopeInfo::TFeatInfoLock found = it->FindSeq_feat_Lock(id, start, feat);
        if (found.first.first) {
            CSeq_annot_Handle annot(*found.first.first, CTSE_Handle(found.first.second));
            return CSeq_feat_Handle(annot, found.second);
        }
    }
    if (missing == CScope::eMissing_ReturnNull) {
        return CSeq_feat_Handle();
    }
    VORN_THROW(CObjMgrException, eFindFailed,
               "CScope_Impl::GetSeq_featHandle: Seq-feat not found");
}

CBioseq_set_Handle CScope_Impl::GetBioseq_setHandle(const CBioseq_set& seqset,
                                                    TMissing missing)
{
    CReadLockGuard guard(m_ConfigLock);
    return s_MakeHandle<CBioseq_set_Handle>(x_GetBioseq_set_Lock(seqset, missing));
}

CBioseq_Handle CScope_Impl::GetBioseqHandle(const CBioseq& bioseq, TMissing missing)
{
    CBioseq_Handle bh;
    {{
        CReadLockGuard guard(m_ConfigLock);
        CDataSource_ScopeInfo::TBioseqInfoLock found = x_GetBioseq_Lock(bioseq, missing);
        if (!found) {
            return bh;
        }
        bh = CBioseq_Handle(CSeq_id_Handle(), found);
    }}
    // the id is looked up through the scope again, so outside the lock
    x_UpdateHandleSeq_id(bh);
    return bh;
}

// The handle takes the id it would be accessed by (gi, then accession, then
// any other id of the Bioseq that finds it in its entry); one none of
// whose ids finds it keeps no id.
void CScope_Impl::x_UpdateHandleSeq_id(CBioseq_Handle& bh) const
{
    // Nothing to do for an empty handle, for one that already has an id and for a Bioseq without
    // ids.
    if (!bh || bh.GetSeq_id_Handle() || bh.x_GetInfo().GetId().empty()) {
        return;
    }
    try {
        // GetAccessSeq_id_Handle() throws when no id leads back to the Bioseq. The handle is still
        // good without an id, so the exception ends here.
        bh.x_SetSeq_id_Handle(bh.GetAccessSeq_id_Handle());
    }
    catch (CObjMgrException&) {
    }
}

CSeq_entry_Handle CScope_Impl::GetSeq_entryHandle(const CTSE_Handle& tse)
{
    return CSeq_entry_Handle(tse.x_GetTSE_Info(), tse);
}

CSeq_entry_Handle CScope_Impl::GetSeq_entryHandle(CDataLoader* loader,
                                                  const CBlobIdKey& blob_id, int missing)
{
    CReadLockGuard guard(m_ConfigLock);
    // A null loader, or one without a data source, is treated like a loader that is not attached.
    // All three throw below whatever the value of missing, which speaks for the blob alone.
    auto it = loader && loader->GetDataSource()
        ? m_DataSourceInfos.find(CRef<CDataSource>(loader->GetDataSource()))
        : m_DataSourceInfos.end();
    if (it == m_DataSourceInfos.end()) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope::GetSeq_entryHandle(loader, blob_id): "
                   "data loader is not in the scope");
    }
    CDataSource_ScopeInfo::TEntryInfoLock found = it->second->GetSeq_entry_Lock(blob_id);
    if (found.first && found.second) {
        return CSeq_entry_Handle(*found.first, CTSE_Handle(found.second));
    }
    if (missing == CScope::eMissing_ReturnNull) {
        return CSeq_entry_Handle();
    }
    VORN_THROW(CObjMgrException, eFindFailed,
               "CScope::GetSeq_entryHandle(loader, blob_id): entry is not found");
}

void CScope_Impl::RemoveTopLevelSeqEntry(const CTSE_Handle& tse)
{
    CWriteLockGuard guard(m_ConfigLock);
    if (!tse.IsValid()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CScope_Impl::RemoveTopLevelSeqEntry: TSE not found in the scope");
    }
    CRef<CTSE_ScopeInfo> tse_info(&tse.x_GetScopeInfo());
    CRef<CDataSource_ScopeInfo> ds_info(&tse_info->GetDSInfo());
    CTSE_Lock tse_lock = tse_info->GetTSE_Lock();
    if (&ds_info->GetScopeImpl() != this) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CScope_Impl::RemoveTopLevelSeqEntry: TSE doesn't belong to the scope");
    }
    // A loader could bring the entry back at the next lookup, so loaded entries are taken out
    // through the history calls and not here.
    if (ds_info->GetDataLoader()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CScope_Impl::RemoveTopLevelSeqEntry: can not remove a loaded TSE");
    }
    // Runs while the entry is still attached and lets go of cached annotation sets, which refer to
    // its record. The call at the end finds the entry detached and erases the ids that resolved
    // into it.
    x_ClearCacheOnRemoveData(tse_lock.GetPointer());
    // This method's own lock is released first, so that it does not keep the entry in use during
    // the removal.
    tse_lock.Reset();
    tse_info->RemoveFromHistory(CScope::eLocked_Remove, true);
    if (!ds_info->CanBeEdited()) {
        x_DetachDS(ds_info);
    }
    x_ClearCacheOnRemoveData(0);
}

void CScope_Impl::RemoveTopLevelBioseq(const CBioseq_Handle& seq)
{
    CTSE_Handle tse = seq.GetTSE_Handle();
    // Checked before anything is changed. Removal works on whole entries, so a Bioseq inside a
    // larger set would take its neighbours with it. The set and annotation forms below check for
    // the same reason.
    if (!x_IsDummyTSE(tse.x_GetTSE_Info(), seq.x_GetInfo())) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "Not a top level Bioseq");
    }
    RemoveTopLevelSeqEntry(tse);
}

void CScope_Impl::RemoveTopLevelBioseq_set(const CBioseq_set_Handle& seqset)
{
    CTSE_Handle tse = seqset.GetTSE_Handle();
    if (!x_IsDummyTSE(tse.x_GetTSE_Info(), seqset.x_GetInfo())) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "Not a top level Bioseq-set");
    }
    RemoveTopLevelSeqEntry(tse);
}

void CScope_Impl::RemoveTopLevelAnnot(const CSeq_annot_Handle& annot)
{
    CTSE_Handle tse = annot.GetTSE_Handle();
    if (!x_IsDummyTSE(tse.x_GetTSE_Info(), annot.x_GetInfo())) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "Not a top level Seq-annot");
    }
    RemoveTopLevelSeqEntry(tse);
}

void CScope_Impl::GetAllTSEs(std::vector<CSeq_entry_Handle>& tses, int kind)
{
    CReadLockGuard guard(m_ConfigLock);
    for (CPriority_I it(m_DataSourceTree); it; ++it) {
        // Sources with a loader are passed over for eTSEKind_AddedOnly. Editable copies of loaded
        // entries live in a twin source without a loader, so they are listed as added.
        if (it->GetDataLoader() && kind == CScope::eTSEKind_AddedOnly) {
            continue;
        }
        // The map can change while entries are loaded by other threads that also hold the read
        // lock, so it is walked under its own mutex.
        CMutexGuard map_guard(it->GetTSE_InfoMapMutex());
        for (const auto& entry : it->GetTSE_InfoMap()) {
            CTSE_Handle tse(x_GetTSE_Lock(*entry.second));
            tses.push_back(CSeq_entry_Handle(tse));
        }
    }
}

/////////////////////////////////////////////////////////////////////////////
// history

void CScope_Impl::ResetHistory(int action)
{
    CWriteLockGuard guard(m_ConfigLock);
    try {
        for (auto& entry : m_DataSourceInfos) {
            // The action decides what happens to entries that handles still use; it can make this
            // call throw halfway through the sources.
            entry.second->ResetHistory(action);
        }
    }
    catch (...) {
        // the entries already removed are gone: no cached answer may name them
        x_ClearCacheOnRemoveData(0);
        throw;
    }
    x_ClearCacheOnRemoveData(0);
}

void CScope_Impl::RemoveFromHistory(const CTSE_Handle& tse)
{
    CWriteLockGuard guard(m_ConfigLock);
    // Forced removal: handles elsewhere do not keep the entry in the history.
    x_RemoveFromHistory(CRef<CTSE_ScopeInfo>(&tse.x_GetScopeInfo()),
                        CScope::eLocked_Remove);
}

void CScope_Impl::x_RemoveFromHistory(CRef<CTSE_ScopeInfo> tse_info, int action)
{
    tse_info->RemoveFromHistory(action, false);
    // Depending on the action, an entry in use may stay attached. Its cached answers are then
    // still right and are kept.
    if (!tse_info->IsAttached()) {
        x_ClearCacheOnRemoveData(0);
    }
}

void CScope_Impl::ResetDataAndHistory(void)
{
    CWriteLockGuard guard(m_ConfigLock);
    for (auto& entry : m_DataSourceInfos) {
        entry.second->ResetHistory(CScope::eLocked_Remove);
    }
    // Done before the id cache is emptied, since bioseq records can outlive their slot in handles
    // and have to lose their cached annotation sets as well. It takes m_IdCacheMutex itself, so
    // that mutex is locked after the call.
    x_ClearCacheOnRemoveData(0);
    {{
        CFastMutexGuard cache_guard(m_IdCacheMutex);
        m_IdCache.clear();
    }}
    for (auto& entry : m_DataSourceInfos) {
        // Sources without a loader lose their entries but stay in the tree, ready for new data.
        // Loader sources keep theirs for other scopes.
        if (entry.second->IsConst() || entry.second->CanBeEdited()) {
            entry.second->ResetDS();
            entry.second->GetDataSource().DropAllTSEs();
        }
    }
}

void CScope_Impl::ResetScope(void)
{
    CWriteLockGuard guard(m_ConfigLock);
    while (!m_DataSourceInfos.empty()) {
        auto it = m_DataSourceInfos.begin();
        CRef<CDataSource_ScopeInfo> info = it->second;
        // The record leaves the map before it is detached, and the loop starts from begin() each
        // time, so no iterator has to survive DetachScope().
        m_DataSourceInfos.erase(it);
        info->DetachScope();
    }
    // The tree still refers to the detached records and is emptied after the loop.
    m_DataSourceTree.Clear();
    CFastMutexGuard cache_guard(m_IdCacheMutex);
    m_IdCache.clear();
}

/////////////////////////////////////////////////////////////////////////////
// the id cache and the search

SSeq_id_ScopeInfo& CScope_Impl::x_GetSeq_id_Info(const CSeq_id_Handle& id)
{
    CFastMutexGuard guard(m_IdCacheMutex);
    // Makes an empty slot for an id not seen before. The mutex covers the map alone; the slot's
    // content is guarded by its own mutex in x_InitBioseq_Info.
    return m_IdCache[id];
}

SSeq_id_ScopeInfo* CScope_Impl::x_FindSeq_id_Info(const CSeq_id_Handle& id)
{
    CFastMutexGuard guard(m_IdCacheMutex);
    // Leaves the cache as it is, unlike x_GetSeq_id_Info: a question about one entry does not
    // leave an empty slot for each id it tried.
    auto it = m_IdCache.find(id);
    return it == m_IdCache.end() ? 0 : &it->second;
}

SSeqMatch_Scope CScope_Impl::x_FindBioseqInfo(CDataSource_ScopeInfo& ds_info,
                                              const CSeq_id_Handle& idh, int get_flag)
{
    CPrefetchManager::IsActive();
    try {
        return ds_info.BestResolve(idh, get_flag);
    }
    catch (CBlobStateException& exc) {
        // A source that cannot deliver the blob counts as a miss with a reason. The search goes on
        // in the other sources, and the state can reach the caller if none of them has the
        // sequence. Other exceptions pass through.
        SSeqMatch_Scope ret;
        ret.m_BlobState = exc.GetBlobState();
        return ret;
    }
}

SSeqMatch_Scope CScope_Impl::x_FindBioseqInfo(const CPriorityNode& node,
                                              const CSeq_id_Handle& idh, int get_flag)
{
    if (node.IsTree()) {
        return x_FindBioseqInfo(node.GetTree(), idh, get_flag);
    }
    if (node.IsLeaf()) {
        return x_FindBioseqInfo(node.GetLeaf(), idh, get_flag);
    }
    return SSeqMatch_Scope();
}

namespace {
void s_Assign(SSeqMatch_Scope& to, const SSeqMatch_Scope& from)
{
    to.m_Seq_id = from.m_Seq_id;
    to.m_Bioseq = from.m_Bioseq;
    to.m_TSE_Lock = from.m_TSE_Lock;
    to.m_BlobState = from.m_BlobState;
}
}

SSeqMatch_Scope CScope_Impl::x_FindBioseqInfo(const CPriorityTree& tree,
                                              const CSeq_id_Handle& idh, int get_flag)
{
    SSeqMatch_Scope ret;
    bool first = true;
    TPriority last_priority = 0;
    for (const auto& entry : tree.GetTree()) {
        // A hit ends the search once the priority changes, but sources with the same priority are
        // still asked, as they might disagree. The flag first is needed because last_priority
        // starts at 0, which is a possible priority.
        if (!first && entry.first != last_priority && ret.m_Bioseq) {
            break;
        }
        SSeqMatch_Scope m = x_FindBioseqInfo(entry.second, idh, get_flag);
        if (m.m_Bioseq && !ret.m_Bioseq) {
            s_Assign(ret, m);
        }
        else if (m.m_Bioseq && ret.m_Bioseq) {
            // Within one priority an editable source beats one that is not. If a loader gives X
            // and an editable source gives Y, a is false and b is true, so Y is taken; in the
            // opposite order Y is simply kept.
            bool a = ret.m_TSE_Lock->GetDSInfo().CanBeEdited();
            bool b = m.m_TSE_Lock->GetDSInfo().CanBeEdited();
            if (m.m_Bioseq != ret.m_Bioseq && a == b) {
                ret.m_Bioseq.Reset();
                // Two different sequences of equal standing: neither is chosen, and the id is
                // reported as a conflict and not as unknown. This ends the search at this level of
                // the tree. A conflict inside a subtree comes back as a miss with a state, so the
                // level above goes on.
                ret.m_BlobState = CDataLoader::fBlobState_Conflict;
                return ret;
            }
            if (b) {
                s_Assign(ret, m);
            }
        }
        else if (!m.m_Bioseq && m.m_BlobState != 0 && !ret.m_Bioseq &&
                 ret.m_BlobState == 0) {
            // Among misses the first one with a state is remembered, so the reason of the source
            // searched first is reported. A later hit overwrites it.
            s_Assign(ret, m);
        }
        first = false;
        last_priority = entry.first;
    }
    return ret;
}

void CScope_Impl::x_ResolveSeq_id(SSeq_id_ScopeInfo& id_info, const CSeq_id_Handle& idh,
                                  int get_flag, SSeqMatch_Scope& match)
{
    s_Assign(match, x_FindBioseqInfo(m_DataSourceTree, idh, get_flag));
    // Called with the slot's mutex held. The record comes from the entry's own scope record, so
    // ids that lead to the same Bioseq share one record.
    if (match.m_Bioseq) {
        id_info.m_Bioseq_Info = match.m_TSE_Lock->GetBioseqInfo(match);
    }
    else if (get_flag == CScope::eGetBioseq_LoadIfNeeded) {
        if (CBioseq_ScopeInfo* info = id_info.m_Bioseq_Info.GetPointerOrNull()) {
            // The record is reused and stamped with the current generation, so it holds until the
            // generation moves or the id is reopened by itself.
            info->SetUnresolved(match.m_BlobState, m_BioseqGeneration.load());
        }
        else {
            id_info.m_Bioseq_Info = CRef<CBioseq_ScopeInfo>(
                new CBioseq_ScopeInfo(match.m_BlobState, m_BioseqGeneration.load()));
        }
    }
}

CRef<CBioseq_ScopeInfo> CScope_Impl::x_InitBioseq_Info(SSeq_id_ScopeInfo& info,
                                                       const CSeq_id_Handle& idh,
                                                       int get_flag,
                                                       SSeqMatch_Scope& match)
{
    // the slot is read under its mutex: another thread may be filling it
    CInitGuard guard(info.m_Bioseq_Info, m_InitMutexPool, CInitGuard::force);
    CBioseq_ScopeInfo* current = info.m_Bioseq_Info.GetPointerOrNull();
    // Answers from the slot without a search: a found Bioseq or a failure that is still current.
    // Otherwise the result is null, which means not known yet.
    if (get_flag == CScope::eGetBioseq_ResolvedOnly) {
        if (current && (current->HasBioseq() ||
                        current->GetUnresolvedGeneration() == m_BioseqGeneration.load())) {
            return CRef<CBioseq_ScopeInfo>(current);
        }
        return CRef<CBioseq_ScopeInfo>();
    }
    // A slot with a Bioseq is kept whatever the generation, so new data does not change an answer
    // already given. A failure counts while its generation equals the current one.
    if (!current || (!current->HasBioseq() &&
                     current->GetUnresolvedGeneration() != m_BioseqGeneration.load())) {
        x_ResolveSeq_id(info, idh, get_flag, match);
    }
    // May be a record without a Bioseq, or null after a search that was not allowed to load, so
    // callers test both.
    return CRef<CBioseq_ScopeInfo>(info.m_Bioseq_Info.GetPointerOrNull());
}

bool CScope_Impl::x_InitBioseq_Info(SSeq_id_ScopeInfo& info,
                                    CBioseq_ScopeInfo& bioseq_info)
{
    CInitGuard guard(info.m_Bioseq_Info, m_InitMutexPool, CInitGuard::force);
    CBioseq_ScopeInfo* current = info.m_Bioseq_Info.GetPointerOrNull();
    // The id already has an answer that counts. The result tells whether it is this very bioseq;
    // an id bound elsewhere, or known as unresolved, gives false and is not rebound.
    if (current && (current->HasBioseq() ||
                    current->GetUnresolvedGeneration() == m_BioseqGeneration.load())) {
        return current == &bioseq_info;
    }
    info.m_Bioseq_Info = CRef<CBioseq_ScopeInfo>(&bioseq_info);
    return true;
}

CRef<CBioseq_ScopeInfo> CScope_Impl::x_GetBioseq_Info(const CSeq_id_Handle& id,
                                                      int get_flag,
                                                      SSeqMatch_Scope& match)
{
    return x_InitBioseq_Info(x_GetSeq_id_Info(id), id, get_flag, match);
}

CRef<CBioseq_ScopeInfo> CScope_Impl::x_FindBioseq_Info(const CSeq_id_Handle& id,
                                                       int get_flag,
                                                       SSeqMatch_Scope& match)
{
    SSeq_id_ScopeInfo* info = x_FindSeq_id_Info(id);
    return info ? x_InitBioseq_Info(*info, id, get_flag, match)
        : CRef<CBioseq_ScopeInfo>();
}

CBioseq_Handle CScope_Impl::GetBioseqHandle(const CSeq_id_Handle& id, int get_flag)
{
    if (!id) {
        return CBioseq_Handle();
    }
    CReadLockGuard guard(m_ConfigLock);
    SSeqMatch_Scope match;
    // The flag carries two things: the mask takes out how far to search, and fGetBioseq_NoTSELock
    // says whether the handle shall hold the entry.
    CRef<CBioseq_ScopeInfo> info = x_GetBioseq_Info(id, get_flag & fGetBioseq_FlagMask,
                                                    match);
    if (!info) {
        return CBioseq_Handle();
    }
    if (info->HasBioseq() && !(get_flag & fGetBioseq_NoTSELock)) {
        return CBioseq_Handle(id, info->GetLock(match.m_Bioseq));
    }
    // Also the way out for an id that did not resolve: the handle has no sequence but carries the
    // record, and with it the blob state that tells why.
    return CBioseq_Handle(id, *info, CBioseq_Handle::eNoTSELock);
}

CBioseq_Handle CScope_Impl::x_GetBioseqHandle(const CBioseq_Info& seq,
                                              const CTSE_Handle& tse)
{
    // Takes no lock of its own, so m_ConfigLock has to be held already. The handle starts without
    // an id.
    return CBioseq_Handle(CSeq_id_Handle(), tse.x_GetScopeInfo().GetBioseqLock(
                              CRef<CBioseq_ScopeInfo>(), CConstRef<CBioseq_Info>(&seq)));
}

CBioseq_Handle CScope_Impl::GetBioseqHandle(const CBioseq_Info& seq,
                                            const CTSE_Handle& tse)
{
    CReadLockGuard guard(m_ConfigLock);
    return x_GetBioseqHandle(seq, tse);
}

CBioseq_Handle CScope_Impl::GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                                   const CTSE_Handle& tse)
{
    if (!tse.IsValid()) {
        return CBioseq_Handle();
    }
    CReadLockGuard guard(m_ConfigLock);
    return x_GetBioseqHandleFromTSE(id, tse);
}

CBioseq_Handle CScope_Impl::x_GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                                     const CTSE_Handle& tse)
{
    SSeqMatch_Scope match;
    // The cached answer is tried first and is good only if it lies in the asked entry. The flag
    // keeps this from loading anything.
    CRef<CBioseq_ScopeInfo> info =
        x_FindBioseq_Info(id, CScope::eGetBioseq_LoadedOnly, match);
    CTSE_ScopeInfo& tse_info = tse.x_GetScopeInfo();
    if (info && info->HasBioseq() && info->IsAttached() &&
        &info->x_GetTSE_ScopeInfo() == &tse_info) {
        return CBioseq_Handle(id, *info);
    }
    // The scope may resolve the id to another entry, so this one is asked by itself. It can match
    // through a different id, yet the handle keeps the id that was asked for. The scope's answer
    // for the id is not changed.
    CSeq_id_Handle match_id = tse_info.ContainsMatchingBioseq(id);
    if (match_id) {
        SSeqMatch_Scope found = tse_info.Resolve(match_id);
        if (found.m_Bioseq) {
            return CBioseq_Handle(id, *tse_info.GetBioseqInfo(found));
        }
    }
    return CBioseq_Handle();
}

bool CScope_Impl::IsSameBioseq(const CSeq_id_Handle& id1, const CSeq_id_Handle& id2,
                               int get_flag)
{
    // Equal ids are the same without a lookup, even if they do not resolve.
    if (id1 == id2) {
        return true;
    }
    // Only the records are compared, so the entries are not locked. Two ids of one Bioseq lead to
    // the same record, and comparing addresses is enough; two unresolved ids are never called the
    // same, as the first one already returns false.
    CBioseq_Handle bh1 = GetBioseqHandle(id1, get_flag | fGetBioseq_NoTSELock);
    if (!bh1.x_HasScopeInfo() || !bh1.x_GetScopeInfo().HasBioseq()) {
        return false;
    }
    CBioseq_Handle bh2 = GetBioseqHandle(id2, get_flag | fGetBioseq_NoTSELock);
    return bh2.x_HasScopeInfo() && &bh1.x_GetScopeInfo() == &bh2.x_GetScopeInfo();
}

CBioseq_Handle CScope_Impl::GetBioseqHandle(const CSeq_loc& loc, int get_flag)
{
    std::set<CSeq_id_Handle> ids;
    // An interval or a whole sequence names one id: no walk is needed.
    if (loc.IsInt()) {
        ids.insert(CSeq_id_Handle::GetHandle(loc.GetInt().GetId()));
    } else if (loc.IsWhole()) {
        ids.insert(CSeq_id_Handle::GetHandle(loc.GetWhole()));
    } else {
        for (CSeq_loc_CI it(loc); it; ++it) {
            ids.insert(it.GetSeq_id_Handle());
        }
    }
    if (ids.empty()) {
        return CBioseq_Handle();
    }
    CBioseq_Handle bh;
    // The first id that resolves gives the entry to look at. The order is that of the set and not
    // that of the location.
    for (const auto& id : ids) {
        bh = GetBioseqHandle(id, get_flag);
        if (bh) {
            break;
        }
    }
    if (!bh) {
        // One unknown id is an ordinary miss and gives an empty handle. Several unknown ids leave
        // no way to tell which sequence is meant, so that throws.
        if (ids.size() == 1) {
            return bh;
        }
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::GetBioseqHandle: "
                   "Seq-loc references multiple unresolvable seq-ids");
    }
    const CTSE_Info& tse_info = bh.GetTSE_Handle().x_GetTSE_Info();
    CConstRef<CBioseq_Info> master = tse_info.GetSegSetMaster();
    if (master) {
        // the segment table knows every synonym of a part the entry holds
        CConstRef<CMasterSeqSegments> segments = tse_info.GetMasterSeqSegments();
        bool all_segments = bool(segments);
        for (const auto& id : ids) {
            // A negative index means that the id is no part of the master. One such id is enough
            // to give up on the master.
            all_segments = all_segments && segments->FindSeg(id) >= 0;
        }
        if (all_segments) {
            // The parts together stand for the master sequence: a location over parts A and B
            // gives the master that is built from them. A location on part A alone gives the
            // master too, because this test comes before the count of ids.
            return GetBioseqHandle(*master, bh.GetTSE_Handle());
        }
        if (ids.size() == 1) {
            return bh;
        }
    }
    // Without a common master, several ids have no single answer, even if one of them resolves.
    if (ids.size() > 1) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope_Impl::GetBioseqHandle: Seq-loc references multiple seq-ids");
    }
    return bh;
}

/////////////////////////////////////////////////////////////////////////////
// synonyms

CConstRef<CSynonymsSet> CScope_Impl::x_GetSynonyms(CBioseq_ScopeInfo& info)
{
    if (CSynonymsSet* ready = info.m_SynCache.GetPointerOrNull()) {
        return CConstRef<CSynonymsSet>(ready);
    }
    // Filled before the slot's mutex is taken: binding each synonym takes
    // that id's slot mutex, and slot mutexes are never held two at a time.
    // Two first callers may both fill; binding is the same for both.
    CRef<CSynonymsSet> syn_set(new CSynonymsSet);
    // A record without a Bioseq gets an empty set and not a null one.
    if (info.HasBioseq()) {
        for (const auto& id : info.GetIds()) {
            // Such an id can also be reached through other handles that match it, and each of
            // these is bound as a synonym. An id without such matches stands for itself.
            if (id.HaveReverseMatch()) {
                TSeq_id_HandleSet hset;
                id.GetReverseMatchingHandles(hset);
                for (const auto& h : hset) {
                    x_AddSynonym(h, *syn_set, info);
                }
            }
            else {
                x_AddSynonym(id, *syn_set, info);
            }
        }
    }
    CInitGuard guard(info.m_SynCache, m_InitMutexPool);
    // The guard is true while the slot is still empty. If another thread has filled it meanwhile,
    // this set is dropped and both callers get the one stored first.
    if (guard) {
        info.m_SynCache = syn_set;
    }
    return CConstRef<CSynonymsSet>(info.m_SynCache.GetPointerOrNull());
}

void CScope_Impl::x_AddSynonym(const CSeq_id_Handle& idh, CSynonymsSet& syn_set,
                               CBioseq_ScopeInfo& info)
{
    SSeq_id_ScopeInfo& entry = x_GetSeq_id_Info(idh);
    // Binding the id has a lasting effect: later lookups of this synonym give this bioseq without
    // a search.
    if (x_InitBioseq_Info(entry, info)) {
        if (!syn_set.ContainsSynonym(idh)) {
            syn_set.AddSynonym(idh);
        }
        return;
    }
    // The id belongs to another sequence or is known as unresolved. It is left out of the set and
    // reported, and its old answer stays.
    CBioseq_ScopeInfo* other = entry.m_Bioseq_Info.GetPointerOrNull();
    ERR_POST_EX(1202, 17, Warning << "CScope::GetSynonyms: Bioseq[" << info.IdString() <<
                "]: id " << idh.AsString() << " is resolved to another Bioseq[" <<
                (other ? other->IdString() : std::string()) << "]");
}

CConstRef<CSynonymsSet> CScope_Impl::GetSynonyms(const CSeq_id_Handle& id, int get_flag)
{
    CReadLockGuard guard(m_ConfigLock);
    SSeqMatch_Scope match;
    CRef<CBioseq_ScopeInfo> info = x_GetBioseq_Info(id, get_flag, match);
    if (!info) {
        return CConstRef<CSynonymsSet>();
    }
    return x_GetSynonyms(*info);
}

CConstRef<CSynonymsSet> CScope_Impl::GetSynonyms(const CBioseq_Handle& bh)
{
    // A handle whose entry has left the scope gives a null set, since its bioseq can no longer be
    // asked for ids.
    if (!bh.x_HasScopeInfo() || !bh.x_GetScopeInfo().IsAttached()) {
        return CConstRef<CSynonymsSet>();
    }
    CReadLockGuard guard(m_ConfigLock);
    return x_GetSynonyms(const_cast<CBioseq_ScopeInfo&>(bh.x_GetScopeInfo()));
}

/////////////////////////////////////////////////////////////////////////////
// bulk handles

CScope_Impl::TBioseqHandles CScope_Impl::GetBioseqHandles(const TIds& ids)
{
    CSortedSeq_ids sorted(ids);
    TIds sorted_ids;
    sorted.GetSortedIds(sorted_ids);
    size_t n = sorted_ids.size();
    TBioseqHandles ret(n);
    if (n <= 200) {
        x_GetBioseqHandlesSorted(sorted_ids, 0, n, ret);
    }
    else {
        for (size_t from = 0; from < n; ) {
            // Above 200 ids the work is split into steps of 100, and each step takes the read lock
            // anew so that writers can get in between. A rest of up to 150 is taken in one go to
            // avoid a tiny last step: 250 ids give 100 and 150, and 260 give 100, 100 and 60.
            size_t count = n - from >= 151 ? 100 : n - from;
            x_GetBioseqHandlesSorted(sorted_ids, from, count, ret);
            from += count;
        }
    }
    // The handles were made in sorted order and are put back in the order of the ids passed in.
    sorted.RestoreOrder(ret);
    return ret;
}

void CScope_Impl::x_GetBioseqHandlesSorted(const TIds& ids, size_t from, size_t count,
                                           TBioseqHandles& ret)
{
    CReadLockGuard guard(m_ConfigLock);
    CDataSource_ScopeInfo::TSeqMatchMap match_map;
    for (size_t i = from; i < from + count; ++i) {
        ret[i] = GetBioseqHandle(ids[i], CScope::eGetBioseq_ResolvedOnly);
        if (!ret[i]) {
            // Makes an empty match for the id, which marks it as still to be found. Ids already
            // resolved are kept out and cost the sources nothing.
            match_map[ids[i]];
        }
    }
    if (!match_map.empty()) {
        for (CPriority_I it(m_DataSourceTree); it; ++it) {
            CPrefetchManager::IsActive();
            // Each source gets all open ids in one call, which is the gain over single lookups.
            // The sources are asked in priority order and share the map.
            it->GetBlobs(match_map);
        }
    }
    for (size_t i = from; i < from + count; ++i) {
        if (ret[i]) {
            continue;
        }
        auto found = match_map.find(ids[i]);
        if (found != match_map.end() && found->second.m_Bioseq) {
            // The entry is loaded by now, so a lookup that may not load finds it and fills the
            // id's slot in the usual way.
            ret[i] = GetBioseqHandle(ids[i], CScope::eGetBioseq_LoadedOnly);
            continue;
        }
        // No source had the id. The failure is written to the slot, so that a later single lookup
        // does not search again until new data arrives.
        SSeq_id_ScopeInfo& entry = x_GetSeq_id_Info(ids[i]);
        CRef<CBioseq_ScopeInfo> info;
        {{
            CInitGuard init(entry.m_Bioseq_Info, m_InitMutexPool, CInitGuard::force);
            CBioseq_ScopeInfo* current = entry.m_Bioseq_Info.GetPointerOrNull();
            int generation = m_BioseqGeneration.load();
            // Another thread may have answered the id since the first pass. Its result is kept and
            // not overwritten with a failure.
            if (current && (current->HasBioseq() ||
                            current->GetUnresolvedGeneration() == generation)) {
                // answered already
            }
            else if (current) {
                current->SetUnresolved(CDataLoader::fBlobState_NotFound, generation);
            }
            else {
                entry.m_Bioseq_Info = CRef<CBioseq_ScopeInfo>(
                    new CBioseq_ScopeInfo(CDataLoader::fBlobState_NotFound, generation));
            }
            info.Reset(entry.m_Bioseq_Info.GetPointerOrNull());
        }}
        // The handle holds the record but no entry, as for any id that did not resolve.
        ret[i] = CBioseq_Handle(ids[i], *info, CBioseq_Handle::eNoTSELock);
    }
}

/////////////////////////////////////////////////////////////////////////////
// cache invalidation

void CScope_Impl::x_ReportNewDataConflict(const CSeq_id_Handle* conflict_id)
{
    // A notice and nothing more: ids already resolved keep their old answer, although a fresh
    // search might now choose the new data.
    if (conflict_id) {
        ERR_POST_EX(1202, 12, Info << "CScope_Impl: -- "
                    "adding new data to a scope with non-empty history "
                    "make data inconsistent on " << conflict_id->AsString());
    }
    else {
        ERR_POST_EX(1202, 13, Info << "CScope_Impl: -- "
                    "adding new data to a scope with non-empty history "
                    "may cause the data to become inconsistent");
    }
}

void CScope_Impl::x_ClearCacheOnNewDS(void)
{
    if (!m_IdCache.empty()) {
        x_ReportNewDataConflict(0);
    }
    // Cached failures carry the generation they were found in, so this step outdates them all at
    // once. Found sequences are not touched.
    ++m_BioseqGeneration;
    ++m_AnnotGeneration;
}

void CScope_Impl::x_ClearCacheOnNewData(const TIds& seq_ids, const TIds& annot_ids)
{
    if (!m_IdCache.empty() && !seq_ids.empty()) {
        const CSeq_id_Handle* conflict = 0;
        // Any value other than the current generation marks a failure as outdated. The counter
        // itself stays, so failures on ids outside the new data remain in force.
        int stale = m_BioseqGeneration.load() - 1;
        auto visit = [&](TSeq_idMap::value_type& entry) {
            CBioseq_ScopeInfo* info = entry.second.m_Bioseq_Info.GetPointerOrNull();
            if (info) {
                if (!info->HasBioseq()) {
                    info->x_SetUnresolvedGeneration(stale);
                }
                // Set for found and failed ids alike; the last one visited is named in the notice.
                conflict = &entry.first;
            }
        };
        double a = double(m_IdCache.size()), n = double(seq_ids.size());
        // Rough cost of looking up the shorter list in the longer one, against a+n for walking
        // both side by side. With 1000 cached ids and 10 new ones it is 10 * 2 * ln(1002), about
        // 138, which is below 1010, so the ids are looked up. With 500 new ones it is about 6900
        // against 1500, so both lists are walked.
        double lookup = std::min(a, n) * 2 * std::log(std::max(a, n) + 2);
        if (lookup > a + n) {
            auto c = m_IdCache.begin();
            auto s = seq_ids.begin();
            // Both sides have to be sorted by the same order: the step goes to the smaller id, and
            // equal ids are visited. The binary search below needs seq_ids sorted as well.
            while (c != m_IdCache.end() && s != seq_ids.end()) {
                if (c->first < *s) {
                    ++c;
                }
                else if (*s < c->first) {
                    ++s;
                }
                else {
                    visit(*c);
                    ++c;
                    ++s;
                }
            }
        }
        else if (n < a) {
            for (const auto& id : seq_ids) {
                auto c = m_IdCache.find(id);
                if (c != m_IdCache.end()) {
                    visit(*c);
                }
            }
        }
        else {
            // The cache is the smaller side here, so it is walked and each of its ids is looked up
            // in seq_ids.
            for (auto& entry : m_IdCache) {
                if (std::binary_search(seq_ids.begin(), seq_ids.end(), entry.first)) {
                    visit(entry);
                }
            }
        }
        if (conflict) {
            x_ReportNewDataConflict(conflict);
        }
    }
    // Cached annotation sets stay valid when the new data brings no annotations.
    if (!annot_ids.empty()) {
        x_ClearAnnotCache();
    }
}

void CScope_Impl::x_ClearCacheOnNewData(const CTSE_Info& tse)
{
    TIds seq_ids, annot_ids;
    tse.GetSeqAndAnnotIds(seq_ids, annot_ids);
    x_ClearCacheOnNewData(seq_ids, annot_ids);
}

void CScope_Impl::x_ClearCacheOnNewData(const CTSE_Info&, const CSeq_entry_Info& entry)
{
    TIds seq_ids, annot_ids;
    // Takes the ids of the part that was added, not those of the whole entry around it.
    entry.GetSeqAndAnnotIds(seq_ids, annot_ids);
    x_ClearCacheOnNewData(seq_ids, annot_ids);
}

void CScope_Impl::x_ClearCacheOnNewData(const CTSE_Info&, const CSeq_id_Handle& id)
{
    // One id was added to a sequence. The annotation list is empty, so the annotation sets are
    // kept.
    TIds seq_ids(1, id), annot_ids;
    x_ClearCacheOnNewData(seq_ids, annot_ids);
}

void CScope_Impl::x_ClearCacheOnNewAnnot(const CTSE_Info&)
{
    x_ClearAnnotCache();
}

void CScope_Impl::x_ClearCacheOnRemoveAnnot(const CTSE_Info&)
{
    x_ClearAnnotCache();
}

void CScope_Impl::x_ClearAnnotCache(void)
{
    // Cached sets are compared with this counter when they are used, so none has to be looked up
    // or freed now.
    ++m_AnnotGeneration;
}

void CScope_Impl::x_ClearCacheOnEdit(const CTSE_ScopeInfo& replaced_tse)
{
    // As in x_ClearCacheOnNewData, a generation that is not the current one reopens a failure. The
    // caller holds the write lock, which keeps lookups out during the walk.
    int stale = m_BioseqGeneration.load() - 1;
    for (auto it = m_IdCache.begin(); it != m_IdCache.end(); ) {
        CBioseq_ScopeInfo* info = it->second.m_Bioseq_Info.GetPointerOrNull();
        if (info) {
            // Ids that resolved into the replaced entry lose their slot and are resolved anew,
            // which then leads to the editable copy. IsAttached() is asked before the entry is, as
            // a detached record has none to compare.
            if (info->HasBioseq() && info->IsAttached() &&
                &info->x_GetTSE_ScopeInfo() == &replaced_tse) {
                // Handles may keep the record after its slot is gone, so its synonyms are dropped
                // here and not left to the erase.
                info->m_SynCache.Reset(0);
                it = m_IdCache.erase(it);
                continue;
            }
            if (info->HasBioseq()) {
                // The sequence stays where it is, but annotations on it may sit in the replaced
                // entry, so its cached set goes.
                info->m_BioseqAnnotCache.Reset(0);
            }
            else {
                info->x_SetUnresolvedGeneration(stale);
            }
        }
        it->second.m_AllAnnotCache.Reset(0);
        ++it;
    }
}

void CScope_Impl::x_ClearCacheOnRemoveData(const CTSE_Info*)
{
    // Callers must not hold this mutex. The argument is not used: the walk covers the whole cache
    // and goes by what is still attached.
    CFastMutexGuard guard(m_IdCacheMutex);
    for (auto it = m_IdCache.begin(); it != m_IdCache.end(); ) {
        it->second.m_AllAnnotCache.Reset(0);
        CBioseq_ScopeInfo* info = it->second.m_Bioseq_Info.GetPointerOrNull();
        if (info) {
            info->m_BioseqAnnotCache.Reset(0);
            // The entry behind the record is gone, so the id is forgotten and searched anew when
            // it is next asked for. erase() gives the next position, which is why the step at the
            // end of the loop is skipped.
            if (!info->IsAttached()) {
                info->m_SynCache.Reset(0);
                it = m_IdCache.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void CScope_Impl::x_ClearCacheOnRemoveSeqId(const CSeq_id_Handle& id,
                                            CBioseq_ScopeInfo& seq_info)
{
    auto drop = [&](const CSeq_id_Handle& h) {
        auto it = m_IdCache.find(h);
        // The slot is erased just if it leads to this bioseq. The same id may have been resolved
        // to another sequence, and that answer has to stay.
        if (it != m_IdCache.end() &&
            it->second.m_Bioseq_Info.GetPointerOrNull() == &seq_info) {
            m_IdCache.erase(it);
        }
    };
    CFastMutexGuard guard(m_IdCacheMutex);
    // An empty id stands for all ids of the sequence.
    if (id) {
        drop(id);
    }
    else {
        for (const auto& h : seq_info.GetIds()) {
            drop(h);
        }
    }
    // Synonyms are ids that were bound to this bioseq on the strength of its own ids. With one of
    // those gone the whole set is in doubt, so they are unbound even when a single id is removed.
    if (CSynonymsSet* syn = seq_info.m_SynCache.GetPointerOrNull()) {
        for (const auto& h : *syn) {
            drop(h);
        }
        // Reset after the loop, which still walks the set. It is built again at the next request.
        seq_info.m_SynCache.Reset(0);
    }
}

} // namespace objects
} // namespace vorn
