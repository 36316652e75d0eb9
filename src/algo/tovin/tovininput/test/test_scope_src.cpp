/*
 * Checks how a scope source picks its data loaders from a configuration and whether scopes made
 * from it find sequences. Local lookups run over a small profile database written to a temporary
 * directory, remote ones over a fake ID2 server on the loopback interface. Loaders are registered
 * in the object manager, which the whole process shares, so a loader left by one test is visible
 * to the next. The remote tests therefore depend on when "VBLOADER" is revoked, and a scope is
 * released before the loader it uses is taken away.
 */
#include <algo/tovin/tovininput/tovin_scope_src.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornreg.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_vector.hpp>

#include "diag_test_util.hpp"
#include "seqdb_writer.hpp"
#include "../../../../objtools/data_loaders/velbrin/id2/test/id2_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// The name is looked up first, so the call also works when no remote loader was registered, as in
// a run that filters out the remote tests.
void s_RevokeRemoteLoader(void)
{
    objects::CObjectManager::TRegisteredNames names;
    objects::CObjectManager::GetInstance()->GetRegisteredNames(names);
    if (std::find(names.begin(), names.end(), "VBLOADER") != names.end())
        objects::CObjectManager::GetInstance()->RevokeDataLoader("VBLOADER");
}

// The remote loader's ID2 service for the whole program: a fake on the
// loopback interface by the default service name, no other service mapper.
struct SFakeId2Service : public ::testing::Environment {
    objects::testing::CId2Catalogue catalogue;
    std::unique_ptr<objects::testing::CFakeId2Server> server;
    std::unique_ptr<vorn_test::CEnvSettings> env;
    void SetUp() override
    {
        // The server has to exist before the environment settings, because the service entry is
        // built from the port it listens on.
        server.reset(new objects::testing::CFakeId2Server(catalogue.Script(), 4, 64));
        env.reset(new vorn_test::CEnvSettings(vorn_test::LocalServiceEnv(
            "ID2", "STANDALONE 127.0.0.1:" + std::to_string(server->Port()))));
        env->Set("CONN_NAMERD_ENABLE", "0");
        env->Set("CONN_OLVANE_ENABLE", "0");
    }
    void TearDown() override
    {
        // The loader goes before the server its reader may still be connected to, and the
        // environment is restored last.
        s_RevokeRemoteLoader();
        server.reset();
        env.reset();
    }
};
// This runs during static initialization, before the tests start. GoogleTest owns the environment
// and deletes it; the pointer is kept only so that tests can reach the server.
SFakeId2Service* s_Id2 =
    static_cast<SFakeId2Service*>(::testing::AddGlobalTestEnvironment(new SFakeId2Service));

// Applies one configuration to a config that first asked for both loaders.
SDataLoaderConfig s_Configured(const char* data_loaders, bool proteins = true,
                               const std::string& dbname = std::string(),
                               const char* prot_db = nullptr)
{
    SDataLoaderConfig config(dbname, proteins);
    config.m_UseDatabaseLoader = config.m_UseRemoteLoader = true;
    CVornRegistry registry;
    // A null argument leaves the key out of the registry, which is a different case from a key
    // with an empty value.
    if (data_loaders)
        registry.Set("TOVIN", "DATA_LOADERS", data_loaders);
    if (prot_db)
        registry.Set("TOVIN", "TOVINDB_PROT_DATA_LOADER", prot_db);
    // The loader flags are settled before the database name is loaded. The cases below expect an
    // empty name wherever the database loader is off.
    config.x_LoadDataLoadersConfig(registry);
    config.x_LoadTovinDbDataLoaderConfig(registry);
    return config;
}

