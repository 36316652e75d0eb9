// The name block of an organism: the attribute text's flags and values,
// the flat name, the common part of two blocks.

#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/BinomialOrgName.hpp>
#include <objects/seqfeat/MultiOrgName.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/PartialOrgName.hpp>
#include <objects/seqfeat/TaxElement.hpp>
#include <corelib/vornstr.hpp>

#include <vector>

namespace vorn {
namespace objects {

namespace {

// Reads and writes the flags kept in an organism's attribute text, builds its one-line flat name
// and extracts what two name blocks have in common. The attribute text is a ";" list of tokens
// such as "specified;nomenclature=B"; the public flag and nomenclature methods all go through the
// x_ helpers, which parse it anew on each call, so no parsed copy can go stale. GetFlatName
// consults the nomenclature value, and failing that the lineage, to decide how a subspecies is
// written.
const char* const kFormalName = "specified";
const char* const kUncultured = "uncultured";
const char* const kNoModForward = "nomodforward";
const char* const kNomenclature = "nomenclature";

typedef std::vector<std::string> TTokens;

TTokens s_AttribTokens(const std::string& attrib)
{
    TTokens tokens;
    NStr::Split(attrib, ";", tokens, NStr::fSplit_Merge | NStr::fSplit_SkipLeading |
                                     NStr::fSplit_DropEmpty);
    for (std::string& t : tokens) {
        NStr::TruncateSpacesInPlace(t);
    }
    return tokens;
}

// Ignores case in both modes. As a prefix, "nomenclature=" matches whatever value follows;
// otherwise the whole token has to match.
bool s_TokenMatches(const std::string& token, const std::string& name, bool is_prefix)
{
    if (is_prefix) {
        return token.size() >= name.size() &&
            NStr::CompareNocase(token, 0, name.size(), name) == 0;
    }
    return NStr::EqualNocase(token, name);
}

bool s_StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

bool COrgName::x_GetAttribFlag(const std::string& name, bool is_prefix) const
{
    // An empty name is refused up front, since as a prefix it would match every token.
    if (name.empty() || !IsSetAttrib()) {
        return false;
    }
    for (const std::string& t : s_AttribTokens(GetAttrib())) {
        if (s_TokenMatches(t, name, is_prefix)) {
            return true;
        }
    }
    return false;
}

// Does nothing when the flag is present, so repeated calls do not pile up duplicate tokens.
void COrgName::x_SetAttribFlag(const std::string& name, bool is_prefix)
{
    if (x_GetAttribFlag(name, is_prefix)) {
        return;
    }
    if (IsSetAttrib() && !GetAttrib().empty()) {
        SetAttrib() += ";" + name;
    } else {
        SetAttrib(name);
    }
}

// Removes all matching tokens, not just the first. When none remain the attribute is unset rather
// than left as an empty string, so IsSetAttrib turns false.
void COrgName::x_ResetAttribFlag(const std::string& name, bool is_prefix)
{
    if (name.empty() || !IsSetAttrib()) {
        return;
    }
    TTokens kept;
    for (std::string& t : s_AttribTokens(GetAttrib())) {
        if (!s_TokenMatches(t, name, is_prefix)) {
            kept.push_back(std::move(t));
        }
    }
    // rewritten even when nothing matched: the text comes back normalised
    std::string text = NStr::Join(kept, ";");
    if (text.empty()) {
        ResetAttrib();
    } else {
        SetAttrib(text);
    }
}

bool COrgName::x_GetAttribValue(const std::string& name, std::string& value) const
{
    if (name.empty() || !IsSetAttrib()) {
        return false;
    }
    for (const std::string& t : s_AttribTokens(GetAttrib())) {
        // The size test makes the index valid. For "nomenclature=B" the name has 12 characters, so
        // t[12] must be '=' and the value starts at 13. The first match wins, and on false the
        // value is untouched.
        if (t.size() > name.size() && t[name.size()] == '=' &&
            s_TokenMatches(t, name, true)) {
            value = t.substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

bool COrgName::IsFormalName(void) const
{
    return x_GetAttribFlag(kFormalName, false);
}

void COrgName::SetFormalNameFlag(bool value)
{
    if (value) {
        x_SetAttribFlag(kFormalName, false);
    } else {
        x_ResetAttribFlag(kFormalName, false);
    }
}

bool COrgName::IsUncultured(void) const
{
    return x_GetAttribFlag(kUncultured, false);
}

void COrgName::SetUncultured(bool value)
{
    if (value) {
        x_SetAttribFlag(kUncultured, false);
    } else {
        x_ResetAttribFlag(kUncultured, false);
    }
}

bool COrgName::IsModifierForwardingDisabled(void) const
{
    return x_GetAttribFlag(kNoModForward, false);
}

void COrgName::DisableModifierForwarding(void)
{
    x_SetAttribFlag(kNoModForward, false);
}

void COrgName::EnableModifierForwarding(void)
{
    x_ResetAttribFlag(kNoModForward, false);
}

bool COrgName::GetNomenclature(std::string& code) const
{
    return x_GetAttribValue(kNomenclature, code);
}

void COrgName::ResetNomenclature(void)
{
    // The "=" in the prefix limits removal to tokens that carry a value; a bare "nomenclature"
    // would stay.
    x_ResetAttribFlag(std::string(kNomenclature) + "=", true);
}

// Accepts the letters B, P, V and Z in either case and stores each once, in that order: "zbB"
// becomes "BZ". Any other character returns false and changes nothing.
bool COrgName::SetNomenclature(const std::string& code)
{
    if (code.find_first_not_of("BPVZbpvz") != std::string::npos) {
        return false;
    }
    std::string normal;
    for (char letter : {'B', 'P', 'V', 'Z'}) {
        if (code.find(letter) != std::string::npos ||
            code.find(char(letter - 'A' + 'a')) != std::string::npos) {
            normal += letter;
        }
    }
    std::string present;
    if (GetNomenclature(present)) {
        if (present == normal) {
            return true;
        }
        // The old value has to go first: the new token is appended at the end, and
        // x_GetAttribValue would go on returning the earlier one.
        ResetNomenclature();
    }
    x_SetAttribFlag(std::string(kNomenclature) + "=" + normal, false);
    return true;
}

// The lineage argument works both ways: a text handed in takes precedence over the block's own,
// and an empty one is filled from the block. That is how the members of a hybrid pass a lineage
// along. A null pointer means that the block's own lineage is used.
bool COrgName::GetFlatName(std::string& name, std::string* lineage) const
{
    if (lineage && lineage->empty() && IsSetLineage()) {
        *lineage = GetLineage();
    }
    if (!IsSetName()) {
        return false;
    }
    name.clear();
    static const std::string kNoLineage;
    const std::string& lineage_text = lineage ? *lineage
        : IsSetLineage() ? GetLineage() : kNoLineage;
    const C_Name& n = GetName();
    switch (n.Which()) {
    case C_Name::e_Virus:
        name = n.GetVirus();
        return true;
    case C_Name::e_Namedhybrid: {
        const CBinomialOrgName& b = n.GetNamedhybrid();
        name = b.GetGenus();
        if (b.IsSetSpecies()) {
            name += " x " + b.GetSpecies();
        }
        return true;
    }
    case C_Name::e_Partial: {
        std::vector<std::string> parts;
        for (const CRef<CTaxElement>& e : n.GetPartial().Get()) {
            parts.push_back(e->GetName());
        }
        name = NStr::Join(parts, " ");
        return true;
    }
    case C_Name::e_Hybrid: {
        // the members share one lineage, the first member's when none is known
        std::string shared = lineage_text;
        bool first = true;
        for (const CRef<COrgName>& member : n.GetHybrid().Get()) {
            std::string flat;
            if (!member->GetFlatName(flat, &shared)) {
                return false;
            }
            name += first ? "" : " x ";
            first = false;
            // A hybrid within a hybrid gets parentheses to keep the grouping readable: "(A b x C
            // d) x E f".
            if (member->IsSetName() && member->GetName().IsHybrid()) {
                name += "(" + flat + ")";
            } else {
                name += flat;
            }
        }
        return true;
    }
    case C_Name::e_Binomial:
        break;
    default:
        return false;
    }

    const CBinomialOrgName& b = n.GetBinomial();
    if (!b.IsSetSpecies()) {
        return true;
    }
    const std::string& species = b.GetSpecies();
    // A species with a blank is taken as the complete name, "Bacillus subtilis" for example, and
    // the genus is not put before it. "sp. X1" also has a blank but is only a species part, so it
    // goes on to be joined with the genus.
    if (species.find(' ') != std::string::npos && !s_StartsWith(species, "sp. ") &&
        !s_StartsWith(species, "species ")) {
        name = species;
        return true;
    }
    std::string sub = b.IsSetSubspecies() ? NStr::TruncateSpaces(b.GetSubspecies())
                                          : std::string();
    if (sub.empty()) {
        name = b.GetGenus() + " " + species;
    } else if (s_StartsWith(sub, "subsp. ") || s_StartsWith(sub, "ssp. ") ||
               s_StartsWith(sub, "subspecies ")) {
        name = b.GetGenus() + " " + species + " " + sub;
    } else if (sub.find(' ') != std::string::npos) {
        name = sub;
    } else {
        name = b.GetGenus() + " " + species;
        bool zoological;
        std::string code;
        // An explicit nomenclature code outranks the lineage; the lineage is searched only when no
        // code is stored.
        if (GetNomenclature(code)) {
            zoological = code == "Z";
        } else {
            zoological = lineage_text.find("Metazoa;") != std::string::npos ||
                lineage_text.find("Slopalinida;") != std::string::npos ||
                lineage_text.find("Blastocystis;") != std::string::npos;
        }
        // zoological names mark the rank only where the name itself cannot
        if (!zoological) {
            name += " subsp.";
        } else if (sub.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos ||
                   sub[0] == '-') {
            name += " ssp.";
        }
        name += " " + sub;
    }
    // At most one variety is added, followed by at most one forma or forma specialis, whichever of
    // the two comes first in the list.
    if (IsSetMod()) {
        for (const CRef<COrgMod>& mod : GetMod()) {
            if (mod->GetSubtype() == COrgMod::eSubtype_variety) {
                name += " var. " + mod->GetSubname();
                break;
            }
        }
        for (const CRef<COrgMod>& mod : GetMod()) {
            if (mod->GetSubtype() == COrgMod::eSubtype_forma) {
                name += " f. " + mod->GetSubname();
                break;
            }
            if (mod->GetSubtype() == COrgMod::eSubtype_forma_specialis) {
                name += " f.sp. " + mod->GetSubname();
                break;
            }
        }
    }
    return true;
}

// Keeps a field only if both blocks have it set to equal values; two unset fields do not count as
// common. With nothing in common the result is a null reference, so callers have to test it before
// use.
CRef<COrgName> COrgName::MakeCommon(const COrgName& other) const
{
    CRef<COrgName> common(new COrgName);
    bool any = false;
    if (IsSetName() && other.IsSetName() && GetName().Equals(other.GetName())) {
        common->SetName().Assign(GetName());
        any = true;
    }
    if (IsSetMod() && other.IsSetMod()) {
        for (const CRef<COrgMod>& mod : GetMod()) {
            for (const CRef<COrgMod>& theirs : other.GetMod()) {
                if (mod->Equals(*theirs)) {
                    CRef<COrgMod> copy(new COrgMod);
                    copy->Assign(*mod);
                    common->SetMod().push_back(copy);
                    any = true;
                    // Stops at the first equal modifier, so one modifier here is not added again
                    // for each duplicate in the other block.
                    break;
                }
            }
        }
    }
    // Compared as whole text, so the same flags in a different order do not count as common.
    if (IsSetAttrib() && other.IsSetAttrib() && GetAttrib() == other.GetAttrib()) {
        common->SetAttrib(GetAttrib());
        any = true;
    }
    if (IsSetLineage() && other.IsSetLineage() && GetLineage() == other.GetLineage()) {
        common->SetLineage(GetLineage());
        any = true;
    }
    if (IsSetDiv() && other.IsSetDiv() && GetDiv() == other.GetDiv()) {
        common->SetDiv(GetDiv());
        any = true;
    }
    if (IsSetGcode() && other.IsSetGcode() && GetGcode() == other.GetGcode()) {
        common->SetGcode(GetGcode());
        any = true;
    }
    if (IsSetMgcode() && other.IsSetMgcode() && GetMgcode() == other.GetMgcode()) {
        common->SetMgcode(GetMgcode());
        any = true;
    }
    if (IsSetPgcode() && other.IsSetPgcode() && GetPgcode() == other.GetPgcode()) {
        common->SetPgcode(GetPgcode());
        any = true;
    }
    return any ? common : CRef<COrgName>();
}

} // namespace objects
} // namespace vorn
