#ifndef CORELIB_TEST___FILE_TEST_UTIL__HPP
#define CORELIB_TEST___FILE_TEST_UTIL__HPP

// A fresh temporary directory per test, removed with everything in it, and
// a whole file read at once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn_test {

/// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CTempDirTest : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        const char* base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp")
            + "/vorn_test_XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        m_Dir = tmpl;
    }
    void TearDown(void) override
    {
        if (m_Dir.empty())
            return;
        // make everything writable and searchable again, then remove it
        nftw(m_Dir.c_str(), [](const char* p, const struct stat* st, int type,
                               struct FTW*) {
                 if (type == FTW_D || type == FTW_DNR)
                     chmod(p, 0700);
                 (void) st;
                 return 0;
             }, 16, FTW_PHYS);
        nftw(m_Dir.c_str(), [](const char* p, const struct stat*, int,
                               struct FTW*) { return ::remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }

    /// A path inside the temporary directory.
    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    /// Writes `content` to the file `name`; returns its path.
    std::string WriteFile(const std::string& name, const std::string& content)
    {
        std::string path = Path(name);
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path;
    }

    static std::string ReadFile(const std::string& path) { return vorn_test::ReadFile(path); }

    std::string m_Dir;
};

} // namespace vorn_test

#endif // CORELIB_TEST___FILE_TEST_UTIL__HPP
