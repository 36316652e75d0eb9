// Clean-up of a whole source: flags that follow from the organism, notes
// that repeat the lineage, sex and mating type, culture notes, modifiers
// that do not fit viruses, and the compartment of a plasmid.

#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/SubSource.hpp>

#include "source_text_util.hpp"
#include "value_util.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

// Appends without looking for an entry of the same subtype, so the caller must first make sure the
// flag is absent; otherwise the source carries it twice.
void s_AddFlag(CBioSource& source, CSubSource::TSubtype subtype)
{
    source.SetSubtype().push_back(CRef<CSubSource>(new CSubSource(subtype, "")));
}

} // namespace

// First records which of the two flags the source already carries, then tries the taxname,
// division, lineage and modifier rules in turn. The rules add flags through the two lambdas and
// take none away. Returns true when at least one flag was added.
bool CBioSource::FixEnvironmentalSample(void)
{
    bool has_env = false, has_metagenomic = false;
    if (IsSetSubtype()) {
        for (const CRef<CSubSource>& sub : GetSubtype()) {
            if (!sub->IsSetSubtype()) {
                continue;
            }
            has_env = has_env || sub->GetSubtype() == CSubSource::eSubtype_environmental_sample;
            has_metagenomic = has_metagenomic ||
                sub->GetSubtype() == CSubSource::eSubtype_metagenomic;
            if (has_env && has_metagenomic) {
                break;
            }
        }
    }
    bool changed = false;
    // Sets has_env along with changed, so several rules may call it in one run and the flag is
    // still added once. The same holds for add_metagenomic below.
    auto add_env = [this, &has_env, &changed]() {
        if (!has_env) {
            s_AddFlag(*this, CSubSource::eSubtype_environmental_sample);
            has_env = changed = true;
        }
    };
    auto add_metagenomic = [this, &has_metagenomic, &changed]() {
        if (!has_metagenomic) {
            s_AddFlag(*this, CSubSource::eSubtype_metagenomic);
            has_metagenomic = changed = true;
        }
    };
    const bool has_orgname = IsSetOrg() && GetOrg().IsSetOrgname();
    if (!has_env) {
        // The prefix is compared over 11 characters, trailing blank included: "uncultured
        // bacterium" matches, while "uncultured" alone or "Uncultured bacterium" does not.
        if ((IsSetOrg() && GetOrg().IsSetTaxname() &&
             GetOrg().GetTaxname().compare(0, 11, "uncultured ") == 0) ||
            has_metagenomic ||
            (has_orgname && GetOrg().GetOrgname().IsSetDiv() &&
             GetOrg().GetOrgname().GetDiv() == "ENV")) {
            add_env();
        }
    }
    if (has_orgname && GetOrg().GetOrgname().IsSetLineage() &&
        GetOrg().GetOrgname().GetLineage().find("metagenomes") != std::string::npos) {
        add_env();
        add_metagenomic();
    }
    if (has_orgname && GetOrg().GetOrgname().IsSetMod()) {
        for (const CRef<COrgMod>& mod : GetOrg().GetOrgname().GetMod()) {
            if (mod->IsSetSubtype() && mod->GetSubtype() == COrgMod::eSubtype_metagenome_source) {
                add_env();
                add_metagenomic();
                break;
            }
        }
    }
    return changed;
}

// Drops notes that s_ConsistsOfListedWords finds to be made up of words from the lineage, the
// taxname and the fixed list of rank words. A source without a lineage, or with tax id 0, is left
// untouched.
bool CBioSource::RemoveLineageSourceNotes(void)
{
    if (!IsSetOrg() || !GetOrg().IsSetOrgname() || !GetOrg().GetOrgname().IsSetLineage() ||
        GetOrg().GetTaxId() == 0) {
        return false;
    }
    static const char* const kLineageWords[] = {
        "Class", "Classification", "Domain", "Family", "Genus", "Kingdom", "Lineage", "Note",
        "Order", "Organism", "Phylum", "Species", "Superfamily", "Tax class/lineage",
        "Taxonomic classification", "Taxonomic Classification is", "Taxonomy",
    };
    // the word views point into these copies
    std::string lineage = GetOrg().GetOrgname().GetLineage();
    std::string taxname = GetTaxname();
    std::vector<CTempString> words;
    s_SplitIntoWords(lineage, words);
    s_SplitIntoWords(taxname, words);
    for (const char* word : kLineageWords) {
        words.push_back(word);
    }
    bool changed = false;
    if (IsSetSubtype()) {
        TSubtype& subs = SetSubtype();
        // remove_if moves the notes to keep to the front in their old order. Its result has to be
        // compared with end() before the erase, because erasing invalidates both iterators.
        auto end = std::remove_if(subs.begin(), subs.end(), [&words](const CRef<CSubSource>& s) {
            return s->IsSetSubtype() && s->GetSubtype() == CSubSource::eSubtype_other &&
                   s->IsSetName() && !s->GetName().empty() &&
                   s_ConsistsOfListedWords(s->GetName(), words);
        });
        changed = end != subs.end();
        subs.erase(end, subs.end());
        // The list is unset once empty, so that IsSetSubtype does not report a list with nothing
        // in it.
        if (subs.empty()) {
            ResetSubtype();
        }
    }
    if (IsSetOrgMod()) {
        COrgName& orgname = SetOrg().SetOrgname();
        COrgName::TMod& mods = orgname.SetMod();
        auto end = std::remove_if(mods.begin(), mods.end(), [&words](const CRef<COrgMod>& m) {
            return m->IsSetSubtype() && m->GetSubtype() == COrgMod::eSubtype_other &&
                   m->IsSetSubname() && !m->GetSubname().empty() &&
                   s_ConsistsOfListedWords(m->GetSubname(), words);
        });
        // Combined with the earlier result so that a removal among the source modifiers is still
        // reported when no organism modifier goes.
        changed = changed || end != mods.end();
        mods.erase(end, mods.end());
        if (mods.empty()) {
            orgname.ResetMod();
        }
    }
    return changed;
}

