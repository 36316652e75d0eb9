/*
 * Holds the state with which a scope resolves sequence ids, finds annotations and edits entries
 * over several data sources. A lookup by id works on an entry of the id cache, and the search
 * behind it descends from the priority tree through its nodes to the record of one data source.
 * Annotation searches produce match sets that can be cached and are then turned into lists of
 * handles for the caller. Both kinds of lookup share the configuration lock, which keeps sources
 * and entries in place for readers while edits and cache invalidation hold it for writing.
 */
#ifndef OBJMGR_IMPL___SCOPE_IMPL__HPP
#define OBJMGR_IMPL___SCOPE_IMPL__HPP

/// @file scope_impl.hpp
/// The implementation shared by a scope and its heap twin.
///
/// Lock order, outermost first:
///   1. m_ConfigLock (writers first; a re-entrant read passes a waiting
///      writer; its writer may take it again).  Held for reading across a
///      whole id resolution, loader calls included; for writing during
///      configuration changes and edits.
///   2. the once-only slot mutexes lent by m_InitMutexPool, then
///      m_IdCacheMutex (only to find or insert an entry);
///   3. the object manager's m_RegistryMutex, then its m_ScopesMutex;
///   4. the locks of the data-source records (scope_info.hpp);
///   5. the locks of the data sources (data_source.hpp).
/// Handles and CTSE_LockSet take no locks.

#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/priority.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/scope.hpp>
#include <util/mutex_pool.hpp>
#include <corelib/vornmtx.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CScope;
class CSeq_loc;
class CBioseq;
class CBioseq_set;
class CSeq_annot;
class CSeq_entry;
class IScopeTransaction_Impl;

// Many x_ methods are public here, so other classes can call them directly. Such a caller takes
// over the duty of holding the locks the method counts on, in the order given at the top.
class CScope_Impl : public CObject
{
public:
    typedef int TPriority;
    typedef std::vector<CSeq_id_Handle> TIds;
    typedef std::vector<CBioseq_Handle> TBioseqHandles;
    // One record per data source. Key and value are both counted references, so a source and its
    // record stay alive at least as long as their element of the map.
    typedef std::map<CRef<CDataSource>, CRef<CDataSource_ScopeInfo> > TDSMap;
    // A std::map leaves its elements in place when others are inserted, so references to an entry
    // stay good after m_IdCacheMutex is released. Erasing the entry ends that, which is why
    // erasure needs more protection than the mutex gives.
    typedef std::map<CSeq_id_Handle, SSeq_id_ScopeInfo> TSeq_idMap;
    typedef std::vector<TGi> TGIs;
    typedef std::vector<std::string> TLabels;
    typedef std::vector<int> TTaxIds;
    typedef std::vector<TSeqPos> TSequenceLengths;
    typedef std::vector<CSeq_inst::TMol> TSequenceTypes;
    // Also the result type for sequence hashes, since both are plain int values.
    typedef std::vector<int> TSequenceStates;
    typedef int TGetFlags;

    enum {
        // The low eight bits of a get flag select the kind of lookup, and modifiers lie above
        // them. For a flag of 0x102, masking with 0xff gives 2, while testing 0x100 shows the
        // modifier. Comparing an unmasked flag with a plain lookup value would fail as soon as a
        // modifier is set.
        fGetBioseq_FlagMask = 0xff,
        fGetBioseq_NoTSELock = 0x100
    };

    explicit CScope_Impl(CObjectManager& objmgr);
    virtual ~CScope_Impl(void);

    // Dereferences m_OwnerScope with no test for null, so an owner must have been set through
    // x_SetOwnerScope() before anything asks for the scope.
    CScope& GetScope(void) const { return *m_OwnerScope; }
    // Needs the reference in m_ObjectManager to be set, so call it only while the scope is
    // attached to a manager.
    CObjectManager& GetObjectManager(void) const { return *m_ObjectManager; }
    void x_SetOwnerScope(CScope* scope) { m_OwnerScope = scope; }
    void x_AttachToOM(CObjectManager& objmgr);
    void x_DetachFromOM(void);

