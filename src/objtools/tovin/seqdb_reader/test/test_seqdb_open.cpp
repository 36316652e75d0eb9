// Opening databases of one and three volumes: totals, iteration ranges,
// chunks, per-thread buffers, identifier translation and the conveniences
// of the public interface.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::objects::CSeq_id;
using vorn::tovin_test::CTempDir;

namespace {

typedef std::vector<std::uint8_t> TSeq;

// Residues k+1 times the letter (k % 20) + 1, so that every OID has its own
// length.
TSeq s_Seq(int k)
{
    return TSeq(static_cast<size_t>(k + 1), static_cast<std::uint8_t>(k % 20 + 1));
}

struct SDatabases {
    CTempDir    tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);

    SDatabases()
    {
        // "one": a single volume of 4; "three": volumes of 2, 3 and 4 OIDs.
        SProfileVolume one;
        for (int k = 0; k < 4; ++k) {
            one.consensus.push_back(s_Seq(k));
            one.headers.push_back({"one " + std::to_string(k), {"qrb|WP_00000" + std::to_string(k) + ".1|"}});
        }
        WriteProfileDatabase(root, "one", {one}, "", "Jan 5, 2026  10:00 AM");
        std::vector<SProfileVolume> three(3);
        int oid = 0;
        for (int v = 0; v < 3; ++v) {
            for (int k = 0; k < v + 2; ++k, ++oid) {
                three[v].consensus.push_back(s_Seq(oid));
                three[v].headers.push_back(
                    {"three " + std::to_string(oid), {"qrb|XP_00000" + std::to_string(oid) + ".2|"}});
            }
            three[v].title = "vol " + std::to_string(v);
        }
        WriteProfileDatabase(root, "three", three, "Three volumes");
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
};

SDatabases& s_Dbs(void)
{
    static SDatabases dbs;
    return dbs;
}

CRef<CSeqDB> s_Open(const std::string& name, int begin = 0, int end = 0)
{
    return CRef<CSeqDB>(new CSeqDB(s_Dbs().Path(name), CSeqDB::eProtein, begin, end, true));
}

// Every OID handed out by the chunks, in order of hand-out.
std::vector<int> s_Chunked(CSeqDB& db, int size)
{
    std::vector<int> oids, list;
    for (;;) {
        int begin = 0, end = 0;
        const CSeqDB::EChunkKind kind = db.GetNextOIDChunk(begin, end, size, list);
        if (kind == CSeqDB::eChunkOidRange) {
            if (begin == end)
                return oids;
            for (int oid = begin; oid < end; ++oid)
                oids.push_back(oid);
        } else {
            oids.insert(oids.end(), list.begin(), list.end());
        }
    }
}

}  // namespace

TEST(SeqDBOpen, TotalsOfOneAndThreeVolumes)
{
    CRef<CSeqDB> one = s_Open("one");
    EXPECT_EQ(4, one->GetNumOIDs());
    EXPECT_EQ(4, one->GetNumSeqs());
    EXPECT_EQ(10u, one->GetTotalLength());
    EXPECT_EQ(10u, one->GetVolumeLength());
    EXPECT_EQ(10u, one->GetExactTotalLength());
    EXPECT_EQ(4, one->GetMaxLength());
    EXPECT_EQ(CSeqDB::eProtein, one->GetSequenceType());
    EXPECT_EQ("Jan 5, 2026  10:00 AM", one->GetDate());

    CRef<CSeqDB> three = s_Open("three");
    EXPECT_EQ(9, three->GetNumOIDs());
    EXPECT_EQ(9, three->GetNumSeqs());
    EXPECT_EQ(45u, three->GetTotalLength());
    EXPECT_EQ(9, three->GetMaxLength());
    EXPECT_EQ("Three volumes", three->GetTitle());
    int count = 0;
    std::uint64_t length = 0;
    three->GetTotals(CSeqDB::eSumUnfiltered, &count, &length);
    EXPECT_EQ(9, count);
    EXPECT_EQ(45u, length);
    // The range total counts the iteration range only; the others ignore it.
    three->SetIterationRange(2, 5);
    three->GetTotals(CSeqDB::eSumFilteredRange, &count, &length);
    EXPECT_EQ(3, count);
    EXPECT_EQ(3u + 4 + 5, length);
    three->GetTotals(CSeqDB::eSumFiltered, &count, &length);
    EXPECT_EQ(9, count);
    for (int oid = 0; oid < 9; ++oid)
        EXPECT_EQ(oid + 1, three->GetSeqLength(oid)) << oid;
    EXPECT_EQ(CSeqDB::kOidNotFound, ReaderError([&] { three->GetSeqLength(9); }).second);
}

