// Alias files, alias-set files, the alias tree over writer-made databases,
// the volume set, and the totals and titles walked over the tree.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include "seqdbalias.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Residues of one sequence, a byte per letter. Writer and fixture both take a vector of these, so
// one value serves as profile source and as stored sequence.
typedef std::vector<std::uint8_t> TSeq;
// Maps a file path to its key and value lists. The value is a vector because a file reached along
// several paths gets one list per path.
typedef std::map<std::string, std::vector<CSeqDBAliasNode::TVarList>> TAliasValues;


// A directory of databases, named by its normalised path since the tree
// resolves symbolic links.
struct SDbDir {
    // Members are built top to bottom and destroyed in reverse: `root` needs `tmp`, `atlas` needs
    // `holder`, and the atlas is gone before the directory object is.
    CTempDir          tmp;
    std::string       root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    CSeqDBAtlasHolder holder{false, nullptr};
    CSeqDBAtlas&      atlas = holder.Get();

    std::string Path(const std::string& name) const { return root + "/" + name; }

    // A one-profile volume whose residues are `n` times the letter 1.
    void Volume(const std::string& name, int n = 3, const std::string& title = "t")
    {
        std::vector<TSeq> seqs(1, TSeq(n, 1));
        // With `n` of 0 the volume has no sequence at all, which differs from a volume with one
        // sequence of length 0. Tests of empty volumes rely on this.
        if (n == 0)
            seqs.clear();
        // Profiles and residues come from the same `seqs`, so the count and length checks in
        // WriteProfileVolume hold.
        WriteProfileVolume(Path(name), ConsensusFixture(seqs), seqs, title);
    }
    // Writes the text exactly as given, unlike WriteAliasFile, so a test can choose blanks, line
    // ends, repeated keys or a missing DBLIST.
    void Alias(const std::string& name, const std::string& text) const
    {
        WriteBytes(Path(name) + ".pal", text);
    }
};

// The alias file with the volume set it names.
struct SOpened {
    // Opens protein databases only. `names` may hold several names separated by blanks. Errors of
    // either step leave the constructor as exceptions.
    SOpened(CSeqDBAtlas& atlas, const std::string& names)
        : alias(new CSeqDBAliasFile(atlas, names, 'p')),
          volset(atlas, alias->GetVolumeNames(), 'p', nullptr, nullptr) {}
    // Must stay declared before `volset`, whose initialiser calls GetVolumeNames() on it; members
    // are initialised in declaration order.
    CRef<CSeqDBAliasFile> alias;
    CSeqDBVolSet          volset;
};

// Sets the current directory for one test and goes back.
class CWorkingDir
{
public:
    // The old directory is read in the initialiser list, before chdir changes it. The current
    // directory belongs to the whole process, so no other thread should depend on it meanwhile.
    explicit CWorkingDir(const std::string& dir) : m_Old(CDir::GetCwd())
    {
        EXPECT_EQ(0, chdir(dir.c_str()));
    }
    ~CWorkingDir() { EXPECT_EQ(0, chdir(m_Old.c_str())); }

private:
    std::string m_Old;
};

}  // namespace

