// The engine's sequence sources over given subjects: figures, fetching,
// iteration, copies shared between threads and failures kept as init errors.

#include <gtest/gtest.h>

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/subject_seqsrc.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objmgr/object_manager.hpp>
#include "query_fixture.hpp"

#include <stdexcept>
#include <thread>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::tovin::test;

namespace {

/// Proteins of the given lengths, added to a scope and located whole.
TSeqLocVector ScopedProteins(CRef<CScope> scope, const std::vector<size_t>& lengths)
{
    TSeqLocVector out;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // The ids are s0, s1 and so on, and each residue is K, so length is the only other thing
        // that differs between the proteins.
        CRef<CBioseq> seq = MakeProtein("s" + std::to_string(i), std::string(lengths[i], 'K'));
        CRef<CSeq_entry> entry(new CSeq_entry);
        entry->SetSeq(*seq);
        // The location made below names only an id; the scope has to hold the sequence for that id
        // to lead to residues.
        scope->AddTopLevelSeqEntry(*entry);
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole().Assign(*seq->GetFirstId());
        out.push_back(SSeqLoc(loc.GetPointer(), scope.GetPointer()));
    }
    return out;
}

std::vector<int> Iterate(const TovinSeqSrc* src, int extra_calls)
{
    // Each call makes its own iterator, so walks over the same source do not disturb each other's
    // position.
    CTovinSeqSrcIterator itr(TovinSeqSrcIteratorNew());
    std::vector<int> out;
    int oid;
    while ((oid = TovinSeqSrcIteratorNext(src, itr)) != kTovinSeqSrcIterEnd)
        out.push_back(oid);
    // Calls made after the end are recorded too, which shows whether the iterator stays at the end
    // or starts over.
    for (int i = 0; i < extra_calls; ++i)
        out.push_back(TovinSeqSrcIteratorNext(src, itr));
    return out;
}

std::string InitError(const TovinSeqSrc* src)
{
    // The returned text belongs to the caller and is released with free. Null means no error and
    // becomes an empty string.
    char* text = TovinSeqSrcGetInitError(src);
    std::string out = text ? text : "";
    free(text);
    return out;
}

} // namespace

TEST(MultiSeqSource, FiguresOverTheSubjects)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    TSeqLocVector subjects = ScopedProteins(scope, {5, 7, 30});
    CTovinSeqSrc src(MultiSeqTovinSeqSrcInit(subjects, eProgTovinp));
    ASSERT_EQ("", InitError(src));
    EXPECT_EQ(3, TovinSeqSrcGetNumSeqs(src));
    EXPECT_EQ(0, TovinSeqSrcGetNumSeqsStats(src));
    // The shortest subject has 5 residues, yet the reported minimum is 10, so this figure must not
    // be read as the true shortest length. The maximum is exact.
    EXPECT_EQ(10, TovinSeqSrcGetMinSeqLen(src));
    EXPECT_EQ(30, TovinSeqSrcGetMaxSeqLen(src));
    // (5 + 7 + 30) / 3 = 14.
    EXPECT_EQ(14, TovinSeqSrcGetAvgSeqLen(src));
    // The total stays 0 unless the source is made with the third argument true, as the scan below
    // is; then it is 5 + 7 + 30 = 42.
    EXPECT_EQ(0, TovinSeqSrcGetTotLen(src));
    EXPECT_STREQ("", TovinSeqSrcGetName(src));
    EXPECT_TRUE(TovinSeqSrcGetIsProt(src));
    int oid = 1;
    EXPECT_EQ(7, TovinSeqSrcGetSeqLen(src, &oid));

    CTovinSeqSrc scan(MultiSeqTovinSeqSrcInit(subjects, eProgTovinp, true));
    EXPECT_EQ(42, TovinSeqSrcGetTotLen(scan));
}

TEST(MultiSeqSource, FetchAndIterate)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    TSeqLocVector subjects = ScopedProteins(scope, {5, 7, 30});
    CTovinSeqSrc src(MultiSeqTovinSeqSrcInit(subjects, eProgTovinp));
    // The ordinals come in order, and both extra calls still return the end value, -1.
    EXPECT_EQ((std::vector<int>{0, 1, 2, -1, -1}), Iterate(src, 2));

    // Starts out zeroed, so there is no block until the first fetch supplies one.
    TovinSeqSrcGetSeqArg arg = {};
    arg.ordinal_id = 2;
    ASSERT_EQ(0, TovinSeqSrcGetSequence(src, &arg));
    EXPECT_EQ(30, arg.seq_blk->length);
    EXPECT_EQ(2, arg.seq_blk->ordinal_id);
    EXPECT_EQ(10, arg.seq_blk->sequence[0]);   // K
    // Releasing the sequence leaves the block itself in place; the same argument is used for the
    // failed fetches, and the block is freed at the end.
    TovinSeqSrcReleaseSequence(src, &arg);
    // 3 is the first ordinal past the end. This and the negative one count as the end of the
    // source, not as errors.
    for (int bad : {3, -1}) {
        arg.ordinal_id = bad;
        EXPECT_EQ(kTovinSeqSrcIterEnd, TovinSeqSrcGetSequence(src, &arg)) << bad;
    }
    EXPECT_EQ(kTovinSeqSrcError, TovinSeqSrcGetSequence(src, nullptr));
    TovinSequenceBlkFree(arg.seq_blk);

    TSeqLocVector none;
    CTovinSeqSrc empty(MultiSeqTovinSeqSrcInit(none, eProgTovinp));
    TovinSeqSrcGetSeqArg earg = {};
    // In a source without subjects even ordinal 0 is an error, where a source with subjects would
    // report its end.
    EXPECT_EQ(kTovinSeqSrcError, TovinSeqSrcGetSequence(empty, &earg));
    // Without subjects the minimum is the largest int, so it is no usable length; the average is 0
    // and not a division by zero.
    EXPECT_EQ(2147483647, TovinSeqSrcGetMinSeqLen(empty));
    EXPECT_EQ(0, TovinSeqSrcGetAvgSeqLen(empty));
}

