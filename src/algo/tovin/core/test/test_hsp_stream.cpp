// The HSP stream and the result set: writing, closing and reading orders,
// the collector writers, locks, pipes, the HSP limits and the mask level.
#include <algo/tovin/core/tovin_hspstream.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <thread>
#include <vector>

using namespace vorn;

// Runs HSP lists through a stream and into result sets, checking order, ownership and limits on
// the way. The helpers build HSPs, lists and a stream with a collector writer; a successful write
// hands a list over, and a read hands one back to be freed. The first read closes the stream and
// later writes are refused, so the writes have to come first. Result sets are drawn from a stream
// or filled by hand, and they own the lists put into them.
static TovinHSP* s_Hsp(int score, int context = 0, int q_off = 0, int q_end = 10,
                       double evalue = 1.0)
{
    TovinHSP* h = nullptr;
    // Query and subject get the same range, so the HSP lies on diagonal 0, and q_off is also its
    // gapped start. The chunk test relies on this: offset 10 shifted by 100 gives a gapped start
    // of 110.
    Tovin_HSPInit(q_off, q_end, q_off, q_end, q_off, q_off, context, 0, 0, score, nullptr, &h);
    h->evalue = evalue;
    return h;
}

// All scores go into one context and share the range 0 to 10, so only the score tells the HSPs
// apart. Without scores the list is allocated but empty. The caller owns it until a stream or
// result set takes it.
static TovinHSPList* s_List(int oid, int query, std::vector<int> scores, int context = 0)
{
    TovinHSPList* l = Tovin_HSPListNew(0);
    l->oid = oid;
    l->query_index = query;
    for (int s : scores)
        Tovin_HSPListSaveHSP(l, s_Hsp(s, context));
    return l;
}

// Owns one stream with its collector writer for the length of a test. The destructor frees the
// stream whether or not it was closed, so a test frees only the lists it has read or had refused.
struct SStream {
    TovinHSPStream* stream = nullptr;
    explicit SStream(ETovinProgramType program = eProgTovinp, int queries = 1, int cbs = 0,
                     int hitlist = 100)
    {
        TovinHitSavingOptions hit{};
        hit.hitlist_size = hitlist;
        hit.program_number = program;
        TovinHSPWriterInfo* info = TovinHSPCollectorInfoNew(TovinHSPCollectorParamsNew(&hit, cbs, true));
        TovinHSPWriter* writer = TovinHSPWriterNew(&info, nullptr, nullptr);
        // The new writer takes over the info block and clears the pointer, so there is nothing
        // left to free here.
        EXPECT_EQ(info, nullptr);
        TovinExtensionOptions ext{};
        // The collector above and the stream here must work from the same setting; with 2 the
        // stream also has a score order, which a later test depends on.
        ext.composition_based_stats = cbs;
        stream = TovinHSPStreamNew(program, &ext, true, queries, writer);
    }
    ~SStream() { TovinHSPStreamFree(stream); }
    // The pointer is a copy: the check sees it cleared, but the caller's own variable keeps the
    // old address and must be set anew before it is used again. A failed ASSERT leaves only this
    // method, not the test.
    void Write(TovinHSPList* l) { ASSERT_EQ(TovinHSPStreamWrite(stream, &l), 0); EXPECT_EQ(l, nullptr); }
    // Drains the stream and frees each list once its subject is noted, so a second call finds
    // nothing. Any status but success ends the loop, the end and an error alike.
    std::vector<int> ReadOids()
    {
        std::vector<int> v;
        TovinHSPList* l = nullptr;
        while (TovinHSPStreamRead(stream, &l) == kTovinHSPStreamSuccess) {
            v.push_back(l->oid);
            Tovin_HSPListFree(l);
        }
        return v;
    }
};

// The lock made here keeps a bare pointer to this object, so the object has to be declared before
// the stream that uses it and outlive it.
struct SCountingLock {
    std::mutex mutex;
    int locks = 0, unlocks = 0, cleanups = 0;
    static int Handler(void* data, EMT_Lock how)
    {
        SCountingLock* self = static_cast<SCountingLock*>(data);
        if (how == eMT_WriteLock) {
            self->mutex.lock();
            // Counted while the mutex is held, as unlocks is just before it is let go, so plain
            // ints are enough with several threads writing.
            ++self->locks;
        } else if (how == eMT_Release) {
            ++self->unlocks;
            self->mutex.unlock();
        }
        // Requests other than write and release are ignored but still report success.
        return 1;
    }
    // Only counts the deletion: the object lives on the test's stack and must not be freed here.
    static void Cleanup(void* data) { ++static_cast<SCountingLock*>(data)->cleanups; }
    MT_LOCK Make() { return MT_LOCK_Create(this, Handler, Cleanup); }
};

