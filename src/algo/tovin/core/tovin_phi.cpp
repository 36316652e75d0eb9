/*
 * Compiles a PHI pattern into bit masks and finds its occurrences in queries and subjects. Parsing
 * gives one entry per position, variable wildcards are expanded into alternatives laid end to end,
 * and the total length decides between one machine word, several words, or segments that are found
 * separately and joined. The scans keep a set of open pattern positions as bits and advance it
 * with each residue, or with four packed bases at a time through tables. Hits travel as pairs of
 * integers, end before start, so counts returned by the scans are twice the number of occurrences.
 */
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>

#include "tovin_phi_private.hpp"
#include "tovin_text.hpp"

#include <algorithm>
#include <vector>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

const char kBracketMessage[] = "pattern description has a non-alphabeticcharacter inside a bracket";
// The bits of an int32_t that carry pattern positions; shifts can push a bit above them, and this
// mask removes it.
const uint32_t kWordBits = (1u << kPHIBitsPerWord) - 1;

/// Masks of one residue code per byte, or of packed two-bit bases.
struct SByteResidues {
    const uint8_t* seq;
    uint8_t operator()(int32_t i) const { return seq[i]; }
};
// Four bases share a byte, with the first in the highest two bits. In the byte 00 01 10 11, offset
// 1 shifts by 4 and yields 1. The DNA tables below rely on the same order.
struct SPackedBases {
    const uint8_t* seq;
    uint8_t operator()(int32_t i) const { return (seq[i >> 2] >> (2 * (3 - (i & 3)))) & 3; }
};

/// The parsed pattern before expansion.
struct SParsed {
    // A non-negative entry is the set of residues admitted at that position, one bit per residue
    // code. A negative entry -d is a gap of 0 to d further residues.
    int32_t pos[kPHIMaxPatternLength];
    int32_t n = 0;
    double  probability = 1.0;
    int32_t min_length = 0;
    int32_t max_variants = 1;
};

// Always returns -1, so a caller can report and leave in one statement; without a message list the
// text is dropped.
int s_Fail(Tovin_Message** messages, const char* text)
{
    if (messages)
        Tovin_MessageWrite(messages, eSeverityWarning, kTovinMessageNoContext, text);
    return -1;
}

/// Mask and probability of one letter.
void s_LetterMask(char c, Boolean is_dna, const double* freq, int32_t* mask, double* p)
{
    // Tested before the alphabet, so U acts alike in both. Its probability of 1 leaves the product
    // for the whole pattern unchanged.
    if (c == 'U') {
        *mask = kPHIAnyU;
        *p = 1.0;
        return;
    }
    if (is_dna) {
        // A four-bit code is the set of two-bit bases it stands for.
        *mask = IUPACNA_TO_VORN4NA[static_cast<uint8_t>(c)];
        *p = 0.0;
        // Sums the frequencies of the admitted bases: a code for two bases at 0.25 each gets 0.5.
        for (int b = 0; b < 4; ++b)
            if (*mask & (1 << b))
                *p += freq[b];
        return;
    }
    const int code = AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(c)];
    *mask = 1 << code;
    *p = freq[code];
}

bool s_IsStop(char c) { return c == '\0' || c == '\n' || c == '\r'; }
// Separators carry no position. The signs < and > are skipped too, so they do not tie a pattern to
// an end of the sequence.
bool s_IsSkipped(char c) { return c == ' ' || c == '-' || c == '.' || c == '<' || c == '>'; }

/// Reads the letters of a set up to `close`; -1 on a non-letter.
int s_ReadSet(const char* text, size_t* i, char close, Boolean is_dna, const double* freq,
              int32_t* mask, double* p)
{
    *mask = 0;
    *p = 0.0;
    // Starts with *i on the opening bracket and ends with it on the closing one, which the loop of
    // s_Parse then steps over. An unclosed set ends at the terminator, which is not a letter.
    for (++*i;; ++*i) {
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(text[*i])));
        if (c == close)
            return 0;
        if (c < 'A' || c > 'Z')
            return -1;
        int32_t m;
        double q;
        s_LetterMask(c, is_dna, freq, &m, &q);
        *mask |= m;
        *p += q;
    }
}

/// Reads a decimal number of at most 4 digits at text[*i]; -1 without one.
int s_ReadCount(const char* text, size_t* i)
{
    int value = 0, digits = 0;
    // A fifth digit is left unread, so the caller finds it where it expects a bracket or comma and
    // rejects the count. The limit also keeps the value far from overflow.
    while (isdigit(static_cast<unsigned char>(text[*i])) && digits < 4) {
        value = value * 10 + (text[*i] - '0');
        ++*i;
        ++digits;
    }
    return digits ? value : -1;
}

