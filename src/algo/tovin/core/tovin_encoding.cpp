/*
 * Keeps the residue code tables and uses them to pack, reverse-complement and translate nucleotide
 * sequences, manages the buffers of a sequence block, and maps between program ids, names,
 * contexts and frames. Translation takes one of two paths: one-byte 4-bit bases go through a
 * reverse-complemented copy for the minus strand, while 2-bit packed bases are read in place with
 * a codon table built for the strand. Both paths write proteins delimited by zero bytes, and those
 * can then be interleaved into a mixed-frame sequence. Ownership inside a block is recorded by its
 * *_allocated flags, which the setters raise and the clean-up functions obey. The packed
 * nucleotide buffer has no flag and is released with its block.
 */
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <cctype>
#include <cstring>

namespace vorn {

// The position in this table is the residue code, so 0 is the gap, 21 is X and 25 is the stop '*'.
// The code constant 21 used further down relies on this order.
const char VORNSTDAA_TO_AMINOACID[28] = {
    '-', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'K', 'L', 'M', 'N',
    'P', 'Q', 'R', 'S', 'T', 'V', 'W', 'X', 'Y', 'Z', 'U', '*', 'O', 'J'};
// The first four codes are A 0, C 1, G 2, T 3, so an unambiguous base fits in two bits and
// complements as 3 minus its code.
const char TOVINNA_TO_IUPACNA[16] = {
    'A', 'C', 'G', 'T', 'R', 'Y', 'M', 'K', 'W', 'S', 'B', 'D', 'H', 'V', 'N', '-'};
// The 4-bit value is a set of bases, one bit each: A 1, C 2, G 4, T 8. R (A or G) is therefore 1 +
// 4 = 5, N is 15 and the gap is the empty set 0.
const uint8_t TOVINNA_TO_VORN4NA[16] = {1, 2, 4, 8, 5, 10, 3, 12, 9, 6, 14, 13, 11, 7, 15, 0};
// Inverse of the table above: R has code 4 there and value 5, and entry 5 here gives 4 back. The
// two must be changed together.
const uint8_t VORN4NA_TO_TOVINNA[16] = {15, 0, 1, 6, 2, 4, 9, 13, 3, 8, 5, 12, 7, 11, 10, 14};

// Indexed by ASCII value, so a character must be below 128 before the lookup. Lower-case letters
// give 0, the gap code, just as unknown characters do.
const uint8_t AMINOACID_TO_VORNSTDAA[128] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 25,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 27, 10, 11, 12, 13, 26,
    14, 15, 16, 17, 18, 24, 19, 20, 21, 22, 23,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

const uint8_t IUPACNA_TO_VORN4NA[128] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  1, 14,  2, 13,  0,  0,  4, 11,  0,  0, 12,  0,  3, 15,  0,
     0,  0,  5,  6,  8,  0,  7,  9,  0, 10,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// Characters without a code give 15, the gap in this alphabet, where the 4-bit table gives 0 for
// the same purpose.
const uint8_t IUPACNA_TO_TOVINNA[128] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15,  0, 10,  1, 11, 15, 15,  2, 12, 15, 15,  7, 15,  6, 14, 15,
    15, 15,  4,  9,  3, 15, 13,  8, 15,  5, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
};

// The zeroed allocation matters: cleared *_allocated flags and null pointers let
// TovinSequenceBlkClean run on a block that was never filled.
int TovinSeqBlkNew(TOVIN_SequenceBlk** blk)
{
    if (!blk)
        return -1;
    *blk = static_cast<TOVIN_SequenceBlk*>(calloc(1, sizeof(TOVIN_SequenceBlk)));
    return *blk ? 0 : -1;
}

// Allocates a block only when *blk is null, otherwise it refills the given one. With a sentinel
// the buffer has one extra byte in front, the block takes ownership of it, and length must not
// count that byte. Without one the sequence is borrowed and stays the caller's to free.
int TovinSetUp_SeqBlkNew(const uint8_t* buffer, int length, TOVIN_SequenceBlk** blk,
                         Boolean with_sentinel)
{
    if (!blk)
        return -1;
    if (!*blk && TovinSeqBlkNew(blk) != 0)
        return -1;
    TOVIN_SequenceBlk* b = *blk;
    uint8_t* buf = const_cast<uint8_t*>(buffer);
    if (with_sentinel) {
        b->sequence_start_allocated = true;
        b->sequence_start = buf;
        b->sequence = buf + 1;
    } else {
        b->sequence = buf;
        b->sequence_start = nullptr;
    }
    // The unmasked pointers share the working buffer at this point, so nomask_allocated stays
    // false; otherwise the clean-up would free one buffer twice.
    b->sequence_start_nomask = b->sequence_start;
    b->sequence_nomask = b->sequence;
    b->nomask_allocated = false;
    b->length = length;
    b->bases_offset = 0;
    return 0;
}

