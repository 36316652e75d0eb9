/*
 * Gives tests a real file for code that takes a path: the constructor creates and fills it, and
 * Name() returns its path.
 */
#ifndef UTIL_TEST___UTIL_TEST_FILES__HPP
#define UTIL_TEST___UTIL_TEST_FILES__HPP

// A file with given content in the temporary directory, removed at scope end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vorn_test {

class CTempFile
{
public:
    explicit CTempFile(const std::string& content)
    {
        const char* dir = getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/vorn_util_XXXXXX";
        // mkstemp replaces the X characters in place, so the string must be writable and
        // afterwards holds the real name.
        int fd = mkstemp(&tmpl[0]);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ((ssize_t) content.size(),
                      write(fd, content.data(), content.size()));
            close(fd);
        }
        m_Name = tmpl;
    }
    ~CTempFile() { unlink(m_Name.c_str()); }
    const std::string& Name() const { return m_Name; }
private:
    // A copy would unlink the same file a second time.
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    std::string m_Name;
};

} // namespace vorn_test

#endif
