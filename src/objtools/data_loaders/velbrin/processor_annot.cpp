/*
 * Announces annotations and master descriptors that a blob can offer, as chunks whose content is
 * fetched later. External-annotation blobs are matched against a fixed table and get a delayed
 * main chunk listing their annotation types; blobs that come with annotation info get the same
 * kind of chunk, built from that info. For WGS and TSA entries, AddWGSMaster derives the master id
 * and adds a chunk with a descriptor mask, which LoadWGSMaster later fills with copies from the
 * master record. The chunks are added through an open load-lock setter, before the blob is marked
 * loaded.
 */
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include "blob_save.hpp"
#include <objmgr/annot_selector.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/split_parser.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqsplit/ID2S_Feat_type_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_loc.hpp>

#include <cctype>
#include <vector>

namespace vorn {
namespace objects {

namespace {

[[noreturn]] void s_Fail(const std::string& message)
{
    VORN_THROW(CLoaderException, eLoaderFailed, message);
}

SAnnotTypeSelector s_Feat(Uint2 subtype)
{
    SAnnotTypeSelector sel;
    sel.SetFeatSubtype(subtype);
    return sel;
}

// What an external-annotation satellite holds, by sub-satellite.
struct SExtAnnotKind {
    // Compared by equality together with sat, so a value that combines two of these, such as 1 + 4
    // = 5, matches no row.
    int sub_sat;
    int sat;
    const char* name;
    const char* db;
    bool graph;
    Uint2 subtypes[2];   // 0 ends the list
};

const SExtAnnotKind kExtAnnotKinds[] = {
    {1, 26, "SNP", "Annot:SNP", false, {CSeqFeatData::eSubtype_variation, 0}},
    {4, 26, "SNP", "Annot:SNP graph", true, {0, 0}},
    {8, 10, "KVX", "Annot:KVX", false,
     {CSeqFeatData::eSubtype_region, CSeqFeatData::eSubtype_site}},
    {16, 26, "MGC", "Annot:MGC", false, {CSeqFeatData::eSubtype_misc_difference, 0}},
    {32, 26, "HPRD", "Annot:HPRD", false, {CSeqFeatData::eSubtype_site, 0}},
    {64, 26, "STS", "Annot:STS", false, {CSeqFeatData::eSubtype_STS, 0}},
    {128, 26, "tRNA", "Annot:tRNA", false, {CSeqFeatData::eSubtype_tRNA, 0}},
    {256, 26, "other", "Annot:microRNA", false,
     {CSeqFeatData::eSubtype_ncRNA, CSeqFeatData::eSubtype_otherRNA}},
    {512, 26, "Exon", "Annot:Exon", false, {CSeqFeatData::eSubtype_exon, 0}},
};

// Null means the blob is not an external annotation. IsExtAnnot and Process both rest on this
// lookup, so a new row is enough to make them accept a new kind.
const SExtAnnotKind* s_FindExtAnnotKind(const CBlob_id& blob_id)
{
    for (const SExtAnnotKind& kind : kExtAnnotKinds) {
        if (kind.sub_sat == blob_id.GetSubSat() && kind.sat == blob_id.GetSat()) {
            return &kind;
        }
    }
    return nullptr;
}

const int kDelayedMainChunkId = CTSE_Chunk_Info::kDelayedMainChunkId;
const int kWGSMasterChunkId = CTSE_Chunk_Info::kMasterChunkId;

// Descriptor choices a master passes on: comment, velbrin, pub, user, embl,
// create-date, update-date, source, molinfo.
const CTSE_Chunk_Info::TDescTypeMask kWGSMasterDescrMask = 0x018E5880;

// A type that is unset or held as a number fails the test, and LoadWGSMaster then leaves that
// descriptor behind.
bool s_IsMasterUserType(const CSeqdesc& desc)
{
    if (!desc.IsUser() || !desc.GetUser().IsSetType() || !desc.GetUser().GetType().IsStr()) {
        return false;
    }
    const std::string& type = desc.GetUser().GetType().GetStr();
    return type == "DBLink" || type == "Drovex" || type == "StructuredComment" ||
        type == "FeatureFetchPolicy";
}

// Filters by id type before an accession is parsed. A type not listed here passes, but
// s_GetWGSMasterSeq_id still turns it down if it has no text accession.
bool s_CanHaveMaster(const CSeq_id& id)
{
    switch (id.Which()) {
    case CSeq_id::e_not_set:
    case CSeq_id::e_Local:
    case CSeq_id::e_Gibbsq:
    case CSeq_id::e_Gibbmt:
    case CSeq_id::e_Giim:
    case CSeq_id::e_Patent:
    case CSeq_id::e_General:
    case CSeq_id::e_Gi:
    case CSeq_id::e_Pdb:
        return false;
    default:
        return true;
    }
}

// The master record of a WGS or TSA id, or a null handle.
CSeq_id_Handle s_GetWGSMasterSeq_id(const CSeq_id_Handle& idh)
{
    // If its division is accepted below, ABCD01000012 splits into the prefix ABCD, version 01 and
    // row 000012, and gives the master ABCD00000000 with version 1. NZ_ABCD01000012 gives
    // NZ_ABCD00000000.
    CConstRef<CSeq_id> id = idh.GetSeqId();
    if (!id || !s_CanHaveMaster(*id)) {
        return CSeq_id_Handle();
    }
    const CTextseq_id* text_id = id->GetTextseq_Id();
    if (!text_id || !text_id->IsSetAccession()) {
        return CSeq_id_Handle();
    }
    const std::string& acc = text_id->GetAccession();
    switch (CSeq_id::IdentifyAccession(acc) & CSeq_id::eAccInfo_DivisionMask) {
    case 0x8300:   // WGS
    case 0x8700:   // WGS intermediate
    case 0x0900:   // TSA
        break;
    default:
        return CSeq_id_Handle();
    }
    size_t letters = 0;
    if (acc.compare(0, 3, "NZ_") == 0) {
        letters = 3;
    }
    const size_t digits = letters + 4;
    // Keeps the unsigned subtraction below from wrapping on a short accession.
    if (acc.size() < digits) {
        return CSeq_id_Handle();
    }
    const size_t digit_count = acc.size() - digits;
    // Two version digits plus six to eight row digits.
    if (digit_count < 8 || digit_count > 10) {
        return CSeq_id_Handle();
    }
    for (size_t i = letters; i < digits; ++i) {
        if (!std::isalpha(static_cast<unsigned char>(acc[i]))) {
            return CSeq_id_Handle();
        }
    }
    bool has_non_zero = false;
    for (size_t i = digits; i < acc.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(acc[i]))) {
            return CSeq_id_Handle();
        }
        has_non_zero |= acc[i] != '0';
    }
    // A number made up of zeros is the form of a master accession itself, which has no master
    // above it.
    if (!has_non_zero) {
        return CSeq_id_Handle();
    }
    const int version = (acc[digits] - '0') * 10 + (acc[digits + 1] - '0');
    Uint8 row = 0;
    for (size_t i = digits + 2; i < acc.size(); ++i) {
        row = row * 10 + Uint8(acc[i] - '0');
    }
    // ABCD01000000 has row 0 and ABCD00000001 has version 0; both end here with a null handle.
    if (version == 0 || row == 0) {
        return CSeq_id_Handle();
    }
    CRef<CSeq_id> master(new CSeq_id);
    master->Assign(*id);
    // the copy is ours to change
    CTextseq_id& master_text = const_cast<CTextseq_id&>(*master->GetTextseq_Id());
    // Clears the other text fields copied from the contig, so that its name or release cannot end
    // up in the master id. acc refers to the original id, not to the copy, and survives this.
    master_text.Reset();
    master_text.SetAccession(acc.substr(0, digits) + std::string(digit_count, '0'));
    master_text.SetVersion(version);
    return CSeq_id_Handle::GetHandle(*master);
}

/// The chunk that takes descriptors from the entry's WGS master record.
class CWGSMasterChunkInfo : public CTSE_Chunk_Info
{
public:
    CWGSMasterChunkInfo(const CSeq_id_Handle& master_id, TDescTypeMask descr_mask)
        : CTSE_Chunk_Info(kWGSMasterChunkId), m_MasterId(master_id), m_DescrMask(descr_mask)
    {
    }