TEST(HspStream, ReadsSubjectsInAscendingOrder)
{
    SStream s;
    for (int oid : {7, 2, 9})
        s.Write(s_List(oid, 0, {10}));
    s.Write(s_List(3, 0, {}));  // an empty list is dropped
    EXPECT_EQ(s.ReadOids(), std::vector<int>({2, 7, 9}));
    TovinHSPList* l = nullptr;
    // ReadOids has already met the end once; asking again reports it again, which differs from the
    // error for a null stream.
    EXPECT_EQ(TovinHSPStreamRead(s.stream, &l), kTovinHSPStreamEnd);
    EXPECT_EQ(TovinHSPStreamRead(nullptr, &l), kTovinHSPStreamError);

    // Closed by the reads: writing fails and leaves the list with the caller.
    TovinHSPList* late = s_List(1, 0, {5});
    EXPECT_EQ(TovinHSPStreamWrite(s.stream, &late), -1);
    ASSERT_NE(late, nullptr);
    Tovin_HSPListFree(late);
}

TEST(HspStream, BatchesHoldEverySubjectList)
{
    SStream s(eProgTovinp, 2);
    TovinHSPList* l = Tovin_HSPListNew(0);
    l->oid = 4;
    // Context 0 belongs to query 0 and context 1 to query 1, so this one list mixes two queries.
    Tovin_HSPListSaveHSP(l, s_Hsp(20, 0));
    Tovin_HSPListSaveHSP(l, s_Hsp(30, 1));
    s.Write(l);  // split by query into two lists of subject 4
    l = Tovin_HSPListNew(0);
    l->oid = 5;
    Tovin_HSPListSaveHSP(l, s_Hsp(40, 0));
    s.Write(l);
    TovinHSPStreamResultBatch* b = Tovin_HSPStreamResultBatchInit(2);
    ASSERT_EQ(TovinHSPStreamBatchRead(s.stream, b), 0);
    ASSERT_EQ(b->list_count, 2);
    EXPECT_EQ(b->lists[0]->oid, 4);
    // The order of the two lists within a batch is left open. Indices 0 and 1 add up to 1, while
    // two lists of the same query would give 0 or 2.
    EXPECT_EQ(b->lists[0]->query_index + b->lists[1]->query_index, 1);
    // The same batch takes the next subject, so it is emptied first; its lists are not freed one
    // by one.
    Tovin_HSPStreamResultBatchReset(b);
    ASSERT_EQ(TovinHSPStreamBatchRead(s.stream, b), 0);
    EXPECT_EQ(b->list_count, 1);
    EXPECT_EQ(b->lists[0]->oid, 5);
    Tovin_HSPStreamResultBatchReset(b);
    EXPECT_EQ(TovinHSPStreamBatchRead(s.stream, b), kTovinHSPStreamEnd);
    EXPECT_EQ(TovinHSPStreamBatchRead(nullptr, b), -1);
    Tovin_HSPStreamResultBatchFree(b);
}

