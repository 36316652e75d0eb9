/*
 * Builds a position-specific scoring matrix from one of three kinds of input: an alignment,
 * conserved-domain data or ready frequency ratios. The constructor keeps the input and prepares a
 * score block from its query, matrix name and gap costs. Run then lets the input process its data,
 * validates the result, calls the engine routine for that kind and converts the engine matrix into
 * a CPssmWithParameters. The score block is the state shared between these phases, so
 * SetUngappedStatisticalParams affects a matrix only if it is called before Run.
 */
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/api/path_lookup.hpp>
#include <algo/tovin/api/query_source.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_validate.hpp>
#include <objects/scoremat/FormatRpsDbParameters.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/scoremat/PssmParameters.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

// Compared exactly with the scaling factor in the options, which works because 1.0 has an exact
// binary form. A factor equal to it is not written to the result.
const double kPSSM_NoOmbraxScaling = 1.0;

// Names only the two codes added by this class and leaves the others to the base class.
const char* CPssmEngineException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eNullInputData:    return "eNullInputData";
    case eInvalidInputData: return "eInvalidInputData";
    default:                return CTovinException::GetErrCodeString();
    }
}

namespace {

const ETovinProgramType kProgram = eProgZevOvezo;
// Both the required row count of a frequency ratio matrix and the length of each row copied for
// the engine, so the check and the copy loop have to use the same constant.
const unsigned int kAlphabetSize = 28;

// Runs in the constructor, before Process, so it covers just what the score block setup needs. The
// alignment itself is checked later by s_Validate. The null test must come first because the
// others call through the pointer.
void s_CheckAgainstNullData(IPssmInputData* input)
{
    if (!input) {
        VORN_THROW(CPssmEngineException, eNullInputData, "IPssmInputData is NULL");
    }
    if (!input->GetOptions()) {
        VORN_THROW(CPssmEngineException, eNullInputData,
                   "IPssmInputData returns NULL ZEVOvezoOptions");
    }
    if (!input->GetQuery()) {
        VORN_THROW(CPssmEngineException, eNullInputData,
                   "IPssmInputData returns NULL query sequence");
    }
    if (input->GetQueryLength() == 0) {
        VORN_THROW(CPssmEngineException, eNullInputData,
                   "Query length provided by IPssmInputData is 0");
    }
}

// Besides the null tests, this fixes the shape of the ratio matrix: one column per query position
// and 28 rows. For a query of 120 residues that means 28 by 120. x_CreatePssmFromFreqRatios reads
// the matrix within these bounds without testing them again.
void s_CheckAgainstNullData(IPssmInputFreqRatios* input)
{
    if (!input) {
        VORN_THROW(CPssmEngineException, eNullInputData, "IPssmInputFreqRatios is NULL");
    }
    if (!input->GetQuery()) {
        VORN_THROW(CPssmEngineException, eNullInputData,
                   "IPssmInputFreqRatiosFreqRatios returns NULL query sequence");
    }
    const unsigned int length = input->GetQueryLength();
    if (length == 0) {
        VORN_THROW(CPssmEngineException, eInvalidInputData,
                   "Query length provided by IPssmInputFreqRatiosFreqRatios is 0");
    }
    if (input->GetData().GetCols() != length) {
        VORN_THROW(CPssmEngineException, eInvalidInputData,
                   "Number of columns returned by IPssmInputFreqRatiosFreqRatios does not "
                   "match query length");
    }
    if (input->GetData().GetRows() != kAlphabetSize) {
        VORN_THROW(CPssmEngineException, eInvalidInputData,
                   "Number of rows returned by IPssmInputFreqRatiosFreqRatios differs from "
                       + std::to_string(kAlphabetSize));
    }
}

/// Shared by the alignment and the conserved-domain inputs, whose messages
/// both name the alignment input.
template <class TInput>
void s_ValidateAlignmentInput(TInput* input)
{
    // Tested only here, after Process has run, and not in the constructor.
    if (!input->GetData()) {
        VORN_THROW(CPssmEngineException, eNullInputData,
                   "IPssmInputData returns NULL multiple sequence alignment");
    }
    Tovin_Message* msg = nullptr;
    if (ZEVOvezoOptionsValidate(input->GetOptions(), &msg) != 0) {
        // The text is copied before the message is freed, since it belongs to the message. A
        // missing message or text gives an empty string, so that the exception can still be built.
        std::string text = msg && msg->text ? msg->text : "";
        Tovin_MessageFree(msg);
        VORN_THROW(CTovinException, eInvalidOptions,
                   "IPssmInputData returns invalid ZEVOvezoOptions: " + text);
    }
    // A successful validation may also leave a message behind, so it is released on this path too.
    Tovin_MessageFree(msg);
}

void s_Validate(IPssmInputData* input)
{
    s_ValidateAlignmentInput(input);
}

void s_Validate(IPssmInputKvx* input)
{
    s_ValidateAlignmentInput(input);
}

// Zero is accepted and only values below it are rejected. The shape was checked in the
// constructor.
void s_Validate(IPssmInputFreqRatios* input)
{
    for (double v : input->GetData().GetData()) {
        if (v < 0.0) {
            VORN_THROW(CPssmEngineException, eInvalidInputData,
                       "PSSM frequency ratios cannot have negative values");
        }
    }
}

/// Frees an engine-layout array of rows on every path.
struct SRatioRows {
    // Every row comes from malloc, so the destructor uses free. It also runs when an exception
    // leaves the copy loop halfway, and then releases the rows added so far.
    std::vector<double*> rows;
    ~SRatioRows(void)
    {
        for (double* r : rows)
            free(r);
    }
};

} // namespace

