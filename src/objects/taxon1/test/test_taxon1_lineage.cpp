// Lineage and organism lookups and the organism cache, against a local
// service with ranks, name classes and organism records.

#include "tax_service.hpp"

#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon2_data.hpp>
#include <objects/taxon1/taxon1.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CTaxService;
using vorn_test::STaxNode;

namespace {

typedef CTaxService::TReq TReq;
typedef CTaxService::TResp TResp;

// Ranks: 0 superkingdom, 2 family, 3 genus, 4 species, 5 subspecies.
// Name classes: 2 common, 3 preferred common, 5 type material.
const std::vector<STaxNode> kTree = {
    {2, 1, "Bacteria", "bacteria", 0},
    {30, 2, "Fam", "", 2},
    {40, 30, "Genus", "", 3},
    {50, 40, "Genus alpha", "", 4, true, {{2, "alpha bug"}, {5, "ATCC 1"}}, "", "alpha"},
    {51, 50, "Genus alpha alpha", "", 5, true, {{5, "ATCC 9"}}, "alpha", "alpha"},
    {52, 50, "Genus alpha beta", "", 5, true, {{5, "DSM 2"}}, "beta", "alpha"},
    {53, 50, "Genus alpha ssp. alpha", "", 5, true, {{5, "DSM 3"}}, "ssp. Alpha", "alpha"},
    {60, 40, "Genus beta", "", 4, true, {{3, "the beta"}, {2, "beta bug"}}},
    {61, 60, "Genus beta strain", "", -1, true, {{2, "x"}, {2, "y"}}},
    {70, 40, "Genus gamma", "", 4, true},
    {80, 1, "Unranked", "", -1},
    {81, 80, "Unranked below", "", -1},
    {90, 2, "", "", -1},
};

int Count(const std::vector<int>& v, int what)
{
    return int(std::count(v.begin(), v.end(), what));
}

std::string Walk(CTaxon1& tax)
{
    vorn_test::STaxIdLog v;
    tax.GetTreeIterator()->TraverseDownward(v);
    return v.ids;
}

}  // namespace

TEST(Taxon1Lineage, ClimbsByRankAndBySpeciesFlag)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    struct {
        int id, genus, superkingdom, species_rank, species_flag, family, parent;
    } const cases[] = {
        {40, 40, 2, 0, 0, 30, 30},    // a genus is its own genus
        {50, 40, 2, 50, 50, 30, 40},
        {51, 40, 2, 50, 50, 30, 50},  // the top of the species-level chain
        {61, 40, 2, 60, 60, 30, 60},  // a node without rank never stops a climb
        {30, 0, 2, 0, 0, 30, 2},      // a family has no genus
        {81, 0, 0, 0, 0, 0, 80},      // no ranks up to the root
        {2, 0, 2, 0, 0, 0, 1},        // rank 0 lies above family for the named climb
        {1, 0, 0, 0, -1, 0, 0},       // the root
        {999, -1, -1, -1, -1, -1, 0}, // unknown to the service
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.genus, tax.GetGenus(c.id)) << c.id;
        EXPECT_EQ(c.superkingdom, tax.GetSuperkingdom(c.id)) << c.id;
        EXPECT_EQ(c.species_rank, tax.GetSpecies(c.id)) << c.id;
        EXPECT_EQ(c.species_flag, tax.GetSpecies(c.id, CTaxon1::eSpecies_ByFlag)) << c.id;
        // any mode but 0 goes by the flag
        EXPECT_EQ(c.species_flag, tax.GetSpecies(c.id, CTaxon1::ESpeciesMode(7))) << c.id;
        EXPECT_EQ(c.family, tax.GetAncestorByRank(c.id, "family")) << c.id;
        EXPECT_EQ(c.parent, tax.GetParent(c.id)) << c.id;
    }
    EXPECT_EQ(2, tax.GetAncestorByRank(51, short(0)));
    EXPECT_EQ(-2, tax.GetAncestorByRank(51, "Family"));
    EXPECT_EQ("rank not found", tax.GetLastError());
    EXPECT_EQ(-2, tax.GetAncestorByRank(51, static_cast<const char*>(nullptr)));
}

