/*
 * Maps positions between the columns of a Dense-seg alignment and the coordinates of its rows,
 * optionally with one row as the anchor that defines the columns. Construction validates the
 * segment data, resets the per-row caches and lays out the columns; the lookups rely on those
 * checks and do not repeat them. Two numberings run through the code: raw segments, as stored, and
 * alignment segments, which are the same until an anchor drops the raw segments where it has a
 * gap. SetAnchor and UnsetAnchor rebuild the tables linking the two and discard the cached segment
 * types, which depend on the anchor. Position lookups find a segment by binary search, then apply
 * an offset that respects the row's strand and width.
 */
#include <objtools/alnmgr/alnmap.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <limits>
#include <string>

namespace vorn {
namespace objects {

// Codes not listed here fall through to the base class, so a new code needs its own case to be
// reported by name.
const char* CAlnException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eInvalidRequest:      return "eInvalidRequest";
    case eConsensusNotPresent: return "eConsensusNotPresent";
    case eInvalidSeqId:        return "eInvalidSeqId";
    case eInvalidRow:          return "eInvalidRow";
    case eInvalidSegment:      return "eInvalidSegment";
    case eInvalidAlignment:    return "eInvalidAlignment";
    case eInvalidDenseg:       return "eInvalidDenseg";
    case eTranslateFailure:    return "eTranslateFailure";
    case eMergeFailure:        return "eMergeFailure";
    case eUnknownMergeFailure: return "eUnknownMergeFailure";
    case eUnsupported:         return "eUnsupported";
    case eInternalFailure:     return "eInternalFailure";
    default:                   return CException::GetErrCodeString();
    }
}

CAlnMap::CAlnMap(const CDense_seg& ds)
    : m_DenseSeg(&ds),
      m_RowCount(ds.GetDim()),
      m_SegCount(ds.GetNumseg()),
      m_RowIds(ds.GetIds()),
      m_SegStarts(ds.GetStarts()),
      m_SegLens(ds.GetLens()),
      m_RowStrands(ds.GetStrands()),
      m_SegScores(ds.GetScores()),
      m_RowWidths(ds.GetWidths()),
      m_AnchorRow(-1)
{
    // Validation has to come first: the later steps size tables from the row and segment counts
    // and add up lengths without checking for overflow.
    x_Validate();
    x_Init();
    x_CreateAlnStarts();
}

// Delegates to the unanchored constructor, so the data is already validated when SetAnchor walks
// it. An anchor of -1 leaves the map unanchored.
CAlnMap::CAlnMap(const CDense_seg& ds, TNumrow anchor)
    : CAlnMap(ds)
{
    SetAnchor(anchor);
}

CAlnMap::~CAlnMap(void)
{
}

