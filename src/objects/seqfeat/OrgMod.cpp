// Organism modifiers: subtype names in both vocabularies, subtype
// properties, and the checks and fixes of strains, hosts and type material.

#include <objects/seqfeat/OrgMod.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace vorn {
namespace objects {

// Translates organism modifier subtypes between numbers and names, and checks or repairs modifier
// values. The static methods work on values handed to them; the argument-free FixCapitalization
// and AutoFix apply them to the object's own subtype and subname and store the result unless it is
// blank. Names are brought to one spelling before they are compared, so loose input and both
// vocabularies end in the same enum lookup. Repairs are driven by constant tables; the host table
// is built on first use and only read afterwards.
const char* const COrgMod::sm_BadStrainValues[] = { "yes", "no", "-", "microbial" };

// Sorted without regard to case: looked up by binary search.
const char* const COrgMod::sm_KnownHostWords[] = {
    "alfalfa", "almond", "apple", "asparagus", "badger", "bean", "bitter melon",
    "blackberry", "blossoms", "blueberry", "bovine", "brinjal", "broad bean",
    "cabbage", "canine", "cantaloupe", "caprine", "carrot", "cassava", "cat",
    "catfish", "cattle", "cauliflower", "Channel catfish", "chestnut", "chicken",
    "chimpanzee", "clover", "corn", "cotton", "cow", "cowpea", "crab", "cucumber",
    "curd", "dairy cow", "dog", "duck", "equine", "feline", "fish", "fox", "goat",
    "goldfish", "goose", "guanabana", "honeydew", "horse", "ice cream", "juniper",
    "larva", "laurel", "leek", "lentil", "lilac", "lily", "maize", "mamey",
    "mamey sapote", "mango", "mangrove", "mangroves", "marigold", "marine sponge",
    "melon", "mosquito", "mulberry", "mungbean", "nematode", "oat", "ornamental pear",
    "ovine", "papaya", "pea", "peach", "peacock", "pear", "pepper", "pig",
    "pomegranate", "porcine", "potato", "raccoon dog", "red fox", "rhizospheric soil",
    "rice", "salmon", "seagrass", "sesame", "sheep", "shrimp", "sorghum",
    "sour cherry", "sourdough", "soybean", "sponge", "squash", "strawberry",
    "sugar beet", "sunflower", "sweet cherry", "swine", "tobacco", "tomato", "turf",
    "turfgrass", "turkey", "turtle", "watermelon", "wheat", "white clover", "willow",
    "wolf", "yak"
};

namespace {

// The INSDC list, "hapanotype" spelling included; the other type-material
// check keeps a longer list of its own.
const char* const kTypeMaterialPrefixes[] = {
    "type strain", "neotype strain", "holotype", "paratype", "neotype", "allotype",
    "hapanotype", "syntype", "lectotype", "paralectotype", "isotype", "epitype",
    "isosyntype", "ex-type", "reference strain", "type material"
};

// Keys compare without regard to case, so "HUMAN" finds the row for "human".
typedef std::map<std::string, std::string, PNocase> THostFixMap;

// The map is a local static, which C++ initialises once even when several threads arrive together,
// so readers need no lock. The returned reference stays good until the program exits.
const THostFixMap& s_HostFixMap(void)
{
    static const THostFixMap s_Map = [] {
        // Rows that differ only in case share one key: "No" and "no" make a single entry. Keep
        // their replacements alike, since the second of two such rows has no effect.
        static const char* const kRows[][2] = {
            {"-", "missing"}, {"No", "missing"}, {"no", "missing"}, {"None", "missing"},
            {"none", "missing"}, {"other", "missing"}, {"misc", "missing"},
            {"NA", "not available"}, {"N/A", "not available"}, {"n/a", "not available"},
            {"not available", "not available"},
            {"not available: to be reported later", "not available"},
            {"free-living", "natural / free-living"}, {"natural", "natural / free-living"},
            {"not collected", "not collected"},
            {"not applicable", "not applicable"}, {"NR", "not applicable"},
            {"not known", "unknown"}, {"not determined", "unknown"}, {"unknown", "unknown"},
            {"obscured", "obscured"},
            {"human", "Homo sapiens"}, {"homo sapiens", "Homo sapiens"},
        };
        THostFixMap m;
        for (const auto& row : kRows) {
            m.insert(THostFixMap::value_type(row[0], row[1]));   // the first stays
        }
        return m;
    }();
    return s_Map;
}

/// Trimmed, lower case, "_" and blanks as "-".
std::string s_NormalizeSubtypeName(const std::string& name)
{
    // Underscores and blanks both become hyphens because the names compared against are
    // hyphenated: " Sub_strain " turns into "sub-strain".
    std::string n = NStr::TruncateSpaces(name);
    NStr::ToLower(n);
    std::replace(n.begin(), n.end(), '_', '-');
    std::replace(n.begin(), n.end(), ' ', '-');
    return n;
}

// Empty text passes too, so a caller that needs at least one digit has to test for it separately,
// as s_FixStrainForPrefix does.
bool s_IsAllDigits(const std::string& text)
{
    return text.find_first_not_of("0123456789") == std::string::npos;
}

void s_HarmonizeString(std::string& text)
{
    // strchr also finds the zero that ends its list, so without the test of c itself a zero
    // character in the text would be removed as well.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return std::strchr(" _-:/", c) && c; }),
               text.end());
}

// Rewrites a prefix followed by nothing but digits as prefix, blank, digits: "atcc:1234" and
// "ATCC1234" both become "ATCC 1234". On false the strain is left as it was.
bool s_FixStrainForPrefix(const std::string& prefix, std::string& strain)
{
    if (strain.size() < prefix.size() ||
        NStr::CompareNocase(strain, 0, prefix.size(), prefix) != 0) {
        return false;
    }
    std::string rest = NStr::TruncateSpaces(strain.substr(prefix.size()));
    // At most one separator is dropped. "ATCC::12" still begins with a colon after this step,
    // fails the digit test and is left alone.
    if (!rest.empty() && (rest[0] == ':' || rest[0] == '/')) {
        rest = NStr::TruncateSpaces(rest.substr(1));
    }
    // The blank test is needed because s_IsAllDigits accepts empty text; without it a bare "ATCC"
    // would count as fixed and gain a trailing blank.
    if (NStr::IsBlank(rest) || !s_IsAllDigits(rest)) {
        return false;
    }
    strain = prefix + " " + rest;
    return true;
}

// An empty result means that neither prefix applied. A strain already in the wanted form comes
// back equal to the input, not empty.
std::string s_FixOneStrain(const std::string& strain)
{
    for (const char* prefix : {"ATCC", "DSM"}) {
        std::string fixed = strain;
        if (s_FixStrainForPrefix(prefix, fixed)) {
            return fixed;
        }
    }
    return std::string();
}

} // namespace

