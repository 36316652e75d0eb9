#ifndef APP_TOVIN_EXAMPLE___EXAMPLE_DB__HPP
#define APP_TOVIN_EXAMPLE___EXAMPLE_DB__HPP

// The small example database of the README and its queries, for its tool
// and the tests.
// Everything is drawn from one seed with plain generator draws (no standard
// distributions, which differ between libraries), so every build writes the
// same files.

#include "rps_world.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace example_db {

using tovin_test::SRpsFixture;

const std::uint32_t kSeed = 20261221;
const int kFamilies = 50;
const int kMembers = 3;      // mutated members besides the family's own sequence
const double kScale = 100.0;

struct SExampleQuery {
    std::string               title;
    std::vector<std::uint8_t> residues;
    std::vector<int>          families;  // planted, in query order; none for the random one
};

struct SExampleDb {
    std::vector<std::vector<std::uint8_t>> families;
    std::vector<seqdb_test::SProfileHeader> headers;
    SRpsFixture                            fixture;
    std::vector<SExampleQuery>             queries;
};

/// "fam007" for family 7 (families count from 1).
inline std::string FamilyName(int family)
{
    char buf[16];
    snprintf(buf, sizeof buf, "fam%03d", family + 1);
    return buf;
}

/// The writer's draws take codes 1 to 20, which hold the ambiguity letter B
/// and miss Y; the example keeps to the twenty standard residues.
inline std::vector<std::uint8_t> Standard(std::vector<std::uint8_t> seq)
{
    const std::uint8_t kB = 2, kY = 22;
    for (std::uint8_t& c : seq)
        if (c == kB)
            c = kY;
    return seq;
}

/// BLOSUM62's gapped K for the gap costs 11/1.
inline double GappedKappa(void)
{
    Tovin_KarlinBlk* kbp = Tovin_KarlinBlkNew();
    const bool failed = Tovin_KarlinBlkGappedCalc(kbp, 11, 1, "BLOSUM62", nullptr) != 0;
    const double k = kbp->k;
    Tovin_KarlinBlkFree(kbp);
    if (failed)
        throw std::runtime_error("no gapped statistics for BLOSUM62 11/1");
    return k;
}

inline SExampleDb BuildExampleDb(std::uint32_t seed = kSeed)
{
    SExampleDb db;
    std::mt19937 rng(seed);
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    sbp->name = strdup("BLOSUM62");
    _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    double* background = TOVIN_GetStandardAaProbabilities();
    if (Tovin_ScoreBlkMatrixFill(sbp, nullptr) || !ratios || !background)
        throw std::runtime_error("no BLOSUM62 tables");

    SRpsFixture& fx = db.fixture;
    fx.scaling_factor = kScale;
    fx.word_threshold = static_cast<int32_t>(11 * kScale);
    const double kappa = GappedKappa();
    for (int f = 0; f < kFamilies; ++f) {
        const int length = 80 + static_cast<int>(rng() % 221);
        db.families.push_back(Standard(tovin_test::RandomLetters(rng, length, 1, 20)));
        std::vector<std::vector<std::uint8_t>> members{db.families.back()};
        for (int m = 0; m < kMembers; ++m)
            members.push_back(Standard(tovin_test::Substituted(rng, db.families.back(), 25)));
        fx.profiles.push_back(tovin_test::FamilyProfile(members, sbp->score_matrix->scores,
                                                        kScale, fx.alphabet));
        // The members' mean target frequencies at each position.
        std::vector<std::vector<double>> freqs(length, std::vector<double>(fx.alphabet, 0.0));
        for (int pos = 0; pos < length; ++pos)
            for (const auto& member : members)
                for (int c = 0; c < fx.alphabet; ++c)
                    freqs[pos][c] += background[c] * ratios->ratios[member[pos]][c]
                                     / static_cast<double>(members.size());
        fx.target_freqs.push_back(freqs);
        fx.karlin_k.push_back(kappa);
        const std::string n = FamilyName(f);
        db.headers.push_back({n + " synthetic family " + n.substr(3), {}});
    }
    free(background);
    _PSIMatrixFrequencyRatiosFree(ratios);
    TovinScoreBlkFree(sbp);

    // A mutated stretch of most of the family: 15% substitutions, two
    // insertions and two deletions.
    auto stretch = [&](int f) {
        const int len = static_cast<int>(db.families[f].size());
        tovin_test::SPlantedStretch planted;
        return Standard(tovin_test::PlantStretch(rng, db.families[f], len / 10, len - len / 10,
                                                 15, 2, &planted));
    };
    auto pick = [&]() { return static_cast<int>(rng() % kFamilies); };
    for (int q = 0; q < 3; ++q) {
        const int f = pick();
        db.queries.push_back({"query" + std::to_string(q + 1) + " a stretch of " + FamilyName(f),
                              stretch(f), {f}});
    }
    int f1 = pick(), f2 = pick();
    while (f2 == f1)
        f2 = pick();
    SExampleQuery two{"query4 stretches of " + FamilyName(f1) + " and " + FamilyName(f2),
                      stretch(f1), {f1, f2}};
    const std::vector<std::uint8_t> second = stretch(f2);
    two.residues.insert(two.residues.end(), second.begin(), second.end());
    db.queries.push_back(two);
    db.queries.push_back({"query5 random residues", Standard(tovin_test::RandomLetters(rng, 150, 1, 20)),
                          {}});
    return db;
}