// The buffer must start with a sentinel byte and come from malloc or a relative, because the block
// now owns it. Ownership hangs on the start pointer, since sequence points one byte in and could
// not be passed to free.
int TovinSeqBlkSetSequence(TOVIN_SequenceBlk* blk, const uint8_t* buffer, int length)
{
    if (!blk || !buffer)
        return -1;
    uint8_t* buf = const_cast<uint8_t*>(buffer);
    blk->sequence_start_nomask = blk->sequence_start = buf;
    blk->sequence_nomask = blk->sequence = buf + 1;
    blk->sequence_start_allocated = true;
    blk->nomask_allocated = false;
    blk->oof_sequence = nullptr;
    blk->length = length;
    return 0;
}

// Here the buffer has no leading sentinel, so ownership is recorded on sequence itself. The length
// is left as it was and has to be set separately.
int TovinSeqBlkSetCompressedSequence(TOVIN_SequenceBlk* blk, const uint8_t* buffer)
{
    if (!blk || !buffer)
        return -1;
    blk->sequence = const_cast<uint8_t*>(buffer);
    blk->sequence_allocated = true;
    blk->oof_sequence = nullptr;
    return 0;
}

// Needs blk->length to be set beforehand, because the last range is stretched to it. With copy
// false the block borrows the array, which must outlive it and is also modified by the stretching.
int TovinSeqBlkSetSeqRanges(TOVIN_SequenceBlk* blk, SSeqRange* ranges, uint32_t count,
                            Boolean copy, int mask_type)
{
    if (!blk || !ranges || count == 0)
        return -1;
    if (blk->seq_ranges_allocated) {
        sfree(blk->seq_ranges);
        // Dropping the flag at once keeps a later clean-up from freeing the old array again if the
        // allocation below fails.
        blk->seq_ranges_allocated = false;
    }
    if (copy) {
        SSeqRange* own = static_cast<SSeqRange*>(malloc(count * sizeof(SSeqRange)));
        if (!own)
            return -1;
        memcpy(own, ranges, count * sizeof(SSeqRange));
        blk->seq_ranges = own;
        blk->seq_ranges_allocated = true;
    } else {
        blk->seq_ranges = ranges;
    }
    // The outer ends are forced to cover the whole sequence, with right one past the last base.
    // For length 100, ranges 5-20 and 40-90 become 0-20 and 40-100.
    blk->seq_ranges[0].left = 0;
    blk->seq_ranges[count - 1].right = blk->length;
    blk->num_seq_ranges = static_cast<int>(count);
    blk->masking_type = mask_type;
    return 0;
}

// Releases the buffers whose flags are set and clears those flags, so a second call frees nothing
// more. The block itself, its lower-case mask and its packed nucleotide buffer stay until
// TovinSequenceBlkFree.
void TovinSequenceBlkClean(TOVIN_SequenceBlk* blk)
{
    if (!blk)
        return;
    if (blk->sequence_allocated) {
        sfree(blk->sequence);
        blk->sequence_allocated = false;
    }
    if (blk->sequence_start_allocated) {
        sfree(blk->sequence_start);
        blk->sequence_start_allocated = false;
    }
    if (blk->oof_sequence_allocated) {
        sfree(blk->oof_sequence);
        blk->oof_sequence_allocated = false;
    }
    if (blk->nomask_allocated) {
        sfree(blk->sequence_start_nomask);
        blk->nomask_allocated = false;
    }
    if (blk->seq_ranges_allocated) {
        sfree(blk->seq_ranges);
        blk->seq_ranges_allocated = false;
        blk->num_seq_ranges = 0;
    }
}

// Returns null so that a caller can clear its pointer in the same statement.
TOVIN_SequenceBlk* TovinSequenceBlkFree(TOVIN_SequenceBlk* blk)
{
    if (!blk)
        return nullptr;
    TovinSequenceBlkClean(blk);
    if (blk->lcase_mask_allocated)
        blk->lcase_mask = TovinMaskLocFree(blk->lcase_mask);
    sfree(blk->compressed_nuc_seq_start);
    free(blk);
    return nullptr;
}

