/*
 * Describes the annotation objects of one set and where they lie on sequences. A CAnnotObject_Info
 * ties an object to its owning set, its type and its position in the set's data; GetMaps turns the
 * object's locations into ranges for each sequence. Keys made from such ranges are collected in
 * SAnnotObjectsIndex, and the record's key slot notes which ones are its own. Index entries and
 * records refer to each other and to their owner by plain pointers, so the code relies on stable
 * addresses and on the set outliving its records.
 */
#ifndef OBJMGR_IMPL___ANNOT_OBJECT__HPP
#define OBJMGR_IMPL___ANNOT_OBJECT__HPP

/// @file annot_object.hpp
/// The record of one annotation object of a loaded annotation set, the
/// keys that place it on sequences, and the store of one set's records.

#include <objmgr/annot_name.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <corelib/range.hpp>

#include <deque>
#include <list>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CAnnotObject_Info;
class CDataSource;
class CSeq_align;
class CSeq_annot_Info;
class CSeq_entry_Info;
class CSeq_feat;
class CSeq_graph;
class CSeq_loc;
class CTSE_Chunk_Info;
class CTSE_Info;

/// Where a feature carries an id: itself, or one of its cross-references.
enum EFeatIdType {
    eFeatIdType_Id = 0,
    eFeatIdType_Xref = 1
};

/// One place on one sequence: the overall extent of an object's pieces.
struct SAnnotObject_Key
{
    typedef CRange<TSeqPos> TRange;

    // The id doubles as a tag. With an id the slot holds a real key; without one its range is
    // either empty or a pair of key positions, not sequence coordinates.
    bool IsSingle(void) const { return m_IdHandle ? true : false; }
    void SetMultiple(size_t from, size_t to)
    {
        m_IdHandle = CSeq_id_Handle();
        m_SeqRange.Set(TSeqPos(from), TSeqPos(to));
    }
    size_t begin(void) const { return m_SeqRange.GetFrom(); }
    size_t end(void) const { return m_SeqRange.GetToOpen(); }
    void Reset(void)
    {
        m_IdHandle = CSeq_id_Handle();
        m_SeqRange = TRange::GetEmpty();
    }

    CSeq_id_Handle m_IdHandle;
    TRange         m_SeqRange;
};

/// What the range index keeps for one key.
struct SAnnotObject_Index
{
    typedef CObjectFor<CHandleRange> THandleRange;

    // Bits 0 and 1 are strands, and bits 4 and 5 form one number, not two flags. Whole is 48,
    // which equals point (16) plus interval (32), so compare (flags & fIndex_KindMask) with a
    // kind; testing flags & fIndex_KindPoint would also accept whole.
    enum EFlags {
        fIndex_NoStrand        = 0,
        fIndex_StrandPlus   = 1 << 0,
        fIndex_StrandMinus  = 1 << 1,
        fIndex_StrandBoth   = fIndex_StrandPlus | fIndex_StrandMinus,
        fIndex_MultiId      = 1 << 2,
        fIndex_Partial      = 1 << 3,
        fIndex_KindMask     = 3 << 4,
        fIndex_KindPoint    = 1 << 4,
        fIndex_KindInterval = 2 << 4,
        fIndex_KindWhole    = 3 << 4
    };

    // Both strand bits are set from the start, so an entry whose strand is not narrowed down fits
    // a search on either strand.
    SAnnotObject_Index(void)
        : m_ObjectInfo(0), m_LocationIndex(0), m_IndexFlags(fIndex_StrandBoth) {}

    // Not owned. It stays valid because the records live in a deque that grows at its end without
    // moving them.
    CAnnotObject_Info*  m_ObjectInfo;
    // The pieces behind the key's overall extent. An object on 10-20 and 90-100 has the key range
    // 10-100, and a request for 40-50 overlaps that although no piece lies there; these ranges
    // allow the finer test.
    CRef<THandleRange>  m_DetailRanges;
    Uint2               m_LocationIndex;
    Uint1               m_IndexFlags;
};

class CAnnotObject_Info
{
public:
    typedef std::list<CRef<CSeq_feat>>   TFtable;
    typedef std::list<CRef<CSeq_align>>  TAlign;
    typedef std::list<CRef<CSeq_graph>>  TGraph;
    typedef std::list<CRef<CSeq_loc>>    TLocs;
    typedef std::pair<size_t, size_t>    TIndexRange;
    typedef std::vector<TIndexRange>     TTypeIndexSet;
    typedef std::vector<CHandleRangeMap> TMaps;

    // Negative values mark records that stand for no object in the set. The whole-table value is
    // the largest Int4, so it stays on the regular side of the test m_ObjectIndex >= 0 yet is far
    // from any real position.
    enum {
        kEmptyIndex = -1,
        kChunkIndex = -2,
        kWholeTableIndex = 0x7FFFFFFF
    };

