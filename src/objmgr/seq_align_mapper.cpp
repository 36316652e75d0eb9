/*
 * Maps the rows of an alignment to other sequences by means of location conversions. Convert()
 * goes down to the sub-alignments or, where there are none, takes the rows one by one and walks
 * the segment list for each. A segment that a conversion touches is replaced by pieces: mapped
 * stretches, and gaps where nothing maps. CPieces builds them and shifts the other rows by the
 * length already produced, so the columns stay aligned.
 */
#include <objmgr/seq_align_mapper.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Score.hpp>

#include <algorithm>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// A strand that is not set counts as forward.
inline bool s_IsReversedRow(const SAlignment_Segment::SAlignment_Row& row)
{
    return row.m_IsSetStrand &&
           (row.m_Strand == eNa_strand_minus || row.m_Strand == eNa_strand_both_rev);
}

} // namespace

// Orders by source id, then by start, and at equal starts puts the longer range first: 10-50,
// 10-30, 20-60. The segment walk depends on it, since it moves forward only and takes each
// position from the first conversion that reaches it.
bool CConversionRef_Less::operator()(const CRef<CSeq_loc_Conversion>& x,
                                     const CRef<CSeq_loc_Conversion>& y) const
{
    const CSeq_loc_Conversion& a = *x;
    const CSeq_loc_Conversion& b = *y;
    if (a.GetSrcId() != b.GetSrcId()) {
        return a.GetSrcId() < b.GetSrcId();
    }
    if (a.GetSrcFrom() != b.GetSrcFrom()) {
        return a.GetSrcFrom() < b.GetSrcFrom();
    }
    return a.GetSrcTo() > b.GetSrcTo();
}


/// Builds the pieces that replace one old segment for one converted row.
class CSeq_align_Mapper::CPieces
{
public:
    // The old segment is held by reference and read for each piece, so it must stay in the list
    // until the last piece is made.
    CPieces(CSeq_align_Mapper& mapper, TSegIter old_seg, TSegIter next, size_t row)
        : m_Mapper(mapper), m_Old(*old_seg), m_Where(next), m_Row(row), m_Produced(0)
    {
        const SAlignment_Segment::SAlignment_Row& r = m_Old.m_Rows[row];
        m_Reversed = s_IsReversedRow(r);
    }

    TSeqPos Produced(void) const { return m_Produced; }

    void Gap(TSeqPos len, const CSeq_id_Handle& dst_id)
    {
        SAlignment_Segment& piece = x_Piece(len);
        SAlignment_Segment::SAlignment_Row& r = piece.m_Rows[m_Row];
        r.m_Id = dst_id;
        r.m_Start = kInvalidSeqPos;
        x_Done(piece, len);
    }

    // Reads the pending range and strand of the conversion, so it must come after a successful
    // ConvertInterval() and before ClearPending().
    void Mapped(TSeqPos len, CSeq_loc_Conversion& cvt, bool keep_scores)
    {
        SAlignment_Segment& piece = x_Piece(len);
        SAlignment_Segment::SAlignment_Row& r = piece.m_Rows[m_Row];
        r.m_Id = cvt.GetDstIdHandle();
        r.m_Start = cvt.GetPendingRange().GetFrom();
        r.m_Strand = cvt.GetPendingStrand();
        r.m_Mapped = true;
        if (r.m_Strand != eNa_strand_unknown) {
            r.m_IsSetStrand = true;
            piece.m_HaveStrands = true;
        }
        if (keep_scores) {
            piece.m_Scores = m_Old.m_Scores;
            piece.m_ScoresGroupIdx = m_Old.m_ScoresGroupIdx;
        }
        else {
            m_Mapper.x_InvalidateScores(&m_Old);
        }
        x_Done(piece, len);
    }

private:
    SAlignment_Segment& x_Piece(TSeqPos len)
    {
        SAlignment_Segment& piece =
            m_Mapper.x_InsertSeg(m_Where, int(len), m_Old.m_Rows.size(), m_Reversed);
        piece.m_GroupIdx = m_Old.m_GroupIdx;
        // All rows start as copies of the old ones; Gap() or Mapped() then overwrites the
        // converted row, and x_Done() moves the starts of the others.
        piece.m_Rows = m_Old.m_Rows;
        piece.m_HaveStrands = m_Old.m_HaveStrands;
        piece.m_PartType = m_Old.m_PartType;
        return piece;
    }

    void x_Done(SAlignment_Segment& piece, TSeqPos len)
    {
        TSeqPos old_len = TSeqPos(m_Old.m_Len);
        for (size_t i = 0; i < piece.m_Rows.size(); ++i) {
            if (i == m_Row) {
                continue;
            }
            SAlignment_Segment::SAlignment_Row& r = piece.m_Rows[i];
            const SAlignment_Segment::SAlignment_Row& old = m_Old.m_Rows[i];
            if (old.m_Start == kInvalidSeqPos) {
                continue;
            }
            // A row running the same way as the converted one is cut from its low end, an opposite
            // one from its high end. With old start 1000, old length 100, 20 produced and a piece
            // of 30, the starts are 1020 and 1000 + 100 - 50 = 1050.
            r.m_Start = s_IsReversedRow(old) == m_Reversed
                ? old.m_Start + m_Produced
                : old.m_Start + old_len - (m_Produced + len);
        }
        // Raised last, because the starts above need the length produced before this piece.
        m_Produced += len;
    }

