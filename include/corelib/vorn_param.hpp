#ifndef CORELIB___VORN_PARAM__HPP
#define CORELIB___VORN_PARAM__HPP

/// @file vorn_param.hpp
/// Named configuration parameters: typed process-wide settings found in the
/// environment or in the application's configuration, with a built-in
/// default and optional per-thread values.
///
/// Declare a parameter in a header (or a source file) with
///     VORN_PARAM_DECL(bool, Section, Name);
/// define it once with
///     VORN_PARAM_DEF_EX(bool, Section, Name, false, fParam_NoThread, ENV_NAME);
/// and read it through VORN_PARAM_TYPE(Section, Name)::GetDefault() or a
/// VORN_PARAM_TYPE(Section, Name) object.

#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornthr.hpp>

#include <atomic>
#include <string>

namespace vorn {

class CParamException : public CCoreException
{
public:
    enum EErrCode {
        eParserError   = 0,   ///< text that does not convert
        eBadValue      = 1,
        eNoThreadValue = 2,   ///< per-thread value of a parameter without them
        eRecursion     = 3    ///< lookup while the initialising function runs
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CParamException, CCoreException);
};


/// Flags of a parameter description.
enum EParamFlags {
    fParam_Default  = 0,
    fParam_NoLoad   = 0x1,   ///< never consult the environment or configuration
    fParam_NoThread = 0x2    ///< no per-thread values
};
typedef int TParamFlags;

/// How far the lookup of a parameter has got.
enum EParamState {
    eParamState_Unloaded     = 0,
    eParamState_Initializing = 1,   ///< the initialising function is running
    eParamState_Initialized  = 2,
    eParamState_Assigned     = 3,   ///< a value was stored by the program
    eParamState_Configured   = 4,   ///< looked up before the configuration was loaded
    eParamState_Final        = 5
};

/// What a parameter object does when it is constructed.
enum EParamCacheFlag {
    eParamCache_Load    = 0,   ///< read the value at once
    eParamCache_TryLoad = 1,   ///< read it only when an application object exists
    eParamCache_Lazy    = 2    ///< read it on the first Get
};


/// The configuration value of a setting: the environment variable (its
/// explicit name, or VORN_CONFIG__<SECTION>__<NAME>) when it is set, even
/// to an empty text; otherwise a non-empty entry of the application's loaded
/// configuration; otherwise the default (null gives the empty text).
std::string g_GetConfigString(const char* section, const char* variable,
                              const char* env_var_name,
                              const char* default_value);

/// One-off settings in the same order, except that an empty environment
/// value is skipped and text that does not convert falls through to the
/// next source; they never throw.
bool   g_GetConfigFlag(const char* section, const char* variable,
                       const char* env_var_name, bool default_value);
int    g_GetConfigInt(const char* section, const char* variable,
                      const char* env_var_name, int default_value);
double g_GetConfigDouble(const char* section, const char* variable,
                         const char* env_var_name, double default_value);


/// Storage of a parameter value: strings live in a safe static so that they
/// can be used during static initialisation and at exit.
template <class TValue>
struct SParamStorage
{
    typedef TValue TStorage;
    static TValue& Ref(TStorage& storage) { return storage; }
};

template <>
struct SParamStorage<std::string>
{
    typedef CSafeStatic_Proxy<std::string> TStorage;
    static std::string& Ref(TStorage& storage) { return storage.Get(); }
};


/// The description record of one parameter.
template <class TValue>
struct SParamDescription
{
    typedef TValue                                 TValueType;
    typedef typename SParamStorage<TValue>::TStorage TStorage;
    typedef std::string (*FInitFunc)(void);

    const char* section;
    const char* name;
    const char* env_var;
    TStorage    default_value;
    FInitFunc   init_function;
    TParamFlags flags;
};


/// The description record of an enumeration parameter: the accepted
/// names, in lookup order, with the value each stands for.
template <class TEnum>
struct SParamEnumDescription : public SParamDescription<TEnum>
{
    struct SEnumMapping {
        const char* text;
        TEnum       value;
    };
    typedef SEnumMapping TEnumMapping;

    const SEnumMapping* enum_table;
    size_t              enum_count;
};


/// Name to enumeration value, without regard to case over the whole name.
template <class TEnum, class TDescription>
class CEnumParser
{
public:
    static TEnum StringToEnum(const std::string& str, const TDescription& descr);
};


/// Text to value conversion of parameters.
template <class TDescription, class TValueType>
class CParamParser
{
public:
    static TValueType StringToValue(const std::string& str,
                                    const TDescription& descr);
};


/// A named configuration parameter; TDescription is the type that
/// VORN_PARAM_DECL produces.
template <class TDescription>
class CParam
{
public:
    typedef CParam<TDescription>                   TParam;
    typedef typename TDescription::TDescription    TParamDesc;
    typedef typename TDescription::TValueType      TValueType;
    typedef CParamParser<TParamDesc, TValueType>   TParser;

    CParam(EParamCacheFlag cache_flag = eParamCache_Load);
    CParam(const CParam& other);
    CParam& operator=(const CParam& other);

    /// The value: the thread's own value when there is one, otherwise the
    /// process-wide value.  Cached once the lookup is final.
    TValueType Get(void) const;

