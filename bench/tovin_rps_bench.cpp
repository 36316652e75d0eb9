// The profile search through both stages against a synthetic profile
// database made the way a real one is (family alignments through the PSSM
// engine, their target frequencies and each profile's own K), with queries
// holding family members from easy to the twilight zone in random flanks and
// random decoys.  Each search is scored the same way: planted families found
// at e-value 0.01 and false pairs (any other query-profile pair at 0.01).
//
// Prints, in one run: queries per second of the search on one thread (modes
// 0 and 1 of composition-based statistics) and on all cores; the striped
// exhaustive Smith-Waterman baseline's cells per second and the ratio to it;
// and, when hmmbuild and hmmscan are on the path, hmmscan's time on the same
// queries against models built from the same alignments, and the ratio.
// Then the same search through the profile-search driver on the database
// written to disk, against the engine called on the same files in the same
// run, and the traceback stage on several threads with its processor time.
#include "hmmscan_table.hpp"
#include "machine_scaling.hpp"
#include "residue_queries.hpp"
#include "rps_world.hpp"
#include "seqdb_writer.hpp"
#include "search_fixture.hpp"
#include "striped_sw.hpp"

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/prelim_stage.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/traceback_stage.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_redo_alignment.hpp>
#include <algo/tovin/core/tovin_rps_rescale.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

const double kFoundEvalue = 0.01;

double s_Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// A query-profile pair reported, at its best e-value.
struct SPair {
    int query, profile;
    double evalue;
};

struct SScore {
    int found = 0, planted = 0, false_pairs = 0;
    std::vector<int> found_by_level, planted_by_level;
};

/// Planted families found at kFoundEvalue and false pairs, over queries
/// [first, last).
SScore s_Score(const SRpsWorld& w, const std::vector<SPair>& pairs, int first, int last)
{
    SScore s;
    const size_t levels = RpsLevels().size();
    s.found_by_level.assign(levels, 0);
    s.planted_by_level.assign(levels, 0);
    std::vector<char> found(w.queries.size(), 0);
    for (const SPair& p : pairs) {
        if (p.query < first || p.query >= last || p.evalue > kFoundEvalue)
            continue;
        if (p.profile == w.planted[p.query])
            found[p.query] = 1;
        else
            ++s.false_pairs;
    }
    for (int q = first; q < last; ++q) {
        if (w.planted[q] < 0)
            continue;
        ++s.planted;
        ++s.planted_by_level[w.level[q]];
        s.found += found[q];
        s.found_by_level[w.level[q]] += found[q];
    }
    return s;
}

std::string s_ScoreText(const SScore& s)
{
    std::string out = std::to_string(s.found) + " of " + std::to_string(s.planted)
        + " found, " + std::to_string(s.false_pairs) + " false pairs (by level:";
    for (size_t l = 0; l < s.found_by_level.size(); ++l)
        out += std::string(" ") + RpsLevels()[l].name + " " + std::to_string(s.found_by_level[l])
            + "/" + std::to_string(s.planted_by_level[l]);
    return out + ")";
}

/// A search's query-profile pairs at their best e-value.
std::vector<SPair> s_Pairs(const std::vector<SRpsHit>& hits)
{
    std::map<std::pair<int, int>, double> best;
    for (const SRpsHit& h : hits) {
        auto it = best.emplace(std::make_pair(h.query, h.profile), h.evalue).first;
        it->second = std::min(it->second, h.evalue);
    }
    std::vector<SPair> pairs;
    for (const auto& b : best)
        pairs.push_back({b.first.first, b.first.second, b.second});
    return pairs;
}

/// The best of `repeat` runs of `f` by its total time.
SRpsSearchRun s_Best(int repeat, const std::function<SRpsSearchRun()>& f)
{
    SRpsSearchRun best;
    for (int r = 0; r < repeat; ++r) {
        SRpsSearchRun run = f();
        if (r == 0 || run.total < best.total)
            best = std::move(run);
    }
    return best;
}