// One file gathers the odd line forms: an indented comment with CR LF, a line starting with a tab,
// a key with no value, a repeated key, a quoted name and a last line without a newline.
TEST(SeqDBAliasFile, LinesKeysAndValues)
{
    SDbDir d;
    d.Volume("a");
    d.Volume("b c");
    d.Volume("e");
    d.Alias("db",
            "   # a comment\r\n"
            "\tTABBED ignored\n"
            "KEY\t  value with\ttab \t \n"
            "ALONE\n"
            "DUP 1\n"
            "DUP 2\n"
            "DBLIST a \"b c\"   e\n"
            "LAST no terminator");
    SOpened db(d.atlas, d.Path("db"));
    TAliasValues afv;
    // Besides db.pal the map receives an entry for each of the volumes a, "b c" and e, and one
    // under "-" for the caller's names: 3 + 1 + 1 = 5.
    db.alias->GetAliasFileValues(afv, db.volset);
    // An ASSERT, because the next line uses operator[] and then element 0; a missing key would
    // create an empty vector and index past its end.
    ASSERT_EQ(1u, afv.count(d.Path("db.pal")));
    const CSeqDBAliasNode::TVarList& v = afv[d.Path("db.pal")][0];
    // The tab after the key separates it from the value, a tab inside the value becomes a blank,
    // and the blanks and tab at the end are dropped.
    EXPECT_EQ("value with tab", v.at("KEY"));
    EXPECT_EQ("", v.at("ALONE"));
    // The later of two lines with the same key wins.
    EXPECT_EQ("2", v.at("DUP"));
    EXPECT_EQ("no terminator", v.at("LAST"));
    EXPECT_EQ(0u, v.count("TABBED"));
    EXPECT_EQ(0u, v.count("#"));
    EXPECT_EQ(0u, v.count(""));
    EXPECT_EQ((std::vector<std::string>{d.Path("a"), d.Path("b c"), d.Path("e")}),
              db.alias->GetVolumeNames());
    // The two volume keys, the alias file and the caller's list.
    EXPECT_EQ(5u, afv.size());
    // The "-" entry carries the caller's string as its DBLIST, and a volume's entry is keyed by
    // its index file and carries the volume title.
    EXPECT_EQ(d.Path("db"), afv.at("-")[0].at("DBLIST"));
    EXPECT_EQ("t", afv.at(d.Path("a.pin"))[0].at("TITLE"));
}

// Sections of index.alx act as alias files: "only" exists nowhere else, while "both" also has a
// file of its own and the section takes precedence over it.
TEST(SeqDBAliasFile, AliasSetFiles)
{
    SDbDir d;
    d.Volume("v1");
    d.Volume("v2");
    d.Alias("both", "TITLE from its own file\nDBLIST v1\n");
    // A section starts where ALIAS_FILE is the first word of a line, blanks before it allowed.
    // Text ahead of the first section is skipped, and a line with the word further in starts no
    // section.
    WriteBytes(d.Path("index.alx"),
               "free text before the first section\n"
               "ALIAS_FILE only.pal\n"
               "TITLE only in the set\n"
               "DBLIST v1 v2\n"
               "not a header: ALIAS_FILE x.pal\n"
               " \tALIAS_FILE both.pal\n"
               "TITLE from the set\n"
               "DBLIST v2\n");
    {
        SOpened only(d.atlas, d.Path("only"));
        EXPECT_EQ("only in the set", only.alias->GetTitle(only.volset));
        EXPECT_EQ(2u, only.alias->GetVolumeNames().size());
    }
    SOpened both(d.atlas, d.Path("both"));
    EXPECT_EQ("from the set", both.alias->GetTitle(both.volset));
    EXPECT_EQ(std::vector<std::string>{d.Path("v2")}, both.alias->GetVolumeNames());

    // The reported offset is that of the faulty header word, not of its line: in the second text
    // "DBLIST v1" and its newline take 10 bytes and two blanks follow, giving 12.
    struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"ALIAS_FILEX bad.pal\nDBLIST v1\n", "Alias set file: syntax error near offset 0."},
        {"DBLIST v1\n  ALIAS_FILE\nDBLIST v1\n", "Alias set file: syntax error near offset 12."},
    };
    for (const auto& b : bad) {
        // A new directory and atlas for each text, so that nothing read from one index.alx can
        // serve the next case.
        SDbDir e;
        e.Volume("v1");
        WriteBytes(e.Path("index.alx"), b.text);
        EXPECT_EQ(std::make_pair(1, std::string(b.message)),
                  ReaderError([&] { CSeqDBAliasFile a(e.atlas, e.Path("bad"), 'p'); }))
            << b.text;
    }
}

