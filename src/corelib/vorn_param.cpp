/*
 * Finds configuration values for single settings and converts them. A lookup tries the environment
 * first, then the application's registry, then the caller's default. The typed getters share one
 * template that moves on to the next source when a text does not convert, while the helpers in
 * `impl` throw on bad text. Access to the application object is made under its instance mutex.
 */
#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <cctype>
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

// Section "net" and variable "timeout" give VORN_CONFIG__NET__TIMEOUT. An explicit name replaces
// the whole pattern but is upper-cased as well, so "MyVar" is looked up as MYVAR.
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

// The application's registry, once the application has loaded a
// configuration file; the one place the lookups read it.  An empty result:
// no application, no configuration loaded, no entry.
static std::string s_GetConfigValue(const char* section, const char* variable)
{
    // Held until the text has been copied into the result, so that the application cannot be
    // replaced between the check and the read.
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    CVornApplication* app = CVornApplication::Instance();
    if (app  &&  !app->GetConfigPath().empty()) {
        return app->GetRegistry().Get(section, variable ? variable : "");
    }
    return std::string();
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
        std::string value = s_GetConfigValue(section, variable);
        // Unlike an empty environment variable, an empty entry does not count as set, and the
        // default is used.
        if ( !value.empty() ) {
            return value;
        }
    }
    return default_value ? default_value : "";
}

// The shared order of the typed one-off settings: a non-empty environment
// value, then a non-empty configuration entry, each only when `convert`
// accepts it; otherwise the default.
template <class TValue, class FConvert>
static TValue s_GetConfigTyped(const char* section, const char* variable,
                               const char* env_var_name, TValue default_value,
                               FConvert convert)
{
    std::string env_var = s_GetEnvVarName(section, variable, env_var_name);
    TValue value = default_value;
    const char* env = getenv(env_var.c_str());
    // An empty variable is ignored here, unlike in g_GetConfigString(), and one that fails to
    // convert does not stop the search: with "abc" in the environment and 7 in the configuration,
    // an int lookup gives 7.
    if (env  &&  *env  &&  convert(std::string(env), value)) {
        return value;
    }
    if (section  &&  *section) {
        std::string text = s_GetConfigValue(section, variable);
        if ( !text.empty()  &&  convert(text, value) ) {
            return value;
        }
    }
    return default_value;
}

// A conversion that throws CStringException as one that answers false.
template <class FConvert>
static bool s_Converted(FConvert convert)
{
    try {
        convert();
        return true;
    }
    catch (const CStringException&) {
        // Only conversion errors are turned into false; other exceptions reach the caller.
        return false;
    }
}

bool g_GetConfigFlag(const char* section, const char* variable,
                     const char* env_var_name, bool default_value)
{
    return s_GetConfigTyped(section, variable, env_var_name, default_value,
                            [](const std::string& text, bool& value) {
        return s_Converted([&] {
            // Text starting with a digit is read as a whole decimal number, so "0" is false and
            // "25" is true; other text must be a word that StringToBool() accepts. Reading text[0]
            // relies on the caller passing no empty text, and the cast keeps negative char values
            // away from isdigit().
            value = isdigit((unsigned char) text[0])
                ? NStr::StringToInt(text, 0, 10) != 0
                : NStr::StringToBool(text);
        });
    });
}

int g_GetConfigInt(const char* section, const char* variable,
                   const char* env_var_name, int default_value)
{
    return s_GetConfigTyped(section, variable, env_var_name, default_value,
                            [](const std::string& text, int& value) {
        return s_Converted([&] { value = NStr::StringToInt(text, 0, 10); });
    });
}

double g_GetConfigDouble(const char* section, const char* variable,
                         const char* env_var_name, double default_value)
{
    return s_GetConfigTyped(section, variable, env_var_name, default_value,
                            [](const std::string& text, double& value) {
        return s_Converted([&] {
            value = NStr::StringToDouble(text, NStr::fS2N_LeadingSpaces
                                         | NStr::fS2N_TrailingSpaces
                                         | NStr::fS2N_PointOrLocale);
        });
    });
}


namespace impl {

// The answer describes the moment of the call: the mutex is free again on return, so the
// application may appear or go right after.
bool ParamAppExists(void)
{
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    return CVornApplication::Instance() != 0;
}

bool ParamAppConfigLoaded(void)
{
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    CVornApplication* app = CVornApplication::Instance();
    // Without an application the answer is false.
    return app  &&  app->IsConfigLoaded();
}

bool ParamStringToBool(const std::string& str)
{
    try {
        return NStr::StringToBool(str);
    }
    catch (const CStringException&) {
        // A number is tried only after the boolean words fail. Its own CStringException is not
        // caught, so text that is neither reaches the caller as an error.
        return NStr::StringToInt(str, 0, 10) != 0;
    }
}

bool ParamEnumNameMatches(const std::string& str, const char* alias)
{
    // A null alias is compared as an empty string and so matches only empty text.
    return NStr::CompareNocase(str, alias ? alias : "") == 0;
}

// Does not return; callers reach it when no enum name fits.
void ParamThrowBadEnum(const std::string& str)
{
    VORN_THROW(CParamException, eParserError,
               "Can not initialize enum from string: " + str);
}

// `extract` knows the real type behind `value`. Only a failed stream is an error: text left over
// after the extraction is not examined here.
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