/// A search's hits in one order whatever the threads were.
std::vector<SRpsHit> s_Sorted(std::vector<SRpsHit> hits)
{
    auto key = [](const SRpsHit& h) {
        return std::make_tuple(h.query, h.profile, h.score, h.evalue, h.q_from, h.q_to, h.p_from,
                               h.p_to);
    };
    std::sort(hits.begin(), hits.end(),
              [&](const SRpsHit& a, const SRpsHit& b) { return key(a) < key(b); });
    return hits;
}

bool s_SameHits(const std::vector<SRpsHit>& a, const std::vector<SRpsHit>& b)
{
    const std::vector<SRpsHit> x = s_Sorted(a), y = s_Sorted(b);
    return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                      [](const SRpsHit& h, const SRpsHit& k) {
                          return h.query == k.query && h.profile == k.profile
                              && h.score == k.score && h.evalue == k.evalue
                              && h.q_from == k.q_from && h.q_to == k.q_to
                              && h.p_from == k.p_from && h.p_to == k.p_to;
                      });
}

/// FNV-1a over the sorted hits' fields.
uint64_t s_Digest(const std::vector<SRpsHit>& hits)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (const SRpsHit& k : s_Sorted(hits)) {
        const int fields[] = {k.query, k.profile, k.score, k.q_from, k.q_to, k.p_from, k.p_to};
        mix(fields, sizeof fields);
        mix(&k.evalue, sizeof k.evalue);
    }
    return h;
}

/// All queries searched by `threads` threads, each taking small pieces of
/// them in turn, the longest first.
SRpsSearchRun s_SearchThreads(const SRpsWorld& w, const TovinRPSInfo* info,
                              const RPSLookupTable* prepared, unsigned threads, int compo_mode,
                              double* slowest, double* mean)
{
    // Fixed shares left threads idle at the end whenever one was slowed;
    // pieces taken from a counter end within a piece of each other.
    const std::vector<std::vector<int>> pieces = RpsWorldPieces(w, kRpsPieceResidues);
    // One store of start matrices for the run's threads, as the program's
    // open database keeps it: a profile's is made once, not once a piece.
    std::unique_ptr<TovinRedoStartStore, decltype(&TovinRedoStartStoreFree)> store(
        TovinRedoStartStoreNew(size_t(256) << 20), TovinRedoStartStoreFree);
    TovinRPSInfo shared = *info;
    shared.start_store = store.get();
    std::vector<SRpsSearchRun> runs;
    SRpsSearchRun all =
        RpsWorldSearchPieces(w, &shared, pieces, threads, compo_mode, prepared, &runs);
    *slowest = 0;
    *mean = 0;
    for (const SRpsSearchRun& r : runs) {
        *slowest = std::max(*slowest, r.total);
        *mean += r.total / threads;
    }
    return all;
}