// Throws eInvalidDenseg at the first inconsistency. The array sizes are checked before the loops
// further down index into those arrays, so that order must be kept.
void CAlnMap::x_Validate(void) const
{
    auto fail = [](const std::string& what) {
        VORN_THROW(CAlnException, eInvalidDenseg,
                   "CAlnMap::CAlnMap(): Invalid Dense-seg: " + what);
    };
    if (m_RowCount <= 0 || m_SegCount < 0) {
        fail("dim " + std::to_string(m_RowCount) + ", numseg " + std::to_string(m_SegCount));
    }
    // Cells are stored segment by segment, with one entry per row in each segment: with 3 rows,
    // row 1 of segment 2 is cell 1 + 2 * 3 = 7.
    const size_t cells = size_t(m_RowCount) * size_t(m_SegCount);
    if (m_RowIds.size() != size_t(m_RowCount)) {
        fail(std::to_string(m_RowIds.size()) + " ids for dim " + std::to_string(m_RowCount));
    }
    // GetSeqId dereferences the stored id without a test, so a null one is refused here.
    for (const auto& id : m_RowIds) {
        if ( !id ) {
            fail("missing id");
        }
    }
    if (m_SegStarts.size() != cells) {
        fail(std::to_string(m_SegStarts.size()) + " starts for dim x numseg " +
             std::to_string(cells));
    }
    if (m_SegLens.size() != size_t(m_SegCount)) {
        fail(std::to_string(m_SegLens.size()) + " lens for numseg " +
             std::to_string(m_SegCount));
    }
    // Strands are optional, but when present there must be one for each cell, as for the starts.
    if ( !m_RowStrands.empty()  &&  m_RowStrands.size() != cells ) {
        fail(std::to_string(m_RowStrands.size()) + " strands for dim x numseg " +
             std::to_string(cells));
    }
    if ( !m_RowWidths.empty() ) {
        if (m_RowWidths.size() != size_t(m_RowCount)) {
            fail(std::to_string(m_RowWidths.size()) + " widths for dim " +
                 std::to_string(m_RowCount));
        }
        // Widths are later used as divisors and multipliers when offsets are converted, so only 1
        // and 3 get through.
        for (int w : m_RowWidths) {
            if (w != 1  &&  w != 3) {
                fail("row width " + std::to_string(w));
            }
        }
    }
    // The end of a segment is computed in 64 bits, since a start plus width times length can
    // exceed the signed position type that the lookups use.
    const long long kMaxPos = std::numeric_limits<TSignedSeqPos>::max();
    for (TNumrow row = 0;  row < m_RowCount;  ++row) {
        const long long width = m_RowWidths.empty() ? 1 : m_RowWidths[row];
        for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
            const size_t cell = size_t(row) + size_t(seg) * m_RowCount;
            const TSignedSeqPos start = m_SegStarts[cell];
            // A start of -1 marks a gap; any lower value has no meaning and is rejected.
            if (start < -1) {
                fail("Row " + std::to_string(row) + " Seg " + std::to_string(seg) +
                     " start " + std::to_string(start));
            }
            if (start >= 0  &&  start + width * m_SegLens[seg] > kMaxPos) {
                fail("Row " + std::to_string(row) + " Seg " + std::to_string(seg) +
                     " runs past the largest position");
            }
            // The map takes a row's strand from its first segment; a row that
            // changes strand where it has sequence would be mapped wrongly.
            if (start >= 0  &&  !m_RowStrands.empty()
                &&  (m_RowStrands[cell] == eNa_strand_minus)
                    != (m_RowStrands[row] == eNa_strand_minus)) {
                fail("Row " + std::to_string(row) + " changes strand at Seg " +
                     std::to_string(seg));
            }
        }
    }
    // Column starts are accumulated in a signed position, so the sum of all lengths must fit that
    // type. Adding in 64 bits lets the excess be seen before anything wraps.
    const long long kMaxCol = std::numeric_limits<TSignedSeqPos>::max();
    long long total = 0;
    for (TSeqPos len : m_SegLens) {
        total += len;
        if (total > kMaxCol) {
            fail("alignment longer than the largest position");
        }
    }
}

// The row must lie between 0 and the row count minus 1; it is used directly as an index.
const CSeq_id& CAlnMap::GetSeqId(TNumrow row) const
{
    return *m_RowIds[row];
}

void CAlnMap::x_Init(void)
{
    // -1 means that the row's first or last sequence segment has not been looked up yet;
    // x_GetSeqLeftSeg and x_GetSeqRightSeg fill the entries on demand.
    m_RowFirstSeg.resize(m_RowCount, -1);
    m_RowLastSeg.resize(m_RowCount, -1);
}

// Column layout without an anchor: each raw segment occupies its full length, gaps included.
// Lengths 10, 4 and 6 give starts 0, 10 and 14.
void CAlnMap::x_CreateAlnStarts(void)
{
    m_AlnSegStarts.clear();
    m_AlnSegStarts.reserve(m_SegCount);
    TSignedSeqPos start = 0;
    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        m_AlnSegStarts.push_back(start);
        start += m_SegLens[seg];
    }
}

// Returns to the layout where raw and alignment segments coincide. The type cache is dropped
// because its anchor bits describe the old anchor, while the first and last segment caches stay,
// as they do not depend on one.
void CAlnMap::UnsetAnchor(void)
{
    m_AlnSegToRaw.clear();
    m_RawToAlnSeg.clear();
    m_SegTypeCache.reset();
    m_AnchorRow = -1;
    x_CreateAlnStarts();
}

