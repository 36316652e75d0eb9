// The example database through the engine: the planted queries find their
// families first, the two-family query both, the random query nothing; and
// its files as the database reader opens them.
#include "example_db.hpp"
#include "search_fixture.hpp"

#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace vorn;
using namespace vorn::tovin_test;
using namespace vorn::example_db;

TEST(ExampleDb, PlantedQueriesHitTheirFamiliesAndTheRandomOneNothing)
{
    const SExampleDb ex = BuildExampleDb();
    ASSERT_EQ(ex.families.size(), 50u);
    ASSERT_EQ(ex.queries.size(), 5u);
    // Families are named from 1 but indexed from 0, so index 6 is family 007.
    EXPECT_EQ(ex.headers[6].title, "fam007 synthetic family 007");
    for (const auto& f : ex.families) {
        EXPECT_GE(f.size(), 80u);
        EXPECT_LE(f.size(), 300u);
    }

    CRpsFixtureDb db(ex.fixture);
    // A copy of the struct, so the fields set below do not alter the fixture's own.
    TovinRPSInfo info = *db.Info();
    // The info gets only a pointer to these numbers, so this vector must stay alive and keep its
    // size until the traceback is done.
    std::vector<double> karlin_k = ex.fixture.karlin_k;
    info.aux_info.karlin_k = karlin_k.data();
    info.aux_info.karlin_k_count = static_cast<int32_t>(karlin_k.size());
    info.aux_info.scale_factor = kScale;
    CMemorySequences profiles(ex.families);
    TovinSeqSrc* src = profiles.NewSource();

    std::vector<std::vector<uint8_t>> queries;
    for (const SExampleQuery& q : ex.queries)
        queries.push_back(q.residues);
    SQueryBatch batch(eProgRpsTovin, queries);
    SSearch s(eProgRpsTovin);
    // Set before SetUp, so that the search is prepared with this limit.
    s.hit_saving->expect_value = 10;  // the program's default
    s.SetUp(batch, &info, kScale);
    TovinHSPStream* stream = s.NewStream(batch);
    // The preliminary search fills the stream that the traceback then reads, so the two calls must
    // share it and keep this order.
    ASSERT_EQ(s.Preliminary(batch, src, stream), 0);
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s.Traceback(batch, src, stream, &info, &results, 1), 0);
    ASSERT_NE(results, nullptr);

    for (size_t qi = 0; qi < ex.queries.size(); ++qi) {
        const TovinHitList* hl = results->hit_lists[qi];
        const std::vector<int>& planted = ex.queries[qi].families;
        if (planted.empty()) {
            // A missing list and an empty one both mean no hits.
            EXPECT_TRUE(!hl || hl->list_count == 0) << "random query";
            continue;
        }
        ASSERT_NE(hl, nullptr) << qi;
        std::set<int> hit;
        for (int i = 0; i < hl->list_count; ++i) {
            // The limit of 10 lets chance matches into the list; only families whose first
            // alignment is below 1e-10 count as found. The count is tested first because a list
            // without alignments has no first one to read.
            if (hl->lists[i]->hsp_count && hl->lists[i]->hsps[0]->evalue < 1e-10)
                hit.insert(hl->lists[i]->oid);
        }
        // Compared as sets: a planted family that is missing fails, and so does a strong hit to a
        // family that was not planted. The order does not matter here.
        EXPECT_EQ(hit, std::set<int>(planted.begin(), planted.end())) << qi;
        // The top entry must itself be among the strong hits, so a weak chance match may not stand
        // first.
        EXPECT_TRUE(hit.count(hl->lists[0]->oid)) << qi;
    }
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}

TEST(ExampleDb, SameSeedSameFiles)
{
    EXPECT_EQ(QueriesFasta(BuildExampleDb()), QueriesFasta(BuildExampleDb()));
    // Guards the line above: a generator that ignored its seed would pass that one but not this.
    EXPECT_NE(QueriesFasta(BuildExampleDb()), QueriesFasta(BuildExampleDb(kSeed + 1)));
}

TEST(ExampleDb, WrittenVolumeOpensWithItsFamilies)
{
    const SExampleDb ex = BuildExampleDb();
    CTempDir dir;
    WriteExampleDb(dir.Path(), ex);
    // The path has no extension; the reader finds the volume's files from the base name.
    CSeqDB db(dir.Path() + "/profiles", CSeqDB::eProtein);
    ASSERT_EQ(db.GetNumSeqs(), kFamilies);
    // The first, the last and one in between, so numbers shifted by one show up at either end.
    for (int oid : {0, 6, kFamilies - 1}) {
        EXPECT_EQ(db.GetSeqLength(oid), static_cast<int>(ex.families[oid].size()));
        // substr(3) drops "fam": number 6 is "fam007" and its title "fam007 synthetic family 007".
        EXPECT_EQ(db.GetHdr(oid)->Get().front()->GetTitle(),
                  FamilyName(oid) + " synthetic family " + FamilyName(oid).substr(3));
    }
    // Five FASTA records, each with its title.
    std::ifstream in(dir.Path() + "/query.fa");
    std::string line;
    std::vector<std::string> titles;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '>')
            titles.push_back(line);
    // Must hold before titles.back() below, which needs at least one entry.
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles.back(), ">query5 random residues");
}
