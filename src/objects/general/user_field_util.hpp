#ifndef OBJECTS_GENERAL___USER_FIELD_UTIL__HPP
#define OBJECTS_GENERAL___USER_FIELD_UTIL__HPP

// Shared by the user object and user field units.

#include <objects/general/User_field.hpp>
#include <objects/general/Object_id.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

/// The names of a field path: every delimiter character separates, runs
/// count as one, and nothing empty is kept at either end.
inline std::vector<CTempString> g_SplitFieldPath(const std::string& path,
                                                 const std::string& delim)
{
    std::vector<CTempString> names;
    NStr::Split(path, delim, names,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    return names;
}

/// Only text labels have names.
inline bool g_FieldLabelIs(const CUser_field& field, const CTempString& name,
                           NStr::ECase use_case)
{
    return field.IsSetLabel() && field.GetLabel().IsStr() &&
        NStr::Equal(field.GetLabel().GetStr(), name, use_case);
}

} // namespace objects
} // namespace vorn

#endif
