// Named-parameter values from the environment and configuration text:
// every value type converts or is refused with a parameter or string
// exception; the one-off lookups never throw.
#include <corelib/vorn_param.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;

// Each input is tried in two ways. First it is converted straight to the type of each declared
// parameter, through the descriptions that the macros generate; then it is put into an environment
// variable and read by the one-off lookups. The conversions may throw a toolkit exception, which
// is absorbed, but the lookups run with no handler, so a throw there ends the run.
enum EFuzzLevel { eLevel_Low, eLevel_Mid, eLevel_High };

VORN_PARAM_DECL(bool, FUZZ, Flag);
VORN_PARAM_DEF(bool, FUZZ, Flag, false);
VORN_PARAM_DECL(int, FUZZ, Int);
VORN_PARAM_DEF(int, FUZZ, Int, 7);
VORN_PARAM_DECL(unsigned int, FUZZ, Unsigned);
VORN_PARAM_DEF(unsigned int, FUZZ, Unsigned, 7);
VORN_PARAM_DECL(double, FUZZ, Real);
VORN_PARAM_DEF(double, FUZZ, Real, 1.5);
VORN_PARAM_DECL(std::string, FUZZ, Text);
VORN_PARAM_DEF(std::string, FUZZ, Text, "");
VORN_PARAM_ENUM_DECL(EFuzzLevel, FUZZ, Level);
VORN_PARAM_ENUM_ARRAY(EFuzzLevel, FUZZ, Level) = {
    {"low", eLevel_Low}, {"mid", eLevel_Mid}, {"high", eLevel_High}};
VORN_PARAM_ENUM_DEF(EFuzzLevel, FUZZ, Level, eLevel_Mid);

template <class TDesc>
static void s_Convert(const std::string& text)
{
    try {
        // Called directly with the text, so the parameter's own lookup and default play no part.
        CParamParser<typename TDesc::TDescription, typename TDesc::TValueType>::StringToValue(
            text, TDesc::sm_ParamDescription);
    } catch (CException&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    s_Convert<SVornParamDesc_FUZZ_Flag>(text);
    s_Convert<SVornParamDesc_FUZZ_Int>(text);
    s_Convert<SVornParamDesc_FUZZ_Unsigned>(text);
    s_Convert<SVornParamDesc_FUZZ_Real>(text);
    s_Convert<SVornParamDesc_FUZZ_Text>(text);
    s_Convert<SVornParamDesc_FUZZ_Level>(text);
    // The conversions above take the full length, but setenv would stop at the first zero byte.
    if (text.find('\0') != std::string::npos)
        return 0;  // environment values are C strings
    setenv("FUZZ_PARAM_VALUE", text.c_str(), 1);
    g_GetConfigFlag("FUZZ", "Value", "FUZZ_PARAM_VALUE", true);
    g_GetConfigInt("FUZZ", "Value", "FUZZ_PARAM_VALUE", 3);
    g_GetConfigDouble("FUZZ", "Value", "FUZZ_PARAM_VALUE", 0.5);
    g_GetConfigString("FUZZ", "Value", "FUZZ_PARAM_VALUE", "x");
    // Removed so that the next input starts without it.
    unsetenv("FUZZ_PARAM_VALUE");
    return 0;
}
