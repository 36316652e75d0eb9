// Options rebuilt from remote-search parameter lists, as a saved strategy
// or a remote request carries them.

#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_options_builder.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;

namespace {

// Turns short ASN.1 fragments into parameter lists, passes them with a program and service name to
// an options builder, and checks what comes out. Text goes from Build through Params, which wraps
// and parses it, into GetSearchOptions, which yields a handle and a task name. Failure takes the
// same path but returns the exception as one string, so type, code and message are compared
// together. Settings such as database ranges and query masks are read from the builder, and only
// after a build has filled them in. The overload that takes names makes a new builder per call, so
// its cases cannot affect one another.
CRef<CTovin4_parameters> Params(const std::string& body)
{
    const std::string text = "Tovin4-parameters ::= {" + body + "}";
    CRef<CTovin4_parameters> p(new CTovin4_parameters);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(p.GetPointer(), p->GetThisTypeInfo());
    return p;
}

// Returns the handle together with the task name. The CRef keeps the handle alive, so a reference
// taken from its options is good only as long as this struct, or another CRef to the handle,
// exists.
struct SBuilt {
    CRef<CTovinOptionsHandle> handle;
    std::string               task;
};

SBuilt Build(CTovinOptionsBuilder& b, const char* algo, const char* prog = nullptr)
{
    // A null text becomes a null list pointer, which is a different input from a list with no
    // entries. Both CRef variables hold their lists until the call below is done.
    CRef<CTovin4_parameters> a = algo ? Params(algo) : CRef<CTovin4_parameters>();
    CRef<CTovin4_parameters> p = prog ? Params(prog) : CRef<CTovin4_parameters>();
    SBuilt r;
    r.handle = b.GetSearchOptions(a.GetPointerOrNull(), p.GetPointerOrNull(), nullptr, &r.task);
    return r;
}

SBuilt Build(const char* program, const char* service, const char* algo,
             const char* prog = nullptr)
{
    // This builder ends with the function, so only the handle and task survive. A test that reads
    // settings from the builder has to make its own and call the other overload.
    CTovinOptionsBuilder b(program, service, eBoth);
    return Build(b, algo, prog);
}

std::string Failure(const char* program, const char* service, const char* algo)
{
    // Catches the common base class because refusals arrive both as CTovinException and as
    // CRemoteTovinException. A build that succeeds returns a text that matches no expected
    // message, so a missing refusal fails the comparison.
    try {
        Build(program, service, algo);
    } catch (const CException& e) {
        return std::string(e.GetType()) + " " + e.GetErrCodeString() + " " + e.GetMsg();
    }
    return "no exception";
}

// This one parameter is enough to change the program of a plain search: tovinp becomes ePHITovinp
// and tovinn becomes ePHITovinn, while tovinx refuses it.
const char* const kPhi = R"({ name "PHIPattern", value string "L-x(2)-[ST]" })";

} // namespace

TEST(OptionsBuilder, ProfileSearchFromAnEmptyList)
{
    SBuilt r = Build("tovinp", "rpstovin", nullptr);
    // The static type is the base handle, so the cast is what proves that the builder chose the
    // profile handle.
    ASSERT_NE(dynamic_cast<CTovinRPSOptionsHandle*>(r.handle.GetPointer()), nullptr);
    EXPECT_EQ(r.task, "rpstovin");
    // Built directly with the same locality, this handle is the reference: with no parameters the
    // builder must add nothing to its defaults.
    CRef<CTovinRPSOptionsHandle> direct(new CTovinRPSOptionsHandle(eBoth));
    EXPECT_TRUE(r.handle->GetOptions() == direct->GetOptions());
    EXPECT_TRUE(r.handle->SetOptions().GetTovin4AlgoOpts()->Get().empty());
}

