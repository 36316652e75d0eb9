#ifndef ALGO_TOVIN_CORE___TOVIN_NA_LOOKUP__HPP
#define ALGO_TOVIN_CORE___TOVIN_NA_LOOKUP__HPP

/// Nucleotide lookup tables built from the query: the small table of 16-bit
/// cells, the standard table, the large-word table with its discontiguous
/// templates and the hashed table of 16-base words; the choice among them,
/// their scanners and the extension of their hits.
///
/// Bases are coded A=0, C=1, G=2, T=3 (4 and above ambiguous); a word of w
/// bases is the integer of its 2-bit codes, first base in the highest bits.

#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>

namespace vorn {

/// Hits of one scan call from scan_range ([0] range, [1] next position,
/// [2] last position) on; the extension routine of the table's kind.
typedef int32_t (*TovinNaExtendType)(const TovinOffsetPair* offset_pairs, int32_t num_hits,
                                     const TovinInitialWordParameters* word_params,
                                     const LookupTableWrap* lookup_wrap,
                                     const TOVIN_SequenceBlk* query,
                                     const TOVIN_SequenceBlk* subject, int32_t** matrix,
                                     const TovinQueryInfo* query_info, Tovin_ExtendWord* ewp,
                                     TovinInitHitList* init_hitlist, uint32_t s_range_end);

// ---- small and standard tables ------------------------------------------

struct TovinSmallNaLookupTable {
    int32_t              index_mask;
    int32_t              word_size;
    int32_t              lookup_word_size;
    int32_t              scan_advance;
    int32_t              table_size;
    int32_t              max_offsets_per_word;
    /// -1 none; 0 or more the word's one offset; -2 or less: its run starts
    /// at index -cell of offset_pool.
    int16_t*             word_cells;
    /// Runs of offsets ended by -1; entries 0 and 1 unused.
    int16_t*             offset_pool;
    int32_t              offset_pool_used;
    TovinScanSubjectType scan_routine;
    TovinNaExtendType    extend_routine;
    TovinSeqLoc*         masked_ranges;
};

struct TovinNaLookupCell {
    int32_t num_offsets;
    /// The offsets when 1 to 3 of them; else [0] is the run's pool start.
    int32_t payload[3];
};

struct TovinNaLookupTable {
    int32_t              index_mask;
    int32_t              word_size;
    int32_t              lookup_word_size;
    int32_t              scan_advance;
    int32_t              table_size;
    int32_t              max_offsets_per_word;
    TovinNaLookupCell*   word_cells;
    int32_t*             offset_pool;
    int32_t              offset_pool_used;
    uint32_t*            presence_bits;
    TovinScanSubjectType scan_routine;
    TovinNaExtendType    extend_routine;
    TovinSeqLoc*         masked_ranges;
};

/// The table kind (eLookupMQ, eLookupSmallNa, eLookupNa or
/// eLookupNaHash) and its lookup word size for the options and the
/// query's estimated entries.
ELookupTableType TovinChooseNaLookupTable(const LookupTableOptions* options,
                                          int32_t approx_table_entries,
                                          int32_t max_query_offset, int32_t* lut_width);

/// 0; -1 when the offsets do not fit 16-bit pool indexes (nothing kept);
/// 50 when memory runs out.
int32_t TovinSmallNaLookupTableNew(TOVIN_SequenceBlk* query,
                                   const TovinSeqLoc* lookup_segments,
                                   TovinSmallNaLookupTable** lut, const LookupTableOptions* opt,
                                   const QuerySetUpOptions* query_options,
                                   int32_t lut_width);
TovinSmallNaLookupTable* TovinSmallNaLookupTableDestruct(TovinSmallNaLookupTable* lookup);

/// 0, or 50 when memory runs out (nothing kept).
int32_t TovinNaLookupTableNew(const TOVIN_SequenceBlk* query,
                              const TovinSeqLoc* lookup_segments, TovinNaLookupTable** lut,
                              const LookupTableOptions* opt,
                              const QuerySetUpOptions* query_options, int32_t lut_width);
TovinNaLookupTable* TovinNaLookupTableDestruct(TovinNaLookupTable* lookup);

/// Whether the query is masked for the lookup table only.
Boolean Tovin_MaskAtHash(const QuerySetUpOptions* query_options);

// ---- large-word and discontiguous table ---------------------------------

enum ETemplateKind {
    eTemplateContiguous = 0,
    eTemplate11of16Coding,
    eTemplate11of16Optimal,
    eTemplate12of16Coding,
    eTemplate12of16Optimal,
    eTemplate11of18Coding,
    eTemplate11of18Optimal,
    eTemplate12of18Coding,
    eTemplate12of18Optimal,
    eTemplate11of21Coding,
    eTemplate11of21Optimal,
    eTemplate12of21Coding,
    eTemplate12of21Optimal
};

struct TovinMQLookupTable {
    int32_t              word_size;
    int32_t              lookup_word_size;
    int64_t              table_size;
    Boolean              is_discontiguous;
    int32_t              template_length;
    int32_t              template_kind;
    Boolean              uses_two_templates;
    int32_t              second_template_kind;
    Boolean              stride_given;
    int32_t              scan_advance;
    /// Per word value: 0 none, else the latest query offset + 1 of it.
    int32_t*             word_heads;
    int32_t*             word_heads2;
    /// Indexed by offset + 1: the next (earlier) offset + 1, 0 at the end.
    int32_t*             next_offset;
    int32_t*             next_offset2;
    uint32_t*            presence_bits;
    int32_t              presence_shift;
    int32_t              max_offsets_per_word;
    TovinScanSubjectType scan_routine;
    TovinNaExtendType    extend_routine;
    TovinSeqLoc*         masked_ranges;
};

/// The kind of the template for the word size, template length and template
/// type; type 2 asks for two templates (coding, then optimal).
ETemplateKind GetTemplateKind(int32_t word_size, int32_t template_length, int32_t template_type);
/// The template's index of the window whose last base is in the lowest two
/// bits of `window` (2 bits a base).
uint32_t TovinTemplateIndex(ETemplateKind kind, uint64_t window);

/// 0, or -1 when the query or segments are missing or memory runs out
/// (nothing kept).  The sequence source is read only with db_filter.
int32_t TovinMQLookupTableNew(const TOVIN_SequenceBlk* query,
                              const TovinSeqLoc* lookup_segments, TovinMQLookupTable** mb_lt,
                              const LookupTableOptions* lookup_options,
                              const QuerySetUpOptions* query_options,
                              int32_t approx_table_entries, int32_t lut_width,
                              TovinSeqSrc* sequence_source);
TovinMQLookupTable* TovinMQLookupTableDestruct(TovinMQLookupTable* mq_lt);

// ---- hashed table of 16-base words --------------------------------------

struct TovinNaHashSlot {
    /// Distinct words of the slot (wide, so that crowded slots read back).
    int32_t  num_words;
    uint8_t  inline_counts[3];
    uint32_t words[3];
    int32_t  offsets[9];
};

typedef uint32_t (*TovinNaHashFunction)(const uint8_t* word, uint32_t mask);

struct TovinNaHashLookupTable {
    int32_t              index_mask;
    int32_t              word_size;
    int32_t              lookup_word_size;
    int32_t              scan_advance;
    int32_t              table_size;
    int32_t              max_offsets_per_word;
    TovinNaHashSlot*     word_cells;
    int32_t*             offset_pool;
    int32_t              offset_pool_used;
    uint32_t*            presence_bits;
    int32_t              presence_shift;
    TovinScanSubjectType scan_routine;
    TovinNaHashFunction  hash_routine;
    TovinSeqLoc*         masked_ranges;
};

/// 0; -1 for db_filter without a sequence source; 50 when memory runs out.
/// The record is stored in *lut before building and stays there on failure.
int32_t TovinNaHashLookupTableNew(const TOVIN_SequenceBlk* query,
                                  const TovinSeqLoc* lookup_segments,
                                  TovinNaHashLookupTable** lut,
                                  const LookupTableOptions* opt,
                                  const QuerySetUpOptions* query_options,
                                  TovinSeqSrc* sequence_source, uint32_t num_threads);
TovinNaHashLookupTable* TovinNaHashLookupTableDestruct(TovinNaHashLookupTable* lookup);

// ---- scanning and extension ---------------------------------------------

/// Stores the scanner that fits the table in its scan_routine.
void TovinChooseNucleotideScanSubject(LookupTableWrap* lookup_wrap);
/// The generic scanner of the wrapper's kind.
TovinScanSubjectType TovinChooseNucleotideScanSubjectAny(const LookupTableWrap* lookup_wrap);

/// Installs the membership test in the wrapper and the extension routine in
/// the table.
void TovinChooseNaExtend(LookupTableWrap* lookup_wrap);

/// Scans one packed subject and saves the seeds its hits give.  0.
int16_t TovinNaWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                          const TovinQueryInfo* query_info, const LookupTableWrap* lookup_wrap,
                          int32_t** matrix, const TovinInitialWordParameters* word_params,
                          Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs, int32_t max_hits,
                          TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats);

}  // namespace vorn

#endif
