/*
 * Recomputes the preliminary alignments of one subject with matrices adjusted to the composition
 * of the sequences. The incoming list is copied into windows, each a query range paired with a
 * subject range. For each window the callbacks load sequence data, the matrix is adjusted, and
 * alignments are either redone one by one from the preliminary ones or found afresh by
 * Smith-Waterman. Results are collected in one list per query index. The matrix is shared by all
 * windows and rewritten as they are processed, so a window's alignments must be finished before
 * the next is adjusted, and any failure empties all result lists.
 */
#include <algo/tovin/composition/redo_alignment.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {

// Preliminary alignments are widened by this much on the translated side.
static const int kWindowBorder = 200;
// Longest match extent that the near-identity test asks for; shorter queries lower it to their own
// length.
static const int kNearIdenticalMinLength = 50;

namespace {

// 4M cells of 13 bytes: the table of a window whose sides multiply to more
// is not kept.
const int64_t kSmithWatermanTableCells = int64_t(1) << 22;

// A region to be searched, with the preliminary alignments that led to it. The first alignment in
// the list stands for the window wherever only one is consulted.
struct TovinCompo_Window {
    // Its context is the query index.
    TovinCompo_Range      query_range;
    // Its context is the frame, or 0 when windows are made per query.
    TovinCompo_Range      subject_range;
    TovinCompo_Alignment* align;   // copies; contexts not owned
    // Length of the align list, kept in step when windows are merged.
    int                   nalign;
};

}  // namespace

// The new alignment stores the context pointer as given, so it must not be released twice through
// two alignments that share it. Returns null if memory runs out.
TovinCompo_Alignment* TovinCompo_AlignmentNew(int score, int rule, int query_start,
                                              int query_end, int query_index, int match_start,
                                              int match_end, int frame, void* context)
{
    TovinCompo_Alignment* a =
        static_cast<TovinCompo_Alignment*>(malloc(sizeof(TovinCompo_Alignment)));
    if (!a)
        return nullptr;
    a->score = score;
    a->matrix_adjust_rule = rule;
    a->query_index = query_index;
    a->query_start = query_start;
    a->query_end = query_end;
    a->match_start = match_start;
    a->match_end = match_end;
    a->frame = frame;
    a->context = context;
    a->next = nullptr;
    return a;
}

// Releases a whole list and clears the caller's pointer. With a null free_context the contexts are
// left alone, which is how copies sharing them are discarded.
void TovinCompo_AlignmentsFree(TovinCompo_Alignment** list, FTovinCompoFreeTraceback free_context)
{
    if (!list)
        return;
    TovinCompo_Alignment* a = *list;
    while (a) {
        // Read before the node is freed.
        TovinCompo_Alignment* next = a->next;
        if (free_context && a->context)
            free_context(a->context);
        free(a);
        a = next;
    }
    *list = nullptr;
}

// Takes over matrix_info and gap_params and clears the caller's pointers, whether or not it
// succeeds. The callbacks are only referenced and must outlive the parameters.
Tovin_RedoAlignParams* Tovin_RedoAlignParamsNew(
    Tovin_MatrixInfo** matrix_info, TovinCompo_GapParams** gap_params, int mode,
    int position_based, int query_is_translated, int subject_is_translated,
    int ccat_query_length, int cutoff_s, double cutoff_e, int do_link_hsps,
    const TovinCompo_Callbacks* callbacks, double near_identical_cutoff)
{
    Tovin_RedoAlignParams* p =
        static_cast<Tovin_RedoAlignParams*>(calloc(1, sizeof(Tovin_RedoAlignParams)));
    // Ownership passes even on failure, so both arguments are released here and the caller has
    // nothing left to clean up.
    if (!p) {
        Tovin_MatrixInfoFree(matrix_info);
        free(*gap_params);
        *gap_params = nullptr;
        return nullptr;
    }
    p->matrix_info = *matrix_info;
    *matrix_info = nullptr;
    p->gap_params = *gap_params;
    *gap_params = nullptr;
    p->compo_adjust_mode = mode;
    p->position_based = position_based;
    p->re_pseudocounts = 20;
    p->query_is_translated = query_is_translated;
    p->subject_is_translated = subject_is_translated;
    p->ccat_query_length = ccat_query_length;
    p->cutoff_s = cutoff_s;
    p->cutoff_e = cutoff_e;
    p->do_link_hsps = do_link_hsps;
    p->callbacks = callbacks;
    p->near_identical_cutoff = near_identical_cutoff;
    return p;
}

// Releases what the constructor took over; the callbacks stay with their owner.
void Tovin_RedoAlignParamsFree(Tovin_RedoAlignParams** params)
{
    if (!params || !*params)
        return;
    Tovin_MatrixInfoFree(&(*params)->matrix_info);
    free((*params)->gap_params);
    free(*params);
    *params = nullptr;
}

