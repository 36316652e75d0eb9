/*
 * Collects lists of hits (HSPs) from the search, possibly from several threads, and hands them
 * back one at a time or grouped by subject. Writes pass each list under an optional lock to a
 * pluggable writer, which files it into per-query hit lists in the stream's result set. The first
 * close or read finalizes the writer, runs the preliminary pipes once and puts the lists into
 * reading order, after which writes are refused. Streams from query chunks can be merged into a
 * combined stream before it is read. The collector writer at the end is the one supplied here.
 */
#include <algo/tovin/core/tovin_hspstream.hpp>
#include "tovin_hits_private.hpp"

#include <algorithm>
#include "tovin_util_private.hpp"
#include <vector>

namespace vorn {

static const int32_t kInitialSortedLists = 100;

// Builds a stream that owns the writer from then on: if a later allocation fails,
// TovinHSPStreamFree destroys the writer along with the half-built stream. That works because
// calloc leaves the lock, pipes, counts and unset pointers at zero.
TovinHSPStream* TovinHSPStreamNew(ETovinProgramType program,
                                  const TovinExtensionOptions* extn_opts, Boolean reverse_sort,
                                  int32_t num_queries, TovinHSPWriter* writer)
{
    TovinHSPStream* s = static_cast<TovinHSPStream*>(calloc(1, sizeof *s));
    if (!s)
        return nullptr;
    s->program = program;
    s->writer = writer;
    s->list_capacity = kInitialSortedLists;
    s->sorted_lists =
        static_cast<TovinHSPList**>(calloc(kInitialSortedLists, sizeof(TovinHSPList*)));
    s->results = Tovin_HSPResultsNew(num_queries);
    if (!s->sorted_lists || !s->results)
        return TovinHSPStreamFree(s);
    // The presence of score_order selects the reading mode. With it, lists stay in the per-query
    // hit lists and are read query by query; without it, close moves them all into sorted_lists
    // and they are read by oid.
    if (extn_opts && extn_opts->composition_based_stats != 0
        && (Tovin_QueryIsProtein(program) || Tovin_QueryIsPssm(program))) {
        s->score_order =
            static_cast<STovinHSPStreamScoreOrder*>(calloc(1, sizeof(STovinHSPStreamScoreOrder)));
        if (!s->score_order)
            return TovinHSPStreamFree(s);
        s->score_order->reverse_sort_on_close = reverse_sort;
    }
    return s;
}

static void s_FreePipes(TovinHSPPipe* pipe)
{
    while (pipe) {
        // The link has to be read first, since the pipe is released before the loop moves on.
        TovinHSPPipe* next = pipe->next_pipe;
        // A pipe that never ran still owns its state.
        if (pipe->destroy)
            pipe->destroy(pipe);
        else
            free(pipe);
        pipe = next;
    }
}

// Releases what the stream still owns. Lists already handed out by a read are not touched, because
// reading lowers list_count or the hit list's own count. Always returns null, so callers can
// overwrite their pointer with the result.
TovinHSPStream* TovinHSPStreamFree(TovinHSPStream* s)
{
    if (!s)
        return nullptr;
    s->lock = MT_LOCK_Delete(s->lock);
    Tovin_HSPResultsFree(s->results);
    for (int32_t i = 0; i < s->list_count; ++i)
        Tovin_HSPListFree(s->sorted_lists[i]);
    free(s->sorted_lists);
    free(s->score_order);
    if (s->writer && s->writer->destroy)
        s->writer->destroy(s->writer);
    s_FreePipes(s->prelim_pipes);
    s_FreePipes(s->traceback_pipes);
    free(s);
    return nullptr;
}

// Takes ownership of the lock in every case: a lock offered to a null stream, or to one that
// already has a lock, is deleted here and must not be used by the caller again.
int TovinHSPStreamRegisterMTLock(TovinHSPStream* s, MT_LOCK lock)
{
    if (!s || (s->lock && lock)) {
        MT_LOCK_Delete(lock);
        return -1;
    }
    s->lock = lock;
    return 0;
}

// Appends at the tail, so pipes of a stage run in the order they were registered. On success the
// stream owns the pipe; on -1 it stays with the caller.
int TovinHSPStreamRegisterPipe(TovinHSPStream* s, TovinHSPPipe* pipe, ETovinStage stage)
{
    if (!s || !pipe)
        return -1;
    TovinHSPPipe** head;
    if (stage == eTovinStagePreliminary)
        head = &s->prelim_pipes;
    else if (stage == eTovinStageTraceback)
        head = &s->traceback_pipes;
    else
        return -1;
    // Only this one pipe is added. Anything linked behind it is cut off, so a caller registering a
    // chain from TovinHSPPipeNew must save next_pipe before each call.
    pipe->next_pipe = nullptr;
    while (*head)
        head = &(*head)->next_pipe;
    *head = pipe;
    return 0;
}

// Without a registered lock this does nothing, so a stream shared between threads needs
// TovinHSPStreamRegisterMTLock before the first write.
static void s_Lock(TovinHSPStream* s)
{
    if (s->lock)
        MT_LOCK_DoInternal(s->lock, eMT_WriteLock);
}

static void s_Unlock(TovinHSPStream* s)
{
    if (s->lock)
        MT_LOCK_DoInternal(s->lock, eMT_Release);
}

// On a null or closed stream the list is left with the caller. In every other case the list is
// consumed and *hsp_list becomes null, whether the write succeeds or fails.
int TovinHSPStreamWrite(TovinHSPStream* s, TovinHSPList** hsp_list)
{
    if (!s)
        return kTovinHSPStreamError;
    s_Lock(s);
    if (s->closed) {
        s_Unlock(s);
        return kTovinHSPStreamError;
    }
    if (s->writer) {
        // The writer owns the list from here on, even when it fails with
        // it: the caller must not free it a second time.
        TovinHSPList* list = hsp_list ? *hsp_list : nullptr;
        if (hsp_list)
            *hsp_list = nullptr;
        // A writer out of memory fails the write; the lock is let go.
        const int failed = Tovin_GuardMemory(int(kTovinStatusOutOfMemory), [&] {
            // The writer is initialized on the first write, inside the lock, so that two threads
            // cannot both start it. If no write ever comes, s_FinalizeWriter does it instead.
            if (!s->writer_started) {
                s->writer->init(s->writer->state, s->results);
                s->writer_started = true;
            }
            return s->writer->run(s->writer->state, list);
        });
        if (failed) {
            s_Unlock(s);
            return kTovinHSPStreamError;
        }
    } else if (hsp_list) {
        // Without a writer there is nowhere to file the list.
        Tovin_HSPListFree(*hsp_list);
    }
    s->closed = false;
    if (hsp_list)
        *hsp_list = nullptr;
    s_Unlock(s);
    return kTovinHSPStreamSuccess;
}

/// Runs a chain of pipes once, each detached, run and destroyed.
static void s_RunPipes(TovinHSPPipe** head, TovinHSPResults* results)
{
    // The pipe is unhooked before it runs, so TovinHSPStreamFree cannot destroy it again, and a
    // second call on the same chain finds it empty.
    while (TovinHSPPipe* pipe = *head) {
        *head = pipe->next_pipe;
        pipe->next_pipe = nullptr;
        pipe->run(pipe->state, results);
        pipe->destroy(pipe);
    }
}

// Ends the writing phase exactly once, guarded by writer_done, since close, simple close and merge
// may all come through here. The preliminary pipes run after the writer's final step because they
// work on the results it has filled.
static void s_FinalizeWriter(TovinHSPStream* s)
{
    if (s->writer_done)
        return;
    if (s->writer) {
        if (!s->writer_started) {
            s->writer->init(s->writer->state, s->results);
            s->writer_started = true;
        }
        s->writer->final(s->writer->state, s->results);
    }
    s_RunPipes(&s->prelim_pipes, s->results);
    s->writer_done = true;
}

// Sorts the highest oid first because reads take from the tail. Lists with oids 3, 7 and 5 are
// stored as 7, 5, 3 and therefore come out as 3, 5, 7.
static int s_OidDescending(const void* v1, const void* v2)
{
    const TovinHSPList* a = *static_cast<TovinHSPList* const*>(v1);
    const TovinHSPList* b = *static_cast<TovinHSPList* const*>(v2);
    return (a->oid < b->oid) - (a->oid > b->oid);
}

// Finishes writing and prepares the reading order. A second call is a no-op while closed is set;
// TovinHSPStreamMerge clears the flag so that newly merged lists are picked up by another close.
void TovinHSPStreamClose(TovinHSPStream* s)
{
    if (!s || !s->results || s->closed)
        return;
    s_FinalizeWriter(s);
    // TovinHSPStreamRead takes lists from the end of each hit list, so the order left by these
    // calls is handed out back to front.
    if (s->score_order) {
        if (s->score_order->reverse_sort_on_close)
            Tovin_HSPResultsReverseSort(s->results);
        else
            Tovin_HSPResultsReverseOrder(s->results);
    } else {
        for (int32_t q = 0; q < s->results->num_queries; ++q) {
            TovinHitList* hl = s->results->hit_lists[q];
            if (!hl)
                continue;
            // The sum is made in 64 bits so that two large counts cannot overflow. With capacity
            // 100, 90 lists held and 30 more to come, needed is 120 and the new capacity is the
            // larger of 200 and 220, so 220.
            const int64_t needed = static_cast<int64_t>(s->list_count) + hl->list_count;
            if (needed > s->list_capacity) {
                const int64_t capacity = std::max<int64_t>(2LL * s->list_capacity, needed + 100);
                void* grown = realloc(s->sorted_lists, capacity * sizeof(TovinHSPList*));
                if (!grown)
                    continue;  // these lists stay in the result set, freed with it
                s->sorted_lists = static_cast<TovinHSPList**>(grown);
                s->list_capacity = static_cast<int32_t>(capacity);
            }
            for (int32_t i = 0; i < hl->list_count; ++i) {
                // Once the lists of all queries are mixed together, query_index is the only record
                // of which query a list belongs to.
                hl->lists[i]->query_index = q;
                s->sorted_lists[s->list_count++] = hl->lists[i];
                // Ownership moves to sorted_lists. Clearing the slot and then the count keeps the
                // result set from freeing the same list again.
                hl->lists[i] = nullptr;
            }
            hl->list_count = 0;
        }
        s_Sort(s->sorted_lists, s->list_count, s_OidDescending);
    }
    s->closed = true;
    // The lock only guards writes; reads take none. All writing threads must therefore be finished
    // before the stream is closed, or read for the first time.
    s->lock = MT_LOCK_Delete(s->lock);
}

// Finalizes the writer but leaves the lists in the result set and closed unset. A later read still
// performs the full close, which skips the finalizing and only does the ordering.
void TovinHSPStreamSimpleClose(TovinHSPStream* s)
{
    if (!s)
        return;
    s_FinalizeWriter(s);
    s->lock = MT_LOCK_Delete(s->lock);
}

// Gives the writer's final step the caller's mapping_results in place of the stream's own result
// set. Setting writer_done keeps a later close from running that step twice.
void TovinHSPStreamMappingClose(TovinHSPStream* s, void* mapping_results)
{
    if (!s)
        return;
    if (s->writer) {
        s->writer->final(s->writer->state, mapping_results);
        s->writer_done = true;
    }
    s->lock = MT_LOCK_Delete(s->lock);
}

// Runs the traceback pipes on results supplied by the caller, not on the stream's own. Each pipe
// is destroyed after its run, so repeating the call does nothing more.
void TovinHSPStreamTBackClose(TovinHSPStream* s, TovinHSPResults* results)
{
    if (s && results)
        s_RunPipes(&s->traceback_pipes, results);
}

// Hands out one list, which the caller then owns, and closes the stream first if that has not
// happened yet. At the end, or on an error, *hsp_list is null.
int TovinHSPStreamRead(TovinHSPStream* s, TovinHSPList** hsp_list)
{
    if (hsp_list)
        *hsp_list = nullptr;
    if (!s || !hsp_list)
        return kTovinHSPStreamError;
    if (!s->results)
        return kTovinHSPStreamEnd;
    if (!s->closed)
        TovinHSPStreamClose(s);
    if (!s->score_order) {
        if (s->list_count == 0)
            return kTovinHSPStreamEnd;
        *hsp_list = s->sorted_lists[--s->list_count];
        s->sorted_lists[s->list_count] = nullptr;
        return kTovinHSPStreamSuccess;
    }
    TovinHSPResults* r = s->results;
    for (int32_t q = s->score_order->next_query; q < r->num_queries; ++q) {
        TovinHitList* hl = r->hit_lists[q];
        if (!hl || hl->list_count == 0)
            continue;
        TovinHSPList* l = hl->lists[--hl->list_count];
        hl->lists[hl->list_count] = nullptr;
        l->query_index = q;
        // Remembers where to resume. If query 0 holds two lists, the first read leaves next_query
        // at 0 and the second moves it to 1, so exhausted queries are not scanned again.
        s->score_order->next_query = hl->list_count ? q : q + 1;
        *hsp_list = l;
        return kTovinHSPStreamSuccess;
    }
    s->score_order->next_query = r->num_queries;
    return kTovinHSPStreamEnd;
}

// Takes all lists of the lowest remaining oid in one go. It draws on sorted_lists alone, so a
// stream in score order yields only the end status here. The batch's previous entries are
// overwritten, not freed, so reset it between reads.
int TovinHSPStreamBatchRead(TovinHSPStream* s, TovinHSPStreamResultBatch* batch)
{
    if (!s || !batch)
        return kTovinHSPStreamError;
    if (!s->closed)
        TovinHSPStreamClose(s);
    batch->list_count = 0;
    if (!s->results || s->list_count == 0)
        return kTovinHSPStreamEnd;
    const int32_t oid = s->sorted_lists[s->list_count - 1]->oid;
    // Equal oids are neighbours after the sort, so the run ends at the first different one: a tail
    // of 9, 4, 4 gives a batch of two lists and leaves 9. The batch needs a slot for each list in
    // the run.
    while (s->list_count > 0 && s->sorted_lists[s->list_count - 1]->oid == oid) {
        batch->lists[batch->list_count++] = s->sorted_lists[--s->list_count];
        s->sorted_lists[s->list_count] = nullptr;
    }
    return kTovinHSPStreamSuccess;
}

TovinHSPStreamResultBatch* Tovin_HSPStreamResultBatchInit(int32_t num_queries)
{
    TovinHSPStreamResultBatch* b = static_cast<TovinHSPStreamResultBatch*>(calloc(1, sizeof *b));
    if (!b)
        return nullptr;
    // At least one slot is requested because calloc may return null for a size of zero, which
    // would look like a failed allocation.
    b->lists = static_cast<TovinHSPList**>(
        calloc(num_queries > 0 ? num_queries : 1, sizeof(TovinHSPList*)));
    if (!b->lists) {
        free(b);
        return nullptr;
    }
    return b;
}

// Frees the lists the batch holds but keeps the array for the next read. Lists the caller wants to
// keep must be taken out and their slots set to null first.
TovinHSPStreamResultBatch* Tovin_HSPStreamResultBatchReset(TovinHSPStreamResultBatch* b)
{
    if (b) {
        for (int32_t i = 0; i < b->list_count; ++i)
            b->lists[i] = Tovin_HSPListFree(b->lists[i]);
        b->list_count = 0;
    }
    return b;
}

// Frees only the array and the batch itself. Lists still in it are not released, so
// TovinHSPStreamResultBatchReset has to come first unless they have been handed on.
TovinHSPStreamResultBatch* Tovin_HSPStreamResultBatchFree(TovinHSPStreamResultBatch* b)
{
    if (b) {
        free(b->lists);
        free(b);
    }
    return nullptr;
}

static int s_StreamMerge(SSplitQueryBlk* squery_blk, uint32_t chunk_num, TovinHSPStream* stream,
                         TovinHSPStream* combined)
{
    if (!stream || !combined)
        return -1;
    // Both writers must be finalized first so that their result sets are complete before lists
    // move between them.
    s_FinalizeWriter(stream);
    s_FinalizeWriter(combined);
    uint32_t* queries = nullptr;
    int32_t* contexts = nullptr;
    uint32_t* offsets = nullptr;
    uint32_t num_contexts = 0;
    if (SplitQueryBlk_GetQueryIndicesForChunk(squery_blk, chunk_num, &queries)
        || SplitQueryBlk_GetQueryContextsForChunk(squery_blk, chunk_num, &contexts,
                                                  &num_contexts)
        || SplitQueryBlk_GetContextOffsetsForChunk(squery_blk, chunk_num, &offsets)) {
        // The three arrays start as null, so all of them can be freed whichever of the calls
        // failed.
        free(queries);
        free(contexts);
        free(offsets);
        return -1;
    }
    size_t chunk_queries = 0;
    SplitQueryBlk_GetNumQueriesForChunk(squery_blk, chunk_num, &chunk_queries);
    const int32_t per_query = static_cast<int32_t>(TOVIN_GetNumberOfContexts(stream->program));
    const int32_t overlap = static_cast<int32_t>(SplitQueryBlk_GetChunkOverlapSize(squery_blk));
    const Boolean allow_gap = SplitQueryBlk_AllowGap(squery_blk);
    std::vector<int32_t> split(per_query > 0 ? per_query : 1);
    TovinHSPResults* r = stream->results;
    TovinHSPResults* c = combined->results;
    for (int32_t i = 0; i < r->num_queries && static_cast<size_t>(i) < chunk_queries; ++i) {
        TovinHitList* hl = r->hit_lists[i];
        if (!hl)
            continue;
        const int32_t whole_query = static_cast<int32_t>(queries[i]);
        if (whole_query < 0 || whole_query >= c->num_queries)
            continue;
        // For each context of this query, split holds the offset at which the chunk begins, or -1
        // if the chunk does not contain that context. With 6 contexts per query, whole context 14
        // belongs to query 2 and fills slot 2.
        std::fill(split.begin(), split.end(), -1);
        for (uint32_t k = 0; k < num_contexts; ++k)
            if (contexts[k] >= 0 && per_query > 0
                && contexts[k] / per_query == whole_query)
                split[contexts[k] % per_query] = static_cast<int32_t>(offsets[k]);
        for (int32_t j = 0; j < hl->list_count; ++j) {
            TovinHSPList* l = hl->lists[j];
            for (int32_t k = 0; k < l->hsp_count; ++k) {
                TovinHSP* h = l->hsps[k];
                if (!h || h->context < 0 || static_cast<uint32_t>(h->context) >= num_contexts)
                    continue;
                // Chunk context and offset must both be looked up before h->context is
                // overwritten, as it is the index for each. If chunk context 1 maps to whole
                // context 14 at offset 900, a hit starting at 50 becomes context 14 starting at
                // 950.
                const int32_t whole_ctx = contexts[h->context];
                const int32_t shift = static_cast<int32_t>(offsets[h->context]);
                h->context = whole_ctx;
                h->query.offset += shift;
                h->query.end += shift;
                h->query.gapped_start += shift;
                h->query.frame = TOVIN_ContextToFrame(stream->program, whole_ctx);
            }
            l->query_index = whole_query;
        }
        Tovin_HitListMerge(&r->hit_lists[i], &c->hit_lists[whole_query], per_query,
                           split.data(), overlap, allow_gap);
    }
    // Every list in the combined set is sorted by score again, since merging may have added or
    // joined hits.
    for (int32_t q = 0; q < c->num_queries; ++q)
        if (TovinHitList* hl = c->hit_lists[q])
            for (int32_t j = 0; j < hl->list_count; ++j)
                Tovin_HSPListSortByScore(hl->lists[j]);
    // Reopens the stream so that the next read runs close again and collects the merged lists.
    combined->closed = false;
    free(queries);
    free(contexts);
    free(offsets);
    return 0;
}

// The merge allocates a std::vector, which can throw; the guard turns running out of memory into a
// status code for callers.
int TovinHSPStreamMerge(SSplitQueryBlk* squery_blk, uint32_t chunk_num, TovinHSPStream* stream,
                        TovinHSPStream* combined)
{
    return Tovin_GuardMemory(int(kTovinStatusOutOfMemory), [&] {
        return s_StreamMerge(squery_blk, chunk_num, stream, combined);
    });
}

// Consumes the info: it is freed and the caller's pointer cleared even when make returns null. The
// params inside are passed on to make.
TovinHSPWriter* TovinHSPWriterNew(TovinHSPWriterInfo** writer_info, TovinQueryInfo* query_info,
                                  TOVIN_SequenceBlk* query)
{
    if (!writer_info || !*writer_info)
        return nullptr;
    TovinHSPWriterInfo* info = *writer_info;
    TovinHSPWriter* writer = info->make(info->params, query_info, query);
    free(info);
    *writer_info = nullptr;
    return writer;
}

TovinHSPPipeInfo* TovinHSPPipeInfo_Add(TovinHSPPipeInfo** head, TovinHSPPipeInfo* node)
{
    if (head) {
        TovinHSPPipeInfo** tail = head;
        while (*tail)
            tail = &(*tail)->next_info;
        *tail = node;
    }
    return node;
}

// Turns a chain of infos into a chain of pipes in the same order, consuming every info. One whose
// make returns null is left out, and as tail advances only on success, the chain has no gap.
TovinHSPPipe* TovinHSPPipeNew(TovinHSPPipeInfo** pipe_info, TovinQueryInfo* query_info)
{
    if (!pipe_info)
        return nullptr;
    TovinHSPPipe* first = nullptr;
    TovinHSPPipe** tail = &first;
    for (TovinHSPPipeInfo* info = *pipe_info; info;) {
        TovinHSPPipeInfo* next = info->next_info;
        if (TovinHSPPipe* pipe = info->make(info->params, query_info)) {
            pipe->next_pipe = nullptr;
            *tail = pipe;
            tail = &pipe->next_pipe;
        }
        free(info);
        info = next;
    }
    *pipe_info = nullptr;
    return first;
}

// ----- collector writer -------------------------------------------------------

TovinHSPCollectorParams* TovinHSPCollectorParamsNew(const TovinHitSavingOptions* hit_options,
                                                    int32_t compositionBasedStats,
                                                    Boolean gapped_calculation)
{
    if (!hit_options)
        return nullptr;
    TovinHSPCollectorParams* p =
        static_cast<TovinHSPCollectorParams*>(calloc(1, sizeof(TovinHSPCollectorParams)));
    if (!p)
        return nullptr;
    p->hitlist_cap = s_PrelimHitlistSize(hit_options->hitlist_size, compositionBasedStats != 0,
                                         gapped_calculation);
    p->hsp_cap = TovinHspNumMax(gapped_calculation, hit_options);
    p->program = static_cast<int32_t>(hit_options->program_number);
    return p;
}

TovinHSPCollectorParams* TovinHSPCollectorParamsFree(TovinHSPCollectorParams* params)
{
    free(params);
    return nullptr;
}

struct SCollectorState {
    TovinHSPCollectorParams* params;
    TovinHSPResults*         results;
};

static int s_CollectorInit(void* state, void* results)
{
    // The results are borrowed from the stream. s_CollectorFinal drops the pointer, after which a
    // run frees the list it is given and fails.
    static_cast<SCollectorState*>(state)->results = static_cast<TovinHSPResults*>(results);
    return 0;
}

static int s_CollectorFinal(void* state, void* /*results*/)
{
    static_cast<SCollectorState*>(state)->results = nullptr;
    return 0;
}

static int s_CollectorDestroy(TovinHSPWriter* writer)
{
    if (writer) {
        SCollectorState* st = static_cast<SCollectorState*>(writer->state);
        if (st)
            TovinHSPCollectorParamsFree(st->params);
        free(st);
        free(writer);
    }
    return 0;
}

/// Files a list into its query's hit list, made on first use.
static int s_FileList(SCollectorState* st, int32_t query, TovinHSPList* list)
{
    // The reference makes a newly created hit list land directly in the result set. The function
    // takes over the list on every path, so callers must not touch it after a failure.
    TovinHitList*& hl = st->results->hit_lists[query];
    if (!hl && !(hl = Tovin_HitListNew(st->params->hitlist_cap))) {
        Tovin_HSPListFree(list);
        return kTovinStatusOutOfMemory;
    }
    if (Tovin_HitListUpdate(hl, list)) {
        Tovin_HSPListFree(list);
        return kTovinStatusOutOfMemory;
    }
    return 0;
}

// Files one subject's hits. With several queries, the list is split into one list per query
// according to each hit's context, all keeping the subject's oid. It consumes the list on each
// return path.
static int s_CollectorRun(void* state, TovinHSPList* list)
{
    SCollectorState* st = static_cast<SCollectorState*>(state);
    if (!list)
        return 0;
    if (!st->results) {
        Tovin_HSPListFree(list);
        return -1;
    }
    TovinHSPResults* r = st->results;
    if (r->num_queries == 1) {
        if (list->hsp_count == 0) {
            Tovin_HSPListFree(list);
            return 0;
        }
        return s_FileList(st, 0, list);
    }
    const ETovinProgramType program = static_cast<ETovinProgramType>(st->params->program);
    std::vector<TovinHSPList*> per(r->num_queries, nullptr);
    int status = 0;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* h = list->hsps[i];
        // The hit now belongs to this loop; clearing the slot prevents the old list from freeing
        // it too.
        list->hsps[i] = nullptr;
        if (!h)
            continue;
        const int q = Tovin_GetQueryIndexFromContext(h->context, program);
        if (q < 0 || q >= r->num_queries) {
            Tovin_HSPFree(h);
            continue;
        }
        if (!per[q] && (per[q] = Tovin_HSPListNew(st->params->hsp_cap))) {
            per[q]->oid = list->oid;
            per[q]->query_index = q;
        }
        if (per[q]) {
            Tovin_HSPListSaveHSP(per[q], h);
        } else {
            Tovin_HSPFree(h);
            status = kTovinStatusOutOfMemory;
        }
    }
    list->hsp_count = 0;
    Tovin_HSPListFree(list);
    // A failure for one query does not stop the others: what can be filed is filed, and the status
    // reports the shortage afterwards.
    for (int32_t q = 0; q < r->num_queries; ++q)
        if (per[q] && s_FileList(st, q, per[q]))
            status = kTovinStatusOutOfMemory;
    return status;
}

