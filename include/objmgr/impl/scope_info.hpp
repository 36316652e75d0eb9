/*
 * Ties a scope's handles to the entries and objects they reach, through layers of counted records.
 * A data-source record finds an entry's record by blob id or sequence id; the entry's record holds
 * the data source's lock and maps objects to records of their own. Handles reach those through
 * CScopeInfo_Ref, which pairs a reference, keeping the record alive, with an info lock, saying the
 * object is in use; dropping the last info lock calls back into the record. The direct pointers
 * upward are uncounted atomics, null while a record is detached, so attachment has to be tested
 * before the layer above is used.
 */
#ifndef OBJMGR_IMPL___SCOPE_INFO__HPP
#define OBJMGR_IMPL___SCOPE_INFO__HPP

/// @file scope_info.hpp
/// A scope's records of its data sources, of their entries and of the
/// objects its handles reach.
///
/// Lock order, outermost first (after the scope's m_ConfigLock, the slot
/// mutexes of its m_InitMutexPool, its m_IdCacheMutex and the object
/// manager's mutexes, see scope_impl.hpp):
///   1. CDataSource_ScopeInfo::m_TSE_InfoMapMutex;
///   2. CTSE_ScopeInfo::m_TSE_LockMutex (recursive);
///   3. CDataSource_ScopeInfo::m_TSE_UnlockQueueMutex or m_TSE_LockSetMutex
///      (the data source's own locks come inside the latter);
///   4. s_UsedTSE_Mutex, innermost: no lock is taken and no count dropped
///      while it is held.
/// SetEditTSE keeps this order too: both data sources' map mutexes, then
/// the record's, under the scope's configuration lock held for writing.
/// Lock counts are
/// atomic; a "last lock" decision uses the value the decrement returns and
/// is checked again under the matching mutex.

#include <objmgr/tse_handle.hpp>
#include <objmgr/impl/tse_lock.hpp>
#include <objmgr/impl/data_source.hpp>
#include <util/mutex_pool.hpp>
#include <corelib/vornmtx.hpp>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CScope_Impl;
class CDataSource_ScopeInfo;
class CTSE_ScopeInfo;
class CBioseq_ScopeInfo;
struct SSeqMatch_Scope;

// The part of an entry's record that locking needs: a lock count and the way up to the data-source
// record. It is separate from the CObject reference count, so a record can stay alive with no lock
// on its entry.
class CTSE_ScopeInfo_Base : public CObject
{
public:
    // A new record has no locks and no data source; CTSE_ScopeInfo::IsAttached() reads the null
    // pointer as detached.
    CTSE_ScopeInfo_Base(void) : m_TSE_LockCounter(0), m_DS_Info(0) {}

    void x_LockTSE(void);
    void x_UserUnlockTSE(void);
    void x_InternalUnlockTSE(void);

    // User and internal locks share this one count, so its value alone does not tell which kind is
    // still held.
    std::atomic<Int8>                    m_TSE_LockCounter;
    std::atomic<CDataSource_ScopeInfo*>  m_DS_Info;
};

/// The base of the scope's record of one object of an entry.
class CScopeInfo_Base : public CObject
{
public:
    typedef std::vector<CSeq_id_Handle> TIndexIds;
    typedef std::pair<CConstRef<CTSE_Info_Object>, CRef<CScopeInfo_Base> > TDetachedPair;
    // The CObject wrapper lets the list be held through a plain CRef<CObject>, the type of
    // m_DetachedInfo. Each pair keeps both the object and its scope record alive by reference.
    typedef CObjectFor<std::vector<TDetachedPair> > TDetachedInfo;

    CScopeInfo_Base(void);
    CScopeInfo_Base(const CTSE_Handle& tse, const CTSE_Info_Object& info);
    CScopeInfo_Base(const TTSE_ScopeUserLock& tse, const CTSE_Info_Object& info);
    virtual ~CScopeInfo_Base(void);

    virtual const TIndexIds* GetIndexIds(void) const;
    virtual void x_SetLock(const TTSE_ScopeUserLock& tse, const CTSE_Info_Object& info);
    virtual void x_ResetLock(void);
    virtual void x_AttachTSE(CTSE_ScopeInfo* tse);
    virtual void x_DetachTSE(CTSE_ScopeInfo* tse);
    virtual void x_ForgetTSE(CTSE_ScopeInfo* tse);

