#include <objects/seqalign/Dense_seg.hpp>

namespace vorn {
namespace objects {

void CDense_seg::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    Tparent::Assign(source, how);
    if (const CDense_seg* other = dynamic_cast<const CDense_seg*>(&source)) {
        if (other != this) {
            m_Widths = other->m_Widths;
            m_WidthsSet = other->m_WidthsSet;
        }
    }
}

} // namespace objects
} // namespace vorn
