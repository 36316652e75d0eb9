#ifndef OBJECTS_SEQFEAT_TEST___SOURCE_TABLE_TEST__HPP
#define OBJECTS_SEQFEAT_TEST___SOURCE_TABLE_TEST__HPP

// A source table loads once a process, so each way of loading one has a
// test program of its own.  This points the data-file search at a fresh
// directory holding the given files, makes the first use and keeps what it
// posted.

#include "../../../corelib/test/diag_test_util.hpp"

#include <util/util_misc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace source_table_test {

using namespace vorn;

struct SFirstLoad
{
    std::string dir;
    std::vector<vorn_test::SCaptured> posts;
};

/// Writes each (name, content) into a fresh data directory, runs
/// `first_use`, then removes the files again.
inline SFirstLoad Load(const std::vector<std::pair<std::string, std::string>>& files,
                       const std::function<void()>& first_use)
{
    SFirstLoad load;
    const char* tmp = std::getenv("TMPDIR");
    load.dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn_source_table_" +
        std::to_string(getpid());
    mkdir(load.dir.c_str(), 0700);
    for (const auto& file : files) {
        std::ofstream(load.dir + "/" + file.first) << file.second;
    }
    VORN_PARAM_TYPE(VORN, DataPath)::SetDefault(load.dir);
    VORN_PARAM_TYPE(VORN, Data)::SetDefault("");
    auto clean_up = [&files, &load] {
        for (const auto& file : files) {
            std::remove((load.dir + "/" + file.first).c_str());
        }
        rmdir(load.dir.c_str());
    };
    try {
        vorn_test::CDiagCapture capture;
        first_use();
        load.posts = capture.Posts();
    } catch (...) {
        clean_up();
        throw;
    }
    clean_up();
    return load;
}

/// The posts hold this log line (a plain message at severity Error).
inline void ExpectLogLine(const SFirstLoad& load, const std::string& text)
{
    bool found = false;
    for (const auto& post : load.posts) {
        if (post.text == text) {
            found = true;
            EXPECT_EQ(post.severity, eDiag_Error);
            EXPECT_TRUE(post.flags & ePostFlag_IsNote);
        }
    }
    EXPECT_TRUE(found) << text;
}

} // namespace source_table_test

#endif
