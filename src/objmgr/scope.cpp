/*
 * Gives callers their entry points to a scope and hands the work to a CScope_Impl, which holds the
 * data sources and the caches. A scope that is not created on the heap makes a heap twin and works
 * on the twin's impl. Calls that take a CSeq_id turn it into a CSeq_id_Handle and go on to the
 * handle form, so the two forms answer alike. Lookups by object take an EMissing value that picks
 * between an empty handle and an exception. Objects are added as editable or as shared according
 * to the constness of the argument.
 */
#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

CScope::CScope(CObjectManager& objmgr)
{
    // CanBeDeleted() tells a heap object from one on the stack or inside another object. The twin
    // is made with new, so its constructor takes this first branch and the recursion ends after
    // one step.
    if (CanBeDeleted()) {
        m_ScopeImpl.Reset(new CScope_Impl(objmgr));
        m_ScopeImpl->x_SetOwnerScope(this);
    }
    else {
        // on the stack or inside another object: the data lives with a
        // heap twin that handles can keep alive
        m_HeapTwin.Reset(new CScope(objmgr));
        m_ScopeImpl = m_HeapTwin->m_ScopeImpl;
    }
}

CScope::~CScope(void)
{
    // For a scope with a twin, the impl's owner is the twin and not this object, so the owner
    // pointer stays. For a heap scope it is cleared, because the impl may outlive the scope and
    // must not point at a destroyed object.
    if (m_ScopeImpl && &m_ScopeImpl->GetScope() == this) {
        m_ScopeImpl->x_SetOwnerScope(0);
    }
    m_ScopeImpl.Reset();
    m_HeapTwin.Reset();
}

CObjectManager& CScope::GetObjectManager(void)
{
    return m_ScopeImpl->GetObjectManager();
}

void CScope::UpdateAnnotIndex(void)
{
    // Nothing is searched here. The annotation generation moves on, so a cached annotation set no
    // longer matches it and is searched anew at its next use.
    m_ScopeImpl->x_ClearAnnotCache();
}

CBioseq_Handle CScope::GetBioseqHandle(const CSeq_id_Handle& id, EGetBioseqFlag get_flag)
{
    return m_ScopeImpl->GetBioseqHandle(id, get_flag);
}

CBioseq_Handle CScope::GetBioseqHandle(const CSeq_id& id, EGetBioseqFlag get_flag)
{
    return GetBioseqHandle(CSeq_id_Handle::GetHandle(id), get_flag);
}

CBioseq_Handle CScope::GetBioseqHandle(const CSeq_loc& loc)
{
    // A location may name several ids. If all of them are parts of one segmented set, the impl
    // answers with the set's master sequence; several ids that are not end in an exception.
    return m_ScopeImpl->GetBioseqHandle(loc, eGetBioseq_LoadIfNeeded);
}

CScope::TBioseqHandles CScope::GetBioseqHandles(const TSeq_id_Handles& ids)
{
    return m_ScopeImpl->GetBioseqHandles(ids);
}

bool CScope::IsSameBioseq(const CSeq_id_Handle& id1, const CSeq_id_Handle& id2,
                          EGetBioseqFlag get_flag)
{
    return m_ScopeImpl->IsSameBioseq(id1, id2, get_flag);
}

CBioseq_Handle CScope::GetBioseqHandle(const CBioseq& bioseq, EMissing action)
{
    return m_ScopeImpl->GetBioseqHandle(bioseq, action);
}

CSeq_entry_Handle CScope::GetSeq_entryHandle(const CSeq_entry& entry, EMissing action)
{
    return m_ScopeImpl->GetSeq_entryHandle(entry, action);
}

CSeq_annot_Handle CScope::GetSeq_annotHandle(const CSeq_annot& annot, EMissing action)
{
    return m_ScopeImpl->GetSeq_annotHandle(annot, action);
}

CBioseq_set_Handle CScope::GetBioseq_setHandle(const CBioseq_set& seqset, EMissing action)
{
    return m_ScopeImpl->GetBioseq_setHandle(seqset, action);
}

