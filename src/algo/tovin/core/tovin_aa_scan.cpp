// Scanners of the protein tables built from the query: every word of the
// subject's searchable ranges looked up, hits copied into a flat buffer.
#include <algo/tovin/core/tovin_lookup.hpp>

#include <algorithm>

namespace vorn {

// Works on a table at any stage. While build_lists is set, the lists of the cells go first, then
// the array holding them. Pointers that were not filled in yet are null from the calloc in
// TovinAaLookupTableNew, which free accepts. The null result lets a caller clear its own pointer
// in the same statement.
TovinAaLookupTable* TovinAaLookupTableDestruct(TovinAaLookupTable* lut)
{
    if (!lut)
        return nullptr;
    if (lut->build_lists) {
        for (int32_t i = 0; i < lut->cell_count; ++i)
            free(lut->build_lists[i]);
        free(lut->build_lists);
    }
    free(lut->cells);
    free(lut->overflow_hits);
    free(lut->presence_bits);
    free(lut);
    return nullptr;
}

// The table is stored in *lut_out before any check, so after -1 the caller may still hold a partly
// built one and has to pass it to TovinAaLookupTableDestruct.
int32_t TovinAaLookupTableNew(const LookupTableOptions* lookup_options,
                              TovinAaLookupTable** lut_out)
{
    TovinAaLookupTable* lut =
        static_cast<TovinAaLookupTable*>(calloc(1, sizeof(TovinAaLookupTable)));
    *lut_out = lut;
    if (!lut)
        return -1;
    lut->score_threshold = static_cast<int32_t>(lookup_options->threshold);
    lut->word_size = lookup_options->word_size;
    lut->alphabet_letters = 28;
    // 28 letters have a floor logarithm of 4, so a letter takes 5 bits.
    lut->bits_per_letter = ilog2(lut->alphabet_letters) + 1;
    // At 5 bits a letter, word sizes 1 to 6 pass. The limit of 30 bits keeps the shifts below
    // within a signed 32-bit integer.
    if (lut->word_size < 1 || lut->word_size * lut->bits_per_letter > 30)
        return -1;
    lut->index_mask = (1 << (lut->bits_per_letter * lut->word_size)) - 1;
    // One more than the index of a word made of letter 27 throughout. For words of 3 that is 1 +
    // 27 + 864 + 27648 = 28540 cells, fewer than the 32768 values index_mask lets through, so the
    // tables rely on letter codes below 28.
    lut->cell_count = 1;
    for (int32_t k = 0; k < lut->word_size; ++k)
        lut->cell_count += (lut->alphabet_letters - 1) << (lut->bits_per_letter * k);
    lut->build_lists = static_cast<int32_t**>(calloc(lut->cell_count, sizeof(int32_t*)));
    return lut->build_lists ? 0 : -1;
}

// Packs the build lists into cells of one layout. It needs overflow_count and presence_bits from
// TovinAaLookupFinalize. Offsets are narrowed by a cast, so the 16-bit layout may be asked for
// only when the query's offsets fit it.
template <class TCell, class TOffset>
static int32_t s_Finalize(TovinAaLookupTable* lut)
{
    TCell* cells = static_cast<TCell*>(calloc(lut->cell_count, sizeof(TCell)));
    // With no overflowing cell nothing is allocated, and the null pointer is then not taken for a
    // failure.
    TOffset* overflow = lut->overflow_count
                            ? static_cast<TOffset*>(malloc(lut->overflow_count * sizeof(TOffset)))
                            : nullptr;
    // Handed to the table before the check, so that the destructor frees whichever of the two was
    // obtained.
    lut->cells = cells;
    lut->overflow_hits = overflow;
    if (!cells || (lut->overflow_count && !overflow))
        return -1;
    int32_t cursor = 0;
    for (int32_t i = 0; i < lut->cell_count; ++i) {
        // Element 1 of a list is its hit count and the query offsets start at element 2.
        const int32_t* list = lut->build_lists[i];
        if (!list || list[1] == 0)
            continue;
        const int32_t n = list[1];
        // Index 70 sets bit 6 of word 2.
        lut->presence_bits[i >> 5] |= 1u << (i & 31);
        cells[i].num_used = static_cast<decltype(cells[i].num_used)>(n);
        // num_used also tells the scanner which part of the payload is in use: up to three offsets
        // lie in the cell, more go to the shared array, and the cell keeps where they start. A
        // cell of 5 met at cursor 4 takes places 4 to 8 and leaves the cursor at 9.
        if (n <= 3) {
            for (int32_t k = 0; k < n; ++k)
                cells[i].payload.entries[k] = static_cast<TOffset>(list[2 + k]);
        } else {
            cells[i].payload.overflow_cursor = cursor;
            for (int32_t k = 0; k < n; ++k)
                overflow[cursor++] = static_cast<TOffset>(list[2 + k]);
        }
    }
    return 0;
}

// A first pass over the lists finds the largest cell and the exact size of the overflow array, so
// s_Finalize can allocate it once. The build lists are given up even if packing fails; only when
// the presence bits cannot be had do they stay for the destructor.
int32_t TovinAaLookupFinalize(TovinAaLookupTable* lut, Boolean small)
{
    lut->largest_cell = 0;
    lut->overflow_count = 0;
    for (int32_t i = 0; i < lut->cell_count; ++i) {
        const int32_t* list = lut->build_lists[i];
        const int32_t n = list ? list[1] : 0;
        lut->largest_cell = std::max(lut->largest_cell, n);
        if (n > 3)
            lut->overflow_count += n;
    }
    // Recorded because the cells are kept untyped: the scanner chosen later must read them in the
    // layout written here.
    lut->small_cells = small;
    // The extra word covers a count that is no multiple of 32: 28540 cells need 892 words, the
    // last index 28539 falling in word 891.
    lut->presence_bits = static_cast<uint32_t*>(calloc(lut->cell_count / 32 + 1, sizeof(uint32_t)));
    if (!lut->presence_bits)
        return -1;
    const int32_t status = small ? s_Finalize<AaLookupSmallboneCell, uint16_t>(lut)
                                 : s_Finalize<AaLookupBackboneCell, int32_t>(lut);
    for (int32_t i = 0; i < lut->cell_count; ++i)
        free(lut->build_lists[i]);
    sfree(lut->build_lists);
    return status;
}

// Moves the scan on to the next subject range that holds a word once the
// current one is done; false after the last range.
static bool s_NextRange(const TOVIN_SequenceBlk* subject, int32_t* scan_range, int32_t w)
{
    // scan_range holds the range number, the next word start and the last word start. The right
    // end is exclusive, so a range from 10 to 20 with words of 3 has starts 10 to 17. A range
    // shorter than a word ends before it begins and is stepped over by the same test.
    while (scan_range[2] < scan_range[1]) {
        if (++scan_range[0] >= subject->num_seq_ranges)
            return false;
        scan_range[1] = subject->seq_ranges[scan_range[0]].left;
        scan_range[2] = subject->seq_ranges[scan_range[0]].right - w;
    }
    return true;
}

// The cell layouts differ in their count and offset types only.
template <class TCell, class TOffset>
static int32_t s_ScanCells(const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* subject,
                           TovinOffsetPair* hits, int32_t max_hits, int32_t* scan_range)
{
    // Returns the number of hits written. The scan can be resumed: when the buffer fills,
    // scan_range[1] names the word to go on with. The buffer must hold at least largest_cell hits,
    // or a call could return 0 without getting past a crowded word.
    const TovinAaLookupTable* lut = static_cast<const TovinAaLookupTable*>(lookup_wrap->table);
    const TCell* cells = static_cast<const TCell*>(lut->cells);
    const TOffset* overflow = static_cast<const TOffset*>(lut->overflow_hits);
    const uint32_t* pv = lut->presence_bits;
    const int32_t w = lut->word_size;
    const int32_t bits = lut->bits_per_letter;
    const int32_t mask = lut->index_mask;
    const uint8_t* seq = subject->sequence;
    int32_t total = 0;
    for (;;) {
        if (!s_NextRange(subject, scan_range, w))
            return total;
        // Primes the index with all but the last letter of the first word. It is rebuilt from
        // scan_range[1], so a resumed call needs no other saved state.
        int32_t index = 0;
        for (int32_t i = 0; i < w - 1; ++i)
            index = (index << bits) | seq[scan_range[1] + i];
        for (int32_t s = scan_range[1]; s <= scan_range[2]; ++s) {
            // Shifting in the new letter pushes the oldest one above the mask: with words of 3,
            // letters a b c followed by d become b c d.
            index = ((index << bits) | seq[s + w - 1]) & mask;
            if (!(pv[index >> 5] & (1u << (index & 31))))
                continue;
            const TCell& cell = cells[index];
            const int32_t n = cell.num_used;
            // A word's hits are written all together or not at all, so the next call can repeat
            // this word without duplicates.
            if (n > max_hits - total) {
                scan_range[1] = s;
                return total;
            }
            if (n <= 3) {
                for (int32_t i = 0; i < n; ++i) {
                    hits[total].q_off = cell.payload.entries[i];
                    hits[total++].s_off = s;
                }
            } else {
                const TOffset* src = overflow + cell.payload.overflow_cursor;
                for (int32_t i = 0; i < n; ++i) {
                    hits[total].q_off = src[i];
                    hits[total++].s_off = s;
                }
            }
        }
        // Marks the range as done; otherwise s_NextRange would hand it out again.
        scan_range[1] = scan_range[2] + 1;
    }
}

// The template arguments here and in s_SmallAaScanSubject have to match those
// TovinAaLookupFinalize packs with.
static int32_t s_AaScanSubject(const LookupTableWrap* lookup_wrap,
                               const TOVIN_SequenceBlk* subject, TovinOffsetPair* hits,
                               int32_t max_hits, int32_t* scan_range)
{
    return s_ScanCells<AaLookupBackboneCell, int32_t>(lookup_wrap, subject, hits, max_hits,
                                                      scan_range);
}

static int32_t s_SmallAaScanSubject(const LookupTableWrap* lookup_wrap,
                                    const TOVIN_SequenceBlk* subject, TovinOffsetPair* hits,
                                    int32_t max_hits, int32_t* scan_range)
{
    return s_ScanCells<AaLookupSmallboneCell, uint16_t>(lookup_wrap, subject, hits, max_hits,
                                                        scan_range);
}

// Words over the compressed alphabet: the index keeps the last letter most
// significant, so sliding on divides by the alphabet size (through the
// reciprocal) and adds the new letter's scaled code.
static int32_t s_CompressedAaScanSubject(const LookupTableWrap* lookup_wrap,
                                         const TOVIN_SequenceBlk* subject,
                                         TovinOffsetPair* hits, int32_t max_hits,
                                         int32_t* scan_range)
{
    const TovinCompressedAaLookupTable* lut =
        static_cast<const TovinCompressedAaLookupTable*>(lookup_wrap->table);
    const CompressedLookupBackboneCell* cells = lut->cells;
    const uint32_t* pv = lut->presence_bits;
    const int32_t shift = lut->presence_shift;
    const int32_t* scaled = lut->scaled_codes;
    const uint64_t reciprocal = lut->reciprocal;
    const int32_t w = lut->word_size;
    const uint8_t* seq = subject->sequence;
    int32_t total = 0;
    for (;;) {
        if (!s_NextRange(subject, scan_range, w))
            return total;
        uint32_t index = 0;
        int32_t run = 0;  // letters of the compressed alphabet ending the index
        auto push = [&](uint8_t letter) {
            // A letter outside the compressed alphabet restarts the word, so no hit spans it: w
            // good letters must follow before the next look-up.
            const int32_t code = letter < 28 ? scaled[letter] : -1;
            if (code < 0) {
                index = 0;
                run = 0;
            } else {
                // The multiplication and shift stand in for a division. With an alphabet of 10 and
                // words of 3, index 345 becomes 34, dropping the oldest letter, and a new letter
                // scaled to 200 makes it 234.
                index = static_cast<uint32_t>((index * reciprocal) >> 32) + code;
                ++run;
            }
        };
        for (int32_t i = 0; i < w - 1; ++i)
            push(seq[scan_range[1] + i]);
        for (int32_t s = scan_range[1]; s <= scan_range[2]; ++s) {
            push(seq[s + w - 1]);
            // The run is tested first, as the index names a word only once w letters are in it.
            // With a shift of 7, cells 0, 32, 64 and 96 share one presence bit, so a set bit is
            // only a hint.
            if (run < w || !(pv[index >> shift] & (1u << (index & 31))))
                continue;
            const CompressedLookupBackboneCell& cell = cells[index];
            const int32_t n = cell.num_used;
            if (n == 0)
                continue;  // a presence bit of a sparse table covers several cells
            if (n > max_hits - total) {
                scan_range[1] = s;
                return total;
            }
            TovinOffsetPair* out = hits + total;
            if (n <= 3) {
                for (int32_t i = 0; i < n; ++i)
                    out[i] = {cell.payload.entries[i], s};
            } else {
                // A crowded cell keeps two offsets itself and the rest in chained blocks of four,
                // of which only the head may be part full. For 7 hits the head holds (7 - 3) % 4 +
                // 1 = 1 and the next block 4; for 6 the head holds all 4.
                out[0] = {cell.payload.overflow.entries[0], s};
                out[1] = {cell.payload.overflow.entries[1], s};
                int32_t k = 2;
                const CompressedOverflowCell* block = cell.payload.overflow.head;
                for (int32_t first = (n - 3) % 4 + 1; block; block = block->next, first = 4)
                    for (int32_t i = 0; i < first; ++i)
                        out[k++] = {block->entries[i], s};
            }
            total += n;
        }
        scan_range[1] = scan_range[2] + 1;
    }
}

// For the plain table this must run after TovinAaLookupFinalize, which sets small_cells. Other
// kinds, and a wrapper without a table, are left as they are.
void TovinChooseProteinScanSubject(LookupTableWrap* lookup_wrap)
{
    if (!lookup_wrap->table)
        return;
    if (lookup_wrap->kind == eLookupCompressedAa) {
        static_cast<TovinCompressedAaLookupTable*>(lookup_wrap->table)->scanner =
            s_CompressedAaScanSubject;
        return;
    }
    if (lookup_wrap->kind != eLookupAa)
        return;
    TovinAaLookupTable* lut = static_cast<TovinAaLookupTable*>(lookup_wrap->table);
    lut->scanner = lut->small_cells ? s_SmallAaScanSubject : s_AaScanSubject;
}

}  // namespace vorn
