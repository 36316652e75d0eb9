#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN_CACHE___READER_CACHE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN_CACHE___READER_CACHE__HPP

/// @file reader_cache.hpp
/// How the loader's id and blob caches name what they keep, and how each
/// id-cache value is encoded; the reader and the writer share both.

#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objtools/data_loaders/velbrin/reader.hpp>
#include <corelib/plugin_manager.hpp>
#include <corelib/vornstr.hpp>
#include <util/icache.hpp>

#include <cstddef>
#include <istream>
#include <string>

namespace vorn {
namespace objects {

class CBlob_id;
class CLoadLockBlob;
class CLoadLockSeqIds;
class CSeq_id;
class CSeq_id_Handle;
struct SAnnotSelector;

struct SCacheInfo
{
    enum EReaderOrWriter {
        eCacheReader = 0,
        eCacheWriter = 1
    };
    enum EIdOrBlob {
        eIdCache   = 0,
        eBlobCache = 1
    };

    static const Uint4 BLOB_IDS_MAGIC = 0x32FD0108;
    static const char* const BLOB_IDS_SUBKEY;

    static std::string GetIdKey(int gi);
    static std::string GetIdKey(const CSeq_id& id);
    static std::string GetIdKey(const CSeq_id_Handle& id);
    static std::string GetBlobKey(const CBlob_id& blob_id);

    static const char* GetGiSubkey(void) { return "Gi"; }
    static const char* GetAccVerSubkey(void) { return "Accver"; }
    static const char* GetLabelSubkey(void) { return "Label"; }
    static const char* GetTaxIdSubkey(void) { return "Taxid"; }
    static const char* GetHashSubkey(void) { return "Hash"; }
    static const char* GetLengthSubkey(void) { return "Length"; }
    static const char* GetTypeSubkey(void) { return "Type"; }
    static const char* GetSeq_idsSubkey(void) { return "Ids"; }
    static const char* GetBlobStateSubkey(void) { return "State"; }
    static const char* GetBlobVersionSubkey(void) { return "Ver"; }

    /// `true_subkey` is set only when the names make the subkey longer
    /// than a cache keeps; the subkey is then its first 100 characters.
    static void GetBlob_idsSubkey(const SAnnotSelector* sel, std::string& subkey,
                                  std::string& true_subkey);
    static std::string GetBlobSubkey(CLoadLockBlob& blob, int chunk_id);
    static std::string GetBlobSubkey(int split_version, int chunk_id);

    static int GetDebugLevel(void);

    // The value encodings: integers big-endian, a string as a 4-byte
    // length and its bytes.
    static void StoreInt4(std::string& out, Int4 value);
    static void StoreInt8(std::string& out, Int8 value);
    static void StoreBool(std::string& out, bool value);
    static void StoreString(std::string& out, const std::string& value);
    static Int4 GetInt4(const char* bytes);

    /// The bytes of one stored value, taken from the front.
    class IValueSource
    {
    public:
        virtual ~IValueSource(void) {}
        /// The next `count` bytes (at most kMaxBlock); fails with
        /// "parse buffer overflow" when fewer remain.
        virtual const char* x_NextBytes(size_t count) = 0;
        virtual bool Done(void) = 0;
    };
    enum { kMaxBlock = 4096 };

    static Int4 ParseInt4(IValueSource& source);
    static Int8 ParseInt8(IValueSource& source);
    static bool ParseBool(IValueSource& source);
    static std::string ParseString(IValueSource& source);

