/*
 * Implements light handles through which callers reach a top-level Seq-entry (TSE) and the
 * Bioseqs, entries and annotations inside it. A TSE handle pairs a scope reference with a user
 * lock on the TSE's scope info; lookups go from there to the loaded data and come back wrapped in
 * further handles. Those record handles keep a raw pointer to a scope info, and s_Take and s_Adopt
 * keep its reference count and info lock count in step with that pointer. A record can be detached
 * while handles still point to it, so a handle may be empty, valid or removed, and code must test
 * this before following it to the TSE or scope. Edit handles add a check that the TSE can be
 * edited, and removal runs as a command through the scope.
 */
#include <objmgr/tse_handle.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/edit_commands.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqfeat/Gene_ref.hpp>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// CHeapScope

void CHeapScope::Set(CScope* scope)
{
    if (!scope) {
        m_ScopeRef.Reset();
        return;
    }
    // Goes through the implementation and back, so the reference is taken on the scope that the
    // implementation names, which need not be the object passed in.
    m_ScopeRef.Reset(&scope->GetImpl().GetScope());
}

CScope& CHeapScope::GetScope(void) const
{
    // The reference holds a base type, so the cast relies on Set() being the place where a CScope
    // is stored. An unset scope is not acceptable here; GetScopeOrNull() is the variant for
    // callers that may have none.
    return static_cast<CScope&>(*m_ScopeRef.GetNonNullPointer());
}

CScope* CHeapScope::GetScopeOrNull(void) const
{
    return static_cast<CScope*>(m_ScopeRef.GetPointerOrNull());
}

CScope_Impl* CHeapScope::GetImpl(void) const
{
    return &GetScope().GetImpl();
}

/////////////////////////////////////////////////////////////////////////////
// CTSE_Handle

CTSE_Handle::CTSE_Handle(CTSE_ScopeInfo& tse)
    : m_Scope(&tse.GetScopeImpl().GetScope()), m_TSE(&tse)
{
}

// The lock must not be null, because the scope is found through it.
CTSE_Handle::CTSE_Handle(const TTSE_ScopeUserLock& tse)
    : m_Scope(&tse.GetNonNullPointer()->GetScopeImpl().GetScope()), m_TSE(tse)
{
}

CTSE_Handle& CTSE_Handle::operator=(const CTSE_Handle& tse)
{
    if (this != &tse) {
        // The TSE lock is replaced first, so the old scope is still referenced by this handle
        // while the old TSE lock is being released.
        m_TSE = tse.m_TSE;
        m_Scope = tse.m_Scope;
    }
    return *this;
}

// Validity can change without this handle being touched: it ends as soon as the shared scope info
// is detached, even though the pointer stays set.
bool CTSE_Handle::IsValid(void) const
{
    return m_TSE && m_TSE->IsAttached();
}

const CTSE_Info& CTSE_Handle::x_GetTSE_Info(void) const
{
    // Two steps that both need a non-null pointer: the user lock gives the scope info, and the TSE
    // lock kept there gives the loaded data. The reference returned is borrowed from that inner
    // lock, so keep the handle while using it.
    return *m_TSE.GetNonNullPointer()->x_GetTSE_Lock().GetNonNullPointer();
}

CConstRef<CBlobId> CTSE_Handle::GetBlobId(void) const
{
    return CConstRef<CBlobId>(x_GetTSE_Info().GetBlobId().GetPointerOrNull());
}

CDataLoader* CTSE_Handle::GetDataLoader(void) const
{
    return x_GetTSE_Info().GetDataSource().GetDataLoader();
}

size_t CTSE_Handle::GetUsedMemory(void) const
{
    return x_GetTSE_Info().GetUsedMemory();
}

bool CTSE_Handle::Blob_IsSuppressedTemp(void) const
{
    return (x_GetTSE_Info().GetBlobState() & 1) != 0;
}

bool CTSE_Handle::Blob_IsSuppressedPerm(void) const
{
    return (x_GetTSE_Info().GetBlobState() & 2) != 0;
}

bool CTSE_Handle::Blob_IsSuppressed(void) const
{
    // Mask 3 joins bits 1 and 2 tested by the two methods above, while bit 4 is separate. A state
    // of 5 is therefore suppressed temporarily and dead, but not suppressed permanently; a state
    // of 4 is dead and not suppressed.
    return (x_GetTSE_Info().GetBlobState() & 3) != 0;
}

