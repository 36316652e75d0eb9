// Option groups of the PSSM, nucleotide and single-purpose searches, and
// the option sets of the two PSSM search programs.

#include <algo/tovin/tovininput/zevovezo_args.hpp>

#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>

#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <corelib/vornenv.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

#include <gtest/gtest.h>

#include "env_guard.hpp"

#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Groups are declared and extracted in list order, so a group whose result another one builds on
// goes first.
typedef std::vector<CRef<ITovinCmdLineArgs>> TClasses;

/// Declares the classes, parses the words and extracts them in order
/// into `handle`; returns the error met, "" when none.
std::string s_Extract(const TClasses& classes, const std::vector<std::string>& words,
                      CTovinOptionsHandle& handle)
{
    try {
        // Every group is declared before anything is parsed, because options of one group may be
        // tied to options of another.
        CArgDescriptions desc;
        for (const auto& c : classes)
            c->SetArgumentDescriptions(desc);
        std::vector<const char*> argv{"prog"};
        for (const std::string& w : words)
            argv.push_back(w.c_str());
        // argv only borrows the characters of `words`, which the caller keeps alive for the whole
        // call.
        CVornArguments cmdline(int(argv.size()), argv.data());
        std::unique_ptr<CArgs> args(desc.CreateArgs(cmdline));
        for (const auto& c : classes)
            c->ExtractAlgorithmOptions(*args, handle.SetOptions());
    } catch (const CArgException&) {
        // Rejections by the argument parser are folded into one word, so the tests do not depend
        // on its wording. Errors raised by the groups themselves keep their message, and any other
        // exception type escapes and fails the test.
        return "args";
    } catch (const CInputException& e) {
        EXPECT_EQ(CInputException::eInvalidInput, e.GetErrCode());
        return e.GetMsg();
    }
    return "";
}

// For tests that look only at the error or at the state kept in the group itself; the options
// written to this handle are dropped on return.
std::string s_Extract(const TClasses& classes, const std::vector<std::string>& words)
{
    CTovinAdvancedProteinOptionsHandle handle;
    return s_Extract(classes, words, handle);
}

// Turns a pointer to a concrete group into the base reference that TClasses holds. Callers also
// pass GetPointer() of a CRef they keep using afterwards, which relies on the reference count
// living in the object: both references then share one count.
template <class T>
CRef<ITovinCmdLineArgs> s_Ref(T* p)
{
    return CRef<ITovinCmdLineArgs>(p);
}

std::string s_File(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + "pssm_args_" + name;
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // the path is returned. Binary mode keeps the line ends as written, and a second call with the
    // same name replaces the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Stands for the options the other groups of a set declare.
class CDeclareOthers : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& d) override
    {
        // Declared as plain flags, so a test passes "-query" without a value; only the presence of
        // these options matters to the groups under test.
        for (const std::string* name : {&kArgRemote, &kArgQuery, &kArgQueryLocation,
                                        &kArgSubject, &kArgUngapped}) {
            d.AddFlag(*name, "x");
        }
        // This one takes a string, since the frame shift tests pass it values such as "F" and "2".
        d.AddOptionalKey(kArgCompBasedStats, "x", "x", CArgDescriptions::eString);
    }
};

