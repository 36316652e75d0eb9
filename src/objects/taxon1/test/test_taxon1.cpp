// The taxonomy client against a local service: connecting, the exchange
// and its failures, and the tree operations over a small tree.

#include "tax_service.hpp"

#include <objects/taxon1/taxon1.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CEnvSetting;
using vorn_test::CTaxService;
using vorn_test::STaxNode;

namespace {

// 5 is a group of its own, 11 below 5 has none.
const std::vector<STaxNode>& kTree = vorn_test::TestSmallTree();

typedef CTaxService::TReq TReq;

}  // namespace

TEST(Taxon1, InitGreetsAndFiniSaysGoodbye)
{
    // Made before the client, since Init must find the service running, and therefore destroyed
    // after it.
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    EXPECT_TRUE(tax.IsAlive());
    EXPECT_EQ("", tax.GetLastError());
    // A second Init fails and sets an error text but leaves the connection alone. It sends nothing
    // either, as the request list below shows.
    EXPECT_FALSE(tax.Init());
    EXPECT_EQ("ERROR: Init(): Already initialized", tax.GetLastError());
    EXPECT_TRUE(tax.IsAlive());
    tax.Fini();
    EXPECT_FALSE(tax.IsAlive());
    EXPECT_EQ("Not connected to Taxonomy service", tax.GetLastError());
    // Init takes two requests, the greeting and the question for the largest id. Fini adds the
    // goodbye.
    EXPECT_EQ((std::vector<int>{TReq::e_Init, TReq::e_Maxtaxid, TReq::e_Fini}),
              service.Requests());
    // Fini on an unconnected client sends nothing.
    tax.Fini();
    EXPECT_EQ(3u, service.Requests().size());
}

TEST(Taxon1, WrongOrErrorRepliesToTheGreeting)
{
    CTaxService service(kTree);
    {
        // A hook that returns true has filled in the reply itself. With false the service answers
        // as usual.
        service.SetHook([](const TReq& req, CTaxService::TResp& resp) {
            if (!req.IsInit())
                return false;
            // A well-formed reply of the wrong kind: the client must compare the reply's choice
            // with the request's.
            resp.SetFini();
            return true;
        });
        CTaxon1 tax;
        EXPECT_FALSE(tax.Init());
        EXPECT_EQ("INTERNAL: VinDrel response type is not Init", tax.GetLastError());
        EXPECT_FALSE(tax.IsAlive());
    }
    {
        // Forgets the requests of the block above, so that the count below belongs to this client
        // alone.
        service.ClearRequests();
        service.SetHook([](const TReq&, CTaxService::TResp& resp) {
            // The level turns into the "WARNING: " prefix of the error text.
            resp.SetError().SetLevel(CTaxon1_error::eLevel_warn);
            resp.SetError().SetMsg("service closed");
            return true;
        });
        CTaxon1 tax;
        EXPECT_FALSE(tax.Init());
        EXPECT_EQ("WARNING: service closed", tax.GetLastError());
        // An error reply is never retried.
        EXPECT_EQ(1u, service.Requests().size());
    }
}

TEST(Taxon1, BrokenConnectionsAreRetried)
{
    CTaxService service(kTree);
    {
        // Two greetings are lost and the third is answered, which makes three Init requests before
        // Maxtaxid.
        service.DropConnections(2);
        CTaxon1 tax;
        EXPECT_TRUE(tax.Init()) << tax.GetLastError();
        EXPECT_EQ((std::vector<int>{TReq::e_Init, TReq::e_Init, TReq::e_Init, TReq::e_Maxtaxid}),
                  service.Requests());
    }
    {
        // The first try and five reconnections (each with the connection's
        // own tries), then the client gives up.
        service.ClearRequests();
        // Far more than the client will try, so that it is the client that gives up and not the
        // service that recovers.
        service.DropConnections(1000);
        CTaxon1 tax;
        EXPECT_FALSE(tax.Init());
        const std::vector<int> tried = service.Requests();
        // Only a lower bound, one try and five reconnections, because the connection may repeat a
        // request on its own.
        EXPECT_LE(6u, tried.size());
        EXPECT_EQ(std::vector<int>(tried.size(), TReq::e_Init), tried);
        EXPECT_FALSE(tax.IsAlive());
        // Lets connections through again. The next block uses the same service and would otherwise
        // fail in Init.
        service.DropConnections(0);
    }
    {
        // An error reply to an operation ends it at once.
        CTaxon1 tax;
        // The client connects before the hook is set and the list cleared, so that only the
        // failing operation is recorded.
        ASSERT_TRUE(tax.Init());
        service.ClearRequests();
        service.SetHook([](const TReq& req, CTaxService::TResp& resp) {
            if (!req.IsTaxalineage())
                return false;
            resp.SetError().SetLevel(CTaxon1_error::eLevel_fatal);
            resp.SetError().SetMsg("database down");
            return true;
        });
        EXPECT_FALSE(tax.LoadSubtreeEx(10, 0));
        EXPECT_EQ("FATAL: database down", tax.GetLastError());
        // A single request: even a fatal error reply is an answer, so there is no retry and the
        // client remains connected.
        EXPECT_EQ((std::vector<int>{TReq::e_Taxalineage}), service.Requests());
        EXPECT_TRUE(tax.IsAlive());
    }
}

