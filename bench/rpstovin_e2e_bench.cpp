// The program against the yardstick, each run as a child process on the same
// data on this machine, one after the other, single-threaded and with its
// default settings.  All data is made here with a fixed seed:
//  - the scale case: families evolved from random ancestors, each with a
//    seed alignment of its members; queries of held-out members in random
//    flanks (the family is the truth) and as many random decoys.  The
//    profile database comes from the seeds through the seed builder (a
//    consensus master, the PSSM engine), the yardstick's models from the
//    same seeds; searched at the default e-value and at 0.01, and as a
//    database of several volumes on one thread and on all;
//  - memory: databases of 500 to 8,000 such families against a few
//    queries, each program's peak resident memory;
//  - real families: published seed alignments against published proteins,
//    read from their installed packages; skipped, saying so, when absent;
//  - calibration: random sequences drawn from the standard background
//    frequencies against the same database, counted at e-values 0.1 and
//    0.01 beside what the e-values promise.
// Only the searches are timed; the speed-up is always of two timings taken
// in this run.  Without hmmbuild, hmmpress and hmmscan on the path the
// program's figures are printed alone.
#include "hmmscan_table.hpp"
#include "rps_world.hpp"
#include "seed_db_writer.hpp"

#include <util/compress/zlib.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin_test;
namespace fs = std::filesystem;

