// The organism report's use of the taxonomy client, start to end, against
// a local service that fails, merges and misbehaves by script.

#include "tax_service.hpp"

#include <objects/taxon1/taxon1.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CTaxService;
using vorn_test::STaxNode;

namespace {

typedef CTaxService::TReq TReq;
typedef CTaxService::TResp TResp;

// 12 was merged into 10.
const std::vector<STaxNode>& kTree = vorn_test::TestSmallTree();

CRef<CTaxon1_name> Name(int id)
{
    CRef<CTaxon1_name> n(new CTaxon1_name);
    n->SetTaxid(id);
    n->SetCde(0x105);
    n->SetOname("n" + std::to_string(id));
    return n;
}

// The "-" in down and up survives only when no iterator was handed out, so a case can tell a
// missing tree from a walked one.
struct SReport {
    bool alive = false;
    bool joined = false;
    std::vector<int> joins;
    std::string resolved;  ///< " asked=found" or " asked:-" per hit
    std::string down = "-", up = "-";
    int searched = 0;
    short tovin_class = 0;
};

// The report's calls, in its order.
SReport RunReport(CTaxon1& tax, const std::vector<int>& hits)
{
    SReport r;
    // IsAlive is asked only after a successful Init. A failure does not end the run: the calls
    // below are made on the dead client too, and the cases with a bad largest id fix what they
    // return.
    r.alive = tax.Init() && tax.IsAlive();
    r.joined = tax.GetPopsetJoin(hits, r.joins);
    for (int id : hits) {
        const ITaxon1Node* node = nullptr;
        // Success alone is not enough, the node must be set as well. The id after the equals sign
        // comes from the node, so the merged 12 shows as 12=10.
        if (tax.LoadSubtreeEx(id, 0, &node) && node)
            r.resolved += " " + std::to_string(id) + "=" + std::to_string(node->GetTaxId());
        else
            r.resolved += " " + std::to_string(id) + ":-";
    }
    for (int id : r.joins)
        tax.LoadSubtreeEx(id, 0, nullptr);
    if (CRef<ITreeIterator> it = tax.GetTreeIterator(CTaxon1::eTreeMode_Full)) {
        vorn_test::STaxIdLog down, up;
        // Both walks share the iterator: the downward one ends with the cursor back at the root,
        // where the upward one has to start to cover the whole tree.
        it->TraverseDownward(down, ~0u);
        it->TraverseUpward(up, ~0u);
        r.down = down.ids;
        r.up = up.ids;
    }
    r.searched = tax.SearchTaxIdByName("fives");
    r.tovin_class = tax.GetNameClassId("tovin name");
    tax.Fini();
    return r;
}

}  // namespace

