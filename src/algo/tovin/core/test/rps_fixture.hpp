#ifndef ALGO_TOVIN_CORE_TEST___RPS_FIXTURE__HPP
#define ALGO_TOVIN_CORE_TEST___RPS_FIXTURE__HPP

// Test tooling: writes the files of a profile database (".rps", ".loo",
// ".aux", ".freq") from given score matrices into a temporary directory and
// maps them back for the engine.

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <corelib/vornfile.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace tovin_test {

typedef std::vector<int32_t> TRow;          // one score per residue code
typedef std::vector<TRow>    TProfile;      // one row per profile position

/// Every word of three residue codes whose score at a profile position
/// reaches the threshold goes into the lookup file.
struct SRpsFixture {
    int                   alphabet = 28;     // 26 or 28
    int32_t               word_threshold = 11;
    std::vector<TProfile> profiles;
    std::string           matrix_name = "BLOSUM62";
    int                   gap_open = 11;
    int                   gap_extend = 1;
    double                scaling_factor = 1.0;
    std::vector<double>   karlin_k;          // one per profile; 0.1 when missing
    /// Target frequencies per profile position, like `profiles`.  A profile
    /// without them gets BLOSUM62's of each row's best letter, or zeros
    /// with `zero_target_freqs` (composition statistics then fall back to
    /// the plain matrix row).
    std::vector<std::vector<std::vector<double>>> target_freqs;
    bool                  zero_target_freqs = false;
    /// An empty profile gives two equal row offsets: only hostile files.
    bool                  allow_empty_profiles = false;
    int32_t               backbone_offset = 36;  // byte offset of the backbone in ".loo"
    int32_t               magic_override = 0;    // non-zero: written instead of the magic

    int32_t Magic() const
    {
        return magic_override ? magic_override : alphabet == 26 ? kRPSMagic26 : kRPSMagic28;
    }

    /// Start row of every profile, then the total number of rows.
    std::vector<int32_t> Offsets() const
    {
        std::vector<int32_t> offsets(1, 0);
        for (const TProfile& p : profiles)
            offsets.push_back(offsets.back()
                              + (p.empty() ? 0 : static_cast<int32_t>(p.size()) + 1));
        return offsets;
    }

    /// The rows of the concatenated profiles: separators and the final row
    /// score every residue at the lowest score.
    std::vector<TRow> Rows() const
    {
        std::vector<TRow> rows;
        for (const TProfile& p : profiles) {
            if (p.empty())
                continue;
            for (const TRow& r : p)
                rows.push_back(s_Resized(r));
            rows.push_back(TRow(alphabet, kScoreMin));
        }
        rows.push_back(TRow(alphabet, kScoreMin));
        return rows;
    }

    /// Hits per packed word: the row of the word's last letter.  Letters are
    /// tried best first at each position, so the work follows the number of
    /// words found rather than the number of possible words.
    std::vector<std::vector<int32_t>> WordHits() const
    {
        const int bits = 5;
        std::vector<std::vector<int32_t>> cells(1 << (3 * bits));
        std::vector<int32_t> offsets = Offsets();
        for (size_t i = 0; i < profiles.size(); ++i) {
            const TProfile& p = profiles[i];
            std::vector<std::vector<int>> order(p.size());
            for (size_t pos = 0; pos < p.size(); ++pos) {
                order[pos].resize(alphabet);
                for (int c = 0; c < alphabet; ++c)
                    order[pos][c] = c;
                std::stable_sort(order[pos].begin(), order[pos].end(), [&](int a, int b) {
                    return s_At(p[pos], a) > s_At(p[pos], b);
                });
            }
            auto best = [&](size_t pos) { return s_At(p[pos], order[pos][0]); };
            for (size_t pos = 0; pos + 2 < p.size(); ++pos) {
                const int32_t hit = offsets[i] + static_cast<int32_t>(pos) + 2;
                for (int c0 : order[pos]) {
                    const int32_t s0 = s_At(p[pos], c0);
                    if (s0 + best(pos + 1) + best(pos + 2) < word_threshold)
                        break;
                    for (int c1 : order[pos + 1]) {
                        const int32_t s1 = s0 + s_At(p[pos + 1], c1);
                        if (s1 + best(pos + 2) < word_threshold)
                            break;
                        for (int c2 : order[pos + 2]) {
                            if (s1 + s_At(p[pos + 2], c2) < word_threshold)
                                break;
                            cells[(c0 << 2 * bits) | (c1 << bits) | c2].push_back(hit);
                        }
                    }
                }
            }
        }
        // Each cell lists its hits in database order.
        for (auto& c : cells)
            std::sort(c.begin(), c.end());
        return cells;
    }

    /// The words of the ".loo" file over the profiles.
    std::vector<int32_t> LookupWords() const
    {
        std::vector<std::vector<int32_t>> cells = WordHits();
        std::vector<int32_t> overflow;
        std::vector<int32_t> backbone((cells.size() + 1) * 4, 0);
        for (size_t c = 0; c < cells.size(); ++c) {
            const std::vector<int32_t>& hits = cells[c];
            int32_t* cell = &backbone[c * 4];
            cell[0] = static_cast<int32_t>(hits.size());
            if (hits.size() <= 3) {
                for (size_t h = 0; h < hits.size(); ++h)
                    cell[1 + h] = hits[h];
            } else {
                cell[1] = hits[0];
                cell[2] = static_cast<int32_t>(overflow.size() * 4);
                overflow.insert(overflow.end(), hits.begin() + 1, hits.end());
            }
        }
        if (backbone_offset < 36 || backbone_offset % 4)
            throw std::runtime_error("backbone offset must follow the header, word aligned");
        std::vector<int32_t> loo(backbone_offset / 4, 0);
        loo[0] = Magic();
        loo[4] = static_cast<int32_t>(overflow.size());
        loo[8] = backbone_offset;
        loo.insert(loo.end(), backbone.begin(), backbone.end());
        loo.insert(loo.end(), overflow.begin(), overflow.end());
        return loo;
    }

    void Write(const std::string& base) const
    {
        for (size_t i = 0; i < profiles.size(); ++i)
            if (profiles[i].empty() && !allow_empty_profiles)
                throw std::runtime_error("profile " + std::to_string(i) + " of " + base
                                         + " is empty");
        std::vector<int32_t> offsets = Offsets();
        std::vector<TRow> rows = Rows();
        const int32_t n = static_cast<int32_t>(profiles.size());

        std::vector<int32_t> rps{Magic(), n};
        rps.insert(rps.end(), offsets.begin(), offsets.end());
        for (const TRow& r : rows)
            rps.insert(rps.end(), r.begin(), r.end());
        s_WriteWords(base + ".rps", rps);

        s_WriteWords(base + ".loo", LookupWords());

        std::vector<int32_t> freq{Magic(), n};
        freq.insert(freq.end(), offsets.begin(), offsets.end());
        for (size_t i = 0; i < profiles.size(); ++i) {
            if (profiles[i].empty())
                continue;
            const std::vector<std::vector<double>> given =
                i < target_freqs.size() && !target_freqs[i].empty() ? target_freqs[i]
                                                                     : x_FilledFreqs(profiles[i]);
            for (size_t pos = 0; pos <= profiles[i].size(); ++pos)
                for (int c = 0; c < alphabet; ++c) {
                    double q = 0.0;
                    if (pos < given.size() && c < (int)given[pos].size())
                        q = given[pos][c];
                    freq.push_back(static_cast<int32_t>(std::llround(q * 1e9)));
                }
        }
        freq.insert(freq.end(), alphabet, 0);
        s_WriteWords(base + ".freq", freq);

        // K and the scaling factor as written are read back exactly.
        std::ofstream aux(base + ".aux");
        aux.precision(std::numeric_limits<double>::max_digits10);
        aux << matrix_name << "\n" << gap_open << "\n" << gap_extend << "\n"
            << "0.0 0.0\n0 0\n" << scaling_factor << "\n";
        for (size_t i = 0; i < profiles.size(); ++i)
            aux << profiles[i].size() << " " << (i < karlin_k.size() ? karlin_k[i] : 0.1)
                << "\n";
        if (!aux)
            throw std::runtime_error("cannot write " + base + ".aux");
    }

private:
    // At each position the target frequencies of the row's best letter:
    // its BLOSUM62 frequency ratios times the background.
    std::vector<std::vector<double>> x_FilledFreqs(const TProfile& p) const
    {
        std::vector<std::vector<double>> q(p.size(), std::vector<double>(alphabet, 0.0));
        if (zero_target_freqs)
            return q;
        _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
        double* probs = TOVIN_GetStandardAaProbabilities();
        if (!ratios || !probs)
            throw std::runtime_error("no BLOSUM62 frequency ratios");
        for (size_t pos = 0; pos < p.size(); ++pos) {
            int best = 0;
            for (int c = 1; c < alphabet; ++c)
                if (s_At(p[pos], c) > s_At(p[pos], best))
                    best = c;
            for (int c = 0; c < alphabet && c < 28; ++c)
                q[pos][c] = probs[c] * ratios->ratios[best][c];
        }
        free(probs);
        _PSIMatrixFrequencyRatiosFree(ratios);
        return q;
    }
    TRow s_Resized(const TRow& r) const
    {
        TRow out(alphabet, kScoreMin);
        for (int c = 0; c < alphabet && c < (int)r.size(); ++c)
            out[c] = r[c];
        return out;
    }
    static int32_t s_At(const TRow& r, int c) { return c < (int)r.size() ? r[c] : kScoreMin; }
    static void s_WriteWords(const std::string& path, const std::vector<int32_t>& words)
    {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot create " + path);
        size_t written = fwrite(words.data(), sizeof(int32_t), words.size(), f);
        if (fclose(f) != 0 || written != words.size())
            throw std::runtime_error("cannot write " + path);
    }
};

/// A profile whose position p scores its consensus letter `match` and every
/// other letter `mismatch`.
inline TProfile ConsensusProfile(const std::vector<uint8_t>& consensus, int32_t match = 6,
                                 int32_t mismatch = -4, int alphabet = 28)
{
    TProfile p;
    for (uint8_t c : consensus) {
        TRow row(alphabet, mismatch);
        row[c] = match;
        p.push_back(row);
    }
    return p;
}

/// Residue codes drawn uniformly from the twenty standard letters and more.
template <class TRng>
std::vector<uint8_t> RandomLetters(TRng& rng, int n, int lo = 1, int hi = 22)
{
    std::vector<uint8_t> v(n);
    for (auto& c : v)
        c = static_cast<uint8_t>(lo + rng() % (hi - lo + 1));
    return v;
}

/// A profile from aligned family members (no gaps): at each position the
/// mean of the members' score-matrix rows, times `scale`, rounded.
inline TProfile FamilyProfile(const std::vector<std::vector<uint8_t>>& members,
                              int32_t* const* matrix, double scale = 1.0, int alphabet = 28)
{
    TProfile p(members[0].size(), TRow(alphabet, 0));
    for (size_t pos = 0; pos < p.size(); ++pos)
        for (int c = 0; c < alphabet; ++c) {
            // A pair without a score stays without one at every scale.
            double sum = 0;
            bool scored = true;
            for (const auto& m : members) {
                scored = scored && matrix[m[pos]][c] != kScoreMin;
                sum += matrix[m[pos]][c];
            }
            p[pos][c] = scored ? static_cast<int32_t>(std::lround(scale * sum / members.size()))
                               : kScoreMin;
        }
    return p;
}

/// A copy with `percent` of the residues substituted from the twenty
/// standard letters.
template <class TRng>
std::vector<uint8_t> Substituted(TRng& rng, const std::vector<uint8_t>& seq, int percent)
{
    std::vector<uint8_t> out = seq;
    for (auto& c : out)
        if (static_cast<int>(rng() % 100) < percent)
            c = static_cast<uint8_t>(1 + rng() % 20);
    return out;
}

/// Where a family stretch was planted in a query.
struct SPlantedStretch {
    int from, to;          // family residues [from, to)
    int q_begin, q_end;    // their place in the query
};

/// Unrelated residues, the family stretch [from, to) with `percent`
/// substitutions and `indels` single-residue insertions and deletions
/// spread over it, then unrelated residues again.
template <class TRng>
std::vector<uint8_t> PlantStretch(TRng& rng, const std::vector<uint8_t>& family, int from,
                                  int to, int percent, int indels, SPlantedStretch* planted,
                                  int flank = 30)
{
    std::vector<uint8_t> q = RandomLetters(rng, flank, 1, 20);
    planted->from = from;
    planted->to = to;
    planted->q_begin = static_cast<int>(q.size());
    const int step = (to - from) / (2 * indels + 1);
    for (int i = from; i < to; ++i) {
        const int k = step > 0 ? (i - from) / step : 0;
        const bool at_mark = step > 0 && (i - from) % step == step / 2 && k > 0 && k <= 2 * indels;
        if (at_mark && k % 2 == 0)
            continue;  // deletion
        q.push_back(static_cast<int>(rng() % 100) < percent ? static_cast<uint8_t>(1 + rng() % 20)
                                                           : family[i]);
        if (at_mark && k % 2 == 1)
            q.push_back(static_cast<uint8_t>(1 + rng() % 20));  // insertion
    }
    planted->q_end = static_cast<int>(q.size());
    auto tail = RandomLetters(rng, flank, 1, 20);
    q.insert(q.end(), tail.begin(), tail.end());
    return q;
}

/// Best local alignment score of the rows [first, first + length) against
/// `seq` (one residue code a position), affine gaps of open + k * extend.
inline long SmithWatermanScore(int32_t* const* rows, int first, int length,
                               const std::vector<uint8_t>& seq, int go, int ge)
{
    const int N = static_cast<int>(seq.size());
    const long kNeg = -(1L << 40);
    std::vector<long> H(N + 1, 0), F(N + 1, kNeg), prev(N + 1);
    long best = 0;
    for (int i = 0; i < length; ++i) {
        prev = H;
        long e = kNeg;
        for (int j = 1; j <= N; ++j) {
            F[j] = std::max(F[j] - ge, prev[j] - go - ge);
            e = std::max(e - ge, H[j - 1] - go - ge);
            H[j] = std::max({0L, prev[j - 1] + rows[first + i][seq[j - 1]], F[j], e});
            best = std::max(best, H[j]);
        }
    }
    return best;
}

/// A sequence block over the caller's residues.
inline TOVIN_SequenceBlk SequenceOver(std::vector<uint8_t>& residues)
{
    TOVIN_SequenceBlk blk;
    memset(&blk, 0, sizeof blk);
    blk.sequence = residues.data();
    blk.length = static_cast<int>(residues.size());
    return blk;
}

/// A read-only mapping of a whole, non-empty file.
inline std::unique_ptr<CMemoryFile> MapFileReadOnly(const std::string& path)
{
    auto m = std::make_unique<CMemoryFile>(path, CMemoryFile::eProtRead, CMemoryFile::eShared);
    if (!m->GetPtr() || m->GetSize() == 0)
        throw std::runtime_error("cannot map " + path);
    return m;
}

/// A temporary directory removed with its files.
class CTempDir {
public:
    CTempDir()
    {
        const char* tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovin_rps_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            throw std::runtime_error("cannot create a temporary directory");
        m_Path = buf.data();
    }
    ~CTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

/// The database files written and mapped, with the engine's record over them.
class CRpsFixtureDb {
public:
    CRpsFixtureDb(const SRpsFixture& fixture, const std::string& name = "db")
    {
        m_Base = m_Dir.Path() + "/" + name;
        fixture.Write(m_Base);
        Map();
    }
    ~CRpsFixtureDb() { Unmap(); }
    CRpsFixtureDb(const CRpsFixtureDb&) = delete;
    CRpsFixtureDb& operator=(const CRpsFixtureDb&) = delete;

    const std::string& Base() const { return m_Base; }
    const TovinRPSInfo* Info() const { return &m_Info; }

    /// Overwrites one 32-bit word of a written file and maps the files again.
    void PatchWord(const std::string& extension, long word_index, int32_t value)
    {
        Unmap();
        FILE* f = fopen((m_Base + extension).c_str(), "r+b");
        if (!f)
            throw std::runtime_error("cannot patch " + m_Base + extension);
        fseek(f, word_index * 4, SEEK_SET);
        fwrite(&value, sizeof value, 1, f);
        fclose(f);
        Map();
    }

    /// Cuts a written file to its first `bytes` and maps the files again.
    void Truncate(const std::string& extension, size_t bytes)
    {
        Unmap();
        std::filesystem::resize_file(m_Base + extension, bytes);
        Map();
    }

private:
    void Map()
    {
        m_Loo = MapFileReadOnly(m_Base + ".loo");
        m_Rps = MapFileReadOnly(m_Base + ".rps");
        m_Freq = MapFileReadOnly(m_Base + ".freq");
        memset(&m_Info, 0, sizeof m_Info);
        m_Info.lookup_header = static_cast<const TovinRPSLookupFileHeader*>(m_Loo->GetPtr());
        m_Info.profile_header = static_cast<const TovinRPSProfileHeader*>(m_Rps->GetPtr());
        m_Info.freq_ratios_header =
            static_cast<const TovinRPSFreqRatiosHeader*>(m_Freq->GetPtr());
        m_Info.lookup_size = m_Loo->GetSize();
        m_Info.profile_size = m_Rps->GetSize();
        m_Info.freq_ratios_size = m_Freq->GetSize();
    }
    void Unmap()
    {
        m_Loo.reset();
        m_Rps.reset();
        m_Freq.reset();
    }

    CTempDir     m_Dir;
    std::string  m_Base;
    std::unique_ptr<CMemoryFile> m_Loo, m_Rps, m_Freq;
    TovinRPSInfo m_Info;
};

}  // namespace tovin_test
}  // namespace vorn

#endif
