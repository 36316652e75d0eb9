// The generated files in the output tree across reruns: an unchanged file
// keeps its time, a file no longer written goes, a file of other origin stays.

#include "asnmodule.hpp"
#include "outfiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace datagen;
namespace fs = std::filesystem;

TEST(DatagenFiles, RerunRemovesWhatIsNoLongerWritten)
{
    char tmpl[] = "/tmp/datagen_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string kept = "include/objects/m/A.hpp", dropped = "src/objects/m/B_.cpp",
                      added = "include/objects/m/C.hpp", other = "include/objects/m/Mine.hpp";

    WriteFiles(dir, "M.files", {{kept, "a\n"}, {dropped, "b\n"}});
    EXPECT_EQ(ReadFile(dir / kept), "a\n");
    EXPECT_EQ(ReadFile(dir / dropped), "b\n");
    std::ofstream(dir / other) << "not generated\n";
    const auto past = fs::last_write_time(dir / kept) - std::chrono::hours(1);
    fs::last_write_time(dir / kept, past);

    WriteFiles(dir, "M.files", {{kept, "a\n"}, {added, "c\n"}});
    EXPECT_EQ(fs::last_write_time(dir / kept), past);
    EXPECT_FALSE(fs::exists(dir / dropped));
    EXPECT_EQ(ReadFile(dir / added), "c\n");
    EXPECT_TRUE(fs::exists(dir / other));

    // another module's list is its own
    WriteFiles(dir, "N.files", {{"include/objects/n/D.hpp", "d\n"}});
    EXPECT_TRUE(fs::exists(dir / kept));
    EXPECT_TRUE(fs::exists(dir / added));

    fs::remove_all(dir);
}
