// The scope side of editing: structural edits of editable entries and the
// hooks through which commands find the scope's current transaction.

#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_transaction_impl.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/objmgr_exception.hpp>

namespace vorn {
namespace objects {

namespace {

// Rejects a null target handle with eInvalidHandle. The public overloads call it before their x_
// counterpart, so a bad handle is reported before the configuration lock is taken or the tree is
// touched.
template<class THandle>
void s_CheckTarget(const THandle& h, const char* message)
{
    if (!h) {
        VORN_THROW(CObjMgrException, eInvalidHandle, message);
    }
}

// Accepts just handles whose object was taken out of its tree earlier. Re-attaching relies on the
// list that CTSE_ScopeInfo::x_SaveRemoved stored in the handle's record at removal, so an object
// still in a tree must be removed first.
template<class THandle>
void s_CheckRemoved(const THandle& h, const char* message)
{
    if (!h.IsRemoved()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, message);
    }
}

// Casts away const so that the structural calls can change the entry. The callers here hold
// m_ConfigLock for writing; a new caller has to do the same.
CSeq_entry_Info& s_EntryInfo(const CSeq_entry_Handle& h)
{
    return const_cast<CSeq_entry_Info&>(h.x_GetInfo());
}

CTSE_ScopeInfo& s_TSEOf(const CSeq_entry_Handle& h)
{
    return h.GetTSE_Handle().x_GetScopeInfo();
}

} // namespace

// annotations

CSeq_annot_EditHandle CScope_Impl::AttachAnnot(const CSeq_entry_EditHandle& entry,
                                               CRef<CSeq_annot_Info> annot)
{
    s_CheckTarget(entry, "CScope_Impl::AttachAnnot: null entry handle");
    return x_AttachAnnot(entry, annot);
}

CSeq_annot_EditHandle CScope_Impl::AttachAnnot(const CSeq_entry_EditHandle& entry,
                                               CSeq_annot& annot)
{
    s_CheckTarget(entry, "CScope_Impl::AttachAnnot: null entry handle");
    return x_AttachAnnot(entry, CRef<CSeq_annot_Info>(new CSeq_annot_Info(annot)));
}

CSeq_annot_EditHandle CScope_Impl::AttachAnnot(const CSeq_entry_EditHandle& entry,
                                               const CSeq_annot_EditHandle& annot)
{
    s_CheckTarget(entry, "CScope_Impl::AttachAnnot: null entry handle");
    s_CheckRemoved(annot, "CScope_Impl::AttachAnnot: annot handle is not removed");
    return x_AttachAnnot(entry, annot);
}

// A new annotation has no scope record yet, so the entry's info takes it directly and the handle
// is built from it. The cache is cleared after AddAnnot because GetTSE_Info() needs the annotation
// to be part of a TSE.
CSeq_annot_EditHandle CScope_Impl::x_AttachAnnot(const CSeq_entry_EditHandle& entry,
                                                 CRef<CSeq_annot_Info> annot)
{
    CWriteLockGuard guard(m_ConfigLock);
    s_EntryInfo(entry).AddAnnot(annot);
    x_ClearCacheOnNewAnnot(annot->GetTSE_Info());
    return CSeq_annot_EditHandle(*annot, entry.GetTSE_Handle());
}

// Goes through the TSE record rather than the bare info, since CTSE_ScopeInfo::AddAnnot changes
// the tree and also re-attaches the records saved when the annotation was removed. The caller's
// own handle is returned, as its record is live again.
CSeq_annot_EditHandle CScope_Impl::x_AttachAnnot(const CSeq_entry_EditHandle& entry,
                                                 const CSeq_annot_EditHandle& annot)
{
    CWriteLockGuard guard(m_ConfigLock);
    s_TSEOf(entry).AddAnnot(entry.x_GetScopeInfo(), annot.x_GetScopeInfo());
    x_ClearCacheOnNewAnnot(annot.x_GetInfo().GetTSE_Info());
    return annot;
}

void CScope_Impl::RemoveAnnot(const CSeq_annot_EditHandle& annot)
{
    CWriteLockGuard guard(m_ConfigLock);
    CSeq_annot_ScopeInfo& info = annot.x_GetScopeInfo();
    // The TSE info has to be read before the removal, because a removed annotation no longer
    // belongs to a TSE. The annotation cache is cleared once more when the tree has changed.
    x_ClearCacheOnRemoveAnnot(annot.x_GetInfo().GetTSE_Info());
    info.GetTSE_Handle().x_GetScopeInfo().RemoveAnnot(info);
    x_ClearAnnotCache();
}

// entries of sets

CSeq_entry_EditHandle CScope_Impl::AttachEntry(const CBioseq_set_EditHandle& seqset,
                                               CRef<CSeq_entry_Info> entry, int index)
{
    s_CheckTarget(seqset, "CScope_Impl::AttachEntry: null seqset handle");
    return x_AttachEntry(seqset, entry, index);
}

CSeq_entry_EditHandle CScope_Impl::AttachEntry(const CBioseq_set_EditHandle& seqset,
                                               CSeq_entry& entry, int index)
{
    s_CheckTarget(seqset, "CScope_Impl::AttachEntry: null seqset handle");
    return x_AttachEntry(seqset, CRef<CSeq_entry_Info>(new CSeq_entry_Info(entry)), index);
}

CSeq_entry_EditHandle CScope_Impl::AttachEntry(const CBioseq_set_EditHandle& seqset,
                                               const CSeq_entry_EditHandle& entry, int index)
{
    s_CheckTarget(seqset, "CScope_Impl::AttachEntry: null seqset handle");
    s_CheckRemoved(entry, "CScope_Impl::AttachEntry: entry handle is not removed");
    return x_AttachEntry(seqset, entry, index);
}

// For an entry new to the scope: the set takes it at index, and the handle is made against the
// set's TSE. The cache clearing is given the TSE that the entry gained by being added, so it can't
// come first.
CSeq_entry_EditHandle CScope_Impl::x_AttachEntry(const CBioseq_set_EditHandle& seqset,
                                                 CRef<CSeq_entry_Info> entry, int index)
{
    CWriteLockGuard guard(m_ConfigLock);
    CBioseq_set_Info& set = const_cast<CBioseq_set_Info&>(seqset.x_GetInfo());
    set.AddEntry(entry, index, true);
    x_ClearCacheOnNewData(entry->GetTSE_Info(), *entry);
    return CSeq_entry_EditHandle(CSeq_entry_Handle(*entry, seqset.GetTSE_Handle()));
}

// For a removed entry: CTSE_ScopeInfo::AddEntry puts it into the set and restores the records
// saved with it, including those of nested objects that handles still hold. The set may lie in
// another TSE than the one the entry came from; the records are attached to the new one.
CSeq_entry_EditHandle CScope_Impl::x_AttachEntry(const CBioseq_set_EditHandle& seqset,
                                                 const CSeq_entry_EditHandle& entry, int index)
{
    CWriteLockGuard guard(m_ConfigLock);
    seqset.GetTSE_Handle().x_GetScopeInfo().AddEntry(seqset.x_GetScopeInfo(),
                                                     entry.x_GetScopeInfo(), index);
    x_ClearCacheOnNewData(seqset.x_GetInfo().GetTSE_Info(), entry.x_GetInfo());
    return entry;
}

// the content of an entry

CBioseq_EditHandle CScope_Impl::SelectSeq(const CSeq_entry_EditHandle& entry,
                                          CRef<CBioseq_Info> seq)
{
    s_CheckTarget(entry, "CScope_Impl::SelectSeq: null entry handle");
    return x_SelectSeq(entry, seq);
}

CBioseq_EditHandle CScope_Impl::SelectSeq(const CSeq_entry_EditHandle& entry, CBioseq& seq)
{
    s_CheckTarget(entry, "CScope_Impl::SelectSeq: null entry handle");
    return x_SelectSeq(entry, CRef<CBioseq_Info>(new CBioseq_Info(seq)));
}

CBioseq_EditHandle CScope_Impl::SelectSeq(const CSeq_entry_EditHandle& entry,
                                          const CBioseq_EditHandle& seq)
{
    s_CheckTarget(entry, "CScope_Impl::SelectSeq: null entry handle");
    s_CheckRemoved(seq, "CScope_Impl::SelectSeq: seq handle is not removed");
    return x_SelectSeq(entry, seq);
}

CBioseq_EditHandle CScope_Impl::x_SelectSeq(const CSeq_entry_EditHandle& entry,
                                            CRef<CBioseq_Info> seq)
{
    CWriteLockGuard guard(m_ConfigLock);
    s_EntryInfo(entry).SelectSeq(*seq);
    x_ClearCacheOnNewData(seq->GetTSE_Info(), entry.x_GetInfo());
    // The sequence may have no scope record yet, so GetBioseqLock gets a null record and the info,
    // and finds or makes the record. The handle starts without a seq-id, as the sequence was not
    // reached by one, and is then passed to x_UpdateHandleSeq_id.
    CBioseq_Handle bh(CSeq_id_Handle(), s_TSEOf(entry).GetBioseqLock(
                          CRef<CBioseq_ScopeInfo>(), CConstRef<CBioseq_Info>(seq)));
    x_UpdateHandleSeq_id(bh);
    return CBioseq_EditHandle(bh);
}

CBioseq_EditHandle CScope_Impl::x_SelectSeq(const CSeq_entry_EditHandle& entry,
                                            const CBioseq_EditHandle& seq)
{
    CWriteLockGuard guard(m_ConfigLock);
    // The removed sequence keeps its record, which this call attaches to the entry's TSE and
    // indexes again under its ids.
    s_TSEOf(entry).SelectSeq(entry.x_GetScopeInfo(),
                             const_cast<CBioseq_ScopeInfo&>(seq.x_GetScopeInfo()));
    x_ClearCacheOnNewData(entry.x_GetInfo().GetTSE_Info(), entry.x_GetInfo());
    return seq;
}

CBioseq_set_EditHandle CScope_Impl::SelectSet(const CSeq_entry_EditHandle& entry,
                                              CRef<CBioseq_set_Info> seqset)
{
    s_CheckTarget(entry, "CScope_Impl::SelectSet: null entry handle");
    return x_SelectSet(entry, seqset);
}

CBioseq_set_EditHandle CScope_Impl::SelectSet(const CSeq_entry_EditHandle& entry,
                                              CBioseq_set& seqset)
{
    s_CheckTarget(entry, "CScope_Impl::SelectSet: null entry handle");
    return x_SelectSet(entry, CRef<CBioseq_set_Info>(new CBioseq_set_Info(seqset)));
}

CBioseq_set_EditHandle CScope_Impl::SelectSet(const CSeq_entry_EditHandle& entry,
                                              const CBioseq_set_EditHandle& seqset)
{
    s_CheckTarget(entry, "CScope_Impl::SelectSet: null entry handle");
    s_CheckRemoved(seqset, "CScope_Impl::SelectSet: seqset handle is not removed");
    return x_SelectSet(entry, seqset);
}

CBioseq_set_EditHandle CScope_Impl::x_SelectSet(const CSeq_entry_EditHandle& entry,
                                                CRef<CBioseq_set_Info> seqset)
{
    CWriteLockGuard guard(m_ConfigLock);
    s_EntryInfo(entry).SelectSet(*seqset);
    x_ClearCacheOnNewData(seqset->GetTSE_Info(), entry.x_GetInfo());
    return CBioseq_set_EditHandle(CBioseq_set_Handle(*seqset, entry.GetTSE_Handle()));
}

CBioseq_set_EditHandle CScope_Impl::x_SelectSet(const CSeq_entry_EditHandle& entry,
                                                const CBioseq_set_EditHandle& seqset)
{
    CWriteLockGuard guard(m_ConfigLock);
    s_TSEOf(entry).SelectSet(entry.x_GetScopeInfo(), seqset.x_GetScopeInfo());
    x_ClearCacheOnNewData(entry.x_GetInfo().GetTSE_Info(), entry.x_GetInfo());
    return seqset;
}

// Empties the entry but leaves it in its place in the tree. The cache is cleared twice: first with
// the TSE about to lose data, while the content is still there, then with 0 after ResetEntry has
// detached the content's records.
void CScope_Impl::SelectNone(const CSeq_entry_EditHandle& entry)
{
    s_CheckTarget(entry, "CScope_Impl::SelectNone: null entry handle");
    // split data is loaded before the write lock is taken
    entry.GetCompleteSeq_entry();
    CWriteLockGuard guard(m_ConfigLock);
    x_ClearCacheOnRemoveData(&entry.x_GetInfo().GetTSE_Info());
    s_TSEOf(entry).ResetEntry(entry.x_GetScopeInfo());
    x_ClearCacheOnRemoveData(0);
}

void CScope_Impl::RemoveEntry(const CSeq_entry_EditHandle& entry)
{
    s_CheckTarget(entry, "CScope_Impl::RemoveEntry: null entry handle");
    entry.GetCompleteSeq_entry();
    CSeq_entry_Handle parent = entry.GetParentEntry();
    // An entry with no parent is the top of its TSE, so there is no set to take it from and the
    // whole TSE leaves the scope instead. This branch returns before the write lock is taken here.
    if (!parent) {
        RemoveTopLevelSeqEntry(entry.GetTSE_Handle());
        return;
    }
    CWriteLockGuard guard(m_ConfigLock);
    x_ClearCacheOnRemoveData(&entry.x_GetInfo().GetTSE_Info());
    s_TSEOf(entry).RemoveEntry(entry.x_GetScopeInfo());
    x_ClearCacheOnRemoveData(0);
}

// A sequence is the content of its parent entry, so removing it means emptying that entry. The
// entry stays in the tree and can take new content through SelectSeq or SelectSet.
void CScope_Impl::RemoveBioseq(const CBioseq_EditHandle& seq)
{
    SelectNone(CSeq_entry_EditHandle(seq.GetParentEntry()));
}

void CScope_Impl::RemoveBioseq_set(const CBioseq_set_EditHandle& seqset)
{
    SelectNone(CSeq_entry_EditHandle(seqset.GetParentEntry()));
}

// Appends to handles without clearing it, so the results of several calls can be gathered in one
// vector. A null tse adds nothing. The read lock keeps out structural edits, which lock for
// writing, while infos become handles; an info that gives no handle is left out.
void CScope_Impl::x_PopulateBioseq_HandleSet(const CSeq_entry_Handle& tse,
                                             std::vector<CBioseq_Handle>& handles,
                                             CSeq_inst_Base::EMol filter, int level)
{
    if (!tse) {
        return;
    }
    CReadLockGuard guard(m_ConfigLock);
    CDataSource::TBioseqInfos infos;
    CTSE_ScopeInfo& tse_info = tse.GetTSE_Handle().x_GetScopeInfo();
    tse_info.GetDSInfo().GetDataSource().GetBioseqs(tse.x_GetInfo(), infos, filter, level);
    for (const auto& info : infos) {
        CBioseq_Handle bh = x_GetBioseqHandle(*info, tse.GetTSE_Handle());
        if (bh) {
            handles.push_back(bh);
        }
    }
}

// transactions

IScopeTransaction_Impl& CScope_Impl::CreateTransaction(void)
{
    // the new transaction registers this scope; the scope holds no count
    IScopeTransaction_Impl* tr = new CScopeTransaction_Impl(*this, m_ActiveTransaction);
    m_ActiveTransaction = tr;
    return *tr;
}

// Creates a transaction on first use, so callers need not start one. Later calls return the same
// object until CreateTransaction or SetActiveTransaction changes the active one.
IScopeTransaction_Impl& CScope_Impl::GetTransaction(void)
{
    if (!m_ActiveTransaction) {
        CreateTransaction();
    }
    return *m_ActiveTransaction;
}

// A null argument detaches the scope. A scope that already has an active transaction can move just
// to one that knows this scope; any other throws eModifyDataError and leaves m_ActiveTransaction
// as it was.
void CScope_Impl::SetActiveTransaction(IScopeTransaction_Impl* transaction)
{
    if (m_ActiveTransaction && transaction && !transaction->HasScope(*this)) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CScope_Impl::AttachToTransaction: already attached to another transaction");
    }
    if (transaction) {
        transaction->AddScope(*this);
    }
    m_ActiveTransaction = transaction;
}

} // namespace objects
} // namespace vorn