TEST(SeqDBOpen, ArgumentsAndMoleculeTypes)
{
    // The name is checked before the type.
    const auto err = ReaderError([] { CSeqDB db("", CSeqDB::ESeqType(7)); });
    EXPECT_EQ(std::make_pair(int(CSeqDBException::eArgErr), std::string("Database name is required.")), err);
    EXPECT_EQ("Invalid sequence type specified.",
              ReaderError([] { CSeqDB db(s_Dbs().Path("one"), CSeqDB::ESeqType(7)); }).second);
    // An unknown type opens as protein when it can.
    CSeqDB guessed(s_Dbs().Path("one"), CSeqDB::eUnknown);
    EXPECT_EQ(CSeqDB::eProtein, guessed.GetSequenceType());

    const struct {
        const char*      text;
        CSeqDB::ESeqType type;
    } texts[] = {{"prot", CSeqDB::eProtein},      {"PROTEIN", CSeqDB::eProtein},
                 {"NUCLEOTIDES", CSeqDB::eNucleotide}, {"pro", CSeqDB::eUnknown},
                 {"guess", CSeqDB::eUnknown},      {"dna", CSeqDB::eUnknown},
                 {"", CSeqDB::eUnknown}};
    for (const auto& t : texts)
        EXPECT_EQ(t.type, ParseMoleculeTypeString(t.text)) << t.text;
    EXPECT_EQ("Protein", CSeqDB::ESeqType2String(CSeqDB::eProtein));
    EXPECT_EQ("Nucleotide", CSeqDB::ESeqType2String(CSeqDB::eNucleotide));
    EXPECT_EQ("Unknown", CSeqDB::ESeqType2String(CSeqDB::eUnknown));
    EXPECT_EQ("Unknown", CSeqDB::ESeqType2String(CSeqDB::ESeqType(7)));

    // The residue hash.
    const char zero[] = {0}, one_two[] = {1, 2};
    EXPECT_EQ(0u, SeqDB_SequenceHash(zero, 0));
    EXPECT_EQ(12345u, SeqDB_SequenceHash(zero, 1));
    EXPECT_EQ(std::uint32_t(12346u * 1103515245u + 12347u), SeqDB_SequenceHash(one_two, 2));

    // Without mask algorithms every asked one is invalid; no masks, no
    // columns.
    CSeqDB one(s_Dbs().Path("one"), CSeqDB::eProtein);
    EXPECT_EQ((std::vector<int>{30, 11, 30}), one.ValidateMaskAlgorithms({30, 11, 30}));
    EXPECT_EQ("", one.GetAvailableMaskAlgorithmDescriptions());
    CSeqDB::TSequenceRanges ranges;
    ranges.push_back({1, 2});
    one.GetMaskData(0, 11, ranges);
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(-2, one.GetColumnId("TovinDb/MaskData"));

    // A blank id set restricts nothing; a GI list needs a GI index.
    CSeqDB unrestricted(s_Dbs().Path("one"), CSeqDB::eProtein, CSeqDBIdSet());
    EXPECT_EQ(4, unrestricted.GetNumSeqs());
    EXPECT_TRUE(unrestricted.GetIdSet().Blank());
    EXPECT_EQ(std::make_pair(int(CSeqDBException::eArgErr),
                             "GI list specified but no ISAM file found for GI in "
                                 + s_Dbs().Path("one")),
              ReaderError([] {
                  CSeqDB db(s_Dbs().Path("one"), CSeqDB::eProtein,
                            CSeqDBIdSet(std::vector<int>{1}, CSeqDBIdSet::eGiIds, false));
              }));

    // A database without volumes.
    CSeqDBExpert empty;
    EXPECT_EQ(0, empty.GetNumOIDs());
    EXPECT_EQ(0u, empty.GetVolumeLength());
    int oid = 0;
    EXPECT_FALSE(empty.CheckOrFindOID(oid));
    EXPECT_EQ("Internal sequence type is not valid.",
              ReaderError([&] { empty.GetSequenceType(); }).second);
}

