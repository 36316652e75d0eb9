/*
 * Guards the entry to PSI-TOVIN and unpacks its PSSMs. The validation half throws CTovinException
 * for a PSSM or sequence set the search cannot use. The converter half turns the flat lists of a
 * PSSM into 28-row matrices or plain vectors, and checks each matrix list's size again, so it does
 * not depend on validation having run. Matrices come back as raw pointers that the caller owns.
 * The last functions read e-values from alignment scores and collect the ids of subjects below a
 * threshold.
 */
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <util/format_guess.hpp>

#include <stdexcept>
#include <string>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Row count of each matrix built here, whatever the PSSM's own row count, and the upper limit for
// that count.
const int kAlphabetSize = 28;

std::string s_Sizes(const CPssm& pssm)
{
    return "PSSM has " + std::to_string(pssm.GetNumRows()) + " rows and "
           + std::to_string(pssm.GetNumColumns()) + " columns";
}

/// The converters read rows x columns values into a matrix of 28 rows, so
/// outside sizes are checked before anything is read.
void s_CheckDimensions(const CPssm& pssm)
{
    const int rows = pssm.GetNumRows();
    const int cols = pssm.GetNumColumns();
    // Has to come before the casts to size_t in s_CheckMatrixList, where a count of -1 would turn
    // into a huge one. Zero rows or columns pass.
    if (rows < 0 || cols < 0) {
        VORN_THROW(CTovinException, eInvalidArgument, s_Sizes(pssm));
    }
    // Only an upper limit: a PSSM of 26 rows passes and is read into the 28-row matrix.
    if (rows > kAlphabetSize) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   s_Sizes(pssm) + ", more rows than the " + std::to_string(kAlphabetSize)
                       + " letters of the protein alphabet");
    }
}

/// An empty list counts as absent.
void s_CheckMatrixList(const CPssm& pssm, size_t list_size, const char* list_name)
{
    // The converters get here without Pssm() having run, so the dimensions are checked again.
    // After that the product below has a first factor of 0 to 28 and no negative factor.
    s_CheckDimensions(pssm);
    const size_t cells = size_t(pssm.GetNumRows()) * size_t(pssm.GetNumColumns());
    // With 28 rows and 100 columns the list must hold 2800 values: 2799 throws, 0 passes. Callers
    // that need the list test for emptiness themselves.
    if (list_size != 0 && list_size != cells) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   s_Sizes(pssm) + ", but its " + list_name + " list holds "
                       + std::to_string(list_size) + " values");
    }
}

// Covers the four lists that become matrices. The dimensions are checked first on their own, so
// bad ones are reported even when the PSSM carries none of these lists.
void s_CheckAllLists(const CPssm& pssm)
{
    s_CheckDimensions(pssm);
    if (pssm.IsSetFinalData())
        s_CheckMatrixList(pssm, pssm.GetFinalData().GetScores().size(), "scores");
    if (pssm.IsSetIntermediateData()) {
        const CPssmIntermediateData& data = pssm.GetIntermediateData();
        s_CheckMatrixList(pssm, data.GetFreqRatios().size(), "freqRatios");
        if (data.IsSetResFreqsPerPos())
            s_CheckMatrixList(pssm, data.GetResFreqsPerPos().size(), "resFreqsPerPos");
        if (data.IsSetWeightedResFreqsPerPos())
            s_CheckMatrixList(pssm, data.GetWeightedResFreqsPerPos().size(),
                              "weightedResFreqsPerPos");
    }
}

