// Placing the pairwise matches of a mix onto shared segments, one reference
// sequence at a time, and writing the result.

#include <objtools/alnmgr/alnmerger.hpp>
#include <objtools/alnmgr/alnmix.hpp>

#include <algorithm>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// Throws and so does not return; the callers carry on without a fallback value.
void s_Fail(const std::string& what)
{
    VORN_THROW(CAlnException, eMergeFailure, "CAlnMixMerger::x_Merge(): " + what);
}

// The second-row test works on a copy, so that only what the merger takes
// back reaches the match.
void s_CopyMatch(const CAlnMixMatch& from, CAlnMixMatch& to)
{
    // Queue positions and the m_Add values are left out, as they belong to the match and not to a
    // trial placement.
    to.m_Score = from.m_Score;
    to.m_ChainScore = from.m_ChainScore;
    to.m_Seq1 = from.m_Seq1;
    to.m_Seq2 = from.m_Seq2;
    to.m_Start1 = from.m_Start1;
    to.m_Start2 = from.m_Start2;
    to.m_Length = from.m_Length;
    to.m_OppositeStrands = from.m_OppositeStrands;
    to.m_InputNo = from.m_InputNo;
}

// The start of row in seg, if it holds the row.
bool s_RowStart(const CAlnMixSegment& seg, CAlnMixSeq* row, TSeqPos& start)
{
    auto it = seg.m_RowStarts.find(row);
    // The map's order only tells rows of one sequence apart by depth.
    if (it == seg.m_RowStarts.end()  ||  it->first != row) {
        return false;
    }
    // The segment keeps an iterator into the row's start map, and the key there is the start
    // itself.
    start = it->second->first;
    return true;
}

} // namespace

// The merger edits the match objects and sequences of the match set in place, which is why
// x_RestoreInputs() has to undo one merge before the next.
CAlnMixMerger::CAlnMixMerger(CRef<CAlnMixMatches>& matches, TScoreFunc score_func)
    : m_ScoreFunc(score_func), m_InputTotal(matches.GetObject().m_InputTotal),
      m_LastMergeFlags(0),
      m_MatchSet(matches), m_Matches(matches->m_AllMatches),
      m_Sequences(matches->m_Sequences), m_Seqs(m_Sequences.GetObject().m_AllSeqs),
      m_Rows(m_Sequences->m_OutRows), m_ExtraRows(m_Sequences->m_MadeRows),
      m_Segments(new CAlnMixSegments(m_Sequences, 0)), m_MatchesTaken(0),
      m_CommonSeqFound(false), m_DisjointInputs(false), m_Merged(false)
{
}

// Keeps a result that was made with the same flags. The flags are stored before x_Merge() runs,
// since x_SecondRowFits() and x_NewExtraRow() read them from the member.
void CAlnMixMerger::Merge(TMergeFlags flags)
{
    if (m_InputTotal == 0) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMixMerger::Merge(): No alignments were added for merging.");
    }
    if (m_ResultDenseg  &&  flags == m_LastMergeFlags) {
        return;
    }
    Reset();
    m_LastMergeFlags = flags;
    x_Merge();
}

// Drops the result, segments and rows, and restores the inputs if a merge has touched them.
// x_Merge() calls it too when interrupted, so that no half-built state remains.
void CAlnMixMerger::Reset(void)
{
    m_CommonSeqFound = false;
    m_ResultDenseg.Reset();
    m_ResultAlign.Reset();
    m_Segments->m_SegmentList.clear();
    m_Rows.clear();
    // Matches moved to extra rows hold plain pointers to them, which must not be followed until
    // x_RestoreInputs() has pointed them back at the added sequences.
    m_ExtraRows.clear();
    for (const CRef<CAlnMixSeq>& seq : m_Seqs) {
        seq->m_StartMap->clear();
        seq->m_StartMap->m_Cursor = seq->m_StartMap->end();
        seq->m_NextExtraRow = 0;
    }
    // The flag is raised at the start of x_Merge(), so a merge that threw halfway is undone as
    // well.
    if (m_Merged) {
        x_RestoreInputs();
    }
}

// A second merge (after another Add, or with other flags) must not start from
// swapped, trimmed or redirected matches, nor from the marks, frames and
// orientations of the first: it starts from the inputs as they were added.
void CAlnMixMerger::x_RestoreInputs(void)
{
    m_Merged = false;
    m_PairDiagonals.clear();
    for (const CRef<CAlnMixMatch>& match : m_Matches) {
        CAlnMixMatch& m = *match;
        // The sequences come back first, because the queue positions set below must be end
        // iterators of their lists and not of an extra row's.
        m.m_Seq1 = m.m_AddSeq1;
        m.m_Seq2 = m.m_AddSeq2;
        m.m_Start1 = m.m_AddStart1;
        m.m_Start2 = m.m_AddStart2;
        m.m_Length = m.m_AddLength;
        m.m_QueuePos1 = m.m_Seq1->m_PendingMatches.end();
        if (m.m_Seq2) {
            m.m_QueuePos2 = m.m_Seq2->m_PendingMatches.end();
        }
    }
    // The add number gives back the order of the Add() calls, whatever sort was applied since.
    std::stable_sort(m_Matches.begin(), m_Matches.end(),
                     [](const CRef<CAlnMixMatch>& a, const CRef<CAlnMixMatch>& b) {
                         return a->m_AddNo < b->m_AddNo;
                     });
    for (const CRef<CAlnMixSeq>& seq : m_Seqs) {
        // No start modulo 3 equals -1, so the sequence has no frame yet.
        seq->m_Frame = -1;
        seq->m_PlusStrand = true;
        seq->m_ReachedFrom = 0;
        seq->m_PendingMatches.clear();
        seq->m_InputNo = seq->m_AddInputNo;
        seq->m_RowNo = seq->m_AddRowNo;
        seq->m_Width = seq->m_AddWidth;
    }
    // Undoes the rotation by which x_Merge() brings a common sequence to the front.
    std::stable_sort(m_Seqs.begin(), m_Seqs.end(),
                     [](const CRef<CAlnMixSeq>& a, const CRef<CAlnMixSeq>& b) {
                         return a->m_AddNo < b->m_AddNo;
                     });
}