// Makes a shallow copy: the pointers are shared and the copy's flags are cleared, so the source
// keeps ownership and must outlive the copy's use. If the allocation fails, *copy stays null,
// which is the sole sign of failure.
void TovinSequenceBlkCopy(TOVIN_SequenceBlk** copy, const TOVIN_SequenceBlk* blk)
{
    if (!copy || !blk)
        return;
    if (!*copy) {
        *copy = static_cast<TOVIN_SequenceBlk*>(malloc(sizeof(TOVIN_SequenceBlk)));
        if (!*copy)
            return;
    }
    **copy = *blk;
    TOVIN_SequenceBlk* c = *copy;
    c->sequence_allocated = c->sequence_start_allocated = c->nomask_allocated = false;
    c->oof_sequence_allocated = c->lcase_mask_allocated = c->seq_ranges_allocated = false;
    // The packed buffer is always freed with its block, so the copy must not point at it.
    c->compressed_nuc_seq = c->compressed_nuc_seq_start = nullptr;
}

// Builds an array in which byte k holds the four bases from k to k + 3, two bits each with the
// first base on top, so any four-base word is one load. For codes 0 1 2 3, byte 0 is 00 01 10 11,
// or 27. Ambiguity codes lose their upper bits, so N (14) is stored as 2.
int TovinCompressTovinnaSequence(TOVIN_SequenceBlk* blk)
{
    if (!blk || !blk->sequence || blk->length < 0)
        return -1;
    const int n = blk->length;
    uint8_t* buf = static_cast<uint8_t*>(calloc(n + 3 > 0 ? n + 3 : 1, 1));
    if (!buf)
        return -1;
    // The old buffer goes only after the new one exists, so a failed allocation leaves the earlier
    // packed data usable.
    sfree(blk->compressed_nuc_seq_start);
    blk->compressed_nuc_seq_start = buf;
    blk->compressed_nuc_seq = buf + 3;
    // Starting at -3 gives words that overlap the start of the sequence; positions outside it
    // count as 0. The data pointer sits three bytes into the buffer to make these negative indexes
    // valid.
    for (int k = -3; k < n; ++k) {
        uint8_t packed = 0;
        for (int i = 0; i < 4; ++i) {
            int pos = k + i;
            uint8_t b = (pos >= 0 && pos < n) ? (blk->sequence[pos] & 3) : 0;
            packed = static_cast<uint8_t>((packed << 2) | b);
        }
        blk->compressed_nuc_seq[k] = packed;
    }
    return 0;
}

// Packs four bases per byte and always adds a last byte that holds the 0 to 3 leftover bases in
// its top bits and their count in the low two. ACGTAC becomes 27 and then 0 + 16 + 2 = 18. An
// empty input gives a single zero byte, and the caller frees the result.
int TOVIN_PackDNA(const uint8_t* buffer, int length, ETovinEncoding encoding, uint8_t** packed)
{
    if (!packed || length < 0 || (!buffer && length > 0))
        return -1;
    uint8_t* out = static_cast<uint8_t*>(calloc(length / 4 + 1, 1));
    if (!out)
        return -1;
    auto base = [&](int i) -> uint8_t {
        uint8_t c = buffer[i];
        // Any encoding other than eTovinEncodingNucleotide is read as 4-bit codes.
        if (encoding != eTovinEncodingNucleotide)
            c = VORN4NA_TO_TOVINNA[c & 15];
        return c & 3;
    };
    int i = 0;
    for (; i + 3 < length; i += 4)
        out[i / 4] = static_cast<uint8_t>((base(i) << 6) | (base(i + 1) << 4)
                                          | (base(i + 2) << 2) | base(i + 3));
    uint8_t last = 0;
    for (int shift = 6; i < length; ++i, shift -= 2)
        last |= static_cast<uint8_t>(base(i) << shift);
    out[length / 4] = static_cast<uint8_t>(last | (length % 4));
    *packed = out;
    return 0;
}

static uint8_t s_Complement4na(uint8_t c)
{
    if (c == kTovinFenceByte)
        return c;
    // Swaps the A bit with the T bit and the C bit with the G bit, which also complements
    // ambiguity sets: R, 5, becomes 10, which is Y. The high nibble is carried over.
    return static_cast<uint8_t>(((c & 1) << 3) | ((c & 8) >> 3) | ((c & 2) << 1)
                                | ((c & 4) >> 1) | (c & 0xF0));
}

