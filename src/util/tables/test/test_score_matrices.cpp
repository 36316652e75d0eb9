/*
 * Checks the score matrices from name lookup to the unpacked table. The tests compare single
 * scores with fixed numbers, check properties that hold for a whole matrix, and finally match
 * VORNSM_Unpack against VORNSM_GetScore for each pair of indices.
 */
#include <util/tables/score_matrices.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vorn;

TEST(ScoreMatrices, NamesFoundAndRefused)
{
    // Covers mixed case, numbers that are cut short, extended or unknown, and bare prefixes.
    // "identityXYZ" is accepted because that name is matched by its start only, while "BLOSUM62x"
    // must fail.
    struct { const char* name; const VORNSM_PackedMatrix* want; } cases[] = {
        {"BLOSUM62", &VORNSM_Blosum62}, {"blosum62", &VORNSM_Blosum62},
        {"BlOsUm62", &VORNSM_Blosum62}, {"BLOSUM45", &VORNSM_Blosum45},
        {"blosum50", &VORNSM_Blosum50}, {"BLOSUM80", &VORNSM_Blosum80},
        {"BLOSUM90", &VORNSM_Blosum90}, {"PAM250", &VORNSM_Pam250},
        {"pam30", &VORNSM_Pam30}, {"Pam70", &VORNSM_Pam70},
        {"identity", &VORNSM_Identity}, {"IDENTITY", &VORNSM_Identity},
        {"identityXYZ", &VORNSM_Identity},
        {"BLOSUM62x", nullptr}, {"BLOSUM6", nullptr}, {"blosum70", nullptr},
        {"BLOSUM", nullptr}, {"PAM120", nullptr}, {"PAM", nullptr},
        {"ident", nullptr}, {"", nullptr}, {"X62", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VORNSM_GetStandardMatrix(c.name), c.want) << c.name;
    EXPECT_EQ(VORNSM_GetStandardMatrix(nullptr), nullptr);
}

TEST(ScoreMatrices, PublishedValuesAndOwnRules)
{
    const VORNSM_PackedMatrix* b62 = &VORNSM_Blosum62;
    // Numbers below 29 are residue codes: 1 and 20 stand for 'A' and 'W', so that row expects the
    // same -3 as 'a' with 'w'. Code 24 is 'U', which has no row in the matrix and therefore gets
    // the default of -4, as '-' does.
    struct { const VORNSM_PackedMatrix* m; int a, b, want; } cases[] = {
        {b62, 'A', 'A', 4}, {b62, 'W', 'W', 11}, {b62, 'X', 'X', -1},
        {b62, '*', '*', 1}, {b62, 'A', '*', -4}, {b62, 'A', '-', -4},
        {b62, 'a', 'w', -3}, {b62, 1, 20, -3}, {b62, 'J', 'J', 3},
        {b62, 'J', 'L', 3}, {b62, 'X', 'A', -1}, {b62, 'X', '*', -4},
        {b62, 'U', 'U', -4}, {b62, 24, 24, -4},
        // hand-copied from the published tables
        {&VORNSM_Pam30, 'W', 'W', 13}, {&VORNSM_Pam30, 'W', 'E', -17},
        {&VORNSM_Pam30, 'A', '*', -17}, {&VORNSM_Blosum80, 'W', 'Y', 2},
        {&VORNSM_Blosum80, 'W', 'D', -6}, {&VORNSM_Pam250, 'B', 'D', 3},
        {&VORNSM_Pam250, 'B', 'W', -5}, {&VORNSM_Pam250, 'J', 'L', 5},
        {&VORNSM_Identity, 'X', 'X', -5}, {&VORNSM_Identity, '*', '*', 9},
        {&VORNSM_Identity, 'A', 'A', 9}, {&VORNSM_Identity, 'A', 'C', -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VORNSM_GetScore(c.m, c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(ScoreMatrices, EveryMatrixSymmetricWithDefaultAsMinimum)
{
    const VORNSM_PackedMatrix* all[] = {
        &VORNSM_Blosum45, &VORNSM_Blosum50, &VORNSM_Blosum62, &VORNSM_Blosum80,
        &VORNSM_Blosum90, &VORNSM_Pam30, &VORNSM_Pam70, &VORNSM_Pam250, &VORNSM_Identity};
    // Listed in the same order as the matrices above, since both arrays share the index m.
    const int defaults[] = {-5, -5, -4, -6, -6, -17, -11, -8, -5};
    for (size_t m = 0; m < 9; ++m) {
        // Must hold before the loops run, because they rely on 25 symbols to a row.
        ASSERT_STREQ(all[m]->symbols, "ARNDCQEGHILKMFPSTWYVBJZX*");
        EXPECT_EQ(all[m]->default_score, defaults[m]);
        // Starts above the expected scores so that the first one replaces it.
        int low = 1000;
        for (int i = 0; i < 25; ++i)
            for (int j = 0; j < 25; ++j) {
                EXPECT_EQ(all[m]->scores[i * 25 + j], all[m]->scores[j * 25 + i]);
                low = std::min(low, all[m]->scores[i * 25 + j]);
            }
        EXPECT_EQ(low, defaults[m]);
    }
}

TEST(ScoreMatrices, IndexAndUnpack)
{
    // 'J' is the 22nd symbol, hence index 21, and its letter, lower case and code 27 must agree.
    EXPECT_EQ(VORNSM_GetIndex(&VORNSM_Blosum62, 'J'), 21);
    EXPECT_EQ(VORNSM_GetIndex(&VORNSM_Blosum62, 'j'), 21);
    EXPECT_EQ(VORNSM_GetIndex(&VORNSM_Blosum62, 27), 21);
    EXPECT_EQ(VORNSM_GetIndex(&VORNSM_Blosum62, 0), -1);
    EXPECT_EQ(VORNSM_GetIndex(&VORNSM_Blosum62, 28), -1);

    // Static storage keeps the table, with its 128 by 128 scores, off the stack.
    static VORNSM_FullMatrix full;
    VORNSM_Unpack(&VORNSM_Blosum62, &full);
    EXPECT_EQ(full.s[(int)'J'][(int)'J'], 3);
    EXPECT_EQ(full.s[27][27], 3);
    EXPECT_EQ(full.s[(int)'U'][(int)'U'], -4);
    EXPECT_EQ(full.s[24][24], -4);
    EXPECT_EQ(full.s[(int)'A'][(int)'7'], -4);
    EXPECT_EQ(full.s[(int)'w'][(int)'a'], -3);
    EXPECT_EQ(full.s[1][(int)'w'], -3);
    EXPECT_EQ(full.s[28][1], -4);
    // Runs through codes, letters and characters without a symbol alike, and stops at the first
    // difference.
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b)
            ASSERT_EQ(full.s[a][b], VORNSM_GetScore(&VORNSM_Blosum62, a, b)) << a << " " << b;
}
