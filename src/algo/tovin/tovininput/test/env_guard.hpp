/*
 * Changes an environment variable for the lifetime of a local object and then puts back what was
 * there before.
 */
#ifndef ALGO_TOVIN_TOVININPUT_TEST___ENV_GUARD__HPP
#define ALGO_TOVIN_TOVININPUT_TEST___ENV_GUARD__HPP

#include <cstdlib>
#include <memory>
#include <string>

/// Sets or clears an environment variable for one scope.
class CEnvGuard
{
public:
    CEnvGuard(const char* name, const char* value) : m_Name(name)
    {
        // Copies the old value, since setenv may invalidate getenv's pointer. A null m_Old means
        // the variable was unset, which differs from empty.
        if (const char* old = getenv(name)) m_Old.reset(new std::string(old));
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~CEnvGuard(void)
    {
        if (m_Old) setenv(m_Name.c_str(), m_Old->c_str(), 1); else unsetenv(m_Name.c_str());
    }
private:
    std::string m_Name;
    std::unique_ptr<std::string> m_Old;
};

#endif