// The other two pointers stay null, which is how Run recognizes the kind of input. The input is
// read again in Run and must still be alive then.
CPssmEngine::CPssmEngine(IPssmInputData* input)
    : m_PssmInput(input), m_PssmInputFreqRatios(nullptr), m_PssmInputKvx(nullptr)
{
    // Has to come before the next call, whose arguments are already read through the pointer.
    s_CheckAgainstNullData(input);
    x_InitializeScoreBlock(input->GetQuery(), input->GetQueryLength(), input->GetMatrixName(),
                           input->GetGapExistence(), input->GetGapExtension());
}

CPssmEngine::CPssmEngine(IPssmInputFreqRatios* input)
    : m_PssmInput(nullptr), m_PssmInputFreqRatios(input), m_PssmInputKvx(nullptr)
{
    s_CheckAgainstNullData(input);
    x_InitializeScoreBlock(input->GetQuery(), input->GetQueryLength(), input->GetMatrixName(),
                           input->GetGapExistence(), input->GetGapExtension());
}

CPssmEngine::CPssmEngine(IPssmInputKvx* input)
    : m_PssmInput(nullptr), m_PssmInputFreqRatios(nullptr), m_PssmInputKvx(input)
{
    x_InitializeScoreBlock(input->GetQuery(), input->GetQueryLength(), input->GetMatrixName(),
                           input->GetGapExistence(), input->GetGapExtension());
}

CPssmEngine::~CPssmEngine(void)
{
}

// Each constructor fills at most one of the three pointers, so the order of the tests does not
// affect the result. If none is set there is nothing to build from, and the call throws.
CRef<CPssmWithParameters> CPssmEngine::Run(void)
{
    if (m_PssmInput)
        return x_CreatePssmFromMsa();
    if (m_PssmInputFreqRatios)
        return x_CreatePssmFromFreqRatios();
    if (m_PssmInputKvx)
        return x_CreatePssmFromKVX();
    VORN_THROW(CPssmEngineException, eNullInputData,
               "All pointers to pre-processing input data strategies are null");
}

