#ifndef OBJECTS_SEQFEAT_TEST___COMMON_TAX_TEST__HPP
#define OBJECTS_SEQFEAT_TEST___COMMON_TAX_TEST__HPP

// The popular-organism table loads once a process, so each way of loading
// it has a test program of its own.  This sets up the data directory (with
// or without a "common_tax.txt"), makes the first lookup and keeps what it
// posted.

#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seqfeat/Org_ref.hpp>
#include <util/util_misc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace common_tax_test {

using namespace vorn;

struct SFirstLoad
{
    std::string dir;                         ///< the data directory
    std::vector<vorn_test::SCaptured> posts; ///< posted by the first lookup
};

/// A fresh data directory holding `file` as "common_tax.txt" (none when
/// null); then the first use of the table.
inline SFirstLoad& FirstLoad(const char* file)
{
    static SFirstLoad s_Load = [file] {
        SFirstLoad load;
        const char* tmp = std::getenv("TMPDIR");
        load.dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn_common_tax_" +
            std::to_string(getpid());
        mkdir(load.dir.c_str(), 0700);
        if (file) {
            std::ofstream(load.dir + "/common_tax.txt") << file;
        }
        VORN_PARAM_TYPE(VORN, DataPath)::SetDefault(load.dir);
        VORN_PARAM_TYPE(VORN, Data)::SetDefault("");
        vorn_test::CDiagCapture capture;
        objects::COrg_ref::GetTaxnameList();
        load.posts = capture.Posts();
        std::remove((load.dir + "/common_tax.txt").c_str());
        rmdir(load.dir.c_str());
        return load;
    }();
    return s_Load;
}

/// The load posted exactly this one line, as a log line, not an error.
inline void ExpectLogLine(const SFirstLoad& load, const std::string& text)
{
    ASSERT_EQ(load.posts.size(), 1u);
    EXPECT_EQ(load.posts[0].text, text);
    EXPECT_EQ(load.posts[0].severity, eDiag_Error);
    EXPECT_TRUE(load.posts[0].flags & ePostFlag_IsNote);
}

} // namespace common_tax_test

#endif
