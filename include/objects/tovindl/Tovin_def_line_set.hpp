#ifndef OBJECTS_TOVINDL___TOVIN_DEF_LINE_SET__HPP
#define OBJECTS_TOVINDL___TOVIN_DEF_LINE_SET__HPP

/// @file Tovin_def_line_set.hpp
/// The definition lines of one database sequence, as its header stores
/// them.

#include <objects/tovindl/Tovin_def_line_set_.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>

namespace vorn {
namespace objects {

class CTovin_def_line_set : public CTovin_def_line_set_Base
{
    typedef CTovin_def_line_set_Base Tparent;
public:
    CTovin_def_line_set(void) {}
    ~CTovin_def_line_set(void) {}

    /// Moves the first line carrying `gi` to the front; a gi of 0 or less
    /// changes nothing.
    void PutTargetGiFirst(int gi);

    /// Stable order by the rank of each line's best identifier.  Lines
    /// without a ranked identifier go last, in their order.
    void SortBySeqIdRank(bool is_protein);

private:
    CTovin_def_line_set(const CTovin_def_line_set&) = delete;
    CTovin_def_line_set& operator=(const CTovin_def_line_set&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
