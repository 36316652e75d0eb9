// The small and standard nucleotide tables, the rule that chooses a
// nucleotide layout, and the helpers all nucleotide tables share.
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include "tovin_na_private.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {

// ---- choice of the layout -------------------------------------------------

static ELookupTableType s_SmallOrStandard(int32_t entries, int32_t max_query_offset)
{
    // 16-bit cells and pool indexes bound the small table.
    return entries <= 32766 && max_query_offset <= 32767 ? eLookupSmallNa : eLookupNa;
}

// Picks the layout and the width together: the returned kind says which table to build and
// *lut_width how many bases index it. More expected entries lead to wider lookup words, whose
// larger tables spread the offsets thinner; fewer entries allow a narrow word, which leaves a
// longer scan advance. At word size 11, 5000 entries give width 8, while 50000 give an eLookupMQ
// table of width 10.
ELookupTableType TovinChooseNaLookupTable(const LookupTableOptions* options,
                                          int32_t approx_table_entries,
                                          int32_t max_query_offset, int32_t* lut_width)
{
    const int32_t e = approx_table_entries;
    const int32_t w = options->word_size;
    auto small = [&](int32_t width) {
        *lut_width = width;
        // Only the width is settled by the caller; the 16-bit limits still decide the kind. Word
        // size 6 with 40000 entries therefore gets width 6 in the standard layout, not the small
        // one.
        return s_SmallOrStandard(e, max_query_offset);
    };
    auto large = [&](int32_t width) {
        *lut_width = width;
        return eLookupMQ;
    };
    // A template overrides the entry counts, and the word size is handed through unchanged as the
    // width.
    if (options->mq_template_length > 0)
        return large(w);
    const bool mapping_long = Tovin_ProgramIsMapping(options->program_number) && w > 15;
    // The hashed table is chosen only for words of at least 16 bases, because its scanner accepts
    // no lookup width but 16 and the lookup word has to fit inside the full word.
    if (mapping_long && options->db_filter) {
        *lut_width = 16;
        return eLookupNaHash;
    }
    if (!mapping_long) {
        // Each threshold compares the expected entries, so the bounds must stay in rising order
        // within a case. At word size 12, 8499 entries still give width 8, 8500 give an eLookupMQ
        // table of width 9, and 60000 one of width 11.
        switch (w) {
        case 4:
        case 5:
        case 6:
            return small(w);
        case 7:
            return small(e > 249 ? 7 : 6);
        case 8:
            return small(e > 8499 ? 8 : 7);
        case 9:
            if (e <= 1249)
                return small(7);
            return e <= 20999 ? small(8) : large(9);
        case 10:
            if (e <= 1249)
                return small(7);
            if (e <= 8499)
                return small(8);
            return large(e <= 17999 ? 9 : 10);
        case 11:
            if (e <= 11999)
                return small(8);
            return large(e <= 179999 ? 10 : 11);
        case 12:
            if (e <= 8499)
                return small(8);
            if (e <= 17999)
                return large(9);
            if (e <= 59999)
                return large(10);
            return large(e <= 899999 ? 11 : 12);
        default:
            break;
        }
    }
    // Reached by word sizes without a case above, such as 16 or 28, and by long mapping words when
    // no database filter is asked for. With word size 28, 5000 entries give width 8 and 200000
    // give width 11.
    if (e <= 8499)
        return small(8);
    return large(e <= 299999 ? 11 : 12);
}

// ---- shared helpers -------------------------------------------------------

Boolean Tovin_MaskAtHash(const QuerySetUpOptions* query_options)
{
    if (!query_options)
        return false;
    // The parsed filter options are asked first; a negative answer there still leaves the filter
    // string to decide.
    if (query_options->filtering_options
        && STovinFilterOptionsMaskAtHash(query_options->filtering_options))
        return true;
    // One letter m anywhere in the string is enough; its place and its neighbours are not looked
    // at.
    return query_options->filter_string && strchr(query_options->filter_string, 'm');
}