    // data sources
    CRef<CDataSource_ScopeInfo> x_GetDSInfo(CDataSource& ds);
    void AddDefaults(TPriority priority);
    void AddDataLoader(const std::string& loader_name, TPriority priority);
    void AddScope(CScope_Impl& scope, TPriority priority);
    CRef<CDataSource_ScopeInfo> AddDS(CRef<CDataSource> ds, TPriority priority);
    // The place is given by an existing record, ds2, instead of a number. A new source can thus
    // come right ahead of one that shares its priority with others, which a number alone could not
    // express.
    CRef<CDataSource_ScopeInfo> AddDSBefore(CRef<CDataSource> ds,
                                            CRef<CDataSource_ScopeInfo> ds2,
                                            const CTSE_ScopeInfo* replaced_tse = 0);
    CRef<CDataSource_ScopeInfo> GetEditDataSource(CDataSource_ScopeInfo& src_ds,
                                                  const CTSE_ScopeInfo* replaced_tse = 0);
    CRef<CDataSource_ScopeInfo> GetEditDS(TPriority priority);
    CRef<CDataSource_ScopeInfo> GetConstDS(TPriority priority);
    // The result is a plain pointer and carries no reference. A caller that keeps it beyond the
    // time the scope holds the source must take a reference of its own.
    CDataSource* GetFirstLoaderSource(void);
    void RemoveDataLoader(const std::string& loader_name, int action);

    // editing: an entry that cannot be edited is replaced in this scope by
    // an editable copy, once
    CTSE_Handle GetEditHandle(const CTSE_Handle& tse);
    // The piece is reached through an entry that may have been replaced by its editable copy.
    // Continue with the returned handle, because the handle passed in may still refer to the piece
    // in the old entry.
    CSeq_annot_EditHandle GetEditHandle(const CSeq_annot_Handle& h);
    CBioseq_EditHandle GetEditHandle(const CBioseq_Handle& h);
    CSeq_entry_EditHandle GetEditHandle(const CSeq_entry_Handle& h);
    CBioseq_set_EditHandle GetEditHandle(const CBioseq_set_Handle& h);

    // structural edits of editable entries; each takes m_ConfigLock for
    // writing, after the handle checks and any loading
    CSeq_annot_EditHandle AttachAnnot(const CSeq_entry_EditHandle& entry,
                                      CRef<CSeq_annot_Info> annot);
    CSeq_annot_EditHandle AttachAnnot(const CSeq_entry_EditHandle& entry, CSeq_annot& annot);
    CSeq_annot_EditHandle AttachAnnot(const CSeq_entry_EditHandle& entry,
                                      const CSeq_annot_EditHandle& annot);
    void RemoveAnnot(const CSeq_annot_EditHandle& annot);
    CSeq_entry_EditHandle AttachEntry(const CBioseq_set_EditHandle& seqset,
                                      CRef<CSeq_entry_Info> entry, int index);
    CSeq_entry_EditHandle AttachEntry(const CBioseq_set_EditHandle& seqset,
                                      CSeq_entry& entry, int index);
    CSeq_entry_EditHandle AttachEntry(const CBioseq_set_EditHandle& seqset,
                                      const CSeq_entry_EditHandle& entry, int index);
    CBioseq_EditHandle SelectSeq(const CSeq_entry_EditHandle& entry, CRef<CBioseq_Info> seq);
    CBioseq_EditHandle SelectSeq(const CSeq_entry_EditHandle& entry, CBioseq& seq);
    CBioseq_EditHandle SelectSeq(const CSeq_entry_EditHandle& entry,
                                 const CBioseq_EditHandle& seq);
    CBioseq_set_EditHandle SelectSet(const CSeq_entry_EditHandle& entry,
                                     CRef<CBioseq_set_Info> seqset);
    CBioseq_set_EditHandle SelectSet(const CSeq_entry_EditHandle& entry, CBioseq_set& seqset);
    CBioseq_set_EditHandle SelectSet(const CSeq_entry_EditHandle& entry,
                                     const CBioseq_set_EditHandle& seqset);
    void SelectNone(const CSeq_entry_EditHandle& entry);
    void RemoveEntry(const CSeq_entry_EditHandle& entry);
    void RemoveBioseq(const CBioseq_EditHandle& seq);
    void RemoveBioseq_set(const CBioseq_set_EditHandle& seqset);
    void x_PopulateBioseq_HandleSet(const CSeq_entry_Handle& tse,
                                    std::vector<CBioseq_Handle>& handles,
                                    CSeq_inst_Base::EMol filter, int level);

