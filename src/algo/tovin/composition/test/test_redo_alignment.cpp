#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/redo_alignment.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vorn;

namespace {

// Engine stand-ins: they record what the framework asks of them.
struct SCalls {
    int                           fetches = 0;
    int                           redos = 0;
    int                           freed = 0;
    // Calls are numbered from 0, so the default -1 matches none.
    int                           fail_redo_at = -1;   // redo call number that fails
    int                           score_bonus = 0;     // added to the redone score
    int                           xdrop_calls = 0;
    int                           fail_xdrop_after = -1;  // a bound on the calls
    bool                          xdrop_stops_short = false;  // ends before the best cell
    bool                          masks = true;        // what the filter reports
    std::vector<TovinCompo_Range> subject_ranges;
};
// The callbacks get no fixture pointer, so they share this. Make resets it, and settings made
// before Make are lost.
SCalls g;

// The zeroed buffer is two bytes longer than the sequence, which leaves a 0 byte on either side of
// data. d holds the buffer from here on.
uint8_t* s_Copy(const uint8_t* from, int n, TovinCompo_SeqData* d)
{
    d->buffer = static_cast<uint8_t*>(calloc(n + 2, 1));
    d->data = d->buffer + 1;
    memcpy(d->data, from, n);
    d->length = n;
    return d->data;
}

// Ranges are half-open and index local_data directly. The frame in sr->context is recorded but
// nothing is translated, so the subject array must reach at least to sr->end.
int FakeFetch(TovinCompo_Subject* subject, const TovinCompo_Range* sr, TovinCompo_SeqData* sd,
              const uint8_t* query, const TovinCompo_Range* qr, TovinCompo_SeqData* qd,
              const uint64_t*, const TovinCompo_Alignment*, bool, int, bool, bool* maybe_biased)
{
    ++g.fetches;
    g.subject_ranges.push_back(*sr);
    const uint8_t* s = static_cast<const uint8_t*>(subject->local_data);
    s_Copy(s + sr->begin, sr->end - sr->begin, sd);
    s_Copy(query + qr->begin, qr->end - qr->begin, qd);
    if (maybe_biased)
        *maybe_biased = g.masks;
    return 0;
}

void* NewTraceback() { return malloc(1); }

// Returns the box and rule it was given, so a test sees the framework's own choices. The counter
// is compared before it is raised: fail_redo_at = 2 fails the third call.
TovinCompo_Alignment* FakeRedo(const TovinCompo_Alignment* in, int rule, TovinCompo_SeqData*,
                               const TovinCompo_Range*, int, TovinCompo_SeqData*,
                               const TovinCompo_Range*, int, TovinCompo_GapParams*)
{
    if (g.redos++ == g.fail_redo_at)
        return nullptr;
    return TovinCompo_AlignmentNew(in->score + g.score_bonus, rule, in->query_start,
                                   in->query_end, in->query_index, in->match_start,
                                   in->match_end, in->frame, NewTraceback());
}

// Starts and ends are relative to the windows, so each range's begin is added back. An end comes
// in as the last cell itself: 129 becomes 130, or 128 when stopping short, but not less than the
// start. The score is passed through, so a test sees what the search computed.
int FakeXdrop(TovinCompo_Alignment** out, int* qend, int* mend, int qstart, int mstart,
              int score, TovinCompo_SeqData*, const TovinCompo_Range* qr, int,
              TovinCompo_SeqData*, const TovinCompo_Range* sr, int, TovinCompo_GapParams*,
              int rule)
{
    if (g.xdrop_calls++ == g.fail_xdrop_after)
        return -1;
    if (g.xdrop_stops_short) {
        *qend = std::max(qstart, *qend - 1);
        *mend = std::max(mstart, *mend - 1);
    } else {
        *qend += 1;   // exclusive ends, as the engine's aligner reports them
        *mend += 1;
    }
    *out = TovinCompo_AlignmentNew(score, rule, qstart + qr->begin, *qend + qr->begin,
                                   qr->context, mstart + sr->begin, *mend + sr->begin,
                                   sr->context, NewTraceback());
    return *out ? 0 : -1;
}

// TearDown frees through this too, so g.freed has to be checked before Reset or TearDown runs.
void FakeFree(void* tb)
{
    ++g.freed;
    free(tb);
}

double NoLambda(double*, int, int, double lambda0) { return lambda0; }

const TovinCompo_Callbacks kCallbacks = {NoLambda, FakeFetch, FakeRedo, FakeXdrop, FakeFree};

// Owns what one redo needs: a query record, a subject, the parameters, a score matrix and both
// alignment lists. record and subject point into the vectors, so neither vector may be resized
// after Make.
struct SRedoFixture : ::testing::Test {
    std::vector<uint8_t>   query, subject_seq;
    TovinCompo_QueryRecord record = {};
    TovinCompo_Subject     subject = {};
    Tovin_RedoAlignParams* params = nullptr;
    TovinCompo_Alignment*  incoming = nullptr;
    TovinCompo_Alignment*  out[1] = {};
    int32_t**              matrix = nullptr;
    int                    hspcnt = 0;

