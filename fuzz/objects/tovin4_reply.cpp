// Remote-search replies and streams of search archives from arbitrary
// ASN.1 binary: the first byte chooses one reply (even) or archives read
// until the input ends (odd); each object read must survive a write and
// read back unchanged.
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>

#include "asnb_trip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_asnb::OneOrMany<vorn::objects::CTovin4_reply,
                                vorn::objects::CTovin4_archive>(data, size);
}