TEST(Taxon1, DeadServiceIsNotAlive)
{
    // A port that was listened on and given up: nobody answers there.
    std::string port;
    {
        // The inner block ends the service, while the port number lives on in the string outside
        // it.
        CTaxService gone(kTree, 0);
        port = std::getenv("TAXTEST_CONN_PORT");
    }
    // The name is also the prefix of the variables below, which lead the client to the abandoned
    // port on this machine and nowhere else.
    CEnvSetting name("NI_TAXONOMY_SERVICE_NAME", "TAXDEAD");
    CEnvSetting host("TAXDEAD_CONN_HOST", "127.0.0.1");
    CEnvSetting p("TAXDEAD_CONN_PORT", port.c_str());
    CEnvSetting local("TAXDEAD_CONN_LOCAL_ENABLE", "1");
    CEnvSetting server("TAXDEAD_CONN_LOCAL_SERVER_0",
                       ("HTTP_POST 127.0.0.1:" + port + " /tax").c_str());
    CEnvSetting daemon("TAXDEAD_CONN_YARMAPD_DISABLE", "1");
    CEnvSetting dispatcher("TAXDEAD_CONN_VEXD_DISABLE", "1");
    CEnvSetting scheme("TAXDEAD_CONN_SCHEME", "http");
    CTaxon1 tax;
    EXPECT_FALSE(tax.Init());
    EXPECT_FALSE(tax.IsAlive());
    EXPECT_EQ("Not connected to Taxonomy service", tax.GetLastError());
    // Operations that need the service fail with their failure values.
    std::vector<int> joins;
    // The client was never connected, so each call has to report failure by its own return value
    // rather than by an exception.
    EXPECT_FALSE(tax.GetPopsetJoin({10}, joins));
    EXPECT_FALSE(tax.LoadSubtreeEx(10, 0));
    // Failure is -2 here, which keeps it apart from 0, the answer for a name that nobody has.
    EXPECT_EQ(-2, tax.SearchTaxIdByName("fives"));
    EXPECT_EQ(-1, tax.GetNameClassId("tovin name"));
    EXPECT_FALSE(tax.GetTreeIterator());
}

TEST(Taxon1, ServiceNameFromTheEnvironment)
{
    CTaxService service(kTree);
    {
        // The first variable wins over the second.
        CEnvSetting second("NI_SERVICE_NAME_TAXONOMY", "TAXNOWHERE");
        // Init succeeds although the second variable names a service that does not exist, so that
        // one was not used.
        CTaxon1 tax;
        EXPECT_TRUE(tax.Init()) << tax.GetLastError();
    }
    {
        // With the first variable out of the way the second decides, and it names the running
        // service.
        CEnvSetting first("NI_TAXONOMY_SERVICE_NAME", nullptr);
        CEnvSetting second("NI_SERVICE_NAME_TAXONOMY", "TAXTEST");
        CTaxon1 tax;
        EXPECT_TRUE(tax.Init()) << tax.GetLastError();
    }
    {
        // The counterpart of the block above: a wrong second name makes Init fail, which shows
        // that it is really read.
        CEnvSetting first("NI_TAXONOMY_SERVICE_NAME", nullptr);
        CEnvSetting second("NI_SERVICE_NAME_TAXONOMY", "TAXNOWHERE");
        CTaxon1 tax;
        EXPECT_FALSE(tax.Init());
    }
    {
        // A reconnection goes to the service found at Init, whatever the
        // environment says by then.
        CTaxon1 tax;
        ASSERT_TRUE(tax.Init()) << tax.GetLastError();
        // Changed only after Init, and longer than the name in use, so a client that merely kept a
        // pointer to the old text would be found out.
        CEnvSetting changed("NI_TAXONOMY_SERVICE_NAME", "TAXNOWHERE-AND-A-LONGER-NAME");
        // One lost connection forces the reconnection, and the load can then succeed only at the
        // service found before.
        service.DropConnections(1);
        EXPECT_TRUE(tax.LoadSubtreeEx(10, 0)) << tax.GetLastError();
    }
}

