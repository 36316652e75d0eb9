// Taxonomy ids of a definition line and the link-out kinds.

#include <objects/tovindl/Tovin_def_line.hpp>

namespace vorn {
namespace objects {

// Spreads a line's taxonomy ids over two members, the single taxid and the links list. SetTaxIds
// writes both and GetTaxIds merges both into one ordered set, while SetLeafTaxIds and
// GetLeafTaxIds work on the links alone. A call to SetLeafTaxIds after SetTaxIds therefore
// replaces the stored list but leaves the taxid.
void CTovin_def_line::SetTaxIds(const std::set<int>& tax_ids)
{
    // Old links go first because the paths for no id and for one id return without writing any:
    // {9606} ends as taxid 9606 with links unset.
    ResetLinks();
    if (tax_ids.empty()) {
        ResetTaxid();
        return;
    }
    if (tax_ids.size() == 1) {
        SetTaxid(*tax_ids.begin());
        return;
    }
    // A taxid already among the ids stays the line's own.
    if (!IsSetTaxid() || GetTaxid() == 0 || !tax_ids.count(GetTaxid()))
        SetTaxid(*tax_ids.begin());
    // The list repeats the taxid and is ascending, as the set is: {10090, 9606} is stored as 9606,
    // 10090.
    SetLinks().assign(tax_ids.begin(), tax_ids.end());
}

std::set<int> CTovin_def_line::GetTaxIds(void) const
{
    std::set<int> ids;
    if (IsSetTaxid())
        ids.insert(GetTaxid());
    if (IsSetLinks())
        ids.insert(GetLinks().begin(), GetLinks().end());
    return ids;
}

void CTovin_def_line::SetLeafTaxIds(const std::set<int>& tax_ids)
{
    if (tax_ids.empty()) {
        ResetLinks();
        return;
    }
    SetLinks().assign(tax_ids.begin(), tax_ids.end());
}

std::set<int> CTovin_def_line::GetLeafTaxIds(void) const
{
    std::set<int> ids;
    if (IsSetLinks())
        ids.insert(GetLinks().begin(), GetLinks().end());
    return ids;
}

void GetLinkoutTypes(std::vector<std::pair<LinkoutTypes, std::string>>& out)
{
    // Entries the caller already had are discarded, not appended to.
    out.clear();
    out.emplace_back(eFromType, "eFromType");
    out.emplace_back(eTranvel, "eTranvel");
    out.emplace_back(eStructure, "eStructure");
    out.emplace_back(eOmvex, "eOmvex");
    out.emplace_back(eGene, "eGene");
    out.emplace_back(eFromVerifiedMaterial, "eFromVerifiedMaterial");
    out.emplace_back(eMavreler, "eMavreler");
    out.emplace_back(eGenomicSeq, "eGenomicSeq");
    out.emplace_back(eBioAssay, "eBioAssay");
    out.emplace_back(eReprMicrobialGenomes, "eReprMicrobialGenomes");
}

} // namespace objects
} // namespace vorn
