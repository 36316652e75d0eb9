#ifndef OBJECTS_SEQLOC___SEQ_LOC_REVERSE_COMPLEMENT__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_REVERSE_COMPLEMENT__HPP

/// @file seq_loc_reverse_complement.hpp
/// The location of the same positions on the opposite strand.

#include <objects/seqloc/Seq_loc.hpp>

namespace vorn {
namespace objects {

/// Handed on unchanged to the calls for the parts of a location.
class CReverseComplementHelper
{
public:
    CReverseComplementHelper(void) {}
    virtual ~CReverseComplementHelper(void) {}
};

/// A new location, owned by the caller: strands flipped, the parts of a
/// list in the order they are met on the opposite strand.
CSeq_loc* GetReverseComplement(const CSeq_loc& loc, CReverseComplementHelper* helper);

} // namespace objects
} // namespace vorn

#endif