// Throws after Reset() and after an interrupted or failed merge too, since none of these leaves a
// result.
const CDense_seg& CAlnMixMerger::GetDenseg(void) const
{
    if ( !m_ResultDenseg ) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMixMerger::GetDenseg(): Dense_seg is not available until after Merge()");
    }
    return *m_ResultDenseg;
}

const CSeq_align& CAlnMixMerger::GetSeqAlign(void) const
{
    if ( !m_ResultAlign ) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMixMerger::GetSeqAlign(): Seq_align is not available until after "
                   "Merge()");
    }
    return *m_ResultAlign;
}

// Appends an empty row for the same sequence to its chain of extra rows. last must be the end of
// the chain, or the rows after it would be cut off. The frame is left to the caller, and the
// orientation is settled when the first segment is placed.
CAlnMixSeq* CAlnMixMerger::x_NewExtraRow(CAlnMixSeq& seq, CAlnMixSeq* last, int input_no)
{
    CRef<CAlnMixSeq> row(new CAlnMixSeq);
    row->m_Handle = seq.m_Handle;
    row->m_Id = seq.m_Id;
    row->m_Width = seq.m_Width;
    row->m_IsProtein = seq.m_IsProtein;
    row->m_SeqOrder = seq.m_SeqOrder;
    row->m_RowDepth = last->m_RowDepth + 1;
    row->m_ExtraRowRank = last->m_ExtraRowRank + 1;
    // Under this flag rows are kept apart by input, so the new row is claimed for its input at
    // once.
    if (m_LastMergeFlags & fQuerySeqMergeOnly) {
        row->m_InputNo = input_no;
    }
    m_ExtraRows.push_back(row);
    last->m_NextExtraRow = row.GetPointer();
    return row.GetPointer();
}

// Moves one side of the match to a row whose frame fits. Starts on a row of width 3 must lie a
// multiple of 3 apart, so a start of 7, frame 1, cannot join a row begun at 6, frame 0. The extra
// rows are searched first, and a new one is added if none has the frame.
void CAlnMixMerger::x_SetSeqFrame(CAlnMixMatch* match, CAlnMixSeq*& seq)
{
    const bool first = seq == match->m_Seq1;
    const int frame = int((first ? match->m_Start1 : match->m_Start2) % 3);
    // An empty row has no starts to agree with, so it takes the frame of the match.
    if (seq->m_StartMap->empty()) {
        seq->m_Frame = frame;
        return;
    }
    if (seq->m_Frame == frame) {
        return;
    }
    CAlnMixSeq* last = seq;
    for (CAlnMixSeq* row = seq->m_NextExtraRow;  row;  row = row->m_NextExtraRow) {
        if (row->m_Frame == frame) {
            // The caller's variable need not be the match's own field, so both are set.
            seq = row;
            (first ? match->m_Seq1 : match->m_Seq2) = seq;
            return;
        }
        last = row;
    }
    CAlnMixSeq* row = x_NewExtraRow(*seq, last, match->m_InputNo);
    row->m_PlusStrand = seq->m_PlusStrand;
    row->m_Frame = frame;
    seq = row;
    (first ? match->m_Seq1 : match->m_Seq2) = seq;
}

