// The adapter over a tiny profile database, over subject sequences in both
// factory forms, and over ready sources.

#include "seqdb_writer.hpp"

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/subject_seqsrc.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;
using vorn::tovin_test::CTempDir;

// Only eZEVOvezo is singled out; any other program value, eTovinp included, falls through to the
// general protein options.
CConstRef<CTovinOptionsHandle> s_Handle(EProgram program)
{
    if (program == eZEVOvezo)
        return CConstRef<CTovinOptionsHandle>(new CZEVOvezoOptionsHandle);
    return CConstRef<CTovinOptionsHandle>(new CTovinAdvancedProteinOptionsHandle);
}

// Two profiles of 4 and 3 residues go to disk, and the counts checked below come from them: 2
// sequences, with index 1 having length 3. The files must be written before the first request for
// a source, since that is when they are read.
TEST(LocalDbAdapter, OverAProfileDatabase)
{
    CTempDir dir;
    const std::vector<std::vector<std::uint8_t>> consensus = {{1, 4, 7, 10}, {3, 5, 9}};
    const std::string base = dir.Path() + "/dom";
    seqdb_test::WriteProfileVolume(base, seqdb_test::ConsensusFixture(consensus), consensus,
                                   "profiles");
    CSearchDatabase db(base, CSearchDatabase::eProteinDatabase);
    CLocalDbAdapter adapter(db);
    EXPECT_TRUE(adapter.IsProtein());
    EXPECT_EQ(adapter.GetDatabaseName(), base);
    EXPECT_EQ(adapter.GetFilteringAlgorithmKey(), "");
    EXPECT_FALSE(adapter.IsDbScanMode());

    TovinSeqSrc* src = adapter.MakeSeqSrc();
    ASSERT_NE(src, nullptr);
    // A second request returns the same pointer, so callers of one adapter share one source and
    // whatever iteration state it holds.
    EXPECT_EQ(adapter.MakeSeqSrc(), src);
    EXPECT_EQ(TovinSeqSrcGetNumSeqs(src), 2);
    ITovinSeqInfoSrc* info = adapter.MakeSeqInfoSrc();
    EXPECT_EQ(adapter.MakeSeqInfoSrc(), info);
    EXPECT_EQ(info->GetLength(1), 3u);
    TMaskedSubjRegions masks;
    EXPECT_FALSE(info->GetMasks(0, TSeqRange(0, 4), masks));
    adapter.ResetTovinSeqSrcIteration();

    // Not opened to answer, and the reader's own failure when it must be.
    CLocalDbAdapter absent(CSearchDatabase(dir.Path() + "/absent",
                                           CSearchDatabase::eProteinDatabase));
    EXPECT_TRUE(absent.IsProtein());
    EXPECT_THROW(absent.MakeSeqSrc(), CSeqDBException);
    // The second request fails as well: the failed open just before it leaves nothing behind that
    // could pass for a usable source.
    EXPECT_THROW(absent.MakeSeqInfoSrc(), CSeqDBException);
}