/// Profile search: the list holds one query's HSPs against many profiles,
/// the context being the profile; each profile becomes its own subject.
static int s_CollectorRunRps(void* state, TovinHSPList* list)
{
    SCollectorState* st = static_cast<SCollectorState*>(state);
    if (!list || list->hsp_count == 0) {
        Tovin_HSPListFree(list);
        return 0;
    }
    if (!st->results) {
        Tovin_HSPListFree(list);
        return -1;
    }
    const int32_t q = list->query_index;
    if (q < 0 || q >= st->results->num_queries) {
        Tovin_HSPListFree(list);
        return -1;
    }
    TovinHitList*& hl = st->results->hit_lists[q];
    // Creating the hit list up front means a shortage is noticed while the incoming list is still
    // whole and can be freed in one call.
    if (!hl && !(hl = Tovin_HitListNew(st->params->hitlist_cap))) {
        Tovin_HSPListFree(list);
        return kTovinStatusOutOfMemory;
    }
    // Groups hits by profile, in ScoreCompareHSPs order within each, with null entries last so
    // that the loop below can stop at the first one. Contexts 5, 2, 5 become 2, 5, 5 and yield two
    // lists, oid 2 with one hit and oid 5 with two.
    s_Sort(list->hsps, list->hsp_count, [](const void* v1, const void* v2) {
        const TovinHSP* a = *static_cast<TovinHSP* const*>(v1);
        const TovinHSP* b = *static_cast<TovinHSP* const*>(v2);
        if (!a || !b)
            return (!a && !b) ? 0 : (!a ? 1 : -1);
        if (a->context != b->context)
            return a->context < b->context ? -1 : 1;
        return ScoreCompareHSPs(v1, v2);
    });
    int status = 0;
    int32_t i = 0;
    while (i < list->hsp_count && list->hsps[i]) {
        const int32_t context = list->hsps[i]->context;
        int32_t end = i;
        while (end < list->hsp_count && list->hsps[end] && list->hsps[end]->context == context)
            ++end;
        TovinHSPList* profile = Tovin_HSPListNew(st->params->hsp_cap);
        if (profile) {
            profile->oid = context;
            profile->query_index = q;
        }
        for (; i < end; ++i) {
            TovinHSP* h = list->hsps[i];
            list->hsps[i] = nullptr;
            // The profile number now lives in the list's oid, so the hit's own context is reset to
            // 0.
            h->context = 0;
            if (profile)
                Tovin_HSPListSaveHSP(profile, h);
            else
                Tovin_HSPFree(h);
        }
        if (!profile || s_FileList(st, q, profile))
            status = kTovinStatusOutOfMemory;
    }
    Tovin_HSPListFree(list);
    return status;
}