CSeq_feat_Handle CScope::GetSeq_featHandle(const CSeq_feat& feat, EMissing action)
{
    return m_ScopeImpl->GetSeq_featHandle(feat, action);
}

CSeq_entry_Handle CScope::GetSeq_entryHandle(CDataLoader* loader,
                                             const CBlobIdKey& blob_id, EMissing action)
{
    // The action covers a blob that is not found. A loader that is not attached to the scope
    // throws, even with eMissing_ReturnNull.
    return m_ScopeImpl->GetSeq_entryHandle(loader, blob_id, action);
}

// An entry that is not in the scope gives an empty handle when asked to:
// the empty entry handle has no entry handle to give.
CTSE_Handle CScope::GetTSE_Handle(const CSeq_entry& entry, EMissing action)
{
    CSeq_entry_Handle seh = GetSeq_entryHandle(entry, action);
    if (!seh) {
        return CTSE_Handle();
    }
    return seh.GetTSE_Handle();
}

CBioseq_EditHandle CScope::GetEditHandle(const CBioseq_Handle& seq)
{
    // An entry that cannot be edited is copied into an editable source first, and the copy takes
    // its place in this scope. The same holds for the next three forms, while
    // GetSeq_entryEditHandle and its kin below refuse such an entry.
    return m_ScopeImpl->GetEditHandle(seq);
}

CSeq_entry_EditHandle CScope::GetEditHandle(const CSeq_entry_Handle& entry)
{
    return m_ScopeImpl->GetEditHandle(entry);
}

CSeq_annot_EditHandle CScope::GetEditHandle(const CSeq_annot_Handle& annot)
{
    return m_ScopeImpl->GetEditHandle(annot);
}

CBioseq_set_EditHandle CScope::GetEditHandle(const CBioseq_set_Handle& seqset)
{
    return m_ScopeImpl->GetEditHandle(seqset);
}

// Only the scope's own editable entries: an entry of a loader or a shared
// one is not copied behind the caller's back here.
template<class THandle>
static auto s_GetEditable(CScope_Impl& impl, const THandle& h, const char* message)
{
    // Whether something can be edited is decided for the whole top-level entry, so it is asked
    // through the TSE handle whatever kind of handle h is. The callers look h up with
    // eMissing_ThrowException, so an object that is not in the scope has thrown before this point.
    if (!h.GetTSE_Handle().CanBeEdited()) {
        VORN_THROW(CObjMgrException, eModifyDataError, message);
    }
    return impl.GetEditHandle(h);
}

CSeq_entry_EditHandle CScope::GetSeq_entryEditHandle(const CSeq_entry& entry)
{
    return s_GetEditable(*m_ScopeImpl, GetSeq_entryHandle(entry, eMissing_ThrowException),
                         "CScope::GetSeq_entryEditHandle: entry cannot be edited");
}

CSeq_annot_EditHandle CScope::GetSeq_annotEditHandle(const CSeq_annot& annot)
{
    return s_GetEditable(*m_ScopeImpl, GetSeq_annotHandle(annot, eMissing_ThrowException),
                         "CScope::GetSeq_annotEditHandle: annot cannot be edited");
}

CBioseq_EditHandle CScope::GetBioseqEditHandle(const CBioseq& bioseq)
{
    return s_GetEditable(*m_ScopeImpl, GetBioseqHandle(bioseq, eMissing_ThrowException),
                         "CScope::GetBioseqEditHandle: bioseq cannot be edited");
}

CBioseq_set_EditHandle CScope::GetBioseq_setEditHandle(const CBioseq_set& seqset)
{
    return s_GetEditable(*m_ScopeImpl, GetBioseq_setHandle(seqset, eMissing_ThrowException),
                         "CScope::GetBioseq_setEditHandle: bioseq set cannot be edited");
}

