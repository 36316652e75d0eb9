/*
 * Checks how reader drivers are found in plugin libraries. A manager made while library loading is
 * off finds nothing, names with path separators are refused, and a plain name ends in a registered
 * loader whose dispatcher holds the plugin's reader. A second test compares the file names that
 * the writer and reader resolvers build.
 */
#include "scripted_reader.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

typedef CVBDataLoader::TParamTree TTree;

// The caller owns the tree, which has to stay alive while a loader is being registered from it.
std::unique_ptr<TTree> ReaderTree(const std::string& readers)
{
    std::unique_ptr<TTree> tree(new TTree);
    CVBDataLoader::SetParam(CVBDataLoader::GetLoaderParams(tree.get()), "ReaderName", readers);
    return tree;
}

// Returns an empty string when nothing is thrown, so a missing failure shows up as a mismatch.
// Exceptions other than CException pass through.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "";
}

} // namespace

// Libraries are searched only with loading switched on, in the manager's
// own directories, and only for plain driver names.
TEST(ReaderPlugins, LibrariesAreFoundOnlyWhenAllowedAndByPlainName)
{
    SwitchOffServiceMappers();
    {
        CPluginManager<CReader> off;
        off.AddDllSearchPath(VELBRIN_READER_PLUGIN_DIR);
        EXPECT_EQ(off.CreateInstanceFromList(nullptr, "plugrdr"), nullptr);
    }
    // The switch need be on just while the stored manager is first fetched. That manager still
    // finds the library below, after the switch is off again.
    CPluginManager_DllResolver::EnableGlobally(true);
    CPluginManager<CReader>& pm = GetStoredPluginManager<CReader>();
    CPluginManager_DllResolver::EnableGlobally(false);
    pm.AddDllSearchPath(VELBRIN_READER_PLUGIN_DIR);

    CRef<CObjectManager> om = CObjectManager::GetInstance();
    for (const char* name : {"../plugrdr", "x/plugrdr", "x\\plugrdr"}) {
        std::unique_ptr<TTree> tree = ReaderTree(name);
        EXPECT_EQ(Failure([&] { CVBDataLoader::RegisterInObjectManager(*om, tree.get()); }),
                  std::string("no reader available from ") + name);
    }
    std::unique_ptr<TTree> tree = ReaderTree("plugrdr");
    CVBDataLoader* loader = CVBDataLoader::RegisterInObjectManager(*om, tree.get()).GetLoader();
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->GetDispatcher().GetReaders().size(), 1u);
    // The reference cast throws if the plugin made a reader of another type.
    EXPECT_EQ(dynamic_cast<const CScriptedReader&>(
                  *loader->GetDispatcher().GetReaders().begin()->second).m_Driver, "plugrdr");
    // Takes the loader out again, since the object manager outlives this test.
    om->RevokeAllDataLoaders();
}

TEST(ReaderPlugins, WriterDriversAreLookedForInReaderLibraries)
{
    CVB_Writer_PluginManager_DllResolver writers("xwriter");
    CPluginManager_DllResolver readers("xreader");
    // The reader resolver needs the prefix set to match; the writer resolver arrives at the same
    // name by itself, with the reader interface in place of its own.
    readers.SetDllNamePrefix("vorn");
    EXPECT_EQ(writers.GetDllName("xwriter", "cache"), readers.GetDllName("xreader", "cache"));
    EXPECT_NE(writers.GetDllName("xwriter", "cache").find("xreader_cache"), std::string::npos);
}