bool CTSE_Handle::Blob_IsDead(void) const
{
    return (x_GetTSE_Info().GetBlobState() & 4) != 0;
}

// Orders TSEs by blob order, then load index, then address. A later key counts only when the
// earlier ones tie: blob orders 1 and 2 settle the result whatever the load indexes are. The
// address step separates distinct TSEs that tie on both keys, so that part of the order can change
// from one run to the next.
bool CTSE_Handle::OrderedBefore(const CTSE_Handle& tse) const
{
    // Equal locks, including two empty ones, return here, so a handle is not ordered before itself
    // and the non-null accesses below are not reached.
    if (m_TSE == tse.m_TSE) {
        return false;
    }
    const CTSE_ScopeInfo& a = *m_TSE.GetNonNullPointer();
    const CTSE_ScopeInfo& b = *tse.m_TSE.GetNonNullPointer();
    CTSE_ScopeInfo::TBlobOrder order1 = a.GetBlobOrder(), order2 = b.GetBlobOrder();
    if (order1 != order2) {
        return order1 < order2;
    }
    if (a.GetLoadIndex() != b.GetLoadIndex()) {
        return a.GetLoadIndex() < b.GetLoadIndex();
    }
    return &a < &b;
}

bool CTSE_Handle::CanBeEdited(void) const
{
    // The answer comes from the data source info that the TSE belongs to, not from the state of
    // the blob.
    return m_TSE.GetNonNullPointer()->GetDSInfo().CanBeEdited();
}

bool CTSE_Handle::AddUsedTSE(const CTSE_Handle& tse) const
{
    return m_TSE.GetNonNullPointer()->AddUsedTSE(tse.m_TSE);
}

CConstRef<CSeq_entry> CTSE_Handle::GetCompleteTSE(void) const
{
    return x_GetTSE_Info().GetCompleteTSE();
}

CConstRef<CSeq_entry> CTSE_Handle::GetTSECore(void) const
{
    return x_GetTSE_Info().GetTSECore();
}

CSeq_entry_Handle CTSE_Handle::GetTopLevelEntry(void) const
{
    // The TSE info is itself used as a Seq-entry info, so the root entry gets its handle by the
    // same locking path as a nested one.
    return CSeq_entry_Handle(x_GetTSE_Info(), *this);
}

CBioseq_Handle CTSE_Handle::GetBioseqHandle(const CSeq_id_Handle& id) const
{
    // This handle goes along with the id, so that the scope resolves the id against this TSE
    // rather than across everything it has loaded.
    return m_Scope.GetImpl()->GetBioseqHandleFromTSE(id, *this);
}

CBioseq_Handle CTSE_Handle::GetBioseqHandle(const CSeq_id& id) const
{
    return GetBioseqHandle(CSeq_id_Handle::GetHandle(id));
}

// Feature lookups: the entry's id and locus indexes, wrapped in handles.

typedef CSeqFeatData_Base::E_Choice TFeatChoice;
// The two typedefs select between overloads: a choice looks features up by their general type, a
// subtype by the finer kind. An argument of the wrong enum type silently picks the other lookup.
typedef CSeqFeatData::ESubtype TFeatSubtype;

CSeq_feat_Handle CTSE_Handle::GetFeatureWithId(TFeatChoice type, int id) const
{
    // The index returns a list, and the vector overload of x_MakeHandle reduces it to its first
    // element, or to an empty handle when nothing matched. Use GetFeaturesWithId() when several
    // features may share an id.
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Id));
}

CSeq_feat_Handle CTSE_Handle::GetFeatureWithId(TFeatChoice type, const std::string& id) const
{
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Id));
}

CSeq_feat_Handle CTSE_Handle::GetFeatureWithId(TFeatChoice type, const CObject_id& id) const
{
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Id));
}

CSeq_feat_Handle CTSE_Handle::GetFeatureWithId(TFeatSubtype subtype, int id) const
{
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Id));
}

CSeq_feat_Handle CTSE_Handle::GetFeatureWithId(TFeatSubtype subtype,
                                               const std::string& id) const
{
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Id));
}

