/*
 * Stores loaded data in the id cache and the blob cache. Each id item is taken from its load lock,
 * turned into a small record by CStoreBuffer or kept as plain text, and put into the id cache
 * under a key and subkey from SCacheInfo; items that are not loaded or were not found are left
 * out. Blob data instead goes through a CCacheBlobStream, which OpenBlobStream hands out and the
 * caller has to Close, since an entry that is not closed is removed again. Without the cache it
 * needs, a save does nothing. The end of the code registers the writer with the plugin manager.
 */
#include <objtools/data_loaders/velbrin/cache/writer_cache.hpp>

#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <corelib/rwstream.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/objostr.hpp>

#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>

#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

// Makes room for size more bytes; any pointer into the old area is invalid afterwards. Doubling
// the needed total keeps repeated small stores from copying each time: with 250 bytes used and 20
// more that do not fit, the new area has 2 * 270 = 540 bytes.
void CCacheWriter::CStoreBuffer::CheckSpace(size_t size)
{
    if (size_t(m_End - m_Pos) >= size) {
        return;
    }
    size_t used = this->size();
    size_t new_size = 2 * (used + size);
    // The new area is allocated and filled before the old one is freed, so a failed allocation
    // leaves the buffer as it was. The used size must be taken earlier too, because x_FreeBuffer
    // clears the pointers it is computed from.
    char* area = new char[new_size];
    if (used) {
        std::memcpy(area, m_Start, used);
    }
    x_FreeBuffer();
    m_Start = area;
    m_End = area + new_size;
    m_Pos = area + used;
}

// The inline area is part of the object and must not be deleted. The three pointers are null
// afterwards, so the caller has to set them before the next store.
void CCacheWriter::CStoreBuffer::x_FreeBuffer(void)
{
    if (m_Start != m_Inline) {
        delete[] m_Start;
    }
    m_Start = m_End = m_Pos = nullptr;
}

// Sizes and counts occupy four bytes in a record. A value such as 0x100000000 would be cut to 0
// and make the record unreadable, so it throws instead.
Uint4 CCacheWriter::CStoreBuffer::ToUint4(size_t size)
{
    if (Uint8(size) > 0xFFFFFFFFu) {
        VORN_THROW(CLoaderException, eLoaderFailed, "Uint4 overflow");
    }
    return Uint4(size);
}

// Writes the highest byte first and does not check space: the caller must have reserved four
// bytes. The value 0x49F becomes 00 00 04 9F.
void CCacheWriter::CStoreBuffer::x_StoreUint4(Uint4 value)
{
    m_Pos[0] = char(value >> 24);
    m_Pos[1] = char(value >> 16);
    m_Pos[2] = char(value >> 8);
    m_Pos[3] = char(value);
    m_Pos += 4;
}

void CCacheWriter::CStoreBuffer::StoreUint4(Uint4 value)
{
    CheckSpace(4);
    x_StoreUint4(value);
}

void CCacheWriter::CStoreBuffer::StoreInt8(Int8 value)
{
    CheckSpace(8);
    // The cast to unsigned makes the shift well defined for negative values. For 12345 the high
    // half is 0 and the low half 0x3039.
    x_StoreUint4(Uint4(Uint8(value) >> 32));
    x_StoreUint4(Uint4(Uint8(value)));
}

void CCacheWriter::CStoreBuffer::StoreBool(bool value)
{
    CheckSpace(1);
    *m_Pos++ = char(value ? 1 : 0);
}

void CCacheWriter::CStoreBuffer::StoreString(const std::string& value)
{
    Uint4 size = ToUint4(value.size());
    // Prefix and text are reserved together, so the unchecked store and the copy both fit. The
    // text NA1 takes seven bytes: 00 00 00 03 and the three letters.
    CheckSpace(size_t(size) + 4);
    x_StoreUint4(size);
    if (size) {
        std::memcpy(m_Pos, value.data(), size);
        m_Pos += size;
    }
}

