// Score strings, percent match, frames, padding, the statistics and
// pattern blocks, error lines, wrapping and the ASCII protein matrix.

#include <objtools/align_format/align_format_util.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <util/tables/score_matrices.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>
#include <utility>

using namespace vorn;
using namespace vorn::align_format;

typedef CAlignFormatUtil U;

TEST(ReportTexts, ScoreStrings)
{
    struct SCase { double evalue, bits; int raw; const char* e; const char* b; const char* total;
                   const char* r; };
    // Rows sit on the edges where the format changes. 1e-180 is still written out while 1e-181 is
    // 0.0. Bits of 99.9 keep a decimal, but 99.95 is cut to a whole 99, not rounded to 100. A raw
    // score of 0 or less is shown as -1.
    const SCase cases[] = {
        {5e-120, 99.9, 0, "5e-120", "99.9", "99.9", "-1"},
        {1e-180, 99.95, 7, "1e-180", " 99", " 99", "7"},
        {1e-181, 1234.56, -3, "0.0", "1234", "1234", "-1"},
        {0.0, 99999.0, 1, "0.0", "99999", "99999", "1"},
        {2e-5, 123456.0, 1, "2e-05", "1.235e+05", "1.235e+05", "1"},
        {0.0009, 12.25, 1, "0.001", "12.2", "12.2", "1"},
        {0.0123, 5.0, 1, "0.012", " 5.0", "5.0", "1"},
        {0.5, 5.0, 1, "0.50", " 5.0", "5.0", "1"},
        {3.7, 5.0, 1, "3.7", " 5.0", "5.0", "1"},
        {10.0, 5.0, 1, "10", " 5.0", "5.0", "1"},
        {12.3, 5.0, 1, "12", " 5.0", "5.0", "1"},
    };
    for (const SCase& c : cases) {
        std::string e, b, t, r;
        // The same value goes in as bits and as total, yet the texts can differ: bits are padded
        // to four characters, " 5.0", and the total to three, "5.0".
        U::GetScoreString(c.evalue, c.bits, c.bits, c.raw, e, b, t, r);
        EXPECT_EQ(e, c.e) << c.evalue;
        EXPECT_EQ(b, c.b) << c.bits;
        EXPECT_EQ(t, c.total) << c.bits;
        EXPECT_EQ(r, c.r) << c.raw;
    }
    // No total, and a total of minus zero, which keeps its sign.
    for (const auto& total : {std::make_pair(0.0, "0.0"), std::make_pair(-0.0, "-0.0")}) {
        std::string e, b, t, r;
        U::GetScoreString(1.0, 5.0, total.first, 1, e, b, t, r);
        EXPECT_EQ(t, total.second);
    }
}