    // transactions; the scope keeps a plain pointer to its current one
    IScopeTransaction_Impl& CreateTransaction(void);
    IScopeTransaction_Impl& GetTransaction(void);
    // The pointer stored is not counted, so a transaction has to be replaced or cleared here
    // before it is destroyed; otherwise IsTransactionActive() would still answer true for a dead
    // object.
    void SetActiveTransaction(IScopeTransaction_Impl* transaction);
    bool IsTransactionActive(void) const { return m_ActiveTransaction != 0; }

    // entries
    typedef CScope::TExist TExist;
    // The public calls use this type, while the x_Get..._Lock() helpers below take the same choice
    // as a plain int.
    typedef CScope::TMissing TMissing;
    CSeq_entry_Handle AddSeq_entry(CSeq_entry& entry, TPriority priority, TExist action);
    // The Shared forms take their object as const, whereas the plain forms take a reference
    // through which the object can be changed.
    CSeq_entry_Handle AddSharedSeq_entry(const CSeq_entry& entry, TPriority priority,
                                         TExist action);
    CBioseq_Handle AddBioseq(CBioseq& bioseq, TPriority priority, TExist action);
    CBioseq_Handle AddSharedBioseq(const CBioseq& bioseq, TPriority priority,
                                   TExist action);
    CSeq_annot_Handle AddSeq_annot(CSeq_annot& annot, TPriority priority, TExist action);
    CSeq_annot_Handle AddSharedSeq_annot(const CSeq_annot& annot, TPriority priority,
                                         TExist action);
    CSeq_entry_Handle GetSeq_entryHandle(const CSeq_entry& entry, TMissing missing);
    CSeq_annot_Handle GetSeq_annotHandle(const CSeq_annot& annot, TMissing missing);
    CBioseq_set_Handle GetBioseq_setHandle(const CBioseq_set& seqset, TMissing missing);
    CSeq_feat_Handle GetSeq_featHandle(const CSeq_feat& feat, TMissing missing);
    CBioseq_Handle GetBioseqHandle(const CBioseq& bioseq, TMissing missing);
    CSeq_entry_Handle GetSeq_entryHandle(const CTSE_Handle& tse);
    CSeq_entry_Handle GetSeq_entryHandle(CDataLoader* loader, const CBlobIdKey& blob_id,
                                         int missing);
    void RemoveTopLevelSeqEntry(const CTSE_Handle& tse);
    void RemoveTopLevelBioseq(const CBioseq_Handle& seq);
    void RemoveTopLevelBioseq_set(const CBioseq_set_Handle& seqset);
    void RemoveTopLevelAnnot(const CSeq_annot_Handle& annot);
    // The entries come back through tses as handles, so they remain locked for as long as the
    // caller keeps the vector's elements.
    void GetAllTSEs(std::vector<CSeq_entry_Handle>& tses, int kind);

    // history
    void ResetHistory(int action);
    void RemoveFromHistory(const CTSE_Handle& tse);
    // The record is passed as a counted reference by value, so it lives until the call returns
    // even when the scope's own reference to it is dropped on the way.
    void x_RemoveFromHistory(CRef<CTSE_ScopeInfo> tse_info, int action);
    void ResetDataAndHistory(void);
    void ResetScope(void);

