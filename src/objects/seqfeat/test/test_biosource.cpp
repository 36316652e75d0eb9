// The biological source: the genetic code by compartment, the compartment
// and origin names, replicon names, the strain-forwarding word, removals,
// lineage tests, bioproject words and the shortcuts over the organism.

#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Appends without looking for an entry of the same subtype, so two calls leave two entries. The
// removal tests need that, and the replicon test relies on the list keeping the order of the
// calls.
void s_AddSub(CBioSource& src, CSubSource::ESubtype subtype, const char* name)
{
    CRef<CSubSource> s(new CSubSource);
    s->SetSubtype(subtype);
    s->SetName(name);
    src.SetSubtype().push_back(s);
}

// Modifiers hang off the organism's name block, not the source itself, so the chain of setters
// creates the organism and the block where they are still unset.
void s_AddMod(CBioSource& src, COrgMod::ESubtype subtype, const char* subname)
{
    CRef<COrgMod> m(new COrgMod);
    m->SetSubtype(subtype);
    m->SetSubname(subname);
    src.SetOrg().SetOrgname().SetMod().push_back(m);
}

// Tests each level before reading it, because getters such as GetOrgname throw on an unset member.
// The marker text lets a row of the strain-forwarding table expect an attribute that is gone.
std::string s_Attrib(const CBioSource& src)
{
    return src.IsSetOrgname() && src.GetOrgname().IsSetAttrib() ? src.GetOrgname().GetAttrib()
                                                               : "(unset)";
}

} // namespace

// Each row sets up to three codes and names the one its compartment should pick: plastid locations
// read pgcode, mitochondrion and hydrogenosome read mgcode, and the rest read gcode, even for a
// number outside the enumeration.
TEST(BioSource, GeneticCode)
{
    struct SCase {
        CBioSource::EGenome genome; int gcode, mgcode, pgcode; int code;  // -1: unset
    };
    // A plastid location with pgcode unset or 0 gives 11, not the caller's default. The
    // mitochondrial code differs: 0 is returned as it is, and only an unset one yields the
    // default.
    const SCase cases[] = {
        {CBioSource::eGenome_chloroplast, 4, 2, -1, 11},
        {CBioSource::eGenome_chloroplast, 4, 2, 0, 11},
        {CBioSource::eGenome_plasmid_in_plastid, 4, 2, 4, 4},
        {CBioSource::eGenome_mitochondrion, 4, 0, 11, 0},      // 0 is a code here
        {CBioSource::eGenome_hydrogenosome, 4, -1, 11, 5},
        {CBioSource::eGenome_genomic, -1, 2, 11, 5},
        {CBioSource::eGenome_genomic, 4, 2, 11, 4},
        {CBioSource::eGenome_unknown, 6, 2, 11, 6},
        {CBioSource::EGenome(31), 6, 2, 11, 6},   // a number no compartment has
    };
    for (const SCase& c : cases) {
        CBioSource src;
        src.SetGenome(c.genome);
        COrgName& n = src.SetOrg().SetOrgname();
        // A negative number skips the setter, so the member is truly unset rather than set to -1.
        if (c.gcode >= 0) {
            n.SetGcode(c.gcode);
        }
        if (c.mgcode >= 0) {
            n.SetMgcode(c.mgcode);
        }
        if (c.pgcode >= 0) {
            n.SetPgcode(c.pgcode);
        }
        // The default passed in is 5, a number no row sets as a code, so a result of 5 can only
        // have come from the default.
        EXPECT_EQ(src.GetGenCode(5), c.code) << int(c.genome);
    }
    // without a name block every compartment takes the default
    for (CBioSource::EGenome g : {CBioSource::eGenome_chloroplast,
                                  CBioSource::eGenome_mitochondrion,
                                  CBioSource::eGenome_genomic}) {
        CBioSource src;
        src.SetGenome(g);
        // The taxname creates an organism but no name block. Chloroplast therefore gives 5 here,
        // though it gives 11 when the block exists and merely lacks a pgcode.
        src.SetOrg().SetTaxname("x");
        EXPECT_EQ(src.GetGenCode(5), 5);
    }
    // Here even the organism is absent, and the lookup must still return its default, 3, instead
    // of throwing.
    CBioSource empty;
    EXPECT_EQ(empty.GetGenCode(3), 3);
}

