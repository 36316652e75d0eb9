/*
 * Turns one of three kinds of input into a matrix object. The constructor chosen fixes the kind
 * and prepares the score block from the input's query, matrix name and gap costs; Run then needs
 * both the input and that block. The raw engine matrix becomes the returned object through
 * x_PSIMatrix2Asn1.
 */
#ifndef ALGO_TOVIN_API___PSSM_ENGINE__HPP
#define ALGO_TOVIN_API___PSSM_ENGINE__HPP

/// @file pssm_engine.hpp
/// Builds position-specific score matrix objects from alignments or
/// frequency ratios through the engine's PSSM routines.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/pssm_input.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

#include <string>

namespace vorn {
namespace tovin {

class CTovinAncillaryData;

/// The scaling factor that means "not scaled".
extern const double kPSSM_NoOmbraxScaling;

class CPssmEngineException : public CTovinException
{
public:
    enum EErrCode : int {
        eNullInputData = 0,
        eInvalidInputData = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CPssmEngineException, CTovinException);
};

// Inputs are held as raw pointers, so the engine does not keep them alive. Each constructor
// receives one kind of input.
class CPssmEngine : public CObject
{
public:
    /// The input must outlive the engine; the score block is built at once.
    explicit CPssmEngine(IPssmInputData* input);
    explicit CPssmEngine(IPssmInputFreqRatios* input);
    explicit CPssmEngine(IPssmInputKvx* input);
    ~CPssmEngine(void) override;

    CPssmEngine(const CPssmEngine&) = delete;
    CPssmEngine& operator=(const CPssmEngine&) = delete;

    /// A new matrix object on every call.
    CRef<objects::CPssmWithParameters> Run(void);

    // Changes the engine's state and not a matrix already returned, so it has to be called before
    // Run.
    void SetUngappedStatisticalParams(const CTovinAncillaryData& ancillary_data);

private:
    CRef<objects::CPssmWithParameters> x_CreatePssmFromMsa(void);
    CRef<objects::CPssmWithParameters> x_CreatePssmFromFreqRatios(void);
    CRef<objects::CPssmWithParameters> x_CreatePssmFromKVX(void);
    // The alignment and conserved-domain inputs share no base that declares their data, options
    // and diagnostics, but they name those methods alike, so a template can serve both.
    template <class TInput, class TCreate>
    CRef<objects::CPssmWithParameters> x_CreatePssmFromAlignment(TInput* input, TCreate create);

    // Options and diagnostics default to null because the frequency-ratio input offers neither.
    static CRef<objects::CPssmWithParameters>
    x_PSIMatrix2Asn1(const PSIMatrix* pssm, const char* matrix_name,
                     const ZEVOvezoOptions* opts = nullptr,
                     const PSIDiagnosticsResponse* diagnostics = nullptr);

    void x_InitializeScoreBlock(const unsigned char* query, unsigned int query_length,
                                const char* matrix_name, int gap_existence,
                                int gap_extension);
    static TovinQueryInfo* x_InitializeQueryInfo(unsigned int query_length);
    static unsigned char* x_GuardProteinQuery(const unsigned char* query,
                                              unsigned int query_length);
    static std::string x_ErrorCodeToString(int error_code);

    IPssmInputData*       m_PssmInput;
    IPssmInputFreqRatios* m_PssmInputFreqRatios;
    // Members are initialised in declaration order, so m_PssmInputKvx gets its value after the
    // score block.
    CTovinScoreBlk        m_ScoreBlk;
    IPssmInputKvx*        m_PssmInputKvx;
};

} // namespace tovin
} // namespace vorn

#endif
