#ifndef OBJECTS_SEQALIGN___SPLICED_SEG__HPP
#define OBJECTS_SEQALIGN___SPLICED_SEG__HPP

/// @file Spliced_seg.hpp
/// A product aligned to a genomic sequence exon by exon; row 0 is the
/// product, row 1 the genomic sequence.

#include <objects/seqalign/Spliced_seg_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSeq_align;

class CSpliced_seg : public CSpliced_seg_Base
{
    typedef CSpliced_seg_Base Tparent;
public:
    typedef int TDim;

    CSpliced_seg(void) {}
    ~CSpliced_seg(void) {}

    ENa_strand GetSeqStrand(TDim row) const;
    /// Amino-acid positions for a protein product.
    TSeqPos GetSeqStart(TDim row) const;
    TSeqPos GetSeqStop(TDim row) const;
    TSeqRange GetSeqRange(TDim row) const;

    void Validate(bool full_test = false) const;

    /// A disc alignment of one Dense-seg alignment per exon.
    CRef<CSeq_align> AsDiscSeg(void) const;

private:
    CSpliced_seg(const CSpliced_seg&) = delete;
    CSpliced_seg& operator=(const CSpliced_seg&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
