#ifndef CORELIB___VORNENV__HPP
#define CORELIB___VORNENV__HPP

/// @file vornenv.hpp
/// The process environment, seen through a cached, thread-safe object, and
/// the program's raw command line.

#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vornfile.hpp>

#include <deque>
#include <list>
#include <map>
#include <string>

namespace vorn {



/// Cached view of the environment variables.
class CVornEnvironment
{
public:
    /// Filled from the process environment.
    CVornEnvironment(void);
    /// Filled from `envp` (name=value strings ended by null); a null array
    /// leaves the cache empty, and lookups then read the process environment.
    explicit CVornEnvironment(const char* const* envp);
    virtual ~CVornEnvironment(void);

    /// Replace the cache by the array's contents; a null array does nothing.
    void Reset(const char* const* envp = 0);

    const std::string& Get(const std::string& name, bool* found = 0) const;
    /// Set in the process environment and in the cache.
    void Set(const std::string& name, const std::string& value);
    /// Remove from the process environment and from the cache.
    void Unset(const std::string& name);
    /// The cached names that are present and begin with `prefix`.
    void Enumerate(std::list<std::string>& names,
                   const std::string& prefix = std::string()) const;

protected:
    /// Lookup of a name the cache does not hold.
    virtual std::string Load(const std::string& name, bool& found) const;

private:
    struct SEnvValue {
        SEnvValue(void) : env_string(0) {}
        SEnvValue(const std::string& v, const char* p) : value(v), env_string(p) {}
        std::string value;
        /// null: known absent; kEmptyCStr: not ours; else our putenv text
        const char* env_string;
    };
    typedef std::map<std::string, SEnvValue> TMap;

    CVornEnvironment(const CVornEnvironment&) = delete;
    CVornEnvironment& operator=(const CVornEnvironment&) = delete;

    mutable TMap       m_Values;
    mutable CFastMutex m_ValuesLock;
};


/// Sets a variable for the lifetime of the object.
class CAutoEnvironmentVariable
{
public:
    CAutoEnvironmentVariable(const CTempString& var_name,
                             const CTempString& value = "1",
                             CVornEnvironment* env = 0);
    ~CAutoEnvironmentVariable(void);

private:
    CVornEnvironment* m_Target;
    bool              m_OwnsTarget;
    std::string       m_VarName;
    std::string       m_SavedValue;
    bool              m_HadValue;
};


/// Removes variables.
class CEnvironmentCleaner
{
public:
    /// Names ended by a null pointer.
    CEnvironmentCleaner(const char* s = 0, ...);
    static void Clean(const std::string& name);
};


class CArgumentsException : public CCoreException
{
public:
    enum EErrCode : int {
        eNegativeArgc = 0,
        eNoArgs       = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CArgumentsException, CCoreException);
};


/// The raw command line: argv[0] and the arguments, with the program's
/// given name and the executable's resolved path.
class CVornArguments
{
public:
    typedef std::deque<std::string> TArgs;
    typedef TArgs::size_type        size_type;

    CVornArguments(int argc, const char* const* argv,
                   const std::string& program_name = std::string(),
                   const std::string& real_name = std::string());
    virtual ~CVornArguments(void);
    CVornArguments(const CVornArguments& args);
    CVornArguments& operator=(const CVornArguments& args);

    void Reset(int argc, const char* const* argv,
               const std::string& program_name = std::string(),
               const std::string& real_name = std::string());

    const std::string& GetProgramName(EFollowLinks follow = eLinks_Ignore) const;
    std::string GetProgramBasename(EFollowLinks follow = eLinks_Ignore) const;
    std::string GetProgramDirname(EFollowLinks follow = eLinks_Ignore) const;

    void SetProgramName(const std::string& program_name,
                        const std::string& real_name = std::string());

    size_type Size(void) const { return m_Items.size(); }
    const std::string& operator[](size_type pos) const { return m_Items[pos]; }
    std::string& operator[](size_type pos) { return m_Items[pos]; }

    /// Remove up to `n` arguments after the program name.
    void Shift(int n = 1);
    void Add(const std::string& arg) { m_Items.push_back(arg); }

private:
    std::string        m_GivenName;
    TArgs              m_Items;
    mutable std::string m_RealPath;
    mutable CFastMutex m_RealPathLock;
};

} // namespace vorn

#endif // CORELIB___VORNENV__HPP
