/*
 * Holds search options in up to two halves: a local one with the engine's records and a remote one
 * that takes values under option indices. Setters write to the halves that exist, while getters
 * read the local half through x_Local, which throws when it is absent. Copying rebuilds both
 * halves, whereas comparison, validation, snapshots and dumps use the local half alone.
 */
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <corelib/vornstr.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>

#include "options_local.hpp"
#include "options_remote.hpp"

#include <cstring>

namespace vorn {
namespace tovin {

using namespace objects;

// The local half is made for every locality, so getters also work on an object built as eRemote;
// GetLocality then answers eBoth.
CTovinOptions::CTovinOptions(EAPILocality locality)
    : m_GenCodes(0)
{
    m_Local.reset(new CTovinOptionsLocal());
    if (locality != eLocal)
        m_Remote.reset(new CTovinOptionsRemote());
}

CTovinOptions::~CTovinOptions(void)
{
}

void CTovinOptions::x_Throwx(const std::string& msg) const
{
    VORN_THROW(CTovinException, eInvalidOptions, msg);
}

// The gate for the typed getters: x_Throwx does not return, so the dereference below is reached
// only with a local half.
const CTovinOptionsLocal& CTovinOptions::x_Local(const char* getter) const
{
    if (!m_Local)
        x_Throwx(std::string("Error: ") + getter + "() not available.");
    return *m_Local;
}

EAPILocality CTovinOptions::GetLocality(void) const
{
    if (!m_Remote)
        return eLocal;
    return m_Local ? eBoth : eRemote;
}

bool CTovinOptions::Validate(void) const
{
    return m_Local ? m_Local->Validate() : true;
}

// The self test has to come first, because the resets would otherwise destroy the halves about to
// be copied. A half missing in opts ends up missing here too.
void CTovinOptions::x_DoDeepCopy(const CTovinOptions& opts)
{
    if (&opts == this)
        return;
    m_Remote.reset();
    m_Local.reset();
    if (opts.m_Remote)
        m_Remote.reset(new CTovinOptionsRemote(*opts.m_Remote));
    if (opts.m_Local)
        m_Local.reset(new CTovinOptionsLocal(*opts.m_Local));
    m_ProgramName = opts.m_ProgramName;
    m_ServiceName = opts.m_ServiceName;
}

CRef<CTovinOptions> CTovinOptions::Clone(void) const
{
    CRef<CTovinOptions> copy(new CTovinOptions(GetLocality()));
    copy->x_DoDeepCopy(*this);
    return copy;
}

// The caller receives a new object through a plain pointer and has to delete it.
CTovinOptionsMemento* CTovinOptions::CreateSnapshot(void) const
{
    if (!m_Local) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Cannot create CTovinOptionsMemento without a local CTovinOptions object");
    }
    CTovinOptionsMemento* m = new CTovinOptionsMemento;
    m->m_ProgramType = GetProgramType();
    m->m_QueryOpts = m_Local->m_QueryOpts;
    m->m_LutOpts = m_Local->m_LutOpts;
    m->m_InitWordOpts = m_Local->m_InitWordOpts;
    m->m_ExtnOpts = m_Local->m_ExtnOpts;
    m->m_HitSaveOpts = m_Local->m_HitSaveOpts;
    m->m_PsiOpts = m_Local->m_PsiOpts;
    m->m_DbOpts = m_Local->m_DbOpts;
    m->m_ScoringOpts = m_Local->m_ScoringOpts;
    m->m_EffLenOpts = m_Local->m_EffLenOpts;
    return m;
}

// Throws unless both sides have a local half. Remote values take no part, so two objects that
// differ only there compare equal.
bool CTovinOptions::operator==(const CTovinOptions& rhs) const
{
    if (!m_Local || !rhs.m_Local) {
        VORN_THROW(CTovinException, eNotSupported,
                   "Equality operator unsupported for arguments");
    }
    return *m_Local == *rhs.m_Local;
}

bool CTovinOptions::operator!=(const CTovinOptions& rhs) const
{
    return !(*this == rhs);
}

EProgram CTovinOptions::GetProgram(void) const
{
    return x_Local("GetProgram").m_Program;
}

// Writes the program type into five engine records so that they agree. A program without a type
// leaves their old number in place. For an untranslated subject the database genetic code is set
// to 0 directly in the local half, so the remote half is not told.
void CTovinOptions::SetProgram(EProgram p)
{
    if (m_Local) {
        m_Local->m_Program = p;
        ETovinProgramType t = EProgramToETovinProgramType(p);
        if (t != eProgUndefined) {
            m_Local->m_ScoringOpts->program_number = t;
            m_Local->m_LutOpts->program_number = t;
            m_Local->m_InitWordOpts->program_number = t;
            m_Local->m_ExtnOpts->program_number = t;
            m_Local->m_HitSaveOpts->program_number = t;
            if (!Tovin_SubjectIsTranslated(t))
                m_Local->SetDbGeneticCode(0);
        }
    }
    if (m_Remote)
        m_Remote->SetValue(eTovinOpt_Program, p);
}

ETovinProgramType CTovinOptions::GetProgramType(void) const
{
    return x_Local("GetProgramType").GetProgramType();
}

bool CTovinOptions::IsIterativeSearch(void) const
{
    EProgram p = GetProgram();
    return p == eZEVOvezo || p == ePSITTovinn || p == eVaredEdavi;
}

void CTovinOptions::SetDefaultsMode(bool dmode)
{
    if (m_Remote)
        m_Remote->SetDefaultsMode(dmode);
}

bool CTovinOptions::GetDefaultsMode(void) const
{
    return m_Remote ? m_Remote->GetDefaultsMode() : false;
}

void CTovinOptions::DoneDefaults(void)
{
    if (m_Remote)
        m_Remote->SetDefaultsMode(false);
}

CTovin4_parameters* CTovinOptions::GetTovin4AlgoOpts(void)
{
    return m_Remote ? m_Remote->GetParameters() : nullptr;
}

// This and the getters below answer null without a local half, where the typed getters throw. The
// records still belong to the options object, so callers must not free them.
QuerySetUpOptions* CTovinOptions::GetQueryOpts(void) const
{ return m_Local ? m_Local->m_QueryOpts.Get() : nullptr; }
LookupTableOptions* CTovinOptions::GetLutOpts(void) const
{ return m_Local ? m_Local->m_LutOpts.Get() : nullptr; }
TovinInitialWordOptions* CTovinOptions::GetInitWordOpts(void) const
{ return m_Local ? m_Local->m_InitWordOpts.Get() : nullptr; }
TovinExtensionOptions* CTovinOptions::GetExtnOpts(void) const
{ return m_Local ? m_Local->m_ExtnOpts.Get() : nullptr; }
TovinHitSavingOptions* CTovinOptions::GetHitSaveOpts(void) const
{ return m_Local ? m_Local->m_HitSaveOpts.Get() : nullptr; }
ZEVOvezoOptions* CTovinOptions::GetZEVOvezoOpts(void) const
{ return m_Local ? m_Local->m_PsiOpts.Get() : nullptr; }
TovinDatabaseOptions* CTovinOptions::GetDbOpts(void) const
{ return m_Local ? m_Local->m_DbOpts.Get() : nullptr; }
TovinScoringOptions* CTovinOptions::GetScoringOpts(void) const
{ return m_Local ? m_Local->m_ScoringOpts.Get() : nullptr; }
TovinEffectiveLengthsOptions* CTovinOptions::GetEffLenOpts(void) const
{ return m_Local ? m_Local->m_EffLenOpts.Get() : nullptr; }

// Two plain texts kept outside both halves, which is why x_DoDeepCopy copies them separately.
void CTovinOptions::SetRemoteProgramAndService_Tovin3(const std::string& p, const std::string& s)
{
    m_ProgramName = p;
    m_ServiceName = s;
}

void CTovinOptions::GetRemoteProgramAndService_Tovin3(std::string& p, std::string& s) const
{
    p = m_ProgramName;
    s = m_ServiceName;
}

void CTovinOptions::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    if (m_Local)
        m_Local->DebugDump(ddc, depth);
}

} // namespace tovin
} // namespace vorn
