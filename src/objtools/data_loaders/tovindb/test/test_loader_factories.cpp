// The database loaders made by driver name from a parameter tree, and the
// registration of their entry points.
#include <objtools/data_loaders/tovindb/tovindb_loader_factories.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>
#include <objmgr/impl/data_source.hpp>

#include "diag_test_util.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef TPluginManagerParamTree TTree;

// Builds a flat tree: a root node with one child for each name and value.
std::unique_ptr<TTree> s_Tree(std::initializer_list<std::pair<const char*, std::string>> kv)
{
    std::unique_ptr<TTree> tree(new TTree(TTree::TValueType("root", "")));
    for (const auto& p : kv)
        tree->AddNode(TTree::TValueType(p.first, p.second));
    return tree;
}

// Makes loaders through the plugin manager and revokes them after each test, so that a loader left
// by one test is not found by the next.
class LoaderFactories : public ::testing::Test
{
protected:
    static void SetUpTestSuite(void)
    {
        DataLoaders_Register_TovinDb();
        DataLoaders_Register_RmtTovinDb();
    }
    void TearDown(void) override
    {
        for (const std::string& name : m_Made) {
            // A test may have revoked its loader already, or listed the same name more than once,
            // so each name is looked up first.
            if (m_OM->FindDataLoader(name)) {
                m_OM->RevokeDataLoader(name);
            }
        }
    }
    // The cast is needed because RegisterDataLoader takes a non-const tree; a null tree is passed
    // on as null. When making the loader throws, no name is recorded, so TearDown has nothing to
    // revoke for it.
    CDataLoader* Make(const TTree* tree, const std::string& driver)
    {
        CDataLoader* loader = m_OM->RegisterDataLoader(const_cast<TTree*>(tree), driver);
        if (loader) {
            m_Made.push_back(loader->GetName());
        }
        return loader;
    }
    CRef<CObjectManager>     m_OM = CObjectManager::GetInstance();
    std::vector<std::string> m_Made;
};