// The result has length + 2 bytes with a zero at both ends, so the first base is at index 1. Bases
// 1 2 4 (ACG) give 0 2 4 8 0 (CGT). The caller frees the buffer.
int GetReverseNuclSequence(const uint8_t* seq, int length, uint8_t** rev)
{
    if (!rev || !seq || length < 0)
        return -1;
    uint8_t* out = static_cast<uint8_t*>(malloc(length + 2));
    if (!out)
        return -1;
    out[0] = out[length + 1] = 0;
    for (int i = 0; i < length; ++i)
        out[length - i] = s_Complement4na(seq[i]);
    *rev = out;
    return 0;
}

// TCAG index of each single-base 4-bit bit (A 1, C 2, G 4, T 8).
static const int s_BitToTcag[4] = {2, 1, 3, 0};

// TCAG index of a 4-bit code of one base, -1 for the codes of several.
static const int8_t s_SingleBaseTcag[16] = {-1, 2, 1, -1, 3, -1, -1, -1,
                                            0,  -1, -1, -1, -1, -1, -1, -1};

// gen_code holds 64 residues with bases ranked T 0, C 1, A 2, G 3, so ATG is entry 16 * 2 + 4 * 0
// + 3 = 35.
static uint8_t s_CodonToAa(const uint8_t* codon, const uint8_t* gen_code)
{
    // Codons without ambiguity, nearly all of them, need no enumeration.
    if (codon[0] < 16 && codon[1] < 16 && codon[2] < 16) {
        const int t0 = s_SingleBaseTcag[codon[0]], t1 = s_SingleBaseTcag[codon[1]],
                  t2 = s_SingleBaseTcag[codon[2]];
        // A -1 in any of the three sets the sign bit of the OR, so one comparison rejects codons
        // with an ambiguous or empty base.
        if ((t0 | t1 | t2) >= 0)
            return gen_code[16 * t0 + 4 * t1 + t2];
    }
    // A fence byte in any position makes the whole residue a fence byte, which keeps the boundary
    // visible in the protein.
    if ((codon[0] > 15 || codon[1] > 15 || codon[2] > 15)
        && (codon[0] == kTovinFenceByte || codon[1] == kTovinFenceByte
            || codon[2] == kTovinFenceByte))
        return kTovinFenceByte;
    // Tries every codon the base sets allow and stops at the first disagreement. With the standard
    // code, ATK covers ATG (Met) and ATT (Ile) and so yields 21.
    int residue = -1;
    for (int b0 = 0; b0 < 4; ++b0) {
        if (!(codon[0] & (1 << b0)))
            continue;
        for (int b1 = 0; b1 < 4; ++b1) {
            if (!(codon[1] & (1 << b1)))
                continue;
            for (int b2 = 0; b2 < 4; ++b2) {
                if (!(codon[2] & (1 << b2)))
                    continue;
                int aa = gen_code[16 * s_BitToTcag[b0] + 4 * s_BitToTcag[b1] + s_BitToTcag[b2]];
                if (residue < 0)
                    residue = aa;
                else if (residue != aa)
                    return 21;  // X: the ambiguity resolves to several residues
            }
        }
    }
    // A base with no bits set, such as a gap, permits no codon at all, so the residue stays unset
    // and 0 is returned.
    return residue < 0 ? 0 : static_cast<uint8_t>(residue);
}

// Positive frames read seq, negative ones read rev, which must have the layout of
// GetReverseNuclSequence; the leading zero is skipped there. prot needs room for the residues plus
// a zero on either side. For length 10 and frame 2, codons start at 1, 4 and 7, so 3 is returned.
int TOVIN_GetTranslation(const uint8_t* seq, const uint8_t* rev, int length, int16_t frame,
                         uint8_t* prot, const uint8_t* gen_code)
{
    if (!prot || !gen_code || frame == 0 || frame > 3 || frame < -3)
        return 0;
    const uint8_t* nt;
    int start;
    if (frame > 0) {
        nt = seq;
        start = frame - 1;
    } else {
        nt = rev ? rev + 1 : nullptr;
        start = -frame - 1;
    }
    prot[0] = 0;
    if (!nt)
        return 0;
    int n = 0;
    for (int i = start; i + 2 < length; i += 3)
        prot[++n] = s_CodonToAa(nt + i, gen_code);
    prot[n + 1] = 0;
    return n;
}

