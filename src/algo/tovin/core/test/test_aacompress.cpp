/*
 * Checks the reduced protein alphabets: which compressed letter each residue maps to, how residues
 * score against compressed letters, and when no alphabet can be made. Each alphabet is built from
 * a score block that carries just a matrix name, with no matrix filled in. The caller frees the
 * alphabet and the block separately.
 */
#include <algo/tovin/core/tovin_aacompress.hpp>

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;

namespace {

struct SNamedBlock {
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    explicit SNamedBlock(const char* name) { sbp->name = strdup(name); }
    ~SNamedBlock() { TovinScoreBlkFree(sbp); }
};

// The cast keeps a negative char from indexing before the table.
int s_Code(char c) { return AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(c)]; }

}  // namespace

TEST(CompressedAlphabet, LettersOfTheTwoSizes)
{
    SNamedBlock b("BLOSUM62");
    const struct {
        int size;
        const char* residues;
        int letter;
    } cases[] = {
        {10, "IJLMV", 0}, {10, "AST", 1}, {10, "BDENZ", 2}, {10, "W", 9}, {10, "-XU*O", 10},
        {15, "ST", 0}, {15, "IJV", 1}, {15, "A", 5}, {15, "W", 14}, {15, "-XU*O", 15},
        {7, "ST", 0},  // any size but 10 is the 15-letter alphabet
    };
    for (const auto& c : cases) {
        SCompressedAlphabet* a = SCompressedAlphabetNew(b.sbp, c.size, 1.0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->compressed_size, c.size == 10 ? 10 : 15);
        // A residue outside the alphabet maps to the alphabet's size, 10 or 15, one past the last
        // real letter.
        for (const char* r = c.residues; *r; ++r)
            EXPECT_EQ(a->compress_table[s_Code(*r)], c.letter) << c.size << " " << *r;
        SCompressedAlphabetFree(a);
    }
}

TEST(CompressedAlphabet, ScoresAgainstLetters)
{
    SNamedBlock b("BLOSUM62");
    SCompressedAlphabet* a = SCompressedAlphabetNew(b.sbp, 10, 10.0);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->matrix->ncols, 28u);
    ASSERT_EQ(a->matrix->nrows, 10u);
    // The first index is the residue code, up to ncols, and the second the compressed letter, up
    // to nrows.
    int** s = a->matrix->scores;
    // A one-member letter scores ln(ratio) x scale / lambda (lambda 0.3176).
    EXPECT_EQ(s[s_Code('W')][9], 114);
    EXPECT_EQ(s[s_Code('C')][8], 94);
    // The gap code has no ratios: every letter scores the minimum.
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(s[0][g], kScoreMin);
    EXPECT_GT(s[s_Code('A')][1], s[s_Code('A')][9]);
    EXPECT_GT(s[s_Code('L')][0], s[s_Code('L')][2]);
    SCompressedAlphabetFree(a);
    EXPECT_EQ(SCompressedAlphabetFree(nullptr), nullptr);
}

TEST(CompressedAlphabet, NullWithoutLambdaOrRatios)
{
    for (const char* name : {"BLOSUM100", "IDENTITY"}) {
        SNamedBlock b(name);
        EXPECT_EQ(SCompressedAlphabetNew(b.sbp, 10, 1.0), nullptr) << name;
    }
    // Built by hand because SNamedBlock would pass a null name to strdup.
    TovinScoreBlk* unnamed = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    EXPECT_EQ(SCompressedAlphabetNew(unnamed, 15, 1.0), nullptr);
    TovinScoreBlkFree(unnamed);
    EXPECT_EQ(SCompressedAlphabetNew(nullptr, 15, 1.0), nullptr);
}
