/*
 * Finds Bioseqs, Bioseq-sets, annotations and features of one loaded entry through maps kept at
 * its root node. An annotation lookup goes from annotation name to Seq-id to a SIdAnnotObjs
 * record, then by slot number to a CRangeMultimap, which splits its ranges by length class and
 * sorts them by start. Feature ids go by subtype to an integer or a string map, whose values name
 * either a feature or a chunk. The Bioseq, Bioseq-set and feature maps hold plain pointers into
 * the tree, so nodes and maps have to change together. Separate mutexes and atomics cover the
 * state that several threads share.
 */
#ifndef OBJMGR_IMPL___TSE_INFO__HPP
#define OBJMGR_IMPL___TSE_INFO__HPP

/// @file tse_info.hpp
/// The root of the tree of one loaded top-level entry, with its indexes.

#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/edit_saver.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objmgr/blob_id.hpp>
#include <objmgr/annot_name.hpp>
#include <corelib/vornmtx.hpp>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace objects {

class CBioseq_Info;
class CBioseq_set_Info;
class CDataSource;
class CTSE_Info;
class CTSE_Lock;
class CTSE_Split_Info;
class CSeq_annot_SNP_Info;
class CObject_id;

/// Prepared per-object data handed over with a Seq-entry: SNP tables by
/// the Seq-annot they were parsed from.
class CTSE_SetObjectInfo : public CObject
{
public:
    struct SSeq_annot_Info
    {
        // A counted reference, so the table lives at least as long as this record does.
        CRef<CSeq_annot_SNP_Info> m_SNP_annot_Info;
    };
    // Has no members, so in TBioseq_set_InfoMap the keys alone carry information.
    struct SBioseq_set_Info
    {
    };
    // The key is itself a counted reference: a Seq-annot stays alive while the map lists it, and
    // its address cannot be reused by another one in the meantime.
    typedef std::map<CConstRef<CSeq_annot>, SSeq_annot_Info> TSeq_annot_InfoMap;
    typedef std::map<CConstRef<CBioseq_set>, SBioseq_set_Info> TBioseq_set_InfoMap;

    CTSE_SetObjectInfo(void);
    ~CTSE_SetObjectInfo(void);

    TSeq_annot_InfoMap  m_Seq_annot_InfoMap;
    TBioseq_set_InfoMap m_Bioseq_set_InfoMap;
};

/// Ranges of one annotation type on one sequence, grouped by length class
/// so that a search can bound how far back each group starts.
class CRangeMultimap
{
public:
    typedef CRange<TSeqPos> TRange;
    // Sorts by start and then by exclusive end, so [10,20) comes before [10,30), which comes
    // before [11,12). Two ranges are equal for the map when both ends agree, whatever objects they
    // belong to.
    struct SRangeLess
    {
        bool operator()(const TRange& a, const TRange& b) const
        {
            return a.GetFrom() < b.GetFrom() ||
                (a.GetFrom() == b.GetFrom() && a.GetToOpen() < b.GetToOpen());
        }
    };
    // A multimap, because several objects may cover exactly the same range; equal ranges keep the
    // order in which they were inserted.
    typedef std::multimap<TRange, SAnnotObject_Index, SRangeLess> TLevel;
    // Keyed by length class. An entry in class 127 is at most 127 long, so to reach past position
    // 1000 it must start after 873, and a search of that level can skip the earlier starts.
    typedef std::map<TSeqPos, TLevel> TLevels;
    typedef TLevels::const_iterator const_iterator;

    /// 2^k - 1 for the smallest k >= 6 with 2^k > len.
    static TSeqPos GetLengthClass(TSeqPos len)
    {
        // Setting bit 5 gives a floor to the classes: lengths 0 to 63 all end up in class 63, and
        // a zero length still has a bit for the shifts below to spread.
        TSeqPos x = len | 32;
        // The shifts copy the top set bit into every lower position, doubling the filled run each
        // time: 2, 4, 8, 16 and at last 32 bits. Length 100 becomes 127, while 64 is first turned
        // into 96 and then into 127 as well.
        x |= x >> 1;
        x |= x >> 2;
        x |= x >> 4;
        x |= x >> 8;
        x |= x >> 16;
        return x;
    }

