#ifndef CGI_TEST___CGI_TEST_ENV__HPP
#define CGI_TEST___CGI_TEST_ENV__HPP

// A request environment that holds only the variables a test gives, so
// that the process environment never leaks into a request.

#include <corelib/vornenv.hpp>

#include <map>
#include <string>
#include <vector>

namespace cgi_test {

typedef std::map<std::string, std::string> TVars;

// Built before the environment base that reads it.
struct SEnvTexts
{
    explicit SEnvTexts(const TVars& vars)
    {
        for (const auto& v : vars) {
            m_Texts.push_back(v.first + "=" + v.second);
        }
        for (const std::string& t : m_Texts) {
            m_Ptrs.push_back(t.c_str());
        }
        m_Ptrs.push_back(nullptr);
    }
    std::vector<std::string> m_Texts;
    std::vector<const char*> m_Ptrs;
};

class CTestEnvironment : private SEnvTexts, public vorn::CVornEnvironment
{
public:
    explicit CTestEnvironment(const TVars& vars)
        : SEnvTexts(vars), vorn::CVornEnvironment(m_Ptrs.data())
    {}

protected:
    std::string Load(const std::string&, bool& found) const override
    {
        found = false;
        return std::string();
    }
};

} // namespace cgi_test

#endif