    // Independent of HasObject(): this tests the link to the entry's record, the other the
    // reference to the object itself.
    bool IsAttached(void) const { return m_TSE_ScopeInfo.load() != 0; }
    CTSE_ScopeInfo& x_GetTSE_ScopeInfo(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const { return m_TSE_Handle; }
    bool HasObject(void) const { return m_ObjectInfo.NotNull(); }
    // Requires HasObject(); an unlocked or detached record may have no object to return.
    const CTSE_Info_Object& GetObjectInfo_Base(void) const { return *m_ObjectInfo; }
    CScope_Impl& x_GetScopeImpl(void) const;
    bool x_Check(int) const { return true; }

    void AddInfoLock(void) { m_LockCounter.fetch_add(1); }
    void RemoveInfoLock(void)
    {
        // fetch_sub returns the value before the decrement, so 1 means the count has just reached
        // 0. If two threads release a count of 2, one gets 2 and the other 1, and one thread alone
        // makes the call. A separate load after the decrement could show 0 to both.
        if (m_LockCounter.fetch_sub(1) == 1) {
            x_RemoveLastInfoLock();
        }
    }
    Int8 GetInfoLockCount(void) const { return m_LockCounter.load(); }
    void x_RemoveLastInfoLock(void);

protected:
    friend class CTSE_ScopeInfo;

    // Uncounted on purpose of ownership: the entry's record holds this one by CRef in
    // m_ScopeInfoMap, and a counted pointer back would make a cycle that never frees either.
    std::atomic<CTSE_ScopeInfo*> m_TSE_ScopeInfo;
    // Counts the CScopeInfo_Ref holders, not the references. A map that keeps the record by CRef
    // adds nothing here, so the count can fall to 0 and rise again while the record lives on.
    std::atomic<Int8>            m_LockCounter;
    CTSE_Handle                  m_TSE_Handle;
    CConstRef<CTSE_Info_Object>  m_ObjectInfo;
    CRef<CObject>                m_DetachedInfo;
};

/// A counted reference to a scope record that also holds one info lock.
template<class TInfo>
class CScopeInfo_Ref
{
public:
    CScopeInfo_Ref(void) : m_Info(0) {}
    // m_Info must be null before Reset runs, since Reset takes its current value for an old record
    // to release. The other constructors start the same way.
    explicit CScopeInfo_Ref(TInfo& info) : m_Info(0) { Reset(&info); }
    CScopeInfo_Ref(const CScopeInfo_Ref& ref) : m_Info(0) { Reset(ref.m_Info); }
    // Converts between record types whose pointers convert, such as derived to base. The language
    // never uses a template as the copy constructor, so the one above is still needed: the
    // implicit one would copy the pointer without taking a lock.
    template<class TOther>
    CScopeInfo_Ref(const CScopeInfo_Ref<TOther>& ref) : m_Info(0)
    { Reset(ref.GetPointerOrNull()); }
    ~CScopeInfo_Ref(void) { Reset(); }
    CScopeInfo_Ref& operator=(const CScopeInfo_Ref& ref)
    {
        Reset(ref.m_Info);
        return *this;
    }

    void Reset(void) { Reset(0); }
    // Moves this reference to another record, or to none when info is null. The new record is
    // secured first, then the pointer is switched, and the old record is released last.
    void Reset(TInfo* info)
    {
        TInfo* old = m_Info;
        // Covers self-assignment and null to null. It also spares a held record a needless pass
        // through the release path.
        if (info == old) {
            return;
        }
        // Taken before the old record is let go, because that release may destroy objects that
        // were all that kept the new record alive.
        if (info) {
            info->AddReference();
            info->AddInfoLock();
        }
        // Switched before the release below, which may run x_RemoveLastInfoLock(); by then this
        // reference no longer names the old record.
        m_Info = info;
        if (old) {
            // The info lock goes before the reference: the counter lives inside the record, and
            // RemoveReference may delete it.
            old->RemoveInfoLock();
            old->RemoveReference();
        }
    }