// Reads the text once, adding entries, minimum length and probability as it goes, then trims
// variable wildcards at the ends. On failure out may be partly filled and must not be used.
int s_Parse(const char* text, Boolean is_dna, const double* freq, SParsed* out,
            Tovin_Message** messages)
{
    // The running number of ways to place the variable wildcards met so far; max_variants keeps
    // its peak.
    int32_t variants = 1, previous_mask = -1;
    for (size_t i = 0; !s_IsStop(text[i]); ++i) {
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
        if (s_IsSkipped(c))
            continue;
        int32_t mask;
        double p;
        bool residue_set = true;
        if (c == '[' || c == '{') {
            if (s_ReadSet(text, &i, c == '[' ? ']' : '}', is_dna, freq, &mask, &p))
                return s_Fail(messages, kBracketMessage);
            if (c == '{') {
                // Braces exclude residues, so both the set and its probability are turned into
                // their complement.
                mask = kPHIAnyResidue & ~mask;
                p = 1.0 - p;
            }
        } else if (c == 'X') {
            residue_set = false;
            mask = kPHIAnyResidue;
            p = 1.0;
            const char* close = text[i + 1] == '(' ? strchr(text + i + 1, ')') : nullptr;
            const char* comma = close ? strchr(text + i + 1, ',') : nullptr;
            // Only a comma inside the brackets makes a range; X(3) falls through to the repeat
            // count below. For X(2,5) two wildcard entries and a -3 are stored, the minimum length
            // grows by 2, the probability is multiplied by 3 and the variants by 4.
            if (comma && comma < close) {
                size_t j = i + 2;
                const int a = s_ReadCount(text, &j);
                const int b = text[j] == ',' ? (++j, s_ReadCount(text, &j)) : -1;
                // The last test demands that the second number ends right at the bracket, which
                // rejects stray characters.
                if (a < 0 || b < a || text + j != close)
                    return s_Fail(messages, "pattern description has a malformed wildcard range");
                if (out->n + a + (b > a) > kPHIMaxPatternLength - 1)
                    return s_Fail(messages, "Pattern too long");
                for (int k = 0; k < a; ++k)
                    out->pos[out->n++] = kPHIAnyResidue;
                out->min_length += a;
                if (b > a) {
                    // A fixed range X(a,a) is a plain repeat and keeps the probability.
                    out->pos[out->n++] = -(b - a);
                    out->probability *= b - a;
                    // The count is only compared with the bits of a word,
                    // so it may stop growing at the largest value it holds.
                    variants = static_cast<int32_t>(std::min<int64_t>(
                        int64_t(variants) * (b - a + 1), INT32_MAX));
                    out->max_variants = std::max(out->max_variants, variants);
                }
                // Points at the closing bracket; the loop increment moves past it.
                i = close - text;
                continue;
            }
        } else if (c >= 'A' && c <= 'Z') {
            s_LetterMask(c, is_dna, freq, &mask, &p);
            residue_set = c != 'U';
        } else {
            return s_Fail(messages, TovinFormat("pattern description has an unexpected "
                                                "character '%c'", c).c_str());
        }
        if (residue_set) {
            // Two residue sets in a row with nothing in common restart the count of variants.
            // Wildcards and U are not remembered as the previous set.
            if (previous_mask >= 0 && (previous_mask & mask) == 0)
                variants = 1;
            previous_mask = mask;
        }
        int repeat = 1;
        if (text[i + 1] == '(') {
            size_t j = i + 2;
            repeat = s_ReadCount(text, &j);
            if (repeat < 0 || text[j] != ')')
                return s_Fail(messages, "pattern description has a malformed repeat count");
            i = j;
        }
        // A range takes a single entry whatever its width, but a repeat takes one entry per copy,
        // so A(3) adds three. A count of 0 adds none and leaves the probability as it is.
        if (out->n + repeat > kPHIMaxPatternLength - 1)
            return s_Fail(messages, "Pattern is too long");
        for (int k = 0; k < repeat; ++k)
            out->pos[out->n++] = mask;
        out->min_length += repeat;
        out->probability *= pow(p, repeat);
    }
    // Variable wildcards at either end of the pattern change nothing it matches.
    while (out->n > 0 && out->pos[out->n - 1] < 0)
        --out->n;
    int lead = 0;
    while (lead < out->n && out->pos[lead] == kPHIAnyResidue)
        ++lead;
    // Removes a variable wildcard that follows nothing but plain wildcards: X(2,5)-A is stored as
    // any, any, -3, A and becomes any, any, A. The fixed part stays, because it still demands two
    // residues before the A.
    if (lead < out->n && out->pos[lead] < 0) {
        int end = lead + 1;
        while (end < out->n && out->pos[end] <= 0)
            ++end;
        std::copy(out->pos + end, out->pos + out->n, out->pos + lead);
        out->n -= end - lead;
    }
    if (out->n == 0)
        return s_Fail(messages, "pattern description is empty");
    // The factors for variable wildcards can lift the product above 1.
    out->probability = std::min(out->probability, 1.0);
    return 0;
}

/// Expanded alternatives, one after another, with their end marks.
struct SExpansion {
    int32_t pos[kPHIMaxPatternLength];
    bool    end[kPHIMaxPatternLength];
    int32_t n = 0;
};

