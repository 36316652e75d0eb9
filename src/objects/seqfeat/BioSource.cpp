// The biological source: genetic code, compartment and origin names,
// shortcuts over the organism, removals, lineage tests, bioproject words.

#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/SubSource.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

// One row of a name table. The value is a plain int so that organelle and origin tables can share
// the type, and each lookup casts it to its own enumeration.
struct SNameValue
{
    const char* name;
    int         value;
};

// Sorted by name without regard to case; several names share a value.
const SNameValue kOrganelleNames[] = {
    {"apicoplast", 16}, {"chloroplast", 2}, {"chromatophore", 22}, {"chromoplast", 3},
    {"chromosome", 21}, {"cyanelle", 12}, {"endogenous virus", 19}, {"endogenous_virus", 19},
    {"extrachrom", 8}, {"extrachromosomal", 8}, {"genomic", 1}, {"hydrogenosome", 20},
    {"insertion_seq", 11}, {"kinetoplast", 4}, {"leucoplast", 17}, {"macronuclear", 7},
    {"mitochondrion", 5}, {"mitochondrion:kinetoplast", 4}, {"nucleomorph", 15},
    {"plasmid", 9}, {"plastid", 6}, {"plastid:apicoplast", 16}, {"plastid:chloroplast", 2},
    {"plastid:chromatophore", 22}, {"plastid:chromoplast", 3}, {"plastid:cyanelle", 12},
    {"plastid:leucoplast", 17}, {"plastid:proplastid", 18}, {"proplastid", 18},
    {"proviral", 13}, {"transposon", 10}, {"unknown", 0}, {"virion", 14},
};

// Must stay sorted without regard to case, because s_FindNocase() bisects it and could miss a row
// that is out of place. The order also decides which name wins in the prefix search.
const SNameValue kOriginNames[] = {
    {"artificial", 4}, {"mutant", 3}, {"natural", 1}, {"natural mutant", 2}, {"other", 255},
    {"synthetic", 5}, {"unknown", 0},
};

// Short forms accepted as input. They are kept apart so that GetStringFromOrigin() never returns
// one. This table is bisected too and must stay sorted.
const SNameValue kOriginAliases[] = {
    {"mut", 3}, {"nat mut", 2}, {"natmut", 2},
};

// Sorted; membership without regard to case.
const char* const kStopWords[] = {
    "-", "?", "missing", "n/a", "na", "none", "not applicable", "not available",
    "not collected", "not determined", "not provided", "not recorded", "null", "unk",
    "unknown", "unspecified",
};

// The marker that switches strain forwarding off. It lives inside the free text of the organism
// name's attrib and is looked for as a substring with exact case.
const char* const kNoModForward = "nomodforward";

// Bisects a table sorted without regard to case and returns the matching row, or null when there
// is none. The array is taken by reference so that its length is known.
template <size_t N>
const SNameValue* s_FindNocase(const SNameValue (&table)[N], const std::string& name)
{
    const SNameValue* it = std::lower_bound(table, table + N, name,
        [](const SNameValue& row, const std::string& key) {
            return NStr::CompareNocase(row.name, key) < 0;
        });
    // lower_bound gives the first row not below the key, which need not be a match: "plas" lands
    // on "plasmid" and is rejected here.
    return it != table + N && NStr::EqualNocase(it->name, name) ? it : 0;
}

/// The text begins with the name, followed by its end or white space.
bool s_BeginsWithWord(const std::string& text, const char* name, NStr::ECase use_case)
{
    size_t n = std::strlen(name);
    if (text.size() < n) {
        return false;
    }
    bool same = use_case == NStr::eCaseExact ? text.compare(0, n, name) == 0
                                             : NStr::CompareNocase(text, 0, n, name) == 0;
    // The end of the word matters: "plasmid X1" begins with "plasmid", but "plasmids" does not,
    // and "plastid:chloroplast" is not taken by "plastid". The cast is needed because isspace() is
    // undefined for negative char values.
    return same && (text.size() == n || std::isspace((unsigned char) text[n]));
}