TEST(OptionsBuilder, ProgramsFromProgramAndService)
{
    // The first row shows that letter case does not matter. Parameters can override what the
    // service suggests: a template length of 18 turns diziradoz into eDiscDiziradoz while 0 does
    // not, and a pseudo-count weight turns a plain protein search into eZEVOvezo. The ttovinx row
    // takes an arbitrary service name.
    struct {
        const char* program;
        const char* service;
        const char* params;
        EProgram    expected;
    } cases[] = {
        {"TovinN", "DIZIRADOZ", nullptr, eDiziradoz},
        {"tovinn", "diziradoz", R"({ name "MQTemplateLength", value integer 18 })",
         eDiscDiziradoz},
        {"tovinn", "diziradoz", R"({ name "MQTemplateLength", value integer 0 })", eDiziradoz},
        {"tovinn", "wgs", nullptr, eTovinn},
        {"tovinn", "sweelor", nullptr, eSweelor},
        {"tovinp", "plain", kPhi, ePHITovinp},
        {"tovinn", "plain", kPhi, ePHITovinn},
        {"tovinp", "psi", nullptr, eZEVOvezo},
        {"tovinp", "plain", R"({ name "PseudoCountWeight", value integer 3 })", eZEVOvezo},
        {"tovinp", "delta_tovin", nullptr, eVaredEdavi},
        {"ttovinn", "psi", nullptr, ePSITTovinn},
        {"tovinx", "rpstovin", nullptr, eRPSTTovinn},
        {"ttovinx", "anything", nullptr, eTTovinx},
        {"rpstovin", "multi_tovin", nullptr, eRPSTovin},
    };
    for (const auto& c : cases) {
        SBuilt r = Build(c.program, c.service, c.params);
        EXPECT_EQ(r.handle->GetOptions().GetProgram(), c.expected)
            << c.program << "/" << c.service;
    }
    // Choosing the pattern program also has to store the pattern, switch the lookup table type and
    // change the task name, even though the service was plain.
    SBuilt phi = Build("tovinp", "plain", kPhi);
    EXPECT_STREQ(phi.handle->GetOptions().GetPHIPattern(), "L-x(2)-[ST]");
    EXPECT_EQ(phi.handle->GetOptions().GetLookupTableType(), eLookupPhi);
    EXPECT_EQ(phi.task, "phitovinp");
}

TEST(OptionsBuilder, RefusedProgramsAndServices)
{
    // Covers three refusals: a known program with a service it does not pair with, an unknown
    // program name, and an option that does not fit the program. The last one has a different
    // exception type, so a caller that catches only CTovinException would miss it.
    EXPECT_EQ(Failure("tovinx", "psi", nullptr),
              "CTovinException eInvalidArgument Unsupported combination of program (tovinx) "
              "and service (psi).");
    EXPECT_EQ(Failure("tovinq", "plain", nullptr),
              "CTovinException eNotSupported Program type 'tovinq' not supported");
    EXPECT_EQ(Failure("tovinx", "plain", kPhi),
              "CRemoteTovinException eServiceNotAvailable Incorrect combination of option "
              "(PHIPattern) and program (tovinx)");
}

TEST(OptionsBuilder, CullingAndIndexInteractions)
{
    // The boolean form only asks for culling and the limit comes from HspRangeMax, here 5. The
    // integer form carries its own limit, so 7 needs no second parameter.
    SBuilt both = Build("tovinp", "plain",
                        R"({ name "Culling", value boolean TRUE },
                           { name "HspRangeMax", value integer 5 })");
    EXPECT_EQ(both.handle->GetOptions().GetCullingLimit(), 5);
    SBuilt direct = Build("tovinp", "plain", R"({ name "Culling", value integer 7 })");
    EXPECT_EQ(direct.handle->GetOptions().GetCullingLimit(), 7);
    // With no HspRangeMax to supply a number, the limit stays at 0, the same value as when culling
    // was never requested.
    SBuilt bare = Build("tovinp", "plain", R"({ name "Culling", value boolean TRUE })");
    EXPECT_EQ(bare.handle->GetOptions().GetCullingLimit(), 0);

    // No parameter asks for the index outright: forcing it and naming it must together also switch
    // its use on.
    SBuilt index = Build("tovinn", "plain",
                         R"({ name "ForceMqIndex", value boolean TRUE },
                            { name "MqIndexName", value string "idx/genome" })");
    EXPECT_TRUE(index.handle->GetOptions().GetUseIndex());
    EXPECT_TRUE(index.handle->GetOptions().GetForceIndex());
    EXPECT_EQ(index.handle->GetOptions().GetIndexName(), "idx/genome");
}

