// The organism reference: tax id tags, label, name-block shortcuts,
// variety and subspecies checks, filtering and the common part of two
// organisms.

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <type_traits>

using namespace vorn;
using namespace vorn::objects;

namespace {

// The argument's type picks between this overload and the string one below, so s_Tag("taxon",
// 9606) and s_Tag("taxon", "human") build tags that differ only in the kind of id they hold.
// TaxIds depends on that difference.
CRef<CDbtag> s_Tag(const char* db, int id)
{
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db);
    tag->SetTag().SetId(id);
    return tag;
}

CRef<CDbtag> s_Tag(const char* db, const char* str)
{
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db);
    tag->SetTag().SetStr(str);
    return tag;
}

// SetOrgname() and SetMod() create what is not there yet, so an organism without a name block can
// be passed in. It has one afterwards. Modifiers are appended, so they keep the order of the
// calls.
void s_AddMod(COrg_ref& org, COrgMod::ESubtype subtype, const char* subname)
{
    CRef<COrgMod> mod(new COrgMod);
    mod->SetSubtype(subtype);
    mod->SetSubname(subname);
    org.SetOrgname().SetMod().push_back(mod);
}

} // namespace

TEST(OrgRef, TaxIds)
{
    COrg_ref org;
    // 0 is the answer for "no tax id"; a missing tag list is no error.
    EXPECT_EQ(org.GetTaxId(), 0);
    // a string "taxon" tag is passed over by the reading, taken by the writing
    org.SetDb().push_back(CRef<CDbtag>());
    // The order of the entries matters: the reading has to step over a null entry and a string tag
    // before it reaches 9606.
    org.SetDb().push_back(s_Tag("taxon", "human"));
    org.SetDb().push_back(s_Tag("taxon", 9606));
    EXPECT_EQ(org.GetTaxId(), 9606);
    // The previous id comes back as 0 although 9606 was just read. The writing takes the first
    // "taxon" tag, which held the text "human" and so had no number to return. The list stays at
    // three entries, and the next reading meets 7 ahead of 9606.
    EXPECT_EQ(org.SetTaxId(7), 0);
    EXPECT_EQ(org.GetTaxId(), 7);
    EXPECT_EQ(org.GetDb().size(), 3u);
    // The same tag is taken again, and now it does hold a number, so the old value 7 is returned.
    EXPECT_EQ(org.SetTaxId(8), 7);

    // no tax-id tag but the exact "taxon": one is added
    COrg_ref other;
    other.SetDb().push_back(s_Tag("Taxon", 5));
    other.SetDb().push_back(s_Tag("TAXON", 6));
    EXPECT_EQ(other.GetTaxId(), 0);
    EXPECT_EQ(other.SetTaxId(562), 0);
    ASSERT_EQ(other.GetDb().size(), 3u);
    // The new tag goes to the end, and the two tags in other letter cases stay in front of it,
    // hence a size of three.
    EXPECT_EQ(other.GetDb().back()->GetDb(), "taxon");
    EXPECT_EQ(other.GetTaxId(), 562);

    COrg_ref none;
    // The tag list is created when it is missing, so no SetDb() is needed before SetTaxId().
    EXPECT_EQ(none.SetTaxId(10), 0);
    EXPECT_EQ(none.GetDb().size(), 1u);

    // a tag without its database name cannot be read
    COrg_ref bad;
    bad.SetDb().push_back(CRef<CDbtag>(new CDbtag));
    // A null entry is skipped, but a tag object that lacks its name raises the serialization
    // error. A caller of GetTaxId() therefore cannot count on 0 for every incomplete list.
    EXPECT_THROW(bad.GetTaxId(), CUnassignedMember);
}

TEST(OrgRef, Label)
{
    // A null taxname or common name, or a false db, leaves that member unset. The rows drop one
    // source after another and so fix the order of preference: taxname, then common name, then the
    // tag.
    struct SCase { const char* taxname; const char* common; bool db; const char* label; };
    const SCase cases[] = {
        {"Homo sapiens", "human", true, "x:Homo sapiens"},
        {0, "human", true, "x:human"},
        {0, 0, true, "x:taxon: 9606"},
        {0, 0, false, "x:"},
    };
    for (const SCase& c : cases) {
        COrg_ref org;
        if (c.taxname) {
            org.SetTaxname(c.taxname);
        }
        if (c.common) {
            org.SetCommon(c.common);
        }
        if (c.db) {
            org.SetDb().push_back(s_Tag("taxon", 9606));
        }
        // The label starts with text in it to show that GetLabel() appends to the string and does
        // not replace it.
        std::string label = "x:";
        org.GetLabel(&label);
        EXPECT_EQ(label, c.label);
    }
    // a set but empty list of tags gives nothing, and reads no tag
    COrg_ref empty_db;
    // SetDb() alone marks the member as set while the list has no entry. A test of IsSetDb() is
    // therefore not enough before taking the first tag.
    empty_db.SetDb();
    ASSERT_TRUE(empty_db.IsSetDb());
    std::string label = "x:";
    empty_db.GetLabel(&label);
    EXPECT_EQ(label, "x:");
}

