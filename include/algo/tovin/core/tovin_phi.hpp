#ifndef ALGO_TOVIN_CORE___TOVIN_PHI__HPP
#define ALGO_TOVIN_CORE___TOVIN_PHI__HPP

/// Pattern-hit searches: the pattern language and its parser, the
/// bit-parallel forms of a pattern and the scanners that find every
/// occurrence of it in a sequence.

#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {

enum {
    kPHIMaxPatternLength = 330,     ///< positions of a pattern, expanded or not
    kPHIBitsPerWord = 30,
    kPHIMaxWords = 11,              ///< words of an expanded pattern of kind 1
    kPHIMaxSegments = 100,
    kPHIAlphabetSize = 28,
    kPHIMaxHits = 10000,            ///< occurrences a scan reports at most
    kPHIAnyResidue = 0xFFFFFFF,     ///< a position admitting every residue
    kPHIAnyU = 0x1FFFFFFF,
    kPHIOccupiesWholeQuery = 2147483647
};

enum EPHIPatternKind {
    ePHIPatternFitsWord = 0,
    ePHIPatternWords = 1,
    ePHIPatternSegments = 2
};

/// A one-word nucleotide pattern a byte of four packed bases at a time,
/// indexed by the byte (first base in the top two bits): the state after
/// the byte and the states from which an occurrence ends inside it.
struct SPHIDnaTables {
    int32_t end_table[256];
    int32_t state_table[256];
};

struct SPHIOneWordItems {
    int32_t        match_mask;
    int32_t        position_masks[256];
    SPHIDnaTables* dna_tables;  ///< nucleotide patterns; used when every alternative has 4 bases or more
};

struct SPHISegmentItems {
    int32_t segment_length[kPHIMaxSegments];
    int32_t segment_spacing[kPHIMaxSegments];
    int32_t num_positions;
    int32_t rarest_segment;
};

struct SPHIMultiWordItems {
    int32_t           num_words;
    int32_t           word_match_masks[kPHIMaxSegments];
    int32_t           word_letter_masks[kPHIAlphabetSize][kPHIMaxWords];
    int32_t           segment_masks[kPHIMaxSegments][256];
    int32_t           positions[kPHIMaxPatternLength];
    SPHIDnaTables*    dna_tables;  ///< per segment (num_words), nucleotide kind 2
    SPHISegmentItems* segments;
};

struct SPHIPatternSearchBlk {
    int32_t             pattern_kind;
    double              probability;
    int32_t             min_match_length;
    SPHIOneWordItems*   one_word;
    SPHIMultiWordItems* multi_word;
    int32_t             num_db_occurrences;
    char*               pattern_text;
};

/// Parses `pattern` into a new block stored in `*blk` (also on failure, for
/// the caller to free). Nucleotide positions admit two-bit base codes 0..3.
/// Returns 0, or -1 with the reason in `messages`.
int16_t SPHIPatternSearchBlkNew(const char* pattern, Boolean is_dna, const TovinScoreBlk* sbp,
                                SPHIPatternSearchBlk** blk, Tovin_Message** messages);
SPHIPatternSearchBlk* SPHIPatternSearchBlkFree(SPHIPatternSearchBlk* blk);

/// Writes (end, start) pairs of inclusive offsets into `hits` (room for
/// 2 * kPHIMaxHits integers) and returns the number of integers written.
/// Protein residues are one vornstdaa code per byte; with `is_dna` the
/// sequence is packed four bases to a byte, the first in the highest bits.
int32_t FindPatternHits(int32_t* hits, const uint8_t* seq, int32_t len, Boolean is_dna,
                        const SPHIPatternSearchBlk* blk);
/// One-word scan over one residue code per byte.
int32_t _PHITovinFindHitsShort(int32_t* hits, const uint8_t* seq, int32_t len,
                               const SPHIPatternSearchBlk* blk);
Boolean _PHIGetRightOneBits(int32_t s, int32_t mask, int32_t* right_one,
                            int32_t* right_mask_only);
/// Shifts the 30-bit words left by one with `carry` entering word 0; returns the bit leaving
/// the last word.
int32_t _PHIPatternWordsLeftShift(int32_t* a, int32_t carry, int32_t num_words);
void _PHIPatternWordsBitwiseOr(int32_t* a, const int32_t* b, int32_t num_words);
/// result = a & b; whether any word of the result is non-zero.
Boolean _PHIPatternWordsBitwiseAnd(int32_t* result, const int32_t* a, const int32_t* b,
                                   int32_t num_words);

/// Appends the occurrences inside the unmasked `ranges` of the query (one
/// residue code per byte, nucleotide queries included) to the query
/// information's pattern hits. Returns their number, kPHIOccupiesWholeQuery
/// when one occurrence is the whole query, or -1 for missing arguments.
int32_t PHIGetPatternOccurrences(const SPHIPatternSearchBlk* blk,
                                 const TOVIN_SequenceBlk* query, const TovinSeqLoc* ranges,
                                 Boolean is_dna, TovinQueryInfo* query_info);

struct LookupTableWrap;
struct TovinOffsetPair;

/// Scans the whole subject with the wrapper's pattern (nucleotide form for
/// the nucleotide pattern table) and writes each occurrence as a pair
/// (start, end), at most `max_pairs` of them; *offset is left at the
/// subject's length.  Returns the number of pairs.
int32_t PHITovinScanSubject(const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* query,
                            const TOVIN_SequenceBlk* subject, int32_t* offset,
                            TovinOffsetPair* offset_pairs, int32_t max_pairs);

}  // namespace vorn

#endif
