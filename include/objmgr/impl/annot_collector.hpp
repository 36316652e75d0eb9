/*
 * Declares the state and results of one annotation search. The selector and the place to search
 * enter the collector through an x_Initialize overload, and hits gather as CAnnotObject_Ref values
 * in one vector that the iterators read. A reference names its annotation by set, kind and index,
 * and carries a CAnnotMapping_Info saying how it looks in the coordinates of the request. Mapped
 * locations and features are separate objects, which CCreatedFeat_Ref builds from that mapping
 * information and holds for reuse. Entry handles, created objects and hits all belong to the
 * collector, so what it found depends on the collector staying alive.
 */
#ifndef OBJMGR_IMPL___ANNOT_COLLECTOR__HPP
#define OBJMGR_IMPL___ANNOT_COLLECTOR__HPP

/// @file annot_collector.hpp
/// The search behind the annotation iterators: what it finds (annotation
/// references with their lazy mapping), the objects it recycles, and the
/// collector that runs the whole search at construction.

#include <objmgr/impl/seq_loc_cvt.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/tse_handle.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objmgr/impl/seq_loc_cvt.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seq/seq_loc_mapper_base.hpp>
#include <corelib/vorntime.hpp>
#include <corelib/vornmtx.hpp>

#include <bitset>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_annot_SortedIter;

class CAnnot_Collector;
class CBioseq_Handle;
class CMappedFeat;
class CSeqMap_CI;
class CSeq_annot_SNP_Info;
class CSeq_feat_Handle;
class CSeq_entry_Info;
struct SSNP_Info;

/// How an annotation maps into the coordinates of a request.
class CAnnotMapping_Info
{
public:
    typedef CRange<TSeqPos> TRange;

    // Independent bits packed into the one byte of m_MappedFlags. The highest in use is 0x20, so a
    // new flag has to take 0x40 or 0x80 or the field must grow.
    enum EMapFlag {
        fMapFlag_Partial = 0x01,
        fMapFlag_Product = 0x02,
        fMapFlag_Point = 0x04,
        fMapFlag_PartialFrom = 0x08,
        fMapFlag_PartialTo = 0x10,
        fMapFlag_OtherEntry = 0x20
    };
    // Tells which class stands behind m_MappedObject, which is held as a plain CObject. Kind and
    // object have to change together, because a reader has nothing else to choose the right cast
    // by.
    enum EMappedKind {
        eMappedKind_None = 0,
        eMappedKind_Seq_loc = 1,
        eMappedKind_Seq_id = 2,
        eMappedKind_Seq_feat = 3,
        eMappedKind_Seq_align = 4,
        eMappedKind_Conversion = 5,
        eMappedKind_ConversionSet = 6
    };

    // Starts as not mapped: kind None, no flags, strand value 0 and no object. The total range
    // gets whatever its own default constructor gives.
    CAnnotMapping_Info(void)
        : m_MappedFlags(0), m_MappedObjectType(eMappedKind_None), m_MappedStrand(0) {}

    void Reset(void);

