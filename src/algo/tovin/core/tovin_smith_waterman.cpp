// Smith-Waterman with affine gaps: the best local score per query context,
// and a full-matrix pass that reports every distinct local alignment.
#include <algo/tovin/core/tovin_smith_waterman.hpp>

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

/// Score of row r against column c (both from 0).
struct SMatrixPair {
    int32_t* const* matrix;
    const uint8_t*  row_seq;
    const uint8_t*  col_seq;
    bool            rows_are_query;
    int32_t operator()(int32_t r, int32_t c) const
    {
        // The matrix is indexed by the query residue first and the subject residue second, so the
        // two lookups differ only in which sequence runs along the rows. Passing the wrong flag
        // would read the matrix transposed.
        return rows_are_query ? matrix[row_seq[r]][col_seq[c]] : matrix[col_seq[c]][row_seq[r]];
    }
};

// The row number is itself the query position, so no query sequence is needed, but the query has
// to run along the rows. The caller moves rows to the first position to be scored.
struct SPssmPair {
    int32_t* const* rows;
    const uint8_t*  col_seq;
    int32_t operator()(int32_t r, int32_t c) const { return rows[r][col_seq[c]]; }
};

/// Rows from a subject packed four bases to a byte, columns query bases.
struct SPackedPair {
    int32_t* const* matrix;
    const uint8_t*  packed;
    const uint8_t*  col_seq;
    int32_t operator()(int32_t r, int32_t c) const
    {
        // The first base of a byte sits in its top two bits: row 5 reads byte 1 with a shift of 4,
        // and row 7 reads the same byte with a shift of 0.
        const uint8_t base = (packed[r >> 2] >> (2 * (3 - (r & 3)))) & 3;
        return matrix[col_seq[c]][base];
    }
};

// Score-only pass that keeps a single row. On reaching column c, cells[c] still holds the score
// and vertical gap score of the row above, and it is left holding those of the current row. The
// caller provides at least cols cells, whose old content is overwritten. The result is 0 if no
// pair scores above 0 or either length is 0, and the place of the best cell is not kept.
template <class TPair>
int32_t s_BestLocalScore(TPair pair, int32_t rows, int32_t cols, GapDPCell* cells,
                         int32_t gap_open, int32_t gap_extend)
{
    // The first residue of a gap pays both costs, so k residues cost gap_open + k * gap_extend:
    // with 11 and 1, a gap of three costs 14.
    const int32_t open = gap_open + gap_extend;
    // Stands for the row above the first one: an alignment may start in any column at 0, while no
    // vertical gap is running yet.
    std::fill(cells, cells + cols, GapDPCell{0, kMinusInfinity});
    int32_t best = 0;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t h_diag = 0, h_left = 0, f = kMinusInfinity;
        for (int32_t c = 0; c < cols; ++c) {
            GapDPCell& cell = cells[c];
            // Scores are never negative here, so both gap scores stay at or above -open once
            // computed and do not drift down from kMinusInfinity.
            const int32_t e = std::max(cell.score - open, cell.gap_score - gap_extend);
            f = std::max(h_left - open, f - gap_extend);
            // The 0 is what makes the alignment local: a prefix that would drag the score below
            // zero is dropped and a new start is made.
            const int32_t h = std::max({h_diag + pair(r, c), f, e, 0});
            // The old score has to be saved before it is overwritten, because it is the diagonal
            // neighbour of the next column.
            h_diag = cell.score;
            cell.score = h;
            cell.gap_score = e;
            h_left = h;
            best = std::max(best, h);
        }
    }
    return best;
}

}  // namespace

