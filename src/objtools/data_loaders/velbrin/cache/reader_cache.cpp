/*
 * Answers requests for sequence ids, blob ids, blob states and versions, and blob data from two
 * caches, one for ids and one for blobs, and defines the keys and byte layouts of their entries.
 * An id load locks its item, runs one query through CParseBuffer, parses the value and marks the
 * lock loaded with an expiration time. A return of false means the cache gave no usable answer; a
 * fixed-layout value cut short, or a blob with a wrong header, throws. Until the caches are set,
 * as InitializeCaches does, every load returns false. Blob loads also need a dispatcher, which
 * supplies processors and versions the cache cannot tell.
 */
#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>
#include <objtools/data_loaders/velbrin/cache/writer_cache.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>

#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <connect/vorn_conn_stream.hpp>
#include <corelib/vorn_param.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <corelib/plugin_manager_store.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/rwstream.hpp>
#include <corelib/vornstr.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

// Level 0, the default, prints nothing; above 0, each cache query made by CParseBuffer and each
// change of a current blob version is printed.
VORN_PARAM_DECL(int, VELBRIN, CACHE_DEBUG);
VORN_PARAM_DEF_EX(int, VELBRIN, CACHE_DEBUG, 0, fParam_NoThread, VELBRIN_CACHE_DEBUG);

// Part of every blob-ids subkey, so changing this text makes entries stored under the old one
// unreachable.
const char* const SCacheInfo::BLOB_IDS_SUBKEY = "Blobs8";
// Gives the constant storage only; its value comes from the class. ParseBlob_ids rejects a value
// that does not start with it.
const Uint4 SCacheInfo::BLOB_IDS_MAGIC;

namespace {

// The subkey a cache keeps whole.
const size_t kMaxSubkeyLength = 100;
// A whole blob rather than one of its chunks.
const int kMainChunkId = -1;

} // namespace

// The three overloads must agree: gi 12345 gives "12345" from a number, a CSeq_id or a handle, so
// an entry is found whichever form the caller holds. Ids that are not gis use their text form.
std::string SCacheInfo::GetIdKey(int gi)
{
    return std::to_string(gi);
}

std::string SCacheInfo::GetIdKey(const CSeq_id& id)
{
    return id.IsGi() ? std::to_string(id.GetGi()) : id.AsFastaString();
}

std::string SCacheInfo::GetIdKey(const CSeq_id_Handle& id)
{
    return id.IsGi() ? std::to_string(id.GetSeqId()->GetGi()) : id.AsString();
}

// Sat 4 with sat key 123 gives "4-123"; with sub-sat 2 it gives "4.2-123". A zero sub-sat is left
// out, so both the writing and the reading side must build the key here to match.
std::string SCacheInfo::GetBlobKey(const CBlob_id& blob_id)
{
    std::string key = std::to_string(blob_id.GetSat());
    if (blob_id.GetSubSat() != 0) {
        key += '.';
        key += std::to_string(blob_id.GetSubSat());
    }
    key += '-';
    key += std::to_string(blob_id.GetSatKey());
    return key;
}

// Builds the subkey for the blob ids seen through a selector. Without named accessions it is the
// plain constant, otherwise the names follow, each after a semicolon. `true_subkey` is written
// only when the text had to be cut, so the caller passes it in empty and may take an empty result
// as "nothing was cut".
void SCacheInfo::GetBlob_idsSubkey(const SAnnotSelector* sel, std::string& subkey,
                                   std::string& true_subkey)
{
    const SAnnotSelector::TNamedAnnotAccessions* names =
        sel ? sel->GetNamedAnnotAccessions() : nullptr;
    if (!names || names->empty()) {
        subkey = BLOB_IDS_SUBKEY;
        return;
    }
    size_t total = 0;
    for (const auto& name : *names) {
        // One extra for the semicolon in front of each name.
        total += name.first.size() + 1;
    }
    std::string text = BLOB_IDS_SUBKEY;
    // A long list gets a hash in front of its names, where the cut at the end cannot remove it.
    // The constant, ";#" and at most 16 hex digits take up to 24 characters, which leaves at least
    // 76 of the 100 for the start of the names.
    if (total > kMaxSubkeyLength) {
        Uint8 hash = 5381;
        for (const auto& name : *names) {
            // Mixing in each length keeps the name boundaries in the hash, so "ab","c" and
            // "a","bc" do not feed it the same sequence. Overflow wraps, as unsigned arithmetic
            // does.
            hash = hash * 17 + name.first.size();
            for (unsigned char c : name.first) {
                hash = hash * 17 + c;
            }
        }
        // Sixteen hex digits hold any 64-bit value, and one more place takes the terminating zero.
        char hex[17];
        std::snprintf(hex, sizeof(hex), "%llx", (unsigned long long) hash);
        text += ";#";
        text += hex;
    }
    for (const auto& name : *names) {
        text += ';';
        text += name.first;
    }
    if (total > kMaxSubkeyLength) {
        // Hash and cut together can still coincide for two lists, so the full text goes back to
        // the caller, and ParseBlob_ids compares it with the copy kept in the value.
        true_subkey = text;
        subkey = text.substr(0, kMaxSubkeyLength);
    }
    else {
        subkey = text;
    }
}

// Takes the split version from the blob's split info only for ordinary chunks. The main blob and
// the delayed main chunk are answered before that, so they need no split info.
std::string SCacheInfo::GetBlobSubkey(CLoadLockBlob& blob, int chunk_id)
{
    if (chunk_id == kMainChunkId) {
        return std::string();
    }
    if (chunk_id == CTSE_Chunk_Info::kDelayedMainChunkId) {
        return "ext";
    }
    return GetBlobSubkey(blob.GetSplitInfo().GetSplitVersion(), chunk_id);
}

// Chunk 3 of split version 1 gives "3-1", the main blob gives an empty subkey and the delayed main
// chunk gives "ext". With the split version in the name, chunks of different splits of one blob
// stay apart.
std::string SCacheInfo::GetBlobSubkey(int split_version, int chunk_id)
{
    if (chunk_id == kMainChunkId) {
        return std::string();
    }
    if (chunk_id == CTSE_Chunk_Info::kDelayedMainChunkId) {
        return "ext";
    }
    return std::to_string(chunk_id) + '-' + std::to_string(split_version);
}