// Returns a copy with one sentinel byte on either side of the residues. A query of 3 residues
// takes 5 bytes: sentinels at 0 and 4, residues at 1 to 3. The caller owns the buffer and must
// release it with free.
unsigned char* CPssmEngine::x_GuardProteinQuery(const unsigned char* query,
                                                unsigned int query_length)
{
    const Uint1 sentinel = GetSentinelByte(eTovinEncodingProtein);
    // Widened to size_t before the addition, so that on 64-bit platforms the 2 extra bytes cannot
    // make a 32-bit length wrap around.
    unsigned char* guarded = static_cast<unsigned char*>(malloc(size_t(query_length) + 2));
    if (!guarded) {
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Query with sentinels");
    }
    guarded[0] = sentinel;
    memcpy(guarded + 1, query, query_length);
    guarded[query_length + 1] = sentinel;
    return guarded;
}

// Describes the query as a single context that starts at offset 0 and spans the full length, so
// the maximum length is the same number. The caller takes ownership of the structure.
TovinQueryInfo* CPssmEngine::x_InitializeQueryInfo(unsigned int query_length)
{
    TovinQueryInfo* info = TovinQueryInfoNew(kProgram, 1);
    if (!info) {
        VORN_THROW(CTovinSystemException, eOutOfMemory, "TovinQueryInfo");
    }
    info->context_array[0].query_offset = 0;
    info->context_array[0].context_length = static_cast<int32_t>(query_length);
    info->max_length = query_length;
    return info;
}

// Sets up the scoring options, sequence block and query info that the core routine needs, and
// keeps only the score block it produces. m_ScoreBlk is replaced at the very end, so a failure on
// the way leaves it unchanged.
void CPssmEngine::x_InitializeScoreBlock(const unsigned char* query, unsigned int query_length,
                                         const char* matrix_name, int gap_existence,
                                         int gap_extension)
{
    // Holds the buffer until the sequence block takes it over. If an allocation in between fails
    // and throws, the buffer is still freed, with free to match the malloc.
    std::unique_ptr<unsigned char, void (*)(void*)> guarded(
        x_GuardProteinQuery(query, query_length), free);

    CTovinScoringOptions opts;
    if (TovinScoringOptionsNew(kProgram, &opts.Slot()) != 0 || !opts.Get()) {
        VORN_THROW(CTovinSystemException, eOutOfMemory, "TovinScoringOptions");
    }
    TovinScoringOptionsSetMatrix(opts, matrix_name);
    opts->gap_open = gap_existence;
    opts->gap_extend = gap_extension;

    CTOVIN_SequenceBlk seq_blk;
    if (TovinSeqBlkNew(&seq_blk.Slot()) != 0 || !seq_blk.Get()) {
        VORN_THROW(CTovinSystemException, eOutOfMemory, "TOVIN_SequenceBlk");
    }
    // The length passed is that of the residues alone, without the two sentinels.
    TovinSeqBlkSetSequence(seq_blk, guarded.get(), static_cast<int>(query_length));
    guarded.release();  // the block frees it now

    CTovinQueryInfo query_info(x_InitializeQueryInfo(query_length));

    TovinScoreBlk* sbp = nullptr;
    Tovin_Message* msg = nullptr;
    const int16_t status = TovinSetup_ScoreBlkInit(seq_blk, query_info, opts, kProgram, &sbp,
                                                   &msg, 1.0, TovinFindMatrixPath);
    if (status != 0) {
        // A failed setup may have created a partial block, which is not yet owned by m_ScoreBlk
        // and has to be freed by hand.
        TovinScoreBlkFree(sbp);
        // Copied before the message is freed; the fixed text stands in when the core gives no
        // reason.
        std::string text = msg && msg->text ? msg->text
                                            : "Unknown error when setting up TovinScoreBlk";
        Tovin_MessageFree(msg);
        VORN_THROW(CTovinException, eCoreTovinError, text);
    }
    Tovin_MessageFree(msg);
    // From here on m_ScoreBlk owns the block.
    m_ScoreBlk.Reset(sbp);
}

