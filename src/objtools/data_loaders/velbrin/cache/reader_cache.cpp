#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>

#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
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

#include <cstdio>
#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(int, VELBRIN, CACHE_DEBUG);
VORN_PARAM_DEF_EX(int, VELBRIN, CACHE_DEBUG, 0, fParam_NoThread, VELBRIN_CACHE_DEBUG);

const char* const SCacheInfo::BLOB_IDS_SUBKEY = "Blobs8";
const Uint4 SCacheInfo::BLOB_IDS_MAGIC;

namespace {

// The subkey a cache keeps whole.
const size_t kMaxSubkeyLength = 100;
// A whole blob rather than one of its chunks.
const int kMainChunkId = -1;

} // namespace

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
        total += name.first.size() + 1;
    }
    std::string text = BLOB_IDS_SUBKEY;
    if (total > kMaxSubkeyLength) {
        Uint8 hash = 5381;
        for (const auto& name : *names) {
            hash = hash * 17 + name.first.size();
            for (unsigned char c : name.first) {
                hash = hash * 17 + c;
            }
        }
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
        true_subkey = text;
        subkey = text.substr(0, kMaxSubkeyLength);
    }
    else {
        subkey = text;
    }
}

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
    static VORN_PARAM_TYPE(VELBRIN, CACHE_DEBUG) s_Value;
    return s_Value.Get();
}

void SCacheInfo::StoreInt4(std::string& out, Int4 value)
{
    Uint4 v = Uint4(value);
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void SCacheInfo::StoreInt8(std::string& out, Int8 value)
{
    StoreInt4(out, Int4(Uint4(Uint8(value) >> 32)));
    StoreInt4(out, Int4(Uint4(Uint8(value))));
}

void SCacheInfo::StoreBool(std::string& out, bool value)
{
    out += char(value ? 1 : 0);
}

void SCacheInfo::StoreString(std::string& out, const std::string& value)
{
    if (value.size() > 0xFFFFFFFFu) {
        VORN_THROW(CLoaderException, eLoaderFailed, "Uint4 overflow");
    }
    StoreInt4(out, Int4(Uint4(value.size())));
    out += value;
}

Int4 SCacheInfo::GetInt4(const char* bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    return Int4((Uint4(p[0]) << 24) | (Uint4(p[1]) << 16) | (Uint4(p[2]) << 8) | Uint4(p[3]));
}

Int4 SCacheInfo::ParseInt4(IValueSource& source)
{
    return GetInt4(source.NextBytes(4));
}

Int8 SCacheInfo::ParseInt8(IValueSource& source)
{
    Uint8 high = Uint4(ParseInt4(source));
    Uint8 low = Uint4(ParseInt4(source));
    return Int8((high << 32) | low);
}

bool SCacheInfo::ParseBool(IValueSource& source)
{
    return *source.NextBytes(1) != 0;
}

std::string SCacheInfo::ParseString(IValueSource& source)
{
    // the length is outside input: the string grows by what arrives
    Uint4 size = Uint4(ParseInt4(source));
    std::string ret;
    while (size > 0) {
        size_t piece = size < Uint4(kMaxPiece) ? size : size_t(kMaxPiece);
        ret.append(source.NextBytes(piece), piece);
        size -= Uint4(piece);
    }
    return ret;
}

std::string SCacheInfo::StoreBlob_ids(const CFixedBlob_ids& blob_ids,
                                      const std::string& true_subkey)
{
    std::string out;
    StoreInt4(out, Int4(BLOB_IDS_MAGIC));
    StoreInt4(out, blob_ids.GetState());
    StoreInt4(out, Int4(Uint4(blob_ids.size())));
    for (const CBlob_Info& info : blob_ids) {
        const CBlob_id& id = *info.GetBlob_id();
        StoreInt4(out, id.GetSat());
        StoreInt4(out, id.GetSubSat());
        StoreInt4(out, id.GetSatKey());
        StoreInt4(out, info.GetContentsMask());
        const CBlob_Annot_Info* annot = info.GetAnnotInfo().GetPointerOrNull();
        if (!annot) {
            StoreInt4(out, 0);
            StoreString(out, std::string());
            continue;
        }
        StoreInt4(out, Int4(Uint4(annot->GetNamedAnnotNames().size())));
        for (const std::string& name : annot->GetNamedAnnotNames()) {
            StoreString(out, name);
        }
        std::ostringstream ber;
        {
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, ber));
            for (const auto& annot_info : annot->GetAnnotInfo()) {
                os->Write(annot_info.GetPointer(), CID2S_Seq_annot_Info::GetTypeInfo());
            }
        }
        StoreString(out, ber.str());
    }
    if (!true_subkey.empty()) {
        StoreString(out, true_subkey);
    }
    return out;
}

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
        int sat = ParseInt4(source);
        int sub_sat = ParseInt4(source);
        int sat_key = ParseInt4(source);
        int contents = ParseInt4(source);
        CBlob_Info info(CConstRef<CBlob_id>(new CBlob_id(sat, sat_key, sub_sat)), contents);
        Uint4 name_count = Uint4(ParseInt4(source));
        CRef<CBlob_Annot_Info> annot;
        for (Uint4 j = 0; j < name_count; ++j) {
            if (!annot) {
                annot.Reset(new CBlob_Annot_Info);
            }
            annot->AddNamedAnnotName(ParseString(source));
        }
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
    if (!true_subkey.empty() && ParseString(source) != true_subkey) {
        return false;
    }
    if (!source.Done()) {
        return false;
    }
    blob_ids = CFixedBlob_ids(eTakeOwnership, list, state);
    return true;
}

} // namespace objects
} // namespace vorn
