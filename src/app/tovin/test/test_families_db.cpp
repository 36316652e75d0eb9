// The bundled database of real families: rebuilt from its seed alignments
// by the writer's tool, it is the same byte for byte as the files checked
// in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

TEST(FamiliesDb, RebuildsByteForByte)
{
    const fs::path source(FAMILIES_DIR);
    const fs::path dir = fs::temp_directory_path() / ("families_db_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The command of the directory's PROVENANCE.md.
    std::string command = std::string(MAKE_EXAMPLE_DB_PATH) + " --seeds " + (dir / "families").string()
                          + " 'Families from published seed alignments'";
    for (const char* family : {"globins4", "fn3", "Pkinase", "RRM_1"})
        command += " " + (source / "seeds" / (std::string(family) + ".sto")).string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(source / "db")) {
        const fs::path rebuilt = dir / entry.path().filename();
        ASSERT_TRUE(fs::exists(rebuilt)) << rebuilt;
        EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(rebuilt)) << entry.path().filename();
        ++compared;
    }
    size_t written = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++written;
    }
    EXPECT_EQ(compared, written);  // nothing written that is not bundled
    EXPECT_EQ(compared, 9u);
    fs::remove_all(dir);
}
