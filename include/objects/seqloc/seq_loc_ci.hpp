#ifndef OBJECTS_SEQLOC___SEQ_LOC_CI__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_CI__HPP

/// @file seq_loc_ci.hpp
/// A location of any shape read as a flat list of parts.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <set>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {


/// One part of a location.
struct SSeq_loc_CI_RangeInfo
{
    typedef CRange<TSeqPos> TRange;

    SSeq_loc_CI_RangeInfo(void)
        : m_IsSetStrand(false), m_Strand(eNa_strand_unknown) {}

    CSeq_id_Handle                                    m_IdHandle;
    CConstRef<CSeq_id>                                m_Id;
    TRange                                            m_Range;
    bool                                              m_IsSetStrand;
    ENa_strand                                        m_Strand;
    CConstRef<CSeq_loc>                               m_Loc;
    std::pair<CConstRef<CInt_fuzz>, CConstRef<CInt_fuzz>> m_Fuzz;
};

class CSeq_loc_CI_Impl : public CObject
{
public:
    struct SEquivSet
    {
        SEquivSet(void) : m_StartIndex(0) {}
        size_t GetStartIndex(void) const { return m_StartIndex; }
        size_t GetEndIndex(void) const { return m_StartIndex + m_Parts.back(); }
        size_t GetPartsCount(void) const { return m_Parts.size(); }

        size_t              m_StartIndex;
        std::vector<size_t> m_Parts;   ///< ends of the alternatives, from the start
    };
    typedef std::vector<SSeq_loc_CI_RangeInfo> TRanges;
    typedef std::vector<SEquivSet> TEquivSets;
    typedef std::set<const SEquivSet*> TUsedEquivs;

    CSeq_loc_CI_Impl(void);
    CSeq_loc_CI_Impl(const CSeq_loc& loc, int empty_flag, int order);

    size_t GetBondBegin(size_t idx) const;
    size_t GetBondEnd(size_t idx) const;
    const SEquivSet& GetEquivSet(size_t idx, size_t level) const;
    size_t GetEquivSetsCount(size_t idx) const;
    const SEquivSet* FindInnerEquivSet(size_t begin, size_t end,
                                       const TUsedEquivs& used) const;
    size_t HasEquivBreak(size_t begin, size_t end) const;

    static bool CanBePoint(const SSeq_loc_CI_RangeInfo& part);
    static bool CanBeInterval(const SSeq_loc_CI_RangeInfo& part);
    // One part rebuilt as a location; the id and fuzz objects are shared.
    static CSeq_id& MakeId(const SSeq_loc_CI_RangeInfo& part);
    static CInt_fuzz& MakeFuzz(const CInt_fuzz& fuzz);
    static CRef<CSeq_interval> MakeInterval(const SSeq_loc_CI_RangeInfo& part);
    static CRef<CSeq_loc> MakeLocInterval(const SSeq_loc_CI_RangeInfo& part);
    static CRef<CSeq_point> MakePoint(const SSeq_loc_CI_RangeInfo& part);
    static CRef<CSeq_loc> MakeLocPoint(const SSeq_loc_CI_RangeInfo& part);
    static CRef<CSeq_loc> MakeLocOther(const SSeq_loc_CI_RangeInfo& part);
    static CRef<CSeq_loc> MakeRangeLoc(const SSeq_loc_CI_RangeInfo& part);

    // Editing, for the editing iterator.
    /// A new default part before `idx`, joined to the equiv sets as the
    /// equiv mode says; `type` is the kind of location it stands for.
    SSeq_loc_CI_RangeInfo& InsertRange(size_t idx, CSeq_loc::E_Choice type);
    void DeleteRange(size_t idx);
    /// The part no longer stands for the simple location it came from.
    void UpdateLoc(SSeq_loc_CI_RangeInfo& part);
    /// A part from a point is written back into that point.
    void UpdatePoint(SSeq_loc_CI_RangeInfo& part);
    /// The part gets a point location of its own.
    void SetPoint(SSeq_loc_CI_RangeInfo& part);
    void x_CreateBond(size_t idx);

