// Word finders of the read mapper: subject scanning with read hits grouped
// by read offset for the read-hit extension, and seeds taken from a
// database index, with a diagonal hash that skips seeds already aligned.
#include "tovin_jumper_private.hpp"

#include "tovin_na_private.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn {

// ---------------------------------------------------------------------------
// Diagonal hash

struct ir_hash_pool_node {
    // The pool owns this array; hash chains only point into it, so entries are released with the
    // pool and not one by one.
    ir_diag_hash_entry* entries;
    ir_hash_pool_node*  next;
};

namespace {

// This must stay a power of two, because s_DiagonalEntry picks the bucket with a mask of kBuckets
// - 1.
const int32_t kBuckets = 4096;
const int32_t kPoolEntries = 1048576;
// Added to s - q so that a key stays non-negative while the query offset exceeds the subject
// offset by at most 2^28. It is a multiple of kBuckets, so the bucket depends on the low 12 bits
// of s - q alone: a difference of -5 lands in bucket 4091.
const int32_t kDiagonalBias = 1 << 28;

// Adds one block of entries and makes it the free list. The old free list is overwritten, not
// appended to, so call this only when it is empty, as ir_locate does. On failure the hash is left
// unchanged.
bool s_AddPool(ir_diag_hash* hash)
{
    ir_hash_pool_node* node = static_cast<ir_hash_pool_node*>(calloc(1, sizeof *node));
    if (!node)
        return false;
    node->entries =
        static_cast<ir_diag_hash_entry*>(calloc(kPoolEntries, sizeof(ir_diag_hash_entry)));
    if (!node->entries) {
        free(node);
        return false;
    }
    // The loop stops one short: the last entry keeps the null link from calloc, and that ends the
    // free list.
    for (int32_t i = 0; i + 1 < kPoolEntries; ++i)
        node->entries[i].next = &node->entries[i + 1];
    node->next = hash->pools;
    hash->pools = node;
    hash->free_entries = node->entries;
    return true;
}

}  // namespace

// Zeroed memory matters here: a bucket whose last_query_end is 0 counts as unused in
// s_DiagonalEntry. No pool is allocated yet; the first one comes with the first collision in a
// bucket.
ir_diag_hash* ir_hash_create(void)
{
    ir_diag_hash* h = static_cast<ir_diag_hash*>(calloc(1, sizeof(ir_diag_hash)));
    if (!h)
        return nullptr;
    h->buckets = static_cast<ir_diag_hash_entry*>(calloc(kBuckets, sizeof(ir_diag_hash_entry)));
    if (!h->buckets) {
        free(h);
        return nullptr;
    }
    return h;
}

// Chained entries live in the pools, so freeing the pools and the bucket array releases everything
// without walking any chain. Null is accepted, and null is returned so that a caller can clear its
// pointer in the same statement.
ir_diag_hash* ir_hash_destroy(ir_diag_hash* hash)
{
    if (!hash)
        return nullptr;
    while (ir_hash_pool_node* node = hash->pools) {
        hash->pools = node->next;
        free(node->entries);
        free(node);
    }
    free(hash->buckets);
    free(hash);
    return nullptr;
}

// Searches the chain behind a bucket and adds the diagonal if it is absent. The bucket head itself
// is not compared, so the caller must have checked it first. A returned pointer should be used
// before the next lookup, since a later swap can put another diagonal into the same entry.
ir_diag_hash_entry* ir_locate(ir_diag_hash* hash, int32_t key, int32_t bucket)
{
    ir_diag_hash_entry* head = &hash->buckets[bucket];
    for (ir_diag_hash_entry* e = head->next; e; e = e->next) {
        if (e->diagonal != key)
            continue;
        // The most recent diagonal of a bucket lives in the bucket itself.
        std::swap(e->diagonal, head->diagonal);
        // Only the payload is swapped; the links stay as they are, so the chain needs no repair
        // and the former head diagonal remains findable in the entry just vacated.
        std::swap(e->last_query_end, head->last_query_end);
        return head;
    }
    // A new pool is requested only when no free entry is left. Null therefore means that memory
    // ran out, not that the diagonal is unknown.
    if (!hash->free_entries && !s_AddPool(hash))
        return nullptr;
    ir_diag_hash_entry* fresh = hash->free_entries;
    hash->free_entries = fresh->next;
    fresh->diagonal = key;
    // An end of 0 says that nothing on this diagonal has been aligned yet. The new entry goes
    // right behind the head, so the head keeps its diagonal until a later lookup finds this one
    // and swaps it forward.
    fresh->last_query_end = 0;
    fresh->next = head->next;
    head->next = fresh;
    return fresh;
}

