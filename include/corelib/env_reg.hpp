#ifndef CORELIB___ENV_REG__HPP
#define CORELIB___ENV_REG__HPP

/// @file env_reg.hpp
/// A registry layer whose entries are environment variables.

#include <corelib/vornreg.hpp>
#include <corelib/vornenv.hpp>

#include <map>

namespace vorn {

/// Translates between registry entries and environment variable names.
class IEnvRegMapper : public CObject
{
public:
    /// The variable for the entry; empty when this mapper does not handle it.
    virtual std::string RegToEnv(const std::string& section,
                                 const std::string& name) const = 0;
    /// The entry for a variable; false when it is not this mapper's.
    virtual bool EnvToReg(const std::string& env, std::string& section,
                          std::string& name) const = 0;
    /// Fixed beginning of every variable name this mapper produces.
    virtual std::string GetPrefix(void) const { return std::string(); }
};

/// One section mapped to prefix + entry + suffix.
class CSimpleEnvRegMapper : public IEnvRegMapper
{
public:
    CSimpleEnvRegMapper(const std::string& section, const std::string& prefix,
                        const std::string& suffix = std::string());
    std::string RegToEnv(const std::string& section,
                         const std::string& name) const override;
    bool EnvToReg(const std::string& env, std::string& section,
                  std::string& name) const override;
    std::string GetPrefix(void) const override { return m_Prefix; }
private:
    std::string m_Section, m_Prefix, m_Suffix;
};

/// The standard scheme: VORN_CONFIG__<section>__<entry>.
class CVornEnvRegMapper : public IEnvRegMapper
{
public:
    std::string RegToEnv(const std::string& section,
                         const std::string& name) const override;
    bool EnvToReg(const std::string& env, std::string& section,
                  std::string& name) const override;
    std::string GetPrefix(void) const override { return sm_Prefix; }
    static const char* sm_Prefix;
};


class CEnvironmentRegistry : public IRWRegistry
{
public:
    explicit CEnvironmentRegistry(TFlags flags = 0);
    CEnvironmentRegistry(CVornEnvironment& env,
                         EVornOwnership own = eNoOwnership, TFlags flags = 0);
    ~CEnvironmentRegistry(void);

    enum EPriority {
        ePriority_Min     = INT_MIN,
        ePriority_Default = 0,
        ePriority_Max     = INT_MAX
    };
    typedef int TPriority;

    void AddMapper(const IEnvRegMapper& mapper,
                   TPriority prio = ePriority_Default);
    void RemoveMapper(const IEnvRegMapper& mapper);

protected:
    bool x_Empty(TFlags flags) const override;
    bool x_Modified(TFlags flags) const override;
    void x_SetModifiedFlag(bool modified, TFlags flags) override;
    const std::string& x_Get(const std::string& section,
                             const std::string& name,
                             TFlags flags) const override;
    bool x_HasEntry(const std::string& section, const std::string& name,
                    TFlags flags) const override;
    const std::string& x_GetComment(const std::string& section,
                                    const std::string& name,
                                    TFlags flags) const override;
    void x_Enumerate(const std::string& section, std::list<std::string>& out,
                     TFlags flags) const override;
    void x_Clear(TFlags flags) override;
    bool x_Set(const std::string& section, const std::string& name,
               const std::string& value, TFlags flags,
               const std::string& comment) override;
    bool x_Unset(const std::string& section, const std::string& name,
                 TFlags flags) override;
    bool x_SetComment(const std::string& comment, const std::string& section,
                      const std::string& name, TFlags flags) override;

private:
    const std::string& x_Find(const std::string& section,
                              const std::string& name, TFlags flags,
                              bool& found) const;
    bool x_CaseBlind(void) const { return !(m_Flags & fCaseFlags); }

    typedef std::multimap<TPriority, CConstRef<IEnvRegMapper> > TPriorityMap;

    CVornEnvironment* m_Env;
    bool              m_OwnsEnv;
    TPriorityMap      m_PriorityMap;
    bool              m_Modified;
    TFlags            m_Flags;
};

} // namespace vorn

#endif // CORELIB___ENV_REG__HPP
