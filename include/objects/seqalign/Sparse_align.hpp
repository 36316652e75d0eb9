#ifndef OBJECTS_SEQALIGN___SPARSE_ALIGN__HPP
#define OBJECTS_SEQALIGN___SPARSE_ALIGN__HPP

/// @file Sparse_align.hpp
/// One pairwise alignment of a sparse alignment: the master and one other.

#include <objects/seqalign/Sparse_align_.hpp>

namespace vorn {
namespace objects {

class CSparse_align : public CSparse_align_Base
{
    typedef CSparse_align_Base Tparent;
public:
    CSparse_align(void) {}
    ~CSparse_align(void) {}

    /// numseg, after checking every per-segment list against it.
    TNumseg CheckNumSegs(void) const;
    void Validate(bool full_test = false) const;

private:
    CSparse_align(const CSparse_align&) = delete;
    CSparse_align& operator=(const CSparse_align&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
