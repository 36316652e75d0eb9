// PSSM construction on small hand-made alignments.  Weights, frequencies and
// scores are worked out by hand in the comments or by the short reference
// computations below, which follow the formulas and share no code with the engine.
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

// Checks the building of a position-specific scoring matrix one stage at a time. Rows given as
// text become an alignment that is packed, purged of near copies and turned into the internal
// form, from which blocks, sequence weights, target frequencies, scores and at last a rescaled
// matrix are computed, each stage needing the results of the one before. Expected values come from
// hand arithmetic or from plain reference loops in the anonymous namespaces. Scaling writes its
// statistics into the score block, so tests that compare two scaling runs give each run its own
// block. Engine objects are freed by hand, while the two small fixture structs free theirs in
// destructors.
uint8_t Code(char c) { return AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]; }

// BLOSUM62 block with the ideal and the gapped (11, 1) statistics of context 0.
struct SBlock {
    // Owned by this struct and released in its destructor. Tests pass the raw pointer on and must
    // not free it, and the struct must not be copied, since both copies would release the same
    // block.
    TovinScoreBlk* sbp;
    // The checks here are EXPECT and not ASSERT because an ASSERT returns from the enclosing
    // function, which a constructor does not allow. A failed setup step is therefore reported and
    // the test body still runs.
    explicit SBlock(const char* name = "BLOSUM62", int open = 11, int extend = 1)
    {
        sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
        // The name has to be in place before the matrix is filled, because the fill receives
        // nothing but the block and a null pointer to tell it which matrix is wanted.
        sbp->name = TOVIN_StrToUpper(name);
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        EXPECT_EQ(Tovin_ScoreBlkKbpIdealCalc(sbp), 0);
        // Gap costs must suit the named matrix, otherwise the check on the next line reports a
        // failure. The tests that use PAM30 pass 9 and 1 in place of the defaults.
        sbp->karlin_gap_std[0] = Tovin_KarlinBlkNew();
        EXPECT_EQ(Tovin_KarlinBlkGappedCalc(sbp->karlin_gap_std[0], open, extend, name, nullptr), 0);
        // Starts as a copy of the ideal statistics, so those must have been computed first.
        // Scaling later stores the lambda of the profile here, and a run that is told to skip K is
        // expected to leave the ideal K in this slot.
        sbp->karlin_psi[0] = Tovin_KarlinBlkNew();
        Tovin_KarlinBlkCopy(sbp->karlin_psi[0], sbp->karlin_ideal);
        sbp->karlin_gap_psi[0] = Tovin_KarlinBlkNew();
        Tovin_KarlinBlkCopy(sbp->karlin_gap_psi[0], sbp->karlin_gap_std[0]);
    }
    ~SBlock() { TovinScoreBlkFree(sbp); }
};

// Rows as text: a capital is an aligned residue, a small letter an unaligned
// one, '-' an aligned gap, '.' an unaligned empty cell.  Row 0 is the query.
PSIMsa* MakeMsa(const std::vector<std::string>& rows)
{
    // The sequence count leaves out the query, so three rows of text give a count of 2 while the
    // data still has rows 0 to 2. The length is taken from row 0, hence no other row may be longer
    // than the query.
    PSIMsaDimensions dims = {static_cast<uint32_t>(rows[0].size()),
                             static_cast<uint32_t>(rows.size() - 1)};
    PSIMsa* msa = PSIMsaNew(&dims);
    for (size_t s = 0; s < rows.size(); ++s)
        for (size_t c = 0; c < rows[s].size(); ++c) {
            const char ch = rows[s][c];
            // A dash passes this test and counts as aligned, since it is neither a dot nor a small
            // letter. A small letter fails it, so its cell is unaligned.
            msa->data[s][c].aligned = ch != '.' && !islower(ch);
            // Dots and dashes both store residue 0 and differ only in the aligned flag. A small
            // letter is raised to its capital before the lookup, so an unaligned cell still
            // carries its residue.
            msa->data[s][c].residue = (ch == '.' || ch == '-') ? 0 : Code(toupper(ch));
        }
    return msa;
}

ZEVOvezoOptions* Options()
{
    // Returned to the caller, who must release it with ZEVOvezoOptionsFree.
    ZEVOvezoOptions* o = nullptr;
    ZEVOvezoOptionsNew(&o);
    return o;
}

// Position-based weights of full-length gapless rows: w(s) = sum over
// columns of 1 / (k * n(residue)), normalised.
std::vector<double> ReferenceWeights(const std::vector<std::string>& rows)
{
    std::vector<double> w(rows.size(), 0.0);
    for (size_t c = 0; c < rows[0].size(); ++c) {
        // Counts are indexed by the text character and not by the residue code, so this reference
        // needs none of the engine's tables. After the loop k is the number of distinct characters
        // in the column.
        int counts[128] = {0}, k = 0;
        for (auto& r : rows)
            if (counts[static_cast<int>(r[c])]++ == 0)
                ++k;
        // Needs a second pass because k and the counts are final only once the whole column has
        // been seen. For a column A, A, G k is 2, so each A row gets 1/4 and the G row 1/2. A
        // column hands out 1 in total, whatever it holds.
        for (size_t s = 0; s < rows.size(); ++s)
            w[s] += 1.0 / (k * counts[static_cast<int>(rows[s][c])]);
    }
    double sum = 0.0;
    for (double x : w)
        sum += x;
    for (double& x : w)
        x /= sum;
    return w;
}

// The mixing formula of one column: (pc p g + obs f) / (pc + obs).
std::vector<double> ReferenceTargets(const std::vector<double>& f, double pc, double obs,
                                     const double* p, double** r, int** scores)
{
    // Residues that the loop skips keep a target frequency of exactly 0.
    std::vector<double> t(kPSIAlphabetSize, 0.0);
    for (int j = 0; j < kPSIAlphabetSize; ++j) {
        // Residues with next to no background probability, such as the gap, take no part in the
        // mixture.
        if (p[j] <= 1e-4)
            continue;
        double g = 0.0;
        // g is the frequency that the observed residues predict for j through the matrix's ratios,
        // relative to background. Pairs without a score in the matrix are left out of the sum.
        for (int k = 0; k < kPSIAlphabetSize; ++k)
            if (scores[j][k] != kScoreMin)
                g += r[j][k] * f[k];
        // With a pseudocount of 10 and 2 observations this is (10 p g + 2 f) / 12, so the
        // prediction from the matrix has five times the say of the observed frequency.
        t[j] = (pc * p[j] * g + obs * f[j]) / (pc + obs);
    }
    return t;
}

// Packs, purges and builds the internal alignment of `rows`.
struct SInternal {
    // The three stages of the same alignment are kept together, and each is released in the
    // destructor, so a test can inspect any of them while the fixture lives.
    PSIMsa* msa;
    _PSIPackedMsa* packed;
    _PSIMsa* internal = nullptr;
    // Passing false for purge keeps rows that resemble the query or each other. The tests that
    // look at weights alone use it so that the number of participants is the one written in their
    // rows.
    explicit SInternal(const std::vector<std::string>& rows, bool purge = true)
    {
        msa = MakeMsa(rows);
        // Purging works on the packed form and has to come before the internal form is built from
        // it. That is how an alignment made up of a copy of the query reaches validation with no
        // aligned sequence left.
        packed = _PSIPackedMsaNew(msa);
        if (purge)
            _PSIPurgeBiasedSegments(packed);
        internal = _PSIMsaNew(packed, kPSIAlphabetSize);
    }
    ~SInternal()
    {
        PSIMsaFree(msa);
        _PSIPackedMsaFree(packed);
        _PSIMsaFree(internal);
    }
};

}  // namespace

// Checks the frequency ratio tables: symmetry, the fixed values for gap, unknown and stop, and the
// scaled variants of BLOSUM62. The mixed spellings of the names show that the lookup ignores case.
TEST(PssmRatios, StandardTables)
{
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("blosum62");
    ASSERT_TRUE(r);
    // A bit scale of 2 means scores in half bits, that is 2 x log2(ratio). The A-A ratio of 3.903
    // below gives 3.93, which rounds to the matrix's score of 4.
    EXPECT_EQ(r->bit_scale, 2);
    const uint8_t A = Code('A'), C = Code('C'), R = Code('R'), K = Code('K'), X = 21, S = 25;
    EXPECT_DOUBLE_EQ(r->ratios[A][A], 3.903);
    EXPECT_DOUBLE_EQ(r->ratios[C][C], 19.58);
    // The published R-K and W-W ratios.
    EXPECT_NEAR(r->ratios[R][K], 2.0752, 1e-4);
    EXPECT_NEAR(r->ratios[Code('W')][Code('W')], 37.30, 0.01);
    EXPECT_DOUBLE_EQ(r->ratios[R][K], r->ratios[K][R]);
    // Row and column 0 belong to the gap and hold no ratio at all. The loop then skips j = 0,
    // because the constants checked further down do not apply there.
    for (int j = 0; j < kPSIAlphabetSize; ++j) {
        EXPECT_EQ(r->ratios[0][j], 0.0);
        EXPECT_EQ(r->ratios[j][0], 0.0);
        if (j == 0)
            continue;
        // Codes 24 and 26 are expected to behave just like X: 0.75 against any residue and 0.25
        // against the stop.
        for (uint8_t unknown : {uint8_t(21), uint8_t(24), uint8_t(26)})
            EXPECT_DOUBLE_EQ(r->ratios[unknown][j], j == S ? 0.25 : 0.75) << j;
        EXPECT_DOUBLE_EQ(r->ratios[S][j], j == S ? 1.333 : 0.25);
    }
    // B is D or N: its ratio against A lies between theirs.
    const double ba = r->ratios[Code('B')][A];
    // Strict comparisons against the smaller and the larger of the two ratios, so the test need
    // not know which of D and N is the closer to A.
    EXPECT_GT(ba, std::min(r->ratios[Code('D')][A], r->ratios[Code('N')][A]));
    EXPECT_LT(ba, std::max(r->ratios[Code('D')][A], r->ratios[Code('N')][A]));
    EXPECT_DOUBLE_EQ(r->ratios[X][X], 0.75);

    // Each variant must be the base table times one constant in every cell. For the second, A-A is
    // 3.903 x 0.9666, or about 3.7726.
    struct { const char* name; double multiplier; } variants[] = {
        {"BLOSUM62_20", 1.0}, {"blosum62_20a", 0.9666}, {"Blosum62_20B", 0.9344}};
    for (auto& v : variants) {
        _PSIMatrixFrequencyRatios* w = _PSIMatrixFrequencyRatiosNew(v.name);
        ASSERT_TRUE(w) << v.name;
        EXPECT_EQ(w->bit_scale, 2);
        for (int a = 0; a < kPSIAlphabetSize; ++a)
            for (int b = 0; b < kPSIAlphabetSize; ++b)
                ASSERT_NEAR(w->ratios[a][b], r->ratios[a][b] * v.multiplier, 1e-12) << v.name;
        _PSIMatrixFrequencyRatiosFree(w);
    }
    // An unknown matrix name and a null name both yield a null table and no error status, so
    // callers have to test the pointer.
    EXPECT_EQ(_PSIMatrixFrequencyRatiosNew("IDENTITY"), nullptr);
    EXPECT_EQ(_PSIMatrixFrequencyRatiosNew(nullptr), nullptr);
    _PSIMatrixFrequencyRatiosFree(r);
    EXPECT_EQ(_PSIMatrixFrequencyRatiosFree(nullptr), nullptr);
}

