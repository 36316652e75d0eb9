#ifndef ALGO_TOVIN_CORE___TOVIN_PSI_PRIV__HPP
#define ALGO_TOVIN_CORE___TOVIN_PSI_PRIV__HPP

/// The steps of PSSM construction: alignment packing and purging, aligned
/// blocks, sequence weights, target frequencies, scores and rescaling.
/// Exposed for the rescoring code and for tests.

#include <algo/tovin/core/tovin_psi.hpp>

#include <algorithm>
#include <cmath>

namespace vorn {

enum { kPSIAlphabetSize = 28, kPSIGap = 0, kPSIResidueX = 21, kPSIStop = 25 };
extern const double kPSIIdentical;
extern const double kPSINearIdentical;

/// Matrices are arrays of `ncols` zeroed rows.
void** _PSIAllocateMatrix(uint32_t ncols, uint32_t nrows, size_t element_size);
void** _PSIDeallocateMatrix(void** matrix, uint32_t ncols);
void _PSICopyMatrix_int(int** dest, int** src, uint32_t ncols, uint32_t nrows);
void _PSICopyMatrix_double(double** dest, double** src, uint32_t ncols, uint32_t nrows);

template <class T> T** _PSIAllocate(uint32_t ncols, uint32_t nrows)
{
    return reinterpret_cast<T**>(_PSIAllocateMatrix(ncols, nrows, sizeof(T)));
}
template <class T> T** _PSIDeallocate(T** matrix, uint32_t ncols)
{
    _PSIDeallocateMatrix(reinterpret_cast<void**>(matrix), ncols);
    return nullptr;
}

/// The nearest integer of `x` clamped to +-1e9, halves away from zero.
/// Inline and without a branch on the sign: the score conversions call it
/// for every cell of every profile they scale.
inline int _PSIClampedNint(double x)
{
    const double c = std::max(-1e9, std::min(1e9, x));  // NaN goes to 1e9
    // copysign, not a test of the sign: a branch on it mispredicts for half
    // the cells.  -0.0 takes -0.5 and still gives 0.
    return static_cast<int>(c + std::copysign(0.5, c));
}

// Alignment processing

/// A packed cell: the residue in the low 7 bits, the aligned flag in bit 7.
enum { kPSIPackedAligned = 0x80, kPSIPackedResidue = 0x7F };

struct _PSIPackedMsa {
    PSIMsaDimensions* dimensions;
    uint8_t**         packed_cells;  ///< num_seqs + 1 rows
    Boolean*          in_use;
};

_PSIPackedMsa* _PSIPackedMsaNew(const PSIMsa* msa);
_PSIPackedMsa* _PSIPackedMsaFree(_PSIPackedMsa* msa);
/// Rows in use, the query included.
uint32_t _PSIPackedMsaGetNumberOfAlignedSeqs(const _PSIPackedMsa* msa);
int _PSIPurgeBiasedSegments(_PSIPackedMsa* msa);
int _PSIPurgeAlignedRegion(_PSIPackedMsa* msa, uint32_t seq_index, uint32_t start,
                           uint32_t stop);

struct _PSIMsaCell {
    uint8_t packed;
    int32_t left;
    int32_t right;
};

struct _PSIMsa {
    PSIMsaDimensions* dimensions;  ///< num_seqs: sequences in use besides the query
    _PSIMsaCell**     cells;       ///< num_seqs + 1 rows, the query first
    uint8_t*          query;
    uint32_t**        residue_counts;  ///< query_length rows of alphabet_size
    uint32_t          alphabet_size;
    uint32_t*         num_matching_seqs;
};

_PSIMsa* _PSIMsaNew(const _PSIPackedMsa* packed, uint32_t alphabet_size);
_PSIMsa* _PSIMsaFree(_PSIMsa* msa);
void _PSIUpdatePositionCounts(_PSIMsa* msa);
void _PSIStructureGroupCustomization(_PSIMsa* msa);
int _PSIValidateMSA(const _PSIMsa* msa, Boolean ignore_unaligned_positions);
int _PSIValidateMSA_StructureGroup(const _PSIMsa* msa);

struct _PSIAlignedBlock {
    SSeqRange* extents;  ///< per column: left, right
    uint32_t*  sizes;
};

_PSIAlignedBlock* _PSIAlignedBlockNew(uint32_t query_length);
_PSIAlignedBlock* _PSIAlignedBlockFree(_PSIAlignedBlock* blocks);
int _PSIComputeAlignmentBlocks(_PSIMsa* msa, _PSIAlignedBlock* blocks);

enum { kPSIHistogramBins = 21 };

struct _PSISequenceWeights {
    double**   column_weights;  ///< query_length rows of alphabet_size
    double*    seq_weights;
    double*    seq_sigma;
    double*    column_sigma;
    double*    background;
    double*    gapless_weights;
    uint32_t** distinct_histogram;  ///< query_length + 1 rows of 21
    uint32_t*  participants;
    double*    observations;
    uint32_t   query_length;
    uint32_t   num_rows;
};

_PSISequenceWeights* _PSISequenceWeightsNew(const PSIMsaDimensions* dimensions,
                                            const TovinScoreBlk* sbp);
_PSISequenceWeights* _PSISequenceWeightsFree(_PSISequenceWeights* weights);
int _PSIComputeSequenceWeights(const _PSIMsa* msa, const _PSIAlignedBlock* blocks,
                               Boolean nsg_compatibility_mode, _PSISequenceWeights* weights);

// Frequencies and scores

struct _PSIInternalPssmData {
    uint32_t num_columns;
    uint32_t num_rows;
    int**    score_rows;
    int**    scaled_rows;
    double** target_freqs;
    double*  column_pseudocounts;
};

/// `zeroed` false leaves the three tables unset, for a caller that writes
/// the frequencies whole and reads the scores only after a scaling has.
_PSIInternalPssmData* _PSIInternalPssmDataNew(uint32_t num_columns, uint32_t num_rows,
                                              bool zeroed = true);
_PSIInternalPssmData* _PSIInternalPssmDataFree(_PSIInternalPssmData* data);

struct _PSIMatrixFrequencyRatios {
    double** ratios;  ///< 28 x 28, vornstdaa codes
    int      bit_scale;
};

_PSIMatrixFrequencyRatios* _PSIMatrixFrequencyRatiosNew(const char* matrix_name);
_PSIMatrixFrequencyRatios* _PSIMatrixFrequencyRatiosFree(_PSIMatrixFrequencyRatios* ratios);

int _PSIComputeFreqRatios(const _PSIMsa* msa, _PSISequenceWeights* weights,
                          const TovinScoreBlk* sbp, const _PSIAlignedBlock* blocks,
                          int pseudo_count, Boolean nsg_compatibility_mode,
                          _PSIInternalPssmData* data);
int _PSIValidateCdMSA(const PSICdMsa* cd_msa, uint32_t alphabet_size);
int _PSIComputeFrequenciesFromCDs(const PSICdMsa* cd_msa, const TovinScoreBlk* sbp,
                                  const ZEVOvezoOptions* options, _PSISequenceWeights* weights);
int _PSIComputeFreqRatiosFromCDs(const PSICdMsa* cd_msa, _PSISequenceWeights* weights,
                                 const TovinScoreBlk* sbp, int pseudo_count,
                                 _PSIInternalPssmData* data);
/// out[j] = num[j] / den[j] for j < n: the doubles of a scalar loop, two
/// divisions at a time.
void _PSIDivideEach(double* out, const double* num, const double* den, int n);
/// `logs` (may be null, num_columns x num_rows): where a score comes from
/// the log of a frequency over its standard probability, that log.
/// `quotients` (may be null, the same shape): every frequency over its
/// standard probability, as the conversion divided it.
int _PSIConvertFreqRatiosToPSSM(_PSIInternalPssmData* data, const uint8_t* query,
                                const TovinScoreBlk* sbp, const double* std_probs,
                                double** logs = nullptr, double** quotients = nullptr);
/// `with_k` false: for a caller that reads no K of the position-based
/// blocks, whose K are then computed only where their failure could show
/// (see _PSIUpdateLambdaK).
int _OMBRAXScaleMatrix(const uint8_t* query, _PSIInternalPssmData* data, TovinScoreBlk* sbp,
                       double scaling_factor, bool with_k = true);
double* _PSICalculateInformationContentFromFreqRatios(double** target_freqs,
                                                      const double* std_probs,
                                                      uint32_t ncols, uint32_t nrows);
double* _PSICalculateInformationContentFromScoreMatrix(int** score_matrix,
                                                       const double* std_probs,
                                                       const uint8_t* query,
                                                       uint32_t query_length,
                                                       uint32_t alphabet_size, double lambda);
uint32_t _PSISequenceLengthWithoutX(const uint8_t* sequence, uint32_t length);
int _PSISaveDiagnostics(const _PSIMsa* msa, const _PSIAlignedBlock* blocks,
                        const _PSISequenceWeights* weights, const _PSIInternalPssmData* data,
                        PSIDiagnosticsResponse* diagnostics);
int _PSISaveCDDiagnostics(const PSICdMsa* cd_msa, const _PSISequenceWeights* weights,
                          const _PSIInternalPssmData* data,
                          PSIDiagnosticsResponse* diagnostics);

// Rescaling

struct Kappa_posSearchItems {
    int**                      scaled_matrix;
    int**                      private_matrix;
    double**                   column_freqs;
    _PSIMatrixFrequencyRatios* matrix_ratios;
    int32_t                    num_positions;
};

struct Kappa_compactSearchItems {
    const uint8_t*    query_codes;
    int32_t           query_len;
    int32_t           letters;
    int**             substitution_matrix;
    Tovin_KarlinBlk** karlin_std;
    Tovin_KarlinBlk** karlin_psi;
    Tovin_KarlinBlk** karlin_gap_std;
    Tovin_KarlinBlk** karlin_gap_psi;
    double            ideal_lambda;
    double            ideal_k;
    double*           background_prob;
};

extern const uint8_t trueCharPositions[20];

Kappa_posSearchItems* Kappa_posSearchItemsNew(int32_t query_length, const char* matrix_name,
                                              int** private_matrix, double** column_freqs);
Kappa_posSearchItems* Kappa_posSearchItemsFree(Kappa_posSearchItems* items);
Kappa_compactSearchItems* Kappa_compactSearchItemsNew(const uint8_t* query, int32_t query_length,
                                                      TovinScoreBlk* sbp);
Kappa_compactSearchItems* Kappa_compactSearchItemsFree(Kappa_compactSearchItems* items);
int Kappa_ombraxScaling(Kappa_posSearchItems* pos, Kappa_compactSearchItems* compact,
                        Boolean position_search, TovinScoreBlk* sbp, double scaling_factor,
                        bool with_k = true);
int _PSIScaleMatrix(const uint8_t* query, const double* std_probs, _PSIInternalPssmData* data,
                    TovinScoreBlk* sbp);
/// The ungapped block of the position-based search from `pssm`, and the
/// gapped block's K from it.  Without `with_k` the ungapped block gets
/// lambda and H (Tovin_KarlinBlkLambdaHCalc) and the gapped block is left as
/// it was.
int _PSIUpdateLambdaK(int** pssm, const uint8_t* query, uint32_t query_length,
                      const double* std_probs, TovinScoreBlk* sbp, bool with_k = true);
Tovin_ScoreFreq* _PSIComputeScoreProbabilities(int** pssm, const uint8_t* query,
                                               uint32_t query_length, const double* std_probs,
                                               const TovinScoreBlk* sbp);

}  // namespace vorn

#endif
