/*
 * Carries positions, locations and annotation references from one sequence to another.
 * CSeq_loc_Conversion is a single linear mapping: a source range, a shift and a direction. It also
 * carries the outcome of its last conversion, which is either written to a destination location or
 * left pending in its fields. CSeq_loc_Conversion_Set groups many such mappings by location index,
 * source id and range, for locations that no single mapping covers. Both gather a covered range
 * and the partial and foreign-id flags as they work, so a caller reads these after converting and
 * before a reset.
 */
#ifndef OBJMGR_IMPL___SEQ_LOC_CVT__HPP
#define OBJMGR_IMPL___SEQ_LOC_CVT__HPP

/// @file seq_loc_cvt.hpp
/// Conversions of locations found on a segment (or on any stretch of one
/// sequence) onto the sequence that was asked for, and sets of them.

#include <objmgr/tse_handle.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <corelib/range.hpp>
#include <util/range_multimap.hpp>

#include <map>
#include <set>

namespace vorn {
namespace objects {

class CAnnotObject_Ref;
class CSeqMap_CI;
class CScope;
class CSeq_align;
class CSeq_feat;
class CSeq_interval;
class CSeq_point;
class CSeq_loc_mix;
struct SAnnotObject_Index;

/// Which location of an annotation a reference conversion reads.
enum ELocationType {
    eLocType_Location = 0,
    eLocType_Product = 1
};

/// Whether `Convert` may leave a point, an interval or a simple mix pending.
enum EConvertFlag {
    // The result then stays in the conversion's pending fields. There is one set of these per
    // object, so read it before converting anything else.
    eConvertDeferred = 0,
    eConvertMaterialize = 1
};

/// The strand as seen from the other orientation.
ENa_strand ReverseStrand(ENa_strand strand);

// One mapping together with the working state of its latest conversion. Because converting changes
// that state, an object serves one location at a time, and two threads must not share it.
class CSeq_loc_Conversion : public CObject
{
public:
    typedef CRange<TSeqPos> TRange;

    // Tells which of the pending fields have meaning: a point or an interval is described by range
    // and strand, while a simple mix also needs its source mix.
    enum EPendingKind {
        ePending_None = 0,
        ePending_Loc = 1,
        ePending_Point = 2,
        ePending_Interval = 3,
        ePending_SimpleMix = 4
    };
    // Bit flags that combine in m_CutEnds: 3 means that both ends were cut.
    enum ECutEnds {
        fCutFrom = 1,
        fCutTo = 2
    };

    /// `src_pos` lands on the start of `dst_range` (on its last position
    /// when reversed).
    CSeq_loc_Conversion(CSeq_loc& master_loc_empty, const CSeq_id_Handle& dst_id,
                        const TRange& dst_range, const CSeq_id_Handle& src_id,
                        TSeqPos src_pos, bool reverse, CScope* scope);
    /// The referenced stretch of the segment lands on the segment's place.
    CSeq_loc_Conversion(CSeq_loc& master_loc_empty, const CSeq_id_Handle& dst_id,
                        const CSeqMap_CI& seg, const CSeq_id_Handle& src_id,
                        CScope* scope);
    /// A copy with all its state; the destination location is shared.
    CSeq_loc_Conversion(const CSeq_loc_Conversion& cvt);
    ~CSeq_loc_Conversion(void) override;

    void SetConversion(const CSeqMap_CI& seg);
    /// This conversion followed by `cvt`; both are reset.
    void CombineWith(CSeq_loc_Conversion& cvt);

    void Reset(void);
    void ResetKeepPartial(void);

    // bare positions and single objects
    bool ConvertPoint(TSeqPos src_pos, ENa_strand src_strand);
    // There is no destination argument here or in the overloads below, so the bool gives success
    // and the converted position itself is left in the object.
    bool ConvertInterval(TSeqPos src_from, TSeqPos src_to, ENa_strand src_strand);
    bool ConvertPoint(const CSeq_point& src);
    bool ConvertInterval(const CSeq_interval& src);
    // Returns nothing and takes its input as const, so the outcome has to be read from the
    // conversion's own state afterwards.
    void ConvertSimpleLoc(const CSeq_id_Handle& src_id, const TRange& src_range,
                          const SAnnotObject_Index& src_index);
    bool ConvertSimpleMix(const CSeq_loc& src);

