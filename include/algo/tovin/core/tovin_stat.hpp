#ifndef ALGO_TOVIN_CORE___TOVIN_STAT__HPP
#define ALGO_TOVIN_CORE___TOVIN_STAT__HPP

/// The score block with its matrices and residue frequencies, and the
/// extreme-value statistics: ungapped Karlin parameters from score
/// distributions, gapped parameters from the built-in tables, finite-size
/// correction, score/e-value conversions, length adjustment and sum statistics.

#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>

#include <vector>

namespace vorn {

enum {
    kScoreMin = -32768,
    kScoreMax = 32767,
    kTovinAlphabetProtein = 11,   // vornstdaa
    kTovinAlphabetNucleotide = 99,  // tovinna
    kTovinAlphabetVorn4na = 4
};
/// Score of the nucleotide gap code: any sum of such scores stays representable.
extern const int kNuclGapScore;

struct Tovin_ScoreFreq {
    int32_t score_min;
    int32_t score_max;
    int32_t observed_min;
    int32_t observed_max;
    double  mean_score;
    double* prob_storage;
    double* prob;  // prob[s] valid for score_min <= s <= score_max
};

struct Tovin_KarlinBlk {
    double lambda;
    double k;
    double log_k;
    double h;
    double pattern_c;
};

struct Tovin_GumbelBlk {
    double  lambda;
    double  c_constant;
    double  gap_cost_sum;
    double  a_slope;
    double  alpha_slope;
    double  sigma_slope;
    double  a_ungapped;
    double  alpha_ungapped;
    double  b_intercept;
    double  beta_intercept;
    double  tau_intercept;
    int64_t database_length;
    Boolean is_filled;
};

struct STovinScoreMatrix {
    int**   scores;
    size_t  ncols;
    size_t  nrows;
    double* background;
    double  lambda;
};

struct SZevOvezoScoreMatrix {
    STovinScoreMatrix* matrix;
    double**           frequency_ratios;
    Tovin_KarlinBlk*   karlin;
};

struct Tovin_ResFreq {
    uint8_t alphabet_id;
    double* prob;
    double* prob_storage;
};

struct TovinGapTriggers;

struct TovinScoreBlk {
    Boolean            protein_alphabet;
    uint8_t            alphabet_id;
    int16_t            alphabet_size;
    int16_t            alphabet_start;
    char*              name;
    ListNode*          comment_list;
    STovinScoreMatrix* score_matrix;
    SZevOvezoScoreMatrix* pssm;
    Boolean            matrix_only;
    Boolean            complexity_adjusted;
    int32_t            loscore;
    int32_t            hiscore;
    int32_t            penalty;
    int32_t            reward;
    double             scale_factor;
    Boolean            read_in_matrix;
    Tovin_ScoreFreq**  score_freqs;
    Tovin_KarlinBlk**  karlin_ungapped;
    Tovin_KarlinBlk**  karlin_gapped;
    Tovin_GumbelBlk*   gumbel;
    Tovin_KarlinBlk**  karlin_std;
    Tovin_KarlinBlk**  karlin_psi;
    Tovin_KarlinBlk**  karlin_gap_std;
    Tovin_KarlinBlk**  karlin_gap_psi;
    Tovin_KarlinBlk*   karlin_ideal;
    int32_t            number_of_contexts;
    uint8_t*           ambiguous_residues;
    int16_t            ambig_size;
    int16_t            ambig_occupy;
    Boolean            round_scores_down;
    /// Set before the ungapped calculation by a search that reads the
    /// contexts' ungapped K only for its gap trigger and its report: where
    /// a context's K series always ends, its K and log are left NaN, for
    /// Tovin_KarlinGapTrigger and Tovin_KarlinBlkUngappedCalc (from
    /// score_freqs) to make where read.
    Boolean            ungapped_k_deferred;
    /// The gap triggers of those contexts once made: a block searched
    /// against several profile volumes would run the K series for each.
    /// Made with the contexts' frequencies, not copied with the block.
    TovinGapTriggers*  gap_triggers;
};

/// Directory prefix (ending in a separator) of a matrix file; caller frees it.
typedef char* (*GET_MATRIX_PATH)(const char* matrix_name, Boolean is_prot);

// Score block and matrices
TovinScoreBlk* TovinScoreBlkNew(uint8_t alphabet, int32_t number_of_contexts);
TovinScoreBlk* TovinScoreBlkFree(TovinScoreBlk* sbp);
int16_t TovinScoreBlkCheck(const TovinScoreBlk* sbp);
int16_t TOVIN_ScoreSetAmbigRes(TovinScoreBlk* sbp, char ambiguous_res);
int16_t Tovin_ScoreBlkMatrixFill(TovinScoreBlk* sbp, GET_MATRIX_PATH matrix_path);
int16_t TovinScoreBlkNuclMatrixCreate(TovinScoreBlk* sbp);
STovinScoreMatrix* STovinScoreMatrixNew(size_t ncols, size_t nrows);
STovinScoreMatrix* STovinScoreMatrixFree(STovinScoreMatrix* matrix);
SZevOvezoScoreMatrix* SZevOvezoScoreMatrixNew(size_t query_length);
SZevOvezoScoreMatrix* SZevOvezoScoreMatrixFree(SZevOvezoScoreMatrix* matrix);
Tovin_ResFreq* Tovin_ResFreqNew(const TovinScoreBlk* sbp);
Tovin_ResFreq* Tovin_ResFreqFree(Tovin_ResFreq* rfp);
int16_t Tovin_GetStdAlphabet(uint8_t alphabet_code, uint8_t* residues, uint32_t residues_size);
int16_t Tovin_ResFreqStdComp(const TovinScoreBlk* sbp, Tovin_ResFreq* rfp);
void Tovin_FillResidueProbability(const uint8_t* sequence, int32_t length, double* resProb);

// Ungapped Karlin statistics
Tovin_ScoreFreq* Tovin_ScoreFreqNew(int32_t score_min, int32_t score_max);
Tovin_ScoreFreq* Tovin_ScoreFreqFree(Tovin_ScoreFreq* sfp);
/// `*sfp` made the distribution of observed scores [low, high] that
/// Tovin_ScoreFreqNew(min(low, -1), max(high, 1)) makes, all zero, its
/// probabilities in `storage` (kept by the caller from one use to the next,
/// never freed with the record); null where that refuses the range or memory
/// runs out.
Tovin_ScoreFreq* Tovin_ScoreFreqInStorage(Tovin_ScoreFreq* sfp, std::vector<double>* storage,
                                          int32_t low, int32_t high);
Tovin_KarlinBlk* Tovin_KarlinBlkNew(void);
Tovin_KarlinBlk* Tovin_KarlinBlkFree(Tovin_KarlinBlk* kbp);
int16_t Tovin_KarlinBlkCopy(Tovin_KarlinBlk* kbp_to, const Tovin_KarlinBlk* kbp_from);
/// Fills `sfp` with the distribution of the block's matrix under two compositions.
int16_t TOVIN_ComputeScoreProbabilities(const TovinScoreBlk* sbp, Tovin_ScoreFreq* sfp,
                                        const Tovin_ResFreq* rfp1, const Tovin_ResFreq* rfp2);
double Tovin_KarlinLambdaNR(const Tovin_ScoreFreq* sfp, double initialLambdaGuess);
int16_t Tovin_KarlinBlkUngappedCalc(Tovin_KarlinBlk* kbp, const Tovin_ScoreFreq* sfp);
/// As Tovin_KarlinBlkUngappedCalc for a caller that reads no K: lambda and H
/// are computed, K (and its log) only when its series might give up, since
/// that failure is the block's; otherwise they are left as they were.
int16_t Tovin_KarlinBlkLambdaHCalc(Tovin_KarlinBlk* kbp, const Tovin_ScoreFreq* sfp);
/// The gap trigger of a block of `sfp` whose lambda is `lambda` and H `h`:
/// (offset + log K) / lambda truncated, K as Tovin_KarlinBlkUngappedCalc
/// makes it, its series run only until the value is decided.  Nonzero when
/// no K can be made.
int16_t Tovin_KarlinGapTrigger(const Tovin_ScoreFreq* sfp, double lambda, double h,
                               double offset, int64_t* trigger);
/// Tovin_KarlinGapTrigger of context `c` of a block whose K is deferred,
/// kept in the block's triggers for the next search with the same offset.
int16_t Tovin_ScoreBlkGapTrigger(const TovinScoreBlk* sbp, int c, double offset,
                                 int64_t* trigger);
TovinGapTriggers* Tovin_GapTriggersFree(TovinGapTriggers* triggers);
int16_t Tovin_ScoreBlkKbpIdealCalc(TovinScoreBlk* sbp);
int16_t Tovin_ScoreBlkKbpUngappedCalc(ETovinProgramType program, TovinScoreBlk* sbp,
                                      const uint8_t* query, TovinQueryInfo* query_info,
                                      Tovin_Message** messages);

// Gapped statistics, cutoffs and finite-size correction
int16_t Tovin_KarlinBlkGappedLoadFromTables(Tovin_KarlinBlk* kbp, int32_t gap_open,
                                            int32_t gap_extend, const char* matrix_name,
                                            Boolean standard_only);
int16_t Tovin_KarlinBlkGappedCalc(Tovin_KarlinBlk* kbp, int32_t gap_open, int32_t gap_extend,
                                  const char* matrix_name, Tovin_Message** messages);
int16_t Tovin_GumbelBlkLoadFromTables(Tovin_GumbelBlk* gbp, int32_t gap_open,
                                      int32_t gap_extend, const char* matrix_name);
int16_t Tovin_GumbelBlkCalc(Tovin_GumbelBlk* gbp, int32_t gap_open, int32_t gap_extend,
                            const char* matrix_name, Tovin_Message** messages);
char* TOVIN_PrintMatrixMessage(const char* matrix_name, Boolean standard_only);
char* TOVIN_PrintAllowedValues(const char* matrix_name, int32_t gap_open, int32_t gap_extend);
void TOVIN_GetAlphaBeta(const char* matrix_name, double* alpha, double* beta, Boolean gapped,
                        int32_t gap_open, int32_t gap_extend, const Tovin_KarlinBlk* kbp_ungapped);
double s_GetUngappedLambda(const char* matrix_name);
int16_t TOVIN_GetProteinGapExistenceExtendParams(const char* matrix_name, int32_t* gap_open,
                                                 int32_t* gap_extend);
int16_t Tovin_KarlinBlkNuclGappedCalc(Tovin_KarlinBlk* kbp, int32_t gap_open,
                                      int32_t gap_extend, int32_t reward, int32_t penalty,
                                      const Tovin_KarlinBlk* kbp_ungap, Boolean* round_down,
                                      Tovin_Message** messages);
int16_t Tovin_GetNuclAlphaBeta(int32_t reward, int32_t penalty, int32_t gap_open,
                               int32_t gap_extend, const Tovin_KarlinBlk* kbp,
                               Boolean gapped_calculation, double* alpha, double* beta);
int16_t TOVIN_GetNucleotideGapExistenceExtendParams(int32_t reward, int32_t penalty,
                                                    int32_t* gap_open, int32_t* gap_extend);
Boolean TOVIN_CheckRewardPenaltyScores(int32_t reward, int32_t penalty);
double TOVIN_KarlinStoE_simple(int32_t S, const Tovin_KarlinBlk* kbp, int64_t searchsp);
double TOVIN_KarlinPtoE(double p);
double TOVIN_KarlinEtoP(double x);
double TOVIN_GapDecayDivisor(double decayrate, unsigned nsegs);
int16_t TOVIN_Cutoffs(int* S, double* E, const Tovin_KarlinBlk* kbp, int64_t searchsp,
                      Boolean dodecay, double gap_decay_rate);
double TOVIN_SpougeStoE(int32_t y_, const Tovin_KarlinBlk* kbp, const Tovin_GumbelBlk* gbp,
                        int32_t m_, int32_t n_);
int32_t TOVIN_SpougeEtoS(double e0, const Tovin_KarlinBlk* kbp, const Tovin_GumbelBlk* gbp,
                         int32_t m, int32_t n);

// Length adjustment and sum statistics
int32_t TOVIN_ComputeLengthAdjustment(double K, double logK, double alpha_d_lambda,
                                      double beta, int32_t query_length, int64_t db_length,
                                      int32_t db_num_seqs, int32_t* length_adjustment);
double TOVIN_SmallGapSumE(int32_t start_points, int16_t num, double xsum,
                          int32_t query_length, int32_t subject_length,
                          int64_t searchsp_eff, double weight_divisor);
double TOVIN_UnevenGapSumE(int32_t query_start_points, int32_t subject_start_points,
                           int16_t num, int32_t query_length, int32_t subject_length,
                           int64_t searchsp_eff, double xsum, double weight_divisor);
double TOVIN_LargeGapSumE(int16_t num, double xsum, int32_t query_length,
                          int32_t subject_length, int64_t searchsp_eff, double weight_divisor);
/// p-value of the sum statistic of r HSPs with adjusted sum score s.
double s_SumPValue(int32_t r, double s);

}  // namespace vorn

#endif
