#ifndef ALGO_TOVIN_CORE_TEST___RPS_WORLD__HPP
#define ALGO_TOVIN_CORE_TEST___RPS_WORLD__HPP

// Test tooling: a synthetic profile database made the way a real one is.
// Protein families evolve from random ancestors under the substitution
// matrix; each family's alignment goes through the PSSM engine, which gives
// the profile's scores, its target frequencies (".freq") and its own K
// (".aux").  Queries hold one family member of graded divergence, from easy
// to the twilight zone, in random flanks, or are random decoys.

#include "rps_fixture.hpp"
#include "search_fixture.hpp"

#include <algo/tovin/core/tovin_psi.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <time.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace tovin_test {

struct SRpsWorldConfig {
    int      families = 2000;
    int      members = 12;         // aligned rows of each family, the representative first
    int      max_members = 0;      // above `members`: each family draws its count in between
    int      min_columns = 80;
    int      max_columns = 400;
    int      planted = 250;        // queries holding a family member
    int      decoys = 250;         // queries of random residues only
    double   scale = 100.0;        // profile scores are stored at this scale
    int32_t  word_threshold = 11;  // unscaled threshold of the ".loo" words
    uint32_t seed = 20260101;
};

/// Divergence levels of the planted members, easiest first: the share of
/// positions resampled in each of `passes` rounds of evolution from the
/// family's ancestor, and the number of indels.
struct SRpsLevel {
    const char* name;
    double      resampled;
    int         passes;
    int         indels;
};

inline const std::vector<SRpsLevel>& RpsLevels()
{
    static const std::vector<SRpsLevel> levels = {
        {"easy", 0.25, 1, 1},
        {"moderate", 0.55, 1, 2},
        {"distant", 0.8, 1, 3},
        {"remote", 1.0, 1, 4},
        {"twilight", 0.7, 2, 5},
    };
    return levels;
}

struct SRpsWorld {
    SRpsWorldConfig config;
    /// One alignment per family in text: row 0 the representative (the
    /// profile's sequence), '-' an aligned gap, '.' an unaligned cell.
    std::vector<std::vector<std::string>> alignments;
    std::vector<std::vector<uint8_t>> representatives;  // residue codes of row 0
    SRpsFixture fx;                                     // profiles, ".freq", K
    std::vector<std::vector<uint8_t>> queries;
    std::vector<int> planted;   // the family in each query; -1 for a decoy
    std::vector<int> level;     // index into RpsLevels(); -1 for a decoy
    std::vector<double> identity;  // planted member's identity to the ancestor
};

namespace rps_world_detail {

// The standard distributions and shuffle differ between libraries; these
// draws give every build the same world.
template <class TRng>
double Unit(TRng& rng)
{
    return static_cast<double>(rng()) / 4294967296.0;
}

template <class T, class TRng>
void Shuffle(std::vector<T>& v, TRng& rng)
{
    for (size_t i = v.size(); i > 1; --i)
        std::swap(v[i - 1], v[rng() % i]);
}

const char kLetters[] = "-ABCDEFGHIKLMNPQRSTVWXYZU*OJ";

inline bool Standard(int code) { return code >= 1 && code <= 22 && code != 2 && code != 21; }

/// Background and substitution draws under the score matrix: a residue a
/// becomes b with probability proportional to p(b) exp(lambda s(a, b)).
class CEvolution {
public:
    CEvolution(int32_t* const* matrix, double lambda)
    {
        double* p = TOVIN_GetStandardAaProbabilities();
        double total = 0;
        for (int b = 0; b < 28; ++b)
            if (Standard(b))
                total += p[b];
        double run = 0;
        for (int b = 0; b < 28; ++b) {
            run += Standard(b) ? p[b] / total : 0.0;
            m_Background[b] = run;
        }
        for (int a = 0; a < 28; ++a) {
            double row[28], sum = 0;
            for (int b = 0; b < 28; ++b)
                sum += row[b] = Standard(a) && Standard(b) ? p[b] * exp(lambda * matrix[a][b]) : 0.0;
            run = 0;
            for (int b = 0; b < 28; ++b) {
                run += sum > 0 ? row[b] / sum : 0.0;
                m_Substitution[a][b] = run;
            }
        }
        free(p);
    }