// Judges each entry by what the source allows. A sex entry stays if AllowSexQualifier agrees; a
// mating type holding a valid sex value becomes a sex entry under the same condition; other mating
// types stay if AllowMatingTypeQualifier agrees.
bool CBioSource::FixSexMatingTypeInconsistencies(void)
{
    if (!IsSetSubtype()) {
        return false;
    }
    bool changed = false;
    TSubtype& subs = SetSubtype();
    for (auto it = subs.begin(); it != subs.end(); ) {
        CSubSource& sub = **it;
        bool remove = false;
        if (sub.IsSetSubtype() && sub.GetSubtype() == CSubSource::eSubtype_sex) {
            remove = !AllowSexQualifier();
        } else if (sub.IsSetSubtype() && sub.GetSubtype() == CSubSource::eSubtype_mating_type) {
            if (sub.IsSetName() && AllowSexQualifier() &&
                CSubSource::IsValidSexQualifierValue(sub.GetName())) {
                // Retyped in place, so the entry keeps its text and its position in the list.
                sub.SetSubtype(CSubSource::eSubtype_sex);
                changed = true;
            } else {
                remove = !AllowMatingTypeQualifier();
            }
        }
        if (remove) {
            it = subs.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // A list that was set but already empty on entry is also unset here and counts as a change.
    if (subs.empty()) {
        ResetSubtype();
        changed = true;
    }
    return changed;
}

void CBioSource::RemoveCultureNotes(bool is_species_level)
{
    if (!IsSetSubtype()) {
        return;
    }
    TSubtype& subs = SetSubtype();
    for (auto it = subs.begin(); it != subs.end(); ) {
        CSubSource& sub = **it;
        if (sub.IsSetSubtype() && sub.GetSubtype() == CSubSource::eSubtype_other) {
            // A reference to the stored text: the static RemoveCultureNotes edits it in place and
            // nothing has to be written back.
            std::string& name = sub.SetName();
            CSubSource::RemoveCultureNotes(name, is_species_level);
            if (IsBlank(name)) {
                // erase already yields the following entry; without the continue, the increment
                // below would skip that entry unexamined.
                it = subs.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (subs.empty()) {
        ResetSubtype();
    }
}

bool CBioSource::RemoveUnexpectedViralQualifiers(void)
{
    if (!IsViral() || !IsSetOrgMod()) {
        return false;
    }
    COrgName& orgname = SetOrg().SetOrgname();
    COrgName::TMod& mods = orgname.SetMod();
    auto end = std::remove_if(mods.begin(), mods.end(), [](const CRef<COrgMod>& m) {
        return m->IsUnexpectedViralOrgModQualifier();
    });
    bool changed = end != mods.end();
    mods.erase(end, mods.end());
    // As with the sex clean-up, unsetting an empty list is reported as a change even when no
    // modifier was removed just now.
    if (mods.empty()) {
        orgname.ResetMod();
        changed = true;
    }
    return changed;
}

// A plasmid name decides the compartment when none is given or it is unknown. Another stated
// compartment, such as a chromosome, stands despite the plasmid name.
bool CBioSource::FixGenomeForQualifiers(void)
{
    if (HasSubtype(CSubSource::eSubtype_plasmid_name) &&
        (!IsSetGenome() || GetGenome() == eGenome_unknown)) {
        SetGenome(eGenome_plasmid);
        return true;
    }
    return false;
}

} // namespace objects
} // namespace vorn
