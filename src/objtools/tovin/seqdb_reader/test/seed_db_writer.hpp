#ifndef OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEED_DB_WRITER__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEED_DB_WRITER__HPP

// Test tooling: the writer's mode that makes a profile database from seed
// alignments in Stockholm text.  Each family's master is a consensus over
// the columns most of its sequences occupy; it joins the seeds as the first
// row of a ClustalW text, which the PSSM input reads and the PSSM engine
// turns into scores (BLOSUM62, gap costs 11 and 1, the engine's default
// pseudocounts).  Title and date are fixed: a rebuild is the same byte for
// byte.  Needs the search API's library.

#include "seqdb_writer.hpp"

#include <algo/tovin/api/msa_pssm_input.hpp>
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_psi.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace seqdb_test {

/// One family's seed: its name, its description ("#=GF DE"), and its rows
/// in file order, gaps as "-", residues upper case.
struct SSeedAlignment {
    std::string                                      name;
    std::string                                      description;
    std::vector<std::pair<std::string, std::string>> rows;
};

/// The first alignment of a Stockholm text; interleaved blocks join by
/// row name.
inline SSeedAlignment ReadStockholm(std::istream& in, const std::string& name)
{
    SSeedAlignment seed;
    seed.name = name;
    std::map<std::string, size_t> index;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 2, "//") == 0)
            break;
        if (line.compare(0, 7, "#=GF DE") == 0) {
            const size_t at = line.find_first_not_of(' ', 7);
            if (at != std::string::npos)
                seed.description += (seed.description.empty() ? "" : " ") + line.substr(at);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string row, residues;
        if (!(words >> row >> residues))
            continue;
        for (char& c : residues)
            c = c == '.' || c == '~' ? '-' : char(toupper(static_cast<unsigned char>(c)));
        auto it = index.find(row);
        if (it == index.end()) {
            it = index.emplace(row, seed.rows.size()).first;
            seed.rows.emplace_back(row, std::string());
        }
        seed.rows[it->second].second += residues;
    }
    if (seed.rows.size() < 2)
        throw std::runtime_error("seed " + name + " holds fewer than two rows");
    for (const auto& r : seed.rows)
        if (r.second.size() != seed.rows.front().second.size())
            throw std::runtime_error("rows of seed " + name + " differ in length");
    return seed;
}

/// The master row: at every column that more than half of the rows
/// occupy, the commonest standard residue (ties: the first in the order
/// below); "-" elsewhere.
inline std::string ConsensusRow(const SSeedAlignment& seed)
{
    static const char kOrder[] = "ACDEFGHIKLMNPQRSTVWY";
    const size_t width = seed.rows.front().second.size();
    std::string row(width, '-');
    for (size_t col = 0; col < width; ++col) {
        int counts[20] = {0};
        size_t occupied = 0;
        for (const auto& r : seed.rows) {
            const char c = r.second[col];
            if (c == '-')
                continue;
            ++occupied;
            for (int k = 0; k < 20; ++k)
                if (kOrder[k] == c)
                    ++counts[k];
        }
        if (2 * occupied <= seed.rows.size())
            continue;
        int best = 0;
        for (int k = 1; k < 20; ++k)
            if (counts[k] > counts[best])
                best = k;
        row[col] = kOrder[best];
    }
    return row;
}

/// ClustalW text of the consensus row ("consensus") and the seed's rows,
/// 60 columns a block.
inline std::string ClustalText(const SSeedAlignment& seed, const std::string& consensus)
{
    std::vector<std::pair<std::string, std::string>> rows{{"consensus", consensus}};
    rows.insert(rows.end(), seed.rows.begin(), seed.rows.end());
    size_t pad = 0;
    for (const auto& r : rows)
        pad = std::max(pad, r.first.size());
    std::string text = "CLUSTAL W multiple sequence alignment\n";
    for (size_t at = 0; at < consensus.size(); at += 60) {
        text += "\n";
        for (const auto& r : rows)
            text += r.first + std::string(pad + 2 - r.first.size(), ' ') + r.second.substr(at, 60)
                    + "\n";
    }
    return text;
}

