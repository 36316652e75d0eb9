#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornstr.hpp>

#include <cstdlib>
#include <sstream>

namespace vorn {

//////////////////////////////////////////////////////////////////////////////
// CParamException

const char* CParamException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eParserError:   return "eParserError";
    case eBadValue:      return "eBadValue";
    case eNoThreadValue: return "eNoThreadValue";
    case eRecursion:     return "eRecursion";
    default:             return CCoreException::GetErrCodeString();
    }
}


//////////////////////////////////////////////////////////////////////////////
// Lookup

static const char* const kVornConfigPrefix = "VORN_CONFIG__";

static std::string s_GetEnvVarName(const char* section, const char* variable,
                                   const char* env_var_name)
{
    std::string env_var;
    if (env_var_name  &&  *env_var_name) {
        env_var = env_var_name;
    } else {
        env_var = kVornConfigPrefix;
        if (section  &&  *section) {
            env_var += section;
            env_var += "__";
        }
        if (variable) {
            env_var += variable;
        }
    }
    return NStr::ToUpper(env_var);
}

std::string g_GetConfigString(const char* section, const char* variable,
                              const char* env_var_name,
                              const char* default_value)
{
    std::string env_var = s_GetEnvVarName(section, variable, env_var_name);
    // A variable set to an empty text still hides configuration and default.
    if (const char* value = getenv(env_var.c_str())) {
        return value;
    }
    if (section  &&  *section) {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app  &&  !app->GetConfigPath().empty()) {
            std::string value =
                app->GetConfigEntry(section, variable ? variable : "");
            if ( !value.empty() ) {
                return value;
            }
        }
    }
    return default_value ? default_value : "";
}


namespace impl {

bool ParamAppExists(void)
{
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    return CVornApplication::Instance() != 0;
}

bool ParamAppConfigLoaded(void)
{
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    CVornApplication* app = CVornApplication::Instance();
    return app  &&  app->IsConfigLoaded();
}

bool ParamStringToBool(const std::string& str)
{
    try {
        return NStr::StringToBool(str);
    }
    catch (const CStringException&) {
        return NStr::StringToInt(str, 0, 10) != 0;
    }
}

void ParamStringToStream(const std::string& str,
                         void (*extract)(std::istream& in, void* value),
                         void* value)
{
    std::istringstream in(str);
    extract(in, value);
    if (in.fail()  ||  in.bad()) {
        VORN_THROW(CParamException, eParserError,
                   "Can not initialize parameter from string: " + str);
    }
}

} // namespace impl

} // namespace vorn