// "note" is an alias in both vocabularies, while "host" and "sub-strain" are aliases in the
// flatfile one. They are resolved first; other names go to the enum's own table.
int COrgMod::GetSubtypeValue(const std::string& name, EVocabulary vocabulary)
{
    std::string n = s_NormalizeSubtypeName(name);
    if (n == "note" || n == "orgmod-note") {
        return eSubtype_other;
    }
    if (vocabulary == eVocabulary_flatfile) {
        if (n == "host" || n == "specific-host") {
            return eSubtype_nat_host;
        }
        if (n == "sub-strain") {
            return eSubtype_substrain;
        }
    }
    return int(GetTypeInfo_enum_ESubtype()->FindValue(n));
}

// Mirrors the aliases of GetSubtypeValue, so a new alias there has to be added here as well.
bool COrgMod::IsValidSubtypeName(const std::string& name, EVocabulary vocabulary)
{
    std::string n = s_NormalizeSubtypeName(name);
    if (n == "note" || n == "orgmod-note") {
        return true;
    }
    if (vocabulary == eVocabulary_flatfile && (n == "host" || n == "sub-strain")) {
        return true;
    }
    return GetTypeInfo_enum_ESubtype()->IsValidName(n);
}

// Goes the opposite way to GetSubtypeValue. The flatfile special names are chosen before the enum
// lookup, and the hyphens of the remaining names become underscores, which s_NormalizeSubtypeName
// turns back on reading.
std::string COrgMod::GetSubtypeName(int subtype, EVocabulary vocabulary)
{
    if (subtype == eSubtype_other) {
        return "note";
    }
    if (vocabulary == eVocabulary_flatfile) {
        if (subtype == eSubtype_substrain) {
            return "sub_strain";
        }
        if (subtype == eSubtype_nat_host) {
            return "host";
        }
    }
    std::string name = GetTypeInfo_enum_ESubtype()->FindName(subtype, true);
    if (vocabulary == eVocabulary_flatfile) {
        std::replace(name.begin(), name.end(), '-', '_');
    }
    return name;
}

bool COrgMod::IsMultipleValuesAllowed(int subtype)
{
    return subtype != eSubtype_strain;
}

bool COrgMod::IsDiscouraged(int subtype, bool metagenome_source_allowed)
{
    switch (subtype) {
    case eSubtype_dosage:
    case eSubtype_vb_acronym:
    case eSubtype_vb_anamorph:
    case eSubtype_vb_synonym:
    case eSubtype_old_lineage:
    case eSubtype_old_name:
        return true;
    // The one subtype whose answer depends on the caller: it is discouraged unless the caller
    // allows it.
    case eSubtype_metagenome_source:
        return !metagenome_source_allowed;
    default:
        return false;
    }
}

bool COrgMod::HoldsInstitutionCode(int subtype)
{
    return subtype == eSubtype_specimen_voucher || subtype == eSubtype_culture_collection ||
        subtype == eSubtype_bio_material;
}

bool COrgMod::IsUnexpectedViralOrgModQualifier(int subtype)
{
    return subtype == eSubtype_cultivar || subtype == eSubtype_specimen_voucher ||
        subtype == eSubtype_breed;
}

