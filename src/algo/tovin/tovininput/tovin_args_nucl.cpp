// Option groups of the nucleotide searches.

#include <algo/tovin/tovininput/tovin_args.hpp>

#include "tovin_args_util.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {

using namespace tovin;

namespace {

// Declares the command-line options of the nucleotide searches and carries their parsed values
// into the search options. The work has two steps: SetArgumentDescriptions registers names, help
// texts, defaults and limits, and once the command line is parsed ExtractAlgorithmOptions looks up
// the same names and calls setters on the CTovinOptions it receives. No parsed value is kept in a
// group between the steps, so the groups meet only through argument names, and some extractors
// read options that another group declares. Ranges are stated as constraints at declaration, and
// the extractors rely on them instead of testing numbers again.
typedef CArgDescriptions CD;

} // namespace


void CNuclArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddOptionalKey(kArgMismatch, "penalty", "Penalty for a nucleotide mismatch",
                            CD::eInteger);
    // The penalty is entered with its sign: -3 and 0 pass, while 3 is refused by the constraint.
    arg_desc.SetConstraint(kArgMismatch, new CArgAllowValuesLessThanOrEqual(0));
    arg_desc.AddOptionalKey(kArgMatch, "reward", "Reward for a nucleotide match", CD::eInteger);
    arg_desc.SetConstraint(kArgMatch, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.SetCurrentGroup("Extension options");
    arg_desc.AddFlag(kArgNoGreedyExtension, "Use non-greedy dynamic programming extension");
    arg_desc.SetCurrentGroup("");
}

// Calls a setter only for what the user supplied, so values already in opt, such as those set up
// for the chosen task, survive when an option is missing.
void CNuclArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgMismatch)) {
        opt.SetMismatchPenalty(args[kArgMismatch].AsInteger());
    }
    if (tovin_args::Given(args, kArgMatch)) {
        opt.SetMatchReward(args[kArgMatch].AsInteger());
    }
    // The preliminary and the traceback stage have separate algorithm settings. One flag has to
    // switch both, or the two stages would extend gaps with different methods.
    if (tovin_args::FlagSet(args, kArgNoGreedyExtension)) {
        opt.SetGapExtnAlgorithm(ePrelimGapDynProg);
        opt.SetGapTracebackAlgorithm(eTbackDynProg);
    }
}


void CGappedArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Extension options");
    arg_desc.AddFlag(kArgUngapped, "Perform ungapped alignment only?");
    arg_desc.SetCurrentGroup("");
}

void CGappedArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    // Runs on every call, with or without the flag: the option is negative and the setting
    // positive, so a missing flag turns gapped mode on, whatever opt held before.
    opt.SetGappedMode(!tovin_args::FlagSet(args, kArgUngapped));
}


// These three spellings serve both as the allowed values of the option and as the strings the
// extractor compares with, so the two cannot drift apart.
const std::string CDiscontiguousDiziradozArgs::kTemplType_Coding("coding");
const std::string CDiscontiguousDiziradozArgs::kTemplType_Optimal("optimal");
const std::string CDiscontiguousDiziradozArgs::kTemplType_CodingAndOptimal("coding_and_optimal");

void CDiscontiguousDiziradozArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Extension options");
    arg_desc.AddOptionalKey(kArgMinRawGappedScore, "int_value",
                            "Minimum raw gapped score to keep an alignment in the preliminary "
                            "gapped and traceback stages",
                            CD::eInteger);
    arg_desc.SetCurrentGroup("Discontiguous DiziRADOZ options");
    arg_desc.AddOptionalKey(kArgDMQTemplateType, "type", "Discontiguous DiziRADOZ template type",
                            CD::eString);
    arg_desc.SetConstraint(kArgDMQTemplateType,
                           new CArgAllow_Strings({kTemplType_Coding, kTemplType_Optimal,
                                                  kTemplType_CodingAndOptimal},
                                                 NStr::eCaseExact));
    // Type and length require each other, here and in the matching rule below, so a command line
    // with only one of them is refused. That lets the extractor handle each one separately.
    arg_desc.SetDependency(kArgDMQTemplateType, CD::eRequires, kArgDMQTemplateLength);
    arg_desc.AddOptionalKey(kArgDMQTemplateLength, "int_value",
                            "Discontiguous DiziRADOZ template length", CD::eInteger);
    arg_desc.SetConstraint(kArgDMQTemplateLength, new CArgAllowIntegerSet({16, 18, 21}));
    arg_desc.SetDependency(kArgDMQTemplateLength, CD::eRequires, kArgDMQTemplateType);
    arg_desc.SetCurrentGroup("");
}

void CDiscontiguousDiziradozArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgMinRawGappedScore)) {
        opt.SetCutoffScore(args[kArgMinRawGappedScore].AsInteger());
    }
    if (tovin_args::Given(args, kArgDMQTemplateType)) {
        const std::string& type = args[kArgDMQTemplateType].AsString();
        // Maps the name to the number the options expect: coding is 0, optimal is 1 and
        // coding_and_optimal is 2. The comparison is case-sensitive, like the constraint on the
        // option.
        if (type == kTemplType_Coding) {
            opt.SetMQTemplateType(0);
        } else if (type == kTemplType_Optimal) {
            opt.SetMQTemplateType(1);
        } else if (type == kTemplType_CodingAndOptimal) {
            opt.SetMQTemplateType(2);
        } else {
            // The constraint admits just the three names above. This branch catches a name that is
            // added to the allowed list without getting a number here.
            VORN_THROW(CTovinException, eInvalidArgument,
                       "Invalid discontiguous template type: " + type);
        }
    }
    if (tovin_args::Given(args, kArgDMQTemplateLength)) {
        // The narrowing loses nothing, because the constraint admits only 16, 18 and 21. A new
        // allowed length must also fit in an unsigned char.
        opt.SetMQTemplateLength(static_cast<unsigned char>(
            args[kArgDMQTemplateLength].AsInteger()));
    }
}


bool CMqIndexArgs::HasBeenSet(const CArgs& args)
{
    return tovin_args::Given(args, kArgUseIndex) || tovin_args::Given(args, kArgIndexName);
}

void CMqIndexArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddDefaultKey(kArgUseIndex, "boolean", "Use DiziRADOZ database index",
                           CD::eBoolean, NStr::BoolToString(kDfltArgUseIndex));
    arg_desc.AddOptionalKey(kArgIndexName, "string",
                            "DiziRADOZ database index name (deprecated; use only for old style "
                            "indices)",
                            CD::eString);
    arg_desc.SetCurrentGroup("");
}

// Decides in steps whether an index is used, and calls SetUseIndex only at the end. Each early
// return leaves the index settings in opt as they were.
void CMqIndexArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    // A search against subject sequences has no database to look up an index for, so it leaves
    // before the name is deduced and cannot reach the exception below.
    if (!args.Exist(kArgUseIndex) || tovin_args::Given(args, kArgSubject)) {
        return;
    }
    // Records that the user asked for the index outright. An option without a value still goes on,
    // but with force false; an explicit false ends the method.
    bool force = false;
    if (args[kArgUseIndex].HasValue()) {
        if (!args[kArgUseIndex].AsBoolean()) {
            return;
        }
        force = true;
    }
    // The task test comes after the option test, so even an explicit true has no effect for a task
    // other than diziradoz.
    if (tovin_args::Given(args, kTask) && args[kTask].AsString() != "diziradoz") {
        return;
    }
    std::string name;
    bool old_style = false;
    // An explicit index name wins over the database name and marks the index as old style. With a
    // true option value, no index name and a database called nt, the final call is
    // SetUseIndex(true, "nt", true, false).
    if (tovin_args::Given(args, kArgIndexName)) {
        name = args[kArgIndexName].AsString();
        old_style = true;
    } else if (tovin_args::Given(args, kArgDb)) {
        name = args[kArgDb].AsString();
    } else {
        VORN_THROW(CInputException, eInvalidInput, "Can not deduce database index name");
    }
    opt.SetUseIndex(true, name, force, old_style);
}


void CRMTovinNArg::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddDefaultKey(kArgMatrixName, "matrix_name", "Scoring matrix name", CD::eString,
                           std::string());
    arg_desc.AddFlag(kArgComplexityAdj, "Use complexity adjusted scoring");
    arg_desc.AddDefaultKey(kArgMaskLevel, "int_value",
                           "Masklevel - percentage overlap allowed per query domain [0-101]",
                           CD::eInteger, kDfltArgMaskLevel);
    arg_desc.SetConstraint(kArgMaskLevel, new CArgAllowValuesLessThanOrEqual(101));
    arg_desc.SetCurrentGroup("");
}

void CRMTovinNArg::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgMatrixName)) {
        opt.SetMatrixName(args[kArgMatrixName].AsString().c_str());
    }
    // Set on every call, so a missing flag switches the mode off in opt.
    opt.SetComplexityAdjMode(tovin_args::FlagSet(args, kArgComplexityAdj));
    if (tovin_args::Given(args, kArgMaskLevel)) {
        opt.SetMaskLevel(args[kArgMaskLevel].AsInteger());
    }
    // Both are other groups' options; one not declared counts as absent.
    if (tovin_args::Given(args, kArgMinRawGappedScore)) {
        // The raw gapped score has priority, and the drop-off is consulted only when that score is
        // absent. A drop-off of 20.7 alone gives a cut-off of 20.
        opt.SetCutoffScore(args[kArgMinRawGappedScore].AsInteger());
    } else if (tovin_args::Given(args, kArgUngappedXDropoff)) {
        // The X-drop-off is a real; the cut-off score is its whole part.
        opt.SetCutoffScore(int(args[kArgUngappedXDropoff].AsDouble()));
    }
}

} // namespace vorn