// Scores the subject against each usable query context and saves one HSP for each context that
// reaches its cutoff. Returns 1 on a null argument or a failed step and 0 otherwise, also when
// nothing was saved.
int16_t TOVIN_SmithWatermanGetGappedScore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                          const TovinQueryInfo* query_info,
                                          TOVIN_SequenceBlk* subject,
                                          TovinGapAlignStruct* gap_align,
                                          const TovinScoringParameters* score_params,
                                          const TovinExtensionParameters* ext_params,
                                          const TovinHitSavingParameters* hit_params,
                                          TovinInitHitList* init_hitlist,
                                          TovinHSPList** hsp_list_ptr)
{
    if (!query || !subject || !gap_align || !score_params || !ext_params || !init_hitlist
        || !hsp_list_ptr || !query_info || !hit_params)
        return 1;
    // A list created here is stored through hsp_list_ptr at once, so the caller holds it, with the
    // hits saved so far, even if a later step returns 1.
    TovinHSPList* list = *hsp_list_ptr;
    if (!list && !(list = *hsp_list_ptr = Tovin_HSPListNew(
                       TovinHspNumMax(true, hit_params->options))))
        return 1;
    const bool rps = Tovin_ProgramIsRpsTovin(program);
    const bool nucleotide = Tovin_QueryIsNucleotide(program) && Tovin_SubjectIsNucleotide(program)
                            && !Tovin_QueryIsTranslated(program)
                            && !Tovin_SubjectIsTranslated(program);
    const TovinScoreBlk* sbp = gap_align->score_block;
    int32_t* const* pssm = gap_align->uses_pssm ? sbp->pssm->matrix->scores : nullptr;
    int32_t* const* matrix = sbp->score_matrix ? sbp->score_matrix->scores : nullptr;
    for (int32_t context = query_info->first_context; context <= query_info->last_context;
         ++context) {
        const TovinContextInfo& ctx = query_info->context_array[context];
        if (!ctx.is_valid || ctx.context_length <= 0 || subject->length <= 0)
            continue;
        // Cutoffs normally go by context. For RPS programs they go by the subject's ordinal_id,
        // with six entries for each subject if either side is translated: ordinal_id 2 and context
        // 3 give entry 15.
        int32_t cutoff_index = context;
        if (rps)
            cutoff_index = Tovin_QueryIsTranslated(program) || Tovin_SubjectIsTranslated(program)
                               ? subject->ordinal_id * 6 + context
                               : subject->ordinal_id;
        const int32_t cutoff = hit_params->cutoffs[cutoff_index].cutoff_score;
        const uint8_t* q = query->sequence + ctx.query_offset;
        const int32_t q_len = ctx.context_length, s_len = subject->length;

        int32_t rows, cols;
        // The shorter sequence becomes the columns, since the cell buffer grows with cols. Two
        // cases fix the layout instead: a PSSM is looked up by query position along the rows, and
        // the packed nucleotide subject is unpacked by row.
        if (pssm || nucleotide || q_len >= s_len) {
            rows = nucleotide ? s_len : q_len;
            cols = nucleotide ? q_len : s_len;
        } else {
            rows = s_len;
            cols = q_len;
        }
        // The buffer stays in gap_align for later contexts and calls. It is freed and allocated
        // anew without copying, as each pass fills the cells it uses. With a capacity of 1000 and
        // 1050 columns the new size is max(1150, 2000) = 2000.
        if (gap_align->dp_cells_capacity <= cols) {
            const int32_t capacity = std::max(cols + 100, 2 * gap_align->dp_cells_capacity);
            free(gap_align->dp_cells);
            gap_align->dp_cells = static_cast<GapDPCell*>(malloc(capacity * sizeof(GapDPCell)));
            // On failure the capacity drops to 0 along with the null pointer, so a later call
            // allocates again and does not use a missing buffer.
            gap_align->dp_cells_capacity = gap_align->dp_cells ? capacity : 0;
            if (!gap_align->dp_cells)
                return 1;
        }
        const int32_t go = score_params->gap_open, ge = score_params->gap_extend;
        int32_t score;
        if (pssm)
            score = s_BestLocalScore(SPssmPair{pssm + ctx.query_offset, subject->sequence}, rows,
                                     cols, gap_align->dp_cells, go, ge);
        else if (nucleotide)
            score = s_BestLocalScore(SPackedPair{matrix, subject->sequence, q}, rows, cols,
                                     gap_align->dp_cells, go, ge);
        else if (q_len >= s_len)
            score = s_BestLocalScore(SMatrixPair{matrix, q, subject->sequence, true}, rows, cols,
                                     gap_align->dp_cells, go, ge);
        else
            score = s_BestLocalScore(SMatrixPair{matrix, subject->sequence, q, false}, rows,
                                     cols, gap_align->dp_cells, go, ge);
        if (score < cutoff)
            continue;
        TovinHSP* hsp = nullptr;
        // This pass knows the score but not the position, so the HSP spans the whole context and
        // the whole subject and carries no edit script.
        if (Tovin_HSPInit(0, q_len, 0, s_len, 0, 0, context, ctx.reading_frame,
                          subject->seq_frame, score, nullptr, &hsp))
            return 1;
        Tovin_HSPListSaveHSP(list, hsp);
    }
    return 0;
}

