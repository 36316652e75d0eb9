// Labels of person ids.

#include <objects/general/Person_id.hpp>
#include <objects/general/Name_std.hpp>

namespace vorn {
namespace objects {

// Seam: the other label types of person ids come with the general
// module's label work; the one label the citations use is here.
void CPerson_id::GetLabel(std::string* label, ETypeLabel) const
{
    if (!label) {
        return;
    }
    switch (Which()) {
    case e_Name: {
        const CName_std& name = GetName();
        if (!name.GetLast().empty()) {
            *label += name.GetLast();
            if (name.IsSetInitials() && !name.GetInitials().empty()) {
                *label += "," + name.GetInitials();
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
        *label += GetMl();
        break;
    case e_Str:
        *label += GetStr();
        break;
    case e_Consortium:
        *label += GetConsortium();
        break;
    default:
        *label += "Unsupported PersonID";
        break;
    }
}

} // namespace objects
} // namespace vorn
