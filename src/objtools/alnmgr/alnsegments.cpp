// Ordering the segments of an alignment mix into the columns of the result.

#include <objtools/alnmgr/alnsegments.hpp>

#include <set>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// Orders the segments of the mix into the columns of the result. Build walks the start maps of the
// rows through their cursors and appends a segment once it is next in each of its rows, optionally
// compacting the gapped segments on the way; FillUnalignedRegions then works on the finished list
// and adds the stretches skipped within a row. Segments and rows refer to each other: m_RowStarts
// holds iterators into the start maps, and each start entry points back at its segment. Code that
// replaces or joins segments has to update both sides.
std::string s_RowText(const CAlnMixSeq& row, TSeqPos start)
{
    return " row=" + std::to_string(row.m_RowNo) + " seq=" + std::to_string(row.m_SeqOrder) +
        " strand=" + (row.m_PlusStrand ? "plus" : "minus") + " start=" +
        std::to_string(start);
}

// Enters seg at start in the row's starts and the row in the segment.
void s_PlaceRow(CAlnMixSegment& seg, CAlnMixSeq& row, TSeqPos start)
{
    TSeqStarts& starts = *row.m_StartMap;
    // An entry already at this start is redirected to seg and its iterator stays valid, which is
    // how pieces take over from the segment they replace.
    TSeqStarts::iterator it = starts.insert_or_assign(start, CRef<CAlnMixSegment>(&seg)).first;
    seg.m_RowStarts[&row] = it;
}

// Moves in alignment order: up the starts on the plus strand, down on the minus strand. end()
// means exhausted for both, so a minus row standing on its first entry jumps there instead of
// stepping before begin().
void s_NextCursor(CAlnMixSeq& row)
{
    TSeqStarts& starts = *row.m_StartMap;
    if (row.m_PlusStrand) {
        ++starts.m_Cursor;
    } else if (starts.m_Cursor == starts.begin()) {
        starts.m_Cursor = starts.end();
    } else {
        --starts.m_Cursor;
    }
}

} // namespace

void CAlnMixSegment::StartItsConsistencyCheck(const CAlnMixSeq& row, const TSeqPos& start,
                                              size_t match_idx) const
{
    // Each iterator must lead to an entry that points back here. The row, start and match_idx
    // passed in serve the error text alone.
    for (const auto& row_start : m_RowStarts) {
        if (row_start.second->second.GetPointer() != this) {
            VORN_THROW(CAlnException, eMergeFailure,
                       "CAlnMixSegment::StartItsConsistencyCheck [match_idx=" +
                       std::to_string(match_idx) + "]" +
                       " The internal consistency check failed for"
                       " the segment containing [" +
                       s_RowText(*row_start.first, row_start.second->first) +
                       "] aligned to: [" + s_RowText(row, start) + "].");
        }
    }
}

CAlnMixSegments::CAlnMixSegments(CRef<CAlnMixSequences>& sequences, TScoreFunc score_func)
    : m_Sequences(sequences), m_OutRows(sequences.GetObject().m_OutRows),
      m_MadeRows(sequences->m_MadeRows), m_ScoreFunc(score_func)
{
}

