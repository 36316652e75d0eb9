// Rescaling a database profile to a query.  The expected matrices come from
// a reference computed here: lambda by bisection of sum P(s) e^(lambda s) = 1
// over the query-weighted score distribution, then every score multiplied by
// lambda / (matrix lambda / scale) and rounded with halves away from zero.
#include <algo/tovin/core/tovin_rps_rescale.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const int kX = 21;
const int kWidth = kRPSProfileRowSize;

struct SBlock {
    TovinScoreBlk* sbp;
    // row_count 0: no PSSM attached.
    explicit SBlock(int row_count = 0, const char* name = "BLOSUM62")
    {
        sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
        sbp->name = TOVIN_StrToUpper(name);
        if (row_count) {
            sbp->pssm = SZevOvezoScoreMatrixNew(1);
            sbp->pssm->matrix->nrows = row_count;
        }
    }
    ~SBlock() { TovinScoreBlkFree(sbp); }
};

struct SProfile {
    std::vector<std::vector<int>> rows;
    std::vector<const int*> ptrs;
    explicit SProfile(size_t columns) : rows(columns, std::vector<int>(kWidth, kScoreMin)) {}
    const int* const* Rows()
    {
        ptrs.clear();
        for (auto& r : rows)
            ptrs.push_back(r.data());
        return ptrs.data();
    }
};

std::vector<uint8_t> Encode(const std::string& text)
{
    std::vector<uint8_t> v;
    for (char c : text)
        v.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]);
    return v;
}

// Scores -6..4 times `unit` (mean below zero for any composition), a few
// cells without a score, and values at X and the last two codes that would
// change lambda if they were counted.
SProfile MakeProfile(size_t columns, int unit)
{
    SProfile p(columns);
    unsigned state = 12345;
    for (size_t c = 0; c < columns; ++c)
        for (int r = 1; r < kWidth; ++r) {
            state = state * 1103515245u + 12345u;
            p.rows[c][r] = (static_cast<int>((state >> 16) % 11) - 6) * unit;
        }
    for (size_t c = 0; c < columns; ++c) {
        p.rows[c][kX] = 27 * unit;
        p.rows[c][26] = p.rows[c][27] = 9 * unit;
    }
    p.rows[1][1] = p.rows[3][4] = kScoreMin;
    return p;
}

struct SReference {
    bool ok = false;
    double ratio = 0.0;
};

SReference Reference(const std::vector<uint8_t>& query, const SProfile& p, int row_count,
                     double scale)
{
    double count[kWidth] = {0};
    double total = 0;
    for (uint8_t c : query)
        if (c != kX && c < kWidth) {
            count[c] += 1;
            total += 1;
        }
    std::map<long, double> dist;
    for (const auto& row : p.rows)
        for (int r = 0; r < row_count; ++r)
            if (r != kX && row[r] != kScoreMin && total > 0)
                dist[row[r]] += count[r] / total / p.rows.size();
    auto f = [&](double l) {
        double sum = -1.0;
        for (const auto& e : dist)
            sum += e.second * exp(l * e.first);
        return sum;
    };
    SReference ref;
    double lo = 0.0, hi = 1e-7;
    for (int i = 0; i < 200 && f(hi) <= 0.0; ++i)
        hi *= 2;
    if (!(f(hi) > 0.0))
        return ref;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) > 0.0 ? hi : lo) = mid;
    }
    ref.ok = true;
    ref.ratio = lo / (s_GetUngappedLambda("BLOSUM62") / scale);
    return ref;
}

// Holds `out` to the reference.  The engine's solver stops at a relative
// accuracy near 1e-5, so a product within 0.01 of a half may round either way;
// returns how many such cells there were.
int ExpectRescaled(int** out, const SProfile& p, int row_count, double ratio)
{
    int ambiguous = 0;
    for (size_t c = 0; c < p.rows.size(); ++c)
        for (int r = 0; r < kWidth; ++r) {
            const int s = p.rows[c][r];
            SCOPED_TRACE("column " + std::to_string(c) + " code " + std::to_string(r));
            if (r >= row_count) {
                EXPECT_EQ(out[c][r], kScoreMin);
            } else if (r == kX || s == kScoreMin) {
                EXPECT_EQ(out[c][r], s);
            } else {
                const double x = ratio * s;
                if (fabs(fabs(x - trunc(x)) - 0.5) < 0.01) {
                    ++ambiguous;
                    EXPECT_TRUE(out[c][r] == floor(x) || out[c][r] == ceil(x)) << x;
                } else {
                    EXPECT_EQ(out[c][r], lround(x)) << x;
                }
            }
        }
    return ambiguous;
}