TEST(Taxon1, LoadSubtreeAndTreeWalks)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    // Drops the requests made by Init, so that the lists below hold only what loading asks for.
    service.ClearRequests();
    const ITaxon1Node* node = nullptr;
    // A level count of 0 loads the node and its ancestors up to the root, but nothing below it.
    ASSERT_TRUE(tax.LoadSubtreeEx(10, 0, &node));
    ASSERT_TRUE(node);
    EXPECT_EQ(10, node->GetTaxId());
    EXPECT_EQ("Five ten", node->GetName());
    // Only the lineage: no children asked for.
    EXPECT_EQ((std::vector<int>{TReq::e_Taxalineage}), service.Requests());
    // The pointer for the node is optional. A null one still loads the lineage.
    ASSERT_TRUE(tax.LoadSubtreeEx(11, 0, nullptr));
    // 11 hangs below the known 5: one more lineage request and no more.
    EXPECT_EQ(2u, service.Requests().size());
    // On failure the result is set to null, so the pointer to 10 from the first call does not
    // survive here.
    EXPECT_FALSE(tax.LoadSubtreeEx(99, 0, &node));
    EXPECT_EQ(nullptr, node);
    EXPECT_EQ("ERROR: Taxid not found", tax.GetLastError());

    // Writes "<n" when the level below n begins, " n" for a visited node and ">n" when that level
    // ends, so one string shows the order of all three calls.
    struct SRecorder : ITreeIterator::I4Each {
        std::string log;
        ITreeIterator::EAction LevelBegin(const ITaxon1Node* n) override
        {
            log += "<" + std::to_string(n->GetTaxId());
            return ITreeIterator::eAction_Continue;
        }
        ITreeIterator::EAction Execute(const ITaxon1Node* n) override
        {
            log += " " + std::to_string(n->GetTaxId());
            return ITreeIterator::eAction_Continue;
        }
        ITreeIterator::EAction LevelEnd(const ITaxon1Node* n) override
        {
            log += ">" + std::to_string(n->GetTaxId());
            return ITreeIterator::eAction_Continue;
        }
    };
    // A mode outside the filtered ones is the whole tree.
    CRef<ITreeIterator> odd = tax.GetTreeIterator(CTaxon1::EIteratorMode(7));
    ASSERT_TRUE(odd);
    // The unknown mode 7 is reported as the full mode, not handed back as it was given.
    EXPECT_EQ(CTaxon1::eTreeMode_Full, odd->GetMode());
    ASSERT_TRUE(tax.GetTreeIterator(CTaxon1::eTreeMode_Best));
    EXPECT_EQ(CTaxon1::eTreeMode_Best, tax.GetTreeIterator(CTaxon1::eTreeMode_Best)->GetMode());
    CRef<ITreeIterator> it = tax.GetTreeIterator(CTaxon1::eTreeMode_Full);
    ASSERT_TRUE(it);
    EXPECT_EQ(CTaxon1::eTreeMode_Full, it->GetMode());
    EXPECT_EQ(1, it->GetNode()->GetTaxId());
    // The later child comes first: a new child is its parent's first.
    SRecorder down;
    EXPECT_EQ(ITreeIterator::eAction_Continue, it->TraverseDownward(down));
    // The walk shows just the nodes loaded so far. 11 was loaded after 10 and so comes first, and
    // both are leaves, which get no level calls.
    EXPECT_EQ(" 1<1 3<3 5<5 11 10>5>3>1", down.log);
    SRecorder up;
    EXPECT_EQ(ITreeIterator::eAction_Continue, it->TraverseUpward(up));
    // Upward, a node is visited after its level has ended: ">5 5" instead of " 5<5".
    EXPECT_EQ("<1<3<5 11 10>5 5>3 3>1 1", up.log);
    SRecorder none;
    // A limit of 0 makes no call at all, not even for the node the iterator stands on.
    EXPECT_EQ(ITreeIterator::eAction_Continue, it->TraverseDownward(none, 0));
    EXPECT_EQ(ITreeIterator::eAction_Continue, it->TraverseUpward(none, 0));
    EXPECT_EQ("", none.log);
    SRecorder one;
    // One level visits the root alone, yet its level calls are still made around the children left
    // out.
    it->TraverseDownward(one, 1);
    EXPECT_EQ(" 1<1>1", one.log);
    // The walks end where they began.
    EXPECT_EQ(1, it->GetNode()->GetTaxId());
}

