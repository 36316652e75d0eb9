#ifndef OBJTOOLS_DATA_LOADERS_TOVINDB___TOVINDB_DATA_LOADER__HPP
#define OBJTOOLS_DATA_LOADERS_TOVINDB___TOVINDB_DATA_LOADER__HPP

/// @file tovindb_data_loader.hpp
/// Serves the sequences of a search database to the object manager: one
/// entry per sequence, residues slice by slice.

#include <objtools/data_loaders/tovindb/tovindb_adapter.hpp>

#include <objmgr/data_loader.hpp>
#include <objmgr/object_manager.hpp>

#include <corelib/vornmtx.hpp>

#include <map>
#include <string>

namespace vorn {

class CTovinDbDataLoader : public objects::CDataLoader
{
public:
    enum EDbType {
        eNucleotide = 0,
        eProtein    = 1,
        eUnknown    = 2
    };

    struct STovinDbParam {
        STovinDbParam(const std::string& db_name, EDbType dbtype, bool use_fixed_size_slices);
        STovinDbParam(CRef<CSeqDB> db_handle, bool use_fixed_size_slices);

        std::string  m_DbName;
        EDbType      m_DbType;
        bool         m_UseFixedSizeSlices;
        CRef<CSeqDB> m_DbHandle;
    };

    typedef objects::SRegisterLoaderInfo<CTovinDbDataLoader> TRegisterLoaderInfo;

    static TRegisterLoaderInfo RegisterInObjectManager(
        objects::CObjectManager& om, const std::string& dbname, EDbType dbtype,
        bool use_fixed_size_slices, objects::CObjectManager::EIsDefault is_default,
        TPriority priority);
    static TRegisterLoaderInfo RegisterInObjectManager(
        objects::CObjectManager& om, const std::string& dbname, EDbType dbtype,
        objects::CObjectManager::EIsDefault is_default, TPriority priority);
    static TRegisterLoaderInfo RegisterInObjectManager(
        objects::CObjectManager& om, CRef<CSeqDB> db_handle, bool use_fixed_size_slices,
        objects::CObjectManager::EIsDefault is_default, TPriority priority);
    static TRegisterLoaderInfo RegisterInObjectManager(
        objects::CObjectManager& om, CRef<CSeqDB> db_handle,
        objects::CObjectManager::EIsDefault is_default, TPriority priority);

    static std::string GetLoaderNameFromArgs(const STovinDbParam& param);
    static std::string GetLoaderNameFromArgs(CConstRef<CSeqDB> db_handle);

    CTovinDbDataLoader(const std::string& loader_name, const STovinDbParam& param);
    ~CTovinDbDataLoader(void) override;

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

    TTSE_LockSet GetRecords(const objects::CSeq_id_Handle& idh, EChoice choice) override;
    int GetTaxId(const objects::CSeq_id_Handle& idh) override;
    TSeqPos GetSequenceLength(const objects::CSeq_id_Handle& idh) override;
    objects::CSeq_inst::TMol GetSequenceType(const objects::CSeq_id_Handle& idh) override;
    void GetTaxIds(const TIds& ids, TLoaded& loaded, TTaxIds& ret) override;
    void GetSequenceLengths(const TIds& ids, TLoaded& loaded, TSequenceLengths& ret) override;
    void GetSequenceTypes(const TIds& ids, TLoaded& loaded, TSequenceTypes& ret) override;
    TBlobId GetBlobId(const objects::CSeq_id_Handle& idh) override;
    bool CanGetBlobById(void) const override;
    TTSE_Lock GetBlobById(const objects::CBlobIdKey& blob_id) override;
    void GetChunk(TChunk chunk) override;

protected:
    /// A loader whose adapter the derived class makes.
    struct SNoAdapter {};
    CTovinDbDataLoader(const std::string& loader_name, const STovinDbParam& param,
                       SNoAdapter);
    /// The type's text form in loader names, and the reader's type.
    static std::string x_DbTypeStr(EDbType dbtype);
    static CSeqDB::ESeqType x_ReaderType(EDbType dbtype);
    /// The blob id of the sequence `oid` found under `idh`.
    static TBlobId x_MakeBlobId(int oid, const objects::CSeq_id_Handle& idh);
    int x_GetOid(const objects::CBlobIdKey& blob_id) const;
    /// Loads the entry of `oid` into `load_lock` with slices of `slice_size`.
    void x_LoadData(const objects::CSeq_id_Handle& idh, int oid,
                    objects::CTSE_LoadLock& load_lock, unsigned slice_size);
    /// The entry of `blob_id`, loaded with slices of `slice_size`.
    TTSE_Lock x_GetBlobById(const objects::CBlobIdKey& blob_id, unsigned slice_size);

    std::string            m_DBName;
    EDbType                m_DBType;
    CRef<ITovinDbAdapter>  m_DbAdapter;
    std::map<objects::CSeq_id_Handle, int> m_IdToOid;
    bool                   m_UseFixedSizeSlices;

    // one for the id caches of every database loader of the process
    DECLARE_CLASS_STATIC_FAST_MUTEX(s_IdCacheMutex);

private:
    int x_GetOid(const objects::CSeq_id_Handle& idh);
};


} // namespace vorn

#endif
