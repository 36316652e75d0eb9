#ifndef OBJECTS_GENOMECOLL___GC_ASSEMBLY__HPP
#define OBJECTS_GENOMECOLL___GC_ASSEMBLY__HPP

/// @file GC_Assembly.hpp
/// A genome-collection assembly: the tree's links, set after every read,
/// and the accessors over them.

#include <objects/genomecoll/GC_Assembly_.hpp>
#include <objects/genomecoll/GC_AssemblyDesc.hpp>
#include <objects/genomecoll/GC_AssemblySet.hpp>
#include <objects/genomecoll/GC_AssemblyUnit.hpp>
#include <objects/genomecoll/GC_Replicon.hpp>
#include <objects/genomecoll/GC_Sequence.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <corelib/vornmtx.hpp>

#include <list>
#include <map>
#include <string>

namespace vorn {
namespace objects {

class CGC_Assembly : public CGC_Assembly_Base
{
    typedef CGC_Assembly_Base Tparent;
public:
    typedef std::list<CConstRef<CGC_AssemblyUnit>> TAssemblyUnits;
    typedef std::list<CConstRef<CGC_Assembly>> TFullAssemblies;

    CGC_Assembly(void) : m_TargetSet(0) {}
    ~CGC_Assembly(void) {}

    /// Links every unit, replicon and sequence to what holds it; null
    /// makes this assembly the target set.
    void CreateHierarchy(CGC_Assembly* target_set = 0);
    void PostRead(void);
    void PreWrite(void);

    CConstRef<CGC_Assembly> GetTargetSet(void) const;
    std::string GetAccession(void) const;
    int GetReleaseId(void) const;
    std::string GetBestIdentifier(void) const;
    bool IsQuorbel(void) const;
    bool IsVelbrin(void) const;
    int GetTaxId(void) const;
    std::string GetName(void) const;
    const CGC_AssemblyDesc& GetDesc(void) const;
    TAssemblyUnits GetAssemblyUnits(void) const;
    TFullAssemblies GetFullAssemblies(void) const;
    /// Throws where the tree gives no answer (no target set, a target set
    /// that is no set) rather than guessing.
    bool IsTargetSetReference(void) const;

private:
    CGC_Assembly(const CGC_Assembly&) = delete;
    CGC_Assembly& operator=(const CGC_Assembly&) = delete;

    const CGC_AssemblySet::TId& x_GetId(void) const;
    std::string x_GetSubmitterId(void) const;
    const CGC_AssemblyDesc* x_FindDesc(void) const;
    void x_LinkContent(CGC_Assembly& full);

    CMutex m_Mutex;   // recursive: guards the one-time index build
    std::map<CSeq_id_Handle, std::list<CConstRef<CGC_Sequence>>> m_SequenceMap;
    CGC_Assembly* m_TargetSet;
};

}  // namespace objects
}  // namespace vorn

#endif