namespace {

// The query is optional: when the input supplies none, the result is returned without one.
void s_AttachQuery(CPssmWithParameters& pssm, IPssmInput_Base& input)
{
    CRef<CBioseq> query = input.GetQueryForPssm();
    if (query.NotEmpty())
        pssm.SetPssm().SetQuery().SetSeq(*query);
}

} // namespace

/// The alignment and the conserved-domain inputs differ only in the engine
/// routine, which `create` runs.
template <class TInput, class TCreate>
CRef<CPssmWithParameters> CPssmEngine::x_CreatePssmFromAlignment(TInput* input, TCreate create)
{
    // Process has to come first, because both the validation and the engine call use the data as
    // it stands afterwards.
    input->Process();
    s_Validate(input);

    CPSIMatrix pssm;
    CPSIDiagnosticsResponse diagnostics;
    // The engine writes its two results through these addresses. They may be used only once the
    // status has been checked.
    const int status = create(&pssm.Slot(), &diagnostics.Slot());
    if (status != PSI_SUCCESS) {
        VORN_THROW(CTovinException, eCoreTovinError, x_ErrorCodeToString(status));
    }
    CRef<CPssmWithParameters> retval =
        x_PSIMatrix2Asn1(pssm, input->GetMatrixName(), input->GetOptions(), diagnostics);
    s_AttachQuery(*retval, *input);
    return retval;
}

CRef<CPssmWithParameters> CPssmEngine::x_CreatePssmFromMsa(void)
{
    IPssmInputData* input = m_PssmInput;
    // The lambda captures local variables by reference, which is fine because
    // x_CreatePssmFromAlignment runs it before returning and does not keep it.
    return x_CreatePssmFromAlignment(
        input, [&](PSIMatrix** pssm, PSIDiagnosticsResponse** diagnostics) {
            return PSICreatePssmWithDiagnostics(input->GetData(), input->GetOptions(),
                                                m_ScoreBlk, input->GetDiagnosticsRequest(),
                                                pssm, diagnostics);
        });
}

CRef<CPssmWithParameters> CPssmEngine::x_CreatePssmFromKVX(void)
{
    IPssmInputKvx* input = m_PssmInputKvx;
    return x_CreatePssmFromAlignment(
        input, [&](PSIMatrix** pssm, PSIDiagnosticsResponse** diagnostics) {
            return PSICreatePssmFromKVX(input->GetData(), input->GetOptions(), m_ScoreBlk,
                                        input->GetDiagnosticsRequest(), pssm, diagnostics);
        });
}

// Converts the ratio matrix into the array of rows the engine expects, one row per query position.
// No options or diagnostics are handed to the conversion at the end, as this kind of input is used
// without them.
CRef<CPssmWithParameters> CPssmEngine::x_CreatePssmFromFreqRatios(void)
{
    m_PssmInputFreqRatios->Process();
    s_Validate(m_PssmInputFreqRatios);

    const CVornMatrix<double>& ratios = m_PssmInputFreqRatios->GetData();
    const unsigned int length = m_PssmInputFreqRatios->GetQueryLength();
    SRatioRows rows;
    // With the space reserved, the push_back in the loop cannot throw, so a row just allocated
    // cannot be lost before SRatioRows owns it.
    rows.rows.reserve(length);
    for (unsigned int c = 0; c < length; ++c) {
        double* row = static_cast<double*>(malloc(kAlphabetSize * sizeof(double)));
        if (!row) {
            VORN_THROW(CTovinSystemException, eOutOfMemory, "Frequency ratios");
        }
        rows.rows.push_back(row);
        // Swaps the indices: the input has residues as rows and positions as columns, the engine
        // wants positions first. Entry (7, 2) of the input becomes element 7 of row 2.
        for (unsigned int r = 0; r < kAlphabetSize; ++r)
            row[r] = ratios(r, c);
    }

    CPSIMatrix pssm;
    const int status = PSICreatePssmFromFrequencyRatios(
        m_PssmInputFreqRatios->GetQuery(), length, m_ScoreBlk, rows.rows.data(),
        m_PssmInputFreqRatios->GetOmbraxScaleFactor(), &pssm.Slot());
    if (status != PSI_SUCCESS) {
        VORN_THROW(CTovinException, eCoreTovinError, x_ErrorCodeToString(status));
    }
    CRef<CPssmWithParameters> retval =
        x_PSIMatrix2Asn1(pssm, m_PssmInputFreqRatios->GetMatrixName());
    s_AttachQuery(*retval, *m_PssmInputFreqRatios);
    return retval;
}

