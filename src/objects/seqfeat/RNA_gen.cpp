/*
 * Checks a noncoding RNA class name against one fixed list and corrects its letter case. The
 * legality tests and FixncRNAClassValue share s_FindClass, whose binary search needs the list in
 * case-insensitive order.
 */
#include <objects/seqfeat/RNA_gen.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// sorted ignoring letter case
const char* const s_ncRNAClasses[] = {
    "antisense_RNA", "autocatalytically_spliced_intron", "guide_RNA",
    "hammerhead_ribozyme", "lncRNA", "miRNA", "other", "piRNA", "rasiRNA", "ribozyme",
    "RNase_MRP_RNA", "RNase_P_RNA", "scRNA", "siRNA", "snoRNA", "snRNA", "SRP_RNA",
    "telomerase_RNA", "vault_RNA", "Y_RNA",
};

const char* s_FindClass(const std::string& cls)
{
    auto end = std::end(s_ncRNAClasses);
    auto it = std::lower_bound(std::begin(s_ncRNAClasses), end, cls,
        [](const char* entry, const std::string& c) { return NStr::CompareNocase(entry, c) < 0; });
    return it != end  &&  NStr::EqualNocase(*it, cls) ? *it : 0;
}

} // namespace

bool CRNA_gen::IsLegalClass(const std::string& cls)
{
    return s_FindClass(cls) != 0;
}

bool CRNA_gen::IsLegalClass(void) const
{
    return IsSetClass()  &&  IsLegalClass(GetClass());
}

// Returns true only when cls was changed. "MIRNA" becomes "miRNA" and gives true, while "miRNA"
// itself or a name not in the list is left alone and gives false, so false does not mean the class
// is legal.
bool CRNA_gen::FixncRNAClassValue(std::string& cls)
{
    const char* listed = s_FindClass(cls);
    if ( !listed  ||  cls == listed ) {
        return false;
    }
    cls = listed;
    return true;
}

std::vector<std::string> CRNA_gen::GetncRNAClassList(void)
{
    return std::vector<std::string>(std::begin(s_ncRNAClasses), std::end(s_ncRNAClasses));
}

} // namespace objects
} // namespace vorn