// Makes the given row define the columns: only raw segments where it has sequence keep a place in
// the alignment. With lengths 10, 4 and 6 and an anchor gap in the middle segment, the alignment
// starts become 0 and 10, and the raw segments map to (0,0), (0,1) and (1,0) as alignment segment
// and offset.
void CAlnMap::SetAnchor(TNumrow anchor)
{
    if (anchor == -1) {
        UnsetAnchor();
        return;
    }
    if (anchor < 0  ||  anchor >= m_RowCount) {
        VORN_THROW(CAlnException, eInvalidRow, "CAlnVec::SetAnchor(): Invalid row");
    }
    m_AlnSegToRaw.clear();
    m_AlnSegStarts.clear();
    m_RawToAlnSeg.clear();
    m_SegTypeCache.reset();
    m_AnchorRow = anchor;

    // Starts at -1 so that raw segments ahead of the first anchored one are recorded with
    // alignment segment -1, which GetAlnPosFromSeqPos tests for.
    int aln_seg = -1;
    int offset = 0;
    TSignedSeqPos aln_start = 0;
    TSignedSeqPos last_len = 0;
    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        if (x_GetRawStart(anchor, seg) == -1) {
            // A nonzero offset marks an insertion relative to the anchor: it counts the raw
            // segments passed since the last anchored one.
            ++offset;
            m_RawToAlnSeg.push_back(CNumSegWithOffset(aln_seg, offset));
        } else {
            m_AlnSegToRaw.push_back(seg);
            ++aln_seg;
            m_RawToAlnSeg.push_back(CNumSegWithOffset(aln_seg, 0));
            // Adds the length of the previous anchored segment, not of the previous raw one, so
            // insertions take up no columns.
            aln_start += last_len;
            m_AlnSegStarts.push_back(aln_start);
            last_len = m_SegLens[seg];
            offset = 0;
        }
    }
    // An anchor made only of gaps would leave an alignment with no columns, so it is refused.
    if (m_AlnSegToRaw.empty()) {
        VORN_THROW(CAlnException, eInvalidDenseg,
                   "CAlnVec::SetAnchor(): Invalid Dense-seg: No sequence on the anchor row");
    }
}

// Finds the leftmost raw segment where the row has sequence, scanning once and then answering from
// the cache. The result is a reference to the cache entry. A failed scan stores nothing, so a
// gaps-only row throws on each call.
const CAlnMap::TNumseg& CAlnMap::x_GetSeqLeftSeg(TNumrow row) const
{
    TNumseg& seg = m_RowFirstSeg[row];
    if (seg >= 0) {
        return seg;
    }
    for (TNumseg s = 0;  s < m_SegCount;  ++s) {
        if (x_HasSeq(row, s)) {
            seg = s;
            return seg;
        }
    }
    VORN_THROW(CAlnException, eInvalidDenseg,
               "CAlnVec::x_GetSeqLeftSeg(): Invalid Dense-seg: Row " +
               std::to_string(row) + " contains gaps only.");
}

// Mirror of x_GetSeqLeftSeg, scanning from the right end with its own cache.
const CAlnMap::TNumseg& CAlnMap::x_GetSeqRightSeg(TNumrow row) const
{
    TNumseg& seg = m_RowLastSeg[row];
    if (seg >= 0) {
        return seg;
    }
    for (TNumseg s = m_SegCount - 1;  s >= 0;  --s) {
        if (x_HasSeq(row, s)) {
            seg = s;
            return seg;
        }
    }
    VORN_THROW(CAlnException, eInvalidDenseg,
               "CAlnVec::x_GetSeqRightSeg(): Invalid Dense-seg: Row " +
               std::to_string(row) + " contains gaps only.");
}

// Lowest sequence coordinate of the row. On the minus strand coordinates fall from left to right,
// so the lowest one sits in the rightmost sequence segment.
TSignedSeqPos CAlnMap::GetSeqStart(TNumrow row) const
{
    return x_GetRawStart(row, IsRowPlusStrand(row) ? x_GetSeqLeftSeg(row)
                                                   : x_GetSeqRightSeg(row));
}

// Highest sequence coordinate, inclusive, taken from the end opposite to the one GetSeqStart uses.
TSignedSeqPos CAlnMap::GetSeqStop(TNumrow row) const
{
    const TNumseg seg = IsRowPlusStrand(row) ? x_GetSeqRightSeg(row) : x_GetSeqLeftSeg(row);
    return x_GetRawStart(row, seg) + x_GetLen(row, seg) - 1;
}

// First column where the row has sequence. With an anchor, only the anchored segments are
// searched, and -1 means the row has sequence in none of them. Without one, a gaps-only row throws
// from x_GetSeqLeftSeg instead.
TSignedSeqPos CAlnMap::GetSeqAlnStart(TNumrow row) const
{
    if ( !IsSetAnchor() ) {
        return m_AlnSegStarts[x_GetSeqLeftSeg(row)];
    }
    for (size_t a = 0;  a < m_AlnSegToRaw.size();  ++a) {
        if (x_HasSeq(row, m_AlnSegToRaw[a])) {
            return m_AlnSegStarts[a];
        }
    }
    return -1;
}

