/*
 * Mapping keeps its working data in a list of segments, each with one length shared by its rows.
 * The x_Init overloads, one per source form, fill that list or a set of nested mappers; conversion
 * then rewrites it row by row with the location mapper, and the x_GetDst methods read it to
 * assemble the result. Order matters: load, convert, then ask for the mapped alignment, which is
 * cached.
 */
#ifndef OBJECTS_SEQ___SEQ_ALIGN_MAPPER_BASE__HPP
#define OBJECTS_SEQ___SEQ_ALIGN_MAPPER_BASE__HPP

/// @file seq_align_mapper_base.hpp
/// Mapping of whole alignments through a location mapper: the alignment is
/// read into segments of rows, each row converted, and a new alignment built.
///
/// Positions and lengths are in the location mapper's internal units.

#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>

#include <list>
#include <vector>

namespace vorn {
namespace objects {

class CDense_diag;
class CDense_seg;
class CPacked_seg;
class CStd_seg;
class CSeq_align_set;
class CSpliced_seg;
class CSpliced_exon;
class CSparse_seg;
class CScore;

/// One aligned block: its length and one row per sequence.
struct SAlignment_Segment
{
    struct SAlignment_Row
    {
        // A fresh row is an unmapped gap. The separate strand flag tells a strand that was never
        // given from one given as unknown.
        SAlignment_Row(void)
            : m_Start(kInvalidSeqPos), m_IsSetStrand(false),
              m_Strand(eNa_strand_unknown), m_Mapped(false) {}

        CSeq_id_Handle m_Id;
        TSeqPos        m_Start;   ///< kInvalidSeqPos for a gap
        bool           m_IsSetStrand;
        ENa_strand     m_Strand;
        bool           m_Mapped;
    };
    typedef std::vector<SAlignment_Row> TRows;
    typedef std::vector<CRef<CScore>>   TScores;

    SAlignment_Segment(int len, size_t dim);

    // No bounds check: idx must be below the row count.
    SAlignment_Row& GetRow(size_t idx) { return m_Rows[idx]; }
    SAlignment_Row& CopyRow(size_t idx, const SAlignment_Row& src_row);
    SAlignment_Row& AddRow(size_t idx, const CSeq_id& id, int start, bool is_set_strand,
                           ENa_strand strand);
    SAlignment_Row& AddRow(size_t idx, const CSeq_id_Handle& id, int start,
                           bool is_set_strand, ENa_strand strand);

    // Signed, so test for -1 before mixing it with unsigned positions: converted to 32 unsigned
    // bits, -1 becomes 4294967295.
    int                               m_Len;   ///< -1 while unknown
    TRows                             m_Rows;
    bool                              m_HaveStrands;
    // Copying a segment copies these handles, not the scores, so both copies refer to the same
    // score objects.
    TScores                           m_Scores;
    int                               m_GroupIdx;
    int                               m_ScoresGroupIdx;
    CSpliced_exon_chunk_Base::E_Choice m_PartType;
};


class CSeq_align_Mapper_Base : public CObject
{
public:
    typedef std::vector<CRef<CScore>> TScores;

    CSeq_align_Mapper_Base(const CSeq_align& align, CSeq_loc_Mapper_Base& loc_mapper);
    ~CSeq_align_Mapper_Base(void) override;

    /// Converts every row, or only the given one.
    void Convert(void);
    void Convert(size_t row);

    /// The mapped alignment, built once after a conversion.
    CRef<CSeq_align> GetDstAlign(void) const;

    size_t GetDim(void) const { return m_Dim; }
    /// The id of the row in the first segment.
    const CSeq_id_Handle& GetRowId(size_t idx) const;

    // A list, so inserting a segment leaves iterators and references to the others valid while a
    // conversion is walking it.
    typedef std::list<SAlignment_Segment> TSegments;
    const TSegments& GetSegments(void) const { return m_Segs; }

protected:
    /// An empty mapper, filled by a derived class or by InitExon.
    explicit CSeq_align_Mapper_Base(CSeq_loc_Mapper_Base& loc_mapper);

    // While the base constructor runs, C++ calls this version even for a derived object. A derived
    // class that needs its own kind of nested mapper must start from the empty constructor and
    // load the alignment in its own constructor body.
    virtual CSeq_align_Mapper_Base* CreateSubAlign(const CSeq_align& align);
    virtual CSeq_align_Mapper_Base* CreateSubAlign(const CSpliced_seg& spliced,
                                                   const CSpliced_exon& exon);
    void InitExon(const CSpliced_seg& spliced, const CSpliced_exon& exon);