namespace {

const double kFound = 0.01;

struct SChild {
    bool   ok = false;
    double wall = 0, cpu = 0;  // seconds
    double peak_mb = 0;        // resident set at its largest
};

/// Where a child's peak resident memory is written by the timer it runs
/// under: the largest resident set the system counts for a child of this
/// process includes this process's own, copied into the child at the fork,
/// and the scale worlds held here are larger than the programs' peaks.
std::string s_PeakFile(const std::string& log)
{
    return log + ".peak";
}

/// Starts `args` with standard output and error sent to `log`, under
/// /usr/bin/time when there is one (see s_PeakFile); its process id, or -1.
pid_t s_StartChild(const std::vector<std::string>& args, const std::string& log)
{
    static const bool timer = access("/usr/bin/time", X_OK) == 0;
    std::vector<std::string> all;
    if (timer)
        all = {"/usr/bin/time", "-f", "%M", "-o", s_PeakFile(log)};
    all.insert(all.end(), args.begin(), args.end());
    unlink(s_PeakFile(log).c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

/// Waits for the child `pid` started at `t0` with `log`; its wall and
/// processor (user and system) time, and its peak memory.
SChild s_WaitChild(pid_t pid, std::chrono::steady_clock::time_point t0,
                   const std::string& log = std::string())
{
    SChild run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.cpu = usage.ru_utime.tv_sec + 1e-6 * usage.ru_utime.tv_usec + usage.ru_stime.tv_sec
            + 1e-6 * usage.ru_stime.tv_usec;
        run.peak_mb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The timer's kilobytes, on the last line after any of its notes.
    std::ifstream peak(log.empty() ? std::string() : s_PeakFile(log));
    long kb = -1;
    for (std::string line; std::getline(peak, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            kb = std::atol(line.c_str());
    if (kb >= 0)
        run.peak_mb = kb / 1024.0;
    return run;
}

SChild s_RunChild(const std::vector<std::string>& args, const std::string& log)
{
    const auto t0 = std::chrono::steady_clock::now();
    return s_WaitChild(s_StartChild(args, log), t0, log);
}

/// Runs that take a fraction of a second vary by a fifth from one to the
/// next here: they are timed this many times, the two programs in turn.
const int kShortRepeats = 5;
/// The scale case's timed runs, each several seconds long.
const int kScaleRepeats = 3;

/// The run of the median processor time among `runs` (all of them ok for
/// it to be ok), with the largest peak; their times in `times`.
SChild s_MedianRun(std::vector<SChild> runs, std::string* times)
{
    SChild out;
    if (runs.empty())
        return out;
    bool ok = true;
    double peak = 0;
    for (const SChild& r : runs) {
        ok = ok && r.ok;
        peak = std::max(peak, r.peak_mb);
        char one[32];
        std::snprintf(one, sizeof one, "%s%.3f", times->empty() ? "" : ", ", r.cpu);
        *times += one;
    }
    std::sort(runs.begin(), runs.end(),
              [](const SChild& a, const SChild& b) { return a.cpu < b.cpu; });
    out = runs[runs.size() / 2];
    out.ok = ok;
    out.peak_mb = peak;
    return out;
}

/// Both programs' median runs and every time of each.
struct STimedInTurn {
    SChild      ours, theirs;
    std::string our_times, their_times;
};

/// `ours` and, unless `theirs` is empty, `theirs` run `repeats` times in
/// turn, up to the first run that fails.
STimedInTurn s_TimedInTurn(int repeats, const std::function<SChild()>& ours,
                           const std::function<SChild()>& theirs)
{
    std::vector<SChild> our_runs, their_runs;
    for (int k = 0; k < repeats; ++k) {
        our_runs.push_back(ours());
        if (!our_runs.back().ok)
            break;
        if (!theirs)
            continue;
        their_runs.push_back(theirs());
        if (!their_runs.back().ok)
            break;
    }
    STimedInTurn out;
    out.ours = s_MedianRun(our_runs, &out.our_times);
    out.theirs = s_MedianRun(their_runs, &out.their_times);
    return out;
}

/// The largest anonymous and file-backed resident memory a child was seen
/// with, in MB; the peak of their sum is the child's peak_mb.
struct SResident {
    double anon_mb = 0, file_mb = 0;
};

/// The kilobytes after `key` in the text of a /proc status file, or -1.
long s_StatusKb(const std::string& status, const char* key)
{
    const size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + strlen(key));
}

/// s_RunChild that looks at the child's memory every few milliseconds
/// meanwhile; the look costs the child nothing, but a peak shorter than the
/// interval can pass unseen.
SChild s_RunChildSampled(const std::vector<std::string>& args, const std::string& log,
                         SResident* seen)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = s_StartChild(args, log);
    // Under the timer the program is the child's child, once it is started.
    const std::string self = "/proc/" + std::to_string(pid);
    std::string path = self + "/status";
    bool below = false;
    for (;;) {
        // The info's pid stays 0 while the child runs; an ended child
        // waits, unreaped, for s_WaitChild, and its status names no memory.
        siginfo_t info{};
        if (pid <= 0 || waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0
            || info.si_pid != 0)
            break;
        if (!below) {
            std::ifstream children(self + "/task/" + std::to_string(pid) + "/children");
            long id = 0;
            if (children >> id) {
                path = "/proc/" + std::to_string(id) + "/status";
                below = true;
            }
        }
        // Until the fork's copy of this process has become the program,
        // its memory is this process's.
        std::error_code ec;
        const fs::path exe = fs::read_symlink(fs::path(path).parent_path() / "exe", ec);
        if (ec || exe == fs::read_symlink("/proc/self/exe", ec)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        const long anon = s_StatusKb(text.str(), "RssAnon:");
        // Files on a memory file system count as shared memory.
        const long file = std::max(0L, s_StatusKb(text.str(), "RssFile:"))
                          + std::max(0L, s_StatusKb(text.str(), "RssShmem:"));
        seen->anon_mb = std::max(seen->anon_mb, anon / 1024.0);
        seen->file_mb = std::max(seen->file_mb, file / 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return s_WaitChild(pid, t0, log);
}

/// Children running beside the rest; stopped and reaped when the benchmark
/// leaves early, so that none outlives it.
struct SRunning {
    std::vector<pid_t> pids;
    ~SRunning()
    {
        for (pid_t pid : pids) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool s_OnPath(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// The number after `prefix` at the start of `name`, or -1.
int s_Number(const std::string& name, const char* prefix)
{
    const size_t n = strlen(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() == n)
        return -1;
    return std::atoi(name.c_str() + n);
}

/// Best e-value of each (query, family) pair.
typedef std::map<std::pair<int, int>, double> TPairs;

void s_AddPair(TPairs& pairs, int query, int family, double evalue)
{
    if (query < 0 || family < 0)
        return;
    auto it = pairs.find({query, family});
    if (it == pairs.end())
        pairs[{query, family}] = evalue;
    else
        it->second = std::min(it->second, evalue);
}

/// The family number of a profile or model name, or -1.
typedef std::function<int(const std::string&)> TFamilyOf;

int s_Synthetic(const std::string& name) { return s_Number(name, "fam"); }

/// Lines of "qseqid sseqid evalue".
TPairs s_ReadTabular(const std::string& path, const TFamilyOf& family = s_Synthetic)
{
    TPairs pairs;
    std::ifstream in(path);
    std::string q, s;
    double e = 0;
    while (in >> q >> s >> e)
        s_AddPair(pairs, s_Number(q, "q"), family(s), e);
    return pairs;
}

TPairs s_ReadTblout(const std::string& path, const TFamilyOf& family = s_Synthetic)
{
    TPairs pairs;
    for (const bench::STableHit& hit : bench::ReadHmmscanTable(path))
        s_AddPair(pairs, s_Number(hit.query, "q"), family(hit.target), hit.evalue);
    return pairs;
}

struct SScore {
    int planted = 0, found = 0, decoy_pairs = 0, wrong_family = 0;
};

SScore s_Score(const SRpsWorld& w, const TPairs& pairs)
{
    SScore s;
    for (int f : w.planted)
        s.planted += f >= 0;
    for (const auto& p : pairs) {
        if (p.second > kFound)
            continue;
        const int truth = w.planted[p.first.first];
        if (truth < 0)
            ++s.decoy_pairs;
        else if (truth == p.first.second)
            ++s.found;
        else
            ++s.wrong_family;
    }
    return s;
}

int s_Count(const TPairs& pairs, double evalue)
{
    int n = 0;
    for (const auto& p : pairs)
        n += p.second <= evalue;
    return n;
}

/// The pairs of `a` and `b` that are missing from the other or have
/// another e-value there.
int s_Differing(const TPairs& a, const TPairs& b)
{
    int n = 0;
    for (const auto& p : a) {
        const auto it = b.find(p.first);
        n += it == b.end() || it->second != p.second;
    }
    for (const auto& p : b)
        n += !a.count(p.first);
    return n;
}

/// The 99% interval of a Poisson count of mean `mean`: the 0.5% and 99.5%
/// quantiles.
std::pair<int, int> s_Poisson99(double mean)
{
    double term = std::exp(-mean), cdf = term;
    int k = 0, low = -1;
    while (cdf < 0.995) {
        if (low < 0 && cdf >= 0.005)
            low = k;
        ++k;
        term *= mean / k;
        cdf += term;
    }
    return {low < 0 ? k : low, k};
}

/// Sequences `from` to `to` (past the end) as FASTA, named by their index.
std::string s_Fasta(const std::vector<std::vector<uint8_t>>& seqs, size_t from = 0,
                    size_t to = size_t(-1))
{
    std::string out;
    for (size_t i = from; i < std::min(to, seqs.size()); ++i) {
        out += ">q" + std::to_string(i) + "\n";
        for (size_t k = 0; k < seqs[i].size(); ++k) {
            out += RpsLetter(seqs[i][k]);
            if (k % 60 == 59 || k + 1 == seqs[i].size())
                out += '\n';
        }
    }
    return out;
}

void s_Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

/// The text of `path`, through `scratch` when it is gzip; empty when it
/// cannot be read.
std::string s_ReadText(const std::string& path, const std::string& scratch)
{
    std::string from = path;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
        CZipCompression zip;
        zip.SetFlags(CZipCompression::fCheckGZipHeader | CZipCompression::fConcatenatedGZip);
        if (!zip.DecompressFile(path, scratch))
            return std::string();
        from = scratch;
    }
    std::ifstream in(from, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The alignments of a Stockholm text, each named by its "#=GF ID" or, when
/// it has none, by `fallback`; `stockholm` gains each alignment's text, an
/// ID line added where it lacked one, for the yardstick's builder.
std::vector<seqdb_test::SSeedAlignment> s_SplitStockholm(const std::string& text,
                                                         const std::string& fallback,
                                                         std::string* stockholm)
{
    std::vector<seqdb_test::SSeedAlignment> seeds;
    std::istringstream in(text);
    std::string line, chunk, name;
    while (std::getline(in, line)) {
        if (line.compare(0, 7, "#=GF ID") == 0) {
            std::istringstream words(line.substr(7));
            words >> name;
        }
        if (line.compare(0, 2, "//") != 0) {
            chunk += line + "\n";
            continue;
        }
        if (name.empty()) {
            name = fallback;
            const size_t header = chunk.find('\n');
            chunk.insert(header == std::string::npos ? chunk.size() : header + 1,
                         "#=GF ID " + name + "\n");
        }
        std::istringstream alignment(chunk);
        seeds.push_back(seqdb_test::ReadStockholm(alignment, name));
        *stockholm += chunk + "//\n";
        chunk.clear();
        name.clear();
    }
    return seeds;
}

/// FASTA text with each record renamed "q<N>", its old name kept as the
/// start of its title; each record's old name and length in `names` and
/// `lengths`.
std::string s_NumberFasta(const std::string& text, std::vector<std::string>* names,
                          std::vector<int>* lengths)
{
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '>') {
            out += ">q" + std::to_string(names->size()) + " " + line.substr(1) + "\n";
            std::istringstream words(line.substr(1));
            names->emplace_back();
            words >> names->back();
            lengths->push_back(0);
        } else {
            out += line + "\n";
            if (!lengths->empty())
                lengths->back() += int(line.size() - std::count(line.begin(), line.end(), ' '));
        }
    }
    return out;
}

void s_PrintScore(const char* who, const SChild& run, const SScore& s)
{
    std::printf("  %-9s wall %8.1f s, cpu %8.1f s, peak %6.0f MB; recall at E <= %g: %d of %d"
                " (%.1f%%); false pairs: %d with decoys, %d with wrong families\n",
                who, run.wall, run.cpu, run.peak_mb, kFound, s.found, s.planted,
                s.planted ? 100.0 * s.found / s.planted : 0.0, s.decoy_pairs, s.wrong_family);
}

/// The false pairs at E <= kFound, with their e-values.
std::vector<std::pair<std::pair<int, int>, double>> s_FalsePairs(const SRpsWorld& w,
                                                                 const TPairs& pairs)
{
    std::vector<std::pair<std::pair<int, int>, double>> out;
    for (const auto& p : pairs)
        if (p.second <= kFound && w.planted[p.first.first] != p.first.second)
            out.push_back(p);
    return out;
}

/// The false pairs by e-value band and by the kind of query they come from,
/// decoy or the level of the planted member.
void s_PrintFalseBands(const char* who, const SRpsWorld& w, const TPairs& pairs)
{
    const double bands[] = {1e-5, 1e-4, 1e-3, 1e-2};
    int by_band[4] = {0, 0, 0, 0};
    std::vector<int> by_kind(RpsLevels().size() + 1, 0);
    for (const auto& p : s_FalsePairs(w, pairs)) {
        int b = 0;
        while (b < 3 && p.second > bands[b])
            ++b;
        ++by_band[b];
        ++by_kind[w.level[p.first.first] + 1];
    }
    std::printf("  %-9s false pairs by e-value: <= 1e-5 %d, to 1e-4 %d, to 1e-3 %d, to 1e-2 %d;"
                " by query: decoys %d",
                who, by_band[0], by_band[1], by_band[2], by_band[3], by_kind[0]);
    for (size_t l = 0; l < RpsLevels().size(); ++l)
        std::printf(", %s %d", RpsLevels()[l].name, by_kind[l + 1]);
    std::printf("\n");
}

/// The families' seeds as the builder reads them: unaligned cells are gaps,
/// as in the yardstick's Stockholm file.
std::vector<seqdb_test::SSeedAlignment> s_Seeds(const SRpsWorld& w)
{
    std::vector<seqdb_test::SSeedAlignment> seeds;
    for (size_t f = 0; f < w.alignments.size(); ++f) {
        seqdb_test::SSeedAlignment seed;
        seed.name = "fam" + std::to_string(f);
        seed.description = "synthetic family";
        for (size_t r = 0; r < w.alignments[f].size(); ++r) {
            std::string row = w.alignments[f][r];
            std::replace(row.begin(), row.end(), '.', '-');
            seed.rows.emplace_back("f" + std::to_string(f) + "_" + std::to_string(r), row);
        }
        seeds.push_back(seed);
    }
    return seeds;
}

/// The size of the files of `dir` whose names start with `prefix`, in MB.
double s_FilesMb(const fs::path& dir, const std::string& prefix)
{
    uintmax_t bytes = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().compare(0, prefix.size(), prefix) == 0)
            bytes += e.file_size();
    return bytes / 1048576.0;
}

/// Where the real families' packages install their files.
const char kSeedDir[] = "/usr/share/doc/hmmer/examples/";
const char kRealQueries[] = "/usr/share/doc/mmseqs2/example-data/QUERY.fasta.gz";
const char kRealDb[] = "/usr/share/doc/mmseqs2/example-data/DB.fasta.gz";
const char* const kRealSeedFiles[] = {
    "tutorial/Pkinase.sto",        "tutorial/fn3.sto",
    "tutorial/globins4.sto",       "testsuite/RRM_1.sto.gz",
    "testsuite/LuxC.sto.gz",       "testsuite/Patched.sto.gz",
    "testsuite/SMC_N.sto.gz",      "testsuite/minifam.gz",
    "easel/demotic/examples/example.sto.gz",
    "easel/demotic/examples/example-single.sto.gz",
};

/// The first `n` records of FASTA text.
std::string s_FirstRecords(const std::string& text, int n)
{
    size_t at = 0;
    for (int k = 0; k <= n; ++k) {
        at = text.find('>', k == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return text;
    }
    return text.substr(0, at);
}

/// The file's name less its directory and its ".gz" and ".sto".
std::string s_Stem(const std::string& path)
{
    std::string stem = fs::path(path).filename().string();
    for (const char* ext : {".gz", ".sto"})
        if (stem.size() > strlen(ext)
            && stem.compare(stem.size() - strlen(ext), strlen(ext), ext) == 0)
            stem.resize(stem.size() - strlen(ext));
    return stem;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each line as it is known: the runs are long.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Optional, in order: families, planted queries (as many decoys), and
    // calibration sequences; anywhere, "--parts=" and a comma-separated
    // choice of scale, volumes, real, memory and calibration (all by
    // default), so that the long calibration can run on its own; "--keep" leaves the data and the
    // outputs in place for a closer look; "--threads=" the number of pieces
    // of the calibration sequences the yardstick counts at once, untimed.
    std::set<std::string> parts;
    bool keep = false;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    int threads = int(std::min(4u, cores));
    std::vector<int> numbers;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.compare(0, 8, "--parts=") == 0) {
            std::istringstream list(arg.substr(8));
            std::string part;
            while (std::getline(list, part, ','))
                parts.insert(part);
        } else if (arg == "--keep") {
            keep = true;
        } else if (arg.compare(0, 10, "--threads=") == 0) {
            threads = std::max(1, std::atoi(arg.c_str() + 10));
        } else {
            numbers.push_back(std::atoi(arg.c_str()));
        }
    }
    const std::set<std::string> known = {"scale", "volumes", "real", "memory", "calibration"};
    for (const std::string& part : parts)
        if (!known.count(part)) {
            std::fprintf(stderr,
                         "unknown part %s (scale, volumes, real, memory or calibration)\n",
                         part.c_str());
            return 2;
        }
    if (parts.empty())
        parts = known;
    auto number = [&](size_t k, int dflt, int least) {
        return k < numbers.size() ? std::max(least, numbers[k]) : dflt;
    };
    SRpsWorld w;
    w.config.families = number(0, 3000, 1);
    w.config.planted = number(1, 1000, 1);
    w.config.decoys = w.config.planted;
    const int calibration = parts.count("calibration") ? number(2, 2000, 0) : 0;
    w.config.members = 8;
    w.config.max_members = 20;
    w.config.min_columns = 100;
    w.config.max_columns = 500;
    w.config.seed = 20261220;

    const fs::path dir = fs::temp_directory_path()
        / ("rpstovin_e2e_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto at = [&](const std::string& name) { return (dir / name).string(); };

    const bool yardstick = s_OnPath("hmmbuild") && s_OnPath("hmmpress") && s_OnPath("hmmscan");
    if (!yardstick)
        std::printf("hmmbuild, hmmpress or hmmscan is not on the path: the yardstick is"
                    " missing, the program's figures are printed alone\n");
    // The yardstick's models of `name`.sto in `name`.hmm, pressed.
    auto build_models = [&](const std::string& name) {
        const SChild built = s_RunChild({"hmmbuild", "--amino", "--cpu", std::to_string(cores),
                                         "-o", "/dev/null", at(name + ".hmm"),
                                         at(name + ".sto")},
                                        at(name + "_hmmbuild.log"));
        const SChild pressed =
            s_RunChild({"hmmpress", "-f", at(name + ".hmm")}, at(name + "_hmmpress.log"));
        if (!built.ok || !pressed.ok) {
            std::printf("the yardstick's models could not be built (see %s)\n", dir.c_str());
            return false;
        }
        return true;
    };
    auto program_args = [&](const std::string& db, const std::string& queries,
                            const std::string& out, const std::vector<std::string>& more,
                            unsigned threads_of_run) {
        std::vector<std::string> args = {RPSTOVIN_PATH, "-query", queries, "-db", at(db),
                                         "-outfmt", "6 qseqid sseqid evalue",
                                         "-num_threads", std::to_string(threads_of_run),
                                         "-out", out};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    auto program = [&](const std::string& db, const std::string& queries,
                       const std::string& out, std::vector<std::string> more = {},
                       unsigned threads_of_run = 1) {
        return s_RunChild(program_args(db, queries, out, more, threads_of_run), out + ".log");
    };
    auto model_args = [&](const std::string& db, const std::string& queries,
                          const std::string& table, std::vector<std::string> more) {
        std::vector<std::string> args = {"hmmscan", "--cpu", "0", "--noali", "-o", "/dev/null",
                                         "--tblout", table};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(at(db + ".hmm"));
        args.push_back(queries);
        return args;
    };
    auto models = [&](const std::string& db, const std::string& queries,
                      const std::string& table, std::vector<std::string> more = {}) {
        return s_RunChild(model_args(db, queries, table, more), table + ".log");
    };
    const std::vector<std::string> ours_found_at = {"-evalue", "0.01"};
    const std::vector<std::string> theirs_found_at = {"-E", "0.01"};
    auto print_pair = [&](const char* what, const SChild& ours, const SChild* theirs) {
        std::printf("  %s: rpstovin cpu %.3f s, peak %.0f MB", what, ours.cpu, ours.peak_mb);
        if (theirs)
            std::printf("; hmmscan cpu %.3f s, peak %.0f MB; speed-up (cpu) %.2f", theirs->cpu,
                        theirs->peak_mb, ours.cpu > 0 ? theirs->cpu / ours.cpu : 0.0);
        std::printf("\n");
    };
    // Both programs on `queries` against the real families at E <= 0.01.
    // `repeats` runs of each, in turn, give the medians.
    auto real_runs = [&](const std::string& queries, const char* what, int repeats) {
        const STimedInTurn t = s_TimedInTurn(
            repeats,
            [&] { return program("real", queries, at("real_01.tsv"), ours_found_at); },
            yardstick ? std::function<SChild()>([&] {
                return models("real", queries, at("real_01.tbl"), theirs_found_at);
            })
                      : nullptr);
        if (!t.ours.ok) {
            std::printf("rpstovin failed (see %s.log)\n", at("real_01.tsv").c_str());
            return;
        }
        if (yardstick && !t.theirs.ok)
            std::printf("hmmscan failed (see %s.log)\n", at("real_01.tbl").c_str());
        std::string label = std::string(what) + " at E <= 0.01";
        if (repeats > 1)
            label += " (medians of " + std::to_string(repeats) + " runs each: rpstovin "
                     + t.our_times + (yardstick ? "; hmmscan " + t.their_times : "") + " s)";
        print_pair(label.c_str(), t.ours, yardstick && t.theirs.ok ? &t.theirs : nullptr);
    };
    // Runs of 1, 10, 100 and 1,000 of the sequences of `fasta` against `db`
    // at E <= 0.01: the start-up and the per-query cost apart, each from the
    // processor times of the two longest runs.
    auto split_runs = [&](const std::string& db, const std::string& fasta, const char* what) {
        std::ifstream in(fasta, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const int asked[] = {1, 10, 100, 1000};
        for (int who = 0; who < (yardstick ? 2 : 1); ++who) {
            double cpu[4] = {0, 0, 0, 0}, peak = 0;
            int counts[4] = {0, 0, 0, 0};
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
                const std::string part = at("split_" + std::to_string(asked[k]) + ".fa");
                const std::string records = s_FirstRecords(text.str(), asked[k]);
                // A file of fewer sequences gives them all.
                counts[k] = int(std::count(records.begin(), records.end(), '>'));
                s_Write(part, records);
                const SChild run = who == 0
                    ? program(db, part, at("split.tsv"), ours_found_at)
                    : models(db, part, at("split.tbl"), theirs_found_at);
                ok = ok && run.ok;
                cpu[k] = run.cpu;
                peak = std::max(peak, run.peak_mb);
            }
            // The two longest runs of different lengths.
            const int hi = 3, lo = counts[2] < counts[3] ? 2 : 1;
            const double per_query =
                counts[hi] > counts[lo] ? (cpu[hi] - cpu[lo]) / (counts[hi] - counts[lo]) : 0.0;
            std::printf("  %-9s %s %d, %d, %d, %d sequences at E <= 0.01: cpu %.3f, %.3f, %.3f,"
                        " %.3f s; start-up %.3f s, per query %.3f ms; peak %.0f MB%s\n",
                        who == 0 ? "rpstovin" : "hmmscan", what, counts[0], counts[1], counts[2],
                        counts[3], cpu[0], cpu[1], cpu[2], cpu[3],
                        std::max(0.0, cpu[lo] - counts[lo] * per_query), 1e3 * per_query, peak,
                        ok ? "" : " (a run failed)");
        }
    };

    // Both programs timed on the scale queries, each with its recall and
    // false pairs, and the speed-up; false when a run failed.
    auto scale_pair = [&](const std::string& ours_out, const std::string& theirs_out,
                          const std::vector<std::string>& ours_more,
                          const std::vector<std::string>& theirs_more) {
        // Each program kScaleRepeats times, in turn, and the medians: the
        // first runs after the database is written vary the most.
        const STimedInTurn t = s_TimedInTurn(
            kScaleRepeats,
            [&] { return program("families", at("queries.fa"), at(ours_out), ours_more); },
            yardstick ? std::function<SChild()>([&] {
                return models("families", at("queries.fa"), at(theirs_out), theirs_more);
            })
                      : nullptr);
        if (!t.ours.ok) {
            std::printf("rpstovin failed (see %s.log)\n", at(ours_out).c_str());
            return false;
        }
        if (yardstick && !t.theirs.ok) {
            std::printf("hmmscan failed (see %s.log)\n", at(theirs_out).c_str());
            return false;
        }
        s_PrintScore("rpstovin", t.ours, s_Score(w, s_ReadTabular(at(ours_out))));
        if (yardstick) {
            s_PrintScore("hmmscan", t.theirs, s_Score(w, s_ReadTblout(at(theirs_out))));
            std::printf("  medians of %d runs each, cpu: rpstovin %s s; hmmscan %s s\n",
                        kScaleRepeats, t.our_times.c_str(), t.their_times.c_str());
            std::printf("  speed-up (hmmscan / rpstovin): wall %.2f, cpu %.2f\n",
                        t.theirs.wall / t.ours.wall, t.theirs.cpu / t.ours.cpu);
        }
        return true;
    };

    std::vector<seqdb_test::SSeedAlignment> seeds;
    if (parts.count("scale") || parts.count("volumes") || calibration > 0) {
        auto t0 = std::chrono::steady_clock::now();
        BuildRpsWorld(w);
        seeds = s_Seeds(w);
        seqdb_test::WriteSeedProfileDatabase(at("families"), seeds, "Synthetic families");
        s_Write(at("queries.fa"), RpsWorldFasta(w));
        if (keep) {
            // The truth beside the kept outputs: query, family (-1 for a
            // decoy), level and identity to the ancestor.
            std::string truth;
            for (size_t q = 0; q < w.queries.size(); ++q)
                truth += "q" + std::to_string(q) + "\t" + std::to_string(w.planted[q]) + "\t"
                         + (w.level[q] < 0 ? "decoy" : RpsLevels()[w.level[q]].name) + "\t"
                         + std::to_string(w.identity[q]) + "\n";
            s_Write(at("truth.tsv"), truth);
        }
        long long columns = 0, positions = 0;
        for (const seqdb_test::SSeedAlignment& seed : seeds) {
            const std::string master = seqdb_test::ConsensusRow(seed);
            columns += master.size();
            positions += master.size() - std::count(master.begin(), master.end(), '-');
        }
        std::printf("scale case: %zu families (%d to %d members, %lld columns, %lld profile"
                    " positions), %d planted"
                    " members and %d decoys; made in %.0f s (not timed below)\n",
                    w.representatives.size(), w.config.members, w.config.max_members, columns,
                    positions, w.config.planted, w.config.decoys,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        std::printf("  identity of the planted members to their ancestors by level:");
        const std::vector<double> identity = RpsLevelIdentities(w);
        for (size_t l = 0; l < identity.size(); ++l)
            std::printf(" %s %.0f%%", RpsLevels()[l].name, 100.0 * identity[l]);
        std::printf("\n");
        if (yardstick) {
            s_Write(at("families.sto"), RpsWorldStockholm(w));
            if (!build_models("families"))
                return 1;
        }
    }

    // The calibration's random sequences: 300 residues each from the
    // background frequencies.
    std::vector<std::vector<uint8_t>> random;
    SRunning counting;
    auto counted_from = std::chrono::steady_clock::now();
    if (calibration > 0) {
        std::mt19937 rng(w.config.seed + 1);
        rps_world_detail::SPssmScoreBlock block;
        const rps_world_detail::CEvolution evo(block.sbp->score_matrix->scores,
                                               block.sbp->karlin_ideal->lambda);
        for (int i = 0; i < calibration; ++i)
            random.push_back(evo.Random(rng, 300));
        s_Write(at("random.fa"), s_Fasta(random));
    }
    if (calibration > 0 && yardstick) {
        // The yardstick's counts with its filters off: one thread takes
        // hours, and the counts do not depend on how the sequences are
        // split, so pieces of the file run at once, one thread each, beside
        // the timed runs below and untimed themselves.
        const int pieces = std::min(threads, calibration);
        counted_from = std::chrono::steady_clock::now();
        for (int k = 0; k < pieces; ++k) {
            const std::string piece = "random_" + std::to_string(k);
            s_Write(at(piece + ".fa"), s_Fasta(random, size_t(k) * calibration / pieces,
                                               size_t(k + 1) * calibration / pieces));
            counting.pids.push_back(s_StartChild(model_args("families", at(piece + ".fa"),
                                                       at(piece + ".tbl"), {"--max"}),
                                            at(piece + ".tbl.log")));
        }
    }

    if (parts.count("scale")) {
        std::printf("\nscale case, one thread each, default settings:\n");
        if (!scale_pair("rpstovin.tsv", "hmmscan.tbl", {}, {}))
            return 1;
        split_runs("families", at("queries.fa"), "the scale queries' first");
        // Where the false pairs come from: the same queries with
        // composition-based statistics off (not timed), and each run's
        // false pairs by strength and by query.
        const SChild plain = program("families", at("queries.fa"), at("rpstovin_cbs0.tsv"),
                                     {"-comp_based_stats", "0"});
        if (!plain.ok) {
            std::printf("rpstovin failed (see %s.log)\n", at("rpstovin_cbs0.tsv").c_str());
            return 1;
        }
        const TPairs ours_pairs = s_ReadTabular(at("rpstovin.tsv"));
        const TPairs plain_pairs = s_ReadTabular(at("rpstovin_cbs0.tsv"));
        const SScore plain_score = s_Score(w, plain_pairs);
        std::printf("  rpstovin, composition-based statistics off (not timed): recall %d of %d;"
                    " false pairs: %d with decoys, %d with wrong families\n",
                    plain_score.found, plain_score.planted, plain_score.decoy_pairs,
                    plain_score.wrong_family);
        s_PrintFalseBands("rpstovin", w, ours_pairs);
        s_PrintFalseBands("cbs off", w, plain_pairs);
        if (yardstick) {
            const TPairs theirs_pairs = s_ReadTblout(at("hmmscan.tbl"));
            s_PrintFalseBands("hmmscan", w, theirs_pairs);
            int listed = 0, found = 0;
            for (const auto& p : s_FalsePairs(w, ours_pairs)) {
                auto it = theirs_pairs.find(p.first);
                listed += it != theirs_pairs.end();
                found += it != theirs_pairs.end() && it->second <= kFound;
            }
            std::printf("  rpstovin's false pairs also in hmmscan's table: %d, %d of them at"
                        " E <= %g\n",
                        listed, found, kFound);
        }
        int kept = 0;
        for (const auto& p : s_FalsePairs(w, ours_pairs)) {
            auto off = plain_pairs.find(p.first);
            kept += off != plain_pairs.end() && off->second <= kFound;
        }
        std::printf("  rpstovin's false pairs still at E <= %g with composition-based statistics"
                    " off: %d\n",
                    kFound, kept);
        // The same queries with both programs reporting only what they
        // would count as found: the setting of most searches.
        std::printf("scale case, one thread each, at E <= %g (rpstovin -evalue, hmmscan -E):\n",
                    kFound);
        if (!scale_pair("rpstovin_01.tsv", "hmmscan_01.tbl", ours_found_at, theirs_found_at))
            return 1;
    }

    if (parts.count("volumes")) {
        // The scale families as a database of several volumes behind an
        // alias, each volume searched apart and the hits merged: on one
        // thread and on all, each checked against the one-volume search.
        const int volumes = std::min(4, int(seeds.size()));
        std::vector<std::string> dblist;
        for (int v = 0; v < volumes; ++v) {
            const std::vector<seqdb_test::SSeedAlignment> part(
                seeds.begin() + size_t(v) * seeds.size() / volumes,
                seeds.begin() + size_t(v + 1) * seeds.size() / volumes);
            dblist.push_back(seqdb_test::VolumeName("volumes", v));
            seqdb_test::WriteSeedProfileDatabase(at(dblist.back()), part, "Synthetic families");
        }
        seqdb_test::WriteAliasFile(at("volumes"), dblist, "Synthetic families");
        std::printf("\nscale case in %d volumes, default settings:\n", volumes);
        const bool single = fs::exists(at("rpstovin.tsv"));
        const TPairs one_volume = single ? s_ReadTabular(at("rpstovin.tsv")) : TPairs();
        std::vector<unsigned> counts = {1};
        if (cores > 1)
            counts.push_back(cores);
        for (const unsigned t : counts) {
            const std::string out = at("volumes_" + std::to_string(t) + ".tsv");
            const SChild run = program("volumes", at("queries.fa"), out, {}, t);
            if (!run.ok) {
                std::printf("rpstovin failed (see %s.log)\n", out.c_str());
                return 1;
            }
            const TPairs pairs = s_ReadTabular(out);
            const std::string who =
                "rpstovin, " + std::to_string(t) + (t == 1 ? " thread" : " threads");
            s_PrintScore(who.c_str(), run, s_Score(w, pairs));
            if (single)
                std::printf("    pairs differing from the one-volume search's (absent from"
                            " either, or another e-value): %d of %zu\n",
                            s_Differing(pairs, one_volume), one_volume.size());
        }
    }

    if (parts.count("real")) {
        std::vector<std::string> missing;
        for (const char* file : kRealSeedFiles)
            if (!fs::exists(std::string(kSeedDir) + file))
                missing.push_back(std::string(kSeedDir) + file);
        if (!fs::exists(kRealQueries))
            missing.push_back(kRealQueries);
        std::printf("\nreal families:");
        if (!missing.empty()) {
            std::printf(" skipped, %s and %zu more not found (Debian's hmmer-examples and"
                        " mmseqs2-examples)\n",
                        missing.front().c_str(), missing.size() - 1);
        } else {
            std::vector<seqdb_test::SSeedAlignment> seeds;
            std::string stockholm;
            for (const char* file : kRealSeedFiles) {
                const std::string path = std::string(kSeedDir) + file;
                const std::vector<seqdb_test::SSeedAlignment> more =
                    s_SplitStockholm(s_ReadText(path, at("seed.txt")), s_Stem(path), &stockholm);
                seeds.insert(seeds.end(), more.begin(), more.end());
            }
            std::vector<std::string> names;
            std::vector<int> lengths;
            s_Write(at("real.fa"), s_NumberFasta(s_ReadText(kRealQueries, at("real.txt")),
                                                 &names, &lengths));
            const int queries = int(names.size());
            std::map<std::string, int> index;
            for (const seqdb_test::SSeedAlignment& seed : seeds) {
                const int k = int(index.size());
                index.emplace(seed.name, k);
            }
            std::printf(" %zu seed alignments (", seeds.size());
            for (size_t k = 0; k < seeds.size(); ++k)
                std::printf("%s%s %zu", k ? ", " : "", seeds[k].name.c_str(),
                            seeds[k].rows.size());
            std::printf(" rows) against %d proteins\n", queries);
            seqdb_test::WriteSeedProfileDatabase(at("real"), seeds, "Real families");
            const TFamilyOf family = [&](const std::string& name) {
                auto it = index.find(name);
                return it == index.end() ? -1 : it->second;
            };
            if (!program("real", at("real.fa"), at("real.tsv")).ok) {
                std::printf("rpstovin failed (see %s.log)\n", at("real.tsv").c_str());
                return 1;
            }
            const TPairs our_pairs = s_ReadTabular(at("real.tsv"), family);
            auto found = [](const TPairs& pairs) {
                std::set<std::pair<int, int>> out;
                for (const auto& p : pairs)
                    if (p.second <= kFound)
                        out.insert(p.first);
                return out;
            };
            const std::set<std::pair<int, int>> ours_found = found(our_pairs);
            if (yardstick) {
                s_Write(at("real.sto"), stockholm);
                if (!build_models("real"))
                    return 1;
                // Timed in turn after the first runs, which also warmed the
                // files.
                if (!models("real", at("real.fa"), at("real.tbl")).ok) {
                    std::printf("hmmscan failed (see %s.log)\n", at("real.tbl").c_str());
                    return 1;
                }
            }
            const STimedInTurn t = s_TimedInTurn(
                kShortRepeats, [&] { return program("real", at("real.fa"), at("real.tsv")); },
                yardstick ? std::function<SChild()>(
                                [&] { return models("real", at("real.fa"), at("real.tbl")); })
                          : nullptr);
            const SChild& ours = t.ours;
            if (!ours.ok) {
                std::printf("rpstovin failed (see %s.log)\n", at("real.tsv").c_str());
                return 1;
            }
            if (yardstick && !t.theirs.ok) {
                std::printf("hmmscan failed (see %s.log)\n", at("real.tbl").c_str());
                return 1;
            }
            auto print_median = [&](const char* name, const SChild& run,
                                    const std::string& times, size_t pairs) {
                std::printf("  %-9s wall %8.3f s, cpu %8.3f s (median of %s), peak %6.0f MB;"
                            " pairs at E <= %g: %zu\n",
                            name, run.wall, run.cpu, times.c_str(), run.peak_mb, kFound, pairs);
            };
            print_median("rpstovin", ours, t.our_times, ours_found.size());
            if (yardstick) {
                const SChild& theirs = t.theirs;
                const std::set<std::pair<int, int>> theirs_found =
                    found(s_ReadTblout(at("real.tbl"), family));
                size_t shared = 0;
                std::vector<int> by_ours(seeds.size()), by_theirs(seeds.size()),
                    by_shared(seeds.size());
                for (const auto& p : ours_found)
                    ++by_ours[p.second];
                for (const auto& p : theirs_found) {
                    ++by_theirs[p.second];
                    if (ours_found.count(p)) {
                        ++shared;
                        ++by_shared[p.second];
                    }
                }
                print_median("hmmscan", theirs, t.their_times, theirs_found.size());
                std::printf("  speed-up (hmmscan / rpstovin), medians: wall %.2f, cpu %.2f\n",
                            theirs.wall / ours.wall, theirs.cpu / ours.cpu);
                std::printf("  hmmscan's pairs that rpstovin also reports: %zu of %zu (%.1f%%)\n",
                            shared, theirs_found.size(),
                            theirs_found.empty() ? 0.0 : 100.0 * shared / theirs_found.size());
                std::printf("  by family, rpstovin / hmmscan / both:");
                for (size_t k = 0; k < seeds.size(); ++k)
                    std::printf("%s %s %d/%d/%d", k ? "," : "", seeds[k].name.c_str(),
                                by_ours[k], by_theirs[k], by_shared[k]);
                std::printf("\n");
                // The yardstick's pairs the program misses: the family and
                // its profile's length, the protein and its length, the
                // yardstick's e-values (whole sequence and best domain) and
                // domains, and the program's e-value when it reports one.
                for (const bench::STableHit& hit : bench::ReadHmmscanTable(at("real.tbl"))) {
                    const std::pair<int, int> pair(s_Number(hit.query, "q"), family(hit.target));
                    if (pair.first < 0 || pair.first >= queries || pair.second < 0
                        || hit.evalue > kFound || ours_found.count(pair))
                        continue;
                    const std::string master = seqdb_test::ConsensusRow(seeds[pair.second]);
                    const auto ours_e = our_pairs.find(pair);
                    std::printf("  missed: %s (%zu positions) on %s (%d residues): hmmscan E %.2g,"
                                " best domain %.2g, %d domain%s; rpstovin ",
                                hit.target.c_str(),
                                master.size() - std::count(master.begin(), master.end(), '-'),
                                names[pair.first].c_str(), lengths[pair.first], hit.evalue,
                                hit.best_evalue, hit.domains, hit.domains == 1 ? "" : "s");
                    if (ours_e == our_pairs.end())
                        std::printf("none\n");
                    else
                        std::printf("E %.2g\n", ours_e->second);
                }
            }
            // The real families at e-value 0.01, against the 500 proteins and
            // the larger set of the same package, and the start-up apart
            // from the per-query cost.
            if (fs::exists(kRealDb)) {
                s_Write(at("real_db.fa"), s_ReadText(kRealDb, at("real_db.txt")));
                real_runs(at("real.fa"), "500 proteins", kShortRepeats);
                real_runs(at("real_db.fa"), "DB.fasta", 1);
                split_runs("real", at("real_db.fa"), "DB.fasta's first");
            } else {
                std::printf("  %s not found: the runs at E <= %g and the start-up are"
                            " skipped\n", kRealDb, kFound);
            }
        }
    }

    if (parts.count("memory")) {
        // Peak resident memory as the database grows, from the scale case's
        // builder with small query sets: what grows with the families
        // beside the files a program maps or reads.
        const int memory_queries = 50;
        std::printf("\nmemory: %d planted members and %d decoys against databases of 500 to"
                    " 8,000 families, default settings, one thread each; peak resident memory,"
                    " and the most of it seen anonymous and file-backed\n",
                    memory_queries, memory_queries);
        for (const int families : {500, 2000, 8000}) {
            SRpsWorld m;
            m.config = w.config;
            m.config.families = families;
            m.config.planted = memory_queries;
            m.config.decoys = memory_queries;
            BuildRpsWorld(m);
            const std::string name = "memory_" + std::to_string(families);
            seqdb_test::WriteSeedProfileDatabase(at(name), s_Seeds(m), "Synthetic families");
            const double db_mb = s_FilesMb(dir, name + ".");
            s_Write(at(name + ".fa"), RpsWorldFasta(m));
            SResident ours_seen;
            const SChild ours = s_RunChildSampled(
                program_args(name, at(name + ".fa"), at(name + ".tsv"), {}, 1),
                at(name + ".tsv.log"), &ours_seen);
            if (!ours.ok) {
                std::printf("rpstovin failed (see %s.log)\n", at(name + ".tsv").c_str());
                return 1;
            }
            std::printf("  %5d families: rpstovin peak %6.0f MB (anonymous %.0f, file %.0f;"
                        " database files %.0f MB), cpu %.1f s",
                        families, ours.peak_mb, ours_seen.anon_mb, ours_seen.file_mb, db_mb,
                        ours.cpu);
            if (yardstick) {
                s_Write(at(name + ".sto"), RpsWorldStockholm(m));
                if (!build_models(name))
                    return 1;
                SResident theirs_seen;
                const SChild theirs =
                    s_RunChildSampled(model_args(name, at(name + ".fa"), at(name + ".tbl"), {}),
                                      at(name + ".tbl.log"), &theirs_seen);
                if (!theirs.ok) {
                    std::printf("\nhmmscan failed (see %s.log)\n", at(name + ".tbl").c_str());
                    return 1;
                }
                std::printf("; hmmscan peak %6.0f MB (anonymous %.0f, file %.0f; model files"
                            " %.0f MB), cpu %.1f s",
                            theirs.peak_mb, theirs_seen.anon_mb, theirs_seen.file_mb,
                            s_FilesMb(dir, name + ".hmm."), theirs.cpu);
            }
            std::printf("\n");
        }
    }

    if (calibration > 0) {
        std::printf("\ncalibration: %d random sequences of 300 residues against the scale"
                    " database; (query, profile) pairs at E <= 0.1 and at E <= 0.01\n",
                    calibration);
        const double expect[2] = {0.1 * calibration, 0.01 * calibration};
        for (int e = 0; e < 2; ++e) {
            const auto interval = s_Poisson99(expect[e]);
            std::printf("  expected at E <= %g: %.1f (99%% Poisson interval %d to %d)\n",
                        e == 0 ? 0.1 : 0.01, expect[e], interval.first, interval.second);
        }
        const struct {
            const char* name;
            std::vector<std::string> more;
        } settings[] = {
            {"rpstovin, composition-based statistics as by default", {}},
            {"rpstovin, composition-based statistics off", {"-comp_based_stats", "0"}},
        };
        for (const auto& s : settings) {
            const std::string out = at("random.tsv");
            const SChild run = program("families", at("random.fa"), out, s.more);
            if (!run.ok) {
                std::printf("rpstovin failed on the random sequences (see %s.log)\n",
                            out.c_str());
                return 1;
            }
            const TPairs pairs = s_ReadTabular(out);
            std::printf("  %s: %d and %d (%.1f s)\n", s.name, s_Count(pairs, 0.1),
                        s_Count(pairs, 0.01), run.wall);
        }
        if (!counting.pids.empty()) {
            bool ok = true;
            const size_t pieces = counting.pids.size();
            for (pid_t pid : counting.pids)
                ok = s_WaitChild(pid, counted_from).ok && ok;
            counting.pids.clear();
            if (!ok) {
                std::printf("hmmscan failed on the random sequences (see %s)\n", dir.c_str());
                return 1;
            }
            TPairs pairs;
            for (size_t k = 0; k < pieces; ++k) {
                const TPairs piece = s_ReadTblout(at("random_" + std::to_string(k) + ".tbl"));
                pairs.insert(piece.begin(), piece.end());
            }
            std::printf("  hmmscan --max (filters off; %zu pieces at once, not timed): %d and %d"
                        " (%.1f s)\n",
                        pieces, s_Count(pairs, 0.1), s_Count(pairs, 0.01),
                        std::chrono::duration<double>(std::chrono::steady_clock::now()
                                                      - counted_from)
                            .count());
        }
        std::printf("  (each program's own e-value convention: hmmscan counts models, rpstovin"
                    " uses the database's search space)\n");
    }
    if (keep) {
        std::printf("data and outputs kept in %s\n", dir.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
