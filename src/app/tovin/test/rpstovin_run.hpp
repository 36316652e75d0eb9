#ifndef APP_TOVIN_TEST___RPSTOVIN_RUN__HPP
#define APP_TOVIN_TEST___RPSTOVIN_RUN__HPP

// The built program (RPSTOVIN_PATH) run as a user runs it, for the tests of
// its runs.

#include "child_test_util.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vorn_test {

/// The program in `dir` with `args`.  HOME is `dir` and the system-wide
/// configuration file is off; the database path, batch size and prefetch
/// limit of the test's environment are dropped; `env` is set on top.
inline SProgramRun RunRpsTovin(const std::string& dir, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {})
{
    std::vector<std::pair<std::string, std::string>> set{{"HOME", dir},
                                                         {"VORN_DONT_USE_VORNRC", "1"}};
    set.insert(set.end(), env.begin(), env.end());
    return RunProgram(RPSTOVIN_PATH, dir, args, set,
                      {"TOVINDB", "BATCH_SIZE", "PRE_FETCH_SEQS_LIMIT"});
}

} // namespace vorn_test

#endif
