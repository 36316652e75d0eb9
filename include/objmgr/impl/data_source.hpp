/*
 * Declares the owner of an origin's loaded entries and the small helper types that keep them
 * pinned or locked while in use. Entries go in through the AddTSE calls or through a load lock
 * that is later passed to SetLoaded, and are then looked up by blob id, by sequence id or by the
 * address of a data object. Lookups that return a CTSE_Lock keep the entry in use for as long as
 * the caller holds it, and the release calls at the end of the public part take over when the last
 * holder lets go. The indexes hold counted references, while the object map holds bare pointers
 * that must be unmapped in time.
 */
#ifndef OBJMGR_IMPL___DATA_SOURCE__HPP
#define OBJMGR_IMPL___DATA_SOURCE__HPP

/// @file data_source.hpp
/// The loaded top-level entries of one origin (a loader, a scope's own
/// entries, or one shared object), their indexes and locks.
///
/// Lock order, outermost first (the scope's locks come before all of
/// these, see scope_impl.hpp):
///   1. m_MainLock (read-write; its writer may take it again);
///   2. m_CacheMutex or m_AnnotMutex (never both at once);
///   3. a CTSE_Info's m_AnnotLock;
///   4. a CTSE_Info's m_DataSourceMutex: held only to read or clear the
///      entry's data source (a last release against forgetting);
///   5. a CTSE_Info's m_BioseqsMutex, released before the data source is
///      called.
/// A load mutex (CTSE_Info::CLoadMutex) is waited on with none of these
/// held. Side locks: m_PrefetchStartMutex only while the prefetch thread
/// is made; the prefetch thread's and its tokens' mutexes
/// (prefetch_thread.hpp) are never held while the data source is called.

#include <objmgr/data_loader.hpp>
#include <objmgr/impl/tse_lock.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/guard.hpp>

#include <atomic>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CBioseq_Info;
class CBioseq_set_Info;
class CSeq_annot_Info;
class CSeq_entry_Info;
class CTSE_Info_Object;
class CBioseq;
class CBioseq_set;
class CSeq_annot;
class CPrefetchTokenOld_Impl;
class CPrefetchThreadOld;

/// The result of resolving an id in one data source.
struct SSeqMatch_DS : public SSeqMatch_TSE
{
    // An empty match with no lock. TSeqMatchMap needs it, since operator[] of a map
    // default-constructs the value.
    SSeqMatch_DS(void) {}
    // tse_lock must hold an entry, because it is dereferenced here. The match keeps its own copy
    // of the lock, so the node that FindBioseq returns stays in a locked entry for as long as the
    // match lives.
    SSeqMatch_DS(const CTSE_Lock& tse_lock, const CSeq_id_Handle& id)
        : m_TSE_Lock(tse_lock)
    {
        m_Seq_id = id;
        m_Bioseq = tse_lock->FindBioseq(id);
    }
    SSeqMatch_DS(const SSeqMatch_DS& m)
        : SSeqMatch_TSE(m), m_TSE_Lock(m.m_TSE_Lock) {}
    // The base fields are copied one by one, so a field added to SSeqMatch_TSE has to be added
    // here too, or assignment would leave it stale while the copy constructor carries it over. The
    // lock is assigned last: the old entry may be released at that step, and by then m_Bioseq no
    // longer refers to a node inside it.
    SSeqMatch_DS& operator=(const SSeqMatch_DS& m)
    {
        m_Seq_id = m.m_Seq_id;
        m_Bioseq = m.m_Bioseq;
        m_TSE_Lock = m.m_TSE_Lock;
        return *this;
    }

    CTSE_Lock m_TSE_Lock;
};