TEST(ZevOvezoArgs, CommandLines)
{
    // The alignment file exists, so the rows that use it are not rejected for a missing file; they
    // fail on the index or on the combination of options.
    const std::string msa = s_File("msa", "x");
    // Rows with "args" break a range or a tie between options and are stopped by the argument
    // parser. The two save rows are well formed for the parser and fail only when the group is
    // extracted, with a message of its own.
    const struct { std::vector<std::string> words; const char* error; } cases[] = {
        {{"-num_iterations", "0"}, ""},
        {{"-num_iterations", "-1"}, "args"},
        {{"-num_iterations", "2", "-remote"}, "args"},
        {{"-msa_master_idx", "2"}, "args"},
        {{"-in_msa", msa, "-msa_master_idx", "0"}, "args"},
        {{"-in_msa", msa, "-msa_master_idx", "2", "-ignore_msa_master"}, "args"},
        {{"-in_msa", msa, "-query", "-in_pssm", msa}, "args"},
        {{"-save_pssm_after_last_round"},
         "save_pssm_after_last_round option requires out_pssm or out_ascii_pssm"},
        {{"-save_each_pssm"}, "save_each_pssm option requires out_pssm or out_ascii_pssm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        // A new group for each row, because extraction leaves state such as the iteration count in
        // the object.
        CRef<CZevOvezoArgs> psi(new CZevOvezoArgs(CZevOvezoArgs::ePsiProteinDb, false));
        EXPECT_EQ(c.error, s_Extract({s_Ref(new CDeclareOthers), s_Ref(psi.GetPointer())},
                                     c.words));
    }
}

TEST(ZevOvezoArgs, StoredIterationCountStays)
{
    // A count of 1 counts as not set yet and gives way to the 5 from the command line; a stored 3
    // wins over it.
    for (unsigned stored : {3u, 1u}) {
        CRef<CZevOvezoArgs> psi(new CZevOvezoArgs(CZevOvezoArgs::ePsiProteinDb, false));
        psi->SetNumberOfIterations(stored);
        EXPECT_EQ("", s_Extract({s_Ref(new CDeclareOthers), s_Ref(psi.GetPointer())},
                                {"-num_iterations", "5"}));
        EXPECT_EQ(stored == 1 ? 5u : stored, psi->GetNumberOfIterations());
    }
}

TEST(ZevOvezoArgs, OutputFiles)
{
    const std::string out = ::testing::TempDir() + "pssm_args_m.txt";
    for (bool each : {true, false}) {
        CRef<CZevOvezoArgs> psi(new CZevOvezoArgs(CZevOvezoArgs::ePsiProteinDb, false));
        // Only the ASCII output is named, which is enough to satisfy -save_pssm_after_last_round;
        // the checkpoint output stays off and its stream is null.
        std::vector<std::string> words{"-out_ascii_pssm", out, "-save_pssm_after_last_round"};
        if (each)
            words.push_back("-save_each_pssm");
        EXPECT_EQ("", s_Extract({s_Ref(new CDeclareOthers), s_Ref(psi.GetPointer())}, words));
        EXPECT_TRUE(psi->SaveAsciiPssm());
        EXPECT_FALSE(psi->SaveCheckpoint());
        EXPECT_EQ(nullptr, psi->GetCheckpointStream());
        EXPECT_TRUE(psi->GetSaveLastPssm());
        *psi->GetAsciiPssmStream() << "one";
        *psi->GetAsciiPssmStream() << "two";
        // Drops the last reference to the group, and with it the output stream, so the text has
        // reached the disk before the files are read.
        psi.Reset();
        if (each) {
            EXPECT_TRUE(std::ifstream(out + ".1").good());
            EXPECT_TRUE(std::ifstream(out + ".2").good());
        } else {
            std::ifstream in(out);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ("two", text);   // recreated on each request
        }
    }
}

TEST(ZevOvezoArgs, PssmFiles)
{
    // The first text is FASTA, not a serialized object at all. The second has a valid ASN.1 text
    // header, but for the wrong type, and its message carries the file path, which is known only
    // at run time; the table therefore holds just the start of each message.
    const struct { const char* text; bool named; const char* error; } cases[] = {
        {">q\nACDE\n", false, "Unsupported format for PSSM"},
        {"Seq-id ::= local str \"x\"\n", true, "Unrecognized format for PSSM in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = s_File("in_pssm", c.text);
        CRef<CZevOvezoArgs> psi(new CZevOvezoArgs(CZevOvezoArgs::ePsiProteinDb, false));
        const std::string error =
            s_Extract({s_Ref(new CDeclareOthers), s_Ref(psi.GetPointer())}, {"-in_pssm", path});
        // A result of 0 from find means that the error begins with the expected text; a match
        // further in would fail.
        EXPECT_EQ(0u, error.find(c.error)) << error;
        if (c.named) {
            EXPECT_EQ("Unrecognized format for PSSM in " + path + " (must be PssmWithParameters)",
                      error);
        }
    }
}

TEST(ZevOvezoArgs, NucleotideTargetDeclaresOnlyTheCheckpoint)
{
    CZevOvezoArgs psi(CZevOvezoArgs::ePsiNucleotideDb, false);
    CArgDescriptions desc;
    psi.SetArgumentDescriptions(desc);
    EXPECT_TRUE(desc.Exist(kArgPSIInputChkPntFile));
    for (const std::string* name : {&kArgPSINumIterations, &kArgMSAInputFile,
                                    &kArgPSIOutputChkPntFile, &kArgSaveLastPssm}) {
        EXPECT_FALSE(desc.Exist(*name)) << *name;
    }
    // The second constructor argument selects the delta variant: it keeps the iteration count, but
    // takes neither an alignment nor a checkpoint as input.
    CRef<CZevOvezoArgs> delta(new CZevOvezoArgs(CZevOvezoArgs::ePsiProteinDb, true));
    CArgDescriptions delta_desc;
    delta->SetArgumentDescriptions(delta_desc);
    EXPECT_TRUE(delta_desc.Exist(kArgPSINumIterations));
    EXPECT_FALSE(delta_desc.Exist(kArgMSAInputFile));
    EXPECT_FALSE(delta_desc.Exist(kArgPSIInputChkPntFile));
}

TEST(PhiTovinArgs, PatternFiles)
{
    const std::string long_line(5000, 'x');
    // When several PA lines are present the last one wins, as the second row shows. A PA line that
    // is cut short or lacks the gap after the tag spoils the whole read, even when a good line
    // came before it: "PA  C" followed by "PA" gives an error, not "C".
    const struct { std::string text; const char* pattern; } cases[] = {
        {"ID  PS00001\nPA  [ST]-x-[RK]\n", "[ST]-x-[RK]"},
        {"PA  C-x-C\nID  x\nPA  [ST]-x-[RK]\n", "[ST]-x-[RK]"},
        // A long line before it does not end the read.
        {"ID  " + long_line + "\nPA  C-x-C\n", "C-x-C"},
        {"ID  PS00001\n", nullptr},
        {"PA  C\nPA\n", nullptr},
        {"PA  C\nPAx\n", nullptr},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters go into the trace, which keeps the 5000-character line out
        // of failure messages.
        SCOPED_TRACE(c.text.substr(0, 20));
        const std::string path = s_File("pattern", c.text);
        // The pattern ends up in the options, so this test needs a handle of its own to read it
        // back.
        CTovinAdvancedProteinOptionsHandle handle;
        const std::string error =
            s_Extract({s_Ref(new CDeclareOthers), s_Ref(new CZevOvezoArgs(
                           CZevOvezoArgs::ePsiProteinDb, false)),
                       s_Ref(new CPhiTovinArgs)},
                      {"-phi_pattern", path}, handle);
        if (c.pattern) {
            EXPECT_EQ("", error);
            EXPECT_STREQ(c.pattern, handle.GetOptions().GetPHIPattern());
        } else {
            EXPECT_EQ("PHI pattern not read", error);
        }
    }
}

TEST(PssmEngineArgs, Defaults)
{
    CTovinAdvancedProteinOptionsHandle handle;
    // One option is given and one is left out: the pseudocount comes from the command line, while
    // the inclusion threshold shows its default of 0.002.
    EXPECT_EQ("", s_Extract({s_Ref(new CPssmEngineArgs(false))}, {"-pseudocount", "3"}, handle));
    EXPECT_EQ(3, handle.GetOptions().GetPseudoCount());
    EXPECT_DOUBLE_EQ(0.002, handle.GetOptions().GetInclusionThreshold());
    CArgDescriptions desc;
    // The flag decides whether the domain threshold exists at all. Code that reads it must
    // therefore allow for the option not being declared.
    CPssmEngineArgs(false).SetArgumentDescriptions(desc);
    EXPECT_FALSE(desc.Exist(kArgDomainInclusionEThreshold));
    CArgDescriptions delta_desc;
    CPssmEngineArgs(true).SetArgumentDescriptions(delta_desc);
    EXPECT_TRUE(delta_desc.Exist(kArgDomainInclusionEThreshold));

    // No domain database is named on the command line, so the name read below is the default one.
    CRef<CVaredEdaviArgs> delta(new CVaredEdaviArgs);
    EXPECT_EQ("", s_Extract({s_Ref(new CDeclareOthers), s_Ref(delta.GetPointer())},
                            {"-show_domain_hits"}));
    EXPECT_EQ("kvx_delta", delta->GetDomainDatabase()->GetDatabaseName());
    EXPECT_TRUE(delta->GetShowDomainHits());
}


TEST(SearchArgs, FrameShiftAndStatistics)
{
    // Each spelling that turns composition statistics off is paired with ones that turn them on.
    // Only the off values 0, F and false may go with a frame shift penalty; modes 1 and 2 are
    // refused alike.
    const struct { std::vector<std::string> words; bool fails; } cases[] = {
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "0"}, false},
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "F"}, false},
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "false"}, false},
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "1"}, true},
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "2"}, true},
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "T"}, true},
        {{"-frame_shift_penalty", "5", "-comp_based_stats", "true"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        CTovinAdvancedProteinOptionsHandle handle;
        const std::string error =
            s_Extract({s_Ref(new CDeclareOthers), s_Ref(new CFrameShiftArgs)}, c.words, handle);
        if (c.fails) {
            // The message ends with a blank, and the comparison is exact, so the blank has to
            // stay.
            EXPECT_EQ("Composition-adjusted searches are not supported with Out-Of-Frame "
                      "option, please add -comp_based_stats F ", error);
        } else {
            EXPECT_EQ("", error);
            EXPECT_TRUE(handle.GetOptions().GetOutOfFrameMode());
            EXPECT_EQ(5, handle.GetOptions().GetFrameShiftPenalty());
        }
    }
    // These two are refused by the parser before any extraction: a penalty of 0 is out of range,
    // and frame shifts cannot be combined with an ungapped search.
    EXPECT_EQ("args", s_Extract({s_Ref(new CDeclareOthers), s_Ref(new CFrameShiftArgs)},
                                {"-frame_shift_penalty", "0"}));
    EXPECT_EQ("args", s_Extract({s_Ref(new CDeclareOthers), s_Ref(new CFrameShiftArgs)},
                                {"-frame_shift_penalty", "2", "-ungapped"}));
    // Where no group declares the statistics option, it is absent.
    CTovinAdvancedProteinOptionsHandle alone;
    CArgDescriptions desc;
    // The ungapped flag is still declared, because the frame shift group ties its own option to
    // it.
    desc.AddFlag(kArgUngapped, "x");
    CFrameShiftArgs fs;
    fs.SetArgumentDescriptions(desc);
    const char* argv[] = {"prog", "-frame_shift_penalty", "4"};
    std::unique_ptr<CArgs> args(desc.CreateArgs(CVornArguments(3, argv)));
    // The group has to ask whether the statistics option exists before reading it; reading an
    // undeclared option would throw.
    EXPECT_NO_THROW(fs.ExtractAlgorithmOptions(*args, alone.SetOptions()));
    EXPECT_EQ(4, alone.GetOptions().GetFrameShiftPenalty());
}

