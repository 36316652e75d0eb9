#include <corelib/vorndll.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/version.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <cstdlib>

using namespace vorn;

TEST(Dll, NamesAndFlags)
{
    EXPECT_EQ("libxyz-dll.so", CDll("xyz", CDll::fCompleteName).GetName());
    EXPECT_EQ("libxyz.so.1", CDll("libxyz.so.1", CDll::fCompleteName).GetName());
    EXPECT_EQ("sub/xyz", CDll("sub/xyz", CDll::fCompleteName).GetName());
    EXPECT_EQ("/d/libxyz-dll.so", CDll("/d", "xyz", CDll::fCompleteName).GetName());
    EXPECT_EQ("xyz", CDll("xyz", CDll::fNameAsGiven | CDll::fCompleteName
                          | CDll::fLoadOnDemand).GetName().substr(3, 3));

    CDll both(VORN_DLL_SAMPLE, CDll::fLoadAtCreation | CDll::fLoadOnDemand);
    EXPECT_TRUE(both.IsLoaded());
    CDll lazy(VORN_DLL_SAMPLE, CDll::fLoadOnDemand);
    EXPECT_FALSE(lazy.IsLoaded());
    CDll::TEntryPoint ep = lazy.GetEntryPoint("vorn_demo_entry");
    ASSERT_NE(nullptr, ep.data);
    EXPECT_EQ(42, reinterpret_cast<int (*)(void)>(ep.func)());
    EXPECT_EQ(nullptr, lazy.GetEntryPoint("no_such_symbol").data);
    lazy.Unload();
    lazy.Unload();
    EXPECT_FALSE(lazy.IsLoaded());

    CDll missing("/no/such/lib.so");
    try {
        missing.Load();
        FAIL();
    }
    catch (CCoreException& e) {
        EXPECT_EQ(CCoreException::eDll, e.GetErrCode());
        EXPECT_EQ(0u, e.GetMsg().find("CDll::Load [/no/such/lib.so]: ")) << e.GetMsg();
    }
}

TEST(DllResolver, CandidatesAndTemplates)
{
    CDllResolver r(std::vector<std::string>({"vorn_${driver}_entry",
                                             "vorn_sample_data", "${basename}_x"}));
    EXPECT_TRUE(r.TryCandidate(VORN_DLL_SAMPLE, "demo"));
    ASSERT_EQ(1u, r.GetResolvedEntries().size());
    EXPECT_EQ(2u, r.GetResolvedEntries()[0].entry_points.size());
    EXPECT_EQ("vorn_demo_entry", r.GetResolvedEntries()[0].entry_points[0].name);
    EXPECT_FALSE(r.TryCandidate(VORN_DLL_SAMPLE, "other") &&
                 r.GetResolvedEntries().size() != 2u);
    {
        vorn_test::CDiagCapture capture;
        EXPECT_FALSE(r.TryCandidate("/no/such/lib.so"));
    }
    r.Unload();
    EXPECT_TRUE(r.GetResolvedEntries().empty());

    std::string dir, file;
    CDirEntry::SplitPath(VORN_DLL_SAMPLE, &dir, &file, 0);
    CDllResolver twice("vorn_demo_entry");
    twice.FindCandidates({CDirEntry::DeleteTrailingPathSeparator(dir), dir},
                         {"libcorelib_dll_sample*"}, 0, "demo");
    EXPECT_EQ(2u, twice.GetResolvedEntries().size());
    CDllResolver once("vorn_demo_entry");
    once.FindCandidates({dir, CDirEntry::DeleteTrailingPathSeparator(dir)},
                        {"libcorelib_dll_sample*"}, 0, "demo");
    EXPECT_EQ(1u, once.GetResolvedEntries().size());

    setenv("LD_LIBRARY_PATH", "", 1);
    std::vector<std::string> paths;
    CDllResolver::x_AddExtraDllPath(paths, CDllResolver::fExtraPathLibraryPath);
    EXPECT_TRUE(paths.empty());
    VORN_SetRunpath("/a:$ORIGIN/../lib");
    CDllResolver::x_AddExtraDllPath(paths, CDllResolver::fExtraPathRunpath);
    EXPECT_EQ(std::vector<std::string>({"/a"}), paths);   // no program dir
}