// Writes magic, state and entry count, then for each entry sat, sub_sat, sat_key, contents mask,
// the annotation names and one string of annotation infos. ParseBlob_ids reads the same order
// back, so a change of layout has to be made on both sides.
void CCacheWriter::CStoreBuffer::StoreBlob_ids(const CFixedBlob_ids& blob_ids,
                                               const std::string& true_subkey)
{
    StoreUint4(BLOB_IDS_MAGIC);
    StoreInt4(blob_ids.GetState());
    StoreUint4(ToUint4(blob_ids.size()));
    for (const CBlob_Info& info : blob_ids) {
        const CBlob_id& id = *info.GetBlob_id();
        StoreInt4(id.GetSat());
        StoreInt4(id.GetSubSat());
        StoreInt4(id.GetSatKey());
        StoreInt4(info.GetContentsMask());
        const CBlob_Annot_Info* annot = info.GetAnnotInfo().GetPointerOrNull();
        if (!annot) {
            // An entry without annotation info still gets a zero name count and an empty string,
            // because the parser expects both fields in each entry.
            StoreUint4(0);
            StoreString(std::string());
            continue;
        }
        StoreUint4(ToUint4(annot->GetNamedAnnotNames().size()));
        for (const std::string& name : annot->GetNamedAnnotNames()) {
            StoreString(name);
        }
        if (annot->GetAnnotInfo().empty()) {
            StoreString(std::string());
            continue;
        }
        std::ostringstream ber;
        {
            // The object stream must be destroyed before ber.str() is taken, since it may still
            // hold buffered output. The infos follow one another without a count; the length of
            // the enclosing string marks their end.
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, ber));
            for (const auto& annot_info : annot->GetAnnotInfo()) {
                os->Write(annot_info.GetPointer(), CID2S_Seq_annot_Info::GetTypeInfo());
            }
        }
        StoreString(ber.str());
    }
    // The true subkey is non-empty when the cache subkey was shortened to a hash. Stored at the
    // end, it lets the reader refuse a record written for another selector with the same short
    // subkey.
    if (!true_subkey.empty()) {
        StoreString(true_subkey);
    }
}


// Any type other than eIdWriter is answered by the blob cache.
bool CCacheWriter::CanWrite(EType type) const
{
    return type == eIdWriter ? GetIdCache() != nullptr : GetBlobCache() != nullptr;
}

void CCacheWriter::InitializeCache(CReaderCacheManager& cache_manager,
                                   const TPluginManagerParamTree* params)
{
    InitializeCaches(cache_manager, params, eCacheWriter);
}

void CCacheWriter::ResetCache(void)
{
    SetIdCache(nullptr);
    SetBlobCache(nullptr);
}

// Puts one finished record into the id cache with version 0. The caller must have checked that the
// id cache exists. A standard exception from the cache ends here, so a failed store does not
// disturb the load that produced the data.
void CCacheWriter::x_WriteId(const std::string& key, const std::string& subkey,
                             const char* data, size_t size)
{
    try {
        if (GetDebugLevel() > 0) {
            CReader::CDebugPrinter s("CCacheWriter");
            s << key << "," << subkey << " size=" << size;
        }
        GetIdCache()->PutBlob(key, 0, subkey, data, size);
    }
    catch (const std::exception&) {
        // the item is simply not kept
    }
}

namespace {

// Saves one id item: `make` gives its record, or false when the item is
// not worth keeping (a negative answer is never cached).
template<class TRecord, class TLock, class TMake>
void s_SaveId(CCacheWriter& writer, TLock& lock, const CSeq_id_Handle& seq_id,
              const char* subkey, TMake make)
{
    if (!lock.IsLoaded()) {
        return;
    }
    // TRecord is a CStoreBuffer for binary items and a std::string for text; data() and size() are
    // what both share. The record stays empty until make fills it, and a false result drops it
    // before anything is written.
    TRecord record;
    if (!make(lock.GetData(), record)) {
        return;
    }
    writer.x_WriteId(SCacheInfo::GetIdKey(seq_id), subkey, record.data(), record.size());
}

} // namespace

void CCacheWriter::SaveSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockGi lock(result, seq_id);
    s_SaveId<CStoreBuffer>(*this, lock, seq_id, GetGiSubkey(),
             [](const CReaderRequestResult::TSequenceGi& data, CStoreBuffer& out) {
                 if (!data.found) {
                     return false;
                 }
                 // The record is eight bytes, high byte first, so a gi of 12345 ends in 30 39.
                 out.StoreInt8(Int8(data.gi));
                 return true;
             });
}

void CCacheWriter::SaveSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockAcc lock(result, seq_id);
    s_SaveId<std::string>(*this, lock, seq_id, GetAccVerSubkey(),
             [](const CReaderRequestResult::TSequenceAcc& data, std::string& out) {
                 if (!data.found) {
                     return false;
                 }
                 // A sequence that was found but has no accession still gets an entry, with an
                 // empty text. That keeps it apart from an unknown sequence, which gets no entry.
                 if (data.accession) {
                     out = data.accession.AsString();
                 }
                 return true;
             });
}

void CCacheWriter::SaveSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockLabel lock(result, seq_id);
    s_SaveId<std::string>(*this, lock, seq_id, GetLabelSubkey(), [](const std::string& data, std::string& out) {
        out = data;
        // An empty label means that there is none, so it is not stored.
        return !data.empty();
    });
}

void CCacheWriter::SaveSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockTaxId lock(result, seq_id);
    s_SaveId<CStoreBuffer>(*this, lock, seq_id, GetTaxIdSubkey(), [](int data, CStoreBuffer& out) {
        // The value -1 stands for no tax id; 0 is stored like other values.
        if (data == -1) {
            return false;
        }
        out.StoreInt4(data);
        return true;
    });
}

