// The filters of alias files and the filter tree cut down per volume.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include "seqdbalias.hpp"

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Writes small alias files beside real volumes, then checks how their filtering keys become a
// filter tree and what is left of that tree for one volume. SFilterDir supplies volumes x, y and z
// and an atlas; a test adds an alias file, opens it through CSeqDBAliasFile, takes GetFilterTree
// and calls Specialize with a volume's base path. Volumes and alias files have to be on disk
// before the alias object that names them is built.
struct SFilterDir {
    CTempDir          tmp;
    // The tests compare paths as strings, so links in the temporary directory's name are resolved
    // once here. tmp must stay declared before root, since members are initialised in declaration
    // order.
    std::string       root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    CSeqDBAtlasHolder holder{false, nullptr};
    CSeqDBAtlas&      atlas = holder.Get();

    SFilterDir()
    {
        for (const char* v : {"x", "y", "z"}) {
            std::vector<std::vector<std::uint8_t>> seqs(2, std::vector<std::uint8_t>(3, 1));
            WriteProfileVolume(Path(v), ConsensusFixture(seqs), seqs, v);
        }
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
};

}  // namespace

TEST(SeqDBFilterTree, AliasKeysBecomeFilters)
{
    typedef std::vector<std::pair<std::string, std::string>> TKeys;
    struct SCase {
        TKeys                       keys;
        CSeqDB_AliasMask::EMaskType type;
        int                         begin, end, bit;
        std::string                 file;
    };
    // FIRST_OID counts from one and LAST_OID is inclusive, while the mask holds a zero-based,
    // half-open range: 1 to 100 gives begin 0 and end 100, and FIRST_OID 5 alone gives 4 up to the
    // largest int. FIRST_OID 0 also gives begin 0, not -1.
    const SCase cases[] = {
        {{{"FIRST_OID", "1"}, {"LAST_OID", "100"}}, CSeqDB_AliasMask::eOidRange, 0, 100, 0, ""},
        {{{"FIRST_OID", "0"}, {"LAST_OID", "3"}}, CSeqDB_AliasMask::eOidRange, 0, 3, 0, ""},
        {{{"FIRST_OID", "5"}}, CSeqDB_AliasMask::eOidRange, 4, 2147483647, 0, ""},
        {{{"LAST_OID", "20"}}, CSeqDB_AliasMask::eOidRange, 0, 20, 0, ""},
        {{{"MEMB_BIT", "3"}}, CSeqDB_AliasMask::eMemBit, 0, 0, 3, ""},
        {{{"GILIST", "g.gil"}}, CSeqDB_AliasMask::eGiList, 0, 0, 0, "g.gil"},
        {{{"TILIST", "t.til"}}, CSeqDB_AliasMask::eTiList, 0, 0, 0, "t.til"},
        {{{"SEQIDLIST", "s.sil"}}, CSeqDB_AliasMask::eSiList, 0, 0, 0, "s.sil"},
        {{{"OIDLIST", "o m.msk"}}, CSeqDB_AliasMask::eOidList, 0, 0, 0, "o m.msk"},
    };
    for (const SCase& c : cases) {
        SFilterDir d;
        WriteAliasFile(d.Path("f"), {"x"}, "f", c.keys);
        CSeqDBAliasFile alias(d.atlas, d.Path("f"), 'p');
        ASSERT_TRUE(alias.HasFilters()) << c.keys[0].first;
        // Asked again: the filters are not added twice.
        ASSERT_TRUE(alias.HasFilters());
        CRef<CSeqDB_FilterTree> tree = alias.GetFilterTree()->Specialize(d.Path("x"));
        ASSERT_TRUE(tree.NotEmpty());
        ASSERT_EQ(1u, tree->GetFilters().size()) << c.keys[0].first;
        const CSeqDB_AliasMask& m = *tree->GetFilters().front();
        EXPECT_EQ(c.type, m.GetType()) << c.keys[0].first;
        EXPECT_EQ(c.begin, m.GetBegin()) << c.keys[0].first;
        EXPECT_EQ(c.end, m.GetEnd()) << c.keys[0].first;
        EXPECT_EQ(c.bit, m.GetMemBit()) << c.keys[0].first;
        // A list name is resolved against the alias file's directory. The OIDLIST value "o m.msk"
        // stays one name despite its space, unlike the identifier lists in the next test.
        EXPECT_EQ(c.file.empty() ? "" : d.Path(c.file), m.GetPath().GetPathStr());
    }
}