// Builds a 28-row matrix with the PSSM's column count, starts its cells at `fill` and reads the
// list into it. The size check must stay first, because the conversion is told the row and column
// counts but not how long the list should be. The unique_ptr frees the matrix if the conversion
// throws; on success the caller owns the result.
template <class T>
CVornMatrix<T>* s_ToMatrix(const CPssm& pssm, const std::list<T>& source, T fill,
                           const char* list_name)
{
    s_CheckMatrixList(pssm, source.size(), list_name);
    std::unique_ptr<CVornMatrix<T>> retval(
        new CVornMatrix<T>(kAlphabetSize, size_t(pssm.GetNumColumns()), fill));
    Convert2Matrix(source, *retval, pssm.GetByRow(), size_t(pssm.GetNumRows()),
                   size_t(pssm.GetNumColumns()));
    return retval.release();
}

// Turns the residue codes back into letters and puts the strict sequence type guess to them. The
// sequences of the block are joined into one string, so the answer is about the block as a whole.
bool s_LooksLikeNucleotides(const TOVIN_SequenceBlk& blk)
{
    // The block holds residue codes; the guesser reads letters.
    std::string letters;
    letters.reserve(size_t(blk.length));
    for (int i = 0; i < blk.length; ++i) {
        const Uint1 r = blk.sequence[i];
        if (r == 0 || r >= 28)
            continue;   // the sentinels between sequences
        letters += VORNSTDAA_TO_AMINOACID[r];
    }
    // A block with nothing but sentinels gives no evidence, so it is not called nucleotide and the
    // guesser is not asked.
    if (letters.empty())
        return false;
    return CFormatGuess::SequenceType(letters.data(), std::uint32_t(letters.size()),
                                      CFormatGuess::eST_Strict)
           == CFormatGuess::eNucleotide;
}

/// Empties `dest`, then appends the list when the intermediate data has it.
template <class TList, class T>
void s_CopyList(const CPssmWithParameters& pssm, bool (CPssmIntermediateData_Base::*is_set)() const,
                const TList& (CPssmIntermediateData_Base::*get)() const,
                std::vector<T>& dest)
{
    // Done before the early return, so a vector reused from another PSSM comes back empty when the
    // field is absent.
    dest.clear();
    if (!pssm.GetPssm().IsSetIntermediateData())
        return;
    const CPssmIntermediateData& data = pssm.GetPssm().GetIntermediateData();
    // The two member pointers choose the field, which lets one body serve the five vector getters.
    // The value is fetched only after the presence test has said yes.
    if ((data.*is_set)()) {
        const TList& list = (data.*get)();
        dest.insert(dest.end(), list.begin(), list.end());
    }
}

} // namespace

// Throws at the first rule broken: usable data, then an unscaled score list or permitted frequency
// ratios, then a single protein query, then list sizes. A PSSM with scores needs no frequency
// ratios; one with ratios only passes if `require_scores` is false.
void CZevOvezoValidate::Pssm(const CPssmWithParameters& pssm_w_parameters,
                             bool require_scores)
{
    const CPssm& pssm = pssm_w_parameters.GetPssm();
    // An empty score list counts as no scores and takes the other branch, where frequency ratios
    // must stand in.
    if (pssm.IsSetFinalData() && !pssm.GetFinalData().GetScores().empty()) {
        const int factor = pssm.GetFinalData().GetScalingFactor();
        if (factor != 1) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       "PSSM has a scaling factor of " + std::to_string(factor)
                           + ". PSI-TOVIN does not accept scaled PSSMs");
        }
    } else {
        // Tested before `require_scores`, so a PSSM with neither list gets the general message,
        // and the hint about the PSSM engine is kept for one that does have ratios.
        if (!pssm.IsSetIntermediateData() || pssm.GetIntermediateData().GetFreqRatios().empty()) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       "PSSM data must contain either scores or frequency ratios");
        }
        if (require_scores) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       "PSSM data must contain scores (did you run the PSSM engine?)");
        }
    }
    if (!pssm.IsSetQuery()) {
        VORN_THROW(CTovinException, eInvalidArgument, "Missing query sequence in PSSM");
    }
    // The query is a Seq-entry, which may be a set of sequences; only the single-sequence choice
    // is accepted.
    if (!pssm.GetQuery().IsSeq()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Query sequence in ASN.1 PSSM is not a single Bioseq");
    }
    if (!pssm.GetIsProtein()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "PSSM does not represent protein scoring matrix");
    }
    // Left to the end, so missing content is reported before a mismatch in sizes.
    s_CheckAllLists(pssm);
}

