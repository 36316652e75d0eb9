#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objmgr/annot_selector.hpp>
#include <corelib/vorn_param.hpp>

#include <ctime>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(int, VELBRIN, TRACE_LOAD);
VORN_PARAM_DEF_EX(int, VELBRIN, TRACE_LOAD, 0, fParam_NoThread, VELBRIN_TRACE_LOAD);

int CReaderRequestResult::GetLoadTraceLevel(void)
{
    static const int s_Level = VORN_PARAM_TYPE(VELBRIN, TRACE_LOAD)::GetDefault();
    return s_Level;
}

CReaderRequestResult::CReaderRequestResult(const CSeq_id_Handle& requested_id,
                                           CReadDispatcher& dispatcher,
                                           CVBInfoManager& manager)
    : VBL::CInfoRequestor(manager),
      m_InfoManager(manager),
      m_ReadDispatcher(dispatcher),
      m_Level(0),
      m_RequestedId(requested_id),
      m_RecursionLevel(0),
      m_MarkedLevel(0),
      m_RecursiveTime(0),
      m_AllocatedConnection(nullptr),
      m_RetryDelay(0),
      m_StartTime(VBL::TExpirationTime(std::time(nullptr)))
{
}

CReaderRequestResult::~CReaderRequestResult(void)
{
    ReleaseLocks();
    m_RequestedId = CSeq_id_Handle();
}

VBL::TExpirationTime
CReaderRequestResult::GetNewExpirationTime(VBL::EExpirationType type) const
{
    return GetNewIdExpirationTime(type);
}

VBL::TExpirationTime
CReaderRequestResult::GetNewIdExpirationTime(VBL::EExpirationType type) const
{
    return m_StartTime + GetIdExpirationTimeout(type);
}

VBL::TExpirationTime
CReaderRequestResult::GetIdExpirationTimeout(VBL::EExpirationType type) const
{
    return type == VBL::eExpiration_Regular ? 7200 : 5;
}

CDataLoader* CReaderRequestResult::GetLoaderPtr(void)
{
    return nullptr;
}

void CReaderRequestResult::GetLoadedBlob_ids(const CSeq_id_Handle& /*idh*/,
                                             std::vector<CBlob_id>& /*ids*/) const
{
}

bool CReaderRequestResult::GetAddWGSMasterDescr(void) const
{
    return false;
}

CReaderRequestResult::TKeyBlob_ids
CReaderRequestResult::s_KeyBlobIds(const CSeq_id_Handle& seq_id, const SAnnotSelector* sel)
{
    TKeyBlob_ids key(seq_id, std::string());
    if (sel && sel->GetNamedAnnotAccessions()) {
        for (const auto& acc : *sel->GetNamedAnnotAccessions()) {
            key.second += acc.first;
            key.second += ',';
        }
    }
    return key;
}

template<class TData, class TFind>
bool CReaderRequestResult::x_UpdateFromSeqIds(VBL::CInfoLock<TData>& lock,
                                              const TInfoLockIds& seq_ids_lock, TFind find)
{
    if (lock.IsLoaded()) {
        return false;
    }
    VBL::TExpirationTime expiration = seq_ids_lock.GetExpirationTime();
    TData value = find(seq_ids_lock.GetData());
    return lock.SetLoadedFor(value, expiration);
}

bool CReaderRequestResult::UpdateAccFromSeqIds(TInfoLockAcc& lock,
                                               const TInfoLockIds& seq_ids_lock)
{
    return x_UpdateFromSeqIds(lock, seq_ids_lock,
                              [](const CFixedSeq_ids& ids) { return ids.FindAccVer(); });
}

bool CReaderRequestResult::UpdateGiFromSeqIds(TInfoLockGi& lock,
                                              const TInfoLockIds& seq_ids_lock)
{
    return x_UpdateFromSeqIds(lock, seq_ids_lock,
                              [](const CFixedSeq_ids& ids) { return ids.FindGi(); });
}