    // resolution
    CBioseq_Handle GetBioseqHandle(const CSeq_id_Handle& id, int get_flag);
    CBioseq_Handle GetBioseqHandle(const CBioseq_Info& seq, const CTSE_Handle& tse);
    CBioseq_Handle GetBioseqHandle(const CSeq_loc& loc, int get_flag);
    // Both the id and the entry are given, so the question is limited to that one entry and the
    // priorities of the data sources play no part.
    CBioseq_Handle GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                          const CTSE_Handle& tse);
    bool IsSameBioseq(const CSeq_id_Handle& id1, const CSeq_id_Handle& id2,
                      int get_flag);
    TBioseqHandles GetBioseqHandles(const TIds& ids);
    CConstRef<CSynonymsSet> GetSynonyms(const CSeq_id_Handle& id, int get_flag);
    CConstRef<CSynonymsSet> GetSynonyms(const CBioseq_Handle& bh);

    // id questions
    TIds GetIds(const CSeq_id_Handle& idh, TGetFlags flags);
    CSeq_id_Handle GetAccVer(const CSeq_id_Handle& idh, TGetFlags flags);
    TGi GetGi(const CSeq_id_Handle& idh, TGetFlags flags);
    std::string GetLabel(const CSeq_id_Handle& idh, TGetFlags flags);
    int GetTaxId(const CSeq_id_Handle& idh, TGetFlags flags);
    TSeqPos GetSequenceLength(const CSeq_id_Handle& idh, TGetFlags flags);
    CSeq_inst::TMol GetSequenceType(const CSeq_id_Handle& idh, TGetFlags flags);
    int GetSequenceState(const CSeq_id_Handle& idh, TGetFlags flags);
    int GetSequenceHash(const CSeq_id_Handle& idh, TGetFlags flags);
    // The bulk calls return bare values with no ids beside them, so an answer can be matched to
    // its request only by position. Keep ret and idhs parallel, also for ids that have no answer.
    void GetAccVers(TIds& ret, const TIds& idhs, TGetFlags flags);
    void GetGis(TGIs& ret, const TIds& idhs, TGetFlags flags);
    void GetLabels(TLabels& ret, const TIds& idhs, TGetFlags flags);
    void GetTaxIds(TTaxIds& ret, const TIds& idhs, TGetFlags flags);
    void GetSequenceLengths(TSequenceLengths& ret, const TIds& idhs, TGetFlags flags);
    void GetSequenceTypes(TSequenceTypes& ret, const TIds& idhs, TGetFlags flags);
    void GetSequenceStates(TSequenceStates& ret, const TIds& idhs, TGetFlags flags);
    // Uses the vector type of the states for hashes; the two kinds of int are told apart only by
    // the call that filled them.
    void GetSequenceHashes(TSequenceStates& ret, const TIds& idhs, TGetFlags flags);

    // the entries that hold annotations on a sequence, with the id they
    // hold them under
    typedef std::vector<std::pair<CTSE_Handle, CSeq_id_Handle>> TTSE_LockMatchSet;
    // The form in which matches are cached. It is kept apart from TTSE_LockMatchSet because that
    // one is made of entry handles, and handles stored inside a cache would hold their entries
    // locked. x_LockMatchSet() turns this form into the other.
    typedef CBioseq_ScopeInfo::TTSE_MatchSet TTSE_MatchSet;
    void GetTSESetWithAnnots(const CBioseq_Handle& bh, TTSE_LockMatchSet& lock,
                             const SAnnotSelector& sel);
    void GetTSESetWithAnnots(const CSeq_id_Handle& idh, TTSE_LockMatchSet& lock,
                             const SAnnotSelector& sel);
    // Without a selector the search depends on nothing but the sequence, so its result can be
    // reused for later callers. The forms with a selector may give a different set for each
    // selector.
    void GetTSESetWithAnnots(const CBioseq_Handle& bh, TTSE_LockMatchSet& lock);
    void GetTSESetWithAnnots(const CSeq_id_Handle& idh, TTSE_LockMatchSet& lock);

    // cache invalidation (under m_ConfigLock held for writing)
    void x_ClearCacheOnNewDS(void);
    // Takes the sequence ids and the annotation ids as separate lists, since new sequences affect
    // what an id resolves to and new annotations affect the cached match sets. Readers hold the
    // configuration lock across a whole resolution, so with the write lock held no resolution is
    // halfway through when entries are cleared.
    void x_ClearCacheOnNewData(const TIds& seq_ids, const TIds& annot_ids);
    void x_ClearCacheOnNewData(const CTSE_Info& tse);
    void x_ClearCacheOnNewData(const CTSE_Info& tse, const CSeq_entry_Info& entry);
    void x_ClearCacheOnNewData(const CTSE_Info& tse, const CSeq_id_Handle& id);
    void x_ClearCacheOnNewAnnot(const CTSE_Info& tse);
    void x_ClearCacheOnRemoveAnnot(const CTSE_Info& tse);
    void x_ClearAnnotCache(void);
    // Concerns an entry that gives way to its editable copy: what was cached for the old entry
    // must not be handed out once the copy has taken its place.
    void x_ClearCacheOnEdit(const CTSE_ScopeInfo& replaced_tse);
    void x_ClearCacheOnRemoveData(const CTSE_Info* old_tse);
    // Needs the id as well as the sequence's record, because an id is cached under its own key
    // while the record holds what is shared by the ids of the sequence.
    void x_ClearCacheOnRemoveSeqId(const CSeq_id_Handle& id, CBioseq_ScopeInfo& seq_info);
    void x_ReportNewDataConflict(const CSeq_id_Handle* conflict_id);

    // the id cache and the search
    SSeq_id_ScopeInfo& x_GetSeq_id_Info(const CSeq_id_Handle& id);
    // Returns a pointer so that absence can be reported. x_GetSeq_id_Info() returns a reference
    // and therefore needs an entry to exist, inserting one if there is none.
    SSeq_id_ScopeInfo* x_FindSeq_id_Info(const CSeq_id_Handle& id);
    SSeqMatch_Scope x_FindBioseqInfo(const CPriorityTree& tree,
                                     const CSeq_id_Handle& idh, int get_flag);
    // Joins the other two overloads: a subtree node leads back to the tree form and a leaf node to
    // the data source form, so nested trees are searched by recursion.
    SSeqMatch_Scope x_FindBioseqInfo(const CPriorityNode& node,
                                     const CSeq_id_Handle& idh, int get_flag);
    SSeqMatch_Scope x_FindBioseqInfo(CDataSource_ScopeInfo& ds_info,
                                     const CSeq_id_Handle& idh, int get_flag);
    // Delivers its result through id_info and match instead of a return value. The caller supplies
    // the cache entry, so the entry must be found or inserted before the search starts.
    void x_ResolveSeq_id(SSeq_id_ScopeInfo& id_info, const CSeq_id_Handle& idh,
                         int get_flag, SSeqMatch_Scope& match);
    CRef<CBioseq_ScopeInfo> x_InitBioseq_Info(SSeq_id_ScopeInfo& info,
                                              const CSeq_id_Handle& idh,
                                              int get_flag, SSeqMatch_Scope& match);
    bool x_InitBioseq_Info(SSeq_id_ScopeInfo& info, CBioseq_ScopeInfo& bioseq_info);
    // The returned reference is the sequence's record, while match carries the details of where
    // the search found it. Callers that need both should pass match on and not search again.
    CRef<CBioseq_ScopeInfo> x_GetBioseq_Info(const CSeq_id_Handle& id, int get_flag,
                                             SSeqMatch_Scope& match);
    CRef<CBioseq_ScopeInfo> x_FindBioseq_Info(const CSeq_id_Handle& id, int get_flag,
                                              SSeqMatch_Scope& match);
    // The handles in lock serve the present caller, and save_match receives the same matches in
    // the form a cache slot can keep. It is a pointer, as is sel, because a search may do without
    // either.
    void x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                               CBioseq_ScopeInfo& binfo, const SAnnotSelector* sel);
    // Takes the whole map element, not just its value, since the key is the id to search for when
    // no sequence record is at hand.
    void x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                               TSeq_idMap::value_type& info, const SAnnotSelector* sel);
    void x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, CBioseq_ScopeInfo& binfo);
    void x_GetTSESetWithAnnots(TTSE_LockMatchSet& lock, TSeq_idMap::value_type& info);
    void x_GetTSESetWithBioseqAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                                     CBioseq_ScopeInfo& binfo, const SAnnotSelector* sel);
    void x_GetTSESetWithBioseqAnnots(TTSE_LockMatchSet& lock, CBioseq_ScopeInfo& binfo,
                                     const SAnnotSelector* sel);
    // The ids come as a set, so an id listed twice is searched once. binfo is a pointer here,
    // unlike in the search for a sequence's own annotations, so the call can be made for ids
    // without a sequence record.
    void x_GetTSESetWithOrphanAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                                     const std::set<CSeq_id_Handle>& ids,
                                     CBioseq_ScopeInfo* binfo, const SAnnotSelector* sel);
    // The matches in add are in the data source's type of the same name, not the one declared in
    // this class. ds_info is needed to turn the source's entry locks into handles that belong to
    // this scope.
    void x_AddTSESetWithAnnots(TTSE_LockMatchSet& lock, TTSE_MatchSet* save_match,
                               const CDataSource::TTSE_LockMatchSet& add,
                               CDataSource_ScopeInfo& ds_info);
    // Cached matches hold no handles, so this step has to come before the entries are used: it
    // locks them for the caller and puts the handles in lock.
    void x_LockMatchSet(TTSE_LockMatchSet& lock, const TTSE_MatchSet& match);
    /// The search run into the slot's cache unless the cache is current.
    void x_CachedTSESet(TTSE_LockMatchSet& lock,
                        CInitMutex<CBioseq_ScopeInfo::SAnnotSetCache>& slot,
                        const std::function<void(TTSE_MatchSet&)>& search);
    // Gives the key together with the value, so code that receives the entry also has the id it
    // belongs to. The reference follows the same rule as the map: it is good until the entry is
    // erased.
    TSeq_idMap::value_type& x_GetIdCacheEntry(const CSeq_id_Handle& id);
    CSeq_annot_EditHandle x_AttachAnnot(const CSeq_entry_EditHandle& entry,
                                        CRef<CSeq_annot_Info> annot);
    CSeq_annot_EditHandle x_AttachAnnot(const CSeq_entry_EditHandle& entry,
                                        const CSeq_annot_EditHandle& annot);
    CSeq_entry_EditHandle x_AttachEntry(const CBioseq_set_EditHandle& seqset,
                                        CRef<CSeq_entry_Info> entry, int index);
    CSeq_entry_EditHandle x_AttachEntry(const CBioseq_set_EditHandle& seqset,
                                        const CSeq_entry_EditHandle& entry, int index);
    CBioseq_EditHandle x_SelectSeq(const CSeq_entry_EditHandle& entry, CRef<CBioseq_Info> seq);
    CBioseq_EditHandle x_SelectSeq(const CSeq_entry_EditHandle& entry,
                                   const CBioseq_EditHandle& seq);
    CBioseq_set_EditHandle x_SelectSet(const CSeq_entry_EditHandle& entry,
                                       CRef<CBioseq_set_Info> seqset);
    CBioseq_set_EditHandle x_SelectSet(const CSeq_entry_EditHandle& entry,
                                       const CBioseq_set_EditHandle& seqset);
    CBioseq_Handle x_GetBioseqHandle(const CBioseq_Info& seq, const CTSE_Handle& tse);
    CBioseq_Handle x_GetBioseqHandleFromTSE(const CSeq_id_Handle& id,
                                            const CTSE_Handle& tse);
    CConstRef<CSynonymsSet> x_GetSynonyms(CBioseq_ScopeInfo& info);
    /// A found handle without a requested id takes its access id.
    void x_UpdateHandleSeq_id(CBioseq_Handle& bh) const;
    void x_AddSynonym(const CSeq_id_Handle& idh, CSynonymsSet& syn_set,
                      CBioseq_ScopeInfo& info);
    // Works on count ids beginning at index from, so a long request can be handled in portions.
    // With from 100 and count 50 the portion covers indexes 100 to 149, and ret needs room for the
    // last of them.
    void x_GetBioseqHandlesSorted(const TIds& ids, size_t from, size_t count,
                                  TBioseqHandles& ret);

    // finding objects already in the scope (under m_ConfigLock)
    TTSE_ScopeUserLock x_GetTSE_Lock(const CSeq_entry& tse, int missing);
    CDataSource_ScopeInfo::TEntryInfoLock x_GetSeq_entry_Lock(const CSeq_entry& entry,
                                                              int missing);
    CDataSource_ScopeInfo::TAnnotInfoLock x_GetSeq_annot_Lock(const CSeq_annot& annot,
                                                              int missing);
    CDataSource_ScopeInfo::TSetInfoLock x_GetBioseq_set_Lock(const CBioseq_set& seqset,
                                                             int missing);
    CDataSource_ScopeInfo::TBioseqInfoLock x_GetBioseq_Lock(const CBioseq& bioseq,
                                                            int missing);
    // Starts from a lock of the data source and needs ds to find the scope's record of the entry.
    // The overload below starts from that record and needs no source.
    TTSE_ScopeUserLock x_GetTSE_Lock(const CTSE_Lock& lock, CDataSource_ScopeInfo& ds);
    TTSE_ScopeUserLock x_GetTSE_Lock(const CTSE_ScopeInfo& info);
    // Wraps a bare sequence in an entry, so that it can be added by the path used for complete
    // entries; sets and annotations get the same treatment below. x_IsDummyTSE() is the
    // counterpart that recognizes such a wrapper around a given object.
    CRef<CSeq_entry> x_MakeDummyTSE(CBioseq& seq) const;
    CRef<CSeq_entry> x_MakeDummyTSE(CBioseq_set& seqset) const;
    CRef<CSeq_entry> x_MakeDummyTSE(CSeq_annot& annot) const;
    bool x_IsDummyTSE(const CTSE_Info& tse, const CBioseq_Info& seq) const;
    bool x_IsDummyTSE(const CTSE_Info& tse, const CBioseq_set_Info& seqset) const;
    bool x_IsDummyTSE(const CTSE_Info& tse, const CSeq_annot_Info& annot) const;

    // Whoever takes this lock from outside is bound by the same order: it comes first, before slot
    // mutexes and before the locks of records and sources.
    CRWLock& GetConfigLock(void) { return m_ConfigLock; }
    int GetBioseqGeneration(void) const { return m_BioseqGeneration.load(); }
    int GetAnnotGeneration(void) const { return m_AnnotGeneration.load(); }
    size_t x_GetIdCacheSize(void) const;

