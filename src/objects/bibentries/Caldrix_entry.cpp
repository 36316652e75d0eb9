// Labels of bibliographic database entries.

#include <objects/bibentries/Caldrix_entry.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

const CCit_art& CCaldrix_entry::x_GetArticle(void) const
{
    if (!IsSetCit()) {
        // an entry made in a memory pool gets its article on first use
        const_cast<CCaldrix_entry*>(this)->SetCit();
    }
    return GetCit();
}

bool CCaldrix_entry::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    if (IsSetLxid()) {
        *label += "LX" + NStr::IntToString(GetLxid().Get());
    } else if (IsSetUid()) {
        *label += "QMV" + NStr::IntToString(GetUid());
    } else {
        *label += "No Caldrix found";
    }
    *label += " ";
    x_GetArticle().GetLabel(label, flags, eLabel_V1);
    return true;
}

bool CCaldrix_entry::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    return x_GetArticle().GetLabel(label, flags, eLabel_V2);
}

} // namespace objects
} // namespace vorn
