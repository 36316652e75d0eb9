#ifndef OBJECTS_TAXON1___ORGREF_PROP__HPP
#define OBJECTS_TAXON1___ORGREF_PROP__HPP

/// @file orgref_prop.hpp
/// Named, typed properties carried in an organism reference's db tags
/// for the taxonomy service.

#include <string>

namespace vorn {
namespace objects {

class COrg_ref;

class COrgrefProp
{
public:
    /// Replace the first tag of the name in place, else append one.
    static void SetOrgrefProp(COrg_ref& org, const std::string& name, const std::string& value);
    static void SetOrgrefProp(COrg_ref& org, const std::string& name, int value);
    static void SetOrgrefProp(COrg_ref& org, const std::string& name, bool value);

    /// A shared empty string when absent or not string-valued.
    static const std::string& GetOrgrefProp(const COrg_ref& org, const std::string& name);
    /// 0 when absent or not integer-valued.
    static int GetOrgrefPropInt(const COrg_ref& org, const std::string& name);
    static bool GetOrgrefPropBool(const COrg_ref& org, const std::string& name);
    static bool HasOrgrefProp(const COrg_ref& org, const std::string& name);
    /// Every tag of the name, whatever its type mark.
    static void RemoveOrgrefProp(COrg_ref& org, const std::string& name);
};

}  // namespace objects
}  // namespace vorn

#endif