    // whole locations
    bool Convert(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                 EConvertFlag flag = eConvertMaterialize);
    // With no return value in this group, the caller learns the outcome from dst and from flags
    // such as IsPartial.
    void ConvertPacked_int(const CSeq_loc& src, CRef<CSeq_loc>* dst);
    void ConvertPacked_pnt(const CSeq_loc& src, CRef<CSeq_loc>* dst);
    void ConvertMix(const CSeq_loc& src, CRef<CSeq_loc>* dst,
                    EConvertFlag flag = eConvertMaterialize);
    void ConvertEquiv(const CSeq_loc& src, CRef<CSeq_loc>* dst);
    void ConvertBond(const CSeq_loc& src, CRef<CSeq_loc>* dst);
    // Being static, it uses no mapping state. The returned list lives inside dst, so the reference
    // is good only while dst keeps that location.
    static CSeq_loc_mix::Tdata& s_ConvertToMix(CRef<CSeq_loc>& dst);

    // annotation references
    void Convert(CAnnotObject_Ref& ref, ELocationType loctype);
    void Convert(CAnnotObject_Ref& ref, ELocationType loctype,
                 const CSeq_id_Handle& id, const TRange& range,
                 const SAnnotObject_Index& index);
    void SetMappedLocation(CAnnotObject_Ref& ref, ELocationType loctype);
    void ConvertFeature(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                        CRef<CSeq_feat>& mapped_feat);
    void ConvertCdregion(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                         CRef<CSeq_feat>& mapped_feat);
    void ConvertRna(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                    CRef<CSeq_feat>& mapped_feat);

    // building the pending result
    CRef<CSeq_interval> GetDstInterval(void);
    CRef<CSeq_point> GetDstPoint(void);
    CRef<CSeq_loc_mix> GetDstMix(void);
    // Writes into the caller's mix and, being const, leaves the mapping and its pending result as
    // they were.
    void MakeDstMix(CSeq_loc_mix& dst, const CSeq_loc_mix& src) const;
    void SetDstLoc(CRef<CSeq_loc>* dst);
    void CheckDstInterval(void) const;
    void CheckDstPoint(void) const;
    void CheckDstMix(void) const;
    CSeq_id& GetDstId(void);
    // The fuzz passed in belongs to the source location and is not altered; the result comes back
    // as a counted reference.
    CConstRef<CInt_fuzz> ReverseFuzz(const CInt_fuzz& fuzz) const;

    // the state other parts read
    bool IsPartial(void) const { return m_IsPartial; }
    bool HasForeignId(void) const { return m_HasForeignId; }
    void SetPartial(void) { m_IsPartial = true; }
    const TRange& GetCoveredRange(void) const { return m_CoveredRange; }
    int GetCutEnds(void) const { return m_CutEnds; }
    bool IsReversed(void) const { return m_Reversed; }
    TSeqPos GetSrcFrom(void) const { return m_SourceFrom; }
    TSeqPos GetSrcTo(void) const { return m_SourceTo; }
    TSeqPos GetShift(void) const { return m_PosShift; }
    const CSeq_id_Handle& GetSrcId(void) const { return m_SourceId; }
    void SetSrcId(const CSeq_id_Handle& id) { m_SourceId = id; }
    const CSeq_id_Handle& GetDstIdHandle(void) const { return m_TargetId; }
    /// The source range as [from, to + 1); empty when nothing is accepted.
    TRange GetSrcRange(void) const
    {
        return m_SourceTo < m_SourceFrom ? TRange::GetEmpty()
                                         : TRange(m_SourceFrom, m_SourceTo + 1);
    }
    int GetPendingKind(void) const { return m_PendingKind; }
    /// Forgets the last converted object once its user has read it.
    void ClearPending(void) { m_PendingKind = ePending_None; }
    // ClearPending resets the kind alone, so this range and the strand may be left over from an
    // earlier object. Check GetPendingKind first.
    const TRange& GetPendingRange(void) const { return m_PendingRange; }
    ENa_strand GetPendingStrand(void) const { return ENa_strand(m_PendingStrand); }
    const CConstRef<CInt_fuzz>& GetDstFuzzFrom(void) const { return m_TargetFuzzFrom; }
    const CConstRef<CInt_fuzz>& GetDstFuzzTo(void) const { return m_TargetFuzzTo; }
    // Null when no graph ranges were set, which callers must expect.
    CGraphRanges* GetGraphRanges(void) const { return m_GraphRanges.GetPointerOrNull(); }
    void SetGraphRanges(CGraphRanges* ranges) { m_GraphRanges.Reset(ranges); }
    // May be null, so code that needs a scope has to test the result.
    CScope* GetScope(void) const { return m_Scope.GetScopeOrNull(); }