TEST(SeqDBOpen, IterationRanges)
{
    CRef<CSeqDB> db = s_Open("three");
    const struct {
        int begin, end, first, last;
    } cases[] = {{0, 0, 0, 9},  {3, 0, 3, 9},  {3, 500, 3, 9}, {12, 0, 9, 9},
                 {-5, 4, 0, 4}, {5, -1, 0, 0}, {4, 6, 4, 6}};
    for (const auto& c : cases) {
        db->SetIterationRange(c.begin, c.end);
        db->ResetInternalChunkBookmark();
        std::vector<int> expected;
        for (int k = c.first; k < c.last; ++k)
            expected.push_back(k);
        EXPECT_EQ(expected, s_Chunked(*db, 2)) << c.begin << " " << c.end;
        int oid = c.last;
        EXPECT_FALSE(db->CheckOrFindOID(oid));
    }
    // The range given at opening applies after the totals.
    CRef<CSeqDB> ranged = s_Open("three", 2, 5);
    EXPECT_EQ(9, ranged->GetNumSeqs());
    EXPECT_EQ((std::vector<int>{2, 3, 4}), s_Chunked(*ranged, 10));
}

TEST(SeqDBOpen, ChunksAsRangesAndTheirErrors)
{
    CRef<CSeqDB> db = s_Open("three");
    std::vector<int> list;
    int begin = -1, end = -1;
    const struct {
        int b, e;
    } chunks[] = {{0, 4}, {4, 8}, {8, 9}, {0, 0}};
    for (const auto& c : chunks) {
        EXPECT_EQ(CSeqDB::eChunkOidRange, db->GetNextOIDChunk(begin, end, 4, list));
        EXPECT_EQ(c.b, begin);
        EXPECT_EQ(c.e, end);
    }
    EXPECT_TRUE(list.empty());
    // A caller's own bookmark leaves the internal one alone.
    int state = 7;
    db->GetNextOIDChunk(begin, end, 4, list, &state);
    EXPECT_EQ(7, begin);
    EXPECT_EQ(9, state);
    // A chunk of no OIDs would never end the iteration.
    db->ResetInternalChunkBookmark();
    EXPECT_EQ(CSeqDBException::eArgErr,
              ReaderError([&] { db->GetNextOIDChunk(begin, end, 0, list); }).first);
}

TEST(SeqDBOpen, SequencesAndTheIterator)
{
    CRef<CSeqDB> db = s_Open("three");
    int n = 0;
    for (CSeqDBIter it = db->Begin(); it; ++it, ++n) {
        EXPECT_EQ(n, it.GetOID());
        ASSERT_EQ(n + 1, it.GetLength());
        EXPECT_EQ(char(n % 20 + 1), it.GetData()[n]);
    }
    EXPECT_EQ(9, n);
    std::string text;
    db->GetSequenceAsString(5, CSeqUtil::e_Vornstdaa, text);
    EXPECT_EQ(std::string(6, char(6)), text);
    db->GetSequenceAsString(5, text, TSeqRange(1, 3));
    EXPECT_EQ(2u, text.size());
    // A range whose start is not below its end means the whole sequence.
    db->GetSequenceAsString(5, text, TSeqRange(3, 3));
    EXPECT_EQ(6u, text.size());
    char* copy = nullptr;
    EXPECT_EQ("Invalid allocation strategy specified.",
              ReaderError([&] { db->GetAmbigSeqAlloc(2, &copy, 0, eAllocAtlas); }).second);
    EXPECT_EQ(nullptr, copy);
    ASSERT_EQ(3, db->GetAmbigSeqAlloc(2, &copy, 0, eAllocMalloc));
    free(copy);
}