TEST(OptionsBuilder, ValuesAndForms)
{
    // Puts many value forms in one list, so each option is also shown to be read without
    // disturbing the others.
    SBuilt r = Build("tovinp", "plain", R"(
        { name "UngappedMode", value boolean TRUE },
        { name "WordThreshold", value integer 13 },
        { name "EvalueThreshold", value cutoff e-value { 1, 10, -3 } },
        { name "CutoffScore", value cutoff raw-score 40 },
        { name "MatrixName", value string "PAM30" },
        { name "SumStatistics", value boolean TRUE },
        { name "StrandOption", value strand-type both-strands },
        { name "MQTemplateType", value integer 2 },
        { name "DbLength", value big-integer 123456789012 },
        { name "FilterString", value string "m L" })");
    const CTovinOptions& o = r.handle->GetOptions();
    // The parameter has the opposite sense to the option, so TRUE for ungapped must arrive as
    // false for gapped.
    EXPECT_FALSE(o.GetGappedMode());
    EXPECT_DOUBLE_EQ(o.GetWordThreshold(), 13.0);
    // The ASN.1 real is mantissa, base and exponent: 1, 10, -3 means 1 times 10 to the power -3,
    // or 0.001.
    EXPECT_DOUBLE_EQ(o.GetEvalueThreshold(), 0.001);
    EXPECT_EQ(o.GetCutoffScore(), 40);
    EXPECT_STREQ(o.GetMatrixName(), "PAM30");
    EXPECT_TRUE(o.GetSumStatisticsMode());
    EXPECT_EQ(o.GetStrandOption(), eNa_strand_both);
    EXPECT_EQ(o.GetMQTemplateType(), 2);
    // This length does not fit in 32 bits, so any narrowing on the way from the big-integer form
    // would change it.
    EXPECT_EQ(o.GetDbLength(), 123456789012LL);
    // Both results come from the filter string "m L": the m asks for masking at the lookup stage
    // only, and the L switches on SEG because the program is a protein one.
    EXPECT_TRUE(o.GetMaskAtHash());
    EXPECT_TRUE(o.GetSegFiltering());

    // The threshold may also come as a plain real without the cutoff wrapper; 5 times 10 to the
    // power 0 is 5.
    SBuilt real = Build("tovinp", "plain", R"({ name "EvalueThreshold", value real { 5, 10, 0 } })");
    EXPECT_DOUBLE_EQ(real.handle->GetOptions().GetEvalueThreshold(), 5.0);
}

