// Entry points of PSSM construction and their public records.
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <cstring>
#include <type_traits>

namespace vorn {

// Builds the alignment in stages on a zeroed record, so PSIMsaFree can undo a half-built one:
// fields not reached yet are still null. The caller owns the result, and null means either no
// dimensions or no memory.
PSIMsa* PSIMsaNew(const PSIMsaDimensions* dimensions)
{
    if (!dimensions)
        return nullptr;
    PSIMsa* msa = static_cast<PSIMsa*>(calloc(1, sizeof *msa));
    if (!msa)
        return nullptr;
    // The dimensions are copied so that the record does not depend on the caller's struct.
    // PSIMsaFree also takes the row count from this copy, so num_seqs must not change while the
    // cells exist.
    msa->dimensions = static_cast<PSIMsaDimensions*>(TovinMemDup(dimensions, sizeof *dimensions));
    if (!msa->dimensions)
        return PSIMsaFree(msa);
    // There is one row more than num_seqs: with num_seqs 3 the valid row indices are 0 to 3.
    // s_MsaUsable walks the same inclusive range.
    if (!(msa->data = _PSIAllocate<PSIMsaCell>(dimensions->num_seqs + 1,
                                               dimensions->query_length)))
        return PSIMsaFree(msa);
    return msa;
}

PSIMsa* PSIMsaFree(PSIMsa* msa)
{
    if (msa) {
        // The cells go first because freeing them needs the row count held in dimensions.
        if (msa->dimensions && msa->data)
            _PSIDeallocate(msa->data, msa->dimensions->num_seqs + 1);
        free(msa->dimensions);
        free(msa);
    }
    return nullptr;
}

// Scores are addressed as scores[column][row], with query positions as columns and residues as
// rows. The sizes are stored before the scores are allocated because PSIMatrixFree reads ncols on
// the failure path.
PSIMatrix* PSIMatrixNew(uint32_t ncols, uint32_t nrows)
{
    PSIMatrix* m = static_cast<PSIMatrix*>(calloc(1, sizeof *m));
    if (!m)
        return nullptr;
    m->ncols = ncols;
    m->nrows = nrows;
    if (!(m->scores = _PSIAllocate<int>(ncols, nrows)))
        return PSIMatrixFree(m);
    return m;
}

PSIMatrix* PSIMatrixFree(PSIMatrix* m)
{
    if (m) {
        _PSIDeallocate(m->scores, m->ncols);
        free(m);
    }
    return nullptr;
}

PSIDiagnosticsRequest* PSIDiagnosticsRequestNew(void)
{
    return static_cast<PSIDiagnosticsRequest*>(calloc(1, sizeof(PSIDiagnosticsRequest)));
}

// Frequency ratios are switched on in both modes. Even with full set, residue_frequencies and
// independent_observations stay off, so a caller that wants them has to set those flags itself.
PSIDiagnosticsRequest* PSIDiagnosticsRequestNewEx(Boolean full)
{
    PSIDiagnosticsRequest* r = PSIDiagnosticsRequestNew();
    if (!r)
        return nullptr;
    r->frequency_ratios = true;
    if (full) {
        r->information_content = r->weighted_residue_frequencies = true;
        r->gapless_column_weights = r->column_sigma = true;
        r->interval_sizes = r->num_matching_seqs = true;
    }
    return r;
}

int PSIDiagnosticsRequestFree(PSIDiagnosticsRequest* request)
{
    free(request);
    return 0;
}

// Allocates just the fields the request asks for and leaves the others null. The functions that
// save diagnostics test those pointers to learn what was wanted, so a null field means "not
// requested" rather than an error.
PSIDiagnosticsResponse* PSIDiagnosticsResponseNew(uint32_t len, uint32_t asize,
                                                  const PSIDiagnosticsRequest* req)
{
    if (!req)
        return nullptr;
    PSIDiagnosticsResponse* d =
        static_cast<PSIDiagnosticsResponse*>(calloc(1, sizeof(PSIDiagnosticsResponse)));
    if (!d)
        return nullptr;
    d->query_length = len;
    d->alphabet_size = asize;
    // A zero-length calloc may return null, which would look like running out of memory, so an
    // empty query still gets one element.
    const size_t n = len ? len : 1;
    bool ok = true;
    // Both helpers record a failure and let the remaining allocations go on. The single check at
    // the end then releases everything together, since fields that failed are null.
    auto column = [&](Boolean wanted, auto*& field) {
        using T = std::remove_reference_t<decltype(*field)>;
        if (wanted && !(field = static_cast<T*>(calloc(n, sizeof(T)))))
            ok = false;
    };
    auto table = [&](Boolean wanted, auto**& field) {
        using T = std::remove_reference_t<decltype(**field)>;
        if (wanted && !(field = _PSIAllocate<T>(len, asize)))
            ok = false;
    };
    column(req->information_content, d->information_content);
    table(req->residue_frequencies, d->residue_freqs);
    table(req->weighted_residue_frequencies, d->weighted_residue_freqs);
    table(req->frequency_ratios, d->frequency_ratios);
    column(req->gapless_column_weights, d->gapless_column_weights);
    column(req->column_sigma, d->sigma);
    column(req->interval_sizes, d->interval_sizes);
    column(req->num_matching_seqs, d->num_matching_seqs);
    column(req->independent_observations, d->independent_observations);
    return ok ? d : PSIDiagnosticsResponseFree(d);
}

// Tables are freed by query_length, the column count they were allocated with, so that field must
// stay as PSIDiagnosticsResponseNew set it.
PSIDiagnosticsResponse* PSIDiagnosticsResponseFree(PSIDiagnosticsResponse* d)
{
    if (d) {
        free(d->information_content);
        _PSIDeallocate(d->residue_freqs, d->query_length);
        _PSIDeallocate(d->weighted_residue_freqs, d->query_length);
        _PSIDeallocate(d->frequency_ratios, d->query_length);
        free(d->gapless_column_weights);
        free(d->sigma);
        free(d->interval_sizes);
        free(d->num_matching_seqs);
        free(d->independent_observations);
        free(d);
    }
    return nullptr;
}

// The engine needs a protein block with the ideal and standard gapped
// statistics of context 0.
static bool s_ScoreBlockUsable(const TovinScoreBlk* sbp)
{
    // The alphabet size must match exactly because later steps loop to kPSIAlphabetSize whatever
    // the block says. Lambda must be positive because the conversion to scores divides by it.
    return sbp && sbp->protein_alphabet && sbp->alphabet_size == kPSIAlphabetSize
           && sbp->score_matrix && sbp->karlin_ideal && sbp->karlin_ideal->lambda > 0.0
           && sbp->karlin_psi && sbp->karlin_gap_psi && sbp->karlin_gap_std
           && sbp->karlin_gap_std[0] && sbp->name;
}

// Query residues pick rows of the score matrix and of the ratio table, so a code at or above
// kPSIAlphabetSize has to be refused before any work starts. An empty query passes.
static bool s_QueryUsable(const uint8_t* query, uint32_t length)
{
    for (uint32_t c = 0; c < length; ++c)
        if (query[c] >= kPSIAlphabetSize)
            return false;
    return true;
}

// Residue codes outside the alphabet would index past the tables.
static bool s_MsaUsable(const PSIMsa* msa)
{
    if (!msa->dimensions || !msa->data)
        return false;
    // The bound is inclusive to cover the extra row that PSIMsaNew allocates.
    for (uint32_t s = 0; s <= msa->dimensions->num_seqs; ++s) {
        if (!msa->data[s])
            return false;
        for (uint32_t c = 0; c < msa->dimensions->query_length; ++c)
            if (msa->data[s][c].residue >= kPSIAlphabetSize)
                return false;
    }
    return true;
}

// Turns target frequencies into scores and then rescales them, in that order, because the scaling
// works on the scaled rows that the conversion fills. A conversion error is returned before any
// scaling is tried.
static int s_ConvertAndScale(const uint8_t* query, _PSIInternalPssmData* data,
                             TovinScoreBlk* sbp, const double* std_probs, double ombrax)
{
    int status = _PSIConvertFreqRatiosToPSSM(data, query, sbp, std_probs);
    if (status)
        return status;
    // The comparison is exact: a factor of 1.0 selects the ordinary scaling, and any other value,
    // even one very close to it, takes the other route with that factor.
    if (ombrax != 1.0)
        return _OMBRAXScaleMatrix(query, data, sbp, ombrax);
    return _PSIScaleMatrix(query, std_probs, data, sbp);
}

// Fills the public matrix from the integer scores and from the statistics of context 0. The plain
// lambda, kappa and h are the gapped values, and the ungapped ones have their own fields. It must
// run after scaling, when the score rows are final.
static void s_CopyResult(const _PSIInternalPssmData* data, const TovinScoreBlk* sbp,
                         PSIMatrix* pssm)
{
    _PSICopyMatrix_int(pssm->scores, data->score_rows, pssm->ncols, pssm->nrows);
    const Tovin_KarlinBlk* gap = sbp->karlin_gap_psi[0];
    const Tovin_KarlinBlk* ungapped = sbp->karlin_psi[0];
    pssm->lambda = gap->lambda;
    pssm->kappa = gap->k;
    pssm->h = gap->h;
    pssm->ungapped_lambda = ungapped->lambda;
    pssm->ungapped_kappa = ungapped->k;
    pssm->ungapped_h = ungapped->h;
}

// Hands over the matrix (and the requested diagnostics) of a successful run;
// on any failure frees what was made.
template <class TSave>
static int s_Finish(int status, const _PSIInternalPssmData* data, const TovinScoreBlk* sbp,
                    const PSIDiagnosticsRequest* request, PSIDiagnosticsResponse** diagnostics,
                    PSIMatrix* out, PSIMatrix** pssm, TSave save)
{
    // Takes ownership of out in every case: it ends up in *pssm or is freed. Diagnostics are made
    // only if both a request and a place to put them were given. If saving them fails, the matrix
    // is dropped too, so a caller never gets one without the other it asked for.
    if (!status) {
        s_CopyResult(data, sbp, out);
        if (request && diagnostics) {
            *diagnostics = PSIDiagnosticsResponseNew(out->ncols, out->nrows, request);
            status = *diagnostics ? save(*diagnostics) : PSIERR_OUTOFMEM;
            if (status)
                *diagnostics = PSIDiagnosticsResponseFree(*diagnostics);
        }
    }
    if (status) {
        PSIMatrixFree(out);
        return status;
    }
    *pssm = out;
    return PSI_SUCCESS;
}

// Everything one run of the alignment path owns.
struct SPsiRun {
    _PSIPackedMsa*        packed = nullptr;
    _PSIMsa*              msa = nullptr;
    _PSIAlignedBlock*     blocks = nullptr;
    _PSISequenceWeights*  weights = nullptr;
    _PSIInternalPssmData* data = nullptr;
    // Runs on every return, which lets the entry points leave early without their own cleanup. The
    // path from conserved domains leaves packed, msa and blocks null. The output matrix is not a
    // member because a successful run gives it to the caller.
    ~SPsiRun()
    {
        _PSIPackedMsaFree(packed);
        _PSIMsaFree(msa);
        _PSIAlignedBlockFree(blocks);
        _PSISequenceWeightsFree(weights);
        _PSIInternalPssmDataFree(data);
    }
};

int PSICreatePssm(const PSIMsa* msa, const ZEVOvezoOptions* options, TovinScoreBlk* sbp,
                  PSIMatrix** pssm)
{
    return PSICreatePssmWithDiagnostics(msa, options, sbp, nullptr, pssm, nullptr);
}

int PSICreatePssmWithDiagnostics(const PSIMsa* msa_in, const ZEVOvezoOptions* options,
                                 TovinScoreBlk* sbp, const PSIDiagnosticsRequest* request,
                                 PSIMatrix** pssm, PSIDiagnosticsResponse** diagnostics)
{
    // Outputs are cleared before any check, so after an error the caller finds null there instead
    // of an old pointer. The other entry points do the same.
    if (pssm)
        *pssm = nullptr;
    if (diagnostics)
        *diagnostics = nullptr;
    if (!msa_in || !options || !sbp || !pssm)
        return PSIERR_BADPARAM;
    if (!s_MsaUsable(msa_in) || !s_ScoreBlockUsable(sbp))
        return PSIERR_BADPARAM;
    SPsiRun run;
    if (!(run.packed = _PSIPackedMsaNew(msa_in)))
        return PSIERR_OUTOFMEM;
    // Purging has to come before _PSIMsaNew, which builds the working alignment from the packed
    // one. Every later step then sees the purged alignment.
    int status = _PSIPurgeBiasedSegments(run.packed);
    if (status)
        return status;
    const uint32_t len = msa_in->dimensions->query_length, asize = sbp->alphabet_size;
    run.msa = _PSIMsaNew(run.packed, asize);
    // The packed form has served its purpose once the working alignment is built, so it is
    // released before the remaining records are allocated.
    run.packed = _PSIPackedMsaFree(run.packed);
    if (run.msa) {
        run.blocks = _PSIAlignedBlockNew(len);
        run.weights = _PSISequenceWeightsNew(run.msa->dimensions, sbp);
        run.data = _PSIInternalPssmDataNew(len, asize);
    }
    PSIMatrix* out = PSIMatrixNew(len, asize);
    // All allocations are checked together. The run's members are freed by its destructor, but the
    // matrix is a bare pointer and needs its own free here.
    if (!run.msa || !run.blocks || !run.weights || !run.data || !out) {
        PSIMatrixFree(out);
        return PSIERR_OUTOFMEM;
    }
    // Compatibility mode first changes the alignment and then applies its own validation, which
    // must see the changed form. Otherwise the option on unaligned positions is passed to the
    // regular validation.
    if (options->nsg_compatibility_mode) {
        _PSIStructureGroupCustomization(run.msa);
        status = _PSIValidateMSA_StructureGroup(run.msa);
    } else {
        status = _PSIValidateMSA(run.msa, options->ignore_unaligned_positions);
    }
    // From here the steps form a chain in which each needs the output of the one before: blocks,
    // then sequence weights, then target frequencies, then scores. The first nonzero status skips
    // the rest, and s_Finish cleans up.
    if (!status)
        status = _PSIComputeAlignmentBlocks(run.msa, run.blocks);
    if (!status)
        status = _PSIComputeSequenceWeights(run.msa, run.blocks, options->nsg_compatibility_mode,
                                            run.weights);
    if (!status)
        status = _PSIComputeFreqRatios(run.msa, run.weights, sbp, run.blocks,
                                       options->pseudo_count, options->nsg_compatibility_mode,
                                       run.data);
    if (!status)
        status = s_ConvertAndScale(run.msa->query, run.data, sbp, run.weights->background,
                                   options->ombrax_scaling_factor);
    return s_Finish(status, run.data, sbp, request, diagnostics, out, pssm,
                    [&](PSIDiagnosticsResponse* d) {
                        return _PSISaveDiagnostics(run.msa, run.blocks, run.weights, run.data, d);
                    });
}

// Starts from domain profiles instead of aligned sequences, so there are no alignment blocks to
// compute. The weights record is filled straight from the profiles, and from the target
// frequencies on the run follows the alignment path.
int PSICreatePssmFromKVX(const PSICdMsa* cd_msa, const ZEVOvezoOptions* options,
                         TovinScoreBlk* sbp, const PSIDiagnosticsRequest* request,
                         PSIMatrix** pssm, PSIDiagnosticsResponse** diagnostics)
{
    if (pssm)
        *pssm = nullptr;
    if (diagnostics)
        *diagnostics = nullptr;
    if (!cd_msa || !options || !sbp || !pssm || !cd_msa->dimensions || !cd_msa->query)
        return PSIERR_BADPARAM;
    if (!s_ScoreBlockUsable(sbp) || !s_QueryUsable(cd_msa->query, cd_msa->dimensions->query_length))
        return PSIERR_BADPARAM;
    const uint32_t len = cd_msa->dimensions->query_length, asize = sbp->alphabet_size;
    SPsiRun run;
    run.weights = _PSISequenceWeightsNew(cd_msa->dimensions, sbp);
    run.data = _PSIInternalPssmDataNew(len, asize);
    PSIMatrix* out = PSIMatrixNew(len, asize);
    if (!run.weights || !run.data || !out) {
        PSIMatrixFree(out);
        return PSIERR_OUTOFMEM;
    }
    // Validation must come first because the frequency step reads each aligned cell's data without
    // checking it.
    int status = _PSIValidateCdMSA(cd_msa, asize);
    if (!status)
        status = _PSIComputeFrequenciesFromCDs(cd_msa, sbp, options, run.weights);
    if (!status)
        status = _PSIComputeFreqRatiosFromCDs(cd_msa, run.weights, sbp, options->pseudo_count,
                                              run.data);
    if (!status)
        status = s_ConvertAndScale(cd_msa->query, run.data, sbp, run.weights->background,
                                   options->ombrax_scaling_factor);
    return s_Finish(status, run.data, sbp, request, diagnostics, out, pssm,
                    [&](PSIDiagnosticsResponse* d) {
                        return _PSISaveCDDiagnostics(cd_msa, run.weights, run.data, d);
                    });
}

// Skips all frequency estimation: the caller's ratios are taken as the target frequencies and only
// conversion and scaling remain. The standard amino acid probabilities stand in for the background
// that the other paths take from their sequence weights.
int PSICreatePssmFromFrequencyRatios(const uint8_t* query, uint32_t query_length,
                                     TovinScoreBlk* sbp, double** freq_ratios,
                                     double ombrax_scaling_factor, PSIMatrix** pssm)
{
    if (pssm)
        *pssm = nullptr;
    // Written as a negated comparison so that a NaN scaling factor is refused along with zero and
    // negative ones.
    if (!query || !sbp || !freq_ratios || !pssm || !s_ScoreBlockUsable(sbp)
        || !s_QueryUsable(query, query_length) || !(ombrax_scaling_factor > 0.0))
        return PSIERR_BADPARAM;
    double* std_probs = TOVIN_GetStandardAaProbabilities();
    PSIMatrix* out = PSIMatrixNew(query_length, sbp->alphabet_size);
    _PSIInternalPssmData* data = _PSIInternalPssmDataNew(query_length, sbp->alphabet_size);
    // The status starts as out of memory, so if one of the three allocations failed the block
    // below is skipped and that error is returned.
    int status = PSIERR_OUTOFMEM;
    if (std_probs && out && data) {
        _PSICopyMatrix_double(data->target_freqs, freq_ratios, query_length, sbp->alphabet_size);
        status = s_ConvertAndScale(query, data, sbp, std_probs, ombrax_scaling_factor);
    }
    if (status)
        out = PSIMatrixFree(out);
    else
        s_CopyResult(data, sbp, out);
    _PSIInternalPssmDataFree(data);
    free(std_probs);
    *pssm = out;
    return status;
}

}  // namespace vorn
