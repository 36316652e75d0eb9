// Labels of person ids.

#include <objects/general/Person_id.hpp>
#include <objects/general/Name_std.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Appends a readable label for a person id to the caller's string, and does nothing when that
// pointer is null. A structured name is put together from its parts, a text id is copied with its
// commas optionally turned into spaces, and the remaining choices yield a fixed message.
void CPerson_id::GetLabel(std::string* label, ETypeLabel type) const
{
    if (!label) {
        return;
    }
    switch (Which()) {
    case e_Name: {
        const CName_std& name = GetName();
        if (!name.GetLast().empty()) {
            *label += name.GetLast();
            // Last name "Smith", initials "J." and suffix "Jr." give "Smith,J. Jr." with
            // eLastCommaInitials; other label types put a space in place of the comma.
            if (name.IsSetInitials() && !name.GetInitials().empty()) {
                *label += (type == eLastCommaInitials ? "," : " ") + name.GetInitials();
            }
            if (name.IsSetSuffix()) {
                *label += " " + name.GetSuffix();
            }
        } else if (name.IsSetFull()) {
            *label += name.GetFull();
        }
        break;
    }
    case e_Ml:
    case e_Str:
    case e_Consortium: {
        std::string text = IsMl() ? GetMl() : IsStr() ? GetStr() : GetConsortium();
        // only the text appended: what the caller had is not ours to rewrite
        if (type == eLastSpaceInitials) {
            std::replace(text.begin(), text.end(), ',', ' ');
        }
        *label += text;
        break;
    }
    default:
        *label += "Unsupported PersonID";
        break;
    }
}

} // namespace objects
} // namespace vorn