    /// The process-wide value; never a per-thread one.
    static TValueType GetDefault(void);
    static void SetDefault(const TValueType& val);
    /// Back to the built-in default, and the whole lookup is repeated.
    static void ResetDefault(void);

    static TValueType GetThreadDefault(void);
    static void SetThreadDefault(const TValueType& val);
    static void ResetThreadDefault(void);

    static EParamState GetState(void);

    /// The lookup; the caller holds the parameter's lock.
    static TValueType& sx_GetDefault(bool force_reset = false);
    static SSystemMutex& s_GetLock(void) { return s_ParamValueLock; }

private:
    static SSystemMutex s_ParamValueLock;

    mutable std::atomic<bool> m_HaveValue;
    mutable TValueType        m_Value;
};


/// Declare a parameter's description type SVornParamDesc_<section>_<name>.
#define VORN_PARAM_DECL(type, section, name)                            \
    struct SVornParamDesc_##section##_##name                            \
    {                                                                   \
        typedef type                                  TValueType;       \
        typedef ::vorn::SParamDescription<type>       TDescription;     \
        typedef ::vorn::SParamStorage<type>::TStorage TStorage;         \
        static TDescription             sm_ParamDescription;            \
        static TStorage                 sm_Default;                     \
        static bool                     sm_DefaultInitialized;          \
        static int                      sm_State;                       \
        static ::vorn::CStaticTls<type> sm_ValueTls;                    \
    }

/// Declare an enumeration parameter; its names follow in
/// VORN_PARAM_ENUM_ARRAY, its definition in VORN_PARAM_ENUM_DEF_EX.
#define VORN_PARAM_ENUM_DECL(type, section, name)                       \
    struct SVornParamDesc_##section##_##name                            \
    {                                                                   \
        typedef type                                  TValueType;       \
        typedef ::vorn::SParamEnumDescription<type>   TDescription;     \
        typedef type                                  TStorage;         \
        static TDescription             sm_ParamDescription;            \
        static TStorage                 sm_Default;                     \
        static bool                     sm_DefaultInitialized;          \
        static int                      sm_State;                       \
        static ::vorn::CStaticTls<type> sm_ValueTls;                    \
        static const TDescription::TEnumMapping sm_EnumDefs[];          \
    }

/// Follow with the braced list of { "name", value } entries and ';'.
#define VORN_PARAM_ENUM_ARRAY(type, section, name)                      \
    const ::vorn::SParamEnumDescription<type>::TEnumMapping             \
    SVornParamDesc_##section##_##name::sm_EnumDefs[]

#define VORN_PARAM_ENUM_DEF_EX(type, section, name, default_value, flags, env) \
    SVornParamDesc_##section##_##name::TDescription                     \
    SVornParamDesc_##section##_##name::sm_ParamDescription =            \
        { { #section, #name, #env, default_value, 0, flags },           \
          SVornParamDesc_##section##_##name::sm_EnumDefs,               \
          sizeof(SVornParamDesc_##section##_##name::sm_EnumDefs)        \
            / sizeof(SVornParamDesc_##section##_##name::sm_EnumDefs[0]) }; \
    SVornParamDesc_##section##_##name::TStorage                         \
    SVornParamDesc_##section##_##name::sm_Default = default_value;      \
    bool SVornParamDesc_##section##_##name::sm_DefaultInitialized = false; \
    int  SVornParamDesc_##section##_##name::sm_State = 0;               \
    ::vorn::CStaticTls<type> SVornParamDesc_##section##_##name::sm_ValueTls

#define VORN_PARAM_ENUM_DEF(type, section, name, default_value)          \
    VORN_PARAM_ENUM_DEF_EX(type, section, name, default_value,          \
                           ::vorn::fParam_Default, )

/// The parameter class of a declared parameter.
#define VORN_PARAM_TYPE(section, name) \
    ::vorn::CParam<SVornParamDesc_##section##_##name>

/// Define a declared parameter.  `env` is the bare name of its environment
/// variable, or nothing for VORN_CONFIG__<SECTION>__<NAME>.
#define VORN_PARAM_DEF_WITH_INIT(type, section, name, default_value, init, flags, env) \
    SVornParamDesc_##section##_##name::TDescription                     \
    SVornParamDesc_##section##_##name::sm_ParamDescription =            \
        { #section, #name, #env, default_value, init, flags };          \
    SVornParamDesc_##section##_##name::TStorage                         \
    SVornParamDesc_##section##_##name::sm_Default = default_value;      \
    bool SVornParamDesc_##section##_##name::sm_DefaultInitialized = false; \
    int  SVornParamDesc_##section##_##name::sm_State = 0;               \
    ::vorn::CStaticTls<type> SVornParamDesc_##section##_##name::sm_ValueTls

#define VORN_PARAM_DEF_EX(type, section, name, default_value, flags, env) \
    VORN_PARAM_DEF_WITH_INIT(type, section, name, default_value, 0, flags, env)

#define VORN_PARAM_DEF(type, section, name, default_value) \
    VORN_PARAM_DEF_EX(type, section, name, default_value, ::vorn::fParam_Default, )

} // namespace vorn

#include <corelib/impl/vorn_param_impl.hpp>

#endif // CORELIB___VORN_PARAM__HPP
