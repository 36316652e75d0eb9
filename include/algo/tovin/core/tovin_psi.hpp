/*
 * Callers describe the aligned sequences as a PSIMsa, or as a PSICdMsa when conserved-domain
 * observations are the input, and pass it with options and a score block to one of the
 * PSICreatePssm functions. The status comes back as the return value and the finished PSIMatrix
 * through the `pssm` out parameter. A caller who also wants intermediate values passes a
 * PSIDiagnosticsRequest, whose flags choose the arrays of the PSIDiagnosticsResponse. The score
 * block is not const in these calls, because the scaling steps work on its position-based
 * statistics.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_PSI__HPP
#define ALGO_TOVIN_CORE___TOVIN_PSI__HPP

/// Position-specific score matrices built from a multiple alignment of the
/// query with database sequences, from conserved-domain observations, or
/// from per-column target frequencies.

#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {

// Failures are negative and distinct, so a caller can test against PSI_SUCCESS first and then tell
// bad input from lack of memory.
enum {
    PSI_SUCCESS = 0,
    PSIERR_BADPARAM = -1,
    PSIERR_OUTOFMEM = -2,
    PSIERR_BADSEQWEIGHTS = -3,
    PSIERR_NOFREQRATIOS = -4,
    PSIERR_POSITIVEAVGSCORE = -5,
    PSIERR_NOALIGNEDSEQS = -6,
    PSIERR_GAPINQUERY = -7,
    PSIERR_UNALIGNEDCOLUMN = -8,
    PSIERR_COLUMNOFGAPS = -9,
    PSIERR_STARTINGGAP = -10,
    PSIERR_ENDINGGAP = -11,
    PSIERR_BADPROFILE = -12,
    PSIERR_UNKNOWN = -255
};

/// Scale of the intermediate PSSM scores.
enum { kPSIScaleFactor = 200 };

// With num_seqs 3, a PSIMsa has four rows, 0 to 3, because the query takes row 0; a PSICdMsa has
// three, its query being held apart. Loops over the two cannot share a bound.
struct PSIMsaDimensions {
    uint32_t query_length;
    uint32_t num_seqs;  ///< aligned sequences, the query not counted
};

// Packing later puts both members in one byte, so a residue code has to fit in 7 bits: code 21,
// aligned, becomes 0x95.
struct PSIMsaCell {
    uint8_t residue;  ///< vornstdaa
    Boolean aligned;
};

/// Row 0 is the query.
struct PSIMsa {
    PSIMsaDimensions* dimensions;
    PSIMsaCell**      data;
};

PSIMsa* PSIMsaNew(const PSIMsaDimensions* dimensions);
PSIMsa* PSIMsaFree(PSIMsa* msa);

struct PSICdMsaCellData {
    double* weighted_freqs;  ///< alphabet-size residue frequencies
    double  observations;    ///< independent observations
};

// `data` is a pointer, and so is the frequency array behind it; copying a cell shares both with
// the original.
struct PSICdMsaCell {
    uint8_t           aligned;
    PSICdMsaCellData* data;
};

/// Conserved-domain observations aligned to the query; borrowed from the caller.
struct PSICdMsa {
    uint8_t*          query;
    PSIMsaDimensions* dimensions;
    PSICdMsaCell**    msa;  ///< num_seqs rows of query_length cells
};

struct PSIMatrix {
    uint32_t ncols;
    uint32_t nrows;
    int**    scores;
    double   lambda;
    double   kappa;
    double   h;
    double   ungapped_lambda;
    double   ungapped_kappa;
    double   ungapped_h;
};

// Both sizes have the same type, so swapped arguments compile silently; columns come first, as in
// _PSIAllocateMatrix.
PSIMatrix* PSIMatrixNew(uint32_t ncols, uint32_t nrows);
PSIMatrix* PSIMatrixFree(PSIMatrix* matrix);

struct PSIDiagnosticsRequest {
    Boolean information_content;
    Boolean residue_frequencies;
    Boolean weighted_residue_frequencies;
    Boolean frequency_ratios;
    Boolean gapless_column_weights;
    Boolean column_sigma;
    Boolean interval_sizes;
    Boolean num_matching_seqs;
    Boolean independent_observations;
};

PSIDiagnosticsRequest* PSIDiagnosticsRequestNew(void);
PSIDiagnosticsRequest* PSIDiagnosticsRequestNewEx(Boolean full);
// Returns an int, unlike the other release functions here, so the result cannot be assigned back
// to the pointer.
int PSIDiagnosticsRequestFree(PSIDiagnosticsRequest* request);

// The nine pointers match the nine request flags in order, though some names differ:
// `column_sigma` asks for `sigma`.
struct PSIDiagnosticsResponse {
    double*    information_content;
    uint32_t** residue_freqs;
    double**   weighted_residue_freqs;
    double**   frequency_ratios;
    double*    gapless_column_weights;
    double*    sigma;
    uint32_t*  interval_sizes;
    uint32_t*  num_matching_seqs;
    double*    independent_observations;
    uint32_t   query_length;
    uint32_t   alphabet_size;
};

PSIDiagnosticsResponse* PSIDiagnosticsResponseNew(uint32_t query_length,
                                                  uint32_t alphabet_size,
                                                  const PSIDiagnosticsRequest* request);
PSIDiagnosticsResponse* PSIDiagnosticsResponseFree(PSIDiagnosticsResponse* response);

int PSICreatePssm(const PSIMsa* msa, const ZEVOvezoOptions* options, TovinScoreBlk* sbp,
                  PSIMatrix** pssm);
int PSICreatePssmWithDiagnostics(const PSIMsa* msa, const ZEVOvezoOptions* options,
                                 TovinScoreBlk* sbp, const PSIDiagnosticsRequest* request,
                                 PSIMatrix** pssm, PSIDiagnosticsResponse** diagnostics);
int PSICreatePssmFromKVX(const PSICdMsa* cd_msa, const ZEVOvezoOptions* options,
                         TovinScoreBlk* sbp, const PSIDiagnosticsRequest* request,
                         PSIMatrix** pssm, PSIDiagnosticsResponse** diagnostics);
/// `freq_ratios` holds query_length rows of 28 target frequencies.
int PSICreatePssmFromFrequencyRatios(const uint8_t* query, uint32_t query_length,
                                     TovinScoreBlk* sbp, double** freq_ratios,
                                     double ombrax_scaling_factor, PSIMatrix** pssm);

}  // namespace vorn

#endif
