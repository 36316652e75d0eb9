// The database writer's profile files read back: ".aux" at full precision,
// ".freq" filled or given, and the refusal of empty profiles.

#include "seqdb_writer.hpp"

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Profile volumes are written from small fixtures into a temporary directory, and their files are
// read back by the simple parsers here instead of the database reader. The text file is parsed
// into named values, while the binary ones become flat lists of 32-bit words that the tests index
// by hand. Expected frequencies are recomputed from the scoring library's own tables. Changing the
// word layout of the writer therefore means changing the index arithmetic in these tests.
struct SAuxFile {
    std::string         matrix;
    int                 gap_open = 0, gap_extend = 0;
    double              scaling_factor = 0;
    std::vector<int>    lengths;
    std::vector<double> karlin_k;
};

SAuxFile s_ReadAux(const std::string& path)
{
    std::ifstream in(path);
    SAuxFile aux;
    std::string skip;
    in >> aux.matrix >> aux.gap_open >> aux.gap_extend >> skip >> skip >> skip >> skip;
    // strtod gives the nearest double of the text: exact when the writer
    // wrote enough digits.
    std::string word;
    in >> word;
    aux.scaling_factor = std::strtod(word.c_str(), nullptr);
    int length = 0;
    // Each pass takes one profile's length and constant, keeping the two vectors parallel; the
    // loop ends when no complete pair is left.
    while (in >> length >> word) {
        aux.lengths.push_back(length);
        aux.karlin_k.push_back(std::strtod(word.c_str(), nullptr));
    }
    return aux;
}

// Words are taken in the host's byte order. A tail shorter than four bytes is dropped, and a file
// that cannot be opened gives an empty list.
std::vector<std::int32_t> s_Words(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::int32_t> words;
    std::int32_t w = 0;
    while (in.read(reinterpret_cast<char*>(&w), 4))
        words.push_back(w);
    return words;
}

// The lengths differ, 3 and 2, so profiles written in the wrong order would show up.
const std::vector<std::vector<std::uint8_t>> kConsensus = {{1, 2, 3}, {4, 5}};

}  // namespace

TEST(SeqDBWriterFiles, AuxKeepsEveryDigit)
{
    CTempDir dir;
    SRpsFixture fx = ConsensusFixture(kConsensus);
    // These values need about 17 significant digits to survive as text; six digits would turn 1/3
    // into 0.333333 and fail the exact comparisons below.
    fx.karlin_k = {0.12345678901234567, 1.0 / 3.0};
    fx.scaling_factor = 100.0 / 3.0;
    fx.gap_open = 9;
    WriteProfileVolume(dir.Path() + "/db", fx, kConsensus, "t");
    const SAuxFile aux = s_ReadAux(dir.Path() + "/db.aux");
    EXPECT_EQ("BLOSUM62", aux.matrix);
    EXPECT_EQ(9, aux.gap_open);
    EXPECT_EQ(1, aux.gap_extend);
    EXPECT_EQ(fx.scaling_factor, aux.scaling_factor);
    EXPECT_EQ((std::vector<int>{3, 2}), aux.lengths);
    EXPECT_EQ(fx.karlin_k, aux.karlin_k);
}

TEST(SeqDBWriterFiles, FreqHoldsTargetFrequencies)
{
    _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    double* probs = TOVIN_GetStandardAaProbabilities();
    const int alphabet = 28;
    // Header: magic, N, then N + 1 row offsets; rows follow.
    const size_t rows_at = 2 + kConsensus.size() + 1;

    struct SCase {
        const char* what;
        bool        zeros;
        bool        given;
    };
    for (const SCase c : {SCase{"filled", false, false}, SCase{"zeros", true, false},
                          SCase{"given", false, true}}) {
        CTempDir dir;
        SRpsFixture fx = ConsensusFixture(kConsensus);
        fx.zero_target_freqs = c.zeros;
        // One profile's worth of rows is given, so the second profile has to fall back to computed
        // values.
        if (c.given)
            fx.target_freqs = {std::vector<std::vector<double>>(3, std::vector<double>(28, 0.25))};
        WriteProfileVolume(dir.Path() + "/db", fx, kConsensus, "t");
        const std::vector<std::int32_t> freq = s_Words(dir.Path() + "/db.freq");
        // Each profile has one extra row after its positions and one more row closes the file: 8
        // rows of 28 words after 5 header words, 229 in all. The assertion also guards the
        // indexing below.
        ASSERT_EQ(rows_at + size_t(alphabet) * (3 + 1 + 2 + 1 + 1), freq.size()) << c.what;
        for (int pos = 0; pos < 3; ++pos) {
            const int letter = kConsensus[0][pos];
            for (int r = 0; r < alphabet; ++r) {
                const std::int32_t got = freq[rows_at + pos * alphabet + r];
                const double want = c.zeros ? 0.0
                                    : c.given ? 0.25
                                              : probs[r] * ratios->ratios[letter][r];
                // Frequencies are stored as integers scaled by 1e9, so a given 0.25 is read back
                // as 250000000.
                EXPECT_EQ(std::llround(want * 1e9), got) << c.what << " " << pos << " " << r;
            }
        }
        // Profile 1 has no given frequencies and is filled unless zeros.
        const std::int32_t second = freq[rows_at + 4 * alphabet + 4];
        EXPECT_EQ(c.zeros, second == 0) << c.what;
    }
    free(probs);
    _PSIMatrixFrequencyRatiosFree(ratios);
}

TEST(SeqDBWriterFiles, EmptyProfilesOnlyWhenAsked)
{
    CTempDir dir;
    SRpsFixture fx = ConsensusFixture({{1, 2}});
    fx.profiles.push_back(tovin_test::TProfile());
    // Without the flag a profile of no positions is refused; the same fixture is then written to
    // the same path with the flag set.
    EXPECT_THROW(fx.Write(dir.Path() + "/db"), std::runtime_error);
    fx.allow_empty_profiles = true;
    fx.Write(dir.Path() + "/db");
    // The offsets start at word 2, so with two profiles rps[3] is the start of the empty one and
    // rps[4] its end.
    const std::vector<std::int32_t> rps = s_Words(dir.Path() + "/db.rps");
    // Two equal offsets stand for the empty profile.
    EXPECT_EQ(rps[3], rps[4]);
}