TEST(SearchArgs, DatabaseGeneticCodeOnlyForTranslatedDatabases)
{
    for (const char* task : {"ttovinn", "tovinp"}) {
        CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::CreateTask(task));
        // The default is read from the handle instead of being written here, so the check that
        // tovinp ignores the option holds whatever that default is.
        const int before = handle->GetOptions().GetDbGeneticCode();
        EXPECT_EQ("", s_Extract({s_Ref(new CGeneticCodeArgs(CGeneticCodeArgs::eTranslateDatabase))},
                                {"-db_gencode", "4"}, *handle));
        EXPECT_EQ(std::string(task) == "ttovinn" ? 4 : before,
                  handle->GetOptions().GetDbGeneticCode())
            << task;
    }
}

TEST(SearchArgs, WordThresholdFollowsTheMatrix)
{
    // -1 marks "not written": the assertion below proves that a suggestion for PAM30 was really
    // stored before the cases compare against it.
    double suggested = -1.0;
    TOVIN_GetSuggestedThreshold(eProgTovinp, "PAM30", &suggested);
    ASSERT_NE(-1.0, suggested);
    // A current threshold of 11 is replaced by the matrix's suggestion, and so is 11.9, which
    // shows that the fraction does not make it a different setting. At 14 the value is kept.
    const struct { double current; bool follows; } cases[] = {
        {11, true}, {11.9, true}, {14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::CreateTask("tovinp"));
        handle->SetOptions().SetWordThreshold(c.current);
        // The matrix group stands first, so PAM30 has been extracted by the time the threshold
        // group looks for a suggestion.
        EXPECT_EQ("", s_Extract({s_Ref(new CMatrixNameArg), s_Ref(new CWordThresholdArg)},
                                {"-matrix", "PAM30"}, *handle));
        EXPECT_DOUBLE_EQ(c.follows ? suggested : c.current,
                         handle->GetOptions().GetWordThreshold());
    }
    CRef<CTovinOptionsHandle> given(CTovinOptionsFactory::CreateTask("tovinp"));
    // An explicit threshold is taken as given, fraction included.
    EXPECT_EQ("", s_Extract({s_Ref(new CWordThresholdArg)}, {"-threshold", "17.5"}, *given));
    EXPECT_DOUBLE_EQ(17.5, given->GetOptions().GetWordThreshold());
}