CScopeTransaction CScope::GetTransaction(void)
{
    return CScopeTransaction(*this);
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                              const CTSE_Handle& tse)
{
    // The search stays inside the given entry: an id that the scope resolves elsewhere gives an
    // empty handle unless this entry holds it too. The forms below, which take a Bioseq handle, an
    // entry handle or an entry object, reduce to this one.
    return m_ScopeImpl->GetBioseqHandleFromTSE(id, tse);
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id& id, const CTSE_Handle& tse)
{
    return GetBioseqHandleFromTSE(CSeq_id_Handle::GetHandle(id), tse);
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                              const CBioseq_Handle& bh)
{
    return GetBioseqHandleFromTSE(id, bh.GetTSE_Handle());
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id& id, const CBioseq_Handle& bh)
{
    return GetBioseqHandleFromTSE(CSeq_id_Handle::GetHandle(id), bh);
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                              const CSeq_entry_Handle& seh)
{
    return GetBioseqHandleFromTSE(id, seh.GetTSE_Handle());
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id& id,
                                              const CSeq_entry_Handle& seh)
{
    return GetBioseqHandleFromTSE(CSeq_id_Handle::GetHandle(id), seh);
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                              const CSeq_entry& tse)
{
    // Two failures differ here: an entry object that is not in the scope throws, while an id that
    // the entry does not hold gives an empty handle.
    return GetBioseqHandleFromTSE(id, GetSeq_entryHandle(tse, eMissing_ThrowException));
}

CBioseq_Handle CScope::GetBioseqHandleFromTSE(const CSeq_id& id, const CSeq_entry& tse)
{
    return GetBioseqHandleFromTSE(CSeq_id_Handle::GetHandle(id), tse);
}

void CScope::ResetHistory(EActionIfLocked action)
{
    m_ScopeImpl->ResetHistory(action);
}

void CScope::ResetDataAndHistory(void)
{
    // Entries that were added by hand are dropped along with the history, but the data sources
    // stay attached, so ids can still be loaded through the data loaders afterwards.
    m_ScopeImpl->ResetDataAndHistory();
}

void CScope::ResetDataAndHistory(ERemoveDataLoaders)
{
    // The unnamed argument just selects this form. It detaches the data sources, loaders included,
    // so they have to be added again before ids can be found through them.
    m_ScopeImpl->ResetScope();
}

void CScope::RemoveFromHistory(const CTSE_Handle& tse)
{
    // The impl gets its own copy of the handle, which lives until the call ends. Removal is
    // forced: the entry goes even while other handles still use it.
    m_ScopeImpl->RemoveFromHistory(CTSE_Handle(tse));
}

void CScope::RemoveFromHistory(const CBioseq_Handle& bioseq)
{
    m_ScopeImpl->RemoveFromHistory(CTSE_Handle(bioseq.GetTSE_Handle()));
}

void CScope::RemoveDataLoader(const std::string& loader_name, EActionIfLocked action)
{
    // Unless the action is eLocked_Remove, the loader is detached only if none of its entries is
    // still in use; otherwise the call throws and the loader stays.
    m_ScopeImpl->RemoveDataLoader(loader_name, action);
}

void CScope::RemoveTopLevelSeqEntry(const CTSE_Handle& entry)
{
    // Meant for entries that were added to the scope: one that comes from a data loader is refused
    // with an exception.
    m_ScopeImpl->RemoveTopLevelSeqEntry(CTSE_Handle(entry));
}

void CScope::RemoveBioseq(const CBioseq_Handle& seq)
{
    // Works for a Bioseq that is itself the top-level entry, as AddBioseq makes it. One that sits
    // inside a set makes the impl throw.
    m_ScopeImpl->RemoveTopLevelBioseq(seq);
}

void CScope::RemoveSeq_annot(const CSeq_annot_Handle& annot)
{
    // Stricter than the Bioseq case: the entry must be the bare wrapper that AddSeq_annot builds,
    // with no sequences and no second annotation.
    m_ScopeImpl->RemoveTopLevelAnnot(annot);
}

