/*
 * Navigates a tree of Seq-entries through handles and edits it in place. The read-only handle
 * answers from the entry's info object and passes its own TSE handle on to the handles it makes.
 * Simple edits are packed as command objects, which s_Run hands to a command processor built on
 * the entry's scope. Composite edits, such as moving a Bioseq or collapsing a set, chain several
 * commands inside a transaction of their own and commit it last. An entry must be emptied before
 * new contents go in, and much of the step order follows from that.
 */
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/edit_commands.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objects/seq/Seq_descr.hpp>

namespace vorn {
namespace objects {

CConstRef<CSeq_entry> CSeq_entry_Handle::GetSeq_entryCore(void) const
{
    return x_GetInfo().GetSeq_entryCore();
}

const CBioObjectId& CSeq_entry_Handle::GetBioObjectId(void) const
{
    return x_GetInfo().GetBioObjectId();
}

bool CSeq_entry_Handle::IsSetDescr(void) const
{
    const CSeq_entry_Info& info = x_GetInfo();
    // An entry without contents has no base info, and x_GetBaseInfo throws a null-pointer
    // exception for it. Testing Which() first lets an empty entry answer false.
    return info.Which() != CSeq_entry::e_not_set && info.x_GetBaseInfo().IsSetDescr();
}

// Unlike IsSetDescr, this does not test for an empty entry, so calling it on one throws. Ask
// IsSetDescr first, as AddDescr and TakeAllDescr do.
const CSeq_entry_Handle::TDescr& CSeq_entry_Handle::GetDescr(void) const
{
    return x_GetInfo().x_GetBaseInfo().GetDescr();
}

// Tests the handle itself first, so a null handle answers false and never reaches x_GetInfo.
bool CSeq_entry_Handle::HasParentEntry(void) const
{
    return *this && x_GetInfo().HasParent_Info();
}

// The parent entry is two steps up, because entries and sets alternate: the info's parent is a
// Bioseq-set, and that set's parent is the entry wanted. A top-level entry gives an empty handle,
// which Remove uses to tell its two cases apart.
CSeq_entry_Handle CSeq_entry_Handle::GetParentEntry(void) const
{
    const CSeq_entry_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CSeq_entry_Handle();
    }
    return CSeq_entry_Handle(info.GetParentBioseq_set_Info().GetParentSeq_entry_Info(),
                             GetTSE_Handle());
}

CBioseq_set_Handle CSeq_entry_Handle::GetParentBioseq_set(void) const
{
    const CSeq_entry_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CBioseq_set_Handle();
    }
    return CBioseq_set_Handle(info.GetParentBioseq_set_Info(), GetTSE_Handle());
}

CSeq_entry_Handle CSeq_entry_Handle::GetTopLevelEntry(void) const
{
    return GetTSE_Handle().GetTopLevelEntry();
}

// The handle comes from the scope's implementation, whereas GetSet simply constructs one. GetSeq
// on the info throws unless the entry holds a Bioseq, and runs the update that loads a delayed
// one.
CBioseq_Handle CSeq_entry_Handle::GetSeq(void) const
{
    const CTSE_Handle& tse = GetTSE_Handle();
    return tse.GetScope().GetImpl().GetBioseqHandle(x_GetInfo().GetSeq(), tse);
}

CBioseq_set_Handle CSeq_entry_Handle::GetSet(void) const
{
    return CBioseq_set_Handle(x_GetInfo().GetSet(), GetTSE_Handle());
}

// The search covers the whole TSE, so a Bioseq in a sibling branch is found too. A caller that
// needs it to lie below this entry has to check that separately.
CBioseq_Handle CSeq_entry_Handle::GetBioseqHandle(const CSeq_id& id) const
{
    return GetTSE_Handle().GetBioseqHandle(id);
}

CBioseq_Handle CSeq_entry_Handle::GetBioseqHandle(const CSeq_id_Handle& id) const
{
    return GetTSE_Handle().GetBioseqHandle(id);
}

