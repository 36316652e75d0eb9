#ifndef OBJECTS_SEQALIGN___SPARSE_SEG__HPP
#define OBJECTS_SEQALIGN___SPARSE_SEG__HPP

/// @file Sparse_seg.hpp
/// A master-anchored alignment of pairwise alignments: row 0 is the master,
/// row k the other side of the k-th pairwise alignment.

#include <objects/seqalign/Sparse_seg_.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSparse_seg : public CSparse_seg_Base
{
    typedef CSparse_seg_Base Tparent;
public:
    typedef int TDim;

    CSparse_seg(void) {}
    ~CSparse_seg(void) {}

    TDim CheckNumRows(void) const;
    void Validate(bool full_test = false) const;

    const CSeq_id& GetSeq_id(TDim row) const;
    ENa_strand GetSeqStrand(TDim row) const;
    TSeqPos GetSeqStart(TDim row) const;
    TSeqPos GetSeqStop(TDim row) const;
    TSeqRange GetSeqRange(TDim row) const;

private:
    CSparse_seg(const CSparse_seg&) = delete;
    CSparse_seg& operator=(const CSparse_seg&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