// Copies fixed entries to the prefix, then calls itself once per width of the next variable entry.
// A-X(0,2)-C yields AXC, AC and AXXC, nine positions with end marks at 2, 4 and 8. False means the
// result does not fit, and out then holds only part of the alternatives.
bool s_Expand(const SParsed& parsed, int from, int32_t* prefix, int prefix_len, SExpansion* out)
{
    int i = from;
    while (i < parsed.n && parsed.pos[i] >= 0) {
        if (prefix_len >= kPHIMaxPatternLength)
            return false;
        prefix[prefix_len++] = parsed.pos[i++];
    }
    if (i == parsed.n) {
        if (out->n + prefix_len >= kPHIMaxPatternLength)
            return false;
        std::copy(prefix, prefix + prefix_len, out->pos + out->n);
        std::fill(out->end + out->n, out->end + out->n + prefix_len, false);
        out->n += prefix_len;
        // Trimming in s_Parse leaves a fixed entry at the front, so each alternative has at least
        // one position to mark.
        out->end[out->n - 1] = true;
        return true;
    }
    const int k = -parsed.pos[i];
    for (int choice = 0; choice <= k; ++choice) {
        // Choices in the order 1, 0, 2, 3, ..., k.
        const int w = choice == 0 ? 1 : choice == 1 ? 0 : choice;
        if (prefix_len + w > kPHIMaxPatternLength)
            return false;
        // The prefix is shared by all choices; each call writes only beyond its own prefix_len, so
        // the part before it survives for the next choice.
        std::fill(prefix + prefix_len, prefix + prefix_len + w, kPHIAnyResidue);
        if (!s_Expand(parsed, i + 1, prefix, prefix_len + w, out))
            return false;
    }
    return true;
}

// Turns the table round: bit j of masks[r] says that position j admits residue r. For A-[AC] the
// mask of A is 11 and that of C is 10 in binary. The length n must fit in one word.
void s_FillPositionMasks(const int32_t* pos, int32_t n, int32_t* masks)
{
    for (int r = 0; r < kPHIAlphabetSize; ++r) {
        uint32_t bits = 0;
        for (int j = 0; j < n; ++j)
            if (pos[j] & (1 << r))
                bits |= 1u << j;
        masks[r] = static_cast<int32_t>(bits);
    }
}

/// 0, or -1 when the tables cannot be allocated.
int s_NewDnaTables(int count, SPHIDnaTables** tables)
{
    *tables = static_cast<SPHIDnaTables*>(calloc(count > 0 ? count : 1, sizeof(SPHIDnaTables)));
    // Asking for at least one element above keeps a null result meaning only that memory ran out.
    return *tables ? 0 : -1;
}

// Spreads the expanded positions over words, position j going to bit j % kPHIBitsPerWord of word j
// / kPHIBitsPerWord. It only sets bits, so the masks have to be zero beforehand.
void s_BuildWords(const SExpansion& e, SPHIPatternSearchBlk* blk)
{
    SPHIMultiWordItems* mw = blk->multi_word;
    mw->num_words = (e.n - 1) / kPHIBitsPerWord + 1;
    for (int j = 0; j < e.n; ++j) {
        const int w = j / kPHIBitsPerWord, bit = j % kPHIBitsPerWord;
        if (e.end[j])
            mw->word_match_masks[w] |= 1 << bit;
        for (int r = 0; r < kPHIAlphabetSize; ++r)
            if (e.pos[j] & (1 << r))
                mw->word_letter_masks[r][w] |= 1 << bit;
    }
}

// Cuts the unexpanded pattern at variable wildcards and wherever a run fills a word. Unlike in
// s_BuildWords, each entry of word_match_masks here belongs to a whole segment. What is allocated
// hangs on blk and is released with it, also after a failure.
int s_BuildSegments(const SParsed& parsed, SPHIPatternSearchBlk* blk, Tovin_Message** messages)
{
    SPHIMultiWordItems* mw = blk->multi_word;
    SPHISegmentItems* seg = mw->segments =
        static_cast<SPHISegmentItems*>(calloc(1, sizeof(SPHISegmentItems)));
    if (!seg)
        return -1;
    int k = 0, start = 0;
    // Above any possible specificity, so the first segment is always taken. The strict comparison
    // below keeps the earlier segment on a tie.
    double best = 2.0;
    for (int i = 0; i <= parsed.n; ++i) {
        const bool at_end = i == parsed.n;
        const bool variable = !at_end && parsed.pos[i] < 0;
        // At a full word the cut falls before entry i, which then opens the next segment with no
        // extra spacing. For A-C-X(0,3)-D the segments have lengths 2 and 1, with a spacing of 3
        // after the first.
        if (!at_end && !variable && i - start < kPHIBitsPerWord)
            continue;
        const int len = i - start;
        if (len > 0) {
            if (k == kPHIMaxSegments)
                return s_Fail(messages, "Pattern is too long");
            seg->segment_length[k] = len;
            // A segment is a single alternative, so only its last position is an end mark.
            mw->word_match_masks[k] = 1 << (len - 1);
            s_FillPositionMasks(parsed.pos + start, len, mw->segment_masks[k]);
            double specificity = 1.0;
            for (int j = start; j < i; ++j) {
                int admitted = 0;
                for (int r = 0; r < kPHIAlphabetSize; ++r)
                    admitted += (parsed.pos[j] >> r) & 1;
                // The share of the alphabet admitted at each position, multiplied up; the smallest
                // product marks the segment expected to occur least often.
                specificity *= admitted / static_cast<double>(kPHIAlphabetSize);
            }
            if (specificity < best) {
                best = specificity;
                seg->rarest_segment = k;
            }
            ++k;
        }
        // Adjacent variable entries add up to one spacing.
        if (variable && k > 0)
            seg->segment_spacing[k - 1] += -parsed.pos[i];
        start = variable ? i + 1 : i;
    }
    mw->num_words = k;
    seg->num_positions = parsed.n;
    return 0;
}

