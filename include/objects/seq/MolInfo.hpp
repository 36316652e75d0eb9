#ifndef OBJECTS_SEQ___MOLINFO__HPP
#define OBJECTS_SEQ___MOLINFO__HPP

/// @file MolInfo.hpp
/// Molecule information of a sequence: biomol, technique, completeness.

#include <objects/seq/MolInfo_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CMolInfo : public CMolInfo_Base
{
    typedef CMolInfo_Base Tparent;
public:
    CMolInfo(void) {}
    ~CMolInfo(void) {}

    /// The display name of a biomol value; empty when it has none.
    static std::string GetBiomolName(TBiomol biomol);

    /// Appends the set members, comma-separated; a null label is left alone.
    void GetLabel(std::string* label) const;

private:
    CMolInfo(const CMolInfo&) = delete;
    CMolInfo& operator=(const CMolInfo&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