CSeq_feat_Handle CTSE_Handle::GetFeatureWithId(TFeatSubtype subtype,
                                               const CObject_id& id) const
{
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithId(TFeatChoice type, int id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithId(TFeatChoice type,
                                                             const std::string& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithId(TFeatChoice type,
                                                             const CObject_id& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithId(TFeatSubtype subtype,
                                                             int id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithId(TFeatSubtype subtype,
                                                             const std::string& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithId(TFeatSubtype subtype,
                                                             const CObject_id& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Id));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithXref(TFeatChoice type, int id) const
{
    // Same lookup as for ids but with eFeatIdType_Xref, so the id is matched against the features'
    // cross-references and not against their own ids.
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Xref));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithXref(TFeatChoice type,
                                                               const std::string& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Xref));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithXref(TFeatChoice type,
                                                               const CObject_id& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(type, id, eFeatIdType_Xref));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithXref(TFeatSubtype subtype,
                                                               int id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Xref));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithXref(TFeatSubtype subtype,
                                                               const std::string& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Xref));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetFeaturesWithXref(TFeatSubtype subtype,
                                                               const CObject_id& id) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesById(subtype, id, eFeatIdType_Xref));
}

// With tag true the text is looked up as a locus tag, with false as a locus name. As with ids, the
// first match is returned, or an empty handle if there is none.
CSeq_feat_Handle CTSE_Handle::GetGeneWithLocus(const std::string& locus, bool tag) const
{
    return x_MakeHandle(x_GetTSE_Info().x_GetFeaturesByLocus(locus, tag));
}

std::vector<CSeq_feat_Handle> CTSE_Handle::GetGenesWithLocus(const std::string& locus,
                                                             bool tag) const
{
    return x_MakeHandles(x_GetTSE_Info().x_GetFeaturesByLocus(locus, tag));
}

// Prefers the locus tag and falls back to the locus name. If the tag finds nothing, or a feature
// since removed, and a locus is set, the locus result replaces it even when that result is empty.
// If no locus is set, the result of the tag lookup is returned as it stands, so callers should
// still test the handle.
CSeq_feat_Handle CTSE_Handle::GetGeneByRef(const CGene_ref& ref) const
{
    CSeq_feat_Handle feat;
    if (ref.IsSetLocus_tag()) {
        feat = GetGeneWithLocus(ref.GetLocus_tag(), true);
        if (feat && !feat.IsRemoved()) {
            return feat;
        }
    }
    if (ref.IsSetLocus()) {
        feat = GetGeneWithLocus(ref.GetLocus(), false);
    }
    return feat;
}

// Unlike GetGeneByRef(), this does not stop at the tag: matches by tag come first, then matches by
// locus are appended. Nothing removes duplicates, so a gene found by both keys appears twice; one
// tag match and two locus matches give three handles.
std::vector<CSeq_feat_Handle> CTSE_Handle::GetGenesByRef(const CGene_ref& ref) const
{
    std::vector<CSeq_feat_Handle> feats;
    if (ref.IsSetLocus_tag()) {
        feats = GetGenesWithLocus(ref.GetLocus_tag(), true);
    }
    if (ref.IsSetLocus()) {
        std::vector<CSeq_feat_Handle> by_locus = GetGenesWithLocus(ref.GetLocus(), false);
        feats.insert(feats.end(), by_locus.begin(), by_locus.end());
    }
    return feats;
}

CSeq_feat_Handle CTSE_Handle::x_MakeHandle(CAnnotObject_Info* info) const
{
    return CSeq_feat_Handle(m_Scope.GetScope(), info);
}

CSeq_feat_Handle CTSE_Handle::x_MakeHandle(const std::vector<CAnnotObject_Info*>& infos) const
{
    // front() on an empty vector is undefined, so the "not found" case has to leave here with an
    // empty handle.
    if (infos.empty()) {
        return CSeq_feat_Handle();
    }
    return x_MakeHandle(infos.front());
}

std::vector<CSeq_feat_Handle>
CTSE_Handle::x_MakeHandles(const std::vector<CAnnotObject_Info*>& infos) const
{
    std::vector<CSeq_feat_Handle> feats;
    feats.reserve(infos.size());
    for (CAnnotObject_Info* info : infos) {
        feats.push_back(x_MakeHandle(info));
    }
    return feats;
}

