/*
 * Serves the sequences of one database to the object manager as blobs whose residues can arrive
 * later, chunk by chunk. An id handle is resolved to an oid by x_GetOid, the two are joined into a
 * blob id, and x_GetBlobById builds the entry under a load lock. GetChunk then takes the oid
 * straight from the blob id and fetches the residues. Database access goes through m_DbAdapter,
 * which must be set before any lookup. Lookups and loads share the m_IdToOid cache, which is
 * guarded by s_IdCacheMutex.
 */
#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>
#include <objtools/data_loaders/tovindb/cached_sequence.hpp>

#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <utility>

namespace vorn {

using namespace objects;

// One mutex for the whole class, so separate loaders also take turns on it. It is held around
// cache access and RegisterIds, not around the adapter calls made in x_GetOid.
DEFINE_CLASS_STATIC_FAST_MUTEX(CTovinDbDataLoader::s_IdCacheMutex);

namespace {

// Slice size that GetBlobById hands down to CCachedSequence.
const unsigned kLocalSliceSize = 65536;

typedef std::pair<int, CSeq_id_Handle> TOidAndId;

// Text form of a blob id: the oid, a colon, then the id, so oid 12 gives a string starting with
// "12:".
struct PConvertOidAndId
{
    std::string operator()(const TOidAndId& v) const
    {
        return std::to_string(v.first) + ':' + v.second.AsString();
    }
};

typedef CBlobIdFor<TOidAndId, PConvertOidAndId> CTovinDbBlobId;

// The cast is to a reference, so a blob id of another type raises std::bad_cast instead of giving
// null.
const CTovinDbBlobId& s_BlobId(const CBlobIdKey& blob_id)
{
    return dynamic_cast<const CTovinDbBlobId&>(*blob_id);
}

// These words become part of the loader name, so changing one changes the name under which a
// loader is known.
std::string s_DbTypeStr(CTovinDbDataLoader::EDbType dbtype)
{
    switch (dbtype) {
    case CTovinDbDataLoader::eNucleotide: return "Nucleotide";
    case CTovinDbDataLoader::eProtein:    return "Protein";
    default:                              return "Unknown";
    }
}

CSeqDB::ESeqType s_ReaderType(CTovinDbDataLoader::EDbType dbtype)
{
    switch (dbtype) {
    case CTovinDbDataLoader::eNucleotide: return CSeqDB::eNucleotide;
    case CTovinDbDataLoader::eProtein:    return CSeqDB::eProtein;
    default:                              return CSeqDB::eUnknown;
    }
}

// Reverse of s_ReaderType; any type other than protein or nucleotide becomes eUnknown.
CTovinDbDataLoader::EDbType s_LoaderType(CSeqDB::ESeqType seqtype)
{
    switch (seqtype) {
    case CSeqDB::eProtein:    return CTovinDbDataLoader::eProtein;
    case CSeqDB::eNucleotide: return CTovinDbDataLoader::eNucleotide;
    default:                  return CTovinDbDataLoader::eUnknown;
    }
}

CTovinDbDataLoader::TRegisterLoaderInfo
s_Register(CObjectManager& om, const CTovinDbDataLoader::STovinDbParam& param,
           CObjectManager::EIsDefault is_default, CDataLoader::TPriority priority)
{
    CParamLoaderMaker<CTovinDbDataLoader, CTovinDbDataLoader::STovinDbParam> maker(param);
    // Registration fills in maker.m_Registration, so the loader and the created flag can be read
    // only after this call.
    CDataLoader::RegisterInObjectManager(om, maker, is_default, priority);
    CTovinDbDataLoader::TRegisterLoaderInfo info;
    info.Set(maker.m_Registration.m_Loader, maker.m_Registration.m_Created);
    return info;
}

} // namespace

CTovinDbDataLoader::STovinDbParam::STovinDbParam(const std::string& db_name, EDbType dbtype,
                                                 bool use_fixed_size_slices)
    : m_DbName(db_name), m_DbType(dbtype), m_UseFixedSizeSlices(use_fixed_size_slices)
{
}

// Name and type are read from the handle, which must therefore not be null. They give the same
// loader name as the GetLoaderNameFromArgs overload that takes the handle itself.
CTovinDbDataLoader::STovinDbParam::STovinDbParam(CRef<CSeqDB> db_handle,
                                                 bool use_fixed_size_slices)
    : m_DbName(db_handle->GetDBNameList()),
      m_DbType(s_LoaderType(db_handle->GetSequenceType())),
      m_UseFixedSizeSlices(use_fixed_size_slices),
      m_DbHandle(db_handle)
{
}

CTovinDbDataLoader::TRegisterLoaderInfo CTovinDbDataLoader::RegisterInObjectManager(
    CObjectManager& om, const std::string& dbname, EDbType dbtype, bool use_fixed_size_slices,
    CObjectManager::EIsDefault is_default, TPriority priority)
{
    return s_Register(om, STovinDbParam(dbname, dbtype, use_fixed_size_slices), is_default,
                      priority);
}

CTovinDbDataLoader::TRegisterLoaderInfo CTovinDbDataLoader::RegisterInObjectManager(
    CObjectManager& om, const std::string& dbname, EDbType dbtype,
    CObjectManager::EIsDefault is_default, TPriority priority)
{
    // Callers that do not choose get fixed size slices.
    return RegisterInObjectManager(om, dbname, dbtype, true, is_default, priority);
}

CTovinDbDataLoader::TRegisterLoaderInfo CTovinDbDataLoader::RegisterInObjectManager(
    CObjectManager& om, CRef<CSeqDB> db_handle, bool use_fixed_size_slices,
    CObjectManager::EIsDefault is_default, TPriority priority)
{
    return s_Register(om, STovinDbParam(db_handle, use_fixed_size_slices), is_default, priority);
}

CTovinDbDataLoader::TRegisterLoaderInfo CTovinDbDataLoader::RegisterInObjectManager(
    CObjectManager& om, CRef<CSeqDB> db_handle, CObjectManager::EIsDefault is_default,
    TPriority priority)
{
    return RegisterInObjectManager(om, db_handle, true, is_default, priority);
}

// Database "nr" of type eProtein gives "TOVINDB_nrProtein". The slicing choice is not part of the
// name, so parameters that differ only in it share one name.
std::string CTovinDbDataLoader::GetLoaderNameFromArgs(const STovinDbParam& param)
{
    return "TOVINDB_" + param.m_DbName + s_DbTypeStr(param.m_DbType);
}

std::string CTovinDbDataLoader::GetLoaderNameFromArgs(CConstRef<CSeqDB> db_handle)
{
    return "TOVINDB_" + db_handle->GetDBNameList()
           + s_DbTypeStr(s_LoaderType(db_handle->GetSequenceType()));
}

CTovinDbDataLoader::CTovinDbDataLoader(const std::string& loader_name,
                                       const STovinDbParam& param)
    : CDataLoader(loader_name),
      m_DBName(param.m_DbName),
      m_DBType(param.m_DbType),
      m_UseFixedSizeSlices(param.m_UseFixedSizeSlices)
{
    // A handle that is already open wins over the name. Without one the database is opened by
    // name, and with neither the constructor throws, so an object built this way has an adapter.
    if (param.m_DbHandle.NotEmpty()) {
        m_DbAdapter.Reset(new CLocalTovinDbAdapter(param.m_DbHandle));
    } else if (!m_DBName.empty()) {
        CRef<CSeqDB> db(new CSeqDB(m_DBName, s_ReaderType(m_DBType)));
        m_DbAdapter.Reset(new CLocalTovinDbAdapter(db));
    } else {
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Empty TOVIN database handle");
    }
}

// Leaves m_DbAdapter unset for a caller that supplies its own. The lookup and loading methods
// dereference it without a check, so it must be set before they are used.
CTovinDbDataLoader::CTovinDbDataLoader(const std::string& loader_name,
                                       const STovinDbParam& param, SNoAdapter)
    : CDataLoader(loader_name),
      m_DBName(param.m_DbName),
      m_DBType(param.m_DbType),
      m_UseFixedSizeSlices(param.m_UseFixedSizeSlices)
{
}

std::string CTovinDbDataLoader::x_DbTypeStr(EDbType dbtype)
{
    return s_DbTypeStr(dbtype);
}

CSeqDB::ESeqType CTovinDbDataLoader::x_ReaderType(EDbType dbtype)
{
    return s_ReaderType(dbtype);
}

// The handle is part of the value along with the oid, so one oid asked for under two different ids
// gives two different blob ids.
CDataLoader::TBlobId CTovinDbDataLoader::x_MakeBlobId(int oid, const CSeq_id_Handle& idh)
{
    return TBlobId(new CTovinDbBlobId(TOidAndId(oid, idh)));
}

CTovinDbDataLoader::~CTovinDbDataLoader(void)
{
}

void CTovinDbDataLoader::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CTovinDbDataLoader");
    ddc.Log("m_DBName", m_DBName);
    ddc.Log("m_DBType", int(m_DBType));
    ddc.Log("m_UseFixedSizeSlices", int(m_UseFixedSizeSlices));
    (void)depth;
}