TEST(SeqDBFilterTree, ListKeysNamingTwoFilesAreRefused)
{
    for (const char* key : {"GILIST", "TILIST", "SEQIDLIST"}) {
        SFilterDir d;
        WriteAliasFile(d.Path("f"), {"x"}, "f", {{key, "a.lst b.lst"}});
        CSeqDBAliasFile alias(d.atlas, d.Path("f"), 'p');
        // The constructor has already succeeded outside the lambda; the refusal comes when the
        // filters are first asked for.
        const auto err = ReaderError([&] { alias.HasFilters(); });
        EXPECT_EQ(CSeqDBException::eFileErr, err.first);
        // The message shortens the key: GILIST and TILIST give their first two letters, SEQIDLIST
        // gives SEQID.
        const std::string kind = key == std::string("SEQIDLIST") ? "SEQID" : std::string(key, 2);
        EXPECT_EQ("Alias file (" + d.Path("f.pal") + ") has multiple " + kind
                      + " lists (a.lst b.lst).",
                  err.second);
    }
}

TEST(SeqDBFilterTree, SpecializeKeepsWhatConcernsTheVolume)
{
    SFilterDir d;
    // Plain volumes: no filter, and a volume's tree is the top holding it.
    {
        CSeqDBAliasFile alias(d.atlas, d.Path("x") + " " + d.Path("y"), 'p');
        EXPECT_FALSE(alias.HasFilters());
        CRef<CSeqDB_FilterTree> top = alias.GetFilterTree();
        EXPECT_FALSE(top->HasFilter());
        CRef<CSeqDB_FilterTree> x = top->Specialize(d.Path("x"));
        ASSERT_TRUE(x.NotEmpty());
        EXPECT_EQ("-", x->GetName());
        ASSERT_EQ(1u, x->GetVolumes().size());
        EXPECT_EQ(d.Path("x"), x->GetVolumes()[0].GetBasePathStr());
        EXPECT_TRUE(x->GetNodes().empty());
        // A volume the tree does not mention gives a null reference, not an empty tree.
        EXPECT_TRUE(top->Specialize(d.Path("z")).Empty());
    }
    // One filtering alias file over x and y: the alias level alone.
    WriteAliasFile(d.Path("g"), {"x", "y"}, "g", {{"GILIST", "g.gil"}});
    {
        CSeqDBAliasFile alias(d.atlas, d.Path("g"), 'p');
        CRef<CSeqDB_FilterTree> top = alias.GetFilterTree();
        EXPECT_TRUE(top->HasFilter());
        CRef<CSeqDB_FilterTree> x = top->Specialize(d.Path("x"));
        ASSERT_TRUE(x.NotEmpty());
        // The name is the alias file's path and not "-": the top level held nothing but this one
        // node, so it is dropped.
        EXPECT_EQ(d.Path("g.pal"), x->GetName());
        ASSERT_EQ(1u, x->GetFilters().size());
        EXPECT_EQ(CSeqDB_AliasMask::eGiList, x->GetFilters()[0]->GetType());
        ASSERT_EQ(1u, x->GetVolumes().size());
        EXPECT_EQ(d.Path("x"), x->GetVolumes()[0].GetBasePathStr());
        EXPECT_TRUE(top->Specialize(d.Path("z")).Empty());
    }
    // x named directly and through the filter: both mentions stay.
    {
        CSeqDBAliasFile alias(d.atlas, d.Path("x") + " " + d.Path("g"), 'p');
        CRef<CSeqDB_FilterTree> x = alias.GetFilterTree()->Specialize(d.Path("x"));
        ASSERT_TRUE(x.NotEmpty());
        // The direct mention sits on the top level without a filter, the filtered one in a child
        // node. Merging them would wrongly apply the GI list to the direct mention.
        EXPECT_TRUE(x->GetFilters().empty());
        ASSERT_EQ(1u, x->GetVolumes().size());
        ASSERT_EQ(1u, x->GetNodes().size());
        EXPECT_EQ(1u, x->GetNodes()[0]->GetFilters().size());
        EXPECT_EQ(d.Path("x"), x->GetNodes()[0]->GetVolumes().at(0).GetBasePathStr());
    }
}