    CSeq_align_Mapper&  m_Mapper;
    SAlignment_Segment& m_Old;
    TSegIter            m_Where;
    size_t              m_Row;
    bool                m_Reversed;
    TSeqPos             m_Produced;
};


CSeq_align_Mapper::CSeq_align_Mapper(const CSeq_align& align, CSeq_loc_Mapper_Base& loc_mapper)
    : CSeq_align_Mapper_Base(loc_mapper)
{
    x_Init(align);
}

CSeq_align_Mapper::CSeq_align_Mapper(CSeq_loc_Mapper_Base& loc_mapper)
    : CSeq_align_Mapper_Base(loc_mapper)
{
}

CSeq_align_Mapper::~CSeq_align_Mapper(void)
{
}

CSeq_align_Mapper_Base* CSeq_align_Mapper::CreateSubAlign(const CSeq_align& align)
{
    return new CSeq_align_Mapper(align, m_LocMapper);
}

CSeq_align_Mapper_Base* CSeq_align_Mapper::CreateSubAlign(const CSpliced_seg& spliced,
                                                          const CSpliced_exon& exon)
{
    // The reference frees the object should InitExon() throw; Release() passes it on to the
    // caller.
    CRef<CSeq_align_Mapper> sub(new CSeq_align_Mapper(m_LocMapper));
    sub->InitExon(spliced, exon);
    return sub.Release();
}

void CSeq_align_Mapper::Convert(CSeq_loc_Conversion_Set& cvts)
{
    // A result built earlier no longer fits once the segments change.
    m_DstAlign.Reset();
    if (!m_SubAligns.empty()) {
        for (const CRef<CSeq_align_Mapper_Base>& sub : m_SubAligns) {
            dynamic_cast<CSeq_align_Mapper&>(*sub).Convert(cvts);
        }
        return;
    }
    x_ConvertAlignCvt(cvts);
}

void CSeq_align_Mapper::x_ConvertAlignCvt(CSeq_loc_Conversion_Set& cvts)
{
    const CSeq_loc_Conversion_Set::TConvByIndex& by_index = cvts.GetConversionsByIndex();
    // An empty index map means that the set carries a single conversion, which must be there, as
    // it is dereferenced at once.
    if (by_index.empty()) {
        CSeq_loc_Conversion& cvt = *cvts.GetSingleConversion();
        if (cvts.GetSingleIndex() == CSeq_loc_Conversion_Set::kAllIndexes) {
            for (size_t row = 0; row < m_Dim; ++row) {
                x_ConvertRowCvt(cvt, row);
            }
        }
        else {
            x_ConvertRowCvt(cvt, cvts.GetSingleIndex());
        }
        return;
    }
    for (const auto& entry : by_index) {
        if (entry.first == CSeq_loc_Conversion_Set::kAllIndexes) {
            for (size_t row = 0; row < m_Dim; ++row) {
                x_ConvertRowCvt(entry.second, row);
            }
        }
        else {
            x_ConvertRowCvt(entry.second, entry.first);
        }
    }
}

void CSeq_align_Mapper::x_ConvertRowCvt(CSeq_loc_Conversion& cvt, size_t row)
{
    // The loop has no step of its own: x_ConvertSegmentCvt() moves the iterator on, because it may
    // erase the segment it was given. A segment too short to have this row is left as it is and
    // flags the alignment.
    for (TSegIter seg_it = m_Segs.begin(); seg_it != m_Segs.end();) {
        if (seg_it->m_Rows.size() <= row) {
            m_AlignFlags = eAlignShape_MixedDims;
            ++seg_it;
            continue;
        }
        x_ConvertSegmentCvt(seg_it, cvt, row);
    }
}

void CSeq_align_Mapper::x_ConvertRowCvt(const TIdMap& id_map, size_t row)
{
    for (TSegIter seg_it = m_Segs.begin(); seg_it != m_Segs.end();) {
        if (seg_it->m_Rows.size() <= row) {
            m_AlignFlags = eAlignShape_MixedDims;
            ++seg_it;
            continue;
        }
        x_ConvertSegmentCvt(seg_it, id_map, row);
    }
}

