/*
 * Gives one load request its view of the caches shared by all requests. The public methods come in
 * families, to test, fetch, lock, mark and store, and mostly forward to one private template per
 * family with the cache of the item in question. The usual path is to take a load lock, check
 * whether the item is loaded, load it if not, and store the answer with a SetLoaded call.
 * Expiration is judged against the time kept in the request rather than the current clock. Whether
 * the request holds a connection decides if taking a load lock may wait.
 * CReaderRequestResultRecursion measures nested loads on the same object.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___REQUEST_RESULT__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___REQUEST_RESULT__HPP

/// @file request_result.hpp
/// The state of one load request of the remote loader: its view of the
/// shared caches, the entries it keeps locked and the context its readers
/// share.

#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <corelib/vorntime.hpp>

#include <set>
#include <string>
#include <vector>

namespace vorn {

class CInitMutexPool;

namespace objects {

class CDataLoader;
class CReadDispatcher;
class CReaderAllocatedConnection;
class CWriter;
struct SAnnotSelector;

// Abstract: the loader's own subclass supplies the TSE load locks and the mutex pool, while cache
// access and bookkeeping are done here.
class CReaderRequestResult : public VBL::CInfoRequestor
{
public:
    // This type, TBlobVersion and TTaxId are all plain int, so the compiler does not notice when
    // one is passed in place of another.
    typedef int TBlobState;
    typedef int TBlobVersion;
    typedef CDataLoader::SAccVerFound TSequenceAcc;
    typedef CDataLoader::SGiFound TSequenceGi;
    typedef int TTaxId;
    typedef CDataLoader::SHashFound TSequenceHash;
    typedef TSeqPos TSequenceLength;
    typedef CDataLoader::STypeFound TSequenceType;
    typedef Uint8 TLevel;
    // Being a set, it holds a lock once however often the same blob is added.
    typedef std::set<CTSE_Lock> TTSE_LockSet;

    CReaderRequestResult(const CSeq_id_Handle& requested_id, CReadDispatcher& dispatcher,
                         CVBInfoManager& manager);
    ~CReaderRequestResult(void) override;

    // Returns the stored time, not the clock, so an item found valid early in the request does not
    // expire halfway through it.
    VBL::TExpirationTime GetRequestTime(void) const override { return m_StartTime; }
    VBL::TExpirationTime GetNewExpirationTime(VBL::EExpirationType type) const override;
    virtual CDataLoader* GetLoaderPtr(void);
    virtual CTSE_LoadLock GetTSE_LoadLock(const CBlob_id& blob_id) = 0;
    virtual CTSE_LoadLock GetTSE_LoadLockIfLoaded(const CBlob_id& blob_id) = 0;
    virtual void GetLoadedBlob_ids(const CSeq_id_Handle& idh,
                                   std::vector<CBlob_id>& ids) const;
    // Lets the request be passed wherever an initialization mutex pool is expected.
    virtual operator CInitMutexPool&(void) = 0;
    // Gives a length of time, whereas GetNewIdExpirationTime gives a point in time. Both use the
    // same type, so mixing them up compiles.
    virtual VBL::TExpirationTime GetIdExpirationTimeout(VBL::EExpirationType type) const;
    virtual bool GetAddWGSMasterDescr(void) const;

    VBL::TExpirationTime GetNewIdExpirationTime(VBL::EExpirationType type) const;

    CVBInfoManager& GetVBInfoManager(void) const { return m_InfoManager; }
    CReadDispatcher& GetReadDispatcher(void) const { return m_ReadDispatcher; }
    /// The first writer below this request's level that keeps ids (blobs).
    CWriter* GetIdWriter(void) const;
    // The search starts from the current level, so the answer can change after SetLevel.
    CWriter* GetBlobWriter(void) const;

    const CSeq_id_Handle& GetRequestedId(void) const { return m_RequestedId; }
    /// A request keeps the first id it was given.
    void SetRequestedId(const CSeq_id_Handle& requested_id);

    TLevel GetLevel(void) const { return m_Level; }
    void SetLevel(TLevel level) { m_Level = level; }
    // There is no public setter: the depth is left to CReaderRequestResultRecursion, which is a
    // friend.
    int GetRecursionLevel(void) const { return m_RecursionLevel; }

    CReaderAllocatedConnection* GetAllocatedConnection(void) const
    { return m_AllocatedConnection; }
    // Pass null when the connection goes. A pointer left behind would dangle, and x_GetLoadLock
    // would go on refusing to wait.
    void SetAllocatedConnection(CReaderAllocatedConnection* conn)
    { m_AllocatedConnection = conn; }

    double GetRetryDelay(void) const { return m_RetryDelay; }
    void SetRetryDelay(double delay) { m_RetryDelay = delay; }
    // Adds up where SetRetryDelay replaces: delays of 2 and 3 give 5 here, but setting 2 and then
    // 3 leaves 3.
    void AddRetryDelay(double delay) { m_RetryDelay += delay; }

    void x_AddTSE_LoadLock(const CTSE_LoadLock& load_lock);
    const TTSE_LockSet& GetTSE_LockSet(void) const { return m_TSE_LockSet; }
    // Hands the blob locks to the caller's set, so that blobs can stay locked after this request
    // is gone.
    void SaveLocksTo(TTSE_LockSet& locks);
    void ReleaseLocks(void);
    void ReleaseNotLoadedBlobs(void);
    // Not to be confused with GetLoadLockBlob: this returns the CTSE_LoadLock itself, the other
    // the cache entry that holds one.
    CTSE_LoadLock GetBlobLoadLock(const CBlob_id& blob_id);

    /// VELBRIN/TRACE_LOAD, read once.
    static int GetLoadTraceLevel(void);

    typedef CVBInfoManager::TKeyBlob_ids TKeyBlob_ids;
    // A handle on one cache entry. It can be empty, as x_GetLoaded returns it on a miss, so test
    // it before reading the data.
    typedef VBL::CInfoLock<CFixedSeq_ids> TInfoLockIds;
    typedef VBL::CInfoLock<TSequenceAcc> TInfoLockAcc;
    typedef VBL::CInfoLock<TSequenceGi> TInfoLockGi;
    typedef VBL::CInfoLock<std::string> TInfoLockLabel;
    typedef VBL::CInfoLock<TTaxId> TInfoLockTaxId;
    typedef VBL::CInfoLock<TSequenceHash> TInfoLockHash;
    typedef VBL::CInfoLock<TSequenceLength> TInfoLockLength;
    typedef VBL::CInfoLock<TSequenceType> TInfoLockType;
    typedef VBL::CInfoLock<CFixedBlob_ids> TInfoLockBlobIds;
    // The same type as TInfoLockBlobVersion and TInfoLockTaxId, since all three wrap an int; the
    // lock alone does not tell which cache it came from.
    typedef VBL::CInfoLock<TBlobState> TInfoLockBlobState;
    typedef VBL::CInfoLock<TBlobVersion> TInfoLockBlobVersion;
    typedef VBL::CInfoLock<CTSE_LoadLock> TInfoLockBlob;

    /// The blob-list key: the id and the selector's named accessions, each
    /// followed by a comma.
    static TKeyBlob_ids s_KeyBlobIds(const CSeq_id_Handle& seq_id, const SAnnotSelector* sel);

    // Loaded does not mean found: a stored negative answer makes this true as well, until it
    // expires.
    bool IsLoadedSeqIds(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_SeqIdsCache, id); }
    // Also true when just the id list is loaded, because the accession can be derived from it.
    // GetLoadedAcc may then still return an empty lock. Each cache is checked under its own mutex,
    // one after the other.
    bool IsLoadedAcc(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_AccVerCache, id) || IsLoadedSeqIds(id); }
    bool IsLoadedGi(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_GiCache, id) || IsLoadedSeqIds(id); }
    // Looks only in the label cache, unlike the accession and gi tests, so a label that could be
    // derived from a loaded id list still counts as not loaded.
    bool IsLoadedLabel(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_LabelCache, id); }
    bool IsLoadedTaxId(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_TaxIdCache, id); }
    bool IsLoadedHash(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_HashCache, id); }
    bool IsLoadedLength(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_LengthCache, id); }
    bool IsLoadedType(const CSeq_id_Handle& id)
    { return x_IsLoaded(m_InfoManager.m_TypeCache, id); }
    // The selector's named accessions are part of the key, so one id can have several entries, and
    // a caller must use the same selector to find what it stored. The comma after each name keeps
    // names apart: AB and C give AB,C, while A and BC give A,BC, with the trailing comma included.
    bool IsLoadedBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel)
    { return x_IsLoaded(m_InfoManager.m_BlobIdsCache, s_KeyBlobIds(id, sel)); }
    bool IsLoadedBlobState(const CBlob_id& id)
    { return x_IsLoaded(m_InfoManager.m_BlobStateCache, id); }
    bool IsLoadedBlobVersion(const CBlob_id& id)
    { return x_IsLoaded(m_InfoManager.m_BlobVersionCache, id); }

    TInfoLockIds GetLoadedSeqIds(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_SeqIdsCache, id); }
    // Checks the accession cache alone and derives nothing; GetLoadLockAcc is the call to use when
    // IsLoadedAcc was true because of the id list.
    TInfoLockAcc GetLoadedAcc(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_AccVerCache, id); }
    TInfoLockGi GetLoadedGi(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_GiCache, id); }
    TInfoLockLabel GetLoadedLabel(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_LabelCache, id); }
    TInfoLockTaxId GetLoadedTaxId(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_TaxIdCache, id); }
    TInfoLockHash GetLoadedHash(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_HashCache, id); }
    TInfoLockLength GetLoadedLength(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_LengthCache, id); }
    TInfoLockType GetLoadedType(const CSeq_id_Handle& id)
    { return x_GetLoaded(m_InfoManager.m_TypeCache, id); }
    TInfoLockBlobIds GetLoadedBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel)
    { return x_GetLoaded(m_InfoManager.m_BlobIdsCache, s_KeyBlobIds(id, sel)); }
    TInfoLockBlobState GetLoadedBlobState(const CBlob_id& id)
    { return x_GetLoaded(m_InfoManager.m_BlobStateCache, id); }
    TInfoLockBlobVersion GetLoadedBlobVersion(const CBlob_id& id)
    { return x_GetLoaded(m_InfoManager.m_BlobVersionCache, id); }

    // Unlike GetLoadedSeqIds this is the start of a load: the caller gets the entry even when it
    // is not loaded, and has to check that before deciding to read.
    TInfoLockIds GetLoadLockSeqIds(const CSeq_id_Handle& id)
    { return x_GetLoadLock(m_InfoManager.m_SeqIdsCache, id); }
    // Not a plain forward like its neighbours, since an accession can also be taken from a loaded
    // id list, see UpdateAccFromSeqIds. The same goes for the gi below.
    TInfoLockAcc GetLoadLockAcc(const CSeq_id_Handle& id);
    TInfoLockGi GetLoadLockGi(const CSeq_id_Handle& id);
    TInfoLockLabel GetLoadLockLabel(const CSeq_id_Handle& id)
    { return x_GetLoadLock(m_InfoManager.m_LabelCache, id); }
    TInfoLockTaxId GetLoadLockTaxId(const CSeq_id_Handle& id)
    { return x_GetLoadLock(m_InfoManager.m_TaxIdCache, id); }
    TInfoLockHash GetLoadLockHash(const CSeq_id_Handle& id)
    { return x_GetLoadLock(m_InfoManager.m_HashCache, id); }
    TInfoLockLength GetLoadLockLength(const CSeq_id_Handle& id)
    { return x_GetLoadLock(m_InfoManager.m_LengthCache, id); }
    TInfoLockType GetLoadLockType(const CSeq_id_Handle& id)
    { return x_GetLoadLock(m_InfoManager.m_TypeCache, id); }
    TInfoLockBlobIds GetLoadLockBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel)
    { return x_GetLoadLock(m_InfoManager.m_BlobIdsCache, s_KeyBlobIds(id, sel)); }
    TInfoLockBlobState GetLoadLockBlobState(const CBlob_id& id)
    { return x_GetLoadLock(m_InfoManager.m_BlobStateCache, id); }
    TInfoLockBlobVersion GetLoadLockBlobVersion(const CBlob_id& id)
    { return x_GetLoadLock(m_InfoManager.m_BlobVersionCache, id); }

    // Two locks are nested here: the outer one is for the cache entry, and its value is the
    // CTSE_LoadLock of the blob itself.
    TInfoLockBlob GetLoadLockBlob(const CBlob_id& id)
    { return x_GetLoadLock(m_InfoManager.m_TSELoadCache, id); }
    TInfoLockBlob GetLoadedBlob(const CBlob_id& id)
    { return x_GetLoaded(m_InfoManager.m_TSELoadCache, id); }

    // True means that the item is still to be loaded, false that it is there already. Bulk loads
    // can use this to pick the ids they must ask for.
    bool MarkLoadingSeqIds(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_SeqIdsCache, id); }
    bool MarkLoadingAcc(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_AccVerCache, id); }
    bool MarkLoadingGi(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_GiCache, id); }
    bool MarkLoadingLabel(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_LabelCache, id); }
    bool MarkLoadingTaxId(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_TaxIdCache, id); }
    bool MarkLoadingHash(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_HashCache, id); }
    bool MarkLoadingLength(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_LengthCache, id); }
    bool MarkLoadingType(const CSeq_id_Handle& id)
    { return x_MarkLoading(m_InfoManager.m_TypeCache, id); }
    bool MarkLoadingBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel)
    { return x_MarkLoading(m_InfoManager.m_BlobIdsCache, s_KeyBlobIds(id, sel)); }

    // Store a loaded item: true when stored and a positive answer.  A
    // negative answer is stored too, with the short expiration.
    bool SetLoadedSeqIds(const CSeq_id_Handle& id, const CFixedSeq_ids& value);
    // False can mean that the value was not stored or that it was a negative answer, so it is no
    // sign of an error.
    bool SetLoadedAcc(const CSeq_id_Handle& id, const TSequenceAcc& value);
    bool SetLoadedGi(const CSeq_id_Handle& id, const TSequenceGi& value);
    bool SetLoadedLabel(const CSeq_id_Handle& id, const std::string& value);
    bool SetLoadedTaxId(const CSeq_id_Handle& id, const TTaxId& value);
    bool SetLoadedHash(const CSeq_id_Handle& id, const TSequenceHash& value);
    bool SetLoadedLength(const CSeq_id_Handle& id, const TSequenceLength& value);
    bool SetLoadedType(const CSeq_id_Handle& id, const TSequenceType& value);
    bool SetLoadedBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel,
                          const CFixedBlob_ids& value);
    bool SetLoadedBlobState(const CBlob_id& id, TBlobState state);
    bool SetLoadedBlobVersion(const CBlob_id& id, TBlobVersion version);
    /// Records the state and marks the blob loaded without data; false when
    /// it was loaded already.
    bool SetNoBlob(const CBlob_id& id, TBlobState state);
    void SetAndSaveBlobState(const CBlob_id& id, TBlobState state);
    void SetAndSaveBlobVersion(const CBlob_id& id, TBlobVersion version);

    // Copy another item's value with that item's expiration.
    bool SetLoadedSeqIds(const CSeq_id_Handle& id, const TInfoLockIds& src);
    // Source and target may have different keys; sel belongs to the target, and the source is
    // given by its lock.
    bool SetLoadedBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel,
                          const TInfoLockBlobIds& src);
    bool SetLoadedAccFromSeqIds(const CSeq_id_Handle& id, const TInfoLockIds& src);
    bool SetLoadedGiFromSeqIds(const CSeq_id_Handle& id, const TInfoLockIds& src);
    bool SetLoadedLabelFromSeqIds(const CSeq_id_Handle& id, const TInfoLockIds& src);
    // Turns a finding that there is no gi into an empty id list, which lives no longer than the gi
    // answer it rests on.
    bool SetLoadedSeqIdsFromZeroGi(const CSeq_id_Handle& id, const TInfoLockGi& gi_lock);
    bool SetLoadedBlobIdsFromZeroGi(const CSeq_id_Handle& id, const SAnnotSelector* sel,
                                    const TInfoLockGi& gi_lock);

    /// Derive the item from a loaded id list; it expires with the list.
    bool UpdateAccFromSeqIds(TInfoLockAcc& lock, const TInfoLockIds& seq_ids_lock);
    // Works on a lock the caller already has, where SetLoadedGiFromSeqIds finds the entry by id.
    bool UpdateGiFromSeqIds(TInfoLockGi& lock, const TInfoLockIds& seq_ids_lock);
    bool UpdateLabelFromSeqIds(TInfoLockLabel& lock, const TInfoLockIds& seq_ids_lock);

private:
    friend class CReaderRequestResultRecursion;

    template<class TCache>
    bool x_IsLoaded(TCache& cache, const typename TCache::TKey& key)
    {
        // Held over both the search and the test, because another thread could otherwise change or
        // drop the entry between them.
        CMutexGuard guard(cache.GetCacheMutex());
        const typename TCache::CInfo* info = cache.FindInfo(key);
        // An absent entry and an expired one give the same answer. With a request time of 1000, an
        // entry that ran out at 900 counts as not loaded.
        return info && info->IsLoaded(GetRequestTime());
    }
    template<class TCache>
    typename TCache::TInfoLock x_GetLoaded(TCache& cache, const typename TCache::TKey& key)
    {
        // Stays empty on a miss, which is how the caller learns that there is nothing to use.
        // Being declared before the guard, it is destroyed after the mutex is released.
        typename TCache::TInfoLock lock;
        CMutexGuard guard(cache.GetCacheMutex());
        typename TCache::CInfo* info = cache.FindInfo(key);
        if (info && info->IsLoaded(GetRequestTime())) {
            // Attaches the lock while the mutex is still held, so the entry cannot be dropped
            // between the test and the moment it is pinned.
            cache.x_SetInfo(lock, *this, *info);
        }
        return lock;
    }
    // A request holding a connection never waits for another loader: that
    // loader may be waiting for this request's connection.
    template<class TCache>
    typename TCache::TInfoLock x_GetLoadLock(TCache& cache, const typename TCache::TKey& key)
    {
        // With a connection held, the call may come back with an item that another request is
        // still loading, so the caller must check the lock instead of assuming that it can use the
        // data.
        return cache.GetLoadLock(*this, key, m_AllocatedConnection ? VBL::eWaitNotAllowed
                                                                   : VBL::eWaitAllowed);
    }
    template<class TCache>
    bool x_MarkLoading(TCache& cache, const typename TCache::TKey& key)
    {
        // Waiting is allowed here even if a connection is held, unlike in x_GetLoadLock. Mark
        // items before taking a connection, so that no other loader is left waiting for it.
        return !cache.GetLoadLock(*this, key, VBL::eWaitAllowed).IsLoaded();
    }
    template<class TCache>
    bool x_SetLoaded(TCache& cache, const typename TCache::TKey& key,
                     const typename TCache::TData& value, bool negative)
    {
        // The order matters: SetLoaded runs first, so a negative answer is cached too, and only
        // then does !negative turn the result to false. With the operands swapped,
        // short-circuiting would skip the store for negative answers.
        return cache.SetLoaded(*this, key, value,
                               negative ? VBL::eExpiration_Short : VBL::eExpiration_Regular) &&
            !negative;
    }
    // The item's entry without its load lock.
    template<class TCache>
    typename TCache::TInfoLock x_GetNoWait(TCache& cache, const typename TCache::TKey& key)
    {
        return cache.GetLoadLock(*this, key, VBL::eWaitNotAllowed);
    }
    void x_Trace(const std::string& text) const;
    // The find argument picks the wanted item out of the id list, which lets the accession, gi and
    // label updates share one body.
    template<class TData, class TFind>
    bool x_UpdateFromSeqIds(VBL::CInfoLock<TData>& lock, const TInfoLockIds& seq_ids_lock,
                            TFind find);

    // A copy would share the locks and the connection pointer of a request that is still running.
    CReaderRequestResult(const CReaderRequestResult&) = delete;
    CReaderRequestResult& operator=(const CReaderRequestResult&) = delete;

    // Kept by reference, like the dispatcher below, so both must outlive the request.
    CVBInfoManager&             m_InfoManager;
    CReadDispatcher&            m_ReadDispatcher;
    TTSE_LockSet                m_TSE_LockSet;
    TLevel                      m_Level;
    CSeq_id_Handle              m_RequestedId;
    int                         m_RecursionLevel;
    int                         m_MarkedLevel;
    // Time already accounted to nested levels, in the unit of the stopwatch. It is subtracted from
    // the enclosing level so that nothing is counted twice: 5 in total with 3 reported inside
    // leaves 2.
    double                      m_RecursiveTime;
    // Not owned, and null while no connection is held; x_GetLoadLock decides by it whether waiting
    // is allowed.
    CReaderAllocatedConnection* m_AllocatedConnection;
    double                      m_RetryDelay;
    VBL::TExpirationTime        m_StartTime;
};


/// One nested level of a request's time accounting; strictly scoped.
class CReaderRequestResultRecursion
{
public:
    // Create it as a local variable around the nested load. Its lifetime is the measured interval,
    // so an unnamed temporary would end at once.
    explicit CReaderRequestResultRecursion(CReaderRequestResult& result, bool mark = false);
    ~CReaderRequestResultRecursion(void);

    CReaderRequestResult& GetResult(void) const { return m_Result; }
    /// Time spent at this level that was not reported yet.
    double GetCurrentRequestTime(void) const;

private:
    // A second copy would undo the same level twice when destroyed.
    CReaderRequestResultRecursion(const CReaderRequestResultRecursion&) = delete;
    CReaderRequestResultRecursion& operator=(const CReaderRequestResultRecursion&) = delete;

    CStopWatch            m_StopWatch;
    CReaderRequestResult& m_Result;
    // Holds the enclosing level's time while this level runs. Objects must therefore be destroyed
    // in reverse order of creation, or a level would get back the time of another.
    double                m_SavedTime;
    bool                  m_Mark;
};

} // namespace objects
} // namespace vorn

#endif