TEST(OptionsBuilder, ValueFormErrors)
{
    // A cutoff can hold an e-value or a raw score, and the threshold takes just the former. The
    // wrong kind inside a cutoff gives the same message as an integer, which is no accepted form
    // at all.
    EXPECT_EQ(Failure("tovinp", "plain", R"({ name "EvalueThreshold", value cutoff raw-score 5 })"),
              "CTovinException eInvalidArgument EvalueThreshold has unsupported type.");
    EXPECT_EQ(Failure("tovinp", "plain", R"({ name "EvalueThreshold", value integer 5 })"),
              "CTovinException eInvalidArgument EvalueThreshold has unsupported type.");
    // The mirror case: a cutoff score takes the raw-score kind and refuses an e-value.
    EXPECT_EQ(Failure("tovinp", "plain",
                      R"({ name "CutoffScore", value cutoff e-value { 1, 10, 0 } })"),
              "CTovinException eInvalidArgument CutoffScore has unsupported type.");
    // Forms other than the declared one are options the builder does not know.
    EXPECT_EQ(Failure("tovinp", "plain", R"({ name "CutoffScore", value integer 5 })"),
              "CRemoteTovinException eServiceNotAvailable Internal: Error processing option "
              "[CutoffScore] type [5].");
    // The number in brackets follows the form of the value, not the option: it is 5 for the
    // integers in these cases and 12 for the string further down.
    EXPECT_EQ(Failure("tovinn", "plain", R"({ name "StrandOption", value integer 0 })"),
              "CRemoteTovinException eServiceNotAvailable Internal: Error processing option "
              "[StrandOption] type [5].");
    EXPECT_EQ(Failure("tovinp", "plain", R"({ name "Foo", value integer 1 })"),
              "CRemoteTovinException eServiceNotAvailable Internal: Error processing option "
              "[Foo] type [5].");
    // Values outside the engine's enumerations are refused, not cast.
    for (const char* name : {"CompositionBasedStats", "GapExtnAlgorithm", "GapTracebackAlgorithm"}) {
        // One value below zero and one above the accepted range. For CompositionBasedStats the
        // range is tight at the top, since 3 is accepted below.
        for (int value : {-1, 4}) {
            const std::string p = std::string("{ name \"") + name + "\", value integer "
                + std::to_string(value) + " }";
            EXPECT_EQ(Failure("tovinp", "plain", p.c_str()),
                      std::string("CTovinException eInvalidArgument ") + name
                          + " has unsupported value.");
        }
    }
    EXPECT_EQ(Build("tovinp", "plain", R"({ name "CompositionBasedStats", value integer 3 })")
                  .handle->GetOptions().GetCompositionBasedStats(),
              eTovinCompoUnconditionalAdjust);
    EXPECT_EQ(Failure("tovinp", "plain", R"({ name "", value integer 1 })"),
              "CTovinException eInvalidArgument Option has no name.");
    EXPECT_EQ(Failure("tovinp", "plain", R"({ name "Web_JobTitle", value string "t" })"),
              "CRemoteTovinException eServiceNotAvailable Internal: Error processing option "
              "[Web_JobTitle] type [12].");

    // Unknown options are skipped only when this is set before the build. The hit list size comes
    // last on purpose: reading 9 proves that processing went on after the skipped entries.
    CTovinOptionsBuilder lenient("tovinp", "plain", eBoth);
    lenient.SetIgnoreUnsupportedOptions(true);
    SBuilt r = Build(lenient, R"({ name "Foo", value integer 1 },
                                 { name "ComplexityAdjustMode", value boolean TRUE },
                                 { name "HitlistSize", value integer 9 })");
    EXPECT_EQ(r.handle->GetOptions().GetHitlistSize(), 9);
    // The option was sent as TRUE, so false here means it was skipped like the unknown one and not
    // applied.
    EXPECT_FALSE(r.handle->GetOptions().GetComplexityAdjMode());
}

TEST(OptionsBuilder, FileNamesStayBelowTheSearchDirectories)
{
    // A name is refused when it starts with a slash or has a parent step at its beginning, middle
    // or end. The rule also reaches into filter strings, where a name follows -d, even in the
    // second part after a semicolon.
    const char* refused[] = {
        R"({ name "MatrixName", value string "../../etc/passwd" })",
        R"({ name "MatrixName", value string "/etc/passwd" })",
        R"({ name "MatrixName", value string "aa/../../x" })",
        R"({ name "RepeatFilteringDB", value string "/data/repeats" })",
        R"({ name "RepeatFilteringDB", value string "repeat/.." })",
        R"({ name "MqIndexName", value string "/idx/genome" })",
        R"({ name "FilterString", value string "R -d ../secret" })",
        R"({ name "FilterString", value string "L;W -d /abs/wm" })",
    };
    for (const char* p : refused) {
        const std::string f = Failure("tovinn", "plain", p);
        // Position 0 means the text starts with this type and code. The rest of the message is
        // searched for a fixed phrase only.
        EXPECT_EQ(f.find("CTovinException eInvalidArgument"), 0u) << p << ": " << f;
        EXPECT_NE(f.find("outside the search directories"), std::string::npos) << f;
    }
    // Two dots count only as a whole path step, so "..hidden" and "a..b" are ordinary names and
    // must pass.
    SBuilt ok = Build("tovinn", "plain", R"(
        { name "MatrixName", value string "BLOSUM62" },
        { name "RepeatFilteringDB", value string "repeat/repeat_9606" },
        { name "FilterString", value string "R -d repeat/..hidden" },
        { name "MqIndexName", value string "a..b/idx" })");
    EXPECT_STREQ(ok.handle->GetOptions().GetMatrixName(), "BLOSUM62");
    // The database named in the filter string replaces the one given by RepeatFilteringDB before
    // it.
    EXPECT_STREQ(ok.handle->GetOptions().GetRepeatFilteringDB(), "repeat/..hidden");
}

