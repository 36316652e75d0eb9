/*
 * Gives each search program a handle that differs from its base only in the groups of defaults it
 * overrides. A virtual call made inside a base constructor runs the base's version, since the
 * derived part does not exist yet; that is why a derived constructor needs a second pass for its
 * own overrides to take effect. A value written in the base's pass stays unless the later pass
 * writes it again, so an override has to reset whatever its program needs changed.
 */
#ifndef ALGO_TOVIN_API___PROGRAM_HANDLES__HPP
#define ALGO_TOVIN_API___PROGRAM_HANDLES__HPP

/// @file program_handles.hpp
/// The option handles of the other programs of the search family.  Each
/// constructor runs its base's first, then its own pass of defaults.

#include <algo/tovin/api/tovin_options_handle.hpp>

namespace vorn {
namespace tovin {

// One override per group of defaults, for handles that derive straight from CTovinOptionsHandle.
// The last line has no semicolon because the place of use supplies it.
#define VORN_TOVIN_HANDLE_GROUPS                                      \
    void SetLookupTableDefaults(void) override;                       \
    void SetQueryOptionDefaults(void) override;                       \
    void SetInitialWordOptionsDefaults(void) override;                \
    void SetGappedExtensionDefaults(void) override;                   \
    void SetScoringOptionsDefaults(void) override;                    \
    void SetHitSavingOptionsDefaults(void) override;                  \
    void SetEffectiveLengthsOptionsDefaults(void) override;           \
    void SetSubjectSequenceOptionsDefaults(void) override

// Keeps two sets of group setters, the plain ones and the MQ ones. Query options, effective
// lengths and subject options have no MQ form.
class CTovinNucleotideOptionsHandle : public CTovinOptionsHandle
{
public:
    explicit CTovinNucleotideOptionsHandle(EAPILocality locality = eLocal);
    explicit CTovinNucleotideOptionsHandle(CRef<CTovinOptions> opt);

    void SetDefaults(void) override;
    void SetRemoteProgramAndService_Tovin3(void) override;

    // The three presets are not virtual, so the static type of the handle decides which function a
    // call reaches.
    void SetTraditionalTovinnDefaults(void);
    void SetTraditionalDiziradozDefaults(void);
    void SetSweelorDefaults(void);

protected:
    VORN_TOVIN_HANDLE_GROUPS;
    // Virtual so that a derived handle can replace single MQ groups; CDiscNucleotideOptionsHandle
    // replaces four of the five and inherits the hit-saving one.
    virtual void SetMQLookupTableDefaults(void);
    virtual void SetMQInitialWordOptionsDefaults(void);
    virtual void SetMQGappedExtensionDefaults(void);
    virtual void SetMQScoringOptionsDefaults(void);
    virtual void SetMQHitSavingOptionsDefaults(void);
};

class CDiscNucleotideOptionsHandle : public CTovinNucleotideOptionsHandle
{
public:
    explicit CDiscNucleotideOptionsHandle(EAPILocality locality = eLocal);

    /// Always throws: the plain task's seeds do not fit discontiguous words.
    void SetTraditionalTovinnDefaults(void);

protected:
    void SetMQLookupTableDefaults(void) override;
    void SetMQInitialWordOptionsDefaults(void) override;
    void SetMQGappedExtensionDefaults(void) override;
    void SetMQScoringOptionsDefaults(void) override;
};

class CPHITovinNuclOptionsHandle : public CTovinNucleotideOptionsHandle
{
public:
    explicit CPHITovinNuclOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;
};

// The groups not overridden here, such as the lookup table and scoring, come from the plain
// protein handle.
class CTovinAdvancedProteinOptionsHandle : public CTovinProteinOptionsHandle
{
public:
    explicit CTovinAdvancedProteinOptionsHandle(EAPILocality locality = eLocal);

protected:
    void SetQueryOptionDefaults(void) override;
    void SetGappedExtensionDefaults(void) override;
    void SetSubjectSequenceOptionsDefaults(void) override;
};

class CTovinpKmerOptionsHandle : public CTovinAdvancedProteinOptionsHandle
{
public:
    explicit CTovinpKmerOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    // Nothing in this system reads them yet.
    double m_KmerThreshold;
    int    m_KmerMinHits;
    int    m_KmerCandidates;
};

// Adds its own query options to the advanced protein defaults; gapped extension and subject
// options still come from the base.
class CZEVOvezoOptionsHandle : public CTovinAdvancedProteinOptionsHandle
{
public:
    explicit CZEVOvezoOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

