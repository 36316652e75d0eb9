// Throughput of the binary object streams on a large generated object
// tree: writing it to memory and reading it back, in MB/s of encoded
// bytes, each against a baseline measured in the same run over the same
// bytes (a plain ostream write of the finished encoding for writing, a
// byte-summing pass over it for reading).  The ratio is toolkit speed /
// baseline speed; the baselines only bound what memory traffic costs, so
// the ratio is well below 1 and is meant for comparing runs.
//
// The machine is shared: every case runs once per round, and the best of
// the rounds counts, in the thread's CPU time.

#include <serial/objistrasnb.hpp>
#include <serial/objostrasnb.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/impl/typeref.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <list>
#include <sstream>
#include <string>

using namespace vorn;

namespace {

const size_t kRecords = 200000;
const int    kRounds = 5;

struct SRecord
{
    int                   id = 0;
    double                score = 0;
    std::string           title;
    std::list<int>        positions;
};

TObjectPtr s_Create(TTypeInfo, CObjectMemoryPool*) { return new SRecord; }

template<class M>
const void* Offset(M SRecord::*member)
{
    SRecord probe;
    return reinterpret_cast<const void*>(
        reinterpret_cast<const char*>(&(probe.*member)) -
        reinterpret_cast<const char*>(&probe));
}

TTypeInfo s_RecordType(void)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* c = new CClassTypeInfo(sizeof(SRecord), "Record",
        static_cast<const void*>(0), &s_Create, typeid(SRecord), 0);
    c->AddMember("id", Offset(&SRecord::id), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    c->AddMember("score", Offset(&SRecord::score),
                 CTypeRef(CStdTypeInfo<double>::GetTypeInfo()));
    c->AddMember("title", Offset(&SRecord::title),
                 CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
    c->AddMember("positions", Offset(&SRecord::positions),
                 CTypeRef(CStlClassInfo_list<int>::GetTypeInfo(
                              CStdTypeInfo<int>::GetTypeInfo())));
    c->AssignItemsTags();
    return c;
}

double s_CpuSeconds(void)
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double s_Best(const std::function<void()>& body, double& best)
{
    double t0 = s_CpuSeconds();
    body();
    double t = s_CpuSeconds() - t0;
    best = std::min(best, t);
    return t;
}

} // namespace

int main(void)
{
    TTypeInfo recordType = s_RecordType();
    TTypeInfo treeType = CStlClassInfo_list<SRecord>::GetTypeInfo(recordType);

    std::list<SRecord> tree;
    unsigned x = 12345;
    for (size_t i = 0;  i < kRecords;  ++i) {
        x = x * 1103515245 + 12345;
        SRecord r;
        r.id = int(x >> 8) - (1 << 22);
        r.score = (x >> 12) / 1024.0;
        r.title = "record " + std::to_string(i) + " of a generated tree";
        for (unsigned k = 0;  k < 4 + (x >> 28);  ++k) {
            r.positions.push_back(int(k * 977 + (x >> 16)));
        }
        tree.push_back(std::move(r));
    }

    std::string encoded;
    double write = 1e9, writeBase = 1e9, read = 1e9, readBase = 1e9;
    unsigned long sink = 0;
    for (int round = 0;  round < kRounds;  ++round) {
        s_Best([&] {
            std::ostringstream out;
            {
                CObjectOStreamAsnBinary os(out);
                os.Write(&tree, treeType);
            }
            encoded = out.str();
        }, write);
        s_Best([&] {
            std::ostringstream out;
            out.write(encoded.data(), std::streamsize(encoded.size()));
            sink += out.str().size();
        }, writeBase);
        s_Best([&] {
            std::list<SRecord> back;
            CObjectIStreamAsnBinary in(encoded.data(), encoded.size());
            in.Read(&back, treeType);
            sink += back.size();
        }, read);
        s_Best([&] {
            unsigned long sum = 0;
            for (unsigned char c : encoded) {
                sum += c;
            }
            sink += sum;
        }, readBase);
    }
    double mb = encoded.size() / 1e6;
    std::printf("binary object streams, %zu records, %.1f MB encoded (sink %lu)\n",
                kRecords, mb, sink % 10);
    std::printf("%-8s %10s %10s %8s\n", "case", "MB/s", "base MB/s", "ratio");
    std::printf("%-8s %10.1f %10.1f %8.3f\n", "write", mb / write, mb / writeBase,
                writeBase / write);
    std::printf("%-8s %10.1f %10.1f %8.3f\n", "read", mb / read, mb / readBase,
                readBase / read);
    return 0;
}