    // Call it once per round: a second call without Reset would overwrite params and matrix and
    // leak them.
    void Make(int mode, bool subject_translated, int subject_length, bool smith_waterman_link)
    {
        g = SCalls();
        query.assign(300, 0);
        // The fixed seed gives the same query in each run. Its codes fall in 2 to 20 and the
        // subject is filled with 1, so nothing matches until a test plants a copy.
        uint32_t seed = 12345;
        for (auto& c : query) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<uint8_t>(2 + (seed >> 16) % 19);   // never the subject's filler
        }
        subject_seq.assign(subject_length, 1);
        record.sequence = query.data();
        record.length = static_cast<int>(query.size());
        Tovin_ReadAaComposition(&record.composition, 28, query.data(), record.length);
        record.eff_search_space = 1e6;
        subject.length = subject_length;
        subject.index = 3;
        subject.local_data = subject_seq.data();
        Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(28, 28, 0);
        TovinCompo_GapParams* gp =
            static_cast<TovinCompo_GapParams*>(calloc(1, sizeof(TovinCompo_GapParams)));
        gp->gap_open = 11;
        gp->gap_extend = 1;
        params = Tovin_RedoAlignParamsNew(&info, &gp, mode, 0, 0, subject_translated ? 1 : 0, 300,
                                          smith_waterman_link ? 60 : 0, 10.0,
                                          smith_waterman_link ? 1 : 0, &kCallbacks, 0.0);
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(gp, nullptr);
        matrix = Qmv_Int4MatrixNew(28, 28);
        // A match is 5 and a mismatch -4, so an identical stretch of 30 residues scores 150.
        for (int i = 0; i < 28; ++i)
            for (int j = 0; j < 28; ++j)
                matrix[i][j] = i == j ? 5 : -4;
    }
    // Appends at the tail to keep the order in which a test adds. hspcnt must equal the list
    // length, as both are passed to the redo.
    void Add(int score, int qs, int qe, int ms, int me, int frame = 0)
    {
        TovinCompo_Alignment* a = TovinCompo_AlignmentNew(score, -1, qs, qe, 0, ms, me, frame,
                                                          nullptr);
        TovinCompo_Alignment** tail = &incoming;
        while (*tail)
            tail = &(*tail)->next;
        *tail = a;
        ++hspcnt;
    }
    int Redo(int mode_lambda_ratio_unused = 0)
    {
        (void)mode_lambda_ratio_unused;
        double pvalue = 0, ratio = 0;
        return Tovin_RedoOneMatch(out, params, incoming, hspcnt, 0.3, &subject, 300, &record, 1,
                                  matrix, 28, nullptr, &pvalue, 0, &ratio);
    }
    int Count() const
    {
        int n = 0;
        for (TovinCompo_Alignment* a = out[0]; a; a = a->next)
            ++n;
        return n;
    }
    // Two copies of a 30-residue stretch of the query in the subject.
    void PlantTwoCopies()
    {
        for (int i = 0; i < 30; ++i) {
            subject_seq[20 + i] = query[100 + i];
            subject_seq[120 + i] = query[100 + i];
        }
    }
    int RedoSmithWaterman(TovinCompo_Heap* heap)
    {
        Tovin_ForbiddenRanges forbidden = {};
        EXPECT_EQ(Tovin_ForbiddenRangesInitialize(&forbidden, 300), 0);
        double pvalue = 0, ratio = 0;
        int status = Tovin_RedoOneMatchSmithWaterman(out, params, incoming, hspcnt, 0.3, -1.0,
                                                     &subject, &record, 1, matrix, 28, nullptr,
                                                     &forbidden, heap, &pvalue, 0, &ratio);
        Tovin_ForbiddenRangesRelease(&forbidden);
        return status;
    }
    void Reset()
    {
        // TearDown leaves hspcnt alone, and Add would count on from the old value.
        TearDown();
        hspcnt = 0;
    }
    void TearDown() override
    {
        TovinCompo_AlignmentsFree(&out[0], FakeFree);
        TovinCompo_AlignmentsFree(&incoming, nullptr);
        Tovin_RedoAlignParamsFree(&params);
        EXPECT_EQ(params, nullptr);
        Qmv_Int4MatrixFree(&matrix);
    }
};

}  // namespace