void CCacheWriter::SaveSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockHash lock(result, seq_id);
    s_SaveId<CStoreBuffer>(*this, lock, seq_id, GetHashSubkey(),
             [](const CReaderRequestResult::TSequenceHash& data, CStoreBuffer& out) {
                 if (!data.found) {
                     return false;
                 }
                 // The record is 4 + 1 + 1 = 6 bytes: the hash, found, and whether the hash is
                 // known. A found sequence with no known hash therefore ends in 01 00.
                 out.StoreInt4(data.hash);
                 out.StoreBool(data.found);
                 out.StoreBool(data.hash_known);
                 return true;
             });
}

void CCacheWriter::SaveSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockLength lock(result, seq_id);
    s_SaveId<CStoreBuffer>(*this, lock, seq_id, GetLengthSubkey(),
                           [](TSeqPos data, CStoreBuffer& out) {
        // The largest TSeqPos marks an unknown length and is left out; a length of 0 is stored.
        if (data == TSeqPos(0xFFFFFFFFu)) {
            return false;
        }
        out.StoreUint4(Uint4(data));
        return true;
    });
}

void CCacheWriter::SaveSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockType lock(result, seq_id);
    s_SaveId<CStoreBuffer>(*this, lock, seq_id, GetTypeSubkey(),
             [](const CReaderRequestResult::TSequenceType& data, CStoreBuffer& out) {
                 if (!data.found) {
                     return false;
                 }
                 out.StoreInt4(Int4(data.mol_type));
                 return true;
             });
}

void CCacheWriter::SaveSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockSeqIds lock(result, seq_id);
    WriteSeq_ids(GetIdKey(seq_id), lock);
}

// Writes the ids of a loaded lock as a count followed by that many binary ASN.1 Seq-ids. Unlike
// the small records, the list is streamed into the cache entry and not built in memory first.
// Empty and not-found lists are skipped.
void CCacheWriter::WriteSeq_ids(const std::string& key, const CLoadLockSeqIds& lock)
{
    if (!GetIdCache() || !lock.IsLoaded()) {
        return;
    }
    CFixedSeq_ids ids = lock.GetData();
    if (ids.empty() || (ids.GetState() & fBlobState_not_found)) {
        return;
    }
    if (GetDebugLevel() > 0) {
        CReader::CDebugPrinter s("CCacheWriter");
        s << key << "," << GetSeq_idsSubkey();
    }
    // The count is converted before the entry is opened, so that an overflow throws without
    // leaving a started entry.
    const Uint4 count = CStoreBuffer::ToUint4(ids.size());
    IWriter* writer = GetIdCache()->OpenBlobWriter(key, 0, GetSeq_idsSubkey());
    if (!writer) {
        return;
    }
    // The stream owns the byte writer. As out is declared later, it is destroyed first, while the
    // stream it writes to still exists.
    CWStream stream(writer, 0, nullptr, CRWStreambuf::fOwnsWriter);
    std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, stream));
    out->WriteUint4(count);
    for (const CSeq_id_Handle& id : ids) {
        out->Write(id.GetSeqId().GetPointer(), CSeq_id::GetTypeInfo());
    }
    // Closing the object stream passes its buffered data on to the stream; only then can the flush
    // carry it to the cache.
    out->Close();
    stream.flush();
}

void CCacheWriter::SaveSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                      const SAnnotSelector* sel)
{
    if (!GetIdCache()) {
        return;
    }
    CLoadLockBlobIds lock(result, seq_id, sel);
    if (!lock.IsLoaded()) {
        return;
    }
    CFixedBlob_ids blob_ids = lock.GetData();
    if (blob_ids.empty() || (blob_ids.GetState() & fBlobState_not_found)) {
        return;
    }
    // The selector that chose the lock must also form the subkey, since different annotation names
    // give different blob lists. The true subkey goes into the record for the reader to compare.
    std::string subkey, true_subkey;
    GetBlob_idsSubkey(sel, subkey, true_subkey);
    CStoreBuffer record;
    record.StoreBlob_ids(blob_ids, true_subkey);
    x_WriteId(GetIdKey(seq_id), subkey, record.data(), record.size());
}

void CCacheWriter::SaveBlobState(CReaderRequestResult& /*result*/, const CBlob_id& blob_id,
                                 int state)
{
    if (!GetIdCache()) {
        return;
    }
    CStoreBuffer record;
    record.StoreInt4(state);
    x_WriteId(GetBlobKey(blob_id), GetBlobStateSubkey(), record.data(), record.size());
}

