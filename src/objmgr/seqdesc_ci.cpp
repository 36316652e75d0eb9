/*
 * Walks the descriptors that apply to a sequence, from the Bioseq or set it starts at outwards
 * through the enclosing sets. CSeq_descr_CI moves from holder to holder, while CSeqdesc_CI drives
 * it and picks out single descriptors whose type is in a bit mask. Both work the same way: a step
 * forward, then a settle that skips whatever has nothing to offer, so that the iterator rests on a
 * candidate or at the end. When started from a Bioseq handle whose instance is a reference,
 * CSeqdesc_CI goes on to the referred Bioseq once the first one's holders are used up.
 */
#include <objmgr/seqdesc_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Ref_ext.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace objects {

namespace {

// The set that holds the Bioseq's entry, or an empty handle at the top.
CBioseq_set_Handle s_ParentSet(const CBioseq_Handle& seq)
{
    const CSeq_entry_Info& entry = seq.x_GetInfo().GetParentSeq_entry_Info();
    if (!entry.HasParent_Info()) {
        return CBioseq_set_Handle();
    }
    return CBioseq_set_Handle(entry.GetParentBioseq_set_Info(), seq.GetTSE_Handle());
}

} // namespace

/////////////////////////////////////////////////////////////////////////////
// CSeq_descr_CI

CSeq_descr_CI::CSeq_descr_CI(void)
    : m_LevelsLeft(0)
{
}

// search_depth counts holders, the starting one included. A depth of 1 leaves 0 further levels, so
// only the start is visited; a depth of 0 wraps round to the largest size_t, which in practice
// means no limit.
CSeq_descr_CI::CSeq_descr_CI(const CSeq_entry_Handle& entry, size_t search_depth)
    : m_LevelsLeft(search_depth - 1)
{
    if (entry.Which() == CSeq_entry::e_Seq) {
        m_HolderBioseq = entry.GetSeq();
        m_CurrentHolder.Reset(&m_HolderBioseq.x_GetInfo());
    }
    else {
        m_HolderSet = entry.GetSet();
        m_CurrentHolder.Reset(&m_HolderSet.x_GetInfo());
    }
    x_Settle();
}

CSeq_descr_CI::CSeq_descr_CI(const CBioseq_Handle& handle, size_t search_depth)
    : m_HolderBioseq(handle), m_LevelsLeft(search_depth - 1)
{
    m_CurrentHolder.Reset(&handle.x_GetInfo());
    x_Settle();
}

CSeq_descr_CI::CSeq_descr_CI(const CBioseq_set_Handle& handle, size_t search_depth)
    : m_HolderSet(handle), m_LevelsLeft(search_depth - 1)
{
    m_CurrentHolder.Reset(&handle.x_GetInfo());
    x_Settle();
}

CSeq_descr_CI::CSeq_descr_CI(const CSeq_descr_CI& iter) = default;
CSeq_descr_CI& CSeq_descr_CI::operator=(const CSeq_descr_CI& iter) = default;
CSeq_descr_CI::~CSeq_descr_CI(void) = default;

// Moves one holder outwards whether or not that holder has descriptors, so one that x_Settle skips
// uses up a level too. With no level left the handles are cleared, and the empty m_CurrentHolder
// marks the end.
void CSeq_descr_CI::x_Step(void)
{
    if (!m_CurrentHolder) {
        return;
    }
    if (m_LevelsLeft == 0) {
        m_CurrentHolder.Reset();
        m_HolderBioseq.Reset();
        m_HolderSet.Reset();
        return;
    }
    --m_LevelsLeft;
    if (m_HolderBioseq) {
        m_HolderSet = s_ParentSet(m_HolderBioseq);
    }
    else {
        m_HolderSet = m_HolderSet.GetParentBioseq_set();
    }
    // Cleared only after the parent has been found through it. Left set, it would make the next
    // step find the same parent again and GetSeq_entry_Handle return the Bioseq's own entry.
    m_HolderBioseq.Reset();
    if (m_HolderSet) {
        m_CurrentHolder.Reset(&m_HolderSet.x_GetInfo());
    }
    else {
        m_CurrentHolder.Reset();
    }
}

