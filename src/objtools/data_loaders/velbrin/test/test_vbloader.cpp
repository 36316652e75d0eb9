/*
 * Registers the data loader with an object manager in many configurations and inspects the
 * outcome, with scripted readers standing in for real connections. Most tests build a parameter
 * tree, register a loader from it, then look at the levels in its dispatcher or at the text of the
 * exception. The loader name is the shared state to watch: while a loader is registered, another
 * registration under its name returns the existing one. Table-driven tests therefore revoke all
 * loaders after each case, and the fixture does so after each test.
 */
#include "scripted_reader.hpp"
#include "diag_test_util.hpp"

#include <objtools/data_loaders/velbrin/id2/reader_id2.hpp>

#include <objmgr/objmgr_exception.hpp>

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using vorn_test::CDiagCapture;

namespace {

typedef CVBDataLoader::TParamTree TTree;

struct LoaderTest : public ::testing::Test
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();

    // Runs once before the first test of the fixture, so the scripted driver names are known
    // before any parameter tree mentions them.
    static void SetUpTestSuite(void)
    {
        SwitchOffServiceMappers();
        RegisterScriptedDrivers();
    }
    void TearDown(void) override { om->RevokeAllDataLoaders(); }

    // A tree with a "velbrin" node holding the given keys.
    static std::unique_ptr<TTree> Tree(
        const std::vector<std::pair<std::string, std::string> >& keys)
    {
        // The caller owns the returned tree and passes raw pointers to it, so it has to keep the
        // tree in scope while registering.
        std::unique_ptr<TTree> tree(new TTree);
        // The tree is writable, so the look-up creates the node. Even an empty key list yields a
        // tree with a loader node.
        TTree* node = CVBDataLoader::GetLoaderParams(tree.get());
        for (const auto& kv : keys) {
            CVBDataLoader::SetParam(node, kv.first, kv.second);
        }
        return tree;
    }

    // The driver names of the loader's readers by level, as "0=a 1=b".
    static std::string Levels(const CVBDataLoader& loader)
    {
        std::string out;
        for (const auto& r : loader.GetDispatcher().GetReaders()) {
            const CScriptedReader* reader =
                dynamic_cast<const CScriptedReader*>(r.second.GetPointer());
            // An id2 reader is recognised by its dynamic type, as it has no driver name to print.
            // A reader of neither kind shows as "?", which makes a comparison fail visibly.
            const bool id2 = dynamic_cast<const CId2Reader*>(r.second.GetPointer()) != nullptr;
            out += (out.empty() ? "" : " ") + std::to_string(r.first) + "=" +
                (reader ? reader->m_Driver : id2 ? "id2" : "?");
        }
        return out;
    }
};

// Runs the function and returns the message of the CException it throws, or an empty string when
// it throws none. Exceptions of other types pass through and fail the test.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "";
}

// A loader of another type under the remote loader's name.
class COtherLoader : public CDataLoader
{
public:
    // The int is ignored; it is there to fit the one-argument loader maker used to register this
    // class.
    COtherLoader(const std::string& name, int) : CDataLoader(name) {}
    // The same name as the plain remote loader, so the two collide at registration.
    static std::string GetLoaderNameFromArgs(int) { return "VBLOADER"; }
};

} // namespace

TEST(LoaderNames, DependOnlyOnTheHUPChoice)
{
    CVBLoaderParams hup;
    hup.SetHUPIncluded(true);
    TTree tree;
    // The cast picks the reader overload; a bare null pointer would fit the tree overload as well.
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(static_cast<CReader*>(nullptr)), "VBLOADER");
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(std::string("id1")), "VBLOADER");
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(&tree), "VBLOADER");
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(CVBLoaderParams()), "VBLOADER");
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(hup), "VBLOADER-HUP");
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(CVBDataLoader::eWithHUP), "VBLOADER-HUP");
    EXPECT_EQ(CVBDataLoader::GetLoaderNameFromArgs(std::string("x"), CVBDataLoader::eWithHUP),
              "VBLOADER-HUP");
}