    // plain fields
    const TRange& GetTotalRange(void) const { return m_TotalRange; }
    // Touches the range alone. Setting it does not make the annotation count as mapped, since
    // IsMapped looks at the object kind and nothing else.
    void SetTotalRange(const TRange& range) { m_TotalRange = range; }
    Uint1 GetMappedFlags(void) const { return m_MappedFlags; }
    bool IsMapped(void) const { return m_MappedObjectType != eMappedKind_None; }
    Uint1 GetMappedObjectType(void) const { return m_MappedObjectType; }
    ENa_strand GetMappedStrand(void) const { return ENa_strand(m_MappedStrand); }
    // The strand is squeezed into one byte and cast back on reading, so every strand value stored
    // here must fit in 0 to 255.
    void SetMappedStrand(ENa_strand strand) { m_MappedStrand = Uint1(strand); }
    bool x_HasFlag(Uint1 flag) const { return (m_MappedFlags & flag) != 0; }
    // Changes one flag and keeps the others. With flags 0x21 (partial, other entry), clearing 0x01
    // computes 0x21 & ~0x01 and leaves 0x20. The operands widen to int, hence the casts back to
    // Uint1.
    void x_SetFlag(Uint1 flag, bool value)
    {
        m_MappedFlags = value ? Uint1(m_MappedFlags | flag) : Uint1(m_MappedFlags & ~flag);
    }
    bool IsPartial(void) const { return x_HasFlag(fMapFlag_Partial); }
    void SetPartial(bool value) { x_SetFlag(fMapFlag_Partial, value); }
    bool IsProduct(void) const { return x_HasFlag(fMapFlag_Product); }
    void SetProduct(bool value) { x_SetFlag(fMapFlag_Product, value); }
    // This bit has no named setter like those beside the other getters; whether a mapped id stands
    // for a point is passed as an argument to SetMappedSeq_id.
    bool IsMappedPoint(void) const { return x_HasFlag(fMapFlag_Point); }
    bool IsFromOtherTSE(void) const { return x_HasFlag(fMapFlag_OtherEntry); }
    void SetFromOtherTSE(bool value) { x_SetFlag(fMapFlag_OtherEntry, value); }
    // Hands out a plain pointer, null when no object is set. Ownership stays here, so a caller
    // that keeps the object longer than this mapping needs its own counted reference.
    const CObject* GetMappedObject(void) const { return m_MappedObject.GetPointerOrNull(); }

    // mapped objects
    void SetMappedSeq_loc(CSeq_loc* loc);
    void SetMappedSeq_id(CSeq_id& id, bool point, ENa_strand strand, int cut_ends);
    void SetMappedConverstion(CSeq_loc_Conversion& cvt);
    CSeq_loc_Conversion& GetMappedSeq_loc_Conv(void) const;
    void SetMappedSeq_align(CSeq_align* align);
    void SetMappedSeq_align_Cvts(CSeq_loc_Conversion_Set& cvts);
    // Takes a share in the ranges through a counted reference, so several mappings may point at
    // one set of ranges and a change made through one shows in the others.
    void SetGraphRanges(CGraphRanges* ranges) { m_GraphRanges.Reset(ranges); }
    const CGraphRanges* GetGraphRanges(void) const { return m_GraphRanges.GetPointerOrNull(); }

    const CSeq_loc& GetMappedSeq_loc(void) const;
    const CSeq_id& GetMappedSeq_id(void) const;
    const CSeq_feat& GetMappedSeq_feat(void) const;
    const CSeq_id* GetLocationId(void) const;
    const CSeq_id* GetProductId(void) const;
    const CSeq_align& GetMappedSeq_align(const CSeq_align& orig) const;

    // The references are the caller's own and may be both reused and replaced, so the caller
    // should read them again afterwards. The original feature comes as a pointer because a
    // location can be requested without one.
    void UpdateMappedSeq_loc(CRef<CSeq_loc>& loc, CRef<CSeq_point>& point,
                             CRef<CSeq_interval>& interval,
                             const CSeq_feat* orig_feat) const;
    void SetMappedSeq_feat(CSeq_feat& feat);
    void InitializeMappedSeq_feat(const CSeq_feat& src, CSeq_feat& dst) const;

private:
    // filled lazily by reading operations, hence mutable
    mutable CRef<CObject>       m_MappedObject;
    mutable TRange              m_TotalRange;
    mutable Uint1               m_MappedFlags;
    mutable Uint1               m_MappedObjectType;
    mutable Uint1               m_MappedStrand;
    // Not mutable, unlike the fields above: const reading calls cannot replace the ranges, so they
    // have to be set while the mapping is still open to change.
    CRef<CGraphRanges>          m_GraphRanges;
};


/// One annotation found by a search.
class CAnnotObject_Ref
{
public:
    // The low bit carries meaning: it is clear in the kinds backed by a CAnnotObject_Info (0 and
    // 4) and set in those without one (3 and 5). A new kind must keep to this, or
    // HasAnnotObject_Info will answer wrongly for it.
    enum ERefKind {
        eRefKind_Object = 0,
        eRefKind_SNP = 3,
        eRefKind_TableFeat = 4,
        eRefKind_TableRow = 5
    };
    typedef Int4 TAnnotIndex;

