/*
 * Assembles the command-line argument groups of two programs, "zevovezo" and "ttovinn", and turns
 * parsed arguments into search options. Each constructor fills m_ArgClasses with the groups its
 * program accepts; those needed again later are also kept in typed members that refer to the same
 * objects. After parsing, x_CreateOptionsHandle picks the kind of options handle from the
 * arguments present. The accessors for the scoring matrix, iterations and output streams keep no
 * state of their own and forward to m_ZevOvezoArgs.
 */
#include <algo/tovin/tovininput/zevovezo_args.hpp>

#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_version.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

namespace vorn {

using namespace tovin;
using objects::CPssmWithParameters;

namespace {

// A static local is built on first use, so the name is ready even if it is asked for while other
// static objects are still being initialized. The reference stays valid afterwards.
const std::string& s_ZevOvezoName(void)
{
    static const std::string kName("zevovezo");
    return kName;
}

const std::string& s_TtovinnName(void)
{
    static const std::string kName("ttovinn");
    return kName;
}

// An empty reference counts as a local search; the test comes first so that it is not
// dereferenced.
bool s_IsRemote(const CRef<CRemoteArgs>& remote)
{
    return remote.NotEmpty() && remote->ExecuteRemotely();
}

} // namespace


// Groups that need no later access go through the reusable arg reference: the list takes its own
// reference, so the next Reset does not destroy the group. Groups needed again are created in a
// typed member instead.
CZevOvezoAppArgs::CZevOvezoAppArgs(void)
{
    CRef<ITovinCmdLineArgs> arg;
    arg.Reset(new CProgramDescriptionArgs(s_ZevOvezoName(), "Position-Specific Iterated TOVIN"));
    m_ArgClasses.push_back(arg);

    // The client id is the program name, a space and the version text.
    m_ClientId = s_ZevOvezoName() + " " + CTovinVersion().Print();
    // This program adds no task group, so its task is fixed here to the program name.
    SetTask(s_ZevOvezoName());

    m_DatabaseArgs.Reset(new CTovinDatabaseArgs(false, false, false, false, false));
    // Makes a second reference to the same object rather than a copy, so whatever the group takes
    // in through the list is also visible through m_DatabaseArgs. The same holds for every typed
    // member below.
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_DatabaseArgs.GetPointer()));

    m_IoArgs.Reset(new CStdCmdLineArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_IoArgs.GetPointer()));

    arg.Reset(new CGenericSearchArgs(true, false, false, false, false));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CFilteringArgs(true, false));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CMatrixNameArg);
    m_ArgClasses.push_back(arg);

    arg.Reset(new CWordThresholdArg);
    m_ArgClasses.push_back(arg);

    m_HspFilterArgs.Reset(new CHspFilteringArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_HspFilterArgs.GetPointer()));

    arg.Reset(new CWindowSizeArg);
    m_ArgClasses.push_back(arg);

    m_QueryArgs.Reset(new CQueryOptionsArgs(true));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_QueryArgs.GetPointer()));

    m_FormatArgs.Reset(new CFormattingArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_FormatArgs.GetPointer()));

    m_ThreadArgs.Reset(new CMTArgs(1));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_ThreadArgs.GetPointer()));

    m_RemoteArgs.Reset(new CRemoteArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_RemoteArgs.GetPointer()));

    arg.Reset(new CCompositionBasedStatsArgs(true, kDfltArgCompBasedStats));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CGapTriggerArgs(true));
    m_ArgClasses.push_back(arg);

    // The database kind is the difference from CTtovinnAppArgs, which passes ePsiNucleotideDb.
    // This is the group that all the accessors further down forward to, so it must be set before
    // any of them is called.
    m_ZevOvezoArgs.Reset(new CZevOvezoArgs(CZevOvezoArgs::ePsiProteinDb, false));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_ZevOvezoArgs.GetPointer()));

    arg.Reset(new CPssmEngineArgs(false));
    m_ArgClasses.push_back(arg);

    // Only this program offers the pattern group, matching the pattern file test in
    // x_CreateOptionsHandle.
    arg.Reset(new CPhiTovinArgs);
    m_ArgClasses.push_back(arg);

    m_DebugArgs.Reset(new CDebugArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_DebugArgs.GetPointer()));
}

