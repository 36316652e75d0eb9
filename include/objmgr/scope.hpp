/*
 * Gives the user one object through which to add sequence data, look it up and edit it. Data
 * enters through the Add calls, from registered loaders, other scopes or the caller's own objects,
 * each with a priority. Lookups then return handles, found by id, by data object or by blob, and
 * edit handles are obtained from those. Questions about ids come singly and in bulk and share one
 * set of flags. The state sits in a counted CScope_Impl, which m_ScopeImpl refers to.
 */
#ifndef OBJMGR___SCOPE__HPP
#define OBJMGR___SCOPE__HPP

/// @file scope.hpp
/// A user's view of sequence data: data sources by priority, the entries
/// added to it, and its caches.

#include <objmgr/object_manager.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/tse_handle.hpp>
#include <objmgr/scope_transaction.hpp>
#include <objects/seq/Seq_inst.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CScope_Impl;
class CSynonymsSet;
class CSeq_loc;
class CBioseq;
class CSeq_annot;

class CScope : public CObject
{
public:
    typedef int TPriority;
    enum EPriority {
        // Same value as CObjectManager::kPriority_Default. Both priority types are int, so the two
        // constants are interchangeable in calls.
        kPriority_Default = -1
    };
    // Sets how far a lookup by id may go. GetBioseqHandle defaults to eGetBioseq_LoadIfNeeded, the
    // widest choice, which may bring in data; pass one of the others where loading is unwanted.
    enum EGetBioseqFlag {
        eGetBioseq_ResolvedOnly,
        eGetBioseq_LoadedOnly,
        eGetBioseq_LoadIfNeeded
    };
    // The lookups by data object default to throwing. A caller that passes eMissing_ReturnNull has
    // to test the handle before using it.
    enum EMissing {
        eMissing_ThrowException,
        eMissing_ReturnNull
    };
    enum EExist {
        eExist_ThrowException,
        eExist_ReturnExisting
    };
    /// Any value but eMissing_ReturnNull throws, any but
    /// eExist_ThrowException returns the object already there.
    typedef int TMissing;
    typedef int TExist;
    // The default differs by call: ResetHistory keeps locked entries, while RemoveDataLoader
    // throws on them.
    enum EActionIfLocked {
        eLocked_Keep,
        eLocked_Throw,
        eLocked_Remove
    };
    // The single value offers no choice; it selects the second overload of ResetDataAndHistory and
    // makes the wider effect visible at the call.
    enum ERemoveDataLoaders {
        eDropDataLoaders
    };
    enum ETSEKind {
        eTSEKind_AddedOnly,
        eTSEKind_All
    };
    // Bits to be combined. fThrowIfMissing is 2 | 4 = 6, so testing flags & fThrowIfMissing for
    // nonzero is true when either throw bit is set; requiring both means comparing the result with
    // 6.
    enum EGetFlags {
        fAskDataSources  = 1,
        fThrowIfNotFound = 2,
        fThrowIfNoData   = 4,
        fThrowIfMissing  = fThrowIfNotFound | fThrowIfNoData,
        fNoRecompute     = 8
    };
    // An int, because combining enumerators with | yields an int, which does not convert back to
    // EGetFlags.
    typedef int TGetFlags;
    // The same type as TSeq_id_Handles, so the compiler cannot tell them apart. TIds holds the ids
    // found for one id, TSeq_id_Handles the separate ids of a bulk request.
    typedef std::vector<CSeq_id_Handle> TIds;
    typedef std::vector<CSeq_id_Handle> TSeq_id_Handles;
    typedef std::vector<CBioseq_Handle> TBioseqHandles;
    typedef std::vector<TGi> TGIs;
    typedef std::vector<std::string> TLabels;
    typedef std::vector<int> TTaxIds;
    typedef std::vector<TSeqPos> TSequenceLengths;
    typedef std::vector<CSeq_inst::TMol> TSequenceTypes;
    typedef std::vector<int> TSequenceStates;
    typedef std::vector<int> TSequenceHashes;

    explicit CScope(CObjectManager& objmgr);
    virtual ~CScope(void);

    CObjectManager& GetObjectManager(void);
    void UpdateAnnotIndex(void);

    // bioseq handles by id
    CBioseq_Handle GetBioseqHandle(const CSeq_id_Handle& id,
                                   EGetBioseqFlag get_flag = eGetBioseq_LoadIfNeeded);
    CBioseq_Handle GetBioseqHandle(const CSeq_id& id,
                                   EGetBioseqFlag get_flag = eGetBioseq_LoadIfNeeded);
    CBioseq_Handle GetBioseqHandle(const CSeq_loc& loc);
    TBioseqHandles GetBioseqHandles(const TSeq_id_Handles& ids);
    // Unlike GetBioseqHandle it has no default flag: the caller must decide whether the comparison
    // may load data.
    bool IsSameBioseq(const CSeq_id_Handle& id1, const CSeq_id_Handle& id2,
                      EGetBioseqFlag get_flag);

