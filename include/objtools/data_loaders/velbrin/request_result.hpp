#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___REQUEST_RESULT__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___REQUEST_RESULT__HPP

/// @file request_result.hpp
/// The state of one load request of the remote loader: its view of the
/// shared caches, the entries it keeps locked and the context its readers
/// share.

#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <corelib/vorntime.hpp>

#include <set>
#include <vector>

namespace vorn {

class CInitMutexPool;

namespace objects {

class CDataLoader;
class CReadDispatcher;
class CReaderAllocatedConnection;
class CWriter;

class CReaderRequestResult : public VBL::CInfoRequestor
{
public:
    typedef int TBlobState;
    typedef int TBlobVersion;
    typedef CDataLoader::SAccVerFound TSequenceAcc;
    typedef CDataLoader::SGiFound TSequenceGi;
    typedef int TTaxId;
    typedef CDataLoader::SHashFound TSequenceHash;
    typedef TSeqPos TSequenceLength;
    typedef CDataLoader::STypeFound TSequenceType;
    typedef Uint8 TLevel;
    typedef std::set<CTSE_Lock> TTSE_LockSet;

    CReaderRequestResult(const CSeq_id_Handle& requested_id, CReadDispatcher& dispatcher,
                         CVBInfoManager& manager);
    ~CReaderRequestResult(void) override;

    VBL::TExpirationTime GetRequestTime(void) const override { return m_StartTime; }
    VBL::TExpirationTime GetNewExpirationTime(VBL::EExpirationType type) const override;
    virtual CDataLoader* GetLoaderPtr(void);
    virtual CTSE_LoadLock GetTSE_LoadLock(const CBlob_id& blob_id) = 0;
    virtual CTSE_LoadLock GetTSE_LoadLockIfLoaded(const CBlob_id& blob_id) = 0;
    virtual void GetLoadedBlob_ids(const CSeq_id_Handle& idh,
                                   std::vector<CBlob_id>& ids) const;
    virtual operator CInitMutexPool&(void) = 0;
    virtual VBL::TExpirationTime GetIdExpirationTimeout(VBL::EExpirationType type) const;
    virtual bool GetAddWGSMasterDescr(void) const;

    VBL::TExpirationTime GetNewIdExpirationTime(VBL::EExpirationType type) const;

    CVBInfoManager& GetVBInfoManager(void) const { return m_InfoManager; }
    CReadDispatcher& GetReadDispatcher(void) const { return m_ReadDispatcher; }
    /// The first writer below this request's level that keeps ids (blobs).
    CWriter* GetIdWriter(void) const;
    CWriter* GetBlobWriter(void) const;

    const CSeq_id_Handle& GetRequestedId(void) const { return m_RequestedId; }
    /// A request keeps the first id it was given.
    void SetRequestedId(const CSeq_id_Handle& requested_id);

    TLevel GetLevel(void) const { return m_Level; }
    void SetLevel(TLevel level) { m_Level = level; }
    int GetRecursionLevel(void) const { return m_RecursionLevel; }

    CReaderAllocatedConnection* GetAllocatedConnection(void) const
    { return m_AllocatedConnection; }
    void SetAllocatedConnection(CReaderAllocatedConnection* conn)
    { m_AllocatedConnection = conn; }

    double GetRetryDelay(void) const { return m_RetryDelay; }
    void SetRetryDelay(double delay) { m_RetryDelay = delay; }
    void AddRetryDelay(double delay) { m_RetryDelay += delay; }

    void x_AddTSE_LoadLock(const CTSE_LoadLock& load_lock);
    const TTSE_LockSet& GetTSE_LockSet(void) const { return m_TSE_LockSet; }
    void SaveLocksTo(TTSE_LockSet& locks);
    void ReleaseLocks(void);
    void ReleaseNotLoadedBlobs(void);
    CTSE_LoadLock GetBlobLoadLock(const CBlob_id& blob_id);

    /// VELBRIN/TRACE_LOAD, read once.
    static int GetLoadTraceLevel(void);

private:
    friend class CReaderRequestResultRecursion;

    CReaderRequestResult(const CReaderRequestResult&) = delete;
    CReaderRequestResult& operator=(const CReaderRequestResult&) = delete;

    CVBInfoManager&             m_InfoManager;
    CReadDispatcher&            m_ReadDispatcher;
    TTSE_LockSet                m_TSE_LockSet;
    TLevel                      m_Level;
    CSeq_id_Handle              m_RequestedId;
    int                         m_RecursionLevel;
    int                         m_MarkedLevel;
    double                      m_RecursiveTime;
    CReaderAllocatedConnection* m_AllocatedConnection;
    double                      m_RetryDelay;
    VBL::TExpirationTime        m_StartTime;
};


/// One nested level of a request's time accounting; strictly scoped.
class CReaderRequestResultRecursion
{
public:
    explicit CReaderRequestResultRecursion(CReaderRequestResult& result, bool mark = false);
    ~CReaderRequestResultRecursion(void);

    CReaderRequestResult& GetResult(void) const { return m_Result; }
    /// Time spent at this level that was not reported yet.
    double GetCurrentRequestTime(void) const;

private:
    CReaderRequestResultRecursion(const CReaderRequestResultRecursion&) = delete;
    CReaderRequestResultRecursion& operator=(const CReaderRequestResultRecursion&) = delete;

    CStopWatch            m_StopWatch;
    CReaderRequestResult& m_Result;
    double                m_SavedTime;
    bool                  m_Mark;
};

} // namespace objects
} // namespace vorn

#endif