// Writes two integers without a bounds test, so callers check that count + 2 fits first.
int32_t s_AddHit(int32_t* hits, int32_t count, int32_t end, int32_t start)
{
    hits[count] = end;
    hits[count + 1] = start;
    return count + 2;
}

/// One-word scan of [from, from + len) of `seq`; offsets are of `seq`.
template <class TResidues>
int32_t s_ScanOneWord(int32_t* hits, int32_t capacity, TResidues seq, int32_t from, int32_t len,
                      uint32_t match, const int32_t* masks)
{
    int32_t count = 0;
    uint32_t s = 0;
    // Opens bit 0 and the bit after each end mark, which are the first positions of the
    // alternatives. End marks at bits 2 and 4 give starts at 0, 3 and 5; the last one belongs to
    // no position and is masked out.
    const uint32_t starts = 2 * match + 1;
    for (int32_t i = from; i < from + len && count + 2 <= capacity; ++i) {
        // Moves each partial match on by one position, opens new ones, and keeps those that admit
        // the current residue.
        s = ((s << 1) | starts) & static_cast<uint32_t>(masks[seq(i)]);
        if (s & match) {
            int32_t q, h;
            // Only the lowest end mark is reported, so at most one hit ends at each offset and the
            // order of alternatives in s_Expand decides which. With marks at 2 and 4 and a match
            // on 4, the length is 4 - 2 = 2, so a hit ending at 10 starts at 9.
            _PHIGetRightOneBits(static_cast<int32_t>(s), static_cast<int32_t>(match), &q, &h);
            count = s_AddHit(hits, count, i, i - (q - h) + 1);
        }
    }
    return count;
}

/// Whether a one-word pattern can be scanned a byte at a time: every
/// alternative has at least four positions, so that no occurrence starts
/// and ends inside one byte and at most one end mark lies within four
/// positions of any state bit.
bool s_FitsByteScan(uint32_t match)
{
    int32_t previous = -1;
    for (int32_t i = 0; i < kPHIBitsPerWord; ++i) {
        if (!(match & (1u << i)))
            continue;
        // Starting from -1 makes the first alternative count from bit 0: a mark at bit 3 means
        // four positions and passes, a mark at bit 2 fails.
        if (i - previous < 4)
            return false;
        previous = i;
    }
    return previous >= 0;
}

/// The tables of a one-word nucleotide pattern.  The state of the scan is
/// the set of positions that may match the next base (the matched
/// positions shifted by one, with the alternatives' starts added).  Over a
/// byte that state maps to ((state << 4) | starts within four positions) &
/// state_table, where state_table is the state after the byte from every
/// position open; end_table keeps the state bits from which the byte's
/// bases run on to an end mark.
void s_BuildDnaTables(uint32_t match, const int32_t* masks, SPHIDnaTables* tables)
{
    const uint32_t starts = 2 * match + 1;
    for (int byte = 0; byte < 256; ++byte) {
        uint32_t M[4];
        // Takes the base in the highest bits first, the order in which SPackedBases reads them.
        for (int k = 0; k < 4; ++k)
            M[k] = static_cast<uint32_t>(masks[(byte >> (2 * (3 - k))) & 3]);
        uint32_t state = ~0u;
        for (int k = 0; k < 4; ++k)
            state = ((state & M[k]) << 1) | starts;
        uint32_t reach = 0;  // bits that run on from base k to an end mark
        // Runs from the last base to the first: a bit holds at base k if its position admits that
        // base and either is an end mark or its successor holds at base k + 1.
        for (int k = 3; k >= 0; --k)
            reach = M[k] & (match | (reach >> 1));
        tables->state_table[byte] = static_cast<int32_t>(state & kWordBits);
        tables->end_table[byte] = static_cast<int32_t>(reach);
    }
}

// A start opened k bases ago has moved k bits since, so all recent starts lie in these shifted
// copies. Those whose bases did not match are removed by the state table.
uint32_t s_StartsWithin(uint32_t starts, int positions)
{
    uint32_t bits = 0;
    for (int k = 0; k < positions; ++k)
        bits |= starts << k;
    return bits;
}