// Unlike s_BeginsWithWord() this does not look at what follows the prefix, so callers end their
// prefixes with "; " to match whole lineage levels.
bool s_BeginsNocase(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return text.size() >= n && NStr::CompareNocase(text, 0, n, prefix) == 0;
}

// The whole value must match, in any case. This is a much shorter list than kStopWords, and the
// two serve different removals.
bool s_HasNullValue(const std::string& value)
{
    return NStr::EqualNocase(value, "Missing") || NStr::EqualNocase(value, "N/A");
}

/// Erases the elements `drop` picks; true when any went.
template <class TList, class TPred>
bool s_EraseIf(TList& list, TPred drop)
{
    // The size is compared because remove_if() returns nothing before C++20.
    size_t before = list.size();
    list.remove_if(drop);
    return list.size() != before;
}

} // namespace

// Picks the genetic code by compartment from the organism name. The caller's default comes back
// when there is no organism name, when the nuclear or mitochondrial code asked for is unset, or
// when reading throws a standard exception.
int CBioSource::GetGenCode(int def) const
{
    try {
        if (!IsSetOrg() || !GetOrg().IsSetOrgname()) {
            return def;
        }
        const COrgName& orgname = GetOrg().GetOrgname();
        switch (int(GetGenome())) {
        // The caller's default plays no part in this group: a plastid code that is unset or 0
        // gives 11.
        case eGenome_chloroplast:
        case eGenome_chromoplast:
        case eGenome_plastid:
        case eGenome_cyanelle:
        case eGenome_apicoplast:
        case eGenome_leucoplast:
        case eGenome_proplastid:
        case eGenome_chromatophore:
        case eGenome_plasmid_in_plastid:
            // plastids translate by the bacterial code unless told otherwise
            return orgname.IsSetPgcode() && orgname.GetPgcode() > 0 ? orgname.GetPgcode() : 11;
        // Here a code that is set is returned as it stands, even 0, unlike the plastid code above.
        case eGenome_kinetoplast:
        case eGenome_mitochondrion:
        case eGenome_hydrogenosome:
        case eGenome_plasmid_in_mitochondrion:
            return orgname.IsSetMgcode() ? orgname.GetMgcode() : def;
        // Everything else, chromosomes and ordinary plasmids included, uses the nuclear code.
        default:
            return orgname.IsSetGcode() ? orgname.GetGcode() : def;
        }
    } catch (const std::exception&) {
        return def;
    }
}

// Turns an organelle name into a genome value, eGenome_unknown when nothing matches. The adjective
// "mitochondrial" is not in the table, so each of the three search modes handles it separately.
// With starts_with the text may go on after the name.
CBioSource::EGenome CBioSource::GetGenomeByOrganelle(const std::string& organelle,
                                                     NStr::ECase use_case, bool starts_with)
{
    if (starts_with) {
        // Tested before the table and without asking for a word end, so any text that starts with
        // "mitochondrial" is taken.
        size_t n = std::strlen("mitochondrial");
        if (organelle.size() >= n &&
            (use_case == NStr::eCaseExact
                 ? organelle.compare(0, n, "mitochondrial") == 0
                 : NStr::CompareNocase(organelle, 0, n, "mitochondrial") == 0)) {
            return eGenome_mitochondrion;
        }
        // a match of "unknown" does not end the search
        for (const SNameValue& row : kOrganelleNames) {
            // For "plastid:chloroplast DNA" the row "plastid" fails, since a colon follows it
            // rather than white space, and the later row "plastid:chloroplast" gives 2.
            if (row.value != 0 && s_BeginsWithWord(organelle, row.name, use_case)) {
                return EGenome(row.value);
            }
        }
        return eGenome_unknown;
    }
    if (use_case == NStr::eCaseExact) {
        if (const SNameValue* row = s_FindNocase(kOrganelleNames, organelle)) {
            return EGenome(row->value);
        }
        return organelle == "mitochondrial" ? eGenome_mitochondrion : eGenome_unknown;
    }
    if (NStr::EqualNocase(organelle, "mitochondrial")) {
        return eGenome_mitochondrion;
    }
    for (const SNameValue& row : kOrganelleNames) {
        if (row.value != 0 && NStr::EqualNocase(row.name, organelle)) {
            return EGenome(row.value);
        }
    }
    return eGenome_unknown;
}

