#ifndef CORELIB___IMPL___VORN_PARAM_IMPL__HPP
#define CORELIB___IMPL___VORN_PARAM_IMPL__HPP

/// @file vorn_param_impl.hpp
/// The machinery behind CParam; included by vorn_param.hpp only.

#include <istream>

namespace vorn {

namespace impl {

/// Whether an application object exists / has finished loading its
/// configuration (each under the application's instance mutex).
bool ParamAppExists(void);
bool ParamAppConfigLoaded(void);

/// Boolean word, or else a decimal integer where non-zero means true; the
/// integer conversion's exception reaches the caller.
bool ParamStringToBool(const std::string& str);

/// Formatted extraction of a value from the text; throws eParserError
/// when the stream fails.
void ParamStringToStream(const std::string& str,
                         void (*extract)(std::istream& in, void* value),
                         void* value);

/// Whether `str` equals `alias` without regard to case (null is empty).
bool ParamEnumNameMatches(const std::string& str, const char* alias);
[[noreturn]] void ParamThrowBadEnum(const std::string& str);

} // namespace impl


/// Deletes a thread's own value of a parameter.
template <class TValue>
inline void g_ParamTlsValueCleanup(TValue* value, void* /*cleanup_data*/)
{
    delete value;
}


template <class TDescription, class TValueType>
inline TValueType
CParamParser<TDescription, TValueType>::StringToValue(const std::string& str,
                                                      const TDescription&)
{
    TValueType value = TValueType();
    impl::ParamStringToStream(
        str,
        [](std::istream& in, void* ptr) { in >> *static_cast<TValueType*>(ptr); },
        &value);
    return value;
}

template <class TDescription>
class CParamParser<TDescription, bool>
{
public:
    static bool StringToValue(const std::string& str, const TDescription&)
    {
        return impl::ParamStringToBool(str);
    }
};

template <class TDescription>
class CParamParser<TDescription, std::string>
{
public:
    static std::string StringToValue(const std::string& str, const TDescription&)
    {
        return str;
    }
};


template <class TEnum, class TDescription>
inline TEnum CEnumParser<TEnum, TDescription>::StringToEnum(const std::string& str,
                                                            const TDescription& descr)
{
    for (size_t i = 0;  i < descr.enum_count;  ++i) {
        if (impl::ParamEnumNameMatches(str, descr.enum_table[i].text)) {
            return descr.enum_table[i].value;
        }
    }
    impl::ParamThrowBadEnum(str);
}

template <class TEnum>
class CParamParser<SParamEnumDescription<TEnum>, TEnum>
{
public:
    static TEnum StringToValue(const std::string& str,
                               const SParamEnumDescription<TEnum>& descr)
    {
        return CEnumParser<TEnum, SParamEnumDescription<TEnum> >::StringToEnum(str, descr);
    }
};


template <class TDescription>
SSystemMutex CParam<TDescription>::s_ParamValueLock = SYSTEM_MUTEX_INITIALIZER;


template <class TDescription>
inline CParam<TDescription>::CParam(EParamCacheFlag cache_flag)
    : m_HaveValue(false), m_Value()
{
    switch (cache_flag) {
    case eParamCache_Load:
        Get();
        break;
    case eParamCache_TryLoad:
        if ( impl::ParamAppExists() ) {
            Get();
        }
        break;
    case eParamCache_Lazy:
        break;
    }
}

template <class TDescription>
inline CParam<TDescription>::CParam(const CParam& other)
    : m_HaveValue(false), m_Value()
{
    *this = other;
}

template <class TDescription>
inline CParam<TDescription>&
CParam<TDescription>::operator=(const CParam& other)
{
    if (this != &other) {
        m_HaveValue.store(false, std::memory_order_relaxed);
        if (other.m_HaveValue.load(std::memory_order_acquire)) {
            m_Value = other.m_Value;
            m_HaveValue.store(true, std::memory_order_release);
        } else {
            // Not cached yet: the other object's Get may be rewriting it.
            CMutexGuard guard(s_GetLock());
            m_Value = other.m_Value;
            m_HaveValue.store(other.m_HaveValue.load(std::memory_order_relaxed),
                              std::memory_order_release);
        }
    }
    return *this;
}


template <class TDescription>
typename CParam<TDescription>::TValueType&
CParam<TDescription>::sx_GetDefault(bool force_reset)
{
    TParamDesc& descr = TDescription::sm_ParamDescription;
    TValueType& def = SParamStorage<TValueType>::Ref(TDescription::sm_Default);

    if ( !descr.section ) {
        // The defining module's static initialisation has not run yet; it
        // writes the default when it does.
        return def;
    }
    if ( !TDescription::sm_DefaultInitialized ) {
        def = SParamStorage<TValueType>::Ref(descr.default_value);
        TDescription::sm_DefaultInitialized = true;
    }

    int& state = TDescription::sm_State;
    bool run_init = true;
    if ( force_reset ) {
        def = SParamStorage<TValueType>::Ref(descr.default_value);
        state = eParamState_Unloaded;
    } else {
        switch (state) {
        case eParamState_Final:
            return def;
        case eParamState_Initializing:
            VORN_THROW(CParamException, eRecursion,
                       "Recursion detected during CParam initialization.");
        case eParamState_Initialized:
        case eParamState_Assigned:
        case eParamState_Configured:
            if (descr.flags & fParam_NoLoad) {
                state = eParamState_Final;
                return def;
            }
            run_init = false;
            break;
        default:
            break;
        }
    }

    if ( run_init ) {
        if ( descr.init_function ) {
            state = eParamState_Initializing;
            try {
                std::string text = descr.init_function();
                def = TParser::StringToValue(text, descr);
            }
            catch (...) {
                // Initializing must mean only "the function is running".
                state = eParamState_Unloaded;
                throw;
            }
        }
        state = eParamState_Initialized;
        if (descr.flags & fParam_NoLoad) {
            state = eParamState_Final;
            return def;
        }
    }

    std::string text = g_GetConfigString(descr.section, descr.name,
                                         descr.env_var, "");
    if ( !text.empty() ) {
        def = TParser::StringToValue(text, descr);
    }
    state = impl::ParamAppConfigLoaded() ? eParamState_Final
                                         : eParamState_Configured;
    return def;
}


template <class TDescription>
inline typename CParam<TDescription>::TValueType
CParam<TDescription>::GetDefault(void)
{
    CMutexGuard guard(s_GetLock());
    return sx_GetDefault(false);
}

template <class TDescription>
inline void CParam<TDescription>::SetDefault(const TValueType& val)
{
    CMutexGuard guard(s_GetLock());
    sx_GetDefault(false) = val;
    if (TDescription::sm_State < eParamState_Assigned) {
        TDescription::sm_State = eParamState_Assigned;
    }
}

template <class TDescription>
inline void CParam<TDescription>::ResetDefault(void)
{
    CMutexGuard guard(s_GetLock());
    sx_GetDefault(true);
}

template <class TDescription>
inline EParamState CParam<TDescription>::GetState(void)
{
    CMutexGuard guard(s_GetLock());
    return EParamState(TDescription::sm_State);
}

template <class TDescription>
inline typename CParam<TDescription>::TValueType
CParam<TDescription>::GetThreadDefault(void)
{
    if ( !(TDescription::sm_ParamDescription.flags & fParam_NoThread) ) {
        if (TValueType* value = TDescription::sm_ValueTls.GetValue()) {
            return *value;
        }
    }
    return GetDefault();
}

template <class TDescription>
inline void CParam<TDescription>::SetThreadDefault(const TValueType& val)
{
    if (TDescription::sm_ParamDescription.flags & fParam_NoThread) {
        VORN_THROW(CParamException, eNoThreadValue,
                   "The parameter does not allow thread-local values");
    }
    TDescription::sm_ValueTls.SetValue(new TValueType(val),
                                       g_ParamTlsValueCleanup<TValueType>);
}

template <class TDescription>
inline void CParam<TDescription>::ResetThreadDefault(void)
{
    if (TDescription::sm_ParamDescription.flags & fParam_NoThread) {
        return;
    }
    TDescription::sm_ValueTls.ResetValue();
}

template <class TDescription>
inline typename CParam<TDescription>::TValueType
CParam<TDescription>::Get(void) const
{
    if ( m_HaveValue.load(std::memory_order_acquire) ) {
        // Never written again once cached.
        return m_Value;
    }
    CMutexGuard guard(s_GetLock());
    if ( !m_HaveValue.load(std::memory_order_relaxed) ) {
        TValueType* thread_value = 0;
        if ( !(TDescription::sm_ParamDescription.flags & fParam_NoThread) ) {
            thread_value = TDescription::sm_ValueTls.GetValue();
        }
        m_Value = thread_value ? *thread_value : sx_GetDefault(false);
        if (TDescription::sm_State == eParamState_Final) {
            m_HaveValue.store(true, std::memory_order_release);
        }
    }
    return m_Value;
}

} // namespace vorn

#endif // CORELIB___IMPL___VORN_PARAM_IMPL__HPP