TEST(SearchArgs, DefaultsAndTasks)
{
    CTovinAdvancedProteinOptionsHandle handle;
    // Starts from a value other than the default, so the 0 below proves that the group writes its
    // default even when its option is not given.
    handle.SetOptions().SetOffDiagonalRange(7);
    EXPECT_EQ("", s_Extract({s_Ref(new COffDiagonalRangeArg), s_Ref(new CGapTriggerArgs(true)),
                             s_Ref(new CLargestIntronSizeArgs)},
                            {}, handle));
    EXPECT_EQ(0, handle.GetOptions().GetOffDiagonalRange());
    EXPECT_DOUBLE_EQ(22.0, handle.GetOptions().GetGapTrigger());

    CArgDescriptions desc;
    // Declared like this, the task is mandatory: a command line with only the program name is
    // refused.
    CTaskCmdLineArgs({"a", "b"}, "").SetArgumentDescriptions(desc);
    const char* none[] = {"prog"};
    EXPECT_THROW(desc.CreateArgs(CVornArguments(1, none)), CArgException);
    CArgDescriptions empty;
    // A group without any task to choose from is refused already when it is declared, before there
    // is anything to parse.
    EXPECT_THROW(CTaskCmdLineArgs({}, "x").SetArgumentDescriptions(empty), std::runtime_error);
}