/////////////////////////////////////////////////////////////////////////////
// handles: each holds one info lock and one object reference on its record

namespace {
// Points field at info and moves one reference and one info lock with it; passing null just
// releases. The new record is acquired before the old one is released, and field is already
// updated by then, so code run by the release does not find the old pointer there. The info lock
// goes before the reference because dropping the last reference may destroy the object.
template<class TInfo>
void s_Take(TInfo*& field, TInfo* info)
{
    // Also covers self-assignment of handles: the counts stay as they are, since the field already
    // owns its share.
    if (info == field) {
        return;
    }
    if (info) {
        info->AddReference();
        info->AddInfoLock();
    }
    TInfo* old = field;
    field = info;
    if (old) {
        old->RemoveInfoLock();
        old->RemoveReference();
    }
}

// Turns a smart reference into a raw pointer that owns one reference and one info lock. The
// by-value parameter keeps the record alive until the function returns, by which time ret has its
// own share. The caller must store the result in a handle field or release it with s_Take; a null
// reference gives null.
template<class TInfo>
TInfo* s_Adopt(CScopeInfo_Ref<TInfo> ref)
{
    TInfo* info = ref.GetPointerOrNull();
    TInfo* ret = 0;
    s_Take(ret, info);
    return ret;
}
}

CBioseq_Handle::CBioseq_Handle(void)
    : m_ScopeLock(0)
{
}

CBioseq_Handle::CBioseq_Handle(const CSeq_id_Handle& id, const CBioseq_ScopeInfo& info)
    : m_RequestedId(id), m_ScopeLock(0)
{
    // Constness is dropped because locking changes the counters of the record, not the sequence
    // data.
    CBioseq_ScopeInfo& record = const_cast<CBioseq_ScopeInfo&>(info);
    // GetLock() is requested just for a record that has a Bioseq and is attached. Any other record
    // is held as it is, which lets GetState() still report why the id gave no sequence.
    if (record.HasBioseq() && record.IsAttached()) {
        m_ScopeLock = s_Adopt(record.GetLock(CConstRef<CBioseq_Info>()));
    }
    else {
        s_Take(m_ScopeLock, &record);
    }
}

CBioseq_Handle::CBioseq_Handle(const CSeq_id_Handle& id,
                               const CScopeInfo_Ref<CBioseq_ScopeInfo>& lock)
    : m_RequestedId(id), m_ScopeLock(0)
{
    s_Take(m_ScopeLock, lock.GetPointerOrNull());
}

// The ENoTSELock tag skips GetLock() even for an attached record: the handle takes the reference
// and the info lock and nothing more.
CBioseq_Handle::CBioseq_Handle(const CSeq_id_Handle& id, const CBioseq_ScopeInfo& info,
                               ENoTSELock)
    : m_RequestedId(id), m_ScopeLock(0)
{
    s_Take(m_ScopeLock, const_cast<CBioseq_ScopeInfo*>(&info));
}

CBioseq_Handle::CBioseq_Handle(const CBioseq_Handle& bh)
    : m_RequestedId(bh.m_RequestedId), m_ScopeLock(0)
{
    // m_ScopeLock must be null before this call, as s_Take would otherwise release whatever
    // garbage it held. The other constructors here follow the same rule.
    s_Take(m_ScopeLock, bh.m_ScopeLock);
}

CBioseq_Handle& CBioseq_Handle::operator=(const CBioseq_Handle& bh)
{
    // When both handles share the record this changes no counts, yet the requested id below is
    // still copied, since two ids can lead to the same Bioseq.
    s_Take(m_ScopeLock, bh.m_ScopeLock);
    m_RequestedId = bh.m_RequestedId;
    return *this;
}

CBioseq_Handle::~CBioseq_Handle(void)
{
    Reset();
}

void CBioseq_Handle::Reset(void)
{
    s_Take(m_ScopeLock, (CBioseq_ScopeInfo*)0);
    m_RequestedId = CSeq_id_Handle();
}

CBioseq_Handle::operator bool(void) const
{
    return m_ScopeLock && m_ScopeLock->HasBioseq() && m_ScopeLock->IsAttached();
}

