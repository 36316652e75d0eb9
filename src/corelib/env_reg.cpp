/*
 * Presents environment variables as a registry of sections and entries. Mappers translate between
 * a section and name pair and a variable name, and m_PriorityMap keeps them in ascending priority.
 * Lookups and x_Set walk the map from its high end and stop at the first mapper that settles the
 * matter, while x_Unset and the enumeration go through it from the low end. x_Get and x_HasEntry
 * both rest on x_Find, so they agree on which variable stands for an entry.
 */
#include <corelib/env_reg.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include <cstring>
#include <set>

namespace vorn {

static const int kEnvRegErrCode = 101;

static std::string s_Upper(std::string s)
{
    return NStr::ToUpper(s);
}

//////////////////////////////////////////////////////////////////////////////
// Mappers

CSimpleEnvRegMapper::CSimpleEnvRegMapper(const std::string& section,
                                         const std::string& prefix,
                                         const std::string& suffix)
    : m_Section(section), m_Prefix(prefix), m_Suffix(suffix)
{
}

std::string CSimpleEnvRegMapper::RegToEnv(const std::string& section,
                                          const std::string& name) const
{
    // An empty result means that this mapper has no variable for the section; x_Set and x_Unset
    // skip it on that sign.
    return section == m_Section ? m_Prefix + name + m_Suffix : std::string();
}

bool CSimpleEnvRegMapper::EnvToReg(const std::string& env,
                                   std::string& section,
                                   std::string& name) const
{
    size_t plen = m_Prefix.size(), slen = m_Suffix.size();
    // The name must have at least one character. The size test comes first because it also keeps
    // prefix and suffix from overlapping and env.size() - slen from wrapping.
    if (env.size() <= plen + slen
        ||  NStr::CompareNocase(env, 0, plen, m_Prefix) != 0
        ||  NStr::CompareNocase(env, env.size() - slen, slen, m_Suffix) != 0) {
        return false;
    }
    section = m_Section;
    // With prefix "APP_" and suffix "_X", "APP_PATH_X" has 10 characters and yields the 10 - 4 - 2
    // = 4 from offset 4, "PATH".
    name = env.substr(plen, env.size() - plen - slen);
    return true;
}

const char* CVornEnvRegMapper::sm_Prefix = "VORN_CONFIG_";

std::string CVornEnvRegMapper::RegToEnv(const std::string& section,
                                        const std::string& name) const
{
    std::string result(sm_Prefix);
    // A leading dot in the name swaps the order. Section "LOG" with name "Level" gives
    // "VORN_CONFIG__LOG__Level", but with name ".Path" it gives "VORN_CONFIG_Path__LOG". The extra
    // underscore after the prefix is what EnvToReg uses to tell the two forms apart.
    if ( !name.empty()  &&  name[0] == '.' ) {
        result += name.substr(1) + "__" + section;
    } else {
        result += "_" + section + "__" + name;
    }
    // Dots are spelled out in the variable name; EnvToReg turns them back.
    return NStr::Replace(result, ".", "_DOT_");
}

bool CVornEnvRegMapper::EnvToReg(const std::string& env, std::string& section,
                                 std::string& name) const
{
    static const size_t kLen = strlen(sm_Prefix);
    if (env.size() <= kLen  ||  env.compare(0, kLen, sm_Prefix) != 0) {
        return false;
    }
    // Moves past leading underscores and other marks, so that they are not taken for the separator
    // between the two parts.
    size_t alnum = kLen;
    while (alnum < env.size()  &&  !isalnum((unsigned char) env[alnum])) {
        ++alnum;
    }
    if (alnum >= env.size()) {
        return false;
    }
    // The first "__" after the leading alphanumeric character splits the rest, and something must
    // follow it.
    size_t sep = env.find("__", alnum + 1);
    if (sep == std::string::npos  ||  sep + 2 >= env.size()) {
        return false;
    }
    // In "VORN_CONFIG__LOG__Level" kLen is 12 and sep is 16, so the section is the 3 characters
    // from 13, "LOG", and the name starts at 18, "Level".
    if (env[kLen] == '_') {
        section = env.substr(kLen + 1, sep - kLen - 1);
        name    = env.substr(sep + 2);
    } else {
        name    = "." + env.substr(kLen, sep - kLen);
        section = env.substr(sep + 2);
    }
    // An invalid name is reported but does not stop the mapping. The check sees the text while
    // dots are still spelled "_DOT_".
    if ( !IRegistry::IsNameSection(section, 0) ) {
        ERR_POST(Info << "Invalid registry section name in environment variable "
                 << env);
    }
    if ( !IRegistry::IsNameEntry(name, 0) ) {
        ERR_POST(Info << "Invalid registry entry name in environment variable "
                 << env);
    }
    section = NStr::Replace(section, "_DOT_", ".");
    name    = NStr::Replace(name, "_DOT_", ".");
    return true;
}


//////////////////////////////////////////////////////////////////////////////
// CEnvironmentRegistry

CEnvironmentRegistry::CEnvironmentRegistry(TFlags flags)
    : m_Env(new CVornEnvironment), m_OwnsEnv(true), m_Modified(false),
      m_Flags(flags)
{
    // The map's CConstRef holds the new mapper, so there is no delete for it here.
    AddMapper(*new CVornEnvRegMapper);
}

// Without eTakeOwnership the environment still belongs to the caller and must outlive this
// registry.
CEnvironmentRegistry::CEnvironmentRegistry(CVornEnvironment& env,
                                           EVornOwnership own, TFlags flags)
    : m_Env(&env), m_OwnsEnv(own == eTakeOwnership), m_Modified(false),
      m_Flags(flags)
{
    AddMapper(*new CVornEnvRegMapper);
}

CEnvironmentRegistry::~CEnvironmentRegistry(void)
{
    m_PriorityMap.clear();
    if (m_OwnsEnv) {
        delete m_Env;
    }
}

void CEnvironmentRegistry::AddMapper(const IEnvRegMapper& mapper,
                                     TPriority prio)
{
    // Inserting at the upper bound puts a mapper after those of equal priority. Lookups run
    // backwards, so the one added last is asked first.
    m_PriorityMap.insert(m_PriorityMap.upper_bound(prio),
                         std::make_pair(prio, CConstRef<IEnvRegMapper>(&mapper)));
}

void CEnvironmentRegistry::RemoveMapper(const IEnvRegMapper& mapper)
{
    for (TPriorityMap::iterator it = m_PriorityMap.begin();
         it != m_PriorityMap.end(); ++it) {
        // Mappers are matched by address, and one entry goes per call: a mapper added twice has to
        // be removed twice.
        if (it->second.GetPointer() == &mapper) {
            m_PriorityMap.erase(it);
            return;
        }
    }
    throw CRegistryException(DIAG_COMPILE_INFO, 0, CRegistryException::eErr,
                             "CEnvironmentRegistry::RemoveMapper:"
                             " unknown mapper (already removed?)", 0);
}

const std::string& CEnvironmentRegistry::x_Find(const std::string& section,
                                                const std::string& name,
                                                TFlags flags,
                                                bool& found) const
{
    // Allocated once and not deleted, so the returned reference stays valid even while static
    // objects are being destroyed.
    static const std::string* s_Empty = new std::string;
    found = false;
    // The environment counts as a transient layer, so a request for the persistent layer alone
    // finds nothing.
    if ((flags & fAllLayers) == fLayerPersistent) {
        return *s_Empty;
    }
    for (TPriorityMap::const_reverse_iterator it = m_PriorityMap.rbegin();
         it != m_PriorityMap.rend(); ++it) {
        std::string var = it->second->RegToEnv(section, name);
        const std::string& value = m_Env->Get(var, &found);
        // The found flag ends the search, not the text, so the result does not depend on the value
        // being non-empty.
        if (found) {
            return value;
        }
        // The exact spelling goes first; the upper-case one, such as "VORN_CONFIG__LOG__LEVEL" for
        // "VORN_CONFIG__log__level", is a fallback within the same mapper, before lower priorities
        // are tried.
        if (x_CaseBlind()) {
            const std::string& upper = m_Env->Get(s_Upper(var), &found);
            if (found) {
                return upper;
            }
        }
    }
    return *s_Empty;
}

const std::string& CEnvironmentRegistry::x_Get(const std::string& section,
                                               const std::string& name,
                                               TFlags flags) const
{
    bool found;
    return x_Find(section, name, flags, found);
}

bool CEnvironmentRegistry::x_HasEntry(const std::string& section,
                                      const std::string& name,
                                      TFlags flags) const
{
    bool found;
    x_Find(section, name, flags, found);
    return found;
}

const std::string& CEnvironmentRegistry::x_GetComment(const std::string&,
                                                      const std::string&,
                                                      TFlags) const
{
    static const std::string* s_Empty = new std::string;
    return *s_Empty;
}

// Calls `func(section, name)` for every variable a mapper maps back, in
// ascending mapper priority, until it returns false.
template <class F>
static void s_ForEachMapped(const CVornEnvironment& env,
                            const std::multimap<int, CConstRef<IEnvRegMapper> >& mappers,
                            F func)
{
    for (const auto& it : mappers) {
        std::list<std::string> vars;
        // The prefix narrows the candidates, and EnvToReg then decides which of them are mapped.
        env.Enumerate(vars, it.second->GetPrefix());
        for (const std::string& var : vars) {
            std::string s, n;
            if (it.second->EnvToReg(var, s, n)  &&  !func(s, n)) {
                return;
            }
        }
    }
}

void CEnvironmentRegistry::x_Enumerate(const std::string& section,
                                       std::list<std::string>& out,
                                       TFlags flags) const
{
    if ((flags & fListInSectionComments)  ||  !(flags & fLayerTransient)) {
        return;
    }
    // Several mappers may yield the same name. The set merges names that differ in case alone,
    // keeps the spelling met first and gives out sorted results.
    std::set<std::string, PNocase> names;
    s_ForEachMapped(*m_Env, m_PriorityMap,
                    [&](const std::string& s, const std::string& n) {
        // An empty section asks for the section names, otherwise the entry names of that section
        // are collected.
        if (section.empty()) {
            names.insert(s);
        } else if (s == section) {
            names.insert(n);
        }
        return true;
    });
    out.insert(out.end(), names.begin(), names.end());
}

bool CEnvironmentRegistry::x_Empty(TFlags) const
{
    bool empty = true;
    s_ForEachMapped(*m_Env, m_PriorityMap,
                    [&](const std::string&, const std::string&) {
        empty = false;
        // One mapped variable settles the answer, so false stops the walk.
        return false;
    });
    return empty;
}

bool CEnvironmentRegistry::x_Modified(TFlags flags) const
{
    return (flags & fLayerTransient) ? m_Modified : false;
}

void CEnvironmentRegistry::x_SetModifiedFlag(bool modified, TFlags flags)
{
    if (flags & fLayerTransient) {
        m_Modified = modified;
    }
}

void CEnvironmentRegistry::x_Clear(TFlags)
{
}

bool CEnvironmentRegistry::x_Set(const std::string& section,
                                 const std::string& name,
                                 const std::string& value, TFlags flags,
                                 const std::string&)
{
    for (TPriorityMap::const_reverse_iterator it = m_PriorityMap.rbegin();
         it != m_PriorityMap.rend(); ++it) {
        std::string var = it->second->RegToEnv(section, name);
        // The first mapper from the top that has a variable for the entry decides alone; the loop
        // goes on only past those without one.
        if (var.empty()) {
            continue;
        }
        std::string current = m_Env->Get(var);
        if (current.empty()  &&  x_CaseBlind()) {
            // The upper-case value serves as the old value for MaybeSet, but the new one is
            // written under the mapper's own spelling, which x_Find tries first.
            current = m_Env->Get(s_Upper(var));
        }
        if (MaybeSet(current, value, flags)) {
            m_Env->Set(var, value);
            return true;
        }
        return false;
    }
    ERR_POST_XX(kEnvRegErrCode, 1, Warning
                << "CEnvironmentRegistry::x_Set: no mapping defined for ["
                << section << "]" << name);
    return false;
}

bool CEnvironmentRegistry::x_Unset(const std::string& section,
                                   const std::string& name, TFlags)
{
    bool result = false;
    // Goes through all mappers and both spellings, since a variable left behind would show up in
    // the next lookup. One removal is enough for a true result.
    for (const auto& it : m_PriorityMap) {
        std::string var = it.second->RegToEnv(section, name);
        if (var.empty()) {
            continue;
        }
        bool found = false;
        m_Env->Get(var, &found);
        if (found) {
            m_Env->Unset(var);
            result = true;
        }
        if (x_CaseBlind()) {
            std::string upper = s_Upper(var);
            m_Env->Get(upper, &found);
            if (found) {
                m_Env->Unset(upper);
                result = true;
            }
        }
    }
    return result;
}

bool CEnvironmentRegistry::x_SetComment(const std::string&, const std::string&,
                                        const std::string&, TFlags)
{
    ERR_POST_XX(kEnvRegErrCode, 2, Warning
                << "CEnvironmentRegistry::x_SetComment: unsupported operation");
    return false;
}

} // namespace vorn