TSignedSeqPos CAlnMap::GetSeqAlnStop(TNumrow row) const
{
    if ( !IsSetAnchor() ) {
        const TNumseg seg = x_GetSeqRightSeg(row);
        return m_AlnSegStarts[seg] + m_SegLens[seg] - 1;
    }
    // The decrement inside the condition lets an unsigned index run down to 0 and stop without
    // wrapping into the body.
    for (size_t a = m_AlnSegToRaw.size();  a-- > 0;  ) {
        if (x_HasSeq(row, m_AlnSegToRaw[a])) {
            return m_AlnSegStarts[a] + m_SegLens[m_AlnSegToRaw[a]] - 1;
        }
    }
    return -1;
}

// Last column, inclusive, or -1 when there are no segments. The length comes from the raw segment,
// so the alignment segment number has to be translated first.
TSignedSeqPos CAlnMap::GetAlnStop(void) const
{
    const TNumseg last = GetAlnSegCount() - 1;
    if (last < 0) {
        return -1;
    }
    return m_AlnSegStarts[last] + m_SegLens[x_GetRawSegFromSeg(last)] - 1;
}

// Binary search for the alignment segment holding a column, or -1 outside the alignment. With
// starts 0, 10 and 25 and last column 39, column 12 first probes segment 1 and narrows to segments
// 0 and 1, then probes segment 0, sees 12 >= 10 and ends at segment 1.
CAlnMap::TNumseg CAlnMap::GetSeg(TSeqPos aln_pos) const
{
    TNumseg hi = GetAlnSegCount() - 1;
    // The final test rejects columns too large for the signed type, which turn negative in the
    // cast and would pass the comparison with the last column.
    if (hi < 0  ||  GetAlnStop() < TSignedSeqPos(aln_pos)  ||  TSignedSeqPos(aln_pos) < 0) {
        return -1;
    }
    const TSignedSeqPos pos = TSignedSeqPos(aln_pos);
    TNumseg lo = 0;
    while (lo < hi) {
        const TNumseg mid = (lo + hi) / 2;
        if (pos == m_AlnSegStarts[mid]) {
            return mid;
        }
        // Reading the entry at mid + 1 stays in bounds because mid is below hi while the loop
        // runs.
        if (pos >= m_AlnSegStarts[mid + 1]) {
            lo = mid + 1;
        } else if (lo < mid) {
            hi = mid;
        } else {
            return mid;
        }
    }
    return hi;
}