TEST(NuclArgs, CommandLines)
{
    // Zero is the accepted edge for both scores: a penalty may not be positive and a reward may
    // not be negative. The template rows change one thing at a time, so the case of "Coding", the
    // length 17 and the missing length are each shown to be refused by themselves.
    const struct { std::vector<std::string> words; const char* error; } cases[] = {
        {{"-penalty", "0", "-reward", "0"}, ""},
        {{"-penalty", "1"}, "args"},
        {{"-reward", "-1"}, "args"},
        {{"-template_type", "Coding", "-template_length", "16"}, "args"},
        {{"-template_type", "coding", "-template_length", "17"}, "args"},
        {{"-template_type", "coding"}, "args"},
        {{"-mask_level", "102"}, "args"},
    };
    for (const auto& c : cases) {
        // The label uses the first two words, so every row needs at least two.
        SCOPED_TRACE(c.words.front() + " " + c.words[1]);
        EXPECT_EQ(c.error, s_Extract({s_Ref(new CNuclArgs), s_Ref(new CDiscontiguousDiziradozArgs),
                                      s_Ref(new CRMTovinNArg)},
                                     c.words));
    }
    CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::CreateTask("dc-diziradoz"));
    EXPECT_EQ("", s_Extract({s_Ref(new CDiscontiguousDiziradozArgs), s_Ref(new CGappedArgs)},
                            {"-template_type", "optimal", "-template_length", "18", "-ungapped"},
                            *handle));
    // The template name is stored as a number, and "optimal" maps to 1.
    EXPECT_EQ(1, handle->GetOptions().GetMQTemplateType());
    EXPECT_EQ(18, handle->GetOptions().GetMQTemplateLength());
    EXPECT_FALSE(handle->GetOptions().GetGappedMode());
}

TEST(NuclArgs, RepeatSearchReadsOtherGroupsOptions)
{
    CTovinNucleotideOptionsHandle handle;
    // The X-drop-off is declared as a real: its whole part is the cut-off.
    CArgDescriptions desc;
    // The repeat group reads this option but does not declare it, so the test plays the group that
    // does.
    desc.AddOptionalKey(kArgUngappedXDropoff, "x", "x", CArgDescriptions::eDouble);
    CRMTovinNArg rm;
    rm.SetArgumentDescriptions(desc);
    const char* argv[] = {"prog", "-xdrop_ungap", "7.9", "-complexity_adjust"};
    std::unique_ptr<CArgs> args(desc.CreateArgs(CVornArguments(4, argv)));
    rm.ExtractAlgorithmOptions(*args, handle.SetOptions());
    // 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ(7, handle.GetOptions().GetCutoffScore());
    EXPECT_TRUE(handle.GetOptions().GetComplexityAdjMode());
    EXPECT_STREQ("", handle.GetOptions().GetMatrixName());

    // Neither declared: both absent, nothing is read.
    CArgDescriptions bare;
    CRMTovinNArg alone;
    alone.SetArgumentDescriptions(bare);
    const char* plain[] = {"prog"};
    std::unique_ptr<CArgs> none(bare.CreateArgs(CVornArguments(1, plain)));
    CTovinNucleotideOptionsHandle untouched;
    // The value before extraction is the reference, so the check stands for any default cut-off.
    const int before = untouched.GetOptions().GetCutoffScore();
    EXPECT_NO_THROW(alone.ExtractAlgorithmOptions(*none, untouched.SetOptions()));
    EXPECT_EQ(before, untouched.GetOptions().GetCutoffScore());
}

