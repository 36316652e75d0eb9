#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/general/Dbtag.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

void CGene_ref::GetLabel(std::string* label) const
{
    if (IsSetLocus()) {
        *label += GetLocus();
    } else if (IsSetDesc()) {
        *label += GetDesc();
    } else if (IsSetLocus_tag()) {
        *label += GetLocus_tag();
    } else if (IsSetSyn()  &&  !GetSyn().empty()) {
        *label += GetSyn().front();
    } else if (IsSetDb()  &&  !GetDb().empty()) {
        GetDb().front()->GetLabel(label);
    } else if (IsSetMaploc()) {
        *label += GetMaploc();
    }
}

bool CGene_ref::IsSuppressed(void) const
{
    return (!IsSetLocus()  ||  GetLocus().empty())  &&
           (!IsSetDesc()  ||  GetDesc().empty())  &&
           (!IsSetLocus_tag()  ||  GetLocus_tag().empty())  &&
           (!IsSetAllele()  ||  GetAllele().empty())  &&
           (!IsSetMaploc()  ||  GetMaploc().empty())  &&
           (!IsSetSyn()  ||  GetSyn().empty())  &&
           (!IsSetDb()  ||  GetDb().empty());
}

bool CGene_ref::RefersToSameGene(const CGene_ref& other) const
{
    if (IsSetLocus_tag()  &&  !NStr::IsBlank(GetLocus_tag())  &&
        other.IsSetLocus_tag()  &&  !NStr::IsBlank(other.GetLocus_tag())) {
        return GetLocus_tag() == other.GetLocus_tag();
    }
    if (IsSetLocus()  &&  !NStr::IsBlank(GetLocus())  &&
        other.IsSetLocus()  &&  !NStr::IsBlank(other.GetLocus())) {
        return GetLocus() == other.GetLocus();
    }
    if (IsSetSyn()  &&  !GetSyn().empty()  &&  !NStr::IsBlank(GetSyn().front())  &&
        other.IsSetSyn()  &&  !other.GetSyn().empty()  &&
        !NStr::IsBlank(other.GetSyn().front())) {
        return GetSyn().front() == other.GetSyn().front();
    }
    return false;
}

} // namespace objects
} // namespace vorn