    // An empty reference has index 0 and kind Object, the same values a real first object could
    // have. Neither of them tells an empty reference from a filled one; the annotation handle
    // does.
    CAnnotObject_Ref(void) : m_AnnotIndex(0), m_RefKind(eRefKind_Object) {}
    CAnnotObject_Ref(const CAnnotObject_Info& object, const CSeq_annot_Handle& annot);
    CAnnotObject_Ref(const CSeq_annot_SNP_Info& snp_annot, const CSeq_annot_Handle& annot,
                     const SSNP_Info& snp, CSeq_loc_Conversion* cvt);
    /// A row of a sorted feature table, which has no record of its own.
    CAnnotObject_Ref(const CSeq_annot_Handle& annot, const CSeq_annot_SortedIter& row,
                     CSeq_loc_Conversion* cvt);
    // Copies go member by member, so a copy shares the mapped object and the graph ranges with its
    // source by reference count instead of duplicating them.
    CAnnotObject_Ref(const CAnnotObject_Ref&) = default;
    CAnnotObject_Ref(CAnnotObject_Ref&&) = default;
    CAnnotObject_Ref& operator=(const CAnnotObject_Ref&) = default;
    CAnnotObject_Ref& operator=(CAnnotObject_Ref&&) = default;
    ~CAnnotObject_Ref(void) {}

    const CSeq_annot_Handle& GetSeq_annot_Handle(void) const { return m_Seq_annot; }
    const CSeq_annot_Info& GetSeq_annot_Info(void) const { return m_Seq_annot.x_GetInfo(); }
    TAnnotIndex GetAnnotIndex(void) const { return m_AnnotIndex; }
    ERefKind GetRefKind(void) const { return m_RefKind; }
    // Check this before asking for the object's record. Kind 4 gives 4 & 1 = 0, so a record
    // exists; kind 5 gives 5 & 1 = 1, so there is none.
    bool HasAnnotObject_Info(void) const { return (m_RefKind & 1) == 0; }
    bool IsSNPFeat(void) const { return m_RefKind == eRefKind_SNP; }
    bool IsTableFeat(void) const { return m_RefKind == eRefKind_TableFeat; }
    // Tests the kind alone and not the annotation type, so a default-built reference answers true
    // as well.
    bool IsPlainFeat(void) const { return m_RefKind == eRefKind_Object; }

    const CAnnotObject_Info& GetAnnotObject_Info(void) const;
    const CSeq_annot_SNP_Info& GetSeq_annot_SNP_Info(void) const;
    const SSNP_Info& GetSNP_Info(void) const;

    bool IsFeat(void) const;
    bool IsGraph(void) const;
    bool IsAlign(void) const;
    const CSeq_feat& GetFeat(void) const;
    const CSeq_graph& GetGraph(void) const;
    const CSeq_align& GetAlign(void) const;

    const CAnnotMapping_Info& GetMappingInfo(void) const { return m_MappingInfo; }
    CAnnotMapping_Info& GetMappingInfo(void) { return m_MappingInfo; }
    void ResetLocation(void);

    // Compares identity and leaves the mapping out, so one annotation reached through two segments
    // counts as the same. The kind must take part because indexes of different kinds overlap:
    // variation 5 and object 5 of one set are different annotations.
    bool IsSameAs(const CAnnotObject_Ref& ref) const
    {
        return m_Seq_annot == ref.m_Seq_annot && m_RefKind == ref.m_RefKind &&
               m_AnnotIndex == ref.m_AnnotIndex;
    }
    // Also orders the keys of TAnnotMappingSet, so it has to stay a strict weak ordering. Fields
    // it depends on must not change while a reference serves as a key there.
    bool operator<(const CAnnotObject_Ref& ref) const;

private:
    /// A feature-table row is partial by the table's partial column.
    void x_SetTablePartial(const CAnnotObject_Info& info);

    CSeq_annot_Handle   m_Seq_annot;
    CAnnotMapping_Info  m_MappingInfo;
    // Has no meaning without m_RefKind, which decides whether it counts objects, variation records
    // or table rows of the set.
    TAnnotIndex         m_AnnotIndex;
    ERefKind            m_RefKind;
};


