// The hashed table of 16-base words: a presence bit for every possible word
// and a hash table of slots sized to the query's distinct words, with the
// database word counting that filters out absent and frequent words.
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include "tovin_na_private.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// A slot keeps its content inline up to 3 words and 9 offsets in total; beyond either limit it
// moves to the shared pool. The presence array takes 2^27 entries of 32 bits, 512 MB, whatever the
// query length.
enum {
    kHashWordBases = 16,
    kPresenceEntries = 1 << 27,  // 4^16 bits
    kMinSlots = 256,
    kSlotInlineWords = 3,
    kSlotInlineOffsets = 9,
    kDbCountCap = 10
};

// Each word has a bit of its own here, so a set bit is never due to another word.
inline bool s_Present(const uint32_t* bits, uint32_t w)
{
    return bits[w >> 5] & (1u << (w & 31));
}

// The mask has to be a power of two less one, so that the result is a valid slot number.
inline uint32_t s_HashValue(uint32_t word, uint32_t mask)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < 4; ++i) {
        h *= 16777619u;
        h ^= (word >> (8 * i)) & 0xFF;
    }
    return h & mask;
}

/// Calls add(word) for every complete 16-base word of the segments of at
/// least word_size bases.
template <class TAdd>
void s_WalkWords(const TOVIN_SequenceBlk* query, const TovinSeqLoc* segments, int32_t word_size,
                 TAdd add)
{
    const uint8_t* seq = query->sequence;
    for (const TovinSeqLoc* loc = segments; loc; loc = loc->next_loc) {
        const int32_t from = loc->seq_range->left, to = loc->seq_range->right;
        // The ends are inclusive, so a segment from 5 to 20 has 16 bases.
        if (to - from + 1 < word_size)
            continue;
        uint32_t word = 0;
        int32_t valid = 0;
        for (int32_t e = from; e <= to; ++e) {
            if (seq[e] > 3) {
                word = 0;
                valid = 0;
                continue;
            }
            // Sixteen bases fill the 32 bits exactly, so the shift drops the oldest base and no
            // mask is needed.
            word = (word << 2) | seq[e];
            if (++valid >= kHashWordBases)
                add(word);
        }
    }
}

/// Counts of one worker, by rank among the sorted query words.
struct SCountTable {
    // Shared by all workers and only read; counts[r] belongs to the word at rank r of this list.
    const std::vector<uint32_t>* words;
    std::vector<uint8_t>         counts;
};

// The single-bit test comes first, so only words that pass it pay for the binary search. That
// search needs the word list sorted.
void s_CountSequence(const uint32_t* bits, SCountTable& table, const TOVIN_SequenceBlk* blk)
{
    const uint8_t* s = blk->sequence;
    uint32_t word = 0;
    // The word that ends at the last base is not counted.
    for (int32_t e = 0; e + 1 < blk->length; ++e) {
        word = (word << 2) | NA_BASE_FROM_BYTE(s, e);
        if (e + 1 < kHashWordBases || !s_Present(bits, word))
            continue;
        const auto it = std::lower_bound(table.words->begin(), table.words->end(), word);
        if (it == table.words->end() || *it != word)
            continue;
        // Stopping at the cap keeps the byte from wrapping, and a higher count would not change
        // the outcome, since 10 already rejects the word.
        uint8_t& c = table.counts[it - table.words->begin()];
        if (c < kDbCountCap)
            ++c;
    }
}

