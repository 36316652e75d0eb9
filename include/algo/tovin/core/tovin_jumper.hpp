#ifndef ALGO_TOVIN_CORE___TOVIN_JUMPER__HPP
#define ALGO_TOVIN_CORE___TOVIN_JUMPER__HPP

/// The read mapper: the jump-table extension of short reads around a seed,
/// its edit records, the mapped HSPs built from read word hits, the chains of
/// a read's HSPs, the mapper writer of the HSP stream and its word finders.

#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_hspstream.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_message.hpp>

namespace vorn {

// ----- edit records ----------------------------------------------------------

/// A positive operation is a run of that many matches.
typedef int16_t JumperOpType;
enum { JUMPER_OP_MISMATCH = 0, JUMPER_OP_INSERTION = -1, JUMPER_OP_DELETION = -2 };
/// Stands for the missing base of a gap in an edit.
enum { JUMPER_GAP_BASE = 15 };

struct JumperPrelimEditBlock {
    JumperOpType* ops;
    int32_t       num_ops;
    int32_t       capacity;
};

/// The mapper's part of the gapped-alignment workspace.  The right block
/// lists operations from the seed towards the ends, the left block from the
/// seed towards the starts.
struct JumperGapAlign {
    JumperPrelimEditBlock* left_prelim_block;
    JumperPrelimEditBlock* right_prelim_block;
    /// Entry i: the four 2-bit bases of byte i, one per byte in memory order.
    uint32_t*              table;
};

JumperGapAlign* JumperGapAlignNew(int32_t capacity);
JumperGapAlign* JumperGapAlignFree(JumperGapAlign* jumper);
/// 0, or -1 when the block cannot grow (it is unusable afterwards).
int JumperPrelimEditBlockAdd(JumperPrelimEditBlock* block, JumperOpType op);
GapEditScript* JumperPrelimEditBlockToGapEditScript(const JumperPrelimEditBlock* left,
                                                    const JumperPrelimEditBlock* right);

JumperEditsBlock* JumperEditsBlockNew(int32_t capacity);
JumperEditsBlock* JumperEditsBlockFree(JumperEditsBlock* block);
JumperEditsBlock* JumperEditsBlockDup(const JumperEditsBlock* block);
/// The differences of the alignment held in the workspace's blocks, from
/// its q_begin and s_begin.  Read from its context start, subject packed.
JumperEditsBlock* JumperFindEdits(const uint8_t* query, const uint8_t* subject,
                                  const TovinGapAlignStruct* gap_align);
JumperEditsBlock* JumperEditsBlockCombine(JumperEditsBlock** block_a,
                                          JumperEditsBlock** block_b);
GapEditScript* GapEditScriptCombine(GapEditScript** script_a, GapEditScript** script_b);

// ----- jump tables and extension -------------------------------------------

struct JumperJump {
    int32_t query_step;
    int32_t subject_step;
    /// 0 ends a table; that entry is taken when no other verifies.
    int32_t verify_length;
    int32_t verify_mismatches;
};

extern const JumperJump jumper_default[];
extern const JumperJump jumper_edge[];
extern const JumperJump jumper_ungapped[];

/// Scoring of the read mapper; penalties are negative scores.
struct JumperScores {
    int32_t match;
    int32_t mismatch;
    int32_t gap_open;
    int32_t gap_extend;
};

/// The extensions of the full alignment: from the read and subject offsets
/// (the right one starts one past them, the left one at them) over the
/// packed subject, cut back at their best point; the best score.
int32_t JumperExtendRightCompressedWithTracebackOptimal(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    int32_t query_length, int32_t subject_length, const JumperScores& scores,
    int32_t max_mismatches, int32_t mismatch_window, int32_t x_drop, int32_t* query_ext_len,
    int32_t* subject_ext_len, JumperPrelimEditBlock* edit_script, int32_t* num_identical,
    Boolean left_ext_done, int32_t* ungapped_ext_len);
int32_t JumperExtendLeftCompressedWithTracebackOptimal(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    const JumperScores& scores, int32_t max_mismatches, int32_t mismatch_window, int32_t x_drop,
    int32_t* query_ext_len, int32_t* subject_ext_len, JumperPrelimEditBlock* edit_script,
    int32_t* num_identical, int32_t* ungapped_ext_len);
/// Subject one base per byte; walks to a sequence end, trims a weak end and
/// returns the block's score.  With skip_first the walk starts one position
/// further on.
int32_t JumperExtendRightWithTraceback(const uint8_t* query, const uint8_t* subject,
                                       int32_t query_length, int32_t subject_length,
                                       const JumperScores& scores, int32_t max_mismatches,
                                       int32_t mismatch_window, const JumperJump* table,
                                       int32_t* query_ext_len, int32_t* subject_ext_len,
                                       JumperPrelimEditBlock* edit_script,
                                       int32_t* num_identical, Boolean skip_first);

/// The same walk over a packed subject, from the offsets themselves (the
/// left one walking down from them).
int32_t JumperExtendRightCompressedWithTraceback(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    int32_t query_length, int32_t subject_length, const JumperScores& scores,
    int32_t max_mismatches, int32_t mismatch_window, const JumperJump* table,
    int32_t* query_ext_len, int32_t* subject_ext_len, JumperPrelimEditBlock* edit_script,
    int32_t* num_identical);
int32_t JumperExtendLeftCompressedWithTraceback(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    const JumperScores& scores, int32_t max_mismatches, int32_t mismatch_window,
    const JumperJump* table, int32_t* query_ext_len, int32_t* subject_ext_len,
    JumperPrelimEditBlock* edit_script, int32_t* num_identical);
/// Score only, over a packed subject: matches and mismatches count, jumps
/// over gaps are free; the extension ends at its best point.
int32_t JumperExtendRightCompressed(const uint8_t* query, const uint8_t* subject,
                                    int32_t query_offset, int32_t subject_offset,
                                    int32_t query_length, int32_t subject_length,
                                    const JumperScores& scores, int32_t max_mismatches,
                                    int32_t mismatch_window, int32_t* query_ext_len,
                                    int32_t* subject_ext_len);
int32_t JumperExtendLeftCompressed(const uint8_t* query, const uint8_t* subject,
                                   int32_t query_offset, int32_t subject_offset,
                                   const JumperScores& scores, int32_t max_mismatches,
                                   int32_t mismatch_window, int32_t* query_ext_len,
                                   int32_t* subject_ext_len);
/// Subject one base per byte; every gap pays open plus extend per base, the
/// walk goes to a sequence end and its runs are added in walking order.
int32_t JumperExtendRight(const uint8_t* query, const uint8_t* subject, int32_t query_length,
                          int32_t subject_length, const JumperScores& scores,
                          int32_t max_mismatches, int32_t mismatch_window,
                          int32_t* query_ext_len, int32_t* subject_ext_len,
                          GapPrelimEditBlock* runs);
int32_t JumperExtendLeft(const uint8_t* query, const uint8_t* subject, int32_t query_offset,
                         int32_t subject_offset, const JumperScores& scores,
                         int32_t max_mismatches, int32_t mismatch_window,
                         int32_t* query_ext_len, int32_t* subject_ext_len,
                         GapPrelimEditBlock* runs);

/// Aligns a read (from its context start) against a packed subject around a
/// seed; fills the workspace bounds (ends exclusive), best_score and both
/// jumper blocks.
int JumperGappedAlignmentCompressedWithTraceback(
    const uint8_t* query, const uint8_t* subject, int32_t query_length, int32_t subject_length,
    int32_t query_start, int32_t subject_start, TovinGapAlignStruct* gap_align,
    const TovinScoringParameters* score_params, int32_t* num_identical,
    int32_t* ungapped_ext_len);
Boolean JumperGoodAlign(const TovinGapAlignStruct* gap_align,
                        const TovinHitSavingOptions* hit_options, int32_t num_identical,
                        const TovinContextInfo* context);

// ----- mapped HSPs from read word hits -------------------------------------

/// Splice-edge bits of TovinHSPMappingInfo's edge bytes.
enum {
    kMapperEdgeCodeMask = 0x0f,
    kMapperEdgeAdapter  = 0x10,
    kMapperEdgePolyA    = 0x20,
    kMapperEdgeOuter    = 0x40,
    kMapperEdgeSplice   = 0x80
};

int SequenceOverhangsFree(SequenceOverhangs* overhangs);
/// Sets both edge bytes of a mapped HSP from the subject bases beside it.
int JumperFindSpliceSignals(TovinHSP* hsp, int32_t query_length, const uint8_t* subject,
                            int32_t subject_length);

struct TovinNaLookupTable;

/// Positions of 4-base words over a subject, one table per chunk of the
/// subject (the short-exon search of spliced reads).
struct SubjectIndex {
    TovinNaLookupTable** lookups;
    int32_t              width;
    int32_t              num_chunks;
};

struct SubjectIndexIterator {
    const SubjectIndex* index;
    int32_t             word;
    int32_t             limit;
    int32_t             chunk;
    const int32_t*      positions;
    int32_t             num_positions;
    int32_t             current;
};

SubjectIndex* SubjectIndexNew(const TOVIN_SequenceBlk* subject, int32_t width,
                              int32_t word_size);
SubjectIndex* SubjectIndexFree(SubjectIndex* index);
SubjectIndexIterator* SubjectIndexIteratorNew(const SubjectIndex* index, int32_t word,
                                              int32_t from, int32_t limit);
int SubjectIndexIteratorFree(SubjectIndexIterator* it);
/// The next position upwards (or downwards), -1 when exhausted or past the
/// limit.
int32_t SubjectIndexIteratorNext(SubjectIndexIterator* it);
int32_t SubjectIndexIteratorPrev(SubjectIndexIterator* it);

/// Aligns the read word hits of one subject and saves the good alignments
/// as mapped HSPs; the number of alignments made, or -1.  The hits are
/// sorted in place.
int32_t TovinNaExtendJumper(TovinOffsetPair* offset_pairs, int32_t num_hits,
                            const TovinScoringParameters* score_params,
                            const TovinHitSavingParameters* hit_params,
                            const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* query,
                            const TOVIN_SequenceBlk* subject, const TovinQueryInfo* query_info,
                            TovinGapAlignStruct* gap_align, TovinHSPList* hsp_list,
                            uint32_t s_range_end, SubjectIndex* s_index);

// ----- chains ----------------------------------------------------------------

struct HSPContainer {
    TovinHSP*     hsp;
    HSPContainer* next;
};

struct HSPChain {
    int32_t       context;
    int32_t       oid;
    int32_t       score;
    HSPContainer* hsps;
    int32_t       num_placements;
    HSPChain*     pair;
    uint8_t       pair_kind;
    int32_t       adapter;
    int32_t       polya;
    HSPChain*     next;
};

struct TovinMappingResults {
    int32_t    num_queries;
    HSPChain** chain_lists;
};

HSPContainer* HSPContainerNew(TovinHSP** hsp);
HSPContainer* HSPContainerFree(HSPContainer* list);
HSPContainer* HSPContainerDup(const HSPContainer* list);
HSPChain* HSPChainNew(int32_t context);
HSPChain* HSPChainFree(HSPChain* list);
HSPChain* CloneChain(const HSPChain* chain);
TovinMappingResults* Tovin_MappingResultsNew(void);
int Tovin_MappingResultsFree(TovinMappingResults* results);

// ----- the mapper writer -----------------------------------------------------

struct TovinHSPMapperParams {
    ETovinProgramType program;
    int32_t           reward;
    int32_t           penalty;
    int32_t           gap_open;
    int32_t           gap_extend;
    int32_t           no_splice_signal;
    int32_t           hitlist_size;
    Boolean           paired;
    Boolean           splice;
    int32_t           longest_intron;
    int32_t           cutoff_score;
    int32_t           cutoff_score_coeffs[2];
    int32_t           max_edit_distance;
};

TovinHSPMapperParams* TovinHSPMapperParamsNew(const TovinHitSavingOptions* hit_options,
                                              const TovinScoringOptions* scoring_options,
                                              const TovinQueryInfo* query_info);
int TovinHSPMapperParamsFree(TovinHSPMapperParams* params);
TovinHSPWriterInfo* TovinHSPMapperInfoNew(TovinHSPMapperParams* params);

/// Searches the unaligned ends of reads partly mapped to this subject near
/// their chains' anchors and writes what it finds to the stream again.
int DoAnchoredSearch(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                     int32_t word_size, const TovinQueryInfo* query_info,
                     TovinGapAlignStruct* gap_align, const TovinScoringParameters* score_params,
                     const TovinHitSavingParameters* hit_params, TovinHSPStream* hsp_stream);

// ----- word finders ----------------------------------------------------------

/// Read word hits of one subject, grouped by read offset.
struct MapperWordHits {
    TovinOffsetPair** pair_arrays;
    int32_t*          pair_counts;
    int32_t           num_arrays;
    int32_t           array_size;
    int32_t*          last_diagonal;
    int32_t*          last_subject_offset;
    int32_t           group_width;
};

MapperWordHits* MapperWordHitsNew(const TOVIN_SequenceBlk* query,
                                  const TovinQueryInfo* query_info);
int MapperWordHitsFree(MapperWordHits* word_hits);

/// Scans the subject for read word hits and hands them to the read-hit
/// extension; 0.
int16_t JumperNaWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo* query_info, LookupTableWrap* lookup_wrap,
                           const TovinScoringParameters* score_params,
                           const TovinHitSavingParameters* hit_params,
                           TovinOffsetPair* offset_pairs, MapperWordHits* word_hits,
                           int32_t max_hits, TovinGapAlignStruct* gap_align,
                           TovinInitHitList* init_hitlist, TovinHSPList** hsp_list,
                           TovinUngappedStats* ungapped_stats, TovinGappedStats* gapped_stats);
