// Clean-up of whole sources.

#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/SubSource.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Without a lineage the organism name part is not created, so such a source really lacks it
// instead of holding an empty one.
CRef<CBioSource> s_Source(const std::string& taxname, const std::string& lineage = "")
{
    CRef<CBioSource> source(new CBioSource);
    source->SetOrg().SetTaxname(taxname);
    if (!lineage.empty()) {
        source->SetOrg().SetOrgname().SetLineage(lineage);
    }
    return source;
}

// Appends without looking for duplicates, so the order of calls is the order s_Subs prints.
void s_AddSub(CBioSource& source, int subtype, const std::string& value)
{
    source.SetSubtype().push_back(CRef<CSubSource>(new CSubSource(subtype, value)));
}

// Creates the organism and its name part on the way if the source has none yet.
void s_AddMod(CBioSource& source, int subtype, const std::string& value)
{
    CRef<COrgMod> mod(new COrgMod);
    mod->SetSubtype(static_cast<COrgMod::TSubtype>(subtype));
    mod->SetSubname(value);
    source.SetOrg().SetOrgname().SetMod().push_back(mod);
}

/// "subtype=name" of each source modifier.
std::string s_Subs(const CBioSource& source)
{
    std::string text;
    // An unset list and an empty one both print as an empty text, so tests that care about the
    // difference ask IsSetSubtype themselves.
    if (source.IsSetSubtype()) {
        for (const CRef<CSubSource>& sub : source.GetSubtype()) {
            text += std::to_string(sub->GetSubtype()) + "=" + sub->GetName() + ";";
        }
    }
    return text;
}

} // namespace

TEST(SourceCleanup, EnvironmentalSample)
{
    // The taxonomic name alone is enough here. The added modifier 27 has an empty name, and the
    // second call finds it present and reports no change.
    CRef<CBioSource> uncultured = s_Source("uncultured bacterium");
    EXPECT_TRUE(uncultured->FixEnvironmentalSample());
    EXPECT_EQ(s_Subs(*uncultured), "27=;");
    EXPECT_FALSE(uncultured->FixEnvironmentalSample());

    // A metagenome gets two modifiers, 27 and then 37.
    CRef<CBioSource> metagenome = s_Source("soil metagenome", "unclassified; metagenomes");
    EXPECT_TRUE(metagenome->FixEnvironmentalSample());
    EXPECT_EQ(s_Subs(*metagenome), "27=;37=;");

    CRef<CBioSource> flagged = s_Source("x");
    // The 37 already present is not added again; only 27 is appended, so the order is the reverse
    // of the case before.
    s_AddSub(*flagged, CSubSource::eSubtype_metagenomic, "");
    EXPECT_TRUE(flagged->FixEnvironmentalSample());
    EXPECT_EQ(s_Subs(*flagged), "37=;27=;");

    CRef<CBioSource> env = s_Source("x");
    // The division is compared with its case: "env" changes nothing, "ENV" triggers the fix.
    env->SetOrg().SetOrgname().SetDiv("env");
    EXPECT_FALSE(env->FixEnvironmentalSample());
    env->SetOrg().SetOrgname().SetDiv("ENV");
    EXPECT_TRUE(env->FixEnvironmentalSample());

    CRef<CBioSource> source_mod = s_Source("x");
    // This organism modifier alone leads to both source modifiers, although the name and lineage
    // say nothing of a metagenome.
    s_AddMod(*source_mod, COrgMod::eSubtype_metagenome_source, "soil");
    EXPECT_TRUE(source_mod->FixEnvironmentalSample());
    EXPECT_EQ(s_Subs(*source_mod), "27=;37=;");
}

// Notes that only repeat the taxonomy are removed. "Bacteria; Firmicutes" is the start of the
// lineage and goes, also in the "Taxonomy:" form, while the note that continues with "isolate 7"
// carries something new and stays.
TEST(SourceCleanup, LineageNotes)
{
    CRef<CBioSource> source = s_Source("Bacillus subtilis", "Bacteria; Firmicutes; Bacilli");
    s_AddSub(*source, CSubSource::eSubtype_other, "Bacteria; Firmicutes");
    s_AddSub(*source, CSubSource::eSubtype_other, "Bacteria; Firmicutes isolate 7");
    s_AddSub(*source, CSubSource::eSubtype_other, "Taxonomy: Bacteria");
    // This word is not in the lineage but begins the taxonomic name, which counts as a repeat too.
    s_AddMod(*source, COrgMod::eSubtype_other, "Bacillus");
    EXPECT_FALSE(source->RemoveLineageSourceNotes());   // tax id 0
    // The same source is used again: with a tax id set, the notes that were just left alone are
    // now removed.
    source->SetOrg().SetTaxId(1423);
    EXPECT_TRUE(source->RemoveLineageSourceNotes());
    EXPECT_EQ(s_Subs(*source), "255=Bacteria; Firmicutes isolate 7;");
    // The only organism modifier was removed, so the list is unset and not left empty.
    EXPECT_FALSE(source->IsSetOrgMod());
    EXPECT_FALSE(source->RemoveLineageSourceNotes());
}