// Finds the raw segment of a row that contains a sequence position. Backward and forward refer to
// sequence coordinates, left and right to the alignment, so on the minus strand forward means
// left. When no segment contains the position, the direction picks a neighbour, and eSearchNone
// gives -1.
CAlnMap::TNumseg CAlnMap::GetRawSeg(TNumrow row, TSeqPos seq_pos, ESearchDirection dir,
                                    bool try_reverse_dir) const
{
    const bool plus = IsRowPlusStrand(row);
    const TNumseg last = m_SegCount - 1;
    const TSignedSeqPos pos = TSignedSeqPos(seq_pos);
    // Numbers the segments so that sequence coordinates rise with c on either strand, which lets
    // one binary search serve both. On a minus row with 3 segments, c = 0 is raw segment 2.
    auto raw = [&](TNumseg c) { return plus ? c : last - c; };

    // A position before the row's first base has a neighbour only on its higher side, which is
    // forward, or right on plus and left on minus. Asking for that side, or allowing a reversed
    // search, yields the segment with the lowest coordinates.
    if (pos < GetSeqStart(row)) {
        if (dir == eSearchNone) {
            return -1;
        }
        if (dir == eSearchForward  ||  (dir == eSearchRight && plus)
            ||  (dir == eSearchLeft && !plus)  ||  try_reverse_dir) {
            return plus ? x_GetSeqLeftSeg(row) : x_GetSeqRightSeg(row);
        }
    } else if (pos > GetSeqStop(row)) {
        if (dir == eSearchNone) {
            return -1;
        }
        if (dir == eSearchBackward  ||  (dir == eSearchLeft && plus)
            ||  (dir == eSearchRight && !plus)  ||  try_reverse_dir) {
            return plus ? x_GetSeqRightSeg(row) : x_GetSeqLeftSeg(row);
        }
    }

    TNumseg btm = 0, top = last, cur_btm = 0, cur_top = last;
    while (btm <= top) {
        const TNumseg mid = (btm + top) / 2;
        TNumseg c = mid;
        // Gaps have no coordinate to compare, so the probe moves up from mid to the next segment
        // with sequence.
        while (c <= top  &&  !x_HasSeq(row, raw(c))) {
            ++c;
        }
        if (c <= top) {
            const TSignedSeqPos t = x_GetRawStart(row, raw(c));
            const TSignedSeqPos l = x_GetLen(row, raw(c));
            // An empty segment at pos counts as lying above it.
            if (pos < t  ||  (pos == t  &&  l == 0)) {
                // The segments from mid up to c are gaps, so the upper bound can drop below mid at
                // once and not merely below c.
                top = mid - 1;
                cur_top = c;
            } else if (pos < t + l) {
                return raw(c);
            } else {
                btm = c + 1;
                cur_btm = c;
            }
            continue;
        }
        // Everything from mid to top is a gap, so the probe looks below mid instead.
        c = mid - 1;
        while (c >= btm  &&  !x_HasSeq(row, raw(c))) {
            --c;
        }
        if (c >= btm) {
            const TSignedSeqPos t = x_GetRawStart(row, raw(c));
            const TSignedSeqPos l = x_GetLen(row, raw(c));
            // An empty segment at pos counts as lying above it.
            if (pos < t  ||  (pos == t  &&  l == 0)) {
                top = c - 1;
                cur_top = c;
            } else if (pos < t + l) {
                return raw(c);
            } else {
                // Sequence at c lies wholly before the position and only gaps follow it up to top,
                // so nothing below mid needs another look.
                btm = mid + 1;
                cur_btm = c;
            }
            continue;
        }
        // No sequence is left between the bounds, so the position falls in an unaligned stretch.
        break;
    }

    // cur_btm and cur_top are the closest sequence segments found below and above the position, in
    // coordinate order. Left and right swap the two on the minus strand: with last = 2, cur_btm =
    // 0 and cur_top = 1, left gives raw segment 1 and right gives raw segment 2.
    switch (dir) {
    case eSearchBackward: return plus ? cur_btm : last - cur_btm;
    case eSearchForward:  return plus ? cur_top : last - cur_top;
    case eSearchLeft:     return plus ? cur_btm : last - cur_top;
    case eSearchRight:    return plus ? cur_top : last - cur_btm;
    default:              return -1;
    }
}

// Converts a sequence position to a column: GetRawSeg picks the raw segment, the anchor tables
// turn it into an alignment segment, and the offset is applied. Returns -1 when no column
// qualifies.
TSignedSeqPos CAlnMap::GetAlnPosFromSeqPos(TNumrow row, TSeqPos seq_pos, ESearchDirection dir,
                                           bool try_reverse_dir) const
{
    const TNumseg raw_seg = GetRawSeg(row, seq_pos, dir, try_reverse_dir);
    if (raw_seg < 0) {
        return -1;
    }
    int aln_seg = raw_seg;
    int offset = 0;
    if (IsSetAnchor()) {
        aln_seg = m_RawToAlnSeg[raw_seg].GetAlnSeg();
        offset = m_RawToAlnSeg[raw_seg].GetOffset();
    }
    const bool plus = IsRowPlusStrand(row);
    const TSignedSeqPos pos = TSignedSeqPos(seq_pos);
    const TSignedSeqPos t = x_GetRawStart(row, raw_seg);
    const TSignedSeqPos l = x_GetLen(row, raw_seg);
    // Column of a position inside an anchored segment. Dividing by the width puts all the bases of
    // one column together. On minus the offset counts from the right end: with start 100, length
    // 10, width 1 and first column 20, position 103 gives 20 + 10 - 1 - 3 = 26.
    auto exact = [&]() {
        TSignedSeqPos d = pos - t;
        if ( !m_RowWidths.empty() ) {
            d /= GetRowWidth(row);
        }
        return plus ? m_AlnSegStarts[aln_seg] + d
                    : m_AlnSegStarts[aln_seg] + TSignedSeqPos(m_SegLens[raw_seg]) - 1 - d;
    };
    auto first_col = [&](int a) { return m_AlnSegStarts[a]; };
    auto last_col = [&](int a) {
        return m_AlnSegStarts[a] + TSignedSeqPos(m_SegLens[x_GetRawSegFromSeg(a)]) - 1;
    };

    if (dir == eSearchNone) {
        // An insertion has no column of its own, so an exact lookup fails there.
        return offset != 0 ? -1 : exact();
    }
    if (pos < t  ||  pos > t + l - 1) {
        // An insertion ahead of the first alignment segment has no column
        // of its own: settle on the alignment's first column.
        if (aln_seg < 0) {
            return first_col(0);
        }
        const bool faces_left = plus ? pos < t : pos > t + l - 1;
        return faces_left ? first_col(aln_seg) : last_col(aln_seg);
    }
    if (offset == 0) {
        return exact();
    }
    // Reduces the four directions to left or right in the alignment, as forward on a minus row
    // moves left.
    const bool right = dir == eSearchRight  ||  (dir == eSearchForward && plus)
        ||  (dir == eSearchBackward && !plus);
    const int last_aln = GetAlnSegCount() - 1;
    // The position is inside an insertion, so the answer is a column beside it. Between segments
    // covering columns 0 to 9 and 10 to 19, searching right gives 10 and searching left gives 9.
    // If that side has no segment, the other side is used only when reversing is allowed.
    if (right) {
        if (aln_seg < last_aln) {
            return first_col(aln_seg + 1);
        }
        return try_reverse_dir ? last_col(aln_seg) : -1;
    }
    if (aln_seg >= 0) {
        return last_col(aln_seg);
    }
    return try_reverse_dir ? first_col(0) : -1;
}