TEST(Taxon1Lineage, Names)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    struct {
        int id;
        const char* scientific;  // null: fails
        const char* tovin;
        const char* common;
    } const cases[] = {
        {50, "Genus alpha", "bacteria", "alpha bug"},   // the one common name
        {60, "Genus beta", "bacteria", "the beta"},     // the preferred one first
        {61, "Genus beta strain", "bacteria", "the beta"},  // two common: the species'
        {70, "Genus gamma", "bacteria", "bacteria"},    // none: the tovin name
        {40, "Genus", "bacteria", "bacteria"},          // not at species level
        {81, "Unranked below", "", ""},                 // nothing below the root
        {999, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        std::string sci = "old", tovin = "old", common = "old";
        EXPECT_EQ(c.scientific != nullptr, tax.GetScientificName(c.id, sci)) << c.id;
        EXPECT_EQ(c.tovin != nullptr, tax.GetTovinName(c.id, tovin)) << c.id;
        EXPECT_EQ(c.common != nullptr, tax.GetDisplayCommonName(c.id, common)) << c.id;
        EXPECT_EQ(c.scientific ? c.scientific : "old", sci) << c.id;
        EXPECT_EQ(c.tovin ? c.tovin : "old", tovin) << c.id;
        EXPECT_EQ(c.common ? c.common : "old", common) << c.id;
    }
    std::string name;
    EXPECT_FALSE(tax.GetScientificName(90, name));
    EXPECT_EQ("ERROR: No scientific name at the node", tax.GetLastError());
}

TEST(Taxon1Lineage, TypeMaterial)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    struct {
        int id;
        bool ok;
        std::list<std::string> names;
        const char* error;
    } const cases[] = {
        {50, true, {"ATCC 1"}, ""},
        {51, true, {"ATCC 1"}, ""},   // repeats the species epithet: the species'
        {53, true, {"ATCC 1"}, ""},   // the same after "ssp. ", in another case
        {52, true, {"DSM 2"}, ""},    // a subspecies of its own
        {61, true, {}, ""},           // the species has none
        {81, true, {}, ""},           // no species up to the root
        {40, false, {}, "No species or subspecies found in lineage"},
        {999, false, {}, "No organisms found for tax id"},
    };
    for (const auto& c : cases) {
        std::list<std::string> names = {"stale"};
        EXPECT_EQ(c.ok, tax.GetTypeMaterial(c.id, names)) << c.id;
        EXPECT_EQ(c.names, names) << c.id;
        EXPECT_EQ(c.error, tax.GetLastError()) << c.id;
    }
}

TEST(Taxon1Lineage, OrganismRecords)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    bool species = false, uncultured = true, specified = true;
    std::string tovin = "keep";
    EXPECT_FALSE(tax.GetOrgRef(0, species, uncultured, tovin));
    EXPECT_EQ("", tax.GetLastError());
    CConstRef<COrg_ref> org = tax.GetOrgRef(51, species, uncultured, tovin, &specified);
    ASSERT_TRUE(org);
    EXPECT_EQ("Genus alpha alpha", org->GetTaxname());
    EXPECT_TRUE(species);
    EXPECT_FALSE(uncultured);
    EXPECT_FALSE(specified);
    EXPECT_EQ("keep", tovin);
    EXPECT_FALSE(tax.GetOrgRef(999, species, uncultured, tovin));
    EXPECT_EQ("ERROR: Taxid not found", tax.GetLastError());

    EXPECT_FALSE(tax.GetById(0));
    EXPECT_EQ("Invalid tax id specified", tax.GetLastError());
    CConstRef<CTaxon2_data> copy = tax.GetById(51);
    ASSERT_TRUE(copy);
    EXPECT_EQ("Genus alpha alpha", copy->GetOrg().GetTaxname());
    EXPECT_TRUE(copy->GetIs_species_level());
    EXPECT_NE(org.GetPointer(), &copy->GetOrg());

    int id = 0;
    EXPECT_TRUE(tax.GetTaxId4GI(100050, id));
    EXPECT_EQ(50, id);
    EXPECT_FALSE(tax.GetTaxId4GI(7, id));
    EXPECT_EQ("ERROR: No tax id for the gi", tax.GetLastError());
    service.SetHook([](const TReq& req, TResp& resp) {
        if (!req.IsId4gi())
            return false;
        resp.SetFini();
        return true;
    });
    EXPECT_FALSE(tax.GetTaxId4GI(100050, id));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Id4gi", tax.GetLastError());
    EXPECT_EQ(1100, tax.GetMaxTaxId());
}