TEST(NuclArgs, DatabaseIndex)
{
    // Supplies the options the index group consults but leaves to other groups: the database and
    // task that help to decide, and the subject that rules an index out.
    class CDbAndTask : public ITovinCmdLineArgs
    {
    public:
        void SetArgumentDescriptions(CArgDescriptions& d) override
        {
            d.AddOptionalKey(kArgDb, "x", "x", CArgDescriptions::eString);
            d.AddOptionalKey(kTask, "x", "x", CArgDescriptions::eString);
            d.AddOptionalKey(kArgSubject, "x", "x", CArgDescriptions::eString);
        }
    };
    // A given index name is used as it stands and marks the index as old style; without one the
    // database name "d" serves and the style is new. The dc-diziradoz task and a subject switch
    // the index off without an error, even though it was asked for. With neither a name nor a
    // database there is nothing to derive the name from, and that is an error.
    const struct {
        std::vector<std::string> words; const char* error; bool use; const char* name; bool old;
    } cases[] = {
        {{"-use_index", "false", "-index_name", "idx"}, "", false, "", false},
        {{"-use_index", "true", "-index_name", "idx", "-db", "d"}, "", true, "idx", true},
        {{"-use_index", "true", "-db", "d"}, "", true, "d", false},
        {{"-use_index", "true", "-db", "d", "-task", "dc-diziradoz"}, "", false, "", false},
        {{"-use_index", "true", "-db", "d", "-subject", "s"}, "", false, "", false},
        {{"-use_index", "true"}, "Can not deduce database index name", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.size());
        CTovinNucleotideOptionsHandle handle;
        EXPECT_EQ(c.error, s_Extract({s_Ref(new CDbAndTask), s_Ref(new CMqIndexArgs)}, c.words,
                                     handle));
        // Also checked for the failing row: the index must not be left switched on when its name
        // could not be found.
        EXPECT_EQ(c.use, handle.GetOptions().GetUseIndex());
        // The name and style columns carry meaning only where the index is used; elsewhere they
        // are fillers.
        if (c.use) {
            EXPECT_EQ(c.name, handle.GetOptions().GetIndexName());
            EXPECT_EQ(c.old, handle.GetOptions().GetIsOldStyleMQIndex());
            EXPECT_TRUE(handle.GetOptions().GetForceIndex());
        }
    }
}


// The protected handle factories, open to the test.
struct STtovinn : CTtovinnAppArgs {
    using CTtovinnAppArgs::x_CreateOptionsHandle;
};
struct SZevOvezo : CZevOvezoAppArgs {
    using CZevOvezoAppArgs::x_CreateOptionsHandle;
};

// Parses the words against a complete option set. Unlike s_Extract it lets parser exceptions
// through, so callers can expect them. The caller owns the descriptions returned by
// SetCommandLine; they are freed on return, while the parsed arguments live on. Calling it
// repeatedly on one set, as the tests do, builds new descriptions each time.
std::unique_ptr<CArgs> s_Parse(CTovinAppArgs& set, const std::vector<std::string>& words)
{
    std::unique_ptr<CArgDescriptions> desc(set.SetCommandLine());
    std::vector<const char*> argv{"prog"};
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    return std::unique_ptr<CArgs>(desc->CreateArgs(CVornArguments(int(argv.size()), argv.data())));
}

TEST(SiblingOptionSets, TranslatedDatabaseSearch)
{
    STtovinn set;
    EXPECT_EQ("ttovinn", set.GetTask());
    // The client id joins the program name and its version, so this text has to change with the
    // version.
    EXPECT_EQ("ttovinn 2.7.1+", set.GetClientId());
    std::unique_ptr<CArgDescriptions> desc(set.SetCommandLine());
    std::string usage;
    desc->PrintUsage(usage, true);
    EXPECT_NE(std::string::npos, usage.find("ttovinn-fast")) << usage;
    // A task that belongs to another program is refused while parsing.
    EXPECT_THROW(s_Parse(set, {"-task", "tovinp"}), CArgException);

    // The content is no real PSSM: creating the handle depends on the option being present, not on
    // what the file holds.
    const std::string pssm = s_File("ttovinn_pssm", "x");
    // The PSSM decides the type of handle and the task decides the word settings, independently of
    // each other: the second row needs both the PSSM handle and word size 6. A word size of 0 only
    // marks rows where the fast settings must not show up.
    const struct { std::vector<std::string> words; bool is_pssm; int word_size; } cases[] = {
        {{"-in_pssm", pssm}, true, 0},
        {{"-in_pssm", pssm, "-task", "ttovinn-fast"}, true, 6},
        {{"-task", "ttovinn-fast"}, false, 6},
        {{}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.size());
        std::unique_ptr<CArgs> args = s_Parse(set, c.words);
        CRef<CTovinOptionsHandle> handle = set.x_CreateOptionsHandle(eLocal, *args);
        EXPECT_EQ(c.is_pssm, dynamic_cast<CZEVOvezoOptionsHandle*>(handle.GetPointer()) != nullptr);
        if (!c.is_pssm) {
            EXPECT_EQ(eTTovinn, handle->GetOptions().GetProgram());
        }
        if (c.word_size == 6) {
            EXPECT_EQ(6, handle->GetOptions().GetWordSize());
            EXPECT_EQ(21.0, handle->GetOptions().GetWordThreshold());
        } else {
            // No exact threshold is fixed for the other tasks; it only has to differ from that of
            // the fast one.
            EXPECT_NE(21.0, handle->GetOptions().GetWordThreshold());
        }
    }
}

