/*
 * Tells whether a submission holds entries, annotations or deletions, testing IsSetData first so
 * GetData never runs on unset data.
 */
#include <objects/submit/Seq_submit.hpp>

namespace vorn {
namespace objects {

bool CSeq_submit::IsEntrys(void) const
{
    return IsSetData()  &&  GetData().IsEntrys();
}

bool CSeq_submit::IsAnnots(void) const
{
    return IsSetData()  &&  GetData().IsAnnots();
}

bool CSeq_submit::IsDelete(void) const
{
    return IsSetData()  &&  GetData().IsDelete();
}

} // namespace objects
} // namespace vorn