/// The exhaustive baseline of one query: every profile rescaled to the
/// query as the traceback does, aligned by the striped Smith-Waterman, and
/// given an e-value with the profile's own K.
void s_Baseline(const SRpsWorld& w, const TovinRPSInfo* info, int qi, int64_t searchsp,
                int32_t adjustment, CStripedSmithWaterman& sw, int64_t* cells, double* aligning,
                std::vector<SPair>* pairs)
{
    const std::vector<uint8_t>& q = w.queries[qi];
    SQueryBatch batch(eProgRpsTovin, {q});
    SSearch s(eProgRpsTovin);
    const double scale = w.config.scale;
    s.SetUp(batch, info, scale);
    const int profiles = static_cast<int>(w.fx.profiles.size());
    // The statistics the search gave this query: its search space and the
    // database length of the finite-size correction.
    batch.info->context_array[0].eff_searchsp = searchsp;
    batch.info->context_array[0].length_adjustment = adjustment;
    if (s.sbp->gumbel) {
        int64_t db_length = 0;
        for (const auto& r : w.representatives)
            db_length += r.size();
        s.sbp->gumbel->database_length = db_length;
    }
    const int32_t* starts = TovinRPSProfileStarts(info->profile_header);
    int32_t* first_row = const_cast<int32_t*>(starts + profiles + 1);
    const int go = s.scoring->gap_open * scale, ge = s.scoring->gap_extend * scale;
    Tovin_KarlinBlk* kbp = s.sbp->karlin_gapped[0];
    const Tovin_KarlinBlk saved = *kbp;
    std::vector<int32_t*> rows;
    for (int p = 0; p < profiles; ++p) {
        const int len = starts[p + 1] - starts[p] - 1;
        rows.resize(len);
        for (int r = 0; r < len; ++r)
            rows[r] = first_row + static_cast<size_t>(starts[p] + r) * 28;
        int** rescaled = RPSRescalePssm(q.size(), q.data(), len, rows.data(), s.sbp, scale);
        if (!rescaled)
            continue;
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t score = sw.Score(rescaled, len, q.data(), static_cast<int>(q.size()), go, ge);
        *aligning += s_Seconds(t0);
        _PSIDeallocate(rescaled, len);
        *cells += static_cast<int64_t>(len) * q.size();
        TovinHSPList* list = Tovin_HSPListNew(1);
        TovinHSP* hsp = nullptr;
        Tovin_HSPInit(0, 1, 0, 1, 0, 0, 0, 0, 0, score, nullptr, &hsp);
        Tovin_HSPListSaveHSP(list, hsp);
        kbp->k = 1.2 * w.fx.karlin_k[p];
        kbp->log_k = log(kbp->k);
        Tovin_HSPListGetEvalues(eProgTovinp, batch.info, len, list, true, false, s.sbp, 0.0,
                                scale);
        if (hsp->evalue <= 10)
            pairs->push_back({qi, p, hsp->evalue});
        Tovin_HSPListFree(list);
    }
    *kbp = saved;
}