/// Holds an entry's load mutex for the load locks that share it.
class CTSE_LoadLockGuard : public CObject
{
public:
    /// Waits while another guard holds the mutex.
    CTSE_LoadLockGuard(CDataSource* ds, const CRef<CTSE_Info::CLoadMutex>& mutex)
        : m_DataSource(ds), m_Mutex(mutex), m_Guard(*mutex) {}
    // The empty body still unlocks: members are destroyed in reverse order, so m_Guard goes first
    // and lets go of the mutex while m_Mutex still keeps it alive.
    virtual ~CTSE_LoadLockGuard(void) {}
    // Unlocks before the guard's own end. The mutex must be released before its reference is
    // dropped, since this may be the last reference and the mutex would otherwise be destroyed
    // while locked. The data source stays referenced until the guard itself is destroyed.
    void Release(void)
    {
        m_Guard.Release();
        m_Mutex.Reset();
    }

private:
    CRef<CDataSource>           m_DataSource;
    CRef<CTSE_Info::CLoadMutex> m_Mutex;
    // Must stay declared after m_Mutex, because the destructor relies on this order to unlock
    // before the mutex can be freed.
    CGuard<CMutex>              m_Guard;
};

class CDataSource;

/// The data source's side of reading or changing an entry's annotation
/// index: its main lock for reading, then its annotation mutex (which has
/// no read mode, so the two guards differ only in name).
class CDSAnnotLockReadGuard
{
public:
    // A tag type that selects the constructor taking no lock, for a guard that is declared first
    // and given its data source later through Guard.
    enum ENotLocked { eNotLocked };
    explicit CDSAnnotLockReadGuard(ENotLocked) : m_DataSource(0) {}
    // The pointer starts as null so that Guard begins from the same state as in a guard made with
    // eNotLocked.
    explicit CDSAnnotLockReadGuard(CDataSource& ds) : m_DataSource(0) { Guard(ds); }
    ~CDSAnnotLockReadGuard(void) { x_Release(); }

    void Guard(CDataSource& ds);

private:
    // Not copyable, because two copies would each release the same pair of locks.
    CDSAnnotLockReadGuard(const CDSAnnotLockReadGuard&) = delete;
    CDSAnnotLockReadGuard& operator=(const CDSAnnotLockReadGuard&) = delete;
    void x_Release(void);

    // A plain pointer that does not keep the data source alive, so the data source must outlive
    // the guard. It starts as null in both constructors.
    CDataSource* m_DataSource;
};

class CDSAnnotLockWriteGuard
{
public:
    enum ENotLocked { eNotLocked };
    explicit CDSAnnotLockWriteGuard(ENotLocked) : m_Guard(CDSAnnotLockReadGuard::eNotLocked) {}
    // Even for a change, the main lock is taken only for reading. Other readers of the main lock
    // keep running, and only threads that also take the annotation mutex are kept out.
    explicit CDSAnnotLockWriteGuard(CDataSource& ds) : m_Guard(ds) {}

    void Guard(CDataSource& ds) { m_Guard.Guard(ds); }

private:
    CDSAnnotLockReadGuard m_Guard;
};

// Weakly referenced by its prefetch thread, which must not keep it alive.
class CDataSource : public CObjectEx
{
public:
    typedef int TPriority;
    typedef std::vector<CSeq_id_Handle> TIds;
    typedef std::vector<bool> TLoaded;
    typedef std::set<CRef<CTSE_Info> > TTSESet;
    // An id leads to a set because several entries can carry the same id. The counted references
    // keep an entry's object alive while it is listed, but they are not locks.
    typedef std::map<CSeq_id_Handle, TTSESet> TIdIndex;
    typedef std::map<CBlobIdKey, CRef<CTSE_Info> > TBlobMap;
    typedef std::list<CRef<CTSE_Info> > TUnlockedCache;
    // Neither the key nor the value is owned, so being listed here keeps nothing alive.
    typedef std::map<const CObject*, const CTSE_Info_Object*> TObjectInfoMap;
    typedef std::map<CSeq_id_Handle, SSeqMatch_DS> TSeqMatchMap;
    typedef std::vector<CBlobIdKey> TBlobIds;
    typedef std::pair<CConstRef<CSeq_entry_Info>, CTSE_Lock> TEntryInfoLock;
    typedef std::pair<CConstRef<CSeq_annot_Info>, CTSE_Lock> TAnnotInfoLock;
    typedef std::pair<CConstRef<CBioseq_set_Info>, CTSE_Lock> TSetInfoLock;
    typedef std::pair<CConstRef<CBioseq_Info>, CTSE_Lock> TBioseqInfoLock;
    /// A feature's Seq-annot with its entry's lock, and the feature's index.
    typedef std::pair<TAnnotInfoLock, int> TFeatInfoLock;
    typedef std::vector<CConstRef<CBioseq_Info> > TBioseqInfos;