// Checks which rows are dropped as copies, and that purging works on stretches of a row, not only
// on whole rows. A row is dropped only when none of its stretches remain.
TEST(PssmAlignment, PurgingOfCopies)
{
    struct {
        const char* what;
        std::vector<std::string> rows;
        // Entry i speaks of row i + 1, as the query in row 0 is not listed.
        std::vector<bool> in_use;  // rows 1..n after purging
    } cases[] = {
        {"identical to the query", {"ACDEFGHIKL", "ACDEFGHIKL"}, {false}},
        {"one mismatch in ten survives the query", {"ACDEFGHIKL", "ACDEFGHIKM"}, {true}},
        {"identical over its aligned part", {"ACDEFGHIKL", "..DEFGH..."}, {false}},
        {"X columns do not count against identity", {"ACDEFGHIKL", "ACDXXGHIKL"}, {false}},
        // 17 of 18 identical (0.944) between rows 1 and 2: row 2 goes.
        {"near-identical neighbours", {"ACDEFGHIKLMNPQRSTV", "WCDEFGHIKLMNPQRSTV",
                                       "YCDEFGHIKLMNPQRSTV"}, {true, false}},
        // 16 of 18 (0.889) is kept.
        {"distant enough neighbours", {"ACDEFGHIKLMNPQRSTV", "WCDEFGHIKLMNPQRSTV",
                                       "YWDEFGHIKLMNPQRSTV"}, {true, true}},
    };
    // The cases pin down two different limits. In the neighbour cases row 1 matches the query in
    // 17 of 18 columns and stays, yet the same 0.944 between rows 1 and 2 removes row 2. Against
    // the query it takes full identity over the compared columns, while among the other rows a
    // limit between 0.889 and 0.944 applies.
    for (auto& c : cases) {
        PSIMsa* msa = MakeMsa(c.rows);
        _PSIPackedMsa* p = _PSIPackedMsaNew(msa);
        ASSERT_EQ(_PSIPurgeBiasedSegments(p), 0);
        // Starts at 1 because the query is counted among the aligned sequences and is not purged
        // in these cases.
        uint32_t used = 1;
        for (size_t i = 0; i < c.in_use.size(); ++i) {
            EXPECT_EQ(p->in_use[i + 1], c.in_use[i]) << c.what << " row " << i + 1;
            used += c.in_use[i];
        }
        EXPECT_EQ(_PSIPackedMsaGetNumberOfAlignedSeqs(p), used) << c.what;
        _PSIPackedMsaFree(p);
        PSIMsaFree(msa);
    }
    // A purged region is cleared; the rest of the row stays.
    PSIMsa* msa = MakeMsa({"ACDEFGHIKL", "ACDEF.WWWW"});
    _PSIPackedMsa* p = _PSIPackedMsaNew(msa);
    ASSERT_EQ(_PSIPurgeBiasedSegments(p), 0);
    EXPECT_TRUE(p->in_use[1]);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(p->packed_cells[1][c], 0) << c;
    // A packed cell is the aligned bit combined with the residue code, so a cleared cell is 0 and
    // loses both.
    EXPECT_EQ(p->packed_cells[1][6], kPSIPackedAligned | Code('W'));
    // Three bad requests follow: row 0 is the query, which may not be purged, row 2 does not exist
    // in an alignment of one sequence, and the end 11 lies beyond the 10 columns.
    EXPECT_EQ(_PSIPurgeAlignedRegion(p, 0, 0, 1), PSIERR_BADPARAM);
    EXPECT_EQ(_PSIPurgeAlignedRegion(p, 2, 0, 1), PSIERR_BADPARAM);
    EXPECT_EQ(_PSIPurgeAlignedRegion(p, 1, 0, 11), PSIERR_BADPARAM);
    EXPECT_EQ(_PSIPurgeBiasedSegments(nullptr), PSIERR_BADPARAM);
    _PSIPackedMsaFree(p);
    PSIMsaFree(msa);
    EXPECT_EQ(_PSIPackedMsaNew(nullptr), nullptr);
}

// Checks the validation statuses and their order of precedence. Several rows of the table break
// more than one rule at once, so reordering the engine's checks would change the status reported.
TEST(PssmAlignment, Validation)
{
    struct { const char* what; std::vector<std::string> rows; bool ignore; int status; } cases[] = {
        {"valid", {"ACDE", "ACWF"}, false, 0},
        {"leading gap wins over everything", {"A-DE", "-CW.", "....", "AC-F"}, false,
         PSIERR_STARTINGGAP},
        {"trailing gap", {"ACDE", "ACW-"}, false, PSIERR_ENDINGGAP},
        {"unaligned column", {"aCDE", ".CWF"}, false, PSIERR_UNALIGNEDCOLUMN},
        {"unaligned column ignored", {"aCDE", ".CWF"}, true, 0},
        {"column of gaps", {"A-DE", "A-WF"}, false, PSIERR_COLUMNOFGAPS},
        {"gap in the query", {"A-DE", "ACWF"}, false, PSIERR_GAPINQUERY},
        {"only the query", {"ACDE"}, false, PSIERR_NOALIGNEDSEQS},
        {"every sequence purged", {"ACDE", "ACDE"}, false, PSIERR_NOALIGNEDSEQS},
    };
    for (auto& c : cases) {
        // The fixture purges as well, which the last case relies on: its single row is a copy of
        // the query. The case with a column of gaps also has a gap in the query, so it shows that
        // the column check comes first.
        SInternal m(c.rows);
        EXPECT_EQ(_PSIValidateMSA(m.internal, c.ignore), c.status) << c.what;
    }
    EXPECT_EQ(_PSIValidateMSA(nullptr, false), PSIERR_BADPARAM);
    // In structure-group mode the query no longer counts as a matching sequence. Two aligned rows
    // in column 0 thus give a count of 1, and an alignment of the query alone has nothing left to
    // validate.
    SInternal group({"ACDE", "ACWF"});
    _PSIStructureGroupCustomization(group.internal);
    EXPECT_EQ(group.internal->num_matching_seqs[0], 1u);
    EXPECT_EQ(_PSIValidateMSA_StructureGroup(group.internal), 0);
    SInternal alone({"ACDE"});
    EXPECT_EQ(_PSIValidateMSA_StructureGroup(alone.internal), PSIERR_NOALIGNEDSEQS);
}

