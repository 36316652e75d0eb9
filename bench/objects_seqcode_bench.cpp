// Residues through the coding service: a few megabytes converted between
// the nucleotide codings and from iupacaa to vornstdaa, each against a
// plain table-lookup loop over the same bytes measured in the same run
// (the loop writes one output byte per input byte).  A plain main;
// optional argument: megabytes of residues (default 8).

#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <objects/seq/seqport_util.hpp>

#include "bench_timing.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

template <class F>
double s_Best(F f)
{
    return bench::BestSeconds(5, f);
}

volatile unsigned g_Sink;

/// One lookup per byte into a 256-entry table, the result summed so the
/// loop is not dropped.
double s_Baseline(const std::string& bytes)
{
    unsigned char table[256];
    for (int i = 0;  i < 256;  ++i) {
        table[i] = Uint1(i * 7 + 3);
    }
    std::vector<unsigned char> out(bytes.size());
    return s_Best([&] {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (size_t i = 0;  i < bytes.size();  ++i) {
            out[i] = table[p[i]];
        }
        g_Sink = out[bytes.size() / 2];
    });
}

void s_Report(const char* what, size_t residues, double seconds, double baseline)
{
    std::printf("%-24s %8.1f MB/s   ratio to table lookup %5.2f\n", what,
                residues / seconds / 1e6, seconds / baseline);
}

} // namespace

int main(int argc, char** argv)
{
    size_t mb = argc > 1 ? size_t(std::atoi(argv[1])) : 8;
    size_t n = mb * 1000000;
    std::string na(n, 'A'), aa(n, 'A');
    static const char kBases[] = "ACGTACGTACGTACGTACGTACGTACGTACGN";
    static const char kAmino[] = "ACDEFGHIKLMNPQRSTVWYXBZJUO*";
    unsigned r = 12345;
    for (size_t i = 0;  i < n;  ++i) {
        r = r * 1103515245u + 12345u;
        na[i] = kBases[(r >> 16) % 32];
        aa[i] = kAmino[(r >> 16) % 25];
    }
    CSeq_data iupacna, iupacaa, four, two;
    iupacna.SetIupacna().Set(na);
    iupacaa.SetIupacaa().Set(aa);
    CSeqportUtil::Convert(iupacna, &four, CSeq_data::e_Vorn4na);
    CSeqportUtil::Convert(iupacna, &two, CSeq_data::e_Vorn2na);

    double baseline = s_Baseline(na);
    std::printf("%zu residues; table lookup %8.1f MB/s\n", n, n / baseline / 1e6);
    struct SCase { const char* what; const CSeq_data* in; CSeq_data::E_Choice to; };
    const SCase cases[] = {
        { "iupacna -> vorn2na", &iupacna, CSeq_data::e_Vorn2na },
        { "iupacna -> vorn4na", &iupacna, CSeq_data::e_Vorn4na },
        { "vorn4na -> iupacna", &four, CSeq_data::e_Iupacna },
        { "vorn2na -> vorn4na", &two, CSeq_data::e_Vorn4na },
        { "vorn4na -> vorn2na", &four, CSeq_data::e_Vorn2na },
        { "iupacaa -> vornstdaa", &iupacaa, CSeq_data::e_Vornstdaa },
    };
    for (const SCase& c : cases) {
        CSeq_data out;
        double s = s_Best([&] { CSeqportUtil::Convert(*c.in, &out, c.to); });
        s_Report(c.what, n, s, baseline);
    }
    double s = s_Best([&] {
        CSeq_data packed;
        packed.Assign(iupacna);
        CSeqportUtil::Pack(&packed);
    });
    s_Report("pack iupacna", n, s, baseline);
    return 0;
}
