#ifndef ALGO_TOVIN_COMPOSITION___REDO_ALIGNMENT__HPP
#define ALGO_TOVIN_COMPOSITION___REDO_ALIGNMENT__HPP

/// Re-alignment of the preliminary alignments of one subject and query under
/// score matrices adjusted to the compositions of each window.  The library
/// reaches the engine only through the callback table below; sequence data
/// buffers handed back by the callbacks are released with free().

#include <algo/tovin/composition/compo_heap.hpp>
#include <algo/tovin/composition/composition_adjust.hpp>
#include <algo/tovin/composition/matrix_adjust.hpp>
#include <algo/tovin/composition/smith_waterman.hpp>

#include <cstdint>

namespace vorn {

struct TovinCompo_Alignment {
    int32_t               score;
    int32_t               matrix_adjust_rule;   ///< -1 for a preliminary alignment
    int32_t               query_index;          ///< query context
    int32_t               query_start, query_end;   ///< end exclusive
    int32_t               match_start, match_end;   ///< end exclusive
    int32_t               frame;                ///< subject frame, 0 for a protein
    void*                 context;   ///< preliminary: the engine's HSP (not owned); new: traceback
    TovinCompo_Alignment* next;
};

struct TovinCompo_Range {
    int32_t begin;
    int32_t end;       ///< exclusive
    int32_t context;   ///< query context for a query range, frame for a subject range
};

struct TovinCompo_SeqData {
    uint8_t* data;     ///< first residue, inside `buffer`
    int32_t  length;
    uint8_t* buffer;   ///< owned, released with free()
};

struct TovinCompo_Subject {
    int32_t length;      ///< whole subject, in residues (bases for a nucleotide subject)
    int32_t index;       ///< ordinal id, -1 for a caller's sequence block
    void*   local_data;  ///< the engine's
};

struct TovinCompo_QueryRecord {
    int32_t             origin;
    uint8_t*            sequence;
    int32_t             length;
    Tovin_AaComposition composition;
    double              eff_search_space;
    uint64_t*           words;   ///< 8-residue word keys, or null
};

struct TovinCompo_GapParams {
    int32_t gap_open;
    int32_t gap_extend;
    int32_t x_dropoff;
    void*   context;   ///< the engine's gapping context, not owned
};

typedef int (*FTovinCompoFetchRanges)(TovinCompo_Subject* subject,
                                      const TovinCompo_Range* subject_range,
                                      TovinCompo_SeqData* subject_data,
                                      const uint8_t* query_sequence,
                                      const TovinCompo_Range* query_range,
                                      TovinCompo_SeqData* query_data, const uint64_t* query_words,
                                      const TovinCompo_Alignment* alignment, bool test_identity,
                                      int compo_mode, bool is_smith_waterman,
                                      bool* subject_maybe_biased);
typedef TovinCompo_Alignment* (*FTovinCompoRedoAlignment)(
    const TovinCompo_Alignment* in_alignment, int rule, TovinCompo_SeqData* query_data,
    const TovinCompo_Range* query_range, int ccat_query_length, TovinCompo_SeqData* subject_data,
    const TovinCompo_Range* subject_range, int full_subject_length,
    TovinCompo_GapParams* gap_params);
typedef int (*FTovinCompoXdropFromStart)(TovinCompo_Alignment** out_alignment, int* query_end,
                                         int* match_end, int query_start, int match_start,
                                         int score, TovinCompo_SeqData* query_data,
                                         const TovinCompo_Range* query_range,
                                         int ccat_query_length, TovinCompo_SeqData* subject_data,
                                         const TovinCompo_Range* subject_range,
                                         int full_subject_length,
                                         TovinCompo_GapParams* gap_params, int rule);
typedef void (*FTovinCompoFreeTraceback)(void* traceback);

struct TovinCompo_Callbacks {
    FTovinCalcLambda          calc_lambda;
    FTovinCompoFetchRanges    get_range;
    FTovinCompoRedoAlignment  redo_align;
    FTovinCompoXdropFromStart new_xdrop_align;
    FTovinCompoFreeTraceback  free_align_traceback;
};

struct Tovin_RedoAlignParams {
    Tovin_MatrixInfo*           matrix_info;
    TovinCompo_GapParams*       gap_params;
    int32_t                     compo_adjust_mode;
    int32_t                     position_based;
    int32_t                     re_pseudocounts;
    int32_t                     subject_is_translated;
    int32_t                     query_is_translated;
    int32_t                     ccat_query_length;
    int32_t                     cutoff_s;
    double                      cutoff_e;
    int32_t                     do_link_hsps;
    const TovinCompo_Callbacks* callbacks;
    double                      near_identical_cutoff;
};

TovinCompo_Alignment* TovinCompo_AlignmentNew(int score, int rule, int query_start,
                                              int query_end, int query_index, int match_start,
                                              int match_end, int frame, void* context);
void TovinCompo_AlignmentsFree(TovinCompo_Alignment** list, FTovinCompoFreeTraceback free_context);

/// Takes over both objects (clearing the caller's pointers), also on failure.
Tovin_RedoAlignParams* Tovin_RedoAlignParamsNew(
    Tovin_MatrixInfo** matrix_info, TovinCompo_GapParams** gap_params, int mode,
    int position_based, int query_is_translated, int subject_is_translated,
    int ccat_query_length, int cutoff_s, double cutoff_e, int do_link_hsps,
    const TovinCompo_Callbacks* callbacks, double near_identical_cutoff);
void Tovin_RedoAlignParamsFree(Tovin_RedoAlignParams** params);

/// 0, or the first failure (every output list is then freed).
int Tovin_RedoOneMatch(TovinCompo_Alignment** alignments, Tovin_RedoAlignParams* params,
                       TovinCompo_Alignment* incoming, int hspcnt, double lambda,
                       TovinCompo_Subject* subject, int ccat_query_length,
                       TovinCompo_QueryRecord* query_records, int num_queries, int32_t** matrix,
                       int alphsize, Tovin_CompositionWorkspace* workspace, double* pvalue_out,
                       int composition_test_index, double* lambda_ratio_out);

int Tovin_RedoOneMatchSmithWaterman(TovinCompo_Alignment** alignments,
                                    Tovin_RedoAlignParams* params, TovinCompo_Alignment* incoming,
                                    int hspcnt, double lambda, double log_k,
                                    TovinCompo_Subject* subject,
                                    TovinCompo_QueryRecord* query_records, int num_queries,
                                    int32_t** matrix, int alphsize,
                                    Tovin_CompositionWorkspace* workspace,
                                    Tovin_ForbiddenRanges* forbidden, TovinCompo_Heap* heaps,
                                    double* pvalue_out, int composition_test_index,
                                    double* lambda_ratio_out);

}  // namespace vorn

#endif
