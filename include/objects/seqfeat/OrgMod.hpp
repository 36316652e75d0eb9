#ifndef OBJECTS_SEQFEAT___ORGMOD__HPP
#define OBJECTS_SEQFEAT___ORGMOD__HPP

/// @file OrgMod.hpp
/// One typed modifier of an organism name.

#include <objects/seqfeat/OrgMod_.hpp>

#include <string>

namespace vorn {
namespace objects {

class COrgMod : public COrgMod_Base
{
    typedef COrgMod_Base Tparent;
public:
    COrgMod(void) {}
    ~COrgMod(void) {}

    /// True when the text starts with a known type-material term (exact
    /// case), a specimen term also after "culture from " or "ex-".
    static bool IsValidTypeMaterial(const std::string& type_material);

private:
    COrgMod(const COrgMod&) = delete;
    COrgMod& operator=(const COrgMod&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
