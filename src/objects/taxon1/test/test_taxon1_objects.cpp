// The taxonomy protocol's objects, the organism-reference properties and
// the organism record's properties taken out of its organism.

#include "../../general/test/objects_test_util.hpp"

#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon1_data.hpp>
#include <objects/taxon1/Taxon1_error.hpp>
#include <objects/taxon1/Taxon1_info.hpp>
#include <objects/taxon1/Taxon1_req.hpp>
#include <objects/taxon1/Taxon1_resp.hpp>
#include <objects/taxon1/Taxon2_data.hpp>
#include <objects/taxon1/orgref_prop.hpp>
#include <objects/taxon1/taxon1.hpp>
#include <objects/taxon1/taxon1__.hpp>
#include <corelib/vornstr.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

// Tests the protocol objects without a server: choice selection, error text, encoding, class
// registration and the two ways of storing organism properties. COrgrefProp keeps a property as a
// tag in the organism's own list, while CTaxon2_data has a separate property list. The last test
// joins the two, with x_ConvertOrgrefProps moving tags from the organism into properties, flags,
// status bits and a name list. The Tag helpers build the input, and DbNames reduces a tag list to
// its names in order, so one comparison checks both content and position.
CRef<CDbtag> Tag(const std::string& db, int id)
{
    CRef<CDbtag> t(new CDbtag);
    t->SetDb(db);
    t->SetTag().SetId(id);
    return t;
}

// Overload for a text value; the kind of tag matters, since the property getters treat integer and
// string tags differently.
CRef<CDbtag> Tag(const std::string& db, const std::string& str)
{
    CRef<CDbtag> t(new CDbtag);
    t->SetDb(db);
    t->SetTag().SetStr(str);
    return t;
}

std::vector<std::string> DbNames(const COrg_ref& org)
{
    std::vector<std::string> names;
    // An unset list and an empty one both give an empty result, so a test that must tell them
    // apart has to call IsSetDb itself.
    if (org.IsSetDb()) {
        for (const auto& t : org.GetDb())
            names.push_back(t->GetDb());
    }
    return names;
}

}  // namespace

TEST(Taxon1Objects, ChoiceSelection)
{
    CTaxon1_req req;
    EXPECT_EQ(CTaxon1_req::e_not_set, req.Which());
    req.SetTaxalineage(5);
    // The numbers belong to one choice type each: taxalineage is 19 in a request but 21 in a
    // reply, as checked below.
    EXPECT_EQ(19, req.Which());
    EXPECT_EQ(5, req.GetTaxalineage());
    // Selecting another variant replaces the old one; a choice holds one value at a time.
    req.SetMaxtaxid();
    EXPECT_EQ(20, req.Which());

    req.SetFindname("Homo");
    try {
        req.GetLookup();
        // Reached if GetLookup does not throw, so a missing exception fails the test too.
        ADD_FAILURE();
    } catch (const CInvalidChoiceSelection& e) {
        EXPECT_EQ("CTaxon1_req::GetLookup(): Invalid choice selection: "
                  "VORN-Taxon1::Taxon1-req.findname",
                  e.GetMsg());
    }
    EXPECT_EQ("not set", CTaxon1_req::SelectionName(CTaxon1_req::e_not_set));
    EXPECT_EQ("taxalineage", CTaxon1_resp::SelectionName(CTaxon1_resp::E_Choice(21)));
    EXPECT_EQ("getdomain", CTaxon1_req::SelectionName(CTaxon1_req::E_Choice(25)));

    // An object variant keeps the very object handed to it.
    CRef<COrg_ref> org(new COrg_ref);
    req.SetGetidbyorg(*org);
    // Compares addresses, not contents: the request shares the caller's object, so later changes
    // to it show in both.
    EXPECT_EQ(org.GetPointer(), &req.GetGetidbyorg());
    req.Reset();
    EXPECT_EQ(CTaxon1_req::e_not_set, req.Which());
}

