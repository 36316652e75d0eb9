/*
 * Holds the catalogue of feature types and subtypes and the name tables for bonds and sites. The
 * catalogue is filled once, from the fixed rows and the import keys, into a collection ordered by
 * type and subtype and a map keyed by subtype alone. Lookups by number search one of these, while
 * lookups by text walk the ordered collection. Bond and site names are found by binary search in
 * constant tables, which must stay sorted by the comparison that the search uses. The static
 * getters of CSeqFeatData each hand out one shared list.
 */
#include <objects/seqfeat/SeqFeatData.hpp>
#include "import_keys.hpp"

#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

struct SFeatListRow {
    // Type and subtype are plain ints, so the compiler does not check an edited row against the
    // CSeqFeatData enumerators.
    int         m_Type;
    int         m_Subtype;
    const char* m_Description;
    const char* m_StorageKey;
};

// Rows may stand in any order, since operator< decides where an item lands: ncRNA (95) is listed
// before misc_RNA (16) but comes after it in the catalogue. The "All" rows describe a whole type
// and serve as its group entry in GetStoragekeys and GetDescriptions.
const SFeatListRow kFeatListRows[] = {
    { 0, 255, "All", "Master" },
    { 1, 1, "Gene", "Gene" },
    { 2, 2, "Org", "Org" },
    { 3, 3, "CDS", "CDS" },
    { 4, 255, "Protein, All", "Prot Master" },
    { 4, 4, "Protein", "Prot" },
    { 4, 5, "ProProtein", "ProProtein" },
    { 4, 6, "Mature Peptide AA", "Mat-Peptide AA" },
    { 4, 7, "Signal Peptide AA", "Sig-Peptide AA" },
    { 4, 8, "Transit Peptide AA", "Transit-Peptide AA" },
    { 4, 105, "ProPeptide AA", "ProPeptide" },
    { 5, 255, "RNA, All", "RNA Master" },
    { 5, 9, "precursor_RNA", "precursor_RNA" },
    { 5, 10, "mRNA", "mRNA" },
    { 5, 11, "tRNA", "tRNA" },
    { 5, 12, "rRNA", "rRNA" },
    { 5, 13, "snRNA", "snRNA" },
    { 5, 14, "scRNA", "scRNA" },
    { 5, 15, "sno_RNA", "sno_RNA" },
    { 5, 95, "ncRNA", "ncRNA" },
    { 5, 96, "tmRNA", "tmRNA" },
    { 5, 16, "misc_RNA", "misc_RNA" },
    { 6, 17, "Pub", "Pub" },
    { 7, 18, "Seq", "Seq" },
    { 8, 255, "Import All", "Import Master" },
    { 9, 83, "region", "region" },
    { 10, 84, "comment", "comment" },
    { 11, 85, "bond", "bond" },
    { 12, 86, "site", "site" },
    { 13, 87, "rsite", "rsite" },
    { 14, 88, "user", "user" },
    { 15, 89, "txinit", "txinit" },
    { 16, 90, "num", "num" },
    { 17, 91, "psec_str", "psec_str" },
    { 18, 92, "non_std_residue", "non_std_residue" },
    { 19, 93, "het", "het" },
    { 20, 94, "biosrc", "biosrc" },
    { 21, 97, "clone", "clone" },
    { 22, 98, "variation", "variation" },
};

template<class TValue>
struct SNameValue {
    const char* m_Name;
    TValue      m_Value;
};

// Sorted by the name comparison below.
const SNameValue<CSeqFeatData::EBond> sm_BondKeys[] = {
    { "disulfide", CSeqFeatData::eBond_disulfide },
    { "other", CSeqFeatData::eBond_other },
    { "thioether", CSeqFeatData::eBond_thioether },
    { "thiolester", CSeqFeatData::eBond_thiolester },
    { "xlink", CSeqFeatData::eBond_xlink },
};

