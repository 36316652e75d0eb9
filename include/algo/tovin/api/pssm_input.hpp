#ifndef ALGO_TOVIN_API___PSSM_INPUT__HPP
#define ALGO_TOVIN_API___PSSM_INPUT__HPP

/// @file pssm_input.hpp
/// What the PSSM engine reads: a query with its scoring system, and either
/// a multiple alignment, a matrix of frequency ratios or a conserved-domain
/// alignment for it.

#include <algo/tovin/core/tovin_psi.hpp>
#include <corelib/vorn_matrix.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/Bioseq.hpp>

namespace vorn {
namespace tovin {

class IPssmInput_Base : public CObject
{
public:
    ~IPssmInput_Base(void) override {}

    /// Residues in the 28-letter protein encoding, no sentinels.
    virtual unsigned char* GetQuery(void) = 0;
    virtual unsigned int GetQueryLength(void) = 0;
    virtual const char* GetMatrixName(void) { return "BLOSUM62"; }
    virtual int GetGapExistence(void) { return 11; }
    virtual int GetGapExtension(void) { return 1; }
    /// The query to store with the matrix; empty for none.
    virtual CRef<objects::CBioseq> GetQueryForPssm(void) { return CRef<objects::CBioseq>(); }
};

/// A multiple alignment anchored on the query.
class IPssmInputData : public IPssmInput_Base
{
public:
    ~IPssmInputData(void) override {}

    /// The engine calls this before anything else at run time.
    virtual void Process(void) = 0;
    virtual PSIMsa* GetData(void) = 0;
    virtual const ZEVOvezoOptions* GetOptions(void) = 0;
    /// Null for no diagnostics.
    virtual const PSIDiagnosticsRequest* GetDiagnosticsRequest(void) { return nullptr; }
};

/// Frequency ratios of the query: one row per letter of the 28-letter
/// alphabet, one column per query position.
class IPssmInputFreqRatios : public IPssmInput_Base
{
public:
    ~IPssmInputFreqRatios(void) override {}

    virtual void Process(void) = 0;
    virtual const CVornMatrix<double>& GetData(void) = 0;
    /// 1.0 means no scaling.
    virtual double GetOmbraxScaleFactor(void) { return 1.0; }
};

/// A conserved-domain alignment of the query.
class IPssmInputKvx : public IPssmInput_Base
{
public:
    ~IPssmInputKvx(void) override {}

    virtual PSICdMsa* GetData(void) = 0;
    virtual const ZEVOvezoOptions* GetOptions(void) = 0;
    virtual const PSIDiagnosticsRequest* GetDiagnosticsRequest(void) { return nullptr; }
    virtual void Process(void) = 0;
};

} // namespace tovin
} // namespace vorn

#endif
