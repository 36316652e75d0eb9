#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN_CACHE___WRITER_CACHE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN_CACHE___WRITER_CACHE__HPP

/// @file writer_cache.hpp
/// The writer that keeps what the readers loaded in the id and blob caches,
/// under the names and in the encodings the cache reader finds them by.

#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>

#include <string>

namespace vorn {
namespace objects {

class CReaderRequestResult;
class CLoadLockSeqIds;

class CCacheWriter : public CWriter, public CCacheHolder, public SCacheInfo
{
public:
    /// One id-cache record on its way to a single store call; a record of
    /// up to 256 bytes never touches the heap.
    class CStoreBuffer
    {
    public:
        CStoreBuffer(void)
            : m_Start(m_Inline), m_End(m_Inline + kInlineSize), m_Pos(m_Inline) {}
        ~CStoreBuffer(void) { x_FreeBuffer(); }

        const char* data(void) const { return m_Start; }
        size_t size(void) const { return size_t(m_Pos - m_Start); }
        size_t capacity(void) const { return size_t(m_End - m_Start); }

        /// Makes room for `size` more bytes, doubling what a record needs
        /// when it outgrows its area.
        void CheckSpace(size_t size);
        /// Fails with "Uint4 overflow" when the size does not fit.
        static Uint4 ToUint4(size_t size);

        // Integers big-endian; a string as its 4-byte length and bytes.
        void StoreUint4(Uint4 value);
        void StoreInt4(Int4 value) { StoreUint4(Uint4(value)); }
        void StoreInt8(Int8 value);
        void StoreBool(bool value);
        void StoreString(const std::string& value);
        /// The blob-id list record; `true_subkey` follows the entries only
        /// when it is not empty.
        void StoreBlob_ids(const CFixedBlob_ids& blob_ids, const std::string& true_subkey);

        /// Leaves the buffer with no area at all.
        void x_FreeBuffer(void);

    private:
        CStoreBuffer(const CStoreBuffer&) = delete;
        CStoreBuffer& operator=(const CStoreBuffer&) = delete;

        void x_StoreUint4(Uint4 value);

        enum { kInlineSize = 256 };
        char  m_Inline[kInlineSize];
        char* m_Start;
        char* m_End;
        char* m_Pos;
    };

    CCacheWriter(void) {}
    ~CCacheWriter(void) override { ResetCache(); }

    void SaveSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    void SaveSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                            const SAnnotSelector* sel) override;
    void SaveBlobState(CReaderRequestResult& result, const CBlob_id& blob_id,
                       int state) override;
    void SaveBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                         int version) override;
    /// Null without a blob cache, or when the blob is not to be cached.
    CRef<CBlobStream> OpenBlobStream(CReaderRequestResult& result, const CBlob_id& blob_id,
                                     int chunk_id, const CProcessor& processor) override;

    bool CanWrite(EType type) const override;
    void InitializeCache(CReaderCacheManager& cache_manager,
                         const TPluginManagerParamTree* params) override;
    void ResetCache(void) override;

    void WriteSeq_ids(const std::string& key, const CLoadLockSeqIds& lock);
    void x_WriteId(const std::string& key, const std::string& subkey, const char* data,
                   size_t size);
};

/// One blob's bytes on their way into the blob cache: kept when closed on a
/// good stream, removed otherwise.
class CCacheBlobStream : public CWriter::CBlobStream
{
public:
    CCacheBlobStream(ICache* cache, const std::string& key, int version,
                     const std::string& subkey);
    ~CCacheBlobStream(void) override;

    bool CanWrite(void) const override { return m_Stream != nullptr; }
    std::ostream& operator*(void) override { return *m_Stream; }
    void Close(void) override;
    void Abort(void) override;

private:
    ICache*      m_Cache;
    std::string  m_Key;
    int          m_Version;
    std::string  m_Subkey;
    IWriter*     m_Writer;
    std::ostream* m_Stream;
};

/// Makes the cache writer for the driver "cache".
class CCacheWriterCF : public CSimpleClassFactoryImpl<CWriter, CCacheWriter>
{
public:
    CCacheWriterCF(void) : CSimpleClassFactoryImpl<CWriter, CCacheWriter>("cache") {}
    ~CCacheWriterCF(void) override {}

    CWriter* CreateInstance(const std::string& driver, CVersionInfo version,
                            const TPluginManagerParamTree* params) const override;
};

} // namespace objects
} // namespace vorn

void VORN_EntryPoint_CacheWriter(
    vorn::CPluginManager<vorn::objects::CWriter>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CWriter>::EEntryPointRequest method);
void VORN_EntryPoint_xwriter_cache(
    vorn::CPluginManager<vorn::objects::CWriter>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CWriter>::EEntryPointRequest method);

#endif