// The first row with the value wins, so the table order fixes the spelling returned: 19 gives
// "endogenous virus", 4 gives "kinetoplast" and 18 gives "plastid:proplastid". Adding an earlier
// synonym would change the output. A number that is not in the table gives an empty string.
std::string CBioSource::GetOrganelleByGenome(unsigned int genome)
{
    for (const SNameValue& row : kOrganelleNames) {
        if (unsigned(row.value) == genome) {
            return row.name;
        }
    }
    return std::string();
}

// Turns an origin name into its value, looking through the full names and the short forms. No
// match gives eOrigin_unknown, the same answer as the name "unknown".
CBioSource::EOrigin CBioSource::GetOriginByString(const std::string& origin,
                                                  NStr::ECase use_case, bool starts_with)
{
    if (starts_with) {
        // "natural" comes before "natural mutant" and takes it
        for (const SNameValue& row : kOriginNames) {
            if (s_BeginsWithWord(origin, row.name, use_case)) {
                return EOrigin(row.value);
            }
        }
        // Reached only when no full name fits: "nat mut x" begins with none of them and gets 2
        // here.
        for (const SNameValue& row : kOriginAliases) {
            if (s_BeginsWithWord(origin, row.name, use_case)) {
                return EOrigin(row.value);
            }
        }
        return eOrigin_unknown;
    }
    if (use_case == NStr::eCaseExact) {
        const SNameValue* row = s_FindNocase(kOriginNames, origin);
        if (!row) {
            row = s_FindNocase(kOriginAliases, origin);
        }
        return row ? EOrigin(row->value) : eOrigin_unknown;
    }
    // The loops run on after a match, but no name occurs twice in the two tables, so at most one
    // row can set the result.
    EOrigin found = eOrigin_unknown;
    for (const SNameValue& row : kOriginNames) {
        if (NStr::EqualNocase(row.name, origin)) {
            found = EOrigin(row.value);
        }
    }
    for (const SNameValue& row : kOriginAliases) {
        if (NStr::EqualNocase(row.name, origin)) {
            found = EOrigin(row.value);
        }
    }
    return found;
}

// Each value has one row here, so the answer does not depend on the order, for example 255 gives
// "other". Other numbers give an empty string.
std::string CBioSource::GetStringFromOrigin(unsigned int origin)
{
    for (const SNameValue& row : kOriginNames) {
        if (unsigned(row.value) == origin) {
            return row.name;
        }
    }
    return std::string();
}

// Names the replicon from the most specific source available: a plasmid name, then a linkage group
// for chromosomes, then a chromosome name, and last a fixed word for the genome. An empty string
// means that none applied.
std::string CBioSource::GetRepliconName(void) const
{
    // Returns the first entry of the subtype that has a name, or null. The pointer separates "no
    // such entry" from an entry whose name is empty, which still counts. It points into this
    // object, so it is copied out before anything can change.
    auto first_named = [this](int subtype) -> const std::string* {
        if (IsSetSubtype()) {
            for (const CRef<CSubSource>& s : GetSubtype()) {
                if (s->IsSetSubtype() && s->GetSubtype() == subtype && s->IsSetName()) {
                    return &s->GetName();
                }
            }
        }
        return 0;
    };
    if (const std::string* name = first_named(CSubSource::eSubtype_plasmid_name)) {
        return *name;
    }
    // A linkage group counts only when the genome is a chromosome, and there it goes before the
    // chromosome name.
    if (IsSetGenome() && GetGenome() == eGenome_chromosome) {
        if (const std::string* name = first_named(CSubSource::eSubtype_linkage_group)) {
            return *name;
        }
    }
    if (const std::string* name = first_named(CSubSource::eSubtype_chromosome)) {
        return *name;
    }
    if (IsSetGenome()) {
        switch (int(GetGenome())) {
        case eGenome_chloroplast:
        case eGenome_chromoplast:
        case eGenome_plastid:
        case eGenome_apicoplast:
        case eGenome_leucoplast:
        case eGenome_proplastid:
        case eGenome_chromatophore:
            return "Pltd";
        case eGenome_kinetoplast:
            return "kinetoplast";
        case eGenome_mitochondrion:
        case eGenome_hydrogenosome:
            return "MT";
        // A plasmid that has a name was already answered at the top, so only nameless ones get
        // here.
        case eGenome_plasmid:
        case eGenome_plasmid_in_mitochondrion:
        case eGenome_plasmid_in_plastid:
            return "unnamed";
        // Reached only by a chromosome with neither a linkage group nor a chromosome name.
        case eGenome_chromosome:
            return "ANONYMOUS";
        default:
            break;
        }
    }
    return std::string();
}

