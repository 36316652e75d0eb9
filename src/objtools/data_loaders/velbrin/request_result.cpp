/*
 * Keeps the state of one load request and records what readers learn about sequences and blobs in
 * the caches of CVBInfoManager. Setters trace the value, then store it with an expiration time;
 * where the answer is "not found" they mark it as negative. Other setters derive an accession, GI
 * or label from an already loaded id list and take over that list's expiration. Blob state and
 * version are also copied into a blob that is already loaded, and some setters pass positive
 * results on to a writer. The request also holds TSE locks until they are released, and a scoped
 * helper splits elapsed time between nested requests.
 */
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objmgr/annot_selector.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>

#include <ctime>
#include <sstream>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(int, VELBRIN, TRACE_LOAD);
VORN_PARAM_DEF_EX(int, VELBRIN, TRACE_LOAD, 0, fParam_NoThread, VELBRIN_TRACE_LOAD);

int CReaderRequestResult::GetLoadTraceLevel(void)
{
    // Looked up once, on the first call, so a later change of the parameter has no effect on the
    // running process.
    static const int s_Level = CParam<SVornParamDesc_VELBRIN_TRACE_LOAD>::GetDefault();
    return s_Level;
}

// The start time is taken once here and all expiration times are counted from it, so answers of
// one request age together however long the request runs.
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

// Locks still held are given up first, then the requested id is cleared.
CReaderRequestResult::~CReaderRequestResult(void)
{
    ReleaseLocks();
    m_RequestedId = CSeq_id_Handle();
}

// Uses the same rule as for ids, so the two kinds of expiration cannot drift apart.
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

// Seconds added to the start time. For a request started at 1000, a regular answer expires at 8200
// and any other at 1005, so a "not found" is soon asked again.
VBL::TExpirationTime
CReaderRequestResult::GetIdExpirationTimeout(VBL::EExpirationType type) const
{
    return type == VBL::eExpiration_Regular ? 7200 : 5;
}

// This implementation has no loader to offer, so callers must be ready for null.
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

// Builds the cache key from the id and the named annotation accessions, so that different
// selections do not share a result. Accessions "A" and "B" give "A,B,"; no selector, or one
// without accessions, gives an empty string.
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

// Common step of the three Update methods: takes a value out of a loaded id list through the given
// finder. A lock that is already loaded is left alone and false is returned.
template<class TData, class TFind>
bool CReaderRequestResult::x_UpdateFromSeqIds(VBL::CInfoLock<TData>& lock,
                                              const TInfoLockIds& seq_ids_lock, TFind find)
{
    if (lock.IsLoaded()) {
        return false;
    }
    // The derived value expires together with the list it came from. A fresh expiration time would
    // let it outlast its source.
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

// Before the caller has to ask a reader, tries to answer from an id list that is already loaded.
// The returned lock may still be not loaded, so callers have to test it.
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

// Same shortcut as GetLoadLockAcc, with the GI taken from the id list.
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

void CReaderRequestResult::x_Trace(const std::string& text) const
{
    LOG_POST(text);
}

namespace {

template<class TValue>
std::string s_Text(const TValue& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// The label has to begin with the closing parenthesis, since the text opened here after "SeqId" is
// not closed by this function.
std::string s_SeqIdTrace(const CSeq_id_Handle& id, const char* label, const std::string& value)
{
    return "VBLoader:SeqId(" + s_Text(id) + label + value;
}

std::string s_BlobTrace(const CBlob_id& id, const char* label, const std::string& value)
{
    std::ostringstream out;
    out << "VBLoader:";
    id.Dump(out);
    out << label << value;
    return out.str();
}

// Largest 32-bit value, used by SetLoadedLength to recognize an unknown length. Zero remains an
// ordinary length.
const CReaderRequestResult::TSequenceLength kNoLength = 4294967295u;

} // namespace

// The argument is evaluated only at trace level 1 or higher, so building the text costs nothing
// while tracing is off. The do/while form makes the macro a single statement, usable in an
// unbraced if.
#define VBL_TRACE(text) \
    do { if (GetLoadTraceLevel() >= 1) x_Trace(text); } while (0)

bool CReaderRequestResult::SetLoadedSeqIds(const CSeq_id_Handle& id, const CFixedSeq_ids& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") seq_ids = ", s_Text(value)));
    // The last argument marks a negative answer: an empty list, or a list flagged as not found.
    return x_SetLoaded(m_InfoManager.m_SeqIdsCache, id, value, value.empty() || !value.IsFound());
}

