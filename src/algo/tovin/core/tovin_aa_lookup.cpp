// Filling the protein tables built from the query: every query word and its
// high-scoring neighbours become seeds, over the full alphabet or over a
// compressed one for long words.
#include <algo/tovin/core/tovin_aacompress.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Turns a protein query into seed tables by recording, for each word that scores high enough
// against a stretch of the query, the offset of that stretch. TovinAaLookupIndexQuery fills the
// caller's build lists and takes one of two routes, by substitution matrix or by position-specific
// rows, which share SNeighbourWalk. The compressed builder allocates a whole table instead and
// runs its own loop over sorted candidates. Both searches prune with suffix sums of the best
// scores, so these must be ready before a walk starts. A status other than zero stops the work and
// is passed up to the caller.
enum { kMaxWord = 8, kAaLetters = 28 };

/// Depth-first walk over the words whose score reaches the threshold:
/// `rows[k]` scores every letter at position k, `rest[k]` is the best
/// possible score of positions k and on.  `emit` gets each completed word.
struct SNeighbourWalk {
    int32_t        word_size;
    int32_t        threshold;
    // Pointers only: the score rows must outlive the walk.
    const int32_t* rows[kMaxWord];
    // One entry longer than the word, and rest[word_size] must be 0, so that the test on the last
    // letter compares the full score with the threshold. With position maxima 5, 6, 4, rest is 15,
    // 10, 4, 0; at threshold 11 a first letter scoring 1 goes on (1 + 10) and one scoring 0 is
    // dropped.
    int32_t        rest[kMaxWord + 1];
    // Overwritten as the walk moves on, so `emit` must use or copy the word before it returns.
    uint8_t        word[kMaxWord];

    // Start with k and score at 0. Whatever non-zero value `emit` returns unwinds the whole
    // recursion and becomes the result.
    template <class TEmit>
    int Walk(int32_t k, int32_t score, TEmit& emit)
    {
        if (k == word_size)
            return emit(word);
        const int32_t* row = rows[k];
        for (int32_t x = 0; x < kAaLetters; ++x) {
            const int32_t s = score + row[x];
            // Rows are in letter order, not score order, so a failing letter is skipped and the
            // later ones are still tried.
            if (s + rest[k + 1] < threshold)
                continue;
            word[k] = static_cast<uint8_t>(x);
            if (int status = Walk(k + 1, s, emit))
                return status;
        }
        return 0;
    }
};

// The row needs at least kAaLetters readable scores.
int32_t s_RowMax(const int32_t* row)
{
    return *std::max_element(row, row + kAaLetters);
}

// Groups the query offsets by exact word first, so that a word occurring many times is expanded
// into neighbours once and each neighbour receives the whole offset list.
int32_t s_IndexWithMatrix(TovinAaLookupTable* lut, int32_t** matrix,
                          const TOVIN_SequenceBlk* query, const TovinSeqLoc* locations,
                          int32_t query_bias)
{
    const int32_t w = lut->word_size;
    const int32_t bits = lut->bits_per_letter;
    int32_t row_max[kAaLetters];
    for (int32_t i = 0; i < kAaLetters; ++i)
        row_max[i] = s_RowMax(matrix[i]);

    int32_t** exact = static_cast<int32_t**>(calloc(lut->cell_count, sizeof(int32_t*)));
    if (!exact)
        return -1;
    // A failure here skips the loop below but still reaches the cleanup, which frees whatever
    // lists were made.
    int32_t status = TovinLookupIndexQueryExactMatches(exact, w, bits, w, query, locations);
    SNeighbourWalk walk;
    walk.word_size = w;
    walk.threshold = lut->score_threshold;
    for (int32_t index = 0; index < lut->cell_count && status == 0; ++index) {
        const int32_t* list = exact[index];
        if (!list)
            continue;
        uint8_t u[kMaxWord];
        int32_t self = 0;
        for (int32_t k = 0; k < w; ++k) {
            // Unpacks the cell index, first letter in the highest bits. With 5 bits and 3 letters,
            // 1091 = 1 * 1024 + 2 * 32 + 3 gives the letters 1, 2, 3.
            u[k] = static_cast<uint8_t>((index >> (bits * (w - 1 - k))) & ((1 << bits) - 1));
            self += matrix[u[k]][u[k]];
        }
        auto add_all = [&](const uint8_t* word) {
            // list[1] holds the number of offsets, and the offsets start at list[2].
            for (int32_t i = 0; i < list[1]; ++i)
                if (TovinLookupAddWordHit(lut->build_lists, w, bits, word,
                                          list[2 + i] + query_bias))
                    return -1;
            return 0;
        };
        // A word that reaches the threshold is its own neighbour.
        if (self < lut->score_threshold || lut->score_threshold == 0)
            status = add_all(u);
        // A threshold of 0 means exact words only, so no neighbours are walked.
        if (status == 0 && lut->score_threshold != 0) {
            walk.rest[w] = 0;
            for (int32_t k = w - 1; k >= 0; --k) {
                // The scores depend only on the letter at each position, so the rows and maxima
                // are picked by the word's letters.
                walk.rows[k] = matrix[u[k]];
                walk.rest[k] = walk.rest[k + 1] + row_max[u[k]];
            }
            status = walk.Walk(0, 0, add_all);
        }
    }
    for (int32_t i = 0; i < lut->cell_count; ++i)
        free(exact[i]);
    free(exact);
    return status;
}