    // handles by data object
    CBioseq_Handle GetBioseqHandle(const CBioseq& bioseq,
                                   EMissing action = eMissing_ThrowException);
    CSeq_entry_Handle GetSeq_entryHandle(const CSeq_entry& entry,
                                         EMissing action = eMissing_ThrowException);
    CSeq_annot_Handle GetSeq_annotHandle(const CSeq_annot& annot,
                                         EMissing action = eMissing_ThrowException);
    CBioseq_set_Handle GetBioseq_setHandle(const CBioseq_set& seqset,
                                           EMissing action = eMissing_ThrowException);
    CSeq_feat_Handle GetSeq_featHandle(const CSeq_feat& feat,
                                       EMissing action = eMissing_ThrowException);
    // Names the entry by its loader and blob id, for a caller that has neither a data object nor a
    // sequence id at hand.
    CSeq_entry_Handle GetSeq_entryHandle(CDataLoader* loader, const CBlobIdKey& blob_id,
                                         EMissing action = eMissing_ThrowException);
    CTSE_Handle GetTSE_Handle(const CSeq_entry& entry,
                              EMissing action = eMissing_ThrowException);

    // edit handles; the entry is copied for editing when needed
    CBioseq_EditHandle GetEditHandle(const CBioseq_Handle& seq);
    CSeq_entry_EditHandle GetEditHandle(const CSeq_entry_Handle& entry);
    CSeq_annot_EditHandle GetEditHandle(const CSeq_annot_Handle& annot);
    CBioseq_set_EditHandle GetEditHandle(const CBioseq_set_Handle& seqset);
    // edit handles of objects of the scope's own editable entries only
    CSeq_entry_EditHandle GetSeq_entryEditHandle(const CSeq_entry& entry);
    // Takes the data object itself, whereas GetEditHandle starts from a handle and may copy the
    // entry. No action parameter is offered for an object that is not found.
    CSeq_annot_EditHandle GetSeq_annotEditHandle(const CSeq_annot& annot);
    CBioseq_EditHandle GetBioseqEditHandle(const CBioseq& bioseq);
    CBioseq_set_EditHandle GetBioseq_setEditHandle(const CBioseq_set& seqset);
    /// A new transaction nested in the current one, which it replaces.
    CScopeTransaction GetTransaction(void);
    // The eight overloads pair two forms of id with four ways to name the entry: its TSE handle, a
    // bioseq handle, an entry handle or the entry object. None takes an EGetBioseqFlag.
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                          const CTSE_Handle& tse);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id& id, const CTSE_Handle& tse);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                          const CBioseq_Handle& bh);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id& id, const CBioseq_Handle& bh);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                          const CSeq_entry_Handle& seh);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id& id,
                                          const CSeq_entry_Handle& seh);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                          const CSeq_entry& tse);
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id& id, const CSeq_entry& tse);

    // history and removal
    void ResetHistory(EActionIfLocked action = eLocked_Keep);
    void ResetDataAndHistory(void);
    // Chosen by passing eDropDataLoaders; the call without an argument leaves that request out.
    void ResetDataAndHistory(ERemoveDataLoaders remove_data_loaders);
    void RemoveFromHistory(const CTSE_Handle& tse);
    void RemoveFromHistory(const CBioseq_Handle& bioseq);
    void RemoveDataLoader(const std::string& loader_name,
                          EActionIfLocked action = eLocked_Throw);
    void RemoveTopLevelSeqEntry(const CTSE_Handle& entry);
    void RemoveBioseq(const CBioseq_Handle& seq);
    void RemoveSeq_annot(const CSeq_annot_Handle& annot);
    // Without a kind it asks for added entries only; pass eTSEKind_All to include the others.
    void GetAllTSEs(std::vector<CSeq_entry_Handle>& tses,
                    ETSEKind kind = eTSEKind_AddedOnly);

    // id questions
    TIds GetIds(const CSeq_id& id, TGetFlags flags = 0);
    // With the default flags of 0 no throw bit is set, here and in the questions that follow, so
    // check the answer before relying on it.
    TIds GetIds(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    // This and GetGi accept only a handle, while GetIds, GetLabel and the rest also accept a
    // CSeq_id.
    CSeq_id_Handle GetAccVer(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    TGi GetGi(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    std::string GetLabel(const CSeq_id& id, TGetFlags flags = 0);
    std::string GetLabel(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    int GetTaxId(const CSeq_id& id, TGetFlags flags = 0);
    int GetTaxId(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    TSeqPos GetSequenceLength(const CSeq_id& id, TGetFlags flags = 0);
    TSeqPos GetSequenceLength(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    CSeq_inst::TMol GetSequenceType(const CSeq_id& id, TGetFlags flags = 0);
    CSeq_inst::TMol GetSequenceType(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    int GetSequenceState(const CSeq_id& id, TGetFlags flags = 0);
    int GetSequenceState(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    int GetSequenceHash(const CSeq_id& id, TGetFlags flags = 0);
    int GetSequenceHash(const CSeq_id_Handle& idh, TGetFlags flags = 0);
    // The set comes as a counted reference to const: the caller can keep it alive but not change
    // it.
    CConstRef<CSynonymsSet> GetSynonyms(const CSeq_id& id);
    CConstRef<CSynonymsSet> GetSynonyms(const CSeq_id_Handle& id);
    CConstRef<CSynonymsSet> GetSynonyms(const CBioseq_Handle& bh);

    // Each bulk question has two forms: one fills the caller's vector, the other returns a new
    // one. The result elements do not name their ids, so position is the only link: for ids A, B,
    // C, element 1 answers for B.
    void GetAccVers(TSeq_id_Handles* results, const TSeq_id_Handles& ids,
                    TGetFlags flags = 0);
    TSeq_id_Handles GetAccVers(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetGis(TGIs* results, const TSeq_id_Handles& ids, TGetFlags flags = 0);
    TGIs GetGis(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetLabels(TLabels* results, const TSeq_id_Handles& ids, TGetFlags flags = 0);
    TLabels GetLabels(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetTaxIds(TTaxIds* results, const TSeq_id_Handles& ids, TGetFlags flags = 0);
    TTaxIds GetTaxIds(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetSequenceLengths(TSequenceLengths* results, const TSeq_id_Handles& ids,
                            TGetFlags flags = 0);
    TSequenceLengths GetSequenceLengths(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetSequenceTypes(TSequenceTypes* results, const TSeq_id_Handles& ids,
                          TGetFlags flags = 0);
    TSequenceTypes GetSequenceTypes(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetSequenceStates(TSequenceStates* results, const TSeq_id_Handles& ids,
                           TGetFlags flags = 0);
    TSequenceStates GetSequenceStates(const TSeq_id_Handles& ids, TGetFlags flags = 0);
    void GetSequenceHashes(TSequenceHashes* results, const TSeq_id_Handles& ids,
                           TGetFlags flags = 0);
    TSequenceHashes GetSequenceHashes(const TSeq_id_Handles& ids, TGetFlags flags = 0);

    // adding data
    void AddDefaults(TPriority pri = kPriority_Default);
    // The loader is named, not passed, so it has to be registered with the object manager first.
    void AddDataLoader(const std::string& loader_name, TPriority pri = kPriority_Default);
    void AddScope(CScope& scope, TPriority pri = kPriority_Default);
    CSeq_entry_Handle AddTopLevelSeqEntry(CSeq_entry& top_entry,
                                          TPriority pri = kPriority_Default,
                                          EExist action = eExist_ThrowException);
    // The constness of the argument picks the overload. A mutable entry goes to the version above;
    // to reach this one, pass it through a const reference. The same holds for AddBioseq and
    // AddSeq_annot.
    CSeq_entry_Handle AddTopLevelSeqEntry(const CSeq_entry& top_entry,
                                          TPriority pri = kPriority_Default,
                                          EExist action = eExist_ThrowException);
    CBioseq_Handle AddBioseq(CBioseq& bioseq, TPriority pri = kPriority_Default,
                             EExist action = eExist_ThrowException);
    CBioseq_Handle AddBioseq(const CBioseq& bioseq, TPriority pri = kPriority_Default,
                             EExist action = eExist_ThrowException);
    CSeq_annot_Handle AddSeq_annot(CSeq_annot& annot, TPriority pri = kPriority_Default,
                                   EExist action = eExist_ThrowException);
    CSeq_annot_Handle AddSeq_annot(const CSeq_annot& annot,
                                   TPriority pri = kPriority_Default,
                                   EExist action = eExist_ThrowException);

    // Static: these two pick from a list of ids that the caller already has, such as the result of
    // GetIds, and consult no scope.
    static TGi x_GetGi(const TIds& ids);
    static CSeq_id_Handle x_GetAccVer(const TIds& ids);

    // Gives non-const access even from a const scope, so the constness of a CScope does not
    // protect its shared state. m_ScopeImpl must be set.
    CScope_Impl& GetImpl(void) const { return *m_ScopeImpl; }

private:
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

    // Members are destroyed in reverse order of declaration, so this reference is released after
    // m_ScopeImpl. Keep the order of the two when adding fields.
    CRef<CScope>      m_HeapTwin;
    CRef<CScope_Impl> m_ScopeImpl;
};

} // namespace objects
} // namespace vorn

#endif
