// The profile database as a whole search reads it: fuzzed ".rps" rows,
// ".freq" frequency ratios and ".aux" description, with the ".loo" words
// built from the ".rps" rows so that an input whose profiles are sound
// reaches the traceback stage.  The input: a flag byte (bit 0:
// composition-based statistics), the byte lengths of the ".rps", ".freq"
// and ".aux" parts (16 bits each, native order), the parts, then the
// query's residues.
#include "rps_fixture.hpp"
#include "search_fixture.hpp"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

struct SAux {
    bool                read = false;
    double              scale = 1.0;
    std::vector<double> karlin_k;
};

// The ".aux" fields in file order, then (ignored integer, K) pairs until
// a read fails.
SAux s_ReadAux(const std::string& text)
{
    SAux aux;
    std::istringstream in(text);
    std::string matrix;
    int gap_open, gap_extend, ignored_int;
    double ignored_real;
    in >> matrix >> gap_open >> gap_extend >> ignored_real >> ignored_real >> ignored_int
        >> ignored_int >> aux.scale;
    if (!in)
        return aux;
    aux.read = true;
    for (double k; in >> ignored_int >> k;)
        aux.karlin_k.push_back(k);
    return aux;
}

std::vector<int32_t> s_Words(const uint8_t* data, size_t size)
{
    std::vector<int32_t> words(size / 4);
    if (!words.empty())
        memcpy(words.data(), data, words.size() * 4);
    return words;
}

// The profiles of a sound profile file laid out as the fixture writes it,
// with the consensus letter of every row; false for any other file.
bool s_Profiles(const std::vector<int32_t>& rps, SRpsFixture* fx,
                std::vector<std::vector<uint8_t>>* consensus)
{
    const auto* header = reinterpret_cast<const TovinRPSProfileHeader*>(rps.data());
    fx->alphabet = header->magic_number == kRPSMagic26 ? 26 : 28;
    if (!TovinRPSProfilesFitFile(header, fx->alphabet, rps.size() * 4)
        || header->num_profiles > 64)
        return false;
    const int32_t* starts = TovinRPSProfileStarts(header);
    const int32_t* rows = starts + header->num_profiles + 1;
    for (int32_t i = 0; i < header->num_profiles; ++i) {
        TProfile p;
        std::vector<uint8_t> letters;
        for (int32_t r = starts[i]; r < starts[i + 1] - 1; ++r) {
            const int32_t* row = rows + static_cast<size_t>(r) * fx->alphabet;
            // the word sums of the fixture hold only scores in the range
            for (int c = 0; c < fx->alphabet; ++c)
                if (row[c] < kScoreMin || row[c] > kScoreMax)
                    return false;
            p.emplace_back(row, row + fx->alphabet);
            letters.push_back(static_cast<uint8_t>(
                std::max_element(row, row + fx->alphabet) - row));
        }
        fx->profiles.push_back(p);
        consensus->push_back(letters);
    }
    return fx->Offsets() == std::vector<int32_t>(starts, starts + header->num_profiles + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    uint16_t lengths[3];
    memcpy(lengths, data + 1, sizeof lengths);
    const bool cbs = data[0] & 1;
    size_t at = 7;
    if (size - at < size_t(lengths[0]) + lengths[1] + lengths[2])
        return 0;
    std::vector<int32_t> rps = s_Words(data + at, lengths[0]);
    at += lengths[0];
    std::vector<int32_t> freq = s_Words(data + at, lengths[1]);
    at += lengths[1];
    SAux aux = s_ReadAux(std::string(reinterpret_cast<const char*>(data + at), lengths[2]));
    at += lengths[2];
    if (rps.size() < 2 || size - at > 400)
        return 0;
    std::vector<uint8_t> residues(data + at, data + size);
    for (uint8_t& c : residues)
        c = static_cast<uint8_t>(1 + c % 24);
    if (residues.empty())
        return 0;

    SRpsFixture fx;
    std::vector<std::vector<uint8_t>> consensus;
    std::vector<int32_t> loo;
    if (s_Profiles(rps, &fx, &consensus)) {
        loo = fx.LookupWords();
    } else {
        // No words: the table's own checks of the profile file still run.
        SRpsFixture empty;
        empty.alphabet = fx.alphabet;
        loo = empty.LookupWords();
        consensus.clear();
    }
    TovinRPSInfo info;
    memset(&info, 0, sizeof info);
    info.lookup_header = reinterpret_cast<const TovinRPSLookupFileHeader*>(loo.data());
    info.lookup_size = loo.size() * 4;
    info.profile_header = reinterpret_cast<const TovinRPSProfileHeader*>(rps.data());
    info.profile_size = rps.size() * 4;
    if (!freq.empty()) {
        info.freq_ratios_header = reinterpret_cast<const TovinRPSFreqRatiosHeader*>(freq.data());
        info.freq_ratios_size = freq.size() * 4;
    }
    const double scale = aux.scale >= 1.0 && aux.scale <= 100.0 ? aux.scale : 1.0;
    if (aux.read) {
        info.aux_info.karlin_k = aux.karlin_k.data();
        info.aux_info.karlin_k_count = static_cast<int32_t>(aux.karlin_k.size());
        info.aux_info.scale_factor = scale;
    }

    CMemorySequences profiles(consensus);
    TovinSeqSrc* src = profiles.NewSource();
    SQueryBatch batch(eProgRpsTovin, {residues});
    SSearch s(eProgRpsTovin);
    s.extension->composition_based_stats = cbs ? 1 : 0;
    try {
        s.SetUp(batch, &info, scale);
    } catch (std::runtime_error&) {
        TovinSeqSrcFree(src);
        return 0;
    }
    TovinHSPStream* stream = s.NewStream(batch);
    if (s.Preliminary(batch, src, stream) == 0) {
        TovinHSPResults* results = nullptr;
        s.Traceback(batch, src, stream, &info, &results, 1);
        Tovin_HSPResultsFree(results);
    }
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
    return 0;
}