/// FASTA text of the queries, 60 residues a line.
inline std::string QueriesFasta(const SExampleDb& db)
{
    std::string text;
    for (const SExampleQuery& q : db.queries) {
        text += ">" + q.title + "\n";
        for (size_t i = 0; i < q.residues.size(); ++i) {
            text += tovin_test::RpsLetter(q.residues[i]);
            if (i % 60 == 59 || i + 1 == q.residues.size())
                text += "\n";
        }
    }
    return text;
}

/// `dir`/profiles (one volume) and `dir`/query.fa.
inline void WriteExampleDb(const std::string& dir, const SExampleDb& db)
{
    seqdb_test::WriteProfileVolume(dir + "/profiles", db.fixture, db.families,
                                   "Synthetic example profiles", seqdb_test::DefaultDate(),
                                   db.headers);
    seqdb_test::WriteBytes(dir + "/query.fa", QueriesFasta(db));
}

/// The same profiles in `count` volumes under the alias `dir`/profiles.
inline void WriteExampleVolumes(const std::string& dir, const SExampleDb& db, int count)
{
    const size_t n = db.families.size();
    std::vector<std::string> volumes;
    for (int v = 0; v < count; ++v) {
        const size_t from = n * v / count, to = n * (v + 1) / count;
        SRpsFixture part = db.fixture;
        part.profiles.assign(db.fixture.profiles.begin() + from,
                             db.fixture.profiles.begin() + to);
        part.karlin_k.assign(db.fixture.karlin_k.begin() + from,
                             db.fixture.karlin_k.begin() + to);
        part.target_freqs.assign(db.fixture.target_freqs.begin() + from,
                                 db.fixture.target_freqs.begin() + to);
        const std::vector<std::vector<std::uint8_t>> families(db.families.begin() + from,
                                                              db.families.begin() + to);
        const std::vector<seqdb_test::SProfileHeader> headers(db.headers.begin() + from,
                                                              db.headers.begin() + to);
        volumes.push_back(seqdb_test::VolumeName("profiles", v));
        seqdb_test::WriteProfileVolume(dir + "/" + volumes.back(), part, families,
                                       "Synthetic example profiles",
                                       seqdb_test::DefaultDate(), headers);
    }
    seqdb_test::WriteAliasFile(dir + "/profiles", volumes, "Synthetic example profiles");
}

}  // namespace example_db
}  // namespace vorn

#endif
