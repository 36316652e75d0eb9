#ifndef ALGO_TOVIN_CORE___TOVIN_GAPALIGN_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_GAPALIGN_PRIVATE__HPP

/// Extension variants used only inside the engine's gapped stages.

#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/composition/composition_adjust.hpp>

#include <cstdlib>
#include <utility>

namespace vorn {

/// Row r of a PSSM whose rows are made as they are read, made.
inline void s_RowReady(Tovin_DeferredRows* deferred, int32_t r)
{
    if (deferred && (r < deferred->made_begin || r >= deferred->made_end))
        Tovin_DeferredRowsMake(deferred, r);
}

/// Score-only X-drop extension whose gaps lie on a lattice of every tenth
/// row and column; a cheap first look at weak queries.
int32_t s_LatticeGappedAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                             int32_t* a_offset, int32_t* b_offset, TovinGapAlignStruct* ga,
                             const TovinScoringParameters* score_params, int32_t query_offset,
                             Boolean reverse_sequence);

/// Score-only extension of a query (one residue a byte, columns) against a
/// subject packed four bases to a byte (rows), from a start pair whose
/// subject position is a multiple of 4: forwards A[0], B's first base on;
/// backwards from the pair before them.  The first output is the best query
/// offset, the second the best subject offset.
int32_t s_PackedSubjectGappedAlign(const uint8_t* A, const uint8_t* B, int32_t query_length,
                                   int32_t subject_length, int32_t* query_offset,
                                   int32_t* subject_offset, TovinGapAlignStruct* ga,
                                   const TovinScoringParameters* score_params, Boolean reverse,
                                   int32_t x_drop);

/// Room for `length` state bytes, or null when memory runs out.
GapStateChunk* s_GapStateGetChunk(TovinGapAlignStruct* ga, int32_t length);

/// Grows the DP cells to at least `needed` (to `wanted` or twice the
/// capacity), keeping their contents when `keep` is set.
bool s_GrowDPCells(TovinGapAlignStruct* ga, int64_t needed, int64_t wanted, bool keep);

/// The row tables' arrays of a thread's last finished extension.
struct SRowTablesSpare {
    uint8_t** rows = nullptr;
    int32_t*  starts = nullptr;
    int32_t   size = 0;
    ~SRowTablesSpare() { free(rows); free(starts); }
};

inline SRowTablesSpare& s_RowTablesSpare()
{
    static thread_local SRowTablesSpare spare;
    return spare;
}

/// Row tables of one extension with traceback: where each row's state bytes
/// lie and at which column they start.  Every HSP's traceback makes them:
/// they take the arrays the thread's last ones left, and leave theirs.
struct SRowTables {
    uint8_t** rows = nullptr;
    int32_t*  starts = nullptr;
    int32_t   size = 0;

    SRowTables()
    {
        SRowTablesSpare& spare = s_RowTablesSpare();
        std::swap(rows, spare.rows);
        std::swap(starts, spare.starts);
        std::swap(size, spare.size);
    }
    ~SRowTables()
    {
        SRowTablesSpare& spare = s_RowTablesSpare();
        if (!spare.rows && !spare.starts) {
            spare.rows = rows;
            spare.starts = starts;
            spare.size = size;
        } else {
            free(rows);
            free(starts);
        }
    }
    SRowTables(const SRowTables&) = delete;
    SRowTables& operator=(const SRowTables&) = delete;
    bool Reserve(int32_t row)
    {
        if (row < size)
            return true;
        int32_t n = size ? 2 * size : 100;
        while (n <= row)
            n *= 2;
        void* r = realloc(rows, n * sizeof(uint8_t*));
        if (!r)
            return false;
        rows = static_cast<uint8_t**>(r);
        void* s = realloc(starts, n * sizeof(int32_t));
        if (!s)
            return false;
        starts = static_cast<int32_t*>(s);
        size = n;
        return true;
    }
};

/// Flags of a traceback state byte beside its operation (the low 3 bits).
enum {
    kStateHorizontalExt = 0x10,  // the row gap carried on was an extension
    kStateVerticalExt = 0x40     // the column gap kept was an extension
};

/// Walks the states back from the best cell (a, b) to the corner and
/// appends the path's operations, a run at a time.
void s_TraceStates(const SRowTables& tables, int32_t a, int32_t b,
                   GapPrelimEditBlock* edit_block);

#if defined(__x86_64__) || defined(__i386__)
/// Room for the vector pass over columns 0..N (plus a vector's overrun):
/// false when memory runs out.
bool s_BandReserve(TovinGapAlignStruct* ga, int32_t N);
#endif

/// The score-only X-drop pass in 8-bit lanes over rows[0..M-1] and
/// columns[0..N-1], with ga's drop-off: -1 where it does not serve.
int32_t s_ByteLaneExtension(const int32_t* const* rows, const uint8_t* columns, int32_t M,
                            int32_t N, TovinGapAlignStruct* ga,
                            const TovinScoringParameters* score_params, int32_t* a_offset,
                            int32_t* b_offset);

/// ALIGN_EX without fences (A, B, M, N and query_offset as it takes them,
/// read from the end with `reverse`), sixteen columns at a time in 16-bit
/// lanes: the same score, offsets and path.  -1, with nothing added to the
/// edit block, when the lanes cannot hold the scores, a column holds a
/// residue the row lookup lacks, or the CPU lacks the registers; ALIGN_EX
/// serves then.
int32_t s_ShortLaneAlignEx(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                           int32_t* a_offset, int32_t* b_offset, GapPrelimEditBlock* edit_block,
                           TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                           int32_t query_offset, bool reverse);

/// Common start of an X-drop pass: DP cells renewed for `extra` cells
/// and, with traceback (`tables` given), the state chunks emptied and the
/// row tables begun.  False when memory runs out.
bool s_XDropSetUp(TovinGapAlignStruct* ga, int32_t extra, SRowTables* tables);

/// Score of the best extension of a protein (rows) against a mixed-frame
/// sequence (columns, position p holding the codon that starts at p), with
/// frame shifts.  With `switch_sequences` the first sequence is the
/// mixed-frame one and the outputs follow the sequences.
int32_t s_MixedFrameAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                          int32_t* a_offset, int32_t* b_offset, Boolean score_only,
                          GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                          const TovinScoringParameters* score_params, int32_t query_offset,
                          Boolean reversed, Boolean switch_sequences);

/// The out-of-frame extension itself: protein P against mixed-frame X.
/// Forwards both are passed one position before the first to extend over;
/// reversed they are passed at the start point and read backwards from the
/// position before it.  The best column is reported as an offset of X's
/// passed position (two less than the cell's column forwards).
int32_t s_MixedFrameGappedAlign(const uint8_t* P, const uint8_t* X, int32_t M, int32_t N,
                                int32_t* best_row, int32_t* best_column, Boolean score_only,
                                GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                                const TovinScoringParameters* score_params,
                                int32_t query_offset, Boolean reversed);

/// Out-of-frame alignment with traceback both ways from (q_off, s_off),
/// which belongs to the right part; the script counts codons (kind 3),
/// frame shifts between codons (kinds 1, 2, 4, 5) and gaps.
int32_t s_OutOfFrameGappedAlignmentWithTraceback(ETovinProgramType program,
                                                 const uint8_t* query, const uint8_t* subject,
                                                 TovinGapAlignStruct* ga,
                                                 const TovinScoringParameters* score_params,
                                                 int32_t q_off, int32_t s_off,
                                                 int32_t query_length, int32_t subject_length,
                                                 Boolean* fence_hit);

}  // namespace vorn

#endif
