#ifndef ALGO_TOVIN_CORE___TOVIN_HITS__HPP
#define ALGO_TOVIN_CORE___TOVIN_HITS__HPP

/// HSPs, the bounded HSP lists of one query against one subject, the hit
/// lists of one query over all subjects, and the result set of a search.

#include <algo/tovin/core/tovin_gapinfo.hpp>
#include <algo/tovin/core/tovin_parameters.hpp>

namespace vorn {

struct TovinHSPSegment {
    int16_t frame;
    int32_t offset;
    int32_t end;
    int32_t gapped_start;
};

struct SPHIOccurrenceRef {
    int32_t occurrence_index;
    int32_t occurrence_length;
};

/// One difference of a mapped read against the subject.
struct JumperEdit {
    int32_t query_pos;
    uint8_t query_base;
    uint8_t subject_base;
};

struct JumperEditsBlock {
    JumperEdit* edits;
    int32_t     num_edits;
};

struct SequenceOverhangs {
    int32_t  left_len;
    int32_t  right_len;
    uint8_t* left;
    uint8_t* right;
};

struct TovinHSPMappingInfo {
    JumperEditsBlock*  edits;
    uint8_t            left_edge;
    uint8_t            right_edge;
    SequenceOverhangs* subject_overhangs;
};

struct TovinHSP {
    int32_t              score;
    int32_t              num_ident;
    double               bit_score;
    double               evalue;
    TovinHSPSegment      query;
    TovinHSPSegment      subject;
    int32_t              context;
    GapEditScript*       edit_script;
    int32_t              num;
    int16_t              comp_adjustment_method;
    SPHIOccurrenceRef*   pattern_ref;
    int32_t              num_positives;
    TovinHSPMappingInfo* mapping_info;
};

struct STovinHitsParameters {
    int32_t prelim_hitlist_size;
    int32_t hsp_num_max;
};

// ----- single HSPs ---------------------------------------------------------

TovinHSP* Tovin_HSPNew(void);
int16_t Tovin_HSPInit(int32_t query_start, int32_t query_end, int32_t subject_start,
                      int32_t subject_end, int32_t query_gapped_start,
                      int32_t subject_gapped_start, int32_t query_context, int16_t query_frame,
                      int16_t subject_frame, int32_t score, GapEditScript** edit_block,
                      TovinHSP** ret_hsp);
TovinHSP* Tovin_HSPFree(TovinHSP* hsp);
TovinHSP* Tovin_HSPClone(const TovinHSP* hsp);
TovinHSPMappingInfo* TovinHSPMappingInfoNew(void);
TovinHSPMappingInfo* TovinHSPMappingInfoFree(TovinHSPMappingInfo* info);

int32_t TovinHspNumMax(Boolean gapped, const TovinHitSavingOptions* options);
int16_t STovinHitsParametersNew(const TovinHitSavingOptions* hit_options,
                                const TovinExtensionOptions* ext_options,
                                const TovinScoringOptions* scoring_options,
                                STovinHitsParameters** retval);
STovinHitsParameters* STovinHitsParametersDup(const STovinHitsParameters* params);
STovinHitsParameters* STovinHitsParametersFree(STovinHitsParameters* params);
int32_t PhiTovinGetEffectiveNumberOfPatterns(const TovinQueryInfo* query_info);

struct TovinTargetTranslation;
/// The translated residues of the HSP's subject frame, translated on demand
/// around the HSP (the whole frame when the record is not partial or the
/// HSP's subject offset is negative); the HSP's subject coordinates index
/// the result.  `translated_length` receives the end of the translated
/// range.  Null when the frame cannot be translated.
const uint8_t* Tovin_HSPGetTargetTranslation(TovinTargetTranslation* target,
                                             const TovinHSP* hsp, int32_t* translated_length);
/// Translates the stretch of a nucleotide subject around the HSP (2,100
/// bases either side; out of frame, the HSP's subject coordinates are bases
/// and the stretch becomes mixed-frame) into a new *translation_buffer_ptr,
/// freeing the old one, and moves the HSP's subject coordinates onto it.
/// *subject_ptr indexes the translation by those coordinates; null when the
/// stretch cannot be translated (the HSP is then left as it was).
void Tovin_HSPGetPartialSubjectTranslation(TOVIN_SequenceBlk* subject_blk, TovinHSP* hsp,
                                           Boolean is_ooframe, const uint8_t* gen_code_string,
                                           uint8_t** translation_buffer_ptr,
                                           uint8_t** subject_ptr, int32_t* subject_length_ptr,
                                           int32_t* start_shift_ptr);

int32_t Tovin_HSPGetNumIdentities(const uint8_t* query, const uint8_t* subject, TovinHSP* hsp,
                                  const TovinScoringOptions* score_options,
                                  int32_t* align_length_ptr);
int32_t Tovin_HSPGetNumIdentitiesAndPositives(const uint8_t* query, const uint8_t* subject,
                                              TovinHSP* hsp,
                                              const TovinScoringOptions* score_options,
                                              int32_t* align_length_ptr,
                                              const TovinScoreBlk* sbp);
Boolean Tovin_HSPTestIdentityAndLength(ETovinProgramType program, TovinHSP* hsp,
                                       const uint8_t* query, const uint8_t* subject,
                                       const TovinScoringOptions* score_options,
                                       const TovinHitSavingOptions* hit_options);
Boolean Tovin_HSPTest(const TovinHSP* hsp, const TovinHitSavingOptions* hit_options,
                      int32_t align_length);
double Tovin_HSPGetQueryCoverage(const TovinHSP* hsp, int32_t query_length);
Boolean Tovin_HSPQueryCoverageTest(const TovinHSP* hsp, double min_query_coverage_pct,
                                   int32_t query_length);
void Tovin_HSPCalcLengthAndGaps(const TovinHSP* hsp, int32_t* length, int32_t* gaps,
                                int32_t* gap_opens);
void Tovin_HSPGetAdjustedOffsets(ETovinProgramType program, const TovinHSP* hsp,
                                 int32_t query_length, int32_t subject_length,
                                 int32_t* q_start, int32_t* q_end, int32_t* s_start,
                                 int32_t* s_end);
Boolean Tovin_HSPReevaluateWithAmbiguitiesUngapped(TovinHSP* hsp, const uint8_t* query_start,
                                                   const uint8_t* subject_start,
                                                   const TovinInitialWordParameters* word_params,
                                                   const TovinScoreBlk* sbp,
                                                   Boolean translated);
/// Rescores a traced-back nucleotide HSP with the ambiguity-aware matrix,
/// keeps its best part and lets it grow over exact unambiguous matches;
/// true when the HSP must be deleted.
Boolean Tovin_HSPReevaluateWithAmbiguitiesGapped(TovinHSP* hsp, const uint8_t* query_start,
                                                 int32_t query_length,
                                                 const uint8_t* subject_start,
                                                 int32_t subject_length,
                                                 const TovinHitSavingParameters* hit_params,
                                                 const TovinScoringParameters* score_params,
                                                 const TovinScoreBlk* sbp);
void Tovin_HSPAdjustSubjectOffset(TovinHSP* hsp, int32_t start_shift);

// ----- HSP lists -----------------------------------------------------------

struct TovinHSPList {
    int32_t    oid;
    int32_t    query_index;
    TovinHSP** hsps;
    int32_t    hsp_count;
    int32_t    capacity;
    int32_t    hsp_max;
    Boolean    fixed_capacity;
    double     best_evalue;
};

int ScoreCompareHSPs(const void* h1, const void* h2);

TovinHSPList* Tovin_HSPListNew(int32_t hsp_max);
TovinHSPList* Tovin_HSPListFree(TovinHSPList* list);
Boolean Tovin_HSPList_IsEmpty(const TovinHSPList* list);
TovinHSPList* TovinHSPListDup(const TovinHSPList* list);
void Tovin_HSPListSwap(TovinHSPList* list1, TovinHSPList* list2);
int32_t Tovin_HSPListSaveHSP(TovinHSPList* list, TovinHSP* hsp);
Boolean Tovin_HSPListIsSortedByScore(const TovinHSPList* list);
void Tovin_HSPListSortByScore(TovinHSPList* list);
void Tovin_HSPListSortByEvalue(TovinHSPList* list);
int32_t Tovin_HSPListGetEvalues(ETovinProgramType program, const TovinQueryInfo* query_info,
                                int32_t subject_length, TovinHSPList* list, Boolean gapped,
                                Boolean rps_prelim, const TovinScoreBlk* sbp,
                                double gap_decay_rate, double scaling_factor);
int32_t Tovin_HSPListGetBitScores(TovinHSPList* list, Boolean gapped, const TovinScoreBlk* sbp);
void Tovin_HSPListPHIGetBitScores(TovinHSPList* list, TovinScoreBlk* sbp);
struct SPHIPatternSearchBlk;
/// Pattern e-values from the first ungapped Karlin block, the query's
/// effective number of patterns and the database's pattern occurrences.
void Tovin_HSPListPHIGetEvalues(TovinHSPList* list, const TovinScoreBlk* sbp,
                                const TovinQueryInfo* query_info,
                                const SPHIPatternSearchBlk* pattern_blk);
int32_t Tovin_HSPListReapByEvalue(TovinHSPList* list, const TovinHitSavingOptions* options);
int32_t Tovin_HSPListReapByQueryCoverage(TovinHSPList* list,
                                         const TovinHitSavingOptions* options,
                                         const TovinQueryInfo* query_info,
                                         ETovinProgramType program);
int32_t Tovin_TrimHSPListByMaxHsps(TovinHSPList* list, const TovinHitSavingOptions* options);
int32_t Tovin_HSPListReapByRawScore(TovinHSPList* list, const TovinHitSavingOptions* options);
int32_t Tovin_HSPListPurgeNullHSPs(TovinHSPList* list);
int32_t Tovin_HSPListPurgeHSPsWithCommonEndpoints(ETovinProgramType program,
                                                  TovinHSPList* list, Boolean purge);
int32_t Tovin_HSPListAppend(TovinHSPList** old_list_ptr, TovinHSPList** combined_list_ptr,
                            int32_t hsp_num_max);
int32_t Tovin_HSPListsMerge(TovinHSPList** hsp_list_ptr, TovinHSPList** combined_list_ptr,
                            int32_t hsp_num_max, int32_t* split_points,
                            int32_t contexts_per_query, int32_t chunk_overlap_size,
                            Boolean allow_gap, Boolean short_reads);
void Tovin_HSPListAdjustOffsets(TovinHSPList* list, int32_t offset);
void Tovin_HSPListAdjustOddTovinnScores(TovinHSPList* list, Boolean gapped,
                                        const TovinScoreBlk* sbp);
struct TovinSeqSrc;
/// Re-scores the HSPs of an ungapped search: a nucleotide subject is fetched
/// again with its ambiguity codes (an excluded subject empties the list) and
/// each HSP is cut to its best part under the ambiguity-aware matrix; then
/// identities are counted and the identity and length limits applied.  The
/// survivors are sorted by score.  -1 for a translated subject without a
/// genetic code; a failed fetch passes on the source's status.
int32_t Tovin_HSPListReevaluateUngapped(ETovinProgramType program, TovinHSPList* hsp_list,
                                        const TOVIN_SequenceBlk* query_blk,
                                        TOVIN_SequenceBlk* subject_blk,
                                        const TovinInitialWordParameters* word_params,
                                        const TovinHitSavingParameters* hit_params,
                                        const TovinQueryInfo* query_info,
                                        const TovinScoreBlk* sbp,
                                        const TovinScoringParameters* score_params,
                                        const TovinSeqSrc* seq_src,
                                        const uint8_t* gen_code_string);

// ----- hit lists -----------------------------------------------------------

struct TovinHitList {
    int32_t        list_count;
    int32_t        list_max;
    double         worst_evalue;
    int32_t        low_score;
    Boolean        is_heap;
    TovinHSPList** lists;
    int32_t        capacity;
};

TovinHitList* Tovin_HitListNew(int32_t list_max);
int16_t Tovin_HitListHSPListsFree(TovinHitList* hit_list);
TovinHitList* Tovin_HitListFree(TovinHitList* hit_list);
int16_t Tovin_HitListUpdate(TovinHitList* hit_list, TovinHSPList* hsp_list);
int16_t Tovin_HitListMerge(TovinHitList** old_list_ptr, TovinHitList** combined_list_ptr,
                           int32_t contexts_per_query, int32_t* split_offsets,
                           int32_t chunk_overlap_size, Boolean allow_gap);
int16_t Tovin_HitListPurgeNullHSPLists(TovinHitList* hit_list);
int16_t Tovin_HitListSortByEvalue(TovinHitList* hit_list);

// ----- result sets ---------------------------------------------------------

struct TovinHSPResults {
    int32_t        num_queries;
    TovinHitList** hit_lists;
};

struct TovinHSPStream;

TovinHSPResults* Tovin_HSPResultsNew(int32_t num_queries);
TovinHSPResults* Tovin_HSPResultsFree(TovinHSPResults* results);
int16_t Tovin_HSPResultsInsertHSPList(TovinHSPResults* results, TovinHSPList* hsp_list,
                                      int32_t hitlist_size);
TovinHSPResults* Tovin_HSPResultsFromHSPStream(TovinHSPStream* stream, size_t num_queries,
                                               STovinHitsParameters* hit_param);
TovinHSPResults* Tovin_HSPResultsFromHSPStreamWithLimit(TovinHSPStream* stream,
                                                        uint32_t num_queries,
                                                        STovinHitsParameters* hit_param,
                                                        uint32_t max_num_hsps,
                                                        Boolean* removed_hsps);
TovinHSPResults* Tovin_HSPResultsFromHSPStreamWithLimitEx(TovinHSPStream* stream,
                                                          uint32_t num_queries,
                                                          STovinHitsParameters* hit_param,
                                                          uint32_t max_num_hsps,
                                                          Boolean* removed_hsps);
int16_t Tovin_HSPResultsSortByEvalue(TovinHSPResults* results);
int16_t Tovin_HSPResultsReverseSort(TovinHSPResults* results);
int16_t Tovin_HSPResultsReverseOrder(TovinHSPResults* results);
int16_t Tovin_HSPResultsApplyMasklevel(TovinHSPResults* results,
                                       const TovinQueryInfo* query_info, int32_t masklevel,
                                       int32_t query_length);
TovinHSPResults** PHITovin_HSPResultsSplit(const TovinHSPResults* results,
                                           const SPHIQueryInfo* pattern_info);

}  // namespace vorn

#endif
