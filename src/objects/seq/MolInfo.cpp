/*
 * Turns molecule information into text, either as a readable name for one biomol value or as a
 * comma-separated label of the fields that are set. The two use separate vocabularies:
 * GetBiomolName reads the table here, while GetLabel takes enum names from the type information.
 * GetLabel adds to the caller's string and carries the separator state from one append to the
 * next.
 */
#include <objects/seq/MolInfo.hpp>
#include <serial/enumvalues.hpp>

namespace vorn {
namespace objects {

namespace {

struct SBiomolName {
    const char*       name;
    CMolInfo::TBiomol biomol;
};

// In the order of the names compared without regard to case.
const SBiomolName s_BiomolNames[] = {
    { "",                CMolInfo::eBiomol_unknown },
    { "cRNA",            CMolInfo::eBiomol_cRNA },
    { "genomic",         CMolInfo::eBiomol_genomic },
    { "genomic mRNA",    CMolInfo::eBiomol_genomic_mRNA },
    { "mRNA [cDNA]",     CMolInfo::eBiomol_mRNA },
    { "ncRNA",           CMolInfo::eBiomol_ncRNA },
    { "other",           CMolInfo::eBiomol_other },
    { "other-genetic",   CMolInfo::eBiomol_other_genetic },
    { "peptide",         CMolInfo::eBiomol_peptide },
    { "precursor RNA",   CMolInfo::eBiomol_pre_RNA },
    { "rRNA",            CMolInfo::eBiomol_rRNA },
    { "scRNA",           CMolInfo::eBiomol_scRNA },
    { "snoRNA",          CMolInfo::eBiomol_snoRNA },
    { "snRNA",           CMolInfo::eBiomol_snRNA },
    { "tmRNA",           CMolInfo::eBiomol_tmRNA },
    { "transcribed RNA", CMolInfo::eBiomol_transcribed_RNA },
    { "tRNA",            CMolInfo::eBiomol_tRNA }
};

/// The first item gets a comma only when the label held text on entry.
void s_Append(std::string* label, bool& first, bool had_text, const std::string& item)
{
    if (!first  ||  had_text) {
        *label += ",";
    }
    first = false;
    *label += item;
}

} // namespace

std::string CMolInfo::GetBiomolName(TBiomol biomol)
{
    // The table is ordered by name, not by value, so the search has to be linear. A value without
    // a row gives an empty string, the same result as the unknown biomol.
    for (const SBiomolName& row : s_BiomolNames) {
        if (row.biomol == biomol) {
            return row.name;
        }
    }
    return std::string();
}

void CMolInfo::GetLabel(std::string* label) const
{
    if (label == 0) {
        return;
    }
    // Taken before anything is appended, because afterwards text in the label no longer shows what
    // the caller supplied. With genomic and wgs set, an empty label becomes "genomic,wgs" and "x"
    // becomes "x,genomic,wgs".
    const bool had_text = !label->empty();
    bool first = true;
    if (IsSetBiomol()) {
        s_Append(label, first, had_text, GetTypeInfo_enum_EBiomol()->FindName(GetBiomol(), true));
    }
    if (IsSetTech()) {
        s_Append(label, first, had_text, GetTypeInfo_enum_ETech()->FindName(GetTech(), true));
    }
    if (IsSetTechexp()) {
        // This field is a plain string rather than an enum, so it goes in verbatim, including
        // commas of its own.
        s_Append(label, first, had_text, GetTechexp());
    }
    if (IsSetCompleteness()) {
        s_Append(label, first, had_text,
                 GetTypeInfo_enum_ECompleteness()->FindName(GetCompleteness(), true));
    }
}

} // namespace objects
} // namespace vorn