    // Bits to be combined for x_LockTSE: fLockSkipHistory with fLockEmptyIfMissing is 1 | 4 = 5.
    // The default there is 0, with none of them set.
    enum ELockFlags {
        fLockSkipHistory    = 1,
        fLockSkipStatic     = 2,
        fLockEmptyIfMissing = 4
    };
    // Bits to be combined for GetLoadedBlob_ids; all three together are 1 | 2 | 4 = 7.
    enum ELoadedBlobFlags {
        fLoadedBioseqs      = 1,
        fLoadedBioseqAnnots = 2,
        fLoadedOrphanAnnots = 4
    };

    CDataSource(void);
    explicit CDataSource(CDataLoader& loader);
    CDataSource(const CObject& shared_object, const CSeq_entry& entry);
    virtual ~CDataSource(void);

    virtual void Prefetch(CPrefetchTokenOld_Impl& token);

    // Null when the data source holds no loader, so callers have to test the result. The pointer
    // carries no reference of its own.
    CDataLoader* GetDataLoader(void) const { return m_DataLoader.GetPointerOrNull(); }
    const CConstRef<CObject>& GetSharedObject(void) const { return m_SharedOwner; }
    TPriority GetDefaultPriority(void) const { return m_Priority; }
    void SetDefaultPriority(TPriority priority) { m_Priority = priority; }
    std::string GetName(void) const;
    void RevokeDataLoader(void);
    void x_CleanupUnusedEntries(void) {}
    // Handed out by reference so that guards outside the class can lock it. Whoever needs the
    // annotation mutex as well takes this one first.
    CRWLock& GetMainLock(void) { return m_MainLock; }
    CMutex& GetAnnotMutex(void) { return m_AnnotMutex; }

    // annotations
    typedef std::vector<std::pair<CTSE_Lock, CSeq_id_Handle>> TTSE_LockMatchSet;
    void UpdateAnnotIndex(void);
    void UpdateAnnotIndex(const CSeq_entry_Info& entry_info);
    void UpdateAnnotIndex(const CSeq_annot_Info& annot_info);
    // Each element added to tse_set pairs a lock with an id, so the entries stay locked while the
    // caller keeps the vector. A vector does not remove duplicates, so its type lets one entry
    // appear under several ids.
    void GetTSESetWithOrphanAnnots(const std::set<CSeq_id_Handle>& ids,
                                   TTSE_LockMatchSet& tse_set,
                                   const SAnnotSelector* sel);
    void GetTSESetWithBioseqAnnots(const CBioseq_Info& bioseq,
                                   const CTSE_Lock& tse,
                                   TTSE_LockMatchSet& tse_set,
                                   const SAnnotSelector* sel,
                                   bool external_only = false);

    // editing a data source without a loader
    CRef<CSeq_entry_Info> AttachEntry(CBioseq_set_Info& parent, CSeq_entry& entry,
                                      int index = -1);
    void RemoveEntry(CSeq_entry_Info& entry);
    CRef<CSeq_annot_Info> AttachAnnot(CSeq_entry_Info& entry, CSeq_annot& annot);
    CRef<CSeq_annot_Info> AttachAnnot(CBioseq_Base_Info& parent, CSeq_annot& annot);
    void RemoveAnnot(CSeq_annot_Info& annot);
    CRef<CSeq_annot_Info> ReplaceAnnot(CSeq_annot_Info& old_annot, CSeq_annot& new_annot);
    unsigned x_GetUnlockedCacheSize(void) const;
    unsigned x_GetUnlockedCacheLimit(void) const { return m_UnlockedCacheLimit; }