    bool CanBeBond(size_t begin, size_t end) const;
    bool CanBePacked_pnt(size_t begin, size_t end) const;
    bool CanBePacked_int(size_t begin, size_t end) const;
    CRef<CSeq_loc> MakeLocPacked_pnt(size_t begin, size_t end) const;
    CRef<CSeq_loc> MakeLocPacked_int(size_t begin, size_t end) const;
    CRef<CSeq_loc> MakeLocBond(size_t begin, size_t end) const;
    /// The smallest location form of the parts [begin, end).
    CRef<CSeq_loc> MakeLoc(size_t begin, size_t end, int make_type, TUsedEquivs& used) const;
    CRef<CSeq_loc> MakeLoc(int make_type) const;

    CConstRef<CSeq_loc> m_Location;
    TRanges             m_Ranges;
    TEquivSets          m_EquivSets;
    int                 m_EmptyFlag;
    bool                m_HasChanges;
    int                 m_EquivMode;

private:
    void x_ProcessLocation(const CSeq_loc& loc);
    void x_ProcessInterval(const CSeq_interval& itv, const CSeq_loc& loc);
    void x_ProcessPoint(const CSeq_point& pnt, const CSeq_loc& loc);
    SSeq_loc_CI_RangeInfo& x_AddPart(const CSeq_id* id, const CSeq_loc& loc);
    std::vector<const SEquivSet*> x_SetsAt(size_t idx) const;
};

class CSeq_loc_CI
{
public:
    enum EEmptyFlag {
        eEmpty_Skip  = 0,   ///< empty, null and unset locations give no part
        eEmpty_Allow = 1    ///< they give a part with an empty range
    };
    enum ESeqLocOrder {
        eOrder_Positional = 0,   ///< reversed when the whole is minus
        eOrder_Biological = 1    ///< as written
    };
    typedef CRange<TSeqPos> TRange;
    typedef std::pair<CSeq_loc_CI, CSeq_loc_CI> TIteratorRange;

    CSeq_loc_CI(void);
    explicit CSeq_loc_CI(const CSeq_loc& loc, EEmptyFlag empty_flag = eEmpty_Skip,
                         ESeqLocOrder order = eOrder_Biological);
    CSeq_loc_CI(const CSeq_loc_CI& iter, size_t pos);
    CSeq_loc_CI(const CSeq_loc_CI& iter);
    CSeq_loc_CI& operator=(const CSeq_loc_CI& iter);
    virtual ~CSeq_loc_CI(void);

    explicit operator bool(void) const { return x_IsValid(); }
    bool x_IsValid(void) const { return m_Impl && m_Index < m_Impl->m_Ranges.size(); }
    CSeq_loc_CI& operator++(void) { ++m_Index; return *this; }
    size_t GetSize(void) const { return m_Impl ? m_Impl->m_Ranges.size() : 0; }
    size_t GetPos(void) const { return m_Index; }
    void SetPos(size_t pos);
    bool operator==(const CSeq_loc_CI& iter) const;
    bool operator!=(const CSeq_loc_CI& iter) const { return !(*this == iter); }

    TRange GetRange(void) const;
    bool IsWhole(void) const;
    bool IsEmpty(void) const;
    const CSeq_id& GetSeq_id(void) const;
    CSeq_id_Handle GetSeq_id_Handle(void) const;
    bool IsSetStrand(void) const;
    ENa_strand GetStrand(void) const;
    const CInt_fuzz* GetFuzzFrom(void) const;
    const CInt_fuzz* GetFuzzTo(void) const;
    const CSeq_loc& GetEmbeddingSeq_loc(void) const;
    const CSeq_loc& GetSeq_loc(void) const { return GetEmbeddingSeq_loc(); }
    CConstRef<CSeq_loc> GetRangeAsSeq_loc(void) const;

    bool IsInBond(void) const;
    bool IsBondA(void) const;
    bool IsBondB(void) const;
    TIteratorRange GetBondRange(void) const;