// Tells whether the second row can take the match, given what both rows hold already. Columns must
// run in one order on both rows, so neighbours on the second row are checked for their place on
// the first. It may move m_Seq2 to an extra row and, with fTrimOverlaps, shorten the match, so the
// caller passes a copy. Results other than eRowFits and eDropMatch make the caller try a further
// row.
CAlnMixMerger::ESecondRowFit CAlnMixMerger::x_SecondRowFits(CAlnMixMatch* match) const
{
    const bool trim = (m_LastMergeFlags & fTrimOverlaps) != 0;
    const bool place = (m_LastMergeFlags & fPlaceTranslocations) != 0;
    const bool query_only = (m_LastMergeFlags & fQuerySeqMergeOnly) != 0;
    CAlnMixSeq*& seq1 = match->m_Seq1;
    CAlnMixSeq*& seq2 = match->m_Seq2;
    TSeqPos& start1 = match->m_Start1;
    TSeqPos& start2 = match->m_Start2;
    TSeqPos& len = match->m_Length;

    // 1. input and an empty row
    if (query_only) {
        // 0 means that no input has claimed the row, so the input of this match does.
        if (seq2->m_InputNo == 0) {
            seq2->m_InputNo = match->m_InputNo;
            if ( !trim ) {
                return eRowFits;
            }
        }
        // Without trimming, the input number alone decides, and none of the position checks below
        // is made.
        if ( !trim  ||  seq2->m_StartMap->empty() ) {
            return seq2->m_InputNo != match->m_InputNo ? eOtherInputRow : eRowFits;
        }
    } else if (seq2->m_StartMap->empty()) {
        return eRowFits;
    }

    // 2. orientation
    const bool plus2 = seq1->m_PlusStrand != match->m_OppositeStrands;
    // Rows of the wrong orientation are passed over along the chain; the first one that agrees
    // becomes the second row.
    CAlnMixSeq* row = seq2;
    while (row  &&  row->m_PlusStrand != plus2) {
        row = row->m_NextExtraRow;
    }
    if ( !row ) {
        return eStrandClash;
    }
    seq2 = row;
    const bool opposite = match->m_OppositeStrands;
    // Positions are unsigned, so the differences below are taken in signed 64-bit values, where a
    // negative result means no overlap.
    const long long w1 = seq1->m_Width;
    const long long w2 = seq2->m_Width;

    // 3. frame
    if (w2 == 3  &&  int(start2 % 3) != seq2->m_Frame) {
        return eFrameClash;
    }

    TSeqStarts& starts2 = *seq2->m_StartMap;
    // 4. low neighbour
    auto low = starts2.lower_bound(start2);
    if (low != starts2.begin()) {
        --low;
        const CAlnMixSegment& S = *low->second;
        const long long s_len = S.m_Length;
        TSeqPos E = 0;
        if ( !m_DisjointInputs  &&  s_RowStart(S, seq1, E) ) {
            if (opposite) {
                // On opposite strands, lower on the second row means higher on the first, so the
                // match must end at or below E. With width 1, E = 100 and a match at 95 of length
                // 8 give G = 3. The top 3 units go; they are the lowest 3 on the second row, so
                // start2 rises and start1 stays.
                const long long G = (long long)start1 + w1 * len - E;
                if (G > 0) {
                    if ( !trim ) {
                        return eFirstRowOverlapHigh;
                    }
                    const long long I = G / w1;
                    if (I >= len) {
                        // Beyond len, the match begins above E on the first row: it is out of
                        // order, not just overlapping, and may go to another row.
                        if (place  &&  I > len) {
                            const long long K = ((long long)E - start1 + s_len) / w1;
                            if (K < 1) {
                                return eTranslocated;
                            }
                            if (K < len) {
                                len -= TSeqPos(K);
                                start1 += TSeqPos(w1 * K);
                                return eTranslocated;
                            }
                        }
                        return eDropMatch;
                    }
                    len -= TSeqPos(I);
                    start2 += TSeqPos(w2 * I);
                }
            } else {
                // In the same direction the neighbour must end at or before start1. With width 1,
                // a neighbour at 10 of length 10 and a match at 17 of length 8 give F = 3, so 3
                // units are cut and both starts move up to stay on the diagonal.
                const long long F = (long long)E + w1 * s_len - start1;
                if (F > 0) {
                    if ( !trim ) {
                        return eFirstRowOverlapLow;
                    }
                    const long long I = F / w1;
                    if (I >= len) {
                        if (place  &&  I > len) {
                            // D counts the units of the match before the neighbour on the first
                            // row. A neighbour at 20 of length 4 and a match at 15 of length 8
                            // give D = 5: the first 5 units go to another row and the rest is cut.
                            const long long D = ((long long)E - start1) / w1;
                            if (D >= len) {
                                return eTranslocated;
                            }
                            if (D > 0) {
                                len = TSeqPos(D);
                                return eTranslocated;
                            }
                        }
                        return eDropMatch;
                    }
                    len -= TSeqPos(I);
                    start1 += TSeqPos(w1 * I);
                    start2 += TSeqPos(w2 * I);
                }
            }
        }
        // The neighbour may also reach into the match on the second row. A segment at 30 of length
        // 10 against start2 = 36 covers 4 units at width 1, and these are cut from the low end. On
        // opposite strands that is the high end of the first row, so start1 stays.
        const long long O = (long long)low->first + w2 * s_len - start2;
        if (O > 0) {
            if ( !trim ) {
                return eSecondRowOverlap;
            }
            const long long m = O / w2;
            if (m >= len) {
                return eDropMatch;
            }
            len -= TSeqPos(m);
            start2 += TSeqPos(w2 * m);
            if ( !opposite ) {
                start1 += TSeqPos(w1 * m);
            }
        }
    }

    // 5. segments inside the match
    if ( !m_DisjointInputs ) {
        for (auto it = starts2.lower_bound(start2);
             it != starts2.end()  &&  it->first < start2 + w2 * len;  ++it) {
            const CAlnMixSegment& T = *it->second;
            TSeqPos F1 = 0;
            if ( !s_RowStart(T, seq1, F1) ) {
                continue;
            }
            // G and H are the offsets of the inner segment along the first and the second row,
            // equal when it lies on the match's diagonal. On opposite strands G counts down from
            // the top: for a match at 100 of length 10, a segment at 106 of length 4 gives -6 + 10
            // - 4 = 0, the place that pairs with start2.
            long long G = opposite
                ? ((long long)start1 - F1) / w1 + len - T.m_Length
                : ((long long)F1 - start1) / w1;
            long long H = ((long long)it->first - start2) / w2;
            if (G != H) {
                if ( !trim ) {
                    return eOrderClash;
                }
                // The match is kept up to the nearer of the two offsets; beyond it, one of the
                // rows would meet the segment out of step.
                H = std::min(G, H);
                if (H < 1) {
                    return place ? eTranslocated : eOrderClash;
                }
                // The part kept is the low end of the second row, and so the high end of the
                // first.
                if (opposite) {
                    start1 += TSeqPos(w1 * (len - H));
                }
                len = TSeqPos(H);
                break;
            }
        }
    }

    // 6. high neighbour
    if ( !m_DisjointInputs ) {
        // Segments without the first row say nothing about order, so the walk goes on to the first
        // one that has it and stops there.
        for (auto it = starts2.lower_bound(TSeqPos(start2 + w2 * len));
             it != starts2.end();  ++it) {
            const CAlnMixSegment& T = *it->second;
            TSeqPos F1 = 0;
            if ( !s_RowStart(T, seq1, F1) ) {
                continue;
            }
            if (opposite) {
                // On opposite strands the segment above must end at or below start1 on the first
                // row. Cutting takes the high end of the second row, so start1 rises and start2
                // stays.
                const long long F = (long long)F1 + w1 * T.m_Length - start1;
                if (F >= 1) {
                    if ( !trim ) {
                        return eFirstRowOverlapLow;
                    }
                    if (F / w1 < len) {
                        start1 = TSeqPos(F1 + w1 * T.m_Length);
                        len -= TSeqPos(F / w1);
                    } else {
                        return place ? eFirstRowOverlapLow : eDropMatch;
                    }
                }
            } else {
                // A match at 10 of length 8 before a segment at 15 gives G = 3 at width 1, and the
                // length becomes 5.
                const long long G = (long long)start1 + w1 * len - F1;
                if (G >= 1) {
                    if ( !trim ) {
                        return eFirstRowOverlapHigh;
                    }
                    if (G / w1 < len) {
                        len -= TSeqPos(G / w1);
                    } else {
                        return place ? eFirstRowOverlapHigh : eDropMatch;
                    }
                }
            }
            break;
        }
    }

    // 7. what the first row already holds of the second sequence
    TSeqStarts& starts1 = *seq1->m_StartMap;
    // Looks from the other side: segments of the first row inside the match may hold the second
    // row already. If it is not at the position P that this diagonal gives, one segment would need
    // two starts for the same row.
    auto it1 = starts1.find(start1);
    if (it1 != starts1.end()) {
        // A start is the lowest position of a row in a segment, so on opposite strands P comes
        // down by the segment's length before the test. For start2 = 50, length 10 and segments of
        // 4 and 6, P is 56 and then 50.
        long long P = opposite ? (long long)start2 + w2 * len : start2;
        for (;  it1 != starts1.end()  &&  it1->first < start1 + w1 * len;  ++it1) {
            const CAlnMixSegment& seg = *it1->second;
            if (opposite) {
                P -= w2 * seg.m_Length;
            }
            TSeqPos at = 0;
            if (s_RowStart(seg, seq2, at)  &&  (long long)at != P) {
                return eSecondRowClash;
            }
            if ( !opposite ) {
                P += w2 * seg.m_Length;
            }
        }
    }

    // 8.
    if (query_only  &&  seq2->m_InputNo != match->m_InputNo) {
        // When trimming, the test at the top did not look at the input of a row with starts, so it
        // is checked here.
        return eOtherInputRow;
    }
    return eRowFits;
}