// Order is that of the lower-case names, so "DNA binding" belongs after "cleavage"; a misplaced
// row can make the binary search miss names. Both "other" and "unclassified" give eSite_other.
const SNameValue<CSeqFeatData::ESite> sm_SiteKeys[] = {
    { "acetylation", CSeqFeatData::eSite_acetylation },
    { "active", CSeqFeatData::eSite_active },
    { "amidation", CSeqFeatData::eSite_amidation },
    { "binding", CSeqFeatData::eSite_binding },
    { "blocked", CSeqFeatData::eSite_blocked },
    { "cleavage", CSeqFeatData::eSite_cleavage },
    { "DNA binding", CSeqFeatData::eSite_dna_binding },
    { "gamma carboxyglutamic acid", CSeqFeatData::eSite_gamma_carboxyglutamic_acid },
    { "glycosylation", CSeqFeatData::eSite_glycosylation },
    { "hydroxylation", CSeqFeatData::eSite_hydroxylation },
    { "inhibit", CSeqFeatData::eSite_inhibit },
    { "lipid binding", CSeqFeatData::eSite_lipid_binding },
    { "metal binding", CSeqFeatData::eSite_metal_binding },
    { "methylation", CSeqFeatData::eSite_methylation },
    { "modified", CSeqFeatData::eSite_modified },
    { "mutagenized", CSeqFeatData::eSite_mutagenized },
    { "myristoylation", CSeqFeatData::eSite_myristoylation },
    { "nitrosylation", CSeqFeatData::eSite_nitrosylation },
    { "np binding", CSeqFeatData::eSite_np_binding },
    { "other", CSeqFeatData::eSite_other },
    { "oxidative deamination", CSeqFeatData::eSite_oxidative_deamination },
    { "phosphorylation", CSeqFeatData::eSite_phosphorylation },
    { "pyrrolidone carboxylic acid", CSeqFeatData::eSite_pyrrolidone_carboxylic_acid },
    { "signal peptide", CSeqFeatData::eSite_signal_peptide },
    { "sulfatation", CSeqFeatData::eSite_sulfatation },
    { "transit peptide", CSeqFeatData::eSite_transit_peptide },
    { "transmembrane region", CSeqFeatData::eSite_transmembrane_region },
    { "unclassified", CSeqFeatData::eSite_other },
};

/// Case ignored, a blank and a dash the same character.
int s_CompareKeyName(const char* a, const std::string& b)
{
    // The parameter is unsigned because std::tolower is undefined for the negative values that a
    // plain char can hold.
    auto norm = [](unsigned char c) { return c == '-' ? ' ' : std::tolower(c); };
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        int d = norm(a[i]) - norm(b[i]);
        if (d) {
            return d;
        }
    }
    // One text has run out, and the shorter one sorts first: the row "thioether" against the name
    // "thio" stops at 'e' and gives 1. Only texts of equal length reach 0.
    return a[i] ? 1 : (i < b.size() ? -1 : 0);
}

// Returns the matching row, or null when the name is not in the table; the array reference lets N
// follow the table as rows are added.
template<class TValue, size_t N>
const SNameValue<TValue>* s_FindKeyName(const SNameValue<TValue> (&table)[N],
                                        const std::string& name)
{
    const SNameValue<TValue>* end = table + N;
    const SNameValue<TValue>* it = std::lower_bound(table, end, name,
        [](const SNameValue<TValue>& row, const std::string& n) {
            return s_CompareKeyName(row.m_Name, n) < 0;
        });
    // lower_bound gives the first row not less than the name, which may just be its neighbour:
    // "thio" lands on "thioether". The second comparison rejects that.
    return it != end && s_CompareKeyName(it->m_Name, name) == 0 ? it : 0;
}

} // namespace

// Orders by type, then puts the eSubtype_any entry ahead of the type's other subtypes, whatever
// its number, so a walk meets the group before its members. The texts take no part.
bool CFeatListItem::operator<(const CFeatListItem& other) const
{
    if (m_Type != other.m_Type) {
        return m_Type < other.m_Type;
    }
    // Equal subtypes must be settled first; otherwise two eSubtype_any items would each be less
    // than the other, which an ordered container does not allow.
    if (m_Subtype == other.m_Subtype) {
        return false;
    }
    if (m_Subtype == CSeqFeatData::eSubtype_any) {
        return true;
    }
    if (other.m_Subtype == CSeqFeatData::eSubtype_any) {
        return false;
    }
    return m_Subtype < other.m_Subtype;
}