CDataLoader::TTSE_LockSet CTovinDbDataLoader::GetRecords(const CSeq_id_Handle& idh,
                                                         EChoice choice)
{
    TTSE_LockSet locks;
    // Each of these choices loads the same blob, since the entry is not divided by kind of
    // content. An id that cannot be resolved gives an empty lock set, not an exception.
    switch (choice) {
    case eLoadBlob:
    case eLoadBioseq:
    case eLoadCore:
    case eLoadBioseqCore:
    case eLoadSequence:
    case eLoadAll: {
        TBlobId blob_id = GetBlobId(idh);
        if (blob_id)
            locks.insert(GetBlobById(blob_id));
        break;
    }
    default:
        // the entries carry no annotations
        break;
    }
    return locks;
}

int CTovinDbDataLoader::GetTaxId(const CSeq_id_Handle& idh)
{
    return m_DbAdapter->GetTaxId(idh);
}

// Asks the adapter directly and neither reads nor fills m_IdToOid. An id without an oid gives
// kInvalidSeqPos, which callers must tell apart from a real length.
TSeqPos CTovinDbDataLoader::GetSequenceLength(const CSeq_id_Handle& idh)
{
    int oid = -1;
    if (!m_DbAdapter->SeqidToOid(*idh.GetSeqId(), oid))
        return kInvalidSeqPos;
    return TSeqPos(m_DbAdapter->GetSeqLength(oid));
}