TEST(LoaderParams, TreeLookUpsIgnoreCaseAndCreateOnlyWhenWritable)
{
    EXPECT_EQ(CVBDataLoader::GetParam(nullptr, "a"), "");
    TTree root;
    const TTree* const_root = &root;
    // This read-only look-up has to come before the writable one below, which adds the node and
    // would make the result non-null.
    EXPECT_EQ(CVBDataLoader::GetLoaderParams(const_root), nullptr);
    TTree* node = CVBDataLoader::GetLoaderParams(&root);
    ASSERT_NE(node, nullptr);
    // Once created, the node is found again rather than added a second time, by both the writable
    // and the read-only look-up.
    EXPECT_EQ(CVBDataLoader::GetLoaderParams(&root), node);
    EXPECT_EQ(CVBDataLoader::GetLoaderParams(const_root), node);

    CVBDataLoader::SetParam(node, "preopen", "false");
    // The key differs only in case, so this overwrites the value of the existing child. One child
    // remains, with its first spelling "preopen" and the new value "true".
    CVBDataLoader::SetParam(node, "Preopen", "true");
    EXPECT_EQ(node->GetChildren().size(), 1u);
    EXPECT_EQ(node->GetChildren().front()->GetKey(), "preopen");
    EXPECT_EQ(CVBDataLoader::GetParam(node, "PREOPEN"), "true");
    EXPECT_EQ(CVBDataLoader::GetParam(node, "missing"), "");

    // A tree whose own root is named for the loader, in whatever case, is itself the parameter
    // node.
    TTree own(TTree::TValueType("VELBRIN", ""));
    EXPECT_EQ(CVBDataLoader::GetLoaderParams(&own), &own);
    // The writable look-up creates the "id2" node on demand, while the read-only one reports null
    // for the absent "id1".
    EXPECT_NE(CVBDataLoader::GetReaderParams(&root, "id2"), nullptr);
    EXPECT_EQ(CVBDataLoader::GetReaderParams(const_root, "id1"), nullptr);
}

TEST(LoaderParams, CopiesShareTheReader)
{
    CRef<CScriptedReader> reader(new CScriptedReader);
    std::unique_ptr<CVBLoaderParams> a(new CVBLoaderParams(reader.GetPointer()));
    CVBLoaderParams b(*a);
    // With the original destroyed, the copy still has to return the same reader.
    a.reset();
    EXPECT_EQ(b.GetReaderPtr(), reader.GetPointer());
    // Assigned to itself through a second name, which compilers do not flag.
    const CVBLoaderParams& same = b;
    b = same;
    EXPECT_EQ(b.GetReaderPtr(), reader.GetPointer());
    // Once the copy lets go, the local reference must be the last one. A reference leaked or
    // dropped twice by the copy, the destruction or the self-assignment would show up here.
    b.SetReaderPtr(nullptr);
    EXPECT_TRUE(reader->ReferencedOnlyOnce());
}

TEST_F(LoaderTest, OneLoaderPerNameAndNotOfAnotherType)
{
    CRef<CScriptedReader> first(new CScriptedReader), second(new CScriptedReader);
    CVBDataLoader::TRegisterLoaderInfo a =
        CVBDataLoader::RegisterInObjectManager(*om, first.GetPointer());
    ASSERT_TRUE(a.IsCreated());
    EXPECT_EQ(a.GetLoader()->GetName(), "VBLOADER");
    // A reader handed over directly sits at level 1, whereas levels built from a driver list count
    // from 0.
    EXPECT_EQ(Levels(*a.GetLoader()), "1=scripted");
    CVBDataLoader::TRegisterLoaderInfo b =
        CVBDataLoader::RegisterInObjectManager(*om, second.GetPointer());
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(b.GetLoader(), a.GetLoader());
    // The second registration finds the first loader under the same name and returns it, so the
    // second reader is not retained anywhere.
    EXPECT_TRUE(second->ReferencedOnlyOnce());
    EXPECT_EQ(a.GetLoader()->GetDefaultPriority(), 99);
    om->RevokeAllDataLoaders();

    CParamLoaderMaker<COtherLoader, int> other(0);
    // The other type takes the name first, which is free again after the revocation. The next
    // registration then finds a loader it cannot return as its own type and throws.
    CDataLoader::RegisterInObjectManager(*om, other, CObjectManager::eNonDefault, -1);
    EXPECT_EQ(Failure([&] { CVBDataLoader::RegisterInObjectManager(*om, std::string("scripted")); }),
              "Loader name already registered for another loader type");
}

