// The indexed search adapter on small nucleotide databases with index
// volumes written for the test: choosing the generation, partial indexes,
// the old-style names, lazy loading across threads and the index set-up.

#include <algo/tovin/api/tovin_dbindex.hpp>

#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>
#include <corelib/vornfile.hpp>

#include "dbindex_writer.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// 36 bases, a multiple of four, so s_Packed fills nine whole bytes and has nothing left over. It
// is also longer than the word size of 16 used by SQueryBatch, so a query equal to it can give
// seeds.
const std::string kSeq = "ACGTTGCAGGATCCATTTTGCAACGTAGCTTTTGCA";

// One directory per test name keeps the volumes and index files of different tests apart.
std::string s_Dir(const std::string& name)
{
    const std::string dir = ::testing::TempDir() + "dbindex_adapter_" + name;
    CDir(dir).CreatePath();
    return dir;
}

// Packs four bases to a byte, the first in the two highest bits, and closes with a byte holding
// the count of bases in an unfinished group. For kSeq that is nine bytes and then 0.
seqdb_test::SNucleotideSeq s_Packed(const std::string& bases)
{
    seqdb_test::SNucleotideSeq s;
    // Written as i + 4 <= size() because size() - 4 would wrap around for a string shorter than
    // four bases.
    for (size_t i = 0; i + 4 <= bases.size(); i += 4) {
        unsigned char b = 0;
        for (size_t k = 0; k < 4; ++k)
            b |= dbindex_test::Code(bases[i + k]) << (6 - 2 * k);
        s.packed += char(b);
    }
    s.packed += char(bases.size() % 4);
    return s;
}

/// A database volume of `n` copies of kSeq; with `index`, its super header
/// and one index volume of `index_seqs` subjects.
void s_Volume(const std::string& base, int n, bool index, int index_seqs = -1)
{
    std::vector<seqdb_test::SNucleotideSeq> seqs(size_t(n), s_Packed(kSeq));
    seqdb_test::WriteNucleotideVolume(base, seqs);
    if (!index)
        return;
    dbindex_test::SVolumeSpec spec;
    spec.hkey_width = 4;
    spec.stride = 1;
    spec.ws_hint = 4;
    // A negative index_seqs means as many subjects as the volume has. Another number makes the
    // index disagree with its volume, while the super header is still given n.
    spec.subjects.assign(size_t(index_seqs < 0 ? n : index_seqs), kSeq);
    dbindex_test::WriteFile(base + ".00.idx", dbindex_test::VolumeBytes(spec));
    dbindex_test::WriteFile(base + ".shd",
                            dbindex_test::SuperHeaderBytes(0, 1, Uint4(n), 1));
}

// Writes an alias that joins volumes into one database. The order of vols fixes the subject
// numbers: each volume's first one is the sum of the sizes before it.
void s_Alias(const std::string& path, const std::vector<std::string>& vols)
{
    std::ofstream out(path + ".nal");
    out << "DBLIST";
    for (const std::string& v : vols)
        out << " " << v;
    out << "\n";
}

TEST(DbIndexAdapter, NoIndexAnywhere)
{
    const std::string dir = s_Dir("none");
    s_Volume(dir + "/db", 2, false);
    bool partial = true;
    // With false as second argument the new style is tried first and then the old one, so the
    // error text holds both messages.
    const std::string both = DbIndexInit(dir + "/db", false, partial);
    // The failed new style leaves its mark: every volume fell back.
    EXPECT_TRUE(partial);
    // The new style's text, a newline, the old style's.
    const size_t new_text = both.find("no database volume has an index");
    const size_t old_text = both.find("no index file specified or index '" + dir + "/db*' not found.");
    ASSERT_NE(std::string::npos, new_text) << both;
    ASSERT_NE(std::string::npos, old_text) << both;
    EXPECT_LT(new_text, old_text);
    // With true the new style is not tried. Its part of the text stays empty, and the separating
    // newline becomes the first character.
    const std::string old_only = DbIndexInit(dir + "/db", true, partial);
    EXPECT_EQ('\n', old_only[0]);
    EXPECT_EQ(std::string::npos, old_only.find("no database volume has an index"));
}

