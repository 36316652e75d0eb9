// The organism name block: flags and values in the attribute text, the
// flat name of each kind of name, the common part of two blocks.

#include <objects/seqfeat/BinomialOrgName.hpp>
#include <objects/seqfeat/MultiOrgName.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/PartialOrgName.hpp>
#include <objects/seqfeat/TaxElement.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;

namespace {

/// The attribute text, "(unset)" when there is none.
std::string s_Attrib(const COrgName& n)
{
    // The marker keeps an attribute that is absent apart from one that is set but empty.
    return n.IsSetAttrib() ? n.GetAttrib() : "(unset)";
}

// A null argument leaves the field unset, which is not the same as setting it to an empty text;
// the tests use this for names that lack a genus or species.
CRef<COrgName> s_Binomial(const char* genus, const char* species, const char* sub = 0)
{
    CRef<COrgName> n(new COrgName);
    CBinomialOrgName& b = n->SetName().SetBinomial();
    if (genus) {
        b.SetGenus(genus);
    }
    if (species) {
        b.SetSpecies(species);
    }
    if (sub) {
        b.SetSubspecies(sub);
    }
    return n;
}

// Appends, so the order of the calls is the order of the modifiers. A new object is made for each
// call, and blocks built here share no modifier.
void s_AddMod(COrgName& n, COrgMod::ESubtype subtype, const char* subname)
{
    CRef<COrgMod> mod(new COrgMod);
    mod->SetSubtype(subtype);
    mod->SetSubname(subname);
    n.SetMod().push_back(mod);
}

// The members are held by reference, not copied, so a lineage set on a member before the name is
// built is seen through the hybrid. A member may itself be a hybrid.
CRef<COrgName> s_Hybrid(std::initializer_list<CRef<COrgName>> members)
{
    CRef<COrgName> n(new COrgName);
    for (const CRef<COrgName>& m : members) {
        n->SetName().SetHybrid().Set().push_back(m);
    }
    return n;
}

// For names that must succeed. The starting text would show up in the comparison if the call
// returned true without writing a name.
std::string s_Flat(const COrgName& n)
{
    std::string name = "(untouched)";
    EXPECT_TRUE(n.GetFlatName(name));
    return name;
}

} // namespace

TEST(OrgName, AttributeText)
{
    typedef std::function<void(COrgName&)> TEdit;
    // A null "before" means that the block starts with no attribute text at all. The edit may hold
    // its own expectation on the returned value.
    struct SCase { const char* before; TEdit edit; const char* after; };
    const SCase cases[] = {
        {"Specified ; nomodforward", [](COrgName& n) { n.EnableModifierForwarding(); },
         "Specified"},
        // a reset rewrites the text normalised, whether it removed or not
        {"a;;b ;  c", [](COrgName& n) { n.EnableModifierForwarding(); }, "a;b;c"},
        {"uncultured", [](COrgName& n) { n.SetUncultured(false); }, "(unset)"},
        {0, [](COrgName& n) { n.SetFormalNameFlag(true); }, "specified"},
        {"specified", [](COrgName& n) { n.SetFormalNameFlag(true); }, "specified"},
        {"uncultured", [](COrgName& n) { n.SetFormalNameFlag(true); }, "uncultured;specified"},
        {"x;SPECIFIED", [](COrgName& n) { n.SetFormalNameFlag(false); }, "x"},
        {"a", [](COrgName& n) { n.DisableModifierForwarding(); }, "a;nomodforward"},
        {"nomenclature=P", [](COrgName& n) { EXPECT_TRUE(n.SetNomenclature("zb")); },
         "nomenclature=BZ"},
        {"nomenclature=P", [](COrgName& n) { EXPECT_FALSE(n.SetNomenclature("BX")); },
         "nomenclature=P"},
        {"a;nomenclature=BVZ", [](COrgName& n) { EXPECT_TRUE(n.SetNomenclature("BBVZZ")); },
         "a;nomenclature=BVZ"},
        {0, [](COrgName& n) { EXPECT_TRUE(n.SetNomenclature("")); }, "nomenclature="},
        {"a;nomenclature=B; nomenclature=Z", [](COrgName& n) { n.ResetNomenclature(); }, "a"},
    };
    // Flags are matched without case and with spaces trimmed, and a flag already present is not
    // added twice. Nomenclature letters are stored in capitals, in the order B, V, Z and without
    // repeats: "zb" gives "BZ" and "BBVZZ" gives "BVZ". "BX" is refused and the old value stays.
    // Removing the last entry unsets the attribute.
    for (const SCase& c : cases) {
        COrgName n;
        if (c.before) {
            n.SetAttrib(c.before);
        }
        c.edit(n);
        EXPECT_EQ(s_Attrib(n), c.after) << (c.before ? c.before : "(unset)");
    }

    COrgName n;
    EXPECT_FALSE(n.IsFormalName());
    n.SetAttrib("Specified ; nomodforward;Uncultured");
    EXPECT_TRUE(n.IsFormalName());
    EXPECT_TRUE(n.IsModifierForwardingDisabled());
    EXPECT_TRUE(n.IsUncultured());
    // The output must stay untouched when the lookup fails, here because the entry has no "=" and
    // value.
    std::string code = "kept";
    n.SetAttrib("nomenclature");
    EXPECT_FALSE(n.GetNomenclature(code));
    EXPECT_EQ(code, "kept");
    n.SetAttrib("x; NOMENCLATURE=z");
    EXPECT_TRUE(n.GetNomenclature(code));
    // The key is found in any case, but the value comes back as written, with no change to
    // capitals.
    EXPECT_EQ(code, "z");
}