// Walks the segments once and emits the gaps between them, so they must be sorted and must not
// overlap. For a query of 100 bases with segments 10-39 and 60-89 the result is 0-9, 40-59 and
// 90-99. Null comes back both for absent segments and for a failed allocation, which is why the
// callers test the segments before they read null as a failure. The caller owns the list.
TovinSeqLoc* s_ComplementRanges(const TovinSeqLoc* segments, int32_t query_length)
{
    TovinSeqLoc* head = nullptr;
    TovinSeqLoc* tail = nullptr;
    // Appends through tail so that the list need not be walked again, while head stays on the
    // first node for the return value and for freeing a partial list.
    auto add = [&](int32_t from, int32_t to) {
        TovinSeqLoc* node = TovinSeqLocNew(&tail, from, to);
        if (!node)
            return false;
        tail = node;
        if (!head)
            head = node;
        return true;
    };
    if (!segments)
        return nullptr;
    // A leading stretch shorter than a few bases could not hold a word.
    if (segments->seq_range->left >= 4 && !add(0, segments->seq_range->left - 1))
        return TovinSeqLocFree(head);
    for (const TovinSeqLoc* s = segments; s; s = s->next_loc) {
        // After the last segment the query length stands in for the start of the next one, so the
        // final range runs to the end of the query.
        const int32_t next = s->next_loc ? s->next_loc->seq_range->left : query_length;
        if (!add(s->seq_range->right + 1, next - 1))
            return TovinSeqLocFree(head);
    }
    return head;
}

/// Word-hit lists of every lookup word of the segments, or null.
static int32_t** s_IndexQueryWords(const TOVIN_SequenceBlk* query,
                                   const TovinSeqLoc* segments, int32_t word_size,
                                   int32_t lut_width, int32_t table_size)
{
    // Starting from null entries lets a word that never occurs stay null, and lets the cleanup
    // free every slot whether or not it was filled. In a filled list element 1 is the count and
    // the offsets start at element 2.
    int32_t** lists = static_cast<int32_t**>(calloc(table_size, sizeof(int32_t*)));
    if (lists
        && TovinLookupIndexQueryExactMatches(lists, word_size, 2, lut_width, query, segments)) {
        for (int32_t i = 0; i < table_size; ++i)
            free(lists[i]);
        // The return below hands back this pointer, so it has to be null after the failure; sfree
        // resets it, where a plain free would leave it dangling.
        sfree(lists);
    }
    return lists;
}

static void s_FreeWordLists(int32_t** lists, int32_t table_size)
{
    if (!lists)
        return;
    for (int32_t i = 0; i < table_size; ++i)
        free(lists[i]);
    free(lists);
}

/// A zeroed table with its header filled for lookup words of lut_width.
template <class TTable>
static TTable* s_NewTable(const LookupTableOptions* opt, int32_t lut_width)
{
    // Zeroed memory matters beyond the header: the destructors free every pointer member, so a
    // table abandoned halfway must hold null in those not yet allocated.
    TTable* t = static_cast<TTable*>(calloc(1, sizeof(TTable)));
    if (t) {
        t->lookup_word_size = lut_width;
        t->table_size = iexp(4, lut_width);
        t->index_mask = t->table_size - 1;
        t->word_size = opt->word_size;
        // A match of word_size bases contains word_size - lut_width + 1 lookup words, so stepping
        // by that many positions still meets one of them. Word size 11 with width 8 gives an
        // advance of 4.
        t->scan_advance = t->word_size - lut_width + 1;
    }
    return t;
}

// ---- small table ----------------------------------------------------------

TovinSmallNaLookupTable* TovinSmallNaLookupTableDestruct(TovinSmallNaLookupTable* lookup)
{
    if (lookup) {
        free(lookup->word_cells);
        free(lookup->offset_pool);
        TovinSeqLocFree(lookup->masked_ranges);
        free(lookup);
    }
    return nullptr;
}