// Adds or removes the marker in the attrib text and leaves the other text there in place.
// Switching it on creates the organism and its name when they are missing, while switching it off
// never does.
void CBioSource::SetDisableStrainForwarding(bool val)
{
    if (val) {
        std::string attrib;
        if (IsSetOrg() && GetOrg().IsSetOrgname() && GetOrg().GetOrgname().IsSetAttrib()) {
            attrib = GetOrg().GetOrgname().GetAttrib();
        }
        // The marker is already there, so a second call does not add another.
        if (attrib.find(kNoModForward) != std::string::npos) {
            return;
        }
        // Separates the marker from earlier text: "a=b" becomes "a=b;nomodforward", and an empty
        // attrib becomes the marker alone.
        if (!NStr::IsBlank(attrib)) {
            attrib += ";";
        }
        attrib += kNoModForward;
        SetOrg().SetOrgname().SetAttrib(attrib);
    } else if (IsSetOrg() && GetOrg().IsSetOrgname() && GetOrg().GetOrgname().IsSetAttrib()) {
        COrgName& orgname = SetOrg().SetOrgname();
        std::string attrib = orgname.GetAttrib();
        NStr::ReplaceInPlace(attrib, kNoModForward, "");
        // Taking the marker out of the middle leaves two separators: "a;nomodforward;b" becomes
        // "a;;b" and then "a;b".
        NStr::ReplaceInPlace(attrib, ";;", ";");
        // When the marker was the only content, the member is unset instead of being kept as an
        // empty string.
        if (NStr::IsBlank(attrib)) {
            orgname.ResetAttrib();
        } else {
            orgname.SetAttrib(attrib);
        }
    }
}

// Any missing link on the way to the attrib means forwarding is not disabled.
bool CBioSource::GetDisableStrainForwarding(void) const
{
    return IsSetOrg() && GetOrg().IsSetOrgname() && GetOrg().GetOrgname().IsSetAttrib() &&
        GetOrg().GetOrgname().GetAttrib().find(kNoModForward) != std::string::npos;
}

// Removes every entry of the subtype and tells whether any went. Entries without a subtype are
// kept.
bool CBioSource::RemoveSubSource(int subtype)
{
    if (!IsSetSubtype()) {
        return false;
    }
    bool removed = s_EraseIf(SetSubtype(), [subtype](const CRef<CSubSource>& s) {
        return s->IsSetSubtype() && s->GetSubtype() == subtype;
    });
    // An emptied list is unset, so that it does not linger as a list that is set but has no
    // elements. A list that was already empty on entry is unset too, and the result is then still
    // false.
    if (GetSubtype().empty()) {
        ResetSubtype();
    }
    return removed;
}

// As above, but the name must also equal the value exactly, including case. Entries without a name
// are kept.
bool CBioSource::RemoveSubSource(int subtype, const std::string& val)
{
    if (!IsSetSubtype()) {
        return false;
    }
    bool removed = s_EraseIf(SetSubtype(), [subtype, &val](const CRef<CSubSource>& s) {
        return s->IsSetSubtype() && s->GetSubtype() == subtype && s->IsSetName() &&
            s->GetName() == val;
    });
    if (GetSubtype().empty()) {
        ResetSubtype();
    }
    return removed;
}