/// One family's profile, its target frequencies, its K and its consensus.
struct SSeedProfile {
    tovin_test::TProfile             scores;
    std::vector<std::vector<double>> target_freqs;
    double                           karlin_k = 0.0;
    std::vector<std::uint8_t>        consensus;
};

inline SSeedProfile SeedProfile(const SSeedAlignment& seed)
{
    std::string master = ConsensusRow(seed);
    std::istringstream text(ClustalText(seed, master));
    ZEVOvezoOptions* opts = nullptr;
    if (ZEVOvezoOptionsNew(&opts) != 0 || !opts)
        throw std::runtime_error("no PSSM options");
    ZEVOvezoOptions defaults = *opts;
    ZEVOvezoOptionsFree(opts);
    PSIDiagnosticsRequest diags{};
    diags.frequency_ratios = true;
    tovin::CZevOvezoInputClustalW input(text, defaults, "BLOSUM62", &diags, nullptr, 0, 11, 1, 0);
    tovin::CPssmEngine engine(&input);
    CRef<objects::CPssmWithParameters> pssm = engine.Run();
    const objects::CPssm& p = pssm->GetPssm();
    const size_t rows = size_t(p.GetNumRows()), cols = size_t(p.GetNumColumns());
    const auto& scores = p.GetFinalData().GetScores();
    const auto& freqs = p.GetIntermediateData().GetFreqRatios();
    if (scores.size() != rows * cols || freqs.size() != rows * cols)
        throw std::runtime_error("PSSM of " + seed.name + " is not " + std::to_string(rows)
                                 + " by " + std::to_string(cols));
    SSeedProfile out;
    out.scores.assign(cols, tovin_test::TRow(rows, 0));
    out.target_freqs.assign(cols, std::vector<double>(rows, 0.0));
    auto s = scores.begin();
    auto f = freqs.begin();
    for (size_t c = 0; c < cols; ++c)
        for (size_t r = 0; r < rows; ++r) {
            out.scores[c][r] = *s++;
            out.target_freqs[c][r] = *f++;
        }
    out.karlin_k = p.GetKappa();
    for (char ch : master)
        if (ch != '-')
            out.consensus.push_back(AMINOACID_TO_VORNSTDAA[static_cast<unsigned char>(ch)]);
    if (out.consensus.size() != cols)
        throw std::runtime_error("consensus of " + seed.name + " is not as long as its profile");
    return out;
}

/// The title of a family's profile: its name first.
inline std::string SeedTitle(const SSeedAlignment& seed)
{
    return seed.name + " " + (seed.description.empty() ? std::string() : seed.description + " ")
           + "(" + std::to_string(seed.rows.size()) + " seed sequences)";
}

/// A one-volume profile database `base` from the seeds, in their order.
inline void WriteSeedProfileDatabase(const std::string& base,
                                     const std::vector<SSeedAlignment>& seeds,
                                     const std::string& title,
                                     const std::string& date = DefaultDate())
{
    tovin_test::SRpsFixture fx;
    std::vector<std::vector<std::uint8_t>> consensus;
    std::vector<SProfileHeader> headers;
    for (const SSeedAlignment& seed : seeds) {
        SSeedProfile profile;
        try {
            profile = SeedProfile(seed);
        } catch (const CException& e) {
            // Which seed the PSSM engine could not make a profile of.
            throw std::runtime_error("seed " + seed.name + ": " + e.GetMsg());
        }
        fx.profiles.push_back(profile.scores);
        fx.target_freqs.push_back(profile.target_freqs);
        fx.karlin_k.push_back(profile.karlin_k);
        consensus.push_back(profile.consensus);
        headers.push_back({SeedTitle(seed), {}});
    }
    fx.alphabet = int(fx.profiles.front().front().size());
    WriteProfileVolume(base, fx, consensus, title, date, headers);
}

}  // namespace seqdb_test
}  // namespace vorn

#endif