// Builds in two passes over the word lists: the first sizes the pool and rejects one that 16-bit
// indexes cannot address, the second fills cells and pool. *lut is set only on success, and the
// caller then owns the table. The query is not const because it is also compressed on the way.
int32_t TovinSmallNaLookupTableNew(TOVIN_SequenceBlk* query, const TovinSeqLoc* segments,
                                   TovinSmallNaLookupTable** lut, const LookupTableOptions* opt,
                                   const QuerySetUpOptions*, int32_t lut_width)
{
    *lut = nullptr;
    if (!query || !opt || lut_width < 1 || lut_width > 8)
        return kTovinStatusInvalidArgument;
    TovinSmallNaLookupTable* t = s_NewTable<TovinSmallNaLookupTable>(opt, lut_width);
    if (!t)
        return kTovinStatusOutOfMemory;
    int32_t** lists = s_IndexQueryWords(query, segments, t->word_size, lut_width, t->table_size);
    auto fail = [&](int32_t status) {
        // The lists go first because their count is read from the table that the next line frees.
        s_FreeWordLists(lists, t->table_size);
        TovinSmallNaLookupTableDestruct(t);
        return status;
    };
    if (!lists)
        return fail(kTovinStatusOutOfMemory);
    // When the lookup word is the full word nothing needs extending, so the ranges outside the
    // segments are kept only for longer words.
    if (segments && t->word_size > lut_width
        && !(t->masked_ranges = s_ComplementRanges(segments, query->length)))
        return fail(kTovinStatusOutOfMemory);

    // Two pool slots are reserved so that the first list starts at index 2. Its cell is then -2,
    // which cannot be confused with -1, the mark of an absent word.
    int64_t pool_size = 2;
    int32_t longest = 0;
    for (int32_t i = 0; i < t->table_size; ++i) {
        const int32_t n = lists[i] ? lists[i][1] : 0;
        // A single offset sits in the cell itself; longer lists need one extra slot for the -1
        // that ends them.
        if (n > 1)
            pool_size += n + 1;
        longest = std::max(longest, n);
    }
    t->max_offsets_per_word = longest;
    // The status -1 differs from the out-of-memory one, so a caller can tell a query that does not
    // fit this layout from a real allocation failure. The check comes before the query is
    // compressed.
    if (pool_size > 32767)
        return fail(-1);
    if (TovinCompressTovinnaSequence(query))
        return fail(kTovinStatusOutOfMemory);
    t->word_cells = static_cast<int16_t*>(malloc(t->table_size * sizeof(int16_t)));
    t->offset_pool = static_cast<int16_t*>(malloc(pool_size * sizeof(int16_t)));
    if (!t->word_cells || !t->offset_pool)
        return fail(kTovinStatusOutOfMemory);
    t->offset_pool[0] = t->offset_pool[1] = -1;
    int32_t used = 2;
    for (int32_t i = 0; i < t->table_size; ++i) {
        const int32_t* list = lists[i];
        const int32_t n = list ? list[1] : 0;
        if (n == 0) {
            t->word_cells[i] = -1;
        } else if (n == 1) {
            t->word_cells[i] = static_cast<int16_t>(list[2]);
        } else {
            // The negated pool index marks a list. If offsets 5, 40 and 77 are the first list, the
            // cell is -2, slots 2 to 5 hold 5, 40, 77 and -1, and the next list starts at 6.
            t->word_cells[i] = static_cast<int16_t>(-used);
            for (int32_t k = 0; k < n; ++k)
                t->offset_pool[used++] = static_cast<int16_t>(list[2 + k]);
            t->offset_pool[used++] = -1;
        }
        sfree(lists[i]);
    }
    free(lists);
    t->offset_pool_used = used;
    *lut = t;
    return 0;
}

// Decodes a cell as the scanner does, but only asks whether one offset is present. The mask lets
// the caller pass a word with extra bases in its high bits. query_offset must not be negative,
// since negative cell values are marks.
Boolean s_SmallNaTableHasOffset(const LookupTableWrap* lookup_wrap, int32_t word,
                                int32_t query_offset)
{
    const TovinSmallNaLookupTable* t =
        static_cast<const TovinSmallNaLookupTable*>(lookup_wrap->table);
    const int16_t cell = t->word_cells[word & t->index_mask];
    if (cell == query_offset)
        return true;
    if (cell >= -1)
        return false;
    for (const int16_t* p = t->offset_pool - cell; *p >= 0; ++p)
        if (*p == query_offset)
            return true;
    return false;
}

// ---- standard table -------------------------------------------------------

TovinNaLookupTable* TovinNaLookupTableDestruct(TovinNaLookupTable* lookup)
{
    if (lookup) {
        free(lookup->word_cells);
        free(lookup->offset_pool);
        free(lookup->presence_bits);
        TovinSeqLocFree(lookup->masked_ranges);
        free(lookup);
    }
    return nullptr;
}