TEST(SeqDBOpen, PerThreadBuffers)
{
    CRef<CSeqDB> db = s_Open("three");
    db->SetNumberOfThreads(1, true);
    const char* a = nullptr;
    const char* b = nullptr;
    ASSERT_EQ(1, db->GetSequence(0, &a));
    // Another volume's OID means a refill, which waits for the return.
    EXPECT_EQ("Sequence not returned.", ReaderError([&] { db->GetSequence(5, &b); }).second);
    EXPECT_EQ("Sequence not returned.", ReaderError([&] { db->SetNumberOfThreads(0); }).second);
    db->RetSequence(&a);
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(6, db->GetSequence(5, &b));
    db->RetSequence(&b);
    // A chunk never crosses a volume.
    std::vector<int> list;
    int begin = 0, end = 0;
    db->ResetInternalChunkBookmark();
    db->GetNextOIDChunk(begin, end, 100, list);
    EXPECT_EQ(0, begin);
    EXPECT_EQ(2, end);
    db->GetNextOIDChunk(begin, end, 100, list);
    EXPECT_EQ(2, begin);
    EXPECT_EQ(5, end);

    // The buffers belong to the first threads that ask; one beyond them
    // is refused rather than handed another thread's buffer.
    std::pair<int, std::string> err;
    std::thread other([&] {
        err = ReaderError([&] {
            int bgn = 0, en = 0;
            std::vector<int> l;
            db->GetNextOIDChunk(bgn, en, 100, l);
        });
    });
    other.join();
    EXPECT_EQ(CSeqDBException::eArgErr, err.first);
    db->SetNumberOfThreads(0);
}

// Every OID is handed out exactly once to workers that read every
// sequence of their chunks.
TEST(SeqDBOpen, ThreadsGetEveryOidOnce)
{
    for (int buffers : {0, 4}) {
        CRef<CSeqDB> db = s_Open("three");
        if (buffers)
            db->SetNumberOfThreads(buffers);
        std::vector<std::atomic<int>> seen(9);
        std::atomic<bool> bad_length(false);
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([&] {
                std::vector<int> list;
                for (;;) {
                    int begin = 0, end = 0;
                    if (db->GetNextOIDChunk(begin, end, 2, list) == CSeqDB::eChunkOidRange
                        && begin == end)
                        return;
                    for (int oid = begin; oid < end; ++oid) {
                        const char* seq = nullptr;
                        if (db->GetSequence(oid, &seq) != oid + 1)
                            bad_length = true;
                        db->RetSequence(&seq);
                        ++seen[oid];
                    }
                }
            });
        }
        for (std::thread& w : workers)
            w.join();
        EXPECT_FALSE(bad_length);
        for (int oid = 0; oid < 9; ++oid)
            EXPECT_EQ(1, seen[oid].load()) << "oid " << oid << " buffers " << buffers;
        db->SetNumberOfThreads(0);
    }
}

TEST(SeqDBOpen, IdentifiersAcrossVolumes)
{
    CRef<CSeqDB> db = s_Open("three");
    // The ordinal id names the database OID, also in the third volume;
    // one past the end names nothing.
    for (int k : {0, 1, 4, 8}) {
        std::vector<int> oids;
        // The text form of 0 would carry a string tag.
        CRef<CSeq_id> ord = OrdinalId(k);
        db->SeqidToOids(*ord, oids);
        EXPECT_EQ(std::vector<int>{k}, oids) << k;
        int oid = -1;
        EXPECT_TRUE(db->SeqidToOid(*ord, oid));
        EXPECT_EQ(k, oid);
    }
    std::vector<int> oids;
    db->SeqidToOids(CSeq_id("gnl|TV_ORD_ID|9"), oids);
    EXPECT_TRUE(oids.empty());
    int oid = 0;
    EXPECT_FALSE(db->SeqidToOid(*OrdinalId(-1), oid));
    EXPECT_EQ(-1, oid);

    // Accessions through the volumes' string indexes, as database OIDs.
    db->AccessionToOids("XP_000006.2", oids);
    EXPECT_EQ(std::vector<int>{6}, oids);
    db->AccessionToOids("XP_000006", oids);
    EXPECT_EQ(std::vector<int>{6}, oids);
    // Only the stored version is answered.
    db->AccessionToOids("XP_000006.3", oids);
    EXPECT_TRUE(oids.empty());
    // Without a GI index a number finds nothing.
    db->AccessionToOids("123", oids);
    EXPECT_TRUE(oids.empty());

    // Ids and headers by OID.
    std::list<CRef<CSeq_id>> ids = db->GetSeqIDs(7);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ("gnl|TV_ORD_ID|7", ids.front()->AsFastaString());
    EXPECT_EQ("three 7", db->GetHdr(7)->Get().front()->GetTitle());
    CRef<objects::CBioseq> bioseq = db->GetBioseq(8);
    ASSERT_TRUE(bioseq.NotEmpty());
    EXPECT_EQ(9u, bioseq->GetInst().GetLength());
    EXPECT_EQ(-1, db->GetSeqGI(3));

    CSeqDBExpert expert(s_Dbs().Path("three"), CSeqDB::eProtein);
    EXPECT_EQ("No GIs found.", ReaderError([&] { expert.GetGiBounds(nullptr, nullptr, nullptr); }).second);
    std::string low, high;
    int count = 0;
    expert.GetStringBounds(&low, &high, &count);
    EXPECT_EQ("xp_000000", low);
    EXPECT_EQ("xp_000008.2", high);
    EXPECT_EQ(18, count);
}