// Takes the rows in turn as reference and emits their remaining segments, each preceded by
// whatever its other rows still have to pass. With A and C in row 0, and A, B and C in row 1, C
// waits on B, giving A, B, C.
void CAlnMixSegments::Build(bool joinGapSegs, bool fewestGaps, bool dropEndGaps)
{
    // The walk moves the cursors, so they must be put back at the start of each row first.
    m_Sequences->InitRowsStartIts();
    m_Sequences->InitExtraRowsStartIts();
    TSegments gapped;
    bool first = true;
    auto compact = [&]() {
        if (gapped.empty()) {
            return;
        }
        // joinGapSegs takes precedence when both options are set; with neither, the gapped
        // segments stay as they are.
        if (joinGapSegs) {
            x_ConsolidateGaps(gapped);
        } else if (fewestGaps) {
            x_MinimizeGaps(gapped);
        }
    };
    std::vector<CAlnMixSegment*> stack;
    // Segments met while working towards the current reference segment. Meeting one again means
    // the rows contradict each other: if row 1 has A before B and row 2 has B before A, A waits on
    // B and B on A.
    std::set<CAlnMixSegment*> stacked;
    for (auto ref = m_OutRows.begin();  ref != m_OutRows.end();  ++ref) {
        TSeqStarts& ref_starts = *(*ref)->m_StartMap;
        if (ref_starts.m_Cursor == ref_starts.end()) {
            continue;
        }
        while (ref_starts.m_Cursor != ref_starts.end()) {
            stack.assign(1, ref_starts.m_Cursor->second.GetPointer());
            stacked.clear();
            stacked.insert(stack.back());
            while ( !stack.empty() ) {
                CAlnMixSegment* top = stack.back();
                bool pushed = false;
                // A segment is ready when the cursor of each of its rows stands on it. Otherwise
                // the first segment in the way is stacked, and this one is examined again when it
                // returns to the top.
                for (const auto& row_start : top->m_RowStarts) {
                    TSeqStarts& starts = *row_start.first->m_StartMap;
                    if (starts.m_Cursor == row_start.second) {
                        continue;
                    }
                    // A cursor past its last segment while this one still
                    // waits would be read beyond the starts.
                    if (starts.m_Cursor == starts.end()  ||
                        !stacked.insert(starts.m_Cursor->second.GetPointer()).second) {
                        VORN_THROW(CAlnException, eMergeFailure,
                                   "CAlnMixSegments::Build(): "
                                   "Internal error: Infinite loop detected.");
                    }
                    stack.push_back(starts.m_Cursor->second.GetPointer());
                    pushed = true;
                    break;
                }
                if (pushed) {
                    continue;
                }
                for (const auto& row_start : top->m_RowStarts) {
                    s_NextCursor(*row_start.first);
                }
                CRef<CAlnMixSegment> seg(top);
                stack.pop_back();
                // What remains on the stack was waiting for this segment, so it belongs to a gap
                // before the reference segment.
                if ( !stack.empty() ) {
                    gapped.push_back(seg);
                    continue;
                }
                // Compaction inserts and redirects start entries in the middle of the walk. This
                // does not disturb the cursors, because the segments concerned have already been
                // passed in all their rows.
                compact();
                // Segments of the first walked row anchor the list, with their gaps placed just
                // before them. Whatever later rows still hold is gathered in gapped and goes to
                // the end of the list.
                if (first) {
                    m_SegmentList.splice(m_SegmentList.end(), gapped);
                    m_SegmentList.push_back(seg);
                } else {
                    gapped.push_back(seg);
                }
            }
        }
        first = false;
    }
    compact();
    m_SegmentList.splice(m_SegmentList.end(), gapped);
    // Trims columns with fewer than two rows from both ends; such columns between aligned ones
    // stay.
    if (dropEndGaps) {
        while ( !m_SegmentList.empty()  &&  m_SegmentList.front()->m_RowStarts.size() < 2 ) {
            m_SegmentList.pop_front();
        }
        while ( !m_SegmentList.empty()  &&  m_SegmentList.back()->m_RowStarts.size() < 2 ) {
            m_SegmentList.pop_back();
        }
    }
}

