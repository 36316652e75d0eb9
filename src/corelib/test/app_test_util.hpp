#ifndef CORELIB_TEST___APP_TEST_UTIL__HPP
#define CORELIB_TEST___APP_TEST_UTIL__HPP

// An application object whose configuration a test fills by hand.

#include <corelib/vornapp.hpp>

#include <string>

namespace vorn_test {

class CTestApp : public vorn::CVornApplication
{
public:
    int  Run(void) override { return 0; }
    void Set(const std::string& section, const std::string& name,
             const std::string& value)
    { x_SetConfigEntry(section, name, value); }
    void Loaded(const std::string& path = "test.ini") { x_SetConfigLoaded(path); }
    void Honor(void) { x_HonorStandardSettings(); }
};

} // namespace vorn_test

#endif