    TSeqPos ConvertPos(TSeqPos src_pos) const
    {
        // Example: if source 100 lands on 10 of target 10..19, the forward shift is 10 - 100,
        // which wraps in unsigned arithmetic, and 105 still gives 15. Reversed, the shift is 19 +
        // 100 = 119, so 100 gives 19 and 109 gives 10. No range check is made here: a position
        // outside the source range yields a meaningless number.
        return m_Reversed ? m_PosShift - src_pos : m_PosShift + src_pos;
    }

private:
    // Copying by constructor is allowed, but an existing conversion cannot be overwritten by
    // another.
    CSeq_loc_Conversion& operator=(const CSeq_loc_Conversion&) = delete;

    void x_Init(void);
    // `to_open` lies one past the last position, so a point at 7 is passed as 7 and 8.
    void x_SetPending(EPendingKind kind, TSeqPos from, TSeqPos to_open,
                      ENa_strand strand);
    void x_AddGraphOffset(TSeqPos len);
    TSeqPos x_WholeLength(const CSeq_id& id) const;
    /// The feature's location or product converted into the reference.
    void x_ConvertLocation(CAnnotObject_Ref& ref, const CSeq_loc& src,
                           EConvertFlag flag);

    CSeq_id_Handle        m_SourceId;
    // Both bounds are inclusive: 100 and 149 make the range [100, 150). An end below the start is
    // the state in which nothing is accepted.
    TSeqPos               m_SourceFrom;
    TSeqPos               m_SourceTo;
    // Its meaning depends on m_Reversed: an offset to add when forward, a sum to subtract from
    // when reversed. The two must be changed together.
    TSeqPos               m_PosShift;
    bool                  m_Reversed;
    CSeq_id_Handle        m_TargetId;
    // Shared between copies of a conversion, so a change made through one copy shows in the
    // others.
    CRef<CSeq_loc>        m_TargetEmptyLoc;
    TRange                m_CoveredRange;
    bool                  m_IsPartial;
    bool                  m_HasForeignId;
    int                   m_CutEnds;
    CConstRef<CInt_fuzz>  m_TargetFuzzFrom;
    CConstRef<CInt_fuzz>  m_TargetFuzzTo;
    int                   m_PendingKind;
    TRange                m_PendingRange;
    // Kept as one byte and cast back to ENa_strand by GetPendingStrand.
    Uint1                 m_PendingStrand;
    // Keeps the source mix alive while it is pending. ClearPending does not release it.
    CConstRef<CSeq_loc>   m_PendingMix;
    CHeapScope            m_Scope;
    CRef<CGraphRanges>    m_GraphRanges;
};


// Many mappings used as one, for a location whose parts may fall on different segments. It cannot
// be copied; share it by reference.
class CSeq_loc_Conversion_Set : public CObject
{
public:
    typedef CRange<TSeqPos> TRange;
    typedef vorn::CRangeMultimap<CRef<CSeq_loc_Conversion>, TSeqPos> TRangeMap;
    typedef TRangeMap::const_iterator TRangeIterator;
    typedef std::map<CSeq_id_Handle, TRangeMap> TIdMap;
    // Looked up in three steps: location index, then source id, then the ranges that overlap the
    // wanted stretch.
    typedef std::map<unsigned int, TIdMap> TConvByIndex;
    typedef std::set<CSeq_id_Handle> TTargetIds;
    // The largest unsigned int, so as a map key it sorts after every ordinary location index.
    enum { kAllIndexes = 0xFFFFFFFFu };