/// One-word scan of packed bases [from, from + len) a byte at a time; the
/// pattern must fit the byte scan.
int32_t s_ScanPackedBytes(int32_t* hits, int32_t capacity, const uint8_t* packed, int32_t from,
                          int32_t len, uint32_t match, const SPHIDnaTables* tables)
{
    int32_t count = 0;
    const uint32_t starts = 2 * match + 1;
    const uint32_t four_starts = s_StartsWithin(starts, 4);
    int32_t pos = from;
    const int32_t stop = from + len;
    uint32_t state = starts;
    // The first byte is shared with bases before the range. For r = 1, starts at bases 1 to 3 and
    // the one at the next byte have moved by 3, 2, 1 or 0 bits, hence 5 - r = 4 positions.
    if (const int r = from & 3) {
        // Only the starts at bases r..3 of the first byte carry on; no
        // occurrence of four bases or more ends inside it.
        if (stop < pos - r + 4)
            return 0;
        state = static_cast<uint32_t>(tables->state_table[packed[pos >> 2]])
            & s_StartsWithin(starts, 5 - r);
        pos += 4 - r;
    }
    auto test_ends = [&](uint8_t byte, int bases) {
        // Uses the state before the byte, so it has to run ahead of the state update. Each shift
        // moves the surviving bits on by one base, and a bit that meets a mark at step k ends at
        // base k. ACGT on a byte boundary starts at bit 0 and meets its mark, bit 3, at k = 3.
        uint32_t h = state & static_cast<uint32_t>(tables->end_table[byte]);
        for (int k = 0; k < bases && count + 2 <= capacity; ++k, h <<= 1) {
            if (!(h & match))
                continue;
            int32_t q, previous;
            // Shifting may have pushed bits beyond the pattern word, so they are cut off before
            // the search.
            _PHIGetRightOneBits(static_cast<int32_t>(h & kWordBits),
                                static_cast<int32_t>(match), &q, &previous);
            count = s_AddHit(hits, count, pos + k, pos + k - (q - previous) + 1);
        }
    };
    for (; pos + 4 <= stop && count + 2 <= capacity; pos += 4) {
        const uint8_t byte = packed[pos >> 2];
        test_ends(byte, 4);
        state = ((state << 4) | four_starts) & static_cast<uint32_t>(tables->state_table[byte]);
    }
    // The last byte may hold bases past the range; only the first stop - pos are tested for an
    // end.
    if (pos < stop && count + 2 <= capacity)
        test_ends(packed[pos >> 2], stop - pos);
    return count;
}

/// The one-word scan of a segment or pattern, a byte at a time where the
/// bases are packed and the pattern allows it.
int32_t s_ScanOne(int32_t* hits, int32_t capacity, SByteResidues seq, int32_t from, int32_t len,
                  uint32_t match, const int32_t* masks, const SPHIDnaTables*)
{
    // Residues held one per byte have no packed form, so the table argument plays no part in this
    // overload.
    return s_ScanOneWord(hits, capacity, seq, from, len, match, masks);
}

int32_t s_ScanOne(int32_t* hits, int32_t capacity, SPackedBases seq, int32_t from, int32_t len,
                  uint32_t match, const int32_t* masks, const SPHIDnaTables* tables)
{
    // Alternatives shorter than four bases, or segments without tables, go base by base, with the
    // same hits as a result.
    if (tables && s_FitsByteScan(match))
        return s_ScanPackedBytes(hits, capacity, seq.seq, from, len, match, tables);
    return s_ScanOneWord(hits, capacity, seq, from, len, match, masks);
}

template <class TResidues>
int32_t s_ScanWords(int32_t* hits, int32_t capacity, TResidues seq, int32_t len,
                    const SPHIMultiWordItems* mw)
{
    const int n = mw->num_words;
    int32_t starts[kPHIMaxWords], state[kPHIMaxWords] = {0}, ends[kPHIMaxWords];
    std::copy(mw->word_match_masks, mw->word_match_masks + n, starts);
    // The shift with a carry of 1 does across words what 2 * match + 1 does in one word: it opens
    // bit 0 and the bit after each end mark.
    _PHIPatternWordsLeftShift(starts, 1, n);
    int32_t count = 0;
    for (int32_t i = 0; i < len && count + 2 <= capacity; ++i) {
        const uint8_t r = seq(i);
        _PHIPatternWordsLeftShift(state, 0, n);
        _PHIPatternWordsBitwiseOr(state, starts, n);
        // A code outside the mask table cannot match, not even a wildcard, so it wipes the state
        // and no occurrence can span it.
        if (r >= kPHIAlphabetSize) {
            std::fill(state, state + n, 0);
            continue;
        }
        _PHIPatternWordsBitwiseAnd(state, state, mw->word_letter_masks[r], n);
        if (!_PHIPatternWordsBitwiseAnd(ends, state, mw->word_match_masks, n))
            continue;
        int first, previous;
        PHIMultiWordEnds(ends, mw->word_match_masks, n, &first, &previous);
        count = s_AddHit(hits, count, i, i - (first - previous) + 1);
    }
    return count;
}

/// Continues each partial occurrence by one segment; returns the integers written to `next`.
template <class TResidues>
int32_t s_ContinueSegment(const int32_t* partial, int32_t count, int32_t* next, int32_t* window,
                          TResidues seq, int32_t len, const SPHIMultiWordItems* mw, int k,
                          bool rightward)
{
    // Spacing k - 1 lies before segment k and spacing k after it, which is why the two directions
    // index it differently.
    const SPHISegmentItems* seg = mw->segments;
    const uint32_t match = static_cast<uint32_t>(mw->word_match_masks[k]);
    int32_t written = 0;
    for (int32_t p = 0; p < count && written + 2 <= 2 * kPHIMaxHits; p += 2) {
        const int32_t e = partial[p], b = partial[p + 1];
        int32_t from, wlen;
        if (rightward) {
            // The window holds each placement the spacing allows. With a segment of 3, a spacing
            // of 2 and a partial match ending at 9, it covers 10 to 14, and ends at 12, 13 and 14
            // are possible.
            from = e + 1;
            wlen = std::min(len - from, seg->segment_length[k] + seg->segment_spacing[k - 1]);
        } else {
            from = std::max(0, b - seg->segment_length[k] - seg->segment_spacing[k]);
            wlen = b - from;
        }
        if (wlen <= 0)
            continue;
        // The window may take only as many hits as next still has room for, so the copy below
        // cannot overrun it. One partial match may branch into several.
        const int32_t found =
            s_ScanOne(window, 2 * kPHIMaxHits - written, seq, from, wlen, match,
                      mw->segment_masks[k], mw->dna_tables ? mw->dna_tables + k : nullptr);
        // Going right keeps the start and replaces the end, going left the other way round;
        // residues in the gap between segments are not examined.
        for (int32_t h = 0; h < found; h += 2)
            written = rightward ? s_AddHit(next, written, window[h], b)
                                : s_AddHit(next, written, e, window[h + 1]);
    }
    return written;
}