bool COrgMod::IsUnexpectedViralOrgModQualifier(void) const
{
    // The subtype is read only once it is known to be set; an unset one counts as not unexpected.
    return IsSetSubtype() && IsUnexpectedViralOrgModQualifier(GetSubtype());
}

// Compares the whole value without trimming: "NO" is refused, while "no. 5" and an empty strain
// pass.
bool COrgMod::IsStrainValid(const std::string& strain)
{
    for (const char* bad : sm_BadStrainValues) {
        if (NStr::EqualNocase(strain, bad)) {
            return false;
        }
    }
    return true;
}

std::string COrgMod::FixHostCapitalization(const std::string& host)
{
    const char* const* begin = sm_KnownHostWords;
    const char* const* end = begin + sizeof(sm_KnownHostWords) / sizeof(sm_KnownHostWords[0]);
    // The search is right only while the table's order agrees with CompareNocase. A word inserted
    // out of order can hide itself and its neighbours.
    const char* const* it = std::lower_bound(begin, end, host,
        [](const char* word, const std::string& key) {
            return NStr::CompareNocase(word, key) < 0;
        });
    // lower_bound gives the first word not less than the host, which may be a different word,
    // hence the equality test. "COW" becomes "cow", and "channel catfish" becomes "Channel
    // catfish".
    if (it != end && NStr::EqualNocase(*it, host)) {
        return *it;
    }
    return host;
}

// Looks up the whole value as given, without trimming. A host that has no row is returned
// unchanged, so the result does not tell whether a fix was made.
std::string COrgMod::FixHost(const std::string& host)
{
    const THostFixMap& fixes = s_HostFixMap();
    THostFixMap::const_iterator it = fixes.find(host);
    return it == fixes.end() ? host : it->second;
}

std::string COrgMod::FixCapitalization(int subtype, const std::string& value)
{
    return subtype == eSubtype_nat_host ? FixHostCapitalization(value) : value;
}

void COrgMod::FixCapitalization(void)
{
    if (IsSetSubtype() && IsSetSubname()) {
        std::string fixed = FixCapitalization(GetSubtype(), GetSubname());
        if (!NStr::IsBlank(fixed)) {
            SetSubname(fixed);
        }
    }
}

// Repairs each part of a ";" list on its own: "ATCC1234;dsm 5" becomes "ATCC 1234; DSM 5". Parts
// without a known prefix are kept but trimmed, so the spacing around separators can change even
// when no strain is fixed.
std::string COrgMod::FixStrain(const std::string& strain)
{
    std::vector<std::string> pieces;
    NStr::Split(strain, ";", pieces);
    for (std::string& piece : pieces) {
        NStr::TruncateSpacesInPlace(piece);
        std::string fixed = s_FixOneStrain(piece);
        if (!fixed.empty()) {
            piece = fixed;
        }
    }
    return NStr::Join(pieces, "; ");
}

// Subtypes other than strain and host give an empty string, meaning that there is nothing to
// apply.
std::string COrgMod::AutoFix(int subtype, const std::string& value)
{
    switch (subtype) {
    case eSubtype_strain:
        return FixStrain(value);
    case eSubtype_nat_host:
        return FixHost(value);
    default:
        return std::string();
    }
}

void COrgMod::AutoFix(void)
{
    if (IsSetSubtype() && IsSetSubname()) {
        std::string fixed = AutoFix(GetSubtype(), GetSubname());
        // Without this test a subtype that has no repair would have its subname wiped by the empty
        // result.
        if (!NStr::IsBlank(fixed)) {
            SetSubname(fixed);
        }
    }
}

// Ignores case and the separators that s_HarmonizeString removes, so "ATCC 12-3" matches
// "atcc:123".
bool COrgMod::FuzzyStrainMatch(const std::string& strain1, const std::string& strain2)
{
    std::string a = strain1, b = strain2;
    s_HarmonizeString(a);
    s_HarmonizeString(b);
    return NStr::EqualNocase(a, b);
}

bool COrgMod::RemoveAbbreviation(void)
{
    if (!IsSetSubtype() || !IsSetSubname()) {
        return false;
    }
    // The prefix depends on the subtype and includes its trailing blank, so "serovar Typhi"
    // becomes "Typhi". Other subtypes get a null prefix, which has to be tested before strlen sees
    // it.
    const char* prefix = GetSubtype() == eSubtype_serovar ? "serovar "
        : GetSubtype() == eSubtype_sub_species ? "subsp. " : 0;
    if (!prefix || GetSubname().compare(0, std::strlen(prefix), prefix) != 0) {
        return false;
    }
    SetSubname(GetSubname().substr(std::strlen(prefix)));
    return true;
}

// A prefix test that respects case: "holotype of X" passes and "Holotype" does not. Text shorter
// than a prefix cannot match it.
bool COrgMod::IsINSDCValidTypeMaterial(const std::string& type_material)
{
    if (NStr::IsBlank(type_material)) {
        return false;
    }
    for (const char* prefix : kTypeMaterialPrefixes) {
        if (type_material.compare(0, std::strlen(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace objects
} // namespace vorn