    template <class TRng>
    uint8_t Background(TRng& rng) const { return s_Draw(m_Background, rng); }

    template <class TRng>
    uint8_t Substitute(TRng& rng, uint8_t a) const
    {
        return Standard(a) ? s_Draw(m_Substitution[a], rng) : Background(rng);
    }

    template <class TRng>
    std::vector<uint8_t> Random(TRng& rng, int n) const
    {
        std::vector<uint8_t> v(n);
        for (auto& c : v)
            c = Background(rng);
        return v;
    }

    /// `passes` rounds, each resampling the share `resampled` of positions.
    template <class TRng>
    std::vector<uint8_t> Evolve(TRng& rng, const std::vector<uint8_t>& seq, double resampled,
                                int passes) const
    {
        std::vector<uint8_t> out = seq;
        for (int k = 0; k < passes; ++k)
            for (auto& c : out)
                if (Unit(rng) < resampled)
                    c = Substitute(rng, c);
        return out;
    }

private:
    template <class TRng>
    static uint8_t s_Draw(const double* cumulative, TRng& rng)
    {
        const double x = Unit(rng);
        for (int b = 0; b < 27; ++b)
            if (x < cumulative[b])
                return static_cast<uint8_t>(b);
        return 22;
    }

    double m_Background[28];
    double m_Substitution[28][28];
};

/// Score block of the standard matrix with the ideal statistics and the
/// gapped ones of 11/1, as the PSSM engine wants it.
struct SPssmScoreBlock {
    TovinScoreBlk* sbp;
    SPssmScoreBlock()
    {
        sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
        sbp->name = TOVIN_StrToUpper("BLOSUM62");
        if (Tovin_ScoreBlkMatrixFill(sbp, nullptr) || Tovin_ScoreBlkKbpIdealCalc(sbp))
            throw std::runtime_error("score block");
        sbp->karlin_gap_std[0] = Tovin_KarlinBlkNew();
        if (Tovin_KarlinBlkGappedCalc(sbp->karlin_gap_std[0], 11, 1, "BLOSUM62", nullptr))
            throw std::runtime_error("gapped statistics");
        sbp->karlin_psi[0] = Tovin_KarlinBlkNew();
        Tovin_KarlinBlkCopy(sbp->karlin_psi[0], sbp->karlin_ideal);
        sbp->karlin_gap_psi[0] = Tovin_KarlinBlkNew();
        Tovin_KarlinBlkCopy(sbp->karlin_gap_psi[0], sbp->karlin_gap_std[0]);
    }
    ~SPssmScoreBlock() { TovinScoreBlkFree(sbp); }
    SPssmScoreBlock(const SPssmScoreBlock&) = delete;
    SPssmScoreBlock& operator=(const SPssmScoreBlock&) = delete;
};

inline uint8_t Code(char c)
{
    for (int i = 0; i < 28; ++i)
        if (kLetters[i] == c)
            return static_cast<uint8_t>(i);
    return 21;
}

}  // namespace rps_world_detail

/// The residue letter of a code.
inline char RpsLetter(uint8_t code) { return rps_world_detail::kLetters[code < 28 ? code : 21]; }

