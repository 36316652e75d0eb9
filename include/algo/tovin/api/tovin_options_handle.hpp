#ifndef ALGO_TOVIN_API___TOVIN_OPTIONS_HANDLE__HPP
#define ALGO_TOVIN_API___TOVIN_OPTIONS_HANDLE__HPP

/// @file tovin_options_handle.hpp
/// Option handles: an options object filled with one program's defaults.

#include <algo/tovin/api/tovin_options.hpp>

namespace vorn {
namespace tovin {

class CTovinOptionsHandle : public CObject
{
public:
    /// A new options object of the locality; the concrete handle's
    /// constructor applies its defaults.
    explicit CTovinOptionsHandle(EAPILocality locality);

    bool Validate(void) const { return m_Opts->Validate(); }
    /// A new text; the caller frees it.
    char* GetFilterString(void) const { return m_Opts->GetFilterString(); }
    void  SetFilterString(const char* f, bool clear = true) { m_Opts->SetFilterString(f, clear); }

    const CTovinOptions& GetOptions(void) const { return *m_Opts; }
    CTovinOptions&       SetOptions(void) { return *m_Opts; }

    /// Writes every default of the handle's program again, in defaults mode;
    /// the program value stays.
    virtual void SetDefaults(void);
    virtual void SetRemoteProgramAndService_Tovin3(void) = 0;

protected:
    /// Holds that very object; applies nothing.
    explicit CTovinOptionsHandle(CRef<CTovinOptions> opt);

    virtual void SetLookupTableDefaults(void) = 0;
    virtual void SetQueryOptionDefaults(void) = 0;
    virtual void SetInitialWordOptionsDefaults(void) = 0;
    virtual void SetGappedExtensionDefaults(void) = 0;
    virtual void SetScoringOptionsDefaults(void) = 0;
    virtual void SetHitSavingOptionsDefaults(void) = 0;
    virtual void SetEffectiveLengthsOptionsDefaults(void) = 0;
    virtual void SetSubjectSequenceOptionsDefaults(void) = 0;

    CRef<CTovinOptions> m_Opts;
};

/// The profile search's handle.
class CTovinRPSOptionsHandle : public CTovinOptionsHandle
{
public:
    explicit CTovinRPSOptionsHandle(EAPILocality locality = eLocal);
    /// Wraps the options without defaults (one per volume thread).
    explicit CTovinRPSOptionsHandle(CRef<CTovinOptions> opt);

    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    void SetLookupTableDefaults(void) override;
    void SetQueryOptionDefaults(void) override;
    void SetInitialWordOptionsDefaults(void) override;
    void SetGappedExtensionDefaults(void) override;
    void SetScoringOptionsDefaults(void) override;
    void SetHitSavingOptionsDefaults(void) override;
    void SetEffectiveLengthsOptionsDefaults(void) override;
    void SetSubjectSequenceOptionsDefaults(void) override;
};

class CTovinProteinOptionsHandle : public CTovinOptionsHandle
{
public:
    explicit CTovinProteinOptionsHandle(EAPILocality locality = eLocal);

    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    void SetLookupTableDefaults(void) override;
    void SetQueryOptionDefaults(void) override;
    void SetInitialWordOptionsDefaults(void) override;
    void SetGappedExtensionDefaults(void) override;
    void SetScoringOptionsDefaults(void) override;
    void SetHitSavingOptionsDefaults(void) override;
    void SetEffectiveLengthsOptionsDefaults(void) override;
    void SetSubjectSequenceOptionsDefaults(void) override;
};

} // namespace tovin
} // namespace vorn

#endif
