// Throughput of writing a large generated object tree as ASN.1 text,
// against a baseline measured in the same run: the same text produced by a
// hand-written loop over the same data into a std::string.  Prints MB/s of
// text and the ratio stream speed / baseline speed (1.00 = as fast).
//
// The machine is shared: every case runs once per round, and the best of
// the rounds counts; time is the thread's CPU time.

#include <serial/objostrasn.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const size_t kRecords = 400000;
const int    kRounds = 5;

/// Hit ::= SEQUENCE { id INTEGER, score REAL, name VisibleString,
///                    spans SEQUENCE OF INTEGER }
struct SHit
{
    int              id = 0;
    double           score = 0;
    std::string      name;
    std::vector<int> spans;
};

TObjectPtr s_CreateHit(TTypeInfo, CObjectMemoryPool*) { return new SHit; }

const void* s_Offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

TTypeInfo s_HitType(void)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* c = new CClassTypeInfo(sizeof(SHit), "Hit",
                                           static_cast<const void*>(0),
                                           &s_CreateHit, typeid(SHit), 0);
    c->AddMember("id", s_Offset(offsetof(SHit, id)),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    c->AddMember("score", s_Offset(offsetof(SHit, score)),
                 CTypeRef(CStdTypeInfo<double>::GetTypeInfo()));
    c->AddMember("name", s_Offset(offsetof(SHit, name)),
                 CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
    c->AddMember("spans", s_Offset(offsetof(SHit, spans)),
                 CTypeRef(CStlClassInfo_vector<int>::GetTypeInfo(
                              CStdTypeInfo<int>::GetTypeInfo())));
    return c;
}

std::vector<SHit> s_MakeHits(void)
{
    std::vector<SHit> hits(kRecords);
    unsigned x = 12345;
    for (size_t i = 0;  i < hits.size();  ++i) {
        x = x * 1103515245 + 12345;
        hits[i].id = int(i);
        hits[i].score = double(x % 100000) / 64.0;
        hits[i].name = "domain " + std::to_string(x % 9973) + " of the profile set";
        hits[i].spans = {int(x % 500), int(x % 500 + 60), int(x % 97)};
    }
    return hits;
}

/// The same text by hand: the layout the stream writes, reals included.
void s_Baseline(const std::vector<SHit>& hits, std::string& text)
{
    text = " ::= {";
    char buf[128];
    for (size_t i = 0;  i < hits.size();  ++i) {
        const SHit& h = hits[i];
        text += i ? ",\n  {\n    id " : "\n  {\n    id ";
        text += std::to_string(h.id);
        text += ",\n    score ";
        int exponent = 0, sign = 0;
        size_t n = NStr::DoubleToString_Ecvt(h.score, 15, buf, sizeof(buf),
                                             &exponent, &sign);
        if (h.score == 0) {
            text += "{ 0, 10, 0 }";
        } else {
            text += "{ ";
            text.append(buf, n);
            text += ", 10, " + std::to_string(exponent + 1 - int(n)) + " }";
        }
        text += ",\n    name \"";
        text += h.name;
        text += "\",\n    spans {";
        for (size_t j = 0;  j < h.spans.size();  ++j) {
            text += j ? ",\n      " : "\n      ";
            text += std::to_string(h.spans[j]);
        }
        text += "\n    }\n  }";
    }
    text += "\n}\n";
}

double s_CpuSeconds(void)
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(void)
{
    TTypeInfo listType = CStlClassInfo_vector<SHit>::GetTypeInfo(s_HitType());
    std::vector<SHit> hits = s_MakeHits();
    double bestStream = 1e100, bestBaseline = 1e100;
    size_t streamBytes = 0, baselineBytes = 0;
    for (int round = 0;  round < kRounds;  ++round) {
        {
            std::ostringstream sink;
            double start = s_CpuSeconds();
            {
                CObjectOStreamAsn out(sink);
                out.Write(&hits, listType);
            }
            double t = s_CpuSeconds() - start;
            streamBytes = sink.str().size();
            bestStream = std::min(bestStream, t);
        }
        {
            std::string text;
            double start = s_CpuSeconds();
            s_Baseline(hits, text);
            double t = s_CpuSeconds() - start;
            baselineBytes = text.size();
            bestBaseline = std::min(bestBaseline, t);
        }
    }
    double streamMBs = double(streamBytes) / bestStream / 1e6;
    double baselineMBs = double(baselineBytes) / bestBaseline / 1e6;
    printf("%-32s %10s %10s %8s\n", "case", "bytes", "MB/s", "ratio");
    printf("%-32s %10zu %10.1f %8.2f\n", "baseline hand-written text", baselineBytes,
           baselineMBs, 1.0);
    printf("%-32s %10zu %10.1f %8.2f\n", "ASN.1 text object stream", streamBytes,
           streamMBs, streamMBs / baselineMBs);
    if (streamBytes != baselineBytes) {
        printf("note: the two texts differ in length\n");
    }
    return 0;
}