TEST(OrgName, FlatNames)
{
    // The table below keeps pointers into these two strings, so they must outlive it.
    const std::string bacteria = "cellular organisms; Bacteria; Proteobacteria";
    const std::string metazoa = "cellular organisms; Eukaryota; Metazoa; Chordata";
    CRef<COrgName> zoo_code = s_Binomial("Panthera", "tigris", "Tigris2");
    zoo_code->SetAttrib("nomenclature=Z");
    // Carries an animal lineage as well, yet "BZ" is not the zoological code alone, so the name
    // gets "subsp.".
    CRef<COrgName> bz_code = s_Binomial("Panthera", "tigris", "tigris");
    bz_code->SetAttrib("nomenclature=BZ");
    bz_code->SetLineage(metazoa);
    // The modifiers are added in a mixed order on purpose. The flat name puts the variety before
    // the forma specialis, takes the first variety, "alba", and leaves out the strain.
    CRef<COrgName> varieties = s_Binomial("Fusarium", "oxysporum");
    s_AddMod(*varieties, COrgMod::eSubtype_forma_specialis, "lycopersici");
    s_AddMod(*varieties, COrgMod::eSubtype_strain, "x");
    s_AddMod(*varieties, COrgMod::eSubtype_variety, "alba");
    s_AddMod(*varieties, COrgMod::eSubtype_variety, "rubra");
    CRef<COrgName> virus(new COrgName);
    virus->SetName().SetVirus("Hepatitis B virus");
    CRef<COrgName> named(new COrgName);
    named->SetName().SetNamedhybrid().SetGenus("Mentha");
    named->SetName().SetNamedhybrid().SetSpecies("piperita");
    CRef<COrgName> partial(new COrgName);
    // The parts of a partial name are joined by a space in the order in which they were added.
    for (const char* part : {"Bacillus", "sp."}) {
        CRef<CTaxElement> e(new CTaxElement);
        e->SetFixed_level(CTaxElement::eFixed_level_other);
        e->SetName(part);
        partial->SetName().SetPartial().Set().push_back(e);
    }

    // The rows for subspecies differ by lineage and text. Bacteria get "subsp."; animals get no
    // marker for a plain lower-case word and "ssp." for others such as "Tigris2" or "-x". A
    // subspecies that already begins with "subsp." gets no second marker, and "ab cd" stands as
    // the whole name. A genus repeated in the species is written once, and a nested hybrid goes in
    // parentheses.
    struct SCase { CRef<COrgName> name; const char* lineage; const char* flat; };
    const SCase cases[] = {
        {s_Binomial("Escherichia", "coli"), 0, "Escherichia coli"},
        {s_Binomial("Bacillus", "sp. XY1"), 0, "Bacillus sp. XY1"},
        {s_Binomial("Homo", "Homo sapiens"), 0, "Homo sapiens"},
        {s_Binomial(0, 0), 0, ""},
        {s_Binomial("Salmonella", "enterica", "subsp. enterica"), 0,
         "Salmonella enterica subsp. enterica"},
        {s_Binomial("Salmonella", "enterica", " enterica "), bacteria.c_str(),
         "Salmonella enterica subsp. enterica"},
        {s_Binomial("Panthera", "tigris", "tigris"), metazoa.c_str(), "Panthera tigris tigris"},
        {s_Binomial("Panthera", "tigris", "Tigris2"), metazoa.c_str(),
         "Panthera tigris ssp. Tigris2"},
        {s_Binomial("Panthera", "tigris", "-x"), metazoa.c_str(), "Panthera tigris ssp. -x"},
        {s_Binomial("Panthera", "tigris", "ab cd"), 0, "ab cd"},
        // the code decides before the lineage: "Z" alone is zoological
        {zoo_code, 0, "Panthera tigris ssp. Tigris2"},
        {bz_code, 0, "Panthera tigris subsp. tigris"},
        {varieties, 0, "Fusarium oxysporum var. alba f.sp. lycopersici"},
        {virus, 0, "Hepatitis B virus"},
        {named, 0, "Mentha x piperita"},
        {partial, 0, "Bacillus sp."},
        {s_Hybrid({s_Binomial("A", "b"), s_Binomial("C", "d"),
                   s_Hybrid({s_Binomial("E", "f"), s_Binomial("G", "h")})}),
         0, "A b x C d x (E f x G h)"},
    };
    for (const SCase& c : cases) {
        if (c.lineage) {
            c.name->SetLineage(c.lineage);
        }
        EXPECT_EQ(s_Flat(*c.name), c.flat);
    }

    // a hybrid's members share the lineage of the first that has one
    CRef<COrgName> second = s_Binomial("Panthera", "leo", "leo");
    // Second in creation but first in the hybrid, and the one member with a lineage, which also
    // settles the form of "leo leo".
    CRef<COrgName> first = s_Binomial("Panthera", "tigris", "tigris");
    first->SetLineage(metazoa);
    EXPECT_EQ(s_Flat(*s_Hybrid({first, second})),
              "Panthera tigris tigris x Panthera leo leo");

    // the lineage asked for is filled even when there is no name
    COrgName none;
    none.SetLineage(metazoa);
    std::string name = "untouched", lineage;
    EXPECT_FALSE(none.GetFlatName(name, &lineage));
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(lineage, metazoa);
    // This creates the name object without choosing a kind, which counts as no name.
    none.SetName();
    EXPECT_FALSE(none.GetFlatName(name));

    // a member without a name ends a hybrid
    CRef<COrgName> broken = s_Hybrid({s_Binomial("A", "b"), CRef<COrgName>(new COrgName)});
    EXPECT_FALSE(broken->GetFlatName(name));
    // The output already holds the first member when the call fails, so after a false return its
    // content must not be used as a name.
    EXPECT_EQ(name, "A b");
    // A species without a genus throws, unlike a block with neither, which gives an empty name in
    // the table above.
    EXPECT_THROW(s_Binomial(0, "coli")->GetFlatName(name), CUnassignedMember);
}

