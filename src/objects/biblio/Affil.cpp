// Labels of affiliations.

#include <objects/biblio/Affil.hpp>
#include <corelib/vornstr.hpp>
#include "label_util.hpp"

namespace vorn {
namespace objects {

namespace {

/// Appends the field when it is set and not blank, after the prefix, which
/// then becomes ", ".
bool s_Field(std::string* label, std::string& prefix, bool isSet, const std::string& value,
             bool fixQuotes)
{
    if (!isSet || s_IsBlankText(value)) {
        return false;
    }
    *label += prefix;
    *label += fixQuotes ? NStr::Replace(value, "\"", "'") : value;
    prefix = ", ";
    return true;
}

} // namespace

bool CAffil::GetLabelV1(std::string* label, TLabelFlags) const
{
    if (IsStr()) {
        *label += GetStr();
        return !s_IsBlankText(GetStr());
    }
    if (!IsStd()) {
        return false;
    }
    const C_Std& a = GetStd();
    std::string prefix;
    bool any = false;
    any |= s_Field(label, prefix, a.IsSetAffil(), a.GetAffil(), false);
    any |= s_Field(label, prefix, a.IsSetDiv(), a.GetDiv(), false);
    any |= s_Field(label, prefix, a.IsSetStreet(), a.GetStreet(), false);
    any |= s_Field(label, prefix, a.IsSetCity(), a.GetCity(), false);
    any |= s_Field(label, prefix, a.IsSetSub(), a.GetSub(), false);
    any |= s_Field(label, prefix, a.IsSetCountry(), a.GetCountry(), false);
    return any;
}

bool CAffil::GetLabelV2(std::string* label, TLabelFlags) const
{
    if (IsStr()) {
        *label += NStr::Replace(GetStr(), "\"", "'");
        return !s_IsBlankText(GetStr());
    }
    if (!IsStd()) {
        return false;
    }
    const C_Std& a = GetStd();
    std::string prefix;
    bool any = false;
    any |= s_Field(label, prefix, a.IsSetDiv(), a.GetDiv(), true);
    any |= s_Field(label, prefix, a.IsSetAffil(), a.GetAffil(), true);
    any |= s_Field(label, prefix, a.IsSetStreet(), a.GetStreet(), true);
    any |= s_Field(label, prefix, a.IsSetCity(), a.GetCity(), true);
    any |= s_Field(label, prefix, a.IsSetSub(), a.GetSub(), true);
    if (a.IsSetPostal_code() && !s_IsBlankText(a.GetPostal_code())) {
        // after a space, leaving the prefix as it is
        *label += " " + NStr::Replace(a.GetPostal_code(), "\"", "'");
    }
    any |= s_Field(label, prefix, a.IsSetCountry(), a.GetCountry(), true);
    return any || a.IsSetPostal_code();
}

} // namespace objects
} // namespace vorn