/// The entry of a seed's diagonal, or null when memory runs out.
static ir_diag_hash_entry* s_DiagonalEntry(ir_diag_hash* hash, int32_t q, int32_t s)
{
    const int32_t key = s - q + kDiagonalBias;
    const int32_t bucket = key & (kBuckets - 1);
    ir_diag_hash_entry* e = &hash->buckets[bucket];
    // An unused head is claimed at once, which spares a pool entry for every bucket that sees a
    // single diagonal.
    if (e->last_query_end == 0 || e->diagonal == key) {
        e->diagonal = key;
        return e;
    }
    return ir_locate(hash, key, bucket);
}

// ---------------------------------------------------------------------------
// Grouped read hits

MapperWordHits* MapperWordHitsNew(const TOVIN_SequenceBlk* query,
                                  const TovinQueryInfo* query_info)
{
    if (!query || !query_info)
        return nullptr;
    MapperWordHits* w = static_cast<MapperWordHits*>(calloc(1, sizeof(MapperWordHits)));
    if (!w)
        return nullptr;
    // One group serves about 100 queries, with at least one group: 99 queries give 1 group, 250
    // give 2.
    const int32_t n = query_info->query_count < 100 ? 1 : query_info->query_count / 100;
    w->num_arrays = n;
    w->array_size = 1000;
    // The added 1 keeps the width above zero and keeps q / group_width below n. With length 1000
    // and n = 3 the width is 334, and the last offset, 999, falls in group 2.
    w->group_width = query->length / n + 1;
    const int32_t contexts = query_info->last_context + 1;
    w->pair_arrays = static_cast<TovinOffsetPair**>(calloc(n, sizeof(TovinOffsetPair*)));
    // All groups share one allocation of n * 1000 pairs. The size is computed in size_t so that
    // the product does not overflow a 32-bit integer.
    TovinOffsetPair* block = static_cast<TovinOffsetPair*>(
        malloc(static_cast<size_t>(n) * w->array_size * sizeof(TovinOffsetPair)));
    w->pair_counts = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    w->last_diagonal = static_cast<int32_t*>(calloc(contexts, sizeof(int32_t)));
    w->last_subject_offset = static_cast<int32_t*>(calloc(contexts, sizeof(int32_t)));
    if (!w->pair_arrays || !block || !w->pair_counts || !w->last_diagonal
        || !w->last_subject_offset) {
        // The block is not yet reachable through pair_arrays[0], which is still null from calloc,
        // so it has to be freed here; MapperWordHitsFree then handles the rest without freeing it
        // twice.
        free(block);
        MapperWordHitsFree(w);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i)
        w->pair_arrays[i] = block + static_cast<size_t>(i) * w->array_size;
    return w;
}

