// Profile database files as read by the engine: a lookup file made of a
// fuzzed header, fuzzed backbone cells and overflow area, and a fuzzed
// profile file; a table that is accepted is scanned and searched.
#include <algo/tovin/core/tovin_ungapped.hpp>

#include <cstring>
#include <vector>

using namespace vorn;

namespace {

// Builds a lookup file and a profile file in memory from the input and opens them as a table; if
// that succeeds, s_Search runs the word finder on it with a window of 40 and then of 0. SReader
// hands out the input front to back: header, patch count, overflow length, cell patches, overflow
// words. What remains becomes the profile file, so the order of the reads is the input format.
struct SReader {
    const uint8_t* data;
    size_t         size;
    // Takes all n bytes or none: a failed call leaves the position unchanged.
    bool Take(void* out, size_t n)
    {
        if (size < n)
            return false;
        memcpy(out, data, n);
        data += n;
        size -= n;
        return true;
    }
};

}  // namespace

// Call only with an accepted table, since the profile offsets and score rows are read from it
// directly.
static void s_Search(LookupTableWrap* wrap, int32_t window)
{
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(wrap->table);
    TovinInitialWordOptions options;
    memset(&options, 0, sizeof options);
    options.window_size = window;
    options.program_number = eProgRpsTovin;
    TovinUngappedCutoffs cutoffs{0, 20, 10, 0};
    TovinInitialWordParameters params;
    memset(&params, 0, sizeof params);
    params.options = &options;
    params.cutoffs = &cutoffs;
    // The last start offset is the length of all profiles laid end to end, which play the query
    // here.
    const int32_t length = lut->profile_starts[lut->profile_count];
    Tovin_ExtendWord* ewp = nullptr;
    if (TovinExtendWordNew(length, &params, &ewp) != 0)
        return;
    std::vector<uint8_t> residues(96);
    // The i / 28 term shifts the pattern: with 28 letters, i * 7 alone would repeat 0, 7, 14, 21,
    // but position 28 gives 197 % 28 = 1.
    for (size_t i = 0; i < residues.size(); ++i)
        residues[i] = static_cast<uint8_t>((i * 7 + i / 28) % lut->alphabet_letters);
    TOVIN_SequenceBlk subject, query;
    memset(&subject, 0, sizeof subject);
    memset(&query, 0, sizeof query);
    subject.sequence = residues.data();
    subject.length = static_cast<int>(residues.size());
    query.length = length;
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinUngappedStats stats;
    memset(&stats, 0, sizeof stats);
    TovinRPSWordFinder(&subject, &query, nullptr, wrap, lut->score_rows, &params, ewp, nullptr, 0,
                       hits, &stats);
    TOVIN_InitHitListFree(hits);
    TovinExtendWordFree(ewp);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SReader in{data, size};
    int32_t header[9];
    uint8_t cell_patches = 0;
    uint16_t overflow_words = 0;
    if (!in.Take(header, sizeof header) || !in.Take(&cell_patches, 1)
        || !in.Take(&overflow_words, 2))
        return 0;
    const size_t cells = 32769;
    std::vector<int32_t> loo(9 + cells * 4 + overflow_words, 0);
    memcpy(loo.data(), header, sizeof header);
    // Cells that are not patched stay zero, so a short input can still fill a full-sized table.
    // Indexes wrap, 32769 becoming 0, and a later patch of the same cell replaces the earlier one.
    for (int i = 0; i < cell_patches; ++i) {
        uint16_t cell = 0;
        if (!in.Take(&cell, 2) || !in.Take(&loo[9 + (cell % cells) * 4], 16))
            return 0;
    }
    if (!in.Take(&loo[9 + cells * 4], overflow_words * 4u))
        return 0;
    if (in.size < 8)
        return 0;
    // Only whole words count: 11 bytes left give two copied words and a profile size of 8. The
    // extra zero word is not part of that size.
    std::vector<int32_t> rps(in.size / 4 + 1, 0);
    memcpy(rps.data(), in.data, in.size / 4 * 4);

    TovinRPSInfo info;
    memset(&info, 0, sizeof info);
    // The info only points into loo and rps, so both must stay unchanged while the table is in
    // use.
    info.lookup_header = reinterpret_cast<const TovinRPSLookupFileHeader*>(loo.data());
    info.lookup_size = loo.size() * 4;
    info.profile_header = reinterpret_cast<const TovinRPSProfileHeader*>(rps.data());
    info.profile_size = in.size / 4 * 4;

    LookupTableOptions options;
    memset(&options, 0, sizeof options);
    options.lut_type = eLookupRps;
    LookupTableWrap* wrap = nullptr;
    if (LookupTableWrapInit(nullptr, &options, nullptr, nullptr, nullptr, &wrap, &info,
                            nullptr) == 0) {
        s_Search(wrap, 40);
        s_Search(wrap, 0);
    }
    LookupTableWrapFree(wrap);
    return 0;
}