/// One profile through the PSSM engine: scores at the world's scale, the
/// target frequencies and K.  False when the engine refuses the alignment.
/// `sbp` is a block like SPssmScoreBlock's.
inline bool RpsProfileFromAlignment(const std::vector<std::string>& rows, TovinScoreBlk* sbp,
                                    double scale, TProfile* profile,
                                    std::vector<std::vector<double>>* freqs, double* k)
{
    // The engine leaves the last profile's statistics in the block, and
    // its scaling starts from them: each profile starts from the matrix's.
    Tovin_KarlinBlkCopy(sbp->karlin_psi[0], sbp->karlin_ideal);
    Tovin_KarlinBlkCopy(sbp->karlin_gap_psi[0], sbp->karlin_gap_std[0]);
    PSIMsaDimensions dims = {static_cast<uint32_t>(rows[0].size()),
                             static_cast<uint32_t>(rows.size() - 1)};
    PSIMsa* msa = PSIMsaNew(&dims);
    for (size_t s = 0; s < rows.size(); ++s)
        for (size_t c = 0; c < rows[s].size(); ++c) {
            const char ch = rows[s][c];
            msa->data[s][c].aligned = ch != '.';
            msa->data[s][c].residue = ch == '.' ? 0 : rps_world_detail::Code(ch);
        }
    ZEVOvezoOptions* options = nullptr;
    ZEVOvezoOptionsNew(&options);
    options->ombrax_scaling_factor = scale;
    PSIDiagnosticsRequest request;
    memset(&request, 0, sizeof request);
    request.frequency_ratios = true;
    PSIMatrix* pssm = nullptr;
    PSIDiagnosticsResponse* diagnostics = nullptr;
    const int status = PSICreatePssmWithDiagnostics(msa, options, sbp, &request, &pssm,
                                                    &diagnostics);
    if (!status) {
        profile->assign(pssm->ncols, TRow(28));
        freqs->assign(pssm->ncols, std::vector<double>(28));
        for (uint32_t c = 0; c < pssm->ncols; ++c)
            for (uint32_t r = 0; r < 28 && r < pssm->nrows; ++r) {
                (*profile)[c][r] = pssm->scores[c][r];
                (*freqs)[c][r] = diagnostics->frequency_ratios[c][r];
            }
        *k = pssm->kappa;
    }
    PSIDiagnosticsResponseFree(diagnostics);
    PSIMatrixFree(pssm);
    ZEVOvezoOptionsFree(options);
    PSIMsaFree(msa);
    return status == 0;
}