void CZevOvezoValidate::QueryFactory(CRef<IQueryFactory> query_factory,
                                     const CTovinOptionsHandle& opts_handle,
                                     EQueryFactoryType query_factory_type)
{
    CRef<ILocalQueryData> data =
        query_factory->MakeLocalQueryData(&opts_handle.GetOptions());
    const std::string error_msg =
        std::string("PSI-TOVIN only accepts ")
        + (query_factory_type == eQueryInput ? "one protein sequence as query"
                                             : "protein sequences as subjects");
    // Counted before the sequence block is requested. Only the query side is limited to one;
    // subjects may be any number.
    if (query_factory_type == eQueryInput && data->GetNumQueries() != 1) {
        VORN_THROW(CTovinException, eInvalidArgument, error_msg);
    }
    TOVIN_SequenceBlk* blk = nullptr;
    try {
        blk = data->GetSequenceBlk();
    } catch (const CException& e) {
        // A mix of sequence codings is recognised by the text of the exception, so this depends on
        // that wording. Any other exception goes on unchanged through the rethrow.
        if (e.GetMsg().find("Incompatible sequence codings") != std::string::npos) {
            VORN_THROW(CTovinException, eInvalidArgument, error_msg);
        }
        throw;
    }
    // A null block is let through without the nucleotide test.
    if (blk != nullptr && s_LooksLikeNucleotides(*blk)) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   std::string("PSI-TOVIN cannot accept nucleotide ")
                       + (query_factory_type == eQueryInput ? "queries" : "subjects"));
    }
}

// Throws std::runtime_error when there are no scores, unlike the two residue frequency getters,
// which return null. A list of the wrong size throws CTovinException instead.
CVornMatrix<int>* CScorematPssmConverter::GetScores(const CPssmWithParameters& pssm_asn)
{
    const CPssm& pssm = pssm_asn.GetPssm();
    if (!pssm.IsSetFinalData() || pssm.GetFinalData().GetScores().empty()) {
        throw std::runtime_error("Cannot obtain scores from ASN.1 PSSM");
    }
    // Cells start at -32768 rather than 0, so a cell that the list does not cover cannot pass for
    // a neutral score.
    return s_ToMatrix<int>(pssm, pssm.GetFinalData().GetScores(), -32768, "scores");
}

CVornMatrix<double>* CScorematPssmConverter::GetFreqRatios(const CPssmWithParameters& pssm_asn)
{
    const CPssm& pssm = pssm_asn.GetPssm();
    if (!pssm.IsSetIntermediateData() || pssm.GetIntermediateData().GetFreqRatios().empty()) {
        throw std::runtime_error("Cannot obtain frequency ratios from ASN.1 PSSM");
    }
    return s_ToMatrix<double>(pssm, pssm.GetIntermediateData().GetFreqRatios(), 0.0,
                              "freqRatios");
}

// Null means that the PSSM has no such list, or an empty one, so the caller must test the result.
// A list that is present with the wrong size still throws.
CVornMatrix<int>*
CScorematPssmConverter::GetResidueFrequencies(const CPssmWithParameters& pssm_asn)
{
    const CPssm& pssm = pssm_asn.GetPssm();
    // The order matters: each getter is reached only once the presence test before it has passed.
    if (!pssm.IsSetIntermediateData() || !pssm.GetIntermediateData().IsSetResFreqsPerPos()
        || pssm.GetIntermediateData().GetResFreqsPerPos().empty()) {
        return nullptr;
    }
    return s_ToMatrix<int>(pssm, pssm.GetIntermediateData().GetResFreqsPerPos(), 0,
                           "resFreqsPerPos");
}