void CScope::GetAllTSEs(std::vector<CSeq_entry_Handle>& tses, ETSEKind kind)
{
    // Handles are appended, so whatever tses already holds is kept.
    m_ScopeImpl->GetAllTSEs(tses, kind);
}

CScope::TIds CScope::GetIds(const CSeq_id& id, TGetFlags flags)
{
    return GetIds(CSeq_id_Handle::GetHandle(id), flags);
}

CScope::TIds CScope::GetIds(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetIds(idh, flags);
}

CSeq_id_Handle CScope::GetAccVer(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetAccVer(idh, flags);
}

TGi CScope::GetGi(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetGi(idh, flags);
}

std::string CScope::GetLabel(const CSeq_id& id, TGetFlags flags)
{
    return GetLabel(CSeq_id_Handle::GetHandle(id), flags);
}

std::string CScope::GetLabel(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetLabel(idh, flags);
}

int CScope::GetTaxId(const CSeq_id& id, TGetFlags flags)
{
    return GetTaxId(CSeq_id_Handle::GetHandle(id), flags);
}

int CScope::GetTaxId(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetTaxId(idh, flags);
}

TSeqPos CScope::GetSequenceLength(const CSeq_id& id, TGetFlags flags)
{
    return GetSequenceLength(CSeq_id_Handle::GetHandle(id), flags);
}

TSeqPos CScope::GetSequenceLength(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetSequenceLength(idh, flags);
}

CSeq_inst::TMol CScope::GetSequenceType(const CSeq_id& id, TGetFlags flags)
{
    return GetSequenceType(CSeq_id_Handle::GetHandle(id), flags);
}

CSeq_inst::TMol CScope::GetSequenceType(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetSequenceType(idh, flags);
}

int CScope::GetSequenceState(const CSeq_id& id, TGetFlags flags)
{
    return GetSequenceState(CSeq_id_Handle::GetHandle(id), flags);
}

int CScope::GetSequenceState(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetSequenceState(idh, flags);
}

int CScope::GetSequenceHash(const CSeq_id& id, TGetFlags flags)
{
    return GetSequenceHash(CSeq_id_Handle::GetHandle(id), flags);
}

int CScope::GetSequenceHash(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return m_ScopeImpl->GetSequenceHash(idh, flags);
}

CConstRef<CSynonymsSet> CScope::GetSynonyms(const CSeq_id& id)
{
    return GetSynonyms(CSeq_id_Handle::GetHandle(id));
}

CConstRef<CSynonymsSet> CScope::GetSynonyms(const CSeq_id_Handle& id)
{
    // This form loads the sequence if it has to. The one that takes a Bioseq handle works from the
    // record the handle already has.
    return m_ScopeImpl->GetSynonyms(id, eGetBioseq_LoadIfNeeded);
}

CConstRef<CSynonymsSet> CScope::GetSynonyms(const CBioseq_Handle& bh)
{
    return m_ScopeImpl->GetSynonyms(bh);
}

namespace {
template<class TResults>
void s_CheckResults(const char* name, TResults* results)
{
    // Stops a null pointer before the generated getters dereference it. The message names the
    // getter, for example "CScope::GetGis: null results pointer".
    if (!results) {
        VORN_THROW(CCoreException, eNullPtr,
                   std::string("CScope::") + name + ": null results pointer");
    }
}
}