    explicit CSeq_loc_Conversion_Set(const CHeapScope& scope);
    ~CSeq_loc_Conversion_Set(void) override;

    void Add(CSeq_loc_Conversion& cvt, unsigned int loc_index);
    void x_Add(CSeq_loc_Conversion& cvt, unsigned int loc_index);
    // The iterator walks a range map owned by this set, so do not call Reset while it is in use.
    TRangeIterator BeginRanges(const CSeq_id_Handle& id, TSeqPos from, TSeqPos to,
                               unsigned int loc_index);
    void Reset(void);

    bool Convert(const CSeq_loc& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    bool ConvertPoint(const CSeq_point& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    bool ConvertPacked_pnt(const CSeq_loc& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    bool ConvertInterval(const CSeq_interval& src, CRef<CSeq_loc>* dst,
                         unsigned int loc_index);
    bool ConvertPacked_int(const CSeq_loc& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    bool ConvertMix(const CSeq_loc& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    bool ConvertEquiv(const CSeq_loc& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    bool ConvertBond(const CSeq_loc& src, CRef<CSeq_loc>* dst, unsigned int loc_index);
    void Convert(const CSeq_align& src, CRef<CSeq_align>* dst);

    void Convert(CAnnotObject_Ref& ref, ELocationType loctype);
    void ConvertFeature(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                        CRef<CSeq_feat>& mapped_feat);
    void ConvertCdregion(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                         CRef<CSeq_feat>& mapped_feat);
    void ConvertRna(CAnnotObject_Ref& ref, const CSeq_feat& orig_feat,
                    CRef<CSeq_feat>& mapped_feat);

    bool IsPartial(void) const { return m_IsPartial; }
    bool HasForeignId(void) const { return m_HasForeignId; }
    const TRange& GetCoveredRange(void) const { return m_CoveredRange; }
    // A std::set, so several conversions onto the same sequence leave one entry.
    const TTargetIds& GetTargetIds(void) const { return m_TargetIds; }
    // The reference may be null; GetSingleIndex has meaning only together with a conversion here.
    const CRef<CSeq_loc_Conversion>& GetSingleConversion(void) const { return m_SingleCvt; }
    unsigned int GetSingleIndex(void) const { return m_SingleCvtIndex; }
    const TConvByIndex& GetConversionsByIndex(void) const { return m_CvtsByIndex; }
    CGraphRanges* GetGraphRanges(void) const { return m_GraphRanges.GetPointerOrNull(); }
    CScope* GetScope(void) const { return m_Scope.GetScopeOrNull(); }

private:
    CSeq_loc_Conversion_Set(const CSeq_loc_Conversion_Set&) = delete;
    CSeq_loc_Conversion_Set& operator=(const CSeq_loc_Conversion_Set&) = delete;

    void x_AddGraphOffset(TSeqPos len);
    /// Converts a code break or an anticodon; the covered range starts anew.
    CRef<CSeq_loc> x_ConvertInner(const CSeq_loc& src);

    CRef<CSeq_loc_Conversion> m_SingleCvt;
    unsigned int              m_SingleCvtIndex;
    TConvByIndex              m_CvtsByIndex;
    TTargetIds                m_TargetIds;
    bool                      m_IsPartial;
    bool                      m_HasForeignId;
    TRange                    m_CoveredRange;
    CHeapScope                m_Scope;
    CRef<CGraphRanges>        m_GraphRanges;
};

} // namespace objects
} // namespace vorn

#endif