TEST(SeqDBAliasTree, VolumesInFileNameOrderAcrossOids)
{
    SDbDir d;
    // Listed out of order: OIDs follow the zero-padded file names.
    const std::vector<SProfileVolume> vols = {{{TSeq(4, 1), TSeq(6, 2)}, "A"},
                                              {{TSeq(5, 3)}, "B"},
                                              {{TSeq(2, 4), TSeq(3, 5), TSeq(7, 6)}, "C"}};
    const std::vector<std::string> paths =
        WriteProfileDatabase(d.root, "pdb", vols, "three volumes");
    // Replaces the pdb.pal just written by WriteProfileDatabase, before anything has opened it,
    // with the order 2, 0, 1 and no title. The returned `paths` stay in numeric order.
    WriteAliasFile(d.Path("pdb"), {VolumeName("pdb", 2), VolumeName("pdb", 0), VolumeName("pdb", 1)},
                   "");
    SOpened db(d.atlas, d.Path("pdb"));
    EXPECT_EQ(paths, db.alias->GetVolumeNames());
    EXPECT_EQ(std::vector<std::string>{d.Path("pdb.pal")}, db.alias->GetAliasNames());
    ASSERT_EQ(3, db.volset.GetNumVols());
    EXPECT_EQ(6, db.volset.GetNumOIDs());
    // The volumes hold 2, 1 and 3 sequences, so they start at OIDs 0, 2 and 3.
    EXPECT_EQ(3, db.volset.GetVolOIDStart(2));

    struct {
        int oid;
        int vol_idx;
        int vol_oid;
        int length;
    } cases[] = {{0, 0, 0, 4}, {1, 0, 1, 6}, {2, 1, 0, 5}, {3, 2, 0, 2}, {5, 2, 2, 7}};
    // OID 5, for example, lies in volume 2, which starts at 3; its local OID is 5 - 3 = 2, the
    // sequence of 7 residues.
    for (const auto& c : cases) {
        int vol_oid = -1, vol_idx = -1;
        const CSeqDBVol* vol = db.volset.FindVol(c.oid, vol_oid, vol_idx);
        ASSERT_NE(nullptr, vol) << c.oid;
        EXPECT_EQ(c.vol_idx, vol_idx) << c.oid;
        EXPECT_EQ(c.vol_oid, vol_oid) << c.oid;
        const char* p = nullptr;
        EXPECT_EQ(c.length, vol->x_GetSequence(vol_oid, &p)) << c.oid;
    }
    // A start value that no lookup would give shows that a failed FindVol leaves the output alone.
    // OID 6 is one past the end, since the valid ones are 0 to 5.
    int vol_oid = -7, vol_idx = -7;
    EXPECT_EQ(nullptr, db.volset.FindVol(6, vol_oid, vol_idx));
    EXPECT_EQ(nullptr, db.volset.FindVol(-1, vol_oid, vol_idx));
    EXPECT_EQ(-7, vol_oid);

    EXPECT_EQ(6, db.alias->GetNumSeqs(db.volset));
    // 4 + 6 + 5 + 2 + 3 + 7 residues.
    EXPECT_EQ(27u, db.alias->GetTotalLength(db.volset));
    // Titles follow the listing, OIDs the file names.
    EXPECT_EQ("C; A; B", db.alias->GetTitle(db.volset));
}

// An empty volume starts at the same OID as the one after it. A lookup that stopped at the first
// volume starting at OID 1 would choose x.01, which has no sequence to give.
TEST(SeqDBAliasTree, EmptyVolumeInTheMiddle)
{
    SDbDir d;
    d.Volume("x.00", 10);
    d.Volume("x.01", 0);
    d.Volume("x.02", 5);
    WriteAliasFile(d.Path("x"), {"x.00", "x.01", "x.02"}, "");
    SOpened db(d.atlas, d.Path("x"));
    // Each volume holds one sequence here (or none): ranges [0,1) [1,1) [1,2).
    int vol_oid = -1, vol_idx = -1;
    ASSERT_NE(nullptr, db.volset.FindVol(1, vol_oid, vol_idx));
    EXPECT_EQ(2, vol_idx);
    EXPECT_EQ(0, vol_oid);
    EXPECT_EQ(2, db.volset.GetNumOIDs());
}

