#ifndef OBJECTS_SEQFEAT___TRNA_EXT__HPP
#define OBJECTS_SEQFEAT___TRNA_EXT__HPP

/// @file Trna_ext.hpp
/// A transfer RNA: the amino acid it carries and the codons it reads.

#include <objects/seqfeat/Trna_ext_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CTrna_ext : public CTrna_ext_Base
{
    typedef CTrna_ext_Base Tparent;
public:
    CTrna_ext(void) {}
    ~CTrna_ext(void) {}

    /// Replaces the codons by those the three letters stand for: two of
    /// A, C, G, T and a base or an ambiguity code; false, changing nothing,
    /// for anything else.
    static bool ParseDegenerateCodon(CTrna_ext& trna, const std::string& codon);

private:
    CTrna_ext(const CTrna_ext&) = delete;
    CTrna_ext& operator=(const CTrna_ext&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