// The context of an HSP written here is its profile number, and the collector turns it into the
// subject. One list with contexts 5, 2 and 5 becomes subject 2 with one HSP and subject 5 with
// two, and the contexts are then set to 0, the only query.
TEST(HspStream, ProfileCollectorMakesOneSubjectPerProfile)
{
    SStream s(eProgRpsTovin, 1);
    TovinHSPList* l = Tovin_HSPListNew(0);
    l->query_index = 0;
    Tovin_HSPListSaveHSP(l, s_Hsp(10, 5));
    Tovin_HSPListSaveHSP(l, s_Hsp(30, 2));
    // Written after the weaker score 10 of the same context, so finding 50 in front below shows
    // that the list gets sorted.
    Tovin_HSPListSaveHSP(l, s_Hsp(50, 5));
    s.Write(l);
    // Closed by hand because list_count is looked at before the first read, which would otherwise
    // close the stream.
    TovinHSPStreamClose(s.stream);
    ASSERT_EQ(s.stream->list_count, 2);
    TovinHSPList* first = nullptr;
    ASSERT_EQ(TovinHSPStreamRead(s.stream, &first), 0);
    EXPECT_EQ(first->oid, 2);
    EXPECT_EQ(first->hsp_count, 1);
    TovinHSPList* second = nullptr;
    ASSERT_EQ(TovinHSPStreamRead(s.stream, &second), 0);
    EXPECT_EQ(second->oid, 5);
    ASSERT_EQ(second->hsp_count, 2);
    EXPECT_EQ(second->hsps[0]->score, 50);
    for (TovinHSPList* x : {first, second})
        for (int i = 0; i < x->hsp_count; ++i)
            EXPECT_EQ(x->hsps[i]->context, 0);
    Tovin_HSPListFree(first);
    Tovin_HSPListFree(second);
}

TEST(HspStream, CollectorSizes)
{
    // The gapped sizes are 2 * 500 + 50 = 1050 with composition-based statistics and 500 + 50 =
    // 550 without. Ungapped keeps 500, and 3 is raised to the minimum of 10. The last case is the
    // smallest that overflows: 2 * 1073741799 + 50 = 2147483648, one more than INT32_MAX, so the
    // size stops at INT32_MAX.
    struct {
        int hitlist, cbs;
        bool gapped;
        int want;
    } cases[] = {{500, 1, true, 1050}, {500, 0, true, 550}, {500, 0, false, 500},
                 {3, 0, false, 10}, {1073741799, 1, true, INT32_MAX}};
    for (auto& c : cases) {
        TovinHitSavingOptions hit{};
        hit.hitlist_size = c.hitlist;
        TovinHSPCollectorParams* p = TovinHSPCollectorParamsNew(&hit, c.cbs, c.gapped);
        EXPECT_EQ(p->hitlist_cap, c.want);
        EXPECT_EQ(p->hsp_cap, INT32_MAX);
        TovinHSPCollectorParamsFree(p);
    }
    EXPECT_EQ(TovinHSPCollectorParamsNew(nullptr, 0, true), nullptr);
}

TEST(HspStream, LocksSerialiseWritesAndGoWithTheClose)
{
    SCountingLock first, second;
    // The hit list size is well above the 200 subjects written below, so none is pushed out and
    // the final count is exact.
    SStream s(eProgTovinp, 1, 0, 1000);
    EXPECT_EQ(TovinHSPStreamRegisterMTLock(s.stream, first.Make()), 0);
    EXPECT_EQ(TovinHSPStreamRegisterMTLock(s.stream, second.Make()), -1);
    EXPECT_EQ(second.cleanups, 1);  // the refused lock is deleted
    EXPECT_EQ(TovinHSPStreamRegisterMTLock(nullptr, nullptr), -1);

    std::vector<std::thread> threads;
    // Thread t writes subjects t * 50 to t * 50 + 49, so the four together give 200 different
    // ones. The lambda copies t because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s, t] {
            for (int i = 0; i < 50; ++i) {
                TovinHSPList* l = s_List(t * 50 + i, 0, {i + 1});
                EXPECT_EQ(TovinHSPStreamWrite(s.stream, &l), 0);
            }
        });
    // The counters and the stream are read without the lock from here on, so all writers must have
    // finished.
    for (auto& th : threads)
        th.join();
    // One lock and one release for each of the 4 * 50 writes.
    EXPECT_EQ(first.locks, 200);
    EXPECT_EQ(first.unlocks, 200);
    TovinHSPStreamClose(s.stream);
    EXPECT_EQ(s.stream->lock, nullptr);
    EXPECT_EQ(first.cleanups, 1);
    EXPECT_EQ(s.ReadOids().size(), 200u);

    // A closed stream with a lock releases it again on the refused write.
    SCountingLock third;
    SStream closed;
    TovinHSPStreamClose(closed.stream);
    // A lock can still be registered after the close, which makes it possible to watch the refused
    // write take it and give it back.
    TovinHSPStreamRegisterMTLock(closed.stream, third.Make());
    TovinHSPList* l = s_List(1, 0, {1});
    EXPECT_EQ(TovinHSPStreamWrite(closed.stream, &l), -1);
    EXPECT_EQ(third.locks, 1);
    EXPECT_EQ(third.unlocks, 1);
    Tovin_HSPListFree(l);
}