    /// After every entry of an equal range.
    void insert(const TRange& range, const SAnnotObject_Index& index)
    {
        // The class comes from the range alone, so an entry can be found again only with the same
        // range: [100,350) has length 250 and goes to level 255. Indexing the outer map creates a
        // level on its first use.
        m_Levels[GetLengthClass(range.GetToOpen() - range.GetFrom())].insert(
            std::make_pair(range, index));
    }
    /// Erases the first entry of the range that belongs to the object.
    void erase(const TRange& range, const CAnnotObject_Info* info);

    // Looks at levels and not at entries, so a level that has lost its last entry but is still in
    // the map counts as content.
    bool empty(void) const { return m_Levels.empty(); }
    size_t size(void) const;
    // Steps over levels, from the shortest length class to the longest. Entries are therefore
    // sorted by start within one level, but not over the whole map.
    const_iterator begin(void) const { return m_Levels.begin(); }
    const_iterator end(void) const { return m_Levels.end(); }

private:
    TLevels m_Levels;
};

/// The index of one id under one annotation name.
struct SIdAnnotObjs
{
    // The position in the vector is the index given to x_GetRangeMap, so elements cannot be
    // removed from the middle without renumbering the rest. A slot may be null.
    typedef std::vector<CRangeMultimap*> TAnnotSet;
    typedef std::vector<CConstRef<CSeq_annot_SNP_Info>> TSNPSet;

    SIdAnnotObjs(void);
    /// Only an empty record is copied, into the id map.
    SIdAnnotObjs(const SIdAnnotObjs& objs);
    ~SIdAnnotObjs(void);

    size_t x_GetRangeMapCount(void) const { return m_AnnotSet.size(); }
    bool x_RangeMapIsEmpty(size_t index) const
    {
        // A position past the end, a null slot and a map without levels all count as empty, so a
        // caller may pass an index that was not used for this id.
        return index >= m_AnnotSet.size() || !m_AnnotSet[index] || m_AnnotSet[index]->empty();
    }
    // Gives null both past the end and for a null slot; test the result before using it.
    const CRangeMultimap* x_GetRangeMap(size_t index) const
        { return index < m_AnnotSet.size() ? m_AnnotSet[index] : 0; }
    // Returns a reference and so has no way to report a missing slot as null. Overload resolution
    // picks this one on a non-const record even when the caller only wants to read.
    CRangeMultimap& x_GetRangeMap(size_t index);
    bool x_CleanRangeMaps(void);
    // Counts slots, not contents: a vector of null slots or empty maps still makes the record
    // non-empty, although x_RangeMapIsEmpty is true for every index.
    bool empty(void) const { return m_AnnotSet.empty() && m_SNPSet.empty(); }

    TAnnotSet m_AnnotSet;
    // Whole SNP tables, held by reference beside the range maps. A record may have tables and no
    // range maps, so a search that looks only at m_AnnotSet would miss them.
    TSNPSet   m_SNPSet;

private:
    // A member-wise assignment would leave two records pointing at the same range maps.
    SIdAnnotObjs& operator=(const SIdAnnotObjs&) = delete;
};

/// Handed every Bioseq of an entry.
class CBioseqUpdater : public CObject
{
public:
    virtual ~CBioseqUpdater(void) {}
    virtual void Update(CBioseq_Info& seq) = 0;
};

/// The result of looking an id up in one entry.
struct SSeqMatch_TSE
{
    SSeqMatch_TSE(void) {}
    ~SSeqMatch_TSE(void)
    {
        m_Bioseq.Reset();
        m_Seq_id = CSeq_id_Handle();
    }
    // The Bioseq alone decides: a match with an id set but no Bioseq still tests false.
    explicit operator bool(void) const { return m_Bioseq.NotNull(); }

    CSeq_id_Handle            m_Seq_id;
    CConstRef<CBioseq_Info>   m_Bioseq;
};

