// The immunoglobulin search's options: defaults, the search directories
// for the auxiliary file and the annotation database, and the germline
// databases, on small databases written for the test.

#include <algo/tovin/tovininput/tovin_args.hpp>

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornfile.hpp>
#include <objmgr/scope.hpp>

#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Every test works in its own directory tree. The germline databases lie in the current directory
// and are found by bare name, while the auxiliary file and the annotation database are found
// through the IGDATA variable. SetUp changes the directory and the environment of the whole
// process, so TearDown has to undo both.
class IgTovinArgs : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        // Each test runs in a process of its own, side by side with the others.
        m_Root = ::testing::TempDir() + "igtovin_args_"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_Cwd = m_Root + "/work";
        m_IgData = m_Root + "/igdata";
        for (const std::string& d : {m_Cwd, m_IgData + "/internal_data/human"})
            CDir(d).CreatePath();
        // Written under the default germline names, so that a run with no options can open all
        // three from the working directory.
        for (const char* gene : {"V", "D", "J"})
            seqdb_test::WriteNucleotideVolume(m_Cwd + "/human_gl_" + std::string(gene),
                                              {seqdb_test::AllAdenine(20)});
        // Only a human annotation database for V is made. A search for mouse therefore gets as far
        // as the lookup and fails there, which PenaltiesAndMissingAnnotation relies on.
        seqdb_test::WriteNucleotideVolume(m_IgData + "/internal_data/human/human_V",
                                          {seqdb_test::AllAdenine(30)});
        std::ofstream(m_IgData + "/human_gl.aux") << "x\n";
        // The old directory must be read before SetCwd, or TearDown would have nowhere to return
        // to.
        m_OldCwd = CDir::GetCwd();
        CDir::SetCwd(m_Cwd);
        setenv("IGDATA", m_IgData.c_str(), 1);
    }
    void TearDown(void) override
    {
        unsetenv("IGDATA");
        CDir::SetCwd(m_OldCwd);
    }

    /// The options of `words`, or the input error met.
    std::string Extract(CIgTovinArgs& ig, const std::vector<std::string>& words)
    {
        // Runs the command line path in two steps: the words are parsed against the descriptions,
        // then the parsed values are turned into options. Only argument and input errors become
        // text; other exceptions pass on to the caller, as GermlineIdListReachesTheDatabase needs.
        CArgDescriptions desc;
        ig.SetArgumentDescriptions(desc);
        // The first entry stands for the program name. The others point into the strings of
        // `words`, which must stay unchanged until CreateArgs is done.
        std::vector<const char*> argv{"prog"};
        for (const std::string& w : words)
            argv.push_back(w.c_str());
        try {
            std::unique_ptr<CArgs> args(
                desc.CreateArgs(CVornArguments(int(argv.size()), argv.data())));
            CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::Create(eTovinn));
            ig.ExtractAlgorithmOptions(*args, handle->SetOptions());
        } catch (const CArgException&) {
            // A fixed word, since the tests only need to know that an argument was refused, not
            // how the parser words it.
            return "args";
        } catch (const CInputException& e) {
            return e.GetMsg();
        }
        return "";
    }

    std::string m_Root, m_Cwd, m_IgData, m_OldCwd;
};