/// Builds the world: families, their profiles, and the queries in a
/// shuffled order of planted members and decoys.
inline void BuildRpsWorld(SRpsWorld& w)
{
    using namespace rps_world_detail;
    const SRpsWorldConfig& cfg = w.config;
    std::mt19937 rng(cfg.seed);
    SPssmScoreBlock block;
    const CEvolution evo(block.sbp->score_matrix->scores, block.sbp->karlin_ideal->lambda);
    auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };

    std::vector<std::vector<uint8_t>> ancestors;
    w.fx.scaling_factor = cfg.scale;
    w.fx.word_threshold = static_cast<int32_t>(cfg.word_threshold * cfg.scale);
    while (static_cast<int>(ancestors.size()) < cfg.families) {
        const std::vector<uint8_t> ancestor =
            evo.Random(rng, uniform(cfg.min_columns, cfg.max_columns));
        const int len = static_cast<int>(ancestor.size());
        std::vector<std::string> rows;
        const int members =
            cfg.max_members > cfg.members ? uniform(cfg.members, cfg.max_members) : cfg.members;
        for (int m = 0; m < members; ++m) {
            const std::vector<uint8_t> member =
                evo.Evolve(rng, ancestor, 0.3 + 0.4 * (rng() % 1000) / 1000.0, 1);
            std::string row;
            for (uint8_t c : member)
                row += RpsLetter(c);
            if (m > 0) {
                // Deletions against the representative; a quarter of the
                // members are fragments.
                for (int d = uniform(0, 3); d > 0; --d) {
                    const int at = uniform(1, len - 2), n = uniform(1, 6);
                    for (int i = at; i < std::min(len - 1, at + n); ++i)
                        row[i] = '-';
                }
                if (rng() % 4 == 0) {
                    const int from = uniform(0, len / 4), to = uniform(3 * len / 4, len - 1);
                    for (int i = 0; i < len; ++i)
                        if (i < from || i > to)
                            row[i] = '.';
                }
            }
            rows.push_back(row);
        }
        TProfile profile;
        std::vector<std::vector<double>> freqs;
        double k = 0;
        if (!RpsProfileFromAlignment(rows, block.sbp, cfg.scale, &profile, &freqs, &k))
            continue;
        std::vector<uint8_t> representative;
        for (char ch : rows[0])
            representative.push_back(Code(ch));
        ancestors.push_back(ancestor);
        w.alignments.push_back(rows);
        w.representatives.push_back(representative);
        w.fx.profiles.push_back(profile);
        w.fx.target_freqs.push_back(freqs);
        w.fx.karlin_k.push_back(k);
    }

    const std::vector<SRpsLevel>& levels = RpsLevels();
    std::vector<int> order;
    for (int i = 0; i < cfg.planted + cfg.decoys; ++i)
        order.push_back(i < cfg.planted ? i % cfg.families : -1);
    Shuffle(order, rng);
    int planted_count = 0;
    for (int fam : order) {
        if (fam < 0) {
            w.queries.push_back(evo.Random(rng, uniform(100, 800)));
            w.planted.push_back(-1);
            w.level.push_back(-1);
            w.identity.push_back(0);
            continue;
        }
        const int lv = planted_count++ % static_cast<int>(levels.size());
        const SRpsLevel& level = levels[lv];
        const std::vector<uint8_t>& ancestor = ancestors[fam];
        const int len = static_cast<int>(ancestor.size());
        // Most of the domain, evolved, with indels of one to six residues.
        const int part = std::max(30, len * uniform(70, 100) / 100);
        const int from = uniform(0, len - part);
        std::vector<uint8_t> stretch(ancestor.begin() + from, ancestor.begin() + from + part);
        std::vector<uint8_t> member = evo.Evolve(rng, stretch, level.resampled, level.passes);
        int same = 0;
        for (int i = 0; i < part; ++i)
            same += member[i] == stretch[i];
        for (int d = 0; d < level.indels; ++d) {
            const int at = uniform(1, static_cast<int>(member.size()) - 2), n = uniform(1, 6);
            if (d % 2)
                member.erase(member.begin() + at,
                             member.begin() + std::min<int>(member.size() - 1, at + n));
            else {
                const std::vector<uint8_t> extra = evo.Random(rng, n);
                member.insert(member.begin() + at, extra.begin(), extra.end());
            }
        }
        std::vector<uint8_t> q = evo.Random(rng, uniform(20, 300));
        q.insert(q.end(), member.begin(), member.end());
        const std::vector<uint8_t> tail = evo.Random(rng, uniform(20, 300));
        q.insert(q.end(), tail.begin(), tail.end());
        w.queries.push_back(q);
        w.planted.push_back(fam);
        w.level.push_back(lv);
        w.identity.push_back(static_cast<double>(same) / part);
    }
}

/// Mean identity of the planted members to their family's ancestor, by level.
inline std::vector<double> RpsLevelIdentities(const SRpsWorld& w)
{
    std::vector<double> identity(RpsLevels().size(), 0);
    std::vector<int> count(RpsLevels().size(), 0);
    for (size_t q = 0; q < w.queries.size(); ++q)
        if (w.level[q] >= 0) {
            identity[w.level[q]] += w.identity[q];
            ++count[w.level[q]];
        }
    for (size_t l = 0; l < identity.size(); ++l)
        identity[l] = count[l] ? identity[l] / count[l] : 0.0;
    return identity;
}

/// The families' alignments as one Stockholm file (unaligned cells become
/// gaps), named "fam<N>" by profile number.
inline std::string RpsWorldStockholm(const SRpsWorld& w)
{
    std::string out;
    for (size_t f = 0; f < w.alignments.size(); ++f) {
        out += "# STOCKHOLM 1.0\n#=GF ID fam" + std::to_string(f) + "\n";
        for (size_t s = 0; s < w.alignments[f].size(); ++s) {
            std::string row = w.alignments[f][s];
            for (char& c : row)
                if (c == '.')
                    c = '-';
            out += "f" + std::to_string(f) + "_" + std::to_string(s) + " " + row + "\n";
        }
        out += "//\n";
    }
    return out;
}