// Compares the blocks and weights of a tiny gapless alignment with hand-worked numbers. As every
// row spans the whole query, the four columns share one block and hence one set of sequence
// weights.
TEST(PssmAlignment, BlocksAndWeightsOfAHandMadeAlignment)
{
    // Columns 0..3: A/A/G, C/C/W, D/D/D, E/F/F; every block is the whole query.
    // Weights by hand: query 1/4+1/4+1/3+1/2 = 4/3, row 1 13/12, row 2 19/12,
    // over a total of 4: 1/3, 13/48, 19/48.
    const std::vector<std::string> rows = {"ACDE", "ACDF", "GWDF"};
    SInternal m(rows);
    _PSIAlignedBlock* blocks = _PSIAlignedBlockNew(4);
    // The blocks must be filled first, as the weight step sums over the extents found here.
    ASSERT_EQ(_PSIComputeAlignmentBlocks(m.internal, blocks), 0);
    // The temporary score block is destroyed at the end of this statement, so the weights may read
    // it during construction but must not hold on to a pointer into it.
    _PSISequenceWeights* w = _PSISequenceWeightsNew(m.internal->dimensions, SBlock().sbp);
    ASSERT_EQ(_PSIComputeSequenceWeights(m.internal, blocks, false, w), 0);
    const std::vector<double> ref = ReferenceWeights(rows);
    EXPECT_NEAR(ref[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(ref[1], 13.0 / 48, 1e-12);
    for (int c = 0; c < 4; ++c) {
        // Both extents are inclusive, so 0 and 3 go with a size of 4.
        EXPECT_EQ(blocks->extents[c].left, 0);
        EXPECT_EQ(blocks->extents[c].right, 3);
        EXPECT_EQ(blocks->sizes[c], 4u);
        EXPECT_EQ(w->column_sigma[c], 7.0);  // 2 + 2 + 1 + 2 distinct residues
        // The histogram counts the block's columns by their number of distinct residues. A/G, C/W
        // and E/F hold two each, giving 3 in bin 2, and the D column gives 1 in bin 1.
        EXPECT_EQ(w->distinct_histogram[c][2], 3u);
        EXPECT_EQ(w->distinct_histogram[c][1], 1u);
        EXPECT_EQ(w->participants[c], 3u);
        EXPECT_NEAR(w->gapless_weights[c], 1.0, 1e-12);
        // The expected frequencies of a column are the row weights added up by residue. In column
        // 3 E gets 1/3 and F gets 13/48 + 19/48 = 2/3.
        double expected[kPSIAlphabetSize] = {0};
        for (size_t s = 0; s < rows.size(); ++s)
            expected[Code(rows[s][c])] += ref[s];
        for (int r = 0; r < kPSIAlphabetSize; ++r)
            EXPECT_NEAR(w->column_weights[c][r], expected[r], 1e-12) << c << " " << r;
    }
    _PSISequenceWeightsFree(w);
    _PSIAlignedBlockFree(blocks);
}

namespace {

// Everything the weight step leaves per column, summed directly for each
// column over its block, with the blocks given.
struct SDirectWeights {
    // Indexed by column and then by residue code. A column that takes no part in the weighting
    // stays at zero.
    std::vector<std::vector<double>> column_weights;
    // Sigma is the number of distinct symbols added up over the block's columns, with gap and X
    // counted as symbols. Gapless is the share of the weight held by rows without a gap in the
    // column itself.
    std::vector<double> column_sigma, gapless;
    std::vector<std::vector<uint32_t>> histogram;
    std::vector<uint32_t> participants;
};

// Recomputes each column from nothing, walking its whole block for the rows aligned in that
// column. A column is skipped unless more than m rows take part. The steps and their order matter
// as much as the formula, since the caller compares the doubles for equality.
SDirectWeights DirectWeights(const _PSIMsa* msa, const _PSIAlignedBlock* b, uint32_t m,
                             const double* background)
{
    const uint32_t len = msa->dimensions->query_length, rows = msa->dimensions->num_seqs + 1;
    SDirectWeights d;
    d.column_weights.assign(len, std::vector<double>(kPSIAlphabetSize, 0.0));
    d.column_sigma.assign(len, 0.0);
    d.gapless.assign(len, 0.0);
    d.histogram.assign(len, std::vector<uint32_t>(kPSIHistogramBins, 0));
    d.participants.assign(len, 0);
    // Removes the aligned bit, 0x80, and leaves the residue code in the low seven bits.
    auto residue = [&](uint32_t s, int32_t c) { return msa->cells[s][c].packed & 0x7F; };
    for (uint32_t c = 0; c < len; ++c) {
        // The participants of column c, in ascending row order. The same rows are used for every
        // column of the block, even where one of them has a gap, and the order fixes how the
        // floating-point sums round.
        std::vector<uint32_t> in;
        for (uint32_t s = 0; s < rows; ++s)
            if (msa->cells[s][c].packed & 0x80)
                in.push_back(s);
        // Skipped columns keep zero weights, zero sigma and zero participants, which is what the
        // engine has to report for them too.
        if (b->sizes[c] == 0 || msa->num_matching_seqs[c] <= m || in.size() <= m)
            continue;
        // Extents may lie outside the alignment when a row begins or ends with a gap, so they are
        // cut to the columns that exist.
        const int32_t left = std::max(b->extents[c].left, 0);
        const int32_t right = std::min(b->extents[c].right, static_cast<int32_t>(len) - 1);
        std::vector<double> sigma(rows, 0.0), weight(rows, 0.0);
        bool all_alike = true;
        // The second condition looks at the extents before they were cut, so an inverted block
        // contributes no column at all.
        for (int32_t j = left; j <= right && b->extents[c].left <= b->extents[c].right; ++j) {
            int n[128] = {0};
            // k counts every distinct symbol and divides the weights, while real leaves out gap
            // and X and feeds the histogram only. For the symbols A, A, gap, X, k is 3 and real is
            // 1.
            uint32_t k = 0, real = 0;
            for (uint32_t s : in)
                if (n[residue(s, j)]++ == 0) {
                    ++k;
                    real += residue(s, j) != kPSIGap && residue(s, j) != kPSIResidueX;
                }
            d.column_sigma[c] += k;
            // A column with more than 20 real symbols would still land in bin 20.
            d.histogram[c][std::min(real, 20u)]++;
            // One column with two different symbols is enough to turn this off for good.
            all_alike = all_alike && k < 2;
            for (uint32_t s : in)
                sigma[s] += 1.0 / (k * n[residue(s, j)]);
        }
        // Rows that agree throughout the block, or a block with no columns, share the weight
        // equally. Otherwise a row's sum is divided by the block width: in the hand-made alignment
        // above the query has 4/3 over 4 columns, or 1/3.
        double sum = 0.0;
        for (uint32_t s : in)
            sum += (weight[s] = all_alike || right < left ? 1.0 / in.size()
                                                           : sigma[s] / (right - left + 1));
        // Each block column hands out 1 in total, so the weights already add up to 1 apart from
        // rounding. The division still has to be done, because it can change the last bits that
        // the comparison looks at.
        if (!all_alike && right >= left)
            for (uint32_t s : in)
                weight[s] /= sum;
        d.participants[c] = static_cast<uint32_t>(in.size());
        for (uint32_t s : in) {
            // A row with a gap in this column adds its weight to the gap entry, which is shared
            // out further down.
            d.column_weights[c][residue(s, c)] += weight[s];
            if (residue(s, c) != kPSIGap)
                d.gapless[c] += weight[s];
        }
    }
    // The weight of the gaps is spread over the residues in proportion to their background.
    // Columns where the query is X keep their gap weight as it is.
    for (uint32_t c = 0; c < len; ++c) {
        if (msa->num_matching_seqs[c] <= m || msa->query[c] == kPSIResidueX)
            continue;
        for (int r = 0; r < kPSIAlphabetSize; ++r)
            if (background[r] > 1e-4)
                d.column_weights[c][r] += background[r] * d.column_weights[c][kPSIGap];
        // Cleared last, since the loop above still multiplies by it for each residue.
        d.column_weights[c][kPSIGap] = 0.0;
    }
    return d;
}

// A family alignment in the text form of MakeMsa: members with substitutions,
// some cut to fragments, some with gaps and unaligned stretches.
std::vector<std::string> RaggedFamily(std::mt19937& rng, int length, int members,
                                      int fragment_percent, int gap_percent,
                                      int unaligned_percent, int query_x)
{
    // Letters are drawn with the raw generator output and a remainder. The C++ standard fixes that
    // output, so a seed gives the same rows with any library, which the standard distributions do
    // not promise.
    const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
    std::string query;
    for (int c = 0; c < length; ++c)
        query += letters[rng() % 20];
    // The same position can be drawn twice, so query_x is an upper limit for the number of X
    // columns.
    for (int i = 0; i < query_x; ++i)
        query[rng() % length] = 'X';
    std::vector<std::string> rows{query};
    for (int s = 0; s < members; ++s) {
        std::string r = query;
        // An X of the query is replaced in every member, so members contain no X themselves. Other
        // letters are redrawn in 40 of 100 cases, and as 1 draw in 20 returns the old letter about
        // 38 in 100 really differ.
        for (char& ch : r)
            if (ch == 'X' || rng() % 100 < 40)
                ch = letters[rng() % 20];
        if (static_cast<int>(rng() % 100) < fragment_percent) {
            // The start lies in the first half and the end at or after the middle, so a fragment
            // is never empty. With length 60 the start is in 0 to 29 and the end in 30 to 59.
            const int from = rng() % (length / 2), to = length / 2 + rng() % (length / 2);
            for (int c = 0; c < length; ++c)
                if (c < from || c > to)
                    r[c] = '.';
        }
        // The first and last columns are left alone, so no row begins or ends the alignment with a
        // gap. The inner ends of a fragment may still become gaps.
        for (int c = 1; c + 1 < length; ++c) {
            if (r[c] == '.')
                continue;
            if (static_cast<int>(rng() % 100) < gap_percent)
                r[c] = '-';
            else if (static_cast<int>(rng() % 100) < unaligned_percent)
                r[c] = static_cast<char>(tolower(r[c]));
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

// Runs the engine's weight step and the direct sum on random families with fragments, gaps,
// unaligned stretches and X, and demands equal results. A shortcut in the engine that adds the
// same terms in another order can fail here although its result is mathematically right.
TEST(PssmAlignment, WeightsOfRaggedAlignmentsEqualTheDirectSum)
{
    // The weight step may share work between columns; every figure it leaves
    // must still be bit for bit the direct per-column sum.
    struct SCase {
        const char* name;
        // Length and members are counts, the next three are percentages for the generator, and the
        // last is the number of X draws for the query.
        int length, members, fragment, gap, unaligned, query_x;
        // Structure-group mode, in which a column with a single participating row is weighted as
        // well.
        bool nsg;
    } cases[] = {
        {"full-length members", 150, 12, 0, 0, 0, 0, false},
        {"fragments", 200, 12, 60, 0, 0, 0, false},
        {"internal gaps", 120, 10, 0, 5, 0, 0, false},
        {"unaligned stretches", 120, 10, 30, 0, 4, 0, false},
        {"X in the query", 100, 8, 40, 3, 0, 4, false},
        {"everything, structure-group mode", 180, 15, 50, 3, 2, 2, true},
        {"one member", 60, 1, 100, 5, 0, 0, false},
    };
    SBlock block;
    // One generator serves all cases in turn, so adding, removing or resizing a case changes the
    // rows of those after it.
    std::mt19937 rng(7);
    for (const SCase& t : cases) {
        SCOPED_TRACE(t.name);
        const auto rows = RaggedFamily(rng, t.length, t.members, t.fragment, t.gap, t.unaligned,
                                       t.query_x);
        // No purging, so the number of rows under test is the one named in the case.
        SInternal m(rows, false);
        _PSIAlignedBlock* b = _PSIAlignedBlockNew(t.length);
        ASSERT_EQ(_PSIComputeAlignmentBlocks(m.internal, b), 0);
        _PSISequenceWeights* w = _PSISequenceWeightsNew(m.internal->dimensions, block.sbp);
        EXPECT_EQ(_PSIComputeSequenceWeights(m.internal, b, t.nsg, w), 0);
        {
            // The limit is 0 in structure-group mode and 1 otherwise, so that a column with the
            // query alone is then weighted or skipped. The background is taken from the engine's
            // own weights, which leaves the weighting as the one thing compared.
            const SDirectWeights d = DirectWeights(m.internal, b, t.nsg ? 0 : 1, w->background);
            for (int c = 0; c < t.length; ++c) {
                ASSERT_EQ(w->participants[c], d.participants[c]) << c;
                // ASSERT_EQ on doubles asks for equal values, unlike ASSERT_DOUBLE_EQ, which would
                // let a difference of a few last places pass.
                ASSERT_EQ(w->column_sigma[c], d.column_sigma[c]) << c;
                ASSERT_EQ(w->gapless_weights[c], d.gapless[c]) << c;
                for (int r = 0; r < kPSIAlphabetSize; ++r)
                    ASSERT_EQ(w->column_weights[c][r], d.column_weights[c][r]) << c << " " << r;
                for (int h = 0; h < kPSIHistogramBins; ++h)
                    ASSERT_EQ(w->distinct_histogram[c][h], d.histogram[c][h]) << c << " " << h;
            }
        }
        _PSISequenceWeightsFree(w);
        _PSIAlignedBlockFree(b);
    }
}

TEST(PssmAlignment, BlocksWithPartialRowsAndX)
{
    // Row 1 covers columns 0..3, row 2 columns 2..5; the query's X at 3 shortens
    // every block that contains it.
    SInternal m({"ACDXFG", "WCDE..", "..DEWG"});
    _PSIAlignedBlock* b = _PSIAlignedBlockNew(6);
    ASSERT_EQ(_PSIComputeAlignmentBlocks(m.internal, b), 0);
    // A block is the overlap of the spans of the rows aligned in the column. Columns 2 and 3 hold
    // all three rows, so the overlap of 0 to 5, 0 to 3 and 2 to 5 is 2 to 3, while columns 4 and 5
    // have the query and row 2 and get 2 to 5.
    const int left[] = {0, 0, 2, 2, 2, 2}, right[] = {3, 3, 3, 3, 5, 5};
    // Sizes are the width of the block less its X column: 4 - 1 = 3 for columns 0 and 1 and 2 - 1
    // = 1 for column 2. Column 3, where the query itself is X, keeps its full 2.
    const uint32_t sizes[] = {3, 3, 1, 2, 3, 3};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(b->extents[c].left, left[c]) << c;
        EXPECT_EQ(b->extents[c].right, right[c]) << c;
        EXPECT_EQ(b->sizes[c], sizes[c]) << c;
    }
    _PSIAlignedBlockFree(b);
}

// Checks single weights by hand: two rows that share the weight, a column below the participant
// limit, a gap whose weight is redistributed, and null arguments.
TEST(PssmAlignment, WeightEdgeCases)
{
    SBlock block;
    {
        // Two participants that differ everywhere: 1/2 each.  Column 2 has only
        // the query: no weights, and the check skips it.
        SInternal m({"ACD", "WY.", }, false);
        _PSIAlignedBlock* b = _PSIAlignedBlockNew(3);
        _PSIComputeAlignmentBlocks(m.internal, b);
        _PSISequenceWeights* w = _PSISequenceWeightsNew(m.internal->dimensions, block.sbp);
        ASSERT_EQ(_PSIComputeSequenceWeights(m.internal, b, false, w), 0);
        EXPECT_DOUBLE_EQ(w->column_weights[0][Code('A')], 0.5);
        EXPECT_DOUBLE_EQ(w->column_weights[0][Code('W')], 0.5);
        EXPECT_EQ(w->participants[2], 0u);
        for (int r = 0; r < kPSIAlphabetSize; ++r)
            EXPECT_EQ(w->column_weights[2][r], 0.0);
        _PSISequenceWeightsFree(w);
        _PSIAlignedBlockFree(b);
    }
    {
        // An internal gap's weight is spread over the background.
        SInternal m({"ACD", "W-Y"}, false);
        _PSIAlignedBlock* b = _PSIAlignedBlockNew(3);
        _PSIComputeAlignmentBlocks(m.internal, b);
        _PSISequenceWeights* w = _PSISequenceWeightsNew(m.internal->dimensions, block.sbp);
        ASSERT_EQ(_PSIComputeSequenceWeights(m.internal, b, false, w), 0);
        EXPECT_EQ(w->column_weights[1][0], 0.0);
        const double* bg = w->background;
        EXPECT_NEAR(w->column_weights[1][Code('C')], 0.5 + 0.5 * bg[Code('C')], 1e-12);
        EXPECT_NEAR(w->column_weights[1][Code('L')], 0.5 * bg[Code('L')], 1e-12);
        EXPECT_NEAR(w->gapless_weights[1], 0.5, 1e-12);
        _PSISequenceWeightsFree(w);
        _PSIAlignedBlockFree(b);
    }
    EXPECT_EQ(_PSIComputeSequenceWeights(nullptr, nullptr, false, nullptr), PSIERR_BADPARAM);
}

// Runs the whole engine with diagnostics on the hand-made alignment and rebuilds each reported
// figure from the reference formulas.
TEST(PssmScores, TargetFrequenciesObservationsAndDiagnostics)
{
    SBlock block;
    const std::vector<std::string> rows = {"ACDE", "ACDF", "GWDF"};
    PSIMsa* msa = MakeMsa(rows);
    ZEVOvezoOptions* opts = Options();
    // A fixed pseudocount replaces the one derived from each column's entropy, which keeps the
    // mixture within reach of hand arithmetic.
    opts->pseudo_count = 10;
    PSIDiagnosticsRequest* req = PSIDiagnosticsRequestNewEx(true);
    // These two are not switched on by the request constructor, even when it is asked for the full
    // set.
    req->independent_observations = req->residue_frequencies = true;
    PSIMatrix* pssm = nullptr;
    PSIDiagnosticsResponse* d = nullptr;
    ASSERT_EQ(PSICreatePssmWithDiagnostics(msa, opts, block.sbp, req, &pssm, &d), 0);
    ASSERT_TRUE(pssm && d);

    // Returned memory belongs to the caller and is released with plain free, unlike the other
    // objects, which have their own functions.
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    const std::vector<double> w = ReferenceWeights(rows);
    for (int c = 0; c < 4; ++c) {
        // The block's 4 columns hold 2, 2, 1, 2 distinct residues; the first
        // (4 + 1) / 2 = 2 of them average 2.  E(2) = 2 - sum B^2 < 2 < E(3), so
        // the estimate (about 2.07) is capped at 3 participants - 1 = 2.
        EXPECT_DOUBLE_EQ(d->independent_observations[c], 2.0) << c;
        std::vector<double> f(kPSIAlphabetSize, 0.0);
        for (size_t s = 0; s < rows.size(); ++s)
            f[Code(rows[s][c])] += w[s];
        // The mixture here is (10 p g + 2 f) / 12, with the capped 2 observations as the weight of
        // the observed frequencies.
        const std::vector<double> t =
            ReferenceTargets(f, 10.0, 2.0, p, r->ratios, block.sbp->score_matrix->scores);
        for (int j = 0; j < kPSIAlphabetSize; ++j) {
            EXPECT_NEAR(d->frequency_ratios[c][j], t[j], 1e-12) << c << " " << j;
            EXPECT_NEAR(d->weighted_residue_freqs[c][j], f[j], 1e-12);
        }
        // Plain counts of residues per column, not weighted. They must match the response exactly,
        // next to the weighted frequencies tested above.
        uint32_t counts[kPSIAlphabetSize] = {0};
        for (auto& row : rows)
            counts[Code(row[c])]++;
        for (int j = 0; j < kPSIAlphabetSize; ++j)
            EXPECT_EQ(d->residue_freqs[c][j], counts[j]);
        EXPECT_EQ(d->num_matching_seqs[c], 3u);
        EXPECT_EQ(d->interval_sizes[c], 4u);
        // The block's sum of distinct residues, 7, and its 4 columns give the 7 / 4 used by the
        // next check. The factors after it are the gapless weight of 1 and the pseudocount of 10.
        EXPECT_EQ(d->sigma[c], 7.0);
        // (7 / 4 - 1) x 1 / 10
        EXPECT_NEAR(d->gapless_column_weights[c], 0.075, 1e-12);
        // Information content is the relative entropy in bits. Terms whose quotient is at or below
        // 1e-4 are dropped, which also keeps the logarithm away from 0.
        double info = 0.0;
        for (int j = 0; j < kPSIAlphabetSize; ++j)
            if (p[j] > 1e-4 && t[j] / p[j] > 1e-4)
                info += t[j] * log2(t[j] / p[j]);
        EXPECT_NEAR(d->information_content[c], info, 1e-12);
    }
    // The scaled matrix has about the ideal lambda: with four columns of
    // integer scores lambda moves in coarse steps.
    EXPECT_NEAR(pssm->ungapped_lambda, block.sbp->karlin_ideal->lambda,
                0.05 * block.sbp->karlin_ideal->lambda);
    EXPECT_GT(pssm->ungapped_kappa, 0.0);
    // The gapped lambda is handed through from the block unchanged, hence the exact comparison.
    // The gapped kappa is the ungapped one times the ratio of gapped to ideal K.
    EXPECT_EQ(pssm->lambda, block.sbp->karlin_gap_std[0]->lambda);
    EXPECT_NEAR(pssm->kappa, pssm->ungapped_kappa * block.sbp->karlin_gap_std[0]->k
                                 / block.sbp->karlin_ideal->k, 1e-12);
    // Conserved D scores above the matrix's own D-D.
    EXPECT_GT(pssm->scores[2][Code('D')], 0);
    EXPECT_GT(pssm->scores[2][Code('D')], pssm->scores[2][Code('W')]);

    free(p);
    _PSIMatrixFrequencyRatiosFree(r);
    PSIMatrixFree(pssm);
    PSIDiagnosticsResponseFree(d);
    PSIDiagnosticsRequestFree(req);
    ZEVOvezoOptionsFree(opts);
    PSIMsaFree(msa);
}

// Runs the stages one by one to reach the internal tables that the full engine call does not hand
// out.
TEST(PssmScores, EntropyPseudocountAndQueryOnlyColumns)
{
    // Column 3 has only the query aligned: 0 observations, pseudocount
    // 1000000 -> 30, no weights, so target frequencies 0 and the column takes
    // the matrix's row of E.  Column 0 uses its entropy pseudocount.
    SBlock block;
    SInternal m({"ACDE", "WCY.", "GCH."});
    _PSIAlignedBlock* b = _PSIAlignedBlockNew(4);
    _PSISequenceWeights* w = _PSISequenceWeightsNew(m.internal->dimensions, block.sbp);
    _PSIInternalPssmData* data = _PSIInternalPssmDataNew(4, kPSIAlphabetSize);
    ASSERT_EQ(_PSIValidateMSA(m.internal, false), 0);
    ASSERT_EQ(_PSIComputeAlignmentBlocks(m.internal, b), 0);
    ASSERT_EQ(_PSIComputeSequenceWeights(m.internal, b, false, w), 0);
    // The 0 in the pseudocount's place asks for a value of its own for each column, computed from
    // that column's entropy.
    ASSERT_EQ(_PSIComputeFreqRatios(m.internal, w, block.sbp, b, 0, false, data), 0);
    EXPECT_EQ(w->observations[3], 0.0);
    EXPECT_EQ(w->observations[0], 2.0);  // capped at 3 participants - 1
    EXPECT_EQ(data->column_pseudocounts[3], 30.0);
    for (int j = 0; j < kPSIAlphabetSize; ++j)
        EXPECT_EQ(data->target_freqs[3][j], 0.0);

    // Entropy pseudocount of column 0 by hand from its weighted frequencies.
    const double* B = nullptr;
    {
        // Static, because B is used after this inner block has ended and would otherwise point at
        // storage that is gone.
        static double bg[20];
        // Normalised row sums of the published BLOSUM62 joint probabilities.
        const double rows[20] = {0.0741, 0.0516, 0.0445, 0.0536, 0.0246, 0.0340, 0.0543,
                                 0.0741, 0.0262, 0.0679, 0.0988, 0.0579, 0.0249, 0.0473,
                                 0.0387, 0.0573, 0.0507, 0.0132, 0.0321, 0.0729};
        // The rounded row sums add up to 0.9987 and not 1, so they are normalised before they
        // serve as background.
        double total = 0;
        for (double x : rows)
            total += x;
        for (int i = 0; i < 20; ++i)
            bg[i] = rows[i] / total;
        B = bg;
    }
    // Must list the residues in the same order as the row sums above, because both are read with
    // the same index.
    const char* order = "ARNDCQEGHILKMFPSTWYV";
    const double n = w->observations[0];
    double a[20], sum = 0.0;
    // Two observations are mixed with 5.5 counts of background. Column 0 has no gap and its
    // weights add up to 1, so the total is 2 + 5.5 = 7.5.
    for (int k = 0; k < 20; ++k)
        sum += (a[k] = n * w->column_weights[0][Code(order[k])] + 5.5 * B[k]);
    // Relative entropy in nats of the mixed frequencies against the background. Shares at or below
    // 1e-4 are left out.
    double R = 0.0;
    for (int k = 0; k < 20; ++k)
        if (a[k] / sum > 1e-4)
            R += a[k] / sum * log(a[k] / sum / B[k]);
    // A column far from the background has a large R, so beta and the pseudocount get smaller. At
    // R = 1 beta is 0.0457 and the pseudocount 500 x 0.0457 / 0.9543, about 23.9.
    const double beta = 0.0457 / pow(R, 0.8);
    EXPECT_NEAR(data->column_pseudocounts[0], 500.0 * beta / (1.0 - beta), 1e-6);

    double* p = TOVIN_GetStandardAaProbabilities();
    ASSERT_EQ(_PSIConvertFreqRatiosToPSSM(data, m.internal->query, block.sbp, p), 0);
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    int** matrix = block.sbp->score_matrix->scores;
    const uint8_t E = Code('E');
    for (int j = 0; j < kPSIAlphabetSize; ++j) {
        EXPECT_EQ(data->score_rows[3][j], matrix[E][j]) << j;
        // At scale 200 the fallback row is taken from the ratios and not from the rounded matrix,
        // so it is finer than 200 times the score. For A against A it would be 786, where the
        // matrix's 4 gives 800.
        const int expected = r->ratios[E][j] != 0.0
            ? static_cast<int>(lround(log(r->ratios[E][j]) * 2 * 200 / log(2.0))) : kScoreMin;
        EXPECT_EQ(data->scaled_rows[3][j], expected) << j;
    }
    // An observed column: nint(ln(t / p) / lambda x 200); X and stop from the matrix.
    const double lambda = block.sbp->karlin_ideal->lambda;
    const uint8_t A = Code('A');
    EXPECT_EQ(data->scaled_rows[0][A],
              lround(log(data->target_freqs[0][A] / p[A]) / lambda * 200));
    EXPECT_EQ(data->scaled_rows[0][21], 200 * matrix[A][21]);
    EXPECT_EQ(data->scaled_rows[0][25], 200 * matrix[A][25]);
    EXPECT_EQ(data->scaled_rows[0][0], kScoreMin);
    free(p);
    _PSIMatrixFrequencyRatiosFree(r);
    _PSIInternalPssmDataFree(data);
    _PSISequenceWeightsFree(w);
    _PSIAlignedBlockFree(b);
}

namespace {

// Real residues only, without X or gap, so none of the columns drops out of the scaling. The tests
// rely on its 66 letters, and a prefix of it must not ask for more.
const char* kLongQuery = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ";

// Maps letters as they stand, with no change of case and no terminator in the result.
std::vector<uint8_t> Encode(const char* text)
{
    std::vector<uint8_t> out;
    for (const char* p = text; *p; ++p)
        out.push_back(Code(*p));
    return out;
}

// Internal data whose scaled rows are `scale` x the matrix rows of the query.
_PSIInternalPssmData* MatrixRows(const TovinScoreBlk* sbp, const std::vector<uint8_t>& q,
                                 int scale)
{
    // The caller frees the result. The target frequencies are not filled in, as the scaling tests
    // work on the scores.
    _PSIInternalPssmData* d = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize);
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j) {
            const int s = sbp->score_matrix->scores[q[c]][j];
            // The lowest score marks a pair without a score. Multiplied, it would no longer
            // compare equal to the marker and would be taken for an ordinary value.
            d->scaled_rows[c][j] = s == kScoreMin ? kScoreMin : s * scale;
        }
    return d;
}

}  // namespace

TEST(PssmScores, ConversionScoresAreEachQuotientsLogOverLambda)
{
    // Every cell on its own, as a plain loop over them takes it: an odd
    // number of residues, X and stop columns, frequencies of 0, below and
    // above 1e-4, residues whose probability is 0, and a column of nothing
    // observed (the matrix's row).
    SBlock block;
    double* p = TOVIN_GetStandardAaProbabilities();
    const double lambda = block.sbp->karlin_ideal->lambda;
    int** m = block.sbp->score_matrix->scores;
    std::mt19937 rng(28);
    // 29 residues, one, and two: an odd count, the smallest profile, and one made up of X columns.
    // The column with nothing observed, index 3, exists in the first query alone.
    for (const char* query : {"MKTAYXAKQRQISFVKSHFSRQLEERLGW", "W", "XX"}) {
        SCOPED_TRACE(query);
        const std::vector<uint8_t> q = Encode(query);
        _PSIInternalPssmData* d = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize);
        for (size_t c = 0; c < q.size(); ++c)
            for (int j = 0; j < kPSIAlphabetSize; ++j) {
                // One fifth of the cells become 0 and another fifth 5e-5, just under the 1e-4
                // limit. The rest are drawn above it.
                const int kind = std::uniform_int_distribution<int>(0, 4)(rng);
                d->target_freqs[c][j] = c == 3 || kind == 0 ? 0.0
                                      : kind == 1           ? 5e-5
                                      : std::uniform_real_distribution<>(1e-4, 0.9)(rng);
            }
        // Filled with NaN, which equals nothing, so a quotient that the conversion fails to write
        // makes the comparison fail.
        std::vector<double> cells(q.size() * kPSIAlphabetSize, NAN);
        std::vector<double*> quotients;
        for (size_t c = 0; c < q.size(); ++c)
            quotients.push_back(&cells[c * kPSIAlphabetSize]);
        // The null takes the place of the logs, which this test does not ask for. The last
        // argument receives the quotients, one row pointer per column.
        ASSERT_EQ(_PSIConvertFreqRatiosToPSSM(d, q.data(), block.sbp, p, nullptr,
                                              quotients.data()),
                  0);
        for (size_t c = 0; c < q.size(); ++c) {
            for (int j = 0; j < kPSIAlphabetSize; ++j) {
                // Where the probability is 0 the quotient has no meaning, so those cells are not
                // compared.
                if (p[j] > 0.0) {
                    ASSERT_EQ(quotients[c][j], d->target_freqs[c][j] / p[j]) << c << " " << j;
                }
            }
            // Repeats the condition for falling back to the matrix's row: no residue with a usable
            // probability has a quotient other than 0.
            bool observed_any = false;
            for (int j = 0; j < kPSIAlphabetSize; ++j)
                observed_any |= p[j] > 1e-4 && d->target_freqs[c][j] / p[j] != 0.0;
            if (!observed_any)
                continue;  // the matrix's row, checked elsewhere
            for (int j = 0; j < kPSIAlphabetSize; ++j) {
                const double f = d->target_freqs[c][j];
                // The order of the branches matters. X and stop take the matrix's score when the
                // query residue has one for X, even if a frequency is present. Next comes the
                // logarithm of the quotient, and what is left has no score.
                int want = kScoreMin;
                if ((j == kPSIResidueX || j == kPSIStop) && m[q[c]][kPSIResidueX] != kScoreMin)
                    want = m[q[c]][j] * kPSIScaleFactor;
                else if (p[j] > 1e-4 && f / p[j] != 0.0)
                    want = _PSIClampedNint(std::log(f / p[j]) / lambda * kPSIScaleFactor);
                ASSERT_EQ(d->scaled_rows[c][j], want) << c << " " << j;
            }
        }
        _PSIInternalPssmDataFree(d);
    }
    free(p);
}

TEST(PssmScores, ConversionHandsBackTheLogsItTakes)
{
    // The rescoring's start ratios reuse these logs in place of their own:
    // each must be std::log of the same quotient, bit for bit, wherever a
    // frequency and its probability are above 1e-4, whatever the column
    // (an X query residue, a column of nothing observed, tiny frequencies).
    SBlock block;
    double* p = TOVIN_GetStandardAaProbabilities();
    std::mt19937 rng(26);
    const std::vector<uint8_t> q = Encode("MKTAYXAKQRQISFVKSHFSRQLEERLGW");
    _PSIInternalPssmData* with = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize);
    _PSIInternalPssmData* without = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize);
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j) {
            // The kind is drawn for each cell, also in column 7, where its value is not used.
            // Kinds 2 to 5 give an ordinary frequency.
            const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
            const double f = c == 7 ? 0.0  // nothing observed
                           : kind == 0 ? 0.0
                           : kind == 1 ? 5e-5
                                       : std::uniform_real_distribution<>(1e-4, 0.5)(rng);
            with->target_freqs[c][j] = without->target_freqs[c][j] = f;
        }
    std::vector<double> cells(q.size() * kPSIAlphabetSize, NAN);
    std::vector<double*> logs;
    for (size_t c = 0; c < q.size(); ++c)
        logs.push_back(&cells[c * kPSIAlphabetSize]);
    // The same conversion runs once with a place for the logs and once without, so the loops below
    // also show that asking for them changes no score.
    ASSERT_EQ(_PSIConvertFreqRatiosToPSSM(with, q.data(), block.sbp, p, logs.data()), 0);
    ASSERT_EQ(_PSIConvertFreqRatiosToPSSM(without, q.data(), block.sbp, p), 0);
    int checked = 0;
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j) {
            ASSERT_EQ(with->scaled_rows[c][j], without->scaled_rows[c][j]) << c << " " << j;
            ASSERT_EQ(with->score_rows[c][j], without->score_rows[c][j]) << c << " " << j;
            const double f = with->target_freqs[c][j];
            // These cells carry no promise about their log. They may still hold the NaN they were
            // filled with.
            if (j == kPSIResidueX || j == kPSIStop || !(f > 1e-4) || !(p[j] > 1e-4))
                continue;
            const double want = std::log(f / p[j]);
            // Compares the bytes, since == would treat 0.0 and -0.0 as the same value.
            EXPECT_EQ(std::memcmp(&logs[c][j], &want, sizeof want), 0) << c << " " << j;
            ++checked;
        }
    // Guards against a test that passes because the condition above skipped nearly every cell.
    EXPECT_GT(checked, 200);
    free(p);
    _PSIInternalPssmDataFree(with);
    _PSIInternalPssmDataFree(without);
}