    explicit operator bool(void) const { return m_Info != 0; }
    bool NotNull(void) const { return m_Info != 0; }
    bool IsNull(void) const { return m_Info == 0; }
    TInfo* GetPointerOrNull(void) const { return m_Info; }
    TInfo& operator*(void) const { return *GetNonNullPointer(); }
    TInfo* operator->(void) const { return GetNonNullPointer(); }
    // Both * and -> come through here, so using an empty reference throws instead of dereferencing
    // null. GetPointerOrNull() is the way to ask without an exception.
    TInfo* GetNonNullPointer(void) const
    {
        if (!m_Info) {
            CObject::ThrowNullPointerException();
        }
        return m_Info;
    }
    // Compares identity: two references are equal when they name the same record, and two empty
    // ones are equal.
    bool operator==(const CScopeInfo_Ref& r) const { return m_Info == r.m_Info; }
    bool operator!=(const CScopeInfo_Ref& r) const { return m_Info != r.m_Info; }

private:
    TInfo* m_Info;
};

// Adds no data to the base. The distinct type, like those of the annotation and set records below,
// keeps a CScopeInfo_Ref to one kind from converting to a reference to another.
class CSeq_entry_ScopeInfo : public CScopeInfo_Base
{
public:
    CSeq_entry_ScopeInfo(const CTSE_Handle& tse, const CTSE_Info_Object& info)
        : CScopeInfo_Base(tse, info) {}
};

class CSeq_annot_ScopeInfo : public CScopeInfo_Base
{
public:
    CSeq_annot_ScopeInfo(const CTSE_Handle& tse, const CTSE_Info_Object& info)
        : CScopeInfo_Base(tse, info) {}
};

class CBioseq_set_ScopeInfo : public CScopeInfo_Base
{
public:
    CBioseq_set_ScopeInfo(const CTSE_Handle& tse, const CTSE_Info_Object& info)
        : CScopeInfo_Base(tse, info) {}
};

/// The ids that name one sequence in a scope, in the order they were met.
class CSynonymsSet : public CObject
{
public:
    typedef std::vector<CSeq_id_Handle> TIdSet;
    typedef TIdSet::const_iterator const_iterator;

    CSynonymsSet(void) {}
    const_iterator begin(void) const { return m_IdSet.begin(); }
    const_iterator end(void) const { return m_IdSet.end(); }
    bool empty(void) const { return m_IdSet.empty(); }
    size_t size(void) const { return m_IdSet.size(); }
    static CSeq_id_Handle GetSeq_id_Handle(const_iterator iter) { return *iter; }
    // Appends without looking for a duplicate: adding the same id twice makes size() 2. Callers
    // that want each id once ask ContainsSynonym() first.
    void AddSynonym(const CSeq_id_Handle& id) { m_IdSet.push_back(id); }
    bool ContainsSynonym(const CSeq_id_Handle& id) const;

private:
    TIdSet m_IdSet;
};

// Stands for a sequence of an entry or for an id that did not resolve. HasBioseq() tells the two
// apart, so holding a record does not yet mean there is a sequence.
class CBioseq_ScopeInfo : public CScopeInfo_Base
{
public:
    typedef std::vector<CSeq_id_Handle> TIds;

    /// The entries with annotations on a sequence, and the id each was
    /// found under.
    typedef std::vector<std::pair<CRef<CTSE_ScopeInfo>, CSeq_id_Handle>> TTSE_MatchSet;
    // The CRefs in the match set keep the entries' records alive but take no lock on the entries,
    // so a cached match can name an entry that nothing locks any more. A user of the set has to
    // lock an entry before reading it.
    class SAnnotSetCache : public CObject
    {
    public:
        SAnnotSetCache(void) : m_SearchTimestamp(0) {}
        int           m_SearchTimestamp;
        TTSE_MatchSet m_Match;
    };

    CBioseq_ScopeInfo(int flags, int timestamp);
    explicit CBioseq_ScopeInfo(CTSE_ScopeInfo& tse);
    CBioseq_ScopeInfo(CTSE_ScopeInfo& tse, const TIds& ids);
    virtual ~CBioseq_ScopeInfo(void);

