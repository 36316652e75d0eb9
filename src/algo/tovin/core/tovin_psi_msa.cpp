// Alignment packing, purging of near-copies, validation, aligned blocks and
// sequence weights of PSSM construction.
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <algorithm>
#include "tovin_util_private.hpp"
#include <cstring>
#include <vector>

namespace vorn {

// Turns a raw multiple alignment into per-column residue weights for PSSM construction, with row 0
// as the query throughout. Cells are packed into one byte each, near-copies are blanked out, and
// the surviving rows are copied into a working alignment that carries per-column counts.
// Validation inspects that copy, the block step writes run bounds into its cells and narrows them
// to one extent per column, and the weighting step reads counts and extents together. The steps
// therefore run in that order, and a change to the aligned flags calls for a recount before
// weighting. Constructors return null on failure, and the Free functions accept null.
const double kPSIIdentical = 1.0;
// The comparison against this is inclusive: 47 identical out of 50 compared columns gives 0.94 and
// is purged, while 46 out of 50 gives 0.92 and is kept.
const double kPSINearIdentical = 0.94;

// Builds an array of ncols pointers, each to its own zeroed block of nrows elements. Zero
// dimensions are raised to one so that a null from calloc can be read as an allocation failure.
void** _PSIAllocateMatrix(uint32_t ncols, uint32_t nrows, size_t element_size)
{
    void** m = static_cast<void**>(calloc(ncols ? ncols : 1, sizeof(void*)));
    if (!m)
        return nullptr;
    // On failure at index i exactly i blocks exist, so i is passed as the count to release; the
    // comma expression then yields null.
    for (uint32_t i = 0; i < ncols; ++i)
        if (!(m[i] = calloc(nrows ? nrows : 1, element_size)))
            return _PSIDeallocateMatrix(m, i), nullptr;
    return m;
}

// The caller must pass the column count used at allocation, since the matrix does not store it.
// Returns null so that callers can free and return in one statement.
void** _PSIDeallocateMatrix(void** matrix, uint32_t ncols)
{
    if (matrix) {
        for (uint32_t i = 0; i < ncols; ++i)
            free(matrix[i]);
        free(matrix);
    }
    return nullptr;
}

// Copies block by block because each column is a separate allocation. Both matrices must already
// hold ncols blocks of at least nrows elements, and the blocks must not overlap.
void _PSICopyMatrix_int(int** dest, int** src, uint32_t ncols, uint32_t nrows)
{
    for (uint32_t i = 0; i < ncols; ++i)
        memcpy(dest[i], src[i], nrows * sizeof(int));
}

void _PSICopyMatrix_double(double** dest, double** src, uint32_t ncols, uint32_t nrows)
{
    for (uint32_t i = 0; i < ncols; ++i)
        memcpy(dest[i], src[i], nrows * sizeof(double));
}

// A packed byte holds the residue code in the bits of kPSIPackedResidue and the aligned flag in
// kPSIPackedAligned, so residues must be masked out before they are compared or used as an index.
static inline uint8_t s_Residue(uint8_t packed) { return packed & kPSIPackedResidue; }
static inline bool s_Aligned(uint8_t packed) { return (packed & kPSIPackedAligned) != 0; }

static PSIMsaDimensions* s_DimensionsDup(const PSIMsaDimensions* d)
{
    return static_cast<PSIMsaDimensions*>(TovinMemDup(d, sizeof *d));
}

// Makes an independent copy of the dimensions and cells, so later purging leaves the caller's
// alignment as it was. The result is released with _PSIPackedMsaFree.
_PSIPackedMsa* _PSIPackedMsaNew(const PSIMsa* msa)
{
    if (!msa || !msa->dimensions || !msa->data)
        return nullptr;
    _PSIPackedMsa* p = static_cast<_PSIPackedMsa*>(calloc(1, sizeof *p));
    if (!p)
        return nullptr;
    // num_seqs does not count the query, hence one extra row.
    const uint32_t rows = msa->dimensions->num_seqs + 1, len = msa->dimensions->query_length;
    p->dimensions = s_DimensionsDup(msa->dimensions);
    p->packed_cells = _PSIAllocate<uint8_t>(rows, len);
    p->in_use = static_cast<Boolean*>(malloc(rows * sizeof(Boolean)));
    if (!p->dimensions || !p->packed_cells || !p->in_use)
        return _PSIPackedMsaFree(p);
    for (uint32_t s = 0; s < rows; ++s) {
        p->in_use[s] = true;
        for (uint32_t c = 0; c < len; ++c) {
            const PSIMsaCell& cell = msa->data[s][c];
            // The residue is masked before the flag is added, so stray high bits in the input
            // cannot mark a cell as aligned.
            p->packed_cells[s][c] = static_cast<uint8_t>(
                (cell.residue & kPSIPackedResidue) | (cell.aligned ? kPSIPackedAligned : 0));
        }
    }
    return p;
}

_PSIPackedMsa* _PSIPackedMsaFree(_PSIPackedMsa* msa)
{
    if (msa) {
        if (msa->dimensions && msa->packed_cells)
            _PSIDeallocate(msa->packed_cells, msa->dimensions->num_seqs + 1);
        free(msa->in_use);
        // Released after the cells, because the number of rows to free is read from here.
        free(msa->dimensions);
        free(msa);
    }
    return nullptr;
}

// Counts the query row as well: an alignment with three sequences still in use returns 4.
uint32_t _PSIPackedMsaGetNumberOfAlignedSeqs(const _PSIPackedMsa* msa)
{
    if (!msa)
        return 0;
    uint32_t n = 0;
    for (uint32_t s = 0; s <= msa->dimensions->num_seqs; ++s)
        n += msa->in_use[s] ? 1 : 0;
    return n;
}

// Blanks the half-open range [start, stop) of one row, residue and flag alike, and retires the row
// once it has no aligned cell left. Row 0 is refused, which keeps the query in use whatever is
// purged.
int _PSIPurgeAlignedRegion(_PSIPackedMsa* msa, uint32_t seq_index, uint32_t start, uint32_t stop)
{
    if (!msa || seq_index == 0 || seq_index > msa->dimensions->num_seqs
        || stop > msa->dimensions->query_length)
        return PSIERR_BADPARAM;
    uint8_t* row = msa->packed_cells[seq_index];
    for (uint32_t c = start; c < stop; ++c)
        row[c] = 0;
    // The whole row is searched, not just the cleared range, because aligned regions elsewhere
    // keep the sequence in use.
    bool any = false;
    for (uint32_t c = 0; c < msa->dimensions->query_length && !any; ++c)
        any = s_Aligned(row[c]);
    if (!any)
        msa->in_use[seq_index] = false;
    return PSI_SUCCESS;
}

// Purges from the second row every aligned region in which it is at least
// `threshold` identical to the first.
static void s_PurgeSimilar(_PSIPackedMsa* msa, uint32_t first, uint32_t second, double threshold)
{
    // Purging may already have retired either row in an earlier pass, so both are checked again
    // for each pair.
    if (first == second || !msa->in_use[first] || !msa->in_use[second])
        return;
    const uint32_t len = msa->dimensions->query_length;
    const uint8_t* r1 = msa->packed_cells[first];
    const uint8_t* r2 = msa->packed_cells[second];
    // Against the query, the second row alone decides where a region runs. Between two other
    // sequences a region is the union of their aligned columns, so overhang where just one is
    // aligned counts as a difference.
    auto aligned = [&](uint32_t c) {
        return s_Aligned(r2[c]) || (first != 0 && s_Aligned(r1[c]));
    };
    auto has_x = [&](uint32_t c) {
        return s_Residue(r1[c]) == kPSIResidueX || s_Residue(r2[c]) == kPSIResidueX;
    };
    uint32_t c = 0;
    while (c < len) {
        if (!aligned(c)) {
            ++c;
            continue;
        }
        // Leading X columns are stepped over before the region starts, so they are neither
        // compared nor purged with it.
        while (c < len && aligned(c) && has_x(c))
            ++c;
        // The X columns may have run up to the end of the aligned stretch; the outer loop then
        // resumes the search from c.
        if (c >= len || !aligned(c))
            continue;
        const uint32_t start = c;
        uint32_t nx = 0, compared = 0, identical = 0;
        for (; c < len && aligned(c); ++c) {
            // An X inside the region says nothing about identity, so it stays out of the ratio but
            // still counts towards the region's length.
            if (has_x(c)) {
                ++nx;
            } else {
                ++compared;
                if (s_Aligned(r1[c]) && s_Aligned(r2[c]) && s_Residue(r1[c]) == s_Residue(r2[c]))
                    ++identical;
            }
        }
        // A region without compared columns is left alone, which also avoids dividing by zero. The
        // stop position, start + compared + nx, equals c: with start 10, 18 compared and 2 X
        // columns, cells 10 to 29 are cleared.
        if (compared > 0 && static_cast<double>(identical) / compared >= threshold)
            _PSIPurgeAlignedRegion(msa, second, start, start + compared + nx);
    }
}

// Compares each sequence with the query first, at full identity, then sequences with one another
// at the lower threshold.
int _PSIPurgeBiasedSegments(_PSIPackedMsa* msa)
{
    if (!msa)
        return PSIERR_BADPARAM;
    const uint32_t n = msa->dimensions->num_seqs;
    for (uint32_t i = 1; i <= n; ++i)
        s_PurgeSimilar(msa, 0, i, kPSIIdentical);
    // Pairs are visited by distance, nearest rows first: with three sequences the order is (1,2),
    // (2,3), (1,3). The later row of a pair loses the region, and since purging changes what later
    // comparisons see, another order can give another result.
    for (uint32_t d = 1; d < n; ++d)
        for (uint32_t k = d + 1; k <= n; ++k)
            s_PurgeSimilar(msa, k - d, k, kPSINearIdentical);
    return PSI_SUCCESS;
}

// Copies the rows still in use into a compact alignment, closing the holes left by retired rows.
// Row numbers can therefore differ from those of the packed alignment, except for the query at row
// 0.
_PSIMsa* _PSIMsaNew(const _PSIPackedMsa* packed, uint32_t alphabet_size)
{
    if (!packed)
        return nullptr;
    _PSIMsa* m = static_cast<_PSIMsa*>(calloc(1, sizeof *m));
    if (!m)
        return nullptr;
    const uint32_t len = packed->dimensions->query_length;
    const uint32_t in_use = _PSIPackedMsaGetNumberOfAlignedSeqs(packed);
    m->alphabet_size = alphabet_size;
    m->dimensions = static_cast<PSIMsaDimensions*>(malloc(sizeof(PSIMsaDimensions)));
    if (!m->dimensions)
        return _PSIMsaFree(m);
    m->dimensions->query_length = len;
    // The query is taken off again: five sequences of which two were retired leave 4 rows in use
    // and num_seqs 3. It is set before the matrices are allocated because _PSIMsaFree sizes its
    // cleanup from it.
    m->dimensions->num_seqs = in_use ? in_use - 1 : 0;
    m->cells = _PSIAllocate<_PSIMsaCell>(m->dimensions->num_seqs + 1, len);
    m->query = static_cast<uint8_t*>(malloc(len ? len : 1));
    m->residue_counts = _PSIAllocate<uint32_t>(len, alphabet_size);
    m->num_matching_seqs = static_cast<uint32_t*>(calloc(len ? len : 1, sizeof(uint32_t)));
    if (!m->cells || !m->query || !m->residue_counts || !m->num_matching_seqs)
        return _PSIMsaFree(m);
    uint32_t row = 0;
    for (uint32_t s = 0; s <= packed->dimensions->num_seqs; ++s) {
        if (!packed->in_use[s])
            continue;
        for (uint32_t c = 0; c < len; ++c) {
            _PSIMsaCell& cell = m->cells[row][c];
            cell.packed = packed->packed_cells[s][c];
            // Bounds of -1 and len lie just outside the row and mean open: they cannot narrow a
            // column's extent when the block step takes the maximum left and minimum right.
            cell.left = -1;
            cell.right = static_cast<int32_t>(len);
        }
        ++row;
    }
    for (uint32_t c = 0; c < len; ++c)
        m->query[c] = s_Residue(packed->packed_cells[0][c]);
    // Has to follow the cell copy, since the counts are derived from the cells.
    _PSIUpdatePositionCounts(m);
    return m;
}

_PSIMsa* _PSIMsaFree(_PSIMsa* msa)
{
    if (msa) {
        if (msa->dimensions) {
            if (msa->cells)
                _PSIDeallocate(msa->cells, msa->dimensions->num_seqs + 1);
            if (msa->residue_counts)
                _PSIDeallocate(msa->residue_counts, msa->dimensions->query_length);
        }
        free(msa->query);
        free(msa->num_matching_seqs);
        free(msa->dimensions);
        free(msa);
    }
    return nullptr;
}

// Recounts from zero, so it may be called repeatedly after the aligned flags change. An aligned
// gap counts like a residue, and codes at or beyond alphabet_size are skipped because they would
// index past the column's counts.
void _PSIUpdatePositionCounts(_PSIMsa* msa)
{
    if (!msa)
        return;
    const uint32_t len = msa->dimensions->query_length;
    for (uint32_t c = 0; c < len; ++c) {
        std::fill(msa->residue_counts[c], msa->residue_counts[c] + msa->alphabet_size, 0u);
        msa->num_matching_seqs[c] = 0;
    }
    for (uint32_t s = 0; s <= msa->dimensions->num_seqs; ++s)
        for (uint32_t c = 0; c < len; ++c) {
            const uint8_t p = msa->cells[s][c].packed;
            if (s_Aligned(p) && s_Residue(p) < msa->alphabet_size) {
                msa->residue_counts[c][s_Residue(p)]++;
                msa->num_matching_seqs[c]++;
            }
        }
}

// Takes the query out of the counts, blocks and weights by clearing its aligned flags. Its
// residues stay in row 0 and in the query array, so X checks and gap checks still work.
void _PSIStructureGroupCustomization(_PSIMsa* msa)
{
    if (!msa)
        return;
    for (uint32_t c = 0; c < msa->dimensions->query_length; ++c)
        msa->cells[0][c].packed &= kPSIPackedResidue;
    _PSIUpdatePositionCounts(msa);
}

int _PSIValidateMSA_StructureGroup(const _PSIMsa* msa)
{
    if (!msa)
        return PSIERR_BADPARAM;
    return msa->dimensions->num_seqs == 0 ? PSIERR_NOALIGNEDSEQS : PSI_SUCCESS;
}

// Returns the first problem found, so the order of the checks decides which error a caller sees
// when several apply. Having no sequences besides the query is reported last.
int _PSIValidateMSA(const _PSIMsa* msa, Boolean ignore_unaligned_positions)
{
    if (!msa)
        return PSIERR_BADPARAM;
    const uint32_t len = msa->dimensions->query_length, rows = msa->dimensions->num_seqs + 1;
    for (uint32_t s = 0; s < rows; ++s)
        for (uint32_t c = 0; c < len; ++c)
            if (s_Aligned(msa->cells[s][c].packed)) {
                if (s_Residue(msa->cells[s][c].packed) == kPSIGap)
                    return PSIERR_STARTINGGAP;
                // Just the first aligned cell of the row is tested; the scan stops there whether
                // or not the row continues.
                break;
            }
    for (uint32_t s = 0; s < rows; ++s)
        for (uint32_t c = len; c-- > 0;)
            if (s_Aligned(msa->cells[s][c].packed)) {
                if (s_Residue(msa->cells[s][c].packed) == kPSIGap)
                    return PSIERR_ENDINGGAP;
                break;
            }
    if (len == 0)
        return msa->dimensions->num_seqs == 0 ? PSIERR_NOALIGNEDSEQS : PSI_SUCCESS;
    // Both column checks are skipped with this flag, so a column made up of gaps passes too.
    if (!ignore_unaligned_positions) {
        for (uint32_t c = 0; c < len; ++c) {
            bool aligned = false, residue = false;
            for (uint32_t s = 0; s < rows; ++s) {
                const uint8_t p = msa->cells[s][c].packed;
                if (s_Aligned(p)) {
                    aligned = true;
                    residue = residue || s_Residue(p) != kPSIGap;
                }
            }
            if (!aligned)
                return PSIERR_UNALIGNEDCOLUMN;
            if (!residue)
                return PSIERR_COLUMNOFGAPS;
        }
    }
    // The query is tested in both places it is stored, and regardless of its aligned flag.
    for (uint32_t c = 0; c < len; ++c)
        if (msa->query[c] == kPSIGap || s_Residue(msa->cells[0][c].packed) == kPSIGap)
            return PSIERR_GAPINQUERY;
    return msa->dimensions->num_seqs == 0 ? PSIERR_NOALIGNEDSEQS : PSI_SUCCESS;
}

_PSIAlignedBlock* _PSIAlignedBlockNew(uint32_t query_length)
{
    _PSIAlignedBlock* b = static_cast<_PSIAlignedBlock*>(calloc(1, sizeof *b));
    if (!b)
        return nullptr;
    const uint32_t n = query_length ? query_length : 1;
    b->extents = static_cast<SSeqRange*>(calloc(n, sizeof(SSeqRange)));
    b->sizes = static_cast<uint32_t*>(calloc(n, sizeof(uint32_t)));
    if (!b->extents || !b->sizes)
        return _PSIAlignedBlockFree(b);
    // Extents start at their widest because _PSIComputeAlignmentBlocks only ever narrows them.
    for (uint32_t c = 0; c < query_length; ++c) {
        b->extents[c].left = -1;
        b->extents[c].right = static_cast<int>(query_length);
    }
    return b;
}

_PSIAlignedBlock* _PSIAlignedBlockFree(_PSIAlignedBlock* blocks)
{
    if (blocks) {
        free(blocks->extents);
        free(blocks->sizes);
        free(blocks);
    }
    return nullptr;
}

// Finds for each column the widest stretch shared by the aligned runs that cross it. With len 10,
// one row aligned over 0 to 6 and another over 3 to 9, column 5 gets left 3, right 6 and size 4.
// Expects blocks fresh from _PSIAlignedBlockNew with the same query length.
int _PSIComputeAlignmentBlocks(_PSIMsa* msa, _PSIAlignedBlock* blocks)
{
    if (!msa || !blocks)
        return PSIERR_BADPARAM;
    const int32_t len = static_cast<int32_t>(msa->dimensions->query_length);
    if (len == 0)
        return PSI_SUCCESS;
    const uint32_t rows = msa->dimensions->num_seqs + 1;
    // A row's extents are its runs of aligned cells; a run that begins (ends)
    // the row with a gap keeps the open bound.
    for (uint32_t s = 1; s < rows; ++s) {
        _PSIMsaCell* r = msa->cells[s];
        if (s_Aligned(r[0].packed) && s_Residue(r[0].packed) != kPSIGap)
            r[0].left = 0;
        // Left bounds spread forwards and right bounds backwards, so each cell copies from a
        // neighbour that is already final. A run over columns 2 to 4 ends up with left 2 and right
        // 4 in all three cells.
        for (int32_t c = 1; c < len; ++c)
            if (s_Aligned(r[c].packed))
                r[c].left = s_Aligned(r[c - 1].packed) ? r[c - 1].left : c;
        if (s_Aligned(r[len - 1].packed) && s_Residue(r[len - 1].packed) != kPSIGap)
            r[len - 1].right = len - 1;
        for (int32_t c = len - 2; c >= 0; --c)
            if (s_Aligned(r[c].packed))
                r[c].right = s_Aligned(r[c + 1].packed) ? r[c + 1].right : c;
    }
    for (int32_t c = 0; c < len; ++c) {
        SSeqRange& e = blocks->extents[c];
        // Starts at the query row, whose cells kept their open bounds and so do not narrow
        // anything.
        for (uint32_t s = 0; s < rows; ++s) {
            const _PSIMsaCell& cell = msa->cells[s][c];
            if (!s_Aligned(cell.packed))
                continue;
            e.left = std::max(e.left, cell.left);
            e.right = std::min(e.right, cell.right);
        }
        // Open bounds are counted as they stand: a column where just the query is aligned spans -1
        // to len, giving size 12 for len 10.
        blocks->sizes[c] = static_cast<uint32_t>(e.right - e.left + 1);
    }
    // Query X positions do not count towards the size of other columns. With extent 3 to 6 and an
    // X at 4, column 5 drops from 4 to 3, while column 4, being X itself, keeps its size. The
    // extents are not changed.
    for (int32_t j = 0; j < len; ++j) {
        if (msa->query[j] != kPSIResidueX)
            continue;
        for (int32_t c = 0; c < len; ++c)
            if (c != j && msa->query[c] != kPSIResidueX && blocks->extents[c].left <= j
                && j <= blocks->extents[c].right && blocks->sizes[c] > 0)
                blocks->sizes[c]--;
    }
    return PSI_SUCCESS;
}

// Arrays are sized by column, by row or by both, and dims should describe the alignment later
// passed to the weighting step. The returned structure owns them all, including the background
// frequencies.
_PSISequenceWeights* _PSISequenceWeightsNew(const PSIMsaDimensions* dims, const TovinScoreBlk* sbp)
{
    if (!dims || !sbp)
        return nullptr;
    _PSISequenceWeights* w = static_cast<_PSISequenceWeights*>(calloc(1, sizeof *w));
    if (!w)
        return nullptr;
    const uint32_t len = dims->query_length, rows = dims->num_seqs + 1;
    const uint32_t n = len ? len : 1;
    // Stored before the matrices are allocated, because _PSISequenceWeightsFree needs the length
    // to release them after a partial failure.
    w->query_length = len;
    w->num_rows = rows;
    w->column_weights = _PSIAllocate<double>(len, sbp->alphabet_size);
    w->seq_weights = static_cast<double*>(calloc(rows, sizeof(double)));
    w->seq_sigma = static_cast<double*>(calloc(rows, sizeof(double)));
    w->column_sigma = static_cast<double*>(calloc(n, sizeof(double)));
    w->background = TOVIN_GetStandardAaProbabilities();
    w->gapless_weights = static_cast<double*>(calloc(n, sizeof(double)));
    w->distinct_histogram = _PSIAllocate<uint32_t>(len + 1, kPSIHistogramBins);
    w->participants = static_cast<uint32_t*>(calloc(n, sizeof(uint32_t)));
    w->observations = static_cast<double*>(calloc(n, sizeof(double)));
    if (!w->column_weights || !w->seq_weights || !w->seq_sigma || !w->column_sigma
        || !w->background || !w->gapless_weights || !w->distinct_histogram
        || !w->participants || !w->observations)
        return _PSISequenceWeightsFree(w);
    return w;
}

_PSISequenceWeights* _PSISequenceWeightsFree(_PSISequenceWeights* w)
{
    if (w) {
        if (w->column_weights)
            _PSIDeallocate(w->column_weights, w->query_length);
        if (w->distinct_histogram)
            _PSIDeallocate(w->distinct_histogram, w->query_length + 1);
        free(w->seq_weights);
        free(w->seq_sigma);
        free(w->column_sigma);
        free(w->background);
        free(w->gapless_weights);
        free(w->participants);
        free(w->observations);
        free(w);
    }
    return nullptr;
}

// Checks that each weighted column sums to 1 within one percent. Columns with too few sequences or
// an X in the query are exempt, as they are in the gap redistribution.
static int s_VerifyWeightSums(const _PSIMsa* msa, const _PSISequenceWeights* w, uint32_t m)
{
    for (uint32_t c = 0; c < msa->dimensions->query_length; ++c) {
        if (msa->num_matching_seqs[c] <= m || msa->query[c] == kPSIResidueX)
            continue;
        double sum = 0.0;
        for (uint32_t r = 0; r < msa->alphabet_size; ++r)
            sum += w->column_weights[c][r];
        // Written as a negated range so that a NaN sum, which fails every comparison, is rejected
        // too.
        if (!(sum >= 0.99 && sum <= 1.01))
            return PSIERR_BADSEQWEIGHTS;
    }
    return PSI_SUCCESS;
}

// Weights the sequences over each column's block, then adds those weights up by residue. Sums
// accumulate with +=, so w must arrive zeroed and cannot be reused for a second run without
// clearing.
static int s_SequenceWeights(const _PSIMsa* msa, const _PSIAlignedBlock* blocks,
                             Boolean nsg_compatibility_mode, _PSISequenceWeights* w)
{
    if (!msa || !blocks || !w)
        return PSIERR_BADPARAM;
    // A column needs more than m aligned rows to be weighted: at least one in compatibility mode,
    // otherwise at least two.
    const uint32_t m = nsg_compatibility_mode ? 0 : 1;
    const uint32_t len = msa->dimensions->query_length, rows = msa->dimensions->num_seqs + 1;
    const uint32_t asize = msa->alphabet_size;
    std::vector<uint32_t> participants, previous;
    // A masked residue cannot exceed the mask itself, so one slot more than its value covers each
    // possible index.
    std::vector<uint32_t> counts(kPSIPackedResidue + 1, 0u);
    participants.reserve(rows);
    previous.reserve(rows);
    // Columns that share their participants and block get the same weights;
    // alignments are mostly long runs of such columns, so the block is
    // walked once per run rather than once per column.
    int32_t previous_left = 0, previous_right = -1;
    uint32_t previous_column = 0;
    bool have_previous = false;
    for (uint32_t c = 0; c < len; ++c) {
        if (blocks->sizes[c] == 0 || msa->num_matching_seqs[c] <= m)
            continue;
        participants.clear();
        for (uint32_t s = 0; s < rows; ++s)
            if (s_Aligned(msa->cells[s][c].packed))
                participants.push_back(s);
        if (participants.size() <= m)
            continue;
        const double n = static_cast<double>(participants.size());
        // Clamped: open bounds of rows that begin or end with a gap.
        const int32_t left = std::max(blocks->extents[c].left, 0);
        const int32_t right = std::min(blocks->extents[c].right, static_cast<int32_t>(len) - 1);
        // Tested on the extents before clamping, so that clamping cannot hide an inverted range.
        const bool empty = blocks->extents[c].right < blocks->extents[c].left;
        // seq_weights still holds the last computed run's values, so the column sums below can use
        // it directly; just the per-column figures need copying. Skipped columns in between do not
        // break a run.
        if (have_previous && participants == previous && left == previous_left
            && right == previous_right && !empty) {
            const uint32_t p = previous_column;
            w->column_sigma[c] = w->column_sigma[p];
            std::copy(w->distinct_histogram[p], w->distinct_histogram[p] + kPSIHistogramBins,
                      w->distinct_histogram[c]);
        } else {
            std::fill(w->seq_weights, w->seq_weights + rows, 0.0);
            std::fill(w->seq_sigma, w->seq_sigma + rows, 0.0);
            bool uniform = true;
            if (empty) {
                w->column_sigma[c] = 0.0;
            } else {
                for (int32_t j = left; j <= right; ++j) {
                    // Only the participants' residues are counted and cleared:
                    // the count array is far wider than a column.
                    uint32_t k = 0, distinct = 0;
                    // k counts the different codes in this block column, gap and X included;
                    // distinct leaves those two out.
                    for (uint32_t s : participants) {
                        const uint8_t r = s_Residue(msa->cells[s][j].packed);
                        if (counts[r]++ == 0) {
                            ++k;
                            if (r != kPSIGap && r != kPSIResidueX)
                                ++distinct;
                        }
                    }
                    w->column_sigma[c] += k;
                    // Counts above 20 share bin 20, so kPSIHistogramBins must be at least 21.
                    w->distinct_histogram[c][std::min(distinct, 20u)]++;
                    if (k >= 2)
                        uniform = false;
                    // Each different residue shares the column equally, and its holders split that
                    // share. For A, A, G, k is 2: each A adds 1/(2*2) = 0.25 and G adds 1/(2*1) =
                    // 0.5. The additions total 1 per column. This needs its own pass, as counts
                    // must be complete before they are used and cleared.
                    for (uint32_t s : participants)
                        w->seq_sigma[s] += 1.0 / (k * counts[s_Residue(msa->cells[s][j].packed)]);
                    for (uint32_t s : participants)
                        counts[s_Residue(msa->cells[s][j].packed)] = 0;
                }
            }
            // With one residue per block column there is nothing to tell the rows apart, so each
            // of n participants gets 1/n.
            if (uniform || right < left) {
                for (uint32_t s : participants)
                    w->seq_weights[s] = 1.0 / n;
            } else {
                // Each block column contributed a total of 1, so dividing by the width already
                // brings the sum close to 1; dividing by sum below removes the rounding left over.
                const double width = right - left + 1;
                double sum = 0.0;
                for (uint32_t s : participants)
                    sum += (w->seq_weights[s] = w->seq_sigma[s] / width);
                for (uint32_t s : participants)
                    w->seq_weights[s] /= sum;
            }
            previous = participants;
            previous_column = c;
            previous_left = left;
            previous_right = right;
            // An empty extent gave plain equal weights without walking a block, so it must not
            // serve as the source for later columns.
            have_previous = !empty;
        }
        w->participants[c] = static_cast<uint32_t>(participants.size());
        for (uint32_t s : participants) {
            const uint8_t r = s_Residue(msa->cells[s][c].packed);
            if (r < asize)
                w->column_weights[c][r] += w->seq_weights[s];
            // Gap weight goes into column_weights but not here, so this keeps the share of the
            // column held by actual residues even after the gap weight is redistributed.
            if (r != kPSIGap)
                w->gapless_weights[c] += w->seq_weights[s];
        }
    }
    // Run before the gap weight is spread, so an error in the raw weights is caught on its own
    // rather than mixed with one from the background.
    int status = s_VerifyWeightSums(msa, w, m);
    if (status)
        return status;
    for (uint32_t c = 0; c < len; ++c) {
        if (msa->num_matching_seqs[c] <= m || msa->query[c] == kPSIResidueX)
            continue;
        const double gap = w->column_weights[c][kPSIGap];
        // Gap weight is shared out in proportion to background frequency: with a gap weight of
        // 0.2, a residue with background 0.08 gains 0.016. The cutoff leaves out codes with next
        // to no background.
        for (uint32_t r = 0; r < asize; ++r)
            if (w->background[r] > 1e-4)
                w->column_weights[c][r] += w->background[r] * gap;
        w->column_weights[c][kPSIGap] = 0.0;
    }
    // The second check catches a background that does not add up to about 1, which would shift the
    // total once the gap entry is cleared.
    return s_VerifyWeightSums(msa, w, m);
}

// The vectors in s_SequenceWeights can throw when memory runs out, so the work runs inside a guard
// that is given PSIERR_OUTOFMEM as its failure status. Other errors come back as ordinary return
// codes.
int _PSIComputeSequenceWeights(const _PSIMsa* msa, const _PSIAlignedBlock* blocks,
                               Boolean nsg_compatibility_mode, _PSISequenceWeights* w)
{
    return Tovin_GuardMemory(int(PSIERR_OUTOFMEM), [&] {
        return s_SequenceWeights(msa, blocks, nsg_compatibility_mode, w);
    });
}

}  // namespace vorn