TEST(PssmScores, UnzeroedTablesScoreAsZeroedOnes)
{
    // The rescoring's tables are not zeroed: conversion and scaling must
    // write every cell they hand on, whatever the tables held before.
    const std::vector<uint8_t> q = Encode(kLongQuery);
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    // Two blocks, because scaling stores its result in the block and the first run could otherwise
    // influence the second.
    SBlock zeroed_block, unzeroed_block;
    // The false asks for tables that are not cleared on allocation.
    _PSIInternalPssmData* unzeroed = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize, false);
    _PSIInternalPssmData* zeroed = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize);
    ASSERT_TRUE(zeroed && unzeroed);
    const size_t cells = q.size() * kPSIAlphabetSize;
    // Fills the tables with a nonzero pattern, so that the outcome does not hang on what the
    // allocator returned. Writing through row 0 over the size of the whole table relies on the
    // rows lying one after another in memory.
    memset(unzeroed->score_rows[0], 0x5a, cells * sizeof(int));
    memset(unzeroed->scaled_rows[0], 0x5a, cells * sizeof(int));
    std::mt19937 rng(5);
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j) {
            // The matrix's own targets, perturbed; column 3 observes nothing.
            const double f = c == 3 ? 0.0
                : r->ratios[q[c]][j] * p[j] * std::uniform_real_distribution<>(0.7, 1.3)(rng);
            zeroed->target_freqs[c][j] = unzeroed->target_freqs[c][j] = f;
        }
    ASSERT_EQ(_PSIConvertFreqRatiosToPSSM(zeroed, q.data(), zeroed_block.sbp, p), 0);
    ASSERT_EQ(_PSIConvertFreqRatiosToPSSM(unzeroed, q.data(), unzeroed_block.sbp, p), 0);
    // Compared before scaling as well, so that a difference can be traced to the conversion or to
    // the scaling.
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j)
            ASSERT_EQ(unzeroed->scaled_rows[c][j], zeroed->scaled_rows[c][j]) << c << " " << j;
    ASSERT_EQ(_OMBRAXScaleMatrix(q.data(), zeroed, zeroed_block.sbp, 32.0, false), 0);
    ASSERT_EQ(_OMBRAXScaleMatrix(q.data(), unzeroed, unzeroed_block.sbp, 32.0, false), 0);
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j)
            ASSERT_EQ(unzeroed->score_rows[c][j], zeroed->score_rows[c][j]) << c << " " << j;
    _PSIInternalPssmDataFree(zeroed);
    _PSIInternalPssmDataFree(unzeroed);
    _PSIMatrixFrequencyRatiosFree(r);
    free(p);
}