int SCacheInfo::GetDebugLevel(void)
{
    // Built on the first call and kept, so later calls reuse the same parameter object.
    static CParam<SVornParamDesc_VELBRIN_CACHE_DEBUG> s_Value;
    return s_Value.Get();
}

// Appends the value with its highest byte first, whatever the byte order of the machine: 258 is
// stored as 0, 0, 1, 2. GetInt4 is its exact inverse, and a change to one needs the same change to
// the other.
void SCacheInfo::StoreInt4(std::string& out, Int4 value)
{
    // Shifting is done on the unsigned form so that a negative value brings in no sign bits.
    Uint4 v = Uint4(value);
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

// High half first: 4294967296 becomes the 4-byte values 1 and 0. ParseInt8 relies on this order.
void SCacheInfo::StoreInt8(std::string& out, Int8 value)
{
    StoreInt4(out, Int4(Uint4(Uint8(value) >> 32)));
    StoreInt4(out, Int4(Uint4(Uint8(value))));
}

void SCacheInfo::StoreBool(std::string& out, bool value)
{
    out += char(value ? 1 : 0);
}

// Writes a 4-byte length and then the raw bytes, so "abc" becomes 0, 0, 0, 3, a, b, c. No
// terminator is written, and the text may itself hold zero bytes.
void SCacheInfo::StoreString(std::string& out, const std::string& value)
{
    // The length field has 32 bits; a longer string would be stored with a wrapped length and
    // shift everything read after it.
    if (value.size() > 0xFFFFFFFFu) {
        VORN_THROW(CLoaderException, eLoaderFailed, "Uint4 overflow");
    }
    StoreInt4(out, Int4(Uint4(value.size())));
    out += value;
}

Int4 SCacheInfo::GetInt4(const char* bytes)
{
    // Plain char may be signed, in which case a byte of 0xFF would turn into -1 and set all the
    // higher bits of the result.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    return Int4((Uint4(p[0]) << 24) | (Uint4(p[1]) << 16) | (Uint4(p[2]) << 8) | Uint4(p[3]));
}

Int4 SCacheInfo::ParseInt4(IValueSource& source)
{
    return GetInt4(source.x_NextBytes(4));
}

Int8 SCacheInfo::ParseInt8(IValueSource& source)
{
    // Each half goes through Uint4 before it is widened. Without that, a low half with its top bit
    // set would be sign-extended and overwrite the high half with ones.
    Uint8 high = Uint4(ParseInt4(source));
    Uint8 low = Uint4(ParseInt4(source));
    return Int8((high << 32) | low);
}

bool SCacheInfo::ParseBool(IValueSource& source)
{
    return *source.x_NextBytes(1) != 0;
}

std::string SCacheInfo::ParseString(IValueSource& source)
{
    // the length is outside input: the string grows by what arrives
    Uint4 size = Uint4(ParseInt4(source));
    std::string ret;
    while (size > 0) {
        // Asks for at most kMaxBlock bytes at a time, since a source fed by a reader throws on a
        // larger request. Each block is copied at once because the next call may overwrite it. A
        // false length thus ends in an overflow exception as soon as the bytes run out, with no
        // big allocation beforehand.
        size_t block = size < Uint4(kMaxBlock) ? size : size_t(kMaxBlock);
        ret.append(source.x_NextBytes(block), block);
        size -= Uint4(block);
    }
    return ret;
}

std::string SCacheInfo::StoreBlob_ids(const CFixedBlob_ids& blob_ids,
                                      const std::string& true_subkey)
{
    CCacheWriter::CStoreBuffer buffer;
    buffer.StoreBlob_ids(blob_ids, true_subkey);
    // The size is passed along because the binary data may contain zero bytes.
    return std::string(buffer.data(), buffer.size());
}

// Reads magic, state and count, then the records, then the full subkey if one was cut, and
// requires the value to end there. `blob_ids` is assigned only on complete success, so a false
// return leaves it as it was; a value that ends early throws from the source instead.
bool SCacheInfo::ParseBlob_ids(IValueSource& source, const std::string& true_subkey,
                               CFixedBlob_ids& blob_ids)
{
    if (Uint4(ParseInt4(source)) != BLOB_IDS_MAGIC) {
        return false;
    }
    int state = ParseInt4(source);
    Uint4 count = Uint4(ParseInt4(source));
    CFixedBlob_ids::TList list;
    // the count is outside input: no room is taken for it in advance
    for (Uint4 i = 0; i < count; ++i) {
        // These four reads follow the stored order, which has the sub-sat before the sat key,
        // while the CBlob_id constructor takes the sat key first. They stand as separate
        // statements because the order of evaluation inside an argument list is not fixed.
        int sat = ParseInt4(source);
        int sub_sat = ParseInt4(source);
        int sat_key = ParseInt4(source);
        int contents = ParseInt4(source);
        CBlob_Info info(CConstRef<CBlob_id>(new CBlob_id(sat, sat_key, sub_sat)), contents);
        Uint4 name_count = Uint4(ParseInt4(source));
        // Created only once a name or an annotation record turns up, so a blob without either
        // carries no annotation info at all.
        CRef<CBlob_Annot_Info> annot;
        for (Uint4 j = 0; j < name_count; ++j) {
            if (!annot) {
                annot.Reset(new CBlob_Annot_Info);
            }
            annot->AddNamedAnnotName(ParseString(source));
        }
        // The annotation records are serialized back to back inside one length-prefixed string.
        // Its size marks where they end, so the loop below can read until the end of the data
        // without running into the next blob's fields.
        std::string ber = ParseString(source);
        if (!ber.empty()) {
            if (!annot) {
                annot.Reset(new CBlob_Annot_Info);
            }
            std::unique_ptr<CObjectIStream> in(
                CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, ber.data(), ber.size()));
            while (!in->EndOfData()) {
                CRef<CID2S_Seq_annot_Info> annot_info(new CID2S_Seq_annot_Info);
                in->Read(annot_info.GetPointer(), CID2S_Seq_annot_Info::GetTypeInfo());
                annot->AddAnnotInfo(*annot_info);
            }
        }
        if (annot) {
            info.SetAnnotInfo(annot);
        }
        list.push_back(info);
    }
    // Tells apart two name lists whose shortened subkeys are equal: a stored text that differs is
    // treated as a miss. With an empty `true_subkey` nothing is read here, and a value that does
    // carry a text fails the next check.
    if (!true_subkey.empty() && ParseString(source) != true_subkey) {
        return false;
    }
    // Leftover bytes mean the value was not written in the layout just read, so nothing parsed
    // from it is used.
    if (!source.Done()) {
        return false;
    }
    blob_ids = CFixedBlob_ids(eTakeOwnership, list, state);
    return true;
}


