// Bioseqs with their descriptors, annotations (features, alignments,
// graphs, tables) and residues in any coding read from arbitrary ASN.1
// binary: a read either gives an object or throws a toolkit exception; an
// object read that can be written writes bytes that read back to an equal
// object writing the same bytes; its residues go through validation, conversion to every
// coding and packing, which either work or throw.
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/seqport_util.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

static std::string s_Write(const CBioseq& seq)
{
    std::ostringstream sink;
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, sink));
        out->Write(&seq, seq.GetThisTypeInfo());
    }
    return sink.str();
}

static void s_Residues(const CSeq_data& data)
{
    static const CSeq_data::E_Choice kTargets[] = {
        CSeq_data::e_Iupacna, CSeq_data::e_Iupacaa, CSeq_data::e_Vorn2na,
        CSeq_data::e_Vorn4na, CSeq_data::e_Vorn8na, CSeq_data::e_Vorn8aa,
        CSeq_data::e_Vorneaa, CSeq_data::e_Vornstdaa,
    };
    try {
        std::vector<TSeqPos> bad;
        bool fast = CSeqportUtil::FastValidate(data);
        CSeqportUtil::Validate(data, &bad);
        if (fast != bad.empty() && data.Which() != CSeq_data::e_Vorn2na &&
            data.Which() != CSeq_data::e_Vorn4na)
            abort();
    } catch (const std::runtime_error&) {
    }
    for (CSeq_data::E_Choice to : kTargets) {
        try {
            CSeq_data out;
            CSeqportUtil::Convert(data, &out, to, 1, 0);
        } catch (const std::runtime_error&) {
        } catch (const CSeqUtilException&) {
            // between a nucleotide and a protein coding
        }
    }
    try {
        CSeq_data packed;
        packed.Assign(data);
        CSeqportUtil::Pack(&packed);
    } catch (const std::runtime_error&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    CRef<CBioseq> seq(new CBioseq);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
            eSerial_AsnBinary, reinterpret_cast<const char*>(data), size));
        in->Read(seq.GetPointer(), CBioseq::GetTypeInfo());
    } catch (CException&) {
        return 0;
    }
    // The reader lets some objects through that no writer takes (an empty
    // element in a list); those are not held to a trip.
    std::string written;
    try {
        written = s_Write(*seq);
    } catch (CException&) {
        return 0;
    }
    CRef<CBioseq> back(new CBioseq);
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, written.data(), written.size()));
        in->Read(back.GetPointer(), CBioseq::GetTypeInfo());
    }
    if (!back->Equals(*seq) || s_Write(*back) != written)
        abort();

    const CSeq_inst& inst = seq->GetInst();
    if (inst.IsSetSeq_data()) {
        s_Residues(inst.GetSeq_data());
    }
    if (inst.IsSetExt() && inst.GetExt().IsDelta()) {
        for (const CRef<CDelta_seq>& piece : inst.GetExt().GetDelta().Get()) {
            if (piece->IsLiteral() && piece->GetLiteral().IsSetSeq_data()) {
                s_Residues(piece->GetLiteral().GetSeq_data());
            }
        }
    }
    return 0;
}