CVornMatrix<double>*
CScorematPssmConverter::GetWeightedResidueFrequencies(const CPssmWithParameters& pssm_asn)
{
    const CPssm& pssm = pssm_asn.GetPssm();
    if (!pssm.IsSetIntermediateData()
        || !pssm.GetIntermediateData().IsSetWeightedResFreqsPerPos()
        || pssm.GetIntermediateData().GetWeightedResFreqsPerPos().empty()) {
        return nullptr;
    }
    return s_ToMatrix<double>(pssm, pssm.GetIntermediateData().GetWeightedResFreqsPerPos(),
                              0.0, "weightedResFreqsPerPos");
}

void CScorematPssmConverter::GetInformationContent(const CPssmWithParameters& pssm,
                                                   std::vector<double>& retval)
{
    s_CopyList(pssm, &CPssmIntermediateData::IsSetInformationContent,
               &CPssmIntermediateData::GetInformationContent, retval);
}

void CScorematPssmConverter::GetGaplessColumnWeights(const CPssmWithParameters& pssm,
                                                     std::vector<double>& retval)
{
    s_CopyList(pssm, &CPssmIntermediateData::IsSetGaplessColumnWeights,
               &CPssmIntermediateData::GetGaplessColumnWeights, retval);
}

void CScorematPssmConverter::GetSigma(const CPssmWithParameters& pssm,
                                      std::vector<double>& retval)
{
    s_CopyList(pssm, &CPssmIntermediateData::IsSetSigma,
               &CPssmIntermediateData::GetSigma, retval);
}

void CScorematPssmConverter::GetIntervalSizes(const CPssmWithParameters& pssm,
                                              std::vector<int>& retval)
{
    s_CopyList(pssm, &CPssmIntermediateData::IsSetIntervalSizes,
               &CPssmIntermediateData::GetIntervalSizes, retval);
}

void CScorematPssmConverter::GetNumMatchingSeqs(const CPssmWithParameters& pssm,
                                                std::vector<int>& retval)
{
    s_CopyList(pssm, &CPssmIntermediateData::IsSetNumMatchingSeqs,
               &CPssmIntermediateData::GetNumMatchingSeqs, retval);
}

// Both results start at 10.0, which is also what comes back when no score matches: the e-value is
// never above 10.0 and the bit score never below it. With e_value 0.001 and sum_e 0.00001 the
// result is 0.00001; with a lone e_value of 50 it is 10.0.
double GetLowestEvalue(const CSeq_align::TScore& scores, double* bit_score)
{
    double evalue = 10.0;
    if (bit_score)
        *bit_score = 10.0;
    for (const CRef<CScore>& score : scores) {
        // Integer scores are passed over here, before GetReal is asked for a real number.
        if (!score->GetValue().IsReal())
            continue;
        const double value = score->GetValue().GetReal();
        const std::string& name = score->GetId().GetStr();
        if (name == "e_value" || name == "sum_e") {
            if (value < evalue)
                evalue = value;
        } else if (name == "bit_score" && bit_score) {
            if (value > *bit_score)
                *bit_score = value;
        }
    }
    return evalue;
}

// Replaces `output` with the ids in row 1 of the alignments whose lowest e-value is strictly below
// the threshold. The set merges several alignments of one subject. An alignment without an e-value
// counts as 10.0, so only a threshold above that selects it.
void CZevOvezoAlignmentProcessor::operator()(const CSeq_align_set& alignments, double evalue,
                                             std::set<CSeq_id_Handle>& output)
{
    output.clear();
    for (const CRef<CSeq_align>& aln : alignments.Get()) {
        if (GetLowestEvalue(aln->GetScore()) < evalue)
            output.insert(CSeq_id_Handle::GetHandle(aln->GetSeq_id(1)));
    }
}

} // namespace tovin
} // namespace vorn
