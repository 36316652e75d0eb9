// Organism lookups by organism reference and node properties, against a
// local service that answers them by script.

#include "tax_service.hpp"

#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon1_data.hpp>
#include <objects/taxon1/Taxon1_info.hpp>
#include <objects/taxon1/Taxon2_data.hpp>
#include <objects/taxon1/orgref_prop.hpp>
#include <objects/taxon1/taxon1.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CTaxService;
using vorn_test::STaxNode;

namespace {

// Runs the organism lookups and node-property queries of a CTaxon1 client against a CTaxService
// whose hook, SScript, builds the replies. A lookup reply carries the tags the client sent, joined
// into one string property, so a test reads the outgoing request through the same reply conversion
// that it checks. Node-property replies are steered by the property name, which picks a good,
// empty, failing or malformed answer. Each test sets the hook first and then needs a successful
// Init before its queries.
const std::vector<STaxNode> kTree = {{3, 1, "Cellular", ""}};

typedef CTaxService::TReq TReq;
typedef CTaxService::TResp TResp;

CRef<CDbtag> Tag(const std::string& db, int id)
{
    CRef<CDbtag> t(new CDbtag);
    t->SetDb(db);
    t->SetTag().SetId(id);
    return t;
}

// The lookup answers with the organism it was sent, its property tags
// listed as the string property "sent", and the reply tags below.
struct SScript {
    // Extra tags for the lookup reply, placed after the foreign "taxon" tag and before the echo of
    // the request.
    std::vector<CRef<CDbtag>> tags;

    // True means that resp has been filled in. Init has no branch here and gets false, yet the
    // tests need it to succeed, so such requests have to be left to the service.
    bool operator()(const TReq& req, TResp& resp) const
    {
        if (req.IsLookup()) {
            const COrg_ref& sent = req.GetLookup();
            std::string props;
            // Keeps the order of sending, so the expected strings fix the order of the tags too.
            // GetId relies on the client sending integer tags: 2 under taxlookup%version gives
            // "taxlookup%version=2;".
            for (const auto& t : sent.GetDb())
                props += t->GetDb() + "=" + std::to_string(t->GetTag().GetId()) + ";";
            CTaxon1_data& data = resp.SetLookup();
            data.SetDiv("X");
            data.SetIs_species_level(true);
            COrg_ref& org = data.SetOrg();
            org.SetTaxname(sent.GetTaxname() + " (normal)");
            org.SetDb().push_back(Tag("taxon", 3));
            for (const auto& t : tags)
                org.SetDb().push_back(t);
            CRef<CDbtag> s(new CDbtag);
            s->SetDb("taxlookup$sent");
            s->SetTag().SetStr(props);
            org.SetDb().push_back(s);
            return true;
        }
        if (req.IsGetidbyorg()) {
            resp.SetGetidbyorg(req.GetGetidbyorg().GetTaxname() == "Cellular" ? 3 : 0);
            return true;
        }
        if (req.IsGetorgprop()) {
            const CTaxon1_info& q = req.GetGetorgprop();
            if (q.GetSval() == "absent") {
                // Selects the right reply kind with an empty list, which the client reports as no
                // value and not as an error.
                resp.SetGetorgprop();
            } else if (q.GetSval() == "error") {
                resp.SetError().SetLevel(CTaxon1_error::eLevel_error);
                resp.SetError().SetMsg("no property");
            } else if (q.GetSval() == "wrong") {
                resp.SetFini();
            } else if (q.GetSval() == "bare") {
                // a record without its optional text
                CRef<CTaxon1_info> v(new CTaxon1_info);
                v->SetIval1(q.GetIval1());
                v->SetIval2(0);
                resp.SetGetorgprop().push_back(v);
            } else {
                CRef<CTaxon1_info> v(new CTaxon1_info);
                v->SetIval1(q.GetIval1());
                // The second number of the query tells the wanted type: -2 for an integer,
                // answered by 42, and -3 for a bool, answered by 1. A string query gets 0 here and
                // takes its value from the text.
                v->SetIval2(q.GetIval2() == -2 ? 42 : q.GetIval2() == -3 ? 1 : 0);
                v->SetSval("text of " + q.GetSval());
                resp.SetGetorgprop().push_back(v);
            }
            return true;
        }
        return false;
    }
};

std::string Sent(const CTaxon2_data& d)
{
    std::string s;
    d.GetProperty("sent", s);
    return s;
}

}  // namespace