TEST(DbIndexAdapter, PartialIndexes)
{
    const std::string dir = s_Dir("partial");
    s_Volume(dir + "/va", 2, true);
    s_Volume(dir + "/vb", 3, false);
    s_Volume(dir + "/vc", 2, true, 3);   // the index covers 3 subjects, the volume 2
    // Subject numbers: va has 0 and 1, vb has 2 to 4, vc has 5 and 6.
    s_Alias(dir + "/db", {dir + "/va", dir + "/vb", dir + "/vc"});
    bool partial = false;
    // An empty string means success: one usable volume is enough, and the fallback of the others
    // is reported through partial.
    ASSERT_EQ("", DbIndexInit(dir + "/db", false, partial));
    EXPECT_TRUE(partial);
    auto* idb = dynamic_cast<CIndexedDb_New*>(CIndexedDb::Index_Set_Instance.GetPointer());
    ASSERT_NE(nullptr, idb);
    const auto& table = idb->GetVolumeTable();
    ASSERT_EQ(3u, table.size());
    EXPECT_TRUE(table[0].indexed);
    EXPECT_FALSE(table[1].indexed);
    // An index file exists for vc, but it counts 3 subjects against the volume's 2, so the volume
    // is treated as having no index.
    EXPECT_FALSE(table[2].indexed);
    EXPECT_EQ(5u, table[2].first_oid);
    // Two subjects of the indexed volume and one from each volume without a usable index.
    for (int oid : {0, 1, 2, 6}) {
        // Starting from -2 the check only answers: the value stays as it is and no volume is
        // loaded. The tests below start from -1 and do see volumes load.
        int scratch = -2;
        // 1 is the answer for a subject in an indexed volume, 2 for one in a volume that has to be
        // searched without an index.
        EXPECT_EQ(oid < 2 ? 1 : 2, idb->CheckOid(oid, &scratch)) << oid;
        EXPECT_EQ(-2, scratch);
        EXPECT_FALSE(idb->IsLoaded(0));
    }
}