int MapperWordHitsFree(MapperWordHits* w)
{
    if (w) {
        // Element 0 points at the start of the shared block, so this one call frees the pairs of
        // every group. The check protects the partly built object that MapperWordHitsNew passes in
        // when an allocation fails.
        if (w->pair_arrays)
            free(w->pair_arrays[0]);
        free(w->pair_arrays);
        free(w->pair_counts);
        free(w->last_diagonal);
        free(w->last_subject_offset);
        free(w);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The scanning finder

int16_t JumperNaWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo* query_info, LookupTableWrap* lookup_wrap,
                           const TovinScoringParameters* score_params,
                           const TovinHitSavingParameters* hit_params,
                           TovinOffsetPair* offset_pairs, MapperWordHits* word_hits,
                           int32_t max_hits, TovinGapAlignStruct* gap_align,
                           TovinInitHitList* init_hitlist, TovinHSPList** hsp_list,
                           TovinUngappedStats* ungapped_stats, TovinGappedStats* gapped_stats)
{
    (void)init_hitlist;
    if (!subject || !query || !query_info || !lookup_wrap || !lookup_wrap->table
        || !offset_pairs || !hsp_list || !hit_params)
        return -1;
    // A missing HSP list is created for the caller, who keeps it even when a later step here
    // fails.
    if (!*hsp_list && !(*hsp_list = Tovin_HSPListNew(TovinHspNumMax(true, hit_params->options))))
        return kTovinStatusOutOfMemory;
    int32_t W = 0, L = 0;
    TovinScanSubjectType scan = nullptr;
    if (!s_MapperTableWords(lookup_wrap, &W, &L, &scan) || !scan)
        return -1;
    // last_diagonal is deliberately not cleared: it is read only when last_subject_offset is
    // non-zero, so values left from an earlier subject have no effect once the offsets are reset.
    if (word_hits) {
        memset(word_hits->pair_counts, 0, word_hits->num_arrays * sizeof(int32_t));
        memset(word_hits->last_subject_offset, 0,
               (query_info->last_context + 1) * sizeof(int32_t));
    }
    SubjectIndex* s_index = nullptr;
    if (getenv("MAPPER_USE_SMALL_WORDS") && !(s_index = SubjectIndexNew(subject, 10000, 4)))
        return kTovinStatusOutOfMemory;
    int64_t scanned = 0;
    int32_t total = 0;
    bool failed = false;
    // Extends a batch of hits into the HSP list and adds up what was made. A negative result sets
    // the shared flag, which each loop below tests, so scanning ends without leaking the subject
    // index.
    auto extend = [&](TovinOffsetPair* pairs, int32_t n, uint32_t range_end) {
        const int32_t made =
            TovinNaExtendJumper(pairs, n, score_params, hit_params, lookup_wrap, query, subject,
                                query_info, gap_align, *hsp_list, range_end, s_index);
        if (made < 0)
            failed = true;
        else
            total += made;
    };
    SSeqRange whole{0, subject->length};
    const SSeqRange* ranges = &whole;
    int32_t num_ranges = 1, skip = 0;
    // A masked subject is scanned range by range with the generic scanner.
    if (subject->masking_type != 0 && subject->seq_ranges && subject->num_seq_ranges > 0) {
        ranges = subject->seq_ranges;
        num_ranges = subject->num_seq_ranges;
        // A discontiguous MQ table keeps the scanner and the zero skip chosen above; other tables
        // switch to the generic scanner for masked subjects.
        const bool discontiguous = lookup_wrap->kind == eLookupMQ
            && static_cast<const TovinMQLookupTable*>(lookup_wrap->table)->is_discontiguous;
        if (!discontiguous) {
            scan = TovinChooseNucleotideScanSubjectAny(lookup_wrap);
            // The scan start moves in by the difference of the two word lengths. With W = 18 and L
            // = 16, a range that begins at 100 is scanned from 102.
            skip = W - L;
        }
    }
    const bool repeat = subject->length > static_cast<int32_t>(query_info->max_length);
    for (int32_t r = 0; r < num_ranges && !failed; ++r) {
        // Holds the range index, the next scan position and the last position where a word of
        // length L still fits. The loop ends when the position passes the last one, so it depends
        // on the scanner advancing the middle element.
        int32_t scan_range[3] = {r, ranges[r].left + skip, ranges[r].right - L};
        do {
            const int32_t hits =
                scan(lookup_wrap, subject, offset_pairs, max_hits, scan_range);
            if (hits <= 0)
                break;  // range done, or a scanner that cannot go on
            scanned += hits;
            const uint32_t range_end = static_cast<uint32_t>(ranges[r].right + L);
            // Without grouping, the hits are extended in scan order right away. The continue jumps
            // to the loop condition, not to the top, so the scan position and the failure flag are
            // still tested.
            if (!word_hits) {
                extend(offset_pairs, hits, range_end);
                continue;
            }
            for (int32_t h = 0; h < hits && !failed; ++h) {
                const int32_t q = offset_pairs[h].q_off, s = offset_pairs[h].s_off;
                const int32_t c = BSearchContextInfo(q, query_info);
                // Drops a hit on the same diagonal as the last kept hit of its context if it lies
                // within L bases of it. The reference does not move for dropped hits: with L = 16
                // and a kept hit at 100, hits up to 116 are dropped and one at 117 is kept and
                // becomes the new reference. One diagonal per context is remembered, so a kept hit
                // on another diagonal replaces it.
                if (word_hits->last_subject_offset[c] != 0 && word_hits->last_diagonal[c] == s - q
                    && s - word_hits->last_subject_offset[c] <= L)
                    continue;
                word_hits->last_diagonal[c] = s - q;
                word_hits->last_subject_offset[c] = s;
                const int32_t g = std::min(q / word_hits->group_width, word_hits->num_arrays - 1);
                // A full group is extended before the new pair is stored, so a pair is never
                // written past array_size.
                if (word_hits->pair_counts[g] >= word_hits->array_size) {
                    extend(word_hits->pair_arrays[g], word_hits->pair_counts[g], range_end);
                    word_hits->pair_counts[g] = 0;
                }
                word_hits->pair_arrays[g][word_hits->pair_counts[g]++] = offset_pairs[h];
            }
            if (!repeat)
                break;
        } while (scan_range[1] <= scan_range[2] && !failed);
        // What remains in the groups is extended before the next range begins, because range_end
        // belongs to the current range and would be wrong for later hits.
        if (word_hits)
            for (int32_t g = 0; g < word_hits->num_arrays && !failed; ++g) {
                if (word_hits->pair_counts[g] > 0)
                    extend(word_hits->pair_arrays[g], word_hits->pair_counts[g],
                           static_cast<uint32_t>(ranges[r].right + L));
                word_hits->pair_counts[g] = 0;
            }
        if (!repeat)
            break;
    }
    SubjectIndexFree(s_index);
    Tovin_UngappedStatsUpdate(ungapped_stats, static_cast<int>(scanned), 0, 0);
    // The counts are assigned, not added, so they describe this call alone. The kept count is set
    // only when both statistics objects are given.
    if (gapped_stats) {
        gapped_stats->gapped_tried = total;
        if (ungapped_stats)
            ungapped_stats->ungapped_kept = total;
    }
    // HSPs saved before a failure stay in the list; the status tells the caller that the list may
    // be incomplete.
    return failed ? kTovinStatusOutOfMemory : 0;
}

// ---------------------------------------------------------------------------
// Indexed seeds extended without gaps

int16_t MQ_IndexedWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                             const TovinQueryInfo* query_info, LookupTableWrap* lookup_wrap,
                             int32_t** matrix, const TovinInitialWordParameters* word_params,
                             Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs,
                             int32_t max_hits, TovinInitHitList* init_hitlist,
                             TovinUngappedStats* ungapped_stats)
{
    if (!subject || !query || !query_info || !lookup_wrap || !lookup_wrap->index_oid_check
        || !lookup_wrap->indexed_db_reader || !word_params || !init_hitlist)
        return -1;
    int volume = -2;
    // A result of 2 sends the subject to the ordinary scanning finder; for other results the seeds
    // come from the index.
    if (lookup_wrap->index_oid_check(subject->ordinal_id, &volume) == 2)
        return TovinNaWordFinder(subject, query, query_info, lookup_wrap, matrix, word_params,
                                 ewp, offset_pairs, max_hits, init_hitlist, ungapped_stats);
    const int32_t w =
        lookup_wrap->indexed_db_reader(subject->ordinal_id, subject->index_chunk, init_hitlist);
    // Zero means there are no seeds to extend. When ungapped extension is off, the seeds stay
    // exactly as the reader left them, unsorted.
    if (w == 0 || !word_params->ungapped_extension) {
        if (word_params->ungapped_extension)
            Tovin_InitHitListSortByScore(init_hitlist);
        return 0;
    }
    ir_diag_hash* hash = ir_hash_create();
    if (!hash)
        return kTovinStatusOutOfMemory;
    int32_t kept = 0;
    // The list is compacted in place. kept never exceeds i, so a surviving seed is written only to
    // a slot that has already been read.
    for (int32_t i = 0; i < init_hitlist->hit_count; ++i) {
        TovinSeedHit seed = init_hitlist->hits_array[i];
        const int32_t q = seed.seed_q, s = seed.seed_s;
        ir_diag_hash_entry* e = s_DiagonalEntry(hash, q, s);
        // Without an entry there is no way to track coverage, so the seed is kept unextended
        // rather than lost.
        if (!e) {
            init_hitlist->hits_array[kept++] = seed;
            continue;
        }
        // Both sides are inclusive ends. With w = 16 and an earlier extension whose last query
        // base is 49, a seed at 34 ends on 49 and is dropped, while a seed at 35 goes on to
        // extension.
        if (q + w - 1 <= e->last_query_end) {
            free(seed.ungapped);
            continue;
        }
        const TovinUngappedCutoffs& cut =
            word_params->cutoffs[BSearchContextInfo(q, query_info)];
        TovinUngappedHit hit{};
        s_UngappedExtendPacked(query, subject, matrix, q, s + w, s, -cut.x_dropoff, &hit,
                               word_params->nucl_score_table, cut.reduced_nucl_cutoff_score);
        e->diagonal = s - q + kDiagonalBias;
        // The end is recorded before the score is checked, so seeds inside a weak extension are
        // skipped as well and do not repeat the same work.
        e->last_query_end = hit.query_begin + hit.span - 1;
        if (hit.ungapped_score < cut.cutoff_score) {
            free(seed.ungapped);
            continue;
        }
        // An existing ungapped record is reused. If a new one cannot be allocated, the seed is
        // still kept, just without its extension.
        if (!seed.ungapped
            && !(seed.ungapped = static_cast<TovinUngappedHit*>(malloc(sizeof hit)))) {
            init_hitlist->hits_array[kept++] = seed;
            continue;
        }
        *seed.ungapped = hit;
        init_hitlist->hits_array[kept++] = seed;
    }
    // Slots past kept still hold copies of seeds whose ungapped data may have been freed, so the
    // count has to shrink before the list is sorted or read.
    init_hitlist->hit_count = kept;
    ir_hash_destroy(hash);
    Tovin_InitHitListSortByScore(init_hitlist);
    return 0;
}