// Clearing the pointers makes a second release harmless, which the search loops rely on when they
// clean up after an early exit.
static void s_SeqDataRelease(TovinCompo_SeqData* d)
{
    free(d->buffer);
    d->buffer = d->data = nullptr;
    d->length = 0;
}

static void s_WindowFree(TovinCompo_Window** w)
{
    if (!*w)
        return;
    // The copies share their contexts with the incoming list, so no context is freed here.
    TovinCompo_AlignmentsFree(&(*w)->align, nullptr);
    free(*w);
    *w = nullptr;
}

// Null slots are skipped, so a sparse array with one slot per query can be released as well as a
// compact one.
static void s_WindowsFree(TovinCompo_Window** windows, int n)
{
    if (!windows)
        return;
    for (int k = 0; k < n; ++k)
        s_WindowFree(&windows[k]);
    free(windows);
}

static TovinCompo_Window* s_WindowNew(const TovinCompo_Alignment* a, int qbegin, int qend,
                                      int sbegin, int send)
{
    TovinCompo_Window* w = static_cast<TovinCompo_Window*>(calloc(1, sizeof(TovinCompo_Window)));
    if (!w)
        return nullptr;
    w->query_range = {qbegin, qend, a->query_index};
    w->subject_range = {sbegin, send, a->frame};
    return w;
}

// A copy has its own links but the same context pointer. Windows can therefore reorder and join
// their lists without disturbing the caller's.
static TovinCompo_Alignment* s_AlignmentCopy(const TovinCompo_Alignment* a)
{
    return TovinCompo_AlignmentNew(a->score, a->matrix_adjust_rule, a->query_start, a->query_end,
                                   a->query_index, a->match_start, a->match_end, a->frame,
                                   a->context);
}

// Score descending, then match start up, match end down, query start up,
// query end down.
static bool s_AlignBefore(const TovinCompo_Alignment* a, const TovinCompo_Alignment* b)
{
    if (a->score != b->score)
        return a->score > b->score;
    if (a->match_start != b->match_start)
        return a->match_start < b->match_start;
    if (a->match_end != b->match_end)
        return a->match_end > b->match_end;
    if (a->query_start != b->query_start)
        return a->query_start < b->query_start;
    return a->query_end > b->query_end;
}

// Recursive merge sort that relinks the nodes without allocating, so it cannot fail.
static TovinCompo_Alignment* s_SortAlignmentList(TovinCompo_Alignment* list)
{
    if (!list || !list->next)
        return list;
    // Starting fast one node ahead splits a list of two into one and one. Started level, slow
    // would end on the last node, the second half would be empty and the recursion would not end.
    TovinCompo_Alignment *slow = list, *fast = list->next;
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
    }
    TovinCompo_Alignment* second = slow->next;
    slow->next = nullptr;
    TovinCompo_Alignment* a = s_SortAlignmentList(list);
    TovinCompo_Alignment* b = s_SortAlignmentList(second);
    TovinCompo_Alignment head = {};
    TovinCompo_Alignment* tail = &head;
    while (a && b) {
        // stable: b goes first only when strictly before a
        TovinCompo_Alignment*& take = s_AlignBefore(b, a) ? b : a;
        tail->next = take;
        tail = take;
        // take refers to a or b itself, so this advances whichever list gave up its node.
        take = take->next;
    }
    // At most one list still has nodes, and they are already in order.
    tail->next = a ? a : b;
    return head.next;
}

// Compares without subtracting, so large values cannot overflow.
static int s_Cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

// Orders by subject extent and frame first, then by query extent and index, which fixes the
// sequence in which windows are redone.
static bool s_WindowCompareFinal(const TovinCompo_Window* a, const TovinCompo_Window* b)
{
    int c = s_Cmp(a->subject_range.begin, b->subject_range.begin);
    if (!c) c = s_Cmp(a->subject_range.end, b->subject_range.end);
    if (!c) c = s_Cmp(a->subject_range.context, b->subject_range.context);
    if (!c) c = s_Cmp(a->query_range.begin, b->query_range.begin);
    if (!c) c = s_Cmp(a->query_range.end, b->query_range.end);
    if (!c) c = s_Cmp(a->query_range.context, b->query_range.context);
    return c < 0;
}

