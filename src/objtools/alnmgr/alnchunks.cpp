/*
 * Cuts a row of an alignment into chunks, maps the residues of one row to those of another, and
 * copies a range of columns into a new alignment. For chunks, a range of columns or of sequence
 * positions is first turned into a run of raw segments plus a cut at each end. The run is then
 * grouped by flags into pairs of first and last segment. Coordinates and type of a chunk are
 * worked out when it is asked for by index, and that is where the cuts are applied. Segments are
 * numbered both raw and along the alignment, and the two numberings can differ when an anchor row
 * is set.
 */
#include <objtools/alnmgr/alnmap.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <string>

namespace vorn {
namespace objects {

// Picks the chunks of a row that fall in a range of columns. A range that misses the alignment
// gives an empty vector, not null; one that sticks out at either side takes in the raw segments to
// that end, without a cut there.
CRef<CAlnMap::CAlnChunkVec> CAlnMap::GetAlnChunks(TNumrow row, const CRange<int>& aln_range,
                                                  TChunkFlags flags) const
{
    CRef<CAlnChunkVec> vec(new CAlnChunkVec(*this, row));
    const TSignedSeqPos aln_stop = GetAlnStop();
    const int from = aln_range.GetFrom();
    const int to = aln_range.GetToOpen() - 1;
    if (to < 0  ||  from > aln_stop) {
        return vec;
    }
    TNumseg first_seg = 0;
    if (from >= 0) {
        const TNumseg a = GetSeg(TSeqPos(from));
        first_seg = x_GetRawSegFromSeg(a);
        if ( !(flags & fChunkKeepWholeSegs) ) {
            // Columns of the first segment that lie before the range: 3 for a segment starting at
            // column 10 and from 13.
            vec->m_LeftCut = from - m_AlnSegStarts[a];
        }
    }
    TNumseg last_seg = m_SegCount - 1;
    if (aln_stop >= to) {
        const TNumseg b = GetSeg(TSeqPos(to));
        last_seg = x_GetRawSegFromSeg(b);
        if ( !(flags & fChunkKeepWholeSegs) ) {
            // Columns of the last segment beyond the range. For columns 10 to 19 and to 15 this is
            // 10 + 10 - 1 - 15 = 4.
            vec->m_RightCut = m_AlnSegStarts[b] + TSignedSeqPos(m_SegLens[last_seg]) - 1 - to;
        }
    }
    x_GetChunks(vec.GetPointer(), row, first_seg, last_seg, flags);
    return vec;
}

// Same as GetAlnChunks, but the range is in sequence positions of the row. On the minus strand
// positions fall as the columns rise, so the low end of the range sets the last segment and the
// high end the first.
CRef<CAlnMap::CAlnChunkVec> CAlnMap::GetSeqChunks(TNumrow row, const CRange<int>& seq_range,
                                                  TChunkFlags flags) const
{
    CRef<CAlnChunkVec> vec(new CAlnChunkVec(*this, row));
    const TSignedSeqPos lo = GetSeqStart(row);
    const TSignedSeqPos hi = GetSeqStop(row);
    const int from = seq_range.GetFrom();
    const int to = seq_range.GetToOpen() - 1;
    if (lo > to  ||  hi < from) {
        return vec;
    }
    const bool plus = IsRowPlusStrand(row);
    TNumseg first_seg = 0;
    TNumseg last_seg = m_SegCount - 1;
    // Last position of the row within a raw segment, or -1 where the row has a gap.
    auto last_pos = [&](TNumseg s) {
        const TSignedSeqPos t = x_GetRawStart(row, s);
        return t < 0 ? TSignedSeqPos(-1) : t + x_GetLen(row, s) - 1;
    };
    if (from >= lo) {
        const TNumseg s = GetRawSeg(row, TSeqPos(from), eSearchNone, true);
        // If no segment is found for the position, this side stays open and the run reaches to the
        // end of the alignment.
        if (s >= 0) {
            if (plus) {
                first_seg = s;
                vec->m_LeftCut = from - x_GetRawStart(row, s);
            } else {
                last_seg = s;
                vec->m_RightCut = from - x_GetRawStart(row, s);
            }
        }
    }
    if (to <= hi) {
        const TNumseg s = GetRawSeg(row, TSeqPos(to), eSearchNone, true);
        if (s >= 0) {
            if (plus) {
                last_seg = s;
                if ( !(flags & fChunkKeepWholeSegs) ) {
                    vec->m_RightCut = last_pos(s) - to;
                }
            } else {
                first_seg = s;
                if ( !(flags & fChunkKeepWholeSegs) ) {
                    // The left end of a minus-strand segment is its highest position: for 100 to
                    // 109 and to 105, 4 residues are cut.
                    vec->m_LeftCut = last_pos(s) - to;
                }
            }
        }
    }
    x_GetChunks(vec.GetPointer(), row, first_seg, last_seg, flags);
    return vec;
}

// Groups the raw segments first_seg to last_seg into chunks by appending to the two parallel
// vectors. The cuts must be set before the call, because skipping an end segment resets them.
void CAlnMap::x_GetChunks(CAlnChunkVec* vec, TNumrow row, TNumseg first_seg, TNumseg last_seg,
                          TChunkFlags flags) const
{
    // Must come first: the loop reads the segment types of this row.
    x_SetRawSegTypes(row);
    for (TNumseg seg = first_seg;  seg <= last_seg;  ) {
        const TSegTypeBits type = x_GetRawSegType(row, seg);
        const bool has_seq = type & fSegHasSeq;
        const bool anchor_gap = type & fSegAnchorGap;
        // Four kinds can be skipped: residues where the anchor has a gap (inserts), residues
        // facing the anchor, gaps in both, and gaps facing the anchor (deletions).
        const bool skip = has_seq
            ? (anchor_gap ? (flags & fChunkSkipInserts) : (flags & fChunkSkipAlignedSeq))
            : (anchor_gap ? (flags & fChunkSkipUnalignedGaps) : (flags & fChunkSkipDeletions));
        if (skip) {
            // The cut belonged to the skipped segment. Left in place, it would be taken off
            // whichever chunk comes first or last instead.
            if (seg == first_seg) {
                vec->m_LeftCut = 0;
            } else if (seg == last_seg) {
                vec->m_RightCut = 0;
            }
            ++seg;
            continue;
        }
        vec->m_ChunkFirstSegs.push_back(seg);
        TNumseg chunk_last = seg;
        // Tries to extend the chunk. Each candidate is compared with the segment that opened the
        // chunk, not with its direct predecessor.
        for (TNumseg next = seg + 1;  next <= last_seg;  ++next) {
            if (flags & fChunkPerSegment) {
                break;
            }
            const TSegTypeBits next_type = x_GetRawSegType(row, next);
            bool passes = true;
            if ( !(flags & fChunkIgnoreUnaligned) ) {
                // Unaligned residues between the segments end a chunk, in this row or in the
                // anchor, unless the flags say to ignore them.
                if ((type & (fSegUnalignedRight | fSegAnchorUnalignedRight))
                    ||  (next_type & (fSegUnalignedLeft | fSegAnchorUnalignedLeft))) {
                    passes = false;
                }
            }
            const bool next_has_seq = next_type & fSegHasSeq;
            if (passes  &&  ((type ^ next_type) & fSegAnchorGap)) {
                // A change between anchor residues and anchor gap is bridged only on request, with
                // one flag for residues and another for gaps.
                const TChunkFlags allow = next_has_seq ? fChunkInsertAsSeq : fChunkDeletionAsGap;
                if ( !(flags & allow) ) {
                    passes = false;
                }
            }
            if (passes  &&  has_seq == next_has_seq) {
                chunk_last = next;
                continue;
            }
            // A sequence chunk may reach over gaps to a later sequence segment.
            if (passes  &&  (flags & fChunkIgnoreGaps)  &&  !next_has_seq) {
                // chunk_last is not moved here, so gaps count only if residues follow. Sequence,
                // gap, sequence becomes one chunk 0 to 2; sequence, gap at the end leaves chunk 0
                // to 0, and the gap opens its own.
                continue;
            }
            break;
        }
        vec->m_ChunkLastSegs.push_back(chunk_last);
        if ((flags & fChunkAddUnaligned)  &&  (type & fSegUnalignedRight)) {
            // A chunk for unaligned residues has no segment, which is coded as a last below its
            // first: after a chunk ending at segment 3 the pair is 4 and 3. operator[] recognises
            // it by that order.
            vec->m_ChunkFirstSegs.push_back(chunk_last + 1);
            vec->m_ChunkLastSegs.push_back(chunk_last);
        }
        seg = chunk_last + 1;
    }
}

// Builds a new chunk object on each call from the stored segment pair. The index must lie between
// 0 and size() - 1.
CConstRef<CAlnMap::CAlnChunk> CAlnMap::CAlnChunkVec::operator[](int i) const
{
    const CAlnMap& map = m_OwnerMap;
    const TNumrow row = m_ChunkRow;
    const TNumseg first = m_ChunkFirstSegs[i];
    const TNumseg last = m_ChunkLastSegs[i];
    const bool plus = map.IsRowPlusStrand(row);
    const TSignedSeqPos width = map.GetRowWidth(row);
    map.x_SetRawSegTypes(row);

    CRef<CAlnChunk> chunk(new CAlnChunk);
    if (last < first) {
        chunk->m_ChunkType = fSegHasSeq | fSegAnchorGap | fSegUnalignedChunk;
        // Left neighbour with residues: c to e, and d its side's last aligned column. Right
        // neighbour: p to q, and g the first aligned column. A value stays -1 when the search
        // finds nothing.
        TSignedSeqPos c = -1, e = -1, d = -1, p = -1, q = -1, g = -1;
        bool seq_found = false, aligned_found = false;
        for (TNumseg s = last;  s >= 0  &&  !(seq_found && aligned_found);  --s) {
            const TSegTypeBits type = map.x_GetRawSegType(row, s);
            if ( !seq_found  &&  map.x_HasSeq(row, s) ) {
                seq_found = true;
                c = map.x_GetRawStart(row, s);
                e = c + map.x_GetLen(row, s) - 1;
            }
            if ( !aligned_found  &&  (type & fSegHasSeq)  &&  !(type & fSegAnchorGap) ) {
                aligned_found = true;
                const int a = map.IsSetAnchor() ? map.m_RawToAlnSeg[s].GetAlnSeg() : s;
                d = map.m_AlnSegStarts[a] + TSignedSeqPos(map.m_SegLens[s]) - 1;
            }
        }
        seq_found = aligned_found = false;
        for (TNumseg s = first;  s < map.m_SegCount  &&  !(seq_found && aligned_found);  ++s) {
            const TSegTypeBits type = map.x_GetRawSegType(row, s);
            if ( !seq_found  &&  map.x_HasSeq(row, s) ) {
                seq_found = true;
                p = map.x_GetRawStart(row, s);
                q = p + map.x_GetLen(row, s) - 1;
            }
            if ( !aligned_found  &&  (type & fSegHasSeq)  &&  !(type & fSegAnchorGap) ) {
                aligned_found = true;
                const int a = map.IsSetAnchor() ? map.m_RawToAlnSeg[s].GetAlnSeg() : s;
                g = map.m_AlnSegStarts[a];
            }
        }
        // The chunk is what lies between the neighbours, end exclusive. If the left one ends at 19
        // and the right one starts at 25, the span is 20 to 25. On the minus strand the right
        // neighbour has the lower positions, so its end opens the span.
        if (plus) {
            chunk->m_SeqSpan.Set(e + 1, p);
        } else {
            chunk->m_SeqSpan.Set(q + 1, c);
        }
        chunk->m_AlnSpan.Set(g, d + 1);
        return chunk;
    }

    // A negative from marks a chunk without residues and is tested as such below.
    TSignedSeqPos from = -1, to_open = 0;
    if (map.x_HasSeq(row, first)) {
        from = map.x_GetRawStart(row, first);
        to_open = from + map.x_GetLen(row, first);
    }
    // The chunk's type is the union of its segments' types, without the bit that merely records
    // that a type was computed.
    TSegTypeBits type = map.x_GetRawSegType(row, first) & ~TSegTypeBits(fSegTypeComputed);
    for (TNumseg k = first + 1;  k <= last;  ++k) {
        type |= map.x_GetRawSegType(row, k) & ~TSegTypeBits(fSegTypeComputed);
        if (map.x_HasSeq(row, k)) {
            const TSignedSeqPos l = map.x_GetLen(row, k);
            if (from < 0) {
                // The chunk opened on a gap but reaches residues: start there.
                from = map.x_GetRawStart(row, k);
                to_open = from + l;
            } else if (plus) {
                // Later segments add at the high end on the plus strand and at the low end on the
                // minus strand: 50 to 59 followed by ten more residues starts at 40.
                to_open += l;
            } else {
                from -= l;
            }
        }
    }

    const bool first_chunk = i == 0;
    const bool last_chunk = i == size() - 1;
    TSignedSeqPos aln_from, aln_to_open;
    if ( !map.IsSetAnchor() ) {
        aln_from = first < 0 ? 0 : map.m_AlnSegStarts[first];
        if (first_chunk) {
            aln_from += m_LeftCut;
        }
        aln_to_open = map.m_AlnSegStarts[last] + TSignedSeqPos(map.m_SegLens[last]);
        if (last_chunk) {
            aln_to_open -= m_RightCut;
        }
    } else {
        const CNumSegWithOffset& f = map.m_RawToAlnSeg[first];
        const CNumSegWithOffset& l = map.m_RawToAlnSeg[last];
        auto aln_len = [&](int a) {
            return TSignedSeqPos(map.m_SegLens[map.m_AlnSegToRaw[a]]);
        };
        // Raw segments ahead of the first alignment segment have no column of their own and are
        // placed at column 0.
        if (f.GetAlnSeg() < 0) {
            aln_from = 0;
        } else {
            aln_from = map.m_AlnSegStarts[f.GetAlnSeg()];
            // A positive offset means that the raw segment lies behind the alignment segment, so
            // it starts where that one ends. An insert after columns 10 to 14 gets 15 for both
            // ends, an empty span, and no cut applies to it.
            if (f.GetOffset() > 0) {
                aln_from += aln_len(f.GetAlnSeg());
            } else if (first_chunk) {
                aln_from += m_LeftCut;
            }
        }
        if (l.GetAlnSeg() < 0) {
            aln_to_open = 0;
        } else {
            aln_to_open = map.m_AlnSegStarts[l.GetAlnSeg()] + aln_len(l.GetAlnSeg());
            if (l.GetOffset() == 0  &&  last_chunk) {
                aln_to_open -= m_RightCut;
            }
        }
    }

    // Trims the residues by the cut, converted with the row's width. On the minus strand the left
    // end is the high one: 20 to 30 with a cut of 3 and width 1 becomes 20 to 27. The chunk then
    // no longer reaches the segment's own left end, so the flags describing that end are cleared.
    if (first_chunk  &&  m_LeftCut != 0) {
        if (from >= 0) {
            if (plus) {
                from += m_LeftCut * width;
            } else {
                to_open -= m_LeftCut * width;
            }
            type &= ~TSegTypeBits(fSegNoSeqLeft);
        }
        type &= ~TSegTypeBits(fSegEndLeft | fSegUnalignedLeft);
    }
    if (last_chunk  &&  m_RightCut != 0) {
        if (from >= 0) {
            if (plus) {
                to_open -= m_RightCut * width;
            } else {
                from += m_RightCut * width;
            }
            type &= ~TSegTypeBits(fSegNoSeqRight);
        }
        type &= ~TSegTypeBits(fSegEndRight | fSegUnalignedRight);
    }
    chunk->m_ChunkType = type;
    chunk->m_SeqSpan.Set(from, to_open);
    chunk->m_AlnSpan.Set(aln_from, aln_to_open);
    return chunk;
}

// Fills result with one entry for each position of rng0: the offset within rng1 of the residue
// paired with it, or -1 if there is none. Entries go by sequence position, not by column, so for a
// minus-strand row0 they run against the columns. If the rows share no column in the range, result
// and both ranges come back empty.
void CAlnMap::GetResidueIndexMap(TNumrow row0, TNumrow row1, TRange aln_rng,
                                 std::vector<int>& result, TRange& rng0, TRange& rng1) const
{
    result.clear();
    rng0 = TRange(0, 0);
    rng1 = TRange(0, 0);
    if (m_SegCount == 0) {
        return;
    }
    // Columns of the raw segments laid end to end, whatever the anchor.
    std::vector<TSignedSeqPos> col(m_SegCount + 1, 0);
    for (TNumseg s = 0;  s < m_SegCount;  ++s) {
        col[s + 1] = col[s] + TSignedSeqPos(m_SegLens[s]);
    }
    const TSignedSeqPos aln_stop = col[m_SegCount] - 1;
    const TSignedSeqPos from_col = aln_rng.GetFrom();
    TSignedSeqPos to_col = aln_rng.GetToOpen() - 1;
    if (to_col > aln_stop) {
        to_col = aln_stop;
    }
    if (from_col < 0  ||  from_col > to_col) {
        return;
    }
    auto both = [&](TNumseg s) { return x_HasSeq(row0, s) && x_HasSeq(row1, s); };
    // Position in a row of the column at offset o of a segment. Minus strands count down from the
    // end: with start 100, length 10 and o 2, the plus strand gives 102 and the minus strand 107.
    auto pos_at = [&](TNumrow row, TNumseg s, TSignedSeqPos o) {
        const TSignedSeqPos t = x_GetRawStart(row, s);
        return IsRowPlusStrand(row) ? t + o : t + TSignedSeqPos(m_SegLens[s]) - 1 - o;
    };
    // A range that begins or ends where either row has a gap is moved in
    // to the nearest column in which both rows have residues.
    TNumseg start_seg = 0;
    while (start_seg < m_SegCount  &&  col[start_seg + 1] <= from_col) {
        ++start_seg;
    }
    TSignedSeqPos start_off = from_col - col[start_seg];
    while (start_seg < m_SegCount  &&  !both(start_seg)) {
        ++start_seg;
        // Having moved to a later segment, the range starts at its first column; the search for
        // the end likewise lands on a last column.
        start_off = 0;
    }
    TNumseg end_seg = m_SegCount - 1;
    while (end_seg > 0  &&  col[end_seg] > to_col) {
        --end_seg;
    }
    TSignedSeqPos end_off = to_col - col[end_seg];
    while (end_seg >= 0  &&  !both(end_seg)) {
        --end_seg;
        if (end_seg >= 0) {
            end_off = TSignedSeqPos(m_SegLens[end_seg]) - 1;
        }
    }
    // The two ends have passed each other when no column in the range has residues in both rows.
    if (start_seg >= m_SegCount  ||  end_seg < 0  ||  start_seg > end_seg
        ||  (start_seg == end_seg  &&  start_off > end_off)) {
        return;
    }
    const TSignedSeqPos a0 = pos_at(row0, start_seg, start_off);
    const TSignedSeqPos b0 = pos_at(row0, end_seg, end_off);
    const TSignedSeqPos a1 = pos_at(row1, start_seg, start_off);
    const TSignedSeqPos b1 = pos_at(row1, end_seg, end_off);
    // On a minus strand the first column has the higher position, so the ends are put in order for
    // each row.
    rng0 = TRange(std::min(a0, b0), std::max(a0, b0) + 1);
    rng1 = TRange(std::min(a1, b1), std::max(a1, b1) + 1);
    result.assign(size_t(rng0.GetLength()), -1);

    // The end each row last reached, in the row's own direction.
    TSignedSeqPos next0 = -1, next1 = -1;
    auto check = [&](TNumrow row, TNumseg s, TSignedSeqPos lo, TSignedSeqPos hi,
                     TSignedSeqPos& next) {
        const bool plus = IsRowPlusStrand(row);
        // Positions may jump ahead but not turn back. After 10 to 14 on the plus strand, next is
        // 15 and a segment starting at 13 throws; after 40 to 49 on the minus strand, the next one
        // must end below 40.
        if (next >= 0  &&  (plus ? lo < next : hi >= next)) {
            VORN_THROW(CAlnException, eInvalidDenseg,
                       std::string("CAlnMap::GetResidueIndexMap():") +
                       " Starts are not consistent!" + " Row=" + std::to_string(row) +
                       " Seg=" + std::to_string(s));
        }
        next = plus ? hi + 1 : lo;
    };
    for (TNumseg s = start_seg;  s <= end_seg;  ++s) {
        const TSignedSeqPos o_from = s == start_seg ? start_off : 0;
        const TSignedSeqPos o_to = s == end_seg ? end_off : TSignedSeqPos(m_SegLens[s]) - 1;
        const bool has0 = x_HasSeq(row0, s);
        const bool has1 = x_HasSeq(row1, s);
        // A row is checked even where the other has a gap, so that such segments also advance its
        // end.
        if (has0) {
            const TSignedSeqPos p = pos_at(row0, s, o_from), q = pos_at(row0, s, o_to);
            check(row0, s, std::min(p, q), std::max(p, q), next0);
        }
        if (has1) {
            const TSignedSeqPos p = pos_at(row1, s, o_from), q = pos_at(row1, s, o_to);
            check(row1, s, std::min(p, q), std::max(p, q), next1);
        }
        if ( !(has0 && has1) ) {
            continue;
        }
        for (TSignedSeqPos o = o_from;  o <= o_to;  ++o) {
            const TSignedSeqPos p0 = pos_at(row0, s, o);
            const TSignedSeqPos p1 = pos_at(row1, s, o);
            // Keeps the index into result within its size.
            if (p0 >= rng0.GetFrom()  &&  p0 < rng0.GetToOpen()
                &&  p1 >= rng1.GetFrom()  &&  p1 < rng1.GetToOpen()) {
                // With rng0 starting at 100 and rng1 at 7, the pair 102 and 9 stores 2 at index 2.
                result[size_t(p0 - rng0.GetFrom())] = p1 - rng1.GetFrom();
            }
        }
    }
}

// Copies the selected rows and a closed range of columns into a new Dense-seg. Returns null if the
// alignment is empty, the range is reversed or no segment is kept.
CRef<CSeq_align> CAlnMap::CreateAlignFromRange(const std::vector<int>& selected_rows,
                                               int aln_from, int aln_to,
                                               ESegmentTrimFlag seg_flag)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(TDim(selected_rows.size()));
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetDim(TDim(selected_rows.size()));
    for (int row : selected_rows) {
        ds.SetIds().push_back(m_RowIds[row]);
        if ( !m_RowWidths.empty() ) {
            ds.SetWidths().push_back(m_RowWidths[row]);
        }
    }
    const TSignedSeqPos stop = GetAlnStop();
    if (stop < 0) {
        return CRef<CSeq_align>();
    }
    // An end outside the alignment means the whole side, so -1 for both takes every column.
    if (aln_from < 0  ||  aln_from > stop) {
        aln_from = 0;
    }
    if (aln_to < 0  ||  aln_to > stop) {
        aln_to = stop;
    }
    const TNumseg a = GetSeg(TSeqPos(aln_from));
    const TNumseg b = GetSeg(TSeqPos(aln_to));
    if (b < a) {
        return CRef<CSeq_align>();
    }
    TNumseg kept = 0;
    for (TNumseg k = a;  k <= b;  ++k) {
        const TNumseg r = x_GetRawSegFromSeg(k);
        TSignedSeqPos len = TSignedSeqPos(m_SegLens[r]);
        TSignedSeqPos d = 0;
        const TSignedSeqPos seg_start = m_AlnSegStarts[k];
        // A segment partly outside the range is dropped, shortened or, for other flag values, kept
        // whole. Truncating columns 10 to 19 to 13 to 16 takes 3 off the left and 3 off the right,
        // leaving length 4.
        if (k == a  &&  seg_start < aln_from) {
            if (seg_flag == eSegTrimSkip) {
                continue;
            }
            if (seg_flag == eSegTrimTruncate) {
                d = aln_from - seg_start;
                len -= d;
            }
        }
        if (k == b  &&  seg_start + TSignedSeqPos(m_SegLens[r]) - 1 > aln_to) {
            if (seg_flag == eSegTrimSkip) {
                continue;
            }
            if (seg_flag == eSegTrimTruncate) {
                len -= seg_start + TSignedSeqPos(m_SegLens[r]) - 1 - aln_to;
            }
        }
        ds.SetLens().push_back(TSeqPos(len));
        for (int row : selected_rows) {
            const TSignedSeqPos start = x_GetRawStart(row, r);
            ds.SetStarts().push_back(start < 0 ? start : start + d);
            if ( !m_RowStrands.empty() ) {
                // Strands are stored segment by segment, with one entry per row of the full
                // alignment; the copy keeps that order for the selected rows, as with the starts.
                ds.SetStrands().push_back(m_RowStrands[size_t(row) + size_t(r) * m_RowCount]);
            }
        }
        ++kept;
    }
    // Set after the loop because skipped segments are not written, and the count must match the
    // lengths. It is 0 if, for example, the range lies inside one segment and eSegTrimSkip is
    // given.
    ds.SetNumseg(kept);
    if (kept == 0) {
        return CRef<CSeq_align>();
    }
    return align;
}

} // namespace objects
} // namespace vorn
