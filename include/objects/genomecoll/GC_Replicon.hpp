#ifndef OBJECTS_GENOMECOLL___GC_REPLICON__HPP
#define OBJECTS_GENOMECOLL___GC_REPLICON__HPP

/// @file GC_Replicon.hpp
/// One molecule of an assembly unit, with its links upwards.

#include <objects/genomecoll/GC_Replicon_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CGC_Assembly;
class CGC_AssemblyUnit;

class CGC_Replicon : public CGC_Replicon_Base
{
    typedef CGC_Replicon_Base Tparent;
public:
    CGC_Replicon(void) : m_Assembly(0), m_AssemblyUnit(0) {}
    ~CGC_Replicon(void) {}

    CConstRef<CGC_AssemblyUnit> GetAssemblyUnit(void) const;
    CConstRef<CGC_Assembly> GetFullAssembly(void) const;

    /// Fields of the molecule's user descriptor; empty without one.
    std::string GetMoleculeLocation(void) const;
    std::string GetMoleculeType(void) const;
    std::string GetMoleculeLabel(void) const;

private:
    friend class CGC_Assembly;
    CGC_Replicon(const CGC_Replicon&) = delete;
    CGC_Replicon& operator=(const CGC_Replicon&) = delete;

    std::string x_GetMoleculeField(const std::string& label) const;

    CGC_Assembly*     m_Assembly;
    CGC_AssemblyUnit* m_AssemblyUnit;
};

}  // namespace objects
}  // namespace vorn

#endif