namespace {

// The operation takes the low three bits of a traceback byte, and the two gap flags lie above
// them, so one byte holds both. s_ReportAll casts operations straight to EGapOpType, so these
// values must stay in step with that enum.
enum {
    kOpHorizontal = 0,
    kOpDiagonal = 3,
    kOpVertical = 6,
    kOpenedHorizontal = 0x10,
    kOpenedVertical = 0x20
};

/// The best cell seen along an alignment path, carried from cell to cell.
struct SPath {
    int32_t path_best = 0;
    int32_t path_row = 0;
    int32_t path_col = 0;
};

// What the row above left in a column; path belongs to the cell whose score is h.
struct SColumn {
    int32_t h = 0;
    int32_t e = kMinusInfinity;
    SPath   path;
};

/// Full-matrix pass: the traceback bytes are kept so that every alignment
/// whose path dies (or reaches the matrix edge) can be traced back.
template <class TPair>
class CLocalAlignments {
public:
    // Takes one byte per cell including a border row and column, so 1000 by 1000 needs 1,002,001
    // bytes. The size is computed in size_t because the product can exceed 32 bits.
    CLocalAlignments(TPair pair, int32_t rows, int32_t cols, int32_t gap_open,
                     int32_t gap_extend)
        : m_Pair(pair), m_Rows(rows), m_Cols(cols), m_Open(gap_open), m_Extend(gap_extend),
          m_Trace(static_cast<size_t>(rows + 1) * (cols + 1), 0)
    {
        for (int32_t r = 1; r <= rows; ++r)
            m_Trace[At(r, 0)] = kOpVertical;
    }

    /// Calls report(best_row, best_col, best_score) for every alignment.
    template <class TReport>
    void Run(int32_t cutoff, TReport report)
    {
        // Only the traceback bytes are kept for the full matrix; scores and paths live in one row.
        // The cutoff must be above 0, because an empty path has path_best 0 and would pass a
        // cutoff of 0.
        std::vector<SColumn> col(m_Cols + 1);
        const int32_t open = m_Open + m_Extend;
        for (int32_t r = 1; r <= m_Rows; ++r) {
            int32_t h_diag = 0, h_left = 0, f = kMinusInfinity;
            SPath diag_path, left_path;
            for (int32_t c = 1; c <= m_Cols; ++c) {
                SColumn& up = col[c];
                uint8_t byte = 0;
                // On a tie between opening and extending, both gap directions extend. The flag
                // describes the gap ending in this cell and is stored even if another operation
                // wins the cell, since a longer gap may pass through it.
                int32_t e = up.h - open;
                if (up.e - m_Extend >= e)
                    e = up.e - m_Extend;
                else
                    byte |= kOpenedVertical;
                if (h_left - open > f - m_Extend) {
                    f = h_left - open;
                    byte |= kOpenedHorizontal;
                } else {
                    f -= m_Extend;
                }
                int32_t value = std::max(h_diag + m_Pair(r - 1, c - 1), 0);
                uint8_t op = kOpDiagonal;
                SPath path = diag_path;
                // Ties are settled by the comparisons: a diagonal step beats an equal horizontal
                // gap, but an equal vertical gap beats both. The path always comes from the
                // neighbour that supplied the winning score.
                if (f > value) {
                    value = f;
                    op = kOpHorizontal;
                    path = left_path;
                }
                if (e >= value) {
                    value = e;
                    op = kOpVertical;
                    path = up.path;
                }
                // The score is used up, so the path inherited from the neighbour ends here. It is
                // reported from its best cell, not from this one, and then cleared so that later
                // cells start afresh.
                if (value <= 0) {
                    if (path.path_best >= cutoff)
                        report(path.path_row, path.path_col, path.path_best);
                    path = SPath();
                } else if (value > path.path_best) {
                    // Only a strictly higher score moves the best cell, so a path that returns to
                    // an equal score keeps its earlier, shorter end.
                    path = {value, r, c};
                }
                m_Trace[At(r, c)] = byte | op;
                // The values of the row above must be picked up before this cell overwrites them;
                // they are the diagonal neighbour of the next column.
                h_diag = up.h;
                diag_path = up.path;
                up.h = value;
                up.e = e;
                up.path = path;
                h_left = value;
                left_path = path;
            }
            // An alignment still running in the last column.
            const SPath& last = col[m_Cols].path;
            // A path that died in this cell was already reported and cleared, so it does not pass
            // the cutoff again.
            if (last.path_best >= cutoff)
                report(last.path_row, last.path_col, last.path_best);
        }
        // Paths still alive in the bottom row have no further row to die in. The last column is
        // left out because the row loop has already handled it.
        for (int32_t c = 1; c < m_Cols; ++c)
            if (col[c].h > 0 && col[c].path.path_best >= cutoff)
                report(col[c].path.path_row, col[c].path.path_col, col[c].path.path_best);
    }