bool CBioSource::RemoveOrgMod(int subtype)
{
    if (!IsSetOrgMod()) {
        return false;
    }
    // The check above makes sure that the organism already has modifiers, so these setters give
    // access to existing objects and do not create empty ones.
    COrgName& orgname = SetOrg().SetOrgname();
    bool removed = s_EraseIf(orgname.SetMod(), [subtype](const CRef<COrgMod>& m) {
        return m->IsSetSubtype() && m->GetSubtype() == subtype;
    });
    if (orgname.GetMod().empty()) {
        orgname.ResetMod();
    }
    return removed;
}

// Only modifiers with both the subtype and exactly this value go; the comparison respects case.
bool CBioSource::RemoveOrgMod(int subtype, const std::string& val)
{
    if (!IsSetOrgMod()) {
        return false;
    }
    COrgName& orgname = SetOrg().SetOrgname();
    bool removed = s_EraseIf(orgname.SetMod(), [subtype, &val](const CRef<COrgMod>& m) {
        return m->IsSetSubtype() && m->GetSubtype() == subtype && m->IsSetSubname() &&
            m->GetSubname() == val;
    });
    if (orgname.GetMod().empty()) {
        orgname.ResetMod();
    }
    return removed;
}

// Drops subsources and organism modifiers of any subtype whose whole value is "Missing" or "N/A".
// The result reports any change to the object, not only removed entries.
bool CBioSource::RemoveNullTerms(void)
{
    bool changed = false;
    if (IsSetSubtype()) {
        changed = s_EraseIf(SetSubtype(), [](const CRef<CSubSource>& s) {
            return s->IsSetName() && s_HasNullValue(s->GetName());
        });
        if (GetSubtype().empty()) {
            ResetSubtype();
            // Needed for a list that was set but already empty: nothing was erased, yet unsetting
            // it changes the object.
            changed = true;
        }
    }
    if (IsSetOrgMod()) {
        COrgName& orgname = SetOrg().SetOrgname();
        // The |= keeps the result of the first pass and still runs the erasure. A short-circuit ||
        // would skip the modifiers once a subsource had been removed.
        changed |= s_EraseIf(orgname.SetMod(), [](const CRef<COrgMod>& m) {
            return m->IsSetSubname() && s_HasNullValue(m->GetSubname());
        });
        if (orgname.GetMod().empty()) {
            orgname.ResetMod();
            changed = true;
        }
    }
    return changed;
}

// The separator is part of the prefix, so the bare word "Viruses" is not enough: something must
// follow it in the lineage.
bool CBioSource::IsViral(const std::string& lineage)
{
    return s_BeginsNocase(lineage, "Viruses; ");
}

// Allowed unless the lineage starts with a listed group or is viral. "Eukaryota; Metazoa;
// Chordata" passes, while "Eukaryota; Fungi; Ascomycota" does not.
bool CBioSource::AllowSexQualifier(const std::string& lineage)
{
    for (const char* prefix : {"Bacteria; ", "Archaea; ", "Eukaryota; Fungi; "}) {
        if (s_BeginsNocase(lineage, prefix)) {
            return false;
        }
    }
    return !IsViral(lineage);
}

// The same scheme with other groups: "Eukaryota; Metazoa; Chordata" is refused here, while a
// bacterial lineage passes.
bool CBioSource::AllowMatingTypeQualifier(const std::string& lineage)
{
    for (const char* prefix : {"Eukaryota; Metazoa; ",
                               "Eukaryota; Viridiplantae; Streptophyta; Embryophyta; ",
                               "Eukaryota; Rhodophyta; ",
                               "Eukaryota; stramenopiles; Phaeophyceae; "}) {
        if (s_BeginsNocase(lineage, prefix)) {
            return false;
        }
    }
    return !IsViral(lineage);
}