// A window reaches 200 residues past the alignment on both sides, cut off at 0: 100 to 150 gives
// [0, 350). Windows are fetched by rising start, so the one in frame -2, at 250 - 200 = 50, comes
// second although it was added last.
TEST_F(SRedoFixture, TranslatedSubjectWindowsMergeOnlyWhenTheyOverlap)
{
    Make(0, true, 3000, false);   // frames of 1000 residues
    Add(40, 0, 50, 100, 150, 1);
    Add(30, 60, 110, 600, 650, 1);     // window [400, 850) starts past [0, 350)
    Add(20, 120, 170, 250, 280, -2);   // another frame: its own window
    ASSERT_EQ(Redo(), 0);
    ASSERT_EQ(g.fetches, 3);
    EXPECT_EQ(g.subject_ranges[0].begin, 0);
    EXPECT_EQ(g.subject_ranges[0].end, 350);
    EXPECT_EQ(g.subject_ranges[0].context, 1);
    EXPECT_EQ(g.subject_ranges[1].begin, 50);
    EXPECT_EQ(g.subject_ranges[1].context, -2);
    EXPECT_EQ(g.subject_ranges[2].begin, 400);
    EXPECT_EQ(g.subject_ranges[2].end, 850);
    EXPECT_EQ(Count(), 3);

    Reset();
    Make(0, true, 3000, false);
    Add(40, 0, 50, 100, 150, 1);
    // [50, 500) overlaps [0, 350) in the same frame, so the two join to [0, 500).
    Add(30, 60, 110, 250, 300, 1);   // 100 past the first: one window
    ASSERT_EQ(Redo(), 0);
    ASSERT_EQ(g.fetches, 1);
    EXPECT_EQ(g.subject_ranges[0].begin, 0);
    EXPECT_EQ(g.subject_ranges[0].end, 500);
    EXPECT_EQ(Count(), 2);
}

// One window serves all three alignments: one fetch, three redos. score_bonus is 0, so the scores
// stay as added and show the order of the list.
TEST_F(SRedoFixture, UnchangedNearIdentityFetchesOnce)
{
    Make(0, false, 400, false);
    Add(90, 0, 40, 0, 40);
    Add(80, 100, 140, 150, 190);
    Add(70, 200, 240, 300, 340);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(g.fetches, 1);
    EXPECT_EQ(g.redos, 3);
    EXPECT_EQ(Count(), 3);
    // the newest first
    EXPECT_EQ(out[0]->score, 70);
    EXPECT_EQ(out[0]->matrix_adjust_rule, -1);
}

TEST_F(SRedoFixture, DominatedAlignmentsAreDropped)
{
    // The diagonal is match_start - query_start: 0 in the first three rows and 5 in the last. That
    // row's start (20, 25) still lies inside the kept box, so only the diagonal saves it.
    struct {
        int  second_score;
        int  qs, qe, ms, me;
        int  kept;
    } cases[] = {
        {50, 10, 60, 10, 60, 1},     // equal to the kept one, equal score
        {50, 20, 70, 20, 70, 1},     // start inside the kept box, same diagonal
        {150, 20, 70, 20, 70, 2},    // ... but scoring higher: both stay
        {50, 20, 70, 25, 75, 2},     // another diagonal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second_score);
        Make(0, false, 400, false);
        Add(c.second_score >= 100 ? 100 : 50, 10, 60, 10, 60);
        Add(c.second_score, c.qs, c.qe, c.ms, c.me);
        ASSERT_EQ(Redo(), 0);
        EXPECT_EQ(Count(), c.kept);
        EXPECT_EQ(g.freed, 2 - c.kept);
        Reset();
    }
    // The last Reset freed everything; building again gives the fixture's own TearDown a full set
    // to release.
    Make(0, false, 400, false);
}

TEST_F(SRedoFixture, SubjectWithoutStandardResiduesIsSkipped)
{
    // Adjusting needs the subject's composition, and X alone leaves nothing to count. The
    // alignment is dropped without a redo, and the status is still 0.
    Make(1, false, 400, false);
    std::fill(subject_seq.begin(), subject_seq.end(), 21);   // all X
    Add(90, 0, 40, 0, 40);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(g.redos, 0);
    EXPECT_EQ(Count(), 0);
}

TEST_F(SRedoFixture, FailingCallbackFreesEverythingMade)
{
    Make(0, false, 400, false);
    Add(90, 0, 40, 0, 40);
    Add(80, 100, 140, 150, 190);
    Add(70, 200, 240, 300, 340);
    // The third call fails after two alignments have been made; both must be freed and the output
    // left empty.
    g.fail_redo_at = 2;
    EXPECT_EQ(Redo(), -1);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(g.freed, 2);
}

