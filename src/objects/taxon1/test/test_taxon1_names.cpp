// The client's name searches and code tables against a local service
// that answers them by script.

#include "tax_service.hpp"

#include <objects/taxon1/Taxon1_info.hpp>
#include <objects/taxon1/taxon1.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CTaxService;
using vorn_test::STaxNode;

namespace {

// Checks how a CTaxon1 client turns the replies to name searches, name lists and code tables into
// return codes, output lists and error text. The function Answer is the scripted service: it
// chooses a reply by the kind of request and by a few agreed names and ids. Most tests install it
// as the hook, while the last one answers with a reply of the wrong kind instead. The client loads
// its code tables through requests of their own, so the table test depends on what Answer lists
// and on the order of its calls.
const std::vector<STaxNode> kTree = {
    {3, 1, "Cellular", ""},
    {5, 3, "Genus five", "fives"},
};

typedef CTaxService::TReq TReq;
typedef CTaxService::TResp TResp;

// A null uname leaves the unique name unset, while an empty string sets it to empty; Answer uses
// both forms.
CRef<CTaxon1_name> Name(int id, int cde, const char* oname, const char* uname = nullptr)
{
    CRef<CTaxon1_name> n(new CTaxon1_name);
    n->SetTaxid(id);
    n->SetCde(cde);
    n->SetOname(oname);
    if (uname)
        n->SetUname(uname);
    return n;
}

CRef<CTaxon1_info> Info(int a, int b, const char* s)
{
    CRef<CTaxon1_info> i(new CTaxon1_info);
    i->SetIval1(a);
    i->SetIval2(b);
    i->SetSval(s);
    return i;
}

// Names: "two" names 7 and 8; "one" names 5; "lost" is an error reply.
bool Answer(const TReq& req, TResp& resp)
{
    if (req.IsSearchname() || req.IsFindname()) {
        const std::string& s =
            req.IsSearchname() ? req.GetSearchname().GetSval() : req.GetFindname();
        // Both names give an error reply of the same level and differ in the message alone. The
        // client counts "Nothing found" as no match, but "database down" as a failure.
        if (s == "lost" || s == "broken") {
            resp.SetError().SetLevel(CTaxon1_error::eLevel_error);
            resp.SetError().SetMsg(s == "lost" ? "Nothing found" : "database down");
            return true;
        }
        // Both kinds of search share one list type, so a single reference fills either reply. A
        // name that is not scripted, such as "none", leaves the list empty: a valid reply without
        // matches.
        auto& list = req.IsSearchname() ? resp.SetSearchname() : resp.SetFindname();
        if (s == "two") {
            list.push_back(Name(7, 1, "two"));
            list.push_back(Name(8, 1, "two"));
        } else if (s == "one") {
            list.push_back(Name(5, 1, "one"));
        }
        return true;
    }
    if (req.IsGetunique()) {
        // Settles the ambiguous name "two" on 8, the second of its two ids, so the result can be
        // told from a client that just takes the first.
        resp.SetGetunique(req.GetGetunique() == "two" ? 8 : 0);
        return true;
    }
    if (req.IsGetorgnames()) {
        if (req.GetGetorgnames() == 99) {
            resp.SetError().SetLevel(CTaxon1_error::eLevel_error);
            resp.SetError().SetMsg("no such id");
            return true;
        }
        auto& list = resp.SetGetorgnames();
        list.push_back(Name(5, 2, "Genus five", "Genus five <genus>"));
        // The unique name is set but empty, so a caller asking for unique names must fall back to
        // "fives".
        list.push_back(Name(5, 3, "fives", ""));
        return true;
    }
    if (req.IsDumpnames4class()) {
        if (req.GetDumpnames4class() == 9) {
            resp.SetError().SetLevel(CTaxon1_error::eLevel_error);
            resp.SetError().SetMsg("no class");
            return true;
        }
        resp.SetDumpnames4class().push_back(Name(5, 3, "fives"));
        return true;
    }
    if (req.IsGetranks()) {
        auto& list = resp.SetGetranks();
        list.push_back(Info(0, 0, "superkingdom"));
        list.push_back(Info(3, 0, "species"));
        // Repeats id 3 to show which of two names the client keeps.
        list.push_back(Info(3, 0, "second name"));
        list.push_back(Info(1, 0, "subspecies"));
        return true;  // no genus
    }
    if (req.IsGetdivs()) {
        // The division code is packed into the number, first letter in the highest byte: 0x41,
        // 0x42, 0x43 and a closing zero byte read as "ABC".
        resp.SetGetdivs().push_back(Info(4, 0x41424300, "Alpha"));
        return true;
    }
    if (req.IsGetcde()) {
        auto& list = resp.SetGetcde();
        list.push_back(Info(2, 0, "velbrin common name"));
        list.push_back(Info(3, 0, "common name"));
        list.push_back(Info(7, 0, "tovin name"));
        return true;
    }
    if (req.IsGetgcs()) {
        resp.SetGetgcs().push_back(Info(11, 0, "Bacterial"));
        return true;
    }
    // Init ends up here, and the service still has to answer it for the tests to get past their
    // first assertion.
    return false;
}

}  // namespace

