// Gap types and the linkage evidence of gaps and literals.

#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/Linkage_evidence.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

typedef CLinkage_evidence::TType TEvidence;

// The position of a name is its numeric evidence type, from 0 for "paired-ends" to 9 for "pcr".
// Parsing and printing both rely on this, so the order must follow the enum.
const char* const kEvidenceNames[] = {
    "paired-ends", "align_genus", "align_xgenus", "align_trnscpt", "within_clone",
    "clone_contig", "map", "strobe", "unspecified", "pcr",
};
const int kEvidenceCount = int(sizeof(kEvidenceNames) / sizeof(kEvidenceNames[0]));

} // namespace

// Keys are lower case with hyphens, the form NameToGapTypeInfo produces before it searches. Two
// names share the repeat type and differ only in whether evidence is required, so the type alone
// does not give back the name.
const CSeq_gap::TGapTypeNameMap& CSeq_gap::GetNameToGapTypeInfoMap(void)
{
    static const TGapTypeNameMap s_Map = {
        {"between-scaffolds",        {eType_contig,          eEvidence_Forbidden}},
        {"centromere",               {eType_centromere,      eEvidence_Forbidden}},
        {"heterochromatin",          {eType_heterochromatin, eEvidence_Forbidden}},
        {"repeat-between-scaffolds", {eType_repeat,          eEvidence_Forbidden}},
        {"repeat-within-scaffold",   {eType_repeat,          eEvidence_Required}},
        {"short-arm",                {eType_short_arm,       eEvidence_Forbidden}},
        {"telomere",                 {eType_telomere,        eEvidence_Forbidden}},
        {"unknown",                  {eType_unknown,         eEvidence_UnspecifiedOnly}},
        {"within-scaffold",          {eType_scaffold,        eEvidence_Required}},
    };
    return s_Map;
}

// Accepts spelling variants: "Within Scaffold" and "WITHIN_SCAFFOLD" both find "within-scaffold".
// An unknown name gives null; otherwise the pointer leads into the static table and must not be
// freed.
const CSeq_gap::SGapTypeInfo* CSeq_gap::NameToGapTypeInfo(const CTempString& name)
{
    std::string canonical(name.data(), name.size());
    // Each character is mapped on its own and nothing is trimmed, so two spaces in a row become
    // two hyphens and find no entry.
    for (char& c : canonical) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        } else if (c == ' ' || c == '_') {
            c = '-';
        }
    }
    const TGapTypeNameMap& table = GetNameToGapTypeInfoMap();
    TGapTypeNameMap::const_iterator it = table.find(canonical);
    return it == table.end() ? nullptr : &it->second;
}

// Only repeat and scaffold gaps may carry evidence; for other types the gap is left unchanged and
// the result is false. On success the gap is also marked as linked.
bool CSeq_gap::AddLinkageEvidence(CLinkage_evidence::TType evidence_type)
{
    if (!IsSetType() || (GetType() != eType_repeat && GetType() != eType_scaffold)) {
        return false;
    }
    if (!IsSetLinkage() || GetLinkage() != eLinkage_linked) {
        SetLinkage(eLinkage_linked);
    }
    if (IsSetLinkage_evidence()) {
        for (CRef<CLinkage_evidence>& entry : SetLinkage_evidence()) {
            if (!entry->IsSetType()) {
                continue;
            }
            // Evidence already present is not added twice. An unspecified entry is a placeholder
            // that the new type overwrites: unspecified plus map gives just map, while map plus
            // strobe gives both.
            if (entry->GetType() == evidence_type) {
                return true;
            }
            if (entry->GetType() == CLinkage_evidence::eType_unspecified) {
                entry->SetType(evidence_type);
                return true;
            }
        }
    }
    CRef<CLinkage_evidence> entry(new CLinkage_evidence);
    entry->SetType(evidence_type);
    SetLinkage_evidence().push_back(entry);
    return true;
}

// Changes the type and brings linkage and evidence into line with it, keeping existing evidence
// where the new type allows it.
void CSeq_gap::ChangeType(TType gap_type)
{
    const bool was_linked = IsSetLinkage() && GetLinkage() == eLinkage_linked;
    const bool has_evidence = IsSetLinkage_evidence() && !GetLinkage_evidence().empty();
    SetType(gap_type);
    switch (gap_type) {
    // A scaffold gap is linked and needs some evidence, so an unspecified entry is supplied when
    // there is none. The type is already set, which AddLinkageEvidence depends on.
    case eType_scaffold:
        SetLinkage(eLinkage_linked);
        if (!has_evidence) {
            AddLinkageEvidence(CLinkage_evidence::eType_unspecified);
        }
        break;
    case eType_repeat:
        // A repeat may be linked or not, so the earlier state decides. Existing evidence implies
        // linkage even when the gap was not marked as linked.
        if (was_linked) {
            if (!has_evidence) {
                AddLinkageEvidence(CLinkage_evidence::eType_unspecified);
            }
        } else if (has_evidence) {
            SetLinkage(eLinkage_linked);
        } else {
            SetLinkage(eLinkage_unlinked);
            // An evidence list may be set but empty at this point; the reset removes it from the
            // unlinked gap.
            ResetLinkage_evidence();
        }
        break;
    // The remaining types carry neither linkage nor evidence, so both are dropped.
    default:
        ResetLinkage();
        ResetLinkage_evidence();
        break;
    }
}