TEST(QueryFactorySource, FiguresAndFetching)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MKV"), MakeProtein("b", "MKVLW")});
    CRef<IQueryFactory> factory(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(set)));
    CTovinSeqSrc src(QueryFactoryTovinSeqSrcInit(factory, eProgTovinp));
    ASSERT_EQ("", InitError(src));
    EXPECT_EQ(2, TovinSeqSrcGetNumSeqs(src));
    // This source reports a minimum of 1 although its shortest sequence has 3 residues.
    EXPECT_EQ(1, TovinSeqSrcGetMinSeqLen(src));
    EXPECT_EQ(5, TovinSeqSrcGetMaxSeqLen(src));
    // (3 + 5) / 2 = 4.
    EXPECT_EQ(4, TovinSeqSrcGetAvgSeqLen(src));
    EXPECT_EQ(0, TovinSeqSrcGetTotLen(src));
    EXPECT_EQ((std::vector<int>{0, 1, -1}), Iterate(src, 1));
    int bad = 2;
    // Asking for the length of an ordinal out of range throws, while fetching the same ordinal
    // only returns the end value.
    EXPECT_THROW(TovinSeqSrcGetSeqLen(src, &bad), std::out_of_range);

    TovinSeqSrcGetSeqArg arg = {};
    arg.ordinal_id = 2;
    EXPECT_EQ(kTovinSeqSrcIterEnd, TovinSeqSrcGetSequence(src, &arg));
    arg.ordinal_id = -1;   // compared unsigned: past the end
    EXPECT_EQ(kTovinSeqSrcIterEnd, TovinSeqSrcGetSequence(src, &arg));

    CRef<IQueryFactory> none(new CObjMgrFree_QueryFactory(
        CConstRef<CBioseq_set>(new CBioseq_set)));
    CTovinSeqSrc empty(QueryFactoryTovinSeqSrcInit(none, eProgTovinp));
    // The argument still holds ordinal -1, which gave the end value above; here the result is an
    // error, so the empty source is noticed before the ordinal is looked at.
    EXPECT_EQ(kTovinSeqSrcError, TovinSeqSrcGetSequence(empty, &arg));
    EXPECT_EQ(0, TovinSeqSrcGetAvgSeqLen(empty));
}

TEST(QueryFactorySource, FailuresBecomeInitErrors)
{
    // A missing factory is refused at once by an exception, and no source is made.
    try {
        QueryFactoryTovinSeqSrcInit(CRef<IQueryFactory>(), eProgTovinp);
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ("Must provide either a query factory or subject sequences", e.GetMsg());
    }
    // Here the factory exists but has no data. The failure is stored in the source, which callers
    // must ask for through the init error.
    CRef<IQueryFactory> missing(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>()));
    CTovinSeqSrc src(QueryFactoryTovinSeqSrcInit(missing, eProgTovinp));
    ASSERT_NE(nullptr, src.Get());
    EXPECT_NE(std::string::npos, InitError(src).find("Missing source data in"));
    EXPECT_EQ(0, TovinSeqSrcGetNumSeqs(src));
    // A source that failed to initialize can still be copied, and the copy freed on its own.
    TovinSeqSrc* copy = TovinSeqSrcCopy(src);
    TovinSeqSrcFree(copy);

    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    TSeqLocVector subjects = ScopedProteins(scope, {5});
    // One subject without a location is enough to give the whole source an init error, although
    // the first subject is usable.
    subjects.push_back(SSeqLoc());   // no location
    CTovinSeqSrc multi(MultiSeqTovinSeqSrcInit(subjects, eProgTovinp));
    EXPECT_NE("", InitError(multi));
}

TEST(QueryFactorySource, CopiesShareTheInfoAcrossThreads)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MKV"), MakeProtein("b", "MKVLW"),
                                     MakeProtein("c", "W")});
    CRef<IQueryFactory> factory(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(set)));
    CTovinSeqSrc src(QueryFactoryTovinSeqSrcInit(factory, eProgTovinp));
    std::vector<TovinSeqSrc*> copies;
    // The copies are all made on this thread before any worker starts.
    for (int i = 0; i < 4; ++i)
        copies.push_back(TovinSeqSrcCopy(src));
    // Sized in advance, so that each thread writes only to its own element and needs no lock.
    std::vector<int> averages(copies.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < copies.size(); ++i) {
        // The index is captured by value; by reference it would change under the thread as the
        // loop goes on.
        threads.emplace_back([&, i] {
            averages[i] = TovinSeqSrcGetAvgSeqLen(copies[i]);
            EXPECT_EQ((std::vector<int>{0, 1, 2, -1}), Iterate(copies[i], 1));
        });
    }
    // All threads must finish before the averages are read and the copies freed.
    for (std::thread& t : threads)
        t.join();
    for (int avg : averages)
        EXPECT_EQ(3, avg);
    for (TovinSeqSrc* c : copies)
        TovinSeqSrcFree(c);
    EXPECT_EQ(3, TovinSeqSrcGetNumSeqs(src));   // the original still holds the info
}