// Here rows are indexed by query position, so equal words at two places may have different
// neighbours and each position gets its own walk. The query letters are not consulted, and no
// exact word is added separately: it enters only if its row scores reach the threshold.
int32_t s_IndexWithPssm(TovinAaLookupTable* lut, int32_t** rows, const TOVIN_SequenceBlk* query,
                        const TovinSeqLoc* locations, int32_t query_bias)
{
    const int32_t w = lut->word_size;
    SNeighbourWalk walk;
    walk.word_size = w;
    walk.threshold = lut->score_threshold;
    walk.rest[w] = 0;
    (void)query;
    for (const TovinSeqLoc* loc = locations; loc; loc = loc->next_loc) {
        const int32_t from = loc->seq_range->left;
        const int32_t to = loc->seq_range->right;
        // `right` is inclusive; a range shorter than the word yields no positions.
        for (int32_t p = from; p + w - 1 <= to; ++p) {
            for (int32_t k = w - 1; k >= 0; --k) {
                walk.rows[k] = rows[p + k];
                walk.rest[k] = walk.rest[k + 1] + s_RowMax(rows[p + k]);
            }
            const int32_t offset = p + query_bias;
            auto add = [&](const uint8_t* word) {
                return TovinLookupAddWordHit(lut->build_lists, w, lut->bits_per_letter, word,
                                             offset);
            };
            if (int32_t status = walk.Walk(0, 0, add))
                return status;
        }
    }
    return 0;
}

}  // namespace

// `matrix_rows` is indexed by letter, or by query position when the table is pssm_based. The word
// size limit protects the fixed arrays of the walk. After a failure the build lists may already
// hold some of the hits.
int32_t TovinAaLookupIndexQuery(TovinAaLookupTable* lut, int32_t** matrix_rows,
                                const TOVIN_SequenceBlk* query, const TovinSeqLoc* locations,
                                int32_t query_bias)
{
    if (!lut || !lut->build_lists || !matrix_rows || !query || lut->word_size > kMaxWord)
        return -1;
    return lut->pssm_based
               ? s_IndexWithPssm(lut, matrix_rows, query, locations, query_bias)
               : s_IndexWithMatrix(lut, matrix_rows, query, locations, query_bias);
}

// ---- compressed alphabet -------------------------------------------------

TovinCompressedAaLookupTable* TovinCompressedAaLookupTableDestruct(
    TovinCompressedAaLookupTable* lut)
{
    // Also accepts a half-built table: members not yet allocated are null from calloc, and a
    // pool_index of -1 frees no pools.
    if (!lut)
        return nullptr;
    if (lut->pools)
        for (int32_t i = 0; i <= lut->pool_index; ++i)
            free(lut->pools[i]);
    free(lut->pools);
    free(lut->compress_table);
    free(lut->scaled_codes);
    free(lut->cells);
    free(lut->presence_bits);
    free(lut);
    return nullptr;
}