namespace {

// A profile of the first `length` residues of kLongQuery, its targets the
// matrix's perturbed, converted and scaled: its scores and ungapped lambda.
std::pair<std::vector<int>, double> s_ScaledProfile(size_t length)
{
    std::vector<uint8_t> q = Encode(kLongQuery);
    // Expects a length of at most 66. A larger one would append zeros, which are the gap code.
    q.resize(length);
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    SBlock block;
    _PSIInternalPssmData* d = _PSIInternalPssmDataNew(q.size(), kPSIAlphabetSize);
    // The fixed seed makes the profile depend on the length alone, and that is what lets two calls
    // with the same length be compared.
    std::mt19937 rng(11);
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j)
            d->target_freqs[c][j] =
                r->ratios[q[c]][j] * p[j] * std::uniform_real_distribution<>(0.7, 1.3)(rng);
    // Stays empty if the conversion or the scaling fails. The test checks for that, as two empty
    // results would compare equal.
    std::pair<std::vector<int>, double> out;
    if (_PSIConvertFreqRatiosToPSSM(d, q.data(), block.sbp, p) == 0
        && _OMBRAXScaleMatrix(q.data(), d, block.sbp, 32.0, false) == 0) {
        for (size_t c = 0; c < q.size(); ++c)
            out.first.insert(out.first.end(), d->score_rows[c], d->score_rows[c] + kPSIAlphabetSize);
        // Read before the block goes out of scope, since the lambda lives in it.
        out.second = block.sbp->karlin_psi[0]->lambda;
    }
    _PSIInternalPssmDataFree(d);
    _PSIMatrixFrequencyRatiosFree(r);
    free(p);
    return out;
}

}  // namespace