// Shared by the pipes of one test. It has to outlive their stream, since pipes destroyed with the
// stream still count themselves here.
struct SPipeLog {
    std::vector<std::string> runs;
    int destroyed = 0;
};

// Makes a pipe that notes its name in the log when run. The caller owns it until a stream accepts
// it; destroy releases the state first, because the pointer to it sits inside the pipe.
static TovinHSPPipe* s_Pipe(SPipeLog* log, const char* name)
{
    struct SState {
        SPipeLog* log;
        const char* name;
    };
    TovinHSPPipe* p = static_cast<TovinHSPPipe*>(calloc(1, sizeof(TovinHSPPipe)));
    p->state = new SState{log, name};
    // The lambdas capture nothing, so all they need has to come through the state pointer.
    p->run = [](void* st, TovinHSPResults*) {
        SState* s = static_cast<SState*>(st);
        s->log->runs.push_back(s->name);
        return 0;
    };
    p->destroy = [](TovinHSPPipe* pipe) {
        SState* s = static_cast<SState*>(pipe->state);
        ++s->log->destroyed;
        delete s;
        free(pipe);
        return 0;
    };
    return p;
}

TEST(HspStream, PipesRunOnceInOrder)
{
    SPipeLog log;
    {
        SStream s;
        EXPECT_EQ(TovinHSPStreamRegisterPipe(s.stream, s_Pipe(&log, "a"), eTovinStagePreliminary), 0);
        EXPECT_EQ(TovinHSPStreamRegisterPipe(s.stream, s_Pipe(&log, "b"), eTovinStagePreliminary), 0);
        EXPECT_EQ(TovinHSPStreamRegisterPipe(s.stream, s_Pipe(&log, "t"), eTovinStageTraceback), 0);
        TovinHSPPipe* odd = s_Pipe(&log, "x");
        // A pipe belongs to one stage, so this value is refused and the pipe stays with the
        // caller, who has to destroy it.
        EXPECT_EQ(TovinHSPStreamRegisterPipe(s.stream, odd, eTovinStageBoth), -1);
        odd->destroy(odd);
        TovinHSPStreamClose(s.stream);
        // The second close must not run the pipes again. The traceback pipe waits for its own
        // close, which likewise works once.
        TovinHSPStreamClose(s.stream);
        EXPECT_EQ(log.runs, std::vector<std::string>({"a", "b"}));
        TovinHSPResults* r = Tovin_HSPResultsNew(1);
        TovinHSPStreamTBackClose(s.stream, r);
        TovinHSPStreamTBackClose(s.stream, r);
        Tovin_HSPResultsFree(r);
        EXPECT_EQ(log.runs, std::vector<std::string>({"a", "b", "t"}));
    }
    // Three pipes went with the stream and the refused one was destroyed by hand.
    EXPECT_EQ(log.destroyed, 4);
    {
        SStream s;  // never closed: its pipe is destroyed with it
        TovinHSPStreamRegisterPipe(s.stream, s_Pipe(&log, "n"), eTovinStagePreliminary);
    }
    EXPECT_EQ(log.destroyed, 5);
    // Still the three runs from before: the pipe of the unclosed stream was destroyed without
    // running.
    EXPECT_EQ(log.runs.size(), 3u);
}

TEST(HspStream, ScoreOrderReadsQueryByQuery)
{
    SStream s(eProgTovinp, 2, 2);
    ASSERT_NE(s.stream->score_order, nullptr);
    TovinHSPList* l = Tovin_HSPListNew(0);
    l->oid = 1;
    // The best e-value of the three lists, and written first, yet read last because the query
    // order comes before the e-value.
    Tovin_HSPListSaveHSP(l, s_Hsp(30, 1, 0, 10, 0.1));
    s.Write(l);
    for (int oid : {2, 3}) {
        l = Tovin_HSPListNew(0);
        l->oid = oid;
        // Subject 2 gets score 20 and e-value 0.5, subject 3 score 30 and about 0.33, so subject 3
        // must overtake the one written before it.
        Tovin_HSPListSaveHSP(l, s_Hsp(10 * oid, 0, 0, 10, 1.0 / oid));
        s.Write(l);
    }
    std::vector<std::pair<int, int>> got;
    while (TovinHSPStreamRead(s.stream, &l) == 0) {
        got.emplace_back(l->query_index, l->oid);
        Tovin_HSPListFree(l);
    }
    // Query 0 first, best e-value first; then query 1.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 3}, {0, 2}, {1, 1}}));
}

