/*
 * Adds bulk retrieval to the database loader: besides single blobs, it takes whole sets of blobs
 * and chunks in one call. Sequence id, length, type and taxonomy queries, and the making of blob
 * ids, stay with the base class.
 */
#ifndef OBJTOOLS_DATA_LOADERS_TOVINDB___REMOTE_TOVINDB_DATA_LOADER__HPP
#define OBJTOOLS_DATA_LOADERS_TOVINDB___REMOTE_TOVINDB_DATA_LOADER__HPP

/// @file remote_tovindb_data_loader.hpp
/// The database loader for a database the remote search service holds:
/// sequences from the database information service, many per request.

#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>

namespace vorn {

class CRemoteTovinDbDataLoader : public CTovinDbDataLoader
{
public:
    static const char* const kNamePrefix;

    // Hides the base typedef, so registration here reports a CRemoteTovinDbDataLoader.
    typedef objects::SRegisterLoaderInfo<CRemoteTovinDbDataLoader> TRegisterLoaderInfo;
    // This declaration hides all the base overloads of the name, so the forms taking a CSeqDB
    // handle cannot be called through this class unqualified.
    static TRegisterLoaderInfo RegisterInObjectManager(
        objects::CObjectManager& om, const std::string& dbname, EDbType dbtype,
        bool use_fixed_size_slices, objects::CObjectManager::EIsDefault is_default,
        TPriority priority);
    static std::string GetLoaderNameFromArgs(const STovinDbParam& param);

    CRemoteTovinDbDataLoader(const std::string& loader_name, const STovinDbParam& param);
    ~CRemoteTovinDbDataLoader(void) override;

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;
    void GetBlobs(TTSE_LockSets& tse_sets) override;
    TTSE_Lock GetBlobById(const objects::CBlobIdKey& blob_id) override;
    void GetChunks(const TChunkSet& chunks) override;
};

}  // namespace vorn

#endif  // OBJTOOLS_DATA_LOADERS_TOVINDB___REMOTE_TOVINDB_DATA_LOADER__HPP