    void SetUnresolved(int flags, int timestamp);
    // Tests one bit and ignores the others: a state of 0x21 gives 0x20 after the mask, hence
    // false, while 0x01 gives 0, hence true. A state of 0 also counts as having a sequence.
    bool HasBioseq(void) const { return (m_BlobState.load() & 0x20) == 0; }
    // Each call loads the atomic again. Code that needs several facts about one state should take
    // it once here and test the copy, as SetUnresolved() may run between two calls.
    int GetBlobState(void) const { return m_BlobState.load(); }
    int GetUnresolvedGeneration(void) const { return m_UnresolvedGeneration.load(); }
    void x_SetUnresolvedGeneration(int g) { m_UnresolvedGeneration.store(g); }
    const TIds& GetIds(void) const { return m_Ids; }
    // The cast is not checked at run time, so a record of this class must be given no object but a
    // CBioseq_Info. It also needs HasObject(), as the base accessor does.
    const CBioseq_Info& GetObjectInfo(void) const
    { return static_cast<const CBioseq_Info&>(GetObjectInfo_Base()); }

    const TIndexIds* GetIndexIds(void) const override;
    CScopeInfo_Ref<CBioseq_ScopeInfo> GetLock(CConstRef<CBioseq_Info> bioseq);

    bool AddId(const CSeq_id_Handle& id);
    bool RemoveId(const CSeq_id_Handle& id);
    void ResetId(void);
    std::string IdString(void) const;

    void x_AttachTSE(CTSE_ScopeInfo* tse) override;
    void x_DetachTSE(CTSE_ScopeInfo* tse) override;
    void x_ForgetTSE(CTSE_ScopeInfo* tse) override;
    void x_ResetCaches(void);

    TIds                          m_Ids;
    std::atomic<int>              m_BlobState;
    std::atomic<int>              m_UnresolvedGeneration;
    CInitMutex<CSynonymsSet>      m_SynCache;
    CInitMutex<SAnnotSetCache>    m_BioseqAnnotCache;
};

/// The value of a scope's id cache for one id.
struct SSeq_id_ScopeInfo
{
    SSeq_id_ScopeInfo(void) {}
    ~SSeq_id_ScopeInfo(void) {}

    // A filled slot is not yet a hit: the record may be an unresolved one, so HasBioseq() has to
    // be tested as well.
    CInitMutex<CBioseq_ScopeInfo>                 m_Bioseq_Info;
    CInitMutex<CBioseq_ScopeInfo::SAnnotSetCache> m_AllAnnotCache;

private:
    // With copying off, a container has to build the value in place, as operator[] of std::map
    // does.
    SSeq_id_ScopeInfo(const SSeq_id_ScopeInfo&) = delete;
    SSeq_id_ScopeInfo& operator=(const SSeq_id_ScopeInfo&) = delete;
};

/// The result of a search in a scope.
struct SSeqMatch_Scope : public SSeqMatch_TSE
{
    SSeqMatch_Scope(void) : m_BlobState(0) {}
    ~SSeqMatch_Scope(void) { m_TSE_Lock.Reset(); }

    // The result carries a user lock of its own, so the entry stays in use between the search and
    // the making of a handle from it.
    TTSE_ScopeUserLock m_TSE_Lock;
    int                m_BlobState;
};

class CTSE_ScopeInfo : public CTSE_ScopeInfo_Base
{
public:
    typedef std::vector<CSeq_id_Handle> TIds;
    // Pairs compare by the first number and use the second only on a tie: (1, 9) comes before (2,
    // 0), and (2, 0) before (2, 1).
    typedef std::pair<int, int> TBlobOrder;
    // A multimap, since several records may share an id; a record with several ids can stand here
    // once under each of them.
    typedef std::multimap<CSeq_id_Handle, CRef<CBioseq_ScopeInfo> > TBioseqById;
    typedef std::map<CConstRef<CTSE_ScopeInfo>, TTSE_ScopeInternalLock> TUsedTSE_LockSet;
    // The key is a counted reference, so a mapped object cannot be freed and its address taken by
    // another object while its record is still listed.
    typedef std::map<CConstRef<CTSE_Info_Object>, CRef<CScopeInfo_Base> > TScopeInfoMap;

    // What remains known of an entry while it is not loaded: where to get it again, and the order
    // and ids needed to choose it or search it without loading.
    struct SUnloadedInfo {
        explicit SUnloadedInfo(const CTSE_Lock& tse_lock);
        // Has to get the entry anew from m_Source by m_BlobId, since the struct keeps no reference
        // to the entry itself.
        CTSE_Lock LockTSE(void);