    void x_Init(const CSeq_align& align);
    SAlignment_Segment& x_PushSeg(int len, size_t dim, ENa_strand strand = eNa_strand_unknown);
    // The iterator is passed by reference and may come back changed, so continue from the returned
    // value and not from an earlier copy.
    SAlignment_Segment& x_InsertSeg(TSegments::iterator& where, int len, size_t dim,
                                    bool reverse);
    void x_InvalidateScores(SAlignment_Segment* seg = 0);

    bool x_IsEmpty(void) const;
    bool x_HaveMixedSeqTypes(void) const;
    bool x_HaveMixedStrand(void) const;
    void x_FillKnownStrands(std::vector<ENa_strand>& strands) const;

    // Compare these values whole, not as bits: 3 & 2 gives 2, so a mask test for mixed ids would
    // also match mixed dimensions.
    enum EAlignShape {
        eAlignShape_Normal    = 0,
        eAlignShape_MixedIds  = 2,
        eAlignShape_MixedDims = 3
    };

    // Held by reference and not owned: the location mapper must outlive this object.
    CSeq_loc_Mapper_Base&                 m_LocMapper;
    // The handle keeps the source alive without copying it, so later edits to the source show
    // through here.
    CConstRef<CSeq_align>                 m_OrigAlign;
    CConstRef<CSpliced_exon>              m_OrigExon;
    bool                                  m_HaveStrands;
    size_t                                m_Dim;
    TScores                               m_AlignScores;
    TScores                               m_SegsScores;
    std::vector<TScores>                  m_GroupScores;
    bool                                  m_ScoresInvalidated;
    // Mutable because the const getter fills it. Since it is built once, segments changed
    // afterwards are not reflected in it.
    mutable CRef<CSeq_align>              m_DstAlign;
    std::vector<CRef<CSeq_align_Mapper_Base>> m_SubAligns;
    // Mutable, so even const methods can alter the segments; do not assume that building the
    // result leaves them as they were.
    mutable TSegments                     m_Segs;
    int                                   m_AlignFlags;

private:
    CSeq_align_Mapper_Base(const CSeq_align_Mapper_Base&) = delete;
    CSeq_align_Mapper_Base& operator=(const CSeq_align_Mapper_Base&) = delete;

    typedef CSeq_align::C_Segs::TDendiag TDendiag;
    typedef CSeq_align::C_Segs::TStd     TStd;

    void x_Init(const TDendiag& diags);
    void x_Init(const CDense_seg& denseg);
    void x_Init(const TStd& sseg);
    void x_Init(const CPacked_seg& pseg);
    void x_Init(const CSeq_align_set& align_set);
    void x_Init(const CSpliced_seg& spliced);
    void x_Init(const CSparse_seg& sparse);

    // Conversion
    void x_ConvertAlign(size_t* row);
    void x_ConvertRow(size_t row);
    // All rows share the segment's length, so a row that maps for only 60 of 100 positions needs
    // two segments, 60 and 40, each with every row. The iterator is by reference so the walk can
    // follow such changes.
    CSeq_id_Handle x_ConvertSegment(TSegments::iterator& seg_it, size_t row);

    // Building the mapped alignment
    void x_GetDstDendiag(CRef<CSeq_align>& dst) const;
    void x_GetDstDenseg(CRef<CSeq_align>& dst) const;
    void x_GetDstStd(CRef<CSeq_align>& dst) const;
    void x_GetDstPacked(CRef<CSeq_align>& dst) const;
    void x_GetDstDisc(CRef<CSeq_align>& dst) const;
    void x_GetDstSparse(CRef<CSeq_align>& dst) const;
    void x_ConvToDstDisc(CRef<CSeq_align>& dst) const;
    int x_GetPartialDenseg(CRef<CSeq_align>& dst, int start_seg) const;

    // Spliced output
    struct SSplicedState;
    void x_GetDstSpliced(CRef<CSeq_align>& dst) const;
    void x_GetDstSplicedSubAlign(CSpliced_seg& spliced, const CSeq_align_Mapper_Base& sub,
                                 SSplicedState& state) const;
    // The segment iterator, ids, strands and partial flag are all references, letting one call
    // hand its state to the next.
    bool x_GetDstExon(CSpliced_seg& spliced, TSegments::const_iterator& seg,
                      CSeq_id_Handle& gen_id, CSeq_id_Handle& prod_id,
                      ENa_strand& gen_strand, ENa_strand& prod_strand,
                      bool& last_exon_partial) const;
    // The call can replace last_part, so use one handle per exon; one left from another exon would
    // still refer to that exon's chunk.
    void x_PushExonPart(CRef<CSpliced_exon_chunk>& last_part,
                        CSpliced_exon_chunk::E_Choice part_type, int part_len,
                        CSpliced_exon& exon) const;
};

} // namespace objects
} // namespace vorn

#endif
