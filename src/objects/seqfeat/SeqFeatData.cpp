#include <objects/seqfeat/SeqFeatData.hpp>

namespace vorn {
namespace objects {

void CSeqFeatData::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    x_ResetInfo();
    Tparent::Assign(source, how);
}

} // namespace objects
} // namespace vorn
