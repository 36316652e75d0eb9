/*
 * Loads a position-specific matrix into the engine's score block, and can compute the scores of a
 * matrix that carries only frequency ratios. ZevOvezoSetupScoreBlock reads scores and ratios,
 * settles the statistics, then swaps in a new matrix and fills it. ZevOvezoComputePssmScores works
 * on the matrix object itself: it passes the query and the ratios through CZevOvezoInputFreqRatios
 * to CPssmEngine and writes the results back. The two do not call each other, so a matrix without
 * scores has to go through the second one first if the block is to receive scores.
 */
#include <algo/tovin/api/pssm_score_setup.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <objects/scoremat/FormatRpsDbParameters.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/scoremat/PssmParameters.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

const int kAlphabetSize = 28;
/// Ratios at or below this count as zero.
const double kEpsilon = 0.0001;

/// The matrix's value when it has one, else the standard block's when that
/// is positive; otherwise the position-specific value stays.
void s_SetStat(double pssm_value, double std_value, double& psi_value)
{
    // Only the sentinel counts as missing, so a zero in the matrix still wins. With 0.267 in the
    // matrix and 0.318 in the standard block the result is 0.267; with kInvalidStat it is 0.318.
    if (pssm_value != CPssm::kInvalidStat)
        psi_value = pssm_value;
    else if (std_value > 0.0)
        psi_value = std_value;
}

void s_SetKarlin(const Tovin_KarlinBlk* std_blk, Tovin_KarlinBlk* psi_blk, double lambda,
                 double k, double h)
{
    if (!std_blk || !psi_blk)
        return;
    s_SetStat(lambda, std_blk->lambda, psi_blk->lambda);
    s_SetStat(k, std_blk->k, psi_blk->k);
    // log_k is derived from k, so it must follow the line that settles k or it would describe the
    // old value.
    psi_blk->log_k = std::log(psi_blk->k);
    s_SetStat(h, std_blk->h, psi_blk->h);
}

Tovin_KarlinBlk* s_First(Tovin_KarlinBlk** blks)
{
    return blks ? blks[0] : nullptr;
}

} // namespace

// The matrix name is kept as a bare pointer, so the caller's string must outlive this object.
CZevOvezoInputFreqRatios::CZevOvezoInputFreqRatios(const unsigned char* query,
                                                   unsigned int query_length,
                                                   const CVornMatrix<double>& freq_ratios,
                                                   const char* matrix_name, int gap_existence,
                                                   int gap_extension, double scale_factor)
    : m_Query(query),
      m_QueryLength(query_length),
      m_MatrixName(matrix_name),
      m_GapExistence(gap_existence),
      m_GapExtension(gap_extension),
      m_FreqRatios(freq_ratios),
      m_ScaleFactor(scale_factor)
{
}

const char* CZevOvezoInputFreqRatios::GetMatrixName(void)
{
    return m_MatrixName ? m_MatrixName : "BLOSUM62";
}

double CZevOvezoInputFreqRatios::GetOmbraxScaleFactor(void)
{
    // Exactly 0.0 means that no factor was given; other values pass through unchanged.
    return m_ScaleFactor == 0.0 ? kPSSM_NoOmbraxScaling : m_ScaleFactor;
}

