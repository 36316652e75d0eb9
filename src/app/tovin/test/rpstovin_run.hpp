// Runs the built program in a private copy of the example database, as a
// user runs it, with query lookups off.
#ifndef APP_TOVIN_TEST___RPSTOVIN_RUN__HPP
#define APP_TOVIN_TEST___RPSTOVIN_RUN__HPP

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace rpstovin_test {

namespace fs = std::filesystem;

struct SResult {
    int         status = -1;
    std::string out;
    std::string err;
};

inline std::string s_Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void s_Put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string s_Quote(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class CRpsTovinRun : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        m_Dir = fs::temp_directory_path()
                / ("rpstovin_run_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        for (const auto& entry : fs::directory_iterator(EXAMPLE_DIR))
            fs::copy_file(entry.path(), m_Dir / entry.path().filename());
        // Queries are never looked up anywhere.
        s_Put(m_Dir / "rpstovin.ini", "[TOVIN]\nDATA_LOADERS=none\n");
    }
    void TearDown(void) override { fs::remove_all(m_Dir); }

    /// The program in the test directory; `env` is prefixed as NAME=value,
    /// `input` (when not empty) is its standard input.
    SResult Run(const std::vector<std::string>& args, const std::string& env = "",
                const std::string& input = "")
    {
        std::string cmd = "cd " + s_Quote(m_Dir.string()) + " && env -u TOVINDB -u BATCH_SIZE HOME="
                          + s_Quote(m_Dir.string()) + " VORN_DONT_USE_VORNRC=1 " + env + " "
                          + s_Quote(RPSTOVIN_PATH);
        for (const std::string& a : args)
            cmd += " " + s_Quote(a);
        cmd += " >run.out 2>run.err";
        if (!input.empty())
            cmd += " <" + s_Quote(input);
        SResult r;
        const int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = s_Slurp(m_Dir / "run.out");
        r.err = s_Slurp(m_Dir / "run.err");
        return r;
    }

    fs::path m_Dir;
};

}  // namespace rpstovin_test

#endif
