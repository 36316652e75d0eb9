// A remote-search parameter list in ASN.1 text, as a saved strategy or a
// remote request carries it, turned into an options handle.  The first byte
// chooses the program and service pair, the locality and whether unknown
// options are skipped; the rest is the list.  A list the builder cannot
// apply must end in its exception, never in a crash.
#include <algo/tovin/api/tovin_options_builder.hpp>
#include <corelib/vorndiag.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <serial/objistr.hpp>

#include <cstdint>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

static const char* const kPairs[][2] = {
    {"tovinp", "rpstovin"}, {"tovinp", "plain"},     {"tovinn", "diziradoz"},
    {"tovinn", "plain"},    {"tovinx", "plain"},     {"ttovinn", "psi"},
    {"tovinp", "psi"},      {"tovinp", "delta_tovin"}, {"tovinx", "rpstovin"},
    {"ttovinx", "plain"},   {"tovinn", "sweelor"},   {"mapper", "plain"},
    {"tovinx", "psi"},      {"rpstovin", "multi_tovin"}, {"tovinq", "plain"},
    {"TOVINP", "RPSTOVIN"},
};
static const unsigned kPairCount = sizeof kPairs / sizeof kPairs[0];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    if (size < 1)
        return 0;
    const unsigned choice = data[0];
    const char* const* pair = kPairs[choice % kPairCount];
    const EAPILocality locality = (choice / kPairCount) % 2 ? eRemote : eBoth;
    const bool lenient = (choice / (2 * kPairCount)) % 2 != 0;

    CRef<CTovin4_parameters> params(new CTovin4_parameters);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
            eSerial_AsnText, reinterpret_cast<const char*>(data + 1), size - 1));
        in->Read(params.GetPointer(), params->GetThisTypeInfo());
    } catch (const CException&) {
        return 0;
    }

    try {
        CTovinOptionsBuilder builder(pair[0], pair[1], locality, lenient);
        std::string task;
        CRef<CTovinOptionsHandle> h = builder.GetSearchOptions(params.GetPointer(), params.GetPointer(), nullptr, &task);
        // Whatever was applied must still read back and copy.
        CRef<CTovinOptions> copy = h->GetOptions().Clone();
        free(copy->GetFilterString());
        (void) copy->GetEffectiveSearchSpace();
        (void) builder.GetQueryMasks();
    } catch (const CTovinException&) {
    }
    return 0;
}