TEST(SeqDBOpen, OidsAtResidueOffsets)
{
    CRef<CSeqDB> db = s_Open("three");
    // Volumes hold residues [0, 3), [3, 15) and [15, 45).
    EXPECT_EQ(0, db->GetOidAtOffset(0, 0));
    EXPECT_EQ(3, db->GetOidAtOffset(0, 5));
    EXPECT_EQ(6, db->GetOidAtOffset(0, 20));
    EXPECT_EQ("OID not in valid range.", ReaderError([&] { db->GetOidAtOffset(9, 0); }).second);
    EXPECT_EQ("Residue offset not in valid range.",
              ReaderError([&] { db->GetOidAtOffset(0, 45); }).second);
}

namespace {

// Two volumes with GI indexes: GIs 5 to 10 on OIDs 0 to 5 of the first,
// GIs 3 to 7 on OIDs 0 to 4 of the second.  GI 5 is in both.  The first
// volume's definition lines carry "gi|<GI>", the second's a trace id.
struct SGiDatabase {
    CTempDir    tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    std::vector<std::string> vols;

    SGiDatabase()
    {
        std::vector<SProfileVolume> v(2);
        for (int k = 0; k < 6; ++k) {
            v[0].consensus.push_back(s_Seq(k));
            v[0].headers.push_back({"a", {"gi|" + std::to_string(5 + k)}});
        }
        for (int k = 0; k < 5; ++k) {
            v[1].consensus.push_back(s_Seq(k));
            v[1].headers.push_back({"b", {"gnl|ti|" + std::to_string(12 + k)}});
        }
        vols = WriteProfileDatabase(root, "gis", v, "gis");
        for (int i = 0; i < 2; ++i) {
            std::vector<std::pair<std::uint32_t, int>> terms;
            for (int k = 0; k < (i ? 5 : 6); ++k)
                terms.emplace_back(static_cast<std::uint32_t>((i ? 3 : 5) + k), k);
            const auto isam = NumericIsamBytes(terms);
            WriteBytes(vols[i] + ".pni", isam.first);
            WriteBytes(vols[i] + ".pnd", isam.second);
        }
    }
};

}  // namespace

