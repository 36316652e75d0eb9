// The database loader over a remote database.

#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_adapter.hpp>

#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

namespace vorn {

using namespace objects;

const char* const CRemoteTovinDbDataLoader::kNamePrefix = "REMOTE_TOVINDB_";

CRemoteTovinDbDataLoader::TRegisterLoaderInfo CRemoteTovinDbDataLoader::RegisterInObjectManager(
    CObjectManager& om, const std::string& dbname, EDbType dbtype, bool use_fixed_size_slices,
    CObjectManager::EIsDefault is_default, TPriority priority)
{
    CParamLoaderMaker<CRemoteTovinDbDataLoader, STovinDbParam> maker(
        STovinDbParam(dbname, dbtype, use_fixed_size_slices));
    CDataLoader::RegisterInObjectManager(om, maker, is_default, priority);
    TRegisterLoaderInfo info;
    info.Set(maker.m_Registration.m_Loader, maker.m_Registration.m_Created);
    return info;
}

// Database name and type make up the loader name. The slice mode is left out, so two parameter
// sets that differ only there yield the same name.
std::string CRemoteTovinDbDataLoader::GetLoaderNameFromArgs(const STovinDbParam& param)
{
    return kNamePrefix + param.m_DbName + x_DbTypeStr(param.m_DbType);
}

CRemoteTovinDbDataLoader::CRemoteTovinDbDataLoader(const std::string& loader_name,
                                                   const STovinDbParam& param)
    : CTovinDbDataLoader(loader_name, param, SNoAdapter())
{
    // Tested before the adapter is made, because its constructor already asks the service about
    // the name.
    if (m_DBName.empty()) {
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Empty TOVIN database name");
    }
    // The adapter gets the loader's own slice mode, since it numbers its cache slots by it.
    m_DbAdapter.Reset(
        new CRemoteTovinDbAdapter(m_DBName, x_ReaderType(m_DBType), m_UseFixedSizeSlices));
}

CRemoteTovinDbDataLoader::~CRemoteTovinDbDataLoader(void)
{
}

void CRemoteTovinDbDataLoader::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CRemoteTovinDbDataLoader");
    ddc.Log("m_DBName", m_DBName);
    ddc.Log("m_DBType", int(m_DBType));
    ddc.Log("m_UseFixedSizeSlices", int(m_UseFixedSizeSlices));
    (void)depth;
}

CDataLoader::TTSE_Lock CRemoteTovinDbDataLoader::GetBlobById(const CBlobIdKey& blob_id)
{
    // The entry must be cut with the slice size the adapter uses for its slots, or a chunk's start
    // would lead to the wrong slot; both take it from this constant.
    return x_GetBlobById(blob_id, CRemoteTovinDbAdapter::kSliceSize);
}

// Resolves all ids with one request instead of one per id. If that fails, an error is posted and
// every lock set stays as it was.
void CRemoteTovinDbDataLoader::GetBlobs(TTSE_LockSets& tse_sets)
{
    if (tse_sets.empty()) {
        return;
    }
    std::vector<CRef<CSeq_id>> ids;
    for (const auto& entry : tse_sets) {
        ids.push_back(CRef<CSeq_id>(const_cast<CSeq_id*>(entry.first.GetSeqId().GetPointer())));
    }
    std::vector<int> oids;
    CRemoteTovinDbAdapter& adapter = dynamic_cast<CRemoteTovinDbAdapter&>(*m_DbAdapter);
    if ( !adapter.SeqidToOidBatch(ids, oids) ) {
        ERR_POST(Error << "Failed to fetch sequences in batch mode");
        return;
    }
    size_t i = 0;
    // This loop walks the container in the same order as the one that collected the ids, so
    // oids[i] belongs to the i-th entry. Inserting locks changes the values only, not that order.
    for (auto& entry : tse_sets) {
        TBlobId blob_id = x_MakeBlobId(oids[i++], entry.first);
        entry.second.insert(GetBlobById(CBlobIdKey(blob_id)));
    }
}

// Loads all chunks with one batch request. The first pass flattens the locations of all chunks
// into parallel lists, and the second walks them again in the same order with a running index: if
// the first chunk has one location and the second has two, they take data[0], then data[1] and
// data[2].
void CRemoteTovinDbDataLoader::GetChunks(const TChunkSet& chunks)
{
    if (chunks.empty()) {
        return;
    }
    std::vector<int> oids;
    std::vector<TSeqRange> ranges;
    for (const TChunk& chunk : chunks) {
        const int oid = x_GetOid(chunk->GetBlobId());
        for (const CTSE_Chunk_Info::TLocation& location : chunk->GetSeqDataLocations()) {
            oids.push_back(oid);
            ranges.push_back(TSeqRange(location.second.GetFrom(), location.second.GetToOpen()));
        }
    }
    std::vector<CRef<CSeq_data>> data;
    dynamic_cast<CRemoteTovinDbAdapter&>(*m_DbAdapter).GetSequenceBatch(oids, ranges, data);
    size_t next = 0;
    for (const TChunk& chunk : chunks) {
        for (const CTSE_Chunk_Info::TLocation& location : chunk->GetSeqDataLocations()) {
            const CTSE_Chunk_Info::TRange& range = location.second;
            CRef<CSeq_data> residues = next < data.size() ? data[next] : CRef<CSeq_data>();
            ++next;
            // The adapter marks a failed fetch by a null only, so it is turned into an exception
            // here. Chunks finished earlier in the loop stay loaded; this one and those after it
            // do not.
            if ( !residues ) {
                VORN_THROW(CCoreException, eNullPtr, "Sequence data could not be fetched");
            }
            CRef<CSeq_literal> literal(new CSeq_literal);
            literal->SetLength(range.GetLength());
            literal->SetSeq_data(*residues);
            CTSE_Chunk_Info::TSequence seq;
            seq.push_back(literal);
            chunk->x_LoadSequence(CTSE_Chunk_Info::TPlace(location.first, 0), range.GetFrom(),
                                  seq);
        }
        // Marked only after all its locations have their residues.
        chunk->SetLoaded();
    }
}

}  // namespace vorn