TEST(HspResults, FromStreamWithLimits)
{
    {
        SStream s;
        // The number of queries comes from the argument, and an empty stream still gives a result
        // set, with a null hit list for each query.
        TovinHSPResults* r = Tovin_HSPResultsFromHSPStream(s.stream, 3, nullptr);
        ASSERT_NE(r, nullptr);
        for (int q = 0; q < 3; ++q)
            EXPECT_EQ(r->hit_lists[q], nullptr);
        Tovin_HSPResultsFree(r);
    }
    // Writes three subjects with 1, 5 and 20 HSPs, 26 in all; the last has scores 100 down to 81.
    auto fill = [](SStream& s) {
        s.Write(s_List(1, 0, {50}));
        s.Write(s_List(2, 0, {45, 44, 43, 42, 41}));
        std::vector<int> many;
        for (int i = 0; i < 20; ++i)
            many.push_back(100 - i);
        s.Write(s_List(3, 0, many));
    };
    auto counts = [](const TovinHSPResults* r) {
        std::vector<int> v;
        for (int i = 0; i < r->hit_lists[0]->list_count; ++i)
            v.push_back(r->hit_lists[0]->lists[i]->hsp_count);
        return v;
    };
    {
        SStream s;
        fill(s);
        Boolean removed = false;
        TovinHSPResults* r = Tovin_HSPResultsFromHSPStreamWithLimit(s.stream, 1, nullptr, 10,
                                                                    &removed);
        EXPECT_TRUE(removed);
        // The counts follow from a share of 10 / 3 = 3 HSPs per subject, with unused places passed
        // on. The first uses 1, the second may have 6 - 1 = 5, and the third is left with 9 - 6 =
        // 3, its best being 100, 99 and 98.
        EXPECT_EQ(counts(r), std::vector<int>({1, 5, 3}));
        EXPECT_EQ(r->hit_lists[0]->lists[2]->hsps[2]->score, 98);
        Tovin_HSPResultsFree(r);
    }
    {
        SStream s;
        fill(s);
        // Starts as true so that the call has to clear it. A limit of 0 means no limit, and all 26
        // HSPs stay.
        Boolean removed = true;
        TovinHSPResults* r = Tovin_HSPResultsFromHSPStreamWithLimit(s.stream, 1, nullptr, 0,
                                                                    &removed);
        EXPECT_FALSE(removed);
        int total = 0;
        for (int c : counts(r))
            total += c;
        EXPECT_EQ(total, 26);
        Tovin_HSPResultsFree(r);
    }
    {
        // Per query: 2 + 4 HSPs on two subjects, limit 3; query 1 stays as it is.
        SStream s(eProgTovinp, 2);
        TovinHSPList* a = Tovin_HSPListNew(0);
        a->oid = 8;
        Tovin_HSPListSaveHSP(a, s_Hsp(10, 0, 0, 10, 1e-3));
        Tovin_HSPListSaveHSP(a, s_Hsp(11, 0, 0, 10, 1e-9));
        s.Write(a);
        TovinHSPList* b = Tovin_HSPListNew(0);
        b->oid = 3;
        for (double e : {1e-2, 1e-8, 1e-1, 1e-4})
            Tovin_HSPListSaveHSP(b, s_Hsp(10, 0, 0, 10, e));
        Tovin_HSPListSaveHSP(b, s_Hsp(10, 1, 0, 10, 0.5));
        s.Write(b);
        // Both flags start opposite to the expected values, so each must be written.
        Boolean flags[2] = {false, true};
        // Query 0 has six HSPs and keeps the three best e-values over both subjects: 1e-9 from
        // subject 8, 1e-8 and 1e-4 from subject 3. The HSPs with 1e-3, 1e-2 and 1e-1 go.
        TovinHSPResults* r = Tovin_HSPResultsFromHSPStreamWithLimitEx(s.stream, 2, nullptr, 3,
                                                                      flags);
        EXPECT_TRUE(flags[0]);
        EXPECT_FALSE(flags[1]);
        TovinHitList* hl = r->hit_lists[0];
        ASSERT_EQ(hl->list_count, 2);
        Tovin_HSPResultsSortByEvalue(r);
        EXPECT_EQ(hl->lists[0]->oid, 8);
        EXPECT_EQ(hl->lists[0]->hsp_count, 1);
        EXPECT_EQ(hl->lists[0]->hsps[0]->evalue, 1e-9);
        EXPECT_EQ(hl->lists[1]->oid, 3);
        ASSERT_EQ(hl->lists[1]->hsp_count, 2);
        EXPECT_EQ(hl->lists[1]->hsps[0]->evalue, 1e-8);
        EXPECT_EQ(hl->lists[1]->hsps[1]->evalue, 1e-4);
        EXPECT_EQ(r->hit_lists[1]->lists[0]->hsp_count, 1);
        Tovin_HSPResultsFree(r);
    }
}

