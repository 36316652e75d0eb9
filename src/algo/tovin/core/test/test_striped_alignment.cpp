// The striped local alignment of the benchmark's baseline against the plain
// scalar recurrence it replaced: equal scores on every instruction set this
// machine runs, in 16-bit lanes and after the 32-bit fallback.
#include "striped_sw.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vorn::tovin_test;

namespace {

struct SPair {
    std::vector<std::vector<int32_t>> profile;  // rows of 28 scores
    std::vector<uint8_t> seq;
};

// A profile scoring its own sequence `match` and the rest `mismatch` (with
// some noise and some unscored letters), and a sequence holding that family
// stretch with a deletion and an insertion of `gap` residues between random
// flanks, so that the best alignment crosses lanes in both gap directions.
SPair Homologs(std::mt19937& rng, int length, int flank, int gap, int32_t match, int32_t mismatch)
{
    SPair p;
    std::vector<uint8_t> family(length);
    for (auto& c : family)
        c = static_cast<uint8_t>(1 + rng() % 22);
    for (uint8_t f : family) {
        std::vector<int32_t> row(28);
        for (int c = 0; c < 28; ++c)
            row[c] = c == f ? match : mismatch + static_cast<int32_t>(rng() % 5) * (match / 10 + 1);
        row[0] = row[25] = -32768;
        p.profile.push_back(row);
    }
    auto random = [&](int n) {
        for (int i = 0; i < n; ++i)
            p.seq.push_back(static_cast<uint8_t>(1 + rng() % 22));
    };
    random(flank);
    for (int i = 0; i < length; ++i) {
        if (gap > 0 && i == length / 3)
            i += gap;  // deletion
        if (i >= length)
            break;
        if (gap > 0 && i == 2 * length / 3)
            random(gap);  // insertion
        p.seq.push_back(family[i]);
    }
    random(flank);
    return p;
}

std::vector<EStripedIsa> IsasHere()
{
    std::vector<EStripedIsa> isas{eStripedScalar};
    const EStripedIsa best = StripedBestIsa();
    if (best != eStripedScalar)
        isas.push_back(eStripedSse2);
    if (best == eStripedAvx2)
        isas.push_back(eStripedAvx2);
    return isas;
}

}  // namespace

TEST(StripedAlignment, EqualsTheScalarRecurrence)
{
    struct SCase {
        const char* name;
        int length, flank, gap;
        int32_t match, mismatch, go, ge;
        bool overflows;  // the 16-bit lanes saturate
    } cases[] = {
        {"one position", 1, 3, 0, 5, -2, 11, 1, false},
        {"shorter than the lanes", 5, 10, 0, 7, -3, 11, 1, false},
        {"one short of a stripe", 15, 40, 0, 6, -2, 11, 1, false},
        {"one past a stripe", 17, 40, 0, 6, -2, 11, 1, false},
        {"gaps crossing lanes", 120, 60, 12, 8, -4, 11, 1, false},
        {"long gaps, cheap extension", 300, 100, 40, 6, -3, 10, 0, false},
        {"scaled scores", 40, 150, 3, 600, -300, 1100, 100, false},
        {"scaled past 16 bits", 400, 200, 6, 1100, -400, 1100, 100, true},
        {"mostly mismatches", 250, 250, 0, 4, -6, 11, 1, false},
    };
    std::mt19937 rng(11);
    std::vector<int32_t> H, E;
    for (const SCase& t : cases) {
        SCOPED_TRACE(t.name);
        const SPair p = Homologs(rng, t.length, t.flank, t.gap, t.match, t.mismatch);
        std::vector<int32_t*> rows;
        for (const auto& r : p.profile)
            rows.push_back(const_cast<int32_t*>(r.data()));
        const int n = static_cast<int>(p.seq.size());
        const int32_t expected = ScalarSmithWaterman(rows.data(), t.length, p.seq.data(), n,
                                                     t.go, t.ge, H, E);
        EXPECT_EQ(expected >= 32767, t.overflows) << expected;
        for (EStripedIsa isa : IsasHere()) {
            SCOPED_TRACE(StripedIsaName(isa));
            CStripedSmithWaterman sw(isa);
            EXPECT_EQ(sw.Score(rows.data(), t.length, p.seq.data(), n, t.go, t.ge), expected);
            if (isa != eStripedScalar) {
                EXPECT_EQ(sw.WideRuns(), t.overflows ? 1 : 0);
            }
            EXPECT_EQ(sw.Score(rows.data(), t.length, p.seq.data(), n, t.go, t.ge, true), expected);
        }
    }
}

TEST(StripedAlignment, ReusedBuffersAndEmptyInputs)
{
    // One aligner over pairs of falling and rising sizes: what an earlier,
    // longer profile left in the buffers must not leak into a later score.
    std::mt19937 rng(5);
    std::vector<int32_t> H, E;
    for (EStripedIsa isa : IsasHere()) {
        SCOPED_TRACE(StripedIsaName(isa));
        CStripedSmithWaterman sw(isa);
        for (int length : {300, 40, 7, 90, 1, 250}) {
            const SPair p = Homologs(rng, length, 30, length > 50 ? 4 : 0, 9, -5);
            std::vector<int32_t*> rows;
            for (const auto& r : p.profile)
                rows.push_back(const_cast<int32_t*>(r.data()));
            const int n = static_cast<int>(p.seq.size());
            EXPECT_EQ(sw.Score(rows.data(), length, p.seq.data(), n, 11, 1),
                      ScalarSmithWaterman(rows.data(), length, p.seq.data(), n, 11, 1, H, E))
                << length;
        }
        std::vector<int32_t> row(28, 5);
        int32_t* one = row.data();
        const uint8_t residue = 3;
        EXPECT_EQ(sw.Score(&one, 1, &residue, 0, 11, 1), 0);
        EXPECT_EQ(sw.Score(&one, 0, &residue, 1, 11, 1), 0);
    }
}
