/*
 * Builds a reduced amino acid alphabet of 10 or 15 letters and the scores of each full residue
 * code against each reduced letter. The group strings fill the table from residue to reduced
 * letter, that table then steers the summing of background frequencies per group, and those sums
 * weight the matrix's frequency ratios. The result owns its score matrix and is released with
 * SCompressedAlphabetFree.
 */
#include <algo/tovin/core/tovin_aacompress.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

// A blank starts the next letter, so the position of a group in the string is its code.
const char kGroups10[] = "IJLMV AST BDENZ KQR G FY P H C W";
const char kGroups15[] = "ST IJV LM KR EQZ A G BD P N F Y H C W";
const int kCodes = 28;

}  // namespace

SCompressedAlphabet* SCompressedAlphabetFree(SCompressedAlphabet* alphabet)
{
    if (alphabet) {
        STovinScoreMatrixFree(alphabet->matrix);
        free(alphabet);
    }
    return nullptr;
}

// Any size other than 10 yields the 15-letter alphabet. Null is returned for a matrix without a
// positive ungapped lambda or when something cannot be allocated.
SCompressedAlphabet* SCompressedAlphabetNew(const TovinScoreBlk* sbp, int32_t compressed_size,
                                            double scale)
{
    if (!sbp || !sbp->name)
        return nullptr;
    const int size = compressed_size == 10 ? 10 : 15;
    const char* groups = size == 10 ? kGroups10 : kGroups15;
    const double lambda = s_GetUngappedLambda(sbp->name);
    if (lambda <= 0.0)
        return nullptr;
    _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew(sbp->name);
    Tovin_ResFreq* rfp = Tovin_ResFreqNew(sbp);
    SCompressedAlphabet* alphabet =
        static_cast<SCompressedAlphabet*>(calloc(1, sizeof(SCompressedAlphabet)));
    if (!ratios || !rfp || !alphabet || sbp->alphabet_start + sbp->alphabet_size < kCodes
        || !(alphabet->matrix = STovinScoreMatrixNew(kCodes, size))) {
        _PSIMatrixFrequencyRatiosFree(ratios);
        Tovin_ResFreqFree(rfp);
        return SCompressedAlphabetFree(alphabet);
    }
    alphabet->compressed_size = size;
    // Residues in no group keep the code `size`, one past the last letter, which the loops below
    // leave out.
    for (int i = 0; i < kCodes; ++i)
        alphabet->compress_table[i] = static_cast<uint8_t>(size);
    int letter = 0;
    for (const char* c = groups; *c; ++c) {
        if (*c == ' ')
            ++letter;
        else
            alphabet->compress_table[AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(*c)]] =
                static_cast<uint8_t>(letter);
    }

    // A letter's score is the log of the members' ratios weighted by their background share.
    Tovin_ResFreqStdComp(sbp, rfp);
    double group_total[15] = {0.0};
    for (int a = 0; a < kCodes; ++a)
        if (alphabet->compress_table[a] < size)
            group_total[alphabet->compress_table[a]] += rfp->prob[a];
    for (int i = 0; i < kCodes; ++i) {
        double sum[15] = {0.0};
        for (int a = 0; a < kCodes; ++a) {
            const int g = alphabet->compress_table[a];
            if (g < size && group_total[g] > 0.0)
                sum[g] += ratios->ratios[i][a] * rfp->prob[a] / group_total[g];
        }
        // A weighted ratio of 2 with lambda 0.35 and scale 1 gives 0.693 / 0.35, rounded to 2.
        // Ratios near zero get kScoreMin instead of a huge negative logarithm.
        for (int g = 0; g < size; ++g)
            alphabet->matrix->scores[i][g] =
                sum[g] < 1e-8 ? kScoreMin
                              : static_cast<int>(std::round(log(sum[g]) * scale / lambda));
    }
    _PSIMatrixFrequencyRatiosFree(ratios);
    Tovin_ResFreqFree(rfp);
    return alphabet;
}

}  // namespace vorn
