#ifndef ALGO_TOVIN_CORE___TOVIN_NA_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_NA_PRIVATE__HPP

/// Pieces of the nucleotide tables, scanners and extension shared inside
/// the engine (the read mapper's word finders reuse them).

#include <algo/tovin/core/tovin_na_lookup.hpp>

namespace vorn {

/// The complement of the sorted segments over a query of query_length.
TovinSeqLoc* s_ComplementRanges(const TovinSeqLoc* lookup_segments, int32_t query_length);

Boolean s_SmallNaTableHasOffset(const LookupTableWrap* lookup_wrap, int32_t word,
                                int32_t query_offset);
Boolean s_NaTableHasOffset(const LookupTableWrap* lookup_wrap, int32_t word,
                           int32_t query_offset);
Boolean s_MQTableHasOffset(const LookupTableWrap* lookup_wrap, int32_t word,
                           int32_t query_offset);

uint32_t s_HashWord(const uint8_t* word, uint32_t mask);
int32_t s_HashLookupWord(const TovinNaHashLookupTable* lookup, uint32_t word,
                         int32_t subject_offset, TovinOffsetPair* pairs);

/// The 2-bit base at position pos of a packed sequence.
inline uint8_t NA_BASE_FROM_BYTE(const uint8_t* packed, int32_t pos)
{
    return static_cast<uint8_t>((packed[pos >> 2] >> (6 - 2 * (pos & 3))) & 3);
}

/// Word types of a verified hit.
enum { kNaWordNone = 0, kNaWordSingle = 1, kNaWordDouble = 2 };

int32_t s_CheckWordType(const TOVIN_SequenceBlk* subject, int32_t* q_off, int32_t* s_off,
                        const TovinSeqLoc* masked_ranges, const TovinQueryInfo* query_info,
                        int32_t s_range_end, int32_t word_size, int32_t lut_word_length,
                        const LookupTableWrap* lookup_wrap, Boolean check_double,
                        int32_t* extended);

int32_t s_DiagTableExtendHit(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                             int32_t q_off, int32_t s_off, const TovinSeqLoc* masked_ranges,
                             const TovinQueryInfo* query_info, int32_t s_range_end,
                             int32_t word_size, int32_t lut_word_length,
                             const LookupTableWrap* lookup_wrap,
                             const TovinInitialWordParameters* word_params, int32_t** matrix,
                             DiagonalTable* diag_table, TovinInitHitList* init_hitlist,
                             Boolean check_masks);
int32_t s_DiagHashExtendHit(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                            int32_t q_off, int32_t s_off, const TovinSeqLoc* masked_ranges,
                            const TovinQueryInfo* query_info, int32_t s_range_end,
                            int32_t word_size, int32_t lut_word_length,
                            const LookupTableWrap* lookup_wrap,
                            const TovinInitialWordParameters* word_params, int32_t** matrix,
                            DiagonalHash* hash_table, TovinInitHitList* init_hitlist,
                            Boolean check_masks);

/// Ungapped X-drop extension base by base; x_drop is negative.
void s_UngappedExtendExact(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                           int32_t** matrix, int32_t q_off, int32_t s_off, int32_t x_drop,
                           TovinUngappedHit* ungapped_data);
/// The same four bases at a time over the packed subject, falling back to
/// the exact form for seeds whose total reaches reduced_cutoff.
void s_UngappedExtendPacked(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                            int32_t** matrix, int32_t q_off, int32_t s_match_end, int32_t s_off,
                            int32_t x_drop, TovinUngappedHit* ungapped_data,
                            const int32_t* score_table, int32_t reduced_cutoff);

}  // namespace vorn

#endif
