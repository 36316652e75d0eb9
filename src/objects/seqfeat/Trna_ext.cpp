/*
 * Fills a tRNA's codon list from a three-letter codon whose third letter may be an ambiguity code,
 * by way of two tables that share one index.
 */
#include <objects/seqfeat/Trna_ext.hpp>
#include <objects/seqfeat/Gen_code_table.hpp>

#include <cstring>

namespace vorn {
namespace objects {

namespace {

// The index is a bit mask with A 1, C 2, G 4 and T 8, so R at 5 stands for A and G.
const char kThirdBases[] = "?ACMGRSVTWYHKDBN";
// the plain bases each third-base code stands for, in that order
const char* const kPlainBases[] = {
    "?", "A", "C", "AC", "G", "AG", "CG", "ACG",
    "T", "AT", "CT", "ACT", "GT", "AGT", "CGT", "ACGT",
};

bool s_IsBase(char c)
{
    return c == 'A'  ||  c == 'C'  ||  c == 'G'  ||  c == 'T';
}

} // namespace

bool CTrna_ext::ParseDegenerateCodon(CTrna_ext& trna, const std::string& codon)
{
    // strchr also finds the table's closing '\0', so that letter is refused here; its index 16
    // would lie past the last entry.
    if (codon.size() < 3  ||  !s_IsBase(codon[0])  ||  !s_IsBase(codon[1])  ||
        codon[2] == '\0') {
        return false;
    }
    const char* third = strchr(kThirdBases, codon[2]);
    if ( !third ) {
        return false;
    }
    TCodon& codons = trna.SetCodon();
    codons.clear();
    // "?" gives no codon index: -1
    for (const char* base = kPlainBases[third - kThirdBases];  *base;  ++base) {
        codons.push_back(CGen_code_table::CodonToIndex(codon[0], codon[1], *base));
    }
    return true;
}

} // namespace objects
} // namespace vorn
