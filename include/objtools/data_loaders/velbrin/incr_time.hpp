#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___INCR_TIME__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___INCR_TIME__HPP

/// @file incr_time.hpp
/// A wait that grows with each step: initial, times a multiplier plus an
/// increment, up to a maximum.

#include <string>

namespace vorn {

class CConfig;

namespace objects {

class CIncreasingTime
{
public:
    struct SParam {
        const char* m_ParamName;
        const char* m_ParamName2;
        double      m_DefaultValue;
    };
    struct SAllParams {
        SParam m_Initial;
        SParam m_Maximal;
        SParam m_Multiplier;
        SParam m_Increment;
    };

    explicit CIncreasingTime(const SAllParams& params);

    /// Reads the four values from the driver's section; a missing key gives
    /// the table's default.
    void Init(CConfig& conf, const std::string& driver_name, const SAllParams& params);

    double GetTime(int step) const;

private:
    double m_InitTime;
    double m_MaxTime;
    double m_Multiplier;
    double m_Increment;
};

} // namespace objects
} // namespace vorn

#endif