// Takes ownership of params: they are freed here on failure, otherwise by s_CollectorDestroy.
// Either allocation may fail alone, which is fine because free accepts null.
static TovinHSPWriter* s_CollectorMake(void* params, TovinQueryInfo* /*query_info*/,
                                       TOVIN_SequenceBlk* /*query*/)
{
    TovinHSPCollectorParams* p = static_cast<TovinHSPCollectorParams*>(params);
    TovinHSPWriter* w = static_cast<TovinHSPWriter*>(calloc(1, sizeof(TovinHSPWriter)));
    SCollectorState* st = static_cast<SCollectorState*>(calloc(1, sizeof(SCollectorState)));
    if (!w || !st) {
        free(w);
        free(st);
        TovinHSPCollectorParamsFree(p);
        return nullptr;
    }
    st->params = p;
    w->state = st;
    w->init = s_CollectorInit;
    w->final = s_CollectorFinal;
    w->destroy = s_CollectorDestroy;
    w->run = Tovin_ProgramIsRpsTovin(static_cast<ETovinProgramType>(p->program))
        ? s_CollectorRunRps : s_CollectorRun;
    return w;
}

// Pairs the params with the collector's factory for TovinHSPWriterNew. If the allocation fails,
// null is returned and the params remain with the caller.
TovinHSPWriterInfo* TovinHSPCollectorInfoNew(TovinHSPCollectorParams* params)
{
    TovinHSPWriterInfo* info =
        static_cast<TovinHSPWriterInfo*>(calloc(1, sizeof(TovinHSPWriterInfo)));
    if (info) {
        info->params = params;
        info->make = s_CollectorMake;
    }
    return info;
}

}  // namespace vorn