TEST(Taxon1Objects, ErrorText)
{
    struct {
        CTaxon1_error::ELevel level;
        const char* msg;
        const char* text;
    } const cases[] = {
        {CTaxon1_error::eLevel_none, nullptr, ""},
        {CTaxon1_error::eLevel_none, "plain", "plain"},
        {CTaxon1_error::eLevel_info, "i", "INFO: i"},
        {CTaxon1_error::eLevel_warn, "no such id", "WARNING: no such id"},
        {CTaxon1_error::eLevel_error, "e", "ERROR: e"},
        {CTaxon1_error::eLevel_fatal, "f", "FATAL: f"},
    };
    for (const auto& c : cases) {
        CTaxon1_error err;
        err.SetLevel(c.level);
        // A null message leaves the member unset, which must give an empty text. Level none adds
        // no prefix, so "plain" comes out unchanged, while level warn turns "no such id" into
        // "WARNING: no such id".
        if (c.msg)
            err.SetMsg(c.msg);
        std::string text;
        err.GetErrorText(text);
        EXPECT_EQ(c.text, text);
    }
}

TEST(Taxon1Objects, RequiredMembersAndEncoding)
{
    CTaxon1_info info;
    // Reading a required member that was never set throws and does not return a default.
    EXPECT_THROW(info.GetIval1(), CUnassignedMember);
    EXPECT_FALSE(info.IsSetSval());

    // Without a tovin-name list the list is absent; the flags always there.
    CTaxon2_data data;
    // Set to false on purpose: the flag has to be written even then, as the search for
    // "is-uncultured FALSE" shows.
    data.SetIs_uncultured(false);
    data.SetIs_species_level(true);
    const std::string text = Write(data);
    EXPECT_EQ(std::string::npos, text.find("tovin-name")) << text;
    EXPECT_NE(std::string::npos, text.find("is-uncultured FALSE")) << text;
    CTaxon2_data back;
    Read(Write(data, eSerial_AsnBinary), back, eSerial_AsnBinary);
    EXPECT_FALSE(back.IsSetTovin_name());
    EXPECT_TRUE(back.GetIs_species_level());

    // A reply round trip through the binary encoding.
    CTaxon1_resp resp;
    CRef<CTaxon1_name> name(new CTaxon1_name);
    name->SetTaxid(9);
    name->SetCde(3);
    name->SetOname("Nine");
    resp.SetTaxalineage().push_back(name);
    CTaxon1_resp read;
    Read(Write(resp, eSerial_AsnBinary), read, eSerial_AsnBinary);
    ASSERT_TRUE(read.IsTaxalineage());
    ASSERT_EQ(1u, read.GetTaxalineage().size());
    EXPECT_EQ("Nine", read.GetTaxalineage().front()->GetOname());
    // The optional name was not set before writing and must come back unset, not as an empty
    // string.
    EXPECT_FALSE(read.GetTaxalineage().front()->IsSetUname());
}

TEST(Taxon1Objects, ModuleRegistration)
{
    VORN_Taxon1_RegisterModuleClasses();
    std::set<std::string> names;
    // The whole set is compared, so a class too many fails the test just as a missing one does.
    CClassTypeInfoBase::GetRegisteredClassNames("VORN-Taxon1", names);
    EXPECT_EQ((std::set<std::string>{"Taxon1-data", "Taxon1-error", "Taxon1-info",
                                     "Taxon1-name", "Taxon1-req", "Taxon1-resp",
                                     "Taxon2-data"}),
              names);
}