// The answer comes from the type stored at construction, so the id is ignored and eUnknown gives
// eMol_not_set.
CSeq_inst::TMol CTovinDbDataLoader::GetSequenceType(const CSeq_id_Handle&)
{
    switch (m_DBType) {
    case eNucleotide: return CSeq_inst::eMol_na;
    case eProtein:    return CSeq_inst::eMol_aa;
    default:          return CSeq_inst::eMol_not_set;
    }
}

namespace {

// Every position not yet answered gets the single-id answer, whatever it is.
template <class TRet, class TAnswer>
void s_AnswerUnloaded(const CDataLoader::TIds& ids, CDataLoader::TLoaded& loaded, TRet& ret,
                      TAnswer answer)
{
    // Both loaded and ret are indexed by the position in ids and are not grown here, so they must
    // already be as long as ids.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (loaded[i])
            continue;
        ret[i] = answer(ids[i]);
        loaded[i] = true;
    }
}

} // namespace

void CTovinDbDataLoader::GetTaxIds(const TIds& ids, TLoaded& loaded, TTaxIds& ret)
{
    s_AnswerUnloaded(ids, loaded, ret, [this](const CSeq_id_Handle& idh) { return GetTaxId(idh); });
}

void CTovinDbDataLoader::GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                                            TSequenceLengths& ret)
{
    s_AnswerUnloaded(ids, loaded, ret,
                     [this](const CSeq_id_Handle& idh) { return GetSequenceLength(idh); });
}

void CTovinDbDataLoader::GetSequenceTypes(const TIds& ids, TLoaded& loaded,
                                          TSequenceTypes& ret)
{
    // The type is the same for the whole database, so an empty handle will do and one answer fills
    // all positions, including those already marked as loaded.
    const CSeq_inst::TMol mol = GetSequenceType(CSeq_id_Handle());
    ret.assign(ids.size(), mol);
    loaded.assign(ids.size(), true);
}

// An empty blob id means that the id was not found; GetRecords tests for this before loading.
CDataLoader::TBlobId CTovinDbDataLoader::GetBlobId(const CSeq_id_Handle& idh)
{
    const int oid = x_GetOid(idh);
    if (oid == -1)
        return TBlobId();
    return x_MakeBlobId(oid, idh);
}

bool CTovinDbDataLoader::CanGetBlobById(void) const
{
    return true;
}

