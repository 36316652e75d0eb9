/*
 * Treats a block as empty while none of eight members is set, whatever values they would hold.
 */
#include <objects/seqblock/VB_block.hpp>

namespace vorn {
namespace objects {

bool CVB_block::IsEmpty(void) const
{
    return !IsSetExtra_accessions()  &&  !IsSetSource()  &&  !IsSetKeywords()  &&
           !IsSetOrigin()  &&  !IsSetDate()  &&  !IsSetEntry_date()  &&  !IsSetDiv()  &&
           !IsSetTaxonomy();
}

} // namespace objects
} // namespace vorn
