/*
 * Tests the rpstovin option set and several shared option classes by parsing real argument vectors
 * and reading back the extracted values. Most of the program tests go through s_Run, which turns
 * exceptions and warnings into plain fields of an SRun, so that tables of command lines can be
 * compared with expected results. The tests of single classes declare, parse and extract by
 * themselves or through s_Extract. Tests that depend on environment variables set them through
 * scoped guards, so that neither the caller's environment nor an earlier test decides the outcome.
 */
#include <algo/tovin/tovininput/rpstovin_args.hpp>

#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornfile.hpp>
#include <util/compress/stream_util.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"
#include "env_guard.hpp"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

/// One run of the program's option set over a command line.
struct SRun {
    // Created by default, but a test may put in a derived option set before it calls s_Run.
    CRef<CRPSTovinAppArgs>        set{new CRPSTovinAppArgs};
    // Remains usable after a failed parse, which the usage test relies on when it prints the help
    // texts.
    std::unique_ptr<CArgDescriptions> desc;
    std::unique_ptr<CArgs>        args;
    // Stays null when parsing or extraction throws.
    CRef<CTovinOptionsHandle>     handle;
    std::string                   error;   // "" when the run succeeded
    std::string                   kind;    // "args", "input", "range", "other"
    // Collected after the run whether it succeeded or not.
    std::vector<std::string>      warnings;

    // Valid only after a successful run, so callers check `error` first.
    const CTovinOptions& Opts(void) const { return handle->GetOptions(); }
};

/// Parses and extracts; with `strategy` the options go on top of a stored
/// profile-search handle, as after an import.
void s_Run(SRun& run, const std::vector<std::string>& words, bool strategy = false)
{
    // Installed before parsing, so that warnings from both parsing and extraction are caught.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    // The first word is the program name, as in main. The other pointers refer to the strings in
    // `words`, which outlive this call.
    std::vector<const char*> argv{"rpstovin"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    try {
        run.desc.reset(run.set->SetCommandLine());
        CVornArguments cmdline((int) argv.size(), argv.data());
        run.args.reset(run.desc->CreateArgs(cmdline));
        if (strategy) {
            // The stored handle must be in place first. Without one, SetOptionsForSavedStrategy
            // throws, as the SavedStrategy test shows.
            run.set->SetOptionsHandle(CRef<CTovinOptionsHandle>(new CTovinRPSOptionsHandle));
            run.handle = run.set->SetOptionsForSavedStrategy(*run.args);
        } else {
            run.handle = run.set->SetOptions(*run.args);
        }
    }
    catch (const CArgException& e) {
        // The first matching handler wins, so the specific exception classes stand before the
        // general CException. In the other order the kinds "args" and "input" could be lost.
        run.kind = "args";
        run.error = e.GetMsg();
    }
    catch (const CInputException& e) {
        // Only the invalid-input code counts as "input". Other codes of the same class fall under
        // "other", so a table row also checks the code.
        run.kind = e.GetErrCode() == CInputException::eInvalidInput ? "input" : "other";
        run.error = e.GetMsg();
    }
    catch (const CException& e) {
        run.kind = "other";
        run.error = e.GetMsg();
    }
    catch (const std::out_of_range& e) {
        // An output format number outside the known range arrives as this standard exception.
        // Types not listed here leave s_Run and fail the test.
        run.kind = "range";
        run.error = e.what();
    }
    // Only posts of exactly warning severity are kept, so an error message would not appear among
    // them.
    for (const auto& post : capture.Posted()) {
        if (post.severity == eDiag_Warning)
            run.warnings.push_back(post.text);
    }
}

// Makes a readable label for a failing row: the words "-db" and "p" become "-db p".
std::string s_Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

} // namespace