/// The recyclable objects of one user of built features.
class CCreatedFeat_Ref : public CObject
{
public:
    CCreatedFeat_Ref(void) {}
    ~CCreatedFeat_Ref(void) override;

    void ResetRefs(void);
    // Exchanges objects with references owned by the caller, one for each of the four m_Created
    // fields. ResetRefsFrom has the same parameters for the opposite direction, so a new
    // recyclable object has to be added to both.
    void ReleaseRefsTo(CRef<CSeq_feat>* feat, CRef<CSeq_loc>* loc,
                       CRef<CSeq_point>* point, CRef<CSeq_interval>* interval);
    void ResetRefsFrom(CRef<CSeq_feat>* feat, CRef<CSeq_loc>* loc,
                       CRef<CSeq_point>* point, CRef<CSeq_interval>* interval);
    /// Both hold the objects of `ref`; neither refills what the other holds.
    void ShareRefsFrom(const CCreatedFeat_Ref& ref);

    CConstRef<CSeq_feat> GetOriginalFeature(const CSeq_feat_Handle& feat_h);
    // The result is counted but not const, and it may be an object this holder recycles. Keep it
    // unmodified, and do not take it for a private copy.
    CRef<CSeq_loc> GetMappedLocation(const CAnnotMapping_Info& map,
                                     const CSeq_feat& orig_feat);
    CRef<CSeq_loc> GetMappedLocation(const CAnnotMapping_Info& map,
                                     const CMappedFeat& feat);
    CConstRef<CSeq_feat> GetMappedFeature(const CAnnotMapping_Info& map,
                                          const CSeq_feat& orig_feat);
    CConstRef<CSeq_feat> GetMappedFeature(const CAnnotMapping_Info& map,
                                          const CMappedFeat& feat);

private:
    // Copying is forbidden because two holders would silently refill the same objects. Sharing has
    // to be asked for through ShareRefsFrom.
    CCreatedFeat_Ref(const CCreatedFeat_Ref&) = delete;
    CCreatedFeat_Ref& operator=(const CCreatedFeat_Ref&) = delete;

    CRef<CSeq_loc> x_MappedLocation(const CAnnotMapping_Info& map,
                                    const CSeq_feat* orig_feat);
    // Takes the mapped location ready-made, so x_MappedLocation has to run first. The original
    // feature is a reference here, since the rest of the mapped feature has to come from it.
    CConstRef<CSeq_feat> x_MappedFeature(const CAnnotMapping_Info& map,
                                         const CSeq_feat& orig_feat,
                                         CRef<CSeq_loc> mapped_loc);

    // One spare object of each class. The point and the interval go together with the location, as
    // in UpdateMappedSeq_loc, so a location can change between the two forms without a new
    // allocation.
    CRef<CSeq_feat>     m_CreatedSeq_feat;
    CRef<CSeq_loc>      m_CreatedSeq_loc;
    CRef<CSeq_point>    m_CreatedSeq_point;
    CRef<CSeq_interval> m_CreatedSeq_interval;
    // A spin lock keeps waiting threads busy, so whatever runs under it should be short, such as
    // swapping references, and not the building of a feature.
    CSpinLock           m_HandOverLock;
};


// Counted by reference: users such as CMappedGraph hold a CRef to it, so the hits live until the
// last user lets go. Searching fills the object step by step, and afterwards it serves as a store
// of results.
class CAnnot_Collector : public CObject
{
public:
    typedef CRange<TSeqPos> TRange;
    typedef std::vector<CAnnotObject_Ref> TAnnotSet;
    // One bit for each slot of the annotation type index. The four bitsets of the collector share
    // this numbering, so they can be combined with plain bit operations.
    typedef std::bitset<CAnnotType_Index::kAnnotIndex_size> TAnnotTypesBitset;
    typedef std::set<CAnnotName> TAnnotNames;
    // The key is a bare pointer, kept valid by the handle stored beside it. Removing an entry
    // gives up that hold on the data.
    typedef std::map<const CTSE_Info*, CTSE_Handle> TTSE_LockMap;
    // Holds hits that may need more than one conversion, as when a feature spans two segments.
    // Each such annotation has one entry, and its conversions gather in the set stored there.
    typedef std::map<CAnnotObject_Ref, CRef<CSeq_loc_Conversion_Set>> TAnnotMappingSet;
    typedef std::set<CConstRef<CSeq_loc>> TAnnotLocsSet;

