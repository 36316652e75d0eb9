#ifndef OBJECTS_GENOMECOLL___GC_SEQUENCE__HPP
#define OBJECTS_GENOMECOLL___GC_SEQUENCE__HPP

/// @file GC_Sequence.hpp
/// One assembly sequence: its links upwards, its length and its synonyms.

#include <objects/genomecoll/GC_Sequence_.hpp>
#include <objects/genomecoll/GC_SeqIdAlias.hpp>
#include <objects/genomecoll/GC_SequenceRole_.hpp>
#include <objects/genomecoll/GC_TypedSeqId.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <atomic>

namespace vorn {
namespace objects {

class CGC_Assembly;
class CGC_AssemblyUnit;
class CGC_Replicon;
struct SGC_Linker;

class CGC_Sequence : public CGC_Sequence_Base
{
    typedef CGC_Sequence_Base Tparent;
public:
    CGC_Sequence(void);
    ~CGC_Sequence(void) {}

    CConstRef<CGC_AssemblyUnit> GetAssemblyUnit(void) const;
    CConstRef<CGC_Assembly> GetFullAssembly(void) const;
    CConstRef<CGC_Replicon> GetReplicon(void) const;
    CConstRef<CGC_Sequence> GetParent(void) const;
    int GetParentRelation(void) const { return m_ParentRel; }

    bool HasRole(int role) const;
    bool CanGetLength(void) const;
    /// Throws CUnassignedMember when the statistics give no length.
    TSeqPos GetLength(void) const;
    /// Null for a sequence without a parent.
    CConstRef<CGC_Sequence> GetTopLevelParent(void) const;
    CConstRef<CSeq_id> GetSubmitterName(void) const;
    CConstRef<CSeq_id> GetSynonymSeq_id(CGC_TypedSeqId_Base::E_Choice which,
                                        CGC_SeqIdAlias::E_AliasTypes alias) const;

private:
    friend class CGC_Assembly;
    friend struct SGC_Linker;
    CGC_Sequence(const CGC_Sequence&) = delete;
    CGC_Sequence& operator=(const CGC_Sequence&) = delete;

    TSeqPos x_GetLength(void) const;

    CGC_Assembly*     m_Assembly;
    CGC_AssemblyUnit* m_AssemblyUnit;
    CGC_Replicon*     m_Replicon;
    CGC_Sequence*     m_ParentSequence;
    int               m_ParentRel;
    // Written by a const accessor that threads may share: the value is
    // stored before the flag is released.
    mutable std::atomic<TSeqPos> m_Length;
    mutable std::atomic<bool>    m_LengthKnown;
};

}  // namespace objects
}  // namespace vorn

#endif