int16_t ShortRead_IndexedWordFinder(
    const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
    const TovinQueryInfo* query_info, LookupTableWrap* lookup_wrap,
    const TovinScoringParameters* score_params, const TovinHitSavingParameters* hit_params,
    TovinOffsetPair* offset_pairs, MapperWordHits* word_hits, int32_t max_hits,
    TovinGapAlignStruct* gap_align, TovinInitHitList* init_hitlist, TovinHSPList** hsp_list,
    TovinUngappedStats* ungapped_stats, TovinGappedStats* gapped_stats);

/// Seeds from a database index, extended without gaps and kept when they
/// reach their context's cutoff; a subject outside the index is scanned.
int16_t MQ_IndexedWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                             const TovinQueryInfo* query_info, LookupTableWrap* lookup_wrap,
                             int32_t** matrix, const TovinInitialWordParameters* word_params,
                             Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs,
                             int32_t max_hits, TovinInitHitList* init_hitlist,
                             TovinUngappedStats* ungapped_stats);

/// Diagonal hash of the indexed-seed finders.
struct ir_diag_hash_entry {
    int32_t             diagonal;
    int32_t             last_query_end;
    ir_diag_hash_entry* next;
};

struct ir_hash_pool_node;

struct ir_diag_hash {
    ir_diag_hash_entry* buckets;
    ir_hash_pool_node*  pools;
    ir_diag_hash_entry* free_entries;
};

ir_diag_hash* ir_hash_create(void);
ir_diag_hash* ir_hash_destroy(ir_diag_hash* hash);
ir_diag_hash_entry* ir_locate(ir_diag_hash* hash, int32_t key, int32_t bucket);

}  // namespace vorn

#endif