// Makes two methods for one getter of the impl. The first fills a caller's container and throws on
// a null pointer; the second makes a container, passes its address to the first and returns it.
// The return type needs the CScope:: prefix because it stands before the qualified name, where
// class types are not yet looked up. Name must be the same in CScope and CScope_Impl.
#define VORN_SCOPE_BULK(Name, TResults)                                       \
    void CScope::Name(TResults* results, const TSeq_id_Handles& ids,          \
                      TGetFlags flags)                                        \
    {                                                                         \
        s_CheckResults(#Name, results);                                       \
        m_ScopeImpl->Name(*results, ids, flags);                              \
    }                                                                         \
    CScope::TResults CScope::Name(const TSeq_id_Handles& ids, TGetFlags flags) \
    {                                                                         \
        TResults results;                                                     \
        Name(&results, ids, flags);                                           \
        return results;                                                       \
    }

VORN_SCOPE_BULK(GetAccVers, TSeq_id_Handles)
VORN_SCOPE_BULK(GetGis, TGIs)
VORN_SCOPE_BULK(GetLabels, TLabels)
VORN_SCOPE_BULK(GetTaxIds, TTaxIds)
VORN_SCOPE_BULK(GetSequenceLengths, TSequenceLengths)
VORN_SCOPE_BULK(GetSequenceTypes, TSequenceTypes)
VORN_SCOPE_BULK(GetSequenceStates, TSequenceStates)
VORN_SCOPE_BULK(GetSequenceHashes, TSequenceHashes)

#undef VORN_SCOPE_BULK

void CScope::AddDefaults(TPriority pri)
{
    // With kPriority_Default each source goes in at its own default priority; any other value puts
    // them all at pri.
    m_ScopeImpl->AddDefaults(pri);
}

void CScope::AddDataLoader(const std::string& loader_name, TPriority pri)
{
    m_ScopeImpl->AddDataLoader(loader_name, pri);
}

void CScope::AddScope(CScope& scope, TPriority pri)
{
    // The other scope's sources come in as one subtree under pri, as they are at this moment. A
    // source added to that scope later is not followed.
    m_ScopeImpl->AddScope(*scope.m_ScopeImpl, pri);
}

CSeq_entry_Handle CScope::AddTopLevelSeqEntry(CSeq_entry& top_entry, TPriority pri,
                                              EExist action)
{
    // A non-const entry goes into an editable source. The const form below puts it into a const
    // source, where it has to be copied before it can be edited. Bioseqs and annotations follow
    // the same rule.
    return m_ScopeImpl->AddSeq_entry(top_entry, pri, action);
}

CSeq_entry_Handle CScope::AddTopLevelSeqEntry(const CSeq_entry& top_entry, TPriority pri,
                                              EExist action)
{
    return m_ScopeImpl->AddSharedSeq_entry(top_entry, pri, action);
}

CBioseq_Handle CScope::AddBioseq(CBioseq& bioseq, TPriority pri, EExist action)
{
    return m_ScopeImpl->AddBioseq(bioseq, pri, action);
}

CBioseq_Handle CScope::AddBioseq(const CBioseq& bioseq, TPriority pri, EExist action)
{
    return m_ScopeImpl->AddSharedBioseq(bioseq, pri, action);
}

CSeq_annot_Handle CScope::AddSeq_annot(CSeq_annot& annot, TPriority pri, EExist action)
{
    return m_ScopeImpl->AddSeq_annot(annot, pri, action);
}

CSeq_annot_Handle CScope::AddSeq_annot(const CSeq_annot& annot, TPriority pri,
                                       EExist action)
{
    return m_ScopeImpl->AddSharedSeq_annot(annot, pri, action);
}

TGi CScope::x_GetGi(const TIds& ids)
{
    // The first gi in list order wins, and a list without one gives 0. A packed handle carries the
    // gi in itself, so no CSeq_id object has to be asked for it.
    for (const auto& id : ids) {
        if (id.IsPacked()) {
            if (id.Which() == CSeq_id::e_Gi) {
                return TGi(id.GetPacked());
            }
        }
        else if (id && id.Which() == CSeq_id::e_Gi) {
            return id.GetSeqId()->GetGi();
        }
    }
    return 0;
}

CSeq_id_Handle CScope::x_GetAccVer(const TIds& ids)
{
    for (const auto& id : ids) {
        // An empty handle has no CSeq_id to dereference below. A packed gi can be passed by at
        // once, since a gi has no Textseq-id part.
        if (!id || (id.IsPacked() && id.Which() == CSeq_id::e_Gi)) {
            continue;
        }
        if (id.GetSeqId()->GetTextseq_Id()) {
            return id;
        }
    }
    return CSeq_id_Handle();
}

} // namespace objects
} // namespace vorn