// Tries the value constraints on their own, without a command line, looking mainly at the values
// on either side of each limit.
TEST(OptionConstraints, VerifyAndUsage)
{
    // By default both ends are excluded, so 0 and 0.5 are refused and 0.25 passes. The third
    // argument includes the ends: 1 and 8 pass, 8.01 does not.
    const CArgAllowValuesBetween open_range(0, 0.5), closed_range(1, 8, true);
    // The comparison is numeric, not textual: "1.0" satisfies a minimum of 1 and "0.99" does not.
    const CArgAllowValuesGreaterThanOrEqual at_least_one(1);
    const CArgAllowValuesLessThanOrEqual at_most_two(2);
    // The permitted codes have gaps. The rows therefore try 7 and 8 between the first two ranges,
    // 17 and 20 at the edges of the second gap, and 26 just past the end.
    const CArgAllowGeneticCodeInteger gencode;
    // Strings must match in full and in case, so both "Plus" and the prefix "plu" are refused.
    const CArgAllowStringSet strands({"plus", "minus"});
    // Given out of order on purpose: the usage text checked below lists the values sorted.
    const CArgAllowIntegerSet small({3, 1, 2});
    const struct {
        const CArgAllow* constraint;
        const char*      value;
        bool             ok;
    } cases[] = {
        {&open_range, "0", false},   {&open_range, "0.5", false}, {&open_range, "0.25", true},
        {&closed_range, "1", true},  {&closed_range, "8", true},  {&closed_range, "8.01", false},
        {&at_least_one, "1.0", true}, {&at_least_one, "0.99", false},
        {&at_most_two, "2", true},   {&at_most_two, "2.5", false},
        {&gencode, "9", true},  {&gencode, "25", true}, {&gencode, "1", true},
        {&gencode, "7", false}, {&gencode, "8", false}, {&gencode, "17", false},
        {&gencode, "20", false}, {&gencode, "26", false},
        {&strands, "plus", true}, {&strands, "Plus", false}, {&strands, "plu", false},
        {&small, "2", true}, {&small, "4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, c.constraint->Verify(c.value)) << c.constraint->GetUsage() << " " << c.value;

    // These texts become part of error messages and of the help, so their exact form matters,
    // including "=<" in the closed range and the space after the last listed value.
    EXPECT_EQ("(>0 and <0.5)", open_range.GetUsage());
    EXPECT_EQ("(>=1 and =<8)", closed_range.GetUsage());
    EXPECT_EQ(">=1", at_least_one.GetUsage());
    EXPECT_EQ("<=2", at_most_two.GetUsage());
    EXPECT_EQ("values between: 1-6, 9-16, 21-25", gencode.GetUsage());
    EXPECT_EQ("Permissible values: '1' '2' '3' ", small.GetUsage());
    EXPECT_EQ("Permissible values: 'minus' 'plus' ", strands.GetUsage());

    // A text that is no number is a conversion failure, not a refusal.
    EXPECT_THROW(at_least_one.Verify("abc"), CStringException);
    // The set of integers converts its text as well, so it throws just like the bound does, where
    // the set of strings would simply answer false.
    EXPECT_THROW(small.Verify("x"), CStringException);

    // Both defaults have the three-number form that the filtering options accept from the user.
    EXPECT_EQ("12 2.2 2.5", kDfltArgSegFiltering);
    EXPECT_EQ("20 64 1", kDfltArgDustFiltering);
}


// Each row pairs a command line with a function that inspects the finished run. Since s_Run goes
// through the whole option set, a row also shows that its options can be combined.
TEST(RPSTovinArgs, AcceptedCommandLines)
{
    typedef std::function<void(const SRun&)> TCheck;
    const struct {
        std::vector<std::string> words;
        TCheck check;
    } cases[] = {
        {{"-db", "p"}, [](const SRun& r) {
             // The smallest valid command line, which pins down the defaults. Later rows rely on
             // them for what they do not set themselves.
             const CTovinOptions& o = r.Opts();
             EXPECT_EQ("p", r.set->GetTovinDatabaseArgs()->GetSearchDatabase()->GetDatabaseName());
             EXPECT_EQ(CSearchDatabase::eProteinDatabase,
                       r.set->GetTovinDatabaseArgs()->GetSearchDatabase()->GetMoleculeType());
             EXPECT_DOUBLE_EQ(10.0, o.GetEvalueThreshold());
             EXPECT_EQ(eTovinCompoStatistics, o.GetCompositionBasedStats());
             EXPECT_FALSE(o.GetSegFiltering());
             EXPECT_FALSE(o.GetMaskAtHash());
             EXPECT_FALSE(o.GetSmithWatermanMode());
             // The hit list must serve both parts of the report, so its size is the larger of 500
             // descriptions and 250 alignments.
             EXPECT_EQ(500, o.GetHitlistSize());
             CRef<CFormattingArgs> fmt = r.set->GetFormattingArgs();
             EXPECT_EQ(CFormattingArgs::eOutfmt_Pairwise, fmt->GetFormattedOutputChoice());
             EXPECT_EQ(500u, fmt->GetNumDescriptions());
             EXPECT_EQ(250u, fmt->GetNumAlignments());
             EXPECT_EQ(60u, fmt->GetLineLength());
             EXPECT_EQ(1u, r.set->GetMTArgs()->GetNumThreads());
             EXPECT_FALSE(r.set->GetRemoteArgs()->ExecuteRemotely());
             // An empty range means that no part of the query was singled out.
             EXPECT_TRUE(r.set->GetQueryOptionsArgs()->GetRange().Empty());
             EXPECT_FALSE(r.set->GetQueryOptionsArgs()->UseLowercaseMasks());
             EXPECT_FALSE(r.set->GetIsUngapped());
             EXPECT_TRUE(r.warnings.empty());
         }},
        {{"-db", "p", "-comp_based_stats", "3", "-use_sw_tback"}, [](const SRun& r) {
             // Mode 3 differs from the default mode 1, so this shows that the given value arrives.
             // The Smith-Waterman flag is given in the same row.
             EXPECT_EQ(eTovinCompoUnconditionalAdjust, r.Opts().GetCompositionBasedStats());
             EXPECT_TRUE(r.Opts().GetSmithWatermanMode());
         }},
        // Search and filtering values.
        {{"-db", "p", "-evalue", "0.5", "-xdrop_ungap", "5", "-xdrop_gap", "10",
          "-xdrop_gap_final", "20", "-qcov_hsp_perc", "50", "-max_hsps", "2", "-sum_stats",
          "true", "-window_size", "7", "-soft_masking", "true"},
         [](const SRun& r) {
             // The numbers differ from one another, so a value stored under the wrong option would
             // show up.
             const CTovinOptions& o = r.Opts();
             EXPECT_DOUBLE_EQ(0.5, o.GetEvalueThreshold());
             EXPECT_DOUBLE_EQ(5, o.GetXDropoff());
             EXPECT_DOUBLE_EQ(10, o.GetGapXDropoff());
             EXPECT_DOUBLE_EQ(20, o.GetGapXDropoffFinal());
             EXPECT_DOUBLE_EQ(50, o.GetQueryCovHspPerc());
             EXPECT_EQ(2, o.GetMaxHspsPerSubject());
             EXPECT_TRUE(o.GetSumStatisticsMode());
             EXPECT_EQ(7, o.GetWindowSize());
             EXPECT_TRUE(o.GetMaskAtHash());
         }},
        {{"-db", "p", "-window_size", "0"},
         [](const SRun& r) { EXPECT_EQ(0, r.Opts().GetWindowSize()); }},
        {{"-db", "p", "-seg", "yes"},
         [](const SRun& r) { EXPECT_TRUE(r.Opts().GetSegFiltering()); }},
        {{"-db", "p", "-seg", "10 1.8 2.1"}, [](const SRun& r) {
             // The quoted argument is split in the order window, low cutoff, high cutoff. The
             // window is an integer and the cutoffs may be fractions.
             EXPECT_EQ(10, r.Opts().GetSegFilteringWindow());
             EXPECT_DOUBLE_EQ(1.8, r.Opts().GetSegFilteringLocut());
             EXPECT_DOUBLE_EQ(2.1, r.Opts().GetSegFilteringHicut());
         }},
        {{"-db", "p", "-culling_limit", "3"},
         [](const SRun& r) { EXPECT_EQ(3, r.Opts().GetCullingLimit()); }},
        {{"-db", "p", "-best_hit_overhang", "0.49", "-best_hit_score_edge", "0.2"},
         [](const SRun& r) {
             // 0.49 lies just inside the open range that ends at 0.5. The bound itself is among
             // the refused command lines.
             EXPECT_DOUBLE_EQ(0.49, r.Opts().GetBestHitOverhang());
             EXPECT_DOUBLE_EQ(0.2, r.Opts().GetBestHitScoreEdge());
         }},
        // The search space wins over the database length.
        {{"-db", "p", "-dbsize", "5000"},
         [](const SRun& r) { EXPECT_EQ(5000, r.Opts().GetDbLength()); }},
        // The database class comes first, so both are set.
        {{"-db", "p", "-searchsp", "100000", "-dbsize", "5000"}, [](const SRun& r) {
             // Contrast this with CommandLineOverAStoredHandle, where the search space is already
             // in the handle before extraction starts and the length is then not applied.
             EXPECT_EQ(100000, r.Opts().GetEffectiveSearchSpace());
             EXPECT_EQ(5000, r.Opts().GetDbLength());
         }},
        // Query options.
        {{"-db", "p", "-query_loc", "5-10", "-lcase_masking", "-parse_deflines"},
         [](const SRun& r) {
             CRef<CQueryOptionsArgs> q = r.set->GetQueryOptionsArgs();
             // The user's range is 1-based and includes both ends, the stored one is 0-based with
             // an open end. "5-10" becomes 4 up to but excluding 10, which is six residues either
             // way.
             EXPECT_EQ(4u, q->GetRange().GetFrom());
             EXPECT_EQ(10u, q->GetRange().GetToOpen());
             EXPECT_TRUE(q->UseLowercaseMasks());
             EXPECT_TRUE(q->GetParseDeflines());
             // A protein query has no strand, and the option to choose one does not exist in this
             // program.
             EXPECT_EQ(objects::eNa_strand_unknown, q->GetStrand());
         }},
        // Threads and locality.
        {{"-db", "p", "-num_threads", "0", "-remote"}, [](const SRun& r) {
             // The automatic setting is handed on as 0 and not replaced by a number during
             // extraction, also when the search is remote.
             EXPECT_EQ(0u, r.set->GetMTArgs()->GetNumThreads());
             EXPECT_TRUE(r.set->GetRemoteArgs()->ExecuteRemotely());
         }},
        {{"-db", "p", "-num_threads", "64"},
         [](const SRun& r) { EXPECT_EQ(64u, r.set->GetMTArgs()->GetNumThreads()); }},
        // Formats, field lists and the hit-list size.
        {{"-db", "p", "-outfmt", "6 qseqid sseqid evalue"}, [](const SRun& r) {
             // The leading number selects the format and the rest of the argument is kept as the
             // field list.
             EXPECT_EQ(CFormattingArgs::eOutfmt_Tabular,
                       r.set->GetFormattingArgs()->GetFormattedOutputChoice());
             EXPECT_EQ("qseqid sseqid evalue", r.set->GetFormattingArgs()->GetCustomOutputFormatSpec());
         }},
        {{"-db", "p", "-outfmt", " 6  qseqid sseqid "}, [](const SRun& r) {
             // Blanks around the argument are dropped, then one blank behind the number is taken
             // as the separator. Of the two blanks given there, the second survives at the front
             // of the field list.
             EXPECT_EQ(" qseqid sseqid", r.set->GetFormattingArgs()->GetCustomOutputFormatSpec());
         }},
        {{"-db", "p", "-outfmt", "0 qseqid"}, [](const SRun& r) {
             // The pairwise report has no selectable fields, so the list is dropped without an
             // error.
             EXPECT_EQ(CFormattingArgs::eOutfmt_Pairwise,
                       r.set->GetFormattingArgs()->GetFormattedOutputChoice());
             EXPECT_EQ("", r.set->GetFormattingArgs()->GetCustomOutputFormatSpec());
         }},
        {{"-db", "p", "-outfmt", "10 qseqid stitle"}, [](const SRun& r) {
             EXPECT_EQ("qseqid stitle", r.set->GetFormattingArgs()->GetCustomOutputFormatSpec());
         }},
        {{"-db", "p", "-num_alignments", "1000"},
         [](const SRun& r) { EXPECT_EQ(1000, r.Opts().GetHitlistSize()); }},
        {{"-db", "p", "-num_descriptions", "10", "-line_length", "80", "-show_gis", "-html"},
         [](const SRun& r) {
             CRef<CFormattingArgs> fmt = r.set->GetFormattingArgs();
             // Lowering only the descriptions to 10 leaves the alignments at 250, and the hit list
             // follows the larger number. In the row above, 1000 alignments outweigh the 500
             // default descriptions in the same way.
             EXPECT_EQ(10u, fmt->GetNumDescriptions());
             EXPECT_EQ(250u, fmt->GetNumAlignments());
             EXPECT_EQ(250, r.Opts().GetHitlistSize());
             EXPECT_EQ(80u, fmt->GetLineLength());
             EXPECT_TRUE(fmt->ShowGis());
             EXPECT_TRUE(fmt->DisplayHtmlOutput());
         }},
        {{"-db", "p", "-outfmt", "6", "-max_target_seqs", "10"}, [](const SRun& r) {
             // For tabular output one limit governs the hit list, the descriptions and the
             // alignments alike. In the next row 20 alignments give a hit list of 20, although the
             // default for descriptions is larger.
             EXPECT_EQ(10, r.Opts().GetHitlistSize());
             EXPECT_EQ(10u, r.set->GetFormattingArgs()->GetNumDescriptions());
             EXPECT_EQ(10u, r.set->GetFormattingArgs()->GetNumAlignments());
         }},
        {{"-db", "p", "-outfmt", "6", "-num_alignments", "20"},
         [](const SRun& r) { EXPECT_EQ(20, r.Opts().GetHitlistSize()); }},
        {{"-db", "p", "-outfmt", "0", "-max_target_seqs", "10"}, [](const SRun& r) {
             // For the pairwise report the option is ignored, not refused: the size stays at its
             // default and the user gets a warning.
             EXPECT_EQ(500, r.Opts().GetHitlistSize());
             // Stops the row here if the count is wrong, since the next check reads the first
             // warning.
             ASSERT_EQ(1u, r.warnings.size());
             EXPECT_EQ("The parameter -max_target_seqs is ignored for output formats, 0,1,2,3. "
                       "Use -num_descriptions and -num_alignments to control output",
                       r.warnings[0]);
         }},
        {{"-db", "p", "-outfmt", "7", "-num_descriptions", "5", "-line_length", "70"},
         [](const SRun& r) {
             // One warning for each of the two options that do not apply to format 7. The ignored
             // line length keeps its default of 60 instead of becoming 70.
             EXPECT_EQ(2u, r.warnings.size());
             EXPECT_EQ(60u, r.set->GetFormattingArgs()->GetLineLength());
         }},
    };
    // The run is fresh for each row, so no option value carries over from one command line to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(s_Join(c.words));
        SRun run;
        s_Run(run, c.words);
        // Ends the test on a failed run, because the check would read through a null handle.
        ASSERT_EQ("", run.error);
        c.check(run);
    }
}

// Walks through the accepted spellings of the composition option in upper and lower case. An
// unknown letter such as "x" is not refused but turns the statistics off.
TEST(RPSTovinArgs, CompositionModes)
{
    // "D" is no statistics here, not the mode the help calls the default.
    const struct {
        const char* value;
        ECompoAdjustModes mode;
    } cases[] = {
        {"D", eTovinCompoOff}, {"d", eTovinCompoOff}, {"0", eTovinCompoOff},
        {"F", eTovinCompoOff}, {"f", eTovinCompoOff}, {"x", eTovinCompoOff},
        {"T", eTovinCompoStatistics}, {"t", eTovinCompoStatistics},
        {"1", eTovinCompoStatistics}, {"2", eTovinCompoConditionalAdjust},
        {"3", eTovinCompoUnconditionalAdjust},
    };
    for (const auto& c : cases) {
        SRun run;
        // The value follows the option as a word of its own, just as a shell would pass it.
        s_Run(run, {"-db", "p", "-comp_based_stats", c.value});
        ASSERT_EQ("", run.error) << c.value;
        EXPECT_EQ(c.mode, run.Opts().GetCompositionBasedStats()) << c.value;
    }
}

// Giving a search space has a side effect on the process: extraction sets OLD_FSC to "true". The
// rows show that even a search space of 0 does so, hence the presence of the option decides, not
// its value.
TEST(RPSTovinArgs, SearchSpaceSetsTheOldCorrection)
{
    for (const char* value : {"0", "2000"}) {
        // Clears the variable anew for each value, so the second pass cannot succeed on what the
        // first one left behind.
        CEnvGuard clear("OLD_FSC", nullptr);
        SRun run;
        s_Run(run, {"-db", "p", "-searchsp", value});
        ASSERT_EQ("", run.error);
        // Parsed as a 64-bit number, the width used for search spaces.
        EXPECT_EQ(NStr::StringToInt8(value), run.Opts().GetEffectiveSearchSpace());
        const char* env = getenv("OLD_FSC");
        // Must hold before the string comparison below, which needs a real string.
        ASSERT_NE(nullptr, env) << value;
        EXPECT_STREQ("true", env);
    }
    // The counterpart without the option. The guard rules out a value inherited from the shell or
    // from the loop above.
    CEnvGuard clear("OLD_FSC", nullptr);
    SRun run;
    s_Run(run, {"-db", "p"});
    EXPECT_EQ(nullptr, getenv("OLD_FSC"));
}


// Checks both the kind of failure and its full message. "args" comes from the argument parser and
// its constraints, "input" from the option classes that interpret values afterwards.
TEST(RPSTovinArgs, RefusedCommandLines)
{
    // Some neighbouring rows differ in kind for a reason. Formats 19 and -1 are outside the range
    // of known numbers, while 17 is a known number refused for this program. In "6\tqseqid" the
    // tab is not accepted as a separator, so the whole argument is taken for the number. An empty
    // command line parses well and fails only when a database is looked for.
    const struct {
        std::vector<std::string> words;
        const char* kind;
        const char* message;
    } cases[] = {
        {{"-db", "p", "-foo"}, "args", "Unknown argument: \"foo\""},
        {{"-db", "p", "-outfmt"}, "args", "Argument \"-outfmt\". Value is missing"},
        {{}, "input", "Either a TOVIN database or subject sequence(s) must be specified"},
        {{"-db", "p", "-outfmt", "six"}, "input", "'six' is not a valid output format"},
        {{"-db", "p", "-outfmt", "6\tqseqid"}, "input", "'6\tqseqid' is not a valid output format"},
        {{"-db", "p", "-outfmt", "19"}, "range", "Formatting choice is out of range"},
        {{"-db", "p", "-outfmt", "-1"}, "range", "Formatting choice is out of range"},
        {{"-db", "p", "-outfmt", "17"}, "input", "SAM format is only applicable to tovinn"},
        {{"-db", "p", "-seg", "12 2.2"}, "input", "Invalid number of arguments to filtering option"},
        {{"-db", "p", "-seg", "No"}, "input", "Invalid number of arguments to filtering option"},
        {{"-db", "p", "-seg", "12 x 2.5"}, "input", "Invalid input for filtering parameters"},
        {{"-db", "p", "-best_hit_overhang", "0.1", "-culling_limit", "1"}, "args",
         "Argument \"culling_limit\". Incompatible with argument:  `best_hit_overhang'"},
        {{"-db", "p", "-best_hit_score_edge", "0.1", "-culling_limit", "1"}, "args",
         "Argument \"culling_limit\". Incompatible with argument:  `best_hit_score_edge'"},
        {{"-db", "p", "-best_hit_overhang", "0.5"}, "args",
         "Argument \"best_hit_overhang\". Illegal value, expected (>0 and <0.5):  `0.5'"},
        {{"-db", "p", "-max_target_seqs", "5", "-num_descriptions", "5"}, "args",
         "Argument \"num_descriptions\". Incompatible with argument:  `max_target_seqs'"},
        {{"-db", "p", "-max_target_seqs", "0"}, "args",
         "Argument \"max_target_seqs\". Illegal value, expected >=1:  `0'"},
        {{"-db", "p", "-porvane_query", "x"}, "args",
         "Argument \"remote\". Must be specified, as it is required by argument:  `porvane_query'"},
        {{"-db", "p", "-import_search_strategy", "a", "-export_search_strategy", "b"}, "args",
         "Argument \"import_search_strategy\". Incompatible with argument:  "
         "`export_search_strategy'"},
        {{"-db", "p", "-num_threads", "-1"}, "args",
         "Argument \"num_threads\". Illegal value, expected >=0:  `-1'"},
        // The options of other programs do not exist here.
        {{"-db", "p", "-matrix", "X"}, "args", "Unknown argument: \"matrix\""},
        {{"-db", "p", "-gilist", "x"}, "args", "Unknown argument: \"gilist\""},
        {{"-db", "p", "-subject", "x"}, "args", "Unknown argument: \"subject\""},
        {{"-db", "p", "-subject_loc", "1-5"}, "args", "Unknown argument: \"subject_loc\""},
        {{"-db", "p", "-seqidlist", "x"}, "args", "Unknown argument: \"seqidlist\""},
        {{"-db", "p", "-strand", "plus"}, "args", "Unknown argument: \"strand\""},
        // A malformed range is the user's input error.
        {{"-db", "p", "-query_loc", "5-x"}, "input",
         "Invalid specification of query location (Format: start-stop)"},
        {{"-db", "p", "-query_loc", "10-5"}, "input",
         "Invalid specification of query location (start cannot be larger than stop)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(s_Join(c.words));
        SRun run;
        s_Run(run, c.words);
        // The message is printed along with a wrong kind, since it usually tells which step really
        // failed.
        EXPECT_EQ(c.kind, run.kind) << run.error;
        EXPECT_EQ(c.message, run.error);
    }
}

// Only the path is looked for, because the rest of the message can depend on the system. What
// matters is that the user learns which file could not be opened.
TEST(RPSTovinArgs, MissingQueryFileIsNamed)
{
    SRun run;
    s_Run(run, {"-db", "p", "-query", "/nonexistent/dir/q.fa"});
    EXPECT_EQ("args", run.kind);
    EXPECT_NE(std::string::npos, run.error.find("/nonexistent/dir/q.fa")) << run.error;
}


// Compares the help output with the full list of groups and options, so an option that is lost,
// added, moved or renamed makes the test fail.
TEST(RPSTovinArgs, UsageTexts)
{
    SRun run;
    // Asking for help ends parsing with an exception of the argument family, so it is recorded as
    // "args". The run is needed for its descriptions.
    s_Run(run, {"-h"});
    EXPECT_EQ("args", run.kind);
    try {
        std::vector<const char*> argv{"rpstovin", "-help"};
        CVornArguments cmdline(2, argv.data());
        // Parsed directly and not through s_Run, because the code that tells full help from brief
        // help is lost in the run's plain fields.
        std::unique_ptr<CArgs> args(run.desc->CreateArgs(cmdline));
        // Reached only if the parser does not throw.
        ADD_FAILURE() << "-help parsed";
    }
    catch (const CArgHelpException& e) {
        EXPECT_EQ(CArgHelpException::eHelpFull, e.GetErrCode());
    }

    std::string brief, full;
    // The flag selects the full text. The program line and the description are expected in both.
    run.desc->PrintUsage(brief, false);
    run.desc->PrintUsage(full, true);
    for (const std::string* text : {&brief, &full}) {
        // Position 0 means that nothing may be printed ahead of the usage line.
        EXPECT_EQ(0u, text->find("USAGE\n  rpstovin [-h] [-help] ")) << *text;
        EXPECT_NE(std::string::npos,
                  text->find("DESCRIPTION\n   Reverse Position Specific TOVIN 2.7.1+\n"));
    }

    // Every group in its order, every option in its group and order, with
    // the first line of its help.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        groups = {
            {"Input query options",
             {{"query", "Input file name"},
              {"query_loc", "Location on the query sequence in 1-based offsets (Format: start-stop)"}}},
            {"General search options",
             {{"db", "TOVIN database name"},
              {"out", "Output file name"},
              {"evalue", "Expectation value (E) threshold for saving hits "},
              {"comp_based_stats", "Use composition-based statistics:"}}},
            {"Formatting options",
             {{"outfmt", "alignment view options:"},
              {"show_gis", "Show VORN GIs in deflines?"},
              {"num_descriptions", "Number of database sequences to show one-line descriptions for"},
              {"num_alignments", "Number of database sequences to show alignments for"},
              {"line_length", "Line length for formatting alignments"},
              {"html", "Produce HTML output?"}}},
            {"Query filtering options",
             {{"seg", "Filter query sequence with SEG (Format: 'yes', 'window locut hicut', or"},
              {"soft_masking", "Apply filtering locations as soft masks"},
              {"lcase_masking", "Use lower case filtering in query and subject sequence(s)?"}}},
            {"Restrict search or results",
             {{"porvane_query", "Restrict search with the given Porvane query"},
              {"qcov_hsp_perc", "Percent query coverage per hsp"},
              {"max_hsps", "Set maximum number of HSPs per subject sequence to save for each query"},
              {"culling_limit", "If the query range of a hit is enveloped by that of at least this many"},
              {"best_hit_overhang", "Best Hit algorithm overhang value (recommended value: 0.1)"},
              {"best_hit_score_edge", "Best Hit algorithm score edge value (recommended value: 0.1)"},
              {"max_target_seqs", "Maximum number of aligned sequences to keep "}}},
            {"Statistical options",
             {{"dbsize", "Effective length of the database "},
              {"searchsp", "Effective length of the search space"},
              {"sum_stats", "Use sum statistics"}}},
            {"Search strategy options",
             {{"import_search_strategy", "Search strategy to use"},
              {"export_search_strategy", "File name to record the search strategy used"}}},
            {"Extension options",
             {{"xdrop_ungap", "X-dropoff value (in bits) for ungapped extensions"},
              {"xdrop_gap", "X-dropoff value (in bits) for preliminary gapped extensions"},
              {"xdrop_gap_final", "X-dropoff value (in bits) for final gapped alignment"},
              {"window_size", "Multiple hits window size, use 0 to specify 1-hit algorithm"}}},
            {"Miscellaneous options",
             {{"parse_deflines", "Should the query and subject defline(s) be parsed?"},
              {"num_threads", "Number of threads to use in RPS TOVIN search:"},
              {"remote", "Execute search remotely?"},
              {"use_sw_tback", "Compute locally optimal Smith-Waterman alignments?"}}},
        };
    // Both lists use the same flat form: "*** " and the title for a group, "-name | first help
    // line" for an option. Comparing them as sequences checks order and membership at once.
    std::vector<std::string> expected, seen;
    for (const auto& g : groups) {
        expected.push_back("*** " + g.first);
        for (const auto& o : g.second)
            expected.push_back("-" + o.first + " | " + o.second);
    }
    // Starts at the first group heading and leaves out the usage line, the description and
    // whatever else stands before it.
    std::istringstream lines(full.substr(full.find(" *** ")));
    std::string line, option;
    while (std::getline(lines, line)) {
        // Recognizes lines by their indent. A heading starts with a blank and three stars, an
        // option with a blank and a dash, and help text is indented by three blanks.
        if (line.compare(0, 5, " *** ") == 0) {
            seen.push_back(line.substr(1));
        } else if (line.compare(0, 2, " -") == 0) {
            // Cuts the name out of the option line: in " -db <String>" the next blank is at
            // position 4, so three characters from position 1 give "-db". A flag such as " -html"
            // has no further blank and is taken to its end.
            option = line.substr(1, line.find(' ', 1) == std::string::npos
                                        ? std::string::npos : line.find(' ', 1) - 1);
        } else if (!option.empty()) {
            // Takes the line behind the option without its indent. Clearing the name afterwards
            // makes further help lines of the same option pass unnoticed.
            seen.push_back(option + " | " + line.substr(3));
            option.clear();
        }
    }
    EXPECT_EQ(expected, seen);

    // The list above holds only first lines, so selected blocks are compared here in full, with
    // types, constraints, line breaks and defaults.
    for (const char* block : {
             " -comp_based_stats <String>\n"
             "   Use composition-based statistics:\n"
             "       D or d: default (equivalent to 1 )\n"
             "       0 or F or f: Simplified Composition-based statistics as in\n"
             "   Bioinformatics 15:1000-1011, 1999\n"
             "       1 or T or t: Composition-based statistics as in NAR 29:2994-3005, 2001\n"
             "   Default = `1'\n",
             " -num_threads <Integer, >=0>\n"
             "   Number of threads to use in RPS TOVIN search:\n"
             "    0 (auto = num of databases)\n"
             "    1 (disable)\n"
             "    max number of threads = num of databases\n"
             "   Default = `1'\n",
             " -num_descriptions <Integer, >=0>\n"
             "   Number of database sequences to show one-line descriptions for\n"
             "   Not applicable for outfmt > 4\n"
             "   Default = `500'\n",
             " -max_target_seqs <Integer, >=1>\n"
             "   Maximum number of aligned sequences to keep \n"
             "   Not applicable for outfmt <= 4\n"
             "   Default = `500'\n",
             " -line_length <Integer, >=1>\n"
             "   Line length for formatting alignments\n"
             "   Not applicable for outfmt > 4\n"
             "   Default = `60'\n",
             " -seg <String>\n"
             "   Filter query sequence with SEG (Format: 'yes', 'window locut hicut', or\n"
             "   'no' to disable)\n"
             "   Default = `no'\n",
             "    16 = Single-file TOVIN XML2,\n"
             "    18 = Organism Report\n",
             "   Options 6, 7 and 10 can be additionally configured to produce\n",
         })
        EXPECT_NE(std::string::npos, full.find(block)) << block;
    // The help must not offer the format that the program refuses.
    EXPECT_EQ(std::string::npos, full.find("17 = Sequence Alignment/Map (SAM)"));
}


// A search strategy brings its own options. The test shows which command line options are then
// ignored with a warning and which still count.
TEST(RPSTovinArgs, SavedStrategy)
{
    {
        // The first case calls the method without a stored handle. It does not use s_Run, which
        // would supply one.
        CRPSTovinAppArgs set;
        std::unique_ptr<CArgDescriptions> desc(set.SetCommandLine());
        std::vector<const char*> argv{"rpstovin"};
        CVornArguments cmdline(1, argv.data());
        std::unique_ptr<CArgs> args(desc->CreateArgs(cmdline));
        try {
            set.SetOptionsForSavedStrategy(*args);
            // Marks the missing exception as a failure, since the test would otherwise pass
            // silently.
            ADD_FAILURE() << "no error without a handle";
        }
        catch (const CInputException& e) {
            EXPECT_EQ(CInputException::eInvalidInput, e.GetErrCode());
            EXPECT_EQ("Empty Tovin Options Handle", e.GetMsg());
        }
    }

    // An empty list of warnings is an expectation too. Values equal to the defaults are not
    // reported even when they are typed out, and neither are the options for threads, format,
    // database and query range.
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> warnings;
    } cases[] = {
        // The defaults of this command line, the filter's "no" among them,
        // never draw a warning.
        {{}, {}},
        {{"-evalue", "10", "-comp_based_stats", "1", "-seg", "no", "-soft_masking", "false"}, {}},
        {{"-num_threads", "4", "-outfmt", "6", "-db", "p", "-query_loc", "1-5"}, {}},
        {{"-evalue", "5"}, {"evalue cannot be overridden when using a search strategy"}},
        {{"-seg", "yes", "-window_size", "3"},
         {"seg cannot be overridden when using a search strategy",
          "window_size cannot be overridden when using a search strategy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(s_Join(c.words));
        SRun run;
        // The last argument selects the path through a stored handle. No database is needed there,
        // as the first row shows.
        s_Run(run, c.words, true);
        ASSERT_EQ("", run.error);
        std::vector<std::string> warnings = run.warnings;
        // The order in which the warnings are posted is left open, so they are sorted first. The
        // expected lists must therefore be in alphabetical order as well.
        std::sort(warnings.begin(), warnings.end());
        EXPECT_EQ(c.warnings, warnings);
        // The strategy's values stay; the overriding ones take effect.
        EXPECT_DOUBLE_EQ(10.0, run.Opts().GetEvalueThreshold());
    }

    SRun run;
    // Threads and output format are not part of the stored search, so they are taken from the
    // command line as usual.
    s_Run(run, {"-num_threads", "4", "-outfmt", "6"}, true);
    EXPECT_EQ(4u, run.set->GetMTArgs()->GetNumThreads());
    EXPECT_EQ(CFormattingArgs::eOutfmt_Tabular,
              run.set->GetFormattingArgs()->GetFormattedOutputChoice());
    EXPECT_TRUE(run.set->GetTovinDatabaseArgs()->GetSearchDatabase().Empty());
}

// Here the ordinary SetOptions works on a handle that was supplied beforehand. Unlike in the
// strategy case, a value such as -evalue does replace the stored one.
TEST(RPSTovinArgs, CommandLineOverAStoredHandle)
{
    // A stored handle with its search space: the database length stays, and
    // without -db the database is neither required nor replaced.
    for (bool with_db : {true, false}) {
        SCOPED_TRACE(with_db);
        CRPSTovinAppArgs set;
        std::unique_ptr<CArgDescriptions> desc(set.SetCommandLine());
        // The database length is given in both passes, so the zero expected below shows that it
        // was held back and not merely absent.
        std::vector<const char*> argv{"rpstovin", "-dbsize", "5000", "-evalue", "3"};
        if (with_db) {
            argv.push_back("-db");
            argv.push_back("p");
        }
        CVornArguments cmdline(int(argv.size()), argv.data());
        std::unique_ptr<CArgs> args(desc->CreateArgs(cmdline));
        CRef<CTovinOptionsHandle> stored(new CTovinRPSOptionsHandle);
        // A search space that is already set takes precedence over a database length from the
        // command line.
        stored->SetOptions().SetEffectiveSearchSpace(1000);
        set.SetOptionsHandle(stored);
        CRef<CTovinOptionsHandle> handle = set.SetOptions(*args);
        // Compares addresses: the supplied handle is filled in place and returned, not replaced by
        // a new one.
        EXPECT_EQ(stored.GetPointer(), handle.GetPointer());
        EXPECT_EQ(0, handle->GetOptions().GetDbLength());
        EXPECT_DOUBLE_EQ(3.0, handle->GetOptions().GetEvalueThreshold());
        // A search database appears only in the pass that names one.
        EXPECT_EQ(with_db, set.GetTovinDatabaseArgs()->GetSearchDatabase().NotEmpty());
    }
}

namespace {

/// Records the locality the option set asks its handle for.
class CLocalityProbe : public CRPSTovinAppArgs
{
public:
    // Starts at a value that none of the rows expects, so a handle that was never requested cannot
    // pass for a correct answer.
    EAPILocality m_Seen = EAPILocality(-1);

protected:
    // Notes the request and then lets the base class create the real handle, so the rest of the
    // extraction runs as it does in the program.
    CRef<CTovinOptionsHandle> x_CreateOptionsHandle(EAPILocality locality,
                                                    const CArgs& args) override
    {
        m_Seen = locality;
        return CRPSTovinAppArgs::x_CreateOptionsHandle(locality, args);
    }
};

} // namespace

// Exporting a strategy needs the local and the remote form of the options, so it leads to eBoth
// whether or not -remote is given. Output format 11 has the same effect without an export file.
TEST(RPSTovinArgs, LocalityOfExportedStrategies)
{
    // Declared ahead of the table, whose rows take its file name.
    CTmpFile strategy;
    const struct {
        std::vector<std::string> words;
        EAPILocality locality;
    } cases[] = {
        {{"-db", "p"}, eLocal},
        {{"-db", "p", "-remote"}, eRemote},
        {{"-db", "p", "-remote", "-export_search_strategy", strategy.GetFileName()}, eBoth},
        {{"-db", "p", "-export_search_strategy", strategy.GetFileName()}, eBoth},
        {{"-db", "p", "-outfmt", "11"}, eBoth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(s_Join(c.words));
        CRef<CLocalityProbe> probe(new CLocalityProbe);
        SRun run;
        // Replaces the default option set before anything is parsed. `probe` keeps a second
        // reference of the derived type, through which the recorded value is read.
        run.set = probe;
        s_Run(run, c.words);
        ASSERT_EQ("", run.error);
        EXPECT_EQ(c.locality, probe->m_Seen);
    }
}

// The name and the client id are set by the constructor, so they can be read without parsing a
// command line.
TEST(RPSTovinArgs, IdentityAndBatchSize)
{
    CRPSTovinAppArgs set;
    EXPECT_EQ("rpstovin", set.GetTask());
    EXPECT_EQ("rpstovin 2.7.1+", set.GetClientId());
    {
        // Without BATCH_SIZE the built-in size applies. The guard ends with this block, before the
        // variable is set for the second half.
        CEnvGuard batch("BATCH_SIZE", nullptr);
        EXPECT_EQ(10000, set.GetQueryBatchSize());
        SRun remote;
        // The remote flag becomes known only through extraction, so this check needs a complete
        // run. The size turns out the same as for a local search.
        s_Run(remote, {"-db", "p", "-remote"});
        EXPECT_EQ(10000, remote.set->GetQueryBatchSize());
    }
    // Now the environment overrides the built-in size. The same option set is asked again, so the
    // value is read on each call and not kept from the first one.
    CEnvGuard batch("BATCH_SIZE", "500");
    EXPECT_EQ(500, set.GetQueryBatchSize());
}


// The same option class as in rpstovin, but set up for the plain protein search, where the letters
// mean something else: "D" and "T" select the conditional adjustment, while rpstovin takes "D" as
// off and "T" as plain statistics.
TEST(OptionClasses, CompositionModesOfTheProteinSearch)
{
    const struct {
        const char* value;
        ECompoAdjustModes mode;
        // Expected to be 1 when the value ends in "u" or "U", as in "2u". With "0u" it stays 0,
        // since there are no composition statistics to go with it.
        int unified_p;
    } cases[] = {
        {"2u", eTovinCompoConditionalAdjust, 1}, {"1U", eTovinCompoStatistics, 1},
        {"0u", eTovinCompoOff, 0},               {"D", eTovinCompoConditionalAdjust, 0},
        {"T", eTovinCompoConditionalAdjust, 0},  {"3", eTovinCompoUnconditionalAdjust, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CCompositionBasedStatsArgs compo(true, kDfltArgCompBasedStats);
        CArgDescriptions desc;
        compo.SetArgumentDescriptions(desc);
        std::vector<const char*> argv{"prog", "-comp_based_stats", c.value};
        CVornArguments cmdline(3, argv.data());
        std::unique_ptr<CArgs> args(desc.CreateArgs(cmdline));
        // A new handle for each row, so a value that was not written shows as the handle's default
        // and not as the previous row's result.
        CTovinAdvancedProteinOptionsHandle handle;
        compo.ExtractAlgorithmOptions(*args, handle.SetOptions());
        EXPECT_EQ(c.mode, handle.GetOptions().GetCompositionBasedStats());
        EXPECT_EQ(c.unified_p, handle.GetOptions().GetUnifiedP());
    }
}

// Checks that compressed queries are recognized by their file name and that the report is
// compressed on request.
TEST(OptionClasses, CompressedQueriesAndReports)
{
    // Both queries and the reports made from them go into a fresh temporary directory.
    CDir dir(CDirEntry::GetTmpName());
    ASSERT_TRUE(dir.Create());
    const std::string base = dir.GetPath() + "/";
    {
        // Locals are destroyed in reverse order, so the compressor writes its last block before
        // the file beneath it closes. The block ends before the file is read.
        std::ofstream raw(base + "q.GZ", std::ios::binary);
        CCompressOStream gz(raw, CCompressStream::eGZipFile);
        gz << ">q\nMKV\n";
    }
    // A plain file whose whole name is "gz". The temporary stream closes it at the end of the
    // statement.
    std::ofstream(base + "gz") << ">plain\nMKV\n";

    for (const char* name : {"q.GZ", "gz"}) {
        SCOPED_TRACE(name);
        // The option class goes first: its compressor writes into the
        // framework's file on the way out.
        std::unique_ptr<CArgs> args;
        CStdCmdLineArgs io;
        io.SetGzipEnabled(true);
        CArgDescriptions desc;
        io.SetArgumentDescriptions(desc);
        // Named variables, because the argument vector keeps pointers into these strings.
        const std::string query = base + name, out = base + name + ".out.gz";
        std::vector<const char*> argv{"prog", "-query", query.c_str(), "-out", out.c_str(), "-gzo"};
        CVornArguments cmdline(int(argv.size()), argv.data());
        args.reset(desc.CreateArgs(cmdline));
        CTovinOptions options;
        io.ExtractAlgorithmOptions(*args, options);
        std::string first;
        std::getline(io.GetInputStream(), first);
        // "q.GZ" is unpacked despite its capital letters, while "gz" without a dot is read as
        // plain text. Treating the latter as compressed would not give the expected line.
        EXPECT_EQ(std::string(name) == "gz" ? ">plain" : ">q", first);
        *io.GetOutputStream() << "report\n";
    }
    // Read after the loop, when the option object is gone and its compressor has finished. 0x1f is
    // the first byte of the gzip signature, so plain text would fail here.
    std::ifstream raw(base + "q.GZ.out.gz", std::ios::binary);
    EXPECT_EQ(0x1f, raw.get());
    dir.Remove();
}

namespace {

/// Declares one option class, parses the words and extracts into the
/// handle's options; returns the input error's message, "" when none.
std::string s_Extract(ITovinCmdLineArgs& arg_class, const std::vector<std::string>& words,
                      CTovinOptionsHandle& handle)
{
    // Only errors of extraction are turned into a message. The parser runs outside the try block,
    // so a command line that it refuses throws out of the helper.
    CArgDescriptions desc;
    arg_class.SetArgumentDescriptions(desc);
    std::vector<const char*> argv{"prog"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    CVornArguments cmdline(int(argv.size()), argv.data());
    std::unique_ptr<CArgs> args(desc.CreateArgs(cmdline));
    try {
        arg_class.ExtractAlgorithmOptions(*args, handle.SetOptions());
    }
    catch (const CInputException& e) {
        return e.GetMsg();
    }
    return std::string();
}

} // namespace

// Covers the filtering options of nucleotide searches, which rpstovin does not offer.
TEST(OptionClasses, NucleotideFiltering)
{
    typedef std::function<void(const CTovinOptions&)> TCheck;
    const struct {
        std::vector<std::string> words;
        // An empty text means that extraction must succeed.
        const char* error;
        // Null for the rows that expect an error, as there are no resulting options worth
        // checking.
        TCheck check;
    } cases[] = {
        {{}, "", [](const CTovinOptions& o) {
             // Without options on the command line, filtering is on and applied as a soft mask.
             // The rpstovin defaults are the reverse in both respects.
             EXPECT_TRUE(o.GetDustFiltering());
             EXPECT_TRUE(o.GetMaskAtHash());
         }},
        {{"-dust", "no"}, "", [](const CTovinOptions& o) { EXPECT_FALSE(o.GetDustFiltering()); }},
        {{"-dust", "30 32 2"}, "", [](const CTovinOptions& o) {
             // The order is level, window, linker, all of them integers. A window of "3.5" is
             // therefore refused, although -seg takes fractions for its cutoffs.
             EXPECT_EQ(30, o.GetDustFilteringLevel());
             EXPECT_EQ(32, o.GetDustFilteringWindow());
             EXPECT_EQ(2, o.GetDustFilteringLinker());
         }},
        {{"-dust", "30 32"}, "Invalid number of arguments to filtering option", nullptr},
        {{"-dust", "30 3.5 2"}, "Invalid input for filtering parameters", nullptr},
        {{"-filtering_db", "repeats"}, "",
         [](const CTovinOptions& o) { EXPECT_STREQ("repeats", o.GetRepeatFilteringDB()); }},
        {{"-window_masker_taxid", "9606"}, "",
         [](const CTovinOptions& o) { EXPECT_EQ(9606, o.GetWindowMaskerTaxId()); }},
        {{"-filtering_db", "repeats", "-window_masker_taxid", "9606"},
         "Please specify at most one of filtering_db, window_masker_taxid, or window_masker_db.",
         nullptr},
        {{"-window_masker_db", "stats"},
         "Only optimized binary windowmasker stat files are supported", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(s_Join(c.words));
        // The flags are the reverse of those that rpstovin passes to the same class, which makes
        // -dust and its companions available in place of -seg.
        CFilteringArgs filtering(false, true);
        CTovinNucleotideOptionsHandle handle;
        EXPECT_EQ(c.error, s_Extract(filtering, c.words, handle));
        // Calling an empty std::function would throw, so the rows with an error stop here.
        if (c.check)
            c.check(handle.GetOptions());
    }
}

// Sequences given directly take the place of a database: the database reference stays empty, and
// the subjects come with a scope of their own.
TEST(OptionClasses, SubjectsInsteadOfADatabase)
{
    CTmpFile subjects;
    // Two short proteins, both long enough for the range "2-5" used below.
    subjects.AsOutputFile(CTmpFile::eExistingReplace) << ">s1\nMKVLAAGIVG\n>s2\nMKKLLPTAAA\n";
    // The stream stays open, so its buffer must be written out before the option class reads the
    // file by name.
    subjects.AsOutputFile(CTmpFile::eExistingReuse).flush();

    CTovinDatabaseArgs database;
    CTovinAdvancedProteinOptionsHandle handle;
    EXPECT_EQ("", s_Extract(database, {"-subject", subjects.GetFileName(), "-subject_loc", "2-5"},
                            handle));
    EXPECT_TRUE(database.GetSearchDatabase().Empty());
    ASSERT_TRUE(database.GetSubjects().NotEmpty());
    EXPECT_TRUE(database.GetSubjectScope().NotEmpty());
    EXPECT_TRUE(database.IsProtein());

    // A thread count is given up for subjects, with a warning.
    if (GetCpuCount() < 2)
        GTEST_SKIP() << "one CPU: no thread count above 1 to give";
    // Starts only now, so messages from reading the subjects above are not counted.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    CMTArgs threads(4);
    CArgDescriptions desc;
    threads.SetArgumentDescriptions(desc);
    // The thread class looks at -subject but does not declare it, so the test adds it. As a plain
    // string its value "x" is not opened as a file.
    desc.AddOptionalKey("subject", "file", "subjects", CArgDescriptions::eString);
    std::vector<const char*> argv{"prog", "-num_threads", "2", "-subject", "x"};
    CVornArguments cmdline(int(argv.size()), argv.data());
    std::unique_ptr<CArgs> args(desc.CreateArgs(cmdline));
    threads.ExtractAlgorithmOptions(*args, handle.SetOptions());
    // The requested 2 threads are reduced to 1.
    EXPECT_EQ(1u, threads.GetNumThreads());
    // Guards the access to the first post below and rules out a second message.
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("'num_threads' is currently ignored when 'subject' is specified.",
              capture.Posted()[0].text);
}