CSeq_id_Handle CSeq_align_Mapper::x_ConvertSegmentCvt(TSegIter& seg_it,
                                                      CSeq_loc_Conversion& cvt, size_t row)
{
    // Stepped first, so that seg_it stays usable when old_it is erased below.
    TSegIter old_it = seg_it++;
    SAlignment_Segment& seg = *old_it;
    SAlignment_Segment::SAlignment_Row& r = seg.m_Rows[row];
    if (r.m_Id != cvt.GetSrcId()) {
        return r.m_Id;
    }
    const CSeq_id_Handle& dst_id = cvt.GetDstIdHandle();
    // A gap has no position to convert and stays a gap, now on the target sequence.
    if (r.m_Start == kInvalidSeqPos) {
        r.m_Id = dst_id;
        r.m_Mapped = true;
        return dst_id;
    }
    TSeqPos start = r.m_Start;
    TSeqPos len = TSeqPos(seg.m_Len);
    TSeqPos last = start + len - 1;
    // No overlap with the conversion: the row becomes a gap over the whole segment, and no split
    // is needed.
    if (!cvt.ConvertInterval(start, last, r.m_Strand)) {
        r.m_Id = dst_id;
        r.m_Start = kInvalidSeqPos;
        r.m_Mapped = true;
        return dst_id;
    }
    // The parts of the segment outside the conversion's source range. For a segment at 100-149 and
    // a source range of 110-139, left and right are both 10, giving pieces of 10, 30 and 10.
    TSeqPos left = cvt.GetSrcFrom() > start ? cvt.GetSrcFrom() - start : 0;
    TSeqPos right = last > cvt.GetSrcTo() ? last - cvt.GetSrcTo() : 0;
    CPieces pieces(*this, old_it, seg_it, row);
    if (left) {
        pieces.Gap(left, dst_id);
    }
    // Scores are kept only if the segment maps whole, as they were given for its full length.
    pieces.Mapped(len - left - right, cvt, left == 0 && right == 0);
    cvt.ClearPending();
    if (right) {
        pieces.Gap(right, dst_id);
    }
    m_Segs.erase(old_it);
    return dst_id;
}

CSeq_id_Handle CSeq_align_Mapper::x_ConvertSegmentCvt(TSegIter& seg_it, const TIdMap& id_map,
                                                      size_t row)
{
    TSegIter old_it = seg_it++;
    SAlignment_Segment& seg = *old_it;
    SAlignment_Segment::SAlignment_Row& r = seg.m_Rows[row];
    if (r.m_Start == kInvalidSeqPos) {
        return r.m_Id;
    }
    TIdMap::const_iterator id_it = id_map.find(r.m_Id);
    if (id_it == id_map.end() || id_it->second.empty()) {
        return r.m_Id;
    }
    TSeqPos start = r.m_Start;
    TSeqPos len = TSeqPos(seg.m_Len);
    TSeqPos last = start + len - 1;
    TSeqPos end = start + len;
    std::vector<CRef<CSeq_loc_Conversion>> cvts;
    for (auto it = id_it->second.begin(CRange<TSeqPos>(start, end)); it; ++it) {
        cvts.push_back(it->second);
    }
    std::sort(cvts.begin(), cvts.end(), CConversionRef_Less());

    CPieces pieces(*this, old_it, seg_it, row);
    // First source position not yet covered. For a segment at 100-199 with conversions from
    // 100-149 and 120-179, the first maps 50 and moves this to 150; the second then maps 150-179,
    // and a gap of 20 closes the segment.
    TSeqPos cur = start;
    CSeq_id_Handle cur_id;
    bool mixed = false;
    bool applied = false;
    for (const CRef<CSeq_loc_Conversion>& cvt_ref : cvts) {
        CSeq_loc_Conversion& cvt = *cvt_ref;
        if (!cvt.ConvertInterval(cur, last, r.m_Strand)) {
            continue;
        }
        if (applied && cur_id != cvt.GetDstIdHandle()) {
            mixed = true;
        }
        applied = true;
        TSeqPos left = 0;
        if (cur < cvt.GetSrcFrom()) {
            left = cvt.GetSrcFrom() - cur;
            pieces.Gap(left, cvt.GetDstIdHandle());
        }
        TSeqPos right = last > cvt.GetSrcTo() ? last - cvt.GetSrcTo() : 0;
        TSeqPos rest = cur < end ? end - cur : 0;
        pieces.Mapped(rest - left - right, cvt, left == 0 && right == 0);
        cvt.ClearPending();
        cur = start + pieces.Produced();
        cur_id = cvt.GetDstIdHandle();
    }
    // Does not overwrite a shape flag that was set earlier.
    if (mixed && m_AlignFlags == eAlignShape_Normal) {
        m_AlignFlags = eAlignShape_MixedIds;
    }
    // Conversions exist for this id but none could be applied, so the row becomes a gap on the
    // target of the first one. The map is known not to be empty from the check above.
    if (!applied) {
        CSeq_id_Handle dst_id = id_it->second.begin()->second->GetDstIdHandle();
        r.m_Id = dst_id;
        r.m_Start = kInvalidSeqPos;
        r.m_Mapped = true;
        return dst_id;
    }
    if (cur <= last) {
        pieces.Gap(end - cur, cur_id);
    }
    m_Segs.erase(old_it);
    // An empty handle tells the caller that no single target id stands for this segment.
    return mixed ? CSeq_id_Handle() : cur_id;
}

} // namespace objects
} // namespace vorn
