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

#include <atomic>
#include <list>
#include <map>
#include <set>
#include <string>

namespace vorn {
namespace objects {

class CGC_Assembly : public CGC_Assembly_Base
{
    typedef CGC_Assembly_Base Tparent;
public:
    typedef std::list<CConstRef<CGC_AssemblyUnit>> TAssemblyUnits;
    typedef std::list<CConstRef<CGC_Assembly>> TFullAssemblies;
    typedef std::list<CConstRef<CGC_Sequence>> TSequenceList;

    /// The sequences GetMolecules selects, by the role they must have.
    enum ESubset {
        eSubset_chromosome = 0,
        eSubset_scaffold = 1,
        eSubset_component = 2,
        eSubset_top_level = 3,
        eSubset_submitter_pseudo_scaffold = 4,
        eSubset_all = 5
    };

    CGC_Assembly(void) : m_IndexBuilt(false), m_TargetSet(0) {}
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

    /// Builds the index from sequence ids to sequences once; lookups see
    /// it only when complete.
    void CreateIndex(void) const;
    /// Null when no sequence has the id; throws when several have it.
    CConstRef<CGC_Sequence> Find(const CSeq_id_Handle& id) const;
    void Find(const CSeq_id_Handle& id, TSequenceList& out) const;
    /// Appends the selected sequences, or nothing when the walk fails.
    void GetMolecules(TSequenceList& out, ESubset subset) const;
    void GetRepliconTypeLocRole(const CSeq_id_Handle& id, std::string& type,
                                std::string& location, std::set<int>& roles) const;

private:
    CGC_Assembly(const CGC_Assembly&) = delete;
    CGC_Assembly& operator=(const CGC_Assembly&) = delete;

    const CGC_AssemblySet::TId& x_GetId(void) const;
    std::string x_GetSubmitterId(void) const;
    const CGC_AssemblyDesc* x_FindDesc(void) const;
    void x_LinkContent(CGC_Assembly& full);

    typedef std::map<CSeq_id_Handle, TSequenceList> TSequenceMap;

    // The index is cache data of a const assembly, built under the
    // recursive mutex and installed whole before the flag is raised.
    mutable CMutex m_Mutex;
    mutable TSequenceMap m_SequenceMap;
    mutable std::atomic<bool> m_IndexBuilt;
    CGC_Assembly* m_TargetSet;
};

}  // namespace objects
}  // namespace vorn

#endif
