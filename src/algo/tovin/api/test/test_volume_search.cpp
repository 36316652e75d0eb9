// The profile search of a database of several volumes: each volume is
// searched alone and the results are merged, and the outcome must be that
// of one search over the same profiles in one volume.
#include "query_split.hpp"
#include "rps_world.hpp"
#include "residue_queries.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/search_strategy.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornfile.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <tuple>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::seqdb_test;
using namespace vorn::tovin::test;

namespace {

/// Query, subject id, score, e-value and the ends, in result order.
typedef std::tuple<size_t, std::string, int, double, TSeqPos, TSeqPos, TSeqPos, TSeqPos> THit;

std::vector<THit> Hits(const CSearchResultSet& results)
{
    std::vector<THit> out;
    for (size_t q = 0; q < results.size(); ++q) {
        for (const CRef<CSeq_align>& sa : results[q].GetSeqAlign()->Get()) {
            int score = 0;
            double evalue = 0;
            EXPECT_TRUE(sa->GetNamedScore("score", score));
            EXPECT_TRUE(sa->GetNamedScore("e_value", evalue));
            out.emplace_back(q, sa->GetSeq_id(1).AsFastaString(), score, evalue,
                             sa->GetSeqStart(0), sa->GetSeqStop(0), sa->GetSeqStart(1),
                             sa->GetSeqStop(1));
        }
    }
    return out;
}

/// Nine consensus families written as one volume ("one") and as three
/// volumes of three ("three"), each profile titled "family j".
struct SVolumeDbs {
    tovin_test::CTempDir dir;
    std::vector<std::vector<uint8_t>> families;
    std::string one, three;
    std::vector<std::string> three_paths;

    explicit SVolumeDbs(const std::string& subdir = std::string())
    {
        std::mt19937 rng(2027);
        for (int n : {90, 120, 70, 150, 80, 110, 95, 130, 75})
            families.push_back(tovin_test::RandomLetters(rng, n));
        std::vector<SProfileVolume> whole(1), parts(3);
        for (size_t j = 0; j < families.size(); ++j) {
            const SProfileHeader header{"family " + std::to_string(j), {}};
            whole[0].consensus.push_back(families[j]);
            whole[0].headers.push_back(header);
            parts[j / 3].consensus.push_back(families[j]);
            parts[j / 3].headers.push_back(header);
        }
        std::string where = dir.Path();
        if (!subdir.empty()) {
            where += "/" + subdir;
            CDir(where).Create();
        }
        one = WriteProfileDatabase(where, "one", whole)[0];
        three_paths = WriteProfileDatabase(where, "three", parts);
        three = where + "/three";
    }

    /// Each query a stretch of one family, so that every volume has hits.
    CRef<CTovinQueryVector> Queries(CRef<CScope>& scope) const
    {
        std::vector<std::vector<uint8_t>> q;
        for (const auto& f : families)
            q.emplace_back(f.begin() + 10, f.end() - 10);
        return ResidueQueries(q, scope);
    }
};

CRef<CSearchResultSet> Search(CRef<CTovinQueryVector> queries, const std::string& db,
                              unsigned int threads, bool seg = false)
{
    CRef<CTovinOptionsHandle> handle(new CTovinRPSOptionsHandle);
    if (seg)
        handle->SetOptions().SetSegFiltering(true);
    CLocalRPSTovin search(queries, db, handle, threads);
    return search.Run();
}

/// The hits of the profiles `from` to `to` (database ordinals), in result order.
std::vector<THit> HitsOfProfiles(const CSearchResultSet& results, int from, int to)
{
    std::vector<THit> out;
    for (const THit& hit : Hits(results)) {
        const std::string& id = std::get<1>(hit);
        const int oid = std::stoi(id.substr(id.rfind('|') + 1));
        if (oid >= from && oid < to)
            out.push_back(hit);
    }
    return out;
}

/// The masked stretches of each query, as intervals.
std::vector<std::vector<std::pair<TSeqPos, TSeqPos>>> Masks(const CSearchResultSet& results)
{
    std::vector<std::vector<std::pair<TSeqPos, TSeqPos>>> out;
    for (size_t q = 0; q < results.size(); ++q) {
        TMaskedQueryRegions masks;
        results[q].GetMaskedQueryRegions(masks);
        out.emplace_back();
        for (const CRef<CSeqLocInfo>& m : masks)
            out.back().emplace_back(m->GetInterval().GetFrom(), m->GetInterval().GetTo());
    }
    return out;
}

}  // namespace