TEST(OrgrefProp, SetReplacesInPlaceAndRemoveTakesAll)
{
    COrg_ref org;
    // Creates the tag list when the organism has none. The character after "taxlookup" tells the
    // type of the value: % for an integer and $ for a string.
    COrgrefProp::SetOrgrefProp(org, "version", 2);
    ASSERT_EQ((std::vector<std::string>{"taxlookup%version"}), DbNames(org));
    EXPECT_EQ(2, org.GetDb()[0]->GetTag().GetId());

    org.SetDb().push_back(Tag("taxon", 9));
    COrgrefProp::SetOrgrefProp(org, "syn", true);
    EXPECT_EQ(1, COrgrefProp::GetOrgrefPropInt(org, "syn"));
    EXPECT_TRUE(COrgrefProp::GetOrgrefPropBool(org, "syn"));
    // The value is held as an integer tag, so it reads as 1 or true, but the string getter gives
    // an empty text.
    EXPECT_EQ("", COrgrefProp::GetOrgrefProp(org, "syn"));
    // The explicit std::string matters: by the language's rules a plain literal converts to bool
    // more readily than to std::string. The new value replaces the old tag even though its type
    // character changes, so there is still one syn tag.
    COrgrefProp::SetOrgrefProp(org, "syn", std::string("abc"));
    EXPECT_EQ((std::vector<std::string>{"taxlookup%version", "taxon", "taxlookup$syn"}),
              DbNames(org));
    EXPECT_EQ("abc", COrgrefProp::GetOrgrefProp(org, "syn"));
    EXPECT_EQ(0, COrgrefProp::GetOrgrefPropInt(org, "syn"));

    // A second version tag, with another type character. Removal goes by the property name and has
    // to take both, the first and the last in the list.
    org.SetDb().push_back(Tag("taxlookup?version", 1));
    COrgrefProp::RemoveOrgrefProp(org, "version");
    EXPECT_EQ((std::vector<std::string>{"taxon", "taxlookup$syn"}), DbNames(org));

    COrg_ref bare;
    EXPECT_FALSE(COrgrefProp::HasOrgrefProp(bare, "syn"));
    EXPECT_EQ("", COrgrefProp::GetOrgrefProp(bare, "syn"));
    COrgrefProp::RemoveOrgrefProp(bare, "syn");
    // Removing from an organism without tags must not create an empty list as a side effect.
    EXPECT_FALSE(bare.IsSetDb());
}

TEST(OrgrefProp, NameMatching)
{
    // A match needs the exact lower-case prefix, one separator character and then exactly the
    // property name. The separator can also be #, which is not one of the characters used for the
    // types above; "syn1" fails for its extra character and "taxlookupsyn" for its missing
    // separator.
    struct {
        const char* db;
        bool match;
    } const cases[] = {
        {"taxlookup?syn", true}, {"taxlookup#syn", true}, {"taxlookup$syn", true},
        {"taxlookup?syn1", false}, {"TAXLOOKUP?syn", false}, {"taxlookup?Syn", false},
        {"taxlookupsyn", false}, {"xaxlookup?syn", false},
    };
    for (const auto& c : cases) {
        COrg_ref org;
        org.SetDb().push_back(Tag(c.db, 1));
        EXPECT_EQ(c.match, COrgrefProp::HasOrgrefProp(org, "syn")) << c.db;
    }
}