// Makes one window for each query that has alignments, covering the full query and the full
// subject. The alignments keep their incoming order and are not sorted here.
static int s_WindowsPerQuery(TovinCompo_Window*** out, int* nout,
                             const TovinCompo_Alignment* incoming, int num_queries,
                             const TovinCompo_QueryRecord* queries, int subject_length)
{
    *out = nullptr;
    *nout = 0;
    TovinCompo_Window** windows = static_cast<TovinCompo_Window**>(
        calloc(num_queries > 0 ? num_queries : 1, sizeof(TovinCompo_Window*)));
    if (!windows)
        return -1;
    // Remembers the last node of each query's list so that appending takes constant time.
    TovinCompo_Alignment** tails = static_cast<TovinCompo_Alignment**>(
        calloc(num_queries > 0 ? num_queries : 1, sizeof(TovinCompo_Alignment*)));
    if (!tails) {
        free(windows);
        return -1;
    }
    int status = 0;
    for (const TovinCompo_Alignment* a = incoming; a && status == 0; a = a->next) {
        int q = a->query_index;
        // Alignments with an index outside the query array are passed over without an error.
        if (q < 0 || q >= num_queries)
            continue;
        if (!windows[q]) {
            windows[q] = s_WindowNew(a, 0, queries[q].length, 0, subject_length);
            if (!windows[q]) {
                status = -1;
                break;
            }
            // The window spans the whole subject, so the frame of its first alignment is not kept
            // as its context.
            windows[q]->subject_range.context = 0;
        }
        TovinCompo_Alignment* copy = s_AlignmentCopy(a);
        if (!copy) {
            status = -1;
            break;
        }
        if (tails[q])
            tails[q]->next = copy;
        else
            windows[q]->align = copy;
        tails[q] = copy;
        windows[q]->nalign++;
    }
    free(tails);
    if (status != 0) {
        // Slots of queries without alignments are still null at this point, hence the full
        // num_queries.
        s_WindowsFree(windows, num_queries);
        return status;
    }
    // Closes the gaps in place: with alignments for queries 0 and 2 of three, the windows end up
    // in slots 0 and 1. A moved pointer also remains in its old slot, so the array must afterwards
    // be released with the compacted count, or that window would be freed twice.
    int n = 0;
    for (int q = 0; q < num_queries; ++q)
        if (windows[q])
            windows[n++] = windows[q];
    *out = windows;
    *nout = n;
    return 0;
}

// Length of one translated frame of the subject.
static int s_FrameLength(int length, int frame, bool six_frame_buffer)
{
    // Only the distance of the frame from zero matters, so frames 2 and -2 have the same length.
    int f = frame < 0 ? -frame : frame;
    // A buffer length of 205 gives 34 for frame 1 and 33 for frame 3.
    if (six_frame_buffer)
        return ((length - 5) / 2 - (f - 1) + 2) / 3;
    // A length of 100 gives 33 for frames 1 and 2 and 32 for frame 3.
    return (length - f + 1) / 3;
}

// Makes one window per alignment, then merges those that overlap. Each query_index must be valid,
// as it is used without a check, and hspcnt bounds both the array and the number of alignments
// read.
static int s_WindowsAroundAlignments(TovinCompo_Window*** out, int* nout,
                                     const TovinCompo_Alignment* incoming, int hspcnt,
                                     const TovinCompo_QueryRecord* queries, int subject_length,
                                     bool subject_translated, bool position_based)
{
    *out = nullptr;
    *nout = 0;
    TovinCompo_Window** windows = static_cast<TovinCompo_Window**>(
        calloc(hspcnt > 0 ? hspcnt : 1, sizeof(TovinCompo_Window*)));
    if (!windows)
        return -1;
    int n = 0;
    for (const TovinCompo_Alignment* a = incoming; a && n < hspcnt; a = a->next) {
        TovinCompo_Window* w;
        int qlen = queries[a->query_index].length;
        // One side is limited to the alignment plus its border while the other is taken whole. A
        // match from 150 to 300 in a frame of length 400 gives the window 0 to 400, clipped at
        // both ends.
        if (subject_translated) {
            int flen = s_FrameLength(subject_length, a->frame, position_based);
            w = s_WindowNew(a, 0, qlen, std::max(0, a->match_start - kWindowBorder),
                            std::min(flen, a->match_end + kWindowBorder));
        } else {
            w = s_WindowNew(a, std::max(0, a->query_start - kWindowBorder),
                            std::min(qlen, a->query_end + kWindowBorder), 0, subject_length);
        }
        if (w)
            w->align = s_AlignmentCopy(a);
        if (!w || !w->align) {
            // The window in hand is not yet in the array, so it is released separately from the n
            // already stored.
            s_WindowFree(&w);
            s_WindowsFree(windows, n);
            return -1;
        }
        w->nalign = 1;
        windows[n++] = w;
    }
    // Order by query context, the windowed side's context and extent, then
    // the other side's extent; merge overlapping neighbours.
    auto side = [subject_translated](const TovinCompo_Window* w) -> const TovinCompo_Range& {
        return subject_translated ? w->subject_range : w->query_range;
    };
    auto other = [subject_translated](const TovinCompo_Window* w) -> const TovinCompo_Range& {
        return subject_translated ? w->query_range : w->subject_range;
    };
    // Merging looks only at direct neighbours, so windows of the same query and frame have to be
    // adjacent and sorted by their start.
    std::sort(windows, windows + n, [&](const TovinCompo_Window* a, const TovinCompo_Window* b) {
        int c = s_Cmp(a->query_range.context, b->query_range.context);
        if (!c) c = s_Cmp(side(a).context, side(b).context);
        if (!c) c = s_Cmp(side(a).begin, side(b).begin);
        if (!c) c = s_Cmp(side(a).end, side(b).end);
        if (!c) c = s_Cmp(other(a).begin, other(b).begin);
        if (!c) c = s_Cmp(other(a).end, other(b).end);
        return c < 0;
    });
    // Each window is folded into its successor, which lets a chain of overlaps collapse in one
    // pass. Windows 0 to 400, 350 to 700 and 900 to 1300 become 0 to 700 and 900 to 1300.
    int kept = 0;
    for (int k = 0; k < n; ++k) {
        TovinCompo_Window* cur = windows[k];
        if (k + 1 < n) {
            TovinCompo_Window* next = windows[k + 1];
            // Ranges that merely touch are merged too, because the start may equal the previous
            // end.
            if (next->query_range.context == cur->query_range.context
                && side(next).context == side(cur).context && side(next).begin <= side(cur).end) {
                TovinCompo_Range& nq = next->query_range;
                TovinCompo_Range& ns = next->subject_range;
                nq.begin = std::min(nq.begin, cur->query_range.begin);
                nq.end = std::max(nq.end, cur->query_range.end);
                ns.begin = std::min(ns.begin, cur->subject_range.begin);
                ns.end = std::max(ns.end, cur->subject_range.end);
                TovinCompo_Alignment* tail = next->align;
                while (tail->next)
                    tail = tail->next;
                tail->next = cur->align;
                // The nodes now belong to the successor; left in place, they would be freed with
                // the emptied window.
                cur->align = nullptr;
                next->nalign += cur->nalign;
                s_WindowFree(&windows[k]);
                continue;
            }
        }
        // kept never passes k, so no window still to be visited is overwritten.
        windows[kept++] = cur;
    }
    // Joining lists breaks their order, and the redo loops expect the best alignment first, both
    // as the window's representative and for the containment test.
    for (int k = 0; k < kept; ++k)
        windows[k]->align = s_SortAlignmentList(windows[k]->align);
    *out = windows;
    *nout = kept;
    return 0;
}