/// The queries in FASTA form, named "q<N>".
inline std::string RpsWorldFasta(const SRpsWorld& w)
{
    std::string out;
    for (size_t i = 0; i < w.queries.size(); ++i) {
        out += ">q" + std::to_string(i) + "\n";
        for (size_t k = 0; k < w.queries[i].size(); ++k) {
            out += RpsLetter(w.queries[i][k]);
            if (k % 60 == 59 || k + 1 == w.queries[i].size())
                out += '\n';
        }
    }
    return out;
}

/// The query numbers, longest query first (ties in query order).
inline std::vector<int> RpsWorldLongestFirst(const SRpsWorld& w)
{
    std::vector<int> by_length(w.queries.size());
    for (size_t q = 0; q < by_length.size(); ++q)
        by_length[q] = static_cast<int>(q);
    std::stable_sort(by_length.begin(), by_length.end(),
                     [&](int a, int b) { return w.queries[a].size() > w.queries[b].size(); });
    return by_length;
}

/// The queries dealt to `threads` shares of about equal work: longest
/// first, each to the share with the fewest residues so far; each share in
/// query order.
inline std::vector<std::vector<int>> RpsWorldShares(const SRpsWorld& w, unsigned threads)
{
    std::vector<std::vector<int>> shares(threads);
    std::vector<size_t> residues(threads, 0);
    for (int q : RpsWorldLongestFirst(w)) {
        const size_t t = std::min_element(residues.begin(), residues.end()) - residues.begin();
        shares[t].push_back(q);
        residues[t] += w.queries[q].size();
    }
    for (auto& share : shares)
        std::sort(share.begin(), share.end());
    return shares;
}

/// The world's database files written and mapped, with each profile's K
/// and the scale in the engine's record, and the lookup table laid out
/// once over them, as the program keeps it for every batch.
class CRpsWorldDb {
public:
    explicit CRpsWorldDb(const SRpsWorld& w) : m_Db(w.fx)
    {
        m_Info = *m_Db.Info();
        m_Info.aux_info.karlin_k = const_cast<double*>(w.fx.karlin_k.data());
        m_Info.aux_info.karlin_k_count = static_cast<int32_t>(w.fx.karlin_k.size());
        m_Info.aux_info.scale_factor = w.config.scale;
        if (RPSLookupTableNew(&m_Info, &m_Prepared) != 0)
            m_Prepared = RPSLookupTableDestruct(m_Prepared);
    }
    ~CRpsWorldDb() { RPSLookupTableDestruct(m_Prepared); }
    CRpsWorldDb(const CRpsWorldDb&) = delete;
    CRpsWorldDb& operator=(const CRpsWorldDb&) = delete;

    const TovinRPSInfo* Info() const { return &m_Info; }
    /// Read-only: searches on several threads may share it at once.
    const RPSLookupTable* Prepared() const { return m_Prepared; }

private:
    CRpsFixtureDb   m_Db;
    TovinRPSInfo    m_Info;
    RPSLookupTable* m_Prepared = nullptr;
};

/// One alignment of a query with a profile as the search reports it.
struct SRpsHit {
    int     query, profile;
    int32_t score;
    double  evalue;
    int32_t q_from, q_to, p_from, p_to;
};

/// What one search did besides its hits.
struct SRpsSearchRun {
    double  prelim = 0, traceback = 0, total = 0;  // seconds
    double  cpu = 0;                               // the thread's processor time, seconds
    double  prelim_cpu = 0;                        // of it in the preliminary stage
    int64_t residues = 0, seed_hits = 0, extensions = 0, gapped = 0;
    int16_t status = 0;
    std::vector<int64_t> searchsp;    // each query's search space, as the search set it
    std::vector<int32_t> adjustment;  // and its length adjustment
    std::vector<SRpsHit> hits;        // in the result set's order
};

