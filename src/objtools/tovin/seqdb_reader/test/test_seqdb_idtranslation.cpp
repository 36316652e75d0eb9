// Identifier lists through the volumes' indexes: the batch walks of one
// index, the caller's positive and negative lists, and lists named by alias
// files, alone and with OID masks and membership bits.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include "seqdbgilistset.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbisam.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

typedef std::vector<std::uint8_t> TSeq;
typedef std::vector<std::pair<std::uint32_t, int>> TTerms;

// Database "ids" of two volumes.  Volume 0 holds OIDs 0 to 3: local k has
// GI 100+k, TI 500+k and accession AA00000k.1.  Volume 1 holds OIDs 4 to 8:
// local k has GI 200+k, TI 600+k and accession BB00000k.1; its local 0 also
// carries GI 101, which OID 1 has too.  GI indexes have pages of 2 terms.
struct SIdDatabase {
    CTempDir                 tmp;
    std::string              root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    std::vector<std::string> vols;
    CSeqDBAtlasHolder        holder{false, nullptr};
    CSeqDBAtlas&             atlas = holder.Get();

    SIdDatabase()
    {
        std::vector<SProfileVolume> v(2);
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 4 + i; ++k) {
                v[i].consensus.push_back(TSeq(static_cast<size_t>(k + 2), 1));
                v[i].headers.push_back(
                    {"s", {std::string("qrb|") + (i ? "BB" : "AA") + "00000" + std::to_string(k) + ".1|"}});
            }
        }
        vols = WriteProfileDatabase(root, "ids", v, "ids");
        for (int i = 0; i < 2; ++i) {
            TTerms gis, tis;
            for (int k = 0; k < 4 + i; ++k) {
                gis.emplace_back(static_cast<std::uint32_t>((i ? 200 : 100) + k), k);
                tis.emplace_back(static_cast<std::uint32_t>((i ? 600 : 500) + k), k);
            }
            if (i == 1)
                gis.emplace_back(101u, 0);
            Write(vols[i], "pn", NumericIsamBytes(gis, 2));
            Write(vols[i], "pt", NumericIsamBytes(tis));
        }
    }
    static void Write(const std::string& base, const std::string& ext,
                      const std::pair<std::string, std::string>& isam)
    {
        WriteBytes(base + "." + ext + "i", isam.first);
        WriteBytes(base + "." + ext + "d", isam.second);
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
};

// The OIDs a database iterates over.
std::vector<int> s_Oids(CSeqDB& db)
{
    std::vector<int> oids;
    for (int oid = 0; db.CheckOrFindOID(oid); ++oid)
        oids.push_back(oid);
    return oids;
}

CRef<CSeqDBGiList> s_List(const std::vector<int>& gis, const std::vector<std::uint64_t>& tis = {},
                          const std::vector<std::string>& sis = {})
{
    CRef<CSeqDBGiList> list(new CSeqDBGiList);
    for (int gi : gis)
        list->AddGi(gi);
    for (std::uint64_t ti : tis)
        list->AddTi(ti);
    for (const std::string& si : sis)
        list->AddSi(si);
    return list;
}

}  // namespace

