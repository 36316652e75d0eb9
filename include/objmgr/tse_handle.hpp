/*
 * Ties access to one top-level entry to two counted references: one to the scope and one to the
 * entry's record in that scope. The record can be locked under two policies, one for handles and
 * one for the scope itself, which share a reference template but form separate types. A
 * CTSE_Handle holds the handle kind of lock, and its lookups by sequence id, feature id,
 * cross-reference or locus hand back further handles. Giving up a handle drops the record lock
 * before the scope reference.
 */
#ifndef OBJMGR___TSE_HANDLE__HPP
#define OBJMGR___TSE_HANDLE__HPP

/// @file tse_handle.hpp
/// The handle that keeps one top-level entry locked in one scope, and the
/// counted reference to a scope that handles keep.

#include <objmgr/blob_id.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

// Forward declarations are enough for the references, pointers and return types used here, but a
// caller of a method that returns one of these handles needs the full definition of that handle.
class CScope;
class CScope_Impl;
class CTSE_ScopeInfo;
class CTSE_Info;
class CDataLoader;
class CBioseq_Handle;
class CSeq_entry_Handle;
class CSeq_entry;
class CSeq_feat_Handle;
class CAnnotObject_Info;
class CObject_id;
class CGene_ref;

/// Lock policy of the handles' references to an entry's scope record.
class CTSE_ScopeUserLocker : public CObjectCounterLocker
{
public:
    static void Lock(CTSE_ScopeInfo* tse);
    static void Unlock(CTSE_ScopeInfo* tse);
    // Forwards to Unlock, so this policy treats both ways of giving up a lock alike.
    static void UnlockRelease(CTSE_ScopeInfo* tse) { Unlock(tse); }
};

/// Lock policy of the scope's own references (used-entry links, the
/// release queue, postponed releases).
class CTSE_ScopeInternalLocker : public CObjectCounterLocker
{
public:
    static void Lock(CTSE_ScopeInfo* tse);
    static void Unlock(CTSE_ScopeInfo* tse);
    static void UnlockRelease(CTSE_ScopeInfo* tse) { Unlock(tse); }
};

// The record type is the same and only the policy differs, which makes these two unrelated types:
// the declared type of a reference decides which Lock and Unlock run for it.
typedef CRef<CTSE_ScopeInfo, CTSE_ScopeUserLocker> TTSE_ScopeUserLock;
typedef CRef<CTSE_ScopeInfo, CTSE_ScopeInternalLocker> TTSE_ScopeInternalLock;

/// A counted reference to the heap scope.
class CHeapScope
{
public:
    CHeapScope(void) {}
    explicit CHeapScope(CScope* scope) { Set(scope); }

    void Set(CScope* scope);
    void Reset(void) { m_ScopeRef.Reset(); }
    CScope& GetScope(void) const;
    CScope* GetScopeOrNull(void) const;
    CScope_Impl* GetImpl(void) const;
    explicit operator bool(void) const { return m_ScopeRef.NotNull(); }
    bool operator==(const CHeapScope& s) const { return m_ScopeRef == s.m_ScopeRef; }

private:
    // Held through the CObject base, as CScope and CScope_Impl are incomplete types here; the
    // accessors have to get back from the base to the type they return.
    CRef<CObject> m_ScopeRef;
};

class CTSE_Handle
{
public:
    CTSE_Handle(void) {}
    explicit CTSE_Handle(CTSE_ScopeInfo& tse);
    explicit CTSE_Handle(const TTSE_ScopeUserLock& tse);
    CTSE_Handle(const CTSE_Handle& tse) : m_Scope(tse.m_Scope), m_TSE(tse.m_TSE) {}
    ~CTSE_Handle(void) { Reset(); }
    CTSE_Handle& operator=(const CTSE_Handle& tse);

    void Reset(void)
    {
        // The record is unlocked first, while m_Scope still holds the scope. In the opposite order
        // the last reference to the scope could go while the entry is still locked in it.
        m_TSE.Reset();
        m_Scope.Reset();
    }

    // Tells only that a lock is held; IsValid is a separate question.
    explicit operator bool(void) const { return m_TSE.NotNull(); }
    bool IsValid(void) const;
    // Compares the scope record alone and leaves m_Scope out, so two handles are equal when they
    // lock the same record.
    bool operator==(const CTSE_Handle& tse) const { return m_TSE == tse.m_TSE; }
    bool operator!=(const CTSE_Handle& tse) const { return m_TSE != tse.m_TSE; }
    // Orders by the same reference that equality compares, so handles can serve as keys of ordered
    // containers, as in the id map of CFeatIdRemapper. OrderedBefore is a separate comparison and
    // does not affect such containers.
    bool operator<(const CTSE_Handle& tse) const { return m_TSE < tse.m_TSE; }