// Builds a 64-entry table indexed by a codon of 2-bit codes, A 0 to T 3. The minus table is also
// indexed by the plus-strand codon but gives the residue of its reverse complement: CAT is 19,
// turns into ATG and reads gen_code[35]. The caller frees the table.
uint8_t* TOVIN_PackedCodonTable(const uint8_t* gen_code, Boolean minus_strand)
{
    static const int k2naToTcag[4] = {2, 1, 3, 0};  // A C G T
    if (!gen_code)
        return nullptr;
    uint8_t* table = static_cast<uint8_t*>(malloc(64));
    if (!table)
        return nullptr;
    for (int i = 0; i < 64; ++i) {
        int b[3] = {(i >> 4) & 3, (i >> 2) & 3, i & 3};
        if (minus_strand) {
            int c0 = 3 - b[2], c1 = 3 - b[1], c2 = 3 - b[0];
            b[0] = c0; b[1] = c1; b[2] = c2;
        }
        table[i] = gen_code[16 * k2naToTcag[b[0]] + 4 * k2naToTcag[b[1]] + k2naToTcag[b[2]]];
    }
    return table;
}

// Position 0 is in the top two bits of the first byte, the layout that TOVIN_PackDNA writes.
static int s_Packed2na(const uint8_t* packed, int pos)
{
    return (packed[pos / 4] >> (6 - 2 * (pos % 4))) & 3;
}

// codon_table must be the one TOVIN_PackedCodonTable made for the strand of the frame, as only the
// walking order differs here.
int TOVIN_TranslateCompressedSequence(const uint8_t* codon_table, int length,
                                      const uint8_t* packed, int16_t frame, uint8_t* prot)
{
    if (!codon_table || !packed || !prot || frame == 0 || frame > 3 || frame < -3)
        return 0;
    int offset = (frame > 0 ? frame : -frame) - 1;
    // This return comes before any write to prot, so a caller that needs the delimiting zeros must
    // pass a zeroed buffer.
    if (length - offset < 3)
        return 0;
    prot[0] = 0;
    int n = 0;
    if (frame > 0) {
        for (int i = offset; i + 2 < length; i += 3) {
            int codon = (s_Packed2na(packed, i) << 4) | (s_Packed2na(packed, i + 1) << 2)
                        | s_Packed2na(packed, i + 2);
            prot[++n] = codon_table[codon];
        }
    } else {
        // Minus frames walk back from the end of the plus strand. For length 10 and frame -1 the
        // codons cover bases 7-9, 4-6 and 1-3.
        for (int i = length - 1 - offset; i - 2 >= 0; i -= 3) {
            int codon = (s_Packed2na(packed, i - 2) << 4) | (s_Packed2na(packed, i - 1) << 2)
                        | s_Packed2na(packed, i);
            prot[++n] = codon_table[codon];
        }
    }
    prot[n + 1] = 0;
    return n;
}

// Mixed-frame layout of one strand: byte j is byte j/3 of frame j mod 3.
static void s_MixFrames(uint8_t* out, int length, uint8_t* const frames[3])
{
    // The bound is inclusive because the frames' leading zeros fill the first three bytes, which
    // puts the last residue at index length. For length 7 that is byte 2 of the second frame.
    for (int j = 0; j <= length; ++j)
        out[j] = frames[j % 3][j / 3];
}