// Being both a node and the root, it takes part in the attach, detach and update passes of the
// base class through the overrides near the end of the public part.
class CTSE_Info : public CSeq_entry_Info
{
    typedef CSeq_entry_Info TParent;
public:
    typedef std::vector<CSeq_id_Handle> TSeqIds;
    typedef int TBlobState;
    typedef int TBlobVersion;

    enum ELoadState {
        eTSENotLoaded = 0,
        eTSELoaded    = 1
    };
    enum ECacheState {
        eNotCached = 0,
        eCached    = 1
    };

    /// Held while a loader fills the entry.
    class CLoadMutex : public CObject, public CMutex
    {
    public:
        virtual ~CLoadMutex(void) {}
    };

    CTSE_Info(void);
    CTSE_Info(const CBlobIdKey& blob_id, TBlobVersion blob_version);
    CTSE_Info(CSeq_entry& entry, TBlobState blob_state);
    CTSE_Info(CSeq_entry& entry, TBlobState blob_state,
              const CBlobIdKey& blob_id, TBlobVersion blob_version);
    /// An editable copy of a loaded entry; the source stays locked while
    /// the copy lives.
    explicit CTSE_Info(const CTSE_Lock& tse);
    virtual ~CTSE_Info(void);

    /// What an editable copy knows of the entry it was copied from
    /// (src/objmgr/base_tse.hpp).
    struct SBaseTSE;

    // identity
    bool HasDataSource(void) const { return m_DataSource != 0; }
    CDataSource& GetDataSource(void) const;
    const CBlobIdKey& GetBlobId(void) const { return m_BlobId; }
    void x_SetBlobId(const CBlobIdKey& blob_id) { m_BlobId = blob_id; }
    TBlobVersion GetBlobVersion(void) const { return m_BlobVersion; }
    const CRef<IEditSaver>& GetEditSaver(void) const { return m_EditSaver; }
    void SetBlobVersion(TBlobVersion version) { m_BlobVersion = version; }
    TBlobState GetBlobState(void) const { return m_BlobState; }
    void SetBlobState(TBlobState state) { m_BlobState = state; }
    // Tests a single bit, so other bits of the state do not matter: state 5 gives true and state 3
    // gives false.
    bool IsDead(void) const { return (m_BlobState & 4) != 0; }
    const CAnnotName& GetName(void) const { return m_Name; }
    void SetName(const CAnnotName& name) { m_Name = name; }
    size_t GetUsedMemory(void) const { return m_UsedMemory; }
    void SetUsedMemory(size_t size) { m_UsedMemory = size; }
    // Adds to the figure, where SetUsedMemory replaces it; calling SetUsedMemory afterwards
    // discards what was added.
    void AddUsedMemory(size_t size) { m_UsedMemory += size; }
    bool IsLoaded(void) const { return m_LoadStatus != eTSENotLoaded; }
    std::string GetDescription(void) const override;

