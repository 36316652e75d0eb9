// The query of a matrix with parameters, held by the matrix itself.

#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

bool CPssmWithParameters::HasQuery(void) const
{
    return GetPssm().IsSetQuery();
}

const CSeq_entry& CPssmWithParameters::GetQuery(void) const
{
    return GetPssm().GetQuery();
}

CSeq_entry& CPssmWithParameters::SetQuery(void)
{
    return SetPssm().SetQuery();
}

} // namespace objects
} // namespace vorn
