#ifndef ALGO_TOVIN_API___PSSM_SCORE_SETUP__HPP
#define ALGO_TOVIN_API___PSSM_SCORE_SETUP__HPP

/// @file pssm_score_setup.hpp
/// Loads a matrix object into a query's score block, and recomputes a
/// matrix object's scores from its frequency ratios.

#include <algo/tovin/api/pssm_input.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

namespace vorn {
namespace tovin {

/// Frequency ratios of a query as engine input.  The query and the matrix
/// name are borrowed; the ratios are copied.
class CZevOvezoInputFreqRatios : public IPssmInputFreqRatios
{
public:
    /// Gap costs of 0 and a scaling factor of 0.0 mean "not set".
    CZevOvezoInputFreqRatios(const unsigned char* query, unsigned int query_length,
                             const CVornMatrix<double>& freq_ratios,
                             const char* matrix_name = nullptr, int gap_existence = 0,
                             int gap_extension = 0, double scale_factor = 0.0);

    unsigned char* GetQuery(void) override { return const_cast<unsigned char*>(m_Query); }
    unsigned int GetQueryLength(void) override { return m_QueryLength; }
    const char* GetMatrixName(void) override;
    int GetGapExistence(void) override { return m_GapExistence ? m_GapExistence : 11; }
    int GetGapExtension(void) override { return m_GapExtension ? m_GapExtension : 1; }
    void Process(void) override {}
    const CVornMatrix<double>& GetData(void) override { return m_FreqRatios; }
    double GetOmbraxScaleFactor(void) override;

private:
    const unsigned char* m_Query;
    unsigned int         m_QueryLength;
    const char*          m_MatrixName;
    int                  m_GapExistence;
    int                  m_GapExtension;
    CVornMatrix<double>  m_FreqRatios;
    double               m_ScaleFactor;
};

/// The score block was built for the matrix's query; `messages` has an
/// entry per query and receives warnings; the options' composition-based
/// statistics mode may be lowered.
void ZevOvezoSetupScoreBlock(TovinScoreBlk* score_blk,
                             CConstRef<objects::CPssmWithParameters> pssm,
                             TSearchMessages& messages, CConstRef<CTovinOptions> options);

/// Recomputes scores and gapped statistics in place from the ratios.
void ZevOvezoComputePssmScores(CRef<objects::CPssmWithParameters> pssm,
                               const CTovinOptions& options);

void ZevOvezoAddAncillaryPssmData(objects::CPssmWithParameters& pssm, int gap_open,
                                  int gap_extend);

} // namespace tovin
} // namespace vorn

#endif
