#ifndef OBJECTS_SEQLOC___SEQ_ID_SET__HPP
#define OBJECTS_SEQLOC___SEQ_ID_SET__HPP

/// @file Seq_id_set.hpp
/// A set of sequence ids.

#include <objects/seqloc/Seq_id_set_.hpp>

namespace vorn {
namespace objects {

class CSeq_id_set : public CSeq_id_set_Base
{
    typedef CSeq_id_set_Base Tparent;
public:
    CSeq_id_set(void) {}
    ~CSeq_id_set(void) {}

private:
    CSeq_id_set(const CSeq_id_set&) = delete;
    CSeq_id_set& operator=(const CSeq_id_set&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
