// Comparing the scoring parameters of two profile databases.

#include <objects/scoremat/FormatRpsDbParameters.hpp>

namespace vorn {
namespace objects {

bool CFormatRpsDbParameters::operator==(const CFormatRpsDbParameters& other) const
{
    if (this == &other)
        return true;
    // The getters raise for a missing name, the other side's first.
    const std::string& theirs = other.GetMatrixName();
    const std::string& ours = GetMatrixName();
    if (ours != theirs)
        return false;
    if (IsSetGapOpen() != other.IsSetGapOpen()
        || (IsSetGapOpen() && GetGapOpen() != other.GetGapOpen()))
        return false;
    return IsSetGapExtend() == other.IsSetGapExtend()
           && (!IsSetGapExtend() || GetGapExtend() == other.GetGapExtend());
}

} // namespace objects
} // namespace vorn