    // the entry set
    CTSE_Lock AddTSE(CRef<CTSE_Info> tse);
    CTSE_Lock AddTSE(CSeq_entry& se, CTSE_Info::TBlobState blob_state = 0);
    // Only the overload above has a default argument, so AddTSE(se) goes there with blob state 0.
    // A bool argument matches this overload exactly and is not converted to a blob state.
    CTSE_Lock AddTSE(CSeq_entry& se, bool dead);
    CTSE_Lock AddStaticTSE(CRef<CTSE_Info> tse);
    CTSE_Lock AddStaticTSE(CSeq_entry& se);
    bool DropTSE(CTSE_Info& info);
    bool DropStaticTSE(CTSE_Info& info);
    void DropAllTSEs(void);
    CTSE_Lock GetSharedTSE(void) const;
    // Refers to the live set, not a copy, so later changes to the static entries show through it.
    const CTSE_LockSet& GetStaticLocks(void) const { return m_StaticLocks; }

    // loading
    CTSE_LoadLock GetTSE_LoadLock(const CBlobIdKey& blob_id);
    CTSE_LoadLock GetTSE_LoadLockIfLoaded(const CBlobIdKey& blob_id);
    void SetLoaded(CTSE_LoadLock& lock);
    bool IsLoaded(const CTSE_Info& tse) const;
    static unsigned GetDefaultBlobCacheSizeLimit(void);

    // the object map
    void x_Map(const CObject* obj, const CTSE_Info_Object* info);
    // Has to run before obj is destroyed. The key is a bare address that a new object may reuse,
    // and a leftover record would then lead from the new object to the old node.
    void x_Unmap(const CObject* obj, const CTSE_Info_Object* info);
    // This and the other x_Find calls return only a reference to the node. The Find calls ending
    // in _Lock return the node together with a CTSE_Lock, which is what a caller needs to go on
    // using the entry.
    CConstRef<CSeq_entry_Info> x_FindSeq_entry_Info(const CSeq_entry& entry) const;
    CConstRef<CTSE_Info> x_FindTSE_Info(const CSeq_entry& entry) const;
    CConstRef<CBioseq_Info> x_FindBioseq_Info(const CBioseq& seq) const;
    CConstRef<CSeq_annot_Info> x_FindSeq_annot_Info(const CSeq_annot& annot) const;
    CConstRef<CBioseq_set_Info> x_FindBioseq_set_Info(const CBioseq_set& seqset) const;
    CTSE_Lock FindTSE_Lock(const CSeq_entry& entry, const CTSE_LockSet& history) const;
    TEntryInfoLock FindSeq_entry_Lock(const CSeq_entry& entry,
                                       const CTSE_LockSet& history) const;
    TAnnotInfoLock FindSeq_annot_Lock(const CSeq_annot& annot,
                                       const CTSE_LockSet& history) const;
    TSetInfoLock FindBioseq_set_Lock(const CBioseq_set& seqset,
                                         const CTSE_LockSet& history) const;
    TBioseqInfoLock FindBioseq_Lock(const CBioseq& bioseq,
                                 const CTSE_LockSet& history) const;
    TEntryInfoLock GetSeq_entry_Lock(const CBlobIdKey& blob_id);
    // The result is nested: first.first is the annotation node, first.second the entry's lock, and
    // second the feature's index.
    TFeatInfoLock FindSeq_feat_Lock(const CSeq_id_Handle& id, TSeqPos pos,
                                    const CSeq_feat& feat) const;