TEST(Taxon1Lookup, RequestPropertiesAndReplyConversion)
{
    CTaxService service(kTree);
    SScript script;
    // With "taxon" and the echo these make five tags in the reply, four of which start with
    // taxlookup and must leave the organism.
    script.tags = {Tag("taxlookup?taxid-changed", 1), Tag("taxlookup%version", 5),
                   Tag("taxlookup", 1)};
    service.SetHook(script);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    COrg_ref org;
    org.SetTaxname("Cellular");

    CConstRef<CTaxon2_data> plain = tax.Lookup(org);
    ASSERT_TRUE(plain) << tax.GetLastError();
    EXPECT_EQ("taxlookup%version=2;", Sent(*plain));
    EXPECT_EQ("Cellular (normal)", plain->GetOrg().GetTaxname());
    // Only the foreign tag stays in the organism; the flags are set.
    ASSERT_EQ(1u, plain->GetOrg().GetDb().size());
    EXPECT_EQ("taxon", plain->GetOrg().GetDb()[0]->GetDb());
    EXPECT_FALSE(plain->GetIs_uncultured());
    // The request sends version 2 and the script replies with 5; the property must hold the
    // reply's number.
    int version = 0;
    EXPECT_TRUE(plain->GetProperty("version", version));
    EXPECT_EQ(5, version);

    std::string log;
    tax.SetSynonyms(true);
    CConstRef<CTaxon2_data> with_log = tax.Lookup(org, &log);
    ASSERT_TRUE(with_log);
    EXPECT_EQ("taxlookup%version=2;taxlookup?syn=1;taxlookup?log=1;", Sent(*with_log));
    tax.SetSynonyms(false);

    COrg_ref merged;
    merged.SetTaxname("Cellular");
    CConstRef<CTaxon2_data> m = tax.LookupMerge(merged);
    ASSERT_TRUE(m);
    // The merge sends syn even when it is off, as 0, whereas the first plain lookup sent no syn
    // tag at all.
    EXPECT_EQ("taxlookup%version=2;taxlookup?merge=1;taxlookup?syn=0;", Sent(*m));
    EXPECT_EQ("Cellular (normal)", merged.GetTaxname());
    // the caller's organism was copied, not its request properties
    EXPECT_FALSE(COrgrefProp::HasOrgrefProp(merged, "merge"));

    // The start value 7 shows that the status is overwritten and not added to: 0x0001 alone
    // remains, from the script's taxid-changed tag.
    unsigned status = 7;
    EXPECT_TRUE(tax.CheckOrgRef(org, status));
    EXPECT_EQ(0x0001u, status);
    // The request tags went onto a copy, so the caller's organism still has no tag list.
    EXPECT_FALSE(org.IsSetDb());

    EXPECT_EQ(3, tax.GetTaxIdByOrgRef(org));
}

TEST(Taxon1Lookup, NodeProperties)
{
    CTaxService service(kTree);
    service.SetHook(SScript());
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    std::string s;
    int i = 0;
    bool b = false;
    EXPECT_TRUE(tax.GetNodeProperty(3, "name", s));
    EXPECT_EQ("text of name", s);
    EXPECT_TRUE(tax.GetNodeProperty(3, "count", i));
    EXPECT_EQ(42, i);
    EXPECT_TRUE(tax.GetNodeProperty(3, "flag", b));
    EXPECT_TRUE(b);

    // Drops the requests made so far, so that the empty log below proves the empty name was
    // refused before anything was sent.
    service.ClearRequests();
    EXPECT_FALSE(tax.GetNodeProperty(3, "", s));
    EXPECT_EQ("Empty property name is not accepted", tax.GetLastError());
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_FALSE(tax.GetNodeProperty(3, "absent", i));
    EXPECT_EQ("", tax.GetLastError());
    EXPECT_FALSE(tax.GetNodeProperty(3, "error", b));
    EXPECT_EQ("ERROR: no property", tax.GetLastError());
    EXPECT_FALSE(tax.GetNodeProperty(3, "wrong", s));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Getorgprop", tax.GetLastError());

    // a reply record without the asked-for value is a failure of the call,
    // not an exception for the caller
    s = "kept";
    // Starts as true so that the check for false proves the call returned and assigned its result.
    bool got = true;
    EXPECT_NO_THROW(got = tax.GetNodeProperty(3, "bare", s));
    EXPECT_FALSE(got);
    EXPECT_EQ("kept", s);
    EXPECT_NE("", tax.GetLastError());
}