// The scaling's work rows outlive a profile: a thread that scaled shorter
// or longer profiles before scales one as a thread that scaled none.
TEST(PssmScaling, ScalingHangsNotOnTheProfilesBefore)
{
    // Growing and shrinking lengths alternate, so rows left over from a longer profile and rows
    // too short for the next one both occur.
    const std::vector<size_t> lengths = {12, strlen(kLongQuery), 5, 40, strlen(kLongQuery)};
    std::vector<std::pair<std::vector<int>, double>> fresh(lengths.size());
    // A new thread starts with new thread-local storage, so each of these results is free of
    // earlier profiles. Joining at once runs them one after another.
    for (size_t i = 0; i < lengths.size(); ++i)
        std::thread([&, i] { fresh[i] = s_ScaledProfile(lengths[i]); }).join();
    for (size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE("length " + std::to_string(lengths[i]));
        // These calls share one thread, so from the second on each finds the work rows that the
        // one before has left.
        const auto again = s_ScaledProfile(lengths[i]);
        ASSERT_FALSE(fresh[i].first.empty());
        EXPECT_EQ(again.first, fresh[i].first);
        EXPECT_EQ(again.second, fresh[i].second);
    }
}

TEST(PssmScaling, ScoreProbabilitiesByHand)
{
    SBlock block;
    double* p = TOVIN_GetStandardAaProbabilities();
    const uint8_t A = Code('A'), C = Code('C');
    // The middle column is X and is left out of both sums and count, hence the division by 2 and
    // not 3 in the probabilities below.
    const uint8_t query[] = {A, 21, C};
    int rows[3][kPSIAlphabetSize];
    for (int j = 0; j < kPSIAlphabetSize; ++j) {
        rows[0][j] = j == A ? 3 : -1;
        rows[1][j] = 50;  // an X position: left out
        rows[2][j] = j == C ? 4 : -2;
    }
    // A cell without a score must not become the observed minimum, which stays at -2.
    rows[2][0] = kScoreMin;
    int* pssm[3] = {rows[0], rows[1], rows[2]};
    Tovin_ScoreFreq* sfp = _PSIComputeScoreProbabilities(pssm, query, 3, p, block.sbp);
    ASSERT_TRUE(sfp);
    EXPECT_EQ(sfp->observed_min, -2);
    EXPECT_EQ(sfp->observed_max, 4);
    // Column A gives 3 for A alone, so that score has half of A's probability. The remaining
    // residues of the column score -1 and share the other half of 1 - p(A).
    EXPECT_NEAR(sfp->prob[3], p[A] / 2, 1e-15);
    EXPECT_NEAR(sfp->prob[-1], (1 - p[A]) / 2, 1e-12);
    EXPECT_NEAR(sfp->prob[4], p[C] / 2, 1e-15);
    EXPECT_NEAR(sfp->prob[-2], (1 - p[C]) / 2, 1e-12);
    EXPECT_NEAR(sfp->mean_score, (3 * p[A] - (1 - p[A]) + 4 * p[C] - 2 * (1 - p[C])) / 2, 1e-12);
    Tovin_ScoreFreqFree(sfp);
    // With no column left to count there is no distribution, and the result is null.
    const uint8_t only_x[] = {21};
    EXPECT_EQ(_PSIComputeScoreProbabilities(pssm, only_x, 1, p, block.sbp), nullptr);
    free(p);
}

TEST(PssmScaling, ScaleToTheIdealLambda)
{
    SBlock block;
    const std::vector<uint8_t> q = Encode(kLongQuery);
    double* p = TOVIN_GetStandardAaProbabilities();
    const double ideal = block.sbp->karlin_ideal->lambda;

    // Rows at twice the matrix's scale come back near the matrix itself.
    _PSIInternalPssmData* d = MatrixRows(block.sbp, q, 2 * kPSIScaleFactor);
    ASSERT_EQ(_PSIScaleMatrix(q.data(), p, d, block.sbp), 0);
    EXPECT_NEAR(block.sbp->karlin_psi[0]->lambda, ideal, 0.01 * ideal);
    // Counts the cells that end more than 1 away from the matrix. Rounding may move a score by one
    // step, but no further.
    int off = 0;
    for (size_t c = 0; c < q.size(); ++c)
        for (uint8_t r : trueCharPositions)
            off += abs(d->score_rows[c][r] - block.sbp->score_matrix->scores[q[c]][r]) > 1;
    EXPECT_EQ(off, 0);
    _PSIInternalPssmDataFree(d);

    // Only positive scores: no lambda, status -5.
    d = MatrixRows(block.sbp, q, kPSIScaleFactor);
    // The loop starts at 1 and leaves the gap column as it is. With each remaining score at 3 the
    // average is positive, and the equation for lambda has no solution.
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 1; j < kPSIAlphabetSize; ++j)
            d->scaled_rows[c][j] = 3 * kPSIScaleFactor;
    EXPECT_EQ(_PSIScaleMatrix(q.data(), p, d, block.sbp), PSIERR_POSITIVEAVGSCORE);
    EXPECT_EQ(_PSIScaleMatrix(nullptr, p, d, block.sbp), PSIERR_BADPARAM);
    _PSIInternalPssmDataFree(d);
    free(p);
}

TEST(PssmScaling, OmbraxScaling)
{
    SBlock block;
    const std::vector<uint8_t> q = Encode(kLongQuery);
    const double ideal = block.sbp->karlin_ideal->lambda;
    _PSIInternalPssmData* d = MatrixRows(block.sbp, q, kPSIScaleFactor);
    // The search items work directly on the tables of d: the scaling below changes d's rows
    // through them. So d has to outlive the items and is freed separately.
    Kappa_posSearchItems* pos =
        Kappa_posSearchItemsNew(q.size(), "BLOSUM62", d->scaled_rows, d->target_freqs);
    Kappa_compactSearchItems* compact = Kappa_compactSearchItemsNew(q.data(), q.size(), block.sbp);
    ASSERT_TRUE(pos && compact);
    EXPECT_EQ(compact->letters, 28);
    EXPECT_EQ(compact->ideal_lambda, ideal);
    const double f = 32.0;
    ASSERT_EQ(Kappa_ombraxScaling(pos, compact, true, block.sbp, f), 0);
    // The unit-scale working matrix has about the ideal lambda and the
    // private matrix is now at the scale of the factor.
    EXPECT_NEAR(block.sbp->karlin_psi[0]->lambda, ideal, 0.03 * ideal);
    // The bound is 17 for a factor of 32. The unit score is rounded by up to 1/2, which grows to
    // 16 at the larger scale, and 1 more covers the rounding of the large score.
    for (size_t c = 0; c < q.size(); ++c)
        for (uint8_t r : trueCharPositions)
            EXPECT_NEAR(d->scaled_rows[c][r], f * pos->scaled_matrix[c][r], f / 2 + 1) << c;
    EXPECT_EQ(d->scaled_rows[0][0], kScoreMin);

    // Without the search the factor is 1: the working matrix is the private
    // one at unit scale, the private one goes to the scale of f.
    const int before = d->scaled_rows[1][Code('K')];  // at scale f now
    ASSERT_EQ(Kappa_ombraxScaling(pos, compact, false, block.sbp, 2.0), 0);
    EXPECT_EQ(pos->scaled_matrix[1][Code('K')], lround(before / 200.0));
    EXPECT_EQ(d->scaled_rows[1][Code('K')], lround(before * 2.0 / 200.0));

    // A score range above 9999 is refused.
    d->scaled_rows[0][Code('A')] = 20000 * kPSIScaleFactor;
    EXPECT_EQ(Kappa_ombraxScaling(pos, compact, true, block.sbp, f), 1);
    Kappa_posSearchItemsFree(pos);
    Kappa_compactSearchItemsFree(compact);
    EXPECT_EQ(Kappa_posSearchItemsNew(3, "PAM30", nullptr, nullptr), nullptr);
    EXPECT_EQ(Kappa_posSearchItemsFree(nullptr), nullptr);

    // A matrix whose lambda cannot be found ends the search instead of widening forever.
    _PSIInternalPssmData* flat = MatrixRows(block.sbp, q, kPSIScaleFactor);
    // All scores negative: the average has the right sign, but no positive score exists and lambda
    // stays undefined at whatever factor is tried.
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 1; j < kPSIAlphabetSize; ++j)
            flat->scaled_rows[c][j] = -kPSIScaleFactor;
    pos = Kappa_posSearchItemsNew(q.size(), "BLOSUM62", flat->scaled_rows, flat->target_freqs);
    compact = Kappa_compactSearchItemsNew(q.data(), q.size(), block.sbp);
    EXPECT_EQ(Kappa_ombraxScaling(pos, compact, true, block.sbp, f), PSIERR_POSITIVEAVGSCORE);
    Kappa_posSearchItemsFree(pos);
    Kappa_compactSearchItemsFree(compact);
    _PSIInternalPssmDataFree(flat);
    _PSIInternalPssmDataFree(d);
}