    // the indexes, kept by the entry tree
    void x_IndexSeqTSE(const CSeq_id_Handle& id, CTSE_Info* tse);
    // x_UnindexSeqTSE has no form for several ids, so ids indexed together here are taken out one
    // at a time.
    void x_IndexSeqTSE(const TIds& ids, CTSE_Info* tse);
    void x_UnindexSeqTSE(const CSeq_id_Handle& id, CTSE_Info* tse);
    void x_IndexAnnotTSE(const CSeq_id_Handle& id, CTSE_Info* tse, bool orphan);
    // Pass the same orphan value that was used for indexing, since the flag tells the two
    // annotation indexes apart.
    void x_UnindexAnnotTSE(const CSeq_id_Handle& id, CTSE_Info* tse, bool orphan);
    void x_IndexAnnotTSEs(CTSE_Info* tse);
    void x_UnindexAnnotTSEs(CTSE_Info* tse);
    void x_AddTSEAnnots(TTSE_LockMatchSet& tse_set, const CSeq_id_Handle& id,
                        const CTSE_Lock& tse_lock);
    void x_AddTSEBioseqAnnots(TTSE_LockMatchSet& tse_set, const CBioseq_Info& bioseq,
                              const CTSE_Lock& tse_lock);
    void x_AddTSEOrphanAnnots(TTSE_LockMatchSet& tse_set,
                              const std::set<CSeq_id_Handle>& ids,
                              const CTSE_Lock& tse_lock);
    void x_SetDirtyAnnotIndex(CTSE_Info& tse);
    void x_ResetDirtyAnnotIndex(CTSE_Info& tse);

    // resolution
    CTSE_Lock x_LockTSE(const CTSE_Info& tse, const CTSE_LockSet& locks,
                        int flags = 0);
    CTSE_Lock x_FindBestTSE(const CSeq_id_Handle& id, const CTSE_LockSet& locks);
    SSeqMatch_DS x_GetSeqMatch(const CSeq_id_Handle& id, const CTSE_LockSet& locks);
    CTSE_LockSet x_GetRecords(const CSeq_id_Handle& id, CDataLoader::EChoice choice);
    SSeqMatch_DS BestResolve(const CSeq_id_Handle& id);
    std::vector<SSeqMatch_DS> GetMatches(const CSeq_id_Handle& id,
                                         const CTSE_LockSet& history);
    // The map is both request and answer: its keys are the ids to resolve and its values are the
    // matches to fill in.
    void GetBlobs(TSeqMatchMap& matches);
    // Returns blob ids and no locks, so a listed entry is not kept loaded. A caller that needs the
    // entry has to ask for a lock by blob id afterwards.
    void GetLoadedBlob_ids(const CSeq_id_Handle& id, int flags,
                           TBlobIds& blob_ids) const;
    void GetBioseqs(const CSeq_entry_Info& entry, TBioseqInfos& bioseqs,
                    CSeq_inst::EMol filter, int level);

    // id questions
    void GetIds(const CSeq_id_Handle& idh, TIds& ids);
    CDataLoader::SAccVerFound GetAccVer(const CSeq_id_Handle& idh);
    CDataLoader::SGiFound GetGi(const CSeq_id_Handle& idh);
    std::string GetLabel(const CSeq_id_Handle& idh);
    int GetTaxId(const CSeq_id_Handle& idh);
    TSeqPos GetSequenceLength(const CSeq_id_Handle& idh);
    CDataLoader::STypeFound GetSequenceType(const CSeq_id_Handle& idh);
    int GetSequenceState(const CSeq_id_Handle& idh);
    CDataLoader::SHashFound GetSequenceHash(const CSeq_id_Handle& idh);
    // In this and the other bulk calls the vectors correspond by position: loaded[i] and ret[i]
    // belong to ids[i]. As loaded is a vector<bool>, neighbouring flags share storage, so threads
    // must not write different elements of it at the same time.
    void GetAccVers(const TIds& ids, TLoaded& loaded, TIds& ret);
    void GetGis(const TIds& ids, TLoaded& loaded, CDataLoader::TGis& ret);
    void GetLabels(const TIds& ids, TLoaded& loaded, CDataLoader::TLabels& ret);
    void GetTaxIds(const TIds& ids, TLoaded& loaded, CDataLoader::TTaxIds& ret);
    void GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                            CDataLoader::TSequenceLengths& ret);
    void GetSequenceTypes(const TIds& ids, TLoaded& loaded,
                          CDataLoader::TSequenceTypes& ret);
    void GetSequenceStates(const TIds& ids, TLoaded& loaded,
                           CDataLoader::TSequenceStates& ret);
    void GetSequenceHashes(const TIds& ids, TLoaded& loaded,
                           CDataLoader::TSequenceHashes& ret,
                           CDataLoader::THashKnown& known);

    // the lock protocol
    void x_SetLock(CTSE_Lock& lock, CConstRef<CTSE_Info> tse) const;
    void x_SetLoadLock(CTSE_LoadLock& load, CTSE_Info& tse,
                       CRef<CTSE_Info::CLoadMutex> load_mutex);
    void x_SetLoadLock(CTSE_LoadLock& load, CTSE_Lock& lock);
    void x_ReleaseLastLock(CTSE_Lock& lock);
    void x_ReleaseLastLoadLock(CTSE_LoadLock& lock);
    // Taken by value, so the entry's object survives the whole call even if the data source drops
    // its own references meanwhile.
    void x_ReleaseLastTSELock(CRef<CTSE_Info> tse);

