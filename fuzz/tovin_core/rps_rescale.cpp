// Profile rows come straight from a mapped database file; the query is the
// user's.  Any rows and query must give null or a matrix inside the score range.
#include <algo/tovin/core/tovin_rps_rescale.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vorn;

// Cuts the input into a scale, a query and profile rows, rescales the rows against the query with
// RPSRescalePssm, and compares each output cell with its input cell. A null result is accepted and
// skips the comparison.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int row_count = data[0] % (kRPSProfileRowSize + 1);  // 0: no PSSM attached
    static const double kScales[] = {1.0, 0.5, 37.0, 100.0, 1e6, 0.0, -1.0};
    const double scale = kScales[data[1] % (sizeof kScales / sizeof kScales[0])];
    // The query has at most 255 residues and gives way to the input's size; profile rows use what
    // is left.
    const size_t qlen = std::min<size_t>(data[2], size - 3);
    std::vector<uint8_t> query(data + 3, data + 3 + qlen);
    for (uint8_t& c : query)
        c = static_cast<uint8_t>(c % 30);  // includes codes beyond the alphabet
    const uint8_t* rest = data + 3 + qlen;
    const size_t row_bytes = kRPSProfileRowSize * sizeof(int);
    // A trailing partial row is dropped. The cells are copied because the input bytes need not be
    // aligned for int.
    const size_t columns = (size - 3 - qlen) / row_bytes;
    std::vector<int> cells(columns * kRPSProfileRowSize);
    if (columns)
        memcpy(cells.data(), rest, cells.size() * sizeof(int));
    // These pointers lead into cells, which must not be resized from here on.
    std::vector<const int*> rows;
    for (size_t c = 0; c < columns; ++c)
        rows.push_back(cells.data() + c * kRPSProfileRowSize);

    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    if (!sbp)
        return 0;
    sbp->name = TOVIN_StrToUpper("BLOSUM62");
    if (row_count) {
        sbp->pssm = SZevOvezoScoreMatrixNew(1);
        if (sbp->pssm)
            sbp->pssm->matrix->nrows = row_count;
    }
    // Number of leading cells per row that are rescaled: with a row count of 26, cells from 26 on
    // must come back as kScoreMin. Without a PSSM the full row counts.
    const int counted = row_count && sbp->pssm ? row_count : kRPSProfileRowSize;
    int** out = RPSRescalePssm(static_cast<int32_t>(query.size()), query.data(),
                               static_cast<int32_t>(columns), rows.data(), sbp, scale);
    for (size_t c = 0; out && c < columns; ++c)
        for (int r = 0; r < kRPSProfileRowSize; ++r) {
            // The X column and kScoreMin cells must pass through unchanged. Other cells must stay
            // above kScoreMin, at most kScoreMax, and not change sign, though rounding to zero is
            // allowed.
            const int in = rows[c][r], o = out[c][r];
            if (r >= counted) {
                if (o != kScoreMin)
                    __builtin_trap();
            } else if (r == kPSIResidueX || in == kScoreMin) {
                if (o != in)
                    __builtin_trap();
            } else if (o <= kScoreMin || o > kScoreMax || (in > 0 && o < 0) || (in < 0 && o > 0)) {
                __builtin_trap();
            }
        }
    _PSIDeallocate(out, static_cast<uint32_t>(columns));
    TovinScoreBlkFree(sbp);
    return 0;
}