namespace {

// The scaling's search for its factor with every score of every pass
// rescaled by the division itself, as a plain pass does it: the reference
// that the engine's passes must match bit for bit.
double ReferenceLambda(int** rows, const std::vector<uint8_t>& q, double fac, double divisor,
                       const double* probs, double guess, bool* too_wide)
{
    const int n = static_cast<int>(q.size());
    std::vector<int> v;
    // Deliberately crossed at the start, so low stays above high when no cell has a score, which
    // is what the check after the loops looks for.
    int low = kScoreMax, high = kScoreMin;
    for (int c = 0; c < n; ++c)
        for (uint8_t r : trueCharPositions) {
            const int s = rows[c][r];
            // The cast cuts towards zero and does not round. With f = 32 the divisor is 6.25, so a
            // score of 800 at factor 1.05 gives 134.4 and becomes 134. The clamp keeps the value
            // within the range of int.
            v.push_back(s == kScoreMin
                            ? kScoreMin
                            : static_cast<int>(std::max(-1e9, std::min(1e9, s * fac / divisor))));
            if (v.back() != kScoreMin) {
                low = std::min(low, v.back());
                high = std::max(high, v.back());
            }
        }
    if (low > high)
        return -1.0;
    // The flag is set here and not reset, so the caller has to clear it before the search. The -1
    // lets the search treat the pass as one without a lambda.
    if (high - low > 9999) {
        *too_wide = true;
        return -1.0;
    }
    // The table always reaches from at least -1 to 1, while the observed range set next holds the
    // real limits.
    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(std::min(low, -1), std::max(high, 1));
    sfp->observed_min = low;
    sfp->observed_max = high;
    // The 20 residues were stored in the same order for each column, so the remainder gives back
    // the residue. The division is by the full length, X columns included.
    for (size_t k = 0; k < v.size(); ++k)
        if (v[k] != kScoreMin)
            sfp->prob[v[k]] += probs[trueCharPositions[k % 20]] / n;
    sfp->mean_score = 0.0;
    for (int s = low; s <= high; ++s)
        sfp->mean_score += s * sfp->prob[s];
    const double lambda = Tovin_KarlinLambdaNR(sfp, guess);
    Tovin_ScoreFreqFree(sfp);
    return lambda;
}

// The bracket and the ten bisection steps; 0 on failure.
double ReferenceFactor(int** rows, const std::vector<uint8_t>& q, double f, const double* probs,
                       double target, double guess, bool* too_wide)
{
    // The divisor turns scores at scale 200 into scores at scale f, so the factor under search is
    // close to 1 for a matrix near its ideal scale.
    auto lambda_of = [&](double fac) {
        return ReferenceLambda(rows, q, fac, kPSIScaleFactor / f, probs, guess, too_wide);
    };
    double lambda = lambda_of(1.0);
    // Larger scores mean a smaller lambda. A lambda above the target therefore calls for a factor
    // above 1, and one below it for a factor under 1.
    const bool up = lambda > target;
    if (!up && !(lambda > 0.0))
        return 0.0;
    double low = up ? 1.0 : 0.95, high = up ? 1.05 : 1.0, factor = up ? high : low;
    // Moves the outer bound until lambda crosses the target. Each move doubles the distance from
    // 1: 1.05, 1.10, 1.20, 1.40. After 30 moves without a crossing the search gives up with 0.
    for (int moves = 0;; ++moves) {
        lambda = lambda_of(factor);
        if (!(lambda > target) && !(lambda > 0.0))
            return 0.0;
        if ((lambda > target) != up)
            break;
        if (moves == 30)
            return 0.0;
        factor = up ? (high = 2.0 * high - 1.0) : (low = 2.0 * low - 1.0);
    }
    // Ten halvings shrink the bracket by 1024, from a width of 0.05 to about 0.00005.
    for (int i = 0; i < 10; ++i) {
        factor = (low + high) / 2.0;
        (lambda_of(factor) > target ? low : high) = factor;
    }
    // The last midpoint tried, not the middle of the final bracket. The comparison at bit level
    // depends on that choice.
    return factor;
}

}  // namespace

TEST(PssmScaling, ClampedRoundingIsTheLibrarysNearestInteger)
{
    // Halves away from zero on both sides, signed zeros, the clamp's edges
    // and what lies beyond them (NaN clamps to the top).
    const double values[] = {0.5, -0.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                             0.0, -0.0, 1e9, -1e9, 1e9 - 0.5, -1e9 + 0.5, 3e12, -3e12,
                             HUGE_VAL, -HUGE_VAL, NAN, 123456.5, -123456.5};
    // The value just below one half must give 0, while adding 0.5 and cutting off would give 1
    // because the sum rounds up. For NaN the order of the arguments to min decides: the comparison
    // is false and the clamp's top is kept.
    for (double x : values)
        EXPECT_EQ(_PSIClampedNint(x), TOVIN_Nint(std::max(-1e9, std::min(1e9, x)))) << x;
}

TEST(PssmScaling, PassesMatchThePlainDivisionBitForBit)
{
    // Rows near the matrix's at scale 200 (its multiples of 25 make exact
    // quotients at the first pass's factor), with noise, missing scores and
    // X columns; the factors of the rescoring (32 and 3) and of 1.
    struct {
        size_t length;
        // Noise is drawn in units of 1/200 score and cut to a multiple of step: 399 with a step of
        // 25 becomes 375.
        int noise, step;
        double missing;
        double f;
        // Zero means none. 3000000 / 6.25 is 480000 and far beyond the limit of 9999, while 70000
        // at f = 1 is a score of 350 and gets through.
        int huge;  // one score far above the rest (3e6: the range is refused)
    } cases[] = {
        {1, 0, 1, 0.0, 32.0, 0},       {60, 0, 1, 0.0, 32.0, 0},
        {60, 150, 1, 0.0, 32.0, 0},    {300, 150, 1, 0.03, 32.0, 0},
        {120, 400, 25, 0.0, 3.0, 0},   {200, 150, 1, 0.01, 1.0, 0},
        {80, 150, 1, 0.0, 32.0, 3000000},
        // Scores spanning more than a table of them holds, not refused.
        {80, 150, 1, 0.02, 1.0, 70000},
        // Finer factors, whose passes land close to the target and are told
        // from the distinct scores or from the solver.
        {250, 150, 1, 0.0, 74.0, 0},   {150, 300, 1, 0.01, 100.0, 0},
    };
    SBlock block;
    double* probs = TOVIN_GetStandardAaProbabilities();
    std::mt19937 rng(20261220);
    const std::string letters = "ARNDCQEGHILKMFPSTWYVX";
    int scaled = 0;
    for (const auto& t : cases)
        for (int repeat = 0; repeat < 6; ++repeat) {
            std::vector<uint8_t> q;
            for (size_t c = 0; c < t.length; ++c)
                q.push_back(Code(letters[std::uniform_int_distribution<size_t>(
                    0, letters.size() - (repeat % 3 == 0 ? 1 : 2))(rng)]));
            _PSIInternalPssmData* d = MatrixRows(block.sbp, q, kPSIScaleFactor);
            for (size_t c = 0; c < t.length; ++c)
                for (uint8_t r : trueCharPositions) {
                    int& s = d->scaled_rows[c][r];
                    const int noise = std::uniform_int_distribution<int>(-t.noise, t.noise)(rng);
                    s += t.step * (noise / t.step);
                    if (std::uniform_real_distribution<>(0, 1)(rng) < t.missing)
                        s = kScoreMin;
                }
            if (t.huge)
                d->scaled_rows[t.length / 2][trueCharPositions[3]] = t.huge;
            // The scaling overwrites the rows in place, so the originals are kept for the
            // reference search, for restoring them before the second run and for the final
            // comparison.
            std::vector<int> before(t.length * kPSIAlphabetSize);
            for (size_t c = 0; c < t.length; ++c)
                std::copy(d->scaled_rows[c], d->scaled_rows[c] + kPSIAlphabetSize,
                          before.begin() + c * kPSIAlphabetSize);
            std::vector<int*> before_rows;
            for (size_t c = 0; c < t.length; ++c)
                before_rows.push_back(&before[c * kPSIAlphabetSize]);

            // Scores that are f times as large have a lambda f times as small, so the ideal lambda
            // is divided by f. The same value serves as the first guess of the solver.
            const double target = block.sbp->karlin_ideal->lambda / t.f;
            const double guess = block.sbp->karlin_ideal->lambda / t.f;
            bool too_wide = false;
            const double factor =
                ReferenceFactor(before_rows.data(), q, t.f, probs, target, guess, &too_wide);
            const std::string where = "length " + std::to_string(t.length) + " noise "
                                      + std::to_string(t.noise) + " f "
                                      + std::to_string(t.f) + " repeat "
                                      + std::to_string(repeat);
            for (bool with_k : {true, false}) {
                SBlock own;
                // Puts the unscaled rows back, since the run with K has changed them.
                for (size_t c = 0; c < t.length; ++c)
                    std::copy(before_rows[c], before_rows[c] + kPSIAlphabetSize,
                              d->scaled_rows[c]);
                Kappa_posSearchItems* pos = Kappa_posSearchItemsNew(
                    q.size(), "BLOSUM62", d->scaled_rows, d->target_freqs);
                Kappa_compactSearchItems* compact =
                    Kappa_compactSearchItemsNew(q.data(), q.size(), own.sbp);
                const int status = Kappa_ombraxScaling(pos, compact, true, own.sbp, t.f, with_k);
                // The width flag is tested first, because a refused range usually leaves the
                // reference factor at 0 too and would be taken for a missing lambda.
                if (too_wide) {
                    EXPECT_EQ(status, 1) << where;
                } else if (factor == 0.0) {
                    EXPECT_EQ(status, PSIERR_POSITIVEAVGSCORE) << where;
                } else {
                    ASSERT_EQ(status, 0) << where;
                    ++scaled;
                    for (size_t c = 0; c < t.length; ++c)
                        for (int j = 0; j < kPSIAlphabetSize; ++j) {
                            const int s = before_rows[c][j];
                            const auto nint = [](double x) {
                                return static_cast<int>(
                                    TOVIN_Nint(std::max(-1e9, std::min(1e9, x))));
                            };
                            // The unit-scale matrix: the original score times the factor, divided
                            // by 200 and rounded.
                            ASSERT_EQ(pos->scaled_matrix[c][j],
                                      s == kScoreMin ? kScoreMin : nint(s * factor / 200.0))
                                << where << " column " << c;
                            // The same score at scale f. The quotient f / 200 is formed first, and
                            // another grouping could round differently in the last bit.
                            ASSERT_EQ(d->scaled_rows[c][j],
                                      s == kScoreMin ? kScoreMin
                                                     : nint(s * factor * (t.f / 200.0)))
                                << where << " column " << c;
                        }
                    // K only when asked for; the rest of the block is the same.
                    SBlock full;
                    // Computes the statistics afresh from the finished matrix in an untouched
                    // block, as the measure for the block that the scaling has filled.
                    ASSERT_EQ(_PSIUpdateLambdaK(pos->scaled_matrix, q.data(), q.size(), probs,
                                                full.sbp), 0);
                    const Tovin_KarlinBlk& got = *own.sbp->karlin_psi[0];
                    const Tovin_KarlinBlk& want = *full.sbp->karlin_psi[0];
                    EXPECT_EQ(got.lambda, want.lambda) << where;
                    EXPECT_EQ(got.h, want.h) << where;
                    EXPECT_EQ(got.k, with_k ? want.k : own.sbp->karlin_ideal->k) << where;
                    EXPECT_EQ(own.sbp->karlin_gap_psi[0]->k,
                              with_k ? full.sbp->karlin_gap_psi[0]->k
                                     : own.sbp->karlin_gap_std[0]->k) << where;
                }
                Kappa_posSearchItemsFree(pos);
                Kappa_compactSearchItemsFree(compact);
            }
            _PSIInternalPssmDataFree(d);
        }
    // Of the 120 runs the 12 with the huge score are refused, so 108 is the most that can be
    // reached. The bound ensures that the cell comparisons were not mostly skipped.
    EXPECT_GE(scaled, 60);  // most of the table scales
    free(probs);
}

