// Labels and matching of patent identifiers.

#include <objects/biblio/Id_pat.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

// Labels and compares patent identifiers, each made of a country and either a granted or an
// application number. Both label versions give the same text, built by the shared x_GetLabelV1
// from the country and whichever number is present. Matching needs equal countries and then leaves
// the numbers to Id_Match.
bool CId_pat::GetLabelV1(std::string* label, TLabelFlags) const
{
    return x_GetLabelV1(label, false, nullptr, nullptr, nullptr, nullptr, nullptr,
                        &GetCountry(), &GetSomeNumber(), nullptr, nullptr, nullptr,
                        nullptr, nullptr, false);
}

bool CId_pat::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    return GetLabelV1(label, flags);
}

bool CId_pat::Match(const CId_pat& other) const
{
    // the other side's mandatory country is read first
    const std::string& theirs = other.GetCountry();
    // Case is ignored, so "us" matches "US".
    if (!NStr::EqualNocase(GetCountry(), theirs)) {
        return false;
    }
    return Id_Match(GetId(), other.GetId());
}

bool CId_pat::Id_Match(const C_Id& id1, const C_Id& id2)
{
    // A granted number does not match an application number, even when the digits are the same.
    if (id1.Which() != id2.Which()) {
        return false;
    }
    switch (id1.Which()) {
    case C_Id::e_Number:
        return NStr::EqualNocase(id1.GetNumber(), id2.GetNumber());
    case C_Id::e_App_number:
        return NStr::EqualNocase(id1.GetApp_number(), id2.GetApp_number());
    // Two identifiers with no number chosen get this far, since their kinds are equal, but do not
    // match.
    default:
        return false;
    }
}

const std::string& CId_pat::GetSomeNumber(void) const
{
    // Static, because the function returns a reference and a local string would be gone by then.
    static const std::string kEmpty;
    const C_Id& id = GetId();
    switch (id.Which()) {
    case C_Id::e_Number:     return id.GetNumber();
    case C_Id::e_App_number: return id.GetApp_number();
    default:                 return kEmpty;
    }
}

} // namespace objects
} // namespace vorn