        CRef<CDataSource>  m_Source;
        CConstRef<CBlobId> m_BlobId;
        TBlobOrder         m_BlobOrder;
        TIds               m_BioseqsIds;
    };

    CTSE_ScopeInfo(CDataSource_ScopeInfo& ds_info, const CTSE_Lock& tse_lock,
                   int load_index, bool can_be_unloaded);
    virtual ~CTSE_ScopeInfo(void);

    void x_DetachDS(void);
    // The presence of m_UnloadedInfo is the flag itself. Dropping that pointer makes the entry
    // permanent for this record, because nothing would be left to load it from.
    bool CanBeUnloaded(void) const { return m_UnloadedInfo != 0; }
    CBlobIdKey GetBlobId(void) const;
    TBlobOrder GetBlobOrder(void) const;
    const TIds& GetBioseqsIds(void) const;
    int GetLoadIndex(void) const { return m_LoadIndex; }
    bool x_SameTSE(const CTSE_Info& tse) const;
    int x_GetDSLocksCount(void) const;
    bool IsLocked(void) const;
    bool LockedMoreThanOnce(void) const;
    // A snapshot: another thread may detach the record right after the load, unless the caller
    // holds a lock that rules this out.
    bool IsAttached(void) const { return m_DS_Info.load() != 0; }
    CDataSource_ScopeInfo& GetDSInfo(void) const;
    CScope_Impl& GetScopeImpl(void) const;
    SSeqMatch_Scope Resolve(const CSeq_id_Handle& id);

    bool ContainsBioseq(const CSeq_id_Handle& id) const;
    CSeq_id_Handle ContainsMatchingBioseq(const CSeq_id_Handle& id) const;
    bool HasResolvedBioseq(const CSeq_id_Handle& id) const;
    void x_IndexBioseq(const CSeq_id_Handle& id, CBioseq_ScopeInfo* info);
    void x_UnindexBioseq(const CSeq_id_Handle& id, const CBioseq_ScopeInfo* info);
    CRef<CBioseq_ScopeInfo> x_FindBioseqInfo(const TIds& ids) const;
    CRef<CBioseq_ScopeInfo> x_CreateBioseqInfo(const TIds& ids);
    CRef<CBioseq_ScopeInfo> GetBioseqInfo(const SSeqMatch_Scope& match);

    CScopeInfo_Ref<CSeq_entry_ScopeInfo> GetScopeLock(const CTSE_Handle& tse,
                                                      const CSeq_entry_Info& info);
    CScopeInfo_Ref<CSeq_annot_ScopeInfo> GetScopeLock(const CTSE_Handle& tse,
                                                      const CSeq_annot_Info& info);
    CScopeInfo_Ref<CBioseq_set_ScopeInfo> GetScopeLock(const CTSE_Handle& tse,
                                                       const CBioseq_set_Info& info);
    // Takes the sequence's record from the caller, unlike the overloads above, which are given the
    // object alone and have to come to its record themselves.
    CScopeInfo_Ref<CBioseq_ScopeInfo> GetBioseqLock(CRef<CBioseq_ScopeInfo> info,
                                                    CConstRef<CBioseq_Info> bioseq);
    void RemoveLastInfoLock(CScopeInfo_Base& info);

    bool AddUsedTSE(const TTSE_ScopeUserLock& used) const;
    void ReleaseUsedTSEs(void);

    bool HasTSE_Lock(void) const;
    // Gives the member itself, not a copy, so m_TSE_LockMutex has to be held for as long as the
    // reference is used. GetTSE_Lock() returns a lock of the caller's own, which outlasts later
    // changes to the member.
    const CTSE_Lock& x_GetTSE_Lock(void) const { return m_TSE_Lock; }
    CTSE_Lock GetTSE_Lock(void) const;
    void SetTSE_Lock(const CTSE_Lock& lock);
    void x_SetTSE_Lock(const CTSE_Lock& lock);
    void DropTSE_Lock(void);
    void ResetTSE_Lock(void);
    void x_ResetTSE_Lock(void);
    void ForgetTSE_Lock(void);