    /// The blob-id list value; `true_subkey` follows the entries only when
    /// it is not empty.
    static std::string StoreBlob_ids(const CFixedBlob_ids& blob_ids,
                                     const std::string& true_subkey);
    /// False for a value of another magic, another true subkey or with
    /// bytes after its end; a value cut short fails as x_NextBytes does.
    static bool ParseBlob_ids(IValueSource& source, const std::string& true_subkey,
                              CFixedBlob_ids& blob_ids);
};

/// The parameter tree a cache driver of one kind is made from, owned by the
/// caller; null when the kind is switched off by an empty driver.
TPluginManagerParamTree* GetCacheParams(const TPluginManagerParamTree* params,
                                        SCacheInfo::EReaderOrWriter reader_or_writer,
                                        SCacheInfo::EIdOrBlob id_or_blob);

/// The id and blob caches a reader or writer works on; owned by the
/// loader's cache manager.
class CCacheHolder
{
public:
    CCacheHolder(void) : m_BlobCache(nullptr), m_IdCache(nullptr) {}
    ~CCacheHolder(void)
    {
        SetIdCache(nullptr);
        SetBlobCache(nullptr);
    }

    void SetIdCache(ICache* cache) { m_IdCache = cache; }
    void SetBlobCache(ICache* cache) { m_BlobCache = cache; }
    ICache* GetIdCache(void) const { return m_IdCache; }
    ICache* GetBlobCache(void) const { return m_BlobCache; }

    /// Takes the caches described under the "cache" node of `params`:
    /// shared with what the manager holds when allowed, else new ones
    /// that the manager then owns.
    void InitializeCaches(CReaderCacheManager& cache_manager, const TPluginManagerParamTree* params,
                          SCacheInfo::EReaderOrWriter reader_or_writer);

private:
    ICache* m_BlobCache;
    ICache* m_IdCache;
};

class CCacheReader : public CReader, public CCacheHolder, public SCacheInfo
{
public:
    CCacheReader(void);
    CCacheReader(const TPluginManagerParamTree* params, const std::string& driver_name);
    ~CCacheReader(void) override;

    /// A new cache of the kind, owned by the caller; null when none can be made.
    static ICache* CreateCache(const TPluginManagerParamTree* params,
                               EReaderOrWriter reader_or_writer, EIdOrBlob id_or_blob);

    void InitializeCache(CReaderCacheManager& cache_manager,
                         const TPluginManagerParamTree* params) override;
    void ResetCache(void) override;

    bool LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                            const SAnnotSelector* sel) override;
    bool LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id) override;

    int GetMaximumConnectionsLimit(void) const override;
    int GetRetryCount(void) const override;
    bool MayBeSkippedOnErrors(void) const override;

    bool ReadSeq_ids(CReaderRequestResult& result, const std::string& key, CLoadLockSeqIds& lock);
    void x_ProcessBlob(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id,
                       std::istream& stream);
    void x_SetBlobVersionAsCurrent(CReaderRequestResult& result, const std::string& key,
                                   const std::string& subkey, int version);

    /// 0 off, 1 on, 2 not known yet.
    int GetJoinedBlobVersion(void) const { return m_JoinedBlobVersion; }

protected:
    void x_AddConnectionSlot(TConn conn) override;
    void x_RemoveConnectionSlot(TConn conn) override;
    void x_DisconnectAtSlot(TConn conn, bool failed) override;
    void x_ConnectAtSlot(TConn conn) override;

private:
    // The Seq-id list the gi, acc.ver and label fall back to.
    bool x_LoadSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                       CLoadLockSeqIds& lock);

    int m_JoinedBlobVersion;
};

/// Makes the cache reader for the driver "cache".
class CCacheReaderCF : public CSimpleClassFactoryImpl<CReader, CCacheReader>
{
public:
    CCacheReaderCF(void) : CSimpleClassFactoryImpl<CReader, CCacheReader>("cache") {}
    ~CCacheReaderCF(void) override {}

    CReader* CreateInstance(const std::string& driver, CVersionInfo version,
                            const TPluginManagerParamTree* params) const override;
};

} // namespace objects

template<>
struct CInterfaceVersion<ICache>
{
    static const char* GetName(void) { return "xcache"; }
    static CVersionInfo GetVersion(void) { return CVersionInfo(4, 0, 0); }
};

} // namespace vorn

void VORN_EntryPoint_CacheReader(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method);
void VORN_EntryPoint_xreader_cache(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method);

#endif
