// Labels of affiliations.

#include <objects/biblio/Affil.hpp>
#include <corelib/vornstr.hpp>
#include "label_util.hpp"

namespace vorn {
namespace objects {

namespace {

// Builds the text of an affiliation, which is either one plain string or a set of separate fields.
// Both versions pass the fields one by one to s_Field, together with pointers to the member
// functions that test and read them. The prefix string is shared by those calls: it starts empty
// and becomes the comma once a field has been written, so the order of the calls is the order of
// the text. Version 1 keeps double quotes, while version 2 turns them into single ones, puts the
// division first and adds the postal code.
typedef CAffil_Base::C_Std TStd;
typedef bool (TStd::*TIsSet)(void) const;
typedef const std::string& (TStd::*TGet)(void) const;

/// Appends the field when it is set and not blank, after the prefix, which
/// then becomes ", ".  Unset fields are never read.
bool s_Field(std::string* label, std::string& prefix, const TStd& a, TIsSet isSet, TGet get,
             bool fixQuotes)
{
    // A skipped field leaves the prefix alone, so no stray comma appears: affil "Botany", a blank
    // div and city "Rome" give "Botany, Rome".
    if (!(a.*isSet)() || s_IsBlankText((a.*get)())) {
        return false;
    }
    *label += prefix;
    *label += fixQuotes ? NStr::Replace((a.*get)(), "\"", "'") : (a.*get)();
    prefix = ", ";
    return true;
}

} // namespace

bool CAffil::GetLabelV1(std::string* label, TLabelFlags) const
{
    if (IsStr()) {
        *label += GetStr();
        // The text has been appended even when it is blank; only the result tells the caller that
        // it says nothing.
        return !s_IsBlankText(GetStr());
    }
    if (!IsStd()) {
        return false;
    }
    const C_Std& a = GetStd();
    std::string prefix;
    bool any = false;
    // The |= operator evaluates the call for each field; a short-circuit || would stop writing
    // after the first field found.
    any |= s_Field(label, prefix, a, &TStd::IsSetAffil, &TStd::GetAffil, false);
    any |= s_Field(label, prefix, a, &TStd::IsSetDiv, &TStd::GetDiv, false);
    any |= s_Field(label, prefix, a, &TStd::IsSetStreet, &TStd::GetStreet, false);
    any |= s_Field(label, prefix, a, &TStd::IsSetCity, &TStd::GetCity, false);
    any |= s_Field(label, prefix, a, &TStd::IsSetSub, &TStd::GetSub, false);
    any |= s_Field(label, prefix, a, &TStd::IsSetCountry, &TStd::GetCountry, false);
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
    any |= s_Field(label, prefix, a, &TStd::IsSetDiv, &TStd::GetDiv, true);
    any |= s_Field(label, prefix, a, &TStd::IsSetAffil, &TStd::GetAffil, true);
    any |= s_Field(label, prefix, a, &TStd::IsSetStreet, &TStd::GetStreet, true);
    any |= s_Field(label, prefix, a, &TStd::IsSetCity, &TStd::GetCity, true);
    any |= s_Field(label, prefix, a, &TStd::IsSetSub, &TStd::GetSub, true);
    // City "Rome", postal code "00100" and country "Italy" give "Rome 00100, Italy": the comma set
    // by the city is still waiting for the country.
    if (a.IsSetPostal_code() && !s_IsBlankText(a.GetPostal_code())) {
        // after a space, leaving the prefix as it is
        *label += " " + NStr::Replace(a.GetPostal_code(), "\"", "'");
    }
    any |= s_Field(label, prefix, a, &TStd::IsSetCountry, &TStd::GetCountry, true);
    return any || a.IsSetPostal_code();
}

} // namespace objects
} // namespace vorn