namespace {

/// Adds one offset to a cell: three inline, then blocks of four from the
/// pools, the newest block first in the chain.
int s_CompressedAddOffset(TovinCompressedAaLookupTable* lut, CompressedLookupBackboneCell* cell,
                          int32_t offset)
{
    const int32_t k = cell->num_used;
    auto new_block = [lut]() -> CompressedOverflowCell* {
        // A new table starts with pool_used at its limit, so the first request allocates the first
        // pool.
        if (lut->pool_used == kCompressedPoolBlocks) {
            if (lut->pool_index + 1 >= kCompressedMaxPools)
                return nullptr;
            CompressedOverflowCell* pool = static_cast<CompressedOverflowCell*>(
                malloc(kCompressedPoolBlocks * sizeof(CompressedOverflowCell)));
            if (!pool)
                return nullptr;
            lut->pools[++lut->pool_index] = pool;
            lut->pool_used = 0;
        }
        return &lut->pools[lut->pool_index][lut->pool_used++];
    };
    if (k < 3) {
        cell->payload.entries[k] = offset;
    } else if (k == 3) {
        // The block is obtained before the cell is touched, so on failure the cell keeps its three
        // offsets and its count.
        CompressedOverflowCell* block = new_block();
        if (!block)
            return -1;
        // The third inline offset shares its bytes with the chain pointer.
        block->entries[0] = cell->payload.entries[2];
        block->entries[1] = offset;
        block->next = nullptr;
        cell->payload.overflow.head = block;
    } else {
        // The first two offsets stay inline and the rest fill blocks of four. Counts 4 and 5 give
        // slots 2 and 3 of the first block; count 6 gives slot 0, which opens a new block at the
        // head.
        const int32_t slot = (k - 2) % 4;
        if (slot == 0) {
            CompressedOverflowCell* block = new_block();
            if (!block)
                return -1;
            block->next = cell->payload.overflow.head;
            block->entries[0] = offset;
            cell->payload.overflow.head = block;
        } else {
            cell->payload.overflow.head->entries[slot] = offset;
        }
    }
    cell->num_used = k + 1;
    return 0;
}

}  // namespace

