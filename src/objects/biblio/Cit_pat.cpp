// Labels of patent citations.

#include <objects/biblio/Affil.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_pat.hpp>
#include <objects/general/Date.hpp>
#include "label_util.hpp"

namespace vorn {
namespace objects {

// Labels a patent citation, preferring the granted number and issue date over those of the
// application. Version 1 collects pointers to the parts and hands them to the shared x_GetLabelV1.
// Version 2 writes the text itself: style wording, country, number, document type and date, then
// the authors' affiliation, then the assignees with theirs. The static x_GetLabelV2 writes both
// affiliations, and the prefix passed to it tells it whether a new line has to be started.
bool CCit_pat::GetLabelV1(std::string* label, TLabelFlags) const
{
    // A number that is set wins here even if it is blank, whereas version 2 moves on to the
    // application number in that case. Null means that the patent has neither.
    const std::string* number = IsSetNumber() ? &GetNumber()
        : IsSetApp_number() ? &GetApp_number() : nullptr;
    const CDate* date = IsSetDate_issue() ? &GetDate_issue()
        : IsSetApp_date() ? &GetApp_date() : nullptr;
    // The string must live until the call returns, since its address is passed. Without a date a
    // null pointer goes in its place.
    std::string year;
    if (date) {
        date->GetDate(&year, "%Y");
    }
    return x_GetLabelV1(label, false, &GetAuthors(), nullptr, nullptr, nullptr, nullptr,
                        &GetCountry(), number, nullptr, date ? &year : nullptr,
                        nullptr, nullptr, nullptr, false);
}

bool CCit_pat::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    const bool flat = (flags & fCiteFlatStyle) != 0;
    // The flat style wins when both flags are given.
    const bool embl = !flat && (flags & fCiteEmblStyle) != 0;
    s_Separate(label);
    if (flat) {
        *label += "Patent: ";
    } else if (embl) {
        *label += "Patent number ";
    }
    const std::string& country = GetCountry();
    if (!s_IsBlankText(country)) {
        *label += country;
        if (flat || embl) {
            *label += " ";
        }
    }
    // Parentheses mark an application number. In flat style, country "US", application "123" and
    // type "A" give "Patent: US (123)-A ", with the date after it.
    if (IsSetNumber() && !s_IsBlankText(GetNumber())) {
        *label += GetNumber();
    } else if (IsSetApp_number() && !s_IsBlankText(GetApp_number())) {
        *label += "(" + GetApp_number() + ")";
    }
    const std::string& docType = GetDoc_type();
    if (!s_IsBlankText(docType)) {
        *label += "-" + docType;
    }
    *label += " ";
    const CDate* date = IsSetDate_issue() ? &GetDate_issue()
        : IsSetApp_date() ? &GetApp_date() : nullptr;
    if (date) {
        // Missing parts get fixed text, so a date with only the year 2001 reads "01-JAN-2001".
        date->GetDate(label, "%{%2D%|01%}-%{%3N%|JAN%}-%Y");
    }
    if (flat) {
        *label += ";";
    } else if (embl) {
        *label += ".";
    }
    // The result is not needed, as an affiliation is optional.
    x_GetLabelV2(label, GetAuthors(), "\n");

    if (IsSetAssignees()) {
        const CAuth_list& assignees = GetAssignees();
        // The two groups go to strings of their own, because whether each is blank decides the
        // punctuation around it.
        std::string persons, consortia;
        assignees.GetLabel(&persons, flags, eLabel_V2);
        // The first call skips consortia in a structured list and this one takes nothing else, so
        // no assignee is written twice.
        assignees.GetLabel(&consortia, flags | fCiteConsortiaOnly, eLabel_V2);
        std::string prefix = "\n";
        if (!s_IsBlankText(persons)) {
            *label += prefix + persons + ";";
            // The line break has been used up. Consortia follow the semicolon directly; without
            // them a space is prepared for the address.
            prefix = s_IsBlankText(consortia) ? " " : "";
        }
        if (!s_IsBlankText(consortia)) {
            *label += prefix + consortia + ";";
            prefix = " ";
        }
        x_GetLabelV2(label, assignees, prefix);
    }
    return true;
}

bool CCit_pat::x_GetLabelV2(std::string* label, const CAuth_list& authors,
                            std::string prefix)
{
    if (!authors.IsSetAffil()) {
        return false;
    }
    const CAffil& affil = authors.GetAffil();
    if (affil.IsStr()) {
        if (!s_IsBlankText(affil.GetStr())) {
            // Only the line break is written before this text; any other prefix is dropped.
            if (prefix == "\n") {
                *label += prefix;
            }
            *label += affil.GetStr();
        }
        return true;
    }
    if (!affil.IsStd()) {
        return false;
    }
    const CAffil::C_Std& std = affil.GetStd();
    if (std.IsSetAffil() && !s_IsBlankText(std.GetAffil())) {
        if (prefix == "\n") {
            *label += prefix;
        }
        *label += std.GetAffil() + ";";
        // From here on a space parts the fields, so the line break occurs just before the first
        // one written.
        prefix = " ";
    }
    if (std.IsSetStreet() && !s_IsBlankText(std.GetStreet())) {
        *label += prefix + std.GetStreet() + ";";
        prefix = " ";
    }
    if (std.IsSetDiv() && !s_IsBlankText(std.GetDiv())) {
        *label += prefix + std.GetDiv() + ";";
        prefix = " ";
    }
    if (std.IsSetCity() && !s_IsBlankText(std.GetCity())) {
        *label += prefix + std.GetCity();
        // City and sub are parted by a comma and not by a semicolon: "Rome" and "RM" give "Rome,
        // RM".
        prefix = ", ";
    }
    if (std.IsSetSub() && !s_IsBlankText(std.GetSub())) {
        *label += prefix + std.GetSub();
    }
    // The country closes the line before it and stands on its own: "Rome, RM" goes on with ";", a
    // new line and "Italy;".
    if (std.IsSetCountry() && !s_IsBlankText(std.GetCountry())) {
        if (prefix == "\n") {
            *label += prefix;
        }
        *label += ";\n" + std.GetCountry() + ";";
    }
    return true;
}

} // namespace objects
} // namespace vorn