/// Fetches with the source (the callers serialize it) and counts; false
/// when the source has no more sequences.
bool s_CountNext(TovinSeqSrc* src, TovinSeqSrcIterator* itr, const uint32_t* bits,
                 SCountTable& table, TovinSeqSrcGetSeqArg& arg, bool serialize)
{
    int oid;
    bool fetched = false;
    auto fetch = [&]() {
        oid = TovinSeqSrcIteratorNext(src, itr);
        if (oid == kTovinSeqSrcIterEnd)
            return;
        arg.ordinal_id = oid;
        arg.residue_encoding = 0;
        // Remains false for a negative id or a failed fetch, so the sequence is neither counted
        // nor released.
        fetched = oid >= 0 && TovinSeqSrcGetSequence(src, &arg) >= 0 && arg.seq_blk;
    };
    if (serialize) {
#ifdef _OPENMP
#pragma omp critical(get_sequence_for_word_counts)
#endif
        // Both the iterator step and the fetch run inside the critical section. Counting happens
        // outside it, in the worker's own table, so threads wait for each other only while
        // fetching.
        fetch();
    } else {
        fetch();
    }
    if (oid == kTovinSeqSrcIterEnd)
        return false;
    if (fetched) {
        s_CountSequence(bits, table, arg.seq_blk);
        TovinSeqSrcReleaseSequence(src, &arg);
    }
    // Also true when the fetch failed: the caller should go on to the next sequence.
    return true;
}

/// Database counts of the sorted query words, by rank, capped at 10; false
/// when counting had to be abandoned (the words then all stay).
bool s_CountDbWords(const uint32_t* bits, const std::vector<uint32_t>& words,
                    TovinSeqSrc* seqsrc, uint32_t num_threads, std::vector<uint8_t>& merged)
{
    const int num_seqs = TovinSeqSrcGetNumSeqs(seqsrc);
    // There are never more workers than sequences. With no threads or no sequences the counting is
    // given up and the caller keeps all its words.
    const int n = std::min<int>(static_cast<int>(num_threads), num_seqs);
    if (n <= 0)
        return false;
    // Rounds down: 10 sequences and 4 workers give 2 each, which leaves up to 2 for the pass after
    // the parallel loop.
    const int per_worker = num_seqs / n;
    struct SWorker {
        TovinSeqSrc*         src = nullptr;
        TovinSeqSrcIterator* itr = nullptr;
        TovinSeqSrcGetSeqArg arg{};
        SCountTable          table;
    };
    std::vector<SWorker> workers(n);
    bool ok = true;
    for (SWorker& w : workers) {
        w.src = TovinSeqSrcCopy(seqsrc);
        w.itr = TovinSeqSrcIteratorNewEx(1);
        w.table.words = &words;
        w.table.counts.assign(words.size(), 0);
        // The loop does not stop at a failure, so each worker is set up as far as possible and the
        // loop at the end releases them all alike.
        ok = ok && w.src && w.itr;
    }
    if (ok) {
        TovinSeqSrcResetChunkIterator(seqsrc);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic) num_threads(n)
#endif
        // Iteration i touches only workers[i], so the counts need no lock.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < per_worker; ++k)
                if (!s_CountNext(workers[i].src, workers[i].itr, bits, workers[i].table,
                                 workers[i].arg, true))
                    break;
        // What the workers' shares left over goes through the caller's source.
        TovinSeqSrcIterator* rest = TovinSeqSrcIteratorNewEx(1);
        if (rest) {
            TovinSeqSrcGetSeqArg arg{};
            // The parallel loop has ended, so worker 0's table can be reused and the fetches need
            // no serializing.
            while (s_CountNext(seqsrc, rest, bits, workers[0].table, arg, false)) {
            }
            TovinSequenceBlkFree(arg.seq_blk);
            TovinSeqSrcIteratorFree(rest);
        } else {
            ok = false;
        }
    }
    if (ok) {
        // Filled only on success; after a failure the caller must not read it.
        merged.assign(words.size(), 0);
        for (size_t r = 0; r < words.size(); ++r) {
            int sum = 0;
            for (const SWorker& w : workers)
                sum += w.table.counts[r];
            // Partial counts of 6 and 7 sum to 13 and are stored as 10. Capping within the workers
            // loses nothing, since a worker at the cap already brings the sum to 10.
            merged[r] = static_cast<uint8_t>(std::min(sum, static_cast<int>(kDbCountCap)));
        }
    }
    for (SWorker& w : workers) {
        TovinSequenceBlkFree(w.arg.seq_blk);
        TovinSeqSrcIteratorFree(w.itr);
        TovinSeqSrcFree(w.src);
    }
    return ok;
}

}  // namespace