// Translated searches get windows around the alignments, and the rest get one window per query.
// Either way the result is put into the common final order.
static int s_MakeWindows(TovinCompo_Window*** windows, int* n, const Tovin_RedoAlignParams* params,
                         const TovinCompo_Alignment* incoming, int hspcnt,
                         const TovinCompo_QueryRecord* queries, int num_queries,
                         const TovinCompo_Subject* subject)
{
    int status;
    if (params->subject_is_translated || params->query_is_translated)
        status = s_WindowsAroundAlignments(windows, n, incoming, hspcnt, queries, subject->length,
                                           params->subject_is_translated != 0,
                                           params->position_based != 0);
    else
        status = s_WindowsPerQuery(windows, n, incoming, num_queries, queries, subject->length);
    if (status == 0)
        std::sort(*windows, *windows + *n, s_WindowCompareFinal);
    return status;
}

// Counts the whole sequence when it is not translated. Otherwise it counts only a region chosen
// around the alignment.
static void s_WindowComposition(Tovin_AaComposition* composition, int alphsize,
                                const TovinCompo_SeqData* data, const TovinCompo_Range* range,
                                const TovinCompo_Alignment* a, bool for_query, bool translated)
{
    if (!translated) {
        Tovin_ReadAaComposition(composition, alphsize, data->data, data->length);
        return;
    }
    // Alignment coordinates become relative to the window: a match start of 250 in a window
    // beginning at 50 is 200.
    int start = (for_query ? a->query_start : a->match_start) - range->begin;
    int finish = (for_query ? a->query_end : a->match_end) - range->begin;
    int left, right;
    Tovin_GetCompositionRange(&left, &right, data->data, data->length, start, finish);
    // The region is clipped to the data, and one that turns out reversed is counted as empty.
    left = std::max(left, 0);
    right = std::min(right, data->length);
    Tovin_ReadAaComposition(composition, alphsize, data->data + left, std::max(0, right - left));
}

// Guesses from the preliminary alignment alone whether the pair is nearly identical. window_count
// is given the number of alignments in the window.
static bool s_PrelimNearIdentical(const TovinCompo_QueryRecord* queries, int window_count,
                                  const TovinCompo_Alignment* a, double cutoff)
{
    // A query of 300 letters asks for 50, one of 30 asks for 30.
    int len = std::min(queries[a->query_index].length, kNearIdenticalMinLength);
    int qext = a->query_end - a->query_start;
    int mext = a->match_end - a->match_start;
    // With a cutoff the score per position decides: 120 over an extent of 60 is 2.0 and passes a
    // cutoff of 1.5. The test on ext keeps the division from meeting zero.
    if (cutoff > 0.0) {
        int ext = std::min(qext, mext);
        return a->match_end - a->match_start + 1 >= len && ext > 0
               && static_cast<double>(a->score) / ext >= cutoff;
    }
    // Without a cutoff the alignment must be the only one in its window and have equal extents on
    // both sides, so no net gap.
    return window_count == 1 && qext == mext && qext >= len - 1;
}