// ---------------------------------------------------------------------------
// Cache parameters

namespace {

typedef TPluginManagerParamTree TParams;

// Looks at direct children only and returns the first match. A null node yields null, so look-ups
// can be chained without a test in between.
const TParams* s_FindChild(const TParams* node, const std::string& name, bool nocase)
{
    if (!node) {
        return nullptr;
    }
    for (const auto& child : node->GetChildren()) {
        if (nocase ? NStr::EqualNocase(child->GetKey(), name) : child->GetKey() == name) {
            return child.get();
        }
    }
    return nullptr;
}

TParams* s_FindChild(TParams* node, const std::string& name)
{
    // The cast only gives back the write access the caller already had, since the tree came in as
    // non-const.
    return const_cast<TParams*>(s_FindChild(static_cast<const TParams*>(node), name, true));
}

// Any existing entry wins, even one with an empty value, and its key is matched without regard to
// case.
void s_SetDefault(TParams& node, const char* key, const char* value)
{
    if (!s_FindChild(&node, key)) {
        node.AddNode(TParams::TValueType(key, value));
    }
}

} // namespace

// Returns a completed copy of the section for one cache, which the caller owns; the input tree is
// not changed. Null means that the cache is switched off. A missing section is not the same as
// off: it produces a tree made up of defaults.
TPluginManagerParamTree* GetCacheParams(const TPluginManagerParamTree* params,
                                        SCacheInfo::EReaderOrWriter reader_or_writer,
                                        SCacheInfo::EIdOrBlob id_or_blob)
{
    const char* section_name = id_or_blob == SCacheInfo::eIdCache ? "id_cache" : "blob_cache";
    const TParams* section = s_FindChild(params, section_name, true);
    if (section) {
        const TParams* driver = s_FindChild(section, "driver", true);
        // An entry "driver" that is present but empty is the way to turn this cache off. An absent
        // entry falls through to the default driver below.
        if (driver && driver->GetValue().value.empty()) {
            return nullptr;
        }
    }
    std::unique_ptr<TParams> ret(section ? new TParams(*section)
                                         : new TParams(TParams::TValueType(section_name, "")));
    s_SetDefault(*ret, "driver", "bdb");
    std::string driver_name = s_FindChild(ret.get(), "driver")->GetValue().value;
    // The remaining settings belong to a child node named after the driver, not to the section
    // itself. With the driver "bdb" and no "bdb" node, an empty one is added and then filled with
    // the defaults.
    TParams* driver = s_FindChild(ret.get(), driver_name);
    if (!driver) {
        driver = ret->AddNode(TParams::TValueType(driver_name, ""));
    }
    static const char* const kDefaults[][2] = {
        {"keep_versions", "all"}, {"write_sync", "no"}, {"path", ".velbrin_cache"},
        {"mem_size", "20M"}, {"log_file_max", "20M"}, {"purge_batch_sleep", "500"},
        {"purge_thread_delay", "3600"}, {"purge_clean_log", "16"},
        {"connection_max_retries", "0"}, {"connection_timeout", "0.3"},
        {"communication_timeout", "0.1"}, {"max_connection_pool_size", "30"},
        {"max_find_lbname_retries", "2"}, {"retry_delay", "0.001"},
    };
    for (const auto& d : kDefaults) {
        s_SetDefault(*driver, d[0], d[1]);
    }
    // Names, timeouts and timestamp modes differ by kind of cache. As these are defaults too, a
    // value already given in the driver's node is kept.
    if (id_or_blob == SCacheInfo::eIdCache) {
        s_SetDefault(*driver, "name", "ids");
        s_SetDefault(*driver, "timeout", "172800");
        s_SetDefault(*driver, "timestamp", "subkey check_expiration");
        s_SetDefault(*driver, "page_size", "small");
    }
    else {
        s_SetDefault(*driver, "name", "blobs");
        s_SetDefault(*driver, "timeout", "432000");
        s_SetDefault(*driver, "timestamp", "onread expire_not_used");
    }
    // By default purging runs for a cache opened on the reader's behalf and stays off for one
    // opened for a writer.
    s_SetDefault(*driver, "purge_thread",
                 reader_or_writer == SCacheInfo::eCacheReader ? "yes" : "no");
    return ret.release();
}


// ---------------------------------------------------------------------------
// One look-up of the cache reader

