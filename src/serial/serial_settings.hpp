#ifndef SERIAL___SERIAL_SETTINGS__HPP
#define SERIAL___SERIAL_SETTINGS__HPP

// Shared by the input and output streams: the rules of their thread,
// process and stream settings.

#include <serial/serialdef.hpp>

// The configuration words of the enumerated settings
#define VORN_SERIAL_VERIFY_DATA_NAMES                           \
    { "NO", eSerialVerifyData_No },                             \
    { "NEVER", eSerialVerifyData_Never },                       \
    { "YES", eSerialVerifyData_Yes },                           \
    { "ALWAYS", eSerialVerifyData_Always },                     \
    { "DEFVALUE", eSerialVerifyData_DefValue },                 \
    { "DEFVALUE_ALWAYS", eSerialVerifyData_DefValueAlways }

#define VORN_SERIAL_SKIP_UNKNOWN_NAMES                          \
    { "NO", eSerialSkipUnknown_No },                            \
    { "NEVER", eSerialSkipUnknown_Never },                      \
    { "YES", eSerialSkipUnknown_Yes },                          \
    { "ALWAYS", eSerialSkipUnknown_Always }

#define VORN_SERIAL_FIX_NON_PRINT_NAMES                         \
    { "ALLOW", eFNP_Allow },                                    \
    { "REPLACE", eFNP_Replace },                                \
    { "REPLACE_AND_WARN", eFNP_ReplaceAndWarn },                \
    { "THROW", eFNP_Throw },                                    \
    { "ABORT", eFNP_Abort }

namespace vorn {

/// Never, Always and DefValueAlways stay in force against later setters.
inline bool IsStickySetting(ESerialVerifyData v)
{
    return v == eSerialVerifyData_Never  ||  v == eSerialVerifyData_Always  ||
        v == eSerialVerifyData_DefValueAlways;
}

inline bool IsStickySetting(ESerialSkipUnknown v)
{
    return v == eSerialSkipUnknown_Never  ||  v == eSerialSkipUnknown_Always;
}

/// A thread value replaces the one in force unless that is sticky; Default
/// drops the thread's own value.  `onChange(old)` runs before a new value
/// is stored.
template<class TParam, class TValue, class TOnChange>
void SetSettingThread(TValue value, TValue defaultValue, TOnChange onChange)
{
    TValue current = TParam::GetThreadDefault();
    if (IsStickySetting(current)) {
        return;
    }
    if (value == defaultValue) {
        TParam::ResetThreadDefault();
    } else {
        onChange(current);
        TParam::SetThreadDefault(value);
    }
}

template<class TParam, class TValue>
void SetSettingThread(TValue value, TValue defaultValue)
{
    SetSettingThread<TParam>(value, defaultValue, [](TValue) {});
}

/// A process value replaces the one in force unless that is sticky;
/// Default goes back to the configuration.
template<class TParam, class TValue, class TOnChange>
void SetSettingGlobal(TValue value, TValue defaultValue, TOnChange onChange)
{
    TValue current = TParam::GetDefault();
    if (IsStickySetting(current)) {
        return;
    }
    if (value == defaultValue) {
        TParam::ResetDefault();
        TParam::GetDefault();
    } else {
        onChange(current);
        TParam::SetDefault(value);
    }
}

template<class TParam, class TValue>
void SetSettingGlobal(TValue value, TValue defaultValue)
{
    SetSettingGlobal<TParam>(value, defaultValue, [](TValue) {});
}

/// The older verify-data variable: its word, or Yes when unset or unknown.
ESerialVerifyData VerifyDataFromEnvironment(const char* name);

/// The verify mode a new stream starts with: the thread or process value,
/// else the older variable, else Yes.
template<class TParam>
ESerialVerifyData ResolveVerifyData(const char* envName)
{
    ESerialVerifyData verify = TParam::GetThreadDefault();
    if (verify != eSerialVerifyData_Default) {
        return verify;
    }
    verify = TParam::GetDefault();
    if (verify != eSerialVerifyData_Default) {
        return verify;
    }
    return VerifyDataFromEnvironment(envName);
}

} // namespace vorn

#endif
