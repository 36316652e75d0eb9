#ifndef OBJECTS_SEQALIGN___SPLICED_EXON__HPP
#define OBJECTS_SEQALIGN___SPLICED_EXON__HPP

/// @file Spliced_exon.hpp
/// One exon of a spliced alignment.

#include <objects/seqalign/Spliced_exon_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/range_coll.hpp>

#include <list>

namespace vorn {
namespace objects {

class CSeq_interval;
class CSpliced_seg;

class CSpliced_exon : public CSpliced_exon_Base
{
    typedef CSpliced_exon_Base Tparent;
public:
    typedef int TDim;

    CSpliced_exon(void) {}
    ~CSpliced_exon(void) {}

    /// The exon's range on row 0 (product) or 1 (genomic); a protein
    /// product in amino acids unless always_as_nuc.
    TSeqRange GetRowSeq_range(TDim row, bool always_as_nuc) const;
    /// The range with its id and strand, taken from the Spliced-seg where
    /// the exon has none.
    CRef<CSeq_interval> CreateRowSeq_interval(TDim row, const CSpliced_seg& spliced_seg) const;

    /// The row's inserted stretches inside the exon, within ranges.
    std::list<TSeqRange> GetRowSeq_insertions(TDim row, const CSpliced_seg& spliced_seg,
                                              const CRangeCollection<TSeqPos>& ranges) const;
    std::list<TSeqRange> GetRowSeq_insertions(TDim row, const CSpliced_seg& spliced_seg) const;

private:
    CSpliced_exon(const CSpliced_exon&) = delete;
    CSpliced_exon& operator=(const CSpliced_exon&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