// Checks that bad arguments give the right status, that output pointers come back null after a
// failure, and which fields the diagnostics request and response carry.
TEST(PssmEngine, ArgumentsAndAlignmentErrors)
{
    SBlock block;
    ZEVOvezoOptions* opts = Options();
    PSIMsa* msa = MakeMsa({"ACDE", "ACWF"});
    // Gives the output pointer a value other than null, so the null found after the failed call
    // must have been written by the engine.
    PSIMatrix sentinel = {};
    PSIMatrix* pssm = &sentinel;  // must come back null
    EXPECT_EQ(PSICreatePssm(msa, opts, nullptr, &pssm), PSIERR_BADPARAM);
    EXPECT_EQ(pssm, nullptr);
    EXPECT_EQ(PSICreatePssm(nullptr, opts, block.sbp, &pssm), PSIERR_BADPARAM);
    EXPECT_EQ(PSICreatePssm(msa, nullptr, block.sbp, &pssm), PSIERR_BADPARAM);
    EXPECT_EQ(PSICreatePssm(msa, opts, block.sbp, nullptr), PSIERR_BADPARAM);
    msa->data[1][2].residue = 40;  // outside the alphabet
    EXPECT_EQ(PSICreatePssm(msa, opts, block.sbp, &pssm), PSIERR_BADPARAM);
    PSIMsaFree(msa);

    msa = MakeMsa({"A-DE", "ACWF"});
    PSIDiagnosticsRequest* full = PSIDiagnosticsRequestNewEx(true);
    PSIDiagnosticsResponse unset = {};
    PSIDiagnosticsResponse* diag = &unset;
    EXPECT_EQ(PSICreatePssmWithDiagnostics(msa, opts, block.sbp, full, &pssm, &diag),
              PSIERR_GAPINQUERY);
    EXPECT_EQ(pssm, nullptr);
    EXPECT_EQ(diag, nullptr);
    PSIDiagnosticsRequestFree(full);
    // The alignment just refused for the gap in its query is accepted in this mode, which
    // validates less.
    opts->nsg_compatibility_mode = true;
    EXPECT_EQ(PSICreatePssm(msa, opts, block.sbp, &pssm), 0);
    ASSERT_TRUE(pssm);
    EXPECT_EQ(pssm->ncols, 4u);
    EXPECT_EQ(pssm->nrows, 28u);
    pssm = PSIMatrixFree(pssm);
    PSIMsaFree(msa);
    // Without full validation, rows that begin or end with a gap leave open
    // block bounds; the weights must stay inside the alignment.
    msa = MakeMsa({"ACDEFG", "-CDEW-", "--YEFG"});
    EXPECT_EQ(PSICreatePssm(msa, opts, block.sbp, &pssm), 0);
    pssm = PSIMatrixFree(pssm);
    PSIMsaFree(msa);
    // The options are shared with the case below, which needs the normal mode again.
    opts->nsg_compatibility_mode = false;

    // A matrix without frequency ratios cannot be used.
    SBlock pam("PAM30", 9, 1);
    msa = MakeMsa({"ACDE", "ACWF"});
    EXPECT_EQ(PSICreatePssm(msa, opts, pam.sbp, &pssm), PSIERR_NOFREQRATIOS);
    EXPECT_EQ(pssm, nullptr);
    PSIMsaFree(msa);
    ZEVOvezoOptionsFree(opts);

    PSIDiagnosticsRequest* r = PSIDiagnosticsRequestNewEx(false);
    const PSIDiagnosticsRequest only_ratios = {false, false, false, true, false,
                                               false, false, false, false};
    // A bytewise comparison works because the request consists of flags alone, which leave no
    // padding between them.
    EXPECT_EQ(memcmp(r, &only_ratios, sizeof *r), 0);
    PSIDiagnosticsResponse* d = PSIDiagnosticsResponseNew(5, 28, r);
    ASSERT_TRUE(d);
    // The response allocates just the tables asked for, so a reader has to test a pointer before
    // using it.
    EXPECT_TRUE(d->frequency_ratios && !d->information_content && !d->residue_freqs);
    PSIDiagnosticsResponseFree(d);
    EXPECT_EQ(PSIDiagnosticsRequestFree(r), 0);
    r = PSIDiagnosticsRequestNewEx(true);
    EXPECT_TRUE(r->information_content && r->weighted_residue_frequencies && r->column_sigma
                && r->gapless_column_weights && r->interval_sizes && r->num_matching_seqs);
    EXPECT_FALSE(r->residue_frequencies || r->independent_observations);
    PSIDiagnosticsRequestFree(r);
    EXPECT_EQ(PSIDiagnosticsResponseNew(5, 28, nullptr), nullptr);
    EXPECT_EQ(PSIDiagnosticsResponseFree(nullptr), nullptr);
    EXPECT_EQ(PSIMsaNew(nullptr), nullptr);
    EXPECT_EQ(PSIMsaFree(nullptr), nullptr);
    EXPECT_EQ(PSIMatrixFree(nullptr), nullptr);
}

TEST(PssmEngine, FromFrequencyRatios)
{
    SBlock block;
    const std::vector<uint8_t> q = Encode(kLongQuery);
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    // Target frequencies p(j) x r(q, j): the matrix's own implied targets.
    double** t = _PSIAllocate<double>(q.size(), kPSIAlphabetSize);
    // By construction each column's quotient t / p is the matrix's ratio, so the profile should
    // score like the matrix and its lambda come out near the ideal.
    for (size_t c = 0; c < q.size(); ++c)
        for (int j = 0; j < kPSIAlphabetSize; ++j)
            t[c][j] = p[j] > 1e-4 ? p[j] * r->ratios[q[c]][j] : 0.0;
    PSIMatrix* pssm = nullptr;
    ASSERT_EQ(PSICreatePssmFromFrequencyRatios(q.data(), q.size(), block.sbp, t, 1.0, &pssm), 0);
    const double ideal = block.sbp->karlin_ideal->lambda;
    EXPECT_NEAR(pssm->ungapped_lambda, ideal, 0.01 * ideal);
    pssm = PSIMatrixFree(pssm);
    ASSERT_EQ(PSICreatePssmFromFrequencyRatios(q.data(), q.size(), block.sbp, t, 10.0, &pssm), 0);
    EXPECT_NEAR(pssm->ungapped_lambda, ideal, 0.03 * ideal);
    // At scale 10 the scores are about ten times those of scale 1.
    EXPECT_GT(pssm->scores[0][Code('M')], 30);
    pssm = PSIMatrixFree(pssm);

    // A column with nothing observed needs the matrix's ratios.
    SBlock pam("PAM30", 9, 1);
    // An empty column takes its scores from the matrix's ratios, and PAM30 has none here, so the
    // call must fail and leave the output null.
    for (int j = 0; j < kPSIAlphabetSize; ++j)
        t[3][j] = 0.0;
    EXPECT_EQ(PSICreatePssmFromFrequencyRatios(q.data(), q.size(), pam.sbp, t, 1.0, &pssm),
              PSIERR_NOFREQRATIOS);
    EXPECT_EQ(pssm, nullptr);
    EXPECT_EQ(PSICreatePssmFromFrequencyRatios(q.data(), q.size(), nullptr, t, 1.0, &pssm),
              PSIERR_BADPARAM);
    _PSIDeallocate(t, q.size());
    _PSIMatrixFrequencyRatiosFree(r);
    free(p);
}

// Builds a profile from a conserved domain's frequencies and observation counts in place of
// aligned sequences, then feeds in malformed domain data.
TEST(PssmEngine, ConservedDomainObservations)
{
    SBlock block;
    const std::vector<uint8_t> q = Encode("ACDE");
    PSIMsaDimensions dims = {4, 1};
    std::vector<std::vector<double>> freqs(4, std::vector<double>(kPSIAlphabetSize, 0.0));
    // The cells point into data, and data points into freqs, so the vectors get their full size at
    // once and must not grow afterwards.
    std::vector<PSICdMsaCellData> data(4);
    std::vector<PSICdMsaCell> row(4);
    const char* domain = "ACWF";  // column 0 and 1 agree with the query
    for (int c = 0; c < 4; ++c) {
        freqs[c][Code(domain[c])] = 1.0;
        data[c] = {freqs[c].data(), 5.0};
        row[c] = {1, &data[c]};
    }
    PSICdMsaCell* rows[1] = {row.data()};
    PSICdMsa cd = {const_cast<uint8_t*>(q.data()), &dims, rows};
    ZEVOvezoOptions* opts = Options();
    opts->pseudo_count = 10;
    PSIDiagnosticsRequest* req = PSIDiagnosticsRequestNewEx(true);
    req->independent_observations = true;
    PSIMatrix* pssm = nullptr;
    PSIDiagnosticsResponse* d = nullptr;
    ASSERT_EQ(PSICreatePssmFromKVX(&cd, opts, block.sbp, req, &pssm, &d), 0);
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    for (int c = 0; c < 4; ++c) {
        // Agreeing columns: frequencies 1, 5 observations.  Others: the query
        // residue is added once, 5/6 and 1/6 over 6 observations.
        const bool agree = Code(domain[c]) == q[c];
        std::vector<double> f(kPSIAlphabetSize, 0.0);
        f[Code(domain[c])] = agree ? 1.0 : 5.0 / 6;
        if (!agree)
            f[q[c]] = 1.0 / 6;
        const double obs = agree ? 5.0 : 6.0;
        EXPECT_DOUBLE_EQ(d->independent_observations[c], obs) << c;
        // One observation is taken off before mixing. An agreeing column uses 4, giving (10 p g +
        // 4 f) / 14, and the others use 5.
        const std::vector<double> t =
            ReferenceTargets(f, 10.0, obs - 1, p, r->ratios, block.sbp->score_matrix->scores);
        for (int j = 0; j < kPSIAlphabetSize; ++j) {
            EXPECT_NEAR(d->weighted_residue_freqs[c][j], f[j], 1e-12) << c << " " << j;
            EXPECT_NEAR(d->frequency_ratios[c][j], t[j], 1e-12) << c << " " << j;
        }
    }
    PSIMatrixFree(pssm);
    PSIDiagnosticsResponseFree(d);

    // Malformed domain data.
    struct { const char* what; double freq; double obs; uint8_t query0; int status; } bad[] = {
        {"frequencies not summing to 1", 0.9, 5.0, q[0], PSIERR_BADPROFILE},
        {"no observations", 1.0, 0.0, q[0], PSIERR_BADPROFILE},
        {"gap in the query", 1.0, 5.0, 0, PSIERR_GAPINQUERY},
    };
    // Each case sets both the frequency and the observations, so nothing carries over from the one
    // before. The other three columns stay valid.
    for (auto& b : bad) {
        freqs[0][Code(domain[0])] = b.freq;
        data[0].observations = b.obs;
        std::vector<uint8_t> query = q;
        query[0] = b.query0;
        // Points at a vector that ends with this iteration, so it is set again each time and the
        // structure is not used after the loop.
        cd.query = query.data();
        EXPECT_EQ(PSICreatePssmFromKVX(&cd, opts, block.sbp, nullptr, &pssm, nullptr), b.status)
            << b.what;
        // The pointer still held the freed matrix from above before the first of these calls, so
        // the engine has to clear it without reading what it points to.
        EXPECT_EQ(pssm, nullptr);
    }
    EXPECT_EQ(PSICreatePssmFromKVX(nullptr, opts, block.sbp, nullptr, &pssm, nullptr),
              PSIERR_BADPARAM);
    free(p);
    _PSIMatrixFrequencyRatiosFree(r);
    PSIDiagnosticsRequestFree(req);
    ZEVOvezoOptionsFree(opts);
}
