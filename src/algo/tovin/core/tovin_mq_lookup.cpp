// The large-word nucleotide table: per word value a chain of query offsets
// through two integer arrays, a presence array that may be coarser than one
// bit a word, and the discontiguous templates.
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include "tovin_na_private.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// The pattern has length characters and word_size of them are '1'. Only those bases enter the
// word; the others may differ between query and subject.
struct STemplate {
    int32_t     word_size;
    int32_t     length;
    const char* pattern;
};

// The position in this array is the ETemplateKind value that GetTemplateKind returns, so entries
// cannot be reordered on their own. Entry 0 is a placeholder that the search, which starts at 1,
// does not reach.
const STemplate kTemplates[] = {
    {0, 0, ""},
    {11, 16, "1101101101101101"},
    {11, 16, "1110010110110111"},
    {12, 16, "1111101101101101"},
    {12, 16, "1110110110110111"},
    {11, 18, "101101100101101101"},
    {11, 18, "111010010110010111"},
    {12, 18, "101101101101101101"},
    {12, 18, "111010110010110111"},
    {11, 21, "100101100101100101101"},
    {11, 21, "111010010100010010111"},
    {12, 21, "100101101101100101101"},
    {12, 21, "111010010110010010111"},
};

/// Per template, the shifts of its marked bases in the window, last first;
/// filled once from the patterns.
struct STemplateShifts {
    int32_t count;
    // Twelve places are enough because no pattern has more than 12 marked bases. The largest shift
    // is 40, for the first base of a 21-base pattern.
    uint8_t shift[12];
};

// The newest base enters a window at the bottom, so base i lies 2 * (length - 1 - i) bits up. For
// the first 16-base pattern the shifts begin 0, 4, 6, because the base before the last one is
// unmarked.
struct STemplateTable {
    STemplateShifts kinds[13];
    STemplateTable()
    {
        for (int k = 0; k < 13; ++k) {
            const STemplate& t = kTemplates[k];
            kinds[k].count = 0;
            for (int32_t i = t.length - 1; i >= 0; --i)
                if (t.pattern[i] == '1')
                    kinds[k].shift[kinds[k].count++] =
                        static_cast<uint8_t>(2 * (t.length - 1 - i));
        }
    }
};

// The local static is built on the first call, and C++ guarantees that this happens once even if
// several threads arrive together.
const STemplateTable& s_Shifts()
{
    static const STemplateTable table;
    return table;
}

// One repeat counter covers 2^11 = 2048 neighbouring word values. The count cap of 10 fits in the
// 4 bits that a word gets in the database counts.
enum { kBlockBits = 11, kDbCountCap = 10 };

// A shift above 5 makes words share bits: with shift 7, words 3 and 35 both use bit 3 of entry 0.
// A set bit can therefore belong to another word, while a clear bit proves that the word is
// absent.
inline void s_SetBit(uint32_t* bits, int32_t shift, uint64_t x)
{
    bits[x >> shift] |= 1u << (x & 31);
}

inline bool s_TestBit(const uint32_t* bits, int32_t shift, uint64_t x)
{
    return bits[x >> shift] & (1u << (x & 31));
}

/// Calls add(start, word) for every stored contiguous word of the segments
/// (segments shorter than word_size skipped, an ambiguous base restarting
/// the word, stride words passed over after each stored one).
template <class TAdd>
void s_WalkContiguous(const TOVIN_SequenceBlk* query, const TovinSeqLoc* segments,
                      int32_t word_size, int32_t width, uint64_t mask, uint32_t stride, TAdd add)
{
    const uint8_t* seq = query->sequence;
    for (const TovinSeqLoc* loc = segments; loc; loc = loc->next_loc) {
        const int32_t from = loc->seq_range->left, to = loc->seq_range->right;
        // Segment ends are inclusive. The test uses word_size although the stored words have only
        // width bases, since a shorter segment cannot hold a full-length match.
        if (to - from + 1 < word_size)
            continue;
        uint64_t word = 0;
        int32_t valid = 0;
        uint32_t skip = 0;
        for (int32_t e = from; e <= to; ++e) {
            const uint8_t c = seq[e];
            if (c > 3) {
                valid = 0;
                word = 0;
                // Dropping the pending skip means that the first full word after an ambiguous base
                // is stored whatever the stride.
                skip = 0;
                continue;
            }
            word = ((word << 2) | c) & mask;
            if (++valid < width)
                continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            add(e - width + 1, word);
            // With stride 3 an unbroken run stores the words that start at 0, 4, 8 and so on; with
            // stride 0 it stores every word.
            skip = stride;
        }
    }
}