// This is the hash the table carries for lookups. It has to agree with s_HashValue, which places
// the words during indexing, or lookups would search the wrong slot.
uint32_t s_HashWord(const uint8_t* word, uint32_t mask)
{
    // The word is a native 32-bit value; its bytes hash low byte first.
    uint32_t value;
    memcpy(&value, word, sizeof value);
    return s_HashValue(value, mask);
}

TovinNaHashLookupTable* TovinNaHashLookupTableDestruct(TovinNaHashLookupTable* t)
{
    if (t) {
        free(t->word_cells);
        free(t->offset_pool);
        free(t->presence_bits);
        TovinSeqLocFree(t->masked_ranges);
        free(t);
    }
    return nullptr;
}

// Once the table is allocated, *lut points to it even when a later step fails, so after an error
// the caller must pass a non-null *lut to TovinNaHashLookupTableDestruct. Null segments give a
// table without words.
int32_t TovinNaHashLookupTableNew(const TOVIN_SequenceBlk* query, const TovinSeqLoc* segments,
                                  TovinNaHashLookupTable** lut, const LookupTableOptions* opt,
                                  const QuerySetUpOptions* query_options, TovinSeqSrc* seqsrc,
                                  uint32_t num_threads)
{
    *lut = nullptr;
    if (!query || !opt)
        return kTovinStatusInvalidArgument;
    TovinNaHashLookupTable* t =
        static_cast<TovinNaHashLookupTable*>(calloc(1, sizeof(TovinNaHashLookupTable)));
    if (!t)
        return kTovinStatusOutOfMemory;
    *lut = t;
    if (opt->db_filter && !seqsrc)
        return -1;
    t->word_size = opt->word_size;
    t->lookup_word_size = kHashWordBases;
    // Without the filter, word size 28 gives a step of 13, because a 28-base match contains 13
    // words of 16 bases. The filter may drop some of those words, so then every subject position
    // is scanned.
    t->scan_advance = opt->db_filter ? 1 : t->word_size - kHashWordBases + 1;
    t->presence_shift = 5;
    t->hash_routine = s_HashWord;
    t->presence_bits = static_cast<uint32_t*>(calloc(kPresenceEntries, sizeof(uint32_t)));
    if (!t->presence_bits)
        return kTovinStatusOutOfMemory;
    uint32_t* bits = t->presence_bits;

    std::vector<uint32_t> words;
    s_WalkWords(query, segments, t->word_size, [&](uint32_t w) {
        // The presence bit doubles as a seen mark, so a repeated word enters the list once.
        if (!s_Present(bits, w)) {
            bits[w >> 5] |= 1u << (w & 31);
            words.push_back(w);
        }
    });
    // Runs of one base, and words one base away from them, seed everywhere.
    auto clear = [&](uint32_t w) { bits[w >> 5] &= ~(1u << (w & 31)); };
    clear(0);
    clear(0xFFFFFFFFu);
    // Each run has 48 neighbours, one for each of 16 positions and 3 other bases.
    for (int i = 0; i < kHashWordBases; ++i)
        for (uint32_t b = 1; b < 4; ++b) {
            clear(b << (2 * i));
            clear(0xFFFFFFFFu ^ (b << (2 * i)));
        }
    // The counting finds words by binary search and identifies them by rank, so the list must be
    // sorted. Removing the cleared words afterwards keeps the order.
    std::sort(words.begin(), words.end());
    words.erase(std::remove_if(words.begin(), words.end(),
                               [&](uint32_t w) { return !s_Present(bits, w); }),
                words.end());
    if (opt->db_filter) {
        std::vector<uint8_t> counts;
        if (s_CountDbWords(bits, words, seqsrc, num_threads, counts)) {
            size_t kept = 0;
            for (size_t r = 0; r < words.size(); ++r) {
                // A word absent from the database cannot seed a match, and one seen 10 times or
                // more is too frequent. Clearing the bit is what keeps it out of the indexing
                // below.
                if (counts[r] == 0 || counts[r] >= kDbCountCap)
                    clear(words[r]);
                else
                    words[kept++] = words[r];
            }
            words.resize(kept);
        }
    }

    // Distinct words are query positions, so the slots fit 32 bits.
    int32_t slots = kMinSlots;
    // Doubles from 256 to the first power of two that holds the words: 1000 words get 1024 slots
    // and 5000 get 8192. Being a power of two is what makes slots - 1 usable as the hash mask.
    while (static_cast<size_t>(slots) < words.size() && slots < (1 << 30))
        slots <<= 1;
    t->table_size = slots;
    t->index_mask = slots - 1;

    BackboneCell* cells = static_cast<BackboneCell*>(calloc(slots, sizeof(BackboneCell)));
    int32_t* chain = static_cast<int32_t*>(calloc(query->length + 1, sizeof(int32_t)));
    // The first cell of each slot lies in the array itself, so only the cells linked after it are
    // freed one by one.
    auto free_cells = [&]() {
        if (cells)
            for (int32_t i = 0; i < slots; ++i)
                BackboneCellFree(cells[i].next_cell);
        free(cells);
        free(chain);
    };
    // The indexing gets the same hash, mask and presence bits that lookups use later. A nonzero
    // result is reported as a lack of memory.
    if (!cells || !chain
        || TovinHashLookupIndexQueryExactMatches(cells, chain, t->word_size, 2, kHashWordBases,
                                                 query, segments, s_HashValue,
                                                 static_cast<uint32_t>(t->index_mask), bits)) {
        free_cells();
        return kTovinStatusOutOfMemory;
    }
    // Masked ranges matter only when a match must extend beyond the 16 looked-up bases.
    if (segments && t->word_size > kHashWordBases && Tovin_MaskAtHash(query_options)
        && !(t->masked_ranges = s_ComplementRanges(segments, query->length))) {
        free_cells();
        return kTovinStatusOutOfMemory;
    }
    // Every bit still set is a word the indexing stored, so the presence
    // array already says what the slots will hold.

    size_t pool_size = 0;
    // First pass: measures the pool so that it can be allocated in one piece.
    for (int32_t i = 0; i < slots; ++i) {
        int32_t nwords = 0, noffsets = 0;
        for (BackboneCell* c = &cells[i]; c && c->offset_count; c = c->next_cell) {
            ++nwords;
            noffsets += c->offset_count;
        }
        // Summed over all words of a slot, so it is at least as large as the offset count of any
        // single word in it.
        t->max_offsets_per_word = std::max(t->max_offsets_per_word, noffsets);
        // A pooled word costs its offsets plus two entries, the word and its count: 4 words with 5
        // offsets in total need 5 + 8 = 13. The filling pass below must use the same condition or
        // the pool would have the wrong size.
        if (nwords > kSlotInlineWords || noffsets > kSlotInlineOffsets)
            pool_size += static_cast<size_t>(noffsets) + 2 * static_cast<size_t>(nwords);
    }
    t->word_cells = static_cast<TovinNaHashSlot*>(
        calloc(static_cast<size_t>(slots), sizeof(TovinNaHashSlot)));
    if (pool_size > 0)
        t->offset_pool = static_cast<int32_t*>(malloc(pool_size * sizeof(int32_t)));
    if (!t->word_cells || (pool_size > 0 && !t->offset_pool)) {
        free_cells();
        return kTovinStatusOutOfMemory;
    }
    for (int32_t i = 0; i < slots; ++i) {
        if (cells[i].offset_count == 0)
            continue;
        TovinNaHashSlot& slot = t->word_cells[i];
        int32_t nwords = 0, noffsets = 0;
        for (BackboneCell* c = &cells[i]; c; c = c->next_cell) {
            ++nwords;
            noffsets += c->offset_count;
        }
        slot.num_words = nwords;
        const bool pool = nwords > kSlotInlineWords || noffsets > kSlotInlineOffsets;
        // For a pooled slot the first inline place holds the start of its pool section instead of
        // a query offset.
        if (pool)
            slot.offsets[0] = t->offset_pool_used;
        int32_t k = 0, at = 0;
        for (BackboneCell* c = &cells[i]; c; c = c->next_cell, ++k) {
            // Pooled slots store their first words as well, because a lookup in a slot of up to 3
            // words compares against these before it turns to the pool.
            if (k < kSlotInlineWords)
                slot.words[k] = static_cast<uint32_t>(c->packed_word);
            if (pool) {
                t->offset_pool[t->offset_pool_used++] = c->packed_word;
                t->offset_pool[t->offset_pool_used++] = c->offset_count;
                // Chains hold offsets plus one with 0 as the end, while slots and pool hold the
                // plain offset.
                for (int32_t v = c->chain_head; v; v = chain[v])
                    t->offset_pool[t->offset_pool_used++] = v - 1;
            } else {
                // Inline slots have at most 9 offsets, so the count fits a byte. Pooled slots
                // leave these counts at 0, which tells the lookup to read the pool.
                slot.inline_counts[k] = static_cast<uint8_t>(c->offset_count);
                for (int32_t v = c->chain_head; v; v = chain[v])
                    slot.offsets[at++] = v - 1;
            }
        }
    }
    free_cells();
    return 0;
}

