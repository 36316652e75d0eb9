// The preliminary setup and stage over a small protein batch: what the
// options ask for and the thread count decide in the records built.
#include <algo/tovin/api/prelim_stage.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include "mem_seqsrc.hpp"
#include "scope_fixture.hpp"

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::tovin::test;

namespace {

// Runs the search setup on a small protein batch and inspects the records it leaves behind. The
// first test builds only the score block and looks for this exact text in the messages, so a
// change of wording in the library fails it. The other two follow the locks on the diagnostics and
// the HSP stream: one through the thread count given to the setup function, one through a stage
// whose count changes after it has run.
const char kIdentityWarning[] =
    "Composition-based statistics cannot be used with the IDENTITY matrix, resetting the "
    "composition-based statistics option to 0";

}  // namespace

TEST(PrelimSetup, IdentityMatrixTurnsCompositionStatisticsOff)
{
    // The name is matched in any letter case. With the mode already off there is nothing to reset,
    // so the fourth case expects no warning.
    const struct {
        const char* matrix;
        ECompoAdjustModes mode;
        bool warned;
    } cases[] = {
        {"IDENTITY", eTovinCompoStatistics, true},
        {"identity", eTovinCompoStatistics, true},
        {"Identity", eTovinCompoStatistics, true},
        {"Identity", eTovinCompoOff, false},
        {"BLOSUM62", eTovinCompoStatistics, false},
    };
    for (const auto& c : cases) {
        SProteinBatch batch;
        CTovinProteinOptionsHandle handle;
        CTovinOptions& options = handle.SetOptions();
        options.SetMatrixName(c.matrix);
        // Gap costs the matrix has statistics for.
        const bool identity = NStr::EqualNocase(c.matrix, "identity");
        options.SetGapOpeningCost(identity ? 15 : 11);
        options.SetGapExtensionCost(identity ? 2 : 1);
        options.SetCompositionBasedStats(c.mode);
        CRef<IQueryFactory> factory = batch.Factory();
        CRef<ILocalQueryData> data = factory->MakeLocalQueryData(&options);
        std::unique_ptr<CTovinOptionsMemento> memento(options.CreateSnapshot());
        TSearchMessages messages;
        // One message list for each of the two queries in the batch.
        messages.resize(2);
        CTovinScoreBlk sbp(CSetupFactory::CreateScoreBlock(memento.get(), data, nullptr, messages));
        // CreateScoreBlock receives the snapshot rather than the options, yet the new mode is read
        // from the options: the reset has to reach the original.
        EXPECT_EQ(c.warned ? eTovinCompoOff : c.mode, options.GetCompositionBasedStats())
            << c.matrix;
        // The warning belongs in the list of each query, not just the first, and in none when
        // nothing was reset.
        for (const TQueryMessages& query_messages : messages) {
            bool found = false;
            for (const CRef<CSearchMessage>& m : query_messages)
                found = found
                        || (m->GetMessage() == kIdentityWarning
                            && m->GetSeverity() == eSeverityWarning);
            EXPECT_EQ(c.warned, found) << c.matrix;
        }
    }
}

// Several threads get locked diagnostics and a locked HSP stream; one
// thread neither.  Every query has its message list.
TEST(PrelimSetup, ThreadCountDecidesTheLocks)
{
    for (size_t threads : {1, 2}) {
        SProteinBatch batch;
        CRef<CTovinOptionsHandle> handle(new CTovinProteinOptionsHandle);
        CRef<CTovinOptions> options(&handle->SetOptions());
        CRef<STovinSetupData> setup = TovinSetupPreliminarySearch(batch.Factory(), options, threads);
        const SInternalData& internal = *setup->m_Internal;
        // Compares two truth values, so one thread demands a null lock as firmly as two demand a
        // real one.
        EXPECT_EQ(threads > 1, internal.m_EngineDiagnostics.GetObject()->lock != nullptr);
        EXPECT_EQ(threads > 1, internal.m_HitStream.GetObject()->lock != nullptr);
        EXPECT_TRUE(internal.m_LookupWrap);
        EXPECT_NE(nullptr, internal.m_QueryBlock);
        EXPECT_TRUE(internal.m_Progress);
        EXPECT_EQ(2u, setup->m_SetupMessages.size());
        EXPECT_EQ(2u, setup->m_MaskedRegions.size());
    }
}

// A stage made with one thread locks its records only once it is told to
// use several, and keeps the count it was last given (0 taken as 1).
TEST(PrelimSetup, StageLocksWhenItGoesMultiThreaded)
{
    SProteinBatch batch;
    CRef<CTovinOptionsHandle> handle(new CTovinProteinOptionsHandle);
    CRef<CTovinOptions> options(&handle->SetOptions());
    tovin_test::CMemorySequences subjects({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    CTovinSeqSrc seqsrc(subjects.NewSource());
    CTovinPrelimSearch stage(batch.Factory(), options, seqsrc.Get(),
                             CConstRef<CPssmWithParameters>());
    // Kept as a reference to the stage's own data, so the checks below see what SetNumberOfThreads
    // changes after the run.
    SInternalData& data = *stage.Run();
    EXPECT_EQ(nullptr, data.m_EngineDiagnostics.GetObject()->lock);
    stage.SetNumberOfThreads(0);
    EXPECT_EQ(1u, stage.GetNumberOfThreads());
    stage.SetNumberOfThreads(2);
    // The address is remembered to show later whether the record was replaced.
    const TovinDiagnostics* locked = data.m_EngineDiagnostics.GetObject().GetPointer();
    EXPECT_NE(nullptr, locked->lock);
    EXPECT_NE(nullptr, data.m_HitStream.GetObject()->lock);
    stage.SetNumberOfThreads(3);
    EXPECT_EQ(3u, stage.GetNumberOfThreads());
    // Going from 2 to 3 threads keeps the same diagnostics object, as it already has its lock; a
    // new one would have another address.
    EXPECT_EQ(locked, data.m_EngineDiagnostics.GetObject().GetPointer());
}
