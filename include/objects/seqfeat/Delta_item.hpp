#ifndef OBJECTS_SEQFEAT___DELTA_ITEM__HPP
#define OBJECTS_SEQFEAT___DELTA_ITEM__HPP

/// @file Delta_item.hpp
/// One step of a variation's edit.

#include <objects/seqfeat/Delta_item_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CIUPACna;

class CDelta_item : public CDelta_item_Base
{
    typedef CDelta_item_Base Tparent;
public:
    CDelta_item(void) {}
    ~CDelta_item(void) {}

    /// This location, deleted.
    void SetDeletion(void);
    /// This location, twice; the action stays.
    void SetDuplication(void);
    /// The bases inserted before; a count of 0 takes the bases' length.
    void SetInsertion(const CIUPACna& bases, TSeqPos count = 0);

private:
    CDelta_item(const CDelta_item&) = delete;
    CDelta_item& operator=(const CDelta_item&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
