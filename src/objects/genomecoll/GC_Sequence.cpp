// The length, roles, parents and synonyms of an assembly sequence.

#include <objects/genomecoll/GC_Sequence.hpp>
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_External_Seqid.hpp>
#include <objects/genomecoll/GC_Scaf_stats.hpp>
#include <objects/genomecoll/GC_SequenceStats.hpp>
#include <serial/exception.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

// The links stay null until the assembly's hierarchy is created, and the length is worked out on
// the first query.
CGC_Sequence::CGC_Sequence(void)
    : m_Assembly(0), m_AssemblyUnit(0), m_Replicon(0), m_ParentSequence(0),
      m_ParentRel(0), m_Length(0), m_LengthKnown(false)
{
}

CConstRef<CGC_AssemblyUnit> CGC_Sequence::GetAssemblyUnit(void) const
{
    return CConstRef<CGC_AssemblyUnit>(m_AssemblyUnit);
}

CConstRef<CGC_Assembly> CGC_Sequence::GetFullAssembly(void) const
{
    return CConstRef<CGC_Assembly>(m_Assembly);
}

CConstRef<CGC_Replicon> CGC_Sequence::GetReplicon(void) const
{
    return CConstRef<CGC_Replicon>(m_Replicon);
}

CConstRef<CGC_Sequence> CGC_Sequence::GetParent(void) const
{
    return CConstRef<CGC_Sequence>(m_ParentSequence);
}

bool CGC_Sequence::HasRole(int role) const
{
    if (!IsSetRoles()) {
        return false;
    }
    for (int r : GetRoles()) {
        if (r == role) {
            return true;
        }
    }
    return false;
}

// Works out the length from the statistics once and keeps it; 0 stands for "unknown". Statistics
// changed after the first call do not show while the flag is set.
TSeqPos CGC_Sequence::x_GetLength(void) const
{
    if (m_LengthKnown.load(std::memory_order_acquire)) {
        return m_Length.load(std::memory_order_relaxed);
    }
    TSeqPos length = 0;
    if (IsSetStats()) {
        // A chromosome is measured by its ordered scaffolds, any other sequence by all scaffolds,
        // so the roles should be in place before the first query.
        const CGC_SequenceStats::TAll_scaf& stats = HasRole(eGC_SequenceRole_chromosome)
            ? GetStats().GetOrdered_scaf() : GetStats().GetAll_scaf();
        for (const CRef<CGC_Scaf_stats>& s : stats) {
            if (s->GetStats_category() == CGC_Scaf_stats::eStats_category_total_length) {
                // Keeps the low 32 bits of the stored value: 4294967301, which is 2^32 + 5, gives
                // 5. The first total-length entry decides.
                length = TSeqPos(s->GetValue() & 0xFFFFFFFFu);
                break;
            }
        }
    }
    // racing first queries store the same value
    m_Length.store(length, std::memory_order_relaxed);
    // Stored after the length with release order, so a thread that sees the flag set also reads
    // the right length.
    m_LengthKnown.store(true, std::memory_order_release);
    return length;
}

// A total of 0 in the statistics counts as no length at all, and GetLength throws for it too.
bool CGC_Sequence::CanGetLength(void) const
{
    return x_GetLength() != 0;
}

TSeqPos CGC_Sequence::GetLength(void) const
{
    TSeqPos length = x_GetLength();
    if (length == 0) {
        VORN_THROW(CUnassignedMember, eGet, "CGC_Sequence::GetLength(): Sequence length not set.");
    }
    return length;
}

// Climbs the parent links to the last sequence that has one below it. For chr1 > scaf1 > ctg1,
// both ctg1 and scaf1 give chr1, while chr1 gives null and not itself.
CConstRef<CGC_Sequence> CGC_Sequence::GetTopLevelParent(void) const
{
    CConstRef<CGC_Sequence> top = GetParent();
    while (top && top->m_ParentSequence) {
        top.Reset(top->m_ParentSequence);
    }
    return top;
}

CConstRef<CSeq_id> CGC_Sequence::GetSubmitterName(void) const
{
    if (!IsSetSeq_id_synonyms()) {
        return CConstRef<CSeq_id>();
    }
    for (const CRef<CGC_TypedSeqId>& typed : GetSeq_id_synonyms()) {
        if (typed->IsExternal() &&
            NStr::EqualNocase(typed->GetExternal().GetExternal(), "SUBMITTER")) {
            return CConstRef<CSeq_id>(&typed->GetExternal().GetId());
        }
    }
    return CConstRef<CSeq_id>();
}

// The first synonym of the wanted kind settles the answer: if it lacks the alias asked for, the
// result is null and later synonyms of that kind are not tried. For private and external synonyms
// `alias` is ignored, as they hold one id.
CConstRef<CSeq_id> CGC_Sequence::GetSynonymSeq_id(CGC_TypedSeqId_Base::E_Choice which,
                                                  CGC_SeqIdAlias::E_AliasTypes alias) const
{
    if (!IsSetSeq_id_synonyms()) {
        return CConstRef<CSeq_id>();
    }
    for (const CRef<CGC_TypedSeqId>& typed : GetSeq_id_synonyms()) {
        if (typed->Which() != which) {
            continue;
        }
        const CGC_SeqIdAlias* a = 0;
        switch (which) {
        case CGC_TypedSeqId::e_Velbrin: a = &typed->GetVelbrin(); break;
        case CGC_TypedSeqId::e_Quorbel: a = &typed->GetQuorbel(); break;
        case CGC_TypedSeqId::e_Private: return CConstRef<CSeq_id>(&typed->GetPrivate());
        case CGC_TypedSeqId::e_External:
            return CConstRef<CSeq_id>(&typed->GetExternal().GetId());
        default: return CConstRef<CSeq_id>();
        }
        // `a` is not null here, because the kinds that leave it unset have returned from the
        // switch above.
        switch (alias) {
        case CGC_SeqIdAlias::e_None: return CConstRef<CSeq_id>();
        case CGC_SeqIdAlias::e_Public: return CConstRef<CSeq_id>(&a->GetPublic());
        case CGC_SeqIdAlias::e_Zorph:
            return CConstRef<CSeq_id>(a->IsSetZorph() ? &a->GetZorph() : 0);
        case CGC_SeqIdAlias::e_Gi:
            return CConstRef<CSeq_id>(a->IsSetGi() ? &a->GetGi() : 0);
        default:
            // Reached just when a synonym of the wanted kind exists; without one, a bad alias
            // value gives null.
            VORN_THROW(CException, eUnknown, "unhandled alias type");
        }
    }
    return CConstRef<CSeq_id>();
}

}  // namespace objects
}  // namespace vorn