TEST(HspResults, MasklevelKeepsTheFirstOfEqualHsps)
{
    TovinContextInfo ctx[1] = {};
    ctx[0].context_length = 100;
    TovinQueryInfo qi{};
    qi.context_array = ctx;
    TovinHSPResults* r = Tovin_HSPResultsNew(1);
    TovinHSPList* a = s_List(1, 0, {});
    // The pointer is kept to tell this HSP from its equal in the second list; the list owns it.
    TovinHSP* kept = s_Hsp(50, 0, 10, 60);
    Tovin_HSPListSaveHSP(a, kept);
    Tovin_HSPResultsInsertHSPList(r, a, 10);
    TovinHSPList* b = s_List(2, 0, {});
    Tovin_HSPListSaveHSP(b, s_Hsp(50, 0, 10, 60));  // same score, same range
    Tovin_HSPListSaveHSP(b, s_Hsp(40, 0, 50, 90));  // overlaps 10 of 40: 25 %
    Tovin_HSPResultsInsertHSPList(r, b, 10);
    // At a mask level of 50 the equal HSP is covered in full and goes, while 25 % is too little to
    // mask the weaker one.
    EXPECT_EQ(Tovin_HSPResultsApplyMasklevel(r, &qi, 50, 100), 0);
    TovinHitList* hl = r->hit_lists[0];
    ASSERT_EQ(hl->list_count, 2);
    EXPECT_EQ(hl->lists[0]->hsps[0], kept);
    ASSERT_EQ(hl->lists[1]->hsp_count, 1);
    EXPECT_EQ(hl->lists[1]->hsps[0]->score, 40);
    // At 20 % the weaker one is masked too, and its emptied list goes.
    Tovin_HSPResultsApplyMasklevel(r, &qi, 20, 100);
    EXPECT_EQ(hl->list_count, 1);
    Tovin_HSPResultsFree(r);
}

TEST(HspResults, PatternSplitByOccurrence)
{
    SPHIQueryInfo occ{};
    occ.num_occurrences = 2;
    EXPECT_EQ(PHITovin_HSPResultsSplit(nullptr, nullptr), nullptr);
    // Without results there is still an array with a null entry per occurrence, and the caller
    // frees it.
    TovinHSPResults** none = PHITovin_HSPResultsSplit(nullptr, &occ);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], nullptr);
    free(none);

    TovinHSPResults* r = Tovin_HSPResultsNew(1);
    TovinHSPList* l = s_List(6, 0, {});
    for (int s : {20, 30}) {
        TovinHSP* h = s_Hsp(s);
        h->pattern_ref = static_cast<SPHIOccurrenceRef*>(calloc(1, sizeof(SPHIOccurrenceRef)));
        // Both HSPs carry occurrence 1, so the entry for occurrence 0 stays null.
        h->pattern_ref->occurrence_index = 1;
        Tovin_HSPListSaveHSP(l, h);
    }
    Tovin_HSPResultsInsertHSPList(r, l, 10);
    TovinHSPResults** split = PHITovin_HSPResultsSplit(r, &occ);
    EXPECT_EQ(split[0], nullptr);
    ASSERT_NE(split[1], nullptr);
    TovinHSPList* copy = split[1]->hit_lists[0]->lists[0];
    EXPECT_EQ(copy->oid, 6);
    EXPECT_EQ(copy->hsp_count, 2);
    EXPECT_NE(copy->hsps[0], l->hsps[0]);  // copies, the input is unchanged
    EXPECT_EQ(l->hsp_count, 2);
    // Each result set in the array is freed on its own before the array itself.
    Tovin_HSPResultsFree(split[1]);
    free(split);
    Tovin_HSPResultsFree(r);
}