namespace {

// The largest Uint4 plays two parts: as an age it means the cache reported none, and as an
// expiration time it tells LoadChunk that the version found must not be relied on yet.
const Uint4 kNoAge = 4294967295u;

// Runs one cache query in its constructor and hands out the value piece by piece. The bytes sit
// either in m_Buffer, with m_Ptr set, or behind the query's reader, with m_Ptr null; each method
// serves both cases. The query holds a pointer into the object's own buffer, so an instance must
// stay where it was built and cannot be copied around.
class CParseBuffer : public SCacheInfo::IValueSource
{
public:
    /// With `current_version`, the cache is asked for the item's current
    /// version, stored there (0 when the cache cannot tell).
    CParseBuffer(CReaderRequestResult& result, ICache* cache, const std::string& key,
                 const std::string& subkey, int version = 0, int* current_version = nullptr,
                 bool age_limit = true)
        : m_Ptr(nullptr), m_Size(0)
    {
        m_Query.buffer = m_Buffer;
        m_Query.buffer_size = sizeof(m_Buffer);
        // Left out when a blob is read by its exact version: the version already settles which
        // data is wanted, whatever its age.
        if (age_limit) {
            m_Query.max_age = result.GetIdExpirationTimeout(VBL::eExpiration_Regular);
        }
        m_Query.return_current_version = current_version != nullptr;
        cache->QueryBlob(key, version, subkey, m_Query);
        if (SCacheInfo::GetDebugLevel() > 0) {
            CReader::CDebugPrinter s("CCacheReader");
            s << "Read" << (current_version ? "V" : "") << ": " << key << "," << subkey;
            if (!current_version) {
                s << "," << version;
            }
            s << (m_Query.blob_found ? " found" : " not found");
            if (current_version && m_Query.current_version_supported) {
                s << ", ver=" << m_Query.current_version;
            }
            s << ", age=" << int(m_Query.actual_age);
        }
        // Counts the item's age against its lifetime: if a new item would expire at 1000 and this
        // one is 300 old, it expires at 700. The comparison keeps the unsigned subtraction from
        // wrapping when the age is the larger number.
        m_ExpirationTime = result.GetNewIdExpirationTime(VBL::eExpiration_Regular);
        if (m_Query.actual_age != kNoAge) {
            m_ExpirationTime = m_Query.actual_age > m_ExpirationTime
                ? kNoAge : m_ExpirationTime - m_Query.actual_age;
        }
        if (current_version) {
            if (m_Query.current_version_supported) {
                *current_version = m_Query.current_version;
            }
            else {
                *current_version = 0;
                // Without a version from the cache the data cannot be taken as current, so it is
                // marked with the value that LoadChunk tests for.
                m_ExpirationTime = kNoAge;
            }
        }
        // Found without a reader means that the whole value fitted into m_Buffer. Otherwise m_Ptr
        // stays null and the methods below turn to the reader.
        if (m_Query.blob_found && !m_Query.reader) {
            m_Ptr = m_Buffer;
            m_Size = m_Query.blob_size;
        }
    }

    bool Found(void) const { return m_Query.blob_found; }
    VBL::TExpirationTime GetExpirationTime(void) const { return m_ExpirationTime; }

    // Returns exactly `count` bytes or throws. When reading through the reader, the bytes land in
    // m_Buffer and the next call overwrites them, so callers must use or copy them first; a
    // request larger than the buffer is refused there. A query that found nothing throws as well.
    const char* x_NextBytes(size_t count) override
    {
        if (m_Ptr) {
            if (m_Size < count) {
                x_Overflow();
            }
            const char* ret = m_Ptr;
            m_Ptr += count;
            m_Size -= count;
            return ret;
        }
        if (!m_Query.reader || count > sizeof(m_Buffer)) {
            x_Overflow();
        }
        size_t done = 0;
        // A reader may deliver fewer bytes than asked for, so reading goes on until the count is
        // met. An end or an error before that means the value is too short.
        while (done < count) {
            size_t got = 0;
            ERW_Result rw = m_Query.reader->Read(m_Buffer + done, count - done, &got);
            if (rw != eRW_Success || got == 0) {
                x_Overflow();
            }
            done += got;
        }
        return m_Buffer;
    }

    // With a reader, the end shows only by trying to read one more byte. If there is one, it is
    // consumed, so after a false result the value must not be parsed any further. This must also
    // run before the caller is finished with the connection.
    bool Done(void) override
    {
        if (m_Ptr) {
            return m_Size == 0;
        }
        if (!m_Query.reader) {
            return true;
        }
        char c;
        size_t got = 0;
        return m_Query.reader->Read(&c, 1, &got) == eRW_Eof && got == 0;
    }

    // Returns what has not been read yet, not the value from its beginning, and leaves nothing
    // behind for a later call.
    std::string FullString(void)
    {
        if (m_Ptr) {
            std::string ret(m_Ptr, m_Size);
            m_Ptr += m_Size;
            m_Size = 0;
            return ret;
        }
        std::string ret;
        if (m_Query.reader) {
            char buf[4096];
            size_t got = 0;
            while (m_Query.reader->Read(buf, sizeof(buf), &got) == eRW_Success && got) {
                ret.append(buf, got);
                got = 0;
            }
        }
        return ret;
    }

    bool CurrentVersionKnown(void) const { return m_Query.current_version_supported; }
    bool AgeKnown(void) const { return m_Query.actual_age != kNoAge; }

    /// The value as a byte stream for a processor.
    std::unique_ptr<std::istream> OpenStream(void)
    {
        // This stream draws on the query's reader, so the CParseBuffer has to outlive it. The
        // in-memory case below copies the remaining bytes into a stream of its own.
        if (m_Query.reader) {
            return std::unique_ptr<std::istream>(new CReaderIStream(*m_Query.reader));
        }
        return std::unique_ptr<std::istream>(
            new std::istringstream(std::string(m_Ptr ? m_Ptr : "", m_Size)));
    }

private:
    class CReaderIStream : public std::istream
    {
    public:
        // The base class is constructed before m_Buf exists, so it starts with a null buffer.
        // Calling init afterwards attaches the finished buffer and clears the error state that the
        // null one had set.
        explicit CReaderIStream(IReader& reader) : std::istream(nullptr), m_Buf(&reader, nullptr)
        {
            init(&m_Buf);
        }
    private:
        CRWStreambuf m_Buf;
    };

    [[noreturn]] static void x_Overflow(void)
    {
        VORN_THROW(CLoaderException, eLoaderFailed, "parse buffer overflow");
    }

    char                 m_Buffer[SCacheInfo::kMaxBlock];
    SBlobQuery   m_Query;
    VBL::TExpirationTime m_ExpirationTime;
    const char*          m_Ptr;
    size_t               m_Size;
};

} // namespace


// ---------------------------------------------------------------------------
// The cache reader

CCacheReader::CCacheReader(void)
    : m_JoinedBlobVersion(2)
{
    SetMaximumConnections(1);
}

