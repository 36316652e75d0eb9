// Where matrix files and databases are found, in the order users rely on.

#include <algo/tovin/api/path_lookup.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vorn_param.hpp>
#include <util/tables/score_matrices.hpp>
#include <util/util_misc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Checks which place wins when a matrix file or database can be found in several, by adding files
// to a throwaway directory tree step by step and repeating the lookup after each addition. SetUp
// builds the tree, moves the process into its "cwd" directory and installs an application whose
// environment and registry the tests edit; TearDown puts the process back. The working directory,
// the application and the DataPath default are shared by the whole process, so expectations hold
// only between those two calls. Within a test the order of statements matters, as earlier files
// stay in place.
typedef VORN_PARAM_TYPE(VORN, DataPath) TDataPath;

class CTestApp : public CVornApplication
{
public:
    int Run(void) override { return 0; }
    void SetConfig(const std::string& s, const std::string& n, const std::string& v)
    {
        x_SetConfigEntry(s, n, v);
    }
};

/// BLOSUM62 in the text form of a matrix file, from the built-in table.
void WriteBlosum62(const std::string& path)
{
    std::ofstream out(path);
    const VORNSM_PackedMatrix& m = VORNSM_Blosum62;
    const size_t n = strlen(m.symbols);
    out << "#  BLOSUM62\n  ";
    for (size_t j = 0; j < n; ++j)
        out << "  " << m.symbols[j];
    out << "\n";
    for (size_t i = 0; i < n; ++i) {
        out << m.symbols[i];
        // Scores lie in one flat array, row after row: with n symbols, row 2 and column 3 is
        // element 2 * n + 3.
        for (size_t j = 0; j < n; ++j)
            out << " " << m.scores[i * n + j];
        out << "\n";
    }
}

class CPathLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        m_Root = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovin_paths_" + std::to_string(getpid());
        // Parents stand before children because mkdir makes one level at a time; the empty entry
        // makes m_Root itself.
        for (const char* d : {"", "/mat", "/mat/aa", "/mat/nt", "/cwd", "/cwd/data", "/dbs",
                              "/reg", "/datafiles"})
            mkdir((m_Root + d).c_str(), 0700);
        char buf[4096];
        m_OldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir((m_Root + "/cwd").c_str()), 0);
        m_App.reset(new CTestApp);
        // Empty values keep settings from the caller's shell out of the lookups.
        m_App->SetEnvironment("TOVINMAT", "");
        m_App->SetEnvironment("TOVINDB", "");
        TDataPath::SetDefault(m_Root + "/datafiles");
    }
    void TearDown() override
    {
        m_App.reset();
        TDataPath::ResetDefault();
        // The process has to leave the tree before it is deleted, since its working directory lies
        // inside.
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
        std::string cmd = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(0, system(cmd.c_str()));
    }
    // Takes ownership of a malloc'd path and frees it; null becomes "(null)", so a failed lookup
    // compares as ordinary text.
    static std::string Take(char* path)
    {
        std::string s(path ? path : "(null)");
        free(path);
        return s;
    }
    void Touch(const std::string& rel) { std::ofstream(m_Root + rel) << "x"; }

    std::string               m_Root;
    std::string               m_OldCwd;
    std::unique_ptr<CTestApp> m_App;
};

} // namespace

TEST_F(CPathLookup, MatrixOrder)
{
    EXPECT_EQ(Take(TovinFindMatrixPath(nullptr, true)), "(null)");
    EXPECT_EQ(Take(TovinFindMatrixPath("BLOSUM62", true)), "(null)");

    // The relative "data" directory comes last.
    WriteBlosum62(m_Root + "/cwd/data/BLOSUM62");
    EXPECT_EQ(Take(TovinFindMatrixPath("blosum62", true)), "data/");

    // TOVINMAT set to a plain file is ignored.
    Touch("/plain");
    m_App->SetEnvironment("TOVINMAT", m_Root + "/plain");
    EXPECT_EQ(Take(TovinFindMatrixPath("blosum62", true)), "data/");

    // Its "aa" or "nt" subdirectory, by the kind of search.
    m_App->SetEnvironment("TOVINMAT", m_Root + "/mat");
    WriteBlosum62(m_Root + "/mat/aa/BLOSUM62");
    EXPECT_EQ(Take(TovinFindMatrixPath("blosum62", true)), m_Root + "/mat/aa/");
    // The nucleotide search tries "nt", which is still empty, and falls through to "data/".
    EXPECT_EQ(Take(TovinFindMatrixPath("blosum62", false)), "data/");
    WriteBlosum62(m_Root + "/mat/BLOSUM62");
    // Both TOVINMAT itself and its "aa" now hold the file, and the directory itself wins.
    EXPECT_EQ(Take(TovinFindMatrixPath("blosum62", true)), m_Root + "/mat/");

    // The data files win over everything, upper case first.
    WriteBlosum62(m_Root + "/datafiles/BLOSUM62");
    WriteBlosum62(m_Root + "/datafiles/blosum62");
    std::string dir = Take(TovinFindMatrixPath("blosum62", true));
    EXPECT_EQ(dir, m_Root + "/datafiles/");
    std::ifstream in(dir + "BLOSUM62");
    EXPECT_TRUE(in.good());
}

TEST_F(CPathLookup, MatrixNameAsGivenAfterUpperCase)
{
    m_App->SetEnvironment("TOVINMAT", m_Root + "/mat");
    WriteBlosum62(m_Root + "/mat/nt/mixedCase");
    // No MIXEDCASE file exists, so the name as given is tried and found under "nt"; the protein
    // search looks in "aa" and fails.
    EXPECT_EQ(Take(TovinFindMatrixPath("mixedCase", false)), m_Root + "/mat/nt/");
    EXPECT_EQ(Take(TovinFindMatrixPath("mixedCase", true)), "(null)");
}

TEST_F(CPathLookup, MatrixNeedsAnApplicationForItsEnvironment)
{
    m_App->SetEnvironment("TOVINMAT", m_Root + "/mat");
    WriteBlosum62(m_Root + "/mat/BLOSUM62");
    // The file stays on disk, but TOVINMAT was set in the application's environment and goes with
    // it.
    m_App.reset();
    EXPECT_EQ(Take(TovinFindMatrixPath("BLOSUM62", true)), "(null)");
}

TEST_F(CPathLookup, DatabaseOrder)
{
    EXPECT_EQ(FindTovinDbPath(nullptr, true), "");
    EXPECT_EQ(FindTovinDbPath("dom", true), "");

    Touch("/dbs/dom.pin");
    m_App->SetEnvironment("TOVINDB", m_Root + "/dbs");
    EXPECT_EQ(FindTovinDbPath("dom", true), m_Root + "/dbs/");
    // A .pin file answers for protein only, so the same name as nucleotide is not found.
    EXPECT_EQ(FindTovinDbPath("dom", false), "");
    Touch("/dbs/nt.nal");
    EXPECT_EQ(FindTovinDbPath("nt", false), m_Root + "/dbs/");

    // The registry's directory after the environment's.
    Touch("/reg/other.pal");
    m_App->SetConfig("TOVIN", "TOVINDB", m_Root + "/reg/");
    EXPECT_EQ(FindTovinDbPath("other", true), m_Root + "/reg/");

    // The current directory answers with the empty text.
    Touch("/cwd/dom.pin");
    // The same name gave "/dbs/" above; the copy in the current directory now comes first.
    EXPECT_EQ(FindTovinDbPath("dom", true), "");
}