TEST(SiblingOptionSets, IteratedSearch)
{
    SZevOvezo set;
    EXPECT_EQ("zevovezo", set.GetTask());
    std::unique_ptr<CArgDescriptions> desc(set.SetCommandLine());
    EXPECT_FALSE(desc->Exist(kTask));
    const std::string pattern = s_File("set_pattern", "PA  C-x-C\n");
    // A pattern on the command line is what switches from the PSI handle to the PHI handle;
    // SetCommandLine alone does not choose.
    std::unique_ptr<CArgs> with = s_Parse(set, {"-phi_pattern", pattern});
    EXPECT_NE(nullptr, dynamic_cast<CPHITovinProtOptionsHandle*>(
                           set.x_CreateOptionsHandle(eLocal, *with).GetPointer()));
    std::unique_ptr<CArgs> without = s_Parse(set, {});
    EXPECT_NE(nullptr, dynamic_cast<CZEVOvezoOptionsHandle*>(
                           set.x_CreateOptionsHandle(eLocal, *without).GetPointer()));

    // The set passes these calls on to the groups it holds, so values can be stored before any
    // command line has been read.
    set.SetNumberOfIterations(4);
    EXPECT_EQ(4u, set.GetNumberOfIterations());
    set.SetInputPssm(CRef<objects::CPssmWithParameters>(new objects::CPssmWithParameters));
    EXPECT_TRUE(set.GetInputPssm().NotEmpty());
    // A null reference is accepted and clears the PSSM stored above.
    set.SetInputPssm(CRef<objects::CPssmWithParameters>());
    EXPECT_TRUE(set.GetInputPssm().Empty());

    // The whole set, extracted: the iterations reach the PSI group.
    SZevOvezo fresh;
    std::unique_ptr<CArgs> fresh_args = s_Parse(fresh, {"-db", "d", "-num_iterations", "3"});
    fresh.SetOptions(*fresh_args);
    EXPECT_EQ(3u, fresh.GetNumberOfIterations());
    EXPECT_FALSE(fresh.SaveCheckpoint());
    EXPECT_FALSE(fresh.GetSaveLastPssm());
}

TEST(SiblingOptionSets, BatchSizes)
{
    // Keeps a BATCH_SIZE from the surrounding environment out of the comparison. It has to be in
    // place before the first size is asked for.
    CEnvGuard batch("BATCH_SIZE", nullptr);
    EXPECT_EQ(GetQueryBatchSize(eTTovinn, false, false, true), CTtovinnAppArgs().GetQueryBatchSize());
    EXPECT_EQ(GetQueryBatchSize(eZEVOvezo, false, false, true),
              CZevOvezoAppArgs().GetQueryBatchSize());
}

} // namespace