CFeatList::CFeatList(void)
{
    for (const SFeatListRow& row : kFeatListRows) {
        m_FeatTypes.insert(CFeatListItem(row.m_Type, row.m_Subtype, row.m_Description,
                                         row.m_StorageKey));
    }
    // every import key is an item of its own, named by the key
    size_t count = 0;
    const SImpKey* keys = s_GetImportKeys(count);
    for (size_t i = 0; i < count; ++i) {
        // The key table has no type column, so the type is derived from the subtype.
        m_FeatTypes.insert(CFeatListItem(CSeqFeatData::GetTypeFromSubtype(keys[i].m_Subtype),
                                         keys[i].m_Subtype, keys[i].m_Key, keys[i].m_Key));
    }
    for (const CFeatListItem& item : m_FeatTypes) {
        // Several types have an eSubtype_any entry, and in a map keyed by subtype alone they would
        // overwrite one another. Only that of type 0 is let in, so asking the map for eSubtype_any
        // gives the "All" item.
        if (item.GetSubtype() != CSeqFeatData::eSubtype_any || item.GetType() == 0) {
            m_FeatTypeMap[item.GetSubtype()] = item;
        }
    }
}

CFeatList::~CFeatList(void)
{
}

// The empty texts do no harm in a probe, because operator< compares only type and subtype; both
// must match as a pair.
bool CFeatList::TypeValid(int type, int subtype) const
{
    return m_FeatTypes.count(CFeatListItem(type, subtype, "", "")) != 0;
}

// On a miss the result is false and the caller's item keeps its old contents.
bool CFeatList::GetItem(int type, int subtype, CFeatListItem& item) const
{
    const_iterator it = m_FeatTypes.find(CFeatListItem(type, subtype, "", ""));
    if (it == m_FeatTypes.end()) {
        return false;
    }
    item = *it;
    return true;
}

bool CFeatList::GetItemBySubtype(int subtype, CFeatListItem& item) const
{
    auto it = m_FeatTypeMap.find(subtype);
    if (it == m_FeatTypeMap.end()) {
        return false;
    }
    item = it->second;
    return true;
}

// Walks the items in catalogue order and ignores letter case, so if two descriptions were equal,
// the one with the lower type would win.
bool CFeatList::GetItemByDescription(const std::string& description, CFeatListItem& item) const
{
    for (const CFeatListItem& i : m_FeatTypes) {
        if (NStr::EqualNocase(i.GetDescription(), description)) {
            item = i;
            return true;
        }
    }
    return false;
}

// Unlike the description lookup, this one is case-sensitive: "mRNA" is found, "mrna" does not
// match that key.
bool CFeatList::GetItemByKey(const std::string& key, CFeatListItem& item) const
{
    for (const CFeatListItem& i : m_FeatTypes) {
        if (i.GetStoragekey() == key) {
            item = i;
            return true;
        }
    }
    return false;
}

// Type and subtype are written only on success.
bool CFeatList::GetTypeSubType(const std::string& description, int& type, int& subtype) const
{
    CFeatListItem item;
    if (!GetItemByDescription(description, item)) {
        return false;
    }
    type = item.GetType();
    subtype = item.GetSubtype();
    return true;
}

// An unknown pair gives an empty string rather than an error.
std::string CFeatList::GetDescription(int type, int subtype) const
{
    CFeatListItem item;
    return GetItem(type, subtype, item) ? item.GetDescription() : std::string();
}

std::string CFeatList::GetStoragekey(int type, int subtype) const
{
    CFeatListItem item;
    return GetItem(type, subtype, item) ? item.GetStoragekey() : std::string();
}

