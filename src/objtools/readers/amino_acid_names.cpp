// Amino-acid names as annotation files write them, to one-letter codes.

#include "amino_acid_names.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vorn {
namespace objects {

namespace {

// One accepted spelling and its letter; several names can share a letter, as "Asn" and
// "Asparagine" do.
struct SAminoAcid {
    const char* name;
    char letter;
};

// Sorted by name for bisection.
const SAminoAcid kAminoAcids[] = {
    {"Ala", 'A'}, {"Alanine", 'A'}, {"Arg", 'R'}, {"Arginine", 'R'}, {"Asn", 'N'},
    {"Asp", 'D'}, {"Asp or Asn", 'B'}, {"Asparagine", 'N'}, {"Aspartate", 'D'},
    {"Aspartic Acid", 'D'}, {"Asx", 'B'}, {"Cys", 'C'}, {"Cysteine", 'C'}, {"Gln", 'Q'},
    {"Glu", 'E'}, {"Glu or Gln", 'Z'}, {"Glutamate", 'E'}, {"Glutamic Acid", 'E'},
    {"Glutamine", 'Q'}, {"Glx", 'Z'}, {"Gly", 'G'}, {"Glycine", 'G'}, {"His", 'H'},
    {"Histidine", 'H'}, {"Ile", 'I'}, {"Isoleucine", 'I'}, {"Leu", 'L'}, {"Leu or Ile", 'J'},
    {"Leucine", 'L'}, {"Lys", 'K'}, {"Lysine", 'K'}, {"Met", 'M'}, {"Methionine", 'M'},
    {"OTHER", 'X'}, {"Phe", 'F'}, {"Phenylalanine", 'F'}, {"Pro", 'P'}, {"Proline", 'P'},
    {"Pyl", 'O'}, {"Pyrrolysine", 'O'}, {"Sec", 'U'}, {"Selenocysteine", 'U'}, {"Ser", 'S'},
    {"Serine", 'S'}, {"TERM", '*'}, {"Ter", '*'}, {"Termination", '*'}, {"Thr", 'T'},
    {"Threonine", 'T'}, {"Trp", 'W'}, {"Tryptophan", 'W'}, {"Tyr", 'Y'}, {"Tyrosine", 'Y'},
    {"Val", 'V'}, {"Valine", 'V'}, {"Xle", 'J'}, {"Xxx", 'X'}, {"fMet", 'M'}};

} // namespace

// Matching takes the full name in exact case: "Ala" gives 'A', "ala" gives 0.
int AminoAcidCode(const std::string& name)
{
    // strcmp orders by byte value, so the table has to as well: a space sorts before letters and
    // capitals before small letters, which puts "Asp or Asn" ahead of "Asparagine" and "fMet"
    // last.
    const SAminoAcid* it = std::lower_bound(
        std::begin(kAminoAcids), std::end(kAminoAcids), name.c_str(),
        [](const SAminoAcid& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    // lower_bound gives the first entry not below the name, so "Al" lands on "Ala"; the comparison
    // turns such near hits into 0.
    return it != std::end(kAminoAcids) && name == it->name ? it->letter : 0;
}

} // namespace objects
} // namespace vorn
