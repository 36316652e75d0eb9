/*
 * Checks how a named loader factory reads its parameter tree, answers version and name requests,
 * and is reached through a plug-in manager by entry point, alias or shared library. Tests on the
 * fixture work with the process-wide object manager, where creating a loader also registers it, so
 * a loader left behind would be visible to the next test until it is revoked. The two tests at the
 * end build their own plug-in managers, because the shared one may already know the entry point.
 */
#include "loader_factory_fixture.hpp"

#include <objmgr/impl/data_source.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef TPluginManagerParamTree TTree;

// Puts the pairs directly under one root node. With no pairs the result is a bare root, which the
// table-driven tests extend node by node.
std::unique_ptr<TTree> MakeTree(std::initializer_list<std::pair<const char*, std::string> > kv)
{
    std::unique_ptr<TTree> tree(new TTree(TTree::TValueType("root", "")));
    for (const auto& p : kv) {
        tree->AddNode(TTree::TValueType(p.first, p.second));
    }
    return tree;
}

// The using-declaration makes x_GetObjectManager public here, so that a test can call it without
// going through a registration.
class CFactoryClient : public CNamedLoaderFactory
{
public:
    using CNamedLoaderFactory::CNamedLoaderFactory;
    using CDataLoaderFactory::x_GetObjectManager;
};

// SetUp passes this same function before each fixture test. Repeating it is harmless, since a
// manager that already has the entry point just answers false.
void OfferTestDrv(TLoaderPM::TEntryPointDrivers& d, TLoaderPM::EEntryPointRequest r)
{
    OfferNamedLoaderFactory("testdrv", d, r);
}

// Registers "testdrv" with the object manager's plug-in manager once and
// revokes the loader each test leaves behind.
class DataLoaderFactoryTest : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        m_OM = CObjectManager::GetInstance();
        m_OM->x_GetPluginManager().RegisterWithEntryPoint(OfferTestDrv);
    }
    void TearDown(void) override
    {
        // A test that registered nothing, or whose registration failed, has no loader to revoke,
        // hence the lookup first.
        if (m_OM->FindDataLoader("testdrv")) {
            m_OM->RevokeDataLoader("testdrv");
        }
    }
    CRef<CObjectManager> m_OM;
};

TEST_F(DataLoaderFactoryTest, ParametersChoosePriorityAndDefault)
{
    CNamedLoaderFactory f("testdrv");
    struct SCase { const char* is_default; const char* prio;
                   CObjectManager::EIsDefault want_default; int want_prio; };
    // The word is compared without regard to case but as a whole: "DEFAULT" selects the default,
    // "Defaults" does not. A missing priority gives -1, while "0" and "-5" are taken as the
    // numbers they are.
    const SCase cases[] = {
        { 0,            0,    CObjectManager::eNonDefault, -1 },
        { "default",    "20", CObjectManager::eDefault,    20 },
        { "DEFAULT",    "-5", CObjectManager::eDefault,    -5 },
        { "Defaults",   0,    CObjectManager::eNonDefault, -1 },
        { "NonDefault", "0",  CObjectManager::eNonDefault,  0 },
    };
    for (const SCase& c : cases) {
        std::unique_ptr<TTree> tree = MakeTree({});
        // A null table entry means that the node is absent, not that it is present with an empty
        // value.
        if (c.is_default) tree->AddNode(TTree::TValueType(kCFParam_DataLoader_IsDefault, c.is_default));
        if (c.prio) tree->AddNode(TTree::TValueType(kCFParam_DataLoader_Priority, c.prio));
        EXPECT_EQ(c.want_default, f.GetIsDefault(tree.get())) << (c.is_default ? c.is_default : "-");
        EXPECT_EQ(c.want_prio, f.GetPriority(tree.get())) << (c.prio ? c.prio : "-");
    }
    // A null tree gives the same answers as a tree without the two nodes.
    EXPECT_EQ(-1, f.GetPriority(0));
    EXPECT_EQ(CObjectManager::eNonDefault, f.GetIsDefault(0));
    EXPECT_FALSE(f.ValidParams(0));
    // ValidParams accepts this tree although "high" is no number. The error surfaces later, when
    // GetPriority converts the text.
    std::unique_ptr<TTree> bad = MakeTree({{"DataLoader_Priority", "high"}});
    EXPECT_TRUE(f.ValidParams(bad.get()));
    EXPECT_ANY_THROW(f.GetPriority(bad.get()));
}