/// Database counts of the query's words, 4 bits a word; null when counting
/// is not possible.
uint8_t* s_CountDbWords(TovinMQLookupTable* t, const TOVIN_SequenceBlk* query,
                        const TovinSeqLoc* segments, TovinSeqSrc* seqsrc, uint64_t mask)
{
    const int32_t width = t->lookup_word_size;
    uint8_t* counts = static_cast<uint8_t*>(calloc(t->table_size / 2, 1));
    if (!counts)
        return nullptr;
    // The presence array serves here as a filter, so only words that may be in the query are
    // counted. Words let in by a shared bit do no harm, because counts are looked up for query
    // words only.
    s_WalkContiguous(query, segments, t->word_size, width, mask, 0,
                     [&](int32_t, uint64_t w) { s_SetBit(t->presence_bits, t->presence_shift, w); });
    const int num_seqs = TovinSeqSrcGetNumSeqs(seqsrc);
    TovinSeqSrcResetChunkIterator(seqsrc);
    // The argument is a hundredth of the sequence count, 25 for 2500 sequences, and stays at 1 for
    // small databases so that it never becomes 0.
    TovinSeqSrcIterator* itr =
        TovinSeqSrcIteratorNewEx(num_seqs > 99 ? static_cast<unsigned>(num_seqs / 100) : 1u);
    if (!itr) {
        free(counts);
        return nullptr;
    }
    TovinSeqSrcGetSeqArg arg{};
    arg.residue_encoding = 0;
    for (int oid; (oid = TovinSeqSrcIteratorNext(seqsrc, itr)) != kTovinSeqSrcIterEnd;) {
        // A negative id other than the end mark, or a failed fetch, skips that sequence and the
        // counting goes on.
        if (oid < 0)
            continue;
        arg.ordinal_id = oid;
        if (TovinSeqSrcGetSequence(seqsrc, &arg) < 0 || !arg.seq_blk)
            continue;
        const uint8_t* s = arg.seq_blk->sequence;
        const int32_t len = arg.seq_blk->length;
        uint64_t word = 0;
        // The word that ends at the last base is not counted.
        for (int32_t e = 0; e + 1 < len; ++e) {
            word = ((word << 2) | NA_BASE_FROM_BYTE(s, e)) & mask;
            if (e + 1 < width)
                continue;
            if (!s_TestBit(t->presence_bits, t->presence_shift, word))
                continue;
            uint8_t& cell = counts[word >> 1];
            // The even word of a pair uses the high half of the byte: words 6 and 7 share byte 3,
            // with 6 in the upper four bits. Stopping at 10 keeps a count from spilling into its
            // neighbour.
            const int nib = (word & 1) ? 0 : 4;
            const int c = (cell >> nib) & 15;
            if (c < kDbCountCap)
                cell = static_cast<uint8_t>((cell & ~(15 << nib)) | ((c + 1) << nib));
        }
        TovinSeqSrcReleaseSequence(seqsrc, &arg);
    }
    // The same arg is reused for each fetch, so its block is freed once, after the loop.
    TovinSequenceBlkFree(arg.seq_blk);
    TovinSeqSrcIteratorFree(itr);
    return counts;
}

inline int s_DbCount(const uint8_t* counts, uint64_t word)
{
    return (counts[word >> 1] >> ((word & 1) ? 0 : 4)) & 15;
}

}  // namespace

// Word size 11, length 18 and type 1 match at k = 5 and return 6. Type 2 returns the coding kind
// 5, and the table builder adds 1 for the second template. A shape that is not listed yields
// eTemplateContiguous, which the builder treats as a failure.
ETemplateKind GetTemplateKind(int32_t word_size, int32_t template_length, int32_t template_type)
{
    const int32_t length = template_length & 0xFF;
    if (template_type < 0 || template_type > 2)
        return eTemplateContiguous;
    // Coding kinds sit at odd values, each optimal kind right after its
    // coding one; two templates start with the coding kind.
    for (int k = 1; k < 13; k += 2)
        if (kTemplates[k].word_size == word_size && kTemplates[k].length == length)
            return static_cast<ETemplateKind>(template_type == 1 ? k + 1 : k);
    return eTemplateContiguous;
}

// The shifts are stored from the last marked base to the first, so walking them backwards puts the
// first marked base in the top bits. The result has two bits for each marked base.
uint32_t TovinTemplateIndex(ETemplateKind kind, uint64_t window)
{
    const STemplateShifts& s = s_Shifts().kinds[kind];
    uint32_t index = 0;
    for (int32_t i = s.count - 1; i >= 0; --i)
        index = (index << 2) | static_cast<uint32_t>((window >> s.shift[i]) & 3);
    return index;
}