// Finds the rarest segment first and extends only from its hits, right through the later segments
// and then left through the earlier ones. The fewer hits it has, the less work follows. If memory
// runs out it returns 0, the same as for no hits.
template <class TResidues>
int32_t s_ScanSegments(int32_t* hits, TResidues seq, int32_t len, const SPHIMultiWordItems* mw)
{
    const int32_t room = 2 * kPHIMaxHits;
    // One block for two buffers: the first half alternates with hits as source and target, the
    // second is the window of s_ContinueSegment.
    int32_t* work = static_cast<int32_t*>(malloc(2 * room * sizeof(int32_t)));
    if (!work)
        return 0;
    int32_t* a = hits;
    int32_t* b = work;
    int32_t* window = work + room;
    const int rarest = mw->segments->rarest_segment;
    int32_t count = s_ScanOne(a, room, seq, 0, len,
                              static_cast<uint32_t>(mw->word_match_masks[rarest]),
                              mw->segment_masks[rarest],
                              mw->dna_tables ? mw->dna_tables + rarest : nullptr);
    for (int k = rarest + 1; k < mw->num_words && count > 0; ++k) {
        count = s_ContinueSegment(a, count, b, window, seq, len, mw, k, true);
        std::swap(a, b);
    }
    for (int k = rarest - 1; k >= 0 && count > 0; --k) {
        count = s_ContinueSegment(a, count, b, window, seq, len, mw, k, false);
        std::swap(a, b);
    }
    // After an odd number of swaps the result lies in the work buffer and has to be copied back
    // before that is freed.
    if (a != hits)
        std::copy(a, a + count, hits);
    free(work);
    return count;
}

// Expects hits to have room for 2 * kPHIMaxHits integers, since the scans stop only at that limit.
template <class TResidues>
int32_t s_FindHits(int32_t* hits, TResidues seq, int32_t len, const SPHIPatternSearchBlk* blk)
{
    if (!hits || !seq.seq || !blk || len <= 0)
        return 0;
    switch (blk->pattern_kind) {
    case ePHIPatternFitsWord:
        return s_ScanOne(hits, 2 * kPHIMaxHits, seq, 0, len,
                         static_cast<uint32_t>(blk->one_word->match_mask),
                         blk->one_word->position_masks, blk->one_word->dna_tables);
    case ePHIPatternWords:
        return s_ScanWords(hits, 2 * kPHIMaxHits, seq, len, blk->multi_word);
    default:
        return s_ScanSegments(hits, seq, len, blk->multi_word);
    }
}

}  // namespace

Boolean _PHIGetRightOneBits(int32_t s, int32_t mask, int32_t* right_one,
                            int32_t* right_mask_only)
{
    // Stays -1 when no mask bit comes before the match, so right_one - right_mask_only is the
    // length of the first alternative too. With mask 10100 and s 10000 in binary the results are 4
    // and 2.
    int32_t last = -1;
    for (int i = 0; i < kPHIBitsPerWord; ++i) {
        if (s & mask & (1 << i)) {
            *right_one = i;
            *right_mask_only = last;
            return true;
        }
        if (mask & (1 << i))
            last = i;
    }
    *right_one = 0;
    *right_mask_only = last;
    // Without a common bit the return value is bit 29 of the mask, not simply false, so the result
    // alone does not prove that a match was found.
    return (mask >> 29) & 1;
}

// Shifts in place from the lowest word up. The bit leaving one word enters the next as the carry,
// the argument fills bit 0 of the first, and the bit leaving the last word is returned.
int32_t _PHIPatternWordsLeftShift(int32_t* a, int32_t carry, int32_t num_words)
{
    for (int w = 0; w < num_words; ++w) {
        const uint32_t v = (static_cast<uint32_t>(a[w]) << 1) | (carry & 1);
        carry = (v >> kPHIBitsPerWord) & 1;
        a[w] = static_cast<int32_t>(v & kWordBits);
    }
    return carry;
}

void _PHIPatternWordsBitwiseOr(int32_t* a, const int32_t* b, int32_t num_words)
{
    for (int w = 0; w < num_words; ++w)
        a[w] |= b[w];
}

Boolean _PHIPatternWordsBitwiseAnd(int32_t* result, const int32_t* a, const int32_t* b,
                                   int32_t num_words)
{
    // Goes through every word even after a non-zero one, since callers use the whole result. The
    // result may be the same array as a, as in s_ScanWords.
    Boolean any = false;
    for (int w = 0; w < num_words; ++w) {
        result[w] = a[w] & b[w];
        if (result[w])
            any = true;
    }
    return any;
}