    void RemoveFromHistory(int action, bool drop_from_ds = false);

    // editing
    /// Moves this record, with every record of its objects, onto the
    /// editable copy `new_tse_lock` holds in `new_ds`; the record cannot be
    /// unloaded from then on.  Takes this record's mutex before the data
    /// sources' map mutexes: callers hold the configuration write lock.
    void SetEditTSE(const CTSE_Lock& new_tse_lock, CDataSource_ScopeInfo& new_ds);
    /// Records in the data-source info that this entry stands in the scope
    /// for the old one.
    void ReplaceTSE(const CTSE_Info& old_tse);
    // Takes no argument: the entry it brings back is the one whose id is kept in m_ReplacedTSE.
    void RestoreReplacedTSE(void);
    /// Empties the entry; the records of what it held are kept in the
    /// record of its content.
    void ResetEntry(CSeq_entry_ScopeInfo& entry);
    /// Detaches the records of every object that left the entry and keeps
    /// them in `info`.
    void x_SaveRemoved(CScopeInfo_Base& info);
    /// Attaches again the records kept in `child` when it was removed,
    /// those that a handle still holds.
    void x_RestoreAdded(CScopeInfo_Base& parent, CScopeInfo_Base& child);
    /// Called before every adding operation.
    void x_CheckAdded(CScopeInfo_Base& parent, CScopeInfo_Base& child);

    void RemoveEntry(CSeq_entry_ScopeInfo& entry);
    void RemoveAnnot(CSeq_annot_ScopeInfo& annot);
    void AddEntry(CBioseq_set_ScopeInfo& parent, CSeq_entry_ScopeInfo& entry, int index);
    void AddAnnot(CSeq_entry_ScopeInfo& parent, CSeq_annot_ScopeInfo& annot);
    void SelectSet(CSeq_entry_ScopeInfo& entry, CBioseq_set_ScopeInfo& set);
    void SelectSeq(CSeq_entry_ScopeInfo& entry, CBioseq_ScopeInfo& seq);

    int                             m_LoadIndex;
    std::unique_ptr<SUnloadedInfo>  m_UnloadedInfo;
    TBioseqById                     m_BioseqById;
    mutable CMutex                  m_TSE_LockMutex;
    CTSE_Lock                       m_TSE_Lock;
    // the last two are guarded by the process-wide used-entry mutex
    mutable CTSE_ScopeInfo*         m_UsedByTSE;
    // Owns the links downward: each used entry is held by an internal lock, while the m_UsedByTSE
    // pointer back is raw, so the pair makes no ownership cycle. Both are mutable because
    // AddUsedTSE() is const.
    mutable TUsedTSE_LockSet        m_UsedTSE_Set;
    CBlobIdKey                      m_ReplacedTSE;
    TScopeInfoMap                   m_ScopeInfoMap;

private:
    // Serves the three GetScopeLock overloads, whose record types share a constructor from a
    // handle and an object. CBioseq_ScopeInfo has no such constructor and goes through
    // GetBioseqLock() instead.
    template<class TInfo, class TObject>
    CScopeInfo_Ref<TInfo> x_GetScopeLock(const CTSE_Handle& tse, const TObject& info);
    // m_TSE_Lock is set and reset under m_TSE_LockMutex; readers test this
    std::atomic<bool>               m_HasTSE_Lock;
};

// Collects what a release gives up, so that the last reference can drop after the mutexes are
// free. Locals are destroyed in reverse order, so a guard declared before a mutex guard outlives
// it, while one declared after it would destroy entries with the mutex still held.
class CUnlockedTSEsGuard
{
public:
    // Plain references to the entries, not CTSE_Locks: the data source's lock can end at once
    // while the entry object survives until the guard is gone.
    typedef std::vector<CConstRef<CTSE_Info> > TUnlockedTSEsLock;
    typedef std::vector<TTSE_ScopeInternalLock> TUnlockedTSEsInternal;

    CUnlockedTSEsGuard(void);
    ~CUnlockedTSEsGuard(void);