    explicit CAnnot_Collector(CScope& scope);
    ~CAnnot_Collector(void) override;

    // results, read by the iterators
    const TAnnotSet& GetAnnotSet(void) const { return m_AnnotRefs; }
    // Open to change, so use it with care once results are handed out. CMappedGraph keeps a plain
    // pointer to a CAnnotObject_Ref, and if that lies in this vector, growing or sorting the
    // vector leaves it on the wrong element or on freed memory.
    TAnnotSet& x_GetAnnotSet(void) { return m_AnnotRefs; }
    const TAnnotTypesBitset& x_GetCollectedTypes(void) const { return m_CollectedTypes; }
    const TAnnotNames& x_GetAnnotNames(void) const;
    unsigned int x_GetSegmentsLeft(void) const { return m_SegmentsLeft; }
    Uint8 x_GetCostOfLoadingInBytes(void) const { return m_CostOfLoadingInBytes; }
    double x_GetCostOfLoadingInSeconds(void) const { return m_CostOfLoadingInSeconds; }
    CScope& GetScope(void) const { return m_Scope.GetScope(); }
    /// The shared cache through which variation records and table rows
    /// build their features; made on first need.
    CCreatedFeat_Ref& x_GetCreatedOriginal(void);
    CConstRef<CObject> x_GetMappedObject(const CAnnotObject_Ref& obj);

    // entry points
    void x_Initialize(const SAnnotSelector& selector, const CBioseq_Handle& bioseq,
                      const TRange& range, ENa_strand strand);
    void x_Initialize(const SAnnotSelector& selector, const CHandleRangeMap& master_loc);
    void x_Initialize(const SAnnotSelector& selector);
    void x_Initialize0(const SAnnotSelector& selector);

    void x_AddObject(CAnnotObject_Ref& ref);
    bool x_MatchLimitObject(const CAnnotObject_Info& object) const;
    // Stores the address and makes no copy. The selector must stay alive and in place for as long
    // as the collector reads it.
    void x_SetSelector(const SAnnotSelector& selector) { m_Selector = &selector; }

private:
    friend class CAnnotTypes_CI;
    friend class CFeat_CI;

    CAnnot_Collector(const CAnnot_Collector&) = delete;
    CAnnot_Collector& operator=(const CAnnot_Collector&) = delete;

    /// An entry's annotation mutex, released while split chunks load.
    class CAnnotLockGuard
    {
    public:
        // The flag starts false so that Lock, called from the body, really takes the mutex. A
        // typical run is lock, Unlock before a chunk loads, Lock afterwards, and release in the
        // destructor.
        explicit CAnnotLockGuard(CMutex& mutex) : m_Mutex(mutex), m_Locked(false) { Lock(); }
        ~CAnnotLockGuard(void) { Unlock(); }
        // The flag is raised after the mutex is taken. If locking throws, it stays false, and no
        // later Unlock releases a mutex this guard does not hold.
        void Lock(void) { if (!m_Locked) { m_Mutex.Lock(); m_Locked = true; } }
        void Unlock(void) { if (m_Locked) { m_Locked = false; m_Mutex.Unlock(); } }
    private:
        // A copied guard would carry its own m_Locked flag for the same mutex, and both
        // destructors would then unlock it.
        CAnnotLockGuard(const CAnnotLockGuard&) = delete;
        CAnnotLockGuard& operator=(const CAnnotLockGuard&) = delete;
        CMutex& m_Mutex;
        bool    m_Locked;
    };
    /// Runs from the start of a time-limited search until the limits lift.
    struct SSearchTimer
    {
        SSearchTimer(void) : m_Start(0), m_Total(0), m_Running(false) {}
        void Start(void) { m_Start = CStopWatch::GetTimeMark(); m_Total = 0; m_Running = true; }
        double Elapsed(void) const
        {
            // A clock that steps back must not shorten the time. With m_Start 10.0 and m_Total 0,
            // a mark of 12.5 gives 2.5, while a mark of 9.0 counts as 0.
            double d = CStopWatch::GetTimeMark() - m_Start;
            return m_Total + (d > 0 ? d : 0);
        }
        // The first call freezes the sum in m_Total; a repeated one finds m_Running false and
        // leaves it alone.
        void Stop(void) { if (m_Running) { m_Total = Elapsed(); m_Running = false; } }
        double m_Start;
        double m_Total;
        bool   m_Running;
    };