// Writes frames 1, 2, 3, -1, -2, -3 one after another into a single buffer, with offsets marking
// the leading zero of each. Output pointers may be null, and results not asked for are freed. On
// failure no output is set; on success the caller owns what it receives.
int TOVIN_GetAllTranslations(const uint8_t* seq, ETovinEncoding encoding, int length,
                             const uint8_t* gen_code, uint8_t** buffer_out,
                             int** frame_offsets_out, uint8_t** mixed_out)
{
    if ((encoding != eTovinEncodingVorn4na && encoding != eTovinEncodingVorn2na) || !seq
        || !gen_code || length < 0)
        return -1;
    uint8_t* buffer = static_cast<uint8_t*>(calloc(2 * length + 4, 1));
    int* offsets = static_cast<int*>(calloc(7, sizeof(int)));
    uint8_t* rev = nullptr;
    uint8_t* plus_table = nullptr;
    uint8_t* minus_table = nullptr;
    bool ok = buffer && offsets;
    if (ok && encoding == eTovinEncodingVorn4na)
        ok = GetReverseNuclSequence(seq, length, &rev) == 0;
    if (ok && encoding == eTovinEncodingVorn2na) {
        plus_table = TOVIN_PackedCodonTable(gen_code, false);
        minus_table = TOVIN_PackedCodonTable(gen_code, true);
        ok = plus_table && minus_table;
    }
    if (ok) {
        for (int c = 0; c < 6; ++c) {
            int16_t frame = static_cast<int16_t>(c < 3 ? c + 1 : 2 - c);
            uint8_t* out = buffer + offsets[c];
            int n = (encoding == eTovinEncodingVorn4na)
                ? TOVIN_GetTranslation(seq, rev, length, frame, out, gen_code)
                : TOVIN_TranslateCompressedSequence(c < 3 ? plus_table : minus_table, length,
                                                    seq, frame, out);
            // The step is n + 1, not n + 2, so the closing zero of one frame doubles as the
            // opening zero of the next. For length 9 the offsets are 0, 4, 7, 10, 14, 17, 20.
            offsets[c + 1] = offsets[c] + n + 1;
        }
    }
    uint8_t* mixed = nullptr;
    if (ok && mixed_out) {
        mixed = static_cast<uint8_t*>(calloc(2 * length + 3, 1));
        ok = mixed != nullptr;
        if (ok) {
            for (int strand = 0; strand < 2; ++strand) {
                uint8_t* frames[3];
                for (int k = 0; k < 3; ++k)
                    frames[k] = buffer + offsets[3 * strand + k];
                // Each strand fills length + 1 bytes; the spare zero byte of the allocation closes
                // the second one.
                s_MixFrames(mixed + strand * (length + 1), length, frames);
            }
        }
    }
    free(rev);
    free(plus_table);
    free(minus_table);
    if (!ok) {
        free(buffer);
        free(offsets);
        free(mixed);
        return -1;
    }
    if (buffer_out) *buffer_out = buffer; else free(buffer);
    if (frame_offsets_out) *frame_offsets_out = offsets; else free(offsets);
    if (mixed_out) *mixed_out = mixed;
    return 0;
}

// Without mixed_out just the given frame is translated. With it, frame merely selects the strand,
// the three frames of that strand are translated and interleaved, and protein_length receives the
// nucleotide length instead of a residue count.
int Tovin_GetPartialTranslation(const uint8_t* seq, int length, int16_t frame,
                                const uint8_t* gen_code, uint8_t** buffer_out,
                                int* protein_length, uint8_t** mixed_out)
{
    if (!seq || !gen_code || !buffer_out || length < 0 || frame == 0 || frame > 3
        || frame < -3)
        return -1;
    uint8_t* rev = nullptr;
    if (frame < 0 && GetReverseNuclSequence(seq, length, &rev) != 0)
        return -1;
    int status = 0;
    if (!mixed_out) {
        uint8_t* buffer = static_cast<uint8_t*>(calloc(length / 3 + 2, 1));
        if (!buffer) {
            status = -1;
        } else {
            int n = TOVIN_GetTranslation(seq, rev, length, frame, buffer, gen_code);
            if (protein_length)
                *protein_length = n;
            *buffer_out = buffer;
        }
    } else {
        uint8_t* buffer = static_cast<uint8_t*>(calloc(length + 2, 1));
        uint8_t* mixed = static_cast<uint8_t*>(calloc(length + 2, 1));
        if (!buffer || !mixed) {
            free(buffer);
            free(mixed);
            status = -1;
        } else {
            uint8_t* frames[3];
            int offset = 0;
            for (int k = 0; k < 3; ++k) {
                int16_t f = static_cast<int16_t>(frame > 0 ? k + 1 : -(k + 1));
                frames[k] = buffer + offset;
                offset += TOVIN_GetTranslation(seq, rev, length, f, frames[k], gen_code) + 1;
            }
            s_MixFrames(mixed, length, frames);
            if (protein_length)
                *protein_length = length;
            *buffer_out = buffer;
            *mixed_out = mixed;
        }
    }
    free(rev);
    return status;
}