TEST(Taxon2Data, Properties)
{
    CTaxon2_data d;
    // An empty name is ignored without an error, and reading one gives false.
    d.SetProperty("", 5);
    EXPECT_TRUE(d.GetProperties().empty());
    int i = 7;
    EXPECT_FALSE(d.GetProperty("", i));
    EXPECT_FALSE(d.GetProperty("absent", i));
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(7, i);

    d.SetProperty("n", std::string("12"));
    d.SetProperty("w", std::string("abc"));
    d.SetProperty("neg", -3);
    d.SetProperty("yes", std::string("yes"));
    d.SetProperty("flag", true);
    std::string s;
    bool b = false;
    EXPECT_TRUE(d.GetProperty("n", i));
    EXPECT_EQ(12, i);
    // Text that is not a number still counts as found and reads as 0, so true does not mean that
    // the conversion worked.
    EXPECT_TRUE(d.GetProperty("w", i));
    EXPECT_EQ(0, i);
    EXPECT_TRUE(d.GetProperty("neg", s));
    EXPECT_EQ("-3", s);
    EXPECT_TRUE(d.GetProperty("yes", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(d.GetProperty("flag", i));
    EXPECT_EQ(1, i);
    // Converting to bool is stricter than converting to int: "abc" throws here, though it gave 0
    // above.
    EXPECT_THROW(d.GetProperty("w", b), CStringException);

    // A second set keeps the property's place and changes its kind.
    d.SetProperty("n", 4);
    // Still n, w, neg, yes and flag: setting n again adds no sixth entry, and its tag is now an
    // integer in place of the string "12".
    EXPECT_EQ(5u, d.GetProperties().size());
    EXPECT_EQ("n", d.GetProperties().front()->GetDb());
    EXPECT_TRUE(d.GetProperties().front()->GetTag().IsId());
    d.ResetProperty("n");
    EXPECT_FALSE(d.GetProperty("n", i));
    EXPECT_EQ(4u, d.GetProperties().size());
}

TEST(Taxon2Data, ConvertOrgrefProps)
{
    CTaxon2_data d;
    COrg_ref& org = d.SetOrg();
    // Twelve tags cover the cases: foreign ones, five whose names end in "-changed", a flag, a
    // lineage with an upper-case prefix, ordinary properties and a bare prefix.
    org.SetDb().push_back(Tag("taxon", 9606));
    org.SetDb().push_back(Tag("taxlookup?taxid-changed", 1));
    org.SetDb().push_back(Tag("taxlookup?gc-changed", 0));
    org.SetDb().push_back(Tag("taxlookup?lineage-changed", "true"));
    org.SetDb().push_back(Tag("taxlookup?pgc-changed", "maybe"));
    org.SetDb().push_back(Tag("taxlookup?other-changed", 1));
    org.SetDb().push_back(Tag("taxlookup?is_species_level", 1));
    org.SetDb().push_back(Tag("TAXLOOKUP$tovin_lineage", " primates ; apes;;mammals "));
    org.SetDb().push_back(Tag("taxlookup%version", 3));
    org.SetDb().push_back(Tag("taxlookup$note", "n"));
    org.SetDb().push_back(Tag("other", 1));
    org.SetDb().push_back(Tag("taxlookup", 1));

    // No Init is needed, as the conversion works on the object alone.
    CTaxon1 tax;
    // Five "-changed" tags give just two status bits, so a tag of that form does not by itself set
    // one.
    EXPECT_EQ(0x0001u | 0x0020u, tax.x_ConvertOrgrefProps(d));
    // A bare "taxlookup" names no property: it is dropped with the others.
    EXPECT_EQ((std::vector<std::string>{"taxon", "TAXLOOKUP$tovin_lineage", "other"}),
              DbNames(d.GetOrg()));
    // These are version and note. The "-changed" tags and the species flag are used up without
    // becoming properties.
    EXPECT_EQ(2u, d.GetProperties().size());
    EXPECT_TRUE(d.GetIs_species_level());
    ASSERT_TRUE(d.IsSetIs_uncultured());
    // No tag mentions this flag; the conversion sets it to false so that it is present afterwards.
    EXPECT_FALSE(d.GetIs_uncultured());
    // The lineage tag above has its prefix in upper case, so it is not recognised: it stays in the
    // organism and no name list is made.
    EXPECT_FALSE(d.IsSetTovin_name());
    int v = 0;
    EXPECT_TRUE(d.GetProperty("version", v));
    EXPECT_EQ(3, v);
    std::string s;
    EXPECT_TRUE(d.GetProperty("note", s));
    EXPECT_EQ("n", s);

    CTaxon2_data lin;
    // Here the prefix is in lower case and the property name in upper case, which is accepted.
    lin.SetOrg().SetDb().push_back(Tag("taxlookup$TOVIN_LINEAGE", " primates ; apes;;mammals "));
    EXPECT_EQ(0u, tax.x_ConvertOrgrefProps(lin));
    // The text is split at semicolons, the blanks are trimmed and the empty part between "apes"
    // and "mammals" is dropped. The order is then reversed, so "primates", first in the text,
    // comes last in the list.
    EXPECT_EQ((std::list<std::string>{"mammals", "apes", "primates"}), lin.GetTovin_name());
    EXPECT_TRUE(DbNames(lin.GetOrg()).empty());
}