private:
    CScope_Impl(const CScope_Impl&) = delete;
    CScope_Impl& operator=(const CScope_Impl&) = delete;

    // TLock appears only in the return type, so the compiler cannot deduce it and a caller must
    // name it, as in x_FindInScope<TLock>(find). TFind follows from the argument.
    template<class TLock, class TFind>
    TLock x_FindInScope(TFind find);
    // The record comes by value, which keeps it alive through the whole call even after its
    // element in m_DataSourceInfos is erased.
    void x_DetachDS(CRef<CDataSource_ScopeInfo> ds_info);
    // The data source has been chosen by the time this is called, so it takes a record where the
    // public forms take a priority.
    CSeq_annot_Handle x_AddSeq_annot(CSeq_annot& annot,
                                     CRef<CDataSource_ScopeInfo> ds_info);

    // Not owned and not counted; the owner must outlive its use here or reset the pointer through
    // x_SetOwnerScope().
    CScope*                    m_OwnerScope;
    CRef<CObjectManager>       m_ObjectManager;
    // Gives the search order, while m_DataSourceInfos finds a record by its source. Both refer to
    // the same records, so adding or removing a source has to update the two together under the
    // write lock.
    CPriorityTree              m_DataSourceTree;
    TDSMap                     m_DataSourceInfos;
    // Declared before m_IdCache and so destroyed after it: the slots in the cache are gone before
    // the pool that lends them mutexes. Keep this order when adding members.
    CInitMutexPool             m_InitMutexPool;
    // Reading within reading and writing within writing are allowed. Asking for the write lock
    // while holding only the read lock is not among these cases, so release the read lock first
    // and check again afterwards what was learned under it.
    CRWLock                    m_ConfigLock;
    TSeq_idMap                 m_IdCache;
    // Mutable so that const methods can lock it too. It covers the structure of the map and not
    // the contents of an entry, which have their own slot mutexes.
    mutable CFastMutex         m_IdCacheMutex;
    IScopeTransaction_Impl*    m_ActiveTransaction;
    // Atomic, as is the counter below, so the inline getters can read the values without taking a
    // lock.
    std::atomic<int>           m_BioseqGeneration;
    std::atomic<int>           m_AnnotGeneration;
};

} // namespace objects
} // namespace vorn

#endif