CDataLoader::TTSE_Lock CTovinDbDataLoader::GetBlobById(const CBlobIdKey& blob_id)
{
    return x_GetBlobById(blob_id, kLocalSliceSize);
}

CDataLoader::TTSE_Lock CTovinDbDataLoader::x_GetBlobById(const CBlobIdKey& blob_id,
                                                         unsigned slice_size)
{
    CTSE_LoadLock load_lock = GetDataSource()->GetTSE_LoadLock(blob_id);
    // A blob that is already loaded is returned as it is; the sequence is built only if the load
    // lock says that it is still missing.
    if (!load_lock.IsLoaded()) {
        const TOidAndId& value = s_BlobId(blob_id).GetValue();
        x_LoadData(value.second, value.first, load_lock, slice_size);
    }
    TTSE_Lock lock;
    lock.x_Assign(load_lock);
    return lock;
}

void CTovinDbDataLoader::GetChunk(TChunk chunk)
{
    const int oid = x_GetOid(chunk->GetBlobId());
    for (const CTSE_Chunk_Info::TLocation& location : chunk->GetSeqDataLocations()) {
        const CTSE_Chunk_Info::TRange& range = location.second;
        CTSE_Chunk_Info::TSequence seq;
        // GetToOpen is one past the last position, so a slice holding positions 0 to 65535 is
        // requested as 0, 65536.
        seq.push_back(CreateSeqDataChunk(*m_DbAdapter, oid, range.GetFrom(), range.GetToOpen()));
        chunk->x_LoadSequence(CTSE_Chunk_Info::TPlace(location.first, 0), range.GetFrom(), seq);
    }
    // Marked only after every location has its residues, because a chunk flagged as loaded is
    // taken to be complete.
    chunk->SetLoaded();
}

// Fills an empty load lock in a fixed order: ids, entry, chunks, loaded mark. The entry is set
// before the chunks are attached, as they describe residues that belong to its sequences.
void CTovinDbDataLoader::x_LoadData(const CSeq_id_Handle& idh, int oid,
                                    CTSE_LoadLock& load_lock, unsigned slice_size)
{
    CRef<CCachedSequence> cached(
        new CCachedSequence(*m_DbAdapter, idh, oid, m_UseFixedSizeSlices, slice_size));
    {{
        CFastMutexGuard guard(s_IdCacheMutex);
        // Puts the sequence's ids into the shared cache, hence the lock; later lookups can then be
        // answered by x_GetOid without the database.
        cached->RegisterIds(m_IdToOid);
    }}
    std::vector<CRef<CTSE_Chunk_Info>> chunks;
    cached->SplitSeqData(chunks);
    load_lock->SetSeq_entry(*cached->GetTSE());
    for (const CRef<CTSE_Chunk_Info>& chunk : chunks)
        load_lock->GetSplitInfo().AddChunk(*chunk);
    // Must stay last: x_GetBlobById skips loading once IsLoaded is true, so an earlier mark would
    // pass off a partly filled blob as finished.
    load_lock.SetLoaded();
}

// Tries the cache, then the database, and returns -1 if neither yields an accepted oid. The lock
// is released between the two steps, so a slow database call does not block other threads; two
// threads may look up the same id at once.
int CTovinDbDataLoader::x_GetOid(const CSeq_id_Handle& idh)
{
    {{
        CFastMutexGuard guard(s_IdCacheMutex);
        auto it = m_IdToOid.find(idh);
        if (it != m_IdToOid.end())
            return it->second;
    }}
    CConstRef<CSeq_id> id = idh.GetSeqId();
    int oid = -1;
    if (!m_DbAdapter->SeqidToOid(*id, oid))
        return -1;
    // the database may answer for an id that its sequence does not carry
    for (const CRef<CSeq_id>& listed : m_DbAdapter->GetSeqIDs(oid)) {
        if (listed->Compare(*id) == CSeq_id::eSeqIdMatch_Yes) {
            CFastMutexGuard guard(s_IdCacheMutex);
            // Only an id confirmed by the sequence's own list is stored. Failures are not
            // remembered, so an unknown id goes to the database again on each call.
            m_IdToOid[idh] = oid;
            return oid;
        }
    }
    return -1;
}

// Needs neither cache nor database, since the oid was stored when the blob id was made.
int CTovinDbDataLoader::x_GetOid(const CBlobIdKey& blob_id) const
{
    return s_BlobId(blob_id).GetValue().first;
}

} // namespace vorn
