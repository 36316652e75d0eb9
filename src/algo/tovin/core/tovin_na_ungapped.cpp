// The nucleotide word finder: lookup hits verified as exact matches of the
// word size, the one- and two-hit rules on their diagonals, and the
// ungapped X-drop extension of the seeds.
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include "tovin_na_private.hpp"

#include <algorithm>

namespace vorn {

namespace {

inline uint8_t s_SubjectBase(const TOVIN_SequenceBlk* subject, int32_t pos)
{
    return NA_BASE_FROM_BYTE(subject->sequence, pos);
}

/// The lookup word of `width` bases at subject position pos.
inline int32_t s_SubjectWord(const TOVIN_SequenceBlk* subject, int32_t pos, int32_t width)
{
    // Earlier bases land in higher bits: bases 1, 2, 3 with width 3 give (1 << 4) | (2 << 2) | 3 =
    // 27. The word is built unsigned so that a width of 16 can fill all 32 bits without shifting
    // into a sign bit. Nothing here checks bounds, so the caller must keep pos + width inside the
    // subject.
    uint32_t w = 0;
    for (int32_t i = 0; i < width; ++i)
        w = (w << 2) | s_SubjectBase(subject, pos + i);
    return static_cast<int32_t>(w);
}

// Takes the XOR of two packed bytes, where a zero bit pair means equal bases, and counts equal
// bases from the low pair upward, that is from the last base backwards. For x = 0x10 the pairs
// from the low end are 0, 0, 1, so the result is 2; x = 0 gives 4.
inline int32_t s_TrailingMatches(uint8_t x)
{
    int32_t n = 0;
    while (n < 4 && ((x >> (2 * n)) & 3) == 0)
        ++n;
    return n;
}

// Counterpart of s_TrailingMatches for extending to the right: it starts at the high pair, which
// holds the first base of the byte. For x = 0x10 only the first pair is zero, so the result is 1.
inline int32_t s_LeadingMatches(uint8_t x)
{
    int32_t n = 0;
    while (n < 4 && ((x >> (6 - 2 * n)) & 3) == 0)
        ++n;
    return n;
}

// Returns a reference into context_array, not a copy, because s_ExtendHit subtracts the array's
// start from its address to get the context's index into the cutoffs.
inline const TovinContextInfo& s_ContextOf(const TovinQueryInfo* query_info, int32_t q)
{
    return query_info->context_array[BSearchContextInfo(q, query_info)];
}

/// The tables' common header fields.
struct SNaTableView {
    int32_t            word_size;
    // Width of the words stored in the table. Where it is smaller than word_size, the remaining
    // word_size - lut_width bases have to be compared by an extend routine.
    int32_t            lut_width;
    int32_t            scan_advance;
    const TovinSeqLoc* masked_ranges;
    TovinScanSubjectType scan;
    TovinNaExtendType  extend;
    // Passed down to s_ExtendHit, where false skips s_CheckWordType for a one-hit search and for
    // the second hit of a pair. The first hit of a two-hit search is checked either way.
    Boolean            verify_word;
};

SNaTableView s_View(const LookupTableWrap* wrap)
{
    // An unhandled table kind keeps scan and extend null, and TovinNaWordFinder tests for that
    // before it uses the view.
    SNaTableView v{};
    v.verify_word = true;
    switch (wrap->kind) {
    case eLookupSmallNa: {
        auto* t = static_cast<const TovinSmallNaLookupTable*>(wrap->table);
        v = {t->word_size, t->lookup_word_size, t->scan_advance, t->masked_ranges,
             t->scan_routine, t->extend_routine, true};
        break;
    }
    case eLookupNa: {
        auto* t = static_cast<const TovinNaLookupTable*>(wrap->table);
        v = {t->word_size, t->lookup_word_size, t->scan_advance, t->masked_ranges,
             t->scan_routine, t->extend_routine, true};
        break;
    }
    case eLookupMQ: {
        auto* t = static_cast<const TovinMQLookupTable*>(wrap->table);
        // A discontiguous word covers the whole template, so both widths become the template
        // length. With equal widths no bases are left to verify and s_CheckWordType returns a
        // single word at once.
        const int32_t w = t->is_discontiguous ? t->template_length : t->word_size;
        const int32_t l = t->is_discontiguous ? t->template_length : t->lookup_word_size;
        v = {w, l, t->scan_advance, t->masked_ranges, t->scan_routine, t->extend_routine,
             !t->stride_given};
        break;
    }
    default:
        break;
    }
    return v;
}

inline bool s_IsDiscontiguous(const LookupTableWrap* wrap)
{
    return wrap->kind == eLookupMQ
        && static_cast<const TovinMQLookupTable*>(wrap->table)->is_discontiguous;
}

/// Calls the per-hit routine of the word finder's diagonal container.
inline int32_t s_ExtendOne(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                           int32_t q, int32_t s, const TovinSeqLoc* masked,
                           const TovinQueryInfo* query_info, int32_t range_end, int32_t w,
                           int32_t l, const LookupTableWrap* wrap,
                           const TovinInitialWordParameters* word_params, int32_t** matrix,
                           Tovin_ExtendWord* ewp, TovinInitHitList* list, Boolean verify)
{
    // The hash is used only when it was asked for and exists; in any other case the diagonal table
    // must be present.
    if (word_params->container_type == 1 && ewp->diagonal_hash)
        return s_DiagHashExtendHit(query, subject, q, s, masked, query_info, range_end, w, l,
                                   wrap, word_params, matrix, ewp->diagonal_hash, list, verify);
    return s_DiagTableExtendHit(query, subject, q, s, masked, query_info, range_end, w, l, wrap,
                                word_params, matrix, ewp->diagonals, list, verify);
}

// ---- verification routines ------------------------------------------------

int32_t s_ExtendHitsNoCheck(const TovinOffsetPair* hits, int32_t num_hits,
                            const TovinInitialWordParameters* word_params,
                            const LookupTableWrap* wrap, const TOVIN_SequenceBlk* query,
                            const TOVIN_SequenceBlk* subject, int32_t** matrix,
                            const TovinQueryInfo* query_info, Tovin_ExtendWord* ewp,
                            TovinInitHitList* list, uint32_t range_end)
{
    // The lookup word is already the full word here, so word_size is passed for both widths and no
    // mask ranges are given. s_CheckWordType then leaves through its w == l exit without
    // consulting the table.
    const SNaTableView v = s_View(wrap);
    int32_t saved = 0;
    for (int32_t i = 0; i < num_hits; ++i)
        saved += s_ExtendOne(query, subject, hits[i].q_off, hits[i].s_off, nullptr, query_info,
                             static_cast<int32_t>(range_end), v.word_size, v.word_size, wrap,
                             word_params, matrix, ewp, list, v.verify_word);
    return saved;
}

/// Base-by-base check that the lookup word lies inside an exact match of
/// the word size; the start of that match, or false.
inline bool s_VerifyUnaligned(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                              int32_t q, int32_t s, int32_t w, int32_t l, int32_t range_end,
                              int32_t* q_start, int32_t* s_start)
{
    const uint8_t* qs = query->sequence;
    // The n bases outside the lookup word may lie on either side of it. With w = 11 and l = 8, n
    // is 3; if one base matches on the left, the word starts at q - 1 and the two bases at q + 8
    // and q + 9 must match as well.
    const int32_t n = w - l;
    int32_t j = 0;
    // Limiting the left walk by s and q keeps it from reading before the start of either sequence,
    // and the limit n stops it once the full word is found.
    const int32_t max_left = std::min(std::min(s, n), q);
    while (j < max_left) {
        const uint8_t c = qs[q - 1 - j];
        // Query codes above 3 have no two-bit equivalent, so they end the match. The loop to the
        // right needs no such test, as a code above 3 cannot equal a subject base there.
        if (c > 3 || c != s_SubjectBase(subject, s - 1 - j))
            break;
        ++j;
    }
    // Taking as many bases as possible on the left leaves the fewest to find on the right, so a
    // mismatch among those means that no full word contains this lookup word. When j == n the word
    // ends with the lookup word, which needs no further bounds check.
    if (j < n) {
        if (s - j + w > range_end || q - j + w > query->length)
            return false;
        const int32_t need = n - j;
        for (int32_t k = 0; k < need; ++k)
            if (qs[q + l + k] != s_SubjectBase(subject, s + l + k))
                return false;
    }
    *q_start = q - j;
    *s_start = s - j;
    return true;
}

int32_t s_ExtendHitsUnaligned(const TovinOffsetPair* hits, int32_t num_hits,
                              const TovinInitialWordParameters* word_params,
                              const LookupTableWrap* wrap, const TOVIN_SequenceBlk* query,
                              const TOVIN_SequenceBlk* subject, int32_t** matrix,
                              const TovinQueryInfo* query_info, Tovin_ExtendWord* ewp,
                              TovinInitHitList* list, uint32_t range_end)
{
    // The verified start, not the raw lookup position, goes on to s_ExtendOne. Different lookup
    // hits inside one exact match can therefore arrive with different starts on the same diagonal,
    // and the diagonal state sorts them out.
    const SNaTableView v = s_View(wrap);
    const int32_t end = static_cast<int32_t>(range_end);
    int32_t saved = 0;
    for (int32_t i = 0; i < num_hits; ++i) {
        int32_t q, s;
        if (s_VerifyUnaligned(query, subject, hits[i].q_off, hits[i].s_off, v.word_size,
                              v.lut_width, end, &q, &s))
            saved += s_ExtendOne(query, subject, q, s, v.masked_ranges, query_info, end,
                                 v.word_size, v.lut_width, wrap, word_params, matrix, ewp, list,
                                 v.verify_word);
    }
    return saved;
}

/// Whole-byte form of the same decisions, for lookup words that start on a
/// byte: the left bases come from the byte before the hit, last base first.
int32_t s_ExtendHitsAligned(const TovinOffsetPair* hits, int32_t num_hits,
                            const TovinInitialWordParameters* word_params,
                            const LookupTableWrap* wrap, const TOVIN_SequenceBlk* query,
                            const TOVIN_SequenceBlk* subject, int32_t** matrix,
                            const TovinQueryInfo* query_info, Tovin_ExtendWord* ewp,
                            TovinInitHitList* list, uint32_t range_end)
{
    const SNaTableView v = s_View(wrap);
    const int32_t end = static_cast<int32_t>(range_end);
    const int32_t n = v.word_size - v.lut_width;
    const uint8_t* qs = query->sequence;
    int32_t saved = 0;
    for (int32_t i = 0; i < num_hits; ++i) {
        const int32_t q0 = hits[i].q_off, s0 = hits[i].s_off;
        // The byte loop below pairs the low bits of the preceding byte with the base just before
        // the hit, which holds only when s0 is a multiple of 4. Other hits take the base-by-base
        // path, which makes the same decision.
        if (s0 % 4 != 0) {
            int32_t q, s;
            if (s_VerifyUnaligned(query, subject, q0, s0, v.word_size, v.lut_width, end, &q, &s))
                saved += s_ExtendOne(query, subject, q, s, v.masked_ranges, query_info, end,
                                     v.word_size, v.lut_width, wrap, word_params, matrix, ewp,
                                     list, v.verify_word);
            continue;
        }
        int32_t j = 0;
        const int32_t max_left = std::min(std::min(s0, n), q0);
        // With s0 = 8 the first byte is b = 1, and its lowest pair is subject base 7, compared
        // with query base q0 - 1. Each further byte continues four bases to the left.
        for (int32_t b = s0 / 4 - 1; j < max_left && b >= 0; --b) {
            const uint8_t byte = subject->sequence[b];
            int32_t k = 0;
            for (; k < 4 && j < max_left; ++k, ++j) {
                const uint8_t c = qs[q0 - 1 - j];
                if (c > 3 || c != ((byte >> (2 * k)) & 3))
                    break;
            }
            // k stops short of 4 after a mismatch or when max_left is reached within the byte; in
            // both cases j is final and the next byte must not be read.
            if (k < 4)
                break;
        }
        if (j < n) {
            if (s0 - j + v.word_size > end || q0 - j + v.word_size > query->length)
                continue;
            const int32_t need = n - j;
            bool ok = true;
            // The right side is still compared base by base, because only the bases missing on the
            // left are needed and their number is rarely a whole byte.
            for (int32_t k = 0; k < need && ok; ++k) {
                const int32_t sp = s0 + v.lut_width + k;
                ok = qs[q0 + v.lut_width + k]
                    == ((subject->sequence[sp >> 2] >> (6 - 2 * (sp & 3))) & 3);
            }
            if (!ok)
                continue;
        }
        saved += s_ExtendOne(query, subject, q0 - j, s0 - j, v.masked_ranges, query_info, end,
                             v.word_size, v.lut_width, wrap, word_params, matrix, ewp, list,
                             v.verify_word);
    }
    return saved;
}

/// Small table: the query's byte-per-position packed form against whole
/// subject bytes, four bases per comparison.
int32_t s_SmallExtendHits(const TovinOffsetPair* hits, int32_t num_hits,
                          const TovinInitialWordParameters* word_params,
                          const LookupTableWrap* wrap, const TOVIN_SequenceBlk* query,
                          const TOVIN_SequenceBlk* subject, int32_t** matrix,
                          const TovinQueryInfo* query_info, Tovin_ExtendWord* ewp,
                          TovinInitHitList* list, uint32_t range_end)
{
    const SNaTableView v = s_View(wrap);
    const int32_t w = v.word_size, n = w - v.lut_width, end = static_cast<int32_t>(range_end);
    // Entry i of this array packs query bases i to i + 3, so a query byte can be taken at any
    // position and compared with an aligned subject byte.
    const uint8_t* pq = query->compressed_nuc_seq;
    const uint8_t* ss = subject->sequence;
    int32_t saved = 0;
    for (int32_t i = 0; i < num_hits; ++i) {
        const int32_t q = hits[i].q_off, s = hits[i].s_off;
        const TovinContextInfo& ctx = s_ContextOf(query_info, q);
        const int32_t c0 = ctx.query_offset, cl = ctx.context_length;
        // t is 1 to 4, never 0: sp is the next byte boundary strictly after s. The comparison runs
        // left and right from that boundary, so the t bases between s and sp count towards the
        // left part. For s = 5, t is 3 and sp is 8.
        const int32_t t = 4 - (s % 4);
        // At most n bases before s can belong to the word, fewer near the subject or context
        // start, plus the t bases up to the boundary. With w = 11, l = 8, s = 5 and enough
        // context, max_left is 3 + 3 = 6.
        const int32_t max_left = std::min(std::min(n, s), q - c0) + t;
        const int32_t qp = q + t, sp = s + t;
        int32_t left = 0;
        if (max_left > 0) {
            int32_t count = 0;
            for (int32_t k = 0;; ++k) {
                const int32_t qi = qp - 4 - 4 * k, si = sp / 4 - 1 - k;
                // Indexes down to -3 are accepted because such an entry still holds bases from the
                // query's start in its low pairs. The packed array must therefore be readable from
                // three entries before position 0.
                if (qi < -3 || si < 0)
                    break;
                const uint8_t x = pq[qi] ^ ss[si];
                count += s_TrailingMatches(x);
                // A nonzero x means that the run ended inside this byte. Bases counted beyond
                // max_left are cut off after the loop.
                if (x != 0 || count >= max_left)
                    break;
            }
            left = std::min(count, max_left);
        }
        // Only the bases still missing are sought, and not past the context or the range end. In
        // the case w = 11, s = 5 with left = 5, six more are needed, so two bytes are compared on
        // the right and the word starts two bases before the hit.
        const int32_t need = std::min(std::min(w - left, c0 + cl - qp), end - sp);
        int32_t right = 0;
        for (int32_t k = 0; need > 0; ++k) {
            const uint8_t x = pq[qp + 4 * k] ^ ss[sp / 4 + k];
            right += s_LeadingMatches(x);
            if (x != 0 || right >= need)
                break;
        }
        // min(need, right) drops matches that lie past a limit, so a word cut short by the context
        // or range end does not reach w.
        if (left + std::min(need, right) >= w)
            saved += s_ExtendOne(query, subject, qp - left, sp - left, v.masked_ranges,
                                 query_info, end, w, v.lut_width, wrap, word_params, matrix,
                                 ewp, list, true);
    }
    return saved;
}

/// Small table with lookup words and advance on byte boundaries and at most
/// four bases to verify.
int32_t s_SmallExtendHitsAligned(const TovinOffsetPair* hits, int32_t num_hits,
                                 const TovinInitialWordParameters* word_params,
                                 const LookupTableWrap* wrap, const TOVIN_SequenceBlk* query,
                                 const TOVIN_SequenceBlk* subject, int32_t** matrix,
                                 const TovinQueryInfo* query_info, Tovin_ExtendWord* ewp,
                                 TovinInitHitList* list, uint32_t range_end)
{
    const SNaTableView v = s_View(wrap);
    // TovinChooseNaExtend picks this routine only when n is at most 4 and both width and advance
    // are multiples of 4, so one byte on either side of the lookup word is enough. Hits must start
    // on a subject byte; TovinNaWordFinder switches to s_SmallExtendHits for masked subjects,
    // where that may not hold.
    const int32_t l = v.lut_width, n = v.word_size - l, end = static_cast<int32_t>(range_end);
    const uint8_t* pq = query->compressed_nuc_seq;
    const uint8_t* ss = subject->sequence;
    int32_t saved = 0;
    for (int32_t i = 0; i < num_hits; ++i) {
        const int32_t q = hits[i].q_off, s = hits[i].s_off;
        const TovinContextInfo& ctx = s_ContextOf(query_info, q);
        const int32_t c0 = ctx.query_offset, cl = ctx.context_length;
        int32_t left = 0;
        // The entry at q - 4 ends just before the hit. The count is capped at n, so as not to
        // start earlier than the word needs, and at q - c0, so as not to leave the context.
        if (s >= 1 && q >= 1)
            left = std::min(std::min(s_TrailingMatches(pq[q - 4] ^ ss[s / 4 - 1]), n), q - c0);
        bool pass = left >= n || q + l >= query->length;
        if (!pass) {
            const int32_t r = std::min(c0 + cl - l - q, end - l - s);
            if (r != 0) {
                // Matches on both sides together have to supply the n missing bases: for n = 3,
                // one on the left and two on the right pass.
                int32_t right = s_LeadingMatches(pq[q + l] ^ ss[(s + l) / 4]);
                if (r > 0)
                    right = std::min(right, r);
                pass = left + right >= n;
            }
        }
        if (pass)
            saved += s_ExtendOne(query, subject, q - left, s - left, v.masked_ranges,
                                 query_info, end, v.word_size, l, wrap, word_params, matrix,
                                 ewp, list, true);
    }
    return saved;
}

// ---- diagonal state ---------------------------------------------------------

struct SDiagState {
    // Subject position including the container's shift: the exclusive end of the last recorded hit
    // or extension on this diagonal.
    int32_t last_position;
    bool    extended;
    // Length of a word that was recorded but not saved, used by the neighbour search of
    // s_ExtendHit. It is 0 once a hit was saved, so that diagonal cannot serve as the first hit
    // for a neighbour.
    int32_t hit_length;
};

/// The bucket entry of the diagonal, or 0.
uint32_t s_HashFind(const DiagonalHash* h, int32_t diag)
{
    // The mask needs bucket_total to be a power of two, and also maps negative diagonals to a
    // valid bucket. Index 0 ends a chain, so entry 0 must not hold a diagonal.
    for (uint32_t i = h->bucket_heads[diag & (h->bucket_total - 1)]; i;
         i = h->chain_entries[i].next)
        if (h->chain_entries[i].diag == diag)
            return i;
    return 0;
}

SDiagState s_HashGet(const DiagonalHash* h, int32_t diag)
{
    const uint32_t i = s_HashFind(h, diag);
    if (!i)
        return {0, false, 0};
    const DiagHashCell& c = h->chain_entries[i];
    return {c.level, c.hit_saved != 0, c.hit_len};
}

/// Records the diagonal's state, taking over an entry of another diagonal
/// that lies more than `reach` behind `now`.  Nothing is recorded when the
/// chain array cannot grow.
void s_HashSet(DiagonalHash* h, int32_t diag, const SDiagState& st, int32_t now, int32_t reach)
{
    // The chain is walked to its end unless the diagonal's own entry turns up. Stopping at the
    // first outdated entry could leave two entries for one diagonal, and s_HashFind would return
    // whichever comes first.
    const uint32_t bucket = diag & (h->bucket_total - 1);
    DiagHashCell* slot = nullptr;
    for (uint32_t i = h->bucket_heads[bucket]; i; i = h->chain_entries[i].next) {
        DiagHashCell& c = h->chain_entries[i];
        if (c.diag == diag) {
            slot = &c;
            break;
        }
        if (!slot && c.level < now - reach)
            slot = &c;
    }
    if (!slot) {
        if (h->next_free >= h->chain_capacity) {
            const uint32_t capacity = 2 * h->chain_capacity;
            // The result goes to a separate pointer because a failed realloc leaves the old block
            // valid. The slot is taken only after this point, as growing may move the array.
            DiagHashCell* grown = static_cast<DiagHashCell*>(
                realloc(h->chain_entries, capacity * sizeof(DiagHashCell)));
            if (!grown)
                return;
            h->chain_entries = grown;
            h->chain_capacity = capacity;
        }
        const uint32_t i = h->next_free++;
        slot = &h->chain_entries[i];
        // Only a new entry is linked in, at the head of its bucket. A reused entry keeps its next
        // link, since it already sits in this same bucket's chain.
        slot->next = h->bucket_heads[bucket];
        h->bucket_heads[bucket] = i;
    }
    slot->diag = diag;
    slot->level = st.last_position;
    slot->hit_saved = st.extended ? 1 : 0;
    slot->hit_len = st.hit_length;
}

/// Diagonal access of the table and of the hash behind one interface.
struct STableDiags {
    DiagonalTable* t;
    // Masking lets d + i and d - i wrap at the ends of the table, so the neighbour search needs no
    // bounds test. Diagonals that differ by a multiple of the table size share an entry.
    int32_t        index(int32_t d) const { return d & t->size_mask; }
    SDiagState     get(int32_t d) const
    {
        // Without a hit_lengths array the length reads as 0, and the neighbour search then finds
        // no partner.
        const int32_t i = index(d);
        return {t->entries[i].last_position, t->entries[i].extended_flag != 0,
                t->hit_lengths ? t->hit_lengths[i] : 0};
    }
    // Each diagonal has a fixed place, so the last two arguments matter only to the hash, which
    // uses them to find entries it can take over.
    void set(int32_t d, const SDiagState& st, int32_t, int32_t)
    {
        const int32_t i = index(d);
        t->entries[i].last_position = st.last_position;
        t->entries[i].extended_flag = st.extended ? 1 : 0;
        if (t->hit_lengths)
            t->hit_lengths[i] = static_cast<uint8_t>(st.hit_length);
    }
    int32_t diag_of(int32_t q, int32_t s) const { return (s - q + t->size) & t->size_mask; }
    int32_t shift() const { return t->position_shift; }
};

struct SHashDiags {
    DiagonalHash* h;
    SDiagState    get(int32_t d) const { return s_HashGet(h, d); }
    void          set(int32_t d, const SDiagState& st, int32_t now, int32_t reach)
    {
        s_HashSet(h, d, st, now, reach);
    }
    // The plain difference may be negative; s_HashFind compares it whole, so unlike in the table
    // two diagonals are not confused.
    int32_t diag_of(int32_t q, int32_t s) const { return s - q; }
    int32_t shift() const { return h->position_shift; }
};

template <class TDiags>
int32_t s_ExtendHit(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject, int32_t q,
                    int32_t s, const TovinSeqLoc* masked, const TovinQueryInfo* query_info,
                    int32_t range_end, int32_t w, int32_t l, const LookupTableWrap* wrap,
                    const TovinInitialWordParameters* word_params, int32_t** matrix,
                    TDiags diags, TovinInitHitList* list, Boolean verify)
{
    // Stored positions include this shift while q and s do not, so s + shift is compared with
    // stored values throughout. Leaving it out in one place would break the test against older
    // entries.
    const int32_t shift = diags.shift();
    const int32_t window = word_params->options->window_size;
    const int32_t range = word_params->options->off_diagonal_range;
    const bool two_hit = window > 0;
    const int32_t d = diags.diag_of(q, s);
    SDiagState st = diags.get(d);
    // An equal position goes on, since the stored end is exclusive. This also drops overlapping
    // words after a recorded miss: with w = 11, shift 0 and a miss at s = 100, the stored end is
    // 111, so a hit at 104 is dropped and one at 111 is considered.
    if (st.last_position > s + shift)
        return 0;  // inside an earlier extension
    int32_t s_end = s + w + shift;
    bool mark = false;
    // Neighbours are searched up to the configured range but no farther than window - w, the room
    // the window leaves beside the word. A value of 0 or less disables the search.
    const int32_t near = std::min(window - w, range);
    const int32_t now = s + shift;
    int32_t extension = 0;

    // q and s are captured by reference and may move right to the first unmasked word. s_end was
    // set from the original s, so adding the extension covers both that move and any lengthening
    // of the word.
    auto check = [&](bool check_double) {
        extension = 0;
        const int32_t type = s_CheckWordType(subject, &q, &s, masked, query_info, range_end, w,
                                             l, wrap, check_double, &extension);
        s_end += extension;
        return type;
    };
    auto record_miss = [&](int32_t reach) {
        // The length is cut to 8 bits because the table keeps it in a byte; the hash then stores
        // the same value.
        diags.set(d, {s_end, false, two_hit ? ((s_end - (s + shift)) & 0xFF) : 0}, now, reach);
    };

    if (two_hit) {
        // This is the second hit of a pair on one diagonal. With w = 11, shift 0, window 40 and a
        // first hit ending at 111, it may start no later than 140, since 111 + 40 >= 140 + 11. A
        // diagonal whose last hit was saved needs a new first hit.
        if (!st.extended && st.last_position + window >= s_end) {
            if (verify && check(false) == kNaWordNone)
                return 0;
        } else {
            // A word that continues for a full second word length counts as both hits of the pair.
            // kNaWordDouble therefore goes straight to the extension, without looking at the
            // neighbours.
            const int32_t type = check(true);
            if (type == kNaWordNone)
                return 0;
            if (type == kNaWordSingle) {
                for (int32_t i = 1; i <= near && !mark; ++i) {
                    const SDiagState up = diags.get(d + i);
                    // The partner must end inside the window and start at least 2 * w before this
                    // word's end, so that the two do not overlap. With w = 11, window 40, s = 100
                    // and shift 0, a word of length 11 ending at 95 two diagonals up qualifies: 95
                    // - 2 >= 71 and 84 <= 89. The offset i enters the other condition for the
                    // lower diagonal, where it moves the partner the opposite way.
                    if (up.hit_length != 0 && up.last_position - i >= s + shift + w - window
                        && up.last_position - up.hit_length <= s_end - 2 * w) {
                        mark = true;
                        break;
                    }
                    const SDiagState down = diags.get(d - i);
                    if (down.hit_length != 0 && down.last_position >= s + shift + w - window
                        && down.last_position - down.hit_length + i <= s_end - 2 * w)
                        mark = true;
                }
                if (!mark) {
                    // The word becomes a possible first hit for later ones. The reach covers the
                    // window and the neighbour distance, so the hash takes over only entries too
                    // far behind to pair with a hit at this position.
                    record_miss(window + std::max(near, 0) + 1);
                    return 0;
                }
            }
        }
    } else if (verify && check(false) == kNaWordNone) {
        return 0;
    }
    const int32_t reach = window + near + 1;

    if (!word_params->ungapped_extension) {
        // Without an ungapped stage the word itself is the seed. If it is not saved, the diagonal
        // keeps its previous state.
        if (!TOVIN_SaveInitialHit(list, q, s, nullptr))
            return 0;
        diags.set(d, {s_end, true, 0}, now, reach);
        return 1;
    }
    const TovinContextInfo& ctx = s_ContextOf(query_info, q);
    const TovinUngappedCutoffs& cut =
        word_params->cutoffs[&ctx - query_info->context_array];
    TovinUngappedHit hit;
    // Short words and matrix-only scoring are extended base by base; the remaining cases use the
    // four-base score table. Both routines expect the drop as a negative number, hence the sign
    // change.
    if (word_params->options->program_number == eProgTovinn
        && (word_params->matrix_only_scoring || w <= 10))
        s_UngappedExtendExact(query, subject, matrix, q, s, -cut.x_dropoff, &hit);
    else
        s_UngappedExtendPacked(query, subject, matrix, q, s + w + extension, s, -cut.x_dropoff,
                               &hit, word_params->nucl_score_table,
                               cut.reduced_nucl_cutoff_score);
    // A pair found across neighbouring diagonals is kept whatever its ungapped score. A lone
    // diagonal has to reach the cutoff, and otherwise its word is recorded as a miss.
    if (!mark && hit.ungapped_score < cut.cutoff_score) {
        record_miss(reach);
        return 0;
    }
    if (!TovinSaveInitHsp(list, hit.query_begin, hit.subject_begin, q, s, hit.span,
                          hit.ungapped_score))
        return 0;
    // Marking the diagonal up to the end of the extension makes later words inside it return at
    // the first test of this function.
    diags.set(d, {hit.subject_begin + hit.span + shift, true, 0}, now, reach);
    return 1;
}

}  // namespace

// ---- word type ----------------------------------------------------------------

int32_t s_CheckWordType(const TOVIN_SequenceBlk* subject, int32_t* q_off, int32_t* s_off,
                        const TovinSeqLoc* masked_ranges, const TovinQueryInfo* query_info,
                        int32_t s_range_end, int32_t w, int32_t l,
                        const LookupTableWrap* wrap, Boolean check_double, int32_t* extended)
{
    *extended = 0;
    // Nothing but the lookup word itself could be checked, so masks and double words play no part
    // when the widths are equal.
    if (w == l)
        return kNaWordSingle;
    const int32_t q = *q_off, s = *s_off;
    const TovinContextInfo& ctx = s_ContextOf(query_info, q);
    // Bases by which the end of the word may move right without leaving its context or the subject
    // range. It is negative when the word already runs past one of them.
    const int32_t max_ext =
        std::min(ctx.query_offset + ctx.context_length - (q + w), s_range_end - (s + w));
    auto has = [&](int32_t sp, int32_t qp) {
        return wrap->has_offset(wrap, s_SubjectWord(subject, sp, l), qp);
    };
    int32_t ext = 0;
    if (masked_ranges && wrap->has_offset) {
        // The query was masked for the table only: the word counts only
        // where its lookup words are all in the table.  A word that runs
        // past its context or the subject range is none (and its lookup
        // words could not be read).
        if (max_ext < 0 || !has(s + w - l, q + w - l))
            return kNaWordNone;
        int32_t shift = 0;
        // Moves right to the first position whose lookup word is in the table, which skips a
        // masked start. Keeping shift within max_ext keeps the whole shifted word inside its
        // limits.
        while (shift <= max_ext && !has(s + shift, q + shift))
            ++shift;
        if (shift > max_ext)
            return kNaWordNone;
        const int32_t s2 = s + shift, q2 = q + shift;
        // Tests lookup words from the end backwards in steps of l. The one at s2 passed above, so
        // the word is covered without gaps: with w = 28 and l = 11 the tests are at s2 + 17 and s2
        // + 6.
        for (int32_t p = s2 + w - l; p > s2; p -= l)
            if (!has(p, q2 + (p - s2)))
                return kNaWordNone;
        ext = shift;
        *q_off = q2;
        *s_off = s2;
    }
    *extended = ext;
    if (!check_double || !wrap->has_offset)
        return kNaWordSingle;
    const int32_t before = ext;
    // One further word length past the possibly shifted end is enough to make a double word, so
    // the search stops there or at max_ext.
    const int32_t limit = std::min(max_ext, w + ext);
    while (ext + l <= limit && has(s + w + ext, q + w + ext))
        ext += l;
    // Fewer than l bases may remain, or the next whole lookup word may be absent. The end then
    // moves one base at a time, testing the lookup word that ends on the new base. With w = 11 and
    // l = 8, a first step to 8 is followed by words starting at s + 12, s + 13 and s + 14.
    while (ext < limit) {
        if (!has(s + w + ext + 1 - l, q + w + ext + 1 - l)) {
            *extended = ext;
            return kNaWordSingle;
        }
        ++ext;
    }
    *extended = ext;
    // Reaching the limit proves a double word only if max_ext left room for a full second word; a
    // limit cut short by the context or range end gives a single one.
    return w + before <= max_ext ? kNaWordDouble : kNaWordSingle;
}

int32_t s_DiagTableExtendHit(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                             int32_t q_off, int32_t s_off, const TovinSeqLoc* masked_ranges,
                             const TovinQueryInfo* query_info, int32_t s_range_end,
                             int32_t word_size, int32_t lut_word_length,
                             const LookupTableWrap* lookup_wrap,
                             const TovinInitialWordParameters* word_params, int32_t** matrix,
                             DiagonalTable* diag_table, TovinInitHitList* init_hitlist,
                             Boolean check_masks)
{
    return s_ExtendHit(query, subject, q_off, s_off, masked_ranges, query_info, s_range_end,
                       word_size, lut_word_length, lookup_wrap, word_params, matrix,
                       STableDiags{diag_table}, init_hitlist, check_masks);
}

int32_t s_DiagHashExtendHit(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                            int32_t q_off, int32_t s_off, const TovinSeqLoc* masked_ranges,
                            const TovinQueryInfo* query_info, int32_t s_range_end,
                            int32_t word_size, int32_t lut_word_length,
                            const LookupTableWrap* lookup_wrap,
                            const TovinInitialWordParameters* word_params, int32_t** matrix,
                            DiagonalHash* hash_table, TovinInitHitList* init_hitlist,
                            Boolean check_masks)
{
    return s_ExtendHit(query, subject, q_off, s_off, masked_ranges, query_info, s_range_end,
                       word_size, lut_word_length, lookup_wrap, word_params, matrix,
                       SHashDiags{hash_table}, init_hitlist, check_masks);
}

// ---- ungapped extension ---------------------------------------------------------

void s_UngappedExtendExact(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                           int32_t** matrix, int32_t q_off, int32_t s_off, int32_t x_drop,
                           TovinUngappedHit* out)
{
    const uint8_t* qs = query->sequence;
    // score holds the change since the best point so far, and total the sum of the gains. Moving
    // start only on a gain drops a losing tail: steps of +1, -3, +1 leave total at 1 and start at
    // the first base.
    int32_t total = 0, score = 0, start = q_off;
    const int32_t left = std::min(q_off, s_off);
    for (int32_t i = 1; i <= left; ++i) {
        score += matrix[qs[q_off - i]][s_SubjectBase(subject, s_off - i)];
        if (score > 0) {
            total += score;
            score = 0;
            start = q_off - i;
        } else if (score < x_drop) {
            // x_drop is negative, so the walk ends once the score has fallen by more than the
            // allowed drop below its best.
            break;
        }
    }
    out->query_begin = start;
    out->subject_begin = s_off - (q_off - start);
    // The right walk begins with the base at q_off, which the left walk left out, so no base is
    // scored twice. total carries over and becomes the score of both sides.
    int32_t end = q_off, threshold = x_drop;
    score = 0;
    const int32_t right = std::min(query->length - q_off, subject->length - s_off);
    for (int32_t i = 0; i < right; ++i) {
        score += matrix[qs[q_off + i]][s_SubjectBase(subject, s_off + i)];
        if (score > 0) {
            total += score;
            score = 0;
            end = q_off + i + 1;
            // After a gain, the walk also stops once the whole extension would fall below zero.
            // With x_drop = -20 and total = 5 the limit is -5; it returns to -20 when total
            // reaches 20.
            threshold = std::max(x_drop, -total);
        } else if (score < threshold) {
            break;
        }
    }
    out->span = end - out->query_begin;
    out->ungapped_score = total;
}

void s_UngappedExtendPacked(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                            int32_t** matrix, int32_t q_off, int32_t s_match_end, int32_t s_off,
                            int32_t x_drop, TovinUngappedHit* out, const int32_t* score_table,
                            int32_t reduced_cutoff)
{
    const uint8_t* qs = query->sequence;
    const uint8_t* ss = subject->sequence;
    // Rounds the start up to a subject byte so that both directions compare whole bytes. For s_off
    // = 5, u is 3 and the blocks meet at sp = 8; an aligned start stays where it is.
    const int32_t u = (4 - s_off % 4) % 4;
    const int32_t qp = q_off + u, sp = s_off + u;
    auto pack = [&](int32_t at) {
        return static_cast<uint8_t>((qs[at] << 6) | (qs[at + 1] << 4) | (qs[at + 2] << 2)
                                    | qs[at + 3]);
    };
    int32_t total = 0, score = 0, start = qp;
    const int32_t left_blocks = std::min(qp, sp) / 4;
    for (int32_t k = 1; k <= left_blocks; ++k) {
        // The table is indexed by the XOR of the two packed bytes, so one lookup scores four bases
        // by which of them differ.
        score += score_table[pack(qp - 4 * k) ^ ss[sp / 4 - k]];
        if (score > 0) {
            total += score;
            score = 0;
            start = qp - 4 * k;
        } else if (score < x_drop) {
            break;
        }
    }
    int32_t end = qp, threshold = x_drop;
    score = 0;
    // Only complete blocks are read, so up to three bases at either end of the sequences stay
    // unscored.
    const int32_t right_blocks = std::min(query->length - qp, subject->length - sp) / 4;
    for (int32_t k = 0; k < right_blocks; ++k) {
        score += score_table[pack(qp + 4 * k) ^ ss[sp / 4 + k]];
        if (score > 0) {
            total += score;
            score = 0;
            // Points to the last base of the block, not past it as in s_UngappedExtendExact, which
            // is why the span below adds 1.
            end = qp + 4 * k + 3;
            threshold = std::max(x_drop, -total);
        } else if (score < threshold) {
            break;
        }
    }
    // Block scores are coarse, since a run can start or stop inside a block. An extension that
    // looks good enough is therefore redone base by base from the original start, and the rest
    // keep the rough result.
    if (total >= reduced_cutoff) {
        s_UngappedExtendExact(query, subject, matrix, q_off, s_off, x_drop, out);
        return;
    }
    out->query_begin = start;
    out->subject_begin = sp - (qp - start);
    out->ungapped_score = total;
    // The span reaches at least to the end of the match passed in, even if the scored blocks ended
    // earlier.
    out->span = std::max(s_match_end - out->subject_begin, end - start + 1);
}

// ---- choice and word finder -------------------------------------------------------

void TovinChooseNaExtend(LookupTableWrap* wrap)
{
    // Byte-wise verification pays only if width and advance are both multiples of 4, which keeps a
    // scan that starts on a byte on byte boundaries. Width 8 with advance 4 gets the aligned
    // routine; width 11 does not.
    auto pick = [](int32_t w, int32_t l, int32_t a) -> TovinNaExtendType {
        if (l == w)
            return s_ExtendHitsNoCheck;
        return (l % 4 || a % 4) ? s_ExtendHitsUnaligned : s_ExtendHitsAligned;
    };
    switch (wrap->kind) {
    case eLookupMQ: {
        auto* t = static_cast<TovinMQLookupTable*>(wrap->table);
        // s_CheckWordType relies on this callback to look up words again; while it is null,
        // neither masks nor double words are examined. This function therefore has to run before
        // TovinNaWordFinder.
        wrap->has_offset = s_MQTableHasOffset;
        t->extend_routine = t->is_discontiguous
            ? s_ExtendHitsNoCheck
            : pick(t->word_size, t->lookup_word_size, t->scan_advance);
        break;
    }
    case eLookupSmallNa: {
        auto* t = static_cast<TovinSmallNaLookupTable*>(wrap->table);
        wrap->has_offset = s_SmallNaTableHasOffset;
        const int32_t w = t->word_size, l = t->lookup_word_size, a = t->scan_advance;
        // For w = 11, l = 8 and advance 4, three bases remain and the single-byte routine is
        // chosen. For w = 16 with l = 8 eight remain, more than one byte can hold, so the general
        // routine is used.
        t->extend_routine = l == w                          ? s_ExtendHitsNoCheck
            : (l % 4 || a % 4 || w - l > 4) ? s_SmallExtendHits
                                            : s_SmallExtendHitsAligned;
        break;
    }
    case eLookupNaHash:
        break;  // its seeds are taken by the read mapper's finders
    case eLookupNa: {
        auto* t = static_cast<TovinNaLookupTable*>(wrap->table);
        wrap->has_offset = s_NaTableHasOffset;
        t->extend_routine = pick(t->word_size, t->lookup_word_size, t->scan_advance);
        break;
    }
    default:
        break;
    }
}

int16_t TovinNaWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                          const TovinQueryInfo* query_info, const LookupTableWrap* wrap,
                          int32_t** matrix, const TovinInitialWordParameters* word_params,
                          Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs, int32_t max_hits,
                          TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats)
{
    const SNaTableView v = s_View(wrap);
    TovinScanSubjectType scan = v.scan;
    TovinNaExtendType extend = v.extend;
    // A table without a scan or extend routine ends the search here, before the hit list, the
    // statistics or the diagonals are touched.
    if (!scan || !extend)
        return 0;
    const int32_t l = v.lut_width, w = v.word_size;
    SSeqRange whole{0, subject->length};
    const SSeqRange* ranges = &whole;
    int32_t num_ranges = 1;
    int32_t skip = 0;
    // Unmasked ranges can start at any base, so routines that count on byte-aligned hits are
    // replaced by ones that accept any position. A discontiguous table keeps its own scan and
    // extend routines.
    if (subject->masking_type != 0 && subject->seq_ranges && subject->num_seq_ranges > 0) {
        ranges = subject->seq_ranges;
        num_ranges = subject->num_seq_ranges;
        if (!s_IsDiscontiguous(wrap)) {
            scan = TovinChooseNucleotideScanSubjectAny(wrap);
            if (extend != s_ExtendHitsNoCheck)
                extend = wrap->kind == eLookupSmallNa ? s_SmallExtendHits
                                                           : s_ExtendHitsUnaligned;
            // Verification may move a word up to w - l bases left, so scanning starts that much
            // later and the word stays inside its range. With w = 11 and l = 8, a lookup hit at
            // left + 3 can still give a word starting at left.
            skip = w - l;
        }
    }
    int32_t hits_total = 0, saved_total = 0;
    for (int32_t r = 0; r < num_ranges; ++r) {
        // The last element is the final position where a lookup word fits: for a right end of 100
        // and l = 8 it is 92. A masked range shorter than w makes the start exceed it and is
        // skipped.
        int32_t scan_range[3] = {r, ranges[r].left + skip, ranges[r].right - l};
        while (scan_range[1] <= scan_range[2]) {
            // The buffer is reused by each call, so its hits are extended before the next scan.
            // The diagonal rules need earlier hits to be recorded before later ones are judged.
            const int32_t hits = scan(wrap, subject, offset_pairs, max_hits, scan_range);
            if (hits <= 0)
                break;  // range done, or a scanner that cannot go on
            hits_total += hits;
            saved_total += extend(offset_pairs, hits, word_params, wrap, query, subject, matrix,
                                  query_info, ewp, init_hitlist,
                                  static_cast<uint32_t>(scan_range[2] + l));
        }
    }
    // Called once after the last range, not between ranges, so words in different ranges of one
    // subject share their diagonal state.
    Tovin_ExtendWordExit(ewp, subject->length);
    Tovin_UngappedStatsUpdate(ungapped_stats, hits_total, saved_total, init_hitlist->hit_count);
    // Seeds saved without an ungapped stage carry no score, so their list is left in the order in
    // which they were found.
    if (word_params->ungapped_extension)
        Tovin_InitHitListSortByScore(init_hitlist);
    return 0;
}

}  // namespace vorn