// Not the opposite of operator bool: an empty handle, or one whose record has no Bioseq, gives
// false for both. Only a Bioseq that has been detached counts as removed.
bool CBioseq_Handle::IsRemoved(void) const
{
    return m_ScopeLock && m_ScopeLock->HasBioseq() && !m_ScopeLock->IsAttached();
}

CBioseq_Handle::TBioseqStateFlags CBioseq_Handle::GetState(void) const
{
    if (!m_ScopeLock) {
        return fState_no_data;
    }
    TBioseqStateFlags state = m_ScopeLock->GetBlobState();
    // A state of 0 on a detached record would look like success, so it is reported as
    // fState_not_found. A nonzero state is passed on unchanged, attached or not.
    return state == 0 && !m_ScopeLock->IsAttached() ? fState_not_found : state;
}

// The common gate to the record: an empty handle throws here, and GetTSE_Handle(), GetScope() and
// the data getters inherit that behaviour. It does not test for removal.
const CBioseq_ScopeInfo& CBioseq_Handle::x_GetScopeInfo(void) const
{
    if (!m_ScopeLock) {
        CObject::ThrowNullPointerException();
    }
    return *m_ScopeLock;
}

const CTSE_Handle& CBioseq_Handle::GetTSE_Handle(void) const
{
    return x_GetScopeInfo().GetTSE_Handle();
}

CScope& CBioseq_Handle::GetScope(void) const
{
    return GetTSE_Handle().GetScope();
}

const CBioseq_Info& CBioseq_Handle::x_GetInfo(void) const
{
    return x_GetScopeInfo().GetObjectInfo();
}

CConstRef<CBioseq> CBioseq_Handle::GetBioseqCore(void) const
{
    return x_GetInfo().GetBioseqCore();
}

CConstRef<CBioseq> CBioseq_Handle::GetCompleteBioseq(void) const
{
    return x_GetInfo().GetCompleteBioseq();
}



CSeq_entry_Handle::CSeq_entry_Handle(void)
    : m_Info(0)
{
}

CSeq_entry_Handle::CSeq_entry_Handle(const CSeq_entry_Info& info, const CTSE_Handle& tse)
    : m_Info(0)
{
    // The TSE's scope info supplies the scope-side record for this entry, and s_Adopt gives the
    // handle its own share before the temporary reference goes away.
    m_Info = s_Adopt(tse.x_GetScopeInfo().GetScopeLock(tse, info));
}

// Makes a handle to the root entry by passing the TSE's own info as the entry.
CSeq_entry_Handle::CSeq_entry_Handle(const CTSE_Handle& tse)
    : m_Info(0)
{
    m_Info = s_Adopt(tse.x_GetScopeInfo().GetScopeLock(tse, tse.x_GetTSE_Info()));
}

CSeq_entry_Handle::CSeq_entry_Handle(const CSeq_entry_Handle& h)
    : m_Info(0)
{
    s_Take(m_Info, h.m_Info);
}

CSeq_entry_Handle& CSeq_entry_Handle::operator=(const CSeq_entry_Handle& h)
{
    s_Take(m_Info, h.m_Info);
    return *this;
}

CSeq_entry_Handle::~CSeq_entry_Handle(void)
{
    Reset();
}

void CSeq_entry_Handle::Reset(void)
{
    // Afterwards the handle is empty, so both operator bool and IsRemoved() return false. A second
    // call does nothing, which is why the destructor can call this after an explicit Reset().
    s_Take(m_Info, (CSeq_entry_ScopeInfo*)0);
}

CSeq_entry_Handle::operator bool(void) const
{
    return m_Info && m_Info->IsAttached();
}

bool CSeq_entry_Handle::IsRemoved(void) const
{
    return m_Info && !m_Info->IsAttached();
}

const CTSE_Handle& CSeq_entry_Handle::GetTSE_Handle(void) const
{
    if (!m_Info) {
        CObject::ThrowNullPointerException();
    }
    return m_Info->GetTSE_Handle();
}

CScope& CSeq_entry_Handle::GetScope(void) const
{
    return GetTSE_Handle().GetScope();
}