    CScope& GetScope(void) const { return m_Scope.GetScope(); }
    const CTSE_Info& x_GetTSE_Info(void) const;
    // Dereferences the lock without a test of its own, so the handle must not be empty.
    CTSE_ScopeInfo& x_GetScopeInfo(void) const { return *m_TSE; }
    // Gives a reference to the handle's own member, which ends with the handle and is emptied by
    // Reset; copy the lock to hold the record longer.
    const TTSE_ScopeUserLock& x_GetLock(void) const { return m_TSE; }

    CConstRef<CBlobId> GetBlobId(void) const;
    CDataLoader* GetDataLoader(void) const;
    size_t GetUsedMemory(void) const;
    bool Blob_IsSuppressedTemp(void) const;
    bool Blob_IsSuppressedPerm(void) const;
    bool Blob_IsSuppressed(void) const;
    bool Blob_IsDead(void) const;
    bool OrderedBefore(const CTSE_Handle& tse) const;
    bool CanBeEdited(void) const;
    bool AddUsedTSE(const CTSE_Handle& tse) const;

    CConstRef<CSeq_entry> GetCompleteTSE(void) const;
    CConstRef<CSeq_entry> GetTSECore(void) const;
    CSeq_entry_Handle GetTopLevelEntry(void) const;
    CBioseq_Handle GetBioseqHandle(const CSeq_id_Handle& id) const;
    CBioseq_Handle GetBioseqHandle(const CSeq_id& id) const;

    // features of this entry by their own id (the first or all)
    CSeq_feat_Handle GetFeatureWithId(CSeqFeatData_Base::E_Choice type, int id) const;
    CSeq_feat_Handle GetFeatureWithId(CSeqFeatData_Base::E_Choice type,
                                      const std::string& id) const;
    CSeq_feat_Handle GetFeatureWithId(CSeqFeatData_Base::E_Choice type,
                                      const CObject_id& id) const;
    // The enum type of the first argument chooses between lookup by feature type and by subtype. A
    // plain integer converts to neither, so a call has to pass a value of the right enum.
    CSeq_feat_Handle GetFeatureWithId(CSeqFeatData::ESubtype subtype, int id) const;
    CSeq_feat_Handle GetFeatureWithId(CSeqFeatData::ESubtype subtype,
                                      const std::string& id) const;
    CSeq_feat_Handle GetFeatureWithId(CSeqFeatData::ESubtype subtype,
                                      const CObject_id& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithId(CSeqFeatData_Base::E_Choice type,
                                                    int id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithId(CSeqFeatData_Base::E_Choice type,
                                                    const std::string& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithId(CSeqFeatData_Base::E_Choice type,
                                                    const CObject_id& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithId(CSeqFeatData::ESubtype subtype,
                                                    int id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithId(CSeqFeatData::ESubtype subtype,
                                                    const std::string& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithId(CSeqFeatData::ESubtype subtype,
                                                    const CObject_id& id) const;
    // features that refer to the id through a cross-reference
    std::vector<CSeq_feat_Handle> GetFeaturesWithXref(CSeqFeatData_Base::E_Choice type,
                                                      int id) const;
    // Unlike the lookups by a feature's own id, those by cross-reference come only in the form
    // that returns a vector.
    std::vector<CSeq_feat_Handle> GetFeaturesWithXref(CSeqFeatData_Base::E_Choice type,
                                                      const std::string& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithXref(CSeqFeatData_Base::E_Choice type,
                                                      const CObject_id& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithXref(CSeqFeatData::ESubtype subtype,
                                                      int id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithXref(CSeqFeatData::ESubtype subtype,
                                                      const std::string& id) const;
    std::vector<CSeq_feat_Handle> GetFeaturesWithXref(CSeqFeatData::ESubtype subtype,
                                                      const CObject_id& id) const;
    // genes by locus, or (tag true) by locus tag
    CSeq_feat_Handle GetGeneWithLocus(const std::string& locus, bool tag) const;
    std::vector<CSeq_feat_Handle> GetGenesWithLocus(const std::string& locus, bool tag) const;
    CSeq_feat_Handle GetGeneByRef(const CGene_ref& ref) const;
    std::vector<CSeq_feat_Handle> GetGenesByRef(const CGene_ref& ref) const;

    // These three take raw pointers and so receive no ownership: the annotation objects must stay
    // alive at least for the call.
    CSeq_feat_Handle x_MakeHandle(CAnnotObject_Info* info) const;
    CSeq_feat_Handle x_MakeHandle(const std::vector<CAnnotObject_Info*>& infos) const;
    std::vector<CSeq_feat_Handle> x_MakeHandles(const std::vector<CAnnotObject_Info*>& infos) const;

private:
    // Declared before m_TSE, so it is initialised first and destroyed last, the same order that
    // Reset keeps.
    CHeapScope         m_Scope;
    TTSE_ScopeUserLock m_TSE;
};

} // namespace objects
} // namespace vorn

#endif