// Cuts a segment in two, k units after its start on seq1, for every row it holds. The old segment
// keeps the first k units and a new one takes the rest, so k must lie strictly between 0 and the
// length. Take length 10, k = 4 and width 1: a row at 100 in seq1's direction has the old part at
// 100 and the new at 104. A row at 200 in the other direction has the new part at 200 and the old
// at 206.
void CAlnMixMerger::x_SplitSegment(CAlnMixSeq& seq1, TSeqStarts::iterator start_i,
                                   TSeqPos k, unsigned int input_no)
{
    // This reference keeps the segment alive while start entries that name it are overwritten.
    CRef<CAlnMixSegment> S = start_i->second;
    const TSeqPos L = S->m_Length;
    CRef<CAlnMixSegment> T(new CAlnMixSegment);
    T->m_Length = L - k;
    T->m_InputNo = input_no;
    S->m_Length = k;
    // The loop runs over a copy, since the segment's own row map is changed inside it.
    const CAlnMixSegment::TStartIterators rows = S->m_RowStarts;
    for (const auto& row_start : rows) {
        CAlnMixSeq& R = *row_start.first;
        TSeqStarts& starts = *R.m_StartMap;
        TSeqStarts::iterator at = row_start.second;
        if (at == starts.end()) {
            s_Fail("Internal error: tmp_start_i == seq->GetStarts().end()");
        }
        const TSeqPos s = at->first;
        const TSeqPos wR = TSeqPos(R.m_Width);
        if (R.m_PlusStrand == seq1.m_PlusStrand) {
            T->m_RowStarts[&R] = starts.insert_or_assign(s + wR * k, T).first;
        } else {
            at->second = T;
            T->m_RowStarts[&R] = at;
            S->m_RowStarts[&R] = starts.insert_or_assign(s + wR * (L - k), S).first;
        }
    }
}

