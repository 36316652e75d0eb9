#ifndef OBJECTS_SEQALIGN___SEQ_ALIGN_SET__HPP
#define OBJECTS_SEQALIGN___SEQ_ALIGN_SET__HPP

/// @file Seq_align_set.hpp
/// A list of alignments.

#include <objects/seqalign/Seq_align_set_.hpp>

namespace vorn {
namespace objects {

class CSeq_align_set : public CSeq_align_set_Base
{
    typedef CSeq_align_set_Base Tparent;
public:
    CSeq_align_set(void) {}
    ~CSeq_align_set(void) {}

    /// Swaps the rows of every alignment, in list order.
    void SwapRows(int row1, int row2);

private:
    CSeq_align_set(const CSeq_align_set&) = delete;
    CSeq_align_set& operator=(const CSeq_align_set&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