    // contents
    void SetSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info = 0);
    /// The SNP table prepared for the Seq-annot, handed over once.
    CRef<CSeq_annot_SNP_Info> x_GetSNP_Info(const CConstRef<CSeq_annot>& annot);
    CConstRef<CSeq_entry> GetCompleteTSE(void) const { return GetCompleteSeq_entry(); }
    CConstRef<CSeq_entry> GetTSECore(void) const { return GetSeq_entryCore(); }
    void x_Reset(void);
    void SetBioseqUpdater(CRef<CBioseqUpdater> updater);

    // the Bioseq index
    CBioObjectId x_IndexBioseq(CBioseq_Info* info);
    void x_SetBioseqIds(CBioseq_Info* info);
    void x_SetBioseqId(const CSeq_id_Handle& id, CBioseq_Info* info);
    void x_ResetBioseqId(const CSeq_id_Handle& id, CBioseq_Info* info);
    CConstRef<CBioseq_Info> FindBioseq(const CSeq_id_Handle& id) const;
    bool ContainsBioseq(const CSeq_id_Handle& id) const;
    CSeq_id_Handle ContainsMatchingBioseq(const CSeq_id_Handle& id) const;
    SSeqMatch_TSE GetSeqMatch(const CSeq_id_Handle& id) const;
    CConstRef<CBioseq_Info> FindMatchingBioseq(const CSeq_id_Handle& id) const;
    void GetBioseqsIds(TSeqIds& ids) const override;
    void GetAnnotIds(TSeqIds& ids) const override;
    /// Loads what the entry's chunks hold on the id.
    void x_GetRecords(const CSeq_id_Handle& id, bool bioseq) const;

    // the split link
    bool HasSplitInfo(void) const { return m_Split.NotNull(); }
    const CTSE_Split_Info& GetSplitInfo(void) const;
    CTSE_Split_Info& GetSplitInfo(void);
    void x_LoadChunk(int chunk_id) const;
    void x_LoadChunks(const std::vector<int>& chunk_ids) const;
    bool x_NeedsDelayedMainChunk(void) const;
    void x_LoadDelayedMainChunk(void) const;

    /// The node of the Bioseq with the id; fails when there is none.
    CBioseq_Info& x_GetBioseq(const CSeq_id_Handle& id);
    /// The node of the Bioseq-set with the local id; fails when none.
    CBioseq_set_Info& x_GetBioseq_set(int id);

    /// The master Bioseq of a segmented set, or null.
    CConstRef<CBioseq_Info> GetSegSetMaster(void) const;

    // the Bioseq-set index
    CBioObjectId x_IndexBioseq_set(CBioseq_set_Info* info);
    void x_SetBioseq_setId(int id, CBioseq_set_Info* info);
    void x_ResetBioseq_setId(int id, CBioseq_set_Info* info);

    // bio-objects
    CBioObjectId x_RegisterBioObject(CTSE_Info_Object& info);
    void x_UnregisterBioObject(CTSE_Info_Object& info);
    CTSE_Info_Object* x_FindBioObject(const CBioObjectId& id) const;

    // the annotated ids, their names and orphan flag, read by the data source
    struct SIdAnnotInfo
    {
        // An id starts out not orphan, also when a map lookup with operator[] creates its record.
        SIdAnnotInfo(void) : m_Orphan(false) {}
        // A set, so a name is listed once for an id no matter how many annotations share it.
        std::set<CAnnotName> m_Names;
        bool                 m_Orphan;
    };
    // Goes from an id to the names it is annotated under, the opposite direction of
    // TNamedAnnotObjs. A change to one that leaves the other behind makes lookups by id and by
    // name disagree.
    typedef std::map<CSeq_id_Handle, SIdAnnotInfo> TIdAnnotInfo;
    // A std::map leaves its elements in place, so a reference to one id's record stays valid while
    // other ids are added, and a filled record need not be copied.
    typedef std::map<CSeq_id_Handle, SIdAnnotObjs> TAnnotObjs;
    typedef std::map<CAnnotName, TAnnotObjs> TNamedAnnotObjs;
    // Separate bits that can be combined, so a value of 3 means both are set; test them with a
    // mask and not by equality.
    enum EIndexedIdFlags {
        fIndexedId_NotGi = 0x01,
        fIndexedId_Matching = 0x02
    };
    // Hands out the live map and takes no lock itself; the mutex kept for the annotation index is
    // available from GetAnnotLock.
    const TIdAnnotInfo& x_GetIdAnnotInfo(void) const { return m_IdAnnotInfo; }
    int x_GetAnnotIdFlags(void) const { return m_AnnotIdFlags; }
    CMutex& GetAnnotLock(void) const { return m_AnnotLock; }

    // the annotation index
    void UpdateAnnotIndex(void) const;
    void UpdateAnnotIndex(void);
    void UpdateAnnotIndex(const CTSE_Info_Object& object) const;
    void UpdateAnnotIndex(CTSE_Info_Object& object);
    void UpdateAnnotIndex(const CSeq_id_Handle& id) const;

    bool HasAnnot(const CAnnotName& name) const;
    bool HasNamedAnnot(const std::string& name) const;
    bool HasUnnamedAnnot(void) const;

    const TAnnotObjs* x_GetAnnotObjs(const CAnnotName& name) const;
    const TAnnotObjs* x_GetUnnamedAnnotObjs(void) const;
    // With the map of a name already in hand, a caller can look up several ids without searching
    // for the name again.
    const SIdAnnotObjs* x_GetIdObjects(const TAnnotObjs& objs,
                                       const CSeq_id_Handle& id) const;
    const SIdAnnotObjs* x_GetIdObjects(const CAnnotName& name,
                                       const CSeq_id_Handle& id) const;
    const SIdAnnotObjs* x_GetUnnamedIdObjects(const CSeq_id_Handle& id) const;
    bool x_HasIdObjects(const CSeq_id_Handle& id) const;

    TAnnotObjs& x_SetAnnotObjs(const CAnnotName& name);
    void x_RemoveAnnotObjs(const CAnnotName& name);
    // The name is passed along because a TAnnotObjs map does not record which name it is filed
    // under, while the per-id information lists names.
    SIdAnnotObjs& x_SetIdObjects(TAnnotObjs& objs, const CAnnotName& name,
                                 const CSeq_id_Handle& id);
    SIdAnnotObjs& x_SetIdObjects(const CAnnotName& name, const CSeq_id_Handle& id);

    void x_MapAnnotObject(SIdAnnotObjs& objs, const SAnnotObject_Key& key,
                          const SAnnotObject_Index& index);
    void x_MapAnnotObject(TAnnotObjs& objs, const CAnnotName& name,
                          const SAnnotObject_Key& key, const SAnnotObject_Index& index);
    void x_MapAnnotObject(const CAnnotName& name, const SAnnotObject_Key& key,
                          const SAnnotObject_Index& index);
    // The key alone may match several objects on the same range, so the object is needed as well
    // to tell which entry has to go.
    bool x_UnmapAnnotObject(SIdAnnotObjs& objs, const CAnnotObject_Info& info,
                            const SAnnotObject_Key& key);
    bool x_UnmapAnnotObject(TAnnotObjs& objs, const CAnnotName& name,
                            const CAnnotObject_Info& info, const SAnnotObject_Key& key);
    void x_UnmapAnnotObject(const CAnnotName& name, const CAnnotObject_Info& info,
                            const SAnnotObject_Key& key);
    void x_UnmapAnnotObjects(const SAnnotObjectsIndex& index);

    void x_MapSNP_Table(const CAnnotName& name, const CSeq_id_Handle& id,
                        const CSeq_annot_SNP_Info& snp);
    void x_UnmapSNP_Table(const CAnnotName& name, const CSeq_id_Handle& id,
                          const CSeq_annot_SNP_Info& snp);

    // the feature-id and locus index
    typedef CSeqFeatData::ESubtype TFeatSubtype;
    typedef CSeqFeatData_Base::E_Choice TFeatType;
    typedef std::vector<CAnnotObject_Info*> TAnnotObjects;
    // Either a feature or a chunk, told apart by m_IsChunk. Check that flag first: m_Info is null
    // for a chunk, and the 0 in m_ChunkId of a feature does not refer to chunk 0.
    struct SFeatIdInfo
    {
        SFeatIdInfo(EFeatIdType type, CAnnotObject_Info* info)
            : m_Type(Uint1(type)), m_IsChunk(false), m_ChunkId(0), m_Info(info) {}
        // An integer second argument selects this constructor, and that includes a literal 0:
        // SFeatIdInfo(type, 0) is a record for chunk 0 and not a feature with a null pointer.
        SFeatIdInfo(EFeatIdType type, int chunk_id)
            : m_Type(Uint1(type)), m_IsChunk(true), m_ChunkId(chunk_id), m_Info(0) {}

        // Narrowed to one byte to keep the record small, so values of EFeatIdType have to fit into
        // 0 to 255.
        Uint1              m_Type;
        bool               m_IsChunk;
        int                m_ChunkId;
        CAnnotObject_Info* m_Info;
    };
    // A multimap, since one id may belong to several features and to chunks at the same time; a
    // search has to walk the whole equal range.
    typedef std::multimap<int, SFeatIdInfo> TFeatIdIntList;
    typedef std::multimap<std::string, SFeatIdInfo> TFeatIdStrList;
    struct SFeatIdIndex
    {
        std::vector<int>                m_Chunks;
        // Both maps start as null pointers, so a subtype seen with only one kind of id need not
        // pay for the other map. Code that reads them has to test for null first.
        std::unique_ptr<TFeatIdIntList> m_IntIndex;
        std::unique_ptr<TFeatIdStrList> m_StrIndex;
    };
    // The subtype is the only key; there is no entry for a feature type as a whole. The overloads
    // taking a TFeatType therefore concern a group of subtypes.
    typedef std::map<TFeatSubtype, SFeatIdIndex> TFeatIdIndex;
    // The flag is part of the key, so the same text as a locus and as a locus tag gives two
    // separate keys, with the false one sorted directly before the true one.
    typedef std::pair<std::string, bool> TLocusKey;
    typedef std::multimap<TLocusKey, CAnnotObject_Info*> TLocusIndex;
    /// The Seq-annot that holds a feature, a lock the caller fills, and
    /// the feature's index in the Seq-annot.
    typedef std::tuple<CConstRef<CSeq_annot_Info>, CTSE_Lock, int> TFoundFeat;

    TFeatIdIntList& x_GetFeatIdIndexInt(TFeatSubtype subtype);
    TFeatIdStrList& x_GetFeatIdIndexStr(TFeatSubtype subtype);

    void x_MapFeatById(int id, CAnnotObject_Info& info, EFeatIdType type);
    void x_MapFeatById(const std::string& id, CAnnotObject_Info& info, EFeatIdType type);
    // An Object-id is a choice between an integer and a string, while the index has one map for
    // each of these.
    void x_MapFeatById(const CObject_id& id, CAnnotObject_Info& info, EFeatIdType type);
    void x_UnmapFeatById(int id, CAnnotObject_Info& info, EFeatIdType type);
    void x_UnmapFeatById(const std::string& id, CAnnotObject_Info& info, EFeatIdType type);
    void x_UnmapFeatById(const CObject_id& id, CAnnotObject_Info& info, EFeatIdType type);

    void x_MapChunkByFeatId(int id, TFeatSubtype subtype, int chunk_id, EFeatIdType type);
    void x_MapChunkByFeatId(const std::string& id, TFeatSubtype subtype, int chunk_id,
                            EFeatIdType type);
    void x_MapChunkByFeatId(const CObject_id& id, TFeatSubtype subtype, int chunk_id,
                            EFeatIdType type);
    void x_MapChunkByFeatId(int id, TFeatType feat_type, int chunk_id, EFeatIdType type);
    void x_MapChunkByFeatId(const std::string& id, TFeatType feat_type, int chunk_id,
                            EFeatIdType type);
    void x_MapChunkByFeatId(const CObject_id& id, TFeatType feat_type, int chunk_id,
                            EFeatIdType type);
    void x_MapChunkByFeatId(int id, const SAnnotTypeSelector& sel, int chunk_id,
                            EFeatIdType type);
    void x_MapChunkByFeatId(const std::string& id, const SAnnotTypeSelector& sel,
                            int chunk_id, EFeatIdType type);
    void x_MapChunkByFeatId(const CObject_id& id, const SAnnotTypeSelector& sel,
                            int chunk_id, EFeatIdType type);
    // Takes no feature id, unlike x_MapChunkByFeatId: the chunk is tied to the subtype as a whole.
    void x_MapChunkByFeatType(TFeatSubtype subtype, int chunk_id);
    void x_MapChunkByFeatType(TFeatType feat_type, int chunk_id);
    void x_MapChunkByFeatType(const SAnnotTypeSelector& sel, int chunk_id);

    // The vector belongs to the caller, but its pointers lead into the tree and keep nothing
    // alive. Hold a lock on the entry for as long as they are used.
    TAnnotObjects x_GetFeaturesById(TFeatSubtype subtype, int id, EFeatIdType type) const;
    TAnnotObjects x_GetFeaturesById(TFeatSubtype subtype, const std::string& id,
                                    EFeatIdType type) const;
    TAnnotObjects x_GetFeaturesById(TFeatSubtype subtype, const CObject_id& id,
                                    EFeatIdType type) const;
    TAnnotObjects x_GetFeaturesById(TFeatType feat_type, int id, EFeatIdType type) const;
    TAnnotObjects x_GetFeaturesById(TFeatType feat_type, const std::string& id,
                                    EFeatIdType type) const;
    TAnnotObjects x_GetFeaturesById(TFeatType feat_type, const CObject_id& id,
                                    EFeatIdType type) const;
    bool x_HasFeaturesWithId(TFeatSubtype subtype) const;

    void UpdateFeatIdIndex(TFeatType feat_type, EFeatIdType type) const;
    void UpdateFeatIdIndex(TFeatSubtype subtype, EFeatIdType type) const;

    void x_AddFeaturesById(TAnnotObjects& objects, const SFeatIdIndex& index,
                           int id, EFeatIdType type) const;
    void x_AddFeaturesById(TAnnotObjects& objects, const SFeatIdIndex& index,
                           const std::string& id, EFeatIdType type) const;
    void x_AddFeaturesById(TAnnotObjects& objects, TFeatSubtype subtype,
                           int id, EFeatIdType type) const;
    void x_AddFeaturesById(TAnnotObjects& objects, TFeatSubtype subtype,
                           const std::string& id, EFeatIdType type) const;
    void x_AddAllFeaturesById(TAnnotObjects& objects, int id, EFeatIdType type) const;
    void x_AddAllFeaturesById(TAnnotObjects& objects, const std::string& id,
                              EFeatIdType type) const;

    void x_MapFeatByLocus(const std::string& locus, bool tag, CAnnotObject_Info& info);
    void x_UnmapFeatByLocus(const std::string& locus, bool tag, CAnnotObject_Info& info);
    TAnnotObjects x_GetFeaturesByLocus(const std::string& locus, bool tag) const;

    TFoundFeat x_FindSeq_feat(const CSeq_id_Handle& id, TSeqPos pos,
                              const CSeq_feat& feat) const;

    void x_IndexAnnotTSE(const CAnnotName& name, const CSeq_id_Handle& id);
    void x_UnindexAnnotTSE(const CAnnotName& name, const CSeq_id_Handle& id);

    /// The segments of the entry's segmented master, made once; null when
    /// the entry has no such master.
    CConstRef<CMasterSeqSegments> GetMasterSeqSegments(void) const;

    // Reached through x_DSAttach and x_DSDetach of the base class, which do nothing but call these
    // hooks.
    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;
    void x_SetDirtyAnnotIndexNoParent(void) override;
    void x_ResetDirtyAnnotIndexNoParent(void) override;

    // kept by the data source
    Int8 x_GetLockCount(void) const { return m_TSELockCount.load(); }

