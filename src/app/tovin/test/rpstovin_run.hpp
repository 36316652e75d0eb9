#ifndef APP_TOVIN_TEST___RPSTOVIN_RUN__HPP
#define APP_TOVIN_TEST___RPSTOVIN_RUN__HPP

// The built program (RPSTOVIN_PATH) run as a user runs it, for the tests of
// its runs.

#include "child_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vorn_test {

/// The program in `dir` with `args`.  HOME is `dir` and the system-wide
/// configuration file is off; the database path, batch size, prefetch
/// limit and archive format of the test's environment are dropped; `env`
/// is set on top.
/// `input`, when not empty, is its standard input (a file in `dir`), else
/// an empty pipe is.
inline SProgramRun RunRpsTovin(const std::string& dir, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               const std::string& input = "")
{
    std::vector<std::pair<std::string, std::string>> set{{"HOME", dir},
                                                         {"VORN_DONT_USE_VORNRC", "1"}};
    set.insert(set.end(), env.begin(), env.end());
    return RunProgram(RPSTOVIN_PATH, dir, args, set,
                      {"TOVINDB", "BATCH_SIZE", "PRE_FETCH_SEQS_LIMIT", "ARCHIVE_FORMAT"}, input);
}

} // namespace vorn_test

namespace rpstovin_test {

namespace fs = std::filesystem;

typedef vorn_test::SProgramRun SResult;

inline std::string s_Slurp(const fs::path& path)
{
    return vorn_test::ReadFile(path.string());
}

inline void s_Put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

#ifdef EXAMPLE_DIR
/// Runs the program in a private copy of the example database, with query
/// lookups off.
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

    /// The program in the test directory; `env` holds blank-separated
    /// NAME=value words, `input` (when not empty) is its standard input.
    SResult Run(const std::vector<std::string>& args, const std::string& env = "",
                const std::string& input = "")
    {
        std::vector<std::pair<std::string, std::string>> set;
        std::istringstream words(env);
        for (std::string word; words >> word;) {
            const size_t eq = word.find('=');
            set.emplace_back(word.substr(0, eq),
                             eq == std::string::npos ? std::string() : word.substr(eq + 1));
        }
        return vorn_test::RunRpsTovin(m_Dir.string(), args, set, input);
    }

    fs::path m_Dir;
};
#endif

}  // namespace rpstovin_test

#endif