TEST(SeqDBIsamBatch, PositiveWalkOverPagedIndexes)
{
    SIdDatabase d;
    // Volume 1's GI index, pages {101, 200}, {201, 202}, {203, 204}; OIDs
    // come out plus the volume start 10.
    CSeqDBIsam gi(d.atlas, d.vols[1], 'p', 'n', eGiId);
    CSeqDBLockHold locked(d.atlas);
    const struct {
        int gi, oid;
    } cases[] = {
        {50, -1},    // below the first sample
        {101, 10},   // first term of the first page
        {150, -1},   // inside a page's range, absent
        {202, 12},   // last term of a middle page
        {202, 12},   // twice: both entries
        {203, 13},   // a sample
        {204, 14},   // the last term
        {999, -1},   // above the last key
    };
    CRef<CSeqDBGiList> list(new CSeqDBGiList);
    for (const auto& c : cases)
        list->AddGi(c.gi);
    list->AddTi(600);
    gi.IdsToOids(10, 15, *list, locked);
    for (int i = 0; i < list->GetGiCount(); ++i)
        EXPECT_EQ(cases[i].oid, list->GetGiEntry(i).oid) << list->GetGiEntry(i).gi;
    // GI entries only; an entry already resolved is left alone.
    EXPECT_EQ(-1, list->GetTiEntry(0).oid);
    list->SetGiOid(1, 77);
    gi.IdsToOids(0, 5, *list, locked);
    EXPECT_EQ(77, list->GetGiEntry(1).oid);

    // The TI index fills TI entries; the string index seq-id strings.
    CSeqDBIsam ti(d.atlas, d.vols[1], 'p', 't', eTiId);
    ti.IdsToOids(4, 9, *list, locked);
    EXPECT_EQ(4, list->GetTiEntry(0).oid);
    CSeqDBIsam str(d.atlas, d.vols[0], 'p', 's', eStringId);
    CRef<CSeqDBGiList> sis = s_List({}, {}, {"aa000002", "aa000003.1", "aa000009", "bb000000"});
    str.IdsToOids(0, 4, *sis, locked);
    const int si_oids[] = {2, 3, -1, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(si_oids[i], sis->GetSiEntry(i).oid) << sis->GetSiEntry(i).si;

    // A PIG index takes no list.
    NumericIsamBytes({{1u, 0}});
    SIdDatabase::Write(d.vols[0], "pp", NumericIsamBytes({{1u, 0}}));
    CSeqDBIsam pig(d.atlas, d.vols[0], 'p', 'p', ePigId);
    EXPECT_EQ(std::make_pair(int(CSeqDBException::eArgErr),
                             std::string("Error: Wrong type of idlist specified.")),
              ReaderError([&] { pig.IdsToOids(0, 4, *list, locked); }));
}

TEST(SeqDBIsamBatch, DamagedHeaders)
{
    SIdDatabase d;
    std::string bad = NumericIsamBytes({{7u, 0}}).first;
    bad[3] = 2;  // format version 2
    WriteBytes(d.vols[0] + ".pni", bad);
    CSeqDBIsam gi(d.atlas, d.vols[0], 'p', 'n', eGiId);
    CSeqDBLockHold locked(d.atlas);
    // Nothing to translate: the header is never read.
    CSeqDBGiList empty;
    gi.IdsToOids(0, 4, empty, locked);
    const std::pair<int, std::string> no_batch(CSeqDBException::eArgErr,
                                               "Error: Unable to use ISAM index in batch mode.");
    EXPECT_EQ(no_batch, ReaderError([&] { gi.IdsToOids(0, 4, *s_List({7}), locked); }));
    CSeqDBNegativeList neg;
    neg.AppendGi(7);
    EXPECT_EQ(no_batch, ReaderError([&] { gi.IdsToOids(0, 4, neg, locked); }));
}

TEST(SeqDBIsamBatch, NegativeWalks)
{
    SIdDatabase d;
    CSeqDBLockHold locked(d.atlas);
    // GIs: local 0 of volume 1 has 101 (listed) and 200 (not): both marks.
    CSeqDBIsam gi(d.atlas, d.vols[1], 'p', 'n', eGiId);
    CSeqDBNegativeList neg;
    neg.AppendGi(101);
    neg.AppendGi(203);
    gi.IdsToOids(4, 9, neg, locked);
    const struct {
        int  oid;
        bool kept, listed;
    } gi_cases[] = {{3, false, false}, {4, true, true}, {5, true, false},
                    {7, false, true},  {8, true, false}};
    for (const auto& c : gi_cases) {
        EXPECT_EQ(c.kept, neg.IsKeptOid(c.oid)) << c.oid;
        EXPECT_EQ(c.listed, neg.IsListedOid(c.oid)) << c.oid;
    }
    EXPECT_EQ(9, neg.GetOidSpan());

    // Strings: "abc" and "abc.1" name one OID; the versioned line decides.
    const std::string base = d.Path("v");
    SIdDatabase::Write(base, "ps",
                       StringIsamBytes({{"abc", 0}, {"abc.1", 0}, {"abd", 1}, {"abd.1", 1}}));
    WriteBytes(base + ".pin", "");
    CSeqDBIsam str(d.atlas, base, 'p', 's', eStringId);
    for (const char* listed : {"abc", "abc.1"}) {
        CSeqDBNegativeList sis;
        sis.AppendSi(listed);
        str.IdsToOids(0, 2, sis, locked);
        EXPECT_TRUE(sis.IsListedOid(0)) << listed;
        EXPECT_FALSE(sis.IsKeptOid(0)) << listed;
        EXPECT_TRUE(sis.IsKeptOid(1)) << listed;
        EXPECT_FALSE(sis.IsListedOid(1)) << listed;
    }
    // OIDs past the volume end are not marked.
    CSeqDBNegativeList sis;
    sis.AppendSi("abd");
    str.IdsToOids(0, 1, sis, locked);
    EXPECT_EQ(1, sis.GetOidSpan());
}

// The caller's lists: worked out from the ids above.
TEST(SeqDBIdLists, CallerListsThroughTheVolumes)
{
    SIdDatabase d;
    const std::string db = d.Path("ids");
    const struct {
        const char*              what;
        std::vector<int>         gis;
        std::vector<std::uint64_t> tis;
        std::vector<std::string> sis;
        std::vector<int>         oids;
    } positive[] = {
        // GI 101 is in both volumes: the larger, volume 1, is asked first.
        {"gis", {100, 101, 203, 999}, {}, {}, {0, 4, 7}},
        {"tis", {}, {502, 601}, {}, {2, 5}},
        {"seq-ids", {}, {}, {"aa000003", "bb000004.1"}, {3, 8}},
        {"mixed", {100}, {604}, {"bb000001"}, {0, 5, 8}},
        {"nothing found", {5}, {}, {}, {}},
    };
    for (const auto& c : positive) {
        CRef<CSeqDBGiList> list = s_List(c.gis, c.tis, c.sis);
        CSeqDB seqdb(db, CSeqDB::eProtein, list.GetPointer());
        EXPECT_EQ(c.oids, s_Oids(seqdb)) << c.what;
        EXPECT_EQ(static_cast<int>(c.oids.size()), seqdb.GetNumSeqs()) << c.what;
    }
    int oid = -1;
    CRef<CSeqDBGiList> list = s_List({101});
    CSeqDB seqdb(db, CSeqDB::eProtein, list.GetPointer());
    s_Oids(seqdb);
    EXPECT_TRUE(list->GiToOid(101, oid));
    EXPECT_EQ(4, oid);

    const struct {
        const char*                what;
        std::vector<int>           gis;
        std::vector<std::uint64_t> tis;
        std::vector<std::string>   sis;
        std::vector<int>           oids;
    } negative[] = {
        // OID 4 also carries GI 200, which is not listed: it stays.
        {"gis", {100, 101}, {}, {}, {2, 3, 4, 5, 6, 7, 8}},
        // Trace ids exclude too; the last sequence goes.
        {"tis", {}, {500, 604}, {}, {1, 2, 3, 4, 5, 6, 7}},
        {"unversioned", {}, {}, {"aa000001"}, {0, 2, 3, 4, 5, 6, 7, 8}},
        {"versioned", {}, {}, {"aa000002.1"}, {0, 1, 3, 4, 5, 6, 7, 8}},
        {"absent", {}, {}, {"zz000001"}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : negative) {
        CRef<CSeqDBNegativeList> neg(new CSeqDBNegativeList);
        for (int gi : c.gis)
            neg->AppendGi(gi);
        for (std::uint64_t ti : c.tis)
            neg->AppendTi(ti);
        for (const std::string& si : c.sis)
            neg->AppendSi(si);
        CSeqDB seqdb(db, CSeqDB::eProtein, neg.GetPointer());
        EXPECT_EQ(c.oids, s_Oids(seqdb)) << c.what;
    }
    // Through an id set of either sense.
    CSeqDB in(db, CSeqDB::eProtein, CSeqDBIdSet(std::vector<int>{102, 204}, CSeqDBIdSet::eGiIds));
    EXPECT_EQ((std::vector<int>{2, 8}), s_Oids(in));
    CSeqDB out(db, CSeqDB::eProtein,
               CSeqDBIdSet(std::vector<int>{102, 204}, CSeqDBIdSet::eGiIds, false));
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 5, 6, 7}), s_Oids(out));

    // An empty positive list admits nothing.
    CSeqDBGiList none;
    CSeqDB empty(db, CSeqDB::eProtein, &none);
    EXPECT_TRUE(s_Oids(empty).empty());
    EXPECT_EQ(0, empty.GetNumSeqs());

    // A kind of id without its index cannot be applied.
    CFile(d.vols[0] + ".pti").Remove();
    const auto err = ReaderError([&] {
        CSeqDB noti(db, CSeqDB::eProtein, s_List({}, {500}).GetPointer());
    });
    EXPECT_EQ(CSeqDBException::eArgErr, err.first);
    EXPECT_EQ("TI list specified but no ISAM file found for TI in " + d.vols[0], err.second);
}