// Also accepts a half-built table: calloc left the unset members null.
TovinMQLookupTable* TovinMQLookupTableDestruct(TovinMQLookupTable* t)
{
    if (t) {
        free(t->word_heads);
        free(t->word_heads2);
        free(t->next_offset);
        free(t->next_offset2);
        free(t->presence_bits);
        TovinSeqLocFree(t->masked_ranges);
        free(t);
    }
    return nullptr;
}

// Every failure returns -1 with *mb_lt null and all partial work released; on success the caller
// owns the table. Query offsets are stored plus one, so that 0 can mean an empty head or the end
// of a chain.
int32_t TovinMQLookupTableNew(const TOVIN_SequenceBlk* query, const TovinSeqLoc* segments,
                              TovinMQLookupTable** mb_lt, const LookupTableOptions* opt,
                              const QuerySetUpOptions* query_options,
                              int32_t approx_table_entries, int32_t lut_width,
                              TovinSeqSrc* sequence_source)
{
    *mb_lt = nullptr;
    if (!query || !segments || !opt || lut_width < 1 || lut_width > 16)
        return -1;
    if (opt->db_filter && !sequence_source)
        return -1;
    TovinMQLookupTable* t =
        static_cast<TovinMQLookupTable*>(calloc(1, sizeof(TovinMQLookupTable)));
    if (!t)
        return -1;
    uint8_t* db_counts = nullptr;
    int32_t* blocks = nullptr;
    int32_t* blocks2 = nullptr;
    // Captures by reference, so it releases whatever has been allocated by the time it runs. The
    // pointers have to start out null for that to work.
    auto fail = [&]() {
        free(db_counts);
        free(blocks);
        free(blocks2);
        TovinMQLookupTableDestruct(t);
        return -1;
    };
    t->word_size = opt->word_size;
    t->lookup_word_size = lut_width;
    t->table_size = int64_t(1) << (2 * lut_width);
    t->stride_given = opt->stride != 0;
    const uint64_t mask = static_cast<uint64_t>(t->table_size - 1);
    t->word_heads = static_cast<int32_t*>(calloc(t->table_size, sizeof(int32_t)));
    if (!t->word_heads)
        return fail();
    if (t->word_size > lut_width && Tovin_MaskAtHash(query_options)
        && !(t->masked_ranges = s_ComplementRanges(segments, query->length)))
        return fail();

    // Sizes are in 32-bit entries. Width 8 has 65536 words and gets 2048 entries, one bit a word.
    // Width 12 has 2^24 words over 2^15 entries, so 16 words share a bit.
    int64_t presence = lut_width > 12 ? (int64_t(1) << 21)
        : t->table_size <= (int64_t(1) << 20) ? t->table_size / 32
                                               : (int64_t(1) << 15);
    // Halving doubles the sharing: width 8 drops to 1024 entries and two words a bit.
    if (!opt->db_filter && (approx_table_entries < 15001 || approx_table_entries > 799999))
        presence /= 2;
    // Tables of 4 or 16 words divide down to 0 entries, and the shift below divides by this value.
    presence = std::max<int64_t>(presence, 1);
    t->presence_shift = ilog2(t->table_size / presence);
    t->presence_bits = static_cast<uint32_t*>(calloc(presence, sizeof(uint32_t)));
    if (!t->presence_bits)
        return fail();
    if (opt->db_filter
        && !(db_counts = s_CountDbWords(t, query, segments, sequence_source, mask)))
        return fail();

    // Widths up to 5 have fewer than 2048 words and still need one counter.
    const int64_t block_count = std::max<int64_t>(t->table_size >> kBlockBits, 1);
    blocks = static_cast<int32_t*>(calloc(block_count, sizeof(int32_t)));
    // Indexed by offset plus one, hence the extra element; element 0 is not used.
    t->next_offset = static_cast<int32_t*>(calloc(query->length + 1, sizeof(int32_t)));
    if (!blocks || !t->next_offset)
        return fail();
    // A repeat of a word counts in its block; a first occurrence marks it.
    auto store = [&](int32_t* heads, int32_t* next, int32_t* counters, uint64_t x, int32_t v) {
        if (heads[x])
            ++counters[x >> kBlockBits];
        else
            s_SetBit(t->presence_bits, t->presence_shift, x);
        // Each new offset goes to the front, so a chain runs in reverse order of storing. A word
        // stored at offset 4 and then 9 gives heads[x] = 10, next[10] = 5 and next[5] = 0.
        next[v] = heads[x];
        heads[x] = v;
    };

    if (opt->mq_template_length > 0) {
        t->scan_advance = 1;
        t->is_discontiguous = true;
        t->template_length = opt->mq_template_length & 0xFF;
        t->template_kind = GetTemplateKind(t->word_size, opt->mq_template_length,
                                           opt->mq_template_type);
        if (t->template_kind == eTemplateContiguous)
            return fail();
        if (opt->mq_template_type == 2) {
            t->uses_two_templates = true;
            // Relies on the optimal kind following its coding kind in kTemplates.
            t->second_template_kind = t->template_kind + 1;
            t->word_heads2 = static_cast<int32_t*>(calloc(t->table_size, sizeof(int32_t)));
            t->next_offset2 = static_cast<int32_t*>(calloc(query->length + 1, sizeof(int32_t)));
            blocks2 = static_cast<int32_t*>(calloc(block_count, sizeof(int32_t)));
            if (!t->word_heads2 || !t->next_offset2 || !blocks2)
                return fail();
        }
        const int32_t len = t->template_length;
        // Even the longest window, 21 bases, takes only 42 of the 64 bits.
        const uint64_t window_mask = (uint64_t(1) << (2 * len)) - 1;
        const uint8_t* seq = query->sequence;
        for (const TovinSeqLoc* loc = segments; loc; loc = loc->next_loc) {
            uint64_t acc = 0;
            int32_t valid = 0;
            for (int32_t e = loc->seq_range->left; e <= loc->seq_range->right; ++e) {
                if (seq[e] > 3) {
                    acc = 0;
                    valid = 0;
                    continue;
                }
                acc = ((acc << 2) | seq[e]) & window_mask;
                if (++valid < len)
                    continue;
                // The window starts at e - len + 1, and one more makes it the stored form: a
                // 16-base window ending at 15 is stored as 1.
                const int32_t v = e - len + 2;
                store(t->word_heads, t->next_offset, blocks,
                      TovinTemplateIndex(static_cast<ETemplateKind>(t->template_kind), acc), v);
                if (t->uses_two_templates)
                    store(t->word_heads2, t->next_offset2, blocks2,
                          TovinTemplateIndex(static_cast<ETemplateKind>(t->second_template_kind),
                                             acc),
                          v);
            }
        }
    } else {
        // Word size 28 with width 11 gives a step of 18. A 28-base match contains 18 words of 11
        // bases, so when every query word is stored, one of them falls on a scanned position.
        t->scan_advance = t->word_size - lut_width + 1;
        // The counting pass set bits for all query words, including those about to be dropped, so
        // the array is filled afresh.
        if (opt->db_filter)
            memset(t->presence_bits, 0, presence * sizeof(uint32_t));
        s_WalkContiguous(query, segments, t->word_size, lut_width, mask, opt->stride,
                         [&](int32_t start, uint64_t x) {
                             // Only words that reached the cap are left out; a word with a count
                             // of 0 is still stored.
                             if (db_counts && s_DbCount(db_counts, x) >= kDbCountCap)
                                 return;
                             store(t->word_heads, t->next_offset, blocks, x, start + 1);
                         });
    }

    if (Tovin_ProgramIsMapping(opt->program_number)) {
        // Runs of one base seed everywhere in a genome.
        const uint64_t all_t = mask;
        // Only the heads are cleared. The presence bits stay, since other words may share them,
        // and a lookup that passes the bit test then finds an empty chain.
        t->word_heads[0] = 0;
        t->word_heads[all_t] = 0;
        if (lut_width > 15)
            for (int32_t i = 0; i < lut_width; ++i)
                for (uint64_t b = 1; b < 4; ++b) {
                    // Puts base value b at position i of the run of zeros; the line below changes
                    // the same position in the run of threes. That covers 48 words around each
                    // run.
                    t->word_heads[b << (2 * i)] = 0;
                    t->word_heads[all_t ^ (b << (2 * i))] = 0;
                }
    }

    auto largest = [&](const int32_t* counters) {
        int32_t m = 0;
        for (int64_t i = 0; i < block_count; ++i)
            m = std::max(m, counters[i]);
        return std::max(m, 2);
    };
    // With two templates a subject position can draw on both tables, so the two figures are added.
    t->max_offsets_per_word = largest(blocks) + (blocks2 ? largest(blocks2) : 0);
    free(db_counts);
    free(blocks);
    free(blocks2);
    *mb_lt = t;
    return 0;
}

Boolean s_MQTableHasOffset(const LookupTableWrap* lookup_wrap, int32_t word,
                           int32_t query_offset)
{
    const TovinMQLookupTable* t = static_cast<const TovinMQLookupTable*>(lookup_wrap->table);
    const uint64_t x = static_cast<uint32_t>(word) & static_cast<uint64_t>(t->table_size - 1);
    if (!s_TestBit(t->presence_bits, t->presence_shift, x))
        return false;
    // The chain holds offsets plus one, so the comparison adds one too.
    for (int32_t v = t->word_heads[x]; v; v = t->next_offset[v])
        if (v == query_offset + 1)
            return true;
    return false;
}

}  // namespace vorn