private:
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    // The reference is a copy on purpose of lifetime: one that referred to an element of an index
    // or of m_TSEByBlobId would dangle once that element was erased.
    void x_DropTSE(CRef<CTSE_Info> tse);
    void x_ForgetTSE(CRef<CTSE_Info> tse);
    // The index is a parameter, so the same code can serve any of the maps of type TIdIndex.
    void x_IndexTSE(TIdIndex& tse_map, const CSeq_id_Handle& id,
                    CTSE_Info* tse);
    void x_UnindexTSE(TIdIndex& tse_map, const CSeq_id_Handle& id,
                      CTSE_Info* tse);
    void x_CollectBioseqs(const CSeq_entry_Info& info, TBioseqInfos& bioseqs,
                          CSeq_inst::EMol filter, int level);
    // The object map stores pointers to the common base CTSE_Info_Object, so TInfo names the node
    // class that the caller expects for obj.
    template<class TInfo>
    CConstRef<TInfo> x_FindInfo(const CObject* obj) const;
    // a match against the entries added by hand only; loads nothing
    SSeqMatch_DS x_GetStaticMatch(const CSeq_id_Handle& idh);

    // The locks are declared ahead of the data and are therefore destroyed after it. Keep them
    // first, so that they still exist while the containers below are torn down.
    CRWLock                 m_MainLock;
    CMutex                  m_AnnotMutex;
    CMutex                  m_CacheMutex;
    CRef<CDataLoader>       m_DataLoader;
    CConstRef<CObject>      m_SharedOwner;
    // Members declared later, the indexes and the cache among them, are destroyed before this set.
    // Locks whose release touches those members have to be let go before member destruction
    // begins.
    CTSE_LockSet            m_StaticLocks;
    TObjectInfoMap                m_ObjectInfoMap;
    TIdIndex         m_BioseqIndex;
    TIdIndex         m_BioseqAnnotIndex;
    TIdIndex         m_OrphanAnnotIndex;
    TTSESet                m_TSEsWithDirtyAnnotIndex;
    TPriority               m_Priority;
    TBlobMap               m_TSEByBlobId;
    TUnlockedCache          m_UnlockedCache;
    // Kept beside the list as a separate count, so every insertion into or removal from
    // m_UnlockedCache has to adjust it too.
    unsigned                m_UnlockedCacheSize;
    unsigned                m_UnlockedCacheLimit;
    // A counted reference on this side and a weak one on the thread's side, so the two do not form
    // a cycle that would keep both alive.
    CRef<CPrefetchThreadOld> m_PrefetchWorker;
    CFastMutex              m_PrefetchStartMutex;
    // last releases of entries under way; the destructor waits for them
    std::atomic<int>        m_ReleasesInFlight;
    // The lock protocol methods are public, so the friendship matters only for private members
    // such as m_ReleasesInFlight. That counter must be raised before a release uses the data
    // source and lowered after its last use, or the destructor's wait could end too early.
    friend class CTSE_Lock;
};

} // namespace objects
} // namespace vorn

#endif
