// Replies of the two retrieval protocols read from arbitrary ASN.1 binary:
// the first byte chooses one older-protocol reply (even) or a stream of
// replies (odd).  A read either gives an object or throws a toolkit
// exception; an object that can be written writes bytes that read back to
// an equal object writing the same bytes.
#include <objects/id1/ID1server_back.hpp>
#include <objects/id2/ID2_Reply.hpp>

#include "asnb_trip.hpp"

using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_asnb::OneOrMany<CID1server_back, CID2_Reply>(data, size);
}