// Works through one reference sequence after another. The first pass places the matches that touch
// the reference and queues the others on their sequences; later references draw on those queues.
// For each match the second row is tried on a copy, the first row is cut or extended into whole
// segments over the match's range, and the second row is then attached to them. The rows, the
// segment list and the result are built at the end.
void CAlnMixMerger::x_Merge(void)
{
    m_Merged = true;
    const TMergeFlags flags = m_LastMergeFlags;
    const bool trim = (flags & fTrimOverlaps) != 0;
    const bool query_only = (flags & fQuerySeqMergeOnly) != 0;
    const bool translate = (m_MatchSet->m_LastAddFlags & CAlnMix::fForceTranslation) != 0;

    // preparation
    m_CommonSeqFound = false;
    m_DisjointInputs = m_InputTotal > 1;
    // A sequence that occurs in every input goes to the front and becomes the first reference.
    // Inputs are disjoint when there are several and no sequence is in two of them. Leaving the
    // loop early cannot miss that, as a sequence common to several inputs has just cleared the
    // flag.
    for (size_t i = 0;  i < m_Seqs.size();  ++i) {
        if (m_Seqs[i]->m_InputCount > 1) {
            m_DisjointInputs = false;
        }
        if (size_t(m_Seqs[i]->m_InputCount) == m_InputTotal) {
            m_CommonSeqFound = true;
            std::rotate(m_Seqs.begin(), m_Seqs.begin() + i, m_Seqs.begin() + i + 1);
            break;
        }
    }
    for (size_t i = 0;  i < m_Seqs.size();  ++i) {
        m_Seqs[i]->m_SeqOrder = int(i);
    }
    // Where proteins and nucleotides are aligned, one unit is 1 residue of a protein or 3 of a
    // nucleotide sequence. Match lengths stay in units and starts in residues, so a length must be
    // multiplied by the width before it is added to a start.
    if ((m_Sequences->m_HasProtein  &&  m_Sequences->m_HasNucleotide)  ||  translate) {
        for (const CRef<CAlnMixSeq>& seq : m_Seqs) {
            seq->m_Width = seq->m_IsProtein ? 1 : 3;
        }
    }
    CAlnMixSeq* refseq = m_Seqs.empty() ? 0 : m_Seqs.front().GetPointer();
    m_MatchesTaken = 0;
    x_ReportTotal(m_Matches.size());
    bool first_pass = true;
    size_t match_i = 0;

    while (refseq) {
        if (x_IsInterrupted()) {
            Reset();
            return;
        }
        // take the next match
        CAlnMixMatch* match = 0;
        if (first_pass) {
            // A match that does not touch the reference is queued under both its sequences, and
            // the iterators kept let it leave either list directly.
            while ( !match  &&  match_i < m_Matches.size() ) {
                CAlnMixMatch* m = m_Matches[match_i++].GetPointer();
                if (m->m_Seq1 == refseq  ||  m->m_Seq2 == refseq) {
                    match = m;
                } else {
                    m->m_QueuePos1 = m->m_Seq1->m_PendingMatches.insert(
                        m->m_Seq1->m_PendingMatches.end(), m);
                    if (m->m_Seq2) {
                        m->m_QueuePos2 = m->m_Seq2->m_PendingMatches.insert(
                            m->m_Seq2->m_PendingMatches.end(), m);
                    }
                }
            }
        } else if ( !refseq->m_PendingMatches.empty() ) {
            match = refseq->m_PendingMatches.front();
        }
        if ( !match ) {
            CAlnMixSeq* old_ref = refseq;
            old_ref->m_ReachedFrom = 0;
            refseq = 0;
            // A sequence paired with the old reference is preferred, so the merge goes on along
            // sequences already tied to it. Otherwise the first one with queued matches is taken.
            for (const CRef<CAlnMixSeq>& seq : m_Seqs) {
                if ( !seq->m_PendingMatches.empty()  &&  seq->m_ReachedFrom == old_ref ) {
                    refseq = seq.GetPointer();
                    break;
                }
            }
            // The old reference has no queued match left at this point, so finding it again would
            // mean going round for ever.
            if (refseq == old_ref) {
                s_Fail("Infinitue loop detected while searching for a connected candidate.");
            }
            if ( !refseq ) {
                for (const CRef<CAlnMixSeq>& seq : m_Seqs) {
                    if ( !seq->m_PendingMatches.empty() ) {
                        refseq = seq.GetPointer();
                        break;
                    }
                }
                if (refseq == old_ref) {
                    s_Fail("Infinitue loop detected while searching for a new candidate.");
                }
            }
            if ( !refseq ) {
                break;
            }
            first_pass = false;
            continue;
        }

        x_ReportCompleted(m_MatchesTaken++);
        // normalise: the reference side first
        if (match->m_Seq1 != refseq) {
            std::swap(match->m_Seq1, match->m_Seq2);
            std::swap(match->m_Start1, match->m_Start2);
            std::swap(match->m_QueuePos1, match->m_QueuePos2);
        }
        if ( !first_pass ) {
            // The match was read from the front of the list without being removed; left there, it
            // would come up again at once.
            refseq->m_PendingMatches.erase(match->m_QueuePos1);
            match->m_QueuePos1 = refseq->m_PendingMatches.end();
        }
        // In a later pass a match leaves the other side's list too; one
        // taken from that list before and skipped has left it already.
        auto unqueue2 = [&](void) {
            if ( !first_pass  &&  match->m_Seq2
                 &&  match->m_QueuePos2 != match->m_Seq2->m_PendingMatches.end() ) {
                match->m_Seq2->m_PendingMatches.erase(match->m_QueuePos2);
                match->m_QueuePos2 = match->m_Seq2->m_PendingMatches.end();
            }
        };
        // A match of no length covers no column; placed, it would make a
        // segment of length 0 that the walks over a row's starts never pass.
        if (match->m_Length == 0) {
            unqueue2();
            continue;
        }

        // truncation against the diagonals already placed for the pair
        if (match->m_Seq2  &&  trim) {
            // Cuts away what earlier matches of this pair cover. The range that is left replaces
            // the match and is recorded for later ones. The key holds the sequences before any
            // move to an extra row, so all rows of a pair share one collection.
            CAlignRange range;
            range.firstStart = match->m_Start1;
            range.secondStart = match->m_Start2;
            range.length = std::int32_t(match->m_Length);
            range.flags = match->m_OppositeStrands ? CAlignRange::fRangeReversed : 0;
            auto pair = m_PairDiagonals.emplace(
                TSeqPair(refseq, match->m_Seq2),
                CDiagRangeCollection(match->m_Seq1->m_Width, match->m_Seq2->m_Width)).first;
            CAlignRangeCollection subtrahend(CAlignRangeCollection::fKeepSorted |
                                             CAlignRangeCollection::fMixedDirOk);
            subtrahend.insert(range);
            CAlignRangeCollection difference(CAlignRangeCollection::fKeepSorted |
                                             CAlignRangeCollection::fMixedDirOk);
            pair->second.Diff(subtrahend, difference);
            if (difference.GetRanges().empty()) {
                // In a later pass the match is still in the other sequence's list and can be taken
                // again when that sequence becomes the reference.
                continue;
            }
            const CAlignRange& left = difference.GetRanges().front();
            match->m_Start1 = left.firstStart;
            match->m_Start2 = left.secondStart;
            match->m_Length = TSeqPos(left.length);
            pair->second.insert(left);
        }

        CAlnMixSeq* seq1 = match->m_Seq1;
        if (seq1->m_Width == 3) {
            x_SetSeqFrame(match, seq1);
        }
        // A later reference may be spread over several rows by input, and the match belongs on the
        // row of its own. When trimming, the last row of the chain serves if none has that number.
        if ( !first_pass  &&  query_only  &&  seq1->m_InputNo != match->m_InputNo ) {
            CAlnMixSeq* row = seq1->m_NextExtraRow;
            CAlnMixSeq* last = seq1;
            while (row  &&  row->m_InputNo != match->m_InputNo) {
                last = row;
                row = row->m_NextExtraRow;
            }
            if ( !row ) {
                if ( !trim ) {
                    s_Fail("Proper row not found for the match. "
                           "Cannot use fQuerySeqMergeOnly?");
                }
                row = last;
            }
            seq1 = match->m_Seq1 = row;
        }

        CAlnMixMatch copy;
        ESecondRowFit fit = eRowFits;
        if (match->m_Seq2) {
            // refseq is recorded, not seq1, which may be an extra row: the search for the next
            // reference compares with the sequence itself.
            match->m_Seq2->m_ReachedFrom = refseq;
            unqueue2();
            s_CopyMatch(*match, copy);
            if (copy.m_Seq2->m_Width == 3) {
                x_SetSeqFrame(&copy, copy.m_Seq2);
            }
            fit = x_SecondRowFits(&copy);
            if (fit == eDropMatch) {
                continue;
            }
            // A translocated match moves down the chain until a row accepts or drops it, or a new
            // row is made. This happens before the first row is laid, because each try can shorten
            // the copy and the first row must get the shortened range.
            while (fit == eTranslocated) {
                if (copy.m_Seq2->m_NextExtraRow) {
                    copy.m_Seq2 = copy.m_Seq2->m_NextExtraRow;
                    fit = x_SecondRowFits(&copy);
                } else {
                    CAlnMixSeq* row = x_NewExtraRow(*copy.m_Seq2, copy.m_Seq2, copy.m_InputNo);
                    row->m_Frame = int(copy.m_Start2 % 3);
                    copy.m_Seq2 = row;
                    fit = eRowFits;
                }
            }
            if (fit == eDropMatch) {
                continue;
            }
            match->m_Seq2 = copy.m_Seq2;
            match->m_Start1 = copy.m_Start1;
            match->m_Start2 = copy.m_Start2;
            match->m_Length = copy.m_Length;
        }

        const TSeqPos start1 = match->m_Start1;
        const TSeqPos len = match->m_Length;
        const TSeqPos w1 = TSeqPos(seq1->m_Width);
        TSeqStarts& starts1 = *seq1->m_StartMap;
        if (starts1.empty()) {
            // A later reference with no segment has no link to what is placed so far, so the merge
            // ends here and keeps what it has. With disjoint inputs or a common sequence such a
            // fresh start is allowed.
            if ( !m_DisjointInputs  &&  !m_CommonSeqFound  &&  !first_pass ) {
                for (const CRef<CAlnMixSeq>& seq : m_Seqs) {
                    seq->m_PendingMatches.clear();
                }
                break;
            }
            // The orientation is fixed with the first segment, and the second rows of later
            // matches are derived from it. Under forced translation the strand balance decides,
            // with 0 counting as plus.
            seq1->m_PlusStrand = translate ? seq1->m_StrandBalance >= 0
                                           : !(flags & fMinusStrandRows);
            CRef<CAlnMixSegment> seg(new CAlnMixSegment);
            seg->m_Length = len;
            seg->m_InputNo = unsigned(match->m_InputNo);
            // Map iterators stay valid while other starts are added, so the segment can keep the
            // one that emplace() returns.
            seg->m_RowStarts[seq1] = starts1.emplace(start1, seg).first;
            if (query_only  &&  match->m_Seq2) {
                match->m_Seq2->m_InputNo = match->m_InputNo;
            }
        } else {
            // If start1 falls inside a segment, that segment is split so that one begins exactly
            // there. At width 1, a segment at 10 of length 10 and a match at 15 of length 10 give
            // parts at 10 and 15; the loop below steps over the second and adds a segment of 5 at
            // 20.
            if (starts1.find(start1) == starts1.end()) {
                auto prev = starts1.upper_bound(start1);
                if (prev != starts1.begin()) {
                    --prev;
                    if (prev->first + w1 * prev->second->m_Length > start1) {
                        x_SplitSegment(*seq1, prev, (start1 - prev->first) / w1,
                                       unsigned(match->m_InputNo));
                    }
                }
            }
            TSeqPos p = start1;
            TSeqPos n = len;
            while (n > 0) {
                auto at = starts1.find(p);
                if (at != starts1.end()) {
                    const TSeqPos seg_len = at->second->m_Length;
                    // The match ends inside this segment, which is cut so that its tail stays out
                    // of the match.
                    if (n < seg_len) {
                        x_SplitSegment(*seq1, at, n, unsigned(match->m_InputNo));
                        break;
                    }
                    n -= seg_len;
                    p += w1 * seg_len;
                    continue;
                }
                auto next = starts1.upper_bound(p);
                TSeqPos seg_len = n;
                // A new segment reaches to the next start on the row or to the end of the match,
                // whichever comes first.
                if (next != starts1.end()  &&  next->first < p + w1 * n) {
                    seg_len = (next->first - p) / w1;
                }
                // Rows out of frame with each other leave less than a unit.
                if (seg_len == 0) {
                    s_Fail("Internal error: a segment of the first row is out of frame.");
                }
                CRef<CAlnMixSegment> seg(new CAlnMixSegment);
                seg->m_Length = seg_len;
                seg->m_InputNo = unsigned(match->m_InputNo);
                seg->m_RowStarts[seq1] = starts1.emplace(p, seg).first;
                n -= seg_len;
                p += w1 * seg_len;
            }
        }

        if ( !match->m_Seq2 ) {
            continue;
        }
        // The row refused the match, so the rest of the chain is tried in order. A new row at the
        // end needs no test, as it has nothing to clash with.
        if (fit != eRowFits) {
            CAlnMixSeq* row = copy.m_Seq2;
            for (;;) {
                CAlnMixSeq* next = row->m_NextExtraRow;
                if ( !next ) {
                    copy.m_Seq2 = x_NewExtraRow(*row, row, copy.m_InputNo);
                    copy.m_Seq2->m_Frame = int(copy.m_Start2 % 3);
                    fit = eRowFits;
                    break;
                }
                row = next;
                copy.m_Seq2 = row;
                fit = x_SecondRowFits(&copy);
                if (fit == eRowFits  ||  fit == eDropMatch) {
                    break;
                }
                // x_SecondRowFits() may have moved the copy further down the chain, so the search
                // goes on from there.
                row = copy.m_Seq2;
            }
            if (fit == eDropMatch) {
                continue;
            }
        }
        if (trim) {
            match->m_Start1 = copy.m_Start1;
            match->m_Start2 = copy.m_Start2;
            match->m_Length = copy.m_Length;
        }
        CAlnMixSeq* seq2 = match->m_Seq2 = copy.m_Seq2;
        // The first segment on a row settles its orientation, which x_SecondRowFits() then demands
        // of later matches.
        if (seq2->m_StartMap->empty()) {
            seq2->m_PlusStrand = seq1->m_PlusStrand != match->m_OppositeStrands;
        }
        // The run is kept as seq1's entries, not as segments: a segment
        // merged away below is freed, and its entry then names the survivor.
        std::vector<TSeqStarts::iterator> run;
        for (auto it = starts1.lower_bound(match->m_Start1);
             it != starts1.end()  &&  it->first < match->m_Start1 + w1 * match->m_Length;
             ++it) {
            run.push_back(it);
        }
        // The second row is walked upwards, which on opposite strands means downwards on the
        // first. With start1 = 100, start2 = 50 and segments of 4 and 6, the one at 104 gets 50
        // and the one at 100 gets 56.
        if (match->m_OppositeStrands) {
            std::reverse(run.begin(), run.end());
        }
        const TSeqPos w2 = TSeqPos(seq2->m_Width);
        TSeqStarts& starts2 = *seq2->m_StartMap;
        TSeqPos q = match->m_Start2;
        const TSeqPos end2 = match->m_Start2 + w2 * match->m_Length;
        for (size_t i = 0;  i < run.size()  &&  q < end2;  ++i) {
            CRef<CAlnMixSegment> seg(run[i]->second);
            auto at = starts2.find(q);
            if (at == starts2.end()) {
                if (seg->m_RowStarts.count(seq2)) {
                    s_Fail("Internal error: Start iterator already exists for seq2.");
                }
                seg->m_RowStarts[seq2] = starts2.emplace(q, seg).first;
            } else if (at->second != seg) {
                // The second row already has another segment at q, perhaps shared with further
                // sequences. Its rows are moved over to the first row's segment, which brings
                // those sequences into the same columns. This reference keeps the old segment
                // alive while the entries that name it are redirected.
                CRef<CAlnMixSegment> other = at->second;
                for (const auto& row_start : other->m_RowStarts) {
                    row_start.second->second = seg;
                    seg->m_RowStarts[row_start.first] = row_start.second;
                }
            }
            q += w2 * seg->m_Length;
        }
    }

    x_ReportCompleted(m_MatchesTaken);
    // x_CreateDenseg() reads both the row list and the segment list, so these must be complete
    // before it runs.
    m_Sequences->BuildRows();
    m_Segments->Build((flags & fJoinGapSegs) != 0, (flags & fFewestGaps) != 0,
                      (flags & fDropEndGaps) != 0);
    if (flags & fFillUnalignedRegions) {
        m_Segments->FillUnalignedRegions();
    }
    x_CreateDenseg();
}