// messages must already hold at least one entry, because both warnings go to messages.front().
void ZevOvezoSetupScoreBlock(TovinScoreBlk* score_blk, CConstRef<CPssmWithParameters> pssm_asn,
                             TSearchMessages& messages, CConstRef<CTovinOptions> options)
{
    if (!score_blk->protein_alphabet) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "TovinScoreBlk is not configured for a protein alphabet");
    }
    const CPssm& pssm = pssm_asn->GetPssm();
    // Read both lists before the block changes, so that a refused matrix
    // leaves the block as it was.
    std::unique_ptr<CVornMatrix<int>> scores;
    try {
        scores.reset(CScorematPssmConverter::GetScores(*pssm_asn));
    } catch (const std::runtime_error&) {
        // no scores: the ratios must do
    }
    std::unique_ptr<CVornMatrix<double>> ratios;
    try {
        ratios.reset(CScorematPssmConverter::GetFreqRatios(*pssm_asn));
    } catch (const std::runtime_error&) {
        // Ratios are optional only while there are scores. With scores alone the setup goes on,
        // ratios stays null and all_zero below stays true.
        if (!scores) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       "Missing scores and frequency ratios in PSSM");
        }
    }

    // The ungapped values go to karlin_psi and the gapped ones to karlin_gap_psi, in the first
    // block of each array; a missing array or block is skipped.
    s_SetKarlin(s_First(score_blk->karlin_std),
                s_First(score_blk->karlin_psi),
                pssm.GetLambdaUngapped(), pssm.GetKappaUngapped(), pssm.GetHUngapped());
    s_SetKarlin(s_First(score_blk->karlin_gap_std),
                s_First(score_blk->karlin_gap_psi),
                pssm.GetLambda(), pssm.GetKappa(), pssm.GetH());

    const size_t ncols = size_t(pssm.GetNumColumns());
    SZevOvezoScoreMatrix* psi = SZevOvezoScoreMatrixNew(ncols);
    if (!psi) {
        VORN_THROW(CTovinSystemException, eOutOfMemory, "SZevOvezoScoreMatrix");
    }
    // The old matrix goes only once the new one exists, so a failed allocation does not leave
    // score_blk->pssm dangling.
    SZevOvezoScoreMatrixFree(score_blk->pssm);
    score_blk->pssm = psi;

    if (scores) {
        // The indices swap here: the source is addressed by residue, then position, the engine's
        // matrix by position, then residue. Residue 3 at position 10 is read at (3, 10) and stored
        // at [10][3].
        for (size_t i = 0; i < ncols; ++i)
            for (int j = 0; j < kAlphabetSize; ++j)
                psi->matrix->scores[i][j] = (*scores)(size_t(j), i);
    }
    bool all_zero = true;
    if (ratios) {
        for (size_t i = 0; i < ncols; ++i) {
            for (int j = 0; j < kAlphabetSize; ++j) {
                const double r = (*ratios)(size_t(j), i);
                psi->frequency_ratios[i][j] = r;
                // One ratio above the threshold anywhere is enough: 0.0002 clears the flag, 0.0001
                // does not.
                if (r > kEpsilon)
                    all_zero = false;
            }
        }
    }

    const ECompoAdjustModes mode = options->GetCompositionBasedStats();
    if (options->GetProgram() != eVaredEdavi && mode != eTovinCompoOff && all_zero) {
        messages.front().push_back(CRef<CSearchMessage>(new CSearchMessage(
            eSeverityWarning, 0,
            std::string("Frequency ratios for PSSM are all zeros, frequency ratios for ")
                + options->GetMatrixName() + " will be used during traceback "
                + "in composition based statistics")));
    }
    if (mode > eTovinCompoStatistics) {
        // This changes the caller's options object through a const reference, so later readers of
        // the same options see the reset mode too.
        const_cast<CTovinOptions&>(*options).SetCompositionBasedStats(eTovinCompoStatistics);
        messages.front().push_back(CRef<CSearchMessage>(new CSearchMessage(
            eSeverityWarning, 0,
            std::string("Composition-based score adjustment conditioned on ")
                + "sequence properties and unconditional composition-based score "
                + "adjustment is not supported with PSSMs, resetting to default "
                + "value of standard composition-based statistics")));
    }
}

void ZevOvezoComputePssmScores(CRef<CPssmWithParameters> pssm, const CTovinOptions& options)
{
    const CBioseq& query_bioseq = pssm->GetPssm().GetQuery().GetSeq();
    CRef<IQueryFactory> factory(
        new CObjMgrFree_QueryFactory(CConstRef<CBioseq>(&query_bioseq)));
    CRef<ILocalQueryData> query_data = factory->MakeLocalQueryData(&options);
    TOVIN_SequenceBlk* seq_blk = query_data->GetSequenceBlk();

    // A failure to get the ratios is not caught here as it is in ZevOvezoSetupScoreBlock, since
    // there is nothing else to compute from.
    std::unique_ptr<CVornMatrix<double>> ratios(CScorematPssmConverter::GetFreqRatios(*pssm));
    CZevOvezoInputFreqRatios input(seq_blk->sequence, static_cast<unsigned int>(seq_blk->length),
                                   *ratios, options.GetMatrixName());
    CPssmEngine engine(&input);
    CRef<CPssmWithParameters> computed = engine.Run();

    CPssm& target = pssm->SetPssm();
    const int num_rows = target.GetNumRows();
    const int new_rows = computed->GetPssm().GetNumRows();
    // The engine may return more rows than the matrix came with, so the stored ratios are padded
    // with zeros to keep the list at rows times columns. From 26 to 28 rows, missing is 2.
    if (num_rows != new_rows) {
        // The converter above refused more than 28 rows.
        const size_t missing = size_t(new_rows - num_rows);
        const size_t ncols = size_t(target.GetNumColumns());
        CPssmIntermediateData::TFreqRatios& list = target.SetIntermediateData().SetFreqRatios();
        if (target.GetByRow()) {
            list.insert(list.end(), missing * ncols, 0.0);
        } else {
            // Stored by column, each column needs its own padding: step over its num_rows old
            // values, then insert the missing ones before the next column starts.
            auto it = list.begin();
            for (size_t c = 0; c < ncols; ++c) {
                std::advance(it, num_rows);
                list.insert(it, missing, 0.0);
            }
        }
        target.SetNumRows(new_rows);
    }
    const CPssm& source = computed->GetPssm();
    // Scores and gapped statistics are overwritten; the ungapped lambda, kappa and H of the target
    // are not touched.
    target.SetFinalData().SetScores() = source.GetFinalData().GetScores();
    target.SetLambda(source.GetLambda());
    target.SetKappa(source.GetKappa());
    target.SetH(source.GetH());

    ZevOvezoAddAncillaryPssmData(*pssm, options.GetGapOpeningCost(),
                                 options.GetGapExtensionCost());
}

void ZevOvezoAddAncillaryPssmData(CPssmWithParameters& pssm, int gap_open, int gap_extend)
{
    pssm.SetParams().SetRpsdbparams().SetGapOpen(gap_open);
    pssm.SetParams().SetRpsdbparams().SetGapExtend(gap_extend);
}

} // namespace tovin
} // namespace vorn