// Alias files with identifier lists, OID masks and membership bits; the
// expected OIDs are worked out by hand from the ids above.
TEST(SeqDBIdLists, AliasNodeLists)
{
    SIdDatabase d;
    WriteBytes(d.Path("g.gil"), "100\n102\n203\n");
    WriteBytes(d.Path("t.til"), "501\n604\n");
    WriteBytes(d.Path("s.sil"), "AA000003.1\nbb000000\n");
    WriteBytes(d.Path("v1.gil"), "202\n101\n200\n");
    WriteBytes(d.Path("n.gil"), "100\n102\n");
    WriteBytes(d.Path("nt.til"), "500\n603\n");
    WriteBytes(d.Path("ns.sil"), "aa000000\nbb000003\n");
    std::string mask;  // local OIDs 0 and 1
    AppendBE32(mask, 4);
    mask += std::string("\xC0\0\0\0", 4);
    WriteBytes(d.Path("m.msk"), mask);
    const std::string v1 = d.vols[1];
    typedef std::vector<std::pair<std::string, std::string>> TKeys;
    WriteAliasFile(d.Path("g"), {"ids"}, "g", TKeys{{"GILIST", "g.gil"}});
    WriteAliasFile(d.Path("t"), {"ids"}, "t", TKeys{{"TILIST", "t.til"}});
    WriteAliasFile(d.Path("s"), {"ids"}, "s", TKeys{{"SEQIDLIST", "s.sil"}});
    // Volume 1 alone: GIs 101, 200 (local 0) and 202 (local 2), masked to
    // local 0 and 1, under a membership bit that restricts no OID.
    WriteAliasFile(d.Path("gm"), {v1}, "gm",
                   TKeys{{"GILIST", "v1.gil"}, {"OIDLIST", "m.msk"}, {"MEMB_BIT", "2"}});
    WriteAliasFile(d.Path("n"), {"ids"}, "n", TKeys{{"GILIST", "n.gil"}});
    WriteAliasFile(d.Path("nt"), {"ids"}, "nt", TKeys{{"TILIST", "nt.til"}});
    WriteAliasFile(d.Path("ns"), {"ids"}, "ns", TKeys{{"SEQIDLIST", "ns.sil"}});
    // Two nodes with one list file: one list, one set of OIDs.
    WriteAliasFile(d.Path("g2"), {"g", "g"}, "g2");

    const struct {
        const char*      alias;
        std::vector<int> user_gis;  // the caller's positive list, if any
        std::vector<int> oids;
    } cases[] = {
        {"g", {}, {0, 2, 7}},
        {"t", {}, {1, 8}},
        {"s", {}, {3, 4}},
        {"gm", {}, {0}},
        {"g2", {}, {0, 2, 7}},
        // Node GIs take the caller's OIDs: 102 is not the caller's and
        // stays unresolved; 101 is not the node's.
        {"n", {100, 101}, {0}},
        // Node trace ids and seq-ids are looked up in the volumes.
        {"nt", {100, 203}, {0, 7}},
        {"ns", {100, 101, 203}, {0, 7}},
    };
    for (const auto& c : cases) {
        CRef<CSeqDBGiList> user;
        if (!c.user_gis.empty())
            user = s_List(c.user_gis);
        CSeqDB db(d.Path(c.alias), CSeqDB::eProtein, user.GetPointerOrNull());
        EXPECT_EQ(c.oids, s_Oids(db)) << c.alias;
    }
}