TEST(Taxon1Report, SequenceAgainstScriptedService)
{
    // joins lists the expected inner nodes from the hits' common ancestor down, parents first:
    // hits 10 and 20 meet at 3, and 5 lies between 3 and 10, giving 3, 5. Children loaded last are
    // walked first, so down reads 1 3 20 5 10 there.
    struct SCase {
        const char* name;
        std::function<void(CTaxService&)> script;
        std::vector<int> hits;
        bool alive;
        std::vector<int> joins;
        const char* resolved;
        const char* down;
        const char* up;
        int searched;
        short tovin_class;
    };
    const SCase cases[] = {
        {"plain, with a merged id", nullptr, {10, 11, 20, 12}, true, {3, 5},
         " 10=10 11=11 20=20 12=10", " 1 3 20 5 11 10", " 20 11 10 5 3 1", 5, 4},
        {"merged id asked twice", nullptr, {12, 12, 11}, true, {5},
         " 12=10 12=10 11=11", " 1 3 5 11 10", " 11 10 5 3 1", 5, 4},
        {"lineage reply of the wrong kind",
         [](CTaxService& s) {
             // A hook returns true once it has filled the reply itself and false to leave the
             // request to the service, so only the lineage of 20 goes wrong here and 10 and 11
             // still load.
             s.SetHook([](const TReq& req, TResp& resp) {
                 if (!req.IsTaxalineage() || req.GetTaxalineage() != 20)
                     return false;
                 resp.SetFini();
                 return true;
             });
         },
         {10, 11, 20}, true, {5}, " 10=10 11=11 20:-", " 1 3 5 11 10", " 11 10 5 3 1", 5, 4},
        {"error reply to the search",
         [](CTaxService& s) {
             s.SetHook([](const TReq& req, TResp& resp) {
                 if (!req.IsSearchname())
                     return false;
                 // The failure stays with the one call: the search yields -2, while the class
                 // lookup after it still gets 4.
                 resp.SetError().SetLevel(CTaxon1_error::eLevel_error);
                 resp.SetError().SetMsg("database down");
                 return true;
             });
         },
         {10, 20}, true, {3, 5}, " 10=10 20=20", " 1 3 20 5 10", " 20 10 5 3 1", -2, 4},
        {"dropped connections are retried", [](CTaxService& s) { s.DropConnections(3); },
         {10, 11}, true, {5}, " 10=10 11=11", " 1 3 5 11 10", " 11 10 5 3 1", 5, 4},
        // Ids below 0 or beyond the index enter the tree without a slot
        // and are never found by id.
        {"lineage naming ids outside the index",
         [](CTaxService& s) {
             s.SetHook([](const TReq& req, TResp& resp) {
                 if (!req.IsTaxalineage() || req.GetTaxalineage() != 20)
                     return false;
                 // A lineage runs from the node itself up to the root, so 5000 becomes the parent
                 // of 20 and -7 the parent of 5000, hung below the 3 that 10 has already brought
                 // in.
                 for (int id : {20, 5000, -7, 3, 1})
                     resp.SetTaxalineage().push_back(Name(id));
                 return true;
             });
         },
         {10, 20}, true, {3, -7, 5000, 5}, " 10=10 20=20", " 1 3 -7 5000 20 5 10",
         " 20 5000 -7 10 5 3 1", 5, 4},
        {"huge largest id",
         [](CTaxService& s) {
             s.SetHook([](const TReq& req, TResp& resp) {
                 if (!req.IsMaxtaxid())
                     return false;
                 // This is the largest 32-bit int, so one more than it would overflow. Init has to
                 // fail here, and no iterator is handed out afterwards.
                 resp.SetMaxtaxid(0x7fffffff);
                 return true;
             });
         },
         {10}, false, {}, " 10:-", "-", "-", -2, -1},
        {"negative largest id",
         [](CTaxService& s) {
             s.SetHook([](const TReq& req, TResp& resp) {
                 if (!req.IsMaxtaxid())
                     return false;
                 resp.SetMaxtaxid(-5);
                 return true;
             });
         },
         {10}, false, {}, " 10:-", "-", "-", -2, -1},
    };
    for (const SCase& c : cases) {
        CTaxService service(kTree);
        service.SetMerged(12, 10);
        // Calling an empty std::function throws, and the plain cases pass nullptr.
        if (c.script)
            c.script(service);
        CTaxon1 tax;
        const SReport r = RunReport(tax, c.hits);
        EXPECT_EQ(c.alive, r.alive) << c.name;
        // The join has to succeed whenever the client is alive, even if the lineage of one hit is
        // unusable.
        EXPECT_EQ(c.alive, r.joined) << c.name;
        EXPECT_EQ(c.joins, r.joins) << c.name;
        EXPECT_EQ(c.resolved, r.resolved) << c.name;
        EXPECT_EQ(c.down, r.down) << c.name;
        EXPECT_EQ(c.up, r.up) << c.name;
        EXPECT_EQ(c.searched, r.searched) << c.name;
        EXPECT_EQ(c.tovin_class, r.tovin_class) << c.name;
    }
}