// Writes one pair for each query offset of the word and returns how many. The array must have room
// for all of them; max_offsets_per_word of the table is the figure to size it by.
int32_t s_HashLookupWord(const TovinNaHashLookupTable* t, uint32_t word, int32_t subject_offset,
                         TovinOffsetPair* pairs)
{
    if (!s_Present(t->presence_bits, word))
        return 0;
    const TovinNaHashSlot& slot = t->word_cells[t->hash_routine(
        reinterpret_cast<const uint8_t*>(&word), static_cast<uint32_t>(t->index_mask))];
    if (slot.num_words <= 0)
        return 0;
    auto write = [&](const int32_t* offsets, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            pairs[k].q_off = offsets[k];
            pairs[k].s_off = subject_offset;
        }
        return count;
    };
    // Pool sections are lists of word, count and offsets laid end to end, so finding a word means
    // stepping over the records before it.
    auto from_pool = [&]() {
        if (slot.offsets[0] < 0)
            return 0;
        const int32_t* p = t->offset_pool + slot.offsets[0];
        for (int32_t k = 0; k < slot.num_words; ++k) {
            if (static_cast<uint32_t>(p[0]) == word)
                return p[1] > 0 ? write(p + 2, p[1]) : 0;
            p += p[1] + 2;
        }
        return 0;
    };
    // Only three words fit inline, so a fuller slot is searched in the pool from the start.
    if (slot.num_words > kSlotInlineWords)
        return from_pool();
    int32_t before = 0;
    for (int32_t k = 0; k < slot.num_words; ++k) {
        // A match with an inline count of 0 marks a pooled slot, for example one word with 12
        // offsets, which has too many for the 9 inline places.
        if (slot.words[k] == word)
            return slot.inline_counts[k] > 0 ? write(slot.offsets + before, slot.inline_counts[k])
                                             : from_pool();
        // Adds up the offsets of the words passed: with counts 2, 3 and 1, the third word's
        // offsets begin at index 5.
        before += slot.inline_counts[k];
    }
    return 0;
}

}  // namespace vorn
