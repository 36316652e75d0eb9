/*
 * Refuses access to the project data: both accessors without a value throw, and the setter that
 * takes one throws by calling its namesake.
 */
#include <objects/seqfeat/VariantProperties.hpp>
#include <corelib/vornexpt.hpp>

namespace vorn {
namespace objects {

const CVariantProperties::TProject_data& CVariantProperties::GetProject_data(void) const
{
    VORN_THROW(CException, eUnknown,
               "CVariantProperties::GetProject_data(): API should not be used");
}

CVariantProperties::TProject_data& CVariantProperties::SetProject_data(void)
{
    VORN_THROW(CException, eUnknown,
               "CVariantProperties::SetProject_data(): API should not be used");
}

void CVariantProperties::SetProject_data(const TProject_data&)
{
    // This call never returns, so the value passed in is not looked at.
    SetProject_data();
}

} // namespace objects
} // namespace vorn
