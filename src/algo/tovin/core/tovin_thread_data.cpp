/*
 * Builds, trims and frees the per-thread working data of a traceback, merges the threads' results
 * into one set, and drains an HSP stream into an array of batches. SThreadLocalDataArrayNew makes
 * empty records, SThreadLocalDataArraySetup fills them from shared options, and
 * SThreadLocalDataArrayConsolidateResults then moves the finished lists out, which has to happen
 * before the array is freed. All threads point at one score block, while query info, sequence
 * source and results are held per thread. The free functions return null, so a caller can clear
 * its pointer or leave a failed constructor in one statement.
 */
#include <algo/tovin/core/tovin_thread_data.hpp>
#include "tovin_util_private.hpp"

#include <cstdlib>

namespace vorn {

SThreadLocalData* SThreadLocalDataNew(void)
{
    // Zeroed memory matters: a record whose setup stopped halfway is freed like a full one, and
    // the null workspace pointer is what tells SThreadLocalDataFree that there is no score block
    // to detach.
    return static_cast<SThreadLocalData*>(calloc(1, sizeof(SThreadLocalData)));
}

SThreadLocalData* SThreadLocalDataFree(SThreadLocalData* tld)
{
    if (!tld)
        return nullptr;
    if (tld->workspace) {
        // The score block is shared by all threads.
        tld->workspace->score_block = nullptr;
        TOVIN_GapAlignStructFree(tld->workspace);
    }
    TovinScoringParametersFree(tld->scoring);
    TovinExtensionParametersFree(tld->extension);
    TovinHitSavingParametersFree(tld->hit_saving);
    TovinEffectiveLengthsParametersFree(tld->eff_lengths);
    TovinQueryInfoFree(tld->query_info_copy);
    TovinSeqSrcFree(tld->seq_src_copy);
    Tovin_HSPResultsFree(tld->thread_results);
    free(tld);
    return nullptr;
}

SThreadLocalDataArray* SThreadLocalDataArrayNew(uint32_t num_threads)
{
    SThreadLocalDataArray* a =
        static_cast<SThreadLocalDataArray*>(calloc(1, sizeof(SThreadLocalDataArray)));
    if (!a)
        return nullptr;
    // At least one slot is requested, since calloc may return null for zero elements and that
    // would be taken for a lack of memory.
    a->threads = static_cast<SThreadLocalData**>(
        calloc(num_threads > 0 ? num_threads : 1, sizeof(SThreadLocalData*)));
    if (!a->threads)
        return SThreadLocalDataArrayFree(a);
    for (uint32_t i = 0; i < num_threads; ++i) {
        a->threads[i] = SThreadLocalDataNew();
        // The count goes up before the test, so the free also visits the slot that failed. If the
        // third record cannot be made, thread_count is 3 and the third slot is null, which
        // SThreadLocalDataFree accepts.
        a->thread_count = i + 1;
        if (!a->threads[i])
            return SThreadLocalDataArrayFree(a);
    }
    return a;
}

SThreadLocalDataArray* SThreadLocalDataArrayFree(SThreadLocalDataArray* a)
{
    if (!a)
        return nullptr;
    if (a->threads) {
        for (uint32_t i = 0; i < a->thread_count; ++i)
            SThreadLocalDataFree(a->threads[i]);
        free(a->threads);
    }
    free(a);
    return nullptr;
}

// The array can only shrink. With 8 threads and n = 3, slots 3 to 7 are freed and nulled and the
// count becomes 3; the pointer table keeps its size.
void SThreadLocalDataArrayTrim(SThreadLocalDataArray* a, uint32_t n)
{
    if (!a || n >= a->thread_count)
        return;
    for (uint32_t i = n; i < a->thread_count; ++i)
        a->threads[i] = SThreadLocalDataFree(a->threads[i]);
    a->thread_count = n;
}

// Returns 75 for a null array, 50 when a copy or result set cannot be made, or else the status of
// TOVIN_GapAlignSetUp. A failure leaves the array partly filled, and the caller still frees it
// whole. Run it once per array: the copies are stored without freeing earlier ones.
int16_t SThreadLocalDataArraySetup(SThreadLocalDataArray* a, ETovinProgramType program,
                                   const TovinScoringOptions* score_options,
                                   const TovinEffectiveLengthsOptions* eff_len_options,
                                   const TovinExtensionOptions* ext_options,
                                   const TovinHitSavingOptions* hit_options,
                                   TovinQueryInfo* query_info, TovinScoreBlk* sbp,
                                   const TovinSeqSrc* seqsrc)
{
    if (!a)
        return 75;
    for (uint32_t i = 0; i < a->thread_count; ++i) {
        SThreadLocalData* t = a->threads[i];
        int16_t status = TOVIN_GapAlignSetUp(program, seqsrc, score_options, eff_len_options,
                                             ext_options, hit_options, query_info, sbp,
                                             &t->scoring, &t->extension, &t->hit_saving,
                                             &t->eff_lengths, &t->workspace);
        if (status)
            return status;
        t->query_info_copy = TovinQueryInfoDup(query_info);
        if (!t->query_info_copy)
            return 50;
        t->seq_src_copy = TovinSeqSrcCopy(seqsrc);
        if (!t->seq_src_copy)
            return 50;
        t->thread_results = Tovin_HSPResultsNew(query_info->query_count);
        if (!t->thread_results)
            return 50;
    }
    return 0;
}

// Gives null for a missing thread, missing results or a query index past the end, so callers need
// a single test. The index must not be negative.
static TovinHitList* s_HitListOf(const SThreadLocalData* t, int32_t q)
{
    const TovinHSPResults* r = t ? t->thread_results : nullptr;
    return r && q < r->num_queries ? r->hit_lists[q] : nullptr;
}

// Lists are moved, not copied: each slot taken is nulled in its thread, so the later free of the
// thread data cannot reach it. The query count comes from thread 0, which therefore must have
// results.
TovinHSPResults* SThreadLocalDataArrayConsolidateResults(SThreadLocalDataArray* a)
{
    if (!a || a->thread_count == 0 || !a->threads[0] || !a->threads[0]->thread_results)
        return nullptr;
    const SThreadLocalData* first = a->threads[0];
    const int32_t nq = first->thread_results->num_queries;
    TovinHSPResults* out = Tovin_HSPResultsNew(nq);
    if (!out)
        return nullptr;
    const TovinHitSavingOptions* hit_opts =
        first->hit_saving ? first->hit_saving->options : nullptr;

    for (int32_t q = 0; q < nq; ++q) {
        int32_t count = 0;
        for (uint32_t j = 0; j < a->thread_count; ++j)
            if (const TovinHitList* hl = s_HitListOf(a->threads[j], q))
                count += hl->list_count;

        // The limit recorded here is the hit list size, but the slots below are allocated for the
        // full count. The merged list may thus hold more than the limit until s_FinalFilters cuts
        // it.
        TovinHitList* dst = Tovin_HitListNew(hit_opts ? hit_opts->hitlist_size : count);
        if (!dst)
            return Tovin_HSPResultsFree(out);
        out->hit_lists[q] = dst;
        dst->lists = static_cast<TovinHSPList**>(calloc(count > 0 ? count : 1, sizeof(TovinHSPList*)));
        if (!dst->lists)
            return Tovin_HSPResultsFree(out);
        dst->capacity = count > 0 ? count : 1;

        // The bookkeeping starts from the first thread that has the list, so a
        // thread without results for this query cannot pull low_score to 0.
        bool seeded = false;
        for (uint32_t j = 0; j < a->thread_count; ++j) {
            TovinHitList* src = s_HitListOf(a->threads[j], q);
            if (!src)
                continue;
            // Empty lists stay with their thread. The count above included them, so the slots can
            // only be too many.
            for (int32_t k = 0; k < src->list_count; ++k) {
                if (Tovin_HSPList_IsEmpty(src->lists[k]))
                    continue;
                dst->lists[dst->list_count++] = src->lists[k];
                src->lists[k] = nullptr;
            }
            if (!seeded) {
                dst->worst_evalue = src->worst_evalue;
                dst->low_score = src->low_score;
                seeded = true;
            } else {
                // The merged worst_evalue is the largest and low_score the smallest of the
                // threads' values: low scores of 40 and 55 give 40.
                if (src->worst_evalue > dst->worst_evalue)
                    dst->worst_evalue = src->worst_evalue;
                if (src->low_score < dst->low_score)
                    dst->low_score = src->low_score;
            }
        }
    }
    return out;
}

// The capacity must not be 0, because s_Append grows the array by doubling it.
static TovinHSPStreamResultsBatchArray* s_BatchArrayNew(uint32_t capacity)
{
    TovinHSPStreamResultsBatchArray* b = static_cast<TovinHSPStreamResultsBatchArray*>(
        calloc(1, sizeof(TovinHSPStreamResultsBatchArray)));
    if (!b)
        return nullptr;
    b->batches = static_cast<TovinHSPStreamResultBatch**>(
        calloc(capacity, sizeof(TovinHSPStreamResultBatch*)));
    if (!b->batches) {
        free(b);
        return nullptr;
    }
    b->capacity = capacity;
    return b;
}

TovinHSPStreamResultsBatchArray* TovinHSPStreamResultsBatchNew(void)
{
    return s_BatchArrayNew(1);
}

TovinHSPStreamResultsBatchArray* TovinHSPStreamResultsBatchArrayFree(
    TovinHSPStreamResultsBatchArray* b)
{
    if (!b)
        return nullptr;
    if (b->batches) {
        for (int32_t i = 0; i < b->batch_count; ++i)
            Tovin_HSPStreamResultBatchFree(Tovin_HSPStreamResultBatchReset(b->batches[i]));
        free(b->batches);
    }
    free(b);
    return nullptr;
}

static bool s_Append(TovinHSPStreamResultsBatchArray* b, TovinHSPStreamResultBatch* batch)
{
    if (static_cast<uint32_t>(b->batch_count) >= b->capacity) {
        const uint32_t cap = b->capacity * 2;
        // The result goes to a temporary so that the old array survives a failed realloc. On false
        // the batch still belongs to the caller.
        void* p = realloc(b->batches, cap * sizeof(TovinHSPStreamResultBatch*));
        if (!p)
            return false;
        b->batches = static_cast<TovinHSPStreamResultBatch**>(p);
        b->capacity = cap;
    }
    b->batches[b->batch_count++] = batch;
    return true;
}

static int16_t s_ToResultsBatch(TovinHSPStream* stream,
                                TovinHSPStreamResultsBatchArray** out)
{
    if (!stream || !out)
        return 75;
    *out = nullptr;
    // Counts the changes of oid between neighbours: 7, 7, 4, 4, 2 gives 3. The number only sets
    // the first capacity; s_Append copes if more batches arrive.
    uint32_t subjects = 0;
    for (int32_t i = 0; i < stream->list_count; ++i)
        if (i == 0 || stream->sorted_lists[i]->oid != stream->sorted_lists[i - 1]->oid)
            ++subjects;
    TovinHSPStreamResultsBatchArray* b = s_BatchArrayNew(subjects ? subjects : 10);
    if (!b)
        return 50;
    const int32_t nq = stream->results ? stream->results->num_queries : 1;
    for (;;) {
        // The batch has to exist before the read, so the pass that finds the stream finished is
        // left with an unused one to free.
        TovinHSPStreamResultBatch* batch = Tovin_HSPStreamResultBatchInit(nq);
        if (!batch) {
            TovinHSPStreamResultsBatchArrayFree(b);
            return 50;
        }
        if (TovinHSPStreamBatchRead(stream, batch) != kTovinHSPStreamSuccess) {
            Tovin_HSPStreamResultBatchFree(batch);
            break;
        }
        if (!s_Append(b, batch)) {
            Tovin_HSPStreamResultBatchFree(Tovin_HSPStreamResultBatchReset(batch));
            TovinHSPStreamResultsBatchArrayFree(b);
            return 50;
        }
    }
    *out = b;
    return 0;
}

int16_t TovinHSPStreamToHSPStreamResultsBatch(TovinHSPStream* stream,
                                              TovinHSPStreamResultsBatchArray** out)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_ToResultsBatch(stream, out);
    });
}

}  // namespace vorn