private:
    friend class CDataSource;
    friend class CTSE_Lock;
    friend class CTSE_LoadLock;
    // a chunk's Seq-entry for the whole entry becomes its contents
    friend class CTSE_Default_Assigner;
    // the scope switches its records over to the copy and retires the base
    friend class CTSE_ScopeInfo;
    friend class CScope_Impl;

    void x_Initialize(void);
    void x_ClearDataSource(void);

    // Atomic, so HasDataSource can read it without a mutex, but it does not keep the data source
    // alive. A test followed by a use is two steps, between which another thread may clear the
    // pointer; m_DataSourceMutex closes that gap.
    std::atomic<CDataSource*> m_DataSource;
    CBlobIdKey              m_BlobId;
    TBlobVersion            m_BlobVersion;
    TBlobState              m_BlobState;
    CAnnotName              m_Name;
    size_t                  m_UsedMemory;
    // Holds an ELoadState value. Being atomic, it lets IsLoaded look without taking the load
    // mutex.
    std::atomic<int>        m_LoadStatus;
    int                     m_CacheStatus;
    // Gives constant-time removal from the list without a search. A std::list iterator survives
    // changes to other elements, but it means nothing once its own element has been erased.
    std::list<CRef<CTSE_Info> >::iterator m_CacheSlot;
    // Mutable because CTSE_Lock refers to its entry as const and still has to count. It is
    // separate from the reference count of the object: a plain reference keeps the memory, but
    // does not count as a lock.
    mutable std::atomic<Int8> m_TSELockCount;
    // The mutex is an object with its own reference count, so a thread that holds a reference can
    // still unlock it after the entry has let go of it.
    CRef<CLoadMutex>        m_LoadingMutex;
    // A last release reads m_DataSource while the data source may be
    // forgetting this entry; both take this mutex.
    mutable CFastMutex      m_DataSourceMutex;

    // Plain pointers, here and in the Bioseq map: a node has to be taken out before it is
    // destroyed, or a later lookup returns a dangling pointer.
    std::map<int, CBioseq_set_Info*>            m_BioseqSets;
    std::map<CSeq_id_Handle, CBioseq_Info*>     m_Bioseqs;
    // withdrawn from a split entry, kept so that chunks can still reach them
    std::map<int, CBioseq_set_Info*>            m_RemovedBioseqSets;
    std::map<CSeq_id_Handle, CBioseq_Info*>     m_RemovedBioseqs;
    // Mutable so that const lookups can lock it.
    mutable CFastMutex                          m_BioseqsMutex;

    TNamedAnnotObjs         m_NamedAnnotObjs;
    TIdAnnotInfo            m_IdAnnotInfo;
    mutable CMutex          m_AnnotLock;
    int                     m_AnnotIdFlags;
    mutable CRef<CMasterSeqSegments> m_MasterSeqSegments;
    // Needed beside the pointer because null is a valid answer, meaning that there is no segmented
    // master. Without the flag such an entry would look as if the question had not been asked yet.
    mutable std::atomic<bool> m_MasterSeqSegmentsLoaded;
    CRef<CTSE_SetObjectInfo> m_SetObjectInfo;

    int                     m_BioObjectCounter;
    // Does not own the nodes, so a registered node must be unregistered before it goes away.
    std::map<CBioObjectId, CTSE_Info_Object*> m_BioObjects;
    CRef<CBioseqUpdater>    m_BioseqUpdater;
    // Null for an entry without split information; HasSplitInfo tests just this.
    CRef<CTSE_Split_Info>   m_Split;

    // SBaseTSE is only declared in this header, and unique_ptr needs the full type to delete it.
    // The constructors and the destructor of CTSE_Info must therefore be defined where
    // base_tse.hpp is included; an inline or defaulted one here would not compile.
    std::unique_ptr<SBaseTSE> m_BaseTSE;
    CRef<IEditSaver>        m_EditSaver;

    TFeatIdIndex            m_FeatIdIndex;
    TLocusIndex             m_LocusIndex;

    // These templates give the overloads for different id types one shared body. They are declared
    // here without a body, so they can be instantiated only where their definitions are visible.
    template<class TId> void x_MapChunkFeatIdFan(const TId& id, TFeatType feat_type,
                                                int chunk_id, EFeatIdType type);
    template<class TId> TAnnotObjects x_GetFeaturesByIdOf(TFeatSubtype subtype, const TId& id,
                                                          EFeatIdType type) const;
    template<class TId> TAnnotObjects x_GetFeaturesByIdOf(TFeatType feat_type, const TId& id,
                                                          EFeatIdType type) const;
    template<class TId> void x_AddFeaturesByIdOf(TAnnotObjects& objects,
                                                 const SFeatIdIndex& index, const TId& id,
                                                 EFeatIdType type) const;
    // Const, so it cannot add a record for an unknown subtype the way operator[] on the map would.
    const SFeatIdIndex* x_FindFeatIdIndex(TFeatSubtype subtype) const;
    std::vector<const SFeatIdIndex*> x_GetFeatIdIndexes(void) const;
};

} // namespace objects
} // namespace vorn

#endif
