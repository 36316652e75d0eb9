// Patterns come from users: parse them, then scan a short sequence built from the same bytes
// (nucleotide patterns both a byte at a time and base by base).
#include <algo/tovin/core/tovin_phi.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace vorn;

// Compiles the text after the first byte as a pattern and scans the whole input with it as a
// sequence, checking the bounds of each hit. A nucleotide pattern is scanned again with its DNA
// tables detached and must give the same hits. The two score blocks are built once and reused by
// later runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool is_dna = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.c_str();
    static TovinScoreBlk* protein = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    static TovinScoreBlk* nucleotide = TovinScoreBlkNew(kTovinAlphabetNucleotide, 1);
    SPHIPatternSearchBlk* blk = nullptr;
    Tovin_Message* messages = nullptr;
    if (SPHIPatternSearchBlkNew(text.c_str(), is_dna, is_dna ? nucleotide : protein, &blk,
                                &messages) == 0) {
        std::vector<uint8_t> seq(data, data + size);
        // Protein residues are folded into the alphabet. Nucleotide bytes stay whole because each
        // packs four bases, so 3 bytes make a length of 12.
        for (uint8_t& r : seq)
            r = is_dna ? r : r % kPHIAlphabetSize;
        std::vector<int32_t> hits(2 * kPHIMaxHits);
        const int len = static_cast<int>(is_dna ? 4 * seq.size() : seq.size());
        const int n = FindPatternHits(hits.data(), seq.data(), len, is_dna, blk);
        // Hits are pairs of end and start, both inclusive, and n counts integers rather than
        // pairs.
        for (int i = 0; i < n; i += 2)
            if (hits[i] < hits[i + 1] || hits[i + 1] < 0 || hits[i] >= len)
                __builtin_trap();
        if (is_dna) {
            // The byte-at-a-time scan must find what the base-by-base one finds.
            SPHIDnaTables* one = blk->one_word->dna_tables;
            SPHIDnaTables* segments = blk->multi_word->dna_tables;
            blk->one_word->dna_tables = blk->multi_word->dna_tables = nullptr;
            std::vector<int32_t> again(2 * kPHIMaxHits);
            if (FindPatternHits(again.data(), seq.data(), len, is_dna, blk) != n
                || !std::equal(hits.begin(), hits.begin() + n, again.begin()))
                __builtin_trap();
            // The tables must be back in place before the block is freed, as nothing else holds
            // them.
            blk->one_word->dna_tables = one;
            blk->multi_word->dna_tables = segments;
        }
    }
    SPHIPatternSearchBlkFree(blk);
    Tovin_MessageFree(messages);
    return 0;
}