// Without a lineage the source does not count as viral.
bool CBioSource::IsViral(void) const
{
    return IsSetLineage() && IsViral(GetLineage());
}

// With no lineage there is nothing to rule the qualifier out, so it is allowed. The mating type
// test below does the same.
bool CBioSource::AllowSexQualifier(void) const
{
    return !IsSetLineage() || AllowSexQualifier(GetLineage());
}

bool CBioSource::AllowMatingTypeQualifier(void) const
{
    return !IsSetLineage() || AllowMatingTypeQualifier(GetLineage());
}

bool CBioSource::HasSubtype(int subtype) const
{
    if (!IsSetSubtype()) {
        return false;
    }
    for (const CRef<CSubSource>& s : GetSubtype()) {
        if (s->IsSetSubtype() && s->GetSubtype() == subtype) {
            return true;
        }
    }
    return false;
}

// The order of the tests decides: the genome comes first, then a plasmid name, which beats even a
// chromosome genome, then the linkage group, then the lineage. GetBioprojectLocation() compares
// the result with "eSegment", so that word must stay the same in both.
std::string CBioSource::GetBioprojectType(void) const
{
    if (IsSetGenome()) {
        switch (int(GetGenome())) {
        case eGenome_extrachrom:
            return "eExtrachrom";
        case eGenome_plasmid:
        case eGenome_plasmid_in_mitochondrion:
        case eGenome_plasmid_in_plastid:
            return "ePlasmid";
        default:
            break;
        }
    }
    if (HasSubtype(CSubSource::eSubtype_plasmid_name)) {
        return "ePlasmid";
    }
    if (IsSetGenome() && GetGenome() == eGenome_chromosome &&
        HasSubtype(CSubSource::eSubtype_linkage_group)) {
        return "eLinkageGroup";
    }
    // Looks for the words anywhere in the lineage, which is looser than IsViral(): the bare word
    // "Viruses" is enough here.
    if (IsSetLineage() && (NStr::FindNoCase(GetLineage(), "viruses") != std::string::npos ||
                           NStr::FindNoCase(GetLineage(), "viroids") != std::string::npos)) {
        return "eSegment";
    }
    return "eChromosome";
}

std::string CBioSource::GetBioprojectLocation(void) const
{
    // Viruses are tested before viroids, so a lineage with both words gives "eVirionPhage". The
    // last answer is reachable only from the virion genome below, because "eSegment" already
    // implies one of the two words.
    auto virion = [this](void) -> std::string {
        if (IsSetLineage() && NStr::FindNoCase(GetLineage(), "viruses") != std::string::npos) {
            return "eVirionPhage";
        }
        if (IsSetLineage() && NStr::FindNoCase(GetLineage(), "viroids") != std::string::npos) {
            return "eViroid";
        }
        return "eOther";
    };
    // Comes before the segment test, so a chromosome with a viral lineage is still reported as
    // nuclear.
    if (IsSetGenome() && GetGenome() == eGenome_chromosome) {
        return "eNuclearProkaryote";
    }
    // Takes precedence over the genome table below: a viral lineage with a mitochondrion genome
    // gives "eVirionPhage". Plasmid and extrachromosomal sources never get here as segments, since
    // their type is settled before the lineage is read.
    if (GetBioprojectType() == "eSegment") {
        return virion();
    }
    if (!IsSetGenome()) {
        return "eNuclearProkaryote";
    }
    switch (int(GetGenome())) {
    case eGenome_chloroplast:      return "eChloroplast";
    case eGenome_chromoplast:      return "eChromoplast";
    case eGenome_kinetoplast:      return "eKinetoplast";
    case eGenome_mitochondrion:    return "eMitochondrion";
    case eGenome_plastid:          return "ePlastid";
    case eGenome_macronuclear:     return "eMacronuclear";
    case eGenome_transposon:
    case eGenome_insertion_seq:    return "eOther";
    case eGenome_cyanelle:         return "eCyanelle";
    case eGenome_proviral:
    case eGenome_endogenous_virus: return "eProviralProphage";
    case eGenome_virion:           return virion();
    case eGenome_nucleomorph:      return "eNucleomorph";
    case eGenome_apicoplast:       return "eApicoplast";
    case eGenome_leucoplast:       return "eLeucoplast";
    case eGenome_proplastid:       return "eProplastid";
    case eGenome_hydrogenosome:    return "eHydrogenosome";
    case eGenome_chromatophore:    return "eChromatophore";
    // Covers the unknown and genomic values as well as plasmids and extrachromosomal elements.
    default:                       return "eNuclearProkaryote";
    }
}