// Converts a column to a sequence position of the row. Where the row has a gap, the answer is -1
// for eSearchNone, or else the nearest base in the chosen direction.
TSignedSeqPos CAlnMap::GetSeqPosFromAlnPos(TNumrow row, TSeqPos aln_pos, ESearchDirection dir,
                                           bool try_reverse_dir) const
{
    const TSignedSeqPos stop = GetAlnStop();
    if (stop < 0) {
        return -1;
    }
    TSeqPos p = aln_pos;
    // Columns past the end are pulled back to the last column rather than rejected.
    if (p > TSeqPos(stop)) {
        p = TSeqPos(stop);
    }
    const TNumseg aln_seg = GetSeg(p);
    const TNumseg raw_seg = x_GetRawSegFromSeg(aln_seg);
    const TSignedSeqPos t = x_GetRawStart(row, raw_seg);
    if (t < 0) {
        if (dir == eSearchNone) {
            return -1;
        }
        return x_FindClosestSeqPos(row, raw_seg, dir, try_reverse_dir);
    }
    TSignedSeqPos d = TSignedSeqPos(p) - m_AlnSegStarts[aln_seg];
    if ( !m_RowWidths.empty() ) {
        // A column spans as many bases as the row's width. In a segment of 15 bases starting at 30
        // with width 3, column offset 2 becomes 6, giving position 36 on plus and 30 + 15 - 1 - 6
        // = 38 on minus.
        d *= GetRowWidth(row);
    }
    return IsRowPlusStrand(row) ? t + d : t + x_GetLen(row, raw_seg) - 1 - d;
}

// Carries a position from one row to another through the raw segment they share, without going
// through columns. It therefore also works inside insertions relative to the anchor.
TSignedSeqPos CAlnMap::GetSeqPosFromSeqPos(TNumrow for_row, TNumrow row, TSeqPos seq_pos,
                                           ESearchDirection dir, bool try_reverse_dir) const
{
    // The source position must lie inside a segment of its row; the direction arguments apply only
    // to gaps in the target row.
    const TNumseg raw_seg = GetRawSeg(row, seq_pos, eSearchNone, true);
    if (raw_seg < 0) {
        return -1;
    }
    const TSignedSeqPos f = x_GetRawStart(for_row, raw_seg);
    if (f < 0) {
        return x_FindClosestSeqPos(for_row, raw_seg, dir, try_reverse_dir);
    }
    TSignedSeqPos d = TSignedSeqPos(seq_pos) - x_GetRawStart(row, raw_seg);
    if ( !m_RowWidths.empty()  &&  GetRowWidth(row) != GetRowWidth(for_row) ) {
        // Dividing before multiplying rounds down to a whole column: from width 3 to width 1,
        // offset 7 becomes 2. Multiplying first would keep part of a column when going the other
        // way.
        d = d / GetRowWidth(row) * GetRowWidth(for_row);
    }
    if (m_RowStrands.empty()  ||  IsRowPlusStrand(row) == IsRowPlusStrand(for_row)) {
        return f + d;
    }
    // On opposite strands the offset is measured from the far end of the target segment.
    return f + x_GetLen(for_row, raw_seg) - 1 - d;
}

