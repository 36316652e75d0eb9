// The object manager's registry of loaders and shared data sources.

#include "test_data_loader.hpp"

#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Drives the object manager's registry through loader objects, names, makers, default lists and
// shared entries, up to revocation. The tests all take the manager from GetInstance(), so a
// registration left behind by one could be seen by the next; hence the distinct loader names and
// the revocation that ends each loader test. CNamedLoader gives the maker template a constructor
// and a name function that take the same int, and SAcceptAll matches every loader for the bulk
// revocation.
class CNamedLoader : public CTestDataLoader
{
public:
    CNamedLoader(const std::string& name, int) : CTestDataLoader(name) {}
    // The name depends on the argument alone, so it can be known before a loader object exists: 7
    // gives "om_maker_7".
    static std::string GetLoaderNameFromArgs(int n) { return "om_maker_" + std::to_string(n); }
};

struct SAcceptAll : public CObjectManager::IDataLoaderFilter
{
    bool Matches(CDataLoader*) const override { return true; }
};

}

TEST(ObjectManager, RegisteringOneLoaderTwiceAndANameTwice)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    EXPECT_EQ(om, CObjectManager::GetInstance());
    CRef<CTestDataLoader> loader(new CTestDataLoader("om_twice"));
    CRef<CDataSource> ds = om->AcquireDataLoader(*loader);
    // Registering the same object again is harmless and returns the data source made the first
    // time, as does asking by name.
    EXPECT_EQ(ds, om->AcquireDataLoader(*loader));
    EXPECT_EQ(ds, om->AcquireDataLoader("om_twice"));
    // No priority was passed on registration, so the source carries the default, 99.
    EXPECT_EQ(ds->GetDefaultPriority(), 99);
    EXPECT_EQ(om->FindDataLoader("om_twice"), loader.GetPointer());

    CRef<CTestDataLoader> other(new CTestDataLoader("om_twice"));
    // Both loaders have the same class and name, so only the identity of the object tells them
    // apart. FAIL() returns from the test instead of throwing, so the catch block cannot hide it.
    try {
        om->AcquireDataLoader(*other);
        FAIL() << "second loader under one name";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetMsg(), "Attempt to register different data loaders with the same name");
    }
    EXPECT_THROW(om->AcquireDataLoader("om_nothing"), CObjMgrException);
    EXPECT_THROW(om->RevokeDataLoader("om_nothing"), CObjMgrException);
    // The source reference has to go before the revocation: a source still in use makes
    // RevokeDataLoader return false, as the scope in a later test shows.
    ds.Reset();
    EXPECT_TRUE(om->RevokeDataLoader(*loader));
    EXPECT_FALSE(om->FindDataLoader("om_twice"));
}

TEST(ObjectManager, MakersCreateOnlyForAFreeName)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CParamLoaderMaker<CNamedLoader, int> maker(7);
    CDataLoader::RegisterInObjectManager(*om, maker, CObjectManager::eNonDefault, 5);
    EXPECT_TRUE(maker.m_Registration.m_Created);
    CDataLoader* first = maker.m_Registration.m_Loader;
    ASSERT_TRUE(first);
    EXPECT_EQ(om->AcquireDataLoader("om_maker_7")->GetDefaultPriority(), 5);

    CParamLoaderMaker<CNamedLoader, int> again(7);
    // The second maker arrives at the name "om_maker_7" again, so it gets the existing loader back
    // and m_Created stays false.
    om->RegisterDataLoader(again);
    EXPECT_FALSE(again.m_Registration.m_Created);
    EXPECT_EQ(again.m_Registration.m_Loader, first);

    SRegisterLoaderInfo<CNamedLoader> info;
    info.Set(first, false);
    EXPECT_EQ(info.GetLoader(), first);
    CRef<CTestDataLoader> plain(new CTestDataLoader("om_plain"));
    try {
        // A plain CTestDataLoader is not a CNamedLoader, so the typed info must refuse it rather
        // than return a pointer of the wrong class.
        info.Set(plain.GetPointer(), false);
        FAIL() << "wrong loader class accepted";
    }
    catch (CLoaderException& e) {
        EXPECT_EQ(e.GetMsg(), "Loader name already registered for another loader type");
    }
    EXPECT_TRUE(om->RevokeDataLoader("om_maker_7"));
}

TEST(ObjectManager, DefaultsOptionsAndRevocationInUse)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CTestDataLoader> loader(new CTestDataLoader("om_default"));
    om->AcquireDataLoader(*loader);
    om->SetLoaderOptions("om_default", CObjectManager::eDefault, 5);
    CObjectManager::TDataSourcesLock defaults;
    om->AcquireDefaultDataSources(defaults);
    EXPECT_EQ(defaults.count(om->AcquireDataLoader("om_default")), 1u);
    EXPECT_EQ(om->AcquireDataLoader("om_default")->GetDefaultPriority(), 5);
    // Without a priority argument the earlier 5 is kept; only the default flag changes. The same
    // set is filled again below, so the call has to replace its old content for the count to fall
    // to 0.
    om->SetLoaderOptions("om_default", CObjectManager::eNonDefault);
    om->AcquireDefaultDataSources(defaults);
    EXPECT_EQ(defaults.count(om->AcquireDataLoader("om_default")), 0u);
    EXPECT_EQ(om->AcquireDataLoader("om_default")->GetDefaultPriority(), 5);

    // The element put in beforehand shows that names are appended; the sorted range therefore
    // starts at the second element.
    CObjectManager::TRegisteredNames names(1, "before");
    om->GetRegisteredNames(names);
    EXPECT_EQ(names.front(), "before");
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));

    {
        // The scope lives only in this block. While it uses the source, revocation returns false
        // and leaves the loader registered.
        CRef<CScope> scope(new CScope(*om));
        scope->AddDataLoader("om_default");
        EXPECT_FALSE(om->RevokeDataLoader("om_default"));
        EXPECT_TRUE(om->FindDataLoader("om_default"));
    }
    loader.Reset();
    EXPECT_TRUE(om->RevokeDataLoader("om_default"));
}

TEST(ObjectManager, SharedDataSourcesComeAndGo)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CSeq_entry> entry = ReadEntry(SeqText("local str \"shared\"", "MK"));
    CRef<CDataSource> ds1 = om->AcquireSharedSeq_entry(*entry);
    CRef<CDataSource> ds2 = om->AcquireSharedSeq_entry(*entry);
    EXPECT_EQ(ds1, ds2);
    EXPECT_TRUE(ds1->GetSharedTSE());
    // Each acquisition is paired with a release, which also clears the reference passed in.
    om->ReleaseDataSource(ds2);
    EXPECT_FALSE(ds2);
    om->ReleaseDataSource(ds1);
    CRef<CDataSource> ds3 = om->AcquireSharedSeq_entry(*entry);
    EXPECT_TRUE(ds3->GetSharedTSE());
    om->ReleaseDataSource(ds3);
}

TEST(ObjectManager, RevokeByFilterIgnoresUse)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CTestDataLoader> loader(new CTestDataLoader("om_filter"));
    loader->AddBlob(1, SeqText("local str \"flt\"", "MK"));
    om->AcquireDataLoader(*loader);
    CRef<CScope> scope(new CScope(*om));
    scope->AddDataLoader("om_filter");
    // This filter also takes loaders that other code left registered, not just "om_filter".
    SAcceptAll all;
    om->RevokeDataLoaders(all);
    EXPECT_FALSE(om->FindDataLoader("om_filter"));
    // the scope keeps the data source, which let go of its loader
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|flt")));
}