void CSeq_descr_CI::x_Settle(void)
{
    // a holder with descriptor chunks pending stops the walk, so that they
    // load when its descriptors are read
    while (m_CurrentHolder && !m_CurrentHolder->x_IsSetDescr() &&
           !m_CurrentHolder->x_NeedUpdate(CTSE_Info_Object::fUpdate_Descr)) {
        x_Step();
    }
}

void CSeq_descr_CI::x_Next(void)
{
    x_Step();
    x_Settle();
}

CSeq_entry_Handle CSeq_descr_CI::GetSeq_entry_Handle(void) const
{
    if (m_HolderBioseq) {
        return CSeq_entry_Handle(m_HolderBioseq.x_GetInfo().GetParentSeq_entry_Info(),
                                 m_HolderBioseq.GetTSE_Handle());
    }
    return m_HolderSet.GetParentEntry();
}

const CSeq_descr& CSeq_descr_CI::operator*(void) const
{
    return m_CurrentHolder.GetNonNullPointer()->GetDescr();
}

/////////////////////////////////////////////////////////////////////////////
// CSeqdesc_CI

CSeqdesc_CI::CSeqdesc_CI(void)
    : m_ChoiceMask(0), m_TitleSeen(false), m_SearchDepth(0)
{
}

CSeqdesc_CI::CSeqdesc_CI(const CBioseq_Handle& handle, CSeqdesc_Base::E_Choice choice,
                         size_t search_depth)
    : m_TitleSeen(false), m_SearchDepth(search_depth)
{
    x_SetChoice(choice);
    // Must come before x_SetEntry, which may run off the end of the Bioseq's holders at once and
    // then needs m_RefBioseq to go on.
    x_CheckRef(handle);
    x_SetEntry(CSeq_descr_CI(handle, search_depth));
}

CSeqdesc_CI::CSeqdesc_CI(const CBioseq_Handle& handle, const TDescChoices& choices,
                         size_t search_depth)
    : m_TitleSeen(false), m_SearchDepth(search_depth)
{
    x_SetChoices(choices);
    x_CheckRef(handle);
    x_SetEntry(CSeq_descr_CI(handle, search_depth));
}

// Starting from an entry does not call x_CheckRef, so a reference is not followed even when the
// entry is a single Bioseq.
CSeqdesc_CI::CSeqdesc_CI(const CSeq_entry_Handle& entry, CSeqdesc_Base::E_Choice choice,
                         size_t search_depth)
    : m_TitleSeen(false), m_SearchDepth(search_depth)
{
    x_SetChoice(choice);
    x_SetEntry(CSeq_descr_CI(entry, search_depth));
}

CSeqdesc_CI::CSeqdesc_CI(const CSeq_entry_Handle& entry, const TDescChoices& choices,
                         size_t search_depth)
    : m_TitleSeen(false), m_SearchDepth(search_depth)
{
    x_SetChoices(choices);
    x_SetEntry(CSeq_descr_CI(entry, search_depth));
}

CSeqdesc_CI::CSeqdesc_CI(const CSeq_descr_CI& desc_it, CSeqdesc_Base::E_Choice choice)
    : m_TitleSeen(false), m_SearchDepth(0)
{
    x_SetChoice(choice);
    x_SetEntry(desc_it);
}

CSeqdesc_CI::CSeqdesc_CI(const CSeqdesc_CI& iter) = default;
CSeqdesc_CI& CSeqdesc_CI::operator=(const CSeqdesc_CI& iter) = default;
CSeqdesc_CI::~CSeqdesc_CI(void) = default;

void CSeqdesc_CI::x_AddChoice(CSeqdesc_Base::E_Choice choice)
{
    // e_not_set selects every type. Another choice sets one bit, so type 3 sets 1u << 3, which is
    // 8.
    if (choice == CSeqdesc_Base::e_not_set) {
        m_ChoiceMask = ~0u;
    }
    else {
        m_ChoiceMask |= 1u << (unsigned(choice) % 32);
    }
}

void CSeqdesc_CI::x_RemoveChoice(CSeqdesc_Base::E_Choice choice)
{
    if (choice != CSeqdesc_Base::e_not_set) {
        m_ChoiceMask &= ~(1u << (unsigned(choice) % 32));
    }
}

