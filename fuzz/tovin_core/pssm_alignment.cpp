// Alignments reach the PSSM engine from search results and from alignment
// files: any shape of rows, gaps, unaligned stretches and residue codes must
// end in a matrix or a status, never a crash, and never NaN in a statistic.
#include <algo/tovin/core/tovin_psi.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>

#include <cmath>
#include <cstdlib>

using namespace vorn;

static TovinScoreBlk* s_Block()
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    sbp->name = TOVIN_StrToUpper("BLOSUM62");
    Tovin_ScoreBlkMatrixFill(sbp, nullptr);
    Tovin_ScoreBlkKbpIdealCalc(sbp);
    sbp->karlin_gap_std[0] = Tovin_KarlinBlkNew();
    Tovin_KarlinBlkGappedCalc(sbp->karlin_gap_std[0], 11, 1, "BLOSUM62", nullptr);
    return sbp;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t len = 1 + data[0] % 24, seqs = data[1] % 8;
    const uint8_t flags = data[2];
    data += 3;
    size -= 3;
    PSIMsaDimensions dims = {len, seqs};
    PSIMsa* msa = PSIMsaNew(&dims);
    size_t k = 0;
    for (uint32_t s = 0; s <= seqs; ++s)
        for (uint32_t c = 0; c < len; ++c) {
            const uint8_t b = k < size ? data[k++] : 0x81;
            // Mostly valid residues; now and then a code outside the alphabet.
            msa->data[s][c].residue = (b & 0x40) ? (b & 0x7F) : (b & 0x1F) % 28;
            msa->data[s][c].aligned = (b & 0x80) != 0;
        }
    ZEVOvezoOptions* opts = nullptr;
    ZEVOvezoOptionsNew(&opts);
    opts->nsg_compatibility_mode = flags & 1;
    opts->ignore_unaligned_positions = (flags & 2) != 0;
    opts->pseudo_count = (flags & 4) ? (flags >> 4) : 0;
    if (flags & 8)
        opts->ombrax_scaling_factor = 32.0;
    // One block for the process: building its statistics costs more than a run.
    static TovinScoreBlk* s_sbp = s_Block();
    TovinScoreBlk* sbp = s_sbp;
    PSIDiagnosticsRequest* req = PSIDiagnosticsRequestNewEx(true);
    req->residue_frequencies = req->independent_observations = true;
    PSIMatrix* pssm = nullptr;
    PSIDiagnosticsResponse* diag = nullptr;
    if (PSICreatePssmWithDiagnostics(msa, opts, sbp, req, &pssm, &diag) == 0) {
        if (!pssm || std::isnan(pssm->lambda) || std::isnan(pssm->kappa)
            || std::isnan(pssm->ungapped_lambda) || std::isnan(pssm->ungapped_kappa))
            abort();
        for (uint32_t c = 0; c < len; ++c)
            for (uint32_t r = 0; r < 28; ++r)
                if (std::isnan(diag->frequency_ratios[c][r]))
                    abort();
    } else if (pssm) {
        abort();
    }
    PSIMatrixFree(pssm);
    PSIDiagnosticsResponseFree(diag);
    PSIDiagnosticsRequestFree(req);
    ZEVOvezoOptionsFree(opts);
    PSIMsaFree(msa);
    return 0;
}