TEST(Taxon1, ChildrenAndSubtrees)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    // Lists the ids the client knows at the moment, in downward order from the root. Each call
    // takes a new iterator, so no position carries over.
    auto walk = [&tax]() {
        vorn_test::STaxIdLog v;
        tax.GetTreeIterator()->TraverseDownward(v);
        return v.ids;
    };
    // One level: the children in the reverse order of the reply.
    ASSERT_TRUE(tax.LoadSubtreeEx(3, 1));
    EXPECT_EQ(" 1 3 20 5", walk());
    service.ClearRequests();
    // The whole subtree; then it counts as loaded and is not asked again.
    ASSERT_TRUE(tax.LoadSubtreeEx(5, -1));
    EXPECT_EQ(" 1 3 20 5 11 10", walk());
    ASSERT_TRUE(tax.LoadSubtreeEx(5, -1));
    // One request for two calls: the second found the subtree marked as loaded.
    EXPECT_EQ((std::vector<int>{TReq::e_Taxachildren}), service.Requests());

    // A parent record the service cannot resolve.
    service.SetHook([](const TReq& req, CTaxService::TResp& resp) {
        if (!req.IsTaxachildren())
            return false;
        CRef<CTaxon1_name> parent(new CTaxon1_name);
        parent->SetTaxid(77);
        parent->SetCde(0);
        // The reply consists of this one record, whose id 77 the client has no node for.
        resp.SetTaxachildren().push_back(parent);
        return true;
    });
    // 20 came in with the children of 3, so the failure arises from the children's reply and not
    // from looking up 20.
    EXPECT_FALSE(tax.LoadSubtreeEx(20, 1));
    EXPECT_EQ("Invalid parent taxid 77", tax.GetLastError());
}

TEST(Taxon1, MergedIdsResolveToTheCurrentNode)
{
    CTaxService service(kTree);
    // Answers only the lineage of 12. Other requests, among them the greeting and the lineages of
    // other ids, go to the service itself.
    service.SetHook([](const TReq& req, CTaxService::TResp& resp) {
        if (!req.IsTaxalineage() || req.GetTaxalineage() != 12)
            return false;
        // 12 was merged into 10.
        for (int id : {10, 5, 3, 1}) {
            // The list runs from the node to the root. It begins with 10 instead of the id asked
            // for, and that is how the client learns of the merge.
            CRef<CTaxon1_name> name(new CTaxon1_name);
            name->SetTaxid(id);
            name->SetCde(0x105);
            name->SetOname("n" + std::to_string(id));
            resp.SetTaxalineage().push_back(name);
        }
        return true;
    });
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    const ITaxon1Node* node = nullptr;
    ASSERT_TRUE(tax.LoadSubtreeEx(12, 0, &node));
    ASSERT_TRUE(node);
    // The caller gets the current node, so its id differs from the one passed in.
    EXPECT_EQ(10, node->GetTaxId());
    ASSERT_TRUE(tax.LoadSubtreeEx(10, 0, &node));
    EXPECT_EQ(10, node->GetTaxId());
    // A merged id asked twice, or beside its current id, is one input: a
    // single chain has no join.
    for (const std::vector<int>& ids : {std::vector<int>{12, 12}, std::vector<int>{12, 10},
                                        std::vector<int>{10, 10}}) {
        std::vector<int> joins;
        // True with an empty list: having no join is a valid answer, not a failure.
        EXPECT_TRUE(tax.GetPopsetJoin(ids, joins));
        EXPECT_TRUE(joins.empty()) << ids[0] << "," << ids[1] << " -> " << joins.size();
    }
    // A lineage without a single node names nothing: the lookup fails.
    service.SetHook([](const TReq& req, CTaxService::TResp& resp) {
        if (!req.IsTaxalineage())
            return false;
        // Selects the lineage as the kind of reply without adding a name, so the kind is right and
        // only the content is missing.
        resp.SetTaxalineage();
        return true;
    });
    // 20 has not been loaded by this client, so the lineage has to be requested and the hook gets
    // its turn.
    EXPECT_FALSE(tax.LoadSubtreeEx(20, 0, &node));
    EXPECT_EQ(nullptr, node);
    EXPECT_EQ("Unable to get node lineage: the lineage is empty", tax.GetLastError());
    // Ids outside the service's range never reach it.
    service.ClearRequests();
    // The hook would answer these with an empty lineage and they would fail anyway. Only the empty
    // request list shows that they were turned down before sending.
    EXPECT_FALSE(tax.LoadSubtreeEx(-5, 0, &node));
    EXPECT_FALSE(tax.LoadSubtreeEx(1100, 0, &node));
    EXPECT_TRUE(service.Requests().empty());
}