const CSeq_entry_Info& CSeq_entry_Handle::x_GetInfo(void) const
{
    if (!m_Info) {
        CObject::ThrowNullPointerException();
    }
    // The downcast depends on m_Info coming from a scope lock requested for a CSeq_entry_Info, as
    // the constructors do.
    return static_cast<const CSeq_entry_Info&>(m_Info->GetObjectInfo_Base());
}

CSeq_entry_ScopeInfo& CSeq_entry_Handle::x_GetScopeInfo(void) const
{
    if (!m_Info) {
        CObject::ThrowNullPointerException();
    }
    return *m_Info;
}

CSeq_entry::E_Choice CSeq_entry_Handle::Which(void) const
{
    return x_GetInfo().Which();
}

CConstRef<CSeq_entry> CSeq_entry_Handle::GetCompleteSeq_entry(void) const
{
    return x_GetInfo().GetCompleteSeq_entry();
}

CSeq_annot_Handle::CSeq_annot_Handle(void)
    : m_Info(0)
{
}

CSeq_annot_Handle::CSeq_annot_Handle(const CSeq_annot_Info& info, const CTSE_Handle& tse)
    : m_Info(0)
{
    m_Info = s_Adopt(tse.x_GetScopeInfo().GetScopeLock(tse, info));
}

CSeq_annot_Handle::CSeq_annot_Handle(const CSeq_annot_Handle& h)
    : m_Info(0)
{
    s_Take(m_Info, h.m_Info);
}

CSeq_annot_Handle& CSeq_annot_Handle::operator=(const CSeq_annot_Handle& h)
{
    s_Take(m_Info, h.m_Info);
    return *this;
}

CSeq_annot_Handle::~CSeq_annot_Handle(void)
{
    Reset();
}

void CSeq_annot_Handle::Reset(void)
{
    s_Take(m_Info, (CSeq_annot_ScopeInfo*)0);
}

CSeq_annot_Handle::operator bool(void) const
{
    return m_Info && m_Info->IsAttached();
}

bool CSeq_annot_Handle::IsRemoved(void) const
{
    return m_Info && !m_Info->IsAttached();
}

const CTSE_Handle& CSeq_annot_Handle::GetTSE_Handle(void) const
{
    if (!m_Info) {
        CObject::ThrowNullPointerException();
    }
    return m_Info->GetTSE_Handle();
}

CScope& CSeq_annot_Handle::GetScope(void) const
{
    return GetTSE_Handle().GetScope();
}

const CSeq_annot_Info& CSeq_annot_Handle::x_GetInfo(void) const
{
    if (!m_Info) {
        CObject::ThrowNullPointerException();
    }
    return static_cast<const CSeq_annot_Info&>(m_Info->GetObjectInfo_Base());
}

// Moves an existing handle to another annotation; it may already hold one, or be empty.
void CSeq_annot_Handle::x_Set(const CSeq_annot_Info& info, const CTSE_Handle& tse)
{
    CSeq_annot_ScopeInfo* lock = s_Adopt(tse.x_GetScopeInfo().GetScopeLock(tse, info));
    // the new lock is taken before the old one goes
    s_Take(m_Info, lock);
    // Drops the share that s_Adopt gave to the local pointer. Counting this handle's locks on the
    // new record: 1 after s_Adopt, 2 after m_Info takes its own, 1 after this line. If m_Info held
    // the same record already, the count goes from 1 to 2 and back to 1. Without this line the
    // record would stay locked for good.
    s_Take(lock, (CSeq_annot_ScopeInfo*)0);
}

CConstRef<CSeq_annot> CSeq_annot_Handle::GetCompleteSeq_annot(void) const
{
    return x_GetInfo().GetCompleteSeq_annot();
}

// Returns the complete annotation, the same object as GetCompleteSeq_annot(). The internal
// x_GetSeq_annotCore() differs: it reads the core object from the info and throws if there is
// none.
CConstRef<CSeq_annot> CSeq_annot_Handle::GetSeq_annotCore(void) const
{
    return GetCompleteSeq_annot();
}

const CSeq_annot& CSeq_annot_Handle::x_GetSeq_annotCore(void) const
{
    CConstRef<CSeq_annot> annot = x_GetInfo().GetSeq_annotCore();
    if (!annot) {
        CObject::ThrowNullPointerException();
    }
    // the info keeps the object
    return *annot;
}