bool CReaderRequestResult::SetLoadedAcc(const CSeq_id_Handle& id, const TSequenceAcc& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") acc = ", s_Text(value.accession)));
    // Whether the answer is negative depends on the found flag, not on the accession text.
    return x_SetLoaded(m_InfoManager.m_AccVerCache, id, value, !value.found);
}

bool CReaderRequestResult::SetLoadedGi(const CSeq_id_Handle& id, const TSequenceGi& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") gi = ", s_Text(value.gi)));
    return x_SetLoaded(m_InfoManager.m_GiCache, id, value, !value.found);
}

bool CReaderRequestResult::SetLoadedLabel(const CSeq_id_Handle& id, const std::string& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") label = ", value));
    return x_SetLoaded(m_InfoManager.m_LabelCache, id, value, value.empty());
}

bool CReaderRequestResult::SetLoadedTaxId(const CSeq_id_Handle& id, const TTaxId& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") tax_id = ", s_Text(value)));
    // Only -1 marks a missing tax id. Zero is stored as a real answer.
    return x_SetLoaded(m_InfoManager.m_TaxIdCache, id, value, value == -1);
}

bool CReaderRequestResult::SetLoadedHash(const CSeq_id_Handle& id, const TSequenceHash& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") hash = ", s_Text(value.hash)));
    return x_SetLoaded(m_InfoManager.m_HashCache, id, value, !value.found);
}

bool CReaderRequestResult::SetLoadedLength(const CSeq_id_Handle& id,
                                           const TSequenceLength& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") length = ", s_Text(value)));
    return x_SetLoaded(m_InfoManager.m_LengthCache, id, value, value == kNoLength);
}

bool CReaderRequestResult::SetLoadedType(const CSeq_id_Handle& id, const TSequenceType& value)
{
    VBL_TRACE(s_SeqIdTrace(id, ") type = ", s_Text(int(value.mol_type))));
    return x_SetLoaded(m_InfoManager.m_TypeCache, id, value, !value.found);
}

// The key includes the selector's accessions, so the same id can hold separate blob lists for
// different named annotations. The trace shows them in parentheses after "blob_ids".
bool CReaderRequestResult::SetLoadedBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel,
                                            const CFixedBlob_ids& value)
{
    TKeyBlob_ids key = s_KeyBlobIds(id, sel);
    VBL_TRACE(s_SeqIdTrace(id, (") blob_ids(" + key.second + ") = ").c_str(), s_Text(value)));
    return x_SetLoaded(m_InfoManager.m_BlobIdsCache, key, value,
                       value.empty() || !value.IsFound());
}

// Returns true only when the cache accepted the state and the blob was not reported as missing.
// SetAndSaveBlobState uses this to decide whether to save.
bool CReaderRequestResult::SetLoadedBlobState(const CBlob_id& id, TBlobState state)
{
    bool negative = (state & fBlobState_not_found) != 0;
    // A missing blob is remembered only for the short time, so it can be found soon after it
    // appears.
    if (!m_InfoManager.m_BlobStateCache.SetLoaded(
            *this, id, state, negative ? VBL::eExpiration_Short : VBL::eExpiration_Regular)) {
        return false;
    }
    VBL_TRACE(s_BlobTrace(id, " state = ", s_Text(state)));
    CLoadLockBlob blob(*this, id);
    if (blob.IsLoaded()) {
        CTSE_LoadLock& tse = blob.GetTSE_LoadLock();
        // The new bits are merged by OR, so flags already set on the loaded blob are kept.
        tse->SetBlobState(tse->GetBlobState() | state);
    }
    return !negative;
}

// Works like SetLoadedBlobState, with a negative version as the "not found" answer: it is cached
// for the short time and returns false.
bool CReaderRequestResult::SetLoadedBlobVersion(const CBlob_id& id, TBlobVersion version)
{
    bool negative = version < 0;
    if (!m_InfoManager.m_BlobVersionCache.SetLoaded(
            *this, id, version, negative ? VBL::eExpiration_Short : VBL::eExpiration_Regular)) {
        return false;
    }
    VBL_TRACE(s_BlobTrace(id, " version = ", s_Text(version)));
    CLoadLockBlob blob(*this, id);
    // A version the blob already knows is not overwritten; only a negative one, meaning unknown,
    // is filled in.
    if (blob.IsLoaded() && blob.GetKnownBlobVersion() < 0) {
        blob.GetTSE_LoadLock()->SetBlobVersion(version);
    }
    return !negative;
}

