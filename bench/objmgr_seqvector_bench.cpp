// Residues of a 10-megabase delta sequence (optional argument: megabases)
// read through the sequence vector iterator on both strands, residue by
// residue and in blocks, against a plain table-conversion loop that unpacks
// the same 2-bit bytes in the same run.  A plain main.

#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Seq_entry.hpp>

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
    return bench::BestSeconds(3, f);
}

volatile unsigned g_Sink;

const TSeqPos kPiece = 20000;   // residues per literal
const TSeqPos kGap = 100;       // a gap after every literal

// A delta of 2-bit literals separated by gaps; `bytes` collects the packed
// residues of all literals in order, for the baseline.
CRef<CSeq_entry> s_MakeEntry(TSeqPos total, std::vector<char>& bytes)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq& seq = entry->SetSeq();
    seq.SetId().push_back(CRef<CSeq_id>(new CSeq_id("lcl|bench")));
    CSeq_inst& inst = seq.SetInst();
    inst.SetRepr(CSeq_inst::eRepr_delta);
    inst.SetMol(CSeq_inst::eMol_dna);
    CDelta_ext::Tdata& deltas = inst.SetExt().SetDelta().Set();
    unsigned state = 12345;
    TSeqPos length = 0;
    while (length + kPiece + kGap <= total) {
        CRef<CDelta_seq> data(new CDelta_seq);
        CSeq_literal& lit = data->SetLiteral();
        lit.SetLength(kPiece);
        std::vector<char>& packed = lit.SetSeq_data().SetVorn2na().Set();
        packed.resize(kPiece / 4);
        for (char& c : packed) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        deltas.push_back(data);
        CRef<CDelta_seq> gap(new CDelta_seq);
        gap->SetLiteral().SetLength(kGap);
        deltas.push_back(gap);
        length += kPiece + kGap;
    }
    inst.SetLength(length);
    return entry;
}

// Unpacks every 2-bit byte through a 4-entry letter table, one output byte
// per residue, as the vector does for the data stretches.
double s_Baseline(const std::vector<char>& bytes)
{
    const char letters[4] = { 'A', 'C', 'G', 'T' };
    std::vector<char> out(bytes.size() * 4);
    return s_Best([&] {
        char* o = out.data();
        for (char b : bytes) {
            unsigned c = (unsigned char) b;
            *o++ = letters[c >> 6];
            *o++ = letters[(c >> 4) & 3];
            *o++ = letters[(c >> 2) & 3];
            *o++ = letters[c & 3];
        }
        g_Sink = unsigned(out[out.size() / 2]);
    });
}

double s_PerResidue(const CSeqVector& vec, ENa_strand strand)
{
    return s_Best([&] {
        unsigned sum = 0;
        for (CSeqVector_CI it(vec, strand, 0); it; ++it) {
            sum += *it;
        }
        g_Sink = sum;
    });
}

double s_Blocks(const CSeqVector& vec, ENa_strand strand)
{
    return s_Best([&] {
        std::string block;
        unsigned sum = 0;
        for (CSeqVector_CI it(vec, strand, 0); it; ) {
            it.GetSeqData(block, 65536);
            sum += (unsigned char) block[block.size() / 2];
        }
        g_Sink = sum;
    });
}

} // namespace

int main(int argc, char** argv)
{
    double megabases = argc > 1 ? std::atof(argv[1]) : 10;
    std::vector<char> bytes;
    CRef<CSeq_entry> entry = s_MakeEntry(TSeqPos(megabases * 1e6), bytes);
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CScope> scope(new CScope(*om));
    scope->AddTopLevelSeqEntry(*entry);
    CBioseq_Handle bh = scope->GetBioseqHandle(CSeq_id_Handle::GetHandle("lcl|bench"));
    CSeqVector vec = bh.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
    double mb = vec.size() / 1e6;
    double data_mb = bytes.size() * 4 / 1e6;

    double base = s_Baseline(bytes);
    std::printf("%.1f Mb delta sequence (%zu literals and gaps), iupacna letters\n",
                mb, entry->GetSeq().GetInst().GetExt().GetDelta().Get().size());
    std::printf("  %-34s %8.0f Mb/s\n", "table loop over the 2-bit bytes", data_mb / base);
    struct { const char* name; ENa_strand strand; bool blocks; } runs[] = {
        { "iterator, plus, per residue", eNa_strand_plus, false },
        { "iterator, minus, per residue", eNa_strand_minus, false },
        { "iterator, plus, 64k blocks", eNa_strand_plus, true },
        { "iterator, minus, 64k blocks", eNa_strand_minus, true },
    };
    for (const auto& r : runs) {
        double s = r.blocks ? s_Blocks(vec, r.strand) : s_PerResidue(vec, r.strand);
        std::printf("  %-34s %8.0f Mb/s   %.2fx the loop's time\n", r.name, mb / s,
                    (s / mb) / (base / data_mb));
    }
    return 0;
}
