#ifndef OBJECTS_SEQLOC___SEQ_LOC_EQUIV__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_EQUIV__HPP

/// @file Seq_loc_equiv.hpp
/// Alternative locations taken to be the same.

#include <objects/seqloc/Seq_loc_equiv_.hpp>

namespace vorn {
namespace objects {

class CSeq_loc;

class CSeq_loc_equiv : public CSeq_loc_equiv_Base
{
    typedef CSeq_loc_equiv_Base Tparent;
public:
    CSeq_loc_equiv(void) {}
    ~CSeq_loc_equiv(void) {}

    /// An equiv gives its parts, shared; anything else is copied.
    void Add(const CSeq_loc& other);

private:
    CSeq_loc_equiv(const CSeq_loc_equiv&) = delete;
    CSeq_loc_equiv& operator=(const CSeq_loc_equiv&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