// Succeeds only for a set with exactly one direct child. Grandchildren do not count: a set whose
// one child is a set of ten passes. CollapseSet and ConvertSetToSeq rely on these checks before
// they change anything.
CSeq_entry_Handle CSeq_entry_Handle::GetSingleSubEntry(void) const
{
    if (Which() != CSeq_entry::e_Set) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry is not Bioseq-set");
    }
    // the set's own entry list: its direct children
    const CBioseq_set_Info::TSeq_set& members = x_GetInfo().GetSet().GetSeq_set();
    if (members.empty()) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry is empty");
    }
    if (members.size() > 1) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry contains more than one sub entry");
    }
    return CSeq_entry_Handle(*members.front(), GetTSE_Handle());
}

// The blob id belongs to the TSE, so entries of one tree give the same answer at any depth.
CBlobIdKey CSeq_entry_Handle::GetBlobId(void) const
{
    return x_GetInfo().GetTSE_Info().GetBlobId();
}

int CSeq_entry_Handle::GetBlobVersion(void) const
{
    return x_GetInfo().GetTSE_Info().GetBlobVersion();
}

} // namespace objects
} // namespace vorn

namespace vorn {
namespace objects {

namespace {

CScope_Impl& s_Scope(const CSeq_entry_Handle& h)
{
    return h.GetScope().GetImpl();
}

// The command's TReturn decides what comes back. Callers pass a newly allocated command and keep
// no pointer to it, so each edit needs a fresh one.
template<class TCommand>
typename TCommand::TReturn s_Run(const CSeq_entry_Handle& h, TCommand* cmd)
{
    CCommandProcessor processor(s_Scope(h));
    return processor.run(cmd);
}

// Composite edits run in a transaction of their own, nested in the
// current one; a failure half-way drops it, which rolls back.
class CEditTransaction
{
public:
    explicit CEditTransaction(CScope_Impl& scope) : m_Tr(&scope.CreateTransaction()) {}
    void Commit(void) { m_Tr->Commit(); }

private:
    // The transaction is held by reference count from construction on. Destroying the object
    // without Commit, for example while an exception passes through, lets go of it.
    CRef<IScopeTransaction_Impl> m_Tr;
};

} // namespace

CSeq_entry_EditHandle::CSeq_entry_EditHandle(CSeq_entry_Info& info, const CTSE_Handle& tse)
    : CSeq_entry_Handle(info, tse)
{
}

// The base handle gives out a const info, and this cast is what grants write access. It is the
// shared object, not a copy, so a change made through it shows in other handles to the entry and
// leaves no command behind.
CSeq_entry_Info& CSeq_entry_EditHandle::x_GetInfo(void) const
{
    return const_cast<CSeq_entry_Info&>(CSeq_entry_Handle::x_GetInfo());
}

// Hides the base method in order to return an edit handle. The empty case is handled apart, so
// that no edit handle is converted from a null one.
CSeq_entry_EditHandle CSeq_entry_EditHandle::GetParentEntry(void) const
{
    CSeq_entry_Handle parent = CSeq_entry_Handle::GetParentEntry();
    return parent ? CSeq_entry_EditHandle(parent) : CSeq_entry_EditHandle();
}

CBioseq_set_EditHandle CSeq_entry_EditHandle::GetParentBioseq_set(void) const
{
    CBioseq_set_Handle set = CSeq_entry_Handle::GetParentBioseq_set();
    return set ? CBioseq_set_EditHandle(set) : CBioseq_set_EditHandle();
}

CSeq_entry_EditHandle CSeq_entry_EditHandle::GetSingleSubEntry(void) const
{
    return s_Scope(*this).GetEditHandle(CSeq_entry_Handle::GetSingleSubEntry());
}

CBioseq_EditHandle CSeq_entry_EditHandle::SetSeq(void) const
{
    return CBioseq_EditHandle(GetSeq());
}

// Creates nothing: it gives an edit handle to the set already held. The attach, copy and take
// methods for members go through here, so they throw CUnassignedMember on an entry that is not a
// set.
CBioseq_set_EditHandle CSeq_entry_EditHandle::SetSet(void) const
{
    return CBioseq_set_EditHandle(GetSet());
}

void CSeq_entry_EditHandle::UpdateAnnotations(void) const
{
    x_GetInfo();
}

// descriptors

void CSeq_entry_EditHandle::SetDescr(TDescr& v) const
{
    s_Run(*this, new CSetValue_EditCommand<CSeq_entry_EditHandle, CSeq_descr>(*this, v));
}

// Changes made through the returned reference pass through no command, so a transaction could not
// undo them and an edit saver would not hear of them. For that reason it throws when either is
// present; use the form that takes a value there.
CSeq_entry_EditHandle::TDescr& CSeq_entry_EditHandle::SetDescr(void) const
{
    if (s_Scope(*this).IsTransactionActive() || GetEditSaver(*this)) {
        VORN_THROW(CObjMgrException, eTransaction,
                   "TDescr& CSeq_entry_EditHandle::SetDescr(): method can not be called "
                   "if a transaction is required");
    }
    return x_GetInfo().x_GetBaseInfo().x_SetDescr();
}

void CSeq_entry_EditHandle::ResetDescr(void) const
{
    s_Run(*this, new CResetValue_EditCommand<CSeq_entry_EditHandle, CSeq_descr>(*this));
}

void CSeq_entry_EditHandle::AddDescr(TDescr& v) const
{
    // IsSetDescr guards GetDescr, which throws on an empty entry. The lists are compared by
    // address, so a separate list with equal contents is accepted.
    if (IsSetDescr() && &GetDescr() == &v) {
        // the append would read the list it extends
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_EditHandle::AddDescr: the source is the entry's own list");
    }
    s_Run(*this, new CAddDescr_EditCommand<CSeq_entry_EditHandle>(*this, v));
}

// The bool template argument picks the direction: true adds, false (in RemoveSeqdesc) removes.
bool CSeq_entry_EditHandle::AddSeqdesc(CSeqdesc& d) const
{
    return s_Run(*this, new CDesc_EditCommand<CSeq_entry_EditHandle, true>(*this, d));
}

CRef<CSeqdesc> CSeq_entry_EditHandle::RemoveSeqdesc(const CSeqdesc& d) const
{
    return s_Run(*this, new CDesc_EditCommand<CSeq_entry_EditHandle, false>(*this, d));
}

// A move is an append here followed by a reset of the source, so descriptors already present stay.
// The append has to come first, since the reset leaves nothing to read. One transaction covers
// both, so a failing reset also undoes the append. An unset source returns before a transaction is
// opened.
void CSeq_entry_EditHandle::TakeAllDescr(const CSeq_entry_EditHandle& src) const
{
    if (src == *this) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_EditHandle::TakeAllDescr: the source is the target");
    }
    if (!src.IsSetDescr()) {
        return;
    }
    CEditTransaction tr(s_Scope(*this));
    AddDescr(const_cast<TDescr&>(src.GetDescr()));
    src.ResetDescr();
    tr.Commit();
}

// This and the other x_Real methods act on the info directly, with no command. Ordinary code
// should call SetDescr and its companions instead, or the change cannot be rolled back.
void CSeq_entry_EditHandle::x_RealSetDescr(TDescr& v) const
{
    x_GetInfo().x_GetBaseInfo().SetDescr(v);
}

void CSeq_entry_EditHandle::x_RealResetDescr(void) const
{
    x_GetInfo().x_GetBaseInfo().ResetDescr();
}

bool CSeq_entry_EditHandle::x_RealAddSeqdesc(CSeqdesc& d) const
{
    return x_GetInfo().x_GetBaseInfo().AddSeqdesc(d);
}

CRef<CSeqdesc> CSeq_entry_EditHandle::x_RealRemoveSeqdesc(const CSeqdesc& d) const
{
    return x_GetInfo().x_GetBaseInfo().RemoveSeqdesc(d);
}

void CSeq_entry_EditHandle::x_RealAddSeq_descr(TDescr& v) const
{
    x_GetInfo().x_GetBaseInfo().AddSeq_descr(v);
}

// the content

CBioseq_EditHandle CSeq_entry_EditHandle::SelectSeq(CBioseq& seq) const
{
    return SelectSeq(CRef<CBioseq_Info>(new CBioseq_Info(seq)));
}

// This form carries a new info object, while the overload below carries a handle to a Bioseq that
// already existed, such as one just removed from another entry by TakeSeq.
CBioseq_EditHandle CSeq_entry_EditHandle::SelectSeq(CRef<CBioseq_Info> info) const
{
    return s_Run(*this, new CSeq_entry_Select_EditCommand<CBioseq_EditHandle,
                 CRef<CBioseq_Info> >(*this, info, s_Scope(*this)));
}

CBioseq_EditHandle CSeq_entry_EditHandle::SelectSeq(const CBioseq_EditHandle& seq) const
{
    return s_Run(*this, new CSeq_entry_Select_EditCommand<CBioseq_EditHandle,
                 CBioseq_EditHandle>(*this, seq, s_Scope(*this)));
}

// Builds a second info from the source's, so the source stays where it is. TakeSeq is the method
// that moves it.
CBioseq_EditHandle CSeq_entry_EditHandle::CopySeq(const CBioseq_Handle& seq) const
{
    return SelectSeq(CRef<CBioseq_Info>(new CBioseq_Info(seq.x_GetInfo(), 0)));
}

// The Bioseq leaves its old entry before it is selected here, because an info object has one
// parent at a time. eRemoveKeepEntry leaves that old entry in the tree, empty. If SelectSeq then
// fails, for instance because this entry still has contents, the uncommitted transaction restores
// the Bioseq.
CBioseq_EditHandle CSeq_entry_EditHandle::TakeSeq(const CBioseq_EditHandle& seq) const
{
    CEditTransaction tr(s_Scope(*this));
    seq.Remove(CBioseq_EditHandle::eRemoveKeepEntry);
    CBioseq_EditHandle ret = SelectSeq(seq);
    tr.Commit();
    return ret;
}

CBioseq_set_EditHandle CSeq_entry_EditHandle::SelectSet(CBioseq_set& set) const
{
    return SelectSet(CRef<CBioseq_set_Info>(new CBioseq_set_Info(set)));
}

CBioseq_set_EditHandle CSeq_entry_EditHandle::SelectSet(CRef<CBioseq_set_Info> info) const
{
    return s_Run(*this, new CSeq_entry_Select_EditCommand<CBioseq_set_EditHandle,
                 CRef<CBioseq_set_Info> >(*this, info, s_Scope(*this)));
}

CBioseq_set_EditHandle CSeq_entry_EditHandle::SelectSet(const CBioseq_set_EditHandle& set) const
{
    return s_Run(*this, new CSeq_entry_Select_EditCommand<CBioseq_set_EditHandle,
                 CBioseq_set_EditHandle>(*this, set, s_Scope(*this)));
}

// A class of zero counts as not given, so the new set's class is left unset. Selecting the set and
// setting its class are separate commands; the transaction makes them one step.
CBioseq_set_EditHandle CSeq_entry_EditHandle::SelectSet(TClass set_class) const
{
    CEditTransaction tr(s_Scope(*this));
    CRef<CBioseq_set> set(new CBioseq_set);
    CBioseq_set_EditHandle ret = SelectSet(*set);
    if (set_class != TClass(0)) {
        ret.SetClass(set_class);
    }
    tr.Commit();
    return ret;
}

CBioseq_set_EditHandle CSeq_entry_EditHandle::CopySet(const CBioseq_set_Handle& set) const
{
    return SelectSet(CRef<CBioseq_set_Info>(new CBioseq_set_Info(set.x_GetInfo(), 0)));
}

// Works as TakeSeq does: the old entry stays behind without contents, and a failed select puts the
// set back.
CBioseq_set_EditHandle CSeq_entry_EditHandle::TakeSet(const CBioseq_set_EditHandle& set) const
{
    CEditTransaction tr(s_Scope(*this));
    set.Remove(CBioseq_set_EditHandle::eKeepEmptyEntry);
    CBioseq_set_EditHandle ret = SelectSet(set);
    tr.Commit();
    return ret;
}

// Empties the entry but leaves it in the tree. The Select methods depend on this, since the info
// refuses new contents while it still holds any.
void CSeq_entry_EditHandle::SelectNone(void) const
{
    s_Run(*this, new CSeq_entry_SelectNone_EditCommand(*this, s_Scope(*this)));
}

// members of the set

CBioseq_EditHandle CSeq_entry_EditHandle::AttachBioseq(CBioseq& seq, int index) const
{
    return SetSet().AttachBioseq(seq, index);
}

CBioseq_EditHandle CSeq_entry_EditHandle::CopyBioseq(const CBioseq_Handle& seq,
                                                     int index) const
{
    return SetSet().CopyBioseq(seq, index);
}

CBioseq_EditHandle CSeq_entry_EditHandle::TakeBioseq(const CBioseq_EditHandle& seq,
                                                     int index) const
{
    return SetSet().TakeBioseq(seq, index);
}

CSeq_entry_EditHandle CSeq_entry_EditHandle::AttachEntry(CSeq_entry& entry, int index) const
{
    return SetSet().AttachEntry(entry, index);
}

CSeq_entry_EditHandle CSeq_entry_EditHandle::AttachEntry(const CSeq_entry_EditHandle& entry,
                                                         int index) const
{
    return SetSet().AttachEntry(entry, index);
}

CSeq_entry_EditHandle CSeq_entry_EditHandle::CopyEntry(const CSeq_entry_Handle& entry,
                                                       int index) const
{
    return SetSet().CopyEntry(entry, index);
}

CSeq_entry_EditHandle CSeq_entry_EditHandle::TakeEntry(const CSeq_entry_EditHandle& entry,
                                                       int index) const
{
    return SetSet().TakeEntry(entry, index);
}

// annotations

CSeq_annot_EditHandle CSeq_entry_EditHandle::AttachAnnot(CSeq_annot& annot) const
{
    return AttachAnnot(CRef<CSeq_annot_Info>(new CSeq_annot_Info(annot, 0)));
}

// Annotations are kept by the Bioseq or set inside the entry, so an entry needs contents before it
// can take one.
CSeq_annot_EditHandle CSeq_entry_EditHandle::AttachAnnot(CRef<CSeq_annot_Info> info) const
{
    return s_Run(*this, new CAttachAnnot_EditCommand<CRef<CSeq_annot_Info> >(
                     *this, info, s_Scope(*this)));
}

CSeq_annot_EditHandle CSeq_entry_EditHandle::AttachAnnot(const CSeq_annot_EditHandle& annot) const
{
    return s_Run(*this, new CAttachAnnot_EditCommand<CSeq_annot_EditHandle>(
                     *this, annot, s_Scope(*this)));
}

CSeq_annot_EditHandle CSeq_entry_EditHandle::CopyAnnot(const CSeq_annot_Handle& annot) const
{
    return AttachAnnot(CRef<CSeq_annot_Info>(new CSeq_annot_Info(annot.x_GetInfo(), 0)));
}

// The handle is used again after Remove, while the annotation belongs to no entry; it is what
// carries the annotation to its new place.
CSeq_annot_EditHandle CSeq_entry_EditHandle::TakeAnnot(const CSeq_annot_EditHandle& annot) const
{
    CEditTransaction tr(s_Scope(*this));
    annot.Remove();
    CSeq_annot_EditHandle ret = AttachAnnot(annot);
    tr.Commit();
    return ret;
}

void CSeq_entry_EditHandle::TakeAllAnnots(const CSeq_entry_EditHandle& src) const
{
    if (src == *this) {
        // each move would append to the list being walked, without end
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_EditHandle::TakeAllAnnots: the source is the target");
    }
    // The handles are collected first and moved afterwards, because TakeAnnot removes each
    // annotation from the source that the iterator is walking. eSearchEntryOnly keeps annotations
    // of nested entries out of the move.
    std::vector<CSeq_annot_EditHandle> annots;
    for (CSeq_annot_CI it(src, CSeq_annot_CI::eSearchEntryOnly); it; ++it) {
        annots.push_back(it->GetEditHandle());
    }
    for (const auto& annot : annots) {
        TakeAnnot(annot);
    }
}

// the tree

void CSeq_entry_EditHandle::Remove(void) const
{
    CScope_Impl& scope = s_Scope(*this);
    // An entry inside a set is taken out of that set. A top-level entry has no set to leave, so
    // its whole TSE is removed instead.
    if (CSeq_entry_Handle::GetParentEntry()) {
        s_Run(*this, new CSeq_entry_Remove_EditCommand(*this, scope));
    }
    else {
        s_Run(*this, new CRemoveTSE_EditCommand(*this, scope));
    }
}

// Pushes the Bioseq one level down: entry(A) becomes entry(set(entry(A))). The handle to A is
// taken first, because after SelectNone the entry no longer leads to it, and SelectNone must
// precede SelectSet, which needs an empty entry.
CBioseq_set_EditHandle CSeq_entry_EditHandle::ConvertSeqToSet(TClass set_class) const
{
    if (Which() != CSeq_entry::e_Seq) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_EditHandle::ConvertSeqToSet: Seq-entry is not in 'seq' state");
    }
    CBioseq_EditHandle seq = SetSeq();
    CEditTransaction tr(s_Scope(*this));
    SelectNone();
    CBioseq_set_EditHandle set = SelectSet(set_class);
    // The set is new, so the added entry is its only member, and it is empty, as SelectSeq
    // requires.
    set.AddNewEntry(-1).SelectSeq(seq);
    tr.Commit();
    return set;
}

