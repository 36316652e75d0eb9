// Small option groups of one or a few search options each.

#include <algo/tovin/tovininput/tovin_args.hpp>

#include "tovin_args_util.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <corelib/vornstr.hpp>

#include <stdexcept>

namespace vorn {

using namespace tovin;

namespace {

// Holds small option groups that each declare one or a few search settings and later transfer them
// from the parsed arguments. Declaration fixes the defaults and ranges; extraction then writes to
// the shared CTovinOptions, except in the last group, which stores its values in members. Several
// groups are configured beforehand through members that choose an option, a default or a list of
// allowed values. Order matters in places, because some extractors read the program, the matrix
// name or the current threshold from the options, and these must be set by then.
typedef CArgDescriptions CD;

} // namespace


// With a default task the option may be omitted; without one it becomes mandatory. Tasks outside
// the supported set are refused in both cases.
void CTaskCmdLineArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    if (!m_DefaultTask.empty()) {
        arg_desc.AddDefaultKey(kTask, "task_name", "Task to execute", CD::eString,
                               m_DefaultTask);
    } else {
        arg_desc.AddKey(kTask, "task_name", "Task to execute", CD::eString);
    }
    if (m_SupportedTasks.empty()) {
        // An empty set would leave no task that could be accepted. This is a mistake in how the
        // group was set up, not in the user's input, hence the plain runtime error.
        throw std::runtime_error("Allowed values set must not be empty");
    }
    arg_desc.SetConstraint(kTask, new CArgAllowStringSet(m_SupportedTasks));
    arg_desc.SetCurrentGroup("");
}


// One object declares one option, for the query or for the database, depending on its target. A
// search that translates both sides needs two objects.
void CGeneticCodeArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    if (m_Target == eTranslateQuery) {
        arg_desc.SetCurrentGroup("Input query options");
        arg_desc.AddDefaultKey(kArgQueryGeneticCode, "int_value",
                               "Genetic code to use to translate query (see user manual for "
                               "details)\n",
                               CD::eInteger, NStr::IntToString(1));
        arg_desc.SetConstraint(kArgQueryGeneticCode, new CArgAllowGeneticCodeInteger);
    } else {
        arg_desc.SetCurrentGroup("General search options");
        arg_desc.AddDefaultKey(kArgDbGeneticCode, "int_value",
                               "Genetic code to use to translate database/subjects (see user "
                               "manual for details)\n",
                               CD::eInteger, NStr::IntToString(1));
        arg_desc.SetConstraint(kArgDbGeneticCode, new CArgAllowGeneticCodeInteger);
    }
    arg_desc.SetCurrentGroup("");
}

void CGeneticCodeArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    // The same target test as in the declaration, so an object reads only the option it declared.
    // The return keeps a query object away from the database setting.
    if (m_Target == eTranslateQuery) {
        if (tovin_args::Given(args, kArgQueryGeneticCode)) {
            opt.SetQueryGeneticCode(args[kArgQueryGeneticCode].AsInteger());
        }
        return;
    }
    // Only the searches that translate the database use its code.
    const EProgram program = opt.GetProgram();
    // With eTovinx, for example, the database is not translated, so a given database code is
    // passed over and opt stays unchanged.
    if (tovin_args::Given(args, kArgDbGeneticCode) && (program == eTTovinn || program == eTTovinx)) {
        opt.SetDbGeneticCode(args[kArgDbGeneticCode].AsInteger());
    }
}


void CFrameShiftArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddOptionalKey(kArgFrameShiftPenalty, "frameshift",
                            "Frame shift penalty (for use with out-of-frame gapped alignment in "
                            "tovinx or ttovinn, default ignored)",
                            CD::eInteger);
    arg_desc.SetConstraint(kArgFrameShiftPenalty, new CArgAllowValuesGreaterThanOrEqual(1));
    // A frame shift penalty has meaning only for gapped alignments, so it cannot be combined with
    // the ungapped flag.
    arg_desc.SetDependency(kArgFrameShiftPenalty, CD::eExcludes, kArgUngapped);
    arg_desc.SetCurrentGroup("");
}

// Without a penalty, out-of-frame mode is left untouched. The check against composition-based
// statistics comes before the setters, so opt is unchanged when the exception is thrown.
void CFrameShiftArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (!tovin_args::Given(args, kArgFrameShiftPenalty)) {
        return;
    }
    // Another group declares the statistics option; where none does, it is absent.
    if (tovin_args::Given(args, kArgCompBasedStats)) {
        const std::string& cbs = args[kArgCompBasedStats].AsString();
        // Only the first character counts: "F", "f" and "0" mean that the statistics are off and
        // let the search go on, while "2" throws. An empty value becomes a null character and
        // throws too, without indexing into an empty string.
        const char first = cbs.empty() ? '\0' : cbs[0];
        if (first != 'F' && first != 'f' && first != '0') {
            VORN_THROW(CInputException, eInvalidInput,
                       "Composition-adjusted searches are not supported with Out-Of-Frame "
                       "option, please add -comp_based_stats F ");
        }
    }
    // The mode and the penalty are set as a pair, since the penalty is meant for out-of-frame
    // alignment.
    opt.SetOutOfFrameMode(true);
    opt.SetFrameShiftPenalty(args[kArgFrameShiftPenalty].AsInteger());
}