    CSeq_id_Handle m_MasterId;
    Uint4          m_DescrMask;
};

} // namespace


// ---- external annotations

CProcessor::EType CProcessor_ExtAnnot::GetType(void) const { return eType_ExtAnnot; }
Uint4 CProcessor_ExtAnnot::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("EA26");
    return kMagic;
}

bool CProcessor_ExtAnnot::IsExtAnnot(const TBlobId& blob_id)
{
    return s_FindExtAnnotKind(blob_id) != nullptr;
}

// Process builds the main part from the blob id; this test picks out the delayed main chunk that
// it registers.
bool CProcessor_ExtAnnot::IsExtAnnot(const TBlobId& blob_id, TChunkId chunk_id)
{
    return chunk_id == kDelayedMainChunkId && IsExtAnnot(blob_id);
}

// The stream is ignored because the blob id alone determines the content, so a stored copy just
// leads back to Process.
void CProcessor_ExtAnnot::ProcessStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                        TChunkId chunk_id, std::istream& /*stream*/) const
{
    Process(result, blob_id, chunk_id);
}

// Builds a blob whose delayed chunk announces the annotations. For sub-satellite 8, satellite 10,
// key 5 and a zero gi offset, the chunk offers KVX region and site features on gi 5, and a
// sequence with the general id Annot:KVX, 5. Throws on a blob outside the table, a chunk other
// than -1 or a second load.
void CProcessor_ExtAnnot::Process(CReaderRequestResult& result, const TBlobId& blob_id,
                                  TChunkId chunk_id) const
{
    const SExtAnnotKind* kind = s_FindExtAnnotKind(blob_id);
    if (!kind || chunk_id != -1) {
        s_Fail("CProcessor_ExtAnnot: bad blob " + blob_id.ToString() + "/" +
               std::to_string(chunk_id));
    }
    {
        // The scope ends the setter and this lock before the cache is written.
        CLoadLockBlob blob(result, blob_id, -1);
        CLoadLockSetter setter(blob);
        if (setter.IsLoaded()) {
            s_Fail("CProcessor_ExtAnnot: double load of " + blob_id.ToString() + "/-1");
        }
        CAnnotName name(kind->name);
        setter.GetTSE_LoadLock()->SetName(name);

        TGi gi = blob_id.GetSatKey();
        // A zero key stays zero whatever the offset.
        if (gi != 0) {
            gi += GetGiOffset();
        }
        CSeq_id_Handle gi_id = CSeq_id_Handle::GetHandle(gi);
        CSeq_id general;
        general.SetGeneral().SetDb(kind->db);
        general.SetGeneral().SetTag().SetId8(gi);
        CSeq_id_Handle general_id = CSeq_id_Handle::GetHandle(general);

        CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(kDelayedMainChunkId));
        if (kind->graph) {
            chunk->x_AddAnnotType(name, SAnnotTypeSelector(3), gi_id);
        }
        // Runs over the whole array and skips zeros, because a full pair like that of KVX has no
        // ending 0.
        for (Uint2 subtype : kind->subtypes) {
            if (subtype != 0) {
                chunk->x_AddAnnotType(name, s_Feat(subtype), gi_id);
            }
        }
        chunk->x_AddBioseqPlace(0);
        chunk->x_AddBioseqId(general_id);
        setter.GetSplitInfo().AddChunk(*chunk);
        setter.SetLoaded();
    }
    CWriter* writer = m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
    if (writer) {
        m_Dispatcher->LoadBlobVersion(result, blob_id, nullptr);
        // the tag alone is the stored form
        SaveBlobStream(result, blob_id, -1, writer, *this, [](std::ostream&) {});
    }
}