TEST(BioSource, CompartmentNames)
{
    struct SCase { const char* name; NStr::ECase use_case; bool prefix; int genome; };
    const NStr::ECase kExact = NStr::eCaseExact, kIgnore = NStr::eCaseIgnore;
    // Genome 0 is the answer both for "unknown" and for a name that is not found. With prefix set,
    // the name must end where the match does: "mitochondrialDNA" gives 5 because a capital
    // follows, while "provirals" gives 0 because a small letter continues the word.
    const SCase cases[] = {
        // the exact, case-sensitive form still finds the table's rows in any case
        {"CHLOROPLAST", kExact, false, 2},
        {"Mitochondrial", kExact, false, 0},
        {"mitochondrial", kExact, false, 5},
        {"Mitochondrial", kIgnore, false, 5},
        {"endogenous_virus", kExact, false, 19},
        {"unknown", kExact, false, 0},
        {"UNKNOWN", kIgnore, false, 0},
        {"plastid:chloroplast DNA", kIgnore, true, 2},     // "plastid" is followed by ":"
        {"Plastid:Chloroplast", kExact, true, 0},
        {"mitochondrialDNA", kExact, true, 5},
        {"macronuclear\tx", kExact, true, 7},
        {"unknown plasmid", kExact, true, 0},              // "unknown" does not end it
        {"proviral", kExact, true, 13},
        {"provirals", kExact, true, 0},
        {"", kExact, false, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(int(CBioSource::GetGenomeByOrganelle(c.name, c.use_case, c.prefix)), c.genome)
            << c.name << " " << int(c.use_case) << c.prefix;
    }
    // The way back from number to name gives one spelling per number: 19 returns "endogenous
    // virus" with a space, although the lookup above also takes the underscore form.
    struct SName { unsigned genome; const char* name; };
    const SName names[] = {
        {19, "endogenous virus"}, {8, "extrachrom"}, {4, "kinetoplast"}, {16, "apicoplast"},
        {2, "chloroplast"}, {0, "unknown"}, {23, ""}, {24, ""}, {100, ""},
    };
    for (const SName& n : names) {
        EXPECT_EQ(CBioSource::GetOrganelleByGenome(n.genome), n.name) << n.genome;
    }
}

TEST(BioSource, OriginNames)
{
    struct SCase { const char* name; NStr::ECase use_case; bool prefix; int origin; };
    const NStr::ECase kExact = NStr::eCaseExact, kIgnore = NStr::eCaseIgnore;
    // Prefix matching takes the first row that fits, not the longest, so "natural mutant" gives 1
    // with it and 2 as a whole text. "artificially" fails as a prefix because a small letter
    // follows the known word.
    const SCase cases[] = {
        {"natural mutant", kExact, true, 1},     // "natural" comes first
        {"natural mutant", kExact, false, 2},
        {"nat mut", kExact, false, 2},           // from the aliases
        {"NATMUT", kExact, false, 2},
        {"Mutant", kIgnore, false, 3},
        {"mut", kIgnore, false, 3},
        {"other", kIgnore, false, 255},
        {"synthetic DNA", kIgnore, true, 5},
        {"Synthetic DNA", kExact, true, 0},
        {"mut x", kExact, true, 3},
        {"artificially", kExact, true, 0},
        {"nothing", kExact, false, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(int(CBioSource::GetOriginByString(c.name, c.use_case, c.prefix)), c.origin)
            << c.name;
    }
    // Aliases do not survive the round trip: "mut" and "nat mut" are read as 3 and 2, but these
    // numbers come back as "mutant" and "natural mutant".
    EXPECT_EQ(CBioSource::GetStringFromOrigin(2), "natural mutant");
    EXPECT_EQ(CBioSource::GetStringFromOrigin(3), "mutant");
    EXPECT_EQ(CBioSource::GetStringFromOrigin(255), "other");
    EXPECT_EQ(CBioSource::GetStringFromOrigin(6), "");
}

// The names in the subtype list are tried first, and the compartment supplies a word only when
// there are none.
TEST(BioSource, RepliconName)
{
    CBioSource src;
    // The linkage group is added ahead of the chromosome so that the "5" expected next cannot be
    // explained by list order.
    s_AddSub(src, CSubSource::eSubtype_linkage_group, "LG1");
    s_AddSub(src, CSubSource::eSubtype_chromosome, "5");
    EXPECT_EQ(src.GetRepliconName(), "5");
    // Once the location itself is a chromosome, the linkage group is preferred to the chromosome
    // name: the same two entries now give "LG1" instead of "5".
    src.SetGenome(CBioSource::eGenome_chromosome);
    EXPECT_EQ(src.GetRepliconName(), "LG1");
    // A plasmid name outranks both other entries although it was added last and the location is
    // still chromosome.
    s_AddSub(src, CSubSource::eSubtype_plasmid_name, "pX");
    EXPECT_EQ(src.GetRepliconName(), "pX");

    struct SCase { CBioSource::EGenome genome; const char* name; };
    const SCase cases[] = {
        {CBioSource::eGenome_cyanelle, ""}, {CBioSource::eGenome_chloroplast, "Pltd"},
        {CBioSource::eGenome_kinetoplast, "kinetoplast"},
        {CBioSource::eGenome_hydrogenosome, "MT"},
        {CBioSource::eGenome_plasmid_in_plastid, "unnamed"},
        {CBioSource::eGenome_chromosome, "ANONYMOUS"}, {CBioSource::eGenome_genomic, ""},
    };
    // These sources carry no subtypes, so the word comes from the location alone. Kinetoplast
    // keeps its own name, whereas hydrogenosome is reported as "MT".
    for (const SCase& c : cases) {
        CBioSource only;
        only.SetGenome(c.genome);
        EXPECT_EQ(only.GetRepliconName(), c.name) << int(c.genome);
    }
    EXPECT_EQ(CBioSource().GetRepliconName(), "");
}

TEST(BioSource, StrainForwarding)
{
    struct SCase { const char* before; bool set; const char* after; };
    // The attribute is a list parted by semicolons. Setting adds the word once, with a semicolon
    // only after text that is not blank: "a" becomes "a;nomodforward", but two spaces get the word
    // directly. Clearing takes the word and one semicolon out, and unsets the attribute when
    // nothing else is left.
    const SCase cases[] = {
        {0, true, "nomodforward"},
        {"a", true, "a;nomodforward"},
        {"  ", true, "  nomodforward"},
        {"a;nomodforward", true, "a;nomodforward"},
        {"a;nomodforward;b", false, "a;b"},
        {"nomodforward", false, "(unset)"},
        {0, false, "(unset)"},
    };
    for (const SCase& c : cases) {
        CBioSource src;
        // A null start means that the attribute was never set, which also covers clearing the word
        // on a source without an organism.
        if (c.before) {
            src.SetOrg().SetOrgname().SetAttrib(c.before);
        }
        src.SetDisableStrainForwarding(c.set);
        // The null start is replaced by "-" in the failure message, since streaming a null char
        // pointer is undefined behaviour.
        EXPECT_EQ(s_Attrib(src), c.after) << (c.before ? c.before : "-") << c.set;
        EXPECT_EQ(src.GetDisableStrainForwarding(), c.set);
    }
}

TEST(BioSource, Removals)
{
    CBioSource src;
    // Removing from a source without a subtype list reports no change and does not throw.
    EXPECT_FALSE(src.RemoveSubSource(CSubSource::eSubtype_sex));
    s_AddSub(src, CSubSource::eSubtype_sex, "male");
    s_AddSub(src, CSubSource::eSubtype_sex, "female");
    s_AddSub(src, CSubSource::eSubtype_clone, "c1");
    // The name is compared with regard to case, so "Male" leaves "male" in place and the call
    // returns false.
    EXPECT_FALSE(src.RemoveSubSource(CSubSource::eSubtype_sex, "Male"));
    EXPECT_TRUE(src.RemoveSubSource(CSubSource::eSubtype_sex, "male"));
    // Removal by name took "male" only; "female" has the same subtype and is still there. The next
    // call gives no name and so clears the whole subtype.
    EXPECT_TRUE(src.HasSubtype(CSubSource::eSubtype_sex));
    EXPECT_TRUE(src.RemoveSubSource(CSubSource::eSubtype_sex));
    EXPECT_FALSE(src.HasSubtype(CSubSource::eSubtype_sex));
    EXPECT_TRUE(src.RemoveSubSource(CSubSource::eSubtype_clone));
    // The clone was the last entry, and removing it must unset the list, not leave it set and
    // empty.
    EXPECT_FALSE(src.IsSetSubtype());

    EXPECT_FALSE(src.RemoveOrgMod(COrgMod::eSubtype_strain));
    s_AddMod(src, COrgMod::eSubtype_strain, "K-12");
    s_AddMod(src, COrgMod::eSubtype_isolate, "i1");
    EXPECT_FALSE(src.RemoveOrgMod(COrgMod::eSubtype_strain, "k-12"));
    EXPECT_TRUE(src.RemoveOrgMod(COrgMod::eSubtype_strain, "K-12"));
    EXPECT_TRUE(src.RemoveOrgMod(COrgMod::eSubtype_isolate));
    // Reading through GetOrgname, which throws when unset, also checks that the name block
    // outlives its emptied modifier list.
    EXPECT_FALSE(src.GetOrgname().IsSetMod());

    // "missing" goes, "not applicable" stays; an emptied list is unset
    CBioSource nulls;
    s_AddSub(nulls, CSubSource::eSubtype_country, "missing");
    EXPECT_TRUE(nulls.RemoveNullTerms());
    EXPECT_FALSE(nulls.IsSetSubtype());
    // IsStopWord accepts "Not Applicable" too, but RemoveNullTerms keeps it, so one subtype
    // remains. Of the two modifiers only "n/a" goes, leaving "x".
    s_AddSub(nulls, CSubSource::eSubtype_country, "not applicable");
    s_AddMod(nulls, COrgMod::eSubtype_strain, "n/a");
    s_AddMod(nulls, COrgMod::eSubtype_isolate, "x");
    EXPECT_TRUE(nulls.RemoveNullTerms());
    EXPECT_EQ(nulls.GetSubtype().size(), 1u);
    EXPECT_EQ(nulls.GetOrgname().GetMod().size(), 1u);
    // A second pass finds nothing more to remove and must report no change.
    EXPECT_FALSE(nulls.RemoveNullTerms());
    // an empty list is unset, and that alone is a change
    nulls.SetSubtype().clear();
    EXPECT_TRUE(nulls.RemoveNullTerms());
    EXPECT_FALSE(nulls.IsSetSubtype());
}

TEST(BioSource, Lineages)
{
    struct SCase { const char* lineage; bool viral, sex, mating; };
    // A bare "Viruses" does not count as viral, so both qualifiers stay allowed for it. Fungi and
    // bacteria may have a mating type but no sex, and animals and land plants the reverse.
    const SCase cases[] = {
        {"Viruses; ssRNA viruses", true, false, false},
        {"viruses; x", true, false, false},
        {"Viruses", false, true, true},
        {"eukaryota; fungi; Ascomycota", false, false, true},
        {"Bacteria; Proteobacteria", false, false, true},
        {"Eukaryota; Metazoa; Chordata", false, true, false},
        {"Eukaryota; Viridiplantae; Streptophyta; Embryophyta; x", false, true, false},
        {"", false, true, true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CBioSource::IsViral(c.lineage), c.viral) << c.lineage;
        EXPECT_EQ(CBioSource::AllowSexQualifier(c.lineage), c.sex) << c.lineage;
        EXPECT_EQ(CBioSource::AllowMatingTypeQualifier(c.lineage), c.mating) << c.lineage;
        // The member forms must agree with the static ones when the same lineage is stored in the
        // organism.
        CBioSource src;
        src.SetOrg().SetOrgname().SetLineage(c.lineage);
        EXPECT_EQ(src.IsViral(), c.viral);
        EXPECT_EQ(src.AllowSexQualifier(), c.sex);
        EXPECT_EQ(src.AllowMatingTypeQualifier(), c.mating);
    }
    // A source without an organism has no lineage to test, so it is not viral and both qualifiers
    // are allowed.
    CBioSource none;
    EXPECT_FALSE(none.IsViral());
    EXPECT_TRUE(none.AllowSexQualifier() && none.AllowMatingTypeQualifier());
}

TEST(BioSource, BioprojectWords)
{
    struct SCase {
        int genome;   // -1: unset
        CSubSource::ESubtype sub;
        const char* lineage;
        const char* type;
        const char* location;
    };
    // Marks a row that adds no subtype; the loop below tests for it before calling s_AddSub.
    const CSubSource::ESubtype kNone = CSubSource::ESubtype(0);
    // The lineage outranks the location: genome 5 gives "eViroid" under a viroid lineage but
    // "eMitochondrion" under "Eukaryota". A plasmid name makes the type "ePlasmid" even with no
    // genome set, while the place stays "eNuclearProkaryote".
    const SCase cases[] = {
        {24, kNone, 0, "ePlasmid", "eNuclearProkaryote"},
        {8, kNone, 0, "eExtrachrom", "eNuclearProkaryote"},
        {-1, CSubSource::eSubtype_plasmid_name, 0, "ePlasmid", "eNuclearProkaryote"},
        {21, CSubSource::eSubtype_linkage_group, 0, "eLinkageGroup", "eNuclearProkaryote"},
        {-1, kNone, "Viruses; dsDNA viruses", "eSegment", "eVirionPhage"},
        {5, kNone, "Viroids; Pospiviroidae", "eSegment", "eViroid"},
        {5, kNone, "Eukaryota", "eChromosome", "eMitochondrion"},
        {14, kNone, 0, "eChromosome", "eOther"},
        {19, kNone, 0, "eChromosome", "eProviralProphage"},
        {11, kNone, 0, "eChromosome", "eOther"},
        {1, kNone, 0, "eChromosome", "eNuclearProkaryote"},
        {22, kNone, 0, "eChromosome", "eChromatophore"},
    };
    for (const SCase& c : cases) {
        CBioSource src;
        if (c.genome >= 0) {
            src.SetGenome(CBioSource::EGenome(c.genome));
        }
        if (c.sub != kNone) {
            s_AddSub(src, c.sub, "x");
        }
        if (c.lineage) {
            src.SetOrg().SetOrgname().SetLineage(c.lineage);
        }
        EXPECT_EQ(src.GetBioprojectType(), c.type) << c.genome;
        EXPECT_EQ(src.GetBioprojectLocation(), c.location) << c.genome;
    }
}

TEST(BioSource, OrganismShortcuts)
{
    CBioSource src;
    // The IsSet shortcuts must answer false when there is no organism to look into, while the
    // getters throw on the same source.
    EXPECT_FALSE(src.IsSetTaxname() || src.IsSetCommon() || src.IsSetOrgname() ||
                 src.IsSetLineage() || src.IsSetGcode() || src.IsSetMgcode() ||
                 src.IsSetPgcode() || src.IsSetDivision() || src.IsSetOrgMod());
    EXPECT_THROW(src.GetTaxname(), CUnassignedMember);
    EXPECT_THROW(src.GetOrgname(), CUnassignedMember);
    src.SetOrg().SetTaxname("Escherichia coli");
    // Setting the pgcode creates the name block, so the gcode checks below run against a block
    // that exists but lacks that one member.
    src.SetOrg().SetOrgname().SetPgcode(11);
    EXPECT_EQ(src.GetTaxname(), "Escherichia coli");
    EXPECT_EQ(src.GetPgcode(), 11);
    EXPECT_FALSE(src.IsSetGcode());
    EXPECT_THROW(src.GetGcode(), CUnassignedMember);
}

TEST(BioSource, StopWords)
{
    // Stop words match in upper, lower and mixed case, but only as the whole text: "MISSING" is
    // one and "missing data" is not.
    for (const char* w : {"-", "?", "MISSING", "N/A", "Not Applicable", "unspecified", "unk"}) {
        EXPECT_TRUE(CBioSource::IsStopWord(w)) << w;
    }
    for (const char* w : {"", "missing data", "n / a", "unknow"}) {
        EXPECT_FALSE(CBioSource::IsStopWord(w)) << w;
    }
}

TEST(SubSource, MadeWithSubtypeAndName)
{
    const CSubSource named(CSubSource::eSubtype_clone, "RP11-1A1");
    EXPECT_TRUE(named.IsSetSubtype());
    EXPECT_EQ(CSubSource::eSubtype_clone, named.GetSubtype());
    EXPECT_EQ("RP11-1A1", named.GetName());
    // The constructor fills the subtype and the name only; the attribute stays unset until it is
    // given.
    EXPECT_FALSE(named.IsSetAttrib());

    // A number the enumeration does not name is still a subtype.
    const CSubSource unnamed(250, "");
    EXPECT_EQ(250, int(unnamed.GetSubtype()));
    EXPECT_TRUE(unnamed.IsSetName());
}