// A semicolon starts a new level and a colon separates alternatives within one, the first
// available being used. Thus "broken:scripted2" falls through to scripted2 at level 0, while
// "scripted;scripted2" fills levels 0 and 1.
TEST_F(LoaderTest, DriverListsBuildReadersByLevel)
{
    // Levels keep their position when one is blank: ";scripted" puts its reader at level 1. A
    // level whose drivers all fail stops the registration, so "unknown;scripted" fails despite the
    // good second level. "empty:" fails too, as it leaves the loader with no reader at all.
    struct {
        const char* readers;
        const char* levels;
        const char* failure;
    } cases[] = {
        {"SCRIPTED", "0=scripted", ""},
        {"scripted;scripted2", "0=scripted 1=scripted2", ""},
        {"broken:scripted2", "0=scripted2", ""},
        {"scripted2:", "0=scripted2", ""},
        {";scripted", "1=scripted", ""},
        {"empty:", "", "no reader available from empty:"},
        {"unknown;scripted", "", "no reader available from unknown"},
        {"id2:id1", "0=id2", ""},
        {"", "0=id2", ""},   // the default method
    };
    for (const auto& c : cases) {
        CVBLoaderParams params{std::string(c.readers)};
        std::unique_ptr<TTree> tree = Tree({});
        params.SetParamTree(tree.get());
        // Only the levels matter here: no reader is to reach a server.
        params.SetPreopenConnection(CVBLoaderParams::eNoPreopen);
        std::string failure;
        try {
            CVBDataLoader::TRegisterLoaderInfo info =
                CVBDataLoader::RegisterInObjectManager(*om, params);
            EXPECT_EQ(Levels(*info.GetLoader()), c.levels) << c.readers;
            // No writer name is configured in these cases, so even two reader levels bring no
            // writers.
            EXPECT_TRUE(info.GetLoader()->GetDispatcher().GetWriters().empty()) << c.readers;
        } catch (const CLoaderException& e) {
            EXPECT_EQ(e.GetErrCode(), CLoaderException::eLoaderFailed);
            failure = e.GetMsg();
        }
        EXPECT_EQ(failure, c.failure) << c.readers;
        // A failed registration must not leave a loader behind under the name.
        EXPECT_EQ(om->FindDataLoader("VBLOADER") != nullptr, failure.empty()) << c.readers;
        // Without this, the next case would be given the loader of this one and its driver list
        // would go untested.
        om->RevokeAllDataLoaders();
    }
}

TEST_F(LoaderTest, ABrokenDriverIsReportedAndSkipped)
{
    // Has to exist before the registration, since the message is posted while the readers are
    // being built.
    CDiagCapture capture;
    std::unique_ptr<TTree> tree = Tree({{"ReaderName", "broken:scripted"}});
    CVBDataLoader::RegisterInObjectManager(*om, tree.get());
    // Exactly one message: the broken driver is reported, and the fallback to the next alternative
    // adds nothing.
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_EQ(capture.Posted()[0].err_code, 113);
    EXPECT_EQ(capture.Posted()[0].text, "broken is not available ::broken reader");
}