// Finds the base nearest to a gap at the given raw segment, walking outward past further gaps. The
// second attempt runs only when reversing is allowed. Failing on both sides means the row has no
// sequence at all, which throws.
TSignedSeqPos CAlnMap::x_FindClosestSeqPos(TNumrow row, TNumseg seg, ESearchDirection dir,
                                           bool try_reverse_dir) const
{
    const bool plus = IsRowPlusStrand(row);
    for (int attempt = 0;  attempt < 2;  ++attempt) {
        const bool left = plus
            ? (dir == eSearchBackward || dir == eSearchLeft)
            : (dir == eSearchForward || dir == eSearchLeft);
        if (left) {
            for (TNumseg s = seg - 1;  s >= 0;  --s) {
                if (x_HasSeq(row, s)) {
                    const TSignedSeqPos t = x_GetRawStart(row, s);
                    // The base facing the gap is the segment's highest coordinate on plus and its
                    // lowest on minus; the walk to the right takes the opposite ends.
                    return plus ? t + x_GetLen(row, s) - 1 : t;
                }
            }
        } else {
            for (TNumseg s = seg + 1;  s < m_SegCount;  ++s) {
                if (x_HasSeq(row, s)) {
                    const TSignedSeqPos t = x_GetRawStart(row, s);
                    return plus ? t : t + x_GetLen(row, s) - 1;
                }
            }
        }
        if ( !try_reverse_dir ) {
            return -1;
        }
        switch (dir) {
        case eSearchBackward: dir = eSearchForward;  break;
        case eSearchForward:  dir = eSearchBackward; break;
        case eSearchLeft:     dir = eSearchRight;    break;
        default:              dir = eSearchLeft;     break;
        }
    }
    VORN_THROW(CAlnException, eInvalidDenseg,
               "Invalid Dense-seg: Row " + std::to_string(row) + " contains gaps only.");
}

// Fills the type bits for a whole row and caches them, with one pass from each side. Calling it
// again for a finished row returns at once.
void CAlnMap::x_SetRawSegTypes(TNumrow row) const
{
    if ( !m_SegTypeCache ) {
        m_SegTypeCache.reset(
            new std::vector<TSegTypeBits>(size_t(m_RowCount) * size_t(m_SegCount), 0));
    }
    if (m_SegCount == 0) {
        return;
    }
    std::vector<TSegTypeBits>& types = *m_SegTypeCache;
    auto cell = [&](TNumseg seg) -> TSegTypeBits& {
        return types[size_t(row) + size_t(seg) * m_RowCount];
    };
    // The bit on the first cell stands for the whole row, because the second pass runs from right
    // to left and reaches that cell last.
    if (cell(0) & fSegTypeComputed) {
        return;
    }
    const bool anchored = IsSetAnchor();
    if (anchored  &&  row != m_AnchorRow) {
        // The anchor row must be complete before other rows, since the second pass copies its
        // bits. The recursion is one level deep, because the anchor row skips this call.
        x_SetRawSegTypes(m_AnchorRow);
    }
    const bool plus = IsRowPlusStrand(row);
    cell(0) |= fSegEndLeft;
    cell(m_SegCount - 1) |= fSegEndRight;

    // edge holds the side of the last sequence segment that faces the current one; negative means
    // none seen yet. On plus, segments covering 0 to 9 and 15 to 19 leave edge at 10, and 10 < 15
    // flags unaligned sequence to the left of the second.
    TSignedSeqPos edge = -1;
    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        TSegTypeBits& type = cell(seg);
        if (edge < 0) {
            type |= fSegNoSeqLeft;
        }
        const TSignedSeqPos t = x_GetRawStart(row, seg);
        if (t < 0) {
            if (anchored  &&  row == m_AnchorRow) {
                type |= fSegAnchorGap;
            }
            continue;
        }
        const TSignedSeqPos l = x_GetLen(row, seg);
        type |= fSegHasSeq;
        if (edge > 0  &&  (plus ? edge < t : t + l < edge)) {
            type |= fSegUnalignedLeft;
        }
        edge = plus ? t + l : t;
    }

    // The same comparison from the right, so in that example the first segment is flagged as
    // having unaligned sequence on its right.
    edge = -1;
    for (TNumseg seg = m_SegCount - 1;  seg >= 0;  --seg) {
        TSegTypeBits& type = cell(seg);
        if (edge < 0) {
            type |= fSegNoSeqRight;
        }
        const TSignedSeqPos t = x_GetRawStart(row, seg);
        if (t >= 0) {
            const TSignedSeqPos l = x_GetLen(row, seg);
            if (edge > 0  &&  (plus ? t + l < edge : edge < t)) {
                type |= fSegUnalignedRight;
            }
            edge = plus ? t : t + l;
        }
        if (anchored) {
            // Read only after the row's own bits are set, because on the anchor row this is the
            // very cell being filled.
            const TSegTypeBits anchor = types[size_t(m_AnchorRow) + size_t(seg) * m_RowCount];
            if ( !(anchor & fSegHasSeq) ) {
                type |= fSegAnchorGap;
            }
            if (anchor & fSegUnalignedRight) {
                type |= fSegAnchorUnalignedRight;
            }
            if (anchor & fSegUnalignedLeft) {
                type |= fSegAnchorUnalignedLeft;
            }
        }
        type |= fSegTypeComputed;
    }
}

