#ifndef FUZZ_ALNMGR_READ_ALIGN__HPP
#define FUZZ_ALNMGR_READ_ALIGN__HPP

// A Seq-align read from the fuzzer's bytes as ASN.1 text; null when the
// text is refused.
#include <objects/seqalign/Seq_align.hpp>
#include <serial/objistr.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>

inline vorn::CRef<vorn::objects::CSeq_align> ReadFuzzAlign(const uint8_t* data, size_t size)
{
    vorn::CRef<vorn::objects::CSeq_align> align(new vorn::objects::CSeq_align);
    try {
        std::unique_ptr<vorn::CObjectIStream> in(vorn::CObjectIStream::CreateFromBuffer(
            vorn::eSerial_AsnText, reinterpret_cast<const char*>(data), size));
        in->Read(align.GetPointer(), align->GetThisTypeInfo());
    } catch (const vorn::CException&) {
        align.Reset();
    } catch (const std::runtime_error&) {
        align.Reset();
    }
    return align;
}

#endif
