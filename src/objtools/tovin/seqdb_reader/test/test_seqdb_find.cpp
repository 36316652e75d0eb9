// Finding databases under a directory and removing a database's files.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdb_find.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// nr (an alias of nr.00 and nr.01), xnr.00 whose name holds "nr.00",
// the nucleotide nt, and a directory named like an index file holding
// inner, with a link back to the top.
struct SDbTree {
    CTempDir    tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    SDbTree()
    {
        const std::vector<std::vector<std::uint8_t>> res(1, std::vector<std::uint8_t>(4, 5));
        for (const char* v : {"nr.00", "nr.01", "xnr.00"})
            WriteProteinVolume(root + "/" + v, res, v);
        WriteAliasFile(root + "/nr", {"nr.00", "nr.01"}, "nr");
        WriteNucleotideVolume(root + "/nt", {AllAdenine(8)});
        CDir(root + "/sub.pin").Create();
        WriteProteinVolume(root + "/sub.pin/inner", res, "inner");
        EXPECT_EQ(0, symlink(root.c_str(), (root + "/sub.pin/loop").c_str()));
    }
    std::string Q(const std::string& name) const { return "\"" + root + "/" + name + "\""; }
};

std::vector<std::string> s_Names(const std::vector<SSeqDBInitInfo>& found)
{
    std::vector<std::string> names;
    for (const SSeqDBInitInfo& f : found)
        names.push_back(f.m_DbName + (f.m_MoleculeType == CSeqDB::eNucleotide ? ":n" : ":p"));
    return names;
}

}  // namespace

TEST(SeqDBFind, FindsDatabasesByTypeAliasAndRedundancy)
{
    SDbTree t;
    struct SCase {
        const char* type;
        bool alias, redundant, recurse;
        std::vector<std::string> expected;
    } cases[] = {
        // Only the parts nr lists go; xnr.00 merely contains a listed name.
        {"prot", true, true, false, {t.Q("nr") + ":p", t.Q("xnr.00") + ":p"}},
        {"prot", true, false, false,
         {t.Q("nr") + ":p", t.Q("nr.00") + ":p", t.Q("nr.01") + ":p", t.Q("xnr.00") + ":p"}},
        {"prot", false, false, false,
         {t.Q("nr.00") + ":p", t.Q("nr.01") + ":p", t.Q("xnr.00") + ":p"}},
        {"nucl", true, true, false, {t.Q("nt") + ":n"}},
        // Not exactly "prot": both kinds.
        {"Prot", false, false, false,
         {t.Q("nr.00") + ":p", t.Q("nr.01") + ":p", t.Q("nt") + ":n", t.Q("xnr.00") + ":p"}},
        // The directory sub.pin is walked, not reported; the link back to
        // the top ends the walk instead of looping.
        {"prot", false, false, true,
         {t.Q("nr.00") + ":p", t.Q("nr.01") + ":p", t.Q("sub.pin/inner") + ":p",
          t.Q("xnr.00") + ":p"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.alias ? " alias" : "")
                     + (c.redundant ? " redundant" : "") + (c.recurse ? " recurse" : ""));
        EXPECT_EQ(c.expected,
                  s_Names(FindTovinDBs(t.root, c.type, c.recurse, c.alias, c.redundant)));
    }
}

TEST(SeqDBFind, DeleteWithUnknownTypeRemovesTheProteinFilesOfAnOpenDatabase)
{
    SDbTree t;
    {
        CSeqDB open_db(t.root + "/nr", CSeqDB::eProtein);
        EXPECT_TRUE(DeleteTovinDb(t.root + "/nr", CSeqDB::eUnknown));
        // Still readable through its mappings.
        EXPECT_EQ(2, open_db.GetNumSeqs());
    }
    for (const char* f : {"nr.pal", "nr.00.pin", "nr.00.psq", "nr.01.phr"})
        EXPECT_FALSE(CFile(t.root + "/" + f).Exists()) << f;
    EXPECT_TRUE(CFile(t.root + "/xnr.00.pin").Exists());
    EXPECT_FALSE(DeleteTovinDb(t.root + "/nr", CSeqDB::eUnknown));
    EXPECT_FALSE(DeleteTovinDb(t.root + "/missing", CSeqDB::eProtein));
    EXPECT_TRUE(DeleteTovinDb(t.root + "/nt", CSeqDB::eNucleotide));
    EXPECT_FALSE(CFile(t.root + "/nt.nin").Exists());
}
