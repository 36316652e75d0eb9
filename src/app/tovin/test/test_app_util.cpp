// The program's small helpers: the empty-input test, the command-line text,
// the multi-file report check, -subject, PSSM statistics and batch sizes.
#include <app/tovin/tovin_app_util.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// A stream that cannot tell its position, like a pipe; it counts reads.
class CPipeBuf : public std::streambuf {
public:
    explicit CPipeBuf(const std::string& text) : m_Text(text) {}
    // Also counts the call that meets the end of the text, so even an empty text gives 1 as soon
    // as anything is read.
    int reads = 0;

protected:
    // Only reading is overridden. The base class answers every seek with -1, so tellg on a stream
    // over this buffer fails as it does on a pipe.
    int_type underflow() override
    {
        ++reads;
        if (m_Pos >= m_Text.size())
            return traits_type::eof();
        // The get area is a single character, so the buffer comes back here for each next one and
        // no read goes uncounted. The pointers stay valid because m_Text is the object's own copy
        // and is not changed after construction.
        setg(&m_Text[m_Pos], &m_Text[m_Pos], &m_Text[m_Pos] + 1);
        ++m_Pos;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string m_Text;
    size_t m_Pos = 0;
};

}  // namespace

TEST(AppUtil, IsIStreamEmpty)
{
    struct {
        const char* text;
        bool empty;
    } cases[] = {
        {"", true}, {" \n\t\n  \r\n", true}, {"\n\n>q1\nMKV\n", false}, {"M", false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(IsIStreamEmpty(in), c.empty) << '"' << c.text << '"';
        if (!c.empty) {
            // The reader starts where it would have without the test.
            EXPECT_TRUE(in.good());
            // Stream buffer iterators take raw characters. Reading with >> would skip the leading
            // line breaks of the third case and hide a wrong start position.
            std::string rest((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(rest, c.text);
        }
    }
    // A stream read from the middle goes back to its position.
    std::istringstream in("skip  >q\n");
    // Extraction stops at the blank after "skip", at offset 4, so both blanks belong to the
    // expected rest.
    std::string word;
    in >> word;
    EXPECT_FALSE(IsIStreamEmpty(in));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "  >q\n");

    CPipeBuf empty_pipe("");
    std::istream pipe(&empty_pipe);
    // The text is empty, yet the answer is false: without a position to return to, the helper does
    // not look. The zero read count shows that nothing was taken from the pipe.
    EXPECT_FALSE(IsIStreamEmpty(pipe));
    EXPECT_EQ(empty_pipe.reads, 0);
}

TEST(AppUtil, GetCmdlineArgsEndsEveryArgumentWithABlank)
{
    // "c d" is one argument with a blank inside. The joined text adds no quotes, so it cannot be
    // split back into the same arguments.
    const char* argv[] = {"a", "-b", "c d"};
    EXPECT_EQ(GetCmdlineArgs(CVornArguments(3, argv)), "a -b c d ");
    const char* one[] = {"rpstovin"};
    EXPECT_EQ(GetCmdlineArgs(CVornArguments(1, one)), "rpstovin ");
}

TEST(AppUtil, UseXInclude)
{
    struct {
        CFormattingArgs::EOutputFormat format;
        const char* out;
        bool result;
        // When this is set, the call must throw with this message and result is not looked at;
        // null means that the returned value is compared.
        const char* error;
    } cases[] = {
        {CFormattingArgs::eOutfmt_JsonFiles, "-", false, "Please provide a file name for outfmt 13."},
        {CFormattingArgs::eOutfmt_Xml2Files, "-", false, "Please provide a file name for outfmt 14."},
        {CFormattingArgs::eOutfmt_JsonFiles, "report", true, nullptr},
        {CFormattingArgs::eOutfmt_Xml2Files, "a/b.xml", true, nullptr},
        {CFormattingArgs::eOutfmt_Tabular, "-", false, nullptr},
        {CFormattingArgs::eOutfmt_JsonSingle, "out.json", false, nullptr},
    };
    for (const auto& c : cases) {
        // The format as the formatting options read it from a command line.
        CFormattingArgs formatting;
        std::unique_ptr<CArgDescriptions> desc(new CArgDescriptions);
        // The descriptions must be filled before CreateArgs, which parses the command line against
        // them.
        formatting.SetArgumentDescriptions(*desc);
        // Kept in a named string because argv holds a bare pointer into it, which must last
        // through the parsing.
        const std::string number = std::to_string(int(c.format));
        const char* argv[] = {"prog", "-outfmt", number.c_str()};
        std::unique_ptr<CArgs> args(desc->CreateArgs(CVornArguments(3, argv)));
        CRef<CTovinOptionsHandle> opts(CTovinOptionsFactory::CreateTask("rpstovin"));
        formatting.ExtractAlgorithmOptions(*args, opts->SetOptions());
        // Checks the set-up itself: if the number were read as another format, the checks below
        // would pass or fail for the wrong case.
        ASSERT_EQ(formatting.GetFormattedOutputChoice(), c.format);
        if (c.error) {
            // Caught by hand because both the error code and the message are compared, not just
            // the exception's type.
            try {
                UseXInclude(formatting, c.out);
                ADD_FAILURE() << c.format << " to " << c.out;
            } catch (const CInputException& e) {
                EXPECT_EQ(e.GetErrCode(), CInputException::eEmptyUserInput);
                EXPECT_EQ(e.GetMsg(), c.error);
            }
        } else {
            EXPECT_EQ(UseXInclude(formatting, c.out), c.result) << c.format << " " << c.out;
        }
    }
}

TEST(AppUtil, GetSubjectFile)
{
    // The arguments come by value so that the program name can be put in front. With declare false
    // the parser has no "subject" key at all, which differs from a declared key that was not
    // given; both must come to an empty name.
    auto parse = [](bool declare, std::vector<const char*> argv) {
        CArgDescriptions desc;
        if (declare)
            desc.AddOptionalKey("subject", "file", "Subject sequences", CArgDescriptions::eString);
        argv.insert(argv.begin(), "prog");
        return std::unique_ptr<CArgs>(
            desc.CreateArgs(CVornArguments(static_cast<int>(argv.size()), argv.data())));
    };
    EXPECT_EQ(GetSubjectFile(*parse(true, {"-subject", "s.fa"})), "s.fa");
    EXPECT_EQ(GetSubjectFile(*parse(true, {})), "");
    EXPECT_EQ(GetSubjectFile(*parse(false, {})), "");
}

TEST(AppUtil, ExtractPssmAncillaryDataPairsUngappedWithGapped)
{
    // The six numbers all differ, so a value put in the wrong field or the wrong block shows up.
    objects::CPssmWithParameters pssm;
    objects::CPssmFinalData& data = pssm.SetPssm().SetFinalData();
    data.SetLambda(0.267);
    data.SetKappa(0.041);
    data.SetH(0.14);
    data.SetLambdaUngapped(0.318);
    data.SetKappaUngapped(0.134);
    data.SetHUngapped(0.401);
    CRef<CTovinAncillaryData> stats = ExtractPssmAncillaryData(pssm);
    // Stops the test here if either block is null, since the lines below dereference both.
    ASSERT_TRUE(stats->GetPsiUngappedKarlinBlk() && stats->GetPsiGappedKarlinBlk());
    EXPECT_DOUBLE_EQ(stats->GetPsiUngappedKarlinBlk()->lambda, 0.318);
    EXPECT_DOUBLE_EQ(stats->GetPsiUngappedKarlinBlk()->k, 0.134);
    EXPECT_DOUBLE_EQ(stats->GetPsiUngappedKarlinBlk()->h, 0.401);
    EXPECT_DOUBLE_EQ(stats->GetPsiGappedKarlinBlk()->lambda, 0.267);
    EXPECT_DOUBLE_EQ(stats->GetPsiGappedKarlinBlk()->k, 0.041);
    EXPECT_DOUBLE_EQ(stats->GetPsiGappedKarlinBlk()->h, 0.14);
    EXPECT_EQ(stats->GetSearchSpace(), 0);
}

TEST(AppUtil, BatchSizeMixer)
{
    // Target 100 hits, mixing weight 0.3: hits + 1 per unit of size.
    CBatchSizeMixer mixer(100, 1000, 10, 5000, 0.3);
    // (99 + 1) / 1000 is 0.1, and 100 / 0.1 gives 1000. There is no earlier ratio yet, so this one
    // is taken unmixed.
    EXPECT_EQ(mixer.GetBatchSize(99), 1000);  // ratio 0.1
    EXPECT_EQ(mixer.GetBatchSize(199), 769);  // 0.3 * 0.2 + 0.7 * 0.1 = 0.13
    EXPECT_EQ(mixer.GetBatchSize(-1), 769);   // no news, no change
    // The new ratio divides by the size last returned, 769, not by the starting size: the mix is
    // about 0.0914, and 100 / 0.0914 gives 1094.
    EXPECT_EQ(mixer.GetBatchSize(0), 1094);   // 0.3 / 769 + 0.7 * 0.13

    CBatchSizeMixer clamped(100, 1000, 10, 5000, 0.3);
    EXPECT_EQ(clamped.GetBatchSize(0), 5000);  // 100 / 0.001, above the largest
    // The clamp dropped the history: the next ratio (10) is taken alone,
    // where mixing in 0.001 would give 33.
    EXPECT_EQ(clamped.GetBatchSize(49999), 10);

    CBatchSizeMixer too_big(100, 9000, 10, 5000);
    // -1 brings no new ratio, so the answer shows that the starting size itself is brought down
    // from 9000 to the largest.
    EXPECT_EQ(too_big.GetBatchSize(-1), 5000);

    // A size beyond int comes back as the largest, not as garbage.
    CBatchSizeMixer huge(1000000000, 2000000000, 1, INT_MAX);
    // The ratio is 1 / 2000000000, so the size works out near 2e18, far beyond INT_MAX; the limit
    // has to apply before the conversion to int.
    EXPECT_EQ(huge.GetBatchSize(0), INT_MAX);
}