// Removes one level of nesting: entry(set(entry(X))) becomes entry(X), where X is a Bioseq or a
// set. The outer set is dropped on the way, so its descriptors and annotations are first moved to
// the member.
void CSeq_entry_EditHandle::CollapseSet(void) const
{
    CSeq_entry_EditHandle member = GetSingleSubEntry();
    if (member.Which() == CSeq_entry::e_not_set) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_EditHandle::CollapseSet: sub entry should be non-empty");
    }
    CEditTransaction tr(s_Scope(*this));
    // Descriptors and annotations are stored with an entry's contents, not the entry. Giving them
    // to the member therefore puts them on X, and they travel with X into this entry.
    member.TakeAllDescr(*this);
    member.TakeAllAnnots(*this);
    if (member.Which() == CSeq_entry::e_Set) {
        CBioseq_set_EditHandle set = member.SetSet();
        // The local handle keeps the contents reachable while neither entry holds them. The member
        // is emptied first, so the contents have left their old parent before they are attached
        // here. Emptying this entry then drops the old set together with the member.
        member.SelectNone();
        SelectNone();
        SelectSet(set);
    }
    else {
        CBioseq_EditHandle seq = member.SetSeq();
        member.SelectNone();
        SelectNone();
        SelectSeq(seq);
    }
    tr.Commit();
}

// Differs from CollapseSet in insisting on a Bioseq, and checks that before opening the
// transaction, so a refusal changes nothing. With two levels, entry(set(entry(set(entry(A))))), it
// throws; one CollapseSet gives entry(set(entry(A))), and this method then gives entry(A).
CBioseq_EditHandle CSeq_entry_EditHandle::ConvertSetToSeq(void) const
{
    CSeq_entry_EditHandle member = GetSingleSubEntry();
    if (member.Which() != CSeq_entry::e_Seq) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_EditHandle::ConvertSetToSeq: sub entry should contain Bioseq");
    }
    CEditTransaction tr(s_Scope(*this));
    member.TakeAllDescr(*this);
    member.TakeAllAnnots(*this);
    CBioseq_EditHandle seq = member.SetSeq();
    member.SelectNone();
    SelectNone();
    CBioseq_EditHandle ret = SelectSeq(seq);
    tr.Commit();
    return ret;
}

} // namespace objects
} // namespace vorn