    // Static, so code deep in a release path can hand over a lock without being passed the guard.
    static void SaveLock(const CTSE_Lock& lock);
    static void SaveInternal(const TTSE_ScopeInternalLock& lock);
    static void SaveInternal(const TUnlockedTSEsInternal& locks);

private:
    CUnlockedTSEsGuard(const CUnlockedTSEsGuard&) = delete;
    CUnlockedTSEsGuard& operator=(const CUnlockedTSEsGuard&) = delete;

    // Declared first and so destroyed last: the entry objects are still referenced while the
    // internal locks in the vector below go.
    TUnlockedTSEsLock     m_UnlockedTSEsLock;
    TUnlockedTSEsInternal m_UnlockedTSEsInternal;
};

// A scope's view of one data source. It keeps the records of the entries the scope has met, finds
// the best entry for an id, and holds released entries in a queue so that they can be used again
// without loading.
class CDataSource_ScopeInfo : public CObject
{
public:
    typedef std::map<CBlobIdKey, CRef<CTSE_ScopeInfo> > TTSE_InfoMap;
    typedef std::multimap<CSeq_id_Handle, CRef<CTSE_ScopeInfo> > TTSE_BySeqId;
    // The two halves belong together: the first keeps the object alive, the second keeps its entry
    // locked in the scope. The pairs below work in the same way.
    typedef std::pair<CConstRef<CSeq_entry_Info>, TTSE_ScopeUserLock> TEntryInfoLock;
    typedef std::pair<CConstRef<CSeq_annot_Info>, TTSE_ScopeUserLock> TAnnotInfoLock;
    typedef std::pair<CConstRef<CBioseq_set_Info>, TTSE_ScopeUserLock> TSetInfoLock;
    typedef CScopeInfo_Ref<CBioseq_ScopeInfo> TBioseqInfoLock;
    /// A feature's Seq-annot with its entry's lock, and the feature's index.
    typedef std::pair<TAnnotInfoLock, int> TFeatInfoLock;
    // Handed to GetBlobs() by non-const reference: the keys are the ids asked for, and the matches
    // are filled in place.
    typedef std::map<CSeq_id_Handle, SSeqMatch_Scope> TSeqMatchMap;

    /// Entries the scope no longer uses, still loaded, oldest first.
    struct SUnlockQueue {
        typedef std::list<std::pair<const CTSE_ScopeInfo*, TTSE_ScopeInternalLock> > TQueue;
        SUnlockQueue(void) : m_MaxSize(0) {}
        Uint8 m_MaxSize;
        TQueue m_Queue;
        // Finds an entry's place in the list without a walk. With A, B and C queued, taking out B
        // erases one node, and the iterators kept for A and C stay valid, as std::list promises.
        // The list and this map have to change together, or an iterator here would name an erased
        // node.
        std::map<const CTSE_ScopeInfo*, TQueue::iterator> m_Index;
    };

    CDataSource_ScopeInfo(CScope_Impl& scope, CDataSource& ds);
    virtual ~CDataSource_ScopeInfo(void);

    CScope_Impl& GetScopeImpl(void) const;
    // False once the scope pointer is null. A data-source record is counted and can outlive its
    // scope, so code reached from an old handle has to expect this.
    bool IsAttached(void) const { return m_Scope.load() != 0; }
    CDataSource& GetDataSource(void) const { return *m_DataSource; }
    CDataLoader* GetDataLoader(void) const { return m_DataSource->GetDataLoader(); }
    bool CanBeUnloaded(void) const { return m_CanBeUnloaded; }
    bool CanBeEdited(void) const { return m_CanBeEdited; }
    bool CanRemoveOnResetHistory(void) const { return m_CanRemoveOnResetHistory; }
    bool IsConst(void) const;
    // One way only: no setter here allows editing again.
    void SetConst(void) { m_CanBeEdited = false; }
    void SetCanRemoveOnResetHistory(void) { m_CanRemoveOnResetHistory = true; }
    // Returns the live map, so GetTSE_InfoMapMutex() has to be held for the whole walk; an entry
    // added or erased by another thread meanwhile would break the iteration.
    const TTSE_InfoMap& GetTSE_InfoMap(void) const { return m_TSE_InfoMap; }
    CMutex& GetTSE_InfoMapMutex(void) const { return m_TSE_InfoMapMutex; }
    const CTSE_LockSet& GetTSE_LockSet(void) const { return m_TSE_LockSet; }