CZevOvezoAppArgs::~CZevOvezoAppArgs(void)
{
}

int CZevOvezoAppArgs::GetQueryBatchSize(void) const
{
    // The tovin:: prefix is required: inside the class, the plain name finds this member, which
    // hides the free function and takes no arguments.
    return tovin::GetQueryBatchSize(eZEVOvezo, m_IsUngapped, s_IsRemote(m_RemoteArgs), true);
}

// A pattern file on the command line selects the pattern-based protein options; otherwise the
// position-specific ones are used.
CRef<CTovinOptionsHandle> CZevOvezoAppArgs::x_CreateOptionsHandle(EAPILocality locality,
                                                                  const CArgs& args)
{
    // Exist asks whether the argument was declared at all, HasValue whether the user gave it. The
    // order matters, since the lookup is only meaningful for a declared name.
    if (args.Exist(kArgPHIPatternFile) && args[kArgPHIPatternFile].HasValue()) {
        return CRef<CTovinOptionsHandle>(new CPHITovinProtOptionsHandle(locality));
    }
    return CRef<CTovinOptionsHandle>(new CZEVOvezoOptionsHandle(locality));
}

CRef<CPssmWithParameters> CZevOvezoAppArgs::GetInputPssm(void) const
{
    return m_ZevOvezoArgs->GetInputPssm();
}

// Goes to the same group that GetInputPssm reads, so a matrix set by the program and one given on
// the command line are handled in one place.
void CZevOvezoAppArgs::SetInputPssm(CRef<CPssmWithParameters> pssm)
{
    m_ZevOvezoArgs->SetInputPssm(pssm);
}

size_t CZevOvezoAppArgs::GetNumberOfIterations(void) const
{
    return m_ZevOvezoArgs->GetNumberOfIterations();
}

// Takes an unsigned int while the getter returns size_t; the value is passed on without a range
// check here.
void CZevOvezoAppArgs::SetNumberOfIterations(unsigned int num_iters)
{
    m_ZevOvezoArgs->SetNumberOfIterations(num_iters);
}

bool CZevOvezoAppArgs::SaveCheckpoint(void) const
{
    return m_ZevOvezoArgs->SaveCheckpoint();
}

// Not const, unlike SaveCheckpoint, which only asks whether a checkpoint is wanted. The ASCII
// matrix pair below follows the same split.
CVornOstream* CZevOvezoAppArgs::GetCheckpointStream(void)
{
    return m_ZevOvezoArgs->GetCheckpointStream();
}

bool CZevOvezoAppArgs::SaveAsciiPssm(void) const
{
    return m_ZevOvezoArgs->SaveAsciiPssm();
}

CVornOstream* CZevOvezoAppArgs::GetAsciiPssmStream(void)
{
    return m_ZevOvezoArgs->GetAsciiPssmStream();
}

bool CZevOvezoAppArgs::GetSaveLastPssm(void) const
{
    return m_ZevOvezoArgs->GetSaveLastPssm();
}


