// Split-entry descriptions and chunks, as the retrieval service sends
// them, from arbitrary ASN.1 binary: the first byte chooses one split info
// (even) or chunks read until the input ends (odd); each object read must
// survive a write and read back unchanged.
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>

#include "asnb_trip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_asnb::OneOrMany<vorn::objects::CID2S_Split_Info,
                                vorn::objects::CID2S_Chunk>(data, size);
}