    void AttachTSE(CTSE_ScopeInfo& tse, const CTSE_Lock& lock);
    TTSE_ScopeUserLock GetTSE_Lock(const CTSE_Lock& lock);
    bool TSEIsReplaced(const CBlobIdKey& blob_id) const;
    void AddTSE_Lock(const CTSE_Lock& lock);
    void RemoveTSE_Lock(const CTSE_Lock& lock);

    TTSE_ScopeUserLock FindTSE_Lock(const CSeq_entry& tse);
    TEntryInfoLock GetSeq_entry_Lock(const CBlobIdKey& blob_id);
    TEntryInfoLock FindSeq_entry_Lock(const CSeq_entry& entry);
    TAnnotInfoLock FindSeq_annot_Lock(const CSeq_annot& annot);
    TSetInfoLock FindBioseq_set_Lock(const CBioseq_set& seqset);
    TBioseqInfoLock FindBioseq_Lock(const CBioseq& bioseq);
    TFeatInfoLock FindSeq_feat_Lock(const CSeq_id_Handle& id, TSeqPos pos,
                                    const CSeq_feat& feat);

    SSeqMatch_Scope BestResolve(const CSeq_id_Handle& id, int get_flag);
    SSeqMatch_Scope Resolve(const CSeq_id_Handle& id, CTSE_ScopeInfo& tse);
    void GetBlobs(TSeqMatchMap& matches);

    void ReleaseTSELock(CTSE_ScopeInfo& tse);
    void ForgetTSELock(CTSE_ScopeInfo& tse);
    // The lock comes by value, so it stays held through the call even when the caller passed the
    // record's own m_TSE_Lock, which may change on the way.
    void UpdateTSELock(CTSE_ScopeInfo& tse, CTSE_Lock lock);
    bool TSEIsInQueue(const CTSE_ScopeInfo& tse) const;
    void RemoveFromHistory(CTSE_ScopeInfo& tse, bool drop_from_ds);
    void ResetHistory(int action);
    void ResetDS(void);
    void DetachScope(void);

    // Counted, so the record of the data source that takes the edited copies lives at least as
    // long as this one refers to it.
    CRef<CDataSource_ScopeInfo> m_EditDS;
    std::set<CBlobIdKey>        m_ReplacedTSEs;

private:
    SSeqMatch_Scope x_FindBestTSE(const CSeq_id_Handle& id);
    SSeqMatch_Scope x_GetSeqMatch(const CSeq_id_Handle& id);
    void x_SetMatch(SSeqMatch_Scope& match, CTSE_ScopeInfo& tse,
                    const CSeq_id_Handle& id) const;
    void x_SetMatch(SSeqMatch_Scope& match, const SSeqMatch_DS& ds_match);
    void x_IndexTSE(CTSE_ScopeInfo& tse);
    void x_UnindexTSE(const CTSE_ScopeInfo& tse);
    CRef<CTSE_ScopeInfo> x_FindBestTSEInIndex(const CSeq_id_Handle& id) const;
    static bool x_IsBetter(const CSeq_id_Handle& id, const CTSE_ScopeInfo& tse1,
                           const CTSE_ScopeInfo& tse2);
    void x_TakeFromQueue(const CTSE_ScopeInfo& tse);

    // Uncounted, since the scope is the outer owner, and atomic, so that IsAttached() can read it
    // without a mutex.
    std::atomic<CScope_Impl*> m_Scope;
    CRef<CDataSource>         m_DataSource;
    bool                      m_CanBeUnloaded;
    bool                      m_CanBeEdited;
    bool                      m_CanRemoveOnResetHistory;
    int                       m_NextTSEIndex;
    TTSE_InfoMap              m_TSE_InfoMap;
    // Mutable so that const lookups can lock it, and so that the const accessor above can hand it
    // out.
    mutable CMutex            m_TSE_InfoMapMutex;
    TTSE_BySeqId              m_TSE_BySeqId;
    CTSE_LockSet              m_TSE_LockSet;
    mutable CMutex            m_TSE_LockSetMutex;
    SUnlockQueue              m_TSE_UnlockQueue;
    mutable CMutex            m_TSE_UnlockQueueMutex;
};

} // namespace objects
} // namespace vorn

#endif