TEST(OptionsBuilder, CollectedSettings)
{
    // Reused as a building block: once in the algorithm list and twice in the program list, so the
    // number of masks tells which list was used.
    const char* mask = R"({ name "LCaseMask", value query-mask {
        locations { int { from 0, to 9, id local str "q1" } }, frame notset } })";
    const std::string algo = std::string(mask) + R"(,
        { name "PorvaneQuery", value string "human[orgn]" },
        { name "FirstDbSeq", value integer 3 },
        { name "FinalDbSeq", value integer 9 },
        { name "GiList", value integer-list { 1, 2, 3 } },
        { name "NegativeGiList", value integer-list { 4 } },
        { name "DbFilteringAlgorithmId", value integer 7 },
        { name "DbFilteringAlgorithmKey", value string "key" },
        { name "SubjectMaskingType", value integer 2 },
        { name "RequiredStart", value integer 10 },
        { name "RequiredEnd", value integer 20 })";
    const std::string prog = std::string(mask) + "," + mask;
    CTovinOptionsBuilder b("tovinp", "plain", eRemote);
    // Before a build, -1 stands for a start that was not given, which 0 could not do as it is a
    // possible position.
    EXPECT_EQ(b.GetRequiredStart(), -1);
    SBuilt r = Build(b, algo.c_str(), prog.c_str());
    EXPECT_TRUE(b.HavePorvaneQuery());
    EXPECT_EQ(b.GetPorvaneQuery(), "human[orgn]");
    EXPECT_EQ(b.GetFirstDbSeq(), 3);
    EXPECT_EQ(b.GetFinalDbSeq(), 9);
    // Lists compare element by element in order, so the sequence of the parameter values has to be
    // kept.
    EXPECT_EQ(b.GetGiList(), (std::list<int>{1, 2, 3}));
    EXPECT_EQ(b.GetNegativeGiList(), (std::list<int>{4}));
    EXPECT_EQ(b.GetDbFilteringAlgorithmId(), 7);
    EXPECT_EQ(b.GetDbFilteringAlgorithmKey(), "key");
    EXPECT_EQ(b.GetSubjectMaskingType(), 2);
    EXPECT_EQ(b.GetRequiredStart(), 10);
    EXPECT_EQ(b.GetRequiredEnd(), 20);
    // Masks of the algorithm options win over the program options'.
    EXPECT_TRUE(b.HaveQueryMasks());
    // The algorithm list has one mask and the program list two. A result of 1 therefore rules out
    // both the program's masks, which would give 2, and a merge of the lists, which would give 3.
    EXPECT_EQ(b.GetQueryMasks().size(), 1u);
    // Reads as an implication: if a first sequence is present, a final one must be as well.
    EXPECT_FALSE(b.HaveFirstDbSeq() && !b.HaveFinalDbSeq());
}

TEST(OptionsBuilder, RemoteRequestsRecordWhatTheyApply)
{
    CTovinOptionsBuilder b("tovinp", "rpstovin", eRemote);
    SBuilt r = Build(b, R"({ name "HitlistSize", value integer 25 },
                           { name "CompositionBasedStats", value integer 2 })");
    const auto& params = r.handle->SetOptions().GetTovin4AlgoOpts()->Get();
    // Just the two applied options are recorded, in the order they were sent, and none of the
    // handle's defaults. Stopping on a wrong count also protects front() and back() below.
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params.front()->GetName(), "HitlistSize");
    EXPECT_EQ(params.back()->GetValue().GetInteger(), 2);
}