TEST(SeqDBGiListSet, NodeListsAreReadOnceAndTranslatedPerVolume)
{
    SIdDatabase d;
    WriteBytes(d.Path("g.gil"), "203\n100\n101\n");
    std::string sorted;  // a binary GI list in ascending order
    AppendBE32(sorted, 0xFFFFFFFFu);
    AppendBE32(sorted, 2);
    AppendBE32(sorted, 100);
    AppendBE32(sorted, 200);
    WriteBytes(d.Path("b.gil"), sorted);
    CSeqDBVolSet volset(d.atlas, d.vols, 'p', nullptr, nullptr);
    CSeqDBLockHold locked(d.atlas);
    const CSeqDB_Path g(d.Path("g.gil"));

    // Without a caller's list every volume translates the list it asks for.
    CSeqDBGiListSet set(d.atlas, volset, CRef<CSeqDBGiList>(), CRef<CSeqDBNegativeList>(), locked);
    CRef<CSeqDBGiList> first = set.GetNodeIdList(g, volset.GetVol(0), CSeqDBGiListSet::eGiIds, locked);
    // Sorted by the first translation: 100, 101, 203.
    ASSERT_EQ(3, first->GetGiCount());
    EXPECT_EQ(100, first->GetGiEntry(0).gi);
    EXPECT_EQ(0, first->GetGiEntry(0).oid);
    EXPECT_EQ(1, first->GetGiEntry(1).oid);
    EXPECT_EQ(-1, first->GetGiEntry(2).oid);
    CRef<CSeqDBGiList> second = set.GetNodeIdList(g, volset.GetVol(1), CSeqDBGiListSet::eGiIds, locked);
    EXPECT_EQ(first.GetPointer(), second.GetPointer());
    EXPECT_EQ(1, second->GetGiEntry(1).oid);  // the first volume's stays
    EXPECT_EQ(7, second->GetGiEntry(2).oid);
    // Another type is another cache.
    CRef<CSeqDBGiList> as_tis = set.GetNodeIdList(g, volset.GetVol(0), CSeqDBGiListSet::eTiIds, locked);
    EXPECT_NE(first.GetPointer(), as_tis.GetPointer());

    // A file that cannot be read fails every time it is asked for; no
    // empty list is left in the cache.
    const CSeqDB_Path missing(d.Path("missing.gil"));
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(-1, ReaderError([&] {
                          set.GetNodeIdList(missing, volset.GetVol(0), CSeqDBGiListSet::eGiIds,
                                            locked);
                      }).first);

    // With a caller's GI list, node GIs take the caller's OIDs only.
    CRef<CSeqDBGiList> user = s_List({203, 100});
    CSeqDBGiListSet with_user(d.atlas, volset, user, CRef<CSeqDBNegativeList>(), locked);
    CRef<CSeqDBGiList> b =
        with_user.GetNodeIdList(CSeqDB_Path(d.Path("b.gil")), volset.GetVol(1), CSeqDBGiListSet::eGiIds, locked);
    ASSERT_EQ(2, b->GetGiCount());
    EXPECT_EQ(0, b->GetGiEntry(0).oid);   // 100: the caller's OID
    EXPECT_EQ(-1, b->GetGiEntry(1).oid);  // 200: not the caller's
}