// On failure `*lut_out` may still point to a partly built table, which the caller must pass to
// TovinCompressedAaLookupTableDestruct.
int32_t TovinCompressedAaLookupTableNew(const TOVIN_SequenceBlk* query,
                                        const TovinSeqLoc* locations,
                                        TovinCompressedAaLookupTable** lut_out,
                                        const LookupTableOptions* lookup_options,
                                        const TovinScoreBlk* sbp)
{
    TovinCompressedAaLookupTable* lut = static_cast<TovinCompressedAaLookupTable*>(
        calloc(1, sizeof(TovinCompressedAaLookupTable)));
    *lut_out = lut;
    if (!lut)
        return -1;
    const int32_t w = lookup_options->word_size;
    // Scaled by 100 to match the scale requested from SCompressedAlphabetNew; a threshold of 21
    // becomes 2100.
    lut->score_threshold = static_cast<int32_t>(lookup_options->threshold * 100);
    lut->word_size = w;
    lut->alphabet_letters = kAaLetters;
    lut->compressed_letters = w == 6 ? 15 : 10;
    const int32_t letters = lut->compressed_letters;
    // 2^32 / letters rounded up, so a division by `letters` can be done as a multiplication and a
    // shift: 429496730 for 10 letters.
    lut->reciprocal = static_cast<uint32_t>(((1ull << 32) + letters - 1) / letters);
    lut->pool_used = kCompressedPoolBlocks;
    lut->pool_index = -1;
    lut->presence_shift = 5;
    // Only these two sizes keep the scanner's index within 32 bits and
    // the reciprocal division exact.
    if (w != 6 && w != 7)
        return -1;
    int32_t power[kMaxWord];
    power[0] = 1;
    for (int32_t k = 1; k < w; ++k)
        power[k] = power[k - 1] * letters;
    // One more than the number of words: 15^6 + 1 = 11390626 for six letters.
    lut->cell_count = power[w - 1] * letters + 1;

    lut->pools = static_cast<CompressedOverflowCell**>(
        calloc(kCompressedMaxPools, sizeof(CompressedOverflowCell*)));
    lut->compress_table = static_cast<uint8_t*>(malloc(kAaLetters));
    lut->scaled_codes = static_cast<int32_t*>(malloc(kAaLetters * sizeof(int32_t)));
    lut->cells = static_cast<CompressedLookupBackboneCell*>(
        calloc(lut->cell_count, sizeof(CompressedLookupBackboneCell)));
    if (!lut->pools || !lut->compress_table || !lut->scaled_codes || !lut->cells)
        return -1;
    SCompressedAlphabet* alphabet = SCompressedAlphabetNew(sbp, letters, 100);
    if (!alphabet)
        return -1;
    // Rows are full-alphabet letters, columns compressed ones. The pointer leads into `alphabet`,
    // which therefore is kept until the query loop has ended.
    int32_t** scores = alphabet->matrix->scores;
    for (int32_t i = 0; i < kAaLetters; ++i) {
        const uint8_t c = alphabet->compress_table[i];
        lut->compress_table[i] = c;
        // The letter's share of the index when it stands last in the word; -1 marks letters with
        // no compressed code.
        lut->scaled_codes[i] = c < letters ? c * power[w - 1] : -1;
    }

    // Per letter, the compressed letters from its best to its worst score,
    // so that a position's candidates stop at the first that fails.
    std::vector<int32_t> row_max(kAaLetters);
    std::vector<std::vector<uint8_t>> order(kAaLetters, std::vector<uint8_t>(letters));
    for (int32_t i = 0; i < kAaLetters; ++i) {
        row_max[i] = *std::max_element(scores[i], scores[i] + letters);
        for (int32_t c = 0; c < letters; ++c)
            order[i][c] = static_cast<uint8_t>(c);
        std::stable_sort(order[i].begin(), order[i].end(), [&](uint8_t a, uint8_t b) {
            return row_max[i] - scores[i][a] < row_max[i] - scores[i][b];
        });
    }

    std::vector<int32_t> filled;  // cells made non-empty, for the presence bits
    int32_t status = 0;
    auto add = [&](int32_t index, int32_t offset) {
        CompressedLookupBackboneCell* cell = &lut->cells[index];
        // Tested before the offset is added, so each cell is listed once.
        if (cell->num_used == 0)
            filled.push_back(index);
        return s_CompressedAddOffset(lut, cell, offset);
    };
    const uint8_t* seq = query->sequence;
    const int32_t threshold = lut->score_threshold;
    for (const TovinSeqLoc* loc = locations; loc && status == 0; loc = loc->next_loc) {
        const int32_t from = loc->seq_range->left;
        const int32_t to = loc->seq_range->right;
        for (int32_t p = from; p + w - 1 <= to && status == 0; ++p) {
            const uint8_t* q = seq + p;
            int32_t self = 0, own = 0;
            bool valid = true;
            for (int32_t k = 0; k < w && valid; ++k) {
                // Letters beyond the table or without a compressed code make the whole word
                // invalid, and no seed is made from it.
                const uint8_t c = q[k] < kAaLetters ? lut->compress_table[q[k]] : letters;
                valid = c < letters;
                if (valid) {
                    self += scores[q[k]][c];
                    // The first letter has the lowest weight: with 10 letters, codes 3, 1, 4 at
                    // the start contribute 3 + 10 + 400 = 413.
                    own += c * power[k];
                }
            }
            if (!valid)
                continue;
            // Only a word the search below would not reach is added here; otherwise its offset
            // would be stored twice.
            if (self < threshold || threshold == 0)
                status = add(own, p);
            if (status || threshold == 0)
                continue;
            int32_t rest[kMaxWord + 1];
            rest[w] = 0;
            for (int32_t k = w - 1; k >= 0; --k)
                rest[k] = rest[k + 1] + row_max[q[k]];
            // Depth-first over the sorted candidates of each position.
            int32_t choice[kMaxWord], score[kMaxWord + 1], index[kMaxWord + 1];
            int32_t k = 0;
            score[0] = index[0] = 0;
            choice[0] = -1;
            while (k >= 0 && status == 0) {
                // choice[k] starts at -1, so this moves to the first candidate or the next one;
                // when none are left, the search backs up one position.
                if (++choice[k] >= letters) {
                    --k;
                    continue;
                }
                const int32_t c = order[q[k]][choice[k]];
                const int32_t s = score[k] + scores[q[k]][c];
                // Later candidates score no better, so the whole position is finished, not just
                // this letter.
                if (s + rest[k + 1] < threshold) {
                    --k;
                    continue;
                }
                if (k + 1 == w) {
                    status = add(index[k] + c * power[k], p);
                    continue;
                }
                score[k + 1] = s;
                index[k + 1] = index[k] + c * power[k];
                choice[++k] = -1;
            }
        }
    }
    SCompressedAlphabetFree(alphabet);
    if (status)
        return -1;

    const int64_t non_empty = static_cast<int64_t>(filled.size());
    // When at most 1% of the cells are filled, one word covers more cells to keep the bit array
    // small. For 11390626 cells the quotient is 5, ilog2 gives 2 and the shift becomes 7.
    if (non_empty * 100 <= lut->cell_count)
        lut->presence_shift = ilog2(lut->cell_count / 2097152) + 5;
    lut->presence_bits = static_cast<uint32_t*>(
        calloc((lut->cell_count >> lut->presence_shift) + 1, sizeof(uint32_t)));
    if (!lut->presence_bits)
        return -1;
    for (int32_t index : filled) {
        // With a shift above 5 several cells share a bit: at 7, cells 0, 32, 64 and 96 all use bit
        // 0 of word 0. A clear bit proves a cell empty, while a set bit only means it may be
        // filled.
        lut->presence_bits[index >> lut->presence_shift] |= 1u << (index & 31);
        lut->largest_cell = std::max(lut->largest_cell, lut->cells[index].num_used);
    }
    return 0;
}

}  // namespace vorn