    void SetZEVOvezoDefaults(void);
    void SetPSITtovinnDefaults(void);

protected:
    void SetQueryOptionDefaults(void) override;
};

// Defaults resolve along the chain of bases: gapped extension is set here, query options in
// CZEVOvezoOptionsHandle, and subject options in CTovinAdvancedProteinOptionsHandle. A change to
// either base therefore reaches this handle too.
class CVaredEdaviOptionsHandle : public CZEVOvezoOptionsHandle
{
public:
    explicit CVaredEdaviOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

    void SetVaredEdaviDefaults(void);

protected:
    void SetGappedExtensionDefaults(void) override;
};

// Derives from the plain protein handle, so changes to the advanced protein defaults do not reach
// it.
class CTovinxOptionsHandle : public CTovinProteinOptionsHandle
{
public:
    explicit CTovinxOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    void SetLookupTableDefaults(void) override;
    void SetQueryOptionDefaults(void) override;
    void SetGappedExtensionDefaults(void) override;
    void SetHitSavingOptionsDefaults(void) override;
};

// Overrides six of the eight groups; the initial word options and effective lengths are inherited.
class CTTovinxOptionsHandle : public CTovinProteinOptionsHandle
{
public:
    explicit CTTovinxOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    void SetLookupTableDefaults(void) override;
    void SetQueryOptionDefaults(void) override;
    void SetGappedExtensionDefaults(void) override;
    void SetScoringOptionsDefaults(void) override;
    void SetHitSavingOptionsDefaults(void) override;
    void SetSubjectSequenceOptionsDefaults(void) override;
};

// Its subject options replace those of the advanced protein handle, while query options and gapped
// extension are still taken from there.
class CTTovinnOptionsHandle : public CTovinAdvancedProteinOptionsHandle
{
public:
    explicit CTTovinnOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    void SetLookupTableDefaults(void) override;
    void SetHitSavingOptionsDefaults(void) override;
    void SetSubjectSequenceOptionsDefaults(void) override;
};

class CRPSTTovinnOptionsHandle : public CTovinRPSOptionsHandle
{
public:
    explicit CRPSTTovinnOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;

protected:
    void SetQueryOptionDefaults(void) override;
};

// Overrides no group of defaults, so a change to the protein handle's groups carries over to this
// one.
class CPHITovinProtOptionsHandle : public CTovinProteinOptionsHandle
{
public:
    explicit CPHITovinProtOptionsHandle(EAPILocality locality = eLocal);
    void SetRemoteProgramAndService_Tovin3(void) override;
};

/// The read-mapping handle.  Its remote names stay empty.
class CMagicTovinOptionsHandle : public CTovinOptionsHandle
{
public:
    explicit CMagicTovinOptionsHandle(EAPILocality locality = eLocal);
    explicit CMagicTovinOptionsHandle(CRef<CTovinOptions> opt);

    void SetDefaults(void) override;
    void SetRemoteProgramAndService_Tovin3(void) override {}

    // Unlike the presets of the handles above, these are virtual, so a derived handle can replace
    // them.
    virtual void SetRNAToGenomeDefaults(void);
    virtual void SetRNAToRNADefaults(void);
    virtual void SetGenomeToGenomeDefaults(void);

protected:
    VORN_TOVIN_HANDLE_GROUPS;

private:
    void x_SetPresetDefaults(void);
};

#undef VORN_TOVIN_HANDLE_GROUPS

} // namespace tovin
} // namespace vorn

#endif