    CAnnotObject_Info(void);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                      const SAnnotTypeSelector& type);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TFtable::iterator iter);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TAlign::iterator iter);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TGraph::iterator iter);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TLocs::iterator iter);
    // The container arrives open to change along with the object, unlike the iterator forms above,
    // which point at an entry already in the list.
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TFtable& cont,
                      const CSeq_feat& obj);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TAlign& cont,
                      const CSeq_align& obj);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TGraph& cont,
                      const CSeq_graph& obj);
    CAnnotObject_Info(CSeq_annot_Info& annot, int index, TLocs& cont,
                      const CSeq_loc& obj);
    CAnnotObject_Info(CTSE_Chunk_Info& chunk, const SAnnotTypeSelector& type);

    void Reset(void);

    // Needs both an index of 0 or more and an owner. Index 3 with an owner is regular, -1 is
    // removed and -2 is a chunk stub; index 3 without an owner is none of these.
    bool IsRegular(void) const { return m_ObjectIndex >= 0 && m_OwnerAnnot != 0; }
    bool IsRemoved(void) const { return m_ObjectIndex == kEmptyIndex; }
    bool IsChunkStub(void) const { return m_ObjectIndex == kChunkIndex; }

    const SAnnotTypeSelector& GetTypeSelector(void) const { return m_TypeSelector; }
    Uint1 Which(void) const { return m_TypeSelector.GetAnnotType(); }
    Uint1 GetAnnotType(void) const { return m_TypeSelector.GetAnnotType(); }
    Uint1 GetFeatType(void) const { return m_TypeSelector.GetFeatType(); }
    Uint2 GetFeatSubtype(void) const { return m_TypeSelector.GetFeatSubtype(); }
    bool IsFeat(void) const { return Which() == CSeq_annot::C_Data::e_Ftable; }
    bool IsAlign(void) const { return Which() == CSeq_annot::C_Data::e_Align; }
    bool IsGraph(void) const { return Which() == CSeq_annot::C_Data::e_Graph; }
    bool IsLocs(void) const { return Which() == CSeq_annot::C_Data::e_Locs; }

    int GetAnnotIndex(void) const { return m_ObjectIndex; }
    const CSeq_annot_Info& GetSeq_annot_Info(void) const { return *m_OwnerAnnot; }
    CSeq_annot_Info& GetSeq_annot_Info(void) { return *m_OwnerAnnot; }
    bool HasSeq_annot_Info(void) const { return m_OwnerAnnot != 0; }
    const CSeq_entry_Info& GetSeq_entry_Info(void) const;
    const CTSE_Info& GetTSE_Info(void) const;
    CTSE_Info& GetTSE_Info(void);
    CDataSource& GetDataSource(void) const;
    // Valid for chunk stubs alone. In other records m_ObjectPos leads to an object reference, and
    // the static cast would misread it without any sign.
    CTSE_Chunk_Info& GetChunk_Info(void) const
        { return *static_cast<CTSE_Chunk_Info*>(m_ObjectPos); }

    const CObject* GetObjectPointer(void) const;
    CConstRef<CObject> GetObject(void) const;
    // Check the type first, for instance with IsFeat: the getter casts an untyped pointer and
    // cannot notice a wrong class. The same holds for the three getters below.
    const CSeq_feat& GetFeat(void) const { return *x_GetRef<CSeq_feat>(); }
    const CSeq_align& GetAlign(void) const { return *x_GetRef<CSeq_align>(); }
    const CSeq_graph& GetGraph(void) const { return *x_GetRef<CSeq_graph>(); }
    const CSeq_loc& GetLocs(void) const { return *x_GetRef<CSeq_loc>(); }

    void x_SetObject(const CSeq_feat& new_obj);
    void x_SetObject(const CSeq_align& new_obj);
    void x_SetObject(const CSeq_graph& new_obj);
    void x_MoveToBack(TFtable& cont);

    void GetMaps(TMaps& hrmaps, const CMasterSeqSegments* master = 0) const;
    void GetLocsTypes(TTypeIndexSet& idx_set) const;

    // Static, like the graph and alignment versions: ranges come from the object passed in, so
    // they can be computed without a record for it.
    static void x_ProcessFeat(TMaps& hrmaps, const CSeq_feat& feat,
                              const CMasterSeqSegments* master);
    static void x_ProcessGraph(TMaps& hrmaps, const CSeq_graph& graph,
                               const CMasterSeqSegments* master);
    static void x_ProcessAlign(TMaps& hrmaps, const CSeq_align& align,
                               const CMasterSeqSegments* master);
    void x_Locs_AddFeatSubtype(int ftype, int subtype, TTypeIndexSet& idx_set) const;
    /// The subtype a feature's data gives; 255 when none.
    static Uint2 x_FeatSubtype(const CSeq_feat& feat);

    /// The key slot: the only key, or the positions of the keys in the
    /// store's key list.
    bool HasSingleKey(void) const { return m_KeySlot.IsSingle(); }
    const SAnnotObject_Key& GetKey(void) const { return m_KeySlot; }
    size_t GetKeysBegin(void) const { return m_KeySlot.begin(); }
    size_t GetKeysEnd(void) const { return m_KeySlot.end(); }
    void SetKey(const SAnnotObject_Key& key) { m_KeySlot = key; }
    void SetKeys(size_t begin, size_t end) { m_KeySlot.SetMultiple(begin, end); }
    void ResetKey(void) { m_KeySlot.SetMultiple(0, 0); }