CCacheReader::CCacheReader(const TPluginManagerParamTree* params, const std::string& driver_name)
    : m_JoinedBlobVersion(2)
{
    CConfig conf(params);
    // Switching this off in the driver's section sets the state to 0 from the start, so LoadChunk
    // never tries to get version and data in one query. A missing entry counts as on.
    if (!conf.GetBool(driver_name, "joined_blob_version", CConfig::eErrAction_NoThrow, true)) {
        m_JoinedBlobVersion = 0;
    }
    SetMaximumConnections(1);
}

CCacheReader::~CCacheReader(void)
{
    ResetCache();
}

// Builds the completed parameter tree and lets the plugin manager create the driver that it names.
// Null is a normal result for a cache that is switched off, and callers must allow for it.
ICache* CCacheReader::CreateCache(const TPluginManagerParamTree* params,
                                  EReaderOrWriter reader_or_writer, EIdOrBlob id_or_blob)
{
    std::unique_ptr<TPluginManagerParamTree> cache_params(
        GetCacheParams(params, reader_or_writer, id_or_blob));
    if (!cache_params) {
        return nullptr;
    }
    CPluginManager<ICache>& manager = GetStoredPluginManager<ICache>();
    const TParams* driver = s_FindChild(cache_params.get(), "driver", false);
    if (!driver) {
        return nullptr;
    }
    return manager.CreateInstanceFromList(cache_params.get(), driver->GetValue().value,
                                          CInterfaceVersion<ICache>::GetVersion());
}

// Finds or creates both caches independently, so either can end up null while the other works.
// Sharing is tried first, and only a cache that was not found gets created, then registered so
// that a later caller with matching parameters may find it.
void CCacheHolder::InitializeCaches(CReaderCacheManager& cache_manager,
                                    const TPluginManagerParamTree* params,
                                    SCacheInfo::EReaderOrWriter reader_or_writer)
{
    // Accepts either a tree with a "cache" child or the "cache" node itself. If neither applies,
    // `node` stays null and GetCacheParams works from defaults.
    const TParams* node = s_FindChild(params, "cache", false);
    if (!node && params && params->GetKey() == "cache") {
        node = params;
    }
    std::unique_ptr<TParams> id_params(GetCacheParams(node, reader_or_writer, SCacheInfo::eIdCache));
    std::unique_ptr<TParams> blob_params(
        GetCacheParams(node, reader_or_writer, SCacheInfo::eBlobCache));
    // Read from the section itself, not from the driver's node, and taken as true when absent.
    // Turning it off skips the search for an existing cache, but a newly created one is still
    // registered.
    auto share = [](const TParams* p) {
        const TParams* entry = s_FindChild(p, "share_cache", true);
        return entry ? NStr::StringToBool(entry->GetValue().value) : true;
    };
    ICache* id_cache = nullptr;
    ICache* blob_cache = nullptr;
    if (id_params && share(id_params.get())) {
        id_cache = cache_manager.FindCache(CReaderCacheManager::fCache_Id, id_params.get());
    }
    if (blob_params && share(blob_params.get())) {
        blob_cache = cache_manager.FindCache(CReaderCacheManager::fCache_Blob, blob_params.get());
    }
    if (id_params && !id_cache) {
        id_cache = CCacheReader::CreateCache(node, reader_or_writer, SCacheInfo::eIdCache);
        if (id_cache) {
            cache_manager.RegisterCache(*id_cache, CReaderCacheManager::fCache_Id);
        }
    }
    if (blob_params && !blob_cache) {
        blob_cache = CCacheReader::CreateCache(node, reader_or_writer, SCacheInfo::eBlobCache);
        if (blob_cache) {
            cache_manager.RegisterCache(*blob_cache, CReaderCacheManager::fCache_Blob);
        }
    }
    // Set even when null, which replaces any earlier cache and makes the loads that depend on it
    // return false.
    SetIdCache(id_cache);
    SetBlobCache(blob_cache);
}

void CCacheReader::InitializeCache(CReaderCacheManager& cache_manager,
                                   const TPluginManagerParamTree* params)
{
    InitializeCaches(cache_manager, params, eCacheReader);
}

void CCacheReader::ResetCache(void)
{
    SetIdCache(nullptr);
    SetBlobCache(nullptr);
}

// One connection is the limit, which is why the loads release theirs before they start another
// look-up or call the dispatcher.
int CCacheReader::GetMaximumConnectionsLimit(void) const
{
    return 1;
}

int CCacheReader::GetRetryCount(void) const
{
    return 2;
}

bool CCacheReader::MayBeSkippedOnErrors(void) const
{
    return true;
}

void CCacheReader::x_AddConnectionSlot(TConn)
{
}

// Dropping the slot drops both caches. Connecting a slot does not bring them back; they have to be
// set again, for instance through InitializeCache.
void CCacheReader::x_RemoveConnectionSlot(TConn)
{
    ResetCache();
}

void CCacheReader::x_DisconnectAtSlot(TConn, bool)
{
}

void CCacheReader::x_ConnectAtSlot(TConn)
{
}

// Fills the caller's lock from a value made of a count followed by that many serialized ids. The
// whole value is fetched first, because the object stream decodes from one block of memory. If
// decoding throws, the lock is not yet marked as loaded.
bool CCacheReader::ReadSeq_ids(CReaderRequestResult& result, const std::string& key,
                               CLoadLockSeqIds& lock)
{
    if (!GetIdCache()) {
        return false;
    }
    if (lock.IsLoaded()) {
        return true;
    }
    CReaderAllocatedConnection conn(result, this);
    CParseBuffer buffer(result, GetIdCache(), key, GetSeq_idsSubkey());
    if (!buffer.Found()) {
        conn.Release();
        return false;
    }
    std::string value = buffer.FullString();
    CFixedSeq_ids::TList ids;
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, value.data(), value.size()));
        Uint4 count = in->ReadUint4();
        // the count is outside input: the list grows with what is read
        for (Uint4 i = 0; i < count; ++i) {
            CSeq_id id;
            in->Read(&id, CSeq_id::GetTypeInfo());
            ids.push_back(CSeq_id_Handle::GetHandle(id));
        }
    }
    conn.Release();
    lock.SetLoadedFor(CFixedSeq_ids(eTakeOwnership, ids), buffer.GetExpirationTime());
    return true;
}