TEST(DbIndexAdapter, OldStyleNames)
{
    const std::string dir = s_Dir("old");
    // Only volumes 03 and 05 exist. Their content does not matter, since the test looks at which
    // names are found.
    for (int v : {3, 5})
        dbindex_test::WriteFile(dir + "/base.0" + std::to_string(v) + ".idx", "x");
    // The numbers behind the x field bound the volume numbers: 3 to 7 finds 03 and 05, -3 to 4
    // finds 03 alone, and 4 to -2 is empty. Without numbers both files are found.
    const struct { std::string spec; size_t files; } cases[] = {
        {dir + "/base,x,3,7", 2},
        {dir + "/base,3,7", 0},
        {dir + "/base", 2},
        {dir + "/base,x,-3,4", 1},
        {dir + "/base,x,4,-2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        // A specification that matches no file makes the constructor throw instead of leaving an
        // empty list.
        if (c.files == 0) {
            EXPECT_THROW(CIndexedDb_Old idb(c.spec), tovindbindex::CDbIndex_Exception);
        } else {
            EXPECT_EQ(c.files, CIndexedDb_Old(c.spec).GetIndexFiles().size());
        }
    }
}

// The query kSeq with the options the search callback takes. blk.sequence points into letters, so
// letters must not change size, and a copy of the struct would still point into the original.
struct SQueryBatch
{
    SQueryBatch(void)
    {
        // One base code per byte, unlike the packed form written to the database volumes.
        for (char c : kSeq)
            letters.push_back(Uint1(dbindex_test::Code(c)));
        blk.sequence = letters.data();
        blk.length = int(letters.size());
        locs.Reset(new CTovinSeqLocWrap(nullptr));
        // The interval is closed: 0 to 35 covers the whole query.
        TovinSeqLocNew(&locs->m_Locations, 0, int(letters.size()) - 1);
        lut.word_size = 16;
        word.window_size = 0;
    }
    std::vector<Uint1>     letters;
    TOVIN_SequenceBlk      blk{};
    CRef<CTovinSeqLocWrap> locs;
    LookupTableOptions     lut{};
    TovinInitialWordOptions word{};
};

// Two searching threads are played by one real thread, so the moments of loading and unloading can
// be checked step by step. Volumes v0, v1 and v2 hold subjects 0-1, 2-3 and 4-5.
TEST(DbIndexAdapter, VolumesLoadOnceAndGoWhenEveryThreadHasPassed)
{
    const std::string dir = s_Dir("lazy");
    std::vector<std::string> vols;
    for (int v = 0; v < 3; ++v) {
        vols.push_back(dir + "/v" + std::to_string(v));
        s_Volume(vols.back(), 2, true);
    }
    s_Alias(dir + "/db", vols);
    bool partial = true;
    ASSERT_EQ("", DbIndexInit(dir + "/db", false, partial));
    EXPECT_FALSE(partial);
    SetUpDbIndexCallbacks();
    LookupTableWrap wrap{};
    SQueryBatch q;
    // Hooks the index callbacks into wrap; the calls further down go through them.
    GetDbIndexSetQueryInfoFn()(&wrap, q.locs);
    ASSERT_NE(nullptr, wrap.index_oid_check);
    GetDbIndexSetUsingThreadsFn()(true);
    GetDbIndexRunSearchFn()(&q.blk, &q.lut, &q.word);
    // A volume can be released only after this many threads have moved past it, so the count must
    // equal the number of markers used below.
    GetDbIndexSetNumThreadsFn()(2);
    auto* idb = dynamic_cast<CIndexedDb_New*>(CIndexedDb::Index_Set_Instance.GetPointer());
    ASSERT_NE(nullptr, idb);
    EXPECT_EQ(2u, idb->GetNumThreads());

    // Each variable is one thread's record of the volume it is in; -1 means it has not entered one
    // yet.
    int a = -1, b = -1;
    EXPECT_EQ(1, wrap.index_oid_check(0, &a));   // every subject is the query
    EXPECT_TRUE(idb->IsLoaded(0));
    // Thread b goes straight to v2 and so counts as past v0 and v1 without having searched them.
    EXPECT_EQ(1, wrap.index_oid_check(4, &b));
    EXPECT_TRUE(idb->IsLoaded(0));   // thread a is still there
    EXPECT_TRUE(idb->IsLoaded(2));
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    // 16 is the word size set in SQueryBatch.
    EXPECT_EQ(16, wrap.indexed_db_reader(4, 0, hits));
    EXPECT_GT(hits->hit_count, 0);
    // Moved out once: asked again, the chunk has no seeds left.
    EXPECT_EQ(16, wrap.indexed_db_reader(4, 0, hits));
    // The same list is handed in again with its earlier hits and comes back with none, so the
    // reader empties it before filling it.
    EXPECT_EQ(0, hits->hit_count);
    TOVIN_InitHitListFree(hits);
    // Subject 2 lies in v1. With a leaving v0, both threads have passed it and it is dropped,
    // while v1 gets loaded.
    wrap.index_oid_check(2, &a);
    EXPECT_FALSE(idb->IsLoaded(0));
    EXPECT_TRUE(idb->IsLoaded(1));
    // Ending the search counts as leaving the current volume: b is already beyond v1, so v1 goes,
    // but b still holds v2.
    wrap.index_search_end(a);
    EXPECT_FALSE(idb->IsLoaded(1));
    EXPECT_TRUE(idb->IsLoaded(2));
    wrap.index_search_end(b);
    EXPECT_FALSE(idb->IsLoaded(2));
    // Callbacks and index set are global; left in place they would reach into the tests that run
    // afterwards.
    ClearDbIndexCallbacks();
    CIndexedDb::Index_Set_Instance.Reset();
}

// Threads walking the subjects at once load each volume once and leave
// none loaded when they are done.
TEST(DbIndexAdapter, ThreadsShareTheVolumes)
{
    const std::string dir = s_Dir("threads");
    std::vector<std::string> vols;
    for (int v = 0; v < 4; ++v) {
        vols.push_back(dir + "/v" + std::to_string(v));
        s_Volume(vols.back(), 3, true);
    }
    s_Alias(dir + "/db", vols);
    bool partial = true;
    ASSERT_EQ("", DbIndexInit(dir + "/db", false, partial));
    SetUpDbIndexCallbacks();
    LookupTableWrap wrap{};
    SQueryBatch q;
    GetDbIndexSetQueryInfoFn()(&wrap, q.locs);
    GetDbIndexRunSearchFn()(&q.blk, &q.lut, &q.word);
    const int n_threads = 3;
    // Must match the number of threads started below, or volumes would be released at the wrong
    // time.
    GetDbIndexSetNumThreadsFn()(n_threads);
    // One counter per thread, each written by its own thread and read only after the join, so no
    // lock is needed.
    std::vector<int> found(n_threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < n_threads; ++t) {
        threads.emplace_back([&, t] {
            // The marker belongs to one thread for its whole walk and takes it from volume to
            // volume.
            int current = -1;
            TovinInitHitList* hits = TOVIN_InitHitListNew();
            // Each subject goes to one thread, in increasing order.
            for (int oid = t; oid < 12; oid += n_threads) {
                if (wrap.index_oid_check(oid, &current) == 1
                    && wrap.indexed_db_reader(oid, 0, hits) != 0)
                    ++found[size_t(t)];
            }
            // Without this call the thread would never leave its last volume, which would then
            // stay loaded.
            wrap.index_search_end(current);
            TOVIN_InitHitListFree(hits);
        });
    }
    for (std::thread& th : threads)
        th.join();
    auto* idb = dynamic_cast<CIndexedDb_New*>(CIndexedDb::Index_Set_Instance.GetPointer());
    for (size_t v = 0; v < 4; ++v)
        EXPECT_FALSE(idb->IsLoaded(v)) << v;
    // Thread t takes subjects t, t+3, t+6 and t+9, one in each of the four volumes of three, and
    // every one of them equals the query.
    for (int t = 0; t < n_threads; ++t)
        EXPECT_EQ(4, found[size_t(t)]);
    ClearDbIndexCallbacks();
    CIndexedDb::Index_Set_Instance.Reset();
}

// A forced index that cannot be used is an error; one that is merely wished for is switched off
// and the search goes on without it.
TEST(DbIndexAdapter, IndexSetUp)
{
    const struct {
        const char* task; int word_size; bool forced; const char* error;
    } cases[] = {
        {"tovinp", 28, true, "Database indexing is available for tovinn only."},
        {"tovinp", 28, false, ""},
        {"diziradoz", 15, true,
         "DiziRADOZ database index requires word size greater than 15."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::CreateTask(c.task));
        CRef<CTovinOptions> opts(&handle->SetOptions());
        opts->SetWordSize(c.word_size);
        // No index of this name is created here. The forced cases still report the program or the
        // word size, so those are checked before the index is opened.
        opts->SetUseIndex(true, "nosuchindex", c.forced, false);
        if (c.forced) {
            try {
                CSetupFactory::InitializeDiziradozDbIndex(opts);
                // Reached only if no exception came, which would otherwise let the case pass
                // unnoticed.
                ADD_FAILURE() << "set up";
            } catch (const CIndexedDbException& e) {
                EXPECT_EQ(CIndexedDbException::eIndexInitError, e.GetErrCode());
                EXPECT_EQ(c.error, e.GetMsg());
            }
        } else {
            CSetupFactory::InitializeDiziradozDbIndex(opts);
            // No exception here: the options themselves now say that no index is used.
            EXPECT_FALSE(opts->GetUseIndex());
        }
    }
}

} // namespace
