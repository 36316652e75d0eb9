/*
 * Computes a time that grows with a step number from an initial value, a multiplier and an
 * increment, and cuts it at a maximum. The constructor takes the defaults, and Init replaces each
 * of them with a configured value where there is one.
 */
#include <objtools/data_loaders/velbrin/incr_time.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cmath>

namespace vorn {
namespace objects {

namespace {

double s_Read(CConfig& conf, const std::string& driver, const CIncreasingTime::SParam& p)
{
    std::string text = conf.GetString(driver, p.m_ParamName, CConfig::eErrAction_NoThrow, "");
    // The second name is optional and is tried only when the first gives no text; the default
    // applies only when both give none.
    if (text.empty() && p.m_ParamName2) {
        text = conf.GetString(driver, p.m_ParamName2, CConfig::eErrAction_NoThrow, "");
    }
    if (text.empty()) {
        return p.m_DefaultValue;
    }
    return NStr::StringToDouble(text);
}

} // namespace

CIncreasingTime::CIncreasingTime(const SAllParams& params)
    : m_InitTime(params.m_Initial.m_DefaultValue),
      m_MaxTime(params.m_Maximal.m_DefaultValue),
      m_Multiplier(params.m_Multiplier.m_DefaultValue),
      m_Increment(params.m_Increment.m_DefaultValue)
{
}

void CIncreasingTime::Init(CConfig& conf, const std::string& driver_name,
                           const SAllParams& params)
{
    m_InitTime = s_Read(conf, driver_name, params.m_Initial);
    m_MaxTime = s_Read(conf, driver_name, params.m_Maximal);
    m_Multiplier = s_Read(conf, driver_name, params.m_Multiplier);
    m_Increment = s_Read(conf, driver_name, params.m_Increment);
}

double CIncreasingTime::GetTime(int step) const
{
    double time = m_InitTime;
    if (step > 0) {
        if (m_Multiplier > 0 && m_Multiplier != 1) {
            double power = std::pow(m_Multiplier, step);
            // Closed form of repeating time = time * multiplier + increment: from 1 with
            // multiplier 2 and increment 3, step 2 gives 4 + 3 * 3 / 1 = 13, as in 1, 5, 13. A
            // multiplier of 1 would divide by zero here.
            time = m_InitTime * power + (power - 1) * m_Increment / (m_Multiplier - 1);
        } else {
            time = m_InitTime + step * m_Increment;
        }
    }
    return std::min(time, m_MaxTime);
}

} // namespace objects
} // namespace vorn