// LoadSeq_idSeq_ids takes its own lock on the same id, so its result is ignored and the caller's
// lock is asked instead. Callers can then read the ids and their expiration time straight from the
// lock they hold.
bool CCacheReader::x_LoadSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                 CLoadLockSeqIds& lock)
{
    if (!lock.IsLoaded()) {
        LoadSeq_idSeq_ids(result, seq_id);
    }
    return lock.IsLoaded();
}

bool CCacheReader::LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockSeqIds lock(result, seq_id);
    return ReadSeq_ids(result, GetIdKey(seq_id), lock);
}

bool CCacheReader::LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                      const SAnnotSelector* sel)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockBlobIds lock(result, seq_id, sel);
    if (lock.IsLoaded()) {
        return true;
    }
    CReaderAllocatedConnection conn(result, this);
    // Both start out empty; `true_subkey` stays so unless the name list was too long, and
    // ParseBlob_ids depends on that.
    std::string subkey, true_subkey;
    GetBlob_idsSubkey(sel, subkey, true_subkey);
    CParseBuffer buffer(result, GetIdCache(), GetIdKey(seq_id), subkey);
    CFixedBlob_ids blob_ids;
    if (!buffer.Found() || !ParseBlob_ids(buffer, true_subkey, blob_ids)) {
        conn.Release();
        return false;
    }
    conn.Release();
    lock.SetLoadedFor(blob_ids, buffer.GetExpirationTime());
    return true;
}

// Tries the entry stored for the gi first and, if it is missing or has bytes left over, derives
// the gi from the cached list of sequence ids.
bool CCacheReader::LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockGi lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    {
        CReaderAllocatedConnection conn(result, this);
        CParseBuffer buffer(result, GetIdCache(), GetIdKey(seq_id), GetGiSubkey());
        if (buffer.Found()) {
            Int8 gi = ParseInt8(buffer);
            // The value is stored in 8 bytes but has to fit in 4. For 2147483648 the round trip
            // through Int4 gives -2147483648, which differs, so it throws rather than return
            // another sequence's gi.
            if (gi != Int8(Int4(gi))) {
                VORN_THROW(CLoaderException, eLoaderFailed, "64-bit gi overflow");
            }
            bool done = buffer.Done();
            conn.Release();
            if (done) {
                CReaderRequestResult::TSequenceGi data;
                data.found = true;
                data.gi = TGi(gi);
                lock.SetLoadedFor(data, buffer.GetExpirationTime());
                return true;
            }
        }
        else {
            conn.Release();
        }
    }
    CLoadLockSeqIds ids_lock(result, seq_id);
    if (!x_LoadSeq_ids(result, seq_id, ids_lock)) {
        return false;
    }
    result.SetLoadedGiFromSeqIds(seq_id, ids_lock);
    return true;
}

bool CCacheReader::LoadSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockAcc lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    {
        CReaderAllocatedConnection conn(result, this);
        CParseBuffer buffer(result, GetIdCache(), GetIdKey(seq_id), GetAccVerSubkey());
        if (buffer.Found()) {
            std::string text = buffer.FullString();
            conn.Release();
            CReaderRequestResult::TSequenceAcc data;
            data.found = true;
            // An empty text is an answer, not a miss: the sequence is recorded as found with no
            // accession, and the fallback below is not tried.
            if (!text.empty()) {
                data.accession = CSeq_id_Handle::GetHandle(text);
            }
            lock.SetLoadedFor(data, buffer.GetExpirationTime());
            return true;
        }
        conn.Release();
    }
    CLoadLockSeqIds ids_lock(result, seq_id);
    if (!x_LoadSeq_ids(result, seq_id, ids_lock)) {
        return false;
    }
    result.SetLoadedAccFromSeqIds(seq_id, ids_lock);
    return true;
}

bool CCacheReader::LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockLabel lock(result, seq_id);
    if (lock.IsLoaded()) {
        return true;
    }
    {
        CReaderAllocatedConnection conn(result, this);
        CParseBuffer buffer(result, GetIdCache(), GetIdKey(seq_id), GetLabelSubkey());
        if (buffer.Found()) {
            std::string label = buffer.FullString();
            conn.Release();
            lock.SetLoadedFor(label, buffer.GetExpirationTime());
            return true;
        }
        conn.Release();
    }
    // Without a stored label, one is picked from the cached ids. It takes over their expiration
    // time, since it is only as fresh as the list it came from.
    CLoadLockSeqIds ids_lock(result, seq_id);
    if (!x_LoadSeq_ids(result, seq_id, ids_lock)) {
        return false;
    }
    lock.SetLoadedFor(ids_lock.GetData().FindLabel(), ids_lock.GetExpirationTime());
    return true;
}

namespace {

// A value of fixed fields: what `parse` takes from the buffer is set only
// when nothing follows it.
template<class TLock, class TParse>
bool s_LoadFixed(CCacheReader& reader, CReaderRequestResult& result, TLock& lock,
                 const std::string& key, const char* subkey, TParse parse)
{
    if (lock.IsLoaded()) {
        return true;
    }
    CReaderAllocatedConnection conn(result, &reader);
    CParseBuffer buffer(result, reader.GetIdCache(), key, subkey);
    if (!buffer.Found()) {
        conn.Release();
        return false;
    }
    typename TLock::TData data = parse(buffer);
    // Has to come before the release, as it may still read from the cache.
    bool done = buffer.Done();
    conn.Release();
    if (!done) {
        return false;
    }
    lock.SetLoadedFor(data, buffer.GetExpirationTime());
    return true;
}

} // namespace

bool CCacheReader::LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockTaxId lock(result, seq_id);
    return s_LoadFixed(*this, result, lock, GetIdKey(seq_id), GetTaxIdSubkey(),
                       [](CParseBuffer& b) { return ParseInt4(b); });
}