// Puts neighbouring gap segments of equal length side by side in one column. The second must have
// a single row that the first lacks, and with a score function the two must also be similar
// enough. A joined segment stays in place as seg1, so further ones can join it.
void CAlnMixSegments::x_ConsolidateGaps(TSegments& gapped_segs)
{
    if (gapped_segs.empty()) {
        return;
    }
    std::string s1, s2;
    int score1 = 0;
    bool cached = false;
    auto seg1 = gapped_segs.begin();
    auto seg2 = std::next(seg1);
    while (seg2 != gapped_segs.end()) {
        CAlnMixSegment& first = **seg1;
        CAlnMixSegment& second = **seg2;
        bool join = second.m_Length == first.m_Length  &&  second.m_RowStarts.size() == 1  &&
            first.m_RowStarts.count(second.m_RowStarts.begin()->first) == 0;
        if (join  &&  m_ScoreFunc  &&  !first.m_RowStarts.empty()) {
            CAlnMixSeq& seq1 = *first.m_RowStarts.begin()->first;
            CAlnMixSeq& seq2 = *second.m_RowStarts.begin()->first;
            // The text and self-score are fetched once and reused until seg1 moves on.
            if ( !cached ) {
                seq1.GetSeqString(s1, first.m_RowStarts.begin()->second->first,
                                  first.m_Length * seq1.m_Width, seq1.m_PlusStrand);
                score1 = m_ScoreFunc(s1, s1, seq1.m_IsProtein, seq1.m_IsProtein, 1, 1);
                cached = true;
            }
            seq2.GetSeqString(s2, second.m_RowStarts.begin()->second->first,
                              second.m_Length * seq2.m_Width, seq2.m_PlusStrand);
            const int score2 = m_ScoreFunc(s1, s2, seq1.m_IsProtein, seq2.m_IsProtein, 1, 1);
            // The score must reach 75 percent of the self-score, rounded down: for a self-score of
            // 41 the threshold is 30.
            join = score2 >= 75 * score1 / 100;
        }
        if (join) {
            CAlnMixSeq* seq2 = second.m_RowStarts.begin()->first;
            TSeqStarts::iterator it = second.m_RowStarts.begin()->second;
            first.m_RowStarts[seq2] = it;
            // The start entry has to point at the joined segment before the old one is erased, or
            // the two sides would disagree. The iterator belongs to the row's map and survives the
            // erase.
            it->second.Reset(&first);
            seg2 = gapped_segs.erase(seg2);
        } else {
            seg1 = seg2;
            ++seg2;
            cached = false;
        }
    }
}

// Splits the list into runs in which no row occurs twice and overlays the segments of each run.
// The run is cut at each distinct length: a row of 5 and a row of 8 become pieces of 5 and 3, the
// first row in one piece and the second in both, so the run is 8 wide instead of 13.
void CAlnMixSegments::x_MinimizeGaps(TSegments& gapped_segs)
{
    TSegments result;
    std::set<TSeqPos> lengths;
    std::set<const CAlnMixSeq*> run_rows;
    auto close_run = [&](TSegments::iterator begin, TSegments::iterator end) {
        std::vector<CRef<CAlnMixSegment>> pieces;
        std::vector<TSeqPos> bounds(lengths.begin(), lengths.end());
        TSeqPos covered = 0;
        for (TSeqPos len : bounds) {
            CRef<CAlnMixSegment> piece(new CAlnMixSegment);
            piece->m_Length = len - covered;
            covered = len;
            pieces.push_back(piece);
        }
        for (auto s = begin;  s != end;  ++s) {
            CRef<CAlnMixSegment> seg = *s;
            const TSeqPos seg_len = seg->m_Length;
            // Copied first: the pieces replace the entries the iterators name.
            std::vector<std::pair<CAlnMixSeq*, TSeqPos>> rows;
            for (const auto& row_start : seg->m_RowStarts) {
                rows.emplace_back(row_start.first, row_start.second->first);
            }
            for (const auto& row : rows) {
                const TSeqPos w = TSeqPos(row.first->m_Width);
                TSeqPos c = 0;
                // The segment's own length is among the bounds, so c lands exactly on seg_len and
                // the subtraction for the minus strand cannot wrap.
                for (size_t i = 0;  i < pieces.size()  &&  c < seg_len;  ++i) {
                    const TSeqPos len = pieces[i]->m_Length;
                    // Minus rows are cut from the high end. For start 100, width 1, length 8 and
                    // pieces of 5 and 3, the starts are 103 and 100; on the plus strand they are
                    // 100 and 105. Either way one piece begins at the old start and takes over its
                    // entry.
                    const TSeqPos start = row.first->m_PlusStrand
                        ? row.second + w * c : row.second + w * (seg_len - c - len);
                    s_PlaceRow(*pieces[i], *row.first, start);
                    c += len;
                }
            }
        }
        result.insert(result.end(), pieces.begin(), pieces.end());
        lengths.clear();
        run_rows.clear();
    };
    auto begin = gapped_segs.begin();
    for (auto s = gapped_segs.begin();  s != gapped_segs.end();  ++s) {
        bool repeats = false;
        for (const auto& row_start : (*s)->m_RowStarts) {
            repeats = repeats  ||  run_rows.count(row_start.first) != 0;
        }
        // A row's next segment must lie in a later column than its previous one, so the run closes
        // before the repetition.
        if (repeats) {
            close_run(begin, s);
            begin = s;
        }
        for (const auto& row_start : (*s)->m_RowStarts) {
            run_rows.insert(row_start.first);
        }
        lengths.insert((*s)->m_Length);
    }
    if (begin != gapped_segs.end()) {
        close_run(begin, gapped_segs.end());
    }
    gapped_segs.swap(result);
}