// Records the state, then marks the blob as loaded without giving it any data, so that waiting for
// it can end. Returns false if the blob was loaded already, and then leaves its content alone.
bool CReaderRequestResult::SetNoBlob(const CBlob_id& id, TBlobState state)
{
    SetLoadedBlobState(id, state);
    CLoadLockBlob blob(*this, id);
    if (blob.IsLoaded()) {
        return false;
    }
    CLoadLockSetter setter(blob);
    setter.SetLoaded();
    return true;
}

// Saves only a state that was newly accepted and is not negative, and only when there is a writer.
// A missing blob is therefore not written out.
void CReaderRequestResult::SetAndSaveBlobState(const CBlob_id& id, TBlobState state)
{
    if (SetLoadedBlobState(id, state)) {
        if (CWriter* writer = GetIdWriter()) {
            writer->SaveBlobState(*this, id, state);
        }
    }
}

// Same rule as for the state: a negative or already cached version does not reach the writer.
void CReaderRequestResult::SetAndSaveBlobVersion(const CBlob_id& id, TBlobVersion version)
{
    if (SetLoadedBlobVersion(id, version)) {
        if (CWriter* writer = GetIdWriter()) {
            writer->SaveBlobVersion(*this, id, version);
        }
    }
}

bool CReaderRequestResult::SetLoadedSeqIds(const CSeq_id_Handle& id, const TInfoLockIds& src)
{
    CFixedSeq_ids value = src.GetData();
    VBL_TRACE(s_SeqIdTrace(id, ") seq_ids = ", s_Text(value)));
    CLoadLockSeqIds lock(*this, id);
    // The copy keeps the source's expiration, so an answer passed from one id to another does not
    // gain extra life.
    return lock.SetLoadedFor(value, src.GetExpirationTime());
}

bool CReaderRequestResult::SetLoadedBlobIds(const CSeq_id_Handle& id, const SAnnotSelector* sel,
                                            const TInfoLockBlobIds& src)
{
    CFixedBlob_ids value = src.GetData();
    VBL_TRACE(s_SeqIdTrace(id, ") blob_ids = ", s_Text(value)));
    CLoadLockBlobIds lock(*this, id, sel);
    return lock.SetLoadedFor(value, src.GetExpirationTime());
}

// Stores the accession found in a loaded id list. The value is set even when nothing was found, so
// the "not found" is cached too, for as long as the list itself is valid.
bool CReaderRequestResult::SetLoadedAccFromSeqIds(const CSeq_id_Handle& id,
                                                  const TInfoLockIds& src)
{
    TSequenceAcc value = src.GetData().FindAccVer();
    VBL_TRACE(s_SeqIdTrace(id, ") acc = ", s_Text(value.accession)));
    return x_GetNoWait(m_InfoManager.m_AccVerCache, id).SetLoadedFor(value,
                                                                     src.GetExpirationTime());
}

bool CReaderRequestResult::SetLoadedGiFromSeqIds(const CSeq_id_Handle& id,
                                                 const TInfoLockIds& src)
{
    TSequenceGi value = src.GetData().FindGi();
    VBL_TRACE(s_SeqIdTrace(id, ") gi = ", s_Text(value.gi)));
    return x_GetNoWait(m_InfoManager.m_GiCache, id).SetLoadedFor(value, src.GetExpirationTime());
}

bool CReaderRequestResult::SetLoadedLabelFromSeqIds(const CSeq_id_Handle& id,
                                                    const TInfoLockIds& src)
{
    std::string value = src.GetData().FindLabel();
    VBL_TRACE(s_SeqIdTrace(id, ") label = ", value));
    return x_GetNoWait(m_InfoManager.m_LabelCache, id).SetLoadedFor(value,
                                                                    src.GetExpirationTime());
}