// Looks under the id itself, then under its gi, and copies a hash found there to the original id
// along with its expiration time. The nested call is made with a gi, which returns before this
// fallback, so the recursion goes one level deep at most.
bool CCacheReader::LoadSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockHash lock(result, seq_id);
    if (s_LoadFixed(*this, result, lock, GetIdKey(seq_id), GetHashSubkey(),
                    [](CParseBuffer& b) {
                        CReaderRequestResult::TSequenceHash data;
                        // The three fields are read in stored order: hash, found, hash known.
                        // Reordering these lines would assign the bytes to the wrong fields.
                        data.hash = ParseInt4(b);
                        data.found = ParseBool(b);
                        data.hash_known = ParseBool(b);
                        return data;
                    })) {
        return true;
    }
    if (seq_id.IsGi()) {
        return false;
    }
    // The lock is taken before the load so that the gi can be read from it afterwards. A gi of 0
    // means the sequence has none, and then there is nothing more to look up.
    CLoadLockGi gi_lock(result, seq_id);
    LoadSeq_idGi(result, seq_id);
    if (!gi_lock.IsLoaded() || gi_lock.GetData().gi == 0) {
        return false;
    }
    CSeq_id_Handle gi_handle = CSeq_id_Handle::GetHandle(gi_lock.GetData().gi);
    CLoadLockHash gi_hash(result, gi_handle);
    LoadSequenceHash(result, gi_handle);
    if (!gi_hash.IsLoaded()) {
        return false;
    }
    lock.SetLoadedFor(gi_hash.GetData(), gi_hash.GetExpirationTime());
    return true;
}

bool CCacheReader::LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockLength lock(result, seq_id);
    return s_LoadFixed(*this, result, lock, GetIdKey(seq_id), GetLengthSubkey(),
                       [](CParseBuffer& b) { return TSeqPos(Uint4(ParseInt4(b))); });
}

bool CCacheReader::LoadSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    if (!GetIdCache()) {
        return false;
    }
    CLoadLockType lock(result, seq_id);
    return s_LoadFixed(*this, result, lock, GetIdKey(seq_id), GetTypeSubkey(),
                       [](CParseBuffer& b) {
                           CReaderRequestResult::TSequenceType data;
                           // Only the molecule type is stored, so the presence of the entry itself
                           // is what says the sequence was found.
                           data.found = true;
                           data.mol_type = CSeq_inst::TMol(ParseInt4(b));
                           return data;
                       });
}

namespace {

// A blob's state or version: one 4-byte value under the blob key, handed
// to the request result's setter that also saves it.
template<class TLock>
bool s_LoadBlobInt(CCacheReader& reader, CReaderRequestResult& result, const CBlob_id& blob_id,
                   const char* subkey,
                   void (CReaderRequestResult::*set_and_save)(const CBlob_id&, int))
{
    // These small values live in the id cache under the blob's key, not in the blob cache, so they
    // can be had even when no blob cache is set.
    if (!reader.GetIdCache()) {
        return false;
    }
    TLock lock(result, blob_id);
    if (lock.IsLoaded()) {
        return true;
    }
    CReaderAllocatedConnection conn(result, &reader);
    CParseBuffer buffer(result, reader.GetIdCache(), SCacheInfo::GetBlobKey(blob_id), subkey);
    if (!buffer.Found()) {
        conn.Release();
        return false;
    }
    int value = SCacheInfo::ParseInt4(buffer);
    bool done = buffer.Done();
    // Released before the setter runs, because saving the value is further work that does not need
    // this connection.
    conn.Release();
    if (!done) {
        return false;
    }
    (result.*set_and_save)(blob_id, value);
    return true;
}

} // namespace

bool CCacheReader::LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    return s_LoadBlobInt<CLoadLockBlobState>(*this, result, blob_id, GetBlobStateSubkey(),
                                             &CReaderRequestResult::SetAndSaveBlobState);
}

bool CCacheReader::LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    return s_LoadBlobInt<CLoadLockBlobVersion>(*this, result, blob_id, GetBlobVersionSubkey(),
                                               &CReaderRequestResult::SetAndSaveBlobVersion);
}

bool CCacheReader::LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    // A whole blob takes the same path as a chunk; the special chunk number only leads to an empty
    // subkey.
    return LoadChunk(result, blob_id, kMainChunkId);
}

namespace {

} // namespace

// The stream must begin with the processor type and the processor's magic number; what follows is
// left for that processor to read. A missing dispatcher or a mismatch in either number throws, so
// data is never handed to a processor that did not claim its format.
void CCacheReader::x_ProcessBlob(CReaderRequestResult& result, const CBlob_id& blob_id,
                                 int chunk_id, std::istream& stream)
{
    // the stored tag names the processor that wrote the blob
    const int processor_type = ReadInt(stream);
    if (!GetDispatcher()) {
        VORN_THROW(CLoaderException, eLoaderFailed, "CCacheReader: no dispatcher");
    }
    const CProcessor& processor = GetDispatcher()->GetProcessor(processor_type);
    // Checks that the processor handed back really is the one asked for.
    if (processor.GetType() != processor_type) {
        VORN_THROW(CLoaderException, eLoaderFailed,
                   "CCacheReader::LoadChunk: invalid processor type: " +
                   std::to_string(processor_type));
    }
    const int magic = ReadInt(stream);
    if (Uint4(magic) != processor.GetMagic()) {
        VORN_THROW(CLoaderException, eLoaderFailed,
                   "CCacheReader::LoadChunk: invalid processor magic number: " +
                   std::to_string(magic));
    }
    processor.ProcessStream(result, blob_id, chunk_id, stream);
}

// Allocates a connection of its own, so callers release theirs first. It also uses the blob cache
// without a test, which LoadChunk has made beforehand.
void CCacheReader::x_SetBlobVersionAsCurrent(CReaderRequestResult& result, const std::string& key,
                                             const std::string& subkey, int version)
{
    if (GetDebugLevel() > 0) {
        CDebugPrinter s("CCacheReader");
        s << "SetBlobVersionAsCurrent(" << key << ", " << subkey << ", " << version << ")";
    }
    CReaderAllocatedConnection conn(result, this);
    GetBlobCache()->MakeVersionCurrent(key, subkey, version);
    conn.Release();
}