    // Dereferences without a test, so a selector must have been set before any search step asks
    // for it.
    const SAnnotSelector& x_GetSelector(void) const { return *m_Selector; }
    // Zero is the stop value of an unsigned counter. Code that counts down must halt at 0, because
    // one more decrement wraps to the largest value and the search would look as if it had plenty
    // left.
    bool x_NoMoreObjects(void) const { return m_SegmentsLeft == 0 || x_MaxSizeReached(); }
    bool x_MaxSizeReached(void) const;
    void x_AddTSE(const CTSE_Handle& tse);
    const CTSE_Info& x_GetTSE_Info(void);
    bool x_CheckAdaptive(const CBioseq_Handle& bh) const;
    bool x_CheckAdaptive(const CSeq_id_Handle& id);
    CBioseq_Handle x_GetBioseqHandle(const CSeq_id_Handle& id, bool load);
    bool CanResolveId(const CSeq_id_Handle& id, const CBioseq_Handle& bh);
    void x_LiftLimits(void);
    bool x_IsExact(void) const;

    // level 0 and the entries of one id
    bool x_SearchLoc(const CHandleRangeMap& loc, CSeq_loc_Conversion* cvt,
                     const CTSE_Handle* using_tse, bool top_level = false);
    bool x_SearchTSE(const CTSE_Handle& tse, const CSeq_id_Handle& id,
                     const CHandleRange& hr, CSeq_loc_Conversion* cvt, bool check_adaptive);
    bool x_SearchTSE2(const CTSE_Handle& tse, const CSeq_id_Handle& id,
                      const CHandleRange& hr, CSeq_loc_Conversion* cvt, bool check_adaptive);
    /// Each id of the bioseq (or its synonyms) in one entry.
    bool x_SearchTSEIds(const CTSE_Handle& tse, const CBioseq_Handle& bh,
                        const CSeq_id_Handle& id, const CHandleRange& hr,
                        CSeq_loc_Conversion* cvt, bool check_adaptive);
    void x_SearchObjects(const CTSE_Handle& tse, const SIdAnnotObjs* objs,
                         CAnnotLockGuard& guard, const CAnnotName& name,
                         const CSeq_id_Handle& id, const CHandleRange& hr,
                         CSeq_loc_Conversion* cvt);
    // The guard comes by reference, so releasing and retaking the mutex in here keeps the caller's
    // guard in step. Index positions read before a release may be stale after it.
    void x_SearchRange(const CTSE_Handle& tse, const SIdAnnotObjs* objs,
                       CAnnotLockGuard& guard, const CAnnotName& name,
                       const CSeq_id_Handle& id, const CHandleRange& hr,
                       CSeq_loc_Conversion* cvt);
    /// The rows of a sorted feature table that overlap the range.
    void x_SearchTableRows(const CTSE_Handle& tse, const CAnnotObject_Info& info,
                           const TRange& range, CSeq_loc_Conversion* cvt);
    void x_SearchAnnotLocs(const CTSE_Handle& tse, const CAnnotObject_Info& info,
                           const TRange& key_range, const TRange& r,
                           const CSeq_id_Handle& id, CSeq_loc_Conversion* cvt);
    // Overlap with the key range alone proves little, as that range spans the gaps between an
    // object's pieces. The finer data of the index entry and the requested ranges are passed in to
    // decide.
    bool x_MatchEntry(const SAnnotObject_Index& index, const TRange& key_range,
                      const CHandleRange& hr) const;
    // None of the three overloads takes an id, a range or a conversion: they walk whole entries or
    // annotations, so there is no request coordinate system to map into.
    void x_SearchAll(void);
    void x_SearchAll(const CSeq_entry_Info& entry);
    void x_SearchAll(const CSeq_annot_Info& annot);