// Fills tables in which row r of segment s stands at s * rows + r, so with 3 rows, row 1 of
// segment 2 is at 7. Rows without a start in the listed segments are then left out. The two
// results are assigned last, so a failure on the way leaves neither.
void CAlnMixMerger::x_CreateDenseg(void)
{
    const size_t rows = m_Rows.size();
    const CAlnMixSegments::TSegments& segments = m_Segments->m_SegmentList;
    const size_t segs = segments.size();
    CRef<CDense_seg> ds(new CDense_seg);
    CRef<CSeq_align> aln(new CSeq_align);
    aln->SetType(CSeq_align::eType_not_set);
    x_ReportTaskName("Building");
    x_ReportTotal(segs);

    std::vector<CRef<CSeq_id>> ids(rows);
    for (size_t r = 0;  r < rows;  ++r) {
        ids[r] = m_Rows[r]->m_Id;
    }
    // -1 marks a gap and stays wherever a segment does not hold the row.
    std::vector<TSignedSeqPos> starts(rows * segs, -1);
    std::vector<ENa_strand> strands(rows * segs, eNa_strand_minus);
    std::vector<TSeqPos> lens(segs);
    std::vector<bool> used(rows, false);
    size_t s = 0;
    for (const CRef<CAlnMixSegment>& seg : segments) {
        lens[s] = seg->m_Length;
        for (const auto& row_start : seg->m_RowStarts) {
            const int r = row_start.first->m_RowNo;
            // An extra row whose first row got no segment has no number.
            if (r < 0  ||  size_t(r) >= rows  ||  m_Rows[r] != row_start.first) {
                continue;
            }
            starts[s * rows + r] = TSignedSeqPos(row_start.second->first);
            used[r] = true;
        }
        // The strand belongs to the row, so it is filled in for gaps as well.
        for (size_t r = 0;  r < rows;  ++r) {
            if (m_Rows[r]->m_PlusStrand) {
                strands[s * rows + r] = eNa_strand_plus;
            }
        }
        x_ReportCompleted(++s);
    }
    // The same condition sets the widths in x_Merge(); without them in the output, the lengths
    // could not be turned back into residues.
    const bool widths = (m_Sequences->m_HasProtein  &&  m_Sequences->m_HasNucleotide)  ||
        (m_MatchSet->m_LastAddFlags & CAlnMix::fForceTranslation);

    CDense_seg::TIds& out_ids = ds->SetIds();
    CDense_seg::TStarts& out_starts = ds->SetStarts();
    CDense_seg::TStrands& out_strands = ds->SetStrands();
    std::vector<size_t> kept;
    // The old row numbers are kept, as they pick the remaining columns out of the full tables.
    for (size_t r = 0;  r < rows;  ++r) {
        if (used[r]) {
            kept.push_back(r);
            out_ids.push_back(ids[r]);
        }
    }
    out_starts.reserve(kept.size() * segs);
    out_strands.reserve(kept.size() * segs);
    for (size_t seg = 0;  seg < segs;  ++seg) {
        for (size_t r : kept) {
            out_starts.push_back(starts[seg * rows + r]);
            out_strands.push_back(strands[seg * rows + r]);
        }
    }
    ds->SetLens().assign(lens.begin(), lens.end());
    if (widths) {
        CDense_seg::TWidths& out_widths = ds->SetWidths();
        for (size_t r : kept) {
            out_widths.push_back(m_Rows[r]->m_Width);
        }
    }
    ds->SetDim(CDense_seg::TDim(kept.size()));
    ds->SetNumseg(CDense_seg::TNumseg(segs));
    aln->SetDim(CSeq_align::TDim(kept.size()));
    aln->SetSegs().SetDenseg(*ds);
    m_ResultDenseg = ds;
    m_ResultAlign = aln;
}

} // namespace objects
} // namespace vorn