TEST(LocalDbAdapter, OverSubjectSequences)
{
    test::SScopeFixture f;
    // The sequences go into the scope first, because the locations built below name them by id and
    // are resolved through that scope.
    f.Add(test::MakeProtein("a", "MKVLAW"));
    f.Add(test::MakeProtein("b", "WWWRT"));
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("a").GetPointer(), f.scope.GetPointer()));
    v.push_back(SSeqLoc(f.Whole("b").GetPointer(), f.scope.GetPointer()));
    CRef<IQueryFactory> om(new CObjMgr_QueryFactory(v));
    // The same ids and letters as in the scope, but held in the set itself, so one group of
    // expected lengths and ids serves both factories.
    CRef<CBioseq_set> set =
        test::MakeSet({test::MakeProtein("a", "MKVLAW"), test::MakeProtein("b", "WWWRT")});
    CRef<IQueryFactory> raw(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(set)));
    CConstRef<CTovinOptionsHandle> handle = s_Handle(eTovinp);

    // The flag picks the factory and is also the adapter's third argument, so each pass changes
    // both together: true pairs the scope-backed factory with database-scan mode, false the plain
    // set without it.
    for (bool objmgr : {true, false}) {
        CLocalDbAdapter adapter(objmgr ? om : raw, handle, objmgr);
        EXPECT_TRUE(adapter.IsProtein());
        EXPECT_EQ(adapter.GetDatabaseName(), "");
        EXPECT_EQ(adapter.GetFilteringAlgorithmKey(), "");
        EXPECT_EQ(adapter.IsDbScanMode(), objmgr);
        TovinSeqSrc* src = adapter.MakeSeqSrc();
        EXPECT_EQ(TovinSeqSrcGetNumSeqs(src), 2);
        // The multi-sequence source keeps 10 as its shortest; the
        // query-factory source 1.
        EXPECT_EQ(TovinSeqSrcGetMinSeqLen(src), objmgr ? 10 : 1);
        ITovinSeqInfoSrc* info = adapter.MakeSeqInfoSrc();
        EXPECT_EQ(info->CanReturnPartialSequence(), objmgr);
        // Subjects keep their input order: index 1 is "b", whose WWWRT has 5 residues, and index 0
        // is "a".
        EXPECT_EQ(info->GetLength(1), 5u);
        EXPECT_EQ(info->GetId(0).front()->AsFastaString(), "lcl|a");
    }

    // Both failures come from the constructor itself, before any source is requested. Each case
    // leaves one argument null and the other valid, so the message shows which check fired.
    test::ExpectTovinFailures({
        {[&]() { CLocalDbAdapter a(CRef<IQueryFactory>(), handle); },
         "Missing subject sequence data"},
        {[&]() { CLocalDbAdapter a(om, CConstRef<CTovinOptionsHandle>()); }, "Missing options"},
    });
}

TEST(LocalDbAdapter, PositionSpecificSearchTakesProteinSubjectsOnly)
{
    CConstRef<CTovinOptionsHandle> handle = s_Handle(eZEVOvezo);
    CRef<CBioseq_set> proteins = test::MakeSet({test::MakeProtein("a", "MKVLAW")});
    CLocalDbAdapter ok(CRef<IQueryFactory>(new CObjMgrFree_QueryFactory(
                           CConstRef<CBioseq_set>(proteins))),
                       handle);
    EXPECT_TRUE(ok.IsProtein());

    // Built by the same helper as the accepted subject, but all ten letters (A, C, G, T, N) also
    // read as nucleotide codes. The refusal therefore follows from the residues.
    CRef<CBioseq_set> lookalike = test::MakeSet({test::MakeProtein("n", "ACGTNACGTT")});
    test::ExpectTovinFailures({
        {[&]() {
             CLocalDbAdapter a(CRef<IQueryFactory>(new CObjMgrFree_QueryFactory(
                                   CConstRef<CBioseq_set>(lookalike))),
                               handle);
         },
         "PSI-TOVIN cannot accept nucleotide subjects"},
    });
}

// Sources made beforehand are handed back as the very same objects, not rebuilt. Both are made
// from one location vector, so an index means the same subject in either.
TEST(LocalDbAdapter, OverReadySources)
{
    test::SScopeFixture f;
    f.Add(test::MakeProtein("a", "MKVLAW"));
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("a").GetPointer(), f.scope.GetPointer()));
    TovinSeqSrc* src = MultiSeqTovinSeqSrcInit(v, eProgTovinp, false);
    CRef<ITovinSeqInfoSrc> info(new CSeqVecSeqInfoSrc(v));
    CLocalDbAdapter adapter(src, info);
    EXPECT_EQ(adapter.MakeSeqSrc(), src);
    EXPECT_EQ(adapter.MakeSeqInfoSrc(), info.GetPointer());
    // Neither a database nor an options handle was given here, yet the adapter still reports
    // protein for these sources.
    EXPECT_TRUE(adapter.IsProtein());
    EXPECT_EQ(adapter.GetDatabaseName(), "");
}

} // namespace
} // namespace tovin
} // namespace vorn