    // segments
    SSeqMapSelector x_SegmentSelector(int level, const CBioseq_Handle& bh) const;
    void x_SearchMaster(const CBioseq_Handle& bh, const CSeq_id_Handle& master_id,
                        const CHandleRange& master_hr);
    bool x_SearchSegments(const CBioseq_Handle& bh, const CSeq_id_Handle& master_id,
                          const CHandleRange& master_hr, CSeq_loc& master_loc_empty,
                          int level);
    bool x_SearchSegments(const CHandleRangeMap& master_loc, int level);
    bool x_SearchMapped(const CSeqMap_CI& seg, CSeq_loc& master_loc_empty,
                        const CSeq_id_Handle& master_id, const CHandleRange& master_hr);
    // Parallels x_SearchSegments but adds cvt_set and returns nothing: its product is conversions
    // for the segments, not hits. Changes to how segments are walked usually concern both
    // families.
    void x_CollectSegments(const CBioseq_Handle& bh, const CSeq_id_Handle& master_id,
                           const CHandleRange& master_hr, CSeq_loc& master_loc_empty,
                           int level, CSeq_loc_Conversion_Set& cvt_set);
    void x_CollectSegments(const CHandleRangeMap& master_loc, int level,
                           CSeq_loc_Conversion_Set& cvt_set);
    void x_CollectMapped(const CSeqMap_CI& seg, CSeq_loc& master_loc_empty,
                         const CSeq_id_Handle& master_id, const CHandleRange& master_hr,
                         CSeq_loc_Conversion_Set& cvt_set);
    /// Whether a segment's sequence may be searched.
    bool x_IsResolvable(const CSeqMap_CI& seg, const CBioseq_Handle& bh);
    /// The master ranges as seen on the segment's sequence.
    bool x_RefRanges(const CSeqMap_CI& seg, const CHandleRange& master_hr,
                     CHandleRangeMap& ref_loc) const;
    // A feature can have more than one location to map, so loc_index says which one this
    // conversion belongs to, like m_LocationIndex in the index entry.
    void x_AddObjectMapping(CAnnotObject_Ref& ref, CSeq_loc_Conversion* cvt,
                            unsigned int loc_index);
    // An annotation that spans segments can be mapped correctly once all its conversions are
    // known, so this step belongs after the segment searches.
    void x_AddPostMappings(void);
    void x_AddPostMappingsCvt(CSeq_loc_Conversion_Set& cvt_set);
    // Has to come after the last hit is added; anything appended later would stand out of order.
    void x_Sort(void);

    const SAnnotSelector*               m_Selector;
    CHeapScope                          m_Scope;
    // Declared before m_AnnotRefs, and members are destroyed in reverse order, so the entry
    // handles outlast the hits that refer to data in those entries.
    TTSE_LockMap                        m_LockedTSEs;
    // Held by pointer, so null is a possible state and must be tested for before use. The same
    // goes for m_SeenAnnotLocs and m_AnnotNames.
    std::unique_ptr<TAnnotMappingSet>   m_MappingSet;
    TAnnotSet                           m_AnnotRefs;
    // Kept apart from m_CreatedMapped so that building a mapped feature does not overwrite an
    // original one that is still being read.
    CRef<CCreatedFeat_Ref>              m_CreatedOriginal;
    CRef<CCreatedFeat_Ref>              m_CreatedMapped;
    std::unique_ptr<TAnnotLocsSet>      m_SeenAnnotLocs;
    TAnnotTypesBitset                   m_CollectedTypes;
    TAnnotTypesBitset                   m_TriggerTypes;
    TAnnotTypesBitset                   m_UnseenTypes;
    TAnnotTypesBitset                   m_CollectTypes;
    // Mutable so that the const x_GetAnnotNames can fill it on request.
    mutable std::unique_ptr<TAnnotNames> m_AnnotNames;
    Uint8                               m_CostOfLoadingInBytes;
    double                              m_CostOfLoadingInSeconds;
    SSearchTimer                        m_SearchTimer;
    unsigned int                        m_SegmentsLeft;
    int                                 m_SegmentsAction;
    bool                                m_FoundInOtherTSE;
};

} // namespace objects
} // namespace vorn

#endif