// Works out the bits for a single cell by scanning outward from it, neither reading nor filling
// the cache and leaving fSegTypeComputed unset.
CAlnMap::TSegTypeBits CAlnMap::x_SetRawSegType(TNumrow row, TNumseg seg) const
{
    TSegTypeBits type = 0;
    const bool plus = IsRowPlusStrand(row);
    const TSignedSeqPos t = x_GetRawStart(row, seg);
    const TSignedSeqPos l = t >= 0 ? x_GetLen(row, seg) : 0;
    if (t >= 0) {
        type |= fSegHasSeq;
    }
    const bool anchored = IsSetAnchor();
    TSignedSeqPos at = -1, al = 0;
    const bool anchor_plus = anchored ? IsRowPlusStrand(m_AnchorRow) : true;
    if (anchored) {
        at = x_GetRawStart(m_AnchorRow, seg);
        if (at < 0) {
            type |= fSegAnchorGap;
        } else {
            al = x_GetLen(m_AnchorRow, seg);
        }
    }

    // These bits are set on the assumption that nothing lies to the right, and the scan clears
    // them: the end bit at the first step, the no-sequence bit at the first segment with sequence.
    type |= fSegEndRight | fSegNoSeqRight;
    bool anchor_seen = false;
    for (TNumseg u = seg + 1;  u < m_SegCount;  ++u) {
        type &= ~TSegTypeBits(fSegEndRight);
        if ((type & fSegNoSeqRight)  &&  x_HasSeq(row, u)) {
            type &= ~TSegTypeBits(fSegNoSeqRight);
            if (t >= 0) {
                const TSignedSeqPos ut = x_GetRawStart(row, u);
                // Runs only for the nearest sequence segment. On plus, a segment at 10 with length
                // 5 is adjoined by one starting at 15, while one starting at 18 sets the bit.
                if (plus ? ut != t + l : ut + x_GetLen(row, u) != t) {
                    type |= fSegUnalignedRight;
                }
            }
        }
        // The anchor is compared with its own nearest sequence segment, which may be a different
        // one from the row's, so it needs a separate flag to stop after the first.
        if (anchored  &&  at >= 0  &&  !anchor_seen  &&  x_HasSeq(m_AnchorRow, u)) {
            anchor_seen = true;
            const TSignedSeqPos ut = x_GetRawStart(m_AnchorRow, u);
            if (anchor_plus ? ut != at + al : ut + x_GetLen(m_AnchorRow, u) != at) {
                type |= fSegAnchorUnalignedRight;
            }
        }
    }

    // The leftward scan repeats the steps with the ends swapped, and the anchor flag is reset so
    // that its left neighbour is examined as well.
    type |= fSegEndLeft | fSegNoSeqLeft;
    anchor_seen = false;
    for (TNumseg u = seg - 1;  u >= 0;  --u) {
        type &= ~TSegTypeBits(fSegEndLeft);
        if ((type & fSegNoSeqLeft)  &&  x_HasSeq(row, u)) {
            type &= ~TSegTypeBits(fSegNoSeqLeft);
            if (t >= 0) {
                const TSignedSeqPos ut = x_GetRawStart(row, u);
                if (plus ? ut + x_GetLen(row, u) != t : ut != t + l) {
                    type |= fSegUnalignedLeft;
                }
            }
        }
        if (anchored  &&  at >= 0  &&  !anchor_seen  &&  x_HasSeq(m_AnchorRow, u)) {
            anchor_seen = true;
            const TSignedSeqPos ut = x_GetRawStart(m_AnchorRow, u);
            if (anchor_plus ? ut + x_GetLen(m_AnchorRow, u) != at : ut != at + al) {
                type |= fSegAnchorUnalignedLeft;
            }
        }
    }
    return type;
}

} // namespace objects
} // namespace vorn