// ---------------------------------------------------------------------------
// The indexed finder of the mapper

int16_t ShortRead_IndexedWordFinder(
    const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
    const TovinQueryInfo* query_info, LookupTableWrap* lookup_wrap,
    const TovinScoringParameters* score_params, const TovinHitSavingParameters* hit_params,
    TovinOffsetPair* offset_pairs, MapperWordHits* word_hits, int32_t max_hits,
    TovinGapAlignStruct* gap_align, TovinInitHitList* init_hitlist, TovinHSPList** hsp_list,
    TovinUngappedStats* ungapped_stats, TovinGappedStats* gapped_stats)
{
    if (!subject || !query || !query_info || !lookup_wrap || !lookup_wrap->index_oid_check
        || !lookup_wrap->indexed_db_reader || !init_hitlist || !hsp_list || !hit_params
        || !score_params || !gap_align)
        return -1;
    int volume = -2;
    if (lookup_wrap->index_oid_check(subject->ordinal_id, &volume) == 2)
        return JumperNaWordFinder(subject, query, query_info, lookup_wrap, score_params,
                                  hit_params, offset_pairs, word_hits, max_hits, gap_align,
                                  init_hitlist, hsp_list, ungapped_stats, gapped_stats);
    const int32_t w =
        lookup_wrap->indexed_db_reader(subject->ordinal_id, subject->index_chunk, init_hitlist);
    // This comes before the test for seeds, so the caller receives a list, possibly empty, even
    // when the index has nothing for the subject.
    if (!*hsp_list && !(*hsp_list = Tovin_HSPListNew(TovinHspNumMax(true, hit_params->options))))
        return -1;
    if (w == 0)
        return 0;
    ir_diag_hash* hash = ir_hash_create();
    if (!hash)
        return -1;
    int16_t status = 0;
    const TovinHitSavingOptions* options = hit_params->options;
    for (int32_t i = 0; i < init_hitlist->hit_count; ++i) {
        const int32_t q = init_hitlist->hits_array[i].seed_q;
        const int32_t s = init_hitlist->hits_array[i].seed_s;
        ir_diag_hash_entry* e = s_DiagonalEntry(hash, q, s);
        // A seed is passed over when its word ends inside the stretch recorded for its diagonal,
        // and also when no hash entry could be allocated; the loop goes on in both cases.
        if (!e || q + w - 1 <= e->last_query_end)
            continue;
        if (gapped_stats)
            ++gapped_stats->gapped_tried;
        const int32_t ctx = BSearchContextInfo(q, query_info);
        const TovinContextInfo& ci = query_info->context_array[ctx];
        // Seed offsets count along the concatenated query. Subtracting query_offset gives the
        // position within the read that the aligner needs: with query_offset 200, a seed at 210
        // starts at read base 10.
        const uint8_t* read = query->sequence + ci.query_offset;
        int32_t identities = 0;
        if (JumperGappedAlignmentCompressedWithTraceback(read, subject->sequence,
                                                         ci.context_length, subject->length,
                                                         q - ci.query_offset, s, gap_align,
                                                         score_params, &identities, nullptr)) {
            // Failures leave the loop instead of returning, so the hash is destroyed on the common
            // path below.
            status = -1;
            break;
        }
        const int32_t extent = gap_align->q_end - gap_align->q_begin;
        if (JumperGoodAlign(gap_align, options, identities, &ci)) {
            TovinHSP* hsp = s_MakeJumperHSP(gap_align, read, ci.context_length, subject, ctx,
                                            ci.reading_frame, q - ci.query_offset, s, identities,
                                            score_params->penalty, options->splice);
            if (!hsp) {
                status = -1;
                break;
            }
            // A non-zero result from saving ends the loop but leaves the status at 0, so HSPs
            // already in the list are reported as a normal result.
            if (Tovin_HSPListSaveHSP(*hsp_list, hsp))
                break;
        }
        // This is reached for alignments that JumperGoodAlign rejected too, so a poor diagonal is
        // not aligned again for each seed in the recorded stretch.
        e->diagonal = s - q + kDiagonalBias;
        e->last_query_end = q + extent - 1;
    }
    ir_hash_destroy(hash);
    return status;
}

}  // namespace vorn
