#ifndef ALGO_TOVIN_CORE___TOVIN_COMPO_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_COMPO_PRIVATE__HPP

// The engine's side of the redo-alignment library: the callback table, the
// subject record's local data and the routines the rescoring driver shares
// with them.

#include <algo/tovin/composition/redo_alignment.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

namespace vorn {

/// What the callbacks need of one thread's scoring.
struct TovinCompo_GappingContext {
    const TovinScoringParameters* scoring_params;
    TovinGapAlignStruct*          gap_align;
    TovinScoreBlk*                sbp;
    double                        local_scaling_factor;
    ETovinProgramType             program;
};

/// Local data of a subject fetched from a sequence source.
struct TovinCompo_SubjectSource {
    ETovinProgramType    program;
    const TovinSeqSrc*   seq_src;
    TovinSeqSrcGetSeqArg seq_arg;
};

/// The scoring state the driver changes and restores.
struct TovinCompo_SavedSearch {
    int32_t           gap_open;
    int32_t           gap_extend;
    double            scale_factor;
    Tovin_KarlinBlk** kbp_gap_orig;
    int32_t           num_contexts;
    int32_t**         orig_matrix;
    int32_t           rows;
};

extern const TovinCompo_Callbacks kTovinCompoCallbacks;

/// A start matrix row of kTovinCompoAlphsize scores in 16 bits, as the
/// store of start matrices keeps it; false when a score does not fit (the
/// row then holds it saturated).  `scalar_only` takes the plain loop.
bool Tovin_NarrowStartRow(const int32_t* from, int16_t* to, bool scalar_only);
/// `rows` such rows, consecutive in `from`, widened into `to`'s rows.
void Tovin_WidenStartRows(const int16_t* from, int32_t* const* to, int32_t rows,
                          bool scalar_only);

double s_CalcLambda(double* probs, int min_score, int max_score, double lambda0);
int s_FetchRanges(TovinCompo_Subject* subject, const TovinCompo_Range* subject_range,
                  TovinCompo_SeqData* subject_data, const uint8_t* query_sequence,
                  const TovinCompo_Range* query_range, TovinCompo_SeqData* query_data,
                  const uint64_t* query_words, const TovinCompo_Alignment* alignment,
                  bool test_identity, int compo_mode, bool is_smith_waterman,
                  bool* subject_maybe_biased);
TovinCompo_Alignment* s_RedoAlignmentWithTraceback(
    const TovinCompo_Alignment* in_alignment, int rule, TovinCompo_SeqData* query_data,
    const TovinCompo_Range* query_range, int ccat_query_length, TovinCompo_SeqData* subject_data,
    const TovinCompo_Range* subject_range, int full_subject_length,
    TovinCompo_GapParams* gap_params);
int s_XdropAlignmentFromStart(TovinCompo_Alignment** out_alignment, int* query_end,
                              int* match_end, int query_start, int match_start, int score,
                              TovinCompo_SeqData* query_data, const TovinCompo_Range* query_range,
                              int ccat_query_length, TovinCompo_SeqData* subject_data,
                              const TovinCompo_Range* subject_range, int full_subject_length,
                              TovinCompo_GapParams* gap_params, int rule);
void s_FreeEditScript(void* edit_script);

/// Whether the pair of an HSP is nearly identical (identities over the
/// aligned length above 0.96).  Offsets are those of the data's first residue.
bool s_IsNearIdentical(const TovinCompo_SeqData* subject_data, int subject_offset,
                       const TovinCompo_SeqData* query_data, int query_offset,
                       const uint64_t* query_words, const TovinCompo_Alignment* alignment);
/// Masks low-complexity stretches of a subject with X; `is_biased` tells
/// whether any was masked.
int16_t s_SegFilterSubject(TovinCompo_SeqData* subject_data, ETovinProgramType program,
                           bool* is_biased);

/// Key of the 8-residue words: 5 bits a residue, the first in the highest bits.
enum { kCompoWordLength = 8 };
uint64_t s_CompoWordKey(const uint8_t* word);

/// Drops the HSPs of a list sorted by score that lie inside an earlier one
/// of the same frames scoring at least as well.
void s_RemoveContained(TovinHSPList* list);

TovinCompo_SavedSearch* s_SavedSearchNew(int32_t rows, int32_t num_contexts, int mode,
                                         bool position_based);
int s_SaveInitialSearch(TovinCompo_SavedSearch* saved, const TovinScoreBlk* sbp,
                        const TovinScoringParameters* scoring, int32_t query_length, int mode,
                        bool position_based);
void s_RestoreSearch(TovinScoreBlk* sbp, TovinScoringParameters* scoring,
                     const TovinCompo_SavedSearch* saved, int32_t query_length, int mode,
                     bool position_based);
TovinCompo_SavedSearch* s_SavedSearchFree(TovinCompo_SavedSearch* saved);
void s_SubjectRelease(TovinCompo_Subject* subject);
void s_EmptyHeap(TovinCompo_Heap* heap);

}  // namespace vorn

#endif
