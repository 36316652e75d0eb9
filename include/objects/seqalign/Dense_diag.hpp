#ifndef OBJECTS_SEQALIGN___DENSE_DIAG__HPP
#define OBJECTS_SEQALIGN___DENSE_DIAG__HPP

/// @file Dense_diag.hpp
/// One ungapped diagonal: a start per row and one length.

#include <objects/seqalign/Dense_diag_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSeq_interval;

class CDense_diag : public CDense_diag_Base
{
    typedef CDense_diag_Base Tparent;
public:
    CDense_diag(void) {}
    ~CDense_diag(void) {}

    /// dim, after checking ids and starts against it.
    TDim CheckNumRows(void) const;
    /// CheckNumRows, then strands: none or one per row.
    void Validate(void) const;

    void OffsetRow(TDim row, TSignedSeqPos offset);
    ENa_strand GetSeqStrand(TDim row) const;
    CRef<CSeq_interval> CreateRowSeq_interval(TDim row) const;

private:
    CDense_diag(const CDense_diag&) = delete;
    CDense_diag& operator=(const CDense_diag&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