TEST(ScopeSource, DataLoadersConfig)
{
    // The rows fix these rules: a missing key keeps both flags, names match in any case, commas
    // and blanks both separate them, and "none" wins even when it comes after loader names.
    struct { const char* value; bool db, remote; const char* names; } cases[] = {
        {nullptr, true, true, "nr"},
        {"none", false, false, ""},
        {"TOVINDB", true, false, "nr"},
        {"velbrin", false, true, ""},
        {"velbrin,tovindb none", false, false, ""},
        {"tovindb velbrin", true, true, "nr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        const SDataLoaderConfig config = s_Configured(c.value);
        EXPECT_EQ(config.m_UseDatabaseLoader, c.db);
        EXPECT_EQ(config.m_UseRemoteLoader, c.remote);
        EXPECT_EQ(config.m_DatabaseNames, c.names);
        EXPECT_TRUE(config.m_FixedSizeSlices);
    }
    EXPECT_EQ(s_Configured(nullptr, false).m_DatabaseNames, "nt");
    EXPECT_EQ(s_Configured(nullptr, true, "", "mydb").m_DatabaseNames, "mydb");
    // A name given by the caller is not replaced by the configuration.
    EXPECT_EQ(s_Configured(nullptr, true, "given", "mydb").m_DatabaseNames, "given");
}

TEST(ScopeSource, ConfigEquality)
{
    // The slice flag takes no part in the comparison, so two configurations that differ only there
    // count as equal. Names, molecule type and loader choice do count.
    SDataLoaderConfig a(true), b(true);
    b.m_FixedSizeSlices = false;
    EXPECT_TRUE(a == b);
    b.m_DatabaseNames = "other";
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(SDataLoaderConfig(true) != SDataLoaderConfig(false));
    EXPECT_TRUE(SDataLoaderConfig(true, SDataLoaderConfig::eUseTovinDbDataLoader) !=
                SDataLoaderConfig(true));
}

TEST(ScopeSource, NoLoadersGiveABareScope)
{
    SDataLoaderConfig config = s_Configured("none");
    CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
    CRef<objects::CScope> scope = source->NewScope();
    ASSERT_TRUE(scope.NotEmpty());
    // Revoking must be harmless when no database loader was registered, and when it is repeated.
    source->RevokeTovinDbDataLoader();
    source->RevokeTovinDbDataLoader();
}

// A profile database of three sequences, 20, 21 and 22 long.
struct SScopeDb {
    // Members are initialized in the order they are declared: the directory first, then its path
    // with links resolved, then the database path built on that. Reordering them would read an
    // unset string.
    tovin_test::CTempDir tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    std::string path = root + "/scopedb";

    SScopeDb()
    {
        seqdb_test::SProfileVolume v;
        // Sequence k has 20 + k residues, so its length alone tells s_ExpectResolves which
        // sequence it got.
        for (int k = 0; k < 3; ++k)
            v.consensus.push_back(std::vector<std::uint8_t>(20 + k, static_cast<std::uint8_t>(k + 1)));
        v.title = "scope";
        seqdb_test::WriteProfileDatabase(root, "scopedb", {v});
    }
};

const SScopeDb& s_ScopeDb(void)
{
    // The database is written on first use and shared by the later tests; the temporary directory
    // lives until the program exits.
    static SScopeDb db;
    return db;
}

void s_ExpectResolves(objects::CScope& scope)
{
    for (int oid = 0; oid < 3; ++oid) {
        objects::CBioseq_Handle h = scope.GetBioseqHandle(*seqdb_test::OrdinalId(oid));
        ASSERT_TRUE(bool(h)) << oid;
        EXPECT_EQ(h.GetBioseqLength(), 20u + oid);
    }
    // Ordinal 3 is one past the last sequence and must give an empty handle.
    EXPECT_FALSE(bool(scope.GetBioseqHandle(*seqdb_test::OrdinalId(3))));
}

TEST(ScopeSource, DatabaseLoaderByNameServesTheScope)
{
    SDataLoaderConfig config(s_ScopeDb().path, true, SDataLoaderConfig::eUseTovinDbDataLoader);
    CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
    CRef<objects::CScope> scope = source->NewScope();
    s_ExpectResolves(*scope);

    // Once no scope uses it, revoking takes the loader away, and only once.
    scope.Reset();
    source->RevokeTovinDbDataLoader();
    source->RevokeTovinDbDataLoader();
    objects::CObjectManager::TRegisteredNames names;
    objects::CObjectManager::GetInstance()->GetRegisteredNames(names);
    // A loader name is expected to contain the database path, so no registered name may still hold
    // it after the revocation.
    for (const std::string& name : names)
        EXPECT_EQ(name.find(s_ScopeDb().path), std::string::npos) << name;
}

TEST(ScopeSource, DatabaseLoaderOverAnOpenDatabase)
{
    CRef<CSeqDB> db(new CSeqDB(s_ScopeDb().path, CSeqDB::eProtein));
    CRef<CTovinScopeSource> source(new CTovinScopeSource(db));
    // Here the scope is made outside the source, and AddDataLoaders must make the loader usable in
    // it.
    CRef<objects::CScope> scope(new objects::CScope(*objects::CObjectManager::GetInstance()));
    source->AddDataLoaders(scope);
    s_ExpectResolves(*scope);
}

TEST(ScopeSource, MissingDatabaseWarnsAndGoesOnWithoutALoader)
{
    // The capture has to be in place before the source is built, since the warning is posted by
    // the constructor.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    SDataLoaderConfig config(s_ScopeDb().path + "_missing", true,
                             SDataLoaderConfig::eUseTovinDbDataLoader);
    CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
    const vorn_test::SCaptured* warning =
        vorn_test::FindPost(capture.Posted(), "TOVIN database '" + config.m_DatabaseNames
                                                  + "' not found locally");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->severity, eDiag_Warning);
    CRef<objects::CScope> scope = source->NewScope();
    EXPECT_FALSE(bool(scope->GetBioseqHandle(*seqdb_test::OrdinalId(0))));
}