TEST_F(IgTovinArgs, Defaults)
{
    CIgTovinArgs ig;
    ASSERT_EQ("", Extract(ig, {}));
    const CIgTovinOptions& o = *ig.GetIgTovinOptions();
    EXPECT_FALSE(o.m_ProteinSearch);
    EXPECT_EQ("human", o.m_Organism);
    EXPECT_EQ("imgt", o.m_DomainSystem);
    EXPECT_EQ("Ig", o.m_ReceptorType);
    EXPECT_EQ(5, o.m_MinDMatches);
    EXPECT_EQ(-2, o.m_DMismatchPenalty);
    EXPECT_EQ(-2, o.m_JMismatchPenalty);
    EXPECT_EQ(9, o.m_MinVLength);
    EXPECT_EQ(0, o.m_MinJLength);
    for (int n : o.m_NumAlignments)
        EXPECT_EQ(3, n);
    // The reported paths have their links resolved, so the expected ones must be too, or the test
    // would fail where the temporary directory is reached through a link.
    const std::string igdata = CDirEntry::NormalizePath(m_IgData, eLinks_Follow);
    EXPECT_EQ(igdata + "/human_gl.aux", o.m_AuxDataFile);
    EXPECT_EQ(igdata + "/internal_data", o.m_InternalDataDir);
    for (const auto& db : o.m_GermlineDb)
        EXPECT_TRUE(db.NotEmpty());
    // Slot 1 is D and slot 0 is V. The name stays as given, without the directory it was found in.
    EXPECT_EQ("human_gl_D", o.m_GermlineDb[1]->GetDatabaseName());
    EXPECT_TRUE(ig.GetScope().NotEmpty());
}

TEST_F(IgTovinArgs, PenaltiesAndMissingAnnotation)
{
    // D refuses -5 and 0, J already refuses -4, and the organism is matched with case, so "Human"
    // is refused. The last row has valid words but no database behind them, and gives only the
    // start of its message because the rest holds a path.
    const struct { std::vector<std::string> words; const char* error; } cases[] = {
        {{"-D_penalty", "-4", "-J_penalty", "-3"}, ""},
        {{"-D_penalty", "-5"}, "args"},
        {{"-D_penalty", "0"}, "args"},
        {{"-J_penalty", "-4"}, "args"},
        {{"-organism", "Human"}, "args"},
        {{"-ig_seqtype", "TCR", "-organism", "mouse"},
         "Germline annotation database "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front() + " " + c.words[1]);
        CIgTovinArgs ig;
        const std::string error = Extract(ig, c.words);
        EXPECT_EQ(0u, error.find(c.error)) << error;
    }
    // The whole message this time: the receptor type puts "TR" into the name, giving mouse_TR_V,
    // and the path is the resolved one.
    CIgTovinArgs ig;
    EXPECT_EQ("Germline annotation database "
                  + CDirEntry::NormalizePath(m_IgData, eLinks_Follow)
                  + "/internal_data/mouse/mouse_TR_V could not be found in [internal_data] "
                    "directory",
              Extract(ig, {"-ig_seqtype", "TCR", "-organism", "mouse"}));
}

TEST_F(IgTovinArgs, ProteinVariantKnowsOnlyV)
{
    CIgTovinArgs ig(true);
    // Looking at the descriptions is enough here; no arguments are parsed and no database is
    // opened.
    CArgDescriptions desc;
    ig.SetArgumentDescriptions(desc);
    EXPECT_TRUE(desc.Exist(kArgGLDatabase + "V"));
    for (const std::string& name : {kArgGLDatabase + "D", kArgGLDatabase + "J", kArgDPenalty,
                                    kArgMinJLength, kArgTranslate, kArgGLChainType})
        EXPECT_FALSE(desc.Exist(name)) << name;
}

// The id list reaches the database: one without a string index cannot
// take it, and the reader's error passes through.
TEST_F(IgTovinArgs, GermlineIdListReachesTheDatabase)
{
    const std::string list = m_Cwd + "/ids.txt";
    std::ofstream(list) << "lcl|x\n";
    CIgTovinArgs ig;
    try {
        Extract(ig, {"-germline_db_V", m_Cwd + "/human_gl_V", "-germline_db_V_seqidlist", list});
        ADD_FAILURE() << "opened";
    } catch (const CException& e) {
        EXPECT_NE(std::string::npos, e.GetMsg().find("SI list specified")) << e.GetMsg();
    }
    // The same database without the list opens, which ties the error above to the list and not to
    // the path.
    CIgTovinArgs plain;
    ASSERT_EQ("", Extract(plain, {"-germline_db_V", m_Cwd + "/human_gl_V"}));
    EXPECT_EQ(m_Cwd + "/human_gl_V",
              plain.GetIgTovinOptions()->m_GermlineDb[0]->GetDatabaseName());
}

} // namespace