TEST_F(LoaderFactories, LocalLoaderFromTheTree)
{
    tovin_test::CTempDir tmp;
    const std::string db = tmp.Path() + "/db";
    seqdb_test::WriteProteinVolume(db, {std::vector<std::uint8_t>(12, 1)}, "",
                                   seqdb_test::DefaultDate(),
                                   {{"one", {"qrb|db_0.1|"}}});
    // A null field leaves its node out of the tree. The rows show that the type and the default
    // flag are read without regard to case, and that a type such as "aa" or none at all gives the
    // suffix "Unknown" while the loader still opens.
    const struct {
        const char* type;        // none: not in the tree
        const char* suffix;
        const char* is_default;
        const char* priority;
        bool        want_default;
        int         want_priority;
    } cases[] = {
        {"PROTEIN", "Protein", "Default", "20", true, 20},
        {"protein", "Protein", nullptr, nullptr, false, -1},
        {"aa", "Unknown", "nondefault", "3", false, 3},
        {nullptr, "Unknown", "DEFAULT", nullptr, true, -1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTree> tree = s_Tree({{"DbName", db}});
        if (c.type) tree->AddNode(TTree::TValueType("DbType", c.type));
        if (c.is_default) tree->AddNode(TTree::TValueType("DataLoader_IsDefault", c.is_default));
        if (c.priority) tree->AddNode(TTree::TValueType("DataLoader_Priority", c.priority));
        CDataLoader* loader = Make(tree.get(), kDataLoader_TovinDb_DriverName);
        ASSERT_NE(nullptr, loader) << (c.type ? c.type : "-");
        EXPECT_EQ("TOVINDB_" + db + c.suffix, loader->GetName());
        EXPECT_NE(nullptr, dynamic_cast<CTovinDbDataLoader*>(loader));
        // Rows without a priority node carry -1 and skip this check.
        if (c.want_priority != -1) {
            EXPECT_EQ(c.want_priority, loader->GetDataSource()->GetDefaultPriority());
        }
        {
            // The inner block lets go of the acquired data sources before the loader is revoked
            // below.
            CObjectManager::TDataSourcesLock defaults;
            m_OM->AcquireDefaultDataSources(defaults);
            EXPECT_EQ(c.want_default ? 1u : 0u,
                      defaults.count(CRef<CDataSource>(loader->GetDataSource())));
        }
        // The first two rows yield the same loader name, so the first loader has to go before the
        // second is made; otherwise the second row could meet a loader registered with priority 20
        // and as a default.
        m_OM->RevokeDataLoader(loader->GetName());
    }
}

// Without a database name the loader for "nr" is asked for; there is none
// here, and the failure reaches the caller.
TEST_F(LoaderFactories, LocalLoaderWithoutNameOpensNr)
{
    std::unique_ptr<TTree> tree = s_Tree({{"DbType", "Protein"}});
    // The casts give both list elements one type, which the loop needs to deduce the list. The
    // first case has no tree at all, the second a tree without DbName.
    for (const TTree* t : {static_cast<const TTree*>(nullptr), static_cast<const TTree*>(tree.get())}) {
        try {
            Make(t, kDataLoader_TovinDb_DriverName);
            FAIL() << "a loader over a missing database";
        } catch (const CException& e) {
            EXPECT_NE(std::string::npos, e.GetMsg().find("nr")) << e.GetMsg();
        }
        // The failed attempt must not leave a loader behind under this name.
        EXPECT_EQ(nullptr, m_OM->FindDataLoader("TOVINDB_nrUnknown"));
    }
}

// Both drivers were registered in SetUpTestSuite, so everything here is a repeat. The helper
// function stays silent on a second call, while handing the entry point to the plugin manager
// directly is refused with a warning.
TEST_F(LoaderFactories, EntryPointsRegisterOnce)
{
    CPluginManager<CDataLoader>& pm = m_OM->x_GetPluginManager();
    const CVersionInfo version = CInterfaceVersion<CDataLoader>::GetVersion();
    EXPECT_NE(nullptr, pm.FindClassFactory("tovindb", version));
    EXPECT_NE(nullptr, pm.FindClassFactory("rmt_tovindb", version));
    EXPECT_NE(pm.FindClassFactory("tovindb", version),
              pm.FindClassFactory("rmt_tovindb", version));

    vorn_test::CDiagCapture diag(eDiag_Info);
    DataLoaders_Register_TovinDb();
    EXPECT_TRUE(diag.Posted().empty());
    IClassFactory<CDataLoader>* local = pm.FindClassFactory("tovindb", version);
    EXPECT_FALSE(pm.RegisterWithEntryPoint(VORN_EntryPoint_xloader_tovindb));
    // The refused registration leaves the first factory in place.
    EXPECT_EQ(local, pm.FindClassFactory("tovindb", version));
    // The capture is not emptied in between, so a count of one covers both repeats.
    ASSERT_EQ(1u, diag.Posted().size());
    EXPECT_EQ("A duplicate driver factory was found. It will be ignored because it won't "
              "extend Plugin Manager's capabilities.",
              diag.Posted()[0].text);
    EXPECT_EQ(eDiag_Warning, diag.Posted()[0].severity);
}

// Calls the entry points directly, without a plugin manager. Asked for information, the first adds
// its one driver to the empty list; asked to instantiate, the second fills only the entry that
// matches in both name and version.
TEST(LoaderFactoryEntryPoints, OfferAndMakeOnlyTheirDriver)
{
    typedef CPluginManager<CDataLoader> TPM;
    TPM::TEntryPointDrivers list;
    VORN_EntryPoint_xloader_tovindb_rmt(list, TPM::eGetFactoryInfo);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("rmt_tovindb", list.front().info.name);
    // Two entries that must stay without a factory: another driver with the right version, and the
    // right driver with version 4.3.0.
    list.push_back(TPM::SEntryPointDriver("tovindb", list.front().info.version));
    list.push_back(TPM::SEntryPointDriver("rmt_tovindb", CVersionInfo(4, 3, 0)));
    VORN_EntryPoint_DataLoader_RmtTovinDb(list, TPM::eInstantiateFactory);
    auto it = list.begin();
    // No plugin manager takes the factory over here, so the test owns it and frees it.
    std::unique_ptr<IClassFactory<CDataLoader>> made(it->factory);
    EXPECT_NE(nullptr, dynamic_cast<CRmtTovinDb_DataLoaderCF*>(it->factory));
    EXPECT_EQ(nullptr, (++it)->factory);
    EXPECT_EQ(nullptr, (++it)->factory);
}

} // namespace
