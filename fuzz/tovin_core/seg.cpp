// SEG runs over user queries with user-chosen window and cut-offs.
#include <algo/tovin/core/tovin_filter.hpp>

#include <vector>

using namespace vorn;

// Runs SEG over residues taken from the input, with settings from its first four bytes, and traps
// on a segment that is reversed or leaves the sequence.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    SegParameters* params = SegParametersNewAa();
    if (!params)
        return 0;
    // The byte is read as signed, so windows run from -39 to 39: 200 becomes -56 and then -16.
    params->window = static_cast<int8_t>(data[0]) % 40;
    // Cut-offs run from 0 to 5.1, and low may exceed high.
    params->low_cutoff = data[1] / 50.0;
    params->high_cutoff = data[2] / 50.0;
    params->max_trim = data[3] % 80;
    params->merge_overlaps = data[3] & 0x80;
    std::vector<uint8_t> seq(data + 4, data + size);
    for (uint8_t& c : seq)
        c = static_cast<uint8_t>(c % 28);
    TovinSeqLoc* locs = nullptr;
    SeqBufferSeg(seq.data(), static_cast<int>(seq.size()), 0, params, &locs);
    for (const TovinSeqLoc* l = locs; l; l = l->next_loc)
        if (l->seq_range->left < 0 || l->seq_range->right >= static_cast<int>(seq.size())
            || l->seq_range->left > l->seq_range->right)
            __builtin_trap();  // segments stay inside the sequence
    TovinSeqLocFree(locs);
    SegParametersFree(params);
    return 0;
}