    /// Walks back from the best cell until the path's score is used up;
    /// the operations come out from the end, the start cell in *row, *col.
    void Trace(int32_t best_row, int32_t best_col, int32_t best_score,
               std::vector<uint8_t>* ops, int32_t* row, int32_t* col) const
    {
        // The balance climbs from -best_score to 0 as the steps are undone. With matches of 5,
        // open 2 and extend 1, two matches, a gap of one and two matches score 17: going back
        // gives -17, -12, -7, -10, -5, 0.
        int32_t r = best_row, c = best_col, balance = -best_score;
        uint8_t state = m_Trace[At(r, c)] & 7;
        ops->clear();
        while (balance != 0 && r > 0 && c > 0) {
            const uint8_t byte = m_Trace[At(r, c)];
            if (state == kOpDiagonal) {
                ops->push_back(kOpDiagonal);
                balance += m_Pair(r - 1, c - 1);
                --r;
                --c;
                state = m_Trace[At(r, c)] & 7;
            } else if (state == kOpVertical) {
                ops->push_back(kOpVertical);
                balance -= m_Extend;
                // Inside a gap the state is kept from cell to cell, whatever operation won those
                // cells, until the flag shows where the gap was opened. Only there is the opening
                // cost charged and the next state read from the neighbour.
                if (byte & kOpenedVertical) {
                    balance -= m_Open;
                    state = m_Trace[At(r - 1, c)] & 7;
                }
                --r;
            } else {
                ops->push_back(kOpHorizontal);
                balance -= m_Extend;
                if (byte & kOpenedHorizontal) {
                    balance -= m_Open;
                    state = m_Trace[At(r, c - 1)] & 7;
                }
                --c;
            }
        }
        *row = r;
        *col = c;
    }

private:
    // Widens before multiplying, so that large matrices do not overflow 32 bits.
    size_t At(int32_t r, int32_t c) const { return static_cast<size_t>(r) * (m_Cols + 1) + c; }