namespace {

TEST(MappingArgs, ScoreCutoffs)
{
    // In 'L,b,a' the constant comes before the slope: "L,0,0.6" stands for 0.6x + 0 and is stored
    // as {0, 0.6}. A plain integer becomes a fixed cut-off instead. Too few pieces and pieces that
    // are not numbers have separate messages, and a plain 3.5 is refused because a fixed cut-off
    // must be whole.
    const struct { const char* score; const char* error; std::vector<double> coeffs; int cutoff; }
    cases[] = {
        {"L,0,0.6", "", {0, 0.6}, 0},
        // Further pieces are passed on; the options keep the linear two.
        {"L,1,2,3", "", {1, 2}, 0},
        {"30", "", {}, 30},
        {"L,1", "Incorrectly formatted score function: L,1. It should be of the form 'L,b,a' for "
                "ax + b,a, b must be numbers", {}, 0},
        {"L,x,2", "Incorrectly formatted score function: L,x,2. It should be of the form 'L,b,a' "
                  "for ax + b, a, b must be real numbers", {}, 0},
        {"3.5", "Incorrectly formatted score threshold: 3.5. It must be either an integer or a "
                "linear function in the form: L,b,a for ax + b, a and b must be real numbers",
         {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        CTovinNucleotideOptionsHandle handle;
        EXPECT_EQ(c.error, s_Extract({s_Ref(new CMappingArgs)}, {"-score", c.score}, handle));
        // A row without coefficients expects a fixed cut-off, one with them a linear function.
        // Rows with an error are done after the message check, so nothing is said about their
        // options.
        if (*c.error == '\0' && c.coeffs.empty()) {
            EXPECT_EQ(c.cutoff, handle.GetOptions().GetCutoffScore());
        } else if (*c.error == '\0') {
            EXPECT_EQ(c.coeffs, handle.GetOptions().GetCutoffScoreCoeffs());
        }
    }
    // The default of limit_lookup decides, not the reference type.
    CTovinNucleotideOptionsHandle handle;
    // Naming a transcriptome reference alone leaves the lookup filter on.
    EXPECT_EQ("", s_Extract({s_Ref(new CMappingArgs)}, {"-reftype", "transcriptome"}, handle));
    EXPECT_TRUE(handle.GetOptions().GetLookupDbFilter());
}

TEST(MappingArgs, ReadInput)
{
    // The mapper group consults these options of the query group without declaring them; the
    // strand and the location are there for that reason even though no row sets them.
    class CQuery : public ITovinCmdLineArgs
    {
    public:
        void SetArgumentDescriptions(CArgDescriptions& d) override
        {
            d.AddOptionalKey(kArgQuery, "x", "x", CArgDescriptions::eInputFile);
            d.AddOptionalKey(kArgStrand, "x", "x", CArgDescriptions::eString);
            d.AddOptionalKey(kArgQueryLocation, "x", "x", CArgDescriptions::eString);
        }
    };
    const std::string reads = s_File("reads.fa", ">r\nACGT\n");
    const std::string mates = s_File("reads_2.FQ.GZ", "");
    // Reads count as paired in several ways: fastc and accessions imply it, a mate file implies
    // it, while fastq needs -paired. The format follows -infmt and not the file name, so the row
    // with a mate file ending in FQ.GZ still reports FASTA. The accession list is split at the
    // comma, which gives 2.
    const struct {
        std::vector<std::string> words; CMapperQueryOptionsArgs::EMapperInputFormat format;
        bool paired; size_t accessions; bool mate;
    } cases[] = {
        {{}, CMapperQueryOptionsArgs::eMapFasta, false, 0, false},
        {{"-infmt", "fastc"}, CMapperQueryOptionsArgs::eMapFastc, true, 0, false},
        {{"-infmt", "fastq", "-paired"}, CMapperQueryOptionsArgs::eMapFastq, true, 0, false},
        {{"-query", reads, "-query_mate", mates}, CMapperQueryOptionsArgs::eMapFasta, true, 0,
         true},
        {{"-halvo", "SRR1,SRR2"}, CMapperQueryOptionsArgs::eMapHalvo, true, 2, false},
    };
    for (const auto& c : cases) {
        // front() on an empty vector is undefined, and the first row has no words.
        SCOPED_TRACE(c.words.empty() ? "none" : c.words.front());
        CRef<CMapperQueryOptionsArgs> query(new CMapperQueryOptionsArgs);
        CTovinNucleotideOptionsHandle handle;
        EXPECT_EQ("", s_Extract({s_Ref(new CQuery), s_Ref(query.GetPointer())}, c.words, handle));
        EXPECT_EQ(c.format, query->GetInputFormat());
        EXPECT_EQ(c.paired, query->IsPaired());
        // The parsed state is kept in the group, not in the handle, which is why the test holds on
        // to its own reference.
        EXPECT_EQ(c.accessions, query->GetHalvoAccessions().size());
        EXPECT_EQ(c.mate, query->GetMateInputStream() != nullptr);
    }
}

TEST(MappingArgs, ReportFormats)
{
    for (const char* format : {"asn", "tabular", "sam"}) {
        SCOPED_TRACE(format);
        // Extraction itself sets this variable for some formats, and it belongs to the whole
        // process. A guard for each pass starts without it, so that the value left by "asn" cannot
        // spoil the "tabular" check that follows.
        CEnvGuard merge("MAPPER_NO_OVERLAPPED_HSP_MERGE", nullptr);
        CRef<CMapperFormattingArgs> fmt(new CMapperFormattingArgs);
        EXPECT_EQ("", s_Extract({s_Ref(fmt.GetPointer())},
                                {"-outfmt", format, "-no_unaligned"}));
        const std::string f(format);
        EXPECT_EQ(f == "asn" ? CFormattingArgs::eOutfmt_AsnText
                  : f == "tabular" ? CFormattingArgs::eOutfmt_Tabular
                                   : CFormattingArgs::eOutfmt_Sam,
                  fmt->GetFormattedOutputChoice());
        // Set for asn and sam, left alone for tabular.
        EXPECT_EQ(f != "tabular", getenv("MAPPER_NO_OVERLAPPED_HSP_MERGE") != nullptr);
        // These hold for all three formats: GIs are shown and read ids trimmed without being asked
        // for, and only the unaligned reads were switched off by an option.
        EXPECT_TRUE(fmt->ShowGis());
        EXPECT_FALSE(fmt->PrintUnaligned());
        EXPECT_TRUE(fmt->TrimReadIds());
    }
}

} // namespace
