#ifndef ALGO_TOVIN_COMPOSITION___COMPOSITION_ADJUST__HPP
#define ALGO_TOVIN_COMPOSITION___COMPOSITION_ADJUST__HPP

/// Residue compositions and the score matrix of a pair of compositions:
/// composition-based statistics (the matrix rescaled by a lambda ratio) or,
/// through matrix_adjust.hpp, compositional matrix adjustment.
///
/// Scores are indexed by the engine's 28-letter protein code.

#include <cstdint>
#include <vector>

namespace vorn {

enum {
    kTovinCompoAlphsize = 28,
    kTovinCompoTrueAlphsize = 20,
    kTovinCompoScoreMin = -32768,
    kTovinCompoStopCode = 25,
    kTovinCompoXCode = 21,
    kTovinCompoOCode = 26
};

/// Composition-based statistics modes.
enum ECompoAdjustModes {
    eTovinCompoOff = 0,
    eTovinCompoStatistics = 1,
    eTovinCompoConditionalAdjust = 2,
    eTovinCompoUnconditionalAdjust = 3
};

struct Tovin_AaComposition {
    double  prob[kTovinCompoAlphsize];
    int32_t num_true_aa;
};

/// The rows of a position-based matrix rescaled when first read rather
/// than all at once: an aligner reads only the rows its band reaches.  The
/// rescaling leaves its lambda and the subject's composition here; a reader
/// calls Tovin_DeferredRowsMake before it reads a row outside
/// [made_begin, made_end).  Until a rescaling the matrix is as it was and
/// every row counts as made, or its rows are copied as they are first read
/// (Tovin_DeferredRowsCopy).
struct Tovin_MatrixInfo;
struct Tovin_DeferredRows {
    int32_t**               matrix;
    const Tovin_MatrixInfo* info;
    /// Until a rescaling, null or the rows the matrix's rows are copies of,
    /// copied when first read.
    const int32_t* const*   source;
    int32_t                 rows;
    int32_t                 made_begin;
    int32_t                 made_end;
    double                  lambda;
    double                  subject_prob[kTovinCompoAlphsize];
    /// Set by the caller before a rescaling: the subject has neither X nor
    /// O, so that the rows' cells of those two (the row's expected score)
    /// may be left unmade.
    bool                    expected_unread;
    /// Whether the rows made so far were made so.
    bool                    expected_left;
};

/// Rows of `deferred` made to include `row` (rows outside the matrix are
/// left alone).
void Tovin_DeferredRowsMake(Tovin_DeferredRows* deferred, int32_t row);
/// Every row of `deferred` made.
void Tovin_DeferredRowsMakeAll(Tovin_DeferredRows* deferred);
/// Every row counts as made: the matrix is read as it is.
void Tovin_DeferredRowsReset(Tovin_DeferredRows* deferred);
/// The first `rows` rows of `matrix` made, until a rescaling, as copies of
/// those of `source` (kTovinCompoAlphsize scores each) when first read.
void Tovin_DeferredRowsCopy(Tovin_DeferredRows* deferred, int32_t** matrix,
                            const int32_t* const* source, int32_t rows);

struct Tovin_MatrixInfo {
    char*     matrix_name;
    int32_t** start_matrix;        ///< rows + 1 rows; the last is all kTovinCompoScoreMin
    double**  start_freq_ratios;   ///< rows + 1 rows, like start_matrix
    /// Null, or the first rows rows: the log of each nonzero entry of
    /// start_freq_ratios, which the position-based rescaling then reads
    /// instead of taking it again for every subject.
    double**  start_log_ratios;
    int32_t   rows;
    int32_t   cols;
    int32_t   position_based;
    double    ungapped_lambda;
    /// When start_range_kept: the range of start_matrix's scores that the
    /// start lambda reads, kept with a profile's matrix instead of found
    /// again for every subject.  Valid while start_matrix is unchanged.
    int32_t   start_low;
    int32_t   start_high;
    int32_t   start_range_kept;
    /// Null, or where a position-based rescaling of kTovinCompoAlphsize
    /// columns with start_log_ratios leaves its rows to be made.
    Tovin_DeferredRows* deferred_rows;
    /// Null, or what Tovin_MakeStartBins made of the first `rows` rows of a
    /// position-based start_matrix, which the start lambda then reads
    /// instead; valid while start_matrix and its kept range are unchanged.
    const uint16_t* start_bins;
    /// Null, or what Tovin_MakeStartBinLanes made of the bins of the
    /// first `rows` rows (start_bins or not kept), which the start lambda
    /// then reads instead: a group of bins' sums made side by side, each
    /// the same additions in the same order.
    const uint8_t* start_lane_letters;
    const int32_t* start_lane_groups;
};

/// The caller's lambda of a score distribution; probs[0] is the probability
/// of min_score.
typedef double (*FTovinCalcLambda)(double* probs, int min_score, int max_score, double lambda0);

struct Tovin_CompositionWorkspace;

void Tovin_ReadAaComposition(Tovin_AaComposition* composition, int alphsize,
                             const uint8_t* sequence, int length);
/// [left, right): the part of a translated sequence whose composition stands
/// for an alignment from start to finish (bounded by stop codons).
void Tovin_GetCompositionRange(int* left, int* right, const uint8_t* data, int length,
                               int start, int finish);

/// 0 the matrix was adjusted; 1 no adjustment is possible; negative on failure.
int Tovin_AdjustScores(int32_t** matrix, const Tovin_AaComposition* query_comp,
                       int query_length, const Tovin_AaComposition* subject_comp,
                       int subject_length, const Tovin_MatrixInfo* matrix_info, int mode,
                       int re_pseudocounts, Tovin_CompositionWorkspace* workspace,
                       int* rule_out, FTovinCalcLambda calc_lambda, double* pvalue_out,
                       int composition_test_index, double* lambda_ratio_out);

/// Keeps the range of start_matrix's scores in the info (see start_low).
void Tovin_MatrixInfoKeepScoreRange(Tovin_MatrixInfo* matrix_info);

/// For each of the first rows of a position-based start matrix whose range
/// is kept, and each standard residue in ascending code order, the score's
/// place in the range (start_high - start_low + 1 below it): `bins` holds
/// rows * kTovinCompoTrueAlphsize.  False when the range is too wide.
bool Tovin_MakeStartBins(const Tovin_MatrixInfo* matrix_info, uint16_t* bins);

/// Bins summed side by side by the start lambda.
enum { kTovinStartLanes = 4 };

/// The cells of `bins` (Tovin_MakeStartBins's) of the kept range (those
/// below it are never read) in groups of kTovinStartLanes bins, whose sums
/// the start lambda makes side by side, the longest bins first so that a
/// group's are much alike: `groups` holds for each of Tovin_StartLaneGroups's
/// groups its bins (one past the range where it has none) and its length,
/// the longest of its bins'; `lane_letters` each group's cells interleaved,
/// the t-th of its j-th bin (in the order of the cells, each as its
/// residue's place among the standard ones) at kTovinStartLanes * t + j, a
/// shorter bin's run padded with kTovinCompoTrueAlphsize.  Throws
/// std::bad_alloc.
void Tovin_MakeStartBinLanes(const Tovin_MatrixInfo* matrix_info, const uint16_t* bins,
                             std::vector<uint8_t>* lane_letters, std::vector<int32_t>* groups);
/// The number of groups of Tovin_MakeStartBinLanes, kTovinStartLanes + 1
/// ints each.
int Tovin_StartLaneGroups(const Tovin_MatrixInfo* matrix_info);

/// The ungapped lambda of the start matrix's scores, with the query's
/// letters drawn by `query_prob` (or, position-based, every row alike) and
/// the subject's by `subject_prob`; 0, or -1 when memory runs out.
int Tovin_StartMatrixLambda(double* lambda_out, const Tovin_MatrixInfo* matrix_info,
                            const double* query_prob, const double* subject_prob,
                            FTovinCalcLambda calc_lambda, double lambda0);

int Tovin_CompositionBasedStats(int32_t** matrix, double* lambda_ratio_out,
                                const Tovin_MatrixInfo* matrix_info, const double* query_prob,
                                const double* subject_prob, FTovinCalcLambda calc_lambda,
                                int pvalue_adjustment);

void Tovin_FreqRatioToScore(double** matrix, int rows, int cols, double lambda);
void Tovin_CalcFreqRatios(double** ratios, int alphsize, const double* row_prob,
                          const double* col_prob);
/// 0, or -1 when memory runs out.
int  Tovin_Int4MatrixFromFreq(int32_t** matrix, int alphsize, double** freq_ratios,
                              double lambda);

Tovin_MatrixInfo* Tovin_MatrixInfoNew(int rows, int cols, int position_based);
/// Fills start_log_ratios from start_freq_ratios (made on first use); 0, or
/// -1 when memory runs out.
int               Tovin_MatrixInfoKeepLogRatios(Tovin_MatrixInfo* info);
void              Tovin_MatrixInfoFree(Tovin_MatrixInfo** info);

}  // namespace vorn

#endif
