/*
 * Writes a text label for a sequence descriptor, made of its kind, its content or both. GetLabel
 * handles the kind and the separator, then passes the same string to a helper that switches on the
 * descriptor's choice. Plain strings are copied in, enum values are looked up by name, and
 * structured content is left to the label method of its own class.
 */
#include <objects/seq/Seqdesc.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/User_object.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/seq/Heterogen.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Pubdesc.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <serial/enumvalues.hpp>

namespace vorn {
namespace objects {

namespace {

std::string s_ChoiceName(CSeqdesc::E_Choice choice)
{
    // The unset choice is named here, so SelectionName is asked only about real choices.
    return choice == CSeqdesc::e_not_set ? std::string("not set")
                                         : CSeqdesc::SelectionName(choice);
}

// Appends to the label, which must not be null; GetLabel checks this beforehand. A choice without
// a case adds nothing.
void s_ContentLabel(const CSeqdesc& desc, std::string* label)
{
    switch (desc.Which()) {
    case CSeqdesc::e_Mol_type:
        *label += GetTypeInfo_enum_EGIBB_mol()->FindName(desc.GetMol_type(), true);
        break;
    case CSeqdesc::e_Modif:
        for (EGIBB_mod mod : desc.GetModif()) {
            if (!label->empty()) {
                *label += ",";
            }
            *label += GetTypeInfo_enum_EGIBB_mod()->FindName(mod, true);
        }
        break;
    case CSeqdesc::e_Method:
        *label += GetTypeInfo_enum_EGIBB_method()->FindName(desc.GetMethod(), true);
        break;
    case CSeqdesc::e_Name:
        *label += desc.GetName();
        break;
    case CSeqdesc::e_Title:
        *label += desc.GetTitle();
        break;
    case CSeqdesc::e_Comment:
        *label += desc.GetComment();
        break;
    case CSeqdesc::e_Region:
        *label += desc.GetRegion();
        break;
    case CSeqdesc::e_Het:
        *label += desc.GetHet().Get();
        break;
    case CSeqdesc::e_Org:
        desc.GetOrg().GetLabel(label);
        break;
    case CSeqdesc::e_Source:
        if (desc.GetSource().IsSetOrg()) {
            desc.GetSource().GetOrg().GetLabel(label);
        } else {
            // A source without an organism is labelled through an empty temporary one, so GetOrg
            // is not called on an unset field.
            COrg_ref().GetLabel(label);
        }
        break;
    case CSeqdesc::e_Maploc:
        desc.GetMaploc().GetLabel(label);
        break;
    case CSeqdesc::e_Dbxref:
        desc.GetDbxref().GetLabel(label);
        break;
    case CSeqdesc::e_Pub:
        desc.GetPub().GetPub().GetLabel(label, 0, IAbstractCitation::eLabel_V1);
        break;
    case CSeqdesc::e_User:
        // Asks for the content alone, because GetLabel has already written the kind where it was
        // wanted.
        desc.GetUser().GetLabel(label, CUser_object::eUserLabel_Content);
        break;
    case CSeqdesc::e_Create_date:
        // Uses the same pattern as the update date, month and day before the year; change both
        // together to keep them alike.
        desc.GetCreate_date().GetDate(label, "%{%2M-%2D-%}%Y");
        break;
    case CSeqdesc::e_Update_date:
        desc.GetUpdate_date().GetDate(label, "%{%2M-%2D-%}%Y");
        break;
    case CSeqdesc::e_Molinfo:
        desc.GetMolinfo().GetLabel(label);
        break;
    default:
        break;
    }
}

} // namespace

// For a title descriptor holding "X", the three label types give "title", "X" and "title: X". A
// null label or an unknown label type does nothing.
void CSeqdesc::GetLabel(std::string* label, ELabelType label_type) const
{
    if (label == 0) {
        return;
    }
    switch (label_type) {
    case eLabel_Type:
        *label += s_ChoiceName(Which());
        return;
    case eLabel_Both:
        *label += s_ChoiceName(Which()) + ": ";
        // Leaves the switch instead of returning, so the content follows the prefix.
        break;
    case eLabel_Content:
        break;
    default:
        return;
    }
    s_ContentLabel(*this, label);
}

} // namespace objects
} // namespace vorn
