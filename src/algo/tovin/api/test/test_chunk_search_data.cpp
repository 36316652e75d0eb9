// Search data of a cut query: the effective search spaces fixed from the
// whole query, and each chunk's own sequence source and progress record.

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;
using test::SScopeFixture;

// What the test source reports of its database.
struct STotals {
    // Plain totals next to the _stats ones below; the first test shows which pair decides the
    // search space and when the other steps in.
    int     num_seqs;
    int     num_seqs_stats;
    int64_t length;
    int64_t length_stats;
    // Bumped by the source's chunk-iterator reset callback, so a test can count the resets made
    // while a chunk is built.
    int     resets;
};

// Builds a source that can answer questions about totals only. It keeps the bare pointer and does
// not own it, so totals must outlive the source and any copy made of it.
TovinSeqSrc* s_TotalsSource(STotals* totals)
{
    // The lambdas capture nothing and so convert to plain function pointers; whatever state they
    // need reaches them through the data pointer set first.
    TovinSeqSrcNewInfo info = {
        [](TovinSeqSrc* src, void* arg) -> TovinSeqSrc* {
            _TovinSeqSrcImpl_SetDataStructure(src, arg);
            _TovinSeqSrcImpl_SetGetNumSeqs(
                src, [](void* d, void*) { return static_cast<STotals*>(d)->num_seqs; });
            _TovinSeqSrcImpl_SetGetNumSeqsStats(
                src, [](void* d, void*) { return static_cast<STotals*>(d)->num_seqs_stats; });
            _TovinSeqSrcImpl_SetGetTotLen(
                src, [](void* d, void*) { return static_cast<STotals*>(d)->length; });
            _TovinSeqSrcImpl_SetGetTotLenStats(
                src, [](void* d, void*) { return static_cast<STotals*>(d)->length_stats; });
            _TovinSeqSrcImpl_SetResetChunkIterator(
                src, [](void* d) { ++static_cast<STotals*>(d)->resets; });
            return src;
        },
        totals};
    return TovinSeqSrcNew(&info);
}

// Only its address matters: a test checks that the chunk received this very callback.
Boolean s_NeverInterrupt(STovinProgress*)
{
    return false;
}

// State of a search before it is cut. Members are initialized in declaration order, so handle has
// to stand before options, which is taken from it.
struct SWholeSearch {
    SScopeFixture              f;
    CRef<CTovinOptionsHandle>  handle{CTovinOptionsFactory::Create(eTovinp)};
    CRef<CTovinOptions>        options{&handle->SetOptions()};
    CRef<CTovinQueryVector>    queries{new CTovinQueryVector};
    CRef<IQueryFactory>        factory;
    CRef<SInternalData>        data{new SInternalData};

    // Fills data the way a set-up search would: score block from the query and an options
    // snapshot, then the source over totals, then a progress holder.
    SWholeSearch(STotals* totals)
    {
        f.Add(test::MakeProtein("p", "MKVLAAGIVGLLLAQPAHAEKSTWYCDEFGHIKLMNPQRSTVW"));
        queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*f.Whole("p"), *f.scope)));
        factory.Reset(new CObjMgr_QueryFactory(*queries));
        CRef<ILocalQueryData> qd = factory->MakeLocalQueryData(options.GetPointer());
        std::unique_ptr<CTovinOptionsMemento> snap(options->CreateSnapshot());
        TovinScoreBlk* sbp = nullptr;
        Tovin_Message* msgs = nullptr;
        // Writes the new score block to sbp and any messages to msgs; both start null. The
        // messages are freed at once, while the block goes into a wrapper together with its free
        // function.
        EXPECT_EQ(0, TovinSetup_ScoreBlkInit(qd->GetSequenceBlk(), qd->GetQueryInfo(),
                                             snap->m_ScoringOpts, snap->m_ProgramType, &sbp,
                                             &msgs, 1.0, nullptr));
        Tovin_MessageFree(msgs);
        data->m_ScoringBlock.Reset(new CStructWrapper<TovinScoreBlk>(sbp, TovinScoreBlkFree));
        data->m_SubjectSource.Reset(
            new CStructWrapper<TovinSeqSrc>(s_TotalsSource(totals), TovinSeqSrcFree));
        // The holder exists but carries no progress record. That differs from a null reference,
        // which the last test sets on purpose.
        data->m_Progress.Reset(new CSTovinProgress);
    }
};

}  // namespace