TEST(OrgRef, NameBlockShortcuts)
{
    COrg_ref org;
    // Without a name block these questions are answered with false and raise nothing, while the
    // getter below throws.
    EXPECT_FALSE(org.IsSetLineage() || org.IsSetGcode() || org.IsSetMgcode() ||
                 org.IsSetPgcode() || org.IsSetDivision() || org.IsSetOrgMod());
    EXPECT_THROW(org.GetLineage(), CUnassignedMember);
    // Setting one field creates the whole block. From here on IsSetMgcode() has to look at the
    // field itself, because the block being present says nothing about it.
    org.SetOrgname().SetGcode(11);
    EXPECT_TRUE(org.IsSetGcode());
    EXPECT_EQ(org.GetGcode(), 11);
    EXPECT_FALSE(org.IsSetMgcode());
    EXPECT_THROW(org.GetMgcode(), CUnassignedMember);
    org.SetOrgname().SetDiv("BCT");
    EXPECT_EQ(org.GetDivision(), "BCT");
}

TEST(OrgRef, VarietyAndSubspecies)
{
    // The rows set the matching rule. The value must lie past the first two words, so "species"
    // fails in "Genus species". A letter right after it spoils the match, as in "albatross", but a
    // digit does not, as in "alba2". An empty or blank value passes.
    struct SCase { const char* taxname; const char* value; bool valid; };
    const SCase cases[] = {
        {"Genus  species   var.  alba ", "var.  alba", true},   // inner spacing kept
        {"Genus species albatross alba", "alba", true},          // the second occurrence
        {"Genus species alba2", "alba", true},
        {"Genus species albatross", "alba", false},
        {"Genus species", "species", false},
        {"Genus", "Genus", false},
        {0, "alba", false},
        {"Genus species x", "", true},
        {"Genus species x", "  ", true},
    };
    for (const SCase& c : cases) {
        COrg_ref org;
        if (c.taxname) {
            org.SetTaxname(c.taxname);
        }
        // Both checks must agree on every row, which holds here because no organism in the table
        // carries a variety modifier.
        EXPECT_EQ(org.IsVarietyValid(c.value), c.valid) << (c.taxname ? c.taxname : "-");
        EXPECT_EQ(org.IsSubspeciesValid(c.value), c.valid) << (c.taxname ? c.taxname : "-");
    }

    COrg_ref org;
    org.SetTaxname("Brassica oleracea var. capitata");
    // The name does contain "var. capitata", but the question is about modifiers, and there are
    // none yet.
    EXPECT_FALSE(org.HasValidVariety());
    // "botrytis" does not occur in the name, so this modifier changes neither answer.
    s_AddMod(org, COrgMod::eSubtype_variety, "botrytis");
    EXPECT_FALSE(org.HasValidVariety());
    EXPECT_FALSE(org.IsSubspeciesValid("italica"));
    // One matching modifier is enough, even though the first one in the list still does not match.
    s_AddMod(org, COrgMod::eSubtype_variety, "capitata");
    EXPECT_TRUE(org.HasValidVariety());
    // a valid variety modifier vouches for any subspecies
    EXPECT_TRUE(org.IsSubspeciesValid("italica"));
}

