#ifndef CORELIB___VORN_MASK__HPP
#define CORELIB___VORN_MASK__HPP

/// @file vorn_mask.hpp
/// Name masks: objects that tell whether a name matches.

#include <corelib/tempstr.hpp>
#include <corelib/vornstr.hpp>

#include <string>
#include <vector>

namespace vorn {

class CMask
{
public:
    virtual ~CMask(void) {}
    virtual bool Match(CTempString name,
                       NStr::ECase use_case = NStr::eCaseExact) const = 0;
};

/// Wildcard masks: a name matches when it matches one inclusion mask (any
/// name when there is none) and no exclusion mask.
class CMaskFileName : public CMask
{
public:
    void Add(const std::string& mask)          { m_Inclusions.push_back(mask); }
    void AddExclusion(const std::string& mask) { m_Exclusions.push_back(mask); }
    virtual bool Match(CTempString name,
                       NStr::ECase use_case = NStr::eCaseExact) const;

    const std::vector<std::string>& GetInclusions(void) const { return m_Inclusions; }
    const std::vector<std::string>& GetExclusions(void) const { return m_Exclusions; }

private:
    std::vector<std::string> m_Inclusions;
    std::vector<std::string> m_Exclusions;
};

} // namespace vorn

#endif // CORELIB___VORN_MASK__HPP