// ---- annotation information

CProcessor::EType CProcessor_AnnotInfo::GetType(void) const { return eType_AnnotInfo; }
Uint4 CProcessor_AnnotInfo::GetMagic(void) const
{
    static const Uint4 kMagic = MakeMagic("NANT");
    return kMagic;
}

// Fills the main part from the annotation info, without reading the blob itself. One delayed chunk
// collects the types and locations of the whole list.
void CProcessor_AnnotInfo::LoadBlob(CReaderRequestResult& result, const CBlob_Info& blob_info)
{
    const CBlob_id& blob_id = *blob_info.GetBlob_id();
    CLoadLockBlob blob(result, blob_id, -1);
    CLoadLockSetter setter(blob);
    if (setter.IsLoaded()) {
        s_Fail("CProcessor_AnnotInfo: double load of " + blob_id.ToString());
    }
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(kDelayedMainChunkId));
    const CBlob_Annot_Info& annot_info = *blob_info.GetAnnotInfo();
    for (const CConstRef<CID2S_Seq_annot_Info>& info : annot_info.GetAnnotInfo()) {
        CAnnotName name(info->GetName());
        // A name with a zoom level still labels its annotations in the chunk, but is not set as
        // the blob's name.
        if (!ExtractZoomLevel(info->GetName(), nullptr, nullptr)) {
            setter.GetTSE_LoadLock()->SetName(name);
        }
        std::vector<SAnnotTypeSelector> types;
        if (info->IsSetAlign()) {
            types.push_back(SAnnotTypeSelector(2));
        }
        if (info->IsSetGraph()) {
            types.push_back(SAnnotTypeSelector(3));
        }
        if (info->IsSetFeat()) {
            for (const CRef<CID2S_Feat_type_Info>& feat : info->GetFeat()) {
                int type = feat->GetType();
                // Type 0 gets a selector of its own instead of a feature type. Listed subtypes
                // narrow the entry to themselves; without them the whole feature type is
                // announced.
                if (type == 0) {
                    types.push_back(SAnnotTypeSelector(6));
                } else if (feat->IsSetSubtypes()) {
                    for (int subtype : feat->GetSubtypes()) {
                        types.push_back(s_Feat(Uint2(subtype)));
                    }
                } else {
                    SAnnotTypeSelector sel;
                    sel.SetFeatType(Uint1(type));
                    types.push_back(sel);
                }
            }
        }
        CTSE_Chunk_Info::TLocationSet locations;
        CSplitParser::x_ParseLocation(locations, info->GetSeq_loc());
        for (const SAnnotTypeSelector& sel : types) {
            chunk->x_AddAnnotType(name, sel, locations);
        }
    }
    setter.GetSplitInfo().AddChunk(*chunk);
    setter.SetLoaded();
}


