/*
 * Turns small INI texts into parameter trees, then checks the tree shape and the values that
 * CConfig getters return. Text passes through a CMemoryRegistry into ConvertRegToTree; the tree
 * test looks nodes up by path, while the getter test hands one section's node to CConfig. The
 * action argument decides whether a bad parameter throws or yields the default.
 */
#include <corelib/vorn_config.hpp>
#include <corelib/vornreg.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <memory>
#include <sstream>

using namespace vorn;

namespace {

std::unique_ptr<CConfig::TParamTree> s_Tree(const std::string& ini)
{
    CMemoryRegistry reg;
    std::istringstream is(ini);
    reg.Read(is);
    return std::unique_ptr<CConfig::TParamTree>(CConfig::ConvertRegToTree(reg));
}

// The result points into the tree, so it must not be used once that tree is replaced. A missing
// step ends the walk with null.
const CConfig::TParamTree* s_At(const CConfig::TParamTree* node, const std::string& path)
{
    std::istringstream is(path);
    std::string id;
    while (node  &&  std::getline(is, id, '/')) {
        node = node->FindChild(id);
    }
    return node;
}

} // namespace

TEST(ConfigTree, FromRegistry)
{
    auto t = s_Tree("[a]\nx = 0\n[a/b]\nk = 1\n");
    ASSERT_NE(nullptr, s_At(t.get(), "a/b/k"));
    EXPECT_EQ("1", s_At(t.get(), "a/b/k")->GetValue().value);
    EXPECT_EQ(nullptr, s_At(t.get(), "a/.NodeName"));

    // .SubNode moves the cache section under drv and .NodeName renames it to disk, so nothing
    // stays at the root.
    t = s_Tree("[drv]\n.SubNode = cache\n[cache]\nsize = 10\n.NodeName = disk\n");
    ASSERT_NE(nullptr, s_At(t.get(), "drv/disk/size"));
    EXPECT_EQ("10", s_At(t.get(), "drv/disk/size")->GetValue().value);
    EXPECT_EQ(nullptr, s_At(t.get(), "cache"));

    // An included section only fills gaps: drv keeps its own x = 2 and takes y = 3.
    t = s_Tree("[drv]\n.Include = common\nx = 2\n[common]\nx = 1\ny = 3\n");
    EXPECT_EQ("2", s_At(t.get(), "drv/x")->GetValue().value);
    EXPECT_EQ("3", s_At(t.get(), "drv/y")->GetValue().value);

    // Three cycles that must not recurse for ever: a section including itself, a child including
    // its parent, and two including each other. The first keeps a single child, hence 1 + 1 = 2.
    t = s_Tree("[self]\n.Include = self\nv = 1\n[p]\nq = 1\n[p/c]\n.Include = p\n"
               "[x]\n.Include = y\n[y]\n.Include = x\nz = 1\n");
    EXPECT_EQ(2u, s_At(t.get(), "self")->GetChildren().size() + 1);
    EXPECT_EQ(nullptr, s_At(t.get(), "p/c/q"));
    EXPECT_EQ("1", s_At(t.get(), "x/z")->GetValue().value);
}

TEST(Config, Getters)
{
    CMemoryRegistry reg;
    std::istringstream is("[p]\np = 1\nq = 2\nempty =\nbad = 12abc\nyes = yes\n"
                          "maybe = maybe\nsize = 2K\n");
    reg.Read(is);
    std::unique_ptr<CConfig::TParamTree> tree(CConfig::ConvertRegToTree(reg));
    CConfig cfg(s_At(tree.get(), "p"));
    typedef CConfig C;
    EXPECT_EQ("1", cfg.GetString("drv", "p", C::eErrAction_Throw));
    // A key with an empty value counts as missing.
    EXPECT_EQ("d", cfg.GetString("drv", "empty", C::eErrAction_NoThrow, "d"));
    try {
        cfg.GetString("drv", "empty", C::eErrAction_Throw);
        FAIL();
    }
    catch (CConfigException& e) {
        EXPECT_EQ(CConfigException::eParameterMissing, e.GetErrCode());
        EXPECT_EQ("Cannot init plugin drv, missing parameter:empty", e.GetMsg());
    }
    C::TSynonyms syn{"q"};
    {
        vorn_test::CDiagCapture capture;
        // p and its synonym q are both set, so neither 1 nor 2 is chosen and the default 7 comes
        // back.
        EXPECT_EQ(7, cfg.GetInt("drv", "p", C::eErrAction_NoThrow, 7, &syn));
        EXPECT_EQ(7, cfg.GetInt("drv", "p", C::eErrAction_NoThrow, 7, &syn));
        capture.ExpectOne(eDiag_Error, 102, 1,
                          "There are more then 1 synonyms parameters (p, q) defined"
                          " for driver drv. Default value is used.");
    }
    EXPECT_THROW(cfg.GetInt("drv", "p", C::eErrAction_Throw, 7, &syn), CConfigException);
    // Trailing letters make the whole value invalid; the leading 12 is not used.
    EXPECT_THROW(cfg.GetInt("drv", "bad", C::eErrAction_Throw, 0), CConfigException);
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(5, cfg.GetInt("drv", "bad", C::eErrAction_NoThrow, 5));
    }
    EXPECT_TRUE(cfg.GetBool("drv", "yes", C::eErrAction_Throw, false));
    try {
        cfg.GetBool("drv", "maybe", C::eErrAction_Throw, false);
        FAIL();
    }
    catch (CConfigException& e) {
        EXPECT_NE(std::string::npos, e.GetMsg().find(": maybe. ")) << e.GetMsg();
    }
    // K stands for 1000 here, so 2K is 2000 and not 2048.
    EXPECT_EQ(2000u, cfg.GetDataSize("drv", "size", C::eErrAction_Throw, 0));
}