// Accepts a block left half-built by SPHIPatternSearchBlkNew. The tables and segments are freed
// before the structs that point to them.
SPHIPatternSearchBlk* SPHIPatternSearchBlkFree(SPHIPatternSearchBlk* blk)
{
    if (blk) {
        if (blk->one_word)
            free(blk->one_word->dna_tables);
        free(blk->one_word);
        if (blk->multi_word) {
            free(blk->multi_word->segments);
            free(blk->multi_word->dna_tables);
        }
        free(blk->multi_word);
        free(blk->pattern_text);
        free(blk);
    }
    return nullptr;
}

// The block is handed over through *blk_ptr before anything is checked, so after most failures the
// caller holds an incomplete block and still has to free it.
int16_t SPHIPatternSearchBlkNew(const char* pattern, Boolean is_dna, const TovinScoreBlk* sbp,
                                SPHIPatternSearchBlk** blk_ptr, Tovin_Message** messages)
{
    if (!blk_ptr)
        return -1;
    SPHIPatternSearchBlk* blk =
        static_cast<SPHIPatternSearchBlk*>(calloc(1, sizeof(SPHIPatternSearchBlk)));
    *blk_ptr = blk;
    if (!blk || !pattern || !sbp)
        return -1;
    blk->probability = 1.0;
    blk->one_word = static_cast<SPHIOneWordItems*>(calloc(1, sizeof(SPHIOneWordItems)));
    blk->multi_word = static_cast<SPHIMultiWordItems*>(calloc(1, sizeof(SPHIMultiWordItems)));
    blk->pattern_text = TovinMemDupStr(pattern);
    if (!blk->one_word || !blk->multi_word || !blk->pattern_text)
        return -1;
    const size_t length = strlen(pattern);
    if (length >= kPHIMaxPatternLength)
        return s_Fail(messages, TovinFormat("Pattern is too long (%ld but only %ld supported)",
                                            static_cast<long>(length),
                                            static_cast<long>(kPHIMaxPatternLength)).c_str());
    for (char* c = blk->pattern_text; *c; ++c)
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));

    // Codes outside the alphabet range of the score block keep a frequency of zero.
    double freq[256] = {0.0};
    Tovin_ResFreq* rfp = Tovin_ResFreqNew(sbp);
    if (!rfp)
        return -1;
    Tovin_ResFreqStdComp(sbp, rfp);
    for (int i = sbp->alphabet_start; i < sbp->alphabet_start + sbp->alphabet_size && i < 256; ++i)
        freq[i] = rfp->prob[i];
    Tovin_ResFreqFree(rfp);

    SParsed* parsed = new SParsed;
    SExpansion* expansion = new SExpansion;
    int status = s_Parse(blk->pattern_text, is_dna, freq, parsed, messages);
    if (status == 0) {
        blk->probability = parsed->probability;
        blk->min_match_length = parsed->min_length;
        std::copy(parsed->pos, parsed->pos + parsed->n, blk->multi_word->positions);
        int32_t prefix[kPHIMaxPatternLength];
        const bool expanded = s_Expand(*parsed, 0, prefix, 0, expansion);
        // DNA patterns longer than a word go to segments instead of several words, because only
        // the one-word and segment forms have byte tables. Patterns too long to expand also go
        // there, as segments use the parsed form.
        if (!expanded || (is_dna && expansion->n > kPHIBitsPerWord)) {
            blk->pattern_kind = ePHIPatternSegments;
            status = s_BuildSegments(*parsed, blk, messages);
            SPHIMultiWordItems* mw = blk->multi_word;
            if (status == 0 && is_dna && !(status = s_NewDnaTables(mw->num_words, &mw->dna_tables)))
                for (int k = 0; k < mw->num_words; ++k)
                    s_BuildDnaTables(static_cast<uint32_t>(mw->word_match_masks[k]),
                                     mw->segment_masks[k], mw->dna_tables + k);
        } else if (expansion->n > kPHIBitsPerWord) {
            blk->pattern_kind = ePHIPatternWords;
            s_BuildWords(*expansion, blk);
        } else {
            blk->pattern_kind = ePHIPatternFitsWord;
            for (int j = 0; j < expansion->n; ++j)
                if (expansion->end[j])
                    blk->one_word->match_mask |= 1 << j;
            s_FillPositionMasks(expansion->pos, expansion->n, blk->one_word->position_masks);
            if (is_dna && !(status = s_NewDnaTables(1, &blk->one_word->dna_tables)))
                s_BuildDnaTables(static_cast<uint32_t>(blk->one_word->match_mask),
                                 blk->one_word->position_masks, blk->one_word->dna_tables);
            // Many variants can match at the same place, so the pattern is accepted but the user
            // is told.
            if (parsed->max_variants > kPHIBitsPerWord && messages)
                Tovin_MessageWrite(messages, eSeverityWarning, kTovinMessageNoContext,
                                   "Due to variable wildcards pattern is likely to occur too "
                                   "many times in a single sequence\n");
        }
    }
    delete expansion;
    delete parsed;
    return static_cast<int16_t>(status);
}