// Compares each row's segment with the one before it in column order and inserts a single-row
// segment for residues skipped between them. Residues before a row's first segment or after its
// last are left out. Rows with a gap at the same column each get their own segment.
void CAlnMixSegments::FillUnalignedRegions(void)
{
    // -1 marks a row with no earlier segment.
    std::vector<TSignedSeqPos> prev_start(m_OutRows.size(), -1);
    std::vector<TSeqPos> prev_len(m_OutRows.size(), 0);
    for (auto s = m_SegmentList.begin();  s != m_SegmentList.end();  ++s) {
        CRef<CAlnMixSegment> seg = *s;
        const TSeqPos len = seg->m_Length;
        // Copied first: a new segment enters the starts of the rows walked.
        std::vector<std::pair<CAlnMixSeq*, TSeqPos>> rows;
        for (const auto& row_start : seg->m_RowStarts) {
            rows.emplace_back(row_start.first, row_start.second->first);
        }
        for (const auto& row : rows) {
            CAlnMixSeq& seq = *row.first;
            const TSeqPos p = row.second;
            const TSeqPos w = TSeqPos(seq.m_Width);
            const size_t row_no = size_t(seq.m_RowNo);
            // A row number of -1 turns into a huge index here and is passed over as well.
            if (row_no >= prev_start.size()) {
                continue;
            }
            if (prev_start[row_no] >= 0) {
                const TSeqPos ps = TSeqPos(prev_start[row_no]);
                const TSeqPos pl = prev_len[row_no];
                TSeqPos start = 0;
                bool gap = false;
                // Plus strand: start 10 and length 5 followed by start 20 gives a fill at 15 of
                // length 5, at width 1.
                if (seq.m_PlusStrand  &&  p > ps + w * pl) {
                    start = ps + w * pl;
                    gap = true;
                } else if ( !seq.m_PlusStrand  &&  ps > p + w * len ) {
                    // Minus strand, where starts fall: start 50 followed by start 20 and length 10
                    // gives a fill at 30 of length 20, at width 1.
                    start = p + w * len;
                    gap = true;
                }
                if (gap) {
                    CRef<CAlnMixSegment> fill(new CAlnMixSegment);
                    // Starts count residues and lengths count units of the row's width, hence the
                    // division.
                    fill->m_Length = ((seq.m_PlusStrand ? p : ps) - start) / w;
                    s_PlaceRow(*fill, seq, start);
                    // Inserting before s leaves s valid, and the loop does not visit the new
                    // segment.
                    m_SegmentList.insert(s, fill);
                }
            }
            prev_start[row_no] = TSignedSeqPos(p);
            prev_len[row_no] = len;
        }
    }
}

} // namespace objects
} // namespace vorn