// The merge of three volumes matches one volume of the same profiles, hit
// by hit and in order, whatever the number of volume threads and whatever
// the order of the alias list: the database numbers its volumes by name.
TEST(VolumeSearch, ThreeVolumesAsOneWhateverTheThreads)
{
    SVolumeDbs dbs;
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    const std::vector<THit> expected = Hits(*Search(queries, dbs.one, 1));
    ASSERT_GE(expected.size(), dbs.families.size());
    for (bool reversed : {false, true}) {
        if (reversed)
            WriteAliasFile(dbs.three, {"three.02", "three.01", "three.00"}, std::string());
        for (unsigned int threads : {1u, 0u, 2u, 8u}) {
            CRef<CSearchResultSet> results = Search(queries, dbs.three, threads);
            ASSERT_EQ(dbs.families.size(), results->size()) << threads;
            const std::vector<THit> got = Hits(*results);
            ASSERT_EQ(expected.size(), got.size()) << threads;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(expected[i], got[i]) << reversed << " " << threads << " " << i;
        }
    }
}

// The first volume's masked queries and score block serve the next ones:
// with the queries' low-complexity stretches masked, three volumes still
// give the hits and the masks of one, one thread or two.
TEST(VolumeSearch, MaskedQueriesServeEveryVolume)
{
    SVolumeDbs dbs;
    std::vector<std::vector<uint8_t>> residues;
    const std::vector<uint8_t> low(24, 11);  // a run of one letter, which SEG masks
    for (const auto& f : dbs.families) {
        std::vector<uint8_t> q(f.begin() + 5, f.begin() + f.size() / 2);
        q.insert(q.end(), low.begin(), low.end());
        q.insert(q.end(), f.begin() + f.size() / 2, f.end() - 5);
        residues.push_back(q);
    }
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = ResidueQueries(residues, scope);
    CRef<CSearchResultSet> one = Search(queries, dbs.one, 1, true);
    const std::vector<THit> expected = Hits(*one);
    ASSERT_GE(expected.size(), dbs.families.size());
    const auto masks = Masks(*one);
    for (const auto& m : masks)
        ASSERT_FALSE(m.empty());
    for (unsigned int threads : {1u, 2u}) {
        CRef<CSearchResultSet> three = Search(queries, dbs.three, threads, true);
        EXPECT_EQ(expected, Hits(*three)) << threads;
        EXPECT_EQ(masks, Masks(*three)) << threads;
    }
}