CSeq_entry_Handle CSeq_annot_Handle::GetParentEntry(void) const
{
    const CSeq_annot_Info& info = x_GetInfo();
    // An annotation without a parent yields an empty handle rather than an exception, so the
    // result has to be tested.
    if (!info.HasParent_Info()) {
        return CSeq_entry_Handle();
    }
    return CSeq_entry_Handle(info.GetParentSeq_entry_Info(), GetTSE_Handle());
}

CSeq_entry_Handle CSeq_annot_Handle::GetTopLevelEntry(void) const
{
    return CSeq_entry_Handle(GetTSE_Handle());
}

CSeq_annot_ScopeInfo& CSeq_annot_Handle::x_GetScopeInfo(void) const
{
    if (!m_Info) {
        CObject::ThrowNullPointerException();
    }
    return *m_Info;
}

// Fails in two ways: an empty handle throws the null pointer exception from x_GetScopeInfo(),
// while a removed annotation throws eInvalidHandle.
CSeq_annot_EditHandle CSeq_annot_Handle::GetEditHandle(void) const
{
    const CTSE_Handle& tse = x_GetScopeInfo().GetTSE_Handle();
    if (!tse) {
        // a removed annotation keeps no link to its scope to ask
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CScope_Impl::GetEditHandle: null h handle");
    }
    return tse.GetScope().GetImpl().GetEditHandle(*this);
}

CSeq_entry_EditHandle::CSeq_entry_EditHandle(const CSeq_entry_Handle& h)
    : CSeq_entry_Handle(h)
{
    // The base part has already been copied and locked by now. Throwing from the constructor body
    // still destroys that base part, so its lock is released. An empty or removed handle is
    // rejected by the first test, before its TSE is asked anything.
    if (!h || !h.GetTSE_Handle().CanBeEdited()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "object is not in editing mode");
    }
}

CSeq_annot_EditHandle::CSeq_annot_EditHandle(const CSeq_annot_Handle& h)
    : CSeq_annot_Handle(h)
{
    // x_GetScopeInfo() throws for an empty handle, so the editing test is applied to a real
    // record.
    if (!x_GetScopeInfo().GetTSE_Handle().CanBeEdited()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "object is not in editing mode");
    }
}

// Takes a non-const info and does not test CanBeEdited(), unlike the constructor above; the caller
// has to know that the TSE is editable.
CSeq_annot_EditHandle::CSeq_annot_EditHandle(CSeq_annot_Info& info, const CTSE_Handle& tse)
    : CSeq_annot_Handle(info, tse)
{
}

CSeq_annot_Info& CSeq_annot_EditHandle::x_GetInfo(void) const
{
    // Casting away const is tied to the type: an edit handle is built from a handle that passed
    // the editing test or from an info that was non-const to begin with.
    return const_cast<CSeq_annot_Info&>(CSeq_annot_Handle::x_GetInfo());
}

void CSeq_annot_EditHandle::Remove(void) const
{
    const CTSE_Handle& tse = x_GetScopeInfo().GetTSE_Handle();
    // The scope is reached through the TSE handle, so a second Remove() has to stop here before
    // that link is followed.
    if (!tse) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_annot_EditHandle::Remove: annotation is removed already");
    }
    CScope_Impl& scope = tse.GetScope().GetImpl();
    CCommandProcessor processor(scope);
    // Removal is handed over as a command object instead of being done directly, so it passes
    // through the scope's command processing like other edits.
    processor.run(new CRemove_EditCommand<CSeq_annot_EditHandle>(*this, scope));
}