// ---- WGS master descriptors

void CProcessor::AddWGSMaster(CLoadLockSetter& setter)
{
    // Needs an entry that already has its sequences, because the master is derived from their ids.
    // The first id that yields one decides; if none does, the entry is left as it was.
    CTSE_Info& entry = *setter.GetTSE_LoadLock();
    CTSE_Info::TSeqIds ids;
    entry.GetBioseqsIds(ids);
    CSeq_id_Handle master_id;
    for (const CSeq_id_Handle& id : ids) {
        master_id = s_GetWGSMasterSeq_id(id);
        if (master_id) {
            break;
        }
    }
    if (!master_id) {
        return;
    }
    // Choices the entry already has are dropped, so the chunk does not announce them: with an
    // existing mask of 0x80, 0x018E5880 becomes 0x018E5800.
    CTSE_Chunk_Info::TDescTypeMask mask =
        kWGSMasterDescrMask & ~entry.x_GetBaseInfo().x_GetExistingDescrMask();
    CRef<CTSE_Chunk_Info> chunk(new CWGSMasterChunkInfo(master_id, mask));
    setter.GetSplitInfo().AddChunk(*chunk);
    // Place 0 must agree with the place LoadWGSMaster passes to x_LoadDescr, or descriptors would
    // be announced in one spot and attached in another.
    chunk->x_AddDescInfo(mask, 0);
}

// Fetches the master through the loader and copies the chosen descriptors into the chunk. The
// chunk must be one made by AddWGSMaster, as the reference cast throws std::bad_cast on another
// type.
void CProcessor::LoadWGSMaster(CDataLoader* loader, CRef<CTSE_Chunk_Info> chunk)
{
    CWGSMasterChunkInfo& master = dynamic_cast<CWGSMasterChunkInfo&>(*chunk);
    CDataLoader::TTSE_LockSet locks =
        loader->GetRecordsNoBlobState(master.m_MasterId, CDataLoader::eLoadBioseqCore);
    CRef<CSeq_descr> descr;
    for (const CTSE_Lock& lock : locks) {
        CConstRef<CBioseq_Info> bioseq = lock->FindMatchingBioseq(master.m_MasterId);
        if (!bioseq) {
            continue;
        }
        if (bioseq->IsSetDescr()) {
            for (const CRef<CSeqdesc>& desc : bioseq->GetDescr().Get()) {
                // User descriptors are chosen by type name, the rest by the mask bit of their
                // choice number. The modulo keeps the shift below the 32 bits of the mask.
                bool take = desc->IsUser()
                    ? s_IsMasterUserType(*desc)
                    : ((master.m_DescrMask >> (unsigned(desc->Which()) % 32)) & 1) != 0;
                if (take) {
                    if (!descr) {
                        descr.Reset(new CSeq_descr);
                    }
                    // a copy: the master's entry keeps its own objects
                    CRef<CSeqdesc> copy(new CSeqdesc);
                    copy->Assign(*desc);
                    descr->Set().push_back(copy);
                }
            }
        }
        // The first record that holds the master sequence ends the search, even if it has no
        // descriptors.
        break;
    }
    if (descr) {
        chunk->x_LoadDescr(CTSE_Chunk_Info::TPlace(CSeq_id_Handle(), 0), *descr);
    }
    // Reached even when no master or descriptor was found, so that the chunk does not stay
    // pending.
    chunk->SetLoaded();
}

} // namespace objects
} // namespace vorn