// With a known version, a single read of exactly that version decides. Otherwise the cache is
// first asked for the data and its current version together, and if this does not settle the
// matter the dispatcher supplies the version. Negative versions mean "not known" throughout.
bool CCacheReader::LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id)
{
    if (!GetBlobCache()) {
        return false;
    }
    CLoadLockBlob blob(result, blob_id, chunk_id);
    if (blob.IsLoadedChunk()) {
        return true;
    }
    std::string key = GetBlobKey(blob_id);
    std::string subkey = GetBlobSubkey(blob, chunk_id);
    int version = blob.GetKnownBlobVersion();
    if (version < 0) {
        // Takes up a version that has already been loaded for this blob, without starting a load
        // of its own.
        CLoadLockBlobVersion known(result, blob_id, eAlreadyLoaded);
        if (known && known.IsLoaded()) {
            version = known.GetData();
        }
    }
    if (version < 0) {
        CReaderAllocatedConnection conn(result, this);
        int cached_version = -1;
        bool skip_any_version = false;
        if (m_JoinedBlobVersion != 0) {
            int current = 0;
            // Version -1 together with a place for the current version asks for the item and its
            // version in one query.
            CParseBuffer buffer(result, GetBlobCache(), key, subkey, -1, &current);
            if (!buffer.CurrentVersionKnown()) {
                // State 1 means the cache did report a version earlier, so this is a change in its
                // behaviour and worth a message. From state 2 it is simply the first answer, and
                // the switch to 0 is silent.
                if (m_JoinedBlobVersion == 1) {
                    ERR_POST("CCacheReader: stopped to get current blob version");
                }
                m_JoinedBlobVersion = 0;
            }
            else {
                cached_version = current;
                if (m_JoinedBlobVersion == 2) {
                    m_JoinedBlobVersion = 1;
                }
                // The entry is young enough for its version to be accepted, so no other source is
                // asked. The version is recorded before the data is processed.
                if (buffer.Found() && buffer.GetExpirationTime() != kNoAge) {
                    result.SetAndSaveBlobVersion(blob_id, cached_version);
                    std::unique_ptr<std::istream> stream = buffer.OpenStream();
                    x_ProcessBlob(result, blob_id, chunk_id, *stream);
                    conn.Release();
                    return true;
                }
                if (buffer.Found()) {
                    // the cache cannot vouch for the version: confirm it first
                    std::string copy = buffer.FullString();
                    conn.Release();
                    CLoadLockBlobVersion lock(result, blob_id);
                    GetDispatcher()->LoadBlobVersion(result, blob_id, this);
                    int loaded = lock.IsLoaded() ? lock.GetData() : -1;
                    if (loaded < 0) {
                        return false;
                    }
                    int known = blob.GetKnownBlobVersion();
                    if (known >= 0 && known != loaded) {
                        return false;
                    }
                    x_SetBlobVersionAsCurrent(result, key, subkey, loaded);
                    // The stream does not own the bytes, so `copy` has to live until processing is
                    // over.
                    CConn_MemoryStream stream(copy.data(), copy.size(), eNoOwnership);
                    x_ProcessBlob(result, blob_id, chunk_id, stream);
                    return true;
                }
                // If an age came back although no data did, the cache already gave information
                // about this item, and the separate question below is skipped.
                skip_any_version = buffer.AgeKnown();
            }
        }
        // Asks whether any version is stored at all before finding out which one is wanted. If
        // there is none, the version look-up through the dispatcher would be wasted.
        if (!skip_any_version && !GetBlobCache()->HasAnyVersion(key, subkey)) {
            conn.Release();
            return false;
        }
        conn.Release();
        if (blob.GetKnownBlobVersion() < 0) {
            CLoadLockBlobVersion lock(result, blob_id);
            GetDispatcher()->LoadBlobVersion(result, blob_id,
                                             m_JoinedBlobVersion != 0 ? this : nullptr);
            version = lock.IsLoaded() ? lock.GetData() : -1;
            if (version < 0) {
                return false;
            }
        }
        else {
            version = blob.GetKnownBlobVersion();
        }
        // The version now obtained equals the cached one, so the entry is marked as current again.
        if (m_JoinedBlobVersion != 0 && version == cached_version) {
            x_SetBlobVersionAsCurrent(result, key, subkey, version);
        }
        // The cache named its version and it is not the wanted one, so reading would be pointless.
        // A `cached_version` of -1 means it named none, and the exact read below has to decide.
        if (cached_version != -1 && cached_version != version) {
            return false;
        }
    }
    CReaderAllocatedConnection conn(result, this);
    // Asks for this one version with no age limit: data of the right version does not go out of
    // date.
    CParseBuffer buffer(result, GetBlobCache(), key, subkey, version, nullptr, false);
    if (!buffer.Found()) {
        conn.Release();
        return false;
    }
    std::unique_ptr<std::istream> stream = buffer.OpenStream();
    x_ProcessBlob(result, blob_id, chunk_id, *stream);
    conn.Release();
    return true;
}


// The base's instance would ignore the parameter tree.
CReader* CCacheReaderCF::CreateInstance(const std::string& driver, CVersionInfo version,
                                        const TPluginManagerParamTree* params) const
{
    // Null tells the caller that this factory does not serve the requested driver or version. On a
    // match the driver name goes along too, as the reader looks up its own settings under it.
    if (!x_Accepts(driver, version)) {
        return nullptr;
    }
    return new CCacheReader(params, driver);
}

} // namespace objects

// Makes the reader available through the stored plugin manager, which calls the entry point to
// learn about the factory.
void VelbrinReaders_Register_Cache(void)
{
    GetStoredPluginManager<objects::CReader>().RegisterWithEntryPoint(VORN_EntryPoint_CacheReader);
}

} // namespace vorn

void VORN_EntryPoint_CacheReader(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::objects::CCacheReaderCF>(info_list, method);
}

void VORN_EntryPoint_xreader_cache(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method)
{
    // Both exported entry points end up in the same call, so a change to the factory needs to be
    // made only once.
    VORN_EntryPoint_CacheReader(info_list, method);
}