// The service's largest id sizes the index: one outside a sane range is
// refused rather than trusted.
TEST(Taxon1, LargestIdOutOfRangeIsRefused)
{
    CTaxService service(kTree);
    struct {
        int max_id;
        bool ok;
        // Integer division: 100 gives 100 + 10 = 110, while 9 gives 9 + 0 = 9. For a refused id
        // the field is not looked at.
        int index_size;  // the largest id and a tenth of it
    } const cases[] = {
        {0x7fffffff, false, -1}, {-5, false, -1}, {0, false, -1}, {(1 << 28) + 1, false, -1},
        {1 << 28, true, (1 << 28) + (1 << 28) / 10}, {1, true, 1}, {9, true, 9}, {100, true, 110},
    };
    for (const auto& c : cases) {
        // Replaces only the answer about the largest id, so the greeting succeeds and Init gets as
        // far as the range check.
        service.SetHook([&c](const TReq& req, CTaxService::TResp& resp) {
            if (!req.IsMaxtaxid())
                return false;
            resp.SetMaxtaxid(c.max_id);
            return true;
        });
        CTaxon1 tax;
        // Accepted are 1 to 1 << 28, both included. Within these bounds the added tenth cannot
        // overflow an int, as it would with 0x7fffffff.
        EXPECT_EQ(c.ok, tax.Init()) << c.max_id;
        if (!c.ok) {
            EXPECT_EQ("Invalid largest tax id " + std::to_string(c.max_id), tax.GetLastError());
        } else {
            // GetMaxTaxId gives the size of the index with its reserve, not the number the service
            // sent.
            EXPECT_EQ(c.index_size, tax.GetMaxTaxId()) << c.max_id;
        }
    }
    // Takes the hook out, since it would go on giving the last case's answer. The service then
    // reports its own largest id again.
    service.SetHook(nullptr);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    const ITaxon1Node* node = nullptr;
    ASSERT_TRUE(tax.LoadSubtreeEx(10, 0, &node));
    EXPECT_EQ(10, node->GetTaxId());
}

TEST(Taxon1, JoinAndIteratorsOnANode)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    struct {
        // The join is the nearest common ancestor. An id that is an ancestor of the other is the
        // join itself (10 and 5 give 5), and an unknown id gives 0.
        int a, b, join;
    } const cases[] = {{10, 11, 5}, {10, 20, 3}, {10, 10, 10}, {10, 5, 5}, {10, 999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.join, tax.Join(c.a, c.b)) << c.a << "," << c.b;

    // Nothing but the joins has loaded nodes so far. The iterator starts on the node asked for
    // instead of the root.
    CRef<ITreeIterator> it = tax.GetTreeIterator(10);
    ASSERT_TRUE(it);
    EXPECT_EQ(10, it->GetNode()->GetTaxId());
    // 10 has no group of its own, so an iterator that shows only such nodes has no place to stand
    // there, and the result is null.
    EXPECT_FALSE(tax.GetTreeIterator(10, CTaxon1::eTreeMode_Tovin));
    EXPECT_EQ("Iterator in this mode cannot point to the node with this tax id",
              tax.GetLastError());
    // The same mode works for 5, which does have a group, so it was the node that was refused
    // above and not the mode.
    it = tax.GetTreeIterator(5, CTaxon1::eTreeMode_Tovin);
    ASSERT_TRUE(it);
    EXPECT_EQ(5, it->GetNode()->GetTaxId());
}