// A zero GI means there is no sequence, so an empty id list is stored for the id. It expires
// together with the GI answer that it follows from.
bool CReaderRequestResult::SetLoadedSeqIdsFromZeroGi(const CSeq_id_Handle& id,
                                                     const TInfoLockGi& gi_lock)
{
    VBL_TRACE(s_SeqIdTrace(id, ") seq_ids = null", std::string()));
    CLoadLockSeqIds lock(*this, id);
    return lock.SetLoadedFor(CFixedSeq_ids(0), gi_lock.GetExpirationTime());
}

// The blob list counterpart of SetLoadedSeqIdsFromZeroGi: the list is empty, kept under the
// selector's key, and expires with the GI answer.
bool CReaderRequestResult::SetLoadedBlobIdsFromZeroGi(const CSeq_id_Handle& id,
                                                      const SAnnotSelector* sel,
                                                      const TInfoLockGi& gi_lock)
{
    VBL_TRACE(s_SeqIdTrace(id, ") blob_ids = null", std::string()));
    CLoadLockBlobIds lock(*this, id, sel);
    return lock.SetLoadedFor(CFixedBlob_ids(0), gi_lock.GetExpirationTime());
}

#undef VBL_TRACE

// The dispatcher chooses the writer. The result may be null, which the SetAndSave methods test
// before they use it.
CWriter* CReaderRequestResult::GetIdWriter(void) const
{
    return m_ReadDispatcher.GetWriter(*this, CWriter::eIdWriter);
}

CWriter* CReaderRequestResult::GetBlobWriter(void) const
{
    return m_ReadDispatcher.GetWriter(*this, CWriter::eBlobWriter);
}

// The first id wins. Later calls, such as those from nested requests, do not change an id that is
// already set.
void CReaderRequestResult::SetRequestedId(const CSeq_id_Handle& requested_id)
{
    if (!m_RequestedId) {
        m_RequestedId = requested_id;
    }
}

// Turns a load lock into a plain TSE lock and holds it for the rest of the request. An empty lock
// or one already in the set is skipped.
void CReaderRequestResult::x_AddTSE_LoadLock(const CTSE_LoadLock& load_lock)
{
    CTSE_Lock lock;
    lock.x_Assign(load_lock);
    if (lock && m_TSE_LockSet.find(lock) == m_TSE_LockSet.end()) {
        m_TSE_LockSet.insert(lock);
    }
}

// Copies the locks into the caller's set and keeps its own, so the blobs stay locked until
// ReleaseLocks even if the caller drops its set.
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


// Opens a nested timing level. The time already reported at the outer level is put aside and the
// counter starts again from zero, so the inner level measures only itself.
CReaderRequestResultRecursion::CReaderRequestResultRecursion(CReaderRequestResult& result,
                                                             bool mark)
    : m_StopWatch(true),
      m_Result(result),
      m_SavedTime(result.m_RecursiveTime),
      m_Mark(mark)
{
    result.m_RecursiveTime = 0;
    ++result.m_RecursionLevel;
    // The flag is remembered, so the destructor lowers the marked level only if this constructor
    // raised it.
    if (mark) {
        ++result.m_MarkedLevel;
    }
}

CReaderRequestResultRecursion::~CReaderRequestResultRecursion(void)
{
    // Adds the outer level's saved amount back to what was reported inside, so the outer level
    // will leave out both. Objects must be destroyed in reverse order of creation for the sums to
    // hold.
    m_Result.m_RecursiveTime += m_SavedTime;
    --m_Result.m_RecursionLevel;
    if (m_Mark) {
        --m_Result.m_MarkedLevel;
    }
}

// Returns the time spent at this level that has not been reported yet. If an inner level reported
// 3 seconds and this one has run for 5, the result is 2. The counter is then set to 5, so a second
// call at 6 seconds returns 1.
double CReaderRequestResultRecursion::GetCurrentRequestTime(void) const
{
    double time = m_StopWatch.Elapsed();
    // A clock that was set back must not produce a negative duration.
    if (time < 0) {
        time = 0;
    }
    double reported = m_Result.m_RecursiveTime;
    // More was reported than this level has measured, so nothing is left to charge. The counter
    // keeps its value, so the surplus still counts against later calls.
    if (reported > time) {
        return 0;
    }
    m_Result.m_RecursiveTime = time;
    return time - reported;
}

} // namespace objects
} // namespace vorn
