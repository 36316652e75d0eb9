// The profile search through its drivers against a profile database
// written to disk, checked against the engine called directly on the same
// files: the same hits, coordinates, scores and e-values.
#include "rps_world.hpp"
#include "residue_queries.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/local_tovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <random>
#include <tuple>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::seqdb_test;
using namespace vorn::tovin::test;

namespace {

tovin_test::SRpsWorldConfig SmallWorld(void)
{
    tovin_test::SRpsWorldConfig c;
    c.families = 40;
    c.members = 8;
    c.min_columns = 60;
    c.max_columns = 160;
    c.planted = 8;
    c.decoys = 3;
    c.seed = 515151;
    return c;
}

typedef std::tuple<int, int, int32_t, int32_t, int32_t, int32_t, int32_t> THitKey;

/// Query, profile, score, then the ends (the stops inclusive, as in an
/// alignment); e-values are compared beside the key.
std::vector<std::pair<THitKey, double>> SortedHits(const std::vector<tovin_test::SRpsHit>& hits)
{
    std::vector<std::pair<THitKey, double>> out;
    for (const tovin_test::SRpsHit& h : hits)
        out.push_back({THitKey(h.query, h.profile, h.score, h.q_from, h.q_to - 1, h.p_from,
                               h.p_to - 1),
                       h.evalue});
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<THitKey, double>> SortedHits(const CSearchResultSet& results)
{
    std::vector<std::pair<THitKey, double>> out;
    for (size_t q = 0; q < results.size(); ++q) {
        for (const CRef<CSeq_align>& sa : results[q].GetSeqAlign()->Get()) {
            const CSeq_id& subject = sa->GetSeq_id(1);
            EXPECT_TRUE(subject.IsGeneral());
            int score = 0;
            double evalue = 0;
            EXPECT_TRUE(sa->GetNamedScore("score", score));
            EXPECT_TRUE(sa->GetNamedScore("e_value", evalue));
            out.push_back({THitKey(static_cast<int>(q),
                                   subject.GetGeneral().GetTag().GetId(), score,
                                   static_cast<int32_t>(sa->GetSeqStart(0)),
                                   static_cast<int32_t>(sa->GetSeqStop(0)),
                                   static_cast<int32_t>(sa->GetSeqStart(1)),
                                   static_cast<int32_t>(sa->GetSeqStop(1))),
                           evalue});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct SWrittenWorld {
    tovin_test::SRpsWorld w;
    tovin_test::CTempDir dir;
    std::string base;
    SWrittenWorld(void)
    {
        w.config = SmallWorld();
        tovin_test::BuildRpsWorld(w);
        base = dir.Path() + "/world";
        WriteProfileVolume(base, w.fx, w.representatives, "world");
    }
};

}  // namespace

// Planted family members are found through the driver exactly as the
// engine finds them over the same files, in both statistics modes.
TEST(LocalRpsSearch, PlantedHomologsAsTheEngineFindsThem)
{
    SWrittenWorld world;
    const tovin_test::SRpsWorld& w = world.w;
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = ResidueQueries(w.queries, scope);
    const int nq = static_cast<int>(w.queries.size());

    // The engine over the same files: the profile files and the volume's
    // own sequence source.
    CRef<CSeqDB> volume(new CSeqDB(world.base, CSeqDB::eProtein));
    CTovinSeqSrc db_source(SeqDbTovinSeqSrcInit(volume.GetPointer()));
    for (int mode : {0, 1}) {
        CTovinRPSInfo info(world.base, mode ? CTovinRPSInfo::fRpsOpenSearchWithCbs
                                            : CTovinRPSInfo::fRpsOpenSearch);
        const tovin_test::SRpsSearchRun direct =
            tovin_test::RpsWorldSearch(w, info(), 0, nq, mode, db_source.Get());
        ASSERT_EQ(0, direct.status);
        ASSERT_FALSE(direct.hits.empty());

        CRef<CTovinRPSOptionsHandle> handle(new CTovinRPSOptionsHandle);
        handle->SetOptions().SetCompositionBasedStats(static_cast<ECompoAdjustModes>(mode));
        // The engine's own default, which the handle leaves at 0.
        handle->SetOptions().SetMaskLevel(101);
        CLocalRPSTovin search(queries, world.base, CRef<CTovinOptionsHandle>(handle.GetPointer()),
                              4);
        CRef<CSearchResultSet> results = search.Run();
        ASSERT_EQ(static_cast<size_t>(nq), results->size()) << mode;

        const auto expected = SortedHits(direct.hits);
        const auto got = SortedHits(*results);
        ASSERT_EQ(expected.size(), got.size()) << mode;
        int planted_found = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(expected[i].first, got[i].first) << mode << " " << i;
            EXPECT_DOUBLE_EQ(expected[i].second, got[i].second) << mode << " " << i;
            planted_found += w.planted[std::get<0>(got[i].first)] == std::get<1>(got[i].first);
        }
        EXPECT_GT(planted_found, 0) << mode;
        // The profile database's own scoring went into the options.
        EXPECT_STREQ(w.fx.matrix_name.c_str(), handle->GetOptions().GetMatrixName());
        EXPECT_EQ(w.fx.gap_open, handle->GetOptions().GetGapOpeningCost());
    }
}

namespace {

/// A one-volume database of consensus profiles, and queries holding a
/// stretch of a family each.
struct SSmallDb {
    tovin_test::CTempDir dir;
    std::string base;
    std::vector<std::vector<uint8_t>> families;
    SSmallDb(void)
    {
        std::mt19937 rng(4141);
        for (int n : {90, 120, 70})
            families.push_back(tovin_test::RandomLetters(rng, n));
        base = WriteProfileDatabase(dir.Path(), "small", {SProfileVolume{families, "small"}})[0];
    }
    std::vector<uint8_t> Member(int family, int from, int to) const
    {
        return std::vector<uint8_t>(families[family].begin() + from,
                                    families[family].begin() + to);
    }
};

/// What the next count of the database's sequences throws.
std::function<void()> g_NumSeqsThrows;

int s_ThrowingNumSeqs(void*, void*)
{
    g_NumSeqsThrows();
    return 0;
}

}  // namespace

// Whatever the preliminary stage throws reaches the caller as itself, so
// that the program ends with the failure's own exit status.
TEST(LocalRpsSearch, PreliminaryStageFailuresReachTheCaller)
{
    SSmallDb db;
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = ResidueQueries({db.Member(1, 10, 100)}, scope);
    const struct {
        const char* what;
        std::function<void()> fail;
        std::function<bool(const std::exception&)> is_it;
    } cases[] = {
        {"invalid options", [] { VORN_THROW(CTovinException, eInvalidOptions, "bad options"); },
         [](const std::exception& e) {
             auto t = dynamic_cast<const CTovinException*>(&e);
             return t && t->GetErrCode() == CTovinException::eInvalidOptions;
         }},
        {"out of memory", [] { throw std::bad_alloc(); },
         [](const std::exception& e) { return dynamic_cast<const std::bad_alloc*>(&e) != nullptr; }},
        {"engine error", [] { VORN_THROW(CTovinException, eCoreTovinError, "engine"); },
         [](const std::exception& e) {
             auto t = dynamic_cast<const CTovinException*>(&e);
             return t && t->GetErrCode() == CTovinException::eCoreTovinError;
         }},
    };
    for (const auto& c : cases) {
        CRef<CSeqDB> volume(new CSeqDB(db.base, CSeqDB::eProtein));
        TovinSeqSrc* seqsrc = SeqDbTovinSeqSrcInit(volume.GetPointer());
        _TovinSeqSrcImpl_SetGetNumSeqs(seqsrc, s_ThrowingNumSeqs);
        g_NumSeqsThrows = c.fail;
        CRef<CTovinRPSOptionsHandle> handle(new CTovinRPSOptionsHandle);
        CRef<CLocalDbAdapter> adapter(
            new CLocalDbAdapter(seqsrc, CRef<ITovinSeqInfoSrc>(new CSeqDbSeqInfoSrc(volume.GetPointer()))));
        CLocalTovin search(CRef<IQueryFactory>(new CObjMgr_QueryFactory(*queries)),
                           CRef<CTovinOptionsHandle>(handle.GetPointer()), adapter);
        try {
            search.Run();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.is_it(e)) << c.what << ": " << e.what();
        }
    }
}

// A batch of which no query can be searched gives one empty result per
// query with its messages and no statistics, without a search.
TEST(LocalRpsSearch, NothingSearchableGivesEmptyResults)
{
    SSmallDb db;
    CRef<CScope> scope;
    const std::vector<uint8_t> unknown(60, 21);  // X only: no Karlin parameters
    CRef<CTovinQueryVector> queries = ResidueQueries({unknown, unknown}, scope);
    CRef<CTovinOptionsHandle> handle(new CTovinRPSOptionsHandle);
    CRef<CSearchResultSet> results = CLocalRPSTovin(queries, db.base, handle).Run();
    ASSERT_EQ(2u, results->size());
    for (size_t q = 0; q < 2; ++q) {
        const CSearchResults& r = (*results)[q];
        EXPECT_FALSE(r.HasAlignments()) << q;
        EXPECT_EQ("q" + std::to_string(q), r.GetSeqId()->GetLocal().GetStr());
        EXPECT_FALSE(r.GetErrors(eSeverityWarning).empty()) << q;
        ASSERT_TRUE(r.GetAncillaryData());
        EXPECT_EQ(0, r.GetAncillaryData()->GetSearchSpace());
    }
}

namespace {

std::vector<std::string> g_WaitPolicySeen;

Boolean s_RecordWaitPolicy(STovinProgress*)
{
    const char* v = getenv("OMP_WAIT_POLICY");
    g_WaitPolicySeen.push_back(v ? v : "(unset)");
    return false;
}

}  // namespace

// The traceback's waiting threads sleep while it runs with several threads,
// and the variable is as it was afterwards; one thread leaves it alone.
TEST(LocalRpsSearch, TracebackSetsTheWaitPolicyForItsThreadsOnly)
{
    SSmallDb db;
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = ResidueQueries({db.Member(0, 5, 85), db.Member(2, 0, 70)},
                                                  scope);
    unsetenv("OMP_WAIT_POLICY");
    for (size_t threads : {1, 4}) {
        CRef<CTovinRPSOptionsHandle> handle(new CTovinRPSOptionsHandle);
        CRef<CTovinOptions> options(&handle->SetOptions());
        CRef<IQueryFactory> factory(new CObjMgr_QueryFactory(*queries));
        CSearchDatabase search_db(db.base, CSearchDatabase::eProteinDatabase);
        CRef<CLocalDbAdapter> adapter(new CLocalDbAdapter(search_db));
        CTovinPrelimSearch prelim(factory, options, adapter);
        ASSERT_EQ(0, prelim.CheckInternalData());
        CRef<SInternalData> data = prelim.Run();
        data->m_InterruptCallback = s_RecordWaitPolicy;
        TSearchMessages messages = prelim.GetStageMessages();
        CTovinTracebackSearch traceback(factory, data, options,
                                        CRef<ITovinSeqInfoSrc>(adapter->MakeSeqInfoSrc()),
                                        messages);
        traceback.SetNumberOfThreads(threads);
        g_WaitPolicySeen.clear();
        CRef<CSearchResultSet> results = traceback.Run();
        ASSERT_FALSE(g_WaitPolicySeen.empty()) << threads;
        for (const std::string& seen : g_WaitPolicySeen)
            EXPECT_EQ(threads > 1 ? "passive" : "(unset)", seen) << threads;
        EXPECT_EQ(nullptr, getenv("OMP_WAIT_POLICY")) << threads;
        EXPECT_TRUE((*results)[0].HasAlignments()) << threads;
        EXPECT_FALSE(data->m_LookupWrap) << "the lookup table is freed before the traceback";
    }
}

// The target frequencies are opened only when composition-based statistics
// need them.
TEST(LocalRpsSearch, FrequenciesAreNeededOnlyForCompositionStatistics)
{
    SSmallDb db;
    ASSERT_EQ(0, std::remove((db.base + ".freq").c_str()));
    CRef<CScope> scope;
    CRef<CTovinQueryVector> queries = ResidueQueries({db.Member(1, 10, 100)}, scope);
    CRef<CTovinRPSOptionsHandle> without(new CTovinRPSOptionsHandle);
    without->SetOptions().SetCompositionBasedStats(eTovinCompoOff);
    CRef<CSearchResultSet> results =
        CLocalRPSTovin(queries, db.base, CRef<CTovinOptionsHandle>(without.GetPointer())).Run();
    EXPECT_TRUE((*results)[0].HasAlignments());

    CRef<CTovinOptionsHandle> with(new CTovinRPSOptionsHandle);
    try {
        CLocalRPSTovin(queries, db.base, with).Run();
        ADD_FAILURE() << "searched without the frequencies";
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eRpsInit, e.GetErrCode());
        EXPECT_NE(std::string::npos, e.GetMsg().find("composition-based statistics"));
    }
}

// Frequencies that are not distributions end a rescoring search that hits
// their profile with an error naming them; a search that hits only sound
// profiles never reads them.
TEST(LocalRpsSearch, DamagedFrequenciesAreNamedWhenTheirProfileIsHit)
{
    const struct {
        int32_t     first, rest;   // the words of profile 1's third position
        const char* why;
    } cases[] = {
        {-5, 35714285, "holds a negative frequency"},
        {2000000000, 0, "holds frequencies summing to 2, not 1"},
    };
    for (const auto& c : cases) {
        SSmallDb db;
        const std::string freq = db.base + ".freq";
        {
            std::ifstream rps(db.base + ".rps", std::ios::binary);
            int32_t words[6] = {};   // magic, N, then the N + 1 row offsets
            rps.read(reinterpret_cast<char*>(words), sizeof words);
            std::fstream f(freq, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(0, std::ios::end);
            const long columns = (long(f.tellg()) / 4 - 6) / (words[5] + 1);
            f.seekp(4 * (6 + (words[3] + 2) * columns));
            for (long w = 0; w < columns; ++w)
                f.write(reinterpret_cast<const char*>(w ? &c.rest : &c.first), sizeof c.first);
        }
        CRef<CScope> scope;
        CRef<CTovinOptionsHandle> handle(new CTovinRPSOptionsHandle);
        CRef<CSearchResultSet> sound =
            CLocalRPSTovin(ResidueQueries({db.Member(0, 5, 85)}, scope), db.base, handle).Run();
        EXPECT_TRUE((*sound)[0].HasAlignments()) << c.why;
        try {
            CLocalRPSTovin(ResidueQueries({db.Member(1, 10, 100)}, scope), db.base, handle).Run();
            ADD_FAILURE() << c.why << ": searched the damaged profile";
        } catch (const CTovinException& e) {
            EXPECT_EQ(CTovinException::eRpsInit, e.GetErrCode()) << c.why;
            EXPECT_EQ("RPS TOVIN freq ratios file (" + freq
                          + ") is corrupt: position 2 of profile 1 " + c.why,
                      e.GetMsg());
        }
    }
}

// A database is opened and checked once while its files stay as they are:
// batch after batch searches the same record, and a file replaced since,
// or another choice of files, opens it anew.
TEST(LocalRpsSearch, TheProfileFilesAreOpenedOncePerState)
{
    SSmallDb db;
    auto open = [&](ECompoAdjustModes cbs) {
        CRef<CTovinRPSOptionsHandle> handle(new CTovinRPSOptionsHandle);
        handle->SetOptions().SetCompositionBasedStats(cbs);
        CRef<CTovinOptions> options(&handle->SetOptions());
        return CSetupFactory::CreateRpsStructures(db.base, options);
    };
    CRef<CTovinRPSInfo> first = open(eTovinCompoStatistics);
    EXPECT_EQ(first.GetPointer(), open(eTovinCompoStatistics).GetPointer());
    CRef<CTovinRPSInfo> plain = open(eTovinCompoOff);
    EXPECT_NE(first.GetPointer(), plain.GetPointer());
    EXPECT_EQ(nullptr, (*plain)()->freq_ratios_header);
    EXPECT_EQ(plain.GetPointer(), open(eTovinCompoOff).GetPointer());

    // The description replaced by one with other gap costs.
    const std::string aux = db.base + ".aux";
    std::string text;
    {
        std::ifstream in(aux);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int old_open = first->GetGapOpeningCost();
    const std::string old_costs = "\n" + std::to_string(old_open) + "\n";
    const size_t at = text.find(old_costs);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, old_costs.size(), "\n" + std::to_string(old_open + 1) + "\n");
    {
        std::ofstream out(aux + ".new");
        out << text;
    }
    ASSERT_EQ(0, std::rename((aux + ".new").c_str(), aux.c_str()));
    CRef<CTovinRPSInfo> reopened = open(eTovinCompoStatistics);
    EXPECT_NE(first.GetPointer(), reopened.GetPointer());
    EXPECT_EQ(old_open + 1, reopened->GetGapOpeningCost());

    // A file gone is the record's own error again.
    ASSERT_EQ(0, std::remove((db.base + ".freq").c_str()));
    EXPECT_THROW(open(eTovinCompoStatistics), CTovinException);
}