// The lineage decides which of the two fields may stay, and the value decides whether a misplaced
// entry is moved or dropped.
TEST(SourceCleanup, SexAndMatingType)
{
    CRef<CBioSource> animal = s_Source("x", "Eukaryota; Metazoa; Chordata");
    // In an animal "male" is a usable sex, so the entry moves from mating type to sex (7). "plus"
    // is not, so it is deleted.
    s_AddSub(*animal, CSubSource::eSubtype_mating_type, "male");
    s_AddSub(*animal, CSubSource::eSubtype_mating_type, "plus");
    EXPECT_TRUE(animal->FixSexMatingTypeInconsistencies());
    EXPECT_EQ(s_Subs(*animal), "7=male;");

    CRef<CBioSource> fungus = s_Source("x", "Eukaryota; Fungi; Ascomycota");
    // In a fungus the sex entry goes and the mating type (38) stays. The first call leaves nothing
    // to do, so the second returns false.
    s_AddSub(*fungus, CSubSource::eSubtype_sex, "male");
    s_AddSub(*fungus, CSubSource::eSubtype_mating_type, "plus");
    EXPECT_TRUE(fungus->FixSexMatingTypeInconsistencies());
    EXPECT_EQ(s_Subs(*fungus), "38=plus;");
    EXPECT_FALSE(fungus->FixSexMatingTypeInconsistencies());

    CRef<CBioSource> emptied = s_Source("x", "Bacteria; Firmicutes");
    // Removing the last entry unsets the whole list.
    s_AddSub(*emptied, CSubSource::eSubtype_sex, "male");
    EXPECT_TRUE(emptied->FixSexMatingTypeInconsistencies());
    EXPECT_FALSE(emptied->IsSetSubtype());
}

TEST(SourceCleanup, NotesVirusesAndGenome)
{
    CRef<CBioSource> notes = s_Source("x");
    s_AddSub(*notes, CSubSource::eSubtype_other, "[virus wizard]");
    // Only the bracketed phrase is cut, and the blank before it goes too, leaving "kept". A note
    // made of nothing but such a phrase disappears.
    s_AddSub(*notes, CSubSource::eSubtype_other, "kept [universal primers]");
    // The same text outside a note is left alone, since only the notes (255) are cleaned.
    s_AddSub(*notes, CSubSource::eSubtype_clone, "[virus wizard]");
    notes->RemoveCultureNotes();
    EXPECT_EQ(s_Subs(*notes), "255=kept;3=[virus wizard];");
    CRef<CBioSource> only = s_Source("x");
    s_AddSub(*only, CSubSource::eSubtype_other, "[virus wizard]");
    only->RemoveCultureNotes();
    EXPECT_FALSE(only->IsSetSubtype());

    // One of the two modifiers is removed for a virus. The bacterium below has the same cultivar
    // and keeps it, which shows that the lineage is what counts.
    CRef<CBioSource> virus = s_Source("x", "Viruses; Riboviria");
    s_AddMod(*virus, COrgMod::eSubtype_cultivar, "c");
    s_AddMod(*virus, COrgMod::eSubtype_strain, "s");
    EXPECT_TRUE(virus->RemoveUnexpectedViralQualifiers());
    EXPECT_EQ(virus->GetOrg().GetOrgname().GetMod().size(), 1u);
    CRef<CBioSource> bacterium = s_Source("x", "Bacteria; Firmicutes");
    s_AddMod(*bacterium, COrgMod::eSubtype_cultivar, "c");
    EXPECT_FALSE(bacterium->RemoveUnexpectedViralQualifiers());
    EXPECT_TRUE(bacterium->IsSetOrgMod());

    CRef<CBioSource> plasmid = s_Source("x");
    s_AddSub(*plasmid, CSubSource::eSubtype_plasmid_name, "pX");
    // An unknown genome is filled in from the plasmid name. A genome already given as chromosome
    // is not overwritten, even though the plasmid name is still there.
    plasmid->SetGenome(CBioSource::eGenome_unknown);
    EXPECT_TRUE(plasmid->FixGenomeForQualifiers());
    EXPECT_EQ(plasmid->GetGenome(), CBioSource::eGenome_plasmid);
    plasmid->SetGenome(CBioSource::eGenome_chromosome);
    EXPECT_FALSE(plasmid->FixGenomeForQualifiers());
    EXPECT_EQ(plasmid->GetGenome(), CBioSource::eGenome_chromosome);
}