// Zero matches only zero, so an untranslated alignment is never compared with a translated one.
static bool s_SameFrameSign(int a, int b) { return (a > 0) == (b > 0) && (a < 0) == (b < 0); }

// An already re-done alignment holds `a` inside its box and beats it by
// more than the score two bits are worth.
static bool s_IsContained(const TovinCompo_Alignment* a, const TovinCompo_Alignment* done,
                          double lambda)
{
    // Two bits in raw score units: with lambda 0.3 the margin is about 4.6, so a score of 50 is
    // dropped only if the enclosing alignment has at least 55.
    const double margin = 2.0 * std::log(2.0) / lambda;
    for (const TovinCompo_Alignment* d = done; d; d = d->next) {
        if (!s_SameFrameSign(a->frame, d->frame))
            continue;
        if (a->query_start >= d->query_start && a->query_end <= d->query_end
            && a->match_start >= d->match_start && a->match_end <= d->match_end
            && d->score >= a->score + margin)
            return true;
    }
    return false;
}

// Both ends of the box count as inside.
static bool s_InBox(int q, int m, const TovinCompo_Alignment* k)
{
    return k->query_start <= q && q <= k->query_end && k->match_start <= m && m <= k->match_end;
}

// Decides whether two alignments describe the same path. Under a single adjustment a shared start
// or end point is enough. Otherwise the new start or end must lie inside the kept box and on the
// diagonal of the kept alignment's corresponding end.
static bool s_Dominates(const TovinCompo_Alignment* kept, const TovinCompo_Alignment* n,
                        bool single_adjustment)
{
    bool same_start = kept->query_start == n->query_start && kept->match_start == n->match_start;
    bool same_end = kept->query_end == n->query_end && kept->match_end == n->match_end;
    if (single_adjustment)
        return same_start || same_end;
    // A kept start of (10, 20) and a new start of (15, 25) both have the difference -10, so they
    // lie on one diagonal.
    return (s_InBox(n->query_start, n->match_start, kept)
            && kept->query_start - kept->match_start == n->query_start - n->match_start)
           || (s_InBox(n->query_end, n->match_end, kept)
               && kept->query_end - kept->match_end == n->query_end - n->match_end);
}

// Files a new alignment among the kept ones of its query context, or frees it.
static void s_KeepAlignment(TovinCompo_Alignment** kept, TovinCompo_Alignment* n,
                            bool single_adjustment, FTovinCompoFreeTraceback free_tb)
{
    // On a tie the alignment already kept wins and the new one is freed, so the pointer n must not
    // be used after this call.
    for (const TovinCompo_Alignment* k = *kept; k; k = k->next) {
        if (k->frame == n->frame && s_Dominates(k, n, single_adjustment) && k->score >= n->score) {
            TovinCompo_Alignment* one = n;
            TovinCompo_AlignmentsFree(&one, free_tb);
            return;
        }
    }
    // Holding the address of the link lets a node be taken out at the head or in the middle with
    // the same code. Whatever is removed here scored less than n, since an equal or better
    // alignment sharing an end point would have ended the first pass.
    TovinCompo_Alignment** link = kept;
    while (*link) {
        TovinCompo_Alignment* k = *link;
        bool shares = k->frame == n->frame
                      && ((k->query_start == n->query_start && k->match_start == n->match_start)
                          || (k->query_end == n->query_end && k->match_end == n->match_end));
        if (shares) {
            *link = k->next;
            // Detached first, because the free function walks the whole list from the node it is
            // given.
            k->next = nullptr;
            TovinCompo_AlignmentsFree(&k, free_tb);
        } else {
            link = &k->next;
        }
    }
    // New alignments go in front, so the list is not ordered by score.
    n->next = *kept;
    *kept = n;
}

// Empties all result lists together with their contexts and leaves the pointers null.
static void s_FreeOutput(TovinCompo_Alignment** alignments, int num_queries,
                         FTovinCompoFreeTraceback free_tb)
{
    for (int q = 0; q < num_queries; ++q)
        TovinCompo_AlignmentsFree(&alignments[q], free_tb);
}

// Clears the output lists and builds the windows.
static int s_BeginRedo(TovinCompo_Alignment** alignments, TovinCompo_Window*** windows,
                       int* nwindows, const Tovin_RedoAlignParams* params,
                       const TovinCompo_Alignment* incoming, int hspcnt,
                       const TovinCompo_QueryRecord* queries, int num_queries,
                       const TovinCompo_Subject* subject)
{
    // Done before anything can fail, so the lists are valid and empty even if no window can be
    // built.
    for (int q = 0; q < num_queries; ++q)
        alignments[q] = nullptr;
    return s_MakeWindows(windows, nwindows, params, incoming, hspcnt, queries, num_queries,
                         subject);
}