    bool HasEquivSets(void) const;
    bool IsInEquivSet(void) const;
    size_t GetEquivSetsCount(void) const;
    TIteratorRange GetEquivSetRange(size_t level = 0) const;
    TIteratorRange GetEquivPartRange(size_t level = 0) const;

protected:
    virtual const char* x_GetIteratorType(void) const;
    void x_CheckValid(const char* where) const;
    const SSeq_loc_CI_RangeInfo& x_GetRangeInfo(const char* where) const;

    CRef<CSeq_loc_CI_Impl> m_Impl;
    size_t                 m_Index;
};

/// The editing iterator: parts are changed, inserted, deleted and grouped,
/// then MakeSeq_loc builds a new location from them.
class CSeq_loc_I : public CSeq_loc_CI
{
public:
    enum EMakeType {
        eMake_CompactType  = 0,   ///< packed sets and points wherever they fit
        eMake_PreserveType = 1    ///< the form each part came from, where it still fits
    };
    enum EEquivMode {
        eEquiv_none      = 0,   ///< joins the alternatives holding the insertion point
        eEquiv_new_equiv = 1,   ///< starts a new equiv set
        eEquiv_new_part  = 2,   ///< starts a new alternative of the innermost set
        eEquiv_append    = 3,   ///< extends the last alternative ending here
        eEquiv_prepend   = 4    ///< extends the first alternative starting here
    };
    typedef std::pair<CSeq_loc_I, CSeq_loc_I> TIteratorRange;

    CSeq_loc_I(void);
    explicit CSeq_loc_I(CSeq_loc& loc);
    CSeq_loc_I(const CSeq_loc_I& iter, size_t pos);

    bool HasChanges(void) const;
    EEquivMode GetEquivMode(void) const;
    void SetEquivMode(EEquivMode mode);
    TIteratorRange GetEquivSetRange(size_t level = 0) const;
    TIteratorRange GetEquivPartRange(size_t level = 0) const;

    // Each inserts before the current part, moves past it and returns an
    // iterator on the new part.
    CSeq_loc_I InsertNull(void);
    CSeq_loc_I InsertEmpty(const CSeq_id_Handle& idh);
    CSeq_loc_I InsertWhole(const CSeq_id_Handle& idh);
    CSeq_loc_I InsertPoint(const CSeq_id_Handle& idh, TSeqPos pos,
                           ENa_strand strand = eNa_strand_unknown);
    CSeq_loc_I InsertInterval(const CSeq_id_Handle& idh, const TRange& range,
                              ENa_strand strand = eNa_strand_unknown);
    /// Removes the current part; the position then names the next one.
    void Delete(void);

    void SetSeq_id_Handle(const CSeq_id_Handle& idh);
    void SetRange(const TRange& range);
    void SetFrom(TSeqPos from);
    void SetTo(TSeqPos to);
    void SetPoint(TSeqPos pos);
    void SetStrand(ENa_strand strand);
    void ResetStrand(void);
    void SetFuzzFrom(CInt_fuzz& fuzz);
    void SetFuzzTo(CInt_fuzz& fuzz);
    void ResetFuzzFrom(void);
    void ResetFuzzTo(void);
    void SetFuzz(CInt_fuzz& fuzz);
    void ResetFuzz(void);

    void MakeBondA(void);
    void MakeBondAB(void);
    void MakeBondB(void);
    void RemoveBond(void);

    /// A new location from all parts; the iterated one is not changed.
    CRef<CSeq_loc> MakeSeq_loc(EMakeType make_type = eMake_CompactType) const;

protected:
    const char* x_GetIteratorType(void) const override;
    bool x_IsValidForInsert(void) const;
    SSeq_loc_CI_RangeInfo& x_GetRangeInfo(const char* where);
    void x_SetSeq_id_Handle(SSeq_loc_CI_RangeInfo& part, const CSeq_id_Handle& idh);

private:
    SSeq_loc_CI_RangeInfo& x_Insert(const char* where, CSeq_loc::E_Choice type);
    CSeq_loc_I x_Inserted(void);
    void x_MakeBondAB(size_t idx);
};

} // namespace objects
} // namespace vorn

#endif