private:
    // Returns a changeable reference even from a const record, as the CRef belongs to the list
    // entry and not to the record. Assigning to it replaces the object in the set itself.
    template<class T> CRef<T>& x_GetRef(void) const
        { return *static_cast<CRef<T>*>(m_ObjectPos); }
    void x_SetFeatType(const CSeq_feat& feat);

    // A plain pointer without ownership. Null means the record is not attached, so
    // GetSeq_annot_Info must not be called before HasSeq_annot_Info says yes.
    CSeq_annot_Info*    m_OwnerAnnot;
    // The reference held by the object's list entry (list entries never
    // move), or the chunk of a placeholder.
    void*               m_ObjectPos;
    Int4                m_ObjectIndex;
    SAnnotTypeSelector  m_TypeSelector;
    SAnnotObject_Key    m_KeySlot;

    friend class CSeq_annot_Info;
};

/// The records and keys of one annotation set or announced name.
struct SAnnotObjectsIndex
{
    // A deque and not a vector, because adding at the end must not move existing records: index
    // entries and callers of AddInfo hold their addresses.
    typedef std::deque<CAnnotObject_Info>  TObjectInfos;
    typedef std::vector<SAnnotObject_Key>  TObjectKeys;

    SAnnotObjectsIndex(void) : m_IsIndexed(false) {}
    explicit SAnnotObjectsIndex(const CAnnotName& name)
        : m_AnnotName(name), m_IsIndexed(false) {}
    /// The name only: a copy starts empty and not indexed.
    SAnnotObjectsIndex(const SAnnotObjectsIndex& info)
        : m_AnnotName(info.m_AnnotName), m_IsIndexed(false) {}
    ~SAnnotObjectsIndex(void) {}

    void SetName(const CAnnotName& name) { m_AnnotName = name; }
    const CAnnotName& GetIndexName(void) const { return m_AnnotName; }
    bool IsIndexed(void) const { return m_IsIndexed; }
    void SetIndexed(bool indexed) { m_IsIndexed = indexed; }

    bool IsEmpty(void) const { return m_ObjectInfos.empty(); }
    const TObjectInfos& GetObjectInfos(void) const { return m_ObjectInfos; }
    TObjectInfos& GetObjectInfos(void) { return m_ObjectInfos; }
    const TObjectKeys& GetObjectKeys(void) const { return m_ObjectKeys; }
    const SAnnotObject_Key& GetKey(size_t i) const { return m_ObjectKeys[i]; }

    // Stores a copy and returns that copy. Continue with the returned reference, since changes to
    // the argument no longer reach the store.
    CAnnotObject_Info& AddInfo(const CAnnotObject_Info& info)
    {
        m_ObjectInfos.push_back(info);
        return m_ObjectInfos.back();
    }
    // Keeps the key and appends it, so its position equals the number of keys before the call:
    // with 4 keys stored, the new one lands at 4. Records can then note positions by counting.
    void AddMap(const SAnnotObject_Key& key, const SAnnotObject_Index&)
        { m_ObjectKeys.push_back(key); }
    void ReserveMapSize(size_t size) { m_ObjectKeys.reserve(size); }
    // Needs at least one key, as pop_back on an empty vector is undefined.
    void RemoveLastMap(void) { m_ObjectKeys.pop_back(); }
    // Copies the keys into a vector of fitting size and swaps it in, which gives back spare
    // capacity. Positions stay the same, but references obtained from GetKey become invalid.
    void PackKeys(void) { TObjectKeys(m_ObjectKeys).swap(m_ObjectKeys); }
    // Drops the keys and the indexed mark but leaves the records, so the set can be indexed again.
    // Swapping with an empty vector frees the memory, which clear() need not do. Key slots in the
    // records are not touched and may still name positions that are gone.
    void Clear(void)
    {
        TObjectKeys().swap(m_ObjectKeys);
        m_IsIndexed = false;
    }

private:
    // Assignment is ruled out because it would replace records whose addresses are held elsewhere;
    // the copy constructor avoids this by taking just the name.
    SAnnotObjectsIndex& operator=(const SAnnotObjectsIndex&) = delete;

    CAnnotName      m_AnnotName;
    TObjectInfos    m_ObjectInfos;
    bool            m_IsIndexed;
    TObjectKeys     m_ObjectKeys;
};

} // namespace objects
} // namespace vorn

#endif
