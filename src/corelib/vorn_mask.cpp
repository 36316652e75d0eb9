// Name masks.

#include <corelib/vorn_mask.hpp>

namespace vorn {

// No inclusions means that any name may pass; otherwise one must match. An exclusion then
// overrides: with "*.cpp" included and "test*" excluded, "test1.cpp" fails.
bool CMaskFileName::Match(CTempString name, NStr::ECase use_case) const
{
    bool found = m_Inclusions.empty();
    for (const std::string& mask : m_Inclusions) {
        if (NStr::MatchesMask(name, mask, use_case)) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    for (const std::string& mask : m_Exclusions) {
        if (NStr::MatchesMask(name, mask, use_case))
            return false;
    }
    return true;
}

} // namespace vorn
