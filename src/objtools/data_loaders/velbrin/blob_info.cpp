/*
 * Holds what is known about ids and blobs before any blob is loaded, and decides whether a blob is
 * worth loading for a request. The id list is searched for a GI, an accession or a label.
 * CBlob_Info::Matches first compares content masks and turns to CBlob_Annot_Info::Matches only
 * when nothing but external or named annotations is left in common. The stream operators print the
 * lists.
 */
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objmgr/annot_selector.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>

#include <ostream>

namespace vorn {
namespace objects {

namespace {

template<class TList>
void s_PrintList(std::ostream& out, const TList& list)
{
    if (list.empty()) {
        out << "()";
        return;
    }
    // The separator starts as the opening bracket, so two items print as "( a, b )".
    const char* sep = "( ";
    for (const auto& item : list) {
        out << sep << item;
        sep = ", ";
    }
    out << " )";
}

} // namespace


// The found flag speaks of the sequence, not of the GI: a known sequence without one returns found
// as true and gi at its initial value.
CDataLoader::SGiFound CFixedSeq_ids::FindGi(void) const
{
    CDataLoader::SGiFound ret;
    if (empty() || !IsFound()) {
        return ret;
    }
    ret.found = true;
    for (const CSeq_id_Handle& h : *this) {
        if (h && h.Which() == CSeq_id::e_Gi) {
            ret.gi = h.GetSeqId()->GetGi();
            break;
        }
    }
    return ret;
}

CDataLoader::SAccVerFound CFixedSeq_ids::FindAccVer(void) const
{
    CDataLoader::SAccVerFound ret;
    if (empty() || !IsFound()) {
        return ret;
    }
    ret.found = true;
    for (const CSeq_id_Handle& h : *this) {
        // GIs and empty handles are passed over; the first id with a text form of accession wins,
        // and if there is none accession stays empty.
        if (!h || h.IsGi()) {
            continue;
        }
        CConstRef<CSeq_id> id = h.GetSeqId();
        if (id->GetTextseq_Id() != nullptr) {
            ret.accession = h;
            break;
        }
    }
    return ret;
}

std::string CFixedSeq_ids::FindLabel(void) const
{
    if (empty() || !IsFound()) {
        return std::string();
    }
    return GetLabel(Get());
}

std::ostream& operator<<(std::ostream& out, const CFixedSeq_ids& ids)
{
    s_PrintList(out, ids);
    return out;
}


CBlob_Annot_Info::CBlob_Annot_Info(void)
{
}

CBlob_Annot_Info::~CBlob_Annot_Info(void)
{
}

void CBlob_Annot_Info::AddNamedAnnotName(const std::string& name)
{
    m_NamedAnnotNames.insert(name);
}

void CBlob_Annot_Info::AddAnnotInfo(const CID2S_Seq_annot_Info& info)
{
    // Keeps a counted reference to the caller's object, not a copy, so the object must be on the
    // heap.
    m_AnnotInfo.push_back(CConstRef<CID2S_Seq_annot_Info>(&info));
}

// A blob without named annotations matches any selector. One with names needs a selector that
// lists accessions, and then a single accepted name is enough.
bool CBlob_Annot_Info::Matches(const SAnnotSelector* sel) const
{
    if (m_NamedAnnotNames.empty()) {
        return true;
    }
    if (sel == nullptr || sel->GetNamedAnnotAccessions() == nullptr) {
        return false;
    }
    // "NA*" stands for all accessions of that space, so the names need not be checked one by one.
    if (sel->IsIncludedNamedAnnotAccession("NA*")) {
        return true;
    }
    for (const std::string& name : m_NamedAnnotNames) {
        // Names outside the "NA" accession space are not filtered.
        if (name.size() < 2 || name.compare(0, 2, "NA") != 0) {
            return true;
        }
        if (sel->IsIncludedNamedAnnotAccession(name)) {
            return true;
        }
    }
    return false;
}


CBlob_Info::CBlob_Info(void)
    : m_Contents(0)
{
}

CBlob_Info::CBlob_Info(CConstRef<CBlob_id> blob_id, TContentsMask contents)
    : m_Blob_id(blob_id), m_Contents(contents)
{
}

void CBlob_Info::SetAnnotInfo(CRef<CBlob_Annot_Info>& info)
{
    m_AnnotInfo = info;
}

bool CBlob_Info::Matches(TContentsMask mask, const SAnnotSelector* sel) const
{
    TContentsMask common = mask & m_Contents;
    if (common == 0) {
        return false;
    }
    // External annotation blobs need only one shared content bit; their names are not compared
    // with the selector.
    if (m_Blob_id && CProcessor_ExtAnnot::IsExtAnnot(*m_Blob_id)) {
        return true;
    }
    // Names matter only if all shared bits are external or named annotation. If main content is
    // also shared, the blob is needed whatever the selector says.
    if ((common & ~fContents_ext_or_named) == 0 && m_AnnotInfo) {
        return m_AnnotInfo->Matches(sel);
    }
    return true;
}


std::ostream& operator<<(std::ostream& out, const CFixedBlob_ids& ids)
{
    if (ids.empty()) {
        return out << "()";
    }
    const char* sep = "( ";
    for (const CBlob_Info& info : ids) {
        out << sep;
        // An entry without a blob id still takes its place, so the output can read "( , Blob(4,17)
        // )".
        if (info.GetBlob_id()) {
            info.GetBlob_id()->Dump(out);
        }
        sep = ", ";
    }
    return out << " )";
}

} // namespace objects
} // namespace vorn
