// Replies of the two retrieval protocols and genome-collection assemblies
// read from arbitrary ASN.1 binary.  The first byte chooses: with bit 1
// set, one assembly, which links its tree as it is read and then builds
// its sequence index and selects its molecules; otherwise one
// older-protocol reply (even) or a stream of replies (odd).  A read either
// gives an object or throws a toolkit exception; an object that can be
// written writes bytes that read back to an equal object writing the same
// bytes.
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/id1/ID1server_back.hpp>
#include <objects/id2/ID2_Reply.hpp>

#include "asnb_trip.hpp"

using namespace vorn;
using namespace vorn::objects;

static void s_Assembly(const uint8_t* data, size_t size)
{
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
        eSerial_AsnBinary, reinterpret_cast<const char*>(data), size));
    CRef<CGC_Assembly> gc(new CGC_Assembly);
    try {
        in->Read(gc.GetPointer(), CGC_Assembly::GetTypeInfo());
    } catch (CException&) {
        return;
    }
    fuzz_asnb::Trip(*gc);
    try {
        gc->CreateIndex();
        CGC_Assembly::TSequenceList seqs;
        gc->GetMolecules(seqs, CGC_Assembly::eSubset_all);
        for (const CConstRef<CGC_Sequence>& seq : seqs) {
            seq->CanGetLength();
            seq->GetTopLevelParent();
            gc->Find(CSeq_id_Handle::GetHandle(seq->GetSeq_id()));
        }
    } catch (CException&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && (data[0] & 2)) {
        static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
        (void) quiet;
        s_Assembly(data + 1, size - 1);
        return 0;
    }
    return fuzz_asnb::OneOrMany<CID1server_back, CID2_Reply>(data, size);
}