// Volumes of other gap costs each make their own set-up: the hits of a
// volume's profiles are those it gives among volumes of its own costs.
TEST(VolumeSearch, VolumesOfOtherCostsAreSetUpEachForItself)
{
    SVolumeDbs dbs;
    auto write = [&](const std::string& name, const std::vector<int>& gap_opens) {
        std::vector<std::string> dblist;
        for (size_t v = 0; v < 3; ++v) {
            const std::vector<std::vector<uint8_t>> part(dbs.families.begin() + 3 * v,
                                                         dbs.families.begin() + 3 * v + 3);
            tovin_test::SRpsFixture fixture = ConsensusFixture(part);
            fixture.gap_open = gap_opens[v];
            dblist.push_back(VolumeName(name, int(v)));
            WriteProfileVolume(dbs.dir.Path() + "/" + dblist.back(), fixture, part, name);
        }
        WriteAliasFile(dbs.dir.Path() + "/" + name, dblist, name);
        return dbs.dir.Path() + "/" + name;
    };
    const std::string mixed = write("mixed", {11, 9, 11});
    const std::string elevens = write("elevens", {11, 11, 11});
    const std::string nines = write("nines", {9, 9, 9});
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    const CRef<CSearchResultSet> by11 = Search(queries, elevens, 1);
    const CRef<CSearchResultSet> by9 = Search(queries, nines, 1);
    // The costs matter to the hits of the middle volume.
    ASSERT_NE(HitsOfProfiles(*by11, 3, 6), HitsOfProfiles(*by9, 3, 6));
    for (unsigned int threads : {1u, 2u}) {
        const CRef<CSearchResultSet> got = Search(queries, mixed, threads);
        EXPECT_EQ(HitsOfProfiles(*by11, 0, 3), HitsOfProfiles(*got, 0, 3)) << threads;
        EXPECT_EQ(HitsOfProfiles(*by9, 3, 6), HitsOfProfiles(*got, 3, 6)) << threads;
        EXPECT_EQ(HitsOfProfiles(*by11, 6, 9), HitsOfProfiles(*got, 6, 9)) << threads;
    }
}

// A hit in a later volume names its own profile across the whole database:
// the id, and the title and residues the database loader fetches by it.
TEST(VolumeSearch, HitInALaterVolumeNamesItsOwnProfile)
{
    SVolumeDbs dbs;
    CRef<CScope> scope;
    const int family = 4;  // the second profile of the second volume
    CRef<CTovinQueryVector> queries =
        ResidueQueries({std::vector<uint8_t>(dbs.families[family].begin() + 5,
                                             dbs.families[family].end() - 5)},
                       scope);
    CRef<CSearchResultSet> results = Search(queries, dbs.three, 2);
    ASSERT_EQ(1u, results->size());
    ASSERT_TRUE((*results)[0].HasAlignments());
    const CSeq_id& subject = (*results)[0].GetSeqAlign()->Get().front()->GetSeq_id(1);
    ASSERT_TRUE(subject.IsGeneral());
    EXPECT_EQ("TV_ORD_ID", subject.GetGeneral().GetDb());
    EXPECT_EQ(family, subject.GetGeneral().GetTag().GetId());

    auto info = CTovinDbDataLoader::RegisterInObjectManager(
        *CObjectManager::GetInstance(), dbs.three, CTovinDbDataLoader::eProtein,
        CObjectManager::eNonDefault, 10);
    const std::string loader = info.GetLoader()->GetName();
    CRef<CScope> fetch(new CScope(*CObjectManager::GetInstance()));
    fetch->AddDataLoader(loader);
    CBioseq_Handle h = fetch->GetBioseqHandle(subject);
    ASSERT_TRUE(bool(h));
    CSeqdesc_CI title(h, CSeqdesc::e_Title);
    ASSERT_TRUE(bool(title));
    EXPECT_EQ("family " + std::to_string(family), title->GetTitle());
    CSeqVector vec = h.GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    std::vector<uint8_t> residues;
    for (TSeqPos i = 0; i < vec.size(); ++i)
        residues.push_back(static_cast<uint8_t>(vec[i]));
    EXPECT_EQ(dbs.families[family], residues);
    h.Reset();
    fetch.Reset();
    CObjectManager::GetInstance()->RevokeDataLoader(loader);
}

// Only a trailing ".pal" is an alias extension: a database in a directory
// whose name holds ".pal" is searched where it is.
TEST(VolumeSearch, AliasExtensionOnlyAtTheEnd)
{
    SVolumeDbs dbs("x.palm");
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    const std::vector<THit> expected = Hits(*Search(queries, dbs.one, 1));
    for (unsigned int threads : {1u, 3u})
        EXPECT_EQ(expected, Hits(*Search(queries, dbs.three, threads))) << threads;
}

