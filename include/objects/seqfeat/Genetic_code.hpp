#ifndef OBJECTS_SEQFEAT___GENETIC_CODE__HPP
#define OBJECTS_SEQFEAT___GENETIC_CODE__HPP

/// @file Genetic_code.hpp
/// One genetic code: its names, id and the amino acid and start/stop mark
/// of each of the 64 codons.

#include <objects/seqfeat/Genetic_code_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CGenetic_code : public CGenetic_code_Base
{
    typedef CGenetic_code_Base Tparent;
public:
    CGenetic_code(void) {}
    ~CGenetic_code(void) {}

    /// The first name, or the empty string.
    const std::string& GetName(void) const;
    /// The first id, or 255 when there is none.
    int GetId(void) const;
    /// Writes the id into every id element, or appends one.
    void SetId(int id);
    /// The first vorneaa string, or the empty string.
    const std::string& GetVorneaa(void) const;
    /// The last svorneaa string, or the empty string.
    const std::string& GetSvorneaa(void) const;

private:
    CGenetic_code(const CGenetic_code&) = delete;
    CGenetic_code& operator=(const CGenetic_code&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
