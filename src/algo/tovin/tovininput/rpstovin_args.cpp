/*
 * Assembles the command line of rpstovin from shared option classes, adding a thread option of its
 * own. The constructor puts the option objects into one list, which the base class works through,
 * and keeps typed references to those that are queried later. The remaining methods supply the
 * query batch size and the options handle that extraction fills.
 */
#include <algo/tovin/tovininput/rpstovin_args.hpp>

#include <algo/tovin/api/tovin_version.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>

namespace vorn {

using namespace tovin;

namespace {

// The local static is built on first use, so it does not depend on the initialization order of
// other globals.
const std::string& s_ProgramName(void)
{
    static const std::string kName("rpstovin");
    return kName;
}

} // namespace

void CRPSTovinMTArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Miscellaneous options");
    // The default of 1 keeps the search single-threaded unless the user asks for more.
    arg_desc.AddDefaultKey(kArgNumThreads, "int_value",
                           "Number of threads to use in RPS TOVIN search:\n"
                           " 0 (auto = num of databases)\n"
                           " 1 (disable)\n"
                           " max number of threads = num of databases",
                           CArgDescriptions::eInteger, "1");
    // Accepts 0, the automatic setting, and refuses negative counts. The limit named in the help
    // text is not enforced by this constraint.
    arg_desc.SetConstraint(kArgNumThreads, new CArgAllowValuesGreaterThanOrEqual(0));
    // Closes the group, so that options declared next do not land under its heading.
    arg_desc.SetCurrentGroup("");
}

// List order matters, because option classes can react to what earlier ones have set.
CRPSTovinAppArgs::CRPSTovinAppArgs(void)
{
    CRef<ITovinCmdLineArgs> arg;
    arg.Reset(new CProgramDescriptionArgs(s_ProgramName(), "Reverse Position Specific TOVIN"));
    m_ArgClasses.push_back(arg);

    m_ClientId = s_ProgramName() + " " + CTovinVersion().Print();
    SetTask(s_ProgramName());

    m_DatabaseArgs.Reset(new CTovinDatabaseArgs(false, true, false, false, false));
    // The list and the typed member share one counted object, so values extracted through the list
    // can be read through the member.
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_DatabaseArgs.GetPointer()));

    m_IoArgs.Reset(new CStdCmdLineArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_IoArgs.GetPointer()));

    arg.Reset(new CGenericSearchArgs(true, true, false, false, false));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CFilteringArgs(true, false));
    m_ArgClasses.push_back(arg);

    m_HspFilterArgs.Reset(new CHspFilteringArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_HspFilterArgs.GetPointer()));

    arg.Reset(new CWindowSizeArg);
    m_ArgClasses.push_back(arg);

    m_QueryArgs.Reset(new CQueryOptionsArgs(true));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_QueryArgs.GetPointer()));

    m_FormatArgs.Reset(new CFormattingArgs(false, 0));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_FormatArgs.GetPointer()));

    m_ThreadArgs.Reset(new CRPSTovinMTArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_ThreadArgs.GetPointer()));

    m_RemoteArgs.Reset(new CRemoteArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_RemoteArgs.GetPointer()));

    m_DebugArgs.Reset(new CDebugArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_DebugArgs.GetPointer()));

    arg.Reset(new CCompositionBasedStatsArgs(
        false, kDfltArgCompBasedStatsRPS,
        "Simplified Composition-based statistics as in Bioinformatics 15:1000-1011, 1999"));
    m_ArgClasses.push_back(arg);
}

int CRPSTovinAppArgs::GetQueryBatchSize(void) const
{
    // Remote mode is known only after extraction, so a call before parsing gets the size for a
    // local search.
    const bool is_remote = m_RemoteArgs.NotEmpty() && m_RemoteArgs->ExecuteRemotely();
    return tovin::GetQueryBatchSize(eRPSTovin, m_IsUngapped, is_remote, true);
}

CRef<CTovinOptionsHandle> CRPSTovinAppArgs::x_CreateOptionsHandle(EAPILocality locality,
                                                                  const CArgs&)
{
    return CRef<CTovinOptionsHandle>(new CTovinRPSOptionsHandle(locality));
}

}  // namespace vorn