TEST(Taxon1, TraversalActions)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    // The order of loading fixes the order of siblings, as a new child becomes the first: 20 is
    // loaded after 5 and precedes it, and 11 likewise precedes 10.
    ASSERT_TRUE(tax.LoadSubtreeEx(10, 0));
    ASSERT_TRUE(tax.LoadSubtreeEx(11, 0));
    ASSERT_TRUE(tax.LoadSubtreeEx(20, 0));
    // 1 - 3 - {20, 5 - {11, 10}}
    struct SActions : ITreeIterator::I4Each {
        // An id of 0 occurs in no node of this tree, so 0 switches an action off.
        int stop_at = 0, skip_at = 0, skip_begin = 0;
        std::string log;
        ITreeIterator::EAction LevelBegin(const ITaxon1Node* n) override
        {
            log += "<" + std::to_string(n->GetTaxId());
            // Skips from inside the level call, after a downward walk has visited the node.
            // skip_at does it from Execute, before the level has begun.
            return n->GetTaxId() == skip_begin ? ITreeIterator::eAction_Skip
                                               : ITreeIterator::eAction_Continue;
        }
        ITreeIterator::EAction Execute(const ITaxon1Node* n) override
        {
            log += " " + std::to_string(n->GetTaxId());
            if (n->GetTaxId() == stop_at)
                return ITreeIterator::eAction_Stop;
            return n->GetTaxId() == skip_at ? ITreeIterator::eAction_Skip
                                            : ITreeIterator::eAction_Continue;
        }
        ITreeIterator::EAction LevelEnd(const ITaxon1Node* n) override
        {
            log += ">" + std::to_string(n->GetTaxId());
            return ITreeIterator::eAction_Continue;
        }
    };
    struct SCase {
        int stop_at, skip_at, skip_begin;
        const char* down;
        const char* up;
    };
    // Downward, a skip in Execute drops the whole level, calls included, while a skip in
    // LevelBegin drops the nodes but keeps ">5". Upward, the first has no effect because the
    // children are done by then. A stop ends everything at once: no level end follows 20.
    const SCase cases[] = {
        {0, 0, 0, " 1<1 3<3 20 5<5 11 10>5>3>1", "<1<3 20<5 11 10>5 5>3 3>1 1"},
        {0, 5, 0, " 1<1 3<3 20 5>3>1", "<1<3 20<5 11 10>5 5>3 3>1 1"},
        {0, 0, 5, " 1<1 3<3 20 5<5>5>3>1", "<1<3 20<5>5 5>3 3>1 1"},
        {20, 0, 0, " 1<1 3<3 20", "<1<3 20"},
    };
    for (const SCase& c : cases) {
        CRef<ITreeIterator> it = tax.GetTreeIterator();
        SActions down;
        down.stop_at = c.stop_at;
        down.skip_at = c.skip_at;
        down.skip_begin = c.skip_begin;
        // Copied before the first walk, so the upward visitor gets the same settings and an empty
        // log.
        SActions up = down;
        // A skip does not show in the result of these walks. Only a stop changes it.
        const ITreeIterator::EAction want =
            c.stop_at ? ITreeIterator::eAction_Stop : ITreeIterator::eAction_Continue;
        EXPECT_EQ(want, it->TraverseDownward(down));
        EXPECT_EQ(c.down, down.log);
        // After a stop the iterator still stands on 20, and the upward walk must cover the whole
        // tree.
        it->GoRoot();
        EXPECT_EQ(want, it->TraverseUpward(up));
        EXPECT_EQ(c.up, up.log);
    }
}

TEST(Taxon1, PopsetJoin)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    struct SCase {
        std::vector<int> ids;
        std::vector<int> joins;
    };
    const SCase cases[] = {
        {{}, {}},
        {{10}, {}},              // a single chain: the join is the id itself
        {{10, 11}, {5}},         // two siblings: their genus
        {{10, 11, 10}, {5}},     // a repeated id changes nothing
        {{10, 20}, {3, 5}},      // through 5 down to 10
        {{10, 99}, {}},          // an id the service does not know is passed over
    };
    for (const SCase& c : cases) {
        // The 7 is there beforehand to show that the joins are appended and that what the caller
        // had is kept.
        std::vector<int> joins = {7};
        // An unknown or repeated id does not make the call fail, so the result is true for every
        // case.
        EXPECT_TRUE(tax.GetPopsetJoin(c.ids, joins));
        std::vector<int> want = {7};
        want.insert(want.end(), c.joins.begin(), c.joins.end());
        EXPECT_EQ(want, joins) << c.ids.size();
    }
}