// Compares TSE first, then chunk id, then the bio object id by type, number and Seq-id; equal bio
// object ids are settled by the address of the scope info. As in the TSE version, each key is used
// only when those before it tie, so the order of the tests is part of the result.
bool CSeq_annot_Handle::OrderedBefore(const CSeq_annot_Handle& annot) const
{
    // Must come before the null check: two empty handles compare as equal and return false,
    // whereas one empty handle against a filled one throws.
    if (m_Info == annot.m_Info) {
        return false;
    }
    if (!m_Info || !annot.m_Info) {
        CObject::ThrowNullPointerException();
    }
    const CTSE_Handle& tse1 = GetTSE_Handle();
    const CTSE_Handle& tse2 = annot.GetTSE_Handle();
    if (tse1 != tse2) {
        return tse1.OrderedBefore(tse2);
    }
    const CSeq_annot_Info& info1 = x_GetInfo();
    const CSeq_annot_Info& info2 = annot.x_GetInfo();
    if (info1.GetChunkId() != info2.GetChunkId()) {
        return info1.GetChunkId() < info2.GetChunkId();
    }
    const CBioObjectId& id1 = info1.GetBioObjectId();
    const CBioObjectId& id2 = info2.GetBioObjectId();
    if (id1 == id2) {
        // std::less gives a total order even for pointers to unrelated objects, which the plain
        // operator does not promise. Two annotations with the same id thus still have a definite
        // order within a run.
        return std::less<const void*>()(m_Info, annot.m_Info);
    }
    if (id1.GetType() != id2.GetType()) {
        return id1.GetType() < id2.GetType();
    }
    // number 0 sorts after every other number
    Uint4 num1 = Uint4(id1.GetNumber()) - 1, num2 = Uint4(id2.GetNumber()) - 1;
    // Subtracting 1 in unsigned arithmetic does the reordering: 1 becomes 0, 5 becomes 4, and 0
    // wraps to 4294967295. Numbers 0, 5 and 1 therefore sort as 1, 5, 0. A signed subtraction
    // would put 0 first.
    if (num1 != num2) {
        return num1 < num2;
    }
    return id1.GetSeqId() < id2.GetSeqId();
}

// This and GetName() use the name kept by the annotation info, while Seq_annot_IsSetName() and
// Seq_annot_GetName() read the field of the Seq-annot object. Do not treat the two pairs as
// interchangeable.
bool CSeq_annot_Handle::IsNamed(void) const
{
    return x_GetInfo().GetName().IsNamed();
}

const std::string& CSeq_annot_Handle::GetName(void) const
{
    return x_GetInfo().GetName().GetName();
}

CSeq_annot::C_Data::E_Choice CSeq_annot_Handle::Which(void) const
{
    // read-only: a Seq-annot without data is not given an empty one, as
    // other threads may be reading it
    const CSeq_annot& annot = x_GetSeq_annotCore();
    // Absent data and data with no variant chosen give the same answer, e_not_set.
    return annot.IsSetData() ? annot.GetData().Which() : CSeq_annot::C_Data::e_not_set;
}

// Meant for annotations whose data is a Seq-table; check Which() first.
size_t CSeq_annot_Handle::GetSeq_tableNumRows(void) const
{
    return size_t(Int8(x_GetSeq_annotCore().GetData().GetSeq_table().GetNum_rows()));
}

bool CSeq_annot_Handle::Seq_annot_IsSetId(void) const
{
    return x_GetSeq_annotCore().IsSetId();
}

// The reference points into the annotation object held by the info and is not a copy, so do not
// keep it beyond this handle. Ask Seq_annot_IsSetId() first, as the field is optional; the same
// pattern applies to the db, name and description getters below.
const CSeq_annot::TId& CSeq_annot_Handle::Seq_annot_GetId(void) const
{
    return x_GetSeq_annotCore().GetId();
}

bool CSeq_annot_Handle::Seq_annot_IsSetDb(void) const
{
    return x_GetSeq_annotCore().IsSetDb();
}

CSeq_annot::EDb CSeq_annot_Handle::Seq_annot_GetDb(void) const
{
    return x_GetSeq_annotCore().GetDb();
}

bool CSeq_annot_Handle::Seq_annot_IsSetName(void) const
{
    return x_GetSeq_annotCore().IsSetName();
}

const std::string& CSeq_annot_Handle::Seq_annot_GetName(void) const
{
    return x_GetSeq_annotCore().GetName();
}

bool CSeq_annot_Handle::Seq_annot_IsSetDesc(void) const
{
    return x_GetSeq_annotCore().IsSetDesc();
}

const CSeq_annot::TDesc& CSeq_annot_Handle::Seq_annot_GetDesc(void) const
{
    return x_GetSeq_annotCore().GetDesc();
}

} // namespace objects
} // namespace vorn