TEST(OrgName, MakeCommon)
{
    COrgName a, b;
    a.SetGcode(11);
    b.SetGcode(11);
    a.SetDiv("BCT");
    b.SetDiv("bct");
    a.SetLineage("x");
    CRef<COrgName> common = a.MakeCommon(b);
    ASSERT_TRUE(common);
    EXPECT_TRUE(common->IsSetGcode() && common->GetGcode() == 11);
    // "BCT" and "bct" differ in case and so are not common, and the lineage is set on one side
    // alone.
    EXPECT_FALSE(common->IsSetDiv() || common->IsSetLineage() || common->IsSetMod());

    b.SetGcode(1);
    // With the genetic codes now different nothing is shared, and the result is a null reference,
    // not an empty block.
    EXPECT_FALSE(a.MakeCommon(b));

    // modifiers in this block's order, those of the other alike
    s_AddMod(a, COrgMod::eSubtype_strain, "K-12");
    s_AddMod(a, COrgMod::eSubtype_isolate, "i1");
    s_AddMod(b, COrgMod::eSubtype_isolate, "i1");
    s_AddMod(b, COrgMod::eSubtype_strain, "K-12");
    // Has no partner in the first block, so the common part must hold two modifiers, not three.
    s_AddMod(b, COrgMod::eSubtype_strain, "K-13");
    a.SetName().SetVirus("v");
    b.SetName().SetVirus("v");
    common = a.MakeCommon(b);
    ASSERT_TRUE(common);
    ASSERT_EQ(common->GetMod().size(), 2u);
    EXPECT_EQ(common->GetMod().front()->GetSubname(), "K-12");
    // The modifier is a copy, so changing the common block cannot alter the one it came from.
    EXPECT_NE(common->GetMod().front().GetPointer(), a.GetMod().front().GetPointer());
    EXPECT_EQ(common->GetName().GetVirus(), "v");
}