TEST_F(DataLoaderFactoryTest, DriverVersionAndNameChecks)
{
    // Even with -3 as the second argument the factory offers version 4.4.0, patch level 0.
    CNamedLoaderFactory f("testdrv", -3);
    IClassFactory<CDataLoader>::TDriverList list;
    f.GetDriverVersions(list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("testdrv", list.front().name);
    EXPECT_EQ(4, list.front().version.GetMajor());
    EXPECT_EQ(4, list.front().version.GetMinor());
    EXPECT_EQ(0, list.front().version.GetPatchLevel());

    // A request that cannot be served yields a null pointer, not an exception: first a foreign
    // name, then a different major version, then minor version 3 where the factory offers 4.
    EXPECT_EQ(nullptr, f.CreateInstance("otherdrv", CVersionInfo(4, 4, 0), 0));
    EXPECT_EQ(nullptr, f.CreateInstance("testdrv", CVersionInfo(5, 0, 0), 0));
    EXPECT_EQ(nullptr, f.CreateInstance("testdrv", CVersionInfo(4, 3, 0), 0));
    CDataLoader* loader = f.CreateInstance("", CVersionInfo(4, 4, 0), 0);
    ASSERT_NE(nullptr, loader);
    // CreateInstance has registered the loader as well, so the lookup returns the same object and
    // TearDown has something to revoke.
    EXPECT_EQ(loader, m_OM->FindDataLoader("testdrv"));
}

TEST_F(DataLoaderFactoryTest, RegisterByDriverNameUsesParameters)
{
    // The keys are written out here instead of using the constants, so this test also pins their
    // spelling.
    std::unique_ptr<TTree> tree = MakeTree({{"DataLoader_IsDefault", "Default"},
                                            {"DataLoader_Priority", "20"}});
    CDataLoader* loader = m_OM->RegisterDataLoader(tree.get(), "testdrv");
    ASSERT_NE(nullptr, loader);
    EXPECT_EQ("testdrv", loader->GetName());
    ASSERT_NE(nullptr, loader->GetDataSource());
    EXPECT_EQ(20, loader->GetDataSource()->GetDefaultPriority());
    CObjectManager::TDataSourcesLock defaults;
    m_OM->AcquireDefaultDataSources(defaults);
    // Looks for this one data source in the set, because other default sources may be in it too.
    EXPECT_EQ(1u, defaults.count(CRef<CDataSource>(loader->GetDataSource())));
}

TEST_F(DataLoaderFactoryTest, UnknownDriverAndSubstitution)
{
    try {
        m_OM->RegisterDataLoader(0, "nosuchdrv");
        FAIL() << "no factory serves the driver";
    }
    catch (const CPluginManagerException& e) {
        EXPECT_EQ(CPluginManagerException::eResolveFailure, e.GetErrCode());
        EXPECT_EQ("Cannot resolve class factory (unknown driver: nosuchdrv).", e.GetMsg());
    }
    // The alias is replaced before the factory is looked up, so the loader carries the name
    // "testdrv" and TearDown finds it under that name.
    m_OM->x_GetPluginManager().SubstituteDriver("aliasdrv", "testdrv");
    CDataLoader* loader = m_OM->RegisterDataLoader(0, "aliasdrv");
    ASSERT_NE(nullptr, loader);
    EXPECT_EQ("testdrv", loader->GetName());
}

// The address comes from configuration: only the process instance, or
// none at all, may be named.
TEST_F(DataLoaderFactoryTest, ObjectManagerPtrNamesOnlyTheInstance)
{
    CFactoryClient f("testdrv");
    CObjectManager* om = m_OM.GetPointer();
    // A real, well-formed address of something that is not an object manager: it has to be turned
    // down by comparison, as following it would read an unrelated int.
    int other = 0;
    const struct { std::string text; bool absent; bool accepted; } cases[] = {
        { "",                        true,  true  },
        { "0",                       false, true  },
        { NStr::PtrToString(om),     false, true  },
        { NStr::PtrToString(&other), false, false },
        { "not an address",          false, false },
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTree> tree = MakeTree({});
        if (!c.absent) tree->AddNode(TTree::TValueType(kCFParam_ObjectManagerPtr, c.text));
        EXPECT_EQ(c.accepted ? om : nullptr, f.x_GetObjectManager(tree.get())) << c.text;
    }
    // Without a tree there is no address to check, and the process instance is used, as it is for
    // the address "0".
    EXPECT_EQ(om, f.x_GetObjectManager(0));

    // The same refusal seen from outside: the driver is known but delivers no loader, so the
    // manager reports a failed creation instead of an unknown driver.
    std::unique_ptr<TTree> tree = MakeTree({{"ObjectManagerPtr", NStr::PtrToString(&other)}});
    try {
        m_OM->RegisterDataLoader(tree.get(), "testdrv");
        FAIL() << "a foreign address was followed";
    }
    catch (const CPluginManagerException& e) {
        EXPECT_EQ(2, int(e.GetErrCode()));
        EXPECT_EQ("Cannot create a driver instance (driver: testdrv).", e.GetMsg());
    }
    // The failed attempt must not leave a half-registered loader behind.
    EXPECT_EQ(nullptr, m_OM->FindDataLoader("testdrv"));
}

TEST(LoaderPluginManager, EntryPointRegistersOnceAndBestVersionWins)
{
    TLoaderPM pm;
    EXPECT_TRUE(pm.RegisterWithEntryPoint(OfferTestDrv));
    EXPECT_FALSE(pm.RegisterWithEntryPoint(OfferTestDrv));
    EXPECT_NE(nullptr, pm.FindClassFactory("testdrv", CVersionInfo(4, 4, 0)));
    EXPECT_NE(nullptr, pm.FindClassFactory("", CVersionInfo(4, 4, 0)));
    EXPECT_EQ(nullptr, pm.FindClassFactory("testdrv", CVersionInfo(5, 0, 0)));
    EXPECT_EQ(nullptr, pm.FindClassFactory("otherdrv", CVersionInfo(4, 4, 0)));
}

// Plug-in libraries are searched only when the switch is on, only in the
// manager's own directories, and only for plain driver names.
TEST(LoaderPluginManager, ResolvesPluginLibraryByPlainDriverName)
{
    {
        // Has the directory but was built before the switch was turned on, so the library is not
        // found.
        TLoaderPM off;
        off.AddDllSearchPath(VORN_LOADER_PLUGIN_DIR);
        EXPECT_THROW(off.GetFactory("plugdrv"), CPluginManagerException);
    }
    // A manager takes over the switch when it is constructed. Turning it off right after building
    // pm leaves pm able to resolve libraries, as the success below shows, and keeps the setting
    // from reaching managers built later.
    CPluginManager_DllResolver::EnableGlobally(true);
    TLoaderPM pm;
    CPluginManager_DllResolver::EnableGlobally(false);
    EXPECT_THROW(pm.GetFactory("plugdrv"), CPluginManagerException);  // no directory yet
    pm.AddDllSearchPath(VORN_LOADER_PLUGIN_DIR);
    // The directory is known by now, so these failures are due to the names, not to a missing
    // search path.
    const char* refused[] = { "../plugdrv", "x/plugdrv", "x\\plugdrv" };
    for (const char* drv : refused) {
        EXPECT_THROW(pm.GetFactory(drv), CPluginManagerException) << drv;
    }
    // The earlier failure for this name is not remembered: once the directory is added, the lookup
    // succeeds.
    IClassFactory<CDataLoader>* f = pm.GetFactory("plugdrv");
    ASSERT_NE(nullptr, f);
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CDataLoader* loader = f->CreateInstance("plugdrv", CVersionInfo(4, 4, 0), 0);
    ASSERT_NE(nullptr, loader);
    EXPECT_EQ(loader, om->FindDataLoader("plugdrv"));
    // This test does not use the fixture, so it has to revoke its loader itself.
    om->RevokeDataLoader("plugdrv");
}

} // namespace