std::string CFeatList::GetStoragekey(int subtype) const
{
    CFeatListItem item;
    return GetItemBySubtype(subtype, item) ? item.GetStoragekey() : std::string();
}

// Lists the keys from general to specific. For mRNA that is "Master", "RNA Master", "mRNA"; for
// Gene, whose type has no group row, "Master", "Gene". An unknown subtype gives just the "All"
// key.
std::vector<std::string> CFeatList::GetStoragekeys(int subtype) const
{
    std::vector<std::string> keys;
    CFeatListItem item;
    if (GetItem(0, CSeqFeatData::eSubtype_any, item)) {
        keys.push_back(item.GetStoragekey());
    }
    // eSubtype_any is left out here because its map entry is the "All" item already added, which
    // would otherwise be repeated.
    if (subtype != CSeqFeatData::eSubtype_any && GetItemBySubtype(subtype, item)) {
        CFeatListItem group;
        if (GetItem(item.GetType(), CSeqFeatData::eSubtype_any, group)) {
            keys.push_back(group.GetStoragekey());
        }
        keys.push_back(item.GetStoragekey());
    }
    return keys;
}

void CFeatList::GetDescriptions(std::vector<std::string>& descriptions, bool hierarchical) const
{
    descriptions.clear();
    for (const CFeatListItem& item : m_FeatTypes) {
        std::string desc = item.GetDescription();
        // Type 0 is skipped, as its group is the "All" item itself.
        if (hierarchical && item.GetType() != 0) {
            CFeatListItem group;
            // mRNA becomes "RNA, All/mRNA", while an item whose type has no group entry, such as
            // Gene, keeps its bare description.
            if (GetItem(item.GetType(), CSeqFeatData::eSubtype_any, group)) {
                desc = group.GetDescription() + "/" + desc;
            }
        }
        descriptions.push_back(desc);
    }
}

bool CBondList::IsBondName(std::string name) const
{
    return s_FindKeyName(sm_BondKeys, name) != 0;
}

// The bond is left untouched when the name is unknown, so callers must test the result first.
bool CBondList::IsBondName(std::string name, CSeqFeatData::EBond& bond) const
{
    const SNameValue<CSeqFeatData::EBond>* found = s_FindKeyName(sm_BondKeys, name);
    if (found) {
        bond = found->m_Value;
    }
    return found != 0;
}

CSeqFeatData::EBond CBondList::GetBondType(std::string name) const
{
    CSeqFeatData::EBond bond;
    // The variable starts without a value; the throw ensures that it is returned only after
    // IsBondName has set it.
    if (!IsBondName(name, bond)) {
        VORN_THROW(CException, eUnknown, "Not a valid bond type!");
    }
    return bond;
}

bool CSiteList::IsSiteName(std::string name) const
{
    return s_FindKeyName(sm_SiteKeys, name) != 0;
}

bool CSiteList::IsSiteName(std::string name, CSeqFeatData::ESite& site) const
{
    const SNameValue<CSeqFeatData::ESite>* found = s_FindKeyName(sm_SiteKeys, name);
    if (found) {
        site = found->m_Value;
    }
    return found != 0;
}

// Accepts the same spellings as IsSiteName, so "dna-binding" gives eSite_dna_binding; an unknown
// name throws instead of falling back on eSite_other.
CSeqFeatData::ESite CSiteList::GetSiteType(std::string name) const
{
    CSeqFeatData::ESite site;
    if (!IsSiteName(name, site)) {
        VORN_THROW(CException, eUnknown, "Not a valid site type!");
    }
    return site;
}

// Built on first use; the function-local statics publish each complete.
const CFeatList* CSeqFeatData::GetFeatList(void)
{
    // Callers share this object and must not delete the pointer they receive.
    static const CFeatList s_List;
    return &s_List;
}

const CBondList* CSeqFeatData::GetBondList(void)
{
    static const CBondList s_List;
    return &s_List;
}

const CSiteList* CSeqFeatData::GetSiteList(void)
{
    static const CSiteList s_List;
    return &s_List;
}

} // namespace objects
} // namespace vorn