bool s_OnPath(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// hmmscan of the queries against models of the same alignments, in one
/// thread; the models are built once per set of alignments and kept in the
/// temporary directory.  Its best wall time and the processor time of that
/// run.  False when a tool fails.
bool s_Hmmscan(const SRpsWorld& w, unsigned build_threads, int repeat, double* seconds,
               double* cpu_seconds, std::vector<SPair>* pairs)
{
    namespace fs = std::filesystem;
    const std::string stockholm = RpsWorldStockholm(w);
    char tag[32];
    std::snprintf(tag, sizeof tag, "%016zx", std::hash<std::string>()(stockholm));
    const fs::path dir = fs::temp_directory_path() / (std::string("tovin_rps_bench_") + tag);
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string models = (dir / "families.hmm").string();
    // The directory is shared by every run over these alignments, and the
    // machine by other users: what one run writes carries its process id,
    // so runs at the same time do not overwrite each other's files.
    const std::string own = "." + std::to_string(getpid());
    if (!fs::exists(models + ".h3m")) {
        const std::string alignments = (dir / ("families.sto" + own)).string();
        std::ofstream(alignments) << stockholm;
        std::printf("building %zu models with hmmbuild (once for these alignments, not timed)...\n",
                    w.alignments.size());
        std::fflush(stdout);
        const std::string build = "hmmbuild --amino --cpu " + std::to_string(build_threads)
            + " -o /dev/null " + models + own + " " + alignments
            + " && mv " + models + own + " " + models + " && hmmpress -f " + models
            + " >/dev/null";
        const bool built = std::system(build.c_str()) == 0;
        fs::remove(alignments, ec);
        if (!built)
            return false;
    }
    const std::string fasta = (dir / ("queries.fa" + own)).string();
    {
        // A full disk (shared here) otherwise shows as the model search's
        // complaint about an empty file.
        std::ofstream out(fasta);
        out << RpsWorldFasta(w);
        out.close();
        if (!out) {
            std::printf("hmmscan: cannot write %s\n", fasta.c_str());
            return false;
        }
    }
    const std::string table = (dir / ("hits.tbl" + own)).string();
    const std::string scan = "hmmscan --cpu 0 --noali -o /dev/null --tblout " + table + " "
        + models + " " + fasta;
    // The children's processor time, which time the host takes from the
    // machine does not inflate as it does the wall time.
    auto children_cpu = [] {
        rusage u;
        getrusage(RUSAGE_CHILDREN, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec
            + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = children_cpu();
        if (std::system(scan.c_str()) != 0)
            return false;
        const double t = s_Seconds(t0), c = children_cpu() - c0;
        if (r == 0 || t < *seconds) {
            *seconds = t;
            *cpu_seconds = c;
        }
    }
    for (const bench::STableHit& hit : bench::ReadHmmscanTable(table))
        if (hit.target.size() > 3 && hit.query.size() > 1)
            pairs->push_back({std::atoi(hit.query.c_str() + 1), std::atoi(hit.target.c_str() + 3),
                              hit.evalue});
    fs::remove(fasta, ec);
    fs::remove(table, ec);
    return true;
}

/// The world's first `count` queries.
CRef<tovin::CTovinQueryVector> s_QueryVector(const SRpsWorld& w, size_t count,
                                             CRef<objects::CScope>& scope)
{
    const size_t n = std::min(count, w.queries.size());
    return tovin::test::ResidueQueries({w.queries.begin(), w.queries.begin() + n}, scope);
}

/// The options of the direct engine call: the profile search's handle with
/// the engine's own mask level, which the handle leaves at 0.
CRef<tovin::CTovinRPSOptionsHandle> s_RpsHandle(int compo_mode)
{
    CRef<tovin::CTovinRPSOptionsHandle> handle(new tovin::CTovinRPSOptionsHandle);
    handle->SetOptions().SetCompositionBasedStats(static_cast<ECompoAdjustModes>(compo_mode));
    handle->SetOptions().SetMaskLevel(101);
    return handle;
}

double s_ProcessCpu(void)
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

/// The search through the profile-search driver on the database written
/// to `dir`, against the engine called on the same files, both best of
/// `repeat`; then the traceback stage alone on `tb_threads` threads.
void s_DriverLines(const SRpsWorld& w, const std::string& dir, int repeat, unsigned tb_threads)
{
    const std::string base = dir + "/bench";
    seqdb_test::WriteProfileVolume(base, w.fx, w.representatives, "bench");
    CRef<objects::CScope> scope;
    CRef<tovin::CTovinQueryVector> queries = s_QueryVector(w, w.queries.size(), scope);
    const int nq = static_cast<int>(w.queries.size());

    tovin::CTovinRPSInfo info(base, tovin::CTovinRPSInfo::fRpsOpenSearchWithCbs);
    CRef<CSeqDB> volume(new CSeqDB(base, CSeqDB::eProtein));
    tovin::CTovinSeqSrc db_source(tovin::SeqDbTovinSeqSrcInit(volume.GetPointer()));
    // Wall time and processor time of the best of `repeat` runs: the
    // processor time tells the driver's own cost on a busy machine.
    auto best = [repeat](const std::function<void()>& f, double* cpu) {
        double wall = 0;
        for (int r = 0; r < repeat; ++r) {
            const double c0 = s_ProcessCpu();
            const auto t0 = std::chrono::steady_clock::now();
            f();
            const double t = s_Seconds(t0);
            if (r == 0 || t < wall) {
                wall = t;
                *cpu = s_ProcessCpu() - c0;
            }
        }
        return wall;
    };
    SRpsSearchRun direct;
    double direct_cpu = 0, driver_cpu = 0;
    const double direct_s = best([&] {
        direct = RpsWorldSearch(w, info(), 0, nq, 1, db_source.Get());
    }, &direct_cpu);
    size_t driver_hits = 0;
    const double driver_s = best([&] {
        CRef<tovin::CSearchResultSet> results =
            tovin::CLocalRPSTovin(queries, base, CRef<tovin::CTovinOptionsHandle>(
                                                    s_RpsHandle(1).GetPointer()))
                .Run();
        driver_hits = 0;
        for (size_t q = 0; q < results->size(); ++q)
            driver_hits += (*results)[q].GetSeqAlign()->Get().size();
    }, &driver_cpu);
    std::printf("driver, 1 volume, mode 1, 1 thread: %.1f queries/s (%.2f s, processor %.2f s,"
                " %zu alignments); the engine on the same files in this run %.2f s (processor"
                " %.2f s, %zu hits); ratio driver / engine %.3f (processor time %.3f)\n",
                nq / driver_s, driver_s, driver_cpu, driver_hits, direct_s, direct_cpu,
                direct.hits.size(), driver_s / direct_s, driver_cpu / direct_cpu);

    if (tb_threads < 2)
        return;
    // The traceback stage sets OMP_WAIT_POLICY while it runs on several
    // threads; what the OpenMP runtime does with it shows in the processor
    // time burnt beside the wall time.  The profile search's traceback runs
    // on one thread whatever it is given; the protein search of the same
    // queries against the profiles' own residues (the volume as an ordinary
    // protein database) spreads its composition-based rescoring over them.
    const char* policy = getenv("OMP_WAIT_POLICY");
    CRef<objects::CScope> few_scope;
    CRef<tovin::CTovinQueryVector> few = s_QueryVector(w, 100, few_scope);
    const struct {
        const char* road;
        CRef<tovin::CTovinQueryVector> queries;
        bool profiles;
    } roads[] = {{"profile search", queries, true}, {"protein search, 100 queries", few, false}};
    for (const auto& road : roads) {
        for (size_t threads : {size_t(1), size_t(tb_threads)}) {
            double wall = 0, cpu = 0;
            for (int r = 0; r < repeat; ++r) {
                CRef<tovin::CTovinOptionsHandle> handle;
                if (road.profiles)
                    handle.Reset(s_RpsHandle(1).GetPointer());
                else
                    handle.Reset(new tovin::CTovinProteinOptionsHandle);
                CRef<tovin::CTovinOptions> options(&handle->SetOptions());
                CRef<tovin::IQueryFactory> factory(
                    new tovin::CObjMgr_QueryFactory(*road.queries));
                tovin::CSearchDatabase search_db(base, tovin::CSearchDatabase::eProteinDatabase);
                CRef<tovin::CLocalDbAdapter> adapter(new tovin::CLocalDbAdapter(search_db));
                tovin::CTovinPrelimSearch prelim(factory, options, adapter);
                CRef<tovin::SInternalData> data = prelim.Run();
                tovin::TSearchMessages messages = prelim.GetStageMessages();
                tovin::CTovinTracebackSearch traceback(
                    factory, data, options,
                    CRef<tovin::ITovinSeqInfoSrc>(adapter->MakeSeqInfoSrc()), messages);
                traceback.SetNumberOfThreads(threads);
                const double c0 = s_ProcessCpu();
                const auto t0 = std::chrono::steady_clock::now();
                traceback.Run();
                const double t = s_Seconds(t0), c = s_ProcessCpu() - c0;
                if (r == 0 || t < wall) {
                    wall = t;
                    cpu = c;
                }
            }
            std::printf("  traceback stage, %s, %zu thread%s: %.3f s, processor time %.3f s"
                        " (OMP_WAIT_POLICY in the environment at start: %s)\n", road.road,
                        threads, threads > 1 ? "s" : "", wall, cpu, policy ? policy : "unset");
        }
    }
}

/// The profile search through the driver on the same profiles written as
/// four volumes behind an alias, on 1 and 4 volume threads, against the
/// engine called directly on one volume of them all, in the same run.
void s_VolumeLines(const SRpsWorld& w, const std::string& dir, int repeat)
{
    const std::string whole = dir + "/whole";
    seqdb_test::WriteProfileVolume(whole, w.fx, w.representatives, "whole");
    const size_t n = w.fx.profiles.size();
    std::vector<std::string> dblist;
    for (int v = 0; v < 4; ++v) {
        const size_t from = n * v / 4, to = n * (v + 1) / 4;
        SRpsFixture part = w.fx;
        part.profiles.assign(w.fx.profiles.begin() + from, w.fx.profiles.begin() + to);
        part.karlin_k.assign(w.fx.karlin_k.begin() + from, w.fx.karlin_k.begin() + to);
        part.target_freqs.assign(w.fx.target_freqs.begin() + from,
                                 w.fx.target_freqs.begin() + to);
        dblist.push_back(seqdb_test::VolumeName("four", v));
        seqdb_test::WriteProfileVolume(
            dir + "/" + dblist.back(), part,
            {w.representatives.begin() + from, w.representatives.begin() + to}, "four");
    }
    seqdb_test::WriteAliasFile(dir + "/four", dblist, "four");

    CRef<objects::CScope> scope;
    CRef<tovin::CTovinQueryVector> queries = s_QueryVector(w, w.queries.size(), scope);
    const int nq = static_cast<int>(w.queries.size());
    tovin::CTovinRPSInfo info(whole, tovin::CTovinRPSInfo::fRpsOpenSearchWithCbs);
    CRef<CSeqDB> volume(new CSeqDB(whole, CSeqDB::eProtein));
    tovin::CTovinSeqSrc db_source(tovin::SeqDbTovinSeqSrcInit(volume.GetPointer()));
    double direct_s = 0;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        RpsWorldSearch(w, info(), 0, nq, 1, db_source.Get());
        direct_s = r == 0 ? s_Seconds(t0) : std::min(direct_s, s_Seconds(t0));
    }
    double one_thread = 0;
    for (unsigned threads : {1u, 4u}) {
        double wall = 0;
        for (int r = 0; r < repeat; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            tovin::CLocalRPSTovin(queries, dir + "/four",
                                  CRef<tovin::CTovinOptionsHandle>(s_RpsHandle(1).GetPointer()),
                                  threads)
                .Run();
            wall = r == 0 ? s_Seconds(t0) : std::min(wall, s_Seconds(t0));
        }
        if (threads == 1)
            one_thread = wall;
        std::printf("driver, 4 volumes, mode 1, %u volume thread%s: %.1f queries/s (%.2f s);"
                    " ratio driver / engine on one volume %.3f; %.2f times 1 volume thread\n",
                    threads, threads > 1 ? "s" : "", nq / wall, wall, wall / direct_s,
                    one_thread / wall);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Optional, in order: the thread count of the all-core run (0 skips
    // it), the number of queries the baseline runs on (0 skips it), the
    // repeats of each timed run (the best is printed), the number of
    // families, and "one" to stop after the one-thread searches (a quick
    // measure of a change to the engine).
    const unsigned cores = argc > 1 ? std::atoi(argv[1]) : std::thread::hardware_concurrency();
    const int baseline_queries = argc > 2 ? std::atoi(argv[2]) : 40;
    const int repeat = std::max(1, argc > 3 ? std::atoi(argv[3]) : 1);
    const bool one_thread_only = argc > 5 && std::string(argv[5]) == "one";
    SRpsWorld w;
    if (argc > 4)
        w.config.families = std::max(1, std::atoi(argv[4]));
    w.config.planted = std::min(w.config.planted, 250);
    auto t0 = std::chrono::steady_clock::now();
    BuildRpsWorld(w);
    const double build_seconds = s_Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    const CRpsWorldDb db(w);
    const TovinRPSInfo& info = *db.Info();
    const int nq = static_cast<int>(w.queries.size());
    int64_t db_residues = 0, query_residues = 0;
    for (const auto& f : w.representatives)
        db_residues += f.size();
    for (const auto& q : w.queries)
        query_residues += q.size();
    std::printf("database: %zu profiles of %d aligned members, %lld columns, scale %.0f, word"
                " threshold %d; built by the PSSM engine in %.1f s, written and mapped in %.1f s\n",
                w.fx.profiles.size(), w.config.members, static_cast<long long>(db_residues),
                w.config.scale, w.config.word_threshold, build_seconds, s_Seconds(t0));
    std::printf("queries: %d (%d planted members, %d random decoys), %lld residues; found means"
                " the planted family at e-value %g, a false pair any other pair at %g\n",
                nq, w.config.planted, w.config.decoys, static_cast<long long>(query_residues),
                kFoundEvalue, kFoundEvalue);
    {
        const std::vector<double> identity = RpsLevelIdentities(w);
        std::printf("levels (identity of the planted member to its family's ancestor):");
        for (size_t l = 0; l < identity.size(); ++l)
            std::printf(" %s %.0f%%", RpsLevels()[l].name, 100.0 * identity[l]);
        std::printf("\n");
    }

    // One thread, all queries in one batch, with and without composition-
    // based statistics.  The lookup table is laid out once, as the program
    // keeps it for all its batches.
    std::vector<int> all_queries(nq);
    for (int q = 0; q < nq; ++q)
        all_queries[q] = q;
    auto search = [&](int mode) {
        return RpsWorldSearch(w, &info, all_queries, mode, nullptr, db.Prepared());
    };
    const SRpsSearchRun m0 = s_Best(repeat, [&] { return search(0); });
    const SRpsSearchRun m1 = s_Best(repeat, [&] { return search(1); });
    if (m0.status || m1.status) {
        std::printf("search failed with status %d\n", m0.status ? m0.status : m1.status);
        return 1;
    }
    std::printf("search, 1 thread, mode 0: %.1f queries/s (%.2f s: preliminary %.2f, traceback"
                " %.2f); %s\n", nq / m0.total, m0.total, m0.prelim, m0.traceback,
                s_ScoreText(s_Score(w, s_Pairs(m0.hits), 0, nq)).c_str());
    std::printf("  preliminary stage: processor time %.2f s (mode 1 %.2f s), %.0f query"
                " residues/s, %.1f seed hits per query residue, %lld ungapped extensions,"
                " %lld gapped\n", m0.prelim_cpu, m1.prelim_cpu, m0.residues / m0.prelim,
                static_cast<double>(m0.seed_hits) / m0.residues,
                static_cast<long long>(m0.extensions), static_cast<long long>(m0.gapped));
    std::printf("search, 1 thread, mode 1: %.1f queries/s (%.2f s: preliminary %.2f, traceback"
                " %.2f); %s\n", nq / m1.total, m1.total, m1.prelim, m1.traceback,
                s_ScoreText(s_Score(w, s_Pairs(m1.hits), 0, nq)).c_str());
    std::printf("  mode 1 / mode 0 cost: %.2f (traceback alone %.2f)\n", m1.total / m0.total,
                m1.traceback / m0.traceback);
    // Tells at a glance whether a change to the engine kept every hit.
    std::printf("  hits' digest: mode 0 %016llx, mode 1 %016llx\n",
                static_cast<unsigned long long>(s_Digest(m0.hits)),
                static_cast<unsigned long long>(s_Digest(m1.hits)));
    if (one_thread_only)
        return 0;

    if (cores > 0) {
        // The threads' times of the best run.
        double slowest = 0, mean = 0, best = 0;
        const SRpsSearchRun mt = s_Best(repeat, [&] {
            double s = 0, m = 0;
            SRpsSearchRun run = s_SearchThreads(w, &info, db.Prepared(), cores, 1, &s, &m);
            if (best == 0 || run.total < best) {
                best = run.total;
                slowest = s;
                mean = m;
            }
            return run;
        });
        std::printf("search, %u threads, mode 1: %.1f queries/s (%.2f s), %.2f times 1 thread"
                    " (%.0f%% of linear); threads' time mean %.2f s, slowest %.2f s; %s;"
                    " hits %s those of 1 thread\n",
                    cores, nq / mt.total, mt.total, m1.total / mt.total,
                    100.0 * m1.total / mt.total / cores, mean, slowest,
                    s_ScoreText(s_Score(w, s_Pairs(mt.hits), 0, nq)).c_str(),
                    s_SameHits(mt.hits, m1.hits) ? "identical to" : "DIFFERENT from");
        // Processor time tells contention (more of it for the same work)
        // from threads that waited for a core (a busy machine).
        std::printf("  processor time summed over the threads %.2f s against %.2f s on one thread;"
                    " the threads were on a core %.0f%% of their time\n", mt.cpu, m1.cpu,
                    100.0 * mt.cpu / (mean * cores));
        // The same minute's bound from the machine itself.
        const bench::SMachineScaling machine = bench::MeasureMachineScaling(cores, repeat);
        std::printf("  the machine now: a loop of arithmetic alone (no memory read, nothing"
                    " shared) takes %.2f times its one-thread processor time on each of %u"
                    " threads at once (slowest %.2f), so such a loop reaches %.0f%% of linear"
                    " here; the search reached %.0f%% of that\n",
                    machine.PerThread(), cores, machine.one > 0 ? machine.slowest / machine.one : 0,
                    machine.PerThread() > 0 ? 100.0 / machine.PerThread() : 0,
                    100.0 * m1.total / mt.total / cores * machine.PerThread());
    }

    if (baseline_queries > 0) {
        const int bq = std::min(baseline_queries, nq);
        CStripedSmithWaterman sw;
        std::vector<SPair> pairs;
        int64_t cells = 0;
        double aligning = 0;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < bq; ++i)
            s_Baseline(w, &info, i, m1.searchsp[i], m1.adjustment[i], sw, &cells, &aligning, &pairs);
        const double seconds = s_Seconds(t0);
        const double engine_per_query = m1.total / nq;
        std::printf("baseline: striped Smith-Waterman (%s, 16-bit lanes, %ld of %lld pairs"
                    " again in 32 bits) of every profile rescaled to the query, on the first %d"
                    " queries: %.3f queries/s, %.2e cells/s (%.2e in the aligner alone, the rest"
                    " rescaling); %s\n",
                    StripedIsaName(sw.Isa()), sw.WideRuns(),
                    static_cast<long long>(bq) * static_cast<long long>(w.fx.profiles.size()), bq,
                    bq / seconds, cells / seconds, cells / aligning,
                    s_ScoreText(s_Score(w, pairs, 0, bq)).c_str());
        std::printf("  the search (mode 1, 1 thread) on the same queries: %s\n",
                    s_ScoreText(s_Score(w, s_Pairs(m1.hits), 0, bq)).c_str());
        std::printf("  ratio search / baseline, 1 thread: %.1f\n",
                    seconds / bq / engine_per_query);
    }

    {
        CTempDir dir;
        s_DriverLines(w, dir.Path(), repeat, cores > 1 ? std::min(cores, 4u) : 0);
    }
    {
        CTempDir dir;
        s_VolumeLines(w, dir.Path(), repeat);
    }

    if (s_OnPath("hmmbuild") && s_OnPath("hmmscan") && s_OnPath("hmmpress")) {
        double seconds = 0, cpu_seconds = 0;
        std::vector<SPair> pairs;
        if (!s_Hmmscan(w, std::max(1u, std::thread::hardware_concurrency()), repeat, &seconds,
                       &cpu_seconds, &pairs)) {
            std::printf("hmmscan: the run failed\n");
            return 1;
        }
        std::printf("hmmscan (--cpu 0, default filters), same queries and alignments: %.1f"
                    " queries/s (%.2f s, processor %.2f s); %s\n", nq / seconds, seconds,
                    cpu_seconds, s_ScoreText(s_Score(w, pairs, 0, nq)).c_str());
        std::printf("  ratio search (mode 1, 1 thread) / hmmscan: %.2f (processor time %.2f /"
                    " %.2f s: %.2f)\n", seconds / m1.total, cpu_seconds, m1.cpu,
                    cpu_seconds / m1.cpu);
    } else {
        std::printf("hmmscan: hmmbuild, hmmpress or hmmscan is missing from the path; no"
                    " comparison (Debian package hmmer)\n");
    }
    return 0;
}