TEST(ScopeSource, RemoteLoaderFetchesThroughItsOwnReaderOnFirstUse)
{
    SDataLoaderConfig config(true, SDataLoaderConfig::eUseVelbrinDataLoader);
    // The count of accepted connections is taken before and after construction, which shows that
    // registering the loader does not connect. The first lookup does.
    const int accepted = s_Id2->server->Accepted();
    CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
    EXPECT_EQ(accepted, s_Id2->server->Accepted()) << "no connection while registering";
    objects::CObjectManager::TRegisteredNames names;
    objects::CObjectManager::GetInstance()->GetRegisteredNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "VBLOADER"), names.end());
    CRef<objects::CScope> scope = source->NewScope();
    objects::CBioseq_Handle h =
        scope->GetBioseqHandle(objects::CSeq_id_Handle::GetHandle("gi|5"));
    ASSERT_TRUE(bool(h));
    std::string residues;
    // The end position is exclusive, so 0 to 3 reads three residues.
    h.GetSeqVector(objects::CBioseq_Handle::eVectorCoding_Iupac).GetSeqData(0, 3, residues);
    EXPECT_EQ(residues, "MKV");
    // An id the server does not know gives an empty handle, whereas an unreachable server throws,
    // as the next test shows.
    EXPECT_FALSE(bool(scope->GetBioseqHandle(objects::CSeq_id_Handle::GetHandle("gi|7"))));
}

TEST(ScopeSource, RemoteLookupWithoutAServerFailsCleanly)
{
    // a loader of its own, over a service no mapper knows
    s_RevokeRemoteLoader();
    vorn_test::CEnvSettings no_server(
        std::vector<std::pair<std::string, std::string>>{{"ID2_CONN_LOCAL_ENABLE", "0"}});
    SDataLoaderConfig config(true, SDataLoaderConfig::eUseVelbrinDataLoader);
    CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
    CRef<objects::CScope> scope = source->NewScope();
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(scope->GetBioseqHandle(objects::CSeq_id_Handle::GetHandle("gi|5")),
                 objects::CLoaderException);
    // The bound makes sure the reader gives up its attempts within a minute instead of waiting on
    // a service that cannot be found.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    scope.Reset();
    // This loader was made without a server, so it must not be left for a later test to pick up.
    s_RevokeRemoteLoader();
}

} // namespace
