#ifndef OBJECTS_GENOMECOLL___GC_ASSEMBLYUNIT__HPP
#define OBJECTS_GENOMECOLL___GC_ASSEMBLYUNIT__HPP

/// @file GC_AssemblyUnit.hpp
/// One assembly unit with the link to the full assembly holding it.

#include <objects/genomecoll/GC_AssemblyUnit_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CGC_Assembly;

class CGC_AssemblyUnit : public CGC_AssemblyUnit_Base
{
    typedef CGC_AssemblyUnit_Base Tparent;
public:
    CGC_AssemblyUnit(void) : m_Assembly(0) {}
    ~CGC_AssemblyUnit(void) {}

    std::string GetName(void) const;
    CConstRef<CGC_Assembly> GetFullAssembly(void) const;
    /// Needs the full-assembly link: throws without it.
    bool IsPrimaryUnit(void) const;
    std::string GetAccession(void) const;
    int GetReleaseId(void) const;

private:
    friend class CGC_Assembly;
    CGC_AssemblyUnit(const CGC_AssemblyUnit&) = delete;
    CGC_AssemblyUnit& operator=(const CGC_AssemblyUnit&) = delete;

    CGC_Assembly* m_Assembly;
};

}  // namespace objects
}  // namespace vorn

#endif