// Gives the text for the exceptions thrown when an engine call fails. A code not listed here is
// reported by its number, so it can still be traced.
std::string CPssmEngine::x_ErrorCodeToString(int error_code)
{
    switch (error_code) {
    case PSI_SUCCESS:             return "No error detected";
    case PSIERR_BADPARAM:         return "Bad argument to function detected";
    case PSIERR_OUTOFMEM:         return "Out of memory";
    case PSIERR_BADSEQWEIGHTS:    return "Error computing sequence weights";
    case PSIERR_NOFREQRATIOS:
        return "No matrix frequency ratios were found for requested matrix";
    case PSIERR_POSITIVEAVGSCORE: return "PSSM has positive average score";
    case PSIERR_NOALIGNEDSEQS:
        return std::string("No sequences left after purging biased sequences in ")
               + "multiple sequence alignment";
    case PSIERR_GAPINQUERY:       return "Gap found in query sequence";
    case PSIERR_UNALIGNEDCOLUMN:  return "Found column with no sequences aligned in it";
    case PSIERR_COLUMNOFGAPS:     return "Found column with only GAP residues";
    case PSIERR_STARTINGGAP:      return "Found flanking gap at start of alignment";
    case PSIERR_ENDINGGAP:        return "Found flanking gap at end of alignment";
    case PSIERR_BADPROFILE:       return "Errors in conserved domain profile";
    default:
        return "Unknown error code returned from PSSM engine: " + std::to_string(error_code);
    }
}