// The shortcuts from here on come in pairs. The IsSet form checks the organism before looking
// inside it, while the Get form checks nothing itself, so call IsSet first.
bool CBioSource::IsSetTaxname(void) const
{
    return IsSetOrg() && GetOrg().IsSetTaxname();
}

const std::string& CBioSource::GetTaxname(void) const
{
    return GetOrg().GetTaxname();
}

bool CBioSource::IsSetCommon(void) const
{
    return IsSetOrg() && GetOrg().IsSetCommon();
}

const std::string& CBioSource::GetCommon(void) const
{
    return GetOrg().GetCommon();
}

bool CBioSource::IsSetOrgname(void) const
{
    return IsSetOrg() && GetOrg().IsSetOrgname();
}

const COrgName& CBioSource::GetOrgname(void) const
{
    return GetOrg().GetOrgname();
}

bool CBioSource::IsSetLineage(void) const
{
    return IsSetOrg() && GetOrg().IsSetLineage();
}

const std::string& CBioSource::GetLineage(void) const
{
    return GetOrg().GetLineage();
}

bool CBioSource::IsSetGcode(void) const
{
    return IsSetOrg() && GetOrg().IsSetGcode();
}

int CBioSource::GetGcode(void) const
{
    return GetOrg().GetGcode();
}

bool CBioSource::IsSetMgcode(void) const
{
    return IsSetOrg() && GetOrg().IsSetMgcode();
}

int CBioSource::GetMgcode(void) const
{
    return GetOrg().GetMgcode();
}

bool CBioSource::IsSetPgcode(void) const
{
    return IsSetOrg() && GetOrg().IsSetPgcode();
}

int CBioSource::GetPgcode(void) const
{
    return GetOrg().GetPgcode();
}

bool CBioSource::IsSetDivision(void) const
{
    return IsSetOrg() && GetOrg().IsSetDivision();
}

const std::string& CBioSource::GetDivision(void) const
{
    return GetOrg().GetDivision();
}

// The removal methods rely on this: true means that the organism is set and reports modifiers, so
// they can edit the list in place.
bool CBioSource::IsSetOrgMod(void) const
{
    return IsSetOrg() && GetOrg().IsSetOrgMod();
}

// Bisects the sorted list and compares the whole value in any case. "Not Collected" is a stop
// word, while an empty string or "unknown species" is not.
bool CBioSource::IsStopWord(const std::string& value)
{
    const char* const* end = std::end(kStopWords);
    const char* const* it = std::lower_bound(std::begin(kStopWords), end, value,
        [](const char* word, const std::string& key) {
            return NStr::CompareNocase(word, key) < 0;
        });
    return it != end && NStr::EqualNocase(*it, value);
}

// Works only on the organism passed in: a taxname that is a stop word is unset, and so are
// modifiers whose value is one.
void CBioSource::x_RemoveStopWords(COrg_ref& org_ref)
{
    if (org_ref.IsSetTaxname() && IsStopWord(org_ref.GetTaxname())) {
        org_ref.ResetTaxname();
    }
    if (org_ref.IsSetOrgMod()) {
        COrgName& orgname = org_ref.SetOrgname();
        orgname.SetMod().remove_if([](const CRef<COrgMod>& m) {
            return IsStopWord(m->GetSubname());
        });
        // As in the removals above, a list left with no modifiers is unset.
        if (orgname.GetMod().empty()) {
            orgname.ResetMod();
        }
    }
}

} // namespace objects
} // namespace vorn