TEST_F(SRedoFixture, SmithWatermanFindsOneAlignmentPerLonePreliminary)
{
    // Both copies are in the subject each time, yet one preliminary alignment yields only one
    // result, the better copy.
    for (int prelims = 1; prelims <= 2; ++prelims) {
        SCOPED_TRACE(prelims);
        Make(0, false, 200, true);
        PlantTwoCopies();
        // One residue of 30 now mismatches: 29 x 5 - 4 = 141 instead of 150.
        subject_seq[135] = 21;   // the second copy is weaker
        Add(120, 100, 130, 20, 50);
        if (prelims == 2)
            Add(100, 100, 130, 120, 150);
        TovinCompo_Heap heap = {};
        TovinCompo_HeapInitialize(&heap, 10, 0.001);
        ASSERT_EQ(RedoSmithWaterman(&heap), 0);
        ASSERT_EQ(Count(), prelims);
        // the best is found first and ends up last in the list
        TovinCompo_Alignment* best = out[0];
        while (best->next)
            best = best->next;
        EXPECT_EQ(best->score, 150);
        EXPECT_EQ(best->query_start, 100);
        EXPECT_EQ(best->match_start, 20);
        EXPECT_EQ(best->match_end, 50);
        if (prelims == 2) {
            EXPECT_LT(out[0]->score, 150);
            EXPECT_EQ(out[0]->match_start, 120);
        }
        TovinCompo_HeapRelease(&heap);
        Reset();
    }
    Make(0, false, 200, true);
}

TEST_F(SRedoFixture, SmithWatermanByEvalueConsultsTheHeapFirst)
{
    // Without linking, the first alignment of a query must be able to
    // enter its heap; later ones only need an e-value under the cutoff.
    for (int heap_full = 0; heap_full <= 1; ++heap_full) {
        SCOPED_TRACE(heap_full);
        Make(0, false, 200, true);
        params->do_link_hsps = 0;
        PlantTwoCopies();
        Add(120, 100, 130, 20, 50);
        Add(100, 100, 130, 120, 150);
        TovinCompo_Heap heap = {};
        TovinCompo_HeapInitialize(&heap, 1, 0.0);
        int other_list = 0;
        void* discarded = nullptr;
        // The heap holds one entry, and 1e-30 is far better than this match can reach, so the full
        // heap turns it away.
        if (heap_full)
            TovinCompo_HeapInsert(&heap, &other_list, 1e-30, 500, 1, &discarded);
        // e = 1e6 exp(-1 - 0.3 score): about 3e-15 for 150, over 10 below 30
        ASSERT_EQ(RedoSmithWaterman(&heap), 0);
        EXPECT_EQ(Count(), heap_full ? 0 : 2);
        TovinCompo_HeapRelease(&heap);
        Reset();
    }
    Make(0, false, 200, true);
}

TEST_F(SRedoFixture, SmithWatermanEndsWhenNothingIsLeftWhateverTheCutoff)
{
    // With a cutoff no e-value reaches, the search goes on until no cell
    // scores above 0, and every search moves past the last best cell even
    // when the X-drop alignment ends short of it.  Far fewer alignments than
    // the bound on the aligner's calls exist in 300 x 200 cells.
    for (bool stops_short : {false, true}) {
        SCOPED_TRACE(stops_short);
        Make(0, false, 200, false);
        params->cutoff_e = 1e308;
        // Set after Make, which clears g. A search that stopped advancing would reach this call,
        // get -1 and fail the status check instead of looping forever.
        g.fail_xdrop_after = 5000;
        g.xdrop_stops_short = stops_short;
        PlantTwoCopies();
        Add(120, 100, 130, 20, 50);
        Add(100, 100, 130, 120, 150);
        TovinCompo_Heap heap = {};
        TovinCompo_HeapInitialize(&heap, 10, 0.0);
        ASSERT_EQ(RedoSmithWaterman(&heap), 0);
        // The planted copies account for two; the rest are chance matches between them and other
        // parts of the query, since the filler matches nothing.
        EXPECT_GT(Count(), 2);
        EXPECT_LT(g.xdrop_calls, 5000);
        for (const TovinCompo_Alignment* a = out[0]; a; a = a->next)
            EXPECT_GT(a->score, 0);
        TovinCompo_HeapRelease(&heap);
        Reset();
    }
    Make(0, false, 200, false);
}

TEST_F(SRedoFixture, TranslatedQueryCompositionIsReadBetweenStopCodons)
{
    Make(0, false, 400, false);
    params->query_is_translated = 1;
    query[30] = 25;   // a stop codon before both alignments
    Add(90, 100, 150, 0, 50);
    Add(80, 200, 240, 100, 140);   // windows [0, 300) and [0, 300): merged
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(g.fetches, 1);
    EXPECT_EQ(Count(), 2);
    // 21 residues past the stop up to the end, standard residues only
    int counted = 0;
    // Make counted all 300 residues into the record, so the smaller count must come from Redo. The
    // stop is at 30, and 30 + 21 = 51 is the first residue counted.
    for (int i = 51; i < 300; ++i)
        counted += query[i] != 2;   // 2 is B
    EXPECT_EQ(record.composition.num_true_aa, counted);
}