    TPair                m_Pair;
    int32_t              m_Rows, m_Cols, m_Open, m_Extend;
    std::vector<uint8_t> m_Trace;
};

// Runs the matrix pass and turns each reported path into an HSP in hsp_list. The template supplies
// just the context and the frames. A return inside the callback drops that one alignment, and the
// pass goes on.
template <class TPair>
void s_ReportAll(TPair pair, int32_t rows, int32_t cols, bool swapped, ETovinProgramType program,
                 const uint8_t* A, const uint8_t* B, const TovinHSP* hsp_template,
                 TovinHSPList* hsp_list, const TovinScoringParameters* score_params,
                 const TovinHitSavingParameters* hit_params, TovinGapAlignStruct* ga,
                 int32_t start_shift, int32_t cutoff)
{
    CLocalAlignments<TPair> dp(pair, rows, cols, score_params->gap_open,
                               score_params->gap_extend);
    std::vector<uint8_t> ops;
    dp.Run(cutoff, [&](int32_t best_row, int32_t best_col, int32_t best_score) {
        int32_t r0 = 0, c0 = 0;
        dp.Trace(best_row, best_col, best_score, &ops, &r0, &c0);
        // Both blocks are reset for each alignment so that no earlier steps leak in. All
        // operations go into the forward block, last step first, and the reverse block stays
        // empty.
        GapPrelimEditBlockReset(ga->forward_block);
        GapPrelimEditBlockReset(ga->reverse_block);
        for (uint8_t op : ops) {
            // With swapped sequences a vertical step consumes a subject residue, which is a gap in
            // the query, so the two gap kinds change places. Diagonal steps are the same either
            // way.
            EGapOpType kind = static_cast<EGapOpType>(op);
            if (swapped && op != kOpDiagonal)
                kind = op == kOpVertical ? eGapOpGapInQuery : eGapOpGapInSubject;
            GapPrelimEditBlockAdd(ga->forward_block, kind, 1);
        }
        GapEditScript* script =
            Tovin_PrelimEditBlockToGapEditScript(ga->reverse_block, ga->forward_block);
        // Matrix indices count from 1, so the best cell doubles as the exclusive end. A best cell
        // at (10, 12) reached by four diagonal steps gives the ranges 6 to 10 and 8 to 12, counted
        // from 0.
        int32_t q0 = r0, q1 = best_row, s0 = c0, s1 = best_col;
        if (swapped) {
            std::swap(q0, s0);
            std::swap(q1, s1);
        }
        TovinHSP* hsp = nullptr;
        if (Tovin_HSPInit(q0, q1, s0, s1, q0, s0, hsp_template->context,
                          hsp_template->query.frame, hsp_template->subject.frame, best_score,
                          &script, &hsp)) {
            GapEditScriptDelete(script);
            return;
        }
        // A true result means the HSP is to be dropped. This test needs offsets that still count
        // from the start of B, so it has to come before the subject shift.
        if (Tovin_HSPTestIdentityAndLength(program, hsp, A, B, score_params->options,
                                           hit_params->options)) {
            Tovin_HSPFree(hsp);
            return;
        }
        Tovin_HSPAdjustSubjectOffset(hsp, start_shift);
        Tovin_HSPListSaveHSP(hsp_list, hsp);
    });
}

}  // namespace

// Here A is the query and B the subject, both read one residue per byte, unlike the packed subject
// of the score-only pass. Invalid input returns without touching hsp_list; start_shift is added to
// the finished HSPs only.
void SmithWatermanScoreWithTraceback(ETovinProgramType program, const uint8_t* A,
                                     int32_t a_size, const uint8_t* B, int32_t b_size,
                                     const TovinHSP* hsp_template, TovinHSPList* hsp_list,
                                     const TovinScoringParameters* score_params,
                                     const TovinHitSavingParameters* hit_params,
                                     TovinGapAlignStruct* gap_align, int32_t start_shift,
                                     int32_t cutoff)
{
    if (!A || !B || a_size <= 0 || b_size <= 0 || !hsp_template || !hsp_list || !score_params
        || !hit_params || !gap_align)
        return;
    const TovinScoreBlk* sbp = gap_align->score_block;
    // A PSSM has to keep the query on the rows whatever the lengths, and its first row must match
    // A[0]. Otherwise the shorter sequence takes the columns, and the swapped flag lets
    // s_ReportAll turn the coordinates back.
    if (gap_align->uses_pssm) {
        s_ReportAll(SPssmPair{sbp->pssm->matrix->scores, B}, a_size, b_size, false, program, A,
                    B, hsp_template, hsp_list, score_params, hit_params, gap_align, start_shift,
                    cutoff);
    } else if (a_size >= b_size) {
        s_ReportAll(SMatrixPair{sbp->score_matrix->scores, A, B, true}, a_size, b_size, false,
                    program, A, B, hsp_template, hsp_list, score_params, hit_params, gap_align,
                    start_shift, cutoff);
    } else {
        s_ReportAll(SMatrixPair{sbp->score_matrix->scores, B, A, false}, b_size, a_size, true,
                    program, A, B, hsp_template, hsp_list, score_params, hit_params, gap_align,
                    start_shift, cutoff);
    }
}

}  // namespace vorn