// Built like the CZevOvezoAppArgs list, but with groups for the task, genetic code, gapped search
// and intron size, and without the gap trigger, matrix engine and pattern groups.
CTtovinnAppArgs::CTtovinnAppArgs(void)
{
    CRef<ITovinCmdLineArgs> arg;
    arg.Reset(new CProgramDescriptionArgs(s_TtovinnName(),
                                          "Protein Query-Translated Subject TOVIN"));
    m_ArgClasses.push_back(arg);

    m_ClientId = s_TtovinnName() + " " + CTovinVersion().Print();
    SetTask(s_TtovinnName());

    // Limits the task to two names, with "ttovinn" as the default. x_CreateOptionsHandle relies on
    // this group when it reads kTask without first asking whether it exists.
    arg.Reset(new CTaskCmdLineArgs({"ttovinn", "ttovinn-fast"}, "ttovinn"));
    m_ArgClasses.push_back(arg);

    m_DatabaseArgs.Reset(new CTovinDatabaseArgs(false, false, false, false, false));
    // Set while the group is being put together, before it joins the list.
    m_DatabaseArgs->SetDatabaseMaskingSupport(true);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_DatabaseArgs.GetPointer()));

    m_IoArgs.Reset(new CStdCmdLineArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_IoArgs.GetPointer()));

    arg.Reset(new CGenericSearchArgs(true, false, false, false, false));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CGeneticCodeArgs(CGeneticCodeArgs::eTranslateDatabase));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CGappedArgs);
    m_ArgClasses.push_back(arg);

    arg.Reset(new CLargestIntronSizeArgs);
    m_ArgClasses.push_back(arg);

    arg.Reset(new CFilteringArgs(true, true));
    m_ArgClasses.push_back(arg);

    arg.Reset(new CMatrixNameArg);
    m_ArgClasses.push_back(arg);

    arg.Reset(new CWordThresholdArg);
    m_ArgClasses.push_back(arg);

    m_HspFilterArgs.Reset(new CHspFilteringArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_HspFilterArgs.GetPointer()));

    arg.Reset(new CWindowSizeArg);
    m_ArgClasses.push_back(arg);

    m_QueryArgs.Reset(new CQueryOptionsArgs(true));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_QueryArgs.GetPointer()));

    m_FormatArgs.Reset(new CFormattingArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_FormatArgs.GetPointer()));

    m_ThreadArgs.Reset(new CMTArgs(1));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_ThreadArgs.GetPointer()));

    m_RemoteArgs.Reset(new CRemoteArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_RemoteArgs.GetPointer()));

    arg.Reset(new CCompositionBasedStatsArgs(true, kDfltArgCompBasedStats));
    m_ArgClasses.push_back(arg);

    // Told to expect a nucleotide database because the subjects are translated; the query side is
    // protein, as in the other program.
    m_ZevOvezoArgs.Reset(new CZevOvezoArgs(CZevOvezoArgs::ePsiNucleotideDb, false));
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_ZevOvezoArgs.GetPointer()));

    m_DebugArgs.Reset(new CDebugArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_DebugArgs.GetPointer()));
}

CTtovinnAppArgs::~CTtovinnAppArgs(void)
{
}

int CTtovinnAppArgs::GetQueryBatchSize(void) const
{
    return tovin::GetQueryBatchSize(eTTovinn, m_IsUngapped, s_IsRemote(m_RemoteArgs), true);
}

// A search restarted from a checkpoint matrix needs the position-specific handle, which is built
// by hand here. Without a checkpoint the task name alone determines the options.
CRef<CTovinOptionsHandle> CTtovinnAppArgs::x_CreateOptionsHandle(EAPILocality locality,
                                                                 const CArgs& args)
{
    if (args.Exist(kArgPSIInputChkPntFile) && args[kArgPSIInputChkPntFile].HasValue()) {
        // Held by its concrete type because SetPSITtovinnDefaults is called on it; it is converted
        // to the base type only on return.
        CRef<CZEVOvezoOptionsHandle> handle(new CZEVOvezoOptionsHandle(locality));
        // Must come before the fast settings so that those have the last word.
        handle->SetPSITtovinnDefaults();
        // This path bypasses x_CreateOptionsHandleWithTask, so without this block "ttovinn-fast"
        // would have no effect on a checkpoint search. The three values have to be kept in step
        // with the factory by hand.
        if (args[kTask].AsString() == "ttovinn-fast") {
            // The settings the options factory gives this task.
            handle->SetOptions().SetWordSize(6);
            handle->SetOptions().SetLookupTableType(ELookupTableType(4));
            handle->SetOptions().SetWordThreshold(21);
        }
        // The new reference is taken before the local one is released, so the handle survives the
        // return.
        return CRef<CTovinOptionsHandle>(handle.GetPointer());
    }
    return x_CreateOptionsHandleWithTask(locality, args[kTask].AsString());
}

CRef<CPssmWithParameters> CTtovinnAppArgs::GetInputPssm(void) const
{
    return m_ZevOvezoArgs->GetInputPssm();
}

// Stores into the argument group, not into an options handle, so a handle that already exists is
// not touched by this call.
void CTtovinnAppArgs::SetInputPssm(CRef<CPssmWithParameters> pssm)
{
    m_ZevOvezoArgs->SetInputPssm(pssm);
}

}  // namespace vorn