TEST(SeqDBAliasTree, NameResolution)
{
    SDbDir d;
    d.Volume("nr");
    d.Volume("v");
    d.Alias("nr", "DBLIST nr\n");                    // its own volume, not itself
    d.Alias("twice", "DBLIST v v nr\n");             // v stored once
    d.Alias("upper", "DBLIST twice v\n");
    {
        SOpened nr(d.atlas, d.Path("nr"));
        // Volume nr exists beside nr.pal, so the name inside nr.pal leads to the volume and there
        // is no recursion. Compare sub/nr in the Failures test.
        EXPECT_EQ(std::vector<std::string>{d.Path("nr")}, nr.alias->GetVolumeNames());
    }
    SOpened up(d.atlas, d.Path("upper"));
    // The names come back sorted and without repeats, whichever alias file listed them and however
    // often.
    EXPECT_EQ((std::vector<std::string>{d.Path("nr"), d.Path("v")}), up.alias->GetVolumeNames());
    EXPECT_EQ((std::vector<std::string>{d.Path("nr.pal"), d.Path("twice.pal"),
                                        d.Path("upper.pal")}),
              up.alias->GetAliasNames());
    // A volume named under two alias files counts under both.
    EXPECT_EQ(3, up.alias->GetNumSeqs(up.volset));
    // Checks for 3 OIDs: v and nr through "twice", and v again directly under "upper". Like the
    // sequence count, this walks the tree and does not use the distinct volumes.
    EXPECT_EQ(2, up.alias->GetNumOIDs(up.volset) - 1);

    // Two names: a plain volume and an alias file.
    SOpened two(d.atlas, d.Path("v") + " " + d.Path("nr"));
    EXPECT_EQ((std::vector<std::string>{d.Path("nr"), d.Path("v")}), two.alias->GetVolumeNames());
}

TEST(SeqDBAliasTree, Failures)
{
    SDbDir d;
    d.Volume("v");
    std::filesystem::create_directory(d.Path("sub"));
    // a and b list each other. The volume v in b's list does not rescue the database: the cycle is
    // refused as a whole.
    d.Alias("a", "DBLIST b\n");
    d.Alias("b", "DBLIST v a\n");
    // No volume sub/nr exists, so the path inside the file finds only the alias file itself, a
    // cycle of length one.
    WriteBytes(d.Path("sub/nr.pal"), "DBLIST " + d.Path("sub/nr") + "\n");
    d.Alias("nolist", "TITLE no list\n");
    d.Alias("missing", "DBLIST v gone\n");
    struct {
        std::string names;
        int         code;
        std::string message;
    } cases[] = {
        {d.Path("a"), 1, "Illegal configuration: DB alias files are mutually recursive."},
        {d.Path("sub/nr"), 1, "Illegal configuration: DB alias files are mutually recursive."},
        {d.Path("nolist"), 0,
         "No database names were found in alias file [" + d.Path("nolist") + "]."},
        {"   ", 0, "No database names were passed to CSeqDB::CSeqDB()."},
        {d.Path("missing"), 1,
         "Could not find volume or alias file (gone) referenced in alias file ("
             + d.Path("missing") + ")."},
        {d.Path("nowhere"), 1,
         "No alias or index file found for protein database [" + d.Path("nowhere")
             + "] in search path [" + d.atlas.GetSearchPath() + "]"},
    };
    // Message and code are both compared exactly. For a listed name that is not found, the message
    // gives it as written and adds the path of the alias file that lists it.
    for (const auto& c : cases)
        EXPECT_EQ(std::make_pair(c.code, c.message),
                  ReaderError([&] { CSeqDBAliasFile a(d.atlas, c.names, 'p'); }))
            << c.names;
    EXPECT_TRUE(CSeqDBAliasFile(d.atlas, "", 'p').GetVolumeNames().empty());
}