TEST(Taxon1, TovinNamesAndNameSearch)
{
    CTaxService service(kTree);
    CTaxon1 tax;
    ASSERT_TRUE(tax.Init()) << tax.GetLastError();
    // Starts with another text, so that the result must have been written by the call.
    std::string name = "x";
    EXPECT_TRUE(tax.GetTovinName(10, name));
    EXPECT_EQ("fives", name);   // from the nearest ancestor that has one
    EXPECT_TRUE(tax.GetTovinName(5, name));
    EXPECT_EQ("fives", name);
    // Success with an empty name: having no group is not an error, and the name left from the call
    // before is cleared. An unknown id such as 99 fails instead.
    EXPECT_TRUE(tax.GetTovinName(3, name));
    EXPECT_EQ("", name);        // none below the root
    EXPECT_FALSE(tax.GetTovinName(99, name));

    CTaxon1::TNameList found;
    // Returns the id and also fills the list with the matching name records.
    EXPECT_EQ(5, tax.SearchTaxIdByName("fives", CTaxon1::eSearch_Default, &found));
    ASSERT_EQ(1u, found.size());
    // The record's class is 4, the same number that GetNameClassId gives for "tovin name" below.
    EXPECT_EQ(4, found.front()->GetCde());
    // No match is 0, and so is an empty name, whereas a client without a service answers -2.
    EXPECT_EQ(0, tax.SearchTaxIdByName("nobody", CTaxon1::eSearch_Default, &found));
    EXPECT_EQ(0, tax.SearchTaxIdByName(""));
    EXPECT_EQ(4, tax.GetNameClassId("tovin name"));
    EXPECT_EQ(-1, tax.GetNameClassId("no such class"));
}

TEST(Taxon1Objects, ChoicesAndErrorTexts)
{
    // These objects are used without any service or client, so this test needs no connection.
    CTaxon1_req req;
    EXPECT_EQ(CTaxon1_req::e_not_set, req.Which());
    req.SetTaxalineage(5);
    // Compared as a plain number, so a choice inserted before this one or moved in the enumeration
    // shows up here.
    EXPECT_EQ(19, int(req.Which()));
    EXPECT_EQ(5, req.GetTaxalineage());
    // Selecting another choice replaces the earlier one, so the lineage id set above is gone.
    req.SetMaxtaxid();
    EXPECT_EQ(20, int(req.Which()));
    // Reading a choice that is not selected throws instead of returning an empty object.
    EXPECT_THROW(req.GetLookup(), CException);
    EXPECT_EQ("not set", CTaxon1_req::SelectionName(CTaxon1_req::e_not_set));
    // The reply numbers its choices separately: taxalineage is 21 here but 19 in the request.
    EXPECT_EQ("taxalineage", CTaxon1_resp::SelectionName(CTaxon1_resp::E_Choice(21)));

    struct SCase {
        CTaxon1_error::ELevel level;
        // Null means that no message is set at all, and the text must still come out empty rather
        // than fail.
        const char* msg;
        const char* text;
    };
    // Level none adds no prefix, so the message stands alone. The other levels put their name and
    // a colon in front.
    const SCase cases[] = {
        {CTaxon1_error::eLevel_none, nullptr, ""},
        {CTaxon1_error::eLevel_none, "m", "m"},
        {CTaxon1_error::eLevel_info, "m", "INFO: m"},
        {CTaxon1_error::eLevel_warn, "m", "WARNING: m"},
        {CTaxon1_error::eLevel_error, "m", "ERROR: m"},
        {CTaxon1_error::eLevel_fatal, "m", "FATAL: m"},
    };
    for (const SCase& c : cases) {
        CTaxon1_error e;
        e.SetLevel(c.level);
        if (c.msg)
            e.SetMsg(c.msg);
        std::string text;
        e.GetErrorText(text);
        EXPECT_EQ(c.text, text);
    }
}