// For DNA, seq holds four bases per byte while len still counts bases. The return value is the
// number of integers written, two for each occurrence.
int32_t FindPatternHits(int32_t* hits, const uint8_t* seq, int32_t len, Boolean is_dna,
                        const SPHIPatternSearchBlk* blk)
{
    return is_dna ? s_FindHits(hits, SPackedBases{seq}, len, blk)
                  : s_FindHits(hits, SByteResidues{seq}, len, blk);
}

// Looks only at the one-word masks. For a pattern kept in words or segments the end mask is zero,
// so the result is 0.
int32_t _PHITovinFindHitsShort(int32_t* hits, const uint8_t* seq, int32_t len,
                               const SPHIPatternSearchBlk* blk)
{
    if (!hits || !seq || !blk || len <= 0)
        return 0;
    return s_ScanOneWord(hits, 2 * kPHIMaxHits, SByteResidues{seq}, 0, len,
                         static_cast<uint32_t>(blk->one_word->match_mask),
                         blk->one_word->position_masks);
}

// The room doubles from 8 to 16, 32 and so on. If realloc fails, the old array and its entries
// stay valid and the caller is told by false.
static bool s_AppendOccurrence(SPHIQueryInfo* info, int32_t offset, int32_t length)
{
    if (info->num_occurrences == info->capacity) {
        const int capacity = info->capacity > 0 ? 2 * info->capacity : 8;
        void* grown = realloc(info->occurrences, capacity * sizeof(SPHIPatternOccurrence));
        if (!grown)
            return false;
        info->occurrences = static_cast<SPHIPatternOccurrence*>(grown);
        info->capacity = capacity;
    }
    info->occurrences[info->num_occurrences].offset = offset;
    info->occurrences[info->num_occurrences].length = length;
    ++info->num_occurrences;
    return true;
}

// Returns the number of occurrences added, -1 for bad input or lack of memory, or
// kPHIOccupiesWholeQuery. New occurrences are appended to an existing pattern_hits, which stays
// with the query info.
int32_t PHIGetPatternOccurrences(const SPHIPatternSearchBlk* blk,
                                 const TOVIN_SequenceBlk* query, const TovinSeqLoc* ranges,
                                 Boolean /*is_dna*/, TovinQueryInfo* query_info)
{
    if (!blk || !query || !query->sequence || !query_info)
        return -1;
    if (!query_info->pattern_hits && !(query_info->pattern_hits = SPHIQueryInfoNew()))
        return -1;
    SPHIQueryInfo* info = query_info->pattern_hits;
    int32_t* hits = static_cast<int32_t*>(malloc(2 * kPHIMaxHits * sizeof(int32_t)));
    if (!hits)
        return -1;
    int32_t found = 0;
    for (const TovinSeqLoc* loc = ranges; loc; loc = loc->next_loc) {
        // Both limits are inclusive and are cut to the query; a range lying wholly outside it is
        // skipped.
        const int32_t from = std::max(loc->seq_range->left, 0);
        const int32_t to = std::min(loc->seq_range->right, query->length - 1);
        if (to < from)
            continue;
        // Queries hold one residue code per byte, nucleotide ones too.
        const int32_t n = s_FindHits(hits, SByteResidues{query->sequence + from}, to - from + 1,
                                     blk);
        for (int32_t h = 0; h < n; h += 2) {
            // Hits are relative to the range: in one starting at 10, a hit from 4 to 7 becomes
            // offset 14 with length 4.
            const int32_t offset = from + hits[h + 1], length = hits[h] - hits[h + 1] + 1;
            if (offset == 0 && length == query->length) {
                // The search stops at once here, and occurrences found earlier stay in info.
                free(hits);
                return kPHIOccupiesWholeQuery;
            }
            if (s_AppendOccurrence(info, offset, length))
                ++found;
        }
    }
    free(hits);
    return found;
}

// Scans the whole subject in one call and sets *offset to its length to show that nothing is left.
// The offset pointer itself must not be null.
int32_t PHITovinScanSubject(const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk*,
                            const TOVIN_SequenceBlk* subject, int32_t* offset,
                            TovinOffsetPair* offset_pairs, int32_t max_pairs)
{
    if (!lookup_wrap || !subject || !offset_pairs)
        return 0;
    const SPHIPatternSearchBlk* blk = static_cast<const SPHIPatternSearchBlk*>(lookup_wrap->table);
    *offset = subject->length;
    // Kept per thread between calls, so scanning many subjects does not allocate each time and
    // threads do not share hits.
    thread_local std::vector<int32_t> hits(2 * kPHIMaxHits + 2);
    const int32_t found = FindPatternHits(hits.data(), subject->sequence, subject->length,
                                          lookup_wrap->kind == eLookupPhiNa, blk);
    // The caller's array is sized for the longest cell of a word table, not
    // for a scan's occurrences: never write past it.
    int32_t count = 0;
    for (int32_t i = 0; i + 1 < found && count < max_pairs; i += 2, ++count) {
        // The pair is given another use here: q_off holds the start and s_off the end of the
        // occurrence, both in the subject.
        offset_pairs[count].q_off = hits[i + 1];
        offset_pairs[count].s_off = hits[i];
    }
    return count;
}

}  // namespace vorn