// A writer is made only when there is more than one reader level: "scripted" with a writer named
// gives 0, while "scripted;scripted2" with the same writer gives 1.
TEST_F(LoaderTest, WritersComeWithSeveralReaderLevels)
{
    // A trailing colon makes a writer optional: "empty:" yields no writer and no failure, but
    // plain "empty" makes the registration throw. Two writer levels give two writers, even of the
    // same driver.
    struct {
        std::vector<std::pair<std::string, std::string> > keys;
        size_t writers;
        const char* failure;
    } cases[] = {
        {{{"ReaderName", "scripted;scripted2"}, {"WriterName", "scripted"}}, 1, ""},
        {{{"loader_method", "scripted;scripted2"}, {"WriterName", "scripted;scripted"}}, 2, ""},
        {{{"ReaderName", "scripted"}, {"WriterName", "scripted"}}, 0, ""},
        {{{"ReaderName", "scripted;scripted"}, {"WriterName", "empty:"}}, 0, ""},
        {{{"ReaderName", "scripted;scripted"}, {"WriterName", "empty"}}, 0,
         "no writer available from empty"},
        // The cache method names its writer: none exists here.
        {{{"loader_method", "scripted2:;scripted"}}, 0, ""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTree> tree = Tree(c.keys);
        std::string failure = Failure([&] {
            CVBDataLoader* loader =
                CVBDataLoader::RegisterInObjectManager(*om, tree.get()).GetLoader();
            // Reached only if the registration succeeds; in the failing case the message alone is
            // compared.
            EXPECT_EQ(loader->GetDispatcher().GetWriters().size(), c.writers);
        });
        EXPECT_EQ(failure, c.failure) << c.keys[0].second;
        om->RevokeAllDataLoaders();
    }
}

TEST_F(LoaderTest, ReaderWriterNamesFollowTheMethod)
{
    CRef<CScriptedReader> reader(new CScriptedReader);
    // The loader serves only as the object to call. The names come from the separate trees below,
    // not from the reader it was registered with.
    CVBDataLoader* loader =
        CVBDataLoader::RegisterInObjectManager(*om, reader.GetPointer()).GetLoader();
    // Names come back in lower case. An explicit ReaderName wins over the method for readers, but
    // the method may still supply the writer: "Id1" with "cache;id2" gives readers "id1" and
    // writer "cache". With no keys, the readers are "id2:id1" and there is no writer.
    struct {
        std::vector<std::pair<std::string, std::string> > keys;
        const char* readers;
        const char* writers;
    } cases[] = {
        {{}, "id2:id1", ""},
        {{{"loader_method", "CACHE;ID2"}}, "cache;id2", "cache"},
        {{{"loader_method", "cache"}}, "cache", ""},
        {{{"ReaderName", "Id1"}, {"loader_method", "cache;id2"}}, "id1", "cache"},
        {{{"ReaderName", "id1"}, {"WriterName", "W"}}, "id1", "w"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTree> tree = Tree(c.keys);
        std::pair<std::string, std::string> names =
            loader->GetReaderWriterName(CVBDataLoader::GetLoaderParams(tree.get()));
        EXPECT_EQ(names.first, c.readers);
        EXPECT_EQ(names.second, c.writers);
    }
}

TEST_F(LoaderTest, LoaderKeysAreReadOrRefused)
{
    // Each row adds one key to a working scripted configuration, so a failure can come only from
    // that key. The message repeats the value as it was given.
    struct {
        const char* key;
        const char* value;
        const char* failure;   // empty when accepted
    } cases[] = {
        {"ID_EXPIRATION_TIMEOUT", "0", ""},
        {"ID_EXPIRATION_TIMEOUT", "300", ""},
        {"ID_EXPIRATION_TIMEOUT", "soon", "Bad value of parameter ID_EXPIRATION_TIMEOUT: \"soon\""},
        {"ALWAYS_LOAD_EXTERNAL", "yes", ""},
        {"ALWAYS_LOAD_EXTERNAL", "maybe", "Bad value of parameter ALWAYS_LOAD_EXTERNAL: \"maybe\""},
        {"ALWAYS_LOAD_NAMED_ACC", "false", ""},
        {"ADD_WGS_MASTER", "2x", "Bad value of parameter ADD_WGS_MASTER: \"2x\""},
        {"ID_GC_SIZE", "50", ""},
        {"ID_GC_SIZE", "-1", "Bad value of parameter ID_GC_SIZE: \"-1\""},
        {"preopen", "false", ""},
        {"preopen", "sometimes", "Bad value of parameter preopen: \"sometimes\""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTree> tree = Tree({{"ReaderName", "scripted"}, {c.key, c.value}});
        std::string failure;
        try {
            CVBDataLoader* loader =
                CVBDataLoader::RegisterInObjectManager(*om, tree.get()).GetLoader();
            // Copied to a string so that the comparisons below go by content and not by pointer.
            std::string key = c.key;
            if (key == "ID_EXPIRATION_TIMEOUT") {
                // A timeout of "0" selects the default of 7200 rather than immediate expiry, while
                // "300" is taken as given.
                EXPECT_EQ(loader->GetIdExpirationTimeout(), c.value[0] == '0' ? 7200u : 300u);
            } else if (key == "ALWAYS_LOAD_EXTERNAL") {
                EXPECT_TRUE(loader->GetAlwaysLoadExternal());
            } else if (key == "ALWAYS_LOAD_NAMED_ACC") {
                // False differs from the default checked at the end of this test, so it shows that
                // the key was read.
                EXPECT_FALSE(loader->GetAlwaysLoadNamedAcc());
            } else if (key == "ID_GC_SIZE") {
                EXPECT_EQ(loader->GetIdGCSize(), 50u);
            } else if (key == "preopen") {
                // Not preopened: the reader has not connected.
                const CScriptedReader& reader = dynamic_cast<const CScriptedReader&>(
                    *loader->GetDispatcher().GetReaders().begin()->second);
                EXPECT_EQ(reader.m_Connects.load(), 0);
            }
        } catch (const CLoaderException& e) {
            // A refused value has its own error code, distinct from the one thrown when no reader
            // can be made.
            EXPECT_EQ(e.GetErrCode(), CLoaderException::eBadConfig) << c.key;
            failure = e.GetMsg();
        }
        EXPECT_EQ(failure, c.failure) << c.key << "=" << c.value;
        om->RevokeAllDataLoaders();
    }
    // With the reader name as the only key, the remaining settings show their defaults.
    std::unique_ptr<TTree> tree = Tree({{"ReaderName", "scripted"}});
    CVBDataLoader* loader = CVBDataLoader::RegisterInObjectManager(*om, tree.get()).GetLoader();
    EXPECT_EQ(loader->GetIdGCSize(), 10000u);
    EXPECT_EQ(loader->GetIdExpirationTimeout(), 7200u);
    EXPECT_FALSE(loader->GetAlwaysLoadExternal());
    EXPECT_TRUE(loader->GetAlwaysLoadNamedAcc());
    EXPECT_TRUE(loader->GetAddWGSMasterDescr());
    // Preopened by default: one connect at set-up.
    const CScriptedReader& reader = dynamic_cast<const CScriptedReader&>(
        *loader->GetDispatcher().GetReaders().begin()->second);
    EXPECT_EQ(reader.m_Connects.load(), 1);
}

TEST_F(LoaderTest, TheHUPVariant)
{
    // With HUP and no reader named, the default list changes to "talquin2:talquin". Neither driver
    // can be made here, and the message shows which list was tried.
    EXPECT_EQ(Failure([&] { CVBDataLoader::RegisterInObjectManager(*om, CVBDataLoader::eWithHUP); }),
              "no reader available from talquin2:talquin");
    CVBDataLoader::TRegisterLoaderInfo info = CVBDataLoader::RegisterInObjectManager(
        *om, std::string("scripted"), CVBDataLoader::eWithHUP);
    EXPECT_EQ(info.GetLoader()->GetName(), "VBLOADER-HUP");
    // One more than the 99 of the plain loader.
    EXPECT_EQ(info.GetLoader()->GetDefaultPriority(), 100);
    EXPECT_TRUE(dynamic_cast<const CScriptedReader&>(
                    *info.GetLoader()->GetDispatcher().GetReaders().begin()->second).m_HUP);
    om->RevokeAllDataLoaders();

    CVBLoaderParams params;
    params.SetHUPIncluded(true);
    // Two reader levels are used because a single level makes no writer, and it is the writer that
    // brings the refusal.
    std::unique_ptr<TTree> tree = Tree({{"ReaderName", "scripted;scripted"},
                                        {"WriterName", "scripted"}});
    params.SetParamTree(tree.get());
    EXPECT_EQ(Failure([&] { CVBDataLoader::RegisterInObjectManager(*om, params); }),
              "HUP VBLoader cannot have cache");

    // A reader that knows nothing of HUP refuses it.
    CRef<CReader> plain(new CScriptedReader);
    // The qualified call bypasses virtual dispatch, so the base class version runs even though the
    // object is a scripted reader.
    EXPECT_EQ(Failure([&] { plain->CReader::SetIncludeHUP(true); }),
              "HUP is supported only by talquin or talquin2 readers");
}

TEST_F(LoaderTest, CachesRegisteredByReadersAreFoundPurgedAndClosed)
{
    std::unique_ptr<TTree> tree = Tree({{"ReaderName", "scripted;scripted2"}});
    TTree* node = CVBDataLoader::GetLoaderParams(tree.get());
    // Each driver has its own subnode under the loader node. The "cache" key there tells the
    // scripted reader which kind of cache to register, so the two readers together supply an id
    // cache and a blob cache.
    CVBDataLoader::SetParam(CVBDataLoader::GetParamsSubnode(node, "scripted"), "cache", "id");
    CVBDataLoader::SetParam(CVBDataLoader::GetParamsSubnode(node, "scripted2"), "cache", "blob");
    CVBDataLoader* loader = CVBDataLoader::RegisterInObjectManager(*om, tree.get()).GetLoader();
    EXPECT_TRUE(loader->HaveCache(CReaderCacheManager::fCache_Id));
    EXPECT_TRUE(loader->HaveCache(CReaderCacheManager::fCache_Blob));
    EXPECT_EQ(loader->GetCacheManager().GetCaches().size(), 2u);

    std::atomic<int> purges(0);
    // Registered for ids only, and given the address of the counter so that the test can see its
    // purges.
    loader->GetCacheManager().RegisterCache(*new CMemoryCache("p", &purges),
                                            CReaderCacheManager::fCache_Id);
    // The value "p" matches the name given to the new cache. The search succeeds for any kind, but
    // not for blobs, because the kind has to fit as well as the name.
    TTree params(TTree::TValueType("x", "p"));
    EXPECT_NE(loader->GetCacheManager().FindCache(CReaderCacheManager::fCache_Any, &params),
              nullptr);
    EXPECT_EQ(loader->GetCacheManager().FindCache(CReaderCacheManager::fCache_Blob, &params),
              nullptr);
    loader->PurgeCache(CReaderCacheManager::fCache_Blob);
    // Purging blob caches must leave the id cache alone; the counter moves to 1 only with the id
    // purge that follows.
    EXPECT_EQ(purges.load(), 0);
    loader->PurgeCache(CReaderCacheManager::fCache_Id, 10);
    EXPECT_EQ(purges.load(), 1);
    loader->CloseCache();
    // Closing drops the caches the readers registered as well as the one added here.
    EXPECT_FALSE(loader->HaveCache());
}

TEST_F(LoaderTest, TheFactoryRegistersByDriverName)
{
    DataLoaders_Register_Velbrin();
    // The call above has already registered this entry point, so offering it again is refused and
    // returns false.
    EXPECT_FALSE(om->x_GetPluginManager().RegisterWithEntryPoint(VORN_EntryPoint_DataLoader_VB));
    std::unique_ptr<TTree> tree = Tree({{"ReaderName", "scripted"}});
    // The driver name selects the factory, and the tree then configures the loader as in a direct
    // registration.
    CDataLoader* loader = om->RegisterDataLoader(tree.get(), "velbrin");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetName(), "VBLOADER");
}

TEST_F(LoaderTest, DriverNamesAreSubstitutedAndNeverPaths)
{
    CPluginManager<CReader>& pm = GetStoredPluginManager<CReader>();
    // The substitution goes into the stored plugin manager and is not undone here, so the alias
    // should be a name no other test relies on.
    pm.SubstituteDriver("alias", "scripted2");
    std::unique_ptr<TTree> tree = Tree({{"ReaderName", "alias"}});
    CVBDataLoader* loader = CVBDataLoader::RegisterInObjectManager(*om, tree.get()).GetLoader();
    // The reader reports the driver that really made it, so the alias was resolved before
    // creation.
    EXPECT_EQ(Levels(*loader), "0=scripted2");
    om->RevokeAllDataLoaders();

    CDiagCapture capture;
    // A name with path characters is looked up as a driver name like any other, so it ends as an
    // unknown driver and not as a file to load.
    std::unique_ptr<TTree> bad = Tree({{"ReaderName", "../scripted"}});
    EXPECT_EQ(Failure([&] { CVBDataLoader::RegisterInObjectManager(*om, bad.get()); }),
              "no reader available from ../scripted");
    // An assertion that stops the test, since the next line indexes the first message.
    ASSERT_FALSE(capture.Posted().empty());
    EXPECT_NE(capture.Posted()[0].text.find("unknown driver: ../scripted"), std::string::npos);
}