TEST(ChunkSearchData, EffectiveSearchSpaceOfTheWholeQuery)
{
    // Statistics totals win; zero ones fall back to the counted totals.
    STotals counted = {50, 0, 2000000, 0, 0};
    STotals stats = {1, 50, 1, 2000000, 0};
    STotals other = {50, 50, 2000000, 9000000, 0};
    std::vector<Int8> seen;
    // A fresh fixture for each case, because a space already set in the options is kept and would
    // hide the next case's result.
    for (STotals* t : {&counted, &stats, &other}) {
        SWholeSearch s(t);
        SplitQuery_SetEffectiveSearchSpace(s.options, s.factory, s.data);
        const Int8 space = s.options->GetEffectiveSearchSpace();
        EXPECT_GT(space, 0);
        seen.push_back(space);
    }
    // Counted totals of 50 and 2000000 give the same space as statistics of 50 and 2000000, even
    // though the second case counts just 1 and 1.
    EXPECT_EQ(seen[0], seen[1]);
    // Same number of sequences, but a statistics length of 9000000 against 2000000, so the space
    // must grow.
    EXPECT_LT(seen[0], seen[2]);

    SWholeSearch fixed(&counted);
    // A space chosen beforehand survives the call unchanged.
    fixed.options->SetEffectiveSearchSpace(12345);
    SplitQuery_SetEffectiveSearchSpace(fixed.options, fixed.factory, fixed.data);
    EXPECT_EQ(12345, fixed.options->GetEffectiveSearchSpace());
}

TEST(ChunkSearchData, ChunkOwnsACopyOfTheSource)
{
    STotals      totals = {50, 50, 2000000, 2000000, 0};
    SWholeSearch s(&totals);
    CRef<SInternalData> chunk = SplitQuery_CreateChunkData(s.factory, s.options, s.data, 1);
    ASSERT_TRUE(chunk->m_SubjectSource.NotEmpty());
    // Different source objects, yet both read the same STotals: the chunk's source still reports
    // 50 sequences.
    EXPECT_NE(s.data->m_SubjectSource->GetPointer(), chunk->m_SubjectSource->GetPointer());
    EXPECT_EQ(50, TovinSeqSrcGetNumSeqs(chunk->m_SubjectSource->GetPointer()));
    // Exactly one iterator reset happens while the chunk is built; it is counted here whichever
    // source object it was made on, as the data is shared.
    EXPECT_EQ(1, totals.resets);
    EXPECT_NE(nullptr, chunk->m_QueryInfoBlock);
    // Without a progress record the chunk's stays as the setup made it.
    EXPECT_EQ(nullptr, chunk->m_InterruptCallback);
    ASSERT_TRUE(chunk->m_Progress.NotEmpty());
    EXPECT_EQ(nullptr, chunk->m_Progress->Get());
}

TEST(ChunkSearchData, ChunkReportsProgressToTheSameUser)
{
    STotals      totals = {50, 50, 2000000, 2000000, 0};
    SWholeSearch s(&totals);
    // The value is never read; its address serves as a recognizable user pointer.
    int          user = 0;
    s.data->m_Progress.Reset(new CSTovinProgress(STovinProgressNew(&user)));
    s.data->m_InterruptCallback = s_NeverInterrupt;
    CRef<SInternalData> chunk = SplitQuery_CreateChunkData(s.factory, s.options, s.data, 1);
    EXPECT_EQ(&s_NeverInterrupt, chunk->m_InterruptCallback);
    ASSERT_NE(nullptr, chunk->m_Progress->Get());
    // The chunk has a progress record of its own, but it carries the same user_data, so a callback
    // sees one user whichever chunk calls it.
    EXPECT_NE(s.data->m_Progress->Get(), chunk->m_Progress->Get());
    EXPECT_EQ(&user, chunk->m_Progress->Get()->user_data);
}

TEST(ChunkSearchData, MissingHoldersAreNullReferences)
{
    STotals      totals = {50, 50, 2000000, 2000000, 0};
    SWholeSearch s(&totals);
    // Clears the reference itself, not just the record inside it, so there is no holder left to
    // ask.
    s.data->m_Progress.Reset();
    EXPECT_THROW(SplitQuery_CreateChunkData(s.factory, s.options, s.data, 1), CException);
    // The progress reference is still null here, so both holders are gone for the next call.
    s.data->m_SubjectSource.Reset();
    EXPECT_THROW(SplitQuery_CreateChunkData(s.factory, s.options, s.data, 1), CException);
    // The totals are read through the source, so this call cannot do without it either.
    EXPECT_THROW(SplitQuery_SetEffectiveSearchSpace(s.options, s.factory, s.data), CException);
}

}  // namespace tovin
}  // namespace vorn
