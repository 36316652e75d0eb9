/*
 * Bundles the engine's option records with the program and the index settings, so that they can be
 * copied, compared, dumped and validated as one object. The records are public and are written
 * directly, so nothing here checks a value as it is set. A caller that wants to know whether the
 * settings are acceptable together has to call Validate after the last change.
 */
#ifndef ALGO_TOVIN_API___OPTIONS_LOCAL__HPP
#define ALGO_TOVIN_API___OPTIONS_LOCAL__HPP

/// The local half of the options object: the engine's option records.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/program_types.hpp>

#include <string>

namespace vorn {
namespace tovin {

class CTovinOptionsLocal : public CObject
{
public:
    CTovinOptionsLocal(void);
    CTovinOptionsLocal(const CTovinOptionsLocal& other);
    CTovinOptionsLocal& operator=(const CTovinOptionsLocal& other);
    ~CTovinOptionsLocal(void) override;

    // Worked out from m_Program on each call, so a direct write to m_Program shows in the next
    // result and there is no second field to keep in step.
    ETovinProgramType GetProgramType(void) const
    { return EProgramToETovinProgramType(m_Program); }
    // Changes the database record alone; the query record in m_QueryOpts is left as it was.
    void SetDbGeneticCode(int gc) { m_DbOpts->genetic_code = gc; }

    /// Engine validation; throws CTovinException (eInvalidOptions) with the
    /// engine's message.
    bool Validate(void) const;

    bool operator==(const CTovinOptionsLocal& rhs) const;
    bool operator!=(const CTovinOptionsLocal& rhs) const { return !(*this == rhs); }

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

    // The options object reads and writes these directly.
    CQuerySetUpOptions            m_QueryOpts;
    CLookupTableOptions           m_LutOpts;
    CTovinInitialWordOptions      m_InitWordOpts;
    CTovinExtensionOptions        m_ExtnOpts;
    CTovinHitSavingOptions        m_HitSaveOpts;
    CZEVOvezoOptions              m_PsiOpts;
    CZEVOvezoOptions              m_DomainPsiOpts;
    CTovinDatabaseOptions         m_DbOpts;
    CTovinScoringOptions          m_ScoringOpts;
    CTovinEffectiveLengthsOptions m_EffLenOpts;
    EProgram                      m_Program;
    bool                          m_UseIndex;
    bool                          m_ForceIndex;
    bool                          m_OldStyleIndex;
    bool                          m_IndexLoaded;
    std::string                   m_IndexName;

private:
    void x_Copy(const CTovinOptionsLocal& other);
};

} // namespace tovin
} // namespace vorn

#endif