// The score strings are written without printf; printf's text of each band's
// format is what they are held to, over every band and its edges, halves
// that round either way, and values that are not numbers.
TEST(ReportTexts, ScoreStringsAsPrintfWritesThem)
{
    const auto printf_text = [](const char* format, double value) {
        // Large enough for the longest text asked for: 1e300 written as a whole number takes 301
        // digits.
        char buf[512];
        std::snprintf(buf, sizeof(buf), format, value);
        return std::string(buf);
    };
    // A value that is not a number fails every comparison and falls through to the last format; a
    // negative one is below the first limit and gives 0.0.
    const auto evalue_text = [&](double e) {
        return e < 1e-180 ? std::string("0.0")
             : e < 1e-99  ? printf_text("%2.0le", e)
             : e < 0.0009 ? printf_text("%3.0le", e)
             : e < 0.1    ? printf_text("%4.3lf", e)
             : e < 1.0    ? printf_text("%3.2lf", e)
             : e < 10.0   ? printf_text("%2.1lf", e)
                          : printf_text("%2.0lf", e);
    };
    const auto bits_text = [&](double b, const char* last) {
        if (b > 99999) {
            return printf_text("%5.3le", b);
        }
        if (b > 99.9) {
            char buf[64];
            // The cast drops the fraction, as the bits column does. It can't overflow, since
            // values above 99999 have already returned.
            std::snprintf(buf, sizeof(buf), "%3.0ld", long(b));
            return std::string(buf);
        }
        return printf_text(last, b);
    };
    // 0.125 and 0.375 are exact in binary and lie halfway at two decimals. Rounding to even sends
    // one down to 0.12 and the other up to 0.38, so a simple round-half-up would be caught.
    std::vector<double> values = {0.0, -0.0, -1.5, -2.25, 99.9, 99.95, 100.0, 99999.0,
                                   99999.5, 1e-180, 1e-99, 0.0009, 0.1, 1.0, 10.0, 0.0625,
                                   0.125, 0.375, 2.5, 3.5, 12.25, 12.35, 1e300,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    for (int exponent = -200; exponent <= 8; ++exponent) {
        // The high mantissas force a carry into the next power of ten: 9.9999e-5 is written 1e-04,
        // and 9.96 with one decimal becomes 10.0 although it was below the limit of 10.
        for (double mantissa : {1.0, 1.5, 2.5, 4.999, 5.0, 9.5, 9.96, 9.9999}) {
            values.push_back(mantissa * std::pow(10.0, exponent));
        }
    }
    for (double v : values) {
        std::string e, b, t, r;
        U::GetScoreString(v, v, v, 1, e, b, t, r);
        EXPECT_EQ(e, evalue_text(v)) << v;
        EXPECT_EQ(b, bits_text(v, "%4.1lf")) << v;
        // Zero totals are pinned separately in the test above. A value that is not a number
        // compares unequal to 0 and so is still checked.
        if (v != 0) {
            EXPECT_EQ(t, bits_text(v, "%2.1lf")) << v;
        }
    }
}

TEST(ReportTexts, PercentMatch)
{
    EXPECT_EQ(U::GetPercentMatch(99, 100), 99);
    // 99.5% would round to 100, but 100 is kept for a complete match, so the result stays at 99.
    EXPECT_EQ(U::GetPercentMatch(995, 1000), 99);
    EXPECT_EQ(U::GetPercentMatch(1000, 1000), 100);
    // Equal counts give 100 even when both are zero, while a zero length with a nonzero count
    // gives 0 rather than a division by zero.
    EXPECT_EQ(U::GetPercentMatch(0, 0), 100);
    EXPECT_EQ(U::GetPercentMatch(1, 3), 33);
    EXPECT_EQ(U::GetPercentMatch(5, 0), 0);
}

TEST(ReportTexts, Padding)
{
    struct SCase { const char* text; unsigned width; int flags; const char* result; };
    // One space is added beyond the width: "abc" in 5 gets 2 + 1. Centering puts (5 - 3) / 2 = 1
    // on each side, and together with the end flag only the trailing one remains. Text that is too
    // long is cut to make room for the dots, 3 + 3 = 6, but a width of 0 keeps it whole and still
    // adds them.
    const SCase cases[] = {
        {"abc", 5, 0, "   abc"},
        {"abc", 5, U::fSpacesAtEnd, "abc   "},
        {"abc", 5, U::fSpacesCentered, " abc "},
        {"abc", 5, U::fSpacesAtEnd | U::fSpacesCentered, "abc "},
        {"abcdefgh", 6, 0, " abc..."},
        {"abcdefgh", 0, U::fSpacesAtEnd, "abcdefgh... "},
        {"abc", 3, U::fSpacesNewLines | 16, "\n abc\n"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::AddSpaces(c.text, c.width, c.flags), c.result)
            << c.text << " " << c.width << " " << c.flags;
    }
    std::ostringstream out;
    U::AddSpace(out, 3) << "x";
    EXPECT_EQ(out.str(), "   x");
    // Any count, across the runs it is written in; none for no count.
    for (int count : {-2, 0, 1, 63, 64, 65, 130}) {
        std::ostringstream padded;
        U::AddSpace(padded, count) << "x";
        EXPECT_EQ(padded.str(), std::string(size_t(std::max(count, 0)), ' ') + "x") << count;
    }
}

TEST(ReportTexts, StatisticsBlocks)
{
    // Value initialization zeroes the fields that are not set below. The gapped and ungapped
    // numbers all differ, so a column filled from the wrong set would show.
    Tovin_GumbelBlk gumbel = Tovin_GumbelBlk();
    gumbel.a_slope = 1.5;
    gumbel.alpha_slope = 2.5;
    gumbel.sigma_slope = 3.5;
    gumbel.a_ungapped = 4.5;
    gumbel.alpha_ungapped = 5.5;
    struct SCase { bool gapped; const Tovin_GumbelBlk* gbp; const char* text; };
    // The Gumbel columns appear only when the block is given. Gapped statistics use the slope
    // fields and have a sigma column; ungapped ones use the other pair, have no sigma and no
    // "Gapped" line.
    const SCase cases[] = {
        {true, 0, "Gapped\nLambda      K        H\n   0.267   0.0410    0.140 \n"},
        {false, 0, "Lambda      K        H\n   0.267   0.0410    0.140 \n"},
        {true, &gumbel, "Gapped\nLambda      K        H        a         alpha    sigma\n"
                        "   0.267   0.0410    0.140     1.50     2.50     3.50 \n"},
        {false, &gumbel, "Lambda      K        H        a         alpha\n"
                         "   0.267   0.0410    0.140     4.50     5.50 \n"},
    };
    for (const SCase& c : cases) {
        std::ostringstream out;
        U::PrintKAParameters(0.267, 0.041, 0.14, 80, out, c.gapped, c.gbp);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(ReportTexts, PatternBlockAndErrorLines)
{
    std::ostringstream phi;
    // Offsets count from zero and are printed from one: 0 and 41 become 1 and 42.
    std::vector<int> offsets = {0, 41};
    U::PrintPhiInfo(2, "C-x(2)-H", 0.25, offsets, phi);
    EXPECT_EQ(phi.str(), "2 occurrence(s) of pattern: \nC-x(2)-H at position(s) 1, 42 of query "
                         "sequence\npattern probability=0.25\n");

    // 2 is a known severity; 7 and -1 lie outside the known range on either side and must not be
    // used to look up a name.
    std::list<STovinError> errors = {{2, "careful"}, {7, "odd"}, {-1, "negative"}};
    std::ostringstream out;
    U::TovinPrintError(errors, false, out);
    EXPECT_EQ(out.str(), "WARNING: careful\nUNKNOWN: odd\nUNKNOWN: negative\n");
    // Printing writes to the caller's list: the negative severity has been set to 0.
    EXPECT_EQ(errors.back().severity, 0);
}

TEST(ReportTexts, WrappedAndTildeLines)
{
    std::ostringstream out;
    U::x_WrapOutputLine("one two three four", 9, out);
    // "one two" is 7 characters and adding "three" would pass 9. "three four" is 10, so these
    // words part as well.
    EXPECT_EQ(out.str(), "one two\nthree\nfour\n");
    std::ostringstream html;
    // Escaping applies when the last argument is true; the plain call above leaves it out.
    U::x_WrapOutputLine("a<b>&c", 80, html, true);
    EXPECT_EQ(html.str(), "a&lt;b&gt;&amp;c\n");
    std::ostringstream tilde;
    U::PrintTildeSepLines("first~~last", 80, tilde);
    // The wrapper makes no line of an empty piece.
    EXPECT_EQ(tilde.str(), "first\nlast\n");
}

TEST(ReportTexts, AsciiProteinMatrix)
{
    CVornMatrix<int> matrix;
    U::GetAsciiProteinMatrix("BLOSUM62", matrix);
    // Rows and columns are indexed by the character code itself, hence 128 each way instead of the
    // size of the alphabet.
    ASSERT_EQ(matrix.GetRows(), 128u);
    ASSERT_EQ(matrix.GetCols(), 128u);
    EXPECT_EQ(matrix('A', 'A'), VORNSM_GetScore(&VORNSM_Blosum62, 'A', 'A'));
    EXPECT_EQ(matrix('W', 'C'), VORNSM_GetScore(&VORNSM_Blosum62, 'W', 'C'));
    EXPECT_EQ(matrix('*', 'A'), -4);
    EXPECT_EQ(matrix('A', '*'), -4);
    EXPECT_EQ(matrix('*', '*'), 1);
    // -1000 marks pairs that the table does not score: lower case letters, J, and U against
    // anything other than U or C. U takes the score of C in those two pairs.
    EXPECT_EQ(matrix('a', 'a'), -1000);
    EXPECT_EQ(matrix('U', 'U'), matrix('C', 'C'));
    EXPECT_EQ(matrix('U', 'C'), matrix('C', 'C'));
    EXPECT_EQ(matrix('U', 'A'), -1000);
    EXPECT_EQ(matrix('J', 'J'), -1000);

    // A table asked for again is the same, whatever became of the copy
    // given before; another matrix's is its own.
    const CVornMatrix<int> first = matrix;
    matrix('A', 'A') = 99;
    U::GetAsciiProteinMatrix("BLOSUM62", matrix);
    EXPECT_EQ(matrix.GetData(), first.GetData());
    CVornMatrix<int> pam;
    U::GetAsciiProteinMatrix("PAM30", pam);
    EXPECT_EQ(pam('W', 'W'), VORNSM_GetScore(&VORNSM_Pam30, 'W', 'W'));
    EXPECT_NE(pam.GetData(), first.GetData());

    // The matrix still holds BLOSUM62 when the loop starts, so 0 rows after the first name shows
    // that a failed request empties it instead of leaving old scores. A null name is treated in
    // the same way.
    for (const char* bad : {"", "  ", "NOSUCH"}) {
        U::GetAsciiProteinMatrix(bad, matrix);
        EXPECT_EQ(matrix.GetRows(), 0u) << bad;
    }
    U::GetAsciiProteinMatrix(0, matrix);
    EXPECT_EQ(matrix.GetRows(), 0u);
}