void COffDiagonalRangeArg::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Extension options");
    arg_desc.AddDefaultKey(kArgOffDiagonalRange, "int_value",
                           "Number of off-diagonals to search for the 2nd hit, use 0 to turn off",
                           CD::eInteger, NStr::IntToString(kDfltOffDiagonalRange));
    arg_desc.SetConstraint(kArgOffDiagonalRange, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.SetCurrentGroup("");
}

void COffDiagonalRangeArg::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    // Writes on every call. A missing option gives 0, which by the help text turns the
    // off-diagonal search off, so a range already in opt does not survive.
    opt.SetOffDiagonalRange(tovin_args::Given(args, kArgOffDiagonalRange)
                                ? args[kArgOffDiagonalRange].AsInteger() : 0);
}


void CLargestIntronSizeArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddDefaultKey(kArgMaxIntronLength, "length",
                           "Length of the largest intron allowed in a translated nucleotide "
                           "sequence when linking multiple distinct alignments",
                           CD::eInteger, NStr::IntToString(kDfltArgMaxIntronLength));
    arg_desc.SetConstraint(kArgMaxIntronLength, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.SetCurrentGroup("");
}

void CLargestIntronSizeArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    // Leaves the length in opt alone when the option is missing or was not declared for this
    // search.
    if (tovin_args::Given(args, kArgMaxIntronLength)) {
        opt.SetLongestIntronLength(args[kArgMaxIntronLength].AsInteger());
    }
}


void CWordThresholdArg::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddOptionalKey(kArgWordScoreThreshold, "float_value",
                            "Minimum word score such that the word is added to the TOVIN lookup "
                            "table",
                            CD::eDouble);
    arg_desc.SetConstraint(kArgWordScoreThreshold, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.SetCurrentGroup("");
}

// Picks the threshold in order of priority: the user's value, then a value already changed from
// the program's default, then the one suggested for the matrix. The matrix name has to be in opt
// before this runs, or the suggestion is made for the wrong matrix.
void CWordThresholdArg::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgWordScoreThreshold)) {
        opt.SetWordThreshold(args[kArgWordScoreThreshold].AsDouble());
        return;
    }
    // A threshold other than the program's default was chosen on purpose.
    const int current = int(opt.GetWordThreshold());
    const EProgram program = opt.GetProgram();
    // Compares with the default of each program: 11 for eTovinp, 12 for eTovinx and 13 for
    // eTTovinn. An eTovinp threshold of 16 returns here and is kept, while 11 goes on to the
    // suggestion. Other programs match no clause and always go on.
    if ((program == eTovinp && current != 11) || (program == eTovinx && current != 12)
        || (program == eTTovinn && current != 13)) {
        return;
    }
    // The value -1 marks that no suggestion was made. The exact comparison below works because an
    // untouched variable still holds precisely that number.
    double suggested = -1.0;
    TOVIN_GetSuggestedThreshold(opt.GetProgramType(), opt.GetMatrixName(), &suggested);
    if (suggested != -1.0) {
        opt.SetWordThreshold(suggested);
    }
}


void CGapTriggerArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Extension options");
    // The default depends on the kind of query, 22 bits for protein and 27 for nucleotide, so
    // m_QueryIsProtein must be settled before the options are declared.
    arg_desc.AddDefaultKey(kArgGapTrigger, "float_value", "Number of bits to trigger gapping",
                           CD::eDouble, NStr::DoubleToString(m_QueryIsProtein ? 22.0 : 27.0));
    arg_desc.SetCurrentGroup("");
}

void CGapTriggerArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgGapTrigger)) {
        opt.SetGapTrigger(args[kArgGapTrigger].AsDouble());
    }
}


void CMatrixNameArg::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddOptionalKey(kArgMatrixName, "matrix_name",
                            "Scoring matrix name (normally BLOSUM62)", CD::eString);
    arg_desc.SetCurrentGroup("");
}

// Has to run before the extractors that use the matrix name, such as the one for the word
// threshold.
void CMatrixNameArg::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgMatrixName)) {
        opt.SetMatrixName(args[kArgMatrixName].AsString().c_str());
    }
}


void CKTovinpArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("KTOVINP options");
    arg_desc.AddDefaultKey(kArgJDistance, "threshold", "Jaccard Distance", CD::eDouble,
                           kDfltArgJDistance);
    arg_desc.AddDefaultKey(kArgMinHits, "minhits", "minimal number of LSH matches",
                           CD::eInteger, kDfltArgMinHits);
    arg_desc.AddDefaultKey(kArgCandidateSeqs, "candidates",
                           "Number of candidate sequences to process with TOVIN", CD::eInteger,
                           kDfltArgCandidateSeqs);
}

// The values stay in this object for the caller to collect; the search options parameter is
// unnamed because it is not used.
void CKTovinpArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions&)
{
    // All three options are declared with defaults, so once a name exists it also has a value to
    // convert. Where the group was not declared, the members keep what they held.
    if (args.Exist(kArgJDistance)) {
        m_JaccardDistance = args[kArgJDistance].AsDouble();
    }
    if (args.Exist(kArgMinHits)) {
        m_MinHits = args[kArgMinHits].AsInteger();
    }
    if (args.Exist(kArgCandidateSeqs)) {
        m_CandidateSeqs = args[kArgCandidateSeqs].AsInteger();
    }
}

} // namespace vorn