TEST(Taxon1Names, Searches)
{
    CTaxService service(kTree);
    service.SetHook(Answer);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    service.ClearRequests();
    // An empty name is answered with 0 by the client itself, without a request.
    EXPECT_EQ(0, tax.SearchTaxIdByName(""));
    EXPECT_TRUE(service.Requests().empty());

    // The expected results of four calls for each name. For "two", SearchTaxIdByName gives -1 for
    // several matches, GetTaxIdByName gives -7, the first listed id negated, and FindTaxIdByName
    // gives the 8 of the Getunique reply. For "broken", the failure is -2 in the first call and -1
    // in the next two, while GetAllTaxIdByName gives 0, the same as for no match.
    struct {
        const char* name;
        int search, by_name, find, all;
    } const cases[] = {
        {"one", 5, 5, 5, 1},
        {"two", -1, -7, 8, 2},
        {"none", 0, 0, 0, 0},
        {"lost", 0, 0, 0, 0},
        {"broken", -2, -1, -1, 0},
    };
    for (const auto& c : cases) {
        CTaxon1::TNameList found;
        EXPECT_EQ(c.search, tax.SearchTaxIdByName(c.name, CTaxon1::eSearch_Default, &found))
            << c.name;
        if (c.search == -1) {
            EXPECT_EQ(2u, found.size());
        }
        EXPECT_EQ(c.by_name, tax.GetTaxIdByName(c.name)) << c.name;
        EXPECT_EQ(c.find, tax.FindTaxIdByName(c.name)) << c.name;
        // The 42 already in the vector must survive, since ids are appended: "two" adds 2 and
        // leaves a size of 3.
        std::vector<int> ids = {42};
        EXPECT_EQ(c.all, tax.GetAllTaxIdByName(c.name, ids)) << c.name;
        EXPECT_EQ(size_t(c.all) + 1, ids.size());
    }
}

