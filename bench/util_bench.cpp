// Throughput of the line readers and the object streams' character buffers
// on a large generated text, each against a baseline measured in the same
// run: a plain std::getline loop for the line loops, a per-byte
// streambuf::sbumpc loop for the per-byte parser loop (a per-byte loop is
// unlike work to a memory-scanning line loop, so its ratio to getline is
// printed beside it for reference only), a plain ostream write loop for
// output.  Prints MB/s and the ratio toolkit speed / baseline speed (1.00 =
// as fast, higher is faster).
//
// The machine is shared: every case runs once per round, all cases in each
// round, and the best of the rounds counts; time is the thread's CPU time
// (user and system), which a busy machine disturbs far less than the clock
// on the wall.

#include <util/line_reader.hpp>
#include <util/strbuffer.hpp>
#include <util/bytesrc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>
#include <unistd.h>

using namespace vorn;

namespace {

const size_t kFileSize = 64 * 1024 * 1024;
const int    kRounds = 7;

std::string s_MakeFile(void)
{
    const char* dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/vorn_util_bench_XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) {
        perror("mkstemp");
        exit(1);
    }
    close(fd);
    std::ofstream out(name, std::ios::binary);
    // FASTA-like: a definition line, then residue lines of 60 to 80
    std::string line;
    unsigned x = 12345;
    size_t written = 0;
    while (written < kFileSize) {
        x = x * 1103515245 + 12345;
        if ((x >> 20) % 50 == 0) {
            line = ">seq" + std::to_string(written) + " some protein description";
        } else {
            line.assign(60 + (x >> 16) % 21, 'A');
            for (size_t i = 0; i < line.size(); ++i) {
                line[i] = "ACDEFGHIKLMNPQRSTVWY"[(x >> (i % 24)) % 20];
            }
        }
        out << line << '\n';
        written += line.size() + 1;
    }
    return name;
}

double s_CpuSeconds(void)
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

class CNullBuf : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct SCase {
    const char*             name;
    int                     baseline;   // index of its baseline; -1: none
    std::function<size_t()> run;        // returns a checksum
    double                  best;
    size_t                  checksum;
};

} // namespace

int main(void)
{
    std::string file = s_MakeFile();
    std::vector<SCase> cases;
    auto add = [&](const char* name, int baseline, std::function<size_t()> run) {
        cases.push_back(SCase{name, baseline, std::move(run), 1e30, 0});
        return int(cases.size() - 1);
    };
    auto lines = [](ILineReader& r) {
        size_t n = 0;
        while (!r.AtEOF()) {
            ++r;
            n += (*r).size();
        }
        return n;
    };
    // Every reader below counts the bytes that are not line feeds
    auto open = [&](CIStreamBuffer& b) {
        CRef<CByteSource> src(new CFileByteSource(file, true));
        CRef<CByteSourceReader> rd = src->Open();
        b.Open(*rd);
        return rd;
    };

    int getline = add("baseline std::getline", -1, [&]() {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        size_t n = 0;
        while (std::getline(in, line)) {
            n += line.size();
        }
        return n;
    });
    add("CStreamLineReader", getline, [&]() {
        std::ifstream in(file, std::ios::binary);
        CStreamLineReader r(in);
        return lines(r);
    });
    add("CBufferedLineReader", getline, [&]() {
        CBufferedLineReader r(file);
        return lines(r);
    });
    add("CMemoryLineReader (ILineReader::New)", getline, [&]() {
        CRef<ILineReader> r = ILineReader::New(file);
        return lines(*r);
    });
    add("CIStreamBuffer ReadLine", getline, [&]() {
        CIStreamBuffer b;
        CRef<CByteSourceReader> rd = open(b);
        size_t n = 0;
        char buf[4096];
        size_t k;
        while ((k = b.ReadLine(buf, sizeof(buf))) > 0) {
            n += k - (buf[k - 1] == '\n');
        }
        return n;
    });
    add("CIStreamBuffer FindChar per line", getline, [&]() {
        CIStreamBuffer b;
        CRef<CByteSourceReader> rd = open(b);
        size_t n = 0;
        while (b.HasMore()) {
            std::int64_t start = b.GetStreamPosAsInt8();
            b.FindChar('\n');
            n += size_t(b.GetStreamPosAsInt8() - start);
            b.SkipChar();
        }
        return n;
    });
    int sbumpc = add("baseline streambuf::sbumpc per byte", -1, [&]() {
        std::ifstream in(file, std::ios::binary);
        std::streambuf* sb = in.rdbuf();
        size_t n = 0;
        int c;
        while ((c = sb->sbumpc()) != EOF) {
            if (c != '\n') {
                ++n;
            }
        }
        return n;
    });
    int getchar = add("CIStreamBuffer GetChar per byte (parser loop)", sbumpc, [&]() {
        CIStreamBuffer b;
        CRef<CByteSourceReader> rd = open(b);
        size_t n = 0;
        while (b.HasMore()) {
            if (b.GetChar() != '\n') {
                ++n;
            }
        }
        return n;
    });

    // Output: the same lines written out
    std::vector<std::string> all;
    {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) all.push_back(line);
    }
    CNullBuf nb;
    int owrite = add("baseline ostream write", -1, [&]() {
        std::ostream out(&nb);
        for (const std::string& l : all) {
            out.write(l.data(), l.size());
            out.put('\n');
        }
        out.flush();
        return size_t(0);
    });
    add("COStreamBuffer PutString+PutEol", owrite, [&]() {
        std::ostream out(&nb);
        COStreamBuffer b(out);
        for (const std::string& l : all) {
            b.PutString(l.data(), l.size());
            b.PutEol(false);
        }
        b.Flush();
        return size_t(0);
    });

    for (int round = 0; round < kRounds; ++round) {
        for (SCase& c : cases) {
            double t0 = s_CpuSeconds();
            c.checksum = c.run();
            c.best = std::min(c.best, s_CpuSeconds() - t0);
        }
    }

    printf("%zu MiB generated text; thread CPU time, best of %d rounds; "
           "ratio = speed / its baseline's speed (higher is faster)\n",
           kFileSize >> 20, kRounds);
    for (size_t i = 0; i < cases.size(); ++i) {
        const SCase& c = cases[i];
        int base = c.baseline < 0 ? int(i) : c.baseline;
        printf("%-46s %8.1f MB/s   ratio %.2f", c.name,
               kFileSize / c.best / 1e6, cases[base].best / c.best);
        if (int(i) == getchar) {
            // unlike work: one call per byte against a memory scan per line
            printf("   (against getline %.2f: per-byte loop vs line loop)",
                   cases[getline].best / c.best);
        }
        if (cases[base].checksum != c.checksum) {
            printf("   checksum mismatch");
        }
        printf("\n");
    }
    unlink(file.c_str());
    return 0;
}
