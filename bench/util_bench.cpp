// Throughput of the line readers and the object streams' character buffers
// on a large generated text, each against a plain std::getline loop (or a
// plain ostream write loop) measured in the same run.  Prints MB/s and
// the ratio toolkit speed / baseline speed (1.00 = as fast, higher is
// faster).

#include <util/line_reader.hpp>
#include <util/strbuffer.hpp>
#include <util/bytesrc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <unistd.h>

using namespace vorn;

namespace {

const size_t kFileSize = 64 * 1024 * 1024;
const int    kRounds = 3;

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

template<class F>
double s_Best(F f, size_t* checksum)
{
    double best = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        *checksum = f();
        double t = std::chrono::duration<double>(
            std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, t);
    }
    return best;
}

class CNullBuf : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void s_Report(const char* name, double secs, double base_secs, size_t bytes)
{
    double mbs = bytes / secs / 1e6;
    printf("%-44s %9.1f MB/s   ratio %.2f\n", name, mbs, base_secs / secs);
}

} // namespace

int main(void)
{
    std::string file = s_MakeFile();
    size_t bytes = kFileSize;
    size_t sum = 0, check = 0;

    double base = s_Best([&]() {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        size_t n = 0;
        while (std::getline(in, line)) {
            n += line.size();
        }
        return n;
    }, &sum);
    s_Report("baseline std::getline", base, base, bytes);

    auto lines = [&](ILineReader& r) {
        size_t n = 0;
        while (!r.AtEOF()) {
            ++r;
            n += (*r).size();
        }
        return n;
    };
    double t = s_Best([&]() {
        std::ifstream in(file, std::ios::binary);
        CStreamLineReader r(in);
        return lines(r);
    }, &check);
    s_Report("CStreamLineReader", t, base, bytes);
    if (check != sum) printf("  checksum mismatch\n");

    t = s_Best([&]() {
        CBufferedLineReader r(file);
        return lines(r);
    }, &check);
    s_Report("CBufferedLineReader", t, base, bytes);
    if (check != sum) printf("  checksum mismatch\n");

    t = s_Best([&]() {
        CRef<ILineReader> r = ILineReader::New(file);
        return lines(*r);
    }, &check);
    s_Report("CMemoryLineReader (ILineReader::New)", t, base, bytes);
    if (check != sum) printf("  checksum mismatch\n");

    t = s_Best([&]() {
        CRef<CByteSource> src(new CFileByteSource(file, true));
        CRef<CByteSourceReader> rd = src->Open();
        CIStreamBuffer b;
        b.Open(*rd);
        size_t n = 0;
        while (b.HasMore()) {
            if (b.GetChar() != '\n') {
                ++n;
            }
        }
        return n;
    }, &check);
    s_Report("CIStreamBuffer GetChar per byte (parser loop)", t, base, bytes);
    if (check != sum) printf("  checksum mismatch\n");

    t = s_Best([&]() {
        CRef<CByteSource> src(new CFileByteSource(file, true));
        CRef<CByteSourceReader> rd = src->Open();
        CIStreamBuffer b;
        b.Open(*rd);
        size_t n = 0;
        char buf[4096];
        size_t k;
        while ((k = b.ReadLine(buf, sizeof(buf))) > 0) {
            n += k - (buf[k - 1] == '\n');
        }
        return n;
    }, &check);
    s_Report("CIStreamBuffer ReadLine", t, base, bytes);
    if (check != sum) printf("  checksum mismatch\n");

    t = s_Best([&]() {
        CRef<CByteSource> src(new CFileByteSource(file, true));
        CRef<CByteSourceReader> rd = src->Open();
        CIStreamBuffer b;
        b.Open(*rd);
        size_t n = 0;
        while (b.HasMore()) {
            std::int64_t start = b.GetStreamPosAsInt8();
            b.FindChar('\n');
            n += size_t(b.GetStreamPosAsInt8() - start);
            b.SkipChar();
        }
        return n;
    }, &check);
    s_Report("CIStreamBuffer FindChar per line", t, base, bytes);
    if (check != sum) printf("  checksum mismatch\n");

    // Output: the same lines written out
    std::vector<std::string> all;
    {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) all.push_back(line);
    }
    CNullBuf nb;
    double obase = s_Best([&]() {
        std::ostream out(&nb);
        for (const std::string& l : all) {
            out.write(l.data(), l.size());
            out.put('\n');
        }
        out.flush();
        return size_t(0);
    }, &check);
    s_Report("baseline ostream write", obase, obase, bytes);
    t = s_Best([&]() {
        std::ostream out(&nb);
        COStreamBuffer b(out);
        for (const std::string& l : all) {
            b.PutString(l.data(), l.size());
            b.PutEol(false);
        }
        b.Flush();
        return size_t(0);
    }, &check);
    s_Report("COStreamBuffer PutString+PutEol", t, obase, bytes);

    unlink(file.c_str());
    return 0;
}