void CSeqdesc_CI::x_SetChoice(CSeqdesc_Base::E_Choice choice)
{
    m_ChoiceMask = 0;
    x_AddChoice(choice);
}

void CSeqdesc_CI::x_SetChoices(const TDescChoices& choices)
{
    m_ChoiceMask = 0;
    for (CSeqdesc_Base::E_Choice choice : choices) {
        x_AddChoice(choice);
    }
}

const CBioseq_Base_Info& CSeqdesc_CI::x_GetBaseInfo(void) const
{
    return m_HolderIter.x_GetBaseInfo();
}

// m_DescPos keeps its old value when the holders have run out, so m_HolderIter has to be tested
// before m_DescPos is used.
void CSeqdesc_CI::x_FirstDesc(void)
{
    if (m_HolderIter) {
        m_DescPos = x_GetBaseInfo().x_GetFirstDesc(m_ChoiceMask);
    }
}

void CSeqdesc_CI::x_NextDesc(void)
{
    if (!m_HolderIter) {
        CObject::ThrowNullPointerException();
    }
    m_DescPos = x_GetBaseInfo().x_GetNextDesc(m_DescPos, m_ChoiceMask);
}

void CSeqdesc_CI::x_Next(void)
{
    x_NextDesc();
    x_Settle();
}

void CSeqdesc_CI::x_SetEntry(const CSeq_descr_CI& entry)
{
    m_HolderIter = entry;
    x_FirstDesc();
    x_Settle();
}

// Notes where to continue after this Bioseq. Each Bioseq looked at goes into m_VisitedRefs, so two
// that refer to each other, A to B and B to A, are walked once each and the chain ends.
void CSeqdesc_CI::x_CheckRef(const CBioseq_Handle& handle)
{
    m_RefBioseq.Reset();
    if (!handle) {
        return;
    }
    m_VisitedRefs.insert(handle);
    const CBioseq_Info& info = handle.x_GetInfo();
    if (!info.IsSetInst_Repr() || info.GetInst_Repr() != CSeq_inst::eRepr_ref) {
        return;
    }
    const CSeq_inst& inst = info.GetInst();
    if (!inst.IsSetExt() || !inst.GetExt().IsRef()) {
        return;
    }
    const CSeq_id* id = inst.GetExt().GetRef().GetId();
    if (!id) {
        return;
    }
    CBioseq_Handle ref = handle.GetScope().GetBioseqHandle(*id);
    if (ref && !m_VisitedRefs.count(ref)) {
        m_RefBioseq = ref;
    }
}

void CSeqdesc_CI::x_Settle(void)
{
    while (m_HolderIter && x_GetBaseInfo().x_IsEndDesc(m_DescPos)) {
        m_HolderIter.x_Next();
        x_FirstDesc();
    }
    if (!m_RefBioseq) {
        return;
    }
    // Titles are recorded only while a referred Bioseq is waiting, since only then can a second
    // title follow.
    if (m_HolderIter) {
        if ((*m_DescPos)->Which() == CSeqdesc::e_Title &&
            (m_ChoiceMask >> CSeqdesc::e_Title) & 1) {
            m_TitleSeen = true;
        }
        return;
    }
    // the Bioseq's holders are used up: on to the one it refers to, without
    // its sources and without a second title
    if (m_TitleSeen) {
        x_RemoveChoice(CSeqdesc::e_Title);
    }
    m_TitleSeen = false;
    x_RemoveChoice(CSeqdesc::e_Source);
    // The copy is needed because x_CheckRef clears m_RefBioseq before it reads its argument. That
    // call also finds the next link of the chain, ahead of x_SetEntry, which comes back into
    // x_Settle and may move on at once.
    CBioseq_Handle next = m_RefBioseq;
    x_CheckRef(next);
    x_SetEntry(CSeq_descr_CI(next, m_SearchDepth));
}

const CSeqdesc& CSeqdesc_CI::operator*(void) const
{
    return *m_DescPos->GetNonNullPointer();
}

CSeq_entry_Handle CSeqdesc_CI::GetSeq_entry_Handle(void) const
{
    return m_HolderIter.GetSeq_entry_Handle();
}

} // namespace objects
} // namespace vorn