// Leaves exactly one piece of evidence, because the old list is cleared first. The type must be
// set before the last call, which would otherwise refuse.
bool CSeq_gap::SetLinkageTypeScaffold(CLinkage_evidence::TType evidence_type)
{
    SetType(eType_scaffold);
    SetLinkage(eLinkage_linked);
    ResetLinkage_evidence();
    return AddLinkageEvidence(evidence_type);
}

// Does the same for a repeat gap and likewise discards earlier evidence.
bool CSeq_gap::SetLinkageTypeLinkedRepeat(CLinkage_evidence::TType evidence_type)
{
    SetType(eType_repeat);
    SetLinkage(eLinkage_linked);
    ResetLinkage_evidence();
    return AddLinkageEvidence(evidence_type);
}

/////////////////////////////////////////////////////////////////////////////

bool CLinkage_evidence::GetLinkageEvidence(TLinkage_evidence& output,
                                           const std::vector<std::string>& linkage_evidence)
{
    // Remembered so that a failure is all or nothing. With two entries in output, the names "map"
    // and "foo" first add a third, then "foo" fails and output shrinks back to two.
    const size_t before = output.size();
    for (const std::string& name : linkage_evidence) {
        int type = 0;
        // Names must match exactly, including case.
        while (type < kEvidenceCount && name != kEvidenceNames[type]) {
            ++type;
        }
        if (type == kEvidenceCount) {
            output.resize(before);
            return false;
        }
        CRef<CLinkage_evidence> entry(new CLinkage_evidence);
        entry->SetType(TType(type));
        output.push_back(entry);
    }
    return true;
}

bool CLinkage_evidence::GetLinkageEvidence(TLinkage_evidence& output,
                                           const std::string& linkage_evidence)
{
    // The string "paired-ends;map" gives the types 0 and 6.
    std::vector<std::string> names;
    NStr::Split(linkage_evidence, ";", names);
    return GetLinkageEvidence(output, names);
}

// Appends to output, so text already there is followed by a semicolon. An entry without a known
// name does not stop the loop; it is written as "UNKNOWN" and makes the result false. The parser
// above does not accept that word.
bool CLinkage_evidence::VecToString(std::string& output,
                                    const TLinkage_evidence& linkage_evidence)
{
    bool all = true;
    for (const CRef<CLinkage_evidence>& entry : linkage_evidence) {
        if (!output.empty()) {
            output += ';';
        }
        // The value -1 puts an entry without a type outside the table range, so it shares the
        // unknown branch.
        const int type = entry->IsSetType() ? int(entry->GetType()) : -1;
        if (type >= 0 && type < kEvidenceCount) {
            output += kEvidenceNames[type];
        } else {
            output += "UNKNOWN";
            all = false;
        }
    }
    return all;
}

/////////////////////////////////////////////////////////////////////////////

CSeq_literal::EBridgeState CSeq_literal::GetBridgeability(void) const
{
    // A literal without data cannot be judged, whereas one holding residues is not a gap at all.
    if (!IsSetSeq_data()) {
        return eBridge_Unknown;
    }
    if (!GetSeq_data().IsGap()) {
        return eBridge_Data;
    }
    const CSeq_gap& gap = GetSeq_data().GetGap();
    // These types are unbridgeable whatever their linkage or evidence says, so they are settled
    // before either is read.
    switch (gap.GetType()) {
    case CSeq_gap::eType_short_arm:
    case CSeq_gap::eType_heterochromatin:
    case CSeq_gap::eType_centromere:
    case CSeq_gap::eType_telomere:
        return eBridge_Unbridgeable;
    default:
        break;
    }
    // An uncertain length leaves the answer open, even with good evidence.
    if (IsSetFuzz()) {
        return eBridge_Unknown;
    }
    if (!gap.IsSetLinkage() || gap.GetLinkage() != CSeq_gap::eLinkage_linked ||
        !gap.IsSetLinkage_evidence()) {
        return eBridge_Unknown;
    }
    // One strong kind of evidence is enough: map with pcr is bridgeable, map alone remains
    // unknown.
    for (const CRef<CLinkage_evidence>& entry : gap.GetLinkage_evidence()) {
        switch (entry->GetType()) {
        case CLinkage_evidence::eType_paired_ends:
        case CLinkage_evidence::eType_within_clone:
        case CLinkage_evidence::eType_pcr:
            return eBridge_Bridgeable;
        default:
            break;
        }
    }
    return eBridge_Unknown;
}

} // namespace objects
} // namespace vorn