bool CReaderRequestResult::UpdateLabelFromSeqIds(TInfoLockLabel& lock,
                                                 const TInfoLockIds& seq_ids_lock)
{
    return x_UpdateFromSeqIds(lock, seq_ids_lock,
                              [](const CFixedSeq_ids& ids) { return ids.FindLabel(); });
}

CReaderRequestResult::TInfoLockAcc CReaderRequestResult::GetLoadLockAcc(const CSeq_id_Handle& id)
{
    TInfoLockAcc lock = x_GetLoadLock(m_InfoManager.m_AccVerCache, id);
    if (!lock.IsLoaded()) {
        if (TInfoLockIds ids = GetLoadedSeqIds(id)) {
            UpdateAccFromSeqIds(lock, ids);
        }
    }
    return lock;
}

CReaderRequestResult::TInfoLockGi CReaderRequestResult::GetLoadLockGi(const CSeq_id_Handle& id)
{
    TInfoLockGi lock = x_GetLoadLock(m_InfoManager.m_GiCache, id);
    if (!lock.IsLoaded()) {
        if (TInfoLockIds ids = GetLoadedSeqIds(id)) {
            UpdateGiFromSeqIds(lock, ids);
        }
    }
    return lock;
}

CWriter* CReaderRequestResult::GetIdWriter(void) const
{
    return m_ReadDispatcher.GetWriter(*this, CWriter::eIdWriter);
}

CWriter* CReaderRequestResult::GetBlobWriter(void) const
{
    return m_ReadDispatcher.GetWriter(*this, CWriter::eBlobWriter);
}

void CReaderRequestResult::SetRequestedId(const CSeq_id_Handle& requested_id)
{
    if (!m_RequestedId) {
        m_RequestedId = requested_id;
    }
}

void CReaderRequestResult::x_AddTSE_LoadLock(const CTSE_LoadLock& load_lock)
{
    CTSE_Lock lock;
    lock.x_Assign(load_lock);
    if (lock && m_TSE_LockSet.find(lock) == m_TSE_LockSet.end()) {
        m_TSE_LockSet.insert(lock);
    }
}

void CReaderRequestResult::SaveLocksTo(TTSE_LockSet& locks)
{
    for (const CTSE_Lock& lock : m_TSE_LockSet) {
        if (locks.find(lock) == locks.end()) {
            locks.insert(lock);
        }
    }
}

void CReaderRequestResult::ReleaseLocks(void)
{
    m_TSE_LockSet.clear();
}

void CReaderRequestResult::ReleaseNotLoadedBlobs(void)
{
}

CTSE_LoadLock CReaderRequestResult::GetBlobLoadLock(const CBlob_id& /*blob_id*/)
{
    return CTSE_LoadLock();
}


CReaderRequestResultRecursion::CReaderRequestResultRecursion(CReaderRequestResult& result,
                                                             bool mark)
    : m_StopWatch(true),
      m_Result(result),
      m_SavedTime(result.m_RecursiveTime),
      m_Mark(mark)
{
    result.m_RecursiveTime = 0;
    ++result.m_RecursionLevel;
    if (mark) {
        ++result.m_MarkedLevel;
    }
}

CReaderRequestResultRecursion::~CReaderRequestResultRecursion(void)
{
    m_Result.m_RecursiveTime += m_SavedTime;
    --m_Result.m_RecursionLevel;
    if (m_Mark) {
        --m_Result.m_MarkedLevel;
    }
}

double CReaderRequestResultRecursion::GetCurrentRequestTime(void) const
{
    double time = m_StopWatch.Elapsed();
    if (time < 0) {
        time = 0;
    }
    double reported = m_Result.m_RecursiveTime;
    if (reported > time) {
        return 0;
    }
    m_Result.m_RecursiveTime = time;
    return time - reported;
}

} // namespace objects
} // namespace vorn