// Measures the subject side of a window around `a` and adjusts the matrix.
static int s_AdjustWindow(int32_t** matrix, int* rule, const Tovin_RedoAlignParams* params,
                          const TovinCompo_QueryRecord* qr, const TovinCompo_SeqData* query_data,
                          const TovinCompo_SeqData* subject_data, const TovinCompo_Window* win,
                          const TovinCompo_Alignment* a, int alphsize,
                          Tovin_CompositionWorkspace* workspace, double* pvalue_out,
                          int composition_test_index, double* lambda_ratio_out)
{
    // The subject composition is measured anew on each call, since for a translated subject it
    // depends on the alignment a.
    Tovin_AaComposition subject_comp;
    s_WindowComposition(&subject_comp, alphsize, subject_data, &win->subject_range, a, false,
                        params->subject_is_translated != 0);
    if (Tovin_DeferredRows* d = params->matrix_info->deferred_rows) {
        // Rows read only at the subject's letters: X and O may go unmade.
        const uint8_t* const begin = subject_data->data;
        const uint8_t* const end = begin + std::max(0, subject_data->length);
        // Set for every window, as the answer depends on the subject data just loaded. An empty
        // sequence gives true.
        d->expected_unread = std::none_of(begin, end, [](uint8_t c) {
            return c == kTovinCompoXCode || c == kTovinCompoOCode;
        });
    }
    return Tovin_AdjustScores(matrix, &qr->composition, query_data->length, &subject_comp,
                              subject_data->length, params->matrix_info,
                              params->compo_adjust_mode, params->re_pseudocounts, workspace,
                              rule, params->callbacks->calc_lambda, pvalue_out,
                              composition_test_index, lambda_ratio_out);
}

// Redoes each preliminary alignment from its own position and keeps the best ones per query.
// Sequence data and matrix are reused within a window until the near-identity verdict or a
// translated subject calls for new ones. Returns 0 on success; on any other status the output
// lists are empty.
int Tovin_RedoOneMatch(TovinCompo_Alignment** alignments, Tovin_RedoAlignParams* params,
                       TovinCompo_Alignment* incoming, int hspcnt, double lambda,
                       TovinCompo_Subject* subject, int ccat_query_length,
                       TovinCompo_QueryRecord* queries, int num_queries, int32_t** matrix,
                       int alphsize, Tovin_CompositionWorkspace* workspace, double* pvalue_out,
                       int composition_test_index, double* lambda_ratio_out)
{
    const TovinCompo_Callbacks* cb = params->callbacks;
    // Lives across alignments, so one that reuses the current matrix is also redone under the rule
    // that produced it.
    int rule = eTovinRuleNone;
    TovinCompo_Window** windows = nullptr;
    int nwindows = 0;
    int status = s_BeginRedo(alignments, &windows, &nwindows, params, incoming, hspcnt, queries,
                             num_queries, subject);
    if (status != 0)
        return status;

    TovinCompo_SeqData query_data = {}, subject_data = {};
    for (int w = 0; w < nwindows && status == 0; ++w) {
        TovinCompo_Window* win = windows[w];
        // Starts true and is then set by get_range; once false, the near-identity verdict is not
        // looked at again for this window.
        bool maybe_biased = true;
        bool near_identical = false;
        int adjustments = 0;
        int k = 0;
        for (TovinCompo_Alignment* a = win->align; a; a = a->next, ++k) {
            TovinCompo_QueryRecord* qr = &queries[a->query_index];
            bool changed = false;
            if (k == 0 || maybe_biased) {
                bool v = s_PrelimNearIdentical(queries, win->nalign, a,
                                               params->near_identical_cutoff);
                // Only a flipped verdict counts as a change, because get_range takes the verdict
                // as input and the data loaded under the old one no longer fits.
                changed = k > 0 && v != near_identical;
                near_identical = v;
            }
            if (k == 0 || (changed && maybe_biased)) {
                // The old buffers go first, since get_range is about to fill the same structures.
                s_SeqDataRelease(&query_data);
                s_SeqDataRelease(&subject_data);
                status = cb->get_range(subject, &win->subject_range, &subject_data, qr->sequence,
                                       &win->query_range, &query_data, qr->words, win->align,
                                       near_identical, params->compo_adjust_mode, false,
                                       &maybe_biased);
                if (status != 0)
                    break;
            }
            // The composition of a translated query is taken around the current alignment and
            // stored in the query record, where the adjustment below reads it.
            if (params->query_is_translated)
                s_WindowComposition(&qr->composition, alphsize, &query_data, &win->query_range,
                                    a, true, true);
            // Tested before the adjustment and the realignment, the costly steps. It works because
            // the better alignments of a window come first.
            if (s_IsContained(a, alignments[a->query_index], lambda))
                continue;
            // An untranslated subject has one composition for the whole window, so a single
            // adjustment serves until the data is reloaded. A translated subject is adjusted for
            // each alignment.
            if (params->compo_adjust_mode != eTovinCompoOff
                && (params->subject_is_translated || k == 0 || changed)) {
                int adjust = s_AdjustWindow(matrix, &rule, params, qr, &query_data, &subject_data,
                                            win, a, alphsize, workspace, pvalue_out,
                                            composition_test_index, lambda_ratio_out);
                if (adjust < 0) {
                    status = adjust;
                    break;
                }
                ++adjustments;
                // A return of 1 drops this alignment but lets the rest of the window go on.
                if (adjust == 1)
                    continue;
            }
            TovinCompo_Alignment* redone = cb->redo_align(
                a, rule, &query_data, &win->query_range, ccat_query_length, &subject_data,
                &win->subject_range, subject->length, params->gap_params);
            if (!redone) {
                status = -1;
                break;
            }
            // The preliminary score no longer counts; only the score under the adjusted matrix is
            // held against the cutoff.
            if (redone->score < params->cutoff_s) {
                TovinCompo_AlignmentsFree(&redone, cb->free_align_traceback);
                continue;
            }
            // Exactly one adjustment means that the window's alignments so far share one matrix,
            // and the simpler end point test applies. With none or several, the diagonal test is
            // used.
            s_KeepAlignment(&alignments[redone->query_index], redone, adjustments == 1,
                            cb->free_align_traceback);
        }
        // Reached after a break as well, so both buffers are released on each way out of the
        // alignment loop.
        s_SeqDataRelease(&query_data);
        s_SeqDataRelease(&subject_data);
    }
    s_WindowsFree(windows, nwindows);
    // A failure in any window discards the results of the earlier ones too, so a caller never sees
    // a partial set.
    if (status != 0)
        s_FreeOutput(alignments, num_queries, cb->free_align_traceback);
    return status;
}