const std::string kQuery = "MKVLAXXWDEFGHIKLMNPQRSTVWYACDXLLKEEAGGS";

TEST(RPSRescalePssm, MatchesReferenceForEachRowCount)
{
    const int columns = 14, unit = 37;
    const double scale = 37.0;
    const std::vector<uint8_t> query = Encode(kQuery);
    SProfile p = MakeProfile(columns, unit);
    const SProfile before = p;
    for (int row_count : {0, 26, 20}) {
        SCOPED_TRACE("row count " + std::to_string(row_count));
        const int counted = row_count ? row_count : kWidth;
        SBlock b(row_count);
        const SReference ref = Reference(query, p, counted, scale);
        ASSERT_TRUE(ref.ok);
        // The fixture must move the scores, or the check proves little.
        EXPECT_GT(fabs(ref.ratio - 1.0), 0.05);
        int** out = RPSRescalePssm(static_cast<int32_t>(query.size()), query.data(), columns,
                                   p.Rows(), b.sbp, scale);
        ASSERT_NE(out, nullptr);
        EXPECT_LE(ExpectRescaled(out, p, counted, ref.ratio), columns * kWidth / 20);
        _PSIDeallocate(out, columns);
    }
    EXPECT_EQ(p.rows, before.rows);
}

TEST(RPSRescalePssm, ReturnsNullWhenLambdaCannotBeComputed)
{
    const std::vector<uint8_t> query = Encode(kQuery);
    const std::vector<uint8_t> only_x = Encode("XXXX");
    SProfile positive(4);
    for (auto& row : positive.rows)
        for (int r = 1; r < kWidth; ++r)
            row[r] = r % 3;  // no negative score: no root
    SProfile usable = MakeProfile(4, 1);
    struct SCase {
        const char* what;
        const std::vector<uint8_t>* query;
        SProfile* profile;
        const char* matrix;
        double scale;
    } cases[] = {
        {"no negative scores", &query, &positive, "BLOSUM62", 1.0},
        {"query of X only", &only_x, &usable, "BLOSUM62", 1.0},
        {"matrix without tables", &query, &usable, "NOSUCHMATRIX", 1.0},
        {"zero scale", &query, &usable, "BLOSUM62", 0.0},
        {"NaN scale", &query, &usable, "BLOSUM62", NAN},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SBlock b(0, c.matrix);
        EXPECT_EQ(RPSRescalePssm(static_cast<int32_t>(c.query->size()), c.query->data(), 4,
                                 c.profile->Rows(), b.sbp, c.scale),
                  nullptr);
    }
    SBlock b;
    EXPECT_EQ(RPSRescalePssm(3, query.data(), 0, usable.Rows(), b.sbp, 1.0), nullptr);
    EXPECT_EQ(RPSRescalePssm(3, query.data(), 4, nullptr, b.sbp, 1.0), nullptr);
    EXPECT_EQ(RPSRescalePssm(3, nullptr, 4, usable.Rows(), b.sbp, 1.0), nullptr);
}

// The score distribution holds the scores above kScoreMin up to kScoreMax;
// anything beyond gives null, never a write outside it.
TEST(RPSRescalePssm, GuardsTheScoreRange)
{
    const std::vector<uint8_t> query = Encode(kQuery);
    struct SCase {
        int low, high;
        double scale;
        bool fits;
    } cases[] = {
        {-32767, 32767, 1.0, true},
        {-32769, 5, 1.0, false},
        {-5, 32768, 1.0, false},
        {INT_MIN + 1, INT_MAX, 1.0, false},
        {-40000, 40000, 1.0, false},
        // Fits on input, but the rescaled extremes would not.
        {-32767, 32767, 1e6, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        SProfile p = MakeProfile(6, 1);
        p.rows[2][Encode("A")[0]] = c.low;
        p.rows[4][Encode("W")[0]] = c.high;
        SBlock b;
        int** out = RPSRescalePssm(static_cast<int32_t>(query.size()), query.data(), 6,
                                   p.Rows(), b.sbp, c.scale);
        EXPECT_EQ(out != nullptr, c.fits);
        if (out) {
            const SReference ref = Reference(query, p, kWidth, c.scale);
            ASSERT_TRUE(ref.ok);
            ExpectRescaled(out, p, kWidth, ref.ratio);
        }
        _PSIDeallocate(out, 6);
    }
}

}  // namespace
