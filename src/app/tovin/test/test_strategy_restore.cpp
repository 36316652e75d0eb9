// A saved strategy whose query is a PSSM restores into the option sets of
// the programs that take one, and is refused by every other set.
#include <app/tovin/tovin_strategy.hpp>

#include <algo/tovin/api/search_strategy.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/tovininput/rpstovin_args.hpp>
#include <algo/tovin/tovininput/zevovezo_args.hpp>
#include <corelib/vornenv.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/names.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Gives the text of a request with a matrix query, a database and one format option holding the
// number 4. Program and service are the parts the tests vary. The option's name is asked from the
// library and not written out, so the text follows the name that the reader expects.
std::string s_Strategy(const std::string& program, const std::string& service)
{
    std::string scores;
    // 28 rows by 3 columns need 84 scores, and the numbers in the text below must agree with this
    // loop.
    for (int i = 0; i < 28 * 3; ++i)
        scores += (i ? ", " : "") + std::string("1");
    return "Tovin4-request ::= { body queue-search { program \"" + program + "\", service \""
           + service + "\", queries pssm { pssm { isProtein TRUE, numRows 28, numColumns 3, "
           "query seq { id { local str \"q\" }, inst { repr raw, mol aa, length 3, seq-data "
           "iupacaa \"ACD\" } }, finalData { scores { " + scores + " }, lambda { 3, 10, -1 }, "
           "kappa { 1, 10, -1 }, h { 4, 10, -1 } } } }, subject database \"nr\", "
           "format-options { { name \"" + objects::CTovin4Field::GetName(objects::eTovinOpt_WebStepNumber)
           + "\", value integer 4 } } } }\n";
}

// Passes the text through a real file and the set's own argument descriptions, as a program start
// would, and gives back what RecoverSearchStrategy returns. It has to be called from within a
// running test, whose name it uses.
bool s_Recover(CTovinAppArgs& set, const std::string& text)
{
    // The name of the running test is part of the path, so tests that run at the same time in
    // separate processes do not overwrite each other's strategy.
    const std::string path = ::testing::TempDir() + "strategy_restore_"
        + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".asn";
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before it is read below.
    std::ofstream(path, std::ios::binary) << text;
    std::unique_ptr<CArgDescriptions> desc(set.SetCommandLine());
    // Three entries, matching the count given to CVornArguments. The pointer into `path` stays
    // good because `path` lives until the function returns.
    const char* argv[] = {"prog", "-import_search_strategy", path.c_str()};
    std::unique_ptr<CArgs> args(desc->CreateArgs(CVornArguments(3, argv)));
    return RecoverSearchStrategy(*args, &set);
}

TEST(StrategyRestore, IteratedSearchTakesPssmAndIterations)
{
    // The 4 is the value that s_Strategy puts into the format options, and 28 its number of matrix
    // rows. The two assertions come first because the later lines use the matrix.
    CZevOvezoAppArgs set;
    ASSERT_TRUE(s_Recover(set, s_Strategy("tovinp", "psi")));
    ASSERT_TRUE(set.GetInputPssm().NotEmpty());
    EXPECT_EQ(28, set.GetInputPssm()->GetPssm().GetNumRows());
    EXPECT_EQ(4u, set.GetNumberOfIterations());
}

TEST(StrategyRestore, TranslatedSearchTakesThePssm)
{
    // The service is the same as in the test above but the program differs, and this set has to
    // accept that pair.
    CTtovinnAppArgs set;
    ASSERT_TRUE(s_Recover(set, s_Strategy("ttovinn", "psi")));
    EXPECT_TRUE(set.GetInputPssm().NotEmpty());
}

TEST(StrategyRestore, OtherSetsRefuseThePssm)
{
    CRPSTovinAppArgs set;
    // The refusal is an exception and not a false return, so the result of the call is ignored and
    // getting past it counts as the failure. An exception of another type is not caught here and
    // fails the test through gtest.
    try {
        s_Recover(set, s_Strategy("tovinp", "psi"));
        ADD_FAILURE() << "restored";
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eNotSupported, e.GetErrCode());
        // The name expected is zevovezo, for a strategy of tovinp and psi, although the option set
        // is CRPSTovinAppArgs.
        EXPECT_EQ("PSSM found in saved strategy, but not supported for zevovezo", e.GetMsg());
    }
}

} // namespace