TEST(SeqDBAliasTree, FilesListedTwiceAtEachLevel)
{
    // l0 lists l1 twice, l1 lists l2 twice, ... and the last lists the
    // volume (stored once there): 2^(k-1) paths to it below k files.
    auto chain = [](SDbDir& d, int files) {
        d.Volume("v", 3);
        for (int i = 0; i < files; ++i) {
            const std::string next = i + 1 < files ? "l" + std::to_string(i + 1) : "v";
            d.Alias("l" + std::to_string(i), "DBLIST " + next + " " + next + "\n");
        }
    };
    SDbDir d;
    // File li is reached along 2^i paths, so 16 files make 1 + 2 + ... + 32768 = 65535 nodes,
    // below the bound of 100000.
    chain(d, 16);
    const auto start = std::chrono::steady_clock::now();
    {
        // 65535 nodes: each file is read once, and every path still counts.
        SOpened db(d.atlas, d.Path("l0"));
        EXPECT_EQ(std::vector<std::string>{d.Path("v")}, db.alias->GetVolumeNames());
        EXPECT_EQ(16u, db.alias->GetAliasNames().size());
        // l15 is reached 2^15 = 32768 times and counts the volume once each time: 32768 sequences
        // and 3 * 32768 = 98304 residues.
        EXPECT_EQ(std::int64_t(1) << 15, db.alias->GetNumSeqs(db.volset));
        EXPECT_EQ(std::uint64_t(3) << 15, db.alias->GetTotalLength(db.volset));
        TAliasValues values;
        db.alias->GetAliasFileValues(values, db.volset);
        // Repeated paths are not merged here: l15.pal has one value list for each node.
        EXPECT_EQ(std::size_t(1) << 15, values[d.Path("l15.pal")].size());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // One more level passes the bound and is refused at once.
    SDbDir e;
    // 17 files would make 131071 nodes. The short time limit below shows that the refusal does not
    // wait for a costly walk.
    chain(e, 17);
    const auto refused = std::chrono::steady_clock::now();
    EXPECT_EQ(std::make_pair(1, std::string("Illegal configuration: DB alias files form a tree "
                                            "of more than 100000 nodes (an alias file counts "
                                            "each time it is listed).")),
              ReaderError([&] { CSeqDBAliasFile a(e.atlas, e.Path("l0"), 'p'); }));
    EXPECT_LT(std::chrono::steady_clock::now() - refused, std::chrono::seconds(2));
}

TEST(SeqDBAliasTree, ListedNamesComeFromBesideTheAliasFile)
{
    // A stray volume of the same name in the working directory, which the
    // search path (made when the atlas is) starts with.
    CTempDir work_tmp;
    const std::string work = CDirEntry::NormalizePath(work_tmp.Path(), eLinks_Follow);
    const std::vector<TSeq> stray(1, TSeq(9, 1));
    WriteProfileVolume(work + "/v", ConsensusFixture(stray), stray, "stray");
    // Must come before `home`, whose atlas fixes its search path when made. Being declared after
    // `work_tmp`, it also leaves that directory before the temporary directory object is
    // destroyed.
    CWorkingDir cd(work);
    SDbDir home;
    home.Volume("v", 4, "beside the alias file");
    home.Alias("db", "DBLIST v\n");
    {
        SOpened db(home.atlas, home.Path("db"));
        // The stray v has 9 residues and its own title, so both the path and the title tell which
        // of the two volumes was taken.
        EXPECT_EQ(std::vector<std::string>{home.Path("v")}, db.alias->GetVolumeNames());
        EXPECT_EQ("beside the alias file", db.alias->GetTitle(db.volset));
    }
    // The caller's own bare name is still looked for here first.
    SOpened bare(home.atlas, "v");
    EXPECT_EQ(std::vector<std::string>{work + "/v"}, bare.alias->GetVolumeNames());
}

TEST(SeqDBVolSet, MissingSecondVolumeLeavesNoneOpen)
{
    SDbDir d;
    d.Volume("x.00");
    // x.00 opens and x.01 does not exist, so the constructor throws part of the way through. The
    // error names the index file, the volume path with .pin added.
    auto err = ReaderError([&] {
        CSeqDBVolSet set(d.atlas, {d.Path("x.00"), d.Path("x.01")}, 'p', nullptr, nullptr);
    });
    EXPECT_EQ(std::make_pair(1, "Error: File (" + d.Path("x.01.pin") + ") not found."), err);
}

TEST(SeqDBAliasTotals, StatedValuesStandForWhatIsBelow)
{
    SDbDir d;
    d.Volume("v1", 3, "A");
    d.Volume("v2", 4, "");
    d.Volume("v3", 5, "B");
    d.Alias("plain", "DBLIST v1 v2 v3\n");
    // NSEQ and LENGTH deliberately disagree with v1, which holds 1 sequence of 3 residues, so a
    // result shows whether it came from the file or from the volume.
    d.Alias("child", "NSEQ 100\nLENGTH 1000\nMEMB_BIT 1\nSTATS_NSEQ 3000000000\nDBLIST v1\n");
    d.Alias("child2", "MEMB_BIT 2\nSTATS_TOTLEN 70\nMIN_SEQ_LENGTH 2\nDBLIST v2\n");
    d.Alias("upper", "NSEQ 7\nDBLIST child child2\n");
    d.Alias("big", "DBLIST child child\n");

    SOpened plain(d.atlas, d.Path("plain"));
    EXPECT_EQ(3, plain.alias->GetNumSeqs(plain.volset));
    EXPECT_EQ(12u, plain.alias->GetTotalLength(plain.volset));
    EXPECT_EQ(12u, plain.alias->GetVolumeLength(plain.volset));
    // Statistics totals come from STATS_ keys alone; without them the answer is 0 and not the real
    // count.
    EXPECT_EQ(0, plain.alias->GetNumSeqsStats(plain.volset));
    EXPECT_EQ(0u, plain.alias->GetTotalLengthStats(plain.volset));
    EXPECT_EQ(0, plain.alias->GetMembBit(plain.volset));
    EXPECT_EQ(0, plain.alias->GetMinLength(plain.volset));
    // The empty title adds neither text nor a separator.
    EXPECT_EQ("A; B", plain.alias->GetTitle(plain.volset));

    SOpened up(d.atlas, d.Path("upper"));
    EXPECT_EQ(7, up.alias->GetNumSeqs(up.volset));
    // "upper" states no LENGTH, so its children are added: 1000 stated by child and the 4 residues
    // of v2 below child2.
    EXPECT_EQ(1004u, up.alias->GetTotalLength(up.volset));
    EXPECT_EQ(2, up.alias->GetNumOIDs(up.volset));
    // Volume length and OID count ignore stated values: 3 + 4 = 7 residues here, and 1 + 1 OIDs
    // above, although child claims 100 sequences.
    EXPECT_EQ(7u, up.alias->GetVolumeLength(up.volset));
    EXPECT_EQ(2, up.alias->GetMembBit(up.volset));
    EXPECT_EQ(70u, up.alias->GetTotalLengthStats(up.volset));
    // The volume below child states no minimum and counts as 0.
    EXPECT_EQ(0, up.alias->GetMinLength(up.volset));
    SOpened c2(d.atlas, d.Path("child2"));
    EXPECT_EQ(2, c2.alias->GetMinLength(c2.volset));

    // Statistics counts pass 2^31 whole.
    SOpened big(d.atlas, d.Path("big"));
    // child is listed twice, so 3000000000 counts twice. The sum is also beyond an unsigned 32-bit
    // integer, so it needs 64 bits.
    EXPECT_EQ(6000000000LL, big.alias->GetNumSeqsStats(big.volset));
    EXPECT_EQ(3000000000LL, up.alias->GetNumSeqsStats(up.volset));

    d.Alias("badnum", "NSEQ many\nDBLIST v1\n");
    // Opening succeeds; a value is converted to a number only when its total is asked for, and the
    // failure is a CStringException, which ReaderError would not catch.
    SOpened bad(d.atlas, d.Path("badnum"));
    EXPECT_THROW(bad.alias->GetNumSeqs(bad.volset), CStringException);
}

// A counted total of 0 residues over volumes that hold some is refused,
// naming the file; one not counted, or over empty volumes, is not.
TEST(SeqDBAliasTotals, StatedLengthOfNoResidues)
{
    SDbDir d;
    d.Volume("v1", 3);
    d.Volume("v2", 4);
    d.Volume("empty", 0);
    d.Alias("zero", "LENGTH 0\nDBLIST v1\n");
    d.Alias("zeros", "NSEQ 1\nLENGTH 000\nDBLIST v1 v2\n");
    d.Alias("beside", "DBLIST zero v2\n");
    d.Alias("over", "LENGTH 10\nDBLIST zero\n");
    d.Alias("nothing", "LENGTH 0\nDBLIST empty\n");
    d.Alias("small", "LENGTH 1\nDBLIST v1\n");
    // Builds the expected error: code 1, the alias file that states the 0, and the residues its
    // volumes really hold.
    const auto damaged = [&](const std::string& name, int held) {
        return std::make_pair(1, "Error: File (" + d.Path(name)
                                     + ".pal) is damaged: its total length (LENGTH) of 0 "
                                       "residues disagrees with the "
                                     + std::to_string(held) + " its volumes hold.");
    };
    // "beside" blames zero.pal, the file with the bad value. "over" passes because its own LENGTH
    // ends the walk before zero.pal counts. "small" passes too: 1 stated over 3 held is accepted,
    // as only a total of 0 is checked. "000" reads as 0, over 3 + 4 = 7 residues.
    const struct {
        const char*                 name;
        std::pair<int, std::string> error;
        std::uint64_t               total;
    } cases[] = {
        {"zero", damaged("zero", 3), 0},
        {"zeros", damaged("zeros", 7), 0},
        {"beside", damaged("zero", 3), 0},
        {"over", {-1, "no error"}, 10},
        {"nothing", {-1, "no error"}, 0},
        {"small", {-1, "no error"}, 1},
    };
    for (const auto& c : cases) {
        SOpened db(d.atlas, d.Path(c.name));
        // Reset for each case; when GetTotalLength throws, the assignment is never reached and the
        // value stays 0.
        std::uint64_t total = 0;
        EXPECT_EQ(c.error, ReaderError([&] { total = db.alias->GetTotalLength(db.volset); }))
            << c.name;
        EXPECT_EQ(c.total, total) << c.name;
    }
    // The program's open of the database says the same.
    EXPECT_EQ(damaged("zero", 3), ReaderError([&] { CSeqDB db(d.Path("zero"), CSeqDB::eProtein); }));
}

TEST(SeqDBAliasTotals, WhenTotalsNeedAScan)
{
    // A GI, TI or Seq-id list calls for a scan unless both NSEQ and LENGTH are stated at that file
    // or above it; one of them is not enough. An OID list alone does not call for one. The list
    // files are never written, so the answer must come from the keys.
    struct {
        const char* child;
        const char* top;
        bool        scan;
    } cases[] = {
        {"GILIST g\nNSEQ 1\nLENGTH 2\n", "", false},
        {"GILIST g\nNSEQ 1\n", "", true},
        {"TILIST t\n", "", true},
        {"SEQIDLIST s\n", "", true},
        {"GILIST g\n", "NSEQ 1\nLENGTH 2\n", false},
        {"OIDLIST o\nFIRST_OID 2\nMEMB_BIT 1\n", "", false},
    };
    for (const auto& c : cases) {
        SDbDir d;
        d.Volume("v");
        d.Alias("child", std::string(c.child) + "DBLIST v\n");
        d.Alias("top", std::string(c.top) + "DBLIST child\n");
        SOpened db(d.atlas, d.Path("top"));
        EXPECT_EQ(c.scan, db.alias->NeedTotalsScan(db.volset)) << c.child << "|" << c.top;
    }
}

TEST(SeqDBAliasTotals, MaskListOfASingleAliasFile)
{
    SDbDir d;
    d.Volume("v");
    d.Alias("masked", "MASKLIST one \"two words\"\nDBLIST v\n");
    d.Alias("plain", "DBLIST v\n");
    // The mask list is given only if the caller names exactly one database and it is an alias
    // file. A second name hides the list even though the first has one.
    struct {
        std::string              names;
        bool                     has;
        std::vector<std::string> list;
    } cases[] = {
        {d.Path("masked"), true, {"one", "two words"}},
        {d.Path("masked") + " " + d.Path("plain"), false, {"untouched"}},
        {d.Path("v"), false, {"untouched"}},
        {d.Path("plain"), false, {"untouched"}},
    };
    for (const auto& c : cases) {
        CSeqDBAliasFile a(d.atlas, c.names, 'p');
        EXPECT_EQ(c.has, a.HasGiMask()) << c.names;
        // A preset entry tells two outcomes apart: a list that is found replaces the contents, and
        // without one the argument is left as it was.
        std::vector<std::string> list = {"untouched"};
        a.GetMaskList(list);
        EXPECT_EQ(c.list, list) << c.names;
    }
}

// No title is asked for before the threads start, so their calls are the first ones and may
// overlap on whatever the alias file or volumes set up on first use.
TEST(SeqDBAliasTotals, FirstTitlesFromManyThreads)
{
    SDbDir d;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back(VolumeName("t", i));
        d.Volume(names.back(), 2, "volume " + std::to_string(i));
    }
    WriteAliasFile(d.Path("t"), names, "");
    SOpened db(d.atlas, d.Path("t"));
    // Sized in advance: each thread writes its own element, so the vector must not grow while they
    // run. The index is captured by value because the loop changes it.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = db.alias->GetTitle(db.volset); });
    // All threads are joined before `seen` is read and before `db`, which they hold by reference,
    // goes away.
    for (auto& t : threads)
        t.join();
    for (const std::string& s : seen)
        EXPECT_EQ(seen[0], s);
    // Position 0 means the title starts with these volumes in listing order; 0u alone would not
    // match a text found further in.
    EXPECT_EQ(0u, seen[0].find("volume 0; volume 1; "));
}

