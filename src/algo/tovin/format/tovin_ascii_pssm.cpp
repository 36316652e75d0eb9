// A PSSM written as a text table: scores per residue and position, and in
// the long form the weighted percentages, the information content and the
// relative weight of real matches.

#include <algo/tovin/format/tovinfmtutil.hpp>

#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <memory>

namespace vorn {

using namespace objects;
using tovin::CScorematPssmConverter;

namespace {

// The order of the letters is the order of the columns, in the heading as well as in the rows.
const char kResidues[] = "ARNDCQEGHILKMFPSTWYV";
// The terminating zero of the array is not a residue, so it is taken off and 20 remain.
const size_t kNumResidues = sizeof(kResidues) - 1;
// Marks a cell without a score. Such a cell is kept out of the column width, printed as "-I", and
// gets no percentage.
const int kNoScore = -32768;

// The query's letters, or empty when its data is not there.
std::string s_QueryLetters(const CPssmWithParameters& pssm)
{
    // The query counts only as a single sequence with its data present. Otherwise the empty string
    // makes PrintAsciiPssm write X at each position.
    const CPssm& matrix = pssm.GetPssm();
    if ( !matrix.IsSetQuery()  ||  !matrix.GetQuery().IsSeq() ) {
        return std::string();
    }
    const CSeq_inst& inst = matrix.GetQuery().GetSeq().GetInst();
    if ( !inst.IsSetSeq_data() ) {
        return std::string();
    }
    CSeq_data letters;
    // The data may be stored in another residue coding, so it is converted to letters before it is
    // indexed by position.
    CSeqportUtil::Convert(inst.GetSeq_data(), &letters, CSeq_data::e_Iupacaa);
    return letters.GetIupacaa().Get();
}

// Writes K before lambda, matching the heading above the lines. A missing block leaves out its
// whole line.
void s_PrintKarlinLine(const char* label, const Tovin_KarlinBlk* kbp, std::ostream& out)
{
    if (kbp) {
        out << label << kbp->k << "     " << kbp->lambda << "\n";
    }
}

}  // namespace

// The scores give the number of positions. The other vectors may be shorter or empty, and each is
// checked against its size before it is read. The ancillary data is read without a test, so it has
// to be present.
void CTovinFormatUtil::PrintAsciiPssm(const CPssmWithParameters& pssm,
                                      CConstRef<tovin::CTovinAncillaryData> ancillary_data,
                                      std::ostream& out)
{
    std::vector<double> info_content, gapless_weights;
    std::vector<int> num_matching;
    CScorematPssmConverter::GetInformationContent(pssm, info_content);
    CScorematPssmConverter::GetGaplessColumnWeights(pssm, gapless_weights);
    CScorematPssmConverter::GetNumMatchingSeqs(pssm, num_matching);
    std::unique_ptr<CVornMatrix<int>> scores(CScorematPssmConverter::GetScores(pssm));
    std::unique_ptr<CVornMatrix<double>> weighted(
        CScorematPssmConverter::GetWeightedResidueFrequencies(pssm));
    const std::string query = s_QueryLetters(pssm);
    const size_t length = scores->GetCols();
    // The information content decides the form: without it the percentages, information and weight
    // columns are left out.
    const bool long_form = !info_content.empty();

    size_t rows[kNumResidues];
    for (size_t r = 0; r < kNumResidues; ++r) {
        // Translates each letter to its row in the matrix once, so the loops below walk the rows
        // in the printed order.
        rows[r] = AMINOACID_TO_VORNSTDAA[int(kResidues[r])];
    }
    int largest = 0;
    for (size_t p = 0; p < length; ++p) {
        for (size_t r : rows) {
            const int score = (*scores)(r, p);
            if (score != kNoScore) {
                largest = std::max(largest, std::abs(score));
            }
        }
    }
    // The width is the digits of the largest absolute score plus one place for a sign and one for
    // a gap. With a largest score of 11 it is 4, so "-11" still has a blank before it.
    const int width = largest == 0 ? 2 : int(NStr::IntToString(largest).size()) + 2;

    if (long_form) {
        out << "\nLast position-specific scoring matrix computed, weighted "
            << "observed percentages rounded down, information per position, "
            << "and relative weight of gapless real matches to pseudocounts\n";
    } else {
        out << "\nLast position-specific scoring matrix computed\n";
    }
    out << "         ";
    for (size_t r = 0; r < kNumResidues; ++r) {
        out << std::setw(width) << kResidues[r];
    }
    if (long_form) {
        for (size_t r = 0; r < kNumResidues; ++r) {
            out << "   " << kResidues[r];
        }
    }
    // Fixed notation is set once and serves the information, the weight and the Karlin values,
    // each under the precision set last.
    out << std::fixed;
    for (size_t p = 0; p < length; ++p) {
        // A position past the query's letters shows X, which also forces its relative weight to
        // 0.00 below.
        const char letter = p < query.size() ? query[p] : 'X';
        out << "\n" << std::setw(5) << p + 1 << " " << letter << "  ";
        for (size_t r : rows) {
            const int score = (*scores)(r, p);
            if (score == kNoScore) {
                out << "-I ";
            } else {
                out << std::setw(width) << score;
            }
        }
        out << " ";
        if ( !long_form ) {
            continue;
        }
        for (size_t r : rows) {
            if ((*scores)(r, p) != kNoScore) {
                // Without a frequency matrix the percentages are written as 0, so the columns stay
                // in place.
                const double freq = weighted ? (*weighted)(r, p) : 0.0;
                out << std::setw(4) << std::lround(100 * freq);
            }
        }
        out << "  " << std::setprecision(2) << (p < info_content.size() ? info_content[p] : 0.0)
            << " ";
        const int matching = p < num_matching.size() ? num_matching[p] : 0;
        // With fewer than two matching sequences the weight is written as zero, whatever the
        // stored value says.
        if (matching < 2  ||  letter == 'X') {
            out << "    0.00";
        } else {
            out << (p < gapless_weights.size() ? gapless_weights[p] : 0.0);
        }
    }
    out << "\n\n" << std::setprecision(4) << "                      K         Lambda\n";
    s_PrintKarlinLine("Standard Ungapped    ", ancillary_data->GetUngappedKarlinBlk(), out);
    s_PrintKarlinLine("Standard Gapped      ", ancillary_data->GetGappedKarlinBlk(), out);
    s_PrintKarlinLine("PSI Ungapped         ", ancillary_data->GetPsiUngappedKarlinBlk(), out);
    s_PrintKarlinLine("PSI Gapped           ", ancillary_data->GetPsiGappedKarlinBlk(), out);
}

}  // namespace vorn