// The records come and go least recently used first; the nodes stay.
TEST(Taxon1Lineage, RecordCacheEvictsTheLeastRecentlyUsed)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init(2)) << tax.GetLastError();
    auto lookups = [&service]() {
        return Count(service.Requests(), TReq::e_Lookup);
    };
    bool species, uncultured;
    std::string tovin;
    auto get = [&](int id) { return tax.GetOrgRef(id, species, uncultured, tovin); };
    CConstRef<COrg_ref> kept = get(60);
    ASSERT_TRUE(kept);
    struct {
        int id;
        int lookups;  // after the call, in all
    } const steps[] = {
        {50, 2}, {60, 2},  // 60 becomes the most recent
        {70, 3},           // evicts 50
        {60, 3}, {50, 4},  // 50 again, evicting 70
        {70, 5},           // evicting 60
        {50, 5},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(get(s.id)) << s.id;
        EXPECT_EQ(s.lookups, lookups()) << s.id;
    }
    // An evicted record stays valid for who holds it; its node stays put.
    EXPECT_EQ("Genus beta", kept->GetTaxname());
    service.ClearRequests();
    EXPECT_EQ(40, tax.GetParent(60));
    EXPECT_TRUE(service.Requests().empty());

    // Synonyms are asked for once the flag is on.
    std::vector<std::string> sent;
    service.SetHook([&sent](const TReq& req, TResp&) {
        if (req.IsLookup())
            for (const auto& tag : req.GetLookup().GetDb())
                sent.push_back(tag->GetDb());
        return false;
    });
    EXPECT_FALSE(tax.SetSynonyms(true));
    EXPECT_TRUE(get(61));
    EXPECT_EQ((std::vector<std::string>{"taxon", "taxlookup%version", "taxlookup?syn"}), sent);
    service.SetHook([](const TReq& req, TResp& resp) {
        if (!req.IsLookup())
            return false;
        resp.SetGetranks();
        return true;
    });
    EXPECT_FALSE(get(52));
    EXPECT_EQ("Response type is not Lookup", tax.GetLastError());
}

TEST(Taxon1Lineage, RecordCacheOfZeroCapacityKeepsTen)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init(0u)) << tax.GetLastError();
    bool species, uncultured;
    std::string tovin;
    const int ids[] = {2, 30, 40, 50, 51, 52, 53, 60, 61, 70, 80};
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(tax.GetOrgRef(ids[i], species, uncultured, tovin)) << ids[i];
    service.ClearRequests();
    // The first is still cached; the eleventh evicts the second.
    EXPECT_TRUE(tax.GetOrgRef(ids[0], species, uncultured, tovin));
    EXPECT_EQ(0, Count(service.Requests(), TReq::e_Lookup));
    EXPECT_TRUE(tax.GetOrgRef(ids[10], species, uncultured, tovin));
    EXPECT_TRUE(tax.GetOrgRef(ids[1], species, uncultured, tovin));
    EXPECT_EQ(2, Count(service.Requests(), TReq::e_Lookup));
}

TEST(Taxon1Lineage, ChildrenAreLoadedOnce)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    std::vector<int> children;
    EXPECT_EQ(3, tax.GetChildren(40, children));
    EXPECT_EQ(3, tax.GetChildren(40, children));
    EXPECT_EQ((std::vector<int>{50, 60, 70, 50, 60, 70}), children);
    EXPECT_EQ(" 1 2 30 40 70 60 50", Walk(tax));
    // Children already known stay where they are.
    EXPECT_TRUE(tax.LoadSubtreeEx(40, 1));
    EXPECT_EQ(" 1 2 30 40 70 60 50", Walk(tax));

    // A child beyond the index takes no slot and is not copied again.
    service.SetHook([](const TReq& req, TResp& resp) {
        if (!req.IsTaxachildren() || req.GetTaxachildren() != 80)
            return false;
        for (int id : {81, 5000, -4}) {
            CRef<CTaxon1_name> n(new CTaxon1_name);
            n->SetTaxid(id);
            n->SetCde(0x105);
            n->SetOname("child");
            resp.SetTaxachildren().push_back(n);
        }
        return true;
    });
    children.clear();
    EXPECT_EQ(3, tax.GetChildren(80, children));
    EXPECT_TRUE(tax.LoadSubtreeEx(80, 1));
    EXPECT_EQ((std::vector<int>{81, 5000, -4}), children);
    EXPECT_EQ(" 1 80 -4 5000 81 2 30 40 70 60 50", Walk(tax));
    service.ClearRequests();
    EXPECT_FALSE(tax.LoadSubtreeEx(5000, 0));
    EXPECT_FALSE(tax.LoadSubtreeEx(-4, 0));
    EXPECT_TRUE(service.Requests().empty());

    service.SetHook([](const TReq& req, TResp& resp) {
        if (!req.IsTaxachildren())
            return false;
        resp.SetId4gi(3);
        return true;
    });
    EXPECT_EQ(0, tax.GetChildren(2, children));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Taxachildren", tax.GetLastError());
}
