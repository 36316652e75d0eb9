// The profile search through its drivers against a profile database
// written to disk, checked against the engine called directly on the same
// files: the same hits, coordinates, scores and e-values.
#include "rps_world.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::seqdb_test;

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

/// The world's queries as Bioseqs "q<i>" in one scope, one search query each.
CRef<CTovinQueryVector> WorldQueries(const tovin_test::SRpsWorld& w, CRef<CScope>& scope)
{
    scope.Reset(new CScope(*CObjectManager::GetInstance()));
    CRef<CTovinQueryVector> queries(new CTovinQueryVector);
    for (size_t i = 0; i < w.queries.size(); ++i) {
        const std::string id = "q" + std::to_string(i);
        CRef<CBioseq> seq(new CBioseq);
        seq->SetId().push_back(CRef<CSeq_id>(new CSeq_id));
        seq->SetId().front()->SetLocal().SetStr(id);
        seq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
        seq->SetInst().SetMol(CSeq_inst::eMol_aa);
        seq->SetInst().SetLength(static_cast<TSeqPos>(w.queries[i].size()));
        seq->SetInst().SetSeq_data().SetVornstdaa().Set().assign(w.queries[i].begin(),
                                                                 w.queries[i].end());
        CRef<CSeq_entry> entry(new CSeq_entry);
        entry->SetSeq(*seq);
        scope->AddTopLevelSeqEntry(*entry);
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole().SetLocal().SetStr(id);
        queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *scope)));
    }
    return queries;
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
    CRef<CTovinQueryVector> queries = WorldQueries(w, scope);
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