// A writer owns each list handed to it, also when it fails with it: the
// caller's pointer is cleared so the list cannot be freed twice.
TEST(HspStream, FailingWriterKeepsOwnership)
{
    TovinHSPWriter* w = static_cast<TovinHSPWriter*>(calloc(1, sizeof(TovinHSPWriter)));
    w->init = [](void*, void*) { return 0; };
    w->final = [](void*, void*) { return 0; };
    // Frees the list and then reports failure, so the stream must not hand the pointer back to the
    // caller.
    w->run = [](void*, TovinHSPList* l) {
        Tovin_HSPListFree(l);
        return 1;
    };
    w->destroy = [](TovinHSPWriter* self) {
        free(self);
        return 0;
    };
    TovinHSPStream* s = TovinHSPStreamNew(eProgTovinp, nullptr, false, 1, w);
    TovinHSPList* l = s_List(1, 0, {5});
    EXPECT_EQ(TovinHSPStreamWrite(s, &l), -1);
    EXPECT_EQ(l, nullptr);
    // The writer counts as started even though its first run failed.
    EXPECT_TRUE(s->writer_started);
    TovinHSPStreamFree(s);
}

// A query chunk's results join the whole query's: contexts and offsets are
// mapped back, common subjects merged, new subjects added.
TEST(HspStream, ChunkResultsMergeIntoTheWholeQuery)
{
    SSplitQueryBlk* split = SplitQueryBlkNew(2, true);
    // Chunk 1 holds query 1 and context 1 of the whole search, starting at position 100. The
    // chunk's own context 0 and range 10 to 40 therefore become context 1 and range 110 to 140.
    SplitQueryBlk_AddQueryToChunk(split, 1, 1);
    SplitQueryBlk_AddContextToChunk(split, 1, 1);
    SplitQueryBlk_AddContextOffsetToChunk(split, 100, 1);
    SplitQueryBlk_SetChunkOverlapSize(split, 10);

    SStream whole(eProgTovinp, 2), chunk(eProgTovinp, 1);
    TovinHSPList* a = Tovin_HSPListNew(0);
    a->oid = 5;
    a->query_index = 1;
    Tovin_HSPListSaveHSP(a, s_Hsp(40, 1, 0, 50));
    // Put straight into the results, as a stream that has already taken in earlier chunks would
    // hold it.
    Tovin_HSPResultsInsertHSPList(whole.stream->results, a, 10);
    for (int oid : {5, 7}) {
        TovinHSPList* l = Tovin_HSPListNew(0);
        l->oid = oid;
        // Scores 35 for subject 5 and 37 for subject 7; the 35 must line up behind the 40 already
        // present.
        Tovin_HSPListSaveHSP(l, s_Hsp(30 + oid, 0, 10, 40));
        chunk.Write(l);
    }
    EXPECT_EQ(TovinHSPStreamMerge(split, 1, chunk.stream, whole.stream), 0);
    EXPECT_EQ(TovinHSPStreamMerge(split, 1, nullptr, whole.stream), -1);
    TovinHitList* hl = whole.stream->results->hit_lists[1];
    ASSERT_NE(hl, nullptr);
    ASSERT_EQ(hl->list_count, 2);
    for (int i = 0; i < 2; ++i) {
        const TovinHSPList* l = hl->lists[i];
        EXPECT_EQ(l->query_index, 1);
        if (l->oid == 5) {
            ASSERT_EQ(l->hsp_count, 2);
            EXPECT_EQ(l->hsps[0]->score, 40);
            EXPECT_EQ(l->hsps[1]->query.offset, 110);
            EXPECT_EQ(l->hsps[1]->query.end, 140);
            EXPECT_EQ(l->hsps[1]->context, 1);
        } else {
            EXPECT_EQ(l->oid, 7);
            EXPECT_EQ(l->hsps[0]->query.gapped_start, 110);
        }
    }
    // The merge leaves the target open, so further chunks can still be added.
    EXPECT_FALSE(whole.stream->closed);
    SplitQueryBlkFree(split);
}