TEST(OrgRef, FilterOutParts)
{
    // Each call builds a new organism, because FilterOutParts() edits in place and every case
    // needs its own start. The genetic code of 0 still counts as a set field.
    auto full = [](void) {
        CRef<COrg_ref> org(new COrg_ref);
        org->SetTaxname("Escherichia coli");
        org->SetCommon("E. coli");
        org->SetMod().push_back("m");
        org->SetSyn().push_back("s");
        org->SetDb().push_back(CRef<CDbtag>());
        org->SetDb().push_back(s_Tag("taxon", 562));
        org->SetDb().push_back(s_Tag("ATCC", 1));
        COrgName& n = org->SetOrgname();
        n.SetName().SetVirus("v");
        n.SetAttrib("specified;nomodforward;nomenclature=B");
        n.SetLineage("cellular organisms");
        n.SetGcode(11);
        n.SetMgcode(0);
        n.SetPgcode(11);
        n.SetDiv("BCT");
        s_AddMod(*org, COrgMod::eSubtype_strain, "K-12");
        return org;
    };

    CRef<COrg_ref> org = full();
    // A second call gives equal contents in separate objects, so the comparison below is by value.
    CRef<COrg_ref> copy = full();
    org->FilterOutParts(COrg_ref::fKeepAll);
    EXPECT_TRUE(org->Equals(*copy));
    // Keeping everything left the organism full, so the same object can serve for the opposite
    // case.
    org->FilterOutParts(0);
    EXPECT_TRUE(org->Equals(COrg_ref()));

    org = full();
    // Of the three entries, null, "taxon" and "ATCC", just the "taxon" tag goes, which leaves two.
    org->FilterOutParts(COrg_ref::fKeepDbNonTaxon | COrg_ref::fKeepTaxname);
    EXPECT_TRUE(org->IsSetTaxname());
    EXPECT_FALSE(org->IsSetCommon() || org->IsSetMod() || org->IsSetSyn() ||
                 org->IsSetOrgname());
    ASSERT_EQ(org->GetDb().size(), 2u);         // the null entry stays
    EXPECT_EQ(org->GetDb().back()->GetDb(), "ATCC");

    org = full();
    // fKeepOrgname keeps the block but not its contents: each field inside needs its own flag, and
    // here the genetic code alone has one.
    org->FilterOutParts(COrg_ref::fKeepOrgname | COrg_ref::fKeepGcode);
    ASSERT_TRUE(org->IsSetOrgname());
    const COrgName& n = org->GetOrgname();
    EXPECT_TRUE(n.IsSetGcode());
    EXPECT_FALSE(n.IsSetName() || n.IsSetAttrib() || n.IsSetMod() || n.IsSetLineage() ||
                 n.IsSetMgcode() || n.IsSetPgcode() || n.IsSetDiv());
    EXPECT_FALSE(org->IsSetDb() || org->IsSetTaxname());

    // of the attribute text only what is asked for goes
    org = full();
    org->FilterOutParts(COrg_ref::fKeepAttrib | COrg_ref::fKeepNomenclature);
    EXPECT_EQ(org->GetOrgname().GetAttrib(), "specified;nomenclature=B");
    org = full();
    // A flag for an inner part is enough to keep the block around it, without fKeepOrgname.
    // "specified" has no flag of its own and survives, while "nomenclature=B" was not asked for
    // and goes together with its semicolon.
    org->FilterOutParts(COrg_ref::fKeepModForwarding);
    EXPECT_EQ(org->GetOrgname().GetAttrib(), "specified;nomodforward");
}

TEST(OrgRef, MakeCommon)
{
    // The tags are created anew in each call, so equality between two results cannot come from a
    // shared pointer.
    auto human = [](std::initializer_list<const char*> mods) {
        CRef<COrg_ref> org(new COrg_ref);
        org->SetTaxname("Homo sapiens");
        for (const char* m : mods) {
            org->SetMod().push_back(m);
        }
        org->SetDb().push_back(s_Tag("taxon", 9606));
        return org;
    };
    CRef<COrg_ref> a = human({"a", "b", "a"});
    CRef<COrg_ref> b = human({"a"});
    CRef<COrg_ref> common = a->MakeCommon(*b);
    ASSERT_TRUE(common);
    // Modifiers are not paired off one to one. From a, b, a each entry that occurs in the other
    // organism stays, so the single "a" there keeps both of them.
    CRef<COrg_ref> expected = human({"a", "a"});
    EXPECT_TRUE(common->Equals(*expected));
    // The tag in the result is a copy, so a later change to the common part does not reach the
    // source organism.
    EXPECT_NE(common->GetDb().front().GetPointer(), a->GetDb().front().GetPointer());

    CRef<COrg_ref> same = a->MakeCommon(*human({"a", "b", "a"}));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->Equals(*a));

    CRef<COrg_ref> mouse = human({"a"});
    // This overwrites the one "taxon" tag. Different tax ids then give a null reference, although
    // the name and a modifier still agree.
    mouse->SetTaxId(10090);
    EXPECT_FALSE(a->MakeCommon(*mouse));

    // no tax id on either side is no difference; nothing in common is
    // still an organism
    COrg_ref x, y;
    x.SetTaxname("x");
    y.SetTaxname("y");
    x.SetOrgname().SetGcode(11);
    y.SetOrgname().SetGcode(11);
    common = x.MakeCommon(y);
    ASSERT_TRUE(common);
    // Members that differ are left out one by one, while the equal genetic code below is kept.
    EXPECT_FALSE(common->IsSetTaxname());
    EXPECT_EQ(common->GetGcode(), 11);
    y.SetOrgname().SetGcode(1);
    common = x.MakeCommon(y);
    ASSERT_TRUE(common);
    // With no field in common the name block is left unset, not kept as an empty one.
    EXPECT_FALSE(common->IsSetOrgname());
}

TEST(OrgRef, CleanForVelbrin)
{
    COrg_ref org;
    org.SetSyn().push_back("s");
    org.SetTaxname("t");
    // One field that has to go and one that has to stay are filled, so wiping the whole organism
    // would fail too.
    org.CleanForVelbrin();
    EXPECT_FALSE(org.IsSetSyn());
    EXPECT_TRUE(org.IsSetTaxname());
}

// The popular organisms are shared by every caller: a lookup gives them
// read-only.
static_assert(std::is_same<decltype(COrg_ref::TableLookup("")), CConstRef<COrg_ref>>::value,
              "table entries are handed out read-only");
