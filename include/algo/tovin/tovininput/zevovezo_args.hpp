#ifndef ALGO_TOVIN_TOVININPUT___ZEVOVEZO_ARGS__HPP
#define ALGO_TOVIN_TOVININPUT___ZEVOVEZO_ARGS__HPP

/// @file zevovezo_args.hpp
/// The command lines of the two PSSM search programs: the iterated search
/// of protein databases and the search of translated nucleotide databases.

#include <algo/tovin/tovininput/tovin_args.hpp>

namespace vorn {

/// The iterated PSSM search of protein databases.
class CZevOvezoAppArgs : public CTovinAppArgs
{
public:
    CZevOvezoAppArgs(void);
    ~CZevOvezoAppArgs(void) override;

    int GetQueryBatchSize(void) const override;

    CRef<objects::CPssmWithParameters> GetInputPssm(void) const;
    void SetInputPssm(CRef<objects::CPssmWithParameters> pssm);
    size_t GetNumberOfIterations(void) const;
    void SetNumberOfIterations(unsigned int num_iters);
    bool SaveCheckpoint(void) const;
    CVornOstream* GetCheckpointStream(void);
    bool SaveAsciiPssm(void) const;
    CVornOstream* GetAsciiPssmStream(void);
    bool GetSaveLastPssm(void) const;

protected:
    CRef<tovin::CTovinOptionsHandle>
    x_CreateOptionsHandle(tovin::EAPILocality locality, const CArgs& args) override;

private:
    CRef<CZevOvezoArgs> m_ZevOvezoArgs;
};

/// A protein query, or a PSSM, against a translated nucleotide database.
class CTtovinnAppArgs : public CTovinAppArgs
{
public:
    CTtovinnAppArgs(void);
    ~CTtovinnAppArgs(void) override;

    int GetQueryBatchSize(void) const override;

    CRef<objects::CPssmWithParameters> GetInputPssm(void) const;
    void SetInputPssm(CRef<objects::CPssmWithParameters> pssm);

protected:
    CRef<tovin::CTovinOptionsHandle>
    x_CreateOptionsHandle(tovin::EAPILocality locality, const CArgs& args) override;

private:
    CRef<CZevOvezoArgs> m_ZevOvezoArgs;
};

}  // namespace vorn

#endif