// Searches each window afresh instead of following the preliminary alignments, which only supply
// the window and its representative. Alignments are found one after another: each is recorded, its
// region is forbidden, and the search is repeated until the best remaining score is rejected.
// Returns 0 on success; on any other status the output lists are empty.
int Tovin_RedoOneMatchSmithWaterman(TovinCompo_Alignment** alignments,
                                    Tovin_RedoAlignParams* params, TovinCompo_Alignment* incoming,
                                    int hspcnt, double lambda, double log_k,
                                    TovinCompo_Subject* subject, TovinCompo_QueryRecord* queries,
                                    int num_queries, int32_t** matrix, int alphsize,
                                    Tovin_CompositionWorkspace* workspace,
                                    Tovin_ForbiddenRanges* forbidden, TovinCompo_Heap* heaps,
                                    double* pvalue_out, int composition_test_index,
                                    double* lambda_ratio_out)
{
    const TovinCompo_Callbacks* cb = params->callbacks;
    const TovinCompo_GapParams* gp = params->gap_params;
    // A translated query has six contexts per query; the heaps are per query.
    const int contexts_per_query = params->query_is_translated ? 6 : 1;
    int rule = eTovinRuleNone;
    TovinCompo_Window** windows = nullptr;
    int nwindows = 0;
    int status = s_BeginRedo(alignments, &windows, &nwindows, params, incoming, hspcnt, queries,
                             num_queries, subject);
    if (status != 0)
        return status;

    TovinCompo_SeqData query_data = {}, subject_data = {};
    for (int w = 0; w < nwindows && status == 0; ++w) {
        TovinCompo_Window* win = windows[w];
        const TovinCompo_Alignment* first = win->align;
        const int qi = first->query_index;
        TovinCompo_QueryRecord* qr = &queries[qi];
        bool v = s_PrelimNearIdentical(queries, win->nalign, first, params->near_identical_cutoff);
        // The matrix is adjusted once per window here, so the data is loaded once and no bias
        // verdict is asked for.
        status = cb->get_range(subject, &win->subject_range, &subject_data, qr->sequence,
                               &win->query_range, &query_data, qr->words, first, v,
                               params->compo_adjust_mode, true, nullptr);
        if (status != 0)
            break;
        if (params->query_is_translated)
            s_WindowComposition(&qr->composition, alphsize, &query_data, &win->query_range, first,
                                true, true);
        const double search_space = qr->eff_search_space;
        bool skip = false;
        if (params->compo_adjust_mode != eTovinCompoOff) {
            int adjust = s_AdjustWindow(matrix, &rule, params, qr, &query_data, &subject_data,
                                        win, first, alphsize, workspace, pvalue_out,
                                        composition_test_index, lambda_ratio_out);
            if (adjust < 0) {
                status = adjust;
                break;
            }
            // A return of 1 passes over the window without an error.
            skip = adjust == 1;
        }
        if (!skip) {
            // Forbidden ranges are relative to a window's data and mean nothing in the next one.
            Tovin_ForbiddenRangesClear(forbidden);
            // With six contexts per query, query index 8 uses heap 1.
            TovinCompo_Heap* heap = &heaps[qi / contexts_per_query];
            // Searched again after each alignment found, a window is kept
            // whole, where it fits, once a second search is due.
            Tovin_SmithWatermanTable* table = nullptr;
            // Remembers the attempt and not its outcome, so a window too large for a table is not
            // tried again on each round.
            bool table_tried = false;
            for (;;) {
                int score, qend, mend;
                if (table)
                    Tovin_SmithWatermanTableBest(table, &score, &mend, &qend);
                else
                    status = Tovin_SmithWatermanScoreOnly(
                        &score, &mend, &qend, subject_data.data, subject_data.length,
                        query_data.data, query_data.length, matrix, gp->gap_open,
                        gp->gap_extend, params->position_based, forbidden);
                if (status != 0)
                    break;
                // Nothing scores above 0: no local alignment is left, whatever
                // the cutoff would let through.
                if (score <= 0)
                    break;
                bool accept;
                // With linking on, the raw score decides and no E-value is computed.
                if (params->do_link_hsps) {
                    accept = score >= params->cutoff_s;
                } else {
                    // E = K * space * exp(-lambda * S). With K = 0.1, a space of 1e9, lambda 0.3
                    // and a score of 100, e is about 9.4e-6.
                    double e = search_space * std::exp(log_k - lambda * score);
                    // The heap is asked only about the first alignment of a query. Once one has
                    // been accepted, further ones need to meet the E-value cutoff alone.
                    if (alignments[qi])
                        accept = e < params->cutoff_e;
                    else if (e >= params->cutoff_e)
                        accept = false;
                    else
                        accept = TovinCompo_HeapWouldInsert(heap, e, score, subject->index);
                }
                if (!accept)
                    break;
                int reached, qstart, mstart;
                // The score-only search yields just the end point, so the start is recovered by
                // working back from it with the known score.
                status = Tovin_SmithWatermanFindStart(&reached, &mstart, &qstart,
                                                      subject_data.data, subject_data.length,
                                                      query_data.data, matrix, gp->gap_open,
                                                      gp->gap_extend, mend, qend, score,
                                                      params->position_based, forbidden);
                if (status != 0)
                    break;
                TovinCompo_Alignment* found = nullptr;
                // new_xdrop_align receives the addresses of qend and mend and may change them, so
                // the end cell of the best score is saved first.
                const int best_qend = qend, best_mend = mend;
                status = cb->new_xdrop_align(&found, &qend, &mend, qstart, mstart, score,
                                             &query_data, &win->query_range,
                                             params->ccat_query_length, &subject_data,
                                             &win->subject_range, subject->length,
                                             params->gap_params, rule);
                if (status != 0)
                    break;
                // Added in front, so the last alignment found heads the list.
                found->next = alignments[qi];
                alignments[qi] = found;
                // A single preliminary alignment calls for a single result, which saves the
                // repeated search.
                if (win->nalign < 2)
                    break;
                // The best score's end cell is forbidden even when the X-drop
                // alignment stops short of it, so that the next search moves on.
                const int forbid_qend = std::max(qend, best_qend + 1);
                const int forbid_mend = std::max(mend, best_mend);
                status = Tovin_ForbiddenRangesPush(forbidden, qstart, forbid_qend, mstart,
                                                   forbid_mend);
                if (status != 0)
                    break;
                // Made right after the first range is pushed. The constructor is not given the
                // forbidden ranges, so a table made later would lack the earlier ones.
                if (!table_tried) {
                    table_tried = true;
                    table = Tovin_SmithWatermanTableNew(
                        subject_data.data, subject_data.length, query_data.data,
                        query_data.length, matrix, gp->gap_open, gp->gap_extend,
                        params->position_based, kSmithWatermanTableCells);
                }
                // The table and the forbidden ranges are updated together, and without a table the
                // ranges alone steer the full search. The query end is held to the capacity of the
                // ranges.
                if (table)
                    Tovin_SmithWatermanTableForbid(table, qstart, std::min(forbid_qend,
                                                                           forbidden->capacity),
                                                   mstart, forbid_mend);
            }
            // The breaks of the search loop lead here too, so a table never outlives its window.
            Tovin_SmithWatermanTableFree(table);
        }
        s_SeqDataRelease(&query_data);
        s_SeqDataRelease(&subject_data);
    }
    // Covers the breaks taken before the end of the window loop, after a failed load or
    // adjustment. After a normal pass the buffers are already null and nothing happens.
    s_SeqDataRelease(&query_data);
    s_SeqDataRelease(&subject_data);
    s_WindowsFree(windows, nwindows);
    if (status != 0)
        s_FreeOutput(alignments, num_queries, cb->free_align_traceback);
    return status;
}

}  // namespace vorn