TEST(SeqDBOpen, GisAcrossVolumes)
{
    SGiDatabase d;
    CSeqDBExpert db(d.root + "/gis", CSeqDB::eProtein);
    int low = 0, high = 0, count = 0;
    db.GetGiBounds(&low, &high, &count);
    EXPECT_EQ(3, low);
    EXPECT_EQ(10, high);
    EXPECT_EQ(11, count);

    const struct {
        int gi, oid;
    } gis[] = {{5, 0}, {10, 5}, {3, 6}, {7, 2}};
    for (const auto& g : gis) {
        int oid = -1;
        EXPECT_TRUE(db.GiToOid(g.gi, oid)) << g.gi;
        EXPECT_EQ(g.oid, oid) << g.gi;
        oid = -1;
        EXPECT_TRUE(db.GiToOidwFilterCheck(g.gi, oid));
        EXPECT_EQ(g.oid, oid) << g.gi;
    }
    int oid = -1;
    EXPECT_FALSE(db.GiToOid(11, oid));
    // A number that is no accession is tried as a GI; 0, -5 and words not.
    std::vector<int> oids;
    db.AccessionToOids("8", oids);
    EXPECT_EQ(std::vector<int>{3}, oids);
    for (const char* text : {"0", "-5", "abc"}) {
        db.AccessionToOids(text, oids);
        EXPECT_TRUE(oids.empty()) << text;
    }
    // Without a trace index the trace id is looked up as its text.
    EXPECT_TRUE(db.TiToOid(14, oid));
    EXPECT_EQ(8, oid);

    // No OID-to-GI file: the GI of the definition line, or -1.
    EXPECT_EQ(9, db.GetSeqGI(4));
    EXPECT_EQ(-1, db.GetSeqGI(7));
    int gi = 0;
    EXPECT_TRUE(db.OidToGi(1, gi));
    EXPECT_EQ(6, gi);
    std::vector<int> all;
    db.GetGis(2, all);
    EXPECT_EQ(std::vector<int>{7}, all);
}

TEST(SeqDBOpen, OidToGiFileReadsStayInsideIt)
{
    SGiDatabase d;
    // Entries of 8 bytes for 3 OIDs; the second volume's file claims a
    // thousand OIDs but holds two.
    WriteBytes(d.vols[0] + ".pog", OidToGiBytes(8, 3, {100, 101, 102}));
    WriteBytes(d.vols[1] + ".pog", OidToGiBytes(4, 1000, {200, 201}));
    CSeqDB db(d.root + "/gis", CSeqDB::eProtein);
    const struct {
        int oid, gi;
    } cases[] = {{0, 100}, {2, 102}, {3, 8}, {6, 200}, {7, 201}, {8, -1}, {10, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.gi, db.GetSeqGI(c.oid)) << c.oid;
}

// Opening scans no sequence, so its time does not grow with the database;
// the times are reported for the record.
TEST(SeqDBOpen, TimesOfALargeDatabase)
{
    const int kCount = 100000;
    CTempDir tmp;
    const std::string base = tmp.Path() + "/large";
    std::vector<TSeq> seqs;
    for (int k = 0; k < kCount; ++k)
        seqs.push_back(TSeq(static_cast<size_t>(k % 50 + 1), static_cast<std::uint8_t>(k % 20 + 1)));
    std::vector<std::uint32_t> lengths;
    for (const TSeq& s : seqs)
        lengths.push_back(static_cast<std::uint32_t>(s.size()));
    WriteBytes(base + ".pin", ProteinIndexBytes("large", DefaultDate(), lengths, {}));
    WriteBytes(base + ".psq", ProteinSequenceBytes(seqs));

    typedef std::chrono::steady_clock TClock;
    const TClock::time_point t0 = TClock::now();
    CSeqDB db(base, CSeqDB::eProtein);
    const TClock::time_point t1 = TClock::now();
    std::uint64_t residues = 0;
    int n = 0;
    for (CSeqDBIter it = db.Begin(); it; ++it, ++n)
        residues += static_cast<std::uint64_t>(it.GetLength());
    const TClock::time_point t2 = TClock::now();

    EXPECT_EQ(kCount, n);
    EXPECT_EQ(db.GetTotalLength(), residues);
    const auto ms = [](TClock::duration d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0;
    };
    RecordProperty("open_ms", std::to_string(ms(t1 - t0)));
    RecordProperty("iterate_ms", std::to_string(ms(t2 - t1)));
    std::cout << "open " << ms(t1 - t0) << " ms, iterate " << ms(t2 - t1) << " ms over "
              << kCount << " sequences\n";
}

TEST(SeqDBOpen, AliasFileOidRange)
{
    CTempDir tmp;
    const std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    WriteAliasFile(root + "/part", {s_Dbs().Path("three")}, "part",
                   {{"FIRST_OID", "3"}, {"LAST_OID", "7"}});
    CSeqDB db(root + "/part", CSeqDB::eProtein);
    // The first chunk request narrows the iteration to the range.
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6}), s_Chunked(db, 2));
    int oid = 0;
    EXPECT_TRUE(db.CheckOrFindOID(oid));
    EXPECT_EQ(2, oid);

    // A GI list over volumes without GI indexes is refused, not ignored.
    WriteBytes(root + "/g.gil", "1\n");
    WriteAliasFile(root + "/listed", {s_Dbs().Path("three")}, "listed", {{"GILIST", "g.gil"}});
    EXPECT_EQ(CSeqDBException::eArgErr, ReaderError([&] {
                  CSeqDB listed(root + "/listed", CSeqDB::eProtein);
                  s_Chunked(listed, 2);
              }).first);
}

