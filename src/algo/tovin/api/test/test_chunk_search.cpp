// A query batch cut into chunks is searched chunk by chunk and its hits
// gathered as if the batch had been searched whole.
#include "rps_world.hpp"
#include "residue_queries.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/local_tovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <tuple>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::seqdb_test;
using namespace vorn::tovin::test;

namespace {

typedef std::tuple<std::string, int, double, TSeqPos, TSeqPos, TSeqPos, TSeqPos> THit;

std::vector<THit> Hits(const CSearchResults& results)
{
    std::vector<THit> out;
    for (const CRef<CSeq_align>& sa : results.GetSeqAlign()->Get()) {
        int score = 0;
        double evalue = 0;
        EXPECT_TRUE(sa->GetNamedScore("score", score));
        EXPECT_TRUE(sa->GetNamedScore("e_value", evalue));
        out.emplace_back(sa->GetSeq_id(1).AsFastaString(), score, evalue, sa->GetSeqStart(0),
                         sa->GetSeqStop(0), sa->GetSeqStart(1), sa->GetSeqStop(1));
    }
    std::sort(out.begin(), out.end());
    return out;
}

/// The chunk size for the life of the object; unset, no protein query of
/// these tests is cut.
class CChunkSize
{
public:
    explicit CChunkSize(const char* size) { setenv("CHUNK_SIZE", size, 1); }
    ~CChunkSize(void) { unsetenv("CHUNK_SIZE"); }
};

/// Two subject proteins in a written volume, and a query holding a stretch
/// of each far apart, so that each lies whole in its own chunk.
struct SChunkWorld {
    tovin_test::CTempDir dir;
    std::vector<std::vector<uint8_t>> subjects;
    std::string db;
    std::mt19937 rng{8080};

    SChunkWorld(void)
    {
        for (int n : {150, 160})
            subjects.push_back(tovin_test::RandomLetters(rng, n));
        db = dir.Path() + "/subjects";
        WriteProteinVolume(db, subjects, "subjects");
    }

    CRef<CSearchResultSet> Search(const std::vector<uint8_t>& query) const
    {
        CRef<CScope> scope;
        CRef<CTovinQueryVector> queries = ResidueQueries({query}, scope);
        CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::Create(eTovinp));
        CSearchDatabase search_db(db, CSearchDatabase::eProteinDatabase);
        CRef<CLocalDbAdapter> adapter(new CLocalDbAdapter(search_db));
        CLocalTovin search(CRef<IQueryFactory>(new CObjMgr_QueryFactory(*queries)), handle,
                           adapter);
        return search.Run();
    }
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// The chunks' hits, mapped back to the whole query, are those of the
// query searched whole, with the whole query's e-values.
TEST(ChunkSearch, ChunksFindWhatTheWholeQueryFinds)
{
    SChunkWorld w;
    const std::vector<uint8_t> query =
        Concat({std::vector<uint8_t>(w.subjects[0].begin(), w.subjects[0].begin() + 140),
                tovin_test::RandomLetters(w.rng, 400),
                std::vector<uint8_t>(w.subjects[1].begin() + 10, w.subjects[1].end())});
    const std::vector<THit> whole = Hits((*w.Search(query))[0]);
    ASSERT_GE(whole.size(), 2u);
    CChunkSize size("250");
    CRef<CSearchResultSet> chunked = w.Search(query);
    ASSERT_EQ(1u, chunked->size());
    EXPECT_EQ(whole, Hits((*chunked)[0]));
}

// Chunks the engine cannot search at all (every residue unknown) are
// passed over, the query saying so, and the other chunks' hits stay.
TEST(ChunkSearch, ChunkThatCannotBeSearchedIsReported)
{
    SChunkWorld w;
    const std::vector<uint8_t> query =
        Concat({std::vector<uint8_t>(w.subjects[0].begin(), w.subjects[0].begin() + 140),
                std::vector<uint8_t>(600, 21)});
    CChunkSize size("250");
    CRef<CSearchResultSet> chunked = w.Search(query);
    ASSERT_EQ(1u, chunked->size());
    const std::vector<THit> hits = Hits((*chunked)[0]);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(0u, std::get<3>(hits.front()));
    EXPECT_NE(std::string::npos, (*chunked)[0].GetWarningStrings().find("was not searched"))
        << (*chunked)[0].GetWarningStrings();
}