/// The profile search of the queries `picks` (indices into w.queries, in
/// that order) through both stages in one thread, with the program's
/// defaults and composition-based statistics mode `compo_mode`; with
/// `prepared`, the lookup table is a share of that one.
inline SRpsSearchRun RpsWorldSearch(const SRpsWorld& w, const TovinRPSInfo* info,
                                    const std::vector<int>& picks, int compo_mode,
                                    const TovinSeqSrc* database = nullptr,
                                    const RPSLookupTable* prepared = nullptr)
{
    auto seconds = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    auto cpu = [] {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec + 1e-9 * ts.tv_nsec;
    };
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu();
    SRpsSearchRun run;
    std::vector<std::vector<uint8_t>> queries;
    for (int q : picks)
        queries.push_back(w.queries[q]);
    for (const auto& q : queries)
        run.residues += q.size();
    // The profiles' residues: the representatives in memory, unless the
    // caller gives a source (a written database's own, or one it keeps).
    std::unique_ptr<CMemorySequences> profiles;
    if (!database)
        profiles.reset(new CMemorySequences(w.representatives));
    TovinSeqSrc* own_src = database ? nullptr : profiles->NewSource();
    const TovinSeqSrc* src = database ? database : own_src;
    SQueryBatch batch(eProgRpsTovin, queries);
    SSearch s(eProgRpsTovin);
    s.extension->composition_based_stats = compo_mode;
    s.SetUp(batch, info, w.config.scale, prepared);
    TovinHSPStream* stream = s.NewStream(batch);
    TovinDiagnostics* diagnostics = Tovin_DiagnosticsInit();
    auto t0 = std::chrono::steady_clock::now();
    const double prelim_cpu_start = cpu();
    run.status = s.Preliminary(batch, src, stream, nullptr, nullptr, diagnostics);
    run.prelim = seconds(t0);
    run.prelim_cpu = cpu() - prelim_cpu_start;
    for (int i = 0; i < batch.info->query_count; ++i) {
        run.searchsp.push_back(batch.info->context_array[i].eff_searchsp);
        run.adjustment.push_back(batch.info->context_array[i].length_adjustment);
    }
    run.seed_hits = diagnostics->ungapped_counts->seed_hits;
    run.extensions = diagnostics->ungapped_counts->ungapped_tried;
    run.gapped = diagnostics->gapped_counts->gapped_tried;
    Tovin_DiagnosticsFree(diagnostics);
    TovinHSPResults* results = nullptr;
    t0 = std::chrono::steady_clock::now();
    if (!run.status)
        run.status = s.Traceback(batch, src, stream, info, &results, 1);
    run.traceback = seconds(t0);
    for (int i = 0; results && i < results->num_queries; ++i) {
        const TovinHitList* hl = results->hit_lists[i];
        for (int k = 0; hl && k < hl->list_count; ++k)
            for (int h = 0; h < hl->lists[k]->hsp_count; ++h) {
                const TovinHSP* hsp = hl->lists[k]->hsps[h];
                run.hits.push_back({picks[i], hl->lists[k]->oid, hsp->score, hsp->evalue,
                                    hsp->query.offset, hsp->query.end, hsp->subject.offset,
                                    hsp->subject.end});
            }
    }
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(own_src);
    run.total = seconds(start);
    run.cpu = cpu() - cpu_start;
    return run;
}