// A volume that cannot be searched ends the run with its own error, on
// the sequential path and from a worker thread alike.
TEST(VolumeSearch, AFailingVolumeEndsTheRunWithItsError)
{
    SVolumeDbs dbs;
    CFile(dbs.three_paths[1] + ".aux").Remove();
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    for (unsigned int threads : {1u, 2u, 3u}) {
        try {
            Search(queries, dbs.three, threads);
            ADD_FAILURE() << threads;
        } catch (const CTovinException& e) {
            EXPECT_EQ(CTovinException::eRpsInit, e.GetErrCode()) << threads;
            EXPECT_NE(std::string::npos, e.GetMsg().find(dbs.three_paths[1])) << threads;
        }
    }
}

// The queries of a one-volume database shared out among threads give the
// hits of one thread, query by query and in order, and the same masks;
// more threads than queries, and 0, are one thread each.
TEST(VolumeSearch, OneVolumeAsOneThreadWhateverTheThreads)
{
    // Runs of any size: the database is small.
    struct SFloor {
        int64_t before = SetRpsRunWorkFloor(1);
        ~SFloor() { SetRpsRunWorkFloor(before); }
    } floor;
    SVolumeDbs dbs;
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    CRef<CSearchResultSet> single = Search(queries, dbs.one, 1);
    const std::vector<THit> expected = Hits(*single);
    ASSERT_GE(expected.size(), dbs.families.size());
    for (unsigned int threads : {0u, 2u, 3u, 8u, 40u}) {
        CRef<CSearchResultSet> results = Search(queries, dbs.one, threads);
        ASSERT_EQ(single->size(), results->size()) << threads;
        EXPECT_EQ(single->GetFilteredQueryRegions().size(),
                  results->GetFilteredQueryRegions().size())
            << threads;
        for (size_t q = 0; q < results->size(); ++q)
            EXPECT_TRUE((*single)[q].GetSeqId()->Equals(*(*results)[q].GetSeqId()))
                << threads << " " << q;
        EXPECT_EQ(expected, Hits(*results)) << threads;
    }
    // Twice in a row, on the threads the first run left.
    EXPECT_EQ(expected, Hits(*Search(queries, dbs.one, 4)));
}

// A one-volume database that cannot be searched gives the error of one
// thread's search, whatever the threads.
TEST(VolumeSearch, AFailingOneVolumeSearchGivesItsOwnError)
{
    SVolumeDbs dbs;
    CFile(dbs.one + ".aux").Remove();
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    std::string first;
    for (unsigned int threads : {1u, 4u}) {
        try {
            Search(queries, dbs.one, threads);
            ADD_FAILURE() << threads;
        } catch (const CTovinException& e) {
            EXPECT_EQ(CTovinException::eRpsInit, e.GetErrCode()) << threads;
            if (first.empty())
                first = e.GetMsg();
            EXPECT_EQ(first, e.GetMsg()) << threads;
        }
    }
}

// The caller's options end as after a one-thread search of the batch: a
// search writes the database's costs and the first query's search space
// into them, which a strategy exported for the next batch carries.
TEST(VolumeSearch, OneVolumeThreadsLeaveTheOptionsAsOneThread)
{
    struct SFloor {
        int64_t before = SetRpsRunWorkFloor(1);
        ~SFloor() { SetRpsRunWorkFloor(before); }
    } floor;
    SVolumeDbs dbs;
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = dbs.Queries(scope);
    auto exported = [&](unsigned int threads) {
        CRef<CTovinOptionsHandle> handle(new CTovinRPSOptionsHandle(eBoth));
        CLocalRPSTovin(queries, dbs.one, handle, threads).Run();
        std::ostringstream text;
        CRef<IQueryFactory> factory(new CObjMgr_QueryFactory(*queries));
        CRef<CSearchDatabase> db(new CSearchDatabase(dbs.one, CSearchDatabase::eProteinDatabase));
        CExportStrategy(factory, handle, db).ExportSearchStrategy_ASN1(&text);
        return text.str();
    };
    const std::string single = exported(1);
    EXPECT_NE(std::string::npos, single.find("EffectiveSearchSpace"));
    EXPECT_EQ(single, exported(3));
}
