#include <corelib/vornapp.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornthr.hpp>

#include <map>

namespace vorn {

//////////////////////////////////////////////////////////////////////////////
// CAppException

const char* CAppException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eUnsetArgs:  return "eUnsetArgs";
    case eSetupDiag:  return "eSetupDiag";
    case eLoadConfig: return "eLoadConfig";
    case eSecond:     return "eSecond";
    case eNoRegistry: return "eNoRegistry";
    default:          return CCoreException::GetErrCodeString();
    }
}


//////////////////////////////////////////////////////////////////////////////
// CVornApplication

// Usable before any constructor has run: parameters read during static
// initialisation consult it.
DEFINE_STATIC_MUTEX(s_InstanceMutex);
static CVornApplication* s_Instance = 0;

struct CVornApplication::SConfig
{
    std::map<std::string, std::string> m_Entries;
};

static std::string s_TrimBlanks(const std::string& str)
{
    const char* blanks = " \t\r\n\v\f";
    std::string::size_type beg = str.find_first_not_of(blanks);
    if (beg == std::string::npos) {
        return std::string();
    }
    std::string::size_type end = str.find_last_not_of(blanks);
    return str.substr(beg, end - beg + 1);
}

static std::string s_ConfigKey(const std::string& section,
                               const std::string& name)
{
    std::string key = s_TrimBlanks(section);
    key += '\n';
    key += s_TrimBlanks(name);
    return NStr::ToLower(key);
}


CVornApplication::CVornApplication(void)
    : m_ConfigLoaded(false),
      m_Config(new SConfig)
{
    CThread::InitializeMainThreadId();
    bool second = false;
    {
        CMutexGuard guard(s_InstanceMutex);
        second = s_Instance != 0;
        if ( !second ) {
            s_Instance = this;
        }
    }
    // Thrown outside the instance mutex: building an exception reads
    // parameters, whose lookups take their own lock before this mutex.
    if ( second ) {
        delete m_Config;
        VORN_THROW(CAppException, eSecond,
                   "Second instance of CVornApplication is prohibited");
    }
}

CVornApplication::~CVornApplication(void)
{
    {
        CMutexGuard guard(s_InstanceMutex);
        s_Instance = 0;
    }
    delete m_Config;
}

CVornApplication* CVornApplication::Instance(void)
{
    return s_Instance;
}

SSystemMutex& CVornApplication::GetInstanceMutex(void)
{
    return s_InstanceMutex;
}

void CVornApplication::Init(void)
{
}

void CVornApplication::Exit(void)
{
}

std::string CVornApplication::GetConfigEntry(const std::string& section,
                                             const std::string& name) const
{
    std::map<std::string, std::string>::const_iterator it =
        m_Config->m_Entries.find(s_ConfigKey(section, name));
    return it == m_Config->m_Entries.end() ? std::string() : it->second;
}

void CVornApplication::x_SetConfigEntry(const std::string& section,
                                        const std::string& name,
                                        const std::string& value)
{
    CMutexGuard guard(s_InstanceMutex);
    m_Config->m_Entries[s_ConfigKey(section, name)] = value;
}

void CVornApplication::x_SetConfigLoaded(const std::string& path)
{
    CMutexGuard guard(s_InstanceMutex);
    m_LoadedConfigPath = path;
    m_ConfigLoaded = true;
}

void CVornApplication::x_HonorStandardSettings(void)
{
    // Passed on even when empty: an empty text selects "no fill" unless the
    // environment already chose a mode.
    CObject::SetAllocFillMode(GetConfigEntry("VORN", "MEMORY_FILL"));
}

} // namespace vorn
