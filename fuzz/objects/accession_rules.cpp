// Accession rule text loaded as the rules in use, then asked about its own
// prefixes and about accessions of the common shapes.
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorndiag.hpp>
#include <util/line_reader.hpp>

#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    const char* text = reinterpret_cast<const char*>(data);
    CMemoryLineReader in(text, size);
    CSeq_id::LoadAccessionGuide(in);
    static const char* const kProbes[] = {
        "AB123456", "NC_000001.1", "P12345", "AAAA01P000001", "AAAA01000000",
        "NZ_AAAA01000001", "QQQ12345", "N00001", "1ABC", "1234567A",
    };
    for (const char* probe : kProbes) {
        CSeq_id::IdentifyAccession(probe, CSeq_id::fParse_BareAccession);
    }
    // every word of the text as an accession
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == ' ' || text[i] == '\n' || text[i] == '\t') {
            if (i > start) {
                CSeq_id::IdentifyAccession(std::string(text + start, i - start), 0x0e);
            }
            start = i + 1;
        }
    }
    return 0;
}