// Threads asking for chunks of a list-filtered database before its OID
// list exists: the list is built once and every included OID goes out once.
TEST(SeqDBIdLists, ThreadsShareTheFilteredOids)
{
    SIdDatabase d;
    WriteBytes(d.Path("g.gil"), "100\n102\n203\n201\n");
    WriteAliasFile(d.Path("g"), {"ids"}, "g", {{"GILIST", "g.gil"}});
    for (int round = 0; round < 4; ++round) {
        CSeqDB db(d.Path("g"), CSeqDB::eProtein);
        std::mutex lock;
        std::vector<int> all;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                std::vector<int> mine, list;
                for (;;) {
                    int begin = 0, end = 0;
                    if (db.GetNextOIDChunk(begin, end, 1, list) == CSeqDB::eChunkOidRange) {
                        if (begin == end)
                            break;
                        for (int oid = begin; oid < end; ++oid)
                            mine.push_back(oid);
                    } else {
                        mine.insert(mine.end(), list.begin(), list.end());
                    }
                }
                std::lock_guard<std::mutex> guard(lock);
                all.insert(all.end(), mine.begin(), mine.end());
            });
        }
        for (std::thread& t : threads)
            t.join();
        std::sort(all.begin(), all.end());
        EXPECT_EQ((std::vector<int>{0, 2, 5, 7}), all) << round;
    }
}