// Interleaves the three frames of each query strand from their separate contexts into one buffer,
// placed at the offset of the first context and preceded by three zeros. The block owns the
// result, and an owned earlier one is freed.
int TOVIN_CreateMixedFrameDNATranslation(TOVIN_SequenceBlk* query_blk,
                                         const TovinQueryInfo* query_info)
{
    if (!query_blk || !query_info || !query_blk->sequence)
        return -1;
    const uint32_t total = QueryInfo_GetSeqBufLen(query_info);
    uint8_t* buf = static_cast<uint8_t*>(calloc(total + 1, 1));
    if (!buf)
        return -1;
    const TovinContextInfo* ctx = query_info->context_array;
    for (int c = 0; c + 2 <= query_info->last_context; c += 3) {
        if (ctx[c].context_length == 0)
            continue;
        uint32_t pos = static_cast<uint32_t>(ctx[c].query_offset);
        for (int z = 0; z < 3 && pos < total; ++z)
            buf[pos++] = 0;
        for (int k = 0; pos < total; ++k) {
            const TovinContextInfo& f = ctx[c + k % 3];
            // The first exhausted frame ends the group. Frame lengths 3, 2, 2 give seven residues,
            // then k = 7 asks the second frame for residue 2 and stops.
            if (k / 3 >= f.context_length)
                break;
            buf[pos++] = query_blk->sequence[f.query_offset + k / 3];
        }
    }
    buf[total] = 0;
    if (query_blk->oof_sequence_allocated)
        free(query_blk->oof_sequence);
    query_blk->oof_sequence = buf;
    query_blk->oof_sequence_allocated = true;
    return 0;
}

// The context modulo 3 is the number of leading bases skipped: 10 bases in context 4 skip one and
// give 9 / 3 = 3 residues.
int TOVIN_GetTranslatedProteinLength(int nucleotide_length, unsigned int context)
{
    int shift = static_cast<int>(context % 3);
    if (nucleotide_length == 0 || nucleotide_length <= shift)
        return 0;
    return (nucleotide_length - shift) / 3;
}

// Out-of-frame mode translates the subject now and stores the mixed frames in the subject block,
// which owns them; existing ones are reused. Otherwise it sets up empty slots for six frames, with
// two range values each, and remembers the block. The genetic code is borrowed and must outlive
// the object.
int TovinTargetTranslationNew(TOVIN_SequenceBlk* subject_blk, const uint8_t* gen_code,
                              ETovinProgramType program, Boolean is_ooframe,
                              TovinTargetTranslation** target)
{
    if (!target)
        return -1;
    TovinTargetTranslation* t =
        static_cast<TovinTargetTranslation*>(calloc(1, sizeof(TovinTargetTranslation)));
    if (!t)
        return -1;
    *target = t;
    t->program_number = program;
    t->gen_code_string = gen_code;
    t->num_frames = 6;
    t->partial = !is_ooframe;
    t->translations = static_cast<uint8_t**>(calloc(6, sizeof(uint8_t*)));
    if (!t->translations) {
        *target = TovinTargetTranslationFree(t);
        return -1;
    }
    if (is_ooframe) {
        if (!subject_blk || subject_blk->oof_sequence)
            return 0;
        uint8_t* mixed = nullptr;
        if (TOVIN_GetAllTranslations(subject_blk->sequence, eTovinEncodingVorn4na,
                                     subject_blk->length, gen_code, nullptr, nullptr,
                                     &mixed) != 0) {
            *target = TovinTargetTranslationFree(t);
            return -1;
        }
        subject_blk->oof_sequence = mixed;
        subject_blk->oof_sequence_allocated = true;
    } else {
        t->frame_ranges = static_cast<int*>(calloc(12, sizeof(int)));
        if (!t->frame_ranges) {
            *target = TovinTargetTranslationFree(t);
            return -1;
        }
        t->subject_blk = subject_blk;
    }
    return 0;
}

// Frees the per-frame translations and the object, but neither the genetic code nor the subject
// block.
TovinTargetTranslation* TovinTargetTranslationFree(TovinTargetTranslation* target)
{
    if (!target)
        return nullptr;
    if (target->translations)
        for (int i = 0; i < target->num_frames; ++i)
            free(target->translations[i]);
    free(target->translations);
    free(target->frame_ranges);
    free(target);
    return nullptr;
}

