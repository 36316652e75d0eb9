#ifndef ALGO_TOVIN_API___ZEVOVEZO_VALIDATE__HPP
#define ALGO_TOVIN_API___ZEVOVEZO_VALIDATE__HPP

/// @file zevovezo_validate.hpp
/// What the position-specific iterated search accepts as queries, subjects
/// and matrices, and the unpacking of a matrix object's lists.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <corelib/vorn_matrix.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

#include <list>
#include <memory>
#include <set>
#include <vector>

namespace vorn {
namespace tovin {

class CZevOvezoValidate
{
public:
    enum EQueryFactoryType {
        eQueryInput,
        eSubjectInput
    };

    /// Throws CTovinException eInvalidArgument on the first defect,
    /// including sizes that do not fit the matrix's lists.
    static void Pssm(const objects::CPssmWithParameters& pssm, bool require_scores = false);

    /// Sets the factory up with the handle's options; throws
    /// CTovinException eInvalidArgument for what the search cannot take.
    static void QueryFactory(CRef<IQueryFactory> query_factory,
                             const CTovinOptionsHandle& opts_handle,
                             EQueryFactoryType query_factory_type = eQueryInput);
};

/// Matrices come out with one row per letter of the 28-letter alphabet and
/// one column per query position.  Each matrix getter refuses lists that do
/// not hold the matrix's rows times columns values.
class CScorematPssmConverter
{
public:
    /// std::runtime_error when the matrix has no scores.
    static CVornMatrix<int>* GetScores(const objects::CPssmWithParameters& pssm);
    /// std::runtime_error when the matrix has no frequency ratios.
    static CVornMatrix<double>* GetFreqRatios(const objects::CPssmWithParameters& pssm);
    /// Null when absent.
    static CVornMatrix<int>* GetResidueFrequencies(const objects::CPssmWithParameters& pssm);
    static CVornMatrix<double>*
    GetWeightedResidueFrequencies(const objects::CPssmWithParameters& pssm);

    static void GetInformationContent(const objects::CPssmWithParameters& pssm,
                                      std::vector<double>& retval);
    static void GetGaplessColumnWeights(const objects::CPssmWithParameters& pssm,
                                        std::vector<double>& retval);
    static void GetSigma(const objects::CPssmWithParameters& pssm, std::vector<double>& retval);
    static void GetIntervalSizes(const objects::CPssmWithParameters& pssm,
                                 std::vector<int>& retval);
    static void GetNumMatchingSeqs(const objects::CPssmWithParameters& pssm,
                                   std::vector<int>& retval);
};

/// Copies exactly rows x columns values of `source` into `dest`, row after
/// row when `by_row`, else column after column.
template <class T>
void Convert2Matrix(const std::list<T>& source, CVornMatrix<T>& dest, bool by_row,
                    size_t num_rows, size_t num_columns)
{
    typename std::list<T>::const_iterator it = source.begin();
    if (by_row) {
        for (size_t r = 0; r < num_rows; ++r)
            for (size_t c = 0; c < num_columns; ++c)
                dest(r, c) = *it++;
    } else {
        for (size_t c = 0; c < num_columns; ++c)
            for (size_t r = 0; r < num_rows; ++r)
                dest(r, c) = *it++;
    }
}

/// The lowest "e_value" or "sum_e" of the scores, 10 when none is lower;
/// `bit_score`, when given, gets the highest "bit_score" (at least 10).
double GetLowestEvalue(const objects::CSeq_align::TScore& scores, double* bit_score = nullptr);

/// Collects the subjects of the alignments whose lowest e-value is below
/// the threshold.
class CZevOvezoAlignmentProcessor
{
public:
    void operator()(const objects::CSeq_align_set& alignments, double evalue,
                    std::set<objects::CSeq_id_Handle>& output);
};

} // namespace tovin
} // namespace vorn

#endif