// Copies everything it needs out of the engine structures, which the callers release afterwards.
// The matrix name must not be null, because a std::string is built from it; options and
// diagnostics may be.
CRef<CPssmWithParameters>
CPssmEngine::x_PSIMatrix2Asn1(const PSIMatrix* pssm, const char* matrix_name,
                              const ZEVOvezoOptions* opts,
                              const PSIDiagnosticsResponse* diagnostics)
{
    CRef<CPssmWithParameters> retval(new CPssmWithParameters);

    std::string name(matrix_name);
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF, and a plain char can be negative.
    for (char& ch : name)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    CPssmParameters& params = retval->SetParams();
    params.SetRpsdbparams().SetMatrixName(name);
    if (opts)
        params.SetPseudocount(opts->pseudo_count);

    CPssm& asn = retval->SetPssm();
    asn.SetIsProtein(true);
    asn.SetNumRows(static_cast<int>(pssm->nrows));
    asn.SetNumColumns(static_cast<int>(pssm->ncols));
    // States the order in which the scores are written below: column by column, with all rows of
    // one column together. With 28 rows, the score for column 2 and row 5 is at index 2 * 28 + 5 =
    // 61. The flag and the loops must be changed together.
    asn.SetByRow(false);
    asn.SetLambda(pssm->lambda);
    asn.SetKappa(pssm->kappa);
    asn.SetH(pssm->h);
    asn.SetLambdaUngapped(pssm->ungapped_lambda);
    asn.SetKappaUngapped(pssm->ungapped_kappa);
    asn.SetHUngapped(pssm->ungapped_h);

    CPssmFinalData::TScores& scores = asn.SetFinalData().SetScores();
    for (uint32_t c = 0; c < pssm->ncols; ++c)
        for (uint32_t r = 0; r < pssm->nrows; ++r)
            scores.push_back(pssm->scores[c][r]);
    // The factor is stored as an integer, and only when scaling was applied; a result without it
    // is unscaled.
    if (opts && opts->ombrax_scaling_factor != kPSSM_NoOmbraxScaling) {
        asn.SetFinalData().SetScalingFactor(static_cast<int>(opts->ombrax_scaling_factor));
    }

    // The matrix is complete at this point, and everything that follows is optional intermediate
    // data.
    if (!diagnostics)
        return retval;
    const uint32_t ncols = diagnostics->query_length;
    // For arrays with one value per query position, counted by the length in the diagnostics.
    auto per_column = [ncols](auto& list, const auto* values) {
        for (uint32_t c = 0; c < ncols; ++c)
            list.push_back(values[c]);
    };
    // For two-dimensional arrays, flattened in the same column by column order as the scores, so
    // the same index finds matching cells in both.
    auto per_cell = [pssm](auto& list, auto* const* values) {
        for (uint32_t c = 0; c < pssm->ncols; ++c)
            for (uint32_t r = 0; r < pssm->nrows; ++r)
                list.push_back(values[c][r]);
    };
    // Each array may be null, so each is tested on its own before its list is created and filled.
    if (diagnostics->information_content)
        per_column(asn.SetIntermediateData().SetInformationContent(),
                   diagnostics->information_content);
    if (diagnostics->residue_freqs)
        per_cell(asn.SetIntermediateData().SetResFreqsPerPos(), diagnostics->residue_freqs);
    if (diagnostics->weighted_residue_freqs)
        per_cell(asn.SetIntermediateData().SetWeightedResFreqsPerPos(),
                 diagnostics->weighted_residue_freqs);
    if (diagnostics->frequency_ratios)
        per_cell(asn.SetIntermediateData().SetFreqRatios(), diagnostics->frequency_ratios);
    if (diagnostics->gapless_column_weights)
        per_column(asn.SetIntermediateData().SetGaplessColumnWeights(),
                   diagnostics->gapless_column_weights);
    if (diagnostics->sigma)
        per_column(asn.SetIntermediateData().SetSigma(), diagnostics->sigma);
    if (diagnostics->interval_sizes)
        per_column(asn.SetIntermediateData().SetIntervalSizes(), diagnostics->interval_sizes);
    if (diagnostics->num_matching_seqs)
        per_column(asn.SetIntermediateData().SetNumMatchingSeqs(),
                   diagnostics->num_matching_seqs);
    if (diagnostics->independent_observations)
        per_column(asn.SetIntermediateData().SetNumIndeptObsr(),
                   diagnostics->independent_observations);
    return retval;
}

// Overwrites the statistical parameters in the score block with those of an earlier search.
// Despite the name, the gapped block is copied as well as the ungapped one. Only entry 0 is
// written, which is the single context set up in x_InitializeQueryInfo.
void CPssmEngine::SetUngappedStatisticalParams(const CTovinAncillaryData& ancillary_data)
{
    TovinScoreBlk* sbp = m_ScoreBlk;
    auto copy = [](const Tovin_KarlinBlk* from, Tovin_KarlinBlk* to) {
        to->lambda = from->lambda;
        to->k = from->k;
        // Computed from k instead of copied, so that the two always agree; a k of 0.5 gives about
        // -0.693. k has to be positive for the logarithm to be usable.
        to->log_k = std::log(from->k);
        to->h = from->h;
    };
    // A pair is skipped without an error when either the source or the target block is missing,
    // and the score block then keeps its own values.
    if (ancillary_data.GetPsiUngappedKarlinBlk() && sbp->karlin_psi && sbp->karlin_psi[0])
        copy(ancillary_data.GetPsiUngappedKarlinBlk(), sbp->karlin_psi[0]);
    if (ancillary_data.GetPsiGappedKarlinBlk() && sbp->karlin_gap_psi && sbp->karlin_gap_psi[0])
        copy(ancillary_data.GetPsiGappedKarlinBlk(), sbp->karlin_gap_psi[0]);
}

} // namespace tovin
} // namespace vorn