// Mapping bits are masked off first, so a mapping search gets the two strand frames of
// eProgTovinn. Protein queries have frame 0, and 127 marks a program for which no frame is
// defined.
int8_t TOVIN_ContextToFrame(ETovinProgramType program, unsigned int context)
{
    if ((program & ~static_cast<uint32_t>(kProgMapping)) == eProgTovinn)
        return (context % 2 == 0) ? 1 : -1;
    if (Tovin_QueryIsProtein(program) || program == eProgPhiTovinn)
        return 0;
    if (program == eProgTovinx || program == eProgRpsTtovinn || program == eProgTtovinx) {
        static const int8_t kFrames[6] = {1, 2, 3, -1, -2, -3};
        return kFrames[context % 6];
    }
    return 127;
}

// For translated programs frames 1 to 3 become contexts 0 to 2, and -1 to -3 become 3 to 5, since
// 2 - (-1) is 3. This undoes the six-frame mapping of TOVIN_ContextToFrame.
int TOVIN_FrameToContext(int16_t frame, ETovinProgramType program)
{
    if (Tovin_QueryIsTranslated(program) || Tovin_SubjectIsTranslated(program))
        return frame > 0 ? frame - 1 : 2 - frame;
    if (Tovin_QueryIsNucleotide(program) || Tovin_SubjectIsNucleotide(program))
        return frame == 1 ? 0 : 1;
    return 0;
}

unsigned int TOVIN_GetNumberOfContexts(ETovinProgramType program)
{
    if (!Tovin_ProgramIsValid(program))
        return 0;
    if (Tovin_QueryIsTranslated(program))
        return 6;
    if (Tovin_QueryIsNucleotide(program))
        return 2;
    return 1;
}

static const struct { const char* name; ETovinProgramType program; } s_ProgramNames[] = {
    {"tovinn", eProgTovinn}, {"tovinp", eProgTovinp}, {"tovinx", eProgTovinx},
    {"ttovinn", eProgTtovinn}, {"ttovinx", eProgTtovinx}, {"rpstovin", eProgRpsTovin},
    {"rpsttovinn", eProgRpsTtovinn}, {"zevovezo", eProgZevOvezo},
    {"psittovinn", eProgPsiTtovinn}, {"phitovinn", eProgPhiTovinn},
    {"phitovinp", eProgPhiTovinp}, {"mapper", eProgMapping}};

static bool s_EqualNoCase(const char* a, const char* b)
{
    // The casts are required because tolower is undefined for negative char values.
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both strings ended together, so a name does not match its own prefix.
    return *a == *b;
}

// An unknown name still returns 0, with the program left at eProgUndefined, so callers have to
// test the program too. A return of 1 means a null argument.
int16_t TovinProgram2Number(const char* name, ETovinProgramType* program)
{
    if (!program)
        return 1;
    *program = eProgUndefined;
    if (!name)
        return 1;
    for (const auto& entry : s_ProgramNames)
        if (s_EqualNoCase(name, entry.name)) {
            *program = entry.program;
            break;
        }
    return 0;
}

int16_t TovinNumber2Program(ETovinProgramType program, char** name)
{
    if (!name)
        return 1;
    const char* text = "unknown";
    for (const auto& entry : s_ProgramNames)
        if (entry.program == program)
            text = entry.name;
    *name = static_cast<char*>(TovinMemDupStr(text));
    return 0;
}

char* TOVIN_StrToUpper(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = TovinMemDupStr(text);
    if (copy)
        for (char* p = copy; *p; ++p)
            *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return copy;
}

// Returns the index of the last element not greater than value, for an ascending array. In 0, 10,
// 20 the value 15 gives 1; values below the first element, and empty arrays, give 0.
int BSearchInt4(int value, const int* array, int size)
{
    if (!array || size <= 0 || value < array[0])
        return 0;
    int lo = 0, hi = size;
    // Throughout the loop array[lo] <= value holds, and hi is either size or an element above
    // value, so lo is the answer once they are adjacent.
    while (lo + 1 < hi) {
        int mid = lo + (hi - lo) / 2;
        if (array[mid] > value)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Overwrites codes at or above the limit with 21, which is X. The change is made in place, so it
// also shows through sequence_nomask while that shares the buffer.
void Tovin_MaskUnsupportedAA(TOVIN_SequenceBlk* seq_blk, uint8_t first_unsupported)
{
    if (!seq_blk || !seq_blk->sequence)
        return;
    for (int i = 0; i < seq_blk->length; ++i)
        if (seq_blk->sequence[i] >= first_unsupported)
            seq_blk->sequence[i] = 21;
}

}  // namespace vorn
