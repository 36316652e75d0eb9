// Scanners of packed nucleotide subjects (four bases a byte, first base in
// the highest bits) against the nucleotide tables.  Each table kind has one
// generic scanner; the specialised ones are the same loops instantiated for
// a fixed lookup word size and scan advance, so the compiler folds the
// per-position shifts and masks, and they return exactly what the generic
// one does.
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include "tovin_na_private.hpp"

namespace vorn {

namespace {

/// The bytes that hold the subject's bases; reads stay inside them.
inline int32_t s_PackedBytes(const TOVIN_SequenceBlk* subject)
{
    // Rounds up so that a partly used last byte counts: 9 bases take 3 bytes.
    return (subject->length + 3) / 4;
}

/// `n` bytes from byte `at` on, big-endian, zero past the last byte.
template <bool kGuarded>
inline uint64_t s_ReadBytes(const uint8_t* s, int32_t at, int32_t n, int32_t nbytes)
{
    uint64_t v = 0;
    // With kGuarded false the bounds test disappears at compile time, so the caller must ensure
    // that at + n does not exceed nbytes.
    for (int32_t i = 0; i < n; ++i)
        v = (v << 8) | (!kGuarded || at + i < nbytes ? s[at + i] : 0u);
    return v;
}

/// The window of `width` bases from position p, its last base in the low
/// bits; `nread` bytes are read (enough for any phase).
template <bool kGuarded>
inline uint64_t s_Window(const uint8_t* s, int32_t p, int32_t width, int32_t nread,
                         int32_t nbytes)
{
    const uint64_t v = s_ReadBytes<kGuarded>(s, p >> 2, nread, nbytes);
    // Drops the bases read after the window. For p = 5, width 8 and three bytes, the phase is 1
    // and the shift is 2 * (12 - 1 - 8) = 6. Phase plus width must not exceed 4 * nread, or the
    // shift would turn negative.
    const int32_t shift = 2 * (4 * nread - (p & 3) - width);
    // The mask removes the bases before the window. A width of 32 is handled apart because
    // shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = width >= 32 ? ~uint64_t(0) : (uint64_t(1) << (2 * width)) - 1;
    return (v >> shift) & mask;
}

/// Walks positions scan_range[1], + advance, ... up to scan_range[2]; visit
/// (p, window) returns false to stop at p.  Positions whose bytes lie
/// inside the subject take the unguarded read.
template <class TVisit>
inline void s_Walk(const TOVIN_SequenceBlk* subject, int32_t* scan_range, int32_t width,
                   int32_t nread, int32_t advance, TVisit visit)
{
    const uint8_t* s = subject->sequence;
    const int32_t nbytes = s_PackedBytes(subject);
    const int32_t last = scan_range[2];
    // The last position whose nread bytes all exist. With 10 bytes and nread 3 it is 31, which
    // starts in byte 7 and reads bytes 7 to 9. A subject shorter than nread bytes makes it
    // negative, so the first loop does nothing.
    const int32_t fast_last = 4 * (nbytes - nread) + 3;
    int32_t p = scan_range[1];
    for (; p <= last && p <= fast_last; p += advance)
        if (!visit(p, s_Window<false>(s, p, width, nread, nbytes))) {
            // Stores the refused position, which has produced no hits yet, so the next call with
            // the same scan_range resumes there without losing or repeating any.
            scan_range[1] = p;
            return;
        }
    // Continues from the p where the first loop ended. The zeros it may read stand for bytes after
    // the window's own bases, provided scan_range[2] is a position where the whole window fits.
    for (; p <= last; p += advance)
        if (!visit(p, s_Window<true>(s, p, width, nread, nbytes))) {
            scan_range[1] = p;
            return;
        }
    // The start now lies beyond scan_range[2], which tells a caller looping over the range that it
    // is used up.
    scan_range[1] = p;
}

// Covers the worst phase: up to 3 bases before the window plus the window itself, rounded up to
// bytes. Width 11 needs 14 bases and so 4 bytes; width 16 needs 19 and so 5.
inline int32_t s_BytesFor(int32_t width)
{
    return (3 + width + 3) / 4;
}

// ---- small table ----------------------------------------------------------

/// kW and kA fixed (non-zero) for the specialised forms.
template <int kW, int kA>
int32_t s_SmallNaScanSubject(const LookupTableWrap* lookup_wrap,
                             const TOVIN_SequenceBlk* subject, TovinOffsetPair* offset_pairs,
                             int32_t max_hits, int32_t* scan_range)
{
    const TovinSmallNaLookupTable* t =
        static_cast<const TovinSmallNaLookupTable*>(lookup_wrap->table);
    // A zero template argument means the value is read from the table. A fixed one must equal the
    // table's own value, because it is used without a check.
    const int32_t w = kW ? kW : t->lookup_word_size;
    const int32_t a = kA ? kA : t->scan_advance;
    const int16_t* cells = t->word_cells;
    const int16_t* pool = t->offset_pool;
    // Reserves room for the longest list, so one comparison per position replaces a check per hit.
    // With max_hits 100 and a longest list of 12, a position is still taken at 88 hits and refused
    // at 89. max_hits must be at least the longest list, or the scan cannot leave its first
    // position.
    const int32_t limit = max_hits - t->max_offsets_per_word;
    int32_t n = 0;
    s_Walk(subject, scan_range, w, w <= 5 ? 2 : 3, a, [&](int32_t p, uint64_t word) {
        if (n > limit)
            return false;
        const int16_t cell = cells[word];
        if (cell == -1)
            return true;
        if (cell >= 0) {
            offset_pairs[n].q_off = cell;
            offset_pairs[n++].s_off = p;
            return true;
        }
        // The cell is a negated pool index, so subtracting it lands on the first offset of the
        // list, which runs to the -1 written by the builder.
        for (const int16_t* q = pool - cell; *q >= 0; ++q) {
            offset_pairs[n].q_off = *q;
            offset_pairs[n++].s_off = p;
        }
        return true;
    });
    return n;
}

// ---- standard table -------------------------------------------------------

template <class TWords>
inline int32_t s_NaEmit(const TovinNaLookupTable* t, TWords walk, TovinOffsetPair* offset_pairs,
                        int32_t max_hits)
{
    const uint32_t* bits = t->presence_bits;
    int32_t n = 0;
    // The walk is passed in as a callable, so the generic and the fixed 8 by 4 scanner share this
    // lookup and differ only in how positions are read.
    walk([&](int32_t p, uint64_t word) {
        const uint32_t index = static_cast<uint32_t>(word);
        if (!(bits[index >> 5] & (1u << (index & 31))))
            return true;
        const TovinNaLookupCell& cell = t->word_cells[index];
        // Compares the exact count of this word, not the longest list, so the output can be filled
        // to the last slot. Nothing is written before the refusal, hence p can be visited again in
        // full.
        if (cell.num_offsets > max_hits - n)
            return false;
        const int32_t* offsets =
            cell.num_offsets > 3 ? t->offset_pool + cell.payload[0] : cell.payload;
        for (int32_t k = 0; k < cell.num_offsets; ++k) {
            offset_pairs[n].q_off = offsets[k];
            offset_pairs[n++].s_off = p;
        }
        return true;
    });
    return n;
}

/// Reads whole bytes when every scanned position starts a byte.
inline bool s_AlignedScan(const TOVIN_SequenceBlk* subject, int32_t w, int32_t a,
                          const int32_t* scan_range)
{
    // Start and advance both have to be multiples of 4: then every position has phase 0, and up to
    // 8 bases fit in two bytes. The walk resumes on such a position too, so later calls stay
    // aligned.
    return w > 5 && w <= 8 && a % 4 == 0 && subject->masking_type == 0
        && scan_range[1] % 4 == 0;
}

int32_t s_NaScanSubject(const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* subject,
                        TovinOffsetPair* offset_pairs, int32_t max_hits, int32_t* scan_range)
{
    const TovinNaLookupTable* t = static_cast<const TovinNaLookupTable*>(lookup_wrap->table);
    const int32_t w = t->lookup_word_size, a = t->scan_advance;
    // Widths up to 5 fit two bytes at any phase, since 3 + 5 is 8 bases; wider words need the
    // third byte unless the scan is aligned.
    const int32_t nread = s_AlignedScan(subject, w, a, scan_range) ? 2 : (w <= 5 ? 2 : 3);
    return s_NaEmit(
        t, [&](auto visit) { s_Walk(subject, scan_range, w, nread, a, visit); }, offset_pairs,
        max_hits);
}

/// Lookup word size 8, advance 4: two whole bytes per position.
int32_t s_NaScanSubject_8_4(const LookupTableWrap* lookup_wrap,
                            const TOVIN_SequenceBlk* subject, TovinOffsetPair* offset_pairs,
                            int32_t max_hits, int32_t* scan_range)
{
    // Two bytes hold 8 bases only at phase 0, so a start inside a byte goes to the generic
    // scanner, which gives the same hits.
    if (scan_range[1] % 4 != 0)
        return s_NaScanSubject(lookup_wrap, subject, offset_pairs, max_hits, scan_range);
    const TovinNaLookupTable* t = static_cast<const TovinNaLookupTable*>(lookup_wrap->table);
    return s_NaEmit(
        t, [&](auto visit) { s_Walk(subject, scan_range, 8, 2, 4, visit); }, offset_pairs,
        max_hits);
}

// ---- large-word table -------------------------------------------------------

inline bool s_MQPresent(const TovinMQLookupTable* t, uint32_t index)
{
    // With a shift of 5 each word has its own bit. A larger shift lets several words share one, so
    // a set bit only says the word may occur; the chain head, zero for an absent word, decides.
    return t->presence_bits[index >> t->presence_shift] & (1u << (index & 31));
}

/// Emits the chain of `index` (offsets + 1, latest first) at p.
inline void s_MQEmitChain(const int32_t* heads, const int32_t* next, uint32_t index, int32_t p,
                          TovinOffsetPair* offset_pairs, int32_t& n)
{
    // Offsets are stored plus one so that zero can end the chain, and next is indexed by that same
    // raised value. Head 8 with next[8] = 3 and next[3] = 0 emits query offsets 7 and then 2.
    for (int32_t v = heads[index]; v; v = next[v]) {
        offset_pairs[n].q_off = v - 1;
        offset_pairs[n++].s_off = p;
    }
}

template <int kW, int kA>
int32_t s_MQScanSubject(const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* subject,
                        TovinOffsetPair* offset_pairs, int32_t max_hits, int32_t* scan_range)
{
    const TovinMQLookupTable* t = static_cast<const TovinMQLookupTable*>(lookup_wrap->table);
    const int32_t w = kW ? kW : t->lookup_word_size;
    const int32_t a = kA ? kA : t->scan_advance;
    const int32_t limit = max_hits - t->max_offsets_per_word;
    int32_t n = 0;
    s_Walk(subject, scan_range, w, s_BytesFor(w), a, [&](int32_t p, uint64_t word) {
        // Stops at equality, one hit earlier than the small table scanner, so max_hits has to be
        // greater than the longest chain for the scan to make progress.
        if (n >= limit)
            return false;
        const uint32_t index = static_cast<uint32_t>(word);
        if (s_MQPresent(t, index))
            s_MQEmitChain(t->word_heads, t->next_offset, index, p, offset_pairs, n);
        return true;
    });
    return n;
}

/// Discontiguous: the template picks the index from the window of
/// template_length bases; with two templates both chains, first one first.
template <int kKind>
int32_t s_MQDiscScanSubject(const LookupTableWrap* lookup_wrap,
                            const TOVIN_SequenceBlk* subject, TovinOffsetPair* offset_pairs,
                            int32_t max_hits, int32_t* scan_range)
{
    const TovinMQLookupTable* t = static_cast<const TovinMQLookupTable*>(lookup_wrap->table);
    // Only the first template can be fixed at compile time; the second is always taken from the
    // table.
    const ETemplateKind kind = static_cast<ETemplateKind>(kKind ? kKind : t->template_kind);
    const ETemplateKind kind2 = static_cast<ETemplateKind>(t->second_template_kind);
    const bool two = t->uses_two_templates;
    const int32_t len = t->template_length;
    const int32_t limit = max_hits - t->max_offsets_per_word;
    int32_t n = 0;
    // The advance is fixed at 1, so every subject position is tried. The window spans the whole
    // template, and s_off is its first base, whatever positions the template samples.
    s_Walk(subject, scan_range, len, s_BytesFor(len), 1, [&](int32_t p, uint64_t window) {
        // One check guards both chains written at p, so with two templates max_offsets_per_word
        // has to cover their combined length.
        if (n >= limit)
            return false;
        const uint32_t index = TovinTemplateIndex(kind, window);
        if (s_MQPresent(t, index))
            s_MQEmitChain(t->word_heads, t->next_offset, index, p, offset_pairs, n);
        if (two) {
            const uint32_t index2 = TovinTemplateIndex(kind2, window);
            if (s_MQPresent(t, index2))
                s_MQEmitChain(t->word_heads2, t->next_offset2, index2, p, offset_pairs, n);
        }
        return true;
    });
    return n;
}

// ---- hashed table ---------------------------------------------------------

int32_t s_NaHashScanSubject(const LookupTableWrap* lookup_wrap,
                            const TOVIN_SequenceBlk* subject, TovinOffsetPair* offset_pairs,
                            int32_t max_hits, int32_t* scan_range)
{
    const TovinNaHashLookupTable* t =
        static_cast<const TovinNaHashLookupTable*>(lookup_wrap->table);
    // A negative result marks a table this scanner cannot read, as opposed to zero, which means no
    // hits; scan_range is left as it was.
    if (t->lookup_word_size != 16)
        return -1;
    const int32_t limit = max_hits - t->max_offsets_per_word;
    int32_t n = 0;
    s_Walk(subject, scan_range, 16, 5, t->scan_advance, [&](int32_t p, uint64_t word) {
        if (n >= limit)
            return false;
        // Sixteen bases are exactly 32 bits, so the cast loses nothing. The lookup writes its
        // pairs from the current end of the output and returns how many it added.
        n += s_HashLookupWord(t, static_cast<uint32_t>(word), p, offset_pairs + n);
        return true;
    });
    return n;
}

}  // namespace

// Returns a scanner that takes width and advance from the table at run time, so it does not depend
// on a fixed form existing for them. Nothing is stored in the table.
TovinScanSubjectType TovinChooseNucleotideScanSubjectAny(const LookupTableWrap* lookup_wrap)
{
    switch (lookup_wrap->kind) {
    case eLookupNa:
        return s_NaScanSubject;
    case eLookupSmallNa:
        return s_SmallNaScanSubject<0, 0>;
    case eLookupNaHash:
        return s_NaHashScanSubject;
    // Every remaining kind is read as a large-word table, so the wrapper must hold one or null;
    // null yields the contiguous scanner.
    default: {
        const TovinMQLookupTable* t = static_cast<const TovinMQLookupTable*>(lookup_wrap->table);
        return t && t->is_discontiguous ? s_MQDiscScanSubject<0> : s_MQScanSubject<0, 0>;
    }
    }
}

// Selects a fixed form only where its width and advance both match the table, and otherwise the
// generic one. A new form needs its own test here, since a wrong advance would visit the wrong
// positions. Width 8 with advance 5 gets the form that fixes the width alone.
static TovinScanSubjectType s_ChooseSmall(int32_t w, int32_t a)
{
    switch (w) {
    case 4:
        return a == 1 ? s_SmallNaScanSubject<4, 1> : s_SmallNaScanSubject<0, 0>;
    case 5:
        return a == 1 ? s_SmallNaScanSubject<5, 1> : s_SmallNaScanSubject<0, 0>;
    case 6:
        return a == 1 ? s_SmallNaScanSubject<6, 1>
            : a == 2  ? s_SmallNaScanSubject<6, 2>
                      : s_SmallNaScanSubject<0, 0>;
    case 7:
        return a == 1 ? s_SmallNaScanSubject<7, 1>
            : a == 2  ? s_SmallNaScanSubject<7, 2>
            : a == 3  ? s_SmallNaScanSubject<7, 3>
                      : s_SmallNaScanSubject<0, 0>;
    case 8:
        // Advances that are not a multiple of 4 cycle through the four
        // phases of a byte; the word size alone is fixed.
        return a == 4 ? s_SmallNaScanSubject<8, 4>
            : a % 4   ? s_SmallNaScanSubject<8, 0>
                      : s_SmallNaScanSubject<0, 0>;
    default:
        // Widths below 4 or above 8 have no scanner, so a caller must be ready for null.
        return nullptr;
    }
}

static TovinScanSubjectType s_ChooseMQ(const TovinMQLookupTable* t)
{
    if (t->is_discontiguous) {
        // Two templates are tested first because the forms with a fixed kind are picked by the
        // first template alone; the generic form reads both kinds from the table.
        if (t->uses_two_templates)
            return s_MQDiscScanSubject<0>;
        if (t->template_kind == eTemplate11of18Coding)
            return s_MQDiscScanSubject<eTemplate11of18Coding>;
        if (t->template_kind == eTemplate11of21Coding)
            return s_MQDiscScanSubject<eTemplate11of21Coding>;
        return s_MQDiscScanSubject<0>;
    }
    const int32_t w = t->lookup_word_size, a = t->scan_advance;
    switch (w) {
    case 9:
        return a == 2 ? s_MQScanSubject<9, 2> : s_MQScanSubject<0, 0>;
    case 10:
        return a == 1 ? s_MQScanSubject<10, 1>
            : a == 2  ? s_MQScanSubject<10, 2>
            : a == 3  ? s_MQScanSubject<10, 3>
                      : s_MQScanSubject<0, 0>;
    case 11:
        // An advance that is a multiple of 4 keeps one phase throughout and takes the generic
        // loop; other advances get the form with width 11 fixed.
        return a % 4 ? s_MQScanSubject<11, 0> : s_MQScanSubject<0, 0>;
    case 12:
    case 16:
        return s_MQScanSubject<0, 0>;
    default:
        return nullptr;  // no scanner reads words of 13 to 15 bases
    }
}

// Stores the scanner in the table itself, so it must run after the builder has set
// lookup_word_size and scan_advance, and again if either changes. For small and large-word tables
// the stored routine is null when the width has no scanner.
void TovinChooseNucleotideScanSubject(LookupTableWrap* lookup_wrap)
{
    switch (lookup_wrap->kind) {
    case eLookupNa: {
        TovinNaLookupTable* t = static_cast<TovinNaLookupTable*>(lookup_wrap->table);
        // This form is also correct for unaligned starts, which it hands on itself, so the choice
        // depends only on the table and not on any subject.
        t->scan_routine = t->lookup_word_size == 8 && t->scan_advance == 4 ? s_NaScanSubject_8_4
                                                                          : s_NaScanSubject;
        break;
    }
    case eLookupSmallNa: {
        TovinSmallNaLookupTable* t = static_cast<TovinSmallNaLookupTable*>(lookup_wrap->table);
        t->scan_routine = s_ChooseSmall(t->lookup_word_size, t->scan_advance);
        break;
    }
    case eLookupNaHash:
        static_cast<TovinNaHashLookupTable*>(lookup_wrap->table)->scan_routine =
            s_NaHashScanSubject;
        break;
    case eLookupMQ: {
        TovinMQLookupTable* t = static_cast<TovinMQLookupTable*>(lookup_wrap->table);
        t->scan_routine = s_ChooseMQ(t);
        break;
    }
    // Other kinds are left untouched, with whatever routine they already hold.
    default:
        break;
    }
}

}  // namespace vorn