// Unlike the small table, each cell keeps a count, so pool lists need no end mark and offsets use
// the full 32 bits. Every failure after the argument check is an allocation failure, hence the
// single status in fail.
int32_t TovinNaLookupTableNew(const TOVIN_SequenceBlk* query, const TovinSeqLoc* segments,
                              TovinNaLookupTable** lut, const LookupTableOptions* opt,
                              const QuerySetUpOptions* query_options, int32_t lut_width)
{
    *lut = nullptr;
    if (!query || !opt || lut_width < 1 || lut_width > 12)
        return kTovinStatusInvalidArgument;
    TovinNaLookupTable* t = s_NewTable<TovinNaLookupTable>(opt, lut_width);
    if (!t)
        return kTovinStatusOutOfMemory;
    int32_t** lists = s_IndexQueryWords(query, segments, t->word_size, lut_width, t->table_size);
    auto fail = [&]() {
        s_FreeWordLists(lists, t->table_size);
        TovinNaLookupTableDestruct(t);
        return static_cast<int32_t>(kTovinStatusOutOfMemory);
    };
    if (!lists)
        return fail();
    // Here the ranges are kept only if masking applies to the lookup stage alone; the small table
    // keeps them without that condition.
    if (segments && t->word_size > lut_width && Tovin_MaskAtHash(query_options)
        && !(t->masked_ranges = s_ComplementRanges(segments, query->length)))
        return fail();
    t->word_cells =
        static_cast<TovinNaLookupCell*>(calloc(t->table_size, sizeof(TovinNaLookupCell)));
    // One bit per word; the extra element covers widths 1 and 2, whose 4 and 16 words would
    // otherwise divide down to zero elements.
    t->presence_bits = static_cast<uint32_t*>(calloc(t->table_size / 32 + 1, sizeof(uint32_t)));
    if (!t->word_cells || !t->presence_bits)
        return fail();
    int64_t pool_size = 0;
    for (int32_t i = 0; i < t->table_size; ++i) {
        const int32_t n = lists[i] ? lists[i][1] : 0;
        // Up to three offsets live inside the cell, so only longer lists take pool space. If there
        // are none, offset_pool stays null and no cell refers to it.
        if (n > 3)
            pool_size += n;
        t->max_offsets_per_word = std::max(t->max_offsets_per_word, n);
    }
    if (pool_size > 0
        && !(t->offset_pool = static_cast<int32_t*>(malloc(pool_size * sizeof(int32_t)))))
        return fail();
    for (int32_t i = 0; i < t->table_size; ++i) {
        const int32_t* list = lists[i];
        if (!list)
            continue;
        const int32_t n = list[1];
        TovinNaLookupCell& cell = t->word_cells[i];
        t->presence_bits[i >> 5] |= 1u << (i & 31);
        cell.num_offsets = n;
        if (n > 3) {
            // For a long list the first payload entry is the pool index, not an offset; readers
            // must test num_offsets before they interpret it.
            cell.payload[0] = t->offset_pool_used;
            memcpy(t->offset_pool + t->offset_pool_used, list + 2, n * sizeof(int32_t));
            t->offset_pool_used += n;
        } else {
            memcpy(cell.payload, list + 2, n * sizeof(int32_t));
        }
        sfree(lists[i]);
    }
    free(lists);
    *lut = t;
    return 0;
}

Boolean s_NaTableHasOffset(const LookupTableWrap* lookup_wrap, int32_t word,
                           int32_t query_offset)
{
    const TovinNaLookupTable* t = static_cast<const TovinNaLookupTable*>(lookup_wrap->table);
    const int32_t index = word & t->index_mask;
    // The bit test settles absent words without touching the much larger cell array.
    if (!(t->presence_bits[index >> 5] & (1u << (index & 31))))
        return false;
    const TovinNaLookupCell& cell = t->word_cells[index];
    const int32_t* offsets = cell.num_offsets > 3 ? t->offset_pool + cell.payload[0]
                                                  : cell.payload;
    for (int32_t k = 0; k < cell.num_offsets; ++k)
        if (offsets[k] == query_offset)
            return true;
    return false;
}

}  // namespace vorn