TEST(Taxon1Names, NamesOfAnOrganismAndOfAClass)
{
    CTaxService service(kTree);
    service.SetHook(Answer);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    std::list<std::string> names = {"kept"};
    // The result counts the names added, 2, and not the length of the list, which is 3 with
    // "kept".
    EXPECT_EQ(2, tax.GetAllNames(5, names, true));
    EXPECT_EQ((std::list<std::string>{"kept", "Genus five <genus>", "fives"}), names);
    names.clear();
    EXPECT_EQ(2, tax.GetAllNames(5, names, false));
    EXPECT_EQ((std::list<std::string>{"Genus five", "fives"}), names);
    EXPECT_EQ(0, tax.GetAllNames(99, names, false));

    CTaxon1::TNameList recs;
    EXPECT_TRUE(tax.GetAllNamesEx(5, recs));
    EXPECT_EQ(2u, recs.size());
    // A failed exchange is reported as a failure, with its text.
    EXPECT_FALSE(tax.GetAllNamesEx(99, recs));
    // The two records of the previous call are gone: a failed GetAllNamesEx leaves the list empty.
    EXPECT_TRUE(recs.empty());
    EXPECT_EQ("ERROR: no such id", tax.GetLastError());

    EXPECT_TRUE(tax.DumpNames(3, recs));
    ASSERT_EQ(1u, recs.size());
    EXPECT_FALSE(tax.DumpNames(9, recs));
    // Unlike GetAllNamesEx, a failed DumpNames keeps the record that was there before.
    EXPECT_EQ(1u, recs.size());
    EXPECT_EQ("ERROR: no class", tax.GetLastError());
}

TEST(Taxon1Names, CodeTables)
{
    CTaxService service(kTree);
    service.SetHook(Answer);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    std::string name, code;
    EXPECT_TRUE(tax.GetGCName(11, name));
    EXPECT_EQ("Bacterial", name);
    EXPECT_FALSE(tax.GetGCName(12, name));
    EXPECT_EQ("ERROR: GetGCName(): Unknown genetic code", tax.GetLastError());

    EXPECT_TRUE(tax.GetDivisionName(4, name, &code));
    EXPECT_EQ("Alpha", name);
    EXPECT_EQ("ABC", code);
    EXPECT_FALSE(tax.GetDivisionName(5, name));
    EXPECT_EQ("ERROR: GetDivisionName(): Division not found", tax.GetLastError());

    EXPECT_TRUE(tax.GetNameClass(7, name));
    EXPECT_EQ("tovin name", name);
    EXPECT_EQ(7, tax.GetNameClassId("tovin name"));
    // The match is case-sensitive, and -1 means that no such class exists.
    EXPECT_EQ(-1, tax.GetNameClassId("Tovin name"));
    EXPECT_FALSE(tax.GetNameClass(8, name));
    EXPECT_EQ("ERROR: GetNameClass(): Name class not found", tax.GetLastError());

    // Without a genus the load of the rank table fails, once: the table
    // stays, and the first name for an id wins.
    EXPECT_FALSE(tax.GetRankName(3, name));
    EXPECT_EQ("ERROR: GetRankName(): Rank not found", tax.GetLastError());
    EXPECT_TRUE(tax.GetRankName(3, name));
    EXPECT_EQ("species", name);
}

TEST(Taxon1Names, WrongReplyKinds)
{
    CTaxService service(kTree);
    // Init and Maxtaxid are left to the service so that the client can start. The other requests
    // get Fini, a valid reply of a kind that none of the calls below expects.
    service.SetHook([](const TReq& req, TResp& resp) {
        if (req.IsInit() || req.IsMaxtaxid())
            return false;
        resp.SetFini();
        return true;
    });
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    std::list<std::string> names;
    CTaxon1::TNameList recs;
    std::vector<int> ids;
    std::string name;
    EXPECT_EQ(0, tax.GetAllNames(5, names, false));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Getorgnames", tax.GetLastError());
    EXPECT_FALSE(tax.DumpNames(3, recs));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Dumpnames4class", tax.GetLastError());
    EXPECT_EQ(0, tax.GetAllTaxIdByName("x", ids));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Findname", tax.GetLastError());
    // A wrong reply kind counts as a failed search, -2, the same as "broken" above, and not as 0
    // for no match.
    EXPECT_EQ(-2, tax.SearchTaxIdByName("x"));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Searchname", tax.GetLastError());
    EXPECT_FALSE(tax.GetGCName(1, name));
    EXPECT_EQ("INTERNAL: VinDrel response type is not Getgcs", tax.GetLastError());
    EXPECT_FALSE(tax.GetDivisionName(1, name));
}