TEST(SeqDBWriter, ProfileDatabaseMatchesItsProfileFiles)
{
    SDbDir d;
    const std::vector<TSeq> consensus = {{1, 2, 3, 4}, {5, 6}, {7, 8, 9, 10, 11, 12, 13}};
    const SRpsFixture fixture = ConsensusFixture(consensus);
    WriteProfileVolume(d.Path("w"), fixture, consensus, "written", "Mar 4, 2026  1:02 AM");
    for (const char* ext : {".rps", ".loo", ".aux", ".freq", ".pin", ".phr", ".psq"})
        EXPECT_TRUE(std::filesystem::exists(d.Path("w") + ext)) << ext;
    // Both files hold only the 4 bytes of the fixture's magic number.
    for (const char* ext : {".wcounts", ".obsr"})
        EXPECT_EQ(4u, std::filesystem::file_size(d.Path("w") + ext)) << ext;
    // Without non-ordinal ids there is no string index.
    EXPECT_FALSE(std::filesystem::exists(d.Path("w.psi")));

    // Taken before the volume is made, since the constructor and GetSeqLengthProt both receive it;
    // as the earlier local it is also destroyed after the volume.
    CSeqDBLockHold locked(d.atlas);
    CSeqDBVol vol(d.atlas, d.Path("w"), 'p', nullptr, nullptr, 0, locked);
    // The engine's rows: each profile and its separator row.
    const std::vector<std::int32_t> offsets = fixture.Offsets();
    // The residues number 4 + 2 + 7 = 13 and three separator rows are added, so the last offset is
    // 16. With offsets 0, 5, 8 and 16, profile 1 has 8 - 5 - 1 = 2 residues.
    EXPECT_EQ(std::uint64_t(offsets.back()), vol.GetVolumeLength() + vol.GetNumOIDs());
    EXPECT_EQ("Mar 4, 2026  1:02 AM", vol.GetDate());
    for (int k = 0; k < vol.GetNumOIDs(); ++k)
        EXPECT_EQ(offsets[k + 1] - offsets[k] - 1, vol.GetSeqLengthProt(k, locked));

    // The third consensus has 1 residue where its profile has 7; the next call gives one consensus
    // for three profiles. Both checks run before the first file is written.
    EXPECT_THROW(WriteProfileVolume(d.Path("bad"), fixture, {{1, 2, 3}, {5, 6}, {7}}, "t"),
                 std::runtime_error);
    EXPECT_THROW(WriteProfileVolume(d.Path("bad"), fixture, {{1, 2, 3, 4}}, "t"),
                 std::runtime_error);
}