void CCacheWriter::SaveBlobVersion(CReaderRequestResult& /*result*/, const CBlob_id& blob_id,
                                   int version)
{
    if (!GetIdCache()) {
        return;
    }
    CStoreBuffer record;
    record.StoreInt4(version);
    x_WriteId(GetBlobKey(blob_id), GetBlobVersionSubkey(), record.data(), record.size());
}


// Opens a cache entry for a blob or one of its chunks and returns a null reference when that is
// not possible, whether for lack of a blob cache, a refused entry or an exception. The caller then
// goes on without caching.
CRef<CWriter::CBlobStream> CCacheWriter::OpenBlobStream(CReaderRequestResult& result,
                                                        const CBlob_id& blob_id, int chunk_id,
                                                        const CProcessor& processor)
{
    if (!GetBlobCache()) {
        return CRef<CBlobStream>();
    }
    // a blob that cannot be cached is still loaded
    try {
        CLoadLockBlob blob(result, blob_id, chunk_id);
        int version = blob.GetKnownBlobVersion();
        // A negative version means that the blob lock does not know it, so a version loaded
        // separately is tried. If that is missing too, the entry is opened with the negative
        // version.
        if (version < 0) {
            CLoadLockBlobVersion known(result, blob_id, eAlreadyLoaded);
            if (known) {
                version = known.GetData();
            }
        }
        CRef<CCacheBlobStream> stream(new CCacheBlobStream(
            GetBlobCache(), GetBlobKey(blob_id), version, GetBlobSubkey(blob, chunk_id)));
        if (!stream->CanWrite()) {
            return CRef<CBlobStream>();
        }
        // The processor tag has to come before the blob data, so it is written before the stream
        // is given to the caller.
        WriteProcessorTag(**stream, processor);
        return CRef<CBlobStream>(stream.GetPointer());
    } catch (const std::exception&) {
        return CRef<CBlobStream>();
    }
}


// The byte writer is opened in the initializer list and may be null; then no stream is created and
// OpenBlobStream drops the object after asking CanWrite. A version of -1 is reported but does not
// stop the write.
CCacheBlobStream::CCacheBlobStream(ICache* cache, const std::string& key, int version,
                                   const std::string& subkey)
    : m_Cache(cache), m_Key(key), m_Version(version), m_Subkey(subkey),
      m_Writer(cache->OpenBlobWriter(key, version, subkey, 0, std::string())),
      m_Stream(nullptr)
{
    if (SCacheInfo::GetDebugLevel() > 0) {
        CReader::CDebugPrinter s("CCacheWriter");
        s << key << "," << subkey << "," << version;
    }
    if (version == -1) {
        ERR_POST("Cache:Write: " << key << "," << subkey << "," << -1);
    }
    if (m_Writer) {
        m_Stream = new CWStream(m_Writer);
    }
}

// A stream still present here means that Close was not reached, so the partial entry is removed.
CCacheBlobStream::~CCacheBlobStream(void)
{
    if (m_Stream) {
        Abort();
    }
    delete m_Writer;
}

// Needs an open stream, so it may run only once. The flush comes first, because a write error must
// be seen while the entry can still be dropped by Abort.
void CCacheBlobStream::Close(void)
{
    m_Stream->flush();
    if (m_Stream->fail()) {
        Abort();
        return;
    }
    delete m_Stream;
    m_Stream = nullptr;
    // deleting the byte writer completes the entry
    delete m_Writer;
    m_Writer = nullptr;
}

// The byte writer is deleted before the record is removed, because its deletion completes the
// entry; in the other order the partial entry would come back. Exceptions of the removal are
// swallowed, as this also runs from the destructor.
void CCacheBlobStream::Abort(void)
{
    delete m_Stream;
    m_Stream = nullptr;
    delete m_Writer;
    m_Writer = nullptr;
    try {
        m_Cache->RemoveRecord(m_Key, m_Version, m_Subkey);
    } catch (const std::exception&) {
    }
}


CWriter* CCacheWriterCF::CreateInstance(const std::string& driver, CVersionInfo version,
                                        const TPluginManagerParamTree* params) const
{
    return CSimpleClassFactoryImpl<CWriter, CCacheWriter>::CreateInstance(driver, version,
                                                                          params);
}

} // namespace objects

void VelbrinWriters_Register_Cache(void)
{
    GetStoredPluginManager<objects::CWriter>().RegisterWithEntryPoint(VORN_EntryPoint_CacheWriter);
}

} // namespace vorn

void VORN_EntryPoint_CacheWriter(
    vorn::CPluginManager<vorn::objects::CWriter>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CWriter>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::objects::CCacheWriterCF>(info_list, method);
}

// A second entry point name that forwards to the first, so both register the same class factory.
void VORN_EntryPoint_xwriter_cache(
    vorn::CPluginManager<vorn::objects::CWriter>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CWriter>::EEntryPointRequest method)
{
    VORN_EntryPoint_CacheWriter(info_list, method);
}