/// The queries cut into pieces of about `residues` residues (at least one
/// query each) for threads that take them one after another: longest
/// queries first, so that the pieces taken last are short and the threads
/// end close together; each piece in query order.  The last eight pieces'
/// worth go in pieces a quarter the size: whichever thread takes the last
/// piece then ends a quarter piece after the others at most.
inline std::vector<std::vector<int>> RpsWorldPieces(const SRpsWorld& w, size_t residues)
{
    std::vector<std::vector<int>> pieces;
    size_t left = 0;
    for (const auto& q : w.queries)
        left += q.size();
    size_t size = residues, held = residues;
    for (int q : RpsWorldLongestFirst(w)) {
        if (held >= size) {
            size = left > 8 * residues ? residues : std::max<size_t>(1, residues / 4);
            pieces.emplace_back();
            held = 0;
        }
        pieces.back().push_back(q);
        held += w.queries[q].size();
        left -= w.queries[q].size();
    }
    for (auto& piece : pieces)
        std::sort(piece.begin(), piece.end());
    return pieces;
}

/// Residues of a piece: small enough that the threads end close together,
/// large enough that a search's set-up stays a small part of it (about 120
/// pieces of the benchmark's queries).
const size_t kRpsPieceResidues = 2000;

/// The pieces searched by `threads` threads, each taking the next piece
/// from a shared counter when done with its last: a thread slowed by the
/// machine takes fewer, instead of holding up the end.  The hits come back
/// in query order, as one search of all the pieces' queries gives them;
/// `per_thread` (may be null) receives each thread's summed times and
/// counts, without hits.
inline SRpsSearchRun RpsWorldSearchPieces(const SRpsWorld& w, const TovinRPSInfo* info,
                                          const std::vector<std::vector<int>>& pieces,
                                          unsigned threads, int compo_mode,
                                          const RPSLookupTable* prepared,
                                          std::vector<SRpsSearchRun>* per_thread = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<SRpsSearchRun> done(pieces.size());
    std::vector<SRpsSearchRun> sums(std::max(1u, threads));
    // Times and counts, not hits; the first failure's status.
    auto add = [](SRpsSearchRun& sum, const SRpsSearchRun& run) {
        sum.prelim += run.prelim;
        sum.traceback += run.traceback;
        sum.total += run.total;
        sum.cpu += run.cpu;
        sum.prelim_cpu += run.prelim_cpu;
        sum.residues += run.residues;
        sum.seed_hits += run.seed_hits;
        sum.extensions += run.extensions;
        sum.gapped += run.gapped;
        sum.status = sum.status ? sum.status : run.status;
    };
    std::atomic<size_t> next{0};
    auto work = [&](SRpsSearchRun& sum) {
        // The profiles' residues copied once for the thread, not for every
        // piece: the program reads them in place.
        CMemorySequences profiles(w.representatives);
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
            TovinSeqSrc* src = profiles.NewSource();
            done[i] = RpsWorldSearch(w, info, pieces[i], compo_mode, src, prepared);
            TovinSeqSrcFree(src);
            add(sum, done[i]);
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < sums.size(); ++t)
        pool.emplace_back(work, std::ref(sums[t]));
    work(sums[0]);
    for (std::thread& th : pool)
        th.join();

    SRpsSearchRun all;
    for (const SRpsSearchRun& s : sums)
        add(all, s);
    // Each piece's hits are grouped by query in query order; a query's own
    // do not hang on its piece.
    for (const SRpsSearchRun& run : done)
        all.hits.insert(all.hits.end(), run.hits.begin(), run.hits.end());
    std::stable_sort(all.hits.begin(), all.hits.end(),
                     [](const SRpsHit& a, const SRpsHit& b) { return a.query < b.query; });
    // The wall time, where the threads' sum above gave their busy time.
    all.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (per_thread)
        *per_thread = std::move(sums);
    return all;
}

/// The same of queries [first, last).
inline SRpsSearchRun RpsWorldSearch(const SRpsWorld& w, const TovinRPSInfo* info, int first,
                                    int last, int compo_mode,
                                    const TovinSeqSrc* database = nullptr)
{
    std::vector<int> picks;
    for (int q = first; q < last; ++q)
        picks.push_back(q);
    return RpsWorldSearch(w, info, picks, compo_mode, database);
}

}  // namespace tovin_test
}  // namespace vorn

#endif