// Alias files with OID masks, ranges and membership bits over the second
// and third volume of "three" (3 and 4 sequences); opened alone the second
// holds OIDs [0, 3), with the third [0, 3) and [3, 7).  The expected OIDs
// are worked out by hand.
TEST(SeqDBOpen, AliasFileFilters)
{
    CTempDir tmp;
    const std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    const std::string v1 = s_Dbs().Path(VolumeName("three", 1));
    const std::string v2 = s_Dbs().Path(VolumeName("three", 2));
    std::string mask;  // local OIDs 0 and 2 of a volume
    AppendBE32(mask, 2);
    mask += std::string("\xA0\0\0\0", 4);
    WriteBytes(root + "/m.msk", mask);
    std::string wide;  // claims 101 OIDs, holds bits for 8
    AppendBE32(wide, 100);
    wide += '\xFF';
    WriteBytes(root + "/wide.msk", wide);
    WriteBytes(root + "/short.msk", std::string(4, '\0'));

    WriteAliasFile(root + "/m", {v1}, "m", {{"OIDLIST", "m.msk"}});
    WriteAliasFile(root + "/mr", {v1}, "mr", {{"OIDLIST", "m.msk"}, {"FIRST_OID", "2"}, {"LAST_OID", "3"}});
    WriteAliasFile(root + "/mb", {v1}, "mb", {{"OIDLIST", "m.msk"}, {"MEMB_BIT", "2"}});
    WriteAliasFile(root + "/mb3", {v1}, "mb3", {{"MEMB_BIT", "3"}});
    WriteAliasFile(root + "/wide", {v1}, "wide", {{"OIDLIST", "wide.msk"}});
    WriteAliasFile(root + "/short", {v1}, "short", {{"OIDLIST", "short.msk"}});
    WriteAliasFile(root + "/r2", {v2}, "r2", {{"FIRST_OID", "7"}, {"LAST_OID", "8"}});

    const struct {
        std::string      names;
        std::vector<int> oids;
        std::string      error;
    } cases[] = {
        {"m", {0, 2}, ""},
        // The other volume named directly: included whole.
        {"m " + v2, {0, 2, 3, 4, 5, 6}, ""},
        // Range [1, 3) and the mask.
        {"mr", {2}, ""},
        {"mb", {0, 2}, ""},
        // Two membership bits for one volume.
        {"mb mb3", {}, "MEMB_BIT error: conflicting bit found."},
        {"wide", {0, 1, 2}, ""},
        {"short", {}, "start < end"},
        // Sibling branches are united, each with its own filters: the
        // range [6, 8) meets the third volume's [3, 7) in 6.
        {"m r2", {0, 2, 6}, ""},
    };
    for (const auto& c : cases) {
        std::string names;
        std::vector<CTempString> parts;
        NStr::Split(c.names, " ", parts);
        for (const CTempString& p : parts)
            names += (names.empty() ? "" : " ")
                     + (p[0] == '/' ? std::string(p) : root + "/" + std::string(p));
        std::vector<int> oids;
        const auto err = ReaderError([&] {
            CSeqDB db(names, CSeqDB::eProtein);
            oids = s_Chunked(db, 3);
        });
        if (c.error.empty())
            EXPECT_EQ(-1, err.first) << c.names << ": " << err.second;
        else
            EXPECT_NE(std::string::npos, err.second.find(c.error)) << c.names << ": " << err.second;
        EXPECT_EQ(c.oids, oids) << c.names;
    }
}
